#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view::juce_look_and_feels
{
/** The look of the program's pop-up menus: a dark panel with a thin light frame, menu text
    in the main typeface. */
class PopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PopupLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    int getPopupMenuBorderSize() override;
};
} // namespace view::juce_look_and_feels
