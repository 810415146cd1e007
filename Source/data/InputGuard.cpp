/*
 * Refuses outside bytes that JUCE's parsers would mishandle, and parses what remains. Each format
 * runs its checks cheapest first: the size limit, then empty or ill-formed input, then a single
 * pass over the raw text that bounds nesting and counts without building anything. The parser runs
 * after those checks have left the reason text empty, so an empty reason is what lets data move on
 * from one step to the next. Value trees hand their structural checks to helpers from other
 * headers. File reading applies the size limit both before and after the read, and the number
 * helpers at the end bring single parsed values into range.
 */
#include "InputGuard.h"
#include "RegularFile.h"

#include "CompactTree.h"
#include "StoredTreeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace data
{
namespace
{
// The remaining count is compared first, so memcmp never reads past the end of the text.
bool startsWith (const char* text, size_t remaining, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return remaining >= length && std::memcmp (text, prefix, length) == 0;
}

/** Finds the end of a construct that closes with the given text; returns the index just past
    it, or 0 when the text never closes it. */
size_t findClose (const char* text, size_t size, size_t from, const char* close)
{
    // A close that is found ends at least its own length into the text, so 0 is free to mean that
    // there is none.
    const auto length = std::strlen (close);
    for (size_t i = from; i + length <= size; ++i)
        if (std::memcmp (text + i, close, length) == 0)
            return i + length;
    return 0;
}

// Bytes of 0x80 and above are not name characters here, so a tag with a non-ASCII name is refused
// as malformed.
bool isNameChar (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == '.' || c == ':';
}

bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipXmlSpace (const char* text, size_t size, size_t i)
{
    while (i < size && isXmlSpace (text[i]))
        ++i;
    return i;
}

/** Reads a start tag the way a well-formed document writes it: an ASCII name, then attributes
    as name="value" or name='value' separated by white space, then '>' or '/>'. The parser is
    only handed tags it reads the same way, so that no '<' it sees as markup escapes this scan.
    Returns the index just past the tag, or 0 when the tag is malformed. */
size_t scanStartTag (const char* text, size_t size, size_t i, std::string_view& name, bool& selfClosing)
{
    // On entry i is at the '<', which this steps over.
    const auto nameStart = ++i;
    while (i < size && isNameChar (text[i]))
        ++i;
    if (i == nameStart || ! juce::CharacterFunctions::isLetter (text[nameStart]))
        return 0;
    // The name is a view into the caller's text, not a copy, so it holds only as long as that text
    // does.
    name = std::string_view (text + nameStart, i - nameStart);

    for (;;)
    {
        // Remembering where the white space began lets the check below demand some before each
        // attribute: in <a b="1"c="2"> the scan stands on c without having moved, and the tag is
        // refused.
        const auto beforeSpace = i;
        i = skipXmlSpace (text, size, i);
        if (i >= size)
            return 0;
        // A '/' ends the tag only with '>' right after it. For <a/> the scan stops at index 2 and
        // returns 4, one past the '>'.
        if (text[i] == '>' || (text[i] == '/' && i + 1 < size && text[i + 1] == '>'))
        {
            selfClosing = text[i] == '/';
            return i + (selfClosing ? 2 : 1);
        }
        if (i == beforeSpace)
            return 0;

        const auto attributeStart = i;
        while (i < size && isNameChar (text[i]))
            ++i;
        if (i == attributeStart)
            return 0;
        i = skipXmlSpace (text, size, i);
        if (i >= size || text[i] != '=')
            return 0;
        i = skipXmlSpace (text, size, i + 1);
        if (i >= size || (text[i] != '"' && text[i] != '\''))
            return 0;
        // The value runs to the next quote of the same kind, so a '<', a '>' or the other quote
        // inside it is passed over as plain text. Since i is below size here, the length cannot
        // wrap around.
        const auto* close = static_cast<const char*> (std::memchr (text + i + 1, text[i], size - i - 1));
        if (close == nullptr)
            return 0;
        i = static_cast<size_t> (close - text) + 1;
    }
}

/** Walks the markup once: well-formed tags whose end tags match, element nesting depth and
    count, and the constructs that the framework's parser mishandles (processing instructions
    after the declaration, document types). */
juce::String scanXmlMarkup (const char* text, size_t size, const InputLimits& limits)
{
    // A UTF-8 byte order mark may come first, and white space may stand before the declaration.
    size_t i = 0;
    if (startsWith (text, size, "\xef\xbb\xbf"))
        i = 3;
    i = skipXmlSpace (text, size, i);
    if (startsWith (text + i, size - i, "<?xml"))
    {
        // This is the one place where a "<?" is accepted; the loop below refuses any later one.
        const auto end = findClose (text, size, i, "?>");
        if (end == 0)
            return "The XML declaration is not closed.";
        i = end;
    }

    // The names of the elements still open, outermost first. Its size is the current nesting
    // depth, and its last entry is the name the next end tag must carry.
    std::vector<std::string_view> open;
    int elements = 0;
    bool sawRoot = false;
    while (i < size)
    {
        // Text between tags is skipped byte by byte, as only a '<' can start markup.
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto remaining = size - i;
        // Comments and CDATA sections are tested before the plain "<!" below, which would
        // otherwise match them and report a document type.
        if (startsWith (text + i, remaining, "<!--"))
        {
            // The search starts past the opening four characters, so that the dashes of "<!-->"
            // are not taken for its close as well.
            const auto end = findClose (text, size, i + 4, "-->");
            if (end == 0)
                return "An XML comment is not closed.";
            i = end;
        }
        else if (startsWith (text + i, remaining, "<![CDATA["))
        {
            // Nine is the length of "<![CDATA[". Whatever stands before "]]>" is skipped, so tags
            // inside the section are neither counted nor matched.
            const auto end = findClose (text, size, i + 9, "]]>");
            if (end == 0)
                return "An XML CDATA section is not closed.";
            i = end;
        }
        else if (startsWith (text + i, remaining, "<?"))
        {
            return "The XML holds a processing instruction.";
        }
        else if (startsWith (text + i, remaining, "<!"))
        {
            return "The XML holds a document type.";
        }
        else if (startsWith (text + i, remaining, "</"))
        {
            if (open.empty())
                return "The XML closes an element it never opened.";
            const auto& name = open.back();
            // The bounds test comes first, so the view is never made over bytes past the end. A
            // longer name with the same beginning, such as </ab> for an open a, passes here but
            // fails below, where 'b' stands in place of '>'.
            const auto nameEnd = i + 2 + name.size();
            if (nameEnd > size || std::string_view (text + i + 2, name.size()) != name)
                return "The XML closes an element other than the open one.";
            i = skipXmlSpace (text, size, nameEnd);
            if (i >= size || text[i] != '>')
                return "The XML has a malformed closing tag.";
            ++i;
            // The name above refers into this vector, so the entry is removed only after its last
            // use.
            open.pop_back();
        }
        else
        {
            if (open.empty() && sawRoot)
                return "The XML has more than one top element.";
            sawRoot = true;
            // Counts elements over the whole document, not per parent; exactly maxCount of them
            // pass.
            if (++elements > limits.maxCount)
                return "The XML holds more than " + juce::String (limits.maxCount) + " elements.";

            std::string_view name;
            bool selfClosing = false;
            const auto end = scanStartTag (text, size, i, name, selfClosing);
            if (end == 0)
                return "The XML has a malformed tag.";
            if (! selfClosing)
            {
                // Only elements that stay open add depth. With a maxDepth of 64, the 64th open
                // element is accepted and a 65th refused, while a self-closing one inside the 64th
                // still passes.
                if (static_cast<int> (open.size()) >= limits.maxDepth)
                    return "The XML is nested more than " + juce::String (limits.maxDepth) + " levels deep.";
                open.push_back (name);
            }
            i = end;
        }
    }

    if (! sawRoot)
        return "The XML has no element.";
    if (! open.empty())
        return "The XML ends before its elements are closed.";
    return {};
}

// JUCE's JSON reader gathers a number's whole-number digits in a 64-bit integer before it
// looks for a fraction or exponent, so more than 18 of them overflow it.
constexpr size_t maxIntegerDigits = 18;

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** Whether the digit at i begins a number's whole-number part, not its fraction or exponent. */
bool startsIntegerPart (const char* text, size_t i)
{
    // At the start of the text there is no previous byte to look at.
    if (i == 0)
        return true;
    const auto previous = text[i - 1];
    // A number that starts at its point (".5", "-.5") is read by JUCE as whole-number digits.
    if (previous == '.')
        return i < 2 || ! isDigit (text[i - 2]);
    // A digit after another digit belongs to a run already judged at its first digit, so each run
    // is measured once and the scan stays linear.
    if (isDigit (previous) || previous == 'e' || previous == 'E')
        return false;
    // A sign counts as part of an exponent only when an 'e' stands before it: the 5 in "1e-5" is
    // refused here, while the 5 in "-5" begins a whole number.
    return ! ((previous == '+' || previous == '-') && i >= 2 && (text[i - 2] == 'e' || text[i - 2] == 'E'));
}

// Its number reader then gathers an exponent's digits, leading zeros aside, in a 32-bit int.
constexpr size_t maxExponentDigits = 9;

/** Whether the digit at i begins a number's exponent. */
bool startsExponent (const char* text, size_t i)
{
    if (i == 0)
        return false;
    const auto previous = text[i - 1];
    if (previous == 'e' || previous == 'E')
        return true;
    return (previous == '+' || previous == '-') && i >= 2 && (text[i - 2] == 'e' || text[i - 2] == 'E');
}

size_t significantDigitRunLength (const char* text, size_t size, size_t start)
{
    // Leading zeros are left out, so an exponent written 0000000012 counts as 2 digits and passes
    // the limit of 9.
    while (start < size && text[start] == '0')
        ++start;
    auto end = start;
    while (end < size && isDigit (text[end]))
        ++end;
    return end - start;
}

size_t digitRunLength (const char* text, size_t size, size_t start)
{
    // Unlike the count above, leading zeros are included here.
    auto end = start;
    while (end < size && isDigit (text[end]))
        ++end;
    return end - start;
}

// Tracks just enough of the grammar to bound depth, items and number lengths. Whether brackets
// pair up and values are well formed is left to JUCE's parser, which runs afterwards.
juce::String scanJsonNesting (const char* text, size_t size, const InputLimits& limits)
{
    int depth = 0;
    int items = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];
        if (inString)
        {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            // Brackets, commas and digits inside a string are content and must not reach the
            // counts below.
            continue;
        }
        // Items are counted by their commas over the whole text, not per array. A digit run is
        // measured only where it begins a whole-number part or an exponent; fraction digits are
        // not limited. A whole number of 18 digits passes, as it stays below the 64-bit maximum of
        // about 9.2e18, and one of 19 is refused.
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limits.maxDepth)
                return "The JSON is nested more than " + juce::String (limits.maxDepth) + " levels deep.";
        }
        else if (c == ']' || c == '}')
            --depth;
        else if (c == ',' && ++items > limits.maxCount)
            return "The JSON holds more than " + juce::String (limits.maxCount) + " items.";
        else if (isDigit (c) && startsIntegerPart (text, i) && digitRunLength (text, size, i) > maxIntegerDigits)
            return "The JSON holds a number too long to read.";
        else if (isDigit (c) && startsExponent (text, i) && significantDigitRunLength (text, size, i) > maxExponentDigits)
            return "The JSON holds a number too long to read.";
    }
    return {};
}
} // namespace

bool InputGuard::isValidUtf8 (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    size_t i = 0;
    while (i < numBytes)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lowest code point each length may carry, and the second byte's narrower range
        // for the leads that would otherwise allow overlong forms, surrogates or too high a value.
        size_t length = 0;
        std::uint8_t low = 0x80, high = 0xbf;
        // Leads 0x80 to 0xc1 and 0xf5 upwards match no case and are refused. 0xed must be tested
        // before the range 0xe1 to 0xef that contains it, or its lower upper bound would be lost.
        // As an example, e0 80 80 fails because e0 needs a second byte of at least a0.
        if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else
            return false;

        // The length test must come first, as it keeps the second byte within the data.
        // Subtracting cannot wrap around, because i is below numBytes.
        if (numBytes - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        // The third and fourth bytes need only the plain continuation form, with top bits 10.
        for (size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool InputGuard::isValidUtf8 (const juce::String& text)
{
    return isValidUtf8 (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
}

juce::String InputGuard::checkSize (size_t numBytes, const InputLimits& limits)
{
    // Data of exactly maxBytes passes. The message names the limit, not the size that was offered.
    if (numBytes > limits.maxBytes)
        return "The data is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (limits.maxBytes)) + ".";
    return {};
}

juce::String InputGuard::checkSampleRate (double sampleRate)
{
    // Both bounds are accepted; infinities and NaN are refused.
    if (std::isfinite (sampleRate) && sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate)
        return {};
    return "The sample rate is outside " + juce::String (lowestSampleRate / 1000.0) + " kHz to "
           + juce::String (highestSampleRate / 1000.0) + " kHz.";
}

juce::String InputGuard::checkValueTreeBytes (const void* data, size_t numBytes, const InputLimits& limits)
{
    if (auto problem = checkSize (numBytes, limits); problem.isNotEmpty())
        return problem;
    if (data == nullptr || numBytes == 0)
        return "The data is empty.";
    return checkStoredTreeBytes (data, numBytes, limits.maxDepth, limits.maxCount);
}

juce::ValueTree InputGuard::readValueTree (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    // The tree is built only after the whole structure has passed, since readFromData takes no
    // limits of its own.
    error = checkValueTreeBytes (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};
    auto tree = juce::ValueTree::readFromData (data, numBytes);
    if (! tree.isValid())
        error = "The data holds no value tree.";
    return tree;
}

juce::ValueTree InputGuard::readValueTree (const juce::MemoryBlock& block, const InputLimits& limits, juce::String& error)
{
    return readValueTree (block.getData(), block.getSize(), limits, error);
}

juce::ValueTree InputGuard::readCompactTree (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    // Only the size is judged here; compact_tree::read receives the limits and the error text for
    // everything else.
    error = checkSize (numBytes, limits);
    if (error.isNotEmpty())
        return {};
    return compact_tree::read (data, numBytes, limits, error);
}

juce::ValueTree InputGuard::readCompactTree (std::shared_ptr<const juce::MemoryBlock> bytes, const InputLimits& limits,
                                             const std::vector<juce::Identifier>& deferredTypes, juce::String& error)
{
    // A null pointer counts as zero bytes and so passes the size check; it is then handed on as it
    // is.
    error = checkSize (bytes != nullptr ? bytes->getSize() : 0, limits);
    if (error.isNotEmpty())
        return {};
    return compact_tree::readDeferring (std::move (bytes), limits, deferredTypes, error);
}

juce::String InputGuard::checkXmlText (const void* data, size_t numBytes, const InputLimits& limits)
{
    if (auto problem = checkSize (numBytes, limits); problem.isNotEmpty())
        return problem;
    if (data == nullptr || numBytes == 0)
        return "The XML is empty.";
    const auto* text = static_cast<const char*> (data);
    // A zero byte is valid UTF-8 but ends a JUCE string, so the parser would see less text than
    // the scan had checked.
    if (std::memchr (text, 0, numBytes) != nullptr)
        return "The XML holds a zero byte.";
    // The markup scan compares single bytes; that works because no byte of a multi-byte UTF-8
    // character can equal '<', a quote or another ASCII character.
    if (! isValidUtf8 (text, numBytes))
        return "The XML is not valid UTF-8 text.";
    return scanXmlMarkup (text, numBytes, limits);
}

std::unique_ptr<juce::XmlElement> InputGuard::parseXml (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    error = checkXmlText (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};
    // The end pointer bounds the string, so the bytes need no terminating zero.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (data)),
                             juce::CharPointer_UTF8 (static_cast<const char*> (data) + numBytes));
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    // The parser may still refuse text that passed the scan. Its own reason is used when it gives
    // one, so that a null element never comes back with an empty error.
    if (element == nullptr)
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("The XML could not be read.");
    return element;
}

std::unique_ptr<juce::XmlElement> InputGuard::parseXml (const juce::MemoryBlock& block, const InputLimits& limits, juce::String& error)
{
    return parseXml (block.getData(), block.getSize(), limits, error);
}

std::unique_ptr<juce::XmlElement> InputGuard::parseXmlFile (const juce::File& file, const InputLimits& limits, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! readFile (file, limits, bytes, error))
        return {};
    return parseXml (bytes, limits, error);
}

// Each step runs only while the error is still empty, so the first reason found is the one
// reported, and text is not read when it is null or empty.
juce::var InputGuard::parseJson (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    error = checkSize (numBytes, limits);
    if (error.isEmpty() && (data == nullptr || numBytes == 0))
        error = "The JSON is empty.";
    const auto* text = static_cast<const char*> (data);
    if (error.isEmpty() && (std::memchr (text, 0, numBytes) != nullptr || ! isValidUtf8 (text, numBytes)))
        error = "The JSON is not valid UTF-8 text.";
    if (error.isEmpty())
        error = scanJsonNesting (text, numBytes, limits);
    if (error.isNotEmpty())
        return {};

    juce::var result;
    // The parse result is separate from the value because a successful parse may itself yield a
    // null value; callers tell the two apart by the error text.
    const auto parsed = juce::JSON::parse (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes)), result);
    if (parsed.failed())
    {
        error = "The JSON could not be read: " + parsed.getErrorMessage();
        return {};
    }
    return result;
}

juce::var InputGuard::parseJson (const juce::String& text, const InputLimits& limits, juce::String& error)
{
    return parseJson (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits, error);
}

bool InputGuard::readFile (const juce::File& file, const InputLimits& limits, juce::MemoryBlock& out, juce::String& error)
{
    // Emptied first, so that each failing return leaves no bytes in the block, neither old ones
    // nor part of this file.
    out.reset();
    if (error = data::checkRegularFile (file); error.isNotEmpty())
        return false;
    // Refuses an oversized file before any memory is set aside for it. The size is only a first
    // estimate, as the file may change before it is read.
    const auto size = file.getSize();
    if (error = checkSize (static_cast<size_t> (size), limits); error.isNotEmpty())
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "\"" + file.getFullPathName() + "\" could not be opened.";
        return false;
    }
    // Read straight into the block, which is made the file's size and a byte more: through the
    // stream's own copy, a large file was read in small pieces and copied twice. The block
    // grows while the file does, up to one byte past the limit, so that a file growing while it
    // is read is still refused.
    const auto maxRead = limits.maxBytes + 1;
    size_t numRead = 0;
    // The spare byte lets the end of the file show without growing the block: a file of 100 bytes
    // gets 101, the first read fills 100, and the next finds nothing more.
    out.setSize (std::min (static_cast<size_t> (size) + 1, maxRead), false);
    for (;;)
    {
        if (numRead == out.getSize())
        {
            // One byte past the limit is enough to prove the file too large; the size check after
            // the loop then refuses it.
            if (numRead >= maxRead)
                break;
            // Doubling keeps the number of reallocations low, and the 4096 byte minimum does so
            // for small files: a full block of 101 bytes grows to 4197. The bytes already read are
            // kept.
            out.setSize (std::min (std::max (numRead * 2, numRead + 4096), maxRead), false);
        }
        // The stream takes its count as an int, so one read asks for at most 2^30 bytes, and
        // larger files take several turns.
        const auto chunk = stream.read (static_cast<char*> (out.getData()) + numRead, static_cast<int> (std::min<size_t> (out.getSize() - numRead, 1u << 30)));
        if (chunk <= 0)
            break;
        numRead += static_cast<size_t> (chunk);
    }
    // Cuts off the unused tail, so that the block's size is the number of bytes read.
    out.setSize (numRead, false);
    if (error = checkSize (numRead, limits); error.isNotEmpty())
    {
        out.reset();
        return false;
    }
    return true;
}

double InputGuard::finiteOr (const juce::var& value, double fallback)
{
    // Arrays, objects and empty values take the fallback instead of being converted. A bool reads
    // as 0 or 1, and a string goes through JUCE's own conversion.
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString()))
        return fallback;
    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? number : fallback;
}

double InputGuard::clamped (const juce::var& value, double minimum, double maximum, double fallback)
{
    // The fallback replaces only a value that is no finite number, and is itself clamped. A number
    // out of range moves to the nearer bound: 300 within 0 to 127 gives 127.
    const auto number = finiteOr (value, fallback);
    return juce::jlimit (minimum, maximum, number);
}

int InputGuard::clampedInt (const juce::var& value, int minimum, int maximum, int fallback)
{
    // Clamping comes before the cast, because casting a double outside int's range is undefined.
    // Rounding goes downwards, so 2.9 gives 2 and -0.5 gives -1 where the minimum allows it; since
    // the minimum is whole, floor cannot fall below it.
    return static_cast<int> (std::floor (clamped (value, minimum, maximum, fallback)));
}

int InputGuard::storedInt (const juce::var& value, int fallback)
{
    // A double holds both int bounds exactly, so 3e9 becomes 2147483647.
    return clampedInt (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fallback);
}
} // namespace data
