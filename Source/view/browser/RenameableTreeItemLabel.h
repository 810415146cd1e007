#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
class ExplorerContext;
class ExplorerTreeViewItemBase;

/** The name shown on a content row, edited in place. Typing is limited to 40 characters that
    are safe in file names on every system the content may travel to. */
class RenameableTreeItemLabel : public juce::Component
{
public:
    RenameableTreeItemLabel (ExplorerTreeViewItemBase& item, ExplorerContext& explorer);

    void showEditor();
    juce::String getText() const;
    void setText (const juce::String& text);
    bool isBeingEdited() const;
    juce::Label& getInnerLabel() noexcept { return innerLabel; }

    /** The characters a content name may contain. */
    static const juce::String& getAllowedCharacters();
    static constexpr int maxNameLength = 40;

    void resized() override;

    std::function<void()> onRename;

private:
    juce::WeakReference<ExplorerTreeViewItemBase> item;
    ExplorerContext& explorer;
    juce::Label innerLabel;
};
} // namespace view
