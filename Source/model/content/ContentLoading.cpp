/*
 * Loads stored drum kits and loops into the running application in two stages: data is read into
 * detached DrumKit and SequenceClip objects, then copied or moved into the application. A
 * ResourcePath's kind picks the reader, either for a plain file or folder or for an entry packed
 * inside another file. Kits bound for the application end in loadDrumKitIntoModel, which
 * overwrites the values of the existing pads. A loop installs its kit first and its sequence
 * second, and the first failure ends the load.
 */
#include "ContentLoading.h"

#include "model/Application.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentObject.h"
#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/content/PackFile.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"

namespace model
{
namespace
{
// Bridges two error styles: the sequence functions report by text, where empty means success.
juce::Result fromText (const juce::String& message)
{
    return message.isEmpty() ? juce::Result::ok() : juce::Result::fail (message);
}

// The directory test comes first, so a folder whose name ends in ".qdkp" still goes to the legacy
// reader. Lowercasing lets "Kit.QDKP" count as a kit file.
juce::Result readKitFile (const juce::File& file, std::unique_ptr<DrumKit>& kit)
{
    if (! file.isDirectory() && file.getFileExtension().toLowerCase() == ".qdkp")
        return readDrumKitFile (file, kit);

    return readLegacyDrumKitFile (file, kit);
}

juce::Result readKitFromPackLocation (const ResourcePath& location, std::unique_ptr<DrumKit>& kit)
{
    std::unique_ptr<PackFile> pack;
    // juce::File expects an absolute path, so a relative or empty field becomes an empty File
    // instead of being resolved against the working directory.
    if (const auto opened = PackFile::open (juce::File::isAbsolutePath (location.getField (1))
                                                ? juce::File (location.getField (1))
                                                : juce::File(),
                                            pack);
        opened.failed())
        return opened;

    return readDrumKitFromPack (*pack, location.getField (2), kit);
}

std::vector<Sample*> padsOf (const DrumKit& kit)
{
    return kit.getChildrenOfType<Sample>();
}
} // namespace

// Works on a local pointer and hands it over last, so a failure leaves the caller's kit as it was
// and success means it is non-null.
juce::Result loadDrumKitFromResource (const ResourcePath& location, std::unique_ptr<DrumKit>& kit)
{
    std::unique_ptr<DrumKit> loaded;
    juce::Result result = juce::Result::ok();

    switch (location.getKind())
    {
        case ResourcePath::filePath:
        {
            const auto file = getPlainFile (location);
            result = file.has_value() ? readKitFile (*file, loaded)
                                      : juce::Result::fail ("File does not exist:\n" + location.getField (0));
            break;
        }
        case ResourcePath::packEntry: result = readKitFromPackLocation (location, loaded); break;
        case ResourcePath::downloadable: return juce::Result::fail ("Can't handle this resource type");
        default: return juce::Result::fail ("No resource to load");
    }

    if (result.failed())
        return result;

    if (loaded == nullptr)
        return juce::Result::fail ("Could not load drum kit from resource.");

    kit = std::move (loaded);
    return juce::Result::ok();
}

juce::Result loadDrumKitResource (const ResourcePath& location, Application& application, const void* sender)
{
    std::unique_ptr<DrumKit> kit;
    if (const auto read = loadDrumKitFromResource (location, kit); read.failed())
        return read;

    if (kit == nullptr)
        return juce::Result::fail ("Could not load Drum Kit.");

    return loadDrumKitIntoApplication (*kit, application, sender);
}

juce::Result loadDrumKitResource (const juce::String& location, Application& application, const void* sender)
{
    return loadDrumKitResource (ResourcePath (location), application, sender);
}

// Changes the application's own DrumKit in place instead of swapping the object, so references to
// it and its pads stay valid.
juce::Result loadDrumKitIntoApplication (const DrumKit& kit, Application& application, const void* sender)
{
    auto* target = application.getChildOfType<DrumKit>();
    if (target == nullptr)
        return juce::Result::fail ("Internal error: No existing drum kit to load into");

    loadDrumKitIntoModel (kit, *target, sender);
    return juce::Result::ok();
}

void loadDrumKitIntoModel (const DrumKit& kit, DrumKit& target, const void* sender)
{
    const auto loaded = padsOf (kit);
    const auto targets = padsOf (target);
    // Needed before the subtraction below: size() is unsigned, and 0 - 1 would wrap to a huge pad
    // count.
    if (targets.empty())
        return;

    // The last target sample is the map select pad: a kit never changes it.
    const auto playable = targets.size() - 1;
    // With 17 target samples, playable is 16: a 12-pad kit fills indices 0 to 11 and resets 12 to
    // 15, while a 20-pad kit fills 0 to 15 and its last four are ignored. Index 16 is left alone
    // both times.
    const auto copied = std::min (playable, loaded.size());

    for (size_t i = 0; i < copied; ++i)
    {
        auto& pad = *targets[i];
        // Saved before copyValuesFrom and written back after it, so the pad's own routing outlasts
        // the kit's.
        const auto bus = pad.audioOutputChannel.getValue();
        PadAssignment::setFeatures (pad, loaded[i]->featureVector);
        pad.copyValuesFrom (loaded[i], true, sender);
        pad.audioOutputChannel.setValue (bus, sender);
    }

    if (copied < playable)
    {
        const Sample defaults;
        for (auto i = copied; i < playable; ++i)
        {
            auto& pad = *targets[i];
            const auto bus = pad.audioOutputChannel.getValue();
            pad.copyValuesFrom (&defaults, true, sender);
            pad.audioOutputChannel.setValue (bus, sender);
            PadAssignment::setFeatures (pad, {});
        }
    }

    target.name.setValue (kit.name.getValue(), sender);
}

juce::Result loadLoopResource (const ResourcePath& location, Application& application, const void* sender)
{
    switch (location.getKind())
    {
        case ResourcePath::filePath:
        {
            const auto file = getPlainFile (location);
            if (! file.has_value())
                return juce::Result::fail ("File does not exist:\n" + location.getField (0));
            return loadLoopFromPath (*file, application, sender);
        }
        // Only the pack's path is used: a location naming one entry still loads the loop file as a
        // whole.
        case ResourcePath::packEntry:
        {
            const auto packFile = location.getField (1);
            if (! juce::File::isAbsolutePath (packFile))
                return juce::Result::fail ("File does not exist:\n" + packFile);
            return loadLoopFile (juce::File (packFile), application, sender);
        }
        case ResourcePath::downloadable: return juce::Result::fail ("Can't handle this resource type");
        default: return juce::Result::fail ("No resource to load");
    }
}

juce::Result loadLoopFromPath (const juce::File& fileOrFolder, Application& application, const void* sender)
{
    if (fileOrFolder.existsAsFile())
        return loadLoopFile (fileOrFolder, application, sender);

    // A path that is no existing file is treated as a folder. For the name "Funk" it must hold
    // "DrumKit_Funk/Funk.qkd" and "Sequence_Funk/Funk.qnd".
    const auto name = getLegacyLoopMetaFile (fileOrFolder).getFileNameWithoutExtension();

    const auto kitFile = fileOrFolder.getChildFile ("DrumKit_" + name).getChildFile (name + ".qkd");
    if (name.isEmpty() || ! kitFile.existsAsFile())
        return juce::Result::fail ("Could not find Drum Kit inside Loop");

    // Checked before the kit is loaded, so a folder without its sequence leaves the application's
    // kit unchanged.
    const auto sequenceFile = fileOrFolder.getChildFile ("Sequence_" + name).getChildFile (name + ".qnd");
    if (! sequenceFile.existsAsFile())
        return juce::Result::fail ("Could not find Sequence inside Loop");

    if (const auto loaded = loadDrumKitResource (ResourcePath (kitFile.getFullPathName()), application, sender); loaded.failed())
        return loaded;

    return fromText (loadSequenceFile (sequenceFile, application, sender));
}

// Kit and sequence are both read before either is installed, so a read error changes nothing in
// the application.
juce::Result loadLoopFile (const juce::File& file, Application& application, const void* sender)
{
    std::unique_ptr<DrumKit> kit;
    std::unique_ptr<SequenceClip> clip;
    if (const auto read = readLoopFile (file, kit, clip); read.failed())
        return read;

    if (kit == nullptr)
        return juce::Result::fail ("Could not load Drum Kit.");

    if (const auto loaded = loadDrumKitIntoApplication (*kit, application, sender); loaded.failed())
        return loaded;

    // The new kit is already in place here; this failure ends the load without a new sequence.
    if (clip == nullptr)
        return juce::Result::fail ("Corrupt sequence data");

    return fromText (installSequenceClip (std::move (clip), application, sender));
}
} // namespace model
