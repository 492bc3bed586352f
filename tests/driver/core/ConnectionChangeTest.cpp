// A client that sets its parameters once and then scans on and on, starting the next threaded
// scan at the end of each one, while a second thread pushes the current configuration
// (VYK_ConfigEx with the values the getters read back) at random moments: every scan that
// begins after a push has ended carries data, without the client setting its parameters
// again, on the simulated device of every back-end family. A device that cannot be opened
// fails each scan instead.
#include "driver/boards/BoardCommon.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/core/SimulatedFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace driver::core {
namespace {

using test::families;
using test::Family;
using test::Plug;
using test::TestClient;
using test::UsbPlug;

constexpr std::uint32_t kKey = 12;
constexpr std::uint32_t kWindow = 66;
constexpr auto kBound = std::chrono::seconds(20);
constexpr int kScansAfter = 5;
constexpr int kIntegrationMs = 5;
constexpr int kMaxScans = 10000;

// How a scan ended, as its client learns it from the driver's messages.
enum class End
{
    Data,     // channel 0's buffer full, holding data
    Zeros,    // channel 0's buffer full, but empty
    Failed,   // time-out, overrun or aborted
    NotBegun, // the threaded call started nothing
};

// The library on the fake platform, connected to the family's device, and one client on it
// that scans as the program does: its parameters set once, then one threaded scan after
// the other, each waited for through its messages.
class ScanningClient
{
public:
    explicit ScanningClient(const Family& family) : m_family(family)
    {
        usb::resetPavikSolviState();
        m_plug = family.plug();
        m_platform = test::startFakeDriver(family.spectrometer, VYK_ADC_NONE);
        {
            std::lock_guard lock(driverState().mutex);
            boards::boardFields().noIntegrationTimeDelay = 1;
        }
        m_platform->onPost = [this](const test::PostedMessage& post) {
            if (post.window != kWindow)
                return;
            std::lock_guard lock(m_mutex);
            if (post.message == VYK_MSG_BUFFER_FULL && post.wParam == 0)
                ++m_full;
            else if (post.message == VYK_MSG_TIMEOUT || post.message == VYK_MSG_OVERRUN ||
                     post.message == VYK_MSG_ABORTED)
                ++m_failed;
            else
                return;
            m_ended.notify_all();
        };
        EXPECT_EQ(VYK_ConfigEx(static_cast<int16_t>(family.spectrometer),
                               static_cast<int16_t>(family.adc), 0, 0, 1, 0),
                  VYK_SUCCESS);
        {
            std::lock_guard lock(driverState().mutex);
            EXPECT_STREQ(driverState().ops.name, family.operationSet);
        }
        m_client.record.integration = kIntegrationMs;
        EXPECT_EQ(VYK_Register(&m_client.record), VYK_SUCCESS);
        EXPECT_EQ(VYK_ParamSet(&m_client.record), VYK_SUCCESS);
    }

    ~ScanningClient()
    {
        VYK_UnRegister(kKey);
        detachDriver();
        m_plug.reset();
    }

    ScanningClient(const ScanningClient&) = delete;
    ScanningClient& operator=(const ScanningClient&) = delete;

    // One threaded scan, waited for (bounded) until its end message.
    End scan()
    {
        std::fill(m_client.buffers[0].begin(), m_client.buffers[0].end(), 0.0f);
        std::unique_lock lock(m_mutex);
        const int full = m_full;
        const int failed = m_failed;
        lock.unlock();
        std::intptr_t started = VYK_SingleScan_Thread(kKey);
        if (m_family.scansAtOnce && started == VYK_BUSY) {
            // A board's end message comes from its interrupt before the sequencer is idle:
            // the scan is asked again once it is.
            DriverState& state = driverState();
            std::unique_lock idle(state.mutex);
            state.scanFinished.wait_for(idle, kBound, [&] { return !state.sequencerRunning; });
            idle.unlock();
            started = VYK_SingleScan_Thread(kKey);
        }
        if (m_family.scansAtOnce ? started != VYK_SUCCESS : started == 0)
            return End::NotBegun;
        lock.lock();
        if (!m_ended.wait_for(lock, kBound, [&] { return m_full != full || m_failed != failed; })) {
            ADD_FAILURE() << "the scan neither ended nor failed";
            return End::Failed;
        }
        if (m_failed != failed)
            return End::Failed;
        lock.unlock();
        VYK_BufferEmpty(kKey, 0);
        return carriesData() ? End::Data : End::Zeros;
    }

    test::FakeDriverPlatform& platform() { return *m_platform; }
    Plug& plug() { return *m_plug; }

private:
    // Data is counts on most pixels; a scan the device did not deliver is zeros.
    bool carriesData() const
    {
        const auto pixels =
            static_cast<std::size_t>(std::clamp<int>(VYK_GetNumberOfPixels(), 64, 2048));
        std::size_t counted = 0;
        for (std::size_t i = 10; i < pixels; ++i)
            counted += m_client.buffers[0][i] != 0.0f ? 1 : 0;
        return counted > (pixels - 10) * 9 / 10;
    }

    const Family m_family;
    std::shared_ptr<Plug> m_plug;
    std::shared_ptr<test::FakeDriverPlatform> m_platform;
    TestClient m_client{kKey, kWindow, {0}};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_full = 0;
    int m_failed = 0;
};

// The configuration in force, pushed again as a window pushes its own.
int16_t pushCurrentConfiguration()
{
    return VYK_ConfigEx(static_cast<int16_t>(VYK_GetSpectrometerType()),
                        static_cast<int16_t>(VYK_GetADCType()), VYK_GetIRQ(), VYK_GetBaseAddress(),
                        VYK_GetSerialPort(), VYK_GetPCICardID());
}

class ConnectionChangeTest : public testing::TestWithParam<Family>
{};

TEST_P(ConnectionChangeTest, EveryScanAfterPushesCarriesDataWithoutNewParameters)
{
    const Family& family = GetParam();
    ScanningClient client(family);
    ASSERT_EQ(client.scan(), End::Data);

    // The pushes land at random moments of the scans: each waits for a scan to begin (up to
    // two left alone before it), then a random few hundred microseconds more.
    std::mutex mutex;
    std::condition_variable progress;
    int scansBegun = 0;
    int pushesBegun = 0;
    int pushesMade = 0;
    bool pushing = false;
    bool done = false;
    std::jthread pusher([&] {
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> skipped(0, 2);
        std::uniform_int_distribution<int> delayUs(0, 800);
        for (int push = 0; push < family.pushes; ++push) {
            {
                std::unique_lock lock(mutex);
                const int target = scansBegun + 1 + skipped(random);
                if (!progress.wait_for(lock, kBound,
                                       [&] { return done || scansBegun >= target; }) ||
                    done)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            {
                std::lock_guard lock(mutex);
                pushing = true;
                ++pushesBegun;
            }
            EXPECT_EQ(pushCurrentConfiguration(), VYK_SUCCESS) << "push " << push;
            {
                std::lock_guard lock(mutex);
                pushing = false;
                ++pushesMade;
            }
            progress.notify_all();
        }
        std::lock_guard lock(mutex);
        done = true;
        progress.notify_all();
    });

    // Scans go on while the pushes land; a bound far above what the pushes need ends the loop
    // should they stop coming. A scan that no push overlaps (it began after the push before it
    // had ended, and the next one began after it ended) carries data; one that a push lands in
    // may fail or start nothing (the types that scan at once), but is never delivered empty.
    for (int scan = 0; scan < kMaxScans; ++scan) {
        int pushesBefore = 0;
        bool overlapped = false;
        {
            std::lock_guard lock(mutex);
            if (done)
                break;
            ++scansBegun;
            pushesBefore = pushesBegun;
            overlapped = pushing;
        }
        progress.notify_all();
        const End end = client.scan();
        {
            std::lock_guard lock(mutex);
            overlapped = overlapped || pushing || pushesBegun != pushesBefore;
        }
        if (!overlapped) {
            EXPECT_EQ(end, End::Data) << "scan " << scan << ", begun after push " << pushesBefore;
        } else {
            EXPECT_NE(end, End::Zeros) << "scan " << scan << ", during push " << pushesBefore;
        }
        if (end == End::NotBegun) {
            // Refused while a push had the device disconnected (the types that scan at
            // once): tried again once that push is over.
            std::unique_lock lock(mutex);
            progress.wait_for(lock, kBound, [&] { return !pushing; });
        }
        if (HasFatalFailure())
            break;
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(progress.wait_for(lock, kBound, [&] { return done; }));
        EXPECT_EQ(pushesMade, family.pushes);
    }
    pusher.join();

    // One push more, between two scans, so that what the device is told after it is known:
    // the scans after it re-open the device and tell it the client's time again.
    ASSERT_EQ(pushCurrentConfiguration(), VYK_SUCCESS);
    client.plug().forget();
    const std::size_t boxes = client.platform().boxes().size();
    for (int i = 0; i < kScansAfter; ++i)
        EXPECT_EQ(client.scan(), End::Data) << "scan " << i << " after the last push";
    EXPECT_EQ(client.platform().boxes().size(), boxes);
    EXPECT_NE(client.plug().toldTime(kIntegrationMs), std::optional<bool>(false));
}

INSTANTIATE_TEST_SUITE_P(Families, ConnectionChangeTest, testing::ValuesIn(families()),
                         [](const auto& info) { return std::string(info.param.name); });

// A Pavik gone from the bus fails each scan with a time-out, whether it went before the push
// (the connection finds none) or after it (the scan cannot open it); back on the bus, the
// next scan brings data again.
TEST(ConnectionChangeGoneTest, AScanOfADeviceThatCannotBeOpenedFails)
{
    for (const bool goneBeforePush : {true, false}) {
        SCOPED_TRACE(goneBeforePush ? "gone before the push" : "gone after the push");
        const Family pavik = families().front();
        ScanningClient client(pavik);
        ASSERT_EQ(client.scan(), End::Data);
        auto& device = *static_cast<UsbPlug&>(client.plug()).device;
        if (goneBeforePush) {
            device.unplug();
            EXPECT_EQ(pushCurrentConfiguration(), VYK_NOT_INITIALISED);
        } else {
            EXPECT_EQ(pushCurrentConfiguration(), VYK_SUCCESS);
            device.unplug();
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(client.scan(), End::Failed) << "scan " << i;
        EXPECT_FALSE(client.platform().boxes().empty());
        // Back on the bus: the next scans look for it again and bring data without a push;
        // a push then changes nothing.
        device.replug();
        EXPECT_EQ(client.scan(), End::Data);
        EXPECT_EQ(pushCurrentConfiguration(), VYK_SUCCESS);
        EXPECT_EQ(client.scan(), End::Data);
    }
}

} // namespace
} // namespace driver::core
