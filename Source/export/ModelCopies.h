#pragma once

#include <memory>

namespace model
{
class DrumKit;
class SequenceClip;
} // namespace model

namespace export_
{
/** Detached copies that a render thread can own and change while the live model goes on.
    Null when the copy cannot be built. Message thread. */
std::unique_ptr<model::SequenceClip> copyClip (const model::SequenceClip& clip);
std::unique_ptr<model::DrumKit> copyDrumKit (const model::DrumKit& kit);

/** Writes the tempo the clip plays at live into the copy's "bpm_original": the clip player's
    host tempo times its multiplier while it follows the host, else its own tempo. A clip
    without a player keeps its stored tempo. */
void applyEffectiveTempo (const model::SequenceClip& liveClip, model::SequenceClip& copy);
} // namespace export_
