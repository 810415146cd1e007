#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace model
{
class SampleMapConvertor;
}

namespace view
{
/** Covers the whole root view while first-generation maps are being converted. */
class QuarnMapConvertorView : public PlaceholderPanel
{
public:
    explicit QuarnMapConvertorView (model::SampleMapConvertor&)
        : PlaceholderPanel ("Map conversion")
    {
    }
};
} // namespace view
