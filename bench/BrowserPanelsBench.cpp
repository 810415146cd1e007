// The browser panels' goals: opening "Packs Installed" with 200 thumbnailed packs (rows made,
// thumbnails decoded, one paint) under 150 ms; a "Random Loop" click with 5,000 loops in the
// content and 16 pads of real Hydrogen samples under 100 ms; and the longest stall of the
// message thread while a loopback photo service takes 2 s to answer the pack form under
// 50 ms. Each figure is printed beside its aim.
#include "data/DataID.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/content/LoopFile.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "platform/Folders.h"
#include "view/browser/BrowserCreatePackView.h"
#include "view/browser/BrowserRandomView.h"
#include "view/browser/ContentExplorerView.h"
#include "view/browser/TreeItem_Pack.h"
#include "model/content/UnsplashClient.h"
#include "view/toolkit/RandomButton.h"
#include "support/BenchFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start) { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); }

void print (const char* what, double ms, double aim)
{
    std::printf ("%-52s %9.2f ms  (aim: under %5.0f ms: %s)\n", what, ms, aim, ms <= aim ? "met" : "missed");
}

// Runs the message loop in 5 ms slices, because the awaited change may itself need messages
// delivered on this thread. A condition that already holds returns without pumping, and the last
// check tells success from a timeout.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition() && Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

/** A core as the processor builds it, over a content folder below the bench's own folder. */
struct Models
{
    // The folder override is the first member, so it is in place before the core is built and is
    // lifted only after the core has gone. The application, kit and browser pointers are not owned
    // here: the core's tree holds those objects, and they live as long as it does.
    explicit Models (const juce::File& base) : folders (base.getChildFile ("roaming"), base.getChildFile ("shared")), content (base.getChildFile ("Content"))
    {
        core.registerIDs (registry);
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        application->setUndoManager (&application->getInstanceUndoManager());
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < 16; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit = application->addChildGroup (std::move (newKit), nullptr);

        auto player = std::make_unique<model::ClipPlayer>();
        // Despite its name, this clip carries the same notes as every other clip from makeClip().
        player->addChildGroup (makeClip ("Empty"), nullptr);
        application->addChildGroup (std::move (player), nullptr);

        content.createDirectory();
        auto newBrowser = std::make_unique<model::BrowserModel>();
        auto settings = std::make_unique<model::BrowserSettings>();
        // Set before the settings join the browser model, so the model never holds them without a
        // content folder.
        settings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
        newBrowser->addChildGroup (std::move (settings), nullptr);
        newBrowser->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        browser = core.addChildGroup (std::move (newBrowser), nullptr);
    }

    // Builds 16 channels, each aimed at the pad of its own index, with notes on the beats where
    // beat plus channel divides by 3. Channel 0 plays beats 0 and 3, starting at 0 and 2880;
    // channel 1 plays beat 2 and channel 2 beat 1.
    static std::unique_ptr<model::SequenceClip> makeClip (const juce::String& name)
    {
        auto clip = std::make_unique<model::SequenceClip>();
        clip->name.setValue (name, nullptr);
        for (int i = 0; i < 16; ++i)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->target.setValue (i, nullptr);
            for (int beat = 0; beat < 4; ++beat)
                if ((beat + i) % 3 == 0)
                    channel->addNote (36, beat * 960, beat * 960 + 200, 1.0f, nullptr);
        }
        return clip;
    }

    bool rebuild()
    {
        // The wait below ends when the state reads 7. Putting it back to 1 first keeps a 7 left by
        // an earlier rebuild from ending the wait at once, since the benches rebuild more than
        // once.
        browser->contentState.setValue (1, nullptr);
        browser->rebuildContentDatabase();
        return pumpUntil ([this] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 60000);
    }

    platform::Folders::ScopedOverride folders;
    juce::File content;
    data::DataIDRegistry registry;
    model::Core core;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    model::BrowserModel* browser = nullptr;
};

// Returns encoded PNG bytes rather than an image, so that decoding remains to be done by whoever
// shows the pack. The hue repeats every 50 packs: index 25 and index 75 both give 0.5.
juce::MemoryBlock thumbnailPng (int index)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour::fromHSV ((float) (index % 50) / 50.0f, 0.6f, 0.8f, 1.0f));
    g.setColour (juce::Colours::white);
    g.fillEllipse (40.0f, 40.0f, 120.0f, 120.0f);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Puts the packs straight into the content tree, with no files behind them, then times from
// opening their node to the end of one paint. The packs stay in the tree afterwards.
double openInstalledPacks (Models& models)
{
    auto& tree = models.browser->getContentTree();
    auto root = tree.getChildWithName (model::ids::content::packsInstalledRootType);
    // The root is made only when the tree has none, so the packs never end up under a second one.
    if (! root.isValid())
    {
        root = juce::ValueTree (model::ids::content::packsInstalledRootType);
        tree.appendChild (root, nullptr);
    }
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree pack (model::ids::content::expansionType,
                              { { "name", "Pack " + juce::String (i) }, { "id", "PACK_" + juce::String (i) } });
        juce::ValueTree image ("image", { { "key", "thumbnail" }, { "data", thumbnailPng (i) } });
        pack.appendChild (juce::ValueTree ("metadata", {}, { juce::ValueTree ("images", {}, { image }) }), nullptr);
        root.appendChild (pack, nullptr);
    }

    // The stage is never put on the desktop; it is painted into an image, so no window system time
    // enters the figure.
    juce::Component stage;
    stage.setSize (420, 700);
    view::ContentExplorerView explorer (*models.application, *models.browser);
    stage.addAndMakeVisible (explorer);
    explorer.setBounds (stage.getLocalBounds());
    // Lets updates already queued by building the explorer run before the clock starts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::TreeViewItem* packsItem = nullptr;
    for (int i = 0; i < explorer.getRootItem()->getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<view::ExplorerTreeViewItemBase*> (explorer.getRootItem()->getSubItem (i)))
            if (item->getNode().hasType (model::ids::content::packsInstalledRootType))
                packsItem = item;
    if (packsItem == nullptr)
        return -1.0;

    int rows = 0;
    // A std::function rather than a plain lambda, because it has to call itself for each child.
    std::function<void (juce::Component&)> countRows = [&] (juce::Component& c)
    {
        rows += dynamic_cast<view::TreeItem_Pack*> (&c) != nullptr ? 1 : 0;
        for (auto* child : c.getChildren())
            countRows (*child);
    };

    // Allocated before the clock starts, so that only the rows and the paint are timed.
    juce::Image canvas (juce::Image::ARGB, 420, 700, true);
    const auto start = Clock::now();
    packsItem->setOpen (true);
    // The tree makes its rows (decoding the thumbnails) on its next update; then one paint.
    while (rows == 0 && msSince (start) < 5000)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        countRows (stage);
    }
    {
        juce::Graphics g (canvas);
        stage.paintEntireComponent (g, true);
    }
    // Taken before printing, to keep console output out of the figure.
    const auto elapsed = msSince (start);
    std::printf ("(%d pack rows made and painted)\n", rows);
    return elapsed;
}

// Saves one real loop, has the database find it, multiplies its row to 5,000 and then times five
// clicks.
double randomLoopClick (Models& models, const juce::File& base)
{
    auto files = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav;*.flac");
    // A directory search promises no order; sorting makes every run use the same 16 files.
    files.sort();
    if (files.size() < 16)
        return -1.0;

    // A kit of its own, apart from the one in the models, that serves only to write the loop file.
    model::DrumKit kit;
    for (int i = 0; i < 16; ++i)
    {
        auto sample = std::make_unique<model::Sample>();
        sample->samplePath.setValue (files[i].getFullPathName(), nullptr);
        kit.addChildGroup (std::move (sample), nullptr);
    }
    const auto clip = Models::makeClip ("Alpha");
    const auto loops = models.content.getChildFile ("User/Loops");
    loops.createDirectory();
    juce::File written;
    // The file must be on disk before the rebuild, which is what brings it into the content tree.
    // A failed save skips the rebuild.
    if (! model::saveLoopFile ("Alpha", model::makeLoopMetadata ("bench"), kit, *clip, loops, written).wasOk() || ! models.rebuild())
        return -1.0;

    // 4,999 more rows of the same file: the pick walks and indexes them all, the load reads one.
    std::function<juce::ValueTree (const juce::ValueTree&)> findLoop = [&] (const juce::ValueTree& node) -> juce::ValueTree
    {
        if (node.hasType (model::ids::content::loopType))
            return node;
        for (const auto& child : node)
            if (auto found = findLoop (child); found.isValid())
                return found;
        return {};
    };
    auto loop = findLoop (models.browser->getContentTree());
    if (! loop.isValid())
        return -1.0;
    auto folder = loop.getParent();
    for (int i = 1; i < 5000; ++i)
    {
        // A value tree can have only one parent, so each row needs its own copy. Counting from 1
        // gives 4,999 copies beside the original.
        auto copy = loop.createCopy();
        copy.setProperty ("name", "Alpha " + juce::String (i), nullptr);
        folder.appendChild (copy, nullptr);
    }

    view::BrowserRandomView random (*models.browser, *models.application);
    random.setSize (400, 200);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
    {
        const auto start = Clock::now();
        // Calls the handler directly, so the time covers the work done before it returns and not
        // the delivery of a mouse event.
        random.getButtons().front()->onClick (true);
        times.push_back (msSince (start));
        // Takes the loaded loop back, and the pumping after it lets deferred work finish outside
        // the timed part, so that one click does not weigh on the next.
        models.application->getInstanceUndoManager().undo();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    juce::ignoreUnused (base);
    std::sort (times.begin(), times.end());
    // The median, the third of five, keeps a single slow click such as the first from setting the
    // figure.
    return times[times.size() / 2];
}

/** Answers one request after two seconds with an empty batch of photos. */
class SlowPhotoService : private juce::Thread
{
public:
    SlowPhotoService() : juce::Thread ("Slow photo service")
    {
        // Port 0 lets the system pick a free port, which getPort() then reports. The socket
        // listens before the thread starts, so run() has something to wait on.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }
    ~SlowPhotoService() override
    {
        signalThreadShouldExit();
        // Closing the listener wakes the thread when it is waiting for a connection. The
        // four-second limit is longer than the two-second sleep, so an answer under way can finish
        // before the thread is stopped.
        listener.close();
        stopThread (4000);
    }
    int getPort() const { return listener.getBoundPort(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection == nullptr)
                return;
            char buffer[4096];
            // The request is read once and not looked at: every request gets the same answer.
            connection->read (buffer, sizeof (buffer), false);
            juce::Thread::sleep (2000);
            // The declared length of 2 matches the body "[]". The connection closes when its
            // pointer goes out of scope at the end of the pass.
            const juce::String reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]";
            connection->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket listener;
};

/** The longest the message loop went without running a posted call while the photo request was out. */
double photoRequestStall (Models& models)
{
    SlowPhotoService service;
    // Must come before the fetch, and needs the service running, since the address contains the
    // port it was given.
    model::setPhotoServiceSettings ({ "http://127.0.0.1:" + juce::String (service.getPort()), "https://unsplash.example", "key" });
    auto* form = model::BrowserCreatePackModel::openFor (*models.browser, models.content, juce::ValueTree ("Folder", { { "name", "Content" } }));
    view::BrowserCreatePackView view (*form);
    view.setSize (420, 700);

    const auto start = Clock::now();
    view.fetchRandomImage();
    // The first candidate is the fetch call itself, which holds the message thread until it
    // returns.
    auto longest = msSince (start);
    auto last = Clock::now();
    std::atomic<bool> tick { false };
    while (view.isBusy() && msSince (start) < 10000)
    {
        juce::MessageManager::callAsync ([&tick] { tick = true; });
        // Each pass waits for its own call to run, so no posted call is left holding a reference
        // to tick after this function returns.
        while (! tick)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        tick = false;
        longest = std::max (longest, msSince (last));
        last = Clock::now();
    }
    const auto waited = msSince (start);
    model::setPhotoServiceSettings ({});
    // A wait well short of two seconds means the slow answer was not waited for, as when the
    // connection fails at once, and the gap would then say nothing about a slow service.
    return waited >= 1900.0 ? longest : -1.0;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    // A name not yet taken, so that the models start from an empty content folder.
    const auto base = quarn_bench::scratchFolder().getNonexistentChildFile ("browser_panels", "");
    base.createDirectory();
    {
        Models models (base);
        // A failure here is only reported and the benches still run; randomLoopClick() does its
        // own rebuild once its loop is saved.
        if (! models.rebuild())
            std::printf ("the content folder could not be read\n");

        print ("opening \"Packs Installed\", 200 thumbnailed packs", openInstalledPacks (models), 150);
        print ("random loop click, 5,000 loops, 16 real pads", randomLoopClick (models, base), 100);
        print ("message-thread stall, photo service taking 2 s", photoRequestStall (models), 50);
    }
    // The content database is saved on a job thread as the models go, so the folder is left to
    // go with the run's home, after the framework's shutdown has waited for that save.
    return 0;
}
