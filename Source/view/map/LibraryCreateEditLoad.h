/*
 * Declares the panel that edits one library map at a time, together with the state its motions and
 * its buttons share. The library's focus selects the map, setElement() binds it, and updateState()
 * brings the controls in line with it. User actions then run the operations, several of which
 * return their error as text for showError(). Separate tweens hold the panel's slide, the advanced
 * column, the colours and the pending load, so these can overlap. The map and the services passed
 * in are borrowed, while the widgets, the card and the slide images are owned here.
 */
#pragma once

#include "data/CallbackList.h"
#include "data/DataValue.h"
#include "data/LifetimeGuard.h"
#include "model/map/MapDataChangeDetector.h"
#include "view/map/AnalysisProgressView.h"
#include "view/map/FileFormatList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/HighlightComponent.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/MultiFileList.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace model
{
class Application;
class BrowserModel;
class Library;
class LibraryElement;
class Settings;
} // namespace model

namespace view
{
// This is the visual badge, not model::LibraryElement, the map itself. Inside this namespace the
// plain name means the badge, so the model type is always written with its prefix.
class LibraryElement;

/** The panel over the map library in which the user names a map, picks its sample folders
    and analysis options, builds it, loads it and deletes it. It follows the library's focus:
    it slides in while a map is focused and presents that map; while the map is built, the
    progress view covers it. */
class LibraryCreateEditLoad : public juce::Component, public HelpSectionSource
{
public:
    enum MapState
    {
        Unbuilt = 1,
        Building = 2,
        Built = 3,
        Paused = 4
    };

    LibraryCreateEditLoad (model::Application& application, model::Library& library, model::BrowserModel& browser,
                           model::Settings& settings);
    // Defined in the source file because card points to a type that is only declared here, and a
    // unique_ptr needs the complete type to destroy it. It also saves the bound map.
    ~LibraryCreateEditLoad() override;

    // Showing and binding
    void showForLibraryFocus (bool immediately);
    void close();
    // Takes null to unbind the current map. The pointer is borrowed and must stay valid until
    // another call replaces it.
    void setElement (model::LibraryElement* newElement);
    void setNewMapMode (bool isNew);
    void updateState();

    // Controls
    void setMapColours (juce::Colour c1, juce::Colour c2, juce::Colour c3, bool immediately);
    void stepColourCombo (int step);
    void showOnDisk (bool clicked);
    void setStartupMap (bool on);
    void toggleAdvanced();
    void pauseAnalysis();
    void resumeAnalysis();
    void cancelAnalysis();

    // Operations
    MapState getMapState() const;
    // The returned text is an error message that callers hand to showError().
    juce::String saveMap();
    juce::String addSavedMapToBrowser();
    juce::String renameMap (const juce::String& newName);
    // The build button calls this only at zero progress with no analysis running; other callers
    // have to respect the same condition.
    void buildMap();
    // Pass true to analyse every file again, or false to skip files already analysed. The rebuild
    // button takes this from the shift key.
    void rebuildMap (bool fullRescan);
    void loadMap (bool saveFirst);
    void askDeleteMap();
    juce::String deleteMap();

    /** The maps folder inside the content folder, or none when it is not usable. */
    juce::File getMapsFolder() const;

    std::unique_ptr<HelpSection> getHelpSection() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** An icon button with its caption below it. */
    struct CaptionedButton
    {
        // The label refers to the button, so the order of these two members matters: members are
        // destroyed in reverse, and the label goes first.
        std::unique_ptr<IconButton> button;
        std::unique_ptr<LabelButton> label;
    };

    /** A check box with its caption beside it and the marker around both. */
    struct Option
    {
        // As with a captioned button, the label refers to the toggle and must be declared after
        // it.
        std::unique_ptr<IconButton> toggle;
        std::unique_ptr<LabelButton> label;
        HighlightComponent marker;
        // A value kept apart from the map's stored setting, which bindOption() and optionClicked()
        // receive as a separate argument. It is created under the key given to the constructor.
        data::DataValue pending;

        explicit Option (const char* pendingKey) : pending (pendingKey, juce::var (juce::String())) {}
    };

    // Views for tests and for the help
    model::LibraryElement* getElement() const noexcept { return element; }
    LibraryElement* getCard() const noexcept { return card.get(); }
    PanelHeader& getHeader() noexcept { return header; }
    AnalysisProgressView& getProgressView() noexcept { return progressView; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getBigNameLabel() noexcept { return bigNameLabel; }
    juce::Label& getChangesLabel() noexcept { return changesLabel; }
    juce::Label& getPercentLabel() noexcept { return percentLabel; }
    juce::Label& getPausedLabel() noexcept { return pausedLabel; }
    MultiFileList& getFolderList() noexcept { return folderList; }
    FileFormatList& getFormatList() noexcept { return formatList; }
    Button& getNextColoursButton() noexcept { return nextColoursButton; }
    Button& getPreviousColoursButton() noexcept { return previousColoursButton; }
    IconButton& getShowOnDiskButton() noexcept { return *showOnDiskButton; }
    IconButton& getAdvancedButton() noexcept { return *advancedButton; }
    IconButton& getCloseAdvancedButton() noexcept { return *closeAdvancedButton; }
    CaptionedButton& getLoad() noexcept { return load; }
    CaptionedButton& getBuild() noexcept { return build; }
    CaptionedButton& getRebuild() noexcept { return rebuild; }
    CaptionedButton& getDelete() noexcept { return remove; }
    CaptionedButton& getResume() noexcept { return resume; }
    CaptionedButton& getCancel() noexcept { return cancel; }
    HighlightComponent& getRebuildMarker() noexcept { return rebuildMarker; }
    Option& getOnlyDrums() noexcept { return onlyDrums; }
    Option& getHinting() noexcept { return hinting; }
    IconButton& getStartupToggle() noexcept { return *startupToggle; }
    LabelButton& getStartupLabel() noexcept { return *startupLabel; }
    data::DataValue& getFileFormatsPending() noexcept { return fileFormatsPending; }
    // 0 means fully hidden and 1 fully in place; values between occur during a slide.
    float getShowAmount() const noexcept { return showTween.getValue(); }
    float getAdvancedAmount() const noexcept { return advancedTween.getValue(); }
    bool isNew() const noexcept { return isNewMap; }
    bool areChangesDetected() const noexcept { return changesDetected; }
    // True while loadTween is running, so a caller can tell that a requested load has yet to
    // finish.
    bool isLoadPending() const noexcept { return loadTween.isRunning(); }
    juce::Rectangle<int> getLeftColumn() const noexcept { return leftColumn; }
    juce::Rectangle<int> getTopBand() const noexcept { return topBand; }
    juce::Rectangle<int> getMiddleArea() const noexcept { return middleArea; }
    juce::Rectangle<int> getBottomBand() const noexcept { return bottomBand; }
    juce::Rectangle<int> getAdvancedColumn() const noexcept { return advancedColumn; }
    juce::Point<int> getCardCentre() const noexcept { return cardCentre; }
    int getComboCount() const noexcept { return static_cast<int> (colourCombos.size()); }
    std::array<juce::Colour, 3> getShownColours() const;

    /** The folders a map's "path" names, in order. */
    static juce::StringArray splitFolders (const juce::String& path);

private:
    void createWidgets();
    void subscribeWidgets();
    CaptionedButton makeCaptionedButton (std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip,
                                         const juce::String& caption, float padding);
    void createToggleWithLabel (const juce::String& caption, const juce::String& tooltip,
                                std::unique_ptr<IconButton>& toggle, std::unique_ptr<LabelButton>& label);
    /** One part of the panel (a column or band with what lies in it) drawn once into an image
        that the slide moves: each frame then places six images instead of drawing every widget. */
    struct SlidePart : public juce::Component
    {
        SlidePart()
        {
            // Declaring the part opaque lets JUCE skip painting the widgets behind it, which is
            // where the slide saves its time. In return, paint() has to cover the whole area.
            setOpaque (true);
            setInterceptsMouseClicks (false, false);
            // The part is only a picture of real widgets. Hiding it from assistive technology
            // avoids presenting the same controls twice.
            setAccessible (false);
        }

        void paint (juce::Graphics& g) override;

        juce::Image image;
        juce::Point<int> drawnSize;
    };

    void positionCard();
    void layOut (float shown, float advanced);
    // One area for each entry of slideParts, so both arrays must keep the same length and order.
    std::array<juce::Rectangle<int>, 6> getPartAreas() const;
    /** All parts for the slide, or those beside the bands for the advanced column's motion. */
    void captureSlideParts (bool forAdvancedColumn);
    static bool isOutsideTheBands (size_t part);
    void releaseSlideParts();
    void releaseSlidePart (size_t index);
    // Called at the end of a slide in either direction, and on the way out before the map is
    // unbound.
    void slideEnded();
    void advancedMotionEnded();
    void bindElementValues();
    // The option is the check box on screen and stored is the map's own setting behind it. Both
    // are taken by reference, so they must outlive the binding.
    void bindOption (Option& option, data::DataValue& stored);
    void optionClicked (Option& option, data::DataValue& stored, bool on);
    void startChangeDetection();
    void updateOverlay (MapState state);
    void animateAdvanced (float target);
    void onNameEdited();
    void onOverwriteAnswer (int answer, const juce::String& oldName, const juce::String& newName,
                            const juce::File& currentFile, const juce::File& newFile);
    juce::String moveMapFile (const juce::File& from, const juce::File& to) const;
    void applyRename (const juce::String& newName, const juce::File& newFile);
    void finishLoadMap (bool saveFirst);
    void showError (const juce::String& message);
    juce::File getElementFile() const;
    void paintEdgeShadow (juce::Graphics& g, juce::Rectangle<int> area, bool vertical, bool darkAtEnd,
                          float strength) const;

    // These four references are not owned and must outlive the panel, whose destructor still saves
    // the map and releases its library subscription.
    model::Application& application;
    model::Library& library;
    model::BrowserModel& browserModel;
    model::Settings& settings;
    bool isNewMap = true;
    // Starts at 0, which is not a MapState, so it cannot be mistaken for a real state.
    int lastState = 0;
    // Borrowed from the library, and null while no map is focused. Handlers have to test it,
    // because clicks and detector results can arrive in that condition.
    model::LibraryElement* element = nullptr;
    juce::Rectangle<int> leftColumn, topBand, middleArea, bottomBand, advancedColumn;
    PanelHeader header;
    AnalysisProgressView progressView;
    Tween<float> progressFade { *this };
    std::unique_ptr<IconButton> showOnDiskButton;
    std::unique_ptr<LibraryElement> card;
    // Runs from 0, hidden, to 1, fully shown. Setting it does not move anything by itself;
    // resized() has to follow.
    Tween<float> showTween { *this };
    juce::Point<int> cardCentre;
    juce::Label nameCaption, nameLabel, coloursCaption;
    Button nextColoursButton { {}, false, "Next colour combo" };
    Button previousColoursButton { {}, false, "Previous colour combo" };
    // These hold the colours currently on screen and pass them to the card's map as they change,
    // so the map follows the tweens and not the other way round.
    Tween<juce::Colour> colourTween1 { *this }, colourTween2 { *this }, colourTween3 { *this };
    // An index into colourCombos, which stepColourCombo() wraps at both ends. It has no meaning
    // while that list is empty.
    int comboIndex = 0;
    std::vector<std::array<juce::Colour, 3>> colourCombos;
    // Declared before its label, which refers to it and so has to be destroyed first. The same
    // order is kept for advancedButton and advancedLabel.
    std::unique_ptr<IconButton> startupToggle;
    std::unique_ptr<LabelButton> startupLabel;
    juce::Label bigNameLabel;
    juce::DropShadowEffect dropShadow;
    juce::Label foldersCaption;
    MultiFileList folderList { {} };
    // 0 is closed and 1 is open. toggleAdvanced() compares with exactly 1, so a finished motion
    // has to land on its target.
    Tween<float> advancedTween { *this };
    std::unique_ptr<IconButton> advancedButton;
    std::unique_ptr<LabelButton> advancedLabel;
    // Its callback captures this panel and can refresh the controls, so the destructor stops it
    // explicitly before the members are destroyed.
    model::MapDataChangeDetector changeDetector;
    juce::Label changesLabel;
    bool changesDetected = false;
    juce::Label percentLabel, pausedLabel;
    CaptionedButton load;
    Tween<float> loadTween { *this };
    CaptionedButton build, rebuild;
    HighlightComponent rebuildMarker;
    CaptionedButton remove, resume, cancel;
    std::unique_ptr<IconButton> closeAdvancedButton;
    juce::Label fileFormatsCaption, analysisCaption;
    FileFormatList formatList;
    data::DataValue fileFormatsPending { "file_formats_unsaved", juce::var (juce::String()) };
    Option onlyDrums { "analyze_only_drums_unsaved" };
    Option hinting { "analyze_file_name_hinting_unsaved" };
    // Indices into slideParts for the header, the left column and the advanced column, so they
    // must match the order of getPartAreas().
    static constexpr size_t headerPart = 0, leftColumnPart = 1, advancedPart = 5;
    std::array<std::unique_ptr<SlidePart>, 6> slideParts;
    data::LifetimeGuardRAII lifetimeGuard;
    // Grouped by how long the subscriptions last: widgetHandles for the panel's whole life,
    // including the library focus, and elementHandles for the bound map. Being declared after the
    // widgets, they are also destroyed before them.
    data::CallbackHandles pendingHandles, widgetHandles, elementHandles;
    // Only the address matters, never the value: it marks writes and subscriptions as belonging to
    // this panel. It is not static, so two panels would have different tokens.
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryCreateEditLoad)
};
} // namespace view
