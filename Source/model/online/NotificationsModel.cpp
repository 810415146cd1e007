/*
 * Holds the notifications as child groups, filled from a file on disk and from the service's
 * answers. A check first loads the file into a temporary model and moves its content here, and
 * only then decides from the stored time whether to ask the service. An answer adds its
 * notifications, moves the last received id forward and saves; a dismissal saves too. Failures
 * turn into notifications that stay out of the file, and are also passed to the error callbacks.
 * Work that may finish after the model is gone carries a weak pointer to its lifetime guard and
 * tests it before touching the model.
 */
#include "NotificationsModel.h"

#include "NotificationsApiClient.h"
#include "audio/ControllerManager.h"
#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "data/UndoManager.h"
#include "platform/Launcher.h"
#include "platform/WholeFileWriter.h"
#include "platform/AppDataFolders.h"

namespace model
{
namespace
{
constexpr double millisecondsPerDay = 86400.0 * 1000.0;

const juce::String saveErrorText ("Could not save notifications to disk.");
const juce::String unreadableText ("Could not load previous Notifications from disk.");
const juce::String corruptText ("Previous Notifications data on disk is corrupt.");

// An empty text gives 0, the start of 1970, so any later timestamp counts as newer.
juce::int64 parsedMilliseconds (const juce::String& isoText)
{
    return isoText.isEmpty() ? 0 : juce::Time::fromISO8601 (isoText).toMilliseconds();
}

bool lastCheckIsRecent (const juce::String& lastCheck)
{
    if (lastCheck.isEmpty())
        return false;
    const auto elapsed = juce::Time::currentTimeMillis() - parsedMilliseconds (lastCheck);
    // Twelve hours are 43,200,000 ms, which gives 0.5 and counts as recent; exactly 24 hours give
    // 1.0 and do not.
    return (double) elapsed / millisecondsPerDay < 1.0;
}

// Works on a copy, so error notifications vanish from what is written but stay in the live model.
// A child without "save_to_disk" is kept.
juce::ValueTree withoutUnstoredChildren (const juce::ValueTree& tree)
{
    auto copy = tree.createCopy();
    // Runs backwards, because removing a child shifts the index of those after it.
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (const auto save = copy.getChild (i).getProperty ("save_to_disk", true); ! static_cast<bool> (save))
            copy.removeChild (i, nullptr);
    return copy;
}
} // namespace

// "save_to_disk" starts as true; addErrorNotification() is what switches it off.
NotificationModel::NotificationModel()
    : DataGroup (typeName, schemaVersion),
      timestampId ("timestamp_id", juce::String(), data::notUndoable),
      type ("type", juce::String(), data::notUndoable),
      group ("group", juce::String(), data::notUndoable),
      title ("title", juce::String(), data::notUndoable),
      messageText ("message_text", juce::String(), data::notUndoable),
      buttonText ("button_text", juce::String(), data::notUndoable),
      buttonUrl ("button_url", juce::String(), data::notUndoable),
      saveToDisk ("save_to_disk", true, data::notUndoable)
{
    for (auto* value : { &timestampId, &type, &group, &title, &messageText, &buttonText, &buttonUrl, &saveToDisk })
        addDataValue (value, true);
}

NotificationModel::~NotificationModel() = default;

juce::String NotificationModel::getDescription() const
{
    return "In-app notifications.\n\nCHILDREN: NONE";
}

bool NotificationModel::openLink() const
{
    return platform::Launcher::openLink (buttonUrl.getValue().toString());
}

// The identifiers given here are the property names in the stored tree, so a renamed one would no
// longer find its value in existing files.
NotificationsModel::NotificationsModel()
    : DataGroup (typeName, firstSchemaVersion),
      lastReceivedId ("last_recieved_id", juce::String(), data::notUndoable),
      lastCheck ("last_check", juce::String(), data::notUndoable)
{
    addDataValue (&lastReceivedId, true);
    addDataValue (&lastCheck, true);
}

NotificationsModel::~NotificationsModel() = default;

juce::String NotificationsModel::getDescription() const
{
    return {};
}

void NotificationsModel::initialise()
{
    // A second watch would save the file twice for each removed notification.
    if (initialised)
        return;
    initialised = true;
    watchChildrenOfType<NotificationModel> (childHandles, [] (NotificationModel*) {},
                                            [this] (NotificationModel* removed) { notificationRemoved (removed); }, this);
}

void NotificationsModel::scheduleCheck (const juce::String& applicationCode, int version)
{
    // A further call replaces the arguments and restarts the wait, so only the latest one leads to
    // a check. The timer may capture this because the model owns it.
    checkTimer.onTime = [this, applicationCode, version] { checkForNotifications (applicationCode, version); };
    checkTimer.startTimer (checkDelayMilliseconds);
}

void NotificationsModel::checkForNotifications (const juce::String& applicationCode, int version)
{
    std::unique_ptr<NotificationsModel> stored;
    // A file that exists but can't be loaded ends the check here, before the request, so no answer
    // can be saved over it.
    if (const auto error = loadNotificationsModel (stored); error.isNotEmpty())
    {
        reportError (error);
        return;
    }

    {
        // Taking over the stored state is not something the user did, so it stays out of the undo
        // history.
        const data::ScopedUndoSuspend suspend (getUndoManager());
        // The children change owner before the temporary model is destroyed. The copied values
        // include the time of the last check, which the test below depends on.
        stored->moveChildGroupsTo (this, getSenderToken(), {});
        copyValuesFrom (stored.get(), false, getSenderToken());
    }
    stored.reset();

    // The client is kept after its answer, so one model sends at most one request in its lifetime,
    // even when that request fails.
    if (lastCheckIsRecent (lastCheck.getValue().toString()) || apiClient != nullptr)
        return;

    // No service set up: nothing to ask and nothing to complain about; the daily check waits.
    if (getNotificationsServiceSettings().baseAddress.trim().isEmpty())
        return;

    // Set before the answer is known, but only a save brings it to disk. After a failed request
    // the file keeps the old time unless a dismissal saves it, so the next start may ask again.
    lastCheck.setValue (juce::Time::getCurrentTime().toISO8601 (false), getSenderToken());
    // Code "abc" and version 12 become "abc_12".
    const auto applicationId = applicationCode + "_" + juce::String (version);
    auto lastReceived = lastReceivedId.getValue().toString();
    // With nothing received yet, the request asks from time zero on, in the same text form as a
    // timestamp id.
    if (lastReceived.isEmpty())
        lastReceived = juce::Time (0).toISO8601 (true);

    apiClient = std::make_unique<NotificationsApiClient>();
    const auto guard = lifetimeGuard.getWeakPtr();
    apiClient->request (applicationId, lastReceived,
                        [this, guard] (juce::ValueTree result)
                        {
                            if (guard.lock() != nullptr)
                                addReceivedNotifications (result);
                        },
                        [this, guard] (juce::String error)
                        {
                            if (guard.lock() != nullptr)
                                reportError (error);
                        });
}

void NotificationsModel::addReceivedNotifications (const juce::ValueTree& result)
{
    data::DataGroupFactory factory;
    factory.registerType<NotificationModel>();

    auto newest = parsedMilliseconds (lastReceivedId.getValue().toString());
    juce::String newestText = lastReceivedId.getValue().toString();
    bool appended = false;

    for (const auto& child : result)
    {
        if (! child.hasType (NotificationModel::typeName))
            continue;

        juce::String message;
        std::unique_ptr<data::DataGroup> created;
        // The new group gets a copy of the child, so it shares no node with the result tree. An
        // entry that can't be created is skipped and the others still arrive.
        data::createFromValueTree (message, factory, child.createCopy(), getSenderToken(), created);
        auto* notification = dynamic_cast<NotificationModel*> (created.get());
        if (message.isNotEmpty() || notification == nullptr)
            continue;

        const auto timestampText = notification->timestampId.getValue().toString();
        // Entries may come in any order: with 10:00 stored, 12:00 followed by 11:00 leaves 12:00
        // as the newest. The original text is kept beside the number, so the service gets its own
        // id back unchanged.
        if (const auto time = parsedMilliseconds (timestampText); time > newest)
        {
            newest = time;
            newestText = timestampText;
        }

        const data::ScopedUndoSuspend suspend (getUndoManager());
        // Ownership moves to the model here, so the timestamp has to be read before this call.
        addChildGroup (std::move (created), getSenderToken());
        appended = true;
    }

    if (appended)
        lastReceivedId.setValue (newestText, getSenderToken());
    // Saves even when nothing was added, because the new time of the last check must reach the
    // disk.
    saveNotificationsModel (*this);
}

// Only adds to the model and does not save, so a failing save can report itself here without
// starting another one.
void NotificationsModel::addErrorNotification (const juce::String& text)
{
    auto notification = std::make_unique<NotificationModel>();
    notification->timestampId.setValue (juce::Time::getCurrentTime().toISO8601 (false), getSenderToken());
    notification->type.setValue ("error", getSenderToken());
    notification->saveToDisk.setValue (false, getSenderToken());
    notification->group.setValue ("internal", getSenderToken());
    notification->messageText.setValue ("Error: " + text, getSenderToken());

    const data::ScopedUndoSuspend suspend (getUndoManager());
    addChildGroup (std::move (notification), getSenderToken());
}

void NotificationsModel::notificationRemoved (NotificationModel*)
{
    const auto guard = lifetimeGuard.getWeakPtr();
    // Put off until the current call has returned, so the save sees the tree after the removal is
    // complete. The model may be deleted before then, hence the guard.
    juce::MessageManager::callAsync ([this, guard]
                                     {
                                         if (guard.lock() != nullptr)
                                             saveNotificationsModel (*this);
                                     });
}

void NotificationsModel::reportSaveError()
{
    reportError (saveErrorText);
}

void NotificationsModel::reportError (const juce::String& text)
{
    addErrorNotification (text);
    errorCallbacks.call (text, this);
}

// Gives an empty File when there is no data folder. Loading takes that as nothing stored, saving
// as a failure.
juce::File getNotificationsFile()
{
    const auto folder = platform::getAppDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("notifications.dat");
}

juce::String loadNotificationsModel (std::unique_ptr<NotificationsModel>& model)
{
    // Set first, so the caller holds a usable empty model on every early return, errors included.
    // A missing file is a success, as on a first start.
    model = std::make_unique<NotificationsModel>();
    const auto file = getNotificationsFile();
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, data::inputLimits::settingsFile, bytes, error))
        return unreadableText;

    auto tree = data::InputGuard::readValueTree (bytes, data::inputLimits::settingsFile, error);
    // The root type is tested before anything is built from the tree.
    if (! tree.isValid() || ! tree.hasType (NotificationsModel::typeName))
        return corruptText;

    data::DataGroupFactory factory;
    // Both types are needed: the root is one, its children are the other.
    factory.registerType<NotificationsModel>();
    factory.registerType<NotificationModel>();

    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (error, factory, tree, nullptr, created);
    if (error.isNotEmpty())
        return unreadableText + " Error: " + error;

    if (auto* loaded = dynamic_cast<NotificationsModel*> (created.get()))
    {
        // Released before the reset, so that the two pointers never both own the object.
        created.release();
        model.reset (loaded);
        return {};
    }
    model = std::make_unique<NotificationsModel>();
    return corruptText;
}

void saveNotificationsModel (NotificationsModel& model)
{
    const auto file = getNotificationsFile();
    if (file == juce::File() || file.getParentDirectory().createDirectory().failed())
    {
        model.reportSaveError();
        return;
    }

    const auto saved = platform::saveFileWhole (file, [&model] (juce::OutputStream& stream)
    {
        withoutUnstoredChildren (model.getValueTree()).writeToStream (stream);
        // Writing nothing is turned into a failure, so it is reported instead of passing for a
        // successful save.
        return stream.getPosition() > 0 ? juce::Result::ok() : juce::Result::fail ("Nothing to save");
    });
    if (saved.failed())
        model.reportSaveError();
}
} // namespace model
