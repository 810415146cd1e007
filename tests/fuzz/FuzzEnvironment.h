#pragma once

#include "model/Application.h"
#include "model/SequenceClip.h"
#include "platform/Folders.h"
#include "plugin/PluginAudioProcessor.h"

#include <memory>

namespace quarn_fuzz
{
/** What the harnesses share: one prepared processor with data folders of its own, a scratch
    folder for inputs that must be files, and a play head that runs. Made on first use on the
    message thread; kept until shutdown(). */
class Environment
{
public:
    static Environment& get();

    /** Releases the processor and the folders; the next get() makes them anew. */
    static void shutdown();

    ~Environment();

    PluginAudioProcessor& getProcessor() { return *processor; }
    model::Application& getApplication() { return *processor->getApplication(); }

    /** A file in the scratch folder holding the bytes. */
    juce::File writeScratchFile (const juce::String& name, const std::uint8_t* data, std::size_t size) const;
    juce::File getScratchFolder() const { return scratch; }

    /** The processor's state right after it was made: a valid project to graft entries into. */
    const juce::ValueTree& getDefaultState() const { return defaultState; }

    /** Puts the clip into the player, starts it (host sync off) and renders a few blocks. */
    void playClip (std::unique_ptr<model::SequenceClip> clip);

    /** Renders a few blocks with the host transport running, then runs queued messages. */
    void render();

    /** The content build reads kits and sequences without their model objects: whatever the
        bytes, it must make the node the model objects make. Aborts when it does not. */
    static void expectSameContentNode (const juce::File& file);

private:
    Environment();

    struct RunningPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;
        double seconds = 0.0;
    };

    juce::File root;
    juce::File scratch;
    std::unique_ptr<platform::Folders::ScopedOverride> folders;
    std::unique_ptr<PluginAudioProcessor> processor;
    RunningPlayHead playHead;
    juce::ValueTree defaultState;
};
} // namespace quarn_fuzz
