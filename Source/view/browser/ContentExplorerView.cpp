/*
 * Builds and runs the browser's content tree, its toolbar and the hidden widgets of the save bar.
 * The constructor prepares icons, buttons and item types, then listens to the model's content
 * state; when the database is loaded, onContentStateChanged creates a fresh root item and puts
 * back the openness kept from before the rebuild. Selecting a row updates the model's selection
 * set, and in save mode also the save location. The flag `saving` switches selection handling,
 * layout and painting between the two modes. Dialogs and menus go through askYesNo, showError and
 * presentMenu, so the tree items need not know where they come from.
 */
#include "view/browser/ContentExplorerView.h"

#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentLoading.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "view/browser/BrowserIcons.h"
#include "view/browser/TreeItem_Custom.h"
#include "view/browser/TreeItem_DrumKit.h"
#include "view/browser/TreeItem_Folder.h"
#include "view/browser/TreeItem_Loop.h"
#include "view/browser/TreeItem_Pack.h"
#include "view/browser/TreeItem_Map.h"
#include "view/browser/TreeItem_MapRoot.h"
#include "view/browser/TreeItem_Sample.h"
#include "view/browser/TreeItem_Sequence.h"
#include "view/browser/TreeItem_SequenceChannel.h"
#include "view/browser/TreeItem_ShortcutFolder.h"
#include "view/GlobalPopupManager.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr juce::uint32 folderBase = 0xffffd479;
constexpr int toolbarHeight = 24;
constexpr int maxSaveNameLength = 40;

// Moves a colour towards white and keeps its alpha. With amount 0.2 a channel of 100 becomes 255 -
// (int) (155 / 1.2) = 255 - 129 = 126, while 255 stays 255. An amount of 0 changes nothing.
juce::Colour brightened (juce::Colour c, float amount)
{
    // Each channel moves towards white: 255 - (255 - c) / (1 + amount).
    auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / (1.0f + amount))); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Only exact black in the icon is swapped for the key colour; other colours in the drawing stay as
// they are. The caller owns the returned copy and hands it to a button.
std::unique_ptr<juce::Drawable> keyColoured (BrowserIcon which)
{
    auto drawable = makeBrowserIcon (which);
    drawable->replaceColour (juce::Colours::black, juce::Colour (style::colours::icon::fillKey));
    return drawable;
}

// The list is put together once, on first use. Taking out characters such as the slash, backslash,
// colon and dot means that a typed name can't add a folder level or a file extension to the save
// path, while space, dash, brackets and the like remain.
const juce::String& allowedSaveNameCharacters()
{
    static const juce::String allowed = []
    {
        const juce::String letters ("qwertyuiopasdfghjklzxcvbnm");
        const juce::String symbols (" -={}[];:,.?!@#$%^&*()_+|\\/~");
        return letters + letters.toUpperCase() + "1234567890" + symbols.removeCharacters ("<>:\\\"/|?*.");
    }();
    return allowed;
}

} // namespace

// The order matters: resized() uses the toolbar and save buttons without a null check, so both
// builders must run before this component gets a size. Icons and item types are ready before the
// content callback is added, because the rows it creates rely on them.
ContentExplorerView::ContentExplorerView (model::Application& applicationToUse, model::BrowserModel& browserModelToUse)
    : application (applicationToUse), browserModel (browserModelToUse)
{
    buildIcons();
    buildToolbar();
    registerItemTypes();

    addAndMakeVisible (tree);
    tree.setDefaultOpenness (false);
    tree.setMultiSelectEnabled (true);
    tree.setRootItemVisible (false);
    tree.setColour (juce::TreeView::linesColourId, juce::Colour (style::colours::accent::attention));
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    // The tree component itself takes no clicks, but its children still do, so rows keep working.
    tree.setInterceptsMouseClicks (false, true);
    tree.setTitle ("Content tree");

    browserModel.contentState.addCallback (callbackHandles, [this] (juce::var& value) { onContentStateChanged (value); }, &ownerTag);

    buildSaveBar();

    browserModel.saveContentRequested.addToHandleList (callbackHandles, [this] (juce::String& type)
                                                       {
                                                           // A second request during a save is dropped. Running
                                                           // beginSave again while lifted would record the
                                                           // popup layer as the parent to return to, and the
                                                           // real parent would be lost.
                                                           if (! saving)
                                                               beginSave (type);
                                                       },
                                                       &ownerTag);
}

// Teardown runs from the outside in. A running save is ended first, while the widgets, the tree
// and the handles it touches still exist. The tree holds only a plain pointer to the root item, so
// it must let go before rootItem is reset. The label gives up its look-and-feel, which is a member
// here, before either is destroyed, and clearing the master reference last turns weak references
// to this view null.
ContentExplorerView::~ContentExplorerView()
{
    if (saving)
        endSave();
    tree.clearSelectedItems();
    tree.setRootItem (nullptr);
    callbackHandles.clear();
    saveModeHandles.clear();
    rootItem.reset();
    savePathLabel.setLookAndFeel (nullptr);
    masterReference.clear();
}

// Fills the icon map that getIcon reads. The same drawing serves several names with different
// colours, so a new folder state needs just another `add` with its own colour swaps.
void ContentExplorerView::buildIcons()
{
    const auto folderColour = juce::Colour (folderBase).withSaturation (0.6f);
    // The shared folder hue is about 0.11, an amber; adding 0.2 gives about 0.31, a green, so
    // additional folders stand apart from normal ones.
    auto additional = folderColour.withHue (folderColour.getHue() + 0.2f).withSaturation (0.5f);

    auto add = [this] (const juce::String& name, BrowserIcon which, std::vector<std::pair<juce::Colour, juce::Colour>> swaps,
                       float scale = 1.0f, float moveUp = 0.0f)
    {
        auto drawable = makeBrowserIcon (which);
        // The swaps run in list order on the same drawing, so a later pair also catches a colour
        // that an earlier pair has just produced. Reordering the pairs can change the icon.
        for (auto& [from, to] : swaps)
            drawable->replaceColour (from, to);
        auto composite = std::make_unique<juce::DrawableComposite>();
        // Scaling comes first and the move after it, so moveUp is not scaled: with 1.2 and 40, a
        // point at y = 100 goes to 120 and then to 80.
        if (scale != 1.0f || moveUp != 0.0f)
            drawable->setTransform (juce::AffineTransform::scale (scale).translated (0.0f, -moveUp));
        // The composite deletes its children, so release() hands the drawable over to it; keeping
        // the unique_ptr as well would delete it twice.
        composite->addAndMakeVisible (drawable.release());
        composite->resetBoundingBoxToContentArea();
        icons[name] = std::move (composite);
    };

    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;
    const auto red = juce::Colour (style::colours::icon::fillKey);
    add ("folder_closed", BrowserIcon::folderClosed, { { black, folderColour } });
    add ("folder_open", BrowserIcon::folderOpen, { { black, folderColour } });
    add ("folder_additional_closed", BrowserIcon::folderClosed, { { black, additional } });
    add ("folder_additional_open", BrowserIcon::folderOpen, { { black, additional } });
    add ("folder_additional_closed_missing", BrowserIcon::folderClosed, { { black, red.withSaturation (0.7f) } });
    add ("folder_additional_open_missing", BrowserIcon::folderOpen, { { black, red } });
    add ("folder_shared_content_root_closed", BrowserIcon::cloud, { { black, juce::Colour (style::colours::content::pack) } });
    for (auto name : { "folder_shared_content_root_open", "folder_shared_open", "folder_pack_open" })
        add (name, BrowserIcon::folderOpen, { { black, juce::Colour (style::colours::content::pack) } });
    for (auto name : { "folder_shared_closed", "folder_pack_closed" })
        add (name, BrowserIcon::folderClosed, { { black, juce::Colour (style::colours::content::pack) } });
    for (auto name : { "loop_closed", "loop_open" })
        add (name, BrowserIcon::loop, { { black, white }, { white, juce::Colour (style::colours::content::loop) }, { red, juce::Colour (style::colours::content::sequence) } }, 1.2f, 40.0f);
    add ("sequence", BrowserIcon::sequence, { { black, juce::Colour (style::colours::background::dark) }, { white, juce::Colour (style::colours::content::sequence) }, { red, juce::Colour (style::colours::content::loop) } }, 1.2f);
    add ("sequence_channel", BrowserIcon::sequenceChannel, { { black, juce::Colour (0xff309de8) }, { red, juce::Colour (style::colours::content::loop) } });
    add ("sample", BrowserIcon::sample, { { black, juce::Colour (style::colours::content::sample) }, { red, juce::Colour (0xffebb51f) } });
    add ("map", BrowserIcon::map, { { black, juce::Colour (style::colours::content::map) }, { red, juce::Colour (style::colours::content::map) } });
}

// An unknown type gives a shared empty image, so the returned reference is valid either way. Only
// the types added in buildSaveBar have an image.
const juce::Image& ContentExplorerView::getTypeImage (const juce::String& type) const
{
    static const juce::Image none;
    const auto found = typeImages.find (type);
    return found == typeImages.end() ? none : found->second;
}

// Returns null for an unknown name. The drawable still belongs to the map, so callers must not
// delete it or keep it longer than this view.
juce::Drawable* ContentExplorerView::getIcon (const juce::String& name) const
{
    const auto found = icons.find (name);
    return found == icons.end() ? nullptr : found->second.get();
}

void ContentExplorerView::buildToolbar()
{
    auto setToolbarColours = [] (IconButton& button)
    {
        const auto normal = juce::Colour (style::colours::outline::normal);
        button.setFillColours (juce::Colour (style::colours::icon::hover), normal, brightened (normal, 0.2f), juce::Colour (style::colours::icon::normal));
    };

    homeButton = std::make_unique<IconButton> (keyColoured (BrowserIcon::home), "Home (collapse all)");
    setToolbarColours (*homeButton);
    homeButton->setPadding (std::make_unique<PaddingProportional> (0.1f, 0.1f, 0.1f, 0.1f));
    homeButton->setToggleable (false);
    homeButton->addOnClick (callbackHandles, [this] (bool done) { if (done) collapseAll(); });

    refreshButton = std::make_unique<IconButton> (keyColoured (BrowserIcon::refresh), "Refresh Browser to File System");
    setToolbarColours (*refreshButton);
    refreshButton->setPadding (std::make_unique<PaddingProportional> (0.15f, 0.15f, 0.15f, 0.15f));
    refreshButton->setToggleable (false);
    refreshButton->addOnClick (callbackHandles, [this] (bool done) { if (done) refreshFromDisk(); });

    expansionButton = std::make_unique<IconButton> (keyColoured (BrowserIcon::expansion), "Open Expansion Browser...");
    expansionButton->setPadding (std::make_unique<PaddingAbsolute> (2, 2, 2, 2));
    expansionButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    expansionButton->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed),
                                     juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
    expansionButton->setToggleable (false);
    expansionButton->addOnClick (callbackHandles, [this] (bool done)
                                 {
                                     if (! done)
                                         return;
                                     // The view opens nothing itself. It climbs from the browser
                                     // model to the Core, goes down to its Application and sets a
                                     // flag there; if either lookup finds nothing, the click has
                                     // no effect.
                                     if (auto* core = browserModel.findParentOfType<model::Core>())
                                         if (auto* app = core->getChildOfType<model::Application>())
                                             app->showExpansionBrowser.setValue (true, &ownerTag);
                                 });

    // The tooltip doubles as the accessible title. toolbarComponents is the list that beginSave
    // hides and endSave shows again, so a button left out of it would stay on top of the save
    // title, which uses the same strip.
    for (auto* button : { homeButton.get(), refreshButton.get(), expansionButton.get() })
    {
        button->setTitle (button->getTooltip());
        addAndMakeVisible (*button);
        toolbarComponents.push_back (button);
    }
}

// Maps type names to row classes. "Loop", "DrumKit" and "Sequence" are also compared with node
// types in the saving and loading code, so a renamed key has to change there too.
void ContentExplorerView::registerItemTypes()
{
    itemFactory.registerType<TreeItem_Custom<TreeItem_Folder>> ("Folder");
    itemFactory.registerType<TreeItem_Custom<TreeItem_ShortcutFolder>> ("ShortcutFolder");
    itemFactory.registerType<TreeItem_Custom<TreeItem_Loop>> ("Loop");
    itemFactory.registerType<TreeItem_Custom<TreeItem_DrumKit>> ("DrumKit");
    itemFactory.registerType<TreeItem_Custom<TreeItem_Sample>> ("Sample");
    itemFactory.registerType<TreeItem_Custom<TreeItem_Sequence>> ("Sequence");
    itemFactory.registerType<TreeItem_Custom<TreeItem_SequenceChannel>> ("SequenceChannel");
    itemFactory.registerType<TreeItem_Custom<TreeItem_MapRoot>> ("QuarnSampleMapRoot");
    itemFactory.registerType<TreeItem_Custom<TreeItem_Map>> ("QuarnSampleMap");
    itemFactory.registerType<TreeItem_Custom<TreeItem_PacksInstalledRoot>> ("PacksInstalledRoot");
    itemFactory.registerType<TreeItem_Custom<TreeItem_Pack>> ("Expansion");
    itemFactory.registerType<TreeItem_Custom<TreeItem_PackExpansionManager>> ("ExpansionManager");
}

void ContentExplorerView::buildSaveBar()
{
    const auto& style = *Style::getInstance();
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setFont (style.getFont (30.0f));

    // These are the types that can be saved. A further one also needs its own branch in
    // confirmSave, for the check on existing content, and in saveContent, which returns an invalid
    // node for a type it doesn't know.
    for (auto type : { "Loop", "DrumKit", "Sequence" })
    {
        typeImages[type] = getContentTypeImage (type);
        typeChooser.addType (type, typeImages[type]);
    }

    savePathLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    // A scale of 1 forbids squeezing the text sideways, so a path that is too long is left to the
    // look-and-feel to shorten.
    savePathLabel.setMinimumHorizontalScale (1.0f);
    // Where the save lands is told by the path's end: a long path gives up its start.
    savePathLabel.setLookAndFeel (&pathLabelLookAndFeel);
    savePathLabel.setJustificationType (juce::Justification::bottomLeft);
    savePathLabel.setFont (style.getFont (16.0f));

    nameEditor.setInputRestrictions (maxSaveNameLength, allowedSaveNameCharacters());
    nameEditor.setTitle ("Save name");
    // Typing refreshes the path shown, Return saves and Escape leaves save mode, so the whole save
    // can be done from the keyboard.
    nameEditor.onTextChange = [this] { updateSavePathLabel(); };
    nameEditor.onReturnKey = [this] { confirmSave(); };
    nameEditor.onEscapeKey = [this] { endSave(); };

    auto makeButton = [] (BrowserIcon which, const juce::String& tip)
    {
        auto button = std::make_unique<IconButton> (keyColoured (which), tip);
        const auto normal = juce::Colour (style::colours::outline::normal);
        button->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), brightened (normal, 0.2f), juce::Colour (style::colours::icon::normal));
        button->setToggleable (false);
        button->setTitle (tip);
        return button;
    };
    saveButton = makeButton (BrowserIcon::save, "Save");
    cancelButton = makeButton (BrowserIcon::cancel, "Cancel");
    saveButton->addOnClick (callbackHandles, [this] (bool done) { if (done) confirmSave(); });
    cancelButton->addOnClick (callbackHandles, [this] (bool done) { if (done) endSave(); });

    // Added as children but not shown: beginSave makes the components in this list visible and
    // endSave hides them again.
    saveModeComponents = { &titleLabel, &typeChooser, &savePathLabel, &nameEditor, saveButton.get(), cancelButton.get() };
    for (auto* component : saveModeComponents)
        addChildComponent (component);
}

// Follows the model through a rebuild. At the start the openness is stored and the tree emptied;
// any other state up to 7 also empties it, and only the loaded state fills it again. In between,
// rootItem still holds the old root although the tree shows none, so code that needs a live tree
// has to check tree.getRootItem() as well.
void ContentExplorerView::onContentStateChanged (const juce::var& value)
{
    const auto state = static_cast<int> (value);
    if (state > 7)
        return;

    if (state == model::BrowserModel::contentRebuildStarting)
    {
        // Must be read before the root is detached, because a tree without a root has no openness
        // to report. The `true` includes the scroll position.
        savedOpenness = tree.getOpennessState (true);
        tree.setRootItem (nullptr);
        return;
    }

    // The old root has to leave the tree before the assignment to rootItem below destroys it.
    tree.setRootItem (nullptr);
    if (state != model::BrowserModel::contentDatabaseLoaded)
        return;

    rootItem = std::make_unique<ExplorerTreeViewItemBase> (browserModel.getContentTree(), *this);
    tree.setRootItem (rootItem.get());
    if (savedOpenness != nullptr)
    {
        // The `true` also brings back the stored selection. The state is then dropped, so it is
        // applied once per rebuild.
        tree.restoreOpennessState (*savedOpenness, true);
        savedOpenness.reset();
    }
}

// Closes only the top-level rows; the root is hidden and has to stay open for them to be seen. The
// selection is cleared first so that no row inside a closed folder stays selected.
void ContentExplorerView::collapseAll()
{
    if (rootItem == nullptr)
        return;
    tree.clearSelectedItems();
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        rootItem->getSubItem (i)->setOpen (false);
    tree.scrollToKeepItemVisible (rootItem.get());
}

// Nothing changes in the view here. The tree is emptied and filled again by onContentStateChanged
// as the model reports its progress.
void ContentExplorerView::refreshFromDisk()
{
    browserModel.rebuildContentDatabase();
}

// Works from the leaves up. An item rebuilds its own children only after the recursion into them
// has returned, so no pointer to a child is used after its parent may have replaced it.
void ContentExplorerView::rebuildAllSubItems (ExplorerTreeViewItemBase& item)
{
    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<ExplorerTreeViewItemBase*> (item.getSubItem (i)))
            rebuildAllSubItems (*sub);
    item.rebuildSubItems();
}

void ContentExplorerView::setContentTypeFilter (const juce::String& type)
{
    // Stored even when there is no root yet, so that rows built later can read it through
    // getContentTypeFilter.
    contentTypeFilter = type;
    if (rootItem == nullptr)
        return;

    // Rebuilding replaces rows and would lose which folders were open, so the state is taken
    // before and restored after. It is null while the root is detached from the tree, and then
    // there is nothing to restore.
    const auto openness = tree.getOpennessState (true);
    rootItem->setOpen (false);
    rebuildAllSubItems (*rootItem);
    if (openness != nullptr)
        tree.restoreOpennessState (*openness, true);
}

// Keeps the model's selection set in step with the rows. The set stores the address of a row's
// node, not a copy. Outside save mode rows are added and removed one at a time, which allows a
// multiple selection.
void ContentExplorerView::itemSelectionChanged (ExplorerTreeViewItemBase& item, bool isNowSelected)
{
    auto& selection = browserModel.selectedContent;
    auto* node = &item.getNode();

    if (! saving)
    {
        if (isNowSelected)
            selection.insert (node);
        else
            selection.erase (node);
        browserModel.selectionChanged.call (selection, &ownerTag);
        return;
    }

    // A save has one target, so the set is emptied before the new node goes in. When the selection
    // moves from A to B, the tree reports A off before B on; the location is briefly none and then
    // B's.
    selection.clear();
    if (isNowSelected)
        selection.insert (node);
    browserModel.selectionChanged.call (selection, &ownerTag);
    setSaveLocation (isNowSelected ? item.getNode() : juce::ValueTree());
    // Clicking a row takes the keyboard focus, so it is given back to let the user go on typing
    // the name. The focus can be taken only by a component that is showing.
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

// A right click over the tree keeps the selection, so that a menu can act on it. Other clicks that
// reach this view clear it, which in save mode also takes away the save location of the selected
// row.
void ContentExplorerView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && tree.isVisible() && tree.getBounds().contains (e.getPosition()))
        return;
    tree.clearSelectedItems();
}

// With a size of 300 by 400, W is 296 and H is 396. The tree runs from y = 30 to 394, or to 330
// while saving. The path label covers y = 358 to 374, and the editor starts right below it, from x
// = 4 to 248, followed by Save at 251 and Cancel at 273.
void ContentExplorerView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto W = juce::jmax (0, w - 4);
    const auto H = juce::jmax (0, h - 4);

    homeButton->setBounds (6, 2, 20, 20);
    refreshButton->setBounds (30, 2, 20, 20);
    expansionButton->setBounds (W - 20, 2, 20, 20);

    titleLabel.setBounds (2, 2, W, 24);
    const auto chooserArea = titleLabel.getBounds().reduced (1);
    // The chooser first gets the full area, so its height is already final when it is asked for
    // its preferred width; then it is moved to the right end of the title.
    typeChooser.setBounds (chooserArea);
    const auto chooserWidth = juce::jmax (0, typeChooser.getPreferredWidth());
    typeChooser.setBounds (titleLabel.getRight() - 4 - chooserWidth, chooserArea.getY(), chooserWidth, chooserArea.getHeight());

    auto treeHeight = juce::jmax (H - 32, 0);
    if (saving)
        treeHeight = juce::jmax (0, treeHeight - saveBarHeight);
    tree.setBounds (6, 30, juce::jmax (W - 8, 0), treeHeight);

    savePathLabel.setBounds (2, H - 38, W, 16);
    nameEditor.setBounds (4, h - 26, juce::jmax (W - 4 - 48, 0), 24);
    saveButton->setBounds (nameEditor.getRight() + 3, h - 26, 20, 24);
    cancelButton->setBounds (juce::jmax (W - 4, 0) - 19, h - 26, 20, 24);
}

void ContentExplorerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
    g.setColour (juce::Colour (style::colours::panel::body));
    g.fillRect (0, 0, getWidth(), toolbarHeight);
    if (saving)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (getLocalBounds(), 2);
    }
}

std::unique_ptr<HelpSection> ContentExplorerView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("browser_explorer", "Browser Content", this);

    auto toolbar = std::make_unique<HelpSubSection> ("Toolbar");
    toolbar->addItem (std::make_unique<HelpItem> ("Home", homeButton.get()));
    toolbar->addItem (std::make_unique<HelpItem> ("Refresh", refreshButton.get()));
    section->addItem (std::move (toolbar));

    auto folders = std::make_unique<HelpSubSection> ("Content Folders");
    for (auto id : { "User", "Quarn 1 Drum Kits", "Packs Installed", "Packs Available", "Quarn Maps" })
        folders->addItem (std::make_unique<HelpItem> (id));
    section->addItem (std::move (folders));

    auto types = std::make_unique<HelpSubSection> ("Content Types");
    for (auto id : { "Folder", "Loop", "Drum Kit", "Sample", "Sequence", "Sequence Channel", "Map" })
        types->addItem (std::make_unique<HelpItem> (id));
    section->addItem (std::move (types));
    return section;
}

// Without a dialog nothing is asked and neither function runs, so an overwrite or a deletion never
// goes ahead unanswered. Button 0 means yes and any other result means no. Both functions are
// moved into the handler, since the answer may come after this call has returned, and either may
// be empty.
void ContentExplorerView::askYesNo (ConfirmationDialog* dialog, const juce::String& title, const juce::String& message,
                                    std::function<void()> onYes, std::function<void()> onNo)
{
    if (dialog == nullptr)
        return;

    ConfirmationDialog::Options options;
    options.title = title;
    options.message = message;
    options.buttons = ConfirmationDialog::yesNoButtons();
    dialog->show (options, [onYes = std::move (onYes), onNo = std::move (onNo)] (int pressed)
                  {
                      if (pressed == 0)
                      {
                          if (onYes)
                              onYes();
                      }
                      else if (onNo)
                      {
                          onNo();
                      }
                  });
}

// If no dialog owner is found, the message is dropped silently.
void ContentExplorerView::showError (const juce::String& message)
{
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (message);
}

// The menu is shown without blocking, so the choice arrives later through onResult, with 0 when
// the user dismisses it. A presenter that has been set takes over completely, including the
// look-and-feel.
void ContentExplorerView::presentMenu (juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    if (menuPresenter)
    {
        menuPresenter (menu, std::move (onResult));
        return;
    }
    menu.setLookAndFeel (&popupLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (onResult));
}
} // namespace view
