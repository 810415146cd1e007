/*
 * Builds a value range whose fixed skew of 1 keeps proportions linear.
 */
#include "Limits.h"

namespace data
{
Limits::Limits (float start, float end, float interval, std::string labelText)
    : range (start, end, interval, 1.0f), label (std::move (labelText))
{
}
} // namespace data
