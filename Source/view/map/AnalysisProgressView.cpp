#include "AnalysisProgressView.h"

#include "LibraryIcons.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PaddingBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    resetTrailBounds();
}

juce::Point<int> AnalysisProgressView::getTrailOrigin() const noexcept
{
    return { blobArea.getX() + blobArea.getWidth() / 2 - trailImage.getWidth() / 2,
             blobArea.getY() + blobArea.getHeight() / 2 - trailImage.getHeight() / 2 };
}

void AnalysisProgressView::resetTrailBounds()
{
    const auto bands = (size_t) ((trailImage.getHeight() + trailBandRows - 1) / trailBandRows);
    for (auto& spans : recentBlobSpans)
        spans.assign (bands, {});
    nextBlobSpans = 0;
}

void AnalysisProgressView::recordBlobSpans (const juce::Path& shape)
{
    // Each band's span is that of the outline's edges within its rows (and a row either
    // side), widened by two pixels for the edges' antialiasing.
    auto& spans = recentBlobSpans[nextBlobSpans];
    nextBlobSpans = (nextBlobSpans + 1) % trailLifeFrames;
    std::fill (spans.begin(), spans.end(), juce::Range<int>());
    const auto bands = (int) spans.size();
    auto widen = [&spans, bands] (int band, float x0, float x1)
    {
        if (band < 0 || band >= bands)
            return;
        const juce::Range<int> reach ((int) std::floor (std::min (x0, x1)) - 2, (int) std::ceil (std::max (x0, x1)) + 2);
        auto& span = spans[(size_t) band];
        span = span.isEmpty() ? reach : span.getUnionWith (reach);
    };
    for (juce::PathFlatteningIterator edge (shape); edge.next();)
    {
        const auto top = std::min (edge.y1, edge.y2);
        const auto bottom = std::max (edge.y1, edge.y2);
        const auto first = (int) std::floor ((top - 1.0f) / (float) trailBandRows);
        const auto last = (int) std::floor ((bottom + 1.0f) / (float) trailBandRows);
        for (int band = first; band <= last; ++band)
        {
            const auto from = std::max (top, (float) (band * trailBandRows) - 1.0f);
            const auto to = std::min (bottom, (float) ((band + 1) * trailBandRows) + 1.0f);
            if (edge.y1 == edge.y2)
            {
                widen (band, edge.x1, edge.x2);
                continue;
            }
            auto xAt = [&edge] (float y) { return edge.x1 + (edge.x2 - edge.x1) * (y - edge.y1) / (edge.y2 - edge.y1); };
            widen (band, xAt (from), xAt (to));
        }
    }
}

juce::RectangleList<int> AnalysisProgressView::getLiveTrail() const
{
    juce::RectangleList<int> live;
    const auto bands = recentBlobSpans[0].size();
    for (size_t band = 0; band < bands; ++band)
    {
        juce::Range<int> span;
        for (const auto& spans : recentBlobSpans)
            if (! spans[band].isEmpty())
                span = span.isEmpty() ? spans[band] : span.getUnionWith (spans[band]);
        if (! span.isEmpty())
            live.add (juce::Rectangle<int> (span.getStart(), (int) band * trailBandRows, span.getLength(), trailBandRows)
                          .getIntersection (trailImage.getBounds()));
    }
    live.subtract (trailHidden);
    return live;
}

void AnalysisProgressView::fadeTrail (const juce::Rectangle<int>& area)
{
    // The same sum as juce::PixelARGB::multiplyAlpha, in a loop the compiler can widen.
    const auto multiplier = (juce::uint32) (int) (trailFade * 255.0f) + 1;
    const juce::Image::BitmapData pixels (trailImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    jassert (pixels.pixelStride == 4);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (pixels.getLinePointer (y));
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto v = row[x];
            row[x] = ((multiplier * ((v >> 8) & 0x00ff00ffu)) & 0xff00ff00u) | (((multiplier * (v & 0x00ff00ffu)) >> 8) & 0x00ff00ffu);
        }
    }
}

void AnalysisProgressView::drawBlob (juce::Graphics& g, float p)
{
    if (! trailImage.isValid())
        return;

    // Outside the last frames' blobs the trail is clear already, and under the disc it never
    // shows: fading, drawing or blending those pixels would change nothing on screen.
    for (const auto& r : getLiveTrail())
        if (! r.isEmpty())
            fadeTrail (r);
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
        {
            const auto placed = juce::AffineTransform::scale (radius).translated (cx, cy);
            auto shape = blobPath;
            shape.applyTransform (placed);
            recordBlobSpans (shape);
            // The hidden rows run against the blob's winding: inside the blob they cut it away,
            // outside it they fill pixels nobody sees, and the edges all lie on whole pixels.
            for (const auto& r : trailHidden)
            {
                const auto hole = r.toFloat();
                shape.startNewSubPath (hole.getTopLeft());
                shape.lineTo (hole.getBottomLeft());
                shape.lineTo (hole.getBottomRight());
                shape.lineTo (hole.getTopRight());
                shape.closeSubPath();
            }
            trail.fillPath (shape);
        }
        else
        {
            recordBlobSpans (blobPath);
        }
    }

    const auto origin = getTrailOrigin();
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    if (! isOnePixelPerPixel (g))
    {
        g.drawImageAt (trailImage, origin.x, origin.y);
        return;
    }

    drawImageParts (g, trailImage, getLiveTrail(), origin);
}

bool AnalysisProgressView::isOnePixelPerPixel (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

void AnalysisProgressView::drawImageParts (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& parts,
                                           juce::Point<int> origin)
{
    // Part by part rather than through a clip of many rectangles, whose edge tables cost
    // more than the blending they save. Only where a screen pixel is a view pixel: scaled,
    // each part would be resampled against its own edges.
    for (const auto& r : parts)
        if (const auto part = image.getClippedImage (r); part.isValid())
            g.drawImageAt (part, origin.x + r.getX(), origin.y + r.getY());
}

void AnalysisProgressView::drawDisc (juce::Graphics& g)
{
    const auto x = blobArea.getX();
    const auto y = blobArea.getY();
    // The disc's solid rows are filled with its colour, which is what blending them would
    // give, and only its rim and shadow are blended.
    if (discSolid.isEmpty() || ! isOnePixelPerPixel (g))
    {
        g.drawImageAt (discImage, x, y);
        return;
    }

    drawImageParts (g, discImage, discRim, { x, y });
    g.setColour (juce::Colour (discColour));
    for (const auto& r : discSolid)
        g.fillRect (r.translated (x, y));
}

void AnalysisProgressView::renderDisc()
{
    // The disc's square in the blob area, with room around it for the shadow's blur and offset.
    const auto side = static_cast<float> (blobArea.getWidth());
    discImage = juce::Image (juce::Image::ARGB, std::max (1, blobArea.getWidth()), std::max (1, blobArea.getHeight()), true);
    {
        juce::Graphics g (discImage);
        juce::Path disc;
        disc.addEllipse (0.15f * side, 0.15f * side, 0.7f * side, 0.7f * side);
        juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)), 8, { 4, 4 }).drawForPath (g, disc);
        g.setColour (juce::Colour (discColour));
        g.fillPath (disc);
    }
    findDiscRegions();
}

void AnalysisProgressView::findDiscRegions()
{
    discRim.clear();
    discSolid.clear();
    trailHidden.clear();

    // Each row's run of pixels in the disc's own opaque colour and the span of all its
    // coloured pixels, read from the picture itself.
    const auto w = discImage.getWidth();
    const auto h = discImage.getHeight();
    const auto solid = juce::Colour (discColour).getPixelARGB().getNativeARGB();
    std::vector<juce::Range<int>> runs ((size_t) h), painted ((size_t) h);
    {
        const juce::Image::BitmapData pixels (discImage, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            int start = -1, end = w, first = -1, last = -1;
            for (int x = 0; x < w; ++x)
            {
                if (row[x].getAlpha() != 0)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                }
                if (row[x].getNativeARGB() == solid)
                {
                    if (start < 0)
                        start = x;
                }
                else if (start >= 0 && end == w)
                {
                    end = x;
                }
            }
            if (start >= 0)
                runs[(size_t) y] = { start, end };
            if (first >= 0)
                painted[(size_t) y] = { first, last + 1 };
        }
    }

    // Bands of rows, each as wide as its narrowest solid run (or its widest coloured span).
    constexpr int bandRows = 8;
    constexpr int hiddenInset = 2;
    auto addBands = [&runs, w, h] (juce::RectangleList<int>& into, int inset, juce::Point<int> offset)
    {
        for (int y = 0; y < h; y += bandRows)
        {
            const auto end = std::min (h, y + bandRows);
            auto from = 0, to = w;
            for (int row = y - inset; row < end + inset; ++row)
            {
                const auto run = row >= 0 && row < h ? runs[(size_t) row] : juce::Range<int>();
                from = std::max (from, run.getStart() + inset);
                to = std::min (to, run.getEnd() - inset);
            }
            if (to > from)
                into.add (juce::Rectangle<int> (from, y, to - from, end - y) + offset);
        }
    };
    addBands (discSolid, 0, {});
    addBands (trailHidden, hiddenInset, blobArea.getPosition() - getTrailOrigin());

    for (int y = 0; y < h; y += bandRows)
    {
        const auto end = std::min (h, y + bandRows);
        juce::Range<int> span;
        for (int row = y; row < end; ++row)
            if (! painted[(size_t) row].isEmpty())
                span = span.isEmpty() ? painted[(size_t) row] : span.getUnionWith (painted[(size_t) row]);
        if (! span.isEmpty())
            discRim.add ({ span.getStart(), y, span.getLength(), end - y });
    }
    discRim.subtract (discSolid);
}

void AnalysisProgressView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    const auto p = progressTween.getValue();
    drawBlob (g, p);

    const auto side = static_cast<float> (blobArea.getWidth());
    drawDisc (g);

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
    resetTrailBounds();

    const auto s = static_cast<float> (side);
    textArea = { blobArea.getX(), juce::roundToInt (static_cast<float> (blobArea.getY()) + 0.3f * s), side,
                 juce::roundToInt (0.05f * s) };
    buildingFont = style::fonts::light (static_cast<float> (textArea.getHeight()));
    percentFont = style::fonts::light (0.25f * s);
    renderDisc();
}
} // namespace view
