#pragma once

#include "view/StyleSheet.h"
#include "view/toolkit/Button2.h"

namespace view
{
/** The account panel's palette and the shared look of its buttons. */
namespace account_style
{
constexpr juce::uint32 accent = 0xff99f403;
constexpr juce::uint32 titleMint = 0xff85ffcd;
constexpr juce::uint32 frameOutline = 0xff505050;
constexpr float textHeight = 19.2f;
constexpr int bottomStripHeight = 50;

/** A full-width button along the bottom edge of a sub-panel. */
void styleAccountButton (Button2& button, const juce::String& text, std::unique_ptr<juce::Drawable> icon);
void styleAccountTabButton (Button2& button, const juce::String& text, int shape);

/** The bottom strip a sub-panel's main button takes. */
juce::Rectangle<int> bottomStrip (juce::Rectangle<int> panel);

enum class Glyph
{
    arrow,
    ok,
    cancel,
    logout,
    envelope,
    padlock,
    alert
};

/** Our own small drawings, in the placeholder red that Icon and Button2 recolour. */
std::unique_ptr<juce::Drawable> makeGlyph (Glyph which);

void styleReadOnlyText (juce::TextEditor& editor, juce::Colour text);
} // namespace account_style
} // namespace view
