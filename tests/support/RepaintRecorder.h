#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace quarn_test
{
/** A parent that stands in for a window: it keeps the areas its children ask to repaint, in its
    own coordinates, where a window would collect them for its next paint. */
class RepaintRecorder final : public juce::Component
{
public:
    RepaintRecorder()
    {
        setCachedComponentImage (new Recorder (*this));
        setVisible (true);
    }

    /** The areas asked for since the last take. */
    juce::RectangleList<int> take() { return std::exchange (areas, {}); }

    /** Paints the child the way a window would after the asks: only inside the areas asked for.
        Returns the areas. */
    juce::RectangleList<int> paintAsked (juce::Component& child, juce::Graphics& g)
    {
        auto asked = take();
        asked.offsetAll (-child.getX(), -child.getY());
        if (! asked.isEmpty())
        {
            const juce::Graphics::ScopedSaveState state (g);
            if (g.reduceClipRegion (asked))
                child.paintEntireComponent (g, true);
        }
        return asked;
    }

private:
    struct Recorder final : public juce::CachedComponentImage
    {
        explicit Recorder (RepaintRecorder& ownerToUse) : owner (ownerToUse) {}

        void paint (juce::Graphics&) override {}

        bool invalidateAll() override
        {
            owner.areas.add (owner.getLocalBounds());
            return false;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            owner.areas.add (area);
            return false;
        }

        void releaseResources() override {}

        RepaintRecorder& owner;
    };

    juce::RectangleList<int> areas;
};
} // namespace quarn_test
