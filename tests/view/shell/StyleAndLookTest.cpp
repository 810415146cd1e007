/*
 * Holds the shared style to its design values and checks by pixel what the style and the
 * look-and-feels draw. Painting goes into small images in memory, with each Graphics in a block of
 * its own so that it is finished before pixels are read. The style is a single shared instance, so
 * a flag changed on it has to be put back for later tests. The look-and-feels are local objects,
 * and a label that uses one does not own it.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "view/LookAndFeel_TESSettingsEntryLabel.h"
#include "view/PopupLookAndFeel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

TEST (ShellStyle, PaletteMetricsAndTimesMatchTheDesign)
{
    const auto* style = view::Style::getInstance();
    namespace colours = view::style::colours;
    // Each pair holds the named colour and the value the design gives it, as alpha, red, green and
    // blue.
    const std::pair<juce::uint32, juce::uint32> palette[] = {
        { colours::map::background, 0xff161719 }, { colours::accent::violet, 0xff9b03f4 },
        { colours::accent::amber, 0xfff8a310 }, { colours::map::label, 0xffffffff },
        { colours::map::mark, 0xffffffff }, { colours::accent::sky, 0xff80dfff },
        { colours::background::control, 0xff2e3032 }, { colours::panel::header, 0xff3c3e41 },
        { colours::panel::body, 0xff292a2c }, { colours::background::dark, 0xff1e1f23 },
        { colours::text::primary, 0xffd0d2d6 }, { colours::text::emphasised, 0xffd0d2d6 },
        { colours::text::dim, 0xff787878 }, { colours::outline::normal, 0xff46484b },
        { colours::text::highlight, 0xffffffff }, { colours::icon::normal, 0xffd0d2d6 },
        { colours::icon::pressed, 0xff787878 }, { colours::icon::hover, 0xffffffff },
        { colours::icon::pressedHover, 0xff8e8e8e }, { colours::background::field, 0xff202123 },
        { colours::category::none, 0xff828385 }, { colours::background::editor, 0xff1e1f22 }
    };
    // Compared as hex text so that a mismatch prints as a readable colour and not as a large
    // decimal number.
    for (const auto& [named, designed] : palette)
        EXPECT_EQ (juce::String::toHexString (named), juce::String::toHexString (designed));

    EXPECT_EQ (style->buttonWidth, 100);
    EXPECT_EQ (style->controlHeight, 28);
    EXPECT_EQ (style->smallIconSize, 20);
    EXPECT_EQ (style->margin, 8);
    EXPECT_FLOAT_EQ (style->hoverTime, 0.1f);
    EXPECT_FLOAT_EQ (style->slowTransitionTime, 0.3f);
    EXPECT_FLOAT_EQ (style->fastTransitionTime, 0.05f);
    EXPECT_EQ (style->panelShadow.radius, 5);
    EXPECT_EQ (style->panelShadow.offset, juce::Point<int> (0, 2));
    // This accessor does not create the instance, so it is read after getInstance has done so.
    EXPECT_EQ (view::Style::getInstanceWithoutChecking(), style);
}

TEST (ShellStyle, HexagonsFitTheUnitSquareWithABorderAndFlatEdges)
{
    const auto* style = view::Style::getInstance();
    for (const auto* path : { &style->hexagon, &style->roundedHexagon })
    {
        const auto bounds = path->getBounds();
        EXPECT_NEAR (bounds.getCentreX(), 0.5f, 1.0e-4f);
        EXPECT_NEAR (bounds.getCentreY(), 0.5f, 1.0e-4f);
        // The longer side takes 0.8 of the unit square, and the shape is centred, so a border of
        // 0.1 remains at either end of it.
        EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), 0.8f, 1.0e-4f);
    }
    // Flat top and bottom: wider than tall, and the right-hand vertex on the centre line.
    EXPECT_GT (style->hexagon.getBounds().getWidth(), style->hexagon.getBounds().getHeight());
    // The hexagon is 0.8 wide around 0.5, so its right vertex lies at x = 0.9. A point at 0.89 is
    // just inside at the centre line and outside at y = 0.2, where the side has slanted back.
    EXPECT_TRUE (style->hexagon.contains (0.89f, 0.5f));
    EXPECT_FALSE (style->hexagon.contains (0.89f, 0.2f));
}

TEST (ShellStyle, DividerAlphaIsClampedAndPanelBackgroundFollowsItsFlag)
{
    auto* style = view::Style::getInstance();
    // The last argument clears the image to transparent, without which the blank check would mean
    // nothing.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        // An alpha of -1 has to count as 0, so the divider leaves no trace.
        style->drawHorizontalDivider (g, 0, 10, 4, -1.0f);
    }
    EXPECT_TRUE (toolkit_test::isBlank (image));

    juce::Image panel (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (panel);
        style->fillPanelBackground (g, panel.getBounds());
    }
    // The last pixel of the 40 x 20 image shows that the fill reaches the far corner.
    EXPECT_TRUE (panel.getPixelAt (39, 19).isOpaque());
    EXPECT_NE (panel.getPixelAt (20, 10), juce::Colour (view::style::colours::background::control));

    // Puts the old flag back when the test ends; the style is shared, so later tests would
    // otherwise draw without the image.
    const juce::ScopedValueSetter<bool> plain (style->useBackgroundImage, false);
    {
        juce::Graphics g (panel);
        // Drawn over the earlier picture on purpose of the same image: the plain fill has to cover
        // it completely.
        style->fillPanelBackground (g, panel.getBounds());
    }
    EXPECT_EQ (panel.getPixelAt (20, 10), juce::Colour (view::style::colours::background::control));
}

TEST (ShellLookAndFeels, PopupMenusAreDarkFramedAndThinBordered)
{
    view::juce_look_and_feels::PopupLookAndFeel look;
    EXPECT_EQ (look.getPopupMenuBorderSize(), 1);
    // An alpha of 0x66 is 102 of 255, or 40 per cent, so the menu's background shows through the
    // highlight.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x66add8e6));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), juce::Colour (0xffd0d2d6));

    juce::Image image (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 30, 20);
    }
    // Two opposite corners stand for the one pixel frame, and the middle pixel for the fill inside
    // it.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xffd0d2d6));
    EXPECT_EQ (image.getPixelAt (29, 19), juce::Colour (0xffd0d2d6));
    EXPECT_EQ (image.getPixelAt (15, 10), juce::Colour (0xff1e1f23));
}

TEST (ShellLookAndFeels, SettingsLabelsFadeWhenDisabled)
{
    view::juce_look_and_feels::LookAndFeel_TESSettingsEntryLabel look;
    juce::Label label;
    label.setLookAndFeel (&look);
    label.setBounds (0, 0, 120, 30);
    // A row of wide letters makes sure that the pixel row sampled below crosses many strokes.
    label.setText ("MMMMMMMM", juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xffff0000));

    const auto brightestText = [] (const juce::Image& image)
    {
        float brightest = 0.0f;
        // Row 15 is the middle of a label 30 high, and columns 10 to 109 keep clear of the
        // outline. The brightest pixel is taken because which columns the strokes fall on depends
        // on the font.
        for (int x = 10; x < 110; ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, 15).getBrightness());
        return brightest;
    };

    const auto enabled = toolkit_test::snapshot (label);
    label.setEnabled (false);
    const auto disabled = toolkit_test::snapshot (label);
    // Detached while both are alive, since the label does not own its look-and-feel.
    label.setLookAndFeel (nullptr);

    EXPECT_GT (brightestText (enabled), 0.9f);
    // White text at half strength over black gives a brightness of 0.5.
    EXPECT_NEAR (brightestText (disabled), 0.5f, 0.05f);
    // The outline straddles the edge, so compare strengths rather than absolute values.
    const auto enabledOutline = (int) enabled.getPixelAt (60, 0).getRed();
    // Makes sure there is an outline at all; otherwise 0 would pass as half of 0 below. An enabled
    // value of 128 allows 61 to 67 when disabled.
    EXPECT_GT (enabledOutline, 100);
    EXPECT_NEAR ((int) disabled.getPixelAt (60, 0).getRed(), enabledOutline / 2, 3);
}

TEST (ShellLookAndFeels, MenuTextUsesTheMainTypeface)
{
    view::juce_look_and_feels::PopupLookAndFeel look;
    const auto expected = view::style::fonts::main (16.0f).getTypefaceName();
    // Asks for the typeface through the look itself, so the name compared is that of the typeface
    // found for the menu font.
    EXPECT_EQ (look.getTypefaceForFont (look.getPopupMenuFont())->getName(), expected);
}
