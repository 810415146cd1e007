// A knob drag inside a merging transaction: each change must cost the same however long
// the drag runs, since merging looks at a bounded window of recent actions.
#include <benchmark/benchmark.h>

#include "data/DataValue.h"
#include "data/UndoManager.h"

#include <vector>

namespace
{
void dragChanges (benchmark::State& state)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    std::vector<std::unique_ptr<data::DataValue>> values;
    for (int i = 0; i < 4; ++i)
    {
        values.push_back (std::make_unique<data::DataValue> ("gain", 0.0));
        values.back()->registerID (registry);
        values.back()->setUndoManager (&undo);
    }

    data::CallbackHandles handles;
    double heard = 0.0;
    for (auto& value : values)
        value->addCallback (handles, [&heard] (juce::var& v) { heard += static_cast<double> (v); }, nullptr);

    undo.beginTransaction ("Drag", true);
    const auto changesBefore = state.range (0);
    for (std::int64_t i = 0; i < changesBefore; ++i)
        values[static_cast<size_t> (i % 4)]->setValue (static_cast<double> (i), &undo);

    double next = 0.0;
    for (auto _ : state)
    {
        values[0]->setValue (next, &undo);
        next += 0.001;
    }

    benchmark::DoNotOptimize (heard);
    undo.endTransaction();
}
} // namespace

BENCHMARK (dragChanges)->Arg (0)->Arg (1000)->Arg (100000);
