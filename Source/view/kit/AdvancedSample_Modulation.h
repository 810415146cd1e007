/*
 * Declares a component that owns two column views by value, gives both the same samples and draws
 * the dividers beside them.
 */
#pragma once

#include "SampleRandomizationView.h"
#include "VelocityModView.h"
#include "view/toolkit/HelpSection.h"

namespace view
{
/** The "Modulation" tab: the randomisation and velocity columns side by side. */
class AdvancedSample_Modulation : public juce::Component, public HelpSectionSource
{
public:
    explicit AdvancedSample_Modulation (data::UndoManager* undoManager);

    void setSamples (const std::vector<model::Sample*>& samples);
    void clearSamples();

    // These references stay valid as long as this component lives, because both views are its
    // members.
    SampleRandomizationView& getRandomizationView() noexcept { return randomization; }
    VelocityModView& getVelocityView() noexcept { return velocity; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

private:
    SampleRandomizationView randomization;
    VelocityModView velocity;
};
} // namespace view
