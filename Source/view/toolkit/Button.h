#pragma once

#include "IconButton.h"
#include "TooltipSource.h"
#include "Tween.h"
#include "data/CallbackList.h"

namespace data
{
class DataValue;
}

namespace view
{
/** The standard text button: a filled, usually rounded box with a caption and an optional
    icon, animating its colours on hover and press. A push button reports the press; a
    toggle button holds a state, optionally bound to a boolean value. Shapes 1 to 4 join
    buttons into segmented rows. */
class Button : public juce::Component, public TooltipSource
{
public:
    struct Colours
    {
        Colours();
        Colours (juce::Colour onFill, juce::Colour onOutline, juce::Colour onText, juce::Colour offFill,
                 juce::Colour offOutline, juce::Colour offText);

        juce::Colour onFill, onOutline, onText, offFill, offOutline, offText;
    };

    Button (const juce::String& text, bool isToggleButton, const juce::String& tooltip);
    ~Button() override;

    void addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback);
    void addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback);

    void setToggleState (bool state, bool notify, const void* sender);
    bool getToggleState() const noexcept { return toggleState; }

    /** Binds a boolean value (others are ignored); null unbinds. */
    void bindValue (data::DataValue* value);

    void setColours (const Colours& colours);
    const Colours& getColours() const noexcept { return baseColours; }

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }
    void setJustification (juce::Justification newJustification);
    void setTextOffsetX (int offset);
    void setCornerRadius (float radius);
    void setOutlineThickness (int thickness);

    /** 0 square, 5 rounded; 1 and 2 left and right ends, 3 and 4 top and bottom ends of a row. */
    void setShape (int newShape);
    int getShape() const noexcept { return shape; }

    void setIcon (std::unique_ptr<juce::Drawable> first, std::unique_ptr<juce::Drawable> second = nullptr);
    IconButton* getIcon() const noexcept { return icon.get(); }

    void setLinkStyle();

    juce::Colour getCurrentFill() const noexcept { return currentFill; }
    juce::Colour getCurrentText() const noexcept { return currentText; }
    juce::Rectangle<float> getFillArea() const noexcept { return fillArea; }
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct ColourSet
    {
        juce::Colour fill, outline, text;
    };

    const ColourSet& setFor (bool on, bool hover) const noexcept;
    void animateColours (const ColourSet& set, float time);
    juce::Path fillPath() const;

    juce::String text;
    int textOffsetX = 0;
    juce::Justification justification = juce::Justification::centred;
    juce::Rectangle<float> textArea;
    juce::Font font;
    std::unique_ptr<IconButton> icon;
    int iconMargin = 2;
    int shape = 5;
    float cornerRadius;
    juce::Rectangle<float> fillArea;
    bool isToggleButton;
    bool hovered = false;
    bool toggleState = false;
    data::CallbackList<bool> onClick, onHoverChanged;
    Colours baseColours;
    ColourSet onIdle, onHover, offIdle, offHover;
    juce::Colour currentFill, currentOutline, currentText;
    bool drawShadow = true;
    Tween<juce::Colour> fillTween { *this }, outlineTween { *this }, textTween { *this };
    bool linkStyle = false;
    int outlineThickness = 1;
    std::unique_ptr<data::CallbackHandle> valueHandle;
    data::DataValue* boundValue = nullptr;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};
} // namespace view
