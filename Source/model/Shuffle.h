#pragma once

namespace model
{
/** Moves a tick position within its grid cell by a shuffle amount (0.5 is straight time):
    the first half of every cell is stretched so that its midpoint lands at amount × cell,
    and the second half is squeezed in behind it. The player and the MIDI export both use
    a cell of half a beat.

    The cell must be at least one tick (a cell of at most one beat, and at least 1 ÷ cell
    ticks per beat); outside that, and for an amount that is not a finite number, the
    position comes back unchanged. Results beyond the int range are clamped to it. */
int applyShuffle (int position, int ticksPerBeat, double gridCellBeats, double amount) noexcept;
} // namespace model
