#pragma once

#include "ChannelEditorBase.h"

namespace view
{
/** The lane of a step-sequence modulator, which has no editor yet: it only says so. */
class NoteGridLane final : public ChannelEditorBase
{
public:
    NoteGridLane();
    ~NoteGridLane() override;

    void paint (juce::Graphics& g) override;
    void setColour (const juce::Colour& newColour) override;
    void setChannelSelected (bool) override {}

private:
    juce::Colour colour { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteGridLane)
};
} // namespace view
