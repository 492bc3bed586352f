#pragma once

#include "driver/include/vykdrv32.h"
#include "tests/driver/core/FakeDriverPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace driver::usb::test {

// The ends of a client's scans as the fake platform sees them posted: the buffer-full message
// (data) or the time-out (none), each with the time on the driver's clock. The fixture that owns
// it installs it with record() and clears the platform's onPost before it goes.
class ScanEndRecorder
{
public:
    struct End
    {
        bool data;          // 0x465, else 0x466
        std::uint32_t atMs; // on the driver's clock
    };

    // Records the ends posted through `fake` from now on.
    void record(core::test::FakeDriverPlatform& fake)
    {
        fake.onPost = [this, &fake](const core::test::PostedMessage& post) {
            if (post.message != VYK_MSG_BUFFER_FULL && post.message != VYK_MSG_TIMEOUT)
                return;
            const std::uint32_t now = fake.timeMs();
            std::lock_guard lock(m_mutex);
            m_ends.push_back({post.message == VYK_MSG_BUFFER_FULL, now});
            m_ended.notify_all();
        };
    }

    // Starts a threaded scan of the client `key` (as a client starts its next one at each end)
    // and waits up to `bound` of real time for its end: nothing when it did not come.
    std::optional<End> threadedScan(std::uint32_t key, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_mutex);
        const std::size_t before = m_ends.size();
        lock.unlock();
        if (VYK_SingleScan_Thread(key) == 0) {
            ADD_FAILURE() << "no scan started";
            return std::nullopt;
        }
        lock.lock();
        if (!m_ended.wait_for(lock, bound, [&] { return m_ends.size() > before; }))
            return std::nullopt;
        return m_ends[before];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<End> m_ends;
};

} // namespace driver::usb::test
