/*
 * Lets the user generate, clear, rotate, shuffle and resize a whole sequence, and keeps the
 * controls in step with the clip. The constructor wires both directions: controls call the action
 * methods, which change the clip, while values of the clip and the browser call back to refresh
 * the controls. Clearing, rotating and changing the length each run through inTransaction, whereas
 * generating calls the clip directly and the shuffle knob is attached straight to its value. The
 * subscriptions are held in handles, which the destructor empties before the controls go.
 */
#include "SequencerContext_Sequence.h"

#include "SequencerIcons.h"
#include "data/Limits.h"
#include "data/UndoManager.h"
#include "model/SequenceClip.h"
#include "model/content/BrowserModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
/** Runs the change as one undo step of the given name, when there is an undo manager. */
void inTransaction (data::UndoManager* undo, const juce::String& name, const std::function<void()>& change)
{
    // The step lasts until this function returns, so the change must do all its work before
    // returning; anything it put off would fall outside the step.
    const data::ScopedTransaction step (undo, name);
    change();
}
} // namespace

// Doubles as a result code: newSequence compares what the clip returns with this text to decide
// whether to show the dialog, so the two must stay identical.
const char* const noSequencesInBrowserText = "No Sequences in Browser.";

// Caption and id pairs for the drop-down. The id is what gets stored in the clip's
// generateSequenceOption, and updateNewSequenceButton tests it by number, so renumbering an entry
// changes both stored choices and that test.
const std::vector<std::pair<juce::String, int>>& sequencerGenerationTypes()
{
    static const std::vector<std::pair<juce::String, int>> types { { "From Browser", 1 }, { "Random Chaos", 12 }, { "Variation", 20 } };
    return types;
}

// Caption for the New Sequence button while it is disabled for want of browser content. A state
// matched by neither test falls through to the last text, so calling this for a loaded browser
// would also give "Browser not setup".
juce::String browserNotReadyCaption (int contentState)
{
    if (contentState == model::BrowserModel::contentDatabaseReading)
        return "Browser loading...";
    if (contentState == 2 || contentState == model::BrowserModel::contentRebuilding)
        return "Browser scanning...";
    return "Browser not setup";
}

SequencerContext_Sequence::SequencerContext_Sequence (model::SequenceClip& clipToShow, model::BrowserModel* browserModel,
                                                      data::UndoManager* undo)
    : SequencerContextBase ("Sequence"),
      clip (clipToShow),
      browser (browserModel),
      undoManager (undo),
      pulse (*this,
             [this] (float)
             {
                 // The level passed in is ignored; the tint is asked of the pulse itself, with
                 // white as the base colour.
                 setAccentColour (pulse.tint (juce::Colours::white));
             }),
      clearButton (makeSequencerIcon (SequencerIcon::clearDisc), "Clear the whole sequence")
{
    setAccentColour (juce::Colours::white);
    // The header follows the clip's name, and an empty name reads "SEQUENCE: New". That is also
    // the title clearSequence leads to, since it empties the name.
    clip.name.addCallback (
        handles,
        [this] (juce::var& v)
        {
            const auto name = v.toString();
            setHeaderText ("SEQUENCE: " + (name.isEmpty() ? juce::String ("New") : name));
        },
        &ownerTag);
    pulse.follow (clip.record, &ownerTag);

    clearButton.setOutlineColours (brightenedBy (juce::Colour (style::colours::text::primary), 0.05f), juce::Colour (style::colours::outline::normal), brightenedBy (juce::Colour (style::colours::outline::normal), 0.05f), juce::Colour (style::colours::text::primary));
    clearButton.setTitle ("Clear the whole sequence");
    clearButton.addOnClick (handles, [this] (bool) { clearSequence(); });
    addAndMakeVisible (clearButton);

    newSequenceButton.setTitle ("New Sequence");
    newSequenceButton.addOnClick (handles, [this] (bool) { newSequence(); });
    addAndMakeVisible (newSequenceButton);

    generationType.setTitle ("Generation type");
    generationType.addItems (sequencerGenerationTypes());
    generationType.setSelectedId (1, false);
    generationType.addOnChange (handles, [this] (int id) { chooseGenerationType (id); }, &ownerTag);
    // The way back from clip to control: a changed option moves the selection and may also change
    // whether New Sequence can be pressed.
    clip.generateSequenceOption.addCallback (
        handles,
        [this] (juce::var& v)
        {
            generationType.setSelectedId ((int) v, false);
            generationType.repaint();
            updateNewSequenceButton();
        },
        &ownerTag);
    // Without a browser there is nothing to listen to, and updateNewSequenceButton then takes the
    // state as not loaded.
    if (browser != nullptr)
        browser->contentState.addCallback (handles, [this] (juce::var&) { updateNewSequenceButton(); }, &ownerTag);
    addAndMakeVisible (generationType);

    styleSequencerLabel (lengthLabel, "Length");
    lengthLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (lengthLabel);

    lengthSelect.setTitle ("Sequence length");
    // The ids are the lengths themselves, so chooseLength receives the number of beats with no
    // lookup.
    lengthSelect.addItems ({ { "4", 4 }, { "8", 8 }, { "16", 16 } });
    lengthSelect.addOnChange (handles, [this] (int id) { chooseLength (id); }, &ownerTag);
    clip.lengthBeats.addCallback (
        handles,
        [this] (juce::var& v)
        {
            // The length is stored as a double, so it is read as one and then cut to a whole
            // number to match an item's id.
            lengthSelect.setSelectedId ((int) (double) v, false);
            lengthSelect.repaint();
        },
        &ownerTag);
    addAndMakeVisible (lengthSelect);

    styleSequencerLabel (rotateLabel, "Rotate All");
    rotateLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (rotateLabel);

    setUpRotateButton (rotateLeft, 1, SequencerIcon::chevronLeft);
    rotateLeft.setTitle ("Rotate sequence left");
    rotateLeft.addOnClick (handles, [this] (bool) { rotate (false); });
    addAndMakeVisible (rotateLeft);
    setUpRotateButton (rotateRight, 2, SequencerIcon::chevronRight);
    rotateRight.setTitle ("Rotate sequence right");
    rotateRight.addOnClick (handles, [this] (bool) { rotate (true); });
    addAndMakeVisible (rotateRight);

    shuffleKnob.setTitle ("Shuffle");
    shuffleKnob.setLabelText ("Shuffle");
    shuffleKnob.setBipolar (false);
    shuffleKnob.attachToDataValue (&clip.globalShuffle, undoManager);
    shuffleKnob.setCustomDrawFunction ([this] (juce::Graphics& g, const juce::Rectangle<int>& area, juce::Colour colour, float position)
                                       { drawShuffleGlyph (g, area, colour, position); });
    shuffleKnob.setValueToTextFunction ([] (float v) { return shuffleText (v); });
    shuffleKnob.setArcColour (juce::Colours::white);
    addAndMakeVisible (shuffleKnob);
}

SequencerContext_Sequence::~SequencerContext_Sequence()
{
    // The callbacks capture this and touch child controls, so they are dropped while those
    // controls still exist. The knob is then detached from the shuffle value, which belongs to the
    // clip and not to this component.
    handles.clear();
    shuffleKnob.attachToDataValue (nullptr, nullptr);
}

//==============================================================================
void SequencerContext_Sequence::resized()
{
    const int m = Style::getInstance()->margin;
    const int header = getHeaderBottom();
    const int available = juce::jmax (0, getHeight() - header);
    const int top = header + (available - sectionHeight) / 2;

    generationSection = { 0, top, generationWidth, sectionHeight };
    // Centres a column of columnWidth within the generation section. The clear button starts at
    // 158, leaving a gap of 4 after the 154 wide New Sequence button.
    const int x0 = m + (generationWidth - 2 * m) / 2 - columnWidth / 2;
    newSequenceButton.setBounds (x0, top, 154, rowHeight);
    newSequenceButton.setCornerRadius (11.0f);
    clearButton.setBounds (x0 + 158, top, rowHeight, rowHeight);
    generationType.setBounds (x0, top + rowHeight, columnWidth, rowHeight);

    // The width is the sum of what is placed below: the length label starts at 3 margins plus 120
    // and is 90 wide, which makes 3 margins plus 210, and one more margin closes the section.
    // Moving or widening a control here means changing this sum too.
    editSection = { generationWidth, top, 4 * m + 210, sectionHeight };
    shuffleKnob.setBounds (generationWidth + m, top + 9, 50, 49);
    const int x1 = generationWidth + 2 * m;
    const int labelTop = shuffleKnob.getBottom() - 10;
    // The two buttons span 58 to 112, so their middle is 85, the same as that of the label
    // spanning 50 to 120.
    rotateLabel.setBounds (x1 + 50, labelTop, 70, 10);
    rotateLeft.setBounds (x1 + 58, labelTop - 32, 26, rowHeight);
    rotateRight.setBounds (x1 + 86, labelTop - 32, 26, rowHeight);
    for (auto* button : { &rotateLeft, &rotateRight })
        button->setCornerRadius (5.0f);
    lengthLabel.setBounds (x1 + m + 120, labelTop, 90, 10);
    lengthSelect.setBounds (lengthLabel.getX() + 5, labelTop - 32, 80, rowHeight);
}

void SequencerContext_Sequence::paint (juce::Graphics& g)
{
    SequencerContextBase::paint (g);

    // Each section ends in a dark column with a lighter one a pixel to its right. The positions
    // come from the rectangles set in resized.
    g.setColour (darkenedBy (juce::Colour (style::colours::background::dark), 0.1f));
    drawDividerColumn (g, generationSection.getRight());
    drawDividerColumn (g, editSection.getRight());
    g.setColour (brightenedBy (juce::Colour (style::colours::panel::body), 0.05f));
    drawDividerColumn (g, generationSection.getRight() + 1);
    drawDividerColumn (g, editSection.getRight() + 1);
}

std::vector<std::unique_ptr<HelpItem_Base>> SequencerContext_Sequence::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Generate", std::vector<juce::Component*> { &newSequenceButton, &generationType }));
    items.push_back (std::make_unique<HelpItem> ("Clear", &clearButton));
    items.push_back (std::make_unique<HelpItem> ("Shuffle", &shuffleKnob));
    items.push_back (std::make_unique<HelpItem> ("Rotate Notes", std::vector<juce::Component*> { &rotateLabel, &rotateLeft, &rotateRight }));
    items.push_back (std::make_unique<HelpItem> ("Length", std::vector<juce::Component*> { &lengthLabel, &lengthSelect }));
    return items;
}

//==============================================================================
void SequencerContext_Sequence::updateNewSequenceButton()
{
    const int option = (int) clip.generateSequenceOption.getValue();
    const int state = browser != nullptr ? (int) browser->contentState.getValue() : model::BrowserModel::contentNotLoaded;
    // Only these options depend on browser content. With option 12 or 20 the button is enabled
    // whatever the browser's state, even with no browser at all.
    const bool needsBrowser = option == 1 || option == 2;
    const bool shouldEnable = ! needsBrowser || state == model::BrowserModel::contentDatabaseLoaded;

    if (newSequenceButton.isEnabled() == shouldEnable)
        return;

    newSequenceButton.setEnabled (shouldEnable);
    newSequenceButton.setText (shouldEnable ? juce::String ("New Sequence") : browserNotReadyCaption (state));
}

void SequencerContext_Sequence::chooseGenerationType (int id)
{
    // The button is refreshed directly after the write, so it does not depend on the option's
    // callback coming back for a change made here.
    clip.generateSequenceOption.setValue (id, &ownerTag);
    updateNewSequenceButton();
}

void SequencerContext_Sequence::newSequence()
{
    const auto result = clip.generateSequence (&ownerTag);
    if (result != noSequencesInBrowserText)
        return;

    // If no dialog is found from this component, the message is simply left out.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->show ({ "No Sequence content yet...",
                        "For this feature to work you should have some Sequences in your Content Browser.\n"
                        "\n"
                        "To get started quickly, open the Browser and download free content packs from the Expansion Manager.",
                        ConfirmationDialog::okButtons(), 0 },
                      {});
}

void SequencerContext_Sequence::clearSequence()
{
    // Notes and name are cleared within the same step, named for the user's single action.
    inTransaction (undoManager, "Clear Entire Sequence",
                   [this]
                   {
                       clip.clearSequence (&ownerTag);
                       clip.name.setValue (juce::String(), nullptr);
                   });
}

void SequencerContext_Sequence::chooseLength (int beats)
{
    // Choosing the current length returns before a step is opened, so it leaves no empty entry to
    // undo.
    const double length = (double) clip.lengthBeats.getValue();
    if (length == (double) beats)
        return;

    inTransaction (undoManager, "Change sequence length: " + juce::String (beats),
                   [this, length, beats]
                   {
                       // From 8 beats, choosing 16 grows the clip and choosing 4 shrinks it; equal
                       // lengths have already returned.
                       if (length < beats)
                           clip.growLength (beats, &ownerTag);
                       else
                           clip.shrinkLength (beats, &ownerTag);
                   });
}

void SequencerContext_Sequence::rotate (bool towardsRight)
{
    // A stored resolution of 0 would make the step infinite: nothing moves then.
    const int resolution = (int) clip.stepResolution.getValue();
    if (resolution <= 0)
        return;

    // A resolution of 16 gives a step of 0.25, passed as 0.25 for right and -0.25 for left. The
    // float division matters: whole numbers would give 0 for any resolution above 4.
    const float step = 4.0f / (float) resolution;
    inTransaction (undoManager, towardsRight ? "Rotate Sequence right" : "Rotate Sequence left",
                   [this, step, towardsRight] { clip.rotateNotes (towardsRight ? step : -step, &ownerTag); });
}

//==============================================================================
juce::String SequencerContext_Sequence::shuffleText (float value)
{
    // Only exactly 0.5 reads "OFF". Above it, the range up to 0.75 maps to 0 to 100 and is cut,
    // not rounded: 0.625 gives "50%", while 0.502 gives "0%".
    if (value == 0.5f)
        return "OFF";

    constexpr float start = 0.5f, end = 0.75f;
    return juce::String ((int) ((value - start) * 100.0f / (end - start))) + "%";
}

void SequencerContext_Sequence::drawShuffleGlyph (juce::Graphics& g, const juce::Rectangle<int>& area, juce::Colour colour,
                                                  float position) const
{
    g.setColour (colour);
    g.fillEllipse (area.toFloat());
    // At zero only the plain disc is drawn, without the lines.
    if (position <= 0.0f)
        return;

    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
    const float left = x + 0.3f * w;
    const float top = y + 0.3f * w;
    const float bottom = top + juce::jmax (0.0f, h - 0.6f * w);
    // The middle line moves right with the position. For an area 20 wide the outer lines lie at 6
    // and 14, and this one goes from 11 towards 14, meeting the right line at position 1.
    const float swing = left + 0.2f * w + 1.0f + 0.6f * position * (0.2f * w + 1.0f);

    juce::Path lines;
    lines.addRectangle (left, top, 1.0f, bottom - top);
    lines.addRectangle (left + juce::jmax (0.0f, 0.4f * w), top, 1.0f, bottom - top);
    // One pixel shorter at both ends than the outer lines; the jmax keeps the height from going
    // negative in a very flat area.
    lines.addRectangle (swing, top + 1.0f, 1.0f, juce::jmax (0.0f, bottom - top - 2.0f));
    g.setColour (juce::Colour (style::colours::text::primary));
    g.strokePath (lines, juce::PathStrokeType (1.0f));
}
} // namespace view
