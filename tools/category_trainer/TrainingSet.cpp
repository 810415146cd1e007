/*
 * Turns sample collections and rendered sound font files into labelled sources, and sources into
 * spectrograms for training. The collectors give each sound a category number from its name, kit
 * entry or note, and drop it when that number is -1. For rendered files one note list serves
 * twice: it is written out as MIDI, and later tells where in the rendered audio each label lies,
 * so both uses need the same plan. Spectrograms come from a short stretch of a source, altered
 * afresh for each variant and passed to the analysis.
 */
#include "TrainingSet.h"

#include "GusPatch.h"
#include "analysis/AnalysisCategories.h"
#include "data/InputGuard.h"

#include <map>
#include <random>

namespace category_trainer
{
namespace
{
// The position in this list is the label stored in each source, from 0 for kick to 13 for
// notADrum, so inserting or moving a name renumbers the labels after it. Functions that return a
// category use -1 for "no label", which is why callers test for category >= 0.
enum Category
{
    kick, snare, clap, hihatClosed, hihatOpen, shaker, tom, ride, crash, bongoConga, claveRim, cowbell, tambourine, notADrum
};

// Each note owns a slot of two seconds and is held for at most 1.5 of them, which leaves half a
// second for its release. makeSpectrograms reads 0.6 s from a slot's start and so stays clear of
// the next note.
constexpr double renderedNoteSpacing = 2.0;
constexpr double renderedNoteLength = 1.5;
constexpr float analysisThresholdDb = -20.0f;

/** The drum kits General MIDI fonts commonly hold (bank 128): standard, room, power,
    electronic, TR-808, jazz and brush. */
constexpr int generalMidiDrumKitPrograms[] { 0, 8, 16, 24, 25, 32, 40 };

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

// Searches at any depth, so file names are found whether they sit directly in the instrument or
// inside nested layers. A sample used by several layers is listed once.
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
/** A small room's tail on the dry sound: recorded kits seldom come bone dry. */
void addShortRoom (juce::AudioBuffer<float>& audio, double sampleRate, float roomSize, float wetLevel)
{
    juce::Reverb room;
    room.setSampleRate (sampleRate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = 0.5f;
    parameters.wetLevel = wetLevel;
    parameters.dryLevel = 1.0f;
    parameters.width = 1.0f;
    room.setParameters (parameters);

    if (audio.getNumChannels() >= 2)
        room.processStereo (audio.getWritePointer (0), audio.getWritePointer (1), audio.getNumSamples());
    else
        room.processMono (audio.getWritePointer (0), audio.getNumSamples());
}

/** One channel of a stereo sound, or their mix, as users' mono samples are made. */
void downMix (juce::AudioBuffer<float>& audio, float choice)
{
    // A mono sound passes unchanged. Otherwise a choice below 0.5 gives the mix, from 0.5 up to
    // 0.75 the first channel, and from there the second.
    if (audio.getNumChannels() < 2)
        return;

    juce::AudioBuffer<float> mono (1, audio.getNumSamples());
    if (choice < 0.5f)
    {
        mono.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
        mono.addFrom (0, 0, audio, 1, 0, audio.getNumSamples());
        // Halving the sum keeps the mix within the range of its channels: 0.8 and 0.6 give 0.7,
        // not 1.4.
        mono.applyGain (0.5f);
    }
    else
    {
        mono.copyFrom (0, 0, audio, choice < 0.75f ? 0 : 1, 0, audio.getNumSamples());
    }
    audio = std::move (mono);
}

constexpr double otherSampleRates[] { 22050.0, 32000.0, 48000.0, 88200.0, 96000.0 };

/** The sound as a file of another rate holds it: band-limited below the new Nyquist frequency. */
void resampleTo (juce::AudioBuffer<float>& audio, double& sampleRate, double newRate)
{
    // Input samples per output sample: from 44100 to 22050 Hz the ratio is 2, and 26460 samples
    // become 13230, which last just as long.
    const auto ratio = sampleRate / newRate;
    const auto length = (int) ((double) audio.getNumSamples() / ratio);
    if (length <= 0)
        return;

    // Only a lower rate can fold high frequencies back into the sound, so a higher one needs no
    // filter. For 22050 Hz the cutoff is 9922.5 Hz, a little under the new Nyquist frequency of
    // 11025 Hz, and the second pass makes the slope steeper.
    if (newRate < sampleRate)
    {
        const auto lowPass = juce::IIRCoefficients::makeLowPass (sampleRate, 0.45 * newRate);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int pass = 0; pass < 2; ++pass)
            {
                // A new filter for each pass and channel starts from silence, so no state leaks
                // from one into the next.
                juce::IIRFilter filter;
                filter.setCoefficients (lowPass);
                filter.processSamples (audio.getWritePointer (channel), audio.getNumSamples());
            }
    }

    juce::AudioBuffer<float> resampled (audio.getNumChannels(), length);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, audio.getReadPointer (channel), resampled.getWritePointer (channel), length,
                              audio.getNumSamples(), 0);
    }
    audio = std::move (resampled);
    // The rate must change together with the samples, because the caller hands both to the
    // analysis as a pair.
    sampleRate = newRate;
}
} // namespace

int categoryFromInstrumentName (const juce::String& instrumentName)
{
    // Separators become spaces so that the short forms below, which start with a space, can match:
    // "HH_Op" turns into "hh op" and is found as an open hi-hat.
    const auto name = instrumentName.toLowerCase().replaceCharacters ("-_", "  ");

    // Order matters: "ride (custom ...)" must not become a tom, "snare rimshot" is a snare hit.
    if (containsAny (name, { "semi", "swish", "choke", "free", "side hh", "side ohh", "waterglass", "cajon", "sample:" }))
        return -1;
    if (containsAny (name, { "ride crash" }))
        return -1;
    // From here the first match wins, and the tests run on substrings. "Ride Bell" is therefore a
    // ride although it also holds "bell", and a new word must be checked against the tests above
    // and below it.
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
    // An open sound that names no hat ends here with -1; "open tom" never reaches the tom test.
    if (containsAny (name, { "open", " op " }) || name.endsWith (" op") || name.contains ("opened"))
        return containsAny (name, { "hh", "hat" }) ? hihatOpen : -1;
    // A hat must also say that it is closed or played by the pedal, or end in "hh". A plain
    // "hihat" could be either kind and gives -1.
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
    // The rendered plans ask for notes 35 to 81 at most; labels outside that range, such as 25,
    // 26, 31 and 82, serve callers with other note numbers, as collectFreepats may have. Notes 71
    // and 72 are kept as examples of notADrum, while -1 leaves a note out altogether.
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
        // A kit file that is too large or cannot be parsed is passed over and the search goes on;
        // the error text is not reported.
        const auto xml = data::InputGuard::parseXmlFile (kitXml, data::inputLimits::smallFile, error);
        if (xml == nullptr)
            continue;

        const auto kitFolder = kitXml.getParentDirectory();
        const auto kitName = kitFolder.getFileName();
        // In such a kit the instrument names are not consulted: everything becomes notADrum, so
        // none of its instruments is dropped for an unclear name.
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
                // The test comes after the path is resolved, because a name such as
                // "../other/kick.wav" only then shows that it leaves the folder.
                if (fileName.isNotEmpty() && file.isAChildOf (kitFolder) && file.existsAsFile())
                    sources.push_back ({ kitName, file, category });
            }
        }
    }

    return sources;
}

std::vector<RenderedNote> getRenderedNotes (RenderPlan plan)
{
    std::vector<RenderedNote> notes;
    // The start time is set here from the number of notes so far, so the 0.0 in the entries below
    // is a mere placeholder. Writing the MIDI file and labelling the rendered audio both rely on
    // this order: after a change to it, files rendered earlier no longer match their labels and
    // must be rendered again.
    auto add = [&notes] (RenderedNote note)
    {
        note.startSeconds = (double) notes.size() * renderedNoteSpacing;
        notes.push_back (note);
    };

    if (plan == RenderPlan::avlKit)
    {
        // Unlabelled notes are played too and keep their slots; collectRenderedFile skips them
        // later. That makes 3 times 24 notes, or 144 seconds, and note 38 at velocity 85 has index
        // 24 + 2 = 26 and starts at 52 s.
        for (const auto velocity : { 45, 85, 125 })
            for (int note = 36; note <= 59; ++note)
                add ({ 1, -1, note, velocity, 0.0, renderedNoteLength, categoryFromRenderedKitNote (note) });
    }
    else if (plan == RenderPlan::generalMidiDrums)
    {
        // Unlike the AVL plan, notes without a category get no slot here, so a change to the
        // General MIDI table moves the start times of the notes that follow.
        for (const auto velocity : { 45, 85, 125 })
            for (int note = 35; note <= 81; ++note)
                if (const auto category = categoryFromGeneralMidiNote (note); category >= 0)
                    add ({ 10, -1, note, velocity, 0.0, renderedNoteLength, category });
    }
    else if (plan == RenderPlan::generalMidiDrumKits)
    {
        // Fonts differ most in their hand drums, claves, claps and crashes: every drum kit of a
        // General MIDI font holds them once more, recorded or synthesised otherwise.
        for (const auto kit : generalMidiDrumKitPrograms)
            for (const auto velocity : { 50, 110 })
                for (int note = 35; note <= 81; ++note)
                    if (const auto category = categoryFromGeneralMidiNote (note); category >= 0)
                        add ({ 10, kit, note, velocity, 0.0, renderedNoteLength, category });
    }
    else
    {
        // Every melodic program (not the percussive ones, 112 to 127) at a low and a high
        // pitch, short and held: a user's folder holds stabs as well as pads.
        for (int program = 0; program < 112; ++program)
        {
            // The low pitch stays within 36 to 59, and since 7 and 24 share no factor, 24 programs
            // in a row get 24 different pitches. Program 5 plays 36 + 35 % 24 = 47, then 71. Even
            // programs play the low note short and the high one held, odd programs the reverse.
            const auto low = 36 + (program * 7) % 24;
            add ({ 1, program, low, 100, 0.0, program % 2 == 0 ? 0.2 : renderedNoteLength, notADrum });
            add ({ 1, program, low + 24, 100, 0.0, program % 2 == 0 ? renderedNoteLength : 0.2, notADrum });
        }
    }
    return notes;
}

bool writeRenderMidi (const juce::File& file, RenderPlan plan)
{
    constexpr int ticksPerSecond = 960; // at 60 beats per minute
    juce::MidiMessageSequence track;
    // One million microseconds per quarter note makes a quarter last one second, so the same 960
    // serves as ticks per quarter and ticks per second. A note at 52 s lies at tick 49920.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0.0);

    const auto notes = getRenderedNotes (plan);
    for (const auto& note : notes)
    {
        const auto start = note.startSeconds * ticksPerSecond;
        // Added ahead of the note on at the same tick, so that the note already sounds with the
        // new program.
        if (note.program >= 0)
            track.addEvent (juce::MidiMessage::programChange (note.channel, note.program), start);
        track.addEvent (juce::MidiMessage::noteOn (note.channel, note.note, (juce::uint8) note.velocity), start);
        track.addEvent (juce::MidiMessage::noteOff (note.channel, note.note), start + note.lengthSeconds * ticksPerSecond);
    }

    // The track ends a full slot after the last note's start, not at its note off, which leaves
    // the last sound the same room to ring as the others.
    const auto end = (double) notes.size() * renderedNoteSpacing * ticksPerSecond;
    track.addEvent (juce::MidiMessage::endOfTrack(), end);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerSecond);
    midi.addTrack (track);

    // A FileOutputStream opens an existing file at its end, so without this the new MIDI data
    // would be appended to the old.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}

std::vector<Source> collectRenderedFile (const juce::File& file, const juce::String& kit, RenderPlan plan)
{
    std::vector<Source> sources;
    // Only the file's existence is checked. That it was rendered from this very plan is up to the
    // caller, since the labels are placed by time alone.
    if (file.existsAsFile())
        for (const auto& note : getRenderedNotes (plan))
            if (note.category >= 0)
                sources.push_back ({ kit, file, note.category, note.startSeconds });
    return sources;
}

int categoryFromSampleName (const juce::String& fileName)
{
    // Each name decided once, by what the sample is; names that could be more than one
    // thing (a "cymbal" that may be a crash or a ride, bells, blips, impacts) stay out.
    static const std::map<juce::String, int> names {
        // lmms drums
        { "bassdrum", kick }, { "bassdrum_acoustic", kick }, { "kick", kick }, { "kick_distorted", kick },
        { "kick_hard", kick }, { "kick_hardcore", kick }, { "kick_hiphop", kick }, { "kick_long", kick },
        { "kick_soft", kick }, { "clap", clap }, { "clav", claveRim }, { "crash", crash },
        { "hihat_closed", hihatClosed }, { "hihat_foot_pedal", hihatClosed }, { "hihat_opened", hihatOpen },
        { "nasty_rim", claveRim }, { "nasty_snare", snare }, { "ride", ride }, { "rim", claveRim },
        { "shaker", shaker }, { "sidestick", claveRim }, { "snare", snare }, { "snare_acoustic", snare },
        { "snare_electro", snare }, { "snare_harsh", snare }, { "snare_hiphop", snare }, { "snare_muffled", snare },
        { "snare_rim", snare }, { "snare_short", snare }, { "tom", tom }, { "tom_hi", tom }, { "tom_low", tom },
        { "tom_mid", tom }, { "wood", claveRim }, { "zap", notADrum },
        // lmms latin
        { "latin_brass", notADrum }, { "latin_guitar", notADrum },
        // Sonic Pi
        { "drum_bass_hard", kick }, { "drum_bass_soft", kick }, { "drum_heavy_kick", kick }, { "drum_cowbell", cowbell },
        { "drum_cymbal_closed", hihatClosed }, { "drum_cymbal_pedal", hihatClosed }, { "drum_cymbal_open", hihatOpen },
        { "drum_snare_hard", snare }, { "drum_snare_soft", snare }, { "drum_splash_hard", crash }, { "drum_splash_soft", crash },
        { "drum_tom_hi_hard", tom }, { "drum_tom_hi_soft", tom }, { "drum_tom_lo_hard", tom }, { "drum_tom_lo_soft", tom },
        { "drum_tom_mid_hard", tom }, { "drum_tom_mid_soft", tom },
        { "elec_filt_snare", snare }, { "elec_hi_snare", snare }, { "elec_lo_snare", snare }, { "elec_mid_snare", snare },
        { "elec_snare", snare }, { "elec_hollow_kick", kick }, { "elec_soft_kick", kick }, { "elec_fuzz_tom", tom },
        { "elec_wood", claveRim }, { "perc_snap", claveRim }, { "perc_swoosh", notADrum },
        { "sn_dolf", snare }, { "sn_dub", snare }, { "sn_generic", snare }, { "sn_zome", snare },
    };

    // "Kick_Hard01.ogg" becomes "kick_hard". Only digits are trimmed, so "snare_01" becomes
    // "snare_", which matches no entry and gives -1.
    const auto name = fileName.upToLastOccurrenceOf (".", false, false).toLowerCase().trimCharactersAtEnd ("0123456789");
    if (const auto found = names.find (name); found != names.end())
        return found->second;
    if (name.startsWith ("bd_"))
        return kick;
    if (name.startsWith ("tabla_"))
        return bongoConga;
    // The underscore belongs to the prefix: it keeps a name like "bassdrum_x" from being taken for
    // the bass family.
    for (const auto* family : { "ambi_", "bass_", "guit_", "misc_", "vinyl_", "glitch_" })
        if (name.startsWith (family))
            return notADrum;
    return -1;
}

std::vector<Source> collectLmmsSamples (const juce::File& samplesFolder)
{
    std::vector<Source> sources;
    const auto addFolder = [&] (const char* folderName, bool byName)
    {
        auto files = samplesFolder.getChildFile (folderName).findChildFiles (juce::File::findFiles, false, "*.ogg;*.wav;*.flac");
        // The file system may list a folder in any order; sorting keeps the order of the sources
        // from depending on it.
        files.sort();
        for (const auto& file : files)
            if (const auto category = byName ? categoryFromSampleName (file.getFileName()) : (int) notADrum; category >= 0)
                sources.push_back ({ juce::String ("lmms ") + folderName, file, category });
    };

    addFolder ("drums", true);
    addFolder ("latin", true);
    for (const auto* melodic : { "basses", "instruments", "stringsnpads", "effects", "misc" })
        addFolder (melodic, false);
    return sources;
}

std::vector<Source> collectSonicPiSamples (const juce::File& samplesFolder)
{
    std::vector<Source> sources;
    auto files = samplesFolder.findChildFiles (juce::File::findFiles, false, "*.flac;*.wav");
    files.sort();
    for (const auto& file : files)
        if (const auto category = categoryFromSampleName (file.getFileName()); category >= 0)
            sources.push_back ({ "sonic-pi", file, category });
    return sources;
}

std::vector<Source> collectFreepats (const juce::File& freepatsFolder)
{
    std::vector<Source> sources;

    // The label comes from the number at the start of the file name, read as a note. A name
    // without one reads as 0, which has no category, and the patch is left out.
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
    // For a patch, the length is the minimum to which a looping wave is repeated, and a longer
    // wave comes back whole. The start time plays no part here.
    if (source.file.hasFileExtension ("pat"))
        return readGusPatch (source.file, seconds, audio, sampleRate);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source.file));
    // Written as a negated comparison so that a rate that is not a number is refused as well.
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->numChannels == 0)
        return "Unreadable audio";

    sampleRate = reader->sampleRate;
    const auto start = (juce::int64) (source.startSeconds * sampleRate);
    // Near the end of the file the length shrinks to what is left. A start beyond the end, as in a
    // rendered file that was cut short, makes it negative, and the source is refused below.
    const auto length = (int) std::min<juce::int64> ((juce::int64) (seconds * sampleRate), reader->lengthInSamples - start);
    if (length <= 0)
        return "No audio";

    // Two channels are the most that the room and the down-mix handle later.
    audio.setSize ((int) std::min (reader->numChannels, 2u), length);
    reader->read (&audio, 0, length, start, true, true);
    return {};
}

juce::AudioBuffer<float> layerClap (const juce::AudioBuffer<float>& clap, double sampleRate, std::mt19937_64& random)
{
    std::uniform_int_distribution<int> copies (2, 4);
    std::uniform_real_distribution<double> gapMs (5.0, 30.0);
    std::uniform_real_distribution<float> burstGain (0.5f, 1.0f);

    const auto numCopies = copies (random);
    std::vector<int> onsets { 0 };
    std::vector<float> gains;
    // Each gap is added to the previous onset, so the onsets rise strictly at common sample rates;
    // a gap of 10 ms at 44100 Hz is 441 samples.
    for (int i = 1; i < numCopies; ++i)
        onsets.push_back (onsets.back() + (int) (gapMs (random) / 1000.0 * sampleRate));
    // The last copy keeps full gain because it carries the tail; the ones before it are as loud or
    // quieter.
    for (int i = 0; i < numCopies; ++i)
        gains.push_back (i + 1 < numCopies ? burstGain (random) : 1.0f);

    // A burst that ended abruptly would click; 2 ms of fade is shorter than any gap.
    const auto fadeLength = juce::jmax (1, (int) (0.002 * sampleRate));
    const auto length = clap.getNumSamples();
    juce::AudioBuffer<float> layered (clap.getNumChannels(), length);
    layered.clear();
    for (int i = 0; i < numCopies; ++i)
    {
        const auto onset = onsets[(size_t) i];
        const auto isLast = i + 1 == numCopies;
        // Each copy but the last stops at the next onset, so copies never overlap. The result is
        // as long as the input, so the last copy loses as much of its end as its onset is late.
        const auto copyLength = juce::jmin (length - onset, isLast ? length : onsets[(size_t) i + 1] - onset);
        // Onsets only grow, so once one falls beyond the end of a short clap, the later ones would
        // as well.
        if (copyLength <= 0)
            break;

        for (int channel = 0; channel < clap.getNumChannels(); ++channel)
        {
            layered.addFrom (channel, onset, clap, channel, 0, copyLength, gains[(size_t) i]);
            if (! isLast)
            {
                // The copy is already in the buffer, so the fade takes a growing share of it away
                // again. With 88 fade samples the first keeps 87/88 of its value and the last
                // becomes zero. This works because no other copy has written to that stretch.
                const auto fade = juce::jmin (fadeLength, copyLength);
                const auto fadeStart = onset + copyLength - fade;
                for (int j = 0; j < fade; ++j)
                    layered.addSample (channel, fadeStart + j, -gains[(size_t) i] * clap.getSample (channel, copyLength - fade + j) * (float) (j + 1) / (float) fade);
            }
        }
    }
    return layered;
}

std::vector<Spectrogram> makeSpectrograms (const Source& source, analysis::SampleFeatures& features,
                                           int numVariants, int numLayeredClaps, std::uint64_t seed)
{
    juce::AudioBuffer<float> original;
    double sampleRate = 0.0;
    if (readSourceAudio (source, features.getFormatManager(), 0.6, original, sampleRate).isNotEmpty())
        return {};

    // The analysis only passes sounds above -20 dBFS; a training sound's level says nothing of its category.
    analysis::normaliseToPeak (original, 1.0e6f);

    std::vector<Spectrogram> spectrograms;

    // With 8 variants and 4 layered claps, a clap yields variants 0 to 11, of which 8 to 11 are
    // layered; other categories stop at 7.
    const auto total = numVariants + (source.category == clap ? numLayeredClaps : 0);
    for (int variant = 0; variant < total; ++variant)
    {
        // A generator for each variant makes its draws independent of how many variants ran before
        // it. The factor keeps neighbouring seeds apart: their values would meet only if a source
        // had more than a million variants.
        std::mt19937_64 random (seed * 1000003u + (std::uint64_t) variant);
        // Each variant starts again from the untouched original, so alterations do not pile up.
        auto audio = variant < numVariants ? original : layerClap (original, sampleRate, random);
        auto rate = sampleRate;

        if (variant > 0)
        {
            // Hand drums, claves and bells are tuned anywhere over a wide range (one font's high
            // conga is another's low bongo); the rest keep close to their pitch.
            const auto tuned = source.category == bongoConga || source.category == claveRim || source.category == cowbell;
            std::uniform_real_distribution<double> pitch (tuned ? 0.8 : 0.89, tuned ? 1.25 : 1.12);
            std::uniform_int_distribution<int> offsetMs (-8, 8);
            std::uniform_real_distribution<float> noiseDb (-60.0f, -30.0f);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            std::normal_distribution<float> gaussian;

            // Pitch changes by relabelling the rate, not by touching the samples: 44100 Hz times
            // 1.12 is 49392 Hz, at which the same samples sound higher and shorter. Everything
            // below must use this rate instead of the source's.
            rate *= pitch (random);
            const auto offset = (int) (offsetMs (random) * rate / 1000.0);
            const auto noiseLevel = std::pow (10.0f, noiseDb (random) / 20.0f);
            const auto addNoise = random() % 2 == 0;

            // A separate buffer is needed because a negative offset reads earlier samples, which
            // writing in place would already have replaced. At 44100 Hz, -8 ms puts 352 silent
            // samples in front, while +8 ms drops as many from the start and leaves silence at the
            // end.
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

            // Every draw is made whether or not it is used, so that one choice never shifts the others.
            const auto roomChance = unit (random), roomSize = unit (random), roomWet = unit (random);
            const auto downMixChance = unit (random), downMixChoice = unit (random);
            const auto rateChance = unit (random), rateChoice = unit (random);

            // The three steps are chosen independently, each for about 3 variants in 10, so
            // roughly a third of the variants get none of them. The room comes before the
            // down-mix, so its stereo tail is mixed down along with the sound.
            if (roomChance < 0.3f)
                addShortRoom (audio, rate, 0.1f + 0.5f * roomSize, 0.05f + 0.25f * roomWet);
            if (downMixChance < 0.3f)
                downMix (audio, downMixChoice);
            // A choice of 0.5 gives index 2, or 48000 Hz. The modulo covers a draw that rounds up
            // to 1.0, which would otherwise index past the last rate.
            if (rateChance < 0.3f)
                resampleTo (audio, rate, otherSampleRates[(size_t) (rateChoice * (float) std::size (otherSampleRates)) % std::size (otherSampleRates)]);
        }

        // A variant that the analysis refuses is left out, so the result can have gaps or be
        // empty; the stored variant number, not the position, tells which one it is. The
        // spectrogram call takes no audio and works on what was just prepared in the features
        // object, so the two calls belong together.
        if (features.prepareAnalysisAudio (audio, rate, analysisThresholdDb).isEmpty())
            spectrograms.push_back ({ features.computeSpectrogramDb(), variant });
    }

    return spectrograms;
}
} // namespace category_trainer
