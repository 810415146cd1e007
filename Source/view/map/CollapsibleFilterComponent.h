#pragma once

#include "data/CallbackList.h"
#include "model/map/MapFilterModel.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace view
{
/** One section of the filter panel: a 20-pixel header with a chevron, the title and a clear
    button shown while the section's kind of filter is active, over the content it owns. A
    left click on the header opens or closes it, a right click opens it alone. */
/** Adds to a section the "Select" caption and its "All" and "None" buttons, titled after the
    section ("<titlePrefix> All"); a press calls onSelect with true for "All". */
void addSelectAllNoneRow (juce::Component& section, const juce::String& titlePrefix, juce::Label& caption,
                          std::vector<std::unique_ptr<Button>>& buttons, data::CallbackHandles& handles,
                          std::function<void (bool selectAll)> onSelect);

class CollapsibleFilterComponent : public juce::Component
{
public:
    static constexpr int headerHeight = 20;
    static constexpr float animationTime = 0.2f;

    explicit CollapsibleFilterComponent (const juce::String& title);
    ~CollapsibleFilterComponent() override;

    /** Ties the clear button to the model's filters of class T and takes the content. */
    template <typename T>
    void bindToFilter (model::MapFilterModel& model, const juce::String& clearTooltip, std::unique_ptr<juce::Component> newContent)
    {
        clearButton->setTooltip (clearTooltip);
        clearButton->setTitle (clearTooltip);
        clearButton->setVisible (model.hasFilterOfType<T>());
        model.addFilterCallback<T> (handles, [this] (bool active) { clearButton->setVisible (active); }, &ownerTag);
        clearButton->addOnClick (buttonHandles, [this, &model] (bool pressed)
        {
            if (! pressed)
                return;
            model.removeFilters<T> (true, &ownerTag);
            clearButton->setVisible (false);
        });
        setContent (std::move (newContent));
    }

    void setContent (std::unique_ptr<juce::Component> newContent);
    void setContentHeight (int height);

    juce::Component* getContent() const noexcept { return content.get(); }
    IconButton& getClearButton() noexcept { return *clearButton; }
    const juce::Label& getTitleLabel() const noexcept { return title; }
    MinimiseMaximiseIndicator& getIndicator() noexcept { return *indicator; }
    int getExpandedHeight() const noexcept { return expandedHeight; }
    float getOpenAmount() const noexcept { return openTween.getValue(); }
    bool isAnimating() const noexcept { return openTween.isRunning(); }
    bool isHeaderHovered() const noexcept { return headerHovered; }

    /** Opens (1) or closes (0) the section, animated. */
    void animateOpenAmount (float target);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;

private:
    void setHeaderHovered (bool hovered);
    void applyOpenAmount (float amount);

    int expandedHeight = headerHeight;
    std::unique_ptr<MinimiseMaximiseIndicator> indicator;
    juce::Label title;
    std::unique_ptr<IconButton> clearButton;
    Tween<float> openTween { *this };
    std::unique_ptr<juce::Component> content;
    bool headerHovered = false;
    data::CallbackHandles handles, buttonHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapsibleFilterComponent)
};
} // namespace view
