/*
 * Drives the browser settings view through picking, saving and cancelling a content folder, and
 * checks what reaches the settings, the disk, the installer and the message box. The tests build
 * the models first and then one or more stages over them, so views can share a stored folder while
 * each stage keeps its own log of installs and done calls. A pick stays inside the view until a
 * save copies it to the stored setting, so the tests read both sides. Where the opening state
 * matters, the stored folder is set before the stage is built.
 */
#include "BrowserFixture.h"

#include "audio/ControllerManager.h"
#include "view/browser/BrowserSettingsView.h"
#include "platform/AppDataFolders.h"

using browser_test::BrowserModels;
using browser_test::DialogStage;

namespace
{
// ARGB values with full alpha. The light colour is expected both for a usable path and for the "*
// Required" prompt, so the colour alone does not tell those two apart; red marks an absolute path
// that does not exist.
constexpr juce::uint32 settingsLight = 0xffd0d2d6, settingsRed = 0xffff0000, settingsOrange = 0xffffa500;

/** Stands in for the built-in content: records what Save asks of it. */
struct RecordingInstaller final : public model::EmbeddedContentInstallerBase
{
    // Keeps a reference to the caller's list instead of a copy. With the default answer a save
    // goes on to open the map; with a text as the answer it stops after the install and the text
    // turns up in the message box.
    explicit RecordingInstaller (juce::StringArray& logToUse, juce::String answerToGive = {})
        : log (logToUse), answer (std::move (answerToGive))
    {
    }

    juce::String install (const juce::File& folder) override
    {
        log.add ("install " + folder.getFullPathName());
        return answer;
    }

    void openInstalledMap() override { log.add ("open"); }

    // A reference, because the installer is moved into the view and the test keeps no pointer to
    // it; the calls are read from the list on the stage.
    juce::StringArray& log;
    juce::String answer;
};

juce::Colour pathColour (view::BrowserSettingsView& view)
{
    return view.getPathLabel().findColour (juce::Label::textColourId);
}

int browserStateOf (const BrowserModels& models) { return static_cast<int> (models.browser->contentState.getValue()); }

// The scan can still be running when save() returns, so the state is polled while messages are
// pumped instead of being read once.
bool waitForContent (const BrowserModels& models)
{
    return quarn_test::pumpUntil ([&] { return browserStateOf (models) == model::BrowserModel::contentDatabaseLoaded; }, 20000);
}

/** A view on a stage that owns the message box, laid out as the root view shows it. */
struct SettingsStage
{
    // The flag decides the view's buttons as well as its width: with false there is no close
    // button and the view is 600 wide.
    SettingsStage (BrowserModels& models, bool closable) : view (*models.browser, *models.browserSettings, closable)
    {
        // The welcome screen gives the view half the editor's width.
        stage.setBounds (0, 0, closable ? view::BrowserSettingsView::defaultWidth : 600, 600);
        stage.addAndMakeVisible (view);
        view.setBounds (stage.getLocalBounds());
        // Must come before any save, so that the save lands in the list and not in an installer of
        // the view's own.
        view.setContentInstaller (std::make_unique<RecordingInstaller> (installs));
        view.addOnDone (handles, [this] { ++done; });
    }

    // Renders the view alone. A message box belongs to the stage and is missing from this picture,
    // which is why the map test renders the stage itself.
    void picture (const juce::String& name)
    {
        quarn_test::writePicture (quarn_test::renderComponent (view, view.getWidth(), view.getHeight()), name);
    }

    // Declared before the view, so the view is destroyed first and leaves its parent while that
    // still exists.
    DialogStage stage;
    view::BrowserSettingsView view;
    juce::StringArray installs;
    data::CallbackHandles handles;
    // A count and not a flag, so a test can tell one call from two.
    int done = 0;
};
} // namespace

TEST (BrowserSettingsView, ShowsWhetherTheFolderIsRequiredMissingOrReady)
{
    BrowserModels models;
    const auto existing = models.folder.getChildFile ("Music");
    // Makes Music as well, because createDirectory creates missing parents.
    existing.getChildFile ("Drums").createDirectory();

    // One stored setting and what a freshly built view must make of it: label text, text colour,
    // and whether Save is enabled and Cancel exists.
    struct Case
    {
        const char* name;
        juce::String stored;
        juce::String shown;
        juce::uint32 colour;
        bool saveEnabled, hasCancel;
    };
    const auto missing = models.folder.getChildFile ("gone/TessarinContent").getFullPathName();
    // A relative path counts as no folder at all and gives the prompt, while an absolute path that
    // is missing is shown in red so the user can see what was lost. Cancel exists just in the rows
    // where the stored folder is usable, since otherwise there is nothing to go back to. The bare
    // root is accepted like any other existing folder.
    const Case cases[] = {
        { "required", {}, "* Required", settingsLight, false, false },
        { "relative", "Music/TessarinContent", "* Required", settingsLight, false, false },
        { "missing", missing, missing, settingsRed, false, false },
        { "valid", existing.getFullPathName(), existing.getFullPathName(), settingsLight, true, true },
        { "root", "/", "/", settingsLight, true, true },
    };

    for (const auto& c : cases)
    {
        // Stored before the stage is built, so the view opens on this value.
        models.browserSettings->mainContentFolder.setValue (c.stored, nullptr);
        SettingsStage stage (models, false);
        EXPECT_EQ (stage.view.getPathLabel().getText(), c.shown) << c.name;
        EXPECT_EQ (pathColour (stage.view), juce::Colour (c.colour)) << c.name;
        EXPECT_EQ (stage.view.getSaveButton().isEnabled(), c.saveEnabled) << c.name;
        EXPECT_EQ (stage.view.getCancelButton() != nullptr, c.hasCancel) << c.name;
        EXPECT_EQ (stage.view.getCloseButton(), nullptr) << c.name;
        const auto outline = stage.view.getBrowseButton().getColours().offOutline;
        // The condition groups as (empty or prompt) ? orange : transparent. "relative" has a
        // stored text but shows the prompt, so Browse is outlined in orange; "missing" shows its
        // path and gets no outline.
        EXPECT_EQ (outline, c.stored.isEmpty() || c.shown == "* Required" ? juce::Colour (settingsOrange) : juce::Colours::transparentBlack)
            << c.name;
        // The name is a plain char pointer, so it is wrapped in a juce::String to compare the text
        // and not the address.
        if (c.name == juce::String ("required") || c.name == juce::String ("missing"))
            stage.picture ("browser-settings-" + juce::String (c.name));
    }
}

// All picks go to the same view, so each case starts from what the one before it left behind.
TEST (BrowserSettingsView, PickingAFolderProposesTessarinContentInsideIt)
{
    BrowserModels models;
    const auto missing = models.folder.getChildFile ("gone/TessarinContent");
    models.browserSettings->mainContentFolder.setValue (missing.getFullPathName(), nullptr);
    SettingsStage stage (models, true);
    ASSERT_FALSE (stage.view.getSaveButton().isEnabled());

    const auto music = models.folder.getChildFile ("Music");
    const auto named = models.folder.getChildFile ("Disk/TessarinContent");
    music.createDirectory();
    named.createDirectory();

    struct Case
    {
        juce::File picked, proposed;
    };
    // Music gets TessarinContent appended. A folder already called TessarinContent is taken as it
    // is, also when picked twice, so the name is not doubled. The last pick does not exist and is
    // ignored, so the expected folder is the one from the row above; the order of the rows
    // matters.
    const Case cases[] = { { music, music.getChildFile ("TessarinContent") },
                           { named, named },
                           { named, named },
                           { models.folder.getChildFile ("not there"), named } };
    for (const auto& c : cases)
    {
        stage.view.folderPicked (c.picked);
        EXPECT_EQ (stage.view.getChosenFolder(), c.proposed.getFullPathName()) << c.picked.getFullPathName();
        EXPECT_EQ (stage.view.getPathLabel().getText(), c.proposed.getFullPathName());
        EXPECT_EQ (pathColour (stage.view), juce::Colour (settingsLight));
        EXPECT_TRUE (stage.view.getSaveButton().isEnabled());
        if (c.picked == music)
            stage.picture ("browser-settings-valid");
    }
    // Still set here although the folder chosen last, Disk/TessarinContent, is already on the
    // disk, so the flag does not mean that the chosen folder is missing.
    EXPECT_TRUE (stage.view.isCreatePending());
    EXPECT_EQ (models.browserSettings->mainContentFolder.getValue().toString(), missing.getFullPathName())
        << "only Save stores the folder";
}

TEST (BrowserSettingsView, SaveCreatesStoresInstallsAndLoadsTheFolder)
{
    BrowserModels models;
    models.browserSettings->mainContentFolder.setValue ({}, nullptr);
    // Switched on beforehand so that the test can see the save switch it off.
    models.browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);
    const auto music = models.folder.getChildFile ("Music");
    music.createDirectory();

    SettingsStage stage (models, false);
    stage.view.folderPicked (music);
    const auto chosen = music.getChildFile ("TessarinContent");
    // Picking only proposes the subfolder; nothing is made on the disk before Save.
    ASSERT_FALSE (chosen.exists());
    // The button acts on its toggle state being set with notification, so no mouse event is
    // needed.
    stage.view.getSaveButton().setToggleState (true, true, nullptr);

    EXPECT_TRUE (chosen.isDirectory());
    // The setting holds forward slashes on every platform: a Windows path such as
    // C:\Music\TessarinContent is stored as C:/Music/TessarinContent, and a path without
    // backslashes is unchanged.
    EXPECT_EQ (models.browserSettings->mainContentFolder.getValue().toString(), chosen.getFullPathName().replaceCharacter ('\\', '/'));
    EXPECT_FALSE (models.browserSettings->mainContentFolder.getValue().toString().containsChar ('\\'));
    // Comparing the whole list checks the order too: the map is installed first and opened second,
    // with nothing else asked of the installer.
    EXPECT_EQ (stage.installs, juce::StringArray (juce::String ("install " + chosen.getFullPathName()), juce::String ("open")));
    EXPECT_FALSE (static_cast<bool> (models.browserSettings->showMustHaveSettingsPanel.getValue()));
    EXPECT_EQ (stage.done, 1);

    const auto settingsFile = model::BrowserSettings::getSettingsFile (platform::getVendorDataFolder());
    ASSERT_TRUE (settingsFile.existsAsFile());
    EXPECT_TRUE (settingsFile.isAChildOf (models.folder.get())) << "no real settings folder is touched";
    // A second settings object reads the file back, which proves what was written and not just
    // what the first object holds in memory.
    model::BrowserSettings reread;
    juce::String error;
    reread.loadFromFile (error, platform::getVendorDataFolder());
    EXPECT_EQ (error, "");
    EXPECT_EQ (reread.getContentFolder(), chosen);

    EXPECT_TRUE (waitForContent (models)) << "a folder without a database is scanned";
    EXPECT_EQ (models.browser->getContentFolder(), chosen.getFullPathName());
}

TEST (BrowserSettingsView, SaveScansEvenWhenTheOldFolderHasVanished)
{
    BrowserModels models;
    // This folder is never created, so the load below leaves the state at contentNotLoadedYet and
    // a later loaded state must come from the save.
    models.browserSettings->mainContentFolder.setValue (models.folder.getChildFile ("vanished").getFullPathName(), nullptr);
    models.browser->loadContentDatabase();
    ASSERT_EQ (browserStateOf (models), model::BrowserModel::contentNotLoadedYet);

    SettingsStage stage (models, true);
    stage.view.folderPicked (models.folder.get());
    stage.view.save();
    EXPECT_TRUE (waitForContent (models));

    // Saving the same folder again reads it again and installs again.
    SettingsStage again (models, true);
    // No folder is picked here: the view saves the one it opened with, which the first stage
    // stored.
    again.view.save();
    // One install and one open, both from this save, as the stage has its own log.
    EXPECT_EQ (again.installs.size(), 2);
    EXPECT_TRUE (waitForContent (models));
}

TEST (BrowserSettingsView, FailuresAreShownAndCancelDropsThePick)
{
    BrowserModels models;
    SettingsStage stage (models, true);
    ASSERT_NE (stage.view.getCancelButton(), nullptr);
    // Remembered because the setting is pointed at a blocked path below and then put back.
    const auto stored = models.browserSettings->mainContentFolder.getValue().toString();

    // A file stands where the folder should be made: the folder cannot be created.
    const auto blocker = models.folder.getChildFile ("Blocked");
    ASSERT_TRUE (blocker.create().wasOk());
    models.browserSettings->mainContentFolder.setValue (blocker.getChildFile ("TessarinContent").getFullPathName(), nullptr);
    {
        SettingsStage failing (models, true);
        // Called directly, since a stored folder that does not exist leaves the Save button
        // disabled. The save has to create the folder, and that cannot work below a plain file.
        failing.view.save();
        EXPECT_TRUE (failing.stage.dialog().isVisible());
        EXPECT_TRUE (failing.installs.isEmpty());
        // A folder that cannot be made ends the save early: no install, no done call, and the
        // stored path stays as it was.
        EXPECT_EQ (failing.done, 0);
        EXPECT_EQ (models.browserSettings->mainContentFolder.getValue().toString(),
                   blocker.getChildFile ("TessarinContent").getFullPathName());
    }
    models.browserSettings->mainContentFolder.setValue (stored, nullptr);
    stage.view.folderPicked (models.folder.get());
    // Makes sure the pick differs from the stored folder, or the check after Cancel would prove
    // nothing.
    ASSERT_NE (stage.view.getChosenFolder(), juce::File (stored).getFullPathName());

    // Cancel forgets the pick and closes; nothing is stored.
    models.browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);
    stage.view.getCancelButton()->setToggleState (true, true, nullptr);
    EXPECT_EQ (stage.view.getChosenFolder(), juce::File (stored).getFullPathName());
    EXPECT_FALSE (static_cast<bool> (models.browserSettings->showMustHaveSettingsPanel.getValue()));
    EXPECT_EQ (models.browserSettings->mainContentFolder.getValue().toString(), stored);

    // The settings file cannot be written: the folder is used, and the user is told.
    const auto vendor = platform::getVendorDataFolder();
    vendor.getParentDirectory().createDirectory();
    // The vendor folder is replaced by a file of the same name, so no settings file can be created
    // beneath it.
    vendor.deleteRecursively();
    ASSERT_TRUE (vendor.create().wasOk());
    SettingsStage unwritable (models, true);
    unwritable.view.save();
    EXPECT_TRUE (unwritable.stage.dialog().isVisible());
    // Unlike the blocked folder above, this failure does not stop the save: done is called once,
    // and install and open both run.
    EXPECT_EQ (unwritable.done, 1);
    EXPECT_EQ (unwritable.installs.size(), 2);
    unwritable.picture ("browser-settings-unwritable");
}

TEST (BrowserSettingsView, ABuiltInMapThatCannotBeInstalledIsSaidWithItsReason)
{
    BrowserModels models;
    SettingsStage stage (models, false);
    const auto reason = juce::String ("Could not install map file\nCould not write Tessarin_Quarn_Map_001.qnmap2: disk full");
    // Replaces the stage's installer but writes to the same log, so the install is still counted
    // there.
    stage.view.setContentInstaller (std::make_unique<RecordingInstaller> (stage.installs, reason));
    stage.view.folderPicked (models.folder.get());
    stage.view.save();

    // The single entry is the install; a non-empty answer keeps the open from following.
    EXPECT_EQ (stage.installs.size(), 1) << "a map that is not there is not opened";
    EXPECT_EQ (stage.done, 1) << "the folder is used all the same";
    ASSERT_TRUE (stage.stage.dialog().isVisible()) << "the empty map is explained";
    const auto text = stage.stage.dialog().getMessageLabel().getText();
    EXPECT_TRUE (text.contains (reason)) << text;
    EXPECT_TRUE (text.contains ("map")) << text;
    // As wide as the editor that shows it.
    stage.stage.setSize (1200, 600);
    // Brings the message box to its final state, so the picture does not catch it halfway.
    stage.stage.finishAnimations();
    quarn_test::writePicture (quarn_test::renderComponent (stage.stage, stage.stage.getWidth(), stage.stage.getHeight()),
                              "browser-settings-map-not-installed");
}

TEST (BrowserSettingsView, LaysOutItsControlsInsideItsBounds)
{
    BrowserModels models;
    for (const bool closable : { true, false })
    {
        SettingsStage stage (models, closable);
        // Less tall than the 600 the stage gives it, so the controls have to fit into 400.
        stage.view.setBounds (0, 0, closable ? view::BrowserSettingsView::defaultWidth : 600, 400);
        const auto area = stage.view.getLocalBounds();
        for (auto* child : stage.view.getChildren())
        {
            // Hidden children are skipped, as their bounds do not affect what the user sees.
            if (child->isVisible())
            {
                EXPECT_TRUE (area.contains (child->getBounds())) << closable << " " << child->getTitle();
            }
        }
        // A long path must not run underneath the Save button.
        EXPECT_FALSE (stage.view.getSaveButton().getBounds().intersects (stage.view.getPathLabel().getBounds()));
        auto section = stage.view.getHelpSection();
        ASSERT_NE (section, nullptr);
        stage.picture (closable ? "browser-settings-panel" : "browser-settings-welcome");
    }
}
