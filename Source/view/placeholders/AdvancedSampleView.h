/*
 * Placeholder for the sample details panel: it ignores its constructor arguments and only
 * remembers which samples were last selected.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace model
{
class Application;
class Sample;
} // namespace model

namespace view
{
class AdvancedSampleView : public PlaceholderPanel
{
public:
    AdvancedSampleView (juce::AudioThumbnailCache&, model::Application&)
        : PlaceholderPanel ("Sample details")
    {
    }

    /** Shows nothing. */
    void clearSelection() { selection.clear(); }

    /** Shows the given pads of the kit. */
    void setSelection (std::vector<model::Sample*> samples) { selection = std::move (samples); }

    const std::vector<model::Sample*>& getSelection() const noexcept { return selection; }

private:
    // Not owned: a sample must be taken out of the selection before it is destroyed, or
    // getSelection hands out a dangling pointer.
    std::vector<model::Sample*> selection;
};
} // namespace view
