#include "LibraryCreateEditLoad.h"

#include "LibraryElement.h"
#include "LibraryIcons.h"
#include "model/Application.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapColourScheme.h"
#include "model/map/MapFolderRelocation.h"
#include "model/Settings.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/PaddingBase.h"

#include <algorithm>
#include <random>

namespace view
{
namespace
{
constexpr float slideSpeed = 2.5f;
constexpr float advancedSpeed = 1.0f / 0.3f;
constexpr float colourTime = 0.5f;
constexpr float fadeTime = 0.3f;
constexpr int columnWidth = 240;
constexpr int topBandHeight = 60;
constexpr int bottomBandHeight = 110;
constexpr juce::uint32 areaColour = 0xff373a43;
const juce::String nullIdentity = juce::String::repeatedString ("0", 30);
const juce::String nameCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_.!$%&(){}[]=+ '~");
constexpr int maximumNameLength = 26;

juce::String hexOf (juce::Colour colour) { return juce::String::toHexString ((juce::int64) colour.getARGB()); }

juce::Colour colourOf (const data::DataValue& value)
{
    return juce::Colour (value.getValue().toString().getHexValue32());
}

std::unique_ptr<juce::Drawable> filled (EmbeddedIcon which) { return makeFilledIcon (which); }

juce::Label& styleLabel (juce::Label& label, const juce::String& text, juce::uint32 colour, const juce::Font& font,
                         juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    style::styleLabel (label, font, juce::Colour (colour), justification);
    return label;
}

void setTextColour (juce::Label& label, juce::Colour colour)
{
    if (label.findColour (juce::Label::textColourId) != colour)
        label.setColour (juce::Label::textColourId, colour);
}
} // namespace

LibraryCreateEditLoad::LibraryCreateEditLoad (model::Application& applicationToUse, model::Library& libraryToUse,
                                              model::BrowserModel& browser, model::Settings& settingsToUse)
    : application (applicationToUse), library (libraryToUse), browserModel (browser), settings (settingsToUse),
      header ("Map Create/Edit", [this] { close(); }),
      changeDetector ([this] (MapDataChangeDetector::ModifiedCheckResult result)
                      {
                          changesDetected = result == MapDataChangeDetector::ModifiedCheckResult::Modified;
                          if (element != nullptr)
                              updateState();
                      })
{
    setName ("Map create/edit/load panel");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    createWidgets();
    subscribeWidgets();
    library.libraryFocus.addCallback (widgetHandles, [this] (juce::var&) { showForLibraryFocus (false); }, &ownerToken);
    showForLibraryFocus (true);
}

LibraryCreateEditLoad::~LibraryCreateEditLoad()
{
    nameLabel.removeMouseListener (this);
    bigNameLabel.removeMouseListener (this);
    if (element != nullptr)
        saveMap();
    formatList.unbindValue();
    pendingHandles.clear();
    widgetHandles.clear();
    elementHandles.clear();
    changeDetector.stop();
}

//==============================================================================
LibraryCreateEditLoad::CaptionedButton LibraryCreateEditLoad::makeCaptionedButton (std::unique_ptr<juce::Drawable> icon,
                                                                                  const juce::String& tooltip,
                                                                                  const juce::String& caption,
                                                                                  float padding)
{
    CaptionedButton made;
    made.button = std::make_unique<IconButton> (std::move (icon), tooltip);
    made.button->setTitle (caption);
    if (padding > 0.0f)
        made.button->setPadding (std::make_unique<PaddingProportional> (padding, padding, padding, padding));
    made.button->setToggleable (false);
    made.button->removeShadows();
    made.button->useStyleFillColours (false);
    made.label = std::make_unique<LabelButton> (*made.button, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    made.label->setText (caption, juce::dontSendNotification);
    made.label->setFont (style::fonts::main (20.0f));
    made.label->setJustificationType (juce::Justification::centred);
    addChildComponent (*made.button);
    addChildComponent (*made.label);
    return made;
}

void LibraryCreateEditLoad::createToggleWithLabel (const juce::String& caption, const juce::String& tooltip,
                                                   std::unique_ptr<IconButton>& toggle,
                                                   std::unique_ptr<LabelButton>& label)
{
    const auto& style = *Style::getInstance();
    label.reset();
    toggle = std::make_unique<IconButton> (FileFormatList::makeCheckBoxIcon (true), FileFormatList::makeCheckBoxIcon (false),
                                           tooltip);
    toggle->setTitle (caption);
    toggle->removeShadows();
    toggle->setToggleable (true);
    label = std::make_unique<LabelButton> (*toggle, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    label->setText (caption, juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setFont (style.getFont (16.0f));
    addChildComponent (*toggle);
    addChildComponent (*label);
}

void LibraryCreateEditLoad::createWidgets()
{
    const auto& style = *Style::getInstance();
    addAndMakeVisible (header);

    showOnDiskButton = std::make_unique<IconButton> (filled (EmbeddedIcon::folder), "Show map file in OS.");
    showOnDiskButton->setTitle ("Show map file in OS.");
    showOnDiskButton->setToggleable (false);
    showOnDiskButton->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    addChildComponent (*showOnDiskButton);

    styleLabel (nameCaption, "Name", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::centredLeft);
    addAndMakeVisible (nameCaption);
    styleLabel (nameLabel, {}, style::colours::text::primary, style::fonts::main (26.4f), juce::Justification::centredLeft);
    nameLabel.setTitle ("Map name");
    nameLabel.onEditorShow = [this]
    {
        if (auto* editor = nameLabel.getCurrentTextEditor())
            editor->setInputRestrictions (maximumNameLength, nameCharacters);
    };
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    styleLabel (coloursCaption, "Colours", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::bottomLeft);
    addAndMakeVisible (coloursCaption);
    const Button::Colours comboColours (juce::Colour (style::colours::outline::normal), juce::Colour(), juce::Colour (style::colours::background::control), juce::Colour (style::colours::text::primary),
                                        juce::Colour(), juce::Colour (style::colours::text::primary));
    auto rightArrow = filled (EmbeddedIcon::arrowLeft);
    if (rightArrow != nullptr)
        rightArrow->setTransform (juce::AffineTransform::scale (-1.0f, 1.0f, rightArrow->getDrawableBounds().getCentreX(), 0.0f));
    nextColoursButton.setIcon (std::move (rightArrow));
    nextColoursButton.setShape (2);
    nextColoursButton.setColours (comboColours);
    nextColoursButton.setTitle ("Next colour combo");
    previousColoursButton.setIcon (filled (EmbeddedIcon::arrowLeft));
    previousColoursButton.setShape (1);
    previousColoursButton.setColours (comboColours);
    previousColoursButton.setTitle ("Previous colour combo");
    addAndMakeVisible (nextColoursButton);
    addAndMakeVisible (previousColoursButton);

    createToggleWithLabel ("Set as Startup Map", "Set this map to load when Quarn starts.", startupToggle, startupLabel);

    styleLabel (bigNameLabel, "Map Create/Edit", style::colours::text::primary, style::fonts::panel (50.0f), juce::Justification::centred);
    dropShadow.setShadowProperties (style.getDropShadow (1.0f));
    bigNameLabel.setComponentEffect (&dropShadow);
    // The shadow is a blur: kept as an image, it is drawn again only when the name or its colour changes.
    bigNameLabel.setBufferedToImage (true);
    bigNameLabel.addMouseListener (this, false);
    addAndMakeVisible (bigNameLabel);

    styleLabel (foldersCaption, "Sample Folders", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::bottomLeft);
    addAndMakeVisible (foldersCaption);
    folderList.setReadOnly (false);
    folderList.setFindButtonVisible (false);
    folderList.setEmptyText ("Add folders to scan for samples.\nDrag-drop or browse with the 'Add' button.");
    auto emptyIcon = std::make_unique<Icon> (filled (EmbeddedIcon::folder), false);
    emptyIcon->setColour (0, juce::Colour (style::colours::text::primary));
    folderList.setEmptyComponent (std::move (emptyIcon));
    addAndMakeVisible (folderList);

    advancedButton = std::make_unique<IconButton> (filled (EmbeddedIcon::gear), "Open Advanced settings");
    advancedButton->setTitle ("Advanced Options");
    advancedButton->setToggleable (false);
    advancedButton->removeShadows();
    advancedButton->useStyleFillColours (false);
    addAndMakeVisible (*advancedButton);
    advancedLabel = std::make_unique<LabelButton> (*advancedButton, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    advancedLabel->setText ("Advanced Options", juce::dontSendNotification);
    addAndMakeVisible (*advancedLabel);

    styleLabel (changesLabel, "Changes to map folder contents detected. Rebuild Map to integrate these.", style::colours::text::dim, style::fonts::main (24.0f),
                juce::Justification::centred);
    addChildComponent (changesLabel);
    styleLabel (percentLabel, {}, style::colours::text::primary, style::fonts::light (72.0f), juce::Justification::centred);
    percentLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (percentLabel);
    styleLabel (pausedLabel, "Analysis Paused", style::colours::text::primary, style::fonts::main (21.6f), juce::Justification::centredBottom);
    pausedLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (pausedLabel);

    load = makeCaptionedButton (makeLibraryIcon (LibraryIcon::load), "Load the map", "Load", 0.0f);
    build = makeCaptionedButton (makeLibraryIcon (LibraryIcon::build), "Build Map", "Build Map", 0.15f);
    rebuild = makeCaptionedButton (makeLibraryIcon (LibraryIcon::build),
                                   "Will skip already analyzed files. To force full rescan hold <shift> when clicking.",
                                   "Rebuild Map", 0.15f);
    addChildComponent (rebuildMarker);
    remove = makeCaptionedButton (makeLibraryIcon (LibraryIcon::bin), "Delete this Map", "Delete", 0.0f);
    remove.button->setVisible (true);
    remove.label->setVisible (true);
    resume = makeCaptionedButton (makeLibraryIcon (LibraryIcon::build), "Resume current Analysis", "Resume", 0.15f);
    cancel = makeCaptionedButton (makeLibraryIcon (LibraryIcon::cross), "Cancel current Analysis", "Cancel", 0.15f);

    closeAdvancedButton = std::make_unique<IconButton> (filled (EmbeddedIcon::close), "Close Advanced Settings");
    closeAdvancedButton->setTitle ("Close Advanced Settings");
    closeAdvancedButton->setToggleable (false);
    closeAdvancedButton->removeShadows();
    closeAdvancedButton->useStyleFillColours (false);
    addAndMakeVisible (*closeAdvancedButton);
    styleLabel (fileFormatsCaption, "File formats", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::topLeft);
    styleLabel (analysisCaption, "Analysis", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::topLeft);
    addAndMakeVisible (fileFormatsCaption);
    addAndMakeVisible (analysisCaption);
    addAndMakeVisible (formatList);

    createToggleWithLabel ("Only drum samples",
                           "Selecting 'Only drum samples' will exclude non-drum samples from the map.", onlyDrums.toggle,
                           onlyDrums.label);
    addChildComponent (onlyDrums.marker);
    createToggleWithLabel ("Use file and folder names as category hints",
                           "This will check the file and folder name against common drum types and merge with AI results.",
                           hinting.toggle, hinting.label);
    addChildComponent (hinting.marker);

    for (auto& part : slideParts)
    {
        part = std::make_unique<SlidePart>();
        addChildComponent (*part);
    }

    addChildComponent (progressView);
}

void LibraryCreateEditLoad::subscribeWidgets()
{
    progressView.addOnRunInBackground (widgetHandles, [this] { close(); }, &ownerToken);
    progressView.addOnStop (widgetHandles, [this] { pauseAnalysis(); }, &ownerToken);
    showOnDiskButton->addOnClick (widgetHandles, [this] (bool clicked) { showOnDisk (clicked); });
    nextColoursButton.addOnClick (widgetHandles, [this] (bool) { stepColourCombo (1); });
    previousColoursButton.addOnClick (widgetHandles, [this] (bool) { stepColourCombo (-1); });
    startupToggle->addOnClick (widgetHandles, [this] (bool on) { setStartupMap (on); });
    advancedButton->addOnClick (widgetHandles, [this] (bool) { toggleAdvanced(); });
    closeAdvancedButton->addOnClick (widgetHandles, [this] (bool) { animateAdvanced (0.0f); });
    rebuild.button->addOnClick (widgetHandles,
                                [this] (bool)
                                {
                                    if (element == nullptr)
                                        return;
                                    if (static_cast<double> (element->analysisProgress.getValue()) == 1.0)
                                        rebuildMap (juce::ModifierKeys::currentModifiers.isShiftDown());
                                    updateState();
                                });
    resume.button->addOnClick (widgetHandles, [this] (bool) { resumeAnalysis(); });
    cancel.button->addOnClick (widgetHandles, [this] (bool) { cancelAnalysis(); });
    load.button->addOnClick (widgetHandles, [this] (bool) { loadMap (true); });
    build.button->addOnClick (widgetHandles,
                              [this] (bool)
                              {
                                  if (element == nullptr)
                                      return;
                                  if (static_cast<double> (element->analysisProgress.getValue()) == 0.0
                                      && ! static_cast<bool> (element->analysisRunning.getValue()))
                                      buildMap();
                                  updateState();
                              });
    remove.button->addOnClick (widgetHandles, [this] (bool) { askDeleteMap(); });
    folderList.setRelocateCallbacks (
        [this] (const juce::String& oldPath, const juce::String& newPath)
        {
            if (element == nullptr)
                return false;
            return model::relocateMapFolder (&application, element, oldPath.replace ("\\", "/"), newPath.replace ("\\", "/"))
                .isEmpty();
        },
        [this]
        {
            if (element == nullptr)
                return;
            element->path.setValue (folderList.getFilesAsString(), &ownerToken);
            showError (saveMap());
        });
}

//==============================================================================
void LibraryCreateEditLoad::showForLibraryFocus (bool immediately)
{
    const auto focus = static_cast<int> (library.libraryFocus.getValue());
    const auto maps = library.getChildrenOfType<model::LibraryElement>();
    auto* focused = focus >= 0 && focus < static_cast<int> (maps.size()) ? maps[(size_t) focus] : nullptr;

    if (immediately)
    {
        releaseSlideParts();
        setVisible (focused != nullptr);
        showTween.setValue (focused != nullptr ? 1.0f : 0.0f);
        if (focused != nullptr)
        {
            setElement (focused);
            toFront (true);
        }
        else
        {
            setElement (nullptr);
            toBack();
        }
        resized();
        repaint();
        return;
    }

    const auto step = [this] (float&)
    {
        resized();
        repaint();
    };

    if (focused != nullptr)
    {
        setElement (focused);
        setVisible (true);
        toFront (true);
        captureSlideParts (false);
        showTween.animateToAtSpeed (1.0f, slideSpeed, step, [this] (float&) { slideEnded(); });
        return;
    }

    captureSlideParts (false);
    showTween.animateToAtSpeed (0.0f, slideSpeed, step,
                                [this] (float&)
                                {
                                    slideEnded();
                                    setElement (nullptr);
                                    setVisible (false);
                                    toBack();
                                });
}

void LibraryCreateEditLoad::close()
{
    if (element != nullptr)
    {
        if (static_cast<bool> (element->analysisPause.getValue()))
            element->stopAnalysis();
        if (! static_cast<bool> (element->analysisRunning.getValue()))
            showError (saveMap());
    }

    if (advancedTween.getValue() > 0.0f)
        animateAdvanced (0.0f);

    library.libraryFocus.setValue (-1, &ownerToken);
    showForLibraryFocus (false);
}

void LibraryCreateEditLoad::toggleAdvanced()
{
    const auto target = advancedTween.isRunning() ? 1.0f - advancedTween.getTargetValue()
                                                  : (advancedTween.getValue() == 1.0f ? 0.0f : 1.0f);
    animateAdvanced (target);
}

void LibraryCreateEditLoad::animateAdvanced (float target)
{
    // The column's content only moves and the left column and header stay: they are placed as
    // images, while the bands beside the column are laid out anew.
    captureSlideParts (true);
    advancedTween.animateToAtSpeed (target, advancedSpeed,
                                    [this] (float&)
                                    {
                                        resized();
                                        repaint();
                                    },
                                    [this] (float&) { advancedMotionEnded(); });
}

//==============================================================================
void LibraryCreateEditLoad::setElement (model::LibraryElement* newElement)
{
    if (newElement == element)
        return;

    element = newElement;
    changesDetected = false;
    lastState = 0;
    elementHandles.clear();
    pendingHandles.clear();

    if (element == nullptr)
    {
        changeDetector.stop();
        changesLabel.setVisible (false);
        card.reset();
        nameLabel.setEditable (false, false, false);
        progressView.setMessage ({});
        formatList.unbindValue();
        formatList.setHighlighted (false);
        fileFormatsPending.setValue (juce::String(), &ownerToken);
        rebuildMarker.setHighlighted (false);
        folderList.setHighlighted (false);
        onlyDrums.marker.setHighlighted (false);
        hinting.marker.setHighlighted (false);
        return;
    }

    card = std::make_unique<LibraryElement> (element, &application);
    card->setDisplayOnly (true);
    addAndMakeVisible (*card);
    card->toBehind (&progressView);

    colourCombos.clear();
    colourCombos.push_back ({ colourOf (element->colour1), colourOf (element->colour2), colourOf (element->colour3) });
    auto schemes = model::getDefaultMapColourSchemes();
    std::random_device device;
    std::shuffle (schemes.begin(), schemes.end(), std::mt19937 (device()));
    for (const auto& scheme : schemes)
        colourCombos.push_back ({ juce::Colour (scheme.first), juce::Colour (scheme.second), juce::Colour (scheme.third) });
    comboIndex = 0;
    setMapColours (colourCombos[0][0], colourCombos[0][1], colourCombos[0][2], true);

    setNewMapMode (element->uuid.getValue().toString().startsWith (nullIdentity));
    nameLabel.onTextChange = [this] { onNameEdited(); };

    bindElementValues();
    startChangeDetection();
    startupToggle->setToggleState (settings.mapStartup.getValue().toString() == element->getResourcePath().toString()
                                       && element->getResourcePath().toString().isNotEmpty(),
                                   true, false);

    element->fileFormats.addCallback (elementHandles,
                                      [this] (juce::var& value) { fileFormatsPending.setValue (value, nullptr); },
                                      &ownerToken);
    fileFormatsPending.addCallback (pendingHandles,
                                    [this] (juce::var& value)
                                    {
                                        if (element == nullptr)
                                            return;
                                        formatList.setHighlighted (value.toString() != element->fileFormats.getValue().toString());
                                        updateState();
                                    },
                                    &ownerToken);
    bindOption (onlyDrums, element->onlyDrums);
    bindOption (hinting, element->analyzeWithFileHinting);
    resized();
}

void LibraryCreateEditLoad::setNewMapMode (bool isNew)
{
    isNewMap = isNew;
    if (card != nullptr)
        card->setDisplayOnly (! isNewMap);
    nameLabel.setEditable (! isNewMap, false, false);
    for (auto* c : std::initializer_list<juce::Component*> { &nextColoursButton, &previousColoursButton, &coloursCaption,
                                                             remove.button.get(), remove.label.get() })
        c->setVisible (! isNewMap);
}

void LibraryCreateEditLoad::bindElementValues()
{
    element->name.addCallback (elementHandles,
                               [this] (juce::var& value)
                               {
                                   nameLabel.setText (value.toString(), juce::dontSendNotification);
                                   bigNameLabel.setText (value.toString(), juce::dontSendNotification);
                                   progressView.setTitle (value.toString());
                               },
                               &ownerToken);
    element->analysisProgress.addCallback (elementHandles,
                                           [this] (juce::var& value)
                                           {
                                               const auto progress = static_cast<double> (value);
                                               percentLabel.setText (juce::String (static_cast<int> (progress * 100.0)) + "%",
                                                                     juce::dontSendNotification);
                                               if (getMapState() != lastState)
                                                   updateState();
                                           },
                                           &ownerToken);
    element->analysisRunning.addCallback (elementHandles, [this] (juce::var&) { updateState(); }, &ownerToken);
    for (auto* value : { &element->colour1, &element->colour2, &element->colour3 })
        value->addCallback (elementHandles,
                            [this] (juce::var&)
                            {
                                progressView.setColours (colourOf (element->colour1), colourOf (element->colour2),
                                                         colourOf (element->colour3));
                            },
                            &ownerToken);

    folderList.setVisible (true);
    folderList.addOnFilesChanged (
        elementHandles,
        [this] (std::vector<juce::File>& files)
        {
            updateState();
            if (! files.empty())
                folderList.setLastFolder (files.front().getParentDirectory().getFullPathName());
            if (static_cast<double> (element->analysisProgress.getValue()) > 0.0)
                folderList.setHighlighted (folderList.getFilesAsString() != element->path.getValue().toString());
        },
        &ownerToken);
    element->path.addCallback (elementHandles,
                               [this] (juce::var& value)
                               {
                                   folderList.clear();
                                   folderList.setFilesFromString (value.toString());
                                   folderList.getListBox().updateContent();
                                   updateState();
                               },
                               &ownerToken);
    element->analysisProgress.addCallback (elementHandles,
                                           [this] (juce::var& value)
                                           {
                                               const auto progress = static_cast<float> (static_cast<double> (value));
                                               progressView.setProgress (progress, progress == 0.0f || progress == 1.0f);
                                           },
                                           &ownerToken);
    element->analysisProgressMessage.addCallback (
        elementHandles, [this] (juce::var& value) { progressView.setMessage (value.toString()); }, &ownerToken);
}

void LibraryCreateEditLoad::bindOption (Option& option, data::DataValue& stored)
{
    option.pending.setValue (stored.getValue(), &ownerToken);
    option.toggle->addOnClick (elementHandles, [this, &option, &stored] (bool on) { optionClicked (option, stored, on); });
    stored.addCallback (elementHandles,
                        [&option] (juce::var& value)
                        {
                            option.toggle->setToggleState (static_cast<bool> (value), true, false);
                            option.pending.setValue (value, nullptr);
                        },
                        &ownerToken);
    option.pending.addCallback (pendingHandles,
                                [this, &option, &stored] (juce::var& value)
                                {
                                    option.marker.setHighlighted (static_cast<bool> (value) != static_cast<bool> (stored.getValue()));
                                    if (element != nullptr)
                                        updateState();
                                },
                                &ownerToken);
}

void LibraryCreateEditLoad::optionClicked (Option& option, data::DataValue& stored, bool on)
{
    if (element == nullptr)
        return;
    if (static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        stored.setValue (on, &ownerToken);
    option.pending.setValue (on, nullptr);
}

void LibraryCreateEditLoad::startChangeDetection()
{
    changeDetector.stop();
    changesLabel.setVisible (false);
    if (isNewMap || static_cast<double> (element->analysisProgress.getValue()) != 1.0)
        return;

    const auto date = element->analysisDate.getValue().toString();
    const auto reference = date.isEmpty() ? juce::int64 (0) : juce::Time::fromISO8601 (date).toMilliseconds();
    changeDetector.start (reference, splitFolders (element->path.getValue().toString()),
                          juce::StringArray::fromTokens (element->fileFormats.getValue().toString(), ",", {}));
}

juce::StringArray LibraryCreateEditLoad::splitFolders (const juce::String& path)
{
    auto folders = juce::StringArray::fromTokens (path, ";", "\"");
    for (auto& folder : folders)
        folder = folder.unquoted();
    folders.removeEmptyStrings();
    return folders;
}

//==============================================================================
void LibraryCreateEditLoad::updateState()
{
    if (element == nullptr)
        return;

    const auto state = getMapState();
    lastState = state;
    const auto named = ! isNewMap;
    const auto folders = folderList.getFilesAsString();

    build.button->setEnabled (folders.isNotEmpty());
    build.label->setEnabled (folders.isNotEmpty());
    build.button->setTooltip (folders.isNotEmpty() ? "Build Map" : "Add some sample folders to analyze to build a Map.");

    const auto differs = folders != element->path.getValue().toString()
                         || fileFormatsPending.getValue().toString() != element->fileFormats.getValue().toString()
                         || static_cast<bool> (onlyDrums.pending.getValue()) != static_cast<bool> (element->onlyDrums.getValue())
                         || static_cast<bool> (hinting.pending.getValue())
                                != static_cast<bool> (element->analyzeWithFileHinting.getValue());
    if (rebuildMarker.highlighted != (state == Built && differs))
        rebuildMarker.setHighlighted (state == Built && differs);

    changesLabel.setVisible (named && changesDetected);
    showOnDiskButton->setVisible (true);
    if (card != nullptr)
        card->setVisible (state != Building);
    build.button->setVisible (state == Unbuilt);
    build.label->setVisible (state == Unbuilt);
    for (auto* c : std::initializer_list<juce::Component*> { rebuild.button.get(), rebuild.label.get(), &rebuildMarker })
        c->setVisible (named && state == Built);
    load.button->setVisible (state == Built);
    load.label->setVisible (state == Built);
    for (auto* c : std::initializer_list<juce::Component*> { resume.button.get(), resume.label.get(), cancel.button.get(),
                                                             cancel.label.get(), &percentLabel, &pausedLabel })
        c->setVisible (state == Paused);
    for (auto* c : std::initializer_list<juce::Component*> { onlyDrums.label.get(), &onlyDrums.marker, hinting.label.get(),
                                                             &hinting.marker, &folderList, &formatList })
        c->setVisible (named);
    onlyDrums.toggle->setShown (named, false);
    hinting.toggle->setShown (named, false);
    startupLabel->setVisible (state == Built);
    startupToggle->setVisible (state == Built);

    const auto editable = named && state != Paused;
    for (auto* c : std::initializer_list<juce::Component*> { &folderList, &formatList, onlyDrums.toggle.get(),
                                                             onlyDrums.label.get(), startupToggle.get(), startupLabel.get(),
                                                             hinting.toggle.get(), hinting.label.get() })
        c->setEnabled (editable);

    updateOverlay (state);
    folderList.setFindButtonVisible (state == Built);

    auto* formatTarget = state == Unbuilt ? &element->fileFormats : &fileFormatsPending;
    if (! formatList.isBoundTo (formatTarget))
        formatList.bindValue (formatTarget);
}

void LibraryCreateEditLoad::updateOverlay (MapState state)
{
    const auto fadeStep = [this] (float& alpha) { progressView.setAlpha (alpha); };

    if (state == Built && isVisible() && progressView.isVisible())
    {
        if (! static_cast<bool> (element->shouldReanalyze.getValue()))
        {
            loadMap (false);
            return;
        }
        progressFade.start (1.0f, 0.0f, fadeTime, fadeStep, [this] (float&) { progressView.setVisible (false); });
        return;
    }

    if (state == Building && isVisible() && ! progressView.isVisible())
    {
        progressView.setAlpha (0.0f);
        progressView.setVisible (true);
        progressFade.start (0.0f, 1.0f, fadeTime, fadeStep);
        return;
    }

    const auto target = state == Building ? 1.0f : 0.0f;
    if (progressFade.isRunning() && progressFade.getTargetValue() == target)
        return;
    progressFade.setValue (target);
    progressView.setAlpha (1.0f);
    progressView.setVisible (state == Building);
}

//==============================================================================
void LibraryCreateEditLoad::setMapColours (juce::Colour c1, juce::Colour c2, juce::Colour c3, bool immediately)
{
    if (immediately)
    {
        colourTween1.setValue (c1);
        colourTween2.setValue (c2);
        colourTween3.setValue (c3);
        if (card != nullptr && card->getElement() != nullptr)
        {
            card->getElement()->colour1.setValue (hexOf (c1), &ownerToken);
            card->getElement()->colour2.setValue (hexOf (c2), &ownerToken);
            card->getElement()->colour3.setValue (hexOf (c3), &ownerToken);
        }
        repaint();
        return;
    }

    const auto follow = [this] (int which)
    {
        return [this, which] (juce::Colour& colour)
        {
            if (card != nullptr && card->getElement() != nullptr)
            {
                auto* map = card->getElement();
                auto& value = which == 0 ? map->colour1 : (which == 1 ? map->colour2 : map->colour3);
                value.setValue (hexOf (colour), &ownerToken);
            }
            repaint();
        };
    };
    colourTween1.animateTo (c1, colourTime, follow (0));
    colourTween2.animateTo (c2, colourTime, follow (1));
    colourTween3.animateTo (c3, colourTime, follow (2));
}

void LibraryCreateEditLoad::stepColourCombo (int step)
{
    if (element == nullptr || colourCombos.empty())
        return;
    const auto n = static_cast<int> (colourCombos.size());
    comboIndex = (comboIndex + n + step) % n;
    const auto& combo = colourCombos[(size_t) comboIndex];
    setMapColours (combo[0], combo[1], combo[2], false);
}

std::array<juce::Colour, 3> LibraryCreateEditLoad::getShownColours() const
{
    return { colourTween1.getValue(), colourTween2.getValue(), colourTween3.getValue() };
}

void LibraryCreateEditLoad::pauseAnalysis()
{
    if (element == nullptr)
        return;
    element->analysisPause.setValue (true, &ownerToken);
    element->setAnalysisPaused (true);
    element->markModelChanged();
    updateState();
}

void LibraryCreateEditLoad::resumeAnalysis()
{
    if (element == nullptr || ! static_cast<bool> (element->analysisPause.getValue())
        || static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        return;
    element->analysisPause.setValue (false, &ownerToken);
    element->setAnalysisPaused (false);
    updateState();
}

void LibraryCreateEditLoad::cancelAnalysis()
{
    if (element == nullptr || ! static_cast<bool> (element->analysisPause.getValue())
        || static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        return;
    element->clearAnalysis();
    updateState();
}

//==============================================================================
void LibraryCreateEditLoad::positionCard()
{
    if (card == nullptr)
        return;
    const auto k = easeInOutQuad (showTween.getValue());
    const auto z = 1.0f + 0.4f * k;
    card->setSize (static_cast<int> (200.0f * z), static_cast<int> (150.0f * z));
    card->setScale (z);
    const auto sx = static_cast<int> (library.libraryFocusScreenX.getValue());
    const auto sy = static_cast<int> (library.libraryFocusScreenY.getValue());
    card->setCentrePosition (static_cast<int> (static_cast<float> (cardCentre.x - sx) * k) + sx,
                             static_cast<int> (static_cast<float> (cardCentre.y - sy) * k) + sy);
}

void LibraryCreateEditLoad::resized()
{
    layOut (showTween.getValue(), advancedTween.getValue());
}

void LibraryCreateEditLoad::layOut (float shown, float advanced)
{
    const auto& style = *Style::getInstance();
    const auto width = getWidth();
    const auto height = getHeight();
    const auto s = easeInOutQuad (shown);
    const auto a = easeInOutQuad (advanced);
    const auto f = 1.0f - s;

    const auto headerHeight = PanelHeader::headerHeight;
    header.setBounds (0, 0, width, std::max (0, headerHeight));
    leftColumn = { 0, headerHeight, columnWidth, std::max (0, height - headerHeight) };
    cardCentre = { leftColumn.getX() + columnWidth / 2, headerHeight + columnWidth / 2 };

    const auto xr = getX() + width - static_cast<int> (a * static_cast<float> (columnWidth));
    advancedColumn = { xr, headerHeight, columnWidth, std::max (0, height - headerHeight) };
    const auto left = leftColumn.getRight();
    topBand = { std::min (xr, left), headerHeight, std::max (0, xr - left), topBandHeight };
    bottomBand = { std::min (xr, left), height - bottomBandHeight, std::max (0, xr - left), bottomBandHeight };
    middleArea = { std::min (xr, left), std::min (bottomBand.getY(), topBand.getBottom()), std::max (0, xr - left),
                   std::max (0, bottomBand.getY() - topBand.getBottom()) };
    progressView.setBounds (getLocalBounds());

    header.setTopLeftPosition (0, -static_cast<int> (static_cast<float> (headerHeight) * f));
    leftColumn.setX (static_cast<int> (f * -static_cast<float> (columnWidth)));
    topBand.translate (0, -static_cast<int> (static_cast<float> (topBandHeight) * f));
    bottomBand.translate (0, static_cast<int> (static_cast<float> (bottomBandHeight) * f));
    const auto middleShift = static_cast<int> (static_cast<float> (middleArea.getWidth()) * f);
    middleArea.translate (middleShift, 0);
    advancedColumn.translate (middleShift, 0);

    showOnDiskButton->setBounds (leftColumn.getRight() - 30, leftColumn.getY() + 10, 20, 20);
    if (card != nullptr)
        positionCard();
    nameCaption.setBounds (leftColumn.getX() + 4, 230, 100, 20);
    nameLabel.setBounds (leftColumn.getX() + 8, nameCaption.getBottom() + 2, std::max (0, leftColumn.getWidth() - 16), 20);
    coloursCaption.setBounds (nameCaption.getX(), nameLabel.getBottom() + 8, nameCaption.getWidth(), nameCaption.getHeight());
    const auto middle = leftColumn.getX() + leftColumn.getWidth() / 2;
    previousColoursButton.setBounds (middle - 64, coloursCaption.getBottom() + 2, 60, style.controlHeight);
    nextColoursButton.setBounds (middle + 4, coloursCaption.getBottom() + 2, 60, style.controlHeight);

    startupToggle->setBounds (14, leftColumn.getBottom() - 18 - style.margin, 16, 16);
    {
        const auto t = startupToggle->getRight() + 4;
        const auto r = leftColumn.getRight() - 4;
        startupLabel->setBounds (std::min (t, r), startupToggle->getY(), std::max (0, r - t), 16);
    }

    bigNameLabel.setBounds (topBand.getX() + (topBand.getWidth() - 400) / 2, topBand.getY() + (topBand.getHeight() - 60) / 2,
                            400, 60);
    foldersCaption.setBounds (middleArea.getX() + 4, middleArea.getY() + 8, 200, 20);
    folderList.setBounds (middleArea.getX() + 16, foldersCaption.getBottom() + 4, std::max (0, middleArea.getWidth() - 32),
                          std::max (0, middleArea.getHeight() - (foldersCaption.getBottom() + 4) - 80));
    advancedLabel->setBounds (folderList.getRight() - 120, folderList.getBottom() - 28, 120, 20);
    advancedButton->setBounds (advancedLabel->getX() - 20, advancedLabel->getY() + advancedLabel->getHeight() / 2 - 10, 20, 20);

    {
        const auto cx = middleArea.getX() + middleArea.getWidth() / 2;
        const auto b = middleArea.getBottom() - 28;
        juce::Rectangle<int> button (cx - 35, b - 70, 70, 70), label (cx - 40, b, 80, 20), marker (cx - 42, b - 72, 84, 94);
        const auto u = button.getUnion (label).getUnion (marker);
        const auto top = folderList.getBottom() + 30;
        const auto dx = middleArea.getX() + middleArea.getWidth() / 2 - u.getWidth() / 2 - u.getX();
        const auto dy = top + std::max (0, middleArea.getBottom() - top) / 2 - u.getHeight() / 2 - u.getY();
        rebuild.button->setBounds (button.translated (dx, dy));
        rebuild.label->setBounds (label.translated (dx, dy));
        rebuildMarker.setBounds (marker.translated (dx, dy));
    }

    changesLabel.setBounds (middleArea.getX() + 8, std::min (rebuild.button->getY(), folderList.getBottom()) + 8,
                            std::max (0, middleArea.getWidth() - 16),
                            std::max (0, std::max (0, rebuild.button->getY() - folderList.getBottom()) - 16));
    const auto r = rebuild.button->getBounds().getUnion (rebuild.label->getBounds());
    percentLabel.setBounds (r.getX() - 30, r.getY(), std::max (0, r.getWidth() + 60), std::max (0, r.getHeight() - 20));
    pausedLabel.setBounds (r.getX() - 60, r.getBottom() - 30, std::max (0, r.getWidth() + 120), 30);

    const auto& column = advancedColumn;
    closeAdvancedButton->setBounds (column.getX() + 4, column.getY() + 4, 16, 16);
    fileFormatsCaption.setBounds (column.getX() + 4, closeAdvancedButton->getBottom() + 12, 100, 20);
    formatList.setBounds (column.getX() + 8, fileFormatsCaption.getBottom() + 2, std::max (0, column.getWidth() - 16), 162);
    analysisCaption.setBounds (column.getX() + 4, formatList.getBottom() + 8, 100, 20);

    auto optionTop = analysisCaption.getBottom();
    for (auto* option : { &onlyDrums, &hinting })
    {
        option->toggle->setBounds (column.getX() + 14, optionTop + 4, 16, 16);
        const auto t = option->toggle->getRight() + 4;
        const auto right = column.getRight() - 8;
        option->label->setBounds (std::min (t, right), option->toggle->getY(), std::max (0, right - t), 16);
        juce::Rectangle<int> box (column.getX() + 12, optionTop + 2, 20, 20);
        if (! option->label->getBounds().isEmpty())
            box = box.getUnion (option->label->getBounds());
        option->marker.setBounds (box.expanded (2));
        optionTop = option->toggle->getBottom();
    }

    const auto cx = bottomBand.getX() + bottomBand.getWidth() / 2;
    const auto bottom = bottomBand.getBottom();
    const juce::Rectangle<int> mainButton (cx - 35, bottom - 98, 70, 70), mainLabel (cx - 40, bottom - 28, 80, 20);
    load.button->setBounds (mainButton);
    load.label->setBounds (mainLabel);
    build.button->setBounds (mainButton);
    build.label->setBounds (mainLabel);
    resume.button->setBounds (mainButton.translated (-50, 0));
    resume.label->setBounds (mainLabel.translated (-50, 0));
    cancel.button->setBounds (mainButton.translated (50, 0));
    cancel.label->setBounds (mainLabel.translated (50, 0));
    const auto d = middleArea.getRight() - mainLabel.getRight();
    remove.button->setBounds (mainButton.getX() + 4 + d, mainButton.getY() + 12, std::max (0, mainButton.getWidth() - 24),
                              std::max (0, mainButton.getHeight() - 24));
    remove.label->setBounds (mainLabel.getX() - 8 + d, mainLabel.getY(), mainLabel.getWidth(), mainLabel.getHeight());

    // A part keeps the size it was drawn at; where a band grows meanwhile, the panel's own
    // fills show beside it.
    const auto areas = getPartAreas();
    for (size_t i = 0; i < slideParts.size(); ++i)
        slideParts[i]->setBounds (areas[i].withSize (slideParts[i]->drawnSize.x, slideParts[i]->drawnSize.y));
}

std::array<juce::Rectangle<int>, 6> LibraryCreateEditLoad::getPartAreas() const
{
    return { header.getBounds(), leftColumn, topBand, middleArea, bottomBand, advancedColumn };
}

void LibraryCreateEditLoad::captureSlideParts (bool forAdvancedColumn)
{
    // Drawn as they stand once the motion has ended; the badge and the progress view stay live above them.
    releaseSlideParts();
    const auto cardShown = card != nullptr && card->isVisible();
    const auto progressShown = progressView.isVisible();
    if (card != nullptr)
        card->setVisible (false);
    progressView.setVisible (false);
    layOut (forAdvancedColumn ? showTween.getValue() : 1.0f, forAdvancedColumn ? 1.0f : advancedTween.getValue());

    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    const auto areas = getPartAreas();
    for (size_t i = 0; i < slideParts.size(); ++i)
    {
        auto& part = *slideParts[i];
        if (areas[i].isEmpty() || ! getLocalBounds().contains (areas[i]) || (forAdvancedColumn && ! isOutsideTheBands (i)))
            continue;
        part.image = createComponentSnapshot (areas[i], true, scale).convertedToFormat (juce::Image::RGB);
        part.drawnSize = { areas[i].getWidth(), areas[i].getHeight() };
    }

    if (card != nullptr)
        card->setVisible (cardShown);
    progressView.setVisible (progressShown);

    for (auto& part : slideParts)
    {
        part->setVisible (part->image.isValid());
        part->toFront (false);
    }
    if (card != nullptr)
        card->toFront (false);
    progressView.toFront (false);
    resized();
}

void LibraryCreateEditLoad::releaseSlideParts()
{
    for (size_t i = 0; i < slideParts.size(); ++i)
        releaseSlidePart (i);
}

void LibraryCreateEditLoad::releaseSlidePart (size_t index)
{
    auto& part = *slideParts[index];
    part.setVisible (false);
    part.image = {};
    part.drawnSize = {};
}

bool LibraryCreateEditLoad::isOutsideTheBands (size_t part)
{
    return part == headerPart || part == leftColumnPart || part == advancedPart;
}

void LibraryCreateEditLoad::slideEnded()
{
    // The advanced column may still be moving on its own.
    for (size_t i = 0; i < slideParts.size(); ++i)
        if (! (advancedTween.isRunning() && isOutsideTheBands (i)))
            releaseSlidePart (i);
}

void LibraryCreateEditLoad::advancedMotionEnded()
{
    if (showTween.isRunning())
        releaseSlidePart (advancedPart);
    else
        releaseSlideParts();
}

void LibraryCreateEditLoad::SlidePart::paint (juce::Graphics& g)
{
    if (image.getBounds() == getLocalBounds())
        g.drawImageAt (image, 0, 0);
    else
        g.drawImage (image, getLocalBounds().toFloat());
}

void LibraryCreateEditLoad::paintEdgeShadow (juce::Graphics& g, juce::Rectangle<int> area, bool vertical,
                                             bool darkAtEnd, float strength) const
{
    const juce::Graphics::ScopedSaveState state (g);
    const auto dark = juce::Colours::black.withAlpha (alphaFromFraction (strength));
    const auto clear = juce::Colours::transparentBlack;
    const auto r = area.toFloat();
    const auto end = vertical ? r.getBottomLeft() : r.getTopRight();
    g.setGradientFill (juce::ColourGradient (darkAtEnd ? clear : dark, r.getTopLeft(), darkAtEnd ? dark : clear, end, false));
    g.fillRect (area);
}

void LibraryCreateEditLoad::paint (juce::Graphics& g)
{
    juce::ColourGradient gradient (colourTween3.getValue(), static_cast<float> (topBand.getX()), 0.0f,
                                   colourTween2.getValue(), static_cast<float> (topBand.getRight()), 0.0f, false);
    gradient.addColour (0.5, colourTween1.getValue());

    if (showTween.isRunning())
    {
        // The fading wash shows only between the sliding parts: blending it under their opaque
        // fills as well would double the work of every frame of the slide.
        const juce::Graphics::ScopedSaveState state (g);
        for (const auto& covered : { leftColumn, middleArea, bottomBand, advancedColumn })
            g.excludeClipRegion (covered);
        if (colourTween1.getValue().isOpaque() && colourTween2.getValue().isOpaque() && colourTween3.getValue().isOpaque())
            g.excludeClipRegion (topBand);
        g.fillAll (juce::Colour (style::colours::background::dark).withAlpha (alphaFromFraction (std::min (1.0f, 1.5f * showTween.getValue()))));
    }

    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (leftColumn);
    paintEdgeShadow (g, { leftColumn.getRight() - 20, leftColumn.getY(), 20, leftColumn.getHeight() }, false, true, 0.2f);

    g.setGradientFill (gradient);
    g.fillRect (topBand);

    g.setColour (juce::Colour (areaColour));
    g.fillRect (middleArea);
    paintEdgeShadow (g, middleArea.withHeight (20), true, false, 0.15f);

    g.setColour (juce::Colour (areaColour));
    g.fillRect (bottomBand);
    g.setGradientFill (gradient);
    g.fillRect (bottomBand.withHeight (6));
    paintEdgeShadow (g, { bottomBand.getX(), bottomBand.getY() - 20, bottomBand.getWidth(), 20 }, true, true, 0.15f);

    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (advancedColumn);
    paintEdgeShadow (g, advancedColumn.withWidth (20), false, false, 0.2f);

    drawSeparatorUnder (g, header);
}

//==============================================================================
void LibraryCreateEditLoad::mouseEnter (const juce::MouseEvent& event)
{
    const auto white = juce::Colour (style::colours::text::highlight);
    if (event.eventComponent == &nameLabel)
        setTextColour (nameLabel, white);
    else if (event.eventComponent == &bigNameLabel && nameLabel.isEditableOnSingleClick())
        setTextColour (bigNameLabel, white);
}

void LibraryCreateEditLoad::mouseExit (const juce::MouseEvent& event)
{
    const auto normal = juce::Colour (style::colours::text::primary);
    if (event.eventComponent == &nameLabel)
        setTextColour (nameLabel, normal);
    else if (event.eventComponent == &bigNameLabel)
        setTextColour (bigNameLabel, normal);
}

void LibraryCreateEditLoad::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == &bigNameLabel && nameLabel.isEditableOnSingleClick())
    {
        nameLabel.showEditor();
        setTextColour (bigNameLabel, juce::Colour (style::colours::text::primary));
    }
}

std::unique_ptr<HelpSection> LibraryCreateEditLoad::getHelpSection()
{
    using Parts = std::vector<juce::Component*>;
    auto section = std::make_unique<HelpSection> ("map_create_edit", "Map Create", this);
    const auto add = [&section] (const char* id, Parts parts) { section->addItem (std::make_unique<HelpItem> (id, parts)); };
    add ("Name", { &nameCaption, &nameLabel });
    add ("Colour", { &coloursCaption, &previousColoursButton, &nextColoursButton });
    add ("Show on disk", { showOnDiskButton.get() });
    add ("Set as startup", { startupLabel.get(), startupToggle.get() });
    add ("Sample Folders", { &foldersCaption, &folderList });
    add ("Load", { load.button.get(), load.label.get() });
    add ("Analyze", { build.button.get(), build.label.get() });
    add ("Reanalyze", { rebuild.button.get(), rebuild.label.get() });
    add ("Delete", { remove.button.get(), remove.label.get() });
    add ("Resume", { resume.button.get(), resume.label.get() });
    add ("Cancel", { cancel.button.get(), cancel.label.get() });

    auto advanced = std::make_unique<HelpSubSection> ("Advanced");
    advanced->addItem (std::make_unique<HelpItem> ("File types", Parts { &fileFormatsCaption, &formatList }));
    advanced->addItem (std::make_unique<HelpItem> (
        "Only Drum Samples", Parts { &analysisCaption, onlyDrums.label.get(), onlyDrums.toggle.get(), hinting.label.get(),
                                     hinting.toggle.get() }));
    section->addItem (std::move (advanced));
    return section;
}
} // namespace view
