/*
 * Blends one text colour and one background from two tweens, hover and selection, and paints them
 * behind and through an optional icon and label. Mouse handlers call setHovered() and
 * setSelected(), which move the tweens through moveTween(); every step ends in updateColours(),
 * which recolours the label and icon and repaints. Setters that alter text, font, icon or margins
 * end in resized(), since positions are worked out only there. paint() draws just the background,
 * as the label and icon are child components that draw themselves.
 */
#include "Button2.h"

namespace view
{
namespace
{
constexpr float animationSpeed = 6.6666665f;
// The sum of the four Corner bits: 2 + 4 + 8 + 16.
constexpr int allCornersShape = 30;
} // namespace

Button2::Button2()
{
    // Both tweens need a value before updateColours() reads them.
    selectedTween.setValue (0.0f);
    hoverTween.setValue (0.0f);
    updateColours();
}

Button2::Button2 (const juce::String& text) : Button2()
{
    setText (text);
}

Button2::~Button2() = default;

// The label is made on first need, so an icon-only button keeps a null label, and the layout code
// takes that null as having no text and no gap.
void Button2::ensureLabel()
{
    if (label != nullptr)
        return;

    label = std::make_unique<juce::Label>();
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setJustificationType (juce::Justification::centred);
    // The label would otherwise take the presses meant for the button.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*label);
    updateColours();
}

// Needs an existing label, so callers run ensureLabel() first. Rounding up, 41.2 to 42 for
// example, keeps the last letter from being cut. The cached width has to be renewed after each
// change of text or font.
void Button2::updateTextWidth()
{
    textWidth = (int) std::ceil (label->getFont().getStringWidthFloat (label->getText()));
}

void Button2::setText (const juce::String& text)
{
    ensureLabel();
    label->setText (text, juce::dontSendNotification);
    setTitle (text);
    updateTextWidth();
    resized();
}

void Button2::setFont (const juce::Font& font)
{
    ensureLabel();
    label->setFont (font);
    updateTextWidth();
    resized();
}

void Button2::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move (newIcon);
    if (icon != nullptr)
    {
        icon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*icon);
    }
    // The new drawable still has its own colours until this call gives it the current text colour.
    updateColours();
    resized();
}

void Button2::setIconOnRight()
{
    iconSide = 1;
    resized();
}

void Button2::setIconMargins (juce::BorderSize<int> margins)
{
    iconMargins = margins;
    resized();
}

void Button2::setLabelMargins (juce::BorderSize<int> margins)
{
    labelMargins = margins;
    resized();
}

void Button2::setColours (const Colours& newColours)
{
    colours = newColours;
    updateColours();
}

void Button2::setShape (int newShape)
{
    shape = newShape;
    // The corner paths are unit-sized and do not depend on the button's size or radius, so
    // building them once is enough.
    if (shape != 0 && ! cornerPathsBuilt)
        buildCornerPaths();
    resized();
    repaint();
}

void Button2::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void Button2::setFillRange (float start, float end)
{
    if (juce::approximatelyEqual (start, fillStart) && juce::approximatelyEqual (end, fillEnd))
        return;
    fillStart = start;
    fillEnd = end;
    repaint();
}

// An immediate move always refreshes the colours, even if the tween already rests on the target.
// An animated move leaves a tween alone that is already heading there, so repeated calls do not
// restart the fade.
void Button2::moveTween (Tween<float>& tween, float target, bool immediately)
{
    if (immediately)
    {
        if (tween.isRunning() || tween.getValue() != target)
            tween.setValue (target);
        updateColours();
        return;
    }

    if (tween.isRunning() && tween.getTargetValue() == target)
        return;

    tween.animateToAtSpeed (target, animationSpeed, [this] (float&) { updateColours(); });
}

void Button2::setSelected (bool shouldBeSelected, bool immediately)
{
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    // Selecting always jumps to full strength, whatever the caller asked for; only deselecting can
    // fade.
    moveTween (selectedTween, selected ? 1.0f : 0.0f, immediately || selected);
}

void Button2::setHovered (bool shouldBeHovered, bool immediately)
{
    moveTween (hoverTween, shouldBeHovered ? 1.0f : 0.0f, immediately);
}

// With an icon and 40 pixels of text this is 18 + 6 + 40 = 64; the gap counts only when both are
// present.
int Button2::getContentWidth() const
{
    return (icon != nullptr ? iconSize : 0) + (label != nullptr ? textWidth : 0)
           + (icon != nullptr && label != nullptr ? gap : 0);
}

juce::Rectangle<int> Button2::getContentBounds() const
{
    const auto iconHeight = icon != nullptr ? juce::jmax (icon->getHeight(), 0) : 0;
    const auto fontHeight = label != nullptr ? (int) std::ceil (label->getFont().getHeight()) : 0;
    // Only the size carries information; the position is always zero.
    return { 0, 0, getContentWidth(), juce::jmax (iconHeight, fontHeight) };
}

void Button2::addOnClick (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onClick.addToHandleList (handles, std::move (callback), &handles);
}

// Selection is blended over the result of hover, so the order matters: at a selection of 1 the on
// colours replace the hover colours completely, and at 0.5 both show through.
void Button2::updateColours()
{
    currentText = colours.text;
    currentBackground = colours.background;

    if (const auto h = hoverTween.getValue(); h > 0.0f)
    {
        currentText = currentText.interpolatedWith (colours.textHover, h);
        currentBackground = currentBackground.interpolatedWith (colours.backgroundHover, h);
    }

    if (const auto s = selectedTween.getValue(); s > 0.0f)
    {
        currentText = currentText.interpolatedWith (colours.textOn, s);
        currentBackground = currentBackground.interpolatedWith (colours.backgroundOn, s);
    }

    if (label != nullptr)
        label->setColour (juce::Label::textColourId, currentText);

    if (icon != nullptr)
    {
        // A plain lambda cannot call itself by name, so a std::function holds it for the descent
        // into nested drawables.
        std::function<void (juce::Drawable&)> recolour = [&] (juce::Drawable& d)
        {
            if (auto* shape = dynamic_cast<juce::DrawableShape*> (&d))
                shape->setFill (currentText);
            for (auto* child : d.getChildren())
                if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
                    recolour (*childDrawable);
        };
        recolour (*icon);
    }

    repaint();
}

void Button2::mouseEnter (const juce::MouseEvent&)
{
    setHovered (true, false);
}

void Button2::mouseExit (const juce::MouseEvent&)
{
    setHovered (false, false);
}

// A push button is selected only while held. A toggle changes on the press, except that with
// staysOn a selected one ignores further presses and has to be deselected by code.
void Button2::mouseDown (const juce::MouseEvent&)
{
    if (! isToggle)
        setSelected (true, true);
    else if (! (selected && staysOn))
        setSelected (! selected, true);
}

void Button2::mouseDrag (const juce::MouseEvent& event)
{
    // During a drag JUCE keeps sending events to the component first pressed, even with the
    // pointer outside, so hover is worked out from the position.
    const auto inside = juce::Rectangle<int> (getWidth(), getHeight()).contains (event.getPosition());
    const auto target = inside ? 1.0f : 0.0f;
    if (hoverTween.getValue() != target)
    {
        hoverTween.setValue (target);
        updateColours();
    }
    setSelected (inside, true);
}

void Button2::mouseUp (const juce::MouseEvent& event)
{
    // The push button is already deselected when the click callbacks run, though its colour is
    // still fading.
    if (! isToggle)
        setSelected (false, false);

    const auto released = event.getEventRelativeTo (this).getPosition();
    // Releasing outside cancels the click. The argument is true for toggles as well, so a listener
    // that needs the state reads isSelected().
    if (juce::Rectangle<int> (getWidth(), getHeight()).contains (released))
        onClick.call (true, &ownerTag);
}

// Centres icon, gap and text as one row. At 100 x 30 with 40 pixels of text the row is 64 wide and
// starts at 18: the icon sits at 18 and the text at 42, or with the icon on the right, the text at
// 18 and the icon at 64.
void Button2::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto content = getContentWidth();
    const auto x0 = (w - content) / 2;
    auto textX = x0;

    if (icon != nullptr)
    {
        auto square = juce::Rectangle<int> (w / 2 - iconSize / 2, h / 2 - iconSize / 2, iconSize, iconSize);
        if (label != nullptr)
        {
            if (iconSide == 0)
            {
                square.setX (x0);
                textX = x0 + iconSize + gap;
            }
            else if (iconSide == 1)
            {
                square.setX (x0 + content - iconSize);
            }
        }
        // A transform scales the drawable to fit; the default margins of 2 leave it 14 of the 18
        // pixels.
        icon->setTransformToFit (iconMargins.subtractedFrom (square).toFloat(), juce::RectanglePlacement::centred);
    }

    if (label != nullptr)
    {
        const auto fh = (int) std::ceil (label->getFont().getHeight());
        label->setBounds (textX + labelMargins.getLeft(), h / 2 - fh / 2 + labelMargins.getTop(),
                          textWidth - labelMargins.getLeftAndRight(), fh - labelMargins.getTopAndBottom());
    }
}

void Button2::buildCornerPaths()
{
    // A unit square with its top-left corner rounded, then turned to each other corner.
    juce::Path topLeftCorner;
    topLeftCorner.startNewSubPath (0.0f, 1.0f);
    topLeftCorner.quadraticTo (0.0f, 0.0f, 1.0f, 0.0f);
    topLeftCorner.lineTo (1.0f, 1.0f);
    topLeftCorner.closeSubPath();

    // Quarter turns run clockwise, giving top left, top right, bottom right, bottom left;
    // fillCornerMask() relies on that order.
    for (size_t i = 0; i < cornerPaths.size(); ++i)
    {
        cornerPaths[i] = topLeftCorner;
        cornerPaths[i].applyTransform (
            juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::halfPi, 0.5f, 0.5f));
    }
    cornerPathsBuilt = true;
}

void Button2::fillCornerMask (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The radius is held to half the shorter side so that corners cannot overlap: a radius of 30
    // on 100 x 40 becomes 20.
    const auto r = juce::jmin (cornerRadius, w * 0.5f, h * 0.5f);
    const auto rounded = [this] (int bit) { return (shape & bit) != 0; };

    const auto corner = [&] (size_t path, float x, float y)
    {
        g.fillPath (cornerPaths[path], juce::AffineTransform::scale (r).translated (x, y));
    };
    const auto square = [&] (float x, float y) { g.fillRect (juce::Rectangle<float> (x, y, r, r)); };

    rounded (topLeft) ? corner (0, 0.0f, 0.0f) : square (0.0f, 0.0f);
    rounded (topRight) ? corner (1, w - r, 0.0f) : square (w - r, 0.0f);
    rounded (bottomRight) ? corner (2, w - r, h - r) : square (w - r, h - r);
    rounded (bottomLeft) ? corner (3, 0.0f, h - r) : square (0.0f, h - r);

    // The rest is filled by a full-height middle and two side strips that do not overlap the
    // corners, so a translucent colour is not laid down twice. At 100 x 40 with radius 10 they are
    // 80 x 40 and twice 10 x 20.
    g.fillRect (juce::Rectangle<float> (r, 0.0f, w - 2.0f * r, h));
    g.fillRect (juce::Rectangle<float> (0.0f, r, r, h - 2.0f * r));
    g.fillRect (juce::Rectangle<float> (w - r, r, r, h - 2.0f * r));
}

void Button2::paint (juce::Graphics& g)
{
    if (currentBackground.isTransparent())
        return;

    g.setColour (currentBackground);
    const auto w = getWidth();
    const auto h = getHeight();

    if (shape == 0)
    {
        // The band applies to the plain shape only. A range of 0.25 to 0.75 at height 40 fills 20
        // pixels from y = 10.
        if (fillStart == 0.0f && fillEnd == 1.0f)
            g.fillAll();
        else
            g.fillRect (0, (int) (fillStart * (float) h), w, (int) ((fillEnd - fillStart) * (float) h));
    }
    else if (shape == allCornersShape)
    {
        g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
    }
    else
    {
        fillCornerMask (g);
    }
}
} // namespace view
