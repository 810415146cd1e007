#pragma once

#include "data/DataValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The map's zoom control on its "data_view_zoom" value. Empty until it is built. */
class ZoomView : public juce::Component
{
public:
    explicit ZoomView (data::DataValue&) {}
    ~ZoomView() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomView)
};
} // namespace view
