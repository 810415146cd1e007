/*
 * Declares a panel for one expansion item seen as one of its types, with rich text on two tabs and
 * two separate sets of action controls. It holds plain pointers to the model and the item, so both
 * have to outlive it. Member order matters here, as C++ destroys members in reverse: the thumbnail
 * job and the callback handles go before the components declared above them.
 */
#pragma once

#include "StateActionControls.h"
#include "data/BackgroundJob.h"
#include "view/toolkit/Button2Group.h"
#include "view/toolkit/GSiHtmlTextEdit.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LookAndFeel_TesScrollbar.h"

namespace view
{
/** The 560 × 560 details of one expansion: header band, Info and Versions tabs, and its
    controls. Its owner places it and deletes it; the panel only asks to be closed. */
class ExpansionItemDetails : public juce::Component
{
public:
    using Item = model::ExpansionManagerModel::ExpansionItem;

    ExpansionItemDetails (model::ExpansionManagerModel& model, Item& item, Item::Type type);
    ~ExpansionItemDetails() override;

    std::function<void()> onClose;

    // The type counts as well as the address, so the same item opened as another type is a
    // different panel.
    bool shows (const Item* otherItem, Item::Type otherType) const noexcept { return otherItem == item && otherType == type; }

    void refresh();
    void computeHeaderColour();

    /** The colour the thumbnail's samples give, before a transparent one is replaced. */
    static juce::Colour sampleHeaderColour (const juce::Image& thumbnail);
    static juce::Colour defaultHeaderColour();

    juce::Colour getHeaderColour() const noexcept { return headerColour; }
    IconButton& getCloseButton() noexcept { return closeButton; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getAuthorsLabel() const noexcept { return authorsLabel; }
    // May be null, so test the pointer before use.
    const juce::Label* getPremiumBadge() const noexcept { return premiumBadge.get(); }
    const juce::ImageComponent& getThumbnail() const noexcept { return thumbnail; }
    bool isDecodingThumbnail() const noexcept { return thumbnailJob.isRunning(); }
    Button2& getInfoTab() noexcept { return infoTab; }
    Button2& getVersionsTab() noexcept { return versionsTab; }
    html::GSiHtmlTextEdit& getInfoText() noexcept { return infoText; }
    html::GSiHtmlTextEdit& getVersionsText() noexcept { return versionsText; }
    // Dereferences the owning pointer unchecked, as does the getter below, so both need their
    // controls to exist already.
    StateActionControls& getMainControls() noexcept { return *mainControls; }
    StateActionControls& getUpdateControls() noexcept { return *updateControls; }
    const juce::String& getVersionsHtml() const noexcept { return versionsHtml; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showTab (bool info);

    model::ExpansionManagerModel* model;
    Item* item;
    Item::Type type;
    // Declared ahead of the text views and so destroyed after them; a JUCE component must not
    // outlive a look and feel set on it.
    LookAndFeel_TesScrollbar scrollbarLook;
    IconButton closeButton;
    juce::Label titleLabel;
    juce::ImageComponent thumbnail;
    std::unique_ptr<juce::Label> premiumBadge;
    juce::Label byLabel, authorsLabel;
    Button2 infoTab, versionsTab;
    Button2Group tabGroup;
    html::GSiHtmlTextEdit infoText, versionsText;
    std::unique_ptr<StateActionControls> mainControls, updateControls;
    juce::Colour headerColour;
    // The cast picks the 0 to 255 overload of withAlpha: 0x80 is about half opaque, whereas the
    // float overload expects 0 to 1.
    juce::DropShadower shadower { juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 12, {}) };
    juce::String versionsHtml;
    data::CallbackHandles handles;
    data::BackgroundJob thumbnailJob { "Store details thumbnail", data::JobLane::compute };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExpansionItemDetails)
};
} // namespace view
