/*
 * Draws a panel's title strip and, when given a close action, hosts a button that runs it. The
 * title feeds the painted text, the accessible title and the button's wording, so setTitle updates
 * them together. A helper draws a separator line for a parent component.
 */
#include "PanelHeader.h"

#include "EmbeddedIcons.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float titleHeight = 16.0f;
} // namespace

PanelHeader::PanelHeader (const juce::String& titleToUse, std::function<void()> closeAction)
    : title (titleToUse), onClose (std::move (closeAction))
{
    if (onClose)
    {
        closeButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::close), "Close " + title);
        closeButton->setToggleable (false);
        closeButton->removeShadows();
        closeButton->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover),
                                     juce::Colour (style::colours::icon::hover));
        addAndMakeVisible (*closeButton);
        closeButton->addOnClick (handles,
                                 [this] (bool clicked)
                                 {
                                     if (clicked && onClose)
                                         onClose();
                                 });
    }

    // Qualified because the class's own setTitle hides the JUCE one, which sets the accessible
    // title.
    Component::setTitle (title);
    setSize (1, headerHeight);
}

PanelHeader::~PanelHeader()
{
    handles.clear();
}

void PanelHeader::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    Component::setTitle (title);

    // The close button names what it closes; a panel that changes its title changes what that is.
    if (closeButton != nullptr)
    {
        closeButton->setTooltip ("Close " + title);
        closeButton->setTitle ("Close " + title);
    }

    repaint();
}

void PanelHeader::setHighlightOnHover()
{
    highlightOnHover = true;
    // paint reads the hover state, so the strip must repaint when the mouse enters or leaves.
    setRepaintsOnMouseActivity (true);
    repaint();
}

void PanelHeader::resized()
{
    if (closeButton != nullptr)
    {
        // Leaves a 2-pixel margin all round: a height of 20 gives a 16-pixel square. Heights below
        // 4 give zero, not a negative size.
        const auto side = juce::jmax (getHeight() - 4, 0);
        closeButton->setBounds (2, 2, side, side);
    }
}

void PanelHeader::paint (juce::Graphics& g)
{
    // Passing true counts children, so the highlight stays while the mouse is over the close
    // button.
    const auto highlighted = highlightOnHover && isMouseOver (true);

    const auto background = juce::Colour (style::colours::panel::header);
    g.fillAll (highlighted ? background.brighter (0.1f) : background);
    g.setColour (highlighted ? juce::Colour (style::colours::text::highlight) : juce::Colour (style::colours::text::primary));
    g.setFont (style::fonts::panel (titleHeight));
    g.drawFittedText (title, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void drawSeparatorUnder (juce::Graphics& g, const juce::Component& component)
{
    // These bounds are in the parent's coordinates, so g must be the parent's. A child ending at y
    // 20 gets its line at 21, with one row left free between them.
    const auto bounds = component.getBounds();
    if (bounds.getWidth() <= 0)
        return;

    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (bounds.getX(), bounds.getBottom() + 1, bounds.getWidth(), 1);
}
} // namespace view
