#pragma once

#include "data/DataGroup.h"
#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"

#include <string>
#include <vector>

// Small model types for the data framework tests, shaped like the real ones.
namespace test_groups
{
constexpr int version = data::DataGroup::firstSchemaVersion;

struct Core : data::DataGroup
{
    Core() : DataGroup ("Core", version) {}
};

struct Pad : data::DataGroup
{
    Pad() : DataGroup ("Pad", version)
    {
        gain.setHostParameter (true);
        addDataValue (&gain, true);
        addDataValue (&label, true);
        addDataValue (&scratch, false);
    }

    juce::String getDescription() const override { return "A pad.\n\nCHILDREN: Node"; }

    data::DataValue gain { "gain", 1.0, 0, std::make_unique<data::Limits> (0.0f, 2.0f, 0.001f) };
    data::DataValue label { "label", "pad" };
    data::DataValue scratch { "scratch", 0 };
};

struct Kit : data::DataGroup
{
    Kit() : DataGroup ("Kit", version)
    {
        addDataValue (&volume, true);
        addDataValue (&layout, true);
    }

    data::DataValue volume { "volume", 0.5 };
    data::DataValue layout { "layout", 0, 1 };
};

/** A named node for building deeper trees; counts its destructions. */
struct Node : data::DataGroup
{
    Node() : DataGroup ("Node", version) { addDataValue (&name, true); }
    explicit Node (const juce::String& n) : Node() { name.setValue (n, nullptr); }
    ~Node() override { ++destroyed; }

    juce::String getName() const { return name.getValue().toString(); }

    data::DataValue name { "name", "" };
    static inline int destroyed = 0;
};

/** A root with a registry and an undo manager, as the processor sets them up. */
struct LiveTree
{
    LiveTree()
    {
        core.registerIDs (registry);
        core.setUndoManager (&undo);
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    Core core;
};
} // namespace test_groups
