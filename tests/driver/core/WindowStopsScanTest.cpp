// A one-thread client with a message window, as a plain C program is written: it registers its
// window, calls VYK_ContinuousScan on its only thread, and its window's handler stops the scan
// at the third buffer-full message. A scan that runs on the caller's thread lets the caller's
// window have its messages between scans, so the call comes back; a scan whose data comes
// from elsewhere (a board's interrupt) returns at once, and the client's own message loop
// (GetMessage, DispatchMessage) sees the messages. On the simulated device of every back-end
// family, with the library on platform/win (real windows, queues and clock).
//
// A call that never returns is ended by a second thread after a generous bound, which then
// fails the case instead of hanging the run.
//
// The stop is honoured wherever in a scan it comes: at a buffer-full message, from a message
// already waiting when VYK_ContinuousScan begins, from one handled while the start applies
// the timing, or from one posted while the scan's longest wait (a new time's settle, which
// lasts 1.2 times a long integration time) is in progress. No scan begins after it, a wait that
// has begun ends on it (the settle too, within a small part of its length), and no buffer-full
// message is posted after it, in either trigger mode. Two other threads stopping the scan at
// once (after its first buffer-full, or during that long wait) both return only once it is
// over, and nothing is written to the client's buffer after either returned. A settle that a
// stop cut short is waited out at the next scan, also when the time changed between.
#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/ForwardingDriverPlatform.h"
#include "tests/driver/core/SimulatedFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace driver::core {
namespace {

using test::everyFamily;
using test::families;
using test::Family;

constexpr std::uint32_t kKey = 31;
constexpr int kIntegrationMs = 5;
constexpr int kStopAtBufferFull = 3;
// Far above what three scans of any family take, even under a sanitizer on a loaded machine.
constexpr auto kBound = std::chrono::seconds(20);
// Posted by the second thread when the bound has passed: the client's loop gives up.
constexpr unsigned kGiveUp = PWIN_WM_USER + 1;
// Failed scans the client starts again after.
constexpr int kRestarts = 3;

// The client: its window, its buffers and what its handler saw.
struct WindowClient
{
    std::array<float, 4096> buffer{};
    PWIN_HWND window = 0;
    int bufferFull = 0;
    bool stopped = false;
    bool gaveUp = false;
    // Whether the client is inside its VYK_ContinuousScan call.
    bool inCall = false;
    int restarts = 0;

    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<WindowClient*>(context);
        if (message == kGiveUp) {
            client->gaveUp = true;
        } else if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            ++client->bufferFull;
            VYK_BufferEmpty(kKey, 0);
            if (client->bufferFull == kStopAtBufferFull) {
                VYK_Stop(kKey);
                client->stopped = true;
            }
        } else if ((message == VYK_MSG_TIMEOUT || message == VYK_MSG_OVERRUN ||
                    message == VYK_MSG_ABORTED) &&
                   !client->inCall && !client->stopped && client->restarts < kRestarts) {
            // A board's scan whose interrupt a loaded machine lost ended the continuous scan
            // (its watchdog gave it up): the client starts it again from its own loop.
            ++client->restarts;
            VYK_ContinuousScan(kKey);
        }
        return 0;
    }
};

// A second thread that, unless disarmed within the bound, notes the failure, stops the scan
// and wakes the client's loop.
class Bound
{
public:
    explicit Bound(PWIN_HWND window)
        : m_thread([this, window] {
              std::unique_lock lock(m_mutex);
              if (m_changed.wait_for(lock, kBound, [&] { return m_disarmed; }))
                  return;
              m_expired = true;
              lock.unlock();
              VYK_Stop(kKey);
              pwin_PostMessage(window, kGiveUp, 0, 0);
          })
    {}
    ~Bound() { disarm(); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    // Ends the watch; true when the bound had passed first.
    bool disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_expired = false;
    std::thread m_thread;
};

// The library attached afresh on platform/win with the family's simulated device plugged in.
std::shared_ptr<test::Plug> plugAndAttach(const Family& family)
{
    usb::resetPavikSolviState();
    std::shared_ptr<test::Plug> plug = family.plug();
    detachDriver();
    setDriverPlatform(nullptr);
    attachDriver();
    return plug;
}

void unplug(std::shared_ptr<test::Plug>& plug, PWIN_HWND window)
{
    VYK_Stop(kKey);
    VYK_UnRegister(kKey);
    detachDriver();
    pwin_DestroyWindow(window);
    plug.reset();
}

// The client's record: its one channel and its parameters.
RegistrationRecord clientRecord(PWIN_HWND window, float* buffer, int triggerMode, int integrationMs)
{
    RegistrationRecord record{};
    record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
    record.instanceKey = kKey;
    record.window = window;
    record.integration = static_cast<std::uint16_t>(integrationMs);
    record.scansToAverage = 1;
    record.triggerMode = static_cast<int16_t>(triggerMode);
    record.channelEnables[0] = 1;
    record.channelBuffers[0] = buffer;
    return record;
}

// Selects the family's types and registers the client's one channel with its parameters.
testing::AssertionResult registerClient(const Family& family, PWIN_HWND window, float* buffer,
                                        int triggerMode, int integrationMs = kIntegrationMs,
                                        int scansToAverage = 1, bool statusMessages = false)
{
    if (VYK_ConfigEx(static_cast<int16_t>(family.spectrometer), static_cast<int16_t>(family.adc), 0,
                     0, 1, 0) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_ConfigEx failed";
    {
        std::lock_guard lock(driverState().mutex);
        if (std::string(driverState().ops.name) != family.operationSet)
            return testing::AssertionFailure() << "selected " << driverState().ops.name;
    }
    RegistrationRecord record{};
    record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
    record.instanceKey = kKey;
    record.window = window;
    record.integration = static_cast<std::uint16_t>(integrationMs);
    record.scansToAverage = static_cast<std::int16_t>(scansToAverage);
    record.triggerMode = static_cast<int16_t>(triggerMode);
    record.channelEnables[0] = 1;
    record.channelBuffers[0] = buffer;
    if (VYK_Register(&record) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_Register failed";
    // Command 2 turns the record's status messages on (0x464 as each channel starts).
    record.command = statusMessages ? 2 : 0;
    if (VYK_ParamSet(&record) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_ParamSet failed";
    return testing::AssertionSuccess();
}

class WindowStopsScanTest : public testing::TestWithParam<Family>
{
protected:
    void SetUp() override
    {
        m_plug = plugAndAttach(GetParam());
        m_client.window = pwin_CreateMessageWindow(&WindowClient::handle, &m_client, nullptr);
        ASSERT_NE(m_client.window, 0u);
    }

    void TearDown() override { unplug(m_plug, m_client.window); }

    std::shared_ptr<test::Plug> m_plug;
    WindowClient m_client;
};

TEST_P(WindowStopsScanTest, ContinuousScanEndsWhenTheCallersOwnWindowStopsIt)
{
    const Family& family = GetParam();
    ASSERT_TRUE(registerClient(family, m_client.window, m_client.buffer.data(), 0));

    Bound bound(m_client.window);
    m_client.inCall = true;
    EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
    m_client.inCall = false;
    // The client's own message loop, for the scans that went on after the call returned.
    PWIN_MSG msg;
    while (!m_client.stopped && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
        pwin_DispatchMessage(&msg);
    const bool expired = bound.disarm();
    EXPECT_FALSE(expired) << "the scan went on until a second thread stopped it after "
                          << kBound.count() << " s (" << m_client.bufferFull
                          << " buffer-full messages handled)";
    EXPECT_TRUE(m_client.stopped);
    EXPECT_GE(m_client.bufferFull, kStopAtBufferFull);
}

INSTANTIATE_TEST_SUITE_P(Families, WindowStopsScanTest, testing::ValuesIn(families()),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the client's stop comes.
enum class StopAt
{
    BufferFull,         // its handler of the third buffer-full message stops the scan
    AlreadyWaiting,     // its stop message is waiting when VYK_ContinuousScan begins
    TimingApplied,      // its stop message is posted while the scan's start applies the timing
    DuringSettle,       // its stop message is posted while the scan's first long wait runs
    TwoThreads,         // two other threads stop the scan at once after its first buffer-full
    SettleByTwoThreads, // two other threads stop it at once while its first long wait runs
};

// Posted to the client's window: its handler stops the scan.
constexpr unsigned kStopMessage = PWIN_WM_USER + 2;

// The settle case: a new time of 4 s makes the scan's start wait 4.8 s for the detector to
// settle at it (the no-hardware set has no settle: its exposure's halves of 2 s are its longest
// wait). A stop ends that wait within a small part of it.
constexpr auto kStopTakesAtMost = std::chrono::milliseconds(1000);

int settleIntegrationMs(const Family& family)
{
    // The Wessor's settle is 12 / 100 of its time, the others' 12 / 10.
    return family.spectrometer == VYK_SPEC_WESSOR ? 40000 : 4000;
}
// A wait at least this long, on the client's thread, is the scan's long wait.
constexpr std::uint32_t kLongWaitMs = 300;

// platform/win's services, through which the client sees the waits of its scan: the first wait
// of at least kLongWaitMs on the client's thread, once armed, stops the scan from inside the
// wait (posts the client's stop message, or releases other threads that stop it), so the stop
// comes while that wait is in progress.
class LongWaitStops final : public test::ForwardingDriverPlatform
{
public:
    explicit LongWaitStops(DriverPlatform& real) : ForwardingDriverPlatform(real) {}

    // `atLeastMs`: the shortest wait that counts as long.
    void arm(std::function<void()> stop, std::uint32_t atLeastMs = kLongWaitMs)
    {
        std::lock_guard lock(m_mutex);
        m_stop = std::move(stop);
        m_thread = std::this_thread::get_id();
        m_postedMs = 0;
        m_atLeastMs = atLeastMs;
    }
    // From now on, notes the longest wait the calling thread begins.
    void watch()
    {
        std::lock_guard lock(m_mutex);
        m_watched = std::this_thread::get_id();
        m_longestMs = 0;
    }
    std::uint32_t longestWaitMs()
    {
        std::lock_guard lock(m_mutex);
        return m_longestMs;
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_stop = nullptr;
    }
    // The wait the stop message was posted in (0: none yet) and when.
    std::uint32_t postedInWaitMs()
    {
        std::lock_guard lock(m_mutex);
        return m_postedMs;
    }
    std::chrono::steady_clock::time_point postedAt()
    {
        std::lock_guard lock(m_mutex);
        return m_postedAt;
    }

    void sleepMs(std::uint32_t ms) override
    {
        waiting(ms);
        m_real.sleepMs(ms);
    }
    bool waitMs(std::uint32_t ms, std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                const std::function<bool()>& stop) override
    {
        waiting(ms);
        return m_real.waitMs(ms, lock, wake, stop);
    }
    bool waitMsOrMessage(std::uint32_t ms, std::unique_lock<std::mutex>& lock,
                         std::condition_variable& wake, const std::function<bool()>& stop) override
    {
        waiting(ms);
        return m_real.waitMsOrMessage(ms, lock, wake, stop);
    }

private:
    void waiting(std::uint32_t ms)
    {
        std::function<void()> stop;
        {
            std::lock_guard lock(m_mutex);
            if (std::this_thread::get_id() == m_watched)
                m_longestMs = std::max(m_longestMs, ms);
            if (!m_stop || ms < m_atLeastMs || std::this_thread::get_id() != m_thread)
                return;
            stop = std::move(m_stop);
            m_stop = nullptr;
            m_postedMs = ms;
            m_postedAt = std::chrono::steady_clock::now();
        }
        stop();
    }

    std::mutex m_mutex;
    std::function<void()> m_stop;
    std::thread::id m_thread;
    std::uint32_t m_postedMs = 0;
    std::chrono::steady_clock::time_point m_postedAt;
    std::uint32_t m_atLeastMs = kLongWaitMs;
    std::thread::id m_watched;
    std::uint32_t m_longestMs = 0;
};

// The library attached afresh with the family's simulated device plugged in, on platform/win
// seen through `platform` (made here).
std::shared_ptr<test::Plug> plugAndAttachSeeingWaits(const Family& family,
                                                     std::shared_ptr<LongWaitStops>& platform)
{
    usb::resetPavikSolviState();
    std::shared_ptr<test::Plug> plug = family.plug();
    detachDriver();
    setDriverPlatform(nullptr);
    platform = std::make_shared<LongWaitStops>(driverPlatform());
    setDriverPlatform(platform);
    attachDriver();
    return plug;
}

// Two threads that, once released, call VYK_Stop together, and note as each returns whether
// the scan was still running and what the client's buffer then held.
class TwoStoppers
{
public:
    explicit TwoStoppers(const float* buffer) : m_buffer(buffer)
    {
        for (Stopper& stopper : m_stoppers)
            stopper.thread = std::thread([this, &stopper] { run(stopper); });
    }
    ~TwoStoppers()
    {
        release();
        join();
    }
    TwoStoppers(const TwoStoppers&) = delete;
    TwoStoppers& operator=(const TwoStoppers&) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_go = true;
        }
        m_changed.notify_all();
    }
    bool released()
    {
        std::lock_guard lock(m_mutex);
        return m_go;
    }
    void join()
    {
        for (Stopper& stopper : m_stoppers) {
            if (stopper.thread.joinable())
                stopper.thread.join();
        }
    }
    // After join(): what each stopper saw as it returned.
    void check(const float* buffer) const
    {
        for (std::size_t i = 0; i < m_stoppers.size(); ++i) {
            SCOPED_TRACE("stopper " + std::to_string(i));
            const Stopper& stopper = m_stoppers[i];
            EXPECT_TRUE(stopper.returned);
            EXPECT_FALSE(stopper.scanRunning) << "VYK_Stop returned while the scan still ran";
            int written = 0;
            for (std::size_t k = 0; k < stopper.seen.size(); ++k)
                written += stopper.seen[k] != buffer[k] ? 1 : 0;
            EXPECT_EQ(written, 0)
                << "values written to the client's buffer after VYK_Stop returned";
        }
    }

private:
    struct Stopper
    {
        std::thread thread;
        bool returned = false;
        bool scanRunning = false;
        std::array<float, 4096> seen{};
    };

    void run(Stopper& stopper)
    {
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, kBound, [&] { return m_go; }))
                return;
        }
        VYK_Stop(kKey);
        DriverState& state = driverState();
        {
            std::lock_guard lock(state.mutex);
            stopper.scanRunning =
                state.sequencerRunning && state.current && state.current->instanceKey == kKey;
            std::copy_n(m_buffer, stopper.seen.size(), stopper.seen.begin());
        }
        stopper.returned = true;
    }

    const float* m_buffer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_go = false;
    std::array<Stopper, 2> m_stoppers;
};

// The client of the stop table: it stops the scan where its case says, then takes off the
// queue the buffer-full messages posted before VYK_Stop returned (a board's scan is delivered
// by the interrupt thread while the client stops it); any it sees after that came after the
// stop.
struct StoppingClient
{
    std::array<float, 4096> buffer{};
    PWIN_HWND window = 0;
    int stopAtBufferFull = 0;        // 0: the stop message stops the scan
    TwoStoppers* stoppers = nullptr; // released at the first buffer-full, instead of a stop
    int bufferFull = 0;
    int postedBeforeStopReturned = 0;
    int afterStop = 0;
    bool stopped = false;
    bool gaveUp = false;
    bool inCall = false;
    int restarts = 0;

    void stop()
    {
        if (stopped)
            return;
        VYK_Stop(kKey);
        stopped = true;
        PWIN_MSG msg;
        while (pwin_PeekMessage(&msg, window, VYK_MSG_BUFFER_FULL, VYK_MSG_BUFFER_FULL,
                                PWIN_PM_REMOVE))
            ++postedBeforeStopReturned;
    }

    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<StoppingClient*>(context);
        if (message == kGiveUp) {
            client->gaveUp = true;
        } else if (message == kStopMessage) {
            client->stop();
        } else if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            if (client->stopped) {
                ++client->afterStop;
                return 0;
            }
            ++client->bufferFull;
            VYK_BufferEmpty(kKey, 0);
            if (client->stoppers) {
                client->stoppers->release();
                return 0;
            }
            if (client->bufferFull == client->stopAtBufferFull)
                client->stop();
        } else if ((message == VYK_MSG_TIMEOUT || message == VYK_MSG_OVERRUN ||
                    message == VYK_MSG_ABORTED) &&
                   !client->inCall && !client->stopped && client->stopAtBufferFull != 0 &&
                   client->restarts < kRestarts) {
            // As WindowClient: a board's scan given up on a loaded machine is started again.
            ++client->restarts;
            VYK_ContinuousScan(kKey);
        }
        return 0;
    }
};

// The selected set's own ResetAndApplyTiming, and the window that its stand-in posts the
// client's stop message to, once, before the timing is applied.
int16_t (*g_applyTiming)(RegistrationRecord*) = nullptr;
std::atomic<PWIN_HWND> g_stopWindow{0};

int16_t postStopThenApplyTiming(RegistrationRecord* record)
{
    if (const PWIN_HWND window = g_stopWindow.exchange(0))
        pwin_PostMessage(window, kStopMessage, 0, 0);
    return g_applyTiming ? g_applyTiming(record) : 0;
}

struct StopCase
{
    Family family;
    int triggerMode;
    StopAt at;
};

std::vector<StopCase> stopCases()
{
    std::vector<StopCase> cases;
    for (const Family& family : everyFamily()) {
        for (int triggerMode : {0, 1}) {
            for (StopAt at : {StopAt::BufferFull, StopAt::AlreadyWaiting, StopAt::TimingApplied,
                              StopAt::DuringSettle, StopAt::TwoThreads, StopAt::SettleByTwoThreads})
                cases.push_back({family, triggerMode, at});
        }
    }
    return cases;
}

std::string stopCaseName(const StopCase& c)
{
    const char* at = c.at == StopAt::BufferFull       ? "AtBufferFull"
                     : c.at == StopAt::AlreadyWaiting ? "AlreadyWaiting"
                     : c.at == StopAt::TimingApplied  ? "WhileTimingApplied"
                     : c.at == StopAt::DuringSettle   ? "DuringTheSettle"
                     : c.at == StopAt::TwoThreads     ? "ByTwoThreadsAtOnce"
                                                      : "ByTwoThreadsDuringTheSettle";
    return std::string(c.family.name) + "_Trigger" + std::to_string(c.triggerMode) + "_" + at;
}

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << stopCaseName(c);
}

// A case's family plugged in, the library attached on platform/win seen through LongWaitStops,
// and the client's window.
template <class Case, class Client> class LongWaitStopsTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        m_plug = plugAndAttachSeeingWaits(this->GetParam().family, m_platform);
        m_client.window = pwin_CreateMessageWindow(&Client::handle, &m_client, nullptr);
        ASSERT_NE(m_client.window, 0u);
    }

    void TearDown() override
    {
        g_stopWindow = 0;
        m_platform->disarm();
        m_client.stoppers = nullptr;
        unplug(m_plug, m_client.window);
        setDriverPlatform(nullptr);
    }

    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<LongWaitStops> m_platform;
    Client m_client;
};

class WindowStopAnywhereTest : public LongWaitStopsTest<StopCase, StoppingClient>
{};

TEST_P(WindowStopAnywhereTest, NoScanGoesOnAfterTheClientsStop)
{
    const StopCase& c = GetParam();
    const bool settle = c.at == StopAt::DuringSettle || c.at == StopAt::SettleByTwoThreads;
    const int integrationMs = settle ? settleIntegrationMs(c.family) : kIntegrationMs;
    ASSERT_TRUE(registerClient(c.family, m_client.window, m_client.buffer.data(), c.triggerMode,
                               integrationMs));
    DriverState& state = driverState();
    std::unique_ptr<TwoStoppers> stoppers;
    switch (c.at) {
    case StopAt::BufferFull:
        // Scans must come for the handler to stop one: a board's trigger is there.
        m_client.stopAtBufferFull = kStopAtBufferFull;
        m_plug->setTriggerInput(true);
        break;
    case StopAt::AlreadyWaiting:
        ASSERT_TRUE(pwin_PostMessage(m_client.window, kStopMessage, 0, 0));
        break;
    case StopAt::TimingApplied: {
        std::lock_guard lock(state.mutex);
        g_applyTiming = state.ops.ResetAndApplyTiming;
        state.ops.ResetAndApplyTiming = postStopThenApplyTiming;
        g_stopWindow = m_client.window;
        break;
    }
    case StopAt::DuringSettle:
        m_platform->arm(
            [window = m_client.window] { pwin_PostMessage(window, kStopMessage, 0, 0); });
        break;
    case StopAt::SettleByTwoThreads:
        stoppers = std::make_unique<TwoStoppers>(m_client.buffer.data());
        m_platform->arm([released = stoppers.get()] { released->release(); });
        break;
    case StopAt::TwoThreads:
        m_plug->setTriggerInput(true);
        stoppers = std::make_unique<TwoStoppers>(m_client.buffer.data());
        m_client.stoppers = stoppers.get();
        break;
    }

    Bound bound(m_client.window);
    m_client.inCall = true;
    EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
    const auto returnedAt = std::chrono::steady_clock::now();
    m_client.inCall = false;
    PWIN_MSG msg;
    if (stoppers) {
        // The client's own loop, until the stoppers are released and the scan they stop is over.
        while (!stoppers->released() && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
            pwin_DispatchMessage(&msg);
        {
            std::unique_lock lock(state.mutex);
            state.scanFinished.wait_for(lock, kBound, [&] { return !state.sequencerRunning; });
        }
        stoppers->join();
        m_client.stoppers = nullptr;
        m_client.stopped = true;
        // What the scan posted before the stops returned.
        while (pwin_PeekMessage(&msg, m_client.window, VYK_MSG_BUFFER_FULL, VYK_MSG_BUFFER_FULL,
                                PWIN_PM_REMOVE))
            ++m_client.postedBeforeStopReturned;
    }
    while (!m_client.stopped && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
        pwin_DispatchMessage(&msg);
    // The stopped scan ends: whatever it still posts has been posted once the sequencer is idle.
    bool idle = false;
    {
        std::unique_lock lock(state.mutex);
        idle = state.scanFinished.wait_for(lock, kBound, [&] { return !state.sequencerRunning; });
    }
    while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
        pwin_DispatchMessage(&msg);
    const bool expired = bound.disarm();
    EXPECT_FALSE(expired) << "the scan went on until a second thread stopped it after "
                          << kBound.count() << " s";
    EXPECT_TRUE(m_client.stopped);
    if (c.at == StopAt::BufferFull) {
        EXPECT_GE(m_client.bufferFull, kStopAtBufferFull);
    }
    if (settle) {
        ASSERT_NE(m_platform->postedInWaitMs(), 0u) << "no long wait came";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            returnedAt - m_platform->postedAt());
        EXPECT_LT(took, kStopTakesAtMost)
            << "VYK_ContinuousScan returned " << took.count() << " ms after the stop, posted in a "
            << m_platform->postedInWaitMs() << " ms wait";
    }
    if (stoppers)
        stoppers->check(m_client.buffer.data());
    if (c.at == StopAt::TwoThreads) {
        EXPECT_GE(m_client.bufferFull, 1);
    } else if (c.at != StopAt::BufferFull && !settle) {
        EXPECT_EQ(g_stopWindow.load(), 0u) << "the stop message was never posted";
    }
    EXPECT_EQ(m_client.afterStop, 0) << "buffer-full messages posted after the stop";
    EXPECT_TRUE(idle) << "the stopped scan did not end";
    RegistrationRecord stat{};
    stat.instanceKey = kKey;
    VYK_Stat(&stat);
    EXPECT_EQ(stat.continuous, 0);
    EXPECT_EQ(stat.flags & 3, 0) << "a scan is still queued";

    if (c.at == StopAt::DuringSettle) {
        // The settle that the stop cut short is waited out at the next scan: its long wait
        // comes again (and the stop ends it again).
        m_client.stopped = false;
        m_platform->arm(
            [window = m_client.window] { pwin_PostMessage(window, kStopMessage, 0, 0); });
        Bound again(m_client.window);
        EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
        while (!m_client.stopped && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
            pwin_DispatchMessage(&msg);
        EXPECT_FALSE(again.disarm()) << "the next scan was not stopped";
        EXPECT_NE(m_platform->postedInWaitMs(), 0u) << "the next scan did not wait for the settle";
        std::unique_lock lock(state.mutex);
        EXPECT_TRUE(
            state.scanFinished.wait_for(lock, kBound, [&] { return !state.sequencerRunning; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, WindowStopAnywhereTest, testing::ValuesIn(stopCases()),
                         [](const auto& info) { return stopCaseName(info.param); });

// A client with two threads: its window's thread stops or releases the scan that its other
// thread runs. Once VYK_Stop (of a single scan, during its settle or as its exposure begins)
// or VYK_UnRegister (during a continuous scan averaging 30: on the serial A/D while the
// converter holds back the frame of a sum under way, elsewhere at the status message of the
// first channel) has returned, the window's thread marks the client's buffer: nothing more of
// the scan is written to it or posted to the window.

// Where the window's thread acts.
enum class ThreadAct
{
    StopSingleScanInSettle,   // VYK_Stop of a single scan during its settle
    StopSingleScanAtExposure, // VYK_Stop of a single scan as its channel's exposure begins
    ReleaseWhileAveraging,    // VYK_UnRegister during a continuous scan averaging 30
};

// The release acts while the serial converter holds its first sum back, at the first channel's
// status message on the other families, or, where a family posts none as its channels start
// (the Pellar), as its third channel starts.
constexpr int kReleaseAtChannelStart = 3;

// Posted to the client's window: its handler acts; then: the scan is over, look.
constexpr unsigned kActMessage = PWIN_WM_USER + 3;
constexpr unsigned kScanOverMessage = PWIN_WM_USER + 4;
constexpr float kMark = -4242.0f;
constexpr int kAveraged = 30;
// The settle case's time: a settle of 1.2 s (the Wessor's 12 / 100 of 10 s) is a long wait
// of the scan's start; the exposure case's: a settle and an exposure of a few hundred ms.
int threadSettleIntegrationMs(const Family& family)
{
    return family.spectrometer == VYK_SPEC_WESSOR ? 10000 : 1000;
}
constexpr int kExposureIntegrationMs = 300;

// The client's window thread. Its window's handler acts on kActMessage (or, releasing, on the
// scan's first status message); as the call returns it marks the client's buffer and takes
// off the window's queue what was posted before. What the window gets after that, until
// kScanOverMessage, and any change to the mark, came after the call returned.
class WindowThread
{
public:
    WindowThread(float* buffer, std::size_t floats, bool release, bool actOnStatus)
        : m_buffer(buffer), m_floats(floats), m_release(release), m_actOnStatus(actOnStatus)
    {
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [&] { return m_window != 0 || m_failed; });
    }
    ~WindowThread() { finish(); }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    PWIN_HWND window()
    {
        std::lock_guard lock(m_mutex);
        return m_window;
    }
    // Waits, bounded, until the call has returned; whether it did.
    bool waitActed()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_acted; });
    }
    // The scan is over: the thread looks at what came after its call, and ends.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        if (const PWIN_HWND w = window())
            pwin_PostMessage(w, kScanOverMessage, 0, 0);
        m_thread.join();
    }
    // Waits, bounded, until `count` messages came after the call; a copy of them.
    std::vector<unsigned> waitPostedAfter(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [&] { return m_after.size() >= count; });
        return m_after;
    }
    // Waits until `message` is among the messages posted after the act; returns them all.
    std::vector<unsigned> waitPostedUntil(unsigned message)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [&] {
            return std::find(m_after.begin(), m_after.end(), message) != m_after.end();
        });
        return m_after;
    }
    // After finish().
    bool acted() const { return m_acted; }
    const std::vector<unsigned>& postedAfter() const { return m_after; }
    int written() const { return m_written; }

private:
    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM,
                               PWIN_LPARAM)
    {
        auto* self = static_cast<WindowThread*>(context);
        if (message == kActMessage || (message == VYK_MSG_STATUS && self->m_actOnStatus))
            self->act();
        else if (message == kScanOverMessage)
            self->look();
        else if (self->m_acted && message >= VYK_MSG_STATUS && message < PWIN_WM_USER + 0x100)
            self->noteAfter(message);
        return 0;
    }

    void act()
    {
        if (m_acted)
            return;
        if (m_release)
            VYK_UnRegister(kKey);
        else
            VYK_Stop(kKey);
        std::fill(m_buffer, m_buffer + m_floats, kMark);
        PWIN_MSG msg;
        while (pwin_PeekMessage(&msg, m_window, VYK_MSG_STATUS, PWIN_WM_USER + 0x100,
                                PWIN_PM_REMOVE)) {
        }
        std::lock_guard lock(m_mutex);
        m_acted = true;
        m_changed.notify_all();
    }

    void noteAfter(unsigned message)
    {
        std::lock_guard lock(m_mutex);
        m_after.push_back(message);
        m_changed.notify_all();
    }

    void look()
    {
        if (m_acted)
            m_written = static_cast<int>(
                std::count_if(m_buffer, m_buffer + m_floats, [](float v) { return v != kMark; }));
        m_done = true;
    }

    void run()
    {
        const PWIN_HWND window = pwin_CreateMessageWindow(&WindowThread::handle, this, nullptr);
        {
            std::lock_guard lock(m_mutex);
            m_window = window;
            m_failed = window == 0;
        }
        m_changed.notify_all();
        if (window == 0)
            return;
        PWIN_MSG msg;
        while (!m_done && pwin_GetMessage(&msg, 0, 0, 0) > 0)
            pwin_DispatchMessage(&msg);
        pwin_DestroyWindow(window);
    }

    float* m_buffer;
    std::size_t m_floats;
    bool m_release;
    bool m_actOnStatus;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    PWIN_HWND m_window = 0;
    bool m_failed = false;
    bool m_acted = false;
    bool m_done = false;
    std::vector<unsigned> m_after;
    int m_written = 0;
    std::thread m_thread;
};

// The selected set's own StartChannel, and the window that its stand-in posts the act to, once,
// as the channel start numbered g_actAtStart begins.
ChannelStart (*g_startChannel)(RegistrationRecord*) = nullptr;
std::atomic<PWIN_HWND> g_actWindow{0};
std::atomic<int> g_actAtStart{1};

ChannelStart postActThenStartChannel(RegistrationRecord* record)
{
    if (g_actAtStart.fetch_sub(1) == 1) {
        if (const PWIN_HWND window = g_actWindow.exchange(0))
            pwin_PostMessage(window, kActMessage, 0, 0);
    }
    return g_startChannel ? g_startChannel(record) : ChannelStart::Advance;
}

struct ThreadActCase
{
    Family family;
    ThreadAct act;
};

std::vector<ThreadActCase> threadActCases()
{
    std::vector<ThreadActCase> cases;
    for (const Family& family : everyFamily()) {
        for (ThreadAct act :
             {ThreadAct::StopSingleScanInSettle, ThreadAct::StopSingleScanAtExposure,
              ThreadAct::ReleaseWhileAveraging})
            cases.push_back({family, act});
    }
    return cases;
}

// A settle that a stop cut short, then a new time. The detector may still be in a frame of the
// time whose settle was cut: the new time's scan delivers its first data no sooner than the
// same change does after a scan that waited its settle out, whether the new time is shorter
// or longer than the cut one, and also when a stop cuts the new time's own settle short as
// well. The device is told the new time, even the time it had before the cut one.
enum class AfterCut
{
    Shorter,         // back to the time before the cut one
    Longer,          // on to a time longer than the cut one
    ShorterCutAgain, // back to the time before, whose own settle a stop cuts short too
};

struct CutCase
{
    Family family;
    AfterCut then;
};

// The case's times: as short as keep the table fast, the cut time's settle (360 ms) well above
// kCutWaitMs, whatever time the wait's start takes on a loaded machine.
struct CutTimes
{
    int before; // the time of the first scan, and the shorter new time
    int cut;    // the time whose settle a stop cuts short
    int after;  // the new time
};

// A wait at least this long in these scans is a settle of at least 250 ms: their other waits
// are far shorter.
constexpr std::uint32_t kCutWaitMs = 150;

CutTimes cutTimes(const CutCase& c)
{
    // The Wessor's settle is 12 / 100 of its time, the others' 12 / 10. Each family raises 10
    // to its own shortest time.
    const int scale = c.family.spectrometer == VYK_SPEC_WESSOR ? 10 : 1;
    const int shorter = 10;
    return {shorter, 300 * scale, c.then == AfterCut::Longer ? 400 * scale : shorter};
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> cases;
    for (const Family& family : everyFamily()) {
        // The no-hardware set has no settle.
        if (family.adc == VYK_ADC_NONE)
            continue;
        for (AfterCut then : {AfterCut::Shorter, AfterCut::Longer, AfterCut::ShorterCutAgain})
            cases.push_back({family, then});
    }
    return cases;
}

std::string threadActCaseName(const ThreadActCase& c)
{
    const char* act = c.act == ThreadAct::StopSingleScanInSettle ? "StopsSingleScanInItsSettle"
                      : c.act == ThreadAct::StopSingleScanAtExposure
                          ? "StopsSingleScanAtItsExposure"
                          : "ReleasesWhileAveraging";
    return std::string(c.family.name) + "_" + act;
}

void PrintTo(const ThreadActCase& c, std::ostream* out)
{
    *out << threadActCaseName(c);
}

// Ends whatever the row left running, releases the client's record and takes the driver and
// the simulated device down.
void releaseAndDetach(std::shared_ptr<test::Plug>& plug)
{
    VYK_Stop(kKey);
    VYK_UnRegister(kKey);
    detachDriver();
    plug.reset();
    setDriverPlatform(nullptr);
}

class OtherThreadEndsScanTest : public testing::TestWithParam<ThreadActCase>
{
protected:
    void SetUp() override { m_plug = plugAndAttachSeeingWaits(GetParam().family, m_platform); }

    void TearDown() override
    {
        g_actWindow = 0;
        m_platform->disarm();
        releaseAndDetach(m_plug);
    }

    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<LongWaitStops> m_platform;
    std::array<float, 4096> m_buffer{};
};

TEST_P(OtherThreadEndsScanTest, NothingOfTheScanIsWrittenOrPostedOnceTheCallReturned)
{
    const ThreadActCase& c = GetParam();
    const bool release = c.act == ThreadAct::ReleaseWhileAveraging;
    const int integrationMs = c.act == ThreadAct::StopSingleScanInSettle
                                  ? threadSettleIntegrationMs(c.family)
                              : release ? kIntegrationMs
                                        : kExposureIntegrationMs;
    const bool holdsScanData = release && m_plug->onScanData(nullptr);
    WindowThread windowThread(m_buffer.data(), m_buffer.size(), release, release && !holdsScanData);
    const PWIN_HWND window = windowThread.window();
    ASSERT_NE(window, 0u);
    // Where the device can hold its scan data back (the serial converter's first sum), it
    // holds them until the window's thread has released the record and marked the buffer:
    // the sum in flight then arrives after the release has returned, whatever the timing.
    // Shared with the hook's copies, which the simulator may still hold as the test ends.
    struct Hold
    {
        std::atomic<bool> armed{false};
        std::mutex mutex;
        std::condition_variable released;
        bool done = false;
        bool acrossTheCall = false;
    };
    const auto hold = std::make_shared<Hold>();
    hold->armed = holdsScanData;
    const struct UnhookScanData
    {
        test::Plug& plug;
        bool hooked;
        ~UnhookScanData()
        {
            if (hooked)
                plug.onScanData(nullptr);
        }
    } unhook{*m_plug, holdsScanData};
    if (holdsScanData)
        m_plug->onScanData([hold, &windowThread, window] {
            if (hold->armed.exchange(false)) {
                pwin_PostMessage(window, kActMessage, 0, 0);
                const bool acted = windowThread.waitActed();
                std::lock_guard lock(hold->mutex);
                hold->done = true;
                hold->acrossTheCall = acted;
                hold->released.notify_all();
            }
        });
    ASSERT_TRUE(registerClient(c.family, window, m_buffer.data(), 0, integrationMs,
                               release ? kAveraged : 1, release));
    DriverState& state = driverState();
    if (c.act == ThreadAct::StopSingleScanInSettle) {
        m_platform->arm([window] { pwin_PostMessage(window, kActMessage, 0, 0); });
    } else if (!holdsScanData) {
        // The device that holds its scan data back is released from its hook alone: as a
        // channel starts no converter sum is under way yet.
        std::lock_guard lock(state.mutex);
        g_startChannel = state.ops.StartChannel;
        state.ops.StartChannel = postActThenStartChannel;
        g_actAtStart = release ? kReleaseAtChannelStart : 1;
        g_actWindow = window;
    }

    Bound bound(window);
    if (release)
        EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
    else
        EXPECT_EQ(VYK_SingleScan(kKey), VYK_SUCCESS);
    const bool acted = windowThread.waitActed();
    // The held frame has gone to the host (which may still be reading the sum it ends).
    bool heldAcrossTheCall = false;
    if (holdsScanData) {
        std::unique_lock lock(hold->mutex);
        hold->released.wait_for(lock, kBound, [&] { return hold->done; });
        heldAcrossTheCall = hold->acrossTheCall;
    }
    // The scan's end: whatever it still wrote or posted is done once the sequencer is idle.
    bool idle = false;
    {
        std::unique_lock lock(state.mutex);
        idle = state.scanFinished.wait_for(lock, kBound, [&] { return !state.sequencerRunning; });
    }
    windowThread.finish();
    EXPECT_FALSE(bound.disarm()) << "the scan went on until the bound stopped it";
    ASSERT_TRUE(acted) << "the window's thread was never asked to act";
    if (holdsScanData) {
        EXPECT_TRUE(heldAcrossTheCall)
            << "the converter's sum was not held back until the release had returned";
    }
    EXPECT_TRUE(idle) << "the scan did not end";
    EXPECT_EQ(windowThread.written(), 0)
        << "values written to the client's buffer after the call returned";
    std::string after;
    for (unsigned message : windowThread.postedAfter())
        after += " 0x" + [](unsigned v) {
            char text[16];
            std::snprintf(text, sizeof text, "%x", v);
            return std::string(text);
        }(message);
    EXPECT_TRUE(windowThread.postedAfter().empty())
        << "posted to the client's window after the call returned:" << after;
}

INSTANTIATE_TEST_SUITE_P(Families, OtherThreadEndsScanTest, testing::ValuesIn(threadActCases()),
                         [](const auto& info) { return threadActCaseName(info.param); });

// A scan handed to the worker (VYK_SingleScan_Thread) while the worker still runs the record's
// previous scan has not begun when another thread's VYK_Stop of the record returns: it never
// begins, so nothing of it is written or posted after the stop. A scan asked after the stop
// returned runs as ever. The families whose threaded scan runs in the caller's thread hand
// nothing over.

// Set (under the state's mutex) as the first scan's channel starts; the stopping thread, whose
// act a later channel start waits for.
bool g_firstScanRuns = false;
std::atomic<WindowThread*> g_stopper{nullptr};
std::atomic<int> g_channelStarts{0};

// The first scan's channel goes on only once a stop of its record has begun (the second scan
// is handed over meanwhile); any later channel start only once the stopping thread has marked
// the buffer, so that whatever it writes comes after the mark.
ChannelStart holdHandedScansThenStartChannel(RegistrationRecord* record)
{
    DriverState& state = driverState();
    if (++g_channelStarts == 1) {
        std::unique_lock lock(state.mutex);
        const std::uint32_t epoch = recordWaitEpochLocked(state, record);
        g_firstScanRuns = true;
        state.scanFinished.notify_all();
        state.scanFinished.wait_for(lock, kBound,
                                    [&] { return recordWaitEpochLocked(state, record) != epoch; });
    } else if (WindowThread* stopper = g_stopper.load()) {
        stopper->waitActed();
    }
    return g_startChannel ? g_startChannel(record) : ChannelStart::Advance;
}

std::vector<Family> workerFamilies()
{
    std::vector<Family> families;
    for (const Family& family : everyFamily()) {
        if (!family.scansAtOnce)
            families.push_back(family);
    }
    return families;
}

class HandedScanStopTest : public testing::TestWithParam<Family>
{
protected:
    void SetUp() override { m_plug = plugAndAttachSeeingWaits(GetParam(), m_platform); }

    void TearDown() override
    {
        g_stopper = nullptr;
        releaseAndDetach(m_plug);
    }

    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<LongWaitStops> m_platform;
    std::array<float, 4096> m_buffer{};
};

TEST_P(HandedScanStopTest, AScanHandedOverButNotBegunIsDroppedByTheStop)
{
    WindowThread stopper(m_buffer.data(), m_buffer.size(), false, false);
    const PWIN_HWND window = stopper.window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(registerClient(GetParam(), window, m_buffer.data(), 0));
    DriverState& state = driverState();
    {
        std::lock_guard lock(state.mutex);
        g_startChannel = state.ops.StartChannel;
        state.ops.StartChannel = holdHandedScansThenStartChannel;
        g_firstScanRuns = false;
        g_channelStarts = 0;
        g_stopper = &stopper;
    }

    ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    bool firstRuns = false;
    {
        std::unique_lock lock(state.mutex);
        firstRuns = state.scanFinished.wait_for(lock, kBound, [] { return g_firstScanRuns; });
    }
    ASSERT_TRUE(firstRuns) << "the first scan never began";
    // Handed over while the worker runs the first scan: it cannot begin before that has ended.
    ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    pwin_PostMessage(window, kActMessage, 0, 0);
    ASSERT_TRUE(stopper.waitActed()) << "the other thread's stop did not return";
    // The worker has taken the handed scan and run it, or dropped it.
    EXPECT_TRUE(acquisitionWorker().waitIdle(20000)) << "the worker never went idle";
    const int written = static_cast<int>(
        std::count_if(m_buffer.begin(), m_buffer.end(), [](float v) { return v != kMark; }));
    const std::vector<unsigned> afterStop = stopper.waitPostedAfter(0);

    // Asked after the stop returned, a scan runs and is delivered.
    ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    // (A family may post its data validity before the buffer-full.)
    const std::vector<unsigned> afterNext = stopper.waitPostedUntil(VYK_MSG_BUFFER_FULL);
    stopper.finish();
    EXPECT_EQ(written, 0) << "values written to the client's buffer after the stop returned";
    EXPECT_TRUE(afterStop.empty()) << afterStop.size() << " posted after the stop returned";
    ASSERT_GE(afterNext.size(), afterStop.size());
    EXPECT_EQ(std::count(afterNext.begin() + static_cast<std::ptrdiff_t>(afterStop.size()),
                         afterNext.end(), static_cast<unsigned>(VYK_MSG_BUFFER_FULL)),
              1)
        << "the scan asked after the stop never came, or came twice";
}

INSTANTIATE_TEST_SUITE_P(Families, HandedScanStopTest, testing::ValuesIn(workerFamilies()),
                         [](const auto& info) { return std::string(info.param.name); });

std::string cutCaseName(const CutCase& c)
{
    const char* then = c.then == AfterCut::Shorter  ? "ThenShorter"
                       : c.then == AfterCut::Longer ? "ThenLonger"
                                                    : "ThenShorterCutAgain";
    return std::string(c.family.name) + "_" + then;
}

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << cutCaseName(c);
}

// StoppingClient, noting when its first buffer-full message came.
struct TimedClient : StoppingClient
{
    std::chrono::steady_clock::time_point firstData;

    static PWIN_LRESULT handle(void* context, PWIN_HWND window, PWIN_UINT message,
                               PWIN_WPARAM wParam, PWIN_LPARAM lParam)
    {
        auto* client = static_cast<TimedClient*>(context);
        if (message == VYK_MSG_BUFFER_FULL && wParam == 0 && !client->stopped &&
            client->bufferFull == 0)
            client->firstData = std::chrono::steady_clock::now();
        return StoppingClient::handle(static_cast<StoppingClient*>(client), window, message, wParam,
                                      lParam);
    }
};

class SettleCutTest : public LongWaitStopsTest<CutCase, TimedClient>
{
protected:
    struct Scan
    {
        bool cut = false;  // a stop came in a long wait
        bool data = false; // a buffer-full message came first
        std::chrono::microseconds firstDataAfter{0};
    };

    testing::AssertionResult setTime(int ms)
    {
        RegistrationRecord record = clientRecord(m_client.window, m_client.buffer.data(), 0, ms);
        if (VYK_ParamSet(&record) != VYK_SUCCESS)
            return testing::AssertionFailure() << "VYK_ParamSet failed";
        return testing::AssertionSuccess();
    }

    // A continuous scan up to its first buffer-full message, which stops it, or, `cut`, up to
    // a stop the client's window gets in its first long wait.
    Scan scan(bool cut)
    {
        m_client.stopped = false;
        m_client.bufferFull = 0;
        m_client.stopAtBufferFull = 1;
        if (cut)
            m_platform->arm(
                [window = m_client.window] { pwin_PostMessage(window, kStopMessage, 0, 0); },
                kCutWaitMs);
        Bound bound(m_client.window);
        const auto calledAt = std::chrono::steady_clock::now();
        m_client.inCall = true;
        EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
        m_client.inCall = false;
        PWIN_MSG msg;
        while (!m_client.stopped && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
            pwin_DispatchMessage(&msg);
        EXPECT_FALSE(bound.disarm()) << "the scan was neither stopped nor delivered data";
        m_platform->disarm();
        DriverState& state = driverState();
        {
            std::unique_lock lock(state.mutex);
            EXPECT_TRUE(state.scanFinished.wait_for(lock, kBound, [&] {
                return !state.sequencerRunning;
            })) << "the scan did not end";
        }
        while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
            pwin_DispatchMessage(&msg);
        Scan result;
        result.cut = cut && m_platform->postedInWaitMs() != 0;
        result.data = m_client.bufferFull > 0;
        if (result.data)
            result.firstDataAfter = std::chrono::duration_cast<std::chrono::microseconds>(
                m_client.firstData - calledAt);
        return result;
    }
};

TEST_P(SettleCutTest, NewTimeWaitsAsAfterAWholeSettle)
{
    const CutCase& c = GetParam();
    const CutTimes times = cutTimes(c);
    m_plug->setTriggerInput(true);
    ASSERT_TRUE(registerClient(c.family, m_client.window, m_client.buffer.data(), 0, times.before));
    ASSERT_TRUE(scan(false).data) << "no data at the first time";

    ASSERT_TRUE(setTime(times.cut));
    const Scan stopped = scan(true);
    ASSERT_TRUE(stopped.cut) << "no settle came to cut short";
    ASSERT_FALSE(stopped.data);

    ASSERT_TRUE(setTime(times.after));
    m_plug->forget();
    Scan afterCut = scan(c.then == AfterCut::ShorterCutAgain);
    // A new time's settle that a stop cut short as well (where the family's settle of it is
    // long): the next scan at that time is the one that delivers.
    if (afterCut.cut)
        afterCut = scan(false);
    ASSERT_TRUE(afterCut.data) << "no data at the new time";
    EXPECT_NE(m_plug->toldTime(times.after), std::optional<bool>(false))
        << "the device was not told the new time";

    // The same change after a scan that waited its settle out: its longest wait.
    ASSERT_TRUE(setTime(times.cut));
    ASSERT_TRUE(scan(false).data) << "no data at the cut time";
    ASSERT_TRUE(setTime(times.after));
    m_platform->watch();
    ASSERT_TRUE(scan(false).data) << "no data at the new time after a whole settle";
    const std::uint32_t wholeMs = m_platform->longestWaitMs();

    // The tick clock counts whole milliseconds: a wait may end up to one short of its length.
    EXPECT_GE(afterCut.firstDataAfter.count() + 1000, static_cast<long long>(wholeMs) * 1000)
        << "first data " << afterCut.firstDataAfter.count() / 1000
        << " ms after the scan began, where the same change after a whole settle waits " << wholeMs
        << " ms";
}

INSTANTIATE_TEST_SUITE_P(Families, SettleCutTest, testing::ValuesIn(cutCases()),
                         [](const auto& info) { return cutCaseName(info.param); });

} // namespace
} // namespace driver::core
