#pragma once

#include "data/CallbackList.h"
#include "model/map/KitFromMap.h"
#include "view/kit/DrumComponent.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/ProgressBar.h"
#include "view/toolkit/Tween.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <unordered_map>

namespace audio
{
class SampleBufferLoader;
}

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class DrumKit;
class Map;
class Sample;
class Settings;
} // namespace model

namespace view
{
class DrumSampleDetailsView;
class QuarnMapSampleDetailsView;

namespace juce_look_and_feels
{
class PopupLookAndFeel;
}

/** The drum kit panel: one pad per pad of the kit's active layout, as a row or a grid, the
    details panels of the selection, and the kit-wide controls in its header ("New Kit" and
    its categories, "Clear All", embedding, select on MIDI trigger, high-quality download,
    and an advanced menu on the title). Message thread only. */
class DrumKitComponent : public juce::Component, public HelpSectionSource
{
public:
    DrumKitComponent (model::DrumKit& kit, model::Application& application, model::Settings& settings,
                      data::UndoManager& undoManager, juce::AudioThumbnailCache& thumbnailCache,
                      audio::SampleBufferLoader& sampleBufferLoader);
    ~DrumKitComponent() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

    const std::vector<std::unique_ptr<DrumComponent>>& getPads() const noexcept { return pads; }
    DrumComponent* getPad (int index) const;
    Button& getNewKitButton() noexcept { return *newKitButton; }
    DropDownSelect& getCategorySelect() noexcept { return *categorySelect; }
    IconButton& getClearAllButton() noexcept { return *clearAllButton; }
    IconButton& getEmbedButton() noexcept { return *embedButton; }
    IconButton& getSelectOnTriggerButton() noexcept { return *selectOnTriggerButton; }
    IconButton& getDownloadHighQualityButton() noexcept { return *downloadHighQualityButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Component& getDrumSampleDetails() noexcept;
    juce::Component& getMapSampleDetails() noexcept;
    int getLowQualityCount() const noexcept { return lowQualityCount; }

    /** The menu ids of the advanced menu; the title's right-click shows it. */
    enum MenuItem
    {
        setMapColoursItem = 1,
        stereoItem = 21,
        monoItem = 22
    };

    juce::PopupMenu createAdvancedMenu();
    void performMenuItem (int id);
    /** True while "Set samples to Map colours" still analyses pads that have no features. */
    bool isAnalysingPadColours() const noexcept { return colourAnalysis.isRunning(); }
    /** Shown in the title bar while a colour pass runs long enough to report. */
    const ProgressBar& getColourProgress() const noexcept { return colourProgress; }

    void downloadAllHighQuality();
    void changeCategoryConfig (int id);

private:
    struct QualityWatch
    {
        std::unique_ptr<data::CallbackHandle> handle;
        bool isLowQuality = false;
    };

    void setSamplesToMapColours();
    void rebuildPads();
    void addPad (model::Sample* sample);
    void removePad (model::Sample* sample);
    void layoutPads (float width, float gap, float height, float top);
    void layoutRowStyle();
    void layoutGridStyle();
    void newKit();
    void showCategoryConfig (const juce::var& value);
    void updateGeneralMidiEntry (const juce::var& value);
    void updateDetailsVisibility (const juce::var& value);
    void updateTitle (const juce::var& value);
    void flashSelectOnTrigger();
    void watchQuality (model::Sample* sample);
    void unwatchQuality (model::Sample* sample);
    void updateDownloadButton();
    void showError (const juce::String& message);
    void cancelColourAnalysis();
    void layoutColourProgress();
    void createHeaderButtons();
    bool isGridStyle() const;

    model::DrumKit& kit;
    model::Application& application;
    model::Settings& settings;
    model::Map* currentMap = nullptr;
    data::UndoManager& undoManager;
    juce::AudioThumbnailCache& thumbnailCache;
    audio::SampleBufferLoader& sampleBufferLoader;

    std::vector<std::unique_ptr<DrumComponent>> pads;
    std::unique_ptr<QuarnMapSampleDetailsView> mapSampleDetails;
    std::unique_ptr<DrumSampleDetailsView> drumSampleDetails;
    std::unique_ptr<Button> newKitButton;
    std::unique_ptr<DropDownSelect> categorySelect;
    std::unique_ptr<IconButton> clearAllButton, embedButton, selectOnTriggerButton;
    Tween<float> triggerFlash { *this };
    std::unique_ptr<IconButton> downloadHighQualityButton;
    juce::Label titleLabel;
    std::unique_ptr<juce::DropShadower> shadower;
    juce::Rectangle<int> kitArea;
    int padCount = 0;
    std::unique_ptr<juce_look_and_feels::PopupLookAndFeel> menuLookAndFeel;
    data::CallbackHandles subscriptions;
    std::unordered_map<model::Sample*, QualityWatch> lowQualityWatches;
    int lowQualityCount = 0;
    const char ownerTag = 0;
    ProgressBar colourProgress;
    /** Last, so that it is cancelled before anything its delivery would touch goes. */
    model::PadColourSearch colourAnalysis { kit };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumKitComponent)
};
} // namespace view
