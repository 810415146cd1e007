#pragma once

#include "data/DataGroup.h"
#include "data/DataGroupFactory.h"

#include <type_traits>

namespace model
{
namespace settings_file
{
/** The stored group's tree from a settings file, with the update list applied; empty and
    error set when the file is missing or unreadable. */
juce::ValueTree readStoredGroup (juce::String& error, const juce::File& file, const juce::String& typeName,
                                 int fileVersion, data::SchemaUpdateList& updates);
} // namespace settings_file

/** Loads a settings file into the existing group of type T. The group only changes when the
    whole file was read and converted: then the stored values replace the group's, values
    missing from the file return to their defaults, and every change notifies observers. */
template <typename T>
juce::String& loadGroupFromSettingsFile (juce::String& error, T& group, const juce::File& file, int fileVersion,
                                         data::SchemaUpdateList& updates, const void* sender)
{
    static_assert (std::is_base_of_v<data::DataGroup, T>);

    auto stored = settings_file::readStoredGroup (error, file, group.getTypeName(), fileVersion, updates);
    if (! stored.isValid())
        return error;

    data::DataGroupFactory factory;
    factory.registerType<T>();

    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, sender, created);

    if (message.isNotEmpty())
        return error = "Could not create settings model from file. Error: " + message;

    auto* loaded = dynamic_cast<T*> (created.get());
    if (loaded == nullptr)
        return error = "Settings file is corrupt";

    group.copyValuesFrom (loaded, true, sender);
    return error = {};
}

/** Writes the group to a settings file through a temporary file next to it, so that a
    failed write never leaves a truncated file behind. */
juce::String& saveGroupToSettingsFile (juce::String& error, data::DataGroup& group, const juce::File& file,
                                       int fileVersion);
} // namespace model
