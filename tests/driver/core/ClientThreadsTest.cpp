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
#include "tests/driver/ClientCalls.h"

#include <gtest/gtest.h>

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

namespace driver::core::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using driver_test::doScanBlock;

// The longest a client call may take here: a few synthetic scans of a few ms, on a loaded
// machine under a sanitizer. A call held by another client's scan, or two calls waiting for
// each other, go far past it.
constexpr auto kCallBound = 3000ms;
// A call past this is taken for a deadlock: the watchdog names it and ends the process
// instead of leaving the test to hang.
constexpr auto kHangBound = 60s;

constexpr int kPixels = 2048;

driver_test::CallWatchdog* g_watchdog = nullptr;

// Runs one client call under the watchdog and checks its bound.
template <class Call>
auto timed(const std::string& name, Call&& call, std::chrono::milliseconds bound = kCallBound)
{
    const std::uint64_t id = g_watchdog ? g_watchdog->enter(name) : 0;
    const auto start = Clock::now();
    auto result = call();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (g_watchdog)
        g_watchdog->leave(id);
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

class ClientThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VYK_Config(VYK_SPEC_ISTREL, VYK_ADC_NONE, 0, 0), 0);
        g_watchdog = &m_watchdog;
    }
    void TearDown() override { g_watchdog = nullptr; }

    driver_test::CallWatchdog m_watchdog{kHangBound, "watchdog"};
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

// A message posted to a client's own window; its handler makes the call under test.
constexpr unsigned kPoke = PWIN_WM_USER + 7;
// The blocking calls scan for this key.
constexpr std::uint32_t kBlockingKey = 1;

// A VYK_FullScan block on channel 0.
struct FullScan
{
    explicit FullScan(int integrationMs) : buffer(std::make_unique<std::array<float, 4096>>())
    {
        block.integration = static_cast<int16_t>(integrationMs);
        block.scansToAverage = 1;
        block.channelEnables[0] = 1;
        block.channelBuffers[0] = buffer->data();
    }
    FullScanBlock block{};
    std::unique_ptr<std::array<float, 4096>> buffer;
};

// A call made from a message that a scan call of the same thread dispatches. The outer call
// scans for client A (key 41, a 200 ms exposure); a message of A's thread, dispatched while
// that scan runs, makes the nested call once. Every call returns within its bound, the
// nested call runs or answers busy (3), and the outer call returns when its own scan has
// ended, with its spectrum: whole unless the nested call stopped that scan's own key, which
// delivers it early. VYK_SingleScan, VYK_DoScan and VYK_FullScan scan on A's thread, so the
// message comes inside their scan; a threaded scan runs on the worker while A's thread pumps.
enum class Outer
{
    SingleScan,
    DoScan,
    FullScan,
    Threaded,
};

enum class Nested
{
    DoScan,
    FullScan,
    Threaded,   // VYK_SingleScan_Thread for client B (key 42)
    Single,     // VYK_SingleScan for client B
    Continuous, // VYK_ContinuousScan for client B
    StopOwn,    // VYK_Stop of the outer scan's own key
    StopOther,  // VYK_Stop of B, idle
    UnRegisterOther,
};

struct NestedCase
{
    Outer outer;
    Nested nested;
    int outerMs; // the outer scan's exposure
};

std::string nestedCaseName(const ::testing::TestParamInfo<NestedCase>& info)
{
    static const char* const outers[] = {"SingleScan", "DoScan", "FullScan", "Threaded"};
    static const char* const nested[] = {"DoScan",    "FullScan",       "Threaded",
                                         "Single",    "Continuous",     "StopOwnKey",
                                         "StopOther", "UnRegisterOther"};
    return std::string(outers[static_cast<int>(info.param.outer)]) +
           std::to_string(info.param.outerMs) + "msCalls" +
           nested[static_cast<int>(info.param.nested)];
}

// A short outer scan ends while its call still waits or dispatches: the nested call then
// comes in either phase, so it is made in many rounds.
int nestedRounds(int outerMs)
{
    return outerMs < 100 ? 12 : 1;
}

class NestedCallTest : public ClientThreadsTest, public ::testing::WithParamInterface<NestedCase>
{
protected:
    void nestedRound(const NestedCase& c);
};

TEST_P(NestedCallTest, EveryCallReturnsAndTheOuterCallEndsWithItsOwnScan)
{
    const NestedCase c = GetParam();
    for (int round = 0; round < nestedRounds(c.outerMs) && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        nestedRound(c);
    }
}

void NestedCallTest::nestedRound(const NestedCase& c)
{
    constexpr std::uint32_t kOuterKey = 41;
    constexpr std::uint32_t kOtherKey = 42;
    const int outerMs = c.outerMs;
    // The message runs inside the outer call's own scan on this thread.
    const bool insideOwnScan = c.outer != Outer::Threaded;
    const std::uint32_t ownKey =
        c.outer == Outer::DoScan || c.outer == Outer::FullScan ? kBlockingKey : kOuterKey;

    Inbox inbox; // A's window, which also gets the message that makes the nested call
    Inbox other; // B's window
    Client a(kOuterKey, inbox.window(), outerMs);
    Client b(kOtherKey, other.window(), 5);
    auto outerBlock = std::make_unique<DoScanBlock>(doScanBlock(outerMs));
    FullScan outerFull(outerMs);
    auto nestedBlock = std::make_unique<DoScanBlock>(doScanBlock(5));
    FullScan nestedFull(5);
    Releaser releaser{{kOuterKey, kOtherKey}};
    ASSERT_EQ(a.registerAndSet(), 0);
    ASSERT_EQ(b.registerAndSet(), 0);

    // B's continuous scan, wherever it runs, is ended by B's window after two scans.
    other.onMessage = [&](unsigned message) {
        if (message == VYK_MSG_TIMEOUT ||
            (message == VYK_MSG_BUFFER_FULL && other.count(VYK_MSG_BUFFER_FULL) == 2))
            VYK_Stop(kOtherKey);
    };
    bool made = false;
    long long nestedResult = -1;
    const auto nestedCall = [&]() -> long long {
        switch (c.nested) {
        case Nested::DoScan:
            return VYK_DoScan(nestedBlock.get());
        case Nested::FullScan:
            return VYK_FullScan(&nestedFull.block);
        case Nested::Threaded:
            return VYK_SingleScan_Thread(kOtherKey) != 0 ? 0 : -1;
        case Nested::Single:
            return VYK_SingleScan(kOtherKey);
        case Nested::Continuous:
            return VYK_ContinuousScan(kOtherKey);
        case Nested::StopOwn:
            return VYK_Stop(ownKey);
        case Nested::StopOther:
            return VYK_Stop(kOtherKey);
        case Nested::UnRegisterOther:
            return VYK_UnRegister(kOtherKey) != nullptr ? 0 : -1;
        }
        return -1;
    };
    inbox.onMessage = [&](unsigned message) {
        if (message != kPoke || made)
            return;
        made = true;
        nestedResult = timed("nested " + nestedCaseName({c, 0}), nestedCall);
    };

    // The outer call; what it delivered, and how long its scan took to come back.
    pwin_PostMessage(inbox.window(), kPoke, 0, 0);
    const auto start = Clock::now();
    int16_t outerResult = -1;
    const float* spectrum = nullptr;
    switch (c.outer) {
    case Outer::SingleScan:
        outerResult = timed("VYK_SingleScan(A)", [] { return VYK_SingleScan(kOuterKey); });
        spectrum = a.buffer->data();
        break;
    case Outer::DoScan:
        outerResult = timed("VYK_DoScan", [&] { return VYK_DoScan(outerBlock.get()); });
        spectrum = outerBlock->spectra[0];
        break;
    case Outer::FullScan:
        outerResult = timed("VYK_FullScan", [&] { return VYK_FullScan(&outerFull.block); });
        spectrum = outerFull.buffer->data();
        break;
    case Outer::Threaded:
        EXPECT_NE(
            timed("VYK_SingleScan_Thread(A)", [] { return VYK_SingleScan_Thread(kOuterKey); }), 0);
        // A's thread pumps while the worker scans: the message comes meanwhile. A's own stop,
        // made on this thread while the worker scans, ends A's scan where it stands: it then
        // delivers nothing, and the worker is idle again.
        EXPECT_TRUE(inbox.pumpUntil(
            [&] {
                return made &&
                       (inbox.count(VYK_MSG_BUFFER_FULL) + inbox.count(VYK_MSG_TIMEOUT) > 0 ||
                        (c.nested == Nested::StopOwn && VYK_AcquisitionThreadActive() == 0));
            },
            kCallBound));
        // A's scan reported as failed (0x466): the worker was stopped for B's before A's
        // began, or B's continuous scan, asked before the worker took A's, ran first.
        outerResult = inbox.count(VYK_MSG_BUFFER_FULL) > 0 ||
                              (c.nested == Nested::StopOwn && inbox.count(VYK_MSG_TIMEOUT) == 0)
                          ? int16_t{0}
                          : int16_t{VYK_HARDWARE_TIMEOUT};
        spectrum = inbox.count(VYK_MSG_BUFFER_FULL) > 0 ? a.buffer->data() : nullptr;
        break;
    }
    const auto elapsed = Clock::now() - start;
    // B's messages dispatched while the outer call ran: a continuous scan of B served inside
    // it (a single scan of B asked inside its scan is served there as one more scan).
    const int otherDuringOuter = other.count(VYK_MSG_BUFFER_FULL);

    ASSERT_TRUE(made) << "the message was not dispatched";
    if (c.outer == Outer::Threaded &&
        (c.nested == Nested::Threaded || c.nested == Nested::Continuous)) {
        EXPECT_TRUE(outerResult == VYK_SUCCESS || outerResult == VYK_HARDWARE_TIMEOUT);
    } else {
        EXPECT_EQ(outerResult, VYK_SUCCESS);
    }
    if (outerResult == VYK_SUCCESS && spectrum) {
        EXPECT_TRUE(synthetic(spectrum)) << "the outer call's spectrum";
    }
    if (c.outer == Outer::SingleScan) {
        EXPECT_TRUE(
            inbox.pumpUntil([&] { return inbox.count(VYK_MSG_BUFFER_FULL) >= 1; }, kCallBound));
    }
    if (insideOwnScan && c.nested == Nested::Continuous) {
        EXPECT_EQ(otherDuringOuter, 0) << "B's continuous scan ran inside the outer call";
    }

    switch (c.nested) {
    case Nested::DoScan:
    case Nested::FullScan:
        // Inside its own thread's scan a blocking call cannot wait for a scan of its own.
        if (insideOwnScan) {
            EXPECT_EQ(nestedResult, VYK_BUSY);
        } else {
            EXPECT_TRUE(nestedResult == VYK_SUCCESS || nestedResult == VYK_BUSY) << nestedResult;
        }
        break;
    case Nested::Single:
        // Queued (or run at once by an idle driver); one scan of B either way.
        EXPECT_EQ(nestedResult, VYK_SUCCESS);
        EXPECT_TRUE(
            other.pumpUntil([&] { return other.count(VYK_MSG_BUFFER_FULL) >= 1; }, kCallBound));
        break;
    case Nested::Threaded:
        EXPECT_EQ(nestedResult, 0) << "no worker handle";
        // B's scan runs once the outer scan has ended.
        EXPECT_TRUE(other.pumpUntil(
            [&] { return other.count(VYK_MSG_BUFFER_FULL) + other.count(VYK_MSG_TIMEOUT) >= 1; },
            kCallBound));
        break;
    case Nested::Continuous:
        EXPECT_TRUE(nestedResult == VYK_SUCCESS || nestedResult == VYK_BUSY) << nestedResult;
        if (nestedResult == VYK_SUCCESS) {
            // B scans continuously, on a thread of the driver, until its window stops it.
            EXPECT_TRUE(
                other.pumpUntil([&] { return other.count(VYK_MSG_BUFFER_FULL) >= 2; }, kCallBound));
        }
        break;
    case Nested::StopOwn:
        EXPECT_EQ(nestedResult, 0);
        break;
    case Nested::StopOther:
    case Nested::UnRegisterOther:
        EXPECT_EQ(nestedResult, 0);
        // Another key's stop leaves the outer scan's exposure whole.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(),
                  outerMs * 9 / 10);
        break;
    }

    // Every call returns at once after: idle again, a blocking scan runs.
    EXPECT_EQ(timed("VYK_Stop(B)", [] { return VYK_Stop(kOtherKey); }), 0);
    EXPECT_EQ(timed("VYK_Stop(A)", [] { return VYK_Stop(kOuterKey); }), 0);
    inbox.pump();
    other.pump();
    auto idle = std::make_unique<DoScanBlock>(doScanBlock(5));
    EXPECT_EQ(timed("VYK_DoScan (after)", [&] { return VYK_DoScan(idle.get()); }), VYK_SUCCESS);
    EXPECT_TRUE(synthetic(idle->spectra[0]));
}

std::vector<NestedCase> nestedCases()
{
    std::vector<NestedCase> cases;
    for (int outerMs : {1, 20, 200}) {
        for (Outer outer : {Outer::SingleScan, Outer::DoScan, Outer::FullScan, Outer::Threaded}) {
            for (Nested nested :
                 {Nested::DoScan, Nested::FullScan, Nested::Threaded, Nested::Single,
                  Nested::Continuous, Nested::StopOwn, Nested::StopOther, Nested::UnRegisterOther})
                cases.push_back({outer, nested, outerMs});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OuterByNested, NestedCallTest, ::testing::ValuesIn(nestedCases()),
                         nestedCaseName);

// A blocking scan of 1 or 20 ms asked while a threaded scan of 20 ms of another key of the
// same thread has just been handed over (so it mostly queues behind it and waits, dispatching
// this thread's messages, while its own scan runs on a thread of the driver). A message posted
// before it asks, from inside the blocking call, for a continuous scan of an idle key of this
// thread, stopped once the blocking call has returned. The continuous scan never runs on the
// blocking call's stack: every blocking call returns, with its spectrum or busy (the
// continuous scan runs). (Dispatched once the blocking call's own scan had ended but while its
// wait still dispatched, the continuous scan ran inside it for good.)
class QueuedBlockingScanTest : public ClientThreadsTest, public ::testing::WithParamInterface<int>
{};

TEST_P(QueuedBlockingScanTest, ContinuousScanAskedFromItsWaitNeverRunsInsideIt)
{
    constexpr std::uint32_t kAheadKey = 61;
    constexpr std::uint32_t kIdleKey = 62;
    constexpr int kRounds = 150;
    const int outerMs = GetParam();

    Inbox inbox; // this thread's window: the threaded scans' messages and the asking message
    Inbox other; // the idle key's window
    Client ahead(kAheadKey, inbox.window(), 20);
    Client idle(kIdleKey, other.window(), 5);
    Releaser releaser{{kAheadKey, kIdleKey}};
    ASSERT_EQ(ahead.registerAndSet(), 0);
    ASSERT_EQ(idle.registerAndSet(), 0);
    bool inside = false; // inside the blocking call
    inbox.onMessage = [&](unsigned message) {
        if (message == kPoke && inside)
            timed("nested VYK_ContinuousScan", [] { return VYK_ContinuousScan(kIdleKey); });
    };

    std::mt19937 random(static_cast<unsigned>(outerMs));
    auto block = std::make_unique<DoScanBlock>();
    int scanned = 0;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_NE(
            timed("VYK_SingleScan_Thread(ahead)", [] { return VYK_SingleScan_Thread(kAheadKey); }),
            0);
        // When the blocking call comes after the hand-over: a moment, not a wait for anything.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        pwin_PostMessage(inbox.window(), kPoke, 0, 0);
        *block = doScanBlock(outerMs);
        inside = true;
        // Busy (3) when the continuous scan, asked before this call's scan began, runs.
        const int16_t result = timed("VYK_DoScan", [&] { return VYK_DoScan(block.get()); });
        inside = false;
        EXPECT_TRUE(result == VYK_SUCCESS || result == VYK_BUSY) << result;
        if (result == VYK_SUCCESS) {
            EXPECT_TRUE(synthetic(block->spectra[0]));
            ++scanned;
        }
        EXPECT_EQ(timed("VYK_Stop(idle)", [] { return VYK_Stop(kIdleKey); }), 0);
        inbox.pump();
        other.pump();
    }
    EXPECT_EQ(timed("VYK_Stop(ahead)", [] { return VYK_Stop(kAheadKey); }), 0);
    inbox.pump();
    EXPECT_GE(scanned, kRounds / 2);
}

INSTANTIATE_TEST_SUITE_P(OuterMs, QueuedBlockingScanTest, ::testing::Values(1, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// Client Y stops or releases its own idle key while client X's 3 s exposure runs: X's call
// comes back with its spectrum only once the whole exposure has passed (a cut exposure came
// back after a few hundred ms, delivered as data).
enum class LongScan
{
    DoScan,
    SingleScan, // on X's thread, which the synthetic scan keeps
    Threaded,
};

struct IdleKeyCase
{
    LongScan scan;
    bool unregister; // VYK_UnRegister of Y's key, else VYK_Stop
};

std::string idleKeyCaseName(const ::testing::TestParamInfo<IdleKeyCase>& info)
{
    static const char* const scans[] = {"DoScan", "SingleScan", "Threaded"};
    return std::string(scans[static_cast<int>(info.param.scan)]) +
           (info.param.unregister ? "WhileAnIdleKeyIsUnregistered" : "WhileAnIdleKeyIsStopped");
}

class IdleKeyStopTest : public ClientThreadsTest, public ::testing::WithParamInterface<IdleKeyCase>
{};

TEST_P(IdleKeyStopTest, LeavesAnotherClientsExposureWhole)
{
    constexpr std::uint32_t kX = 51;
    constexpr std::uint32_t kY = 52;
    constexpr int kExposureMs = 3000;
    constexpr auto kScanBound = std::chrono::milliseconds(kExposureMs) + kCallBound;
    const IdleKeyCase c = GetParam();

    Inbox yInbox;
    Client y(kY, yInbox.window(), 5);
    Releaser releaser{{kX, kY}};
    ASSERT_EQ(y.registerAndSet(), 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool exposing = false;
    bool returned = false;
    int16_t result = -1;
    bool whole = false;
    Clock::duration took{};
    const auto finish = [&](int16_t r, bool spectrum, Clock::duration d) {
        {
            std::lock_guard lock(mutex);
            result = r;
            whole = spectrum;
            took = d;
            returned = true;
        }
        changed.notify_all();
    };
    const auto announce = [&](unsigned message) {
        if (message != kPoke)
            return;
        {
            std::lock_guard lock(mutex);
            exposing = true;
        }
        changed.notify_all();
    };

    std::jthread x;
    Inbox xInbox; // the threaded scan's client is this thread
    Client threaded(kX, xInbox.window(), kExposureMs);
    if (c.scan == LongScan::Threaded) {
        ASSERT_EQ(threaded.registerAndSet(), 0);
    } else {
        x = std::jthread([&] {
            Inbox own;
            own.onMessage = announce;
            Client client(kX, own.window(), kExposureMs);
            auto block = std::make_unique<DoScanBlock>(doScanBlock(kExposureMs));
            if (c.scan == LongScan::SingleScan) {
                EXPECT_EQ(client.registerAndSet(), 0);
            }
            // Dispatched by the scan's first wait, so while X's exposure runs.
            pwin_PostMessage(own.window(), kPoke, 0, 0);
            const auto start = Clock::now();
            if (c.scan == LongScan::DoScan) {
                const int16_t r = timed(
                    "VYK_DoScan(X)", [&] { return VYK_DoScan(block.get()); }, kScanBound);
                finish(r, synthetic(block->spectra[0]), Clock::now() - start);
                return;
            }
            const int16_t r = timed(
                "VYK_SingleScan(X)", [&] { return VYK_SingleScan(kX); }, kScanBound);
            const auto end = Clock::now();
            own.pumpUntil([&] { return own.count(VYK_MSG_BUFFER_FULL) >= 1; }, kCallBound);
            finish(own.count(VYK_MSG_BUFFER_FULL) >= 1 ? r : int16_t{-1},
                   synthetic(client.buffer->data()), end - start);
        });
    }

    const auto start = Clock::now();
    if (c.scan == LongScan::Threaded) {
        ASSERT_NE(timed("VYK_SingleScan_Thread(X)", [] { return VYK_SingleScan_Thread(kX); }), 0);
    } else {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kCallBound, [&] { return exposing; }));
    }
    // Y's own idle key, while X's exposure runs.
    if (c.unregister) {
        EXPECT_NE(timed("VYK_UnRegister(Y)", [] { return VYK_UnRegister(kY); }), nullptr);
    } else {
        EXPECT_EQ(timed("VYK_Stop(Y)", [] { return VYK_Stop(kY); }), 0);
    }
    if (c.scan == LongScan::Threaded) {
        const bool delivered = xInbox.pumpUntil(
            [&] { return xInbox.count(VYK_MSG_BUFFER_FULL) + xInbox.count(VYK_MSG_TIMEOUT) > 0; },
            kScanBound);
        finish(delivered && xInbox.count(VYK_MSG_BUFFER_FULL) > 0 ? int16_t{0} : int16_t{-1},
               synthetic(threaded.buffer->data()), Clock::now() - start);
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kScanBound, [&] { return returned; }));
    }
    EXPECT_EQ(result, VYK_SUCCESS);
    EXPECT_TRUE(whole) << "X's spectrum";
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(),
              kExposureMs - 100)
        << "X's exposure was cut short";
}

INSTANTIATE_TEST_SUITE_P(ByScanAndCall, IdleKeyStopTest,
                         ::testing::Values(IdleKeyCase{LongScan::DoScan, false},
                                           IdleKeyCase{LongScan::DoScan, true},
                                           IdleKeyCase{LongScan::SingleScan, false},
                                           IdleKeyCase{LongScan::SingleScan, true},
                                           IdleKeyCase{LongScan::Threaded, false},
                                           IdleKeyCase{LongScan::Threaded, true}),
                         idleKeyCaseName);

} // namespace
} // namespace driver::core::test
