/*
 * Defines the pipe escape as the HTML character reference for code 124, "|".
 */
#include "SharedConstants.h"

namespace data
{
const juce::String sampleReferencePipeEscape ("&#124;");
} // namespace data
