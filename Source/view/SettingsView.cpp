/*
 * Stacks rows of varying height in a scrolling column beneath a title. Adding a header, component
 * or setting stores the row, places the stack and refits the list. A row's height is its own,
 * while its width comes from the viewport. With a visibility value, the close button writes false
 * to it and then runs onClose; the same callback runs when the value is set to true from
 * elsewhere.
 */
#include "SettingsView.h"

#include "SettingsIcons.h"
#include "SpacerComponent.h"
#include "Style.h"
#include "StyleSheet.h"
#include "data/DataValue.h"

#include <numeric>

namespace view
{
namespace
{
constexpr int titleHeight = 50;
constexpr int closeButtonSize = 20;
constexpr int listInset = 10;
constexpr int listTop = 60;
constexpr float titleFontHeight = 28.0f;
constexpr juce::uint8 scrollTrackAlpha = 0x33;
} // namespace

SettingsView::SettingsView (const juce::String& title, data::DataValue* visibilityValue)
    : visibility (visibilityValue)
{
    setOpaque (true);
    setTitle (title);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (style::fonts::panel (titleFontHeight));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (titleLabel);

    if (visibility != nullptr)
    {
        closeButton = std::make_unique<IconButton> (settings_icons::makeClose(), "Close Settings");
        closeButton->removeShadows();
        // A push button: as a toggle it would stay in its "on" look after the first close.
        closeButton->setToggleable (false);
        closeButton->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover),
                                     juce::Colour (style::colours::icon::hover));
        closeButton->addOnClick (handles, [this] (bool)
        {
            // Hidden first, so onClose runs after false has been written.
            visibility->setValue (false, this);
            if (onClose)
                onClose();
        });
        addAndMakeVisible (*closeButton);

        // Shown again by someone else: whatever the page left running must end.
        visibility->addCallback (handles, [this] (juce::var& v)
        {
            if (watchingVisibility && static_cast<bool> (v) && onClose)
                onClose();
        }, this);
        // Set only after registering: a call made during addCallback would not count as the page
        // being shown.
        watchingVisibility = true;
    }

    auto& scrollBar = rowList.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (style::colours::text::primary).withAlpha (scrollTrackAlpha));
    rowList.setScrollBarsShown (true, false);
    // rowStack is a member, so the viewport is told not to delete it.
    rowList.setViewedComponent (&rowStack, false);
    addAndMakeVisible (rowList);
}

SettingsView::~SettingsView()
{
    // The callbacks capture this, so they go before the members do.
    handles.clear();
}

void SettingsView::append (std::unique_ptr<juce::Component> row)
{
    rowStack.addAndMakeVisible (*row);
    rows.push_back (std::move (row));
}

void SettingsView::addHeader (std::unique_ptr<juce::Component> header)
{
    append (std::move (header));
    refreshRows();
    resized();
}

void SettingsView::addComponent (std::unique_ptr<juce::Component> component)
{
    addHeader (std::move (component));
}

void SettingsView::addSetting (std::unique_ptr<SettingComponent> setting)
{
    // Only stores the width; the explicit resized applies it, even if the row's bounds do not
    // change afterwards.
    setting->setEditorWidth (editorWidth);
    setting->resized();
    addHeader (std::move (setting));
}

void SettingsView::addSpacer()
{
    // No layout here: the spacer gets its place with the next header, component or setting, or the
    // next resize.
    append (std::make_unique<SpacerComponent>());
}

int SettingsView::totalRowHeight() const
{
    return std::accumulate (rows.begin(), rows.end(), 0, [] (int sum, const auto& row) { return sum + row->getHeight(); });
}

// Rows of 40, 40 and 60 start at y 0, 40 and 80 and make a stack 140 high.
void SettingsView::refreshRows()
{
    const auto width = rowList.getMaximumVisibleWidth();
    int y = 0;
    for (auto& row : rows)
    {
        row->setBounds (0, y, width, row->getHeight());
        y += row->getHeight();
    }
    rowStack.setSize (width, y);
}

void SettingsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
}

void SettingsView::resized()
{
    const auto margin = Style::getInstance()->margin;
    titleLabel.setBounds (0, 0, getWidth(), titleHeight);
    if (closeButton != nullptr)
        closeButton->setBounds (margin, margin, closeButtonSize, closeButtonSize);

    // The list is as tall as its rows until the space runs out. At a view height of 400, 140 of
    // rows give 140, while 900 give 340 and scroll.
    rowList.setBounds (listInset, listTop, juce::jmax (getWidth() - 2 * listInset, 0),
                       juce::jmin (totalRowHeight(), juce::jmax (getHeight() - listTop, 0)));
    // Run after setBounds, as the visible width depends on the new bounds.
    refreshRows();
}
} // namespace view
