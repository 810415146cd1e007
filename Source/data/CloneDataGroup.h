#pragma once

#include "DataGroupFactory.h"

#include <memory>

namespace data
{
/** Copies a group, with its children, into a new detached group made through the factory.
    Whatever out held is deleted first. Empty on success; otherwise out stays empty. */
template <typename T>
juce::String cloneDataGroup (const DataGroup& source, DataGroupFactory& factory, std::unique_ptr<T>& out)
{
    out.reset();

    juce::String message;
    std::unique_ptr<DataGroup> created;
    createFromValueTree (message, factory, source.getValueTree().createCopy(), nullptr, created);

    if (message.isNotEmpty())
        return "Clone failed. Error: " + message;

    auto* typed = dynamic_cast<T*> (created.get());

    if (typed == nullptr)
        return "Internal error.";

    created.release();
    out.reset (typed);
    return {};
}
} // namespace data
