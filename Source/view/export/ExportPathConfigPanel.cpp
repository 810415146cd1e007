/*
 * Edits two path templates in a pair of text editors that act as a working copy: what is typed
 * reaches the model only through applyAndSave, while a reset writes the model at once. Each text
 * change refreshes the example, compares the text with the model and checks the rules, and those
 * last two results together decide whether Save is enabled. Keyboard focus decides which editor is
 * selected, and so which tags can be inserted and where. Closing means clearing the show flag from
 * a later message, because whoever watches the flag may delete the panel in response.
 */
#include "ExportPathConfigPanel.h"

#include "ExportIcons.h"
#include "data/DataValue.h"
#include "model/ExportPathConfigModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr const char* exampleExtension = ".mid";
constexpr const char* exampleName = "EpicLoop";
constexpr const char* exampleTempo = "120";
constexpr const char* exampleCategory = "Snare";
constexpr int exampleChannel = 2;
// The filter for text entered in both editors. It has no slash, backslash or colon, so path
// separators cannot be typed. The square brackets and # must stay, because insertTag goes through
// the same filter and would otherwise lose parts of a tag such as [channel#].
constexpr const char* allowedTemplateCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !#$%&'()+,-.=@[]^_{}";

// The tag is stored without brackets; insertTag adds them.
struct TagInfo
{
    const char* tag;
    const char* description;
    ExportPathConfigPanel::TagScope scope;
};

// The order here is the order of the rows on screen and also the index that getTagRow takes, so 0
// is name and 3 is category.
const TagInfo tags[] = { { "name", "Sequence/Drum Kit Name", ExportPathConfigPanel::bothTemplates },
                         { "bpm", "Sequence BPM", ExportPathConfigPanel::bothTemplates },
                         { "channel#", "Channel Index (Stems only)", ExportPathConfigPanel::stemsOnly },
                         { "category", "Channel/Sample Category (Stems only)", ExportPathConfigPanel::stemsOnly } };

void styleCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (style::fonts::main (16.0f));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    label.setBorderSize ({});
}
} // namespace

//==============================================================================
ExportPathConfigPanel::PathPresetRow::PathPresetRow (const juce::String& tagText, const juce::String& descriptionText,
                                                     TagScope tagScope, std::function<void()> addCallback)
    : onAdd (std::move (addCallback)),
      tag (tagText),
      description (descriptionText),
      scope (tagScope),
      tagButton (tagText, false, "Add tag to selected Path")
{
    // Lets a click on the row outside its button take focus, which globalFocusChanged then hands
    // back to the selected editor.
    setWantsKeyboardFocus (true);
    const auto font = style::fonts::main (16.0f);

    tagButton.setJustification (juce::Justification::centredLeft);
    tagButton.setTextOffsetX (8);
    tagButton.setFont (font);
    tagButton.setCornerRadius (5.0f);
    // The button takes focus neither by keyboard nor by click, so pressing it leaves the caret and
    // the selection in the editor that is about to receive the tag.
    tagButton.setWantsKeyboardFocus (false);
    tagButton.setMouseClickGrabsKeyboardFocus (false);
    tagButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    tagButton.setComponentID ("exportTag_" + tag);
    tagButton.addOnClick (handles, [this] (bool pressed)
                          {
                              if (pressed && onAdd)
                                  onAdd();
                          });
    addAndMakeVisible (tagButton);

    plusLabel.setText ("+", juce::dontSendNotification);
    plusLabel.setFont (font);
    plusLabel.setJustificationType (juce::Justification::centredLeft);
    plusLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    // The plus sign is drawn over the right end of the button, so clicks have to pass through it
    // to reach the button.
    plusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plusLabel);
    plusLabel.toFront (false);

    descriptionLabel.setText (description, juce::dontSendNotification);
    descriptionLabel.setFont (font);
    descriptionLabel.setJustificationType (juce::Justification::centredLeft);
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    descriptionLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (descriptionLabel);
}

ExportPathConfigPanel::PathPresetRow::~PathPresetRow()
{
    // The click callback captures this, so its handle is dropped before any member is destroyed,
    // whatever the order of declaration.
    handles.clear();
}

// JUCE calls this when globalFocusChanged enables or disables the row. The hand cursor goes away
// with the enabled state, so a tag that does not fit the selected editor does not look clickable.
void ExportPathConfigPanel::PathPresetRow::enablementChanged()
{
    tagButton.setEnabled (isEnabled());
    tagButton.setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// The plus sign spans 60 to 78 inside the 80 pixel button, and the description takes what is left
// from 90 on. The clamp keeps its width from going negative in a narrow row.
void ExportPathConfigPanel::PathPresetRow::resized()
{
    const auto h = getHeight();
    tagButton.setBounds (0, 0, 80, h);
    plusLabel.setBounds (60, 0, 18, h);
    descriptionLabel.setBounds (90, 0, std::max (0, getWidth() - 90), h);
}

//==============================================================================
ExportPathConfigPanel::ExportPathConfigPanel (model::ExportPathConfigModel& configModel, data::DataValue& flag)
    : model (configModel),
      showFlag (flag),
      header ("Export Path Settings", [this] { requestClose(); }),
      mixdownReset (makeFilledIcon (EmbeddedIcon::close), "Reset to default"),
      stemsReset (makeFilledIcon (EmbeddedIcon::close), "Reset to default"),
      warningIcon (makeExportIcon (ExportIcon::warning), false),
      saveButton ("Save", false, "Save settings"),
      exitButton ("Exit", false, "Exit"),
      configFile (model::ExportPathConfigModel::getConfigFile())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // The desktop reports every focus change in the application, not just those in this panel;
    // globalFocusChanged sorts them out. The destructor must undo this.
    juce::Desktop::getInstance().addFocusChangeListener (this);

    addAndMakeVisible (header);
    styleCaption (mixdownCaption, "Mixdown Path");
    styleCaption (stemsCaption, "Stems Path");
    styleCaption (tagsCaption, "Tags");
    for (auto* caption : { &mixdownCaption, &stemsCaption, &tagsCaption })
        addAndMakeVisible (caption);

    configureEditor (mixdownEditor);
    configureEditor (stemsEditor);
    mixdownEditor.setTitle ("Mixdown Path");
    stemsEditor.setTitle ("Stems Path");
    mixdownEditor.setComponentID ("exportMixdownTemplate");
    stemsEditor.setComponentID ("exportStemsTemplate");

    configureReset (mixdownReset, model.mixdownPath);
    configureReset (stemsReset, model.stemsPath);
    // The reset button lies on top of its editor, so it joins the same hover group and stays shown
    // while the pointer moves from the text onto the button.
    mixdownHover.addComponent (&mixdownReset);
    stemsHover.addComponent (&stemsReset);
    mixdownHover.addOnHoverChanged (handles, [this] (bool hovered) { mixdownReset.setShown (hovered, false); });
    stemsHover.addOnHoverChanged (handles, [this] (bool hovered) { stemsReset.setShown (hovered, false); });

    for (auto* example : { &mixdownExample, &stemsExample })
    {
        example->setFont (style::fonts::main (19.2f));
        example->setJustificationType (juce::Justification::centredLeft);
        example->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::example));
        example->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        example->setBorderSize ({});
        addAndMakeVisible (example);
    }

    for (const auto& info : tags)
    {
        const juce::String tag (info.tag);
        const auto scope = info.scope;
        // The callback copies tag and scope, because both locals are gone by the time a row is
        // clicked.
        tagRows.push_back (std::make_unique<PathPresetRow> (tag, info.description, scope, [this, tag, scope] { insertTag (tag, scope); }));
        addAndMakeVisible (*tagRows.back());
    }

    addAndMakeVisible (warningIcon);
    warningIcon.setColour (0, juce::Colour (style::colours::text::error));
    errorLabel.setJustificationType (juce::Justification::centred);
    errorLabel.setFont (style::fonts::main (19.2f));
    errorLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::error));
    addAndMakeVisible (errorLabel);

    saveButton.setComponentID ("exportPathSave");
    exitButton.setComponentID ("exportPathExit");
    addAndMakeVisible (saveButton);
    addAndMakeVisible (exitButton);
    saveButton.addOnClick (handles, [this] (bool pressed)
                           {
                               if (pressed)
                                   save();
                           });
    exitButton.addOnClick (handles, [this] (bool pressed)
                           {
                               if (pressed)
                                   requestClose();
                           });

    // These callbacks are the one route by which model text enters the editors. Passing false
    // keeps onTextChange quiet, so code that changes the model has to refresh the example and the
    // flags itself. The last argument is the tag that applyAndSave also uses, which marks those
    // writes as the panel's own.
    model.mixdownPath.addCallback (handles, [this] (juce::var& value) { mixdownEditor.setText (value.toString(), false); }, this);
    model.stemsPath.addCallback (handles, [this] (juce::var& value) { stemsEditor.setText (value.toString(), false); }, this);
    mixdownEditor.onTextChange = [this] { onEditorChanged (mixdownEditor); };
    stemsEditor.onTextChange = [this] { onEditorChanged (stemsEditor); };

    // Run once by hand, since filling the editors from the model raises no change notification.
    updateExample (mixdownEditor, mixdownExample);
    updateExample (stemsEditor, stemsExample);
    updateChangedState();
    validatePaths();
    // Passing the panel itself selects no editor, so all tag rows start disabled until one of the
    // editors gets the focus.
    globalFocusChanged (this);
}

// The focus listener goes first, so that focus moving while the child components are torn down
// cannot call globalFocusChanged on a half-destroyed panel.
ExportPathConfigPanel::~ExportPathConfigPanel()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    handles.clear();
    for (auto* editor : { &mixdownEditor, &stemsEditor })
        editor->removeMouseListener (this);
}

void ExportPathConfigPanel::configureEditor (juce::TextEditor& editor)
{
    editor.setFont (style::fonts::main (16.0f));
    editor.setMultiLine (false, false);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setBorder ({ 1, 1, 1, 1 });
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (style::colours::background::dark));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (style::colours::outline::focused));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (style::colours::outline::normal));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // Zero means no limit on length. The filter applies to typed, pasted and inserted text, but
    // not to setText, so a template coming from the model is shown as it is.
    editor.setInputRestrictions (0, allowedTemplateCharacters);
    // With false, mouseUp hears events on the editor itself and not on its nested children, which
    // matches the comparison it makes.
    editor.addMouseListener (this, false);
    addAndMakeVisible (editor);
}

// The callback keeps a reference to the value, which belongs to the model, so the model has to
// outlive the panel. One handler serves both buttons and therefore refreshes both examples,
// although only one template has changed.
void ExportPathConfigPanel::configureReset (IconButton& reset, data::DataValue& value)
{
    reset.setToggleable (false);
    reset.setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
    reset.setPadding (std::make_unique<PaddingAbsolute> (resetInset, resetInset, resetInset, resetInset));
    reset.setShown (false, true);
    reset.addOnClick (handles, [this, &value] (bool pressed)
                      {
                          if (! pressed)
                              return;
                          // Not the panel's own tag: its editor hears the default through its value.
                          value.resetToDefault (&resetTag);
                          // The editor took the default without a change notification.
                          updateExample (mixdownEditor, mixdownExample);
                          updateExample (stemsEditor, stemsExample);
                          updateChangedState();
                          validatePaths();
                      });
    addAndMakeVisible (reset);
}

// The order matters: updateChangedState sets Save using the validity from the previous text, and
// validatePaths then settles it with the fresh changed flag. Calling them the other way round
// would also work, but leaving either out would let Save follow stale state.
void ExportPathConfigPanel::onEditorChanged (juce::TextEditor& editor)
{
    updateExample (editor, &editor == &mixdownEditor ? mixdownExample : stemsExample);
    updateChangedState();
    validatePaths();
}

// Expands the text as it stands in the editor, saved or not, so the example follows the typing.
// The stems example gets Snare and channel 2, while the mixdown one gets an empty category and -1,
// because those two tags are for stems only.
void ExportPathConfigPanel::updateExample (juce::TextEditor& editor, juce::Label& example)
{
    const auto stems = &editor == &stemsEditor;
    example.setText ("eg. " + model::ExportPathConfigModel::expandTemplate (editor.getText(), exampleExtension, exampleName, exampleTempo,
                                                                           stems ? exampleCategory : "", stems ? exampleChannel : -1),
                     juce::dontSendNotification);
}

// Both templates are checked together, so an error in either one blocks Save for both. An empty
// message from the model means the pair is acceptable; any other text is shown as the error.
void ExportPathConfigPanel::validatePaths()
{
    valid = false;
    const auto message = model::ExportPathConfigModel::validatePaths (mixdownEditor.getText(), stemsEditor.getText());
    if (message.isNotEmpty())
    {
        errorLabel.setText (message, juce::dontSendNotification);
        warningIcon.setVisible (true);
        errorLabel.setVisible (true);
        saveButton.setEnabled (false);
        return;
    }

    valid = true;
    warningIcon.setVisible (false);
    errorLabel.setText ({}, juce::dontSendNotification);
    errorLabel.setVisible (false);
    // Valid text alone is not enough: with nothing changed there is nothing to save.
    saveButton.setEnabled (changed);
}

// Compares with the model instead of remembering that a key was pressed, so typing an x and
// deleting it again brings changed back to false.
void ExportPathConfigPanel::updateChangedState()
{
    changed = mixdownEditor.getText() != model.mixdownPath.getValue().toString()
              || stemsEditor.getText() != model.stemsPath.getValue().toString();
    saveButton.setEnabled (changed && valid);
}

// Puts the bracketed tag at the caret and leaves it highlighted, so the next tag or keystroke
// replaces it. With the caret at 1 in "ab", the tag bpm gives "a[bpm]b" with 1 to 6 highlighted.
void ExportPathConfigPanel::insertTag (const juce::String& tag, TagScope scope)
{
    auto* editor = selectedEditor;
    if (editor == nullptr)
        return;
    // Repeats the rule by which the rows are enabled, because this method is public and can be
    // called without a row.
    if ((scope == mixdownOnly && editor != &mixdownEditor) || (scope == stemsOnly && editor != &stemsEditor))
        return;

    // Inserting nothing deletes the selection. It has to happen before the caret is read, or start
    // could be the far end of the removed text and the highlight would miss the tag.
    if (! editor->getHighlightedRegion().isEmpty())
        editor->insertTextAtCaret ({});

    const auto start = editor->getCaretPosition();
    const auto text = "[" + tag + "]";
    editor->insertTextAtCaret (text);
    editor->setHighlightedRegion ({ start, start + text.length() });
}

// Writes both values and then the file, returning an empty string on success or the message to
// show. The model takes the new text before the file is tried, so it keeps that text even when
// writing fails.
juce::String ExportPathConfigPanel::applyAndSave()
{
    model.mixdownPath.setValue (mixdownEditor.getText(), this);
    model.stemsPath.setValue (stemsEditor.getText(), this);
    return model.saveToFile (configFile);
}

void ExportPathConfigPanel::save()
{
    if (! valid)
        return;

    const auto message = applyAndSave();
    // Without a dialog owner above the panel the save still happens, but its outcome is not
    // announced.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (message.isNotEmpty())
    {
        if (dialog != nullptr)
            dialog->showError ("Path Settings could not be saved:\n\n" + message);
        // Leaves before updateChangedState, so a failed write does not turn Save off and the user
        // can try again.
        return;
    }

    // The model now equals the editors, so this clears changed and disables Save.
    updateChangedState();
    if (dialog != nullptr)
        dialog->showSuccess ("Settings saved.");
}

// Closes at once when nothing differs from the model, and otherwise asks first. The texts are
// compared afresh, because changed is only as recent as the last updateChangedState. If no dialog
// can be found the panel closes without asking, and the edits are dropped.
void ExportPathConfigPanel::requestClose()
{
    const auto edited = mixdownEditor.getText() != model.mixdownPath.getValue().toString()
                        || stemsEditor.getText() != model.stemsPath.getValue().toString();
    auto* dialog = edited ? ConfirmationDialogOwner::findDialog (this) : nullptr;
    if (dialog == nullptr)
    {
        close();
        return;
    }

    dialog->show ({ "Save Path settings?", "Your Path settings have changed, would you like to save these before exiting?",
                    { { "Save", nullptr, juce::Colour() }, { "Discard", nullptr, juce::Colour() } }, 0 },
                  [safeThis = juce::Component::SafePointer<ExportPathConfigPanel> (this)] (int result)
                  {
                      // The answer comes later, and the panel may have been deleted in the
                      // meantime, so the callback goes through a SafePointer and does nothing if
                      // it is empty.
                      auto* self = safeThis.getComponent();
                      if (self == nullptr)
                          return;
                      // The result is the index of the button: 0 is Save and 1 is Discard. When
                      // saving fails, or with any other result, the panel stays open and the edits
                      // are kept.
                      if (result == 0 && self->applyAndSave().isEmpty())
                          self->close();
                      else if (result == 1)
                          self->close();
                  });
}

// Called from handlers of the panel's own buttons and keys. Clearing the flag can delete the
// panel, so it waits until those handlers have returned. The weak pointer covers a panel that is
// deleted before the message arrives.
void ExportPathConfigPanel::close()
{
    juce::MessageManager::callAsync ([this, alive = lifetimeGuard.getWeakPtr()]
                                     {
                                         if (! alive.expired())
                                             showFlag.setValue (false, this);
                                     });
}

// Walks the bracket pairs from left to right and returns the one with the caret strictly inside,
// as a half-open range. In "a[bpm]b" the pair covers 1 to 6, so carets 2 to 5 match, while 1 and
// 6, just outside the brackets, do not. A bracket that is never closed ends the search with an
// empty range.
juce::Range<int> ExportPathConfigPanel::findTagAround (const juce::String& text, int caret)
{
    int from = 0;
    for (;;)
    {
        const auto open = text.indexOfChar (from, '[');
        if (open < 0)
            return {};
        const auto closing = text.indexOfChar (open + 1, ']');
        if (closing < 0)
            return {};
        if (open < caret && closing + 1 > caret)
            return { open, closing + 1 };
        from = closing + 1;
    }
}

// Clicking inside a tag selects all of it, so it is replaced or deleted as one piece. Clicks on
// the panel itself arrive here too; the cast then gives null, which matches neither editor.
void ExportPathConfigPanel::mouseUp (const juce::MouseEvent& event)
{
    auto* editor = dynamic_cast<juce::TextEditor*> (event.eventComponent);
    if (editor != &mixdownEditor && editor != &stemsEditor)
        return;

    const auto range = findTagAround (editor->getText(), editor->getCaretPosition());
    if (! range.isEmpty())
        editor->setHighlightedRegion (range);
}

// JUCE's addAndMakeVisible makes a child visible before giving it a parent, so at this moment the
// panel may not be showing and could not take focus. The request therefore waits for a later
// message and checks again that the panel is alive and showing.
void ExportPathConfigPanel::visibilityChanged()
{
    if (! isVisible())
        return;

    juce::MessageManager::callAsync ([this, alive = lifetimeGuard.getWeakPtr()]
                                     {
                                         if (! alive.expired() && isShowing() && mixdownEditor.isShowing())
                                             mixdownEditor.grabKeyboardFocus();
                                     });
}

void ExportPathConfigPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    drawSeparatorUnder (g, header);
}

// Only a plain Escape closes. Returning true stops the key here, while all other keys go on to the
// parent.
bool ExportPathConfigPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        requestClose();
        return true;
    }
    return false;
}

// Keeps selectedEditor in step with the focus. Focus moving outside the panel, or to nothing, is
// ignored, so the selection survives a dialog or a switch to another window.
void ExportPathConfigPanel::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr || (focused != this && ! isParentOf (focused)))
        return;

    juce::TextEditor* candidate = nullptr;
    // A reset button counts as part of its editor, so clicking it selects that template.
    if (focused == &mixdownEditor || focused == &mixdownReset || mixdownEditor.isParentOf (focused))
        candidate = &mixdownEditor;
    else if (focused == &stemsEditor || focused == &stemsReset || stemsEditor.isParentOf (focused))
        candidate = &stemsEditor;
    else if (focused != this && selectedEditor != nullptr)
    {
        // A click on a tag row leaves the typing where it was.
        selectedEditor->grabKeyboardFocus();
        return;
    }

    // Clears the highlight in the editor being left, so that just one editor shows where the next
    // tag will go.
    if (selectedEditor != nullptr && candidate != selectedEditor)
        selectedEditor->setHighlightedRegion ({});

    // The candidate is null when the panel itself was focused, for example by a click on its
    // background; this deselects the editor and the loop below then disables the rows.
    selectedEditor = candidate;
    if (selectedEditor != nullptr && ! selectedEditor->hasKeyboardFocus (true))
        selectedEditor->grabKeyboardFocus();

    // A row is enabled when its scope does not exclude the selected editor: with mixdown selected
    // name and bpm are available, with stems all four.
    for (auto& row : tagRows)
    {
        const auto scope = row->getScope();
        row->setEnabled ((selectedEditor == &mixdownEditor && scope != stemsOnly)
                         || (selectedEditor == &stemsEditor && scope != mixdownOnly));
    }
}

void ExportPathConfigPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto cw = std::max (0, w - 32);
    const auto b = std::max (0, h - 40) - 20;
    const auto& style = *Style::getInstance();
    const auto bw = style.buttonWidth;
    const auto bh = style.controlHeight;
    // The bottom controls hang from this line. The buttons start at base + 50 and end at b + 50,
    // which is 10 pixels above the lower edge whatever the control height. With a height of 600
    // and controls of 30, b is 540, base 510, and the buttons span 560 to 590. A panel too low for
    // this gets a negative base.
    const auto base = b <= 0 ? -bh : b - bh;

    header.setBounds (0, 0, w, PanelHeader::headerHeight);
    mixdownCaption.setBounds (16, 40, cw, 16);
    mixdownEditor.setBounds (16, 60, cw, 36);
    // Centred vertically in the editor, 60 + (36 - 14) / 2 = 71, and ending 8 pixels short of its
    // right edge. A change to resetSize means changing these positions too.
    mixdownReset.setBounds (cw - 6, 71, resetSize, resetSize);
    mixdownExample.setBounds (16, 98, cw, 20);
    stemsCaption.setBounds (16, 146, cw, 16);
    stemsEditor.setBounds (16, 166, cw, 36);
    stemsReset.setBounds (cw - 6, 177, resetSize, resetSize);
    stemsExample.setBounds (16, 204, cw, 20);
    tagsCaption.setBounds (16, 262, cw, 16);
    for (size_t i = 0; i < tagRows.size(); ++i)
        tagRows[i]->setBounds (16, 282 + 30 * (int) i, cw, 26);
    // The buttons stand on either side of the panel's centre, cw / 2 + 16, with a gap of 8 pixels
    // between them.
    saveButton.setBounds (cw / 2 - bw + 12, base + 50, bw, bh);
    exitButton.setBounds (cw / 2 + 20, base + 50, bw, bh);
    errorLabel.setBounds (16, base + 10, cw, 20);
    warningIcon.setBounds ((cw - 20) / 2 + 16, base - 20, 20, 20);
}
} // namespace view
