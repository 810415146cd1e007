#pragma once

#include "Icon.h"
#include "PaddingBase.h"
#include "TooltipSource.h"
#include "Tween.h"
#include "data/CallbackList.h"

#include <array>

namespace view
{
/** The icon-only button: one or two icons whose colours cross-fade between off, on, hover
    and pressed; a toggle or a push button; reports clicks, right-clicks and hover. */
class IconButton : public juce::Component, public TooltipSource, private juce::Timer
{
public:
    /** Colour sets in the order on, off, onHover, offHover. */
    using ColourSet = std::array<juce::Colour, 4>;

    IconButton (std::unique_ptr<juce::Drawable> drawable, const juce::String& tooltip);
    IconButton (std::unique_ptr<juce::Drawable> first, std::unique_ptr<juce::Drawable> second,
                const juce::String& tooltip);
    ~IconButton() override;

    void addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback);
    void addOnRightClick (data::CallbackHandles& handles, std::function<void (bool)> callback);
    void addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback);

    void setFillColours (juce::Colour on, juce::Colour off, juce::Colour onHover, juce::Colour offHover);
    void setOutlineColours (juce::Colour on, juce::Colour off, juce::Colour onHover, juce::Colour offHover);
    const ColourSet& getFillColours() const noexcept { return fillColours; }
    const ColourSet& getOutlineColours() const noexcept { return outlineColours; }

    void useStyleFillColours (bool brightWhenOn);
    void useDefaultOutlineColours();

    void setOpacity (float newOpacity);
    void setPadding (std::unique_ptr<PaddingBase> newPadding);

    void setToggleable (bool shouldToggle);
    bool isToggleable() const noexcept { return toggleable; }

    void setToggleState (bool state, bool immediately, bool notify, const void* sender = nullptr);
    bool getToggleState() const noexcept { return toggleState; }

    void setToggledOnSilently();

    /** Presses the button as its caption does: flips a toggle with notification, or releases
        a push button (unless it shows on) and calls its click list as its own release does. */
    void pressFromCaption();
    void setHovered (bool hovered, bool immediately);
    void setShown (bool show, bool immediately);
    bool isShown() const noexcept { return shown; }

    /** Switches the shadows of both icons off. */
    void removeShadows();

    void updateColours();

    Icon& getIcon() noexcept { return icon; }
    Icon& getSecondIcon() noexcept { return secondIcon; }
    float getToggleAmount() const noexcept { return toggleTween.getValue(); }
    float getHoverAmount() const noexcept { return hoverTween.getValue(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void resized() override;

private:
    void timerCallback() override;
    void moveTween (Tween<float>& tween, float target, bool immediately);
    void applyColours (Icon& target, juce::Colour fill, juce::Colour outline);

    ColourSet fillColours, outlineColours;
    bool toggleState = false;
    bool shown = true;
    bool toggleable = true;
    bool canToggleOff = true;
    float opacity = 1.0f;
    std::unique_ptr<PaddingBase> padding;
    Tween<float> toggleTween { *this };
    Tween<float> hoverTween { *this };
    Tween<float> shownTween { *this };
    Icon icon;
    Icon secondIcon;
    bool hasSecondIcon;
    data::CallbackList<bool> onClick, onRightClick, onHoverChanged;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace view
