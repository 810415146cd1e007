/*
 * Places two modulation views in fixed-width columns and forwards sample lists and clearing to
 * both. The two views share the undo manager passed to the constructor. The help section gathers
 * its entries from the same views, one subsection for each.
 */
#include "AdvancedSample_Modulation.h"

#include "view/Style.h"
#include "view/toolkit/HelpSubSection.h"

namespace view
{
namespace
{
constexpr int columnX = 20;
constexpr int columnTop = 16;
constexpr int columnWidth = 140;
constexpr int columnGap = 50;
constexpr int dividerInset = 4;
} // namespace

AdvancedSample_Modulation::AdvancedSample_Modulation (data::UndoManager* undoManager) : randomization (undoManager), velocity (undoManager)
{
    addAndMakeVisible (randomization);
    addAndMakeVisible (velocity);
}

void AdvancedSample_Modulation::setSamples (const std::vector<model::Sample*>& samples)
{
    randomization.setSamples (samples);
    velocity.setSamples (samples);
}

void AdvancedSample_Modulation::clearSamples()
{
    randomization.clearSamples();
    velocity.clearSamples();
}

void AdvancedSample_Modulation::resized()
{
    const auto h = getHeight();
    // At height 200 the column starts at 16 and is 168 high. Below 32 the height stays 0 instead
    // of going negative.
    randomization.setBounds (columnX, std::min (columnTop, h - columnTop), columnWidth, std::max (0, h - 2 * columnTop));
    velocity.setBounds (randomization.getBounds().withX (randomization.getRight() + columnGap));
}

void AdvancedSample_Modulation::paint (juce::Graphics& g)
{
    const auto& style = *Style::getInstance();
    const auto h = getHeight();
    // The dividers follow the column bounds, so resized must have run: the columns span 20 to 160
    // and 210 to 350, which puts the lines at 185 and 375.
    style.drawVerticalDivider (g, randomization.getRight() + columnGap / 2, dividerInset, h - dividerInset, 1.0f);
    style.drawVerticalDivider (g, velocity.getRight() + columnGap / 2, dividerInset, h - dividerInset, 1.0f);
}

std::unique_ptr<HelpSection> AdvancedSample_Modulation::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("advanced_sample_modulation", "Advanced Sample - Modulation", this);

    auto variation = std::make_unique<HelpSubSection> ("Variation");
    variation->addItemsFrom (randomization);
    section->addItem (std::move (variation));

    auto velocityMods = std::make_unique<HelpSubSection> ("Velocity Mods");
    velocityMods->addItemsFrom (velocity);
    section->addItem (std::move (velocityMods));
    return section;
}
} // namespace view
