/*
 * Shows a name in a JUCE label and edits it in place. Each editor that opens is given the length
 * and character limits, a changed text calls onRename, and closing the editor repaints the parent.
 * Text set through setText() does not count as a rename.
 */
#include "view/browser/RenameableTreeItemLabel.h"

#include "view/browser/ExplorerTreeViewItemBase.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float labelFontHeight = 20.0f;
constexpr juce::uint32 labelTextColour = 0xccffffff;
} // namespace

RenameableTreeItemLabel::RenameableTreeItemLabel (ExplorerTreeViewItemBase& itemToUse, ExplorerContext& explorerToUse)
    : item (&itemToUse), explorer (explorerToUse)
{
    // The label lets clicks through, but its child, the open text editor, still receives them.
    innerLabel.setInterceptsMouseClicks (false, true);
    innerLabel.onTextChange = [this]
    {
        if (onRename)
            onRename();
    };
    innerLabel.onEditorShow = [this]
    {
        // Label makes a new editor for each edit, so the limits must be set every time.
        if (auto* editor = innerLabel.getCurrentTextEditor())
            editor->setInputRestrictions (maxNameLength, getAllowedCharacters());
    };
    innerLabel.onEditorHide = [this]
    {
        if (auto* row = getParentComponent())
            row->repaint();
    };
    innerLabel.setFont (style::fonts::main (labelFontHeight));
    innerLabel.setJustificationType (juce::Justification::centredLeft);
    innerLabel.setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
    addAndMakeVisible (innerLabel);
}

const juce::String& RenameableTreeItemLabel::getAllowedCharacters()
{
    static const juce::String allowed = []
    {
        const juce::String letters ("qwertyuiopasdfghjklzxcvbnm");
        const juce::String symbols (" -={}[];:,.?!@#$%^&*()_+|\\/~");
        const juce::String forbidden ("<>:\\\"/|?*.");
        // Removing the forbidden set leaves the space and signs such as - and _, but no dot, slash
        // or colon: typing "a:b" gives "ab".
        return letters + letters.toUpperCase() + "1234567890" + symbols.removeCharacters (forbidden);
    }();
    return allowed;
}

void RenameableTreeItemLabel::showEditor() { innerLabel.showEditor(); }
juce::String RenameableTreeItemLabel::getText() const { return innerLabel.getText(); }
void RenameableTreeItemLabel::setText (const juce::String& text) { innerLabel.setText (text, juce::dontSendNotification); }
bool RenameableTreeItemLabel::isBeingEdited() const { return innerLabel.isBeingEdited(); }
void RenameableTreeItemLabel::resized() { innerLabel.setBounds (getLocalBounds()); }
} // namespace view
