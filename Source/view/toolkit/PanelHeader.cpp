#include "PanelHeader.h"

#include "EmbeddedIcons.h"
#include "view/Style.h"

namespace view
{
namespace
{
constexpr float titleHeight = 16.0f;
constexpr int titleFontSlot = 2;
constexpr juce::uint32 separatorColour = 0x1a000000;
} // namespace

PanelHeader::PanelHeader (const juce::String& titleToUse, std::function<void()> closeAction)
    : title (titleToUse), onClose (std::move (closeAction))
{
    if (onClose)
    {
        const auto* style = Style::getInstance();
        closeButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::close), "Close " + title);
        closeButton->setToggleable (false);
        closeButton->removeShadows();
        closeButton->setFillColours (style->iconColourB(), style->iconColourA(), style->iconColourD(),
                                     style->iconColourC());
        addAndMakeVisible (*closeButton);
        closeButton->addOnClick (handles,
                                 [this] (bool clicked)
                                 {
                                     if (clicked && onClose)
                                         onClose();
                                 });
    }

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
    repaint();
}

void PanelHeader::setHighlightOnHover()
{
    highlightOnHover = true;
    setRepaintsOnMouseActivity (true);
    repaint();
}

void PanelHeader::resized()
{
    if (closeButton != nullptr)
    {
        const auto side = juce::jmax (getHeight() - 4, 0);
        closeButton->setBounds (2, 2, side, side);
    }
}

void PanelHeader::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto highlighted = highlightOnHover && isMouseOver (true);

    const auto background = style->getColour (8);
    g.fillAll (highlighted ? background.brighter (0.1f) : background);
    g.setColour (highlighted ? style->whiteColour() : style->mainTextColour());
    g.setFont (style->getFont (titleFontSlot, titleHeight));
    g.drawFittedText (title, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void drawSeparatorUnder (juce::Graphics& g, const juce::Component& component)
{
    const auto bounds = component.getBounds();
    if (bounds.getWidth() <= 0)
        return;

    g.setColour (juce::Colour (separatorColour));
    g.fillRect (bounds.getX(), bounds.getBottom() + 1, bounds.getWidth(), 1);
}
} // namespace view
