#pragma once

#include "Button2.h"

namespace view
{
/** Keeps exactly one of a set of Button2 selected; does not own the buttons. */
class Button2Group
{
public:
    void setButtons (std::vector<Button2*> newButtons);
    void select (Button2* button);

private:
    std::vector<Button2*> buttons;
    data::CallbackHandles handles;
};
} // namespace view
