// What the Ardour render check needs of its own: a plug-in state that sounds when the host
// plays, in the form Ardour keeps a VST3 plug-in's state, and the judgement of what it rendered.
//   quarn_ardour_render_state state <class id> <folder>
//       writes two samples into the folder, and "state.vstpreset": the built plug-in's own state
//       with them on pads 1 and 16 and the sequencer playing both on every beat, which a plug-in
//       joins when the host's transport rolls
//   quarn_ardour_render_state peak <wav file>
//       prints the file's peak; exits 0 when it is sound, 1 when it is silent or unreadable
#include "../BuiltPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
/** Anything quieter is no render of the two samples at half scale: silence, or only dither. */
constexpr float soundThreshold = 0.01f;
constexpr int ticksPerBeat = 960;
constexpr int sequenceBeats = 8;
const std::initializer_list<int> soundingPads { 0, 15 };

bool putNotesOnEveryBeat (juce::ValueTree channel)
{
    if (! channel.isValid())
        return false;

    int uuid = channel["next_uuid"];
    for (int beat = 0; beat < sequenceBeats; ++beat)
    {
        juce::ValueTree note ("Note");
        note.setProperty ("start", beat * ticksPerBeat, nullptr);
        note.setProperty ("end", beat * ticksPerBeat + ticksPerBeat / 4, nullptr);
        // A note of 0 plays the pad at its own pitch.
        note.setProperty ("note", 0, nullptr);
        note.setProperty ("velocity", 1.0, nullptr);
        note.setProperty ("uuid", uuid, nullptr);
        uuid += 2;
        channel.appendChild (note, nullptr);
    }
    channel.setProperty ("next_uuid", uuid, nullptr);
    return true;
}

/** The plug-in's state with the folder's samples on the sounding pads and their notes in the sequence. */
juce::MemoryBlock makeSoundingState (const juce::File& folder, juce::String& error)
{
    auto plugin = quarn_host::loadBuiltPlugin (error);
    if (plugin == nullptr)
        return {};

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto state = quarn_host::pluginStateFromHostState (hostState);
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    const auto kit = tree.getChildWithName ("DrumKit");
    const auto clip = tree.getChildWithName ("ClipPlayer").getChildWithName ("SequenceClip");
    if (! tree.hasType ("Application") || ! kit.isValid() || ! clip.isValid())
    {
        error = "the plug-in's state has no kit or no sequence";
        return {};
    }

    for (const auto pad : soundingPads)
    {
        const auto sample = folder.getChildFile ("pad-" + juce::String (pad + 1) + ".wav");
        quarn_host::writeSineWav (sample);
        auto padTree = kit.getChild (pad);
        if (! padTree.hasType ("Sample") || ! putNotesOnEveryBeat (clip.getChild (pad)))
        {
            error = "the plug-in's state has no pad or channel " + juce::String (pad + 1);
            return {};
        }
        padTree.setProperty ("sample_path", sample.getFullPathName(), nullptr);
    }

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A VST3 preset as Ardour keeps one in a session: "VST3", version 1, the class ID in 32 hex
    digits and the offset of the chunk list; the component's state ("Comp"); then the list. */
juce::MemoryBlock makePreset (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    constexpr juce::int64 headerSize = 48;
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + static_cast<juce::int64> (componentState.getSize()));
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    return out.getMemoryBlock();
}

int writeState (const juce::String& classId, const juce::File& folder)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789ABCDEFabcdef") || ! folder.createDirectory())
    {
        std::cerr << "usage: quarn_ardour_render_state state <class id: 32 hex digits> <folder>\n";
        return 2;
    }

    juce::String error;
    const auto state = makeSoundingState (folder, error);
    if (state.isEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }

    const auto preset = makePreset (classId.toUpperCase(), state);
    return folder.getChildFile ("state.vstpreset").replaceWithData (preset.getData(), preset.getSize()) ? 0 : 1;
}

int judgeRender (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true) : nullptr);
    if (reader == nullptr)
    {
        std::cout << "no readable render at " << file.getFullPathName() << "\n";
        return 1;
    }

    juce::Range<float> ranges[2];
    const auto channels = static_cast<int> (juce::jmin (reader->numChannels, 2u));
    reader->readMaxLevels (0, reader->lengthInSamples, ranges, channels);
    auto peak = 0.0f;
    for (int channel = 0; channel < channels; ++channel)
        peak = juce::jmax (peak, ranges[channel].getStart(), ranges[channel].getEnd(), -ranges[channel].getStart());

    std::cout << "render peak " << juce::Decibels::gainToDecibels (peak, -200.0f) << " dBFS\n";
    return peak > soundThreshold ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray arguments (argv + 1, argc - 1);
    if (arguments.size() == 3 && arguments[0] == "state")
        return writeState (arguments[1], juce::File::getCurrentWorkingDirectory().getChildFile (arguments[2]));

    if (arguments.size() == 2 && arguments[0] == "peak")
        return judgeRender (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]));

    std::cerr << "usage: quarn_ardour_render_state state <class id> <folder> | peak <wav file>\n";
    return 2;
}
