/*
 * Turns enciphered base-64 constants back into text with a Blowfish key spelled from one shared
 * atomic number; the key is rebuilt for each non-empty constant, so a replaced number applies from
 * the next call.
 */
#include "StringConstants.h"

#include "BuildSecrets.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <string>

namespace data
{
namespace
{
std::atomic<juce::uint32>& keyNumber()
{
    // Initialised once, on first use, so a number stored by the setter is never overwritten by the
    // build's.
    static std::atomic<juce::uint32> number { (juce::uint32) std::stoul (getBuildSecret (BuildSecret::stringConstantKey)) };
    return number;
}
} // namespace

void setStringConstantKeyNumber (juce::uint32 number)
{
    keyNumber() = number;
}

juce::String getStringConstantKey()
{
    // Nine digits, built from the most significant one, so the key never sits in the binary as text.
    juce::String key;
    auto number = keyNumber().load();
    // Leading zeros stay and a tenth digit is dropped: 42 gives 000000042, 4294967295 gives
    // 294967295.
    for (juce::uint32 divisor = 100000000; divisor > 0; divisor /= 10)
        key << (int) ((number / divisor) % 10);
    return key;
}

std::string decryptStringConstant (const std::string& enciphered)
{
    if (enciphered.empty())
        return {};

    const auto key = getStringConstantKey();
    juce::BlowFish cipher (key.toRawUTF8(), (int) key.getNumBytesAsUTF8());

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (enciphered.c_str(), (int) enciphered.size())))
        return {};
    if (block.getSize() == 0 || block.getSize() % 8 != 0)
        return {};
    // Decrypts in place and returns the length without padding: 16 enciphered bytes hold 8 to 15
    // of text.
    const auto plainBytes = cipher.decrypt (block.getData(), block.getSize());
    if (plainBytes < 0)
        return {};
    return std::string (static_cast<const char*> (block.getData()), (size_t) plainBytes);
}
} // namespace data
