#pragma once

#include "audio/ReferenceCountedBuffer.h"
#include "data/CallbackList.h"
#include "ModelIds.h"
#include "data/DataGroup.h"

#include <vector>

namespace model
{
/** One playable sample slot: a drum kit pad or the browser's audition sample. Its values
    are the stored form of a pad; the loaded audio, the analysis features and the play
    notifications live only in memory. */
class Sample : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2024011200;

    /** The stored "quality": which rendition of a cloud sample plays. */
    enum Quality : int
    {
        fullQuality = 0,
        /** Played until the full-quality file has been fetched. */
        previewQuality = 1
    };

    /** The stored "solo_state", which SoloStateGroup keeps consistent across a kit. */
    enum SoloState : int
    {
        notSoloed = 0,
        soloed = 1,
        silencedBySolo = 2
    };

    /** The stored "note_response". */
    enum NoteResponse : int
    {
        /** A note plays the whole sample. */
        triggerResponse = 0,
        /** A note-off stops the sample. */
        gateResponse = 1
    };

    Sample();
    ~Sample() override;

    juce::String getDescription() const override;
    void updateSchema (juce::String& message, juce::ValueTree& stored) override;

    /** Returns the sound controls (gain, envelope, filter, pitch, pan, randomisation,
        velocity modulation, response) to their defaults. */
    void resetSoundToDefaults (const void* sender);

    /** Returns the played region to the whole sample. */
    void resetRegionToDefaults (const void* sender);

    /** Takes back the sample, its colour, category, region and sound from a copy made
        earlier; mute, solo, locks, output bus, fixed velocity, choke group and MIDI note stay. */
    void restoreFrom (const Sample& backup, const void* sender);

    /** Empties the slot: its sample, category, state, sound and locks; the output bus,
        fixed velocity and MIDI override note stay. */
    void clear();

    data::DataValue loadProgress;
    data::DataValue libraryUuid;
    data::DataValue sampleIndex;
    data::DataValue samplePath;
    data::DataValue sampleColour;
    data::DataValue sampleCategory;
    data::DataValue playSelectedSoundOnChange;
    data::DataValue isLockedFromRandom;
    data::DataValue gain;
    data::DataValue shape;
    data::DataValue filter;
    data::DataValue pitch;
    data::DataValue pan;
    data::DataValue shapeCurve;
    data::DataValue filterResonance;
    data::DataValue pitchFine;
    data::DataValue mute;
    data::DataValue soloState;
    data::DataValue lockControlsDuringRandomize;
    data::DataValue audioOutputChannel;
    data::DataValue fixedVelocity;
    data::DataValue noteResponse;
    data::DataValue release;
    data::DataValue sampleStart;
    data::DataValue fadeInEnd;
    data::DataValue fadeOutStart;
    data::DataValue sampleEnd;
    data::DataValue reverse;
    data::DataValue phaseFlip;
    data::DataValue chokeGroup;
    data::DataValue randomizeVelocity;
    data::DataValue randomizePan;
    data::DataValue randomizeShape;
    data::DataValue randomizeFilter;
    data::DataValue randomizePitch;
    data::DataValue randomizeTime;
    data::DataValue randomizePanMirrorStereo;
    data::DataValue velocityModGain;
    data::DataValue velocityModPan;
    data::DataValue velocityModShape;
    data::DataValue velocityModFilter;
    data::DataValue velocityModPitch;
    data::DataValue velocityModPitchSnap;
    data::DataValue velocityModTime;
    data::DataValue midiOverrideNote;
    data::DataValue quality;

    /** Called by the pad view when the user presses the pad. */
    data::CallbackList<> onTriggerRequested;
    /** Called by views that audition the sample; its engine controller plays it. */
    data::CallbackList<> onAuditionRequested;
    /** Called whenever the sample is played or shown as played, so views can flash. */
    data::CallbackList<> onPlayed;

    /** The loaded audio; null while nothing is loaded. Set by the sample's engine controller. */
    audio::ReferenceCountedBuffer::Ptr loadedBuffer;

    /** Analysis features for the similar-samples search; empty until computed. */
    std::vector<double> featureVector;
};
} // namespace model
