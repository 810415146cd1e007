/*
 * Plays a web store for tests on top of TestHttpServer, and redirects the API base address to
 * itself for as long as it lives. Tests fill the records, files and special answers through the
 * setters, while answer() reads them on the server's thread; one mutex guards both sides. A
 * request meets the override first, then the files, then the token check and last the store's
 * endpoints. A download takes two requests: the endpoint returns a file address, which the client
 * then fetches without the token.
 */
#include "TestStoreServer.h"

#include "network/HttpRequest.h"

#include <juce_graphics/juce_graphics.h>

namespace quarn_test
{
namespace
{
TestHttpServer::Reply jsonReply (const juce::var& value, int status = 200)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = juce::JSON::toString (value, true);
    reply.headers.set ("Content-Type", "application/json");
    return reply;
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The returned var holds a counted reference to the object, so nobody deletes it by hand.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}
} // namespace

// The server is declared as the last member, so the state that answer() reads is built before the
// server's thread starts and destroyed after that thread has stopped.
TestStoreServer::TestStoreServer()
    : previousBaseAddress (network::getApiBaseAddress()),
      server ([this] (const TestHttpServer::Request& request) { return answer (request); })
{
    network::setApiBaseAddress (server.getBaseAddress() + "api/");
}

TestStoreServer::~TestStoreServer()
{
    // Runs before the members are destroyed, so the base address is restored while the server
    // still listens.
    network::setApiBaseAddress (previousBaseAddress);
}

// The returned record shares its object with the stored one, so a later editRecord() shows through
// it as well.
juce::var TestStoreServer::addExpansion (const juce::String& id, int version, const juce::MemoryBlock& package,
                                         const juce::String& packageName, const juce::String& thumbnailFile)
{
    juce::Array<juce::var> images;
    if (thumbnailFile.isNotEmpty())
    {
        images.add (makeObject ({ { "key", "thumbnail" }, { "file", thumbnailFile } }));
        // Stored under "id/file", the name that the asset endpoint builds from its two request
        // fields.
        setFile (id + "/" + thumbnailFile, makePngBytes());
    }

    const auto record = makeObject ({ { "id", id }, { "name", "Expansion " + id }, { "version", version },
                                      { "description", "<b>" + id + "</b>" },
                                      { "contentData", makeObject ({ { "key", "data/" + packageName } }) },
                                      { "images", images } });
    setFile (packageName, package);

    // Taken only after the setFile() calls, which lock the same non-recursive mutex themselves. A
    // known id is replaced in place and so keeps its position in the listing.
    const std::scoped_lock guard (lock);
    for (auto& [existingId, existing] : records)
        if (existingId == id)
            return existing = record;
    records.emplace_back (id, record);
    return record;
}

void TestStoreServer::removeExpansion (const juce::String& id)
{
    const std::scoped_lock guard (lock);
    // Only the listing record goes; the package and thumbnail can still be fetched.
    std::erase_if (records, [&] (const auto& entry) { return entry.first == id; });
}

void TestStoreServer::setFile (const juce::String& path, const juce::MemoryBlock& bytes)
{
    const std::scoped_lock guard (lock);
    files[path] = bytes;
}

void TestStoreServer::setListingText (std::optional<juce::String> text)
{
    const std::scoped_lock guard (lock);
    // An empty string counts as a text and is served as an empty body; only nullopt brings back
    // the listing made from the records.
    listingText = std::move (text);
}

void TestStoreServer::setDownloadAddress (const juce::String& key, const juce::String& address)
{
    const std::scoped_lock guard (lock);
    downloadAddresses[key] = address;
}

void TestStoreServer::setOverride (std::function<std::optional<TestHttpServer::Reply> (const TestHttpServer::Request&)> handler)
{
    const std::scoped_lock guard (lock);
    // The handler is called with this lock held, so it must not call the store's setters, which
    // would wait for the same mutex. Returning nullopt passes the request on to the store.
    overrideHandler = std::move (handler);
}

void TestStoreServer::editRecord (const juce::String& id, const std::function<void (juce::DynamicObject&)>& edit)
{
    const std::scoped_lock guard (lock);
    for (auto& [existingId, existing] : records)
        if (existingId == id)
            edit (*existing.getDynamicObject());
}

int TestStoreServer::countRequests (const juce::String& path) const
{
    const auto requests = server.getRequests();
    // Compares whole paths without the query, so counting "/api/store/expansions" leaves out
    // requests for its "/asset" and "/download" endpoints.
    return static_cast<int> (std::count_if (requests.begin(), requests.end(), [&] (const auto& r) { return r.path == path; }));
}

TestHttpServer::Reply TestStoreServer::answer (const TestHttpServer::Request& request)
{
    const std::scoped_lock guard (lock);
    if (overrideHandler != nullptr)
        if (auto reply = overrideHandler (request))
            return *reply;

    if (request.path.startsWith ("/files/"))
    {
        // Names are stored unescaped, so "my%20pack" in the path finds "my pack".
        const auto found = files.find (juce::URL::removeEscapeChars (request.path.fromFirstOccurrenceOf ("/files/", false, false)));
        // A file request that carries an Authorization header gets a 404 too, which exposes a
        // client that sends its token along to a download address.
        if (found == files.end() || request.headers.containsKey ("Authorization"))
            return jsonReply (makeObject ({ { "message", "Not here" } }), 404);
        TestHttpServer::Reply reply;
        reply.bytes = found->second;
        return reply;
    }

    // Placed after the files, which are served without a token; from here on a missing or
    // different token gives 401.
    if (request.headers.getValue ("Authorization", {}) != juce::String ("Bearer ") + token)
        return jsonReply (makeObject ({ { "message", "Unauthorized" } }), 401);

    if (request.method == "GET" && request.path == "/api/store/expansions")
    {
        if (listingText.has_value())
        {
            TestHttpServer::Reply reply;
            reply.body = *listingText;
            return reply;
        }
        juce::Array<juce::var> list;
        for (const auto& entry : records)
            list.add (entry.second);
        return jsonReply (list);
    }

    // A body that is not JSON parses to a void value, whose properties read as empty strings, so
    // such a request falls through to the failure answers.
    const auto body = juce::JSON::parse (request.body);
    const auto id = body["expansionId"].toString();
    const auto asset = body["assetFileName"].toString();
    if (request.method == "POST" && request.path == "/api/store/expansions/asset")
    {
        // A missing asset is reported with status 200 and "success" false, whereas a missing
        // package below gives a 404.
        if (files.count (id + "/" + asset) == 0)
            return jsonReply (makeObject ({ { "success", false }, { "msg", "No such asset" } }));
        return jsonReply (makeObject ({ { "success", true }, { "downloadUrl", fileAddress (id + "/" + asset) } }));
    }

    if (request.method == "POST" && request.path == "/api/store/expansions/download")
    {
        // Looked up by the full content key, "data/" included, and before the package is checked,
        // so the address is given out even if no such file exists.
        if (const auto address = downloadAddresses.find (asset); address != downloadAddresses.end())
            return jsonReply (makeObject ({ { "downloadUrl", address->second } }));
        const auto name = asset.fromFirstOccurrenceOf ("data/", false, false);
        if (files.count (name) == 0)
            return jsonReply (makeObject ({ { "message", "No such package" } }), 404);
        // The name is escaped for the address and unescaped again when the file is requested. The
        // query is split off while the request is read, so it affects neither the file lookup nor
        // countRequests().
        return jsonReply (makeObject ({ { "downloadUrl", fileAddress (juce::URL::addEscapeChars (name, false)) + "?signature=abc" } }));
    }

    return jsonReply (makeObject ({ { "message", "Unknown endpoint" } }), 404);
}

juce::MemoryBlock makePngBytes()
{
    juce::Image image (juce::Image::RGB, 4, 4, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}
} // namespace quarn_test
