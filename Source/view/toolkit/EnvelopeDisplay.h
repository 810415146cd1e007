#pragma once

#include "view/toolkit/EnvelopeDisplayHandle.h"
#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace data
{
class UndoManager;
}

namespace model
{
class Sample;
}

namespace view
{
/** The played region of one sample drawn over its waveform: handles for the sample start,
    the fade-in end, the fade-out start and the sample end, joined by the envelope line.
    Dragging a handle writes the sample's region values (seconds) in one undo step per drag.
    The owner places it over the waveform, sets the length and the waveform's area, and
    must show another sample (or none) before the shown one is destroyed. */
class EnvelopeDisplay final : public juce::Component
{
public:
    static constexpr int numHandles = 4;

    struct Point
    {
        float time = 0.0f;
        float level = 0.0f;
        float curve = 1.0f;
    };

    explicit EnvelopeDisplay (data::UndoManager& undoManager);
    ~EnvelopeDisplay() override;

    void setSample (model::Sample* sample);
    model::Sample* getSample() const noexcept { return sample; }

    void setLength (float seconds);
    void setWaveformArea (juce::Rectangle<int> newArea);

    void setOnTextChanged (std::function<void (const juce::String&)> callback);
    void setOnHoverChanged (std::function<void (bool)> callback);

    void updateHandlePositions();
    void updateHandleLabels();

    int indexOfHandle (const EnvelopeDisplayHandle* handle) const;
    EnvelopeDisplayHandle& getHandle (int index) { return *handles[static_cast<size_t> (index)]; }
    const Point& getPoint (int index) const { return points[static_cast<size_t> (index)]; }
    int getActiveIndex() const noexcept { return activeIndex; }
    juce::Colour getColour() const noexcept { return colour; }
    bool isValid() const noexcept { return valid; }

    /** Zero while the waveform area is empty. */
    float timeForX (int x) const;
    float levelForY (int y) const;

    /** Whether a drag can map to a time: a positive length and a non-empty waveform area. */
    bool canEdit() const noexcept;

    data::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** Called by a handle: makes it the active one. */
    void handlePressed (EnvelopeDisplayHandle& handle);

    /** Called by a handle's hover detector. */
    void handleHoverChanged (EnvelopeDisplayHandle& handle, bool hovered);

    /** Moves the active handle's centre towards x (display pixels), keeping the handle
        order, and writes the resulting times to the sample. */
    void dragActiveHandleTo (int x);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void clampEndPointsToLength();
    void writeTime (int index, float time);
    void subscribeTo (model::Sample& s);

    data::UndoManager& undoManager;
    std::array<Point, numHandles> points;
    std::vector<std::unique_ptr<EnvelopeDisplayHandle>> handles;
    int activeIndex = -1;
    float length = -1.0f;
    juce::Rectangle<int> area;
    model::Sample* sample = nullptr;
    bool valid = false;
    juce::Colour colour { 0xffff0000 };
    EnvelopeDisplayHandle* hoveredHandle = nullptr;
    bool hoverState = false;
    std::function<void (const juce::String&)> onTextChanged;
    std::function<void (bool)> onHoverChanged;
    data::CallbackHandles sampleHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeDisplay)
};
} // namespace view
