/*
 * Places the root view's bars and panels and works out where each stands part-way through its
 * slide. resized() starts with the bars, because later steps read bounds that earlier ones set:
 * the drum panel and the browser decide mapArea, and mapPanelArea is what the similar samples
 * strip leaves of it. Sliding panels take their position from a tween between 0 (shut) and 1
 * (open), so the same methods serve a resize and an animation step. While the browser is pinned,
 * laying out a side panel also lays out the sequencer, the advanced sample panel and the drum
 * panel again.
 */
#include "MainContentComponent.h"

#include "model/Application.h"
#include "model/DrumKit.h"
#include "view/BottomBar.h"
#include "view/map/MapPanelView.h"
#include "view/NotificationPanel.h"
#include "view/SettingsView.h"
#include "view/TopBar.h"
#include "view/kit/AdvancedSampleView.h"
#include "view/browser/BrowserContentDragDropView.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/browser/BrowserView.h"
#include "view/kit/DrumKitComponent.h"
#include "view/map/LibraryView.h"
#include "view/export/OverlayContainer.h"
#include "view/map/QuarnMapConvertorView.h"
#include "view/sequencer/SequenceView.h"
#include "view/kit/SimilarSamplesView.h"
#include "view/toolkit/BackgroundBlocker.h"

#include <cmath>

// Where the root view puts its bars and panels, and how each slides in and out.

namespace view
{
namespace
{
// Strip height plus barHeight, 178 + 38 = 216, so the strip ends exactly where the bottom bar
// begins.
constexpr int drumStripTop = 216;
constexpr int drumStripHeight = 178;
constexpr int drumPanelMinHeight = 220;
constexpr int drumPanelMaxHeight = 248;
constexpr float drumPanelHeightRatio = 0.28f;
constexpr int drumBlockWidth = 340;
constexpr int pinnedDrumKitMinWidth = 1200;
constexpr int sequencerHeight = 458;
constexpr int advancedSampleHeight = 248;
// The map beside an open browser keeps room for its filters and for samples beside them.
constexpr int mapWidthBesideSidePanel = 360;
constexpr int narrowestSidePanel = 300;

int truncated (float value) { return static_cast<int> (value); }

float ease (float value) { return easeInOutQuad (value); }

/** Layouts 2 to 6 place the pads in a block on the left; 0 and 1 in a strip at the bottom. */
bool isLeftBlockLayout (int layout) { return layout >= 2; }
} // namespace

int MainContentComponent::getTopEdge() const { return topBar != nullptr ? topBar->getBottom() : 0; }

int MainContentComponent::getBottomEdge() const { return bottomBar != nullptr ? bottomBar->getY() : getHeight(); }

// A missing kit and a stored value outside 0 to 6 both give layout 0, so callers need no range
// check.
int MainContentComponent::getDrumLayout() const
{
    if (drumKit == nullptr)
        return 0;
    const auto layout = static_cast<int> (drumKit->activeDrumLayout.getValue());
    return layout >= 0 && layout <= 6 ? layout : 0;
}

bool MainContentComponent::isBrowserPinned() const
{
    return static_cast<bool> (application.pinBrowserPanel.getValue());
}

// Cuts the area at the left edge of whichever side panel reaches further left. It does not test
// the pin itself; callers do that first. A shut panel stands at x = getWidth() and cuts nothing
// from an area inside the window. Moving x to the cut edge as well keeps the width from going
// negative.
juce::Rectangle<int> MainContentComponent::clampToPinnedPanels (juce::Rectangle<int> area) const
{
    auto right = area.getRight();
    if (browserPanel != nullptr)
        right = std::min (right, browserPanel->getX());
    if (mustHaveSettingsPanel != nullptr)
        right = std::min (right, mustHaveSettingsPanel->getX());

    const auto x = std::min (area.getX(), right);
    return { x, area.getY(), right - x, area.getHeight() };
}

// The strip is asked first because it stands to the right of a left block: with the block 340 wide
// the strip ends at 380, where a neighbour must start. In the bottom-strip layouts the drum panel
// is no left neighbour, so without the strip the answer is 0.
int MainContentComponent::getLeftNeighbourEdge (bool forLeftBlockLayout) const
{
    if (similarSamplesView != nullptr && similarSamplesTween.getValue() > 0.0f)
        return similarSamplesView->getRight();
    if (forLeftBlockLayout && drumKitPanel != nullptr)
        return drumKitPanel->getRight();
    return 0;
}

// Both bars must exist by the time this runs, since they are used without a check. They go first
// because getTopEdge() and getBottomEdge() read their bounds.
void MainContentComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    topBar->setBounds (0, 0, width, barHeight);
    bottomBar->setBounds (0, height - barHeight, width, barHeight);
    if (mapConvertorView != nullptr)
        mapConvertorView->setBounds (getLocalBounds());

    layoutDrumKitPanel();
    // Comes before the map area, which ends at the browser's left edge. When pinned it also redoes
    // the drum panel, just placed against the browser's old position.
    layoutBrowserPanel();
    if (drumKitPanel != nullptr)
        layoutMapArea();

    layoutSettingsPanel();
    if (mapPanel != nullptr)
        mapPanel->setBounds (mapPanelArea);
    layoutSimilarSamplesStrip();
    layoutLibraryPanel();
    layoutMustHaveSettingsPanel();
    layoutSequencer();
    layoutAdvancedSamplePanel();
    layoutBrowserDropArea();
    layoutAccountPanel();
    layoutNotificationPanel();

    const auto bottom = getBottomEdge();
    const juce::Rectangle<int> aboveBottomBar (0, std::min (0, bottom), width, std::max (bottom, 0));
    for (auto* overlay : { exportOverlay.get(), categoryCorrectionOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds (aboveBottomBar);
}

void MainContentComponent::layoutDrumKitPanel()
{
    if (drumKitPanel == nullptr)
        return;

    if (drumKit == nullptr)
    {
        drumKitPanel->setBounds ({});
        return;
    }

    const auto width = getWidth();
    const auto height = getHeight();
    const auto layout = getDrumLayout();

    juce::Rectangle<int> area;
    if (layout == 0)
    {
        area = { 0, height - drumStripTop, width, drumStripHeight };
    }
    else if (layout == 1)
    {
        // About 28 percent of the window height, held between 220 and 248: 700 gives 196 and so
        // 220, 850 gives 238, 1000 gives 280 and so 248.
        const auto panelHeight = juce::jlimit (drumPanelMinHeight, drumPanelMaxHeight,
                                               truncated (static_cast<float> (height) * drumPanelHeightRatio));
        area = { 0, height - panelHeight - barHeight, width, panelHeight };
    }
    else
    {
        area = { 0, barHeight, drumBlockWidth, height - 2 * barHeight };
    }

    if (width >= pinnedDrumKitMinWidth && isBrowserPinned())
        area = clampToPinnedPanels (area);

    drumKitPanel->setBounds (area);
}

// Works out two areas: mapArea is the room between the drums, the bars and the browser, and
// mapPanelArea is what remains for the map beside the similar samples strip. It reads the current
// bounds of the drum panel and the browser, so both must be laid out first. The browser cuts the
// map whether or not it is pinned.
void MainContentComponent::layoutMapArea()
{
    if (drumKit == nullptr || drumKitPanel == nullptr)
        return;

    const auto width = getWidth();
    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto drums = drumKitPanel->getBounds();

    if (isLeftBlockLayout (getDrumLayout()))
        mapArea = { drums.getWidth(), std::min (top, bottom), std::max (width - drums.getWidth(), 0),
                    std::max (bottom - top, 0) };
    else
        mapArea = { 0, std::min (top, drums.getY()), width, std::max (drums.getY() - top, 0) };

    if (browserPanel != nullptr)
    {
        const auto edge = browserPanel->getX();
        mapArea = { std::min (mapArea.getX(), edge), mapArea.getY(), std::max (edge - mapArea.getX(), 0),
                    mapArea.getHeight() };
    }

    mapPanelArea = mapArea;
    if (similarSamplesView != nullptr)
    {
        const auto shift = truncated (static_cast<float> (similarSamplesStripWidth) * similarSamplesTween.getValue());
        mapPanelArea = { mapArea.getX() + shift, mapArea.getY(), std::max (mapArea.getWidth() - shift, 0),
                         mapArea.getHeight() };
    }

    if (mapPanel != nullptr)
        mapPanel->setBounds (mapPanelArea);
}

// The strip stands at its full width at the left of mapArea throughout; the slide shows only in
// the map panel, which the call to layoutMapArea() moves aside.
void MainContentComponent::layoutSimilarSamplesStrip()
{
    if (similarSamplesView == nullptr)
        return;

    similarSamplesView->setBounds (mapArea.getX(), mapArea.getY(), similarSamplesStripWidth, mapArea.getHeight());
    layoutMapArea();
    repaint();
}

void MainContentComponent::layoutSequencer()
{
    if (drumKit == nullptr || sequenceView == nullptr)
        return;

    const auto width = getWidth();
    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto leftBlock = isLeftBlockLayout (getDrumLayout());

    auto height = sequencerHeight;
    auto limit = bottom;
    auto x = 0;

    // Above a bottom strip the sequencer rises from the drum panel's top edge and is cut to the
    // room under the top bar. In layout 0 at a window height of 600 the drums start at 384, so the
    // height is 384 - 38 = 346 and not 458.
    if (! leftBlock && drumKitPanel != nullptr)
    {
        limit = drumKitPanel->getY();
        if (topBar != nullptr)
            height = std::min (sequencerHeight, drumKitPanel->getY() - top);
    }
    x = getLeftNeighbourEdge (leftBlock);

    juce::Rectangle<int> area (x, 0, std::max (width - x, 0), height);
    if (isBrowserPinned())
        area = clampToPinnedPanels (area);

    const auto shown = sequencerTween.getValue();
    area.setY (limit - truncated (static_cast<float> (height) * ease (shown)));

    // Blends from the normal area to the full height between the bars, keeping the same right edge
    // so that a pinned panel stays uncovered. The target follows the opening tween too, which lets
    // a maximised sequencer slide shut towards the bottom bar.
    if (const auto maximised = sequencerMaximiseTween.getValue(); maximised > 0.0f)
    {
        const auto fullHeight = std::max (bottom - top, 0);
        const juce::Rectangle<int> target (std::min (0, area.getRight()),
                                           bottom - truncated (static_cast<float> (fullHeight) * ease (shown)),
                                           std::max (area.getRight(), 0), fullHeight);
        const auto q = ease (maximised);
        // Each edge is blended and rounded by itself: a left edge going from 340 to 0 is at 170
        // when q is 0.5, while the shared right edge stays put.
        const auto towards = [q] (int from, int to)
        { return from + static_cast<int> (std::nearbyint (static_cast<float> (to - from) * q)); };

        const auto left = towards (area.getX(), target.getX());
        const auto topEdge = towards (area.getY(), target.getY());
        const auto right = towards (area.getRight(), target.getRight());
        const auto bottomEdge = towards (area.getBottom(), target.getBottom());
        area = juce::Rectangle<int>::leftTopRightBottom (std::min (left, right), std::min (topEdge, bottomEdge),
                                                         std::max (left, right), std::max (topEdge, bottomEdge));
    }

    sequenceView->setBounds (area);
    sequenceView->setVisible (shown > 0.0f);
    layoutMapOverlay();
    repaint();
}

// Slides down from behind the top bar: with the bar ending at 38, y is 38 - 248 = -210 when shut
// and 38 when open.
void MainContentComponent::layoutAdvancedSamplePanel()
{
    if (drumKit == nullptr || advancedSamplePanel == nullptr)
        return;

    const auto width = getWidth();
    const auto x = getLeftNeighbourEdge (isLeftBlockLayout (getDrumLayout()));
    juce::Rectangle<int> area (x, 0, std::max (width - x, 0), advancedSampleHeight);
    if (isBrowserPinned())
        area = clampToPinnedPanels (area);

    const auto shown = advancedSampleTween.getValue();
    area.setY ((getTopEdge() - advancedSampleHeight)
               + truncated (ease (shown) * static_cast<float> (advancedSampleHeight)));

    advancedSamplePanel->setBounds (area);
    advancedSamplePanel->setVisible (shown > 0.0f);
    layoutMapOverlay();
    repaint();
}

// Follows the advanced sample panel and has no flag of its own, so code that moves or deletes that
// panel has to call this afterwards.
void MainContentComponent::layoutMapOverlay()
{
    mapOverlay.setVisible (advancedSamplePanel != nullptr && advancedSampleTween.getValue() > 0.0f);
    if (mapPanel != nullptr)
        mapOverlay.setBounds (mapPanel->getBounds());
}

// Slides down from above. At a window height of 800 the panel is 762 - 38 = 724 high and y runs
// from -686 to 38. The std::min keeps the height at zero in a window too low for both bars.
void MainContentComponent::layoutSettingsPanel()
{
    if (settingsPanel == nullptr)
        return;

    const auto bottom = getBottomEdge();
    const auto height = bottom - std::min (bottom, barHeight);
    const auto shown = settingsTween.getValue();
    settingsPanel->setBounds (0, (barHeight - height) + truncated (ease (shown) * static_cast<float> (height)),
                              getWidth(), height);
    settingsPanel->setVisible (shown > 0.0f);
}

void MainContentComponent::layoutLibraryPanel()
{
    if (libraryPanel == nullptr)
        return;

    const auto available = getHeight() - barHeight;
    const auto height = available - std::min (available, barHeight);
    const auto shown = libraryTween.getValue();
    libraryPanel->setBounds (0, (barHeight - height) + truncated (ease (shown) * static_cast<float> (height)),
                             getWidth(), height);
    libraryPanel->setVisible (shown > 0.0f);
}

int MainContentComponent::getSidePanelWidth (int preferredWidth) const
{
    // At small sizes the browser and the content settings give up width, down to their
    // narrowest, so that the map beside them is more than a strip under its options bar.
    const auto beside = isLeftBlockLayout (getDrumLayout()) && drumKitPanel != nullptr ? drumBlockWidth : 0;
    // In a left block layout 1100 pixels wide, 1100 - 340 - 360 leaves at most 400 for the panel.
    // The std::min keeps jlimit's lower limit from passing its upper one.
    return juce::jlimit (std::min (narrowestSidePanel, preferredWidth), preferredWidth, getWidth() - beside - mapWidthBesideSidePanel);
}

void MainContentComponent::layoutBrowserPanel()
{
    if (browserPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto panelWidth = getSidePanelWidth (BrowserView::defaultWidth);
    const auto shown = browserTween.getValue();
    // The panel keeps its width and moves in from beyond the right edge. At 0 it stands at
    // getWidth(), where code that cuts areas at its x finds nothing to cut.
    browserPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-panelWidth)),
                             std::min (top, bottom), panelWidth, std::max (bottom - top, 0));
    browserPanel->setVisible (shown > 0.0f);

    // Pinned, the browser pushes these panels aside, so they follow it as it slides. The map area
    // is left to the caller.
    if (isBrowserPinned())
    {
        layoutSequencer();
        layoutAdvancedSamplePanel();
        layoutDrumKitPanel();
    }
    repaint();
}

void MainContentComponent::layoutMustHaveSettingsPanel()
{
    if (mustHaveSettingsPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto panelWidth = getSidePanelWidth (BrowserSettingsView::defaultWidth);
    const auto shown = mustHaveSettingsTween.getValue();
    mustHaveSettingsPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-panelWidth)),
                                      std::min (top, bottom), panelWidth, std::max (bottom - top, 0));
    mustHaveSettingsPanel->setVisible (shown > 0.0f);

    if (isBrowserPinned())
    {
        layoutSequencer();
        layoutAdvancedSamplePanel();
        layoutDrumKitPanel();
    }
    repaint();
}

void MainContentComponent::layoutBrowserDropArea()
{
    if (browserDropArea == nullptr)
        return;

    // Reaches up to the further left of the two side panels, so it shrinks as either one slides
    // in.
    auto right = browserPanel != nullptr ? browserPanel->getX() : getWidth();
    auto x = std::min (0, right);
    if (mustHaveSettingsPanel != nullptr)
    {
        right = std::min (right, mustHaveSettingsPanel->getX());
        x = std::min (x, right);
    }

    const auto top = getTopEdge();
    const auto y = bottomBar != nullptr ? std::min (top, getBottomEdge()) : top;
    const auto height = bottomBar != nullptr ? getBottomEdge() - y : std::max (getHeight() - top, 0);
    browserDropArea->setBounds (x, y, right - x, height);
}

// Fades where other panels slide: the blocker covers the whole window and the tween value is its
// alpha. At 0 it is hidden as well, because a transparent component would still catch the mouse.
void MainContentComponent::layoutAccountPanel()
{
    if (accountBlocker == nullptr)
        return;

    const auto shown = accountTween.getValue();
    accountBlocker->setBounds (getLocalBounds());
    accountBlocker->setVisible (shown > 0.0f);
    accountBlocker->setAlpha (shown);
}

void MainContentComponent::layoutNotificationPanel()
{
    if (notificationPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto shown = notificationTween.getValue();
    notificationPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-NotificationPanel::panelWidth)),
                                  std::min (top, bottom), NotificationPanel::panelWidth, std::max (bottom - top, 0));
    notificationPanel->setVisible (shown > 0.0f);
}

// toBack() puts a child behind its siblings, so the first one sent ends up in front of the later
// ones and the last, the map panel, at the very back. Call this after adding a panel, as
// addAndMakeVisible() leaves the newcomer in front.
void MainContentComponent::updateZOrder()
{
    const auto toBack = [] (juce::Component* component)
    {
        if (component != nullptr)
            component->toBack();
    };

    // Normally the sequencer lies behind the drum panel and rises from behind it; maximised, it
    // must cover the drums. isRunning() counts too, because a maximise that has just begun may
    // still have the value 0.
    const auto sequencerMaximised = sequencerMaximiseTween.getValue() > 0.0f || sequencerMaximiseTween.isRunning();

    toBack (accountBlocker.get());
    toBack (mapConvertorView.get());
    toBack (bottomBar.get());
    toBack (topBar.get());
    toBack (notificationPanel.get());
    toBack (settingsPanel.get());
    toBack (libraryPanel.get());
    toBack (mustHaveSettingsPanel.get());
    toBack (exportOverlay.get());
    toBack (categoryCorrectionOverlay.get());
    toBack (browserDropArea.get());
    toBack (browserPanel.get());
    if (sequencerMaximised)
        toBack (sequenceView.get());
    toBack (drumKitPanel.get());
    toBack (advancedSamplePanel.get());
    if (! sequencerMaximised)
        toBack (sequenceView.get());
    toBack (&mapOverlay);
    toBack (similarSamplesView.get());
    toBack (mapPanel.get());
}
} // namespace view
