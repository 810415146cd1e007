/*
 * Turns the choices for an audio export into values on the shared export model and starts the
 * render from them. Construction builds the controls, then the render row, and only then registers
 * the model callbacks, which dereference those components. Data runs both ways: a click writes a
 * model value, and a changed model value is shown on its control. Pressing Render reads the output
 * choice and the path template at that moment; the model's render state then decides what the
 * render row shows. Render is enabled only while at least one channel and one section are
 * selected.
 */
#include "ExportTargetPanel_Audio.h"

#include "ExportIcons.h"
#include "data/DataValue.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "export/ExportSequenceModel.h"
#include "model/SequenceClip.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int tileWidth = 44;
constexpr int tileGap = 2;
constexpr int summaryWidth = 140;
constexpr int summaryHeight = 22;

// Indexed by the LoopSection value, as are the ids below and the tiles: lead-in, loop, tail. A new
// order in that enum needs the same order in both arrays.
const char* const tileTooltips[3] = { "Render first-play of Loop starting from silence.",
                                      "Render Loop with start and end audio that loops perfectly.",
                                      "Render the tail of any sounds still playing after loop is stopped." };
const char* const tileIds[3] = { "exportLeadIn", "exportLoop", "exportTail" };
} // namespace

// The model, path config, kit and clip are kept as references and the loader as a bare pointer, so
// the panel owns none of them and they must outlive it.
ExportTargetPanel_Audio::ExportTargetPanel_Audio (model::ExportSequenceModel& model, model::ExportPathConfigModel& config,
                                                  model::DrumKit& kit, model::SequenceClip& sequenceClip,
                                                  audio::SampleBufferLoader* loader)
    : exportModel (model), pathConfig (config), drumKit (kit), clip (sequenceClip), sampleLoader (loader)
{
    // Runs resized() while the toggles, labels and path settings are still null; the null check
    // there is what lets this call come first.
    setActionComponent (makeActionIcon (makeExportIcon (ExportIcon::sample), style::colours::accent::audio));

    auto& options = getOptionsLayer();
    titleLabel = makeCaption ("Audio Output", style::colours::text::dim);
    options.addAndMakeVisible (*titleLabel);

    createOptionRow ("Mixdown", "Render channels into a SINGLE Audio file.", true, mixdownToggle, mixdownLabel);
    createOptionRow ("Stems", "Render EACH channel as separate audio files.", true, stemsToggle, stemsLabel);
    // Mixdown is the starting choice, set before the group takes over the pair and before the
    // model's value is listened to.
    mixdownToggle->setToggledOnSilently();
    choiceGroup.setButtons ({ mixdownToggle.get(), stemsToggle.get() });
    mixdownToggle->setComponentID ("exportAudioMixdown");
    stemsToggle->setComponentID ("exportAudioStems");

    optionsLabel = makeCaption ("Options", style::colours::text::dim);
    createOptionRow ("Normalize", "Normalize the audio to 0dB peak", false, normalizeToggle, normalizeLabel);
    // On without notice, yet still switchable off: the silent turn-on of the choice rows
    // would lock it on.
    normalizeToggle->setToggleState (true, true, false);

    for (int i = 0; i < 3; ++i)
    {
        tiles[(size_t) i] = std::make_unique<AudioRenderLoopSection> (static_cast<AudioRenderLoopSection::LoopSection> (i),
                                                                      juce::Colour (style::colours::accent::audio), tileTooltips[i]);
        tiles[(size_t) i]->setComponentID (tileIds[i]);
    }

    summaryLabel = makeCaption ("Render: none", style::colours::text::dim);
    summaryLabel->setJustificationType (juce::Justification::centredTop);

    pathSettings = std::make_unique<ExportTargetPanel_PathSettings> (exportModel, exportModel.audioChannelsTarget, clip.name,
                                                                     clip.name.getUndoManager(), pathConfig, ".wav");

    // These become children of the options layer rather than of the panel, so they fade with the
    // layer's alpha and are cut off from clicks together with it.
    for (auto* child : std::initializer_list<juce::Component*> { mixdownToggle.get(), mixdownLabel.get(), stemsToggle.get(),
                                                                  stemsLabel.get(), optionsLabel.get(), normalizeToggle.get(),
                                                                  normalizeLabel.get(), tiles[0].get(), tiles[1].get(),
                                                                  tiles[2].get(), summaryLabel.get(), pathSettings.get() })
        options.addAndMakeVisible (child);

    buildRenderRow ("Render sequence to Audio", [this] { onRenderPressed(); });
    getOpenButton().addOnClick (handles, [this] (bool pressed)
                                {
                                    if (pressed)
                                        onOpenPressed();
                                });
    updateSectionSummary();
    updateRenderEnabled();

    // When audio is already the chosen type the panel appears without a fade; otherwise it stays
    // hidden, as the base constructor left it. This follows the creation of the controls because
    // it lays them out through resized().
    if (model::ExportSequenceModel::readEnum (exportModel.exportType.getValue(), 2) == model::ExportSequenceModel::audioExport)
        setDisplayState (shown, true);

    // The choice travels as a number: 0 selects Mixdown and 1 selects Stems, the same order in
    // which bindChoiceButtons() writes it back.
    exportModel.audioChannelsTarget.addCallback (handles, [this] (juce::var& value)
                                                 {
                                                     selectChoiceButton (*mixdownToggle, *stemsToggle, choiceGroup,
                                                                         model::ExportSequenceModel::readEnum (value, 2));
                                                 },
                                                 &ownerTag);
    bindChoiceButtons (*mixdownToggle, *stemsToggle, handles, exportModel.audioChannelsTarget, &ownerTag);

    // Only a differing value touches the toggle, so a value it already shows is not set on it
    // again.
    exportModel.audioNormalize.addCallback (handles, [this] (juce::var& value)
                                            {
                                                if (static_cast<bool> (value) != normalizeToggle->getToggleState())
                                                    normalizeToggle->setToggleState (static_cast<bool> (value), true, false);
                                            },
                                            &ownerTag);
    normalizeToggle->addOnClick (handles, [this] (bool state) { exportModel.audioNormalize.setValue (state, &ownerTag); });

    for (int i = 0; i < 3; ++i)
    {
        sectionValue (i).addCallback (handles, [this, i] (juce::var& value)
                                      {
                                          tiles[(size_t) i]->setSelected (static_cast<bool> (value), true);
                                          updateRenderEnabled();
                                          // Every change of the sections shows in the summary, whoever made it.
                                          updateSectionSummary();
                                      },
                                      &ownerTag);
        tiles[(size_t) i]->addOnToggled (handles, [this] (AudioRenderLoopSection::LoopSection section, bool state)
                                         {
                                             // sectionValue() falls back to the loop's value for a
                                             // number it does not list, so a section outside the
                                             // range would switch the loop if it got through.
                                             if (section < AudioRenderLoopSection::LeadIn || section > AudioRenderLoopSection::Tail)
                                                 return;
                                             // Written under a different tag from the ownerTag
                                             // that the callback above is registered with, whereas
                                             // Normalize and the choice buttons write under
                                             // ownerTag itself.
                                             sectionValue (section).setValue (state, &toggleSender);
                                             updateRenderEnabled();
                                             updateSectionSummary();
                                         });
    }

    exportModel.channelsToRender.addCallback (handles, [this] (juce::var& value)
                                              {
                                                  // getHighestBit() is -1 for an empty selection, so
                                                  // bit 0 on its own already counts as a selected
                                                  // channel. The answer is kept because
                                                  // updateRenderEnabled() also runs when only a
                                                  // section has changed.
                                                  anyChannelSelected = model::ExportSequenceModel::parseChannelSelection (value).getHighestBit() >= 0;
                                                  updateRenderEnabled();
                                              },
                                              &ownerTag);
    // Has to come after buildRenderRow(), because showRenderState() uses the row's components
    // without checking them for null.
    exportModel.audioRenderState.addCallback (handles, [this] (juce::var& value) { onRenderStateChanged (value); }, &ownerTag);
    // The tempo is passed on as a whole number: 127.6 becomes "128".
    clip.bpmOriginal.addCallback (handles, [this] (juce::var& value)
                                  { pathSettings->setTempoText (juce::String (juce::roundToInt (static_cast<double> (value)))); },
                                  &ownerTag);
}

ExportTargetPanel_Audio::~ExportTargetPanel_Audio()
{
    // The callbacks use the tiles, labels and toggles of this class, which are destroyed before
    // the base destructor runs. Leaving the clearing to the base would keep callbacks registered
    // on components that are already gone.
    handles.clear();
}

// Gives the model value itself, not a copy, so callers can read it, write it or listen to it.
// Anything other than lead-in or tail yields the loop.
data::DataValue& ExportTargetPanel_Audio::sectionValue (int section) const
{
    switch (section)
    {
        case AudioRenderLoopSection::LeadIn: return exportModel.audioRenderLeadIn;
        case AudioRenderLoopSection::Tail: return exportModel.audioRenderTail;
        default: return exportModel.audioRenderLoop;
    }
}

void ExportTargetPanel_Audio::onRenderPressed()
{
    const auto stems = exportModel.getAudioChannelsTarget() == model::ExportSequenceModel::stems;
    // Stems and mixdown have a file-name template each. Reading it at the press means that edits
    // made up to then count for this render.
    const auto pathTemplate = (stems ? pathConfig.stemsPath : pathConfig.mixdownPath).getValue().toString();
    static const char renderSender = 0;
    exportModel.startAudioRender (drumKit, clip, sampleLoader, pathTemplate, &renderSender);
}

// Reads the file list and the error text when the state changes, so the model must fill them in
// before it sets the state. An error is looked for only in notRendered, and showRenderError()
// empties the model's string once it has been shown.
void ExportTargetPanel_Audio::onRenderStateChanged (const juce::var& state)
{
    const auto renderState = model::ExportSequenceModel::readEnum (state, 3);
    showRenderState (renderState, exportModel.renderedAudioFiles);
    if (renderState == model::ExportSequenceModel::notRendered)
        showRenderError (exportModel.audioRenderError);
}

void ExportTargetPanel_Audio::onOpenPressed()
{
    revealFirstFile (exportModel.renderedAudioFiles);
}

void ExportTargetPanel_Audio::updateRenderEnabled()
{
    // Reads the sections from the model rather than from the tiles, so the result holds whether a
    // tile or another sender changed them.
    const auto anySection = static_cast<bool> (exportModel.audioRenderLeadIn.getValue())
                            || static_cast<bool> (exportModel.audioRenderLoop.getValue())
                            || static_cast<bool> (exportModel.audioRenderTail.getValue());
    getRenderButton().setEnabled (anyChannelSelected && anySection);
}

void ExportTargetPanel_Audio::updateSectionSummary()
{
    if (summaryLabel == nullptr)
        return;

    const auto a = static_cast<bool> (exportModel.audioRenderLeadIn.getValue());
    const auto b = static_cast<bool> (exportModel.audioRenderLoop.getValue());
    const auto c = static_cast<bool> (exportModel.audioRenderTail.getValue());

    juce::String text;
    if (a)
        text << "Lead in";
    // A separator is written only when something follows it. Lead-in and tail without the loop
    // give "Lead in + Tail", since this test looks past the missing loop; all three give "Lead in
    // + Loop + Tail".
    if (a && (b || c))
        text << " + ";
    if (b)
        text << "Loop";
    if (b && c)
        text << " + ";
    if (c)
        text << "Tail";

    // An empty text means that no section is selected. That also disables Render, so the label
    // turns to the alert colour and reads "none".
    summaryLabel->setColour (juce::Label::textColourId, juce::Colour (text.isEmpty() ? style::colours::accent::alert : style::colours::text::dim));
    summaryLabel->setText (text.isEmpty() ? juce::String ("none") : text, juce::dontSendNotification);
}

// The items are handed bare pointers to components that this panel and its base own, so they
// should not be kept longer than the panel.
std::vector<std::unique_ptr<HelpItem_Base>> ExportTargetPanel_Audio::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Output type", std::vector<juce::Component*> { titleLabel.get(), mixdownToggle.get(),
                                                                                              mixdownLabel.get(), stemsToggle.get(),
                                                                                              stemsLabel.get() }));
    items.push_back (std::make_unique<HelpItem> ("Normalize", std::vector<juce::Component*> { normalizeToggle.get(), normalizeLabel.get() }));
    items.push_back (std::make_unique<HelpItem> ("Render Sections", std::vector<juce::Component*> { tiles[0].get(), tiles[1].get(),
                                                                                                  tiles[2].get(), summaryLabel.get() }));
    items.push_back (std::make_unique<HelpItem> ("Render", &getRenderButton()));
    items.push_back (std::make_unique<HelpItem> ("Drag out Audio file", std::vector<juce::Component*> { &getDragLabel(), &getDragSymbol() }));
    items.push_back (std::make_unique<HelpItem> ("Show file on disk", std::vector<juce::Component*> { &getOpenLabel(), &getOpenButton() }));
    return items;
}

void ExportTargetPanel_Audio::paint (juce::Graphics& g)
{
    // The base draws the sliding action strip first, and the dividers then go on top of it.
    ExportTargetPanel_Base::paint (g);
    paintDividers (g);
}

void ExportTargetPanel_Audio::resized()
{
    ExportTargetPanel_Base::resized();
    // The base calls resized() during construction too. The path settings are created after the
    // tiles and the Options controls, so once they exist those can be used here without a check.
    if (mixdownToggle == nullptr || stemsToggle == nullptr || mixdownLabel == nullptr || stemsLabel == nullptr
        || pathSettings == nullptr || summaryLabel == nullptr)
        return;

    layoutOptionGroup (*titleLabel, *mixdownToggle, *mixdownLabel, *stemsToggle, *stemsLabel);
    const auto content = getContentBounds();
    // The right half mirrors the left one: the Options caption, Normalize and its label repeat the
    // bounds of the title and the Mixdown row, moved right by mid.
    const auto mid = content.getX() + content.getWidth() / 2;
    optionsLabel->setBounds (titleLabel->getBounds().translated (mid, 0));
    normalizeToggle->setBounds (mixdownToggle->getBounds().translated (mid, 0));
    normalizeLabel->setBounds (mixdownLabel->getBounds().translated (mid, 0));

    const auto stemsBounds = stemsToggle->getBounds();
    // Centres the loop tile in the right half and sets the others 46 pixels to either side. With a
    // content width of 400, mid is 200 and the loop starts at 200 + 100 - 22 = 278, the lead-in at
    // 232 and the tail at 324; the summary is centred on 300.
    const juce::Rectangle<int> loop (mid + (int) (content.getWidth() * 0.25) - tileWidth / 2, stemsBounds.getY(), tileWidth,
                                     stemsBounds.getHeight());
    tiles[AudioRenderLoopSection::Loop]->setBounds (loop);
    tiles[AudioRenderLoopSection::LeadIn]->setBounds (loop.translated (-(tileWidth + tileGap), 0));
    tiles[AudioRenderLoopSection::Tail]->setBounds (loop.translated (tileWidth + tileGap, 0));
    summaryLabel->setBounds (juce::Rectangle<int> (summaryWidth, summaryHeight).withCentre (loop.getCentre())
                                 .withY (loop.getBottom() + tileGap));

    pathSettings->setBounds (content.getX() + 8, 90, std::max (content.getWidth() - 16, 0), ExportTargetPanel_PathSettings::getPreferredHeight());
    layoutRenderRow();
}
} // namespace view
