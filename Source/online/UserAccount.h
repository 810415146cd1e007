#pragma once

#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"
#include "data/TesTimer.h"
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

    /** Message thread: opens the login page in the browser and waits on the worker for the
        user to log in there. False when a job runs. */
    bool startWebsiteLogin (const juce::File& vendorDataFolder);

    /** Message thread: exchanges the login token for a fresh access token, as the refresh
        timer does every hour; the login state stays as it is while it runs. */
    void refreshLogin();

    /** Arms the one-shot refresh timer; an armed refresh is replaced. */
    void scheduleRefresh (int minutes);
    const data::TesTimer& getRefreshTimer() const noexcept { return refreshTimer; }

    /** Asks a running login to stop; its waits end at once. */
    void cancelAuthentication() { worker.cancel(); }

    static constexpr int refreshIntervalMinutes = 60;
    static constexpr int retryIntervalMinutes = 5;
    static constexpr int retryCount = 5;

    /** Message thread: stops any login and every task, forgets the tokens and deletes the
        account file. A login job still finishing afterwards is ignored. */
    void logout (const juce::File& vendorDataFolder);

    enum class JobKind
    {
        interactive,
        refresh
    };

    /** Message thread: takes the result of a sign-in. Only a refresh whose exchange is refused
        is retried; a login the user waits for ends at once. */
    void handleLoginResult (const AuthenticationResult& result, JobKind kind = JobKind::interactive);

    /** Message thread: asks the service who is logged in; "display_name" and "email" are empty
        until it answers, and "[NONE]" when it cannot. Only while logged in. */
    void fetchUserDetails();

    using UserDetailsResult = data::StateResult<OnlineTaskManager::TaskBase::TaskResultType, juce::String>;
    void handleUserDetails (const UserDetailsResult& result);

    AuthorisationTokens& getTokens() noexcept { return tokens; }
    AuthenticationWorker& getAuthenticationWorker() noexcept { return worker; }
    OnlineTaskManager& getTaskManager() noexcept { return *taskManager; }

    data::DataValue loginState;
    data::DataValue statusMessage;
    data::DataValue errorTitle;
    data::DataValue errorMessage;
    data::DataValue displayName;
    data::DataValue email;

    /** Shown for a user detail the service did not give. */
    static constexpr const char* noDetail = "[NONE]";

    static constexpr const char* connectionErrorTitle = "Connection Error";
    static constexpr const char* refusalTitle = "Login Failed";
    static constexpr const char* refreshFailureTitle = "Login Expired";

private:
    AuthorisationTokens tokens;
    juce::File accountFolder;
    data::TesTimer refreshTimer;
    int retriesLeft = retryCount;
    AuthenticationWorker worker;
    std::unique_ptr<OnlineTaskManager> taskManager;
    std::unique_ptr<OnlineTaskManager::TaskHandle> userDetailsTask;
    /** Raised by every logout; results of jobs started before it are dropped. */
    int loginGeneration = 0;

    bool startLoginJob (AuthenticationWorker::Job job, const juce::File& vendorDataFolder);
    bool startJob (AuthenticationWorker::Job job, JobKind kind);
    void showError (const juce::String& title, const juce::String& message, LoginState state);

    data::LifetimeGuardRAII lifetimeGuard;
};

/** The job that signs in from the stored account: reads the login token from the account
    file and exchanges it for an access token. No stored account ends quietly, without an error;
    the token is never read into logs or messages. */
AuthenticationResult signInFromStoredAccount (const juce::File& vendorDataFolder,
                                              const AuthenticationWorker::ProgressCallback& progress);
} // namespace online
