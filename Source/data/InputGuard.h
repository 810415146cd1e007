#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace data
{
/** How much a reader of outside bytes accepts before it trusts them. */
struct InputLimits
{
    size_t maxBytes = 0;
    int maxDepth = 0;
    /** The most elements (children, properties, array items, entries) any one count may claim. */
    int maxCount = 0;
};

/** The limits each kind of outside input is read under. */
namespace inputLimits
{
    constexpr InputLimits hostState { size_t (1) << 31, 64, 1 << 20 };
    constexpr InputLimits settingsFile { size_t (8) << 20, 32, 1 << 16 };
    constexpr InputLimits sequenceData { size_t (64) << 20, 64, 1 << 20 };
    constexpr InputLimits packEntry { size_t (256) << 20, 64, 1 << 20 };
    constexpr InputLimits contentDatabase { size_t (256) << 20, 128, 1 << 22 };
    constexpr InputLimits midiFile { size_t (16) << 20, 1, 1 << 16 };
    constexpr InputLimits serverReply { size_t (16) << 20, 64, 1 << 20 };
    constexpr InputLimits smallFile { size_t (1) << 20, 32, 1 << 14 };
}

/** The one gate every reader of outside bytes (host state, files, pack entries, server
    replies) passes before a parser sees them. JUCE's own readers trust their input: they
    recurse per nesting level, reserve whatever counts the bytes claim, and some loop forever
    on malformed text. Each check returns an empty text when the input may be parsed, else
    the reason; the readers return nothing and set the reason. */
class InputGuard
{
public:
    static juce::String checkSize (size_t numBytes, const InputLimits&);

    /** The rates audio files are recorded at. Buffers are sized from a header's rate (a
        resampler's by the ratio to its own), so a rate claimed outside them must be refused
        before anything is read. */
    static constexpr double lowestSampleRate = 1000.0, highestSampleRate = 768000.0;
    static juce::String checkSampleRate (double sampleRate);

    /** Well-formed UTF-8 over all the bytes (zero bytes included): no stray or missing
        continuation byte, no overlong form, surrogate or code point past U+10FFFF. The
        framework's text functions step over a lead byte's continuation bytes unchecked, so
        text that fails this must never become a juce::String. */
    static bool isValidUtf8 (const void* data, size_t numBytes);
    static bool isValidUtf8 (const juce::String&);

    /** The framework's binary value-tree form. */
    static juce::String checkValueTreeBytes (const void* data, size_t numBytes, const InputLimits&);
    static juce::ValueTree readValueTree (const void* data, size_t numBytes, const InputLimits&, juce::String& error);
    static juce::ValueTree readValueTree (const juce::MemoryBlock&, const InputLimits&, juce::String& error);

    /** The interned table form of data/CompactTree.h, under the same limits. */
    static juce::ValueTree readCompactTree (const void* data, size_t numBytes, const InputLimits&, juce::String& error);
    /** The same, with the children of nodes of the given types read when first asked for
        (compact_tree::readDeferring); every byte is still checked now. */
    static juce::ValueTree readCompactTree (std::shared_ptr<const juce::MemoryBlock> bytes, const InputLimits&,
                                            const std::vector<juce::Identifier>& deferredTypes, juce::String& error);

    /** Valid UTF-8 text, bounded in size and element depth, in a form the framework's XML
        parser reads without looping (no processing instruction but the leading declaration). */
    static juce::String checkXmlText (const void* data, size_t numBytes, const InputLimits&);
    static std::unique_ptr<juce::XmlElement> parseXml (const void* data, size_t numBytes, const InputLimits&, juce::String& error);
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::MemoryBlock&, const InputLimits&, juce::String& error);
    static std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File&, const InputLimits&, juce::String& error);

    /** JSON text: valid UTF-8, bounded in size and nesting. */
    static juce::var parseJson (const void* data, size_t numBytes, const InputLimits&, juce::String& error);
    static juce::var parseJson (const juce::String&, const InputLimits&, juce::String& error);

    /** Reads a whole file when it is a regular file within the size limit. */
    static bool readFile (const juce::File&, const InputLimits&, juce::MemoryBlock& out, juce::String& error);

    /** A number read from outside: finite and inside [minimum, maximum], else the fallback. */
    static double finiteOr (const juce::var& value, double fallback);
    static double clamped (const juce::var& value, double minimum, double maximum, double fallback);
    static int clampedInt (const juce::var& value, int minimum, int maximum, int fallback);
    /** Any finite number in int's range (clamped to it), else the fallback. */
    static int storedInt (const juce::var& value, int fallback);
};
} // namespace data
