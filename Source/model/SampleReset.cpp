/*
 * Puts a sample slot back to its defaults, either its sound or region alone or the slot as a
 * whole. Clearing uses the two narrower resets under one sender token, then drops the loaded audio
 * and the features, which are not data values.
 */
#include "Sample.h"

namespace model
{
namespace
{
/** setValue notifies even when the value is already at its default, unlike resetToDefault. */
void setToDefault (data::DataValue& value, const void* sender)
{
    value.setValue (value.getDefaultValue(), sender);
}
} // namespace

void Sample::resetSoundToDefaults (const void* sender)
{
    for (auto* value : { &gain, &shape, &shapeCurve, &filter, &filterResonance, &pitch, &pitchFine, &pan })
        setToDefault (*value, sender);

    // The mixed list works because it holds pointers to the common value type, so switches such as
    // the pitch snap reset like the numbers.
    for (auto* value : { &randomizeVelocity, &randomizePan, &randomizeShape, &randomizeFilter, &randomizePitch,
                         &randomizeTime, &randomizePanMirrorStereo, &velocityModGain, &velocityModPan,
                         &velocityModShape, &velocityModFilter, &velocityModPitch, &velocityModPitchSnap,
                         &velocityModTime })
        value->resetToDefault (sender);

    for (auto* value : { &noteResponse, &release, &phaseFlip, &reverse })
        setToDefault (*value, sender);
}

void Sample::resetRegionToDefaults (const void* sender)
{
    for (auto* value : { &sampleStart, &fadeInEnd, &fadeOutStart, &sampleEnd })
        setToDefault (*value, sender);
}

void Sample::clear()
{
    const auto* sender = getSenderToken();

    resetRegionToDefaults (sender);
    // Must precede the path reset, whose listeners may read this flag.
    playSelectedSoundOnChange.setValue (false, sender);

    for (auto* value : { &libraryUuid, &sampleIndex, &samplePath, &sampleColour, &chokeGroup, &mute,
                         &sampleCategory, &soloState, &loadProgress })
        setToDefault (*value, sender);

    playSelectedSoundOnChange.setValue (false, sender);
    quality.setValue (0, sender);
    resetSoundToDefaults (sender);

    setToDefault (lockControlsDuringRandomize, sender);
    setToDefault (isLockedFromRandom, sender);

    loadedBuffer = nullptr;
    // An empty vector stands for features not computed, so a similarity search cannot compare the
    // sound that has gone.
    featureVector.clear();
}
} // namespace model
