#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** One vector drawable scaled to fit; recoloured by replacing its placeholder fill (opaque
    red) and outline (opaque black) colours with the ones it is given. */
class Icon : public juce::Component
{
public:
    static constexpr juce::uint32 fillPlaceholder = 0xffff0000;
    static constexpr juce::uint32 outlinePlaceholder = 0xff000000;

    Icon (std::unique_ptr<juce::Drawable> drawableToUse, bool hasShadow);

    /** which: 0 fill, 1 outline; other values do nothing. */
    void setColour (int which, juce::Colour colour);
    juce::Colour getFillColour() const noexcept { return fillColour; }
    juce::Colour getOutlineColour() const noexcept { return outlineColour; }

    void setOpacity (float newOpacity);
    float getOpacity() const noexcept { return opacity; }

    void removeShadow();
    void setShadowShape (int shape);

    bool hasDrawable() const noexcept { return drawable != nullptr; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool hasShadow;
    int shadowShape = 0;
    juce::Path shadowPath;
    float opacity = 1.0f;
    juce::Colour fillColour { fillPlaceholder };
    juce::Colour outlineColour { outlinePlaceholder };
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Icon)
};
} // namespace view
