#pragma once

#include <juce_core/juce_core.h>

namespace model
{
/** A sample reference: where a sample, kit or sequence comes from, as stored in user files
    and host projects. One text, fields separated by "|", a "|" inside a field stored as "&#124;":
    - empty;
    - a plain file path;
    - "PACK|" pack file "|" path inside the pack;
    - "URL|" base address "|" local folder "|" file stem "|" comma-separated extensions.
    The stored texts are kept exactly; the files derived from them are checked before use,
    because the texts are outside input. */
class ResourcePath
{
public:
    enum Kind : int
    {
        empty = 0,
        filePath = 1,
        packEntry = 2,
        downloadable = 3
    };

    ResourcePath() = default;
    explicit ResourcePath (const juce::String& text);

    /** The kind parsing would give, without building the fields. */
    static int getTypeOfText (const juce::String& text);

    int getKind() const noexcept { return kind; }

    /** The fields in their stored, escaped form. */
    const juce::StringArray& getFields() const noexcept { return fields; }
    int getNumFields() const noexcept { return fields.size(); }

    /** The number of fields fits the kind: 0, 1, 3 or 5. */
    bool isValid() const noexcept;

    juce::String toString() const;

    /** A field with its escapes turned back into "|"; empty for an index out of range. */
    juce::String getField (int index) const;

    /** Plain paths and pack files: an absolute path of an existing file. Downloadable files: always. */
    bool exists() const;

    static juce::String createPackPath (const juce::String& packFile, const juce::String& entryPath);
    static juce::String createUrlPath (const juce::String& base, const juce::String& folder,
                                       const juce::String& stem, const juce::String& extensions);

    /** Quality 0 is the full sample, 1 the preview: the stem with that entry of the extension list. */
    juce::String getUrlFileName (int quality) const;

    /** The local folder of the rendition, ending in "/". */
    juce::String getUrlFolderPath (int quality) const;

    /** Where the rendition is downloaded to. Empty unless the local folder is an absolute path of
        this machine and the file name stays inside the rendition's folder. */
    juce::File getUrlLocalFile (int quality) const;

    /** Where a pack entry is extracted to: the entry inside a folder beside the pack file named
        after the pack file ("Funk_qdkp" for "Funk.qdkp"). Empty for other kinds, for empty parts,
        for a pack path that is not absolute on this machine and for an entry that would not stay
        inside that folder. */
    juce::File getPackExtractFile() const;

    /** The text after the last "/", cut before its first ".": "c" for "a/b/c.tar.gz". */
    static juce::String getStemOfPath (const juce::String& path);

    static juce::String escapeField (const juce::String& field);
    static juce::String unescapeField (const juce::String& field);

private:
    int kind = empty;
    juce::StringArray fields;
};
} // namespace model
