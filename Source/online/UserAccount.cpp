/*
 * Signs the user in and out and keeps the login state, tokens and user details that go with it. A
 * stored, password or browser login runs as a job on the authentication worker, and completeLogin
 * turns its login token into an access token. The result reaches handleLoginResult, which stores
 * the tokens, sets the state, plans the next refresh and fetches the user's details through the
 * task manager. Tokens must be in place before the state becomes signedIn, since the task manager
 * reads them on that change.
 */
#include "UserAccount.h"

#include "AccountFile.h"
#include "LoginRequests.h"

namespace online
{
namespace
{
/** Saves a login token the service gave and exchanges it for an access token. */
AuthenticationResult completeLogin (const LoginJobResult& job, const juce::File& accountFile)
{
    AuthenticationResult result;
    // A failed login passes through with its own type. A cancelled one loses its text, as there is
    // nothing to tell the user.
    if (job.state != LoginResultType::Success)
    {
        result.type = job.state;
        result.error = job.state == LoginResultType::Cancelled ? juce::String() : job.message;
        return result;
    }

    // Saved before the exchange, so a login token that was obtained survives a failed exchange and
    // can serve signInFromStoredAccount later.
    const AuthorisationTokens loginOnly { {}, job.payload };
    writeAccountFile (accountFile, loginOnly, result.error);
    if (result.error.isNotEmpty())
    {
        // A token that cannot be saved ends the login before the exchange; handleLoginResult then
        // drops the tokens and shows the write error.
        result.type = LoginResultType::LoginRefused;
        return result;
    }

    const auto access = requestAccessToken (job.payload, AuthenticationWorker::currentJobCancelCheck());
    if (access.state != LoginResultType::Success)
    {
        result.type = access.state;
        result.error = access.state == LoginResultType::Cancelled ? juce::String() : access.message;
        return result;
    }
    result.type = LoginResultType::Success;
    // The login token travels along with the access token, because refreshLogin exchanges it
    // again.
    result.tokens = { access.payload, job.payload };
    return result;
}
} // namespace

UserAccount::UserAccount()

    : DataGroup (typeName, firstSchemaVersion),
      loginState ("login_state", static_cast<int> (signedOut), data::notUndoable),
      statusMessage ("status_message", juce::String(), data::notUndoable),
      errorTitle ("error_title", juce::String(), data::notUndoable),
      errorMessage ("error_message", juce::String(), data::notUndoable),
      displayName ("display_name", juce::String(), data::notUndoable),
      email ("email", juce::String(), data::notUndoable)
{
    addDataValue (&loginState, false);
    addDataValue (&statusMessage, false);
    addDataValue (&errorTitle, false);
    addDataValue (&errorMessage, false);
    addDataValue (&displayName, false);
    addDataValue (&email, false);
    // Created last: its constructor subscribes to loginState, which has to exist by then.
    taskManager = std::make_unique<OnlineTaskManager> (*this);
}

UserAccount::~UserAccount()
{
    // The manager is destroyed here, while loginState still exists, because its destructor ends
    // the subscription to that value.
    userDetailsTask.reset();
    taskManager->cancelAllTasks();
    taskManager.reset();
}

juce::String UserAccount::getDescription() const
{
    return "The user's online account.\n\nCHILDREN: none";
}

bool UserAccount::startSignInFromStoredAccount (const juce::File& vendorDataFolder)
{
    // The folder is copied into the job, which runs on the worker and may outlast this call.
    return startLoginJob ([vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                          { return signInFromStoredAccount (vendorDataFolder, progress); },
                          vendorDataFolder);
}

bool UserAccount::startWebsiteLogin (const juce::File& vendorDataFolder)
{
    return startLoginJob ([vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                          {
                              const auto job = websiteLoginJob (AuthenticationWorker::currentJobCancelCheck(), progress);
                              return completeLogin (job, getAccountFile (vendorDataFolder));
                          },
                          vendorDataFolder);
}

// Wraps the login token in a successful job result, so completeLogin goes straight to saving and
// exchanging it. The login state is left alone, so the account stays signed in while the refresh
// runs.
void UserAccount::refreshLogin()
{
    startJob ([loginToken = tokens.refreshToken, accountFile = getAccountFile (accountFolder)] (const AuthenticationWorker::ProgressCallback&)
              { return completeLogin ({ LoginResultType::Success, {}, loginToken }, accountFile); },
              JobKind::refresh);
}

void UserAccount::scheduleRefresh (int minutes)
{
    // The delay is an int in milliseconds: 5 minutes give 300000, and anything above 35791 minutes
    // would overflow.
    refreshTimer.callAfterDelay (minutes * 60000, [this] { refreshLogin(); });
}

bool UserAccount::startPasswordLogin (const juce::String& email, const juce::String& password, const juce::File& vendorDataFolder)
{
    // Email and password are copied into the job; the parameter email hides the account's value of
    // the same name.
    return startLoginJob ([email, password, vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                          {
                              const auto job = passwordLoginJob (email, password, AuthenticationWorker::currentJobCancelCheck(), progress);
                              return completeLogin (job, getAccountFile (vendorDataFolder));
                          },
                          vendorDataFolder);
}

bool UserAccount::startLoginJob (AuthenticationWorker::Job job, const juce::File& vendorDataFolder)
{
    // With a job under way nothing is changed, and the caller learns it from the false.
    if (worker.isRunning())
        return false;

    // Kept for refreshLogin, which has no folder passed to it.
    accountFolder = vendorDataFolder;
    tokens.accessToken.clear();
    // Leaving signedIn makes the task manager empty its bearer token and turn new tasks away until
    // the login is done.
    loginState.setValue (static_cast<int> (authenticating), getSenderToken());
    return startJob (std::move (job), JobKind::interactive);
}

bool UserAccount::startJob (AuthenticationWorker::Job job, JobKind kind)
{
    // Ties the result to the present login. A job started at generation 3 is ignored if logout has
    // since made it 4, so a late success cannot sign the user back in.
    const auto generation = loginGeneration;
    return worker.startJob (std::move (job),
                            [this] (const juce::String& text) { statusMessage.setValue (text, getSenderToken()); },
                            [this, generation, kind] (const AuthenticationResult& result)
                            {
                                if (generation == loginGeneration)
                                    handleLoginResult (result, kind);
                            });
}

void UserAccount::logout (const juce::File& vendorDataFolder)
{
    // Raised before the cancel, so that whatever the cancelled job still reports no longer
    // matches.
    ++loginGeneration;
    worker.cancel();
    userDetailsTask.reset();
    taskManager->cancelAllTasks();

    juce::String error;
    // The deletion is given the tokens, so they are cleared after it.
    deleteAccountFile (getAccountFile (vendorDataFolder), tokens, error);
    tokens = {};
    // A refresh left pending would start a job with the emptied login token.
    refreshTimer.stop();
    errorTitle.setValue (juce::String(), getSenderToken());
    errorMessage.setValue (juce::String(), getSenderToken());
    // Carries any error from the deletion; the account ends signed out either way.
    statusMessage.setValue (error, getSenderToken());
    // The address stays, so the next login at this machine starts from it.
    displayName.setValue (juce::String(), getSenderToken());
    loginState.setValue (static_cast<int> (signedOut), getSenderToken());
}

// Turns the result of a login or refresh into account state. The kind matters for AccessRefused
// alone, where a refresh gets further tries and an interactive login does not.
void UserAccount::handleLoginResult (const AuthenticationResult& result, JobKind kind)
{
    switch (result.type)
    {
        case LoginResultType::Success:
            tokens = result.tokens;
            // A success restores the full number of retries for later refreshes.
            retriesLeft = retryCount;
            statusMessage.setValue (juce::String(), getSenderToken());
            loginState.setValue (static_cast<int> (signedIn), getSenderToken());
            scheduleRefresh (refreshIntervalMinutes);
            // Has to follow the change to signedIn, without which fetchUserDetails returns at
            // once.
            fetchUserDetails();
            return;

        case LoginResultType::AccessRefused:
            // With retriesLeft at 2, two refusals each plan another try and leave the user signed
            // in; the third shows the error.
            if (kind == JobKind::refresh && retriesLeft > 0)
            {
                --retriesLeft;
                scheduleRefresh (retryIntervalMinutes);
                return;
            }
            // Just the access token goes; the login token is kept, unlike after LoginRefused,
            // which drops both.
            tokens.accessToken.clear();
            showError (kind == JobKind::refresh ? refreshFailureTitle : refusalTitle, result.error, authenticationError);
            return;

        case LoginResultType::LoginRefused:
            tokens = {};
            // A refusal without a text returns quietly to signed out.
            if (result.error.isEmpty())
                loginState.setValue (static_cast<int> (signedOut), getSenderToken());
            else
                showError (refusalTitle, result.error, authenticationError);
            return;

        case LoginResultType::NetworkError:
            showError (connectionErrorTitle, result.error, networkError);
            return;

        case LoginResultType::OtherError:
            // Uses the networkError state, so tasks added meanwhile are answered with a network
            // error and not with "Not logged in."
            showError ("Unknown Error", result.error, networkError);
            return;

        case LoginResultType::Cancelled:
            break;
    }
    // Reached by a cancelled job; the other cases return above.
    loginState.setValue (static_cast<int> (signedOut), getSenderToken());
}

void UserAccount::fetchUserDetails()
{
    if ((int) loginState.getValue() != signedIn)
        return;

    // The callbacks arrive later on the message thread, possibly after the account is gone, so
    // they check this before they touch it.
    const auto alive = lifetimeGuard.getWeakPtr();
    auto task = std::make_unique<OnlineTaskManager::Task<juce::String>> (
        userDetailsJob,
        [this, alive] (const juce::String& text)
        {
            if (! alive.expired())
                statusMessage.setValue (text, getSenderToken());
        },
        [this, alive] (const UserDetailsResult& result)
        {
            if (! alive.expired())
                handleUserDetails (result);
        });

    // Cleared first, so an earlier user's details do not show while the request runs.
    displayName.setValue (juce::String(), getSenderToken());
    email.setValue (juce::String(), getSenderToken());
    // Replacing the handle cancels a request still under way.
    userDetailsTask.reset();
    // The empty group name means no limit applies and the request starts at once.
    taskManager->addTask (std::move (task), {}, userDetailsTask);
}

void UserAccount::handleUserDetails (const UserDetailsResult& result)
{
    using Task = OnlineTaskManager::TaskBase;
    // A cancelled request leaves the values alone, as a newer request or a logout may have set
    // them.
    if (result.state == Task::Cancelled)
        return;

    juce::String name (noDetail), address (noDetail);
    if (result.state == Task::Success)
    {
        const auto details = juce::JSON::parse (result.payload);
        // Text that is not valid JSON parses to void, and both values keep noDetail, as they do
        // after a failed request.
        if (! details.isVoid())
        {
            const auto given = [&details] (const char* key)
            {
                // A missing key gives an empty text too, so it is shown as noDetail.
                const auto text = details[key].toString();
                return text.isEmpty() ? juce::String (noDetail) : text;
            };
            name = given ("display_name");
            address = given ("email");
        }
    }
    displayName.setValue (name, getSenderToken());
    email.setValue (address, getSenderToken());
}

void UserAccount::showError (const juce::String& title, const juce::String& message, LoginState state)
{
    errorTitle.setValue (title, getSenderToken());
    errorMessage.setValue (message, getSenderToken());
    statusMessage.setValue (message, getSenderToken());
    // The state comes last, so that whoever reacts to it can already read the title and message.
    loginState.setValue (static_cast<int> (state), getSenderToken());
}

AuthenticationResult signInFromStoredAccount (const juce::File& vendorDataFolder,
                                              const AuthenticationWorker::ProgressCallback&)
{
    const auto accountFile = getAccountFile (vendorDataFolder);
    // The saved token takes the same path as a new one: it is written back to the file and
    // exchanged. This blocks, so it belongs in a worker job.
    return completeLogin (savedLoginJob (accountFile), accountFile);
}
} // namespace online
