/*
 * Builds the advanced sample panel and passes the current selection to its colour bars and its two
 * pages. The chosen tab lives in the application's advancedSamplePanelTab value: a click writes
 * it, and a change of the value selects the tab and shows its page. The panel colour follows the
 * selection and tints the selected tab. Callbacks sit in two lists, one that lasts as long as the
 * view and one that is emptied whenever the selection is set or cleared.
 */
#include "AdvancedSampleView.h"

#include "PadIcons.h"
#include "model/Application.h"
#include "model/Sample.h"
#include "view/StyleSheet.h"
#include "view/toolkit/TabButton.h"

namespace view
{
namespace
{
constexpr int edge = 2;
constexpr int headerHeight = 20;
constexpr int tabBarWidth = 118;
constexpr int contentX = 122;
constexpr int lastTab = 1;
} // namespace

// A fully transparent colour would make the selected caption invisible, so white replaces it; a
// colour with an alpha of 1 or more passes unchanged.
juce::Colour AdvancedSampleView::selectedTabColourFor (juce::Colour colour)
{
    return colour.getAlpha() == 0 ? juce::Colours::white : colour;
}

AdvancedSampleView::AdvancedSampleView (juce::AudioThumbnailCache& cache, model::Application& applicationToUse)
    : thumbnailCache (cache), application (applicationToUse), panelColour (style::colours::text::wash)
{
    setOpaque (true);
    topColourBar = std::make_unique<SampleColourBar>();
    bottomColourBar = std::make_unique<SampleColourBar>();
    addAndMakeVisible (*topColourBar);
    addAndMakeVisible (*bottomColourBar);

    header = std::make_unique<PanelHeader> ("ADVANCED SAMPLE CONTROLS",
                                            [this] { application.showAdvancedSamplePanel.setValue (false, &ownerTag); });
    addAndMakeVisible (*header);

    playback = std::make_unique<AdvancedSample_Playback> (thumbnailCache, application);
    addChildComponent (*playback);
    modulation = std::make_unique<AdvancedSample_Modulation> (&application.getInstanceUndoManager());
    addChildComponent (*modulation);

    tabBar = std::make_unique<TabBar>();
    tabBar->setBackground (juce::Colour (style::colours::background::dark));
    addAndMakeVisible (*tabBar);
    const auto font = style::fonts::panel (16.0f);
    tabBar->addTab (std::make_unique<TabButton> (0, "Playback", font, makePadIcon (PadIcon::playbackTab, false)));
    tabBar->addTab (std::make_unique<TabButton> (1, "Modulation", font, makePadIcon (PadIcon::modulationTab, false)));
    tabBar->getTab (0)->setTitle ("Playback");
    tabBar->getTab (1)->setTitle ("Modulation");

    // Both subscriptions come after the pages and tabs exist, because their handlers select a tab
    // and switch the pages' visibility.
    tabBar->addOnTabChanged (panelSubscriptions, [this] (int index) { onTabClicked (index); });
    application.advancedSamplePanelTab.addCallback (panelSubscriptions, [this] (juce::var& v) { onTabValue (v); }, &ownerTag);
    applyTabColours();
}

AdvancedSampleView::~AdvancedSampleView()
{
    // The callbacks capture this and use the child views, so they are dropped before any child is
    // destroyed.
    selectionSubscriptions.clear();
    panelSubscriptions.clear();
}

void AdvancedSampleView::showTab (int index)
{
    playback->setVisible (index == 0);
    modulation->setVisible (index == 1);
}

void AdvancedSampleView::onTabClicked (int index)
{
    application.advancedSamplePanelTab.setValue (index, &ownerTag);
    // The page is switched directly here, so the click does not depend on the value's callback,
    // which is registered under the same tag.
    showTab (index);
}

void AdvancedSampleView::onTabValue (const juce::var& value)
{
    if (tabBar == nullptr)
        return;
    // A stored index outside the tabs is clamped: 5 becomes 1 and -1 becomes 0.
    const auto index = juce::jlimit (0, lastTab, static_cast<int> (value));
    // The bar's own subscription is filed under the handle list: naming it as sender keeps the
    // stored value from being written back.
    tabBar->setSelectedIndex (index, &panelSubscriptions);
    showTab (index);
}

// The tabs get copies of the colours, so each change of panelColour must be followed by a call to
// this method.
void AdvancedSampleView::applyTabColours()
{
    TabButton::Colours colours;
    colours.selectedBackground = juce::Colour (style::colours::panel::body);
    colours.background = juce::Colour (style::colours::panel::body).withAlpha ((juce::uint8) 0);
    colours.line = juce::Colour (style::colours::text::faintWash);
    colours.text = juce::Colour (style::colours::text::primary);
    colours.selectedText = selectedTabColourFor (panelColour);

    for (int i = 0; i < tabBar->getNumTabs(); ++i)
        if (auto* tab = tabBar->getTab (i))
        {
            tab->setColours (colours);
            tab->updateColours();
        }
}

void AdvancedSampleView::setSamples (const std::vector<model::Sample*>& samples)
{
    // Dropped first, so that a later colour change of the previous sample cannot recolour the
    // panel.
    selectionSubscriptions.clear();
    topColourBar->setSamples (samples);
    bottomColourBar->setSamples (samples);
    playback->setSamples (samples);
    modulation->getRandomizationView().setSamples (samples);
    modulation->getVelocityView().setSamples (samples);

    // An empty selection takes the neutral wash and several samples take white; for one sample the
    // colour comes through the callback on its sampleColour.
    if (samples.empty())
        panelColour = juce::Colour (style::colours::text::wash);
    else if (samples.size() > 1)
        panelColour = juce::Colours::white;
    else
        samples.front()->sampleColour.addCallback (selectionSubscriptions, [this] (juce::var& v)
        {
            // The text is read as hexadecimal ARGB: "ff3366cc" gives an opaque blue, while
            // "3366cc" has alpha 0, for which selectedTabColourFor substitutes white.
            panelColour = juce::Colour (v.toString().getHexValue32());
            applyTabColours();
        }, &ownerTag);

    applyTabColours();
    repaint();
}

void AdvancedSampleView::clearSamples()
{
    selectionSubscriptions.clear();
    panelColour = juce::Colour (style::colours::text::wash);
    topColourBar->clear();
    bottomColourBar->clear();
    playback->clearSamples();
    modulation->getRandomizationView().clearSamples();
    modulation->getVelocityView().clearSamples();
    applyTabColours();
    repaint();
}

void AdvancedSampleView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto nonNegative = [] (int v) { return std::max (0, v); };
    // At height 300 the content starts at 22 and is 276 high, so it ends at 298, where the bottom
    // bar begins; 24 is the header plus two edges. At height 10 it starts at 8 with height 0.
    const auto contentY = std::min (h - edge, headerHeight + edge);

    topColourBar->setBounds (edge, 0, nonNegative (w - edge), edge);
    bottomColourBar->setBounds (edge, h - edge, nonNegative (w - edge), edge);
    header->setBounds (edge, edge, nonNegative (w - edge), headerHeight);
    tabBar->setBounds (edge, contentY, tabBarWidth, nonNegative (h - 24));
    playback->setBounds (contentX, contentY, nonNegative (w - contentX), nonNegative (h - 24));
    // Both pages share one area, since showTab leaves just one of them visible.
    modulation->setBounds (playback->getBounds());
}

void AdvancedSampleView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, 0, getWidth(), edge);
    g.fillRect (0, 0, edge, getHeight());
}

void AdvancedSampleView::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so the header's own painting cannot cover the line.
    drawSeparatorUnder (g, *header);
}

std::unique_ptr<HelpSection> AdvancedSampleView::getHelpSection()
{
    return std::make_unique<HelpSection> ("advanced_sample", "Advanced Sample", this);
}
} // namespace view
