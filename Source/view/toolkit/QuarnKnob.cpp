/*
 * Links a rotary slider, which works in positions from 0 to 1, to a data value in its own units.
 * Slider moves go through sliderValueChanged, key steps and typed numbers through
 * writeInTransaction, and changes made elsewhere come back through the callback that
 * attachToDataValue registers. Writes carry ownerTag so that this callback skips them, which keeps
 * the two sides from echoing each other. The bound value may be destroyed while the knob lives, so
 * later accesses ask liveValue first. The caption is chosen between label and value at paint time.
 */
#include "QuarnKnob.h"

#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float minimumKeyStep = 0.007874016f; // 1/127 of the range
constexpr int valueDisplayMs = 2000;
constexpr int editorHeight = 18;
constexpr int captionGap = 4;
constexpr float minimumCaptionScale = 0.6f;
constexpr int captionMargin = 1;
constexpr juce::uint8 focusBracketAlpha = 0x1a;
const juce::String typedCharacters ("+-.1234567890");
} // namespace

QuarnKnob::QuarnKnob (int dialSizeToUse, const juce::String& tooltip) : TooltipSource (tooltip), dialSize (dialSizeToUse)
{
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (style::colours::outline::normal));
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Placeholder range for an unbound knob; attachToDataValue replaces the interval and the reset
    // position with those of the value.
    slider.setRange (0.0, 1.0, 0.001);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    slider.setLookAndFeel (&lookAndFeel);
    slider.addListener (this);
    addAndMakeVisible (slider);

    labelFont = style::fonts::panel (16.0f);
    hoverDetector.addOnHoverChanged (hoverHandles, [this] (bool) { repaint(); });
    setWantsKeyboardFocus (true);
    setTitle (tooltip);
}

QuarnKnob::~QuarnKnob()
{
    // The timer and the subscriptions call back into this object, so they are cut first. Resetting
    // the editor empties textEditor before deleting it, so a late focus callback finds no match
    // and does nothing. The slider must let go of lookAndFeel while both still exist.
    stopTimer();
    textEditor.reset();
    valueHandles.clear();
    hoverHandles.clear();
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

juce::String QuarnKnob::transactionNameFor (const data::DataValue& value)
{
    return "Changed " + value.getName().replaceCharacter ('_', ' ') + " control";
}

// Binding the same value again returns at once, so a different undo manager passed with it is not
// taken up. Otherwise the old callbacks are dropped before the new ones are set; unbinding leaves
// the slider at its last position.
void QuarnKnob::attachToDataValue (data::DataValue* value, data::UndoManager* manager)
{
    if (value == boundValue)
        return;

    slider.setDragStartCallback (nullptr);
    slider.setDragStopCallback (nullptr);
    valueHandles.clear();
    undoManager = nullptr;

    if (value != nullptr)
    {
        undoManager = manager;
        auto defaultPosition = (double) value->getDefaultValue();
        auto interval = 0.001;
        if (const auto* limits = value->getLimits())
        {
            const auto& range = limits->getRange();
            // The slider works in 0..1, so the value's interval is scaled by its range: 0.1 on a
            // range of 0 to 20 becomes 0.005. The range must not be empty, as its length is the
            // divisor.
            interval = (double) (range.interval / (range.end - range.start));
            defaultPosition = (double) limits->toNormalised ((float) defaultPosition);
        }

        slider.setRange (0.0, 1.0, interval);
        slider.setDoubleClickReturnValue (true, defaultPosition, juce::ModifierKeys::altModifier);

        value->addCallback (
            valueHandles,
            [this, value] (juce::var& newValue)
            {
                const auto x = (float) (double) newValue;
                const auto* limits = value->getLimits();
                // Without notification, as otherwise sliderValueChanged would write the value
                // straight back to the model.
                slider.setValue (limits != nullptr ? limits->toNormalised (x) : x, juce::dontSendNotification);
                repaint();
            },
            &ownerTag);

        if (! value->isNotUndoable() && manager != nullptr)
        {
            const auto name = transactionNameFor (*value);
            slider.setDragStartCallback (
                [this, manager, name]
                {
                    // The host gesture opens before the undo transaction and closes after it, so
                    // the drag's writes lie inside both. The value is looked up again because it
                    // may have gone since the binding.
                    if (auto* live = liveValue(); live != nullptr && live->isHostParameter())
                        live->setGestureActive (true, &ownerTag);
                    dragStep.begin (manager, name, true);
                });
            slider.setDragStopCallback (
                [this]
                {
                    // Ended outside the check below, so the transaction closes even if the value
                    // was destroyed during the drag.
                    dragStep.end();
                    if (auto* live = liveValue(); live != nullptr && live->isHostParameter())
                        live->setGestureActive (false, &ownerTag);
                });
        }
    }

    boundValue = value;
}

// Relies on the binding's subscription being the first handle, which holds because
// attachToDataValue clears the list before adding it.
data::DataValue* QuarnKnob::liveValue() const noexcept
{
    // A value destroyed first cuts its subscription loose; the knob then counts as unbound.
    return ! valueHandles.empty() && valueHandles.front()->isSubscribed() ? boundValue : nullptr;
}

void QuarnKnob::setLabelText (const juce::String& text)
{
    label = text;
    repaint();
}

void QuarnKnob::setValueToTextFunction (std::function<juce::String (float)> function)
{
    valueToText = std::move (function);
    repaint();
}

void QuarnKnob::setTextToValueFunction (std::function<std::tuple<bool, float> (juce::String&)> function)
{
    textToValue = std::move (function);
    repaint();
}

void QuarnKnob::setCustomDrawFunction (QuarnKnobLookAndFeel::CustomDraw function)
{
    lookAndFeel.customDraw = std::move (function);
    repaint();
}

// Moves the start of the value wedge to the middle of the sweep, so that a position of 0.25 is
// drawn as a wedge running back from 0.5 to 0.25.
void QuarnKnob::setBipolar (bool isBipolar)
{
    lookAndFeel.arcOrigin = isBipolar ? 0.5f : 0.0f;
    repaint();
}

void QuarnKnob::setArcColour (juce::Colour colour)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.repaint();
}

// A width of zero or less puts the caption back under the dial. The layout is redone here because
// the component's own size does not change, so resized would not be called for it.
void QuarnKnob::setCaptionBeside (int captionWidth)
{
    captionBesideWidth = juce::jmax (0, captionWidth);
    resized();
    repaint();
}

void QuarnKnob::resized()
{
    if (captionBesideWidth > 0)
    {
        // The area is a fifth taller than wide to leave room for the shadow below the dial: a dial
        // of 38 gets a height of 46. The look-and-feel gets the same size as the slider, so the
        // baked shadow fits it exactly.
        knobArea = { 0, 0, dialSize, juce::roundToInt ((float) dialSize * 1.2f) };
        lookAndFeel.setKnobArea (knobArea);
        // The dial sits at the right edge unless that would cut into the caption's width: 100 wide
        // with a caption of 60 and a dial of 38 puts it at 62. In a narrower knob it starts at the
        // caption's end and overhangs the right edge.
        const auto dialX = juce::jmax (captionBesideWidth, getWidth() - dialSize);
        slider.setBounds (dialX, 0, knobArea.getWidth(), knobArea.getHeight());
        textArea = { 0, 0, dialX, getHeight() };
        return;
    }

    // The caption takes its font's whole height at the bottom, so that no descender is cut;
    // a knob too low for both gives up dial, never words, and the dial's shadow stops at them.
    const auto captionHeight = captionHeightFor (labelFont);
    // With a height of 60, a caption of 16 and a dial size of 38, the room is 44: the dial keeps
    // its 38, but the area's height is cut from 46 to 44.
    const auto room = juce::jmax (0, getHeight() - captionHeight);
    const auto dial = juce::jmin (dialSize, room);
    knobArea = { 0, 0, dial, juce::jmin (juce::roundToInt ((float) dial * 1.2f), room) };
    lookAndFeel.setKnobArea (knobArea);
    slider.setBounds ((getWidth() - dial) / 2, 0, knobArea.getWidth(), knobArea.getHeight());
    textArea = { 0, getHeight() - captionHeight, getWidth(), captionHeight };
}

// Rounded up, since rounding down could cut the lowest pixel row. QuarnMultiKnob uses it too,
// which keeps the captions of both kinds of knob at one height for the same font.
int QuarnKnob::captionHeightFor (const juce::Font& font) { return (int) std::ceil (font.getHeight()); }

// Converts the slider's position into the value's units before formatting. With no live value, or
// one without limits, the formatter receives the bare position, so a function set through
// setValueToTextFunction must cope with 0..1 as well.
juce::String QuarnKnob::valueText()
{
    const auto position = (float) slider.getValue();
    if (auto* value = liveValue())
        if (const auto* limits = value->getLimits())
        {
            const auto v = limits->fromNormalised (position);
            return valueToText ? valueToText (v) : juce::String (v, 2);
        }

    return valueToText ? valueToText (position) : slider.getTextFromValue (position);
}

juce::String QuarnKnob::getDisplayedText()
{
    // A disabled knob keeps its label, even while hovered or within the two seconds after a key
    // change.
    if (isEnabled() && (hoverDetector.isHovered() || showValue))
        return valueText();
    return label;
}

void QuarnKnob::paint (juce::Graphics& g)
{

    // Passing false leaves out focus held by a child, so the corner brackets disappear while the
    // value editor is being typed in.
    if (hasKeyboardFocus (false))
    {
        // The far edges sit one pixel inside the component: a width of 100 gives 99, mirroring the
        // 1 used at the left and top.
        const auto r = (float) (juce::jmax (getWidth() - 2, 0) + 1);
        const auto b = (float) (juce::jmax (getHeight() - 2, 0) + 1);
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (focusBracketAlpha));
        const auto line = [&g] (float x1, float y1, float x2, float y2) { g.drawLine (x1, y1, x2, y2, 2.0f); };
        line (1, 1, 7, 1);
        line (1, 1, 1, 7);
        line (r, 1, r - 6, 1);
        line (r, 1, r, 7);
        line (1, b, 7, b);
        line (1, b, 1, b - 6);
        line (r, b, r - 6, b);
        line (r, b, r, b - 6);
    }

    const auto emphasised = hoverDetector.isHovered() || showValue;
    auto colour = juce::Colour (emphasised ? style::colours::text::emphasised : style::colours::text::primary);
    if (! isEnabled())
        colour = juce::Colour (style::colours::outline::normal);

    g.setColour (colour);
    g.setFont (labelFont);
    // A value wider than the knob ("-8.99 db") is narrowed into its box, clear of its edges,
    // rather than cut there.
    g.drawFittedText (getDisplayedText(), captionBesideWidth > 0 ? textArea.withTrimmedRight (captionGap) : textArea.reduced (captionMargin, 0),
                      captionBesideWidth > 0 ? juce::Justification::centredRight : juce::Justification::centred, 1,
                      minimumCaptionScale);
}

// Runs for changes made through the slider itself; the setValue calls in this class send no
// notification and so do not arrive here. No transaction is opened at this point: the drag
// callbacks set in attachToDataValue bracket the writes.
void QuarnKnob::sliderValueChanged (juce::Slider* changed)
{
    if (changed != &slider)
        return;

    if (auto* value = liveValue())
    {
        const auto position = (float) slider.getValue();
        const auto* limits = value->getLimits();
        value->setValue ((double) (limits != nullptr ? limits->fromNormalised (position) : position), &ownerTag);
    }
    repaint();
}

// Arrow keys count only without Shift, Ctrl or Alt. Typed characters are accepted with modifiers,
// since '+' needs Shift on many keyboards. Arrows are consumed even when nothing is bound;
// returning false hands other keys on to the parent.
bool QuarnKnob::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    const auto code = key.getKeyCode();

    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey))
    {
        stepValue (1);
        showValueBriefly();
        return true;
    }

    if (plain && (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey))
    {
        stepValue (-1);
        showValueBriefly();
        return true;
    }

    const auto character = key.getTextCharacter();
    if (character != 0 && typedCharacters.containsChar (character))
    {
        openValueEditor (character);
        return true;
    }

    return false;
}

// Shared end of key steps and typed values. The inner block closes the transaction before the dial
// is moved, so one call makes one undo step. The caller must pass the value it got from liveValue.
void QuarnKnob::writeInTransaction (data::DataValue& value, double newValue)
{
    {
        const data::ScopedTransaction step (undoManager, transactionNameFor (value), true);
        value.setValue (newValue, &ownerTag);
    }

    // The knob's own writes skip its model callback, so the dial follows here.
    const auto* limits = value.getLimits();
    const auto x = (float) newValue;
    slider.setValue (limits != nullptr ? limits->toNormalised (x) : x, juce::dontSendNotification);
    repaint();
}

void QuarnKnob::stepValue (int direction)
{
    auto* value = liveValue();
    if (value == nullptr)
        return;

    const auto current = (float) (double) value->getValue();
    float next;
    if (const auto* limits = value->getLimits())
    {
        const auto& range = limits->getRange();
        // Takes the larger of the value's interval and 1/127 of its range, so a press is not lost
        // when the interval is coarse. On 0 to 50 with interval 1, 1/127 is about 0.39 and the
        // step is 1; on 0 to 200 it is about 1.57.
        const auto step = juce::jmax (range.interval, (range.end - range.start) * minimumKeyStep);
        next = limits->snap (current + (float) direction * step);
    }
    else
    {
        // A value without limits is treated as a plain 0..1 position, as in the rest of this
        // class.
        next = juce::jlimit (0.0f, 1.0f, current + (float) direction * minimumKeyStep);
    }

    writeInTransaction (*value, (double) next);
}

// Opens a one-line editor over the bottom of the knob, started with the key that was pressed. An
// editor still open is dropped first and its text is lost.
void QuarnKnob::openValueEditor (juce::juce_wchar firstCharacter)
{
    discardValueEditor();

    textEditor = std::make_unique<juce::TextEditor>();
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId })
        textEditor->setColour (id, juce::Colour (style::colours::background::dark));
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    // Font and text colour come before setText, because a TextEditor applies them to text inserted
    // afterwards.
    textEditor->setFont (labelFont);
    textEditor->setBounds (0, getHeight() - editorHeight, getWidth(), editorHeight);
    addAndMakeVisible (*textEditor);
    textEditor->toFront (true);
    textEditor->setText (juce::String::charToString (firstCharacter), false);

    // A discarded editor lives on for a short while and can still fire its handlers. Comparing its
    // address with textEditor keeps such a late call from closing or committing a newer editor.
    auto* editor = textEditor.get();
    editor->onReturnKey = [this, editor]
    {
        if (editor == textEditor.get())
            commitTypedValue();
    };
    editor->onEscapeKey = [this, editor]
    {
        if (editor == textEditor.get())
            discardValueEditor();
    };
    editor->onFocusLost = [this, editor]
    {
        if (editor == textEditor.get())
            discardValueEditor();
    };
}

// Text refused by textToValue leaves the editor open for correction. Without that function, text
// that holds no number, such as a lone "-", reads as 0. With no live value the number is dropped,
// but the editor still closes.
void QuarnKnob::commitTypedValue()
{
    if (textEditor == nullptr)
        return;

    // A local, non-const copy, because textToValue takes its string by reference and may alter it.
    auto text = textEditor->getText();
    float v;
    if (textToValue)
    {
        const auto [ok, parsed] = textToValue (text);
        if (! ok)
            return;
        v = parsed;
    }
    else
    {
        v = text.getFloatValue();
    }

    if (auto* value = liveValue())
    {
        if (const auto* limits = value->getLimits())
            v = limits->snap (v);
        writeInTransaction (*value, (double) v);
    }

    showValueBriefly();
    discardValueEditor();
}

void QuarnKnob::discardValueEditor()
{
    if (textEditor == nullptr)
        return;

    // The editor may be calling us from its own key or focus handler: it leaves the knob
    // now and is deleted once that handler has returned.
    std::shared_ptr<juce::TextEditor> leaving (textEditor.release());
    // textEditor is already empty here, so if removal takes the focus away, onFocusLost finds no
    // match and does not come back into this method.
    removeChildComponent (leaving.get());
    // The empty lambda serves to hold the last reference until the message loop runs it. Ownership
    // is shared because std::function needs a copyable capture.
    juce::MessageManager::callAsync ([leaving] {});
}

void QuarnKnob::showValueBriefly()
{
    const auto wasShowing = showValue;
    showValue = true;
    // Starting a running timer restarts its interval, so the two seconds count from the last key
    // press.
    startTimer (valueDisplayMs);
    if (! wasShowing)
        repaint();
}

// JUCE timers repeat, so the timer is stopped here to fire once. The early return makes extra
// calls through endValueDisplay harmless.
void QuarnKnob::timerCallback()
{
    if (! showValue)
        return;

    stopTimer();
    showValue = false;
    repaint();
}

void QuarnKnob::focusGained (FocusChangeType)
{
    repaint();
}

void QuarnKnob::focusLost (FocusChangeType)
{
    repaint();
}

void QuarnKnob::enablementChanged()
{
    slider.setEnabled (isEnabled());
    repaint();
}
} // namespace view
