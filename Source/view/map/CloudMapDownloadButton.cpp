#include "CloudMapDownloadButton.h"

#include "view/toolkit/DetailsIcons.h"
#include "data/BackgroundJob.h"
#include "model/map/Map.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint8 dimAlpha = 0x4c;
constexpr juce::uint32 completedColour = 0xff008000;
constexpr juce::uint8 ringAlpha = 0xcc;
constexpr juce::uint8 spinnerAlpha = 0x4c;
constexpr float completionSeconds = 2.0f;
constexpr float innerRadius = 0.6f;
constexpr float cancelHoveredAlpha = 1.0f;
constexpr float cancelAlpha = 0.6f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

std::unique_ptr<Icon> makeIcon (DetailsIcon which, juce::Colour colour, bool clickThrough)
{
    auto icon = std::make_unique<Icon> (makeDetailsIcon (which), false);
    icon->setColour (0, colour);
    if (clickThrough)
        icon->setInterceptsMouseClicks (false, false);
    return icon;
}
} // namespace

CloudMapDownloadButton::CloudMapDownloadButton (model::Map& mapToUse)
    : TooltipSource ("Download all Cloud Map samples as High Quality."), map (mapToUse)
{
    data::assertMessageThread();
    setTitle ("Download all Samples");
    complete = map.areHighQualitySamplesDownloaded();

    const auto dim = juce::Colour (style::colours::icon::normal).withAlpha (dimAlpha);
    downloadIcon = makeIcon (DetailsIcon::cloudDownload, dim, true);
    doneIcon = makeIcon (DetailsIcon::cloudOutline, dim, true);
    hoverIcon = makeIcon (DetailsIcon::cloudDownload, juce::Colours::white, true);
    cancelIcon = makeIcon (DetailsIcon::cancelCross, juce::Colour (style::colours::accent::alert), true);
    completedIcon = makeIcon (DetailsIcon::checkCircle, juce::Colour (completedColour), true);
    addAndMakeVisible (*downloadIcon);
    for (auto* icon : { doneIcon.get(), hoverIcon.get(), cancelIcon.get(), completedIcon.get() })
        addChildComponent (*icon);

    map.cloudDownloadProgress.addCallback (handles, [this] (juce::var& value) { onProgress ((float) value); }, &ownerToken);
}

CloudMapDownloadButton::~CloudMapDownloadButton()
{
    stopTimer();
    handles.clear();
}

float CloudMapDownloadButton::progressAngle (float value) noexcept
{
    return juce::jlimit (0.0f, 1.0f, value) * twoPi;
}

std::pair<float, float> CloudMapDownloadButton::spinnerArc (float phase) noexcept
{
    const auto f = phase - std::floor (phase);
    const auto start = f * twoPi;
    return { start, start + pi / 10.0f + (1.0f - std::abs (2.0f * f - 1.0f)) * pi / 5.0f };
}

void CloudMapDownloadButton::onProgress (float value)
{
    progress = value;
    if (value == 0.0f)
    {
        state = idle;
    }
    else if (value == 1.0f)
    {
        state = idle;
        complete = true;
        completionTween.start (0.0f, 1.0f, completionSeconds,
                               [this] (float& v)
                               {
                                   const auto a = juce::jlimit (0.0f, 1.0f, (1.0f - v) * 1.5f);
                                   completedIcon->setVisible (true);
                                   completedIcon->setOpacity (a * a);
                               },
                               [this] (float&) { completedIcon->setVisible (false); });
    }
    else
    {
        state = downloading;
    }
    updateIcons();
    repaint();
}

void CloudMapDownloadButton::updateIcons()
{
    if (state == idle)
    {
        downloadIcon->setVisible (! complete && ! hovered);
        doneIcon->setVisible (complete && ! hovered);
        hoverIcon->setVisible (hovered);
        cancelIcon->setVisible (false);
        if (isTimerRunning())
            stopTimer();
        return;
    }

    downloadIcon->setVisible (false);
    doneIcon->setVisible (false);
    hoverIcon->setVisible (false);
    completionTween.stop();
    completedIcon->setOpacity (0.0f);
    completedIcon->setVisible (false);
    cancelIcon->setVisible (true);
    cancelIcon->setOpacity (hovered ? cancelHoveredAlpha : cancelAlpha);
    if (! isTimerRunning())
    {
        spinnerPhase = 0.0f;
        startTimer (1000 / frameRate);
    }
}

void CloudMapDownloadButton::timerCallback()
{
    spinnerPhase += 1.0f / (float) frameRate;
    repaint();
}

void CloudMapDownloadButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    updateIcons();
}

void CloudMapDownloadButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    updateIcons();
}

void CloudMapDownloadButton::mouseUp (const juce::MouseEvent& event)
{
    if (! getLocalBounds().contains (event.getPosition()))
        return;
    if (state == idle)
        map.downloadHighQualitySamples();
    else
        map.cancelHighQualityDownload();
}

void CloudMapDownloadButton::resized()
{
    const auto m = juce::jmin (getWidth(), getHeight());
    const auto x0 = (getWidth() - m) / 2, y0 = (getHeight() - m) / 2;
    for (auto* icon : { downloadIcon.get(), doneIcon.get(), hoverIcon.get() })
        icon->setBounds (x0, y0, m, m);
    completedIcon->setBounds (x0, y0, (int) ((float) m * 0.4f), (int) ((float) m * 0.4f));
    cancelIcon->setBounds (x0 + (int) ((float) m * 0.35f), y0 + (int) ((float) m * 0.35f), (int) ((float) m * 0.3f), (int) ((float) m * 0.3f));
}

void CloudMapDownloadButton::paint (juce::Graphics& g)
{
    if (state != downloading)
        return;

    const auto m = (float) juce::jmin (getWidth(), getHeight());
    const auto circle = juce::Rectangle<float> (m, m).withCentre (getLocalBounds().toFloat().getCentre());

    juce::Path ring;
    ring.addPieSegment (circle, 0.0f, progressAngle (progress), innerRadius);
    g.setColour (juce::Colours::white.withAlpha (ringAlpha));
    g.fillPath (ring);

    const auto [from, to] = spinnerArc (spinnerPhase);
    juce::Path spinner;
    spinner.addPieSegment (circle, from, to, innerRadius);
    g.setColour (juce::Colour (style::colours::accent::sky).withAlpha (spinnerAlpha));
    g.fillPath (spinner);
}
} // namespace view
