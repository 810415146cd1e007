/*
 * Builds the form for a content pack and ties it to the model in both directions. Edits in the
 * fields are written to the model's values, and callbacks on those values refresh the labels and
 * the save button. A thumbnail comes either from the overlay, scaled here, or from the model's
 * random photo request, which also brings a credit. Fetching and saving are started here but
 * report back through model callbacks, which restore the buttons. The fields sit in a scrolling
 * content component, while the header, icon, title and the two bottom buttons stay fixed around
 * it.
 */
#include "view/browser/BrowserCreatePackView.h"

#include "model/content/BrowserCreatePackModel.h"
#include "platform/Launcher.h"
#include "view/browser/BrowserCreatePackThumbnailOverlay.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/HelpItem.h"

namespace view
{
namespace
{
constexpr float fieldFontHeight = 19.2f, captionFontHeight = 18.0f, hintFontHeight = 16.8f, creditFontHeight = 12.0f;
// thumbnailSize is both the side to which a chosen picture is scaled and the side of the box that
// shows it, so the picture fits without further resizing.
constexpr int thumbnailSize = 100, footerHeight = 52, shadowHeight = 10;
constexpr auto folderIconPath = "M14 4l4 4h14v22h-32v-26z";
/** Our own picture icon: a framed landscape in a 300 by 300 box, drawn black and recoloured. */
constexpr auto photoIconSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300"><path fill="#000000" fill-rule="evenodd" )"
                              R"(d="M20 50h260v200h-260zM45 75v150h210v-150zM60 210l60-75 45 50 30-30 45 55zM200 95a20 20 0 1 0 0.1 0z"/></svg>)";
constexpr auto randomPhotoFailure = "Could not get random image from Unsplash.";
constexpr auto outputChooserTitle = "Please select a location to output the Pack Installer file";

std::unique_ptr<juce::Drawable> makeFolderIcon()
{
    auto path = std::make_unique<juce::DrawablePath>();
    path->setPath (juce::Drawable::parseSVGPath (folderIconPath));
    path->setFill (juce::Colours::transparentBlack);
    path->setStrokeFill (juce::Colour (Icon::outlinePlaceholder));
    path->setStrokeType (juce::PathStrokeType (1.5f));
    auto icon = std::make_unique<juce::DrawableComposite>();
    // The composite deletes its children, so ownership of the path passes to it here.
    icon->addAndMakeVisible (path.release());
    // Makes the icon's bounding box fit the path just added; without it the composite would keep
    // the box it was created with.
    icon->resetBoundingBoxToContentArea();
    return icon;
}

std::unique_ptr<juce::Drawable> makePhotoIcon()
{
    const auto xml = juce::parseXML (photoIconSvg);
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    // Only exact black is replaced, so the SVG has to be drawn in black for the icon to take the
    // text colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (style::colours::text::primary));
    return drawable;
}

/** A link the credit may carry: https, and nothing that would end the tag it sits in. */
bool isCreditLink (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") && ! link.containsAnyOf ("\"<>");
}

juce::String linkOrText (const juce::String& link, const juce::String& text)
{
    // A link that fails the test loses only its tag; the text is still shown.
    return isCreditLink (link) ? "<a href=\"" + link + "\">" + text + "</a>" : text;
}

juce::File desktopFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // An empty File gives an empty path name, which chooseOutputFolder reads as no folder chosen
    // yet.
    return desktop.isDirectory() ? desktop : juce::File();
}
} // namespace

BrowserCreatePackView::BrowserCreatePackView (model::BrowserCreatePackModel& modelToUse)
    : model (modelToUse),
      header ("Content", [this] { close(); }),
      icon (makeFolderIcon(), false),
      outputFolderPath (desktopFolder().getFullPathName()),
      thumbnailOverlay (std::make_unique<ThumbnailOverlay>())
{
    data::assertMessageThread();
    setOpaque (true);
    setTitle ("Create Content Pack");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    addAndMakeVisible (header);
    icon.setColour (1, juce::Colour (style::colours::content::pack));
    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);

    titleLabel.setText ("Create Content Pack", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (style::fonts::main (fieldFontHeight));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (titleLabel);

    // The content is a member of this form, so the viewport is told not to delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    setUpCaption (packNameCaption, "Pack Name", false);
    setUpField (packNameField, true);
    packNameField.setComponentID ("Pack Name field");
    setUpCaption (authorCaption, "Author", false);
    setUpField (authorField, false);
    authorField.setComponentID ("Author field");
    setUpCaption (genresCaption, "Genres", false);
    setUpField (genresField, false);
    genresField.setComponentID ("Genres field");
    setUpHint (genresHint, "Max 3. Separate with ',' eg. \"House,Techno\"");
    setUpCaption (thumbnailCaption, "Thumbnail", true);

    imageComponent.setImagePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    // The overlay lies over this image with the same bounds and takes the clicks and drops
    // instead.
    imageComponent.setInterceptsMouseClicks (false, false);
    content.addAndMakeVisible (imageComponent);
    content.addAndMakeVisible (*thumbnailOverlay);
    // The overlay delivers the picture at its original size; scaling it and storing it in the
    // model happen on this side.
    thumbnailOverlay->onImageLoaded.addToHandleList (handles, [this] (juce::Image& image) { setThumbnailFromImage (image); }, &ownerTag);
    setUpHint (dropHint, "Drag-drop JPG or PNG or click to Browse.\nIdeal size 200x200.");

    randomPhotoButton.setTitle ("Get random image from Unsplash");
    randomPhotoButton.setIcon (makePhotoIcon());
    randomPhotoButton.addOnClick (handles, [this] (bool clicked)
                                  {
                                      if (clicked)
                                          fetchRandomImage();
                                  });
    content.addAndMakeVisible (randomPhotoButton);

    photoCredit.setBackgroundColour (juce::Colours::transparentBlack);
    photoCredit.setTextColour (juce::Colour (style::colours::text::primary));
    photoCredit.setLinkColour (juce::Colour (style::colours::text::dim));
    photoCredit.setFontSize (creditFontHeight);
    photoCredit.setAlpha (0.8f);
    photoCredit.setTitle ("Photo credit");
    photoCredit.getEditor().setScrollbarsShown (false);
    content.addAndMakeVisible (photoCredit);

    setUpCaption (outputCaption, "Output Folder", false);
    outputPathLabel.setFont (style::fonts::main (fieldFontHeight));
    outputPathLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    outputPathLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    outputPathLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // A long path is squeezed to as little as half its width before it is cut short.
    outputPathLabel.setMinimumHorizontalScale (0.5f);
    // The label keeps only a pointer to this look and feel, which the destructor therefore takes
    // away again.
    outputPathLabel.setLookAndFeel (&entryLookAndFeel);
    outputPathLabel.setTitle ("Output Folder path");
    content.addAndMakeVisible (outputPathLabel);

    outputFolderButton.setTitle ("Set the folder to output the Pack Installer to.");
    outputFolderButton.setCornerRadius (4.0f);
    outputFolderButton.addOnClick (handles, [this] (bool clicked)
                                   {
                                       if (clicked)
                                           chooseOutputFolder();
                                   });
    content.addAndMakeVisible (outputFolderButton);

    auto colours = Button::Colours();
    colours.offFill = juce::Colour (style::colours::panel::body);
    colours.offOutline = juce::Colour (style::colours::text::primary);
    cancelButton.setColours (colours);
    cancelButton.setTitle ("Cancel");
    cancelButton.setComponentID ("Cancel pack");
    cancelButton.addOnClick (handles, [this] (bool clicked)
                             {
                                 if (clicked)
                                     close();
                             });
    addAndMakeVisible (cancelButton);

    saveButton.setTitle ("Save");
    saveButton.addOnClick (handles, [this] (bool clicked)
                           {
                               if (clicked)
                                   save();
                           });
    addAndMakeVisible (saveButton);

    // Model to label only. The way back runs through the onTextChange handlers from setUpField,
    // and the output path has none because it is set by the folder chooser.
    const std::pair<data::DataValue*, juce::Label*> shown[] { { &model.packName, &packNameField },
                                                               { &model.author, &authorField },
                                                               { &model.genres, &genresField },
                                                               { &model.outputFolder, &outputPathLabel } };
    // The label pointer is copied into the callback, as the array it comes from ends with the
    // constructor. Setting the text without notification keeps onTextChange from writing the value
    // back to the model.
    for (const auto& [value, label] : shown)
        value->addCallback (handles, [label = label] (juce::var& v) { label->setText (v.toString(), juce::dontSendNotification); }, &ownerTag);

    // These callbacks use a tag of their own, whereas edits in the fields are written with
    // ownerTag. inputFolder has no field on this form but is watched for the save button as well.
    for (auto* value : { &model.packName, &model.author, &model.genres, &model.inputFolder, &model.outputFolder })
        value->addCallback (handles, [this] (juce::var&) { updateSaveButton(); }, &saveStateTag);
    // The thumbnail is a plain image and not one of the values watched above, so its changes have
    // to be announced separately.
    model.onThumbnailChanged.addToHandleList (handles, [this] { updateSaveButton(); }, &ownerTag);
    model.onPhotoArrived.addToHandleList (handles, [this] (const model::UnsplashPhotoInfo& info, const juce::String& error)
                                          { randomImageArrived (info, error); },
                                          &ownerTag);
    model.onSaved.addToHandleList (handles, [this] (const juce::String& error, const juce::String& packagePath)
                                   { saveFinished (error, packagePath); },
                                   &ownerTag);

    // The model may already hold a thumbnail when the form opens; it is shown at once and the
    // placeholder follows from it.
    if (model.thumbnail.isValid())
        imageComponent.setImage (model.thumbnail);
    thumbnailOverlay->setShowPlaceholder (! imageComponent.getImage().isValid());

    // Comes last because it triggers resized, which places the children set up above and reads the
    // height of the credit text.
    setSize (420, 700);
}

BrowserCreatePackView::~BrowserCreatePackView()
{
    // The photo and the save were asked by this form: they end with it, as closing the form always did.
    model.cancelPhoto();
    model.cancelSave();
    // The callbacks registered through these handles capture this form, and the model was passed
    // in from outside, so they are released before the members go.
    handles.clear();
    chooser.reset();
    // JUCE expects a look and feel to have no users left when it is destroyed, so the four labels
    // let go of entryLookAndFeel first.
    outputPathLabel.setLookAndFeel (nullptr);
    for (auto* field : { &packNameField, &authorField, &genresField })
        field->setLookAndFeel (nullptr);
}

void BrowserCreatePackView::setUpField (juce::Label& field, bool forPackName)
{
    // A single click starts editing, and losing the focus keeps what was typed instead of
    // discarding it.
    field.setEditable (true, false, false);
    field.setFont (style::fonts::main (fieldFontHeight));
    field.setColour (juce::Label::textColourId, juce::Colours::white);
    field.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::background::dark));
    field.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (style::colours::background::dark));
    field.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    field.setLookAndFeel (&entryLookAndFeel);
    // A Label makes a new TextEditor for every edit, so the limits have to be set each time it
    // opens. The field is captured by reference and must live as long as its handler, which holds
    // for the members passed in here.
    field.onEditorShow = [&field, forPackName]
    {
        if (auto* editor = field.getCurrentTextEditor())
            editor->setInputRestrictions (maximumFieldLength, getAllowedCharacters (forPackName));
    };
    field.onTextChange = [this, &field]
    {
        // Genres are tidied before they are stored. A field that is neither genres nor pack name
        // is written to the author, so a further field needs a branch of its own here.
        if (&field == &genresField)
            applyGenres();
        else
            (&field == &packNameField ? model.packName : model.author).setValue (field.getText(), &ownerTag);
    };
    content.addAndMakeVisible (field);
}

void BrowserCreatePackView::setUpCaption (juce::Label& caption, const juce::String& text, bool centred)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (style::fonts::panel (captionFontHeight));
    caption.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    caption.setJustificationType (centred ? juce::Justification::centred : juce::Justification::centredLeft);
    caption.setInterceptsMouseClicks (false, false);
    content.addAndMakeVisible (caption);
}

void BrowserCreatePackView::setUpHint (juce::Label& hint, const juce::String& text)
{
    hint.setText (text, juce::dontSendNotification);
    hint.setFont (style::fonts::main (hintFontHeight));
    hint.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    hint.setJustificationType (juce::Justification::centred);
    hint.setInterceptsMouseClicks (false, false);
    content.addAndMakeVisible (hint);
}

// Both sets are built once, on first use, and kept for the life of the program, so the returned
// reference stays valid.
const juce::String& BrowserCreatePackView::getAllowedCharacters (bool forPackName)
{
    static const auto build = [] (bool packName)
    {
        juce::String symbols (" -={}[];:,.?!@#$%^&*()_+|\\/~");
        // Pack names lose the symbols that Windows forbids in file names, and the dot. Of the list
        // above that removes : . ? * | and both slashes, while brackets, commas and the rest
        // remain.
        if (packName)
            symbols = symbols.removeCharacters ("<>:\\\"/|?*.");
        return juce::String ("qwertyuiopasdfghjklzxcvbnm") + "QWERTYUIOPASDFGHJKLZXCVBNM" + "1234567890" + symbols;
    };
    static const juce::String packName = build (true), other = build (false);
    return forPackName ? packName : other;
}

// Reduces the typed text to at most three trimmed, non-empty names: "House,,Techno, Trance,Dub"
// becomes "House,Techno,Trance". The tidied text goes both into the field and to the model.
void BrowserCreatePackView::applyGenres()
{
    auto pieces = juce::StringArray::fromTokens (genresField.getText(), ",", {});
    // Ignores case and keeps the first spelling, so "House,house,Techno" ends as "House,Techno".
    pieces.removeDuplicates (true);
    juce::StringArray kept;
    for (const auto& piece : pieces)
        if (! piece.trim().isEmpty() && kept.size() < 3)
            kept.add (piece.trim());

    const auto joined = kept.joinIntoString (",");
    // Written only when tidying changed something, and without notification, since onTextChange
    // would run this method again.
    if (joined != genresField.getText())
        genresField.setText (joined, juce::dontSendNotification);
    model.genres.setValue (joined, &ownerTag);
}

bool BrowserCreatePackView::isBusy() const noexcept
{
    return model.isFetchingPhoto() || model.isSaving();
}

void BrowserCreatePackView::updateSaveButton()
{
    // A running save keeps the button off even when the model is ready, so a second one cannot be
    // started from here.
    saveButton.setEnabled (! model.isSaving() && model.isReadyToSave());
}

void BrowserCreatePackView::close()
{
    // Closing is asked for from inside button and model callbacks. Posting it lets them return
    // before the form is removed, and the weak reference covers a form that is deleted before the
    // message arrives.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<BrowserCreatePackView> (this)]
                                     {
                                         if (auto* view = weak.get())
                                             view->model.removeFromParent (&view->ownerTag);
                                     });
}

void BrowserCreatePackView::save()
{
    data::assertMessageThread();
    model.save();
    // If no save is running after the call, the button must keep its text: only saveFinished turns
    // "Saving..." back into "Save", and no later call would be due.
    if (! model.isSaving())
        return;
    saveButton.setText ("Saving...");
    updateSaveButton();
}

void BrowserCreatePackView::saveFinished (const juce::String& error, const juce::String& packagePath)
{
    // Put back on success and failure alike. After a failure the form stays open with its entries
    // so that the user can try again; an empty error means success.
    saveButton.setText ("Save");
    updateSaveButton();
    if (error.isNotEmpty())
    {
        showError ("Could not create the Pack Installer.\n" + error);
        return;
    }

    lastPackagePath = packagePath;
    platform::Launcher::revealInFileManager (juce::File (packagePath));
    close();
}

void BrowserCreatePackView::showError (const juce::String& text)
{
    // Without a dialog to be found for this form the message is dropped.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (text);
}

void BrowserCreatePackView::chooseOutputFolder()
{
    // Stays empty, leaving the start to the chooser, when the stored path is relative or its
    // folder no longer exists. An empty path falls back to the desktop.
    juce::File start;
    if (outputFolderPath.isEmpty())
        start = desktopFolder();
    else if (juce::File::isAbsolutePath (outputFolderPath) && juce::File (outputFolderPath).isDirectory())
        start = juce::File (outputFolderPath);

    // Held in a member because the dialog is still open after this method returns; opening another
    // one replaces it.
    chooser = std::make_unique<juce::FileChooser> (outputChooserTitle, start, "*");
    const auto safeThis = juce::Component::SafePointer<BrowserCreatePackView> (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              // The form may have closed in the meantime, and a cancelled dialog
                              // returns no results, which keeps the previous folder.
                              if (safeThis != nullptr && ! finished.getResults().isEmpty())
                                  safeThis->outputFolderPicked (finished.getResult());
                          });
}

void BrowserCreatePackView::outputFolderPicked (const juce::File& folder)
{
    // The path is kept in three places that have to agree: here for the next chooser, in the model
    // for saving and in the label for display.
    outputFolderPath = folder.getFullPathName();
    model.outputFolder.setValue (outputFolderPath, nullptr);
    outputPathLabel.setText (outputFolderPath, juce::dontSendNotification);
}

void BrowserCreatePackView::setThumbnailFromImage (juce::Image& image)
{
    // Scales to exactly 100 by 100 without keeping the proportions, so a picture of 400 by 200 is
    // squeezed to half its relative width.
    model.thumbnail = image.rescaled (thumbnailSize, thumbnailSize, juce::Graphics::highResamplingQuality);
    // Has to follow the assignment, because updateSaveButton asks the model, and that must already
    // hold the new thumbnail.
    model.onThumbnailChanged.call (nullptr);
    // randomImageArrived switches the placement to fillDestination, so it is set back for a
    // picture that already has the size of the box.
    imageComponent.setImagePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    imageComponent.setImage (model.thumbnail);
    // The credit and the two source fields belong to a photo from the service and must not stay
    // with a picture of the user's own.
    photoCredit.clear (false);
    model.thumbnailDownloadLocation = {};
    model.thumbnailSourcePage = {};
}

void BrowserCreatePackView::fetchRandomImage()
{
    data::assertMessageThread();
    if (model.isFetchingPhoto())
        return;
    model.fetchRandomPhoto();
    // Turned on again in randomImageArrived. That answer has to come after this method returns, or
    // this line would leave the button disabled.
    randomPhotoButton.setEnabled (false);
}

void BrowserCreatePackView::randomImageArrived (const model::UnsplashPhotoInfo& info, const juce::String& error)
{
    randomPhotoButton.setEnabled (true);
    if (error.isNotEmpty())
        showError (juce::String (randomPhotoFailure) + "\n" + error);

    // The picture is not passed in but read from the model, which must have stored it before the
    // call. It is stretched to the box, whatever its size.
    imageComponent.setImagePlacement (juce::RectanglePlacement::fillDestination);
    imageComponent.setImage (model.thumbnail);
    thumbnailOverlay->setShowPlaceholder (! model.thumbnail.isValid());

    photoCredit.clear (false);
    if (error.isEmpty())
        photoCredit.setHtmlText (makePhotoCredit (info, model.getPhotoClient()));
    // The credit is centred by the height of its text, so new text needs a new layout.
    resized();
}

juce::String BrowserCreatePackView::makePhotoCredit (const model::UnsplashPhotoInfo& info, const model::UnsplashClient& client)
{
    // The name comes from the service: it must not open a tag of its own.
    const auto name = info.photographerName.replaceCharacter ('<', (juce::juce_wchar) 0x2039).replaceCharacter ('>', (juce::juce_wchar) 0x203a);
    // withParameter returns a new URL instead of changing this one, hence the reassignment for
    // every attribution parameter.
    auto photographer = info.photographerPage;
    const auto attribution = client.getAttributionParameters();
    for (int i = 0; i < attribution.size(); ++i)
        photographer = photographer.withParameter (attribution.getAllKeys()[i], attribution.getAllValues()[i]);

    // The photographer's and the service's addresses keep their query parameters, which carry the
    // attribution for the former; the photo's own page is written without any.
    return "Photo by<br>" + linkOrText (photographer.toString (true), name) + "<br>on "
           + linkOrText (client.getServiceLink().toString (true), "Unsplash") + "<br><br>"
           + linkOrText (info.photoPage.toString (false), "Source");
}

std::unique_ptr<HelpSection> BrowserCreatePackView::getHelpSection()
{
    // The items hold plain pointers to members of this form, so they are valid only as long as the
    // form exists.
    auto section = std::make_unique<HelpSection> ("browser_pack_create", "Pack Creation", this);
    using Components = std::vector<juce::Component*>;
    section->addItem (std::make_unique<HelpItem> ("Pack Name", Components { &packNameCaption, &packNameField }));
    section->addItem (std::make_unique<HelpItem> ("Author", Components { &authorCaption, &authorField }));
    section->addItem (std::make_unique<HelpItem> ("Genres", Components { &genresCaption, &genresField, &genresHint }));
    section->addItem (std::make_unique<HelpItem> (
        "Thumbnail", Components { &thumbnailCaption, &imageComponent, &randomPhotoButton, &photoCredit, &dropHint }));
    section->addItem (std::make_unique<HelpItem> ("Output Folder", Components { &outputCaption, &outputPathLabel, &outputFolderButton }));
    section->addItem (std::make_unique<HelpItem> ("Save", Components { &saveButton }));
    section->addItem (std::make_unique<HelpItem> ("Cancel", Components { &cancelButton }));
    return section;
}

void BrowserCreatePackView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (style::colours::panel::body));

    // Follows from the icon's place: with its bottom at 100 the dark band ends at 135, 5 pixels
    // above the viewport that resized puts at 140.
    const auto bandBottom = icon.getBottom() + 35;
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, 0, w, bandBottom);
    // The shadow darkens downwards to the edge of the band; the footer's below starts at its top
    // edge and fades out downwards.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::transparentBlack, (float) (bandBottom - shadowHeight),
                                                       juce::Colours::black.withAlpha ((juce::uint8) 13), (float) bandBottom));
    g.fillRect (0, bandBottom - shadowHeight, w, shadowHeight);

    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, h - footerHeight, w, footerHeight);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha ((juce::uint8) 13), (float) (h - footerHeight),
                                                       juce::Colours::transparentBlack, (float) (h - footerHeight + shadowHeight)));
    g.fillRect (0, h - footerHeight, w, shadowHeight);

    drawSeparatorUnder (g, header);

    const auto& style = *Style::getInstance();
    for (const auto* caption : { &thumbnailCaption, &outputCaption })
    {
        // The captions move with the scrolled content but the dividers are painted by the form, so
        // the scroll position is taken off. Unscrolled, the thumbnail caption at 206 gives 202,
        // drawn at 342 with the viewport at 140.
        const auto y = caption->getY() - 4 - viewport.getViewPositionY();
        // A divider scrolled out of view is left out, or it would appear over the header area or
        // the footer.
        if (y >= 0 && y < viewport.getMaximumVisibleHeight())
            style.drawHorizontalDivider (g, 10, w - 10, viewport.getY() + y, 1.0f);
    }
}

void BrowserCreatePackView::resized()
{
    const auto& style = *Style::getInstance();
    const auto w = getWidth(), h = getHeight();
    const auto bw = style.buttonWidth, bh = style.controlHeight;
    // The content leaves 10 pixels on each side, so a width of 420 gives 400, and a form narrower
    // than that margin gives 0 instead of a negative width.
    const auto cw = w < 21 ? 0 : w - 20;

    header.setBounds (0, 0, w, PanelHeader::headerHeight);
    icon.setBounds ((w - 70) / 2, 30, 70, 70);
    titleLabel.setBounds (0, icon.getBottom(), w, 30);

    // The two buttons stand on either side of the middle, 8 pixels apart.
    cancelButton.setBounds (w / 2 - bw - 4, h - bh - 8, bw, bh);
    saveButton.setBounds (w / 2 + 4, h - bh - 8, bw, bh);

    const auto viewportTop = icon.getBottom() + 40;
    // The scroll bar gets room beyond the content width, so the fields keep their width when it
    // appears. On a low form the height stops at 0.
    viewport.setBounds (10, viewportTop, cw + viewport.getScrollBarThickness(), std::max (0, saveButton.getY() - 16 - viewportTop));

    auto y = 0;
    // Places a caption of 20 and, if there is one, a field of 28 below it, and moves y to the end
    // of both. The order of the calls is therefore the order on the form: pack name at 0, author
    // at 62, genres at 124.
    const auto row = [&y, cw] (juce::Component& caption, juce::Component* field)
    {
        caption.setBounds (0, y, cw, 20);
        y = caption.getBottom();
        if (field != nullptr)
        {
            field->setBounds (3, y, std::max (0, cw - 6), 28);
            y = field->getBottom();
        }
    };

    row (packNameCaption, &packNameField);
    y += 14;
    row (authorCaption, &authorField);
    y += 14;
    row (genresCaption, &genresField);
    genresHint.setBounds (3, y, std::max (0, cw - 6), 20);
    y = genresHint.getBottom() + 14;
    row (thumbnailCaption, nullptr);

    imageComponent.setBounds ((cw - thumbnailSize) / 2, y + 6, thumbnailSize, thumbnailSize);
    thumbnailOverlay->setBounds (imageComponent.getBounds());
    dropHint.setBounds (3, imageComponent.getBottom() + 4, std::max (0, cw - 6), 40);
    randomPhotoButton.setBounds (imageComponent.getRight() + 4, thumbnailCaption.getBounds().getCentreY() - 10, 20, 20);

    const auto creditX = imageComponent.getRight() + 4;
    const auto creditWidth = std::max (0, cw - creditX);
    // Laid out twice: the text height depends on the line breaks and so on the width, which has to
    // be set before the height is read.
    photoCredit.setBounds (creditX, imageComponent.getY(), creditWidth, imageComponent.getHeight());
    const auto creditHeight = photoCredit.getEditor().getTextHeight();
    // Centres the credit beside the thumbnail: with the image's middle at 282, a text 60 high
    // starts at 252.
    photoCredit.setBounds (creditX, imageComponent.getBounds().getCentreY() - creditHeight / 2, creditWidth, creditHeight);

    y = dropHint.getBottom() + 14;
    row (outputCaption, nullptr);
    // With a content width of 400 the path ends at 363 and the button runs from 367 to 397, in
    // line with the right edge of the fields above.
    outputPathLabel.setBounds (3, y, std::max (0, cw - 40), 28);
    outputFolderButton.setBounds (cw - 6 - 27, outputPathLabel.getBounds().getCentreY() - 12, 30, 24);

    // Comes last, once the lowest row is known. When the content is taller than the viewport, this
    // height is what makes it scroll.
    content.setSize (cw, outputPathLabel.getBottom() + 10);
}
} // namespace view
