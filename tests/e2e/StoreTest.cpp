/*
 * Runs the expansion store from login to installed kit against a local test server. The server is
 * filled with three expansions and answers the account requests through an override, and its
 * address reaches the program through an environment variable. All of that has to stand before the
 * program starts. From then on the test works by control titles: a control that appears or goes
 * tells that the step before it has taken effect.
 */
#include "Scenario.h"

#include "model/content/ContentFixtures.h"
#include "model/content/ExpansionInstaller.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "support/TestHelpers.h"
#include "support/TestStoreServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using quarn_e2e::Scenario;

/** A login token whose payload the program accepts: it expires in an hour. */
juce::String loginToken()
{
    // Seconds, not milliseconds, go into the token: at second 1000 it holds "iat" 1000 and "exp"
    // 4600.
    const auto now = juce::Time::currentTimeMillis() / 1000;
    // Token parts use the URL form of Base64, with "-" and "_" in place of "+" and "/" and no "="
    // padding, as dots separate the parts.
    const auto payload = juce::Base64::toBase64 ("{\"exp\":" + juce::String (now + 3600) + ",\"iat\":" + juce::String (now) + "}")
                             .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
    return "h." + payload + ".s";
}

/** An expansion package holding one kit; its bytes. */
juce::MemoryBlock kitPackage (const juce::File& work, const juce::String& name)
{
    // Both folders carry the name, so packages built in the same work folder do not mix.
    const auto source = work.getChildFile ("source-" + name);
    content_fixtures::writeKitFile (source.getChildFile ("Kits/" + name + ".qdkp"), name);
    const auto output = work.getChildFile ("package-" + name);
    output.createDirectory();
    juce::String path;
    EXPECT_EQ ("", model::createExpansionInstaller (source, juce::ValueTree ("Folder", { { "name", name } }), output, path));
    juce::MemoryBlock bytes;
    juce::File (path).loadFileAsData (bytes);
    return bytes;
}

// A square of one colour as JPEG bytes, made in memory. A colour of its own lets each offer be
// told apart in the pictures.
juce::MemoryBlock jpegThumbnail (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 300, 300, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Clicks the control once it has settled: panels slide in. */
bool clickWhenThere (Scenario& scenario, const juce::String& title)
{
    // The click is not tried when the control never became valid, so a false result covers both
    // cases.
    return scenario.waitForControl (title).isValid() && scenario.click (title);
}
} // namespace

TEST (Standalone, TheStoreListsExpansionsShowsDetailsAndInstalls)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    quarn_test::TemporaryFolder work;
    quarn_test::TestStoreServer store;
    const auto token = loginToken();
    // Answers the three account paths itself. For other paths it returns nullopt, which leaves the
    // listing, thumbnails and packages to the store server.
    store.setOverride ([token] (const quarn_test::TestHttpServer::Request& request) -> std::optional<quarn_test::TestHttpServer::Reply>
    {
        quarn_test::TestHttpServer::Reply reply;
        // Two different tokens are handed out: the login gives the expiring one made above, and
        // the token request gives the store server's own as access token.
        if (request.path == "/api/auth/login")
            reply.body = R"({"success":true,"token":")" + token + "\"}";
        else if (request.path == "/api/auth/token")
            reply.body = juce::String (R"({"access_token":")") + quarn_test::TestStoreServer::token + "\"}";
        else if (request.path == "/api/user/me")
            reply.body = R"({"display_name":"Ada Lovelace","email":"ada@example.com"})";
        else
            return std::nullopt;
        return reply;
    });
    const struct { const char* id; const char* name; juce::uint32 colour; } offers[] = {
        { "A", "Acoustic Rooms", 0xffb03a2e }, { "B", "Brush Kits", 0xff2e6fb0 }, { "C", "Circuit Bent", 0xff3aa05a },
    };
    for (const auto& offer : offers)
    {
        // Offer "A" gets the package "A.exw" and a thumbnail stored as "A/thumb.jpg". Its record
        // is then given the name "Acoustic Rooms", the same name its kit was built with.
        store.addExpansion (offer.id, 10000, kitPackage (work.get(), offer.name), juce::String (offer.id) + ".exw", "thumb.jpg");
        store.setFile (juce::String (offer.id) + "/thumb.jpg", jpegThumbnail (juce::Colour (offer.colour)));
        store.editRecord (offer.id, [&] (juce::DynamicObject& record) { record.setProperty ("name", offer.name); });
    }
    // The program finds the service through the environment it inherits.
    ::setenv (online::serviceAddressVariable, network::getApiBaseAddress().toRawUTF8(), 1);

    // The start has to follow the setenv call: the environment is copied when the child is
    // spawned, and a later change would not reach it.
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("Open Expansion Browser...").isValid());
    ASSERT_TRUE (scenario.click ("Open Expansion Browser..."));

    // Logged out, the store asks for a login and opens the account panel in its window.
    ASSERT_TRUE (clickWhenThere (scenario, "Login")) << "the store did not open";
    ASSERT_TRUE (clickWhenThere (scenario, "Via password"));
    // The click on the field comes before the typing, because keys go to whatever holds the
    // keyboard.
    ASSERT_TRUE (clickWhenThere (scenario, "E-mail"));
    scenario.getX().typeText ("ada@example.com");
    ASSERT_TRUE (clickWhenThere (scenario, "Password"));
    scenario.getX().typeText ("secret");
    scenario.getX().pressKey ("Return");
    EXPECT_TRUE (scenario.waitForControl ("Log out").isValid()) << "the login did not end logged in";
    // The wait above ends when the control is there, which can be before the panel has finished
    // moving, so the picture gets half a second more.
    juce::Thread::sleep (500);
    quarn_test::writePicture (scenario.picture ("store-logged-in"), "e2e-store-logged-in");
    ASSERT_TRUE (clickWhenThere (scenario, "Account"));
    // The same button closes the panel again, and the control that proved the login must go with
    // it.
    EXPECT_TRUE (scenario.waitForControlGone ("Log out"));

    // The grid fills from the store's listing.
    ASSERT_TRUE (scenario.waitForControl ("Details").isValid()) << "the grid did not fill";
    quarn_test::writePicture (scenario.picture ("store-grid"), "e2e-store-grid");

    ASSERT_TRUE (clickWhenThere (scenario, "Details"));
    EXPECT_TRUE (scenario.waitForControl ("Versions").isValid()) << "the details did not open";
    quarn_test::writePicture (scenario.picture ("store-details"), "e2e-store-details");
    ASSERT_TRUE (clickWhenThere (scenario, "Close Browser"));
    // Despite its title, the button clicked here leaves the store open: the grid's own buttons are
    // used next.
    EXPECT_TRUE (scenario.waitForControlGone ("Versions"));

    // An installed expansion leaves the "Available" list for the "Installed" one.
    ASSERT_TRUE (clickWhenThere (scenario, "INSTALL"));
    ASSERT_TRUE (clickWhenThere (scenario, "Installed"));
    // The title changes from INSTALL to UNINSTALL under the "Installed" list, so this wait covers
    // download and unpacking too.
    EXPECT_TRUE (scenario.waitForControl ("UNINSTALL").isValid()) << "the install did not finish";
    quarn_test::writePicture (scenario.picture ("store-installed"), "e2e-store-installed");

    ::unsetenv (online::serviceAddressVariable);
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
