/*
 * Keeps the login token in one scrambled file between sessions and decides whether a token read
 * back may still be used. Writing and reading derive the same key from the logon and computer
 * names, so nothing about the key is stored. A read passes through the guarded load, the
 * deciphering, decodeJwtPayload and the two time checks, and hands out the token only after the
 * last of them. Failures are reported as the fixed texts below, not as details from the lower
 * layers.
 */
#include "AccountFile.h"

#include "audio/ControllerManager.h"
#include "data/InputGuard.h"
#include "data/encryption/XOREncryptedStreams.h"
#include "platform/WholeFileWriter.h"
#include "platform/AppDataFolders.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cstring>

namespace online
{
namespace
{
const juce::String accountFileName ("account.dat");

// Fixed texts; none of them carries the token.
const juce::String noTokenText ("There is no login token to store.");
const juce::String cannotCreateText ("The folder of the account file could not be created.");
const juce::String cannotOpenText ("The account file could not be opened for writing.");
const juce::String cannotWriteText ("The account file could not be written.");
const juce::String noFileText ("There is no saved login.");
const juce::String cannotReadText ("The account file could not be read.");
const juce::String undecodableTokenText ("The saved login could not be read.");
const juce::String missingTimeText ("The saved login carries no valid times.");
const juce::String expiredTokenText ("The saved login has expired. Please log in again.");
const juce::String futureTokenText ("The saved login was issued in the future.");
const juce::String cannotDeleteText ("The account file could not be deleted.");
const juce::String emptyTokenText ("The token is empty.");
const juce::String malformedTokenText ("The token does not have three parts.");
const juce::String foreignCharactersText ("The token holds characters that a token never has.");
const juce::String undecodablePayloadText ("The token's payload is not valid base-64.");
const juce::String invalidJsonText ("The token's payload is not valid JSON.");
const juce::String notAnObjectText ("The token's payload is not a JSON object.");

/** Derived on this computer at run time; scrambles the file so it is not readable as text. */
juce::MemoryBlock accountFileKey()
{
    // The prefix and the order of the names are part of the file format: changing them, or
    // renaming the computer, gives another key, and a file saved earlier then no longer deciphers
    // to its token.
    const auto seed = "quarn-account:" + juce::SystemStats::getLogonName() + ":" + juce::SystemStats::getComputerName();
    return juce::SHA256 (seed.toUTF8()).getRawData();
}

bool isWholeNumber (const juce::var& value)
{
    // Doubles, booleans and texts are refused; a count of seconds may arrive in either width, so
    // both are accepted.
    return value.isInt() || value.isInt64();
}

// A token is base64url parts joined by points. Damaged or wrongly deciphered bytes are refused
// on their raw bytes, before any string walk: invalid UTF-8 makes JUCE's walks overrun.
bool holdsOnlyTokenCharacters (const char* bytes, size_t numBytes)
{
    return std::all_of (bytes, bytes + numBytes, [] (char c)
                        {
                            // std::strchr also finds the zero that ends its text, so a zero byte
                            // would pass; the caller measures with strlen and therefore hands in
                            // none.
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                || std::strchr ("-_.=+/", c) != nullptr;
                        });
}
} // namespace

juce::File getAccountFile (const juce::File& vendorDataFolder)
{
    // An empty folder gives an empty file, which reading and deleting below treat as no file.
    return vendorDataFolder == juce::File() ? juce::File() : vendorDataFolder.getChildFile (accountFileName);
}

juce::File getAccountFile()
{
    return getAccountFile (platform::getVendorDataFolder());
}

void writeAccountFile (const juce::File& file, const AuthorisationTokens& tokens, juce::String& error)
{
    // Refused before the folder or the file is touched, so a login saved earlier stays as it is.
    if (tokens.refreshToken.isEmpty())
    {
        error = noTokenText;
        return;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = cannotCreateText;
        return;
    }

    // Created for the owner alone: the token is never readable by others, not even briefly.
    platform::WholeFileOptions ownerOnly;
    ownerOnly.permissions = 0600;
    // Set once the callback runs, to tell two failures apart: still false means the save ended
    // before there was a stream to write to, true means it went wrong later.
    auto opened = false;
    const auto saved = platform::saveFileWhole (file, [&tokens, &opened] (juce::OutputStream& output)
    {
        opened = true;
        data::encryption::XOREncryptedOutputStream scrambled (output, accountFileKey());
        // The arguments after the token choose UTF-8 without a byte order mark and leave line ends
        // alone, so the deciphered file is exactly the token.
        scrambled.writeText (tokens.refreshToken, false, false, nullptr);
        scrambled.flush();
        return juce::Result::ok();
    }, ownerOnly);

    if (saved.wasOk())
        error = {};
    else
        error = opened ? cannotWriteText : cannotOpenText;
}

AccountFileResult readAccountFile (const juce::File& file, juce::String& loginToken)
{
    // Emptied first, so the failing returns below leave the caller without an old token.
    loginToken = {};
    if (file == juce::File() || ! file.existsAsFile())
        return { AccountFileState::noFile, noFileText, {} };

    juce::MemoryBlock bytes;
    juce::String guardError;
    if (! data::InputGuard::readFile (file, data::inputLimits::smallFile, bytes, guardError))
        return { AccountFileState::unusable, cannotReadText, {} };

    // The stream reads from bytes without copying them (false), so bytes must outlive both
    // streams.
    juce::MemoryInputStream source (bytes, false);
    data::encryption::XOREncryptedInputStream scrambled (source, accountFileKey());
    const auto text = scrambled.readEntireStreamAsString();

    juce::NamedValueSet payload;
    if (decodeJwtPayload (text, payload).isNotEmpty())
        return { AccountFileState::unusable, undecodableTokenText, {} };

    // The token's times are whole seconds since 1970, so milliseconds are cut down: 1700000000999
    // becomes 1700000000.
    const auto now = juce::Time::currentTimeMillis() / 1000;
    const auto* expiry = payload.getVarPointer ("exp");
    if (expiry == nullptr || ! isWholeNumber (*expiry))
        return { AccountFileState::unusable, missingTimeText, {} };
    // The second of expiry itself still counts as valid: at now = 1000, an expiry of 1000 passes
    // and 999 is expired.
    if ((juce::int64) *expiry < now)
        return { AccountFileState::expired, expiredTokenText, {} };

    const auto* issued = payload.getVarPointer ("iat");
    if (issued == nullptr || ! isWholeNumber (*issued))
        return { AccountFileState::unusable, missingTimeText, {} };
    // Issued in the current second is accepted, one second ahead is not; there is no allowance for
    // clocks that differ.
    if ((juce::int64) *issued > now)
        return { AccountFileState::unusable, futureTokenText, {} };

    loginToken = text;
    return { AccountFileState::read, {}, text };
}

void deleteAccountFile (const juce::File& file, AuthorisationTokens& tokens, juce::String& error)
{
    error = {};
    if (file == juce::File() || ! file.existsAsFile())
        return;
    if (! file.deleteFile())
    {
        error = cannotDeleteText;
        return;
    }
    tokens.refreshToken = {};
}

juce::String decodeJwtPayload (const juce::String& token, juce::NamedValueSet& members)
{
    members.clear();
    if (token.isEmpty())
        return emptyTokenText;
    if (const auto* raw = token.toRawUTF8(); ! holdsOnlyTokenCharacters (raw, std::strlen (raw)))
        return foreignCharactersText;

    juce::StringArray parts;
    // Empty parts are kept and counted: "a..c" has three parts and goes on, "a.b" has two and is
    // refused.
    parts.addTokens (token, ".", {});
    if (parts.size() != 3)
        return malformedTokenText;

    // Base64url replaces two characters of plain base-64 and may drop the padding; both are
    // restored for the decoder. A middle part of 6 characters gets two "=" to reach 8.
    auto middle = parts[1].replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    while (middle.length() % 4 != 0)
        middle << "=";

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, middle))
        return undecodablePayloadText;

    juce::String jsonError;
    const auto parsed = data::InputGuard::parseJson (decoded.getData(), decoded.getDataSize(), data::inputLimits::serverReply, jsonError);
    // A void value counts as a failure even when the parser reports no error text.
    if (jsonError.isNotEmpty() || parsed.isVoid())
        return invalidJsonText;
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return notAnObjectText;

    // Filled only here, after being cleared at the start, so a failed decode leaves no members of
    // an earlier token.
    members = object->getProperties();
    return {};
}
} // namespace online
