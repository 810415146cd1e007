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
        // The overlay shows its content at the content's own size.
        setSize (500, 400);
    }
};
} // namespace view
