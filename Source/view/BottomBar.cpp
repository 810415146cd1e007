/*
 * Builds, wires and lays out a bar of controls: help button, layout and root-note selectors,
 * tooltip line, master gain knob and settings button. Two watches on the application follow its
 * drum kit: when one arrives they fill the selectors and tie them to the kit's values in both
 * directions, and when it leaves they drop those callbacks and hide the selectors. Layout and
 * category config feed two flags, from which updateRootNoteSelector decides whether a root note
 * may be chosen. The constructor must finish before the bar gets a size, since resized uses the
 * children unchecked.
 */
#include "BottomBar.h"

#include <cmath>

#include "BarIcons.h"
#include "SettingsPages.h"
#include "Style.h"
#include "StyleSheet.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "online/ServiceAvailability.h"
#include "platform/Launcher.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
constexpr float tooltipFontSize = 18.0f;
constexpr int layoutPopupWidth = 160;
constexpr int knobDialSize = 26;
constexpr int selectorHeight = 30;
constexpr int selectorTextRoom = 14;
constexpr int layoutSelectorX = 44;
constexpr int layoutSelectorWidth = 112;
constexpr int rootNoteSelectorWidth = 90;
constexpr int knobTop = 6;
constexpr int knobGap = 4;
constexpr int gainCaptionWidth = 72;
constexpr int dividerInset = 4;
// The newKitCategoryConfig value that bars the two Launchpad layouts and locks the root-note
// selector.
constexpr int generalMidiConfig = 3;
// Factor on a channel's distance from white, so a smaller value gives a lighter colour.
constexpr float helpHoverLightening = 0.58823526f;

struct LayoutItem
{
    const char* text;
    int id;
    const char* description;
};

// Each id must equal its row's position: the kit's layout value is used as an index to select a
// row, and the value chosen in the list is written back as the layout. Reordering rows without
// renumbering them would break that match.
constexpr LayoutItem layoutItems[] = {
    { "1x8", 0, "" },
    { "2x8", 1, "" },
    { "4x4", 2, "" },
    { "8x8", 3, "" },
    { "Launchpad Ableton", 4, "Launchpad as a control surface in Ableton. Set Launchpad to USER 1 mode." },
    { "Launchpad Generic", 5, "Launchpad as a generic midi controller." },
};

// Moves each colour channel towards white and keeps alpha: 0 becomes 255 - 255 * 0.588 = 105,
// while 255 stays 255.
juce::Colour lightened (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    { return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (v)) * helpHoverLightening); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Layout 6 has no row in layoutItems: a kit that holds it shows no selected layout, yet still
// locks the root note.
bool isLaunchpadLayout (int layout)
{
    return layout == 4 || layout == 5 || layout == 6;
}
} // namespace

BottomBar::BottomBar (model::Application& applicationToUse)
    : application (applicationToUse), shadower (Style::getInstance()->panelShadow)
{
    const auto* style = Style::getInstance();
    shadower.setOwner (this);
    // Promises JUCE that paint covers the whole area, so nothing behind the bar needs drawing;
    // paint must keep filling the full bounds.
    setOpaque (true);

    tooltipDisplay = std::make_unique<TooltipDisplay> (style->getFont (tooltipFontSize), juce::Colour (style::colours::text::primary));
    addAndMakeVisible (*tooltipDisplay);

    helpButton = std::make_unique<IconButton> (makeBarIcon (BarIcon::help), "Open Quarn online help");
    helpButton->setToggleable (false);
    helpButton->setOutlineColours (juce::Colour (style::colours::background::control), juce::Colour (style::colours::text::primary), juce::Colour (style::colours::background::control),
                                   lightened (juce::Colour (style::colours::text::primary)));
    helpButton->addOnClick (controlHandles,
                            [this] (bool clicked)
                            {
                                if (clicked)
                                    openHelpPage();
                            });
    // The help page lies with the service: without one the button is off and says why.
    if (online::getHelpPageAddress().isEmpty())
    {
        helpButton->setTooltip (online::getServiceNotSetUpText());
        helpButton->setEnabled (false);
    }
    addAndMakeVisible (*helpButton);

    layoutSelector = std::make_unique<DropDownSelect> (0, 0, "Change drum kit layout");
    layoutSelector->setPopupOffsetAndWidth (0, layoutPopupWidth);
    addAndMakeVisible (*layoutSelector);
    // The selector must exist before this call, because the callbacks use it without a check.
    application.watchChildrenOfType<model::DrumKit> (
        kitWatchHandles, [this] (model::DrumKit* kit) { layoutKitAdded (kit); }, [this] (model::DrumKit*) { layoutKitRemoved(); },
        &ownerToken);

    rootNoteSelector = std::make_unique<DropDownSelect> (0, 0, rootNoteTooltip);
    addAndMakeVisible (*rootNoteSelector);
    application.watchChildrenOfType<model::DrumKit> (
        kitWatchHandles, [this] (model::DrumKit* kit) { rootNoteKitAdded (kit); },
        [this] (model::DrumKit*) { rootNoteKitRemoved(); }, &ownerToken);
    // Only rootNoteKitAdded sets drumKit, so null here means no kit has been reported yet; both
    // selectors then stay hidden until one is.
    if (drumKit == nullptr)
    {
        layoutSelector->setVisible (false);
        rootNoteSelector->setVisible (false);
    }

    gainKnob = std::make_unique<QuarnKnob> (knobDialSize, "Master Gain");
    gainKnob->getSlider().setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::white);
    gainKnob->attachToDataValue (&application.masterGain, &application.getInstanceUndoManager());
    gainKnob->setCustomDrawFunction ([] (juce::Graphics& g, const juce::Rectangle<int>& bounds, juce::Colour colour, float)
                                     { drawGainKnobCentre (g, bounds, colour); });
    // The bar is too low for a caption under the dial; the value shows beside it instead.
    gainKnob->setCaptionBeside (gainCaptionWidth);
    addAndMakeVisible (*gainKnob);

    settingsButton = std::make_unique<Button> ("Settings", true, "Application Settings");
    settingsButton->bindValue (&application.showSettingsPanel);
    addAndMakeVisible (*settingsButton);
}

// Reads the address anew at each click. An empty address or a successful launch ends quietly; a
// failed launch shows an error, provided a dialog is found from this component.
void BottomBar::openHelpPage()
{
    const auto address = online::getHelpPageAddress();
    if (address.isEmpty() || platform::Launcher::openLink (address))
        return;

    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError ("The online help could not be opened: no web browser was started for " + address);
}

// The callbacks capture this, so they are dropped before the members go. The kit watch goes first,
// so that no arriving kit can fill the other handle lists again after they are cleared.
BottomBar::~BottomBar()
{
    kitWatchHandles.clear();
    layoutHandles.clear();
    rootNoteHandles.clear();
    controlHandles.clear();
    gainKnob->attachToDataValue (nullptr, nullptr);
    settingsButton->bindValue (nullptr);
}

// Fills the list before adding the callbacks, because the layout callback checks its value against
// the number of items: with an empty list every layout would come out as -1.
void BottomBar::layoutKitAdded (model::DrumKit* kit)
{
    for (const auto& item : layoutItems)
        layoutSelector->addItem (item.text, item.id, item.description);

    kit->activeDrumLayout.addCallback (
        layoutHandles,
        [this] (juce::var& value)
        {
            // A layout without a row clears the selection: with six rows, 5 selects the last one,
            // while 6 or a negative value gives -1.
            const auto layout = static_cast<int> (value);
            const auto count = static_cast<int> (layoutSelector->getItems().size());
            layoutSelector->setSelectedIndex (layout >= 0 && layout < count ? layout : -1, false);
        },
        &ownerToken);
    layoutSelector->addOnChange (
        layoutHandles,
        [this, kit] (int chosen)
        {
            // Writes only a real change, so choosing the layout the kit already has leaves the
            // model untouched.
            if (chosen != static_cast<int> (kit->activeDrumLayout.getValue()))
                kit->activeDrumLayout.setValue (chosen, &ownerToken);
            launchpadMode = chosen == 4 || chosen == 5;
            updateRootNoteSelector();
        },
        &ownerToken);
    kit->newKitCategoryConfig.addCallback (
        layoutHandles,
        [this] (juce::var& value)
        {
            // Rows 4 and 5 are the Launchpad layouts; they can be chosen under every category
            // config but the General MIDI one.
            const auto enabled = static_cast<int> (value) != generalMidiConfig;
            layoutSelector->setItemEnabled (4, enabled);
            layoutSelector->setItemEnabled (5, enabled);
        },
        &ownerToken);
    layoutSelector->setVisible (true);
}

// The handles go before the list is emptied, so a change notice from clearing it cannot reach the
// callback that holds the departing kit's pointer.
void BottomBar::layoutKitRemoved()
{
    layoutHandles.clear();
    layoutSelector->clear();
    layoutSelector->setVisible (false);
}

// Stores the kit first, because updateRootNoteSelector, called from the callbacks below, reads the
// root note through drumKit. The items use the note itself as id, so selection goes by id here,
// not by position as in the layout list.
void BottomBar::rootNoteKitAdded (model::DrumKit* kit)
{
    drumKit = kit;
    for (const auto& [text, note] : rootNoteChoices())
        rootNoteSelector->addItem (text, note);

    kit->midiRootNote.addCallback (
        rootNoteHandles,
        [this] (juce::var& value)
        {
            const auto note = static_cast<int> (value);
            // A note that is not among the choices leaves the selection as it was.
            for (const auto& item : rootNoteSelector->getItems())
                if (item.id == note)
                    rootNoteSelector->setSelectedId (note, false);
        },
        &ownerToken);
    rootNoteSelector->addOnChange (
        rootNoteHandles,
        [this, kit] (int chosen)
        {
            // A negative choice names no note: it returns before a transaction is opened and the
            // kit keeps its root note.
            if (chosen < 0)
                return;
            // A named local, so that the transaction stays open across the setValue below and the
            // change can be undone under this name.
            const data::ScopedTransaction transaction (&application.getInstanceUndoManager(), "Set MIDI root note");
            if (chosen != static_cast<int> (kit->midiRootNote.getValue()))
                kit->midiRootNote.setValue (chosen, &ownerToken);
        },
        &ownerToken);
    rootNoteSelector->setVisible (true);
    kit->newKitCategoryConfig.addCallback (
        rootNoteHandles,
        [this] (juce::var& value)
        {
            generalMidiMode = static_cast<int> (value) == generalMidiConfig;
            updateRootNoteSelector();
        },
        &ownerToken);
    kit->activeDrumLayout.addCallback (
        rootNoteHandles,
        [this] (juce::var& value)
        {
            // Follows the kit's value, so a layout changed elsewhere, by undo for instance, locks
            // or frees the root note just as a choice in the list does.
            launchpadMode = isLaunchpadLayout (static_cast<int> (value));
            updateRootNoteSelector();
        },
        &ownerToken);
}

void BottomBar::rootNoteKitRemoved()
{
    drumKit = nullptr;
    rootNoteHandles.clear();
    rootNoteSelector->clear();
    rootNoteSelector->setVisible (false);
}

// Derives the selector's state from the two flags and never writes to the kit. With root note 36,
// switching to layout 5 blanks and disables the box; going back to layout 2 finds 36 still in the
// kit and selects it again, if it is listed and General MIDI is off.
void BottomBar::updateRootNoteSelector()
{
    rootNoteSelector->setEnabled (! generalMidiMode && ! launchpadMode);
    if (generalMidiMode || launchpadMode)
    {
        rootNoteSelector->setSelectedIndex (-1, false);
        // When both locks apply, the General MIDI text wins.
        rootNoteSelector->setTooltip (generalMidiMode ? generalMidiTooltip : launchpadTooltip);
        return;
    }

    if (drumKit != nullptr)
    {
        const auto note = static_cast<int> (drumKit->midiRootNote.getValue());
        for (const auto& item : rootNoteSelector->getItems())
            if (item.id == note)
                rootNoteSelector->setSelectedId (note, false);
    }
    rootNoteSelector->setTooltip (rootNoteTooltip);
}

// Fills the knob's centre and strokes an M over it. For bounds of 26 by 26 at the origin, w and h
// are 20, and the stroke runs (9, 17), (9, 9), (13, 13), (17, 9), (17, 17).
void BottomBar::drawGainKnobCentre (juce::Graphics& g, const juce::Rectangle<int>& bounds, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (bounds.toFloat());

    // The inset is 3 pixels a side; the floor of 0 keeps tiny bounds from turning the letter
    // inside out.
    const auto w = static_cast<float> (juce::jmax (bounds.getWidth() - 6, 0));
    const auto h = static_cast<float> (juce::jmax (bounds.getHeight() - 6, 0));
    const auto x0 = static_cast<float> (bounds.getX()) + 3.0f + 0.3f * w;
    const auto y0 = static_cast<float> (bounds.getY()) + 3.0f + 0.3f * h;
    const auto y1 = y0 + 0.4f * h;
    juce::Path letter;
    letter.startNewSubPath (x0, y1);
    letter.lineTo (x0, y0);
    letter.lineTo (x0 + 0.2f * w, y0 + 0.2f * h);
    letter.lineTo (x0 + 0.4f * w, y0);
    letter.lineTo (x0 + 0.4f * w, y1);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.strokePath (letter, juce::PathStrokeType (1.0f));
}

// Works inwards from both ends, and the order matters: the root-note box is placed from the layout
// box's right edge, the knob from the settings button's left edge, and the tooltip line takes what
// is left between them.
void BottomBar::resized()
{
    const auto* style = Style::getInstance();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto controlHeight = style->controlHeight;
    const auto margin = style->margin;

    helpButton->setBounds (margin, h / 2 - controlHeight / 2, controlHeight, controlHeight);
    // Wide enough for the longest layout name beside the arrow, so that no name is cut short.
    auto widestName = 0;
    for (const auto& item : layoutItems)
        widestName = juce::jmax (widestName,
                                 juce::roundToInt (std::ceil (layoutSelector->getFont().getStringWidthFloat (item.text))));
    // The selector's height also serves as the width kept for the arrow. A widest name of 100
    // pixels gives 100 + 14 + 30 = 144; one of 60 gives 104, so the minimum of 112 applies.
    const auto layoutWidth = juce::jmax (layoutSelectorWidth, widestName + selectorTextRoom + selectorHeight);
    layoutSelector->setBounds (layoutSelectorX, (h - selectorHeight) / 2, layoutWidth, selectorHeight);
    rootNoteSelector->setBounds (layoutSelector->getRight() + margin, (h - selectorHeight) / 2, rootNoteSelectorWidth,
                                 selectorHeight);
    settingsButton->setBounds (w - margin - style->buttonWidth, (h - controlHeight) / 2, style->buttonWidth, controlHeight);
    const auto knobSide = juce::jmax (h, 0);
    // The knob's width holds a square as high as the bar plus the value text beside it. With a
    // height of 40 and the settings button at x = 800, it runs from 684 to 796, which leaves the
    // gap of 4.
    gainKnob->setBounds (settingsButton->getX() - knobGap - knobSide - gainCaptionWidth, knobTop,
                         knobSide + gainCaptionWidth, juce::jmax (h - knobTop, 0));
    // The help line gets the room between the selectors and the gain knob: centred over the
    // whole bar, a long text ran under the root-note box.
    const auto textLeft = rootNoteSelector->getRight() + margin;
    // The 2 matches the divider that paint draws just left of the knob. On a narrow bar the width
    // stops at 0 instead of going negative.
    tooltipDisplay->setBounds (textLeft, 0, juce::jmax (0, gainKnob->getX() - 2 - margin - textLeft), h);
}

// Takes the divider positions from the children's current bounds, so they follow whatever resized
// has set.
void BottomBar::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    style->fillPanelBackground (g, getLocalBounds());
    const auto top = dividerInset;
    const auto bottom = getHeight() - dividerInset;
    for (const auto x : { helpButton->getRight() + dividerInset, gainKnob->getX() - 2, gainKnob->getRight() })
        style->drawVerticalDivider (g, x, top, bottom, 1.0f);
}
} // namespace view
