#pragma once

#include "LibraryData.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace analysis
{
/** Maps of the first generation kept their analysis results beside the map file, in a text
    table either plain (".txt") or Blowfish-enciphered (".qrz"). These read it into a new
    LibraryData for conversion; nothing writes the format any more. Any thread. */

/** Reads the results container beside mapFile, preferring the ".qrz" one. On success data
    holds the records and mapFile; on any failure it holds nothing. Empty on success. */
juce::String loadResultsContainer (const juce::File& mapFile, std::unique_ptr<LibraryData>& data);

/** Reads the text form. A container that ends early, lacks its "EOF" end marker or has a
    row of the wrong shape is refused whole. Empty on success. */
juce::String readResultsContainer (juce::InputStream& input, std::unique_ptr<LibraryData>& data);

/** "Corrupt File" unless the stream's last three bytes are "EOF"; restores the read position. */
juce::String checkResultsContainerEnd (juce::InputStream& input);

/** The ".qrz" cipher key is a setting: nine digits made from a number at run time, never
    kept as text in the binary and never logged. */
void setResultsContainerKeyNumber (juce::uint32 number);
juce::String getResultsContainerKey();
} // namespace analysis
