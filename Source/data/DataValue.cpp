#include "DataValue.h"

#include "UndoManager.h"

namespace data
{
namespace
{
juce::Identifier makeName (const char* text)
{
    return text == nullptr || *text == 0 ? juce::Identifier() : juce::Identifier (text);
}
} // namespace

DataValue::DataValue (const char* valueName, const juce::var& defaultValueToUse, int notUndoableFlag,
                      std::unique_ptr<Limits> valueLimits)
    : name (makeName (valueName)),
      defaultValue (defaultValueToUse),
      valueHolder (defaultValueToUse),
      notUndoable (notUndoableFlag != 0 ? 1 : 0),
      limits (std::move (valueLimits))
{
}

DataValue::~DataValue() = default;

bool DataValue::shouldRecordUndo (const juce::var& newValue) const
{
    return notUndoable == 0
        && undoManager != nullptr
        && ! undoManager->isUndoingOrRedoing()
        && getRegistry() != nullptr
        && valueHolder.getValue() != newValue;
}

void DataValue::setValue (const juce::var& newValue, const void* sender)
{
    if (shouldRecordUndo (newValue))
        undoManager->perform (std::make_unique<DataValueUndoAction> (this, getRegistry(), valueHolder.getValue(), newValue));

    writing = true;
    valueHolder = newValue;
    writing = false;

    if (callbacksEnabled)
    {
        auto announced = newValue;
        onChange.call (announced, sender);
    }
}

void DataValue::resetToDefault (const void* sender)
{
    if (valueHolder.getValue() != defaultValue)
        setValue (defaultValue, sender);
}

void DataValue::addCallback (CallbackHandles& handles, std::function<void (juce::var&)> callback, const void* owner)
{
    auto callNow = callback;
    onChange.addToHandleList (handles, std::move (callback), owner);

    if (callbacksEnabled)
    {
        auto current = valueHolder.getValue();
        callNow (current);
    }
}

std::unique_ptr<CallbackHandle> DataValue::addCallbackAndInvoke (std::function<void (juce::var&)> callback, const void* owner)
{
    auto handle = onChange.add (callback, owner);
    auto current = valueHolder.getValue();
    callback (current);
    return handle;
}

std::unique_ptr<CallbackHandle> DataValue::addGestureCallback (std::function<void (bool)> callback, const void* owner)
{
    auto handle = onGesture.add (callback, owner);

    if (gestureActive)
        callback (true);

    return handle;
}

void DataValue::setGestureActive (bool active, const void* sender)
{
    if (active == gestureActive)
        return;

    gestureActive = active;
    onGesture.call (active, sender);
}

void DataValue::setUndoManager (UndoManager* manager) noexcept
{
    if (notUndoable == 0)
        undoManager = manager;
}

void DataValue::bindTo (juce::ValueTree& tree)
{
    tree.setProperty (name, valueHolder.getValue(), nullptr);
    valueHolder.referTo (tree.getPropertyAsValue (name, nullptr));
}

DataValueUndoAction::DataValueUndoAction (DataValue* value, DataIDRegistry* valueRegistry,
                                          const juce::var& oldValueToUse, const juce::var& newValueToUse)
    : registry (valueRegistry),
      valueId (value->getID()),
      valueGeneration (value->getGeneration()),
      oldValue (oldValueToUse),
      newValue (newValueToUse)
{
    description = "Changing " + value->getName() + " " + oldValue.toString() + " to " + newValue.toString();
}

DataValue* DataValueUndoAction::findValue() const
{
    return registry != nullptr ? registry->find<DataValue> (valueId, valueGeneration) : nullptr;
}

void DataValueUndoAction::undo (const void* sender)
{
    if (auto* value = findValue())
        value->setValue (oldValue, sender);
}

void DataValueUndoAction::redo (const void* sender)
{
    if (auto* value = findValue())
        value->setValue (newValue, sender);
}

bool DataValueUndoAction::mergeWith (UndoAction* previous)
{
    auto* earlier = dynamic_cast<DataValueUndoAction*> (previous);

    if (earlier == nullptr || earlier->registry != registry || earlier->valueId != valueId
        || earlier->valueGeneration != valueGeneration)
        return false;

    oldValue = earlier->oldValue;
    return true;
}
} // namespace data
