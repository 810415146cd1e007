/*
 * Draws a header bar with a title and, below it, one content component that a click on the header
 * reveals or hides. The tween's value is the openness, from 0 for closed to 1 for open, and both
 * the view's height and the chevron's angle derive from it. The content chooses its own height
 * unless the view is set to fill; resized reads that height back, and a component listener picks
 * up later changes. Wherever the view sets its own bounds it passes a width of 1, so the real
 * width has to come from whoever lays it out.
 */
#include "AccordionCollapsableView.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float titleHeight = 14.0f;
constexpr float headerCorner = 3.0f;

juce::Colour scaled (juce::Colour c, float factor)
{
    // The cast cuts off the fraction, so 100 becomes 83 at a factor of 0.8333333. The factor must
    // not exceed 1, or a channel could overflow its 8 bits.
    const auto channel = [factor] (juce::uint8 v) { return (juce::uint8) ((float) v * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

AccordionCollapsableView::AccordionCollapsableView (const juce::String& titleToUse) : title (titleToUse)
{
    headerColour = scaled (juce::Colour (style::colours::panel::header), 0.8333333f);
    textColour = juce::Colour (style::colours::text::primary);
    titleFont = style::fonts::panel (titleHeight);
    chevronPath = makeChevronPath();
    tween.setValue (0.0f);
    // Obliges paint to cover the whole area, which its opening fill does.
    setOpaque (true);
    setTitle (title);
    setBounds (getX(), getY(), 1, headerHeight);
}

AccordionCollapsableView::~AccordionCollapsableView()
{
    // The content must not report to this view while it is being destroyed.
    if (content != nullptr)
        content->removeComponentListener (this);
}

juce::Path AccordionCollapsableView::makeChevronPath()
{
    // A triangle pointing up, around the origin and less than one unit in size, so that paint can
    // rotate it in place and scale it by the chevron area's width.
    juce::Path path;
    path.startNewSubPath (0.0f, -0.2f);
    path.lineTo (0.25f, 0.2f);
    path.lineTo (0.0f, 0.2f);
    path.lineTo (-0.25f, 0.2f);
    path.closeSubPath();
    return path;
}

void AccordionCollapsableView::setContent (juce::Component* newContent)
{
    // Detached first, because the reset gives up the old content.
    if (content != nullptr)
        content->removeComponentListener (this);

    content.reset (newContent);
    if (content == nullptr)
        return;

    addAndMakeVisible (*content);
    resized();
    // Listening starts after the first layout, so it only reports later changes.
    content->addComponentListener (this);
}

void AccordionCollapsableView::setOpen (bool shouldBeOpen)
{
    if (shouldBeOpen == open || ! collapsible)
        return;

    open = shouldBeOpen;
    // Each step reads the content's height afresh: with 200 of content at 0.5 the view is 100 plus
    // the header high. A change of size during the animation is therefore followed.
    tween.animateToAtSpeed (open ? 1.0f : 0.0f, openSpeed,
                            [this] (float& openness)
                            {
                                setBounds (getX(), getY(), 1,
                                           (int) ((float) contentBounds.getHeight() * openness) + headerHeight);
                                repaint();
                            });
}

void AccordionCollapsableView::setAlwaysOpen()
{
    if (! collapsible)
        return;

    // Opening has to come first, since setOpen does nothing once collapsible is false.
    if (! open)
        setOpen (true);
    collapsible = false;
    repaint();
}

void AccordionCollapsableView::setFillsHeight()
{
    fillsHeight = true;
    resized();
}

void AccordionCollapsableView::setTitleJustification (juce::Justification justification)
{
    if (justification == titleJustification)
        return;
    titleJustification = justification;
    repaint();
}

void AccordionCollapsableView::resized()
{
    header = { 0, 0, getWidth(), headerHeight };
    chevronArea = { 4, header.getY() + 1, juce::jmax (header.getHeight() - 2, 0), juce::jmax (header.getHeight() - 2, 0) };

    if (content == nullptr)
    {
        contentBounds = {};
        return;
    }

    // setBounds calls the listener at once, and without this flag componentMovedOrResized would
    // resize the view in the middle of its own layout.
    layingOut = true;
    if (fillsHeight)
        content->setBounds (0, headerHeight, getWidth(), juce::jmax (getHeight() - headerHeight, 0));
    else
        content->setBounds (0, headerHeight, getWidth(), 1);
    layingOut = false;
    // Read back rather than assumed: the height of 1 is only a starting value, and the content may
    // have set its own height while being resized.
    contentBounds = content->getBounds();
}

void AccordionCollapsableView::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || layingOut || &component != content.get())
        return;

    contentBounds = content->getBounds();
    // Uses the current openness rather than the open flag, so a half opened view keeps its
    // proportion and a closed one stays at header height.
    const auto target = (int) ((float) contentBounds.getHeight() * tween.getValue()) + headerHeight;
    // Setting bounds leads back into resized, so it is done only when the height really differs.
    if (getHeight() != target)
        setBounds (getX(), getY(), 1, target);
}

void AccordionCollapsableView::mouseDown (const juce::MouseEvent& event)
{
    // Clicks below the header are left alone, and a view that is always open does not react at
    // all.
    if (collapsible && header.contains (event.getPosition()))
        setOpen (! open);
}

void AccordionCollapsableView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));

    g.setColour (headerColour);
    g.fillRoundedRectangle ((float) header.getX() + 1.0f, (float) header.getY() + 1.0f,
                            (float) juce::jmax (header.getWidth() - 2, 0), (float) juce::jmax (header.getHeight() - 2, 0),
                            headerCorner);

    g.setColour (textColour);
    if (collapsible)
    {
        // The triangle points right at openness 0, after a quarter turn, and down at 1, after a
        // half turn.
        chevronTransform = juce::AffineTransform::rotation (tween.getValue() * juce::MathConstants<float>::halfPi
                                                            + juce::MathConstants<float>::halfPi)
                               .scaled ((float) chevronArea.getWidth())
                               .translated (chevronArea.toFloat().getCentre());
        g.fillPath (chevronPath, chevronTransform);
    }

    // Applied at both ends, so a centred title stays in the middle of the header. With a chevron
    // area 22 wide at x 4, the inset is 30 with the chevron and 15 without.
    const auto inset = collapsible ? chevronArea.getWidth() + 2 * chevronArea.getX()
                                   : chevronArea.getX() + chevronArea.getWidth() / 2;
    g.setFont (titleFont);
    g.drawFittedText (title, { header.getX() + inset, header.getY(), juce::jmax (header.getWidth() - 2 * inset, 0),
                               juce::jmax (header.getHeight(), 0) },
                      titleJustification, 1);
}
} // namespace view
