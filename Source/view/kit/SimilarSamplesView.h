#pragma once

#include "SimilarSample.h"
#include "model/PadFeatureAnalysis.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class DrumKit;
class Map;
class Sample;
class Settings;
} // namespace model

namespace view
{
class IconButton;
class MinimiseMaximiseIndicator;
class PanelHeader;
class Spinner_3Dot;

/** The slide-in column of the map samples most like the last selected pad's sample, around a
    tile for the pad's own sample. A click tries a neighbour on the pad, the centre tile brings
    the pad back as it was, and a tile dragged onto a pad loads it there. Samples of the open map
    are compared by their places on the map, all others by their features; a pad sample that was
    never analysed is analysed by the model first. */
class SimilarSamplesView : public juce::Component
{
public:
    static constexpr int numNeighbours = 10;

    /** The column the tiles live in, with the hint shown while no sample is followed. */
    class InnerComponent : public juce::Component
    {
    public:
        InnerComponent();

        void setShowEmptyText (bool show);
        bool isShowingEmptyText() const noexcept { return showEmptyText; }

        void paint (juce::Graphics& g) override;

    private:
        bool showEmptyText = true;
        juce::Font font;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InnerComponent)
    };

    SimilarSamplesView (model::Map& map, model::DrumKit& kit, model::Settings& settings, data::UndoManager& undoManager,
                        data::DataValue& showValue);
    ~SimilarSamplesView() override;

    /** Follows the kit's "selected_drums": the last pad of the selection. */
    void setCurrentSample (const juce::var& selectedDrums);
    void watchSampleLoading (model::Sample& sample);
    void runSearch (model::Sample& sample);
    void clearResults();
    void findMapNeighbours (int mapSampleIndex);
    void addFeatureNeighbours (const std::vector<double>& features);
    void backupCurrentSample (model::Sample& sample);
    void onSampleClicked (const SimilarSample& tile);

    model::Sample* getCurrentSample() const noexcept { return currentSample; }
    SimilarSample* getCentreTile() const noexcept { return centreTile.get(); }
    const std::vector<std::unique_ptr<SimilarSample>>& getSimilarTiles() const noexcept { return similarTiles; }
    int getSelectedPosition() const noexcept { return selectedPosition; }
    bool isBusy() const noexcept { return busy; }
    const model::Sample* getBackup() const noexcept { return backup.get(); }
    /** True while a pad without features is being analysed for its search. */
    bool isAnalysing() const noexcept { return dnaAnalysis.isRunning(); }
    juce::Colour getStripColour() const noexcept { return stripColour; }
    float getOpenAmount() const noexcept { return openAmount.getValue(); }
    bool isWatchingSampleLoading() const noexcept { return ! loadingSubscriptions.empty(); }
    InnerComponent& getTileArea() noexcept { return tileArea; }
    PanelHeader& getHeader() noexcept { return *header; }
    IconButton& getIconButton() noexcept { return *iconButton; }
    Spinner_3Dot& getSpinner() noexcept { return *spinner; }

    /** Tiles grow one after another as they appear; one setting for every panel, flipped by a
        click on a header with any button but the left. */
    static bool isStaggeredGrowth() noexcept { return staggeredGrowth; }
    static void setStaggeredGrowth (bool staggered) noexcept { staggeredGrowth = staggered; }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SimilarSample& addTile (int mapSampleIndex, int position);
    void startAppearing (bool atOnce);
    void showAnalysisError (const juce::String& message);
    void layoutTiles();

    model::Map& map;
    model::DrumKit& kit;
    data::UndoManager& undoManager;
    data::DataValue& showValue;
    model::Sample* currentSample = nullptr;

    std::unique_ptr<PanelHeader> header;
    std::unique_ptr<IconButton> iconButton;
    std::unique_ptr<MinimiseMaximiseIndicator> indicator;
    Tween<float> openAmount { *this };
    InnerComponent tileArea;

    std::unique_ptr<SimilarSample> centreTile;
    std::vector<std::unique_ptr<SimilarSample>> similarTiles;
    data::CallbackHandles tileSubscriptions;
    int selectedPosition = -2;
    bool busy = false;
    /** Set while the panel puts a sample on the pad: the strip keeps the colour of the sample
        the search started from. */
    bool tryingSample = false;
    bool triggerOnHover = false;
    juce::Colour stripColour { 0xffffffff };
    std::unique_ptr<model::Sample> backup;
    Tween<float> appearAmount { *this };

    std::unique_ptr<Spinner_3Dot> spinner;

    data::CallbackHandles panelSubscriptions, kitSubscriptions, sampleSubscriptions, loadingSubscriptions;
    const char ownerTag = 0;

    inline static bool staggeredGrowth = false;

    /** Last, so that it is cancelled before anything its delivery would touch goes. */
    model::PadFeatureAnalysis dnaAnalysis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimilarSamplesView)
};
} // namespace view
