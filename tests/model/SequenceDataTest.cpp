#include <gtest/gtest.h>

#include "SequenceFixtures.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/content/PackFile.h"
#include "model/Sample.h"
#include "model/SequenceData.h"
#include "platform/Trash.h"
#include "model/StepGrid.h"

#include <cmath>
#include <limits>

using namespace sequence_fixtures;

namespace
{
/** A 4-beat clip of three channels with a few notes, named Groove. */
std::unique_ptr<model::SequenceClip> makeClip()
{
    auto clip = std::make_unique<model::SequenceClip>();
    clip->name.setValue ("Groove", nullptr);
    clip->lengthBeats.setValue (4.0, nullptr);
    clip->bpmOriginal.setValue (98.0, nullptr);
    clip->globalShuffle.setValue (0.6, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
        channel->lengthBeats.setValue (4.0, nullptr);
        channel->nudge.setValue (0.25 * i, nullptr);

        for (int n = 0; n <= i; ++n)
            channel->addNote (0, n * 960, n * 960 + 239, 0.5f + 0.1f * static_cast<float> (n), nullptr);
    }

    // Ids with gaps, as editing leaves them; reading renumbers them.
    clip->getChannels()[2]->getNotes()[1]->uuid.setValue (40, nullptr);
    return clip;
}

juce::ValueTree withoutIds (juce::ValueTree tree)
{
    tree = tree.createCopy();
    std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree node)
    {
        node.removeProperty ("uuid", nullptr);
        node.removeProperty ("next_uuid", nullptr);
        for (auto child : node)
            strip (child);
    };
    strip (tree);
    return tree;
}

std::vector<int> idsOf (const model::SequenceChannel& channel)
{
    std::vector<int> ids;
    for (auto* note : channel.getNotes())
        ids.push_back (note->uuid.getValue());
    return ids;
}

juce::ValueTree sequenceDataOf (model::SequenceClip& clip, int version)
{
    juce::ValueTree data ("SequenceData");
    data.setProperty ("schema_version", version, nullptr);
    data.appendChild (clip.getValueTree().createCopy(), nullptr);
    return data;
}

TEST (SequenceDataFile, WrittenFileReadsBackAsAnEqualClipInBothForms)
{
    quarn_test::TemporaryFolder temp;
    auto original = makeClip();

    const auto binary = temp.getChildFile ("sub/Groove.qnd");
    ASSERT_EQ (model::writeSequenceFile (*original, binary, nullptr), "");
    EXPECT_FALSE (binary.loadFileAsString().startsWith ("<?xml"));

    const auto xml = temp.getChildFile ("GrooveXml.qnd");
    ASSERT_TRUE (xml.replaceWithText (sequenceDataOf (*original, model::sequenceDataVersion).toXmlString()));

    for (const auto& file : { binary, xml })
    {
        SCOPED_TRACE (file.getFileName());
        std::unique_ptr<model::SequenceClip> read;
        ASSERT_EQ (model::readSequenceFile (file, read), "");
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (withoutIds (read->getValueTree()).isEquivalentTo (withoutIds (original->getValueTree())));
        EXPECT_EQ (read->name.getValue().toString(), "Groove");

        const auto channels = read->getChannels();
        ASSERT_EQ (channels.size(), 3u);
        EXPECT_EQ (idsOf (*channels[2]), (std::vector<int> { 0, 2, 4 }));
        EXPECT_EQ (static_cast<int> (channels[2]->nextUuid.getValue()), 6);
    }
}

TEST (SequenceDataFile, UnnamedClipTakesTheFileName)
{
    quarn_test::TemporaryFolder temp;
    auto clip = makeClip();
    clip->name.setValue ("", nullptr);
    const auto file = temp.getChildFile ("Funk.qnd");
    ASSERT_EQ (model::writeSequenceFile (*clip, file, nullptr), "");

    std::unique_ptr<model::SequenceClip> read;
    ASSERT_EQ (model::readSequenceFile (file, read), "");
    EXPECT_EQ (read->name.getValue().toString(), "Funk");
}

TEST (SequenceDataFile, RefusesNewerAndBrokenData)
{
    auto clip = makeClip();
    const juce::String newer ("This Sequence data was created with a newer version of Quarn.");

    struct Case { juce::ValueTree data; juce::String expected; };
    const Case cases[] = {
        { sequenceDataOf (*clip, model::sequenceDataVersion + 1), newer },
        { sequenceDataOf (*clip, model::sequenceDataVersion), "" },
        { sequenceDataOf (*clip, 2000), "" },
        { juce::ValueTree(), "Corrupt file" },
        { juce::ValueTree ("SequenceData"), "Corrupt file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        auto read = std::make_unique<model::SequenceClip>();
        EXPECT_EQ (model::readSequenceData (c.data, "x", read), c.expected);
        EXPECT_EQ (read != nullptr, c.expected.isEmpty());
    }

    quarn_test::TemporaryFolder temp;
    std::unique_ptr<model::SequenceClip> read;
    const auto justXml = temp.getChildFile ("a.qnd");
    ASSERT_TRUE (justXml.replaceWithText ("<?xml"));
    EXPECT_NE (model::readSequenceFile (justXml, read), "");
    const auto badXml = temp.getChildFile ("b.qnd");
    ASSERT_TRUE (badXml.replaceWithText ("<?xml version=\"1.0\"?><Seq"));
    EXPECT_EQ (model::readSequenceFile (badXml, read), "Corrupt file");
    EXPECT_NE (model::readSequenceFile (temp.getChildFile ("missing.qnd"), read), "");
    EXPECT_EQ (read, nullptr);
}

TEST (SequenceDataFile, SavingOverASequenceReplacesItWholeOrLeavesItAsItWas)
{
    quarn_test::TemporaryFolder temp;
    platform::Trash::ScopedOverride trashHere (temp.getChildFile ("trash"));
    const auto folder = temp.getChildFile ("seqs");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("Groove.qnd");
    ASSERT_TRUE (target.replaceWithText ("old"));

    auto clip = makeClip();
    juce::File written;
    {
        // A full disk: the failure is reported with the writer's reason, and the old file is
        // still there, alone.
        const quarn_test::ScopedFileSizeLimit fullDisk (2);
        const auto message = model::saveSequenceToFolder (*clip, "Groove", folder, nullptr, written);
        EXPECT_TRUE (message.startsWith ("Could not write to sequence file.\n" + target.getFullPathName() + "\n")) << message;
        EXPECT_TRUE (message.endsWith (": disk full")) << message;
    }
    EXPECT_EQ (written, juce::File());
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);

    ASSERT_EQ (model::saveSequenceToFolder (*clip, "Groove", folder, nullptr, written), "");
    EXPECT_EQ (written, target);
    EXPECT_TRUE (model::sequenceExistsInFolder ("Groove", folder));

    std::unique_ptr<model::SequenceClip> read;
    EXPECT_EQ (model::readSequenceFile (target, read), "");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1);

    // Replaced in place: no copy went anywhere else, the old file included.
    EXPECT_EQ (temp.getChildFile ("trash/files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (SequenceDataFile, FolderSavingRefusesBadNamesAndMissingFolders)
{
    quarn_test::TemporaryFolder temp;
    auto clip = makeClip();
    juce::File written ("/tmp/x");

    EXPECT_EQ (model::saveSequenceToFolder (*clip, "A", temp.getChildFile ("missing"), nullptr, written),
               "Target folder does not exist");
    EXPECT_EQ (written, juce::File());

    for (const auto* name : { "A/B", "../Up", "a:b", "..\\x" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (model::saveSequenceToFolder (*clip, name, temp.get(), nullptr, written),
                   "Sequence name contains illegal filesystem characters: ");
        EXPECT_FALSE (model::sequenceExistsInFolder (name, temp.get()));
    }

    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (model::getSequenceFolderPrefix(), "Sequence_");
    EXPECT_EQ (model::getSequenceFileExtension(), "qnd");
}

TEST (SequenceDataFile, ResourcesByFolderPackAndUrl)
{
    quarn_test::TemporaryFolder temp;
    auto clip = makeClip();

    const auto prefixed = temp.getChildFile ("Sequence_Funk");
    const auto plain = temp.getChildFile ("Funk");
    for (const auto& folder : { prefixed, plain })
        ASSERT_EQ (model::writeSequenceFile (*clip, folder.getChildFile ("Funk.qnd"), nullptr), "");

    std::unique_ptr<model::SequenceClip> read;
    EXPECT_EQ (model::loadSequenceFromResource (model::ResourcePath (prefixed.getFullPathName()), read), "");
    EXPECT_NE (read, nullptr);
    EXPECT_EQ (model::loadSequenceFromResource (model::ResourcePath (plain.getFullPathName()), read),
               "Could not find Sequence file in folder");
    EXPECT_EQ (model::loadSequenceFromResource (model::ResourcePath(), read), "No resource to load");
    EXPECT_EQ (model::loadSequenceFromResource (model::ResourcePath (model::ResourcePath::createUrlPath ("a", "b", "c", "d")), read),
               "Can't handle this resource type");

    const auto packPath = temp.getChildFile ("Loops.qlp");
    {
        std::unique_ptr<model::PackFile> pack;
        ASSERT_TRUE (model::PackFile::create (packPath, "loops", pack).wasOk());
        ASSERT_EQ (model::saveSequenceData (*clip, nullptr, *pack, "Sequence_Funk/"), "");
        ASSERT_TRUE (pack->setData ("Sequence_Empty/sequence.model", nullptr, 0, true).wasOk());
    }

    EXPECT_EQ (model::loadSequenceFromResource (
                   model::ResourcePath (model::ResourcePath::createPackPath (packPath.getFullPathName(), "Sequence_Funk/sequence.model")), read),
               "");
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (withoutIds (read->getValueTree()).isEquivalentTo (withoutIds (clip->getValueTree())));

    EXPECT_EQ (model::loadSequenceFromResource (
                   model::ResourcePath (model::ResourcePath::createPackPath (packPath.getFullPathName(), "Sequence_Empty/sequence.model")), read),
               "Corrupt sequence data");
}

TEST (SequenceDataFile, SavingWithAKitStoresEachChannelsPadCategory)
{
    model::DrumKit kit;
    for (int i = 0; i < 2; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    const auto samples = kit.getChildrenOfType<model::Sample>();
    ASSERT_EQ (samples.size(), 2u);
    samples[0]->sampleCategory.setValue ("kick", nullptr);
    samples[1]->sampleCategory.setValue ("snare", nullptr);

    model::SequenceClip clip;
    for (int i = 0; i < 3; ++i)
        clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr)->target.setValue (2 - i, nullptr);

    quarn_test::TemporaryFolder temp;
    ASSERT_EQ (model::writeSequenceFile (clip, temp.getChildFile ("k.qnd"), &kit), "");
    const auto channels = clip.getChannels();
    EXPECT_EQ (channels[0]->targetCategory.getValue().toString(), "kick");
    EXPECT_EQ (channels[1]->targetCategory.getValue().toString(), "snare");
    EXPECT_EQ (channels[static_cast<size_t> (samples.size())]->targetCategory.getValue().toString(), "NONE");
}

TEST (SequenceDataInstall, TempoFollowsTheClipOnlyWhenNotSyncedToTheHost)
{
    struct Case { int wrapperType; bool hostSync; double expectedBpm; };
    const Case cases[] = {
        { 1, true, 120.0 },
        { 1, false, 98.0 },
        { model::Application::standaloneWrapperType, true, 98.0 },
    };

    for (const auto& c : cases)
    {
        model::Application application;
        application.setWrapperType (c.wrapperType);
        auto* player = application.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        player->hostBpmSync.setValue (c.hostSync, nullptr);

        EXPECT_EQ (model::installSequenceClip (makeClip(), application, nullptr), "");
        const auto clips = player->getChildrenOfType<model::SequenceClip>();
        ASSERT_EQ (clips.size(), 1u);
        EXPECT_EQ (clips[0]->name.getValue().toString(), "Groove");
        EXPECT_NEAR (static_cast<double> (player->bpm.getValue()), c.expectedBpm, 1e-4);
    }

    model::Application noPlayer;
    EXPECT_EQ (model::installSequenceClip (makeClip(), noPlayer, nullptr), "Internal error: No clip player");
    EXPECT_EQ (model::installSequenceClip (nullptr, noPlayer, nullptr), "Corrupt sequence data");
}

TEST (SequenceDataChannel, LoadingAShorterChannelRepeatsItAndKeepsIdsUnique)
{
    LiveSequencer live (3);
    auto* target = live.channel (1);
    target->lengthBeats.setValue (8.0, nullptr);
    for (int i = 0; i < 5; ++i)
        target->addNote (0, i * 100, i * 100 + 50, 1.0f, nullptr);

    auto source = makeClip();
    // Out-of-order ids with a high counter in the source, as hand-edited files can hold.
    source->getChannels()[1]->getNotes()[0]->uuid.setValue (100, nullptr);

    ASSERT_EQ (model::loadChannelFromClip (*source, 1, *target), "");
    EXPECT_EQ (spansOf (*target), (std::vector<Span> { { 0, 239 }, { 960, 1199 }, { 3840, 4079 }, { 4800, 5039 } }));
    EXPECT_EQ (static_cast<int> (target->target.getValue()), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (target->lengthBeats.getValue()), 8.0);

    // The replaced notes had ids 0 to 8; none of them comes back, and none repeats.
    auto ids = idsOf (*target);
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
    EXPECT_GE (ids.front(), 10);
    for (const auto id : ids)
        EXPECT_EQ (id % 2, 0);
    EXPECT_GT (static_cast<int> (target->nextUuid.getValue()), ids.back());
    const auto* added = target->addNote (0, 7000, 7100, 1.0f, nullptr);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), static_cast<int> (added->uuid.getValue())), 0);

    EXPECT_EQ (model::loadChannelFromClip (*source, 7, *target), "Internal error: Could not load given sequencer channel");
}
} // namespace

namespace
{
using Attributes = std::vector<std::pair<juce::String, juce::String>>;

Attributes attributesOf (const juce::ValueTree& tree)
{
    Attributes attributes;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        attributes.emplace_back (tree.getPropertyName (i).toString(), tree[tree.getPropertyName (i)].toString());
    return attributes;
}

TEST (SequenceDataDefaultClipPlayer, UpgradedApplicationGetsTheDefaultClipPlayerExactly)
{
    juce::ValueTree stored ("Application");
    stored.setProperty ("schema_version", 2020010100, nullptr);
    model::Application application;
    juce::String message;
    application.updateSchema (message, stored);
    ASSERT_EQ (message, "");
    EXPECT_EQ (static_cast<int> (stored["schema_version"]), 2021030200);

    const auto player = stored.getChildWithName ("ClipPlayer");
    EXPECT_EQ (attributesOf (player), (Attributes { { "bpm", "120.0" }, { "playback_mode", "1" }, { "playhead_beats", "0.0" },
                                                    { "play_state", "0" }, { "host_bpm_sync", "1" }, { "host_bpm", "120.0" },
                                                    { "mute_notes", "0" } }));
    ASSERT_EQ (player.getNumChildren(), 1);

    const auto clip = player.getChild (0);
    EXPECT_EQ (clip.getType().toString(), "SequenceClip");
    EXPECT_EQ (attributesOf (clip), (Attributes { { "schema_version", "2000" }, { "name", "" }, { "length_beats", "8.0" },
                                                  { "step_resolution", "16" }, { "ppq", "960" }, { "bpm_original", "120.0" },
                                                  { "mirror_edit", "0" }, { "global_shuffle", "0.5" },
                                                  { "generate_sequence_option", "1" }, { "generate_pattern_option", "1" } }));
    ASSERT_EQ (clip.getNumChildren(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (clip.getChild (i).getType().toString(), "SequenceChannel");
        EXPECT_EQ (attributesOf (clip.getChild (i)),
                   (Attributes { { "next_uuid", "0" }, { "length_beats", "8.0" }, { "root_note", "0" },
                                 { "target", juce::String (i) }, { "target_category", "NONE" }, { "nudge", "0.0" } }));
        EXPECT_EQ (clip.getChild (i).getNumChildren(), 0);
    }

    // A stored version at or above the stamp is left unchanged, clip player or not.
    juce::ValueTree current ("Application");
    current.setProperty ("schema_version", 2021030200, nullptr);
    application.updateSchema (message, current);
    EXPECT_EQ (message, "");
    EXPECT_EQ (current.getNumChildren(), 0);
}
} // namespace

namespace
{
juce::MemoryBlock bytesOf (const std::string& text)
{
    return { text.data(), text.size() };
}

juce::MemoryBlock binaryOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Built as bytes: the framework's writer would recurse as deep as the chain.
juce::MemoryBlock deepChain (int depth)
{
    juce::MemoryOutputStream out;
    out.writeString ("SequenceData");
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    for (int level = 0; level < depth; ++level)
    {
        out.writeString ("SequenceClip");
        out.writeCompressedInt (0);
        out.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    return out.getMemoryBlock();
}
} // namespace

TEST (SequenceDataFile, CraftedBytesAreRefusedAsCorrupt)
{
    juce::MemoryOutputStream hugeCount;
    hugeCount.writeString ("SequenceData");
    hugeCount.writeCompressedInt (0);
    hugeCount.writeByte (4);
    hugeCount.writeInt (0x7fffffff);

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "a child count far beyond the bytes", hugeCount.getMemoryBlock() },
        { "nesting until the stack ends", deepChain (200000) },
        { "XML that is not UTF-8", bytesOf ("<?xml version=\"1.0\"?><SequenceData><SequenceClip name=\"\xf0\"/></SequenceData>") },
        { "XML with a processing instruction before text", bytesOf ("<?xml version=\"1.0\"?><SequenceData><?x?>b</SequenceData>") },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<model::SequenceClip> read;
        EXPECT_EQ (model::readSequenceDataFromBytes (c.bytes, "x", read), "Corrupt file") << c.what;
        EXPECT_EQ (read, nullptr) << c.what;
    }
}

TEST (SequenceDataFile, StoredVelocitiesAreLimitedToTheirRangeOnceRead)
{
    const std::pair<double, double> cases[] { { 3.0e9, 1.0 }, { 1.0e300, 1.0 }, { -4.0, 0.0 }, { 0.25, 0.25 } };

    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored);
        auto clip = makeClip();
        auto data = sequenceDataOf (*clip, model::sequenceDataVersion);
        data.getChild (0).getChildWithName ("SequenceChannel").getChildWithName ("Note").setProperty ("velocity", stored, nullptr);

        for (const auto& bytes : { binaryOf (data), bytesOf (data.toXmlString().toStdString()) })
        {
            std::unique_ptr<model::SequenceClip> read;
            ASSERT_EQ (model::readSequenceDataFromBytes (bytes, "x", read), "");
            ASSERT_NE (read, nullptr);
            EXPECT_EQ (static_cast<double> (read->getChannels()[0]->getNotes()[0]->velocity.getValue()), expected);
        }
    }
}

TEST (SequenceDataFile, StoredNumbersAreFiniteAndInsideTheirLimitsOnceRead)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    auto clip = makeClip();
    auto data = sequenceDataOf (*clip, model::sequenceDataVersion);
    auto stored = data.getChild (0);
    stored.setProperty ("length_beats", 1.0e6, nullptr);
    stored.setProperty ("ppq", nan, nullptr);
    stored.setProperty ("bpm_original", 1.0e300, nullptr);
    stored.setProperty ("polyrhythm_reset_beats", -inf, nullptr);
    auto channel = stored.getChildWithName ("SequenceChannel");
    channel.setProperty ("length_beats", inf, nullptr);
    channel.setProperty ("next_uuid", 1.0e300, nullptr);
    auto note = channel.getChildWithName ("Note");
    note.setProperty ("velocity", nan, nullptr);
    note.setProperty ("start", -1.0e300, nullptr);

    // The binary form keeps doubles as they are; the XML form carries them as text.
    for (const auto& bytes : { binaryOf (data), bytesOf (data.toXmlString().toStdString()) })
    {
        std::unique_ptr<model::SequenceClip> read;
        ASSERT_EQ (model::readSequenceDataFromBytes (bytes, "x", read), "");
        ASSERT_NE (read, nullptr);

        const auto expectInside = [] (const data::DataValue& value, double minimum, double maximum)
        {
            const auto number = static_cast<double> (value.getValue());
            EXPECT_TRUE (std::isfinite (number) && number >= minimum && number <= maximum) << value.getName() << " " << number;
        };

        EXPECT_EQ (static_cast<double> (read->lengthBeats.getValue()), model::maxStoredLengthBeats);
        EXPECT_EQ (static_cast<double> (read->bpmOriginal.getValue()), model::maxStoredTempo);
        expectInside (read->ppq, 1.0, model::maxStoredTicksPerBeat);
        expectInside (read->polyrhythmResetBeats, 0.0, model::maxStoredLengthBeats);

        auto* readChannel = read->getChannels()[0];
        expectInside (readChannel->lengthBeats, model::finestStepBeats, model::maxStoredLengthBeats);
        auto* readNote = readChannel->getNotes()[0];
        expectInside (readNote->velocity, 0.0, 1.0);
        EXPECT_EQ (static_cast<int> (readNote->start.getValue()), std::numeric_limits<int>::min());

        // The player's tempo keeps to its own range when the clip is installed.
        model::Application application;
        application.setWrapperType (model::Application::standaloneWrapperType);
        auto* player = application.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        ASSERT_EQ (model::installSequenceClip (std::move (read), application, nullptr), "");
        EXPECT_EQ (static_cast<double> (player->bpm.getValue()), 999.0);
    }
}
