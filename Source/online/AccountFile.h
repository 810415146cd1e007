#pragma once

#include "data/StateResult.h"
#include "online/AuthenticationWorker.h"

namespace online
{
/** The outcome of reading the account file; the payload is the login token. */
enum class AccountFileState : int
{
    read = 0,
    noFile = 2,
    expired = 3,
    unusable = 4
};

using AccountFileResult = data::StateResult<AccountFileState, juce::String>;

/** The account file in the maker's folder (a setting: its name within that folder). */
juce::File getAccountFile (const juce::File& vendorDataFolder);
juce::File getAccountFile();

/** Worker thread. Replaces the file through a temporary file, readable by the owner only;
    only the login token (tokens.refreshToken) is stored, never the access token. */
void writeAccountFile (const juce::File& file, const AuthorisationTokens& tokens, juce::String& error);

/** Worker thread. Reads the login token and checks its issue and expiry times. */
AccountFileResult readAccountFile (const juce::File& file, juce::String& loginToken);

/** Deletes the file; on success empties the login token of the tokens. A missing file is no error. */
void deleteAccountFile (const juce::File& file, AuthorisationTokens& tokens, juce::String& error);

/** Decodes the middle (base64url JSON object) part of a three-part token. Empty on success. */
juce::String decodeJwtPayload (const juce::String& token, juce::NamedValueSet& members);
} // namespace online
