/*
 * Shows a sample's start, fades and end as four draggable handles joined by lines over a waveform.
 * The sample's values arrive through callbacks into a local array of points, from which
 * updateHandlePositions places the handles; paint then draws its lines between the handles'
 * centres. A drag runs the other way, from pixel to time to the sample's value. Handles are placed
 * only once a sample, a positive length and nonnegative end times are present, and the waveform
 * area has to be set for them to land correctly.
 */
#include "view/toolkit/EnvelopeDisplay.h"

#include "data/UndoManager.h"
#include "model/Sample.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float lighten = 0.71428573f;
constexpr juce::uint8 lineAlpha = 0xcc;
constexpr float lineThickness = 3.0f;
constexpr float lineOverhang = 0.75f;
// Half the line thickness, so a vertical line at the very edge of the clip region is not cut.
constexpr float clipMargin = 1.5f;

const std::array<const char*, EnvelopeDisplay::numHandles> handleNames { "Sample start", "Fade in", "Fade out",
                                                                          "Sample end" };
// Start and end sit at the bottom and the two fade points at the top, which gives the envelope its
// trapezoid shape.
constexpr std::array<float, EnvelopeDisplay::numHandles> handleLevels { 0.0f, 1.0f, 1.0f, 0.0f };

// Moves a channel towards white by shrinking its distance from 255: 0 becomes 72, and 255 stays
// 255.
juce::uint8 lightened (juce::uint8 c)
{
    return static_cast<juce::uint8> (static_cast<int> (255.0f - static_cast<float> (255 - c) * lighten));
}

// Maps a handle's index to the sample value it edits. The order matches handleNames and
// handleLevels, and index 3 takes the default branch.
data::DataValue& regionValue (model::Sample& s, int index)
{
    switch (index)
    {
        case 0: return s.sampleStart;
        case 1: return s.fadeInEnd;
        case 2: return s.fadeOutStart;
        default: return s.sampleEnd;
    }
}

// Below one second the value is cut to whole milliseconds: 0.25 gives "250ms", while 1.5 gives
// "1.500s".
juce::String labelFor (const juce::String& name, float value)
{
    if (value < 1.0f)
        return name + ": " + juce::String (static_cast<int> (value * 1000.0f)) + "ms";
    return name + ": " + juce::String (value, 3) + "s";
}
} // namespace

EnvelopeDisplay::EnvelopeDisplay (data::UndoManager& undoManagerToUse) : undoManager (undoManagerToUse)
{
    for (int i = 0; i < numHandles; ++i)
    {
        points[static_cast<size_t> (i)].level = handleLevels[static_cast<size_t> (i)];
        auto& handle = *handles.emplace_back (std::make_unique<EnvelopeDisplayHandle> (*this, i, handleNames[static_cast<size_t> (i)]));
        addAndMakeVisible (handle);
    }
}

// The sample's callbacks capture this object, so they are dropped before the handles they would
// touch.
EnvelopeDisplay::~EnvelopeDisplay()
{
    sampleHandles.clear();
    onTextChanged = nullptr;
    onHoverChanged = nullptr;
    hoveredHandle = nullptr;
    handles.clear();
}

void EnvelopeDisplay::setSample (model::Sample* s)
{
    if (s == sample)
        return;

    // Unsubscribes from the old sample before any state changes, so its updates can no longer
    // reach this display.
    sampleHandles.clear();

    if (activeIndex != -1)
    {
        handles[static_cast<size_t> (activeIndex)]->setActive (false, true);
        activeIndex = -1;
    }

    // With no hovered handle, the label update sends an empty text and so clears the old sample's
    // label.
    hoveredHandle = nullptr;
    updateHandleLabels();

    sample = s;
    if (sample != nullptr)
        subscribeTo (*sample);
    else
        colour = juce::Colour (style::colours::accent::alert);

    valid = sample != nullptr && static_cast<double> (sample->sampleEnd.getValue()) >= 0.0
            && static_cast<double> (sample->fadeOutStart.getValue()) >= 0.0;
    repaint();
}

void EnvelopeDisplay::subscribeTo (model::Sample& s)
{
    s.sampleColour.addCallback (
        sampleHandles,
        [this] (juce::var& v) {
            // The colour is stored as hexadecimal text with alpha first. For example, "ff000000"
            // becomes an opaque grey with 72 in each channel.
            const auto c = juce::Colour (static_cast<juce::uint32> (v.toString().getHexValue32()));
            colour = juce::Colour (lightened (c.getRed()), lightened (c.getGreen()), lightened (c.getBlue()), c.getAlpha());
            for (auto& handle : handles)
                handle->setColour (colour);
            repaint();
        },
        &ownerTag);

    // Each callback captures its own index, so one loop serves all four values. Any change moves
    // the handles at once.
    for (int i = 0; i < numHandles; ++i)
        regionValue (s, i).addCallback (
            sampleHandles,
            [this, i] (juce::var& v) {
                points[static_cast<size_t> (i)].time = static_cast<float> (static_cast<double> (v));
                points[static_cast<size_t> (i)].level = handleLevels[static_cast<size_t> (i)];
                updateHandlePositions();
            },
            &ownerTag);
}

void EnvelopeDisplay::setLength (float seconds)
{
    length = seconds;
    updateHandlePositions();
}

void EnvelopeDisplay::setWaveformArea (juce::Rectangle<int> newArea)
{
    area = newArea;
    updateHandlePositions();
}

void EnvelopeDisplay::setOnTextChanged (std::function<void (const juce::String&)> callback)
{
    onTextChanged = std::move (callback);
    if (onTextChanged)
        updateHandleLabels();
}

void EnvelopeDisplay::setOnHoverChanged (std::function<void (bool)> callback)
{
    onHoverChanged = std::move (callback);
    if (onHoverChanged)
        onHoverChanged (hoverState);
}

void EnvelopeDisplay::updateHandlePositions()
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths, before the division below.
    if (! (length > 0.0f))
        return;

    valid = sample != nullptr && static_cast<double> (sample->sampleEnd.getValue()) >= 0.0
            && static_cast<double> (sample->fadeOutStart.getValue()) >= 0.0;
    if (! valid)
        return;

    auto* parent = getParentComponent();
    for (size_t i = 0; i < handles.size(); ++i)
    {
        const auto& point = points[i];
        // Times past the end are held at the right edge. With an area starting at 10 and 200 wide,
        // a time of 1 in a length of 4 lands at 60.
        const auto x = static_cast<int> (juce::jmin (point.time / length, 1.0f) * static_cast<float> (area.getWidth())
                                         + static_cast<float> (area.getX()));
        const auto y = static_cast<int> ((1.0f - point.level) * static_cast<float> (area.getHeight())
                                         + static_cast<float> (area.getY()));
        auto& handle = *handles[i];
        handle.setCentrePosition (x, y);
        if (parent != nullptr)
            handle.setVisible (area.getX() <= x + getX() && x + getX() <= parent->getWidth() - area.getX());
    }
    repaint();
}

// Limits only the fade-out and end points, and only in the local copy; the sample's own values are
// not written.
void EnvelopeDisplay::clampEndPointsToLength()
{
    for (size_t i = 2; i < points.size(); ++i)
        if (points[i].time > length)
            points[i].time = length;
}

void EnvelopeDisplay::updateHandleLabels()
{
    if (hoveredHandle == nullptr)
    {
        if (onTextChanged)
            onTextChanged ({});
        return;
    }

    clampEndPointsToLength();
    const auto index = hoveredHandle->getIndex();
    // The fade handles show durations, the other two show positions. A start of 0.5 and a fade-in
    // end of 0.75 read "250ms" on the fade-in handle.
    const auto value = index == 1   ? points[1].time - points[0].time
                       : index == 2 ? points[3].time - points[2].time
                                    : points[static_cast<size_t> (index)].time;
    if (onTextChanged)
        onTextChanged (labelFor (hoveredHandle->getName(), value));
}

int EnvelopeDisplay::indexOfHandle (const EnvelopeDisplayHandle* handle) const
{
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].get() == handle)
            return static_cast<int> (i);
    return -1;
}

// The inverse of the placement in updateHandlePositions: x = 60 in an area starting at 10 and 200
// wide, with length 4, gives 1 second. An area without width gives 0 instead of dividing by zero.
float EnvelopeDisplay::timeForX (int x) const
{
    if (area.getWidth() <= 0)
        return 0.0f;
    return static_cast<float> (x - area.getX()) / static_cast<float> (area.getWidth()) * length;
}

float EnvelopeDisplay::levelForY (int y) const
{
    if (area.getHeight() <= 0)
        return 0.0f;
    return 1.0f - static_cast<float> (y - area.getY()) / static_cast<float> (area.getHeight());
}

bool EnvelopeDisplay::canEdit() const noexcept
{
    return ! area.isEmpty() && length > 0.0f && std::isfinite (length);
}

// Keeps at most one handle active by switching off the others, then records which one a drag will
// move.
void EnvelopeDisplay::handlePressed (EnvelopeDisplayHandle& handle)
{
    for (auto& other : handles)
        if (other.get() != &handle && other->isActive())
            other->setActive (false, false);
    activeIndex = handle.getIndex();
}

void EnvelopeDisplay::handleHoverChanged (EnvelopeDisplayHandle& handle, bool hovered)
{
    hoverState = hovered;
    if (onHoverChanged)
        onHoverChanged (hovered);
    // Remembered on leaving as well as entering, so the last label stays until another handle is
    // hovered or the sample changes.
    hoveredHandle = &handle;
    updateHandleLabels();
}

void EnvelopeDisplay::writeTime (int index, float time)
{
    // The local point is set directly, so the placement after a drag does not depend on the value
    // calling back.
    points[static_cast<size_t> (index)].time = time;
    if (sample != nullptr)
        regionValue (*sample, index).setValue (static_cast<double> (time), &ownerTag);
}

void EnvelopeDisplay::dragActiveHandleTo (int x)
{
    if (activeIndex == -1 || ! canEdit())
        return;

    clampEndPointsToLength();

    const auto centreX = [this] (int i) { return handles[static_cast<size_t> (i)]->getBounds().getCentreX(); };
    const auto s = centreX (0), fi = centreX (1), fo = centreX (2), e = centreX (3);
    auto g = juce::jlimit (area.getX(), area.getRight(), x);

    switch (activeIndex)
    {
        case 0:
            // The fade-in moves along with the start, so its end must not pass the fade-out. With
            // start 10, fade-in end 30 and fade-out 100, a drag to 95 stops at 80.
            if (g + (fi - s) > fo)
                g = fo - (fi - s);
            break;
        case 1: g = juce::jmin (juce::jmax (g, s), fo); break;
        case 2: g = juce::jmin (juce::jmax (g, fi), e); break;
        default:
            // The mirror case: the fade-out moves with the end. With fade-in end 30, fade-out 100
            // and end 120, a drag to 40 stops at 50.
            if (fo + (g - e) < fi)
                g = fi + (e - fo);
            break;
    }

    const auto time = timeForX (g);
    // Taken before writeTime overwrites the old time, because the neighbouring fade point is
    // shifted by the same amount.
    const auto diff = time - points[static_cast<size_t> (activeIndex)].time;
    writeTime (activeIndex, time);

    // The limits keep the fade-in end from falling before the start, and the fade-out start from
    // passing the end.
    if (activeIndex == 0)
        writeTime (1, juce::jmax (points[0].time, points[1].time + diff));
    else if (activeIndex == 3)
        writeTime (2, juce::jmin (points[3].time, points[2].time + diff));

    updateHandlePositions();
}

void EnvelopeDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (sample == nullptr || ! event.mods.isLeftButtonDown())
        return;
    sample->onAuditionRequested.call (&ownerTag);
    sample->onPlayed.call (&ownerTag);
}

void EnvelopeDisplay::paint (juce::Graphics& g)
{
    if (sample == nullptr || handles.empty())
        return;

    if (auto* parent = getParentComponent())
        g.reduceClipRegion (juce::roundToInt (static_cast<float> (area.getX() - getX()) - clipMargin), 0,
                            juce::roundToInt (static_cast<float> (parent->getWidth() - 2 * area.getX()) + 2.0f * clipMargin),
                            getHeight());

    g.setColour (colour.withAlpha (lineAlpha));
    for (size_t i = 0; i < handles.size(); ++i)
    {
        const auto& handle = *handles[i];
        const auto centre = handle.getBounds().toFloat().getCentre();
        // Only the first and last handles get a vertical line, which runs past the area by three
        // quarters of a handle's width at both ends.
        if (i == 0 || i + 1 == handles.size())
        {
            const auto overhang = lineOverhang * static_cast<float> (handle.getWidth());
            g.drawLine (centre.x, static_cast<float> (area.getY()) - overhang, centre.x,
                        static_cast<float> (area.getBottom()) + overhang, lineThickness);
        }
        if (i + 1 < handles.size())
        {
            const auto next = handles[i + 1]->getBounds().toFloat().getCentre();
            g.drawLine ({ centre, next }, lineThickness);
        }
    }
}

void EnvelopeDisplay::resized()
{
    // The waveform area is not recalculated here; a new one has to come through setWaveformArea.
    updateHandlePositions();
}
} // namespace view
