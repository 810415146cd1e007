/*
 * Declares a tab list that owns its buttons and passes selection changes, with their sender, to
 * registered listeners.
 */
#pragma once

#include "TabButton.h"

namespace view
{
/** A vertical list of tabs of which one is selected; reports the selected index. */
class TabBar : public juce::Component
{
public:
    TabBar();
    ~TabBar() override;

    // Takes ownership; a null tab is ignored.
    void addTab (std::unique_ptr<TabButton> tab);
    void setSelectedIndex (int index, const void* sender);
    void addOnTabChanged (data::CallbackHandles& handles, std::function<void (int)> callback);

    int getNumTabs() const noexcept { return (int) tabs.size(); }
    // Takes the position in order of adding and returns null when it is out of range; the bar
    // keeps ownership.
    TabButton* getTab (int position) const;
    void setBackground (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int tabHeight = 35;
    // With the height above, tabs start every 37 pixels, so the third one is at y = 74.
    static constexpr int tabGap = 2;

private:
    std::vector<std::unique_ptr<TabButton>> tabs;
    data::CallbackList<int> onTabChanged;
    juce::Colour background { 0xff000000 };
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabBar)
};
} // namespace view
