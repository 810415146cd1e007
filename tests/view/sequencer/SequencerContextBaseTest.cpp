/*
 * Checks the painting that the context panels share by rendering a small subclass to an image and
 * reading its pixels. The subclass draws the base frame and then a divider in a colour the frame
 * lacks, so counting that colour in one column gives the divider's length. A last test covers the
 * style given to labels.
 */
#include "view/sequencer/SequencerContextBase.h"

#include <gtest/gtest.h>

namespace
{
/** Paints the frame, then a divider column in a colour the frame never uses. */
struct FramedPanel final : public view::SequencerContextBase
{
    FramedPanel() : view::SequencerContextBase ("Test") {}

    void paint (juce::Graphics& g) override
    {
        view::SequencerContextBase::paint (g);
        g.setColour (dividerColour);
        drawDividerColumn (g, 10);
    }

    const juce::Colour dividerColour { 0xff00ff00 };
};

juce::Image renderFramed (juce::Component& c, int w, int h)
{
    c.setBounds (0, 0, w, h);
    // Scale 1.0 makes one image pixel equal one component pixel, so the tests can use layout
    // coordinates on the image.
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

int countPixelsOf (const juce::Image& image, juce::Colour colour, int x)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        count += image.getPixelAt (x, y) == colour ? 1 : 0;
    return count;
}
} // namespace

TEST (SequencerContextBase, PaintsStripHeaderBandAndShadeFromTheTopDown)
{
    FramedPanel panel;
    panel.setAccentColour (juce::Colour (0xff8b0000));
    const auto image = renderFramed (panel, 120, 60);

    // Column 60 is read downwards: row 0 is the accent strip, row 10 the header band, and row 50
    // the body. Row 21 is the header's last, as it ends at 22.
    EXPECT_EQ (image.getPixelAt (60, 0), juce::Colour (0xff8b0000));
    EXPECT_EQ (image.getPixelAt (60, 10), juce::Colour (0xff3c3e41));
    EXPECT_EQ (image.getPixelAt (60, 50), juce::Colour (0xff292a2c));
    EXPECT_NE (image.getPixelAt (60, 21), juce::Colour (0xff292a2c)) << "the shade line under the band";
    EXPECT_EQ (panel.getHeaderBottom(), 22);
    EXPECT_TRUE (panel.isOpaque());
}

TEST (SequencerContextBase, TheDividerColumnRunsFromUnderTheHeaderToFourPixelsAboveTheBottom)
{
    struct Case
    {
        int height;
        int expectedPixels;
    };
    // The column starts at row 26 and stops 4 pixels above the bottom, so a height of 60 gives 60
    // - 4 - 26 = 30 pixels and 31 gives 1. At height 10 the result would be negative, and nothing
    // may be drawn.
    for (const auto c : { Case { 30, 0 }, Case { 31, 1 }, Case { 60, 30 }, Case { 10, 0 } })
    {
        FramedPanel panel;
        const auto image = renderFramed (panel, 40, c.height);
        EXPECT_EQ (countPixelsOf (image, panel.dividerColour, 10), c.expectedPixels) << "height " << c.height;
        if (c.expectedPixels > 0)
            EXPECT_EQ (image.getPixelAt (10, 26), panel.dividerColour);
    }
}

TEST (SequencerContextBase, ATitleTooWideForTheBandStaysOnOneLine)
{
    FramedPanel panel;
    panel.setHeaderText ("SEQUENCE: A VERY LONG NAME THAT CANNOT FIT INTO SUCH A NARROW HEADER BAND");
    const auto image = renderFramed (panel, 80, 60);

    // Below the header the body has to keep its plain colour. Column 10 is left out because
    // FramedPanel draws its divider there.
    for (int y = 23; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (x != 10)
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colour (0xff292a2c)) << "text spilled to " << x << "," << y;
}

TEST (SequencerContextBase, SequencerLabelsTakeTheRegularFontAndTextColour)
{
    juce::Label label;
    view::styleSequencerLabel (label, "Length");
    EXPECT_EQ (label.getText(), "Length");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 16.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffd0d2d6));
}
