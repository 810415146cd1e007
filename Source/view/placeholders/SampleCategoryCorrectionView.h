#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class Sample;
}

namespace view
{
class SampleCategoryCorrectionView : public PlaceholderPanel
{
public:
    SampleCategoryCorrectionView (data::DataValue&, model::Sample&, data::UndoManager&)
        : PlaceholderPanel ("Category correction")
    {
    }
};
} // namespace view
