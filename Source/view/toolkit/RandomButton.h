#pragma once

#include "view/toolkit/ButtonOverlay.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "data/CallbackList.h"

#include <functional>
#include <memory>

namespace view
{
/** A large square picture with a caption underneath: hovering grows the picture and
    brightens the caption; a click, on the picture or the caption, flashes the picture and
    calls onClick. */
class RandomButton final : public juce::Component
{
public:
    RandomButton (const juce::String& caption, std::unique_ptr<juce::Drawable> picture, const juce::String& tooltip);
    ~RandomButton() override;

    /** Called with the click's argument; set by the owner. */
    std::function<void (bool)> onClick;

    juce::TextEditor& getCaption() noexcept { return caption; }
    IconButton& getIconButton() noexcept { return *iconButton; }
    ButtonOverlay& getOverlay() noexcept { return *overlay; }
    float getHoverAmount() const noexcept { return hoverTween.getValue(); }
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    /** A release on the caption area presses the picture. */
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

private:
    void flash();
    void hoverChanged (bool hovered);

    juce::TextEditor caption;
    std::unique_ptr<IconButton> iconButton;
    std::unique_ptr<ButtonOverlay> overlay;
    Tween<float> hoverTween { *this };
    HoverDetector hoverDetector { *this };
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomButton)
};
} // namespace view
