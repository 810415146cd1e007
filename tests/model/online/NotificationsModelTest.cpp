/*
 * Exercises the notifications model against a real file in a temporary folder and a local HTTP
 * server, so that loading, merging, asking and saving are judged by their visible effects. A
 * typical case prepares the stored file or the server's answer, builds a model, calls
 * checkForNotifications, and then compares the model, the requests the server saw and the tree
 * read back from disk. The service settings and data folders are shared state that the fixture
 * sets up and takes down around each of its cases. Answers arrive while messages are pumped, so a
 * case has to pump before it checks them. The last case needs no fixture and covers which links
 * may be opened.
 */
#include "model/online/NotificationsApiClient.h"
#include "model/online/NotificationsModel.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"

#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TestHttpServer;

// Upper bound for waits that depend on an answer from the local server; it is generous so that a
// loaded machine does not fail a case.
constexpr int requestWaitMilliseconds = 10000;

/** A data folder of its own and a notifications service that counts its requests. */
class NotificationsStore : public ::testing::Test
{
protected:
    // The server is a member, so it is already built when this body runs and its address can be
    // put into the settings.
    NotificationsStore()
    {
        model::setNotificationsServiceSettings ({ server.getBaseAddress(), "KEY123" });
    }
    // The settings outlive the fixture object, so they are cleared here. This body runs before the
    // members are destroyed, so the settings stop naming the server while it still exists.
    ~NotificationsStore() override { model::setNotificationsServiceSettings ({}); }

    // Gives an invalid tree when the file cannot be opened. Such a tree also has zero children, so
    // a count of 0 alone does not prove that an empty list was saved; check a property or the type
    // as well.
    juce::ValueTree readStoredTree() const
    {
        juce::FileInputStream stream (model::getNotificationsFile());
        return stream.openedOk() ? juce::ValueTree::readFromStream (stream) : juce::ValueTree();
    }

    // Replaces the whole file. A FileOutputStream starts at the end of an existing file, so
    // without the move to 0 and the truncation a second call in one case would append its tree
    // after the first, and readers would still see the old one.
    void writeStored (const juce::ValueTree& tree) const
    {
        model::getNotificationsFile().getParentDirectory().createDirectory();
        juce::FileOutputStream stream (model::getNotificationsFile());
        stream.setPosition (0);
        stream.truncate();
        tree.writeToStream (stream);
    }

    // Builds the tree as the model keeps it on disk. The spelling "last_recieved_id" is the key in
    // the file format and has to stay as it is. Children are titled "Stored 0", "Stored 1" and so
    // on, so that a case can check their order.
    static juce::ValueTree storedModel (const juce::String& lastCheck, int numChildren)
    {
        juce::ValueTree tree ("NotificationsModel", { { "schema_version", 2021030200 },
                                                      { "last_recieved_id", "2024-01-01T00:00:00.000Z" },
                                                      { "last_check", lastCheck } });
        for (int i = 0; i < numChildren; ++i)
            tree.appendChild (juce::ValueTree ("NotificationModel", { { "schema_version", 2022022300 },
                                                                      { "title", "Stored " + juce::String (i) } }),
                              nullptr);
        return tree;
    }

    static juce::String hoursAgo (int hours)
    {
        return (juce::Time::getCurrentTime() - juce::RelativeTime::hours (hours)).toISO8601 (false);
    }

    // Counts all groups, including those present before the request, so numChildren must be higher
    // than the count at the time of the call or the wait ends at once.
    bool waitForRequestToFinish (model::NotificationsModel& notifications, int numChildren)
    {
        return quarn_test::pumpUntil ([&] { return notifications.getNumChildGroups() >= numChildren; }, requestWaitMilliseconds);
    }

    // The order of these members matters. The override takes its paths from folder, and the
    // server's handler reads answer and status through this, so the server comes last and is
    // destroyed first.
    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    juce::String answer { "[]" };
    int status = 200;
    // The handler reads status and answer at each request, so a case must set them before it
    // starts the check.
    TestHttpServer server { [this] (const TestHttpServer::Request&)
                            {
                                TestHttpServer::Reply reply;
                                reply.status = status;
                                reply.body = answer;
                                return reply;
                            } };
};

// With no stored file there is no last id, so the request has to ask from time zero. Both
// notifications reach the model, but the one marked save_to_disk false must stay out of the file:
// 2 in memory, 1 on disk.
TEST_F (NotificationsStore, FirstCheckAsksFromTheEpochAndStoresWhatArrives)
{
    answer = R"([{"timestamp_id":"2024-03-01T10:00:00.000Z","type":"info","title":"New kit"},
                 {"timestamp_id":"2024-02-01T10:00:00.000Z","type":"warning","title":"Old","save_to_disk":false}])";
    model::NotificationsModel notifications;
    notifications.checkForNotifications ("QRZ", 2620);
    ASSERT_TRUE (waitForRequestToFinish (notifications, 2));

    const auto sent = server.getRequests().at (0);
    EXPECT_TRUE (sent.query.contains ("app_id=QRZ_2620"));
    // The expected text is computed because toISO8601 writes local time with its offset, which
    // differs between machines. It is escaped because it contains colons.
    EXPECT_TRUE (sent.query.contains ("last_received_id=" + juce::URL::addEscapeChars (juce::Time (0).toISO8601 (true), true)));
    EXPECT_EQ ("2024-03-01T10:00:00.000Z", notifications.lastReceivedId.getValue().toString());
    EXPECT_TRUE (notifications.hasRequested());

    // Read without another wait, so the case also requires that the save is done by the time the
    // new notifications can be seen in the model.
    const auto stored = readStoredTree();
    ASSERT_TRUE (stored.hasType ("NotificationsModel"));
    ASSERT_EQ (1, stored.getNumChildren());
    EXPECT_EQ ("New kit", stored.getChild (0)["title"].toString());
    EXPECT_EQ ("2024-03-01T10:00:00.000Z", stored["last_recieved_id"].toString());
}

// One check a day is allowed: a last check 23 hours ago blocks the request and one 25 hours ago
// lets it through. The stored notifications are loaded in both cases.
TEST_F (NotificationsStore, StoredNotificationsMergeAndTheDailyLimitHolds)
{
    struct Case { int hoursSinceCheck; bool requests; };
    for (const auto c : { Case { 23, false }, Case { 25, true } })
    {
        writeStored (storedModel (hoursAgo (c.hoursSinceCheck), 2));
        // The server lives as long as the fixture and keeps its list of requests, so each round
        // compares with the count at its own start.
        const auto before = server.getRequests().size();

        model::NotificationsModel notifications;
        // Added before anything is loaded, so it must keep index 0 while the 2 stored
        // notifications follow it, giving 3 groups with "Stored 0" at index 1.
        notifications.addErrorNotification ("earlier");
        notifications.checkForNotifications ("QRZ", 2620);
        ASSERT_EQ (3, notifications.getNumChildGroups());
        EXPECT_EQ ("Stored 0", dynamic_cast<model::NotificationModel*> (notifications.getChildGroup (1))->title.getValue().toString());
        EXPECT_EQ ("2024-01-01T00:00:00.000Z", notifications.lastReceivedId.getValue().toString());
        EXPECT_EQ (c.requests, notifications.hasRequested()) << c.hoursSinceCheck;
        if (c.requests)
        {
            EXPECT_TRUE (quarn_test::pumpUntil ([&] { return server.getRequests().size() > before; }, requestWaitMilliseconds));
        }
    }
}

// Each damaged file must give exactly one callback and one error notification, and must block the
// request. The error notification is itself marked as not to be saved.
TEST_F (NotificationsStore, DamagedFilesBecomeErrorsAndNoRequest)
{
    juce::MemoryOutputStream valid;
    storedModel ({}, 3).writeToStream (valid);
    const auto bytes = valid.getMemoryBlock();

    // A chain 200 levels deep under a root of the right type. It is well-formed, so what has to be
    // refused is its depth.
    auto nested = juce::ValueTree ("NotificationsModel");
    auto cursor = nested;
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree child ("NotificationModel");
        cursor.appendChild (child, nullptr);
        // A ValueTree is a handle to shared data, so this moves cursor one level down and leaves
        // the chain hanging from nested intact.
        cursor = child;
    }
    juce::MemoryOutputStream nestedBytes;
    nested.writeToStream (nestedBytes);

    // Readable and of the right type, but with a schema number above the one the code knows. It
    // gets a message of its own, so that it is not mistaken for corruption.
    auto newer = storedModel ({}, 0);
    newer.setProperty ("schema_version", 2099010100, nullptr);
    juce::MemoryOutputStream newerBytes;
    newer.writeToStream (newerBytes);

    juce::MemoryOutputStream otherType;
    juce::ValueTree ("Something").writeToStream (otherType);

    struct Case { juce::MemoryBlock bytes; juce::String error; };
    // The first row keeps only the first half of a valid file, as an interrupted write might. In
    // the second, 14 counts the 13 characters of the literal and its terminating zero.
    const Case cases[] = {
        { juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2), "Previous Notifications data on disk is corrupt." },
        { juce::MemoryBlock ("\xff\xff\xff\xff\x7f garbage", 14), "Previous Notifications data on disk is corrupt." },
        { otherType.getMemoryBlock(), "Previous Notifications data on disk is corrupt." },
        { nestedBytes.getMemoryBlock(), "Previous Notifications data on disk is corrupt." },
        { newerBytes.getMemoryBlock(),
          "Could not load previous Notifications from disk. Error: Schema update error: Data is newer than this app code." },
    };
    for (const auto& c : cases)
    {
        model::getNotificationsFile().getParentDirectory().createDirectory();
        model::getNotificationsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize());

        model::NotificationsModel notifications;
        juce::StringArray reported;
        data::CallbackHandles handles;
        // The callback holds reported by reference, so reported is declared before handles and
        // outlives it.
        notifications.errorCallbacks.addToHandleList (handles, [&] (juce::String text) { reported.add (text); }, &handles);
        notifications.checkForNotifications ("QRZ", 2620);

        // Comparing whole arrays also fails when the same error is reported twice.
        EXPECT_EQ (juce::StringArray (c.error), reported);
        EXPECT_FALSE (notifications.hasRequested());
        ASSERT_EQ (1, notifications.getNumChildGroups());
        const auto* error = dynamic_cast<model::NotificationModel*> (notifications.getChildGroup (0));
        EXPECT_EQ ("Error: " + c.error, error->messageText.getValue().toString());
        EXPECT_EQ ("error", error->type.getValue().toString());
        EXPECT_FALSE ((bool) error->saveToDisk.getValue());
    }
    EXPECT_TRUE (server.getRequests().empty());
}

// Of the five children, three are kept: those without a schema version and the one with the known
// version. The one from another version and the one of a foreign type are dropped, and the dropped
// July time must not move the last id either.
TEST_F (NotificationsStore, ReceivingKeepsTheNewestIdAndAppendsRepeats)
{
    model::NotificationsModel notifications;
    notifications.lastReceivedId.setValue ("2024-05-01T00:00:00.000Z", nullptr);

    juce::ValueTree result ("notifications_data");
    const auto add = [&] (const juce::String& time, const juce::String& title, int schema)
    {
        juce::ValueTree child ("NotificationModel", { { "timestamp_id", time }, { "title", title } });
        // A schema of 0 stands for a child that carries no schema_version property at all.
        if (schema != 0)
            child.setProperty ("schema_version", schema, nullptr);
        result.appendChild (child, nullptr);
    };
    add ("2024-04-01T00:00:00.000Z", "older", 0);
    // This and the next child name the same instant in two spellings. Both are kept, and the last
    // id stays with the first, because an equal time does not replace it. The stored May id is
    // older, so it gives way to June.
    add ("2024-06-01T00:00:00.000+00:00", "first of two", 2022022300);
    add ("2024-06-01T00:00:00.000Z", "second of two", 0);
    add ("2024-07-01T00:00:00.000Z", "other version", 2030010100);
    result.appendChild (juce::ValueTree ("Stranger"), nullptr);

    notifications.addReceivedNotifications (result);
    EXPECT_EQ (3, notifications.getNumChildGroups());
    EXPECT_EQ ("2024-06-01T00:00:00.000+00:00", notifications.lastReceivedId.getValue().toString());

    // An empty answer must leave both the last id and the saved list as they were.
    notifications.addReceivedNotifications (juce::ValueTree ("notifications_data"));
    EXPECT_EQ ("2024-06-01T00:00:00.000+00:00", notifications.lastReceivedId.getValue().toString());
    EXPECT_EQ (3, readStoredTree().getNumChildren());
}

// The last check was 1 hour ago, so no request interferes. Two calls to initialise followed by a
// check must load the file once; loading it again would give more than 1 group.
TEST_F (NotificationsStore, DismissingTheLastNotificationSavesAnEmptyList)
{
    writeStored (storedModel (hoursAgo (1), 1));
    model::NotificationsModel notifications;
    notifications.initialise();
    notifications.initialise();
    notifications.checkForNotifications ("QRZ", 2620);
    ASSERT_EQ (1, notifications.getNumChildGroups());

    notifications.removeChildGroup (0, nullptr);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return readStoredTree().getNumChildren() == 0; }));
    // These two properties show that the zero count came from a file that was really written,
    // since an unreadable one would have neither.
    const auto stored = readStoredTree();
    EXPECT_EQ ("2024-01-01T00:00:00.000Z", stored["last_recieved_id"].toString());
    EXPECT_TRUE (stored.hasProperty ("last_check"));
}

// The one group left is the error itself. Since no file appears, no last check time is stored for
// a request that brought nothing.
TEST_F (NotificationsStore, AFailedFirstRequestWritesNothing)
{
    status = 500;
    answer = "<html>down</html>";
    model::NotificationsModel notifications;
    juce::StringArray reported;
    data::CallbackHandles handles;
    notifications.errorCallbacks.addToHandleList (handles, [&] (juce::String text) { reported.add (text); }, &handles);
    notifications.checkForNotifications ("QRZ", 2620);

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! reported.isEmpty(); }, requestWaitMilliseconds));
    EXPECT_EQ ("Bad response from server. [E2]", reported[0]);
    EXPECT_EQ (1, notifications.getNumChildGroups());
    EXPECT_FALSE (model::getNotificationsFile().exists());
}

// Creating the child also creates its parent folders, so the notifications path itself becomes a
// folder, and one that is not empty.
TEST_F (NotificationsStore, SaveFailuresAreReported)
{
    // A folder in the file's place, which the save must neither fill nor replace.
    model::getNotificationsFile().getChildFile ("kept").create();
    model::NotificationsModel notifications;
    juce::StringArray reported;
    data::CallbackHandles handles;
    notifications.errorCallbacks.addToHandleList (handles, [&] (juce::String text) { reported.add (text); }, &handles);
    model::saveNotificationsModel (notifications);
    EXPECT_TRUE (reported.contains ("Could not save notifications to disk."));
    EXPECT_TRUE (model::getNotificationsFile().isDirectory());
}

// The model is destroyed while its check is still pending. Pumping 300 ms past the delay gives a
// leftover callback the time to fire and show itself as a request.
TEST_F (NotificationsStore, ScheduledCheckDoesNothingOnceTheModelIsGone)
{
    {
        model::NotificationsModel notifications;
        notifications.scheduleCheck ("QRZ", 2620);
    }
    quarn_test::pumpMessages (model::NotificationsModel::checkDelayMilliseconds + 300);
    EXPECT_TRUE (server.getRequests().empty());
}

// An address of nothing but spaces counts as no service, just like an empty one. Missing setup is
// a normal state here, so it must produce no error callback and no error notification.
TEST_F (NotificationsStore, WithoutAServiceNothingIsAskedAndNothingReported)
{
    for (const auto* address : { "", "   " })
    {
        model::setNotificationsServiceSettings ({ address, "KEY123" });
        model::NotificationsModel notifications;
        juce::StringArray reported;
        data::CallbackHandles handles;
        notifications.errorCallbacks.addToHandleList (handles, [&] (juce::String text) { reported.add (text); }, &handles);
        notifications.checkForNotifications ("QRZ", 2620);
        // Leaves time for a request or a late error to turn up before the checks that expect none.
        quarn_test::pumpMessages (300);

        EXPECT_FALSE (notifications.hasRequested()) << "address '" << address << "'";
        EXPECT_TRUE (reported.isEmpty()) << reported.joinIntoString ("; ");
        EXPECT_EQ (0, notifications.getNumChildGroups());
        // The daily check must still happen once a service is set up.
        EXPECT_TRUE (notifications.lastCheck.getValue().toString().isEmpty());
    }
    EXPECT_TRUE (server.getRequests().empty());
}

// Links come from the server, so openLink passes on http and https alone and returns false for
// other schemes and for an empty link.
TEST (NotificationLinks, OnlyWebLinksFromTheServerAreOpened)
{
    juce::StringArray opened;
    // Stands in for the real launcher, so that no browser starts. The link is read from the last
    // argument, whatever comes before it.
    platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& arguments)
                                                 {
                                                     opened.add (arguments[arguments.size() - 1]);
                                                     return true;
                                                 });
    struct Case { const char* url; bool opens; };
    for (const auto c : { Case { "https://example.com/news", true }, Case { "http://example.com/", true },
                          Case { "file:///etc/passwd", false }, Case { "javascript:alert(1)", false },
                          Case { "", false }, Case { "smb://host/share", false } })
    {
        model::NotificationModel notification;
        notification.buttonUrl.setValue (c.url, nullptr);
        EXPECT_EQ (c.opens, notification.openLink()) << c.url;
    }
    // Comparing the full list shows that refused links never reached the launcher, which the
    // return value alone would not prove.
    EXPECT_EQ (juce::StringArray ({ "https://example.com/news", "http://example.com/" }), opened);
}
} // namespace
