#include "UserAccount.h"

#include "AccountFile.h"
#include "LoginRequests.h"

namespace online
{
namespace
{
constexpr int notUndoable = 1;

bool currentJobShouldExit()
{
    return juce::Thread::currentThreadShouldExit();
}

/** Saves a login token the service gave and exchanges it for an access token. */
AuthenticationResult completeLogin (const LoginJobResult& job, const juce::File& accountFile)
{
    AuthenticationResult result;
    if (job.state != LoginResultType::Success)
    {
        result.connectionFailed = job.state == LoginResultType::NetworkError;
        result.error = job.state == LoginResultType::Cancelled ? juce::String() : job.message;
        return result;
    }

    const AuthorisationTokens loginOnly { {}, job.payload };
    writeAccountFile (accountFile, loginOnly, result.error);
    if (result.error.isNotEmpty())
        return result;

    const auto access = requestAccessToken (job.payload, currentJobShouldExit);
    if (access.state != LoginResultType::Success)
    {
        result.connectionFailed = access.state == LoginResultType::NetworkError;
        result.error = access.state == LoginResultType::Cancelled ? juce::String() : access.message;
        return result;
    }
    result.signedIn = true;
    result.tokens = { access.payload, job.payload };
    return result;
}
} // namespace

UserAccount::UserAccount()

    : DataGroup (typeName, firstSchemaVersion),
      loginState ("login_state", static_cast<int> (signedOut), notUndoable),
      statusMessage ("status_message", juce::String(), notUndoable),
      errorTitle ("error_title", juce::String(), notUndoable),
      errorMessage ("error_message", juce::String(), notUndoable)
{
    addDataValue (&loginState, false);
    addDataValue (&statusMessage, false);
    addDataValue (&errorTitle, false);
    addDataValue (&errorMessage, false);
    taskManager = std::make_unique<OnlineTaskManager> (*this);
}

UserAccount::~UserAccount()
{
    taskManager->cancelAllTasks();
    taskManager.reset();
}

juce::String UserAccount::getDescription() const
{
    return "The user's online account.\n\nCHILDREN: none";
}

bool UserAccount::startSignInFromStoredAccount (const juce::File& vendorDataFolder)
{
    return startLoginJob ([vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                          { return signInFromStoredAccount (vendorDataFolder, progress); });
}

bool UserAccount::startPasswordLogin (const juce::String& email, const juce::String& password, const juce::File& vendorDataFolder)
{
    return startLoginJob ([email, password, vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                          {
                              const auto job = passwordLoginJob (email, password, currentJobShouldExit, progress);
                              return completeLogin (job, getAccountFile (vendorDataFolder));
                          });
}

bool UserAccount::startLoginJob (AuthenticationWorker::Job job)
{
    if (worker.isRunning())
        return false;

    tokens.accessToken.clear();
    loginState.setValue (static_cast<int> (authenticating), getSenderToken());

    const auto generation = loginGeneration;
    return worker.startJob (std::move (job),
                            [this] (const juce::String& text) { statusMessage.setValue (text, getSenderToken()); },
                            [this, generation] (const AuthenticationResult& result)
                            {
                                if (generation == loginGeneration)
                                    handleLoginResult (result);
                            });
}

void UserAccount::logout (const juce::File& vendorDataFolder)
{
    ++loginGeneration;
    worker.cancel();
    taskManager->cancelAllTasks();

    juce::String error;
    deleteAccountFile (getAccountFile (vendorDataFolder), tokens, error);
    tokens = {};
    errorTitle.setValue (juce::String(), getSenderToken());
    errorMessage.setValue (juce::String(), getSenderToken());
    statusMessage.setValue (error, getSenderToken());
    loginState.setValue (static_cast<int> (signedOut), getSenderToken());
}

void UserAccount::handleLoginResult (const AuthenticationResult& result)
{
    if (! result.signedIn)
    {
        tokens = {};
        statusMessage.setValue (result.error, getSenderToken());
        loginState.setValue (static_cast<int> (result.connectionFailed ? networkError : signedOut), getSenderToken());
        return;
    }

    tokens = result.tokens;
    statusMessage.setValue (juce::String(), getSenderToken());
    loginState.setValue (static_cast<int> (signedIn), getSenderToken());
}

AuthenticationResult signInFromStoredAccount (const juce::File& vendorDataFolder,
                                              const AuthenticationWorker::ProgressCallback&)
{
    const auto accountFile = getAccountFile (vendorDataFolder);
    return completeLogin (savedLoginJob (accountFile), accountFile);
}
} // namespace online
