/*
 * Turns the two file-name templates into export names, checks them, and keeps them in a small
 * binary file. Loading runs from findOrLoad through loadFromFile to loadFromStream, each passing
 * back an error text that is empty on success. validatePaths applies the full rule set to a pair
 * of templates, while saveToFile repeats only the character check before it writes. Both share one
 * list of allowed characters, so a text refused for its characters by one is refused by the other.
 */
#include "ExportPathConfigModel.h"

#include "audio/ControllerManager.h"
#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "platform/AppDataFolders.h"

namespace model
{
namespace
{
// The brackets and the hash sign must stay in this list, because the template tags are written
// with them. Path separators are absent, so a template cannot name a subfolder.
const juce::String& allowedCharacters()
{
    static const juce::String allowed ("abcdefghijklmnopqrstuvwxyz"
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789"
                                       " .!#$%&'()+,-=@[]^_{}");
    return allowed;
}

// Pads to at least two digits: 3 becomes "03", 12 stays "12" and 100 stays "100".
juce::String channelText (int channel)
{
    return juce::String (channel).paddedLeft ('0', 2);
}

// Removes characters such as slashes, so a value put into a template cannot add a folder level.
juce::String legalComponent (const juce::String& value)
{
    return juce::File::createLegalFileName (value);
}

// Expects two non-empty texts. Dot, space and hyphen are allowed later in a template, just not as
// its first character. Each character is tried on the mixdown text before the stems text.
juce::String firstForbiddenStart (const juce::String& mixdownText, const juce::String& stemsText)
{
    static constexpr juce::juce_wchar forbiddenFirst[] = { '\\', '/', ':', '*', '?', '"', '<', '>', '|', '.', ' ', '-' };

    for (const auto character : forbiddenFirst)
    {
        if (mixdownText[0] == character)
            return "Mixdown path cannot start with '" + juce::String::charToString (character) + "'";

        if (stemsText[0] == character)
            return "Stems path cannot start with '" + juce::String::charToString (character) + "'";
    }

    return {};
}
} // namespace

ExportPathConfigModel::ExportPathConfigModel()
    : DataGroup (ids::exportPathConfig::type, schemaVersionStamp),
      mixdownPath (ids::exportPathConfig::mixdownPath, defaultMixdownTemplate, 1),
      stemsPath (ids::exportPathConfig::stemsPath, defaultStemsTemplate, 1)
{
    addDataValue (&mixdownPath, true);
    addDataValue (&stemsPath, true);
}

ExportPathConfigModel::~ExportPathConfigModel() = default;

juce::String ExportPathConfigModel::expandTemplate (const juce::String& pathTemplate, const juce::String& extension,
                                                    const juce::String& name, const juce::String& tempoText,
                                                    const juce::String& category, int channel)
{
    // With the default stems template, name "Kick", tempo "120", category "Drums", channel 3 and
    // extension "wav", the result is "Kick_03_Drums_120.wav". An empty name or tempo removes its
    // tag, unlike an empty category.
    auto result = pathTemplate.replace ("[name]", legalComponent (name))
                      .replace ("[bpm]", legalComponent (tempoText));

    // Tested after the clean-up, so a category made up only of illegal characters also leaves its
    // tag in place.
    if (const auto legalCategory = legalComponent (category); legalCategory.isNotEmpty())
        result = result.replace ("[category]", legalCategory);

    if (channel >= 0)
        result = result.replace ("[channel#]", channelText (channel));

    if (! extension.startsWithChar ('.'))
        result << '.';

    return result + extension;
}

juce::Result ExportPathConfigModel::checkCharacters (const juce::String& text)
{
    // What is left after removing the allowed characters is the error message itself: "a/b:c"
    // fails with "/:".
    const auto remaining = text.removeCharacters (allowedCharacters());
    return remaining.isEmpty() ? juce::Result::ok() : juce::Result::fail (remaining);
}

juce::String ExportPathConfigModel::validatePaths (const juce::String& mixdownText, const juce::String& stemsText)
{
    // The empty checks come first because the next rule looks at the first character of each text.
    if (mixdownText.isEmpty())
        return "Mixdown path cannot be empty.";

    if (stemsText.isEmpty())
        return "Stems path cannot be empty.";

    if (auto message = firstForbiddenStart (mixdownText, stemsText); message.isNotEmpty())
        return message;

    if (const auto check = checkCharacters (mixdownText); check.failed())
        return "Invalid characters in Mixdown path: " + check.getErrorMessage();

    if (const auto check = checkCharacters (stemsText); check.failed())
        return "Invalid characters in Stems path: " + check.getErrorMessage();

    // Without this tag, stems that differ only in their channel would expand to the same file
    // name.
    if (! stemsText.contains ("[channel#]"))
        return "Stems must have a [channel#] tag.";

    return {};
}

juce::File ExportPathConfigModel::getConfigFile()
{
    return platform::getAppDataFolder().getChildFile (fileName);
}

// The first call adds the child, so later calls return that same object and do not touch the file
// again.
ExportPathConfigModel& ExportPathConfigModel::findOrLoad (data::DataGroup& exportSettings, const juce::File& file)
{
    if (auto* existing = exportSettings.getChildOfType<ExportPathConfigModel>())
        return *existing;

    std::unique_ptr<ExportPathConfigModel> loaded;

    // A failed load leaves the pointer null, so the defaults must be created before the group is
    // handed over below.
    if (loadFromFile (file, loaded).isNotEmpty())
        loaded = std::make_unique<ExportPathConfigModel>();

    return *exportSettings.addChildGroup (std::move (loaded), exportSettings.getSenderToken());
}

juce::String ExportPathConfigModel::loadFromFile (const juce::File& file, std::unique_ptr<ExportPathConfigModel>& result)
{
    result.reset();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return "File does not exist";

    if (const auto error = data::checkRegularFile (file); error.isNotEmpty())
        return error;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return "Failed to open file: " + stream.getStatus().getErrorMessage();

    return loadFromStream (stream, result);
}

juce::String ExportPathConfigModel::loadFromStream (juce::InputStream& stream, std::unique_ptr<ExportPathConfigModel>& result)
{
    result.reset();

    const auto& limits = data::inputLimits::smallFile;
    juce::MemoryBlock bytes;
    // Asks for one byte more than the limit, so that an oversized stream gives a block longer than
    // the limit and can be told from one that fits exactly.
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (limits.maxBytes + 1));

    juce::String guardError;
    auto stored = data::InputGuard::readValueTree (bytes, limits, guardError);

    if (guardError.isNotEmpty() || ! stored.isValid())
        return "Failed to read, data is corrupt.";

    data::DataGroupFactory factory;
    // Only this type is registered, since the file holds nothing but the path configuration.
    factory.registerType<ExportPathConfigModel>();

    juce::String message;
    std::unique_ptr<data::DataGroup> group;
    data::createFromValueTree (message, factory, stored, nullptr, group);

    if (message.isNotEmpty())
        return "Export Settings load failed: " + message;

    auto* loaded = dynamic_cast<ExportPathConfigModel*> (group.get());

    if (loaded == nullptr)
        return "Failed to create data group, data is corrupt.";

    // Ownership is released only after the cast has succeeded. On the failure path above, the
    // group still deletes the object.
    group.release();
    result.reset (loaded);
    return {};
}

juce::Result ExportPathConfigModel::writeToStream (juce::OutputStream& stream)
{
    getValueTree().writeToStream (stream);
    stream.flush();
    return juce::Result::ok();
}

juce::String ExportPathConfigModel::saveToFile (const juce::File& file)
{
    // Emptiness, first characters and the channel tag are not tested here. A caller that needs
    // those rules runs validatePaths first.
    if (const auto check = checkCharacters (mixdownPath.getValue().toString()); check.failed())
        return "Invalid characters in Mixdown path: " + check.getErrorMessage();

    if (const auto check = checkCharacters (stemsPath.getValue().toString()); check.failed())
        return "Invalid characters in Stems path: " + check.getErrorMessage();

    // Creates the folder, with its parents, when it does not exist yet, as on a first save.
    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            return "Failed to create directory: " + created.getErrorMessage();

    auto opened = false;
    const auto saved = platform::saveFileWhole (file, [this, &opened] (juce::OutputStream& stream)
    {
        // Tells the two failures below apart. For a file that never opened, the message keeps only
        // the part after the last ": ", so "Cannot open: Access denied" gives "Access denied".
        opened = true;
        return writeToStream (stream);
    });

    if (saved.wasOk())
        return {};

    // The writer is only called once its file is open, so a writer never called means no file.
    if (! opened)
        return "Failed to open file for writing: " + saved.getErrorMessage().fromLastOccurrenceOf (": ", false, false);

    // Reached when the file was opened but the save still failed afterwards.
    return "Failed to write to config file.";
}
} // namespace model
