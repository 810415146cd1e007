#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace view
{
/** A row of joined toggle buttons of which the one matching the bound value is on; a click
    writes that button's value, as one named undo step when the value is undoable. */
template <typename ValueType>
class RadioButtonGroup final : public juce::Component
{
public:
    struct Option
    {
        juce::String text;
        juce::String tooltip;
        ValueType value;
        /** 0 shares the width the fixed buttons leave. */
        int width = 0;
    };

    explicit RadioButtonGroup (std::vector<Option> options);
    ~RadioButtonGroup() override;

    /** An undoable value needs an undo manager and a transaction name, or the group stays
        unbound; a value without undo is written directly. */
    void bind (data::DataValue* value, data::UndoManager* undoManager, const juce::String& transactionName);

    void resized() override;

    Button& getButton (int index) { return *buttons[(size_t) index]; }
    int getNumButtons() const noexcept { return (int) buttons.size(); }
    void choose (ValueType value);

private:
    void updateButtons();

    std::vector<Option> options;
    std::vector<std::unique_ptr<Button>> buttons;
    data::DataValue* boundValue = nullptr;
    data::UndoManager* undoManager = nullptr;
    juce::String transactionName;
    data::CallbackHandles clickHandles, valueHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtonGroup)
};

extern template class RadioButtonGroup<int>;
} // namespace view
