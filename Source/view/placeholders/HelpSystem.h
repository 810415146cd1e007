#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The root view's help guide; empty until the guide is built. */
class HelpSystem : public juce::Component
{
public:
    HelpSystem() = default;
    ~HelpSystem() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpSystem)
};
} // namespace view
