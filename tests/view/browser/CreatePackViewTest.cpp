/*
 * Drives the pack-creation form inside a browser panel over real kit folders, and checks the view,
 * its model and the files a save leaves on disk. Opening puts a form model under the browser
 * model, and the panel answers by showing the view, whose fields, thumbnail box and photo button
 * write back into that model. Decoding, photo requests and saving end later than the call that
 * starts them, so the tests pump messages until a busy state ends before they read results. A
 * finished save closes the form, while a failed one leaves it open under a message box.
 */
#include "BrowserFixture.h"
#include "model/content/PackFormFixtures.h"

#include "model/content/BrowserCreatePackModel.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "online/UserAccount.h"
#include "view/browser/BrowserCreatePackThumbnailOverlay.h"
#include "view/browser/BrowserCreatePackView.h"
#include "view/browser/BrowserView.h"
#include "view/browser/TreeItem_Folder.h"
#include "data/BackgroundJob.h"
#include "model/content/ExpansionInstaller.h"

#include <atomic>
#include <thread>

using browser_test::BrowserModels;

namespace
{
/** A browser panel over a content folder of real Hydrogen kits, with the photo service on
    this machine. */
struct PackForm : public ::testing::Test
{
    // The kits have to be on disk before rebuildContent scans them, since folderNode looks them up
    // in the scanned tree. A failed assertion here makes GoogleTest skip the test body, so no test
    // runs with a null panel.
    void SetUp() override
    {
        ASSERT_TRUE (browser_test::hydrogenKits.isDirectory());
        const auto user = models.content.getChildFile ("User");
        models.writeRealKit (user.getChildFile ("Acoustic"), "GM Rock", browser_test::realSamples ("GMRockKit", 6));
        models.writeRealKit (user.getChildFile ("Electronic"), "Hard Electro", browser_test::realSamples ("HardElectro1", 4));
        ASSERT_TRUE (models.rebuildContent());

        model::setPhotoServiceSettings (service.settings());
        stage.setSize (420, 760);
        panel = std::make_unique<view::BrowserView> (*models.application, *models.browser, account);
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 420, 760);
        stage.finishAnimations();
    }

    // Runs even after a SetUp that stopped early, when panel is still null and reset does nothing.
    // The photo settings are set through a free function, not on the panel, so they are put back
    // to defaults for the tests that follow.
    void TearDown() override
    {
        panel.reset();
        model::setPhotoServiceSettings ({});
    }

    juce::ValueTree folderNode (const juce::String& name) const
    {
        return BrowserModels::findNode (models.browser->getContentTree(), "Folder", name);
    }

    // Skips the menu and asks the model directly. The name serves twice, as the path below User
    // and as the name of the tree node, so it must be a folder that SetUp wrote and scanned.
    model::BrowserCreatePackModel* openForm (const juce::String& folder = "Acoustic")
    {
        return model::BrowserCreatePackModel::openFor (*models.browser, models.content.getChildFile ("User/" + folder), folderNode (folder));
    }

    // Dereferences without a check, so the form must be open. Where it may have closed, test
    // getCreatePackView() for null first.
    view::BrowserCreatePackView& form() const { return *panel->getCreatePackView(); }
    model::BrowserCreatePackModel* formModel() const { return models.browser->getChildOfType<model::BrowserCreatePackModel>(); }

    // Calls the handlers on the component itself, at its centre, so neither hit testing nor
    // anything lying on top plays a part.
    static void click (juce::Component& c)
    {
        const auto at = toolkit_test::centreOf (c);
        c.mouseDown (toolkit_test::mouseEvent (c, at));
        c.mouseUp (toolkit_test::mouseEvent (c, at));
    }

    // A form that has closed counts as idle too, and that test must come first because form()
    // would dereference null. Callers that need the form still open have to check for it
    // afterwards.
    bool waitUntilIdle() const
    {
        return quarn_test::pumpUntil ([this] { return panel->getCreatePackView() == nullptr || ! form().isBusy(); }, 20000);
    }

    // Messages are pumped first because handling them can start animations, which are then run to
    // their end so that the snapshot shows a resting state.
    juce::Image settle (juce::Component& c)
    {
        quarn_test::pumpMessages (40);
        stage.finishAnimations();
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** Fills every value but the thumbnail. */
    void fillForm (const juce::File& output)
    {
        auto& view = form();
        // The synchronous notification runs the field's listeners inside setText, so the model
        // holds the value on return and no pumping is needed.
        view.getPackNameField().setText ("Night Drive", juce::sendNotificationSync);
        view.getAuthorField().setText ("Ana Ruiz", juce::sendNotificationSync);
        view.getGenresField().setText ("House,Techno", juce::sendNotificationSync);
        // The folder must exist before it is picked, because Save stays off for an output folder
        // that is missing.
        output.createDirectory();
        view.outputFolderPicked (output);
    }

    // Members are destroyed in reverse order: the panel goes before the stage, account and models
    // it was built on, and the photo service goes last.
    pack_form_test::PhotoService service;
    BrowserModels models;
    online::UserAccount account;
    browser_test::DialogStage stage;
    std::unique_ptr<view::BrowserView> panel;
};
} // namespace

// Opens the form by the folder row's menu and by the model, then closes it by Cancel and by the
// header. The models are counted as well as the view, because a closed form must leave no model
// behind.
TEST_F (PackForm, TheFolderMenuOpensTheFormOverThePanelAndCancelTwiceRemovesItOnce)
{
    {
        auto& explorer = panel->getExplorer();
        auto* item = browser_test::reveal (explorer, folderNode ("Acoustic"));
        ASSERT_NE (item, nullptr);
        explorer.getTree().scrollToKeepItemVisible (item);
        // The tree makes a row component only once its item is in view and messages have run,
        // hence the scroll and the wait before the row is used.
        ASSERT_TRUE (quarn_test::pumpUntil ([item] { return item->getRowComponent() != nullptr; }));
        auto* row = dynamic_cast<view::TreeItem_Folder*> (item->getRowComponent());
        ASSERT_NE (row, nullptr);
        // Passes the menu's item id to the row's handler, so no pop-up has to be opened.
        row->menuItemChosen (view::TreeItem_Folder::createExpansion);
    }

    ASSERT_NE (formModel(), nullptr);
    ASSERT_NE (panel->getCreatePackView(), nullptr);
    EXPECT_EQ (form().getBounds(), panel->getLocalBounds());
    EXPECT_EQ (formModel()->inputFolder.getValue().toString(), models.content.getChildFile ("User/Acoustic").getFullPathName());
    EXPECT_EQ (form().getPackNameField().getText(), "Acoustic");
    EXPECT_TRUE (models.launched.isEmpty());

    // Opening another folder's form replaces the first: one form at a time.
    openForm ("Electronic");
    EXPECT_EQ (models.browser->getChildrenOfType<model::BrowserCreatePackModel>().size(), 1u);
    EXPECT_EQ (form().getPackNameField().getText(), "Electronic");

    // Counted before the clicks: if the second Cancel removed another child group, the count would
    // drop by two instead of one.
    const auto children = models.browser->getNumChildGroups();
    click (form().getCancelButton());
    click (form().getCancelButton());
    // Closing waits for the message loop, so the view outlives both clicks and the second one
    // still reaches a live button. The pumping below lets the removal happen.
    EXPECT_NE (panel->getCreatePackView(), nullptr);
    quarn_test::pumpMessages (50);
    EXPECT_EQ (panel->getCreatePackView(), nullptr);
    EXPECT_EQ (models.browser->getNumChildGroups(), children - 1);
    EXPECT_EQ (formModel(), nullptr);

    // The header's close button closes it the same way.
    openForm();
    form().getHeader().getCloseButton()->pressFromCaption();
    quarn_test::pumpMessages (50);
    EXPECT_EQ (panel->getCreatePackView(), nullptr);
}

TEST_F (PackForm, GenresAreDeduplicatedTrimmedAndCappedAtThree)
{
    openForm();
    // Duplicates are compared before trimming and without regard to case. In the first entry
    // "house " with its trailing space differs from "house", so both stay and look alike once
    // trimmed, and the cap of three then drops Pop and Rock. "Dub,dub,DUB" shrinks to its first
    // spelling.
    const std::pair<const char*, const char*> cases[] {
        { "house, Techno,house , ,Pop,Rock", "house,Techno,house" },
        { "a,,b", "a,b" },
        { "Dub,dub,DUB", "Dub" },
        { " , ,", "" },
        { "One,Two,Three,Four", "One,Two,Three" },
    };
    for (const auto& [typed, expected] : cases)
    {
        SCOPED_TRACE (typed);
        form().getGenresField().setText (typed, juce::sendNotificationSync);
        // The field rewrites its own text while it handles the change, so field and model end up
        // with the same cleaned string.
        EXPECT_EQ (form().getGenresField().getText(), expected);
        EXPECT_EQ (formModel()->genres.getValue().toString(), expected);
    }
    // The model still holds the last entry of the table, where Four was cut off.
    EXPECT_EQ (formModel()->getGenreList().joinIntoString ("|"), "One|Two|Three");
}

TEST_F (PackForm, EntryFieldsTakeOnlyTheirCharactersUpToThirtySix)
{
    openForm();
    struct Case
    {
        juce::Label& field;
        juce::String typed, kept;
    };
    // A character outside the set is dropped and the rest is kept, so "Zoë <x>" becomes "Zo x"
    // instead of being refused. The last case cuts 37 letters to 36.
    const Case cases[] {
        { form().getPackNameField(), "a:b.c/d\\e|f?g*h", "abcdefgh" },
        { form().getPackNameField(), "Kit - [One]_(2) {x}", "Kit - [One]_(2) {x}" },
        { form().getAuthorField(), " -={}[];:,.?!@#$%^&*()_+|\\/~", " -={}[];:,.?!@#$%^&*()_+|\\/~" },
        { form().getAuthorField(), "Zoë <x>", "Zo x" },
        { form().getGenresField(), juce::String::repeatedString ("g", 37), juce::String::repeatedString ("g", 36) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Several cases share a field, and text left from the one before would stay in the editor
        // beside the inserted text.
        c.field.setText ({}, juce::sendNotificationSync);
        c.field.showEditor();
        auto* editor = c.field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Typed through the open editor, as the limits on characters and length apply to what is
        // entered there.
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.kept);
        // Passing false keeps the editor's content, which commits it to the label. The model check
        // after the loop relies on that and sees the second pack name, the last one typed.
        c.field.hideEditor (false);
    }
    EXPECT_EQ (formModel()->packName.getValue().toString(), "Kit - [One]_(2) {x}");
    EXPECT_EQ (view::BrowserCreatePackView::getAllowedCharacters (true).length(), 26 * 2 + 10 + 21);
    EXPECT_EQ (view::BrowserCreatePackView::getAllowedCharacters (false).length(), 26 * 2 + 10 + 28);
}

TEST_F (PackForm, SaveWaitsForEveryValueAndBuildsTheInstallerBesideTheMessageThread)
{
    auto* packModel = openForm();
    const auto output = models.folder.getChildFile ("Desktop");
    fillForm (output);
    EXPECT_EQ (form().getOutputPathLabel().getText(), output.getFullPathName());
    // Name, author, genres and output folder are set, so the missing thumbnail is what holds Save
    // back.
    EXPECT_FALSE (form().getSaveButton().isEnabled());

    // A 640 by 480 picture is stretched to the thumbnail's square.
    const auto picture = pack_form_test::writePng (models.folder.getChildFile ("wide.png"), 640, 480, juce::Colours::orange);
    ASSERT_TRUE (form().getThumbnailOverlay().loadFile (picture));
    // loadFile returns before the picture is decoded, and the model's thumbnail may be read only
    // after this wait.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! form().getThumbnailOverlay().isDecoding(); }));
    EXPECT_EQ (packModel->thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_FALSE (form().getThumbnailOverlay().isShowingPlaceholder());
    EXPECT_TRUE (form().getSaveButton().isEnabled());

    // Without an existing output folder there is nothing to save into.
    packModel->outputFolder.setValue (models.folder.getChildFile ("missing").getFullPathName(), nullptr);
    // The button follows changes made in the model as well as in the fields, and does so at once,
    // with no messages pumped in between.
    EXPECT_FALSE (form().getSaveButton().isEnabled());
    packModel->outputFolder.setValue (output.getFullPathName(), nullptr);

    form().save();
    // The busy state is set before save() returns, so Save is already off when the next click
    // could arrive.
    EXPECT_TRUE (form().isBusy());
    EXPECT_FALSE (form().getSaveButton().isEnabled());
    // The form closes itself when the package is done. Do not use packModel after this point, as
    // its model leaves the browser together with the form.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return panel->getCreatePackView() == nullptr; }, 20000));
    quarn_test::pumpMessages (50);
    EXPECT_EQ (formModel(), nullptr);

    const auto packages = output.findChildFiles (juce::File::findFiles, false, "*.exw");
    ASSERT_EQ (packages.size(), 1);
    EXPECT_TRUE (packages[0].getFileName().startsWith ("TESExpansion_Night Drive_"));
    ASSERT_EQ (models.launched.size(), 1);
    // The command is recorded in models.launched. The expected text is the Linux one, so this
    // check is tied to that platform.
    EXPECT_EQ (models.launched[0], "xdg-open " + output.getFullPathName());

    juce::ZipFile zip (packages[0]);
    // Entries count from 0, so the metadata must be the second one in the archive. The caller owns
    // the stream, and it reads through zip, so it is declared after zip in order to be destroyed
    // before it.
    const std::unique_ptr<juce::InputStream> json (zip.createStreamForEntry (1));
    const auto metadata = juce::JSON::parse (json->readEntireStreamAsString());
    EXPECT_EQ (metadata["author"][0]["name"].toString(), "Ana Ruiz");
    // The text "House,Techno" is stored as an array, which puts Techno at index 1.
    EXPECT_EQ (metadata["genres"][1].toString(), "Techno");
}

// Parks a save inside its read of one sample, closes the form or the whole browser, and checks
// that the close came back while the save was still parked. Only then is the save let go, and the
// output folder must stay empty.
TEST_F (PackForm, ClosingTheFormOrTheBrowserWhileItSavesReturnsAtOnceAndLeavesNoPackage)
{
    struct Case
    {
        const char* name;
        std::function<void (PackForm&)> close;
    };
    // The browser case destroys the panel and has to come last, as the loop needs a panel to open
    // a form in. The cancel case pumps messages because that close is deferred.
    const std::vector<Case> cases {
        { "the form's cancel button",
          [] (PackForm& f)
          {
              click (f.form().getCancelButton());
              // A failure here leaves the lambda but not the test, so the loop below still joins
              // its thread.
              ASSERT_TRUE (quarn_test::pumpUntil ([&f] { return f.panel->getCreatePackView() == nullptr; }));
          } },
        { "the browser", [] (PackForm& f) { f.panel.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (panel, nullptr) << "closing the browser comes last";
        openForm();
        // Each case has its own output folder, so files left by one cannot show up in the check of
        // the other.
        const auto output = models.folder.getChildFile (juce::String ("Desktop ") + c.name);
        fillForm (output);
        ASSERT_TRUE (form().getThumbnailOverlay().loadFile (pack_form_test::writePng (models.folder.getChildFile ("t.png"), 50, 50, juce::Colours::red)));
        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! form().getThumbnailOverlay().isDecoding(); }));

        // The save stops before reading one sample until it is let go, which only this test does.
        const auto stuck = models.content.getChildFile ("User/Acoustic/Stuck.wav");
        ASSERT_TRUE (stuck.replaceWithText ("RIFF"));
        juce::WaitableEvent reached, release;
        // Declared after the two events it captures by reference, so the hook is gone before they
        // are. Files other than the held one pass straight through.
        const model::ScopedPackagingReadHook hold ([&] (const juce::File& file)
                                                   {
                                                       if (file == stuck)
                                                       {
                                                           reached.signal();
                                                           // The limit keeps a lost signal from hanging the
                                                           // run. It must stay longer than the watchdog's
                                                           // 20000, or the hold could end by itself and let a
                                                           // waiting close return with the flag still false.
                                                           release.wait (60000);
                                                       }
                                                   });

        form().save();
        // Blocks without pumping messages, so it passes only if the save reaches the sample with
        // no help from the message loop.
        ASSERT_TRUE (reached.wait (20000)) << "the save never reached the held sample";
        if (&c == &cases.front())
            quarn_test::writePicture (form().createComponentSnapshot (form().getLocalBounds()), "browser-pack-form-saving");

        // Should the close wait for the save, only this would end the wait, and the check below fails.
        std::atomic<bool> releasedByWatchdog { false };
        juce::WaitableEvent closed;
        // Turns a close that hangs into a failed check: after 20000 without closed being
        // signalled, it sets the flag and lets the save go on, which frees the close.
        std::thread watchdog ([&]
                              {
                                  if (! closed.wait (20000))
                                  {
                                      // Set before the release, so a close that had to be freed
                                      // cannot return and be checked while the flag is still
                                      // false.
                                      releasedByWatchdog = true;
                                      release.signal();
                                  }
                              });
        // Nothing between the start of the watchdog and its join may return from the test, because
        // destroying a joinable std::thread ends the process.
        c.close (*this);
        EXPECT_FALSE (releasedByWatchdog.load()) << "the close waited for the save";
        closed.signal();
        watchdog.join();
        release.signal();

        // The released save still has to wind down on its own thread. Looking at the folder before
        // that could miss a file written late.
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        quarn_test::pumpMessages (50);
        // The recursive search for any name also catches a partly written file or one in a
        // subfolder.
        EXPECT_TRUE (output.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
        EXPECT_TRUE (models.launched.isEmpty());
        // Removed so that the next case starts from the folder as SetUp left it.
        stuck.deleteFile();
    }
}

TEST_F (PackForm, ASaveThatFailsSaysWhyAndKeepsTheForm)
{
    auto* packModel = openForm();
    fillForm (models.folder.getChildFile ("Desktop"));
    ASSERT_TRUE (form().getThumbnailOverlay().loadFile (pack_form_test::writePng (models.folder.getChildFile ("t.png"), 50, 50, juce::Colours::red)));
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! form().getThumbnailOverlay().isDecoding(); }));

    // The content node goes stale: the installer refuses it.
    packModel->folderNode = juce::ValueTree ("DrumKit");
    form().save();
    ASSERT_TRUE (waitUntilIdle());
    // waitUntilIdle also succeeds for a closed form, so the form's presence needs its own check
    // before form() is used again.
    ASSERT_NE (panel->getCreatePackView(), nullptr);
    EXPECT_TRUE (stage.dialog().isVisible());
    // The message joins a fixed first line to the installer's own reason on the second.
    EXPECT_EQ (stage.dialog().getMessageLabel().getText(), "Could not create the Pack Installer.\nInvalid content model.");
    // The values survive the failure, so the user can try again without filling the form in anew.
    EXPECT_TRUE (form().getSaveButton().isEnabled());
    EXPECT_TRUE (models.launched.isEmpty());
}

// Follows the thumbnail from a photo to a file and then to a failed photo. The credit and both
// photo addresses belong to the photo, so they must go as soon as another picture takes its place.
TEST_F (PackForm, RandomPhotosFillTheCreditAndFileThumbnailsClearIt)
{
    auto* packModel = openForm();
    click (form().getRandomPhotoButton());
    EXPECT_TRUE (form().isBusy());
    EXPECT_FALSE (form().getRandomPhotoButton().isEnabled());
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (packModel->thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    EXPECT_FALSE (form().getThumbnailOverlay().isShowingPlaceholder());
    // False leaves out the query and compares the bare page. The download location is read with
    // true, since its fit parameter is part of what must be kept.
    EXPECT_EQ (packModel->thumbnailSourcePage.toString (false), "https://photos.example/p");
    EXPECT_TRUE (packModel->thumbnailDownloadLocation.toString (true).startsWith ("https://api.photos.example/download?fit=crop"));
    const auto& links = form().getPhotoCredit().getLinks();
    // The links come in the order photographer, service, photo page. The first two carry the
    // referral query with the application's name, its space encoded as %20, and the photo page has
    // none.
    ASSERT_EQ (links.size(), 3u);
    EXPECT_EQ (links[0].url, "https://photos.example/@u?utm_source=Tessarin%20Quarn&utm_medium=referral");
    EXPECT_EQ (links[1].url, "https://unsplash.example?utm_source=Tessarin%20Quarn&utm_medium=referral");
    EXPECT_EQ (links[2].url, "https://photos.example/p");
    EXPECT_TRUE (form().getPhotoCredit().getEditor().getText().contains ("P0"));

    const auto picture = pack_form_test::writePng (models.folder.getChildFile ("file.png"), 64, 64, juce::Colours::blue);
    ASSERT_TRUE (form().getThumbnailOverlay().loadFile (picture));
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! form().getThumbnailOverlay().isDecoding(); }));
    EXPECT_TRUE (form().getPhotoCredit().getEditor().getText().isEmpty());
    EXPECT_TRUE (packModel->thumbnailSourcePage.isEmpty());
    EXPECT_TRUE (packModel->thumbnailDownloadLocation.isEmpty());

    // Photo 1 is no picture: the failure clears the thumbnail back to the placeholder.
    click (form().getRandomPhotoButton());
    ASSERT_TRUE (waitUntilIdle());
    // The file thumbnail loaded just before is gone as well: a failed photo does not fall back to
    // the previous picture.
    EXPECT_FALSE (packModel->thumbnail.isValid());
    EXPECT_TRUE (form().getThumbnailOverlay().isShowingPlaceholder());
    EXPECT_FALSE (form().getSaveButton().isEnabled());
    EXPECT_EQ (stage.dialog().getMessageLabel().getText(), "Could not get random image from Unsplash.\nBad image data");
}

TEST_F (PackForm, TheCreditKeepsOnlySecureLinksAndNeverOpensATagFromTheName)
{
    const model::UnsplashClient client ({ {}, "https://unsplash.example", {} }, "Tessarin Quarn", {}, {});
    model::UnsplashPhotoInfo info;
    // Each field of info holds something the credit must not pass on: markup in the name, a page
    // without https, and a quotation mark that would end the link's attribute and begin an onclick
    // one.
    info.photographerName = "<a href=\"javascript:x\">Eve</a>";
    info.photographerPage = juce::URL ("http://photos.example/@eve");
    info.photoPage = juce::URL ("https://photos.example/p\"onclick=\"x");
    const auto credit = view::BrowserCreatePackView::makePhotoCredit (info, client);
    // Looks for the opened tag, not for the word, so the name may still appear as plain text.
    EXPECT_FALSE (credit.contains ("<a href=\"javascript"));
    EXPECT_FALSE (credit.contains ("http://"));
    EXPECT_FALSE (credit.contains ("onclick"));

    view::html::GSiHtmlTextEdit shown;
    shown.setHtmlText (credit);
    // Parsing the credit as the form would counts what can be clicked: of the three links a normal
    // photo gets, only the service's own remains.
    ASSERT_EQ (shown.getLinks().size(), 1u);
    EXPECT_TRUE (shown.getLinks()[0].url.startsWith ("https://unsplash.example"));
}

TEST_F (PackForm, TheDropBoxTakesTheFirstPictureItCanReadAndFadesItsOutline)
{
    openForm();
    auto& box = form().getThumbnailOverlay();
    // The ending is compared without its dot and without regard to case, so "imagexpng" and
    // "A.JPEG" both count. This is a check of names alone; none of these paths has to exist.
    const std::pair<juce::StringArray, bool> drags[] {
        { { "/p/a.gif" }, false },
        { { "/p/a.png", "/p/b.gif" }, true },
        { { "/p/A.JPEG" }, true },
        { { "/p/imagexpng" }, true },
        { { "/p/a.txt", "/p/b.bmp" }, false },
    };
    for (const auto& [files, interested] : drags)
        EXPECT_EQ (box.isInterestedInFileDrag (files), interested) << files.joinIntoString (";");

    int loaded = 0;
    data::CallbackHandles handles;
    box.onImageLoaded.addToHandleList (handles, [&loaded] (juce::Image&) { ++loaded; }, nullptr);

    const auto damaged = models.folder.getChildFile ("damaged.png");
    damaged.replaceWithText ("\x89PNG broken");
    const auto good = pack_form_test::writePng (models.folder.getChildFile ("good.png"), 120, 80, juce::Colours::green);
    const auto named = models.folder.getChildFile ("imagexpng");
    good.copyFileTo (named);
    // The drop is stricter than the hover check: imagexpng holds a good picture but is passed
    // over, and so is the relative path. That leaves damaged.png, which cannot be decoded, so
    // nothing is reported as loaded.
    box.filesDropped ({ named.getFullPathName(), "relative.png", damaged.getFullPathName() }, 0, 0);
    ASSERT_TRUE (quarn_test::pumpUntil ([&box] { return ! box.isDecoding(); }));
    EXPECT_EQ (loaded, 0);
    EXPECT_TRUE (box.isShowingPlaceholder());
    // The file is remembered although its decoding failed.
    EXPECT_EQ (box.getThumbnailFile(), damaged);

    // The damaged file now comes first, so the box has to go on to the next one to load a picture.
    box.filesDropped ({ damaged.getFullPathName(), good.getFullPathName() }, 0, 0);
    EXPECT_TRUE (box.isShowingPlaceholder()) << "the placeholder stays until the picture is decoded";
    ASSERT_TRUE (quarn_test::pumpUntil ([&box] { return ! box.isDecoding(); }));
    EXPECT_EQ (loaded, 1);
    EXPECT_FALSE (box.isShowingPlaceholder());
    EXPECT_EQ (box.getChooserStartFolder(), models.folder.get());

    // The chooser starts in the folder of the current thumbnail. For a file that does not exist it
    // gets an empty File instead.
    box.setThumbnailFile (models.folder.getChildFile ("gone"));
    EXPECT_EQ (box.getChooserStartFolder(), juce::File());

    box.mouseEnter (toolkit_test::mouseEvent (box, { 5.0f, 5.0f }));
    // The tween is advanced by hand, which makes the result independent of the clock. The fade
    // takes 0.2, so 0.1 gives 0.5 and another 0.1 gives 1; after the exit a single 0.2 brings it
    // back to 0.
    box.getHoverTween().update (0.1f);
    EXPECT_NEAR (box.getHoverAmount(), 0.5f, 0.01f);
    box.getHoverTween().update (0.1f);
    EXPECT_FLOAT_EQ (box.getHoverAmount(), 1.0f);
    box.mouseExit (toolkit_test::mouseEvent (box, { 5.0f, 5.0f }));
    box.getHoverTween().update (0.2f);
    EXPECT_FLOAT_EQ (box.getHoverAmount(), 0.0f);
}

// Writes pictures of the form empty, hovered, with a photo credit and after a failed photo, for
// checking by eye.
TEST_F (PackForm, Pictures)
{
    openForm();
    quarn_test::writePicture (settle (*panel), "browser-pack-form-empty");

    auto& box = form().getThumbnailOverlay();
    box.mouseEnter (toolkit_test::mouseEvent (box, { 5.0f, 5.0f }));
    stage.finishAnimations();
    quarn_test::writePicture (settle (form()), "browser-pack-form-hover");
    box.mouseExit (toolkit_test::mouseEvent (box, { 5.0f, 5.0f }));

    fillForm (models.folder.getChildFile ("Desktop"));
    click (form().getRandomPhotoButton());
    ASSERT_TRUE (waitUntilIdle());
    quarn_test::writePicture (settle (*panel), "browser-pack-form-photo-credit");
    // fillForm leaves out the thumbnail, so it is the photo that completes the form and turns Save
    // on.
    EXPECT_TRUE (form().getSaveButton().isEnabled());

    click (form().getRandomPhotoButton());
    ASSERT_TRUE (waitUntilIdle());
    // The whole stage is drawn here, because the message box belongs to the stage and not to the
    // panel.
    quarn_test::writePicture (settle (stage), "browser-pack-form-photo-failed");
}
