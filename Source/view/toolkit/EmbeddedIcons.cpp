/*
 * Turns an icon name into a new drawable by looking up its compiled-in SVG data and letting JUCE
 * parse it. The filled variant goes through the same path and then recolours the result.
 */
#include "EmbeddedIcons.h"
#include "view/StyleSheet.h"

#include <QuarnResources.h>

namespace view
{
namespace
{
// The pointers refer to data built into the program, so callers must not free them.
std::pair<const char*, int> iconData (EmbeddedIcon which)
{
    switch (which)
    {
        case EmbeddedIcon::close: return { QuarnResources::close_svg, QuarnResources::close_svgSize };
        case EmbeddedIcon::user: return { QuarnResources::user_svg, QuarnResources::user_svgSize };
        case EmbeddedIcon::logo: return { QuarnResources::logo_svg, QuarnResources::logo_svgSize };
        case EmbeddedIcon::gear: return { QuarnResources::gear_svg, QuarnResources::gear_svgSize };
        case EmbeddedIcon::play: return { QuarnResources::play_svg, QuarnResources::play_svgSize };
        case EmbeddedIcon::pause: return { QuarnResources::pause_svg, QuarnResources::pause_svgSize };
        case EmbeddedIcon::folder: return { QuarnResources::folder_svg, QuarnResources::folder_svgSize };
        case EmbeddedIcon::roundedSquare: return { QuarnResources::rounded_square_svg, QuarnResources::rounded_square_svgSize };
        case EmbeddedIcon::arrowLeft: return { QuarnResources::arrow_left_svg, QuarnResources::arrow_left_svgSize };
    }
    // Reached only by a value outside the enumeration; makeIcon turns it into a null result.
    return { nullptr, 0 };
}
} // namespace

std::unique_ptr<juce::Drawable> makeIcon (EmbeddedIcon which)
{
    const auto [data, size] = iconData (which);
    if (data == nullptr)
        return nullptr;
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> makeFilledIcon (EmbeddedIcon which)
{
    auto drawable = makeIcon (which);
    // The null check covers both missing data and data JUCE cannot parse. The recolouring touches
    // this new drawable only, so other icons keep their outline colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (style::colours::icon::outlineKey), juce::Colour (style::colours::icon::fillKey));
    return drawable;
}
} // namespace view
