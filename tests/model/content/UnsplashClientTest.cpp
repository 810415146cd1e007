/*
 * Runs the photo client against real HTTP servers on this machine and checks both what it returns
 * and what it sent. A call to getRandomImage first needs a list of photos, then fetches the
 * picture of the next one, so the tests steer failures into one step or the other and tell them
 * apart by the error text. Later tests cover settings that are refused before a request, the links
 * used for attribution, and settings taken from the environment. Request limits and environment
 * variables are shared by the whole process, so tests that change them also put them back or clear
 * them.
 */
#include "PackFormFixtures.h"

#include "network/HttpRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>

using pack_form_test::PhotoService;
using quarn_test::TestHttpServer;

namespace
{
// Compares the path alone; the query is kept in a separate field, so "/photos/random" matches
// whatever parameters came with it.
int countRequests (const TestHttpServer& server, const juce::String& path)
{
    int n = 0;
    for (const auto& request : server.getRequests())
        n += request.path == path ? 1 : 0;
    return n;
}

/** Fast retries: a failing loopback server should not hold a test for seconds. */
struct QuickRetries
{
    QuickRetries()
    {
        // The member initialiser of previous has already run here, so it holds the limits as they
        // were before this object, and the destructor can restore them. Only the backoff changes;
        // the other limits stay in force.
        auto limits = previous;
        limits.retryBackoffMilliseconds = 1;
        network::setRequestLimits (limits);
    }
    ~QuickRetries() { network::setRequestLimits (previous); }
    network::RequestLimits previous = network::getRequestLimits();
};
} // namespace

TEST (UnsplashClient, HandsOutOneBatchInTheServicesOrderAndAsksAgainWhenItIsUsedUp)
{
    PhotoService service;
    model::UnsplashClient client (service.settings(), "Tessarin Quarn", pack_form_test::formImageParameters(), {});

    // Photo i leaves 29 - i in the queue: 29 after the first call, 0 after the last. Photo 1 skips
    // those checks, but photo 2 must then report "P2" and 27 left, which shows that the failed one
    // was consumed.
    for (int i = 0; i < 30; ++i)
    {
        juce::Image image;
        model::UnsplashPhotoInfo info;
        const auto error = client.getRandomImage (image, info);
        if (i == 1)
        {
            // An undecodable picture still uses up its photo.
            EXPECT_EQ (error, "Bad image data");
            EXPECT_FALSE (image.isValid());
            EXPECT_EQ (info.photographerName, "");
            continue;
        }
        ASSERT_EQ (error, "") << i;
        EXPECT_EQ (info.photographerName, "P" + juce::String (i));
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
        EXPECT_EQ (info.rawImage.getParameterNames().joinIntoString (","), "fit,w,h");
        // The form's image parameters are added to the download address as well as to the raw
        // picture address.
        EXPECT_EQ (info.downloadLocation.toString (true), "https://api.photos.example/download?fit=crop&w=200&h=200");
        EXPECT_EQ (client.getNumQueuedPhotos(), (size_t) (29 - i));
    }
    EXPECT_EQ (countRequests (*service.server, "/photos/random"), 1);

    juce::Image image;
    model::UnsplashPhotoInfo info;
    // Call 31 finds the queue empty and fetches a second list. The service gives the same answer
    // each time, so the names start at P0 again.
    EXPECT_EQ (client.getRandomImage (image, info), "");
    EXPECT_EQ (info.photographerName, "P0");
    EXPECT_EQ (countRequests (*service.server, "/photos/random"), 2);

    // The key travels only in its header; the address carries the count alone.
    const auto request = service.server->getRequests().front();
    EXPECT_EQ (request.query, "count=30");
    EXPECT_EQ (request.headers.getValue ("Authorization", {}), "Client-ID k3yK3yK3y");
    EXPECT_EQ (request.headers.getValue ("Accept-Version", {}), "v1");
}

TEST (UnsplashClient, FailuresAreReportedAsTextAndLeaveTheQueueEmpty)
{
    // Declared first so that it is destroyed last, after the servers and clients of the loop have
    // gone.
    const QuickRetries quick;
    const auto good = [] (int i) { return pack_form_test::photoJson ("P" + juce::String (i), "https://images.example/" + juce::String (i)); };
    // The empty third argument makes photoJson leave out the photo's "html" link.
    const juce::String withoutPage = pack_form_test::photoJson ("P2", "https://images.example/2", {});

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        juce::String expected;
    };
    // Two bodies need a closer look. In the third case two good photos come before the bad one,
    // yet the queue must stay empty: one bad entry rejects the whole list. The last body is 6 <<
    // 20 = 6291456 spaces in brackets, which is valid JSON for an empty array; read in full it
    // would give "No photos were found.", so the expected text shows that the size cap stopped it.
    const Case cases[] {
        { "an error object", 401, R"({"errors":["OAuth error: The access token is invalid"]})", "Bad response from server" },
        { "an object with success", 200, R"({"errors":[]})", "Bad response from server" },
        { "a third photo without its page", 200, "[" + good (0) + "," + good (1) + "," + withoutPage + "]", "Bad response from server" },
        { "a nameless photo", 200, "[" + pack_form_test::photoJson ("", "https://images.example/0") + "]", "Bad response from server" },
        { "a picture address that is no web address", 200, "[" + pack_form_test::photoJson ("P", "javascript:alert(1)") + "]",
          "Bad response from server" },
        { "no JSON", 200, "<html>", "Bad response from server" },
        { "a truncated array", 200, "[" + good (0), "Bad response from server" },
        { "nesting without end", 200, juce::String::repeatedString ("[", 5000), "Bad response from server" },
        { "an empty array", 200, "[]", "No photos were found." },
        { "a server failure", 503, "busy", "Bad response from server" },
        { "more than the answer cap", 200, "[" + juce::String::repeatedString (" ", 6 << 20) + "]", "Bad response from server" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The same reply goes to every request, so a retry after the 503 meets the same failure.
        // Capturing c by reference works because the server ends with its loop pass.
        TestHttpServer server ([&c] (const TestHttpServer::Request&)
                               {
                                   TestHttpServer::Reply reply;
                                   reply.status = c.status;
                                   reply.body = c.body;
                                   return reply;
                               });
        model::UnsplashClient client ({ server.getBaseAddress().trimCharactersAtEnd ("/"), {}, "key" }, "Quarn", {}, {});
        // A one-pixel image and a preset name act as markers: after a failure both must be as they
        // were, so a caller keeps its previous picture and credits.
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        model::UnsplashPhotoInfo info;
        info.photographerName = "untouched";
        EXPECT_EQ (client.getRandomImage (image, info), c.expected);
        EXPECT_EQ (client.getNumQueuedPhotos(), 0u);
        EXPECT_EQ (info.photographerName, "untouched");
        EXPECT_EQ (image.getWidth(), 1);
    }
}

TEST (UnsplashClient, PicturesComeOnlyOverSecureLinksAndWithinTheImageLimits)
{
    const QuickRetries quick;
    struct Case
    {
        const char* name;
        juce::String rawPath;
        TestHttpServer::Reply picture;
    };
    TestHttpServer::Reply oversized, huge, redirected, plain;
    // One pixel over the limit of 2048 in width, and only one pixel high to keep the data small.
    huge.bytes = pack_form_test::pngBytes (2049, 1, juce::Colours::red);
    // Size comes first because copyFrom clips to the block's present size and would copy nothing
    // into an empty one. The result is 1048577 bytes, one more than 1 << 20: PNG data at the
    // front, zeros after it.
    oversized.bytes.setSize ((size_t (1) << 20) + 1, true);
    oversized.bytes.copyFrom (huge.bytes.getData(), 0, huge.bytes.getSize());
    redirected.status = 302;
    redirected.headers.set ("Location", "http://example.com/picture.png");
    plain.bytes = pack_form_test::pngBytes (200, 200, juce::Colours::green);

    const Case cases[] {
        { "wider than 2048 pixels", "img", huge },
        { "over a megabyte", "img", oversized },
        { "redirected to plain http", "img", redirected },
        { "a plain http address outside this machine", "http://images.example/img", plain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The photo list must contain the server's own address, which is known only once the
        // server exists. The handler therefore goes through this pointer, which is set before the
        // client sends its first request.
        TestHttpServer* self = nullptr;
        TestHttpServer server ([&c, &self] (const TestHttpServer::Request& request)
                               {
                                   if (request.path != "/photos/random")
                                       return c.picture;
                                   // A relative path such as "img" becomes an address on this
                                   // server; one that starts with "http" is used as it stands.
                                   const auto raw = c.rawPath.startsWith ("http") ? c.rawPath : self->getBaseAddress() + c.rawPath;
                                   TestHttpServer::Reply reply;
                                   reply.body = "[" + pack_form_test::photoJson ("P", raw) + "]";
                                   return reply;
                               });
        self = &server;
        model::UnsplashClient client ({ server.getBaseAddress().trimCharactersAtEnd ("/"), {}, "key" }, "Quarn", {}, {});
        juce::Image image;
        model::UnsplashPhotoInfo info;
        // The list itself is well formed in each case, so the error has to be the picture's and
        // not "Bad response from server".
        EXPECT_EQ (client.getRandomImage (image, info), "Bad image data");
        EXPECT_FALSE (image.isValid());
    }
}

TEST (UnsplashClient, AddressesSettingsAndAttribution)
{
    const QuickRetries quick;
    juce::Image image;
    model::UnsplashPhotoInfo info;

    model::UnsplashClient unset ({}, "Quarn", {}, {});
    EXPECT_EQ (unset.getRandomImage (image, info), model::getPhotoServiceNotSetUpText());
    // Plain http is refused for a remote host, while the loopback servers in these tests are
    // reached over it.
    model::UnsplashClient insecure ({ "http://photos.example", {}, "key" }, "Quarn", {}, {});
    EXPECT_EQ (insecure.getRandomImage (image, info), model::getPhotoServiceNotSetUpText());
    {
        PhotoService keyless (1);
        // The braces pass an empty key in place of the default argument.
        model::UnsplashClient withoutKey (keyless.settings ({}), "Quarn", {}, {});
        EXPECT_EQ (withoutKey.getRandomImage (image, info), model::getPhotoServiceNotSetUpText());
        EXPECT_TRUE (keyless.server->getRequests().empty()) << "a request without a key is refused anyway";
    }

    int closedPort = 0;
    {
        // Borrows a port that was just in use: when the block ends the server is gone, so nothing
        // should be listening there and the connection fails.
        TestHttpServer gone ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply(); });
        closedPort = gone.getPort();
    }
    model::UnsplashClient unreachable ({ "http://127.0.0.1:" + juce::String (closedPort), {}, "key" }, "Quarn", {}, {});
    EXPECT_EQ (unreachable.getRandomImage (image, info), "Could not connect to server.");

    // A search term is one encoded parameter: it cannot add parameters of its own.
    PhotoService service (1);
    // The term contains "&" and "=" on purpose. The address object holds it as one plain value,
    // and in the query they are sent as %26 and %3D, so the count stays 30.
    model::UnsplashClient searching (service.settings(), "Quarn", {}, "red & blue&count=1");
    EXPECT_EQ (searching.makeRequestAddress().getParameterValues().joinIntoString ("|"), "30|red & blue&count=1");
    EXPECT_EQ (searching.getRandomImage (image, info), "");
    EXPECT_EQ (service.server->getRequests().front().query, "count=30&query=red%20%26%20blue%26count%3D1");

    // The service link needs only the site address and the application name; API address and key
    // are empty here.
    model::UnsplashClient named ({ {}, "https://unsplash.example", {} }, "Tessarin Quarn", {}, {});
    EXPECT_EQ (named.getServiceLink().toString (true), "https://unsplash.example?utm_source=Tessarin%20Quarn&utm_medium=referral");
    model::UnsplashClient nameless ({}, {}, {}, {});
    // Without an application name utm_source is left out instead of being sent empty.
    const auto attribution = nameless.getAttributionParameters();
    EXPECT_EQ (attribution.getAllKeys().joinIntoString (","), "utm_medium");
    EXPECT_EQ (attribution.getAllValues().joinIntoString (","), "referral");
}

TEST (UnsplashClient, EachSettingCanBeSetThroughTheEnvironment)
{
    const model::PhotoServiceSettings given { "https://api.photos.example", "https://photos.example", "" };
    // A null value means the variable is not set, and the given setting is then kept. Blanks
    // around a key are trimmed. The API address loses its final slash, while the site address
    // keeps it.
    const struct
    {
        const char* address;
        const char* site;
        const char* key;
        model::PhotoServiceSettings expected;
    } cases[] = {
        { nullptr, nullptr, nullptr, given },
        { nullptr, nullptr, " abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG ",
          { given.apiBaseAddress, given.siteAddress, "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG" } },
        { "https://127.0.0.1:8443/photos/", "https://127.0.0.1:8443/", "k3y",
          { "https://127.0.0.1:8443/photos", "https://127.0.0.1:8443/", "k3y" } },
    };

    // Clearing matters as much as setting: a null entry must not inherit the value from the case
    // before it.
    const auto setOrClear = [] (const char* name, const char* value)
    {
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    };
    for (const auto& c : cases)
    {
        setOrClear (model::photoServiceAddressVariable, c.address);
        setOrClear (model::photoServiceSiteVariable, c.site);
        setOrClear (model::photoServiceAccessKeyVariable, c.key);
        const auto settings = model::withPhotoServiceSettingsFromEnvironment (given);
        EXPECT_EQ (settings.apiBaseAddress, c.expected.apiBaseAddress);
        EXPECT_EQ (settings.siteAddress, c.expected.siteAddress);
        EXPECT_EQ (settings.accessKey, c.expected.accessKey);
    }
    // The checks above are EXPECTs, which do not leave the test, so a mismatch still gets here and
    // later tests do not see these variables.
    for (const auto* name : { model::photoServiceAddressVariable, model::photoServiceSiteVariable, model::photoServiceAccessKeyVariable })
        ::unsetenv (name);
}
