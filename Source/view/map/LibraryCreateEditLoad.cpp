/*
 * Builds the panel's widgets, wires their clicks to operations on the focused map, and slides the
 * panel in or out as the library's focus changes. The constructor creates the widgets, then
 * subscribes to them and to the focus, and finally shows whatever the focus already names, so
 * nothing is wired before it exists. A focus change ends in setElement(), and the button handlers
 * act on the element bound there, returning early while it is null. Motion is held in tweens whose
 * steps call resized() and repaint(), while images of the panel's parts stand in for the widgets.
 * Handlers that change the analysis finish with updateState() to bring the controls back in line
 * with the map.
 */
#include "LibraryCreateEditLoad.h"

#include "LibraryElement.h"
#include "LibraryIcons.h"
#include "model/Application.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapFolderRelocation.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
// The first two are speeds, passed to animateToAtSpeed(), so a motion turned round half way has
// only half the distance to cover. colourTime goes to animateTo() and is the same however far
// apart the colours are.
constexpr float slideSpeed = 2.5f;
constexpr float advancedSpeed = 1.0f / 0.3f;
constexpr float colourTime = 0.5f;
// The set has no slash, backslash, colon or double quote, so a name typed into the editor cannot
// contain a path separator. It restricts the editor only, not text set from code.
const juce::String nameCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_.!$%&(){}[]=+ '~");
constexpr int maximumNameLength = 26;

// The colour is stored as ARGB hex text without a prefix: opaque red gives "ffff0000". Widening to
// 64 bits first keeps the unsigned value positive. Leading zeros are not written, so a colour with
// a low alpha gives fewer than eight digits.
juce::String hexOf (juce::Colour colour) { return juce::String::toHexString ((juce::int64) colour.getARGB()); }

std::unique_ptr<juce::Drawable> filled (EmbeddedIcon which) { return makeFilledIcon (which); }

// Sets the text without a notification, so preparing a label does not run the handlers meant for
// user edits. Returns the same label so that calls can be chained.
juce::Label& styleLabel (juce::Label& label, const juce::String& text, juce::uint32 colour, const juce::Font& font,
                         juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    style::styleLabel (label, font, juce::Colour (colour), justification);
    return label;
}

// Compares before setting, so that hovering over a label which already has the colour causes no
// redraw. That matters for the big name, whose blurred shadow is costly to draw.
void setTextColour (juce::Label& label, juce::Colour colour)
{
    if (label.findColour (juce::Label::textColourId) != colour)
        label.setColour (juce::Label::textColourId, colour);
}
} // namespace

// The two lambdas capture this while later members are still unbuilt, which works because they
// only run on a later click or detector result.
LibraryCreateEditLoad::LibraryCreateEditLoad (model::Application& applicationToUse, model::Library& libraryToUse,
                                              model::BrowserModel& browser, model::Settings& settingsToUse)
    : application (applicationToUse), library (libraryToUse), browserModel (browser), settings (settingsToUse),
      header ("Map Create/Edit", [this] { close(); }),
      changeDetector ([this] (model::MapDataChangeDetector::ModifiedCheckResult result)
                      {
                          // Any result other than Modified counts as no changes. The flag is
                          // stored even without a bound map, but the controls are refreshed only
                          // when there is one to describe.
                          changesDetected = result == model::MapDataChangeDetector::ModifiedCheckResult::Modified;
                          if (element != nullptr)
                              updateState();
                      })
{
    setName ("Map create/edit/load panel");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    createWidgets();
    subscribeWidgets();
    // The subscription carries ownerToken, the same token close() passes when it writes the focus.
    // close() therefore calls showForLibraryFocus() itself instead of relying on this callback.
    library.libraryFocus.addCallback (widgetHandles, [this] (juce::var&) { showForLibraryFocus (false); }, &ownerToken);
    // The focus may have been set before this panel existed, and no callback would report that, so
    // the present value is shown at once and without a slide.
    showForLibraryFocus (true);
}

LibraryCreateEditLoad::~LibraryCreateEditLoad()
{
    nameLabel.removeMouseListener (this);
    bigNameLabel.removeMouseListener (this);
    // The save comes before any unbinding, while the element and the widgets holding its values
    // are still connected. Its returned message is dropped, since the panel is going away and has
    // nowhere to show it.
    if (element != nullptr)
        saveMap();
    // Bindings and subscriptions are released by hand, before member destruction begins, so that
    // no callback capturing this can reach a half-destroyed panel.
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
    // The label is built on a reference to the button, so the button has to exist first and must
    // outlive it. Both are added hidden, and the caller or a later state update decides when they
    // appear. The caption serves as the button's accessible title as well as the visible text.
    CaptionedButton made;
    made.button = std::make_unique<IconButton> (std::move (icon), tooltip);
    made.button->setTitle (caption);
    // A padding of zero leaves the button's own padding untouched instead of installing an empty
    // one.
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
    // An earlier label would still refer to the toggle that the next statement replaces, so it is
    // destroyed first.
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

// Child order is also paint order here: widgets added later lie in front. Those that depend on the
// map's state are added with addChildComponent() and stay hidden for now, while the permanent ones
// are made visible directly. Labels tied to a button are created after that button.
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
    // A label creates a fresh text editor each time editing starts, so the length limit and
    // character set have to be applied on every opening.
    nameLabel.onEditorShow = [this]
    {
        if (auto* editor = nameLabel.getCurrentTextEditor())
            editor->setInputRestrictions (maximumNameLength, nameCharacters);
    };
    // Mouse events on the label also reach this panel, which changes the text colour on hover. The
    // false leaves out events from the label's own children, such as its open editor.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    styleLabel (coloursCaption, "Colours", style::colours::text::dim, style::fonts::panel (16.0f), juce::Justification::bottomLeft);
    addAndMakeVisible (coloursCaption);
    const Button::Colours comboColours { juce::Colour (style::colours::outline::normal), juce::Colour(), juce::Colour (style::colours::background::control), juce::Colour (style::colours::text::primary),
                                         juce::Colour(), juce::Colour (style::colours::text::primary) };
    auto rightArrow = filled (EmbeddedIcon::arrowLeft);
    // The right arrow is the left one mirrored about its own centre, so it stays in the same
    // place: in a drawing from 0 to 10 the centre is 5, and a point at x = 2 moves to 8. An icon
    // that could not be made is null and is passed on as it is.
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
    // The big name is a second way into the name editor: mouseUp() opens the editor of nameLabel
    // when this label is clicked.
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
    // Not toggleable, because whether the column is open is held in advancedTween. A toggle state
    // of its own could disagree with it when the column is closed by another route.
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
    // The percentage and the paused text may lie over other controls, so they let clicks through
    // to what is beneath them.
    percentLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (percentLabel);
    styleLabel (pausedLabel, "Analysis Paused", style::colours::text::primary, style::fonts::main (21.6f), juce::Justification::centredBottom);
    pausedLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (pausedLabel);

    load = makeCaptionedButton (makeLibraryIcon (LibraryIcon::load), "Load the map", "Load", 0.0f);
    build = makeCaptionedButton (makeLibraryIcon (LibraryIcon::build), "Build Map", "Build Map", 0.15f);
    // The shift key mentioned in the tooltip is read in the click handler, which passes it to
    // rebuildMap() as the full rescan flag.
    rebuild = makeCaptionedButton (makeLibraryIcon (LibraryIcon::build),
                                   "Will skip already analyzed files. To force full rescan hold <shift> when clicking.",
                                   "Rebuild Map", 0.15f);
    addChildComponent (rebuildMarker);
    remove = makeCaptionedButton (makeLibraryIcon (LibraryIcon::bin), "Delete this Map", "Delete", 0.0f);
    // makeCaptionedButton() leaves its pair hidden. Deleting is offered from the start, so this
    // pair is switched on here, while the other captioned buttons remain hidden.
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

    // The slide images are added after the controls so that they cover them during a motion. The
    // progress view follows them and so lies in front of everything added here.
    for (auto& part : slideParts)
    {
        part = std::make_unique<SlidePart>();
        addChildComponent (*part);
    }

    addChildComponent (progressView);
}

void LibraryCreateEditLoad::subscribeWidgets()
{
    // Running in the background just closes the panel: close() neither stops nor saves a map whose
    // analysis is running unpaused. Stopping only pauses, so the user can still choose between
    // resuming and cancelling.
    progressView.addOnRunInBackground (widgetHandles, [this] { close(); }, &ownerToken);
    progressView.addOnStop (widgetHandles, [this] { pauseAnalysis(); }, &ownerToken);
    showOnDiskButton->addOnClick (widgetHandles, [this] (bool clicked) { showOnDisk (clicked); });
    nextColoursButton.addOnClick (widgetHandles, [this] (bool) { stepColourCombo (1); });
    previousColoursButton.addOnClick (widgetHandles, [this] (bool) { stepColourCombo (-1); });
    startupToggle->addOnClick (widgetHandles, [this] (bool on) { setStartupMap (on); });
    // The gear button reverses the column whichever way it is going, while the column's own close
    // button only ever sends it to zero.
    advancedButton->addOnClick (widgetHandles, [this] (bool) { toggleAdvanced(); });
    closeAdvancedButton->addOnClick (widgetHandles, [this] (bool) { animateAdvanced (0.0f); });
    rebuild.button->addOnClick (widgetHandles,
                                [this] (bool)
                                {
                                    if (element == nullptr)
                                        return;
                                    // Only a finished analysis, with progress at exactly 1.0, can
                                    // be rebuilt; at 0.99 the click does no more than refresh the
                                    // controls. The modifier is read now, at the click, since it
                                    // may be released before the work starts.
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
                                  // Building starts only from an untouched map: progress exactly
                                  // 0.0 and no analysis running. The second test is needed because
                                  // a run that has just begun can still report 0.0, and a second
                                  // click would start it again.
                                  if (static_cast<double> (element->analysisProgress.getValue()) == 0.0
                                      && ! static_cast<bool> (element->analysisRunning.getValue()))
                                      buildMap();
                                  updateState();
                              });
    remove.button->addOnClick (widgetHandles, [this] (bool) { askDeleteMap(); });
    // The first callback moves one folder and returns true when relocateMapFolder() gives no error
    // message. Paths are passed with forward slashes, so "D:\Kits\Kicks" becomes "D:/Kits/Kicks".
    // The second copies the list's folders into the map's path and then saves, in that order, so
    // the saved map includes the new folders.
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
    // The focus is an index into the library's maps, and a value outside the list means no map.
    // With three maps, 2 selects the last one, while -1 and 3 both give null and hide the panel.
    const auto focus = static_cast<int> (library.libraryFocus.getValue());
    const auto maps = library.getChildrenOfType<model::LibraryElement>();
    auto* focused = focus >= 0 && focus < static_cast<int> (maps.size()) ? maps[(size_t) focus] : nullptr;

    if (immediately)
    {
        // No motion follows, so images left from an interrupted slide are dropped; otherwise they
        // would keep covering the real widgets.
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
        // The panel's bounds have not changed, so JUCE would not call resized() by itself, yet the
        // layout depends on the tween value just set.
        resized();
        repaint();
        return;
    }

    // The tween's value is not used here because the layout reads it from the tween itself. Both
    // the slide in and the slide out share this step.
    const auto step = [this] (float&)
    {
        resized();
        repaint();
    };

    if (focused != nullptr)
    {
        // The map is bound before the parts are captured, so that the moving images show the new
        // map and not the previous one. Taking the front with true also asks for keyboard focus,
        // which a component can only take once it is showing.
        setElement (focused);
        setVisible (true);
        toFront (true);
        captureSlideParts (false);
        showTween.animateToAtSpeed (1.0f, slideSpeed, step, [this] (float&) { slideEnded(); });
        return;
    }

    captureSlideParts (false);
    // While sliding out, the panel keeps its map so that it does not turn blank on the way. Only
    // at the end are the images released, the map unbound and the panel hidden and sent behind its
    // siblings.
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
        // A paused analysis is ended on closing, but a running one is left to continue. The
        // running flag is tested after this stop, so a map whose analysis has just ended can still
        // be saved below.
        if (static_cast<bool> (element->analysisPause.getValue()))
            element->stopAnalysis();
        if (! static_cast<bool> (element->analysisRunning.getValue()))
            showError (saveMap());
    }

    // The advanced column closes along with the panel, so the next map does not open with it
    // showing. At zero there is nothing to move.
    if (advancedTween.getValue() > 0.0f)
        animateAdvanced (0.0f);

    // Clearing the focus lets other listeners know that no map is selected. The slide out is then
    // started directly.
    library.libraryFocus.setValue (-1, &ownerToken);
    showForLibraryFocus (false);
}

void LibraryCreateEditLoad::toggleAdvanced()
{
    // During a motion the target is flipped: a column opening towards 1 turns back to 0 even if it
    // has only reached 0.4. At rest, a fully open column closes and anything else opens.
    const auto target = advancedTween.isRunning() ? 1.0f - advancedTween.getTargetValue()
                                                  : (advancedTween.getValue() == 1.0f ? 0.0f : 1.0f);
    animateAdvanced (target);
}

void LibraryCreateEditLoad::animateAdvanced (float target)
{
    // The column's content only moves and the left column and header stay: they are placed as
    // images, while the bands beside the column are laid out anew.
    captureSlideParts (true);
    // The steps lay the panel out again because the space left for the bands changes with the
    // column's width. advancedMotionEnded() runs once the target is reached.
    advancedTween.animateToAtSpeed (target, advancedSpeed,
                                    [this] (float&)
                                    {
                                        resized();
                                        repaint();
                                    },
                                    [this] (float&) { advancedMotionEnded(); });
}

//==============================================================================
void LibraryCreateEditLoad::setMapColours (juce::Colour c1, juce::Colour c2, juce::Colour c3, bool immediately)
{
    // The immediate path sets the tweens as well as the map, so that a later animation starts from
    // these colours. The values go to the map shown by the card, and without a card only the
    // tweens change.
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

    // Makes the step for one of the three colours. The returned lambda copies the index, since it
    // runs long after this function has returned, and it looks the card up again on each frame
    // because the card may have been replaced or removed meanwhile. The map thus receives the
    // intermediate colours too and ends on the chosen one.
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
    // Adding n before the remainder keeps the index from going negative: with 5 combos, stepping
    // back from 0 gives (0 + 5 - 1) % 5 = 4, and stepping on from 4 gives 10 % 5 = 0. This holds
    // for steps down to -n.
    comboIndex = (comboIndex + n + step) % n;
    const auto& combo = colourCombos[(size_t) comboIndex];
    setMapColours (combo[0], combo[1], combo[2], false);
}

// These are the colours on screen at this moment, so during a change they lie between the old
// combo and the new one.
std::array<juce::Colour, 3> LibraryCreateEditLoad::getShownColours() const
{
    return { colourTween1.getValue(), colourTween2.getValue(), colourTween3.getValue() };
}

void LibraryCreateEditLoad::pauseAnalysis()
{
    if (element == nullptr)
        return;
    // The pause is recorded in the map's observable value and also passed on through
    // setAnalysisPaused(). resumeAnalysis() reverses both, and the two have to stay in agreement.
    element->analysisPause.setValue (true, &ownerToken);
    element->setAnalysisPaused (true);
    element->markModelChanged();
    updateState();
}

void LibraryCreateEditLoad::resumeAnalysis()
{
    // Resuming needs a paused analysis that has made some progress. At exactly 0.0 there is
    // nothing to continue, and the call has no effect.
    if (element == nullptr || ! static_cast<bool> (element->analysisPause.getValue())
        || static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        return;
    element->analysisPause.setValue (false, &ownerToken);
    element->setAnalysisPaused (false);
    updateState();
}

void LibraryCreateEditLoad::cancelAnalysis()
{
    // Cancelling is possible only from the paused state, under the same conditions as resuming, so
    // a running analysis must be paused first.
    if (element == nullptr || ! static_cast<bool> (element->analysisPause.getValue())
        || static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        return;
    element->clearAnalysis();
    updateState();
}

//==============================================================================
void LibraryCreateEditLoad::mouseEnter (const juce::MouseEvent& event)
{
    // The big name lights up only when the name can be edited, since only then does clicking it do
    // anything. The small label has no such test.
    const auto white = juce::Colour (style::colours::text::highlight);
    if (event.eventComponent == &nameLabel)
        setTextColour (nameLabel, white);
    else if (event.eventComponent == &bigNameLabel && nameLabel.isEditableOnSingleClick())
        setTextColour (bigNameLabel, white);
}

void LibraryCreateEditLoad::mouseExit (const juce::MouseEvent& event)
{
    // The normal colour returns without asking whether the name is editable, because that may have
    // changed while the mouse was over the label, which would otherwise stay highlighted.
    const auto normal = juce::Colour (style::colours::text::primary);
    if (event.eventComponent == &nameLabel)
        setTextColour (nameLabel, normal);
    else if (event.eventComponent == &bigNameLabel)
        setTextColour (bigNameLabel, normal);
}

void LibraryCreateEditLoad::mouseUp (const juce::MouseEvent& event)
{
    // Only the big name is handled here, as the small label opens its own editor on a click. The
    // highlight is removed at once instead of waiting for the mouse to leave.
    if (event.eventComponent == &bigNameLabel && nameLabel.isEditableOnSingleClick())
    {
        nameLabel.showEditor();
        setTextColour (bigNameLabel, juce::Colour (style::colours::text::primary));
    }
}

std::unique_ptr<HelpSection> LibraryCreateEditLoad::getHelpSection()
{
    using Parts = std::vector<juce::Component*>;
    // The items are given plain pointers to widgets this panel owns, so createWidgets() must have
    // run and the panel must stay alive while the help refers to them. A caption and its control
    // share one item so that they are explained together.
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
    // One item covers both analysis check boxes, the drum filter and the name hints, together with
    // the caption above them.
    advanced->addItem (std::make_unique<HelpItem> (
        "Only Drum Samples", Parts { &analysisCaption, onlyDrums.label.get(), onlyDrums.toggle.get(), hinting.label.get(),
                                     hinting.toggle.get() }));
    section->addItem (std::move (advanced));
    return section;
}
} // namespace view
