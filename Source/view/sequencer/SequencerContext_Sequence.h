#pragma once

#include "SequencerContextBase.h"
#include "SequencerRecordPulse.h"
#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/QuarnKnob.h"

namespace data
{
class UndoManager;
}

namespace model
{
class BrowserModel;
class SequenceClip;
} // namespace model

namespace view
{
/** The generation types both context panels offer: (text, value of the clip's
    "generate_sequence_option" / "generate_pattern_option"). */
const std::vector<std::pair<juce::String, int>>& sequencerGenerationTypes();

/** The generator's answer when the content browser holds no sequence. */
extern const char* const noSequencesInBrowserText;

/** The text of the New button while the browser is not ready, by "content_state". */
juce::String browserNotReadyCaption (int contentState);

/** The context band while no channel is selected: generate, clear, shuffle, rotate and the
    length of the whole sequence. Every action is one named undo step. */
class SequencerContext_Sequence final : public SequencerContextBase, public HelpItemSource
{
public:
    SequencerContext_Sequence (model::SequenceClip& clip, model::BrowserModel* browser, data::UndoManager* undoManager);
    ~SequencerContext_Sequence() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    void drawShuffleGlyph (juce::Graphics& g, const juce::Rectangle<int>& area, juce::Colour colour, float position) const;

    /** "OFF" at the lowest shuffle, else the share of the range in whole percent. */
    static juce::String shuffleText (float value);

    Button& getNewSequenceButton() noexcept { return newSequenceButton; }
    IconButton& getClearButton() noexcept { return clearButton; }
    DropDownSelect& getGenerationTypeSelect() noexcept { return generationType; }
    DropDownSelect& getLengthSelect() noexcept { return lengthSelect; }
    Button& getRotateLeftButton() noexcept { return rotateLeft; }
    Button& getRotateRightButton() noexcept { return rotateRight; }
    QuarnKnob& getShuffleKnob() noexcept { return shuffleKnob; }
    const SequencerRecordPulse& getPulse() const noexcept { return pulse; }

    void newSequence();
    void clearSequence();
    void chooseLength (int beats);
    void rotate (bool towardsRight);
    void chooseGenerationType (int id);

private:
    void updateNewSequenceButton();

    model::SequenceClip& clip;
    model::BrowserModel* browser;
    data::UndoManager* undoManager;

    SequencerRecordPulse pulse;

    IconButton clearButton;
    Button newSequenceButton { "New Sequence", false, "Generate a new sequence or modify an existing one." };
    DropDownSelect generationType { 1, 0, "Generation type" };
    juce::Label lengthLabel;
    DropDownSelect lengthSelect { 1, 0, "Change length of sequence" };
    juce::Label rotateLabel;
    Button rotateLeft { {}, false, "Rotate sequence notes to the LEFT." };
    Button rotateRight { {}, false, "Rotate sequence notes to the RIGHT." };
    QuarnKnob shuffleKnob { 32, "Shuffle" };

    juce::Rectangle<int> generationSection, editSection;

    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerContext_Sequence)
};
} // namespace view
