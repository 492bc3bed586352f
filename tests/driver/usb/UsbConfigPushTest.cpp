#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/UsbTransport.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/usb/UsbScanFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

// Configuration pushes from a second client thread, at random moments of the scans the
// acquisition worker runs on a simulated device: the device is never left out of step.
namespace driver::usb::test {
namespace {

using core::test::TestClient;
using sim::usb::SimulatedUsbSpectrometer;

constexpr int kPushes = 2000;
// Each push lands a few scans after the one it waited for: the scans are bounded far above
// that, so pushes that never come fail the test instead of hanging it.
constexpr int kMaxScans = 50 * kPushes;

class UsbConfigPushTest : public UsbScanFixture
{
protected:
    static bool holdsPattern(const TestClient& c)
    {
        for (std::size_t i = 0; i < 2048; ++i) {
            if (c.buffers[0][i] != SimulatedUsbSpectrometer::patternPixel(i))
                return false;
        }
        return true;
    }

    // Counts the scans' ends as the worker posts them.
    void countPosts()
    {
        m_fake->onPost = [this](const core::test::PostedMessage& post) {
            std::lock_guard lock(m_postMutex);
            if (post.message == VYK_MSG_BUFFER_FULL)
                ++m_full;
            else if (post.message == VYK_MSG_TIMEOUT)
                ++m_failed;
            m_posted.notify_all();
        };
    }

    // One threaded scan, as the program starts them; true when its buffer-full message came
    // (a scan the worker had to give up reports a time-out instead).
    bool threadedScan(TestClient& c)
    {
        EXPECT_EQ(VYK_ParamSet(&c.record), 0);
        std::unique_lock lock(m_postMutex);
        const int full = m_full;
        const int failed = m_failed;
        lock.unlock();
        if (VYK_SingleScan_Thread(kKey) == 0)
            return false;
        lock.lock();
        if (!m_posted.wait_for(lock, std::chrono::seconds(20),
                               [&] { return m_full != full || m_failed != failed; })) {
            ADD_FAILURE() << "the scan neither ended nor failed";
            return false;
        }
        return m_full != full;
    }

    std::mutex m_postMutex;
    std::condition_variable m_posted;
    int m_full = 0;
    int m_failed = 0;
};

TEST_F(UsbConfigPushTest, PushesAtRandomMomentsNeverLeaveTheDeviceOutOfStep)
{
    auto device = std::make_shared<SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV00042"));
    device->setLogging(false);
    start({device}, VYK_SPEC_ISTREL, VYK_ADC_PAVIK);
    countPosts();
    auto c = client({0}, 1);
    ASSERT_TRUE(threadedScan(*c));
    ASSERT_TRUE(holdsPattern(*c));

    // Every scan carries the pattern, also one that a push lands in: the push waits for it,
    // and a scan handed over during a push waits for the push.
    std::atomic<unsigned> pushCount{0};
    std::mutex mutex;
    std::condition_variable scanStarted;
    unsigned scansStarted = 0;
    bool done = false;
    std::jthread pusher([&] {
        std::mt19937 random(86);
        // A random moment of the scan: a sleep rather than a loop of yields, so that the
        // push comes as soon on one processor as on several.
        std::uniform_int_distribution<int> delayUs(0, 300);
        std::uniform_int_distribution<unsigned> skipped(0, 2);
        for (int push = 0; push < kPushes; ++push) {
            {
                // Each push lands in a scan, with up to two scans left alone before it.
                std::unique_lock lock(mutex);
                const unsigned target = scansStarted + 1 + skipped(random);
                if (!scanStarted.wait_for(lock, std::chrono::seconds(20),
                                          [&] { return done || scansStarted >= target; }) ||
                    done)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            pushCount.fetch_add(1);
            VYK_ConfigEx(VYK_SPEC_ISTREL, VYK_ADC_PAVIK, 0, 0, 0, 0);
            pushCount.fetch_add(1);
        }
    });

    for (int scan = 0; scan < kMaxScans && pushCount.load() < 2u * kPushes; ++scan) {
        {
            std::lock_guard lock(mutex);
            ++scansStarted;
        }
        scanStarted.notify_all();
        const bool ended = threadedScan(*c);
        EXPECT_TRUE(ended && holdsPattern(*c))
            << "scan " << scan << ", " << pushCount.load() / 2 << " pushes made";
        if (HasFailure())
            break;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    scanStarted.notify_all();
    pusher.join();
    EXPECT_EQ(pushCount.load(), 2u * kPushes);
    // Every scan after the last push carries the whole pattern.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(threadedScan(*c));
        EXPECT_TRUE(holdsPattern(*c)) << "scan " << i << " after the pushes";
    }
    EXPECT_TRUE(deviceOk());
    // The worker ends before the counters it posts to go away.
    VYK_UnRegister(kKey);
}

} // namespace
} // namespace driver::usb::test
