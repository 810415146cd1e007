/*
 * Shows a map conversion as a panel over a dimmed background, and closes by taking the converter
 * out of its parent group. The converter's callbacks drive it: progress, status and log texts go
 * to their places, while stateChanged swaps the buttons and keeps the timer running only during a
 * conversion. With each step the phase moves on, and paint draws cells flying from the grey icon
 * to the coloured one. A close asked for from the header during a conversion cancels it and waits
 * in closePending for stateChanged to see it end.
 */
#include "QuarnMapConvertorView.h"

#include "model/map/SampleMapConvertor.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace view
{
namespace
{
constexpr juce::uint8 convertorDimmingAlpha = 0xcc;
constexpr int cellSize = 20;
constexpr int minimumPanelTop = 40;
constexpr int panelRaise = 100;
constexpr int maximumLogHeight = 170;
// One round of flights. A flight lasts 0.4 of it, 1200 ms, and each cell leaves 0.12 of it, 360
// ms, after the one before.
constexpr float cycleMs = 3000.0f;

// The two tables are read together by cell index: cell 3 lies at column 1, row 1. They span five
// columns and four rows, so an icon is 100 by 80 pixels.
constexpr std::array<int, QuarnMapConvertorView::numCells> cellColumns { 0, 1, 2, 1, 2, 3, 0, 2, 3, 4, 0, 1 };
constexpr std::array<int, QuarnMapConvertorView::numCells> cellRows { 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3 };

// Blends along the columns first, then towards the third colour down the rows. Column 4 reaches
// the second colour in full, but row 3, the last, goes only three quarters of the way to the
// third.
juce::Colour cellColour (juce::Point<int> cell, bool coloured)
{
    const auto first = juce::Colour (coloured ? 0xffffc0cbu : 0xff999999u);
    const auto second = juce::Colour (coloured ? 0xffffa500u : 0xff808080u);
    const auto third = juce::Colour (coloured ? 0xff0000ffu : 0xffe6e6e6u);
    return first.interpolatedWith (second, juce::jlimit (0.0f, 1.0f, (float) cell.x * 0.25f))
        .interpolatedWith (third, juce::jlimit (0.0f, 1.0f, (float) cell.y * 0.25f));
}
} // namespace

QuarnMapConvertorView::QuarnMapConvertorView (model::SampleMapConvertor& convertorToShow)
    : convertor (convertorToShow), header ("Quarn 2 Map Conversion", [this] { headerCloseClicked(); })
{
    setName ("Map conversion");
    setTitle ("Map conversion");
    addAndMakeVisible (header);

    progressBar.setOpaque (true);
    progressBar.setColours (juce::Colour (style::colours::panel::body), juce::Colour (style::colours::outline::normal));
    progressBar.setProgress (0.0f, false);
    addAndMakeVisible (progressBar);

    percentageLabel.setFont (style::fonts::main (19.2f));
    percentageLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    percentageLabel.setJustificationType (juce::Justification::centred);
    percentageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (percentageLabel);
    percentageLabel.toFront (false);

    // Holds each cell index once; shuffling only reorders them, so the flying cells taken from the
    // front are always different ones.
    std::iota (cellOrder.begin(), cellOrder.end(), 0);
    shuffleCells();
    statusFont = style::fonts::main (24.0f);

    log.setMultiLine (true, true);
    log.setReadOnly (true);
    log.setMouseCursor (juce::MouseCursor::NormalCursor);
    log.setColour (juce::TextEditor::backgroundColourId, juce::Colour (style::colours::background::dark).darker (0.3f));
    log.setColour (juce::TextEditor::outlineColourId, juce::Colour (style::colours::panel::body));
    log.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    addChildComponent (log);

    cancelButton.setTitle ("Cancel");
    closeButton.setTitle ("Close");
    // Both buttons start hidden and share one place; stateChanged shows one and hides the other.
    addChildComponent (cancelButton);
    addChildComponent (closeButton);
    cancelButton.addOnClick (handles, [this] (bool) { cancelClicked(); });
    closeButton.addOnClick (handles, [this] (bool) { closeClicked(); });

    convertor.state.addCallback (handles, [this] (juce::var& value) { stateChanged (static_cast<int> (value)); },
                                 &ownerTag);
    convertor.addCallbacks (
        handles, &ownerTag, [this] (float value) { setProgress (value); },
        [this] (juce::String& text) { setStatusText (text); }, [this] (juce::String& text) { appendLogMessage (text); });
}

// The timer and the callbacks both reach into this view, so they are stopped before its members
// are destroyed.
QuarnMapConvertorView::~QuarnMapConvertorView()
{
    stopTimer();
    handles.clear();
}

void QuarnMapConvertorView::shuffleCells()
{
    std::random_device device;
    std::mt19937 generator (device());
    std::shuffle (cellOrder.begin(), cellOrder.end(), generator);
    std::copy_n (cellOrder.begin(), numFlyingCells, flyingCells.begin());
}

void QuarnMapConvertorView::stateChanged (int state)
{
    const auto running = state == model::SampleMapConvertor::converting;
    // With a close pending, the end of the conversion closes the view at once, leaving the buttons
    // as they were.
    if (closePending && (state == model::SampleMapConvertor::cancelled || state == model::SampleMapConvertor::complete))
    {
        closeAsync();
        return;
    }

    cancelButton.setVisible (running);
    closeButton.setVisible (! running);
    if (running && ! isTimerRunning())
        startTimer (timerPeriodMs);
    else if (! running && isTimerRunning())
        stopTimer();
}

void QuarnMapConvertorView::cancelClicked()
{
    // A pending close has already asked the converter to cancel, so a further click adds nothing.
    if (! closePending)
        convertor.cancel();
}

void QuarnMapConvertorView::closeClicked()
{
    if (static_cast<int> (convertor.state.getValue()) != model::SampleMapConvertor::converting)
        closeAsync();
}

void QuarnMapConvertorView::headerCloseClicked()
{
    if (closePending)
        return;

    if (static_cast<int> (convertor.state.getValue()) != model::SampleMapConvertor::converting)
    {
        closeAsync();
        return;
    }

    // The converter is not removed while it is still converting: the wish to close is kept, and
    // stateChanged carries it out.
    convertor.cancel();
    closePending = true;
    repaint();
}

void QuarnMapConvertorView::closeAsync()
{
    // Never inside the handler that asked: removing the converter deletes this view.
    juce::MessageManager::callAsync (
        [weak = lifetime.getWeakPtr(), this]
        {
            // Several closes may be queued before the first runs. That one deletes the view, and
            // the later ones find the weak pointer expired and leave before touching any member.
            if (weak.expired())
                return;
            if (auto* parent = convertor.getParentGroup())
                parent->removeGivenChildGroup (&convertor, &ownerTag);
        });
}

void QuarnMapConvertorView::setProgress (float value)
{
    progress = value;
    progressBar.setProgress (value, true);
    // The value is a fraction of one: 0.5 shows as 50.00%.
    percentageLabel.setText (juce::String (value * 100.0f, 2) + "%", juce::dontSendNotification);
}

void QuarnMapConvertorView::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint();
}

void QuarnMapConvertorView::appendLogMessage (const juce::String& text)
{
    // The log stays hidden until the first message; the test has to come before the insertion,
    // which makes it non-empty.
    if (log.isEmpty())
        log.setVisible (true);
    log.insertTextAtCaret (text + "\n\n");
    log.moveCaretToEnd();
}

void QuarnMapConvertorView::step()
{
    const auto newPhase = std::fmod (phase + static_cast<float> (timerPeriodMs) / cycleMs, 1.0f);
    // The phase falls only when it wraps past 1, as when a step of 0.01 takes 0.995 to 0.005. New
    // cells are picked just then, at the start of a round.
    if (newPhase < phase)
        shuffleCells();
    phase = newPhase;
    repaint (getAnimationArea());
}

// The strip a step repaints. The icons start 400 pixels apart and are 100 wide, which with 10 on
// either side makes 520. Below, the bottom row dips by 10 and overhangs by 10, which uses up the
// 20 pixels left under the icons.
juce::Rectangle<int> QuarnMapConvertorView::getAnimationArea() const noexcept
{
    // Cells start at the grey icon's left edge and land on the coloured icon's right edge; the
    // arcs rise at most 20 pixels and the largest cell overhangs its place by 10.
    return { panelBounds.getX() + 50 - 10, panelBounds.getY() + 90 - 40, 500 + 20, 80 + 60 };
}

juce::Point<int> QuarnMapConvertorView::getCellPosition (int k)
{
    return { cellColumns[(size_t) k], cellRows[(size_t) k] };
}

juce::Rectangle<float> QuarnMapConvertorView::getFlyingCellBounds (int n, int k, float phaseNow, juce::Point<int> grey,
                                                                   juce::Point<int> colour)
{
    // The cell's own time, 0 at take-off and 1 at landing: for n = 2 at phase 0.44 it is (0.44 -
    // 0.24) / 0.4 = 0.5, half way. Outside that range the empty rectangle tells paint to skip the
    // cell.
    const auto t = (phaseNow - 0.12f * static_cast<float> (n)) / 0.4f;
    if (t < 0.0f || t > 1.0f)
        return {};

    const auto cell = getCellPosition (k);
    const auto arc = std::sin (juce::MathConstants<float>::pi * t);
    // Grows from 20 pixels to 40 at mid-flight and back to 20. Adding 10 and taking off half the
    // size below keeps the cell centred on its path as it grows.
    const auto size = static_cast<float> (cellSize) * (1.0f + arc);
    const auto left = static_cast<float> (cellSize * cell.x + grey.x)
                      + std::trunc (static_cast<float> (colour.x - grey.x) * t) + 10.0f - size / 2.0f;
    // The arc depends on the row: at mid-flight row 0 is lifted by 20 pixels and row 1 by 10, row
    // 2 flies level and row 3 sinks by 10.
    const auto top = (static_cast<float> (cell.y) * 0.5f - 1.0f) * static_cast<float> (cellSize) * arc
                     + static_cast<float> (cellSize * cell.y + grey.y) + 10.0f - size / 2.0f;
    return { left, top, size, size };
}

void QuarnMapConvertorView::drawIcon (juce::Graphics& g, juce::Point<int> origin, bool coloured) const
{
    for (int k = 0; k < numCells; ++k)
    {
        const auto cell = getCellPosition (k);
        g.setColour (cellColour (cell, coloured));
        g.fillRect (origin.x + cellSize * cell.x, origin.y + cellSize * cell.y, cellSize, cellSize);
    }
}

void QuarnMapConvertorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (convertorDimmingAlpha));
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (panelBounds);
    drawSeparatorUnder (g, header);

    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (statusFont);
    g.drawFittedText (statusText, panelBounds.getX() + 100, panelBounds.getY() + 220, 400, 30,
                      juce::Justification::centred, 1, 1.0f);

    const juce::Point<int> greyOrigin (panelBounds.getX() + 50, panelBounds.getY() + 90);
    const juce::Point<int> colourOrigin (panelBounds.getX() + 450, panelBounds.getY() + 90);
    drawIcon (g, greyOrigin, false);
    drawIcon (g, colourOrigin, true);

    // When no conversion runs, the two icons stand still with nothing between them.
    if (! isTimerRunning())
        return;

    for (int n = 0; n < numFlyingCells; ++n)
    {
        const auto k = flyingCells[(size_t) n];
        const auto bounds = getFlyingCellBounds (n, k, phase, greyOrigin, colourOrigin);
        if (bounds.isEmpty())
            continue;
        // The same time as in getFlyingCellBounds, so a change to the timing must be made in both.
        // Bounds that are not empty mean it lies between 0 and 1, and the colour arrives together
        // with the cell.
        const auto t = (phase - 0.12f * static_cast<float> (n)) / 0.4f;
        const auto cell = getCellPosition (k);
        g.setColour (cellColour (cell, false).interpolatedWith (cellColour (cell, true), t));
        g.fillRect (bounds);
    }
}

void QuarnMapConvertorView::resized()
{
    const auto& style = *Style::getInstance();
    const auto width = getWidth();
    const auto height = getHeight();
    // Centred across, and 100 pixels above the middle, but never less than 40 from the top. The
    // painting and the animation area are placed from these bounds.
    panelBounds = { (width - panelWidth) / 2, std::max (minimumPanelTop, (height - panelHeight) / 2 - panelRaise),
                    panelWidth, panelHeight };
    const auto x = panelBounds.getX();
    const auto y = panelBounds.getY();
    header.setBounds (x, y, panelWidth, PanelHeader::headerHeight);
    progressBar.setBounds (x + 60, y + 265, 480, 30);
    percentageLabel.setBounds (progressBar.getBounds());
    const juce::Rectangle<int> buttonArea ((width - style.buttonWidth) / 2, y + panelHeight - style.controlHeight - 12,
                                           style.buttonWidth, style.controlHeight);
    cancelButton.setBounds (buttonArea);
    closeButton.setBounds (buttonArea);
    // The log hangs below the panel in the height that is left: 120 pixels give 120, 300 give the
    // maximum of 170, and a window ending above the panel's bottom gives 0.
    log.setBounds (x, y + panelHeight, panelWidth, std::max (0, std::min (height - (y + panelHeight), maximumLogHeight)));
}
} // namespace view
