#pragma once

#include "Button.h"
#include "IconButton.h"
#include "data/CallbackList.h"

#include <vector>

namespace view
{
/** Makes a set of toggle buttons behave like radio buttons: at most one is on, and a click
    never leaves none on. The buttons are not owned and must outlive the group or be replaced
    through setButtons first. Message thread only. */
template <typename T>
class ExclusiveButtonGroup
{
public:
    ExclusiveButtonGroup() = default;

    void setButtons (const std::vector<T*>& newButtons);

    /** Turns the given member on and every other member off, at once and silently; a button
        outside the group changes nothing. */
    void select (T* button);

    const std::vector<T*>& getButtons() const noexcept { return buttons; }

private:
    void buttonClicked (T* button, bool newState);

    std::vector<T*> buttons;
    data::CallbackHandles subscriptions;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE (ExclusiveButtonGroup)
};

extern template class ExclusiveButtonGroup<IconButton>;
extern template class ExclusiveButtonGroup<Button>;
} // namespace view
