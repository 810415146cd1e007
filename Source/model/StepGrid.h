#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace model
{
/** The grid resolutions (steps per whole note) the sequencer offers. */
inline constexpr std::array<int, 6> allowedStepResolutions { 12, 16, 24, 32, 48, 64 };
inline constexpr int defaultStepResolution = 16;
inline constexpr int defaultTicksPerBeat = 960;

inline bool isAllowedStepResolution (int resolution) noexcept
{
    return std::find (allowedStepResolutions.begin(), allowedStepResolutions.end(), resolution) != allowedStepResolutions.end();
}

/** The length of one step in beats; an unknown resolution counts as the default one. */
inline double getStepLengthBeats (int resolution) noexcept
{
    return 4.0 / (isAllowedStepResolution (resolution) ? resolution : defaultStepResolution);
}

/** The shortest step of any resolution: no stored length may be shorter than this. */
inline constexpr double finestStepBeats = 4.0 / 64.0;

/** A length of at least one step; not-a-number counts as too short. */
inline double clampLengthToStep (double beats, double stepBeats) noexcept
{
    return std::isfinite (beats) && beats >= stepBeats ? beats : stepBeats;
}
} // namespace model
