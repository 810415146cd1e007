#pragma once

#include "data/CallbackList.h"
#include "data/BackgroundJob.h"
#include "data/StateResult.h"
#include "network/HttpRequest.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace online
{
class UserAccount;

/** Runs the account's online jobs on the job threads' network lane and hands results back on
    the message thread. Jobs start only while the account is logged in and get its bearer token.
    A group runs at most its limit of jobs at once, the rest queued in order. The manager's end
    cancels its jobs and returns at once: a job stuck on a server ends on its own, holding its
    task, and reaches the account no more. Message thread only. */
class OnlineTaskManager
{
public:
    struct TaskBase
    {
        enum TaskResultType : int
        {
            Success = 0,
            Cancelled = 1,
            NetworkError = 2,
            AuthenticationError = 3,
            OtherError = 4
        };

        struct Status
        {
            TaskResultType type = Success;
            juce::String message;
        };

        virtual ~TaskBase() = default;
        /** Worker thread. */
        virtual Status run (const juce::String& accessToken) = 0;
        /** Delivers a result without running, on the message thread. */
        virtual void completeWithoutRunning (TaskResultType type, const juce::String& message) = 0;

        std::atomic<bool> cancelFlag { false };
    };

    using ProgressFunction = std::function<void (const juce::String&)>;

    template <typename T>
    class Task : public TaskBase
    {
    public:
        using Result = data::StateResult<TaskResultType, T>;
        using JobFunction = std::function<Result (const juce::String&, const network::ShouldCancelFunction&, const ProgressFunction&)>;

        Task (JobFunction jobToRun, ProgressFunction progress, std::function<void (const Result&)> result)
            : job (jobToRun != nullptr ? std::move (jobToRun)
                                       : [] (const juce::String&, const network::ShouldCancelFunction&, const ProgressFunction&)
                                         { return Result { OtherError, "Internal Error", {} }; }),
              progressCallback (progress != nullptr ? std::move (progress) : [] (const juce::String&) {}),
              resultCallback (result != nullptr ? std::move (result) : [] (const Result&) {})
        {
        }

        Status run (const juce::String& accessToken) override
        {
            if (cancelFlag)
            {
                complete ({ Cancelled, {}, {} });
                return { Cancelled, {} };
            }
            const auto callback = progressCallback;
            auto result = job (accessToken, [this] { return cancelFlag.load(); },
                               [callback] (const juce::String& text) { juce::MessageManager::callAsync ([callback, text] { callback (text); }); });
            const Status status { result.state, result.message };
            complete (std::move (result));
            if (status.type == Success || status.type == Cancelled)
                return { Success, {} };
            return status;
        }

        void completeWithoutRunning (TaskResultType type, const juce::String& message) override
        {
            complete ({ type, message, {} });
        }

    private:
        void complete (Result result)
        {
            juce::MessageManager::callAsync ([callback = resultCallback, result = std::move (result)] { callback (result); });
        }

        JobFunction job;
        ProgressFunction progressCallback;
        std::function<void (const Result&)> resultCallback;
    };

    /** A caller's handle on a task; destroying it cancels the task unless told otherwise. */
    class TaskHandle
    {
    public:
        explicit TaskHandle (std::weak_ptr<TaskBase> taskToTrack) : task (std::move (taskToTrack)) {}
        ~TaskHandle()
        {
            if (cancelOnDestroy)
                cancel();
        }

        void cancel()
        {
            if (auto live = task.lock())
                live->cancelFlag = true;
        }

        bool isFinished() const { return task.expired(); }
        void setCancelOnDestroy (bool shouldCancel) { cancelOnDestroy = shouldCancel; }

    private:
        std::weak_ptr<TaskBase> task;
        bool cancelOnDestroy = true;

        JUCE_DECLARE_NON_COPYABLE (TaskHandle)
    };

    explicit OnlineTaskManager (UserAccount& account);
    ~OnlineTaskManager();

    /** Message thread. Replaces (and so cancels) whatever task the handle slot tracked. */
    template <typename T>
    void addTask (std::unique_ptr<Task<T>> task, const juce::String& groupName, std::unique_ptr<TaskHandle>& handle)
    {
        addTaskBase (std::move (task), groupName, handle);
    }

    void addTaskGroup (const juce::String& name, int limit);
    void cancelAllTasks();
    juce::String getAccessToken() const;

private:
    struct WorkerEntry;
    struct TaskGroup;

    void addTaskBase (std::unique_ptr<TaskBase> task, const juce::String& groupName, std::unique_ptr<TaskHandle>& handle);
    void startTask (std::unique_ptr<TaskBase> task, const juce::String& groupName, std::unique_ptr<TaskHandle>& handle);
    /** Runs the entry's task on the job threads; the entry stays in running until it returns. */
    void launch (std::unique_ptr<WorkerEntry> entry);
    /** On the message thread once an entry's task has returned: starts what its group queued. */
    void workerFinished (const WorkerEntry* entry);
    void setAccessToken();

    UserAccount& account;
    mutable std::mutex tokenLock;
    juce::String accessToken;
    std::recursive_mutex runningLock;
    std::vector<std::unique_ptr<WorkerEntry>> running;
    std::mutex groupLock;
    std::map<juce::String, std::unique_ptr<TaskGroup>> groups;
    std::shared_ptr<int> liveness = std::make_shared<int> (0);
    data::CallbackHandles loginStateSubscription;
};

/** The task result that an HTTP response stands for. */
OnlineTaskManager::TaskBase::Status taskResultFromHttpResponse (const network::HttpResponse& response);
} // namespace online
