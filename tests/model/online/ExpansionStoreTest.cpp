/*
 * Runs the store client and the expansion manager against a local test store. The first group
 * calls the client functions directly and checks status, message, files left behind and number of
 * requests. The refresh and install groups go through the manager, whose results arrive on the
 * message loop, so they pump until a state or flag changes. Tests script the store by adding
 * records, replacing the listing text or overriding single replies, where an empty optional lets
 * the store answer as usual.
 */
#include "model/content/ContentFixtures.h"
#include "ExpansionStoreFixtures.h"

#include "data/ThreadShutdown.h"
#include "model/content/ExpansionInstaller.h"
#include "model/online/ExpansionStoreClient.h"
#include "support/StuckWork.h"

#include <atomic>
#include <optional>

namespace
{
using namespace store_fixtures;
using quarn_test::TestHttpServer;
using quarn_test::TestStoreServer;

/** A kit in a content folder, packaged; the package's bytes. */
juce::MemoryBlock makeKitPackage (const juce::File& work, const juce::String& name, const juce::StringArray& kits)
{
    // The kits are written to a throwaway source folder that is removed once packaged, so nothing
    // but the returned bytes remains.
    const auto source = work.getNonexistentChildFile ("source", {}, false);
    for (const auto& kit : kits)
        content_fixtures::writeKitFile (source.getChildFile ("Kits/" + kit + ".qdkp"), kit);
    const auto bytes = packageFolder (source, name, work);
    source.deleteRecursively();
    return bytes;
}

// Uses the token the test store accepts and no progress function. The call blocks until the list
// and its thumbnails are done.
network::HttpResponse fetch (juce::Array<juce::ValueTree>& trees, network::ShouldCancelFunction cancel = nullptr)
{
    return model::store::fetchAvailableExpansions (TestStoreServer::token, cancel, nullptr, trees);
}

// Missing nodes along the way give invalid trees and a void value, so an expansion without a
// thumbnail yields an empty block instead of an error.
juce::MemoryBlock thumbnailOf (const juce::ValueTree& metadata)
{
    const auto data = metadata.getChildWithName ("images").getChildWithProperty ("key", "thumbnail")["data"];
    return data.isBinaryData() ? *data.getBinaryData() : juce::MemoryBlock();
}

juce::MemoryBlock textBytes (const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the package holds exactly the characters
    // of the text.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

//==============================================================================
TEST (ExpansionStoreClient, ListingAnswersThatAreNoListFailWithTheirText)
{
    StoreEnvironment env;
    struct Case { const char* answer; int status; juce::String message; };
    // The bracketed number tells the causes apart: [1] is text that does not parse, here cut off
    // in mid-object, and [2] is valid JSON that is not an array. An array holding a bare number
    // fails later, at the conversion. An empty array is a proper list and succeeds with 200.
    for (const auto& c : { Case { "{}", 3, "Corrupt or invalid response from server [2].\nResponse: {}" },
                           Case { "[{\"id\": ", 3, "Corrupt or invalid response from server [1].\nResponse: [{\"id\": " },
                           Case { "[1]", 3, "Could not convert expansion metadata to ValueTree." },
                           Case { "[]", 200, "" } })
    {
        env.store.setListingText (juce::String (c.answer));
        // Starts with an old entry so that the check for an empty array proves the function clears
        // it, on failure as well as for an empty list.
        juce::Array<juce::ValueTree> trees { juce::ValueTree ("stale") };
        const auto response = fetch (trees);
        EXPECT_EQ (response.getStatusCode(), c.status) << c.answer;
        EXPECT_EQ (response.getMessage(), c.message) << c.answer;
        EXPECT_TRUE (trees.isEmpty()) << c.answer;
    }
    EXPECT_EQ (env.store.countRequests ("/api/store/expansions/asset"), 0);

    // A refused token comes back with the server's own HTTP status, unlike the value 3 used above
    // for an answer that arrived but can't be used.
    env.account.getTokens().accessToken = "wrong";
    juce::Array<juce::ValueTree> trees;
    EXPECT_EQ (model::store::fetchAvailableExpansions ("wrong", nullptr, nullptr, trees).getStatusCode(), 401);
}

// Follows one thumbnail through three fetches: downloaded, read from the cache, then downloaded
// again because the cached file was spoiled.
TEST (ExpansionStoreClient, ThumbnailsAreFetchedOnceThenComeFromTheCache)
{
    StoreEnvironment env;
    env.store.addExpansion ("A", 1, textBytes ("a"), "a.exz", "img/thumb.png");
    // "B" has no image, so two expansions lead to a single asset request and an empty thumbnail
    // for the second.
    env.store.addExpansion ("B", 1, textBytes ("b"), "b.exz");

    juce::Array<juce::ValueTree> trees;
    ASSERT_TRUE (fetch (trees).isSuccess());
    ASSERT_EQ (trees.size(), 2);
    EXPECT_EQ (trees[0]["id"].toString(), "A");
    EXPECT_EQ (thumbnailOf (trees[0]), quarn_test::makePngBytes());
    EXPECT_TRUE (thumbnailOf (trees[1]).isEmpty());
    EXPECT_EQ (env.store.countRequests ("/api/store/expansions/asset"), 1);

    // The cache path is made of the expansion id and the image path from its record, which is why
    // both are checked before use in the next test.
    const auto cacheFile = model::store::getDownloadCacheFolder().getChildFile ("A/img/thumb.png");
    ASSERT_TRUE (cacheFile.existsAsFile());
    ASSERT_TRUE (fetch (trees).isSuccess());
    EXPECT_EQ (thumbnailOf (trees[0]), quarn_test::makePngBytes());
    // The count is still 1, so the second fetch took the image from disk.
    EXPECT_EQ (env.store.countRequests ("/api/store/expansions/asset"), 1);

    // A cache file that is no image is fetched again and replaced.
    ASSERT_TRUE (cacheFile.replaceWithText ("not an image"));
    ASSERT_TRUE (fetch (trees).isSuccess());
    EXPECT_EQ (env.store.countRequests ("/api/store/expansions/asset"), 2);
    // Reading the file back shows that the new image was stored and not merely returned in the
    // tree.
    juce::MemoryBlock cached;
    cacheFile.loadFileAsData (cached);
    EXPECT_EQ (cached, quarn_test::makePngBytes());
}

TEST (ExpansionStoreClient, HostileThumbnailEntriesNeverLeaveTheCache)
{
    StoreEnvironment env;
    // Four entries try to shape the cache path: an id of "..", a file that climbs out, an absolute
    // file and an id with a separator. The fifth names no file at all.
    env.store.setListingText (juce::String (R"([
        {"id": "..", "images": [{"key": "thumbnail", "file": "x.png"}]},
        {"id": "A", "images": [{"key": "thumbnail", "file": "../../../escape.png"}]},
        {"id": "B", "images": [{"key": "thumbnail", "file": "/tmp/absolute.png"}]},
        {"id": "C/D", "images": [{"key": "thumbnail", "file": "x.png"}]},
        {"id": "E", "images": [{"key": "thumbnail"}]}])"));

    juce::Array<juce::ValueTree> trees;
    const auto response = fetch (trees);
    EXPECT_TRUE (response.isSuccess()) << response.getMessage();
    // A bad image costs the entry its thumbnail but not its place in the list, so all five
    // expansions are returned.
    EXPECT_EQ (trees.size(), 5);
    // The entries are turned down before the store is asked for an address, so no asset request is
    // made and nothing is written to the cache.
    EXPECT_EQ (env.store.countRequests ("/api/store/expansions/asset"), 0);
    EXPECT_EQ (listFiles (env.temp.get()).contains ("escape"), false);
    EXPECT_EQ (listFiles (model::store::getDownloadCacheFolder()), "");
}

TEST (ExpansionStoreClient, AListCancelledWhileThumbnailsDownloadIsNoList)
{
    StoreEnvironment env;
    env.store.addExpansion ("A", 1, textBytes ("a"), "a.exz", "a.png");
    env.store.addExpansion ("B", 1, textBytes ("b"), "b.exz", "b.png");

    // Atomic because the test server sets it on its own thread while the fetch, which blocks this
    // one, reads it.
    std::atomic<bool> cancel { false };
    // The first request for a file raises the flag and is still answered normally. The cancel
    // therefore falls after a successful listing and during the thumbnails, the point at which a
    // half-finished list could slip out.
    env.store.setOverride ([&] (const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Reply>
                           {
                               if (request.path.startsWith ("/files/"))
                                   cancel = true;
                               return std::nullopt;
                           });
    juce::Array<juce::ValueTree> trees;
    const auto response = fetch (trees, [&] { return cancel.load(); });
    // Status 0 marks a cancelled call and sets it apart from both HTTP errors and bad answers. The
    // expansions already parsed are not handed out.
    EXPECT_EQ (response.getStatusCode(), 0);
    EXPECT_TRUE (trees.isEmpty());
}

TEST (ExpansionStoreClient, AssetAnswersGiveAnAddressOrTheReason)
{
    struct Case { const char* text; const char* error; const char* url; };
    // A missing "success" is accepted as long as the address is there. An explicit false passes on
    // the server's "msg", an answer with neither is a bad response, and empty text counts as no
    // response.
    for (const auto& c : { Case { R"({"success": 1, "downloadUrl": "https://cdn.example.com/a.png"})", "", "https://cdn.example.com/a.png" },
                           Case { R"({"downloadUrl": "https://cdn.example.com/a.png"})", "", "https://cdn.example.com/a.png" },
                           Case { R"({"success": false, "msg": "Gone"})", "Request downloadUrl failed: Gone", "" },
                           Case { R"({"other": 1})", "Request downloadUrl failed: Bad response", "" },
                           Case { "", "No response", "" } })
    {
        // Preset so that the failing cases prove the old address is cleared and can't be used by
        // mistake.
        juce::URL url ("https://stale.example.com");
        const auto result = model::store::getUrlFromResponse (c.text, "downloadUrl", url);
        EXPECT_EQ (result.getErrorMessage(), c.error) << c.text;
        EXPECT_EQ (url.toString (true), c.url) << c.text;
    }
    juce::URL url;
    // The property name is checked before the text: "{}" would otherwise give "Bad response".
    EXPECT_EQ (model::store::getUrlFromResponse ("{}", "", url).getErrorMessage(), "Invalid property name");
}

// The name taken from a download address becomes a file name on disk, so anything but one plain
// component must come back as an empty string.
TEST (ExpansionStoreClient, InstallerFileNamesFromAddressesAreOnePlainName)
{
    struct Case { const char* address; const char* name; };
    // Decoding comes before the check. "..%2F..%2Fevil.exz" is a single path segment as written
    // but decodes to "../../evil.exz", so a test on the raw text would miss the separators. The
    // same holds for an escaped backslash, for "%2E%2E" and for an escaped zero byte. The query is
    // dropped, "%20" becomes a space, and so does the plus sign in the last case.
    for (const auto& c : { Case { "https://cdn.example.com/p/Pack%20One.exz?signature=1", "Pack One.exz" },
                           Case { "https://cdn.example.com/p/Pack.exw", "Pack.exw" },
                           Case { "https://cdn.example.com/p/..%2F..%2Fevil.exz", "" },
                           Case { "https://cdn.example.com/p/sub%5Cevil.exz", "" },
                           Case { "https://cdn.example.com/p/%2E%2E", "" },
                           Case { "https://cdn.example.com/p/.", "" },
                           Case { "https://cdn.example.com/p/", "" },
                           Case { "https://cdn.example.com", "" },
                           Case { "https://cdn.example.com/p/a%00b.exz", "" },
                           // Escapes whose bytes are not UTF-8 are no name at all.
                           Case { "https://cdn.example.com/feeee%ee", "" },
                           Case { "https://cdn.example.com/p/%C3%A9t%C3%A9+one.exz", "\xc3\xa9t\xc3\xa9 one.exz" } })
        EXPECT_EQ (model::store::getInstallerFileName (juce::URL (c.address)), c.name) << c.address;
}

// Takes one target folder through a successful download, several refused addresses, a cancelled
// download and bad arguments, checking each time what is left in the folder and in the returned
// path.
TEST (ExpansionStoreClient, InstallerDownloadsLandUnderTheDecodedNameOrNotAtAll)
{
    StoreEnvironment env;
    const auto target = env.temp.getChildFile ("target");
    target.createDirectory();
    juce::MemoryBlock package;
    // Makes 10000 bytes, enough for the cancelled download further down to be cut off halfway.
    for (int i = 0; i < 1000; ++i)
        package.append ("0123456789", 10);
    env.store.addExpansion ("A", 1, package, "Pack One.exz");
    // An older file under the same name must be replaced by the download, not kept and not treated
    // as an error.
    ASSERT_TRUE (target.getChildFile ("Pack One.exz").replaceWithText ("older"));

    juce::StringArray progress;
    juce::String path;
    auto response = model::store::downloadExpansionInstaller ("A", "data/Pack One.exz", target, TestStoreServer::token, nullptr,
                                                              [&] (const juce::String& text) { progress.add (text); }, path);
    ASSERT_TRUE (response.isSuccess()) << response.getMessage();
    EXPECT_EQ (juce::File (path), target.getChildFile ("Pack One.exz"));
    juce::MemoryBlock received;
    juce::File (path).loadFileAsData (received);
    EXPECT_EQ (received, package);
    EXPECT_EQ (progress.strings.getLast(), "Download: 100%");
    EXPECT_TRUE (progress.contains ("Downloading: 100%"));
    // A listing with one entry also shows that no partial or temporary file stays beside the
    // finished one.
    EXPECT_EQ (listFiles (target), "Pack One.exz");
    // The file is fetched last, after its address was asked for, so the last recorded request is
    // the one for the package.
    const auto requests = env.store.server.getRequests();
    EXPECT_FALSE (requests.back().headers.containsKey ("Authorization")) << "files are fetched without the token";

    struct Case { juce::String address; int status; const char* message; };
    // The status tells where each attempt stopped: 404 is the file server's own answer, 2 is an
    // address refused as invalid, and 3 covers a foreign host as well as a file name that decodes
    // to one with a separator.
    for (const auto& c : { Case { env.store.fileAddress ("missing.exz"), 404, "Client Error - Not Found" },
                           Case { "http://cdn.example.com/Pack.exz", 2, "Invalid URL" },
                           Case { "https://cdn.example.com/Pack.exz", 3, "The package address is not the store's own." },
                           Case { env.store.fileAddress ("..%2Fevil.exz"), 3, "Could not parse download URL response. [4]" } })
    {
        env.store.setDownloadAddress ("data/x.exz", c.address);
        // The path variable still holds the result of the successful download on the first pass,
        // so the empty string checked below shows that a failure clears it.
        response = model::store::downloadExpansionInstaller ("A", "data/x.exz", target, TestStoreServer::token, nullptr, nullptr, path);
        EXPECT_EQ (response.getStatusCode(), c.status) << c.address;
        EXPECT_EQ (response.getMessage(), c.message) << c.address;
        EXPECT_EQ (path, "");
    }

    // Cancelled while the file arrives.
    std::atomic<bool> cancel { false };
    // The flag goes up when the file is requested, and the reply is delayed by 200 ms and stops
    // after 5000 of its 10000 bytes. The download can't complete before the cancel is noticed.
    env.store.setOverride ([&cancel, package] (const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Reply>
                           {
                               if (! request.path.startsWith ("/files/"))
                                   return std::nullopt;
                               cancel = true;
                               TestHttpServer::Reply reply;
                               reply.bytes = package;
                               reply.truncateAfter = 5000;
                               reply.delayMilliseconds = 200;
                               return reply;
                           });
    // The file from the first download has to go, or the empty listing below could not show that
    // the cancelled one left nothing.
    ASSERT_TRUE (target.getChildFile ("Pack One.exz").deleteFile());
    response = model::store::downloadExpansionInstaller ("A", "data/Pack One.exz", target, TestStoreServer::token,
                                                         [&] { return cancel.load(); }, nullptr, path);
    EXPECT_EQ (response.getStatusCode(), 0);
    EXPECT_EQ (listFiles (target), "") << "a cancelled download leaves no file behind";

    // The arguments are checked before anything is sent: the token is empty here, yet the message
    // names the bad id or key and not the login.
    for (const auto& [id, key, message] : { std::tuple { "", "k", "Invalid expansion ID" },
                                            std::tuple { "A", "", "Invalid expansion content data key" } })
        EXPECT_EQ (model::store::downloadExpansionInstaller (id, key, target, {}, nullptr, nullptr, path).getMessage(), message);
    // The install folder is a precondition too. It is reported as missing and not created on the
    // caller's behalf.
    EXPECT_EQ (model::store::downloadExpansionInstaller ("A", "k", target.getChildFile ("none"), {}, nullptr, nullptr, path).getMessage(),
               "Install folder does not exist.");
}

// Replacing an older file is allowed, but a folder of the same name may hold the user's own data,
// so the download has to fail and leave it alone.
TEST (ExpansionStoreClient, AFolderUnderTheInstallersNameIsNeverDeleted)
{
    StoreEnvironment env;
    const auto target = env.temp.getChildFile ("target");
    const auto folder = target.getChildFile ("Pack One.exz");
    // create() also makes missing parent folders, so this one call sets up the target and the
    // folder that is in the way.
    ASSERT_TRUE (folder.getChildFile ("mine.txt").create().wasOk());
    env.store.addExpansion ("A", 1, juce::MemoryBlock (5000, true), "Pack One.exz");

    juce::String path;
    const auto response = model::store::downloadExpansionInstaller ("A", "data/Pack One.exz", target, TestStoreServer::token,
                                                                    nullptr, nullptr, path);
    EXPECT_EQ (response.getMessage(), "Could not move installer file to install folder.");
    EXPECT_EQ (path, "");
    EXPECT_TRUE (folder.getChildFile ("mine.txt").existsAsFile());
    // The one remaining child is the folder itself, so the downloaded file was removed after the
    // move failed.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing else is left behind";
}

//==============================================================================
TEST (ExpansionStoreRefresh, AListMergesWithWhatIsInstalledAndAFailureEmptiesTheStorePart)
{
    StoreEnvironment env;
    env.store.addExpansion ("A", 10100, textBytes ("a"), "a.exz");
    env.store.addExpansion ("B", 10200, textBytes ("b"), "b.exz");
    // "B" is installed as 10100 while the store offers 10200, so the merged list has two items and
    // "B" shows an update.
    juce::ValueTree installed ("Expansion", { { "id", "B" } });
    installed.appendChild (juce::ValueTree ("metadata", { { "id", "B" }, { "version", 10100 }, { "name", "B" } }), nullptr);
    env.manager.addInstalledExpansion (installed);

    ASSERT_TRUE (env.refresh());
    EXPECT_EQ ((int) env.manager.availableExpansionsState.getValue(), 2);
    EXPECT_TRUE (env.manager.isAvailableListRequested());
    ASSERT_EQ (env.manager.getNumItems(), 2);
    EXPECT_TRUE (env.manager.getItem ("B")->isUpdateAvailable());
    EXPECT_EQ (env.manager.getVisibleItems().size(), 2u);

    // This answer is not a list, so the refresh fails. refresh() still returns true, because the
    // state has left 1.
    env.store.setListingText (juce::String ("{}"));
    ASSERT_TRUE (env.refresh());
    EXPECT_EQ (env.notifications.strings.getLast(),
               "Error retrieving available expansions: Corrupt or invalid response from server [2].\nResponse: {}");
    // "A" existed through its store copy alone and disappears, while "B" keeps its installed copy.
    EXPECT_EQ (env.manager.getNumItems(), 1) << "only the installed part stays";
    EXPECT_FALSE (env.manager.getItem ("B")->getTree (Item::Store).isValid());

    env.account.loginState.setValue ((int) online::UserAccount::signedOut, nullptr);
    // Counted after signing out, so an equal number below shows that a refresh without a login
    // sends nothing.
    const auto requests = env.store.server.getRequests().size();
    env.manager.refreshAvailableExpansions();
    EXPECT_EQ ((int) env.manager.availableExpansionsState.getValue(), 0);
    EXPECT_EQ (env.store.server.getRequests().size(), requests);

    // Logging in while the store is shown fetches the list again.
    env.store.setListingText (std::nullopt);
    // With the store view marked as open, the sign-in below starts a refresh on its own: the state
    // is 1 right afterwards without a call to refreshAvailableExpansions.
    env.manager.setStoreViewOpen (true);
    env.account.loginState.setValue ((int) online::UserAccount::signedIn, nullptr);
    EXPECT_EQ ((int) env.manager.availableExpansionsState.getValue(), 1);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return (int) env.manager.availableExpansionsState.getValue() == 2; }));
    EXPECT_EQ (env.manager.getNumItems(), 2);
}

// The order of events is what counts here: the first refresh must have read its list before the
// store changes, and its thumbnail must arrive after the second list has been taken over.
TEST (ExpansionStoreRefresh, ASupersededRefreshNeverOverwritesTheNewerList)
{
    StoreEnvironment env;
    env.store.addExpansion ("OLD", 1, textBytes ("a"), "a.exz", "old.png");

    // The first list's thumbnail comes late, from a host of its own; meanwhile the store changes
    // and the list is asked again, and that answer comes first.
    std::atomic<bool> thumbnailAsked { false };
    // A second server lets this one reply wait 800 ms without holding up the store's answers to
    // the newer refresh.
    TestHttpServer slowFiles ([&thumbnailAsked] (const TestHttpServer::Request&)
                              {
                                  thumbnailAsked = true;
                                  TestHttpServer::Reply reply;
                                  reply.bytes = quarn_test::makePngBytes();
                                  reply.delayMilliseconds = 800;
                                  return reply;
                              });
    const auto lateThumbnail = slowFiles.url ("old.png").toString (true);
    env.store.setOverride ([lateThumbnail] (const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Reply>
                           {
                               if (request.path != "/api/store/expansions/asset")
                                   return std::nullopt;
                               TestHttpServer::Reply reply;
                               reply.body = R"({"downloadUrl": ")" + lateThumbnail + "\"}";
                               return reply;
                           });
    env.manager.refreshAvailableExpansions();
    // Once the thumbnail has been asked for, the first refresh has parsed a listing that contains
    // "OLD". Changing the store earlier could let both refreshes read the same list.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return thumbnailAsked.load(); }));

    env.store.removeExpansion ("OLD");
    // "NEW" has no thumbnail, so the second refresh does not touch the slow server and finishes
    // first.
    env.store.addExpansion ("NEW", 1, textBytes ("b"), "b.exz");
    ASSERT_TRUE (env.refresh());
    EXPECT_NE (env.manager.getItem ("NEW"), nullptr);

    int changes = 0;
    data::CallbackHandles handles;
    // Registered after the newer list has arrived, so any change counted from here on would come
    // from the superseded refresh.
    env.manager.onItemsChanged.addToHandleList (handles, [&] { ++changes; }, nullptr);
    // The condition is never true, so this pumps for the full 1500 ms, well past the 800 ms delay.
    // The late answer has time to arrive, and it must change nothing.
    quarn_test::pumpUntil ([] { return false; }, 1500);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (env.manager.getItem ("OLD"), nullptr);
    EXPECT_NE (env.manager.getItem ("NEW"), nullptr);
    EXPECT_EQ ((int) env.manager.availableExpansionsState.getValue(), 2);
}

//==============================================================================
TEST (ExpansionStoreInstall, DownloadInstallUpdateAndUninstallFollowTheContentTree)
{
    StoreEnvironment env;
    // The package is built under the name "Grooves" but downloaded as "Grooves_v1.exw". The folder
    // checked below shows that the file name without its extension decides where it is installed.
    env.store.addExpansion ("GROOVES", 10100, makeKitPackage (env.temp.get(), "Grooves", { "First" }), "Grooves_v1.exw", "cover.png");
    ASSERT_TRUE (env.refresh());

    ASSERT_EQ (env.install ("GROOVES"), Item::Finished) << env.notifications.joinIntoString ("\n");
    const auto folder = env.packs().getChildFile ("Grooves_v1");
    EXPECT_TRUE (folder.getChildFile ("Kits/First.qdkp").existsAsFile()) << listFiles (folder);
    // Looked up after the install and not kept from before, because items can be deleted and made
    // anew when the content tree changes.
    auto* item = env.manager.getItem ("GROOVES");
    ASSERT_TRUE (item->getTree (Item::Installed).isValid());
    EXPECT_EQ ((int) item->getTree (Item::Installed)["version"], 10100);
    EXPECT_FALSE (item->isUpdateAvailable());
    EXPECT_EQ (env.countInstalledNodes ("GROOVES"), 1);
    EXPECT_EQ (item->getProgressText(), "Done");

    // The store's record becomes the installed one.
    juce::MemoryBlock meta;
    ASSERT_TRUE (folder.getChildFile ("meta.tesx").loadFileAsData (meta));
    // The package was built as "Grooves", so "Expansion GROOVES" can only come from the store's
    // record, which is written into the folder's metadata file.
    EXPECT_EQ (juce::ValueTree::readFromData (meta.getData(), meta.getSize())["name"].toString(), "Expansion GROOVES");

    // The update has a higher version but the same file name, so it goes into the same folder. One
    // content node afterwards means the old entry was replaced and not joined by a second.
    env.store.addExpansion ("GROOVES", 10200, makeKitPackage (env.temp.get(), "Grooves", { "First", "Second" }), "Grooves_v1.exw");
    ASSERT_TRUE (env.refresh());
    EXPECT_TRUE (env.manager.getItem ("GROOVES")->isUpdateAvailable());
    ASSERT_EQ (env.install ("GROOVES"), Item::Finished);
    EXPECT_TRUE (folder.getChildFile ("Kits/Second.qdkp").existsAsFile());
    EXPECT_FALSE (env.manager.getItem ("GROOVES")->isUpdateAvailable());
    EXPECT_EQ (env.countInstalledNodes ("GROOVES"), 1);

    // Uninstalling finishes within the call, so the folder, the content node and the notification
    // are checked at once without pumping.
    env.manager.uninstall (*env.manager.getItem ("GROOVES"));
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (env.countInstalledNodes ("GROOVES"), 0);
    EXPECT_EQ (env.notifications.strings.getLast(), "Uninstalled 'Expansion GROOVES'");
    ASSERT_NE (env.manager.getItem ("GROOVES"), nullptr) << "the store still offers it";
    EXPECT_FALSE (env.manager.getItem ("GROOVES")->getTree (Item::Installed).isValid());
    // The expansion's own folder is removed, but the folder that holds the packs must stay.
    EXPECT_TRUE (env.packs().isDirectory());
}

// Contrasts two kinds of refusal: a request that can't start leaves the item Idle without a word,
// while a missing login marks it as failed and tells the user.
TEST (ExpansionStoreInstall, RefusalsAndFailuresReachTheItemAndTheUser)
{
    StoreEnvironment env;
    env.store.addExpansion ("A", 1, makeKitPackage (env.temp.get(), "A", { "Kit" }), "A.exw");
    // Gives the record a name that differs from its id, so the notification below shows which of
    // the two is used.
    env.store.editRecord ("A", [] (juce::DynamicObject& record) { record.setProperty ("name", "Alpha"); });
    env.store.addExpansion ("NOKEY", 1, textBytes ("x"), "x.exz");
    env.store.editRecord ("NOKEY", [] (juce::DynamicObject& record) { record.removeProperty ("contentData"); });
    ASSERT_TRUE (env.refresh());

    // Busy browser or no content key: nothing at all happens.
    env.manager.installedListPopulating.setValue (1, nullptr);
    env.manager.downloadAndInstall (*env.manager.getItem ("A"));
    // Back to 2 before the second attempt, so that the missing content key is the sole reason left
    // for refusing "NOKEY".
    env.manager.installedListPopulating.setValue (2, nullptr);
    env.manager.downloadAndInstall (*env.manager.getItem ("NOKEY"));
    EXPECT_EQ (env.manager.getItem ("A")->getState(), Item::Idle);
    EXPECT_EQ (env.manager.getItem ("NOKEY")->getState(), Item::Idle);
    EXPECT_FALSE (env.manager.isDownloadPending ("A"));

    env.account.loginState.setValue ((int) online::UserAccount::signedOut, nullptr);
    // The list from before signing out is still there, so the item can be found and the install is
    // tried and fails.
    EXPECT_EQ (env.install ("A"), Item::Failed);
    EXPECT_EQ (env.manager.getItem ("A")->errorMessage, "Not logged in.");
    // The item's error holds the bare reason, while the notification adds the expansion's name
    // around it.
    EXPECT_EQ (env.notifications.strings.getLast(), "Error downloading expansion 'Alpha' :Not logged in.");
    EXPECT_EQ (listFiles (env.packs()), "");
}

// A properly installed pack and a file outside the content folder serve as witnesses: after each
// failed install, both must be as they were.
TEST (ExpansionStoreInstall, HostilePackagesAndListingsChangeNothingOutsideTheirFolders)
{
    StoreEnvironment env;
    const auto work = env.temp.getChildFile ("work");
    env.store.addExpansion ("KEEP", 1, makeKitPackage (work, "Keep", { "Kit" }), "Keep.exw");
    ASSERT_TRUE (env.refresh());
    ASSERT_EQ (env.install ("KEEP"), Item::Finished);
    // Taken after the good install, this listing is the reference for every case. Any leftover
    // file or folder content from a failed package would change it.
    const auto kept = listFiles (env.packs());
    const auto sentinel = env.temp.getChildFile ("sentinel.txt");
    ASSERT_TRUE (sentinel.replaceWithText ("untouched"));

    juce::MemoryBlock slip;
    {
        const auto entry = work.getChildFile ("entry.txt");
        entry.replaceWithText ("escaped");
        juce::ZipFile::Builder builder;
        // The entry's path climbs four folders. From a pack folder inside "Packs Installed" that
        // passes the content folder and the temporary folder and ends in the latter's parent.
        builder.addFile (entry, 0, "../../../../escape.txt");
        juce::MemoryOutputStream stream (slip, false);
        builder.writeToStream (stream, nullptr);
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock package;
        juce::String packageName;
        // Runs after the expansion has been added, because it alters that record or the address
        // given out for its package. It is empty where the package itself is the problem.
        std::function<void()> prepare;
    };
    // The cases fail at different stages: unreadable archive, entry path outside the folder,
    // content that does not match its checksum, an encoded separator in the address, a file name
    // without a stem, and a foreign address. The last one aims at the folder of the pack already
    // installed, so it shows that a broken package does not damage the existing copy.
    const std::vector<Case> cases {
        { "not a package", textBytes ("garbage"), "Garbage.exw", {} },
        { "zip slip", slip, "Slip.exz", {} },
        { "wrong checksum", makeKitPackage (work, "Bad", { "Kit" }), "Bad.exw",
          [&] { env.store.editRecord ("X", [] (juce::DynamicObject& r)
                                      { r.getProperty ("contentData").getDynamicObject()->setProperty ("sha256", juce::String::repeatedString ("0", 64)); }); } },
        { "separator in the address", textBytes ("x"), "x.exz",
          [&] { env.store.setDownloadAddress ("data/x.exz", env.store.fileAddress ("..%2F..%2FKeep.exw")); } },
        { "empty stem", makeKitPackage (work, "Stem", { "Kit" }), ".exw", {} },
        { "plain http elsewhere", textBytes ("x"), "y.exz",
          [&] { env.store.setDownloadAddress ("data/y.exz", "http://cdn.example.com/y.exz"); } },
        { "same folder as an installed one, broken", textBytes ("garbage"), "Keep.exw", {} },
    };

    for (const auto& c : cases)
    {
        // The record must be complete, including what prepare changes, before the refresh, since
        // the manager installs from the listing it last fetched.
        env.store.addExpansion ("X", 2, c.package, c.packageName);
        if (c.prepare != nullptr)
            c.prepare();
        ASSERT_TRUE (env.refresh()) << c.name;
        EXPECT_EQ (env.install ("X"), Item::Failed) << c.name;
        EXPECT_TRUE (env.notifications.strings.getLast().startsWith ("Error downloading expansion 'Expansion X' :")) << c.name;
        // An unchanged listing covers both the kept pack and any remains of the failed one.
        EXPECT_EQ (listFiles (env.packs()), kept) << c.name;
        EXPECT_EQ (env.countInstalledNodes ("KEEP"), 1) << c.name;
        EXPECT_EQ (sentinel.loadFileAsString(), "untouched") << c.name;
        // The temporary folder is checked as well as its parent, because the same entry unpacked
        // one folder deeper would end up here.
        EXPECT_FALSE (env.temp.getChildFile ("escape.txt").exists()) << c.name;
        EXPECT_FALSE (env.temp.get().getParentDirectory().getChildFile ("escape.txt").exists()) << c.name;
    }
    EXPECT_EQ (env.manager.getItem ("KEEP")->getState(), Item::Finished);
}

// Installs from a local package without asking the store. The call blocks and returns an empty
// string on success or the reason for the failure.
TEST (ExpansionStoreInstall, PackageFilesInstallOnceAndRefuseAnEmptyName)
{
    StoreEnvironment env;
    const auto work = env.temp.getChildFile ("work");
    work.createDirectory();
    const auto package = work.getChildFile ("Local.exw");
    const auto bytes = makeKitPackage (work, "Local", { "Kit" });
    ASSERT_TRUE (package.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_EQ (env.manager.installFromFile (package), "");
    ASSERT_EQ (env.manager.installFromFile (package), "");
    EXPECT_EQ (env.countInstalledNodes ("LOCAL"), 1) << "installing again replaces the entry";
    // The package was built under the name "Local" and has no store record, yet the item is found
    // under the id "LOCAL".
    ASSERT_NE (env.manager.getItem ("LOCAL"), nullptr);
    EXPECT_TRUE (env.packs().getChildFile ("Local/Kits/Kit.qdkp").existsAsFile());

    // With nothing before the extension, the pack would have no folder name of its own, and its
    // target would be the folder that holds all the packs. The install must be refused before
    // anything there is replaced.
    const auto emptyStem = work.getChildFile (".exw");
    ASSERT_TRUE (package.copyFileTo (emptyStem));
    EXPECT_NE (env.manager.installFromFile (emptyStem), "");
    EXPECT_TRUE (env.packs().getChildFile ("Local/Kits/Kit.qdkp").existsAsFile()) << "the installed-packs folder stays";

    // A manager that was never given a browser has nowhere to install to and says so instead of
    // failing silently.
    model::ExpansionManagerModel unconnected;
    EXPECT_EQ (unconnected.installFromFile (package), "Internal Error: No Content Browser (1)");
}

TEST (ExpansionStoreInstall, PackageFilesInstallInTheBackgroundAndWhatIsNoExpansionIsRefused)
{
    StoreEnvironment env;
    const auto work = env.temp.getChildFile ("work");
    work.createDirectory();
    const auto package = work.getChildFile ("Local.exw");
    const auto bytes = makeKitPackage (work, "Local", { "Kit" });
    ASSERT_TRUE (package.replaceWithData (bytes.getData(), bytes.getSize()));

    std::vector<double> progress;
    // Optional, because an empty string already means success: having no value means the install
    // has not reported yet.
    std::optional<juce::String> outcome;
    env.manager.installFromFileInBackground (package, [&] (double done) { progress.push_back (done); },
                                             [&] (const juce::String& error) { outcome = error; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return outcome.has_value(); }));
    EXPECT_EQ (*outcome, "");
    EXPECT_EQ (env.countInstalledNodes ("LOCAL"), 1);
    ASSERT_FALSE (progress.empty());
    // Gives progress messages that are still queued time to arrive, so the check shows that none
    // of them puts the value back below 1.0 after the end.
    quarn_test::pumpMessages (50);
    EXPECT_EQ (progress.back(), 1.0);

    // A plain archive unpacks, but the browser finds no expansion in it: that is no success.
    const auto plain = work.getChildFile ("Plain.pkz");
    {
        // The enclosing block closes the output stream, so the archive is complete on disk before
        // it is installed.
        const auto source = work.getChildFile ("loose.wav");
        ASSERT_TRUE (source.replaceWithText ("loose"));
        juce::ZipFile::Builder builder;
        builder.addFile (source, 0, "loose.wav");
        juce::FileOutputStream output (plain);
        ASSERT_TRUE (builder.writeToStream (output, nullptr));
    }
    EXPECT_TRUE (env.manager.installFromFile (plain).startsWith ("The package is not a valid Expansion: "));

    // Must be cleared, or the wait below would end at once with the result of the first install.
    outcome.reset();
    // The progress function may be empty; the result is still reported.
    env.manager.installFromFileInBackground (plain, {}, [&] (const juce::String& error) { outcome = error; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return outcome.has_value(); }));
    EXPECT_TRUE (outcome->startsWith ("The package is not a valid Expansion: ")) << *outcome;
}

// A declared size limits a download from both sides: a shorter file is refused when it ends, and a
// longer one is cut off without waiting for its end.
TEST (ExpansionStoreClient, APackageOfADeclaredSizeIsHeldToIt)
{
    StoreEnvironment env;
    const auto target = env.temp.getChildFile ("target");
    target.createDirectory();
    juce::MemoryBlock package;
    for (int i = 0; i < 1000; ++i)
        package.append ("0123456789", 10);
    env.store.addExpansion ("A", 1, package, "Pack One.exz");
    const auto size = (juce::int64) package.getSize();

    struct Case
    {
        const char* what;
        bool endless;
        juce::int64 declared;
        bool succeeds;
    };
    // The package has 10000 bytes. Declaring 10000 succeeds, declaring 10001 fails because one
    // byte is missing, and the endless body fails although its declared size is the right one.
    for (const auto& c : { Case { "the declared size", false, size, true },
                           Case { "less than declared", false, size + 1, false },
                           Case { "a body that never ends", true, size, false } })
    {
        // The flag and the package are captured by value because the server keeps the override
        // beyond this statement. The first two cases get the store's normal reply.
        env.store.setOverride ([endless = c.endless, package] (const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Reply>
                               {
                                   if (! request.path.startsWith ("/files/") || ! endless)
                                       return std::nullopt;
                                   TestHttpServer::Reply reply;
                                   reply.bytes = package;
                                   reply.endless = true;
                                   return reply;
                               });
        const auto sentBefore = env.store.server.getBytesSent();
        juce::String path;
        const auto response = model::store::downloadExpansionInstaller ("A", "data/Pack One.exz", target, TestStoreServer::token,
                                                                        nullptr, nullptr, path, false, c.declared);
        EXPECT_EQ (response.isSuccess(), c.succeeds) << c.what << ": " << response.getMessage();
        EXPECT_EQ (path.isNotEmpty(), c.succeeds) << c.what;
        if (! c.succeeds)
        {
            EXPECT_TRUE (response.getMessage().isNotEmpty()) << c.what;
        }
        // The limit is 64 MiB of sent data, far above the package's size, which leaves room for
        // buffers between server and client but not for a client that goes on reading.
        EXPECT_LT (env.store.server.getBytesSent() - sentBefore, juce::int64 (64) << 20) << c.what << ": the download stopped soon";
        // The first case leaves a file behind, so each case starts with a new folder.
        target.deleteRecursively();
        target.createDirectory();
    }

    struct Declared
    {
        juce::var size;
        juce::int64 bytes;
    };
    // Whole positive numbers are accepted, also beyond 32 bits: 5 GiB passes. The answer is -1,
    // meaning no usable size, for zero, a negative number, text, a fraction, a missing value and 9
    // GiB, so there is an upper limit somewhere between the last two sizes.
    for (const auto& d : { Declared { 4096, 4096 }, Declared { juce::int64 (5) << 30, juce::int64 (5) << 30 }, Declared { 0, -1 },
                           Declared { -5, -1 }, Declared { "4096", -1 }, Declared { 1.5, -1 }, Declared { juce::int64 (9) << 30, -1 },
                           Declared { {}, -1 } })
    {
        juce::ValueTree metadata ("metadata");
        juce::ValueTree contentData ("contentData");
        // Leaves the property out altogether for the void case instead of storing an empty value.
        if (! d.size.isVoid())
            contentData.setProperty ("size", d.size, nullptr);
        metadata.appendChild (contentData, nullptr);
        EXPECT_EQ (model::store::getDeclaredInstallerBytes (metadata), d.bytes) << d.size.toString();
    }
}

// A thread that hangs inside an archive can't be waited for without limit. The model has to give
// up on it at the deadline, and the thread must be able to finish later without touching the
// model.
TEST (ExpansionStoreInstall, AnInstallStuckMidArchiveIsLeftWithinTheDeadlineWhenItsModelGoes)
{
    StoreEnvironment env;
    const auto work = env.temp.getChildFile ("work");
    work.createDirectory();
    const auto package = work.getChildFile ("Stuck.exw");
    const auto bytes = makeKitPackage (work, "Stuck", { "One", "Two", "Three" });
    ASSERT_TRUE (package.replaceWithData (bytes.getData(), bytes.getSize()));

    // Shared, because the hook's function holds it as well and the stuck thread may still be using
    // it after the model is gone.
    auto stuck = std::make_shared<quarn_test::StuckWork>();
    // Blocks the install from inside the unpacking, and stays set for the rest of the test.
    const model::ScopedInstallEntryHook midArchive ([stuck] (const juce::File&) { stuck->wait(); });

    // A manager of its own, so that it can be destroyed in the middle of the install while the
    // environment and its browser live on.
    auto manager = std::make_unique<model::ExpansionManagerModel>();
    manager->setBrowserModel (&env.browser);
    manager->installFromFileInBackground (package, {}, [] (const juce::String&) { ADD_FAILURE() << "an install reported after its model went"; });
    // Without this wait the model might be destroyed before the install reached the archive, and
    // the test would prove nothing.
    ASSERT_TRUE (stuck->waitUntilStarted());

    const auto started = juce::Time::getMillisecondCounter();
    quarn_test::finishesInTime ("the model's end", [&]
    {
        manager->disconnect();
        manager.reset();
    });
    // The bound is the stop deadline; the margin is for a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) data::StopDeadline::instanceMilliseconds + 1500u);
    // Shows that the model's end came through the deadline and not because the work happened to
    // finish.
    EXPECT_FALSE (stuck->returned.load());

    // Releases the thread and waits until it has returned and none is kept any more, since the
    // hook and the environment are destroyed when the test ends.
    stuck->letGo();
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([&] { return stuck->returned.load() && data::AbandonedThreads::getNumKept() == 0; }));
    // A result queued by the released thread would be delivered during this time and run the
    // callback that reports a failure.
    quarn_test::pumpMessages (100);
}
