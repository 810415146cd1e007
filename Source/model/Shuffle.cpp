#include "Shuffle.h"

#include <cmath>
#include <limits>

namespace model
{
namespace
{
    int clampToInt (double value) noexcept
    {
        constexpr auto lowest = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        return (int) (value < lowest ? lowest : (value > highest ? highest : value));
    }
} // namespace

int applyShuffle (int position, int ticksPerBeat, double gridCellBeats, double amount) noexcept
{
    const auto cellsPerBeat = 1.0 / gridCellBeats;

    // Also rejects NaN: every comparison with it is false.
    if (! (cellsPerBeat >= 1.0 && cellsPerBeat <= (double) std::numeric_limits<int>::max())
        || ! std::isfinite (amount))
        return position;

    const int cellTicks = ticksPerBeat / (int) cellsPerBeat;

    if (cellTicks < 1 || amount == 0.5)
        return position;

    // % keeps the sign of the dividend, as the cell arithmetic expects for negative positions.
    const int intoCell = position % cellTicks;
    const auto cellStart = (double) position - (double) intoCell;

    if ((double) intoCell / (double) cellTicks <= 0.5)
        return clampToInt (cellStart + std::trunc (2.0 * amount * (double) intoCell));

    return clampToInt (cellStart + (double) cellTicks
                       - std::trunc (2.0 * (1.0 - amount) * (double) (cellTicks - intoCell)));
}
} // namespace model
