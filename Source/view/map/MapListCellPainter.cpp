/*
 * Paints the rows and cells of the map's sample list. The constructor settles the colours and
 * builds both star drawings once, so painting only picks among them. paintCell draws a column's
 * symbol first, if it has one, and then the cell's text in every column. If there is no Style
 * instance, fixed colours and a default font take the place of the themed ones.
 */
#include "MapListCellPainter.h"

#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 fallbackSelectedBackground = 0xff3a3d42u;
constexpr juce::uint32 fallbackText = 0xffd8d8d8u;
constexpr float textHeight = 14.0f;
constexpr int textIndent = 8;
constexpr float colourSquareCorner = 2.0f;
constexpr float outlineStarAlpha = 0.05f;

const char* const filledStarSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path fill="#000000" d="M8 0.8l2.2 4.6 5 0.7-3.6 3.5 0.9 5-4.5-2.4-4.5 2.4 0.9-5-3.6-3.5 5-0.7z"/></svg>)";

const char* const outlineStarSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path fill="none" stroke="#000000" stroke-width="1.2" stroke-linejoin="round")"
    R"( d="M8 1.6l1.9 3.9 4.3 0.6-3.1 3 0.7 4.3-3.8-2-3.8 2 0.7-4.3-3.1-3 4.3-0.6z"/></svg>)";

// replaceColour swaps exact matches only, so the drawings have to use pure black for whatever
// should take the colour. The parsed results are used unchecked: the text must be valid SVG.
std::unique_ptr<juce::Drawable> makeIcon (const char* svg, juce::Colour colour)
{
    auto icon = juce::Drawable::createFromSVG (*juce::parseXML (svg));
    icon->replaceColour (juce::Colours::black, colour);
    return icon;
}
} // namespace

MapListCellPainter::MapListCellPainter()
{
    const auto* style = Style::getInstance();
    selectedBackground = style != nullptr ? juce::Colour (style::colours::background::control) : juce::Colour (fallbackSelectedBackground);
    textColour = style != nullptr ? juce::Colour (style::colours::text::primary) : juce::Colour (fallbackText);
    selectedTextColour = style != nullptr ? juce::Colour (style::colours::text::highlight) : juce::Colours::white;

    filledStar = makeIcon (filledStarSvg, juce::Colour (style::colours::accent::attention));
    // The star takes its colour here for good, so a later change of textColour would not reach it.
    outlineStar = makeIcon (outlineStarSvg, textColour);
}

MapListCellPainter::~MapListCellPainter() = default;

void MapListCellPainter::paintRowBackground (juce::Graphics& g, int width, int height, bool selected)
{
    if (! selected)
        return;

    g.setColour (selectedBackground);
    g.fillRect (0, 0, width, height);
}

void MapListCellPainter::paintCell (juce::Graphics& g, const model::MapListCell& cell, int width, int height,
                                    bool selected)
{
    if (cell.columnId == model::ListColumns::colour.id)
    {
        // The square is 2 smaller than the shorter side and centred: a cell of 30 by 22 gives a
        // side of 20 at (5, 1).
        const auto side = static_cast<float> (juce::jmin (width, height) - 2);
        g.setColour (cell.colour);
        g.fillRoundedRectangle ((static_cast<float> (width) - side) * 0.5f, (static_cast<float> (height) - side) * 0.5f,
                                side, side, colourSquareCorner);
    }
    else if (cell.columnId == model::ListColumns::liked.id)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
        auto& icon = cell.favourite ? *filledStar : *outlineStar;
        // Both stars share the cell's area; the outline of a sample that is no favourite is drawn
        // at a twentieth of full opacity, so it is barely visible.
        icon.drawWithin (g, area, juce::RectanglePlacement::centred, cell.favourite ? 1.0f : outlineStarAlpha);
    }

    const auto* style = Style::getInstance();
    g.setFont (style != nullptr ? style::fonts::main (textHeight) : juce::Font (textHeight));
    g.setColour (selected ? selectedTextColour : textColour);
    // The width is held at 0 for columns narrower than the indent. One line at a minimum scale of
    // 1 means that long text is shortened, not squeezed.
    g.drawFittedText (cell.text, textIndent, 0, juce::jmax (0, width - textIndent), height,
                      juce::Justification::centredLeft, 1, 1.0f);
}
} // namespace view
