/*
 * Shows a row of buttons of which the one matching a bound value is on. A click runs choose, which
 * writes the option's value to the bound value, and updateButtons then reads that value back to
 * set the toggle states. Changes reported by the value's callback end in the same updateButtons,
 * so the bound value stays the single source of what is shown. The options are fixed at
 * construction, while bind can be called again to switch to another value or, with null, to none.
 */
#include "RadioButtonGroup.h"

#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float captionHeight = 14.0f;
constexpr float cornerRadius = 3.0f;
constexpr int leftEndShape = 1, rightEndShape = 2, squareShape = 0;
} // namespace

template <typename ValueType>
RadioButtonGroup<ValueType>::RadioButtonGroup (std::vector<Option> optionsToShow) : options (std::move (optionsToShow))
{
    const auto count = options.size();
    for (size_t i = 0; i < count; ++i)
    {
        auto button = std::make_unique<Button> (options[i].text, true, options[i].tooltip);
        button->setTitle (options[i].tooltip);
        button->setFont (style::fonts::main (captionHeight));
        button->setCornerRadius (cornerRadius);
        // A lone button is both ends at once and keeps its default shape; three buttons get the
        // left end, square and right end shapes.
        if (count > 1)
            button->setShape (i == 0 ? leftEndShape : (i == count - 1 ? rightEndShape : squareShape));

        // Copied into the handler, which runs long after the loop variable is gone.
        const auto value = options[i].value;
        button->addOnClick (clickHandles, [this, value] (bool) { choose (value); });
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
    updateButtons();
}

template <typename ValueType>
RadioButtonGroup<ValueType>::~RadioButtonGroup()
{
    // The registered handlers capture this, so they are dropped before any member is destroyed.
    valueHandles.clear();
    clickHandles.clear();
}

template <typename ValueType>
void RadioButtonGroup<ValueType>::bind (data::DataValue* value, data::UndoManager* undo, const juce::String& name)
{
    // The old binding is undone first, so the early return below leaves the group fully unbound.
    valueHandles.clear();
    boundValue = nullptr;
    undoManager = nullptr;
    transactionName.clear();

    if (value != nullptr && ! value->isNotUndoable())
    {
        // An undoable value is bound only with both an undo manager and a transaction name; a
        // value that is not undoable needs neither.
        if (undo == nullptr || name.isEmpty())
        {
            updateButtons();
            return;
        }
        undoManager = undo;
        transactionName = name;
    }

    boundValue = value;
    if (boundValue != nullptr)
        boundValue->addCallback (valueHandles, [this] (juce::var&) { updateButtons(); }, &ownerTag);
    updateButtons();
}

template <typename ValueType>
void RadioButtonGroup<ValueType>::choose (ValueType value)
{
    if (boundValue == nullptr)
        return;

    {
        // The inner block closes the transaction before the buttons are refreshed.
        const data::ScopedTransaction step (undoManager, transactionName);
        boundValue->setValue (value, &ownerTag);
    }
    updateButtons();
}

template <typename ValueType>
void RadioButtonGroup<ValueType>::updateButtons()
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        // A value that matches no option leaves every button off and clickable.
        const bool on = boundValue != nullptr && (ValueType) boundValue->getValue() == options[i].value;
        button.setToggleState (on, false, &ownerTag);
        // The chosen button cannot be chosen again; an unbound group takes no clicks at all.
        button.setInterceptsMouseClicks (boundValue != nullptr && ! on, false);
    }
}

template <typename ValueType>
void RadioButtonGroup<ValueType>::resized()
{
    const int n = (int) buttons.size();
    if (n == 0)
        return;

    // One pixel is kept between neighbours. At width 302 with option widths 0, 0 and 100, free
    // ends at 200 and each share is 100, so the buttons start at 0, 101 and 202.
    float free = (float) (n == 1 ? getWidth() : getWidth() - (n - 1));
    int sharing = 0;
    for (const auto& option : options)
    {
        free -= (float) option.width;
        sharing += option.width == 0 ? 1 : 0;
    }
    const float share = sharing > 0 ? free / (float) sharing : 0.0f;

    float x = 0.0f;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Fixed widths larger than the room make share negative; such a button gets width 0.
        const float w = options[i].width != 0 ? (float) options[i].width : share;
        // Ties round to even, so equal shares never drift by a pixel.
        buttons[i]->setBounds ((int) std::lrint (x), 0, (int) std::lrint (juce::jmax (w, 0.0f)), getHeight());
        x += w + 1.0f;
    }
}

// The template bodies live in this source file, so another value type needs its own line here.
template class RadioButtonGroup<int>;
} // namespace view
