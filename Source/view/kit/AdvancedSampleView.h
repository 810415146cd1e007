#pragma once

#include "AdvancedSample_Modulation.h"
#include "AdvancedSample_Playback.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/SampleColourBar.h"
#include "view/toolkit/TabBar.h"

namespace model
{
class Application;
class Sample;
} // namespace model

namespace view
{
/** The slide-in panel "ADVANCED SAMPLE CONTROLS": a tab bar with the playback and the
    modulation tab over the samples selected in the kit, framed by their colours. */
class AdvancedSampleView : public juce::Component, public HelpSectionSource
{
public:
    AdvancedSampleView (juce::AudioThumbnailCache& thumbnailCache, model::Application& application);
    ~AdvancedSampleView() override;

    void setSamples (const std::vector<model::Sample*>& samples);
    void clearSamples();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

    AdvancedSample_Playback& getPlayback() noexcept { return *playback; }
    AdvancedSample_Modulation& getModulation() noexcept { return *modulation; }
    TabBar& getTabBar() noexcept { return *tabBar; }
    PanelHeader& getHeader() noexcept { return *header; }
    juce::Colour getPanelColour() const noexcept { return panelColour; }

    /** The colour the selected tab's caption and icon take for a panel colour. */
    static juce::Colour selectedTabColourFor (juce::Colour panelColour);

private:
    void onTabClicked (int index);
    void onTabValue (const juce::var& value);
    void showTab (int index);
    void applyTabColours();

    juce::AudioThumbnailCache& thumbnailCache;
    model::Application& application;
    juce::Colour panelColour;
    std::unique_ptr<SampleColourBar> topColourBar, bottomColourBar;
    std::unique_ptr<PanelHeader> header;
    std::unique_ptr<AdvancedSample_Playback> playback;
    std::unique_ptr<AdvancedSample_Modulation> modulation;
    std::unique_ptr<TabBar> tabBar;
    data::CallbackHandles panelSubscriptions, selectionSubscriptions;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedSampleView)
};
} // namespace view
