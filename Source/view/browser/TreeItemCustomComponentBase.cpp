/*
 * Gives content rows their shared behaviour: icon and label layout, mouse handling, renaming by a
 * slow second click, and asynchronous menus. Apart from mouseExit, the mouse callbacks do the
 * shared work first and then call the row hook that subclasses override. A slow click passes from
 * mouseDown, which notes whether it selected the row, through mouseUp, which starts the timer, to
 * timerCallback, which opens the label's editor. The shown name follows a node property through
 * nameValue. Work that finishes later reaches the row through a weak reference, since the tree may
 * have deleted it by then.
 */
#include "view/browser/TreeItemCustomComponentBase.h"

#include "model/content/BrowserModel.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/ExplorerTreeViewItemBase.h"

namespace view
{
namespace
{
constexpr int iconSide = 20;
} // namespace

TreeItemCustomComponentBase::TreeItemCustomComponentBase (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                                          ExplorerContext& explorerToUse)
    : item (&itemToUse), node (nodeToShow), explorer (explorerToUse), label (itemToUse, explorerToUse)
{
    bindLabelToProperty ("name");
    setRepaintsOnMouseActivity (true);
    // The label itself lets clicks through to the row, which needs them for selecting, dragging
    // and slow-click renaming; its child components still receive theirs.
    label.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (label);
}

TreeItemCustomComponentBase::~TreeItemCustomComponentBase()
{
    stopTimer();
    nameValue.removeListener (this);
    // Weak references read null from here on, so a pending rename or menu result no longer finds
    // the row.
    masterReference.clear();
}

// The row keeps plain pointers and does not own the drawables, so they must outlive it. The layout
// is redone by hand because a changed inset moves iconArea without any change of the row's size.
void TreeItemCustomComponentBase::setIcons (juce::Drawable* closed, juce::Drawable* open)
{
    closedIcon = closed;
    openIcon = open;
    iconInset = 0;
    resized();
    repaint();
}

void TreeItemCustomComponentBase::setRenameable (bool shouldBeRenameable)
{
    if (renameable == shouldBeRenameable)
        return;
    renameable = shouldBeRenameable;
    if (renameable)
        label.onRename = [this] { commitRename(); };
    else
        label.onRename = nullptr;
}

void TreeItemCustomComponentBase::bindLabelToProperty (const juce::Identifier& property)
{
    if (node.hasProperty (property))
        label.setText (node[property].toString());

    // The listener comes off before the value is pointed at another property and goes back on
    // last, so rebinding does not call valueChanged; the label and title are set directly instead.
    nameValue.removeListener (this);
    nameValue.referTo (node.getPropertyAsValue (property, nullptr));
    label.setText (nameValue.toString());
    setTitle (nameValue.toString());
    nameValue.addListener (this);
}

void TreeItemCustomComponentBase::startRename()
{
    if (renameable)
        label.showEditor();
}

void TreeItemCustomComponentBase::commitRename()
{
    if (item.get() == nullptr)
        return;

    // The rename re-sorts the folder, and the tree then deletes this row while its label is
    // still inside its own text-change call, so the rename runs once that call is over.
    juce::WeakReference<TreeItemCustomComponentBase> self (this);
    // The browser model travels as a plain pointer, so the check on the explorer inside the
    // callback must come before its first use. The node and new name are copied, which lets the
    // rename go ahead even if this row is gone.
    auto* browser = &explorer.getBrowserModel();
    juce::WeakReference<ExplorerContext> explorerAlive (&explorer);
    juce::MessageManager::callAsync ([self, browser, explorerAlive, target = node, newName = label.getText()]
                                     {
                                         if (explorerAlive == nullptr)
                                             return;
                                         const auto result = browser->renameContent (target, newName);
                                         // A failed rename leaves the typed text in the label, so
                                         // the stored name is put back if the row still exists.
                                         if (result.failed())
                                             if (auto* row = self.get())
                                                 row->label.setText (row->nameValue.toString());
                                     });
}

void TreeItemCustomComponentBase::paintContent (juce::Graphics& g, int, int)
{
    auto* owner = item.get();
    // The closed icon also serves an open item that has no open icon, and a row whose item is
    // gone.
    auto* icon = (owner != nullptr && owner->isOpen() && openIcon != nullptr) ? openIcon : closedIcon;
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

void TreeItemCustomComponentBase::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
}

void TreeItemCustomComponentBase::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    label.setBounds (h, 0, juce::jmax (0, w - h), h);
    // With a row height of 22 the top is ceil((22 - 20) / 2) = 1, and with 25 it is ceil(2.5) = 3,
    // so the icon starts on a whole pixel. The label begins at x = h, leaving a square for the
    // icon.
    const auto top = std::ceil ((float) (h - iconSide) / 2.0f);
    const auto inset = (float) iconInset;
    iconArea = juce::Rectangle<float> (inset, top + inset, juce::jmax (0.0f, iconSide - 2.0f * inset),
                                       juce::jmax (0.0f, iconSide - 2.0f * inset));
}

void TreeItemCustomComponentBase::mouseEnter (const juce::MouseEvent& e)
{
    // The framework's tree item has no hover notification, so the row drives the tint.
    if (auto* owner = item.get())
        owner->setHovered (true);
    rowMouseEnter (e);
}

void TreeItemCustomComponentBase::mouseExit (const juce::MouseEvent&)
{
    if (auto* owner = item.get())
        owner->setHovered (false);
    disarm();
}

void TreeItemCustomComponentBase::mouseDown (const juce::MouseEvent& e)
{
    // A new press cancels a pending rename, so the second press of a double-click stops the timer
    // the first click started.
    disarm();
    if (auto* owner = item.get(); owner != nullptr && ! owner->isSelected())
    {
        owner->setSelected (true, true);
        // Remembered until the release, so that the click which selects a row does not also start
        // renaming it.
        justSelected = true;
    }
    rowMouseDown (e);
}

void TreeItemCustomComponentBase::mouseDrag (const juce::MouseEvent& e)
{
    disarm();
    // Movements too small to count as a drag are not passed on, so a slightly shaky click starts
    // nothing.
    if (e.mouseWasDraggedSinceMouseDown())
        rowDragged (e);
}

void TreeItemCustomComponentBase::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        // The event may come from a child component, so its position is converted to row
        // coordinates before the comparison.
        const auto onLabel = label.getBounds().contains (e.getEventRelativeTo (this).getPosition());
        const auto singleClick = e.getNumberOfClicks() == 1 && ! e.mouseWasDraggedSinceMouseDown();
        auto* owner = item.get();
        if (onLabel && singleClick && owner != nullptr)
        {
            if (! justSelected && owner->isSelected())
            {
                // Arming does not ask whether the row can be renamed; timerCallback checks that,
                // and the selection again, after the delay of 400 ms.
                renameArmed = true;
                startTimer (renameDelayMs);
            }
        }
        else
        {
            disarm();
        }
    }

    // Cleared for every button and before the hook runs, so a selection made by a right click does
    // not affect the next left click.
    justSelected = false;
    rowMouseUp (e);
}

void TreeItemCustomComponentBase::mouseDoubleClick (const juce::MouseEvent& e)
{
    disarm();
    // Loading is blocked while a save is in progress, but the hook below still runs and must check
    // for itself.
    if (loadOnDoubleClick && ! explorer.isSaving())
        explorer.loadContent (node);
    rowDoubleClicked (e);
}

void TreeItemCustomComponentBase::disarm()
{
    renameArmed = false;
    stopTimer();
}

void TreeItemCustomComponentBase::timerCallback()
{
    // The timer repeats until stopped, and one click may open the editor only once.
    stopTimer();
    if (renameArmed)
        if (auto* owner = item.get(); owner != nullptr && owner->isSelected() && renameable)
            label.showEditor();
    renameArmed = false;
}

void TreeItemCustomComponentBase::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (nameValue))
    {
        label.setText (value.toString());
        setTitle (value.toString());
    }
}

// Callers may capture the row's plain pointer in onResult, because the callback is dropped once
// the row is gone. A result of 0 means the menu was dismissed, so no entry may use 0 as its id.
void TreeItemCustomComponentBase::showMenuAsync (juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    juce::WeakReference<TreeItemCustomComponentBase> self (this);
    explorer.presentMenu (menu, [self, onResult = std::move (onResult)] (int result)
                          {
                              // The tree deletes rows freely, also while their menu is open.
                              if (self.get() == nullptr || result == 0)
                                  return;
                              onResult (result);
                          });
}

juce::DragAndDropContainer* TreeItemCustomComponentBase::findDragContainer()
{
    return juce::DragAndDropContainer::findParentDragContainerFor (this);
}
} // namespace view
