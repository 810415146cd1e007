#include "CollapsibleFilterComponent.h"

#include "view/StyleSheet.h"
#include "view/map/MapIcons.h"

namespace view
{
namespace
{
constexpr float titleFontHeight = 16.0f;
constexpr int clearSize = 16;
} // namespace

CollapsibleFilterComponent::CollapsibleFilterComponent (const juce::String& titleText)
{
    setTitle (titleText);
    setName (titleText);

    title.setText (titleText, juce::dontSendNotification);
    title.setFont (style::fonts::bold (titleFontHeight));
    title.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    indicator = std::make_unique<MinimiseMaximiseIndicator> (MinimiseMaximiseIndicator::rotating);
    indicator->setInterceptsMouseClicks (false, false);
    indicator->setRotationRange (juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    indicator->setColour (juce::Colour (style::colours::text::primary));
    indicator->setOpenAmount (1.0f);
    addAndMakeVisible (*indicator);

    clearButton = std::make_unique<IconButton> (makeMapIcon (MapIcon::clear), "Clear Filter: Text Search");
    clearButton->setToggleable (false);
    clearButton->setFillColours (juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alert), juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alert).brighter (0.4f));
    addChildComponent (*clearButton);

    openTween.setValue (1.0f);
    setSize (1, headerHeight);
}

CollapsibleFilterComponent::~CollapsibleFilterComponent()
{
    handles.clear();
    buttonHandles.clear();
}

void CollapsibleFilterComponent::setContent (std::unique_ptr<juce::Component> newContent)
{
    if (content != nullptr)
        removeChildComponent (content.get());
    content = std::move (newContent);
    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->setTopLeftPosition (0, headerHeight);
    }
    expandedHeight = headerHeight + (content != nullptr ? content->getHeight() : 0);
    applyOpenAmount (openTween.getValue());
}

void CollapsibleFilterComponent::setContentHeight (int height)
{
    expandedHeight = headerHeight + height;
    if (content != nullptr)
        content->setSize (content->getWidth(), height);
    const auto own = static_cast<int> (std::floor ((float) (expandedHeight - headerHeight) * openTween.getValue() + (float) headerHeight));
    setSize (getWidth(), own);
}

void CollapsibleFilterComponent::applyOpenAmount (float amount)
{
    indicator->setOpenAmount (amount);
    setSize (getWidth(), static_cast<int> (std::floor ((float) (expandedHeight - headerHeight) * amount + (float) headerHeight)));
    if (auto* parent = getParentComponent())
        parent->resized();
}

void CollapsibleFilterComponent::animateOpenAmount (float target)
{
    openTween.animateToAtSpeed (target, 1.0f / animationTime, [this] (float& v) { applyOpenAmount (v); });
}

void CollapsibleFilterComponent::setHeaderHovered (bool hovered)
{
    if (hovered == headerHovered)
        return;
    headerHovered = hovered;
    const auto colour = juce::Colour (hovered ? style::colours::text::highlight : style::colours::text::primary);
    title.setColour (juce::Label::textColourId, colour);
    indicator->setColour (colour);
    indicator->repaint();
}

void CollapsibleFilterComponent::mouseEnter (const juce::MouseEvent& event)
{
    setHeaderHovered (event.y < headerHeight);
}

void CollapsibleFilterComponent::mouseExit (const juce::MouseEvent&)
{
    setHeaderHovered (false);
}

void CollapsibleFilterComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.y >= headerHeight)
        return;

    if (! event.mods.isRightButtonDown())
    {
        // The target, not the value, decides: a click during a slide reverses it.
        const auto amount = openTween.isRunning() ? openTween.getTargetValue() : openTween.getValue();
        animateOpenAmount (amount > 0.5f ? 0.0f : 1.0f);
        return;
    }

    animateOpenAmount (1.0f);
    if (auto* parent = getParentComponent())
        for (auto* sibling : parent->getChildren())
            if (auto* section = dynamic_cast<CollapsibleFilterComponent*> (sibling); section != nullptr && section != this)
                section->animateOpenAmount (0.0f);
}

void CollapsibleFilterComponent::resized()
{
    const auto w = getWidth();
    indicator->setBounds (2, 5, 14, 14);
    title.setBounds (16, 4, juce::jmax (0, w - 18), 16);
    clearButton->setBounds (w - 20, 4, clearSize, clearSize);
    if (content != nullptr)
        content->setBounds (0, headerHeight, w, content->getHeight());
}
void addSelectAllNoneRow (juce::Component& section, const juce::String& titlePrefix, juce::Label& caption,
                          std::vector<std::unique_ptr<Button>>& buttons, data::CallbackHandles& handles,
                          std::function<void (bool selectAll)> onSelect)
{
    constexpr float labelFontHeight = 16.0f;

    caption.setText ("Select", juce::dontSendNotification);
    caption.setFont (style::fonts::panel (labelFontHeight));
    caption.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    caption.setJustificationType (juce::Justification::centredLeft);
    section.addAndMakeVisible (caption);

    for (const auto& [text, tooltip, select] : { std::tuple { "All", "Select all channels", true },
                                                 std::tuple { "None", "Deselect all channels", false } })
    {
        auto button = std::make_unique<Button> (text, false, tooltip);
        button->setTitle (titlePrefix + " " + text);
        button->setFont (style::fonts::panel (labelFontHeight));
        button->setCornerRadius (1.0f);
        auto colours = button->getColours();
        colours.offFill = juce::Colour (style::colours::panel::body).brighter (0.1f);
        button->setColours (colours);
        button->addOnClick (handles, [onSelect, selectAll = select] (bool pressed)
        {
            if (pressed)
                onSelect (selectAll);
        });
        section.addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}
} // namespace view
