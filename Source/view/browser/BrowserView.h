#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/AccordionCollapsableView.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/TessarinAccordianComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataGroup;
}

namespace model
{
class Application;
class BrowserModel;
class BrowserSettings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class BrowserCreatePackView;
class AdditionalFoldersReadingView;
class BrowserLoadingView;
class ContentExplorerView;

/** The content browser panel: a "BROWSER" header with close and settings buttons over an
    accordion of the random picker and the content explorer. */
class BrowserView : public juce::Component
{
public:
    BrowserView (model::Application& application, model::BrowserModel& browserModel, online::UserAccount& userAccount);
    ~BrowserView() override;

    /** The width the browser keeps while it slides in from the right edge. */
    static constexpr int defaultWidth = 420;
    static constexpr int headerHeight = 20;

    ContentExplorerView& getExplorer() const noexcept { return *explorer; }
    AccordionCollapsableView& getRandomSection() noexcept { return *randomSection; }
    AccordionCollapsableView& getContentSection() noexcept { return *contentSection; }
    IconButton& getCloseButton() noexcept { return *closeButton; }
    IconButton& getSettingsButton() noexcept { return *settingsButton; }
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }
    TessarinAccordianComponent& getAccordion() noexcept { return *accordion; }
    BrowserLoadingView* getLoadingView() const noexcept { return loadingView.get(); }
    AdditionalFoldersReadingView* getFolderReadingView() const noexcept { return folderReadingView.get(); }
    /** The pack form, shown over the whole panel while the browser holds a pack model. */
    BrowserCreatePackView* getCreatePackView() const noexcept { return createPackView.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showCreatePackView (data::DataGroup* child);

    model::Application& application;
    model::BrowserModel& browserModel;
    model::BrowserSettings* browserSettings = nullptr;
    std::unique_ptr<IconButton> closeButton, settingsButton;
    juce::Rectangle<int> headerArea;
    std::unique_ptr<AccordionCollapsableView> randomSection, contentSection;
    std::unique_ptr<TessarinAccordianComponent> accordion;
    ContentExplorerView* explorer = nullptr;
    std::unique_ptr<BrowserLoadingView> loadingView;
    std::unique_ptr<AdditionalFoldersReadingView> folderReadingView;
    std::unique_ptr<BrowserCreatePackView> createPackView;
    juce::Rectangle<int> contentArea;
    data::CallbackHandles callbackHandles;
    const char ownerTag = 0;
};
} // namespace view
