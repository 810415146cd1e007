#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace view
{
class Style;
}

namespace data
{
/** How a "|" inside a field of a sample reference is stored; every reader and writer of
    sample references uses this one text, since the references live in user files. */
extern const juce::String sampleReferencePipeEscape;

/** The views' process-wide style object is created on first request and deleted with the
    last processor; every plug-in instance of the process shares this lock and pointer. */
extern juce::CriticalSection styleLock;
extern std::atomic<view::Style*> styleInstance;
} // namespace data
