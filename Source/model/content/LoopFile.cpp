/*
 * Saves, reads and renames loops, each kept as one pack file with a drum kit, a sequence and a
 * JSON metadata text. Saving fills a temporary pack through writeLoopContents, closes it and only
 * then commits it to the target name. Reading goes through openLoopPack, which finds the kit and
 * sequence entries by how their keys end, as the part in front varies with the names. Renaming
 * joins the two paths: it loads everything from the old file, saves it under the new name and
 * trashes the old file last.
 */
#include "LoopFile.h"

#include "data/InputGuard.h"
#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/content/PackFile.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "platform/Trash.h"
#include "platform/WholeFileWriter.h"

namespace model
{
namespace
{
const juce::String kitModelEnding ("drumkit.model");
const juce::String sequenceModelEnding ("sequence.model");
const juce::String metadataKey ("meta_data");

// A var that holds nothing also converts to empty text and so takes the fallback.
juce::String nameOr (const juce::var& name, const juce::String& fallback)
{
    const auto text = name.toString();
    return text.isNotEmpty() ? text : fallback;
}

// The sequence functions report failure as a message, with empty text meaning success; this turns
// that into a Result.
juce::Result resultOfMessage (const juce::String& message)
{
    return message.isEmpty() ? juce::Result::ok() : juce::Result::fail (message);
}

// Stops at the first failure, which can leave the pack half filled, so it must only be given a
// pack that can be thrown away.
juce::Result writeLoopContents (PackFile& pack, const juce::String& loopName, const juce::var& metadata, DrumKit& kit,
                                SequenceClip& clip)
{
    // In a loop called "Groove", a kit named "A" goes under "DrumKit_A/" and an unnamed one under
    // "DrumKit_Groove/".
    const auto kitPrefix = "DrumKit_" + nameOr (kit.name.getValue(), loopName) + "/";
    if (const auto written = writeDrumKitToPack (kit, pack, kitPrefix); written.failed())
        return written;

    const auto sequencePrefix = "Sequence_" + nameOr (clip.name.getValue(), loopName) + "/";
    if (const auto written = resultOfMessage (saveSequenceData (clip, &kit, pack, sequencePrefix)); written.failed())
        return written;

    return pack.setString (metadataKey, juce::JSON::toString (metadata));
}
} // namespace

juce::String getLoopFileExtension() { return "flx"; }
juce::String getLoopFileExtensionWithDot() { return ".flx"; }
juce::String getLoopFolderPrefix() { return "Loop_"; }

juce::Result saveLoopFile (const juce::String& loopName, const juce::var& metadata, DrumKit& kit, SequenceClip& clip,
                           const juce::File& targetFolder, juce::File& resultingFile)
{
    resultingFile = juce::File();

    if (! targetFolder.isDirectory())
        return juce::Result::fail ("Target folder does not exist");

    // A name that the legalising call would alter is refused, not quietly changed, so the file
    // carries exactly the name asked for.
    if (loopName.isEmpty() || juce::File::createLegalFileName (loopName) != loopName)
        return juce::Result::fail ("Loop name contains illegal filesystem characters: " + getIllegalFileNameCharacters (loopName));

    // Appended, not swapped: a name with a dot of its own keeps all of it.
    const auto target = targetFolder.getChildFile (loopName + getLoopFileExtensionWithDot());
    platform::PendingWholeFile temporary (target);
    if (temporary.getStatus().failed())
        return temporary.getStatus();
    // Declared after the temporary file and before the pack, so it is destroyed after the pack has
    // closed but before the temporary goes.
    const ScopedPackSideFiles sideFiles (temporary.getFile());

    {
        // The inner scope closes the pack, which ends its pending transaction and its database
        // connection, before the commit below puts the file in place.
        std::unique_ptr<PackFile> pack;
        if (const auto created = PackFile::create (temporary.getFile(), "Loop", pack); created.failed())
            return created;

        if (const auto written = writeLoopContents (*pack, loopName, metadata, kit, clip); written.failed())
            return written;
    }

    if (temporary.commit().failed())
        return juce::Result::fail ("Could not overwrite existing Loop.");

    resultingFile = target;
    return juce::Result::ok();
}

bool loopExists (const juce::String& loopName, const juce::File& folder)
{
    // An empty name would otherwise test for a bare ".flx" file and a bare "Loop_" folder.
    if (! folder.isDirectory() || loopName.isEmpty())
        return false;

    return folder.getChildFile (loopName + getLoopFileExtensionWithDot()).existsAsFile()
           || folder.getChildFile (getLoopFolderPrefix() + loopName).isDirectory();
}

// Both outputs are assigned only once both keys are found, so a failure leaves them as they were.
juce::Result findLoopKeys (const std::set<juce::String>& keys, juce::String& kitKey, juce::String& sequenceKey)
{
    if (keys.size() < 2)
        return juce::Result::fail ("Invalid pack keys");

    const auto firstEndingWith = [&keys] (const juce::String& ending)
    {
        // The set is sorted, so the first match is the lowest key. Empty text can stand for no
        // match, since a matching key holds at least the ending.
        const auto found = std::find_if (keys.begin(), keys.end(), [&] (const auto& key) { return key.endsWith (ending); });
        return found != keys.end() ? *found : juce::String();
    };

    const auto kit = firstEndingWith (kitModelEnding);
    if (kit.isEmpty())
        return juce::Result::fail ("Could not find Drum Kit");

    const auto sequence = firstEndingWith (sequenceModelEnding);
    if (sequence.isEmpty())
        return juce::Result::fail ("Could not find Sequence");

    kitKey = kit;
    sequenceKey = sequence;
    return juce::Result::ok();
}

namespace
{
/** Opens a loop file and finds the keys of its kit and its sequence. */
juce::Result openLoopPack (const juce::File& file, std::unique_ptr<PackFile>& pack, juce::String& kitKey,
                           juce::String& sequenceKey)
{
    if (const auto opened = PackFile::open (file, pack); opened.failed())
        return opened;

    std::set<juce::String> keys;
    // The pack is already open when this fails; callers hold it in a local pointer, which closes
    // it.
    if (pack->getKeys (keys).failed() || findLoopKeys (keys, kitKey, sequenceKey).failed())
        return juce::Result::fail ("Invalid Loop file");
    return juce::Result::ok();
}
} // namespace

juce::Result readLoopFile (const juce::File& file, std::unique_ptr<DrumKit>& kit, std::unique_ptr<SequenceClip>& clip)
{
    kit.reset();
    clip.reset();

    std::unique_ptr<PackFile> pack;
    juce::String kitKey, sequenceKey;
    if (const auto opened = openLoopPack (file, pack, kitKey, sequenceKey); opened.failed())
        return opened;

    if (const auto read = readDrumKitFromPack (*pack, kitKey, kit); read.failed())
        return read;

    // A failure here does not clear the kit read above, so callers must go by the result and not
    // by the kit pointer.
    return resultOfMessage (readSequenceDataFromPack (*pack, sequenceKey, clip));
}

juce::var makeLoopMetadata (const juce::String& author)
{
    // The object is reference counted, and the var returned below takes hold of it, so nothing
    // deletes it by hand.
    auto* object = new juce::DynamicObject();
    object->setProperty ("author", author);
    object->setProperty ("created", juce::Time::getCurrentTime().toString (true, true, true, false));
    object->setProperty ("tags_genre", juce::Array<juce::var> { "techno", "house", "deep house", "tech house" });
    return juce::var (object);
}

juce::Result renameLoopFile (const juce::File& file, const juce::String& newName)
{
    if (file == juce::File() || ! file.existsAsFile())
        return juce::Result::fail ("Not a valid Loop file");

    // The ending is matched in any case: "Beat" becomes "Beat.flx", while "Beat.FLX" stays as
    // typed.
    const auto newFileName = newName.toLowerCase().endsWith (getLoopFileExtensionWithDot())
                                 ? newName
                                 : newName + getLoopFileExtensionWithDot();
    // An empty name has become ".flx", four characters long, and is refused here; "a.flx" with
    // five passes.
    if (newFileName.length() <= getLoopFileExtensionWithDot().length()
        || juce::File::createLegalFileName (newFileName) != newFileName)
        return juce::Result::fail ("Invalid new file name");

    const auto baseName = newFileName.dropLastCharacters (getLoopFileExtensionWithDot().length());
    // For "Beat.FLX" this tests "Beat.flx", the name the save will write, and the spelling as
    // typed. It also refuses the file's own name; otherwise the save would replace the old file
    // and the last step would trash the result.
    if (file.getSiblingFile (baseName + getLoopFileExtensionWithDot()).existsAsFile() || file.getSiblingFile (newFileName).existsAsFile())
        return juce::Result::fail ("A file with the new name already exists.");

    // Declared outside the block below, so they outlive the pack, which is closed before the new
    // file is written.
    std::unique_ptr<DrumKit> kit;
    std::unique_ptr<SequenceClip> clip;
    juce::var metadata;
    {
        std::unique_ptr<PackFile> pack;
        juce::String kitKey, sequenceKey;
        if (const auto opened = openLoopPack (file, pack, kitKey, sequenceKey); opened.failed())
            return opened;

        juce::String metadataText;
        if (pack->getString (metadataKey, metadataText).failed() || metadataText.isEmpty())
            return juce::Result::fail ("Invalid Loop file: No metadata");

        juce::String error;
        metadata = data::InputGuard::parseJson (metadataText, data::inputLimits::smallFile, error);
        // Only a JSON object passes; an array, a number or text that does not parse gives no
        // object.
        if (metadata.getDynamicObject() == nullptr)
            return juce::Result::fail ("Invalid Loop file: Corrupt metadata");

        // The pointer is tested as well as the result because the kit is dereferenced below.
        if (readDrumKitFromPack (*pack, kitKey, kit).failed() || kit == nullptr)
            return juce::Result::fail ("Invalid Loop file: Bad Drum Kit data");

        if (readSequenceDataFromPack (*pack, sequenceKey, clip).isNotEmpty() || clip == nullptr)
            return juce::Result::fail ("Invalid Loop file: Bad Sequence data");
    }

    // Set before the save, because writeLoopContents builds the entry prefixes from these two
    // names.
    kit->name.setValue (newName, nullptr);
    clip->name.setValue (newName, nullptr);

    // The kit's samples refer into the old file, so it stays until the new one is complete.
    juce::File renamed;
    // The metadata goes in as it was read, so the author and creation time survive the rename.
    if (const auto saved = saveLoopFile (baseName, metadata, *kit, *clip, file.getParentDirectory(), renamed); saved.failed())
        return juce::Result::fail ("Could not rename loop: " + saved.getErrorMessage());

    platform::Trash::moveToTrash (file);
    return juce::Result::ok();
}
} // namespace model
