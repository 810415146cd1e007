#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace model
{
class BrowserModel;

/** Expansion installer files: "pkz" and "exz" zip archives of an expansion folder's contents,
    and "exw" packages holding a content archive, "metadata.json" and a cover image.
    Every operation returns an error text, empty on success. */
inline constexpr std::array<const char*, 3> expansionInstallerExtensions { "pkz", "exz", "exw" };

/** Unpacks every entry of a zip archive into the folder, replacing existing files. Entries are
    outside input: link entries, absolute names and ".." are refused, sizes and counts are
    bounded, and every write is checked to stay inside the folder. */
juce::String extractInstallerArchive (const juce::File& archive, const juce::File& targetFolder);

/** Unpacks the installer through a temporary folder, stages the result beside the destination
    and swaps it in by renames, so a failure leaves an installed expansion whole. */
juce::String installExpansionFromInstaller (const juce::File& destination, const juce::File& installer);

/** The destination of an installer inside the installed-packs folder: named after the
    installer's stem, which must be one plain path component (".exz" or "...exw" are refused). */
juce::String getExpansionInstallDestination (const juce::File& installedPacksFolder, const juce::File& installer,
                                             juce::File& destination);

/** Puts the expansion of an installed folder into the browser's live content tree, replacing
    any installed entry of the same id or folder. Message thread only. */
juce::String addInstalledExpansionToBrowser (const juce::File& installedFolder, BrowserModel& browser);

/** Packages a content folder as an "exw" installer into the output folder; the package path is
    set on success. */
juce::String createExpansionInstaller (const juce::File& sourceFolder, const juce::ValueTree& folderNode,
                                       const juce::File& outputFolder, juce::String& packagePath);

/** The name in upper case, spaces as "_", anything but A-Z, 0-9 and "_" removed. */
juce::String makeExpansionId (const juce::String& name);
} // namespace model
