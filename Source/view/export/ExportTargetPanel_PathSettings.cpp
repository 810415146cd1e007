/*
 * Edits the sequence name and previews the file name a render will produce. The name, the tempo
 * and the two path templates feed one method that rebuilds both example names, and any change to
 * one of them runs it again. A separate method decides which of four overlapping labels is
 * visible, from the mixdown or stems choice and from whether the gear button is hovered. Name
 * edits go to the model as an undoable step, and names arriving from the model are put into the
 * editor without being reported as edits.
 */
#include "ExportTargetPanel_PathSettings.h"

#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/ExportPathConfigModel.h"
#include "export/ExportFiles.h"
#include "export/ExportSequenceModel.h"
#include "platform/Launcher.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
// Stands in for an empty name, whether the user clears the editor or the model delivers an empty
// value.
constexpr const char* fallbackName = "QuarnSequence";
// Leaves out path separators and characters such as : * ? < > | that Windows forbids in file
// names. It limits what is typed; names are still made legal before they are used in a preview.
constexpr const char* allowedNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !#$%&'()+,-.=@[]^_{}";
constexpr const char* previewCategory = "snare"; // as channels store their categories, so as files are named
constexpr int previewChannel = 1;

void styleIconButton (IconButton& button)
{
    // These buttons trigger an action and hold no on or off state.
    button.setToggleable (false);
    button.setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
}
} // namespace

// Target and extension are passed in, so the code here is tied to no one export format. The models
// and values are kept by reference and must outlive this component.
ExportTargetPanel_PathSettings::ExportTargetPanel_PathSettings (model::ExportSequenceModel& model, data::DataValue& target,
                                                                data::DataValue& name, data::UndoManager* undo,
                                                                model::ExportPathConfigModel& config, const juce::String& extension)
    : exportModel (model),
      pathConfig (config),
      channelsTarget (target),
      sequenceName (name),
      undoManager (undo),
      fileExtension (extension),
      openFolderButton (makeFilledIcon (EmbeddedIcon::folder), "Open Export folder in OS."),
      editTemplateButton (makeFilledIcon (EmbeddedIcon::gear), "Edit the file name template.")
{

    pathLabel.setText ("Path", juce::dontSendNotification);
    pathLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    pathLabel.setFont (style::fonts::main (16.0f));
    pathLabel.setBorderSize ({});
    addAndMakeVisible (pathLabel);

    styleIconButton (openFolderButton);
    openFolderButton.setComponentID ("exportOpenFolder");
    addAndMakeVisible (openFolderButton);
    openFolderButton.addOnClick (handles, [this] (bool pressed)
                                 {
                                     const auto folder = exportModel.exportFolder.getValue().toString();
                                     // juce::File expects an absolute path, so with an empty or
                                     // relative export folder, such as "exports/midi", a click
                                     // does nothing.
                                     if (pressed && folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
                                         platform::Launcher::revealInFileManager (juce::File (folder));
                                 });

    nameEditor.setMultiLine (false, false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setScrollbarsShown (false);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (false);
    nameEditor.setReadOnly (false);
    // Lets Return and Escape travel on to the parent components instead of ending in the editor.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    nameEditor.setBorder ({ 1, 1, 1, 1 });
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setFont (style::fonts::main (16.0f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (style::colours::background::dark));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (style::colours::outline::focused));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (style::colours::outline::normal));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // A length of 0 means no limit; only the character set is restricted.
    nameEditor.setInputRestrictions (0, allowedNameCharacters);
    nameEditor.setTitle ("Sequence name");
    nameEditor.onTextChange = [this] { onNameEdited(); };
    addAndMakeVisible (nameEditor);
    nameEditor.toFront (false);

    for (auto* label : { &mixdownTemplate, &stemsTemplate })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
        label->setFont (style::fonts::main (16.0f));
        label->setBorderSize ({});
        // Added hidden, as are the examples below; updateTemplateVisibility decides which one is
        // seen.
        addChildComponent (label);
    }
    for (auto* label : { &mixdownExample, &stemsExample })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (style::fonts::main (19.2f));
        label->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::example));
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setBorderSize ({});
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (label);
    }
    mixdownExample.setComponentID ("exportMixdownExample");
    stemsExample.setComponentID ("exportStemsExample");

    // Added before the gear button, which shares its bounds, so the button lies on top and
    // receives the mouse.
    addAndMakeVisible (hoverArea);
    styleIconButton (editTemplateButton);
    editTemplateButton.setComponentID ("exportEditTemplate");
    addAndMakeVisible (editTemplateButton);
    hoverDetector.addComponent (&editTemplateButton);
    editTemplateButton.addOnClick (handles, [this] (bool pressed)
                                   {
                                       if (pressed)
                                           exportModel.showPathConfigPanel.setValue (true, this);
                                   });

    // Passing this as owner here and as sender in onNameEdited keeps the editor's own writes from
    // coming back. Otherwise clearing the field would fill in the fallback name at once, while the
    // user is still typing.
    sequenceName.addCallback (handles, [this] (juce::var& value) { onSequenceNameChanged (value); }, this);
    pathConfig.mixdownPath.addCallback (handles, [this] (juce::var& value)
                                        {
                                            mixdownTemplate.setText (value.toString(), juce::dontSendNotification);
                                            updateExampleNames();
                                        },
                                        this);
    pathConfig.stemsPath.addCallback (handles, [this] (juce::var& value)
                                      {
                                          stemsTemplate.setText (value.toString(), juce::dontSendNotification);
                                          updateExampleNames();
                                      },
                                      this);
    hoverDetector.addOnHoverChanged (handles, [this] (bool) { updateTemplateVisibility(); });
    channelsTarget.addCallback (handles, [this] (juce::var&) { updateTemplateVisibility(); }, this);
}

ExportTargetPanel_PathSettings::~ExportTargetPanel_PathSettings()
{
    // The callbacks capture this, while the values they listen to belong to outside models, so the
    // subscriptions end before the members go.
    handles.clear();
}

void ExportTargetPanel_PathSettings::setTempoText (const juce::String& text)
{
    tempoText = text;
    updateExampleNames();
}

// Rebuilds both examples, including the hidden one, so that switching between mixdown and stems
// only has to change visibility.
void ExportTargetPanel_PathSettings::updateExampleNames()
{
    // The examples name the files exactly as a render writes them: legal names, stems in their own folder.
    const auto name = juce::File::createLegalFileName (currentName);
    // A mixdown belongs to no single channel, hence the empty category and the channel -1.
    const auto mixdown = model::ExportPathConfigModel::expandTemplate (pathConfig.mixdownPath.getValue().toString(), fileExtension,
                                                                       name, tempoText, {}, -1);
    const auto stem = model::ExportPathConfigModel::expandTemplate (pathConfig.stemsPath.getValue().toString(), fileExtension,
                                                                    name, tempoText, previewCategory, previewChannel);
    // Cleaned again after expansion because the template can bring in illegal characters of its
    // own. JUCE also drops some that the editor accepts: "Beat #2" becomes "Beat 2".
    mixdownExample.setText (juce::File::createLegalFileName (mixdown), juce::dontSendNotification);
    // The separator is joined on after the cleaning, which would strip it and merge folder and
    // file into one name.
    stemsExample.setText (name + export_::stemsFolderSuffix + juce::String (juce::File::getSeparatorString()) + juce::File::createLegalFileName (stem),
                          juce::dontSendNotification);
}

// Keeps exactly one of the four labels visible. With target 1 (stems) and the gear hovered, that
// is the raw stems template; when the mouse leaves, the stems example takes its place.
void ExportTargetPanel_PathSettings::updateTemplateVisibility()
{
    const auto hovered = hoverDetector.isHovered();
    const auto stems = model::ExportSequenceModel::readEnum (channelsTarget.getValue(), 2) == 1;
    mixdownTemplate.setVisible (hovered && ! stems);
    stemsTemplate.setVisible (hovered && stems);
    mixdownExample.setVisible (! hovered && ! stems);
    stemsExample.setVisible (! hovered && stems);
}

void ExportTargetPanel_PathSettings::onNameEdited()
{
    auto name = nameEditor.getText();
    if (name.isEmpty())
        name = fallbackName;
    // Updated directly because the write below does not call onSequenceNameChanged. After the
    // field is cleared it stays empty on screen, while the model and the examples use the
    // fallback.
    currentName = name;
    updateExampleNames();

    // Has to be opened before setValue and lasts until the method returns, so the new name falls
    // inside this undo step.
    const data::ScopedTransaction step (undoManager, "Update Sequence Name");
    sequenceName.setValue (name, this);
}

void ExportTargetPanel_PathSettings::onSequenceNameChanged (const juce::var& value)
{
    auto name = value.toString();
    if (name.isEmpty())
        name = fallbackName;
    // Sends no change notification. With one, undoing a rename would land in onNameEdited and open
    // a new transaction in the middle of the undo.
    nameEditor.setText (name, false);
    currentName = name;
    updateExampleNames();
}

void ExportTargetPanel_PathSettings::resized()
{
    const auto w = getWidth();
    // Leaves room for the 16 pixel button plus a 10 pixel gap: at width 300 the label ends at 274
    // and the button starts at 284. Widths under 26 give 0.
    pathLabel.setBounds (0, 0, std::max (0, w - 26), 20);
    openFolderButton.setBounds (w - 16, 2, 16, 16);
    nameEditor.setBounds (0, 20, w, 24);
    // All four share one place, which works because only one is visible at a time. This row ends
    // at y 68, so the component needs at least that height.
    for (auto* label : { &mixdownTemplate, &stemsTemplate, &mixdownExample, &stemsExample })
        label->setBounds (0, 48, std::max (0, w - 26), 20);
    editTemplateButton.setBounds (w - 16, 50, 16, 16);
    hoverArea.setBounds (editTemplateButton.getBounds());
}
} // namespace view
