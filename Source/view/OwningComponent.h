#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Owns and shows a set of child components; the layout is left to its user. */
class OwningComponent : public juce::Component
{
public:
    template <typename ComponentType>
    ComponentType& own (std::unique_ptr<ComponentType> child)
    {
        auto& reference = *child;
        addAndMakeVisible (reference);
        children.push_back (std::move (child));
        return reference;
    }

    std::function<void (OwningComponent&)> onResize;

    void resized() override
    {
        if (onResize)
            onResize (*this);
    }

private:
    std::vector<std::unique_ptr<juce::Component>> children;
};
