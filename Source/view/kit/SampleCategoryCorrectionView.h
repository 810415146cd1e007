#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/ExclusiveButtonGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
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
class PanelHeader;

/** The dialog that gives the selected pad's sample another drum category. It shows the sample
    as it was when opened; Save writes the chosen category, in the open map too when the
    sample is one of its samples, and closes the dialog. */
class SampleCategoryCorrectionView : public juce::Component
{
public:
    static constexpr int dialogWidth = 600;
    static constexpr int dialogHeight = 400;
    static constexpr int noCategory = -1;

    SampleCategoryCorrectionView (data::DataValue& showValue, model::Sample& sample, data::UndoManager& undoManager);
    ~SampleCategoryCorrectionView() override;

    /** Shows the chosen category, or "-----" while none is chosen. */
    void updateNewCategoryLabel();

    /** The category ids of the buttons, in their order on the dialog. */
    static const std::vector<int>& getButtonCategoryIds();

    /** The name the dialog shows for a sample location. */
    static juce::String getSampleName (const juce::String& samplePath);

    int getInitialCategory() const noexcept { return initialCategory; }
    int getChosenCategory() const noexcept { return chosenCategory; }
    Button& getCategoryButton (int position) const { return *categoryButtons[(size_t) position]; }
    Button& getSaveButton() noexcept { return saveButton; }
    Button& getCancelButton() noexcept { return cancelButton; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getCurrentCategoryLabel() const noexcept { return currentCategoryLabel; }
    const juce::Label& getNewCategoryLabel() const noexcept { return newCategoryLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void choose (int categoryId);
    void save();

    data::DataValue& showValue;
    model::Sample& sample;
    data::UndoManager& undoManager;
    juce::Colour accent;
    int initialCategory = noCategory;
    int chosenCategory = noCategory;

    std::unique_ptr<PanelHeader> header;
    juce::Label nameLabel, currentCaption, currentCategoryLabel, newCaption, newCategoryLabel;
    std::vector<std::unique_ptr<Button>> categoryButtons;
    ExclusiveButtonGroup<Button> buttonGroup;
    Button saveButton { "Save", false, "" };
    Button cancelButton { "Cancel", false, "" };
    data::CallbackHandles buttonSubscriptions;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleCategoryCorrectionView)
};
} // namespace view
