// The search for a pad's missing sample file, as the panel asks for it and shows it: part of
// DrumSampleDetailsView.

#include "DrumSampleDetailsView.h"

#include "model/DrumKit.h"
#include "model/Sample.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
// The length is tested after a whole file name has been added, so this is the point at which a
// line is closed, not its greatest width: a closed line has 80 characters or more.
constexpr int maximumLineLength = 79;
constexpr int maximumOverflowLines = 3;
} // namespace

bool DrumSampleDetailsView::makeMissingSampleEntry (const model::ResourcePath& location, int padIndex, MissingSample& entry)
{
    return model::MissingSample::makeEntry (location, padIndex, entry);
}

// Offers the relocate button only for a single selected sample whose path yields a missing entry.
// The pad index of -1 is enough here, as only the entry's file name is used.
void DrumSampleDetailsView::updateRelocateButton()
{
    auto show = false;
    if (selectedSamples.size() == 1)
    {
        MissingSample entry;
        const model::ResourcePath location (selectedSamples.front()->samplePath.getValue().toString());
        if (makeMissingSampleEntry (location, -1, entry))
        {
            relocateButton->setTooltip ("Relocate missing sample file: " + entry.fileName);
            show = true;
        }
    }
    // The tooltip is already set by now, so moving from one missing sample to another renames it
    // although the button stays visible. The panel is laid out again only when the visibility
    // flips.
    if (show == relocateButton->isVisible())
        return;
    relocateButton->setVisible (show);
    resized();
}

// Searches at once when no other pad has a missing sample, and otherwise asks first whether to
// include the others. With several samples selected, or one that is not missing, nothing happens.
void DrumSampleDetailsView::relocateMissingSample()
{
    if (selectedSamples.size() != 1)
        return;

    auto* selected = selectedSamples.front();
    MissingSample own;
    if (! makeMissingSampleEntry (model::ResourcePath (selected->samplePath.getValue().toString()), padIndexOf (*selected), own))
        return;
    const auto others = model::MissingSampleSearch::findMissingPads (getKit(), own.padIndex);

    if (others.empty())
    {
        searchForMissingSamples ({ own });
        return;
    }

    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    ConfirmationDialog::Options options;
    options.title = "Search for missing samples...";
    options.message = "There are (" + juce::String ((int) others.size()) + ") other Drum Kit samples missing.\n"
                      + "Would you like to search and replace them all?";
    options.buttons = { { "This sample only", nullptr, {} }, { "All missing samples", nullptr, {} } };
    // The answer comes later, when the panel may be gone, so the callback holds a SafePointer and
    // its own copies of the entries. Results 0 and 1 follow the order of the buttons above; any
    // other result starts no search.
    dialog->show (options, [safeThis = juce::Component::SafePointer<DrumSampleDetailsView> (this), own, others] (int result)
                  {
                      auto* panel = safeThis.getComponent();
                      if (panel == nullptr || (result != 0 && result != 1))
                          return;
                      auto entries = std::vector<MissingSample> { own };
                      if (result == 1)
                          entries.insert (entries.end(), others.begin(), others.end());
                      panel->searchForMissingSamples (entries);
                  });
}

// Both ways of choosing a folder end in startSearch, which copies the entries because the choice
// may arrive long after this method has returned.
void DrumSampleDetailsView::searchForMissingSamples (std::vector<MissingSample> entries)
{
    auto startSearch = [safeThis = juce::Component::SafePointer<DrumSampleDetailsView> (this), entries] (const juce::File& folder)
    {
        // A cancelled choice arrives as an empty file and ends here, before the dialog turns busy.
        auto* panel = safeThis.getComponent();
        if (panel == nullptr || folder == juce::File() || ! folder.isDirectory())
            return;

        auto* dialog = ConfirmationDialogOwner::findDialog (panel);
        if (dialog == nullptr)
            return;

        // First, as it cancels a walk still running; that walk keeps its own state.
        dialog->showBusy ("Searching for Samples...", [panel] { panel->cancelSearch(); });

        panel->search.start (folder, entries, [panel] (const MissingSampleSearch& finished) { panel->onSearchFinished (finished); });
    };

    if (folderChooser != nullptr)
    {
        folderChooser (std::move (startSearch));
        return;
    }

    // The chooser belongs to this panel and goes with it, its callback unanswered.
    chooser = std::make_unique<juce::FileChooser> ("Select folder to start searching from...", juce::File(), "*");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [startSearch] (const juce::FileChooser& fc) { startSearch (fc.getResult()); });
}

void DrumSampleDetailsView::cancelSearch()
{
    search.cancel();
}

// Ends the busy state first, because applyRelocatedSamples may show its own message in the same
// dialog.
void DrumSampleDetailsView::onSearchFinished (const MissingSampleSearch& finished)
{
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->endBusy();
    applyRelocatedSamples (finished.foundSamples, finished.missingSamples);
}

// The found samples are applied even if others are still missing; the message about the rest
// follows only when there are some.
void DrumSampleDetailsView::applyRelocatedSamples (const std::vector<MissingSample>& found, const std::vector<MissingSample>& missing)
{
    model::MissingSampleSearch::relocateFound (getKit(), getUndoManager(), found);

    if (missing.empty())
        return;
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->show ({ makeNotFoundTitle (missing), makeNotFoundMessage (missing), ConfirmationDialog::okButtons(), 0 }, [] (int) {});
}

juce::String DrumSampleDetailsView::makeNotFoundTitle (const std::vector<MissingSample>& missing)
{
    const auto count = (int) missing.size();
    return juce::String (count) + " sample" + (count >= 2 ? "s" : "") + " not found";
}

// Joins the names with commas and breaks lines only between names. With names of 30 characters the
// line grows to 31, 63 and then 95, so it closes after the third name; the ninth name closes the
// third line, which ends in "..." and drops the rest.
juce::String DrumSampleDetailsView::makeNotFoundMessage (const std::vector<MissingSample>& missing)
{
    juce::String message, line;
    auto overflowLines = 0;
    for (size_t i = 0; i < missing.size(); ++i)
    {
        if (line.isNotEmpty())
            line << " ";
        line << missing[i].fileName;
        if (i + 1 < missing.size())
            line << ",";
        if (line.length() > maximumLineLength)
        {
            ++overflowLines;
            message << line << (overflowLines < maximumOverflowLines ? "\n" : "...");
            line.clear();
            if (overflowLines == maximumOverflowLines)
                return message;
        }
    }
    // Reached only while fewer than three lines have been closed, so the unfinished line still has
    // to be added.
    return message + line;
}
} // namespace view
