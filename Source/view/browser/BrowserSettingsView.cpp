/*
 * Lets the user pick a content folder, checks it and puts it to use. The shared state is
 * chosenFolder: the stored settings, the folder chooser and offerFolder can each fill it, and
 * updateFolderState then derives folderValid, which colours the path and enables Save. Until
 * save() runs, a pick lives only in this view, with nothing created on disk or written to the
 * settings. save() works in a fixed order: create the folder, store its path, install the content,
 * load the database, report problems, hide the panel and call the done callbacks.
 */
#include "view/browser/BrowserSettingsView.h"

#include "audio/ControllerManager.h"
#include "data/BackgroundJob.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/SettingsFile.h"
#include "view/browser/BrowserIcons.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/CentreComponentsInArea.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/HelpItem.h"
#include "platform/AppDataFolders.h"

namespace view
{
namespace
{
constexpr int titleHeight = 20;
constexpr int iconSize = 70, iconGap = 10, iconTop = 50;
constexpr float labelFontHeight = 18.0f, pathFontHeight = 19.2f, titleFontHeight = 16.0f;
constexpr auto descriptionText = "Please set a location on disk for your Tessarin Quarn content.\n(eg. Maps, Drum Kits, Sequences)\n\n"
                                 "We recommend a similar location to where you store your samples.\nYou can change this later.";
constexpr auto requiredText = "* Required";
constexpr auto contentFolderChooserTitle = "Please select a location to create the Tessarin Content folder";

std::unique_ptr<juce::Drawable> makeCloseIcon()
{
    auto drawable = makeIcon (EmbeddedIcon::close);
    // A null icon is passed on as it is, so the caller has to cope with a button without a
    // drawing.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (style::colours::icon::fillKey));
    return drawable;
}

/** The nearest ancestor of a missing folder that exists, or none up to the root. */
juce::File nearestExistingAncestor (juce::File folder)
{
    while (! folder.isDirectory())
    {
        // With only /a on disk, /a/b/c goes to /a/b and then to /a, which is returned. The parent
        // of a root is the root itself, so without the comparison below a missing drive would loop
        // for ever.
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}
} // namespace

BrowserSettingsView::BrowserSettingsView (model::BrowserModel& browserModelToUse, model::BrowserSettings& settingsToUse,
                                          bool isClosable)
    : browserModel (browserModelToUse), browserSettings (settingsToUse), closable (isClosable),
      loopIcon (makeBrowserIcon (BrowserIcon::loop), false), drumKitIcon (makeBrowserIcon (BrowserIcon::drumKit), false),
      sequenceIcon (makeBrowserIcon (BrowserIcon::sequence), false)
{
    data::assertMessageThread();
    // An opaque component must paint all of its area, which is why paint() fills the full width
    // and height.
    setOpaque (true);

    if (closable)
    {
        closeButton = std::make_unique<IconButton> (makeCloseIcon(), "Close Browser Settings");
        closeButton->setTitle ("Close Browser Settings");
        closeButton->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover),
                                     juce::Colour (style::colours::icon::normal));
        closeButton->setToggleable (false);
        closeButton->updateColours();
        closeButton->addOnClick (handles, [this] (bool clicked)
                                 {
                                     if (clicked)
                                         hidePanel();
                                 });
        addAndMakeVisible (*closeButton);
    }

    for (auto* icon : { &loopIcon, &drumKitIcon, &sequenceIcon })
    {
        icon->setColour (1, juce::Colour (style::colours::text::primary));
        icon->setColour (0, juce::Colour (style::colours::text::dim));
        // The icons are decoration: clicks on them fall through to the panel.
        icon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*icon);
    }

    descriptionLabel.setText (descriptionText, juce::dontSendNotification);
    descriptionLabel.setFont (style::fonts::main (labelFontHeight));
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    descriptionLabel.setJustificationType (juce::Justification::centred);
    descriptionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (descriptionLabel);

    captionLabel.setText ("Content Folder", juce::dontSendNotification);
    captionLabel.setFont (style::fonts::main (labelFontHeight));
    captionLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (captionLabel);

    pathLabel.setFont (style::fonts::main (pathFontHeight));
    pathLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    pathLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    pathLabel.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::background::dark));
    // A long path is squeezed to as little as half its width before the label cuts it short.
    pathLabel.setMinimumHorizontalScale (0.5f);
    pathLabel.setTitle ("Content Folder path");
    addAndMakeVisible (pathLabel);

    browseButton.setTitle ("Set the content folder location");
    browseButton.setCornerRadius (4.0f);
    browseButton.addOnClick (handles, [this] (bool clicked)
                             {
                                 if (clicked)
                                     chooseFolder();
                             });
    addAndMakeVisible (browseButton);

    // Whether there is a Cancel button is decided once, here: without a usable folder there is
    // nothing to go back to. A folder saved later does not add the button to this instance, and
    // resized() lays out Save differently without it.
    if (browserSettings.getContentFolder().isDirectory())
    {
        cancelButton = std::make_unique<Button> ("Cancel", false, juce::String());
        cancelButton->setTitle ("Cancel");
        auto colours = cancelButton->getColours();
        colours.offFill = juce::Colour (style::colours::panel::body);
        colours.offOutline = colours.offText = juce::Colour (style::colours::text::primary);
        cancelButton->setColours (colours);
        cancelButton->addOnClick (handles, [this] (bool clicked)
                                  {
                                      if (! clicked)
                                          return;
                                      // Read the settings before hiding, so that the panel does
                                      // not show the abandoned pick when it next appears.
                                      refreshFromSettings();
                                      hidePanel();
                                  });
        addAndMakeVisible (*cancelButton);
    }

    saveButton.setTitle ("Save");
    saveButton.setEnabled (false);
    saveButton.addOnClick (handles, [this] (bool clicked)
                           {
                               if (clicked)
                                   save();
                           });
    addAndMakeVisible (saveButton);

    // This has to follow the setEnabled (false) above, which would otherwise override the state
    // worked out from the stored folder.
    refreshFromSettings();
    // The change from an empty size makes JUCE call resized(), so the optional buttons must exist
    // by now to be placed.
    setSize (300, 1);
}

BrowserSettingsView::~BrowserSettingsView()
{
    // The button handlers capture this, so they go first, while the members they use are still
    // alive.
    handles.clear();
    chooser.reset();
}

void BrowserSettingsView::setContentInstaller (std::unique_ptr<model::EmbeddedContentInstallerBase> installer)
{
    contentInstaller = std::move (installer);
}

// The callback runs at the end of a save(), even one that reported problems. It does not run when
// save() gives up because the folder is missing and cannot be created, nor on Cancel or close.
void BrowserSettingsView::addOnDone (data::CallbackHandles& callerHandles, std::function<void()> callback)
{
    doneCallbacks.addToHandleList (callerHandles, std::move (callback), nullptr);
}

void BrowserSettingsView::refreshFromSettings()
{
    const auto stored = browserSettings.mainContentFolder.getValue().toString();
    // A folder found by the settings replaces the current choice, and an empty setting clears it.
    // When the setting holds text but yields no folder, chosenFolder keeps its value.
    if (const auto folder = browserSettings.getContentFolder(); folder != juce::File())
        chosenFolder = folder.getFullPathName();
    else if (stored.isEmpty())
        chosenFolder = {};

    // The label gets the stored text first because updateFolderState() replaces it only when
    // chosenFolder is empty, and then with the "required" note.
    pathLabel.setText (stored, juce::dontSendNotification);
    updateFolderState();
}

void BrowserSettingsView::updateFolderState()
{
    if (chosenFolder.isNotEmpty())
    {
        const juce::File folder (chosenFolder);
        // A missing folder counts as valid only after a pick or an offer. A picked
        // /music/TessarinContent passes if /music exists, since just the last level is to be made;
        // an offered one passes without that check. A stored folder that has since vanished, with
        // nothing pending, fails and is shown in the alert colour.
        folderValid = folder.isDirectory() || folder.isRoot()
                      || (createPending && (offered || folder.getParentDirectory().isDirectory()));
        pathLabel.setColour (juce::Label::textColourId, juce::Colour (folderValid ? style::colours::text::primary : style::colours::accent::alert));
        setBrowseOutline (juce::Colours::transparentBlack);
    }
    else
    {
        pathLabel.setText (requiredText, juce::dontSendNotification);
        pathLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
        setBrowseOutline (juce::Colour (style::colours::accent::attention));
        folderValid = false;
    }

    saveButton.setEnabled (folderValid);
    repaint();
}

void BrowserSettingsView::chooseFolder()
{
    // Start as near to the current choice as the disk allows: the proposed subfolder often does
    // not exist yet, so its closest existing ancestor is used. If there is no such place and no
    // music folder, start stays empty.
    juce::File start;
    if (chosenFolder.isNotEmpty())
        start = nearestExistingAncestor (juce::File (chosenFolder));
    else if (const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory); music.isDirectory())
        start = music;

    // launchAsync returns at once, so the chooser has to be a member to outlive this call. Opening
    // another one replaces it.
    chooser = std::make_unique<juce::FileChooser> (contentFolderChooserTitle, start, "*");
    // The answer may come after the view is deleted; the SafePointer then reads as null and the
    // result is dropped.
    const auto safeThis = juce::Component::SafePointer<BrowserSettingsView> (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              if (safeThis == nullptr)
                                  return;
                              const auto results = finished.getResults();
                              // A cancelled chooser gives no results, and the earlier choice
                              // stays.
                              if (! results.isEmpty())
                                  safeThis->folderPicked (results.getFirst());
                          });
}

void BrowserSettingsView::folderPicked (const juce::File& picked)
{
    // Picking the folder already chosen changes nothing, so an existing TessarinContent is not
    // proposed a second time.
    if (! picked.isDirectory() || picked.getFullPathName() == chosenFolder)
        return;

    createPending = true;
    // A pick ends the leniency of an offer: from here the parent must exist for the folder to be
    // valid.
    offered = false;
    // Picking /music proposes /music/TessarinContent, while picking /music/TessarinContent itself
    // keeps it, so the folder is not nested in another of the same name.
    const auto proposed = picked.getFileName() == proposedFolderName ? picked : picked.getChildFile (proposedFolderName);
    chosenFolder = proposed.getFullPathName();
    pathLabel.setText (chosenFolder, juce::dontSendNotification);
    updateFolderState();
}

void BrowserSettingsView::offerFolder (const juce::File& folder)
{
    // An offer is only a default, so it must not displace a folder that was stored or picked
    // earlier.
    if (chosenFolder.isNotEmpty() || folder == juce::File())
        return;

    // Save creates it, missing parents and all: a fresh home may have no documents folder yet.
    createPending = offered = true;
    chosenFolder = folder.getFullPathName();
    pathLabel.setText (chosenFolder, juce::dontSendNotification);
    updateFolderState();
}

void BrowserSettingsView::save()
{
    const juce::File folder (chosenFolder);
    // Save is disabled while nothing is chosen, but save() is public and can be called without the
    // button.
    if (chosenFolder.isEmpty())
        return;

    if (! folder.isDirectory())
    {
        // createDirectory also makes missing parents, which an offered folder relies on. The
        // second test catches a call that reports success yet leaves no directory.
        if (const auto created = folder.createDirectory(); created.failed() || ! folder.isDirectory())
        {
            if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
                dialog->showError (created.failed() ? created.getErrorMessage()
                                                    : "Could not create the folder " + folder.getFullPathName());
            // Leave before the setting is touched: the old folder stays in use and the panel stays
            // open for another try.
            return;
        }
    }

    // The setting keeps forward slashes, so C:\Music\TessarinContent is stored as
    // C:/Music/TessarinContent. The comparison below therefore needs the converted path, or a
    // Windows path would look changed at each save.
    const auto storedPath = chosenFolder.replaceCharacter ('\\', '/');
    const auto old = browserSettings.mainContentFolder.getValue().toString();
    if (storedPath != old)
        browserSettings.mainContentFolder.setValue (storedPath, &ownerTag);

    // The folder is used until the plug-in closes even when it cannot be remembered, but the
    // user has to know that the next start will ask again.
    juce::StringArray problems;
    juce::String error;
    const auto settingsFile = model::BrowserSettings::getSettingsFile (platform::getVendorDataFolder());
    // The vendor folder may not exist yet, so it is made before the file is written. Either step
    // can fill error, and neither stops the save.
    if (const auto made = settingsFile.getParentDirectory().createDirectory(); made.failed())
        error = made.getErrorMessage();
    else
        model::saveGroupToSettingsFile (error, browserSettings, settingsFile, model::BrowserSettings::fileVersion);
    if (error.isNotEmpty())
        problems.add ("The content folder is in use but could not be remembered: " + error);

    // Stays empty without an installer as well as after success, so the code below tests
    // contentInstaller too before it opens the map. Installing comes before loading so that the
    // new files are there to be found.
    juce::String installError;
    if (contentInstaller != nullptr)
        installError = contentInstaller->install (folder);

    // Loading reads the folder's database when there is one and scans the folder otherwise,
    // whatever became of the folder used before.
    browserModel.loadContentDatabase();

    // A map that could not be installed leaves the map empty: the user learns why.
    if (contentInstaller != nullptr && installError.isEmpty())
        contentInstaller->openInstalledMap();
    else if (installError.isNotEmpty())
        problems.add (model::describeEmbeddedMapInstallFailure (folder, installError));

    // Problems are gathered and shown together, so that a failed settings file does not hide a
    // failed installation.
    if (! problems.isEmpty())
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->showError (problems.joinIntoString ("\n\n"));

    browserSettings.showMustHaveSettingsPanel.setValue (false, &ownerTag);
    doneCallbacks.call (&ownerTag);
}

// Both the on and off outlines are set, so the highlight does not depend on the button's state.
// The other colours are read back and kept.
void BrowserSettingsView::setBrowseOutline (juce::Colour colour)
{
    auto colours = browseButton.getColours();
    colours.onOutline = colours.offOutline = colour;
    browseButton.setColours (colours);
}

void BrowserSettingsView::hidePanel() { browserSettings.showMustHaveSettingsPanel.setValue (false, &ownerTag); }

std::unique_ptr<HelpSection> BrowserSettingsView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("browser_settings", "Browser Settings", this);
    section->addItem (std::make_unique<HelpItem> (
        "Content Folder path", std::vector<juce::Component*> { &captionLabel, &pathLabel, &browseButton }));
    return section;
}

void BrowserSettingsView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The panel colour reaches 20 pixels below Save and the dark colour takes any rest. At a
    // height of 700 Save ends at 690, so n is 710 and std::max turns the rest of -10 into 0.
    const auto n = saveButton.getBottom() + 20;
    g.setColour (juce::Colour (style::colours::panel::body));
    g.fillRect (0, 0, w, n);
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, n, w, std::max (0, h - n));
    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (0, 0, w, titleHeight);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (style::fonts::main (titleFontHeight));
    g.drawFittedText ("Content Settings", 0, 0, w, titleHeight, juce::Justification::centred, 1, 1.0f);
}

void BrowserSettingsView::resized()
{
    const auto& style = *Style::getInstance();
    const auto w = getWidth(), h = getHeight();
    const auto bw = style.buttonWidth, bh = style.controlHeight;
    // The margins depend on where the view is shown. At a width of 420 the closable form spans 2
    // to 418, the other 40 to 380.
    const auto s = closable ? 2 : 40;
    const auto cw = std::max (0, w - 4 - (closable ? 0 : 76));

    if (closeButton != nullptr)
        closeButton->setBounds (2, 2, 16, 16);

    // This loop only sets the spacing, with left edges at 0, 80 and 160; the call after it
    // positions the row around the middle of the view.
    int x = 0;
    for (auto* icon : { &loopIcon, &drumKitIcon, &sequenceIcon })
    {
        icon->setBounds (x, iconTop, iconSize, iconSize);
        x += iconSize + iconGap;
    }
    centreComponentsInArea ({ (w - iconSize) / 2, iconTop, iconSize, iconSize }, { &loopIcon, &drumKitIcon, &sequenceIcon });

    descriptionLabel.setBounds (s, iconTop + iconSize + 20, cw, closable ? 150 : 100);
    const auto db = descriptionLabel.getBottom();
    captionLabel.setBounds (s, db + 20, cw, 20);

    // l is the right edge of the browse button and o the left edge of the path. For a closable
    // view 420 wide, l is 415: the path runs from 5 to 381 and the button from 385 to 415. In a
    // very narrow view the path's width stops at 0.
    const auto l = (closable ? 0 : 38) + std::max (0, cw - 6) + 5;
    const auto o = closable ? 5 : 43;
    pathLabel.setBounds (std::min (l - 34, o), captionLabel.getBottom(), std::max (0, l - 34 - o), std::max (0, bh));
    browseButton.setBounds (l - 30, pathLabel.getY() + (pathLabel.getHeight() - bh) / 2, 30, bh);

    // The buttons end 10 pixels above the bottom, but a view shorter than db + 20 is treated as
    // that tall. In the closable form db is 290, so they end no higher than 300.
    const auto y = std::max (h, db + 20) - bh - 10;
    if (cancelButton != nullptr)
    {
        // The pair leaves 8 pixels around the centre: with cw 416 and s 2, Save ends at 206 and
        // Cancel starts at 214.
        saveButton.setBounds (cw / 2 - bw + s - 4, y, bw, bh);
        cancelButton->setBounds (cw / 2 + s + 4, y, bw, bh);
    }
    else
    {
        saveButton.setBounds ((cw - bw) / 2 + s, y, bw, bh);
    }
}
} // namespace view
