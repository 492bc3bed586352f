// A C client of the driver library on a simulated USB device of each family, behind this
// program's fake libusb (the functions below take precedence over the system library's in
// the whole process): it sets its parameters once and starts its next threaded scan at each
// scan's end message, as the driver's C clients do, while the device is unplugged and plugged
// in again, or cannot be opened while a configuration push comes. Every scan the device
// cannot serve fails once (0x466) and is never delivered as data; the failures come at the
// pace of the driver's looks for the device, not at once after each other; and once the
// device is back the scans carry data again without a push or new parameters. Only the calls
// of the public header (and the platform's message window) are made.
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"
#include "sim/usb/SimulatedBrontelUsb.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "sim/usb/SimulatedXandel.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/qt/FakeLibusbExports.h"
#include "tests/platform/usb/FakeLibusb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using platform::usb::test::FakeLibusb;

constexpr std::uint32_t kKey = 31;
constexpr int kIntegrationMs = 3;
// Generous bounds for a loaded machine under a sanitizer: the driver looks for a lost device
// every 200 ms, so the events waited for come far sooner.
constexpr auto kBound = 20s;
// Failures seen while the device is away before it comes back.
constexpr int kFailuresWhileAway = 4;
// The least spacing of failures after the first one: the driver's looks for the device are
// 200 ms apart; a loaded machine only makes them further apart.
constexpr auto kLeastSpacing = 150ms;

// One family: its types and its simulated device, put on the fake bus; answers the device's
// bus side.
struct Family
{
    const char* name;
    int spectrometer;
    int adc;
    std::function<std::shared_ptr<sim::usb::SimUsbDevice>()> plug;
};

std::shared_ptr<sim::usb::SimUsbDevice>
plugEzusb(std::shared_ptr<sim::usb::SimulatedUsbSpectrometer> sim)
{
    sim->setLogging(false);
    FakeLibusb::Device device;
    device.ports = {2};
    device.sim = sim;
    FakeLibusb::instance().add(std::move(device));
    return sim;
}

std::vector<Family> families()
{
    using namespace sim::usb;
    return {
        {"Pavik", VYK_SPEC_ISTREL, VYK_ADC_PAVIK,
         [] {
             return plugEzusb(std::make_shared<SimulatedUsbSpectrometer>(pavikIdentity("PV-9")));
         }},
        {"Solvi", VYK_SPEC_ISTREL, VYK_ADC_SOLVI,
         [] {
             return plugEzusb(std::make_shared<SimulatedUsbSpectrometer>(solviIdentity("SV-9")));
         }},
        {"BrontelUSB", VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB,
         [] {
             return plugEzusb(std::make_shared<SimulatedBrontelUsb>(brontelUsbIdentity("BU-9")));
         }},
        {"Xandel", VYK_SPEC_WESSOR, VYK_ADC_XANDEL,
         [] { return plugEzusb(std::make_shared<SimulatedXandel>(wessorIdentity("XW-9"), 512)); }},
        {"Pellar", VYK_SPEC_PELLAR, VYK_ADC_PELLAR,
         []() -> std::shared_ptr<SimUsbDevice> {
             auto pellar = std::make_shared<SimulatedPellar>("PL-9");
             pellar->setLogging(false);
             FakeLibusb::instance().addPellar({2}, pellar);
             return pellar;
         }},
    };
}

// How the device goes away.
enum class Road
{
    Unplugged,          // unplugged while the client scans
    PushWhileUnplugged, // unplugged, then the configuration is pushed again
    PushWhileOpensFail, // opens refused, then the configuration is pushed again
};

// The client: a message window on this thread, one record on channel 0, and the scans it
// starts at each end message.
class Client
{
public:
    explicit Client(std::uint32_t key = kKey, int integrationMs = kIntegrationMs)
        : m_key(key), m_window(pwin_CreateMessageWindow(&Client::handle, this, nullptr)),
          m_buffer(std::make_unique<std::array<float, 4096>>())
    {
        m_record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
        m_record.instanceKey = key;
        m_record.window = m_window;
        m_record.integration = static_cast<uint16_t>(integrationMs);
        m_record.scansToAverage = 1;
        m_record.channelEnables[0] = 1;
        m_record.channelBuffers[0] = m_buffer->data();
    }
    ~Client()
    {
        VYK_UnRegister(m_key);
        pwin_DestroyWindow(m_window);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int16_t registerAndSet()
    {
        const int16_t registered = VYK_Register(&m_record);
        return registered != VYK_SUCCESS ? registered : VYK_ParamSet(&m_record);
    }

    // Scans on (each started as the last one ended) until `done` holds; false after kBound.
    bool scanUntil(const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + kBound;
        for (;;) {
            if (m_startNext) {
                m_startNext = false;
                if (VYK_SingleScan_Thread(m_key) == 0)
                    ADD_FAILURE() << "no scan started";
            }
            PWIN_MSG msg;
            while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
                pwin_DispatchMessage(&msg);
            if (done())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ::testing::Test::HasFatalFailure())
                return false;
            if (m_startNext)
                continue;
            pollfd wait{pwin_GetQueueWaitHandle(), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    // What the scans brought since the last clear.
    int data = 0;
    int zeros = 0;                         // 0x465 with a buffer that holds no data
    std::vector<Clock::time_point> failed; // 0x466, when each came
    void clear()
    {
        data = 0;
        zeros = 0;
        failed.clear();
    }

private:
    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<Client*>(context);
        if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            (client->carriesData() ? client->data : client->zeros) += 1;
            std::fill(client->m_buffer->begin(), client->m_buffer->end(), 0.0f);
            VYK_BufferEmpty(client->m_key, 0);
            client->m_startNext = true;
        } else if (message == VYK_MSG_TIMEOUT) {
            client->failed.push_back(Clock::now());
            client->m_startNext = true;
        }
        return 0;
    }

    // Data is counts on most pixels; a scan the device did not deliver is zeros.
    bool carriesData() const
    {
        const auto pixels =
            static_cast<std::size_t>(std::clamp<int>(VYK_GetNumberOfPixels(), 64, 2048));
        std::size_t counted = 0;
        for (std::size_t i = 10; i < pixels; ++i)
            counted += (*m_buffer)[i] != 0.0f ? 1 : 0;
        return counted > (pixels - 10) * 9 / 10;
    }

    std::uint32_t m_key;
    PWIN_HWND m_window;
    std::unique_ptr<std::array<float, 4096>> m_buffer;
    RegistrationRecord m_record{};
    bool m_startNext = true;
};

struct Case
{
    Family family;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.family.name << "/" << static_cast<int>(c.road);
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const Family& family : families()) {
        for (Road road : {Road::Unplugged, Road::PushWhileUnplugged, Road::PushWhileOpensFail})
            out.push_back({family, road});
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const roads[] = {"Unplugged", "PushWhileUnplugged", "PushWhileOpensFail"};
    return std::string(info.param.family.name) + roads[static_cast<int>(info.param.road)];
}

class UsbDeviceLossClientTest : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // The library starts set up, without hardware; each case connects its own device.
        writeInitialisedDriverSetup();
    }

    // Devices of earlier cases stay on the fake bus, unplugged: the library may still hold
    // their handles.
    void SetUp() override { m_bus = GetParam().family.plug(); }
    void TearDown() override { m_bus->unplug(); }

    int16_t push()
    {
        const Family& family = GetParam().family;
        return VYK_ConfigEx(static_cast<int16_t>(family.spectrometer),
                            static_cast<int16_t>(family.adc), 0, 0, 1, 0);
    }

    std::shared_ptr<sim::usb::SimUsbDevice> m_bus;
};

TEST_P(UsbDeviceLossClientTest, AwayFailsEachScanOnceAtAPaceAndBackCarriesDataAgain)
{
    const Road road = GetParam().road;
    ASSERT_EQ(push(), VYK_SUCCESS);
    Client client;
    ASSERT_EQ(client.registerAndSet(), VYK_SUCCESS);
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 20; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_TRUE(client.failed.empty());

    // Away: every scan fails once, none is delivered as zeros, and after the first failure
    // the next ones wait for the driver's looks.
    if (road == Road::PushWhileOpensFail)
        FakeLibusb::instance().setOpenFails(*m_bus, true);
    else
        m_bus->unplug();
    if (road != Road::Unplugged) {
        EXPECT_EQ(push(), VYK_NOT_INITIALISED);
    }
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.failed.size() >= kFailuresWhileAway; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_LE(client.data, 1); // a scan that had its data before the device went
    const auto spacing = client.failed.back() - client.failed.front();
    EXPECT_GE(spacing, kLeastSpacing * (client.failed.size() - 1))
        << "failures came "
        << std::chrono::duration_cast<std::chrono::milliseconds>(spacing).count()
        << " ms apart in all";

    // Back: data again, with no push and no new parameters; every scan after the first one
    // with data carries data.
    if (road == Road::PushWhileOpensFail)
        FakeLibusb::instance().setOpenFails(*m_bus, false);
    else
        m_bus->replug();
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 1; }));
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 50; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_TRUE(client.failed.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, UsbDeviceLossClientTest, ::testing::ValuesIn(cases()), caseName);

// A bound past which a call is taken for one that never returns: the program names it and
// ends, instead of hanging the run.
constexpr auto kHangBound = 60s;

// Waits (bounded) until `done` holds; `changed` is notified by whoever changes what it asks.
// A wait that runs out ends the process with `what`: the threads still inside the library
// could not be joined.
void waitOrAbort(std::mutex& mutex, std::condition_variable& changed,
                 const std::function<bool()>& done, const char* what)
{
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, kHangBound, done)) {
        std::fprintf(stderr, "not within %lld s: %s\n",
                     static_cast<long long>(std::chrono::seconds(kHangBound).count()), what);
        std::abort();
    }
}

// The Pavik on the fake bus, set up as the library's device.
class PavikClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { writeInitialisedDriverSetup(); }
    void SetUp() override { m_bus = families().front().plug(); }
    void TearDown() override { m_bus->unplug(); }

    static int16_t push() { return VYK_ConfigEx(VYK_SPEC_ISTREL, VYK_ADC_PAVIK, 0, 0, 1, 0); }

    std::shared_ptr<sim::usb::SimUsbDevice> m_bus;
};

// One client scans 30 ms at a time on the worker (VYK_SingleScan_Thread), restarted at each
// end message; another thread's VYK_DoScan of 5 ms queues behind those scans; the device is
// unplugged and plugged in again three times. Each VYK_DoScan returns, with its data or a
// failure code, the threaded client gets its failures, and both carry data again once the
// device is back. (A blocking scan queued behind a scan that failed on the lost device was
// never served.)
TEST_F(PavikClientTest, BlockingScanQueuedBehindAScanThatFailsOnALostDeviceReturns)
{
    ASSERT_EQ(push(), VYK_SUCCESS);
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    int threadedData = 0;
    int threadedFailed = 0;
    int blockingData = 0;
    int blockingFailed = 0;
    bool threadedEnded = false;
    bool blockingEnded = false;

    std::thread threaded([&] {
        Client client(71, 30);
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(client.registerAndSet(), VYK_SUCCESS);
        }
        for (;;) {
            client.scanUntil([&] {
                std::lock_guard lock(mutex);
                const bool news = client.data + static_cast<int>(client.failed.size()) > 0;
                threadedData += client.data;
                threadedFailed += static_cast<int>(client.failed.size());
                client.clear();
                if (news)
                    changed.notify_all();
                return stop;
            });
            std::lock_guard lock(mutex);
            if (stop)
                break;
        }
        std::lock_guard lock(mutex);
        threadedEnded = true;
        changed.notify_all();
    });
    std::thread blocking([&] {
        auto block = std::make_unique<DoScanBlock>();
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop)
                    break;
            }
            *block = DoScanBlock{};
            block->integration = 5;
            block->scansToAverage = 1;
            block->channelEnables[0] = 1;
            const int16_t result = VYK_DoScan(block.get());
            std::lock_guard lock(mutex);
            (result == VYK_SUCCESS ? blockingData : blockingFailed) += 1;
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        blockingEnded = true;
        changed.notify_all();
    });

    waitOrAbort(
        mutex, changed, [&] { return threadedData >= 5 && blockingData >= 5; },
        "the first scans of both clients");
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        int failedBefore = 0;
        int blockingBefore = 0;
        {
            std::lock_guard lock(mutex);
            failedBefore = threadedFailed;
            blockingBefore = blockingData + blockingFailed;
        }
        m_bus->unplug();
        waitOrAbort(
            mutex, changed,
            [&] {
                return threadedFailed >= failedBefore + 2 &&
                       blockingData + blockingFailed >= blockingBefore + 2;
            },
            "VYK_DoScan and the threaded scans while the device is away");
        int dataBefore = 0;
        int blockingDataBefore = 0;
        {
            std::lock_guard lock(mutex);
            dataBefore = threadedData;
            blockingDataBefore = blockingData;
        }
        m_bus->replug();
        waitOrAbort(
            mutex, changed,
            [&] {
                return threadedData >= dataBefore + 3 && blockingData >= blockingDataBefore + 3;
            },
            "data of both clients once the device is back");
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    waitOrAbort(
        mutex, changed, [&] { return threadedEnded && blockingEnded; }, "the clients' last calls");
    threaded.join();
    blocking.join();
}

// How the client ends its own scan's wait: VYK_Stop from another thread (made again until the
// scan's call returns, as it may come before the wait), or VYK_Stop or VYK_UnRegister from a
// message of the scanning thread, which that wait dispatches.
enum class Ending
{
    StopFromAnotherThread,
    StopFromItsMessage,
    UnRegisterFromItsMessage,
};

constexpr unsigned kEnd = PWIN_WM_USER + 9;

struct Ender
{
    Ending ending;
    std::uint32_t key;
    bool made = false;

    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM,
                               PWIN_LPARAM)
    {
        auto* ender = static_cast<Ender*>(context);
        if (message != kEnd || ender->made)
            return 0;
        ender->made = true;
        if (ender->ending == Ending::UnRegisterFromItsMessage)
            VYK_UnRegister(ender->key);
        else
            VYK_Stop(ender->key);
        return 0;
    }
};

class RelookEndingTest : public PavikClientTest, public ::testing::WithParamInterface<Ending>
{};

// The connection found no device; a client whose scan period is 10 s starts a scan, which
// waits for the driver's next look for the device (paced by that period) before connecting.
// The device comes back meanwhile. The client's own VYK_Stop or VYK_UnRegister ends that wait
// at once, and a released key connects nothing. (The wait followed only the scan in progress,
// of which this was none, and connected after a release.)
TEST_P(RelookEndingTest, OwnStopOrReleaseEndsTheRelookWait)
{
    constexpr std::uint32_t kSlowKey = 33;
    constexpr int kSlowMs = 10000;
    const Ending ending = GetParam();
    ASSERT_EQ(push(), VYK_SUCCESS);
    Client client(kSlowKey, kSlowMs);
    ASSERT_EQ(client.registerAndSet(), VYK_SUCCESS);
    // Another client's scan last, so that this client's record is not the one scanned last.
    {
        Client last(kKey, kIntegrationMs);
        ASSERT_EQ(last.registerAndSet(), VYK_SUCCESS);
        ASSERT_TRUE(last.scanUntil([&] { return last.data >= 1; }));
    }
    m_bus->unplug();
    ASSERT_EQ(push(), VYK_NOT_INITIALISED);
    m_bus->replug();
    const int handlesBefore = FakeLibusb::instance().openHandles();

    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool madeInside = false;
    int16_t result = -1;
    const auto start = Clock::now();
    Clock::duration took{};
    std::thread scan([&] {
        Ender ender{ending, kSlowKey};
        const PWIN_HWND window = pwin_CreateMessageWindow(&Ender::handle, &ender, nullptr);
        if (ending != Ending::StopFromAnotherThread)
            pwin_PostMessage(window, kEnd, 0, 0);
        const int16_t r = VYK_SingleScan(kSlowKey);
        const bool made = ender.made;
        pwin_DestroyWindow(window);
        std::lock_guard lock(mutex);
        took = Clock::now() - start;
        result = r;
        madeInside = made;
        returned = true;
        changed.notify_all();
    });
    if (ending == Ending::StopFromAnotherThread) {
        std::unique_lock lock(mutex);
        while (!returned && Clock::now() - start < kHangBound) {
            lock.unlock();
            VYK_Stop(kSlowKey);
            lock.lock();
            changed.wait_for(lock, 20ms, [&] { return returned; });
        }
    }
    waitOrAbort(
        mutex, changed, [&] { return returned; }, "VYK_SingleScan of a stopped key");
    scan.join();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), kSlowMs / 2)
        << "the scan's call waited out the look for the device";
    EXPECT_NE(result, VYK_SUCCESS);
    if (ending != Ending::StopFromAnotherThread) {
        EXPECT_TRUE(madeInside) << "the scan's call dispatched no message";
    }
    if (ending == Ending::UnRegisterFromItsMessage) {
        EXPECT_EQ(FakeLibusb::instance().openHandles(), handlesBefore)
            << "the device was connected after the key was released";
    }
    VYK_UnRegister(kSlowKey);
}

std::string endingName(const ::testing::TestParamInfo<Ending>& info)
{
    static const char* const names[] = {"StopFromAnotherThread", "StopFromItsMessage",
                                        "UnRegisterFromItsMessage"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, RelookEndingTest,
                         ::testing::Values(Ending::StopFromAnotherThread,
                                           Ending::StopFromItsMessage,
                                           Ending::UnRegisterFromItsMessage),
                         endingName);

} // namespace
