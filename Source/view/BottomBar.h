#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/TooltipDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class DrumKit;
} // namespace model

namespace view
{
/** The strip along the bottom of the main window: online help, the drum kit's pad layout and
    MIDI root note, the master gain and the "Settings" toggle, over a tooltip line. The
    selectors follow the application's drum kit and hide while it has none. The application
    outlives the bar. */
class BottomBar : public juce::Component
{
public:
    static constexpr int barHeight = 38;

    explicit BottomBar (model::Application& application);
    ~BottomBar() override;

    IconButton& getHelpButton() noexcept { return *helpButton; }
    DropDownSelect& getLayoutSelector() noexcept { return *layoutSelector; }
    DropDownSelect& getRootNoteSelector() noexcept { return *rootNoteSelector; }
    TooltipDisplay& getTooltipDisplay() noexcept { return *tooltipDisplay; }
    QuarnKnob& getGainKnob() noexcept { return *gainKnob; }
    Button& getSettingsButton() noexcept { return *settingsButton; }

    /** Draws the knob's centre: a filled disc with an M for master. */
    static void drawGainKnobCentre (juce::Graphics& g, const juce::Rectangle<int>& bounds, juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void openHelpPage();
    void layoutKitAdded (model::DrumKit* kit);
    void layoutKitRemoved();
    void rootNoteKitAdded (model::DrumKit* kit);
    void rootNoteKitRemoved();
    void updateRootNoteSelector();

    model::Application& application;
    model::DrumKit* drumKit = nullptr;
    std::unique_ptr<IconButton> helpButton;
    std::unique_ptr<DropDownSelect> layoutSelector;
    std::unique_ptr<DropDownSelect> rootNoteSelector;
    std::unique_ptr<TooltipDisplay> tooltipDisplay;
    std::unique_ptr<QuarnKnob> gainKnob;
    std::unique_ptr<Button> settingsButton;
    const juce::String rootNoteTooltip { "Set root midi note for drum kit" };
    const juce::String generalMidiTooltip { "In General Midi mode the root note is always B0" };
    const juce::String launchpadTooltip { "In Novation Launchpad mode the root note is always C1" };
    bool generalMidiMode = false;
    bool launchpadMode = false;
    juce::DropShadower shadower;
    data::CallbackHandles kitWatchHandles;
    data::CallbackHandles layoutHandles, rootNoteHandles, controlHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
} // namespace view
