/*
 * Converts between beats, steps and ticks for a note editor, and finds the steps a mirrored edit
 * repeats on.
 */
#include "StepEditGrid.h"

namespace model
{
int StepEditGrid::getNumVisibleSteps() const noexcept
{
    return static_cast<int> (stepsPerBeat * (visibleEnd - visibleStart));
}

int StepEditGrid::stepAtBeat (double beat) const noexcept
{
    // Rounds down, not towards zero: at 4 steps per beat, beat -0.1 is step -1.
    return static_cast<int> (std::floor (stepsPerBeat * beat));
}

int StepEditGrid::stepStartTick (int step) const noexcept
{
    return step * ticksPerBeat / stepsPerBeat;
}

int StepEditGrid::noteEndTick (int step) const noexcept
{
    return stepStartTick (step) + ticksPerBeat / stepsPerBeat - 1;
}

std::vector<int> StepEditGrid::mirroredSteps (int step) const
{
    std::vector<int> steps;
    if (mirrorPeriod <= 0)
        return steps;

    const int period = stepsPerBeat * mirrorPeriod;
    const int count = (static_cast<int> (stepsPerBeat * visibleEnd) - static_cast<int> (stepsPerBeat * visibleStart)) / period;
    // The second % keeps the base in 0..period-1 for negative steps. Over beats 0 to 8 with 4
    // steps per beat and a mirror period of 2, step 5 gives 13, 21 and 29.
    const int base = ((step % period) + period) % period;
    for (int i = 0; i < count; ++i)
        if (const int k = base + i * period; k != step)
            steps.push_back (k);
    return steps;
}

int StepEditGrid::snapLengthSteps (float stepsFromStart) noexcept
{
    return std::max (1, static_cast<int> (std::floor (stepsFromStart + 0.5f)));
}
} // namespace model
