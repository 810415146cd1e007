/*
 * Builds a whole browser model over a temporary content folder and finds nodes and tree items in
 * it. BrowserModels wires the model tree in its constructor; a test then writes files below
 * content, calls rebuildContent() to scan them and looks nodes up with findNode(). The free
 * functions lead from such a node to its item in the explorer: findItem() searches the items that
 * already exist, while reveal() opens the ancestors first. The redirected folders, trash, launcher
 * and map reader stay in force for as long as the BrowserModels object lives.
 */
#pragma once

#include "data/DataID.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentMapHandlers.h"
#include "model/content/DrumKitFile.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "model/Settings.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"
#include "platform/Trash.h"
#include "support/TestHelpers.h"
#include "view/browser/ContentExplorerView.h"
#include "view/browser/TreeItemCustomComponentBase.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/DialogStage.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace browser_test
{
inline const juce::File hydrogenKits ("/usr/share/hydrogen/data/drumkits");

/** The first WAV files of a Hydrogen kit folder, sorted by name. */
inline juce::Array<juce::File> realSamples (const juce::String& kitFolder, int count)
{
    // FLAC files count too. The order of a folder listing is not fixed, so sorting before the cut
    // keeps the choice repeatable.
    auto files = hydrogenKits.getChildFile (kitFolder).findChildFiles (juce::File::findFiles, false, "*.wav;*.flac");
    files.sort();
    // The range is clipped to the array: with 9 files and a count of 6 the last three go; with 4
    // files nothing goes and the caller gets fewer than it asked for.
    files.removeRange (count, files.size());
    return files;
}

using DialogStage = quarn_test::DialogStage;

/** A core as the processor builds it: application with a 16-pad kit, clip player and clip,
    settings, and a browser model with its settings and preview sample over a content folder
    below a temporary folder. Nothing reaches the user's folders, trash or file manager. */
struct BrowserModels
{
    BrowserModels()
    {
        core.registerIDs (registry);
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        application->setUndoManager (&application->getInstanceUndoManager());
        settings = core.addChildGroup (std::make_unique<model::Settings>(), nullptr);

        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < 16; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit = application->addChildGroup (std::move (newKit), nullptr);

        auto newPlayer = std::make_unique<model::ClipPlayer>();
        auto newClip = std::make_unique<model::SequenceClip>();
        for (int i = 0; i < 16; ++i)
        {
            auto channel = std::make_unique<model::SequenceChannel>();
            channel->target.setValue (i, nullptr);
            newClip->addChildGroup (std::move (channel), nullptr);
        }
        newPlayer->addChildGroup (std::move (newClip), nullptr);
        player = application->addChildGroup (std::move (newPlayer), nullptr);
        // newClip was moved from, so the pointer is fetched back through the player that now holds
        // the clip.
        clip = player->getChildOfType<model::SequenceClip>();

        content.createDirectory();
        auto newBrowser = std::make_unique<model::BrowserModel>();
        auto newSettings = std::make_unique<model::BrowserSettings>();
        newSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
        browserSettings = newBrowser->addChildGroup (std::move (newSettings), nullptr);
        newBrowser->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        browser = core.addChildGroup (std::move (newBrowser), nullptr);
    }

    // The index is not checked. The constructor adds 16 samples, so 0 to 15 are valid for the kit
    // as built.
    model::Sample& pad (int index) const { return *kit->getChildrenOfType<model::Sample>()[(size_t) index]; }
    model::Sample& preview() const { return *browser->getChildOfType<model::Sample>(); }

    /** Scans the content folder and waits for the loaded tree. */
    bool rebuildContent()
    {
        // The wait below ends on 7. A tree that is already loaded keeps that state; from other
        // states the rebuild starts at 1.
        if (static_cast<int> (browser->contentState.getValue()) != 7)
            browser->contentState.setValue (1, nullptr);
        browser->rebuildContentDatabase();
        return quarn_test::pumpUntil ([this] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 20000);
    }

    /** Loads the tree again from the database the last build saved, as at the next start. */
    bool reloadContent()
    {
        // Set without a condition, unlike in rebuildContent(): a 7 left from the last load would
        // otherwise end the wait before this load had run.
        browser->contentState.setValue (1, nullptr);
        browser->loadContentDatabase();
        return quarn_test::pumpUntil ([this] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 20000);
    }

    /** Writes a kit file whose pads hold the given real samples. */
    static juce::File writeRealKit (const juce::File& folder, const juce::String& name, const juce::Array<juce::File>& samples)
    {
        model::DrumKit source;
        source.name.setValue (name, nullptr);
        const juce::StringArray categories { "kick", "snare", "hihat", "tom", "ride", "crash", "clap", "perc" };
        for (const auto& file : samples)
        {
            auto sample = std::make_unique<model::Sample>();
            sample->samplePath.setValue (file.getFullPathName(), nullptr);
            // The number of groups already in the kit picks the category, wrapping after eight: a
            // count of 2 gives "hihat", a count of 8 gives "kick" again.
            sample->sampleCategory.setValue (categories[source.getNumChildGroups() % categories.size()], nullptr);
            source.addChildGroup (std::move (sample), nullptr);
        }
        folder.createDirectory();
        juce::File written;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // function has to return a file.
        EXPECT_TRUE (model::saveDrumKitFile (source, name, folder, written).wasOk());
        return written;
    }

    // Searches depth first, the node itself before its children, and returns the first match or an
    // invalid tree. The type is compared as well as the name, so a folder and a kit may share a
    // name.
    static juce::ValueTree findNode (const juce::ValueTree& node, const juce::String& type, const juce::String& name)
    {
        if (node.getType().toString() == type && node["name"].toString() == name)
            return node;
        for (const auto& child : node)
            if (auto found = findNode (child, type, name); found.isValid())
                return found;
        return {};
    }

    // Declared first because the paths below derive from it, and members are destroyed in reverse
    // order, so it outlives whatever uses those paths.
    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    model::ScopedLegacyDrumKitsFolder legacy { folder.getChildFile ("legacy") };
    platform::Trash::ScopedOverride trash { folder.getChildFile ("Trash") };
    juce::StringArray launched;
    // Records the command line in launched, joined with spaces, instead of starting a program, and
    // reports success.
    platform::Launcher::ScopedOverride launcher { [this] (const juce::StringArray& arguments)
                                                  {
                                                      launched.add (arguments.joinIntoString (" "));
                                                      return true;
                                                  } };
    model::ScopedMapFileReader mapReader { [] (const juce::File& file, juce::String& uuid)
                                           {
                                               // The uuid comes from the file name, so "9
                                               // Kicks.qnmap2" reads as "9 Kicks" whatever the file
                                               // holds.
                                               uuid = file.getFileNameWithoutExtension();
                                               return juce::String();
                                           } };
    juce::File content = folder.getChildFile ("Content");
    data::DataIDRegistry registry;
    model::Core core;
    // This pointer and those after it do not own their objects. They point into the tree that core
    // holds and are valid only while it keeps those groups.
    model::Application* application = nullptr;
    model::Settings* settings = nullptr;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
    model::BrowserModel* browser = nullptr;
    model::BrowserSettings* browserSettings = nullptr;
};

/** Finds the shown item of a node below the root, opening nothing. */
inline view::ExplorerTreeViewItemBase* findItem (view::ContentExplorerView& explorer, const juce::ValueTree& node)
{
    if (explorer.getRootItem() == nullptr)
        return nullptr;
    // ValueTree equality means the same underlying node, not equal contents, so a node kept from
    // before a rebuild does not match an item of the new tree.
    return explorer.getRootItem()->findItem (true, [&node] (view::ExplorerTreeViewItemBase& item) { return item.getNode() == node; });
}

/** Opens the items of the node's ancestors so that its own item exists. */
inline view::ExplorerTreeViewItemBase* reveal (view::ContentExplorerView& explorer, const juce::ValueTree& node)
{
    juce::Array<juce::ValueTree> chain;
    // Walks upwards but inserts at the front, which leaves the outermost ancestor first. For
    // User/Electronic/Dark the chain is User, Electronic; the content tree itself is left out.
    for (auto n = node.getParent(); n.isValid() && n != explorer.getBrowserModel().getContentTree(); n = n.getParent())
        chain.insert (0, n);
    // The order matters: the item of an inner folder can be found only once the folder around it
    // is open. Ancestors without an item are skipped.
    for (const auto& n : chain)
        if (auto* item = findItem (explorer, n))
            item->setOpen (true);
    return findItem (explorer, node);
}
} // namespace browser_test
