/*
 * Ties the panel to the map it presents and derives from that map which controls show, which are
 * enabled and which are marked as changed. setElement drops the previous map's callbacks, builds
 * the card and the colour choices, then registers callbacks that mostly lead to updateState.
 * Options and file formats exist twice, as the value stored in the map and as a pending value in
 * the panel, so a change to a built map can be marked until a rebuild. updateState works out the
 * state afresh and passes it to updateOverlay, which can load a map that has just been built.
 */
#include "LibraryCreateEditLoad.h"
#include "model/map/MapSampleDeletion.h"

#include "LibraryElement.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapColourScheme.h"
#include "model/Settings.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <algorithm>
#include <random>

// How the panel follows the map it presents: its values, pending options and state.

namespace view
{
namespace
{
constexpr float fadeTime = 0.3f;
const juce::String nullIdentity = juce::String::repeatedString ("0", 30);

// The text is read as hexadecimal ARGB, so the top two of eight digits are the alpha: "ff373a43"
// is opaque, while "373a43" without them gives alpha 0, a fully transparent colour.
juce::Colour colourOf (const data::DataValue& value)
{
    return juce::Colour (value.getValue().toString().getHexValue32());
}
} // namespace

// Switches the panel to another map, or to none with nullptr. Presenting the same map again
// returns early, which keeps its pending edits and callbacks as they are.
void LibraryCreateEditLoad::setElement (model::LibraryElement* newElement)
{
    if (newElement == element)
        return;

    element = newElement;
    changesDetected = false;
    lastState = 0;
    // Both sets of callbacks go before anything new is bound. The pending ones belong to values of
    // the panel itself, yet they capture references into the old map, so they may not outlive this
    // switch either.
    elementHandles.clear();
    pendingHandles.clear();

    // With no map there is nothing to follow, so the panel is reset by hand: updateState returns
    // at once for a null element and would clear none of this. The format list has to be unbound
    // here because it may still be bound to the fileFormats value of the map just left.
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
    // Kept below the progress view so that the overlay covers the card during a build.
    card->toBehind (&progressView);

    // Entry 0 holds the map's own colours and the shuffled default schemes follow, so the index
    // starts on what the map already uses and the order of the suggestions differs from one
    // opening to the next.
    colourCombos.clear();
    colourCombos.push_back ({ colourOf (element->colour1), colourOf (element->colour2), colourOf (element->colour3) });
    auto schemes = model::getDefaultMapColourSchemes();
    std::random_device device;
    std::shuffle (schemes.begin(), schemes.end(), std::mt19937 (device()));
    for (const auto& scheme : schemes)
        colourCombos.push_back ({ juce::Colour (scheme.first), juce::Colour (scheme.second), juce::Colour (scheme.third) });
    comboIndex = 0;
    setMapColours (colourCombos[0][0], colourCombos[0][1], colourCombos[0][2], true);

    // Has to come after the card exists, since it overrides the card's display-only setting, and
    // before startChangeDetection and updateState, which both read isNewMap.
    setNewMapMode (element->uuid.getValue().toString().startsWith (nullIdentity));
    nameLabel.onTextChange = [this] { onNameEdited(); };

    bindElementValues();
    startChangeDetection();
    // The second test matters for a map without a resource path: an unset startup setting would
    // equal its empty path and switch the toggle on.
    startupToggle->setToggleState (settings.mapStartup.getValue().toString() == element->getResourcePath().toString()
                                       && element->getResourcePath().toString().isNotEmpty(),
                                   true, false);

    // A change to the stored formats overwrites the pending ones, so the two agree again and the
    // marker goes out. The reverse does not happen here: a pending edit leaves the map untouched.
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
    // The new card has no bounds yet, and positionCard skipped it while it was null, so the layout
    // is run again.
    resized();
}

// A new map cannot be renamed, recoloured or removed from the panel, while its card stops being
// display-only. An existing map gets the opposite. The card may be null here, the buttons may not.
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

// Registers what follows the map's own values and the folder list. The callbacks read element when
// they run, not when they are registered, and they are held in elementHandles so that the next
// setElement drops them together.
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
                                               // The cast truncates instead of rounding, so 0.999
                                               // reads 99% and 100% appears no sooner than progress
                                               // reaches 1.
                                               percentLabel.setText (juce::String (static_cast<int> (progress * 100.0)) + "%",
                                                                     juce::dontSendNotification);
                                               // Progress changes often during an analysis.
                                               // Comparing with the state of the last refresh
                                               // limits the full update to the moments when the map
                                               // moves from one state to another.
                                               if (getMapState() != lastState)
                                                   updateState();
                                           },
                                           &ownerToken);
    element->analysisRunning.addCallback (elementHandles, [this] (juce::var&) { updateState(); }, &ownerToken);
    // The three colours share one handler that reads them together, so a change to one passes the
    // complete set to the progress view.
    for (auto* value : { &element->colour1, &element->colour2, &element->colour3 })
        value->addCallback (elementHandles,
                            [this] (juce::var&)
                            {
                                progressView.setColours (colourOf (element->colour1), colourOf (element->colour2),
                                                         colourOf (element->colour3));
                            },
                            &ownerToken);

    folderList.setVisible (true);
    // Only folders picked here count as chosen on this computer: a map file's own folders may
    // come from anyone, and sample files are deleted only inside chosen ones.
    folderList.addOnFoldersChosen (
        elementHandles,
        [this] (std::vector<juce::File>& chosen)
        {
            juce::StringArray paths;
            for (const auto& folder : chosen)
                paths.add (folder.getFullPathName());
            settings.mapSampleFolders.setValue (model::addChosenMapFolders (settings.mapSampleFolders.getValue().toString(), paths),
                                                &ownerToken);
        },
        &ownerToken);
    folderList.addOnFilesChanged (
        elementHandles,
        [this] (std::vector<juce::File>& files)
        {
            updateState();
            // The folder that holds the first entry is remembered, not the entry itself: for
            // /samples/kicks that is /samples.
            if (! files.empty())
                folderList.setLastFolder (files.front().getParentDirectory().getFullPathName());
            // Before an analysis has made progress there is no result the list could differ from,
            // so the marker is left alone.
            if (static_cast<double> (element->analysisProgress.getValue()) > 0.0)
                folderList.setHighlighted (folderList.getFilesAsString() != element->path.getValue().toString());
        },
        &ownerToken);
    element->path.addCallback (elementHandles,
                               [this] (juce::var& value)
                               {
                                   // The stored path wins: whatever was in the list is dropped
                                   // before the stored folders are put in, including picks that
                                   // had not been built yet.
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
                                               // The flag is true at exactly 0 and 1, the two ends
                                               // of an analysis; a value such as 0.5 passes false.
                                               progressView.setProgress (progress, progress == 0.0f || progress == 1.0f);
                                           },
                                           &ownerToken);
    element->analysisProgressMessage.addCallback (
        elementHandles, [this] (juce::var& value) { progressView.setMessage (value.toString()); }, &ownerToken);
}

// Links one option's toggle, its pending value and the value stored in the map. A stored change
// moves the toggle and the pending value, and a pending change moves the marker. The lambdas hold
// option and stored by reference, so both must live until the two handle sets are cleared.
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
    // Registered in pendingHandles, since the watched value belongs to the panel while stored
    // belongs to the current map. Left in place after a switch, it would compare against the
    // previous map.
    option.pending.addCallback (pendingHandles,
                                [this, &option, &stored] (juce::var& value)
                                {
                                    option.marker.setHighlighted (static_cast<bool> (value) != static_cast<bool> (stored.getValue()));
                                    if (element != nullptr)
                                        updateState();
                                },
                                &ownerToken);
}

// Decides whether a click takes effect at once or waits for a rebuild. On a map with progress 0
// the stored value follows the click and no marker shows. On a built map where stored is false,
// clicking on makes pending true and leaves stored false, so the marker lights and updateState
// sees a difference.
void LibraryCreateEditLoad::optionClicked (Option& option, data::DataValue& stored, bool on)
{
    if (element == nullptr)
        return;
    if (static_cast<double> (element->analysisProgress.getValue()) == 0.0)
        stored.setValue (on, &ownerToken);
    // Comes after the stored value is written, because the pending callback compares the two and
    // would otherwise see a difference that is about to vanish.
    option.pending.setValue (on, nullptr);
}

// Looks for changes in the sample folders since the last analysis. It stops a search still running
// first, as that one may concern the previous map, and starts again only for an existing map whose
// progress is exactly 1.
void LibraryCreateEditLoad::startChangeDetection()
{
    changeDetector.stop();
    changesLabel.setVisible (false);
    if (isNewMap || static_cast<double> (element->analysisProgress.getValue()) != 1.0)
        return;

    const auto date = element->analysisDate.getValue().toString();
    // A map without a date gets 0 milliseconds, the start of 1970, as its reference, which is
    // earlier than practically any sample file.
    const auto reference = date.isEmpty() ? juce::int64 (0) : juce::Time::fromISO8601 (date).toMilliseconds();
    changeDetector.start (reference, splitFolders (element->path.getValue().toString()),
                          juce::StringArray::fromTokens (element->fileFormats.getValue().toString(), ",", {}));
}

// Splits at semicolons outside double quotes, so a folder name may contain one itself: "/a;b";/c
// gives /a;b and /c.
juce::StringArray LibraryCreateEditLoad::splitFolders (const juce::String& path)
{
    auto folders = juce::StringArray::fromTokens (path, ";", "\"");
    // The split keeps the quotes on each token, so they are taken off here. Empty entries are
    // removed afterwards, which also catches a pair of quotes with nothing between them and a
    // trailing semicolon.
    for (auto& folder : folders)
        folder = folder.unquoted();
    folders.removeEmptyStrings();
    return folders;
}

//==============================================================================
void LibraryCreateEditLoad::updateState()
{
    // Brings the controls in line with the map's state and may be called at any time, since it
    // recomputes from current values. Callbacks can fire while no map is set, hence the test.
    if (element == nullptr)
        return;

    const auto state = getMapState();
    // Stored so that the progress callback can tell whether this refresh is still up to date.
    lastState = state;
    const auto named = ! isNewMap;
    const auto folders = folderList.getFilesAsString();

    build.button->setEnabled (folders.isNotEmpty());
    build.label->setEnabled (folders.isNotEmpty());
    build.button->setTooltip (folders.isNotEmpty() ? "Build Map" : "Add some sample folders to analyze to build a Map.");

    // True when what the panel shows would analyse something other than what the map stores. A
    // single differing setting is enough, but it is acted on only in the Built state, where a
    // rebuild can be offered.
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
    // A new map that has reached Built offers loading but no rebuild, because named is false for
    // it.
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

    // While paused, folders, formats and options are locked, so the settings cannot drift between
    // the part already analysed and the part still to come after resuming.
    const auto editable = named && state != Paused;
    for (auto* c : std::initializer_list<juce::Component*> { &folderList, &formatList, onlyDrums.toggle.get(),
                                                             onlyDrums.label.get(), startupToggle.get(), startupLabel.get(),
                                                             hinting.toggle.get(), hinting.label.get() })
        c->setEnabled (editable);

    updateOverlay (state);
    folderList.setFindButtonVisible (state == Built);

    // The same rule as for a clicked option: an unbuilt map is edited directly, while in other
    // states edits go to the pending copy and wait for a rebuild. Rebinding is skipped when the
    // target is unchanged, as this runs on many small updates.
    auto* formatTarget = state == Unbuilt ? &element->fileFormats : &fileFormatsPending;
    if (! formatList.isBoundTo (formatTarget))
        formatList.bindValue (formatTarget);
}

// Handles three cases in order: a build that ended under a visible overlay, a build that started
// without one, and the rest, where the overlay is set without a fade.
void LibraryCreateEditLoad::updateOverlay (MapState state)
{
    const auto fadeStep = [this] (float& alpha) { progressView.setAlpha (alpha); };

    if (state == Built && isVisible() && progressView.isVisible())
    {
        // A new map opens by itself right away: what the build left out is said over it.
        const auto leftOut = element->analysisProgressMessage.getValue().toString();
        // The message does not hold up the opening: the callback is empty, and if no dialog is
        // found the map still loads.
        if (leftOut.isNotEmpty())
            if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
                dialog->show ({ "Map built", leftOut + ".", ConfirmationDialog::okButtons(), 0 }, [] (int) {});

        // The map opens straight away unless it is flagged for reanalysis, in which case the panel
        // stays and the overlay fades out, hidden only once the fade has finished.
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
        // Made transparent before it becomes visible, so that it does not flash at full strength
        // ahead of the fade.
        progressView.setAlpha (0.0f);
        progressView.setVisible (true);
        progressFade.start (0.0f, 1.0f, fadeTime, fadeStep);
        return;
    }

    // A fade already heading for the right end is left to finish. Without this, the next
    // updateState, perhaps one frame later, would cut it short. The targets are just 0 and 1, so
    // comparing the floats directly works.
    const auto target = state == Building ? 1.0f : 0.0f;
    if (progressFade.isRunning() && progressFade.getTargetValue() == target)
        return;
    progressFade.setValue (target);
    // A fade that was cut off can leave the view half transparent, so full opacity is restored
    // even when the view is about to be hidden.
    progressView.setAlpha (1.0f);
    progressView.setVisible (state == Building);
}
} // namespace view
