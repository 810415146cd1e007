// The longest time each user action holds the message thread, at 50,000 samples on the map,
// against 50 ms. Beside it, the earlier path measured in this same run where that path still
// exists; where it is gone, or where the action was not moved yet, the row says so. Each row
// says whether the aim is met. Prints the machine's load, since the figures only hold on a
// quiet one. Pass group names (map, sequencer, content, thumbnails, folders) to run only those.
#include "KitBenchFixture.h"
#include "audio/SampleBufferLoader.h"
#include "data/BackgroundJob.h"
#include "data/CompactTree.h"
#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "data/OutsideImage.h"
#include "data/TreeRelease.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DroppedFileAnalysis.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "model/SequenceGeneration.h"
#include "model/SequenceTypes.h"
#include "model/Settings.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentIndex.h"
#include "model/map/KitFromMap.h"
#include "model/map/Library.h"
#include "model/online/ExpansionManagerModel.h"
#include "view/SharedThumbnailCache.h"
#include "view/browser/BrowserCreatePackThumbnailOverlay.h"
#include "view/kit/AdvancedSampleView.h"
#include "view/kit/DrumComponent.h"
#include "view/kit/DrumKitComponent.h"
#include "view/store/ExpansionItem.h"
#include "view/toolkit/MultiFileList.h"
#include "model/analysis/LibraryData.h"
#include "model/content/ExpansionInstaller.h"
#include "model/map/FolderTreeModelBuilder.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapFilter_FolderTree.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
constexpr int numSamples = 50000;
constexpr int numLeafFolders = 2000;
constexpr int runs = 5;
constexpr double goalMs = 50.0;
constexpr int packFiles = 200;
constexpr int packFileBytes = 256 * 1024;

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void printHeader()
{
    juce::StringArray load;
    load.addTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    std::printf ("machine load (1 min): %s on %d cores\n\n", load[0].toRawUTF8(), juce::SystemStats::getNumCpus());
    std::printf ("%-44s %10s %8s %-7s  %s\n", "action", "hold now", "ratio", "aim", "earlier");
}

const char* metOrMissed (double nowMs)
{
    return nowMs <= goalMs ? "met" : "missed";
}

void printMeasured (const char* action, double nowMs, double earlierMs)
{
    std::printf ("%-44s %7.1f ms %8.3f %-7s  %.1f ms, old path in this run\n", action, nowMs, nowMs / goalMs, metOrMissed (nowMs),
                 earlierMs);
}

/** A row with no earlier path left to run beside it. */
void printAlone (const char* action, double nowMs)
{
    std::printf ("%-44s %7.1f ms %8.3f %-7s  no old path in this run\n", action, nowMs, nowMs / goalMs, metOrMissed (nowMs));
}

/** Leaf folder f lies at Top<f / 400>/A<f / 100 % 4>/B<f / 25 % 4>/C<f / 5 % 5>/D<f % 5>. */
std::unique_ptr<analysis::LibraryData> makeMapData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom" };
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (5);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto f = i % numLeafFolders;
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 7];
        sample.file_name = ("Top" + juce::String (f / 400) + "/A" + juce::String (f / 100 % 4) + "/B" + juce::String (f / 25 % 4)
                            + "/C" + juce::String (f / 5 % 5) + "/D" + juce::String (f % 5) + "/" + sample.category + "_"
                            + juce::String (i) + ".wav").toStdString();
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

void paint (juce::Component& component)
{
    juce::Image canvas (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (canvas);
    component.paintEntireComponent (g, false);
}

/** Opening the filter panel: built and drawn, then the folder tree's arrival as its own
    turn of the message loop. The old constructor built the tree in place. */
void openingTheFilterPanel (model::Map& map)
{
    // The panel opens in an editor that is already up: the fonts and looks every view shares
    // are made once, before either path is timed (the first panel of a run took 70 ms for that).
    {
        view::MapFilterView warm (map, map.getFilterModel());
        warm.setBounds (0, 0, 260, 750);
        paint (warm);
    }

    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        std::unique_ptr<view::MapFilterView> panel;
        longestNow = std::max (longestNow, millisecondsOf ([&]
        {
            panel = std::make_unique<view::MapFilterView> (map, map.getFilterModel());
            panel->setBounds (0, 0, 260, 750);
            paint (*panel);
        }));

        auto& folders = *dynamic_cast<view::MapFilter_FolderTree*> (panel->getSection (3)->getContent());
        while (! folders.isTreeBuilt())
        {
            // Each turn of the loop is one hold; the tree's arrival is one of them.
            longestNow = std::max (longestNow, millisecondsOf ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
        }
        panel.reset();

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            view::MapFilterView old (map, map.getFilterModel());
            old.setBounds (0, 0, 260, 750);
            model::FolderTreeModelBuilder builder;
            juce::String error;
            juce::ValueTree tree;
            builder.buildFromMap (error, map, tree);
            paint (old);
        }));
    }
    printMeasured ("opening the map filter panel", longestNow, longestBefore);
}

/** Closing the pack form while it saves: the form's job is destroyed mid-save. Before, the
    form's destructor joined its worker, so the close held the thread for the whole save. */
void closingThePackFormWhileItSaves()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_bench", "");
    const auto source = root.getChildFile ("Pack");
    const auto output = root.getChildFile ("Out");
    output.createDirectory();
    juce::HeapBlock<char> bytes (packFileBytes);
    juce::Random random (3);
    for (int i = 0; i < packFileBytes; ++i)
        bytes[i] = (char) random.nextInt (256);
    // Without its files the pack saves at once and the row measures nothing: stop instead.
    const auto stop = [&root] (const juce::String& why)
    {
        std::fprintf (stderr, "closing the pack form while it saves: %s\n", why.toRawUTF8());
        root.deleteRecursively();
        std::exit (1);
    };
    for (int i = 0; i < packFiles; ++i)
    {
        const auto file = source.getChildFile ("Sub" + juce::String (i % 10) + "/s" + juce::String (i) + ".wav");
        if (file.getParentDirectory().createDirectory().failed() || ! file.replaceWithData (bytes, packFileBytes))
            stop ("could not write the pack's file " + file.getFullPathName());
    }
    const juce::ValueTree node ("Folder", { { "name", "Bench" } });

    juce::int64 installerBytes = 0;
    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        auto job = std::make_unique<data::BackgroundJob> ("Create pack installer");
        job->start<juce::String> (
            [source, output, node] (data::BackgroundJob::Control& control)
            {
                juce::String path;
                return model::createExpansionInstaller (source, node, output, path, {}, [&control] { return control.isCancelled(); });
            },
            [] (juce::String) {});
        juce::Thread::sleep (20);
        longestNow = std::max (longestNow, millisecondsOf ([&] { job.reset(); }));
        while (data::JobThreads::getInstance()->getNumRunning() > 0)
            juce::Thread::sleep (1);

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            juce::String path;
            if (const auto error = model::createExpansionInstaller (source, node, output, path); error.isNotEmpty())
                stop ("the pack was not saved: " + error);
        }));
        installerBytes = 0;
        for (const auto& file : output.findChildFiles (juce::File::findFiles, true))
            installerBytes += file.getSize();
        if (installerBytes < static_cast<juce::int64> (packFiles) * packFileBytes)
            stop ("the saved pack holds less than its files: " + juce::String (installerBytes) + " bytes");
        output.deleteRecursively();
        output.createDirectory();
    }
    root.deleteRecursively();
    printMeasured ("closing the pack form while it saves", longestNow, longestBefore);
    std::printf ("  (a pack of %d files, %d KB each, in %d folders; saved whole by the old path: %lld bytes)\n", packFiles,
                 packFileBytes / 1024, std::min (packFiles, 10), static_cast<long long> (installerBytes));
}
//==============================================================================
// The content folder's actions, at 200,000 items: 5,000 folders of 40 kits and sequences,
// each with 16 samples or channels, as a loaded database holds them.
constexpr int contentFolders = 5000;
constexpr int contentItemsPerFolder = 40;
constexpr int contentChildrenPerItem = 16;

juce::ValueTree makeContentTree (const juce::String& resourcePath)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", resourcePath }, { "model_version", model::contentModelVersion } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    for (int f = 0; f < contentFolders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "Folder " + juce::String (f) } });
        for (int i = 0; i < contentItemsPerFolder; ++i)
        {
            const auto isKit = i % 2 == 0;
            juce::ValueTree item (isKit ? "DrumKit" : "Sequence", { { "name", "Item " + juce::String (i) }, { "packed", false },
                                                                  { "source_file", "Item " + juce::String (i) + (isKit ? ".qdkp" : ".qnd") } });
            for (int c = 0; c < contentChildrenPerItem; ++c)
                item.appendChild (isKit ? juce::ValueTree ("Sample", { { "name", "Pad " + juce::String (c) + ".wav" }, { "category", "Kick" } })
                                        : juce::ValueTree ("SequenceChannel", { { "name", "Kick" }, { "category", c % 4 == 0 ? "kick" : "snare" },
                                                                                 { "index", c }, { "preview", "1000100010001000" } }),
                                  nullptr);
            folder.appendChild (item, nullptr);
        }
        user.appendChild (folder, nullptr);
    }
    root.appendChild (user, nullptr);
    return root;
}

/** The longest single turn of the message loop until the condition holds. */
double longestTurnUntil (const std::function<bool()>& done)
{
    double longest = 0.0;
    const auto giveUp = juce::Time::getMillisecondCounter() + 300000;
    while (! done() && juce::Time::getMillisecondCounter() < giveUp)
        longest = std::max (longest, millisecondsOf ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
    return longest;
}

std::unique_ptr<model::BrowserModel> makeBrowser (const juce::File& content)
{
    auto browser = std::make_unique<model::BrowserModel>();
    auto settings = std::make_unique<model::BrowserSettings>();
    settings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    browser->addChildGroup (std::move (settings), nullptr);
    return browser;
}

int stateOf (const model::BrowserModel& browser)
{
    return static_cast<int> (browser.contentState.getValue());
}

/** Loading the database, the first channel pick, a rebuild and the save at closing. The old
    paths are what the message thread did before, run on the same tree: the index and the
    pick walked the delivered tree there, the save copied the tree first, and the rebuild
    freed the old tree at once. */
void contentFolderActions()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_content", "");
    const auto content = root.getChildFile ("Content");
    content.createDirectory();
    const model::ScopedLegacyDrumKitsFolder legacy (root.getChildFile ("Legacy"));
    model::createContentFolders (content);
    model::writeContentDatabase (content.getChildFile (model::getContentDatabaseName()), makeContentTree (content.getFullPathName()));

    auto browser = makeBrowser (content);
    double indexNow = millisecondsOf ([&] { browser->loadContentDatabase(); });
    indexNow = std::max (indexNow, longestTurnUntil ([&] { return stateOf (*browser) == model::BrowserModel::contentDatabaseLoaded; }));
    const auto indexBefore = millisecondsOf ([&]
    {
        model::ContentIndex index;
        index.addTree (browser->getContentTree());
    });

    const auto pickNow = millisecondsOf ([&] { juce::ignoreUnused (browser->getRandomSequenceChannel ("kick")); });
    const auto pickBefore = millisecondsOf ([&]
    {
        model::PickableChannels channels;
        model::collectPickableChannels (browser->getContentTree(), channels);
    });

    // An edit of one channel's category: the next pick lists that sequence again, where it used
    // to walk the whole tree as the first pick once did (the old path measured just above).
    auto edited = browser->getContentTree().getChildWithName ("Folder").getChild (0).getChild (1);
    browser->readDeferredContent (edited);
    edited.getChild (0).setProperty ("category", "snare", nullptr);
    const auto pickAfterEditNow = millisecondsOf ([&] { juce::ignoreUnused (browser->getRandomSequenceChannel ("kick")); });

    // Edits in more sequences than are listed again one by one leave the listing stale: it is
    // made again a slice per turn, and a pick waiting for it follows (the sequencer's picks).
    for (int i = 0; i < 70; ++i)
    {
        auto sequence = browser->getContentTree().getChildWithName ("Folder").getChild (1 + i / 20).getChild (1 + 2 * (i % 20));
        browser->readDeferredContent (sequence);
        sequence.getChild (0).setProperty ("category", "snare", nullptr);
    }
    data::CallbackHandles waiting;
    bool pickedStale = false;
    double pickStaleNow = millisecondsOf ([&]
    {
        browser->whenChannelsListed (waiting, [&]
        {
            juce::ignoreUnused (browser->getRandomSequenceChannel ("kick"));
            pickedStale = true;
        });
    });
    pickStaleNow = std::max (pickStaleNow, longestTurnUntil ([&] { return pickedStale; }));

    // The save as it was: a copy without the parts never saved, then the write.
    const auto saveBefore = millisecondsOf ([&]
    {
        auto copy = browser->getContentTree().createCopy();
        model::removeChildrenOfType (copy, "FolderAdditional", false);
        if (auto packs = copy.getChildWithName ("PacksInstalledRoot"); packs.isValid())
            packs.removeAllChildren (nullptr);
        copy.setProperty (model::getContentFingerprintKey(), model::fingerprintContentFolder (content), nullptr);
        model::writeContentDatabase (root.getChildFile ("old.db"), copy);
    });
    browser->getContentTree().getChildWithName ("Folder").setProperty ("touched", true, nullptr);
    const auto saveNow = millisecondsOf ([&] { browser.reset(); });
    longestTurnUntil ([] { return ! data::TreeRelease::getInstance()->isReleasing(); });

    // A rebuild after a rebuild: the tree it replaces is made whole, as a build makes it.
    browser = makeBrowser (content);
    browser->loadContentDatabase();
    longestTurnUntil ([&] { return stateOf (*browser) == model::BrowserModel::contentDatabaseLoaded; });
    data::compact_tree::readAllDeferredChildren (browser->getContentTree());
    double rebuildNow = millisecondsOf ([&] { browser->rebuildContentDatabase(); });
    rebuildNow = std::max (rebuildNow, longestTurnUntil ([&]
    {
        return stateOf (*browser) == model::BrowserModel::contentDatabaseLoaded && ! data::TreeRelease::getInstance()->isReleasing();
    }));
    auto oldTree = makeContentTree (content.getFullPathName());
    const auto rebuildBefore = millisecondsOf ([&] { oldTree.removeAllChildren (nullptr); });
    browser.reset();
    longestTurnUntil ([] { return ! data::TreeRelease::getInstance()->isReleasing(); });
    root.deleteRecursively();

    printMeasured ("indexing a 200,000-item content tree", indexNow, indexBefore);
    printMeasured ("first channel pick in that tree", pickNow, pickBefore);
    printMeasured ("a pick after one channel's category changed", pickAfterEditNow, pickBefore);
    printMeasured ("a pick after edits in 70 sequences", pickStaleNow, pickBefore);
    printMeasured ("the save at closing, 200,000 items", saveNow, saveBefore);
    printMeasured ("a rebuild of that tree (the old one freed)", rebuildNow, rebuildBefore);
}

/** Attaching an additional folder of 200,000 items from its portable database, beside a small
    content folder. The old path is what the message thread did with the delivered node before:
    the tree's own walk of it for the index and the channel picks. */
void attachingAnAdditionalFolder()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_additional", "");
    const auto content = root.getChildFile ("Content");
    const auto additional = root.getChildFile ("Volume/Samples");
    content.createDirectory();
    additional.createDirectory();
    const model::ScopedLegacyDrumKitsFolder legacy (root.getChildFile ("Legacy"));
    model::createContentFolders (content);
    juce::ValueTree small ("BrowserContentModel", { { "resource_path", content.getFullPathName() }, { "model_version", model::contentModelVersion } });
    small.appendChild (juce::ValueTree ("Folder", { { "name", "User" } }), nullptr);
    model::writeContentDatabase (content.getChildFile (model::getContentDatabaseName()), small);

    auto folderNode = makeContentTree (additional.getFullPathName()).getChild (0);
    folderNode.getParent().removeChild (folderNode, nullptr);
    const model::ContentTypeRegistry types;
    auto node = model::ContentObject_AdditionalContentRoot (types).createNodeFromFile (additional);
    for (auto child : folderNode)
        node.appendChild (child.createCopy(), nullptr);
    model::writeContentDatabase (additional.getChildFile (model::getPortableContentDatabaseName()), node);

    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < 2; ++i)
    {
        auto browser = makeBrowser (content);
        browser->setAdditionalContentFolders ({ additional.getFullPathName() });
        longestNow = std::max (longestNow, millisecondsOf ([&] { browser->loadContentDatabase(); }));
        longestNow = std::max (longestNow, longestTurnUntil ([&]
        {
            return stateOf (*browser) == model::BrowserModel::contentDatabaseLoaded
                   && static_cast<int> (browser->additionalFolderReads.getValue()) == 0;
        }));

        juce::ValueTree read ("BrowserContentModel");
        model::readContentDatabase (additional.getChildFile (model::getPortableContentDatabaseName()), read);
        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            model::ContentIndex index;
            index.addTree (read);
            model::PickableChannels channels;
            model::collectPickableChannels (read, channels);
        }));

        browser.reset();
        longestTurnUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0 && ! data::TreeRelease::getInstance()->isReleasing(); });
    }
    root.deleteRecursively();
    printMeasured ("attaching a 200,000-item additional folder", longestNow, longestBefore);
}

//==============================================================================
/** A noisy picture within the thumbnail limits: slow to decode, as a large photo is. */
juce::MemoryBlock noisyJpeg (int side, int seed)
{
    juce::Image image (juce::Image::RGB, side, side, false);
    juce::Random random (seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.5f);
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::ValueTree storeMetadata (const juce::String& id, const juce::MemoryBlock& thumbnail)
{
    juce::ValueTree metadata ("metadata", { { "id", id }, { "name", "Expansion " + id }, { "version", 10000 } });
    juce::ValueTree images ("images");
    images.appendChild (juce::ValueTree ("image", { { "key", "thumbnail" }, { "data", juce::var (thumbnail) } }), nullptr);
    metadata.appendChild (images, nullptr);
    return metadata;
}

constexpr int thumbnailSide = 900;
constexpr int storeTiles = 8;

/** A store page of tiles, each with a thumbnail of its own, and the thumbnail drop box given a
    picture. The old paths decoded (and for tiles blurred) in place. */
void thumbnailActions()
{
    model::ExpansionManagerModel manager;
    std::vector<std::unique_ptr<model::ExpansionManagerModel::ExpansionItem>> items;
    std::vector<juce::ValueTree> metadata;
    for (int i = 0; i < storeTiles; ++i)
    {
        metadata.push_back (storeMetadata ("T" + juce::String (i), noisyJpeg (thumbnailSide, 100 + i)));
        items.push_back (std::make_unique<model::ExpansionManagerModel::ExpansionItem>());
        items.back()->setTree (metadata.back(), model::ExpansionManagerModel::ExpansionItem::Store);
    }

    double tilesNow = 0.0, tilesBefore = 0.0;
    std::vector<std::unique_ptr<view::ExpansionItem>> tiles;
    for (auto& item : items)
        tilesNow = std::max (tilesNow, millisecondsOf ([&]
        {
            tiles.push_back (std::make_unique<view::ExpansionItem> (manager, *item, model::ExpansionManagerModel::ExpansionItem::Store));
        }));
    tilesNow = std::max (tilesNow, longestTurnUntil ([&]
    {
        return std::none_of (tiles.begin(), tiles.end(), [] (const auto& tile) { return tile->isMakingBanner(); });
    }));
    for (const auto& tree : metadata)
        tilesBefore = std::max (tilesBefore, millisecondsOf ([&] { juce::ignoreUnused (view::ExpansionItem::makeBanner (tree)); }));
    tiles.clear();

    const auto picture = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_picture", ".jpg");
    const auto bytes = noisyJpeg (thumbnailSide, 7);
    picture.replaceWithData (bytes.getData(), bytes.getSize());
    double dropNow = 0.0, dropBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        view::BrowserCreatePackView::ThumbnailOverlay box;
        dropNow = std::max (dropNow, millisecondsOf ([&] { box.filesDropped ({ picture.getFullPathName() }, 0, 0); }));
        dropNow = std::max (dropNow, longestTurnUntil ([&] { return ! box.isDecoding(); }));
        dropBefore = std::max (dropBefore, millisecondsOf ([&]
        {
            const data::ImageLimits limits;
            juce::MemoryBlock read;
            juce::String error;
            data::InputGuard::readFile (picture, { limits.maxBytes, 1, 1 }, read, error);
            juce::ignoreUnused (data::readOutsideImage (read.getData(), read.getSize(), error, limits));
        }));
    }
    picture.deleteFile();

    printMeasured ("store tiles with their thumbnails", tilesNow, tilesBefore);
    printMeasured ("a picture dropped on the thumbnail box", dropNow, dropBefore);
}

//==============================================================================
/** Painting the sample-folder list: before, each visible row asked the disk whether its
    folder exists, which a network folder can take seconds to answer. */
void paintingTheFolderList()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_folders", "");
    std::vector<juce::File> folders;
    for (int i = 0; i < 40; ++i)
    {
        folders.push_back (root.getChildFile ("Folder " + juce::String (i)));
        folders.back().createDirectory();
    }

    view::MultiFileList list { {} };
    list.setBounds (0, 0, 380, 300);
    list.addFiles (folders, false);
    longestTurnUntil ([&] { return ! list.isCheckingFolders(); });

    const auto visibleRows = 300 / 24;
    double now = 0.0, before = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        now = std::max (now, millisecondsOf ([&] { paint (list); }));
        before = std::max (before, millisecondsOf ([&]
        {
            paint (list);
            for (int row = 0; row < visibleRows; ++row)
                juce::ignoreUnused (folders[(size_t) row].exists());
        }));
    }
    root.deleteRecursively();
    printMeasured ("painting the sample-folder list (local disk)", now, before);
}

//==============================================================================
/** Deleting the open map of 50,000 samples. Before, a save of the map under way was waited
    for: the old figure is how long that save takes, measured here. */
void deletingAMap()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_delete", "");
    root.createDirectory();
    const auto file = root.getChildFile ("Doomed.qnmap2");
    auto data = makeMapData();
    auto saved = juce::Result::ok();
    double before = millisecondsOf ([&] { saved = analysis::LibraryData::saveToMapFile (file, *data, false); });

    if (saved.failed())
        std::printf ("writing the map failed: %s\n", saved.getErrorMessage().toRawUTF8());

    model::Library library;
    const auto reference = model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName()));
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("doomed", nullptr);
    element->setResourcePath (reference);
    auto* listed = library.addChildGroup (std::move (element), nullptr);

    model::Map map;
    auto open = std::make_unique<model::LibraryElement>();
    open->uuid.setValue ("doomed", nullptr);
    open->setResourcePath (reference);
    open->setLibraryData (std::move (data));
    map.setLibraryElement (std::move (open));

    const auto now = millisecondsOf ([&] { juce::ignoreUnused (model::Library::deleteMap (library, *listed, &map, nullptr)); });
    root.deleteRecursively();
    printMeasured ("deleting the open map of 50,000 samples", now, before);
    std::printf ("%-44s %10s %8s %-7s  (old path: the save of that map it waited for)\n", "", "", "", "");
}


//==============================================================================
// The sequencer's and the pads' actions.

/** A clip of 16 channels of 16 beats at resolution 64, each with a note on every step. */
struct BenchClip
{
    BenchClip()
    {
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        core.setUndoManager (&undo);
        player = core.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        clip->lengthBeats.setValue (16.0, nullptr);
        clip->stepResolution.setValue (64, nullptr);
        for (int c = 0; c < 16; ++c)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->lengthBeats.setValue (16.0, nullptr);
            for (int step = 0; step < 256; ++step)
                channel->addNote (0, step * 60, step * 60 + 59, 0.2f + (float) (step % 5) * 0.2f, nullptr);
        }
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Core core;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
};

/** What the notes cost before each value made its juce::Value only when asked: every value
    of every note held one, listening to the note's tree. Asking each value for its object
    after the notes are made adds that cost back; the other savings of the cheaper note
    (empty callback lists, descriptions written when read) are not added back, so the
    earlier figure it gives is a floor. */
void giveEveryNoteValueItsValueObject (model::SequenceClip& clip)
{
    for (auto* channel : clip.getChannels())
        for (auto* note : channel->getNotes())
            for (auto* value : note->getValues())
                juce::ignoreUnused (value->getValueObject());
}

/** "New Sequence" on that clip, Random Chaos and Variation, on the message thread. The
    earlier path is the same with the note objects as they were. */
void newSequence()
{
    BenchClip bench;
    double longestNow = 0.0, longestBefore = 0.0;
    for (const auto option : { model::generateRandomChaosOption, model::generateVariationOption })
    {
        bench.clip->generateSequenceOption.setValue ((int) option, nullptr);
        for (int i = 0; i < runs; ++i)
        {
            longestNow = std::max (longestNow, millisecondsOf ([&] { bench.clip->generateSequence (nullptr); }));
            longestBefore = std::max (longestBefore, millisecondsOf ([&]
            {
                bench.clip->generateSequence (nullptr);
                giveEveryNoteValueItsValueObject (*bench.clip);
            }));
        }
    }
    printMeasured ("\"New Sequence\" (16 x 256 notes)", longestNow, longestBefore);
}

/** A MIDI file of 4,096 notes: 16 pads, a note on every 1/16 beat for 16 beats. */
juce::MemoryBlock midiFileOfManyNotes()
{
    juce::MidiMessageSequence track;
    for (int pad = 0; pad < 16; ++pad)
        for (int step = 0; step < 256; ++step)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) 100), step * 60.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 36 + pad), step * 60.0 + 50.0);
        }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

/** A dropped MIDI file: the view reads it on a job and the message thread only applies it,
    as one undo step. The earlier path read and applied it in place, with the note objects
    as they were. */
void droppingAMidiFile()
{
    BenchClip bench;
    const auto bytes = midiFileOfManyNotes();
    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        model::SequenceClip::MidiImport read;
        juce::MemoryInputStream in (bytes, false);
        if (model::SequenceClip::readMidiFile (in, read).isNotEmpty())
            return;
        longestNow = std::max (longestNow, millisecondsOf ([&]
        {
            const data::ScopedTransaction step (&bench.undo, "Load midi file");
            bench.clip->applyMidiFile (read, nullptr, 36);
        }));

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            const data::ScopedTransaction step (&bench.undo, "Load midi file");
            juce::MemoryInputStream again (bytes, false);
            juce::String message;
            bench.clip->importMidiFile (message, again, nullptr, 36);
            giveEveryNoteValueItsValueObject (*bench.clip);
        }));
    }
    printMeasured ("a dropped MIDI file (4,096 notes)", longestNow, longestBefore);
}

/** "New Channel" from the browser on 16 selected channels, each picking a channel of a stored
    sequence of 16 full channels: the files are read on a job and the message thread only
    applies the picks. The earlier path read every file in place. */
void newChannelsFromTheBrowser()
{
    BenchClip bench;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_pick_bench", "");
    folder.createDirectory();
    std::vector<model::ResourcePath> stored;
    for (int i = 0; i < 16; ++i)
    {
        const auto file = folder.getChildFile ("Stored " + juce::String (i) + ".qnd");
        model::writeSequenceFile (*bench.clip, file, nullptr);
        stored.emplace_back (file.getFullPathName());
    }

    const auto channels = bench.clip->getChannels();
    double longestNow = 0.0, longestBefore = 0.0;
    for (int run = 0; run < runs; ++run)
    {
        std::vector<std::unique_ptr<model::SequenceClip>> read (stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            model::loadSequenceFromResource (stored[i], read[i]);
        longestNow = std::max (longestNow, millisecondsOf ([&]
        {
            const data::ScopedTransaction step (&bench.undo, "Generate Sequence: Pick random Sequence Channel from Browser");
            for (size_t i = 0; i < read.size(); ++i)
                model::loadChannelFromClip (*read[i], (int) i, *channels[i]);
        }));

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            const data::ScopedTransaction step (&bench.undo, "Generate Sequence: Pick random Sequence Channel from Browser");
            for (size_t i = 0; i < stored.size(); ++i)
                model::loadSequenceChannel (stored[i], (int) i, *channels[i]);
        }));
    }
    folder.deleteRecursively();
    printMeasured ("New Channel from the browser (16 channels)", longestNow, longestBefore);
}

/** The benches' kit on the 64-pad layout, its panel at the editor's size. */
struct BenchKit : kit_bench::BenchKit
{
    BenchKit() { kit->activeDrumLayout.setValue (3, nullptr); }

    std::unique_ptr<view::DrumKitComponent> makePanel()
    {
        auto panel = kit_bench::BenchKit::makePanel();
        panel->setSize (1200, 750);
        return panel;
    }

    void forgetFeatures()
    {
        for (auto* sample : kit->getChildrenOfType<model::Sample>())
            sample->featureVector.clear();
    }
};

/** Building the 64-pad panel. Each pad used to register a process-wide focus listener; that
    path is gone, so the row stands alone. */
void buildingThe64PadPanel()
{
    BenchKit bench;
    double longest = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        // Built, then switched to 8 pads and back to 64.
        std::unique_ptr<view::DrumKitComponent> panel;
        longest = std::max (longest, millisecondsOf ([&] { panel = bench.makePanel(); }));
        longest = std::max (longest, millisecondsOf ([&] { bench.kit->activeDrumLayout.setValue (0, nullptr); }));
        longest = std::max (longest, millisecondsOf ([&] { bench.kit->activeDrumLayout.setValue (3, nullptr); }));
    }
    printAlone ("building the 64-pad panel, layouts 3-0-3", longest);
}

/** 50,000 map samples with features, for the colour pass. */
std::unique_ptr<analysis::LibraryData> makeMapDataWithFeatures()
{
    auto data = makeMapData();
    juce::Random random (11);
    for (auto& record : data->records)
    {
        record.analysis_state = 2;
        for (int d = 0; d < 41; ++d)
            record.dna.push_back (random.nextDouble());
    }
    return data;
}

/** "Set samples to Map colours" on 64 pads without features: analysed on a job, coloured on
    the message thread. The earlier path analysed every pad in place. */
void settingSamplesToMapColours()
{
    BenchKit bench;
    bench.loadTones();
    auto* map = bench.application->addChildGroup (std::make_unique<model::Map>(), nullptr);
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench-dna", nullptr);
    element->setLibraryData (makeMapDataWithFeatures());
    map->library.setValue ("bench-dna", nullptr);
    map->setLibraryElement (std::move (element));
    auto panel = bench.makePanel();

    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        bench.forgetFeatures();
        longestNow = std::max (longestNow, millisecondsOf ([&] { panel->performMenuItem (view::DrumKitComponent::setMapColoursItem); }));
        longestNow = std::max (longestNow, longestTurnUntil ([&] { return ! panel->isAnalysingPadColours(); }));

        bench.forgetFeatures();
        longestBefore = std::max (longestBefore, millisecondsOf ([&] { model::reassignDrumColours (*bench.kit, *map); }));
    }
    printMeasured ("\"Set samples to Map colours\" (64 pads)", longestNow, longestBefore);
}

/** Sixteen audio files dropped on a pad: analysed on a job, placed on the message thread. The
    earlier path analysed each file in place, which assignDroppedFile still does without a record. */
void droppingAudioFilesOnPads()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_drop_bench", "");
    root.createDirectory();
    juce::StringArray files;
    juce::WavAudioFormat wav;
    for (int f = 0; f < 16; ++f)
    {
        const auto file = root.getChildFile ("hit" + juce::String (f) + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> audio (1, 22050);
        for (int s = 0; s < audio.getNumSamples(); ++s)
            audio.setSample (0, s, std::sin ((float) s * 0.02f * (float) (f + 1)) * std::exp (-(float) s / 4000.0f));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        files.add (file.getFullPathName());
    }

    BenchKit bench;
    auto panel = bench.makePanel();
    auto& undo = bench.application->getInstanceUndoManager();
    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        auto* pad = panel->getPad (0);
        longestNow = std::max (longestNow, millisecondsOf ([&] { pad->dropFiles (files, {}); }));
        longestNow = std::max (longestNow, longestTurnUntil ([&] { return ! pad->isAnalysingDroppedFiles(); }));

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            const data::ScopedTransaction step (&undo, "Drop multiple sample files");
            for (int f = 0; f < files.size(); ++f)
                model::DroppedFileAnalysis::assignFile (files[f], *bench.kit->getChildOfTypeAt<model::Sample> (f), false, nullptr, nullptr);
        }));
    }
    root.deleteRecursively();
    printMeasured ("16 audio files dropped on the pads", longestNow, longestBefore);
}

/** Opening the advanced sample panel on a pad holding 10 s of stereo audio: built, the
    waveform's thumbnail made and the first paint at 1200 x 300. Not moved: the same path
    both times, so the row stands alone. */
void openingTheAdvancedSamplePanel()
{
    BenchKit bench;
    auto& sample = bench.pad (0);
    const kit_bench::LongSampleOnPad longSample (sample);

    double longest = 0.0;
    for (int i = 0; i < runs; ++i)
        longest = std::max (longest, millisecondsOf ([&]
        {
            view::AdvancedSampleView panel (bench.thumbnails->get(), *bench.application);
            panel.setSize (1200, 300);
            panel.setSamples ({ &sample });
            paint (panel);
        }));
    printAlone ("advanced sample panel on a 10 s sample", longest);
}

void sequencerAndPadRows()
{
    newSequence();
    droppingAMidiFile();
    newChannelsFromTheBrowser();
    buildingThe64PadPanel();
    settingSamplesToMapColours();
    droppingAudioFilesOnPads();
    openingTheAdvancedSamplePanel();
}
} // namespace

int main (int argc, char* argv[])
{
    const auto wanted = [&] (const char* group)
    {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], group) == 0)
                return true;
        return false;
    };

    juce::ScopedJuceInitialiser_GUI juce;
    model::Map map;
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench", nullptr);
    element->setLibraryData (makeMapData());
    map.library.setValue ("bench", nullptr);
    map.setLibraryElement (std::move (element));

    std::printf ("Message-thread holds at %d samples (goal %.0f ms; ratio = hold / goal)\n", numSamples, goalMs);
    printHeader();
    if (wanted ("map"))
        openingTheFilterPanel (map);
    if (wanted ("sequencer"))
    {
        closingThePackFormWhileItSaves();
        sequencerAndPadRows();
    }
    if (wanted ("content"))
    {
        contentFolderActions();
        attachingAnAdditionalFolder();
    }
    if (wanted ("thumbnails"))
        thumbnailActions();
    if (wanted ("folders"))
    {
        paintingTheFolderList();
        deletingAMap();
    }

    return 0;
}
