#pragma once

#include "SequencerIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
class Button;

/** The frame shared by the sequence and channel context panels: background, a thin accent
    strip, a titled header band, and divider columns between control groups. */
class SequencerContextBase : public juce::Component
{
public:
    explicit SequencerContextBase (const juce::String& panelName);
    ~SequencerContextBase() override;

    void paint (juce::Graphics& g) override;

    void setHeaderText (const juce::String& text);
    const juce::String& getHeaderText() const noexcept { return headerText; }

    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    /** Where the derived panels start their own layout. */
    int getHeaderBottom() const noexcept { return stripHeight + headerHeight; }

    /** One pixel wide, from just under the header to 4 px above the bottom, in the current colour. */
    void drawDividerColumn (juce::Graphics& g, int x) const;

protected:
    // Both panels lay out a generation column of the same size on the left, so that switching
    // between them keeps its controls in place.
    static constexpr int sectionHeight = 66;
    static constexpr int generationWidth = 200;
    static constexpr int columnWidth = 180;
    static constexpr int rowHeight = 22;

    /** A round icon button of the panels' rotate and nudge controls. */
    static void setUpRotateButton (Button& button, int shape, SequencerIcon icon);

private:
    juce::String name;
    int stripHeight = 2;
    int headerHeight = 20;
    juce::Font headerFont;
    juce::String headerText;
    juce::Colour accentColour { 0xffffffff };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerContextBase)
};

/** The label look of the sequencer views. */
void styleSequencerLabel (juce::Label& label, const juce::String& text);
} // namespace view
