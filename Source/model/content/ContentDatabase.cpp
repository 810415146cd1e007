#include "ContentDatabase.h"

#include "data/InputGuard.h"
#include "platform/WholeFileWriter.h"

namespace model
{
namespace
{
const juce::Identifier modelVersionKey ("model_version");
const juce::Identifier resourcePathKey ("resource_path");
constexpr int rescanVersion = 1;
}

juce::String getContentDatabaseName()
{
    static const juce::String name ("tessarin_content.db");
    return name;
}

juce::String getPortableContentDatabaseName()
{
    static const juce::String name ("tessarin_content_portable.db");
    return name;
}

juce::String readContentDatabase (const juce::File& databaseFile, juce::ValueTree& tree)
{
    tree.removeAllChildren (nullptr);
    tree.removeAllProperties (nullptr);

    if (databaseFile.getFullPathName().isEmpty() || ! databaseFile.existsAsFile())
        return "Database file does not exist.";

    if (! databaseFile.hasReadAccess())
        return "Could not open database file.";

    // An oversized or unreadable file is as good as a corrupt one.
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (databaseFile, data::inputLimits::contentDatabase, bytes, error))
        return "Content Database is corrupt.";

    auto read = data::InputGuard::readValueTree (bytes, data::inputLimits::contentDatabase, error);
    if (! read.isValid() || ! read.hasProperty (modelVersionKey))
        return "Content Database is corrupt.";

    const auto version = static_cast<int> (read.getProperty (modelVersionKey));

    if (version == contentModelVersion)
    {
        read.setProperty (resourcePathKey, databaseFile.getParentDirectory().getFullPathName(), nullptr);
        tree = read;
        return {};
    }

    if (version > contentModelVersion)
        return "This content database was saved using a NEWER version of the Browser than this. "
               "\t\t\t\t\t\t\t\t\t\tYou will need to install the newer version to open this.";

    if (version == rescanVersion)
        return "RESCAN";

    return "Content Database is corrupt.";
}

juce::String writeContentDatabase (const juce::File& databaseFile, const juce::ValueTree& tree)
{
    const juce::String failure ("Could not write to database file.");

    if (! databaseFile.getParentDirectory().isDirectory())
        return failure;

    const auto saved = platform::saveFileWhole (databaseFile, [&tree] (juce::OutputStream& stream)
    {
        tree.writeToStream (stream);
        return juce::Result::ok();
    });

    return saved.wasOk() ? juce::String() : failure;
}
} // namespace model
