/*
 * Checks the top and bottom bars, the export and import of patches and the restoring of removed
 * map samples against real model objects. The fixture builds a core that owns the application; a
 * test puts a bar on the stage, changes model values or clicks a control, and then reads the other
 * side. Kits and players are added after the bar that shows them, so updates that arrive later are
 * covered too. Expected bounds are plain numbers that hold for a bar 1200 wide. The help page test
 * changes service settings kept outside the fixture and puts the earlier ones back when it ends.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "BarTestHelpers.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/map/MapFixtures.h"
#include "model/online/NotificationsModel.h"
#include "model/Settings.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "online/ServiceSettings.h"
#include "platform/Launcher.h"
#include "online/UserAccount.h"
#include "support/TestHelpers.h"
#include "support/TestProcessor.h"
#include "view/BottomBar.h"
#include "view/HelpSystem.h"
#include "view/TopBar.h"
#include "view/toolkit/DialogStage.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
// The core owns the application through addChildGroup, and the raw pointer is just a way to reach
// it. Members are destroyed in reverse order, so the stage goes first and the registry outlives
// the models.
struct BarsFixture : public ::testing::Test
{
    BarsFixture()
    {
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        application->setUndoManager (&undo());
        application->registerIDs (registry);
    }

    data::UndoManager& undo() { return application->getInstanceUndoManager(); }

    model::DrumKit* addKit()
    {
        return application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr);
    }

    data::DataIDRegistry registry;
    model::Core core;
    model::Application* application = nullptr;
    model::Settings settings;
    toolkit_test::Stage stage;
};

/** Keeps a small value tree as its state and remembers what it was handed. */
struct StateProcessor final : public quarn_test::TestProcessor
{
    // Writes the same small tree on each call, which lets the export test compare the file with a
    // second call byte for byte.
    void getStateInformation (juce::MemoryBlock& block) override
    {
        juce::ValueTree state ("Core");
        state.setProperty ("name", "snapshot", nullptr);
        state.appendChild (juce::ValueTree ("Application"), nullptr);
        // The false makes the stream overwrite the block instead of appending to it; the block
        // gets its final size when the stream is destroyed at the end of the method.
        juce::MemoryOutputStream out (block, false);
        state.writeToStream (out);
    }

    // Keeps its own copy of the bytes, since the caller's buffer may be gone after the call. An
    // empty lastState means that nothing arrived.
    void setStateInformation (const void* data, int size) override { lastState = juce::MemoryBlock (data, static_cast<size_t> (size)); }

    juce::MemoryBlock lastState;
};

// Calls the handlers directly with a press and a release at the centre, so no hit test runs and a
// component covered by another still gets the click.
void click (juce::Component& c)
{
    c.mouseDown (mouseEvent (c, centreOf (c)));
    c.mouseUp (mouseEvent (c, centreOf (c)));
}
} // namespace

TEST_F (BarsFixture, BottomBarFollowsTheDrumKitAndLaysOutItsControls)
{
    view::BottomBar bar (*application);
    stage.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, view::BottomBar::barHeight);
    EXPECT_FALSE (bar.getLayoutSelector().isVisible());
    EXPECT_FALSE (bar.getRootNoteSelector().isVisible());

    auto* kit = addKit();
    EXPECT_TRUE (bar.getLayoutSelector().isVisible());
    EXPECT_EQ (bar.getLayoutSelector().getItems().size(), 6u);
    EXPECT_EQ (bar.getRootNoteSelector().getItems().size(), 7u);
    EXPECT_EQ (bar.getRootNoteSelector().getSelectedId(), 36);

    EXPECT_EQ (bar.getHelpButton().getBounds(), juce::Rectangle<int> (8, 5, 28, 28));
    // The layout box is as wide as "Launchpad Ableton" needs; the gain knob holds its value left of the dial.
    EXPECT_EQ (bar.getLayoutSelector().getBounds(), juce::Rectangle<int> (44, 4, 192, 30));
    // The root note box starts 8 after the layout box: 44 + 192 + 8 = 244. On the right, the
    // settings button ends at 1092 + 100 = 1192, 8 short of the bar's edge, and the knob ends 4
    // before that button, at 978 + 110 = 1088.
    EXPECT_EQ (bar.getRootNoteSelector().getBounds(), juce::Rectangle<int> (244, 4, 90, 30));
    EXPECT_EQ (bar.getSettingsButton().getBounds(), juce::Rectangle<int> (1092, 5, 100, 28));
    EXPECT_EQ (bar.getGainKnob().getBounds(), juce::Rectangle<int> (978, 6, 110, 32));
    // The help line lies between the selectors and the knob, never under them.
    EXPECT_EQ (bar.getTooltipDisplay().getBounds(), juce::Rectangle<int> (342, 0, 626, view::BottomBar::barHeight));

    // Layout 3 is an entry in the list; 6 is not, so nothing is selected, and the root note is
    // locked with a tooltip that gives the reason.
    kit->activeDrumLayout.setValue (3, nullptr);
    EXPECT_EQ (bar.getLayoutSelector().getSelectedId(), 3);
    kit->activeDrumLayout.setValue (6, nullptr);
    EXPECT_EQ (bar.getLayoutSelector().getSelectedIndex(), -1);
    EXPECT_FALSE (bar.getRootNoteSelector().isEnabled());
    EXPECT_EQ (bar.getRootNoteSelector().getTooltip(), "In Novation Launchpad mode the root note is always C1");

    // The layout goes back to one that leaves the root note free, so the lock that follows comes
    // from the kit category alone.
    kit->activeDrumLayout.setValue (2, nullptr);
    kit->newKitCategoryConfig.setValue (3, nullptr);
    EXPECT_FALSE (bar.getRootNoteSelector().isEnabled());
    EXPECT_EQ (bar.getRootNoteSelector().getSelectedIndex(), -1);
    EXPECT_EQ (bar.getRootNoteSelector().getTooltip(), "In General Midi mode the root note is always B0");
    for (const auto& item : bar.getLayoutSelector().getItems())
        EXPECT_EQ (item.enabled, item.id < 4) << item.text;

    // The locked box showed no selection, but the note itself was kept: 36 is back once the lock
    // is lifted.
    kit->newKitCategoryConfig.setValue (0, nullptr);
    EXPECT_TRUE (bar.getRootNoteSelector().isEnabled());
    EXPECT_EQ (bar.getRootNoteSelector().getSelectedId(), 36);
    EXPECT_EQ (bar.getRootNoteSelector().getTooltip(), "Set root midi note for drum kit");

    const auto image = quarn_test::renderComponent (bar, 1200, view::BottomBar::barHeight);
    bar_test::saveSnapshot (image, "bottom_bar");

    application->removeChildGroup (application->indexOfChildGroup (kit), nullptr);
    EXPECT_FALSE (bar.getLayoutSelector().isVisible());
    EXPECT_TRUE (bar.getRootNoteSelector().getItems().empty());
}

TEST_F (BarsFixture, BottomBarSelectorsWriteTheKitAndTheRootNoteIsOneUndoStep)
{
    view::BottomBar bar (*application);
    stage.addAndMakeVisible (bar);
    auto* kit = addKit();

    bar.getRootNoteSelector().setSelectedId (48, true);
    EXPECT_EQ (static_cast<int> (kit->midiRootNote.getValue()), 48);
    ASSERT_TRUE (undo().canUndo());
    EXPECT_EQ (*undo().getUndoDescription(), "Set MIDI root note");
    const auto steps = undo().getNumTransactions();
    // Choosing the value that is already set must not leave an empty undo step behind.
    bar.getRootNoteSelector().setSelectedId (48, true);
    EXPECT_EQ (undo().getNumTransactions(), steps);
    undo().undo();
    EXPECT_EQ (static_cast<int> (kit->midiRootNote.getValue()), 36);
    EXPECT_EQ (bar.getRootNoteSelector().getSelectedId(), 36);

    bar.getLayoutSelector().setSelectedId (4, true);
    EXPECT_EQ (static_cast<int> (kit->activeDrumLayout.getValue()), 4);
    EXPECT_FALSE (bar.getRootNoteSelector().isEnabled());

    click (bar.getSettingsButton());
    EXPECT_TRUE (static_cast<bool> (application->showSettingsPanel.getValue()));
    application->showSettingsPanel.setValue (false, nullptr);
    EXPECT_FALSE (bar.getSettingsButton().getToggleState());
}

TEST_F (BarsFixture, TopBarUndoRedoTooltipsFollowTheHistory)
{
    model::BrowserModel browser;
    online::UserAccount account;
    view::HelpSystem help { "Quarn 2", stage };
    view::TopBar bar (*application, settings, browser, account, help, undo());
    stage.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, view::TopBar::barHeight);
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_EQ (bar.getUndoButton().getTooltip(), "Nothing to UNDO");
    EXPECT_EQ (bar.getRedoButton().getTooltip(), "Nothing to REDO");

    {
        // The braces end the transaction before the button is read; the transaction's name then
        // appears in the tooltip.
        const data::ScopedTransaction transaction (&undo(), "Change gain");
        application->masterGain.setValue (0.25, nullptr);
    }
    EXPECT_TRUE (bar.getUndoButton().isEnabled());
    EXPECT_EQ (bar.getUndoButton().getTooltip(), "Undo: Change gain");

    click (bar.getUndoButton());
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_TRUE (bar.getRedoButton().isEnabled());
    EXPECT_EQ (bar.getRedoButton().getTooltip(), "Redo: Change gain");
    click (bar.getRedoButton());
    EXPECT_EQ (static_cast<double> (application->masterGain.getValue()), 0.25);
}

// A save needs a content folder. Until one is set, the click opens the browser with its required
// settings and sends no request.
TEST_F (BarsFixture, TopBarBrowserAndSaveOpenTheContentSettingsUntilAFolderIsSet)
{
    model::BrowserModel browser;
    auto* browserSettings = browser.addChildGroup (std::make_unique<model::BrowserSettings>(), nullptr);
    online::UserAccount account;
    view::HelpSystem help { "Quarn 2", stage };
    view::TopBar bar (*application, settings, browser, account, help, undo());
    stage.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, view::TopBar::barHeight);
    int requests = 0;
    data::CallbackHandles handles;
    browser.saveContentRequested.addToHandleList (handles, [&] (juce::String& type) { EXPECT_EQ (type, "Loop"); ++requests; }, nullptr);

    click (bar.getSaveButton());
    EXPECT_TRUE (static_cast<bool> (application->showBrowserPanel.getValue()));
    EXPECT_TRUE (static_cast<bool> (browserSettings->showMustHaveSettingsPanel.getValue()));
    EXPECT_EQ (requests, 0);
    EXPECT_TRUE (bar.getBrowserButton().getToggleState());

    click (bar.getBrowserButton());
    EXPECT_FALSE (static_cast<bool> (application->showBrowserPanel.getValue()));
    EXPECT_FALSE (static_cast<bool> (browserSettings->showMustHaveSettingsPanel.getValue()));

    quarn_test::TemporaryFolder content;
    browserSettings->mainContentFolder.setValue (content.get().getFullPathName(), nullptr);
    click (bar.getBrowserButton());
    EXPECT_TRUE (static_cast<bool> (application->showBrowserPanel.getValue()));
    EXPECT_FALSE (static_cast<bool> (browserSettings->showMustHaveSettingsPanel.getValue()));

    click (bar.getSaveButton());
    EXPECT_EQ (requests, 1);

    // With the panel closed, the first click opens it and the request follows later. The second
    // click comes 0.3 s after the first and sends nothing at once: at 0.6 s the count is still 1,
    // and at 0.75 s it is 2, so the two clicks together make one request.
    application->showBrowserPanel.setValue (false, nullptr);
    click (bar.getSaveButton());
    EXPECT_TRUE (static_cast<bool> (application->showBrowserPanel.getValue()));
    stage.step (0.3f);
    click (bar.getSaveButton());
    stage.step (0.3f);
    EXPECT_EQ (requests, 1);
    stage.step (0.15f);
    EXPECT_EQ (requests, 2);
}

// The play/stop button acts on the first player in the application; the second must stay stopped
// when it is clicked.
TEST_F (BarsFixture, TopBarPlayStopFollowsTheFirstClipPlayerAndNotificationsGetAButton)
{
    model::BrowserModel browser;
    online::UserAccount account;
    view::HelpSystem help { "Quarn 2", stage };
    view::TopBar bar (*application, settings, browser, account, help, undo());
    stage.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, view::TopBar::barHeight);
    EXPECT_EQ (bar.getNotificationButton(), nullptr);

    auto* player = application->addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
    auto* second = application->addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
    player->playheadBeats.setValue (3.0, nullptr);
    click (bar.getPlayStopButton());
    EXPECT_EQ (static_cast<int> (player->playState.getValue()), 1);
    EXPECT_EQ (static_cast<double> (player->playheadBeats.getValue()), 3.0);
    EXPECT_EQ (static_cast<int> (second->playState.getValue()), 0);
    click (bar.getPlayStopButton());
    EXPECT_EQ (static_cast<int> (player->playState.getValue()), 0);
    EXPECT_EQ (static_cast<double> (player->playheadBeats.getValue()), 0.0);
    player->playState.setValue (1, nullptr);
    EXPECT_TRUE (bar.getPlayStopButton().getToggleState());
    // The removed player was playing. The one that is left is stopped, so the button must go off
    // instead of keeping the old state.
    application->removeChildGroup (application->indexOfChildGroup (player), nullptr);
    EXPECT_FALSE (bar.getPlayStopButton().getToggleState());

    core.addChildGroup (std::make_unique<model::NotificationsModel>(), nullptr);
    ASSERT_NE (bar.getNotificationButton(), nullptr);

    // The left-hand buttons follow one another, as in 8 + 100 + 8 = 116, with a gap of just 1
    // before play/stop at 224 + 85 + 1 = 310. The right-hand ones are placed by fixed offsets from
    // the right edge.
    EXPECT_EQ (bar.getMapsButton().getBounds(), juce::Rectangle<int> (8, 5, 100, 28));
    EXPECT_EQ (bar.getBrowserButton().getBounds(), juce::Rectangle<int> (116, 5, 100, 28));
    EXPECT_EQ (bar.getSequencerButton().getBounds(), juce::Rectangle<int> (224, 5, 85, 28));
    EXPECT_EQ (bar.getPlayStopButton().getBounds(), juce::Rectangle<int> (310, 5, 27, 28));
    EXPECT_EQ (bar.getNotificationButton()->getPosition(), juce::Point<int> (1200 - 36, 5));
    EXPECT_EQ (bar.getAccountItem().getPosition(), juce::Point<int> (1200 - 80, 5));
    EXPECT_EQ (bar.getSaveButton().getPosition(), juce::Point<int> (1200 - 124, 5));
    EXPECT_EQ (bar.getRedoButton().getPosition(), juce::Point<int> (1200 - 164, 5));
    EXPECT_EQ (bar.getUndoButton().getPosition(), juce::Point<int> (1200 - 196, 5));

    click (bar.getMapsButton());
    EXPECT_TRUE (static_cast<bool> (application->showMapBrowserPanel.getValue()));

    bar_test::saveSnapshot (quarn_test::renderComponent (bar, 1200, view::TopBar::barHeight), "top_bar");
    // The left-hand group alone reaches 310 + 27 = 337, so 300 is too narrow for the whole row;
    // the check asks that the undo button's width does not turn negative.
    bar.setBounds (0, 0, 300, view::TopBar::barHeight);
    EXPECT_GE (bar.getUndoButton().getWidth(), 0);
}

// Export must write the processor's bytes unchanged; import must pass on the bytes of a good file
// and leave the target untouched for each bad one.
TEST (Snapshot, ExportReplacesTheFileAndImportRefusesDamagedData)
{
    quarn_test::TemporaryFolder folder;
    StateProcessor source;
    const auto file = folder.getChildFile ("patch.qnp");
    file.replaceWithText ("old contents");

    ASSERT_TRUE (view::exportSnapshot (source, file).wasOk());
    juce::MemoryBlock expected;
    source.getStateInformation (expected);
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    EXPECT_EQ (written, expected);
    // A count of one shows that no temporary file is left beside the patch.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_FALSE (view::exportSnapshot (source, folder.getChildFile ("missing/patch.qnp")).wasOk());

    StateProcessor target;
    EXPECT_TRUE (view::importSnapshot (target, file).wasOk());
    EXPECT_EQ (target.lastState, expected);

    // Cleared so that the size check at the end proves that none of the damaged files reached the
    // processor.
    target.lastState.reset();
    const auto truncated = folder.getChildFile ("truncated.qnp");
    truncated.replaceWithData (expected.getData(), expected.getSize() / 2);
    const auto garbage = folder.getChildFile ("garbage.qnp");
    garbage.replaceWithText ("not a snapshot at all");
    const auto empty = folder.getChildFile ("empty.qnp");
    empty.create();
    juce::ValueTree deep ("Core");
    // Each round wraps the tree in a new parent: after 200 rounds there are 201 levels, with Level
    // at the top and Core innermost.
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree parent ("Level");
        parent.appendChild (deep, nullptr);
        deep = parent;
    }
    const auto nested = folder.getChildFile ("nested.qnp");
    {
        // The block closes the stream, so the file is completely written before it is imported.
        juce::FileOutputStream out (nested);
        deep.writeToStream (out);
    }
    for (const auto& bad : { truncated, garbage, empty, nested, folder.getChildFile ("absent.qnp") })
        EXPECT_FALSE (view::importSnapshot (target, bad).wasOk()) << bad.getFileName();
    EXPECT_EQ (target.lastState.getSize(), 0u);
}

// The function returns false when there is no open map. With a map it returns true whether or not
// samples had been removed, and it reports the changed samples together in one call.
TEST_F (BarsFixture, RestoringRemovedMapSamplesShowsThemAgainAndSaysWhichChanged)
{
    EXPECT_FALSE (view::restoreRemovedMapSamples (*application, nullptr));

    auto* map = application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (5)), nullptr);
    auto* element = map->getLibraryElement();
    std::vector<std::vector<juce::uint64>> reports;
    data::CallbackHandles handles;
    map->onSamplesChanged.addToHandleList (handles, [&] (std::vector<juce::uint64>& changed) { reports.push_back (changed); }, nullptr);

    // Cleared first, so that the unsaved mark checked below comes from the restore, which sets it
    // even with nothing to bring back.
    element->clearLibraryDataChanged();
    EXPECT_TRUE (view::restoreRemovedMapSamples (*application, &reports));
    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (element->hasUnsavedLibraryData());

    for (const int i : { 1, 3 })
    {
        // A sample's visibility is held twice, in the library record and in the map point, so both
        // are switched off here and both are looked at afterwards.
        element->getLibraryDataForEditing()->records[static_cast<size_t> (i)].show_on_map = false;
        map->setPointVisible (i, false);
    }
    const char sender = 0;
    EXPECT_TRUE (view::restoreRemovedMapSamples (*application, &sender));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (std::vector<juce::uint64> { 1, 3 }));
    for (const auto& record : element->getLibraryData()->records)
        EXPECT_TRUE (record.show_on_map);
    EXPECT_TRUE (element->getLibraryData()->records[1].modified);
    EXPECT_TRUE (map->getPoints()[3].visible);
}

TEST_F (BarsFixture, TitleMenuNeedsAnEditorAndResizingShrinksTheTopWindow)
{
    model::BrowserModel browser;
    online::UserAccount account;
    view::HelpSystem help { "Quarn 2", stage };
    view::TopBar bar (*application, settings, browser, account, help, undo());
    stage.addAndMakeVisible (bar);
    auto& title = bar.getTitle();
    title.mouseDown (mouseEvent (title, centreOf (title), true));
    // dismissAllActiveMenus returns true when it closed a menu, so false proves that the press
    // opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    stage.setSize (1200, 750);
    // The resize acts on the top-level component, here the stage: 1200 x 750 becomes 1000 x 650.
    title.runMenuAction (view::TopBarTitle::resizeItem);
    EXPECT_EQ (stage.getBounds(), juce::Rectangle<int> (0, 0, 1000, 650));
    // Zero is what a JUCE menu gives when it is dismissed. This call and the export without an
    // editor have no checks of their own; they just have to return.
    title.runMenuAction (0);
    title.runMenuAction (view::TopBarTitle::exportItem);
}

TEST_F (BarsFixture, TheHelpButtonOpensTheServicesHelpPageOrSaysWhyNot)
{
    // These values live outside the fixture, so they are saved here and put back at the end of the
    // test.
    const auto previousAddress = network::getApiBaseAddress();
    const auto previousSettings = online::getServiceSettings();
    juce::StringArray started;
    auto starts = true;
    // Receives the launch command and answers with starts, which lets the test act out a failed
    // launch. Both captured variables are declared first, so they outlive the override.
    const platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& arguments)
                                                       {
                                                           started = arguments;
                                                           return starts;
                                                       });
    quarn_test::DialogStage host (1200, 300);
    const auto makeBar = [this, &host]
    {
        auto bar = std::make_unique<view::BottomBar> (*application);
        host.addAndMakeVisible (*bar);
        bar->setBounds (0, 300 - view::BottomBar::barHeight, 1200, view::BottomBar::barHeight);
        return bar;
    };

    // Without a service there is no help page to open: the button is off and says why.
    network::setApiBaseAddress ({});
    {
        const auto bar = makeBar();
        EXPECT_FALSE (bar->getHelpButton().isEnabled());
        EXPECT_EQ (bar->getHelpButton().getTooltip(), online::getServiceNotSetUpText());
        bar->getHelpButton().pressFromCaption();
        EXPECT_TRUE (started.isEmpty()) << "no fixed address is opened";
    }

    // The page lies under the service's address, as the login page does, unless it is set itself.
    network::setApiBaseAddress ("https://127.0.0.1:1/api/");
    {
        const auto bar = makeBar();
        EXPECT_TRUE (bar->getHelpButton().isEnabled());
        EXPECT_EQ (bar->getHelpButton().getTooltip(), "Open Quarn online help");
        bar->getHelpButton().pressFromCaption();
        EXPECT_EQ (started, juce::StringArray ("xdg-open", "https://127.0.0.1:1/api/help"));
        EXPECT_FALSE (host.dialog().isVisible());

        // Nothing could open it: the user hears so, and where the page is.
        starts = false;
        bar->getHelpButton().pressFromCaption();
        ASSERT_TRUE (host.dialog().isVisible());
        EXPECT_TRUE (host.dialog().getMessageLabel().getText().contains ("https://127.0.0.1:1/api/help"))
            << host.dialog().getMessageLabel().getText();
        host.finishAnimations();
        quarn_test::writePicture (quarn_test::renderComponent (host, host.getWidth(), host.getHeight()), "bottom-bar-help-not-opened");
        host.dialog().pressButton (0);
        host.finishAnimations();
    }

    // A copy, so that the other settings stay as they were. The service address is still set,
    // which shows that the page's own address takes precedence over it.
    auto ownPage = previousSettings;
    ownPage.helpPageAddress = "https://help.example/quarn";
    online::setServiceSettings (ownPage);
    {
        starts = true;
        const auto bar = makeBar();
        bar->getHelpButton().pressFromCaption();
        EXPECT_EQ (started, juce::StringArray ("xdg-open", "https://help.example/quarn"));
    }

    online::setServiceSettings (previousSettings);
    network::setApiBaseAddress (previousAddress);
}
