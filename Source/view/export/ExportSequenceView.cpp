/*
 * Builds the export dialog: a header, a MIDI and an Audio tab with one target panel each, the
 * channel selection below them and, on request, the path settings laid over everything. Choosing a
 * tab switches the panels and records the choice in the model's exportType; a change of exportType
 * from elsewhere travels the other way and selects the tab. The path settings come and go with the
 * model's showPathConfigPanel value, and the dialog itself is closed by clearing the show value.
 * The callbacks are registered under one set of handles, which the destructor clears first.
 */
#include "ExportSequenceView.h"

#include "ExportIcons.h"
#include "ExportPathConfigPanel.h"
#include "data/DataValue.h"
#include "model/ExportPathConfigModel.h"
#include "export/ExportSequenceModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/TabButton.h"

namespace view
{
namespace
{
constexpr int tabBarWidth = 90;
constexpr const char* midiTitle = "Export Sequence as MIDI";
constexpr const char* audioTitle = "Export Sequence as Audio";

// Index 0 is MIDI and 1 is Audio, the same numbers that onTabChanged receives and exportType
// stores. The accent colours the caption only while the tab is selected.
std::unique_ptr<TabButton> makeTab (int index, const juce::String& caption, ExportIcon icon, juce::uint32 accent)
{
    auto tab = std::make_unique<TabButton> (index, caption, style::fonts::main (16.0f), makeExportIcon (icon));
    TabButton::Colours colours;
    colours.selectedBackground = juce::Colour (style::colours::panel::body);
    colours.background = juce::Colour (style::colours::panel::body).withAlpha ((juce::uint8) 0);
    colours.line = juce::Colour (style::colours::text::faintWash);
    colours.text = juce::Colour (style::colours::text::primary);
    colours.selectedText = juce::Colour (accent);
    tab->setColours (colours);
    tab->setTitle (caption);
    tab->setComponentID (index == 0 ? "exportTabMidi" : "exportTabAudio");
    return tab;
}
} // namespace

ExportSequenceView::ExportSequenceView (data::DataValue& show, model::ExportSequenceModel& model, model::DrumKit& kit,
                                        model::SequenceClip& sequenceClip, audio::SampleBufferLoader& loader)
    : showValue (show), exportModel (model), drumKit (kit), clip (sequenceClip), sampleLoader (loader)
{
    setComponentID ("exportDialog");
    pathConfig = &model::ExportPathConfigModel::findOrLoad (exportModel, model::ExportPathConfigModel::getConfigFile());
    selectAudibleChannels();

    header = std::make_unique<PanelHeader> (midiTitle, [this] { showValue.setValue (false, &ownerTag); });
    if (auto* close = header->getCloseButton())
        close->setComponentID ("exportClose");
    addAndMakeVisible (*header);

    tabBar = std::make_unique<TabBar>();
    tabBar->setBackground (juce::Colour (style::colours::background::dark));
    tabBar->addTab (makeTab (0, "MIDI", ExportIcon::sequence, style::colours::accent::midi));
    tabBar->addTab (makeTab (1, "Audio", ExportIcon::sample, style::colours::accent::audio));
    tabBar->addOnTabChanged (handles, [this] (int index) { onTabChanged (index); });
    addAndMakeVisible (*tabBar);

    if (pathConfig != nullptr)
    {
        midiTarget = std::make_unique<ExportTargetPanel_Midi> (exportModel, *pathConfig, clip, drumKit);
        audioTarget = std::make_unique<ExportTargetPanel_Audio> (exportModel, *pathConfig, drumKit, clip, &sampleLoader);
        addChildComponent (*midiTarget);
        addChildComponent (*audioTarget);
        // Each target is added hidden and then shown only if its display progress is already above
        // zero, so a panel that has not been opened does not cover the other.
        midiTarget->setVisible (midiTarget->getDisplayProgress() > 0.0f);
        audioTarget->setVisible (audioTarget->getDisplayProgress() > 0.0f);
    }

    exportModel.exportType.addCallback (handles, [this] (juce::var& value)
                                        {
                                            // The value may hold a number or its text, so "1" and
                                            // 1 both select Audio. Numbers other than 0 and 1 are
                                            // ignored, but text that is not a number reads as 0
                                            // and selects MIDI.
                                            const auto type = value.isString() ? value.toString().getIntValue() : static_cast<int> (value);
                                            if (type == 0 || type == 1)
                                                tabBar->setSelectedIndex (type, nullptr);
                                        },
                                        &ownerTag);

    buildChannelSelection();
    constructing = false;

    // The target panels were added after the header, so it is raised above them again.
    header->toFront (false);
    exportModel.showPathConfigPanel.addCallback (handles, [this] (juce::var& value) { onShowPathConfigChanged (static_cast<bool> (value)); },
                                                 &ownerTag);
    // Comes last because it triggers resized, which uses the header and the tab bar without
    // checking for null.
    setSize (viewWidth, viewHeight);
}

ExportSequenceView::~ExportSequenceView()
{
    // The callbacks capture this and could create or delete the settings panel, so they are cut
    // off before anything is taken down.
    handles.clear();
    selectionOverlay.reset();
    // The settings panel refers to the path model and to a value of the export model, so it goes
    // while the view is still whole.
    pathSettingsEditor.reset();
}

void ExportSequenceView::onTabChanged (int index)
{
    // The tab callback is registered before the constructor makes the targets, so a tab change can
    // arrive while they are still null.
    if (midiTarget == nullptr || audioTarget == nullptr)
        return;

    midiTarget->setDisplayState (index == 0 ? ExportTargetPanel_Base::shown : ExportTargetPanel_Base::hidden, false);
    audioTarget->setDisplayState (index == 1 ? ExportTargetPanel_Base::shown : ExportTargetPanel_Base::hidden, false);

    auto& target = index == 1 ? static_cast<juce::Component&> (*audioTarget) : static_cast<juce::Component&> (*midiTarget);
    // Directly behind the header means in front of the other target, while the header still covers
    // both.
    target.toBehind (header.get());
    header->setTitle (index == 1 ? audioTitle : midiTitle);
    header->repaint();
    // Written under the same tag as the exportType callback, which marks the change as the view's
    // own and not one to be answered by selecting the tab again.
    exportModel.exportType.setValue (index == 1 ? 1 : 0, &ownerTag);
}

// Creates the settings panel when first asked for and destroys it when the value turns false, so
// each opening starts with fresh editors filled from the model.
void ExportSequenceView::onShowPathConfigChanged (bool show)
{
    if (! show)
    {
        // This is usually set off by the panel's own close, which is why that method clears the
        // value from a queued message: the panel is deleted right here.
        pathSettingsEditor.reset();
        return;
    }

    if (pathSettingsEditor != nullptr)
    {
        pathSettingsEditor->setVisible (true);
        return;
    }

    if (pathConfig == nullptr)
        return;

    pathSettingsEditor = std::make_unique<ExportPathConfigPanel> (*pathConfig, exportModel.showPathConfigPanel);
    addAndMakeVisible (*pathSettingsEditor);
    pathSettingsEditor->toFront (false);
    // The new panel has no size yet; resized gives it the full bounds of the dialog.
    resized();
}

// The help items point at live child components, so the section should not be used after this view
// is gone. A target that does not exist simply gets no section.
std::unique_ptr<HelpSection> ExportSequenceView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("sequence_export", "Export Sequence", this);
    section->addItem (std::make_unique<HelpItem> ("Export Output Type", tabBar.get()));

    if (midiTarget != nullptr)
    {
        auto midi = std::make_unique<HelpSubSection> ("Export MIDI");
        midi->addItemsFrom (*midiTarget);
        section->addItem (std::move (midi));
    }
    if (audioTarget != nullptr)
    {
        auto audio = std::make_unique<HelpSubSection> ("Export Audio");
        audio->addItemsFrom (*audioTarget);
        section->addItem (std::move (audio));
    }

    auto channels = std::make_unique<HelpSubSection> ("Channel Selection");
    std::vector<juce::Component*> groups { &selectLabel };
    for (auto& button : quickSelectButtons)
        groups.push_back (button.get());
    channels->addItem (std::make_unique<HelpItem> ("Selection Groups", groups));
    // The first row stands for all of them, since they share one layout; without rows the item is
    // left out.
    if (! rows.empty())
        channels->addItem (std::make_unique<HelpItem> ("Channel", std::vector<juce::Component*> { rows[0]->toggle.get(),
                                                                                                rows[0]->samplePreview.get(),
                                                                                                rows[0]->channelPreview.get() }));
    section->addItem (std::move (channels));
    return section;
}

void ExportSequenceView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto& list = channelListBounds;
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::outline::grooveLight));
    g.drawRect (getLocalBounds(), 2);

    // A shadow strip 10 pixels high that fades out downwards, placed relative to the list: with
    // the list at 300 it runs from 258 to 268. The gradient and the rectangle below use the same
    // offsets and must move together.
    g.setGradientFill (juce::ColourGradient (juce::Colour (style::colours::shade::shadow), 0.0f, (float) (list.getY() - 42), juce::Colours::transparentBlack,
                                             0.0f, (float) (list.getY() - 32), false));
    g.fillRect (0, list.getY() - 42, w, 10);

    g.setColour (juce::Colour (style::colours::outline::grooveLight));
    // The backing reaches 5 pixels beyond the list on each side, 2 above it and 6 below, as the
    // extra height of 8 includes the 2 on top.
    g.fillRoundedRectangle (juce::Rectangle<int> (list.getX() - 5, list.getY() - 2, list.getWidth() + 10, list.getHeight() + 8).toFloat(), 3.0f);
}

void ExportSequenceView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    header->setBounds (0, 0, w, PanelHeader::headerHeight);
    const auto headerBottom = header->getBottom();
    tabBar->setBounds (0, headerBottom, tabBarWidth, std::max (0, targetAreaBottom - headerBottom));
    // Leaves 12 pixels free at the left, right and bottom, and 2 under the header. At 800 by 600
    // with the header ending at 30, this gives x 12, y 32, width 776 and height 556.
    contentArea = { 12, headerBottom + 2, std::max (0, w - 24), std::max (0, std::max (0, h) - 12 - (headerBottom + 2)) };

    // Both targets get the same area, to the right of the tabs and between the header and
    // targetAreaBottom. The clamps keep width and height at zero or more when there is no room.
    const juce::Rectangle<int> targetBounds (tabBar->getRight(), std::min (targetAreaBottom, headerBottom),
                                             std::max (0, w - tabBar->getRight()), std::max (0, targetAreaBottom - headerBottom));
    for (auto* target : std::initializer_list<juce::Component*> { midiTarget.get(), audioTarget.get() })
        if (target != nullptr)
            target->setBounds (targetBounds);

    layoutChannelSelection();

    // The settings panel covers the whole dialog, header included, and exists only while it is
    // open.
    if (pathSettingsEditor != nullptr)
        pathSettingsEditor->setBounds (getLocalBounds());
}
} // namespace view
