#pragma once

#include <juce_graphics/juce_graphics.h>

namespace view
{
/** The views' shared fonts, colours and metrics; one object per process. */
class Style
{
public:
    Style();
    ~Style();

    /** Creates the object on first use; a request made while it is being created gets null. */
    static Style* getInstance();

    /** Deletes the object, when there is one. */
    static void deleteInstance();

    juce::Colour backgroundColour { 0xff1e1f22 };
    juce::Colour textColour { 0xffd8d8d8 };
    float defaultFontHeight = 14.0f;

    JUCE_DECLARE_NON_COPYABLE (Style)
};
} // namespace view
