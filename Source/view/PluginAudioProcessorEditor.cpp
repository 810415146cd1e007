/*
 * Hosts the root view in the plug-in window, scales it and keeps the window size and the
 * Application's stored size in step. A watcher on the core sets the application pointer and builds
 * the main content when an Application appears, and tears both down when it goes. Size flows both
 * ways: applyStoredSize takes a stored size to the window, and resized writes the window's size
 * back, except for one cut down to fit the display. The welcome layer lies over everything until
 * it is dismissed, and a one-shot timer handles hosts named "maschine".
 */
#include "PluginAudioProcessorEditor.h"

#include "model/Application.h"
#include "model/Core.h"
#include "model/Settings.h"
#include "model/map/QuarnEmbeddedContentInstaller.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/ControlMapWriter.h"
#include "view/MainContentComponent.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/WelcomeScreen.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float autoScaleReferenceWidth = 1550.0f;
constexpr float autoScaleReferenceHeight = 825.0f;
constexpr float autoScaleSlope = 0.75f;
// Taken off the display's width and height in total, half on each side.
constexpr int displayMargin = 50;
} // namespace

/** Draws the backdrop behind the welcome screen, which paints nothing itself, and takes the
    screen away once the user continues. */
class PluginAudioProcessorEditor::WelcomeLayer final : public juce::Component,
                                                       public WelcomeScreen::Host,
                                                       public ConfirmationDialogOwner
{
public:
    WelcomeLayer (PluginAudioProcessorEditor& ownerToUse, juce::AudioProcessor& processor, model::Core& core)
        : owner (ownerToUse), screen (*this, processor, &core)
    {
        setOpaque (true);
        addAndMakeVisible (screen);
        // A content folder that cannot be made is said over the screen that asked for it.
        attachTo (this);
    }

    // The watch is a member and about to be destroyed, so the dialog must not keep a pointer to
    // it. Removing a listener that was never added does nothing.
    ~WelcomeLayer() override { getDialog().removeComponentListener (&dialogWatch); }

    WelcomeScreen& getScreen() noexcept { return screen; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (style::colours::background::editor)); }
    void resized() override { screen.setBounds (getLocalBounds()); }

    void dismiss (WelcomeScreen&) override
    {
        // A failure said as the screen finishes (the built-in map not installed) would go with
        // the layer unread: the screen goes now, the layer once its message is closed.
        if (getDialog().isVisible())
        {
            screen.setVisible (false);
            dialogWatch.onHidden = [this] { removeLayer(); };
            getDialog().addComponentListener (&dialogWatch);
            return;
        }
        removeLayer();
    }

    std::unique_ptr<WelcomeScreen::ContentFolderView> createContentFolderView (juce::AudioProcessor&,
                                                                               model::BrowserModel& browserModel,
                                                                               model::BrowserSettings& browserSettings,
                                                                               model::Settings& settings) override
    {
        // The first start: the user says where content goes, starting from a folder in plain
        // sight, and the built-in map is installed there.
        auto view = std::make_unique<BrowserSettingsView> (browserModel, browserSettings, false);
        view->offerFolder (model::getDefaultContentFolder());
        // Without an Application in the core the view is still returned, but has no installer.
        if (auto* application = owner.core.getChildOfType<model::Application>())
            view->setContentInstaller (std::make_unique<model::QuarnEmbeddedContentInstaller> (application, &settings));
        return view;
    }

private:
    struct DialogWatch final : public juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& dialog) override
        {
            // Showing the dialog also ends up here, so only the change to hidden counts.
            if (! dialog.isVisible() && onHidden != nullptr)
                onHidden();
        }

        std::function<void()> onHidden;
    };

    void removeLayer()
    {
        // Called from the screen's own click or the dialog's: the layer goes once that call has returned.
        juce::MessageManager::callAsync ([safeOwner = juce::Component::SafePointer<PluginAudioProcessorEditor> (&owner)]
                                         {
                                             if (safeOwner != nullptr)
                                                 safeOwner->welcomeLayer.reset();
                                         });
    }

    PluginAudioProcessorEditor& owner;
    WelcomeScreen screen;
    DialogWatch dialogWatch;
};

PluginAudioProcessorEditor::PluginAudioProcessorEditor (juce::AudioProcessor& processorToUse, model::Core& coreToUse,
                                                        model::Library& libraryToUse, model::Settings& settingsToUse,
                                                        model::BrowserModel& browserToUse,
                                                        online::UserAccount& userAccountToUse,
                                                        audio::ControllerManager& controllerManagerToUse,
                                                        bool& editorOpenedFlag)
    : processor (processorToUse), core (coreToUse), library (libraryToUse), settings (settingsToUse),
      browser (browserToUse), userAccount (userAccountToUse), controllerManager (controllerManagerToUse),
      editorOpened (editorOpenedFlag)
{
    setOpaque (true);
    // This calls resized before there is any content, layer or Application, so nothing is stored
    // yet.
    setSize (defaultWidth, defaultHeight);

    // The flag belongs to the caller and outlasts this editor. Once it is set, later editors skip
    // the host check, isMaschineHost stays false and no listener is added.
    if (! editorOpened)
    {
        const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
        isMaschineHost = ! countsAsOpened (host);
        if (isMaschineHost)
            addComponentListener (this);
        else
            editorOpened = true;
    }

    core.watchChildrenOfType<model::Application> (
        dataRootHandles, [this] (model::Application* added) { applicationAdded (added); },
        [this] (model::Application* removed) { applicationRemoved (removed); }, this);

    // Either setting changes the scale, and resized is where the scale is applied.
    for (auto* value : { &settings.autoUiScaleWithResize, &settings.uiScale })
        value->addCallback (settingsHandles, [this] (juce::var&) { resized(); }, this);

    // Only programs that drive the window from outside ask for the map of its controls.
    if (const auto mapFile = ControlMapWriter::getFileFromEnvironment(); mapFile != juce::File())
        controlMap = std::make_unique<ControlMapWriter> (*this, mapFile);
}

void PluginAudioProcessorEditor::showWelcomeScreen()
{
    if (welcomeLayer != nullptr)
        return;

    welcomeLayer = std::make_unique<WelcomeLayer> (*this, processor, core);
    addAndMakeVisible (*welcomeLayer);
    resized();
}

WelcomeScreen* PluginAudioProcessorEditor::getWelcomeScreen() const noexcept
{
    return welcomeLayer != nullptr ? &welcomeLayer->getScreen() : nullptr;
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    // The layer refers to this editor and goes first. The root watcher is cleared before the
    // content so that a late Application cannot build it anew, and the size callbacks go before
    // the content they would lay out.
    welcomeLayer.reset();
    if (isMaschineHost)
        removeComponentListener (this);

    dataRootHandles.clear();
    settingsHandles.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    applicationHandles.clear();
    mainContent.reset();
    stopTimer();
}

bool PluginAudioProcessorEditor::countsAsOpened (const juce::String& hostExecutableName)
{
    // The comparison ignores case and matches any part of the name: "Maschine 2.exe" does not
    // count as opened.
    return ! hostExecutableName.toLowerCase().contains ("maschine");
}

void PluginAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (style::colours::neutral::dark)); }

void PluginAudioProcessorEditor::resized()
{
    const auto transform = getScaleTransform();
    const auto scale = getScaleFactor (transform);

    if (mainContent != nullptr)
    {
        mainContent->setTransform (transform);
        // The transform enlarges the content, so its bounds are the window's size divided by the
        // scale: a 2325 x 1650 window at 1.375 gives 1690 x 1200, fractions cut off.
        mainContent->setBounds (0, 0, static_cast<int> (static_cast<float> (getWidth()) / scale),
                                static_cast<int> (static_cast<float> (getHeight()) / scale));
    }

    if (welcomeLayer != nullptr)
    {
        // The layer is not scaled, so it takes the editor's own bounds. It is raised on every
        // layout because main content built later would otherwise cover it; false leaves the
        // window's activation alone.
        welcomeLayer->setBounds (getLocalBounds());
        welcomeLayer->toFront (false);
    }

    if (application == nullptr)
        return;

    application->uiScale.setValue (static_cast<double> (scale), this);
    // A zero size is not stored, and neither is the size chosen to fit the display. Any other size
    // clears that mark and replaces the stored one.
    if (getWidth() != 0 && getHeight() != 0 && getLocalBounds() != sizeFittedToDisplay)
    {
        sizeFittedToDisplay = {};
        application->windowWidth.setValue (getWidth(), this);
        application->windowHeight.setValue (getHeight(), this);
    }
}

void PluginAudioProcessorEditor::showMainContent()
{
    if (application == nullptr)
        return;

    // The old content is destroyed before the new one is built, so two never exist at once over
    // the same models.
    mainContent.reset();
    mainContent = std::make_unique<MainContentComponent> (*application, library, settings, browser, userAccount,
                                                          controllerManager);
    addAndMakeVisible (*mainContent);
    resized();
    repaint();
}

juce::AffineTransform PluginAudioProcessorEditor::getScaleTransform() const
{
    if (! static_cast<bool> (settings.autoUiScaleWithResize.getValue()))
        return juce::AffineTransform::scale (static_cast<float> (static_cast<double> (settings.uiScale.getValue())));

    if (getWidth() == 0 || getHeight() == 0)
        return {};

    // The tighter dimension decides, and growth is damped: 2325 x 1650 gives min (1.5, 2.0) = 1.5,
    // then 0.5 * 0.75 + 1 = 1.375. The default 1200 x 750 gives a ratio of about 0.77, and the
    // lower limit holds the scale at 1.
    const auto ratio = std::min (static_cast<float> (getWidth()) / autoScaleReferenceWidth,
                                 static_cast<float> (getHeight()) / autoScaleReferenceHeight);
    return juce::AffineTransform::scale (std::max ((ratio - 1.0f) * autoScaleSlope + 1.0f, 1.0f));
}

float PluginAudioProcessorEditor::getScaleFactor (const juce::AffineTransform& transform)
{
    // The determinant of a uniform scale is its square: a scale of 1.5 gives 2.25, and the root
    // brings back 1.5.
    return std::sqrt (std::abs (transform.getDeterminant()));
}

void PluginAudioProcessorEditor::componentParentHierarchyChanged (juce::Component& component)
{
    if (editorOpened || ! isMaschineHost)
    {
        editorOpened = true;
        return;
    }

    // The timer starts only once the editor has both a parent and a native window; earlier changes
    // just wait for the next one.
    if (&component == this && getParentComponent() != nullptr && getPeer() != nullptr)
        startTimer (1);
}

void PluginAudioProcessorEditor::timerCallback()
{
    // Maschine shows a blank window until the editor is resized once it sits in it.
    setBounds (getX(), getY(), defaultWidth + 1, defaultHeight + 1);
    // The timer is stopped after one run, and setting the flag makes later hierarchy changes
    // return early.
    stopTimer();
    editorOpened = true;
}

void PluginAudioProcessorEditor::applicationAdded (model::Application* added)
{
    // Set before anything else because showMainContent and applyStoredSize both work on this
    // pointer.
    application = added;

    // The stored size comes first: laying out the root view writes the editor's size into the
    // Application, which would replace a size restored with the plug-in state by the default.
    application->windowWidth.addCallback (applicationHandles, [this] (juce::var&) { applyStoredSize(); }, this);
    application->windowHeight.addCallback (applicationHandles, [this] (juce::var&) { applyStoredSize(); }, this);

    showMainContent();
}

void PluginAudioProcessorEditor::applicationRemoved (model::Application* removed)
{
    if (removed != application)
        return;

    // The callbacks and the content both use the Application, so they go before the pointer is
    // cleared.
    applicationHandles.clear();
    mainContent.reset();
    application = nullptr;
}

void PluginAudioProcessorEditor::applyStoredSize()
{
    const auto width = static_cast<int> (application->windowWidth.getValue());
    const auto height = static_cast<int> (application->windowHeight.getValue());
    // A stored size of 0 leaves the editor as it is.
    if (width <= 0 || height <= 0)
        return;

    auto shown = juce::Rectangle<int> (width, height);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getScreenPosition()))
    {
        // Moving the area to the origin makes the intersection compare sizes only. A 1920 x 1080
        // display leaves 1870 x 1030, so a stored 2400 x 1000 is shown as 1870 x 1000.
        const auto available = display->totalArea.reduced (displayMargin / 2).withZeroOrigin();
        if (! available.isEmpty())
            shown = shown.getIntersection (available);
    }

    // Recorded before setBounds, which calls resized straight away: without the mark, the reduced
    // size would overwrite the stored one. A stored size that fits leaves the mark empty.
    sizeFittedToDisplay = shown.getWidth() != width || shown.getHeight() != height ? shown : juce::Rectangle<int>();
    if (shown.getWidth() != getWidth() || shown.getHeight() != getHeight())
        setBounds (getX(), getY(), shown.getWidth(), shown.getHeight());
}
} // namespace view
