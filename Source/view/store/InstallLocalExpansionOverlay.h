#pragma once

#include "view/toolkit/Icon.h"

namespace view
{
/** Covers the store while an expansion package is dragged over it. */
class InstallLocalExpansionOverlay : public juce::Component
{
public:
    InstallLocalExpansionOverlay();

    const juce::Label& getLabel() const noexcept { return label; }
    const Icon& getIcon() const noexcept { return icon; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label label;
    Icon icon;
};
} // namespace view
