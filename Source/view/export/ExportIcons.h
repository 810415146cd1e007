#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The export dialog's own drawings. Fill parts are opaque red and outline parts opaque
    black, as Icon expects. */
enum class ExportIcon
{
    sequence,
    sample,
    drag,
    warning,
    optionDot,
    optionTick,
    optionOff
};

std::unique_ptr<juce::Drawable> makeExportIcon (ExportIcon which);
} // namespace view
