#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace data
{
class DataValue;
}

namespace view
{
/** Shows one view centred at its own size over a dark layer that covers the editor; a click
    on the layer closes it by writing false into the bound value. The owner deletes it. */
class OverlayContainer : public juce::Component
{
public:
    OverlayContainer (data::DataValue& showValue, std::unique_ptr<juce::Component> contentToShow);
    ~OverlayContainer() override;

    juce::Component& getContent() const noexcept { return *content; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    data::DataValue& showValue;
    float verticalOffset = 0.0f;
    juce::DropShadower dropShadower;
    juce::Component* content = nullptr;
    std::unique_ptr<juce::Component> ownedContent;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayContainer)
};
} // namespace view
