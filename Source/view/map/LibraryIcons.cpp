/*
 * Turns a LibraryIcon value into a drawable built from SVG text compiled into the program, so no
 * image file is read at run time. makeLibraryIcon looks the text up through svgText, parses it as
 * XML and lets JUCE build the drawing. Nothing is cached: a caller receives its own drawable and
 * may recolour it without touching another's. The shapes are all filled with the same pure red,
 * which serves as the colour to be replaced.
 */
#include "LibraryIcons.h"

namespace view
{
namespace
{
// A pencil over a baseline, 340 units square.
constexpr const char* editSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 340 340">
<path fill="#ff0000" d="M230 30 L310 110 L130 290 L40 300 L50 210 Z M215 75 L90 200 L140 250 L265 125 Z"/>
<rect fill="#ff0000" x="170" y="310" width="140" height="20"/>
</svg>)";

// A circular arrow, 20 units square.
constexpr const char* refreshSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">
<path fill="#ff0000" d="M10 2 A8 8 0 1 0 18 10 L15.5 10 A5.5 5.5 0 1 1 10 4.5 L10 7.5 L14.5 3.25 L10 -1 Z"/>
</svg>)";

// An exclamation mark in a ring, 400 units square.
constexpr const char* warningSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">
<path fill="#ff0000" fill-rule="evenodd" d="M200 10 A190 190 0 1 1 199.9 10 Z M200 40 A160 160 0 1 0 200.1 40 Z"/>
<rect fill="#ff0000" x="180" y="90" width="40" height="150" rx="12"/>
<circle fill="#ff0000" cx="200" cy="295" r="24"/>
</svg>)";

// A stop sign, 300 units square.
constexpr const char* stopSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300">
<path fill="#ff0000" d="M88 0 L212 0 L300 88 L300 212 L212 300 L88 300 L0 212 L0 88 Z"/>
</svg>)";

// An arrow into an open tray, 100 units square.
constexpr const char* loadSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path fill="#ff0000" d="M42 8 L58 8 L58 48 L74 48 L50 74 L26 48 L42 48 Z"/>
<path fill="#ff0000" d="M8 66 L20 66 L20 82 L80 82 L80 66 L92 66 L92 94 L8 94 Z"/>
</svg>)";

// A play triangle in a ring, 100 units square.
constexpr const char* buildSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path fill="#ff0000" fill-rule="evenodd" d="M50 2 A48 48 0 1 1 49.9 2 Z M50 12 A38 38 0 1 0 50.1 12 Z"/>
<path fill="#ff0000" d="M38 28 L74 50 L38 72 Z"/>
</svg>)";

// A waste bin, 100 units square.
constexpr const char* binSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path fill="#ff0000" d="M36 6 L64 6 L64 14 L88 14 L88 24 L12 24 L12 14 L36 14 Z"/>
<path fill="#ff0000" fill-rule="evenodd" d="M18 30 L82 30 L76 96 L24 96 Z M34 40 L38 86 L44 86 L42 40 Z M58 40 L56 86 L62 86 L66 40 Z"/>
</svg>)";

// A cross, 100 units square.
constexpr const char* crossSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path fill="#ff0000" d="M20 8 L50 38 L80 8 L92 20 L62 50 L92 80 L80 92 L50 62 L20 92 L8 80 L38 50 L8 20 Z"/>
</svg>)";

const char* svgText (LibraryIcon which)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new icon that has no text here. A value cast from outside the enumeration falls
    // through to the null below.
    switch (which)
    {
        case LibraryIcon::edit: return editSvg;
        case LibraryIcon::refresh: return refreshSvg;
        case LibraryIcon::warning: return warningSvg;
        case LibraryIcon::stop: return stopSvg;
        case LibraryIcon::load: return loadSvg;
        case LibraryIcon::build: return buildSvg;
        case LibraryIcon::bin: return binSvg;
        case LibraryIcon::cross: return crossSvg;
    }
    return nullptr;
}
} // namespace

std::unique_ptr<juce::Drawable> makeLibraryIcon (LibraryIcon which)
{
    const auto* text = svgText (which);
    // Null means there is no drawing, so callers must test the result before using it, as
    // LibraryView does before it recolours the warning sign.
    if (text == nullptr)
        return nullptr;
    // parseXML gives null for text that is not well-formed, so a mistake in an SVG literal shows
    // up as a missing icon at run time and not as a build error.
    const auto svg = juce::parseXML (juce::String (text));
    return svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
}
} // namespace view
