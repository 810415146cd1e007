/*
 * Builds the browser panel and keeps its overlays in step with the model. The accordion fills the
 * area under the header, and the loading view, the folder-reading strip and the pack form are
 * added after it, so they lie on top. The header buttons only set values in the application and
 * the browser settings; showing or hiding panels is left to whoever watches those. The pack form
 * follows the model: child-added and child-removed callbacks create and delete it.
 */
#include "view/browser/BrowserView.h"

#include "model/Application.h"
#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "view/browser/BrowserCreatePackView.h"
#include "view/browser/BrowserLoadingView.h"
#include "view/browser/BrowserRandomView.h"
#include "view/browser/ContentExplorerView.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
// The tooltip doubles as the component's title, which JUCE gives to screen readers, since the
// button has no text.
std::unique_ptr<IconButton> makeHeaderButton (EmbeddedIcon icon, const juce::String& tooltip)
{
    auto button = std::make_unique<IconButton> (makeFilledIcon (icon), tooltip);
    button->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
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
    // May be null, so the settings button checks it on each click and otherwise does nothing.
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
    // Keep the plain pointer before release() hands the view to the section. It is not owned here
    // and is good only while contentSection holds the view.
    explorer = explorerView.get();
    contentSection->setContent (explorerView.release());
    contentSection->setTitleJustification (juce::Justification::centred);
    contentSection->setOpen (true);
    contentSection->setAlwaysOpen();
    contentSection->setFillsHeight();
    accordion->addSection (contentSection.get(), true);
    addAndMakeVisible (*accordion);

    loadingView = std::make_unique<BrowserLoadingView> (browserModel);
    // addChildComponent leaves the view hidden. The next line shows it at once if loading was
    // already active before the browser was built.
    addChildComponent (*loadingView);
    loadingView->setVisible (loadingView->isActive());
    folderReadingView = std::make_unique<AdditionalFoldersReadingView> (browserModel);
    addChildComponent (*folderReadingView);

    // At most one form, for the newest pack model.
    for (auto* form : browserModel.getChildrenOfType<model::BrowserCreatePackModel>())
        showCreatePackView (form);
    // The loop above handles pack models that exist already, and this callback the later ones.
    // With several present, each call replaces the form, so the last one visited stays.
    browserModel.addChildAddedCallback (callbackHandles, [this] (data::DataGroup* child) { showCreatePackView (child); }, &ownerTag);
    browserModel.addChildRemovedCallback (callbackHandles, [this] (data::DataGroup* child)
                                          {
                                              if (dynamic_cast<model::BrowserCreatePackModel*> (child) != nullptr)
                                                  createPackView.reset();
                                          },
                                          &ownerTag);

    // resized() uses the header buttons and the accordion without null checks, so the first size
    // is set only after they exist.
    setSize (300, 1);
}

BrowserView::~BrowserView()
{
    // The callbacks capture this and can create or delete the form, so they are removed before any
    // view goes. The accordion was given plain pointers to the sections and is deleted ahead of
    // them.
    callbackHandles.clear();
    createPackView.reset();
    folderReadingView.reset();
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
    // At a width of 420 the area is 416 wide, with 2 pixels free on each side. A width of 3 would
    // give -1, so anything below 5 becomes 0; the height is limited in the same way.
    if (width < 5)
        contentArea.setWidth (0);
    if (height < headerHeight + 1)
        contentArea.setHeight (0);
    accordion->setBounds (contentArea);
    // withTop keeps the bottom edge, so this is a strip of the preferred height along the foot of
    // the content area.
    if (folderReadingView != nullptr)
        folderReadingView->setBounds (contentArea.withTop (contentArea.getBottom() - AdditionalFoldersReadingView::preferredHeight));
    if (loadingView != nullptr)
        loadingView->setBounds (contentArea);
    if (createPackView != nullptr)
        createPackView->setBounds (getLocalBounds());
}

void BrowserView::showCreatePackView (data::DataGroup* child)
{
    // The callback passes on children of other types too; the cast filters them out.
    auto* form = dynamic_cast<model::BrowserCreatePackModel*> (child);
    if (form == nullptr)
        return;

    // Delete the old form before building the next, so that two never exist together.
    createPackView.reset();
    createPackView = std::make_unique<BrowserCreatePackView> (*form);
    addAndMakeVisible (*createPackView);
    // Adding a child does not trigger resized() on the parent, so the form needs its bounds here
    // to show before the next resize.
    createPackView->setBounds (getLocalBounds());
}

void BrowserView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (headerArea);
    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (0, 21, headerArea.getWidth(), 1);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (style::fonts::main (16.0f));
    g.drawFittedText ("BROWSER", headerArea, juce::Justification::centred, 1, 0.0f);
}
} // namespace view
