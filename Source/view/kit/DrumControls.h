#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/QuarnMultiKnob.h"
#include "view/toolkit/ToggleSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class Sample;
}

namespace view
{
/** The sound knobs of the selected pads: eight knobs bound to one pad, or eight multi-knobs
    that move all selected pads, a lock that keeps the pads' sound on "New Kit", and in the
    compact layout a switch between the main and the alternate knobs. Message thread only. */
class DrumControls : public juce::Component, public HelpItemSource
{
public:
    static constexpr int numKnobs = 8;
    static constexpr int numColumns = 5;
    static constexpr int cellWidth = 60;
    static constexpr int cellHeight = 55;
    static constexpr int dialSize = 32;

    enum Knob
    {
        gain,
        shape,
        shapeCurve,
        filter,
        filterResonance,
        pitch,
        fineTune,
        pan
    };

    /** What each knob shows for a value, and what it takes from typed text; the typed-text
        functions report false for text that reads as NaN or infinity. */
    struct Text
    {
        static juce::String gain (float v);
        static juce::String shape (float v);
        static juce::String shapeCurve (float v);
        static juce::String filter (float v);
        static juce::String filterResonance (float v);
        static juce::String pitch (float v);
        static juce::String fineTune (float v);
        static juce::String pan (float v);

        static std::tuple<bool, float> gainValue (const juce::String& text);
        static std::tuple<bool, float> shapeValue (const juce::String& text);
        static std::tuple<bool, float> shapeCurveValue (const juce::String& text);
        static std::tuple<bool, float> filterValue (const juce::String& text);
        static std::tuple<bool, float> filterResonanceValue (const juce::String& text);
        static std::tuple<bool, float> pitchValue (const juce::String& text);
        static std::tuple<bool, float> fineTuneValue (const juce::String& text);
        static std::tuple<bool, float> panValue (const juce::String& text);
    };

    DrumControls (data::DataValue& showAlternateControls, data::UndoManager& undoManager);
    ~DrumControls() override;

    void setSamples (const std::vector<model::Sample*>& samples);
    void clearSamples();
    void setCompactLayout (bool compact);

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    int getMode() const noexcept { return mode; }
    bool isCompact() const noexcept { return compact; }
    QuarnKnob& getKnob (Knob which) noexcept { return *knobs[(size_t) which]; }
    QuarnMultiKnob& getMultiKnob (Knob which) noexcept { return *multiKnobs[(size_t) which]; }
    IconButton& getLockButton() noexcept { return *lockButton; }
    ToggleSwitch& getAlternateSwitch() noexcept { return alternateSwitch; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Column
    {
        QuarnKnob* main = nullptr;
        QuarnKnob* alternate = nullptr;
        QuarnMultiKnob* mainMulti = nullptr;
        QuarnMultiKnob* alternateMulti = nullptr;
    };

    void updateVisibility (bool showAlternate);
    void setControlsEnabled (bool enabled);
    void updateEnabledState();
    void updateShapeCurveEnablement();
    void recolour (const juce::var& colourText);
    void setLocked (bool locked);
    void layoutTwoRows();
    void layoutCompact();
    void drawShapeCurveGlyph (juce::Graphics& g, const juce::Rectangle<int>& dial, juce::Colour colour, float p);

    data::DataValue* showAlternate;
    std::vector<model::Sample*> samples;
    data::UndoManager* undoManager;
    bool compact = false;
    std::array<std::unique_ptr<QuarnKnob>, numKnobs> knobs;
    std::array<std::unique_ptr<QuarnMultiKnob>, numKnobs> multiKnobs;
    std::array<Column, numColumns> columns;
    int mode = 0;
    std::unique_ptr<IconButton> lockButton;
    ToggleSwitch alternateSwitch { ToggleSwitch::vertical, {} };
    data::CallbackHandles valueHandles;
    data::CallbackHandles selectionHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumControls)
};
} // namespace view
