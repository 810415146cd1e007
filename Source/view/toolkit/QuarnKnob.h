#pragma once

#include "HoverDetector.h"
#include "JuceKnobWithStartStopCallbacks.h"
#include "QuarnKnobLookAndFeel.h"
#include "TooltipSource.h"
#include "data/UndoManager.h"

#include <tuple>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace view
{
/** The knob of every single numeric setting: a dial over a caption that shows the value
    while hovered or just after a key change. Edits one data value through its limits; each
    drag, wheel step, reset, key step or typed value is one undo transaction. */
class QuarnKnob : public juce::Component, private juce::Slider::Listener, public TooltipSource, private juce::Timer
{
public:
    QuarnKnob (int dialSize, const juce::String& tooltip);
    ~QuarnKnob() override;

    /** Null unbinds. The value and the undo manager must outlive the binding. */
    void attachToDataValue (data::DataValue* value, data::UndoManager* undoManager);

    void setLabelText (const juce::String& text);
    void setValueToTextFunction (std::function<juce::String (float)> function);
    void setTextToValueFunction (std::function<std::tuple<bool, float> (juce::String&)> function);
    void setCustomDrawFunction (QuarnKnobLookAndFeel::CustomDraw function);
    void setBipolar (bool isBipolar);
    void setArcColour (juce::Colour colour);
    /** Puts the caption left of the dial, for bars too low to hold it underneath; the knob
        is then as wide as the caption's room plus the dial. */
    void setCaptionBeside (int captionWidth);
    juce::Rectangle<int> getCaptionArea() const noexcept { return textArea; }
    /** The height a caption under a dial takes: all of its font's, descenders included. */
    static int captionHeightFor (const juce::Font& font);
    juce::Rectangle<int> getDialArea() const noexcept { return slider.getBounds(); }

    JuceKnobWithStartStopCallbacks& getSlider() noexcept { return slider; }
    QuarnKnobLookAndFeel& getKnobLookAndFeel() noexcept { return lookAndFeel; }
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
    bool isShowingValue() const noexcept { return showValue; }

    /** The caption as painted: the value text while hovered or showing the value. */
    juce::String getDisplayedText();

    /** Ends the two-second value display, as its timer does. */
    void endValueDisplay() { timerCallback(); }

    static juce::String transactionNameFor (const data::DataValue& value);

    void enablementChanged() override;
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider* changed) override;
    void timerCallback() override;

    void stepValue (int direction);
    void writeInTransaction (data::DataValue& value, double newValue);
    void openValueEditor (juce::juce_wchar firstCharacter);
    void commitTypedValue();
    void discardValueEditor();
    void showValueBriefly();
    juce::String valueText();
    data::DataValue* liveValue() const noexcept;

    data::DataValue* boundValue = nullptr;
    data::UndoManager* undoManager = nullptr;
    std::function<juce::String (float)> valueToText;
    std::function<std::tuple<bool, float> (juce::String&)> textToValue;
    int dialSize;
    QuarnKnobLookAndFeel lookAndFeel;
    juce::Rectangle<int> knobArea;
    JuceKnobWithStartStopCallbacks slider;
    juce::Rectangle<int> textArea;
    juce::String label;
    juce::Font labelFont;
    std::unique_ptr<juce::TextEditor> textEditor;
    HoverDetector hoverDetector { *this };
    data::CallbackHandles hoverHandles, valueHandles;
    bool showValue = false;
    data::ScopedTransaction dragStep;
    int captionBesideWidth = 0;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnKnob)
};
} // namespace view
