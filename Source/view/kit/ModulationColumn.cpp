/*
 * Shows a titled column of captions with number sliders, plus toggles, and ties them to the values
 * that the selected samples hold under the same keys. addRow and makeToggle create the controls
 * disabled; setSamples then releases the former selection, binds each row and calls bindSelection.
 * Edits are written to every selected sample that has the value, and changes to the values return
 * through callbacks held in one shared list, which clearSamples empties. Rows added after
 * setSamples stay unbound until it is called again.
 */
#include "ModulationColumn.h"

#include "data/BackgroundJob.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int titleHeight = 20;
constexpr int firstRowY = 28;
constexpr int rowHeight = 20;
constexpr int rowGap = 4;
constexpr int captionWidth = 60;
constexpr int sliderWidth = 50;
// Measured from the column's right edge to the slider's left edge: with a slider 50 wide, 27
// pixels stay free to its right.
constexpr int sliderRightInset = 77;

// Each caller tests the result for null, so a sample without the key is passed over.
data::DataValue* valueOf (model::Sample& sample, const juce::String& key)
{
    return sample.getDataValue (key);
}
} // namespace

ModulationColumn::ModulationColumn (data::UndoManager* undoManagerToUse, const juce::String& titleText)
    : undoManager (undoManagerToUse)
{
    data::assertMessageThread();
    title.setFont (style::fonts::panel (16.0f));
    title.setText (titleText, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
}

// The callbacks refer to this column and its rows, so they are removed before either is destroyed.
ModulationColumn::~ModulationColumn()
{
    handles.clear();
}

// The returned reference, like those captured by bindSlider, stays valid as more rows are added,
// because the vector holds pointers to rows on the heap. The scale turns a model value into the
// shown one and must not be zero, since edits are divided by it.
ModulationColumn::Row& ModulationColumn::addRow (const juce::String& caption, const juce::String& key, const juce::String& tooltip,
                                                 const juce::String& suffix, const juce::String& undoName, double scale)
{
    auto row = std::make_unique<Row>();
    row->key = key;
    row->undoName = undoName;
    row->scale = scale;

    const auto font = style::fonts::panel (16.0f);
    row->caption.setFont (font);
    row->caption.setText (caption, juce::dontSendNotification);
    row->caption.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    row->caption.setJustificationType (juce::Justification::centredLeft);
    // juce::Label has a setTooltip of its own, so the call names the base class it means.
    row->caption.TooltipSource::setTooltip (tooltip);
    addAndMakeVisible (row->caption);

    row->slider = std::make_unique<NumberSlider> (tooltip);
    row->slider->setTitle (caption + " " + getTitle().getText());
    row->slider->setFont (font);
    row->slider->setNumDecimals (0);
    row->slider->setLabelColour (juce::Label::backgroundColourId, juce::Colour (style::colours::background::field));
    row->slider->setLabelColour (juce::Label::outlineColourId, juce::Colour (style::colours::outline::normal));
    row->slider->setLabelColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (style::colours::background::field));
    row->slider->setLabelColour (juce::Label::outlineWhenEditingColourId, juce::Colour (style::colours::outline::normal));
    row->slider->setLabelColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    row->slider->setLabelColour (juce::Label::textWhenEditingColourId, juce::Colour (style::colours::text::highlight));
    row->slider->clearSingleClickAction();
    row->slider->setDoubleClickResets();
    row->slider->setSuffix (suffix);
    row->slider->setEnabled (false);
    addAndMakeVisible (*row->slider);

    rows.push_back (std::move (row));
    return *rows.back();
}

// The toggle becomes a child of the column, but the caller owns it through the returned pointer
// and has to keep it.
std::unique_ptr<IconButton> ModulationColumn::makeToggle (std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip)
{
    auto toggle = std::make_unique<IconButton> (std::move (icon), tooltip);
    toggle->removeShadows();
    toggle->useStyleFillColours (true);
    toggle->setEnabled (false);
    addAndMakeVisible (*toggle);
    return toggle;
}

// Keeps raw pointers, so the selection must be replaced or cleared before one of its samples is
// deleted. The argument must not be the column's own list, which clearSamples empties before the
// copy.
void ModulationColumn::setSamples (const std::vector<model::Sample*>& newSamples)
{
    clearSamples();
    samples = newSamples;
    if (samples.empty())
        return;

    for (auto& row : rows)
        bindSlider (*row);
    bindSelection();
}

// Emptying the handle list removes the value callbacks and the toggles' click handlers together,
// so binding again does not stack them. The slider's own handlers are not in that list and are
// reset one by one.
void ModulationColumn::clearSamples()
{
    samples.clear();
    for (auto& row : rows)
    {
        row->slider->onDragStart = nullptr;
        row->slider->onDragEnd = nullptr;
        row->slider->onTypeStart = nullptr;
        row->slider->onTypeEnd = nullptr;
        row->slider->onValueChange = nullptr;
        row->slider->setEnabled (false);
        row->slider->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    disableToggles();
    handles.clear();
}

// The first selected sample supplies the range and default for the whole selection; if it lacks
// the key, the slider stays disabled.
void ModulationColumn::bindSlider (Row& row)
{
    auto& slider = *row.slider;
    auto* first = valueOf (*samples.front(), row.key);
    if (first == nullptr)
        return;

    // One drag, typed entry or reset is one undo step for every selected sample.
    auto begin = [this, name = "Changing " + row.undoName]
    {
        sliderStep.begin (undoManager, name, true);
    };
    auto end = [this] { sliderStep.end(); };
    slider.onDragStart = begin;
    slider.onTypeStart = begin;
    slider.onDragEnd = end;
    slider.onTypeEnd = end;

    if (const auto* limits = first->getLimits())
    {
        const auto& range = limits->getRange();
        // A range of 0 to 1 with a scale of 100 is shown as 0 to 100. An end below the start is
        // raised to the start, so the limits are not reversed before scaling.
        slider.setRange (range.start * row.scale, std::max (range.end, range.start) * row.scale);
    }

    slider.onValueChange = [this, &row] (double shown)
    {
        // With a scale of 100, a shown 25 becomes 0.25, rounded to float precision. Each sample
        // receives this same value, so differences within the selection are lost on the first
        // edit.
        const auto modelValue = static_cast<double> (static_cast<float> (shown / row.scale));
        for (auto* sample : samples)
            if (auto* value = valueOf (*sample, row.key))
                value->setValue (modelValue, &ownerTag);
    };

    // All samples report to the one slider, which therefore shows whichever value was reported
    // last.
    for (auto* sample : samples)
        if (auto* value = valueOf (*sample, row.key))
            value->addCallback (handles, [&row] (juce::var& v)
            {
                row.slider->setValue (row.slider->roundAndClamp (static_cast<double> (v) * row.scale));
            }, &ownerTag);

    slider.setDefaultValue (static_cast<double> (first->getDefaultValue()) * row.scale);
    slider.setEnabled (true);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

// The toggle shows on as soon as one selected sample is on, while a click writes its new state to
// all of them. With one of three on it shows on, and clicking it off turns all three off.
void ModulationColumn::bindToggle (IconButton& toggle, const juce::String& key, std::function<juce::String (bool)> undoName,
                                   std::function<void (bool)> afterChange)
{
    toggle.setEnabled (true);

    auto showAny = [this, &toggle, key, afterChange] (juce::var&)
    {
        bool anyOn = false;
        for (auto* sample : samples)
            if (auto* value = valueOf (*sample, key))
                anyOn = anyOn || static_cast<bool> (value->getValue());

        if (toggle.getToggleState() != anyOn)
        {
            toggle.setToggleState (anyOn, true, false);
            toggle.updateColours();
        }
        // Runs on every report, even if the toggle already showed the right state, so it must bear
        // being called repeatedly with the same value.
        if (afterChange)
            afterChange (anyOn);
    };

    for (auto* sample : samples)
        if (auto* value = valueOf (*sample, key))
            value->addCallback (handles, showAny, &ownerTag);

    toggle.addOnClick (handles, [this, key, undoName, afterChange] (bool state)
    {
        {
            // The inner braces close this step before afterChange runs, so the one undo step spans
            // just the writes to the samples.
            const data::ScopedTransaction step (undoManager, undoName (state));
            for (auto* sample : samples)
                if (auto* value = valueOf (*sample, key))
                    value->setValue (state, &ownerTag);
        }
        if (afterChange)
            afterChange (state);
    });
}

// The gain slider is disabled only when every selected sample has a fixed velocity; one sample
// without it keeps the slider usable. The test for an empty selection is needed because all_of is
// true for an empty range.
void ModulationColumn::updateGainEnablement (Row& gainRow)
{
    const auto allFixed = ! samples.empty()
                          && std::all_of (samples.begin(), samples.end(),
                                          [] (model::Sample* s) { return static_cast<bool> (s->fixedVelocity.getValue()); });
    gainRow.slider->setEnabled (! samples.empty() && ! allFixed);
}

void ModulationColumn::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, 0, getWidth(), titleHeight);
}

// Rows start at 28 and advance by 24, so the next ones lie at 52 and 76. Captions end at 62 and
// sliders begin at the width less 77, so the column needs at least 139 pixels to keep them apart.
void ModulationColumn::resized()
{
    const auto w = getWidth();
    title.setBounds (0, 0, w, titleHeight);

    auto y = firstRowY;
    for (auto& row : rows)
    {
        row->caption.setBounds (2, y, captionWidth, rowHeight);
        row->slider->setBounds (w - sliderRightInset, y, sliderWidth, rowHeight);
        y = row->caption.getBottom() + rowGap;
    }
    // Comes last, when the rows already have their new bounds.
    layoutToggles();
}
} // namespace view
