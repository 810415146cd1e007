#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A lane of a sequencer channel strip: the strip hands every lane the channel colour (its
    alpha already carries the mute state) and the strip's selected flag. */
class ChannelEditorBase : public juce::Component
{
public:
    ~ChannelEditorBase() override = default;

    virtual void setColour (const juce::Colour& colour) = 0;
    virtual void setChannelSelected (bool selected) = 0;
};
} // namespace view
