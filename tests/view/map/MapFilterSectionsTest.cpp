/*
 * Drives the filter panel's four sections with simulated clicks and typed text, and checks the
 * result in the filter model's count, the filters it holds and each section's clear button.
 * Control runs both ways: a section's controls put filters into the model or take them out, and
 * clearing the model resets the controls. The fixture joins map, panel and stage and waits for the
 * folder tree, so a test can use any section at once. Sections are reached by position, from the
 * text search at 0 to the folder tree at 3.
 */
#include "view/map/DataViewFixture.h"
#include "view/toolkit/DialogStage.h"

#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapFilter_Categories.h"
#include "view/map/MapFilter_Favorites.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/map/MapFilter_TextSearch.h"
#include "view/toolkit/IconButton.h"

#include <gtest/gtest.h>

namespace
{
/** The filter panel over a map of 28 samples (two per category, every fifth liked) in a
    stage that steps animations and owns the message box. */
struct FilterPanelFixture
{
    FilterPanelFixture()
    {
        map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (28));
        panel = std::make_unique<view::MapFilterView> (*map, map->getFilterModel());
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 240, 700);
        // The folder tree is built once its section is first drawn.
        folders().createComponentSnapshot (folders().getLocalBounds());
        // EXPECT, because GoogleTest's ASSERT macros return from the function and can't be used in
        // a constructor.
        EXPECT_TRUE (quarn_test::pumpUntil ([this] { return folders().isTreeBuilt(); }));
    }

    ~FilterPanelFixture() { panel.reset(); }

    model::MapFilterModel& model() { return *map->getFilterModel(); }
    // The number of samples that pass all the model's filters together.
    int shown() { return static_cast<int> (model().filteredSampleCount.getValue()); }
    view::CollapsibleFilterComponent& section (int i) { return *panel->getSection (i); }
    // Index and type must agree: a cast to the wrong type gives null, which is dereferenced at
    // once.
    template <typename T>
    T& content (int i) { return *dynamic_cast<T*> (section (i).getContent()); }
    view::MapFilter_Categories& categories() { return content<view::MapFilter_Categories> (2); }
    view::MapFilter_Favorites& favourites() { return content<view::MapFilter_Favorites> (1); }
    view::MapFilter_TextSearch& search() { return content<view::MapFilter_TextSearch> (0); }
    view::MapFilter_FolderTree& folders() { return content<view::MapFilter_FolderTree> (3); }

    // The list of keys and the list of buttons run in parallel, so a key's position is its
    // button's position. The keys are compared as strings, not as pointers. The key must be one of
    // the list: for another, the index would be one past the last button.
    view::MapFilter_Categories::CategoryButton& categoryButton (const char* key)
    {
        const auto& keys = view::MapFilter_Categories::getButtonKeys();
        const auto index = std::find_if (keys.begin(), keys.end(), [key] (const char* k) { return juce::String (k) == key; }) - keys.begin();
        return *categories().getCategoryButtons()[(size_t) index];
    }

    /** A click as the framework delivers it: the state flips first, then the button hears of it. */
    void click (view::MapFilter_Categories::CategoryButton& button, juce::ModifierKeys mods = {})
    {
        button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        button.clicked (mods);
    }

    // Press and release both fall on the button's centre, so the release still counts as a click
    // on it.
    static void press (view::Button& button)
    {
        button.mouseDown (toolkit_test::mouseEvent (button, toolkit_test::centreOf (button)));
        button.mouseUp (toolkit_test::mouseEvent (button, toolkit_test::centreOf (button)));
    }

    static void press (view::IconButton& button)
    {
        button.mouseDown (toolkit_test::mouseEvent (button, toolkit_test::centreOf (button)));
        button.mouseUp (toolkit_test::mouseEvent (button, toolkit_test::centreOf (button)));
    }

    // Members are destroyed from the last to the first, so the panel goes before the map it shows
    // and the stage it sits on. Keep this order when adding members.
    quarn_test::DialogStage stage { 240, 700 };
    std::unique_ptr<model::Map> map;
    std::unique_ptr<view::MapFilterView> panel;
};

const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
} // namespace

// Each of the fourteen categories holds two of the 28 samples, so the count shown is twice the
// number of selected buttons. An empty selection is still a filter, while a full one removes the
// filter.
TEST (MapFilterSections, CategoryClicksFollowTheTableAndTheModelsFilter)
{
    FilterPanelFixture x;
    ASSERT_EQ (x.categories().getCategoryButtons().size(), 14u);
    EXPECT_EQ (x.categoryButton ("notadrum").getCaption(), "other");
    EXPECT_EQ (x.categoryButton ("hihat_closed").getCaption(), "hh closed");
    // The buttons' order is not the classifier's: the eighth button is cowbell, number 11.
    EXPECT_EQ (x.categories().getCategoryButtons()[7]->getCategory(), 11);

    // One click and what must hold right after it: the count shown, and whether the model has a
    // category filter.
    struct Step
    {
        const char* key;
        juce::ModifierKeys mods;
        int shown;
        bool filtered;
    };
    // The steps build on each other, so their order matters: one, two and three selected
    // categories give 2, 4 and 6 samples, and the Ctrl clicks then lead back down to 0.
    const Step steps[] = {
        { "kick", {}, 2, true },          // a plain click selects it alone
        { "kick", {}, 2, true },          // and keeps the only one selected
        { "cowbell", ctrl, 4, true },     // Ctrl adds
        { "cymbal_ride", alt, 6, true },  // Alt adds as well
        { "kick", ctrl, 4, true },        // Ctrl removes
        { "cowbell", ctrl, 2, true },
        { "cymbal_ride", ctrl, 0, true }, // none selected: an empty set passes nothing
    };
    for (const auto& s : steps)
    {
        x.click (x.categoryButton (s.key), s.mods);
        EXPECT_EQ (x.shown(), s.shown) << s.key;
        EXPECT_EQ (x.model().hasFilterOfType<model::filter::Filter_Category>(), s.filtered) << s.key;
        // This holds after the last step too, when nothing is selected, since the filter with the
        // empty set is still there.
        EXPECT_TRUE (x.section (2).getClearButton().isVisible());
    }
    EXPECT_EQ (x.categoryButton ("cymbal_ride").getToggleState(), false);

    // Ctrl-clicking all fourteen in turn: the fourteenth leaves no filter at all.
    for (const auto* key : view::MapFilter_Categories::getButtonKeys())
        x.click (x.categoryButton (key), ctrl);
    // The loop began with none selected. Thirteen clicks let 26 samples through a filter; the
    // fourteenth completes the set and the filter goes.
    EXPECT_EQ (x.shown(), 28);
    EXPECT_FALSE (x.model().hasFilters());
    EXPECT_FALSE (x.section (2).getClearButton().isVisible());

    // The two buttons jump straight to the ends of the range: None installs the empty set, All
    // drops the filter.
    FilterPanelFixture::press (x.categories().getNoneButton());
    EXPECT_EQ (x.shown(), 0);
    FilterPanelFixture::press (x.categories().getAllButton());
    EXPECT_EQ (x.shown(), 28);
    EXPECT_FALSE (x.model().hasFilters());
}

// Sets one filter from each section, then clears them in the model rather than through the panel,
// so the controls can only reset by hearing of the change.
TEST (MapFilterSections, AnOutsideClearResetsEverySectionsControls)
{
    FilterPanelFixture x;
    x.click (x.categoryButton ("snare"));
    FilterPanelFixture::press (x.favourites().getShowToggle());
    x.search().applySearch ("Folder1");
    // With no folder ticked no sample passes, which alone brings the count to 0 whatever the other
    // three filters let through.
    FilterPanelFixture::press (x.folders().getNoneButton());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (x.section (i).getClearButton().isVisible()) << i;
    EXPECT_EQ (x.shown(), 0);

    x.model().clearAllFilters();
    x.stage.finishAnimations();
    EXPECT_EQ (x.shown(), 28);
    // Unfiltered doesn't mean the same for every control: category buttons and folders are on, the
    // favourites toggle is off and the search text is empty.
    for (const auto& b : x.categories().getCategoryButtons())
        EXPECT_TRUE (b->getToggleState());
    EXPECT_FALSE (x.favourites().getShowToggle().getToggleState());
    EXPECT_TRUE (x.search().getSearchField().getText().isEmpty());
    EXPECT_TRUE (static_cast<bool> (x.folders().getTree().getChild (0).getProperty ("is_checked")));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (x.section (i).getClearButton().isVisible()) << i;

    // A section's own clear button resets its controls and hides itself.
    x.click (x.categoryButton ("snare"));
    FilterPanelFixture::press (x.section (2).getClearButton());
    EXPECT_FALSE (x.section (2).getClearButton().isVisible());
    // The plain click on snare had switched kick off, so finding it on again shows that the clear
    // button restored the whole set.
    EXPECT_TRUE (x.categoryButton ("kick").getToggleState());
    EXPECT_EQ (x.shown(), 28);
}

// The two toggles choose the mode: 0 searches file names, 1 folder names, 2 both.
TEST (MapFilterSections, TextSearchModes)
{
    // Sample 8 is "Folder1/Sub/hihat_open_8.wav": "Folder1" names a folder, "open" a file.
    FilterPanelFixture x;
    auto& search = x.search();
    struct Case
    {
        bool file, folder;
        const char* text;
        int mode, shown;
    };
    // "FOLDER1" finds nothing among the file names, while "folder1" finds its four samples once
    // folders are searched, whatever the case of the letters. "open" matches the two open hi-hat
    // files.
    for (const auto& c : { Case { true, false, "open", 0, 2 }, Case { true, false, "FOLDER1", 0, 0 },
                           Case { false, true, "folder1", 1, 4 }, Case { true, true, "folder1", 2, 4 },
                           Case { true, true, "open", 2, 2 } })
    {
        search.getFileNameToggle().setToggleState (c.file, true, false);
        search.getFolderNameToggle().setToggleState (c.folder, true, false);
        // Turns the two toggles into a mode, so it comes after both are set and before the search
        // that uses it.
        search.updateModes();
        search.applySearch (c.text);
        EXPECT_EQ (search.getMode(), c.mode) << c.text;
        EXPECT_EQ (x.shown(), c.shown) << c.text << " " << c.mode;
    }

    search.getFileNameToggle().setToggleState (false, true, false);
    search.getFolderNameToggle().setToggleState (false, true, false);
    search.updateModes();
    EXPECT_FALSE (search.getSearchField().isEnabled());
    EXPECT_FALSE (search.getSearchButton().isEnabled());
    search.applySearch ("kick");
    // The 2 is what the last case, "open" in mode 2, left behind.
    EXPECT_EQ (x.shown(), 2) << "both boxes off change nothing";

    // An empty commit still installs a filter that passes everything, and so shows the clear button.
    search.getFileNameToggle().setToggleState (true, true, false);
    search.updateModes();
    FilterPanelFixture::press (x.section (0).getClearButton());
    EXPECT_FALSE (x.section (0).getClearButton().isVisible());
    search.getSearchField().setText ("", juce::sendNotificationSync);
    // The silent "x" makes the next call a real change back to empty text, not a repeat of what
    // the field already holds.
    search.getSearchField().setText ("x", juce::dontSendNotification);
    search.getSearchField().setText ("", juce::sendNotificationSync);
    // The count can't tell this filter from none, since all 28 samples pass either way, so its
    // presence is checked by type.
    EXPECT_TRUE (x.model().hasFilterOfType<model::filter::Filter_TextSearch>());
    EXPECT_TRUE (x.section (0).getClearButton().isVisible());
    EXPECT_EQ (x.shown(), 28);

    // The stripe runs for a little over 0.15 s of 33 ms ticks, then stops.
    EXPECT_TRUE (search.isSearching());
    // Five ticks of 33 ms make 165 ms, just past 0.15 s; four would make only 132 ms.
    for (int i = 0; i < 5; ++i)
        search.stepAnimation();
    EXPECT_FALSE (search.isSearching());
}

TEST (MapFilterSections, FavouritesShowAndResetAfterAsking)
{
    FilterPanelFixture x;
    FilterPanelFixture::press (x.favourites().getShowToggle());
    // Every fifth of 28 samples is liked: 0, 5, 10, 15, 20 and 25.
    EXPECT_EQ (x.shown(), 6);
    EXPECT_TRUE (x.section (1).getClearButton().isVisible());

    auto* data = x.map->getLibraryElement()->getLibraryDataForEditing();
    // A disliked sample, written straight into the data, so that the reset has more to undo than
    // the likes.
    data->records[1].rating = 2;
    // The flag starts cleared, so that unsaved data at the end of the test comes from the reset.
    x.map->getLibraryElement()->clearLibraryDataChanged();

    int notifications = 0;
    std::vector<juce::uint64> heard;
    // Declared after the counter and the list that the callback writes to, so the handles are
    // destroyed before them.
    data::CallbackHandles handles;
    x.map->onSamplesChanged.addToHandleList (handles, [&] (std::vector<juce::uint64>& indices)
    {
        ++notifications;
        heard = indices;
    }, &notifications);

    FilterPanelFixture::press (x.favourites().getResetButton());
    // The stage's message box is fetched once and serves both questions: button 0 confirms and
    // button 1 cancels.
    auto& dialog = x.stage.dialog();
    ASSERT_EQ (dialog.getNumButtons(), 2);
    dialog.pressButton (1);
    EXPECT_EQ (notifications, 0) << "Cancel resets nothing";

    FilterPanelFixture::press (x.favourites().getResetButton());
    dialog.pressButton (0);
    EXPECT_EQ (notifications, 1);
    // One call carries all the changed samples in ascending order, with the disliked sample 1
    // among the six liked ones.
    EXPECT_EQ (heard, (std::vector<juce::uint64> { 0, 1, 5, 10, 15, 20, 25 })) << "liked and disliked, each once";
    for (const auto& record : data->records)
        EXPECT_EQ (record.rating, 0);
    EXPECT_TRUE (x.map->getLibraryElement()->hasUnsavedLibraryData());
    // The favourites filter is still on, and no liked sample is left to pass it.
    EXPECT_EQ (x.shown(), 0) << "the filter model heard of it";
}

// Only a press on the header moves a section: the left button toggles it, the right button opens
// it and closes the others. At y 10 a press hits the header, at y 30 it falls below.
TEST (MapFilterSections, TheFrameOpensClosesAndReversesMidway)
{
    FilterPanelFixture x;
    auto& frame = x.section (1);
    const auto expanded = frame.getExpandedHeight();
    EXPECT_EQ (frame.getHeight(), expanded);
    const auto left = [&] (float y) { frame.mouseDown (toolkit_test::mouseEvent (frame, { 40.0f, y })); };
    const auto right = [&] (float y) { frame.mouseDown (toolkit_test::mouseEvent (frame, { 40.0f, y }, true)); };

    left (30.0f);
    EXPECT_FALSE (frame.isAnimating()) << "below the header nothing happens";

    left (10.0f);
    // A tenth of a second takes the closing section halfway, so the next click catches it between
    // its two ends.
    x.stage.step (0.1f);
    EXPECT_NEAR (frame.getOpenAmount(), 0.5f, 0.01f);
    left (10.0f);
    x.stage.finishAnimations();
    EXPECT_EQ (frame.getOpenAmount(), 1.0f) << "a click mid-slide reverses it";

    left (10.0f);
    x.stage.finishAnimations();
    // A closed section keeps its header, so it can still be clicked open again.
    EXPECT_EQ (frame.getHeight(), view::CollapsibleFilterComponent::headerHeight);
    EXPECT_EQ (x.section (2).getY(), frame.getBottom() + 4) << "the panel restacks below";

    right (10.0f);
    x.stage.finishAnimations();
    EXPECT_EQ (frame.getOpenAmount(), 1.0f);
    // The other three close in the same move, though none of them was clicked.
    for (int i : { 0, 2, 3 })
        EXPECT_EQ (x.section (i).getOpenAmount(), 0.0f) << i;

    frame.mouseEnter (toolkit_test::mouseEvent (frame, { 40.0f, 10.0f }));
    EXPECT_TRUE (frame.isHeaderHovered());
    frame.mouseExit (toolkit_test::mouseEvent (frame, { 40.0f, 10.0f }));
    EXPECT_FALSE (frame.isHeaderHovered());
}

TEST (MapFilterSections, ThePanelStacksItsSectionsAndTheTreeTakesTheRest)
{
    FilterPanelFixture x;
    // The sections start 36 below the panel's top. The first is 80 high, so with the gap of 4 the
    // second starts at 36 + 80 + 4 = 120.
    EXPECT_EQ (x.section (0).getBounds(), juce::Rectangle<int> (0, 36, 240, 80));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (x.section (i).getY(), x.section (i - 1).getBottom() + 4) << i;
    // The folder tree is stretched down to the panel's bottom edge, at 700.
    EXPECT_EQ (x.section (3).getBottom(), 700);
    EXPECT_EQ (x.section (0).getClearButton().getTooltip(), "Clear Filter: Text Search");
    EXPECT_EQ (x.section (1).getClearButton().getTooltip(), "Clear Filter: Favorites");
    EXPECT_EQ (x.section (2).getClearButton().getTooltip(), "Clear Filter: Categories");
    EXPECT_EQ (x.section (3).getClearButton().getTooltip(), "Clear Filter: Folder Tree");

    // A filter already in the model shows its section's clear button from the start.
    x.panel.reset();
    // Added while no panel exists to hear of it, so the new panel must read the model's state when
    // it is built.
    x.model().addFilter (std::make_unique<model::filter::Filter_Favorites>(), nullptr);
    x.panel = std::make_unique<view::MapFilterView> (*x.map, x.map->getFilterModel());
    EXPECT_TRUE (x.section (1).getClearButton().isVisible());
    EXPECT_FALSE (x.section (2).getClearButton().isVisible());
}
