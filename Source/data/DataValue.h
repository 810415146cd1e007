#pragma once

#include "CallbackList.h"
#include "DataID.h"
#include "Limits.h"
#include "UndoAction.h"

#include <juce_data_structures/juce_data_structures.h>

namespace data
{
class DataGroup;
class UndoManager;

/** The flag of a value whose changes are never undo steps (a setting, a progress, a state). */
inline constexpr int notUndoable = 1;

/** One named, typed property of a model group: its current value (bound to the group's
    value tree once the group adopts it), default, optional limits, undo recording and
    change and gesture callbacks. Message thread only. */
class DataValue : public DataIDBase
{
public:
    DataValue (const char* name, const juce::var& defaultValue, int notUndoable = 0,
               std::unique_ptr<Limits> limits = nullptr);

    /** For types made by the thousand: a name already pooled skips the global pool's lock. */
    DataValue (const juce::Identifier& name, const juce::var& defaultValue, int notUndoable = 0,
               std::unique_ptr<Limits> limits = nullptr);
    ~DataValue() override;

    /** Records an undo step when the value changes and undo applies, writes the value and
        calls every change callback except the sender's, also when the value is unchanged. */
    void setValue (const juce::var& newValue, const void* sender);

    /** setValue (default) unless the value is already at its default. */
    void resetToDefault (const void* sender);

    /** Subscribes and, unless callbacks are disabled, calls the callback with the current value. */
    void addCallback (CallbackHandles& handles, std::function<void (juce::var&)> callback, const void* owner);

    /** Subscribes and always calls the callback with the current value. */
    std::unique_ptr<CallbackHandle> addCallbackAndInvoke (std::function<void (juce::var&)> callback, const void* owner);

    /** Subscribes to gesture starts (true) and ends (false); hears true at once when a
        gesture is under way. */
    std::unique_ptr<CallbackHandle> addGestureCallback (std::function<void (bool)> callback, const void* owner);

    void setGestureActive (bool active, const void* sender);
    bool isGestureActive() const noexcept { return gestureActive; }

    /** Ignored for values that are not undoable. */
    void setUndoManager (UndoManager* manager) noexcept;
    UndoManager* getUndoManager() const noexcept { return undoManager; }

    void setNotUndoable() noexcept { notUndoable = 1; }
    bool isNotUndoable() const noexcept { return notUndoable != 0; }

    void setCallbacksEnabled (bool shouldCall) noexcept { callbacksEnabled = shouldCall; }

    /** Set by the owning model class right after construction for host-automatable values. */
    void setHostParameter (bool isParameter) noexcept { hostParameter = isParameter; }
    bool isHostParameter() const noexcept { return hostParameter; }

    /** True only while setValue hands the new value to the value holder. */
    bool isWriting() const noexcept { return writing; }

    juce::String getName() const { return name.toString(); }
    const juce::Identifier& getIdentifier() const noexcept { return name; }
    juce::var getDefaultValue() const { return defaultValue; }
    juce::var getValue() const;

    /** A juce::Value of the same state, made on first request: most values (every note of a
        sequence has five) are never watched that way, and each Value costs an async updater
        and, once bound, a listener on the tree. */
    juce::Value& getValueObject();
    Limits* getLimits() const noexcept { return limits.get(); }

private:
    friend class DataGroup;

    /** From now on the value lives in the tree's property of the value's name. */
    void bindTo (juce::ValueTree& tree);

    /** Used when the group is taken out of the tree: its observers have been told. */
    void clearCallbacks() { onChange.clear(); }

    bool shouldRecordUndo (const juce::var& newValue) const;
    void write (const juce::var& newValue);

    juce::Identifier name;
    juce::var defaultValue;
    juce::var ownValue; // until bound, and for a value never bound that has no value object
    juce::ValueTree boundTree;
    std::unique_ptr<juce::Value> valueObject;
    int notUndoable;
    bool writing = false;
    CallbackList<juce::var&> onChange;
    std::unique_ptr<Limits> limits;
    UndoManager* undoManager = nullptr;
    bool hostParameter = false;
    CallbackList<const bool> onGesture;
    bool gestureActive = false;
    bool callbacksEnabled = true;
};

/** The undo step of one value change. Holds the value's id, not the value, so that an
    undo after the value is gone (or its id was reused) does nothing. */
class DataValueUndoAction : public UndoAction
{
public:
    DataValueUndoAction (DataValue* value, DataIDRegistry* registry, const juce::var& oldValue, const juce::var& newValue);

    void undo (const void* sender) override;
    void redo (const void* sender) override;

    /** Absorbs an earlier change of the same value, keeping its old value. */
    bool mergeWith (UndoAction* previous) override;

    juce::String getDescription() const override;

    const juce::var& getOldValue() const noexcept { return oldValue; }
    const juce::var& getNewValue() const noexcept { return newValue; }

private:
    DataValue* findValue() const;

    DataIDRegistry* registry;
    std::uint64_t valueId;
    std::uint64_t valueGeneration;
    juce::Identifier valueName;
    juce::var oldValue, newValue;
    juce::var describedOldValue; // the description names the change made, not what merging absorbed
};
} // namespace data
