#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** Deciphers one of the program's enciphered text constants ("<bytes>.<base-64>" of the
    Blowfish-enciphered UTF-8 text); a malformed constant gives an empty text. Any thread. */
std::string decryptStringConstant (const std::string& enciphered);

/** The program-wide cipher key is a setting; its text is never logged. Any thread. */
void setStringConstantKeyNumber (juce::uint32 number);
juce::String getStringConstantKey();
} // namespace data
