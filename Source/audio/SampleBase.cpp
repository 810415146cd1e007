/*
 * Stores a sample's playback parameters and passes an accepted change on, first to the sample's
 * own parameterChanged, then to the listeners in order of registration. A new listener is brought
 * up to date by a replay of the stored values.
 */
#include "audio/SampleBase.h"

#include <algorithm>

namespace audio
{
SampleBase::SampleBase (const std::vector<double>& defaultValues, const juce::String& name)
    : data::GarbageCollector::CollectedObject (name),
      parameters (defaultValues)
{
    // With this reserve push_back never reallocates, as addParameterListener refuses listeners
    // beyond maxListeners.
    listeners.reserve (maxListeners);
}

void SampleBase::parameterChanged (int, double)
{
}

void SampleBase::setParameter (int id, double value)
{
    if (id < 0 || id >= (int) parameters.size())
        return;

    parameters[(size_t) id] = value;
    parameterChanged (id, value);

    for (auto* listener : listeners)
        listener->parameterChanged (id, value);
}

bool SampleBase::addParameterListener (ParameterListener* listener)
{
    if (listener == nullptr || listeners.size() >= (size_t) maxListeners)
        return false;

    listeners.push_back (listener);

    for (size_t id = 0; id < parameters.size(); ++id)
        listener->parameterChanged ((int) id, parameters[id]);

    return true;
}

void SampleBase::removeParameterListener (ParameterListener* listener)
{
    // Drops one registration per call, so a listener added twice stays registered once; an unknown
    // one is ignored.
    const auto found = std::find (listeners.begin(), listeners.end(), listener);

    if (found != listeners.end())
        listeners.erase (found);
}

void SampleBase::setPadRange (int lowest, int highest, int newIndex)
{
    padRange = { lowest, highest };
    index = newIndex;
}
} // namespace audio
