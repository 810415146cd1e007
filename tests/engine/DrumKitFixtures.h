#pragma once

#include "data/DataID.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"

#include <memory>

namespace quarn_test
{
/** The part of a plug-in instance's model the kit engine follows: the Core with the settings
    and an application holding a drum kit of 65 pad samples, undoable as in the processor. */
struct KitModel
{
    KitModel()
    {
        core.registerIDs (registry);
        settings = core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
        addApplication();
    }

    model::Application* addApplication (int numPads = model::DrumKit::numPads)
    {
        auto newApplication = std::make_unique<model::Application>();
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < numPads; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);

        auto* added = newApplication.get();
        kit = newApplication->addChildGroup (std::move (newKit), nullptr);
        application = core.addChildGroup (std::move (newApplication), nullptr);
        added->setUndoManager (&added->getInstanceUndoManager());
        return added;
    }

    /** As loading host state does: the old application goes before the new one arrives. */
    void replaceApplication()
    {
        core.removeGivenChildGroup (application, nullptr);
        application = nullptr;
        kit = nullptr;
        addApplication();
    }

    model::Sample* pad (int index) const { return kit->getPad (index); }

    data::DataIDRegistry registry;
    model::Core core;
    model::Settings* settings = nullptr;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
};
} // namespace quarn_test
