/*
 * Draws a pad in layers, from the body and waveform up to badges, progress ring and highlights,
 * and draws its outline in a separate component. resized() places the buttons and builds the
 * rounded mask that paint() later clips to, so the mask has to follow each change of size.
 * Animated amounts such as flash, dropHighlight and clearHighlight are only read here, and their
 * current values set the strength of colours and lines.
 */
#include "DrumComponent.h"

#include "DrumComponentShared.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"

#include <algorithm>
#include <cmath>

// How a pad and its outline draw themselves.

namespace view
{
using namespace drum_pad;

namespace
{
constexpr juce::uint32 lowQualityBodyColour = 0xff242a2e;
constexpr juce::uint32 unselectedOutline = 0xff696a6c;

// Divides each channel's distance from 255 by 1 + amount and keeps the alpha. With amount 1 a
// channel of 55 becomes 255 - 200 / 2 = 155; with amount 0 the colour is unchanged.
juce::Colour brighten (juce::Colour c, float amount)
{
    auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / (1.0f + amount))); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

DrumComponent::Outline::Outline() : colour (style::colours::category::none)
{
    // The outline covers the whole pad, so it must let clicks through to the pad and its buttons.
    setInterceptsMouseClicks (false, false);
    selectedAmount.setValue (0.0f);
    hoveredAmount.setValue (0.0f);
    highQualityAmount.setValue (0.0f);
}

void DrumComponent::Outline::setColour (juce::Colour newColour)
{
    // A default-constructed colour is transparent and would hide the outline, so it is taken to
    // mean no category.
    colour = newColour == juce::Colour() ? juce::Colour (style::colours::category::none) : newColour;
    repaint();
}

void DrumComponent::Outline::setAlert (bool shouldAlert)
{
    alert = shouldAlert;
    repaint();
}

void DrumComponent::Outline::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void DrumComponent::Outline::setThickness (float newThickness)
{
    thickness = newThickness;
    repaint();
}

void DrumComponent::Outline::paint (juce::Graphics& g)
{
    const auto s = selectedAmount.getValue();
    const auto h = hoveredAmount.getValue();
    const auto q = highQualityAmount.getValue();
    const auto w = (float) getWidth();
    const auto ht = (float) getHeight();

    // An alert replaces the category colour, but it shows only as far as the pad is selected: with
    // s at 0 the line keeps the unselected grey.
    const auto k = alert ? juce::Colour (style::colours::accent::alert) : colour;
    g.setColour (brighten (juce::Colour (unselectedOutline).interpolatedWith (k, s), 0.5f * h));
    // The line grows from 1 to the full thickness as s goes from 0 to 1; with thickness 4 and s at
    // 0.5 it is 2.5 wide. Insetting the rectangle by half of that keeps the whole line inside the
    // component.
    const auto l = (thickness - 1.0f) * s + 1.0f;
    g.drawRoundedRectangle (l / 2.0f, l / 2.0f, std::max (0.0f, w - l), std::max (0.0f, ht - l), cornerRadius, l);

    if (q > 0.0f)
    {
        g.setColour (juce::Colour (style::colours::accent::sky).withAlpha (alphaFromFraction (q)));
        g.drawRoundedRectangle (2.0f, 2.0f, std::max (0.0f, w - 4.0f), std::max (0.0f, ht - 4.0f), cornerRadius, 4.0f);
    }
}

//==============================================================================
void DrumComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    outline.setBounds (0, 0, w, h);

    // a is the size of an icon and b its margin. In a grid, two icons, a gap of 2 and two margins
    // must fit the height: with icons of 20, a height of 60 gives a margin of 5, and a height of
    // 48 gives 3.
    int a = 25, b = 7;
    if (denseGrid)
        a = 15, b = 1;
    else if (gridLayout)
        a = Style::getInstance()->smallIconSize, b = std::min (5, (h - 2 * a - 2) / 2);

    if (lockButton != nullptr && randomizeButton != nullptr)
    {
        if (compact)
        {
            lockButton->setBounds (w - 15, 1, 14, 14);
            randomizeButton->setBounds (w - 15, 16, 14, 14);
        }
        else
        {
            lockButton->setBounds (w - b - a, b, a, a);
            // Grid pads stack the buttons with a gap of 2; larger pads put one in the top corner
            // and the other in the bottom corner.
            const auto y = gridLayout || denseGrid ? lockButton->getBottom() + 2 : h - b - a;
            randomizeButton->setBounds (w - b - a, y, a, a);
        }
    }

    if (w > 0 && h > 0)
    {
        // An image needs a width and height above zero, so an empty pad gets a null mask instead.
        // The shape is one pixel smaller on each side, which leaves room for the outline.
        mask = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (mask);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (1.0f, 1.0f, (float) std::max (0, w - 2), (float) std::max (0, h - 2), outline.getCornerRadius());
    }
    else
    {
        mask = {};
    }
}

void DrumComponent::drawWaveform (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto f = flash.getValue();

    juce::Graphics::ScopedSaveState state (g);
    // Mirrors about the vertical centre line, so the waveform and the flat line after it both
    // appear reversed.
    if (reversed)
        g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f, w / 2.0f, 0.0f));

    if (thumbnail.getNumChannels() < 1)
        return;

    // f drives the flash: at 0 the waveform is brighter, drawn 1.3 times as high and covers 0.3 s;
    // at 1 it has its plain colour, a zoom of 0.8 and covers 0.33 s.
    auto colour = brighten (displayColour, (1.0f - f) * 0.3f);
    if (const auto m = dimAmount.getValue(); m > 0.0f)
        colour = colour.interpolatedWith (juce::Colour (style::colours::outline::normal).withAlpha ((juce::uint8) 0x4c), 0.95f * m);

    const auto end = waveformSeconds * (1.0f + 0.1f * f);
    const auto zoom = 0.5f * (1.0f - f) + 0.8f;
    g.setColour (colour);
    thumbnail.drawChannel (g, getLocalBounds(), 0.0, end, 0, zoom);

    // A sound shorter than the drawn span continues as a line one pixel high. With a length of
    // 0.15 s, a span of 0.3 s and a width of 61, the line starts at x = 30.
    if (const auto length = thumbnail.getTotalLength(); length < end)
    {
        const auto x = std::floor ((float) length / end * w);
        g.fillRect (x, h / 2.0f - 0.5f, w - x, 1.0f);
    }
}

void DrumComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    const auto radius = outline.getCornerRadius();

    g.fillAll (juce::Colour (style::colours::panel::body));

    auto body = juce::Colour (lowQuality ? lowQualityBodyColour : style::colours::background::field);
    // Without a waveform there is nothing else to show the flash on, so the body brightens
    // instead.
    if (flash.isRunning() && thumbnail.getNumChannels() < 1)
        body = brighten (body, (1.0f - flash.getValue()) * 0.3f);
    g.setColour (body);
    g.fillRoundedRectangle (bounds, radius);

    // The clip lasts until the graphics state is restored, so each call below sits inside its own
    // ScopedSaveState. Otherwise the later layers would be clipped too.
    auto clipToMask = [this, &g]
    {
        if (mask.isValid())
            g.reduceClipRegion (mask, {});
    };

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToMask();
        drawWaveform (g);
    }

    if (missing)
    {
        g.setFont (style::fonts::panel (0.7f * (float) h));
        g.setColour (juce::Colour (style::colours::accent::alert));
        g.drawFittedText ("?", 0, 0, w, h, juce::Justification::centred, 1, 0.0f);
    }

    if (lowQuality && ! compact)
    {
        const auto inset = denseGrid ? 3 : 4;
        g.setFont (badgeFont);
        g.setColour (juce::Colour (style::colours::accent::sky).withAlpha ((juce::uint8) 0x80));
        g.drawFittedText ("LQ", inset, inset, std::max (0, w - 2 * inset), std::max (0, h - 2 * inset),
                          juce::Justification::topLeft, 1, 1.0f);
    }

    auto labelArea = juce::Rectangle<int> (4, 4, std::max (0, w - 8), std::max (0, h - 8));
    if (compact)
    {
        // In the compact layout the label must end where the lock button begins: with the button
        // at x = 45, the label starts at 4 and is 41 wide. lockButton must therefore exist on a
        // compact pad.
        const auto x = lockButton->getX();
        labelArea = { std::min (x, 4), 2, std::max (0, x - 4), std::max (0, h - 8) };
    }
    const auto labelTop = labelArea.getBottom() - (int) std::ceil (labelFont.getHeight());

    if (const auto v = hoverAmount.getValue(); v > 0.0f)
    {
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (alphaFromFraction (compact ? v : 0.7f * v)));
        g.setFont (labelFont);
        g.drawFittedText (labelText, labelArea, compact ? juce::Justification::centredTop : juce::Justification::centredBottom, 1, 0.0f);
    }

    if (! compact && soloState == model::Sample::soloed)
    {
        g.setFont (style::fonts::panel (denseGrid ? 13.0f : 20.0f));
        g.setColour (juce::Colour (style::colours::accent::attention));
        g.drawFittedText ("SOLO", 0, 4, w, std::max (0, h - 4), juce::Justification::centredTop, 1, 1.0f);
    }

    // Dropped files being analysed show on the ring a loading sample shows on.
    const auto loading = loadProgress.getValue() < 1.0f
                         && (model::PadAssignment::isCloudSample (sample->samplePath.getValue().toString()) || loadProgress.isRunning());
    // The analysis of dropped files takes precedence over loading, since both use the same ring
    // and dropProgress is negative while unused.
    if (dropProgress >= 0.0f || loading)
    {
        const auto p = dropProgress >= 0.0f ? dropProgress : loadProgress.getValue();
        const auto avail = (float) std::max (0, labelTop);
        // The ring takes 80 percent of the space above the label or of the width, whichever is
        // smaller. With labelTop at 100 and a width of 200, d is 80, x is 60 and y is 15.
        const auto d = std::min (0.8f * avail, 0.8f * (float) w);
        const auto x = ((float) w - d) / 2.0f;
        const auto y = (float) std::min (labelTop, 0) + 5.0f + (avail - d) / 2.0f;
        juce::Path arc;
        // The filled arc starts at the top and runs clockwise, so p = 0.25 fills a quarter of the
        // ring. The inner size of 0.6 leaves the middle open.
        arc.addPieSegment (x, y, d, d, 0.0f, p * juce::MathConstants<float>::twoPi, 0.6f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.fillPath (arc);
        juce::Path ring;
        ring.addPieSegment (x, y, d, d, 0.0f, juce::MathConstants<float>::twoPi, 0.6f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.strokePath (ring, juce::PathStrokeType (1.0f));
    }

    if (const auto t = dropHighlight.getValue(); t > 0.0f)
    {
        {
            juce::Graphics::ScopedSaveState state (g);
            clipToMask();
            g.setColour (dropColour.withAlpha (0.7f * t));
            g.fillAll();
        }
        // The border grows from 1 to 4 pixels together with the fade; on a compact pad it stays at
        // 1.
        const auto l = ((compact ? 1.0f : 4.0f) - 1.0f) * t + 1.0f;
        g.setColour (dropColour.withAlpha (0.7f * t));
        g.drawRoundedRectangle (l / 2.0f, l / 2.0f, std::max (0.0f, (float) w - l), std::max (0.0f, (float) h - l), radius, l);
    }

    if (const auto c = clearHighlight.getValue(); c > 0.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        clipToMask();
        // The eased value is scaled by 0.4, so the waveform still shows through when the highlight
        // is at its strongest.
        g.setColour (juce::Colour (style::colours::accent::alert).withAlpha (easeInOutQuad (c) * 0.4f));
        g.fillAll();
    }
}
} // namespace view
