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
    /** A replaced or destroyed request is not waited for on the message thread: one stuck on a
        server that never answers is left to end on its own at its connection time-out, and
        then delivers nothing. */
    static constexpr int stopTimeoutMilliseconds = 0;

    void request (const juce::String& applicationId, const juce::String& lastReceivedId,
                  std::function<void (juce::ValueTree)> onResult, std::function<void (juce::String)> onError);

private:
    std::unique_ptr<network::ThreadTask> task;
};
} // namespace model
