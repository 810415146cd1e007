#include "VelocityModView.h"

#include "PadIcons.h"

namespace view
{
namespace
{
constexpr int velocityGainRow = 0;
constexpr int pitchRow = 4;
constexpr double pitchDragStep = 0.125;
const juce::String pitchSnapTooltip ("Snap the modified pitch to nearest semitone");
} // namespace

VelocityModView::VelocityModView (data::UndoManager* undoManager) : ModulationColumn (undoManager, "Velocity Mod")
{
    addRow ("Gain", "velocity_mod_gain", "Velocity -> Gain mod", "%", "Velocity -> Gain mod amount", 100.0);
    fixedVelocityToggle = makeToggle (makePadIcon (PadIcon::fixedVelocity, false),
                                      "Ignore MIDI Velocity and always play sample at sample volume.");
    fixedVelocityToggle->setTitle ("Fixed Velocity");
    addRow ("Pan", "velocity_mod_pan", "Velocity -> Pan mod", "%", "Velocity -> Pan mod amount", 100.0);
    addRow ("Shape", "velocity_mod_shape", "Velocity -> Shape mod", "%", "Velocity -> Shape mod amount", 100.0);
    addRow ("Filter", "velocity_mod_filter", "Velocity -> Filter mod", "%", "Velocity -> Filter mod amount", 100.0);
    addRow ("Pitch", "velocity_mod_pitch", "Velocity -> Pitch Note mod (semitones)", "", "Velocity -> Pitch Note mod amount", 1.0);
    pitchSnapToggle = makeToggle (makePadIcon (PadIcon::pianoKeys, false), pitchSnapTooltip);
    pitchSnapToggle->setTitle ("Pitch Snap to Note");
    addRow ("Time Delay", "velocity_mod_time", "Velocity -> Time Delay mod", "ms", "Velocity -> Time Delay mod amount", 1.0);
}

void VelocityModView::bindSelection()
{
    getRow (pitchRow).slider->setDragSensitivity (pitchDragStep);

    bindToggle (*fixedVelocityToggle, "fixed_velocity",
                [] (bool on) { return juce::String ("Fixed Velocity: ") + (on ? "ON" : "OFF"); },
                [this] (bool) { updateGainEnablement (getRow (velocityGainRow)); });
    bindToggle (*pitchSnapToggle, "velocity_mod_pitch_snap",
                [] (bool on) { return juce::String ("Velocity -> Pitch snap to note: ") + (on ? "ON" : "OFF"); },
                [this] (bool on) { pitchSnapToggle->setTooltip (pitchSnapTooltip + " " + (on ? "[ON]" : "[OFF]")); });
}

void VelocityModView::disableToggles()
{
    fixedVelocityToggle->setEnabled (false);
    pitchSnapToggle->setEnabled (false);
}

void VelocityModView::layoutToggles()
{
    const auto w = getWidth();
    fixedVelocityToggle->setBounds (w - 21, getRow (velocityGainRow).slider->getY() + 2, 16, 16);
    pitchSnapToggle->setBounds (w - 21, getRow (pitchRow).slider->getY() + 2, 16, 16);
}

std::vector<std::unique_ptr<HelpItem_Base>> VelocityModView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    auto rowItem = [this, &items] (const char* id, int row)
    {
        items.push_back (std::make_unique<HelpItem> (id, std::vector<juce::Component*> { &getRow (row).caption, getRow (row).slider.get() }));
    };
    rowItem ("Gain", 0);
    items.push_back (std::make_unique<HelpItem> ("Fixed Velocity", fixedVelocityToggle.get()));
    rowItem ("Pan", 1);
    rowItem ("Shape", 2);
    rowItem ("Filter", 3);
    rowItem ("Pitch", 4);
    items.push_back (std::make_unique<HelpItem> ("Pitch Snap to Note", pitchSnapToggle.get()));
    rowItem ("Time Delay", 5);
    return items;
}
} // namespace view
