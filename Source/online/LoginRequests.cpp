/*
 * Signs the user in by password, through a page in the browser or from the saved account file,
 * exchanges the resulting login token for an access token and fetches the user's details. The
 * network functions return an HTTP response and fill in texts or tokens by reference; the jobs
 * around them turn status and reply body into one result state with a text for the user. A login
 * job's token is what requestAccessToken takes, and its access token is what userDetailsJob takes.
 * The cancel check goes into the requests and is asked again around the waits, so a stopped job
 * ends early as cancelled.
 */
#include "LoginRequests.h"

#include "AccountFile.h"
#include "DeviceDescription.h"
#include "ServiceSettings.h"
#include "data/InputGuard.h"
#include "platform/ForegroundApplication.h"
#include "platform/Launcher.h"

#include <juce_cryptography/juce_cryptography.h>

#include <array>
#include <random>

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
const juce::String websiteProgressText ("Waiting for the login in your browser...");
const juce::String websiteFailureText ("The login in the browser did not succeed. Please try again.");
const juce::String forbiddenText ("This account may not use the plug-in.");
const juce::String goneText ("The browser login has expired. Please try again.");
const juce::String browserFailureText ("The login page could not be opened in a browser.");
const juce::String websiteTimeoutText ("The login in the browser took too long. Please try again.");
const juce::String emptyAnswerText ("The server sent an empty answer.");
const juce::String refusedAccessText ("The server refused the login on this computer. Please log in again.");

juce::var parseReply (const juce::String& text)
{
    // The parser's error text is dropped; callers judge the returned value alone, by whether it is
    // void or holds an object.
    juce::String error;
    return data::InputGuard::parseJson (text, data::inputLimits::serverReply, error);
}

/** Sleeps on the worker's wait event, so that cancelling wakes it at once. */
void waitOnWorker (int milliseconds)
{
    AuthenticationWorker::waitInCurrentJob (milliseconds);
}

juce::StringArray loginHeaderLines (const ServiceSettings& settings)
{
    return { settings.fixedHeaderLine, settings.serviceKeyHeaderName + ": " + buildServiceKey() };
}

juce::String toJson (const juce::DynamicObject::Ptr& object)
{
    // The var shares ownership of the object by reference count, so the caller's pointer stays
    // valid; true puts the whole text on one line.
    return juce::JSON::toString (juce::var (object.get()), true);
}
} // namespace

juce::String buildServiceKey()
{
    return getServiceSettings().serviceKey;
}

juce::String getDerivedIdentifier()
{
    // Worked out afresh on each call and not stored, so password login, browser polling and token
    // exchange send the same identifier as long as the device id and computer name stay the same.
    // Changing the prefix or the order would give each computer a new one.
    const auto seed = "quarn-device:" + juce::SystemStats::getUniqueDeviceID() + juce::SystemStats::getComputerName();
    return juce::SHA256 (seed.toUTF8()).toHexString();
}

namespace
{
/** The server's own words when it gave any, else ours: a refusal is never shown blank. */
juce::String describedOr (const juce::String& message, const juce::String& fallback)
{
    // A message of spaces alone counts as none; any other is returned untrimmed.
    return message.trim().isNotEmpty() ? message : fallback;
}

juce::String describeRefusal (const network::HttpResponse& response)
{
    if (response.isConnectionError())
        return connectionFailureText;
    if (response.isUnauthorized())
        return unauthorisedText;
    // HTTP statuses start at 100. Smaller values stand for outcomes made on this side, such as the
    // 2 that passwordLoginJob tests for, and have no status description to show.
    if (response.getStatusCode() >= 100)
        return "The server refused the request: " + network::getStatusDescription (response.getStatusCode()) + " ("
               + juce::String (response.getStatusCode()) + ").";
    return invalidCallText;
}
} // namespace

LoginJobResult outcomeFromHttpResponse (const network::HttpResponse& response)
{
    const auto status = response.getStatusCode();
    // The callers in these jobs deal with success first, so this case answers only a call made by
    // mistake.
    if (response.isSuccess())
        return { LoginResultType::OtherError, "Internal Code Error.", {} };
    // Cancelling carries no text, since the user asked for it; requestAccessToken takes care to
    // leave it blank.
    if (response.isCancelled())
        return { LoginResultType::Cancelled, {}, {} };
    if (response.isConnectionError())
        return { LoginResultType::NetworkError, connectionFailureText, {} };
    if (response.isUnauthorized())
        return { LoginResultType::AccessRefused, unauthorisedText, {} };
    // The message may be blank here. requestAccessToken fills the gap through describeRefusal,
    // while the login jobs pass the outcome on as it is.
    if (status >= 100)
        return { LoginResultType::OtherError, response.getMessage(), {} };
    return { LoginResultType::OtherError, invalidCallText, {} };
}

// Looks for three kinds of reply in a fixed order: a text under "error" wins even beside a true
// "success", then comes success with its token, and anything else is a failure told by "message".
// loginToken is written only on success, so the caller must empty it first, as
// requestPasswordLogin does. An empty "error" text leaves both outputs empty; acceptedLogin then
// refuses the login for want of a token.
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
    // The type is tested first, so a number 1 or the text "true" does not count as success.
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
    // Both fields are checked before anything is sent; passwordLoginJob shows these two texts to
    // the user unchanged.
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
    // A reply can succeed as HTTP and still refuse the login in its body. Turning that into an
    // invalid response lets the caller decide by the response alone.
    return error.isEmpty() ? response : network::HttpResponse::invalidResponse (error);
}

LoginJobResult requestAccessToken (const juce::String& loginToken, const network::ShouldCancelFunction& shouldExit)
{
    // Without a login token there is nothing to exchange, so no request is made.
    if (loginToken.isEmpty())
        return { LoginResultType::AccessRefused, missingTokenText, {} };

    const auto settings = getServiceSettings();
    juce::DynamicObject::Ptr body (new juce::DynamicObject());
    body->setProperty (settings.identifierKey, getDerivedIdentifier());

    juce::String text;
    // The login token is passed beside the body, which holds only the identifier; the fixed and
    // service key header lines of the login requests are not handed in here.
    const auto response = network::postJson (network::makeApiUrl (settings.accessTokenPath), loginToken, toJson (body),
                                              shouldExit, text);
    if (response.isSuccess())
    {
        const auto reply = parseReply (text);
        // A text under "message" means refusal even when the HTTP status is a success and a token
        // stands beside it, so it is tested before the token. If that text is blank,
        // refusedAccessText takes its place.
        if (const auto message = reply.getProperty ("message", {}); reply.getDynamicObject() != nullptr && message.isString())
            return { LoginResultType::AccessRefused, describedOr (message.toString(), refusedAccessText), {} };
        const auto token = reply.getProperty (settings.accessTokenKey, {});
        if (token.isString() && token.toString().isNotEmpty())
            return { LoginResultType::Success, {}, token.toString() };
        return { LoginResultType::AccessRefused, invalidAnswerText, {} };
    }
    // Taken out before outcomeFromHttpResponse, which would give the same state but the more
    // general text.
    if (response.isUnauthorized())
        return { LoginResultType::AccessRefused, authorisationFailureText, {} };
    auto outcome = outcomeFromHttpResponse (response);
    // Any outcome but cancelling leaves with a text: the server's message if there is one,
    // otherwise the description of the status.
    if (outcome.state != LoginResultType::Cancelled)
        outcome.message = describedOr (outcome.message, describeRefusal (response));
    return outcome;
}

namespace
{
/** A login the service accepted: cancelled when asked to stop meanwhile, refused without a token. */
LoginJobResult acceptedLogin (const juce::String& loginToken, const network::ShouldCancelFunction& shouldExit)
{
    // A stop asked for while the last request was under way wins over a token that has already
    // arrived; the token is dropped.
    if (shouldExit())
        return { LoginResultType::Cancelled, {}, {} };
    if (loginToken.isNotEmpty())
        return { LoginResultType::Success, {}, loginToken };
    return { LoginResultType::LoginRefused, invalidTokenText, {} };
}
} // namespace

LoginJobResult passwordLoginJob (const juce::String& email, const juce::String& password,
                                 const network::ShouldCancelFunction& shouldExit,
                                 const std::function<void (const juce::String&)>& progress)
{
    progress (passwordProgressText);
    juce::String loginToken;
    const auto response = requestPasswordLogin (loginToken, email, password, shouldExit);
    if (response.isSuccess())
        return acceptedLogin (loginToken, shouldExit);
    // While a password is being checked, unauthorised means wrong credentials.
    // outcomeFromHttpResponse would report AccessRefused, the state for a token that was turned
    // down.
    if (response.isUnauthorized())
        return { LoginResultType::LoginRefused, refusedCredentialsText, {} };
    // Empty fields and refusing answers keep their own texts for the user.
    if (response.getStatusCode() == 2 || response.isInvalidResponse())
        return { LoginResultType::LoginRefused, response.getMessage(), {} };
    return outcomeFromHttpResponse (response);
}

WebsiteLoginPoll parseWebsiteLoginPoll (int statusCode, const juce::String& responseText)
{
    // The service answers 406 while the user has not finished logging in, whatever the body.
    if (statusCode == 406)
        return { WebsiteLoginPoll::pending, {}, {} };
    // A 404 has no case of its own, so its body decides: an empty one fails here, while a JSON
    // object without an error text or a true success goes on to pending.
    if (responseText.isEmpty())
        return { WebsiteLoginPoll::failed, {}, emptyAnswerText };

    const auto reply = parseReply (responseText);
    if (reply.getDynamicObject() == nullptr)
        return { WebsiteLoginPoll::failed, {}, invalidAnswerText };

    const auto settings = getServiceSettings();
    // An error text is tested before success, so a reply that holds both counts as failed.
    if (const auto error = reply.getProperty (settings.pollErrorKey, {}); error.isString())
        return { WebsiteLoginPoll::failed, {}, error.toString() };
    if (const auto success = reply.getProperty (settings.pollSuccessKey, {}); success.isBool() && (bool) success)
    {
        const auto token = reply.getProperty (settings.pollTokenKey, {});
        // An empty text still counts as a received token and ends the polling; acceptedLogin then
        // turns it into a refusal.
        if (token.isString())
            return { WebsiteLoginPoll::tokenReceived, token.toString(), {} };
        return { WebsiteLoginPoll::failed, {}, invalidAnswerText };
    }
    // Reached by an object with neither an error text nor a true success, for instance one whose
    // success is false: the caller asks again later.
    return { WebsiteLoginPoll::pending, {}, {} };
}

juce::String makeWebsiteLoginId()
{
    // Whoever knows the id can collect the login token, so it comes from the system's
    // unpredictable source rather than the framework's time-seeded generator.
    std::random_device source;
    std::array<juce::uint8, 16> bytes {};
    // Only the low eight bits of each draw are kept, so sixteen draws fill the id.
    for (auto& byte : bytes)
        byte = static_cast<juce::uint8> (source());
    // These two lines set the marks of a random (version 4) UUID and leave the other 122 bits as
    // drawn. The upper half of byte 6 becomes 4, so 0xa7 turns into 0x47; the top two bits of byte
    // 8 become 10, so 0xff turns into 0xbf.
    bytes[6] = static_cast<juce::uint8> ((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<juce::uint8> ((bytes[8] & 0x3f) | 0x80);
    return juce::Uuid (bytes.data()).toString();
}

network::HttpResponse requestWebsiteLogin (juce::String& loginId, juce::String& loginToken,
                                           const network::ShouldCancelFunction& shouldExitOrEmpty)
{
    // An empty check stands for never cancelled here. websiteLoginJob still needs a callable one,
    // because it also hands it to acceptedLogin.
    const auto shouldExit = shouldExitOrEmpty != nullptr ? shouldExitOrEmpty : [] { return false; };
    loginToken = {};
    // An id given by the caller is kept; a new one goes back through the reference. The page and
    // the polls must carry the same id, as it is what ties the browser's login to this request.
    if (loginId.isEmpty())
        loginId = makeWebsiteLoginId();

    const auto settings = getServiceSettings();
    // A full page address in the settings goes before the page path under the API address.
    const auto pageAddress = settings.loginPageAddress.isNotEmpty() ? juce::URL (settings.loginPageAddress)
                                                                    : network::makeApiUrl (settings.loginPagePath);
    const auto loginPage = pageAddress.withParameter (settings.loginPageParameterName, settings.loginPageParameterValue)
                               .withParameter (settings.loginIdParameterName, loginId);
    // The order matters: opening the browser comes last, so a page with an empty or disallowed
    // address is not opened. The API base address is needed even when the page has an address of
    // its own, because the polling goes to the API. toString (true) keeps the parameters, and with
    // them the login id, in the link.
    if (network::getApiBaseAddress().trim().isEmpty() || pageAddress.isEmpty() || ! network::isAllowedAddress (loginPage)
        || ! platform::Launcher::openLink (loginPage.toString (true)))
        return network::HttpResponse::invalidRequest (browserFailureText);

    // The wait can end early on cancelling, so the check must follow it before anything is sent.
    waitOnWorker (settings.websiteLoginFirstWaitMilliseconds);
    if (shouldExit())
        return network::HttpResponse::cancelled();

    juce::DynamicObject::Ptr body (new juce::DynamicObject());
    body->setProperty (settings.loginIdKey, loginId);
    body->setProperty (settings.identifierKey, getDerivedIdentifier());
    body->setProperty (settings.deviceKey, getDeviceDescription());
    // Body and address are the same for all polls, so they are built once before the loop.
    const auto bodyText = toJson (body);
    const auto pollAddress = network::makeApiUrl (settings.websiteLoginPollPath);

    // The loop has no condition and ends only through its returns. pollsLeft counts down on
    // pending answers: with a count of 3, two of them are followed by a wait and the third ends in
    // the time-out without another one.
    for (auto pollsLeft = settings.websiteLoginPollCount;;)
    {
        if (shouldExit())
            return network::HttpResponse::cancelled();

        // No request while the user works in another application, typically the browser.
        if (platform::ForegroundApplication::isAnotherProcessInForeground())
        {
            waitOnWorker (settings.foregroundCheckMilliseconds);
            // The full count is restored, so time spent in the browser does not use up polls.
            // While another application stays in front, only cancelling ends the loop.
            pollsLeft = settings.websiteLoginPollCount;
            continue;
        }

        juce::String text;
        const auto response = network::postJsonWithHeaders (pollAddress, loginHeaderLines (settings), bodyText, shouldExit, text);
        const auto status = response.getStatusCode();
        if (response.isCancelled())
            return network::HttpResponse::cancelled();
        // 404 and 406 are answers that parseWebsiteLoginPoll judges. Other failures end the
        // polling and keep their status, which websiteLoginJob needs to tell 403 and 410 apart.
        if (! response.isSuccess() && status != 404 && status != 406)
            return response;

        const auto poll = parseWebsiteLoginPoll (status, text);
        if (poll.state == WebsiteLoginPoll::tokenReceived)
        {
            loginToken = poll.token;
            return network::HttpResponse::ok();
        }
        if (poll.state == WebsiteLoginPoll::failed)
            return network::HttpResponse::invalidRequest (poll.error);
        // Counted only after a pending answer; the checks of the foreground application cost
        // nothing.
        if (--pollsLeft <= 0)
            return network::HttpResponse::invalidRequest (websiteTimeoutText);
        waitOnWorker (settings.websiteLoginPollIntervalMilliseconds);
    }
}

LoginJobResult websiteLoginJob (const network::ShouldCancelFunction& shouldExit,
                                const std::function<void (const juce::String&)>& progress)
{
    progress (websiteProgressText);
    auto loginId = makeWebsiteLoginId();
    juce::String loginToken;
    const auto response = requestWebsiteLogin (loginId, loginToken, shouldExit);
    const auto status = response.getStatusCode();
    if (response.isSuccess())
        return acceptedLogin (loginToken, shouldExit);
    // Requests given up on this side share one general text here, whatever message the response
    // carries.
    if (status == 2)
        return { LoginResultType::LoginRefused, websiteFailureText, {} };
    if (status == 403)
        return { LoginResultType::LoginRefused, forbiddenText, {} };
    if (status == 410)
        return { LoginResultType::LoginRefused, goneText, {} };
    return outcomeFromHttpResponse (response);
}

// Works on the file alone and asks no server, so success means only that the token is well formed
// and within its times; the service may still refuse it in requestAccessToken.
LoginJobResult savedLoginJob (const juce::File& accountFile)
{
    juce::String loginToken;
    const auto read = readAccountFile (accountFile, loginToken);
    if (read.state == AccountFileState::read)
        return { LoginResultType::Success, {}, loginToken };
    // The blank text sets a missing file apart from a saved login that was found but is expired or
    // unusable, which brings its reason along.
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
        // Parsed only to prove that the reply is readable; the result is the raw text, so whoever
        // receives it parses it again and must check for the members it needs.
        if (! parseReply (text).isVoid())
            return { Task::Success, {}, text };
        return { Task::OtherError, "Corrupt response from server", {} };
    }
    const auto status = taskResultFromHttpResponse (response);
    // Only the type is taken from the general mapping; the text is the server's message or, when
    // that is blank, the description of the status.
    return { status.type, describedOr (response.getMessage(), describeRefusal (response)), {} };
}
} // namespace online
