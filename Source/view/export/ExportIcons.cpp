/*
 * Turns an icon name into a drawable by picking an SVG string held in the code, parsing it as XML
 * and building a juce::Drawable from the result. The shapes are fixed at compile time, so no file
 * is read. Each call parses afresh and hands the caller its own drawable.
 */
#include "ExportIcons.h"

namespace view
{
namespace
{
// The texts are string literals with static storage, so the pointer stays valid for the whole run
// and nobody frees it.
const char* svgFor (ExportIcon which)
{
    switch (which)
    {
        case ExportIcon::sequence:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                   R"(<path fill="#ff0000" d="M1 2h4v4H1zM8 2h4v4H8zM15 2h4v4h-4zM1 8h4v4H1zM11.5 8h4v4h-4zM4.5 14h4v4h-4zM15 14h4v4h-4z"/></svg>)";
        case ExportIcon::sample:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                   R"(<path fill="#ff0000" d="M1 9h2v2H1zM4 6h2v8H4zM7 2h2v16H7zM10 5h2v10h-2zM13 7.5h2v5h-2zM16 8.5h2v3h-2z"/></svg>)";
        case ExportIcon::drag:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">)"
                   R"(<path fill="#ff0000" d="M200 10l70 80h-45v85h85v-45l80 70-80 70v-45h-85v85h45l-70 80-70-80h45v-85H90v45L10 200l80-70v45h85V90h-45z"/></svg>)";
        // The even-odd rule cuts the bar and the dot out of the triangle as holes, so whatever
        // lies behind the icon shows through them.
        case ExportIcon::warning:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 47 44">)"
                   R"(<path fill="#ff0000" d="M23.5 1L46 43H1zM21 15v14h5V15zM21 33v5h5v-5z" fill-rule="evenodd"/></svg>)";
        case ExportIcon::optionDot:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                   R"(<rect fill="#ff0000" x="0.5" y="0.5" width="15" height="15" rx="3"/>)"
                   R"(<circle fill="#000000" cx="8" cy="8" r="3.5"/></svg>)";
        case ExportIcon::optionTick:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                   R"(<rect fill="#ff0000" x="0.5" y="0.5" width="15" height="15" rx="3"/>)"
                   R"(<path fill="#000000" d="M3.2 8.2l1.6-1.6 2.1 2.1 4.4-4.4 1.6 1.6-6 6z"/></svg>)";
        // Two nested rounded squares under the even-odd rule leave just the ring between them
        // filled, 1.5 units wide: from 0.5 to 2 on the left edge.
        case ExportIcon::optionOff:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                   R"(<path fill="#ff0000" fill-rule="evenodd" d="M3.5 0.5h9a3 3 0 0 1 3 3v9a3 3 0 0 1-3 3h-9a3 3 0 0 1-3-3v-9a3 3 0 0 1 3-3zM3.5 2a1.5 1.5 0 0 0-1.5 1.5v9A1.5 1.5 0 0 0 3.5 14h9a1.5 1.5 0 0 0 1.5-1.5v-9A1.5 1.5 0 0 0 12.5 2z"/></svg>)";
    }
    // Reached only for a value that is none of the enumerators, since each of those returns above.
    return nullptr;
}
} // namespace

std::unique_ptr<juce::Drawable> makeExportIcon (ExportIcon which)
{
    // A null text becomes an empty juce::String, which does not parse, so the caller gets a null
    // drawable and no crash.
    const auto xml = juce::parseXML (juce::String (svgFor (which)));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}
} // namespace view
