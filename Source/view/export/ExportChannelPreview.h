#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Sample;
class SequenceChannel;
class SequenceClip;
} // namespace model

namespace view::export_channel_preview
{
/** A miniature of one channel's notes over the clip's length, in the pad's colour; a
    snapshot of the model taken when the export dialog opens. */
class SequenceChannelPreview : public juce::Component
{
public:
    /** The preview of a row without a channel. */
    SequenceChannelPreview();
    SequenceChannelPreview (const model::SequenceClip& clip, const model::SequenceChannel& channel, const model::Sample* pad);

    void setHovered (bool shouldBeHovered);
    bool isHovered() const noexcept { return hovered; }
    juce::uint32 getNoteColour() const noexcept { return noteColour; }

    /** The note columns as drawn at the width: x0 and x1 per note that starts within the
        channel's length, empty when the clip has no length. */
    std::vector<std::pair<int, int>> getNoteColumns (int width) const;
    /** What the preview says instead of notes: "No Channel", "empty" or nothing. */
    juce::String getPlaceholderText() const;

    void paint (juce::Graphics& g) override;

private:
    struct NoteSpan
    {
        double start, end;
    };

    const model::SequenceClip* clip = nullptr;
    const model::SequenceChannel* channel = nullptr;
    juce::Font font;
    juce::uint32 noteColour = 0;
    bool hovered = false;

    // Read once: the dialog is modal and rebuilt at each opening.
    double clipLength = 0.0;
    double channelLength = 0.0;
    double ticksPerBeat = 0.0;
    double channelBeats = 0.0;
    std::vector<NoteSpan> notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceChannelPreview)
};
} // namespace view::export_channel_preview
