/*
 * Placeholder for the drum kit panel: it takes the kit, settings, undo and audio objects in its
 * constructor but keeps none of them, and passes just a title to PlaceholderPanel.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace audio
{
class SampleBufferLoader;
}

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class DrumKit;
class Settings;
} // namespace model

namespace view
{
class DrumKitComponent : public PlaceholderPanel
{
public:
    DrumKitComponent (model::DrumKit&, model::Application&, model::Settings&, data::UndoManager&, juce::AudioThumbnailCache&,
                      audio::SampleBufferLoader&)
        : PlaceholderPanel ("Drum kit")
    {
    }
};
} // namespace view
