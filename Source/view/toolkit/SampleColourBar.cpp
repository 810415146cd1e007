/*
 * Subscribes to the load progress of each sample and fills in its segment's colour when that
 * progress reaches 1. Each entry owns its subscription, so clearing the list ends both together.
 */
#include "SampleColourBar.h"

#include "model/Sample.h"

namespace view
{
SampleColourBar::SampleColourBar() = default;

SampleColourBar::~SampleColourBar()
{
    entries.clear();
}

void SampleColourBar::setSamples (const std::vector<model::Sample*>& samples)
{
    entries.clear();

    for (auto* sample : samples)
    {
        // Null samples get no segment, so an entry's index can differ from the sample's position
        // in the list.
        if (sample == nullptr)
            continue;

        // The callback keeps a reference to the entry; holding it by unique_ptr keeps that address
        // fixed while the vector grows.
        auto& entry = *entries.emplace_back (std::make_unique<Entry>());
        sample->loadProgress.addCallback (
            entry.subscriptions,
            [this, sample, &entry] (juce::var& progress)
            {
                if ((float) (double) progress != 1.0f)
                    return;
                // The colour is stored as hexadecimal ARGB text, so "ffff0000" is opaque red.
                entry.colour = juce::Colour ((juce::uint32) sample->sampleColour.getValue().toString().getHexValue32());
                repaint();
            },
            &ownerTag);
    }
}

void SampleColourBar::clear()
{
    entries.clear();
    repaint();
}

juce::Colour SampleColourBar::getEntryColour (int index) const
{
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? entries[(size_t) index]->colour : juce::Colour();
}

void SampleColourBar::paint (juce::Graphics& g)
{
    if (entries.empty())
    {
        g.fillAll (juce::Colours::white);
        return;
    }

    const auto n = (float) entries.size();
    int previous = 0;
    for (size_t i = 1; i <= entries.size(); ++i)
    {
        // Each edge is rounded from the total width, so rounding leaves no gaps: 100 pixels for
        // three samples gives edges at 33, 67 and 100.
        const auto x = juce::roundToInt ((float) getWidth() / n * (float) i);
        g.setColour (entries[i - 1]->colour);
        g.fillRect (previous, 0, juce::jmax (x - previous, 0), getHeight());
        previous = x;
    }
}
} // namespace view
