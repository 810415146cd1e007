#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{
class IconButton;
class MapFilter_FolderTree;

namespace juce_look_and_feels
{
class PopupLookAndFeel;
}

/** The row of one folder: a tick box (a dot box while only some sub-folders are ticked), the
    name with its sample count, and a menu that shows the folder in the file manager. */
class FolderTreeItemComponent : public juce::Component, private juce::Value::Listener
{
public:
    static constexpr int revealItem = 1;

    FolderTreeItemComponent (const juce::ValueTree& node, MapFilter_FolderTree* owner);
    ~FolderTreeItemComponent() override;

    void setChecked (bool checked);
    void showContextMenu();
    /** What choosing the menu's item does: reveals the folder, or says it is missing. */
    void menuItemChosen (int id);
    void setDimmed (bool shouldBeDimmed);
    void showMixed (bool mixed);

    IconButton& getCheckBox() noexcept { return *checkBox; }
    IconButton& getMixedBox() noexcept { return *mixedBox; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    bool isDimmed() const noexcept { return dimmed; }

    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

private:
    void valueChanged (juce::Value& value) override;

    juce::ValueTree node;
    MapFilter_FolderTree* owner;
    juce::Value isCheckedValue, allParentsCheckedValue, mixedValue;
    bool dimmed = false;
    juce::Label nameLabel;
    std::unique_ptr<IconButton> checkBox, mixedBox;
    std::unique_ptr<juce_look_and_feels::PopupLookAndFeel> popupLookAndFeel;
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTreeItemComponent)
};
} // namespace view
