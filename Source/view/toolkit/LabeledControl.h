/*
 * Declares a component that owns a control and the caption below it, and lets the caller decide
 * how the control fills its share.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace view
{
/** One control with its caption underneath. */
class LabeledControl final : public juce::Component
{
public:
    using Layout = std::function<juce::Rectangle<int> (juce::Rectangle<int>)>;

    LabeledControl();

    void setText (const std::string& text);
    // Takes ownership of the control. The layout maps the area above the caption to the control's
    // bounds; a null one fills that area.
    void setControl (std::unique_ptr<juce::Component> newControl, Layout newLayout);
    void setLabelJustification (juce::Justification justification);
    // Shrinks the caption strip; no method here restores the default height.
    void setCompactLabel();

    juce::Label& getLabel() noexcept { return label; }
    juce::Component* getControl() const noexcept { return control.get(); }

    void enablementChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    juce::Label label;
    int labelHeight = 16;
    std::unique_ptr<juce::Component> control;
    Layout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledControl)
};
} // namespace view
