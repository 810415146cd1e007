#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace model
{
class NotificationsModel;
}

namespace view
{
/** The flag of the top bar with a badge counting the notifications; a click opens or closes
    the notifications panel through the boolean value that shows it. The model and the value
    outlive the button. */
class NotificationButton : public juce::Component
{
public:
    NotificationButton (model::NotificationsModel& notifications, data::DataValue& showPanel);
    ~NotificationButton() override;

    /** Stores the count, recolours the flag (brighter while there is something to read) and repaints. */
    void setCount (int newCount);
    int getCount() const noexcept { return count; }
    /** The badge text: the count, or "99" from 100 on. */
    static juce::String badgeText (int count);

    IconButton& getIconButton() noexcept { return icon; }

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    model::NotificationsModel& notifications;
    data::DataValue& showPanel;
    IconButton icon;
    int count = 0;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationButton)
};
} // namespace view
