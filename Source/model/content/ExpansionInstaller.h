#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace model
{
class BrowserModel;

/** Expansion installer files: "pkz" and "exz" zip archives of an expansion folder's contents,
    and "exw" packages holding a content archive, "metadata.json" and a cover image.
    Every operation returns an error text, empty on success. */
inline constexpr std::array<const char*, 3> expansionInstallerExtensions { "pkz", "exz", "exw" };

/** What an installer archive may unpack to. Entries are outside input: their stored sizes
    and compression are checked before anything is written. */
struct InstallerArchiveLimits
{
    /** The most all entries together may unpack to; a setting of the installer. */
    juce::int64 maxUnpackedBytes = juce::int64 (32) << 30;

    /** The most an entry above ratioFreeBytes may expand over its compressed size. */
    juce::int64 maxEntryRatio = 200;
    juce::int64 ratioFreeBytes = juce::int64 (1) << 20;

    /** The most all entries together may expand over their compressed sizes together, once
        they unpack to more than ratioFreeBytes: entries each small enough to go unchecked
        add up. */
    juce::int64 maxArchiveRatio = 200;

    /** The longest entry name in bytes, and the most folders it may lie in. */
    int maxEntryNameBytes = 1024;
    int maxEntryDepth = 32;
};

/** Asked between entries and while a large entry is written; true stops the work with
    cancelledInstallMessage. */
using InstallShouldCancel = std::function<bool()>;
/** Called with the share of the work done, from 0 to 1. */
using InstallProgress = std::function<void (double)>;
inline constexpr const char* cancelledInstallMessage = "The Expansion installation was cancelled.";
inline constexpr const char* cancelledPackageMessage = "Creating the Expansion was cancelled.";

/** Unpacks every entry of a zip archive into the folder, replacing existing files. Entries are
    outside input: link entries, absolute names and ".." are refused, names are bounded in
    length and depth, sizes, counts, the unpacked total and the expansion of each entry and of
    the whole archive are bounded, entries sharing compressed data are
    refused, each entry's checksum is checked, and every write is checked to stay inside the
    folder. Nothing is synced to disk here: the caller syncs once when all is written. */
juce::String extractInstallerArchive (const juce::File& archive, const juce::File& targetFolder,
                                      const InstallerArchiveLimits& limits = {}, const InstallShouldCancel& shouldCancel = {},
                                      const InstallProgress& progress = {});

/** Unpacks the installer into a staging folder beside the installed-packs folder (never read
    by a content scan), syncs it once and swaps it in by renames, so a failure leaves an
    installed expansion whole. A valid metadata tree is written as the expansion's
    "meta.tesx" before the swap. */
juce::String installExpansionFromInstaller (const juce::File& destination, const juce::File& installer,
                                            const juce::ValueTree& metadata = {}, const InstallShouldCancel& shouldCancel = {},
                                            const InstallProgress& progress = {});

/** The folder where installs into the installed-packs folder are staged. */
juce::File getExpansionStagingFolder (const juce::File& installedPacksFolder);

/** After an install that was interrupted between its two renames, puts the replaced expansion
    back where no new one arrived. Removes nothing, so it is safe during another install. */
void restoreInterruptedExpansionInstalls (const juce::File& installedPacksFolder);

/** The destination of an installer inside the installed-packs folder: named after the
    installer's stem, which must be one plain path component (".exz" or "...exw" are refused). */
juce::String getExpansionInstallDestination (const juce::File& installedPacksFolder, const juce::File& installer,
                                             juce::File& destination);

/** Puts the expansion of an installed folder into the browser's live content tree, replacing
    any installed entry of the same id or folder. Message thread only. */
juce::String addInstalledExpansionToBrowser (const juce::File& installedFolder, BrowserModel& browser);

/** What the pack form says about a package. Empty fields keep the placeholders a package made
    straight from the folder menu carries: the folder's name, "[TODO]" texts, an orange cover. */
struct ExpansionDescription
{
    juce::String name;
    juce::String author;
    juce::StringArray genres;
    /** Written as the cover and, as PNG, as the thumbnail the browser shows for the pack. */
    juce::Image thumbnail;
};

/** Packages a content folder as an "exw" installer into the output folder; the package path is
    set on success. Any thread: the node and the thumbnail must not change meanwhile. The cancel
    is asked between files and while each is read; a cancelled run leaves no package behind and
    returns cancelledPackageMessage. */
juce::String createExpansionInstaller (const juce::File& sourceFolder, const juce::ValueTree& folderNode,
                                       const juce::File& outputFolder, juce::String& packagePath,
                                       const ExpansionDescription& description = {},
                                       const InstallShouldCancel& shouldCancel = {});

/** While alive, packaging hands each file to the hook, on its own thread, just before it reads
    the file: tests hold a save in progress there. One at a time; it must outlive the saves that
    run meanwhile. */
class ScopedPackagingReadHook
{
public:
    explicit ScopedPackagingReadHook (std::function<void (const juce::File&)> hookToUse);
    ~ScopedPackagingReadHook();

    ScopedPackagingReadHook (const ScopedPackagingReadHook&) = delete;
    ScopedPackagingReadHook& operator= (const ScopedPackagingReadHook&) = delete;

private:
    std::function<void (const juce::File&)> hook;
};

/** While alive, an install hands the archive to the hook, on its own thread, before it unpacks
    each entry after the first: tests hold an install mid-archive there. One at a time; it must
    outlive the installs that run meanwhile. */
class ScopedInstallEntryHook
{
public:
    explicit ScopedInstallEntryHook (std::function<void (const juce::File&)> hookToUse);
    ~ScopedInstallEntryHook();

    ScopedInstallEntryHook (const ScopedInstallEntryHook&) = delete;
    ScopedInstallEntryHook& operator= (const ScopedInstallEntryHook&) = delete;

private:
    std::function<void (const juce::File&)> hook;
};

/** The name in upper case, spaces as "_", anything but A-Z, 0-9 and "_" removed. */
juce::String makeExpansionId (const juce::String& name);
} // namespace model
