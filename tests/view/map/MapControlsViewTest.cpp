/*
 * Exercises the strip of controls for the selected map sample: volume text, layout, the Remove and
 * download controls, and removal with its confirmation. The fixture builds an open map over real
 * files, puts the strip on a stage that can show dialogs, and links it to the map, the pad and the
 * settings. Tests fill the pad with pick, change the model or press dialog buttons, and then
 * compare the pad, the map, the undo history and the disk. The trash is redirected into a
 * temporary folder, so that deleted files can be counted there.
 */
#include "view/map/DataViewFixture.h"
#include "view/toolkit/DialogStage.h"

#include "model/Settings.h"
#include "model/map/MapListModel.h"
#include "model/PadAssignment.h"
#include "platform/Trash.h"
#include "view/map/MapControlsView.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/QuarnKnob.h"

#include <gtest/gtest.h>

namespace
{
/** A map of three samples whose files lie in a temporary folder, its pad-64 sample, and the
    strip inside a stage that owns the message box. */
struct MapControlsFixture
{
    MapControlsFixture()
    {
        samples = folder.get().getChildFile ("samples");
        auto data = std::make_unique<analysis::LibraryData>();
        data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, samples.getFullPathName() };
        // Ids start at 1 while records, category members and pick count from 0, so pick (1) means
        // the sample with id 2 and the file kick_1.wav.
        for (int i = 0; i < 3; ++i)
        {
            analysis::LibrarySample sample;
            sample.id = i + 1;
            sample.path_id = 1;
            sample.category = "kick";
            sample.file_name = "Kicks/kick_" + std::to_string (i) + ".wav";
            sample.analysis_state = 2;
            sample.tsne_x = (float) i;
            data->categoryMembers["kick"].push_back (i);
            data->records.push_back (std::move (sample));
            // The empty files have to exist because the removal tests look for them on disk
            // afterwards. Creating a file also creates the Kicks folder.
            samples.getChildFile ("Kicks/kick_" + juce::String (i) + ".wav").create();
        }
        data->setAnalysisStage (4);
        f = std::make_unique<data_view_test::DisplayFixture> (quarn_test::makeOpenMap (std::move (data)));
        // The strip keeps working with the undo manager and the map inside f, so f has to outlive
        // it.
        strip = std::make_unique<view::MapControlsView> (&f->undo);
        stage.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, 320, 110);
        strip->setMap (f->map.get());
        strip->setSample (&pad());
        settings.mapSampleFolders.setValue (samples.getFullPathName(), nullptr);
        strip->setSettings (&settings);
    }

    // The strip goes first, while the map, the pad, the settings and the stage it is linked to
    // still exist.
    ~MapControlsFixture() { strip.reset(); }

    model::Sample& pad() { return f->pad (model::DrumKit::mapSelectPad); }

    // Fills the pad from the map inside one named transaction, which ends when this function
    // returns, so a later removal makes an undo step of its own. The index has to be 0, 1 or 2,
    // because the record is used without a null check.
    void pick (int index)
    {
        const auto* record = f->map->getLibrarySample (index);
        const data::ScopedTransaction transaction (&f->undo, "Set Map Sample");
        model::PadAssignment::assign (pad(), model::PadAssignment::fromMap (*f->map, *record, index), { model::PadAssignment::Gain::reset, true });
    }

    // Must build the same path as the constructor, or the checks for a remaining or deleted file
    // would look in the wrong place.
    juce::File fileOf (int index) const { return samples.getChildFile ("Kicks/kick_" + juce::String (index) + ".wav"); }

    model::Settings settings;
    quarn_test::TemporaryFolder folder, trash;
    // Stands after the trash folder because it takes its path, and so it is also lifted before
    // that folder is deleted.
    platform::Trash::ScopedOverride trashOverride { trash.get() };
    juce::File samples;
    std::unique_ptr<data_view_test::DisplayFixture> f;
    quarn_test::DialogStage stage { 400, 300 };
    std::unique_ptr<view::MapControlsView> strip;
};
} // namespace

TEST (MapControlsView, VolumeTextIsDecibelsOfTheSquaredGain)
{
    struct Case
    {
        float gain;
        const char* text;
    };
    // The value is 20 * log10 (gain * gain), which equals 40 * log10 (gain): a gain of 2 gives 40
    // * 0.30103 = 12.04. A gain of 1.0e-6 would give -240 and is held at -100, while exact silence
    // has a text of its own.
    for (const auto& c : { Case { 0.0f, "-inf" }, Case { 1.0f, "0.00" }, Case { 2.0f, "12.04" }, Case { 0.5f, "-12.04" },
                           Case { 1.0e-6f, "-100.00" } })
        EXPECT_EQ (view::MapControlsView::gainToText (c.gain), c.text) << c.gain;

    struct Typed
    {
        const char* text;
        float gain;
    };
    // The way back is 10 to the power of dB / 40, so 6 gives 1.41254. At -100 and below the result
    // is plain zero; the formula alone would give about 0.003 there, which the tolerance would
    // catch. Text that is not a finite number falls back to a gain of 1.
    for (const auto& t : { Typed { "0", 1.0f }, Typed { "-100", 0.0f }, Typed { "-120", 0.0f }, Typed { "6", 1.41254f },
                           Typed { "12.04", 2.0f }, Typed { "loud", 1.0f }, Typed { "inf", 1.0f } })
        EXPECT_NEAR (view::MapControlsView::textToGain (t.text), t.gain, 1.0e-3f) << t.text;
}

TEST (MapControlsView, RemoveIsOfferedOnlyForASampleOfTheOpenMap)
{
    MapControlsFixture x;
    EXPECT_FALSE (x.strip->getRemoveControl().isEnabled()) << "an empty pad";

    x.pick (1);
    EXPECT_TRUE (x.strip->getRemoveControl().isEnabled());

    // The pad and the map are given the same id, so a mismatch cannot be what disables the control
    // here.
    x.pad().libraryUuid.setValue ("000000000000000000000000000000ab", nullptr);
    x.f->map->library.setValue ("000000000000000000000000000000ab", nullptr);
    EXPECT_FALSE (x.strip->getRemoveControl().isEnabled()) << "the all-zero id of the built-in maps";

    // Now the ids are ordinary but differ, which tests the comparison on its own.
    x.f->map->library.setValue ("another map", nullptr);
    x.pad().libraryUuid.setValue ("0123456789abcdef0123456789abcdef", nullptr);
    EXPECT_FALSE (x.strip->getRemoveControl().isEnabled()) << "a sample of another map";

    // Making the ids equal again has to enable the control without a new pick, so the strip
    // follows both values as they change.
    x.f->map->library.setValue ("0123456789abcdef0123456789abcdef", nullptr);
    EXPECT_TRUE (x.strip->getRemoveControl().isEnabled());
    x.strip->setMap (nullptr);
    EXPECT_FALSE (x.strip->getRemoveControl().isEnabled()) << "no map";
}

TEST (MapControlsView, ACloudMapOffersHQAllInRemovesPlace)
{
    MapControlsFixture x;
    // The download control exists as soon as there is a map and is merely hidden for a map that is
    // not a cloud map.
    ASSERT_NE (x.strip->getDownloadControl(), nullptr);
    EXPECT_FALSE (x.strip->getDownloadControl()->isVisible());
    EXPECT_TRUE (x.strip->getRemoveControl().isVisible());

    x.f->map->isCloudMap.setValue (true, nullptr);
    EXPECT_TRUE (x.strip->getDownloadControl()->isVisible());
    EXPECT_FALSE (x.strip->getRemoveControl().isVisible());
    EXPECT_EQ (x.strip->getDownloadControl()->getBounds(), x.strip->getRemoveControl().getBounds());
    // The third help item belongs to the download control. The count drops to two below, when that
    // control goes away with the map.
    EXPECT_EQ (x.strip->getHelpItems().size(), 3u);

    // Remembers the component before its ownership passes to the strip. Setting the factory while
    // a map is open has to replace the control at once, not only at the next setMap.
    juce::Component* made = nullptr;
    x.strip->setDownloadButtonFactory ([&made] (model::Map&)
    {
        auto c = std::make_unique<juce::Component>();
        made = c.get();
        return c;
    });
    EXPECT_EQ (x.strip->getDownloadControl()->getControl(), made);

    x.strip->setMap (nullptr);
    EXPECT_EQ (x.strip->getDownloadControl(), nullptr);
    EXPECT_EQ (x.strip->getHelpItems().size(), 2u);
}

TEST (MapControlsView, LayoutPlacesVolumeAndRemoveInTheOuterColumns)
{
    MapControlsFixture x;
    // With two rows there is a margin of 10 at each side, so the right column starts at 320 - 10 -
    // 60 = 250.
    EXPECT_EQ (x.strip->getVolumeKnob().getBounds(), juce::Rectangle<int> (10, 6, 60, 43));
    EXPECT_EQ (x.strip->getRemoveControl().getBounds(), juce::Rectangle<int> (250, 6, 60, 43));
    x.strip->setSingleRow (true);
    x.strip->setBounds (0, 0, 300, 50);
    // A single row has no side margin, so the right column starts at 300 - 60 = 240. The height is
    // what remains between margins of 6: 50 - 12 = 38.
    EXPECT_EQ (x.strip->getVolumeKnob().getBounds(), juce::Rectangle<int> (0, 6, 60, 38));
    EXPECT_EQ (x.strip->getRemoveControl().getBounds(), juce::Rectangle<int> (240, 6, 60, 38));
}

TEST (MapControlsView, RemovalHidesThePointAndTrashesTheFileOnlyWhenAsked)
{
    struct Case
    {
        int button;
        bool removed, fileGone;
    };
    // Button 0 removes the point and keeps the file, button 1 also moves the file to the trash,
    // and button 2 cancels. The value -1 stands for a dialog closed without a button and has to
    // act like a cancel.
    for (const auto& c : { Case { 2, false, false }, Case { -1, false, false }, Case { 0, true, false }, Case { 1, true, true } })
    {
        // Each case needs its own map and files, since a removal cannot be fully undone.
        MapControlsFixture x;
        x.pick (1);
        x.strip->confirmRemoveSample();
        auto& dialog = x.stage.dialog();
        ASSERT_EQ (dialog.getNumButtons(), 3);
        EXPECT_TRUE (dialog.getMessageLabel().getText().contains (x.fileOf (1).getFullPathName())) << "the file is named";

        // Counted after pick, so that the difference below covers the removal alone.
        const auto undoSteps = x.f->undo.getNumTransactions();
        if (c.button >= 0)
            dialog.pressButton (c.button);
        else
            x.strip->removeSample (c.button);

        // Record 1 is the one picked above. The stored flag, the point on the map, the pad and the
        // disk are checked separately, as each could be missed on its own.
        const auto& record = x.f->map->getLibraryElement()->getLibraryData()->records[1];
        EXPECT_EQ (! record.show_on_map, c.removed) << c.button;
        EXPECT_EQ (! x.f->map->getPoints()[1].visible, c.removed) << c.button;
        EXPECT_EQ (x.pad().samplePath.getValue().toString().isEmpty(), c.removed) << c.button;
        EXPECT_EQ (! x.fileOf (1).existsAsFile(), c.fileGone) << c.button;
        EXPECT_TRUE (x.fileOf (0).existsAsFile());
        // The file has to turn up in the trash, which shows that it was moved there and not
        // erased.
        EXPECT_EQ (x.trash.get().findChildFiles (juce::File::findFiles, true, "kick_1.wav").size(), c.fileGone ? 1 : 0);

        if (! c.removed)
            continue;
        const auto& kicks = x.f->map->getLibraryElement()->getLibraryData()->categoryMembers.at ("kick");
        // The category list holds record indices, so the removed index 1 may not stay in it.
        EXPECT_EQ (std::count (kicks.begin(), kicks.end(), 1), 0);
        // Emptying the pad has to be one single undo step, so that one undo brings the sample
        // back.
        EXPECT_EQ (x.f->undo.getNumTransactions(), undoSteps + 1);
        x.f->undo.undo();
        EXPECT_TRUE (x.pad().samplePath.getValue().toString().endsWith ("kick_1.wav")) << "Undo refills the pad";
        EXPECT_FALSE (x.f->map->getPoints()[1].visible) << "but not the map";
    }
}

TEST (MapControlsView, OnlyTheMapsOwnRecordNamesTheFileToDelete)
{
    MapControlsFixture x;
    // Links the pad to the map first, so that Remove applies and only the path written below is
    // out of place.
    x.pick (1);
    const auto outside = x.folder.get().getChildFile ("precious.wav");
    outside.create();

    // A pad restored from a project may carry any path; it is never the one that goes.
    x.pad().samplePath.setValue (outside.getFullPathName(), nullptr);
    juce::String reason;
    // The pad's path and the record's path disagree, so no file is offered and a reason is given.
    // Neither of the two files may be touched, not even the one the record names.
    EXPECT_EQ (x.strip->findDeletableFile (reason), juce::File());
    EXPECT_TRUE (reason.isNotEmpty());
    x.strip->removeSample (1);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (x.fileOf (1).existsAsFile());
    EXPECT_FALSE (x.f->map->getPoints()[1].visible) << "the map removal itself still happens";

    // A record that climbs out of its folder is refused as well.
    auto* data = x.f->map->getLibraryElement()->getLibraryDataForEditing();
    // Seen from the samples folder this leads to precious.wav, which does exist, so the refusal
    // cannot come from a missing file. The record is changed before pick so that the pad takes its
    // path from it and the two agree.
    data->records[2].file_name = "../precious.wav";
    x.pick (2);
    EXPECT_EQ (x.strip->findDeletableFile (reason), juce::File());
    x.strip->removeSample (1);
    EXPECT_TRUE (outside.existsAsFile());
    // The message may arrive on a later turn of the message loop, hence the waiting.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return x.stage.dialog().getMessageLabel().getText().contains ("not deleted"); }))
        << "the failure is shown";
}

TEST (MapControlsView, Pictures)
{
    MapControlsFixture x;
    x.stage.setSize (320, 110);
    // Animations are finished before each shot, so that a fade in progress does not change the
    // picture.
    const auto shoot = [&] (const char* name)
    {
        x.stage.finishAnimations();
        quarn_test::writePicture (toolkit_test::snapshot (*x.strip), name);
    };
    x.pick (0);
    shoot ("map-controls-plain");
    // The three pictures build on one another: the sample picked first is now turned into one from
    // another map, and then the map into a cloud map.
    x.pad().libraryUuid.setValue ("some other map", nullptr);
    shoot ("map-controls-foreign");
    x.f->map->isCloudMap.setValue (true, nullptr);
    shoot ("map-controls-cloud");
}
