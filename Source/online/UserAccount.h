#pragma once

#include "data/DataGroup.h"
#include "online/AuthenticationWorker.h"
#include "online/OnlineTaskManager.h"

namespace online
{
/** The user's account with the maker's online services, a child of the Core. */
class UserAccount : public data::DataGroup
{
public:
    static constexpr const char* typeName = "User";

    enum LoginState : int
    {
        signedOut = 0,
        authenticating = 1,
        signedIn = 2,
        networkError = 3,
        authenticationError = 4
    };

    UserAccount();
    ~UserAccount() override;

    juce::String getDescription() const override;

    /** Message thread: clears the access token, reports "authenticating" and starts
        signing in from the account file in the folder on the worker. False when a job
        is already running. */
    bool startSignInFromStoredAccount (const juce::File& vendorDataFolder);

    /** Message thread: signs in with e-mail and password on the worker. False when a job runs. */
    bool startPasswordLogin (const juce::String& email, const juce::String& password, const juce::File& vendorDataFolder);

    /** Message thread: stops any login and every task, forgets the tokens and deletes the
        account file. A login job still finishing afterwards is ignored. */
    void logout (const juce::File& vendorDataFolder);

    /** Message thread: takes the result of a sign-in. */
    void handleLoginResult (const AuthenticationResult& result);

    AuthorisationTokens& getTokens() noexcept { return tokens; }
    AuthenticationWorker& getAuthenticationWorker() noexcept { return worker; }
    OnlineTaskManager& getTaskManager() noexcept { return *taskManager; }

    data::DataValue loginState;
    data::DataValue statusMessage;
    data::DataValue errorTitle;
    data::DataValue errorMessage;

private:
    AuthorisationTokens tokens;
    AuthenticationWorker worker;
    std::unique_ptr<OnlineTaskManager> taskManager;
    /** Raised by every logout; results of jobs started before it are dropped. */
    int loginGeneration = 0;

    bool startLoginJob (AuthenticationWorker::Job job);
};

/** The job that signs in from the stored account: reads the login token from the account
    file and exchanges it for an access token. No stored account ends quietly, without an error;
    the token is never read into logs or messages. */
AuthenticationResult signInFromStoredAccount (const juce::File& vendorDataFolder,
                                              const AuthenticationWorker::ProgressCallback& progress);
} // namespace online
