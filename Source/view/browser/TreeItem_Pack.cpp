/*
 * Three rows for the packs part of the browser tree: the folder of installed packs, a single pack,
 * and a button-like row that opens the expansion store. The folder row listens to its tree node
 * and flashes when a pack node is added. A pack row fills its info box from the node's metadata at
 * construction and decodes its thumbnail in a background job, then changes its layout as the tree
 * item opens and closes. The store row draws its own text and only sets a flag on the application
 * model.
 */
#include "view/browser/TreeItem_Pack.h"

#include "data/OutsideImage.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"
#include "view/browser/BrowserIcons.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/ExplorerTreeViewItemBase.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
constexpr juce::uint32 flashStart = 0xffffffff, flashEnd = 0xff008000;
constexpr float captionHeight = 11.0f, valueHeight = 15.0f, managerTextHeight = 15.0f;
constexpr float pressedShade = 0.8333333f;
constexpr auto managerText = "Open Expansion Manager...";

// Collects one property from each direct child and skips empty values. An invalid parent has no
// children, so missing metadata gives an empty list.
juce::StringArray childTexts (const juce::ValueTree& parent, const juce::Identifier& property)
{
    juce::StringArray texts;
    for (const auto& child : parent)
        if (const auto text = child[property].toString(); text.isNotEmpty())
            texts.add (text);
    return texts;
}

void toggleOpenness (ExplorerTreeViewItemBase* item, ExplorerContext& explorer, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || explorer.isSaving() || item == nullptr)
        return;
    item->setOpen (! item->isOpen());
}
} // namespace

TreeItem_PacksInstalledRoot::TreeItem_PacksInstalledRoot (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                                          ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("folder_pack_closed"), explorer.getIcon ("folder_pack_open"));
    // The tree keeps a plain pointer to this listener, so the destructor has to remove it.
    node.addListener (this);
}

TreeItem_PacksInstalledRoot::~TreeItem_PacksInstalledRoot()
{
    node.removeListener (this);
    // The flash callback captures this row, so the tween is stopped before the row goes away.
    flash.stop();
}

void TreeItem_PacksInstalledRoot::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // ValueTree listeners also hear of changes deeper down, so the parent is compared to react
    // only to packs added directly to this folder.
    if (parent == node && child.hasType ("Expansion"))
        flash.start (1.0f, 0.0f, 1.0f, [this] (float&) { repaint(); });
}

void TreeItem_PacksInstalledRoot::paint (juce::Graphics& g)
{
    if (flash.isRunning())
    {
        const auto v = flash.getValue();
        // The value runs from 1 to 0 while the colour moves from white to green and fades. At 1 it
        // is 20% green and opaque, at 0.5 it is 60% green with alpha 0.75, and at 0 it is full
        // green but invisible. The 1.5 factor keeps the fill opaque until the value drops below
        // two thirds.
        const auto colour = juce::Colour (flashStart).interpolatedWith (juce::Colour (flashEnd), 1.0f - 0.8f * v);
        g.fillAll (colour.withAlpha (juce::jmin (1.0f, 1.5f * v)));
    }
    // Drawn after the fill, so the icon and text stay visible on top of the flash.
    paintContent (g, getWidth(), getHeight());
}

void TreeItem_PacksInstalledRoot::rowDoubleClicked (const juce::MouseEvent& e) { toggleOpenness (item.get(), explorer, e); }

TreeItem_Pack::TreeItem_Pack (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    // Looking up a missing child gives an invalid tree whose properties are void, so this chain
    // needs no checks; a pack without a thumbnail ends with a null block below.
    const auto metadata = node.getChildWithName ("metadata");
    const auto entry = metadata.getChildWithName ("images").getChildWithProperty ("key", "thumbnail");
    if (const auto* block = entry["data"].getBinaryData(); block != nullptr && block->getSize() > 0)
    {
        // The thumbnail comes with the pack, from whoever made it: its size is checked before
        // decoding, and the decode runs away from the message thread. The row shows the
        // pack's usual icon until then.
        thumbnailJob.start<juce::Image> ([bytes = *block] (data::BackgroundJob::Control&)
                                         {
                                             juce::String error;
                                             return data::readOutsideImage (bytes.getData(), bytes.getSize(), error);
                                         },
                                         [this] (juce::Image image) { showThumbnail (image); });
    }

    infoBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    infoBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    infoBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    // TextEditor applies this colour to text as it is inserted, so it must be set before the info
    // lines are added.
    infoBox.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    infoBox.setReadOnly (true);
    infoBox.setMouseCursor (juce::MouseCursor::NormalCursor);
    // Must come before the info lines: a single-line editor would turn the line break between them
    // into a space.
    infoBox.setMultiLine (true, false);
    // Clicks pass through to the row, so the menu and the double-click also work over the text.
    infoBox.setInterceptsMouseClicks (false, false);
    infoBox.setScrollbarsShown (false);

    const auto genres = childTexts (metadata.getChildWithName ("genres"), "value");
    addInfoLine ("Author", describeAuthors (childTexts (metadata.getChildWithName ("author"), "name")));
    addInfoLine ("Genre", genres.isEmpty() ? juce::String ("none") : genres.joinIntoString ("/"));
    // Added without being made visible; opennessChanged shows it when the row opens.
    addChildComponent (infoBox);
}

void TreeItem_Pack::showThumbnail (const juce::Image& image)
{
    // An image that could not be decoded leaves the usual icon in place.
    if (! image.isValid())
        return;

    thumbnail = std::make_unique<juce::DrawableComposite>();
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    // The composite deletes its children, so it takes over the released drawable. The row owns the
    // composite and gives setIcons only plain pointers to it.
    thumbnail->addAndMakeVisible (drawable.release());
    thumbnail->resetBoundingBoxToContentArea();
    setIcons (thumbnail.get(), thumbnail.get());
    repaint();
}

juce::String TreeItem_Pack::describeAuthors (const juce::StringArray& authors)
{
    if (authors.isEmpty())
        return "none";
    if (authors.size() == 1)
        return authors[0];
    // Three authors A, B and C give "A (+2)".
    return authors[0] + " (+" + juce::String (authors.size() - 1) + ")";
}

void TreeItem_Pack::addInfoLine (const juce::String& caption, const juce::String& value)
{
    // The line break goes before each line except the first, so the text does not end in an empty
    // line.
    if (! infoBox.isEmpty())
    {
        infoBox.insertTextAtCaret ("\n");
        infoBox.moveCaretToEnd();
    }
    // setFont affects only text inserted afterwards, which is how a small bold caption and a
    // larger value share one line. The caret goes back to the end after each insert so that the
    // pieces stay in order.
    infoBox.setFont (style::fonts::main (captionHeight).boldened());
    infoBox.insertTextAtCaret (caption + ": ");
    infoBox.moveCaretToEnd();
    infoBox.setFont (style::fonts::main (valueHeight));
    infoBox.insertTextAtCaret (value);
    infoBox.moveCaretToEnd();
}

void TreeItem_Pack::opennessChanged (bool isNowOpen)
{
    expanded = isNowOpen;
    infoBox.setVisible (isNowOpen);
    // The layout depends on the open state as well as the size, so it is redone here even if the
    // bounds have not changed.
    resized();
}

void TreeItem_Pack::resized()
{
    TreeItemCustomComponentBase::resized();
    const auto w = getWidth(), h = getHeight();
    // The icon is a square with a one-pixel margin: 38 pixels at the closed height of 40, 54 at
    // the open height of 56. When open, the label takes the top 20 pixels and the info box the
    // remaining 36. The limits at zero keep very small rows from getting negative sizes.
    iconArea = juce::Rectangle<int> (1, 1, juce::jmax (0, h - 2), juce::jmax (0, h - 2)).toFloat();
    if (expanded)
    {
        label.setBounds (h - 1, 0, juce::jmax (0, w - (h - 1)), 20);
        infoBox.setBounds (h - 1, 20, juce::jmax (0, w - (h - 1)), juce::jmax (0, h - 20));
    }
    else
    {
        label.setBounds (h, 0, juce::jmax (0, w - h), h);
    }
}

juce::PopupMenu TreeItem_Pack::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Expansion");
    menu.addSeparator();
    menu.addItem (remove, "Delete");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Pack::menuItemChosen (int id)
{
    if (id == remove)
        explorer.confirmMoveToTrash (node, "Pack");
    else if (id == reveal)
        juce::ignoreUnused (explorer.getBrowserModel().revealContentFile (node));
}

void TreeItem_Pack::rowMouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    // Packs marked as downloadable get no menu; a node without that property counts as installed.
    // The position is converted first because the event may come from a child component.
    if (explorer.isSaving() || ! getLocalBounds().contains (position) || ! e.mods.isRightButtonDown()
        || static_cast<bool> (node.getProperty ("downloadable", false)))
        return;

    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_Pack::rowDoubleClicked (const juce::MouseEvent& e) { toggleOpenness (item.get(), explorer, e); }

TreeItem_PackExpansionManager::TreeItem_PackExpansionManager (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                                              ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setRenameable (false);
    label.setVisible (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const juce::Colour orange (style::colours::accent::attention);
    managerButton = std::make_unique<IconButton> (makeBrowserIcon (BrowserIcon::expansion), managerText);
    managerButton->setTitle (managerText);
    managerButton->setToggleable (false);
    managerButton->setFillColours (orange.brighter (0.4f), orange.darker (0.4f), orange.darker (0.4f).brighter (0.2f), orange);
    managerButton->updateColours();
    // The callback captures this row, and the destructor clears the handles to drop it while the
    // buttons still exist.
    managerButton->addOnClick (handles, [this] (bool clicked)
                               {
                                   if (clicked)
                                       openExpansionStore();
                               });
    addAndMakeVisible (*managerButton);

    auto arrow = makeIcon (EmbeddedIcon::arrowLeft);
    if (arrow != nullptr)
    {
        arrow->replaceColour (juce::Colours::black, juce::Colour (style::colours::icon::fillKey));
        const auto centre = arrow->getDrawableBounds().getCentre();
        // Half a turn about the drawable's own centre makes the left arrow point right without
        // moving it.
        arrow->setTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, centre.x, centre.y));
    }
    arrowButton = std::make_unique<IconButton> (std::move (arrow), managerText);
    arrowButton->setToggleable (false);
    arrowButton->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover),
                                 juce::Colour (style::colours::icon::normal));
    arrowButton->updateColours();
    // The arrow is only an image here: clicks on it fall through to the row, whose mouse-up opens
    // the store.
    arrowButton->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*arrowButton);
}

TreeItem_PackExpansionManager::~TreeItem_PackExpansionManager() { handles.clear(); }

void TreeItem_PackExpansionManager::openExpansionStore()
{
    // The application is reached through the Core above the browser model; if either is absent,
    // nothing happens.
    auto* core = dynamic_cast<model::Core*> (explorer.getBrowserModel().getParentGroup());
    auto* application = core != nullptr ? core->getChildOfType<model::Application>() : nullptr;
    if (application != nullptr)
        application->showExpansionBrowser.setValue (true, this);
}

void TreeItem_PackExpansionManager::rowMouseUp (const juce::MouseEvent& e)
{
    // Removes the pressed shade that rowMouseDown's repaint brought in, even when the release is
    // outside the row.
    repaint();
    // The whole row is the button: a release on the text counts as much as one on the icon.
    if (e.mods.isLeftButtonDown() && getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        openExpansionStore();
}

void TreeItem_PackExpansionManager::paint (juce::Graphics& g)
{
    auto colour = juce::Colour (0xffffffff);
    // Children count too, so pressing the icon also darkens the text. White becomes 212 in each
    // channel, since 255 times the shade is cut down to a whole number.
    if (isMouseButtonDown (true) && isMouseOver (true))
        colour = juce::Colour (static_cast<juce::uint8> (colour.getRed() * pressedShade),
                               static_cast<juce::uint8> (colour.getGreen() * pressedShade),
                               static_cast<juce::uint8> (colour.getBlue() * pressedShade), colour.getAlpha());
    g.setColour (colour);
    g.setFont (style::fonts::light (managerTextHeight));
    // 3 + 34 + 7, so the text starts at 44, just right of the icon button.
    const auto x = managerButtonX + managerButtonSize + textGap;
    g.drawFittedText (managerText, x, 0, juce::jmax (0, getWidth() - x), getHeight(), juce::Justification::centredLeft, 1, 1.0f);
}

void TreeItem_PackExpansionManager::resized()
{
    TreeItemCustomComponentBase::resized();
    // Set after the base layout, so the label stays hidden beneath the text that paint draws.
    label.setVisible (false);
    const auto w = getWidth(), h = getHeight();
    // Both buttons are centred vertically: at the row height of 40 the icon starts at y 3 and the
    // arrow at y 13, with the arrow's left edge 20 pixels from the right.
    managerButton->setBounds (managerButtonX, (h - managerButtonSize) / 2, managerButtonSize, managerButtonSize);
    arrowButton->setBounds (w - arrowButtonRightMargin - arrowButtonSize, (h - arrowButtonSize) / 2, arrowButtonSize, arrowButtonSize);
}
} // namespace view
