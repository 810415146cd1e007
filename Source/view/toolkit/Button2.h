/*
 * Declares a button whose look comes from two separate amounts, hover and selection, each held in
 * a tween and blended into a shared text colour and a background. Label and icon are optional and
 * owned by the button, and their absence is a null pointer that layout and colouring check for.
 * The selection can be set by code at any time, while click callbacks come only from the mouse.
 */
#pragma once

#include "TooltipSource.h"
#include "Tween.h"
#include "data/CallbackList.h"

#include <array>

namespace view
{
/** A button with a filled background (plain, a band, rounded or with chosen corners
    rounded) and a centred row of an optional icon and an optional label sharing one colour.
    Push or selectable; reports a click on release inside. */
class Button2 : public juce::Component, public TooltipSource
{
public:
    // The plain pair applies at rest, and the other two pairs are blended in by the hover and
    // selection amounts.
    struct Colours
    {
        juce::Colour text, background, textHover, backgroundHover, textOn, backgroundOn;
    };

    /** Corner bits for setShape; 30 rounds all four corners. */
    enum Corner
    {
        // The bits can be added: topRight + bottomRight = 20 rounds only the right-hand side.
        topLeft = 2,
        topRight = 4,
        bottomLeft = 8,
        bottomRight = 16
    };

    Button2();
    explicit Button2 (const juce::String& text);
    ~Button2() override;

    void setText (const juce::String& text);
    void setFont (const juce::Font& font);
    void setIcon (std::unique_ptr<juce::Drawable> newIcon);
    void setIconOnRight();
    void setIconMargins (juce::BorderSize<int> margins);
    void setLabelMargins (juce::BorderSize<int> margins);
    void setColours (const Colours& newColours);
    void setShape (int newShape);
    void setCornerRadius (float radius);
    void setFillRange (float start, float end);
    void setToggle (bool shouldToggle) noexcept { isToggle = shouldToggle; }
    // Has an effect only together with setToggle(true).
    void setStaysOn (bool shouldStayOn) noexcept { staysOn = shouldStayOn; }

    void setSelected (bool shouldBeSelected, bool immediately);
    void setHovered (bool shouldBeHovered, bool immediately);
    bool isSelected() const noexcept { return selected; }

    // Leaves out the margins, which shrink the parts inside their places without widening the row.
    int getContentWidth() const;
    juce::Rectangle<int> getContentBounds() const;

    void addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback);

    // Null until setText() or setFont() has been called.
    juce::Label* getLabel() const noexcept { return label.get(); }
    juce::Drawable* getIconDrawable() const noexcept { return icon.get(); }
    juce::Colour getCurrentText() const noexcept { return currentText; }
    juce::Colour getCurrentBackground() const noexcept { return currentBackground; }
    // Can still lie between 0 and 1 after isSelected() has turned false, as deselecting may fade.
    float getSelectedAmount() const noexcept { return selectedTween.getValue(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void ensureLabel();
    void updateTextWidth();
    void updateColours();
    void moveTween (Tween<float>& tween, float target, bool immediately);
    void buildCornerPaths();
    void fillCornerMask (juce::Graphics& g) const;

    std::unique_ptr<juce::Label> label;
    int textWidth = 0;
    juce::BorderSize<int> labelMargins { 0 };
    int iconSize = 18;
    std::unique_ptr<juce::Drawable> icon;
    // With a label present, 0 puts the icon before the text and 1 after it.
    int iconSide = 0;
    juce::BorderSize<int> iconMargins { 2 };
    int gap = 6;
    float cornerRadius = 10.0f;
    int shape = 0;
    // Stored clockwise from the top left, which differs from the order of the Corner bits.
    std::array<juce::Path, 4> cornerPaths;
    bool cornerPathsBuilt = false;
    // Fractions of the height, measured from the top.
    float fillStart = 0.0f, fillEnd = 1.0f;
    Colours colours {};
    bool isToggle = false;
    bool staysOn = false;
    Tween<float> selectedTween { *this };
    Tween<float> hoverTween { *this };
    juce::Colour currentText, currentBackground;
    bool selected = false;
    data::CallbackList<bool> onClick;
    // Only its address matters: it names this button as the sender of a click.
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button2)
};
} // namespace view
