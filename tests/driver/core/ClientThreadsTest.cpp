// Several C clients of the driver library in threads of one process, on the synthetic source
// (Istrel without A/D): each client's calls return within a bound whatever the others do,
// a blocking scan returns when its own scan has ended, and no call touches freed memory or
// races (this test is meant for the ThreadSanitizer and AddressSanitizer builds). Only the
// calls of the public header are made.
//
// CLIENT_THREADS_SECONDS sets how long the mixed run lasts (2 s unless given): a longer run
// by hand looks harder for rare faults.
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace driver::core::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest a client call may take here: a few synthetic scans of a few ms, on a loaded
// machine under a sanitizer. A call held by another client's scan, or two calls waiting for
// each other, go far past it.
constexpr auto kCallBound = 3000ms;
// A call past this is taken for a deadlock: the watchdog names it and ends the process
// instead of leaving the test to hang.
constexpr auto kHangBound = 60s;

constexpr int kPixels = 2048;

// Watches every call in progress on the test's threads.
class Watchdog
{
public:
    Watchdog()
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void enter(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        m_calls[std::this_thread::get_id()] = {call, Clock::now()};
    }
    void leave()
    {
        std::lock_guard lock(m_mutex);
        m_calls.erase(std::this_thread::get_id());
    }

private:
    struct Call
    {
        std::string name;
        Clock::time_point start;
    };

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_changed.wait_for(lock, 250ms, [this] { return m_stop; })) {
            for (const auto& [thread, call] : m_calls) {
                if (Clock::now() - call.start < kHangBound)
                    continue;
                std::fprintf(
                    stderr, "watchdog: %s has not returned after %lld s; calls:\n",
                    call.name.c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::seconds>(kHangBound).count()));
                for (const auto& [other, running] : m_calls)
                    std::fprintf(stderr, "  %s\n", running.name.c_str());
                std::abort();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::thread::id, Call> m_calls;
    bool m_stop = false;
    std::thread m_thread;
};

Watchdog* g_watchdog = nullptr;

// Runs one client call under the watchdog and checks its bound.
template <class Call>
auto timed(const std::string& name, Call&& call, std::chrono::milliseconds bound = kCallBound)
{
    if (g_watchdog)
        g_watchdog->enter(name);
    const auto start = Clock::now();
    auto result = call();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (g_watchdog)
        g_watchdog->leave();
    EXPECT_LE(took.count(), bound.count()) << name << " took " << took.count() << " ms";
    return result;
}

// A message window of the calling thread that counts the driver's messages to it.
class Inbox
{
public:
    Inbox() : m_window(pwin_CreateMessageWindow(&Inbox::handle, this, nullptr)) {}
    ~Inbox() { pwin_DestroyWindow(m_window); }
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    PWIN_HWND window() const { return m_window; }
    int count(unsigned message) const
    {
        const auto it = m_counts.find(message);
        return it == m_counts.end() ? 0 : it->second;
    }
    // Called for each message after it is counted (on the owning thread).
    std::function<void(unsigned message)> onMessage;

    // Dispatches messages until `done` holds or the bound has passed; true when it holds.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            PWIN_MSG msg;
            while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
                pwin_DispatchMessage(&msg);
            if (done())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd wait{pwin_GetQueueWaitHandle(), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }
    void pump()
    {
        pumpUntil([] { return true; }, 0ms);
    }

private:
    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM,
                               PWIN_LPARAM)
    {
        auto* inbox = static_cast<Inbox*>(context);
        ++inbox->m_counts[message];
        if (inbox->onMessage)
            inbox->onMessage(message);
        return 0;
    }

    PWIN_HWND m_window;
    std::map<unsigned, int> m_counts;
};

// A client record on channel 0 with its buffer.
struct Client
{
    Client(std::uint32_t key, PWIN_HWND window, int integrationMs)
        : buffer(std::make_unique<std::array<float, 4096>>())
    {
        record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
        record.instanceKey = key;
        record.window = window;
        record.integration = static_cast<std::uint16_t>(integrationMs);
        record.scansToAverage = 1;
        record.channelEnables[0] = 1;
        record.channelBuffers[0] = buffer->data();
    }
    int16_t registerAndSet(bool statusMessages = false)
    {
        const int16_t registered = VYK_Register(&record);
        if (registered != VYK_SUCCESS)
            return registered;
        record.command = statusMessages ? 2 : 0;
        const int16_t set = VYK_ParamSet(&record);
        record.command = 0;
        return set;
    }

    RegistrationRecord record{};
    std::unique_ptr<std::array<float, 4096>> buffer;
};

// A synthetic channel: pixel 0 is 0, pixel i lies from i to i + 50.
bool synthetic(const float* pixels)
{
    if (pixels[0] != 0.0f)
        return false;
    for (int i = 1; i < kPixels; ++i) {
        if (pixels[i] < static_cast<float>(i) - 0.01f || pixels[i] > static_cast<float>(i) + 50.01f)
            return false;
    }
    return true;
}

DoScanBlock doScanBlock(int integrationMs)
{
    DoScanBlock block{};
    block.integration = static_cast<int16_t>(integrationMs);
    block.scansToAverage = 1;
    block.channelEnables[0] = 1;
    return block;
}

class ClientThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VYK_Config(VYK_SPEC_ISTREL, VYK_ADC_NONE, 0, 0), 0);
        g_watchdog = &m_watchdog;
    }
    void TearDown() override { g_watchdog = nullptr; }

    Watchdog m_watchdog;
};

// A blocking scan runs while another client asks for a continuous scan of its own key: the
// request is queued, the blocking scan returns when its own scan has ended (not when the
// other client stops), and the other client's scans then run and its own calls, a blocking
// scan included, return at once.
TEST_F(ClientThreadsTest, BlockingScanReturnsWhileAnotherClientScansContinuously)
{
    Inbox inbox; // client A's window, on this thread
    Client a(21, inbox.window(), 5);
    ASSERT_EQ(a.registerAndSet(), 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool scanning = false; // B's blocking scan is in progress
    bool returned = false;
    int16_t result = -1;
    auto block = std::make_unique<DoScanBlock>(doScanBlock(200));
    std::thread b([&] {
        Inbox own;
        // Dispatched by the blocking scan's own wait, so while its scan is in progress.
        own.onMessage = [&](unsigned) {
            {
                std::lock_guard lock(mutex);
                scanning = true;
            }
            changed.notify_all();
        };
        pwin_PostMessage(own.window(), PWIN_WM_USER + 1, 0, 0);
        const int16_t r = timed("VYK_DoScan (B)", [&] { return VYK_DoScan(block.get()); });
        {
            std::lock_guard lock(mutex);
            result = r;
            returned = true;
        }
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kCallBound, [&] { return scanning; }));
    }
    EXPECT_EQ(timed("VYK_ContinuousScan (A)", [] { return VYK_ContinuousScan(21); }), 0);
    bool bReturned = false;
    {
        std::unique_lock lock(mutex);
        bReturned = changed.wait_for(lock, kCallBound, [&] { return returned; });
    }
    EXPECT_TRUE(bReturned) << "B's blocking scan waits for A's continuous scan";
    if (bReturned) {
        EXPECT_EQ(result, VYK_SUCCESS);
        EXPECT_TRUE(synthetic(block->spectra[0]));
    }
    // A's continuous scan runs without B's thread.
    EXPECT_TRUE(inbox.pumpUntil([&] { return inbox.count(VYK_MSG_BUFFER_FULL) >= 3; }, kCallBound));
    // A's own blocking scan meets its continuous scan: busy, at once.
    auto own = std::make_unique<DoScanBlock>(doScanBlock(5));
    EXPECT_EQ(timed("VYK_DoScan (A)", [&] { return VYK_DoScan(own.get()); }), VYK_BUSY);
    EXPECT_EQ(timed("VYK_Stop (A)", [] { return VYK_Stop(21); }), 0);
    b.join();
    // Idle again: a blocking scan runs.
    EXPECT_EQ(timed("VYK_DoScan (A, idle)", [&] { return VYK_DoScan(own.get()); }), 0);
    EXPECT_TRUE(synthetic(own->spectra[0]));
    EXPECT_NE(timed("VYK_UnRegister", [] { return VYK_UnRegister(21); }), nullptr);
}

// A scan with a 10 s exposure runs for client X, on the worker or on X's own thread; what
// another client or X itself does meanwhile returns within the bound, and X's scan ends.
struct LongExposureCase
{
    const char* name;
    bool onWorker; // X scans through VYK_SingleScan_Thread, else VYK_SingleScan on a thread
    const char* action;
    std::function<void()> act;
};

// Releases the test's keys however a case ends, so that no scan outlives its buffers.
struct Releaser
{
    std::vector<std::uint32_t> keys;
    ~Releaser()
    {
        for (std::uint32_t key : keys)
            VYK_UnRegister(key);
    }
};

TEST_F(ClientThreadsTest, ALongExposureHoldsNoOtherCall)
{
    const LongExposureCase cases[] = {
        {"WorkerHandedToAnotherKey", true, "VYK_SingleScan_Thread(Y)",
         [] { VYK_SingleScan_Thread(32); }},
        {"WorkerStopped", true, "VYK_Stop(X)", [] { VYK_Stop(31); }},
        {"WorkerKeyUnregistered", true, "VYK_UnRegister(X)", [] { VYK_UnRegister(31); }},
        {"OtherKeyUnregistered", true, "VYK_UnRegister(Y)", [] { VYK_UnRegister(32); }},
        {"ThreadQueuesAnotherKey", false, "VYK_SingleScan_Thread(Y)",
         [] { VYK_SingleScan_Thread(32); }},
        {"ThreadStopped", false, "VYK_Stop(X)", [] { VYK_Stop(31); }},
        {"ThreadKeyUnregistered", false, "VYK_UnRegister(X)", [] { VYK_UnRegister(31); }},
    };
    for (const LongExposureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Inbox inbox;
        // X starts with short channels, 8 channels x 50 scans to average, with status
        // messages at each channel start.
        Client x(31, inbox.window(), 2);
        Client y(32, inbox.window(), 5);
        std::vector<std::unique_ptr<std::array<float, 4096>>> more;
        for (int channel = 1; channel < 8; ++channel) {
            more.push_back(std::make_unique<std::array<float, 4096>>());
            x.record.channelEnables[channel] = 1;
            x.record.channelBuffers[channel] = more.back()->data();
        }
        x.record.scansToAverage = 50;
        std::jthread scanner;
        {
            Releaser releaser{{31, 32}};
            ASSERT_EQ(x.registerAndSet(true), 0);
            ASSERT_EQ(y.registerAndSet(), 0);
            if (c.onWorker) {
                ASSERT_NE(
                    timed("VYK_SingleScan_Thread(X)", [] { return VYK_SingleScan_Thread(31); }), 0);
            } else {
                scanner = std::jthread([] {
                    // The scan itself lasts until something cuts its exposure.
                    timed(
                        "VYK_SingleScan(X)", [] { return VYK_SingleScan(31); }, kHangBound);
                });
            }
            // X's scan is under way; from its next channel on, each exposes for 10 s.
            EXPECT_TRUE(
                inbox.pumpUntil([&] { return inbox.count(VYK_MSG_STATUS) >= 1; }, kCallBound));
            x.record.integration = 10000;
            EXPECT_EQ(VYK_ParamSet(&x.record), 0);
            // Asking for the next scan at once, as a client does, gives the worker the
            // bound of the new time.
            if (c.onWorker) {
                EXPECT_NE(VYK_SingleScan_Thread(31), 0);
            }
            timed(c.action, [&] {
                c.act();
                return 0;
            });
            timed("VYK_UnRegister(X)", [] { return VYK_UnRegister(31); });
            timed("VYK_UnRegister(Y)", [] { return VYK_UnRegister(32); });
        }
        if (scanner.joinable()) {
            // X's own call ends once its record is released.
            const auto start = Clock::now();
            scanner.join();
            EXPECT_LE(Clock::now() - start, kCallBound);
        }
        inbox.pump();
    }
}

// The mixed run: every kind of client call from several threads at once.
TEST_F(ClientThreadsTest, ManyClientsCallAtOnceAndEveryCallReturnsWithinItsBound)
{
    double seconds = 2.0;
    if (const char* given = std::getenv("CLIENT_THREADS_SECONDS"))
        seconds = std::max(0.1, std::atof(given));
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));

    std::mutex mutex;
    std::condition_variable finished; // notified when the run is over
    bool over = false;
    const auto running = [&] { return Clock::now() < end; };
    // Paces a thread without sleeping past the end of the run.
    const auto pause = [&](std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex);
        finished.wait_for(lock, ms, [&] { return over; });
    };
    std::atomic<int> delivered{0};
    std::atomic<int> blockingScans{0};

    std::vector<std::thread> threads;
    // Two threads on one key: one registers, sets, hands over and releases it in a loop,
    // the other hands the same key over in a loop.
    threads.emplace_back([&] {
        Inbox inbox;
        Client client(9, inbox.window(), 2);
        while (running()) {
            timed("VYK_Register(9)", [&] { return VYK_Register(&client.record); });
            timed("VYK_ParamSet(9)", [&] { return VYK_ParamSet(&client.record); });
            timed("VYK_SingleScan_Thread(9) A", [] { return VYK_SingleScan_Thread(9); });
            inbox.pump();
            timed("VYK_UnRegister(9)", [] { return VYK_UnRegister(9); });
        }
        delivered += inbox.count(VYK_MSG_BUFFER_FULL);
    });
    threads.emplace_back([&] {
        while (running())
            timed("VYK_SingleScan_Thread(9) B", [] { return VYK_SingleScan_Thread(9); });
    });
    // A client scanning on the worker and waiting for each scan's message.
    threads.emplace_back([&] {
        Inbox inbox;
        Client client(13, inbox.window(), 3);
        timed("register 13", [&] { return client.registerAndSet(); });
        while (running()) {
            const int before = inbox.count(VYK_MSG_BUFFER_FULL) + inbox.count(VYK_MSG_TIMEOUT);
            timed("VYK_SingleScan_Thread(13)", [] { return VYK_SingleScan_Thread(13); });
            inbox.pumpUntil(
                [&] {
                    return inbox.count(VYK_MSG_BUFFER_FULL) + inbox.count(VYK_MSG_TIMEOUT) > before;
                },
                100ms);
        }
        delivered += inbox.count(VYK_MSG_BUFFER_FULL);
        timed("VYK_UnRegister(13)", [] { return VYK_UnRegister(13); });
    });
    // Blocking scans; each success carries a synthetic spectrum.
    threads.emplace_back([&] {
        Inbox inbox; // the blocking scan pumps this thread's messages
        auto block = std::make_unique<DoScanBlock>(doScanBlock(4));
        while (running()) {
            const int16_t result = timed("VYK_DoScan", [&] { return VYK_DoScan(block.get()); });
            // Start-up is incomplete while a configuration push reconnects.
            EXPECT_TRUE(result == VYK_SUCCESS || result == VYK_BUSY || result == VYK_ABORTED ||
                        result == VYK_NOT_INITIALISED)
                << result;
            if (result == VYK_SUCCESS) {
                EXPECT_TRUE(synthetic(block->spectra[0]));
                ++blockingScans;
            }
            inbox.pump();
        }
    });
    // Continuous scanning, stopped by its own handler after a few scans (it may run on this
    // thread, inside VYK_ContinuousScan) and by VYK_Stop after each round.
    threads.emplace_back([&] {
        Inbox inbox;
        Client client(12, inbox.window(), 2);
        timed("register 12", [&] { return client.registerAndSet(); });
        int round = 0;
        inbox.onMessage = [&](unsigned message) {
            if (message == VYK_MSG_TIMEOUT || inbox.count(VYK_MSG_BUFFER_FULL) >= round + 3)
                VYK_Stop(12);
        };
        while (running()) {
            round = inbox.count(VYK_MSG_BUFFER_FULL);
            const int16_t result =
                timed("VYK_ContinuousScan(12)", [] { return VYK_ContinuousScan(12); });
            EXPECT_TRUE(result == VYK_SUCCESS || result == VYK_BUSY ||
                        result == VYK_NOT_INITIALISED)
                << result;
            inbox.pumpUntil([&] { return inbox.count(VYK_MSG_BUFFER_FULL) >= round + 3; }, 50ms);
            timed("VYK_Stop(12)", [] { return VYK_Stop(12); });
        }
        inbox.pump();
        delivered += inbox.count(VYK_MSG_BUFFER_FULL);
        timed("VYK_UnRegister(12)", [] { return VYK_UnRegister(12); });
    });
    // Stops of every key, and configuration pushes of the configuration in force.
    threads.emplace_back([&] {
        while (running()) {
            for (std::uint32_t key : {9u, 12u, 13u, 1u})
                timed("VYK_Stop(" + std::to_string(key) + ")", [key] { return VYK_Stop(key); });
            pause(15ms);
        }
    });
    threads.emplace_back([&] {
        while (running()) {
            const auto spectrometer = static_cast<int16_t>(VYK_GetSpectrometerType());
            const auto adc = static_cast<int16_t>(VYK_GetADCType());
            const int16_t irq = VYK_GetIRQ();
            const int16_t base = VYK_GetBaseAddress();
            const int16_t serial = VYK_GetSerialPort();
            const int16_t pci = VYK_GetPCICardID();
            timed("VYK_ConfigEx",
                  [&] { return VYK_ConfigEx(spectrometer, adc, irq, base, serial, pci); });
            pause(40ms);
        }
    });

    {
        std::unique_lock lock(mutex);
        finished.wait_until(lock, end, [] { return false; });
        over = true;
    }
    finished.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(delivered.load() + blockingScans.load(), 0);
    // Idle at the end: a blocking scan runs at once.
    auto block = std::make_unique<DoScanBlock>(doScanBlock(2));
    EXPECT_EQ(timed("VYK_DoScan (idle)", [&] { return VYK_DoScan(block.get()); }), 0);
    EXPECT_TRUE(synthetic(block->spectra[0]));
}

} // namespace
} // namespace driver::core::test
