/*
 * Runs good and damaged input through InputGuard and checks what comes out. The parsers and
 * readers take bytes or a file together with an InputLimits and report through an error string
 * that is empty on success, while the clamping functions return a value that fits the given range.
 * Two helpers reduce an XML or JSON parse to its error string, so the tables compare only that
 * text. Files are made in a temporary folder.
 */
#include "data/InputGuard.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// At most 4096 bytes, 8 levels of nesting and 100 elements. The cases below step past these with
// 5000 letters, 9 nested tags and 102 elements.
constexpr data::InputLimits smallLimits { 4096, 8, 100 };

juce::String xmlProblem (const std::string& text)
{
    juce::String error;
    const auto element = data::InputGuard::parseXml (text.data(), text.size(), smallLimits, error);
    // A null element must come with a reason and a parsed one without, so callers of this helper
    // need to look only at the string.
    EXPECT_EQ (element == nullptr, error.isNotEmpty()) << text;
    return error;
}

juce::String jsonProblem (const std::string& text)
{
    juce::String error;
    // The parsed value is ignored, so the JSON tests judge by the error text alone.
    data::InputGuard::parseJson (text.data(), text.size(), smallLimits, error);
    return error;
}
} // namespace

TEST (InputGuard, XmlTable)
{
    // The accepted rows hold characters that only look like markup, such as > and < inside quoted
    // values or <b> inside CDATA. The refused ones include a processing instruction inside the
    // root, a second root, a DOCTYPE and an unquoted value.
    const struct
    {
        // A std::string carries its own length, so the row with an embedded NUL reaches the parser
        // as 8 bytes instead of ending after <a>.
        std::string text;
        bool accepted;
    } cases[] = {
        { R"(<?xml version="1.0" encoding="UTF-8"?><settings_outer schema_version="1"><a b="x>y"/></settings_outer>)", true },
        { "<a><!-- c --><![CDATA[<b>]]></a>", true },
        { R"(<settings_outer schema_version="1"><?x?>b</settings_outer>)", false },
        { "<a>\xff\xfe</a>", false },
        { "<a><b></a>", false },
        { "<a></a><b/>", false },
        { "<a", false },
        { "", false },
        { "text only", false },
        { "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>", false },
        { std::string ("<a>\0</a>", 8), false },
        { std::string (9, '<') + "x", false },
        // A quote where no attribute value starts must not hide markup from the scan.
        { R"(<settings_outer schema_version="1"><S n"i><?>b</S></settings_outer>)", false },
        { R"(<a b = 'x"<y' c="1"></a >)", true },
        { "<a><b></c></a>", false },
        { "<a b=1/>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (xmlProblem (c.text).isEmpty(), c.accepted) << c.text;
}

TEST (InputGuard, XmlDepthSizeAndCountAreBounded)
{
    // Nine levels against a limit of 8. The tags are closed again so that depth is the only ground
    // for refusal.
    std::string deep;
    for (int i = 0; i < 9; ++i)
        deep += "<a>";
    for (int i = 0; i < 9; ++i)
        deep += "</a>";
    EXPECT_TRUE (xmlProblem (deep).contains ("nested"));

    // 101 children and their root make 102 elements in 411 bytes, so the count is exceeded long
    // before the size.
    std::string wide = "<a>";
    for (int i = 0; i < 101; ++i)
        wide += "<b/>";
    wide += "</a>";
    EXPECT_TRUE (xmlProblem (wide).contains ("elements"));

    EXPECT_TRUE (xmlProblem ("<a>" + std::string (5000, 'x') + "</a>").contains ("larger"));
}

TEST (InputGuard, XmlTruncationsNeverParse)
{
    const std::string whole = R"(<?xml version="1.0"?><r v="1"><c n="2"><d/></c></r>)";
    // The longest prefix tried ends in "</", as the loop stops two characters short of the whole
    // text.
    for (size_t length = 0; length < whole.size() - 1; ++length)
        EXPECT_TRUE (xmlProblem (whole.substr (0, length)).isNotEmpty()) << length;
}

TEST (InputGuard, JsonTable)
{
    // The bracket inside the string must not be counted as closing the list.
    EXPECT_TRUE (jsonProblem (R"({"success": true, "list": [1, 2, {"a": "]"}]})").isEmpty());
    EXPECT_TRUE (jsonProblem (std::string (20, '[') + std::string (20, ']')).contains ("nested"));
    EXPECT_TRUE (jsonProblem ("{\"a\": \"\xc3\"}").contains ("UTF-8"));
    EXPECT_TRUE (jsonProblem ("{\"a\": ").isNotEmpty());
    EXPECT_TRUE (jsonProblem ("").isNotEmpty());
    // Whole-number parts past 18 digits would overflow JUCE's reader; fractions and exponents may be long.
    EXPECT_TRUE (jsonProblem (R"({"exp": 41001700000000041000})").contains ("too long"));
    // The 20 digits before the point are what is too long here; the sign and the fraction do not
    // matter.
    EXPECT_TRUE (jsonProblem (R"([-12345678901234567890.5])").contains ("too long"));
    EXPECT_TRUE (jsonProblem (R"([1e-12345678901234567890])").contains ("too long"));
    // Leading zeros of an exponent do not count: the ten digits of 1234567890 are refused, while
    // the nine nines after a row of zeros pass in the last check.
    EXPECT_TRUE (jsonProblem (R"([2.5E+0000000001234567890])").contains ("too long"));
    // Without a digit before the point, the long run after it is refused, although an equally long
    // fraction after "0." is fine.
    EXPECT_TRUE (jsonProblem (R"([-.000000000000000000000000000000])").contains ("too long")) << "a number starting at its point";
    // Exactly 18 whole digits still pass, and digits inside a quoted string are not a number at
    // all.
    EXPECT_TRUE (jsonProblem (R"([123456789012345678, 0.12345678901234567890123, 1e-000000000000999999999, 1E+308, "1e12345678901234567890"])").isEmpty());
}

TEST (InputGuard, ValueTreeBytesAreChecked)
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("n", 3, nullptr);
    tree.appendChild (juce::ValueTree ("Child"), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto bytes = out.getMemoryBlock();

    juce::String error;
    EXPECT_TRUE (data::InputGuard::readValueTree (bytes, smallLimits, error).isEquivalentTo (tree));
    EXPECT_TRUE (error.isEmpty());

    // Tries each shorter length from 0 up, so a cut inside a name, a count or a value must be
    // noticed as well as an empty block.
    for (size_t length = 0; length < bytes.getSize(); ++length)
    {
        EXPECT_FALSE (data::InputGuard::readValueTree (bytes.getData(), length, smallLimits, error).isValid()) << length;
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (InputGuard, NumbersFromOutsideAreFiniteAndInRange)
{
    const auto inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (data::InputGuard::clamped (1e300, 1.0, 999.0, 120.0), 999.0);
    // Infinity and NaN give the fallback 120, not the nearest bound, unlike the finite 1e300
    // above.
    EXPECT_EQ (data::InputGuard::clamped (inf, 1.0, 999.0, 120.0), 120.0);
    EXPECT_EQ (data::InputGuard::clamped (std::nan (""), 1.0, 999.0, 120.0), 120.0);
    // JUCE reads text without digits as 0, which is then raised to the lower bound 1. An empty var
    // has no number to clamp and gives the fallback.
    EXPECT_EQ (data::InputGuard::clamped ("abc", 1.0, 999.0, 120.0), 1.0);
    EXPECT_EQ (data::InputGuard::clamped (juce::var(), 1.0, 999.0, 120.0), 120.0);
    // The range must be applied before the conversion to int, since -1e18 does not fit one.
    // Fractions are cut off, so 42.9 becomes 42.
    EXPECT_EQ (data::InputGuard::clampedInt (-1e18, 0, 100, 5), 0);
    EXPECT_EQ (data::InputGuard::clampedInt (42.9, 0, 100, 5), 42);
}

TEST (InputGuard, OnlyRegularFilesWithinTheLimitAreRead)
{
    quarn_test::TemporaryFolder folder;
    juce::MemoryBlock bytes;
    juce::String error;

    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("<a/>"));
    EXPECT_TRUE (data::InputGuard::readFile (small, smallLimits, bytes, error));
    EXPECT_EQ (bytes.getSize(), 4u);

    const auto large = folder.getChildFile ("large.txt");
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString ("x", 5000)));
    EXPECT_FALSE (data::InputGuard::readFile (large, smallLimits, bytes, error));

    // Read whole and exactly, up to the limit and not a byte past it.
    const auto limit = smallLimits.maxBytes;
    for (const auto size : { size_t (0), size_t (1), limit - 1, limit, limit + 1, 2 * limit })
    {
        juce::MemoryBlock written (size);
        // Seeding with the size gives the same bytes on each run, so a failure can be repeated.
        juce::Random random (static_cast<juce::int64> (size));
        for (size_t i = 0; i < size; ++i)
            static_cast<std::uint8_t*> (written.getData())[i] = static_cast<std::uint8_t> (random.nextInt (256));
        const auto file = folder.getChildFile ("sized.bin");
        // The framework deletes a file given no bytes.
        ASSERT_TRUE (size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (written.getData(), written.getSize()));
        // Leftover content shows whether the reader replaces the block on success and empties it
        // on refusal.
        bytes.replaceAll ("stale", 5);
        EXPECT_EQ (data::InputGuard::readFile (file, smallLimits, bytes, error), size <= limit) << size;
        if (size <= limit)
            EXPECT_EQ (bytes, written) << size;
        else
            EXPECT_TRUE (bytes.isEmpty()) << size;
    }

    EXPECT_FALSE (data::InputGuard::readFile (folder.get(), smallLimits, bytes, error));
    EXPECT_FALSE (data::InputGuard::readFile (folder.getChildFile ("missing"), smallLimits, bytes, error));

    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it before checking its kind would hang this test.
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (data::InputGuard::readFile (fifo, smallLimits, bytes, error));
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (InputGuard, Utf8IsCheckedOverEveryByte)
{
    // The refused rows cover cut sequences, stray continuations, overlong forms, a surrogate and a
    // value past U+10FFFF. The last one has its bad byte behind a NUL, so a check that stopped at
    // the NUL would miss it.
    const struct
    {
        std::string text;
        bool valid;
    } cases[] = {
        { "plain", true },
        { "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\xa5\x81", true },
        { std::string ("a\0b", 3), true },
        { "\xf0", false },
        { "ab\xe2\x82", false },
        { "\x80", false },
        { "\xc0\x80", false },
        { "\xe0\x80\xaf", false },
        { "\xed\xa0\x80", false },
        { "\xf4\x90\x80\x80", false },
        { "\xff\xfe", false },
        { std::string ("a\0\xf0", 3), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (data::InputGuard::isValidUtf8 (c.text.data(), c.text.size()), c.valid) << juce::String::toHexString (c.text.data(), static_cast<int> (c.text.size()));
}

TEST (InputGuard, SampleRatesAreThoseOfAudioFiles)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Both ends of the range, 1000 and 768000, are accepted, and 999.99 and 768000.5 fall just
    // outside. NaN needs its own row because it compares false with both bounds.
    const std::pair<double, bool> cases[] { { 1000.0, true },   { 8000.0, true },  { 44100.0, true }, { 768000.0, true },
                                            { 999.99, false },  { 768000.5, false }, { 1.0e9, false }, { 0.0, false },
                                            { -44100.0, false }, { inf, false },   { std::nan (""), false } };

    for (const auto& [rate, accepted] : cases)
        EXPECT_EQ (data::InputGuard::checkSampleRate (rate).isEmpty(), accepted) << rate;
}
