#pragma once

#include "DrumControls.h"
#include "SampleDetailsView.h"
#include "model/MissingSampleSearch.h"
#include "model/ResourcePath.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace view
{
/** The details of the selected drum pads: the pad's title and note, mute, solo, lock and
    "Find new drum", the sound knobs, the "Advanced" toggle, and the search for a pad's
    missing sample file, which the model walks. Message thread only. */
class DrumSampleDetailsView : public SampleDetailsView
{
public:
    using MissingSample = model::MissingSample;
    /** The walk for missing files, run by the model while the dialog shows Cancel. */
    using MissingSampleSearch = model::MissingSampleWalk;

    /** Chooses a folder and hands it on, or an empty file when the user cancelled. */
    using FolderChooser = std::function<void (std::function<void (const juce::File&)>)>;

    DrumSampleDetailsView (model::DrumKit& kit, model::Application& application, data::UndoManager& undoManager);
    ~DrumSampleDetailsView() override;

    void layoutSingleRow() override;
    void layoutTwoRows() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

    /** Fills the entry and gives true when the location names a missing file or pack. */
    static bool makeMissingSampleEntry (const model::ResourcePath& location, int padIndex, MissingSample& entry);
    /** The title and text of the message that lists the files not found. */
    static juce::String makeNotFoundTitle (const std::vector<MissingSample>& missing);
    static juce::String makeNotFoundMessage (const std::vector<MissingSample>& missing);

    void relocateMissingSample();
    void searchForMissingSamples (std::vector<MissingSample> entries);
    void applyRelocatedSamples (const std::vector<MissingSample>& found, const std::vector<MissingSample>& missing);

    /** The native folder chooser unless replaced (tests answer it themselves). */
    FolderChooser folderChooser;

    const std::vector<model::Sample*>& getSelectedSamples() const noexcept { return selectedSamples; }
    DrumControls& getDrumControls() noexcept { return *drumControls; }
    IconButton& getLockButton() noexcept { return *lockButton; }
    IconButton& getRandomizeButton() noexcept { return *randomizeButton; }
    IconButton& getMuteButton() noexcept { return *muteButton; }
    IconButton& getSoloButton() noexcept { return *soloButton; }
    IconButton& getRelocateButton() noexcept { return *relocateButton; }
    IconButton& getAdvancedButton() noexcept { return *advancedButton; }
    LabeledControl& getAdvancedControl() noexcept { return *advancedControl; }
    MissingSampleSearch* getSearch() const noexcept { return search.getWalk(); }

    void setMuted (bool muted);
    void setSoloed (bool soloed);
    void setLocked (bool locked);
    void randomizeSelected();

private:
    void onSelectedDrumsChanged (const juce::var& value);
    void onActiveLayoutChanged();
    void updateLockAndRandomizeButtons();
    void updateTitle();
    void updateStripColour();
    void updateRelocateButton();
    void onSearchFinished (const MissingSampleSearch& finished);
    void cancelSearch();
    int padIndexOf (const model::Sample& sample) const;

    std::vector<model::Sample*> selectedSamples;
    bool showLockAndRandomize = false;
    std::unique_ptr<IconButton> lockButton, randomizeButton, muteButton, soloButton, relocateButton;
    std::unique_ptr<DrumControls> drumControls;
    std::unique_ptr<LabeledControl> advancedControl;
    IconButton* advancedButton = nullptr;
    std::unique_ptr<juce::MouseListener> captionPress;
    std::unique_ptr<juce::FileChooser> chooser;
    data::CallbackHandles panelHandles, sampleHandles;
    const char ownerToken = 0;
    /** Last, so that it is cancelled before anything its delivery would touch goes. */
    model::MissingSampleSearch search;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumSampleDetailsView)
};
} // namespace view
