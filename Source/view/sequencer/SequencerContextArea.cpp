/*
 * Holds two context panels in a band of fixed height and shows one at a time. Both panels are
 * built in the constructor and stay alive in a map that owns them by key, while the raw pointers
 * to the current and outgoing panel point into that map. A switch either swaps the panels at once
 * or starts a tween, whose steps position both panels and whose end hides the one that left.
 */
#include "SequencerContextArea.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float slideSpeed = 5.0f;

/** Quadratic ease-in-out, 0..1 onto 0..1. */
float easeInOut (float t) noexcept
{
    // The halves meet at 0.5. For example, 0.25 gives 0.125 and 0.75 gives 0.875, so the slide
    // starts and ends slowly.
    return t < 0.5f ? 2.0f * t * t : -((2.0f * t - 1.0f) * (2.0f * t - 3.0f) - 1.0f) / 2.0f;
}
} // namespace

SequencerContextArea::SequencerContextArea (model::SequenceClip& clip, model::DrumKit* drumKit,
                                            model::BrowserModel* browser, data::UndoManager* undoManager)
{
    setOpaque (true);
    setSize (100, areaHeight);

    auto sequence = std::make_unique<SequencerContext_Sequence> (clip, browser, undoManager);
    sequencePanel = sequence.get();
    auto channel = std::make_unique<SequencerContext_Channel> (clip, drumKit, browser, undoManager);
    channelPanel = channel.get();
    addChildComponent (*sequence);
    addChildComponent (*channel);
    panels.emplace (sequenceKey, std::move (sequence));
    panels.emplace (channelKey, std::move (channel));

    switchToPanel (sequenceKey, immediately);
}

SequencerContextArea::~SequencerContextArea()
{
    // Members are destroyed in reverse order, so the panels go before the tween whose callbacks
    // use them. The slide has to end first.
    transition.stop();
}

void SequencerContextArea::switchToPanel (int key, int mode)
{
    const auto found = panels.find (key);
    // The current panel changes when a slide starts, not when it ends, so asking again for the
    // panel that is sliding in does nothing.
    if (found == panels.end() || found->second.get() == current)
        return;

    auto* next = found->second.get();
    if (mode == immediately)
    {
        if (current != nullptr)
            current->setVisible (false);
        next->setTopLeftPosition (0, 0);
        next->setVisible (true);
        outgoing = nullptr;
        current = next;
        repaint();
        return;
    }

    outgoing = current;
    current = next;
    current->setAlpha (1.0f);
    current->setVisible (true);
    transition.animateToAtSpeed (
        1.0f, slideSpeed, [this, mode] (float& t) { layOutSlide (t, mode); }, [this] (float&) { finishSlide(); });
    repaint();
}

void SequencerContextArea::layOutSlide (float t, int mode)
{
    const int h = getHeight();
    const float e = easeInOut (t);
    if (mode == fromBelow)
    {
        // The panels move as one strip: at height 98 and half way, the outgoing panel is at -49
        // and the incoming one at 49.
        if (outgoing != nullptr)
            outgoing->setTopLeftPosition (outgoing->getX(), -(int) ((float) h * e));
        current->setTopLeftPosition (current->getX(), (int) ((float) h * (1.0f - e)));
    }
    else
    {
        if (outgoing != nullptr)
            outgoing->setTopLeftPosition (outgoing->getX(), (int) ((float) h * e));
        // In the other direction the incoming panel starts at -98 and reaches 0 as the outgoing
        // one moves down to 98.
        current->setTopLeftPosition (current->getX(), (int) ((float) h * e) - h);
    }
}

void SequencerContextArea::finishSlide()
{
    if (outgoing != nullptr)
    {
        outgoing->setAlpha (1.0f);
        outgoing->setVisible (false);
    }
    outgoing = nullptr;
    // Back to the start value, so that the next slide has the full way to 1 to run.
    transition.setValue (0.0f);
}

void SequencerContextArea::resized()
{
    // A sliding panel keeps its place in the slide; the next step moves it on.
    for (auto& [key, panel] : panels)
        if (transition.isRunning())
            panel->setSize (getWidth(), areaHeight);
        else
            panel->setBounds (0, 0, getWidth(), areaHeight);
}

void SequencerContextArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
}

std::vector<std::unique_ptr<HelpItem_Base>> SequencerContextArea::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    auto sequenceSettings = std::make_unique<HelpSubSection> ("Sequence Settings");
    sequenceSettings->addItemsFrom (*sequencePanel);
    items.push_back (std::move (sequenceSettings));
    auto channelContext = std::make_unique<HelpSubSection> ("Channel Context");
    channelContext->addItemsFrom (*channelPanel);
    items.push_back (std::move (channelContext));
    return items;
}
} // namespace view
