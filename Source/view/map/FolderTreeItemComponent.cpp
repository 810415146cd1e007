/*
 * Shows one folder of the tree as a row with a name and two tick boxes that share one spot. The
 * state lives in the node's properties: three juce::Value members refer to them, and valueChanged
 * carries each change to the boxes. Clicks travel the other way, through setChecked to the owner
 * view, which receives the node and the new state. A right click opens a menu whose one item
 * reveals the folder on disk.
 */
#include "FolderTreeItemComponent.h"

#include "model/map/FolderTreeModelBuilder.h"
#include "model/map/FolderTreeTicks.h"
#include "model/map/MapIds.h"
#include "platform/Launcher.h"
#include "view/PopupLookAndFeel.h"
#include "view/StyleSheet.h"
#include "view/map/MapFilterIcons.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/IconButton.h"

namespace view
{
namespace
{
constexpr float nameFontHeight = 16.0f;
constexpr float dimmedOpacity = 0.3f;
} // namespace

FolderTreeItemComponent::FolderTreeItemComponent (const juce::ValueTree& nodeToShow, MapFilter_FolderTree* ownerView)
    : node (nodeToShow), owner (ownerView)
{
    const auto name = node.getProperty (model::ids::folderTree::subFolder).toString();
    // A folder "Kicks" with 12 samples reads "Kicks [12]"; the accessible title set below leaves
    // the count out.
    nameLabel.setText (name + " [" + juce::String (static_cast<int> (node.getProperty (model::ids::folderTree::sampleCount))) + "]",
                       juce::dontSendNotification);
    nameLabel.setFont (style::fonts::panel (nameFontHeight));
    // A scale of 1 stops JUCE from squeezing long names; they are cut short with an ellipsis
    // instead.
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    // Clicks on the name fall through to the row, whose mouseUp toggles the folder or opens the
    // menu.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);
    setTitle (name);

    checkBox = makeTickToggle ("Show/Hide folder in results");
    mixedBox = makeTickToggle ("Show/Hide folder in results", MapFilterIcon::dotBoxOn);
    for (auto* box : { checkBox.get(), mixedBox.get() })
    {
        box->addOnClick (handles, [this] (bool on) { setChecked (on); });
        // Added hidden; showMixed at the end of the constructor makes one of the two visible.
        addChildComponent (*box);
    }

    isCheckedValue.referTo (node.getPropertyAsValue (model::ids::folderTree::isChecked, nullptr));
    allParentsCheckedValue.referTo (node.getPropertyAsValue (model::ids::folderTree::allParentsChecked, nullptr));
    mixedValue.referTo (node.getPropertyAsValue (model::ids::folderTree::mixedState, nullptr));
    // Listening starts after referTo, which itself notifies listeners, and after the boxes that
    // valueChanged uses have been made.
    for (auto* value : { &isCheckedValue, &allParentsCheckedValue, &mixedValue })
        value->addListener (this);

    // Listeners hear only of later changes, so the present state is applied by hand.
    const auto checked = static_cast<bool> (isCheckedValue.getValue());
    checkBox->setToggleState (checked, true, false);
    mixedBox->setToggleState (checked, true, false);
    setDimmed (! static_cast<bool> (allParentsCheckedValue.getValue()));
    showMixed (static_cast<bool> (mixedValue.getValue()));
}

FolderTreeItemComponent::~FolderTreeItemComponent()
{
    handles.clear();
    for (auto* value : { &isCheckedValue, &allParentsCheckedValue, &mixedValue })
        value->removeListener (this);
}

void FolderTreeItemComponent::valueChanged (juce::Value& value)
{
    // JUCE hands the listener a temporary Value, so comparing addresses with the members would
    // fail; the underlying source tells which property changed.
    if (value.refersToSameSourceAs (isCheckedValue))
    {
        const auto checked = static_cast<bool> (value.getValue());
        // The hidden box is updated too, so that both agree when showMixed swaps them.
        for (auto* box : { checkBox.get(), mixedBox.get() })
            if (box->getToggleState() != checked)
                box->setToggleState (checked, false, false);
    }
    else if (value.refersToSameSourceAs (allParentsCheckedValue))
    {
        setDimmed (! static_cast<bool> (value.getValue()));
    }
    else if (value.refersToSameSourceAs (mixedValue))
    {
        showMixed (static_cast<bool> (value.getValue()));
    }
}

void FolderTreeItemComponent::setDimmed (bool shouldBeDimmed)
{
    // Skips needless repaints when the state is unchanged. It relies on dimmed matching the
    // opacity last set on the boxes.
    if (shouldBeDimmed == dimmed)
        return;
    dimmed = shouldBeDimmed;
    for (auto* box : { checkBox.get(), mixedBox.get() })
    {
        box->setOpacity (dimmed ? dimmedOpacity : 1.0f);
        box->repaint();
    }
}

void FolderTreeItemComponent::showMixed (bool mixed)
{
    checkBox->setVisible (! mixed);
    mixedBox->setVisible (mixed);
    (mixed ? mixedBox : checkBox)->repaint();
}

void FolderTreeItemComponent::setChecked (bool checked)
{
    // The row does not write the node itself but leaves that to the owner; without an owner the
    // request is dropped.
    if (owner != nullptr)
        owner->setChecked (node, checked);
}

void FolderTreeItemComponent::resized()
{
    const auto h = getHeight();
    // At a height of 20 both boxes are 16 px squares, 2 px down, and the name starts at x = 18.
    // The name's width is held at zero or more for very narrow rows.
    checkBox->setBounds (0, 2, h - 4, h - 4);
    mixedBox->setBounds (0, 2, h - 4, h - 4);
    nameLabel.setBounds (h - 2, 0, juce::jmax (0, getWidth() - (h - 2)), h);
}

void FolderTreeItemComponent::mouseUp (const juce::MouseEvent& event)
{
    // JUCE still reports the released button in the modifiers of a mouseUp, so the test works
    // here. The right button is tested first and never changes the tick.
    if (event.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }
    if (! event.mods.isLeftButtonDown())
        return;
    // The tick state comes from checkBox even while mixedBox is the one showing, which works
    // because both hold the same state. Both are flipped at once, then the owner is told.
    const auto ticked = ! checkBox->getToggleState();
    checkBox->setToggleState (ticked, false, false);
    mixedBox->setToggleState (ticked, false, false);
    setChecked (ticked);
}

void FolderTreeItemComponent::showContextMenu()
{
    // Made on first use and kept as a member, because the menu is shown asynchronously and still
    // needs it after this function returns.
    if (popupLookAndFeel == nullptr)
        popupLookAndFeel = std::make_unique<juce_look_and_feels::PopupLookAndFeel>();
    juce::PopupMenu menu;
    menu.setLookAndFeel (popupLookAndFeel.get());
    menu.addSectionHeader ("Folder");
    menu.addSeparator();
    menu.addItem (revealItem, "Show in Explorer...");
    // The row may be deleted while the menu is open; the SafePointer then turns null and the
    // choice is ignored.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis = juce::Component::SafePointer<FolderTreeItemComponent> (this)] (int chosen)
                        {
                            if (safeThis != nullptr)
                                safeThis->menuItemChosen (chosen);
                        });
}

void FolderTreeItemComponent::menuItemChosen (int id)
{
    // Dismissing the menu yields 0, which ends here.
    if (id != revealItem)
        return;
    // Through our launcher with an argument vector: the framework's reveal hands the path to a shell.
    const auto folder = model::FolderTreeModelBuilder::getFolderOfItem (node);
    // An empty File means the node gave no folder. The result is kept because it also picks the
    // message below: a missing folder and a file manager that failed to open are reported
    // differently.
    const auto found = folder != juce::File() && folder.isDirectory();
    if (found && platform::Launcher::revealInFileManager (folder))
        return;
    // If no dialog is found for this row, the failure passes without a message.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError ((found ? "Could not open the file manager.\n\n" : "Could not find folder on disk.\n\n") + folder.getFullPathName());
}
} // namespace view
