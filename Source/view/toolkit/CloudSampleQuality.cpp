#include "CloudSampleQuality.h"

#include "model/PadAssignment.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"

namespace view
{
namespace
{
constexpr int highQuality = 0;
} // namespace

juce::File getLocalHighQualityFile (const model::Sample& sample)
{
    const auto text = sample.samplePath.getValue().toString();
    if (! model::PadAssignment::isCloudSample (text))
        return {};

    const model::ResourcePath path (text);
    // The name comes from the stored reference: a plain name only, never a path into other folders.
    if (path.getUrlFileName (highQuality).containsAnyOf ("/\\"))
        return {};

    return path.getUrlLocalFile (highQuality);
}

bool upgradeToHighQuality (model::Sample& sample, const void* sender)
{
    const auto text = sample.samplePath.getValue().toString();
    if (! model::PadAssignment::isCloudSample (text) || static_cast<int> (sample.quality.getValue()) == highQuality)
        return false;

    sample.quality.setValue (highQuality, sender);
    // The same text again: its subscribers (the engine among them) reload from the new location.
    sample.samplePath.setValue (text, sender);
    return true;
}
} // namespace view
