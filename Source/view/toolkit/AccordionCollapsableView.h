/*
 * Holds an accordion section whose logical state and visible state are separate: isOpen() reads a
 * flag, while getOpenness() reads the tween, so the two need not agree at a given moment. The
 * section owns its content through a unique_ptr and implements ComponentListener to hear of moves
 * and size changes.
 */
#pragma once

#include "Tween.h"

namespace view
{
/** One section of an accordion: a 20-pixel header with title and chevron over an owned
    content that slides open and closed. Its height is 20 + content height × openness. */
class AccordionCollapsableView : public juce::Component, private juce::ComponentListener
{
public:
    explicit AccordionCollapsableView (const juce::String& title);
    ~AccordionCollapsableView() override;

    /** Takes ownership; null removes the content. */
    void setContent (juce::Component* newContent);
    // Lends the content without giving up ownership; the result is null while the section has
    // none.
    juce::Component* getContent() const noexcept { return content.get(); }

    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }
    float getOpenness() const noexcept { return tween.getValue(); }

    void setAlwaysOpen();
    bool isCollapsible() const noexcept { return collapsible; }
    void setFillsHeight();
    void setTitleJustification (juce::Justification justification);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int headerHeight = 20;
    static constexpr float openSpeed = 6.6666665f;

private:
    // Private, like the ComponentListener base, so outside code cannot call it through the
    // section.
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    static juce::Path makeChevronPath();

    juce::String title;
    juce::Colour headerColour;
    juce::Colour textColour;
    juce::Justification titleJustification = juce::Justification::centredLeft;
    juce::Rectangle<int> header;
    juce::Rectangle<int> chevronArea;
    bool collapsible = true;
    bool fillsHeight = false;
    bool open = false;
    Tween<float> tween { *this };
    juce::Font titleFont;
    juce::Path chevronPath;
    juce::AffineTransform chevronTransform;
    juce::Rectangle<int> contentBounds;
    // Declared after the tween, so member destruction deletes the content before the tween goes.
    std::unique_ptr<juce::Component> content;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccordionCollapsableView)
};
} // namespace view
