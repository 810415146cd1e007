/*
 * Computes the panel's geometry from two progress values, showTween for sliding in and
 * advancedTween for the advanced column, and paints the fills behind it. layOut first finds the
 * resting rectangles, then shifts them by the unfinished share of the slide and places the
 * controls relative to them. For a motion, captureSlideParts draws areas of the finished layout
 * into images, which layOut then moves along until slideEnded or advancedMotionEnded releases
 * them. The band and column rectangles are shared state: paint uses what the last layOut left
 * there.
 */
#include "LibraryCreateEditLoad.h"

#include "LibraryElement.h"
#include "model/map/Library.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

#include <algorithm>

// Where the panel's columns and bands lie as it slides in and opens its advanced column, the
// images the slide moves, and the fills behind them.

namespace view
{
namespace
{
// These sizes are also the distances of the slide: the left column travels its own width, the top
// and bottom bands their own height. Changing one therefore changes where the hidden part waits.
constexpr int columnWidth = 240;
constexpr int topBandHeight = 60;
constexpr int bottomBandHeight = 110;
constexpr juce::uint32 areaColour = 0xff373a43;
} // namespace

// Moves the card from the library's focus point to its place in the left column while it grows
// from 200 by 150 to 280 by 210. Halfway, with k at 0.5, it is 240 by 180, and for a focus x of
// 500 and a card centre of 120 it is centred at (120 - 500) * 0.5 + 500 = 310.
void LibraryCreateEditLoad::positionCard()
{
    if (card == nullptr)
        return;
    const auto k = easeInOutQuad (showTween.getValue());
    const auto z = 1.0f + 0.4f * k;
    card->setSize (static_cast<int> (200.0f * z), static_cast<int> (150.0f * z));
    card->setScale (z);
    const auto sx = static_cast<int> (library.libraryFocusScreenX.getValue());
    const auto sy = static_cast<int> (library.libraryFocusScreenY.getValue());
    card->setCentrePosition (static_cast<int> (static_cast<float> (cardCentre.x - sx) * k) + sx,
                             static_cast<int> (static_cast<float> (cardCentre.y - sy) * k) + sy);
}

// Lays out for the present moment of both motions. captureSlideParts relies on it to return from
// the final layout it sets up for drawing.
void LibraryCreateEditLoad::resized()
{
    layOut (showTween.getValue(), advancedTween.getValue());
}

// Both arguments run from 0 to 1 and are eased here, so callers pass the plain tween values. f is
// the share of the slide still to go: 1 when the panel is away, 0 when it is in place.
void LibraryCreateEditLoad::layOut (float shown, float advanced)
{
    const auto& style = *Style::getInstance();
    const auto width = getWidth();
    const auto height = getHeight();
    const auto s = easeInOutQuad (shown);
    const auto a = easeInOutQuad (advanced);
    const auto f = 1.0f - s;

    const auto headerHeight = PanelHeader::headerHeight;
    header.setBounds (0, 0, width, std::max (0, headerHeight));
    leftColumn = { 0, headerHeight, columnWidth, std::max (0, height - headerHeight) };
    cardCentre = { leftColumn.getX() + columnWidth / 2, headerHeight + columnWidth / 2 };

    // Where the middle ends and the advanced column starts. At a width of 1000 it is 1000 with the
    // column closed, which puts the column just outside the panel, and 760 with it open, which
    // leaves the bands 240 to 760. In a panel too narrow for both columns xr falls below left, and
    // the min and max give a width of 0 instead of a negative one.
    const auto xr = width - static_cast<int> (a * static_cast<float> (columnWidth));
    advancedColumn = { xr, headerHeight, columnWidth, std::max (0, height - headerHeight) };
    const auto left = leftColumn.getRight();
    topBand = { std::min (xr, left), headerHeight, std::max (0, xr - left), topBandHeight };
    bottomBand = { std::min (xr, left), height - bottomBandHeight, std::max (0, xr - left), bottomBandHeight };
    middleArea = { std::min (xr, left), std::min (bottomBand.getY(), topBand.getBottom()), std::max (0, xr - left),
                   std::max (0, bottomBand.getY() - topBand.getBottom()) };
    progressView.setBounds (getLocalBounds());

    // The shifts come after the resting rectangles are complete, because the middle area is
    // derived from the unshifted bands. From here on the rectangles hold moved positions, and the
    // controls placed from them travel along.
    header.setTopLeftPosition (0, -static_cast<int> (static_cast<float> (headerHeight) * f));
    leftColumn.setX (static_cast<int> (f * -static_cast<float> (columnWidth)));
    topBand.translate (0, -static_cast<int> (static_cast<float> (topBandHeight) * f));
    bottomBand.translate (0, static_cast<int> (static_cast<float> (bottomBandHeight) * f));
    // The middle area moves by its own width, which takes its left edge to where its right edge
    // rests, and the advanced column moves with it so that the two stay joined.
    const auto middleShift = static_cast<int> (static_cast<float> (middleArea.getWidth()) * f);
    middleArea.translate (middleShift, 0);
    advancedColumn.translate (middleShift, 0);

    showOnDiskButton->setBounds (leftColumn.getRight() - 30, leftColumn.getY() + 10, 20, 20);
    if (card != nullptr)
        positionCard();
    // The height of 230 counts from the top of the panel, not from the column, and the labels and
    // buttons beneath chain from this caption. The header's height does not move them.
    nameCaption.setBounds (leftColumn.getX() + 4, 230, 100, 20);
    nameLabel.setBounds (leftColumn.getX() + 8, nameCaption.getBottom() + 2, std::max (0, leftColumn.getWidth() - 16), 20);
    coloursCaption.setBounds (nameCaption.getX(), nameLabel.getBottom() + 8, nameCaption.getWidth(), nameCaption.getHeight());
    const auto middle = leftColumn.getX() + leftColumn.getWidth() / 2;
    previousColoursButton.setBounds (middle - 64, coloursCaption.getBottom() + 2, 60, style.controlHeight);
    nextColoursButton.setBounds (middle + 4, coloursCaption.getBottom() + 2, 60, style.controlHeight);

    startupToggle->setBounds (14, leftColumn.getBottom() - 18 - style.margin, 16, 16);
    {
        const auto t = startupToggle->getRight() + 4;
        const auto r = leftColumn.getRight() - 4;
        startupLabel->setBounds (std::min (t, r), startupToggle->getY(), std::max (0, r - t), 16);
    }

    bigNameLabel.setBounds (topBand.getX() + (topBand.getWidth() - 400) / 2, topBand.getY() + (topBand.getHeight() - 60) / 2,
                            400, 60);
    foldersCaption.setBounds (middleArea.getX() + 4, middleArea.getY() + 8, 200, 20);
    folderList.setBounds (middleArea.getX() + 16, foldersCaption.getBottom() + 4, std::max (0, middleArea.getWidth() - 32),
                          std::max (0, middleArea.getHeight() - (foldersCaption.getBottom() + 4) - 80));
    advancedLabel->setBounds (folderList.getRight() - 120, folderList.getBottom() - 28, 120, 20);
    advancedButton->setBounds (advancedLabel->getX() - 20, advancedLabel->getY() + advancedLabel->getHeight() / 2 - 10, 20, 20);

    {
        // The rebuild button, its label and its marker are set up at a provisional spot and then
        // moved as one group, which keeps their distances fixed.
        const auto cx = middleArea.getX() + middleArea.getWidth() / 2;
        const auto b = middleArea.getBottom() - 28;
        juce::Rectangle<int> button (cx - 35, b - 70, 70, 70), label (cx - 40, b, 80, 20), marker (cx - 42, b - 72, 84, 94);
        // The marker surrounds the other two, so the union is 84 by 94.
        const auto u = button.getUnion (label).getUnion (marker);
        // The group is centred in the space from 30 below the folder list to the end of the middle
        // area. With the list ending at 420 and the area at 600, that space is 450 to 600 and the
        // group's top lands at 450 + 75 - 47 = 478. If no space is left, it is centred on the
        // upper edge.
        const auto top = folderList.getBottom() + 30;
        const auto dx = middleArea.getX() + middleArea.getWidth() / 2 - u.getWidth() / 2 - u.getX();
        const auto dy = top + std::max (0, middleArea.getBottom() - top) / 2 - u.getHeight() / 2 - u.getY();
        rebuild.button->setBounds (button.translated (dx, dy));
        rebuild.label->setBounds (label.translated (dx, dy));
        rebuildMarker.setBounds (marker.translated (dx, dy));
    }

    // Fills the gap between folder list and rebuild button with 8 pixels of air on both sides: a
    // list ending at 420 and a button at 480 give a label at 428 with height 44. If the two
    // overlap, the height becomes 0.
    changesLabel.setBounds (middleArea.getX() + 8, std::min (rebuild.button->getY(), folderList.getBottom()) + 8,
                            std::max (0, middleArea.getWidth() - 16),
                            std::max (0, std::max (0, rebuild.button->getY() - folderList.getBottom()) - 16));
    // The percentage and the paused text take the place of the rebuild button, which is hidden
    // whenever they show: they belong to the Paused state, it to Built.
    const auto r = rebuild.button->getBounds().getUnion (rebuild.label->getBounds());
    percentLabel.setBounds (r.getX() - 30, r.getY(), std::max (0, r.getWidth() + 60), std::max (0, r.getHeight() - 20));
    pausedLabel.setBounds (r.getX() - 60, r.getBottom() - 30, std::max (0, r.getWidth() + 120), 30);

    const auto& column = advancedColumn;
    closeAdvancedButton->setBounds (column.getX() + 4, column.getY() + 4, 16, 16);
    fileFormatsCaption.setBounds (column.getX() + 4, closeAdvancedButton->getBottom() + 12, 100, 20);
    formatList.setBounds (column.getX() + 8, fileFormatsCaption.getBottom() + 2, std::max (0, column.getWidth() - 16), 162);
    analysisCaption.setBounds (column.getX() + 4, formatList.getBottom() + 8, 100, 20);

    auto optionTop = analysisCaption.getBottom();
    // Stacks the options in rows of 20 pixels, a gap of 4 and a toggle of 16, with each row
    // starting at the bottom of the toggle before it.
    for (auto* option : { &onlyDrums, &hinting })
    {
        option->toggle->setBounds (column.getX() + 14, optionTop + 4, 16, 16);
        const auto t = option->toggle->getRight() + 4;
        const auto right = column.getRight() - 8;
        option->label->setBounds (std::min (t, right), option->toggle->getY(), std::max (0, right - t), 16);
        juce::Rectangle<int> box (column.getX() + 12, optionTop + 2, 20, 20);
        // A label squeezed to nothing is left out, so the marker then frames just the toggle.
        if (! option->label->getBounds().isEmpty())
            box = box.getUnion (option->label->getBounds());
        option->marker.setBounds (box.expanded (2));
        optionTop = option->toggle->getBottom();
    }

    const auto cx = bottomBand.getX() + bottomBand.getWidth() / 2;
    const auto bottom = bottomBand.getBottom();
    // Load and build share one place because they show in different states, Built and Unbuilt.
    // Resume and cancel, shown together, sit 50 pixels to either side of it.
    const juce::Rectangle<int> mainButton (cx - 35, bottom - 98, 70, 70), mainLabel (cx - 40, bottom - 28, 80, 20);
    load.button->setBounds (mainButton);
    load.label->setBounds (mainLabel);
    build.button->setBounds (mainButton);
    build.label->setBounds (mainLabel);
    resume.button->setBounds (mainButton.translated (-50, 0));
    resume.label->setBounds (mainLabel.translated (-50, 0));
    cancel.button->setBounds (mainButton.translated (50, 0));
    cancel.label->setBounds (mainLabel.translated (50, 0));
    // Distance that would bring the main label's right edge to the edge of the middle area. The
    // remove label then steps back 8 pixels from there, and its smaller button of 46 by 46 is
    // centred above it.
    const auto d = middleArea.getRight() - mainLabel.getRight();
    remove.button->setBounds (mainButton.getX() + 4 + d, mainButton.getY() + 12, std::max (0, mainButton.getWidth() - 24),
                              std::max (0, mainButton.getHeight() - 24));
    remove.label->setBounds (mainLabel.getX() - 8 + d, mainLabel.getY(), mainLabel.getWidth(), mainLabel.getHeight());

    // A part keeps the size it was drawn at; where a band grows meanwhile, the panel's own
    // fills show beside it.
    const auto areas = getPartAreas();
    // A part without an image has a drawn size of zero and so gets empty bounds.
    for (size_t i = 0; i < slideParts.size(); ++i)
        slideParts[i]->setBounds (areas[i].withSize (slideParts[i]->drawnSize.x, slideParts[i]->drawnSize.y));
}

// The order is part of the contract: slideParts is indexed in step with it, and isOutsideTheBands
// tells the parts apart by their index.
std::array<juce::Rectangle<int>, 6> LibraryCreateEditLoad::getPartAreas() const
{
    return { header.getBounds(), leftColumn, topBand, middleArea, bottomBand, advancedColumn };
}

// Replaces areas of the panel by images for the length of a motion. Images from an earlier motion
// are released first, or they would be drawn into the new ones.
void LibraryCreateEditLoad::captureSlideParts (bool forAdvancedColumn)
{
    // Drawn as they stand once the motion has ended; the badge and the progress view stay live above them.
    releaseSlideParts();
    const auto cardShown = card != nullptr && card->isVisible();
    const auto progressShown = progressView.isVisible();
    // Hidden for the drawing, because both lie over the areas and would otherwise appear twice,
    // once in an image and once live.
    if (card != nullptr)
        card->setVisible (false);
    progressView.setVisible (false);
    // The motion being prepared is set to its end and the other one stays where it is, so the
    // images show contents at their final size.
    layOut (forAdvancedColumn ? showTween.getValue() : 1.0f, forAdvancedColumn ? 1.0f : advancedTween.getValue());

    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    const auto areas = getPartAreas();
    for (size_t i = 0; i < slideParts.size(); ++i)
    {
        auto& part = *slideParts[i];
        // An area reaching past the panel is skipped, since the snapshot is clipped to the panel
        // and would no longer match the drawn size. A closed advanced column, which starts at the
        // right edge, falls under this. When just the advanced column moves, the bands change
        // width and stay live.
        if (areas[i].isEmpty() || ! getLocalBounds().contains (areas[i]) || (forAdvancedColumn && ! isOutsideTheBands (i)))
            continue;
        // Drawn at the display's scale to stay sharp. RGB has no alpha channel, so painting the
        // image needs no blending.
        part.image = createComponentSnapshot (areas[i], true, scale).convertedToFormat (juce::Image::RGB);
        part.drawnSize = { areas[i].getWidth(), areas[i].getHeight() };
    }

    if (card != nullptr)
        card->setVisible (cardShown);
    progressView.setVisible (progressShown);

    // The order of these calls sets the stacking: images first, the card over them and the
    // progress view on top. Passing false leaves the keyboard focus where it is.
    for (auto& part : slideParts)
    {
        part->setVisible (part->image.isValid());
        part->toFront (false);
    }
    if (card != nullptr)
        card->toFront (false);
    progressView.toFront (false);
    resized();
}

void LibraryCreateEditLoad::releaseSlideParts()
{
    for (size_t i = 0; i < slideParts.size(); ++i)
        releaseSlidePart (i);
}

// Uncovers the live controls underneath and frees the image. Calling it for a part that has none
// does no harm.
void LibraryCreateEditLoad::releaseSlidePart (size_t index)
{
    auto& part = *slideParts[index];
    part.setVisible (false);
    part.image = {};
    part.drawnSize = {};
}

// These parts keep their size while the advanced column opens, so one image serves the whole
// motion. The top, middle and bottom bands narrow meanwhile, from 760 to 520 at a panel width of
// 1000.
bool LibraryCreateEditLoad::isOutsideTheBands (size_t part)
{
    return part == headerPart || part == leftColumnPart || part == advancedPart;
}

void LibraryCreateEditLoad::slideEnded()
{
    // The advanced column may still be moving on its own.
    for (size_t i = 0; i < slideParts.size(); ++i)
        if (! (advancedTween.isRunning() && isOutsideTheBands (i)))
            releaseSlidePart (i);
}

// If the panel itself is still sliding, the other images are needed until slideEnded releases
// them, so just the advanced column is freed.
void LibraryCreateEditLoad::advancedMotionEnded()
{
    if (showTween.isRunning())
        releaseSlidePart (advancedPart);
    else
        releaseSlideParts();
}

void LibraryCreateEditLoad::SlidePart::paint (juce::Graphics& g)
{
    // At a display scale of 1 the image matches the bounds and is copied without resampling. At a
    // scale of 2, a column 240 wide has an image of 480 pixels, which is fitted to the bounds.
    if (image.getBounds() == getLocalBounds())
        g.drawImageAt (image, 0, 0);
    else
        g.drawImage (image, getLocalBounds().toFloat());
}

// Fills the area with a fade between black at the given strength and nothing, running downwards if
// vertical and to the right otherwise. darkAtEnd puts the dark side at the bottom or right. The
// graphics state is saved, so the caller's fill survives.
void LibraryCreateEditLoad::paintEdgeShadow (juce::Graphics& g, juce::Rectangle<int> area, bool vertical,
                                             bool darkAtEnd, float strength) const
{
    const juce::Graphics::ScopedSaveState state (g);
    const auto dark = juce::Colours::black.withAlpha (alphaFromFraction (strength));
    const auto clear = juce::Colours::transparentBlack;
    const auto r = area.toFloat();
    const auto end = vertical ? r.getBottomLeft() : r.getTopRight();
    g.setGradientFill (juce::ColourGradient (darkAtEnd ? clear : dark, r.getTopLeft(), darkAtEnd ? dark : clear, end, false));
    g.fillRect (area);
}

void LibraryCreateEditLoad::paint (juce::Graphics& g)
{
    // The third colour is at the left, the first in the middle and the second at the right. The
    // coordinates come from the top band, but the strip on the bottom band has the same left edge
    // and width, so the colours line up.
    juce::ColourGradient gradient (colourTween3.getValue(), static_cast<float> (topBand.getX()), 0.0f,
                                   colourTween2.getValue(), static_cast<float> (topBand.getRight()), 0.0f, false);
    gradient.addColour (0.5, colourTween1.getValue());

    if (showTween.isRunning())
    {
        // The fading wash shows only between the sliding parts: blending it under their opaque
        // fills as well would double the work of every frame of the slide.
        const juce::Graphics::ScopedSaveState state (g);
        for (const auto& covered : { leftColumn, middleArea, bottomBand, advancedColumn })
            g.excludeClipRegion (covered);
        // The top band may be left out of the wash only if its gradient is opaque; otherwise the
        // wash has to show through it.
        if (colourTween1.getValue().isOpaque() && colourTween2.getValue().isOpaque() && colourTween3.getValue().isOpaque())
            g.excludeClipRegion (topBand);
        // The factor of 1.5 brings the wash to full strength after two thirds of the slide.
        g.fillAll (juce::Colour (style::colours::background::dark).withAlpha (alphaFromFraction (std::min (1.0f, 1.5f * showTween.getValue()))));
    }

    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (leftColumn);
    paintEdgeShadow (g, { leftColumn.getRight() - 20, leftColumn.getY(), 20, leftColumn.getHeight() }, false, true, 0.2f);

    g.setGradientFill (gradient);
    g.fillRect (topBand);

    g.setColour (juce::Colour (areaColour));
    g.fillRect (middleArea);
    paintEdgeShadow (g, middleArea.withHeight (20), true, false, 0.15f);

    g.setColour (juce::Colour (areaColour));
    g.fillRect (bottomBand);
    g.setGradientFill (gradient);
    g.fillRect (bottomBand.withHeight (6));
    // This shadow lies above the bottom band, on the middle area, so it has to be painted after
    // that area's fill.
    paintEdgeShadow (g, { bottomBand.getX(), bottomBand.getY() - 20, bottomBand.getWidth(), 20 }, true, true, 0.15f);

    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (advancedColumn);
    paintEdgeShadow (g, advancedColumn.withWidth (20), false, false, 0.2f);

    drawSeparatorUnder (g, header);
}
} // namespace view
