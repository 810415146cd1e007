/*
 * Builds and drives the one plugin processor the harnesses share, with its folders and play head.
 * get() makes it on first use and shutdown() deletes it; neither takes a lock, so calls have to
 * stay on one thread. playClip() installs a clip and goes on to render(), which moves the play
 * head block by block and then runs queued messages. expectSameContentNode() needs no processor
 * and keeps a type registry of its own.
 */
#include "FuzzEnvironment.h"

#include "model/ClipPlayer.h"
#include "model/content/ContentItemHandlers.h"
#include "model/SequenceData.h"

#include <cstdlib>
#include <utility>

namespace quarn_fuzz
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerRender = 4;

// Not destroyed at exit: libFuzzer leaves through exit(), after the framework's own statics
// may be gone; only shutdown() releases it, while the framework still runs.
Environment* instance = nullptr;
} // namespace

Environment& Environment::get()
{
    if (instance == nullptr)
        instance = new Environment();
    return *instance;
}

void Environment::shutdown()
{
    // The pointer is cleared before the delete starts, and deleting null does nothing, so a call
    // without an instance is harmless.
    delete std::exchange (instance, nullptr);
}

Environment::Environment()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("quarn-fuzz-" + juce::Uuid().toString())),
      scratch (root.getChildFile ("scratch"))
{
    scratch.createDirectory();
    // Has to be in place before the processor is made, so that folders looked up during its
    // construction already lie below root.
    folders = std::make_unique<platform::Folders::ScopedOverride> (root.getChildFile ("roaming"), root.getChildFile ("common"));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    processor = std::make_unique<PluginAudioProcessor>();
    // JUCE keeps the type until it is set again, so without this a processor made later would also
    // count as a VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    defaultState = juce::ValueTree::readFromData (state.getData(), state.getSize());
}

Environment::~Environment()
{
    // Undoes the construction in reverse: the processor goes while the folder override still
    // holds, and the files are deleted last.
    processor->releaseResources();
    processor.reset();
    folders.reset();
    root.deleteRecursively();
}

juce::File Environment::writeScratchFile (const juce::String& name, const std::uint8_t* data, std::size_t size) const
{
    const auto file = scratch.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

void Environment::playClip (std::unique_ptr<model::SequenceClip> clip)
{
    auto& application = getApplication();
    // A non-empty string means the clip was refused, and nothing is rendered.
    if (! model::installSequenceClip (std::move (clip), application, nullptr).isEmpty())
        return;

    if (auto* player = application.getChildOfType<model::ClipPlayer>())
    {
        player->hostBpmSync.setValue (false, nullptr);
        player->playState.setValue (1, nullptr);
    }
    render();
}

void Environment::render()
{
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
    for (int block = 0; block < blocksPerRender; ++block)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        // One block is 512 / 48000 s, about 10.7 ms, so a call moves on by about 43 ms. The time
        // is not set back between inputs.
        playHead.seconds += blockSize / sampleRate;
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Environment::RunningPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples (static_cast<juce::int64> (seconds * sampleRate));
    // At 120 BPM two quarter notes pass each second: 1.5 s gives position 3.0 and 72000 samples.
    info.setPpqPosition (seconds * 2.0);
    return info;
}

void Environment::expectSameContentNode (const juce::File& file)
{
    static const auto registry = []
    {
        auto standard = std::make_unique<model::ContentTypeRegistry>();
        standard->registerStandardTypes();
        return standard;
    }();

    const auto* handler = registry->findContentObjectForFile (file);
    if (handler == nullptr)
        return;

    model::ContentItemReader reader;
    // abort() makes a mismatch count as a crash, so libFuzzer keeps the input that caused it.
    if (! reader.createNodeFromFile (*handler, file).isEquivalentTo (handler->createNodeFromFile (file)))
        std::abort();
}
} // namespace quarn_fuzz
