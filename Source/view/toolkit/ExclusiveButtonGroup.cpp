/*
 * Keeps a set of toggle buttons exclusive. setButtons listens to the clicks of its buttons, and
 * buttonClicked then puts the clicked button back on or turns the others off; select makes the
 * same kind of change from code.
 */
#include "ExclusiveButtonGroup.h"


#include <algorithm>
#include <type_traits>

namespace view
{
template <typename T>
void ExclusiveButtonGroup<T>::buttonClicked (T* button, bool newState)
{
    if (! newState)
    {
        // The click turned off the only button that was on; the group never shows none.
        if constexpr (std::is_same_v<T, IconButton>)
        {
            button->setToggleState (true, true, false);
            button->updateColours();
        }
        else
        {
            button->setToggleState (true, false, &ownerTag);
        }
        return;
    }

    for (auto* other : buttons)
    {
        if (other == nullptr || other == button || ! other->getToggleState())
            continue;

        if constexpr (std::is_same_v<T, IconButton>)
            other->setToggleState (false, false, false);
        else
            other->setToggleState (false, false, &ownerTag);
    }
}

template <typename T>
void ExclusiveButtonGroup<T>::setButtons (const std::vector<T*>& newButtons)
{
    // Drops the former set's subscriptions before the new buttons are added.
    subscriptions.clear();
    buttons = newButtons;

    for (auto* button : buttons)
        if (button != nullptr)
            button->addOnClick (subscriptions, [this, button] (bool state) { buttonClicked (button, state); });
}

template <typename T>
void ExclusiveButtonGroup<T>::select (T* button)
{
    if (std::find (buttons.begin(), buttons.end(), button) == buttons.end())
        return;

    for (auto* member : buttons)
    {
        // Buttons already in the wanted state are left alone: with A on out of A, B and C, select
        // (B) touches A and B.
        if (member == nullptr || member->getToggleState() == (member == button))
            continue;

        if constexpr (std::is_same_v<T, IconButton>)
            member->setToggleState (member == button, true, false);
        else
            member->setToggleState (member == button, false, &ownerTag);
    }
}

// The template bodies live in this source file, so other files can link only the types
// instantiated here.
template class ExclusiveButtonGroup<IconButton>;
template class ExclusiveButtonGroup<Button>;
} // namespace view
