/*
 * Links a set of buttons so that selecting one through a click or through select deselects the
 * others.
 */
#include "Button2Group.h"

namespace view
{
void Button2Group::setButtons (std::vector<Button2*> newButtons)
{
    // Dropped before the list changes, since the old callbacks loop over buttons.
    handles.clear();
    buttons = std::move (newButtons);

    for (auto* button : buttons)
    {
        if (button == nullptr)
            continue;

        button->setToggle (true);
        button->setStaysOn (true);
        button->addOnClick (handles,
                            [this, button] (bool clicked)
                            {
                                // Deselection is ignored, so only the newly chosen button clears
                                // the rest.
                                if (! clicked)
                                    return;
                                for (auto* other : buttons)
                                    if (other != nullptr && other != button)
                                        other->setSelected (false, false);
                            });
    }
}

void Button2Group::select (Button2* button)
{
    if (button == nullptr || std::find (buttons.begin(), buttons.end(), button) == buttons.end())
        return;

    // Buttons already in the wanted state are left untouched.
    for (auto* each : buttons)
        if (each != nullptr && each->isSelected() != (each == button))
            each->setSelected (each == button, true);
}
} // namespace view
