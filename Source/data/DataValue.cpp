/*
 * Holds one named value, announces its changes and records them as undo steps. The value lives in
 * ownValue at first, in a juce::Value once someone has asked for one, and in the bound tree's
 * property after bindTo. setValue records the step, writes, then calls the callbacks, in that
 * order. Undo steps come back through the same setValue, having found the value in the registry by
 * id and generation.
 */
#include "DataValue.h"

#include "UndoManager.h"

namespace data
{
namespace
{
juce::Identifier makeName (const char* text)
{
    // juce::Identifier asserts on empty text, so a null or empty name becomes the default, null
    // identifier.
    return text == nullptr || *text == 0 ? juce::Identifier() : juce::Identifier (text);
}
} // namespace

DataValue::DataValue (const char* valueName, const juce::var& defaultValueToUse, int notUndoableFlag,
                      std::unique_ptr<Limits> valueLimits)
    : DataValue (makeName (valueName), defaultValueToUse, notUndoableFlag, std::move (valueLimits))
{
}

DataValue::DataValue (const juce::Identifier& valueName, const juce::var& defaultValueToUse, int notUndoableFlag,
                      std::unique_ptr<Limits> valueLimits)
    : name (valueName),
      defaultValue (defaultValueToUse),
      ownValue (defaultValueToUse),
      notUndoable (notUndoableFlag != 0 ? 1 : 0),
      limits (std::move (valueLimits))
{
}

DataValue::~DataValue() = default;

bool DataValue::shouldRecordUndo (const juce::var& newValue) const
{
    // Undo and redo write through setValue too, so nothing is recorded while the manager is at
    // work. Without a registry the step could not find the value again.
    return notUndoable == 0
        && undoManager != nullptr
        && ! undoManager->isUndoingOrRedoing()
        && getRegistry() != nullptr
        && getValue() != newValue;
}

juce::var DataValue::getValue() const
{
    if (boundTree.isValid())
        return boundTree[name];

    return valueObject != nullptr ? valueObject->getValue() : ownValue;
}

juce::Value& DataValue::getValueObject()
{
    if (valueObject == nullptr)
        valueObject = std::make_unique<juce::Value> (boundTree.isValid() ? boundTree.getPropertyAsValue (name, nullptr)
                                                                          : juce::Value (ownValue));
    return *valueObject;
}

void DataValue::write (const juce::var& newValue)
{
    // A bound value object listens to the tree, so the tree alone is written.
    if (boundTree.isValid())
        boundTree.setProperty (name, newValue, nullptr);
    else if (valueObject != nullptr)
        valueObject->setValue (newValue);
    else
        ownValue = newValue;
}

void DataValue::setValue (const juce::var& newValue, const void* sender)
{
    // Must come before the write, while getValue still returns the old value that the step has to
    // keep.
    if (shouldRecordUndo (newValue))
        undoManager->perform (std::make_unique<DataValueUndoAction> (this, getRegistry(), getValue(), newValue));

    // Cleared before the callbacks run, so only what reacts inside write, such as a listener on
    // the bound tree, sees the flag set.
    writing = true;
    write (newValue);
    writing = false;

    if (callbacksEnabled)
    {
        // Callbacks take a non-const reference; with this copy, one that assigns to it changes
        // neither the caller's argument nor the stored value.
        auto announced = newValue;
        onChange.call (announced, sender);
    }
}

void DataValue::resetToDefault (const void* sender)
{
    if (getValue() != defaultValue)
        setValue (defaultValue, sender);
}

void DataValue::addCallback (CallbackHandles& handles, std::function<void (juce::var&)> callback, const void* owner)
{
    // Copied first, because the next line moves the callback into the list.
    auto callNow = callback;
    onChange.addToHandleList (handles, std::move (callback), owner);

    if (callbacksEnabled)
    {
        auto current = getValue();
        callNow (current);
    }
}

std::unique_ptr<CallbackHandle> DataValue::addCallbackAndInvoke (std::function<void (juce::var&)> callback, const void* owner)
{
    auto handle = onChange.add (callback, owner);
    auto current = getValue();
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
    // The current value is read before boundTree is set, since getValue would then look in the
    // tree. It replaces a property of the same name already there.
    tree.setProperty (name, getValue(), nullptr);
    boundTree = tree;
    ownValue = juce::var();

    // The same juce::Value is redirected rather than replaced, so references handed out by
    // getValueObject stay valid.
    if (valueObject != nullptr)
        valueObject->referTo (boundTree.getPropertyAsValue (name, nullptr));
}

DataValueUndoAction::DataValueUndoAction (DataValue* value, DataIDRegistry* valueRegistry,
                                          const juce::var& oldValueToUse, const juce::var& newValueToUse)
    : registry (valueRegistry),
      valueId (value->getID()),
      valueGeneration (value->getGeneration()),
      valueName (value->getIdentifier()),
      oldValue (oldValueToUse),
      newValue (newValueToUse),
      describedOldValue (oldValueToUse)
{
}

juce::String DataValueUndoAction::getDescription() const
{
    return "Changing " + valueName.toString() + " " + describedOldValue.toString() + " to " + newValue.toString();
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

    // Changes 1 to 2 and then 2 to 5 become one step: undo restores 1, redo sets 5, and the
    // description still reads 2 to 5.
    oldValue = earlier->oldValue;
    return true;
}
} // namespace data
