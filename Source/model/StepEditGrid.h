#pragma once

#include "model/StepGrid.h"

#include <vector>

namespace model
{
/** The steps of a sequencer channel's note editor over the beats it shows: the step a beat
    falls in, the ticks a note on a step covers, and the steps a mirrored edit reaches. */
struct StepEditGrid
{
    int ticksPerBeat = defaultTicksPerBeat;
    int stepsPerBeat = 4;
    double visibleStart = 0.0;
    double visibleEnd = 8.0;
    /** A mirrored edit repeats every this many beats; 0 is off. */
    int mirrorPeriod = 0;

    int getNumVisibleSteps() const noexcept;
    int stepAtBeat (double beat) const noexcept;
    int stepStartTick (int step) const noexcept;

    /** The last tick of the note that fills a step. */
    int noteEndTick (int step) const noexcept;

    /** The other steps a mirrored edit of this one reaches: the same place in each period of
        the visible range, in as many whole periods as the range holds. */
    std::vector<int> mirroredSteps (int step) const;

    /** The length in steps a channel's length handle snaps to when dragged this many steps
        from the start: the nearest step boundary, never less than one step. */
    static int snapLengthSteps (float stepsFromStart) noexcept;
};
} // namespace model
