#pragma once

#include "ModLabelWithTooltip.h"
#include "data/CallbackList.h"
#include "data/UndoManager.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/NumberSlider.h"

#include <functional>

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
/** What the two columns of the modulation tab share: a title, rows of caption and number
    slider, each row writing one value into every selected sample, and a row toggle that
    writes one value of every selected sample per click. Message thread only. */
class ModulationColumn : public juce::Component, public HelpItemSource
{
public:
    struct Row
    {
        ModLabelWithTooltip caption;
        std::unique_ptr<NumberSlider> slider;
        juce::String key;
        juce::String undoName;
        double scale = 1.0;
    };

    ModulationColumn (data::UndoManager* undoManager, const juce::String& title);
    ~ModulationColumn() override;

    void setSamples (const std::vector<model::Sample*>& newSamples);
    void clearSamples();

    Row& getRow (int index) noexcept { return *rows[(size_t) index]; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    const std::vector<model::Sample*>& getSamples() const noexcept { return samples; }
    juce::Label& getTitle() noexcept { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    Row& addRow (const juce::String& caption, const juce::String& key, const juce::String& tooltip, const juce::String& suffix,
                 const juce::String& undoName, double scale);
    std::unique_ptr<IconButton> makeToggle (std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip);

    /** Binds a toggle to one boolean value of every selected sample: it shows whether any
        sample has it on, and a click writes its new state into all of them as one step. */
    void bindToggle (IconButton& toggle, const juce::String& key, std::function<juce::String (bool)> undoName,
                     std::function<void (bool)> afterChange = {});

    /** The slider of the row is enabled unless every selected sample plays at a fixed velocity. */
    void updateGainEnablement (Row& gainRow);

    virtual void bindSelection() = 0;
    virtual void layoutToggles() = 0;
    virtual void disableToggles() = 0;

    data::CallbackHandles handles;
    const char ownerTag = 0;

private:
    void bindSlider (Row& row);

    data::UndoManager* undoManager;
    data::ScopedTransaction sliderStep;
    std::vector<model::Sample*> samples;
    juce::Label title;
    std::vector<std::unique_ptr<Row>> rows;
};
} // namespace view
