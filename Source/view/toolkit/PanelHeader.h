#pragma once

#include "IconButton.h"

namespace view
{
/** The 20-pixel title strip of a panel, with a close button when a close action is given. */
class PanelHeader : public juce::Component
{
public:
    PanelHeader (const juce::String& title, std::function<void()> onClose);
    ~PanelHeader() override;

    void setTitle (const juce::String& newTitle);
    const juce::String& getTitleText() const noexcept { return title; }
    void setHighlightOnHover();
    IconButton* getCloseButton() const noexcept { return closeButton.get(); }

    static int getHeaderHeight() noexcept { return headerHeight; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int headerHeight = 20;

private:
    juce::String title;
    std::function<void()> onClose;
    std::unique_ptr<IconButton> closeButton;
    bool highlightOnHover = false;
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelHeader)
};

/** A faint one-pixel line under a child, drawn by its parent. */
void drawSeparatorUnder (juce::Graphics& g, const juce::Component& component);
} // namespace view
