/*
 * Reads path texts in Windows or native form and turns them into files of this machine. split is
 * the base: it cuts at either separator, and getFileName, toFile and resolveInside work on its
 * segments. toFile and toAbsoluteFile ask the framework what is absolute here, whereas isAbsolute
 * also recognises drive and UNC paths. resolveInside is the strict variant, which answers nothing
 * unless the result lies below the folder.
 */
#include "PathText.h"

#include "data/InputGuard.h"

#include <string>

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
    // "C:" and "C:\x" count as absolute; "C:x" does not, since no separator follows the colon.
    if (hasDriveLetter (path))
        return path.length() == 2 || isSeparator (path[2]);

    if (path.startsWith ("\\\\"))
        return true;

    return juce::File::isAbsolutePath (path);
}

juce::StringArray split (const juce::String& path)
{
    // Cut from the text by pointers: a segment grown character by character is copied each time.
    juce::StringArray segments;
    auto start = path.getCharPointer();
    for (auto position = start;; )
    {
        const auto atEnd = position.isEmpty();
        if (atEnd || isSeparator (*position))
        {
            // An empty run between separators adds nothing, so "a//b\" gives "a" and "b". The end
            // of the text closes the last segment just as a separator does.
            if (position != start)
                segments.add (juce::String (start, position));
            if (atEnd)
                break;
            ++position;
            start = position;
        }
        else
        {
            ++position;
        }
    }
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

    // On POSIX a drive path lands here too: "C:\kits\kick.wav" becomes "C:", "kits" and "kick.wav"
    // below relativeTo.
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
    // A leading separator has to be refused before the split, which would drop it and turn "/etc"
    // into the harmless-looking "etc". Refusing every colon also catches drive-relative forms such
    // as "C:x".
    if (folder == juce::File() || relativePath.isEmpty() || ! data::InputGuard::isValidUtf8 (relativePath)
        || isAbsolute (relativePath) || isSeparator (relativePath[0]) || relativePath.containsChar (':'))
        return std::nullopt;

    const auto segments = split (relativePath);
    if (segments.isEmpty())
        return std::nullopt;

    // Built in one pass and checked against the folder's own text: joining segment by segment
    // and asking the framework's recursive isAChildOf took time in the square of the depth.
    const auto base = folder.getFullPathName();
    std::string joined (base.toStdString());
    // Room for the folder, the relative text in UTF-8 and one slash per segment, so the loop need
    // not reallocate.
    joined.reserve (joined.size() + static_cast<size_t> (relativePath.getNumBytesAsUTF8()) + static_cast<size_t> (segments.size()));
    for (const auto& segment : segments)
    {
        if (segment == "." || segment == "..")
            return std::nullopt;
        // A base that is the root already ends in a slash and must not get a second one.
        if (joined.empty() || joined.back() != '/')
            joined += '/';
        joined += segment.toStdString();
    }

    const juce::File file (juce::String::fromUTF8 (joined.data(), static_cast<int> (joined.size())));
    // The closing slash makes the comparison stop at a folder boundary: without it "/kits2/a"
    // would pass as inside "/kits".
    const auto prefix = base.endsWithChar ('/') ? base : base + "/";
    // Tested on the File's own path, after the framework has processed the joined text. The length
    // test refuses a result that names nothing below the folder.
    if (! file.getFullPathName().startsWith (prefix) || file.getFullPathName().length() <= prefix.length())
        return std::nullopt;
    return file;
}
} // namespace platform::PathText
