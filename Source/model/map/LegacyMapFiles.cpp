/*
 * Finds the settings files of first-generation maps in a folder, derives the name of the data file
 * beside each, and turns a settings file into a LibraryElement. Reading goes from XML to a
 * ValueTree to the element, and each stage has its own error text. The functions share no state
 * beyond the file name suffix, and nothing is written to disk.
 */
#include "LegacyMapFiles.h"

#include "data/InputGuard.h"
#include "data/FileNames.h"
#include "model/map/LibraryElement.h"

namespace model::legacy_maps
{
namespace
{
const juce::String settingsSuffix ("_lib");
constexpr int idLength = 32;

juce::String getBaseName (const juce::File& settingsFile)
{
    const auto stem = settingsFile.getFileNameWithoutExtension();
    // "abc_lib" gives "abc"; a name without the suffix is used whole.
    return stem.contains (settingsSuffix) ? stem.upToFirstOccurrenceOf (settingsSuffix, false, false) : stem;
}
} // namespace

juce::Array<juce::File> findSettingsFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;

    if (! folder.isDirectory())
        return found;

    for (const auto& entry : data::FileNames::listUsable (folder, juce::File::findFiles, false, "*.txt"))
    {
        const auto stem = entry.getFileNameWithoutExtension();

        // The suffix has 4 characters, so only stems of exactly 32 + 4 = 36 pass; other text files
        // in the folder are ignored.
        if (stem.endsWith (settingsSuffix) && stem.length() == idLength + settingsSuffix.length())
            found.add (entry);
    }

    return found;
}

juce::File getDataFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (getBaseName (settingsFile) + ".qrz");
}

juce::String readSettings (const juce::File& settingsFile, std::unique_ptr<LibraryElement>& element)
{
    // Cleared first, so that every error return below leaves the caller with null rather than an
    // earlier element.
    element.reset();

    if (settingsFile.getFullPathName().isEmpty() || ! settingsFile.existsAsFile())
        return "File does not exist";

    juce::String problem;
    const auto xml = data::InputGuard::parseXmlFile (settingsFile, data::inputLimits::settingsFile, problem);

    if (xml == nullptr)
        return "Error parsing XML";

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return "Error parsing library data";

    juce::String message;
    auto read = LibraryElement::createFromTree (tree, message);

    if (message.isNotEmpty())
        return "Error loading library data: " + message;

    if (read == nullptr)
        return "Error loading library data type.";

    // Both bounds are exclusive: an analysis not yet begun (0.0) or finished (1.0) keeps its pause
    // state, while 0.4 is paused.
    const auto progress = static_cast<double> (read->analysisProgress.getValue());

    // An interrupted first-generation analysis is held, never resumed on its own.
    if (progress > 0.0 && progress < 1.0)
        read->analysisPause.setValue (true, nullptr);

    // Comes after the pause is set, so that watching covers what changes from here on and not this
    // adjustment.
    read->watchForModelChanges();
    element = std::move (read);
    return {};
}
} // namespace model::legacy_maps
