/*
 * Checks that ControlMapWriter keeps a JSON file in step with the controls on screen: their names,
 * bounds, label texts, open menu items and whether a click would reach them. ControlTree supplies
 * a small window with known geometry; a test puts it on the desktop, starts a writer on its panel,
 * changes something and pumps until a fresh read of the file shows the change. The tests that open
 * a window are skipped without a display. The last test covers the environment variable that names
 * the file, and needs no window.
 */
#include "support/NativeWindow.h"
#include "support/TestHelpers.h"
#include "view/ControlMapWriter.h"

#include <gtest/gtest.h>

namespace
{
/** A window's worth of controls: named ones, an unnamed one, a hidden named one and named
    ones that their parent shows in part or not at all. */
struct ControlTree
{
    // Child bounds are relative to the panel at (100, 50), so Play at (10, 20) lies at (110, 70)
    // in the window. Clipped starts at (180, 190) in a panel of 200 x 200 and shows 20 x 10 of
    // itself; Outside starts at x 250, beyond the panel's edge.
    ControlTree()
    {
        root.setBounds (0, 0, 400, 300);
        panel.setBounds (100, 50, 200, 200);
        root.addAndMakeVisible (panel);

        play.setTitle ("Play");
        play.setBounds (10, 20, 30, 40);
        panel.addAndMakeVisible (play);

        volume.setComponentID ("volume");
        volume.setBounds (50, 60, 70, 80);
        panel.addAndMakeVisible (volume);

        unnamed.setBounds (0, 0, 5, 5);
        panel.addAndMakeVisible (unnamed);

        hidden.setTitle ("Hidden");
        panel.addChildComponent (hidden);

        clipped.setTitle ("Clipped");
        clipped.setBounds (180, 190, 40, 40);
        panel.addAndMakeVisible (clipped);

        outside.setTitle ("Outside");
        outside.setBounds (250, 10, 10, 10);
        panel.addAndMakeVisible (outside);
    }

    /** Off screen a component is not showing; its own desktop window makes it so. */
    void putOnDesktop()
    {
        root.setOpaque (true);
        EXPECT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "the window is " << root.getBounds().toString();
        root.addToDesktop (0);
        root.setVisible (true);
    }

    /** An opaque window paints all of itself. */
    struct Background final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    Background root;
    juce::Component panel, volume, unnamed, hidden, clipped, outside;
    juce::TextButton play;
};

/** The control of that title or ID in a written map, or a void var. */
juce::var findControl (const juce::var& map, const juce::String& titleOrId)
{
    // A file that is missing or cannot be parsed gives a void var, which has no array. The search
    // then ends with void, and a polling test tries again.
    if (const auto* controls = map.getArray())
        for (const auto& control : *controls)
            if (control["title"].toString() == titleOrId || control["id"].toString() == titleOrId)
                return control;

    return {};
}

// A void control converts to four zeros, so a control that was not found fails the comparison
// instead of crashing.
juce::Rectangle<int> boundsOf (const juce::var& control)
{
    return { control["x"], control["y"], control["width"], control["height"] };
}

juce::var readMap (const juce::File& file) { return juce::JSON::parse (file); }

TEST (ControlMapWriter, WritesTheScreenBoundsOfShowingNamedControlsAndFollowsTheirLayout)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << quarn_test::absentFromMachine << "no X display: run under xvfb-run";

    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("controls.json");
    ControlTree tree;
    tree.putOnDesktop();
    // Declared after the tree, so the writer is destroyed while the panel it was given still
    // exists. It is given the panel, yet the map's first entry is the whole window.
    view::ControlMapWriter writer (tree.panel, file);

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return file.existsAsFile(); }));
    // The window may not land at (0, 0), so its screen position is added to the expected bounds.
    const auto origin = tree.root.getScreenPosition();
    auto map = readMap (file);
    EXPECT_EQ (boundsOf (findControl (map, "Play")), juce::Rectangle<int> (110, 70, 30, 40) + origin);
    EXPECT_EQ (boundsOf (findControl (map, "volume")), juce::Rectangle<int> (150, 110, 70, 80) + origin);
    EXPECT_EQ (boundsOf (findControl (map, "Clipped")), juce::Rectangle<int> (280, 240, 20, 10) + origin);
    EXPECT_TRUE (findControl (map, "Hidden").isVoid());
    EXPECT_TRUE (findControl (map, "Outside").isVoid());
    // The three showing controls after the window itself, as the map's reader checks it.
    ASSERT_EQ (map.size(), 4);
    EXPECT_TRUE (static_cast<bool> (map[0]["window"]));
    EXPECT_EQ (boundsOf (map[0]), tree.root.getScreenBounds());

    // Moving the panel to the window's corner shifts Play to (10, 20), and the hidden control
    // becomes visible. Once that control appears in the file, the new layout has been written, so
    // the bounds of Play can be read too.
    tree.panel.setTopLeftPosition (0, 0);
    tree.hidden.setBounds (1, 2, 3, 4);
    tree.hidden.setVisible (true);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! findControl (readMap (file), "Hidden").isVoid(); }));
    map = readMap (file);
    EXPECT_EQ (boundsOf (findControl (map, "Play")), juce::Rectangle<int> (10, 20, 30, 40) + origin);
    EXPECT_EQ (boundsOf (findControl (map, "Hidden")), juce::Rectangle<int> (1, 2, 3, 4) + origin);
    EXPECT_FALSE (file.getSiblingFile ("controls.json.tmp").exists());

    tree.root.removeFromDesktop();
}

// A driver reads what a line of text promises (an example file name, say) from the map.
TEST (ControlMapWriter, ANamedLabelCarriesTheTextItShows)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << quarn_test::absentFromMachine << "no X display: run under xvfb-run";

    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("controls.json");
    ControlTree tree;
    juce::Label example;
    example.setComponentID ("example");
    example.setText ("Beat_Stems/Beat_01_snare_120.wav", juce::dontSendNotification);
    example.setBounds (10, 100, 150, 20);
    tree.panel.addAndMakeVisible (example);
    tree.putOnDesktop();
    view::ControlMapWriter writer (tree.panel, file);

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return file.existsAsFile(); }));
    EXPECT_EQ (findControl (readMap (file), "example")["text"].toString(), "Beat_Stems/Beat_01_snare_120.wav");
    EXPECT_FALSE (findControl (readMap (file), "Play").hasProperty ("text")) << "only labels tell their text";

    example.setText ("Other_120.wav", juce::dontSendNotification);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return findControl (readMap (file), "example")["text"].toString() == "Other_120.wav"; }))
        << "a changed text reaches the map without a change of layout";
    tree.panel.removeChildComponent (&example);
    tree.root.removeFromDesktop();
}

// A driver checks what a context menu offers: the framework's items are named only for
// accessibility, so the map names them by their text.
TEST (ControlMapWriter, AnOpenMenuListsItsItemsByTheirText)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("controls.json");
    ControlTree tree;
    tree.putOnDesktop();
    view::ControlMapWriter writer (tree.panel, file);

    // A JUCE menu closes by itself when the program has no focus, so the window takes it before
    // the menu opens.
    ASSERT_TRUE (quarn_test::takeFocus (tree.root));

    juce::PopupMenu menu;
    menu.addSectionHeader ("Folder");
    menu.addItem (1, "New Folder");
    // Disabled, to show that such items are listed too.
    menu.addItem (2, "Copy", false);
    // The asynchronous call returns at once, which leaves the test free to pump messages while the
    // menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&tree.play));

    // Menu items are looked up by their name property, which findControl does not search.
    const auto named = [&file] (const juce::String& name)
    {
        const auto map = readMap (file);
        if (const auto* controls = map.getArray())
            for (const auto& control : *controls)
                if (control["name"].toString() == name)
                    return true;
        return false;
    };
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return named ("New Folder") && named ("Copy"); }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! named ("New Folder"); }));
    tree.root.removeFromDesktop();
}

TEST (ControlMapWriter, TellsWhetherAClickAtAControlsCentreWouldMeetIt)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << quarn_test::absentFromMachine << "no X display: run under xvfb-run";

    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("controls.json");
    ControlTree tree;
    tree.putOnDesktop();
    view::ControlMapWriter writer (tree.panel, file);
    // A void value converts to false, so a control that the map does not list counts as not
    // reachable.
    const auto reachable = [&] (const juce::String& name) { return findControl (readMap (file), name)["reachable"]; };

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return file.existsAsFile(); }));
    EXPECT_TRUE (static_cast<bool> (reachable ("Play")));
    // A component whose child takes no clicks still takes them itself.
    EXPECT_TRUE (static_cast<bool> (reachable ("volume")));

    // An overlay over the panel takes the clicks; one that lets them through does not.
    juce::Component overlay ("spinner");
    overlay.setBounds (tree.root.getLocalBounds());
    // Added last, so it lies in front of the panel and covers the centre of Play.
    tree.root.addAndMakeVisible (overlay);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! static_cast<bool> (reachable ("Play")); }));
    EXPECT_EQ (findControl (readMap (file), "Play")["covered_by"].toString(), "spinner");

    overlay.setInterceptsMouseClicks (false, false);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return static_cast<bool> (reachable ("Play")); }));

    // A modal component elsewhere blocks every other control.
    juce::Component dialog;
    // Ten pixels in the corner do not touch Play, which starts at (110, 70) in the window, so it
    // is the modal state that blocks it and not the position.
    dialog.setBounds (0, 0, 10, 10);
    tree.root.addAndMakeVisible (dialog);
    dialog.enterModalState (false);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! static_cast<bool> (reachable ("Play")); }));
    EXPECT_EQ (findControl (readMap (file), "Play")["covered_by"].toString(), "a modal component");
    dialog.exitModalState (0);

    tree.root.removeFromDesktop();
}

TEST (ControlMapWriter, NoFileIsNamedWithoutTheVariableOrWithARelativePath)
{
    const auto* name = view::ControlMapWriter::environmentVariable;
    // The variable belongs to the whole process, so its value is kept and put back at the end. An
    // empty value and an unset one read the same here, and both end up unset.
    const auto previous = juce::SystemStats::getEnvironmentVariable (name, {});

    ::unsetenv (name);
    // An empty File means that no path was accepted; a relative path gives the same result as no
    // variable.
    EXPECT_EQ (view::ControlMapWriter::getFileFromEnvironment(), juce::File());
    ::setenv (name, "relative/controls.json", 1);
    EXPECT_EQ (view::ControlMapWriter::getFileFromEnvironment(), juce::File());
    ::setenv (name, "/tmp/controls.json", 1);
    EXPECT_EQ (view::ControlMapWriter::getFileFromEnvironment(), juce::File ("/tmp/controls.json"));

    if (previous.isEmpty())
        ::unsetenv (name);
    else
        ::setenv (name, previous.toRawUTF8(), 1);
}
} // namespace
