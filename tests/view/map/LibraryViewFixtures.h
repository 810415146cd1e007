/*
 * Supplies the models, the stage and the map file writer that tests of the library views share.
 * LibraryModels builds a small program state in a temporary folder and hands out raw pointers to
 * groups that their parents own. LibraryStage takes the place of the editor's root view, and a
 * test advances its animations by calling finishAnimations. The order of the members matters,
 * because the folder has to exist before the models and the stage has to go before them.
 */
#pragma once

#include "model/analysis/LibraryData.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/Core.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapColourScheme.h"
#include "model/ResourcePath.h"
#include "model/Settings.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace library_views_test
{
/** A root for the views under test: steps their tweens by hand, hosts their pop-ups and owns
    the error dialog, as the editor's root view does. */
struct LibraryStage final : public juce::Component,
                            public view::TweenUpdater,
                            public view::GlobalPopupManager,
                            public view::ConfirmationDialogOwner
{
    // The starting size gives pop-ups and dialogs some room until a test sets its own.
    LibraryStage()
    {
        setPopupHost (this);
        setBounds (0, 0, 400, 400);
        attachTo (this);
    }

    // Detaching in the destructor body happens while all the base classes are still alive.
    ~LibraryStage() override { attachTo (nullptr); }

    // Fifty steps of 0.05 advance the tweens by 2.5 in total, so a tween that needs longer would
    // still be under way afterwards.
    void finishAnimations()
    {
        for (int i = 0; i < 50; ++i)
            step (0.05f);
    }
};

/** A core with settings and an application, a library, and a browser whose content folder
    is a temporary folder; the program's data folders lie in the same temporary folder. */
struct LibraryModels
{
    LibraryModels()
    {
        // addChildGroup takes ownership and returns a plain pointer, so settings and application
        // are valid as long as core holds them.
        settings = core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        browserSettings = browser.addChildGroup (std::make_unique<model::BrowserSettings>(), nullptr);
        // The member only names the folder. It is created on disk before its path goes into the
        // setting, since the library panel looks for it when the setting changes and does not
        // poll.
        contentFolder.createDirectory();
        browserSettings->mainContentFolder.setValue (contentFolder.getFullPathName(), nullptr);
    }

    // The values are set before the map joins the library, so whoever watches the library meets a
    // finished map. The returned reference belongs to the library and ends when the map is
    // removed.
    model::LibraryElement& addMap (const juce::String& name, const juce::String& uuid, double progress = 1.0,
                                   bool readOnly = false)
    {
        auto map = std::make_unique<model::LibraryElement>();
        map->name.setValue (name, nullptr);
        map->acronym.setValue (model::makeMapAcronym (name), nullptr);
        map->uuid.setValue (uuid, nullptr);
        map->colour1.setValue ("ff6f156c", nullptr);
        map->colour2.setValue ("ff00601b", nullptr);
        map->colour3.setValue ("fffd7c00", nullptr);
        map->analysisProgress.setValue (progress, nullptr);
        map->readOnly.setValue (readOnly, nullptr);
        return *library.addChildGroup (std::move (map), nullptr);
    }

    // Gives a distinct id of 32 hexadecimal digits for each small number: 1 becomes 0x1001,
    // written "1001", with 28 letters a in front.
    static juce::String uuidOf (int i) { return juce::String::toHexString (0x1000 + i).paddedLeft ('a', 32); }

    // Members are built from top to bottom and destroyed in reverse. The folder comes first
    // because the next members derive paths from it, and the override stands before the models so
    // that it covers their whole lifetime.
    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    juce::File contentFolder = folder.getChildFile ("content");
    model::Core core;
    model::Settings* settings = nullptr;
    model::Application* application = nullptr;
    model::Library library;
    model::BrowserModel browser;
    model::BrowserSettings* browserSettings = nullptr;
    // Declared last so that it is destroyed first, while the models are still there.
    LibraryStage stage;
};

/** A fully analysed map file of two samples whose stored model carries the name and uuid. */
inline void writeSmallMapFile (const juce::File& file, const juce::String& name, const juce::String& uuid)
{
    // The checks below are fatal assertions, which return from this function only. A caller that
    // must not go on after a failure has to test for it.
    file.getParentDirectory().createDirectory();
    analysis::LibraryData data;
    data.setAnalysisStage (3);
    // The key 1 is what path_id refers to below, so the first sample resolves to
    // /samples/hit0.wav. Nothing is created at that place.
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    data.records.resize (2);
    for (size_t i = 0; i < 2; ++i)
    {
        data.records[i].file_name = "hit" + std::to_string (i) + ".wav";
        data.records[i].path_id = 1;
        data.records[i].category = "kick";
        // The two samples get the positions 0 and 1, so that their points do not coincide.
        data.records[i].tsne_x = float (i);
        data.records[i].dna.assign (41, 0.5);
    }
    ASSERT_EQ (analysis::LibraryData::saveToMapFile (file, data, false).getErrorMessage(), "");

    // The second pass stores the model in the file that the first pass wrote. The element has to
    // know its path before it can save, and the path is escaped because it becomes one field of a
    // resource path.
    model::LibraryElement element;
    element.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName())));
    element.uuid.setValue (uuid, nullptr);
    element.name.setValue (name, nullptr);
    element.analysisProgress.setValue (1.0, nullptr);
    ASSERT_EQ (element.saveToMapFile().getErrorMessage(), "");
}
} // namespace library_views_test
