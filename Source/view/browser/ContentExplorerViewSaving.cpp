/*
 * Runs save mode from the request to the finished file, and also loads, deletes and creates
 * content. beginSave lifts the view into the popup layer, filters the tree by type and picks a
 * first folder; selections and typing then keep target node, folder path and name in step.
 * confirmSave checks the target and asks before overwriting, saveContent writes the file and loads
 * it back, and saveIntoTargetFolder adds the new node to the tree. endSave undoes the mode. Model
 * changes made by saving or loading are grouped into one undo step per action.
 */
#include "view/browser/ContentExplorerView.h"

#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentLoading.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "view/browser/TreeItem_Custom.h"
#include "view/browser/TreeItem_Folder.h"
#include "view/GlobalPopupManager.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
const juce::String noSaveLocationText ("No save location selected");

/** The unescaped folder of a plain location; nothing for a pack entry or a pack file (a
    loop), so that a save never lands anywhere but under the node the tree shows it in. */
std::optional<juce::String> plainFolderPath (const model::ResourcePath& location)
{
    // Only plain file locations pass.
    if (location.getKind() != model::ResourcePath::filePath)
        return std::nullopt;
    // A bar inside the path is stored escaped, so "/a/b&#124;c" becomes "/a/b|c". A location
    // without fields gives an empty path, which confirmSave turns away.
    const auto path = location.getNumFields() > 0 ? location.getFields()[0].replace ("&#124;", "|") : juce::String();
    // The test for an absolute path comes first, because a juce::File must not be built from a
    // relative one.
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return std::nullopt;
    return path;
}

// Accepts a null player, so callers need to check only the clip: if there is a clip, there is a
// player too.
model::SequenceClip* findClip (model::ClipPlayer* player)
{
    return player != nullptr ? player->getChildOfType<model::SequenceClip>() : nullptr;
}
} // namespace

// Moves the view from its parent to the popup host at the same place on screen. If manager, host
// or parent is missing, it stays where it is and the save goes on in place.
void ContentExplorerView::liftIntoPopupLayer()
{
    auto* manager = GlobalPopupManager::findInParents (this);
    auto* parent = getParentComponent();
    if (manager == nullptr || manager->getPopupHost() == nullptr || parent == nullptr)
        return;

    auto* host = manager->getPopupHost();
    // Has to be worked out while the view still has its parent, because the bounds are relative to
    // it. For the same reason parent and bounds are remembered before the view is removed.
    const auto bounds = host->getLocalArea (parent, getBounds());
    originalParent = parent;
    originalBounds = getBounds();
    parent->removeChildComponent (this);
    manager->showPopup (this, bounds);
    toFront (false);

    // The background keeps this callback and may call it after the view has gone, hence the safe
    // pointer. Triggering it cancels the save.
    juce::Component::SafePointer<ContentExplorerView> self (this);
    manager->showModalBackground ([self]
                                  {
                                      if (self != nullptr)
                                          self->endSave();
                                  });
}

// The manager is looked up through the current parents, so this must happen before the view moves
// back. If the old parent has been destroyed in the meantime, the view is left without one.
void ContentExplorerView::returnFromPopupLayer()
{
    if (auto* manager = GlobalPopupManager::findInParents (this))
    {
        manager->removePopup (this);
        manager->hideModalBackground();
    }

    if (auto* parent = originalParent.getComponent())
    {
        setAlwaysOnTop (false);
        setBounds (originalBounds);
        parent->addAndMakeVisible (this);
        // The parent may have changed size while the view was away, so it lays out its children
        // again instead of relying on the old bounds.
        parent->resized();
    }
    originalParent = nullptr;
}

// Enters save mode. The flag is set first, since rows can ask isSaving() while the filter rebuilds
// them and the selection handler sets a location only in this mode. The filter comes before the
// location, because setSaveLocation compares the node's type with it.
void ContentExplorerView::beginSave (const juce::String& contentType)
{
    saving = true;
    for (auto* component : saveModeComponents)
        component->setVisible (true);
    for (auto* component : toolbarComponents)
        component->setVisible (false);

    liftIntoPopupLayer();
    setContentTypeFilter (contentType);
    // Set before the listener is added below, so this choice is not taken for one made by the
    // user.
    typeChooser.setSelectedType (contentType);

    saveModeHandles.clear();
    typeChooser.addTypeChosenListener (saveModeHandles, [this] (juce::String& type) { onSaveTypeChosen (type); }, &ownerTag);
    browserModel.contentNameChanged.addToHandleList (saveModeHandles, [this] (juce::ValueTree& changed) { onSaveTreeChanged (changed); },
                                                     &ownerTag);

    if (! browserModel.selectedContent.empty())
    {
        // Starts from what is already selected. The set holds pointers to nodes, hence the double
        // dereference.
        setSaveLocation (**browserModel.selectedContent.begin());
    }
    else if (rootItem == nullptr || tree.getRootItem() == nullptr)
    {
        setSaveLocation ({});
    }
    else
    {
        // With nothing selected, the first choice is a row named "Unsorted", then the first row of
        // the tree. Selecting it calls itemSelectionChanged, which sets the save location, so that
        // isn't done here. In an empty tree the cast gives null and the location is cleared.
        auto* unsorted = rootItem->findItem (false, [] (ExplorerTreeViewItemBase& item) { return item.getNode()["name"].toString() == "Unsorted"; });
        auto* first = unsorted != nullptr ? unsorted : dynamic_cast<ExplorerTreeViewItemBase*> (rootItem->getSubItem (0));
        if (first != nullptr)
            first->setSelected (true, true);
        else
            setSaveLocation ({});
    }

    titleLabel.setText ("Save: " + contentType, juce::dontSendNotification);
    // For a DrumKit the proposal is "NewDrumKit". It is set after the location, because choosing
    // an existing item as the location puts that item's name into the editor. The label is then
    // updated directly, as the editor reports its change only later.
    nameEditor.setText ("New" + contentType, true);
    updateSavePathLabel();
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    // With the whole proposal selected, the first key typed replaces it.
    nameEditor.selectAll();
    resized();
    repaint();
}

// Leaves save mode after a save, a failed write or a cancel. The flag is cleared first, so that
// rows rebuilt by the filter change and the layout in resized() already see normal mode. Clearing
// the handles stops the type chooser and renames from reaching the save code.
void ContentExplorerView::endSave()
{
    saving = false;
    saveModeHandles.clear();
    returnFromPopupLayer();
    setContentTypeFilter ({});

    for (auto* component : saveModeComponents)
        component->setVisible (false);
    for (auto* component : toolbarComponents)
        component->setVisible (true);
    resized();
    repaint();
}

// Turns a selected node into a save target. The target folder, its path, the label and the two
// enabled controls change together, so Save is enabled only while there is a folder to write to.
void ContentExplorerView::setSaveLocation (const juce::ValueTree& node)
{
    if (node.isValid() && ! node.hasType ("FolderSharedContentRoot"))
    {
        // An item of the type being saved stands for the folder around it. With the filter "Loop",
        // a selected Loop gives its parent, while a folder gives itself.
        auto target = node.getType().toString() != contentTypeFilter ? node : node.getParent();
        const auto folder = plainFolderPath (browserModel.getContentTypes().getDiskPath (target));
        if (folder.has_value())
        {
            saveButton->setEnabled (true);
            nameEditor.setEnabled (true);
            // Picking an existing item takes over its name, so confirming then offers to overwrite
            // it. For a folder the name stays, and what the user typed survives a change of
            // folder.
            if (node.getType().toString() == contentTypeFilter)
            {
                saveName = node["name"].toString();
                nameEditor.setText (saveName, false);
            }
            saveTargetFolder = target;
            saveFolderPath = *folder;
            savePathLabel.setText (saveFolderPath + juce::String (juce::File::getSeparatorString()) + saveName, juce::dontSendNotification);
            return;
        }
    }

    // Also for nodes inside a pack: saving there would write into the previous folder
    // while the tree showed the new node under the pack.
    saveButton->setEnabled (false);
    nameEditor.setEnabled (false);
    saveTargetFolder = {};
    saveFolderPath = {};
    savePathLabel.setText (noSaveLocationText, juce::dontSendNotification);
}

// The name is stored in any case, but the label changes only with a valid target; otherwise it
// would hide the notice that no location is selected.
void ContentExplorerView::updateSavePathLabel()
{
    saveName = nameEditor.getText();
    if (saveTargetFolder.isValid())
        savePathLabel.setText (saveFolderPath + juce::String (juce::File::getSeparatorString()) + saveName, juce::dontSendNotification);
}

void ContentExplorerView::onSaveTypeChosen (const juce::String& newType)
{
    // Both are read before the filter changes: the prefix is built from the old type, and the
    // rebuild can change the selection and with it the editor's text.
    const auto oldPrefix = "New" + contentTypeFilter;
    const auto text = nameEditor.getText();
    const auto startedWithOld = text.startsWith (oldPrefix);

    setContentTypeFilter (newType);
    titleLabel.setText ("Save: " + newType, juce::dontSendNotification);

    if (startedWithOld)
    {
        // Swaps only the type in the proposed name: going from Loop to DrumKit, "NewLoop 2" keeps
        // its " 2" and becomes "NewDrumKit 2". A name that doesn't start with the old proposal is
        // left alone.
        nameEditor.setText ("New" + newType + text.substring (oldPrefix.length()), true);
        updateSavePathLabel();
    }
}

// Keeps the path right when a folder is renamed during a save. Only the target itself or a folder
// above it matters; a rename elsewhere can't change the path. The target node stays the same and
// just its path is read again.
void ContentExplorerView::onSaveTreeChanged (const juce::ValueTree& changed)
{
    if (! saveTargetFolder.isValid() || browserModel.selectedContent.empty())
        return;
    if (changed != saveTargetFolder && ! saveTargetFolder.isAChildOf (changed))
        return;

    const auto selected = **browserModel.selectedContent.begin();
    const auto folderNode = selected.getType().toString() != contentTypeFilter ? selected : selected.getParent();
    if (const auto folder = plainFolderPath (browserModel.getContentTypes().getDiskPath (folderNode)))
    {
        saveFolderPath = *folder;
        savePathLabel.setText (saveFolderPath + juce::String (juce::File::getSeparatorString()) + saveName, juce::dontSendNotification);
    }
}

// Reached from the Save button and from Return, so it checks mode and target itself and does not
// count on the button being disabled. A folder that no longer exists on disk ends the attempt
// without a message, and save mode stays open.
void ContentExplorerView::confirmSave()
{
    // The editor reports typing asynchronously; Return may come first.
    updateSavePathLabel();
    if (! saving || saveFolderPath.isEmpty() || ! saveTargetFolder.isValid())
        return;
    const juce::File folder (saveFolderPath);
    if (! folder.isDirectory())
        return;

    // Copies, so that the answer to the question applies to the name and type it was asked about,
    // even if the editor or the filter changes while the dialog is open.
    const auto name = saveName;
    const auto type = contentTypeFilter;
    bool exists = false;
    if (type == "DrumKit")
        exists = model::drumKitExists (name, folder);
    else if (type == "Sequence")
        exists = model::sequenceExistsInFolder (name, folder);
    else if (type == "Loop")
        exists = model::loopExists (name, folder);

    if (! exists)
    {
        saveIntoTargetFolder (name, folder, type, false);
        return;
    }

    juce::Component::SafePointer<ContentExplorerView> self (this);
    askYesNo (ConfirmationDialogOwner::findDialog (this), "Save " + type + "...",
              "Do you want to overwrite the existing " + type + ":\n" + name,
              [self, name, folder, type]
              {
                  if (self != nullptr)
                      self->saveIntoTargetFolder (name, folder, type, true);
              },
              {});
}

void ContentExplorerView::saveIntoTargetFolder (const juce::String& name, const juce::File& folder, const juce::String& type,
                                                bool replaceExisting)
{
    // Taken before saving, because saveContent normally ends save mode. The node returned is added
    // to the folder that was chosen when writing began.
    auto targetFolder = saveTargetFolder;
    auto node = saveContent (name, folder, type);
    if (! node.isValid() || ! targetFolder.isValid())
        return;

    if (replaceExisting)
    {
        // Only the same kind of content is replaced: a folder or a sequence of that name stays.
        for (auto child : targetFolder)
        {
            if (child.getType() == node.getType() && child["name"] == node["name"])
            {
                // Removing a child disturbs the running loop, so it must stop right after. The
                // null undo manager keeps this change to the tree out of the undo history.
                targetFolder.removeChild (child, nullptr);
                break;
            }
        }
    }

    targetFolder.appendChild (node, nullptr);
    // The node was appended at the end, so the folder is sorted to bring it to its place.
    model::sortContentChildren (browserModel.getContentTypes(), targetFolder);
}

// Collects the output channel of each pad in pad order; without a kit the list is empty.
std::vector<juce::var> ContentExplorerView::rememberOutputChannels() const
{
    std::vector<juce::var> channels;
    if (auto* kit = application.getChildOfType<model::DrumKit>())
        for (auto* pad : kit->getChildrenOfType<model::Sample>())
            channels.push_back (pad->audioOutputChannel.getValue());
    return channels;
}

// Matches by index and stops at the shorter list: with 16 remembered channels and 12 pads, the
// first 12 are used. The kit is looked up again, since loading may have replaced it.
void ContentExplorerView::restoreOutputChannels (const std::vector<juce::var>& channels)
{
    if (auto* kit = application.getChildOfType<model::DrumKit>())
    {
        const auto pads = kit->getChildrenOfType<model::Sample>();
        for (size_t i = 0; i < pads.size() && i < channels.size(); ++i)
            pads[i]->audioOutputChannel.setValue (channels[i], &ownerTag);
    }
}

// The three types follow one pattern: open an undo step, put the new name into the model, write
// the file, load it back, close the step and make a tree node from it. Something missing at the
// start returns an invalid node before the step begins, and save mode stays open.
juce::ValueTree ContentExplorerView::saveContent (const juce::String& name, const juce::File& folder, const juce::String& type)
{
    auto* kit = application.getChildOfType<model::DrumKit>();
    auto* player = application.getChildOfType<model::ClipPlayer>();
    auto* clip = findClip (player);
    auto& undo = application.getInstanceUndoManager();
    auto& registry = browserModel.getContentTypes();

    data::ScopedTransaction step;
    // What the save renamed before writing: a save that fails leaves the names as they were.
    std::vector<std::pair<data::DataValue*, juce::var>> renamed;
    // Records the old value before setting the new one. The stored pointers lead into the kit and
    // clip, so `fail` may use them only before the reload; both kinds of failure are caught ahead
    // of it.
    const auto renameForSave = [this, &renamed] (data::DataValue& value, const juce::var& newValue)
    {
        renamed.emplace_back (&value, value.getValue());
        value.setValue (newValue, &ownerTag);
    };

    auto fail = [this, &step, &renamed] (const juce::String& error)
    {
        // Goes backwards, so a value changed twice would end at its first old value. The undo step
        // is closed only after the names are back, which keeps the restoring inside it.
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
            it->first->setValue (it->second, &ownerTag);
        step.end();
        showError (error);
        endSave();
        return juce::ValueTree();
    };

    auto finish = [this] (juce::ValueTree node)
    {
        // Save mode ends only if a node was made; otherwise the save bar stays open.
        if (node.isValid())
            endSave();
        return node;
    };

    if (type == "DrumKit")
    {
        if (kit == nullptr)
            return {};
        step.begin (&undo, "Save Drum kit");
        renameForSave (kit->name, name);
        juce::File saved;
        if (const auto result = model::saveDrumKitFile (*kit, name, folder, saved); result.failed())
            return fail (result.getErrorMessage());

        // Loading the saved kit sets up the pads afresh, so the output channels in use are taken
        // before it and put back after it, inside the same undo step.
        const auto channels = rememberOutputChannels();
        model::loadDrumKitResource (model::ResourcePath (saved.getFullPathName()), application, &ownerTag);
        restoreOutputChannels (channels);
        step.end();

        // A kit can be saved as a folder. The folder is what was loaded above, but the tree node
        // is made from the kit file that belongs to it.
        if (saved.isDirectory())
            saved = model::getLegacyDrumKitFile (saved);
        auto* handler = registry.getContentObjectOfClass<model::ContentObject_DrumKit>();
        return finish (handler != nullptr ? handler->createNodeFromFile (saved) : juce::ValueTree());
    }

    if (type == "Sequence")
    {
        if (clip == nullptr)
            return {};
        step.begin (&undo, "Save Sequence");
        // The tempo now playing is stored as the sequence's original tempo before the file is
        // written. No check on the player is needed, since the clip was found through it.
        renameForSave (clip->bpmOriginal, player->bpm.getValue());
        renameForSave (clip->name, name);
        juce::File saved;
        // The kit may be null here, unlike for a loop, which needs both kit and clip. No kit is
        // loaded back either, so there are no output channels to keep.
        if (const auto error = model::saveSequenceToFolder (*clip, name, folder, kit, saved); error.isNotEmpty())
            return fail (error);

        model::loadSequenceDataIntoClipPlayer (model::ResourcePath (saved.getFullPathName()), application, &ownerTag);
        step.end();
        auto* handler = registry.getContentObjectOfClass<model::ContentObject_Sequence>();
        return finish (handler != nullptr ? handler->createNodeFromFile (saved) : juce::ValueTree());
    }

    if (type == "Loop")
    {
        if (kit == nullptr || clip == nullptr || ! saveTargetFolder.isValid())
            return {};
        step.begin (&undo, "Save Loop");
        const auto metadata = model::makeLoopMetadata ({});
        renameForSave (kit->name, name);
        renameForSave (clip->name, name);
        // With host sync on, the host's tempo is the one heard: at a host tempo of 128 and an own
        // tempo of 120 the loop stores 128, without sync 120.
        const auto synced = static_cast<bool> (player->hostBpmSync.getValue());
        renameForSave (clip->bpmOriginal, synced ? player->hostBpm.getValue() : player->bpm.getValue());

        juce::File saved;
        if (const auto result = model::saveLoopFile (name, metadata, *kit, *clip, folder, saved); result.failed())
            return fail (result.getErrorMessage());

        const auto channels = rememberOutputChannels();
        model::loadLoopResource (model::ResourcePath (saved.getFullPathName()), application, &ownerTag);
        restoreOutputChannels (channels);
        step.end();
        auto* handler = registry.getContentObjectOfClass<model::ContentObject_Loop>();
        return finish (handler != nullptr ? handler->createNodeFromFile (saved) : juce::ValueTree());
    }

    return {};
}

// Picks a step name and a loader by node type, then runs the shared part once. Other types, such
// as folders, are ignored. The loaders are brought to one form that returns an error text, empty
// on success.
void ContentExplorerView::loadContent (const juce::ValueTree& node)
{
    juce::String transactionName;
    std::function<juce::String (const model::ResourcePath&)> loader;
    if (node.hasType ("Loop"))
    {
        transactionName = "Load Loop";
        loader = [this] (const model::ResourcePath& r) { return model::loadLoopResource (r, application, &ownerTag).getErrorMessage(); };
    }
    else if (node.hasType ("DrumKit"))
    {
        transactionName = "Load Drum Kit";
        loader = [this] (const model::ResourcePath& r) { return model::loadDrumKitResource (r, application, &ownerTag).getErrorMessage(); };
    }
    else if (node.hasType ("Sequence"))
    {
        transactionName = "Load Sequence";
        loader = [this] (const model::ResourcePath& r) { return model::loadSequenceDataIntoClipPlayer (r, application, &ownerTag); };
    }
    else
    {
        return;
    }

    const auto location = browserModel.getContentTypes().getDiskPath (node);
    if (! location.isValid())
        return;

    auto& undo = application.getInstanceUndoManager();
    data::ScopedTransaction step (&undo, transactionName);
    const auto error = loader (location);
    // Closed before the error is shown, so the undo step doesn't stay open while a dialog is up.
    step.end();
    if (error.isNotEmpty())
        showError (error);
}

// Asks first and deletes only on yes. The path is read for the message beforehand, and the handler
// keeps its own reference to the node, so the node stays valid until the answer comes even if the
// tree drops it.
void ContentExplorerView::confirmMoveToTrash (const juce::ValueTree& node, const juce::String& what)
{
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    const auto title = "This will send the " + what + " to Trash. Are you sure?";
    const auto message = browserModel.getContentTypes().getDiskPath (node).toString();
    juce::Component::SafePointer<ContentExplorerView> self (this);

    askYesNo (dialog, title, message,
              [self, node]
              {
                  if (self == nullptr)
                      return;
                  const auto result = self->browserModel.deleteContent (node);
                  if (result.wasOk())
                      return;
                  const auto error = result.getErrorMessage();
                  // After the question has gone, so the two dialogs never meet.
                  juce::MessageManager::callAsync ([self, error]
                                                   {
                                                       if (self == nullptr)
                                                           return;
                                                       if (auto* d = ConfirmationDialogOwner::findDialog (self.getComponent()))
                                                       {
                                                           ConfirmationDialog::Options options;
                                                           options.title = "Error";
                                                           options.message = error;
                                                           options.buttons = ConfirmationDialog::okButtons();
                                                           d->show (options, [] (int) {});
                                                       }
                                                   });
              },
              {});
}

// Creates the folder through the model and then starts renaming its row, so the user can type over
// the given name. An invalid node means that nothing was created, and the tree is left as it is.
void ContentExplorerView::addNewFolder (ExplorerTreeViewItemBase& item, const juce::String& name)
{
    const auto newNode = browserModel.addNewFolder (item.getNode(), name);
    if (! newNode.isValid())
        return;

    // Opened before the search, so that the new row is looked for among the children of an open
    // item and can be seen once selected.
    item.setOpen (true);
    auto* child = item.findItem (false, [&newNode] (ExplorerTreeViewItemBase& sub) { return sub.getNode() == newNode; });
    // The cast also gives null when no row was found, so this one test covers both cases.
    if (dynamic_cast<TreeItem_Custom<TreeItem_Folder>*> (child) == nullptr)
        return;

    child->setSelected (true, true);
    tree.scrollToKeepItemVisible (child);

    // The tree makes the new row's component on its next update, which is already queued.
    juce::Component::SafePointer<ContentExplorerView> self (this);
    // A rebuild may delete the row before the queued call runs, so both the view and the row are
    // checked again there.
    juce::WeakReference<ExplorerTreeViewItemBase> weakChild (child);
    juce::MessageManager::callAsync ([self, weakChild]
                                     {
                                         if (self == nullptr || weakChild == nullptr)
                                             return;
                                         if (auto* row = weakChild->getRowComponent(); row != nullptr && row->isRenameable())
                                             row->startRename();
                                     });
}
} // namespace view
