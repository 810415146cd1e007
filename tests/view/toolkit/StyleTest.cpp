/*
 * Checks the shared style object and the style sheet it draws on: font sizes and typefaces, shadow
 * values and divider lines. Dividers are painted into a small transparent image and judged by
 * single pixels.
 */
#include "ToolkitTestHelpers.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

TEST (Style, FontsPaletteAndShadows)
{
    const auto* style = view::Style::getInstance();
    // getFont enlarges the requested size by 1.2, so 10 becomes 12, whereas the fonts functions
    // below return exactly the size asked for.
    EXPECT_FLOAT_EQ (style->getFont (10.0f).getHeight(), 12.0f);
    EXPECT_EQ (style->getFont (10.0f).getTypefaceName(), view::style::fonts::main (10.0f).getTypefaceName());
    namespace fonts = view::style::fonts;
    for (const auto& font : { fonts::main (10.0f), fonts::light (10.0f), fonts::panel (10.0f), fonts::heavy (10.0f),
                              fonts::display (10.0f), fonts::name (10.0f), fonts::bold (10.0f) })
    {
        EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
        EXPECT_GT (font.getStringWidthFloat ("Quarn"), 0.0f);
        // The resolved typeface must be an embedded one, which rules out a silent fallback to a
        // system font.
        EXPECT_TRUE (style->getEmbeddedFontNames().contains (font.getTypefacePtr()->getName()));
    }
    EXPECT_NE (fonts::bold (10.0f).getTypefacePtr(), fonts::main (10.0f).getTypefacePtr());
    EXPECT_NE (fonts::display (10.0f).getTypefaceName(), fonts::main (10.0f).getTypefaceName());

    EXPECT_EQ (style->getDropShadow (1.0f).colour, juce::Colour (0x33000000));
    // Half of the full alpha 0x33, which is 51, is 25.5 and rounds to 26.
    EXPECT_EQ (style->getDropShadow (0.5f).colour.getAlpha(), 26);
    EXPECT_EQ (style->getOverlayColour (1.0f).radius, 1);
    EXPECT_EQ (style->getOverlayColour (1.0f).offset, juce::Point<int> (0, 2));
}

TEST (Style, DividersDrawTwoLinesOnlyOverAPositiveSpan)
{
    const auto* style = view::Style::getInstance();
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        style->drawVerticalDivider (g, 2, 5, 5, 1.0f);
    }
    EXPECT_TRUE (toolkit_test::isBlank (image));
    {
        juce::Graphics g (image);
        style->drawVerticalDivider (g, 2, 0, 10, 2.0f);
    }
    // The dark line lies at the given x and the lighter one directly to its right.
    EXPECT_EQ (image.getPixelAt (2, 4), juce::Colour (view::style::colours::background::dark));
    EXPECT_EQ (image.getPixelAt (3, 4), juce::Colour (0xff333436));
}
