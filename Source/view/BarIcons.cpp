/*
 * Turns a BarIcon value into a drawable: svgText picks the matching SVG text, and makeBarIcon
 * parses it afresh on every call, so each caller owns its own drawing. An unknown value, or text
 * that is not well-formed XML, ends as a null pointer rather than an error.
 */
#include "BarIcons.h"

namespace view
{
namespace
{
// The literals join into one path, so the even-odd rule cuts the circle of radius 38 out of the
// one of radius 46 and leaves a ring 8 wide. Each arc ends 0.01 away from its start because SVG
// drops an arc whose two ends coincide.
constexpr const char* helpSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)"
      R"(<path fill="#000000" fill-rule="evenodd" d="M50 4a46 46 0 1 0 0.01 0z M50 12a38 38 0 1 1 -0.01 0z)"
      R"( M36 38c0-9 6-15 14.5-15S65 29 65 37c0 7-4 10-8.5 13C52 53 54 56 54 62h-9c0-9 1-12 6-15.5)"
      R"(c3-2.2 5-4 5-8.5 0-3.6-2.3-6-5.5-6S45 34.5 45 38z M44.5 68h10v10h-10z"/></svg>)";

constexpr const char* flagSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
      R"(<path fill="#ff0000" d="M4 2h1.8v16H4z M6.6 3H16l-2.6 3.6L16 10.2H6.6z"/></svg>)";

constexpr const char* undoSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">)"
      R"(<path fill="#ff0000" d="M170 70 30 185l140 115v-70c100 0 160 30 200 100-10-120-80-185-200-190z"/></svg>)";

// The undo arrow mirrored about x = 200: its tip at x = 30 lands at 370 here.
constexpr const char* redoSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">)"
      R"(<path fill="#ff0000" d="M230 70l140 115-140 115v-70c-100 0-160 30-200 100 10-120 80-185 200-190z"/></svg>)";

constexpr const char* saveSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
      R"(<path fill="#ff0000" fill-rule="evenodd" d="M3 3h14l4 4v14H3z M6.5 5v5h9V5z M12 6h2v3h-2z M7 13.5h10V19H7z"/></svg>)";

constexpr const char* stopSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><path fill="#ff0000" d="M4 4h24v24H4z"/></svg>)";

constexpr const char* playSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><path fill="#000000" d="M6 4l20 12L6 28z"/></svg>)";

const char* svgText (BarIcon which)
{
    switch (which)
    {
        case BarIcon::help: return helpSvg;
        case BarIcon::flag: return flagSvg;
        case BarIcon::undo: return undoSvg;
        case BarIcon::redo: return redoSvg;
        case BarIcon::save: return saveSvg;
        case BarIcon::stop: return stopSvg;
        case BarIcon::play: return playSvg;
    }
    return nullptr;
}
} // namespace

std::unique_ptr<juce::Drawable> makeBarIcon (BarIcon which)
{
    const auto* text = svgText (which);
    if (text == nullptr)
        return nullptr;
    if (const auto xml = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}
} // namespace view
