#pragma once

#include "data/CallbackList.h"
#include "data/DataGroup.h"
#include "data/DataValue.h"
#include "data/LifetimeGuard.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace model
{
class NotificationsApiClient;

/** One notification, from the maker's service or made by the program itself. */
class NotificationModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "NotificationModel";
    static constexpr int schemaVersion = 2022022300;

    NotificationModel();
    ~NotificationModel() override;

    juce::String getDescription() const override;

    /** Opens "button_url" in the user's browser; links that are not http or https come from
        outside and are refused. */
    bool openLink() const;

    data::DataValue timestampId;
    data::DataValue type;
    data::DataValue group;
    data::DataValue title;
    data::DataValue messageText;
    data::DataValue buttonText;
    data::DataValue buttonUrl;
    data::DataValue saveToDisk;
};

/** The user's notifications, a child of the Core (never of the host project's state). Keeps
    the stored ones in "notifications.dat" and asks the service for newer ones at most once a
    day. Message thread only; the request runs on its own thread. */
class NotificationsModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "NotificationsModel";
    static constexpr int checkDelayMilliseconds = 3000;

    NotificationsModel();
    ~NotificationsModel() override;

    juce::String getDescription() const override;

    /** Once per model: watches for removed notifications so that dismissals are saved. */
    void initialise();

    /** checkForNotifications after a short delay, unless the model is gone by then. */
    void scheduleCheck (const juce::String& applicationCode, int version);

    /** Merges the stored notifications and, when the last check is a day old, asks for new ones. */
    void checkForNotifications (const juce::String& applicationCode, int version);

    /** Appends the notifications of a successful request and saves. */
    void addReceivedNotifications (const juce::ValueTree& result);

    /** Appends a notification about a failure; such notifications are never stored. */
    void addErrorNotification (const juce::String& text);

    void notificationRemoved (NotificationModel* removed);
    void reportSaveError();

    bool hasRequested() const noexcept { return apiClient != nullptr; }

    data::DataValue lastReceivedId;
    data::DataValue lastCheck;
    data::CallbackList<juce::String> errorCallbacks;

private:
    void reportError (const juce::String& text);

    std::unique_ptr<NotificationsApiClient> apiClient;
    bool initialised = false;
    data::CallbackHandles childHandles;
    data::LifetimeGuardRAII lifetimeGuard;

    /** Owned, so that a check still waiting when the model goes away goes with it. */
    struct CheckTimer : juce::Timer
    {
        std::function<void()> onTime;
        void timerCallback() override
        {
            stopTimer();
            onTime();
        }
    };
    CheckTimer checkTimer;
};

/** "notifications.dat" in the program's data folder. */
juce::File getNotificationsFile();

/** Replaces the model by the stored one, or by an empty one; "" on success, else why not. */
juce::String loadNotificationsModel (std::unique_ptr<NotificationsModel>& model);

/** Writes the notifications marked for storing; failures become error notifications. */
void saveNotificationsModel (NotificationsModel& model);
} // namespace model
