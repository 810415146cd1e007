#include "TrainingSet.h"

#include "GusPatch.h"
#include "analysis/AnalysisCategories.h"
#include "data/InputGuard.h"

#include <random>

namespace category_trainer
{
namespace
{
enum Category
{
    kick, snare, clap, hihatClosed, hihatOpen, shaker, tom, ride, crash, bongoConga, claveRim, cowbell, tambourine, notADrum
};

constexpr double renderedNoteSpacing = 2.0;
constexpr double renderedNoteLength = 1.5;
constexpr float analysisThresholdDb = -20.0f;

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}

juce::String findChildText (const juce::XmlElement& element, const juce::String& tag)
{
    if (const auto* child = element.getChildByName (tag))
        return child->getAllSubText().trim();
    return {};
}

void collectFileNames (const juce::XmlElement& element, juce::StringArray& names)
{
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("filename"))
            names.addIfNotAlreadyThere (child->getAllSubText().trim());
        else
            collectFileNames (*child, names);
    }
}
} // namespace

int categoryFromInstrumentName (const juce::String& instrumentName)
{
    const auto name = instrumentName.toLowerCase().replaceCharacters ("-_", "  ");

    // Order matters: "ride (custom ...)" must not become a tom, "snare rimshot" is a snare hit.
    if (containsAny (name, { "semi", "swish", "choke", "free", "side hh", "side ohh", "waterglass", "cajon", "sample:" }))
        return -1;
    if (containsAny (name, { "ride crash" }))
        return -1;
    if (containsAny (name, { "kick", "bass drum", "bassdrum" }))
        return kick;
    if (containsAny (name, { "clap" }))
        return clap;
    if (containsAny (name, { "snare" }))
        return snare;
    if (containsAny (name, { "stick", "rim click", "clave", "woodblock", "wood block", "snap", "click" }))
        return claveRim;
    if (containsAny (name, { "ride" }))
        return ride;
    if (containsAny (name, { "crash", "splash", "china", "cymbal" }))
        return crash;
    if (containsAny (name, { "cowbell", "bell" }))
        return cowbell;
    if (containsAny (name, { "tambourine" }))
        return tambourine;
    if (containsAny (name, { "shaker", "maraca", "cabasa" }))
        return shaker;
    if (containsAny (name, { "conga", "bongo", "djembe" }))
        return bongoConga;
    if (containsAny (name, { "open", " op " }) || name.endsWith (" op") || name.contains ("opened"))
        return containsAny (name, { "hh", "hat" }) ? hihatOpen : -1;
    if (containsAny (name, { "hh", "hat" }))
        return containsAny (name, { "closed", "pedal", " cl", " pd", "clsd" }) || name.endsWith ("hh") ? hihatClosed : -1;
    if (containsAny (name, { "tom" }))
        return tom;
    if (containsAny (name, { "whistle", "zap", "fx" }))
        return notADrum;
    return -1;
}

int categoryFromGeneralMidiNote (int note)
{
    switch (note)
    {
        case 35: case 36: return kick;
        case 25: case 38: case 40: return snare;
        case 39: return clap;
        case 42: case 44: return hihatClosed;
        case 46: return hihatOpen;
        case 41: case 43: case 45: case 47: case 48: case 50: return tom;
        case 51: case 53: case 59: return ride;
        case 49: case 52: case 55: case 57: return crash;
        case 54: return tambourine;
        case 56: return cowbell;
        case 60: case 61: case 62: case 63: case 64: return bongoConga;
        case 69: case 70: case 82: return shaker;
        case 26: case 31: case 37: case 75: case 76: case 77: return claveRim;
        case 71: case 72: return notADrum;
        default: return -1;
    }
}

int categoryFromRenderedKitNote (int note)
{
    // The AVL kits follow General MIDI where they have the instrument; 39, 48, 50 and 52
    // hold other sounds there (listened through their lengths and brightness), so they stay out.
    switch (note)
    {
        case 39: case 48: case 50: case 52: return -1;
        default: return categoryFromGeneralMidiNote (note);
    }
}

std::vector<Source> collectHydrogenKits (const juce::File& drumkitsFolder)
{
    std::vector<Source> sources;

    for (const auto& kitXml : drumkitsFolder.findChildFiles (juce::File::findFiles, true, "drumkit.xml"))
    {
        juce::String error;
        const auto xml = data::InputGuard::parseXmlFile (kitXml, data::inputLimits::smallFile, error);
        if (xml == nullptr)
            continue;

        const auto kitFolder = kitXml.getParentDirectory();
        const auto kitName = kitFolder.getFileName();
        const auto wholeKitIsMusic = kitName.containsIgnoreCase ("GuitarStrums");
        const auto* instruments = xml->getChildByName ("instrumentList");
        if (instruments == nullptr)
            continue;

        for (const auto* instrument : instruments->getChildWithTagNameIterator ("instrument"))
        {
            const auto category = wholeKitIsMusic ? (int) notADrum : categoryFromInstrumentName (findChildText (*instrument, "name"));
            if (category < 0)
                continue;

            juce::StringArray fileNames;
            collectFileNames (*instrument, fileNames);

            for (const auto& fileName : fileNames)
            {
                // Names come from the kit file: keep them inside the kit's folder.
                const auto file = kitFolder.getChildFile (fileName);
                if (fileName.isNotEmpty() && file.isAChildOf (kitFolder) && file.existsAsFile())
                    sources.push_back ({ kitName, file, category });
            }
        }
    }

    return sources;
}

std::vector<RenderedNote> getRenderedNotes()
{
    std::vector<RenderedNote> notes;
    for (const auto velocity : { 45, 85, 125 })
        for (int note = 36; note <= 59; ++note)
            notes.push_back ({ note, velocity, (double) notes.size() * renderedNoteSpacing });
    return notes;
}

bool writeRenderMidi (const juce::File& file)
{
    constexpr int ticksPerSecond = 960; // at 60 beats per minute
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0.0);

    for (const auto& note : getRenderedNotes())
    {
        const auto start = note.startSeconds * ticksPerSecond;
        track.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity), start);
        track.addEvent (juce::MidiMessage::noteOff (1, note.note), start + renderedNoteLength * ticksPerSecond);
    }

    const auto end = (double) getRenderedNotes().size() * renderedNoteSpacing * ticksPerSecond;
    track.addEvent (juce::MidiMessage::endOfTrack(), end);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerSecond);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}

std::vector<Source> collectRenderedKits (const juce::File& folder)
{
    std::vector<Source> sources;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        for (const auto& note : getRenderedNotes())
            if (const auto category = categoryFromRenderedKitNote (note.note); category >= 0)
                sources.push_back ({ "avl " + file.getFileNameWithoutExtension(), file, category, note.startSeconds });
    return sources;
}

std::vector<Source> collectFreepats (const juce::File& freepatsFolder)
{
    std::vector<Source> sources;

    for (const auto& patch : freepatsFolder.getChildFile ("Drum_000").findChildFiles (juce::File::findFiles, false, "*.pat"))
        if (const auto category = categoryFromGeneralMidiNote (patch.getFileName().getIntValue()); category >= 0)
            sources.push_back ({ "freepats drums", patch, category });

    for (const auto& patch : freepatsFolder.getChildFile ("Tone_000").findChildFiles (juce::File::findFiles, false, "*.pat"))
        sources.push_back ({ "freepats tones", patch, notADrum });

    return sources;
}

juce::String readSourceAudio (const Source& source, juce::AudioFormatManager& formats, double seconds,
                              juce::AudioBuffer<float>& audio, double& sampleRate)
{
    if (source.file.hasFileExtension ("pat"))
        return readGusPatch (source.file, seconds, audio, sampleRate);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source.file));
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->numChannels == 0)
        return "Unreadable audio";

    sampleRate = reader->sampleRate;
    const auto start = (juce::int64) (source.startSeconds * sampleRate);
    const auto length = (int) std::min<juce::int64> ((juce::int64) (seconds * sampleRate), reader->lengthInSamples - start);
    if (length <= 0)
        return "No audio";

    audio.setSize ((int) std::min (reader->numChannels, 2u), length);
    reader->read (&audio, 0, length, start, true, true);
    return {};
}

std::vector<analysis::SpectrogramRows> makeSpectrograms (const Source& source, analysis::SampleFeatures& features,
                                                         int numVariants, std::uint64_t seed)
{
    juce::AudioBuffer<float> original;
    double sampleRate = 0.0;
    if (readSourceAudio (source, features.getFormatManager(), 0.6, original, sampleRate).isNotEmpty())
        return {};

    // The analysis only passes sounds above -20 dBFS; a training sound's level says nothing of its category.
    analysis::normaliseToPeak (original, 1.0e6f);

    std::vector<analysis::SpectrogramRows> spectrograms;

    for (int variant = 0; variant < numVariants; ++variant)
    {
        std::mt19937_64 random (seed * 1000003u + (std::uint64_t) variant);
        auto audio = original;
        auto rate = sampleRate;

        if (variant > 0)
        {
            std::uniform_real_distribution<double> pitch (0.89, 1.12);
            std::uniform_int_distribution<int> offsetMs (-8, 8);
            std::uniform_real_distribution<float> noiseDb (-60.0f, -30.0f);
            std::normal_distribution<float> gaussian;

            rate *= pitch (random);
            const auto offset = (int) (offsetMs (random) * rate / 1000.0);
            const auto noiseLevel = std::pow (10.0f, noiseDb (random) / 20.0f);
            const auto addNoise = random() % 2 == 0;

            juce::AudioBuffer<float> shifted (audio.getNumChannels(), audio.getNumSamples());
            shifted.clear();
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const auto from = i + offset;
                    const auto value = from >= 0 && from < audio.getNumSamples() ? audio.getSample (channel, from) : 0.0f;
                    shifted.setSample (channel, i, value + (addNoise ? noiseLevel * gaussian (random) : 0.0f));
                }
            audio = std::move (shifted);
        }

        if (features.prepareAnalysisAudio (audio, rate, analysisThresholdDb).isEmpty())
            spectrograms.push_back (features.computeSpectrogramDb());
    }

    return spectrograms;
}
} // namespace category_trainer
