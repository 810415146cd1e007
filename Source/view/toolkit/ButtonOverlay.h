#pragma once

#include "view/toolkit/Icon.h"
#include "view/toolkit/Tween.h"

namespace view
{
/** The flash layer of a picture button: a rounded square whose colour is animated. */
class ButtonOverlay final : public juce::Component
{
public:
    static constexpr juce::uint32 hiddenColour = 0x00ffffff;
    static constexpr juce::uint32 flashColour = 0x80ffffff;

    ButtonOverlay();

    /** Replaces the square's previous colour. */
    void setIconColour (juce::Colour colour);

    Icon& getIcon() noexcept { return icon; }
    Tween<juce::Colour>& getColourTween() noexcept { return colourTween; }

    void resized() override;

private:
    Icon icon;
    Tween<juce::Colour> colourTween { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonOverlay)
};
} // namespace view
