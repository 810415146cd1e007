/*
 * Draws a switch tile as a small waveform and fades it between its two states. A press flips the
 * state through setSelected and then reports it to the callbacks; setSelected by itself reports
 * nothing, so code can set the tile silently. The tween value drives both the tile's alpha and the
 * colour of the bars.
 */
#include "AudioRenderLoopSection.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float selectionSpeed = 5.0f;
constexpr float deselectedAlpha = 0.3f;
constexpr float cornerSize = 1.0f;
constexpr std::uint64_t randomMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t randomIncrement = 0xBULL;
// Keeps the generator's state to 48 bits.
constexpr std::uint64_t randomMask = (1ULL << 48) - 1;

juce::Colour hoverBrightened (juce::Colour c)
{
    // Moves a channel a fifth of the way to white: 55 becomes 255 - 160 = 95, and 255 stays 255.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.8)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

AudioRenderLoopSection::AudioRenderLoopSection (LoopSection sectionToShow, juce::Colour selectedColour, const juce::String& tooltip)
    : TooltipSource (tooltip), section (sectionToShow), colour (selectedColour)
{
    // Matches the initial selected = true, so the first paint already shows the full section
    // colour.
    selectionTween.setValue (1.0f);
    setRepaintsOnMouseActivity (true);
    setTitle (tooltip);
}

AudioRenderLoopSection::~AudioRenderLoopSection() = default;

void AudioRenderLoopSection::setSelected (bool shouldBeSelected, bool atOnce)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    const auto target = selected ? 1.0f : 0.0f;
    if (atOnce)
    {
        selectionTween.setValue (target);
        setAlpha (selected ? 1.0f : deselectedAlpha);
        repaint();
        return;
    }

    selectionTween.animateToAtSpeed (target, selectionSpeed, [this] (float& value)
                                     {
                                         // Maps 0..1 to an alpha of 0.3..1; halfway gives 0.65.
                                         setAlpha (deselectedAlpha + (1.0f - deselectedAlpha) * value);
                                         repaint();
                                     });
}

void AudioRenderLoopSection::addOnToggled (data::CallbackHandles& handles, std::function<void (LoopSection, bool)> callback)
{
    toggled.addToHandleList (handles, std::move (callback), &handles);
}

void AudioRenderLoopSection::mouseDown (const juce::MouseEvent&)
{
    setSelected (! selected, false);
    // Called after the flip, so listeners receive the new state.
    toggled.call (section, selected, &ownerTag);
}

void AudioRenderLoopSection::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = (float) getHeight();
    const auto hovered = isMouseOver (true);

    auto background = juce::Colour (style::colours::background::dark);
    if (hovered)
        background = hoverBrightened (background);
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    auto bars = juce::Colour (style::colours::text::primary).interpolatedWith (colour, selectionTween.getValue());
    if (hovered)
        bars = hoverBrightened (bars);
    g.setColour (bars);

    // One quarter of the width, in columns. Lead-in and loop repeat the same quarter four times,
    // while the tail fills only the first. Under 4 pixels wide there are no bars.
    const auto q = w / 4;
    if (q >= 1)
    {
        const auto repeats = section == Tail ? 1 : 4;
        auto amplitude = section == Tail ? 0.5 : 1.0;
        // A fixed seed gives the same waveform at every repaint; a changing one would make the
        // bars jump during the fade.
        std::uint64_t seed = 42;
        for (int i = 0; i < q; ++i)
        {
            // Bars are centred and at most 80% of the height: at height 40 an amplitude of 0.5
            // gives an inset of 12 and a bar of 16.
            const auto inset = (float) ((h - h * amplitude * 0.8) * 0.5);
            for (int k = 0; k < repeats; ++k)
            {
                const auto x = (float) (i + k * q);
                if (h - inset > inset)
                {
                    g.fillRect (x, inset, 1.0f, h - 2.0f * inset);
                    g.fillRect (x + 1.0f, inset, 1.0f, h - 2.0f * inset);
                }
            }

            if (section == Tail)
            {
                // The tail decays evenly: 0.5, 0.425, 0.36125 and so on.
                amplitude *= 0.85;
            }
            else
            {
                seed = (seed * randomMultiplier + randomIncrement) & randomMask;
                // Takes the upper 32 of the 48 bits; the scaling by 2^-32 then gives a value from
                // 0 up to just under 1.
                const auto high = (std::uint32_t) ((seed >> 16) & 0xffffffffULL);
                amplitude = std::min (0.9999999, (double) high * std::ldexp (1.0, -32));
            }
            // Only the first column of lead-in and loop can exceed 0.9, as it is drawn before this
            // limit applies.
            amplitude = juce::jlimit (0.0, 0.9, amplitude);
        }
    }

    g.setColour (juce::Colour (style::colours::background::dark));
    g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (w - 2, 0), (float) std::max (getHeight() - 2, 0)),
                            cornerSize, 2.0f);
}
} // namespace view
