/*
 * Draws a miniature of one channel's notes, scaled to the clip's length. The constructor copies
 * lengths, colour and note spans out of the model, and painting works from these copies; the
 * stored channel pointer is only tested for null afterwards. Without a channel, notes or clip
 * length a placeholder text replaces the notes.
 */
#include "ExportChannelPreview.h"

#include "model/Note.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "view/StyleSheet.h"

namespace view::export_channel_preview
{
namespace
{
constexpr float fontHeight = 19.2f;
constexpr juce::uint32 emptyTextColour = 0x4cd0d2d6;
constexpr juce::uint32 whiteNotes = 0xffffffff;
constexpr float previewCornerSize = 1.0f;

juce::Colour brightened (juce::Colour c)
{
    // Moves a channel about 5% towards white: 55 becomes 255 - 190 = 65.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.952381)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

SequenceChannelPreview::SequenceChannelPreview() : font (style::fonts::main (fontHeight))
{
    // Mouse events pass through to what lies behind, so the hover state has to come in through
    // setHovered.
    setInterceptsMouseClicks (false, false);
}

SequenceChannelPreview::SequenceChannelPreview (const model::SequenceClip& sourceClip, const model::SequenceChannel& sourceChannel,
                                                const model::Sample* pad)
    : SequenceChannelPreview()
{
    clip = &sourceClip;
    channel = &sourceChannel;
    // A pad without a colour of its own draws white, as a channel without a pad does.
    const auto colourText = pad != nullptr ? pad->sampleColour.getValue().toString().trim() : juce::String();
    // The value is used as ARGB, so the text needs its alpha digits in front: "ff8800" alone would
    // be fully transparent.
    noteColour = colourText.isNotEmpty() ? (juce::uint32) colourText.getHexValue64() : whiteNotes;

    ticksPerBeat = static_cast<double> (clip->ppq.getValue());
    // Lengths are held in ticks like the note positions: 96 ticks per beat and 16 beats make 1536.
    clipLength = ticksPerBeat * static_cast<double> (clip->lengthBeats.getValue());
    channelBeats = static_cast<double> (channel->lengthBeats.getValue());
    channelLength = ticksPerBeat * channelBeats;
    for (const auto* note : channel->getNotes())
    {
        const auto start = static_cast<double> (note->start.getValue());
        // Only the start is tested; a note that begins inside the channel keeps its end even if
        // that lies beyond the channel's length.
        if (start < channelLength)
            notes.push_back ({ start, static_cast<double> (note->end.getValue()) });
    }
}

void SequenceChannelPreview::setHovered (bool shouldBeHovered)
{
    if (hovered == shouldBeHovered)
        return;
    hovered = shouldBeHovered;
    repaint();
}

juce::String SequenceChannelPreview::getPlaceholderText() const
{
    if (channel == nullptr)
        return "No Channel";
    // A clip without length has nothing to place notes on.
    return notes.empty() || clipLength <= 0.0 ? "empty" : "";
}

std::vector<std::pair<int, int>> SequenceChannelPreview::getNoteColumns (int width) const
{
    std::vector<std::pair<int, int>> columns;
    // Guards the divisions below.
    if (clipLength <= 0.0)
        return columns;

    for (const auto& note : notes)
    {
        const auto x0 = (int) (note.start / clipLength * width);
        // Ends one pixel early to leave a gap between adjoining notes: with 1536 ticks on 160
        // pixels, a note from 96 to 192 covers 10 to 19. The lower limit of 1 keeps a very short
        // note at position 0 visible.
        const auto x1 = juce::jlimit (1, std::max (1, width), (int) (note.end / clipLength * width) - 1);
        columns.emplace_back (x0, x1);
    }
    return columns;
}

void SequenceChannelPreview::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto barHeight = (int) (h * 0.8f);
    const auto top = (h - barHeight) / 2;
    const auto bar = hovered ? brightened (juce::Colour (style::colours::background::dark)) : juce::Colour (style::colours::background::dark);
    const juce::Rectangle<int> fullBar (0, top, w, barHeight);

    const auto placeholder = getPlaceholderText();
    if (placeholder.isNotEmpty())
    {
        // A row without a channel does not light up on hover.
        g.setColour (channel == nullptr ? juce::Colour (style::colours::background::dark) : bar);
        g.fillRoundedRectangle (fullBar.toFloat(), previewCornerSize);
        g.setFont (font);
        g.setColour (juce::Colour (emptyTextColour));
        g.drawFittedText (placeholder, fullBar, juce::Justification::centred, 1, 1.0f);
        return;
    }

    g.setColour (bar);
    // The bar covers the channel's share of the clip: 4 of 16 beats on 160 pixels give 40. The
    // clip length is above zero here, since the placeholder branch has returned otherwise.
    g.fillRoundedRectangle (juce::Rectangle<int> (0, top, std::max (0, (int) (channelLength / clipLength * w)), barHeight).toFloat(),
                            previewCornerSize);

    g.setColour (juce::Colour (style::colours::text::faintWash));
    // Draws inner beat lines only: 4 beats give lines at 1, 2 and 3, none at the bar's two ends.
    for (int beat = 1; beat <= (int) std::floor (channelBeats) - 1; ++beat)
    {
        const auto x = (int) (beat * ticksPerBeat / clipLength * w);
        if (x < w)
            g.fillRect (x, top, 1, barHeight);
    }

    g.setColour (juce::Colour (noteColour));
    // A note too short for its width can have x1 at or below x0; it stays in the list but is not
    // drawn.
    for (const auto& [x0, x1] : getNoteColumns (w))
        if (x1 > x0)
            g.fillRoundedRectangle (juce::Rectangle<int> (x0, top, x1 - x0, barHeight).toFloat(), previewCornerSize);
}
} // namespace view::export_channel_preview
