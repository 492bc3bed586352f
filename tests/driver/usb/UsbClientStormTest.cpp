// A storm of C clients on the simulated Pavik behind this program's fake libusb (as
// driver_usb_device_loss_client_test): several threads make random calls of the public header
// over three keys (register, release, parameters, threaded, blocking, single and continuous
// scans, stops, calls made from a message that a scan call dispatches) with scans of 1-20 ms,
// while the device is unplugged, plugged in again, made unopenable and its configuration
// pushed, at random. Every call is watched: one that has not returned within a bound ends the
// program with the calls in progress. At the end, with the device back, scans carry data again.
//
// USB_STORM_SEED sets the seed (printed at the start), USB_STORM_SECONDS how long the storm
// lasts (20 s unless given, at most 50 s, so that with a hang's bound the run stays within a
// minute).
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/qt/FakeLibusbExports.h"
#include "tests/driver/ClientCalls.h"
#include "tests/platform/usb/FakeLibusb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using driver_test::doScanBlock;
using platform::usb::test::FakeLibusb;

constexpr std::array<std::uint32_t, 3> kKeys = {81, 82, 83};
constexpr int kClientThreads = 4;
// A call of the storm past this is taken for one that never returns. The longest legitimate
// one waits for a configuration push (the driver bounds that wait by 10 s) or for a few scans
// of 20 ms, a look for the device and a transfer's time-out, on a loaded machine.
constexpr auto kHangBound = 25s;
// The end: data again within this once the device is back.
constexpr auto kDataBound = 20s;
constexpr unsigned kPoke = PWIN_WM_USER + 7;

unsigned long long envNumber(const char* name, unsigned long long otherwise)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return otherwise;
    return std::strtoull(text, nullptr, 10);
}

driver_test::CallWatchdog* g_watchdog = nullptr;

template <class Call> auto watched(const char* name, std::uint32_t key, Call&& call)
{
    const std::uint64_t id = g_watchdog->enter(std::string(name) + "(" + std::to_string(key) + ")");
    auto result = call();
    g_watchdog->leave(id);
    return result;
}

// Data is counts on most pixels; a scan the device did not deliver is zeros.
// A registered buffer is read as a client reads it, with no lock: the driver may already be
// writing the next scan of a key registered on it (a continuous scan, or another thread's
// key), which only replaces counts with counts. That race is the client's by the interface's
// design, so the thread sanitizer is not asked about these reads.
__attribute__((no_sanitize("thread"))) bool carriesData(const float* buffer)
{
    const auto pixels =
        static_cast<std::size_t>(std::clamp<int>(VYK_GetNumberOfPixels(), 64, 2048));
    std::size_t counted = 0;
    for (std::size_t i = 10; i < pixels; ++i)
        counted += buffer[i] != 0.0f ? 1 : 0;
    return counted > (pixels - 10) * 9 / 10;
}

// The buffers a client thread registers; kept until every key is released at the end, since
// another thread's scan of a key this thread registered writes into them.
struct Buffers
{
    std::array<float, 4096> channel0{};
};

// One client thread: its message window, and random calls over the keys.
class StormClient
{
public:
    StormClient(unsigned long long seed, Buffers& buffers, const std::atomic<bool>& stop)
        : m_random(seed), m_buffers(buffers), m_stop(stop),
          m_window(pwin_CreateMessageWindow(&StormClient::handle, this, nullptr)),
          m_nestedBlock(std::make_unique<DoScanBlock>()), m_block(std::make_unique<DoScanBlock>())
    {}
    ~StormClient() { pwin_DestroyWindow(m_window); }
    StormClient(const StormClient&) = delete;
    StormClient& operator=(const StormClient&) = delete;

    void run()
    {
        while (!m_stop.load())
            step();
        pump();
    }

    int data = 0;

private:
    std::uint32_t anyKey() { return kKeys[pick(kKeys.size())]; }
    std::size_t pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }
    int scanMs() { return std::uniform_int_distribution<int>(1, 20)(m_random); }

    RegistrationRecord record(std::uint32_t key)
    {
        RegistrationRecord r{};
        r.size = static_cast<int16_t>(sizeof(RegistrationRecord));
        r.instanceKey = key;
        r.window = m_window;
        r.integration = static_cast<uint16_t>(scanMs());
        r.scansToAverage = 1;
        r.channelEnables[0] = 1;
        r.channelBuffers[0] = m_buffers.channel0.data();
        return r;
    }

    // One random call of the outer level (a scan call that dispatches messages may make the
    // nested ones).
    void step()
    {
        const std::uint32_t key = anyKey();
        switch (pick(12)) {
        case 0: {
            RegistrationRecord r = record(key);
            if (watched("VYK_Register", key, [&] { return VYK_Register(&r); }) == VYK_SUCCESS)
                watched("VYK_ParamSet", key, [&] { return VYK_ParamSet(&r); });
            break;
        }
        case 1: {
            RegistrationRecord r = record(key);
            watched("VYK_ParamSet", key, [&] { return VYK_ParamSet(&r); });
            break;
        }
        case 2:
            watched("VYK_UnRegister", key, [&] { return VYK_UnRegister(key) != nullptr; });
            break;
        case 3:
        case 4:
            watched("VYK_SingleScan_Thread", key, [&] { return VYK_SingleScan_Thread(key); });
            break;
        case 5:
            pokeThen([&] { watched("VYK_SingleScan", key, [&] { return VYK_SingleScan(key); }); });
            break;
        case 6:
            watched("VYK_ContinuousScan", key, [&] { return VYK_ContinuousScan(key); });
            break;
        case 7:
            watched("VYK_Stop", key, [&] { return VYK_Stop(key); });
            break;
        case 8:
        case 9:
            pokeThen([&] {
                *m_block = doScanBlock(scanMs());
                const int16_t result =
                    watched("VYK_DoScan", 1, [&] { return VYK_DoScan(m_block.get()); });
                if (result == VYK_SUCCESS && carriesData(m_block->spectra[0]))
                    ++data;
            });
            break;
        default:
            pumpFor(std::chrono::milliseconds(pick(15)));
            break;
        }
        pump();
    }

    // Posts a message to this thread's window first, so that the call dispatches it (when it
    // pumps) and the handler makes a nested call.
    template <class Call> void pokeThen(Call&& call)
    {
        if (pick(2) == 0)
            pwin_PostMessage(m_window, kPoke, 0, 0);
        call();
    }

    // A call made from a message a scan call of this thread dispatches.
    void nested()
    {
        const std::uint32_t key = anyKey();
        switch (pick(6)) {
        case 0:
            watched("nested VYK_ContinuousScan", key, [&] { return VYK_ContinuousScan(key); });
            break;
        case 1:
            watched("nested VYK_SingleScan", key, [&] { return VYK_SingleScan(key); });
            break;
        case 2:
            *m_nestedBlock = doScanBlock(scanMs());
            watched("nested VYK_DoScan", 1, [&] { return VYK_DoScan(m_nestedBlock.get()); });
            break;
        case 3:
            watched("nested VYK_SingleScan_Thread", key,
                    [&] { return VYK_SingleScan_Thread(key); });
            break;
        case 4:
            watched("nested VYK_Stop", key, [&] { return VYK_Stop(key); });
            break;
        default:
            watched("nested VYK_UnRegister", key, [&] { return VYK_UnRegister(key) != nullptr; });
            break;
        }
    }

    void pump()
    {
        PWIN_MSG msg;
        while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
            pwin_DispatchMessage(&msg);
    }

    void pumpFor(std::chrono::milliseconds span)
    {
        const auto end = Clock::now() + span;
        for (;;) {
            pump();
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return;
            pollfd wait{pwin_GetQueueWaitHandle(), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<StormClient*>(context);
        if (message == kPoke) {
            client->nested();
        } else if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            if (carriesData(client->m_buffers.channel0.data()))
                ++client->data;
            // The message does not name the key; any key's buffer is emptied, and its scans
            // stopped now and then (continuous scans among them).
            const std::uint32_t key = client->anyKey();
            watched("VYK_BufferEmpty", key, [&] { return VYK_BufferEmpty(key, 0); });
            if (client->pick(4) == 0)
                watched("VYK_Stop", key, [&] { return VYK_Stop(key); });
        }
        return 0;
    }

    std::mt19937_64 m_random;
    Buffers& m_buffers;
    const std::atomic<bool>& m_stop;
    PWIN_HWND m_window;
    std::unique_ptr<DoScanBlock> m_nestedBlock;
    std::unique_ptr<DoScanBlock> m_block;
};

int16_t push()
{
    return VYK_ConfigEx(VYK_SPEC_ISTREL, VYK_ADC_PAVIK, 0, 0, 1, 0);
}

TEST(UsbClientStormTest, EveryCallReturnsWhileTheDeviceComesAndGoesAndDataComesBack)
{
    writeInitialisedDriverSetup();
    const unsigned long long seed = envNumber("USB_STORM_SEED", std::random_device{}());
    const auto seconds = std::min<unsigned long long>(envNumber("USB_STORM_SECONDS", 20), 50);
    std::fprintf(stderr, "storm: USB_STORM_SEED=%llu, %llu s\n", seed, seconds);
    SCOPED_TRACE("USB_STORM_SEED=" + std::to_string(seed));
    driver_test::CallWatchdog watchdog(kHangBound,
                                       "storm (USB_STORM_SEED=" + std::to_string(seed) + ")");
    g_watchdog = &watchdog;

    auto sim =
        std::make_shared<sim::usb::SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV-7"));
    sim->setLogging(false);
    {
        FakeLibusb::Device device;
        device.ports = {2};
        device.sim = sim;
        FakeLibusb::instance().add(std::move(device));
    }
    ASSERT_EQ(watched("VYK_ConfigEx", 0, push), VYK_SUCCESS);

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Buffers>> buffers;
    std::vector<std::thread> threads;
    std::atomic<int> stormData{0};
    std::mutex leftMutex;
    std::condition_variable leftChanged;
    int running = kClientThreads;
    for (int t = 0; t < kClientThreads; ++t) {
        buffers.push_back(std::make_unique<Buffers>());
        Buffers& own = *buffers.back();
        threads.emplace_back([&, t] {
            {
                StormClient client(seed * 31 + static_cast<unsigned long long>(t), own, stop);
                client.run();
                stormData += client.data;
            }
            std::lock_guard lock(leftMutex);
            --running;
            leftChanged.notify_all();
        });
    }

    // The device's side: unplugged, plugged in, opens refused or allowed, the configuration
    // pushed, at random moments.
    std::mt19937_64 random(seed);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    bool plugged = true;
    while (Clock::now() < end) {
        // The pace of the device's changes (not a wait for anything).
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 300)(random)));
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            if (plugged)
                sim->unplug();
            else
                sim->replug();
            plugged = !plugged;
            break;
        case 1:
            FakeLibusb::instance().setOpenFails(*sim, true);
            break;
        case 2:
        case 3:
            FakeLibusb::instance().setOpenFails(*sim, false);
            break;
        default:
            watched("VYK_ConfigEx", 0, push);
            break;
        }
    }
    stop = true;
    // A continuous scan reports to the window of the thread that set the key's parameters last,
    // and only that window's handler stops it now and then: once that thread has left, a
    // continuous scan another thread runs on the key would go on for good. So the clients are
    // stopped as they come back: every key, again and again, until every thread has left (a call
    // that does not return still trips the watchdog).
    {
        std::unique_lock lock(leftMutex);
        while (!leftChanged.wait_for(lock, 50ms, [&] { return running == 0; })) {
            lock.unlock();
            for (std::uint32_t key : kKeys)
                watched("VYK_Stop", key, [&] { return VYK_Stop(key); });
            lock.lock();
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::uint64_t calls = watchdog.made();
    long long longestMs = 0;
    const std::string longest = watchdog.longest(longestMs);
    std::fprintf(stderr, "storm: %llu calls, %d scans with data, longest call %s %lld ms\n",
                 static_cast<unsigned long long>(calls), stormData.load(), longest.c_str(),
                 longestMs);

    // The device back: every key stopped and released, a push, then a client's scans carry
    // data again.
    if (!plugged)
        sim->replug();
    FakeLibusb::instance().setOpenFails(*sim, false);
    for (std::uint32_t key : kKeys) {
        watched("VYK_Stop", key, [&] { return VYK_Stop(key); });
        watched("VYK_UnRegister", key, [&] { return VYK_UnRegister(key) != nullptr; });
    }
    EXPECT_EQ(watched("VYK_ConfigEx", 0, push), VYK_SUCCESS);
    auto block = std::make_unique<DoScanBlock>();
    const auto deadline = Clock::now() + kDataBound;
    bool data = false;
    while (!data && Clock::now() < deadline) {
        *block = doScanBlock(5);
        data = watched("VYK_DoScan", 1, [&] { return VYK_DoScan(block.get()); }) == VYK_SUCCESS &&
               carriesData(block->spectra[0]);
    }
    EXPECT_TRUE(data) << "no data once the device was back";
    g_watchdog = nullptr;
    sim->unplug();
}

} // namespace
