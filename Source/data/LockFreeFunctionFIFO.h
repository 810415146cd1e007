#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace data
{
/** Deferred member-function calls between exactly one producer thread and one consumer
    thread, without locks and without allocating after construction.

    A pushed call (target, member function, copies of the arguments) is constructed in place
    in a preallocated slot; the consumer runs it and destroys it in place. A full queue drops
    the call. One slot always stays unused, so at most numSlots - 1 calls are pending.

    Pending calls refer to their targets by plain pointer: owners drain or discard the queue
    before they destroy a target. */
template <std::size_t storageBytes, int numSlots>
class LockFreeFunctionFIFO
{
public:
    static_assert (numSlots > 1, "one slot always stays unused");

    class CallbackBase
    {
    public:
        virtual ~CallbackBase() = default;
        virtual void invoke() = 0;
        /** Runs the call object's destructor; the memory belongs to the slot. */
        virtual void destroyInPlace() noexcept = 0;
    };

    template <typename Target, typename... Args>
    class Callback final : public CallbackBase
    {
    public:
        using MemberFunction = void (Target::*) (Args...);

        template <typename... Values>
        Callback (Target* targetToCall, MemberFunction functionToCall, Values&&... values)
            : target (targetToCall), function (functionToCall), arguments (std::forward<Values> (values)...)
        {
        }

        // The call runs once, so its stored arguments are moved into it: a by-value argument
        // that owns memory (a long MIDI message) is handed over instead of copied.
        void invoke() override
        {
            std::apply ([this] (auto&... stored) { (target->*function) (std::move (stored)...); }, arguments);
        }

        void destroyInPlace() noexcept override { this->~Callback(); }

    private:
        Target* target;
        MemberFunction function;
        std::tuple<std::decay_t<Args>...> arguments;
    };

    LockFreeFunctionFIFO() : fifo (numSlots), slots ((std::size_t) numSlots) {}

    ~LockFreeFunctionFIFO() { discardAll(); }

    /** Producer thread only. Queues target->function (arguments...); a full queue drops it
        and returns false, so that the producer knows. */
    template <typename Target, typename... Args, typename... Values>
    bool push (std::type_identity_t<Target>* target, void (Target::*function) (Args...), Values&&... values)
    {
        using Call = Callback<Target, Args...>;
        static_assert (sizeof (Call) <= storageBytes, "the call and its arguments must fit into a slot");
        static_assert (alignof (Call) <= alignof (std::max_align_t), "the call needs stricter alignment than a slot gives");

        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        if (size1 < 1)
            return false;

        auto& slot = slots[(std::size_t) start1];
        slot.reset();
        slot.call = new (slot.storage) Call (target, function, std::forward<Values> (values)...);
        fifo.finishedWrite (1);
        return true;
    }

    /** The number of pending calls. Either thread may ask. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    static constexpr int getCapacity() noexcept { return numSlots; }

    /** Consumer thread only. Runs, in order, the calls pending when the drain starts, each
        destroyed in place after it ran; calls pushed meanwhile wait for the next drain.
        Returns the number of calls run. */
    int drain()
    {
        const auto pending = getNumReady();

        for (int i = 0; i < pending; ++i)
        {
            int start1, size1, start2, size2;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            auto& slot = slots[(std::size_t) start1];

            if (slot.call != nullptr)
                slot.call->invoke();

            slot.reset();
            fifo.finishedRead (1);
        }

        return pending;
    }

    /** Consumer thread only (or when no other thread uses the queue). Destroys every pending
        call without running it. */
    void discardAll() noexcept
    {
        while (getNumReady() > 0)
        {
            int start1, size1, start2, size2;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            slots[(std::size_t) start1].reset();
            fifo.finishedRead (1);
        }
    }

private:
    struct alignas (64) Slot
    {
        CallbackBase* call = nullptr;
        alignas (std::max_align_t) std::byte storage[storageBytes];

        void reset() noexcept
        {
            if (call != nullptr)
            {
                call->destroyInPlace();
                call = nullptr;
            }
        }
    };

    juce::AbstractFifo fifo;
    std::vector<Slot> slots;

    JUCE_DECLARE_NON_COPYABLE (LockFreeFunctionFIFO)
};
} // namespace data
