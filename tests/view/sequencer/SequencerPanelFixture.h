/*
 * Builds the model that the sequencer panel's tests run on, and a stage to show the panel.
 * PanelModel puts together the core, application, kit, player and clip, gives the first sixteen
 * pads the files, categories and colours of real drums, and attaches the undo manager once the
 * tree is whole. PanelStage is the parent that steps tweens by hand and holds the confirmation
 * dialog. A test takes both, adds its view to the stage and moves time on with run().
 */
#pragma once

#include "SequencerTestHelpers.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/content/BrowserModel.h"
#include "view/sequencer/SequenceView.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/TweenUpdater.h"

namespace sequencer_test
{
/** Sixteen pads of a real drum kit from the hydrogen-drumkits package, with their categories
    and colours, as the kit loader leaves them. */
struct RealPad
{
    const char* file;
    const char* category;
    juce::uint32 colour;
};

// The list is built on the first call and shared afterwards. Entry i belongs to pad i, and
// PanelModel reads entries 0 to 15 without a check, so it must keep at least sixteen.
inline const std::vector<RealPad>& gmRockKitPads()
{
    static const std::vector<RealPad> pads {
        { "Kick-Hard.wav", "kick", 0xffe0a030 },         { "Snare-Hard.wav", "snare", 0xff4fc3f7 },
        { "HandClap.wav", "clap", 0xffef5350 },          { "HatClosed-Hard.wav", "hihat_closed", 0xff9ccc65 },
        { "HatOpen-Hard.wav", "hihat_open", 0xff66bb6a }, { "Tom1-Hard.wav", "tom", 0xffab47bc },
        { "Tom2-Hard.wav", "tom", 0xff8e24aa },          { "Ride-Hard.wav", "cymbal_ride", 0xff26c6da },
        { "Crash-Hard.wav", "cymbal_crash", 0xff29b6f6 }, { "Cowbell-Hard.wav", "cowbell", 0xffffca28 },
        { "SideStick-Hard.wav", "claverim", 0xffff7043 }, { "SnareRimshot-Hard.wav", "snare", 0xff42a5f5 },
        { "HatPedal-Hard.wav", "hihat_closed", 0xffd4e157 }, { "Splash-Hard.wav", "cymbal_crash", 0xff5c6bc0 },
        { "Bell-Hard.wav", "cowbell", 0xffffa726 },      { "24Ride-1.wav", "cymbal_ride", 0xff26a69a },
    };
    return pads;
}

// Gives a path and does not look whether the folder is there. The model stores the paths as text,
// and the test that reads the sounds skips itself without them.
inline juce::File gmRockKitFolder()
{
    return juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit");
}

/** The application's model as the processor builds it: a core with settings and the content
    browser, an application with a 65-pad kit, a clip player and a 16-channel clip. */
struct PanelModel
{
    PanelModel()
    {
        // Registration comes first, so that the groups added below join a core that already has
        // its registry.
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        settings = core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
        browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
        auto app = std::make_unique<model::Application>();
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit = app->addChildGroup (std::move (newKit), nullptr);
        player = app->addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        // The move below leaves app empty but does not move the object, which the core's tree then
        // owns. This pointer, like kit, player and clip, therefore stays valid.
        auto* added = app.get();
        application = core.addChildGroup (std::move (app), nullptr);
        // Channel i plays pad i, which lets the tests use one index for a row, its channel and its
        // pad.
        for (int i = 0; i < 16; ++i)
            clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr)->target.setValue (i, nullptr);

        const auto& pads = gmRockKitPads();
        for (int i = 0; i < 16; ++i)
        {
            auto& pad = *kit->getChildOfTypeAt<model::Sample> (i);
            pad.samplePath.setValue (gmRockKitFolder().getChildFile (pads[(size_t) i].file).getFullPathName(), nullptr);
            pad.sampleCategory.setValue (pads[(size_t) i].category, nullptr);
            // The colour is stored as hex text. Widening to 64 bits first keeps a value with its
            // top bit set positive, so 0xffe0a030 is written as "ffe0a030".
            pad.sampleColour.setValue (juce::String::toHexString ((juce::int64) pads[(size_t) i].colour), nullptr);
        }
        added->setUndoManager (&added->getInstanceUndoManager());
    }

    data::UndoManager& undo() { return application->getInstanceUndoManager(); }
    model::SequenceChannel& channel (int index) const { return *clip->getChannels()[(size_t) index]; }
    // Gives an empty string when there is nothing to undo, so a test can compare it without
    // checking for null.
    juce::String lastUndoName()
    {
        const auto* name = undo().getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }

    /** A groove read from a MIDI file: kick on the beats, snare on 2 and 4, hats on eighths. */
    juce::String importGroove()
    {
        std::vector<std::tuple<int, double, float>> notes;
        for (int beat = 0; beat < 8; ++beat)
        {
            notes.emplace_back (35, (double) beat, beat % 2 == 0 ? 1.0f : 0.7f);
            if (beat % 2 == 1)
                notes.emplace_back (36, (double) beat, 0.9f);
            notes.emplace_back (38, beat + 0.0, 0.6f);
            notes.emplace_back (38, beat + 0.5, 0.35f);
        }
        const auto bytes = midiFileWith (notes);
        // The stream reads straight from bytes without a copy, so bytes has to outlive it.
        juce::MemoryInputStream in (bytes, false);
        juce::String message;
        // Note 35 is taken as pad 0, so 36 lands on pad 1, the snare, and 38 on pad 3, the closed
        // hat. The message comes back empty when the import worked.
        clip->importMidiFile (message, in, nullptr, 35);
        return message;
    }

    // The registry is declared before the core and so outlives it. The pointers below point into
    // the core's tree and own nothing.
    data::DataIDRegistry registry;
    model::Core core;
    model::Settings* settings = nullptr;
    model::BrowserModel* browser = nullptr;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
};

struct PanelStage final : public juce::Component, public view::TweenUpdater, public view::ConfirmationDialogOwner
{
    PanelStage()
    {
        // As large as the biggest panel the tests put on it, the maximised one.
        setBounds (0, 0, 1920, 1040);
        attachTo (this);
    }

    // Goes on in frames of 20 ms. The last frame can end slightly past the time asked for, so this
    // suits waiting for an animation to finish better than stopping at an exact moment.
    void run (float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            step (0.02f);
    }
};
} // namespace sequencer_test
