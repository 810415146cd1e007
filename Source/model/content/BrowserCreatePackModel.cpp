/*
 * Holds what the user enters about a content pack and runs the two slow jobs behind it: building
 * the installer and fetching a random picture for the thumbnail. openFor puts a form under the
 * browser, prefilled from the chosen folder, and removeFromParent takes it out again. Both jobs
 * get their input as copies or shared references, work without touching the form, and hand back
 * one result, which the message thread passes on through the callback lists.
 */
#include "model/content/BrowserCreatePackModel.h"

#include "data/UndoManager.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentObject.h"

namespace model
{
namespace
{
constexpr auto applicationName = "Tessarin Quarn";

juce::StringPairArray makeImageParameters()
{
    juce::StringPairArray parameters;
    parameters.set ("fit", "crop");
    parameters.set ("w", "200");
    parameters.set ("h", "200");
    parameters.set ("crop", "top,left,bottom,right");
    // Only PNG is decoded from outside, so the service is asked for one.
    parameters.set ("fm", "png");
    return parameters;
}

bool isExistingAbsoluteFolder (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}
} // namespace

BrowserCreatePackModel::BrowserCreatePackModel()
    : DataGroup (typeName, schemaVersionStamp),
      packName ("pack_name", juce::String(), data::notUndoable),
      author ("author", juce::String(), data::notUndoable),
      genres ("genres", juce::String(), data::notUndoable),
      inputFolder ("input_folder", juce::String(), data::notUndoable),
      outputFolder ("output_folder", juce::String(), data::notUndoable),
      photoClient (std::make_shared<UnsplashClient> (getPhotoServiceSettings(), applicationName, makeImageParameters(), juce::String()))
{
    for (auto* value : { &packName, &author, &genres, &inputFolder, &outputFolder })
        addDataValue (value, false);
}

BrowserCreatePackModel::~BrowserCreatePackModel() = default;

BrowserCreatePackModel* BrowserCreatePackModel::openFor (BrowserModel& browser, const juce::File& folder, const juce::ValueTree& node)
{
    // The form is a window onto the browser, not an edit of the user's work: Ctrl+Z must not
    // open or close it.
    const data::ScopedUndoSuspend noUndo (browser.getUndoManager());
    for (auto* open : browser.getChildrenOfType<BrowserCreatePackModel>())
        browser.removeGivenChildGroup (open, nullptr);

    auto form = std::make_unique<BrowserCreatePackModel>();
    // This refers to the browser's live node, not to a copy, so later edits of the tree show here
    // until save() copies it.
    form->folderNode = node;
    form->inputFolder.setValue (folder.getFullPathName(), nullptr);
    form->packName.setValue (node[ids::content::name].toString(), nullptr);
    return browser.addChildGroup (std::move (form), nullptr);
}

void BrowserCreatePackModel::removeFromParent (const void* sender)
{
    auto* parent = getParentGroup();
    if (parent == nullptr)
        return;

    // The suspension is bound to the parent's undo manager, as the removal below may destroy this
    // form while the suspension still stands.
    const data::ScopedUndoSuspend noUndo (parent->getUndoManager());
    parent->removeChildGroup (parent->indexOfChildGroup (this), sender);
}

juce::StringArray BrowserCreatePackModel::getGenreList() const
{
    juce::StringArray list;
    // Names are split at commas and not trimmed: "Techno,,House" gives "Techno" and "House", while
    // "Techno, House" keeps the space before "House".
    list.addTokens (genres.getValue().toString(), ",", {});
    list.removeEmptyStrings();
    return list;
}

ExpansionDescription BrowserCreatePackModel::makeDescription() const
{
    // A juce::Image copied by value shares its pixels with the original; createCopy gives the
    // worker pixels of its own.
    return { packName.getValue().toString(), author.getValue().toString(), getGenreList(),
             thumbnail.isValid() ? thumbnail.createCopy() : juce::Image() };
}

bool BrowserCreatePackModel::isReadyToSave() const
{
    const auto filled = [] (const data::DataValue& value) { return value.getValue().toString().isNotEmpty(); };
    // Of these conditions save() checks only the two folders, so an empty name or a missing
    // thumbnail is caught here alone.
    return filled (packName) && filled (author) && filled (genres) && isExistingAbsoluteFolder (inputFolder.getValue().toString())
           && isExistingAbsoluteFolder (outputFolder.getValue().toString()) && thumbnail.isValid();
}

void BrowserCreatePackModel::save()
{
    data::assertMessageThread();
    const auto input = inputFolder.getValue().toString();
    const auto output = outputFolder.getValue().toString();
    if (saveJob.isRunning() || ! isExistingAbsoluteFolder (input) || ! isExistingAbsoluteFolder (output))
        return;

    struct Saved
    {
        juce::String error, packagePath;
    };
    // The captures are evaluated here, before the job starts: the worker gets a deep copy of the
    // node and a finished description, so edits made to the form during the save do not reach the
    // package.
    saveJob.start<Saved> (
        [input, output, node = folderNode.createCopy(), description = makeDescription()] (data::BackgroundJob::Control& control)
        {
            Saved saved;
            saved.error = createExpansionInstaller (juce::File (input), node, juce::File (output), saved.packagePath, description,
                                                    [&control] { return control.isCancelled(); });
            return saved;
        },
        [this] (Saved saved) { onSaved.call (saved.error, saved.packagePath, this); });
}

void BrowserCreatePackModel::fetchRandomPhoto()
{
    data::assertMessageThread();
    if (photoJob.isRunning())
        return;

    struct Fetched
    {
        juce::Image image;
        UnsplashPhotoInfo info;
        juce::String error;
    };
    photoJob.start<Fetched> (
        [client = photoClient] (data::BackgroundJob::Control& control)
        {
            Fetched fetched;
            fetched.error = client->getRandomImage (fetched.image, fetched.info, [&control] { return control.isCancelled(); });
            return fetched;
        },
        [this] (Fetched fetched)
        {
            const auto came = fetched.error.isEmpty();
            // A failed fetch also clears a thumbnail set earlier, so isReadyToSave is false until
            // another one is set.
            thumbnail = came ? fetched.image : juce::Image();
            thumbnailDownloadLocation = came ? fetched.info.downloadLocation : juce::URL();
            thumbnailSourcePage = came ? fetched.info.photoPage : juce::URL();
            // The thumbnail and both links are set before either list is called, so listeners find
            // the picture and links of the same photo.
            onThumbnailChanged.call (nullptr);
            onPhotoArrived.call (fetched.info, fetched.error, this);
        });
}
} // namespace model
