#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace view
{
/** One row of the settings page: a title on the left, an editor bound to one value in a
    fixed-width column on the right, and an optional help button. */
class SettingComponent : public juce::Component, public TooltipSource
{
public:
    using Formatter = std::function<juce::String (const juce::var&)>;
    using Parser = std::function<juce::var (juce::Label&, const juce::String&, data::DataValue&)>;
    using Placement = std::function<juce::Rectangle<int> (juce::Rectangle<int>)>;

    static constexpr int defaultHeight = 50;
    static constexpr int buttonRowHeight = 90;
    static constexpr int maxEntryLength = 20;

    SettingComponent (const juce::String& title, data::DataValue* value, std::unique_ptr<juce::Component> editor,
                      std::unique_ptr<juce::URL> helpLink);
    ~SettingComponent() override;

    /** The editor is usable exactly while the boolean value reads false. */
    void setDisabledBy (data::DataValue& value);

    /** The editor is off for the row's life, and the row says why. */
    void setUnavailable (const juce::String& reason);

    void setEditorWidth (int width) { editorWidth = width; }
    void setEditorPlacement (Placement placement) { editorPlacement = std::move (placement); }

    juce::Component* getEditor() const noexcept { return editor.get(); }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    IconButton* getHelpButton() const noexcept { return helpButton.get(); }
    data::DataValue* getValue() const noexcept { return value; }
    data::CallbackHandles& getHandles() noexcept { return handles; }
    const void* getOwnerTag() const noexcept { return this; }

    static std::unique_ptr<SettingComponent> createToggle (const juce::String& title, data::DataValue& value);
    static std::unique_ptr<SettingComponent> createDropDown (const juce::String& title, data::DataValue& value,
                                                             const std::vector<std::pair<juce::String, int>>& items,
                                                             std::unique_ptr<juce::URL> helpLink = {});
    static std::unique_ptr<SettingComponent> createTextEntry (const juce::String& title, data::DataValue& value,
                                                              Formatter formatter, Parser parser,
                                                              const juce::String& allowedCharacters);
    static std::unique_ptr<SettingComponent> createNumberEntry (const juce::String& title, data::DataValue& value);
    static std::unique_ptr<SettingComponent> createButton (const juce::String& title, const juce::String& buttonText,
                                                           std::function<void()> onClick);

    /** The stored number for a typed text: snapped to the value's limits and to two decimals. */
    static juce::var parseNumber (juce::Label& label, const juce::String& text, data::DataValue& value);
    static juce::String formatNumber (const juce::var& value);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::WeakReference<SettingComponent>::Master masterReference;

private:
    void openHelpLink();

    data::DataValue* value;
    juce::Label titleLabel;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<juce::URL> helpLink;
    std::unique_ptr<IconButton> helpButton;
    int editorWidth = 250;
    int editorHeight = 28;
    Placement editorPlacement;
    data::CallbackHandles handles;

    friend class juce::WeakReference<SettingComponent>;
    JUCE_DECLARE_NON_COPYABLE (SettingComponent)
};
} // namespace view
