#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace view
{
/** What help items and sub-sections share: the described components (not owned), the id as
    the panel wrote it and its normalised key, by which the help content files address it. */
class HelpItem_Base
{
public:
    explicit HelpItem_Base (const juce::String& id);
    virtual ~HelpItem_Base() = default;

    /** The id as a legal file name, lower-cased, with spaces and "-" turned into "_". */
    static juce::String makeKey (const juce::String& id);

    const juce::String& getKey() const noexcept { return key; }
    const juce::String& getId() const noexcept { return id; }
    const std::vector<juce::Component*>& getComponents() const noexcept { return components; }

    void setComponents (const std::vector<juce::Component*>& newComponents);

    /** Describes only this component; null leaves the item without components. */
    void setComponent (juce::Component* component);

protected:
    std::vector<juce::Component*> components;

private:
    juce::String key;
    juce::String id;
};

/** One described part of the interface. */
class HelpItem final : public HelpItem_Base
{
public:
    explicit HelpItem (const juce::String& id);
    HelpItem (const juce::String& id, juce::Component* component);

    /** Null entries are dropped. */
    HelpItem (const juce::String& id, const std::vector<juce::Component*>& components);
};

/** A widget that describes its own parts; panels pull its items into their sections. */
class HelpItemSource
{
public:
    virtual ~HelpItemSource() = default;
    virtual std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() = 0;
};
} // namespace view
