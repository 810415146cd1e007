#pragma once

#include "SequenceChannel.h"
#include "SequenceGeneration.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace model
{
class DrumKit;

/** A sequence: its channels, length, grid and timing. Message thread only. */
class SequenceClip : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    SequenceClip();
    ~SequenceClip() override;

    juce::String getDescription() const override;
    void updateSchema (juce::String& message, juce::ValueTree& stored) override;

    /** Converts a clip stored without note ends (stamp 1100) to the 2000 layout. */
    static bool upgradeFrom1100 (juce::ValueTree& stored);

    /** Runs the command chosen by "generate_sequence_option"; the message is empty on success. */
    juce::String generateSequence (const void* sender);
    juce::String generateSequence (const void* sender, SequenceRandom& random);

    /** Replaces the clip's content by a random stored sequence, keeping the locked channels. */
    juce::String generateFromBrowser (RandomSequenceSource* browser, const void* sender);

    /** Channel i takes the category of the kit's sample i, "NONE" past the kit's samples. */
    void setChannelCategoriesFromKit (const DrumKit& kit, const void* sender);

    /** Rotates every channel, wrapping at the clip's length. */
    void rotateNotes (float amountBeats, const void* sender);

    void shrinkLength (double newLengthBeats, const void* sender);
    void growLength (double newLengthBeats, const void* sender);

    /** Empties every channel and resets the per-channel settings and the shuffle. */
    void clearSequence (const void* sender);

    double getMinimumChannelLength() const;
    static double getMinimumChannelLength (const std::vector<SequenceChannel*>& channels);

    /** Replaces the clip's content by a Standard MIDI File; the message is empty on success.
        A root note of -1 is taken from the file. */
    void importMidiFile (juce::String& message, juce::InputStream& input, const void* sender, int rootNoteToUse);

    /** What an import takes from a Standard MIDI File, times in the file's ticks. */
    struct MidiImport
    {
        struct Note
        {
            double start = 0.0;
            double end = 0.0;
            int noteNumber = 0;
            int velocity = 0;
            /** False for a note-on no note-off or later note-on of its key and channel follows. */
            bool ended = false;
        };

        /** The file's time format: ticks per quarter note when positive. */
        int division = 0;
        /** The time of the last event of the track that ends last. */
        double lastTime = 0.0;
        /** Of the last tempo event, 0 without one. */
        double secondsPerQuarter = 0.0;
        /** The lowest note of any note-on, -1 without one. */
        int lowestNote = -1;
        int numNoteOns = 0;
        /** Every note-on, track by track in the order of time (note-offs first at one time). */
        std::vector<Note> notes;
    };

    /** The reading half of an import, for any thread: fills the import and returns empty when
        it can be applied, else the reason it cannot. Takes time in proportion to the file's
        size and stops (with a reason) once shouldStop says so. */
    static juce::String readMidiFile (juce::InputStream& input, MidiImport& result,
                                      const std::function<bool()>& shouldStop = {});
    static juce::String readMidiData (const void* data, size_t size, MidiImport& result,
                                      const std::function<bool()>& shouldStop = {});

    static constexpr const char* midiReadStoppedMessage = "The midi file was not read to its end.";

    /** The writing half: replaces the clip's content by a file readMidiFile accepted. */
    void applyMidiFile (const MidiImport& file, const void* sender, int rootNoteToUse);

    /** Writes the clip as a format-1 Standard MIDI File with one track. */
    void exportMidiFile (juce::String& message, juce::OutputStream& output, const juce::String& trackName,
                         bool applyGroove, const std::vector<int>& channelsToLeaveOut,
                         const std::function<void (const juce::MidiMessage&)>& observer = {});

    std::vector<SequenceChannel*> getChannels() const { return getChildrenOfType<SequenceChannel>(); }

    /** The grid resolution, the default one when the stored value is not one the grid offers. */
    int getStepResolution() const;

    /** Ticks per beat, the default when the stored value is not positive. */
    int getTicksPerBeat() const;

    data::DataValue name { ids::sequenceClip::name, juce::String() };
    data::DataValue lengthBeats { ids::sequenceClip::lengthBeats, 8.0, 0,
                                  std::make_unique<data::Limits> (0.0f, maxStoredLengthBeats, 0.0f) };
    data::DataValue stepResolution { ids::sequenceClip::stepResolution, 16 };
    data::DataValue ppq { ids::sequenceClip::ppq, 960, 1, std::make_unique<data::Limits> (1.0f, maxStoredTicksPerBeat, 1.0f) };
    data::DataValue bpmOriginal { ids::sequenceClip::bpmOriginal, 120.0, 1,
                                  std::make_unique<data::Limits> (minStoredTempo, maxStoredTempo, 0.0f) };
    data::DataValue mirrorEdit { ids::sequenceClip::mirrorEdit, 0, 1 };

private:
    juce::var selectedChannelsDefault { juce::Array<juce::var>() };

public:
    data::DataValue selectedChannels { ids::sequenceClip::selectedChannels, selectedChannelsDefault, 1 };
    data::DataValue globalShuffle { ids::sequenceClip::globalShuffle, 0.5, 0,
                                    std::make_unique<data::Limits> (0.5f, 0.75f, 0.0001f) };
    data::DataValue record { ids::sequenceClip::record, false, 1 };
    data::DataValue generateSequenceOption { ids::sequenceClip::generateSequenceOption, generateFromBrowserOption, 1 };
    data::DataValue generatePatternOption { ids::sequenceClip::generatePatternOption, generateFromBrowserOption, 1 };

    /** Never stored nor found by name; always starts at 16 beats. */
    data::DataValue polyrhythmResetBeats { ids::sequenceClip::polyrhythmResetBeats, 16.0, 0,
                                           std::make_unique<data::Limits> (0.0f, maxStoredLengthBeats, 0.0f) };

protected:
    void addValueGuards() override;

private:
    data::CallbackHandles ownCallbacks;
    const char guardTag = 0;
};
} // namespace model
