#include "OnlineTaskManager.h"

#include "UserAccount.h"

#include "data/ThreadShutdown.h"

namespace online
{
namespace
{
constexpr int pollIntervalMilliseconds = 1;
constexpr int shutdownStepMilliseconds = 20;
/** What a worker that has ended is given to leave its thread. */
constexpr int workerStopPatienceMilliseconds = 100;
} // namespace

class OnlineTaskManager::WorkerThread : public juce::Thread
{
public:
    WorkerThread (UserAccount& accountToUse, std::shared_ptr<TaskBase> taskToRun, std::weak_ptr<int> managerLiveness,
                  juce::String token)
        : juce::Thread ("OnlineTaskManager::WorkerThread"), account (accountToUse), task (std::move (taskToRun)),
          liveness (std::move (managerLiveness)), accessToken (std::move (token))
    {
    }

    /** Reached once the thread has ended (a running one is left, never deleted). */
    ~WorkerThread() override
    {
        data::stopThreadAndJoin (*this, workerStopPatienceMilliseconds);
    }

    void run() override
    {
        const auto status = task->run (accessToken);
        task.reset();
        if (status.type == TaskBase::NetworkError || status.type == TaskBase::AuthenticationError)
            juce::MessageManager::callAsync ([status, accountToUpdate = &account, alive = liveness]
                                             { applyErrorToAccount (status, *accountToUpdate, alive); });
    }

private:
    static void applyErrorToAccount (const TaskBase::Status& status, UserAccount& account, const std::weak_ptr<int>& alive)
    {
        if (alive.expired())
            return;
        const auto network = status.type == TaskBase::NetworkError;
        account.errorTitle.setValue (network ? "Network Error" : "Authentication Error", account.getSenderToken());
        account.errorMessage.setValue (status.message, account.getSenderToken());
        account.loginState.setValue (network ? (int) UserAccount::networkError : (int) UserAccount::authenticationError,
                                     account.getSenderToken());
    }

    UserAccount& account;
    std::shared_ptr<TaskBase> task;
    std::weak_ptr<int> liveness;
    juce::String accessToken;
};

struct OnlineTaskManager::WorkerEntry
{
    std::unique_ptr<WorkerThread> thread;
    std::unique_ptr<TaskHandle> handle;
    juce::String groupName;
};

struct OnlineTaskManager::TaskGroup
{
    int limit = 1;
    std::atomic<int> runningCount { 0 };
    std::deque<std::unique_ptr<WorkerEntry>> queue;
};

OnlineTaskManager::OnlineTaskManager (UserAccount& accountToUse)
    : account (accountToUse)
{
    account.loginState.addCallback (loginStateSubscription, [this] (juce::var&) { setAccessToken(); }, this);
}

OnlineTaskManager::~OnlineTaskManager()
{
    {
        const std::scoped_lock guard (groupLock);
        for (auto& [name, group] : groups)
            group->queue.clear();
    }
    cancelAllTasks();

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) data::StopDeadline::limit (shutdownWaitMilliseconds);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        {
            const std::scoped_lock guard (runningLock);
            if (running.empty())
                break;
        }
        juce::Thread::sleep (shutdownStepMilliseconds);
        reapFinishedWorkers();
    }

    stopTimer();
    loginStateSubscription.clear();
    liveness.reset();
    // A worker still running is left to end on its own: its task is its own, and what it
    // reports reaches the account only while this manager's liveness, reset above, lasts.
    const std::scoped_lock guard (runningLock);
    for (auto& entry : running)
        data::stopThreadOrLeaveIt (std::move (entry->thread), 0);
    running.clear();
}

void OnlineTaskManager::addTaskBase (std::unique_ptr<TaskBase> task, const juce::String& groupName,
                                     std::unique_ptr<TaskHandle>& handle)
{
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
    entry->thread = std::make_unique<WorkerThread> (account, shared, liveness, getAccessToken());
    entry->handle = std::make_unique<TaskHandle> (shared);
    entry->groupName = groupName;

    {
        const std::scoped_lock guard (runningLock);
        if (groupName.isNotEmpty())
        {
            const std::scoped_lock groupGuard (groupLock);
            if (const auto found = groups.find (groupName); found != groups.end())
            {
                auto& group = *found->second;
                if (group.runningCount >= group.limit)
                {
                    group.queue.push_back (std::move (entry));
                    return;
                }
                ++group.runningCount;
            }
        }
        entry->thread->startThread();
        running.push_back (std::move (entry));
    }

    if (! isTimerRunning())
        startTimer (pollIntervalMilliseconds);
}

void OnlineTaskManager::addTaskGroup (const juce::String& name, int limit)
{
    const std::scoped_lock guard (groupLock);
    if (groups.find (name) == groups.end())
    {
        auto group = std::make_unique<TaskGroup>();
        group->limit = limit;
        groups.emplace (name, std::move (group));
    }
}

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
    const auto token = loggedIn ? account.getTokens().accessToken : juce::String();
    const std::scoped_lock guard (tokenLock);
    accessToken = token;
}

void OnlineTaskManager::reapFinishedWorkers()
{
    const std::scoped_lock guard (runningLock);
    std::vector<std::unique_ptr<WorkerEntry>> toStart;
    for (auto it = running.begin(); it != running.end();)
    {
        if ((*it)->thread->isThreadRunning())
        {
            ++it;
            continue;
        }
        if ((*it)->groupName.isNotEmpty())
        {
            const std::scoped_lock groupGuard (groupLock);
            if (const auto found = groups.find ((*it)->groupName); found != groups.end())
            {
                auto& group = *found->second;
                --group.runningCount;
                if (! group.queue.empty())
                {
                    toStart.push_back (std::move (group.queue.front()));
                    group.queue.pop_front();
                    ++group.runningCount;
                }
            }
        }
        it = running.erase (it);
    }

    for (auto& entry : toStart)
    {
        entry->thread->startThread();
        running.push_back (std::move (entry));
    }
    if (running.empty())
        stopTimer();
}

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
