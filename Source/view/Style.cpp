/*
 * Builds and hands out the one style object that the views draw with. Its constructor loads the
 * embedded fonts, paints the panel texture and computes the hexagon outlines, so that later calls
 * only read them. getInstance finds the object through an atomic pointer and takes a lock just to
 * create it; deleteInstance and the destructor both clear that pointer. The drawing helpers and
 * font lookups work on copies or on the caller's graphics context.
 */
#include "Style.h"

#include "StyleSheet.h"

#include <QuarnResources.h>

namespace view
{
std::atomic<Style*> styleInstance { nullptr };

namespace
{
// Shared by every plug-in instance of the process, as the object it guards is.
juce::CriticalSection styleLock;
// Read and written under styleLock. The lock is re-entrant, so a request that the constructor
// itself sets off gets past it on the same thread and has to be stopped by this flag.
bool creatingStyle = false;

juce::Font makeFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

juce::Colour lightenedPanel (juce::Colour colour)
{
    // Moves a channel about a twenty-first of the way to white, dropping the fraction: the panel
    // body's red of 41 gives 255 - 214 × 0.952381 = 51.19, so 51.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (float) (255 - c) * 0.952381f); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()));
}
constexpr int panelTextureSize = 100;
constexpr juce::uint32 panelTextureWash = 0x0d000086;
constexpr float hexagonCornerRadius = 0.05f;
const juce::Rectangle<float> hexagonBox { 0.1f, 0.1f, 0.8f, 0.8f };

// A quiet diagonal weave in the panel colour, so that the stretched texture never bands.
juce::Image makePanelTexture (juce::Colour base)
{
    juce::Image image (juce::Image::RGB, panelTextureSize, panelTextureSize, false);
    // The sum x + y is constant along a diagonal, so the bands come out four steps wide: sums 0 to
    // 3 take the base colour, 4 to 7 the brighter one, 8 to 11 the base again.
    for (int y = 0; y < panelTextureSize; ++y)
        for (int x = 0; x < panelTextureSize; ++x)
            image.setPixelAt (x, y, ((x + y) / 4) % 2 == 0 ? base : base.brighter (0.04f));

    juce::Graphics g (image);
    g.fillAll (juce::Colour (panelTextureWash));
    return image;
}

juce::Path makeHexagon()
{
    juce::Path path;
    for (int i = 0; i < 6; ++i)
    {
        // Corners lie at distance 1 from (0.5, 0.5), starting at the right: i = 0 gives 90 degrees
        // and (1.5, 0.5), i = 1 gives 150 degrees and about (1, 1.37). The outline overruns the
        // unit square until fitToHexagonBox shrinks it.
        const auto angle = (float) i * juce::MathConstants<float>::pi / 3.0f + juce::MathConstants<float>::halfPi;
        const juce::Point<float> point (std::sin (angle) + 0.5f, 0.5f - std::cos (angle));
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    path.closeSubPath();
    return path;
}

void fitToHexagonBox (juce::Path& path)
{
    // Keeps the proportions: a hexagon 2 wide and 1.73 high is scaled by 0.4 to 0.8 by 0.69 and
    // centred in the box.
    path.applyTransform (path.getTransformToScaleToFit (hexagonBox, true));
}
} // namespace

juce::uint8 alphaFromFraction (float fraction) noexcept
{
    // The two limits keep the cast in range: 1.2 would give 306, which does not fit eight bits.
    if (fraction <= 0.0f)
        return 0;
    if (fraction >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (fraction * 255.0f);
}

Style::Style()
{
    // Open typefaces stand in for the product's own: Inter for the main and bold fonts,
    // Roboto for light and black, JetBrains Mono for the monospace display font.
    mainFont = makeFont (QuarnResources::InterMedium_otf, QuarnResources::InterMedium_otfSize);
    lightFont = makeFont (QuarnResources::RobotoLight_ttf, QuarnResources::RobotoLight_ttfSize);
    heavyFont = makeFont (QuarnResources::RobotoBlack_ttf, QuarnResources::RobotoBlack_ttfSize);
    displayFont = makeFont (QuarnResources::JetBrainsMonoExtraBold_ttf, QuarnResources::JetBrainsMonoExtraBold_ttfSize);
    boldFont = makeFont (QuarnResources::InterBold_otf, QuarnResources::InterBold_otfSize);

    panelTexture = makePanelTexture (juce::Colour (style::colours::panel::body));

    hexagon = makeHexagon();
    // Rounded before fitting, so the radius is in the unscaled hexagon's units: 0.05 ends up near
    // 0.02 in the box.
    roundedHexagon = hexagon.createPathWithRoundedCorners (hexagonCornerRadius);
    fitToHexagonBox (hexagon);
    fitToHexagonBox (roundedHexagon);
}

void Style::fillPanelBackground (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (useBackgroundImage && panelTexture.isValid())
    {
        // A pattern fill samples across the texture's wrap, so the stretched edges stay opaque.
        const auto stretch = juce::AffineTransform::scale ((float) area.getWidth() / (float) panelTexture.getWidth(),
                                                           (float) area.getHeight() / (float) panelTexture.getHeight())
                                 .translated (area.getPosition().toFloat());
        const juce::Graphics::ScopedSaveState state (g);
        g.setFillType (juce::FillType (panelTexture, stretch));
        g.fillRect (area);
        return;
    }

    g.setColour (juce::Colour (style::colours::background::control));
    g.fillRect (area);
}

Style::~Style()
{
    // Deleted by the framework's shutdown rather than deleteInstance: nothing may find it after.
    auto* self = this;
    // Clears the pointer only if it still names this object; after deleteInstance it is already
    // null.
    styleInstance.compare_exchange_strong (self, nullptr);
}

juce::Font Style::getFont (float size) const
{
    return mainFont.withHeight (size * 1.2f);
}

juce::Font Style::getFontNamed (const juce::String& family, float height, int styleFlags) const
{
    const auto wantsBold = (styleFlags & juce::Font::bold) != 0;
    const juce::Font* match = nullptr;
    // The first font of the family is taken, and a later one replaces it only when its weight is
    // the one asked for.
    for (const auto* font : embeddedFonts())
        if (font->getTypefacePtr()->getName().equalsIgnoreCase (family))
            if (match == nullptr || font->getTypefacePtr()->getStyle().containsIgnoreCase ("bold") == wantsBold)
                match = font;

    auto chosen = (match != nullptr ? *match : (wantsBold ? boldFont : mainFont)).withHeight (height);
    // Bold comes from the typeface chosen, and no italic is embedded: asking the font for either
    // would look the family up by name among the system's fonts.
    if ((styleFlags & juce::Font::underlined) != 0)
        chosen.setUnderline (true);
    return chosen;
}

juce::StringArray Style::getEmbeddedFontNames() const
{
    juce::StringArray names;
    for (const auto* font : embeddedFonts())
        names.addIfNotAlreadyThere (font->getTypefacePtr()->getName());
    return names;
}

std::array<const juce::Font*, 5> Style::embeddedFonts() const noexcept
{
    return { &mainFont, &lightFont, &heavyFont, &displayFont, &boldFont };
}

juce::DropShadow Style::getDropShadow (float alphaScale) const
{
    auto shadow = smallShadow;
    if (alphaScale != 1.0f)
        shadow.colour = shadow.colour.withAlpha (alphaFromFraction (shadow.colour.getFloatAlpha() * alphaScale));
    return shadow;
}

void Style::drawVerticalDivider (juce::Graphics& g, int x, int y1, int y2, float alpha) const
{
    if (y2 <= y1)
        return;

    const auto a = alphaFromFraction (alpha);
    g.setColour (juce::Colour (style::colours::background::dark).withAlpha (a));
    g.fillRect (x, y1, 1, y2 - y1);
    g.setColour (lightenedPanel (juce::Colour (style::colours::panel::body)).withAlpha (a));
    g.fillRect (x + 1, y1, 1, y2 - y1);
}

void Style::drawHorizontalDivider (juce::Graphics& g, int x1, int x2, int y, float alpha) const
{
    if (x2 <= x1)
        return;

    const auto a = alphaFromFraction (alpha);
    g.setColour (juce::Colour (style::colours::background::dark).withAlpha (a));
    g.fillRect (x1, y, x2 - x1, 1);
    g.setColour (lightenedPanel (juce::Colour (style::colours::panel::body)).withAlpha (a));
    g.fillRect (x1, y + 1, x2 - x1, 1);
}

Style* Style::getInstance()
{
    if (auto* existing = styleInstance.load())
        return existing;

    const juce::ScopedLock guard (styleLock);

    // Another thread may have finished creating the object while this one waited for the lock.
    if (auto* existing = styleInstance.load())
        return existing;

    if (creatingStyle)
        return nullptr;

    creatingStyle = true;
    auto* created = new Style();
    creatingStyle = false;

    // Published only once fully built, as other threads read the pointer without the lock.
    styleInstance.store (created);
    return created;
}

Style* Style::getInstanceWithoutChecking()
{
    if (auto* existing = styleInstance.load())
        return existing;

    auto* created = new Style();
    styleInstance.store (created);
    return created;
}

void Style::deleteInstance()
{
    const juce::ScopedLock guard (styleLock);
    // The pointer is emptied before the delete, so no new caller picks up a dying object; with
    // none there, deleting null does nothing.
    delete styleInstance.exchange (nullptr);
}
} // namespace view
