#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/LabeledControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace data
{
class UndoManager;
}

namespace model
{
class DrumKit;
class Sample;
} // namespace model

namespace view
{
/** "Ext Out": the output bus of the selected pads, all pads in order, or all back to the
    first bus. Message thread only. */
class ChannelOutputSelect : public juce::Component
{
public:
    static constexpr int resetId = 100;
    static constexpr int sequentialId = 101;
    static constexpr int numBuses = 16;
    static constexpr int dropDownHeight = 32;

    ChannelOutputSelect (model::DrumKit& kit, data::UndoManager& undoManager);
    ~ChannelOutputSelect() override;

    void setSamples (const std::vector<model::Sample*>& samples);

    /** Acts on a chosen item, as a choice in the list does. */
    void choose (int id);

    DropDownSelect& getDropDown() noexcept { return *dropDown; }
    LabeledControl& getControl() noexcept { return control; }
    bool isShowingMultiple() const noexcept { return showingMultiple; }

    void resized() override;

private:
    void refreshDisplay();
    void setShowMultiple (bool multiple);

    data::UndoManager* undoManager;
    LabeledControl control;
    std::unique_ptr<DropDownSelect> dropDown;
    model::DrumKit& kit;
    std::vector<model::Sample*> samples;
    bool showingMultiple = false;
    data::CallbackHandles kitHandles, selectionHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelOutputSelect)
};
} // namespace view
