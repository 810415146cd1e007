/*
 * Drives the sequencer's transport bar through its own handlers and through the player's model
 * values, then reads back the tempo, the undo history, control states and pixels. The fixture
 * takes its model objects from PanelModel and puts one transport view on a stage; the tests either
 * set a value and look at the view, or act on the view and look at the value. Tap times come from
 * a clock value that the fixture advances itself, so no test waits for real time.
 */
#include "SequencerPanelFixture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Clock = view::SequencerTransportView::Clock;
using std::chrono::milliseconds;

// PanelModel is a base class, so its model objects exist before the transport member is built from
// them. The view is declared after the stage and is therefore destroyed before it.
struct TransportFixture : public ::testing::Test, public sequencer_test::PanelModel
{
    TransportFixture()
    {
        stage.addAndMakeVisible (*transport);
        transport->setBounds (0, 0, 1200, 36);
    }

    // Replaces the view with one built from the current model state. References taken from the old
    // view's controls are dead afterwards and must be fetched again.
    void makeTransport()
    {
        transport = std::make_unique<view::SequencerTransportView> (*application, *player, *clip, browser, &undo());
        stage.addAndMakeVisible (*transport);
        transport->setBounds (0, 0, 1200, 36);
    }

    // Leaves now one interval past the last tap, not at it; TapTempo subtracts that interval when
    // it needs an exact gap.
    void tapEvery (int count, int intervalMs)
    {
        for (int i = 0; i < count; ++i)
        {
            transport->tap (now);
            now += milliseconds (intervalMs);
        }
    }

    // Negative dy moves up from the press point and positive dy down; zero gives an event that
    // counts as not dragged.
    juce::MouseEvent drag (juce::Component& c, float dy)
    {
        const juce::Point<float> down (20.0f, 10.0f);
        return sequencer_test::mouseAt (c, down.translated (0.0f, dy), false, down);
    }

    sequencer_test::PanelStage stage;
    std::unique_ptr<view::SequencerTransportView> transport
        = std::make_unique<view::SequencerTransportView> (*application, *player, *clip, browser, &undo());
    Clock::time_point now = Clock::now();
};
} // namespace

TEST_F (TransportFixture, TapTempo)
{
    struct Case
    {
        int taps, intervalMs;
        double bpm;
    };
    // Five taps 500 ms apart give 60000 / 500 = 120 BPM, and 250 ms apart 240; four taps must
    // leave both the tempo and the undo history alone.
    for (const auto c : { Case { 4, 500, 120.0 }, Case { 5, 500, 120.0 }, Case { 5, 250, 240.0 } })
    {
        player->bpm.setValue (100.0, nullptr);
        now += milliseconds (4000); // a new series
        const int before = undo().getNumTransactions();
        tapEvery (c.taps, c.intervalMs);
        if (c.taps < 5)
        {
            EXPECT_DOUBLE_EQ ((double) player->bpm.getValue(), 100.0) << "four taps set nothing";
            EXPECT_EQ (undo().getNumTransactions(), before);
            continue;
        }
        EXPECT_NEAR ((double) player->bpm.getValue(), c.bpm, 1e-9);
        EXPECT_EQ (lastUndoName(), "Tap tempo set");
    }

    player->bpm.setValue (100.0, nullptr);
    now += milliseconds (3000 - 250); // 3 s after the last tap of the series above
    transport->tap (now);
    EXPECT_DOUBLE_EQ ((double) player->bpm.getValue(), 100.0) << "a tap 3 s after the last starts a new series";

    now += milliseconds (4000);
    // Thirteen taps have one gap of 1000 ms and eleven of 400 ms. Without the first tap just the
    // 400 ms gaps remain, so 60000 / 400 = 150; a mean over all thirteen taps would be 450 ms, or
    // about 133 BPM.
    for (int i = 0; i < 13; ++i)
    {
        transport->tap (now);
        now += milliseconds (i < 1 ? 1000 : 400);
    }
    EXPECT_NEAR ((double) player->bpm.getValue(), 150.0, 1e-9) << "only the latest 12 taps count";

    now += milliseconds (4000);
    // Taps 10 ms apart would mean 6000 BPM, far above the limit.
    tapEvery (6, 10);
    EXPECT_DOUBLE_EQ ((double) player->bpm.getValue(), 999.0) << "clamped to the tempo limits";
}

TEST_F (TransportFixture, ADoubleClickResetsTheTempoToTheDefaultTempo)
{
    auto& field = transport->getTempoField();
    player->bpm.setValue (87.0, nullptr);

    field.mouseDoubleClick (drag (field, 0.0f));
    EXPECT_DOUBLE_EQ ((double) player->bpm.getValue(), 120.0) << "a double-click goes back to the default tempo";
    EXPECT_EQ (lastUndoName(), "Changing Tempo");
}

TEST_F (TransportFixture, TheClockMultiplierSnapsToHalfOneAndTwo)
{
    auto& multiplier = transport->getClockMultiplier();
    player->hostBpm.setValue (120.0, nullptr);
    EXPECT_EQ (multiplier.getText(), "120");

    struct Case
    {
        float dy;
        double expected;
        const char* text;
    };
    // Dragging up doubles, dragging down halves, a longer drag goes no further than x2, and 9
    // pixels are too few to leave 1. The text literal is split before its final 2 because the
    // compiler would otherwise read that digit as part of the hex escape.
    for (const auto c : { Case { -20.0f, 2.0, "120 x2" }, Case { 20.0f, 0.5, "120 \xc3\xb7" "2" },
                          Case { -60.0f, 2.0, "120 x2" }, Case { 9.0f, 1.0, "120" } })
    {
        // Starting from 1 keeps a case from building on the result of the one before.
        player->hostBpmMultiplier.setValue (1.0, nullptr);
        multiplier.mouseDown (drag (multiplier, 0.0f));
        multiplier.mouseDrag (drag (multiplier, c.dy));
        multiplier.mouseUp (drag (multiplier, c.dy));
        EXPECT_DOUBLE_EQ ((double) player->hostBpmMultiplier.getValue(), c.expected) << c.dy;
        EXPECT_EQ (multiplier.getText(), juce::String (juce::CharPointer_UTF8 (c.text))) << c.dy;
    }

    player->hostBpmMultiplier.setValue (2.0, nullptr);
    multiplier.mouseDoubleClick (drag (multiplier, 0.0f));
    EXPECT_DOUBLE_EQ ((double) player->hostBpmMultiplier.getValue(), 1.0);
}

// The play button drew a plain disc in both states: its glyph was filled the same colour as the disc.
TEST_F (TransportFixture, ThePlayButtonShowsAPlayOrPauseGlyph)
{
    auto& button = transport->getPlayControls().getPlayButton();
    const auto image = [&]
    {
        const auto full = sequencer_test::snapshot (*transport);
        return full.getClippedImage (transport->getLocalArea (&button, button.getLocalBounds()));
    };
    // Points as fractions of the button: where a glyph has ink and where it must leave the dark
    // background (which shades a little towards its edges, so ink is told by brightness).
    const auto inkAt = [] (const juce::Image& picture, float fx, float fy)
    { return picture.getPixelAt ((int) (fx * (float) picture.getWidth()), (int) (fy * (float) picture.getHeight())).getBrightness() > 0.5f; };

    player->playState.setValue (0, nullptr);
    const auto stopped = image();
    quarn_test::writePicture (stopped.rescaled (stopped.getWidth() * 4, stopped.getHeight() * 4), "sequencer-play-button-stopped");
    // A triangle covers the point left of centre but not the one near the top; a filled disc would
    // cover both.
    EXPECT_TRUE (inkAt (stopped, 0.4f, 0.5f)) << "no play triangle";
    EXPECT_FALSE (inkAt (stopped, 0.6f, 0.15f)) << "above the triangle is filled: a disc, not a glyph";

    player->playState.setValue (1, nullptr);
    const auto playing = image();
    quarn_test::writePicture (playing.rescaled (playing.getWidth() * 4, playing.getHeight() * 4), "sequencer-play-button-playing");
    EXPECT_TRUE (inkAt (playing, 0.35f, 0.5f)) << "no pause bar";
    EXPECT_FALSE (inkAt (playing, 0.5f, 0.5f)) << "the pause bars run together: a disc, not a glyph";
    player->playState.setValue (0, nullptr);
}

TEST_F (TransportFixture, HostDrivenStatesAndTheStandaloneTempo)
{
    EXPECT_FALSE (transport->getHostSyncButton().isVisible()) << "the standalone program never shows host sync";
    EXPECT_TRUE (transport->getTempoField().isVisible());

    application->setWrapperType (1);
    makeTransport();
    player->hostBpmSync.setValue (true, nullptr);
    EXPECT_TRUE (transport->getHostSyncButton().isVisible());
    EXPECT_TRUE (transport->getClockMultiplier().isVisible());
    EXPECT_FALSE (transport->getTempoField().isVisible());

    // Taken after makeTransport, because that call destroyed the earlier view and its controls.
    auto& controls = transport->getPlayControls();
    player->hostPlayState.setValue (1, nullptr);
    EXPECT_FALSE (controls.getPlayButton().isEnabled());
    EXPECT_FALSE (controls.getStopButton().isEnabled());
    EXPECT_TRUE (controls.getPlayButton().getToggleState()) << "play shows the pause state";
    player->hostBpmMultiplier.setValue (2.0, nullptr);
    quarn_test::writePicture (sequencer_test::snapshot (*transport), "sequencer-transport-host-sync");

    // The host's play state is still 1, so the cleared toggle shows that without sync the button
    // no longer follows the host.
    player->hostBpmSync.setValue (false, nullptr);
    EXPECT_TRUE (controls.getPlayButton().isEnabled());
    EXPECT_FALSE (controls.getPlayButton().getToggleState());

    player->playheadBeats.setValue (3.5, nullptr);
    controls.getStopButton().pressFromCaption();
    EXPECT_DOUBLE_EQ ((double) player->playheadBeats.getValue(), 0.0) << "Stop while stopped still rewinds";
}

TEST_F (TransportFixture, ANarrowBarSwapsTheExportTextForTheIcon)
{
    transport->setBounds (0, 0, 1200, 36);
    EXPECT_TRUE (transport->getExportButton().isVisible());
    quarn_test::writePicture (sequencer_test::snapshot (*transport), "sequencer-transport");
    transport->setBounds (0, 0, 420, 36);
    EXPECT_FALSE (transport->getExportButton().isVisible());
    EXPECT_TRUE (transport->getExportIcon().isVisible());
}
