/*
 * Checks how a refresh token is written to the account file, read back, judged by its times and
 * deleted, and how the payload of such a token is decoded. The tokens are built here from a JSON
 * payload with a dummy header and signature. Reading reports a state and fills the token only when
 * that state is read.
 */
#include "online/AccountFile.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// JWT segments use the URL form of Base64: '-' and '_' replace '+' and '/', and the '=' padding is
// dropped.
juce::String base64Url (const juce::String& text)
{
    return juce::Base64::toBase64 (text).replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
}

juce::String makeToken (const juce::String& payloadJson)
{
    return "header." + base64Url (payloadJson) + ".signature";
}

// Whole seconds since 1970, the unit of the exp and iat claims.
juce::int64 now()
{
    return juce::Time::currentTimeMillis() / 1000;
}

TEST (AccountFile, WritesOwnerOnlyScrambledAndReadsBack)
{
    quarn_test::TemporaryFolder folder;
    const auto file = online::getAccountFile (folder.getChildFile ("Vendor"));
    // Reading rejects expired tokens and those issued in the future, so exp lies 100 seconds ahead
    // and iat is the current second.
    const auto token = makeToken (R"({"exp":)" + juce::String (now() + 100) + R"(,"iat":)" + juce::String (now()) + "}");

    juce::String error;
    online::writeAccountFile (file, { "access-never-stored", token }, error);
    ASSERT_TRUE (error.isEmpty()) << error;

    struct stat info {};
    ASSERT_EQ (0, ::stat (file.getFullPathName().toRawUTF8(), &info));
    // The mask keeps only the permission bits; 0600 lets the owner read and write and gives group
    // and others nothing.
    EXPECT_EQ (0600u, info.st_mode & 0777u);
    const auto stored = file.loadFileAsString();
    EXPECT_FALSE (stored.contains ("header"));
    EXPECT_FALSE (stored.contains ("access-never-stored"));

    juce::String read;
    const auto result = online::readAccountFile (file, read);
    EXPECT_EQ (online::AccountFileState::read, result.state);
    EXPECT_EQ (token, read);

    online::AuthorisationTokens tokens { "a", token };
    online::deleteAccountFile (file, tokens, error);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (tokens.refreshToken.isEmpty());
    EXPECT_EQ (online::AccountFileState::noFile, online::readAccountFile (file, read).state);

    // The file went with the first delete, so this second call finds nothing to remove and must
    // not clear the new token.
    tokens.refreshToken = "kept";
    online::deleteAccountFile (file, tokens, error);
    EXPECT_EQ ("kept", tokens.refreshToken) << "deleting no file leaves the token";
}

TEST (AccountFile, TokenTimesAndDamagedFiles)
{
    quarn_test::TemporaryFolder folder;
    const auto file = online::getAccountFile (folder.get());
    struct Case { juce::String token; online::AccountFileState state; };
    const auto n = now();
    // With n as the current second, the rows are: expired one second ago, no iat, iat 50 seconds
    // ahead, a fractional exp, two segments instead of three, and 5000 nested arrays that a parser
    // must survive.
    const Case cases[] = {
        { makeToken ("{\"exp\":" + juce::String (n - 1) + ",\"iat\":" + juce::String (n - 100) + "}"), online::AccountFileState::expired },
        { makeToken ("{\"exp\":" + juce::String (n + 100) + "}"), online::AccountFileState::unusable },
        { makeToken ("{\"exp\":" + juce::String (n + 100) + ",\"iat\":" + juce::String (n + 50) + "}"), online::AccountFileState::unusable },
        { makeToken ("{\"exp\":" + juce::String (n + 100) + ".5,\"iat\":" + juce::String (n) + "}"), online::AccountFileState::unusable },
        { "a.b", online::AccountFileState::unusable },
        { makeToken (juce::String::repeatedString ("[", 5000)), online::AccountFileState::unusable },
    };
    for (const auto& c : cases)
    {
        juce::String error, read;
        online::writeAccountFile (file, { {}, c.token }, error);
        // Writing accepts even these bad tokens; the verdict comes only when the file is read.
        ASSERT_TRUE (error.isEmpty());
        EXPECT_EQ (c.state, online::readAccountFile (file, read).state) << c.token;
        EXPECT_TRUE (read.isEmpty());
    }

    file.replaceWithText ("garbage that is no token at all");
    juce::String read;
    EXPECT_EQ (online::AccountFileState::unusable, online::readAccountFile (file, read).state);

    // A directory at the path counts as no file. The file has to go first, or the directory could
    // not take its name.
    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ (online::AccountFileState::noFile, online::readAccountFile (file, read).state);
}

TEST (AccountFile, DecodesPayloads)
{
    // decodeJwtPayload returns an error text, so an empty result means success. The failing tokens
    // have the wrong number of segments, a non-ASCII character, an empty payload, or JSON that is
    // not an object.
    juce::NamedValueSet members;
    EXPECT_FALSE (online::decodeJwtPayload ("", members).isEmpty());
    EXPECT_FALSE (online::decodeJwtPayload ("a.b", members).isEmpty());
    EXPECT_FALSE (online::decodeJwtPayload ("a.b.c.d", members).isEmpty());
    EXPECT_FALSE (online::decodeJwtPayload (juce::String::fromUTF8 ("a.\xc3\xa9yJ9.c"), members).isEmpty());
    EXPECT_FALSE (online::decodeJwtPayload ("a..c", members).isEmpty());
    EXPECT_FALSE (online::decodeJwtPayload (makeToken ("[1]"), members).isEmpty());

    // Payload lengths that need two, one and no padding characters.
    for (const auto& json : { R"({"exp":1})", R"({"exp":12})", R"({"exp":123})" })
    {
        // The texts are 9, 10 and 11 bytes long, so they encode to 12, 14 and 15 characters
        // without padding.
        EXPECT_TRUE (online::decodeJwtPayload (makeToken (json), members).isEmpty()) << json;
        EXPECT_TRUE (members.contains ("exp"));
    }
}
} // namespace
