/*
 * Fills the settings panel with its rows and binds them to the fields of the settings object.
 * populateSettingsView runs the section helpers in turn, and each appends its rows to the view in
 * the order they appear on the page. The MIDI learn rows do the most: a row's button starts the
 * shared mapper, a received message is packed into an integer key and stored, and a callback on
 * the value turns a stored key back into text. Rows hold references to the settings and the
 * mapper, so both must outlive the view.
 */
#include "SettingsPages.h"

#include "OwningComponent.h"
#include "SettingsDescription.h"
#include "online/ServiceAvailability.h"
#include "online/ServiceSettings.h"
#include "platform/StandaloneDevices.h"
#include "SettingsHeader.h"
#include "SettingsIcons.h"
#include "SettingsView.h"
#include "Style.h"
#include "StyleSheet.h"
#include "TESStandaloneFilterWindow.h"
#include "model/content/UnsplashClient.h"
#include "control_mapping/MidiMappingValue.h"
#include "model/Settings.h"

namespace view
{
namespace
{
constexpr float assignmentFontHeight = 19.2f;
constexpr float assignmentBrightening = 0.1f;
constexpr int learnButtonGap = 4;
constexpr int labelGap = 8;
constexpr int serviceHintHeight = 60;
const juce::String noAssignment ("<none>");

// Plain pointers into the editor, which owns the three components. They dangle once the row is
// gone, so callbacks that may run later must check the row first.
struct MidiLearnParts
{
    juce::Label* label;
    IconButton* learn;
    IconButton* clear;
};

MidiLearnParts makeMidiLearnEditor (OwningComponent& owner)
{
    const auto* style = Style::getInstance();

    auto& label = owner.own (std::make_unique<juce::Label>());
    label.setFont (style::fonts::main (assignmentFontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    const auto field = juce::Colour (style::colours::background::field).brighter (assignmentBrightening);
    label.setColour (juce::Label::backgroundColourId, field);
    label.setColour (juce::Label::outlineColourId, field);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (style::colours::text::highlight));

    auto& learn = owner.own (std::make_unique<IconButton> (settings_icons::makeMidi(), "MIDI Learn..."));
    learn.setToggleable (true);
    learn.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressedHover));

    auto& clear = owner.own (std::make_unique<IconButton> (settings_icons::makeClear(), "Clear"));

    // Laid out from the right edge. With a width of 250 and a side of 28, clear starts at x 222,
    // learn at 190, and the label gets the remaining 182. The side is copied now, so a later style
    // change does not reach this editor.
    owner.onResize = [&label, &learn, &clear, side = style->controlHeight] (OwningComponent& c)
    {
        const auto y = (c.getHeight() - side) / 2;
        clear.setBounds (c.getWidth() - side, y, side, side);
        learn.setBounds (clear.getX() - side - learnButtonGap, y, side, side);
        // A narrow editor would give a negative width; the label shrinks to nothing instead.
        label.setBounds (0, y, juce::jmax (learn.getX() - labelGap, 0), side);
    };
    return { &label, &learn, &clear };
}

void showStandaloneAudioSettings (juce::Component& view)
{
    // The search starts at the parent and climbs, so the window is found only if the view is
    // already inside it when the button is clicked.
    for (auto* c = view.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* window = dynamic_cast<TESStandaloneFilterWindow*> (c))
        {
            window->showAudioSettingsDialog();
            return;
        }

    // Without a window of our own the program runs in the stand-alone window JUCE provides.
    platform::showStandaloneDeviceSettings();
}

void addDrumKitSection (model::Settings& settings, SettingsView& view)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Drum Kit"));
    view.addSetting (SettingComponent::createDropDown ("Default Drum Pad Layout", settings.activeDrumLayout,
                                                       drumLayoutChoices()));
    view.addSetting (SettingComponent::createDropDown ("Default Midi Root Note", settings.midiRootNote, rootNoteChoices()));
    view.addSetting (SettingComponent::createDropDown (
        "Default 'New Kit' configuration", settings.newKitCategoryConfig,
        { { "Default", 0 }, { "Native", 1 }, { "Finger Drummer", 2 }, { "General Midi", 3 } },
        std::make_unique<juce::URL> (online::getServiceSettings().newKitHelpPageAddress)));
    view.addSetting (SettingComponent::createToggle ("Auto-set Drum Sample gains", settings.drumkitAutoGain));
    view.addSpacer();
}

void addSequencerAndMapSections (model::Settings& settings, SettingsView& view)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Sequencer"));
    view.addSetting (SettingComponent::createToggle ("Velocity always editable", settings.sequencerAlwaysVelocityEdit));
    view.addSetting (SettingComponent::createDropDown ("Host sync strategy", settings.sequencerHostSyncType,
                                                       { { "Song Position (default)", 0 }, { "Audio Position", 1 } }));
    view.addSpacer();

    view.addHeader (std::make_unique<SettingsHeader> ("Map"));
    view.addSetting (SettingComponent::createDropDown ("Map Mode default", settings.mapModeDefault,
                                                       { { "Earth", 0 }, { "Galaxy", 1 } }));
    view.addSpacer();
}

void addMidiSections (model::Settings& settings, SettingsView& view, control_mapping::MIDIMapper& mapper)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Output"));
    view.addSetting (SettingComponent::createToggle ("MIDI output", settings.midiOutput));

    view.addHeader (std::make_unique<SettingsHeader> ("Midi map functions"));
    view.addComponent (std::make_unique<SettingsDescription> (
        "Map functions to incoming MIDI (notes or CC). These will override Drum trigger MIDI."));
    const std::pair<const char*, data::DataValue*> assignments[] = {
        { "'Undo' midi trigger note", &settings.undoMidiNote },
        { "'Redo' midi trigger note", &settings.redoMidiNote },
        { "'New Kit' midi trigger note", &settings.newKitMidiNote },
        { "'Clear All' midi trigger note", &settings.clearAllMidiNote },
        { "'Randomize single drum' midi hold note", &settings.randomizeDrumMidiNote },
        { "'Lock drum' midi hold note", &settings.lockDrumMidiNote },
        { "'New Sequence' midi note", &settings.midiMapNewSequence },
    };
    for (const auto& [title, value] : assignments)
        view.addSetting (createMidiLearnSetting (mapper, title, *value));
    view.addSpacer();
}

void addShortcutSection (model::Settings& settings, SettingsView& view)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Shortcut Keys"));
    view.addComponent (std::make_unique<SettingsDescription> ("Shortcut keys for various functions."));
    const std::pair<const char*, data::DataValue*> shortcuts[] = {
        { "Play current map selection", &settings.shortcutPlaySelectedSample },
        { "Hot-swap", &settings.shortcutHotswap },
        { "Load into category drum slot", &settings.shortcutLoadIntoCategory },
        { "Load into free drum slot", &settings.shortcutLoadIntoFreeSlot },
        { "Zoom in", &settings.shortcutZoomIn },
        { "Zoom out", &settings.shortcutZoomOut },
    };
    for (const auto& [title, value] : shortcuts)
        view.addSetting (SettingComponent::createTextEntry (title, *value, nullptr, nullptr, {}));
    view.addSetting (SettingComponent::createToggle ("WASD keys for map navigation", settings.shortcutWasdForMap));
    view.addSpacer();
}

/** A value shown, not edited: where it comes from is said beneath it. */
std::unique_ptr<SettingComponent> createShownValue (const juce::String& title, const juce::String& value)
{
    auto label = std::make_unique<juce::Label>();
    label->setText (value, juce::dontSendNotification);
    label->setFont (style::fonts::main (assignmentFontHeight));
    label->setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 forbids squeezing the text; what does not fit ends in an ellipsis.
    label->setMinimumHorizontalScale (1.0f);
    label->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label->setInterceptsMouseClicks (false, false);
    // No value is bound: the text is a snapshot from when the page was built.
    return std::make_unique<SettingComponent> (title, nullptr, std::move (label), nullptr);
}

void addPhotoServiceSection (SettingsView& view)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Photo service"));
    view.addComponent (std::make_unique<SettingsDescription> (
        model::isPhotoServiceSetUp (model::getPhotoServiceSettings())
            ? juce::String ("Random pack thumbnails come from this service.")
            : juce::String ("Random pack thumbnails are off until the service has an access key.")));
    for (const auto& shown : model::describePhotoServiceSettings())
    {
        view.addSetting (createShownValue (shown.title, shown.value));
        view.addComponent (std::make_unique<SettingsDescription> (shown.origin));
    }
    view.addSpacer();
}

void addUpdateAndUiSections (model::Settings& settings, SettingsView& view)
{
    view.addHeader (std::make_unique<SettingsHeader> ("Updates"));
    auto updates = SettingComponent::createToggle ("Check for updates", settings.checkForUpdates);
    // Updates are asked of the service: without one the toggle is off and says why.
    if (! online::isUpdateCheckAvailable())
        updates->setUnavailable (online::getServiceNotSetUpText());
    // The row is moved into the view here, so changes to it have to come before.
    view.addSetting (std::move (updates));
    view.addSpacer();

    if (! online::isServiceConfigured())
    {
        view.addHeader (std::make_unique<SettingsHeader> ("Online service"));
        // The hint is longer than a line: it gets room for its whole text.
        auto hint = std::make_unique<SettingsDescription> (online::getServiceSetupHint());
        // The list keeps a row's own height, so 60 replaces the default of 40.
        hint->setSize (1, serviceHintHeight);
        view.addComponent (std::move (hint));
        view.addSpacer();
    }

    addPhotoServiceSection (view);

    view.addHeader (std::make_unique<SettingsHeader> ("UI"));
    view.addSetting (SettingComponent::createToggle ("Show corner resizer", settings.showCornerResizer));
    view.addSetting (SettingComponent::createToggle ("Fast Load UI", settings.fastLoadUi));
    view.addSetting (SettingComponent::createToggle ("Auto scale on resize", settings.autoUiScaleWithResize));

    auto scale = SettingComponent::createNumberEntry ("Scale override", settings.uiScale);
    scale->setTooltip ("Manually set UI scale. (must have Auto-scale disabled to set)");
    scale->setDisabledBy (settings.autoUiScaleWithResize);
    view.addSetting (std::move (scale));
}
} // namespace

// Names follow note = 12 * (octave + 2), so C3 is 60 and C-2 is 0. describeMidiMessage counts
// octaves differently: there 60 reads C4. The list is built on the first call and lives until the
// program ends, so callers may keep the reference.
const std::vector<std::pair<juce::String, int>>& rootNoteChoices()
{
    static const std::vector<std::pair<juce::String, int>> choices {
        { "C4", 72 }, { "C3", 60 }, { "C2", 48 }, { "C1", 36 }, { "C0", 24 }, { "C-1", 12 }, { "C-2", 0 },
    };
    return choices;
}

const std::vector<std::pair<juce::String, int>>& drumLayoutChoices()
{
    static const std::vector<std::pair<juce::String, int>> choices {
        { "1x8", 0 }, { "2x8", 1 }, { "4x4", 2 }, { "8x8", 3 }, { "Launchpad Ableton", 4 }, { "Launchpad Standalone", 5 },
    };
    return choices;
}

juce::String describeMidiMessage (const juce::MidiMessage& message)
{
    const auto channel = " Channel: " + juce::String (message.getChannel());
    if (message.isNoteOn (false))
        return "Note: " + juce::String (message.getNoteNumber()) + "("
               + juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, true, 4) + ")" + channel;
    if (message.isController())
        return "CC: " + juce::String (message.getControllerNumber()) + channel;
    return noAssignment;
}

// Packs the status byte, which holds message type and channel, above the first data byte. Note 36
// on channel 10 is 0x99 and 0x24, giving 0x9924 or 39204; controller 7 on channel 4 gives 0xB307.
// Velocity and controller value are left out, so they do not affect the key. Real keys are
// positive, which leaves -1 free to mean no assignment.
int midiMappingKey (const juce::MidiMessage& message)
{
    if (! message.isNoteOn (false) && ! message.isController())
        return -1;
    const auto* bytes = message.getRawData();
    return (bytes[0] << 8) | bytes[1];
}

// Builds a row whose state lives in three places: the stored key, the label text and the mapper's
// learn session. Turning the learn button on opens a session, which ends with a received message,
// a second click, Clear, or a stop from outside through the mapper. The mapper may still hold its
// callbacks after the row is deleted, so those given to it go through a weak reference. value and
// mapper are captured by reference and must outlive the row.
std::unique_ptr<SettingComponent> createMidiLearnSetting (control_mapping::MIDIMapper& mapper, const juce::String& title,
                                                          data::DataValue& value)
{
    auto editor = std::make_unique<OwningComponent>();
    const auto parts = makeMidiLearnEditor (*editor);
    // Moving the unique_ptr leaves the editor where it is in memory, so the pointers in parts stay
    // valid.
    auto row = std::make_unique<SettingComponent> (title, &value, std::move (editor), nullptr);
    auto* owner = row.get();
    auto& handles = row->getHandles();
    const auto idleOutline = juce::Colour (style::colours::outline::normal);

    value.addCallback (handles, [label = parts.label] (juce::var& v)
    {
        juce::MidiMessage message;
        label->setText (control_mapping::midiMessageFromVar (v, message) ? describeMidiMessage (message) : noAssignment,
                        juce::dontSendNotification);
    }, owner);

    const juce::WeakReference<SettingComponent> weakRow (owner);
    // Puts the row back to idle. Calling it twice does no harm: the toggle is touched only while
    // on, and the outline is set to the same colour.
    const auto endLearn = [weakRow, parts, idleOutline]
    {
        // parts points into the row, so this check has to come before any use of it.
        if (weakRow == nullptr)
            return;
        if (parts.learn->getToggleState())
            parts.learn->setToggleState (false, false, false);
        parts.label->setColour (juce::Label::outlineColourId, idleOutline);
    };

    const auto onMessage = [weakRow, parts, &value, &mapper] (const juce::MidiMessage& message)
    {
        if (weakRow == nullptr)
            return;
        // The label is set here directly, and the row passes itself as the source of the change,
        // the same pointer it gave when registering the callback above.
        parts.label->setText (describeMidiMessage (message), juce::dontSendNotification);
        value.setValue (midiMappingKey (message), weakRow.get());
        // Stopped with true, and endLearn is not called here; the button handlers pass false and
        // then call endLearn themselves. Keep the two pairings apart.
        mapper.stopMidiLearn (true);
    };

    parts.learn->addOnClick (handles, [&mapper, weakRow, parts, endLearn, onMessage] (bool on)
    {
        if (on)
        {
            mapper.startMidiLearn ([weakRow] { return weakRow != nullptr; }, onMessage, endLearn);
            // Coloured after the start call, so an endLearn run during that call cannot undo the
            // highlight.
            parts.label->setColour (juce::Label::outlineColourId, juce::Colour (style::colours::accent::attention));
            return;
        }
        // The second click cancels: the stored key and the label keep their earlier assignment.
        mapper.stopMidiLearn (false);
        endLearn();
    });

    parts.clear->addOnClick (handles, [&mapper, &value, owner, parts, endLearn] (bool)
    {
        parts.label->setText (noAssignment, juce::dontSendNotification);
        value.setValue (-1, owner);
        // A session still open would assign the next message and undo the clearing, so it is
        // cancelled as well.
        if (parts.learn->getToggleState())
        {
            mapper.stopMidiLearn (false);
            endLearn();
        }
    });

    return row;
}

void populateSettingsView (model::Settings& settings, SettingsView& view, control_mapping::MIDIMapper& mapper)
{
    // The view runs this on closing and when it is shown again from elsewhere, so that a learn
    // session does not outlast the page.
    view.setOnClose ([&mapper]
    {
        if (mapper.isMidiLearnActive())
            mapper.stopMidiLearn (true);
    });

    // In a plug-in the host owns the audio and MIDI devices, so the section is left out there.
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        view.addHeader (std::make_unique<SettingsHeader> ("Standalone Audio/MIDI"));
        view.addSetting (SettingComponent::createButton ("Audio/MIDI input and output", "Show Audio/MIDI settings",
                                                         [&view] { showStandaloneAudioSettings (view); }));
    }

    addDrumKitSection (settings, view);
    addSequencerAndMapSections (settings, view);
    addMidiSections (settings, view, mapper);
    addShortcutSection (settings, view);
    addUpdateAndUiSections (settings, view);
}
} // namespace view
