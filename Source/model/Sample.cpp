/*
 * Defines the values of one sample slot with their defaults and ranges, upgrades stored slots, and
 * resets, restores or empties a slot. The constructor registers the values with the data group,
 * and the later methods write those same values, passing a sender with each change so that
 * listeners can tell who made it. The loaded audio and the feature vector are plain members beside
 * the values, so the methods that change them assign them directly.
 */
#include "Sample.h"
#include "data/InputGuard.h"

namespace model
{
namespace
{
std::unique_ptr<data::Limits> range (float start, float end, float interval)
{
    // Each call makes a new object, because the unique_ptr hands its ownership on and two values
    // cannot share one.
    return std::make_unique<data::Limits> (start, end, interval);
}


/** setValue notifies even when the value is already at its default, unlike resetToDefault. */
void setToDefault (data::DataValue& value, const void* sender)
{
    value.setValue (value.getDefaultValue(), sender);
}

// Stored before the envelope shape's lower half was remapped.
constexpr int shapeRemapVersion = 2021030200;

// Fills the flag argument where a range follows, since the range can only be given after it.
constexpr int undoable = 0;
} // namespace

// A value takes its id and default, then, where needed, an undo flag and a range. The reset
// methods and clear go back to these defaults, so changing one here also changes what they leave
// behind. The resonance default is the same float as the lower end of its range and so lies
// exactly on the limit; a rounded 0.7071 would fall below it.
Sample::Sample()
    : DataGroup (ids::sample::type, currentSchemaVersion),
      loadProgress (ids::sample::loadProgress, 0.0, data::notUndoable),
      libraryUuid (ids::sample::libraryUuid, juce::String()),
      sampleIndex (ids::sample::sampleIndex, -1),
      samplePath (ids::sample::samplePath, juce::String()),
      sampleColour (ids::sample::sampleColour, juce::String()),
      sampleCategory (ids::sample::sampleCategory, juce::String()),
      playSelectedSoundOnChange (ids::sample::playSelectedSoundOnChange, false, data::notUndoable),
      isLockedFromRandom (ids::sample::isLockedFromRandom, false),
      gain (ids::sample::gain, 1.0, undoable, range (0.0f, 2.0f, 0.001f)),
      shape (ids::sample::shape, 0.5),
      filter (ids::sample::filter, 0.5),
      pitch (ids::sample::pitch, 0.0, undoable, range (-24.0f, 24.0f, 1.0f)),
      pan (ids::sample::pan, 0.5),
      shapeCurve (ids::sample::shapeCurve, static_cast<double> (0.65f), undoable, range (-1.0f, 1.0f, 0.01f)),
      filterResonance (ids::sample::filterResonance, static_cast<double> (0.70710677f), undoable, range (0.70710677f, 6.0f, 0.01f)),
      pitchFine (ids::sample::pitchFine, 0.0, undoable, range (-100.0f, 100.0f, 0.01f)),
      mute (ids::sample::mute, false),
      soloState (ids::sample::soloState, notSoloed),
      lockControlsDuringRandomize (ids::sample::lockControlsDuringRandomize, false),
      audioOutputChannel (ids::sample::audioOutputChannel, 0),
      fixedVelocity (ids::sample::fixedVelocity, false),
      noteResponse (ids::sample::noteResponse, triggerResponse),
      release (ids::sample::release, 0.25, undoable, range (0.001f, 1.5f, 0.001f)),
      sampleStart (ids::sample::sampleStart, 0.0),
      fadeInEnd (ids::sample::fadeInEnd, 0.0),
      fadeOutStart (ids::sample::fadeOutStart, 14400.0),
      sampleEnd (ids::sample::sampleEnd, 14400.0),
      reverse (ids::sample::reverse, false),
      phaseFlip (ids::sample::phaseFlip, false),
      chokeGroup (ids::sample::chokeGroup, -1),
      randomizeVelocity (ids::sample::randomizeVelocity, 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizePan (ids::sample::randomizePan, 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeShape (ids::sample::randomizeShape, 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeFilter (ids::sample::randomizeFilter, 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizePitch (ids::sample::randomizePitch, 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeTime (ids::sample::randomizeTime, 0.0, undoable, range (0.0f, 250.0f, 1.0f)),
      randomizePanMirrorStereo (ids::sample::randomizePanMirrorStereo, false),
      velocityModGain (ids::sample::velocityModGain, 1.0, undoable, range (0.0f, 1.0f, 0.0001f)),
      velocityModPan (ids::sample::velocityModPan, 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModShape (ids::sample::velocityModShape, 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModFilter (ids::sample::velocityModFilter, 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModPitch (ids::sample::velocityModPitch, 0.0, undoable, range (-12.0f, 12.0f, 0.0001f)),
      velocityModPitchSnap (ids::sample::velocityModPitchSnap, true),
      velocityModTime (ids::sample::velocityModTime, 0.0, undoable, range (-250.0f, 250.0f, 1.0f)),
      midiOverrideNote (ids::sample::midiOverrideNote, -1),
      quality (ids::sample::quality, fullQuality)
{
    // The same eight values come first in resetSoundToDefaults; a parameter added here usually
    // belongs there and in restoreFrom too.
    for (auto* parameter : { &gain, &shape, &shapeCurve, &filter, &filterResonance, &pitch, &pitchFine, &pan })
        parameter->setHostParameter (true);

    // Load progress is a passing state of the slot: it is registered with false where the values
    // below get true, and it is not undoable.
    addDataValue (&loadProgress, false);

    // Registration is by address and by hand, so a value added to the class must be listed here as
    // well as initialised above.
    for (auto* value : { &libraryUuid, &sampleIndex, &samplePath, &sampleColour, &sampleCategory,
                         &playSelectedSoundOnChange, &isLockedFromRandom, &gain, &shape, &filter, &pitch,
                         &pan, &shapeCurve, &filterResonance, &pitchFine, &mute, &soloState,
                         &lockControlsDuringRandomize, &audioOutputChannel, &fixedVelocity, &noteResponse,
                         &release, &sampleStart, &fadeInEnd, &fadeOutStart, &sampleEnd, &reverse, &phaseFlip,
                         &chokeGroup, &randomizeVelocity, &randomizePan, &randomizeShape, &randomizeFilter,
                         &randomizePitch, &randomizeTime, &randomizePanMirrorStereo, &velocityModGain,
                         &velocityModPan, &velocityModShape, &velocityModFilter, &velocityModPitch,
                         &velocityModPitchSnap, &velocityModTime, &midiOverrideNote, &quality })
        addDataValue (value, true);
}

Sample::~Sample() = default;

juce::String Sample::getDescription() const
{
    static const juce::String description ("A sample in the Drum Kit. This represents an audio file of a drum or "
                                           "oneshot sample that is triggered for playback.\n\nCHILDREN: NONE");
    return description;
}

void Sample::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    // Emptied first, so that every way out of the method leaves no message.
    message = {};

    // Only a slot stored with exactly this version is upgraded. A missing version reads as 0, and
    // such a slot keeps both its shape and its version.
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) != shapeRemapVersion)
        return;

    // The envelope shape's lower half was compressed; older projects keep their sound.
    const auto oldShape = static_cast<float> (static_cast<double> (stored.getProperty (ids::sample::shape, 0.5)));

    // A missing shape reads as 0.5 and so is not written.
    if (oldShape < 0.5f)
    {
        // The 0.05 added and taken away cancels out, leaving a factor of 0.6 / 1.45, about 0.414.
        // A shape of 0.4 goes to 0.48, is halved to 0.24 and ends near 0.166; 0 stays 0.
        const float remapped = ((oldShape - 0.0f) * 0.59999996f * 2.0f + 0.05f - 0.05f) * 0.5f / 1.45f + 0.0f;
        stored.setProperty (ids::sample::shape, static_cast<double> (remapped), nullptr);
    }

    // Stamped even when the shape was left alone. Without the new version a second pass would
    // scale a remapped shape again. The null undo manager keeps the upgrade out of the undo
    // history.
    stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);
}
void Sample::resetSoundToDefaults (const void* sender)
{
    // These notify on every reset, so a listener hears from them even when the sound was already
    // at its defaults.
    for (auto* value : { &gain, &shape, &shapeCurve, &filter, &filterResonance, &pitch, &pitchFine, &pan })
        setToDefault (*value, sender);

    // Values already at their default stay silent here, so a slot without randomisation or
    // velocity modulation sends nothing from this loop.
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
    // The start and the fade-in end both return to 0, the fade-out start and the end both to
    // 14400, so no fade remains at either end.
    for (auto* value : { &sampleStart, &fadeInEnd, &fadeOutStart, &sampleEnd })
        setToDefault (*value, sender);
}

void Sample::restoreFrom (const Sample& backup, const void* sender)
{
    // Not a data value: it is copied without a notification and without an undo step of its own.
    featureVector = backup.featureVector;
    // Switched on before the path is written, so a listener that hears the new path finds it on.
    // The list below writes the backup's own setting back after the path.
    playSelectedSoundOnChange.setValue (true, sender);

    // The quality goes back with the path: a tried sample from a local folder leaves
    // "quality" 0, which would send a restored cloud sample after a file not fetched yet.
    const std::initializer_list<data::DataValue Sample::*> restored {
        &Sample::libraryUuid, &Sample::sampleIndex, &Sample::quality, &Sample::samplePath, &Sample::sampleColour,
        &Sample::sampleCategory, &Sample::playSelectedSoundOnChange, &Sample::sampleStart, &Sample::fadeInEnd,
        &Sample::fadeOutStart, &Sample::sampleEnd, &Sample::gain, &Sample::shape, &Sample::shapeCurve, &Sample::filter,
        &Sample::filterResonance, &Sample::pitch, &Sample::pitchFine, &Sample::pan, &Sample::randomizeVelocity,
        &Sample::randomizePan, &Sample::randomizeShape, &Sample::randomizeFilter, &Sample::randomizePitch,
        &Sample::randomizeTime, &Sample::velocityModGain, &Sample::velocityModPan, &Sample::velocityModShape,
        &Sample::velocityModFilter, &Sample::velocityModPitch, &Sample::velocityModPitchSnap, &Sample::velocityModTime,
        &Sample::noteResponse, &Sample::release, &Sample::phaseFlip, &Sample::reverse
    };

    // The list's order is the order of the writes, and listeners may react between two of them;
    // quality must therefore stay ahead of samplePath.
    for (auto member : restored)
        (this->*member).setValue ((backup.*member).getValue(), sender);

    // Called last, so a view that reacts to it sees the slot fully restored.
    onPlayed.call (sender);
}

void Sample::clear()
{
    // The slot's own token, not a view's, lets the view that asked for the clearing hear the
    // changes too.
    const auto* sender = getSenderToken();

    resetRegionToDefaults (sender);
    // Off before the path is emptied, so that the path change does not meet a request to play left
    // over from earlier.
    playSelectedSoundOnChange.setValue (false, sender);

    // The defaults, an index of -1 and an empty path, are together what marks a pad as holding no
    // sample.
    for (auto* value : { &libraryUuid, &sampleIndex, &samplePath, &sampleColour, &chokeGroup, &mute,
                         &sampleCategory, &soloState, &loadProgress })
        setToDefault (*value, sender);

    playSelectedSoundOnChange.setValue (false, sender);
    quality.setValue (fullQuality, sender);
    resetSoundToDefaults (sender);

    // The locks are not consulted above: a locked slot is emptied like any other, and loses its
    // locks as well.
    setToDefault (lockControlsDuringRandomize, sender);
    setToDefault (isLockedFromRandom, sender);

    // Gives up only this slot's reference; an analysis still running holds its own and keeps the
    // buffer alive.
    loadedBuffer = nullptr;
    featureVector.clear();
}
} // namespace model
