/*
 * Lets the selected samples be dragged out as files, first extracting those that still sit inside
 * a pack. Each sample's path is turned into a state, and the states together pick one mode for the
 * whole box: nothing to drag, extraction needed, or ready. The mode decides which of two overlaid
 * controls is visible and whether a mouse drag may start. Extraction writes the missing files and
 * then moves the box to ready, after which a drag collects pad indices and file paths for the drop
 * target.
 */
#include "DragSampleBox.h"

#include "view/toolkit/FileDragOut.h"

#include "view/toolkit/DetailsIcons.h"
#include "model/DrumKit.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/content/PackFile.h"
#include "platform/PathText.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/CloudSampleQuality.h"

#include <algorithm>

namespace view
{
namespace
{
constexpr int dragIconSize = 32;
constexpr int extractButtonSize = 28;
constexpr int extractShift = 3;

// Field 1 of a pack location holds the pack file's path; extract reads the entry to unpack from
// field 2. The result is empty when the text gives no absolute file, so test it before use.
std::optional<juce::File> packFileOf (const model::ResourcePath& location)
{
    return platform::PathText::toAbsoluteFile (location.getField (1));
}

/** The file a drag hands out for a sample; empty when it has none on this machine. */
juce::String dragFileOf (const model::Sample& sample)
{
    const auto text = sample.samplePath.getValue().toString();
    const model::ResourcePath location (text);
    switch (location.getKind())
    {
        case model::ResourcePath::filePath:
        {
            const auto file = platform::PathText::toAbsoluteFile (location.getField (0));
            return file.has_value() ? file->getFullPathName() : juce::String();
        }
        // Gives the extraction target without checking that it exists; the box's mode is what
        // holds back a drag until extraction is done. A location without a target gives an empty
        // path, which createDragDescription leaves out.
        case model::ResourcePath::packEntry: return location.getPackExtractFile().getFullPathName();
        case model::ResourcePath::downloadable: return getLocalHighQualityFile (sample).getFullPathName();
        default: return {};
    }
}

// Falls back to 0 when the sample's parent is not a drum kit, so such samples share the index of
// the first pad.
int padIndexOf (const model::Sample& sample)
{
    auto* kit = dynamic_cast<model::DrumKit*> (sample.getParentGroup());
    return kit != nullptr ? kit->indexOfChildOfType<model::Sample> (&sample) : 0;
}
} // namespace

const juce::String DragSampleBox::dragTooltip = "Drag and drop this sample file to an external application like your DAW.";
const juce::String DragSampleBox::extractTooltip = "Extract sample from Loop/Drum Kit file. You can Drag and drop after doing this.";

DragSampleBox::DragSampleBox()
{
    setTitle ("Drag Drop");
    dragIcon = std::make_unique<Icon> (makeDetailsIcon (DetailsIcon::drag), false);
    dragIcon->setColour (0, juce::Colour (style::colours::icon::normal));
    dragControl.setText ("Drag Drop");
    auto dragHolder = std::make_unique<juce::Component>();
    // Neither the holder nor the icon takes the mouse, and dragControl is set the same way below,
    // so presses land on this box and reach its mouseDrag and mouseUp.
    dragHolder->setInterceptsMouseClicks (false, false);
    dragHolder->addAndMakeVisible (*dragIcon);
    dragControl.setControl (std::move (dragHolder), [this] (juce::Rectangle<int> area)
                            {
                                dragIcon->setBounds (juce::Rectangle<int> (dragIconSize, dragIconSize).withCentre (area.withZeroOrigin().getCentre()));
                                return area;
                            });
    dragControl.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dragControl);

    extractButton = std::make_unique<IconButton> (makeDetailsIcon (DetailsIcon::exportArrow), extractTooltip);
    extractButton->setToggleable (false);
    extractButton->setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::normal));
    extractButton->setTitle ("Extract");
    extractButton->addOnClick (buttonHandles, [this] (bool) { extract(); });
    extractControl.setText ("Extract");
    auto extractHolder = std::make_unique<juce::Component>();
    // The holder ignores clicks itself but lets its child have them, so the button stays
    // clickable.
    extractHolder->setInterceptsMouseClicks (false, true);
    extractHolder->addAndMakeVisible (*extractButton);
    extractControl.setControl (std::move (extractHolder), [this] (juce::Rectangle<int> area)
                               {
                                   // Centred, then moved right by 3: in an area 60 wide, x is (60
                                   // - 28) / 2 + 3 = 19.
                                   extractButton->setBounds (juce::Rectangle<int> (extractButtonSize, extractButtonSize)
                                                                 .withCentre (area.withZeroOrigin().getCentre())
                                                                 .translated (extractShift, 0));
                                   return area;
                               });
    addChildComponent (extractControl);

    // Needs both controls and the icon to exist, since setMode changes their visibility,
    // enablement and look.
    setMode (nothingToDrag);
    applyEnablement();
}

DragSampleBox::~DragSampleBox()
{
    sampleHandles.clear();
    buttonHandles.clear();
}

void DragSampleBox::setSamples (const std::vector<model::Sample*>& newSamples)
{
    // The old callbacks capture raw sample pointers and the states are keyed by them, so both go
    // with the old selection. A leftover state would still count towards the mode of the new one.
    sampleHandles.clear();
    samples = newSamples;
    sampleStates.clear();

    if (samples.empty())
    {
        // The mode keeps its last value here; mouseDrag also tests isEnabled, so an empty
        // selection starts no drag.
        setEnabled (false);
        return;
    }

    for (auto* sample : samples)
        sample->samplePath.addCallback (sampleHandles, [this, sample] (juce::var&) { updateSampleState (sample); }, &ownerToken);
}

// Recomputes one sample's state, then derives the mode from the states of all samples recorded so
// far.
void DragSampleBox::updateSampleState (model::Sample* sample)
{
    const model::ResourcePath location (sample->samplePath.getValue().toString());
    SampleState state;
    if (location.getKind() == model::ResourcePath::packEntry)
    {
        const auto target = location.getPackExtractFile();
        state.valid = target != juce::File();
        // A pack entry with no target is marked as needing extraction but not as valid, so alone
        // it leads to nothingToDrag.
        state.needsExtraction = target == juce::File() || ! target.existsAsFile();
    }
    else
    {
        // Other kinds count as valid as soon as the path has text; whether the file exists is not
        // checked.
        state.valid = sample->samplePath.getValue().toString().isNotEmpty();
    }
    sampleStates[sample] = state;

    auto anyValid = false, anyNeedsExtraction = false;
    for (const auto& entry : sampleStates)
    {
        anyValid = anyValid || entry.second.valid;
        anyNeedsExtraction = anyNeedsExtraction || entry.second.needsExtraction;
    }
    // One missing file holds back the whole selection: a plain file, an extracted entry and an
    // unextracted one together give needsExtraction.
    setMode (! anyValid ? nothingToDrag : (anyNeedsExtraction ? needsExtraction : readyToDrag));
    // Comes after setMode, which still saw the old enablement; if that changes, enablementChanged
    // applies cursor and opacity again with the new mode.
    setEnabled (anyValid);
}

void DragSampleBox::setGridCaption (bool grid)
{
    dragControl.setText (grid ? "Drag" : "Drag Drop");
}

void DragSampleBox::setMode (int newMode)
{
    mode = newMode;
    // Both controls fill the same bounds, so exactly one is shown at a time.
    extractControl.setVisible (mode == needsExtraction);
    dragControl.setVisible (mode != needsExtraction);
    setTooltip (mode == needsExtraction ? extractTooltip : dragTooltip);
    applyEnablement();
}

// Sets the mode without consulting the sample states; the next path update derives it from them
// again.
void DragSampleBox::showAsReady()
{
    setMode (readyToDrag);
}

void DragSampleBox::applyEnablement()
{
    const auto enabled = isEnabled();
    dragControl.setEnabled (enabled);
    setMouseCursor (enabled && mode == readyToDrag ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    dragIcon->setColour (0, juce::Colour (style::colours::icon::normal));
    dragIcon->setOpacity (enabled ? 1.0f : Style::getInstance()->disabledAlpha);
}

void DragSampleBox::enablementChanged()
{
    applyEnablement();
}

void DragSampleBox::extract()
{
    auto anyFailed = false;
    for (auto* sample : samples)
    {
        const model::ResourcePath location (sample->samplePath.getValue().toString());
        if (location.getKind() != model::ResourcePath::packEntry)
            continue;
        // The target is the model's own, kept inside the pack's extraction folder.
        const auto target = location.getPackExtractFile();
        // Existing files are not written again, so a repeated attempt only handles entries that
        // are still missing.
        if (target == juce::File() || target.existsAsFile())
            continue;

        const auto packFile = packFileOf (location);
        std::unique_ptr<model::PackFile> pack;
        // The order matters: the path is tested before it is dereferenced, and the pack is opened
        // before it is used. A failure is only noted, so the remaining samples still get their
        // turn.
        if (! packFile.has_value() || model::PackFile::open (*packFile, pack).failed() || pack == nullptr
            || pack->extractToFile (location.getField (2), target).failed())
            anyFailed = true;
    }

    // After a failure the mode stays as it was, leaving the Extract button available for another
    // attempt.
    if (anyFailed)
        return;

    // Extraction leaves samplePath unchanged, so no path callback would update these flags; they
    // are cleared by hand.
    for (auto& entry : sampleStates)
        entry.second.needsExtraction = false;
    setMode (readyToDrag);
}

juce::var DragSampleBox::createDragDescription() const
{
    // Samples without a file are left out, so there can be fewer entries than selected samples, or
    // none.
    std::vector<std::pair<int, juce::String>> entries;
    for (auto* sample : samples)
    {
        const auto file = dragFileOf (*sample);
        if (file.isNotEmpty())
            entries.emplace_back (padIndexOf (*sample), file);
    }
    return makeSampleFileDragDescription (std::move (entries));
}

void DragSampleBox::mouseDrag (const juce::MouseEvent&)
{
    // JUCE keeps sending mouseDrag while the pointer moves, so the flag stops a second start
    // within one gesture. If the start reports false, the next movement tries again.
    if (mode != readyToDrag || ! isEnabled() || dragging)
        return;

    // The same entry point as the pads' drag-out, which hands the files to other applications
    // once the pointer leaves the window.
    dragging = FileDragOut::startDragging (*this, createDragDescription(), juce::ScaledImage());
}

void DragSampleBox::mouseUp (const juce::MouseEvent&)
{
    // The release that ends a drag only resets the flag, even if the mode has meanwhile changed to
    // needsExtraction; a later click can then extract.
    if (dragging)
    {
        dragging = false;
        return;
    }
    if (mode == needsExtraction)
        extract();
}

void DragSampleBox::resized()
{
    dragControl.setBounds (getLocalBounds());
    extractControl.setBounds (getLocalBounds());
}
} // namespace view
