/*
 * Drives the pack form model through its life: opened twice under one browser, saved to a package,
 * and given a thumbnail photo. Saves and photo requests finish later on the message loop, so the
 * tests pump it until a callback has counted an arrival. Where silence is expected, they pump
 * until no job thread runs and then a little longer. FilledPackForm holds the temporary folders
 * and a listener that records what onSaved reports. The photo tests share the photo service
 * settings, so each stores the previous ones first and sets them back on its last line.
 */
#include "PackFormFixtures.h"

#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"
#include "model/content/ExpansionInstaller.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

TEST (BrowserCreatePackModel, OpeningAndClosingTheFormIsNoUndoStepAndKeepsOneForm)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Core core;
    core.registerIDs (registry);
    auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
    core.setUndoManager (&undo);
    const auto forms = [browser] { return browser->getChildrenOfType<model::BrowserCreatePackModel>().size(); };

    // Both openings run inside a transaction, so any change they made through the undo manager
    // would be recorded. The closing below does the same, and canUndo() being false at the end
    // covers both.
    ASSERT_TRUE (undo.beginTransaction ("Open the pack form", false));
    model::BrowserCreatePackModel::openFor (*browser, juce::File ("/content/Beats"), juce::ValueTree ("Folder", { { "name", "Beats" } }));
    auto* second = model::BrowserCreatePackModel::openFor (*browser, juce::File ("/content/Loops"), juce::ValueTree ("Folder", { { "name", "Loops" } }));
    undo.endTransaction();
    // Opening for a second folder leaves one form, and it carries the values of the second folder:
    // Loops, not Beats. The output folder stays empty because openFor gives it no value here.
    EXPECT_EQ (forms(), 1u);
    EXPECT_EQ (second->packName.getValue().toString(), "Loops");
    EXPECT_EQ (second->inputFolder.getValue().toString(), "/content/Loops");
    EXPECT_TRUE (second->outputFolder.getValue().toString().isEmpty());

    ASSERT_TRUE (undo.beginTransaction ("Close the pack form", false));
    second->removeFromParent (nullptr);
    undo.endTransaction();
    EXPECT_EQ (forms(), 0u);
    EXPECT_FALSE (undo.canUndo());

    // A form without a parent is left alone.
    model::BrowserCreatePackModel detached;
    detached.removeFromParent (nullptr);
    // The empty entry between the two commas is dropped, so three comma-separated parts give two
    // genres.
    detached.genres.setValue ("House,,Techno", nullptr);
    EXPECT_EQ (detached.getGenreList().joinIntoString ("|"), "House|Techno");
    EXPECT_FALSE (detached.makeDescription().thumbnail.isValid());
}

namespace
{
/** A form over a folder of one sample, every value filled, saving into an empty folder. */
struct FilledPackForm
{
    // The sample's parent folders must exist before its text can be written. The output folder is
    // created too, since the member only names a path. The listener captures this, so the fixture
    // has to stay where it was constructed.
    FilledPackForm()
    {
        const auto sample = folder.get().getChildFile ("Source/Sub/KICK.WAV");
        sample.getParentDirectory().createDirectory();
        sample.replaceWithText ("kick");
        output.createDirectory();

        form = std::make_unique<model::BrowserCreatePackModel>();
        form->folderNode = juce::ValueTree ("Folder", { { "name", "Night Drive" } });
        form->inputFolder.setValue (folder.get().getChildFile ("Source").getFullPathName(), nullptr);
        form->outputFolder.setValue (output.getFullPathName(), nullptr);
        form->packName.setValue ("Night Drive", nullptr);
        form->author.setValue ("Ana Ruiz", nullptr);
        form->genres.setValue ("House", nullptr);
        form->thumbnail = juce::Image (juce::Image::ARGB, 100, 100, true);
        form->onSaved.addToHandleList (handles, [this] (const juce::String& error, const juce::String& path)
                                       {
                                           ++results;
                                           lastError = error;
                                           lastPath = path;
                                           onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                       },
                                       this);
    }

    // The order of these members matters: output is derived from folder, and handles, declared
    // after form, are destroyed before it.
    quarn_test::TemporaryFolder folder;
    juce::File output = folder.get().getChildFile ("Desktop");
    std::unique_ptr<model::BrowserCreatePackModel> form;
    data::CallbackHandles handles;
    int results = 0;
    juce::String lastError, lastPath;
    bool onMessageThread = false;
};
} // namespace

TEST (BrowserCreatePackModel, ASaveRunsBesideTheMessageThreadAndReportsItsPackage)
{
    FilledPackForm f;
    EXPECT_TRUE (f.form->isReadyToSave());
    f.form->save();
    // The save is still under way when save() returns. Its result comes through the message loop,
    // which has not been pumped yet, so this check does not depend on how fast the packaging runs.
    EXPECT_TRUE (f.form->isSaving());
    ASSERT_TRUE (quarn_test::pumpUntil ([&f] { return f.results > 0; }, 20000));
    EXPECT_EQ (f.results, 1);
    EXPECT_TRUE (f.onMessageThread);
    EXPECT_EQ (f.lastError, "");
    EXPECT_FALSE (f.form->isSaving());
    EXPECT_TRUE (juce::File (f.lastPath).existsAsFile());
    EXPECT_EQ (juce::File (f.lastPath).getParentDirectory(), f.output);

    // A missing folder refuses the save before anything runs.
    f.form->outputFolder.setValue (f.folder.get().getChildFile ("missing").getFullPathName(), nullptr);
    EXPECT_FALSE (f.form->isReadyToSave());
    f.form->save();
    EXPECT_FALSE (f.form->isSaving());
}

TEST (BrowserCreatePackModel, AFormThatGoesOrCancelsMidSaveHearsNothingAndLeavesNoPackage)
{
    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "the form goes" : "the save is cancelled");
        FilledPackForm f;
        const auto sample = f.folder.get().getChildFile ("Source/Sub/KICK.WAV");
        juce::WaitableEvent reached, release;
        // The hook blocks the packaging at the moment it reads the sample, so the cancel or the
        // destruction surely falls in the middle of a save. The wait is bounded at 60 seconds, so
        // a test that fails before the release does not block the reader forever.
        const model::ScopedPackagingReadHook hold ([&] (const juce::File& file)
                                                   {
                                                       if (file == sample)
                                                       {
                                                           reached.signal();
                                                           release.wait (60000);
                                                       }
                                                   });
        f.form->save();
        ASSERT_TRUE (reached.wait (20000)) << "the save never reached the held sample";
        if (destroy)
            f.form.reset();
        else
            f.form->cancelSave();
        // The reader is let go only after the form was reset or cancelled; released earlier, the
        // save could finish first and report.
        release.signal();

        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        // A job may have posted a message just before it ended. Pumping a little longer gives such
        // a message the chance to arrive before the count is checked for zero.
        quarn_test::pumpMessages (50);
        EXPECT_EQ (f.results, 0);
        EXPECT_TRUE (f.output.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
    }
}

TEST (BrowserCreatePackModel, ARandomPhotoBecomesTheThumbnailWithItsLinksOrClearsItWhenItFails)
{
    pack_form_test::PhotoService service;
    struct Case
    {
        const char* name;
        model::PhotoServiceSettings settings;
        bool comes;
    };
    const std::vector<Case> cases {
        { "a service that answers", service.settings(), true },
        { "a service without a key", service.settings ({}), false },
    };

    const auto previous = model::getPhotoServiceSettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model::setPhotoServiceSettings (c.settings);
        model::BrowserCreatePackModel form;
        // The form starts with a valid image, so the failing case shows that a failed request
        // clears the thumbnail and does not merely leave an empty one empty.
        form.thumbnail = juce::Image (juce::Image::ARGB, 100, 100, true);
        data::CallbackHandles handles;
        int thumbnailChanges = 0, arrivals = 0;
        juce::String error, photographer;
        bool onMessageThread = false;
        form.onThumbnailChanged.addToHandleList (handles, [&] { ++thumbnailChanges; }, &handles);
        form.onPhotoArrived.addToHandleList (handles, [&] (const model::UnsplashPhotoInfo& info, const juce::String& why)
                                             {
                                                 ++arrivals;
                                                 error = why;
                                                 photographer = info.photographerName;
                                                 onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                             },
                                             &handles);

        form.fetchRandomPhoto();
        EXPECT_TRUE (form.isFetchingPhoto());
        ASSERT_TRUE (quarn_test::pumpUntil ([&arrivals] { return arrivals > 0; }, 20000));
        EXPECT_TRUE (onMessageThread);
        // The thumbnail changes once in both cases: replaced when the photo comes, cleared when it
        // does not.
        EXPECT_EQ (thumbnailChanges, 1);
        EXPECT_FALSE (form.isFetchingPhoto());
        EXPECT_EQ (error.isEmpty(), c.comes) << error;
        EXPECT_EQ (form.thumbnail.isValid(), c.comes) << "a failed request leaves no thumbnail";
        EXPECT_EQ (form.thumbnailDownloadLocation.isEmpty(), ! c.comes);
        EXPECT_EQ (form.thumbnailSourcePage.isEmpty(), ! c.comes);
        EXPECT_EQ (photographer, c.comes ? "P0" : "");
    }
    model::setPhotoServiceSettings (previous);
}

TEST (BrowserCreatePackModel, AFormThatGoesOrCancelsBeforeItsPhotoArrivesHearsNothing)
{
    pack_form_test::PhotoService service;
    const auto previous = model::getPhotoServiceSettings();
    model::setPhotoServiceSettings (service.settings());
    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "the form goes" : "the request is cancelled");
        auto form = std::make_unique<model::BrowserCreatePackModel>();
        data::CallbackHandles handles;
        int heard = 0;
        form->onThumbnailChanged.addToHandleList (handles, [&heard] { ++heard; }, &handles);
        form->onPhotoArrived.addToHandleList (handles, [&heard] (const model::UnsplashPhotoInfo&, const juce::String&) { ++heard; }, &handles);

        // The loop is not pumped between the request and the reset or cancel, so nothing posted to
        // it can have been delivered yet. Both callbacks add to one counter, so either of them
        // being called fails the test.
        form->fetchRandomPhoto();
        if (destroy)
            form.reset();
        else
            form->cancelPhoto();
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        quarn_test::pumpMessages (50);
        EXPECT_EQ (heard, 0);
        // After the other pass the form is gone, so its thumbnail can be looked at only when the
        // request was cancelled.
        if (! destroy)
        {
            EXPECT_FALSE (form->thumbnail.isValid());
        }
    }
    model::setPhotoServiceSettings (previous);
}
