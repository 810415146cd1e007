#pragma once

#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A row caption of the modulation columns that carries the row's help text. */
class ModLabelWithTooltip : public juce::Label, public TooltipSource
{
public:
    ModLabelWithTooltip() = default;
};
} // namespace view
