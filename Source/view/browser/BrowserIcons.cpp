/*
 * Turns a BrowserIcon value into something that can be drawn. A lookup hands back SVG text held in
 * the binary, makeBrowserIcon parses it into a drawable the caller owns, and renderBrowserIcon
 * recolours such a drawable and paints it into an image. getContentTypeImage sits on top and picks
 * a picture and a colour from a content type name. Black, red and white in the SVG text serve as
 * keys for recolouring, so new artwork has to keep to those exact values. Nothing is cached: a
 * call parses the text again.
 */
#include "view/browser/BrowserIcons.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
// The result points at a string literal, so it stays valid for the whole run and must not be
// freed.
const char* getSvg (BrowserIcon which)
{
    switch (which)
    {
        case BrowserIcon::folderClosed:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M6 20 h30 l8 9 h50 v55 h-88 z"/></svg>)";
        case BrowserIcon::folderOpen:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M6 20 h30 l8 9 h40 v10 h-64 l-14 45 z"/><path fill="#000000" d="M22 45 h76 l-14 39 h-78 z"/></svg>)";
        case BrowserIcon::cloud:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M25 78 a18 18 0 0 1 0-36 a24 24 0 0 1 46-6 a20 20 0 0 1 4 42 z"/></svg>)";
        case BrowserIcon::loop:
            // Taller than it is wide, unlike the square view boxes of the other icons, so in a
            // square image the height sets the scale and room is left at the sides. Both arcs are
            // strokes without a fill; recolouring reaches strokes as well as fills.
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 140"><path fill="none" stroke="#000000" stroke-width="12" d="M20 95 a30 30 0 0 1 30-30 h30"/><path fill="#ff0000" d="M78 50 l18 15 l-18 15 z"/><path fill="none" stroke="#ffffff" stroke-width="12" d="M80 105 a30 30 0 0 1 -30 30 h-30"/></svg>)";
        case BrowserIcon::sequence:
            // SVG paints in document order, so the black plate has to come before the cells that
            // lie on it.
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect x="6" y="14" width="88" height="72" rx="8" fill="#000000"/><rect x="14" y="24" width="14" height="14" fill="#ffffff"/><rect x="34" y="24" width="14" height="14" fill="#ff0000"/><rect x="54" y="44" width="14" height="14" fill="#ffffff"/><rect x="74" y="62" width="14" height="14" fill="#ffffff"/><rect x="14" y="62" width="14" height="14" fill="#ff0000"/></svg>)";
        case BrowserIcon::sequenceChannel:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect x="4" y="40" width="92" height="20" rx="4" fill="#000000"/><rect x="10" y="44" width="12" height="12" fill="#ff0000"/><rect x="52" y="44" width="12" height="12" fill="#ff0000"/></svg>)";
        case BrowserIcon::sample:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M4 50 h10 l6-30 l8 60 l8-44 l8 28 l6-14 l6 8 l6-4 l6 2 h28 v4 h-30 l-4-2 l-6 4 l-6-8 l-6 14 l-8-28 l-8 44 l-8-60 l-6 30 h-8 z"/><circle cx="86" cy="30" r="8" fill="#ff0000"/></svg>)";
        case BrowserIcon::map:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><circle cx="22" cy="30" r="9" fill="#000000"/><circle cx="50" cy="22" r="7" fill="#ff0000"/><circle cx="74" cy="40" r="10" fill="#000000"/><circle cx="34" cy="62" r="8" fill="#ff0000"/><circle cx="62" cy="74" r="9" fill="#000000"/><circle cx="84" cy="78" r="6" fill="#ff0000"/><circle cx="14" cy="82" r="6" fill="#000000"/></svg>)";
        case BrowserIcon::drumKit:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><ellipse cx="50" cy="66" rx="26" ry="22" fill="#000000"/><ellipse cx="50" cy="66" rx="12" ry="10" fill="#ff0000"/><rect x="8" y="38" width="22" height="16" rx="3" fill="#000000"/><rect x="70" y="38" width="22" height="16" rx="3" fill="#000000"/><ellipse cx="18" cy="20" rx="16" ry="4" fill="#ff0000"/><ellipse cx="82" cy="16" rx="16" ry="4" fill="#ff0000"/><rect x="17" y="20" width="2" height="18" fill="#000000"/><rect x="81" y="16" width="2" height="22" fill="#000000"/></svg>)";
        case BrowserIcon::home:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M50 8 l44 40 h-12 v44 h-22 v-28 h-20 v28 h-22 v-44 h-12 z"/></svg>)";
        case BrowserIcon::refresh:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="none" stroke="#000000" stroke-width="12" d="M80 50 a30 30 0 1 1 -9-21"/><path fill="#000000" d="M60 12 h32 v32 z"/></svg>)";
        // The inner diamond runs in the opposite direction to the outline, so the default nonzero
        // fill rule leaves it as a hole. Reversing either part would fill it in.
        case BrowserIcon::expansion:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M50 6 l42 20 v48 l-42 20 l-42-20 v-48 z M50 18 l-28 12 l28 12 l28-12 z"/></svg>)";
        case BrowserIcon::save:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M10 10 h64 l16 16 v64 h-80 z M24 16 v22 h44 v-22 z M24 56 v28 h52 v-28 z"/></svg>)";
        case BrowserIcon::cancel:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path fill="#000000" d="M20 10 l30 30 l30-30 l10 10 l-30 30 l30 30 l-10 10 l-30-30 l-30 30 l-10-10 l30-30 l-30-30 z"/></svg>)";
    }
    // Reached when the value matches no enumerator, such as a cast integer. With no default in the
    // switch, a compiler that checks enum switches can warn about a new icon that has no case.
    return "";
}
} // namespace

// Does not return null: text that fails to parse, or that is not SVG, gives an empty composite
// that draws nothing. renderBrowserIcon relies on this and uses the result unchecked. Since the
// drawable is freshly made, recolouring it leaves other users of the same icon alone.
std::unique_ptr<juce::Drawable> makeBrowserIcon (BrowserIcon which)
{
    auto xml = juce::parseXML (juce::String (getSvg (which)));
    if (xml == nullptr)
        return std::make_unique<juce::DrawableComposite>();
    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return std::make_unique<juce::DrawableComposite>();
    return drawable;
}

juce::Image renderBrowserIcon (BrowserIcon which, int width, int height, juce::Colour colour)
{
    // Sizes below one are raised to one, so 0 by 18 becomes 1 by 18. The last argument clears the
    // pixels, which leaves everything around the drawing transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    auto drawable = makeBrowserIcon (which);
    // The replacements match exact colours and run one after another on the same drawing, so a
    // colour written by one step is seen by the next. The main colour goes in first; the lighter
    // and darker shades are both derived from it.
    drawable->replaceColour (juce::Colours::black, colour);
    drawable->replaceColour (juce::Colour (style::colours::icon::fillKey), colour.brighter (0.4f));
    drawable->replaceColour (juce::Colours::white, colour.darker (0.3f));
    juce::Graphics g (image);
    // Centred placement keeps the proportions and scales the drawing to fit inside the image,
    // without stretching it.
    drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// The match is exact, including case, so "Drum Kit" with a space finds nothing. An unknown type
// gives a null image, which the caller can tell by isValid().
juce::Image getContentTypeImage (const juce::String& type)
{
    constexpr int side = 18;
    if (type == "DrumKit")
        return renderBrowserIcon (BrowserIcon::drumKit, side, side, juce::Colour (style::colours::content::kit));
    if (type == "Sequence")
        return renderBrowserIcon (BrowserIcon::sequence, side, side, juce::Colour (style::colours::content::sequence));
    if (type == "Loop")
        return renderBrowserIcon (BrowserIcon::loop, side, side, juce::Colour (style::colours::content::loop));
    return {};
}
} // namespace view
