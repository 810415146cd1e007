#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Sample;
}

namespace view::export_channel_preview
{
/** Names the pad a channel plays, with "S" or "M" for its solo or mute; a snapshot taken
    when the export dialog opens. */
class SamplePreview : public juce::Component
{
public:
    SamplePreview();
    explicit SamplePreview (const model::Sample& pad);

    void setHovered (bool shouldBeHovered);
    bool isHovered() const noexcept { return hovered; }
    bool hasNoSample() const noexcept { return noSample; }
    const juce::String& getCategoryName() const noexcept { return categoryName; }
    /** "S", "M" or empty. */
    juce::String getStateLetter() const;

    void paint (juce::Graphics& g) override;

private:
    juce::Font font;
    bool noSample = true;
    bool hovered = false;
    bool muted = false;
    bool soloed = false;
    juce::String categoryName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePreview)
};
} // namespace view::export_channel_preview
