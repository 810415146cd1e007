/*
 * Builds the bar that offers the Quarn 1 maps for conversion, and hands the work to a converter. A
 * click on the import button goes to startImport, which puts a SampleMapConvertor into the library
 * and starts it; when that finishes, its callback passes the news on through onChanged. The bar
 * keeps no progress of its own: whether a conversion exists is read from the library's children.
 */
#include "Quarn1MapImportBar.h"

#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/map/Library.h"
#include "model/map/SampleMapConvertor.h"
#include "platform/Launcher.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
constexpr int countWidth = 180;
constexpr int importX = 190;
constexpr int folderIconSize = 20;
constexpr int folderIconTop = 4;
} // namespace

Quarn1MapImportBar::Quarn1MapImportBar (model::Library& libraryToUse, model::BrowserModel& browserToUse,
                                        const juce::Array<juce::File>& files)
    : library (libraryToUse), browser (browserToUse)
{
    const auto& style = *Style::getInstance();
    // The count is taken once, from the list given at construction; the list is not kept, so the
    // label stays as it is for the bar's lifetime.
    countLabel.setText ("Found (" + juce::String (files.size()) + ") Quarn 1 maps.", juce::dontSendNotification);
    countLabel.setFont (style::fonts::main (19.2f));
    countLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    countLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (countLabel);

    importButton.setTitle ("Import");
    importButton.addOnClick (handles, [this] (bool) { startImport(); });
    addAndMakeVisible (importButton);

    folderButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::folder), "Show Quarn 1 Map folder in OS.");
    folderButton->setTitle ("Show Quarn 1 Map folder in OS.");
    folderButton->setToggleable (false);
    folderButton->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover),
                                  juce::Colour (style::colours::icon::normal));
    folderButton->addOnClick (handles,
                              [this] (bool clicked)
                              {
                                  if (clicked)
                                      revealLegacyFolder();
                              });
    addAndMakeVisible (*folderButton);

    setSize (barWidth, style.controlHeight);
}

// The callbacks held through these handles capture this bar, so they are dropped before its
// members go.
Quarn1MapImportBar::~Quarn1MapImportBar() { handles.clear(); }

void Quarn1MapImportBar::addOnChanged (data::CallbackHandles& subscriberHandles, std::function<void()> callback,
                                       const void* owner)
{
    onChanged.addToHandleList (subscriberHandles, std::move (callback), owner);
}

void Quarn1MapImportBar::startImport()
{
    // One conversion at a time: a finished converter stays until its overlay is closed.
    if (library.getChildOfType<model::SampleMapConvertor>() != nullptr)
        return;

    auto* settings = browser.getChildOfType<model::BrowserSettings>();
    // Without settings there is no content folder to convert into, so nothing is added to the
    // library.
    if (settings == nullptr)
        return;

    const auto contentFolder = settings->getContentFolder();
    // An unset folder, or one that is no longer there, ends the import quietly before a converter
    // is made. Only the content folder is checked here, not the QuarnMaps folder inside it.
    if (contentFolder == juce::File() || ! contentFolder.isDirectory())
        return;

    auto convertor = std::make_unique<model::SampleMapConvertor> (contentFolder.getChildFile ("QuarnMaps"), &browser);
    // The converter calls its lists on the message thread; the handle ends with the bar.
    convertor->addOnFinished (handles, [this] { onChanged.call (&ownerTag); }, &ownerTag);
    // The move leaves the local pointer empty, so the converter is started through the pointer the
    // library returns. It joins the library before it starts, and from then on a second click
    // finds it there and does nothing.
    auto* added = library.addChildGroup (std::move (convertor), &ownerTag);
    added->start();
}

void Quarn1MapImportBar::revealLegacyFolder()
{
    const auto folder = model::Library::getLibrariesFolder();
    if (folder.isDirectory())
        platform::Launcher::revealInFileManager (folder);
}

void Quarn1MapImportBar::resized()
{
    const auto& style = *Style::getInstance();
    countLabel.setBounds (0, 0, countWidth, style.controlHeight);
    importButton.setBounds (importX, 0, style.buttonWidth, style.controlHeight);
    // Positions run on from the label: it ends at 180, the import button begins 10 pixels later at
    // 190, and the icon follows that button after one style margin.
    folderButton->setBounds (importX + style.buttonWidth + style.margin, folderIconTop, folderIconSize, folderIconSize);
}
} // namespace view
