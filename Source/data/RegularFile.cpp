/*
 * Sorts paths into regular files, folders and everything else through one file system status query
 * that follows links; a path that can't be queried counts as neither.
 */
#include "RegularFile.h"

#include <filesystem>

namespace data
{
namespace
{
std::filesystem::file_type typeOfPath (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return std::filesystem::file_type::not_found;

    std::error_code error;
    // With the error code overload a failed query, such as a denied parent folder, comes back as a
    // value instead of a thrown exception.
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    return error ? std::filesystem::file_type::not_found : status.type();
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    return typeOfPath (file) == std::filesystem::file_type::regular;
}

bool isFolder (const juce::File& file)
{
    return typeOfPath (file) == std::filesystem::file_type::directory;
}

juce::String checkRegularFile (const juce::File& file)
{
    return isRegularFile (file) ? juce::String() : "\"" + file.getFullPathName() + "\" is not a readable file.";
}
} // namespace data
