/*
 * Implements a scrolling column over a vector of row pointers that belongs to the caller. The list
 * box passes the vector to its content, which parents the rows and stacks them. Because the
 * content reads the vector afresh in each pass, refresh() is needed after entries change, and each
 * entry must be a live component or null.
 */
#include "view/toolkit/TessaListBox.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
} // namespace

void TessaListBox::Content::refresh()
{
    // Detaches the old rows without deleting them.
    removeAllChildren();
    if (rows != nullptr)
        for (auto* row : *rows)
            if (row != nullptr)
                addAndMakeVisible (row);
    layOut();
}

void TessaListBox::Content::layOut()
{
    if (rows == nullptr)
        return;

    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    const auto viewWidth = viewport != nullptr ? viewport->getWidth() : getWidth();
    const auto viewHeight = viewport != nullptr ? viewport->getHeight() : getHeight();
    const auto scrollBarWidth = viewport != nullptr ? viewport->getScrollBarThickness() : 0;

    int total = 0;
    for (auto* row : *rows)
        if (row != nullptr)
            total += row->getHeight();

    auto contentWidth = juce::jmax (viewWidth, 0);
    // With a 200 x 100 view, an 8 pixel bar and rows totalling 150, the content becomes 192 wide;
    // at a total of 100 it stays 200.
    if (total > viewHeight && scrollBarWidth > 0)
        contentWidth = juce::jmax (viewWidth - scrollBarWidth, 0);

    // A changed size makes JUCE call resized() and so re-enter layOut(). The nested pass arrives
    // at the same size if row heights hold, which ends the recursion.
    setBounds (getX(), getY(), contentWidth, total);

    int y = 0;
    for (auto* row : *rows)
    {
        if (row == nullptr)
            continue;
        row->setBounds (0, y, contentWidth, row->getHeight());
        y += row->getHeight();
    }
}

TessaListBox::TessaListBox()
    : juce::Viewport (juce::String()), backgroundColour (juce::Colour (style::colours::panel::body))
{
    setOpaque (true);
    setViewedComponent (&content, false);
}

TessaListBox::~TessaListBox()
{
    // The content member is destroyed before the Viewport base, so it is unlinked while both still
    // exist.
    setViewedComponent (nullptr, false);
}

void TessaListBox::setRows (std::vector<juce::Component*>* rows)
{
    content.setRows (rows);
    refresh();
}

void TessaListBox::refresh()
{
    content.refresh();
}

void TessaListBox::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    // JUCE skips painting what lies behind an opaque component, so a translucent colour must clear
    // the flag.
    setOpaque (colour.getAlpha() == 255);
    repaint();
}

void TessaListBox::setDefaultScrollBarColours()
{
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::accent::attention));
    getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::accent::attention));
}

void TessaListBox::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void TessaListBox::resized()
{
    juce::Viewport::resized();
    content.layOut();
}
} // namespace view
