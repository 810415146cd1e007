/*
 * Enciphers plain texts with the build's own key and expects data::decryptStringConstant to give
 * them back. Damaged input must yield an empty string, and the constants the program stores must
 * read as the expected texts under the current key.
 */
#include "data/StringConstants.h"
#include "data/TextConstants.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
std::string encipher (const juce::String& plain)
{
    const auto key = data::getStringConstantKey();
    // The byte count leaves out the terminating zero, so the text alone is enciphered.
    juce::MemoryBlock block (plain.toRawUTF8(), plain.getNumBytesAsUTF8());
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (block);
    return block.toBase64Encoding().toStdString();
}

TEST (StringConstants, RoundTripAndDamagedConstants)
{
    EXPECT_EQ (9, data::getStringConstantKey().length());
    // The literal is split before the final e because e is a hex digit and would otherwise be
    // taken into the \x9f escape. The text exactly8 fills one 8-byte cipher block, so its padding
    // takes a whole further block.
    for (const auto& plain : juce::StringArray { "Email", "Password", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e"), "exactly8" })
        EXPECT_EQ (plain.toStdString(), data::decryptStringConstant (encipher (plain)));

    const auto good = encipher ("Password");
    for (const auto& damaged : std::vector<std::string> { std::string(), std::string ("16.@@@@"), std::string ("nonsense"),
                                       good.substr (0, good.size() - 3), std::string ("3.AAAA") })
        EXPECT_EQ ("", data::decryptStringConstant (damaged)) << damaged;
}

// Each stored text gives back what the program shows; when the key setting changes, the failure
// names the form to store instead.
TEST (StringConstants, TheStoredTextsReadUnderTheBuildsKey)
{
    const struct
    {
        const char* stored;
        const char* plain;
    } texts[] {
        { data::text_constants::welcomeSubtitle, "Your drum samples, mapped by how they sound" },
        { data::text_constants::accountEmailHint, "E-mail address" },
        { data::text_constants::accountPasswordHint, "Password" },
    };
    for (const auto& text : texts)
        EXPECT_EQ (text.plain, data::decryptStringConstant (text.stored))
            << "store \"" << encipher (text.plain) << "\" for \"" << text.plain << "\"";
}
} // namespace
