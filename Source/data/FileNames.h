#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace data
{
/** Names as they arrive from the file system, an archive or a stored file. A name is usable
    when the program can hold it as text and open the file by that text again: well-formed
    UTF-8 without a zero byte. Any other name (a Latin-1 "Café" from an old archive, bytes
    another program made) never becomes a juce::String: the framework's text functions step
    over a lead byte's continuation bytes unchecked and size their copies by the decoded text,
    so they read and write past the end of such a name, and the stored files' readers refuse it.
    Such entries are left out and counted, with a message naming them. */
namespace FileNames
{
    /** Whether the bytes of a name or path may become text (see above). */
    bool isUsable (std::string_view bytes);

    /** The bytes for a message: a usable name as it is, any other with each byte outside ASCII
        shown as "\xNN". */
    juce::String describe (std::string_view bytes);

    /** The file a native path names, when its bytes are usable. */
    std::optional<juce::File> toFile (const std::filesystem::path&);

    /** Calls visit with the entries of a folder as the framework's directory iterator would
        find them (whatToFind as juce::File::TypesOfFileToFind, ignoreHiddenFiles included; the
        pattern a ';'-separated list of wildcards matched without regard to case; a recursive
        walk enters linked folders unless told not to, each real folder once) and in its order
        (a folder's entries right after it), until visit returns false; but it never makes text
        of a name that is not usable: such an entry is left out (a folder of that name is not
        entered) and written to the log with the folder it is in. Returns the entries left out,
        as describe() shows them. */
    juce::StringArray forEachEntry (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern,
                                    juce::File::FollowSymlinks, const std::function<bool (const juce::File&, bool isFolder)>& visit);

    /** An entry of a listing with what the folder's own record told of it, so that nobody
        needs to ask the file system again: its type (for a link, the type of what the link
        leads to; not_found for a broken one) and whether it is a link. */
    struct TypedEntry
    {
        juce::File file;
        std::filesystem::file_type type = std::filesystem::file_type::not_found;
        bool isLink = false;

        bool isFolder() const noexcept { return type == std::filesystem::file_type::directory; }
        bool isRegularFile() const noexcept { return type == std::filesystem::file_type::regular; }
    };

    /** The usable entries of one folder, not its subfolders, as forEachEntry finds them, each
        with its type. */
    std::vector<TypedEntry> listTyped (const juce::File& folder, int whatToFind, const juce::String& pattern = "*");

    /** What a listing found and what it left out. */
    struct Listing
    {
        juce::Array<juce::File> entries;
        /** Entries whose names are not usable, as describe() shows them. */
        juce::StringArray leftOut;
    };

    /** Every entry forEachEntry visits. */
    Listing listFolder (const juce::File& folder, int whatToFind, bool recursive = false, const juce::String& pattern = "*",
                        juce::File::FollowSymlinks = juce::File::FollowSymlinks::noCycles);

    /** The usable entries of listFolder. */
    juce::Array<juce::File> listUsable (const juce::File& folder, int whatToFind, bool recursive = false,
                                        const juce::String& pattern = "*",
                                        juce::File::FollowSymlinks = juce::File::FollowSymlinks::noCycles);
} // namespace FileNames
} // namespace data
