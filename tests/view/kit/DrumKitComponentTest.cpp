/*
 * Builds a drum kit panel over a live kit model and checks both directions of the link between
 * them: model writes must show up in the panel, and panel actions must land in the model as undo
 * steps. A shared fixture owns the model, the settings, the loader and a stage that holds the
 * panel, so a test changes values on the root and reads the panel straight afterwards. A derived
 * fixture adds an open map and two loaded pads for the colour pass, which finishes later. Those
 * tests therefore pump messages until the panel reports that it has stopped analysing, and only
 * then read colours or undo.
 */
#include "KitTestFixtures.h"
#include "SimilarSamplesFixture.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "audio/SampleBufferLoader.h"
#include "model/Settings.h"
#include "support/HeldJobThreads.h"
#include "support/TestHelpers.h"
#include "view/kit/DrumKitComponent.h"

#include <gtest/gtest.h>

namespace
{
// Holds one panel of 1000 by 400 on a stage. Members are built in declaration order and destroyed
// in reverse, so the order below matters: the panel takes references to the root, settings and
// loader, and as the last member it is created after them and destroyed before them.
struct KitPanelFixture : public ::testing::Test
{
    KitPanelFixture()
    {
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1000, 400);
        // Ends the animations started by the first layout, so that each test begins from a settled
        // panel.
        stage.finishAnimations();
    }

    // Writes the layout to the kit rather than to the panel, so a test also covers the panel's
    // reaction to the model. Running animations are finished before returning.
    void setLayout (int layout)
    {
        root.kit->activeDrumLayout.setValue (layout, nullptr);
        stage.finishAnimations();
    }

    kit_test::KitRoot root;
    model::Settings settings;
    audio::SampleBufferLoader loader { false };
    kit_test::Stage stage;
    // Kept in a unique_ptr so that a test can destroy the panel early, while the model it refers
    // to lives on.
    std::unique_ptr<view::DrumKitComponent> panel = std::make_unique<view::DrumKitComponent> (
        *root.kit, *root.application, settings, root.undo(), root.thumbnails->get(), loader);
};
} // namespace

// Going from 64 pads to 8 must shrink the list without rebuilding the pads that stay, and going
// back must bind the new pads to the right samples.
TEST_F (KitPanelFixture, LayoutSwitchesKeepTheLowerPads)
{
    setLayout (3);
    ASSERT_EQ (panel->getPads().size(), 64u);
    auto* pad5 = panel->getPad (5);

    setLayout (0);
    ASSERT_EQ (panel->getPads().size(), 8u);
    // Compares addresses only: pad 5 must be the same component as before the switch, not a new
    // one showing the same sample.
    EXPECT_EQ (panel->getPad (5), pad5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel->getPad (i)->getSample(), &root.pad (i));

    setLayout (3);
    ASSERT_EQ (panel->getPads().size(), 64u);
    EXPECT_EQ (panel->getPad (63)->getSample(), &root.pad (63));
    for (const auto& pad : panel->getPads())
        EXPECT_NE (pad->getSample(), &root.pad (model::DrumKit::mapSelectPad));
}

// Expected bounds are whole pixels rounded from fractional positions. With pads of 119.375 and
// gaps of 5, pad 1 starts at 5 + 124.375 = 129.375, giving 129, while pad 2 starts at 253.75,
// giving 254, and pad 7 at 875.625, giving 876. Cutting off the fraction would fail for pads 2 and
// 7. In layout 1 the lower row ends at 186 + 144 = 330, the same bottom edge as the single row of
// layout 0, 38 + 292.
TEST_F (KitPanelFixture, PadsArePlacedByLayout)
{
    struct Case
    {
        int layout, width, height, pad;
        juce::Rectangle<int> bounds;
    };

    // Row layout 0 at W 1000: pad width (1000 - 45) / 8 = 119.375, all at y 38; pad 0 bottom-left.
    const std::vector<Case> cases {
        { 0, 1000, 400, 0, { 5, 38, 119, 292 } },
        { 0, 1000, 400, 1, { 129, 38, 119, 292 } },
        { 0, 1000, 400, 2, { 254, 38, 119, 292 } },
        { 0, 1000, 400, 7, { 876, 38, 119, 292 } },
        { 1, 1000, 400, 0, { 5, 186, 119, 144 } },
        { 1, 1000, 400, 8, { 5, 38, 119, 144 } },
    };

    for (const auto& c : cases)
    {
        setLayout (c.layout);
        panel->setSize (c.width, c.height);
        EXPECT_EQ (panel->getPad (c.pad)->getBounds(), c.bounds) << "layout " << c.layout << " pad " << c.pad;
    }

    setLayout (4);
    panel->setSize (1000, 600);
    // Launchpad order: pad 31 ends the left half at the top, pad 32 starts the right half at the bottom.
    EXPECT_EQ (panel->getPad (31)->getBounds(), juce::Rectangle<int> (376, 304, 123, 35));
    EXPECT_EQ (panel->getPad (32)->getBounds(), juce::Rectangle<int> (501, 563, 123, 35));
    EXPECT_EQ (panel->getPad (0)->getY(), panel->getPad (32)->getY());

    // The panel keeps its size of 1000 by 600 from the step above. Pad 0 ends 2 pixels above the
    // bottom edge, and the details view takes the top 248 pixels across the full width.
    setLayout (2);
    EXPECT_EQ (panel->getPad (0)->getBottom(), 598);
    EXPECT_EQ (panel->getPad (12)->getY(), 304);
    EXPECT_EQ (panel->getDrumSampleDetails().getBounds(), juce::Rectangle<int> (0, 0, 1000, 248));
}

// Choosing a category configuration also clears the pad's sample path, so both changes have to sit
// in one undo step. A single undo must bring back the configuration, the path and the selector's
// shown item together.
TEST_F (KitPanelFixture, CategoryConfigurationIsOneStepAndGeneralMidiFollowsTheLayout)
{
    root.pad (3).samplePath.setValue ("/tmp/kick.wav", nullptr);
    root.kit->name.setValue ("Funk", nullptr);
    const auto before = root.undo().getNumTransactions();

    // The kit is already on configuration 0, so choosing it again must not open a transaction.
    // Otherwise the user would get an undo step that changes nothing.
    panel->changeCategoryConfig (0);
    EXPECT_EQ (root.undo().getNumTransactions(), before);

    panel->getCategorySelect().setSelectedId (2, true);
    EXPECT_EQ (root.lastUndoName(), "Change New Kit categories");
    EXPECT_EQ (static_cast<int> (root.kit->newKitCategoryConfig.getValue()), 2);
    EXPECT_EQ (root.pad (3).samplePath.getValue().toString(), "");
    EXPECT_EQ (panel->getCategorySelect().getSelectedIndex(), 2);

    root.undo().undo();
    EXPECT_EQ (static_cast<int> (root.kit->newKitCategoryConfig.getValue()), 0);
    EXPECT_EQ (root.pad (3).samplePath.getValue().toString(), "/tmp/kick.wav");
    EXPECT_EQ (root.kit->name.getValue().toString(), "Funk");
    EXPECT_EQ (panel->getCategorySelect().getSelectedIndex(), 0);

    // Looks the item up by its id, 3, instead of its position. If no item has that id the result
    // is false, which fails the check for layouts 0 to 3.
    auto generalMidiEnabled = [this]
    {
        for (const auto& item : panel->getCategorySelect().getItems())
            if (item.id == 3)
                return item.enabled;
        return false;
    };

    for (int layout = 0; layout <= 6; ++layout)
    {
        setLayout (layout);
        EXPECT_EQ (generalMidiEnabled(), layout < 4) << "layout " << layout;
    }
}

// The title must follow a rename at once, and the selection decides which of the two details views
// is visible.
TEST_F (KitPanelFixture, TitleAndDetailsFollowTheKit)
{
    EXPECT_EQ (panel->getTitleLabel().getText(), "DRUM KIT: New");
    root.kit->name.setValue ("Dusty", nullptr);
    EXPECT_EQ (panel->getTitleLabel().getText(), "DRUM KIT: Dusty");

    struct Case
    {
        std::vector<int> selection;
        bool drum, map;
    };
    // Slot 64 alone shows the map sample details. As soon as a real pad is selected too, the drum
    // details win, even when 64 comes first in the list. An empty selection hides both.
    const std::vector<Case> cases { { {}, false, false }, { { 64 }, false, true }, { { 2 }, true, false }, { { 64, 2 }, true, false } };
    for (const auto& c : cases)
    {
        juce::Array<juce::var> list;
        for (auto p : c.selection)
            list.add (p);
        root.kit->selectedDrums.setValue (list, nullptr);
        EXPECT_EQ (panel->getDrumSampleDetails().isVisible(), c.drum);
        EXPECT_EQ (panel->getMapSampleDetails().isVisible(), c.map);
    }
}

// The button's visibility rests on a count of pads that hold a cloud path with quality 1. The test
// moves that count by a direct write, by the bulk download, by undo and by removing a pad, and it
// must stay right after each of them.
TEST_F (KitPanelFixture, TheDownloadButtonShowsWhileALowQualityCloudSampleIsOnAPad)
{
    auto& button = panel->getDownloadHighQualityButton();
    EXPECT_FALSE (button.isVisible());

    const auto cloud = "URL|https://example.com|/tmp/Map|kick|wav,ogg";
    root.pad (4).samplePath.setValue (cloud, nullptr);
    root.pad (4).quality.setValue (1, nullptr);
    EXPECT_TRUE (button.isVisible());

    // The map-select slot is not a pad: its preview never shows the button.
    root.pad (64).samplePath.setValue (cloud, nullptr);
    root.pad (64).quality.setValue (1, nullptr);
    EXPECT_EQ (panel->getLowQualityCount(), 1);

    // Sets quality to 0 on pad 4 but leaves slot 64 at 1, so the bulk action skips the same slot
    // as the count does.
    panel->downloadAllHighQuality();
    EXPECT_EQ (root.lastUndoName(), "Download all as High Quality");
    EXPECT_EQ (static_cast<int> (root.pad (4).quality.getValue()), 0);
    EXPECT_EQ (static_cast<int> (root.pad (64).quality.getValue()), 1);
    EXPECT_FALSE (button.isVisible());

    root.undo().undo();
    EXPECT_TRUE (button.isVisible());

    // Removing a pad whose quality moved after it was counted leaves the count exact.
    root.kit->removeChildGroup (4, nullptr);
    EXPECT_EQ (panel->getLowQualityCount(), 0);
    EXPECT_FALSE (button.isVisible());
}

namespace
{
// Adds an open map and gives pads 0 and 1 different loaded sounds, with no features computed yet
// and a known starting colour, so that a colour written by the pass can be told from the initial
// one.
struct MapColoursFixture : KitPanelFixture
{
    MapColoursFixture()
    {
        for (const auto pad : { 0, 1 })
        {
            root.pad (pad).samplePath.setValue ("/external/pad" + juce::String (pad) + ".wav", nullptr);
            root.pad (pad).loadedBuffer = similar_test::makeDrumHit (pad == 0 ? 80.0 : 900.0);
            root.pad (pad).sampleColour.setValue (unset, nullptr);
        }
    }

    juce::String colourOf (int pad) { return root.pad (pad).sampleColour.getValue().toString(); }

    // Works out the expected colour independently of the panel: it asks the map's library for the
    // single nearest sample and turns that point's colour into hex text, the form in which the pad
    // stores its own. With no neighbour it returns an empty string.
    juce::String nearestColour (const std::vector<double>& features) const
    {
        const auto nearest = map->getLibraryElement()->getLibraryData()->findNearestSamples (features, 1, -1);
        return nearest.empty() ? juce::String() : juce::String::toHexString ((juce::int64) map->getPointColour (nearest.front().index));
    }

    static inline const juce::String unset { "ff000000" };
    // The application owns the map and this pointer only observes it. It is initialised after the
    // base fixture, so the map is added while the panel already exists, and before the constructor
    // body fills the pads.
    model::Map* map = root.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (30)), nullptr);
};
} // namespace

// The menu call returns while the analysis is still pending, so the colour is unchanged at first.
// Once the pass ends, both pads have features and colours, yet the transaction count has grown by
// just one, and one undo resets both colours.
TEST_F (MapColoursFixture, MapColoursAnalysePadsAwayFromTheMessageThreadAndArriveAsOneStep)
{
    const auto before = root.undo().getNumTransactions();
    panel->performMenuItem (view::DrumKitComponent::setMapColoursItem);
    EXPECT_TRUE (panel->isAnalysingPadColours());
    EXPECT_EQ (colourOf (0), unset);

    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! panel->isAnalysingPadColours(); }, 20000));
    for (const auto pad : { 0, 1 })
    {
        ASSERT_FALSE (root.pad (pad).featureVector.empty()) << pad;
        EXPECT_EQ (colourOf (pad), nearestColour (root.pad (pad).featureVector)) << pad;
    }
    EXPECT_EQ (root.undo().getNumTransactions(), before + 1);

    root.undo().undo();
    EXPECT_EQ (colourOf (0), unset);
    EXPECT_EQ (colourOf (1), unset);
}

// Destroying the panel in the middle of a pass must drop the results: no features, no colours and
// no undo step may reach the kit.
TEST_F (MapColoursFixture, ClosingThePanelWhileItAnalysesForMapColoursChangesNothing)
{
    const auto before = root.undo().getNumTransactions();
    panel->performMenuItem (view::DrumKitComponent::setMapColoursItem);
    ASSERT_TRUE (panel->isAnalysingPadColours());
    panel.reset();
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
    // Even with no job running, a finished one may have left a message in the queue. Pumping a
    // little longer gives such a late result the chance to arrive before the checks.
    quarn_test::pumpMessages (50);

    EXPECT_TRUE (root.pad (0).featureVector.empty());
    EXPECT_EQ (colourOf (0), unset);
    EXPECT_EQ (root.undo().getNumTransactions(), before);
}

TEST_F (KitPanelFixture, TheAdvancedMenuWritesTheOutputChannels)
{
    panel->performMenuItem (view::DrumKitComponent::monoItem);
    EXPECT_EQ (static_cast<int> (root.application->standaloneAudioChannelLayout.getValue()), 1);
    panel->performMenuItem (view::DrumKitComponent::stereoItem);
    EXPECT_EQ (static_cast<int> (root.application->standaloneAudioChannelLayout.getValue()), 2);

    // Counted after the channel writes, so that only the next three calls can move it. The fixture
    // adds no map for the colours to come from, 30 is not an item, and 0 is what a JUCE menu
    // returns when it is dismissed without a choice.
    const auto before = root.undo().getNumTransactions();
    panel->performMenuItem (view::DrumKitComponent::setMapColoursItem);
    panel->performMenuItem (30); // the id the developer's rebuild item had: no longer an item
    panel->performMenuItem (0);
    EXPECT_EQ (root.undo().getNumTransactions(), before);

    const auto menu = panel->createAdvancedMenu();
    EXPECT_EQ (menu.getNumItems(), 3);
    // The second argument makes the iterator descend into submenus, so a developer item nested
    // below the top level would be found as well.
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        EXPECT_FALSE (item.getItem().text.startsWith ("DEV:")) << "a developer's item in the user's menu";

    auto help = panel->getHelpSection();
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getId(), "drumkit");
    EXPECT_EQ (help->getItems().size(), 6u);
}

// Checks that the progress bar appears, stays inside the title bar and goes away again. The work
// is made large on purpose, since a short pass could end before the bar is seen.
TEST_F (KitPanelFixture, ALongMapColourPassShowsItsProgressInTheTitleBarUntilTheColoursArrive)
{
    // Every pad holds a long sound without features: the pass analyses each one.
    constexpr int longHitSamples = 441000;
    // Ten seconds of mono noise at 44100 Hz. The fixed seed repeats the same samples on each run,
    // and all 64 pads share this one reference-counted buffer instead of holding a copy each.
    audio::ReferenceCountedBuffer::Ptr longHit = new audio::ReferenceCountedBuffer ("long hit", 1, longHitSamples, 44100.0);
    juce::Random random (3);
    for (int i = 0; i < longHitSamples; ++i)
        longHit->getAudio().setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
    for (int pad = 0; pad < 64; ++pad)
    {
        root.pad (pad).samplePath.setValue ("/external/long" + juce::String (pad) + ".wav", nullptr);
        root.pad (pad).loadedBuffer = longHit;
    }
    root.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (30)), nullptr);

    EXPECT_FALSE (panel->getColourProgress().isVisible());
    // Must exist before the menu item is run. While the job threads are held the pass cannot
    // finish, so waiting for the bar does not race with the analysis.
    quarn_test::HeldJobThreads held;
    panel->performMenuItem (view::DrumKitComponent::setMapColoursItem);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return panel->getColourProgress().isVisible(); }));
    const auto bar = panel->getColourProgress().getBounds();
    EXPECT_TRUE (panel->getLocalBounds().contains (bar));
    EXPECT_TRUE (bar.getY() >= 0 && bar.getBottom() <= 23) << "in the title bar";

    held.release();
    // The second condition ends the wait if the pass completes between two polls. Without it, a
    // fast machine could miss the moment above 0.2 and run into the time limit.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return panel->getColourProgress().getTarget() > 0.2f || ! panel->isAnalysingPadColours(); }, 60000));
    quarn_test::writePicture (panel->createComponentSnapshot (panel->getLocalBounds()), "kit-map-colours-progress");

    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! panel->isAnalysingPadColours(); }, 60000));
    EXPECT_FALSE (panel->getColourProgress().isVisible()) << "the bar goes once the colours are written";
    EXPECT_FALSE (root.pad (63).featureVector.empty()) << "the pass ran to its end";
}
