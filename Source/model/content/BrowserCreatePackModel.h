#pragma once

#include "data/BackgroundJob.h"
#include "data/DataGroup.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/UnsplashClient.h"

#include <juce_graphics/juce_graphics.h>

namespace model
{
class BrowserModel;

/** The pack form's values while the user describes a content pack made from one folder: a
    child of the browser model for as long as the form is open. Nothing of it is stored, and
    opening or closing the form is no undo step. Message thread only. */
class BrowserCreatePackModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "BrowserCreatePack";
    static constexpr int schemaVersionStamp = 2026121700;

    BrowserCreatePackModel();
    ~BrowserCreatePackModel() override;

    /** Opens the form for a folder of the content tree, replacing any form already open. */
    static BrowserCreatePackModel* openFor (BrowserModel& browser, const juce::File& folder, const juce::ValueTree& folderNode);

    /** Closes the form; a model without a parent is left alone. */
    void removeFromParent (const void* sender);

    juce::StringArray getGenreList() const;

    /** What the installer writes into the package, with a copy of the thumbnail that a
        worker thread may read while the form lives on. */
    ExpansionDescription makeDescription() const;

    /** True when every value is filled, both folders exist and a thumbnail is set. */
    bool isReadyToSave() const;

    /** Builds the installer beside the message thread, on copies of what it needs: it reads
        every file of the folder. Does nothing while a save runs or a folder is missing. The
        result reaches onSaved on the message thread, unless the save was cancelled or this
        form has gone first. */
    void save();
    /** Stops a save still going; its result is dropped and it leaves no package. */
    void cancelSave() { saveJob.cancel(); }
    bool isSaving() const noexcept { return saveJob.isRunning(); }

    /** Why the save failed (empty on success) and the package written. */
    data::CallbackList<const juce::String&, const juce::String&> onSaved;

    /** Asks the photo service for a random photo beside the message thread, since it waits on
        the network. Does nothing while one is asked for. On its arrival the thumbnail and its
        links are the photo's, or none when it failed; onThumbnailChanged, then onPhotoArrived,
        hear of it on the message thread, unless the request was cancelled or this form has
        gone first. */
    void fetchRandomPhoto();
    /** Stops waiting for a photo; what arrives is dropped. */
    void cancelPhoto() { photoJob.cancel(); }
    bool isFetchingPhoto() const noexcept { return photoJob.isRunning(); }
    /** The photo's record and why it failed (empty when it came). */
    data::CallbackList<const UnsplashPhotoInfo&, const juce::String&> onPhotoArrived;
    /** For the credit's links; not to be asked for photos, which only the photo job does. */
    const UnsplashClient& getPhotoClient() const noexcept { return *photoClient; }

    data::DataValue packName;
    data::DataValue author;
    /** Up to three names joined by "," with no spaces around them. */
    data::DataValue genres;
    /** 100 by 100 pixels from a file, the service's 200 by 200 crop from a random photo; null when there is none. */
    juce::Image thumbnail;
    /** Called after thumbnail was replaced. */
    data::CallbackList<> onThumbnailChanged;
    juce::URL thumbnailDownloadLocation;
    juce::URL thumbnailSourcePage;
    data::DataValue inputFolder;
    data::DataValue outputFolder;
    /** The content node of the input folder, which the installer indexes. */
    juce::ValueTree folderNode;

private:
    /** Shared with the photo job, which may still use it after the form has gone. */
    std::shared_ptr<UnsplashClient> photoClient;
    /** Last, so that they are cancelled before anything their delivery would touch goes. */
    data::BackgroundJob photoJob { "Random photo" }, saveJob { "Create pack installer" };
};
} // namespace model
