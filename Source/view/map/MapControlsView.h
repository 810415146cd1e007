#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HelpItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace data
{
class UndoManager;
}

namespace model
{
class Map;
class Sample;
class Settings;
} // namespace model

namespace view
{
class IconButton;
class LabeledControl;
class QuarnKnob;

/** The strip of the map sample's details: its cue volume, its removal from the open map (and,
    if asked, its file to the trash), and for a cloud map the download of all full-quality
    files in Remove's place. The details panel hands it the open map and the map-select
    pad's sample as they come and go. Message thread only. */
class MapControlsView : public juce::Component, public HelpItemSource
{
public:
    static constexpr int columnWidth = 60;
    static constexpr int numColumns = 5;
    static constexpr int rowStep = 55;
    static constexpr int rowTop = 6;
    static constexpr int rowControlHeight = 43;

    /** Makes the button that downloads a cloud map's full-quality files. */
    using DownloadButtonFactory = std::function<std::unique_ptr<juce::Component> (model::Map&)>;

    explicit MapControlsView (data::UndoManager* undoManager);
    ~MapControlsView() override;

    /** The details panel supplies its download button here; until then a stand-in holds the place. */
    void setDownloadButtonFactory (DownloadButtonFactory factory);

    void setMap (model::Map* newMap);
    /** Where the folders chosen for maps on this computer are kept; without it no sample file
        is deleted. */
    void setSettings (model::Settings* settingsToUse) { settings = settingsToUse; }
    void setSample (model::Sample* newSample);

    void setSingleRow (bool shouldBeSingleRow) noexcept { singleRow = shouldBeSingleRow; }
    bool isSingleRow() const noexcept { return singleRow; }
    void layoutRows();
    void layoutSingleRow();

    /** Asks which kind of removal, naming the file that would go to the trash. */
    void confirmRemoveSample();
    /** 0 removes from the map, 1 also moves the file to the trash; anything else does nothing. */
    void removeSample (int button);

    /** The file a removal with deletion would move to the trash, or the reason there is none
        (model::findDeletableMapSampleFile decides). */
    juce::File findDeletableFile (juce::String& reason) const;

    /** Knob text in decibels of the squared gain: "-inf" for 0, two decimals otherwise. */
    static juce::String gainToText (float gain);
    /** Typed decibels to gain: 0 gives 1, -100 and below 0; no number reads as 0. */
    static float textToGain (const juce::String& text);

    QuarnKnob& getVolumeKnob() noexcept { return *volumeKnob; }
    LabeledControl& getRemoveControl() noexcept { return *removeControl; }
    IconButton& getRemoveButton() noexcept { return *removeButton; }
    LabeledControl* getDownloadControl() const noexcept { return downloadControl.get(); }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** The open map holds the sample and has an identity of its own to remove it from. */
    bool canRemoveSample() const;
    void updateRemoveEnablement();
    juce::Rectangle<int> columnBounds (int column, int y, int height) const;

    data::UndoManager* undoManager;
    model::Sample* sample = nullptr;
    model::Map* map = nullptr;
    model::Settings* settings = nullptr;
    bool singleRow = false;
    DownloadButtonFactory makeDownloadButton;
    std::unique_ptr<QuarnKnob> volumeKnob;
    IconButton* removeButton = nullptr;
    std::unique_ptr<LabeledControl> removeControl;
    std::unique_ptr<LabeledControl> downloadControl;
    data::CallbackHandles widgetHandles, sampleHandles, mapHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapControlsView)
};
} // namespace view
