// A message of the driver that is on its way out when a client's thread stops or releases the
// record: the thread that posts it is held inside the platform's post, as a thread preempted
// there would be, until the test lets it go, with the library on platform/win (real queues and
// clock).
//
// A single scan handed to the acquisition worker (VYK_SingleScan_Thread, and the polling
// interface's VYK_SingleScanForLV) posts its messages once the scan has wholly ended and the
// sequencer is idle. A VYK_Stop from another thread that comes while that scan's buffer-full is
// being posted returns only once the post has been made: nothing of the stopped scan is posted
// after it returned. On every family that scans on the worker.
//
// Two releases at once: while one record's buffer-full is being posted, the release of another
// record returns without waiting for it, and the release of the record itself, begun after the
// other one, returns only once the post has been made.
//
// The other threads that post a record's messages, held there as a VYK_Stop or a VYK_UnRegister
// comes from another thread: a board's interrupt thread posting the buffer-full, the timer
// thread posting the watchdog's give-up (0x466) of a board that never interrupts, the caller's
// thread of a blocking VYK_SingleScan posting its buffer-full. The call returns only once the
// post has been made, and no message of the record comes after it returned.
//
// The stop's wait for a post has the stop's bound, a time on the driver's clock: on the fake
// platform, whose short waits pass at once on its own clock, a stop whose scan's post never ends
// returns once 10 s of that clock have passed.
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/core/ForwardingDriverPlatform.h"
#include "tests/driver/core/SimulatedFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace driver::core {
namespace {

using test::everyFamily;
using test::Family;

constexpr std::uint32_t kKey = 31;
constexpr std::uint32_t kOtherKey = 32;
constexpr int kIntegrationMs = 5;
// Far above what a scan of any family takes, even under a sanitizer on a loaded machine.
constexpr auto kBound = std::chrono::seconds(20);
// A held post goes on by itself only after this, so that a broken case cannot hang: longer than
// any wait of a case, which must not end it.
constexpr auto kHoldBound = std::chrono::seconds(90);

// What the platform saw of a call made on a thread of its own.
struct CallSeen
{
    bool returned = false;
    bool postMadeFirst = false;  // the held post had been made when the call returned
    int waits = 0;               // waits the call began
    std::size_t postsBefore = 0; // posts made when it returned
};

// platform/win's services with one post held: once armed, the first post of the message to the
// window stops inside the post until the test lets it go. It also notes, for the calls made on
// threads of their own, whether each began a wait and whether it returned before the held post
// was made.
class HeldPostPlatform final : public test::ForwardingDriverPlatform
{
public:
    explicit HeldPostPlatform(DriverPlatform& real) : ForwardingDriverPlatform(real)
    {
        m_calls.reserve(4);
    }

    void holdNext(std::uint32_t window, std::uint32_t message)
    {
        std::lock_guard lock(m_mutex);
        m_window = window;
        m_message = message;
        m_armed = true;
    }
    // Waits, bounded, until the post is being held.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_held; });
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

    // A new call; its thread names itself with callOnThisThread() before it makes the call.
    std::size_t addCall()
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({});
        m_callThreads.emplace_back();
        return m_calls.size() - 1;
    }
    void callOnThisThread(std::size_t call)
    {
        std::lock_guard lock(m_mutex);
        m_callThreads[call] = std::this_thread::get_id();
    }
    void callReturned(std::size_t call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls[call].returned = true;
            m_calls[call].postMadeFirst = m_made;
            m_calls[call].postsBefore = m_postedTo.size();
        }
        m_changed.notify_all();
    }
    // Waits, bounded, until the call has returned or waits for something; false at the bound.
    bool waitReturnedOrWaiting(std::size_t call)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, kBound, [&] { return m_calls[call].returned || m_calls[call].waits > 0; });
    }
    CallSeen seen(std::size_t call)
    {
        std::lock_guard lock(m_mutex);
        return m_calls[call];
    }
    // Posts to the window made after the call had returned.
    int postsAfter(std::size_t call, std::uint32_t window)
    {
        std::lock_guard lock(m_mutex);
        if (!m_calls[call].returned)
            return 0;
        return static_cast<int>(
            std::count(m_postedTo.begin() + static_cast<std::ptrdiff_t>(m_calls[call].postsBefore),
                       m_postedTo.end(), window));
    }
    // Waits, bounded, until the held post has been made.
    bool waitMade()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_made; });
    }

    bool postMessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override
    {
        bool hold = false;
        {
            std::lock_guard lock(m_mutex);
            hold = m_armed && window == m_window && message == m_message;
            if (hold) {
                m_armed = false;
                m_held = true;
            }
        }
        if (hold) {
            m_changed.notify_all();
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, kHoldBound, [&] { return m_letGo; });
        }
        const bool posted = m_real.postMessage(window, message, wParam, lParam);
        {
            std::lock_guard lock(m_mutex);
            m_postedTo.push_back(window);
            if (hold)
                m_made = true;
        }
        if (hold)
            m_changed.notify_all();
        return posted;
    }
    void sleepMs(std::uint32_t ms) override
    {
        waiting();
        m_real.sleepMs(ms);
    }
    bool waitMs(std::uint32_t ms, std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                const std::function<bool()>& stop) override
    {
        waiting();
        return m_real.waitMs(ms, lock, wake, stop);
    }
    bool waitMsOrMessage(std::uint32_t ms, std::unique_lock<std::mutex>& lock,
                         std::condition_variable& wake, const std::function<bool()>& stop) override
    {
        waiting();
        return m_real.waitMsOrMessage(ms, lock, wake, stop);
    }

private:
    void waiting()
    {
        {
            std::lock_guard lock(m_mutex);
            const auto self = std::this_thread::get_id();
            for (std::size_t i = 0; i < m_calls.size(); ++i) {
                if (m_callThreads[i] == self)
                    ++m_calls[i].waits;
            }
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_window = 0;
    std::uint32_t m_message = 0;
    bool m_armed = false;
    bool m_held = false;
    bool m_letGo = false;
    bool m_made = false;
    std::vector<CallSeen> m_calls;
    std::vector<std::thread::id> m_callThreads;
    std::vector<std::uint32_t> m_postedTo; // the window of every post made, in order
};

// A driver call made on a thread of its own, seen by the platform.
class OtherThreadCall
{
public:
    OtherThreadCall(HeldPostPlatform& platform, std::function<void()> call)
        : m_platform(platform), m_call(platform.addCall())
    {
        m_thread = std::thread([this, call = std::move(call)] {
            m_platform.callOnThisThread(m_call);
            call();
            m_platform.callReturned(m_call);
        });
    }
    ~OtherThreadCall() { join(); }
    OtherThreadCall(const OtherThreadCall&) = delete;
    OtherThreadCall& operator=(const OtherThreadCall&) = delete;

    std::size_t index() const { return m_call; }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    HeldPostPlatform& m_platform;
    std::size_t m_call;
    std::thread m_thread;
};

// The library attached afresh with the family's simulated device plugged in, on platform/win
// seen through `platform` (made here), the family's types selected.
testing::AssertionResult plugAndAttach(const Family& family, std::shared_ptr<test::Plug>& plug,
                                       std::shared_ptr<HeldPostPlatform>& platform)
{
    usb::resetPavikSolviState();
    plug = family.plug();
    detachDriver();
    setDriverPlatform(nullptr);
    platform = std::make_shared<HeldPostPlatform>(driverPlatform());
    setDriverPlatform(platform);
    attachDriver();
    if (VYK_ConfigEx(static_cast<int16_t>(family.spectrometer), static_cast<int16_t>(family.adc), 0,
                     0, 1, 0) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_ConfigEx failed";
    std::lock_guard lock(driverState().mutex);
    if (std::string(driverState().ops.name) != family.operationSet)
        return testing::AssertionFailure() << "selected " << driverState().ops.name;
    return testing::AssertionSuccess();
}

void unplug(std::shared_ptr<test::Plug>& plug)
{
    detachDriver();
    plug.reset();
    setDriverPlatform(nullptr);
}

// Registers the key's one channel with the window and sets its parameters.
testing::AssertionResult registerClient(std::uint32_t key, PWIN_HWND window, float* buffer)
{
    RegistrationRecord record{};
    record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
    record.instanceKey = key;
    record.window = window;
    record.integration = kIntegrationMs;
    record.scansToAverage = 1;
    record.channelEnables[0] = 1;
    record.channelBuffers[0] = buffer;
    if (VYK_Register(&record) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_Register failed";
    if (VYK_ParamSet(&record) != VYK_SUCCESS)
        return testing::AssertionFailure() << "VYK_ParamSet failed";
    return testing::AssertionSuccess();
}

// The roads that hand a single scan to the worker.
enum class Road
{
    SingleScanThread, // VYK_SingleScan_Thread of a registered key
    Polling,          // VYK_InitDriverForLV, then VYK_SingleScanForLV (stopped by VYK_Stop(0))
};

struct StopCase
{
    Family family;
    Road road;
};

std::vector<StopCase> stopCases()
{
    std::vector<StopCase> cases;
    for (const Family& family : everyFamily()) {
        if (family.scansAtOnce)
            continue;
        for (Road road : {Road::SingleScanThread, Road::Polling})
            cases.push_back({family, road});
    }
    return cases;
}

std::string stopCaseName(const StopCase& c)
{
    return std::string(c.family.name) +
           (c.road == Road::SingleScanThread ? "_SingleScanThread" : "_Polling");
}

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << stopCaseName(c);
}

class StopWaitsForPostTest : public testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override
    {
        m_window = pwin_CreateMessageWindow(&StopWaitsForPostTest::ignore, nullptr, nullptr);
        ASSERT_NE(m_window, 0u);
        ASSERT_TRUE(plugAndAttach(GetParam().family, m_plug, m_platform));
    }

    void TearDown() override
    {
        if (m_platform)
            m_platform->letGo();
        VYK_Stop(kKey);
        VYK_UnRegister(kKey);
        unplug(m_plug);
        pwin_DestroyWindow(m_window);
    }

    static PWIN_LRESULT ignore(void*, PWIN_HWND, PWIN_UINT, PWIN_WPARAM, PWIN_LPARAM) { return 0; }

    PWIN_HWND m_window = 0;
    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<HeldPostPlatform> m_platform;
    std::vector<float> m_buffer = std::vector<float>(4096);
};

TEST_P(StopWaitsForPostTest, TheStopReturnsOnlyOnceTheScansPostUnderWayIsMade)
{
    const StopCase& c = GetParam();
    m_platform->holdNext(m_window, VYK_MSG_BUFFER_FULL);
    std::uint32_t stopKey = kKey;
    if (c.road == Road::SingleScanThread) {
        ASSERT_TRUE(registerClient(kKey, m_window, m_buffer.data()));
        ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    } else {
        PollingSetupBlock block{};
        block.channelEnables[0] = 1;
        block.scansToAverage = 1;
        block.integration = kIntegrationMs;
        block.window = static_cast<std::int32_t>(m_window);
        ASSERT_EQ(VYK_InitDriverForLV(&block), VYK_SUCCESS);
        VYK_SingleScanForLV();
        // The polling client has no key: it stops the record scanned last.
        stopKey = 0;
    }
    // The worker's scan has ended; its buffer-full is being posted.
    ASSERT_TRUE(m_platform->waitHeld()) << "no buffer-full came";

    OtherThreadCall stop(*m_platform, [stopKey] { VYK_Stop(stopKey); });
    const bool settled = m_platform->waitReturnedOrWaiting(stop.index());
    m_platform->letGo();
    stop.join();

    EXPECT_TRUE(settled) << "VYK_Stop neither returned nor waited";
    const CallSeen seen = m_platform->seen(stop.index());
    EXPECT_TRUE(seen.returned);
    EXPECT_TRUE(seen.postMadeFirst) << "the buffer-full was posted after VYK_Stop had returned";
}

INSTANTIATE_TEST_SUITE_P(WorkerFamilies, StopWaitsForPostTest, testing::ValuesIn(stopCases()),
                         [](const auto& info) { return stopCaseName(info.param); });

// The threads other than the worker that post a record's messages (see the top).
enum class Poster
{
    Interrupt,     // a board's buffer-full, from its interrupt thread
    Watchdog,      // the give-up of a silent board, from the timer thread
    CallersThread, // a blocking VYK_SingleScan's buffer-full, from the thread that called it
};

enum class Call
{
    Stop,
    Release,
};

struct HeldCase
{
    Family family;
    Poster poster;
    Call call;
};

std::vector<HeldCase> heldCases()
{
    std::vector<HeldCase> cases;
    for (const Family& family : everyFamily()) {
        std::vector<Poster> posters;
        // The boards scan on their interrupts (the serial converter in the caller's thread).
        if (family.scansAtOnce && family.adc != VYK_ADC_SERIAL)
            posters.push_back(Poster::Interrupt);
        // The watchdog is the same on every board that has one (the DAQ boards have none).
        if (family.adc == VYK_ADC_BRONTEL || family.adc == VYK_ADC_CADRELPCI)
            posters.push_back(Poster::Watchdog);
        if (family.adc == VYK_ADC_PAVIK || family.adc == VYK_ADC_PELLAR ||
            family.adc == VYK_ADC_QUARN)
            posters.push_back(Poster::CallersThread);
        for (Poster poster : posters)
            for (Call call : {Call::Stop, Call::Release})
                cases.push_back({family, poster, call});
    }
    return cases;
}

std::string heldCaseName(const HeldCase& c)
{
    const char* poster = c.poster == Poster::Interrupt  ? "_Interrupt"
                         : c.poster == Poster::Watchdog ? "_Watchdog"
                                                        : "_CallersThread";
    return std::string(c.family.name) + poster + (c.call == Call::Stop ? "_Stop" : "_Release");
}

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << heldCaseName(c);
}

class HeldPostOnOtherThreadTest : public testing::TestWithParam<HeldCase>
{
protected:
    void SetUp() override
    {
        m_window = pwin_CreateMessageWindow(&HeldPostOnOtherThreadTest::ignore, nullptr, nullptr);
        ASSERT_NE(m_window, 0u);
        ASSERT_TRUE(plugAndAttach(GetParam().family, m_plug, m_platform));
    }

    void TearDown() override
    {
        if (m_platform)
            m_platform->letGo();
        m_scanner.reset();
        VYK_Stop(kKey);
        VYK_UnRegister(kKey);
        unplug(m_plug);
        pwin_DestroyWindow(m_window);
    }

    static PWIN_LRESULT ignore(void*, PWIN_HWND, PWIN_UINT, PWIN_WPARAM, PWIN_LPARAM) { return 0; }

    PWIN_HWND m_window = 0;
    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<HeldPostPlatform> m_platform;
    std::unique_ptr<OtherThreadCall> m_scanner;
    std::vector<float> m_buffer = std::vector<float>(4096);
};

TEST_P(HeldPostOnOtherThreadTest, TheCallReturnsOnlyOnceThePostUnderWayIsMade)
{
    const HeldCase& c = GetParam();
    const auto board = std::dynamic_pointer_cast<test::BoardPlug>(m_plug);
    if (c.poster != Poster::CallersThread) {
        ASSERT_TRUE(board);
    }
    ASSERT_TRUE(registerClient(kKey, m_window, m_buffer.data()));
    if (c.poster == Poster::Watchdog) {
        board->board->setNoInterrupt(true);
        m_platform->holdNext(m_window, VYK_MSG_TIMEOUT);
    } else {
        m_platform->holdNext(m_window, VYK_MSG_BUFFER_FULL);
    }
    if (c.poster == Poster::CallersThread)
        m_scanner = std::make_unique<OtherThreadCall>(*m_platform, [] { VYK_SingleScan(kKey); });
    else
        ASSERT_EQ(VYK_SingleScan(kKey), VYK_SUCCESS);
    // The scan has ended (given up, for the watchdog); its message is being posted.
    ASSERT_TRUE(m_platform->waitHeld()) << "the message to hold never came";

    OtherThreadCall call(*m_platform, [&c] {
        if (c.call == Call::Stop)
            VYK_Stop(kKey);
        else
            VYK_UnRegister(kKey);
    });
    const bool settled = m_platform->waitReturnedOrWaiting(call.index());
    m_platform->letGo();
    call.join();
    // Whatever the posting thread does after the held post is done once it has come back.
    EXPECT_TRUE(m_platform->waitMade());
    if (m_scanner)
        m_scanner->join();
    const bool handled =
        c.poster != Poster::Interrupt ||
        board->board->waitForInterruptsHandled(board->board->interruptsRaised(), kBound);
    EXPECT_TRUE(handled) << "the interrupt thread did not come back";

    const char* name = c.call == Call::Stop ? "VYK_Stop" : "VYK_UnRegister";
    EXPECT_TRUE(settled) << name << " neither returned nor waited";
    const CallSeen seen = m_platform->seen(call.index());
    EXPECT_TRUE(seen.returned);
    EXPECT_TRUE(seen.postMadeFirst)
        << "the held message was posted after " << name << " had returned";
    EXPECT_EQ(m_platform->postsAfter(call.index(), m_window), 0)
        << "messages of the record came after " << name << " had returned";
}

INSTANTIATE_TEST_SUITE_P(OtherPosters, HeldPostOnOtherThreadTest, testing::ValuesIn(heldCases()),
                         [](const auto& info) { return heldCaseName(info.param); });

class TwoReleasesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (PWIN_HWND& window : m_windows) {
            window = pwin_CreateMessageWindow(&TwoReleasesTest::ignore, nullptr, nullptr);
            ASSERT_NE(window, 0u);
        }
        const std::vector<Family> families = everyFamily();
        const auto none = std::find_if(families.begin(), families.end(),
                                       [](const Family& f) { return f.adc == VYK_ADC_NONE; });
        ASSERT_NE(none, families.end());
        ASSERT_TRUE(plugAndAttach(*none, m_plug, m_platform));
    }

    void TearDown() override
    {
        if (m_platform)
            m_platform->letGo();
        VYK_UnRegister(kKey);
        VYK_UnRegister(kOtherKey);
        unplug(m_plug);
        for (PWIN_HWND window : m_windows)
            pwin_DestroyWindow(window);
    }

    static PWIN_LRESULT ignore(void*, PWIN_HWND, PWIN_UINT, PWIN_WPARAM, PWIN_LPARAM) { return 0; }

    PWIN_HWND m_windows[2] = {0, 0};
    std::shared_ptr<test::Plug> m_plug;
    std::shared_ptr<HeldPostPlatform> m_platform;
    std::vector<float> m_buffers[2] = {std::vector<float>(4096), std::vector<float>(4096)};
};

TEST_F(TwoReleasesTest, EachReleaseWaitsForThePostUnderWayOfItsOwnRecord)
{
    ASSERT_TRUE(registerClient(kKey, m_windows[0], m_buffers[0].data()));
    ASSERT_TRUE(registerClient(kOtherKey, m_windows[1], m_buffers[1].data()));
    m_platform->holdNext(m_windows[0], VYK_MSG_BUFFER_FULL);
    ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    ASSERT_TRUE(m_platform->waitHeld()) << "no buffer-full came";

    // The other record's release is made first: its record is gone before the second begins.
    OtherThreadCall other(*m_platform, [] { VYK_UnRegister(kOtherKey); });
    DriverState& state = driverState();
    bool otherReleased = false;
    {
        std::unique_lock lock(state.mutex);
        otherReleased = state.scanFinished.wait_for(
            lock, kBound, [&] { return state.table.find(kOtherKey) == nullptr; });
    }
    ASSERT_TRUE(otherReleased);
    OtherThreadCall own(*m_platform, [] { VYK_UnRegister(kKey); });
    const bool ownSettled = m_platform->waitReturnedOrWaiting(own.index());
    const bool otherSettled = m_platform->waitReturnedOrWaiting(other.index());
    m_platform->letGo();
    other.join();
    own.join();

    EXPECT_TRUE(otherSettled) << "the other record's release neither returned nor waited";
    EXPECT_TRUE(ownSettled) << "the record's release neither returned nor waited";
    const CallSeen seenOther = m_platform->seen(other.index());
    const CallSeen seenOwn = m_platform->seen(own.index());
    EXPECT_TRUE(seenOther.returned && !seenOther.postMadeFirst)
        << "the release of key " << kOtherKey << " waited for the post to key " << kKey;
    EXPECT_TRUE(seenOwn.returned);
    EXPECT_TRUE(seenOwn.postMadeFirst)
        << "VYK_UnRegister returned while its record's buffer-full was being posted";
}

TEST(StopBoundTest, AStopWaitsForAPostUnderWayNoLongerThanItsBoundOnTheClock)
{
    auto fake = test::startFakeDriver(VYK_SPEC_ISTREL, VYK_ADC_NONE);
    test::TestClient client(kKey, 131, {0});
    client.record.integration = kIntegrationMs;
    ASSERT_EQ(VYK_Register(&client.record), VYK_SUCCESS);
    ASSERT_EQ(VYK_ParamSet(&client.record), VYK_SUCCESS);
    // The first buffer-full stops inside the post until the test lets it go.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool letGo = false;
    };
    const auto gate = std::make_shared<Gate>();
    fake->onPost = [gate](const test::PostedMessage& post) {
        if (post.message != VYK_MSG_BUFFER_FULL)
            return;
        std::unique_lock lock(gate->mutex);
        if (gate->held)
            return;
        gate->held = true;
        gate->changed.notify_all();
        gate->changed.wait_for(lock, kHoldBound, [&] { return gate->letGo; });
    };
    const auto letGo = [gate] {
        {
            std::lock_guard lock(gate->mutex);
            gate->letGo = true;
        }
        gate->changed.notify_all();
    };
    ASSERT_NE(VYK_SingleScan_Thread(kKey), 0);
    bool held = false;
    {
        std::unique_lock lock(gate->mutex);
        held = gate->changed.wait_for(lock, kBound, [&] { return gate->held; });
    }
    if (!held)
        letGo();
    ASSERT_TRUE(held) << "no buffer-full came";

    const std::uint32_t beforeMs = fake->timeMs();
    EXPECT_EQ(VYK_Stop(kKey), VYK_SUCCESS);
    const std::uint32_t tookMs = fake->timeMs() - beforeMs;
    const bool made = !fake->postedOf(VYK_MSG_BUFFER_FULL).empty();
    letGo();

    EXPECT_FALSE(made);
    EXPECT_GE(tookMs, 10000u) << "VYK_Stop did not wait for the post under way";
    EXPECT_TRUE(fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
    VYK_UnRegister(kKey);
    detachDriver();
    fake->onPost = nullptr;
    setDriverPlatform(nullptr);
}

} // namespace
} // namespace driver::core
