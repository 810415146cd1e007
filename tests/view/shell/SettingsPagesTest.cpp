/*
 * Builds the whole settings page from a model::Settings object and works it as a user would,
 * checking rows by their titles. Page joins the settings, a MIDI mapper and a SettingsView. Each
 * test makes its own Page, edits through the row editors, then reads back either the shown text or
 * the stored value. Service addresses, photo settings and environment variables are shared by the
 * whole process, so tests that change them keep the old value, set the new one before building the
 * page, and put the old one back at the end.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "support/TestHelpers.h"
#include "control_mapping/MIDIMapper.h"
#include "midi_drum_translation/DrumkitModelToTranslation.h"
#include "model/DrumKit.h"
#include "model/Settings.h"
#include "platform/Launcher.h"
#include "view/OwningComponent.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "online/ServiceSettings.h"
#include "view/SettingsDescription.h"
#include "view/SettingsPages.h"
#include "view/SettingsView.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/DialogStage.h"
#include "model/content/UnsplashClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
using view::SettingComponent;

// The mapper needs a queue to be constructed, but both hand-overs here do nothing. MIDI therefore
// reaches a learning row only when a test calls onMidiLearnMessage on the mapper itself.
struct NoQueue : control_mapping::MIDIMapper::MessageThreadQueue
{
    void postMidiLearnMessage (control_mapping::MIDIMapper&, const juce::MidiMessage&) override {}
    void postCommandValue (control_mapping::MIDIMapper&, const control_mapping::MIDIMapper::Command*, float) override {}
};

// Holds everything one settings page needs while a test runs. The settings are only referenced, so
// they must outlive the Page.
struct Page
{
    explicit Page (model::Settings& s) : settings (s)
    {
        // The panel gets its size before the rows are added, so they have a real width to be laid
        // out in.
        panel.setSize (700, 900);
        view::populateSettingsView (settings, panel, mapper);
    }

    // Finds a row by its exact title text; the first match wins, and rows that are not
    // SettingComponents, such as descriptions and spacers, are passed over. A missing title
    // records a failure and then throws, because a function returning a reference has nothing
    // valid to return and an ASSERT macro works only in void functions.
    SettingComponent& row (const juce::String& title)
    {
        for (auto& r : panel.getRows())
            if (auto* setting = dynamic_cast<SettingComponent*> (r.get()))
                if (setting->getTitleLabel().getText() == title)
                    return *setting;
        ADD_FAILURE() << "no row " << title;
        throw std::runtime_error ("missing row");
    }

    // The cast is to a reference, so a row whose editor has another type throws std::bad_cast and
    // ends the test there, rather than handing back a null pointer.
    template <typename Editor>
    Editor& editor (const juce::String& title)
    {
        return dynamic_cast<Editor&> (*row (title).getEditor());
    }

    // Turns whatever editor the row has into comparable text: the text of the selected drop-down
    // item, "on" or "off" for a toggle, or the label's text. MIDI assignment rows wrap their parts
    // in an OwningComponent, whose first child is the label. An editor of another kind gives an
    // empty string.
    juce::String shown (const juce::String& title)
    {
        auto* e = row (title).getEditor();
        if (auto* drop = dynamic_cast<view::DropDownSelect*> (e))
            for (const auto& item : drop->getItems())
                if (item.id == drop->getSelectedId())
                    return item.text;
        if (auto* toggle = dynamic_cast<view::IconButton*> (e))
            return toggle->getToggleState() ? "on" : "off";
        if (auto* label = dynamic_cast<juce::Label*> (e))
            return label->getText();
        if (auto* owning = dynamic_cast<OwningComponent*> (e))
            return dynamic_cast<juce::Label&> (*owning->getChildComponent (0)).getText();
        return {};
    }

    // Relies on the child order of an assignment editor: 0 is the text label, 1 the learn button,
    // 2 the clear button. Reordering those children breaks this, clearButton, outline and shown
    // together.
    view::IconButton& learnButton (const juce::String& title)
    {
        return dynamic_cast<view::IconButton&> (*editor<OwningComponent> (title).getChildComponent (1));
    }

    view::IconButton& clearButton (const juce::String& title)
    {
        return dynamic_cast<view::IconButton&> (*editor<OwningComponent> (title).getChildComponent (2));
    }

    // The label's outline colour is how a row shows that it is waiting for MIDI, so tests read the
    // learn state from here as well as from the button.
    juce::Colour outline (const juce::String& title)
    {
        return editor<OwningComponent> (title).getChildComponent (0)->findColour (juce::Label::outlineColourId);
    }

    // Declaration order matters from here down. The mapper is constructed from the queue and the
    // panel receives the address of visible, so each of those two must be declared before its
    // user; destruction then runs in reverse and the users go first.
    model::Settings& settings;
    NoQueue queue;
    control_mapping::MIDIMapper mapper { queue };
    data::DataValue visible { "show_settings_panel", true, 1 };
    view::SettingsView panel { "Settings", &visible };
};

// Edits a label as a user does. The text editor exists only after showEditor, and hideEditor
// (false) keeps the typed text, where true would discard it.
void commit (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    label.getCurrentTextEditor()->setText (text, true);
    label.hideEditor (false);
}
} // namespace

TEST (SettingsPages, APluginPageStartsWithTheDrumKitSectionAndShowsTheDefaults)
{
    model::Settings settings;
    Page page (settings);

    // The rows hold different component types, so the first one is read through juce::Component,
    // whose title carries the section name.
    auto* first = dynamic_cast<juce::Component*> (page.panel.getRows().front().get());
    EXPECT_EQ (first->getTitle(), "Drum Kit");

    const std::pair<const char*, const char*> defaults[] = {
        { "Default Drum Pad Layout", "4x4" }, { "Default Midi Root Note", "C1" },
        { "Default 'New Kit' configuration", "Default" }, { "Auto-set Drum Sample gains", "on" },
        { "Host sync strategy", "Song Position (default)" }, { "Map Mode default", "Earth" },
        { "Zoom in", "=+" }, { "Zoom out", "-" }, { "Scale override", "1.00" }, { "'Undo' midi trigger note", "<none>" },
    };
    for (const auto& [title, text] : defaults)
        EXPECT_EQ (page.shown (title), text) << title;
    // Automatic scaling is on by default, and while it is on the manual scale cannot be edited.
    EXPECT_FALSE (page.row ("Scale override").getEditor()->isEnabled());
    EXPECT_EQ (page.row ("Scale override").getTooltip(), "Manually set UI scale. (must have Auto-scale disabled to set)");
    EXPECT_NE (page.row ("Default 'New Kit' configuration").getHelpButton(), nullptr);
    EXPECT_EQ (page.row ("Map Mode default").getHelpButton(), nullptr);
}

TEST (SettingsPages, EditsPersistThroughTheFileAndShowAfterReload)
{
    quarn_test::TemporaryFolder folder;
    // These settings outlive the first Page, which is gone before saving. What is written
    // therefore comes from the model and not from an editor that is still open.
    model::Settings settings;
    {
        Page page (settings);
        page.editor<view::DropDownSelect> ("Default Drum Pad Layout").setSelectedId (5, true);
        page.editor<view::DropDownSelect> ("Default Midi Root Note").setSelectedId (60, true);
        page.editor<view::DropDownSelect> ("Host sync strategy").setSelectedId (1, true);
        page.editor<view::IconButton> ("Velocity always editable").pressFromCaption();
        // Turns automatic scaling off, which must happen before the scale is typed because it is
        // what unlocks that entry. The assertion below stops the test if the unlocking fails.
        page.editor<view::IconButton> ("Auto scale on resize").pressFromCaption();
        ASSERT_TRUE (page.row ("Scale override").getEditor()->isEnabled());
        commit (page.editor<juce::Label> ("Scale override"), "1.5");
        commit (page.editor<juce::Label> ("Hot-swap"), "H");
    }

    juce::String error;
    settings.saveToFile (error, folder.get());
    ASSERT_TRUE (error.isEmpty()) << error;

    // A second, fresh Settings object makes sure the expected texts can only have come from the
    // file. The typed "1.5" comes back as "1.50", since the entry shows two decimals.
    model::Settings reloaded;
    reloaded.loadFromFile (error, folder.get());
    ASSERT_TRUE (error.isEmpty()) << error;
    Page page (reloaded);
    const std::pair<const char*, const char*> expected[] = {
        { "Default Drum Pad Layout", "Launchpad Standalone" }, { "Default Midi Root Note", "C3" },
        { "Host sync strategy", "Audio Position" }, { "Velocity always editable", "on" },
        { "Auto scale on resize", "off" }, { "Scale override", "1.50" }, { "Hot-swap", "H" },
    };
    for (const auto& [title, text] : expected)
        EXPECT_EQ (page.shown (title), text) << title;

    // Changes made elsewhere show at once.
    reloaded.mapModeDefault.setValue (1, nullptr);
    // The reloaded page showed "off" and an enabled entry, so switching the value in the model
    // must lock the entry again without the page being rebuilt.
    reloaded.autoUiScaleWithResize.setValue (true, nullptr);
    EXPECT_EQ (page.shown ("Map Mode default"), "Galaxy");
    EXPECT_FALSE (page.row ("Scale override").getEditor()->isEnabled());
}

TEST (SettingsPages, LaunchpadChoicesCarryThePadLayoutIds)
{
    using midi_drum_translation::DrumkitModelToTranslation;
    // Every layout the drop-down offers must exist among the grid layouts, or choosing it would
    // store an id that no layout has.
    const auto layouts = model::DrumKit::createGridLayouts();
    for (const auto& [text, id] : view::drumLayoutChoices())
        EXPECT_EQ (layouts.count (id), 1u) << text;

    // Looks ids up by the visible text, which ties the names users read to the right translation.
    // A text that no choice carries gives -1.
    const auto idOf = [] (const juce::String& text)
    {
        for (const auto& [t, id] : view::drumLayoutChoices())
            if (t == text)
                return id;
        return -1;
    };
    EXPECT_EQ (DrumkitModelToTranslation::getTranslationType (0, idOf ("Launchpad Ableton")),
               DrumkitModelToTranslation::launchpadAbleton);
    EXPECT_EQ (DrumkitModelToTranslation::getTranslationType (0, idOf ("Launchpad Standalone")),
               DrumkitModelToTranslation::launchpadStandalone);
}

TEST (SettingsPages, AssignmentTextsAndKeys)
{
    model::Settings settings;
    Page page (settings);
    const std::pair<int, const char*> cases[] = {
        { 39204, "Note: 36(C2) Channel: 10" }, { 45831, "CC: 7 Channel: 4" }, { -1, "<none>" }, { 0x8924, "<none>" },
        { 70000, "<none>" },
    };
    for (const auto& [key, text] : cases)
    {
        settings.undoMidiNote.setValue (key, nullptr);
        EXPECT_EQ (page.shown ("'Undo' midi trigger note"), text) << key;
        EXPECT_EQ (static_cast<int> (settings.undoMidiNote.getValue()), key);
    }

    EXPECT_EQ (view::midiMappingKey (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100)), 39204);
    // A note-on with velocity 0 counts as a note-off in MIDI, so it yields no key. Pitch wheel
    // messages cannot be assigned either.
    EXPECT_EQ (view::midiMappingKey (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0)), -1);
    EXPECT_EQ (view::describeMidiMessage (juce::MidiMessage::pitchWheel (1, 100)), "<none>");
}

TEST (SettingsPages, MidiLearnRunsThroughTheMapperOneRowAtATime)
{
    model::Settings settings;
    Page page (settings);
    const juce::String undo ("'Undo' midi trigger note"), redo ("'Redo' midi trigger note");
    const auto orange = juce::Colour (0xffffa500), idle = juce::Colour (0xff46484b);

    // Pressing learn arms the mapper and turns the row's outline orange; nothing is stored until a
    // message arrives.
    page.learnButton (undo).pressFromCaption();
    EXPECT_TRUE (page.mapper.isMidiLearnActive());
    EXPECT_EQ (page.outline (undo), orange);

    // Starting a learn on a second row takes it over from the first, whose button and outline must
    // fall back at once. Otherwise two rows would seem to wait for the same message.
    page.learnButton (redo).pressFromCaption();
    EXPECT_FALSE (page.learnButton (undo).getToggleState());
    EXPECT_EQ (page.outline (undo), idle);
    EXPECT_EQ (page.outline (redo), orange);

    // Controller 0x40 on channel 1 has status 0xB0, so the stored key is 176 * 256 + 64 = 45120.
    // The controller's value, 1, is not part of the key. One message completes the learn, and both
    // the button and the mapper go idle.
    page.mapper.onMidiLearnMessage (juce::MidiMessage::controllerEvent (1, 0x40, 1));
    EXPECT_EQ (static_cast<int> (settings.redoMidiNote.getValue()), 45120);
    EXPECT_EQ (page.shown (redo), "CC: 64 Channel: 1");
    EXPECT_FALSE (page.learnButton (redo).getToggleState());
    EXPECT_FALSE (page.mapper.isMidiLearnActive());

    page.learnButton (undo).pressFromCaption();
    // Clearing stores -1, the key for no assignment. Once the undo row, where the learn was
    // started, is cleared too, no learn may be left running.
    page.clearButton (redo).pressFromCaption();
    EXPECT_EQ (static_cast<int> (settings.redoMidiNote.getValue()), -1);
    EXPECT_EQ (page.shown (redo), "<none>");
    page.clearButton (undo).pressFromCaption();
    EXPECT_FALSE (page.mapper.isMidiLearnActive());
    EXPECT_FALSE (page.learnButton (undo).getToggleState());

    // Showing the page again ends a learn left running.
    page.learnButton (undo).pressFromCaption();
    // The value starts as true, so it has to go to false first for the second call to be a change
    // the panel can notice.
    page.visible.setValue (false, nullptr);
    page.visible.setValue (true, nullptr);
    EXPECT_FALSE (page.mapper.isMidiLearnActive());
    EXPECT_FALSE (page.learnButton (undo).getToggleState());
}

TEST (SettingsPages, HelpOpensOnlyWebLinks)
{
    juce::StringArray started;
    // Stands in for starting a real program: the arguments are recorded and true reports success.
    // The list is declared before the override because the lambda writes to it by reference.
    platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& args) { started = args; return true; });

    model::Settings settings;
    Page page (settings);
    page.row ("Default 'New Kit' configuration").getHelpButton()->pressFromCaption();
    // The first argument is the program and the second the address it should open.
    ASSERT_EQ (started.size(), 2);
    EXPECT_TRUE (started[1].startsWith ("https://"));

    // Emptied so that the last check cannot be met or spoiled by the arguments of the earlier
    // press.
    started.clear();
    data::DataValue value ("v", 0, 1);
    // A help link with the file scheme still gets its button, but pressing that must not reach the
    // launcher.
    auto unsafe = SettingComponent::createDropDown ("x", value, { { "a", 0 } }, std::make_unique<juce::URL> ("file:///etc/passwd"));
    unsafe->getHelpButton()->pressFromCaption();
    EXPECT_TRUE (started.isEmpty());
}

TEST (SettingsPages, TheNewKitHelpPageIsASettingAndAPageNothingOpensIsSaid)
{
    juce::StringArray started;
    // Captured by reference, so flipping it later makes the same override report a failed start.
    auto starts = true;
    platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& args)
                                                 {
                                                     started = args;
                                                     return starts;
                                                 });
    const auto previous = online::getServiceSettings();
    auto ownPage = previous;
    ownPage.newKitHelpPageAddress = "https://help.example/new-kits";
    online::setServiceSettings (ownPage);

    quarn_test::DialogStage host (700, 900);
    model::Settings settings;
    Page page (settings);
    // The panel has to sit inside the stage, because the message about a page that could not be
    // opened is expected in the stage's dialog.
    host.addAndMakeVisible (page.panel);
    auto* help = page.row ("Default 'New Kit' configuration").getHelpButton();
    ASSERT_NE (help, nullptr);
    help->pressFromCaption();
    EXPECT_EQ (started, juce::StringArray ("xdg-open", "https://help.example/new-kits"));
    EXPECT_FALSE (host.dialog().isVisible());

    // The launcher now reports failure. The user must then see a dialog containing the address, so
    // it can be opened by hand; a successful start shows no dialog.
    starts = false;
    help->pressFromCaption();
    ASSERT_TRUE (host.dialog().isVisible()) << "nothing opened, and nothing was said";
    EXPECT_TRUE (host.dialog().getMessageLabel().getText().contains ("https://help.example/new-kits"));
    online::setServiceSettings (previous);
}

TEST (SettingsPages, SnapshotOfThePageRenders)
{
    model::Settings settings;
    Page page (settings);
    page.panel.setSize (700, 2400);
    const auto image = quarn_test::renderComponent (page.panel, 700, 2400);
    // The row list starts at x 10, y 60 in the panel. Pixel (2, 2) therefore samples the panel's
    // own background, and (15, 63) lies 5 across and 3 down inside the first row.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff1e1f23));
    EXPECT_EQ (image.getPixelAt (15, 63), juce::Colour (0xff292a2c));

    // The picture is written only when the variable names a folder, so an ordinary run leaves no
    // file behind.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("QUARN_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        juce::File (folder).createDirectory();
        juce::FileOutputStream out (juce::File (folder).getChildFile ("settings_page.png"));
        // A juce::FileOutputStream opens an existing file at its end. Without going back to the
        // start and truncating, a new picture would be appended to the old one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (SettingsPages, WithoutAServiceThePageSaysWhereToSetItUp)
{
    const auto previous = network::getApiBaseAddress();
    // One pass without an address and one with. The test starts no service for the second: a
    // non-empty address is enough to remove the hint.
    for (const auto* address : { "", "https://127.0.0.1:1/api/" })
    {
        network::setApiBaseAddress (address);
        model::Settings settings;
        Page page (settings);

        bool hintShown = false;
        for (auto& r : page.panel.getRows())
            if (dynamic_cast<view::SettingsDescription*> (r.get()) != nullptr)
                for (auto* child : r->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                        hintShown = hintShown || label->getText().contains (online::serviceAddressVariable);
        EXPECT_EQ (juce::String (address).isEmpty(), hintShown) << address;
    }
    network::setApiBaseAddress (previous);
}

namespace
{
// Collects the text of each label directly inside a description row, in page order, so tests can
// search the explanations without knowing which row holds them.
juce::StringArray settingsDescriptionsOf (Page& page)
{
    juce::StringArray texts;
    for (auto& r : page.panel.getRows())
        if (dynamic_cast<view::SettingsDescription*> (r.get()) != nullptr)
            for (auto* child : r->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    texts.add (label->getText());
    return texts;
}

/** Sets an environment variable for one test and puts back what was there. */
struct ScopedPhotoVariable
{
    // The name is kept as a pointer and not copied, so it must outlive this object. The old value
    // is copied into a juce::String before setenv, which may invalidate what getenv returned.
    ScopedPhotoVariable (const char* nameToSet, const char* value) : name (nameToSet)
    {
        if (const auto* old = ::getenv (name))
            previous = juce::String (old);
        ::setenv (name, value, 1);
    }

    ~ScopedPhotoVariable()
    {
        // An empty optional means the variable was not set at all, which differs from set but
        // empty, so it is removed again and not set to "".
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<juce::String> previous;
};
} // namespace

TEST (SettingsPages, CheckForUpdatesIsOffAndSaysWhyWithoutAService)
{
    const auto previous = network::getApiBaseAddress();
    for (const auto* address : { "", "https://127.0.0.1:1/api/" })
    {
        SCOPED_TRACE (address);
        network::setApiBaseAddress (address);
        model::Settings settings;
        Page page (settings);
        auto& row = page.row ("Check for updates");
        const auto available = juce::String (address).isNotEmpty();
        EXPECT_EQ (row.getEditor()->isEnabled(), available);
        // With a service the tooltip must be empty; without one it gives the reason the button is
        // disabled.
        EXPECT_EQ (row.getTooltip(), available ? juce::String() : online::getServiceNotSetUpText());
        if (! available)
        {
            page.panel.setSize (700, 2400);
            const auto image = quarn_test::renderComponent (page.panel, 700, 2400);
            // Converts the row's position to panel coordinates, since the picture is of the whole
            // panel. The crop starts 60 pixels above the row to include what comes before it.
            const auto top = page.panel.getLocalArea (&row, row.getLocalBounds()).getY();
            quarn_test::writePicture (image.getClippedImage ({ 0, top - 60, 700, 600 }), "settings-page-without-service");
        }
    }
    network::setApiBaseAddress (previous);
}

TEST (SettingsPages, ThePhotoServiceSettingsShowWithWhereTheyComeFromButNeverTheKey)
{
    const auto previous = model::getPhotoServiceSettings();
    const auto secret = juce::String ("k3z6qV5fhcBxy76Q5cn7xrGizK1w2kzMODXUSGHNJK");
    {
        // As a new user has it: the built-in addresses, and no key yet.
        model::setPhotoServiceSettings (model::withPhotoServiceSettingsFromEnvironment ({ "https://api.unsplash.com", "https://unsplash.com", {} }));
        model::Settings settings;
        Page page (settings);
        EXPECT_EQ (page.shown ("Photo service address"), "https://api.unsplash.com");
        EXPECT_EQ (page.shown ("Photo service site"), "https://unsplash.com");
        EXPECT_EQ (page.shown ("Photo service access key"), "not set");
        const auto said = settingsDescriptionsOf (page).joinIntoString ("\n");
        for (const auto* variable : { model::photoServiceAddressVariable, model::photoServiceSiteVariable, model::photoServiceAccessKeyVariable })
            EXPECT_TRUE (said.contains (variable)) << variable << " in\n" << said;
        juce::Image image;
        model::UnsplashPhotoInfo info;
        // With no access key the client returns an error text, which has to point the user to the
        // settings.
        const auto refusal = model::UnsplashClient (model::getPhotoServiceSettings(), "Quarn", {}, {}).getRandomImage (image, info);
        EXPECT_TRUE (refusal.contains ("Settings")) << "the error says where to look: " << refusal;
    }
    {
        // The variable must be set before the settings are read from the environment on the next
        // line. It lasts until the end of this block.
        const ScopedPhotoVariable key (model::photoServiceAccessKeyVariable, secret.toRawUTF8());
        model::setPhotoServiceSettings (model::withPhotoServiceSettingsFromEnvironment ({ "https://api.unsplash.com", "https://unsplash.com", {} }));
        model::Settings settings;
        Page page (settings);
        EXPECT_EQ (page.shown ("Photo service access key"), "set");
        // Looks through the labels of all rows and not just the key's own, since a description
        // could leak the value too.
        for (auto& r : page.panel.getRows())
            for (auto* child : r->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    EXPECT_FALSE (label->getText().contains (secret)) << "the key itself is a secret";
                }
        EXPECT_TRUE (settingsDescriptionsOf (page).joinIntoString ("\n").contains (juce::String ("From ") + model::photoServiceAccessKeyVariable));
        page.panel.setSize (700, 2600);
        const auto image = quarn_test::renderComponent (page.panel, 700, 2600);
        const auto top = page.panel.getLocalArea (&page.row ("Check for updates"), page.row ("Check for updates").getLocalBounds()).getY();
        const auto bottom = page.panel.getLocalArea (&page.row ("Photo service access key"), page.row ("Photo service access key").getLocalBounds()).getBottom();
        // The crop runs from 60 pixels above the first row to 60 below the last. With top 1000 and
        // bottom 1500 it starts at 940 and is 620 high, ending at 1560.
        quarn_test::writePicture (image.getClippedImage ({ 0, top - 60, 700, bottom - top + 120 }), "settings-page-photo-service");
    }
    model::setPhotoServiceSettings (previous);
}
