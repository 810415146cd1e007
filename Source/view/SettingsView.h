#pragma once

#include "SettingComponent.h"
#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The settings panel: a title, an optional close button and one scrolling column of rows. */
class SettingsView : public juce::Component
{
public:
    static constexpr int editorWidth = 250;

    /** With a visibility value the panel gets a close button that clears it. */
    SettingsView (const juce::String& title, data::DataValue* visibility);
    ~SettingsView() override;

    void addHeader (std::unique_ptr<juce::Component> header);
    void addComponent (std::unique_ptr<juce::Component> component);
    void addSetting (std::unique_ptr<SettingComponent> setting);
    void addSpacer();

    /** Called after the close button and whenever someone else shows the panel again. */
    void setOnClose (std::function<void()> callback) { onClose = std::move (callback); }

    IconButton* getCloseButton() const noexcept { return closeButton.get(); }
    juce::Viewport& getRowList() noexcept { return rowList; }
    const std::vector<std::unique_ptr<juce::Component>>& getRows() const noexcept { return rows; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void append (std::unique_ptr<juce::Component> row);
    void refreshRows();
    int totalRowHeight() const;

    juce::Label titleLabel;
    data::DataValue* visibility;
    std::unique_ptr<IconButton> closeButton;
    // A plain viewport over a stacking component stands in for the toolkit list box.
    juce::Viewport rowList;
    juce::Component rowStack;
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::function<void()> onClose;
    bool watchingVisibility = false;
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE (SettingsView)
};
} // namespace view
