/*
 * Draws one map as a round badge and turns clicks on it into opening the map or calling the host.
 * Subscriptions to the map's values copy colours, acronym, name and loaded state into members and
 * ask for a repaint, while the progress is read afresh when needed. A hover tween supplies the
 * amount by which paint enlarges the circle and its text. resized works out the geometry that
 * paint uses, and it depends on the label's font and the scale, so these are set first. The map
 * may be null, and then the host supplies the texts.
 */
#include "LibraryElement.h"

#include "LibraryIcons.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/Settings.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <cmath>

namespace view
{
namespace
{
// Comes to 5, so a full change from 0 to 1 takes 0.2 of the tween's time unit, and one turned back
// halfway takes less.
constexpr float hoverSpeed = 1.0f / 0.2f;
constexpr float loadedRingThickness = 6.0f;
// 178 of 255, about 70 per cent opaque, so the percentage looks fainter than a finished map's
// acronym.
constexpr juce::uint8 percentageAlpha = 0xb2;
constexpr int editButtonSize = 32;

// The text is read as hexadecimal with alpha first: "ff336699" is opaque, whereas "336699" has
// alpha 0 and draws nothing. Text without hex digits gives 0, which is fully transparent.
juce::Colour parseColour (const juce::var& value)
{
    return juce::Colour (value.toString().getHexValue32());
}
} // namespace

LibraryElement::LibraryElement (model::LibraryElement* elementToShow, model::Application* applicationToUse)
    : element (elementToShow), application (applicationToUse)
{
    nameLabel.setFont (style::fonts::panel (labelFontHeight));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    nameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (style::colours::text::highlight));
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (style::colours::outline::normal));
    nameLabel.setJustificationType (juce::Justification::centred);
    // Clicks on the name pass through to the badge, so mouseUp handles them like clicks on the
    // circle.
    nameLabel.setInterceptsMouseClicks (false, false);

    if (element != nullptr)
        element->name.addCallback (
            subscriptions,
            [this] (juce::var& value)
            {
                nameLabel.setText (value.toString(), juce::dontSendNotification);
                setTitle (value.toString());
            },
            this);

    addAndMakeVisible (nameLabel);
    hover.setValue (0.0f);
    hoverDetector.addOnHoverChanged (subscriptions, [this] (bool hovered) { hoverChanged (hovered); });

    // Decided once, here: a later change of readOnly neither adds nor removes the button.
    if (element != nullptr && ! static_cast<bool> (element->readOnly.getValue()))
        createEditButton();

    // Comes after the button is made, so that its visibility is set together with the label's.
    setDisplayOnly (false);
    subscribeToElement();
}

LibraryElement::LibraryElement (juce::Colour first, juce::Colour second, juce::Colour third)
    : LibraryElement (nullptr, nullptr)
{
    // With no map there is nothing to subscribe to, so these colours stay as given and clicks go
    // to the host.
    colour1 = first;
    colour2 = second;
    colour3 = third;
}

// The callbacks capture `this`, so they are dropped before any member they use is destroyed.
LibraryElement::~LibraryElement() { subscriptions.clear(); }

void LibraryElement::createEditButton()
{
    editButton = std::make_unique<IconButton> (makeLibraryIcon (LibraryIcon::edit), "Edit Map");
    editButton->setTitle ("Edit Map");
    editButton->addOnClick (subscriptions,
                            [this] (bool clicked)
                            {
                                // Uses the same callback as the badge. For a finished map this is
                                // the way to reach the host, since a click on the badge itself
                                // opens the map.
                                if (clicked && onClick)
                                    onClick (*this);
                            });
    editButton->setToggleable (false);
    editButton->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    editButton->removeShadows();
    addAndMakeVisible (*editButton);
    // Starts hidden; hoverChanged shows it while the mouse is over the badge.
    editButton->setShown (false, true);
}

void LibraryElement::subscribeToElement()
{
    if (element == nullptr)
        return;

    // Builds one callback for each colour. The inner lambda holds a reference to the member passed
    // in, not to the local parameter, so it stays valid after this helper has returned.
    const auto colourSetter = [this] (juce::Colour& target)
    {
        return [this, &target] (juce::var& value)
        {
            target = parseColour (value);
            repaint();
        };
    };
    element->colour1.addCallback (subscriptions, colourSetter (colour1), this);
    element->colour2.addCallback (subscriptions, colourSetter (colour2), this);
    element->colour3.addCallback (subscriptions, colourSetter (colour3), this);
    element->acronym.addCallback (subscriptions, [this] (juce::var& value) { setCentreText (value.toString()); }, this);
    element->isLoaded.addCallback (subscriptions,
                                   [this] (juce::var& value)
                                   {
                                       isLoaded = static_cast<bool> (value);
                                       repaint();
                                   },
                                   this);
    // The value is not stored: getShownText reads it again during the repaint and changes from
    // percentage to acronym by itself at 1.
    element->analysisProgress.addCallback (subscriptions, [this] (juce::var&) { repaint(); }, this);
}

void LibraryElement::setCentreText (const juce::String& text)
{
    centreText = text;
    repaint();
}

// The font and the scale must both be set before resized, which reads the label's font height and
// multiplies the label band by the scale.
void LibraryElement::setScale (float newScale)
{
    nameLabel.setFont (style::fonts::panel (newScale * labelFontHeight));
    scale = newScale;
    resized();
}

void LibraryElement::setDisplayOnly (bool shouldBeDisplayOnly)
{
    displayOnly = shouldBeDisplayOnly;
    if (displayOnly)
    {
        // Drops any growth left from a hover that was under way when the badge became
        // display-only.
        hover.setValue (0.0f);
        repaint();
    }

    nameLabel.setVisible (! displayOnly);
    if (editButton != nullptr)
        editButton->setVisible (! displayOnly);
    // A display-only badge lets clicks through to what lies behind it. Child components may still
    // take clicks, but the label and the edit button have just been hidden.
    setInterceptsMouseClicks (! displayOnly, true);
}

bool LibraryElement::isBeingBuilt() const
{
    // Also true for a map whose analysis has not begun, which therefore shows "0%". A display-only
    // badge is never treated as being built and keeps its acronym.
    return element != nullptr && ! displayOnly && static_cast<double> (element->analysisProgress.getValue()) < 1.0;
}

juce::String LibraryElement::getShownText() const
{
    if (! isBeingBuilt())
        return centreText;

    // Truncated, so that a map is never shown as 100% before it is complete.
    const auto progress = static_cast<double> (element->analysisProgress.getValue());
    // For example, 0.996 gives 99.6 and shows "99%", where rounding would give "100%".
    return juce::String (static_cast<int> (progress * 100.0)) + "%";
}

void LibraryElement::hoverChanged (bool hovered)
{
    hover.animateToAtSpeed (hovered ? 1.0f : 0.0f, hoverSpeed,
                            [this] (float& amount)
                            {
                                // Blends from the normal to the highlighted text colour as the
                                // tween runs. A display-only badge keeps the normal colour even if
                                // a hover is reported.
                                const auto colour = displayOnly ? juce::Colour (style::colours::text::primary)
                                                                : juce::Colour (style::colours::text::primary).interpolatedWith (juce::Colour (style::colours::text::highlight), amount);
                                nameLabel.setColour (juce::Label::textColourId, colour);
                                repaint();
                            });

    if (editButton != nullptr)
        editButton->setShown (hovered, false);
}

void LibraryElement::mouseUp (const juce::MouseEvent& event)
{
    // The grid scrolls by dragging; the release that ends a scroll is no click.
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    // Only exactly 1 counts as finished. An unfinished map, or a badge without one, falls through
    // to the host's callback.
    if (element != nullptr && static_cast<double> (element->analysisProgress.getValue()) == 1.0)
    {
        openMap();
        return;
    }

    if (onClick)
        onClick (*this);
}

void LibraryElement::openMap()
{
    if (application == nullptr)
        return;

    // The badge is not given the settings, so it finds them through the application's parent
    // group. If that is not a Core, or holds no Settings, the click has no effect.
    auto* core = dynamic_cast<model::Core*> (application->getParentGroup());
    auto* settings = core != nullptr ? core->getChildOfType<model::Settings>() : nullptr;
    if (settings == nullptr)
        return;

    const auto opened = model::Library::openMapFile (element->getResourcePath(), application, settings);
    if (opened.wasOk())
    {
        // The browser panel closes only after the map has opened; on failure it stays, with the
        // error on top.
        application->showMapBrowserPanel.setValue (false, this);
        return;
    }

    // A map that does not open must say why; the badge itself stays as it was.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (opened.getErrorMessage());
}

void LibraryElement::paint (juce::Graphics& g)
{
    // The circle grows by up to `margin` on each side. With a margin of 5, a circle 115 wide at
    // rest is 125 wide at full hover, which fills the square that resized laid out.
    const auto amount = displayOnly ? 0.0f : hover.getValue();
    const auto growth = static_cast<float> (margin) * amount;
    const auto rest = circleBounds.toFloat();
    const juce::Rectangle<float> circle (rest.getX() - growth, rest.getY() - growth,
                                         std::max (0.0f, rest.getWidth() + 2.0f * growth),
                                         std::max (0.0f, rest.getHeight() + 2.0f * growth));

    {
        const juce::Graphics::ScopedSaveState state (g);
        // The gradients are anchored to the circle at rest, so the colours do not shift as it
        // grows. The second fill lays colour3 over the first and fades it out towards the bottom
        // right.
        g.setGradientFill (juce::ColourGradient (colour1, rest.getBottomLeft(), colour2, rest.getTopRight(), false));
        g.fillEllipse (circle);
        g.setGradientFill (juce::ColourGradient (colour3, rest.getTopLeft(), juce::Colour (0x00ffffff),
                                                 rest.getBottomRight(), false));
        g.fillEllipse (circle);
    }

    if (isLoaded)
    {
        // A stroke is centred on its outline, so the ellipse is drawn 3 in from the edge and the
        // ring, 6 thick, ends exactly at the circle's rim.
        const auto ring = circle.reduced (loadedRingThickness / 2.0f);
        g.setColour (juce::Colour (style::colours::text::highlight));
        g.drawEllipse (ring.getX(), ring.getY(), std::max (0.0f, ring.getWidth()), std::max (0.0f, ring.getHeight()),
                       loadedRingThickness);
    }

    auto colour = juce::Colour (style::colours::background::field);
    if (isBeingBuilt())
        colour = colour.withAlpha (percentageAlpha);

    // Works on a copy, so the growth starts from the resting size in every paint instead of adding
    // up.
    auto font = centreFont;
    if (amount != 0.0f)
        font.setHeight (centreFont.getHeight() + static_cast<float> (margin) * amount);

    g.setColour (colour);
    g.setFont (font);
    g.drawText (getShownText(), circle, juce::Justification::centred, false);
}

void LibraryElement::resized()
{
    // The label goes into the strip at the bottom and the rest of the height becomes a square. A
    // badge of 200 by 150 at scale 1 with a 25 high font has a strip from 125 to 150, a square of
    // 125 at x 37, and a circle of 115 at (42, 5).
    const auto width = getWidth();
    const auto height = getHeight();
    const auto band = static_cast<int> (static_cast<float> (labelBandHeight) * scale);
    const auto stripTop = height - band + 10;
    const auto stripHeight = std::max (0, band - 10);
    const auto fontHeight = static_cast<int> (nameLabel.getFont().getHeight());
    nameLabel.setBounds (0, stripTop + (stripHeight - fontHeight) / 2, width, fontHeight);

    const auto side = height - nameLabel.getHeight();
    // The side comes from the height alone. If the label is taller than the badge it turns
    // negative: height 15 with a font of 25 gives -10, the square's y becomes 5, and the circle is
    // held at size 0.
    squareBounds = { (width - side) / 2, std::max (0, -side) / 2, side, side };
    circleBounds = { squareBounds.getX() + margin, squareBounds.getY() + margin, std::max (0, side - 2 * margin),
                     std::max (0, side - 2 * margin) };
    // The text in the circle is half the side high, 62.5 for a side of 125, so it follows the
    // badge's size.
    centreFont = style::fonts::heavy (static_cast<float> (side) * 0.5f);

    // Sits in the top right corner of the square, at x 130 in the example above. Badges that are
    // read-only or have no map have no button to place.
    if (editButton != nullptr)
        editButton->setBounds (squareBounds.getX() + side - editButtonSize, squareBounds.getY(), editButtonSize,
                               editButtonSize);
}
} // namespace view
