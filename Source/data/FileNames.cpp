/*
 * Lists folders and turns native paths into juce::File objects, leaving out names whose bytes
 * cannot be held as text. walkFolder does the work behind the public listing functions: it splits
 * the pattern and starts a Walk, which calls back for the matches and descends into subfolders.
 * Native names stay bytes until isUsable has passed them; toFile and describe both ask it before
 * making text. Names left out are gathered in the Walk and handed back, except by listTyped and
 * listUsable, which return just the entries.
 */
#include "FileNames.h"

#include "InputGuard.h"

#include <set>
#include <system_error>

namespace data::FileNames
{
namespace
{
namespace fs = std::filesystem;

// The bytes must have passed isUsable or be plain ASCII. They need no closing zero, as the end is
// given by the second pointer.
juce::String textOf (std::string_view bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

bool matchesAny (const juce::String& name, const juce::StringArray& wildcards)
{
    for (const auto& wildcard : wildcards)
        if (name.matchesWildcard (wildcard, true))
            return true;
    return false;
}

/** What the listing knows of an entry from the folder's own record: the type it names (for a
    link, that of what the link leads to, which needs one status call) and whether it is a link. */
struct EntryKind
{
    fs::file_type type = fs::file_type::not_found;
    bool isLink = false;
};

EntryKind kindOf (const fs::directory_entry& entry)
{
    std::error_code error;
    EntryKind kind;
    kind.isLink = entry.is_symlink (error);
    if (kind.isLink)
    {
        const auto status = entry.status (error);
        kind.type = error ? fs::file_type::not_found : status.type();
    }
    else if (entry.is_regular_file (error))
        kind.type = fs::file_type::regular;
    else if (entry.is_directory (error))
        kind.type = fs::file_type::directory;
    else
        kind.type = error ? fs::file_type::not_found : entry.status (error).type();
    return kind;
}

// walkFolder fills the members by position, so their order must match its braces. visit is held by
// reference and has to outlive the walk.
struct Walk
{
    using Visit = std::function<bool (const juce::File&, const EntryKind&)>;

    int whatToFind = 0;
    bool recursive = false;
    bool entersLinks = true;
    juce::StringArray wildcards;
    const Visit& visit;
    std::set<fs::path> visited;
    juce::StringArray leftOut;

    /** False once visit asked to stop. */
    bool list (const fs::path& folder)
    {
        std::error_code error;
        // The canonical path has its links resolved, so a link in /a/b that leads back to /a finds
        // /a already in the set and is not entered again. Returning true skips this folder and
        // lets the walk go on with its siblings, also when the path cannot be resolved.
        if (recursive)
            if (const auto real = fs::canonical (folder, error); error || ! visited.insert (real).second)
                return true;

        const auto ignoreHidden = (whatToFind & juce::File::ignoreHiddenFiles) != 0;
        juce::StringArray leftOutHere;
        auto goOn = true;
        // A read error ends this folder's loop but leaves goOn true, so the rest of the walk
        // continues.
        for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error), end;
             goOn && ! error && it != end; it.increment (error))
        {
            const auto& path = it->path();
            // Tested as raw bytes before any conversion: a hidden entry with an unusable name is
            // skipped without being reported as left out.
            const auto name = path.filename().native();
            if (ignoreHidden && ! name.empty() && name.front() == '.')
                continue;

            const auto file = toFile (path);
            if (! file.has_value())
            {
                leftOutHere.add (describe (path.native()));
                continue;
            }

            const auto kind = kindOf (*it);
            const auto isFolder = kind.type == fs::file_type::directory;
            // Whatever is not a folder counts as a file here, broken links included.
            const auto wanted = isFolder ? (whatToFind & juce::File::findDirectories) != 0
                                         : (whatToFind & juce::File::findFiles) != 0;
            if (wanted && matchesAny (file->getFileName(), wildcards))
                goOn = visit (*file, kind);

            // The wildcards play no part in this choice: with "*.wav" a folder named Loops is not
            // visited itself, but the matching files inside it are.
            if (goOn && isFolder && recursive && (entersLinks || ! kind.isLink))
                goOn = list (path);
        }

        // Runs after the subfolders have been walked, so their left-out names come before this
        // folder's in leftOut.
        if (! leftOutHere.isEmpty())
        {
            juce::Logger::writeToLog ("Left out " + juce::String (leftOutHere.size()) + (leftOutHere.size() == 1 ? " entry" : " entries")
                                      + " of \"" + describe (folder.native()) + "\" whose names are not UTF-8: "
                                      + leftOutHere.joinIntoString (", "));
            leftOut.addArray (leftOutHere);
        }
        return goOn;
    }
};

juce::StringArray walkFolder (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern,
                              juce::File::FollowSymlinks follow, const Walk::Visit& visit)
{
    Walk walk { whatToFind, recursive, follow != juce::File::FollowSymlinks::no, {}, visit, {}, {} };
    // " *.wav ; ;*.aif" ends up as the two wildcards "*.wav" and "*.aif"; a pattern with nothing
    // left after trimming matches every name.
    walk.wildcards.addTokens (pattern, ";", "");
    walk.wildcards.trim();
    walk.wildcards.removeEmptyStrings();
    if (walk.wildcards.isEmpty())
        walk.wildcards.add ("*");

    if (folder.getFullPathName().isNotEmpty())
        walk.list (fs::path (folder.getFullPathName().toStdString()));
    return walk.leftOut;
}
} // namespace

bool isUsable (std::string_view bytes)
{
    // A zero byte is valid UTF-8 but would end the text early, so it is looked for separately.
    return bytes.find ('\0') == std::string_view::npos && InputGuard::isValidUtf8 (bytes.data(), bytes.size());
}

juce::String describe (std::string_view bytes)
{
    if (isUsable (bytes))
        return textOf (bytes);

    // Control bytes are escaped as well as those from 0x7f up: a line feed becomes \x0A. What
    // results is plain ASCII, as textOf needs.
    std::string shown;
    for (const auto byte : bytes)
    {
        const auto value = static_cast<unsigned char> (byte);
        if (value >= 0x20 && value < 0x7f)
            shown += byte;
        else
            shown += "\\x" + juce::String::toHexString (static_cast<int> (value)).paddedLeft ('0', 2).toUpperCase().toStdString();
    }
    return textOf (shown);
}

std::optional<juce::File> toFile (const std::filesystem::path& path)
{
    const auto& bytes = path.native();
    // The order matters: textOf may run only after isUsable. Relative paths are refused because
    // juce::File expects absolute ones.
    if (bytes.empty() || ! isUsable (bytes) || ! juce::File::isAbsolutePath (textOf (bytes)))
        return std::nullopt;
    return juce::File (textOf (bytes));
}

juce::StringArray forEachEntry (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern,
                                juce::File::FollowSymlinks follow, const std::function<bool (const juce::File&, bool)>& visit)
{
    return walkFolder (folder, whatToFind, recursive, pattern, follow,
                       [&visit] (const juce::File& file, const EntryKind& kind)
                       { return visit (file, kind.type == fs::file_type::directory); });
}

std::vector<TypedEntry> listTyped (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    std::vector<TypedEntry> entries;
    // With recursive false no folder is entered, so the link setting has no effect here.
    walkFolder (folder, whatToFind, false, pattern, juce::File::FollowSymlinks::noCycles,
                [&entries] (const juce::File& file, const EntryKind& kind)
                {
                    entries.push_back ({ file, kind.type, kind.isLink });
                    return true;
                });
    return entries;
}

Listing listFolder (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern,
                    juce::File::FollowSymlinks follow)
{
    Listing listing;
    listing.leftOut = forEachEntry (folder, whatToFind, recursive, pattern, follow, [&listing] (const juce::File& file, bool)
                                    {
                                        listing.entries.add (file);
                                        return true;
                                    });
    return listing;
}

juce::Array<juce::File> listUsable (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern,
                                    juce::File::FollowSymlinks follow)
{
    return listFolder (folder, whatToFind, recursive, pattern, follow).entries;
}
} // namespace data::FileNames
