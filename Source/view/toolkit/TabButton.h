/*
 * Declares a tab that keeps its logical selection apart from its animated appearance. isSelected()
 * answers with the new state as soon as setSelected() is called, while getSelectedAmount() follows
 * the tween between 0 and 1. Clicks leave through a callback list that carries the index given at
 * construction.
 */
#pragma once

#include "Icon.h"
#include "Tween.h"
#include "data/CallbackList.h"

namespace view
{
/** One tab of a TabBar: a caption and an icon; selection grows lines and a marker bar. */
class TabButton : public juce::Component
{
public:
    struct Colours
    {
        juce::Colour selectedBackground { 0xff555555 };
        juce::Colour background { 0xff000000 };
        juce::Colour line { 0xff808080 };
        juce::Colour text { 0xff00008b };
        juce::Colour selectedText { 0xffffffff };
    };

    TabButton (int index, const juce::String& caption, const juce::Font& font, std::unique_ptr<juce::Drawable> icon);

    void setColours (const Colours& newColours);
    const Colours& getColours() const noexcept { return colours; }

    void setSelected (bool shouldBeSelected, bool immediately);
    bool isSelected() const noexcept { return selected; }
    float getSelectedAmount() const noexcept { return selectTween.getValue(); }

    int getIndex() const noexcept { return index; }
    juce::Label& getLabel() noexcept { return label; }
    Icon& getIcon() noexcept { return icon; }

    void addOnClicked (data::CallbackHandles& handles, std::function<void (int)> callback, const void* ownerTag);

    void updateColours();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr float selectSpeed = 5.0f;

private:
    int index;
    // Target state, which may be ahead of selectTween while an animation runs.
    bool selected = false;
    juce::Label label;
    Icon icon;
    Colours colours;
    // Declared after label, icon and colours, so it is destroyed before these members, which its
    // step callback uses through updateColours().
    Tween<float> selectTween { *this };
    data::CallbackList<int> onClicked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};
} // namespace view
