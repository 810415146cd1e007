#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view::settings_icons
{
/** Icons of the settings page, drawn in the icon placeholder colours so that the buttons
    can recolour them. */
std::unique_ptr<juce::Drawable> makeToggleRing();
std::unique_ptr<juce::Drawable> makeCheckDisc();
std::unique_ptr<juce::Drawable> makeHelp();
std::unique_ptr<juce::Drawable> makeMidi();
std::unique_ptr<juce::Drawable> makeClear();
std::unique_ptr<juce::Drawable> makeClose();
} // namespace view::settings_icons
