#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace data
{
/** The value range of a numeric model value: start, end and step, linear. */
class Limits
{
public:
    Limits (float start, float end, float interval, std::string label = {});
    virtual ~Limits() = default;

    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    const std::string& getLabel() const noexcept { return label; }

    /** The nearest step counted from the start, clamped to start..end. */
    float snap (float value) const noexcept { return range.snapToLegalValue (value); }

    float toNormalised (float value) const noexcept { return range.convertTo0to1 (value); }
    float fromNormalised (float proportion) const noexcept { return range.convertFrom0to1 (proportion); }

private:
    juce::NormalisableRange<float> range;
    std::string label;
};
} // namespace data
