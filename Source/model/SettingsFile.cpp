/*
 * Reads one group's tree out of an XML settings file and writes a group back into one. Both
 * directions share the version attribute on the outer element, and the group is a child of it,
 * found by its type name. Reading ends at the first step that fails, so loadGroupFromSettingsFile
 * gets either a valid tree or an empty one with error set.
 */
#include "SettingsFile.h"

#include "data/InputGuard.h"
#include "platform/WholeFileWriter.h"

namespace model
{
namespace
{
const juce::Identifier outerTag ("settings_outer");
const juce::String schemaVersionAttribute ("schema_version");
const juce::String corrupt ("Settings file is corrupt");
} // namespace

juce::ValueTree settings_file::readStoredGroup (juce::String& error, const juce::File& file, const juce::String& typeName,
                                                int fileVersion, data::SchemaUpdateList& updates)
{
    if (file.getFileName().isEmpty() || ! file.existsAsFile())
    {
        error = "Settings file does not exist";
        return {};
    }

    juce::String problem;
    const auto outer = data::InputGuard::parseXmlFile (file, data::inputLimits::settingsFile, problem);
    // A missing attribute reads as "-1", so one comparison refuses it along with a stored -1.
    if (outer == nullptr || data::InputGuard::storedInt (outer->getStringAttribute (schemaVersionAttribute, "-1"), -1) == -1)
    {
        if (problem.isNotEmpty())
            juce::Logger::writeToLog ("Settings file \"" + file.getFullPathName() + "\" refused: " + problem);
        error = corrupt;
        return {};
    }

    const auto* element = outer->getChildByName (typeName);
    if (element == nullptr)
    {
        error = corrupt;
        return {};
    }

    // The updates work on this tree in place; when they fail it is dropped here, before the
    // caller's group is touched.
    auto stored = juce::ValueTree::fromXml (*element);
    if (! stored.isValid() || ! updates.apply (stored, fileVersion))
    {
        error = corrupt;
        return {};
    }

    error = {};
    return stored;
}

juce::String& saveGroupToSettingsFile (juce::String& error, data::DataGroup& group, const juce::File& file,
                                       int fileVersion)
{
    juce::XmlElement outer (outerTag);
    outer.setAttribute (schemaVersionAttribute, fileVersion);

    // Without a valid tree the file holds only the version, and readStoredGroup refuses it for
    // want of the child.
    if (group.getValueTree().isValid())
        if (auto element = group.getValueTree().createXml())
            outer.addChildElement (element.release());

    const juce::String failed ("Could not open settings file for saving.");

    if (file.getFileName().isEmpty())
        return error = failed;

    const auto saved = platform::saveFileWhole (file, [&outer] (juce::OutputStream& stream)
    {
        outer.writeTo (stream);
        return juce::Result::ok();
    });

    // Success overwrites error too, so a message from an earlier call does not linger.
    return error = saved.wasOk() ? juce::String() : failed;
}
} // namespace model
