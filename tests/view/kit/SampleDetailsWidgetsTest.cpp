// The controls of the sample details: name box, favourite, drag box, output selector and the
// cloud map download button, on live samples.
#include "SampleDetailsFixtures.h"
#include "model/ResourcePath.h"
#include "model/content/PackFile.h"
#include "model/map/Map.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/ChannelOutputSelect.h"
#include "view/map/CloudMapDownloadButton.h"
#include "view/kit/DragSampleBox.h"
#include "view/kit/LikeDislikeComponent.h"
#include "view/kit/SampleDragImage.h"
#include "view/kit/SampleName.h"

#include <gtest/gtest.h>

namespace
{
// Tests the small controls of the sample details by binding them to pads or to a map, changing
// model values and reading the control's state straight afterwards. The checks don't wait for
// anything, so they also require the controls to update synchronously. Many tests walk through a
// table of cases with one control instance, which means a case starts from the state the previous
// one left and the order of the rows matters. The helpers serve the drag box tests: one reads the
// file list out of a drag description, giving an empty list if there is no array, and the other
// builds a small pack on disk.
juce::StringArray resourcesOf (const juce::var& description)
{
    juce::StringArray result;
    if (const auto* list = description["sample_resources"].getArray())
        for (const auto& entry : *list)
            result.add (entry.toString());
    return result;
}

/** A drum kit pack holding one entry, as the content files store samples. */
juce::File makePack (const juce::File& folder, const juce::String& entry)
{
    const auto file = folder.getChildFile ("Funk.qdkp");
    std::unique_ptr<model::PackFile> pack;
    // EXPECT is used because ASSERT needs a function returning void, and this one returns the
    // file.
    EXPECT_TRUE (model::PackFile::create (file, "DRUMKIT", pack).wasOk());
    // Sample audio is stored unscrambled, as the content files keep it.
    EXPECT_TRUE (pack->setData (entry, "RIFFdata", 8, false).wasOk());
    return file;
}
} // namespace

TEST (SampleNameBox, ShowsNameStateAndTooltipOfTheSample)
{
    kit_test::KitRoot root;
    quarn_test::TemporaryFolder folder;
    view::SampleName name (*root.application);
    name.setBounds (0, 0, 600, 34);
    auto& sample = root.pad (0);

    // Only this file is written to disk, so the other local paths of the table point at nothing.
    // Its CHC_ prefix must not appear in the shown name.
    const auto existing = folder.getChildFile ("CHC_Kick 01.wav");
    existing.replaceWithText ("x");
    struct Case
    {
        juce::String path;
        float progress;
        int quality;
        const char* shown;
        juce::uint32 colour;
        bool tooltipIsPath;
    };
    // Missing files keep their name but turn red, as does a cloud sample with progress -1.
    // CHC01.wav counts as no sample, though its tooltip still gives the path. Progress is cut off
    // and not rounded, so 0.456 reads 45%.
    const std::vector<Case> cases {
        { existing.getFullPathName(), 1.0f, 0, "Kick 01", 0xffd0d2d6, true },
        { folder.getChildFile ("gone.wav").getFullPathName(), 1.0f, 0, "gone", 0xffff0000, true },
        { folder.getChildFile ("CHC01.wav").getFullPathName(), 1.0f, 0, "No sample loaded", 0x33d0d2d6, true },
        { details_test::cloudPath (folder.get(), "Snare 2"), 1.0f, 1, "Snare 2 (LQ)", 0x8080dfff, false },
        { details_test::cloudPath (folder.get(), "Snare 2"), 0.456f, 1, "Downloading... 45%", 0x99d0d2d6, false },
        { details_test::cloudPath (folder.get(), "Snare 2"), -1.0f, 0, "Snare 2", 0xffff0000, false },
        { "", 1.0f, 0, "No sample loaded", 0x33d0d2d6, false },
    };
    name.setSample (&sample);
    for (const auto& c : cases)
    {
        // The label stays bound during the whole table. The three cloud cases in a row share one
        // path, so there only quality and progress can bring about the new text.
        sample.quality.setValue (c.quality, nullptr);
        sample.loadProgress.setValue (c.progress, nullptr);
        sample.samplePath.setValue (c.path, nullptr);
        EXPECT_EQ (name.getShownText(), juce::String (c.shown)) << c.shown;
        EXPECT_EQ (name.getTextColour(), juce::Colour (c.colour)) << c.shown;
        // Only local samples show their path as tooltip; the text for a cloud sample is checked
        // after the loop.
        if (c.tooltipIsPath)
        {
            EXPECT_EQ (name.getTooltipText(), c.path);
        }
    }
    sample.quality.setValue (1, nullptr);
    sample.loadProgress.setValue (1.0f, nullptr);
    sample.samplePath.setValue (details_test::cloudPath (folder.get(), "Snare 2"), nullptr);
    EXPECT_EQ (name.getTooltipText(), "Cloud-map sample (Low Quality)");

    name.setMultipleSelected();
    EXPECT_EQ (name.getShownText(), "Multiple samples selected");
    EXPECT_EQ (name.getTooltipText(), "");
}

TEST (SampleNameBox, ALongNameScrollsPausesAndJumpsBack)
{
    kit_test::KitRoot root;
    view::SampleName name (*root.application);
    // A width of 80 is too narrow for the name, which is what causes the shortening and the
    // scrolling.
    name.setBounds (0, 0, 80, 34);
    root.pad (0).samplePath.setValue ("/nowhere/A very long sample name that does not fit.wav", nullptr);
    name.setSample (&root.pad (0));
    EXPECT_TRUE (name.getShownText().startsWith ("...")) << "shortened while not hovered";

    name.getHoverDetector().mouseEnter (kit_test::mouseEvent (name, {}, { 5.0f, 5.0f }));
    ASSERT_TRUE (name.isScrolling());
    // The loop runs one step more than the pause lasts: the pause ticks leave the offset at 0 and
    // the extra step moves it to 1.
    for (int i = 0; i <= view::SampleName::marqueePauseTicks; ++i)
        name.stepMarquee();
    EXPECT_EQ (name.getScrollOffset(), 1);
    // The limit of 2000 turns a marquee that never jumps back into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 2000 && name.getScrollOffset() != 0; ++i)
        name.stepMarquee();
    EXPECT_EQ (name.getScrollOffset(), 0);
}

TEST (Favourite, LikesOnlySamplesOfTheOpenMap)
{
    kit_test::KitRoot root;
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (12));
    view::LikeDislikeComponent favourite (*map);
    const auto uuid = map->library.getValue();
    root.pad (0).libraryUuid.setValue (uuid, nullptr);
    root.pad (0).sampleIndex.setValue (5, nullptr);
    root.pad (1).libraryUuid.setValue (uuid, nullptr);
    root.pad (1).sampleIndex.setValue (6, nullptr);

    favourite.setSamples ({ &root.pad (0) });
    EXPECT_TRUE (favourite.isEnabled());
    EXPECT_TRUE (favourite.isLiked()) << "sample 5 is rated 1";

    favourite.setSamples ({ &root.pad (0), &root.pad (1) });
    // A selection counts as liked only if all its samples are; sample 5 is, sample 6 is not.
    EXPECT_FALSE (favourite.isLiked());

    std::vector<juce::uint64> reported;
    data::CallbackHandles handles;
    map->onSamplesChanged.addToHandleList (handles, [&] (std::vector<juce::uint64>& indices) { reported = indices; }, &handles);
    favourite.setRating (true);
    // Sample 5 was already liked, so only index 6 may be reported as changed.
    EXPECT_EQ (reported, std::vector<juce::uint64> { 6 });
    EXPECT_TRUE (favourite.isLiked());

    root.pad (2).libraryUuid.setValue ("another map", nullptr);
    favourite.setSamples ({ &root.pad (2) });
    EXPECT_FALSE (favourite.isEnabled());

    root.pad (3).libraryUuid.setValue (uuid, nullptr);
    // The map was made with 12 records, so index 400 has none. The control stays enabled because
    // pad 0 still belongs to the map.
    root.pad (3).sampleIndex.setValue (400, nullptr);
    favourite.setSamples ({ &root.pad (0), &root.pad (3) });
    EXPECT_TRUE (favourite.isEnabled());
    EXPECT_FALSE (favourite.isLiked()) << "an entry missing from the map counts as not liked";

    favourite.setSamples ({ &root.pad (1) });
    std::vector<juce::uint64> changedElsewhere { 6 };
    // The rating is written directly into the record; the onSamplesChanged call after it is what
    // makes the control read it again.
    map->getLibraryElement()->getLibraryDataForEditing()->records[6].rating = 0;
    map->onSamplesChanged.call (changedElsewhere, nullptr);
    EXPECT_FALSE (favourite.isLiked());
    // Ends the subscription while the map and the vector that the callback writes to still exist.
    handles.clear();
}

TEST (DragBox, ModeFollowsTheSamplesAndTheirPacks)
{
    kit_test::KitRoot root;
    quarn_test::TemporaryFolder folder;
    const auto pack = makePack (folder.get(), "Kicks/kick.wav");
    const auto packPath = model::ResourcePath::createPackPath (pack.getFullPathName(), "Kicks/kick.wav");
    const auto plain = folder.getChildFile ("snare.wav");
    plain.replaceWithText ("x");

    struct Case
    {
        std::vector<juce::String> paths;
        int mode;
        bool enabled;
    };
    // One packed sample is enough to make the whole selection need extraction. A pack reference
    // with a relative path offers nothing to drag. The last row must stay last, since its two
    // samples are still bound when extract is called after the loop.
    const std::vector<Case> cases {
        { { "" }, view::DragSampleBox::nothingToDrag, false },
        { { plain.getFullPathName() }, view::DragSampleBox::readyToDrag, true },
        { { packPath }, view::DragSampleBox::needsExtraction, true },
        { { "PACK|relative.qdkp|kick.wav" }, view::DragSampleBox::nothingToDrag, false },
        { { plain.getFullPathName(), packPath }, view::DragSampleBox::needsExtraction, true },
    };
    view::DragSampleBox box;
    box.setBounds (0, 0, 75, 50);
    for (const auto& c : cases)
    {
        std::vector<model::Sample*> samples;
        for (size_t i = 0; i < c.paths.size(); ++i)
        {
            root.pad ((int) i).samplePath.setValue (c.paths[i], nullptr);
            samples.push_back (&root.pad ((int) i));
        }
        // Pads keep the paths of earlier rows, but only those in this list are bound, so leftovers
        // don't affect the mode.
        box.setSamples (samples);
        EXPECT_EQ (box.getMode(), c.mode) << c.paths.front();
        EXPECT_EQ (box.isEnabled(), c.enabled) << c.paths.front();
        EXPECT_EQ (box.getExtractControl().isVisible(), c.mode == view::DragSampleBox::needsExtraction);
        EXPECT_EQ (box.getTooltip(), c.mode == view::DragSampleBox::needsExtraction ? view::DragSampleBox::extractTooltip
                                                                                     : view::DragSampleBox::dragTooltip);
    }

    // This has to come after the table, because once the entry has been extracted the same pack
    // path no longer needs extraction.
    box.extract();
    EXPECT_EQ (box.getMode(), view::DragSampleBox::readyToDrag);
    const auto extracted = model::ResourcePath (packPath).getPackExtractFile();
    EXPECT_TRUE (extracted.existsAsFile());
    // These are the 8 bytes that makePack stored.
    EXPECT_EQ (extracted.loadFileAsString(), "RIFFdata");
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    box.setSamples ({});
    EXPECT_FALSE (box.isEnabled());
    EXPECT_EQ (box.getMode(), view::DragSampleBox::readyToDrag) << "unbinding only disables";
}

TEST (DragBox, AFailedExtractionLeavesTheBoxAsItWas)
{
    kit_test::KitRoot root;
    quarn_test::TemporaryFolder folder;
    const auto pack = makePack (folder.get(), "Kicks/kick.wav");
    // The pack is real but has no such entry, so the box asks for extraction and only the attempt
    // fails.
    root.pad (0).samplePath.setValue (model::ResourcePath::createPackPath (pack.getFullPathName(), "Kicks/missing.wav"), nullptr);
    view::DragSampleBox box;
    box.setSamples ({ &root.pad (0) });
    box.extract();
    EXPECT_EQ (box.getMode(), view::DragSampleBox::needsExtraction);

    // The bound pad changes without another setSamples call, so the box must notice the new path
    // itself. The entry climbs two folders up, and the mode is refused before any extraction is
    // tried.
    root.pad (0).samplePath.setValue (model::ResourcePath::createPackPath (pack.getFullPathName(), "../../outside.wav"), nullptr);
    EXPECT_EQ (box.getMode(), view::DragSampleBox::nothingToDrag) << "a target outside the pack's folder is no target";
    EXPECT_FALSE (folder.get().getParentDirectory().getChildFile ("outside.wav").exists());
}

TEST (DragBox, TheDragListsFilesInPadOrder)
{
    kit_test::KitRoot root;
    quarn_test::TemporaryFolder folder;
    for (int pad : { 5, 2, 9 })
        root.pad (pad).samplePath.setValue (folder.getChildFile ("pad" + juce::String (pad) + ".wav").getFullPathName(), nullptr);
    // None of these files is created, so the drag lists paths without requiring that they exist.
    root.pad (7).samplePath.setValue (details_test::cloudPath (folder.get(), "Cloudy"), nullptr);
    view::DragSampleBox box;
    // The pads are handed over as 5, 7, 2, 9, 11 and must come out as 2, 5, 7, 9. Pad 11 was given
    // no path and drops out.
    box.setSamples ({ &root.pad (5), &root.pad (7), &root.pad (2), &root.pad (9), &root.pad (11) });
    const auto description = box.createDragDescription();
    EXPECT_EQ (description["content_type"].toString(), "SAMPLE_FILE_DRAG");
    // The cloud sample gets a path in a folder named after its own with _Samples added, and of its
    // types wav,ogg the first is used. A folder /tmp/a would give /tmp/a_Samples/Cloudy.wav.
    juce::StringArray expected { folder.getChildFile ("pad2.wav").getFullPathName(), folder.getChildFile ("pad5.wav").getFullPathName(),
                                 folder.get().getFullPathName() + "_Samples/Cloudy.wav", folder.getChildFile ("pad9.wav").getFullPathName() };
    EXPECT_EQ (resourcesOf (description), expected);
}

TEST (DragBox, TheDragImageIsAReadyBox)
{
    const auto image = view::createSampleDragImage();
    EXPECT_EQ (image.getWidth(), 80);
    EXPECT_EQ (image.getHeight(), 55);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    // Counts the pixels that are not fully transparent. Of 80 x 55 = 4400 more than 50 must be
    // lit, which rules out an empty image without fixing the exact drawing.
    auto lit = 0;
    for (int y = 0; y < 55; ++y)
        for (int x = 0; x < 80; ++x)
            lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (lit, 50) << "the icon and caption are drawn";
    quarn_test::writePicture (image, "details-drag-image");
}

TEST (OutputSelector, ShowsAndWritesTheBuses)
{
    kit_test::KitRoot root;
    view::ChannelOutputSelect select (*root.kit, root.undo());
    auto& dropDown = select.getDropDown();
    root.select ({});
    EXPECT_FALSE (dropDown.isEnabled());

    root.select ({ 1, 2 });
    EXPECT_TRUE (dropDown.isEnabled());
    EXPECT_EQ (dropDown.getSelectedId(), 0);
    EXPECT_FALSE (select.isShowingMultiple());

    // Buses are stored from 0 but named from 1, so choosing 2 writes 2 and the undo step says 3.
    select.choose (2);
    EXPECT_EQ (root.lastUndoName(), "Set output channel to: 3");
    EXPECT_EQ ((int) root.pad (1).audioOutputChannel.getValue(), 2);
    EXPECT_EQ ((int) root.pad (2).audioOutputChannel.getValue(), 2);
    EXPECT_EQ (dropDown.getSelectedId(), 2);

    // Only one of the two selected pads changes, and from outside the selector, which must then
    // switch to its multiple display unasked.
    root.pad (2).audioOutputChannel.setValue (5, nullptr);
    EXPECT_TRUE (select.isShowingMultiple());

    select.choose (view::ChannelOutputSelect::sequentialId);
    EXPECT_EQ (root.lastUndoName(), "Set channel outputs sequentially");
    // The sequential command covers the kit and not just the selection: pads 0 to 15 get their own
    // number although only 1 and 2 are selected. Pad 16 is at 0.
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_EQ ((int) root.pad (pad).audioOutputChannel.getValue(), pad);
    EXPECT_EQ ((int) root.pad (16).audioOutputChannel.getValue(), 0);
    // Pads 1 and 2 now hold 1 and 2, so the selection is mixed again.
    EXPECT_TRUE (select.isShowingMultiple());

    // Pad 40 is outside the selection and gets a bus other than 0, so that the reset has something
    // to clear there.
    root.pad (40).audioOutputChannel.setValue (9, nullptr);
    select.choose (view::ChannelOutputSelect::resetId);
    EXPECT_EQ (root.lastUndoName(), "Reset all channel outputs");
    EXPECT_EQ ((int) root.pad (40).audioOutputChannel.getValue(), 0) << "pads that are not selected too";
    EXPECT_FALSE (select.isShowingMultiple());
    EXPECT_EQ (dropDown.getSelectedId(), 0) << "the display shows the buses the command left";

    root.select ({ 3 });
    select.choose (view::ChannelOutputSelect::sequentialId);
    // With a single pad selected the sequential command leaves one value to show, here 3 for pad
    // 3.
    EXPECT_EQ (dropDown.getSelectedId(), 3);
    EXPECT_FALSE (select.isShowingMultiple());

    root.select ({});
    EXPECT_FALSE (dropDown.isEnabled());
}

TEST (CloudDownloadButton, FollowsTheMapsProgress)
{
    kit_test::Stage stage;
    model::Map map;
    view::CloudMapDownloadButton button (map);
    stage.addAndMakeVisible (button);
    button.setBounds (0, 0, 50, 50);
    EXPECT_FALSE (button.isComplete());

    struct Case
    {
        float progress;
        int state;
        bool downloadIcon, cancelIcon;
    };
    // The last row drops from 0.9 back to 0, so the button must also leave the downloading state
    // and swap its icons back. Full progress is left for later, as it starts the completion flash.
    const std::vector<Case> cases {
        { 0.0f, view::CloudMapDownloadButton::idle, true, false },
        { 0.25f, view::CloudMapDownloadButton::downloading, false, true },
        { 0.9f, view::CloudMapDownloadButton::downloading, false, true },
        { 0.0f, view::CloudMapDownloadButton::idle, true, false },
    };
    for (const auto& c : cases)
    {
        map.cloudDownloadProgress.setValue (c.progress, nullptr);
        EXPECT_EQ (button.getState(), c.state) << c.progress;
        EXPECT_EQ (button.getDownloadIcon().isVisible(), c.downloadIcon) << c.progress;
        EXPECT_EQ (button.getCancelIcon().isVisible(), c.cancelIcon) << c.progress;
    }

    map.cloudDownloadProgress.setValue (0.5f, nullptr);
    // The cancel icon is dimmed to 0.6 until the pointer is over the button.
    EXPECT_FLOAT_EQ (button.getCancelIcon().getOpacity(), 0.6f);
    button.mouseEnter (kit_test::mouseEvent (button, {}));
    EXPECT_FLOAT_EQ (button.getCancelIcon().getOpacity(), 1.0f);
    button.mouseExit (kit_test::mouseEvent (button, {}));
    button.tick();
    // One tick moves the phase by a thirtieth of a turn, so thirty ticks make a full circle.
    EXPECT_NEAR (button.getSpinnerPhase(), 1.0f / 30.0f, 1.0e-6f);

    map.cloudDownloadProgress.setValue (1.0f, nullptr);
    EXPECT_TRUE (button.isComplete());
    EXPECT_TRUE (button.getDoneIcon().isVisible());
    EXPECT_TRUE (button.getCompletedIcon().isVisible());
    // The completed icon is visible right after progress reaches 1, so the flash has to be run to
    // its end before it can be found hidden.
    stage.finishAnimations();
    EXPECT_FALSE (button.getCompletedIcon().isVisible()) << "the flash fades out";

    // Progress maps to a full circle: 0.25 gives a quarter turn, pi / 2.
    EXPECT_FLOAT_EQ (view::CloudMapDownloadButton::progressAngle (0.25f), juce::MathConstants<float>::halfPi);
    const auto [from, to] = view::CloudMapDownloadButton::spinnerArc (0.5f);
    // The phase is a fraction of a turn, so 0.5 starts the arc at pi. At that phase the arc spans
    // 0.3 pi, or 54 degrees.
    EXPECT_NEAR (from, juce::MathConstants<float>::pi, 1.0e-5f);
    EXPECT_NEAR (to - from, juce::MathConstants<float>::pi * 0.3f, 1.0e-5f);
}

TEST (CloudDownloadButton, APressThatEndsOutsideDoesNothing)
{
    model::Map map;
    view::CloudMapDownloadButton button (map);
    button.setBounds (0, 0, 50, 50);
    map.cloudDownloadProgress.setValue (0.5f, nullptr);
    // The button is 50 by 50, so a release at 80, 80 lies outside it and must not cancel the
    // running download.
    button.mouseUp (kit_test::mouseEvent (button, kit_test::left, { 80.0f, 80.0f }));
    EXPECT_EQ (button.getState(), view::CloudMapDownloadButton::downloading);
}
