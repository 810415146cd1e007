/*
 * Switches the panel between the map browser and a hint, depending on whether the content folder
 * is a directory on disk. The browser model reports its settings object, whose folder value is
 * then followed; a change runs contentFolderChanged, which tests the disk and hands over to
 * updateContentFolderState to show, hide or create components. The disk is read only at those
 * moments, and painting uses the stored answer.
 */
#include "LibraryView.h"

#include "LibraryBrowser.h"
#include "LibraryIcons.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "view/map/LibraryCreateEditLoad.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int hintWidth = 240;
constexpr int hintHeight = 80;
constexpr int buttonWidth = 160;
constexpr int libraryIconSize = 100;
} // namespace

LibraryView::LibraryView (model::Application& applicationToUse, model::BrowserModel& browser, model::Library& library,
                          model::Settings& settings)
    : application (applicationToUse)
{
    setName ("Map library");
    setTitle ("Map library");
    setOpaque (true);

    // Both children must exist before a settings callback runs, because updateContentFolderState
    // dereferences them without a test.
    browserView = std::make_unique<LibraryBrowser> (library, browser, application);
    addAndMakeVisible (*browserView);
    createEditLoad = std::make_unique<LibraryCreateEditLoad> (application, library, browser, settings);
    addChildComponent (*createEditLoad);

    browser.watchChildrenOfType<model::BrowserSettings> (
        settingsHandles, [this] (model::BrowserSettings* added) { browserSettingsAdded (added); },
        [this] (model::BrowserSettings* removed) { browserSettingsRemoved (removed); }, &ownerTag);
}

LibraryView::~LibraryView()
{
    // The callbacks capture this, so their handles are dropped while the components they use are
    // still alive.
    folderHandles.clear();
    settingsHandles.clear();
    buttonHandles.clear();
}

void LibraryView::browserSettingsAdded (model::BrowserSettings* settings)
{
    // The settings added last win: the folder of any earlier object is no longer followed.
    folderHandles.clear();
    browserSettings = settings;
    settings->mainContentFolder.addCallback (folderHandles, [this] (juce::var&) { contentFolderChanged(); }, &ownerTag);
}

void LibraryView::browserSettingsRemoved (model::BrowserSettings* settings)
{
    // A settings object that was already replaced may go without changing what is shown.
    if (settings != browserSettings)
        return;
    folderHandles.clear();
    browserSettings = nullptr;
    contentFolderExists = false;
    updateContentFolderState();
}

void LibraryView::contentFolderChanged()
{
    // getContentFolder applies the platform's absolute-path rule; anything else is no folder.
    const auto folder = browserSettings != nullptr ? browserSettings->getContentFolder() : juce::File();
    contentFolderExists = folder != juce::File() && folder.isDirectory();
    updateContentFolderState();
}

void LibraryView::updateContentFolderState()
{
    browserView->setVisible (contentFolderExists);
    // The edit panel shows itself while a map is focused; without maps it has nothing to show.
    createEditLoad->setVisible (contentFolderExists && createEditLoad->getElement() != nullptr);

    if (contentFolderExists)
    {
        // The button and the warning icon are created together, so testing the button alone covers
        // both.
        if (openSettingsButton != nullptr)
        {
            openSettingsButton->setVisible (false);
            warningIcon->setVisible (false);
        }
        repaint();
        return;
    }

    if (openSettingsButton == nullptr)
    {
        openSettingsButton = std::make_unique<Button> ("Open Settings...", false, "Open the Browser Settings");
        openSettingsButton->setTitle ("Open Settings...");
        openSettingsButton->addOnClick (buttonHandles, [this] (bool) { openSettingsClicked(); });

        auto drawing = makeLibraryIcon (LibraryIcon::warning);
        // A missing drawing skips only the recolouring. The Icon is made regardless, since later
        // code dereferences warningIcon whenever the button exists.
        if (drawing != nullptr)
            drawing->replaceColour (juce::Colour (Icon::fillPlaceholder), juce::Colour (style::colours::accent::attention));
        warningIcon = std::make_unique<Icon> (std::move (drawing), true);
        addChildComponent (*openSettingsButton);
        addChildComponent (*warningIcon);
        // The new components have no bounds yet, and the view's own size may not change again to
        // give them some.
        resized();
    }

    openSettingsButton->setVisible (true);
    warningIcon->setVisible (true);
    repaint();
}

void LibraryView::openSettingsClicked()
{
    application.showMapBrowserPanel.setValue (false, &ownerTag);
    application.showBrowserPanel.setValue (true, &ownerTag);
}

void LibraryView::paint (juce::Graphics& g)
{
    // The component is declared opaque, so the whole area has to be filled on each paint.
    g.fillAll (juce::Colour (style::colours::panel::body));

    if (contentFolderExists || openSettingsButton == nullptr)
        return;

    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (style::fonts::main (24.0f));
    g.drawFittedText (hintText, getWidth() / 2 - hintWidth / 2, getHeight() / 2 - hintHeight / 2, hintWidth, hintHeight,
                      juce::Justification::centred, 3, 1.0f);
}

void LibraryView::resized()
{
    const auto bounds = getLocalBounds();
    browserView->setBounds (bounds);
    createEditLoad->setBounds (bounds);

    if (openSettingsButton != nullptr)
    {
        const auto& style = *Style::getInstance();
        // The hint is stacked around the centre. In a view 400 high the icon spans 40 to 140, the
        // text 160 to 240, and the button starts at 260.
        openSettingsButton->setBounds (getWidth() / 2 - buttonWidth / 2, getHeight() / 2 + 60, buttonWidth,
                                       style.controlHeight);
        warningIcon->setBounds (getWidth() / 2 - libraryIconSize / 2, getHeight() / 2 - 160, libraryIconSize, libraryIconSize);
    }
}
} // namespace view
