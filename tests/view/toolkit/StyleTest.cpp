#include "ToolkitTestHelpers.h"
#include "view/Style.h"

#include <gtest/gtest.h>

TEST (Style, FontsPaletteAndShadows)
{
    const auto* style = view::Style::getInstance();
    EXPECT_FLOAT_EQ (style->getFont (10.0f).getHeight(), 12.0f);
    EXPECT_EQ (style->getFont (10.0f).getTypefaceName(), style->fonts[0].getTypefaceName());
    for (const auto& font : style->fonts)
        EXPECT_GT (font.getStringWidthFloat ("Quarn"), 0.0f);

    EXPECT_EQ (style->getColour (4), juce::Colour (0xffffffff));
    EXPECT_EQ (style->getColour (6), juce::Colour (0xff80dfff));
    EXPECT_EQ (style->getColour (20), juce::Colour (0xff8e8e8e));
    EXPECT_EQ (style->getColour (23), juce::Colour());

    EXPECT_EQ (style->getDropShadow (1.0f).colour, juce::Colour (0x33000000));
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
    EXPECT_EQ (image.getPixelAt (2, 4), style->getColour (10));
    EXPECT_EQ (image.getPixelAt (3, 4), juce::Colour (0xff333436));
}
