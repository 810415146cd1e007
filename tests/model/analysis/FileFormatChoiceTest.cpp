/*
 * Checks how the registered audio formats become rows of file kinds to choose from, and how a
 * choice is stored as text. makeRows turns a registry into rows, toStoredText writes the
 * extensions of the rows that are on, and fromStoredValue turns such text back into one flag per
 * row, or refuses it. The tests share a registry laid out as on Windows, so the expected flags
 * follow its eight rows in order.
 */
#include "model/analysis/FileFormatChoice.h"

#include <gtest/gtest.h>

namespace
{
using analysis::FileFormatChoice;

/** A registry entry that only names its extensions, as a platform codec would. */
struct NamedFormat : juce::AudioFormat
{
    // Only the name and the extensions matter to the rows. The overrides below exist because the
    // base class needs them, and no test reads or writes audio through this format.
    NamedFormat (const char* name, const juce::StringArray& extensions) : juce::AudioFormat (name, extensions) {}

    using juce::AudioFormat::createWriterFor;
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

/** The basic formats and a Windows Media reader, as the program registers them on Windows. */
std::vector<FileFormatChoice::Row> windowsRows()
{
    juce::AudioFormatManager registry;
    registry.registerBasicFormats();
    // The manager takes ownership of the format. Its .mp3 gets a row of its own, while the other
    // four extensions fall into the shared "Other" row.
    registry.registerFormat (new NamedFormat ("Windows Media", { ".mp3", ".wmv", ".asf", ".wm", ".wma" }), false);
    return FileFormatChoice::makeRows (registry);
}

// A refused value is reported here and yields an empty list, so the caller's comparison fails too
// instead of throwing.
std::vector<bool> onFor (const std::vector<FileFormatChoice::Row>& rows, const juce::var& value)
{
    const auto on = FileFormatChoice::fromStoredValue (rows, value);
    EXPECT_TRUE (on.has_value());
    return on.value_or (std::vector<bool>());
}
} // namespace

TEST (FileFormatChoice, RowsFollowTheRegistry)
{
    const auto rows = windowsRows();
    std::vector<juce::String> labels, tooltips;
    for (const auto& row : rows)
    {
        labels.push_back (row.label);
        tooltips.push_back (row.tooltip);
    }

    EXPECT_EQ (labels, (std::vector<juce::String> { "WAV", "AIF, AIFF", "FLAC", "MP3", "OGG", "Other (Windows codecs)",
                                                    "FLX (Quarn Loop)", "QDKP (Quarn Drum Kit)" }));
    EXPECT_EQ (tooltips[0], "File format: WAV");
    EXPECT_EQ (tooltips[1], "File formats: AIF, AIFF");
    EXPECT_EQ (tooltips[5], "File formats: bwf, wmv, asf, wm, wma");
    EXPECT_EQ (rows[1].extensions, juce::StringArray ("aif", "aiff"));
    EXPECT_EQ (rows[5].extensions, juce::StringArray ("bwf", "wmv", "asf", "wm", "wma"));

    // With no extension left over there is no "Other" row, but the two Quarn rows are there
    // although nobody registered them.
    juce::AudioFormatManager keyOnly;
    keyOnly.registerFormat (new NamedFormat ("Wave", { ".wav" }), true);
    keyOnly.registerFormat (new NamedFormat ("Ogg", { ".ogg" }), false);
    labels.clear();
    for (const auto& row : FileFormatChoice::makeRows (keyOnly))
        labels.push_back (row.label);
    EXPECT_EQ (labels, (std::vector<juce::String> { "WAV", "OGG", "FLX (Quarn Loop)", "QDKP (Quarn Drum Kit)" }));

    // Without the Windows reader only the broadcast-wave extension is left over.
    const auto basic = FileFormatChoice::makeRows();
    ASSERT_GE (basic.size(), size_t (5));
    // The two Quarn rows come last, so the leftover row is the third from the end.
    EXPECT_EQ (basic[basic.size() - 3].extensions, juce::StringArray ("bwf"));
}

TEST (FileFormatChoice, StoredTextRoundTripsAndMatchesTokensWithoutTrimming)
{
    const auto rows = windowsRows();
    using On = std::vector<bool>;

    EXPECT_EQ (onFor (rows, "wav,aif,aiff"), (On { true, true, false, false, false, false, false, false }));
    EXPECT_EQ (onFor (rows, "WAV,Flac"), (On { true, false, true, false, false, false, false, false }));
    // The token " aif" keeps its space and matches nothing, so only WAV is on. One extension is
    // enough for a row, as "aif" below shows, and unknown tokens are passed over.
    EXPECT_EQ (onFor (rows, "wav, aif"), (On { true, false, false, false, false, false, false, false }));
    EXPECT_EQ (onFor (rows, "aif"), (On { false, true, false, false, false, false, false, false }));
    EXPECT_EQ (onFor (rows, "wma,qdkp,nonsense"), (On { false, false, false, false, false, true, false, true }));
    // Empty text is a valid choice of nothing, unlike the void value that
    // DamagedStoredValuesAreRefused expects to be refused.
    EXPECT_EQ (onFor (rows, ""), On (rows.size(), false));

    EXPECT_EQ (FileFormatChoice::toStoredText (rows, { true, false, false, false, false, false, true, false }), "wav,flx");
    // A list shorter than the rows counts as off for the rest.
    EXPECT_EQ (FileFormatChoice::toStoredText (rows, { false, true }), "aif,aiff");
    EXPECT_EQ (FileFormatChoice::toStoredText (rows, {}), "");

    for (const On& choice : { On { true, true, true, true, true, true, true, true }, On { false, false, true, false, true, false, false, true } })
        EXPECT_EQ (onFor (rows, FileFormatChoice::toStoredText (rows, choice)), choice);
}

TEST (FileFormatChoice, DamagedStoredValuesAreRefused)
{
    const auto rows = windowsRows();
    juce::String manyTokens;
    for (int i = 0; i < 300; ++i)
        manyTokens << "wav,";

    // Values that are not text are refused, and so is text of an unreasonable size: one token of
    // 5000 characters, or 300 short tokens in 1200 characters.
    const juce::var refused[] { juce::var(), juce::var (5), juce::var (juce::Array<juce::var> { "wav" }),
                                juce::var (juce::MemoryBlock ("wav", 3)), juce::var (juce::String::repeatedString ("w", 5000)),
                                juce::var (manyTokens) };

    for (const auto& value : refused)
        EXPECT_FALSE (FileFormatChoice::fromStoredValue (rows, value).has_value()) << value.toString().substring (0, 20);
}
