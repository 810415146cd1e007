/*
 * Lays out one icon per content type in a row and turns mouse positions into indexes in that row.
 * Moving the mouse changes the hovered index and lays the icons out anew, while a press changes
 * the selected index, calls the listeners and repaints. Positions and sizes are worked out from
 * cellSize, which follows the component's height, so the height has to be set before the preferred
 * width means anything.
 */
#include "view/browser/BrowserContentTypeChooser.h"

namespace view
{
namespace
{
constexpr juce::uint32 selectionFrameColour = 0xffffffff;
constexpr juce::uint8 selectionFrameAlpha = 0x80;
constexpr float dimmedAlpha = 0.5f;
} // namespace

BrowserContentTypeChooser::BrowserContentTypeChooser() = default;
BrowserContentTypeChooser::~BrowserContentTypeChooser() = default;

void BrowserContentTypeChooser::addType (const juce::String& type, const juce::Image& image)
{
    auto component = std::make_unique<juce::ImageComponent>();
    if (image.isValid())
        component->setImage (image);
    component->setImagePlacement (juce::RectanglePlacement::fillDestination);
    // The strip finds the icon from the mouse position, so it must get the events itself; an icon
    // that took them would cut off hovering and pressing.
    component->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*component);
    entries.push_back ({ type, std::move (component) });

    cellSize = getHeight();
    if (getWidth() != 0 && getHeight() != 0)
        layOut();
}

// Changes the selection without calling the listeners. The first entry with the name wins, and an
// unknown name leaves the selection as it was.
void BrowserContentTypeChooser::setSelectedType (const juce::String& type)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].type == type)
        {
            selectedIndex = (int) i;
            repaint();
            return;
        }
    }
}

int BrowserContentTypeChooser::getTypeIndexAt (int x, int y) const
{
    if (entries.empty() || ! getLocalBounds().contains (x, y) || cellSize == 0)
        return -1;
    // The gap counts towards the icon on its left: with cells of 30 and a spacing of 4, x = 33
    // gives 0 and x = 34 gives 1.
    const auto index = x / (cellSize + spacing);
    return index < (int) entries.size() ? index : -1;
}

int BrowserContentTypeChooser::getPreferredWidth() const
{
    return (cellSize + spacing) * (int) entries.size();
}

void BrowserContentTypeChooser::addTypeChosenListener (data::CallbackHandles& handles, std::function<void (juce::String&)> callback,
                                                       const void* owner)
{
    onTypeChosen.addToHandleList (handles, std::move (callback), owner);
}

juce::ImageComponent* BrowserContentTypeChooser::getEntryImage (int index) const
{
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? entries[(size_t) index].image.get() : nullptr;
}

void BrowserContentTypeChooser::layOut()
{
    const auto s = cellSize;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto hovered = (int) i == hoveredIndex ? 1 : 0;
        // A resting icon leaves 2 pixels free on each side and a hovered one fills its cell: in a
        // cell of 30, a side of 26 at x = 2 against 30 at x = 0.
        const auto side = juce::jmax (0, (s >= 5 ? s - 4 : 0) + 4 * hovered);
        const auto x = (int) i * (s + spacing) + 2 - 2 * hovered;
        const auto y = 2 - 2 * hovered;
        auto& image = *entries[i].image;
        image.setBounds (x, y, side, side);
        image.setAlpha (hoveredIndex == -1 || hovered == 1 ? 1.0f : dimmedAlpha);
    }
    repaint();
}

void BrowserContentTypeChooser::mouseMove (const juce::MouseEvent& e)
{
    const auto index = getTypeIndexAt (e.x, e.y);
    if (index == hoveredIndex)
        return;
    hoveredIndex = index;
    layOut();
    setTooltip (index == -1 ? juce::String() : "Save " + entries[(size_t) index].type);
}

void BrowserContentTypeChooser::mouseExit (const juce::MouseEvent&)
{
    if (hoveredIndex == -1)
        return;
    hoveredIndex = -1;
    layOut();
}

void BrowserContentTypeChooser::mouseDown (const juce::MouseEvent& e)
{
    const auto index = getTypeIndexAt (e.x, e.y);
    if (index == -1 || index == selectedIndex)
        return;
    selectedIndex = index;
    // Listeners take the name by non-const reference, so they get a copy and cannot rename the
    // entry.
    auto type = entries[(size_t) index].type;
    onTypeChosen.call (type, &ownerTag);
    repaint();
}

void BrowserContentTypeChooser::paintOverChildren (juce::Graphics& g)
{
    if (selectedIndex == -1)
        return;
    // Centring on the icon's current bounds gives the same frame hovered or not: for the first
    // cell of 30, 2 + 13 - 15 and 0 + 15 - 15 are both 0.
    const auto r = entries[(size_t) selectedIndex].image->getBounds();
    const auto x = r.getX() + r.getWidth() / 2 - cellSize / 2;
    const auto y = r.getY() + r.getHeight() / 2 - cellSize / 2;
    g.setColour (juce::Colour (selectionFrameColour).withAlpha (selectionFrameAlpha));
    g.drawRoundedRectangle (juce::Rectangle<int> (x, y, cellSize, cellSize).toFloat(), 3.0f, 2.0f);
}

void BrowserContentTypeChooser::resized()
{
    cellSize = getHeight();
    if (getWidth() != 0 && getHeight() != 0)
        layOut();
}
} // namespace view
