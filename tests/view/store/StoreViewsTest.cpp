/*
 * Checks the store views from the inside out: text and pictures taken from metadata trees, then
 * the install and uninstall controls, then the tiles that combine them. The control and tile tests
 * set trees on a local Item and compare what the view shows with worked-out values. The
 * StoreInstalled fixture instead runs real installs and uninstalls through a store environment,
 * where the outcome arrives by messages that the test has to pump. The last test writes tile
 * pictures for the eye and compares one background pixel.
 */
#include "StoreFixture.h"

#include "view/store/ContentSubLabel.h"
#include "view/store/ExpansionItem.h"
#include "view/store/ExpansionMetadataView.h"
#include "view/store/StateActionControls.h"

namespace
{
using namespace store_view_test;
using Controls = view::StateActionControls;

//==============================================================================
TEST (StoreMetadataView, VersionsHistoriesAuthorsAndPremium)
{
    // A version packs three numbers at two decimal digits apiece: 10203 is 1, 02, 03 and prints as
    // 1.2.3. The leading part is also cut to two digits, so 1234567 splits into 123, 45, 67 and
    // prints as 23.45.67. Negative values print like zero.
    const struct { int version; const char* text; } versions[] = {
        { 10203, "1.2.3" }, { 1234567, "23.45.67" }, { -5, "0.0.0" }, { 0, "0.0.0" },
    };
    for (const auto& c : versions)
        EXPECT_EQ (c.text, view::formatExpansionVersion (c.version)) << c.version;

    // Wraps entries in the list node that the HTML builder reads, keeping the order given, so a
    // case can state entries oldest first and check the order that comes out.
    const auto history = [] (std::initializer_list<juce::ValueTree> entries)
    {
        juce::ValueTree tree ("metadata"), list ("version_history");
        for (const auto& e : entries)
            list.appendChild (e, nullptr);
        tree.appendChild (list, nullptr);
        return tree;
    };
    const auto entry = [] (const juce::NamedValueSet& properties, const juce::StringArray& changes = {})
    {
        juce::ValueTree e ("entry");
        for (const auto& p : properties)
            e.setProperty (p.name, p.value, nullptr);
        // Without changes the entry gets no changelist node, which is how the cases without a
        // bullet list are made.
        if (! changes.isEmpty())
        {
            juce::ValueTree list ("changelist");
            for (const auto& c : changes)
                list.appendChild (juce::ValueTree ("change").setProperty ("value", c, nullptr), nullptr);
            e.appendChild (list, nullptr);
        }
        return e;
    };

    // The expected texts hold several rules. A missing version reads as 1.0.0. One trailing line
    // break is dropped and a further one becomes a br, so "a\n\n" gives "a<br>". Version 2.0.0
    // comes out ahead of 1.0.0 although it was added second, with a br between the two. Blank
    // changes are skipped. Markup in descriptions and changes is escaped, so it shows as text. A
    // tree without a history gives an empty string.
    const struct { juce::ValueTree tree; juce::String html; } histories[] = {
        { history ({ entry ({}) }), "<h3>v1.0.0</h3>" },
        { history ({ entry ({ { "version", 10100 }, { "description", "Fixes\n" } }) }), "<h3>v1.1.0</h3><p>Fixes</p>" },
        { history ({ entry ({ { "version", 10100 }, { "description", "a\n\n" } }) }), "<h3>v1.1.0</h3><p>a<br></p>" },
        { history ({ entry ({ { "version", 10000 } }), entry ({ { "version", 20000 } }, { "One", "", "Two" }) }),
          "<h3>v2.0.0</h3><ul><li>One</li><li>Two</li></ul><br><h3>v1.0.0</h3>" },
        { history ({ entry ({ { "description", "<a href=\"javascript:x\">hi</a>" } }, { "<b>x</b>" }) }),
          "<h3>v1.0.0</h3><p>&lt;a href=&quot;javascript:x&quot;&gt;hi&lt;/a&gt;</p><ul><li>&lt;b&gt;x&lt;/b&gt;</li></ul>" },
        { juce::ValueTree ("metadata"), "" },
    };
    for (const auto& c : histories)
        EXPECT_EQ (c.html, view::buildVersionHistoryHtml (c.tree));

    // Names are trimmed, blanks dropped and repeats removed without regard to case: "  Ann ",
    // "ann" and "" leave one "Ann", in the spelling that came first.
    EXPECT_EQ (juce::StringArray ("Ann"), view::getExpansionAuthors (metadata ("A", 1, false, { "  Ann ", "ann", "" })));
    EXPECT_EQ ("Ann, Bo", view::formatAuthors (metadata ("A", 1, false, { "Ann", "Bo" })));
    // A tree with no author node at all still gives a text that can be shown.
    EXPECT_EQ ("unknown", view::formatAuthors (juce::ValueTree ("metadata")));
    EXPECT_TRUE (view::isPremiumExpansion (metadata ("A", 1, true)));
    EXPECT_FALSE (view::isPremiumExpansion (metadata ("A", 1, false)));
    // An invalid tree is an allowed argument and counts as not premium.
    EXPECT_FALSE (view::isPremiumExpansion ({}));
}

TEST (StoreMetadataView, ThumbnailsAreDecodedOnlyWithinTheirLimits)
{
    // One byte more than the limit allows.
    juce::MemoryBlock huge (view::maxThumbnailBytes + 1);
    // The key is the one asked for, not the one stored: metadata stores the picture under
    // "thumbnail" in each case. The empty and "banner" rows therefore hold a readable PNG and fail
    // on the key alone. The 2049 by 4 picture is one column over the width limit while being tiny
    // in bytes.
    const struct { const char* name; juce::MemoryBlock bytes; juce::String key; bool decoded; } cases[] = {
        { "a 300 px JPEG", pictureBytes (300, 300, juce::Colours::red, true), "thumbnail", true },
        { "a PNG", pictureBytes (64, 32, juce::Colours::red), "thumbnail", true },
        { "an empty key", pictureBytes (64, 32, juce::Colours::red), "", false },
        { "another key", pictureBytes (64, 32, juce::Colours::red), "banner", false },
        { "over 2048 px wide", pictureBytes (2049, 4, juce::Colours::red), "thumbnail", false },
        { "over 1 MB", huge, "thumbnail", false },
        { "not a picture", juce::MemoryBlock ("garbage!", 8), "thumbnail", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.decoded, view::getExpansionImage (metadata ("A", 1, false, {}, c.bytes), c.key).isValid()) << c.name;
}

//==============================================================================
TEST (StoreControls, StateFollowsTheItemAndEachModeShowsItsControl)
{
    model::ExpansionManagerModel manager;
    // Each row gives the trees an item has and its install state, then the state and visible
    // control expected. A failed install falls back to NotInstalled, so the user can try again. An
    // installed item without an update shows nothing in UpdateOnly mode.
    const struct
    {
        bool installed, store, update;
        int installState;
        Controls::State state;
        const char* normal; // visible control in each mode: I install, U update, B busy, X uninstall, - none
        const char* updateOnly;
    } cases[] = {
        { false, true, false, Item::Idle, Controls::State::NotInstalled, "I", "I" },
        { true, false, false, Item::Idle, Controls::State::Installed, "X", "-" },
        { true, true, false, Item::Idle, Controls::State::Installed, "X", "-" },
        { true, true, true, Item::Idle, Controls::State::UpdateAvailable, "X", "U" },
        { true, true, true, Item::Installing, Controls::State::Installing, "B", "B" },
        { false, true, false, Item::Failed, Controls::State::NotInstalled, "I", "I" },
    };

    for (const auto& c : cases)
    {
        Item item;
        if (c.installed)
            item.setTree (metadata ("A", 10000), Item::Installed);
        // The installed tree is version 10000, so a store tree of 10100 makes an update and one of
        // 10000 does not.
        if (c.store)
            item.setTree (metadata ("A", c.update ? 10100 : 10000), Item::Store);
        // Comes after both trees are set, because the update flag depends on the two versions
        // together.
        item.refreshUpdateAvailable();
        item.setState (c.installState);
        // The item already has its final state here, so the first check covers what the controls
        // read when they are built. Changes to an item with live controls are covered by the next
        // test.
        Controls controls (manager, item, Item::Store);
        controls.setSize (200, 30);
        EXPECT_EQ (c.state, controls.getState());

        // Joins one letter per visible control, so two controls showing at once give two letters
        // and fail the comparison. Busy counts only when the label and the spinner are both
        // visible. It reads the controls afresh on each call, which lets it serve both modes.
        const auto shown = [&]
        {
            juce::String s;
            s << (controls.getInstallButton().isVisible() ? "I" : "") << (controls.getUpdateButton().isVisible() ? "U" : "")
              << (controls.getInstallingLabel().isVisible() && controls.getSpinner().isVisible() ? "B" : "")
              << (controls.getUninstallButton().isVisible() ? "X" : "");
            return s.isEmpty() ? juce::String ("-") : s;
        };
        EXPECT_EQ (c.normal, shown()) << (int) c.state;
        // The mode is switched on the same controls, so this also checks that they swap their
        // visible button without being rebuilt.
        controls.setMode (Controls::Mode::UpdateOnly);
        EXPECT_EQ (c.updateOnly, shown()) << (int) c.state;
    }
}

TEST (StoreControls, ProgressJustificationAndTheConfirmationText)
{
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000), Item::Store);
    Controls controls (manager, item, Item::Store);
    controls.setSize (212, 20);

    // The controls exist already, so the label has to follow the item's changes. The progress text
    // is shown in capitals.
    item.setState (Item::Installing);
    item.setProgressText ("Saving...");
    EXPECT_EQ ("SAVING...", controls.getInstallingLabel().getText());

    item.setState (Item::Idle);
    const auto centred = controls.getInstallButton().getBounds();
    // The button keeps its size of 120 by 28 whatever the room. Centred in 212 by 20 that gives x
    // = (212 - 120) / 2 = 46 and y = (20 - 28) / 2 = -4, so it sticks out above and below by
    // design of the expected layout.
    EXPECT_EQ (juce::Rectangle<int> (46, -4, 120, 28), centred);
    // This value is neither of the two justifications set below, and the button stays centred for
    // it.
    controls.setJustification (juce::Justification (35));
    EXPECT_EQ (centred, controls.getInstallButton().getBounds());
    controls.setJustification (juce::Justification::centredLeft);
    // Left and right justification both keep a margin of 4 px to the edge.
    EXPECT_EQ (4, controls.getInstallButton().getX());
    controls.setJustification (juce::Justification::centredRight);
    EXPECT_EQ (212 - 4, controls.getInstallButton().getRight());

    EXPECT_EQ ("Are you sure you want to uninstall this Expansion?\n'Kit One'", Controls::uninstallMessage ("Kit One"));
}

//==============================================================================
class StoreInstalled : public ::testing::Test
{
protected:
    StoreInstalled()
    {
        env.store.addExpansion ("GROOVES", 10100, kitPackage (env.temp.get(), "Grooves"), "Grooves_v1.exw");
        // The item is looked up after the refresh, which is when the manager has learned of the
        // store's content. A constructor cannot use ASSERT macros, since they return, so a failure
        // is recorded here and the test itself checks the pointer.
        EXPECT_TRUE (env.refresh());
        item = env.manager.getItem ("GROOVES");
    }

    // Members are destroyed in reverse order, so the stage goes before the environment, whose
    // manager the item pointer came from.
    store_fixtures::StoreEnvironment env;
    Item* item = nullptr;
    DialogStage stage;
};

TEST_F (StoreInstalled, InstallClickInstallsAndUninstallAsksUnlessCtrlIsHeld)
{
    ASSERT_NE (item, nullptr);
    // Held by pointer so that the test can destroy the controls at a chosen moment, between a
    // click and the work it has posted.
    auto controls = std::make_unique<Controls> (env.manager, *item, Item::Store);
    stage.addAndMakeVisible (*controls);
    controls->setBounds (0, 0, 200, 30);
    ASSERT_EQ (Controls::State::NotInstalled, controls->getState());

    click (controls->getInstallButton());
    // The state changes within the click itself; the install then needs messages to be pumped
    // before it reaches Installed.
    EXPECT_EQ (Controls::State::Installing, controls->getState());
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return controls->getState() == Controls::State::Installed; }, 10000));
    EXPECT_EQ (1, env.countInstalledNodes ("GROOVES"));

    // Answering "No" keeps it.
    click (controls->getUninstallButton());
    EXPECT_EQ ("Are you sure you want to uninstall this Expansion?\n'Expansion GROOVES'",
               stage.getDialog().getMessageLabel().getText());
    stage.getDialog().pressButton (1);
    // Pumping gives an uninstall posted by mistake the chance to run; without it the count below
    // would prove little.
    quarn_test::pumpMessages (50);
    EXPECT_EQ (1, env.countInstalledNodes ("GROOVES"));

    // "Yes" removes it, after the click has returned.
    click (controls->getUninstallButton());
    // Button 0 is "Yes" and button 1, pressed above, is "No".
    stage.getDialog().pressButton (0);
    // Still installed, because the removal is posted and no message has run since the button was
    // pressed.
    EXPECT_EQ (1, env.countInstalledNodes ("GROOVES"));
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return env.countInstalledNodes ("GROOVES") == 0; }));

    // With Ctrl held, no question; once the controls are gone, a posted uninstall does nothing.
    ASSERT_EQ (env.install ("GROOVES"), Item::Finished);
    // Compared with the visibility after the click, so the check holds whatever state the earlier
    // questions left the dialog in.
    const auto showsBefore = stage.getDialog().isVisible();
    // The modifiers are global to the process. They are set just for the click and cleared right
    // after it, or later clicks would skip the question too. commandModifier is Ctrl on Windows
    // and Linux and the Command key on macOS.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    click (controls->getUninstallButton());
    // The controls go after the click but before any message runs, so the posted uninstall finds
    // its owner gone and the expansion stays installed.
    controls.reset();
    juce::ModifierKeys::currentModifiers = {};
    quarn_test::pumpMessages (100);
    EXPECT_EQ (1, env.countInstalledNodes ("GROOVES"));
    EXPECT_EQ (showsBefore, stage.getDialog().isVisible());

    controls = std::make_unique<Controls> (env.manager, *env.manager.getItem ("GROOVES"), Item::Installed);
    stage.addAndMakeVisible (*controls);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    click (controls->getUninstallButton());
    // The key is up again before the messages are pumped and the uninstall still goes through, so
    // the key is read during the click and not when the posted work runs.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return env.countInstalledNodes ("GROOVES") == 0; }));
}

//==============================================================================
TEST (StoreTile, CardAndRowGeometry)
{
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000, true, { "Ann", "Bo" }), Item::Store);
    view::ExpansionItem tile (manager, item, Item::Store);

    // Mode 0 is the card and mode 1 the row.
    tile.setLayoutMode (0);
    tile.setBounds (0, 0, 220, 180);
    // The card leaves 6 px at each side of the thumbnail: 220 - 2 * 6 = 208. The size of 208 by 87
    // is also that of the banner made from a square picture.
    EXPECT_EQ (juce::Rectangle<int> (6, 5, 208, 87), tile.getThumbnail().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (4, 96, 212, 20), tile.getNameLabel().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (4, 116, 20, 18), tile.getByLabel().getBounds());
    // The authors start at x = 20 while the "by" label reaches to 4 + 20 = 24, so the two bounds
    // overlap by 4 px. The right edge is 20 + 196 = 216, 4 px inside the card.
    EXPECT_EQ (juce::Rectangle<int> (20, 116, 196, 18), tile.getAuthorsLabel().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (4, 156, 212, 20), tile.getControls().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 11, 50, 16), tile.getPremiumBadge()->getBounds());
    // Authors are shown in capitals, the expansion's name as it is.
    EXPECT_EQ ("ANN, BO", tile.getAuthorsLabel().getText());
    EXPECT_EQ ("Expansion A", tile.getNameLabel().getText());

    tile.setLayoutMode (1);
    tile.setBounds (0, 0, 600, 34);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 81, 34), tile.getThumbnail().getBounds());
    // The row fills from both ends. The controls end at 476 + 120 = 596, 4 px from the edge. The
    // badge starts 4 px after the thumbnail, at 85, and the name 4 px after the badge, at 85 + 50
    // + 4 = 139. The name takes what is left: 139 + 337 = 476, where the controls begin.
    EXPECT_EQ (juce::Rectangle<int> (476, 4, 120, 26), tile.getControls().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (85, 9, 50, 16), tile.getPremiumBadge()->getBounds());
    EXPECT_EQ (juce::Rectangle<int> (139, 4, 337, 26), tile.getNameLabel().getBounds());

    const auto before = tile.getNameLabel().getBounds();
    // Setting the mode it already has must leave the layout as it was.
    tile.setLayoutMode (1);
    EXPECT_EQ (before, tile.getNameLabel().getBounds());
}

TEST (StoreTile, UpdateBadgeOnlyForAnUpdateInTheUpdateList)
{
    model::ExpansionManagerModel manager;
    Item item;
    // Installed at 10000 with 10203 in the store, so there is an update and the badge names the
    // store's version, 1.2.3.
    item.setTree (metadata ("A", 10000), Item::Installed);
    item.setTree (metadata ("A", 10203), Item::Store);
    item.refreshUpdateAvailable();
    view::ExpansionItem tile (manager, item, Item::Installed);
    tile.setLayoutMode (0);
    tile.setBounds (0, 0, 220, 180);

    tile.setShowUpdates (true);
    ASSERT_NE (nullptr, tile.getUpdateBadge());
    EXPECT_EQ ("NEW v1.2.3", tile.getUpdateBadge()->getText());
    // The badge touches the right edge and ends 7 px above the bottom. Its width is left
    // unchecked, as it may follow the text.
    const auto badge = tile.getUpdateBadge()->getBounds();
    EXPECT_EQ (220, badge.getRight());
    EXPECT_EQ (180 - 7, badge.getBottom());
    EXPECT_EQ (16, badge.getHeight());
    EXPECT_TRUE (tile.getControls().getUpdateButton().isVisible());

    tile.setShowUpdates (false);
    // The badge is removed, not hidden, so callers have to expect a null pointer from
    // getUpdateBadge.
    EXPECT_EQ (nullptr, tile.getUpdateBadge());
    EXPECT_TRUE (tile.getControls().getUninstallButton().isVisible());

    // This item has no store tree and so no update. The tile shows no badge, yet its controls
    // still go into UpdateOnly mode: the mode follows the list, the badge follows the item.
    Item current;
    current.setTree (metadata ("B", 10000), Item::Installed);
    view::ExpansionItem upToDate (manager, current, Item::Installed);
    upToDate.setShowUpdates (true);
    EXPECT_EQ (nullptr, upToDate.getUpdateBadge());
    EXPECT_EQ (Controls::Mode::UpdateOnly, upToDate.getControls().getMode());
}

TEST (StoreTile, BannerFromSquareWideAndMissingThumbnails)
{
    // A square picture is composed onto a canvas of 208 by 87. The pixel at (104, 43) is its
    // middle and shows the picture sharp; (10, 43) lies near the left edge, where 255 under half
    // black gives about 127. The tolerances leave room for JPEG loss and the blur.
    const auto square = view::ExpansionItem::makeBanner (metadata ("A", 1, false, {}, pictureBytes (300, 300, juce::Colours::red, true)));
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 208, 87), square.getBounds());
    const auto centre = square.getPixelAt (104, 43);
    EXPECT_GT (centre.getRed(), 240);
    EXPECT_LT (centre.getGreen(), 20);
    const auto side = square.getPixelAt (10, 43); // blurred red under half black
    EXPECT_NEAR (127, side.getRed(), 12);

    // A wide picture is passed through at its own size rather than composed.
    const auto wide = view::ExpansionItem::makeBanner (metadata ("A", 1, false, {}, pictureBytes (300, 200, juce::Colours::red)));
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 300, 200), wide.getBounds());

    // Without a thumbnail the result is still a valid image of banner size, plain black, so the
    // tile has something to draw.
    const auto none = view::ExpansionItem::makeBanner (metadata ("A", 1));
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 208, 87), none.getBounds());
    EXPECT_EQ (juce::Colours::black, none.getPixelAt (100, 40));
}

TEST (StoreTile, TheBannerIsMadeAwayFromTheMessageThreadBehindAPlaceholder)
{
    model::ExpansionManagerModel manager;
    // A colour of its own, so that no banner cached by another test answers at once.
    const auto bytes = pictureBytes (300, 300, juce::Colour (0xff1060e0), true);
    Item item;
    item.setTree (metadata ("A", 10000, false, { "Ann" }, bytes), Item::Store);

    {
        // A tile gone before its banner is made takes nothing and leaves nothing behind.
        view::ExpansionItem gone (manager, item, Item::Store);
        EXPECT_TRUE (gone.isMakingBanner());
    }

    view::ExpansionItem tile (manager, item, Item::Store);
    tile.setLayoutMode (0);
    tile.setBounds (0, 0, 220, 180);
    // The placeholder is checked before any message is pumped, so the tile must be usable straight
    // after construction.
    EXPECT_TRUE (tile.isMakingBanner());
    EXPECT_EQ (juce::Colours::black, tile.getThumbnail().getImage().getPixelAt (104, 43)) << "the placeholder while it is made";
    quarn_test::writePicture (quarn_test::renderComponent (tile, 220, 180), "store-tile-banner-placeholder");

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! tile.isMakingBanner(); }));
    const auto centre = tile.getThumbnail().getImage().getPixelAt (104, 43);
    // The source colour has a blue value of 0xe0, which is 224; the limit of 200 allows for JPEG
    // loss and is far from the black placeholder.
    EXPECT_GT (centre.getBlue(), 200) << "the thumbnail arrived";
    quarn_test::writePicture (quarn_test::renderComponent (tile, 220, 180), "store-tile-banner-made");

    // Uses the same item while the first tile is still alive. The finished banner is found at
    // once, so no placeholder is shown, and its centre pixel is identical.
    view::ExpansionItem again (manager, item, Item::Store);
    EXPECT_FALSE (again.isMakingBanner()) << "a banner made once is shown at once";
    EXPECT_EQ (again.getThumbnail().getImage().getPixelAt (104, 43), centre);
}

TEST (StoreTile, ClicksOnThumbnailOrNameOpenDetailsButButtonsDoNot)
{
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000), Item::Store);
    DialogStage stage;
    view::ExpansionItem tile (manager, item, Item::Store);
    stage.addAndMakeVisible (tile);
    tile.setLayoutMode (0);
    tile.setBounds (0, 0, 220, 180);

    int requests = 0;
    data::CallbackHandles handles;
    // The listener compares addresses, so the very item given to the tile must arrive, not a copy.
    // Counting the calls lets the later checks show that a click was ignored.
    manager.onShowItemDetails.addToHandleList (handles, [&] (Item& shown, Item::Type type)
                                               {
                                                   EXPECT_EQ (&item, &shown);
                                                   EXPECT_EQ (Item::Store, type);
                                                   ++requests;
                                               }, &stage);

    // Builds an event as a parent listening to its children receives it: the child is the event
    // component and the position is in the child's coordinates. The tile has to tell from that
    // component whether the click counts.
    const auto eventFrom = [&] (juce::Component& source)
    {
        const auto centre = toolkit_test::centreOf (source);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &source, &source, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
    };

    tile.mouseUp (eventFrom (tile.getThumbnail()));
    tile.mouseUp (eventFrom (tile.getNameLabel()));
    EXPECT_EQ (2, requests);
    // The button belongs to the tile's controls, so its clicks must not open the details as well.
    tile.mouseUp (eventFrom (tile.getControls().getInstallButton()));
    EXPECT_EQ (2, requests);

    // For clicks on the tile's own surface the height decides. With the card layout, y = 100 is
    // level with the name label (96 to 116) and opens the details; y = 150 lies between the
    // authors, which end at 134, and the controls, which start at 156, and does nothing.
    const auto onTile = [&] (float y)
    {
        const juce::Point<float> at (100.0f, y);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &tile, &tile, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    };
    tile.mouseUp (onTile (100.0f));
    EXPECT_EQ (3, requests);
    tile.mouseUp (onTile (150.0f));
    EXPECT_EQ (3, requests);
    stage.removeChildComponent (&tile);
}

TEST (StoreTile, SubLabelBarRunsAlongTheBottom)
{
    view::ContentSubLabel label ("Premium");
    label.setBounds (0, 0, 700, 50);
    // The bar is 3 px high and spans the full width: 50 - 3 = 47 is its top.
    EXPECT_EQ (juce::Rectangle<float> (0.0f, 47.0f, 700.0f, 3.0f), label.getBarBounds());
    EXPECT_EQ ("Premium", label.getText());
}

//==============================================================================
TEST (StorePictures, TilesInEachState)
{
    model::ExpansionManagerModel manager;
    DialogStage stage;
    Item premium, free, update;
    premium.setTree (metadata ("P", 10000, true, { "Ann" }, pictureBytes (300, 300, juce::Colour (0xffcc3333), true)), Item::Store);
    free.setTree (metadata ("F", 10000, false, { "Bo" }, pictureBytes (300, 300, juce::Colour (0xff3399cc), true)), Item::Store);
    update.setTree (metadata ("U", 10000, false, {}, pictureBytes (300, 300, juce::Colour (0xff33cc66), true)), Item::Installed);
    update.setTree (metadata ("U", 10100, false, {}), Item::Store);
    update.refreshUpdateAvailable();

    // Makes a new tile for each picture, so no state carries over except what the item holds.
    // Animations are finished before rendering, so that no half-faded control is caught. The image
    // is returned for pixel checks as well as written out.
    const auto picture = [&] (Item& item, Item::Type type, int mode, bool updates, const char* name)
    {
        view::ExpansionItem tile (manager, item, type);
        stage.addAndMakeVisible (tile);
        tile.setLayoutMode (mode);
        // The size has to suit the mode, as the card and the row are laid out for very different
        // shapes.
        tile.setBounds (mode == 0 ? juce::Rectangle<int> (0, 0, 220, 180) : juce::Rectangle<int> (0, 0, 600, 34));
        tile.setShowUpdates (updates);
        stage.finishAnimations();
        const auto image = quarn_test::renderComponent (tile, tile.getWidth(), tile.getHeight());
        quarn_test::writePicture (image, name);
        stage.removeChildComponent (&tile);
        return image;
    };

    const auto card = picture (premium, Item::Store, 0, false, "store-tile-premium");
    // x = 2 is left of the thumbnail at 6 and the labels at 4, so this pixel is bare card
    // background.
    EXPECT_EQ (juce::Colour (0xff292a2c), card.getPixelAt (2, 150));
    picture (free, Item::Store, 0, false, "store-tile-free");
    picture (free, Item::Store, 1, false, "store-tile-list");
    picture (update, Item::Installed, 0, true, "store-tile-update");
    // Changed last, because the earlier pictures use the same item and need it idle.
    free.setState (Item::Installing);
    free.setProgressText ("Downloading 40%");
    picture (free, Item::Store, 0, false, "store-tile-installing");
}
} // namespace
