#include "Sample.h"
#include "data/InputGuard.h"

namespace model
{
namespace
{
std::unique_ptr<data::Limits> range (float start, float end, float interval)
{
    return std::make_unique<data::Limits> (start, end, interval);
}


/** setValue notifies even when the value is already at its default, unlike resetToDefault. */
void setToDefault (data::DataValue& value, const void* sender)
{
    value.setValue (value.getDefaultValue(), sender);
}

const juce::Identifier shapeKey ("shape");

// Stored before the envelope shape's lower half was remapped.
constexpr int shapeRemapVersion = 2021030200;

constexpr int undoable = 0;
} // namespace

Sample::Sample()
    : DataGroup (typeName, currentSchemaVersion),
      loadProgress ("load_progress", 0.0, data::notUndoable),
      libraryUuid ("library_uuid", juce::String()),
      sampleIndex ("sample_index", -1),
      samplePath ("sample_path", juce::String()),
      sampleColour ("sample_colour", juce::String()),
      sampleCategory ("sample_catagory", juce::String()),
      playSelectedSoundOnChange ("play_selected_sound_on_change", false, data::notUndoable),
      isLockedFromRandom ("is_locked_from_random", false),
      gain ("gain", 1.0, undoable, range (0.0f, 2.0f, 0.001f)),
      shape ("shape", 0.5),
      filter ("filter", 0.5),
      pitch ("pitch", 0.0, undoable, range (-24.0f, 24.0f, 1.0f)),
      pan ("pan", 0.5),
      shapeCurve ("shape_curve", static_cast<double> (0.65f), undoable, range (-1.0f, 1.0f, 0.01f)),
      filterResonance ("filter_resonance", static_cast<double> (0.70710677f), undoable, range (0.70710677f, 6.0f, 0.01f)),
      pitchFine ("pitch_fine", 0.0, undoable, range (-100.0f, 100.0f, 0.01f)),
      mute ("mute", false),
      soloState ("solo_state", 0),
      lockControlsDuringRandomize ("lock_controls_during_randomize", false),
      audioOutputChannel ("audio_output_channel", 0),
      fixedVelocity ("fixed_velocity", false),
      noteResponse ("note_response", 0),
      release ("release", 0.25, undoable, range (0.001f, 1.5f, 0.001f)),
      sampleStart ("sample_start", 0.0),
      fadeInEnd ("fade_in_end", 0.0),
      fadeOutStart ("fade_out_start", 14400.0),
      sampleEnd ("sample_end", 14400.0),
      reverse ("reverse", false),
      phaseFlip ("phase_flip", false),
      chokeGroup ("choke_group", -1),
      randomizeVelocity ("randomize_velocity", 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizePan ("randomize_pan", 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeShape ("randomize_shape", 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeFilter ("randomize_filter", 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizePitch ("randomize_pitch", 0.0, undoable, range (0.0f, 100.0f, 1.0f)),
      randomizeTime ("randomize_time", 0.0, undoable, range (0.0f, 250.0f, 1.0f)),
      randomizePanMirrorStereo ("randomize_pan_mirror_stereo", false),
      velocityModGain ("velocity_mod_gain", 1.0, undoable, range (0.0f, 1.0f, 0.0001f)),
      velocityModPan ("velocity_mod_pan", 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModShape ("velocity_mod_shape", 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModFilter ("velocity_mod_filter", 0.0, undoable, range (-1.0f, 1.0f, 0.0001f)),
      velocityModPitch ("velocity_mod_pitch", 0.0, undoable, range (-12.0f, 12.0f, 0.0001f)),
      velocityModPitchSnap ("velocity_mod_pitch_snap", true),
      velocityModTime ("velocity_mod_time", 0.0, undoable, range (-250.0f, 250.0f, 1.0f)),
      midiOverrideNote ("midi_override_note", -1),
      quality ("quality", 0)
{
    for (auto* parameter : { &gain, &shape, &shapeCurve, &filter, &filterResonance, &pitch, &pitchFine, &pan })
        parameter->setHostParameter (true);

    addDataValue (&loadProgress, false);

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
    message = {};

    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) != shapeRemapVersion)
        return;

    // The envelope shape's lower half was compressed; older projects keep their sound.
    const auto oldShape = static_cast<float> (static_cast<double> (stored.getProperty (shapeKey, 0.5)));

    if (oldShape < 0.5f)
    {
        const float remapped = ((oldShape - 0.0f) * 0.59999996f * 2.0f + 0.05f - 0.05f) * 0.5f / 1.45f + 0.0f;
        stored.setProperty (shapeKey, static_cast<double> (remapped), nullptr);
    }

    stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);
}
void Sample::resetSoundToDefaults (const void* sender)
{
    for (auto* value : { &gain, &shape, &shapeCurve, &filter, &filterResonance, &pitch, &pitchFine, &pan })
        setToDefault (*value, sender);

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

void Sample::restoreFrom (const Sample& backup, const void* sender)
{
    featureVector = backup.featureVector;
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

    for (auto member : restored)
        (this->*member).setValue ((backup.*member).getValue(), sender);

    onPlayed.call (sender);
}

void Sample::clear()
{
    const auto* sender = getSenderToken();

    resetRegionToDefaults (sender);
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
    featureVector.clear();
}
} // namespace model
