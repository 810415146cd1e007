#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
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
