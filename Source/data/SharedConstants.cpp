#include "SharedConstants.h"

namespace data
{
const juce::String sampleReferencePipeEscape ("&#124;");

juce::CriticalSection styleLock;
std::atomic<view::Style*> styleInstance { nullptr };
} // namespace data
