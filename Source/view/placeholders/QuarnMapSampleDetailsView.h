/*
 * Shows a placeholder panel named "Map sample details"; the three constructor references are
 * unnamed and not kept, so forward declarations suffice.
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
class QuarnMapSampleDetailsView : public PlaceholderPanel
{
public:
    QuarnMapSampleDetailsView (model::DrumKit&, model::Application&, data::UndoManager&) : PlaceholderPanel ("Map sample details") {}
};
} // namespace view
