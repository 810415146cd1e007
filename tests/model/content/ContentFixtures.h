/*
 * Builds small content files on disk for tests, together with the text a scan of them should give.
 * makeKitModel feeds the kit, loop and first-generation writers, and Sequence supplies the clips
 * for sequence and loop files. populateContentFolder combines the writers into one folder, and
 * describe turns a tree into text that can be compared with expectedContentTree. Most writers use
 * ASSERT macros, which leave only the helper they are in, so a calling test carries on after a
 * failure unless it checks for one.
 */
#pragma once

#include "model/content/ContentDatabase.h"
#include "model/content/ContentMapHandlers.h"
#include "model/content/ContentObject.h"
#include "model/content/PackFile.h"
#include "model/SequenceData.h"
#include "model/SequenceFixtures.h"

#include <gtest/gtest.h>

// Content files made in code: kit, loop and sequence files, map files, installed expansions,
// first-generation kits, and a whole content folder of them.
namespace content_fixtures
{
// Returns the kit wrapped in a "drumkit_preset" node that carries the schema version. Samples are
// only named by path here; no audio is stored. The key "sample_catagory" is spelled this way in
// the data and has to match its readers.
inline juce::ValueTree makeKitModel (const juce::String& name, const juce::StringArray& samplePaths)
{
    juce::ValueTree kit ("DrumKit", { { "name", name } });
    for (const auto& path : samplePaths)
        kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", path }, { "sample_catagory", "kick" },
                                                      { "sample_colour", "ff112233" } }),
                         nullptr);

    juce::ValueTree preset ("drumkit_preset", { { "schema_version", 2021030200 } });
    preset.appendChild (kit, nullptr);
    return preset;
}

// prefix is joined directly to the entry name, so it must be empty or end with a slash:
// "DrumKit_Groove Kit/" gives "DrumKit_Groove Kit/drumkit.model".
inline void storeKit (model::PackFile& pack, const juce::String& prefix, const juce::String& name,
                      const juce::StringArray& samplePaths)
{
    juce::MemoryOutputStream stream;
    makeKitModel (name, samplePaths).writeToStream (stream);
    ASSERT_TRUE (pack.setData (prefix + "drumkit.model", stream.getData(), stream.getDataSize(), true).wasOk());
}

inline void writeKitFile (const juce::File& file, const juce::String& name, const juce::StringArray& samplePaths = { "Kick.wav" })
{
    file.getParentDirectory().createDirectory();
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (file, "DrumKit", pack).wasOk());
    storeKit (*pack, {}, name, samplePaths);
}

/** A clip whose first channel has notes on the given steps of 32. */
struct Sequence
{
    // Sets the same length on the clip and on its channels, then adds one note per step to channel
    // 0.
    explicit Sequence (const juce::String& name, std::vector<int> steps = { 0, 8 }, double beats = 4.0)
    {
        live.clip->name.setValue (name, nullptr);
        live.clip->lengthBeats.setValue (beats, nullptr);
        for (auto* channel : live.clip->getChannels())
            channel->lengthBeats.setValue (beats, nullptr);

        // Only this channel is given a category here, which is why describe prints a single
        // "SequenceChannel kick" line per sequence.
        live.channel (0)->targetCategory.setValue ("kick", nullptr);
        for (auto step : steps)
        {
            // Steps divide the clip into 32 parts at 960 ticks per beat. With 4 beats, step 8
            // starts at 8 * 4 * 960 / 32 = 960 and ends at 1060. Step 32 would start at 3840, the
            // very end of the clip; fractions are cut off.
            const auto start = static_cast<int> (step * beats * 960.0 / 32.0);
            live.channel (0)->addNote (36, start, start + 100, 1.0f, nullptr);
        }
    }

    sequence_fixtures::LiveSequencer live;
};

inline void writeSequenceFile (const juce::File& file, const juce::String& name, std::vector<int> steps = { 0, 8 })
{
    file.getParentDirectory().createDirectory();
    Sequence sequence (name, std::move (steps));
    // The model:: qualifier picks the real writer over this helper of the same name. The clip
    // belongs to sequence, which must stay alive during the call.
    ASSERT_EQ (model::writeSequenceFile (*sequence.live.clip, file, nullptr), "");
}

// Puts one kit and any number of sequences into a single pack, each under a prefix made from its
// name. Sequence names should differ, since equal names give equal prefixes. Passing empty
// metadata leaves the "meta_data" entry out.
inline void writeLoopFile (const juce::File& file, const juce::String& kitName, const juce::StringArray& sequenceNames,
                           const juce::String& metadata = R"({"author":"me","tags_genre":["techno","house"]})")
{
    file.getParentDirectory().createDirectory();
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (file, "Loop", pack).wasOk());
    if (metadata.isNotEmpty())
    {
        ASSERT_TRUE (pack->setString ("meta_data", metadata).wasOk());
    }

    storeKit (*pack, "DrumKit_" + kitName + "/", kitName, { "Snare.wav" });
    for (const auto& name : sequenceNames)
    {
        Sequence sequence (name);
        ASSERT_EQ (model::saveSequenceData (*sequence.live.clip, nullptr, *pack, "Sequence_" + name + "/"), "");
    }
}

inline void writeMapFile (const juce::File& file, const juce::String& uuid)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (uuid));
}

/** Map files of these tests hold their uuid as text; "corrupt" marks an unreadable one. */
inline model::ScopedMapFileReader makeMapReader()
{
    return model::ScopedMapFileReader ([] (const juce::File& file, juce::String& uuid)
                                       {
                                           // The uuid is filled in even for a corrupt file; the
                                           // returned text alone tells success, which is empty,
                                           // from failure.
                                           uuid = file.loadFileAsString();
                                           return uuid == "corrupt" ? juce::String ("Map file is corrupt") : juce::String();
                                       });
}

// An existing file is opened at its end, so the stream is rewound and cut; otherwise a second call
// would append a second tree.
inline void writeTreeFile (const juce::File& file, const juce::ValueTree& tree)
{
    juce::FileOutputStream stream (file);
    stream.setPosition (0);
    stream.truncate();
    tree.writeToStream (stream);
}

// Writes the index and the metadata as separate tree files. The "Kits" folder is both listed in
// the index and created on disk.
inline void writeExpansion (const juce::File& folder, const juce::String& id, const juce::String& name)
{
    folder.createDirectory();
    juce::ValueTree index ("Expansion");
    index.appendChild (juce::ValueTree ("Folder", { { "name", "Kits" } }), nullptr);
    writeTreeFile (folder.getChildFile ("tes_index.dat"), index);
    writeTreeFile (folder.getChildFile ("meta.tesx"), juce::ValueTree ("metadata", { { "id", id }, { "name", name } }));
    folder.getChildFile ("Kits").createDirectory();
}

inline void writeLegacyKit (const juce::File& kitFile, const juce::String& name)
{
    kitFile.getParentDirectory().createDirectory();
    // The stored path is an absolute Windows path that does not exist here. The sample lies in
    // "Samples" beside the kit, and the expected tree shows "Samples/Snare 1.wav", so it has to be
    // found by its file name.
    const auto preset = makeKitModel (name, { "C:\\Old\\Samples\\Snare 1.wav" });
    ASSERT_TRUE (preset.toXmlString().isNotEmpty());
    ASSERT_TRUE (kitFile.replaceWithText (preset.toXmlString()));
    kitFile.getSiblingFile ("Samples").createDirectory();
    ASSERT_TRUE (kitFile.getSiblingFile ("Samples").getChildFile ("Snare 1.wav").replaceWithText ("audio"));
}

inline void writeLegacyKits (const juce::File& legacyFolder)
{
    writeLegacyKit (legacyFolder.getChildFile ("DrumKit_Old/Old.qkd"), "Old");
}

/** One line per node, indented by depth: type and name; channels without a category are left out. */
inline juce::String describe (const juce::ValueTree& node, int depth = 0)
{
    // An empty result drops the channel together with everything below it, which keeps unused
    // channels out of the comparison.
    if (node.hasType ("SequenceChannel") && node["category"].toString() == "NONE")
        return {};

    juce::String text = juce::String::repeatedString ("  ", depth) + node.getType().toString();
    if (node.hasProperty ("name"))
        text << " " << node["name"].toString();
    text << "\n";

    // Children are printed in tree order, so the text also checks sorting. A node at depth 2 is
    // indented by four spaces.
    for (const auto& child : node)
        text << describe (child, depth + 1);

    return text;
}

/** A content folder "TessarinContent" with one of each kind of item. */
inline void populateContentFolder (const juce::File& content)
{
    const auto user = content.getChildFile ("User");
    // "Kit 10" is written before "Kit 2", but the expected tree lists 2 first: numbers in names
    // sort by value. The upper-case extension of the second file must be recognised as well.
    writeKitFile (user.getChildFile ("Drums/Kit 10.qdkp"), "Kit 10");
    writeKitFile (user.getChildFile ("Drums/Kit 2.QDKP"), "Kit 2");
    writeLoopFile (user.getChildFile ("Beats/Groove.flx"), "Groove Kit", { "Verse", "Chorus" });
    // This folder beside the loop file, the hidden kit and the text file below have no line in the
    // expected tree, so a scan must skip them.
    user.getChildFile ("Beats/Groove_flx").createDirectory();
    writeSequenceFile (user.getChildFile ("Beats/Deep/Fill.qnd"), "Fill");
    writeKitFile (user.getChildFile ("Beats/.Hidden.qdkp"), "Hidden");
    ASSERT_TRUE (user.getChildFile ("Beats/notes.txt").replaceWithText ("not content"));
    // An empty folder under "User" is kept in the expected tree, unlike the empty map folder "D"
    // below.
    user.getChildFile ("Empty").createDirectory();

    writeExpansion (content.getChildFile ("Packs Installed/ExpA"), "EXP_A", "Expansion A");
    // A folder without expansion files is expected as a plain Folder, not as an Expansion.
    content.getChildFile ("Packs Installed/Leftovers").createDirectory();

    const auto maps = content.getChildFile (model::getMapsFolderName());
    writeMapFile (maps.getChildFile ("9 Kicks.qnmap2"), "uuid-9");
    // The "_Samples" folder beside a map must not appear as a folder of its own.
    maps.getChildFile ("9 Kicks_Samples").createDirectory();
    writeMapFile (maps.getChildFile ("B/C/10 Kicks.qnmap2"), "uuid-10");
    // The unreadable map is left out, and folder "A" goes with it because nothing else is inside.
    // "B" stays because a readable map lies two levels down.
    writeMapFile (maps.getChildFile ("A/Broken.qnmap2"), "corrupt");
    maps.getChildFile ("D").createDirectory();
}

// Matches describe for a scan of the populated folder plus the kits from writeLegacyKits, which
// populateContentFolder does not call. "Unsorted" and "Expansion Manager" have no files behind
// them, so the scan must add them. Sequences are in name order, Chorus before Verse, although the
// loop was written the other way round.
inline const char* expectedContentTree = "BrowserContentModel\n"
                                         "  Folder User\n"
                                         "    Folder Beats\n"
                                         "      Folder Deep\n"
                                         "        Sequence Fill\n"
                                         "          SequenceChannel kick\n"
                                         "      Loop Groove\n"
                                         "        DrumKit Groove Kit\n"
                                         "          Sample DrumKit_Groove Kit/Samples/Snare.wav\n"
                                         "        Sequence Chorus\n"
                                         "          SequenceChannel kick\n"
                                         "        Sequence Verse\n"
                                         "          SequenceChannel kick\n"
                                         "    Folder Drums\n"
                                         "      DrumKit Kit 2\n"
                                         "        Sample Samples/Kick.wav\n"
                                         "      DrumKit Kit 10\n"
                                         "        Sample Samples/Kick.wav\n"
                                         "    Folder Empty\n"
                                         "    Folder Unsorted\n"
                                         "  ShortcutFolder Quarn 1 Drum Kits\n"
                                         "    DrumKit Old\n"
                                         "      Sample Samples/Snare 1.wav\n"
                                         "  PacksInstalledRoot Expansions\n"
                                         "    ExpansionManager Expansion Manager\n"
                                         "    Folder Leftovers\n"
                                         "    Expansion Expansion A\n"
                                         "      Folder Kits\n"
                                         "      metadata Expansion A\n"
                                         "  QuarnSampleMapRoot Quarn Maps\n"
                                         "    Folder B\n"
                                         "      Folder C\n"
                                         "        QuarnSampleMap 10 Kicks\n"
                                         "    QuarnSampleMap 9 Kicks\n";
} // namespace content_fixtures
