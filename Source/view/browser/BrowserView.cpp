#include "view/browser/BrowserView.h"

#include "model/Application.h"
#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "view/browser/BrowserCreatePackView.h"
#include "view/browser/BrowserLoadingView.h"
#include "view/browser/BrowserRandomView.h"
#include "view/browser/ContentExplorerView.h"
#include "view/Style.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr juce::uint32 panelColour = 0xff292a2c;
constexpr juce::uint32 headerColour = 0xff3c3e41;
constexpr juce::uint32 headerLineColour = 0x1a000000;
constexpr juce::uint32 titleColour = 0xffd0d2d6;
constexpr juce::uint32 iconNormal = 0xff787878;
constexpr juce::uint32 iconHover = 0xffd0d2d6;
constexpr juce::uint32 iconPressedHover = 0xff8e8e8e;
constexpr juce::uint32 iconPressed = 0xffffffff;

std::unique_ptr<IconButton> makeHeaderButton (EmbeddedIcon icon, const juce::String& tooltip)
{
    auto button = std::make_unique<IconButton> (makeFilledIcon (icon), tooltip);
    button->setFillColours (juce::Colour (iconPressed), juce::Colour (iconNormal), juce::Colour (iconPressedHover), juce::Colour (iconHover));
    button->setToggleable (false);
    button->setTitle (tooltip);
    return button;
}
} // namespace

BrowserView::BrowserView (model::Application& applicationToUse, model::BrowserModel& browserModelToUse, online::UserAccount&)
    : application (applicationToUse), browserModel (browserModelToUse)
{
    setName ("Content browser");
    setTitle ("Content browser");

    randomSection = std::make_unique<AccordionCollapsableView> ("Random");
    contentSection = std::make_unique<AccordionCollapsableView> ("Content ");
    accordion = std::make_unique<TessarinAccordianComponent>();
    setOpaque (true);
    browserSettings = browserModel.getChildOfType<model::BrowserSettings>();

    closeButton = makeHeaderButton (EmbeddedIcon::close, "Close Browser");
    closeButton->addOnClick (callbackHandles, [this] (bool done)
                             {
                                 if (done)
                                     application.showBrowserPanel.setValue (false, &ownerTag);
                             });
    addAndMakeVisible (*closeButton);

    settingsButton = makeHeaderButton (EmbeddedIcon::gear, "Open Browser Settings");
    settingsButton->setPadding (std::make_unique<PaddingProportional> (0.1f, 0.1f, 0.1f, 0.1f));
    settingsButton->addOnClick (callbackHandles, [this] (bool done)
                                {
                                    if (done && browserSettings != nullptr)
                                        browserSettings->showMustHaveSettingsPanel.setValue (true, &ownerTag);
                                });
    addAndMakeVisible (*settingsButton);

    randomSection->setContent (new BrowserRandomView (browserModel, application));
    randomSection->setTitleJustification (juce::Justification::centred);
    randomSection->setOpen (true);
    accordion->addSection (randomSection.get(), false);

    auto explorerView = std::make_unique<ContentExplorerView> (application, browserModel);
    explorer = explorerView.get();
    contentSection->setContent (explorerView.release());
    contentSection->setTitleJustification (juce::Justification::centred);
    contentSection->setOpen (true);
    contentSection->setAlwaysOpen();
    contentSection->setFillsHeight();
    accordion->addSection (contentSection.get(), true);
    addAndMakeVisible (*accordion);

    loadingView = std::make_unique<BrowserLoadingView> (browserModel);
    addChildComponent (*loadingView);
    loadingView->setVisible (loadingView->isActive());

    // At most one form, for the newest pack model.
    for (auto* form : browserModel.getChildrenOfType<model::BrowserCreatePackModel>())
        showCreatePackView (form);
    browserModel.addChildAddedCallback (callbackHandles, [this] (data::DataGroup* child) { showCreatePackView (child); }, &ownerTag);
    browserModel.addChildRemovedCallback (callbackHandles, [this] (data::DataGroup* child)
                                          {
                                              if (dynamic_cast<model::BrowserCreatePackModel*> (child) != nullptr)
                                                  createPackView.reset();
                                          },
                                          &ownerTag);

    setSize (300, 1);
}

BrowserView::~BrowserView()
{
    callbackHandles.clear();
    createPackView.reset();
    loadingView.reset();
    accordion.reset();
    randomSection.reset();
    contentSection.reset();
}

void BrowserView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    headerArea = { 0, 0, width, headerHeight };
    closeButton->setBounds (2, 2, 16, 16);
    settingsButton->setBounds (width - 20, 0, 20, 20);

    contentArea = { 2, headerHeight, width - 4, height - headerHeight };
    if (width < 5)
        contentArea.setWidth (0);
    if (height < headerHeight + 1)
        contentArea.setHeight (0);
    accordion->setBounds (contentArea);
    if (loadingView != nullptr)
        loadingView->setBounds (contentArea);
    if (createPackView != nullptr)
        createPackView->setBounds (getLocalBounds());
}

void BrowserView::showCreatePackView (data::DataGroup* child)
{
    auto* form = dynamic_cast<model::BrowserCreatePackModel*> (child);
    if (form == nullptr)
        return;

    createPackView.reset();
    createPackView = std::make_unique<BrowserCreatePackView> (*form);
    addAndMakeVisible (*createPackView);
    createPackView->setBounds (getLocalBounds());
}

void BrowserView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelColour));
    g.setColour (juce::Colour (headerColour));
    g.fillRect (headerArea);
    g.setColour (juce::Colour (headerLineColour));
    g.fillRect (0, 21, headerArea.getWidth(), 1);
    g.setColour (juce::Colour (titleColour));
    g.setFont (Style::getInstance()->getFont (0, 16.0f));
    g.drawFittedText ("BROWSER", headerArea, juce::Justification::centred, 1, 0.0f);
}
} // namespace view
