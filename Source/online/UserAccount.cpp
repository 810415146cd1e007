#include "UserAccount.h"

namespace online
{
namespace
{
constexpr int notUndoable = 1;
const juce::String notSignedIn ("not signed in");
const juce::String storedAccountUnreadable ("The stored account could not be read");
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
    if (worker.isRunning())
        return false;

    tokens.accessToken.clear();
    loginState.setValue (static_cast<int> (authenticating), getSenderToken());

    return worker.startJob ([vendorDataFolder] (const AuthenticationWorker::ProgressCallback& progress)
                            { return signInFromStoredAccount (vendorDataFolder, progress); },
                            [this] (const juce::String& text) { statusMessage.setValue (text, getSenderToken()); },
                            [this] (const AuthenticationResult& result) { handleLoginResult (result); });
}

void UserAccount::handleLoginResult (const AuthenticationResult& result)
{
    if (! result.signedIn)
    {
        tokens = {};
        statusMessage.setValue (result.error, getSenderToken());
        loginState.setValue (static_cast<int> (signedOut), getSenderToken());
        return;
    }

    tokens = result.tokens;
    statusMessage.setValue (juce::String(), getSenderToken());
    loginState.setValue (static_cast<int> (signedIn), getSenderToken());
}

juce::File getStoredAccountFile (const juce::File& vendorDataFolder)
{
    if (vendorDataFolder == juce::File())
        return {};

    return vendorDataFolder.getChildFile ("account.dat");
}

AuthenticationResult signInFromStoredAccount (const juce::File& vendorDataFolder,
                                              const AuthenticationWorker::ProgressCallback&)
{
    AuthenticationResult result;
    const auto file = getStoredAccountFile (vendorDataFolder);

    // Reading a stored account needs the online services' protected account format; until
    // that exists an existing file is reported unreadable, never read in the clear.
    result.error = file.existsAsFile() ? storedAccountUnreadable : notSignedIn;
    return result;
}
} // namespace online
