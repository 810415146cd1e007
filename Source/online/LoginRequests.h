#pragma once

#include "data/StateResult.h"
#include "network/HttpRequest.h"
#include "online/OnlineTaskManager.h"

namespace online
{
/** The outcome of a login job and of a whole login. */
enum class LoginResultType : int
{
    Success = 0,
    Cancelled = 1,
    NetworkError = 2,
    LoginRefused = 3,
    AccessRefused = 4,
    OtherError = 5
};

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
LoginJobResult savedLoginJob (const juce::File& accountFile);

data::StateResult<OnlineTaskManager::TaskBase::TaskResultType, juce::String>
    userDetailsJob (const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
                    const OnlineTaskManager::ProgressFunction& progress);

juce::String buildServiceKey();
juce::String getDeviceDescription();
/** Identifies this computer to the service without revealing anything about it. */
juce::String getDerivedIdentifier();
} // namespace online
