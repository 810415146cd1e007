#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quarn_test
{
/** A server on 127.0.0.1 that takes every connection and never answers: a request to it waits
    until its own time-out, or until this server goes and its connections close. */
class SilentServer final : private juce::Thread
{
public:
    SilentServer() : juce::Thread ("Silent server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~SilentServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/"; }
    int getNumConnections() const { return connections.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
            if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
            {
                ++connections;
                held.push_back (std::move (connection));
            }
    }

    juce::StreamingSocket listener;
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
    std::atomic<int> connections { 0 };
};
} // namespace quarn_test
