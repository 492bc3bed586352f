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
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/SimulatedFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
                                        int triggerMode, int integrationMs = kIntegrationMs)
{
    if (VYK_ConfigEx(static_cast<int16_t>(family.spectrometer), static_cast<int16_t>(family.adc), 0,
                     0, 1, 0) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_ConfigEx failed";
    {
        std::lock_guard lock(driverState().mutex);
        if (std::string(driverState().ops.name) != family.operationSet)
            return testing::AssertionFailure() << "selected " << driverState().ops.name;
    }
    RegistrationRecord record = clientRecord(window, buffer, triggerMode, integrationMs);
    if (VYK_Register(&record) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_Register failed";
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
class LongWaitStops final : public DriverPlatform
{
public:
    explicit LongWaitStops(DriverPlatform& real) : m_real(real) {}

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

    bool postMessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override
    {
        return m_real.postMessage(window, message, wParam, lParam);
    }
    void pumpMessages() override { m_real.pumpMessages(); }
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
    std::uint32_t timeMs() override { return m_real.timeMs(); }
    bool beginTimerPeriod() override { return m_real.beginTimerPeriod(); }
    void endTimerPeriod() override { m_real.endTimerPeriod(); }
    std::uint32_t setOneShotTimer(std::uint32_t delayMs, TimerCallback callback,
                                  std::uintptr_t user) override
    {
        return m_real.setOneShotTimer(delayMs, callback, user);
    }
    void killTimer(std::uint32_t timerId) override { m_real.killTimer(timerId); }
    int messageBox(const char* text, const char* caption, unsigned style) override
    {
        return m_real.messageBox(text, caption, style);
    }
    void messageBeep(unsigned type) override { m_real.messageBeep(type); }
    int runModalDialog(const char* name, void* param) override
    {
        return m_real.runModalDialog(name, param);
    }
    void debugOutput(const char* text) override { m_real.debugOutput(text); }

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

    DriverPlatform& m_real;
    std::mutex m_mutex;
    std::function<void()> m_stop;
    std::thread::id m_thread;
    std::uint32_t m_postedMs = 0;
    std::chrono::steady_clock::time_point m_postedAt;
    std::uint32_t m_atLeastMs = kLongWaitMs;
    std::thread::id m_watched;
    std::uint32_t m_longestMs = 0;
};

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
        usb::resetPavikSolviState();
        m_plug = this->GetParam().family.plug();
        detachDriver();
        setDriverPlatform(nullptr);
        m_platform = std::make_shared<LongWaitStops>(driverPlatform());
        setDriverPlatform(m_platform);
        attachDriver();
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
