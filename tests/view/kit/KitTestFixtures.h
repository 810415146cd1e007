/*
 * Supplies the model tree, the view parent and the mouse events that the kit view tests build on.
 * KitRoot owns the application, which owns the kit and its pads, and offers short ways to reach a
 * pad, the selection and the newest undo step. Stage is the parent component for the views, and
 * its tweens move only when a test steps them, so pictures do not depend on real time. Views refer
 * to both, so a test declares them before its views.
 */
#pragma once

#include "data/Transaction.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "view/GlobalPopupManager.h"
#include "view/SharedThumbnailCache.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kit_test
{
/** A model root as the processor builds it: an application with its kit of 65 pads, a
    registry and the application's undo manager on every value. */
struct KitRoot : data::DataGroup
{
    KitRoot() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        // The tree takes ownership of each group, and the raw pointers kept here stay valid as
        // long as this root does.
        application = static_cast<model::Application*> (addChildGroup (std::make_unique<model::Application>(), nullptr));
        setUndoManager (&application->getInstanceUndoManager());
        kit = static_cast<model::DrumKit*> (application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr));
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    }

    data::UndoManager& undo() { return application->getInstanceUndoManager(); }
    model::Sample& pad (int index) { return *kit->getChildOfTypeAt<model::Sample> (index); }

    juce::String lastUndoName()
    {
        // A negative position means there is no step to name, and the result is then an empty
        // string.
        const auto position = undo().getPosition();
        const auto* transaction = position >= 0 ? undo().getTransaction (position) : nullptr;
        return transaction != nullptr ? transaction->getName() : juce::String();
    }

    void select (std::initializer_list<int> pads)
    {
        juce::Array<juce::var> list;
        for (auto p : pads)
            list.add (p);
        kit->selectedDrums.setValue (list, nullptr);
    }

    std::vector<int> selection() const
    {
        std::vector<int> result;
        // A value that is not an array yields an empty selection.
        if (const auto* array = kit->selectedDrums.getValue().getArray())
            for (const auto& v : *array)
                result.push_back (static_cast<int> (v));
        return result;
    }

    data::DataIDRegistry registry;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    // Holding this pointer keeps the one shared cache alive between the views a test creates and
    // destroys.
    juce::SharedResourcePointer<view::SharedThumbnailCache> thumbnails;
};

/** A root for views under test: steps their tweens by hand and hosts their pop-ups. */
struct Stage final : public juce::Component, public view::TweenUpdater, public view::GlobalPopupManager
{
    Stage()
    {
        setPopupHost (this);
        setBounds (0, 0, 1400, 900);
    }

    void finishAnimations()
    {
        // 60 steps of 0.05 advance the tweens by 3.0 in total, so a longer tween would still be
        // moving afterwards.
        for (int i = 0; i < 60; ++i)
            step (0.05f);
    }
};

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::ModifierKeys mods, juce::Point<float> position = { 10.0f, 10.0f },
                                    juce::Point<float> down = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    // A negative down.x stands for "pressed where the event is". With the defaults both points are
    // (10, 10) and the event does not count as dragged; passing another down point makes it a
    // drag.
    const auto pressed = down.x < 0.0f ? position : down;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, pressed, now, 1, position != pressed };
}

inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
} // namespace kit_test
