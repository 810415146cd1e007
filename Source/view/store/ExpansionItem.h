#pragma once

#include "MouseHoverDetector.h"
#include "StateActionControls.h"
#include "data/BackgroundJob.h"
#include "view/toolkit/Tween.h"

namespace view
{
/** One expansion in the store's grid: a card in grid view, a row in list view. */
class ExpansionItem : public juce::Component
{
public:
    using Item = model::ExpansionManagerModel::ExpansionItem;

    ExpansionItem (model::ExpansionManagerModel& model, Item& item, Item::Type type);
    ~ExpansionItem() override;

    /** 0 grid card, 1 list row. */
    void setLayoutMode (int newMode);
    int getLayoutMode() const noexcept { return layoutMode; }
    void setShowUpdates (bool showUpdates);
    bool shows (const Item* otherItem, Item::Type otherType) const noexcept;

    void updateColours();
    void updateState();
    void updateDetailsOverlay (bool forceHide);

    juce::ImageComponent& getThumbnail() noexcept { return thumbnail; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    const juce::Label& getByLabel() const noexcept { return byLabel; }
    const juce::Label& getAuthorsLabel() const noexcept { return authorsLabel; }
    const juce::Label& getDetailsLabel() const noexcept { return detailsLabel; }
    const juce::Label* getPremiumBadge() const noexcept { return premiumBadge.get(); }
    const juce::Label* getUpdateBadge() const noexcept { return updateBadge.get(); }
    StateActionControls& getControls() noexcept { return *controls; }
    float getHoverAmount() const noexcept { return hoverTween.getValue(); }
    float getDetailsAmount() const noexcept { return detailsTween.getValue(); }

    /** The banner a tile shows for a metadata tree: a square thumbnail over its own blur. */
    static juce::Image makeBanner (const juce::ValueTree& metadata);
    /** The same from the decoded thumbnail. Any thread. */
    static juce::Image makeBanner (const juce::Image& thumbnail);
    /** What a tile shows without a thumbnail, and while its banner is being made. */
    static juce::Image makePlaceholderBanner();
    /** True while the thumbnail is decoded and blurred away from the message thread. */
    bool isMakingBanner() const noexcept { return bannerJob.isRunning(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showBanner (const juce::ValueTree& metadata);
    void onHover (bool isHovered);
    void layoutGrid();
    void layoutList();
    void setShadeArea (juce::Rectangle<float> area, juce::Point<float> centre, juce::Point<float> edge);
    bool isDetailsTarget (const juce::Component* c) const noexcept { return c == &thumbnail || c == &nameLabel; }

    model::ExpansionManagerModel* model;
    Item* item;
    Item::Type type;
    int layoutMode = 1;
    juce::ImageComponent thumbnail;
    std::unique_ptr<juce::Label> premiumBadge;
    juce::Label nameLabel, byLabel, authorsLabel, detailsLabel;
    juce::DrawableRectangle detailsShade;
    std::unique_ptr<StateActionControls> controls;
    std::unique_ptr<juce::Label> updateBadge;
    bool premium = false;
    std::unique_ptr<MouseHoverDetector> hoverDetector;
    Tween<float> hoverTween { *this };
    Tween<float> detailsTween { *this };
    data::CallbackHandles handles;
    data::BackgroundJob bannerJob { "Store tile banner", data::JobLane::compute };
};

/** The "PREMIUM" badge of tiles and the details panel; the caller places it on top. */
std::unique_ptr<juce::Label> createPremiumBadge();
} // namespace view
