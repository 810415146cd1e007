/*
 * Draws a selector and runs the life of its sliding list. A click reaches mouseUp, which calls
 * showPopup; that creates the list, hands it to the pop-up manager and animates one open amount
 * that moves both the list and the arrow. The list reports a picked id, or -1 for a press
 * elsewhere, to choose, which updates the selection and animates back to zero, where closePopup
 * takes the list down. The list reads the owner's item vector through a pointer, so clear closes
 * the list before it empties the vector.
 */
#include "DropDownSelect.h"

#include "view/GlobalPopupManager.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float cornerSize = 3.0f;
constexpr float textSize = 16.0f;
constexpr float hoverBrighten = 0.03f;
constexpr juce::uint8 separatorAlpha = 0x4c;
constexpr juce::uint8 multipleBarAlpha = 0xb2;
constexpr int textInset = 10;
} // namespace

//==============================================================================
DropDownSelect::DropDownList::DropDownList (DropDownSelect& ownerToUse, const std::vector<Item>* itemsToShow,
                                            std::function<void (int)> chosen,
                                            const std::unordered_map<int, juce::String>& tooltipsToUse)
    : owner (ownerToUse), font (ownerToUse.getFont()), items (itemsToShow), onChosen (std::move (chosen)),
      tooltips (tooltipsToUse)
{
    // The height is fixed here from the item count, so three items give 78 pixels; opening and
    // closing change only what paint draws inside it.
    setSize (getWidth(), (int) items->size() * rowHeight);
    // The subscription repaints the selected row when the choice changes while the list is
    // showing.
    owner.addOnChange (handles, [this] (int) { repaint(); }, this);
    startTimer (outsideClickDelayMs);
}

DropDownSelect::DropDownList::~DropDownList()
{
    stopTimer();
    stopOutsideClickWatch();
}

// Runs once the timer fires, or earlier if called directly. Stopping the timer first makes it a
// single shot, and the flag keeps the listener from being registered twice.
void DropDownSelect::DropDownList::beginOutsideClickWatch()
{
    stopTimer();
    if (listeningGlobally)
        return;

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    listeningGlobally = true;
}

void DropDownSelect::DropDownList::stopOutsideClickWatch()
{
    if (! listeningGlobally)
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    listeningGlobally = false;
}

// Floor matters above the list: y = -1 gives row -1, where integer division would give 0 and hit
// the first item. Callers check the range, since the result can also lie past the last row.
int DropDownSelect::DropDownList::rowAt (int y) const noexcept
{
    return (int) std::floor ((float) y / (float) rowHeight);
}

void DropDownSelect::DropDownList::mouseMove (const juce::MouseEvent& event)
{
    // While the global watch is on, moves over other components arrive here too. They only reset
    // the tooltip, once, and leave the highlight alone.
    if (event.eventComponent != this)
    {
        if (tooltipRow != std::numeric_limits<int>::min())
        {
            tooltipRow = std::numeric_limits<int>::min();
            setTooltip (juce::String());
        }
        return;
    }

    mousePosition = event.getPosition();
    const auto row = rowAt (mousePosition.y);
    // The text is looked up only when the row changes. A row outside the items, or an item without
    // a tooltip, ends up with an empty string.
    if (row != tooltipRow)
    {
        tooltipRow = row;
        juce::String text;
        if (juce::isPositiveAndBelow (row, (int) items->size()))
            if (const auto found = tooltips.find ((*items)[(size_t) row].id); found != tooltips.end())
                text = found->second;
        setTooltip (text);
    }
    repaint();
}

void DropDownSelect::DropDownList::mouseExit (const juce::MouseEvent& event)
{
    // With the global watch on, the exit may belong to another component, so the position is
    // converted to this list's coordinates and ignored if it is still inside.
    const auto position = event.getEventRelativeTo (this).getPosition();
    if (! getLocalBounds().contains (position))
    {
        // Far enough outside to match no item: y = -1000 gives row -39.
        mousePosition = { -1000, -1000 };
        repaint();
    }
}

void DropDownSelect::DropDownList::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
    {
        isPressed = true;
    }
    else if (event.eventComponent != &owner)
    {
        // The watch ends before the callback, so further presses elsewhere do not ask for the same
        // close again.
        stopOutsideClickWatch();
        onChosen (-1);
    }
    repaint();
}

void DropDownSelect::DropDownList::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;

    // Takes the row from the position mouseMove stored, which is the one paint highlights, rather
    // than from the release point.
    const auto row = rowAt (mousePosition.y);
    auto chosenId = std::optional<int>();

    if (juce::isPositiveAndBelow (row, (int) items->size()))
        if (const auto& item = (*items)[(size_t) row]; item.enabled && item.id != separatorId)
            chosenId = item.id;

    isPressed = false;
    repaint();

    // A release on a disabled item, a separator or below the rows keeps the outside-click
    // watch, so a press elsewhere still closes the list.
    if (chosenId.has_value())
    {
        stopOutsideClickWatch();
        onChosen (*chosenId);
    }
}

void DropDownSelect::DropDownList::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto full = (int) items->size() * rowHeight;
    // The part of the full height now visible: four items make 104 pixels, so an open amount of
    // 0.5 shows 52.
    const auto shown = (int) ((float) full * openAmount);
    const auto downward = owner.opensDownward != 0;
    const auto w = getWidth();

    // A list below the selector grows from its top edge; one above it grows from its bottom edge,
    // so it always starts at the side touching the selector.
    const auto background = downward ? juce::Rectangle<int> (0, 0, w, juce::jmax (shown, 0))
                                     : juce::Rectangle<int> (0, full - shown, w, shown);
    g.setColour (juce::Colour (style::colours::background::field));
    g.fillRoundedRectangle (background.toFloat(), cornerSize);
    g.setColour (juce::Colour (style::colours::outline::normal));
    g.drawRoundedRectangle (background.translated (1, 1)
                                .withSize (juce::jmax (background.getWidth() - 2, 0),
                                           juce::jmax (background.getHeight() - 2, 0))
                                .toFloat(),
                            cornerSize, 1.0f);

    // Shifts the rows so they slide along with the background. With 104 full and 52 shown, a
    // downward list starts at -52 and shows its last two rows, while an upward list starts at 52
    // and shows its first two. The component's bounds clip the rest.
    const auto offset = downward ? shown - full : full - shown;
    const auto selectedId = owner.getSelectedId();
    const auto hoveredRow = rowAt (mousePosition.y);
    const auto text = juce::Colour (style::colours::text::primary);
    const auto outline = juce::Colour (style::colours::outline::normal);
    g.setFont (font);

    for (int i = 0; i < (int) items->size(); ++i)
    {
        const auto& item = (*items)[(size_t) i];
        const auto y = offset + i * rowHeight;
        const auto a = item.enabled ? 1.0f : 0.3f;
        const auto textArea = juce::Rectangle<int> (textInset, y, juce::jmax (w - textInset, 0), rowHeight);

        if (item.id == separatorId)
        {
            g.setColour (text.withAlpha (separatorAlpha));
            // The line takes 94 percent of the width, centred: at 200 pixels it is 188 wide and
            // starts at x = 6.
            const auto lineWidth = (int) ((float) w * 0.94f);
            g.fillRect ((w - lineWidth) / 2, y + (rowHeight - 2) / 2, lineWidth, 2);
            continue;
        }

        // The selected row is finished here, so it shows no hover or press effect. If it is
        // disabled it loses its filled bar but keeps its text.
        if (item.id == selectedId)
        {
            if (item.enabled)
            {
                g.setColour (text);
                g.fillRoundedRectangle (juce::Rectangle<int> (0, y, w, rowHeight).toFloat(), cornerSize);
            }
            g.setColour (outline.darker (0.2f));
            g.drawFittedText (item.text, textArea, juce::Justification::centredLeft, 1, 0.0f);
            continue;
        }

        const auto hovered = hoveredRow == i;
        // Pressing swaps the two colours: the row fills with the text colour and the words take
        // the outline colour. A disabled row gets no fill.
        const auto base = (hovered && isPressed ? outline : text).withAlpha (a);
        if (hovered && item.enabled)
        {
            g.setColour (isPressed ? text : outline.darker (0.4f));
            g.fillRoundedRectangle (juce::Rectangle<int> (0, y, w, rowHeight).toFloat(), cornerSize);
            g.setColour (base.brighter (style->highlightAmount));
        }
        else
        {
            g.setColour (base);
        }
        g.drawFittedText (item.text, textArea, juce::Justification::centredLeft, 1, 0.0f);
    }
}

//==============================================================================
DropDownSelect::DropDownSelect (int opensDownwardToUse, int lookToUse, const juce::String& tooltip)
    : TooltipSource (tooltip), opensDownward (opensDownwardToUse), look (lookToUse)
{
    font = Style::getInstance()->getFont (textSize);
    setRepaintsOnMouseActivity (true);
    openTween.setValue (0.0f);
    setTitle (tooltip);
}

// The animation is stopped first, so no step runs on a selector that is being destroyed, and then
// the list is taken down at once.
DropDownSelect::~DropDownSelect()
{
    openTween.stop();
    openTween.setValue (0.0f);
    hidePopup (true);
}

// Ids should be unique apart from separatorId, because lookups return the first match and tooltips
// are stored per id. An id of -1 cannot be picked from the list, as choose reads it as no choice.
void DropDownSelect::addItem (const juce::String& text, int id, const juce::String& tooltip)
{
    items.push_back ({ text, id, true });
    if (tooltip.isNotEmpty())
        itemTooltips[id] = tooltip;
}

void DropDownSelect::addItems (std::vector<std::pair<juce::String, int>> newItems)
{
    for (auto& [text, id] : newItems)
        addItem (text, id);
}

void DropDownSelect::clear()
{
    // The open list points into the item vector and was sized for its old count, so it has to
    // leave before the items do.
    hidePopup (true);
    items.clear();
    selectedIndex = -1;
    repaint();
}

// Accepts -1 for no selection; anything else out of range also clears it, but without notifying.
// Listeners receive the id rather than the index, and -1 when nothing is selected. Disabled items
// and separators are not refused here, only in the list's mouseUp.
void DropDownSelect::setSelectedIndex (int index, bool notify)
{
    if (index < -1 || index >= (int) items.size())
    {
        selectedIndex = -1;
        return;
    }

    selectedIndex = index;
    if (notify)
        onChange.call (getSelectedId(), &ownerTag);
    repaint();
}

int DropDownSelect::indexOfId (int id) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return (int) i;
    // Differs from -1, which is a valid index meaning no selection. Callers test for zero or more,
    // so an unknown id changes nothing.
    return -2;
}

void DropDownSelect::setSelectedId (int id, bool notify)
{
    if (const auto index = indexOfId (id); index >= 0)
        setSelectedIndex (index, notify);
}

int DropDownSelect::getSelectedId() const noexcept
{
    return juce::isPositiveAndBelow (selectedIndex, (int) items.size()) ? items[(size_t) selectedIndex].id : -1;
}

void DropDownSelect::setItemEnabled (int id, bool enabled)
{
    if (const auto index = indexOfId (id); index >= 0)
        items[(size_t) index].enabled = enabled;
    if (popup != nullptr)
        popup->repaint();
}

void DropDownSelect::setShowMultiple (bool shouldShowMultiple)
{
    if (shouldShowMultiple == showMultiple)
        return;
    showMultiple = shouldShowMultiple;
    repaint();
}

void DropDownSelect::setOpensDownward (int value)
{
    // Both the list's placement and its slide direction depend on this value, so an open list is
    // closed without animation before it changes.
    hidePopup (true);
    opensDownward = value;
    repaint();
}

void DropDownSelect::setPopupOffsetAndWidth (int x, int width)
{
    popupOffsetX = x;
    popupWidth = width;
    // An open list is moved straight away; otherwise the new values are used the next time one is
    // shown.
    if (popup != nullptr)
        if (auto* manager = GlobalPopupManager::findInParents (this))
            manager->updatePopupPlacement (popup.get());
}

void DropDownSelect::addOnChange (data::CallbackHandles& handles, std::function<void (int)> callback,
                                  const void* owner)
{
    onChange.addToHandleList (handles, std::move (callback), owner);
}

// Builds the list's rectangle relative to this selector and converts it for the manager. Above the
// selector, y is minus the list height: three items give -78, so the list's bottom edge meets the
// selector's top.
juce::Rectangle<int> DropDownSelect::popupPlacement()
{
    const auto listHeight = popup != nullptr ? popup->getHeight() : 0;
    const auto area = juce::Rectangle<int> (popupOffsetX, opensDownward != 0 ? getHeight() : -listHeight,
                                            popupWidth == -1 ? getWidth() : popupWidth, listHeight);
    juce::Rectangle<int> result;
    GlobalPopupManager::toManagerCoordinates (area, this, result);
    return result;
}

void DropDownSelect::animateOpenAmount (float target, bool closeWhenDone)
{
    // Each step passes the amount to the list, if there is one, and repaints the selector too,
    // because its arrow or bars follow the same value.
    const auto step = [this] (float& amount)
    {
        if (popup != nullptr)
        {
            popup->setOpenAmount (amount);
            popup->repaint();
        }
        repaint();
    };

    if (closeWhenDone)
        openTween.animateToAtSpeed (target, openSpeed, step, [this] (float&) { closePopup(); });
    else
        openTween.animateToAtSpeed (target, openSpeed, step);
}

void DropDownSelect::showPopup()
{
    isOpen = true;
    // Zero means fully closed, so a new list is built. If a closing slide is still under way, its
    // list is kept and simply slides open again.
    if (openTween.getValue() == 0.0f)
    {
        if (auto* manager = GlobalPopupManager::findInParents (this))
        {
            closePopup();
            // The pointer is stored before the manager is called, because popupPlacement reads the
            // list's height from it.
            popup = std::make_unique<DropDownList> (*this, &items, [this] (int id) { choose (id); }, itemTooltips);
            manager->showPopup (popup.get(), this, [this] { return popupPlacement(); });
        }
    }

    animateOpenAmount (1.0f, false);
}

// Receives every result from the list. An id of -1 skips the selection, but the list closes in
// either case.
void DropDownSelect::choose (int id)
{
    if (id != -1)
        if (const auto index = indexOfId (id); index >= 0)
            setSelectedIndex (index, true);

    isOpen = false;
    animateOpenAmount (0.0f, true);
}

void DropDownSelect::hidePopup (bool immediately)
{
    isOpen = false;
    if (! immediately)
    {
        animateOpenAmount (0.0f, true);
        return;
    }

    openTween.setValue (0.0f);
    closePopup();
}

void DropDownSelect::closePopup()
{
    // Makes repeated calls harmless, as hiding, reopening and the end of the animation can each
    // lead here.
    if (popup == nullptr)
        return;

    if (auto* manager = GlobalPopupManager::findInParents (this))
        manager->removePopup (popup.get());

    // The list may be closing from inside its own mouse handler: it leaves the screen now
    // and is deleted once that handler has returned.
    std::shared_ptr<DropDownList> leaving (popup.release());
    if (auto* parent = leaving->getParentComponent())
        parent->removeChildComponent (leaving.get());
    leaving->setVisible (false);
    juce::MessageManager::callAsync ([leaving] {});
}

void DropDownSelect::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // The flag drops as soon as closing begins, so a click during the closing slide opens the list
    // again.
    if (isOpen)
    {
        hidePopup (false);
        return;
    }

    showPopup();
}

// Runs for enabling as well as disabling, and slides the list shut in both cases.
void DropDownSelect::enablementChanged()
{
    isOpen = false;
    animateOpenAmount (0.0f, true);
}

// Look 0 is the box and look 1 the tab; any other value draws nothing.
void DropDownSelect::paint (juce::Graphics& g)
{
    if (look == 0)
        paintBox (g);
    else if (look == 1)
        paintTab (g);
}

void DropDownSelect::paintBox (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto enabled = isEnabled();
    const auto alpha = enabled ? 1.0f : style->disabledAlpha;
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) (juce::jmax (h - 2, 0) - 1));

    juce::Path box;
    box.addRoundedRectangle (r, cornerSize);
    if (style->drawShadows)
        style->getDropShadow (1.0f).drawForPath (g, box);

    g.setColour (juce::Colour (style::colours::outline::normal).withMultipliedAlpha (alpha));
    g.strokePath (box, juce::PathStrokeType (1.0f));
    auto fill = juce::Colour (style::colours::background::field);
    if (enabled && isMouseOver (true))
        fill = fill.brighter (hoverBrighten);
    g.setColour (fill.withMultipliedAlpha (alpha));
    // Filling after the stroke covers the inner half of the outline.
    g.fillPath (box);

    const auto v = openTween.getValue();
    // Moves the arrow's side points from 0.2 when closed, through 0 halfway, to -0.2 when open.
    // The triangle thus points up, flattens into a diamond and ends pointing down.
    const auto t = ((1.0f - v) * 2.0f - 1.0f) * 0.2f;
    juce::Path arrow;
    arrow.startNewSubPath (0.0f, -0.2f);
    arrow.lineTo (0.25f, t);
    arrow.lineTo (0.0f, 0.2f);
    arrow.lineTo (-0.25f, t);
    arrow.closeSubPath();
    auto transform = juce::AffineTransform();
    // A list opening downward turns the arrow half a circle, so it points down when closed and up
    // when open.
    if (opensDownward == 1)
        transform = transform.rotated (juce::MathConstants<float>::pi);
    // The arrow is defined in fractions of the height and centred in the square at the right end.
    // At a height of 30 it is 15 wide and sits 15 pixels from the right edge.
    transform = transform.scaled ((float) h).translated ((float) w - (float) h * 0.5f, (float) h * 0.5f);
    const auto textColour = juce::Colour (style::colours::text::primary).withMultipliedAlpha (alpha);
    g.setColour (textColour);
    g.fillPath (arrow, transform);

    // Keeps the text clear of the arrow's square: width 150 and height 30 leave 110 pixels after
    // the inset.
    const auto tw = juce::jmax (juce::jmax (w - h, 0) - textInset, 0);
    // The bar replaces the text only in the drawing; the selected index stays as it was.
    if (showMultiple)
    {
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (multipleBarAlpha).withMultipliedAlpha (alpha));
        g.fillRoundedRectangle ((float) textInset, (float) ((h - 3) / 2), (float) tw, 3.0f, 1.0f);
    }
    else if (juce::isPositiveAndBelow (selectedIndex, (int) items.size()))
    {
        g.setFont (font);
        g.drawFittedText (items[(size_t) selectedIndex].text, { textInset, 0, tw, h }, juce::Justification::centredLeft,
                          1, 0.0f);
    }
}

void DropDownSelect::paintTab (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto enabled = isEnabled();
    const auto alpha = enabled ? 1.0f : style->disabledAlpha;

    juce::Path tab;
    // Starts one width to the left of the component, so the left corners are clipped and only the
    // right end looks rounded.
    tab.addRoundedRectangle (juce::Rectangle<float> ((float) -w, 1.0f, (float) (2 * w - 1), (float) (h - 3)),
                             (float) h * 0.5f);
    if (style->drawShadows)
        style->getDropShadow (1.0f).drawForPath (g, tab);

    auto fill = juce::Colour (style::colours::outline::normal);
    if (enabled && isMouseOver (true))
        fill = fill.brighter (hoverBrighten);
    g.setColour (fill.withMultipliedAlpha (alpha));
    g.fillPath (tab);

    const auto v = openTween.getValue();
    // The outer bars move apart as the list opens, from 0.15 to 0.25 of the height: at 40 pixels,
    // from 6 to 10 either side of the middle one.
    const auto spread = (v * 0.1f + 0.15f) * (float) h;
    const auto barWidth = juce::roundToInt ((float) w * 0.5f);
    const auto x = juce::roundToInt ((float) w * 0.15f);
    g.setColour (juce::Colour (style::colours::text::primary).withMultipliedAlpha (alpha));
    g.fillRect (x, juce::roundToInt ((float) h * 0.5f - 1.0f), barWidth, 2);
    g.fillRect (x, juce::roundToInt ((float) h * 0.5f - spread - 1.0f), barWidth, 2);
    g.fillRect (x, juce::roundToInt ((float) h * 0.5f + spread - 1.0f), barWidth, 2);
}
} // namespace view
