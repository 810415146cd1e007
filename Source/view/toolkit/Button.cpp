/*
 * Turns mouse input and value changes into a toggle state, and that state into animated colours.
 * Mouse handlers and setToggleState() pick one of four colour sets with setFor() and hand it to
 * animateColours(), whose tweens write the current colours that paint() reads. resized() works out
 * the fill and caption areas for the current shape ahead of painting, so a change that affects
 * geometry has to go through it. The address of ownerTag marks changes made by the user, which are
 * the ones written back to a bound value.
 */
#include "Button.h"

#include "data/DataValue.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float textFontSize = 16.0f;
// Alpha values run from 0 to 255, so 0x80 (128) is about half opaque and 0x4c (76) about 30
// percent.
constexpr juce::uint8 disabledFillAlpha = 0x80;
constexpr juce::uint8 disabledTextAlpha = 0x4c;
} // namespace

Button::Colours::Colours()
{
    onFill = juce::Colour (style::colours::text::primary);
    // A default juce::Colour is fully transparent, and paint() strokes no outline while its alpha
    // is 0.
    onOutline = juce::Colour();
    onText = juce::Colour (style::colours::background::control);
    offFill = juce::Colour (style::colours::outline::normal);
    offOutline = juce::Colour();
    offText = juce::Colour (style::colours::text::primary);
}

Button::Colours::Colours (juce::Colour onFillToUse, juce::Colour onOutlineToUse, juce::Colour onTextToUse,
                          juce::Colour offFillToUse, juce::Colour offOutlineToUse, juce::Colour offTextToUse)
    : onFill (onFillToUse), onOutline (onOutlineToUse), onText (onTextToUse), offFill (offFillToUse),
      offOutline (offOutlineToUse), offText (offTextToUse)
{
}

Button::Button (const juce::String& textToUse, bool toggle, const juce::String& tooltip)
    : TooltipSource (tooltip), text (textToUse), isToggleButton (toggle)
{
    const auto* style = Style::getInstance();
    // Half the control height as radius gives a button of that height fully round ends.
    cornerRadius = (float) style->controlHeight * 0.5f;
    font = style->getFont (textFontSize);
    // Fills the current colours without a fade, so they are set before the first paint.
    setColours (Colours());
    // The title is what screen readers announce; the caption stands in when there is no tooltip.
    setTitle (tooltip.isNotEmpty() ? tooltip : textToUse);
}

Button::~Button()
{
    // The subscribed callback captures this, so the subscription ends before any member is
    // destroyed.
    valueHandle.reset();
}

void Button::addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onClick.addToHandleList (handles, std::move (callback), &handles);
}

void Button::addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onHoverChanged.addToHandleList (handles, std::move (callback), &handles);
}

const Button::ColourSet& Button::setFor (bool on, bool hover) const noexcept
{
    if (on)
        return hover ? onHover : onIdle;
    return hover ? offHover : offIdle;
}

// A time of zero or less applies the set at once. Otherwise each tween starts from the colour now
// on screen, so a fade reversed halfway goes back without a jump.
void Button::animateColours (const ColourSet& set, float time)
{
    if (time <= 0.0f)
    {
        fillTween.setValue (set.fill);
        outlineTween.setValue (set.outline);
        textTween.setValue (set.text);
        currentFill = set.fill;
        currentOutline = set.outline;
        currentText = set.text;
        repaint();
        return;
    }

    fillTween.start (currentFill, set.fill, time, [this] (juce::Colour& c) { currentFill = c; repaint(); });
    outlineTween.start (currentOutline, set.outline, time, [this] (juce::Colour& c) { currentOutline = c; repaint(); });
    textTween.start (currentText, set.text, time, [this] (juce::Colour& c) { currentText = c; repaint(); });
}

// Asking for the state already held does nothing, so no callback runs. A real change updates the
// state and icon first, then the colours, then the listeners, and last the bound value. Only a
// call with &ownerTag as sender writes to that value, which keeps a change that came from the
// value from being sent back to it.
void Button::setToggleState (bool state, bool notify, const void* sender)
{
    if (state == toggleState)
        return;

    toggleState = state;
    if (icon != nullptr)
        icon->setToggleState (state, false, false);

    animateColours (setFor (toggleState, hovered), Style::getInstance()->hoverTime);

    if (notify)
        onClick.call (state, sender);

    // A value destroyed first cuts its subscription loose; the button then counts as unbound.
    if (boundValue != nullptr && valueHandle != nullptr && valueHandle->isSubscribed() && sender == &ownerTag)
        boundValue->setValue (state, &ownerTag);
}

void Button::bindValue (data::DataValue* value)
{
    // A value without a boolean default is turned away before anything changes, so an existing
    // binding stays in place.
    if (value != nullptr && ! value->getDefaultValue().isBool())
        return;

    // The old subscription ends before boundValue changes, so the handle and the pointer do not
    // refer to different values.
    valueHandle.reset();
    boundValue = value;
    if (value == nullptr)
        return;

    valueHandle = value->addCallbackAndInvoke (
        [this] (juce::var& v)
        {
            // The null sender stops setToggleState() from writing back to the value, while notify
            // stays true so click listeners also hear of changes made through the value.
            if (isEnabled())
                setToggleState ((bool) v, true, nullptr);
        },
        &ownerTag);
}

void Button::setColours (const Colours& colours)
{
    // Hover colours are derived here from the idle ones, so callers supply six colours and not
    // twelve. brighter() keeps the alpha, so a transparent outline stays invisible on hover.
    baseColours = colours;
    onIdle = { colours.onFill, colours.onOutline, colours.onText };
    onHover = { colours.onFill.brighter (0.3f), colours.onOutline.brighter (0.3f), colours.onText };
    offIdle = { colours.offFill, colours.offOutline, colours.offText };
    offHover = { colours.offFill.brighter (0.05f), colours.offOutline, colours.offText.brighter (0.7f) };
    animateColours (setFor (toggleState, hovered), 0.0f);
}

void Button::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void Button::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void Button::setJustification (juce::Justification newJustification)
{
    if (justification == newJustification)
        return;
    justification = newJustification;
    repaint();
}

void Button::setTextOffsetX (int offset)
{
    textOffsetX = offset;
    repaint();
}

void Button::setCornerRadius (float radius)
{
    if (juce::approximatelyEqual (radius, cornerRadius))
        return;
    cornerRadius = radius;
    repaint();
}

void Button::setOutlineThickness (int thickness)
{
    outlineThickness = thickness;
    repaint();
}

void Button::setShape (int newShape)
{
    shape = newShape;
    resized();
    repaint();
}

// A null first drawable removes the icon; a second drawable gives the icon its own picture for the
// on state.
void Button::setIcon (std::unique_ptr<juce::Drawable> first, std::unique_ptr<juce::Drawable> second)
{
    if (first == nullptr)
    {
        icon.reset();
        return;
    }

    icon = second != nullptr ? std::make_unique<IconButton> (std::move (first), std::move (second), juce::String())
                             : std::make_unique<IconButton> (std::move (first), juce::String());
    icon->removeShadows();
    // Clicks must fall through to the button, or pressing on the icon would not operate it.
    icon->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*icon);
    // A new icon knows nothing of the current state, so it is brought into line without an
    // animation.
    icon->setToggleState (toggleState, true, false);
    resized();
}

void Button::setLinkStyle()
{
    if (linkStyle)
        return;

    // This changes the current font only, so a font set later has to bring its own underline.
    font.setUnderline (true);
    linkStyle = true;
    repaint();
}

void Button::mouseEnter (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    hovered = true;
    animateColours (setFor (toggleState, true), Style::getInstance()->hoverTime);
    onHoverChanged.call (true, &ownerTag);
    repaint();
}

void Button::mouseExit (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    hovered = false;
    animateColours (setFor (toggleState, false), Style::getInstance()->hoverTime);
    onHoverChanged.call (false, &ownerTag);
    repaint();
}

// A push button reports on the press, not the release. It takes the on colours and sets
// toggleState before calling the listeners, so getToggleState() is true inside the callback.
void Button::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || isToggleButton)
        return;

    animateColours (setFor (true, hovered), Style::getInstance()->hoverTime);
    toggleState = true;
    onClick.call (true, &ownerTag);
}

void Button::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    if (isToggleButton)
    {
        // A toggle button flips on release; &ownerTag marks the change as the user's, so it also
        // reaches the bound value.
        setToggleState (! toggleState, true, &ownerTag);
        repaint();
        return;
    }

    animateColours (setFor (false, hovered), Style::getInstance()->hoverTime);
    toggleState = false;
    repaint();
}

void Button::enablementChanged()
{
    // mouseUp() ignores a disabled button, so a push button disabled while pressed, perhaps by its
    // own click callback, would otherwise stay in the on state.
    if (! isEnabled() && ! isToggleButton && toggleState)
    {
        animateColours (setFor (false, hovered), Style::getInstance()->hoverTime);
        toggleState = false;
    }
    repaint();
}

void Button::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (icon != nullptr)
    {
        // The icon box is 10 pixels smaller than the button each way. At width 40 it is 30 wide
        // and starts at x = 5, at 8 for shape 1 and at 2 for shape 2.
        const auto iconWidth = juce::jmax (getWidth() - 10, 0);
        const auto iconHeight = juce::jmax (getHeight() - 10, 0);
        const auto x = shape == 2 ? iconMargin : (shape == 1 ? getWidth() - iconMargin - iconWidth : 5);
        icon->setBounds (x, 5, iconWidth, iconHeight);
    }

    // Shapes 1 to 4 double the fill past one edge. The component clips that part, so the rounded
    // corners there disappear and the edge meets its neighbour straight. At width 60, shape 2
    // fills from -60 to 60 and shows only its right-hand corners.
    fillArea = { 0.0f, 0.0f, w, h };
    textArea = { 0.0f, 0.0f, w, h };

    switch (shape)
    {
        case 1:
            // The pill goes on under its right-hand neighbour; the caption must stay in view.
            fillArea.setWidth (2.0f * w);
            break;
        case 2:
            fillArea = { -w, 0.0f, 2.0f * w, h };
            // Keeps the caption clear of the round end: 60 x 20 leaves 50 pixels.
            textArea.setWidth (w - h * 0.5f);
            break;
        case 3: fillArea.setHeight (2.0f * h); break;
        case 4: fillArea = { 0.0f, -h, w, 2.0f * h }; break;
        default: break;
    }

    // At 100 x 30, shape 5 ends up as (1, 1, 98, 27), while shape 0 keeps its full width as (0, 1,
    // 100, 27).
    fillArea.removeFromBottom (1.0f);
    fillArea = fillArea.reduced (shape == 0 ? 0.0f : 1.0f, 1.0f);
}

juce::Path Button::fillPath() const
{
    juce::Path path;
    if (shape == 0)
        path.addRectangle (fillArea);
    else
        path.addRoundedRectangle (fillArea, cornerRadius);
    return path;
}

void Button::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto enabled = isEnabled();
    const auto path = fillPath();

    if (drawShadow && ! linkStyle && style->drawShadows)
        style->getDropShadow (0.99992f).drawForPath (g, path);

    if (! linkStyle)
    {
        g.setColour (enabled ? currentFill : currentFill.withAlpha (disabledFillAlpha));
        g.fillPath (path);

        if (currentOutline.getAlpha() > 0)
        {
            g.setColour (enabled ? currentOutline : currentOutline.withAlpha (disabledFillAlpha));
            g.strokePath (path, juce::PathStrokeType ((float) outlineThickness));
        }
    }

    auto colour = enabled ? currentText : currentText.withAlpha (disabledTextAlpha);
    if (linkStyle && enabled && isMouseOver (true))
        colour = currentText.brighter (0.3f);

    g.setColour (colour);
    g.setFont (font);
    // The area's y is 0 for every shape, so adding 0.99992 before rounding puts the caption one
    // pixel down.
    auto area = juce::Rectangle<int> (juce::roundToInt ((float) textOffsetX + textArea.getX()),
                                      juce::roundToInt (textArea.getY() + 0.99992f),
                                      juce::roundToInt (textArea.getWidth()),
                                      juce::roundToInt (textArea.getHeight()));
    // A narrow right end keeps its whole caption ("64t", not "6..."): the narrowed area is only a nicety.
    if (shape == 2 && font.getStringWidthFloat (text) > (float) area.getWidth())
        area.setWidth (std::max (area.getWidth(), getWidth() - area.getX()));
    // The minimum scale of nearly 1 rules out squeezing the letters; long text wraps to at most
    // four lines.
    g.drawFittedText (text, area, justification, 4, 0.99992f);
}
} // namespace view
