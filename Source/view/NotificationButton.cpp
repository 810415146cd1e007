/*
 * Shows a flag icon with a round count badge in its bottom right corner. A click writes the icon's
 * state to a shared boolean value, and a callback on that value sets the icon, so changes made
 * elsewhere show too. Callbacks for added and removed notifications recount the model's children,
 * then recolour the flag and repaint.
 */
#include "NotificationButton.h"

#include "BarIcons.h"
#include "StyleSheet.h"
#include "data/DataValue.h"
#include "model/online/NotificationsModel.h"

namespace view
{
namespace
{
constexpr int badgeSize = 15;
constexpr int badgeTextHeight = 13;
constexpr int badgeLimit = 99;
constexpr float badgeFontHeight = 16.0f;
const juce::Colour badgeColour { 0xffcccc00 };

// Counts the children afresh on each call, so the removal callback takes off the one that is
// leaving: three children give 2.
int numNotifications (const model::NotificationsModel& model)
{
    return static_cast<int> (model.getChildrenOfType<model::NotificationModel>().size());
}
} // namespace

NotificationButton::NotificationButton (model::NotificationsModel& notificationsToUse, data::DataValue& showPanelToUse)
    : notifications (notificationsToUse), showPanel (showPanelToUse), icon (makeBarIcon (BarIcon::flag), "Notifications")
{
    setTitle ("Notifications");
    setCount (0);
    addAndMakeVisible (icon);
    icon.addOnClick (handles, [this] (bool on) { showPanel.setValue (on, &ownerToken); });

    // The value can already be true when the button is built, so the icon takes it over here.
    const auto shown = static_cast<bool> (showPanel.getValue());
    if (shown != icon.getToggleState())
        icon.setToggleState (shown, true, false);
    showPanel.addCallback (
        handles, [this] (juce::var& value) { icon.setToggleState (static_cast<bool> (value), true, false); }, &ownerToken);

    // A removed notification is still among the children while its callbacks run.
    notifications.watchChildrenOfType<model::NotificationModel> (
        handles, [this] (model::NotificationModel*) { setCount (numNotifications (notifications)); },
        [this] (model::NotificationModel*) { setCount (numNotifications (notifications) - 1); }, &ownerToken);
}

NotificationButton::~NotificationButton()
{
    // The callbacks capture this, so their handles go before the members they use.
    handles.clear();
}

void NotificationButton::setCount (int newCount)
{
    count = newCount;
    if (count > 0)
        icon.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::hover));
    else
        icon.setFillColours (juce::Colour (style::colours::outline::normal), juce::Colour (style::colours::outline::normal), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::normal));
    repaint();
}

juce::String NotificationButton::badgeText (int count)
{
    return juce::String (count > badgeLimit ? badgeLimit : count);
}

// Runs after the children are painted, which keeps the badge above the icon that fills the whole
// component.
void NotificationButton::paintOverChildren (juce::Graphics& g)
{
    if (count == 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (badgeColour);
    g.fillEllipse (juce::Rectangle<int> (w - badgeSize, h - badgeSize, badgeSize, badgeSize).toFloat());
    g.setColour (juce::Colours::black);
    g.setFont (style::fonts::panel (badgeFontHeight));
    // Both boxes end at the bottom edge: at 40 by 40 the circle starts at y 25, the text at y 27.
    g.drawText (badgeText (count), juce::Rectangle<int> (w - badgeSize, h - badgeTextHeight, badgeSize, badgeTextHeight),
                juce::Justification::centred, false);
}

void NotificationButton::resized()
{
    icon.setBounds (getLocalBounds());
}
} // namespace view
