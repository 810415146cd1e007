#pragma once

#include "data/BuildSecrets.h"
#include "data/BackgroundJob.h"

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

/** Runs one notifications request at a time as a background job in the network lane; results
    reach the message thread. Message thread only. A replaced or destroyed request is not waited
    for: one stuck on a server that never answers is left to end on its own at its connection
    time-out, and then delivers nothing. */
class NotificationsApiClient
{
public:
    void request (const juce::String& applicationId, const juce::String& lastReceivedId,
                  std::function<void (juce::ValueTree)> onResult, std::function<void (juce::String)> onError);

private:
    data::BackgroundJob job { "Notifications API request", data::JobLane::network };
};
} // namespace model
