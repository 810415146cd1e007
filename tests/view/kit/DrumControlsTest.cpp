// The per-drum knobs: the texts they show and read, which knobs show in which mode and
// layout, when they are usable, and the lock over several pads.
#include "SampleDetailsFixtures.h"
#include "support/TestHelpers.h"
#include "view/StyleSheet.h"
#include "view/kit/DrumControls.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
using Text = view::DrumControls::Text;

// One row of the value-to-text table: the function is called with the value and must give exactly
// this text, so spacing, sign and number of decimals all count.
struct ShownCase
{
    juce::String (*function) (float);
    float value;
    const char* text;
};

// The opposite direction: typed text goes in, and the function must accept it and return the
// expected value.
struct TypedCase
{
    // The first element tells whether the text was accepted, the second is the knob value. A
    // refused text is recognised by the flag, not by a special value.
    std::tuple<bool, float> (*function) (const juce::String&);
    const char* text;
    float value;
};

// The panel is built once for each test on a fresh root and laid out at the size of the two-row
// grid. Tests pick pads with setSamples and then change the pads directly, so they also check that
// the panel follows its pads.
struct Controls : public ::testing::Test
{
    Controls()
    {
        stage.addAndMakeVisible (controls);
        controls.setBounds (0, 0, 320, 110);
    }

    // The body of a destructor runs before the members are destroyed, so the panel lets go of the
    // pads while both the panel and the root still exist.
    ~Controls() override { controls.clearSamples(); }

    // Declared before the panel because the panel is constructed from the root's switch property
    // and undo manager. Members are destroyed in reverse order, so the root also outlives the
    // panel.
    kit_test::KitRoot root;
    kit_test::Stage stage;
    view::DrumControls controls { root.application->showAlternateControls, root.undo() };
};
} // namespace

TEST (DrumControlText, ValuesReadAsTheKnobsShowThem)
{
    // Gain reads as 40 * log10(value): 2.0 gives 12.04 db and 0.5 gives -12.04 db. Each half of
    // the filter knob covers 20 Hz to 20 kHz logarithmically: 0.25 is halfway through the low-pass
    // half, 20 * 1000^0.5 = 632 Hz. The curve's sign is flipped in its text, so -0.5 reads +0.5,
    // and resonance maps 0.7071 to 6 onto 0.00 to 1.00.
    const std::vector<ShownCase> cases {
        { Text::gain, 0.0f, "-inf" },          { Text::gain, 1.0f, "0.00 db" },         { Text::gain, 2.0f, "12.04 db" },
        { Text::gain, 0.5f, "-12.04 db" },     { Text::pan, 0.0f, "50L" },              { Text::pan, 1.0f, "50R" },
        { Text::pan, 0.5f, "CENTER" },         { Text::pan, 0.495f, "0L" },             { Text::filter, 0.0f, "LP 20 HZ" },
        { Text::filter, 0.25f, "LP 632 HZ" },  { Text::filter, 0.3f, "LP 1.3 kHZ" },    { Text::filter, 0.75f, "HP 632 HZ" },
        { Text::filter, 1.0f, "HP 20 kHZ" },   { Text::filter, 0.5f, "OFF" },           { Text::shape, 0.0f, "R 50 ms" },
        { Text::shape, 1.0f, "A 200 ms" },     { Text::shape, 0.5f, "OFF" },            { Text::shapeCurve, 0.0f, "LINEAR" },
        { Text::shapeCurve, 0.65f, "-0.6" },   { Text::shapeCurve, -0.5f, "+0.5" },     { Text::filterResonance, 0.70710677f, "0.00" },
        { Text::filterResonance, 6.0f, "1.00" }, { Text::pitch, 12.0f, "+12 st" },      { Text::pitch, -12.0f, "-12 st" },
        { Text::pitch, 0.0f, "0 st" },         { Text::fineTune, 50.0f, "+50 c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value), juce::String (c.text)) << c.text;
}

TEST (DrumControlText, TypedTextGivesTheValue)
{
    // The rows invert the formulas of the shown texts: -6 db is 10^(-6/40) = 0.7079, and 2000 Hz
    // is log(2000/20) / log(1000) / 2 = 1/3. For pan a letter decides the side and overrides the
    // sign, so -25R is 0.75, while a bare 10 counts to the right, 0.5 + 10/100 = 0.6. An attack of
    // 100 ms out of 200 lands halfway up the upper half, at 0.75.
    const std::vector<TypedCase> cases {
        { Text::gainValue, "-inf", 0.0f },      { Text::gainValue, "0", 1.0f },             { Text::gainValue, "-6", 0.70794576f },
        { Text::panValue, "25L", 0.25f },       { Text::panValue, "-25R", 0.75f },          { Text::panValue, "10", 0.6f },
        { Text::panValue, "0", 0.5f },          { Text::filterValue, "2000", 1.0f / 3.0f }, { Text::filterValue, "HP 500", 0.5f },
        { Text::shapeValue, "A 100", 0.75f },   { Text::shapeValue, "R 50", 0.0f },         { Text::shapeValue, "0", 0.5f },
        { Text::shapeValue, "5000", 0.5f },     { Text::shapeCurveValue, "-0.6", 0.6f },    { Text::shapeCurveValue, "+0.5", -0.5f },
        { Text::filterResonanceValue, "1", 6.0f }, { Text::pitchValue, "7", 7.0f },         { Text::fineTuneValue, "-30", -30.0f },
    };
    for (const auto& c : cases)
    {
        const auto [ok, value] = c.function (c.text);
        EXPECT_TRUE (ok) << c.text;
        // Logarithms and float division leave small rounding errors, so values are compared with a
        // tolerance, unlike the texts above.
        EXPECT_NEAR (value, c.value, 1.0e-5f) << c.text;
    }
    // Round trip through both directions: 2000 becomes 1/3, and 20 * 1000^(2/3) is 2000 again,
    // shown in kHz with one decimal.
    EXPECT_EQ (Text::filter (std::get<1> (Text::filterValue ("2000"))), "LP 2.0 kHZ");
    // A time far outside the range is accepted but lands on the centre, so the knob then reads
    // OFF.
    EXPECT_EQ (Text::shape (std::get<1> (Text::shapeValue ("5000"))), "OFF");
}

TEST (DrumControlText, TextThatReadsAsNaNOrInfinityIsIgnored)
{
    // 1e999 is beyond the range of a double. Such text must be refused through the flag, because
    // an infinite value would otherwise reach the pad's property.
    for (auto function : { Text::gainValue, Text::pitchValue, Text::fineTuneValue, Text::shapeCurveValue, Text::filterResonanceValue,
                           Text::panValue, Text::filterValue })
        EXPECT_FALSE (std::get<0> (function ("1e999")));
    EXPECT_TRUE (std::get<0> (Text::gainValue ("-inf"))) << "minus infinity decibels is silence";
    EXPECT_FALSE (std::get<0> (Text::filterValue ("-50"))) << "no logarithm of a negative frequency";
}

TEST_F (Controls, KnobsShowByModeAndLayout)
{
    // One selection and layout, with the knobs expected to be visible in each of the two sets:
    // singles for one pad, multis for several.
    struct Case
    {
        std::vector<int> pads;
        bool compact, alternate;
        std::vector<view::DrumControls::Knob> singles, multis;
    };
    using K = view::DrumControls;
    const std::vector<K::Knob> all { K::gain, K::shape, K::shapeCurve, K::filter, K::filterResonance, K::pitch, K::fineTune, K::pan };
    const std::vector<K::Knob> main { K::gain, K::shape, K::filter, K::pitch, K::pan };
    const std::vector<K::Knob> alternate { K::shapeCurve, K::filterResonance, K::fineTune };
    // With no pad nothing shows. The wide layout shows all eight knobs, while the compact one
    // splits them into five main and three alternate knobs. The pads are not loaded here:
    // visibility depends on the selection and the layout, not on whether a pad is usable.
    const std::vector<Case> cases {
        { {}, false, false, {}, {} },         { { 1 }, false, false, all, {} },     { { 1, 2 }, false, false, {}, all },
        { { 1 }, true, false, main, {} },     { { 1 }, true, true, alternate, {} }, { { 1, 2 }, true, true, {}, alternate },
        { { 1, 2 }, true, false, {}, main },
    };
    for (const auto& c : cases)
    {
        // The layout is set before the switch, because entering the compact layout turns the
        // switch off and would undo a value set earlier.
        controls.setCompactLayout (c.compact);
        root.application->showAlternateControls.setValue (c.alternate, nullptr);
        std::vector<model::Sample*> selection;
        for (auto p : c.pads)
            selection.push_back (&root.pad (p));
        controls.setSamples (selection);
        for (auto knob : all)
        {
            const auto single = std::find (c.singles.begin(), c.singles.end(), knob) != c.singles.end();
            const auto multi = std::find (c.multis.begin(), c.multis.end(), knob) != c.multis.end();
            // Both sets are checked for every knob, so a single knob left visible under a multi
            // selection, or the reverse, fails too.
            EXPECT_EQ (controls.getKnob (knob).isVisible(), single) << c.pads.size() << c.compact << c.alternate << " knob " << knob;
            EXPECT_EQ (controls.getMultiKnob (knob).isVisible(), multi) << c.pads.size() << c.compact << c.alternate << " knob " << knob;
        }
    }
}

TEST_F (Controls, EnteringTheCompactLayoutTurnsTheSwitchOff)
{
    // Switched on first, so that the change to the compact layout has something to reset.
    root.application->showAlternateControls.setValue (true, nullptr);
    controls.setCompactLayout (true);
    EXPECT_FALSE ((bool) root.application->showAlternateControls.getValue());
    EXPECT_TRUE (controls.getAlternateSwitch().isVisible());
    controls.setCompactLayout (false);
    EXPECT_FALSE (controls.getAlternateSwitch().isVisible());
}

TEST_F (Controls, APadWithoutPathOrBufferLeavesThePanelDisabled)
{
    // The pad is selected before it has a sample: its knobs are shown, but the panel and the lock
    // are disabled.
    controls.setSamples ({ &root.pad (0) });
    EXPECT_FALSE (controls.isEnabled());
    EXPECT_TRUE (controls.getKnob (view::DrumControls::gain).isVisible());
    EXPECT_FALSE (controls.getLockButton().isEnabled());

    // Loading happens after the selection and setSamples is not called again, so the panel has to
    // notice the change in the pad itself.
    details_test::fakeLoad (root.pad (0), "/somewhere/kick.wav");
    EXPECT_TRUE (controls.isEnabled());
    EXPECT_TRUE (controls.getLockButton().isEnabled());

    // The empty pad comes first, so looking only at the first pad of the selection would give the
    // wrong answer.
    controls.setSamples ({ &root.pad (5), &root.pad (0) });
    EXPECT_TRUE (controls.isEnabled()) << "one usable pad of several is enough";
    controls.clearSamples();
    EXPECT_FALSE (controls.isEnabled());
    EXPECT_EQ (controls.getMode(), 0);
}

TEST_F (Controls, ShapeCurveIsUsableOnlyOffTheShapeCentre)
{
    details_test::fakeLoad (root.pad (0), "/somewhere/kick.wav");
    controls.setSamples ({ &root.pad (0) });
    // The loaded pad's shape has not been touched yet, and the curve knob must start out disabled.
    EXPECT_FALSE (controls.getKnob (view::DrumControls::shapeCurve).isEnabled());
    // The values are set without an undo manager, straight on the pad. The panel must react to the
    // property, both when it leaves 0.5 and when it returns there.
    root.pad (0).shape.setValue (0.7, nullptr);
    EXPECT_TRUE (controls.getKnob (view::DrumControls::shapeCurve).isEnabled());
    root.pad (0).shape.setValue (0.5, nullptr);
    EXPECT_FALSE (controls.getKnob (view::DrumControls::shapeCurve).isEnabled());
}

TEST_F (Controls, TheLockOverThreePadsIsOneUndoStep)
{
    for (int p : { 2, 3, 4 })
        details_test::fakeLoad (root.pad (p), "/somewhere/kick.wav");
    // Only the first of the three pads is locked, so the selection is mixed. No undo manager is
    // passed, so this preparation adds no undo step.
    root.pad (2).lockControlsDuringRandomize.setValue (true, nullptr);
    controls.setSamples ({ &root.pad (2), &root.pad (3), &root.pad (4) });
    EXPECT_TRUE (controls.getLockButton().getToggleState()) << "the first pad's flag";

    // Unlocking first brings all three pads to the same state and records a step of its own.
    // Locking then records a second step on top of it.
    controls.getLockButton().setToggleState (false, true, true);
    controls.getLockButton().setToggleState (true, true, true);
    EXPECT_EQ (root.lastUndoName(), "Lock drum controls");
    for (int p : { 2, 3, 4 })
        EXPECT_TRUE ((bool) root.pad (p).lockControlsDuringRandomize.getValue());
    // A single undo must unlock all three pads. One step per pad would leave some of them locked.
    root.undo().undo();
    for (int p : { 2, 3, 4 })
        EXPECT_FALSE ((bool) root.pad (p).lockControlsDuringRandomize.getValue());
    // The earlier unlock step is on top again, which shows that the undo took back exactly one
    // step.
    EXPECT_EQ (root.lastUndoName(), "Unlock drum controls");
}

TEST_F (Controls, SingleKnobsTakeThePadColour)
{
    details_test::fakeLoad (root.pad (0), "/somewhere/kick.wav", "ff8040c0");
    controls.setSamples ({ &root.pad (0) });
    // The pad's colour text is hexadecimal with alpha first, so ff8040c0 is the same colour as
    // 0xff8040c0. It is read from the inner slider, where the dial gets its fill.
    EXPECT_EQ (controls.getKnob (view::DrumControls::pan).getSlider().findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xff8040c0));
    // The colour changes while the pad stays selected, so the slider must be recoloured without
    // another setSamples.
    root.pad (0).sampleColour.setValue ("", nullptr);
    EXPECT_EQ (controls.getKnob (view::DrumControls::pan).getSlider().findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffd0d2d6));
}

TEST_F (Controls, TheTwoRowGridNeedsASize)
{
    // A panel of its own, because the fixture's has already been given a size.
    view::DrumControls empty { root.application->showAlternateControls, root.undo() };
    EXPECT_TRUE (empty.getKnob (view::DrumControls::gain).getBounds().isEmpty());
    empty.setBounds (0, 0, 320, 110);
    // At 110 pixels each row is 55 high, and 3 pixels above and below leave 49 for the knob. The
    // second row therefore starts at 55 + 3 = 58, with pan directly under gain.
    EXPECT_EQ (empty.getKnob (view::DrumControls::gain).getBounds(), juce::Rectangle<int> (10, 3, 60, 49));
    EXPECT_EQ (empty.getKnob (view::DrumControls::pan).getBounds(), juce::Rectangle<int> (10, 58, 60, 49));
    // The lock is centred on the panel's height, 45 + 20 / 2 = 55, at the left edge. It overlaps
    // the lower left corner of the gain knob's bounds.
    EXPECT_EQ (empty.getLockButton().getBounds(), juce::Rectangle<int> (0, 45, 20, 20));
}

// A caption is drawn in its font's full height: inside its knob, so that no descender is cut,
// and below the dial, so that the dial and its shadow never sit on the words.
TEST_F (Controls, EveryCaptionLiesWholeBelowItsDial)
{
    using K = view::DrumControls;
    const std::vector<K::Knob> all { K::gain, K::shape, K::shapeCurve, K::filter, K::filterResonance, K::pitch, K::fineTune, K::pan };
    // Rounded up, since caption areas are whole pixels and a fraction lost here would let a
    // slightly too short caption pass.
    const auto fontHeight = (int) std::ceil (view::style::fonts::panel (16.0f).getHeight());
    struct Case { bool compact, alternate; int height; std::vector<int> pads; const char* picture; };
    // The grid is tested at 110 pixels and the compact row at 60, for both kinds of knob. The last
    // field names the picture written for the case.
    for (const auto& c : { Case { false, false, 110, { 1 }, "drum-controls-grid" }, Case { true, false, 60, { 1 }, "drum-controls-row" },
                           Case { true, true, 60, { 1 }, "drum-controls-row-alternate" }, Case { false, false, 110, { 1, 2 }, "drum-controls-grid-multi" },
                           Case { true, true, 60, { 1, 2 }, "drum-controls-row-alternate-multi" } })
    {
        controls.setCompactLayout (c.compact);
        root.application->showAlternateControls.setValue (c.alternate, nullptr);
        controls.setBounds (0, 0, 320, c.height);
        std::vector<model::Sample*> selection;
        for (auto p : c.pads)
            selection.push_back (&root.pad (p));
        controls.setSamples (selection);
        for (auto knob : all)
        {
            juce::Component* shown = nullptr;
            juce::Rectangle<int> caption, dial;
            if (auto& single = controls.getKnob (knob); single.isVisible())
            {
                shown = &single;
                caption = single.getCaptionArea();
                dial = single.getDialArea();
            }
            else if (auto& multi = controls.getMultiKnob (knob); multi.isVisible())
            {
                shown = &multi;
                caption = multi.getCaptionArea();
                dial = multi.getDialArea();
            }
            // Knobs that this layout hides in both sets have no caption to check.
            if (shown == nullptr)
                continue;
            const auto name = juce::String (c.picture) + " " + shown->getTitle();
            EXPECT_GE (caption.getHeight(), fontHeight) << name;
            EXPECT_EQ (dial.getWidth(), view::DrumControls::dialSize) << name << ": the panel's knobs have room for the whole dial";
            EXPECT_TRUE (shown->getLocalBounds().contains (caption)) << name << " caption " << caption.toString();
            // The dial's disc is as tall as it is wide.
            EXPECT_LE (dial.getY() + dial.getWidth(), caption.getY()) << name << " dial " << dial.toString() << " caption " << caption.toString();
        }
        // The expectations above do not stop the test, so the picture is written even when a
        // caption is misplaced, and can be looked at.
        quarn_test::writePicture (quarn_test::renderComponent (controls, controls.getWidth(), controls.getHeight()), c.picture);
    }
}

// A value wider than its knob's box ("-8.99 db" fills all but a few pixels of a 60-pixel cell,
// and the lock beside the gain knob takes some of it) is narrowed into the box whole: drawn at
// its size it lost its end at the box's edge, and read as a value it is not.
TEST_F (Controls, AValueShownUnderTheMouseIsShownWholeInsideItsKnob)
{
    details_test::fakeLoad (root.pad (1), "/somewhere/kick.wav", "ff8040c0");
    // The inverse of the gain text: 10^(-8.99/40) is about 0.596, which reads -8.99 db.
    root.pad (1).gain.setValue (std::pow (10.0, -8.99 / 40.0), nullptr);
    controls.setSamples ({ &root.pad (1) });
    auto& knob = controls.getKnob (view::DrumControls::gain);
    ASSERT_TRUE (knob.isVisible());
    // Narrowed to 48 pixels around its centre, so that the text is certainly wider than the
    // caption. The assertion on the string width below confirms it.
    knob.setBounds (knob.getBounds().withSizeKeepingCentre (48, knob.getHeight()));

    // Hovering makes the knob show its value in place of the caption, so the mouse event is handed
    // to the hover detector directly.
    knob.getHoverDetector().mouseEnter (kit_test::mouseEvent (knob, {}, knob.getLocalBounds().getCentre().toFloat()));
    ASSERT_EQ (knob.getDisplayedText(), "-8.99 db");
    ASSERT_GT (view::style::fonts::panel (16.0f).getStringWidthFloat ("-8.99 db"), (float) knob.getCaptionArea().getWidth())
        << "the value must be wider than its knob";
    const auto whole = quarn_test::renderComponent (knob, knob.getWidth(), knob.getHeight());
    quarn_test::writePicture (quarn_test::renderComponent (controls, controls.getWidth(), controls.getHeight()),
                              "drum-controls-gain-value-shown");

    // The same value without its last letter. If the knob's edge cut the text off, the missing b
    // could go unnoticed and both pictures could be equal; a text drawn whole must differ. The
    // first picture is taken before this change.
    knob.setValueToTextFunction ([] (float) { return juce::String ("-8.99 d"); });
    ASSERT_EQ (knob.getDisplayedText(), "-8.99 d");
    const auto cut = quarn_test::renderComponent (knob, knob.getWidth(), knob.getHeight());
    EXPECT_TRUE (toolkit_test::differ (whole, cut)) << "the value loses its end at the knob's edge";

    // The picture has the knob's size, so caption rows serve directly as pixel rows. Any
    // non-transparent pixel in the first or last column of those rows means that the text touches
    // the edge.
    auto inkOnTheEdges = 0;
    for (int y = knob.getCaptionArea().getY(); y < knob.getCaptionArea().getBottom(); ++y)
        for (const auto x : { 0, whole.getWidth() - 1 })
            inkOnTheEdges += whole.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (inkOnTheEdges, 0) << "the value runs over its knob's edges";
}
