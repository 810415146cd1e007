/*
 * Placeholder for the export panel: the sequence, kit, value and buffer loader are accepted so
 * that callers can pass them, but only the title is used.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace audio
{
class SampleBufferLoader;
}

namespace data
{
class DataValue;
}

namespace model
{
class DrumKit;
class ExportSequenceModel;
class SequenceClip;
} // namespace model

namespace view
{
class ExportSequenceView : public PlaceholderPanel
{
public:
    ExportSequenceView (data::DataValue&, model::ExportSequenceModel&, model::DrumKit&, model::SequenceClip&,
                        audio::SampleBufferLoader&)
        : PlaceholderPanel ("Export")
    {
    }
};
} // namespace view
