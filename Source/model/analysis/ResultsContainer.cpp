/*
 * Reads a map's samples from an older text container that ends in "EOF", stored either as a plain
 * "txt" file or enciphered with Blowfish as "qrz". Loading picks the file, deciphers it if needed
 * and passes the bytes through a stream to the reader, which checks end marker, size and encoding
 * before the header and rows are parsed. Errors travel as text, empty meaning success, and the
 * caller's data is filled only when every row was accepted. The number behind the key is shared by
 * the whole process, so it must be set before a load that depends on it.
 */
#include "ResultsContainer.h"

#include "data/BuildSecrets.h"
#include "data/InputGuard.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace analysis
{
namespace
{
const juce::String corruptFile ("Corrupt File");
constexpr auto containerLimits = data::inputLimits::contentDatabase;

// Initialised on the first call, from whichever thread comes first; std::stoul throws if the
// build's text does not begin with a number.
std::atomic<juce::uint32>& keyNumber()
{
    static std::atomic<juce::uint32> number { (juce::uint32) std::stoul (data::getBuildSecret (data::BuildSecret::resultsContainerKey)) };
    return number;
}

// Separators inside double quotes do not split, and the quotes stay in the fields: "a,b",c gives
// two fields, the first still quoted. parseRow removes them later.
juce::StringArray splitQuoted (const juce::String& text, const char* separator)
{
    juce::StringArray fields;
    fields.addTokens (text, separator, "\"");
    return fields;
}

// "stage:3" gives 3. A missing or unreadable number gives 0, which readBody refuses as a stage.
int numberField (const juce::StringArray& fields)
{
    return fields.size() > 1 ? fields[1].trim().getIntValue() : 0;
}

/** The fallback split for a quoted file name holding commas: the name runs to the line's
    last double quote, the other fields follow the next comma after it. */
juce::StringArray splitRowAroundName (const juce::String& line)
{
    // A name that holds a quote itself, such as "12" kick, hard", breaks the normal split at its
    // inner comma; going to the last quote keeps it whole. This relies on no later field being
    // quoted: a quoted category would be swallowed into the name, and the row then has too few
    // fields and is refused.
    const auto lastQuote = line.lastIndexOfChar ('"');
    const auto name = lastQuote < 0 ? line : line.substring (0, lastQuote + 1);
    juce::StringArray fields;
    fields.add (name);

    if (lastQuote >= 0)
    {
        const auto comma = line.indexOfChar (lastQuote + 1, ',');
        if (comma >= 0)
            fields.addArray (splitQuoted (line.substring (comma + 1), ","));
    }

    return fields;
}

std::optional<float> parseFloat (const juce::String& text)
{
    const auto trimmed = text.trim();
    // getFloatValue reads unusable text as 0, so the characters are checked first. The second test
    // refuses empty text and a lone sign.
    if (! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto value = trimmed.getFloatValue();
    // "1e99" passes the character test but does not fit a float, so it is refused here.
    return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
}

std::optional<int> parseInt (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsOnly ("0123456789+-") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    return trimmed.getIntValue();
}

/** Eight hexadecimal digits per value: the bytes of a little-endian float in text order. */
std::vector<double> parseDna (const juce::String& text)
{
    std::vector<double> values;
    const auto digits = text.toStdString();

    // "0000803f" gives the bytes 00 00 80 3f, read as 0x3f800000, which is 1.0. In a short last
    // group the missing bytes stay 0, and empty text gives no values.
    for (size_t start = 0; start < digits.size(); start += 8)
    {
        unsigned char bytes[4] {};
        for (size_t byte = 0; byte < 4 && start + byte * 2 < digits.size(); ++byte)
            bytes[byte] = (unsigned char) juce::String (digits.substr (start + byte * 2, 2)).getHexValue32();

        const auto bits = juce::ByteOrder::littleEndianInt (bytes);
        float value;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy (&value, &bits, sizeof (value));
        values.push_back ((double) value);
    }

    return values;
}

// Expects the caller to have checked the number of fields: 10 from version 3 on, 9 before, where
// the tenth is the map visibility flag. Any number that cannot be read refuses the whole row.
// Before version 3 the third field is present but ignored, so dna stays empty and the sample stays
// visible.
std::optional<LibrarySample> parseRow (const juce::StringArray& rawFields, int version)
{
    juce::StringArray fields;
    for (const auto& field : rawFields)
        fields.add (field.unquoted());

    LibrarySample record;
    record.file_name = fields[0].toStdString();
    record.category = fields[1].toStdString();
    if (version >= 3)
        record.dna = parseDna (fields[2]);

    const auto x = parseFloat (fields[3]), y = parseFloat (fields[4]);
    const auto colourX = parseFloat (fields[5]), colourY = parseFloat (fields[6]);
    const auto rating = parseInt (fields[7]);
    const auto preference = parseFloat (fields[8]);
    if (! x || ! y || ! colourX || ! colourY || ! rating || ! preference)
        return std::nullopt;

    record.tsne_x = *x;
    record.tsne_y = *y;
    record.colour_x = *colourX;
    record.colour_y = *colourY;
    record.rating = *rating;
    record.preference = *preference;

    if (version >= 3)
    {
        const auto shown = parseInt (fields[9]);
        if (! shown)
            return std::nullopt;
        record.show_on_map = *shown == 1;
    }

    return record;
}

/** The text before the end marker, split into lines; a final line needs no line break. */
juce::StringArray splitLines (const juce::String& body)
{
    juce::StringArray lines;
    lines.addTokens (body, "\n", {});
    // A closing line break leaves one empty entry behind it, as "a\nb\n" splits into a, b and an
    // empty text. Only that one is dropped; a further blank line stays as a row and fails the
    // field count.
    if (body.endsWithChar ('\n'))
        lines.remove (lines.size() - 1);
    for (auto& line : lines)
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);
    return lines;
}

juce::String readBody (const juce::String& body, std::unique_ptr<LibraryData>& result)
{
    const auto lines = splitLines (body);
    if (! body.containsChar ('\n'))
        return corruptFile;

    auto next = 0;
    const auto header = splitQuoted (lines[next++], ":");
    auto version = -1, stage = 0;

    // Two headers are known. The newer one has a version line and then a stage line; the older one
    // has only a stage line, counts as version 1, and its stage 4 is today's stage 3. Any other
    // first line leaves the stage at 0 and is refused just below.
    if (header[0] == "version")
    {
        version = numberField (header);
        stage = numberField (splitQuoted (lines[next++], ":"));
    }
    else if (header[0] == "stage")
    {
        version = 1;
        stage = numberField (header);
        if (stage == 4)
            stage = 3;
    }

    if (stage == 0)
        return "Analysis was paused/exited at the file build stage and we can't resume from that.";
    if (version > 3)
        return "You are trying to load a map made in a later version of Quarn.  You need to upgrade Quarn.";

    const auto fieldCount = version >= 3 ? 10 : 9;
    // Checked before the reserve below, so the number of lines cannot ask for more records than
    // the limit allows.
    if (lines.size() - next > containerLimits.maxCount)
        return corruptFile;

    // Filled locally and handed over only after the last row, so a bad row halfway leaves the
    // caller without partial data.
    auto data = std::make_unique<LibraryData>();
    data->setAnalysisStage (stage);
    data->records.reserve ((size_t) std::max (0, lines.size() - next));

    for (; next < lines.size(); ++next)
    {
        auto fields = splitQuoted (lines[next], ",");
        // The split around the name is only a second try; a row that fits neither way refuses the
        // whole container.
        if (fields.size() != fieldCount)
            fields = splitRowAroundName (lines[next]);
        if (fields.size() != fieldCount)
            return corruptFile;

        auto record = parseRow (fields, version);
        if (! record)
            return corruptFile;
        data->records.push_back (std::move (*record));
    }

    result = std::move (data);
    return {};
}

juce::String readContainerBytes (const juce::MemoryBlock& bytes, std::unique_ptr<LibraryData>& data)
{
    // The stream reads the block without copying it, so the block must outlive the stream, as it
    // does here.
    juce::MemoryInputStream stream (bytes, false);
    return readResultsContainer (stream, data);
}
} // namespace

void setResultsContainerKeyNumber (juce::uint32 number)
{
    keyNumber() = number;
}

juce::String getResultsContainerKey()
{
    // Nine digits from the most significant one, so the key never sits in the binary as text.
    juce::String key;
    // Loaded once, so all nine digits come from the same number even if another thread sets a new
    // one meanwhile.
    const auto number = keyNumber().load();
    // Leading zeros are kept, so the key always has nine characters: 4207 gives "000004207".
    for (juce::uint32 divisor = 100000000; divisor > 0; divisor /= 10)
        key << (int) ((number / divisor) % 10);
    return key;
}

// Only looks at the last three bytes and then puts the read position back, so the caller can go on
// reading from where it was.
juce::String checkResultsContainerEnd (juce::InputStream& input)
{
    const auto position = input.getPosition();
    const auto length = input.getTotalLength();
    if (length < 3)
        return corruptFile;

    char tail[3] {};
    const auto matches = input.setPosition (length - 3) && input.read (tail, 3) == 3
                         && std::memcmp (tail, "EOF", 3) == 0;
    input.setPosition (position);
    return matches ? juce::String() : corruptFile;
}

juce::String readResultsContainer (juce::InputStream& input, std::unique_ptr<LibraryData>& data)
{
    data.reset();

    if (auto error = checkResultsContainerEnd (input); error.isNotEmpty())
        return error;

    const auto remaining = input.getTotalLength() - input.getPosition();
    // The end check covers the stream's total length, not what is left from the current position.
    // With fewer than 3 bytes left the subtraction below would go negative and turn into a huge
    // size. The size limit is also applied before any memory is taken.
    if (remaining < 3 || data::InputGuard::checkSize ((size_t) remaining, containerLimits).isNotEmpty())
        return corruptFile;

    juce::MemoryBlock body;
    const auto bodySize = (size_t) (remaining - 3);
    body.setSize (bodySize);
    if (input.read (body.getData(), bodySize) != (int) bodySize)
        return corruptFile;

    // A zero byte is valid UTF-8 but can end a text early and hide the rows after it, so it is
    // refused separately. The empty test keeps memchr away from a block that may have no memory.
    if (! data::InputGuard::isValidUtf8 (body.getData(), body.getSize())
        || (! body.isEmpty() && std::memchr (body.getData(), 0, body.getSize()) != nullptr))
        return corruptFile;

    return readBody (juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize()), data);
}

juce::String loadResultsContainer (const juce::File& mapFile, std::unique_ptr<LibraryData>& data)
{
    data.reset();

    if (mapFile.hasFileExtension (getMapFileExtension()))
        return "Deprecated";

    const auto enciphered = mapFile.withFileExtension ("qrz");
    const auto plain = mapFile.withFileExtension ("txt");
    juce::MemoryBlock bytes;
    juce::String error;

    // The enciphered file wins when both exist, and if it turns out to be damaged the plain one is
    // not tried.
    if (enciphered.existsAsFile())
    {
        if (! data::InputGuard::readFile (enciphered, containerLimits, bytes, error))
            return corruptFile;

        // A wrong key or a damaged file deciphers to nothing, which the reader refuses.
        const auto key = getResultsContainerKey();
        const auto plainSize = juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8())
                                   .decrypt (bytes.getData(), bytes.getSize());
        // decrypt works in place and returns the length of the plain text. A negative result must
        // become 0 before the cast, which would otherwise make it an enormous size.
        bytes.setSize ((size_t) std::max (0, plainSize));
    }
    else if (plain.exists())
    {
        if (! data::InputGuard::readFile (plain, containerLimits, bytes, error))
            return corruptFile;
    }
    else
    {
        return "File does not exist.";
    }

    error = readContainerBytes (bytes, data);
    // The data remembers the path the caller asked for, not the "qrz" or "txt" file that was read.
    if (data != nullptr)
        data->setMapFile (mapFile);
    return error;
}
} // namespace analysis
