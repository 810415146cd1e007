/*
 * Shows a placeholder panel named "Similar samples"; the constructor takes five references but
 * keeps none, so forward declarations of their types are enough.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class DrumKit;
class Map;
class Settings;
} // namespace model

namespace view
{
class SimilarSamplesView : public PlaceholderPanel
{
public:
    SimilarSamplesView (model::Map&, model::DrumKit&, model::Settings&, data::UndoManager&, data::DataValue&)
        : PlaceholderPanel ("Similar samples")
    {
    }
};
} // namespace view
