#pragma once

#include "view/StyleSheet.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>

namespace view
{
class Style;

/** The views' process-wide style object: created on first request and deleted with the last
    processor (or the framework's shutdown), null in between. Every plug-in instance of the
    process shares it; only Style writes it, under the lock in Style.cpp. */
extern std::atomic<Style*> styleInstance;

/** The views' shared typefaces, metrics, shadows and shapes; one object per process. Members
    never change after construction. Colours and fonts by purpose are in style (StyleSheet.h).
    The last plug-in instance deletes it; a program that only shows views (the tests and
    benches) has it deleted with the framework's shutdown, so its typefaces never outlive it. */
class Style : private juce::DeletedAtShutdown
{
public:
    Style();
    ~Style();

    /** Creates the object on first use; a request made while it is being created gets null. */
    static Style* getInstance();

    /** The same without the creation lock, for callers that know the object exists. */
    static Style* getInstanceWithoutChecking();

    /** Deletes the object, when there is one. */
    static void deleteInstance();

    /** A copy of the main font at size × 1.2 (size 16 gives 19.2). */
    juce::Font getFont (float size) const;

    /** The embedded font whose family has the name, in the style the flags ask for where one is
        embedded; the main font for any other name, so that no text asks the system for a font. */
    juce::Font getFontNamed (const juce::String& family, float height, int styleFlags) const;

    /** The family names of the embedded fonts. */
    juce::StringArray getEmbeddedFontNames() const;

    /** The control drop shadow with its alpha scaled (1 keeps it). */
    juce::DropShadow getDropShadow (float alphaScale) const;

    /** The same shadow under the name the editor shell uses for it. */
    juce::DropShadow getOverlayColour (float alphaFactor) const { return getDropShadow (alphaFactor); }

    /** A two-line divider in the dark background and a lightened panel colour. */
    void drawVerticalDivider (juce::Graphics& g, int x, int y1, int y2, float alpha) const;
    void drawHorizontalDivider (juce::Graphics& g, int x1, int x2, int y, float alpha) const;

    /** The panel texture stretched over the area, or plain control colour when the
        texture is switched off. */
    void fillPanelBackground (juce::Graphics& g, juce::Rectangle<int> area) const;

    float defaultFontHeight = 14.0f;

    /** The embedded typefaces; style::fonts gives them at a height, by what they set. */
    juce::Font mainFont, lightFont, heavyFont, displayFont, boldFont;

    int buttonWidth = 100;
    int controlHeight = 28;
    int smallIconSize = 20;
    int margin = 8;

    float hoverTime = 0.1f;
    float slowTransitionTime = 0.3f;
    float fastTransitionTime = 0.05f;
    float disabledAlpha = 0.3f;
    float highlightAmount = 0.05f;

    bool drawShadows = true;
    bool useBackgroundImage = true;

    /** Flat-topped hexagon outlines in a unit square with a 0.1 border. */
    juce::Path hexagon;
    juce::Path roundedHexagon;

    /** The panel background texture, washed faintly blue. */
    juce::Image panelTexture;
    juce::DropShadow panelShadow { juce::Colour (style::colours::shade::shadow), 5, { 0, 2 } };
    juce::DropShadow smallShadow { juce::Colour (style::colours::shade::shadow), 1, { 0, 2 } };

private:
    /** The typefaces in the order a family lookup tries them. */
    std::array<const juce::Font*, 5> embeddedFonts() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (Style)
};

/** Alpha of a 0..1 fraction as 0..255: 0 at or below 0, 255 at or above 1, else rounded. */
juce::uint8 alphaFromFraction (float fraction) noexcept;
} // namespace view
