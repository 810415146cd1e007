// Cost per queued call: a push on one side plus its run and in-place destruction on the other.
#include "data/LockFreeFunctionFIFO.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <thread>

namespace
{
using Queue = data::LockFreeFunctionFIFO<128, 8192>;

// Receiver of the queued calls. The sum gives each call a visible effect, and it can be a plain
// double because calls run inside drain, on the thread that also reads it.
struct Target
{
    void setValue (int index, double value) { sum += value + index; }
    void takeMessage (juce::MidiMessage message) { sum += message.getRawDataSize(); }
    double sum = 0.0;
};

// Queues a whole batch before draining it, so the largest batch has to fit in the queue. Small
// batches show the fixed cost of a drain, which larger ones spread over many calls.
void pushThenDrain (benchmark::State& state)
{
    Queue queue;
    Target target;
    const auto batch = (int) state.range (0);

    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            queue.push (&target, &Target::setValue, i, 0.5);
        queue.drain();
    }

    benchmark::DoNotOptimize (target.sum);
    // Counts calls, not iterations, so the rates for batches of 1, 64 and 4096 compare directly.
    state.SetItemsProcessed (state.iterations() * batch);
}
BENCHMARK (pushThenDrain)->Arg (1)->Arg (64)->Arg (4096);

void pushThenDrainMidi (benchmark::State& state)
{
    Queue queue;
    Target target;
    // A note-on has three bytes, so each call adds 3 to the sum. Unlike the int and double above,
    // the argument is an object with its own copy constructor and destructor.
    const auto message = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);

    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            queue.push (&target, &Target::takeMessage, message);
        queue.drain();
    }

    benchmark::DoNotOptimize (target.sum);
    state.SetItemsProcessed (state.iterations() * 64);
}
BENCHMARK (pushThenDrainMidi);

// One producer thread, the benchmark thread draining: the queue as the two threads use it.
void acrossTwoThreads (benchmark::State& state)
{
    constexpr int callsPerIteration = 100000;
    Queue queue;
    Target target;

    for (auto _ : state)
    {
        std::thread producer ([&]
        {
            for (int i = 0; i < callsPerIteration; ++i)
            {
                // Holds the producer back while the queue is nearly full. Each call must get
                // through, because the draining loop ends only after counting all 100000.
                while (queue.getNumReady() >= Queue::getCapacity() - 1)
                    std::this_thread::yield();
                queue.push (&target, &Target::setValue, i, 0.5);
            }
        });

        // A drain may find few calls or none, so the loop adds up what each one returns.
        for (int received = 0; received < callsPerIteration;)
            received += queue.drain();

        // The producer uses locals by reference and must end before they do; destroying a thread
        // that is still joinable would also terminate the program.
        producer.join();
    }

    benchmark::DoNotOptimize (target.sum);
    state.SetItemsProcessed (state.iterations() * callsPerIteration);
}
// Wall time is the measure here, since the benchmark thread's processor time would leave out the
// producer's work.
BENCHMARK (acrossTwoThreads)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
