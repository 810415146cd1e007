#pragma once

#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Tween.h"
#include "data/CallbackList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace data
{
class DataGroup;
}

namespace model
{
class BrowserModel;
class BrowserSettings;
class Settings;
}

namespace view
{
/** Greets the user with the product title and a continue arrow. On a first run, while no
    content folder exists, the arrow slides the content-folder view in from below; otherwise
    it asks the host to dismiss the screen. Paints nothing: the host draws what lies behind
    it and removes it when asked; the screen never hides or deletes itself. */
class WelcomeScreen final : public juce::Component
{
public:
    /** The view in which the user chooses the content folder on a first run. */
    class ContentFolderView : public juce::Component
    {
    public:
        /** Called once the folder is saved and the embedded content installed. */
        virtual void addOnFinished (data::CallbackHandles& handles, std::function<void()> callback) = 0;
    };

    /** What shows the screen. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The screen is done; hide or remove it. Called from the screen's own callbacks:
            deleting it must wait until this call has returned. */
        virtual void dismiss (WelcomeScreen& screen) = 0;

        /** Builds the first-run content-folder view, handing it the installer of the
            content embedded in the plug-in; null skips the first-run setup. */
        virtual std::unique_ptr<ContentFolderView> createContentFolderView (juce::AudioProcessor& processor,
                                                                            model::BrowserModel& browserModel,
                                                                            model::BrowserSettings& browserSettings,
                                                                            model::Settings& settings) = 0;
    };

    /** root: the instance's root data group; the first-run setup runs only when it is the
        model core with its browser model, browser settings and settings. */
    WelcomeScreen (Host& host, juce::AudioProcessor& processor, data::DataGroup* root);
    ~WelcomeScreen() override;

    IconButton& getContinueButton() noexcept { return *continueButton; }
    HoverDetector& getHoverDetector() noexcept { return *hoverDetector; }
    ContentFolderView* getContentFolderView() const noexcept { return contentFolderView.get(); }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getSubtitleLabel() noexcept { return subtitleLabel; }
    float getSlideAmount() const noexcept { return slideTween.getValue(); }
    float getHoverAmount() const noexcept { return hoverTween.getValue(); }
    bool isBobbing() const noexcept { return bobTween.isRunning(); }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void setUpFirstRun (data::DataGroup* root);
    void continueClicked();
    void hoverChanged (bool hovered);
    void bob (float phase);
    void grow (float amount);

    Host& host;
    juce::AudioProcessor& processor;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    std::unique_ptr<IconButton> continueButton;
    juce::DropShadowEffect dropShadow;
    Tween<float> hoverTween { *this };
    Tween<float> bobTween { *this };
    std::unique_ptr<HoverDetector> hoverDetector;
    juce::Point<int> buttonCentre;
    std::unique_ptr<ContentFolderView> contentFolderView;
    Tween<float> slideTween { *this };
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeScreen)
};
} // namespace view
