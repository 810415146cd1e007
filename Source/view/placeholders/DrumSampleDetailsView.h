/*
 * Placeholder for the drum sample details panel, which discards its constructor arguments and
 * gives PlaceholderPanel only a title.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class DrumKit;
} // namespace model

namespace view
{
class DrumSampleDetailsView : public PlaceholderPanel
{
public:
    DrumSampleDetailsView (model::DrumKit&, model::Application&, data::UndoManager&) : PlaceholderPanel ("Drum sample details") {}
};
} // namespace view
