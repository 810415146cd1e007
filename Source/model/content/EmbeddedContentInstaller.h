#pragma once

#include <juce_core/juce_core.h>

namespace model
{
/** The file name of the map that ships inside the plug-in. */
inline constexpr const char* embeddedMapFileName = "Tessarin_Quarn_Map_001.qnmap2";

/** Beside the built-in map: the samples it ships with, which its folders name relative to it. */
inline constexpr const char* builtInMapSamplesFolderName = "Tessarin_Quarn_Map_001_Samples";

/** Writes the map built into the plug-in as "Tessarin_Quarn_Map_001.qnmap2" into the content
    folder's "QuarnMaps" folder, creating that folder when needed, with its samples unpacked beside
    it into "Tessarin_Quarn_Map_001_Samples". An existing file or samples folder of that name is
    never replaced; each is written beside its place first and renamed only once complete, so a
    failed write leaves nothing that a later call would mistake for an installed map. */
juce::Result installEmbeddedMapFile (const juce::File& contentFolder);

/** As installEmbeddedMapFile, with the failure as text: empty on success. */
juce::String installEmbeddedMap (const juce::File& contentFolder);

/** What the user is told when the built-in map could not be installed into the content
    folder: where it should have gone, that no map opens, and the installer's reason. */
juce::String describeEmbeddedMapInstallFailure (const juce::File& contentFolder, const juce::String& reason);

/** The built-in map's bytes, as written out. */
juce::MemoryBlock getEmbeddedMapData();

/** The content folder offered to a new user on the first start: "TessarinContent" in the
    user's documents, where the user sees what is saved and exported. Not created. */
juce::File getDefaultContentFolder();

/** Content that the plug-in carries and installs into the user's content folder. */
class EmbeddedContentInstallerBase
{
public:
    virtual ~EmbeddedContentInstallerBase() = default;
    /** Empty text on success. */
    virtual juce::String install (const juce::File& contentFolder) = 0;
    virtual void openInstalledMap() = 0;
};
} // namespace model
