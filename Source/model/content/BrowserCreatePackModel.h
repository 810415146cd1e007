#pragma once

#include "data/DataGroup.h"
#include "model/content/ExpansionInstaller.h"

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
};
} // namespace model
