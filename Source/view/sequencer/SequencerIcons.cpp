/*
 * Turns embedded SVG text into drawables for the sequencer's buttons and computes lighter or
 * darker variants of a colour. A request for an icon picks its markup by enumerator, parses it and
 * builds a new drawable that the caller owns. The colour functions apply one formula to red, green
 * and blue in turn and pass alpha through unchanged. Nothing is cached or shared, so calls can
 * come in any order.
 */
#include "SequencerIcons.h"

namespace view
{
namespace
{
const char* svgFor (SequencerIcon which)
{
    switch (which)
    {
        case SequencerIcon::clearDisc:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                   R"(<circle cx="10" cy="10" r="9.5" fill="#000000"/>)"
                   R"(<path fill="#ff0000" d="M6 6.5h8v1H6zM8.5 5h3v1.5h-3zM6.8 8h6.4l-.6 7H7.4z"/></svg>)";
        case SequencerIcon::chevronLeft:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                   R"(<path fill="#ff0000" d="M12.6 3.5l1.9 1.9L9.9 10l4.6 4.6-1.9 1.9L6.1 10z"/></svg>)";
        case SequencerIcon::chevronRight:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                   R"(<path fill="#ff0000" d="M7.4 3.5L5.5 5.4l4.6 4.6-4.6 4.6 1.9 1.9L13.9 10z"/></svg>)";
        case SequencerIcon::backArrow:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                   R"(<path fill="#ff0000" d="M1 8l6-6v4h8v4H7v4z"/></svg>)";
        case SequencerIcon::cut:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                   R"(<path fill="#000000" d="M2 2h3v1.5H3.5V5H2zM19 2h3v3h-1.5V3.5H19zM2 19h1.5v1.5H5V22H2zM20.5 19H22v3h-3v-1.5h1.5z)"
                   R"(M8 2h3v1.5H8zM13 2h3v1.5h-3zM2 8h1.5v3H2zM2 13h1.5v3H2zM20.5 8H22v3h-1.5zM20.5 13H22v3h-1.5zM8 20.5h3V22H8zM13 20.5h3V22h-3z"/>)"
                   R"(<path fill="#000000" d="M9.2 5.5l3 6.2 3-6.2h1.6l-3.8 7.9 1.1 2.2a2.6 2.6 0 1 1-1.3.9l-.6-1.3-.6 1.3a2.6 2.6 0 1 1-1.3-.9l1.1-2.2-3.8-7.9zM9.5 16.4a1.2 1.2 0 1 0 0 2.4 1.2 1.2 0 0 0 0-2.4zm5.4 0a1.2 1.2 0 1 0 0 2.4 1.2 1.2 0 0 0 0-2.4z"/></svg>)";
        case SequencerIcon::copy:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                   R"(<path fill="#000000" d="M4 2h11v3h-1.6V3.6H5.6v12.8H8V18H4z"/>)"
                   R"(<path fill="#000000" d="M9 6h11v16H9zm1.6 1.6v12.8h7.8V7.6z"/></svg>)";
        case SequencerIcon::paste:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                   R"(<path fill="#000000" d="M9 1.5h6V4h4v18.5H5V4h4zm1.5 1.5v2.5h3V3zM6.6 5.6v15.3h10.8V5.6H15V7H9V5.6z"/>)"
                   R"(<path fill="#000000" d="M8.5 10h7v1.4h-7zm0 3.2h7v1.4h-7zm0 3.2h5v1.4h-5z"/></svg>)";
    }
    // Each enumerator returns above, so only a value from outside the enum gets here; a new
    // enumerator needs its own case.
    return nullptr;
}

juce::uint8 brightenChannel (juce::uint8 c, float amount) noexcept
{
    // Shrinks the distance to 255, so an amount of 0 or more cannot overshoot white. The cast
    // drops the fraction: c = 100 with amount 0.2 gives 255 - 155 / 1.2 = 125.8, stored as 125.
    return (juce::uint8) (255.0f - (255.0f - (float) c) / (1.0f + amount));
}

juce::uint8 darkenChannel (juce::uint8 c, float amount) noexcept
{
    // 100 with amount 0.2 gives 83.3, stored as 83. The amount has to stay above -1, where the
    // divisor reaches zero.
    return (juce::uint8) ((float) c / (1.0f + amount));
}
} // namespace

std::unique_ptr<juce::Drawable> makeSequencerIcon (SequencerIcon which)
{
    // Markup that fails to parse yields a null pointer instead of a drawable.
    const auto xml = juce::parseXML (juce::String (svgFor (which)));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

juce::Colour brightenedBy (juce::Colour colour, float amount) noexcept
{
    return juce::Colour (brightenChannel (colour.getRed(), amount), brightenChannel (colour.getGreen(), amount),
                         brightenChannel (colour.getBlue(), amount), colour.getAlpha());
}

juce::Colour darkenedBy (juce::Colour colour, float amount) noexcept
{
    return juce::Colour (darkenChannel (colour.getRed(), amount), darkenChannel (colour.getGreen(), amount),
                         darkenChannel (colour.getBlue(), amount), colour.getAlpha());
}
} // namespace view
