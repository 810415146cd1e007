/*
 * Moves several data values together with one knob. setDataValues records the normalised position
 * of each value as a snapshot; during a drag, applyOffset writes snapshot plus offset to them, and
 * handleDragState wraps the drag in one undo transaction. Entries and valueHandles run in
 * parallel, index by index, and must be changed together. Methods that handle user input drop
 * destroyed values before they touch the entries.
 */
#include "QuarnMultiKnob.h"
#include "QuarnKnob.h"

#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int dialHeight = 38;

float positionOf (const data::DataValue& value)
{
    const auto v = (float) (double) value.getValue();
    const auto* limits = value.getLimits();
    return limits != nullptr ? limits->toNormalised (v) : v;
}
} // namespace

QuarnMultiKnob::QuarnMultiKnob()
{
    addAndMakeVisible (rangeKnob);
    // Lets mouseDoubleClick hear clicks that land on the range knob, which covers the dial.
    rangeKnob.addMouseListener (this, false);
    labelFont = style::fonts::panel (16.0f);
    hoverDetector.addOnHoverChanged (hoverHandles, [this] (bool) { repaint(); });
    rangeKnob.addOnOffsetChanged (knobHandles, [this] (float offset) { applyOffset (offset); }, &ownerTag);
    rangeKnob.addOnDragStateChanged (knobHandles, [this] (bool state) { handleDragState (state); }, &ownerTag);
}

QuarnMultiKnob::~QuarnMultiKnob()
{
    // The hover and knob callbacks capture this, so they are cut before the members go.
    valueHandles.clear();
    knobHandles.clear();
    hoverHandles.clear();
    rangeKnob.removeMouseListener (this);
}

void QuarnMultiKnob::setDataValues (const std::vector<data::DataValue*>& values, data::UndoManager* manager)
{
    // One null in the list rejects the whole call and leaves the previous binding in place.
    if (std::find (values.begin(), values.end(), nullptr) != values.end())
        return;

    undoManager = manager;
    valueHandles.clear();
    entries.clear();
    for (auto* value : values)
    {
        entries.emplace_back (value, 0.0f);
        // The callback does nothing; its handle is there to tell dropDestroyedValues whether the
        // value still exists.
        value->addCallback (valueHandles, [] (juce::var&) {}, &ownerTag);
    }

    takeSnapshots();

    // Starting from the opposite ends lets the first position in 0..1 replace both: 0.2, 0.5 and
    // 0.7 give a range of 0.2 to 0.7.
    auto lowest = 1.0f;
    auto highest = 0.0f;
    for (const auto& [value, snapshot] : entries)
    {
        lowest = juce::jmin (lowest, snapshot);
        highest = juce::jmax (highest, snapshot);
    }
    rangeKnob.setRange (juce::jlimit (-1.0f, 1.0f, lowest), juce::jlimit (-1.0f, 1.0f, highest));
}

void QuarnMultiKnob::clearDataValues()
{
    valueHandles.clear();
    entries.clear();
}

void QuarnMultiKnob::takeSnapshots()
{
    for (auto& [value, snapshot] : entries)
        snapshot = positionOf (*value);
}

void QuarnMultiKnob::dropDestroyedValues()
{
    // Each value's (empty) subscription is cut loose when the value goes; such entries leave.
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (valueHandles[i]->isSubscribed())
            continue;
        entries.erase (entries.begin() + (std::ptrdiff_t) i);
        valueHandles.erase (valueHandles.begin() + (std::ptrdiff_t) i);
    }
}

void QuarnMultiKnob::setLabelText (const juce::String& text)
{
    label = text;
    valueText = text;
    repaint();
}

void QuarnMultiKnob::setArcColour (juce::Colour colour)
{
    rangeKnob.setArcColour (colour);
}

void QuarnMultiKnob::handleDragState (bool isDragging)
{
    dropDestroyedValues();
    dragging = isDragging;
    valueText = isDragging ? "0%" : juce::String();

    if (undoManager != nullptr)
    {
        if (isDragging)
        {
            // Gestures open before the transaction and close after it, so the drag's writes fall
            // inside both.
            for (const auto& entry : entries)
                if (entry.first->isHostParameter())
                    entry.first->setGestureActive (true, &ownerTag);
            dragStep.begin (undoManager, "Set multiple: " + label);
        }
        else
        {
            dragStep.end();
            for (const auto& entry : entries)
                if (entry.first->isHostParameter())
                    entry.first->setGestureActive (false, &ownerTag);
        }
    }

    repaint();
}

void QuarnMultiKnob::applyOffset (float offset)
{
    dropDestroyedValues();
    // Truncated toward zero: 0.256 shows "+25%" and -0.256 shows "-25%", the minus coming from the
    // number itself.
    valueText = (offset > 0.0f ? "+" : "") + juce::String ((int) (offset * 100.0f)) + "%";

    for (const auto& [value, snapshot] : entries)
    {
        // Values are clamped one by one: 0.2 and 0.9 moved by 0.3 become 0.5 and 1.0. Because the
        // snapshots stay untouched, moving back restores the original distance.
        const auto p = juce::jlimit (0.0f, 1.0f, snapshot + offset);
        const auto* limits = value->getLimits();
        value->setValue ((double) (limits != nullptr ? limits->fromNormalised (p) : p), &ownerTag);
    }

    repaint();
}

void QuarnMultiKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    dropDestroyedValues();
    // Double clicks on the caption reach this method too and are ignored. The empty check also
    // protects the front() call at the end.
    if (event.eventComponent != &rangeKnob || entries.empty())
        return;

    {
        const data::ScopedTransaction step (undoManager, "Reset to defaults: " + label);
        for (const auto& entry : entries)
            entry.first->setValue ((double) (float) (double) entry.first->getDefaultValue(), &ownerTag);
    }

    // The defaults become the new base for later offsets, and the range closes to a single point
    // at the first entry's position.
    takeSnapshots();
    rangeKnob.setRange (entries.front().second, entries.front().second);
}

void QuarnMultiKnob::resized()
{
    // As the single knob: the whole caption at the bottom, the dial and its shadow above it.
    const auto captionHeight = QuarnKnob::captionHeightFor (labelFont);
    const auto room = juce::jmax (0, getHeight() - captionHeight);
    const auto dial = juce::jmin (dialSize, room);
    // Height is capped at 38 or the room above the caption, whichever is less. A component
    // narrower than the dial gives a negative x, so it overhangs evenly on both sides.
    rangeKnob.setBounds ((getWidth() - dial) / 2, 0, dial, juce::jmin (dialHeight, room));
    textArea = { 0, getHeight() - captionHeight, getWidth(), captionHeight };
}

void QuarnMultiKnob::paint (juce::Graphics& g)
{
    auto colour = juce::Colour (hoverDetector.isHovered() ? style::colours::text::emphasised : style::colours::text::primary);
    if (! isEnabled())
        colour = juce::Colour (style::colours::outline::normal);

    g.setColour (colour);
    g.setFont (labelFont);
    g.drawText (getShownText(), textArea, juce::Justification::centred, false);
}
} // namespace view
