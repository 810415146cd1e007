/*
 * Turns mouse events and calls from other code into three animated amounts, each between 0 and 1:
 * toggled, hovered and shown. Each change of an amount ends in updateColours, which blends the
 * four colours of each set and hands the results to the icons. The logical toggle state is kept
 * apart from the toggle amount, because a push button moves the amount while pressed but leaves
 * the state alone. Click callbacks receive the new state from a toggle and true from a released
 * push button.
 */
#include "IconButton.h"

#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 magenta = 0xffff00ff;
}

IconButton::IconButton (std::unique_ptr<juce::Drawable> drawable, const juce::String& tooltip)
    : IconButton (std::move (drawable), nullptr, tooltip)
{
}

// The flag is read from secondIcon, so that member must stay declared before hasSecondIcon.
IconButton::IconButton (std::unique_ptr<juce::Drawable> first, std::unique_ptr<juce::Drawable> second,
                        const juce::String& tooltip)
    : TooltipSource (tooltip),
      icon (std::move (first), true),
      secondIcon (std::move (second), true),
      hasSecondIcon (secondIcon.hasDrawable())
{
    toggleTween.setValue (0.0f);
    hoverTween.setValue (0.0f);
    shownTween.setValue (1.0f);

    // The icons let the mouse through so that the button itself receives the events; an icon
    // without a drawable is not added as a child.
    for (auto* child : { &icon, &secondIcon })
    {
        if (! child->hasDrawable())
            continue;
        child->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (child);
    }

    const auto black = juce::Colour (0xff000000);
    // With two icons the swap of pictures tells on from off, so both states share their colours; a
    // single icon has to show the state by its fill.
    if (hasSecondIcon)
        fillColours = { juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight), juce::Colour (style::colours::text::highlight) };
    else
        fillColours = { juce::Colour (style::colours::text::primary), juce::Colour (style::colours::outline::normal), juce::Colour (style::colours::text::highlight),
                        juce::Colour (style::colours::outline::normal).brighter (0.2f) };
    outlineColours = { black, black, black, black };
    setTitle (tooltip);
    updateColours();
}

IconButton::~IconButton()
{
    stopTimer();
}

void IconButton::addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onClick.addToHandleList (handles, std::move (callback), &handles);
}

void IconButton::addOnRightClick (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onRightClick.addToHandleList (handles, std::move (callback), &handles);
}

void IconButton::addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onHoverChanged.addToHandleList (handles, std::move (callback), &handles);
}

void IconButton::setFillColours (juce::Colour on, juce::Colour off, juce::Colour onHover, juce::Colour offHover)
{
    fillColours = { on, off, onHover, offHover };
    updateColours();
}

void IconButton::setOutlineColours (juce::Colour on, juce::Colour off, juce::Colour onHover, juce::Colour offHover)
{
    outlineColours = { on, off, onHover, offHover };
    updateColours();
}

void IconButton::useStyleFillColours (bool brightWhenOn)
{
    if (brightWhenOn)
        setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressedHover));
    else
        setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
}

void IconButton::useDefaultOutlineColours()
{
    const auto black = juce::Colour (0xff000000);
    setOutlineColours (black, juce::Colour (style::colours::text::primary), black, juce::Colour (style::colours::text::highlight));
}

void IconButton::setOpacity (float newOpacity)
{
    opacity = newOpacity;
    updateColours();
}

// Only stores the padding; it takes effect at the next resized call.
void IconButton::setPadding (std::unique_ptr<PaddingBase> newPadding)
{
    padding = std::move (newPadding);
}

void IconButton::setToggleable (bool shouldToggle)
{
    toggleable = shouldToggle;
}

void IconButton::removeShadows()
{
    icon.removeShadow();
    secondIcon.removeShadow();
}

// The speed is the inverse of hoverTime, so the time a fade takes depends on the distance left:
// from 0.5 to 1 is half of a full sweep. An immediate move has no animation steps to trigger the
// recolouring and does it here.
void IconButton::moveTween (Tween<float>& tween, float target, bool immediately)
{
    if (immediately)
    {
        tween.setValue (target);
        updateColours();
        return;
    }

    tween.animateToAtSpeed (target, 1.0f / Style::getInstance()->hoverTime, [this] (float&) { updateColours(); });
}

void IconButton::pressFromCaption()
{
    if (toggleable)
    {
        setToggleState (! toggleState, false, true);
        return;
    }
    // The state changes only while the button is toggleable, so a push button shows on here only
    // if it was on when it stopped being a toggle.
    if (toggleState)
        return;

    moveTween (toggleTween, 0.0f, false);
    onClick.call (true, &ownerTag);
}

// Asking for the state the button already has does nothing and notifies nobody, which stops two
// controls that mirror each other from calling back and forth.
void IconButton::setToggleState (bool state, bool immediately, bool notify, const void* sender)
{
    if (state == toggleState)
        return;

    if (toggleable)
        toggleState = state;

    // A push button keeps its state at false, so a request for true gets past the check above,
    // moves the amount to 0 and can still notify with true.
    moveTween (toggleTween, toggleable && state ? 1.0f : 0.0f, immediately);

    // The sender is passed along with the call; without one the button's own tag is used.
    if (notify)
        onClick.call (state, sender != nullptr ? sender : &ownerTag);
}

// Switches a toggle on without calling the click list, and from then on a mouse click can't switch
// it off. The lock is set before the early return so that it also applies to a button already on.
void IconButton::setToggledOnSilently()
{
    canToggleOff = false;
    if (toggleState)
        return;

    if (toggleable)
        toggleState = true;
    toggleTween.setValue (toggleable ? 1.0f : 0.0f);
    updateColours();
}

void IconButton::setHovered (bool hovered, bool immediately)
{
    // While a fade runs its target counts, not its current value: at 0.4 on the way to 1 the
    // button is already hovered, and a repeated call does not notify again.
    const auto previous = hoverTween.isRunning() ? hoverTween.getTargetValue() : hoverTween.getValue();
    const auto wasHovered = previous == 1.0f;

    if (hovered != wasHovered)
        onHoverChanged.call (hovered, &ownerTag);

    moveTween (hoverTween, hovered ? 1.0f : 0.0f, immediately);
}

void IconButton::setShown (bool show, bool immediately)
{
    // Made visible first, or the fade-in would not be seen. Hiding only fades to zero opacity and
    // leaves the component visible, which is why the press and release handlers check the shown
    // flag as well.
    if (show && ! isVisible())
        setVisible (true);

    if (show == shown)
        return;

    shown = show;
    moveTween (shownTween, show ? 1.0f : 0.0f, immediately);
}

// Example: the outline is black and the new fill is black too. The outline is parked on magenta,
// the fill turns black, and then magenta is replaced by the new outline; without the detour the
// last step would recolour the fill as well.
void IconButton::applyColours (Icon& target, juce::Colour fill, juce::Colour outline)
{
    // Colours are swapped by exact value, so the two groups must never meet.
    if (fill == target.getOutlineColour())
        target.setColour (1, juce::Colour (magenta));

    target.setColour (0, fill);
    target.setColour (1, outline);
}

void IconButton::updateColours()
{
    // Fully hidden icons need no new colours, but their opacity is still set below.
    const auto s = shownTween.getValue();
    if (s > 0.0f)
    {
        const auto t = toggleTween.getValue();
        const auto h = hoverTween.getValue();

        // Index 1 is off and 0 is on, so an amount of 0.25 gives a colour a quarter of the way
        // from off to on.
        auto fill = fillColours[1].interpolatedWith (fillColours[0], t);
        auto outline = outlineColours[1].interpolatedWith (outlineColours[0], t);
        if (h > 0.0f)
        {
            // Any toggle amount above 0 picks the on-hover colour. At toggle 0 and hover 0.5 the
            // result lies halfway between off and off-hover.
            fill = fill.interpolatedWith (t > 0.0f ? fillColours[2] : fillColours[3], h);
            outline = outline.interpolatedWith (t > 0.0f ? outlineColours[2] : outlineColours[3], h);
        }

        applyColours (icon, fill, outline);
        if (hasSecondIcon)
        {
            applyColours (secondIcon, fill, outline);
            // The pictures swap at the midpoint; at exactly 0.5 the second one shows.
            icon.setVisible (t > 0.5f);
            secondIcon.setVisible (t <= 0.5f);
        }
    }

    // The factors multiply: opacity 0.5 on a disabled, fully shown button gives 0.5 * 0.3 = 0.15.
    const auto a = opacity * (isEnabled() ? 1.0f : 0.3f);
    for (auto* child : { &icon, &secondIcon })
        child->setOpacity (a * s);
    repaint();
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        setHovered (true, false);
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    if (isEnabled())
        setHovered (false, false);
}

// Only a push button lights up on the press; a toggle waits for the release.
void IconButton::mouseDown (const juce::MouseEvent&)
{
    if (toggleable || ! isEnabled() || ! isVisible() || ! shown)
        return;

    moveTween (toggleTween, 1.0f, false);
}

void IconButton::mouseDrag (const juce::MouseEvent& event)
{
    if (toggleable)
        return;

    // Drags keep arriving after the pointer has left the button, so the pressed look and the hover
    // follow whether it is inside.
    const auto inside = juce::Rectangle<int> (getWidth(), getHeight()).contains (event.getPosition());
    moveTween (toggleTween, inside ? 1.0f : 0.0f, false);
    setHovered (inside, false);
}

void IconButton::mouseUp (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! isVisible() || ! shown)
        return;

    // The release comes to the button that was pressed, wherever the pointer is; letting go
    // outside cancels the click.
    const auto released = event.getEventRelativeTo (this).getPosition();
    if (! juce::Rectangle<int> (getWidth(), getHeight()).contains (released))
        return;

    if (toggleable)
    {
        if (! canToggleOff && toggleState)
            return;

        // State and colours are updated before the call, so a callback that queries the button
        // sees the new state.
        toggleState = ! toggleState;
        toggleTween.setValue (toggleState ? 1.0f : 0.0f);
        updateColours();
        onClick.call (toggleState, &ownerTag);
        return;
    }

    toggleTween.setValue (0.0f);
    updateColours();

    // Without right-click subscribers a right click counts as a plain click.
    if (event.mods.isRightButtonDown() && onRightClick.size() > 0)
        onRightClick.call (true, &ownerTag);
    else
        onClick.call (true, &ownerTag);
}

void IconButton::enablementChanged()
{
    // Enter and exit are ignored while disabled, so the hover is settled here: disabling under the
    // pointer clears it, enabling under the pointer lights it at once.
    if (isMouseOverOrDragging (true))
        setHovered (isEnabled(), true);
    updateColours();
}

void IconButton::resized()
{
    auto area = getLocalBounds();
    if (padding != nullptr)
        area = padding->apply (area);

    // Both icons share one area, so the swap happens in place.
    icon.setBounds (area);
    if (hasSecondIcon)
        secondIcon.setBounds (area);
}

void IconButton::timerCallback()
{
    if (! isVisible())
        setHovered (false, false);
}
} // namespace view
