#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Sample;
}

namespace view
{
/** A strip divided into one segment per selected sample, each in that sample's colour once
    its audio has loaded. */
class SampleColourBar : public juce::Component
{
public:
    SampleColourBar();
    ~SampleColourBar() override;

    void setSamples (const std::vector<model::Sample*>& samples);
    void clear();

    int getNumEntries() const noexcept { return (int) entries.size(); }
    juce::Colour getEntryColour (int index) const;

    void paint (juce::Graphics& g) override;

private:
    struct Entry
    {
        juce::Colour colour;
        data::CallbackHandles subscriptions;
    };

    std::vector<std::unique_ptr<Entry>> entries;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleColourBar)
};
} // namespace view
