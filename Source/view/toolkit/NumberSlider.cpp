/*
 * Turns vertical drags, arrow keys, typed text and resets into one rounded, clamped number, which
 * a child label shows with its suffix. Each of these inputs passes its candidate through
 * roundAndClamp, refreshes the label and then reports through onValueChange; setValue does the
 * same without reporting. Drags, key steps and resets share onDragStart and onDragEnd as their
 * begin and end callbacks, while typing has its own pair. Two hooks steer the label's editor: one
 * limits what can be typed as it opens, the other reads the number before the label takes the
 * text.
 */
#include "view/toolkit/NumberSlider.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float cornerSize = 3.0f;
constexpr int focusMarkLength = 6;
constexpr juce::uint32 focusMarkColour = 0x66ffffff;
constexpr float disabledTextAlpha = 0.5f;

/** Rounds to a number of decimals, halves away from zero. */
double roundToDecimals (double x, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    return std::round (x * scale) / scale;
}
} // namespace

void NumberSliderLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto base = label.findColour (juce::Label::backgroundColourId);
    auto background = base;
    if (hovered != 0)
    {
        // Closes part of the gap to 255, so a bright channel cannot overflow: at a hoverAmount of
        // 0.05, 0 becomes 12, 100 becomes 107 and 255 stays 255.
        const auto lift = [this] (juce::uint8 c) {
            return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) / (1.0f + hoverAmount));
        };
        background = juce::Colour (lift (base.getRed()), lift (base.getGreen()), lift (base.getBlue()), base.getAlpha());
    }
    const auto bounds = label.getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, cornerSize);

    const bool enabled = label.isEnabled();
    juce::Colour outline;
    if (! label.isBeingEdited())
    {
        const float alpha = enabled ? 1.0f : disabledTextAlpha;
        const auto textColour = label.findColour (juce::Label::textColourId);
        const auto font = getLabelFont (label);
        g.setColour (textColour.withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        outline = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else
    {
        outline = enabled ? label.findColour (juce::Label::outlineColourId) : base;
    }
    g.setColour (outline);
    // The half-pixel inset keeps the one-pixel stroke inside the label's bounds, where it would
    // otherwise be half clipped.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);
}

void NumberSlider::Field::editorShown (juce::TextEditor* editor)
{
    juce::Label::editorShown (editor);
    if (onShown != nullptr && editor != nullptr)
        onShown (*editor);
}

void NumberSlider::Field::editorAboutToBeHidden (juce::TextEditor* editor)
{
    juce::Label::editorAboutToBeHidden (editor);
    if (onClosing != nullptr && editor != nullptr)
        onClosing (*editor);
}

NumberSlider::NumberSlider (const juce::String& tooltip) : TooltipSource (tooltip)
{
    // The label has no look-and-feel of its own, so it inherits this one from its parent and is
    // drawn by drawLabel above.
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setTitle (tooltip);
    // The label lets the mouse through, so hovers, drags and clicks reach the slider's own
    // handlers.
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    label.onShown = [this] (juce::TextEditor& editor) { editorShown (editor); };
    label.onClosing = [this] (juce::TextEditor& editor) { editorClosing (editor); };
    updateText();
}

NumberSlider::~NumberSlider()
{
    // The hooks capture this and use members such as suffix that are destroyed before the label,
    // so they must be gone before teardown. The look-and-feel is a member too and has to be
    // detached before it dies.
    label.onShown = nullptr;
    label.onClosing = nullptr;
    setLookAndFeel (nullptr);
}

double NumberSlider::roundAndClamp (double candidate) const
{
    // Rounded to the shown number of decimals, so the stored value is what the text says.
    const auto rounded = decimals <= 0 ? std::round (candidate) : roundToDecimals (candidate, decimals);
    // The inner jmax keeps the limits in order, as jlimit requires: with a minimum of 5 and a
    // maximum of 2, the result is 5 for any candidate.
    return juce::jlimit (minimum, juce::jmax (minimum, maximum), rounded);
}

juce::String NumberSlider::formatted (double v) const
{
    return (decimals <= 0 ? juce::String (v) : juce::String (v, decimals));
}

void NumberSlider::updateText()
{
    label.setText (formatted (value) + suffix, juce::dontSendNotification);
}

void NumberSlider::applyAndReport (double candidate)
{
    value = roundAndClamp (candidate);
    updateText();
    if (onValueChange != nullptr)
        onValueChange (value);
}

void NumberSlider::setRange (double newMinimum, double newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    // Owners hear of a new range only when it moves the value; that report comes without begin and
    // end callbacks.
    if (const auto adjusted = roundAndClamp (value); adjusted != value)
        applyAndReport (adjusted);
}

void NumberSlider::setNumDecimals (int newDecimals)
{
    decimals = juce::jmax (0, newDecimals);
    // Fewer decimals can change the value itself: 0.75 becomes 0.8 at one decimal, and that is
    // reported.
    if (const auto adjusted = roundAndClamp (value); adjusted != value)
        applyAndReport (adjusted);
}

void NumberSlider::setValue (double newValue)
{
    // No callback runs here, so an owner can push its own state into the slider without hearing it
    // back.
    value = roundAndClamp (newValue);
    updateText();
}

void NumberSlider::setSuffix (const juce::String& newSuffix)
{
    suffix = newSuffix;
    updateText();
}

void NumberSlider::setDragSensitivity (double newSensitivity)
{
    if (newSensitivity > 0.0)
        sensitivity = newSensitivity;
}

void NumberSlider::resetToDefault()
{
    // The default is stored unchecked by its setter, so it is fitted to the current range and
    // decimals here.
    value = roundAndClamp (juce::jlimit (minimum, juce::jmax (minimum, maximum), defaultValue));
    updateText();
    if (onValueChange == nullptr)
        return;
    if (onDragStart != nullptr)
        onDragStart();
    onValueChange (value);
    if (onDragEnd != nullptr)
        onDragEnd();
}

void NumberSlider::showEditor()
{
    label.showEditor();
    if (auto* editor = label.getCurrentTextEditor())
    {
        // Only the number is offered for editing: "12.5 dB" with the suffix " dB" opens as "12.5".
        // The suffix comes back when the editor closes.
        const auto text = label.getText();
        const auto at = suffix.isEmpty() ? -1 : text.indexOf (suffix);
        editor->setText (at < 0 ? text : text.substring (0, at), false);
        editor->selectAll();
    }
}

void NumberSlider::editorShown (juce::TextEditor& editor)
{
    // Runs inside label.showEditor, before the callers replace the editor's text. The length limit
    // grows from the maximum's text: for 100 at one decimal, "100.0" has 5 characters and the
    // limit is 5 + 1 + 1 = 7.
    const auto n = formatted (maximum).length();
    editor.setInputRestrictions (decimals <= 0 ? n : n + decimals + 1, "1234567890.");
}

void NumberSlider::editorClosing (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    // An empty entry or one with two points, such as "1.2.3", counts as cancelled: the old value
    // is shown again and no callback runs. Without a point both searches give -1, so "12" passes.
    if (text.isEmpty() || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
    {
        editor.setText (formatted (value) + suffix, false);
        updateText();
        return;
    }

    // Called while the old value is still stored, so a handler can record it as the state to
    // return to.
    if (onTypeStart != nullptr)
        onTypeStart();
    value = roundAndClamp (text.getDoubleValue());
    // The label takes the editor's text as it closes, so the editor must hold the final text.
    editor.setText (formatted (value) + suffix, false);
    updateText();
    if (onValueChange != nullptr)
        onValueChange (value);
    if (onTypeEnd != nullptr)
        onTypeEnd();
}

void NumberSlider::runAction (int action)
{
    if (action == openEditor)
        showEditor();
    else if (action == reset)
        resetToDefault();
}

void NumberSlider::mouseEnter (const juce::MouseEvent&)
{
    lookAndFeel.hovered = 1;
    label.repaint();
}

void NumberSlider::mouseExit (const juce::MouseEvent&)
{
    lookAndFeel.hovered = 0;
    label.repaint();
}

void NumberSlider::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled())
        mouseDownScreenPosition = event.getScreenPosition();
}

void NumberSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // Screen y grows downwards, so an upward drag gives a negative dy, and subtracting it below
    // raises the value.
    const auto dy = (double) std::nearbyint ((float) (event.getScreenPosition().y - mouseDownScreenPosition.y));
    if (! dragging)
    {
        // Purely sideways movement does not start a drag, so releasing the button still counts as
        // a click.
        if (dy == 0.0)
            return;
        dragging = true;
        // Lets the drag continue past the screen edge; mouseUp switches this off and puts the
        // pointer back where it was pressed.
        event.source.enableUnboundedMouseMovement (true, false);
        valueAtDragStart = value;
        if (onDragStart != nullptr)
            onDragStart();
    }
    // Computed from the value at the drag's start, so rounding errors do not add up between
    // events. The candidate is a whole number whatever the decimals: from 10 at a sensitivity of
    // 0.5, 3 pixels up give 11.5, which rounds to 12.
    applyAndReport (std::round (valueAtDragStart - dy * sensitivity));
}

void NumberSlider::mouseUp (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    if (! dragging)
    {
        runAction (singleClickAction);
        return;
    }

    juce::Desktop::setMousePosition (mouseDownScreenPosition);
    event.source.enableUnboundedMouseMovement (false, false);
    if (onDragEnd != nullptr)
        onDragEnd();
    dragging = false;
}

void NumberSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        runAction (doubleClickAction);
}

void NumberSlider::step (int direction)
{
    // The step shrinks as decimals grow: 1 at none, 0.5 at one, and a third at two, where 1.0 goes
    // to 1.33 and then 1.66. At a bound the value stays put but the callbacks still run.
    value = roundAndClamp (value + direction / (double) (decimals + 1));
    updateText();
    if (onDragStart != nullptr)
        onDragStart();
    if (onValueChange != nullptr)
        onValueChange (value);
    if (onDragEnd != nullptr)
        onDragEnd();
}

bool NumberSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    if (plain && (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey))
    {
        step (key.getKeyCode() == juce::KeyPress::upKey ? 1 : -1);
        return true;
    }

    const auto character = juce::String::charToString (key.getTextCharacter());
    const auto allowed = decimals >= 1 ? "0123456789." : "0123456789";
    // The zero test matters because a key without a character gives an empty string, which
    // containsOnly accepts.
    if (key.getTextCharacter() != 0 && character.containsOnly (allowed))
    {
        // Opens the label's editor directly, since the typed character replaces the old text
        // instead of editing it.
        label.showEditor();
        // The caret goes after the first digit, or the next one typed lands in front of it.
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setText (character, false);
            editor->moveCaretToEnd();
        }
        return true;
    }
    return false;
}

void NumberSlider::paintOverChildren (juce::Graphics& g)
{
    // Passing false leaves out child focus, so the corner marks go away while the text editor has
    // the keyboard.
    if (! hasKeyboardFocus (false))
        return;

    const auto w = (float) getWidth(), h = (float) getHeight(), l = (float) focusMarkLength;
    g.setColour (juce::Colour (focusMarkColour));
    g.drawLine (0.0f, 0.0f, l, 0.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, l);
    g.drawLine (w, 0.0f, w - l, 0.0f);
    g.drawLine (w, 0.0f, w, l);
    g.drawLine (0.0f, h, l, h);
    g.drawLine (0.0f, h, 0.0f, h - l);
    g.drawLine (w, h, w - l, h);
    g.drawLine (w, h, w, h - l);
}

void NumberSlider::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace view
