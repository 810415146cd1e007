#pragma once

#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** Draws the number slider's label: a rounded field, brightened while hovered. */
class NumberSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    int hovered = 0;
    float hoverAmount = 0.05f;
};

/** A compact number field changed by vertical drags, the up and down keys or typing.
    Changes are reported through callbacks only; every drag, key step, reset and typed
    entry is bracketed by its begin and end callbacks so owners can group undo steps. */
class NumberSlider final : public juce::Component, public TooltipSource
{
public:
    enum Action
    {
        none = 0,
        openEditor = 1,
        reset = 2
    };

    explicit NumberSlider (const juce::String& tooltip);
    ~NumberSlider() override;

    void setRange (double newMinimum, double newMaximum);
    void setNumDecimals (int newDecimals);
    void setValue (double newValue);
    void setDefaultValue (double newDefault) { defaultValue = newDefault; }
    void setSuffix (const juce::String& newSuffix);
    void setDragSensitivity (double newSensitivity);
    void setDoubleClickResets() { doubleClickAction = reset; }
    void clearSingleClickAction() { singleClickAction = none; }
    void setSingleClickAction (Action action) { singleClickAction = action; }
    void setLabelColour (int colourId, juce::Colour colour) { label.setColour (colourId, colour); }
    void setFont (const juce::Font& font) { label.setFont (font); }

    double getValue() const noexcept { return value; }
    juce::String getText() const { return label.getText(); }
    juce::Label& getLabel() noexcept { return label; }

    void resetToDefault();
    void showEditor();

    /** The value rounded to the slider's decimals and clamped to its range. */
    double roundAndClamp (double candidate) const;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;

    std::function<void (double)> onValueChange;
    std::function<void()> onDragStart, onDragEnd;
    std::function<void()> onTypeStart, onTypeEnd;

private:
    juce::String formatted (double v) const;
    void updateText();
    void applyAndReport (double candidate);
    void runAction (int action);
    void step (int direction);
    void editorShown (juce::TextEditor& editor);
    void editorClosing (juce::TextEditor& editor);

    /** The label, with hooks on its editor opening and on closing before it takes the text. */
    struct Field final : public juce::Label
    {
        void editorShown (juce::TextEditor* editor) override;
        void editorAboutToBeHidden (juce::TextEditor* editor) override;

        std::function<void (juce::TextEditor&)> onShown, onClosing;
    };

    NumberSliderLookAndFeel lookAndFeel;
    double minimum = 0.0, maximum = 1.0;
    double defaultValue = 0.0;
    int decimals = 1;
    Field label;
    juce::String suffix;
    double value = 0.0;
    double sensitivity = 0.5;
    int singleClickAction = none;
    int doubleClickAction = reset;
    bool dragging = false;
    juce::Point<int> mouseDownScreenPosition;
    double valueAtDragStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberSlider)
};
} // namespace view
