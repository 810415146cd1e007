#include "PluginAudioProcessor.h"

PluginAudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties()
{
    BusesProperties buses;
    for (int bus = 0; bus < numOutputBuses; ++bus)
        buses = buses.withOutput ("Ch: " + juce::String (bus + 1), juce::AudioChannelSet::stereo(), true);
    return buses;
}

PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties())
{
}

PluginAudioProcessor::~PluginAudioProcessor() = default;

const juce::String PluginAudioProcessor::getName() const { return "Quarn"; }

void PluginAudioProcessor::prepareToPlay (double, int) {}

void PluginAudioProcessor::releaseResources() {}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midiMessages.clear();
}

double PluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginAudioProcessor::acceptsMidi() const { return true; }
bool PluginAudioProcessor::producesMidi() const { return true; }
bool PluginAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor() { return nullptr; }
bool PluginAudioProcessor::hasEditor() const { return false; }

int PluginAudioProcessor::getNumPrograms() { return 1; }
int PluginAudioProcessor::getCurrentProgram() { return 0; }
void PluginAudioProcessor::setCurrentProgram (int) {}
const juce::String PluginAudioProcessor::getProgramName (int) { return {}; }
void PluginAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginAudioProcessor::setStateInformation (const void*, int) {}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& outputs = layouts.outputBuses;
    if (outputs.isEmpty() || outputs.getReference (0).isDisabled())
        return false;

    if (outputs.size() != 1 && outputs.size() != numOutputBuses)
        return false;

    const auto mainChannels = outputs.getReference (0).size();
    if (mainChannels != 1 && mainChannels != 2)
        return false;

    for (int bus = 1; bus < outputs.size(); ++bus)
    {
        const auto channels = outputs.getReference (bus).size();
        if (channels != 0 && channels != mainChannels && ! (mainChannels == 1 && channels == 2))
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
