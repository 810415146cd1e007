// The content explorer over a tree of 10,000 nodes in 500 folders with 500 items open: a
// loaded tree replacing the old one with its openness restored, entering save mode, opening
// one folder of 2,000 kits, and one paint at 420 by 700. Each figure is the median of a few
// runs, printed beside its aim.
#include "data/DataID.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "view/browser/ContentExplorerView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
// The folders with their kits make the 10,000 nodes: 500 + 500 * 19 = 10,000. The User folder, the
// Big folder and its 2,000 kits come on top of that.
constexpr int numFolders = 500;
constexpr int kitsPerFolder = 19;
constexpr int bigFolderKits = 2000;

// The kits name source files under base, but nothing here writes them to disk. The order of the
// root's children matters: main reaches User as sub-item 0 and Big as sub-item 1.
juce::ValueTree makeTree (const juce::File& base)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", base.getFullPathName() } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    root.appendChild (user, nullptr);
    for (int f = 0; f < numFolders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "Folder " + juce::String (f) } });
        for (int k = 0; k < kitsPerFolder; ++k)
            folder.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit " + juce::String (k) }, { "source_file", "Kit " + juce::String (k) + ".qdkp" } }),
                                nullptr);
        user.appendChild (folder, nullptr);
    }
    juce::ValueTree big ("Folder", { { "name", "Big" } });
    for (int k = 0; k < bigFolderKits; ++k)
        big.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit " + juce::String (k) }, { "source_file", "Kit " + juce::String (k) + ".qdkp" } }), nullptr);
    root.appendChild (big, nullptr);
    return root;
}

// Setup runs before each run and outside the clock, so it can undo the previous run's work. The
// median is the middle of the sorted times, index 2 for 5 runs and 4 for 9; an even count gives
// the upper of the two middle ones. At least one run is needed, since an empty list has no middle.
template <typename Setup, typename Work>
double medianMs (int runs, Setup setup, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        setup();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// A time equal to the aim counts as met. A miss is only printed and does not change the exit code.
void print (const char* what, double ms, double aim)
{
    std::printf ("%-34s %9.2f ms  (aim: under %5.0f ms: %s)\n", what, ms, aim, ms <= aim ? "met" : "missed");
}
} // namespace

int main()
{
    // Declared first so that it is destroyed last, after the components below.
    juce::ScopedJuceInitialiser_GUI juce;
    // An unused name, so the recursive delete at the end removes only this run's folder.
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_explorer_bench_", "");
    base.createDirectory();

    data::DataIDRegistry registry;
    model::Core core;
    core.registerIDs (registry);
    auto* application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
    application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr);
    auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);

    // The master copy. A ValueTree is a handle to shared nodes, so loadTree makes a deep copy;
    // without it a second load would assign the very tree the model already holds.
    const auto tree = makeTree (base);
    // Stands in for a database load: the model's tree replaced by a fresh copy.
    auto loadTree = [&] { browser->getContentTree() = tree.createCopy(); };
    loadTree();

    juce::Component stage;
    stage.setSize (420, 700);
    view::ContentExplorerView explorer (*application, *browser);
    stage.addAndMakeVisible (explorer);
    explorer.setBounds (stage.getLocalBounds());
    browser->contentState.setValue (7, nullptr);

    auto openFolders = [&]
    {
        auto* root = explorer.getRootItem();
        auto* user = root->getSubItem (0);
        user->setOpen (true);
        for (int i = 0; i < user->getNumSubItems(); ++i)
            user->getSubItem (i)->setOpen (true);
    };
    openFolders();

    // Only the change to 7 is timed; the tree copy belongs to setup. Leaving 7 first makes setting
    // it a change again. Folders are opened once, above, so later runs depend on the explorer
    // carrying their openness over.
    const auto reload = medianMs (5, [&]
                                  {
                                      browser->contentState.setValue (3, nullptr);
                                      browser->contentState.setValue (5, nullptr);
                                      loadTree();
                                  },
                                  [&] { browser->contentState.setValue (7, nullptr); });
    print ("content_state 7, openness restored", reload, 100);

    // The first setup calls endSave before any beginSave, so endSave must accept that.
    const auto saveMode = medianMs (5, [&] { explorer.endSave(); }, [&] { explorer.beginSave ("DrumKit"); });
    explorer.endSave();
    print ("entering save mode", saveMode, 100);

    // Looked up only after the reloads, because an item fetched before the tree was replaced could
    // be stale.
    auto* big = explorer.getRootItem()->getSubItem (1);
    const auto openBig = medianMs (5, [&] { big->setOpen (false); }, [&] { big->setOpen (true); });
    print ("opening a folder of 2,000 kits", openBig, 50);

    // The tree makes its row components on its next update; the paint should draw them.
    big->setOpen (false);
    // Lets queued updates run before the clock starts, with Big closed again and the 500 small
    // folders left open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    juce::Image image (juce::Image::ARGB, 420, 700, true);
    const auto paint = medianMs (9, [] {}, [&]
                                 {
                                     juce::Graphics g (image);
                                     stage.paintEntireComponent (g, true);
                                 });
    print ("paint at 420 x 700", paint, 4);

    base.deleteRecursively();
    return 0;
}
