#pragma once

#include "SequencerContext_Channel.h"
#include "SequencerContext_Sequence.h"
#include "view/toolkit/HelpSubSection.h"

#include <unordered_map>

namespace view
{
/** The band above the channel rows: the sequence panel while no row is selected, the channel
    panel while one or more are, sliding vertically from one to the other. */
class SequencerContextArea final : public juce::Component, public HelpItemSource
{
public:
    static constexpr int areaHeight = 98;
    static constexpr int sequenceKey = 0, channelKey = 1;
    enum Transition
    {
        fromAbove = 0,
        fromBelow = 1,
        immediately = 2
    };

    SequencerContextArea (model::SequenceClip& clip, model::DrumKit* drumKit, model::BrowserModel* browser,
                          data::UndoManager* undoManager);
    ~SequencerContextArea() override;

    void switchToPanel (int key, int mode);

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Two sub-sections, "Sequence Settings" and "Channel Context". */
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    SequencerContext_Sequence& getSequencePanel() noexcept { return *sequencePanel; }
    SequencerContext_Channel& getChannelPanel() noexcept { return *channelPanel; }
    juce::Component* getCurrentPanel() const noexcept { return current; }
    bool isSliding() const noexcept { return transition.isRunning(); }

private:
    void layOutSlide (float t, int mode);
    void finishSlide();

    Tween<float> transition { *this };
    std::unordered_map<int, std::unique_ptr<juce::Component>> panels;
    SequencerContext_Sequence* sequencePanel = nullptr;
    SequencerContext_Channel* channelPanel = nullptr;
    juce::Component* outgoing = nullptr;
    juce::Component* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerContextArea)
};
} // namespace view
