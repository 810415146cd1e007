#include "ExpansionInstaller.h"

#include "data/CompactTree.h"
#include "data/FileNames.h"
#include "data/RegularFile.h"
#include "model/content/ContentObject.h"
#include "platform/FilePermissions.h"
#include "platform/Trash.h"
#include "platform/WholeFileWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>

// Packaging a content folder as an "exw" installer: its index, metadata, cover and archive.
namespace model
{
namespace
{
juce::String writeTreeFile (const juce::ValueTree& tree, const juce::File& file, const juce::String& failure)
{
    if (file.exists())
        platform::Trash::moveToTrash (file);

    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
        return failure + created.getErrorMessage();

    const auto saved = platform::saveFileWhole (file,
                                                [&tree] (juce::OutputStream& output)
                                                {
                                                    tree.writeToStream (output);
                                                    return juce::Result::ok();
                                                });
    return saved.wasOk() ? juce::String() : failure + saved.getErrorMessage().fromLastOccurrenceOf (": ", false, false);
}

juce::ValueTree makeIndexTree (const juce::ValueTree& folderNode)
{
    // The index is written in the framework's form, which knows nothing of children left unmade.
    auto copy = folderNode.createCopy();
    data::compact_tree::readAllDeferredChildren (copy);

    juce::ValueTree index (ids::content::expansionType);
    index.copyPropertiesAndChildrenFrom (copy, nullptr);
    index.setProperty (ids::content::name, "Expansion", nullptr);
    index.setProperty (ids::content::version, 20210719, nullptr);

    if (auto metadata = index.getChildWithName (ids::content::metadataType); metadata.isValid())
        index.removeChild (metadata, nullptr);

    return index;
}

bool isPackagedContent (const juce::File& file)
{
    static const juce::StringArray extensions { ".flx", ".qnd", ".qkd", ".qdkp", ".wav", ".aiff", ".qnmap2" };
    return extensions.contains (file.getFileExtension().toLowerCase());
}

std::atomic<const std::function<void (const juce::File&)>*> packagingReadHook { nullptr };

bool packagingCancelled (const InstallShouldCancel& shouldCancel)
{
    return shouldCancel != nullptr && shouldCancel();
}

/** A file the zip builder reads, opened only when its turn comes (a pack may hold more files
    than a process may keep open) and failing its reads once the packaging is cancelled. */
class PackagedFileStream final : public juce::InputStream
{
public:
    PackagedFileStream (const juce::File& fileToRead, const InstallShouldCancel& cancel)
        : file (fileToRead), shouldCancel (cancel)
    {
    }

    juce::int64 getTotalLength() override { return file.getSize(); }
    // A file that cannot be opened is not exhausted: its read fails, and with it the package.
    bool isExhausted() override { return opened() != nullptr && stream->isExhausted(); }
    juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return opened() != nullptr && stream->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        return opened() != nullptr && ! packagingCancelled (shouldCancel) ? stream->read (destination, maxBytes) : -1;
    }

private:
    juce::FileInputStream* opened()
    {
        if (stream == nullptr && ! packagingCancelled (shouldCancel))
        {
            if (const auto* hook = packagingReadHook.load())
                (*hook) (file);
            if (packagingCancelled (shouldCancel))
                return nullptr;
            if (auto candidate = std::make_unique<juce::FileInputStream> (file); candidate->openedOk())
                stream = std::move (candidate);
        }
        return stream.get();
    }

    const juce::File file;
    const InstallShouldCancel& shouldCancel;
    std::unique_ptr<juce::FileInputStream> stream;
};

juce::String writeZip (const juce::File& file, const std::vector<std::pair<juce::File, juce::String>>& entries, int level,
                       const juce::String& createFailure, const juce::String& openFailure, const juce::String& writeFailure,
                       const InstallShouldCancel& shouldCancel, const std::vector<int>& levels = {})
{
    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
        return createFailure + created.getErrorMessage();

    juce::ZipFile::Builder builder;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& [source, storedName] = entries[i];
        const auto entryLevel = i < levels.size() ? levels[i] : level;
        // A link is stored as one, as the builder stores it, never as the file it points to.
        if (source.isSymbolicLink())
            builder.addFile (source, entryLevel, storedName);
        else
            builder.addEntry (new PackagedFileStream (source, shouldCancel), entryLevel, storedName,
                              source.getLastModificationTime());
    }

    auto opened = false;
    const auto saved = platform::saveFileWhole (file,
                                                [&builder, &opened] (juce::OutputStream& output)
                                                {
                                                    opened = true;
                                                    return builder.writeToStream (output, nullptr)
                                                               ? juce::Result::ok()
                                                               : juce::Result::fail ("Could not compress");
                                                });

    if (packagingCancelled (shouldCancel))
    {
        file.deleteFile();
        return cancelledPackageMessage;
    }

    if (saved.wasOk())
        return {};

    // The writer is only called once its file is open.
    return opened ? writeFailure : openFailure + saved.getErrorMessage().fromLastOccurrenceOf (": ", false, false);
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

juce::String makeMetadataText (const ExpansionDescription& description, const juce::String& archiveName,
                               const juce::String& thumbnailEntry)
{
    const auto author = description.author.isNotEmpty() ? description.author : juce::String ("[TODO]");
    juce::Array<juce::var> genres;
    for (const auto& genre : description.genres)
        genres.add (genre);
    if (genres.isEmpty())
        genres = { "[TODO]", "[You can add more if you want]" };

    const auto metadata = makeObject ({
        { "name", description.name },
        { "author", juce::Array<juce::var> { makeObject ({ { "name", author } }) } },
        { "description", "[TODO]" },
        { "url", "https://[TODO]" },
        { "genres", genres },
        { "images", juce::Array<juce::var> { makeObject ({ { "key", "thumbnail" }, { "file", thumbnailEntry } }) } },
        { "id", makeExpansionId (description.name) },
        { "last_updated", juce::Time::getCurrentTime().toISO8601 (true) },
        { "version", 10100 },
        { "schema", "20230423" },
        { "engine_requirements", juce::Array<juce::var> { makeObject ({ { "version", "2.5.8" }, { "engine_type", "QRZ" } }) } },
        { "contentData", makeObject ({ { "key", archiveName } }) },
    });

    return juce::JSON::toString (metadata, false).replace ("\r\n", "\n").replace ("\n", "\r\n");
}

juce::Image makePlaceholderCover()
{
    juce::Image image (juce::Image::ARGB, 600, 600, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xffffa500));
    g.setColour (juce::Colours::white);
    g.setFont (44.0f);
    g.drawFittedText ("COVER IMAGE", image.getBounds(), juce::Justification::centred, 1, 1.0f);
    return image;
}

juce::String writeImage (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
{
    auto opened = false;
    const auto saved = platform::saveFileWhole (file,
                                                [&image, &opened, &format] (juce::OutputStream& output)
                                                {
                                                    opened = true;
                                                    return format.writeImageToStream (image, output)
                                                               ? juce::Result::ok()
                                                               : juce::Result::fail ("Could not encode");
                                                });

    if (saved.wasOk())
        return {};

    return (opened ? "Could not save placeholder image: " : "Could create placeholder image: ") + file.getFullPathName();
}

juce::String buildPackage (const juce::File& sourceFolder, const juce::ValueTree& folderNode, const juce::File& outputFolder,
                           const juce::File& work, const ExpansionDescription& given, juce::String& packagePath,
                           const InstallShouldCancel& shouldCancel)
{
    const auto index = work.getChildFile ("tes_index.dat");
    if (const auto error = writeTreeFile (makeIndexTree (folderNode), index, "Could not save index file: "); error.isNotEmpty())
        return error;

    auto description = given;
    if (description.name.isEmpty())
        description.name = folderNode[ids::content::name].toString();
    const auto& name = description.name;
    const auto archiveName =
        juce::File::createLegalFileName ("TESExpansion_" + name + "_" + juce::String (juce::Time::currentTimeMillis()) + ".exz");
    const auto archive = work.getChildFile (archiveName);
    if (archive.existsAsFile() && platform::Trash::moveToTrash (archive).isNotEmpty())
        return "Could not overwrite existing expansion data file.";

    std::vector<std::pair<juce::File, juce::String>> contents { { index, "tes_index.dat" } };
    auto cancelled = false;
    data::FileNames::forEachEntry (sourceFolder, juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no,
                                   [&] (const juce::File& entry, bool)
                                   {
                                       if ((cancelled = packagingCancelled (shouldCancel)))
                                           return false;
                                       // A FIFO or device would hold the read of the package for ever.
                                       if (isPackagedContent (entry) && ! entry.isAChildOf (work) && data::isRegularFile (entry))
                                           contents.emplace_back (
                                               entry, entry.getRelativePathFrom (sourceFolder).replaceCharacter ('\\', '/'));
                                       return true;
                                   });
    if (cancelled)
        return cancelledPackageMessage;

    if (const auto error = writeZip (archive, contents, 9, "Could not create content zip file: ",
                                     "Could not save content zip file: ", "Could not save content zip file.", shouldCancel);
        error.isNotEmpty())
        return error;

    const auto metadataFile = work.getChildFile ("metadata.json");
    if (metadataFile.exists() && platform::Trash::moveToTrash (metadataFile).isNotEmpty())
        return "Could not overwrite existing metadata file.";
    if (const auto created = metadataFile.getParentDirectory().createDirectory(); created.failed())
        return "Could not create metadata file: " + created.getErrorMessage();
    // The browser decodes pack thumbnails from outside only as PNG, so a given picture also
    // travels as one; the JPEG cover stays where every installer looks for it.
    const auto hasThumbnail = description.thumbnail.isValid();
    const juce::String thumbnailEntry = hasThumbnail ? "images/thumbnail.png" : "images/cover.jpg";
    const auto metadataText = makeMetadataText (description, archiveName, thumbnailEntry);
    if (platform::saveFileWhole (metadataFile, metadataText).failed())
        return "Could not save metadata file.";

    const auto images = work.getChildFile ("images");
    if (const auto created = images.createDirectory(); created.failed())
        return "Could not create images folder: " + created.getErrorMessage();
    const auto cover = images.getChildFile ("cover.jpg");
    juce::JPEGImageFormat jpeg;
    if (! cover.existsAsFile() || hasThumbnail)
        if (const auto error = writeImage (cover, hasThumbnail ? description.thumbnail : makePlaceholderCover(), jpeg);
            error.isNotEmpty())
            return error;

    std::vector<std::pair<juce::File, juce::String>> entries { { archive, archiveName },
                                                               { metadataFile, "metadata.json" },
                                                               { cover, "images/cover.jpg" } };
    if (hasThumbnail)
    {
        const auto thumbnail = images.getChildFile ("thumbnail.png");
        juce::PNGImageFormat png;
        if (const auto error = writeImage (thumbnail, description.thumbnail, png); error.isNotEmpty())
            return error;
        entries.emplace_back (thumbnail, thumbnailEntry);
    }

    const auto package = outputFolder.getChildFile (archiveName).withFileExtension ("exw");
    if (package.existsAsFile() && platform::Trash::moveToTrash (package).isNotEmpty())
        return "Could not overwrite existing expansion data file.";

    if (const auto error =
            writeZip (package, entries, 5, "Could not create final zip file: ", "Could not open final zip file for writing: ",
                      "Could not save final zip file.", shouldCancel, { 0, 5, 5, 5 });
        error.isNotEmpty())
        return error;

    packagePath = package.getFullPathName();
    return {};
}
} // namespace

juce::String createExpansionInstaller (const juce::File& sourceFolder, const juce::ValueTree& folderNode,
                                       const juce::File& outputFolder, juce::String& packagePath,
                                       const ExpansionDescription& description, const InstallShouldCancel& shouldCancel)
{
    if (! sourceFolder.isDirectory())
        return "Folder does not exist";

    if (! folderNode.isValid() || ! folderNode.hasType (ids::content::folderType))
        return "Invalid content model.";

    if (folderNode[ids::content::name].toString().isEmpty())
        return "Input Folder must have a name.";

    if (! outputFolder.isDirectory())
        return "No output folder.";

    packagePath.clear();

    const auto work = platform::createPrivateTemporaryFolder ("quarn-expansion");
    if (work == juce::File())
        return "Could not create temp folder to build Expansion.";

    const auto error = buildPackage (sourceFolder, folderNode, outputFolder, work, description, packagePath, shouldCancel);
    work.deleteRecursively();
    return error;
}

ScopedPackagingReadHook::ScopedPackagingReadHook (std::function<void (const juce::File&)> hookToUse)
    : hook (std::move (hookToUse))
{
    jassert (packagingReadHook.load() == nullptr);
    packagingReadHook = &hook;
}

ScopedPackagingReadHook::~ScopedPackagingReadHook()
{
    packagingReadHook = nullptr;
}
juce::String makeExpansionId (const juce::String& name)
{
    return name.toUpperCase().replaceCharacter (' ', '_').retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}
} // namespace model
