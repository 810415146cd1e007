#pragma once

#include "ChannelOutputSelect.h"
#include "DragSampleBox.h"
#include "LikeDislikeComponent.h"
#include "SampleName.h"
#include "data/CallbackList.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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
} // namespace model

namespace view
{
/** What both sample details panels share: the title band with its colour strip, the sample
    name, favourite, drag box, output selector and the buttons for the high-quality file, the
    map, the file on disk and the category correction; one layout for row-style kits and one
    for grid-style kits, which subclasses extend. Message thread only. */
class SampleDetailsView : public juce::Component, public HelpSectionSource
{
public:
    /** Finds the map-sample index of the single selected pad; -1 when there is none. */
    class MapSampleWatcher
    {
    public:
        MapSampleWatcher (model::DrumKit& kit, model::Application& application, bool requireOpenMap);
        ~MapSampleWatcher();

        int getIndex() const noexcept { return index; }
        model::Sample* getSample() const noexcept { return sample; }

        data::CallbackList<> onIndexChanged;

    private:
        void rereadSelection();
        void recompute();

        model::DrumKit& kit;
        model::Sample* sample = nullptr;
        model::Application& application;
        model::Map* map = nullptr;
        const bool requireOpenMap;
        int index = -1;
        data::CallbackHandles kitHandles, sampleHandles;
        const char ownerToken = 0;
    };

    SampleDetailsView (model::DrumKit& kit, model::Application& application, data::UndoManager& undoManager);
    ~SampleDetailsView() override;

    virtual void layoutSingleRow();
    virtual void layoutTwoRows();

    /** The text of the title band; repaints only on a change. */
    void setTitleText (const juce::String& text);
    void setStripColour (juce::Colour colour);
    const juce::String& getTitleText() const noexcept { return titleText; }
    juce::Colour getStripColour() const noexcept { return stripColour; }

    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getNameArea() const noexcept { return nameArea; }
    bool isGridLayout() const noexcept { return gridLayout; }

    SampleName& getSampleName() noexcept { return *sampleName; }
    IconButton& getDownloadButton() noexcept { return *downloadButton; }
    IconButton& getShowOnMapButton() noexcept { return *showOnMapButton; }
    IconButton& getShowOnDiskButton() noexcept { return *showOnDiskButton; }
    IconButton& getCategoryButton() noexcept { return *categoryButton; }
    DragSampleBox& getDragBox() noexcept { return *dragBox; }
    ChannelOutputSelect& getOutputSelect() noexcept { return *outputSelect; }
    LikeDislikeComponent* getFavourite() const noexcept { return favourite.get(); }
    const std::vector<model::Sample*>& getSelection() const noexcept { return selection; }

    /** The file the show-on-disk button reveals for the sample; nothing when it has none. */
    static std::optional<juce::File> findFileToReveal (const model::Sample& sample);

    std::unique_ptr<HelpSection> getHelpSection() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

protected:
    model::DrumKit& getKit() const noexcept { return kit; }
    model::Application& getApplication() const noexcept { return application; }
    data::UndoManager& getUndoManager() const noexcept { return undoManager; }

private:
    void updateSelection();
    void onLayoutChanged();
    void revealSampleFile();
    void downloadHighQualityForSelection();
    void updateWatcherButtons();

    model::DrumKit& kit;
    model::Application& application;
    data::UndoManager& undoManager;
    std::vector<model::Sample*> selection;
    juce::Font titleFont;
    juce::Rectangle<int> titleArea;
    juce::String titleText;
    juce::Colour stripColour { 0xffff0000 };
    juce::Rectangle<int> nameArea;
    MapSampleWatcher onMapWatcher;
    MapSampleWatcher onDiskWatcher;
    std::unique_ptr<SampleName> sampleName;
    std::unique_ptr<IconButton> downloadButton;
    std::unique_ptr<IconButton> showOnMapButton;
    std::unique_ptr<IconButton> showOnDiskButton;
    std::unique_ptr<IconButton> categoryButton;
    std::unique_ptr<DragSampleBox> dragBox;
    std::unique_ptr<ChannelOutputSelect> outputSelect;
    std::unique_ptr<LikeDislikeComponent> favourite;
    juce::Rectangle<int> contentArea;
    bool gridLayout = false;
    data::CallbackHandles panelHandles, selectionHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleDetailsView)
};
} // namespace view
