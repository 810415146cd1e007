#pragma once

#include "audio/AudioProcessorBase.h"

namespace audio
{
/** Inverts the sign of everything it processes while enabled; each voice owns one. */
class PhaseFlip : public AudioProcessorBase
{
public:
    void process (const AudioBufferRegion& region, const TransportSnapshot* position) override;

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

private:
    bool enabled = false;
};
} // namespace audio
