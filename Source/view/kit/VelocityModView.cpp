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
    addRow ("Gain", model::ids::sample::velocityModGain.toString(), "Velocity -> Gain mod", "%", "Velocity -> Gain mod amount",
            100.0);
    fixedVelocityToggle = makeToggle (makePadIcon (PadIcon::fixedVelocity, false),
                                      "Ignore MIDI Velocity and always play sample at sample volume.");
    fixedVelocityToggle->setTitle ("Fixed Velocity");
    addRow ("Pan", model::ids::sample::velocityModPan.toString(), "Velocity -> Pan mod", "%", "Velocity -> Pan mod amount", 100.0);
    addRow ("Shape", model::ids::sample::velocityModShape.toString(), "Velocity -> Shape mod", "%",
            "Velocity -> Shape mod amount", 100.0);
    addRow ("Filter", model::ids::sample::velocityModFilter.toString(), "Velocity -> Filter mod", "%",
            "Velocity -> Filter mod amount", 100.0);
    addRow ("Pitch", model::ids::sample::velocityModPitch.toString(), "Velocity -> Pitch Note mod (semitones)", "",
            "Velocity -> Pitch Note mod amount", 1.0);
    pitchSnapToggle = makeToggle (makePadIcon (PadIcon::pianoKeys, false), pitchSnapTooltip);
    pitchSnapToggle->setTitle ("Pitch Snap to Note");
    addRow ("Time Delay", model::ids::sample::velocityModTime.toString(), "Velocity -> Time Delay mod", "ms",
            "Velocity -> Time Delay mod amount", 1.0);
}

void VelocityModView::bindSelection()
{
    getRow (pitchRow).slider->setDragSensitivity (pitchDragStep);

    bindToggle (
        *fixedVelocityToggle, model::ids::sample::fixedVelocity.toString(),
        [] (bool on) { return juce::String ("Fixed Velocity: ") + (on ? "ON" : "OFF"); },
        [this] (bool) { updateGainEnablement (getRow (velocityGainRow)); });
    bindToggle (
        *pitchSnapToggle, model::ids::sample::velocityModPitchSnap.toString(),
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
