#pragma once

// What the tests of C clients in threads share: a watchdog over the calls in progress, and the
// block of a blocking scan.
#include "driver/include/vykdrv32.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace driver_test {

// Watches every call in progress on the test's threads. A call past the hang bound is taken for
// one that never returns (a deadlock): the watchdog names it and every call in progress, and
// ends the process instead of leaving the test to hang.
class CallWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    // `label` starts the report of a hang (the test, and its seed where it has one).
    CallWatchdog(Clock::duration hangBound, std::string label)
        : m_hangBound(hangBound), m_label(std::move(label))
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~CallWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // Calls may nest on one thread (a call made from a message another call pumps): each is
    // watched until its own leave.
    std::uint64_t enter(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls[++m_lastId] = {std::move(call), Clock::now()};
        ++m_made;
        return m_lastId;
    }
    void leave(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_calls.find(id);
        if (it == m_calls.end())
            return;
        const auto took = Clock::now() - it->second.start;
        if (took > m_longest) {
            m_longest = took;
            m_longestName = it->second.name;
        }
        m_calls.erase(it);
    }
    // The longest call so far and its name.
    std::string longest(long long& ms)
    {
        std::lock_guard lock(m_mutex);
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count();
        return m_longestName;
    }
    // How many calls were watched.
    std::uint64_t made()
    {
        std::lock_guard lock(m_mutex);
        return m_made;
    }

private:
    struct Call
    {
        std::string name;
        Clock::time_point start;
    };

    void watch()
    {
        using std::chrono::duration_cast;
        std::unique_lock lock(m_mutex);
        while (
            !m_changed.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; })) {
            const auto now = Clock::now();
            for (const auto& [id, call] : m_calls) {
                if (now - call.start < m_hangBound)
                    continue;
                std::fprintf(stderr, "%s: %s has not returned after %lld s; calls in progress:\n",
                             m_label.c_str(), call.name.c_str(),
                             static_cast<long long>(
                                 duration_cast<std::chrono::seconds>(m_hangBound).count()));
                for (const auto& [other, running] : m_calls)
                    std::fprintf(
                        stderr, "  %s for %lld ms\n", running.name.c_str(),
                        static_cast<long long>(
                            duration_cast<std::chrono::milliseconds>(now - running.start).count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const Clock::duration m_hangBound;
    const std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, Call> m_calls;
    std::uint64_t m_lastId = 0;
    std::uint64_t m_made = 0;
    Clock::duration m_longest{};
    std::string m_longestName;
    bool m_stop = false;
    std::thread m_thread;
};

// A blocking scan of channel 0 with this exposure, one scan to average.
inline DoScanBlock doScanBlock(int integrationMs)
{
    DoScanBlock block{};
    block.integration = static_cast<int16_t>(integrationMs);
    block.scansToAverage = 1;
    block.channelEnables[0] = 1;
    return block;
}

} // namespace driver_test
