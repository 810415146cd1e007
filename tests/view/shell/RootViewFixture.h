/*
 * Builds the models that a root view or an editor works on, and a host in which a test moves the
 * root view's tweens by hand. The constructor of RootViewModels fills the core and leaves plain
 * pointers to the groups that tests reach for; the core owns them. makeRootView places a view in
 * the host but hands it to the caller, who must let it go before the models.
 */
#pragma once

#include "audio/ControllerManager.h"
#include "data/DataID.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/map/Library.h"
#include "model/online/NotificationsModel.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/Settings.h"
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"
#include "view/MainContentComponent.h"
#include "view/toolkit/TweenUpdater.h"

namespace quarn_test
{
/** Steps the tweens of the root view inside it by hand. */
struct RootViewHost : public juce::Component, public view::TweenUpdater
{
    void settle()
    {
        // Thirty steps of 0.05 cover 1.5 seconds. They are kept short so that a tween started when
        // another ends still gets time to run.
        for (int i = 0; i < 30; ++i)
            step (0.05f);
    }
};

/** A root view over a core holding one application with a 65-pad kit, a clip player and a
    clip, as the processor builds them; every file goes below a temporary folder. */
struct RootViewModels
{
    RootViewModels()
    {
        core.registerIDs (registry);
        // Present already, so that no root view schedules a check with the notification service.
        core.addChildGroup (std::make_unique<model::NotificationsModel>(), nullptr);
        auto newApplication = std::make_unique<model::Application>();
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);

        // Moving newApplication into the core empties it, so the address is kept for the undo
        // manager below.
        auto* added = newApplication.get();
        kit = newApplication->addChildGroup (std::move (newKit), nullptr);
        player = newApplication->addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        application = core.addChildGroup (std::move (newApplication), nullptr);
        added->setUndoManager (&added->getInstanceUndoManager());
        browserSettings = browser.addChildGroup (std::make_unique<model::BrowserSettings>(), nullptr);
    }

    std::unique_ptr<view::MainContentComponent> makeRootView (int width = 1200, int height = 750)
    {
        auto root = std::make_unique<view::MainContentComponent> (*application, library, settings, browser, account,
                                                                 manager);
        host.setSize (width, height);
        host.addAndMakeVisible (*root);
        root->setBounds (0, 0, width, height);
        // Sends screenshots to the temporary folder, so that a test leaves none on the user's
        // desktop.
        root->setScreenshotFolder (folder.getChildFile ("desktop"));
        folder.getChildFile ("desktop").createDirectory();
        return root;
    }

    TemporaryFolder folder;
    // Comes before the core, library, settings and browser, so that these are built and destroyed
    // while the folders point below the temporary one.
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    data::DataIDRegistry registry;
    model::Core core;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
    model::Library library;
    model::Settings settings;
    model::BrowserModel browser;
    model::BrowserSettings* browserSettings = nullptr;
    online::UserAccount account;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    // Declared last and so destroyed first, ahead of the models.
    RootViewHost host;
};
} // namespace quarn_test
