#include "ContentDatabase.h"

#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "model/content/ContentObject.h"
#include "platform/WholeFileWriter.h"

#include <cmath>
#include <limits>
#include <optional>

namespace model
{
namespace
{
constexpr int rescanVersion = 1;

/** The stored version as the whole number it exactly is. The framework's conversions read
    text up to its first stray character, round fractions and wrap wide numbers, each of
    which would make a foreign value pass for ours. */
std::optional<juce::int64> storedVersion (const juce::var& stored)
{
    if (stored.isInt() || stored.isInt64())
        return static_cast<juce::int64> (stored);

    if (stored.isDouble())
    {
        const auto number = static_cast<double> (stored);
        const auto bound = static_cast<double> (std::numeric_limits<int>::max());
        if (std::isfinite (number) && std::trunc (number) == number && std::abs (number) <= bound)
            return static_cast<juce::int64> (number);
        return std::nullopt;
    }

    if (stored.isString())
    {
        const auto text = stored.toString();
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
            return std::nullopt;
        return text.getLargeIntValue();
    }

    return std::nullopt;
}
} // namespace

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

const std::vector<juce::Identifier>& getDeferredContentTypes()
{
    static const std::vector<juce::Identifier> types { ids::content::drumKitType, ids::content::sequenceType };
    return types;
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
    auto bytes = std::make_shared<juce::MemoryBlock>();
    juce::String error;
    if (! data::InputGuard::readFile (databaseFile, data::inputLimits::contentDatabase, *bytes, error))
        return "Content Database is corrupt.";

    // Files saved before the table form are in the framework's form; the next save replaces them.
    // A kit's samples and a sequence's channels are nine in ten of a large tree's nodes, seen only
    // when the browser opens their item: they are made then (see BrowserModel::readDeferredContent).
    const auto& limits = data::inputLimits::contentDatabase;
    auto read = data::compact_tree::hasHeader (bytes->getData(), bytes->getSize())
                    ? data::InputGuard::readCompactTree (bytes, limits, getDeferredContentTypes(), error)
                    : data::InputGuard::readValueTree (*bytes, limits, error);
    if (! read.isValid() || ! read.hasProperty (ids::content::modelVersion))
        return "Content Database is corrupt.";

    const auto stored = storedVersion (read.getProperty (ids::content::modelVersion));
    if (! stored.has_value())
        return "Content Database is corrupt.";

    const auto version = *stored;

    if (version == contentModelVersion)
    {
        read.setProperty (ids::content::resourcePath, databaseFile.getParentDirectory().getFullPathName(), nullptr);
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

juce::String writeContentDatabase (const juce::File& databaseFile, const juce::ValueTree& tree,
                                   const data::compact_tree::ChildFilter& keepChild)
{
    const juce::String failure ("Could not write to database file.");

    if (! databaseFile.getParentDirectory().isDirectory())
        return failure;

    const auto saved = platform::saveFileWhole (databaseFile, [&tree, &keepChild] (juce::OutputStream& stream)
    {
        return data::compact_tree::write (tree, stream, keepChild) ? juce::Result::ok() : juce::Result::fail ("Could not write the tree.");
    });

    return saved.wasOk() ? juce::String() : failure;
}
} // namespace model
