/*
 * Shows a centred title, subtitle and arrow button and moves them with three tweens. resized()
 * alone turns the slide value into positions, so the slide animation simply calls it on each step;
 * it also stores buttonCentre, which bob() swings around. Hovering drives grow() for the button's
 * size and bob() for its vertical swing, and the hover amount scales both. A click starts the
 * slide, then either reveals the folder view that setUpFirstRun() prepared during construction or
 * asks the host to dismiss the screen.
 */
#include "view/toolkit/WelcomeScreen.h"

#include "data/StringConstants.h"
#include "data/TextConstants.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/Core.h"
#include "model/Settings.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

#include <cmath>

namespace view
{
namespace
{
constexpr int shadowRadius = 4;
constexpr auto titleText = "QUARN 2";
constexpr float titleFontHeight = 136.0f;
constexpr float titleKerning = 0.147f;
constexpr float subtitleFontHeight = 36.0f;
constexpr int welcomeLabelWidth = 1000;
// titleOffset counts upwards from the middle of the screen, subtitleOffset and buttonOffset
// downwards. The labels' offsets lead to their top edges, the button's to its centre.
constexpr int titleOffset = 90, titleHeight = 104;
constexpr int subtitleOffset = 40, subtitleHeight = 48;
constexpr int buttonOffset = 208, buttonSize = 100, buttonGrowth = 20;
constexpr int folderViewHeight = 400;
constexpr float slideTime = 0.75f;
constexpr float bobTime = 1.0f;
constexpr float bobAmplitude = 5.0f;
constexpr float hoverSpeed = 6.6666665f;

std::unique_ptr<juce::Drawable> makeDownArrow()
{
    auto arrow = makeFilledIcon (EmbeddedIcon::arrowLeft);
    if (arrow != nullptr)
    {
        const auto centre = arrow->getDrawableBounds().getCentre();
        // With y pointing down, a turn of minus 90 degrees takes left (-1, 0) to down (0, 1).
        // Turning about the drawable's own centre keeps it in place.
        arrow->setTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    }
    return arrow;
}
} // namespace

WelcomeScreen::WelcomeScreen (Host& hostToUse, juce::AudioProcessor& processorToUse, data::DataGroup* root)
    : host (hostToUse), processor (processorToUse), continueButton (std::make_unique<IconButton> (makeDownArrow(), juce::String()))
{
    dropShadow.setShadowProperties (juce::DropShadow (juce::Colour (style::colours::shade::glow), shadowRadius, {}));
    // The resting values matter: resized() reads the slide as 0, and hoverChanged() compares the
    // hover amount with exactly 0.
    hoverTween.setValue (0.0f);
    bobTween.setValue (0.0f);
    slideTween.setValue (0.0f);

    titleLabel.setText (titleText, juce::dontSendNotification);
    titleLabel.setFont (style::fonts::heavy (titleFontHeight).withExtraKerningFactor (titleKerning));
    subtitleLabel.setText (data::decryptStringConstant (data::text_constants::welcomeSubtitle), juce::dontSendNotification);
    subtitleLabel.setFont (style::fonts::light (subtitleFontHeight));
    for (auto* label : { &titleLabel, &subtitleLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false);
        // A component keeps only a pointer to its effect, and one effect serves both labels and
        // the button.
        label->setComponentEffect (&dropShadow);
        addAndMakeVisible (label);
    }

    const auto white = juce::Colour (style::colours::text::highlight);
    const auto clear = juce::Colour (0x00000000);
    continueButton->setTitle ("Continue");
    continueButton->setFillColours (white, white, white, white);
    continueButton->setOutlineColours (clear, clear, clear, clear);
    continueButton->updateColours();
    continueButton->setToggleable (false);
    continueButton->removeShadows();
    continueButton->setComponentEffect (&dropShadow);
    addAndMakeVisible (*continueButton);
    continueButton->addOnClick (handles, [this] (bool) { continueClicked(); });

    hoverDetector = std::make_unique<HoverDetector> (*continueButton);
    hoverDetector->addOnHoverChanged (handles, [this] (bool hovered) { hoverChanged (hovered); });

    setUpFirstRun (root);
}

// The members go in reverse order of declaration, so dropShadow is destroyed before the labels and
// the button that point to it. The effect is therefore taken off here, after the callbacks that
// capture this have been dropped.
WelcomeScreen::~WelcomeScreen()
{
    handles.clear();
    hoverDetector.reset();
    for (auto* child : { static_cast<juce::Component*> (&titleLabel), static_cast<juce::Component*> (&subtitleLabel),
                         static_cast<juce::Component*> (continueButton.get()) })
        child->setComponentEffect (nullptr);
}

void WelcomeScreen::setUpFirstRun (data::DataGroup* root)
{
    // The cast also gives null for a null root, which leaves the screen without a folder view.
    auto* core = dynamic_cast<model::Core*> (root);
    if (core == nullptr)
        return;

    auto* browserModel = core->getChildOfType<model::BrowserModel>();
    auto* browserSettings = browserModel != nullptr ? browserModel->getChildOfType<model::BrowserSettings>() : nullptr;
    auto* settings = core->getChildOfType<model::Settings>();
    if (browserSettings == nullptr || settings == nullptr)
        return;

    if (browserSettings->getContentFolder().isDirectory())
        return;

    contentFolderView = host.createContentFolderView (processor, *browserModel, *browserSettings, *settings);
    if (contentFolderView == nullptr)
        return;

    // Added without being made visible; continueClicked() shows it.
    addChildComponent (*contentFolderView);
    contentFolderView->addOnFinished (handles, [this] { host.dismiss (*this); });
}

void WelcomeScreen::continueClicked()
{
    // The slide starts first: dismissing is the last thing this screen does.
    slideTween.start (0.0f, 1.0f, slideTime, [this] (float&) { resized(); });

    if (contentFolderView != nullptr)
        contentFolderView->setVisible (true);
    else
        host.dismiss (*this);
}

// The bob starts only from rest. When the pointer comes back while the button is still shrinking,
// the running loop carries on instead of jumping back to phase 0.
void WelcomeScreen::hoverChanged (bool hovered)
{
    if (hovered && hoverTween.getValue() == 0.0f)
        bobTween.startLooping (0.0f, 1.0f, bobTime, [this] (float& phase) { bob (phase); });

    hoverTween.animateToAtSpeed (
        hovered ? 1.0f : 0.0f, hoverSpeed, [this] (float& amount) { grow (amount); },
        [this] (float&) {
            // This also runs after growing to 1, where the bob must go on; only a full return to 0
            // stops it.
            if (hoverTween.getValue() == 0.0f)
                bobTween.stop();
        });
}

// Moves the button around buttonCentre and keeps its current size, which belongs to grow(). Fully
// hovered, phase 0.25 gives 5 pixels down and phase 0.75 gives 5 up; at a hover amount of 0.5 the
// swing is halved.
void WelcomeScreen::bob (float phase)
{
    const auto bw = continueButton->getWidth(), bh = continueButton->getHeight();
    const auto offset = std::sin (juce::MathConstants<float>::twoPi * phase) * bobAmplitude * hoverTween.getValue();
    continueButton->setBounds (buttonCentre.x - bw / 2, static_cast<int> (static_cast<float> (buttonCentre.y) + offset) - bh / 2,
                               bw, bh);
}

// Resizes about the centre of the present bounds, so bob()'s offset survives. From x 450 and width
// 100, amount 1 gives size 120 and x 440: the centre stays at 500.
void WelcomeScreen::grow (float amount)
{
    const auto bounds = continueButton->getBounds().toFloat();
    const auto size = static_cast<float> (buttonSize) + static_cast<float> (buttonGrowth) * amount;
    continueButton->setBounds (juce::roundToInt (bounds.getX() + (bounds.getWidth() - size) / 2.0f),
                               juce::roundToInt (bounds.getY() + (bounds.getHeight() - size) / 2.0f),
                               juce::roundToInt (size), juce::roundToInt (size));
}

void WelcomeScreen::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The distance slid upwards: 0 at rest, the full height at the end.
    const auto e = static_cast<int> (static_cast<float> (h) * easeInOutQuad (slideTween.getValue()));

    buttonCentre = { w / 2, h / 2 + buttonOffset - e };
    titleLabel.setBounds (w / 2 - welcomeLabelWidth / 2, h / 2 - titleOffset - e, welcomeLabelWidth, titleHeight);
    subtitleLabel.setBounds (w / 2 - welcomeLabelWidth / 2, h / 2 + subtitleOffset - e, welcomeLabelWidth, subtitleHeight);
    continueButton->setBounds (buttonCentre.x - buttonSize / 2, buttonCentre.y - buttonSize / 2, buttonSize, buttonSize);

    if (contentFolderView != nullptr)
        contentFolderView->setBounds ((w - w / 2) / 2, (h - folderViewHeight) / 2 + h - e, w / 2, folderViewHeight);
}
} // namespace view
