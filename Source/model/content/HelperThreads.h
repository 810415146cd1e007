#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace model
{
/** Runs work (bool onCaller) on the calling thread and on up to numHelpers threads started for
    it, and returns when every one has finished. The work takes its shares from a queue of the
    caller's, so a helper the system cannot start leaves its share to the others. */
template <typename Work>
void shareWithHelperThreads (size_t numHelpers, Work&& work)
{
    std::vector<std::thread> helpers;
    for (size_t i = 0; i < numHelpers; ++i)
    {
        try
        {
            helpers.emplace_back ([&work] { work (false); });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }

    work (true);
    for (auto& helper : helpers)
        helper.join();
}
} // namespace model
