#include "LoginRequests.h"

#include "AccountFile.h"
#include "ServiceSettings.h"
#include "data/InputGuard.h"

#include <juce_cryptography/juce_cryptography.h>

namespace online
{
namespace
{
const juce::String passwordProgressText ("Logging in...");
const juce::String invalidTokenText ("The server sent no valid login.");
const juce::String refusedCredentialsText ("The e-mail address or the password is not correct.");
const juce::String unauthorisedText ("The request was not authorised. Please log in again.");
const juce::String missingTokenText ("There is no login to exchange.");
const juce::String invalidAnswerText ("The server's answer could not be understood.");
const juce::String connectionFailureText ("Could not connect to Tessarin server.");
const juce::String authorisationFailureText ("The login was refused. Please log in again.");
const juce::String invalidCallText ("Invalid API call.");

juce::var parseReply (const juce::String& text)
{
    juce::String error;
    return data::InputGuard::parseJson (text, data::inputLimits::serverReply, error);
}

juce::StringArray loginHeaderLines (const ServiceSettings& settings)
{
    return { settings.fixedHeaderLine, settings.serviceKeyHeaderName + ": " + buildServiceKey() };
}

juce::String toJson (const juce::DynamicObject::Ptr& object)
{
    return juce::JSON::toString (juce::var (object.get()), true);
}
} // namespace

juce::String buildServiceKey()
{
    return getServiceSettings().serviceKey;
}

juce::String getDeviceDescription()
{
    return juce::SystemStats::getOperatingSystemName() + " / " + juce::SystemStats::getCpuModel().trim();
}

juce::String getDerivedIdentifier()
{
    const auto seed = "quarn-device:" + juce::SystemStats::getUniqueDeviceID() + juce::SystemStats::getComputerName();
    return juce::SHA256 (seed.toUTF8()).toHexString();
}

LoginJobResult outcomeFromHttpResponse (const network::HttpResponse& response)
{
    const auto status = response.getStatusCode();
    if (response.isSuccess())
        return { LoginResultType::OtherError, "Internal Code Error.", {} };
    if (response.isCancelled())
        return { LoginResultType::Cancelled, {}, {} };
    if (response.isConnectionError())
        return { LoginResultType::NetworkError, connectionFailureText, {} };
    if (response.isUnauthorized())
        return { LoginResultType::AccessRefused, unauthorisedText, {} };
    if (status >= 100)
        return { LoginResultType::OtherError, response.getMessage(), {} };
    return { LoginResultType::OtherError, invalidCallText, {} };
}

void parseLoginResponse (juce::String& loginToken, juce::String& error, const juce::String& responseText)
{
    const auto reply = parseReply (responseText);
    if (reply.getDynamicObject() == nullptr)
    {
        error = "Invalid response";
        return;
    }
    if (const auto errorText = reply.getProperty ("error", {}); errorText.isString())
    {
        error = errorText.toString();
        return;
    }
    const auto success = reply.getProperty ("success", {});
    if (success.isBool() && (bool) success)
    {
        const auto token = reply.getProperty (getServiceSettings().loginTokenKey, {});
        if (token.isString())
        {
            loginToken = token.toString();
            error = {};
        }
        else
            error = "Invalid response";
        return;
    }
    const auto message = reply.getProperty ("message", {});
    error = message.isString() ? message.toString() : juce::String ("Unknown Error.");
}

network::HttpResponse requestPasswordLogin (juce::String& loginToken, const juce::String& email, const juce::String& password,
                                            const network::ShouldCancelFunction& shouldExit)
{
    loginToken = {};
    if (email.isEmpty())
        return network::HttpResponse::invalidRequest ("Email is empty");
    if (password.isEmpty())
        return network::HttpResponse::invalidRequest ("Password is empty");

    const auto settings = getServiceSettings();
    juce::DynamicObject::Ptr body (new juce::DynamicObject());
    body->setProperty (settings.emailKey, email);
    body->setProperty (settings.passwordKey, password);
    body->setProperty (settings.identifierKey, getDerivedIdentifier());
    body->setProperty (settings.deviceKey, getDeviceDescription());

    juce::String text;
    const auto response = network::postJsonWithHeaders (network::makeApiUrl (settings.passwordLoginPath),
                                                        loginHeaderLines (settings), toJson (body), shouldExit, text);
    if (! response.isSuccess())
        return response;

    juce::String error;
    parseLoginResponse (loginToken, error, text);
    return error.isEmpty() ? response : network::HttpResponse::invalidResponse (error);
}

LoginJobResult requestAccessToken (const juce::String& loginToken, const network::ShouldCancelFunction& shouldExit)
{
    if (loginToken.isEmpty())
        return { LoginResultType::AccessRefused, missingTokenText, {} };

    const auto settings = getServiceSettings();
    juce::DynamicObject::Ptr body (new juce::DynamicObject());
    body->setProperty (settings.identifierKey, getDerivedIdentifier());

    juce::String text;
    const auto response = network::postJson (network::makeApiUrl (settings.accessTokenPath), loginToken, toJson (body),
                                              shouldExit, text);
    if (response.isSuccess())
    {
        const auto reply = parseReply (text);
        if (const auto message = reply.getProperty ("message", {}); reply.getDynamicObject() != nullptr && message.isString())
            return { LoginResultType::AccessRefused, message.toString(), {} };
        const auto token = reply.getProperty (settings.accessTokenKey, {});
        if (token.isString() && token.toString().isNotEmpty())
            return { LoginResultType::Success, {}, token.toString() };
        return { LoginResultType::AccessRefused, invalidAnswerText, {} };
    }
    if (response.isUnauthorized())
        return { LoginResultType::AccessRefused, authorisationFailureText, {} };
    return outcomeFromHttpResponse (response);
}

LoginJobResult passwordLoginJob (const juce::String& email, const juce::String& password,
                                 const network::ShouldCancelFunction& shouldExit,
                                 const std::function<void (const juce::String&)>& progress)
{
    progress (passwordProgressText);
    juce::String loginToken;
    const auto response = requestPasswordLogin (loginToken, email, password, shouldExit);
    if (response.isSuccess())
    {
        if (shouldExit())
            return { LoginResultType::Cancelled, {}, {} };
        if (loginToken.isNotEmpty())
            return { LoginResultType::Success, {}, loginToken };
        return { LoginResultType::LoginRefused, invalidTokenText, {} };
    }
    if (response.isUnauthorized())
        return { LoginResultType::LoginRefused, refusedCredentialsText, {} };
    // Empty fields and refusing answers keep their own texts for the user.
    if (response.getStatusCode() == 2 || response.isInvalidResponse())
        return { LoginResultType::LoginRefused, response.getMessage(), {} };
    return outcomeFromHttpResponse (response);
}

LoginJobResult savedLoginJob (const juce::File& accountFile)
{
    juce::String loginToken;
    const auto read = readAccountFile (accountFile, loginToken);
    if (read.state == AccountFileState::read)
        return { LoginResultType::Success, {}, loginToken };
    if (read.state == AccountFileState::noFile)
        return { LoginResultType::LoginRefused, {}, {} };
    return { LoginResultType::LoginRefused, read.message, {} };
}

data::StateResult<OnlineTaskManager::TaskBase::TaskResultType, juce::String>
    userDetailsJob (const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
                    const OnlineTaskManager::ProgressFunction&)
{
    using Task = OnlineTaskManager::TaskBase;
    if (shouldCancel())
        return { Task::Cancelled, {}, {} };

    juce::String text;
    const auto response = network::getJson (network::makeApiUrl (getServiceSettings().userDetailsPath), accessToken,
                                            shouldCancel, text);
    if (response.isCancelled())
        return { Task::Cancelled, {}, {} };
    if (response.isSuccess())
    {
        if (! parseReply (text).isVoid())
            return { Task::Success, {}, text };
        return { Task::OtherError, "Corrupt response from server", {} };
    }
    return { taskResultFromHttpResponse (response).type, response.getMessage(), {} };
}
} // namespace online
