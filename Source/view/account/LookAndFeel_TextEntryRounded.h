/*
 * Draws a text editor's background and outline with rounded corners on top of whichever
 * look-and-feel class is given as Base. Both overrides test the same radius, so they switch to
 * Base's drawing together. Base needs a default constructor and virtual versions of both drawing
 * methods.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Rounds a text editor's background and outline; a zero radius keeps the base look. */
template <typename Base>
class LookAndFeel_TextEntryRounded : public Base
{
public:
    LookAndFeel_TextEntryRounded (float radius, float thickness, float focusedThickness)
        : cornerRadius (radius), outlineThickness (thickness), focusedOutlineThickness (focusedThickness)
    {
    }

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override
    {
        if (cornerRadius == 0.0f)
        {
            Base::fillTextEditorBackground (g, width, height, editor);
            return;
        }
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerRadius);
    }

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override
    {
        if (cornerRadius == 0.0f)
        {
            Base::drawTextEditorOutline (g, width, height, editor);
            return;
        }

        const auto* parent = editor.getParentComponent();
        // A read-only editor can still hold the keyboard focus, so focus alone does not select the
        // focused outline. Passing true also counts focus held by a child of the editor.
        const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly() && editor.isEnabled()
                             && (parent == nullptr || parent->isEnabled());
        const auto colour = editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                                       : juce::TextEditor::outlineColourId);
        const auto t = focused ? focusedOutlineThickness : outlineThickness;
        // A stroke is centred on its line, so the rectangle is inset by half the thickness to keep
        // it inside the editor. With t = 4 in a 100 by 30 editor the area is (2, 2, 96, 26). The
        // lower limit stops the size going negative when the editor is smaller than the stroke.
        const auto area = juce::Rectangle<float> (t * 0.5f, t * 0.5f, juce::jmax (0.0f, (float) width - t),
                                                  juce::jmax (0.0f, (float) height - t));
        g.setColour (colour);
        g.drawRoundedRectangle (area, cornerRadius, t);
    }

    float getCornerRadius() const noexcept { return cornerRadius; }

private:
    float cornerRadius, outlineThickness, focusedOutlineThickness;
};
} // namespace view
