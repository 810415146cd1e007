/*
 * Starts the account's online jobs while it is signed in, holds back those over their group's
 * limit, and feeds network and authentication failures back into the account's login state.
 * addTaskBase accepts a task or answers it at once, startTask queues or launches it, and launch
 * hands it to the job threads. The end of a run comes back to the message thread in
 * workerFinished, which starts the next task of the same group. No two of groupLock, runningLock
 * and tokenLock are held together here.
 */
#include "OnlineTaskManager.h"

#include "UserAccount.h"

#include <algorithm>

namespace online
{
namespace
{
// Expects NetworkError or AuthenticationError; launch filters out the rest, since any other type
// would be shown here as an authentication error.
void applyErrorToAccount (const OnlineTaskManager::TaskBase::Status& status, UserAccount& account)
{
    const auto network = status.type == OnlineTaskManager::TaskBase::NetworkError;
    account.errorTitle.setValue (network ? "Network Error" : "Authentication Error", account.getSenderToken());
    account.errorMessage.setValue (status.message, account.getSenderToken());
    // Set last, so that whoever reacts to the state finds the title and message in place. Leaving
    // signedIn also makes addTaskBase turn new tasks away.
    account.loginState.setValue (network ? (int) UserAccount::networkError : (int) UserAccount::authenticationError,
                                 account.getSenderToken());
}
} // namespace

// One accepted task. It is owned by its group's queue while it waits and by running once launched,
// and moves between them as a unique_ptr.
struct OnlineTaskManager::WorkerEntry
{
    /** Until the task runs; the run then holds it, and lets go of it once it has returned. */
    std::shared_ptr<TaskBase> task;
    // Separate from the caller's handle, so the manager can cancel the task even if the caller
    // told its own handle not to.
    std::unique_ptr<TaskHandle> handle;
    juce::String groupName;
    juce::String accessToken;
};

// The limit and the waiting line of one group name. runningCount changes under groupLock, together
// with the queue it governs.
struct OnlineTaskManager::TaskGroup
{
    int limit = 1;
    std::atomic<int> runningCount { 0 };
    std::deque<std::unique_ptr<WorkerEntry>> queue;
};

OnlineTaskManager::OnlineTaskManager (UserAccount& accountToUse)
    : account (accountToUse)
{
    // Keeps the bearer token in step with the login state: signing in copies the account's token,
    // any other state empties it.
    account.loginState.addCallback (loginStateSubscription, [this] (juce::var&) { setAccessToken(); }, this);
}

OnlineTaskManager::~OnlineTaskManager()
{
    {
        // Queued entries go first, unrun: dropping an entry frees its task without a call to its
        // result callback.
        const std::scoped_lock guard (groupLock);
        for (auto& [name, group] : groups)
            group->queue.clear();
    }
    cancelAllTasks();

    // The callback captures this, so it must be gone before the manager is.
    loginStateSubscription.clear();
    // A job still running is left to end on its own: its task is its own, and what it reports
    // reaches the account and this manager only while the liveness, reset here, lasts.
    liveness.reset();
    const std::scoped_lock guard (runningLock);
    running.clear();
}

void OnlineTaskManager::addTaskBase (std::unique_ptr<TaskBase> task, const juce::String& groupName,
                                     std::unique_ptr<TaskHandle>& handle)
{
    // Destroying the old handle cancels its task, unless that handle was told otherwise. This
    // happens even when the new task is null.
    if (handle != nullptr && ! handle->isFinished())
        handle.reset();
    if (task == nullptr)
        return;

    const auto state = static_cast<int> (account.loginState.getValue());
    if (state == UserAccount::signedIn)
    {
        startTask (std::move (task), groupName, handle);
        return;
    }
    // Any other state, authenticating included, is answered with "Not logged in."; the task still
    // delivers a result, so its caller is not left waiting.
    if (state == UserAccount::networkError)
        task->completeWithoutRunning (TaskBase::NetworkError, "Network error.");
    else
        task->completeWithoutRunning (TaskBase::AuthenticationError, "Not logged in.");
}

void OnlineTaskManager::startTask (std::unique_ptr<TaskBase> task, const juce::String& groupName,
                                   std::unique_ptr<TaskHandle>& handle)
{
    std::shared_ptr<TaskBase> shared (std::move (task));
    handle = std::make_unique<TaskHandle> (shared);

    auto entry = std::make_unique<WorkerEntry>();
    entry->task = shared;
    entry->handle = std::make_unique<TaskHandle> (shared);
    entry->groupName = groupName;
    // Copied when the task is accepted; a queued task later runs with this same token.
    entry->accessToken = getAccessToken();

    if (groupName.isNotEmpty())
    {
        const std::scoped_lock groupGuard (groupLock);
        if (const auto found = groups.find (groupName); found != groups.end())
        {
            auto& group = *found->second;
            // With a limit of 2 and two tasks running, a third is queued; with one running, the
            // count goes to 2 and the task starts. A name without a group skips this check, so add
            // a group before tasks use it.
            if (group.runningCount >= group.limit)
            {
                group.queue.push_back (std::move (entry));
                return;
            }
            ++group.runningCount;
        }
    }
    launch (std::move (entry));
}

void OnlineTaskManager::launch (std::unique_ptr<WorkerEntry> entry)
{
    // The job's copies share this one slot, so emptying it below drops the task for them all. The
    // entry gives its own reference up here, which lets handles see the task expire once it has
    // run.
    auto held = std::make_shared<std::shared_ptr<TaskBase>> (std::move (entry->task));
    const auto* const id = entry.get();
    data::JobThreads::getInstance()->run ("OnlineTaskManager::WorkerThread",
                                          [held, token = entry->accessToken, alive = std::weak_ptr<int> (liveness), id, this]
                                          {
                                              const auto status = (*held)->run (token);
                                              held->reset();
                                              // Posted after run has posted the task's own result
                                              // callback. The account and the manager are touched
                                              // on the message thread alone, and only if liveness
                                              // still holds. OtherError leaves the login state as
                                              // it is.
                                              juce::MessageManager::callAsync ([status, alive, id, this]
                                              {
                                                  if (alive.expired())
                                                      return;
                                                  if (status.type == TaskBase::NetworkError || status.type == TaskBase::AuthenticationError)
                                                      applyErrorToAccount (status, account);
                                                  workerFinished (id);
                                              });
                                          },
                                          data::JobLane::network);
    const std::scoped_lock guard (runningLock);
    // Adding the entry after the job was started is fine on the message thread: workerFinished
    // runs there too, so it cannot look for the entry before this line is done.
    running.push_back (std::move (entry));
}

void OnlineTaskManager::addTaskGroup (const juce::String& name, int limit)
{
    const std::scoped_lock guard (groupLock);
    // A name already known keeps its first limit, its count and its queue.
    if (groups.find (name) == groups.end())
    {
        auto group = std::make_unique<TaskGroup>();
        group->limit = limit;
        groups.emplace (name, std::move (group));
    }
}

// Raises the flag of the launched tasks and returns without waiting; their entries stay in running
// until workerFinished removes them.
void OnlineTaskManager::cancelAllTasks()
{
    const std::scoped_lock guard (runningLock);
    for (auto& entry : running)
        entry->handle->cancel();
}

juce::String OnlineTaskManager::getAccessToken() const
{
    const std::scoped_lock guard (tokenLock);
    return accessToken;
}

void OnlineTaskManager::setAccessToken()
{
    const auto loggedIn = static_cast<int> (account.loginState.getValue()) == UserAccount::signedIn;
    // The account's tokens must be stored before its state becomes signedIn, because they are read
    // here as the state changes.
    const auto token = loggedIn ? account.getTokens().accessToken : juce::String();
    const std::scoped_lock guard (tokenLock);
    accessToken = token;
}

void OnlineTaskManager::workerFinished (const WorkerEntry* entry)
{
    juce::String groupName;
    {
        const std::scoped_lock guard (runningLock);
        // The pointer serves as an identity and is not dereferenced before it is found in running.
        const auto found = std::find_if (running.begin(), running.end(), [entry] (const auto& e) { return e.get() == entry; });
        if (found == running.end())
            return;
        groupName = (*found)->groupName;
        running.erase (found);
    }

    std::unique_ptr<WorkerEntry> next;
    if (groupName.isNotEmpty())
    {
        const std::scoped_lock groupGuard (groupLock);
        if (const auto found = groups.find (groupName); found != groups.end())
        {
            auto& group = *found->second;
            // With a limit of 1, the ended task takes the count from 1 to 0 and the first in the
            // queue takes it back to 1, so the limit holds through the handover.
            --group.runningCount;
            if (! group.queue.empty())
            {
                next = std::move (group.queue.front());
                group.queue.pop_front();
                ++group.runningCount;
            }
        }
    }
    if (next != nullptr)
        launch (std::move (next));
}

// The first matching test decides. The choice matters to the account: a job that reports
// NetworkError or AuthenticationError ends its signed-in state through launch, while OtherError
// does not.
OnlineTaskManager::TaskBase::Status taskResultFromHttpResponse (const network::HttpResponse& response)
{
    if (response.isSuccess())
        return { OnlineTaskManager::TaskBase::Success, {} };
    if (response.isCancelled())
        return { OnlineTaskManager::TaskBase::Cancelled, {} };
    if (response.isConnectionError())
        return { OnlineTaskManager::TaskBase::NetworkError, response.getMessage() };
    if (response.isUnauthorized())
        return { OnlineTaskManager::TaskBase::AuthenticationError, response.getMessage() };
    return { OnlineTaskManager::TaskBase::OtherError, response.getMessage() };
}
} // namespace online
