/*
 * Draws the account panel's small glyphs as vector paths and gives buttons and read-only text
 * editors a common font, text size and colours. No state is kept between calls: the functions
 * either set properties on the component they are given or return a new value. makeGlyph wraps the
 * path from glyphPath in a drawable that the caller owns, and styleAccountButton can take such a
 * drawable over as its icon.
 */
#include "AccountPanelStyle.h"

#include "view/StyleSheet.h"
#include "view/toolkit/Icon.h"

namespace view::account_style
{
namespace
{
constexpr float tabCornerRadius = 6.0f;
constexpr float pressedLightening = 0.2f;

// Coordinates are each glyph's own units, not a shared grid: ok is 16 wide while alert is 28, so a
// caller must not count on a common scale. A value with no case yields an empty path.
juce::Path glyphPath (Glyph which)
{
    juce::Path p;
    switch (which)
    {
        case Glyph::arrow:
            p.addRectangle (0.0f, 7.0f, 11.0f, 3.0f);
            p.addTriangle (9.0f, 2.0f, 16.0f, 8.5f, 9.0f, 15.0f);
            break;
        case Glyph::ok:
            p.addEllipse (0.0f, 0.0f, 16.0f, 16.0f);
            p.addEllipse (2.5f, 2.5f, 11.0f, 11.0f);
            // Even-odd filling turns the overlap of the two circles into a hole, leaving a ring
            // 2.5 units thick. Non-zero winding would fill a solid disc.
            p.setUsingNonZeroWinding (false);
            break;
        case Glyph::cancel:
            p.addLineSegment ({ 4.0f, 4.0f, 19.0f, 20.0f }, 3.0f);
            p.addLineSegment ({ 19.0f, 4.0f, 4.0f, 20.0f }, 3.0f);
            break;
        case Glyph::logout:
            p.addRectangle (0.0f, 0.0f, 2.0f, 16.0f);
            p.addRectangle (0.0f, 0.0f, 8.0f, 2.0f);
            p.addRectangle (0.0f, 14.0f, 8.0f, 2.0f);
            p.addRectangle (5.0f, 7.0f, 7.0f, 2.0f);
            p.addTriangle (11.0f, 3.5f, 16.0f, 8.0f, 11.0f, 12.5f);
            break;
        case Glyph::envelope:
        {
            juce::Path outline;
            outline.addRectangle (0.0f, 0.0f, 13.0f, 11.0f);
            outline.startNewSubPath (0.0f, 0.0f);
            outline.lineTo (6.5f, 6.0f);
            outline.lineTo (13.0f, 0.0f);
            // Stroking replaces whatever the target path held, which is harmless here because p is
            // still empty.
            juce::PathStrokeType (1.2f).createStrokedPath (p, outline);
            break;
        }
        case Glyph::padlock:
        {
            p.addRoundedRectangle (0.0f, 5.5f, 10.0f, 7.5f, 1.0f);
            juce::Path shackle;
            // Angles run clockwise from twelve o'clock, so this is the upper half of the ellipse,
            // from (1.8, 5.5) over the top to (8.2, 5.5). Both ends meet the body's top edge at y
            // = 5.5.
            shackle.addCentredArc (5.0f, 5.5f, 3.2f, 4.2f, 0.0f, -juce::MathConstants<float>::halfPi,
                                   juce::MathConstants<float>::halfPi, true);
            // Stroked into a separate path and then appended, since stroking straight into p would
            // wipe out the body.
            juce::Path stroked;
            juce::PathStrokeType (1.4f).createStrokedPath (stroked, shackle);
            p.addPath (stroked);
            break;
        }
        case Glyph::alert:
            p.addTriangle (15.0f, 1.0f, 29.0f, 28.0f, 1.0f, 28.0f);
            p.addRectangle (13.5f, 9.0f, 3.0f, 11.0f);
            p.addRectangle (13.5f, 22.0f, 3.0f, 3.0f);
            // The bar and the dot lie inside the triangle, so even-odd filling cuts them out of
            // it.
            p.setUsingNonZeroWinding (false);
            break;
    }
    return p;
}
} // namespace

void styleAccountButton (Button2& button, const juce::String& text, std::unique_ptr<juce::Drawable> icon)
{
    const juce::Colour background (style::colours::background::dark);
    // A fifth of the way to white: the accent's red of 153 becomes about 173.
    const juce::Colour pressed = juce::Colour (accent).interpolatedWith (juce::Colours::white, pressedLightening);
    button.setText (text);
    button.setFont (style::fonts::main (textHeight));
    button.setIcon (std::move (icon));
    button.setIconOnRight();
    button.setIconMargins (juce::BorderSize<int> (1));
    button.setColours ({ juce::Colour (style::colours::text::primary), background, background, juce::Colour (accent), background, pressed });
    button.setTitle (text);
}

// Differs in colour from styleAccountButton only in the last entry, which is the plain accent and
// not the lightened one. The shape value goes to the button unchanged.
void styleAccountTabButton (Button2& button, const juce::String& text, int shape)
{
    const juce::Colour background (style::colours::background::dark);
    button.setText (text);
    button.setFont (style::fonts::main (textHeight));
    button.setCornerRadius (tabCornerRadius);
    button.setShape (shape);
    button.setColours ({ juce::Colour (style::colours::text::primary), background, background, juce::Colour (accent), background,
                         juce::Colour (accent) });
    button.setTitle (text);
}

// The result is relative to the panel's own top left corner, so the panel's x and y are ignored. A
// 300 by 200 panel gives (0, 150, 300, 50); one only 30 high is covered completely.
juce::Rectangle<int> bottomStrip (juce::Rectangle<int> panel)
{
    const auto h = juce::jmin (panel.getHeight(), bottomStripHeight);
    return { 0, panel.getHeight() - h, panel.getWidth(), h };
}

std::unique_ptr<juce::Drawable> makeGlyph (Glyph which)
{
    // Icon draws composites only, so the path goes inside one.
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (glyphPath (which));
    shape->setFill (juce::Colour (Icon::fillPlaceholder));
    auto drawable = std::make_unique<juce::DrawableComposite>();
    // The composite deletes its children, so release() hands the shape over to it.
    drawable->addAndMakeVisible (shape.release());
    // Measures the children, so it has to follow the adding of the shape.
    drawable->resetBoundingBoxToContentArea();
    return drawable;
}

// Call this before filling the editor: the font and text colour apply to text added later, not to
// text already there.
void styleReadOnlyText (juce::TextEditor& editor, juce::Colour text)
{
    editor.setReadOnly (true);
    editor.setMultiLine (true, true);
    editor.setCaretVisible (false);
    editor.setPopupMenuEnabled (false);
    editor.setColour (juce::TextEditor::textColourId, text);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setFont (style::fonts::main (textHeight));
    editor.setJustification (juce::Justification::centredTop);
}
} // namespace view::account_style
