#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A framework slider that reports the start and stop of each drag, wheel step or reset. */
class JuceKnobWithStartStopCallbacks : public juce::Slider
{
public:
    void setDragStartCallback (std::function<void()> callback) { dragStart = std::move (callback); }
    void setDragStopCallback (std::function<void()> callback) { dragStop = std::move (callback); }

    void startedDragging() override
    {
        if (dragStart)
            dragStart();
    }

    void stoppedDragging() override
    {
        if (dragStop)
            dragStop();
    }

private:
    std::function<void()> dragStart;
    std::function<void()> dragStop;
};
} // namespace view
