#include "AnalysisProgressView.h"

#include "LibraryIcons.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PaddingBase.h"

#include <cmath>

namespace view
{
namespace
{
constexpr juce::uint32 backgroundColour = 0xff121316;
constexpr juce::uint32 discColour = 0xff18181b;
constexpr juce::uint32 messageColour = 0xff474849;
constexpr float glideTime = 0.2f;
constexpr float trailFade = 0.8f;
constexpr float settleStart = 0.94f;
constexpr int progressTitleWidth = 350;
constexpr int titleTop = 24;
constexpr int titleHeight = 60;
constexpr int messageFromBottom = 64;
constexpr int messageHeight = 40;
constexpr int blobGap = 20;
} // namespace

AnalysisProgressView::AnalysisProgressView()
{
    random.setSeedRandomly();
    progressTween.setValue (0.0f);

    auto arrow = makeIcon (EmbeddedIcon::arrowLeft);
    if (arrow != nullptr)
        arrow->replaceColour (juce::Colour (style::colours::icon::outlineKey), juce::Colour (Icon::fillPlaceholder));
    runInBackgroundIcon = makeButton (std::move (arrow), "Leave the map building while doing something else", 0.1f,
                                      onRunInBackground);
    runInBackgroundLabel = makeCaption (*runInBackgroundIcon, "Run in\nBackground");
    stopIcon = makeButton (makeLibraryIcon (LibraryIcon::stop), "Stop building this Map", 0.2f, onStop);
    stopLabel = makeCaption (*stopIcon, "Stop");

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::highlight));
    titleLabel.setFont (style::fonts::panel (50.0f));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    messageLabel.setColour (juce::Label::textColourId, juce::Colour (messageColour));
    messageLabel.setFont (style::fonts::main (31.2f));
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    drawNoise (false);
    rebuildBlobPath (0.0f);
}

AnalysisProgressView::~AnalysisProgressView()
{
    subscriptions.clear();
    stopTimer();
}

std::unique_ptr<IconButton> AnalysisProgressView::makeButton (std::unique_ptr<juce::Drawable> icon,
                                                              const juce::String& tooltip, float padding,
                                                              data::CallbackList<>& list)
{
    auto button = std::make_unique<IconButton> (std::move (icon), tooltip);
    button->setTitle (tooltip);
    button->removeShadows();
    button->setToggleable (false);
    button->setPadding (std::make_unique<PaddingProportional> (padding, padding, padding, padding));
    button->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    addAndMakeVisible (*button);
    button->addOnClick (subscriptions,
                        [this, &list] (bool clicked)
                        {
                            if (clicked)
                                list.call (&ownerTag);
                        });
    return button;
}

std::unique_ptr<LabelButton> AnalysisProgressView::makeCaption (IconButton& button, const juce::String& text)
{
    auto caption = std::make_unique<LabelButton> (button, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    caption->setText (text, juce::dontSendNotification);
    caption->setFont (style::fonts::main (20.0f));
    caption->setJustificationType (juce::Justification::centred);
    // Two lines of 20 pixels fill the 40-pixel caption exactly; "Background" is a little
    // wider than the caption and may be narrowed rather than cut.
    caption->setBorderSize ({});
    caption->setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (*caption);
    return caption;
}

void AnalysisProgressView::setProgress (float p, bool immediately)
{
    if (immediately)
    {
        progressTween.setValue (p);
        progress = p;
        repaint();
        return;
    }

    progressTween.animateTo (p, glideTime,
                             [this] (float& value)
                             {
                                 progress = value;
                                 repaint();
                             });
}

void AnalysisProgressView::setTitle (const juce::String& text) { titleLabel.setText (text, juce::dontSendNotification); }

void AnalysisProgressView::setMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

void AnalysisProgressView::setColours (juce::Colour first, juce::Colour second, juce::Colour third)
{
    colour1 = first;
    colour2 = second;
    colour3 = third;
    repaint();
}

void AnalysisProgressView::addOnRunInBackground (data::CallbackHandles& handles, std::function<void()> callback,
                                                 const void* owner)
{
    onRunInBackground.addToHandleList (handles, std::move (callback), owner);
}

void AnalysisProgressView::addOnStop (data::CallbackHandles& handles, std::function<void()> callback, const void* owner)
{
    onStop.addToHandleList (handles, std::move (callback), owner);
}

float AnalysisProgressView::getAmplitude (float p, bool kick)
{
    auto a = p * p * 0.2f;
    if (kick)
        a = std::min (0.2f, a + 0.05f);
    if (p >= settleStart)
    {
        const auto rest = 1.0f - (p - settleStart) / (1.0f - settleStart);
        a *= rest * rest;
    }
    return a;
}

float AnalysisProgressView::getBlobScale (float p, float disc)
{
    const auto m = disc + 0.05f;
    if (p < settleStart)
        return (1.0f - m) * p + m;
    const auto rest = 1.0f - (p - settleStart) / (1.0f - settleStart);
    return rest * rest * (1.0f - m) + m;
}

juce::String AnalysisProgressView::formatPercentage (float p)
{
    return juce::String (static_cast<int> (std::round (p * 100.0f))) + "%";
}

void AnalysisProgressView::drawNoise (bool burst)
{
    for (auto& value : noise)
    {
        const auto r = std::min (random.nextFloat(), 0.9999999f);
        value = burst ? std::min (2.0f * r - 1.0f + 0.75f, 1.0f) : 2.0f * r - 1.0f;
    }
}

void AnalysisProgressView::rebuildBlobPath (float amplitudeToUse)
{
    amplitude = amplitudeToUse;
    blobPath.clear();
    for (int i = 0; i < numNoisePoints; ++i)
    {
        const auto theta = static_cast<float> (i) / static_cast<float> (numNoisePoints) * juce::MathConstants<float>::twoPi;
        const auto rho = amplitudeToUse * noise[(size_t) i] + 1.0f;
        const juce::Point<float> point (std::sin (theta) * rho, -std::cos (theta) * rho);
        if (i == 0)
            blobPath.startNewSubPath (point);
        else
            blobPath.lineTo (point);
    }
    blobPath.closeSubPath();
}

void AnalysisProgressView::step()
{
    const auto burst = random.nextInt (100) == 0 || kicked;
    drawNoise (burst);
    const auto a = getAmplitude (progress, kicked);
    kicked = false;
    rebuildBlobPath (a);
    repaint();
}

void AnalysisProgressView::mouseDown (const juce::MouseEvent&) { kicked = true; }

void AnalysisProgressView::visibilityChanged()
{
    if (isVisible())
    {
        step();
        startTimer (timerIntervalMs);
        return;
    }

    stopTimer();
    if (trailImage.isValid())
        trailImage.clear (trailImage.getBounds());
}

void AnalysisProgressView::drawBlob (juce::Graphics& g, float p)
{
    if (! trailImage.isValid())
        return;

    trailImage.multiplyAllAlphas (trailFade);
    {
        juce::Graphics trail (trailImage);
        const auto cx = static_cast<float> (trailImage.getWidth()) / 2.0f;
        const auto cy = static_cast<float> (trailImage.getHeight()) / 2.0f;
        const auto theta = p * juce::MathConstants<float>::pi;
        juce::ColourGradient gradient (colour1, cx - cx * std::cos (theta), cy - cx * std::sin (theta), colour2,
                                       cx + cx * std::cos (theta), cy + cx * std::sin (theta), false);
        gradient.addColour (0.5, colour3);
        trail.setGradientFill (gradient);

        const auto side = static_cast<float> (blobArea.getWidth());
        const auto radius = side * 0.5f * getBlobScale (p, discProportion);
        if (! blobPath.isEmpty())
            trail.fillPath (blobPath, juce::AffineTransform::scale (radius).translated (cx, cy));
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageAt (trailImage, blobArea.getX() + blobArea.getWidth() / 2 - trailImage.getWidth() / 2,
                   blobArea.getY() + blobArea.getHeight() / 2 - trailImage.getHeight() / 2);
}

void AnalysisProgressView::renderDisc()
{
    // The disc's square in the blob area, with room around it for the shadow's blur and offset.
    const auto side = static_cast<float> (blobArea.getWidth());
    discImage = juce::Image (juce::Image::ARGB, std::max (1, blobArea.getWidth()), std::max (1, blobArea.getHeight()), true);
    juce::Graphics g (discImage);
    juce::Path disc;
    disc.addEllipse (0.15f * side, 0.15f * side, 0.7f * side, 0.7f * side);
    juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)), 8, { 4, 4 }).drawForPath (g, disc);
    g.setColour (juce::Colour (discColour));
    g.fillPath (disc);
}

void AnalysisProgressView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    const auto p = progressTween.getValue();
    drawBlob (g, p);

    const auto side = static_cast<float> (blobArea.getWidth());
    g.drawImageAt (discImage, blobArea.getX(), blobArea.getY());

    g.setColour (juce::Colour (style::colours::outline::normal));
    g.setFont (buildingFont);
    g.drawFittedText ("Building Map...", textArea, juce::Justification::centred, 1, 1.0f);

    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (percentFont);
    g.drawFittedText (formatPercentage (p), blobArea.translated (0, -static_cast<int> (side * 0.022f)),
                      juce::Justification::centred, 1, 1.0f);
}

void AnalysisProgressView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto bottom = getBottom();

    runInBackgroundIcon->setBounds (20, 10, 60, 60);
    runInBackgroundLabel->setBounds (0, 70, 100, 40);
    stopIcon->setBounds (20, bottom - 100, 60, 60);
    stopLabel->setBounds (0, bottom - 40, 100, 20);
    titleLabel.setBounds (width / 2 - progressTitleWidth / 2, titleTop, progressTitleWidth, titleHeight);
    messageLabel.setBounds (0, height - messageFromBottom, width, messageHeight);

    auto side = messageLabel.getY() - titleLabel.getBottom() - 2 * blobGap;
    if (side <= 0)
        side = 1;
    blobArea = { (width - side) / 2, titleLabel.getBottom() + blobGap, side, side };

    const auto trailSide = static_cast<int> (static_cast<float> (side) * 1.2f);
    trailImage = juce::Image (juce::Image::ARGB, trailSide, trailSide, true);

    const auto s = static_cast<float> (side);
    textArea = { blobArea.getX(), juce::roundToInt (static_cast<float> (blobArea.getY()) + 0.3f * s), side,
                 juce::roundToInt (0.05f * s) };
    buildingFont = style::fonts::light (static_cast<float> (textArea.getHeight()));
    percentFont = style::fonts::light (0.25f * s);
    renderDisc();
}
} // namespace view
