/*
 * Shows the sound controls of the selected drums as knobs bound directly to the samples' data
 * values. setSamples() fills either the single knobs or the multi-knobs, and mode (0 for none, 1
 * for one sample, 2 for several) tells updateVisibility() which set to show. The Text functions
 * convert between stored values and the text users read and type, in matching pairs. Subscriptions
 * to the selected samples live in selectionHandles and are dropped at each new selection, while
 * valueHandles lasts as long as the component. The compact layout puts two knobs in one cell and
 * lets showAlternate choose between them.
 */
#include "DrumControls.h"

#include "PadIcons.h"
#include "data/BackgroundJob.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
constexpr juce::uint32 switchTrack = 0xff080808;
constexpr float glyphInset = 0.3f;
constexpr float glyphStroke = 2.0f;
constexpr int controlInsetY = 6;
constexpr int gridInsetY = 3;
constexpr float switchTrackRadius = 4.0f;
constexpr float switchThumbRadius = 6.0f;
constexpr int switchWidth = 15;
constexpr int switchHeight = 30;

// Times in seconds. shape() and shapeValue() both use these limits, so text shown by one is read
// back correctly by the other.
constexpr float releaseMin = 0.05f, releaseMax = 1.5f;
constexpr float attackMin = 0.0f, attackMax = 0.2f;
// The lowest stored resonance and the width of its range: the text shows 0.00 at the lowest value
// and 1.00 at about 6.
constexpr float lowestResonance = 0.70710677f;
constexpr float resonanceSpan = 5.2928934f;
// Frequencies are spaced on a logarithmic scale between 20 Hz and 20 kHz, so equal turns of the
// knob give equal musical intervals.
const float logLowest = std::log (20.0f);
const float logHighest = std::log (20000.0f);

// The fixed properties of one knob. value points to a member of model::Sample, so the same entry
// finds the right data value in whichever sample is selected.
struct KnobSpec
{
    const char* caption;
    const char* tooltip;
    const char* helpId;
    data::DataValue model::Sample::*value;
    bool centredArc;
};

// The order must match the Knob enumeration, because entries are looked up both by loop index and
// by names such as gain or shape. The text functions in the constructor follow the same order.
const std::array<KnobSpec, DrumControls::numKnobs> knobSpecs { {
    { "Gain", "Change the volume of the drum.  Center is no change.", "Volume", &model::Sample::gain, false },
    { "Shape", "Turn left to decrease RELEASE, right to increase ATTACK.", "Shape", &model::Sample::shape, true },
    { "Shp Crv", "Adjust the volume curve of the shape control.", "Shape Curve", &model::Sample::shapeCurve, true },
    { "Filter", "Turn left for lowpass, right for highpass.", "Filter", &model::Sample::filter, true },
    { "Flt Res", "Filter Resonance.", "Filter Resonance", &model::Sample::filterResonance, false },
    { "Pitch", "Pitch change in semitones", "Pitch", &model::Sample::pitch, true },
    { "Tune", "Fine tune pitch", "Fine Tune", &model::Sample::pitchFine, true },
    { "Pan", "Pan the sound left or right.", "Pan", &model::Sample::pan, true },
} };

// Rounds as printf does and keeps trailing zeros, so a value keeps the same number of decimals
// while the knob turns.
juce::String fixed (double value, int decimals)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, value);
    return buffer;
}

// The flag says whether the number can be used; infinity and NaN, which the calculations on typed
// text can produce, give false.
std::tuple<bool, float> checked (float value)
{
    return { std::isfinite (value), value };
}

float unitRange (float value)
{
    return juce::jlimit (0.0f, 1.0f, value);
}

// Maps t from 0 to 1 onto the logarithmic range: t = 0.5 gives the square root of 20 * 20000,
// about 632, shown as "632 HZ". From 10 kHz upwards the decimal is dropped.
juce::String frequencyText (float t)
{
    const auto hz = std::exp (logLowest + t * (logHighest - logLowest));
    if (hz < 1000.0f)
        return juce::String ((int) std::floor (hz)) + " HZ";
    return fixed (hz / 1000.0f, hz < 10000.0f ? 1 : 0) + " kHZ";
}

// Both insets are measured from the width: a dial of 40 by 40 leaves an area of 16 by 16, starting
// 12 in from the left and top. Smaller results are held at zero.
juce::Rectangle<float> glyphArea (const juce::Rectangle<int>& dial)
{
    const auto w = (float) dial.getWidth();
    return { (float) dial.getX() + glyphInset * w, (float) dial.getY() + glyphInset * w, juce::jmax (0.0f, w - 2.0f * glyphInset * w),
             juce::jmax (0.0f, (float) dial.getHeight() - 2.0f * glyphInset * w) };
}

void strokeGlyph (juce::Graphics& g, const juce::Path& path)
{
    g.setColour (juce::Colour (style::colours::text::primary));
    g.strokePath (path, juce::PathStrokeType (glyphStroke));
}

// Draws the volume outline over the filled dial, and nothing but the dial in the centre position,
// where the control is off.
void drawShapeGlyph (juce::Graphics& g, const juce::Rectangle<int>& dial, juce::Colour colour, float p)
{
    g.setColour (colour);
    g.fillEllipse (dial.toFloat());
    if (p == 0.5f)
        return;
    const auto a = glyphArea (dial);
    const auto x0 = a.getX(), y0 = a.getY(), W = a.getWidth(), H = a.getHeight();
    juce::Path path;
    path.startNewSubPath (x0, y0 + H);
    if (p > 0.5f)
    {
        // The slope of the attack widens with t: at p = 0.75, t is 0.5 and the line reaches the
        // top halfway across.
        const auto t = 2.0f * (p - 0.5f);
        path.lineTo (x0 + t * W, y0);
        path.lineTo (x0 + W, y0);
        path.lineTo (x0 + W, y0 + H);
    }
    else
    {
        // The release slope grows as p falls: at p = 0.25 the top ends halfway across and the line
        // comes down at three quarters of the width.
        const auto t = 1.0f - 2.0f * p;
        path.lineTo (x0, y0);
        path.lineTo (x0 + W - t * W, y0);
        path.lineTo (x0 + W - t * W / 2.0f, y0 + H);
    }
    strokeGlyph (g, path);
}

void drawFilterGlyph (juce::Graphics& g, const juce::Rectangle<int>& dial, juce::Colour colour, float p)
{
    g.setColour (colour);
    g.fillEllipse (dial.toFloat());
    if (p == 0.5f)
        return;
    const auto a = glyphArea (dial);
    const auto x0 = a.getX(), y0 = a.getY(), W = a.getWidth(), H = a.getHeight();
    juce::Path path;
    if (p > 0.5f)
    {
        // The high-pass curve moves right as p rises. At p = 0.75 it starts a quarter of the way
        // across and is flat from the middle on.
        const auto t = 2.0f * (p - 0.5f);
        path.startNewSubPath (x0 + t * W / 2.0f, y0 + H);
        path.quadraticTo (x0 + t * W / 2.0f, y0, x0 + t * W, y0);
        path.lineTo (x0 + W, y0);
    }
    else
    {
        // Mirror image of the branch above: at p = 0.25 the line is flat up to the middle and
        // reaches the bottom at three quarters of the width.
        const auto t = 1.0f - 2.0f * p;
        path.startNewSubPath (x0, y0);
        path.lineTo (x0 + W - t * W, y0);
        path.quadraticTo (x0 + W - t * W / 2.0f, y0, x0 + W - t * W / 2.0f, y0 + H);
    }
    strokeGlyph (g, path);
}
} // namespace

//==============================================================================
juce::String DrumControls::Text::gain (float v)
{
    // The knob's value is squared before it becomes decibels, so 1 reads "0.00 db" and 0.5 reads
    // "-12.04 db". Zero is caught first because its logarithm is not finite.
    const auto power = (double) v * (double) v;
    if (power == 0.0)
        return "-inf";
    return fixed (juce::jmax (-100.0, 20.0 * std::log10 (power)), 2) + " db";
}

// The lower half shows release, from 50 ms at 0 towards 1500 ms at the centre; the upper half
// shows attack, from 0 to 200 ms. So 0.25 reads "R 775 ms" and 0.75 reads "A 100 ms".
juce::String DrumControls::Text::shape (float v)
{
    if (v == 0.5f)
        return "OFF";
    if (v < 0.5f)
        return "R " + fixed (1000.0 * (releaseMin + (releaseMax - releaseMin) * 2.0 * v), 0) + " ms";
    return "A " + fixed (1000.0 * (attackMin + (attackMax - attackMin) * 2.0 * (v - 0.5)), 0) + " ms";
}

juce::String DrumControls::Text::shapeCurve (float v)
{
    // The curve's sign reads the other way round to the user: positive bends towards release.
    if (v == 0.0f)
        return "LINEAR";
    return (v < 0.0f ? "+" : "-") + fixed (std::abs ((double) v), 1);
}

// Each half of the knob covers the whole frequency range, so 0.25 reads "LP 632 HZ" and 0.75 reads
// "HP 632 HZ".
juce::String DrumControls::Text::filter (float v)
{
    if (v == 0.5f)
        return "OFF";
    if (v < 0.5f)
        return "LP " + frequencyText (2.0f * v);
    return "HP " + frequencyText (2.0f * (v - 0.5f));
}

juce::String DrumControls::Text::filterResonance (float v)
{
    return fixed (((double) v - lowestResonance) / resonanceSpan, 2);
}

juce::String DrumControls::Text::pitch (float v)
{
    // Only the plus sign is added by hand, as the number formatting writes the minus itself.
    return (v > 0.0f ? "+" : "") + fixed (v, 0) + " st";
}

juce::String DrumControls::Text::fineTune (float v)
{
    return (v > 0.0f ? "+" : "") + fixed (v, 0) + " c";
}

// Counts up to 50 on either side and cuts off fractions: 0.25 reads "25L" and 1 reads "50R".
juce::String DrumControls::Text::pan (float v)
{
    if (v == 0.5f)
        return "CENTER";
    if (v < 0.5f)
        return juce::String ((int) ((0.5f - v) * 100.0f)) + "L";
    return juce::String ((int) ((v - 0.5f) * 100.0f)) + "R";
}

std::tuple<bool, float> DrumControls::Text::gainValue (const juce::String& text)
{
    const auto db = text.getFloatValue();
    // Undoes the squaring in gain(): -12.04 gives a power of about 0.25 and so a value of 0.5.
    // Anything at or below -100 becomes silence.
    return checked (db > -100.0f ? std::sqrt (std::pow (10.0f, db * 0.05f)) : 0.0f);
}

// Text beginning with A is an attack time, and other text is a release time, both in milliseconds.
// "A 100 ms" gives 0.5 + 0.5 * 0.1 / 0.2 = 0.75, and "R 775 ms" gives 0.25. Times outside the
// limits move to the nearest one, and a plain 0 switches the control off.
std::tuple<bool, float> DrumControls::Text::shapeValue (const juce::String& text)
{
    const auto t = text.toUpperCase().trim();
    if (t == "0" || t == "0.0")
        return { true, 0.5f };
    const auto seconds = t.trimCharactersAtStart ("AR").trim().getFloatValue() / 1000.0f;
    if (t.startsWith ("A"))
        return checked (0.5f + 0.5f * (juce::jlimit (attackMin, attackMax, seconds) - attackMin) / (attackMax - attackMin));
    return checked (0.5f * (juce::jlimit (releaseMin, releaseMax, seconds) - releaseMin) / (releaseMax - releaseMin));
}

std::tuple<bool, float> DrumControls::Text::shapeCurveValue (const juce::String& text)
{
    // Turns the sign back that shapeCurve() reversed: "+0.5" is stored as -0.5.
    return checked (-text.getFloatValue());
}

std::tuple<bool, float> DrumControls::Text::filterValue (const juce::String& text)
{
    const auto hz = text.getFloatValue();
    // Zero has no logarithm, so it is taken to mean off. Text without a leading number also reads
    // as zero and ends here.
    if (hz == 0.0f)
        return { true, 0.5f };
    // Typed frequencies choose the low-pass side; the knob's range ends at its edges.
    const auto [ok, v] = checked (0.5f * (std::log (hz) - logLowest) / (logHighest - logLowest));
    // A negative frequency makes the logarithm NaN, and ok then refuses it. Only usable values are
    // limited to the range.
    return { ok, ok ? unitRange (v) : v };
}

std::tuple<bool, float> DrumControls::Text::filterResonanceValue (const juce::String& text)
{
    // The inverse of filterResonance(): typing 0.5 stores about 3.35.
    return checked (text.getFloatValue() * resonanceSpan + lowestResonance);
}

std::tuple<bool, float> DrumControls::Text::pitchValue (const juce::String& text)
{
    return checked (text.getFloatValue());
}

std::tuple<bool, float> DrumControls::Text::fineTuneValue (const juce::String& text)
{
    return checked (text.getFloatValue());
}

// Understands "25L", "25R" and signed numbers. An L makes the number negative whether or not a
// minus was typed, so "25L" and "-25" both give 0.25, while "25" and "25R" give 0.75.
std::tuple<bool, float> DrumControls::Text::panValue (const juce::String& text)
{
    if (text == "0" || text == "0.0")
        return { true, 0.5f };
    const auto t = text.toUpperCase();
    float v;
    if (t.endsWith ("R"))
        v = t.trimCharactersAtEnd ("R").trimCharactersAtStart ("-").trim().getFloatValue() / 100.0f + 0.5f;
    else if (t.endsWith ("L"))
        v = ("-" + t.trimCharactersAtEnd ("L").trimCharactersAtStart ("-").trim()).getFloatValue() / 100.0f + 0.5f;
    else
        v = t.getFloatValue() / 100.0f + 0.5f;
    const auto [ok, value] = checked (v);
    // Limits usable positions to the knob's range, so "80R" ends at 1, fully right.
    return { ok, ok ? unitRange (value) : value };
}

//==============================================================================
DrumControls::DrumControls (data::DataValue& alternateValue, data::UndoManager& undo)
    : showAlternate (&alternateValue), undoManager (&undo)
{
    data::assertMessageThread();
    setTitle ("Drum Controls");

    using TextFunction = juce::String (*) (float);
    using ValueFunction = std::tuple<bool, float> (*) (const juce::String&);
    // Both arrays are indexed together with knobSpecs, so a new knob needs an entry at the same
    // place in each of them.
    const std::array<TextFunction, numKnobs> texts { Text::gain, Text::shape, Text::shapeCurve, Text::filter,
                                                     Text::filterResonance, Text::pitch, Text::fineTune, Text::pan };
    const std::array<ValueFunction, numKnobs> values { Text::gainValue, Text::shapeValue, Text::shapeCurveValue, Text::filterValue,
                                                       Text::filterResonanceValue, Text::pitchValue, Text::fineTuneValue, Text::panValue };

    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        auto knob = std::make_unique<QuarnKnob> (dialSize, knobSpecs[i].tooltip);
        knob->setLabelText (knobSpecs[i].caption);
        knob->setTitle (knobSpecs[i].caption);
        knob->setComponentID (juce::String ("Drum ") + knobSpecs[i].caption);
        knob->setBipolar (knobSpecs[i].centredArc);
        addAndMakeVisible (*knob);
        knob->setValueToTextFunction (texts[i]);
        // Copies the function pointer into the lambda, since the array itself ends with the
        // constructor.
        knob->setTextToValueFunction ([parse = values[i]] (juce::String& text) { return parse (text); });
        knobs[i] = std::move (knob);
    }
    knobs[shape]->setCustomDrawFunction (drawShapeGlyph);
    knobs[filter]->setCustomDrawFunction (drawFilterGlyph);
    // The other two glyphs depend on p alone. This one also needs the selected sample's shape,
    // which is why it captures this.
    knobs[shapeCurve]->setCustomDrawFunction ([this] (juce::Graphics& g, const juce::Rectangle<int>& dial, juce::Colour colour, float p)
                                              { drawShapeCurveGlyph (g, dial, colour, p); });

    for (auto& multi : multiKnobs)
        multi = std::make_unique<QuarnMultiKnob>();

    // Each column names its main knob, its alternate, and the multi-knobs for both. These are
    // plain pointers to objects owned by knobs and multiKnobs, so both arrays must be filled first
    // and must not be replaced later. Gain and pan have no alternate.
    columns = { { { knobs[gain].get(), nullptr, multiKnobs[gain].get(), nullptr },
                  { knobs[shape].get(), knobs[shapeCurve].get(), multiKnobs[shape].get(), multiKnobs[shapeCurve].get() },
                  { knobs[filter].get(), knobs[filterResonance].get(), multiKnobs[filter].get(), multiKnobs[filterResonance].get() },
                  { knobs[pitch].get(), knobs[fineTune].get(), multiKnobs[pitch].get(), multiKnobs[fineTune].get() },
                  { knobs[pan].get(), nullptr, multiKnobs[pan].get(), nullptr } } };

    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        multiKnobs[i]->setLabelText (knobSpecs[i].caption);
        multiKnobs[i]->setTitle (juce::String ("Multiple ") + knobSpecs[i].caption);
        multiKnobs[i]->setArcColour (juce::Colours::white);
        addAndMakeVisible (*multiKnobs[i]);
    }

    lockButton = std::make_unique<IconButton> (makePadIcon (PadIcon::lock, false), "Lock these control settings when pressing 'New Kit'");
    lockButton->setToggleable (true);
    lockButton->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colours::white, juce::Colour (style::colours::icon::pressedHover));
    lockButton->setTitle ("Lock Controls");
    addAndMakeVisible (*lockButton);

    alternateSwitch.setColours (juce::Colour (switchTrack), juce::Colour (switchTrack), juce::Colour (style::colours::text::primary),
                                juce::DropShadow (juce::Colour (style::colours::shade::glow), 4, {}));
    alternateSwitch.setTitle ("Alternate Controls");
    // The switch follows the shared value only if that value already holds a boolean. The two
    // functions translate between true or false and switch positions 1 or 0.
    if (showAlternate->getValue().isBool())
        alternateSwitch.attachToDataValue (
            showAlternate, [] (juce::var& v) { return v.isBool() && (bool) v ? 1 : 0; }, [] (int position) { return juce::var (position > 0); });
    addAndMakeVisible (alternateSwitch);

    layoutTwoRows();
    alternateSwitch.setVisible (compact);
    // Nothing is selected yet, so the controls start disabled until setSamples() brings a sample
    // that is loaded.
    setControlsEnabled (false);
    lockButton->setEnabled (false);

    showAlternate->addCallback (valueHandles, [this] (juce::var& v) { updateVisibility ((bool) v); }, &ownerToken);
}

DrumControls::~DrumControls()
{
    // The callbacks capture this and use the widgets, so they are removed first. After that, the
    // knobs let go of data values that belong to the samples.
    selectionHandles.clear();
    valueHandles.clear();
    for (auto& knob : knobs)
        knob->attachToDataValue (nullptr, nullptr);
    for (auto& multi : multiKnobs)
        multi->clearDataValues();
}

// Binds the controls to the given samples. The pointers are kept for later use, so each sample
// must stay alive until the next call to setSamples() or clearSamples().
void DrumControls::setSamples (const std::vector<model::Sample*>& selection)
{
    // Clearing first releases the old samples' values from both sets of knobs and sets mode to 0.
    // An empty selection can therefore stop right after it.
    clearSamples();
    if (selection.empty())
        return;

    samples = selection;
    selectionHandles.clear();
    const auto alternate = (bool) showAlternate->getValue();

    if (samples.size() == 1)
    {
        auto* sample = samples.front();
        if (mode != 1)
        {
            mode = 1;
            updateVisibility (alternate);
        }
        // The member pointer in each spec picks the data value out of this sample, so one loop
        // binds the complete set of knobs.
        for (size_t i = 0; i < (size_t) numKnobs; ++i)
            knobs[i]->attachToDataValue (&(sample->*knobSpecs[i].value), undoManager);
        // The spec marks gain as one-sided, but with a single sample its arc is drawn from the
        // centre, where its tooltip places no change.
        knobs[gain]->setBipolar (true);

        // Path and loading progress both decide whether the sample can be edited, so a change in
        // either one checks the state again.
        sample->samplePath.addCallback (selectionHandles, [this] (juce::var&) { updateEnabledState(); }, &ownerToken);
        sample->loadProgress.addCallback (selectionHandles, [this] (juce::var&) { updateEnabledState(); }, &ownerToken);
        sample->sampleColour.addCallback (selectionHandles, [this] (juce::var& v) { recolour (v); }, &ownerToken);
        sample->lockControlsDuringRandomize.addCallback (selectionHandles,
                                                         [this] (juce::var& v) { lockButton->setToggleState ((bool) v, false, false); },
                                                         &ownerToken);
        lockButton->addOnClick (selectionHandles, [this] (bool locked) { setLocked (locked); });
        // Whether the curve knob can be used depends on the shape value, so it has to follow each
        // change of shape.
        sample->shape.addCallback (selectionHandles, [this] (juce::var&) { updateShapeCurveEnablement(); }, &ownerToken);
        return;
    }

    if (mode != 2)
    {
        mode = 2;
        updateVisibility (alternate);
    }
    for (size_t i = 0; i < (size_t) numKnobs; ++i)
    {
        // Gathers the same control from each selected sample, so that one multi-knob edits them
        // together.
        std::vector<data::DataValue*> values;
        for (auto* sample : samples)
            values.push_back (&(sample->*knobSpecs[i].value));
        multiKnobs[i]->setDataValues (values, undoManager);
    }
    for (auto* sample : samples)
    {
        sample->samplePath.addCallback (selectionHandles, [this] (juce::var&) { updateEnabledState(); }, &ownerToken);
        sample->loadProgress.addCallback (selectionHandles, [this] (juce::var&) { updateEnabledState(); }, &ownerToken);
    }
    // The button shows the lock state of the first sample only, whereas a click writes the new
    // state to all of them through setLocked().
    samples.front()->lockControlsDuringRandomize.addCallback (
        selectionHandles, [this] (juce::var& v) { lockButton->setToggleState ((bool) v, false, false); }, &ownerToken);
    lockButton->addOnClick (selectionHandles, [this] (bool locked) { setLocked (locked); });
}

// Drops the callbacks before the sample list and the bindings, so nothing here still reacts to the
// old samples while they are being released.
void DrumControls::clearSamples()
{
    selectionHandles.clear();
    samples.clear();
    if (mode != 0)
    {
        mode = 0;
        updateVisibility ((bool) showAlternate->getValue());
    }
    for (auto& knob : knobs)
        knob->attachToDataValue (nullptr, nullptr);
    for (auto& multi : multiKnobs)
        multi->clearDataValues();
    setControlsEnabled (false);
    lockButton->setEnabled (false);
}

// One set of knobs shows at a time, chosen by mode, and none in mode 0. The wide layout shows both
// rows; the compact one shows either the main or the alternate knobs, so the gain and pan cells
// are empty while the alternates are shown.
void DrumControls::updateVisibility (bool alternate)
{
    for (const auto& column : columns)
    {
        const auto showMain = ! compact || ! alternate;
        const auto showAlternateRow = ! compact || alternate;
        column.main->setVisible (mode == 1 && showMain);
        if (column.alternate != nullptr)
            column.alternate->setVisible (mode == 1 && showAlternateRow);
        column.mainMulti->setVisible (mode == 2 && showMain);
        if (column.alternateMulti != nullptr)
            column.alternateMulti->setVisible (mode == 2 && showAlternateRow);
    }
}

void DrumControls::setControlsEnabled (bool enabled)
{
    for (const auto& column : columns)
        for (juce::Component* widget : { (juce::Component*) column.main, (juce::Component*) column.alternate,
                                         (juce::Component*) column.mainMulti, (juce::Component*) column.alternateMulti })
            if (widget != nullptr)
                widget->setEnabled (enabled);
    alternateSwitch.setEnabled (enabled);
    setEnabled (enabled);
    // Must come after setEnabled(), since updateShapeCurveEnablement() returns early while the
    // component is disabled. It may then turn the curve knob off again.
    if (enabled)
        updateShapeCurveEnablement();
    repaint();
}

void DrumControls::updateShapeCurveEnablement()
{
    if (samples.size() != 1 || ! isEnabled())
        return;
    const auto& shapeValue = samples.front()->shape;
    // At its default the shape control is off and a curve would change nothing, so the knob is
    // enabled only once shape has moved away. This applies to a single sample only.
    knobs[shapeCurve]->setEnabled ((float) shapeValue.getValue() != (float) shapeValue.getDefaultValue());
    knobs[shapeCurve]->repaint();
}

void DrumControls::updateEnabledState()
{
    // A sample counts when it has a path and a loaded buffer. One such sample is enough to enable
    // the controls for the whole selection, and an empty selection gives false.
    const auto ready = std::any_of (samples.begin(), samples.end(), [] (model::Sample* s)
                                    { return s->samplePath.getValue().toString().isNotEmpty() && s->loadedBuffer != nullptr; });
    setControlsEnabled (ready);
    // The lock button belongs to no column, so setControlsEnabled() does not switch it along with
    // the knobs.
    lockButton->setEnabled (ready);
}

// The text holds a hexadecimal ARGB colour, and empty text falls back to the primary text colour.
// Only the single knobs change; the multi-knobs keep their white arcs.
void DrumControls::recolour (const juce::var& colourText)
{
    const auto text = colourText.toString();
    const auto colour = text.isEmpty() ? juce::Colour (style::colours::text::primary) : juce::Colour ((juce::uint32) text.getHexValue64());
    for (const auto& column : columns)
        for (auto* knob : { column.main, column.alternate })
            if (knob != nullptr)
                knob->setArcColour (colour);
}

void DrumControls::setLocked (bool locked)
{
    // One transaction covers the loop, so a single undo restores the lock state of all the
    // selected samples.
    const data::ScopedTransaction step (undoManager, locked ? "Lock drum controls" : "Unlock drum controls");
    for (auto* sample : samples)
        sample->lockControlsDuringRandomize.setValue (locked, &ownerToken);
}

// Draws a glyph for one sample only, because the direction of the curve comes from that sample's
// shape.
void DrumControls::drawShapeCurveGlyph (juce::Graphics& g, const juce::Rectangle<int>& dial, juce::Colour colour, float p)
{
    if (samples.size() != 1)
        return;
    g.setColour (colour);
    g.fillEllipse (dial.toFloat());
    const auto a = glyphArea (dial);
    const auto x0 = a.getX(), y0 = a.getY(), W = a.getWidth(), H = a.getHeight();
    // Above the centre the shape is an attack and the line rises from bottom left to top right;
    // otherwise it falls from top left to bottom right.
    const auto attack = (float) samples.front()->shape.getValue() > 0.5f;
    const juce::Point<float> start = attack ? juce::Point<float> (x0, y0 + H) : juce::Point<float> (x0 + W, y0 + H);
    const juce::Point<float> end = attack ? juce::Point<float> (x0 + W, y0) : juce::Point<float> (x0, y0);
    juce::Path path;
    path.startNewSubPath (start);
    // The control point slides between two opposite corners. At p = 0.5 it lies in the middle of
    // the line, which is then straight; towards 1 the curve sags, and towards 0 it bulges upwards.
    path.quadraticTo (start.x + (end.x - start.x) * p, y0 + H * p, end.x, end.y);
    strokeGlyph (g, path);
}

void DrumControls::setCompactLayout (bool shouldBeCompact)
{
    if (shouldBeCompact == compact)
        return;
    // compact has to change before showAlternate is written, because the callback on that value
    // runs updateVisibility(), which reads it.
    compact = shouldBeCompact;
    alternateSwitch.setVisible (compact);
    // No owner of this value's subscriptions writes it, so every view follows, this one included.
    static const char resetSender = 0;
    showAlternate->setValue (false, &resetSender);
    resized();
}

std::vector<std::unique_ptr<HelpItem_Base>> DrumControls::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Lock Controls", lockButton.get()));
    // This is the order in which the help entries are listed, which differs from the order of the
    // knobs. The items receive plain pointers to widgets that this component owns.
    for (auto knob : { gain, pan, shape, shapeCurve, filter, filterResonance, pitch, fineTune })
        items.push_back (std::make_unique<HelpItem> (knobSpecs[(size_t) knob].helpId, knobs[(size_t) knob].get()));
    return items;
}

void DrumControls::resized()
{
    if (compact)
        layoutCompact();
    else
        layoutTwoRows();
}

void DrumControls::layoutTwoRows()
{
    // The constructor calls this before the component has a size; there is nothing to place until
    // resized() runs with real bounds.
    if (getWidth() == 0 || getHeight() == 0)
        return;
    const auto m = (float) (getWidth() - numColumns * cellWidth) / 2.0f;
    const std::array<std::array<Knob, 4>, 2> rows { { { gain, shape, filter, pitch }, { pan, shapeCurve, filterResonance, fineTune } } };
    for (int r = 0; r < 2; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // A knob of the grid holds its whole dial above its whole caption.
            const juce::Rectangle<int> cell ((int) ((float) (cellWidth * c) + m), cellHeight * r + gridInsetY, cellWidth,
                                             cellHeight - 2 * gridInsetY);
            // The single knob and the multi-knob share the same cell, since updateVisibility()
            // never shows both.
            knobs[(size_t) rows[(size_t) r][(size_t) c]]->setBounds (cell);
            multiKnobs[(size_t) rows[(size_t) r][(size_t) c]]->setBounds (cell);
        }
    }
    const auto s = Style::getInstance()->smallIconSize;
    // Centres the button on the border between the two rows.
    lockButton->setBounds (0, cellHeight - s / 2, s, s);
}

void DrumControls::layoutCompact()
{
    const auto m = (float) (getWidth() - numColumns * cellWidth) / 2.0f;
    // Heights below 13 would leave nothing, or less than nothing, between the two insets of 6, so
    // the cell height becomes 0. A height of 13 leaves 1.
    const auto height = getHeight() < 13 ? 0 : getHeight() - 2 * controlInsetY;
    for (int i = 0; i < numColumns; ++i)
    {
        const juce::Rectangle<int> cell ((int) ((float) (cellWidth * i) + m), controlInsetY, cellWidth, height);
        const auto& column = columns[(size_t) i];
        // All widgets of a column get the same bounds. This works because in the compact layout
        // updateVisibility() shows at most one of them.
        for (juce::Component* widget : { (juce::Component*) column.main, (juce::Component*) column.alternate,
                                         (juce::Component*) column.mainMulti, (juce::Component*) column.alternateMulti })
            if (widget != nullptr)
                widget->setBounds (cell);
    }
    const auto s = Style::getInstance()->smallIconSize;
    lockButton->setBounds (0, (getHeight() - s) / 2, s, s);
    alternateSwitch.setThumbRange (switchTrackRadius, switchThumbRadius);
    alternateSwitch.setBounds (getWidth() - switchWidth, (getHeight() - switchHeight) / 2, switchWidth, switchHeight);
}

void DrumControls::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (! compact)
    {
        // Each groove is a dark line with a light one below it, 2 pixels in all, so the bottom one
        // starts at h - 2.
        for (auto y : { 0, h - 2 })
        {
            g.setColour (juce::Colour (style::colours::outline::grooveDark));
            g.fillRect (0, y, w, 1);
            g.setColour (juce::Colour (style::colours::outline::grooveLight));
            g.fillRect (0, y + 1, w, 1);
        }
    }
    // The vertical grooves are h - 2 high, so at a height of 2 or less there is nothing left to
    // draw.
    if (h - 1 <= 1)
        return;
    for (int k = 1; k <= 4; ++k)
    {
        // Uses the same centring margin as the layout functions, so the grooves fall on the cell
        // edges at multiples of cellWidth.
        const auto x = (int) ((float) (w - numColumns * cellWidth) / 2.0f + (float) (k * cellWidth));
        g.setColour (juce::Colour (style::colours::outline::grooveDark));
        g.fillRect (x, 1, 1, h - 2);
        g.setColour (juce::Colour (style::colours::outline::grooveLight));
        g.fillRect (x + 1, 1, 1, h - 2);
    }
}
} // namespace view
