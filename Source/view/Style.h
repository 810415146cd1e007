#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace view
{
/** The views' shared fonts, colours and metrics; one object per process. Members never
    change after construction: views copy fonts and colours out of it. */
class Style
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

    /** Font slots: 0 main, 1 light, 2 panel text, 3 black, 4 monospace display, 5 names, 6 bold. */
    static constexpr int numFonts = 7;
    static constexpr int numColours = 23;

    /** A copy of the main font at size × 1.2 (size 16 gives 19.2). */
    juce::Font getFont (float size) const;

    /** A copy of one font slot at the given height. */
    juce::Font getFont (int slot, float height) const;

    /** The embedded font whose family has the name, in the style the flags ask for where one is
        embedded; the main font for any other name, so that no text asks the system for a font. */
    juce::Font getFontNamed (const juce::String& family, float height, int styleFlags) const;

    /** The family names of the embedded fonts. */
    juce::StringArray getEmbeddedFontNames() const;

    /** Palette entry by position; out-of-range entries give transparent black. */
    juce::Colour getColour (int index) const noexcept;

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

    juce::Colour backgroundColour { 0xff1e1f22 };
    juce::Colour textColour { 0xffd8d8d8 };
    float defaultFontHeight = 14.0f;

    std::array<juce::Font, numFonts> fonts;
    std::array<juce::Colour, numColours> colours;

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
    juce::DropShadow panelShadow { juce::Colour (0x33000000), 5, { 0, 2 } };
    juce::DropShadow smallShadow { juce::Colour (0x33000000), 1, { 0, 2 } };

    /** The icon button fill set: normal, pressed, hover, pressed-while-hovered. */
    juce::Colour iconColourA() const noexcept { return colours[17]; }
    juce::Colour iconColourB() const noexcept { return colours[18]; }
    juce::Colour iconColourC() const noexcept { return colours[19]; }
    juce::Colour iconColourD() const noexcept { return colours[20]; }

    /** Named palette entries the widgets use most. */
    juce::Colour outlineColour() const noexcept { return colours[15]; }
    juce::Colour mainTextColour() const noexcept { return colours[13]; }
    juce::Colour panelColour() const noexcept { return colours[21]; }
    juce::Colour controlBackgroundColour() const noexcept { return colours[7]; }
    juce::Colour whiteColour() const noexcept { return colours[16]; }

    JUCE_DECLARE_NON_COPYABLE (Style)
};

/** Alpha of a 0..1 fraction as 0..255: 0 at or below 0, 255 at or above 1, else rounded. */
juce::uint8 alphaFromFraction (float fraction) noexcept;
} // namespace view
