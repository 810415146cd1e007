/*
 * Builds a complete sequencer model for context panel tests, and a component to show panels in.
 * ContextModel fills its tree in the constructor, with the type registration, IDs and undo manager
 * in place before the first child is added. The tree owns what is added, so the pointers kept here
 * are good while core lives. Tests reach channels and pads by index but select channels by ID.
 */
#pragma once

#include "SequencerTestHelpers.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/content/BrowserModel.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/TweenUpdater.h"

namespace sequencer_test
{
/** The live model both context panels work on: a root with the content browser, a kit of 16
    pads and a 16-channel clip, one undo manager; and a stage that steps tweens and hosts the
    dialog. */
struct ContextModel
{
    ContextModel()
    {
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        core.setUndoManager (&undo);
        browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
        kit = core.addChildGroup (std::make_unique<model::DrumKit>(), nullptr);
        for (int i = 0; i < 16; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        player = core.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        // Channel i targets pad i, so channel (3) and pad (3) belong together.
        for (int i = 0; i < 16; ++i)
            clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr)->target.setValue (i, nullptr);
        browser->contentState.setValue (model::BrowserModel::contentDatabaseLoaded, nullptr);
    }

    model::SequenceChannel& channel (int index) const { return *clip->getChannels()[(size_t) index]; }
    model::Sample& pad (int index) const { return *kit->getChildOfTypeAt<model::Sample> (index); }

    // Replaces the whole selection in one write. The values are channel IDs as idOf() gives them,
    // not indices.
    void select (std::initializer_list<juce::int64> ids) const
    {
        juce::Array<juce::var> array;
        for (const auto id : ids)
            array.add (id);
        clip->selectedChannels.setValue (array, nullptr);
    }

    juce::int64 idOf (int channelIndex) const { return (juce::int64) channel (channelIndex).getID(); }

    // Gives an empty string when there is no description, so tests compare without a null check.
    juce::String lastUndoName() const
    {
        const auto* name = undo.getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }

    // Destruction runs in reverse order: core goes first, while the undo manager and registry it
    // was given still exist.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Core core;
    model::BrowserModel* browser = nullptr;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
};

struct Stage final : public juce::Component, public view::TweenUpdater, public view::ConfirmationDialogOwner
{
    Stage()
    {
        setBounds (0, 0, 1000, 400);
        attachTo (this);
    }
};
} // namespace sequencer_test
