/*
 * Gives the model tree's root group its type name and schema version, and registers no data
 * values.
 */
#include "Core.h"

namespace model
{
Core::Core() : DataGroup (rootTypeName, currentSchemaVersion)
{
}

Core::~Core() = default;

juce::String Core::getDescription() const
{
    return "The Core DataGroup is always the bottom level of the DataGroup tree for the application data model.\n\nCHILDREN: ANY";
}
} // namespace model
