// The search for a pad's missing sample file: part of DrumSampleDetailsView.

#include "DrumSampleDetailsView.h"

#include "data/FileNames.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "platform/PathText.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
constexpr int maximumLineLength = 79;
constexpr int maximumOverflowLines = 3;
constexpr int cancelCheckMs = 20;
} // namespace

bool DrumSampleDetailsView::makeMissingSampleEntry (const model::ResourcePath& location, int padIndex, MissingSample& entry)
{
    const auto kind = location.getKind();
    if (kind != model::ResourcePath::filePath && kind != model::ResourcePath::packEntry)
        return false;
    if (location.exists())
        return false;

    const auto missingFile = location.getField (kind == model::ResourcePath::filePath ? 0 : 1);
    entry.fileName = platform::PathText::getFileName (missingFile);
    entry.location = location;
    entry.padIndex = padIndex;
    return true;
}

juce::String DrumSampleDetailsView::MissingSampleSearch::makePatterns() const
{
    juce::StringArray patterns;
    for (const auto& entry : missingSamples)
    {
        const auto dot = entry.fileName.lastIndexOfChar ('.');
        const auto extension = dot > 0 ? entry.fileName.substring (dot) : entry.fileName;
        patterns.addIfNotAlreadyThere ("*" + extension.toLowerCase());
    }
    return patterns.joinIntoString (";");
}

void DrumSampleDetailsView::MissingSampleSearch::run (const std::atomic<bool>& cancelled)
{
    const auto start = juce::Time::getMillisecondCounter();
    juce::StringArray extensions;
    for (const auto& pattern : juce::StringArray::fromTokens (makePatterns(), ";", {}))
        extensions.add (pattern.substring (1));

    // Extensions match in any letter case, on every system; names match exactly.
    const auto passes = [&extensions] (const juce::String& name)
    {
        const auto lower = name.toLowerCase();
        return std::any_of (extensions.begin(), extensions.end(), [&lower] (const juce::String& e)
                            { return e.startsWithChar ('.') ? lower.endsWith (e) : lower == e.substring (0); });
    };

    data::FileNames::forEachEntry (juce::File (searchFolder), juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                   juce::File::FollowSymlinks::noCycles, [&] (const juce::File& entry, bool)
    {
        if (cancelled.load() || missingSamples.empty())
            return false;

        const auto name = entry.getFileName();
        if (! passes (name))
            return true;

        for (auto it = missingSamples.begin(); it != missingSamples.end();)
        {
            if (it->fileName != name)
            {
                ++it;
                continue;
            }
            auto found = *it;
            found.fileName = entry.getFullPathName();
            foundSamples.push_back (std::move (found));
            it = missingSamples.erase (it);
        }
        return true;
    });

    if (cancelled.load())
        return;

    // Short waits, so that Cancel still ends the search at once.
    while (! cancelled.load())
    {
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed >= minimumDurationMs)
            break;
        juce::Thread::sleep (juce::jmin (cancelCheckMs, minimumDurationMs - elapsed));
    }
}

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
    if (show == relocateButton->isVisible())
        return;
    relocateButton->setVisible (show);
    resized();
}

void DrumSampleDetailsView::relocateMissingSample()
{
    if (selectedSamples.size() != 1)
        return;

    auto* selected = selectedSamples.front();
    std::vector<MissingSample> others;
    auto padIndex = 0;
    for (auto* sample : getKit().getChildrenOfType<model::Sample>())
    {
        const auto index = padIndex++;
        if (sample == selected || index == model::DrumKit::mapSelectPad)
            continue;
        const auto text = sample->samplePath.getValue().toString();
        MissingSample entry;
        if (text.isNotEmpty() && makeMissingSampleEntry (model::ResourcePath (text), index, entry))
            others.push_back (entry);
    }

    MissingSample own;
    if (! makeMissingSampleEntry (model::ResourcePath (selected->samplePath.getValue().toString()), padIndexOf (*selected), own))
        return;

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

void DrumSampleDetailsView::searchForMissingSamples (std::vector<MissingSample> entries)
{
    auto startSearch = [safeThis = juce::Component::SafePointer<DrumSampleDetailsView> (this), entries] (const juce::File& folder)
    {
        auto* panel = safeThis.getComponent();
        if (panel == nullptr || folder == juce::File() || ! folder.isDirectory())
            return;

        auto* dialog = ConfirmationDialogOwner::findDialog (panel);
        if (dialog == nullptr)
            return;

        // First, as it cancels a walk still running; that walk keeps its own state.
        dialog->showBusy ("Searching for Samples...", [panel] { panel->cancelSearch(); });

        auto state = std::make_shared<MissingSampleSearch>();
        state->searchFolder = folder.getFullPathName();
        state->missingSamples = entries;
        panel->search = state;
        panel->searchJob.start<std::shared_ptr<MissingSampleSearch>> (
            [state] (data::BackgroundJob::Control& control)
            {
                state->run (control.getCancelFlag());
                return state;
            },
            [panel] (std::shared_ptr<MissingSampleSearch> finished) { panel->onSearchFinished (*finished); });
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
    searchJob.cancel();
    search.reset();
}

void DrumSampleDetailsView::onSearchFinished (const MissingSampleSearch& finished)
{
    search.reset();
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->endBusy();
    applyRelocatedSamples (finished.foundSamples, finished.missingSamples);
}

void DrumSampleDetailsView::applyRelocatedSamples (const std::vector<MissingSample>& found, const std::vector<MissingSample>& missing)
{
    if (! found.empty())
    {
        auto& undo = getUndoManager();
        const data::ScopedTransaction step (&undo, "Relocate samples");
        const auto pads = getKit().getChildrenOfType<model::Sample>();
        for (const auto& entry : found)
        {
            if (entry.padIndex < 0 || entry.padIndex >= (int) pads.size())
                continue;
            auto* pad = pads[(size_t) entry.padIndex];
            // The pad may have been given another sample while the search ran.
            if (pad->samplePath.getValue().toString() != entry.location.toString())
                continue;
            model::PadAssignment::relocate (*pad, entry.location.getKind() == model::ResourcePath::packEntry
                                                      ? model::ResourcePath::createPackPath (entry.fileName.replace ("\\", "/"),
                                                                                             entry.location.getField (2))
                                                      : entry.fileName);
        }
    }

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
    return message + line;
}
} // namespace view
