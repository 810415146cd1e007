#pragma once

#include "data/StateResult.h"
#include "network/HttpRequest.h"
#include "online/AuthenticationWorker.h"
#include "online/OnlineTaskManager.h"

namespace online
{

/** A job result; the payload is the login token (or, from the exchange, the access token). */
using LoginJobResult = data::StateResult<LoginResultType, juce::String>;

/** Blocking requests and jobs of the login; worker threads only. Tokens never reach a log. */
network::HttpResponse requestPasswordLogin (juce::String& loginToken, const juce::String& email, const juce::String& password,
                                            const network::ShouldCancelFunction& shouldExit);
void parseLoginResponse (juce::String& loginToken, juce::String& error, const juce::String& responseText);
LoginJobResult requestAccessToken (const juce::String& loginToken, const network::ShouldCancelFunction& shouldExit);
LoginJobResult outcomeFromHttpResponse (const network::HttpResponse& response);

LoginJobResult passwordLoginJob (const juce::String& email, const juce::String& password,
                                 const network::ShouldCancelFunction& shouldExit,
                                 const std::function<void (const juce::String&)>& progress);
/** One answer to the browser login's poll. */
struct WebsiteLoginPoll
{
    enum State : int
    {
        tokenReceived = 0,
        failed = 1,
        pending = 2
    };

    State state = failed;
    juce::String token;
    juce::String error;
};

WebsiteLoginPoll parseWebsiteLoginPoll (int statusCode, const juce::String& responseText);

/** A fresh random identifier of one browser login: 32 lowercase hexadecimal digits. */
juce::String makeWebsiteLoginId();

/** Opens the login page in the browser, then polls the service until the user has logged in
    there, the polls run out or shouldExit says so. Waits are woken by the worker's cancel. */
network::HttpResponse requestWebsiteLogin (juce::String& loginId, juce::String& loginToken,
                                           const network::ShouldCancelFunction& shouldExit);

LoginJobResult websiteLoginJob (const network::ShouldCancelFunction& shouldExit,
                                const std::function<void (const juce::String&)>& progress);
LoginJobResult savedLoginJob (const juce::File& accountFile);

data::StateResult<OnlineTaskManager::TaskBase::TaskResultType, juce::String>
    userDetailsJob (const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
                    const OnlineTaskManager::ProgressFunction& progress);

juce::String buildServiceKey();
/** Names this computer and platform to the service: the host name, a line feed, the platform.
    Safe from any thread. */
juce::String getDeviceDescription();

/** The same two lines for a given host name; a name of 127 characters or more leaves the
    first line empty, as a name too long for the system's buffer does. */
juce::String getDeviceDescription (const juce::String& hostName);
/** Identifies this computer to the service without revealing anything about it. */
juce::String getDerivedIdentifier();
} // namespace online
