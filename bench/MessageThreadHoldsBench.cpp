// The longest time each user action holds the message thread, at 50,000 samples on the map,
// against 50 ms. Beside it, the earlier path measured in this same run where that path still
// exists; where it is gone, or where the action was not moved yet, the figure filed with the
// issue (range from a loaded machine) is printed instead and marked so. Prints the machine's
// load, since the figures only hold on a quiet one.
#include "data/BackgroundJob.h"
#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "data/OutsideImage.h"
#include "data/TreeRelease.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentIndex.h"
#include "model/map/Library.h"
#include "model/online/ExpansionManagerModel.h"
#include "view/browser/BrowserCreatePackThumbnailOverlay.h"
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
#include <cstdio>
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
    std::printf ("%-44s %10s %8s   %s\n", "action", "hold now", "ratio", "earlier");
}

void printMeasured (const char* action, double nowMs, double earlierMs)
{
    std::printf ("%-44s %7.1f ms %8.3f   %.1f ms, old path in this run\n", action, nowMs, nowMs / goalMs, earlierMs);
}

void printFiled (const char* action, const char* filedFigure, const char* why)
{
    std::printf ("%-44s %10s %8s   %s (filed figure; %s)\n", action, "-", "-", filedFigure, why);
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
    for (int i = 0; i < packFiles; ++i)
        source.getChildFile ("Sub" + juce::String (i % 10) + "/s" + juce::String (i) + ".wav").replaceWithData (bytes, packFileBytes);
    const juce::ValueTree node ("Folder", { { "name", "Bench" } });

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
            model::createExpansionInstaller (source, node, output, path);
        }));
        output.deleteRecursively();
        output.createDirectory();
    }
    root.deleteRecursively();
    printMeasured ("closing the pack form while it saves", longestNow, longestBefore);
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
    printMeasured ("the save at closing, 200,000 items", saveNow, saveBefore);
    printMeasured ("a rebuild of that tree (the old one freed)", rebuildNow, rebuildBefore);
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
    double before = millisecondsOf ([&] { analysis::LibraryData::saveToMapFile (file, *data, false); });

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
    std::printf ("%-44s %10s %8s   (old path: the save of that map it waited for)\n", "", "", "");
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    model::Map map;
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench", nullptr);
    element->setLibraryData (makeMapData());
    map.library.setValue ("bench", nullptr);
    map.setLibraryElement (std::move (element));

    std::printf ("Message-thread holds at %d samples (goal %.0f ms; ratio = hold / goal)\n", numSamples, goalMs);
    printHeader();
    openingTheFilterPanel (map);
    closingThePackFormWhileItSaves();
    contentFolderActions();
    thumbnailActions();
    paintingTheFolderList();
    deletingAMap();

    const char* notYet = "not moved yet";
    printFiled ("\"New Sequence\"", "55-319 ms", notYet);
    printFiled ("advanced sample panel on a 10 s sample", "38-78 ms", notYet);
    printFiled ("building the 64-pad panel", "118-201 ms", notYet);
    return 0;
}
