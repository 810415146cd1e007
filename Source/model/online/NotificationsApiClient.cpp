/*
 * Asks the notifications service for the entries after a given id and turns its JSON array into a
 * tree with one child per usable entry. request() hands fetchNotifications() to a background job,
 * and its answer goes to either the error or the result callback. The fetch builds the address,
 * reads the body under a size limit, then parses and checks it; each stage that fails returns its
 * own error text, and an empty text means success. The service settings sit in one guarded object
 * because the message thread and the job both read them.
 */
#include "NotificationsApiClient.h"

#include "data/InputGuard.h"
#include "data/InputText.h"
#include "data/VarConversion.h"
#include "network/HttpRequest.h"
#include "platform/GuardedSetting.h"

namespace model
{
namespace
{
constexpr int notificationsTimeoutMilliseconds = 10000;
constexpr int maximumRedirects = 15;
constexpr int readSliceBytes = 81920;

// Built on first use, so it is ready however early another part of the program sets or reads the
// settings.
platform::GuardedSetting<NotificationsServiceSettings>& serviceSettings()
{
    static platform::GuardedSetting<NotificationsServiceSettings> settings;
    return settings;
}

/** The body, bounded like every server reply; empty when nothing usable arrived. */
juce::String readBody (const juce::URL& address, const std::function<bool()>& shouldCancel)
{
    // With false the parameters stay in the address instead of moving into a request body, which
    // makes this a GET request.
    juce::WebInputStream stream (address, false);
    stream.withConnectionTimeout (notificationsTimeoutMilliseconds).withNumRedirectsToFollow (maximumRedirects);
    if (! stream.connect (nullptr))
        return {};

    juce::MemoryOutputStream body (256);
    juce::HeapBlock<char> slice (readSliceBytes);
    // Cancellation is noticed only between two reads; a read already under way first has to
    // return.
    while (! stream.isExhausted() && ! shouldCancel())
    {
        const auto numRead = stream.read (slice.get(), readSliceBytes);
        // A failed read also ends the loop, and what has arrived so far is still passed on. A JSON
        // array cut short this way is then turned down by the parser.
        if (numRead <= 0)
            break;
        body.write (slice.get(), (size_t) numRead);
        // Checked after each slice, so the buffer never grows more than one slice (81920 bytes)
        // past the limit before the whole reply is dropped.
        if (body.getDataSize() > data::inputLimits::serverReply.maxBytes)
            return {};
    }
    juce::String error;
    return data::InputText::read (body.getData(), body.getDataSize(), data::inputLimits::serverReply, error);
}
} // namespace

void setNotificationsServiceSettings (const NotificationsServiceSettings& settings)
{
    serviceSettings().exchange (settings);
}

NotificationsServiceSettings getNotificationsServiceSettings()
{
    return serviceSettings().get();
}

juce::String fetchNotifications (const juce::String& apiKey, const juce::String& applicationId,
                                 const juce::String& lastReceivedId, juce::ValueTree& result,
                                 const std::function<bool()>& shouldCancel)
{
    // Cleared first, so that every early return leaves the caller with an invalid tree.
    result = {};
    const auto base = getNotificationsServiceSettings().baseAddress;
    // The base is joined as it is and has to bring its own final slash: "api/" gives
    // "api/get_notifications", but "api" would give "apiget_notifications".
    const auto address = juce::URL (base + "get_notifications")
                             .withParameter ("api_key", apiKey)
                             .withParameter ("app_id", applicationId)
                             .withParameter ("last_received_id", lastReceivedId);
    if (base.isEmpty() || ! network::isAllowedAddress (address))
        return "Invalid request address.";
    if (shouldCancel())
        return "Canceled";

    const auto body = readBody (address, shouldCancel);
    // Tested before the body is: a cancelled read returns an empty or partial body, which would
    // otherwise be reported as a bad response.
    if (shouldCancel())
        return "Canceled";
    if (body.isEmpty())
        return "Bad response from server. [E1]";

    juce::String error;
    const auto root = data::InputGuard::parseJson (body, data::inputLimits::serverReply, error);
    if (error.isNotEmpty() || root.isVoid())
        return "Bad response from server. [E2]";

    const auto* object = root.getDynamicObject();
    // An array has no dynamic object and counts as success here, as does an object without
    // "success"; the array test further down then rejects the object. Only a "success" that
    // converts to false takes the error branch, so the object is never null there.
    const auto success = object == nullptr || ! object->hasProperty ("success") || (bool) object->getProperty ("success");
    if (! success)
    {
        // An empty "msg" still reports a failure.
        const auto message = object->getProperty ("msg").toString();
        return message.isNotEmpty() ? message : juce::String ("Server response: Unknown error");
    }
    if (! root.isArray())
        return "Bad response from server. [E3]";

    juce::ValueTree notifications ("notifications_data");
    // Elements that are not objects, or that give no valid tree, are left out without failing the
    // rest. An empty array is a success with no children.
    for (const auto& element : *root.getArray())
        if (element.getDynamicObject() != nullptr)
            if (auto tree = data::varToValueTree ("NotificationModel", element); tree.isValid())
                notifications.appendChild (tree, nullptr);
    result = notifications;
    return {};
}

void NotificationsApiClient::request (const juce::String& applicationId, const juce::String& lastReceivedId,
                                      std::function<void (juce::ValueTree)> onResult, std::function<void (juce::String)> onError)
{
    data::assertMessageThread();
    struct Answer
    {
        juce::String error;
        juce::ValueTree notifications;
    };

    const auto apiKey = getNotificationsServiceSettings().apiKey;
    // The job captures copies and not this client, so a request that outlives the client touches
    // nothing of it. The key is read before the job starts, the base address inside it.
    job.start<Answer> ([apiKey, applicationId, lastReceivedId] (data::BackgroundJob::Control& control)
                       {
                           Answer answer;
                           answer.error = fetchNotifications (apiKey, applicationId, lastReceivedId, answer.notifications,
                                                              [&control] { return control.isCancelled() || juce::Thread::currentThreadShouldExit(); });
                           return answer;
                       },
                       [onResult, onError] (Answer answer)
                       {
                           if (answer.error.isNotEmpty())
                               onError (answer.error);
                           else
                               onResult (answer.notifications);
                       });
}
} // namespace model
