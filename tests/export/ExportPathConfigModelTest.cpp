/*
 * Checks how export file names are built from templates, which templates are accepted, and how
 * ExportPathConfigModel stores the two templates on disk. The first tests call the static helpers
 * and look at a fresh model's tree; the file tests share a fixture that redirects the application
 * folders into a temporary one. Saving and loading report through a string that is empty on
 * success, and a failed load must leave the caller's holder empty. The last test covers
 * findOrLoad, which gives an export model one configuration that later calls return again.
 */
#include <gtest/gtest.h>

#include "model/ExportPathConfigModel.h"
#include "export/ExportSequenceModel.h"
#include "platform/Folders.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

using model::ExportPathConfigModel;

namespace
{
// One row of the table below. A channel of -1 means there is none, and the [channel#] tag then
// stays in the name as it is.
struct ExpansionCase
{
    const char* pathTemplate;
    const char* extension;
    const char* name;
    const char* tempo;
    const char* category;
    int channel;
    const char* expected;
};

// Channel numbers are padded to two digits and never shortened: 3 gives 03, 123 stays 123. An
// extension without a dot gets one, so an empty extension leaves a trailing dot. The name is put
// in before the tempo is replaced, which is why a name of "x[bpm]" at 90 gives "x90". Slashes and
// colons are taken out of names and categories but dots stay, so "../../etc/x" becomes "....etcx".
const ExpansionCase expansionCases[] = {
    { "[name]_[bpm]", ".wav", "Beat", "120", "", -1, "Beat_120.wav" },
    { "[name]_[channel#]_[category]_[bpm]", ".wav", "Beat", "120", "kick", 3, "Beat_03_kick_120.wav" },
    { "[channel#]", ".wav", "Beat", "120", "", 12, "12.wav" },
    { "[channel#]", ".wav", "Beat", "120", "", 123, "123.wav" },
    { "[channel#]", ".wav", "Beat", "120", "", 0, "00.wav" },
    { "[name]_[channel#]_[category]_[bpm]", ".mid", "Beat", "120", "kick", -1, "Beat_[channel#]_kick_120.mid" },
    { "[name]_[channel#]_[category]_[bpm]", ".mid", "Beat", "120", "", 5, "Beat_05_[category]_120.mid" },
    { "[name]_[bpm]", "wav", "Beat", "120", "", -1, "Beat_120.wav" },
    { "[name]_[bpm]", "", "Beat", "120", "", -1, "Beat_120." },
    { "[NAME]", ".wav", "Beat", "120", "", -1, "[NAME].wav" },
    { "[name]-[name]", ".wav", "A", "120", "", -1, "A-A.wav" },
    { "[name]", ".wav", "x[bpm]", "90", "", -1, "x90.wav" },
    // Categories and names come from loaded content: never a folder step or separator.
    { "[category]", ".wav", "Beat", "120", "../../etc/x", -1, "....etcx.wav" },
    { "[name]_[category]", ".wav", "a/b", "120", "c:d", -1, "ab_cd.wav" },
};

TEST (ExportPathConfigModelTest, ExpandsTemplates)
{
    for (const auto& c : expansionCases)
        EXPECT_EQ (ExportPathConfigModel::expandTemplate (c.pathTemplate, c.extension, c.name, c.tempo, c.category, c.channel),
                   juce::String (c.expected))
            << c.pathTemplate << " / " << c.name << " / " << c.category;
}

TEST (ExportPathConfigModelTest, ChecksCharacters)
{
    EXPECT_TRUE (ExportPathConfigModel::checkCharacters ("[name]_[bpm] .!#$%&'()+,-=@^{}").wasOk());

    // The error message is the rejected characters alone, in their order and with repeats: "a//b"
    // gives "//". The second row is an accented letter in UTF-8, which counts as one character.
    const std::pair<juce::String, juce::String> failures[] = {
        { "a/b:c", "/:" },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) },
        { "a//b", "//" },
        { "x~`;|", "~`;|" },
    };

    for (const auto& [text, remaining] : failures)
    {
        const auto result = ExportPathConfigModel::checkCharacters (text);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_EQ (result.getErrorMessage(), remaining) << text;
    }
}

TEST (ExportPathConfigModelTest, FreshModelHoldsTheDefaultTemplates)
{
    ExportPathConfigModel model;
    const auto& tree = model.getValueTree();

    EXPECT_EQ (tree.getType().toString(), "ExportPathConfig");
    ASSERT_EQ (tree.getNumProperties(), 3);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "schema_version");
    EXPECT_EQ (int (tree.getProperty ("schema_version")), 2023011700);
    EXPECT_EQ (tree.getProperty ("MixdownPath").toString(), "[name]_[bpm]");
    EXPECT_EQ (tree.getProperty ("StemsPath").toString(), "[name]_[channel#]_[category]_[bpm]");
}

TEST (ExportPathConfigModelTest, PathRules)
{
    // Rows with two errors fix the order of the checks. Empty paths come first; then the first
    // character of the stems path is tested before that of the mixdown path, so "/x" with
    // "\y[channel#]" reports the stems. The required tag is case-sensitive, and an empty result
    // means both paths are valid.
    const std::tuple<const char*, const char*, juce::String> cases[] = {
        { "", "", "Mixdown path cannot be empty." },
        { "a", "", "Stems path cannot be empty." },
        { ".x", "\\y[channel#]", "Stems path cannot start with '\\'" },
        { "/x", "\\y[channel#]", "Stems path cannot start with '\\'" },
        { "/x", "y[channel#]", "Mixdown path cannot start with '/'" },
        { "-x", " y[channel#]", "Stems path cannot start with ' '" },
        { "a", "b[Channel#]", "Stems must have a [channel#] tag." },
        { "x~", "[channel#]", "Invalid characters in Mixdown path: ~" },
        { "x", "[channel#];", "Invalid characters in Stems path: ;" },
        { "[name]_[bpm]", "[name]_[channel#]_[category]_[bpm]", "" },
    };

    for (const auto& [mixdown, stems, expected] : cases)
        EXPECT_EQ (ExportPathConfigModel::validatePaths (mixdown, stems), expected) << mixdown << " / " << stems;
}

class ExportPathConfigFileTest : public ::testing::Test
{
protected:
    quarn_test::TemporaryFolder temp;
    // Declared after temp, which it points into, and so destroyed before it: the real folders are
    // back in force before the temporary one goes away.
    const platform::Folders::ScopedOverride folders { temp.getChildFile ("Roaming"), temp.getChildFile ("AllUsers") };
    std::unique_ptr<ExportPathConfigModel> loaded;

    // Replaces whatever loaded holds. The stream reads bytes in place without a copy, which is
    // fine as it does not outlive the call.
    juce::String loadBytes (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream stream (bytes, false);
        return ExportPathConfigModel::loadFromStream (stream, loaded);
    }

    // Uses ValueTree's binary form, so a test can hand the loader trees that the model itself
    // would not write.
    static juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }
};

TEST_F (ExportPathConfigFileTest, FirstSaveCreatesTheFolderAndTheDocumentedFile)
{
    const auto file = ExportPathConfigModel::getConfigFile();
    EXPECT_EQ (file, temp.getChildFile ("Roaming/Tessarin/Quarn/ExportPathConfig.dat"));
    EXPECT_EQ (ExportPathConfigModel::loadFromFile (file, loaded), "File does not exist");

    ExportPathConfigModel model;
    ASSERT_EQ (model.saveToFile (file), "");
    // The size pins the stored format: a renamed property or a changed default template would
    // alter it, and the comparison below demands the same bytes from a second save.
    EXPECT_EQ (file.getSize(), 118);

    juce::MemoryBlock first;
    file.loadFileAsData (first);
    ASSERT_EQ (model.saveToFile (file), "");
    juce::MemoryBlock second;
    file.loadFileAsData (second);
    EXPECT_EQ (first, second);
    // No temporary file may stay beside the saved one.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (ExportPathConfigFileTest, SavedTemplatesLoadBack)
{
    const auto file = temp.getChildFile ("ExportPathConfig.dat");
    ExportPathConfigModel model;
    model.mixdownPath.setValue ("mix [name]", nullptr);
    model.stemsPath.setValue ("[channel#] stem", nullptr);
    ASSERT_EQ (model.saveToFile (file), "");

    ASSERT_EQ (ExportPathConfigModel::loadFromFile (file, loaded), "");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->mixdownPath.getValue().toString(), "mix [name]");
    EXPECT_EQ (loaded->stemsPath.getValue().toString(), "[channel#] stem");
}

TEST_F (ExportPathConfigFileTest, LoadFailuresEmptyTheHolder)
{
    loaded = std::make_unique<ExportPathConfigModel>();
    // A folder counts as a missing file. The holder is filled before most of these loads, so that
    // finding it empty afterwards proves the load cleared it.
    EXPECT_EQ (ExportPathConfigModel::loadFromFile (temp.get(), loaded), "File does not exist");
    EXPECT_EQ (loaded, nullptr);
    EXPECT_EQ (ExportPathConfigModel::loadFromFile (juce::File(), loaded), "File does not exist");

    // Opening a FIFO for reading blocks until something opens it for writing, so a loader that did
    // not check the kind of file would hang. The call is therefore run under a time limit.
    const auto fifo = temp.getChildFile ("ExportPathConfig.dat");
    ASSERT_TRUE (quarn_test::makeFifo (fifo));
    loaded = std::make_unique<ExportPathConfigModel>();
    EXPECT_TRUE (quarn_test::returnsInTime ("loading a FIFO", [&] { return ExportPathConfigModel::loadFromFile (fifo, loaded); })
                     .contains ("is not a readable file"));
    EXPECT_EQ (loaded, nullptr);

    auto valid = bytesOf (ExportPathConfigModel().getValueTree());
    const juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock damaged (valid);
    // The type name takes 16 bytes and its terminator one, so byte 17 is where the number of
    // properties begins.
    static_cast<char*> (damaged.getData())[17] = '\x7f';

    juce::ValueTree nested ("ExportPathConfig");
    // A ValueTree is a handle to a shared node, so moving node down to each new child deepens the
    // tree that nested still holds at its root.
    auto node = nested;
    for (int i = 0; i < 1000; ++i)
    {
        juce::ValueTree child ("ExportPathConfig");
        node.appendChild (child, nullptr);
        node = child;
    }

    for (const auto& bytes : { juce::MemoryBlock(), truncated, damaged, bytesOf (nested) })
    {
        loaded = std::make_unique<ExportPathConfigModel>();
        EXPECT_EQ (loadBytes (bytes), "Failed to read, data is corrupt.");
        EXPECT_EQ (loaded, nullptr);
    }

    loaded = std::make_unique<ExportPathConfigModel>();
    // A well-formed tree of another type gets its own message, apart from the one for corrupt
    // data.
    EXPECT_TRUE (loadBytes (bytesOf (juce::ValueTree ("Other"))).startsWith ("Export Settings load failed: "));
    EXPECT_EQ (loaded, nullptr);
}

TEST_F (ExportPathConfigFileTest, StoredPropertiesAreMatchedByName)
{
    juce::ValueTree stored ("ExportPathConfig");
    stored.setProperty ("schema_version", 2023011700, nullptr);
    stored.setProperty ("MixdownPath", "a/b", nullptr);
    stored.setProperty ("Extra", 1, nullptr);

    // Loading accepts "a/b" although a slash is not allowed in a template. The rule is applied on
    // saving, which then refuses without creating the file.
    ASSERT_EQ (loadBytes (bytesOf (stored)), "");
    EXPECT_EQ (loaded->mixdownPath.getValue().toString(), "a/b");
    EXPECT_EQ (loaded->stemsPath.getValue().toString(), ExportPathConfigModel::defaultStemsTemplate);

    const auto file = temp.getChildFile ("ExportPathConfig.dat");
    EXPECT_EQ (loaded->saveToFile (file), "Invalid characters in Mixdown path: /");
    EXPECT_FALSE (file.exists());

    loaded->mixdownPath.setValue ("ab", nullptr);
    ASSERT_EQ (loaded->saveToFile (file), "");
    ASSERT_EQ (ExportPathConfigModel::loadFromFile (file, loaded), "");
    // A property the model does not know is gone after one load and save.
    EXPECT_FALSE (loaded->getValueTree().hasProperty ("Extra"));
}

TEST_F (ExportPathConfigFileTest, FailedSavesLeaveNothingBehind)
{
    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    ExportPathConfigModel model;
    EXPECT_TRUE (model.saveToFile (blocker.getChildFile ("sub/ExportPathConfig.dat")).startsWith ("Failed to create directory: "));

    // A target that is a folder cannot be replaced; the existing folder stays as it was.
    const auto target = temp.getChildFile ("taken");
    ASSERT_TRUE (target.getChildFile ("keep").create().wasOk());
    EXPECT_EQ (model.saveToFile (target), "Failed to write to config file.");
    EXPECT_TRUE (target.getChildFile ("keep").existsAsFile());
    // Two entries, the blocking file and the folder, mean that neither failed save left a
    // temporary file.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}
} // namespace

namespace
{
TEST_F (ExportPathConfigFileTest, ExportSettingsGetOneConfigurationFromTheFileOrTheDefaults)
{
    const auto file = temp.getChildFile ("ExportPathConfig.dat");
    // The file exists but is empty, so loading it fails and the default templates are used.
    ASSERT_TRUE (file.replaceWithText (""));

    model::ExportSequenceModel settings;
    auto& fallback = ExportPathConfigModel::findOrLoad (settings, file);
    EXPECT_EQ (fallback.mixdownPath.getValue().toString(), ExportPathConfigModel::defaultMixdownTemplate);
    // The second call must return the same object and add no second child to the settings.
    EXPECT_EQ (&ExportPathConfigModel::findOrLoad (settings, file), &fallback);
    EXPECT_EQ (settings.getNumChildGroups(), 1);

    ExportPathConfigModel saved;
    saved.mixdownPath.setValue ("mine", nullptr);
    ASSERT_EQ (saved.saveToFile (file), "");

    // A new export model is needed here, as the first already holds its configuration and would
    // not show that the file is read.
    model::ExportSequenceModel other;
    EXPECT_EQ (ExportPathConfigModel::findOrLoad (other, file).mixdownPath.getValue().toString(), "mine");
}
} // namespace
