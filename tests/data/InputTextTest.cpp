#include "data/InputText.h"

#include <gtest/gtest.h>

namespace
{
// The bytes of a database column or a server answer: only well-formed UTF-8 within the limit
// becomes a string, byte for byte; anything else gives an empty text and the reason.
TEST (InputText, OnlyWellFormedTextWithinTheLimitBecomesAString)
{
    constexpr data::InputLimits limits { 8, 0, 0 };
    const struct
    {
        const char* hex;
        bool accepted;
    } cases[] {
        { "", true },
        { "6b69636b", true },                // "kick"
        { "c3a9", true },                    // U+00E9
        { "f09f9881", true },                // U+1F601
        { "c041", false },                   // overlong lead
        { "f0", false },                     // lead without continuation at the end
        { "f09f98", false },                 // truncated four-byte sequence
        { "eda080", false },                 // surrogate
        { "80", false },                     // stray continuation
        { "f4908080", false },               // past U+10FFFF
        { "616161616161616161", false },     // nine bytes, over the limit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hex);
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (c.hex);
        EXPECT_EQ (data::InputText::check (bytes.getData(), bytes.getSize(), limits).isEmpty(), c.accepted);

        juce::String error;
        const auto text = data::InputText::read (bytes.getData(), bytes.getSize(), limits, error);
        EXPECT_EQ (error.isEmpty(), c.accepted);
        if (c.accepted)
            EXPECT_EQ (text.getNumBytesAsUTF8(), bytes.getSize());
        else
            EXPECT_TRUE (text.isEmpty());
    }
}
} // namespace
