#pragma once

#include "data/CallbackList.h"
#include "model/content/UnsplashClient.h"
#include "view/LookAndFeel_TESSettingsEntryLabel.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/GSiHtmlTextEdit.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/PanelHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class BrowserCreatePackModel;
}

namespace view
{
/** The form that describes a content pack before its installer is made: name, author, up to
    three genres, a thumbnail from a file or a random photo, and the folder that receives the
    installer. Edits the pack model; the browser panel shows it while that model exists.
    The model asks for the photo and builds the installer, beside the message thread: closing the
    form cancels both and returns at once. Message thread only. */
class BrowserCreatePackView : public juce::Component, public HelpSectionSource
{
public:
    class ThumbnailOverlay;

    explicit BrowserCreatePackView (model::BrowserCreatePackModel& model);
    ~BrowserCreatePackView() override;

    /** Removes the model from the browser on a later turn of the message loop. */
    void close();
    /** Checks the values and builds the installer in the background; on success reveals the
        file and closes the form, on failure shows why. */
    void save();
    void updateSaveButton();
    void chooseOutputFolder();
    /** What the folder chooser reports. */
    void outputFolderPicked (const juce::File& folder);
    void fetchRandomImage();
    void setThumbnailFromImage (juce::Image& image);
    void applyGenres();

    /** The characters the entry fields accept: the pack name refuses those a file name may not hold. */
    static const juce::String& getAllowedCharacters (bool forPackName);
    static constexpr int maximumFieldLength = 36;

    std::unique_ptr<HelpSection> getHelpSection() override;

    /** The photo credit text for a photo, links kept only when they are https. */
    static juce::String makePhotoCredit (const model::UnsplashPhotoInfo& info, const model::UnsplashClient& client);

    /** True while a random photo or the installer is being made. */
    bool isBusy() const noexcept;
    juce::Label& getPackNameField() noexcept { return packNameField; }
    juce::Label& getAuthorField() noexcept { return authorField; }
    juce::Label& getGenresField() noexcept { return genresField; }
    juce::Label& getOutputPathLabel() noexcept { return outputPathLabel; }
    juce::ImageComponent& getImageComponent() noexcept { return imageComponent; }
    ThumbnailOverlay& getThumbnailOverlay() noexcept { return *thumbnailOverlay; }
    html::GSiHtmlTextEdit& getPhotoCredit() noexcept { return photoCredit; }
    Button& getRandomPhotoButton() noexcept { return randomPhotoButton; }
    Button& getOutputFolderButton() noexcept { return outputFolderButton; }
    Button& getSaveButton() noexcept { return saveButton; }
    Button& getCancelButton() noexcept { return cancelButton; }
    PanelHeader& getHeader() noexcept { return header; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::FileChooser* getActiveChooser() const noexcept { return chooser.get(); }
    const juce::String& getLastPackagePath() const noexcept { return lastPackagePath; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setUpField (juce::Label& field, bool forPackName);
    void setUpCaption (juce::Label& caption, const juce::String& text, bool centred);
    void setUpHint (juce::Label& hint, const juce::String& text);
    void randomImageArrived (const model::UnsplashPhotoInfo& info, const juce::String& error);
    void saveFinished (const juce::String& error, const juce::String& packagePath);
    void showError (const juce::String& text);

    juce_look_and_feels::LookAndFeel_TESSettingsEntryLabel entryLookAndFeel;
    model::BrowserCreatePackModel& model;
    PanelHeader header;
    Icon icon;
    juce::Label titleLabel;
    juce::Viewport viewport;
    juce::Component content;
    juce::Label packNameCaption, packNameField, authorCaption, authorField, genresCaption, genresField, genresHint,
        outputCaption, outputPathLabel;
    Button outputFolderButton { "...", false, "Set the folder to output the Pack Installer to." };
    juce::String outputFolderPath;
    juce::Label thumbnailCaption;
    juce::ImageComponent imageComponent;
    std::unique_ptr<ThumbnailOverlay> thumbnailOverlay;
    juce::Label dropHint;
    Button randomPhotoButton { {}, false, "Get random image from Unsplash" };
    html::GSiHtmlTextEdit photoCredit;
    Button saveButton { "Save", false, {} };
    Button cancelButton { "Cancel", false, {} };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String lastPackagePath;
    data::CallbackHandles handles;
    const char ownerTag = 0;
    /** Sends nothing, so the Save state hears every change, the view's own included. */
    const char saveStateTag = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserCreatePackView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserCreatePackView)
};
} // namespace view
