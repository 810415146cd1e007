/*
 * Builds the MIDI side of the export dialog and keeps its controls in step with the export model.
 * Clicks write to model values, and callbacks on those values update the controls, so changes made
 * elsewhere show up here too. A press on Render picks a path template and a note translator and
 * hands both to the model. The outcome returns through the render state callback, which switches
 * the render row and reports a failure. Writes tagged with the panel's own tag skip its own
 * callbacks, while the render start uses another sender so that its state change is heard.
 */
#include "ExportTargetPanel_Midi.h"

#include "ExportIcons.h"
#include "data/DataValue.h"
#include "midi_drum_translation/DrumkitModelToTranslation.h"
#include "midi_drum_translation/Translators.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "export/ExportSequenceModel.h"
#include "model/SequenceClip.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
// Given to a relative translator first; the kit's own root note is passed straight after it.
constexpr int defaultRootNote = 36;
} // namespace

ExportTargetPanel_Midi::ExportTargetPanel_Midi (model::ExportSequenceModel& model, model::ExportPathConfigModel& config,
                                                model::SequenceClip& sequenceClip, model::DrumKit& kit)
    : exportModel (model), pathConfig (config), clip (sequenceClip), drumKit (kit)
{
    setActionComponent (makeActionIcon (makeExportIcon (ExportIcon::sequence), style::colours::accent::midi));

    auto& options = getOptionsLayer();
    titleLabel = makeCaption ("MIDI Output", style::colours::text::dim);
    options.addAndMakeVisible (*titleLabel);

    createOptionRow ("Mixdown", "Render channels into a SINGLE MIDI file.", true, mixdownToggle, mixdownLabel);
    createOptionRow ("Stems", "Render EACH MIDI channel as separate files.", true, stemsToggle, stemsLabel);
    // Mixdown is switched on silently before the group and the click handlers exist, so this
    // starting look writes nothing to the model.
    mixdownToggle->setToggledOnSilently();
    choiceGroup.setButtons ({ mixdownToggle.get(), stemsToggle.get() });
    mixdownToggle->setComponentID ("exportMidiMixdown");
    stemsToggle->setComponentID ("exportMidiStems");

    optionsLabel = makeCaption ("Options", style::colours::text::dim);
    createOptionRow ("Render Shuffle", "Include the shuffle offsets to the MIDI notes", false, shuffleToggle, shuffleLabel);

    // Shares midiChannelsTarget with the two toggles, so the name preview follows the same mixdown
    // or stems choice. The clip's undo manager goes along with its name so that renaming can be
    // undone.
    pathSettings = std::make_unique<ExportTargetPanel_PathSettings> (exportModel, exportModel.midiChannelsTarget, clip.name,
                                                                     clip.name.getUndoManager(), pathConfig, ".mid");

    // The layer takes no ownership. These children belong to this class, so they are destroyed
    // before the base's layer, and a juce::Component leaves its parent when destroyed.
    for (auto* child : std::initializer_list<juce::Component*> { mixdownToggle.get(), mixdownLabel.get(), stemsToggle.get(),
                                                                  stemsLabel.get(), optionsLabel.get(), shuffleToggle.get(),
                                                                  shuffleLabel.get(), pathSettings.get() })
        options.addAndMakeVisible (child);

    buildRenderRow ("Render sequence to MIDI file", [this] { onRenderPressed(); });
    getOpenButton().addOnClick (handles, [this] (bool pressed)
                                {
                                    if (pressed)
                                        onOpenPressed();
                                });

    // When MIDI is already the chosen export type, the panel appears at once instead of fading in.
    if (model::ExportSequenceModel::readEnum (exportModel.exportType.getValue(), 2) == model::ExportSequenceModel::midiExport)
        setDisplayState (shown, true);

    // Model to buttons: a choice made elsewhere selects the matching toggle. The bindChoiceButtons
    // call below uses the same value and tag for the other direction.
    exportModel.midiChannelsTarget.addCallback (handles, [this] (juce::var& value)
                                                {
                                                    selectChoiceButton (*mixdownToggle, *stemsToggle, choiceGroup,
                                                                        model::ExportSequenceModel::readEnum (value, 2));
                                                },
                                                &ownerTag);
    bindChoiceButtons (*mixdownToggle, *stemsToggle, handles, exportModel.midiChannelsTarget, &ownerTag);

    exportModel.midiRenderShuffle.addCallback (handles, [this] (juce::var& value)
                                               {
                                                   // Touches the toggle only on a real difference, so a
                                                   // repeated value causes no needless update.
                                                   if (static_cast<bool> (value) != shuffleToggle->getToggleState())
                                                       shuffleToggle->setToggleState (static_cast<bool> (value), true, false);
                                               },
                                               &ownerTag);
    shuffleToggle->addOnClick (handles, [this] (bool state) { exportModel.midiRenderShuffle.setValue (state, &ownerTag); });

    exportModel.channelsToRender.addCallback (handles, [this] (juce::var& value)
                                              {
                                                  // The highest set bit is -1 when no channel is
                                                  // selected. Channel 0 alone gives 0, so the test has
                                                  // to be >= 0; > 0 would leave Render off for that
                                                  // channel.
                                                  anyChannelSelected = model::ExportSequenceModel::parseChannelSelection (value).getHighestBit() >= 0;
                                                  updateRenderEnabled();
                                              },
                                              &ownerTag);
    exportModel.midiRenderState.addCallback (handles, [this] (juce::var& value) { onRenderStateChanged (value); }, &ownerTag);
    // The preview shows a whole number: a tempo of 127.6 becomes "128".
    clip.bpmOriginal.addCallback (handles, [this] (juce::var& value)
                                  { pathSettings->setTempoText (juce::String (juce::roundToInt (static_cast<double> (value)))); },
                                  &ownerTag);
}

ExportTargetPanel_Midi::~ExportTargetPanel_Midi()
{
    // The handles live in the base class and would outlast this class's buttons and path settings.
    // Clearing them here stops a late callback from reaching members already destroyed.
    handles.clear();
}

std::unique_ptr<midi_drum_translation::Translator_Base> ExportTargetPanel_Midi::makeTranslator (const model::DrumKit& kit)
{
    using Translation = midi_drum_translation::DrumkitModelToTranslation;
    switch (Translation::getTranslationType (kit))
    {
        case Translation::relativeRootNote:
        {
            auto translator = std::make_unique<midi_drum_translation::RelativeRootNote>();
            translator->setRootNote (defaultRootNote);
            translator->setRootNote (static_cast<int> (kit.midiRootNote.getValue()));
            return translator;
        }
        case Translation::generalMIDI: return std::make_unique<midi_drum_translation::GeneralMIDI>();
        case Translation::launchpadAbleton: return std::make_unique<midi_drum_translation::LaunchpadAbleton>();
        case Translation::launchpadStandalone: return std::make_unique<midi_drum_translation::LaunchpadStandalone>();
        case Translation::none: break;
    }
    // Reached for a kit of type none, and for a type value matching no case.
    return nullptr;
}

void ExportTargetPanel_Midi::onRenderPressed()
{
    const auto stems = exportModel.getMidiChannelsTarget() == model::ExportSequenceModel::stems;
    // Read at the time of the press, so a template edited while the dialog is open applies to the
    // next render.
    const auto pathTemplate = (stems ? pathConfig.stemsPath : pathConfig.mixdownPath).getValue().toString();
    // A sender of no subscriber: this panel hears the state change too.
    static const char renderSender = 0;
    // The translator is made anew for each press and ownership moves into the call, so later
    // changes to the kit's type need no update here.
    exportModel.startMidiRender (clip, makeTranslator (drumKit), pathTemplate, &renderSender);
}

// Reads renderedMidiFiles as it stands when the state changes, so the list has to be filled before
// the state is set to rendered. The row is switched first, so Render is back in place by the time
// an error message appears.
void ExportTargetPanel_Midi::onRenderStateChanged (const juce::var& state)
{
    const auto renderState = model::ExportSequenceModel::readEnum (state, 3);
    showRenderState (renderState, exportModel.renderedMidiFiles);
    if (renderState == model::ExportSequenceModel::notRendered)
        showRenderError (exportModel.midiRenderError);
}

void ExportTargetPanel_Midi::onOpenPressed()
{
    revealFirstFile (exportModel.renderedMidiFiles);
}

void ExportTargetPanel_Midi::updateRenderEnabled()
{
    getRenderButton().setEnabled (anyChannelSelected);
}

// The items refer by raw pointer to components this panel owns, so they must not be used after the
// panel is gone.
std::vector<std::unique_ptr<HelpItem_Base>> ExportTargetPanel_Midi::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Output type", std::vector<juce::Component*> { titleLabel.get(), mixdownToggle.get(),
                                                                                              mixdownLabel.get(), stemsToggle.get(),
                                                                                              stemsLabel.get() }));
    items.push_back (std::make_unique<HelpItem> ("Render Shuffle", std::vector<juce::Component*> { shuffleToggle.get(), shuffleLabel.get() }));
    items.push_back (std::make_unique<HelpItem> ("Render", &getRenderButton()));
    items.push_back (std::make_unique<HelpItem> ("Drag out MIDI file", std::vector<juce::Component*> { &getDragLabel(), &getDragSymbol() }));
    items.push_back (std::make_unique<HelpItem> ("Show rendered file on disk", std::vector<juce::Component*> { &getOpenLabel(), &getOpenButton() }));
    return items;
}

void ExportTargetPanel_Midi::paint (juce::Graphics& g)
{
    // Base painting comes first so that the dividers end up on top of it.
    ExportTargetPanel_Base::paint (g);
    paintDividers (g);
}

void ExportTargetPanel_Midi::resized()
{
    ExportTargetPanel_Base::resized();
    // A layout may arrive while the constructor is still filling these pointers. pathSettings is
    // created last, so once it is set, the titles and the shuffle pair used below without a check
    // exist as well.
    if (mixdownToggle == nullptr || stemsToggle == nullptr || mixdownLabel == nullptr || stemsLabel == nullptr
        || pathSettings == nullptr)
        return;

    layoutOptionGroup (*titleLabel, *mixdownToggle, *mixdownLabel, *stemsToggle, *stemsLabel);
    const auto content = getContentBounds();
    // Places the options column half a content width to the right of the output column, reusing
    // its bounds so that the rows line up. With content at x 0 and 400 wide, the shift is 200, and
    // a title at x 8 gets its counterpart at x 208.
    const auto shift = content.getX() + content.getWidth() / 2;
    optionsLabel->setBounds (titleLabel->getBounds().translated (shift, 0));
    shuffleToggle->setBounds (mixdownToggle->getBounds().translated (shift, 0));
    shuffleLabel->setBounds (mixdownLabel->getBounds().translated (shift, 0));
    // Leaves 8 pixels on each side: 400 wide gives 384. Below 16 the width is held at 0 instead of
    // turning negative.
    pathSettings->setBounds (content.getX() + 8, 90, std::max (content.getWidth() - 16, 0), ExportTargetPanel_PathSettings::getPreferredHeight());
    layoutRenderRow();
}
} // namespace view
