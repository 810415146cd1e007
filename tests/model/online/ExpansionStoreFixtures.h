/*
 * Sets up everything a store test needs and offers blocking helpers for work that otherwise
 * finishes later on the message loop. Building the environment creates the content folders, signs
 * in, links the manager to account and browser and waits for the content database. Tests then fill
 * the store, call refresh and install in that order, and compare file listings and content nodes.
 * Destruction disconnects the manager before any member goes.
 */
#pragma once

#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/content/ExpansionInstaller.h"
#include "model/online/ExpansionManagerModel.h"
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "platform/Trash.h"
#include "support/TestHelpers.h"
#include "support/TestStoreServer.h"

#include <gtest/gtest.h>

// A signed-in account, a loaded content browser and the expansion manager that joins them,
// talking to a store of its own; all files inside one temporary folder.
namespace store_fixtures
{
using Item = model::ExpansionManagerModel::ExpansionItem;

/** Every file below the folder, relative, sorted; "" for none. */
inline juce::String listFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (file.getRelativePathFrom (folder));
    // Directory order depends on the file system; sorting lets two listings be compared as
    // strings.
    names.sort (false);
    return names.joinIntoString (",");
}

/** An "exw" package of a content folder, as the package builder makes it; its bytes. */
inline juce::MemoryBlock packageFolder (const juce::File& sourceFolder, const juce::String& name, const juce::File& workFolder)
{
    juce::ValueTree node ("Folder", { { "name", name } });
    // A fresh folder for each call keeps packages of the same name apart. It is deleted only after
    // the bytes have been read back, so callers have no file to clean up.
    const auto output = workFolder.getNonexistentChildFile ("package", {}, false);
    output.createDirectory();
    juce::String path;
    // An empty return value means success, and the last argument then holds the path of the
    // package that was written.
    EXPECT_EQ (model::createExpansionInstaller (sourceFolder, node, output, path), "");
    juce::MemoryBlock bytes;
    juce::File (path).loadFileAsData (bytes);
    output.deleteRecursively();
    return bytes;
}

// Member order matters here: the overrides come after the temporary folder they point into, and
// the manager comes after the account and browser it is linked to, so it is destroyed first.
struct StoreEnvironment
{
    StoreEnvironment()
    {
        // The folders and the setting that names them must be in place before the database is
        // loaded further down.
        model::createContentFolders (content);
        auto settings = std::make_unique<model::BrowserSettings>();
        settings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
        browser.addChildGroup (std::move (settings), nullptr);

        account.getTokens().accessToken = quarn_test::TestStoreServer::token;
        account.loginState.setValue ((int) online::UserAccount::signedIn, nullptr);
        manager.setUserAccount (&account);
        manager.setBrowserModel (&browser);
        manager.clearFilters (false);
        manager.onNotification.addToHandleList (handles, [this] (model::ExpansionManagerModel::NotificationType, juce::String text)
                                            { notifications.add (text); }, &owner);

        browser.loadContentDatabase();
        // Loading continues after the call returns, so the constructor pumps messages for up to
        // ten seconds. It uses EXPECT because GoogleTest's ASSERT macros can't be used in a
        // constructor.
        EXPECT_TRUE (quarn_test::pumpUntil ([this] { return (int) browser.contentState.getValue() == 7; }, 10000));
    }

    ~StoreEnvironment() { manager.disconnect(); }

    juce::File packs() const { return content.getChildFile ("Packs Installed"); }

    // True means that the state has left 1, not that a list arrived: a failed refresh returns true
    // as well, so tests check the state, items or notifications themselves. False means ten
    // seconds ran out.
    bool refresh()
    {
        manager.refreshAvailableExpansions();
        return quarn_test::pumpUntil ([this] { return (int) manager.availableExpansionsState.getValue() != 1; }, 10000);
    }

    /** Starts the download-and-install of the store's version and waits for its outcome. */
    int install (const juce::String& id)
    {
        auto* item = manager.getItem (id);
        if (item == nullptr)
            return -1;
        // Clears the result of an earlier install, which could otherwise be taken for the outcome
        // of this one. A request that is silently refused therefore returns Idle.
        item->setState (Item::Idle);
        manager.downloadAndInstall (*item);
        // The item is looked up again on each pass because it may be deleted while the install
        // runs. The wait covers both the pending download and the installing state. A timeout is
        // not reported separately; the caller then gets whatever state the item has, or -1 without
        // an item.
        quarn_test::pumpUntil ([&]
                               {
                                   const auto* current = manager.getItem (id);
                                   return ! manager.isDownloadPending (id) && (current == nullptr || current->getState() != Item::Installing);
                               },
                               10000);
        item = manager.getItem (id);
        return item == nullptr ? -1 : item->getState();
    }

    // Counts nodes in the content tree and not items in the manager, because the manager merges by
    // id and would hide a duplicate entry.
    int countInstalledNodes (const juce::String& id) const
    {
        const auto root = const_cast<model::BrowserModel&> (browser).getContentTree().getChildWithName ("PacksInstalledRoot");
        int count = 0;
        for (const auto& child : root)
            count += (child.hasType ("Expansion") && child["id"].toString() == id) ? 1 : 0;
        return count;
    }

    quarn_test::TemporaryFolder temp;
    platform::Folders::ScopedOverride folders { temp.getChildFile ("roaming"), temp.getChildFile ("common") };
    model::ScopedLegacyDrumKitsFolder legacy { temp.getChildFile ("Legacy") };
    platform::Trash::ScopedOverride trash { temp.getChildFile ("Trash") };
    juce::File content = temp.getChildFile ("Content");
    quarn_test::TestStoreServer store;
    online::UserAccount account;
    model::BrowserModel browser;
    model::ExpansionManagerModel manager;
    juce::StringArray notifications;
    data::CallbackHandles handles;
    // Only its address is used, as the owner passed when the notification callback is registered.
    const char owner = 0;
};
} // namespace store_fixtures
