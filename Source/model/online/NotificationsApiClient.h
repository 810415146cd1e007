#pragma once

#include "data/BuildSecrets.h"
#include "network/ThreadTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace model
{
/** The notifications endpoint's settings; the API key is a secret and never logged. */
struct NotificationsServiceSettings
{
    juce::String baseAddress;
    juce::String apiKey { data::getBuildSecret (data::BuildSecret::notificationsApiKey) };
};

void setNotificationsServiceSettings (const NotificationsServiceSettings& settings);
NotificationsServiceSettings getNotificationsServiceSettings();

/** Blocking: asks for the notifications after the last received id. Returns "" and a
    "notifications_data" tree on success, else the error text and an invalid tree. */
juce::String fetchNotifications (const juce::String& apiKey, const juce::String& applicationId,
                                 const juce::String& lastReceivedId, juce::ValueTree& result,
                                 const std::function<bool()>& shouldCancel);

/** Runs one notifications request at a time on its own thread; results reach the message thread. */
class NotificationsApiClient
{
public:
    /** Longer than the request's connection time-out, so that stopping never cuts a wait short
        and never has to end the thread by force. */
    static constexpr int stopTimeoutMilliseconds = 12000;

    void request (const juce::String& applicationId, const juce::String& lastReceivedId,
                  std::function<void (juce::ValueTree)> onResult, std::function<void (juce::String)> onError);

private:
    std::unique_ptr<network::ThreadTask> task;
};
} // namespace model
