#include "PathText.h"

#include "data/InputGuard.h"

namespace platform::PathText
{
namespace
{
bool isSeparator (juce::juce_wchar c) { return c == '/' || c == '\\'; }
} // namespace

bool hasDriveLetter (const juce::String& path)
{
    return path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':';
}

bool isAbsolute (const juce::String& path)
{
    if (hasDriveLetter (path))
        return path.length() == 2 || isSeparator (path[2]);

    if (path.startsWith ("\\\\"))
        return true;

    return juce::File::isAbsolutePath (path);
}

juce::StringArray split (const juce::String& path)
{
    juce::StringArray segments;
    juce::String current;
    for (auto c : path)
    {
        if (isSeparator (c))
        {
            if (current.isNotEmpty())
                segments.add (std::exchange (current, {}));
        }
        else
        {
            current += juce::String::charToString (c);
        }
    }
    if (current.isNotEmpty())
        segments.add (current);
    return segments;
}

juce::String getFileName (const juce::String& path)
{
    const auto segments = split (path);
    return segments.isEmpty() ? juce::String() : segments[segments.size() - 1];
}

juce::File toFile (const juce::String& path, const juce::File& relativeTo)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    auto file = relativeTo;
    for (const auto& segment : split (path))
        file = file.getChildFile (segment);
    return file;
}

std::optional<juce::File> toAbsoluteFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return std::nullopt;
    return juce::File (path);
}

std::optional<juce::File> resolveInside (const juce::File& folder, const juce::String& relativePath)
{
    if (folder == juce::File() || relativePath.isEmpty() || ! data::InputGuard::isValidUtf8 (relativePath)
        || isAbsolute (relativePath) || isSeparator (relativePath[0]) || relativePath.containsChar (':'))
        return std::nullopt;

    const auto segments = split (relativePath);
    if (segments.isEmpty())
        return std::nullopt;

    auto file = folder;
    for (const auto& segment : segments)
    {
        if (segment == "." || segment == "..")
            return std::nullopt;
        file = juce::File (file.getFullPathName() + juce::File::getSeparatorString() + segment);
    }

    if (! file.isAChildOf (folder))
        return std::nullopt;
    return file;
}
} // namespace platform::PathText
