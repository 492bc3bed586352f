/*
 * Tests the driver's scan scheduler by swapping a recording operation set into the shared driver
 * state, calling the VYK_ entry points, and checking the effects. TestSet logs each channel start
 * and either advances at once or leaves the channel pending with a 1000 ms watchdog armed.
 * deliverChannel plays the data arriving for a pending channel and reruns the sequencer. Each test
 * first sets up the fake driver, then installs TestSet, then registers clients and scans; idle()
 * checks that no sequencer run or channel is left over. The later groups cover synthetic
 * no-hardware data, out-of-range client settings, and the platform timer against a manual clock.
 */
#include "driver/core/DriverState.h"
#include "driver/core/EndOfScan.h"
#include "driver/core/NoHardwareOperationSet.h"
#include "driver/core/Sequencer.h"
#include "platform/win/ManualClock.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/FakeDriverPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace driver::core::test {
namespace {

// A test operation set: records each channel start as (key, channel), and either finishes
// the channel at once (like the USB sets) or leaves it pending (like the board sets,
// arming the watchdog).
struct TestSet
{
    // Guards starts and pending. startChannel takes it while already holding driverState().mutex,
    // so any code that needs both must lock the state mutex first.
    static inline std::mutex mutex;
    // One (instanceKey, currentChannel) pair per channel start, in call order.
    static inline std::vector<std::pair<std::uint32_t, int>> starts;
    // Atomic because the scheduler may increment it on other threads while tests read it without a
    // lock.
    static inline std::atomic<int> endOfScans{0};
    static inline std::atomic<int> timingApplied{0};
    // Read under mutex in startChannel, so a reset between watchdog rounds is seen by the next
    // start.
    static inline bool pending = false;

    // Clears every record and chooses the channel mode; install calls it, and watchdog tests call
    // it between rounds so counts are per round.
    static void reset(bool pendingChannels)
    {
        std::lock_guard lock(mutex);
        starts.clear();
        endOfScans = 0;
        timingApplied = 0;
        pending = pendingChannels;
    }

    // Returns a copy so tests compare the log after the lock is released.
    static std::vector<std::pair<std::uint32_t, int>> startsSoFar()
    {
        std::lock_guard lock(mutex);
        return starts;
    }

    // Records the start, then marks acquisition as running, both under both locks. If channels are
    // pending it arms the watchdog only after releasing the locks and reports Pending; otherwise
    // it reports Advance and the sequencer moves straight on.
    static ChannelStart startChannel(RegistrationRecord* record)
    {
        DriverState& state = driverState();
        bool isPending = false;
        {
            std::lock_guard stateLock(state.mutex);
            std::lock_guard lock(mutex);
            starts.emplace_back(record->instanceKey, state.currentChannel);
            state.acquisitionStatus = kStatusAcquiring;
            isPending = pending;
        }
        if (isPending) {
            armWatchdog(1000);
            return ChannelStart::Pending;
        }
        return ChannelStart::Advance;
    }

    // Counts the end of a scan, then hands off to EndOfScanIstrel so the shared end-of-scan work
    // still happens.
    static void endOfScan(RegistrationRecord* record)
    {
        ++endOfScans;
        EndOfScanIstrel(record);
    }

    // Counts each timing application and leaves the work to the generic routine;
    // TimingIsAppliedOnlyWhenItChanged reads the count.
    static int16_t resetAndApplyTiming(RegistrationRecord* record)
    {
        ++timingApplied;
        return GenericResetAndApplyTiming(record);
    }

    // Installs the set in the running state.
    static void install(bool pendingChannels, bool synthetic = false)
    {
        // Resets the log before the new ops go live, so no start is recorded against stale counts.
        reset(pendingChannels);
        // Starts from the no-hardware set, so every hook not replaced keeps its behaviour. With
        // synthetic true, StartChannel stays the no-hardware one: channels produce synthetic
        // values, while end-of-scan and timing are still counted.
        OperationSet set = NoHardwareOperationSet();
        set.name = "TestSet";
        if (!synthetic)
            set.StartChannel = startChannel;
        set.EndOfScan = endOfScan;
        set.ResetAndApplyTiming = resetAndApplyTiming;
        // The ops are swapped under the state mutex, the same lock startChannel holds while
        // reading state.
        std::lock_guard lock(driverState().mutex);
        driverState().ops = set;
    }
};

// The data of a pending channel arrives (what an interrupt handler does).
void deliverChannel()
{
    // Disarms the channel's watchdog before marking the data in, so its expiry cannot restart a
    // channel that has already finished.
    killWatchdog();
    {
        std::lock_guard lock(driverState().mutex);
        // kStatusChannelDone is what lets runSequencer move to the next channel or end the scan.
        driverState().acquisitionStatus = kStatusChannelDone;
    }
    runSequencer();
}

// Idle means no sequencer run in progress and no current channel (-1).
bool idle()
{
    std::lock_guard lock(driverState().mutex);
    return !driverState().sequencerRunning && driverState().currentChannel == -1;
}

// The client's window is key + 100; tests check posts against it, e.g. 110 for key 10. EXPECT
// rather than ASSERT lets the caller's test continue after a failed registration.
std::unique_ptr<TestClient> registered(std::uint32_t key, std::initializer_list<int> channels,
                                       int scans = 1)
{
    auto client = std::make_unique<TestClient>(key, key + 100, channels);
    client->record.scansToAverage = static_cast<int16_t>(scans);
    EXPECT_EQ(VYK_Register(&client->record), 0);
    EXPECT_EQ(VYK_ParamSet(&client->record), 0);
    return client;
}

// Averaging three scans over channels {0, 2} starts six channels, 0,2,0,2,0,2, yet ends the scan
// once and posts one buffer-full per channel, with the channel number as wParam.
TEST(SchedulerTest, ScansToAverageRepeatEveryEnabledChannelInOrder)
{
    auto fake = startFakeDriver();
    TestSet::install(false);
    auto client = registered(42, {0, 2}, 3);
    EXPECT_EQ(VYK_SingleScan(42), 0);
    const std::vector<std::pair<std::uint32_t, int>> expected{{42, 0}, {42, 2}, {42, 0},
                                                              {42, 2}, {42, 0}, {42, 2}};
    EXPECT_EQ(TestSet::startsSoFar(), expected);
    EXPECT_EQ(TestSet::endOfScans, 1);
    const auto full = fake->postedOf(VYK_MSG_BUFFER_FULL);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].wParam, 0u);
    EXPECT_EQ(full[1].wParam, 2u);
    EXPECT_TRUE(idle());
}

// Pending channels keep key 10's scan in flight. A second request from 10 returns 3, and the
// requests from 12 then 11 are queued. The three deliveries serve 10, then 11, then 12: the order
// follows the record after the finished one, not the order of the requests. Key 13's continuous
// request returned 3 and is never started; an unknown key returns 6.
TEST(SchedulerTest, QueuedClientsAreServedRoundRobin)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0});
    auto b = registered(11, {1});
    auto c = registered(12, {2});
    auto d = registered(13, {3});

    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(VYK_SingleScan(10), 3);     // its own scan runs
    EXPECT_EQ(VYK_SingleScan(12), 0);     // queued
    EXPECT_EQ(VYK_SingleScan(11), 0);     // queued
    EXPECT_EQ(VYK_ContinuousScan(13), 3); // a single scan is queued
    EXPECT_EQ(VYK_SingleScan(999), 6);    // unknown key
    for (int i = 0; i < 3; ++i)
        deliverChannel();
    const std::vector<std::pair<std::uint32_t, int>> expected{{10, 0}, {11, 1}, {12, 2}};
    EXPECT_EQ(TestSet::startsSoFar(), expected);
    EXPECT_TRUE(idle());
    EXPECT_EQ(fake->postedOf(VYK_MSG_BUFFER_FULL).size(), 3u);
}

// 11 runs first while 10 and 12 queue. After 11 the scheduler takes 12, then wraps to 10, so each
// record after the finished one comes before the start of the table.
TEST(SchedulerTest, RoundRobinStartsAfterTheFinishedRecordAndWraps)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0});
    auto b = registered(11, {1});
    auto c = registered(12, {2});
    EXPECT_EQ(VYK_SingleScan(11), 0);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(VYK_SingleScan(12), 0);
    {
        // Both queue bits: served as a single scan.
        std::lock_guard lock(driverState().mutex);
        driverState().table.find(12)->flags |= VYK_FLAG_CONTINUOUS_QUEUED;
    }
    for (int i = 0; i < 3; ++i)
        deliverChannel();
    const std::vector<std::pair<std::uint32_t, int>> expected{{11, 1}, {12, 2}, {10, 0}};
    EXPECT_EQ(TestSet::startsSoFar(), expected);
    EXPECT_TRUE(idle());
}

// Continuous scanning of two channels: six deliveries make three whole scans. A single-scan
// request from 11 returns 3 meanwhile. The stopped scan leaves seven starts in all, and 11 can
// then scan at once.
TEST(SchedulerTest, ContinuousScanRepeatsUntilStopped)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0, 1});
    auto b = registered(11, {0});
    EXPECT_EQ(VYK_ContinuousScan(10), 0);
    EXPECT_EQ(VYK_SingleScan(11), 3); // the current record scans continuously
    for (int i = 0; i < 6; ++i)
        deliverChannel();
    EXPECT_EQ(TestSet::endOfScans, 3);
    EXPECT_EQ(VYK_Stop(10), 0);
    // The stop ends the scan in flight where it stands: the data of its pending channel, when
    // it comes, is neither delivered nor followed by the scan's next channel.
    deliverChannel();
    EXPECT_EQ(TestSet::endOfScans, 3);
    EXPECT_TRUE(idle());
    EXPECT_EQ(TestSet::startsSoFar().size(), 7u);
    EXPECT_EQ(VYK_SingleScan(11), 0);
}

// Timing is applied on the first scan and skipped on a repeat by the same record. It is applied
// again for 11 after its ParamSet, skipped when 10 returns with equal settings, and applied once
// more after 10 changes integration to 20 and calls ParamSet.
TEST(SchedulerTest, TimingIsAppliedOnlyWhenItChanged)
{
    auto fake = startFakeDriver();
    TestSet::install(false);
    auto a = registered(10, {0});
    auto b = registered(11, {0});
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(TestSet::timingApplied, 1);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(TestSet::timingApplied, 1);
    EXPECT_EQ(VYK_SingleScan(11), 0); // dirty after its ParamSet
    EXPECT_EQ(TestSet::timingApplied, 2);
    EXPECT_EQ(VYK_SingleScan(10), 0); // same integration and boxcar as the last applied
    EXPECT_EQ(TestSet::timingApplied, 2);
    a->record.integration = 20;
    ASSERT_EQ(VYK_ParamSet(&a->record), 0);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(TestSet::timingApplied, 3);
}

TEST(SchedulerTest, ScanBeforeStartUpCompleteShowsTheMessage)
{
    // The driver is attached with the fake platform but never configured, so the scan is refused
    // with 8 and the warning box and beep go through the fake.
    auto fake = std::make_shared<FakeDriverPlatform>();
    detachDriver();
    setDriverPlatform(fake);
    attachDriver();
    TestClient client(42, 7, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    EXPECT_EQ(VYK_SingleScan(42), 8);
    EXPECT_EQ(fake->dialogs(), 2); // ParamSet and the message, both while not configured
    const auto boxes = fake->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Initialization incomplete:\rISR not installed\rExecution not permitted.");
    EXPECT_EQ(boxes[0].caption, "VYKDrv Warning");
    EXPECT_EQ(fake->beeps(), 1);
}

// A nonzero status stored on the record (11 here) is returned by the scan request before any
// channel starts, and the scheduler stays idle.
TEST(SchedulerTest, UnopenedUsbDeviceStatusIsReturned)
{
    auto fake = startFakeDriver();
    TestSet::install(false);
    auto a = registered(10, {0});
    {
        std::lock_guard lock(driverState().mutex);
        driverState().table.find(10)->status = 11;
    }
    EXPECT_EQ(VYK_SingleScan(10), 11);
    EXPECT_TRUE(TestSet::startsSoFar().empty());
    EXPECT_TRUE(idle());
}

// Run twice to show that the watchdog's state after giving up does not stop the next scan. In each
// round the first expiry restarts channel 0 (a second start, no timeout post); the second expiry
// posts VYK_MSG_TIMEOUT for channel 0 to window 110, leaves the status timed out and no timer
// pending.
TEST(WatchdogTest, RestartsOnceThenGivesUpAndTheNextScanWorks)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0, 1});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fake->clearPosts();
        TestSet::reset(true);
        EXPECT_EQ(VYK_SingleScan(10), 0);
        EXPECT_EQ(fake->lastTimerDelay(), 1000u);
        EXPECT_EQ(fake->fireTimers(), 1); // first expiry: restart the channel
        EXPECT_EQ(TestSet::startsSoFar().size(), 2u);
        EXPECT_TRUE(fake->postedOf(VYK_MSG_TIMEOUT).empty());
        EXPECT_EQ(fake->fireTimers(), 1); // second expiry: give up
        const auto timeouts = fake->postedOf(VYK_MSG_TIMEOUT);
        ASSERT_EQ(timeouts.size(), 1u);
        EXPECT_EQ(timeouts[0].wParam, 0u);
        EXPECT_EQ(timeouts[0].window, 110u);
        EXPECT_TRUE(idle());
        std::lock_guard lock(driverState().mutex);
        EXPECT_EQ(driverState().acquisitionStatus, kStatusTimedOut);
        EXPECT_EQ(fake->pendingTimers(), 0u);
    }
}

// Keeps the first watchdog's id and user value so the test can fire that expiry itself after
// channel 0 is done, and again after the scan ends; neither fire starts a channel or posts a
// timeout.
TEST(WatchdogTest, AnExpiryAfterTheChannelMovedOnDoesNothing)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0, 1});
    EXPECT_EQ(VYK_SingleScan(10), 0);
    std::uint32_t id = 0;
    std::uintptr_t user = 0;
    ASSERT_TRUE(fake->takeTimer(id, user));
    deliverChannel();                       // channel 0 arrives; channel 1 starts
    ScanTimeoutCallback(id, 0, user, 0, 0); // the stale expiry of channel 0
    EXPECT_EQ(TestSet::startsSoFar().size(), 2u);
    deliverChannel();
    ScanTimeoutCallback(id, 0, user, 0, 0); // after the scan ended
    EXPECT_TRUE(fake->postedOf(VYK_MSG_TIMEOUT).empty());
    EXPECT_TRUE(idle());
    EXPECT_EQ(fake->postedOf(VYK_MSG_BUFFER_FULL).size(), 2u);
}

// The third argument starts the fake without timers, so the pending channel has no watchdog.
// VYK_Stop still returns, and a late delivery leaves the scheduler idle.
TEST(WatchdogTest, WithoutTimersNoWatchdogIsArmed)
{
    auto fake = startFakeDriver(VYK_SPEC_ISTREL, VYK_ADC_NONE, false);
    TestSet::install(true);
    auto a = registered(10, {0});
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(fake->pendingTimers(), 0u);
    // VYK_Stop's wait for the stuck channel is bounded.
    EXPECT_EQ(VYK_Stop(10), 0);
    deliverChannel();
    EXPECT_TRUE(idle());
}

// A second thread fires timers nonstop while this thread delivers channels or restarts the
// continuous scan whenever it finds the scheduler idle, 2000 times; only the final drain to idle
// is checked.
TEST(WatchdogTest, ExpiriesRacingDeliveriesStayConsistent)
{
    auto fake = startFakeDriver();
    TestSet::install(true);
    auto a = registered(10, {0, 1, 2});
    EXPECT_EQ(VYK_ContinuousScan(10), 0);
    std::atomic<bool> done{false};
    std::thread timerThread([&] {
        while (!done)
            fake->fireTimers();
    });
    for (int i = 0; i < 2000; ++i) {
        if (idle())
            EXPECT_EQ(VYK_ContinuousScan(10), 0);
        else
            deliverChannel();
    }
    done = true;
    timerThread.join();
    // After the stop, any channel still pending is delivered until the sequencer is idle.
    VYK_Stop(10);
    while (!idle())
        deliverChannel();
    EXPECT_TRUE(idle());
}

// The synthetic channel: released records and failing scans leave the scheduler usable.

TEST(NoHardwareTest, SyntheticValuesForEachEnabledChannel)
{
    // For each spectrometer type, the no-hardware set fills every enabled channel with pixel 0 at
    // 0 and pixel i between slope*i and slope*i+noise. For example, Wessor pixel 10 lies in [500,
    // 1500] over 512 pixels; Istrel pixel 10 lies in [10, 60] over 2048 pixels.
    for (int type : {VYK_SPEC_ISTREL, VYK_SPEC_WESSOR}) {
        SCOPED_TRACE(type);
        auto fake = startFakeDriver(type, VYK_ADC_NONE);
        auto a = registered(10, {0, 5});
        EXPECT_EQ(VYK_SingleScan(10), 0);
        const auto full = fake->postedOf(VYK_MSG_BUFFER_FULL);
        ASSERT_EQ(full.size(), 2u);
        const int pixels = type == VYK_SPEC_WESSOR ? 512 : 2048;
        for (int channel : {0, 5}) {
            const auto& b = a->buffers[static_cast<std::size_t>(channel)];
            EXPECT_EQ(b[0], 0.0f);
            for (int i = 1; i < pixels; ++i) {
                const float slope = type == VYK_SPEC_WESSOR ? 50.0f : 1.0f;
                const float noise = type == VYK_SPEC_WESSOR ? 1000.0f : 50.0f;
                ASSERT_GE(b[static_cast<std::size_t>(i)], slope * static_cast<float>(i));
                ASSERT_LE(b[static_cast<std::size_t>(i)], slope * static_cast<float>(i) + noise);
            }
        }
    }
}

// A message posted to window 110 is dispatched during the scan's first wait. Its handler releases
// record 10 and asks for 11's scan. Record 10's scan ends once with no buffer-full and no WM_QUIT.
// 11's queued scan then runs, posts the only buffer-full to window 111, and both busy flags end
// cleared.
TEST(NoHardwareTest, ReleasedDuringTheScanAdvancesOnceAndEndsQuietly)
{
    auto fake = startFakeDriver();
    TestSet::install(false, true);
    auto a = registered(10, {0, 1}, 2);
    auto b = registered(11, {0});
    // The first wait of the scan pumps this message; its handler releases the record and
    // asks for the other client's scan.
    fake->onDispatch = [](const PostedMessage& message) {
        if (message.message == 0x999) {
            VYK_UnRegister(10);
            VYK_SingleScan(11);
        }
    };
    fake->postMessage(110, 0x999, 0, 0);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(TestSet::endOfScans, 2); // the released scan once, then the queued one
    EXPECT_TRUE(fake->postedOf(0x12 /* WM_QUIT */).empty());
    const auto full = fake->postedOf(VYK_MSG_BUFFER_FULL);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].window, 111u);
    EXPECT_TRUE(idle());
    std::lock_guard lock(driverState().mutex);
    EXPECT_FALSE(driverState().workerScanBusy);
    EXPECT_FALSE(driverState().doScanBusy);
}

// Registering key 12 while 10's scan is still running does not let the scan write into the new
// client: buffer pixel 100 stays 0 and nothing is posted. After its own ParamSet, 12 scans
// normally into window 112.
TEST(NoHardwareTest, ReleasedAndRegisteredAgainUnderAnotherKeyEndsQuietly)
{
    auto fake = startFakeDriver();
    TestSet::install(false, true);
    auto a = registered(10, {0, 1}, 2);
    std::unique_ptr<TestClient> b;
    // The first wait of the scan pumps this message; its handler releases the record and
    // registers another client at once, which may not take over the scan in progress.
    fake->onDispatch = [&b](const PostedMessage& message) {
        if (message.message == 0x999) {
            VYK_UnRegister(10);
            b = std::make_unique<TestClient>(12, 112, std::initializer_list<int>{0});
            VYK_Register(&b->record);
        }
    };
    fake->postMessage(110, 0x999, 0, 0);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_TRUE(fake->postedOf(VYK_MSG_BUFFER_FULL).empty());
    EXPECT_TRUE(idle());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->buffers[0][100], 0.0f);
    {
        std::lock_guard lock(driverState().mutex);
        EXPECT_EQ(driverState().table.find(10), nullptr);
    }
    // The new client scans normally afterwards.
    ASSERT_EQ(VYK_ParamSet(&b->record), 0);
    EXPECT_EQ(VYK_SingleScan(12), 0);
    const auto full = fake->postedOf(VYK_MSG_BUFFER_FULL);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].window, 112u);
    EXPECT_GT(b->buffers[0][100], 0.0f);
}

// A channel buffer lost mid-scan, with the worker flagged busy beforehand, makes the scan post a
// timeout for that channel (wParam 1) instead of any buffer-full, and clears workerScanBusy. After
// ParamSet the next scan delivers both channels.
TEST(NoHardwareTest, BufferLostDuringTheScanFailsItAndLaterScansWork)
{
    auto fake = startFakeDriver();
    TestSet::install(false);
    auto a = registered(10, {0, 1});
    {
        std::lock_guard lock(driverState().mutex);
        driverState().table.find(10)->channelBuffers[1] = nullptr;
        driverState().workerScanBusy = true;
    }
    EXPECT_EQ(VYK_SingleScan(10), 0);
    const auto timeouts = fake->postedOf(VYK_MSG_TIMEOUT);
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].wParam, 1u);
    EXPECT_TRUE(fake->postedOf(VYK_MSG_BUFFER_FULL).empty());
    EXPECT_TRUE(idle());
    {
        std::lock_guard lock(driverState().mutex);
        EXPECT_FALSE(driverState().workerScanBusy);
    }
    ASSERT_EQ(VYK_ParamSet(&a->record), 0);
    EXPECT_EQ(VYK_SingleScan(10), 0);
    EXPECT_EQ(fake->postedOf(VYK_MSG_BUFFER_FULL).size(), 2u);
}

// Each buffer-full handler records the address of a local variable, frees the buffer and, after
// 10000 scans, stops. A spread under 256 bytes shows each scan starts from the same stack depth
// rather than nesting inside the previous one.
TEST(NoHardwareTest, ContinuousScanningRunsInFlatStack)
{
    auto fake = startFakeDriver();
    auto a = registered(10, {0});
    a->record.integration = 1;
    ASSERT_EQ(VYK_ParamSet(&a->record), 0);
    constexpr int kScans = 10000;
    int scans = 0;
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    fake->onDispatch = [&](const PostedMessage& message) {
        if (message.message != VYK_MSG_BUFFER_FULL)
            return;
        int local = 0;
        const auto at = reinterpret_cast<std::uintptr_t>(&local);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
        VYK_BufferEmpty(10, 0);
        if (++scans == kScans)
            VYK_Stop(10);
    };
    EXPECT_EQ(VYK_ContinuousScan(10), 0);
    EXPECT_EQ(scans, kScans);
    EXPECT_LT(highest - lowest, 256u);
    EXPECT_TRUE(idle());
}

} // namespace
} // namespace driver::core::test

namespace driver::core::test {
namespace {

// One row of out-of-range client settings, copied straight into the record before registration.
struct BadInputCase
{
    const char* name;
    int16_t scansToAverage;
    int16_t boxcarHalfWidth;
    uint16_t integration;
    int16_t correctForDark;
};

TEST(BadInputTest, ExtremeCountsFromAClientScanWithoutHarm)
{
    // Each row pushes a signed field to its limit, e.g. -32768 scans to average or a boxcar
    // half-width of 32767, or uses 200 scans with a boxcar of 1023.
    const BadInputCase cases[] = {
        {"NegativeScans", -32768, 0, 1, 0},  {"HugeBoxcar", 1, 32767, 1, 1},
        {"NegativeBoxcar", 1, -32768, 1, 1}, {"LargestIntegration", 1, 3, 65535, 0},
        {"ManyScans", 200, 1023, 1, 1},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = startFakeDriver();
        TestClient client(42, 7, {0, 7});
        client.record.scansToAverage = c.scansToAverage;
        client.record.boxcarHalfWidth = c.boxcarHalfWidth;
        client.record.integration = c.integration;
        client.record.correctForDark = c.correctForDark;
        ASSERT_EQ(VYK_Register(&client.record), 0);
        ASSERT_EQ(VYK_ParamSet(&client.record), 0);
        EXPECT_EQ(VYK_SingleScan(42), 0);
        EXPECT_EQ(fake->postedOf(VYK_MSG_BUFFER_FULL).size(), 2u);
        EXPECT_TRUE(idle());
        // Channel 7's buffer must hold only finite values, so extreme boxcar or averaging settings
        // produce no NaN or infinity.
        for (float value : client.buffers[7])
            ASSERT_TRUE(std::isfinite(value));
    }
}

// Before any scan there is no current record, so key 0 and unknown keys are refused with 6. Stop,
// BufferEmpty and EnableMultichannelSpectra on unknown or extreme keys return 0, UnRegister(0)
// returns null, and nothing starts.
TEST(BadInputTest, UnknownKeysAndKeyZeroWhenIdle)
{
    auto fake = startFakeDriver();
    auto client = registered(42, {0});
    EXPECT_EQ(VYK_SingleScan(0), 6);      // no current record yet
    EXPECT_EQ(VYK_ContinuousScan(77), 6); // unknown key
    EXPECT_EQ(VYK_Stop(77), 0);
    EXPECT_EQ(VYK_BufferEmpty(0, 3), 0);
    EXPECT_EQ(VYK_UnRegister(0), nullptr);
    EXPECT_EQ(VYK_EnableMultichannelSpectra(65535), 0);
    VYK_DisableMultichannelSpectra();
    EXPECT_TRUE(idle());
}

} // namespace
} // namespace driver::core::test

namespace driver::core::test {
namespace {

// Collects every message the test window receives, for pumpUntil to search.
struct WindowLog
{
    std::vector<PostedMessage> messages;
};

// Window procedure whose context is the WindowLog; it logs the message and returns 0.
PWIN_LRESULT logMessage(void* context, PWIN_HWND window, PWIN_UINT message, PWIN_WPARAM wParam,
                        PWIN_LPARAM lParam)
{
    static_cast<WindowLog*>(context)->messages.push_back({window, message, wParam, lParam});
    return 0;
}

// Waits, bounded, until the calling thread's queue has a message, then dispatches all.
bool pumpUntil(WindowLog& log, std::uint32_t message, std::chrono::milliseconds bound)
{
    // Each pass dispatches everything queued, then searches the whole log, so a message logged
    // earlier also counts. Otherwise it sleeps on the queue's wait handle for the time left before
    // the deadline.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        PWIN_MSG msg;
        while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
            pwin_DispatchMessage(&msg);
        for (const auto& m : log.messages) {
            if (m.message == message)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{pwin_GetQueueWaitHandle(), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left.count()));
    }
}

// Waits, bounded, until `count` channel starts happened and the last one armed its watchdog.
bool waitForArmedStarts(std::size_t count, std::chrono::milliseconds bound)
{
    // Busy-waits with yields until enough starts are recorded and the state holds a live watchdog
    // timer id; it gives up at the deadline.
    const auto armed = [] {
        std::lock_guard lock(driverState().mutex);
        return driverState().watchdogTimer != 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (TestSet::startsSoFar().size() < count || !armed()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs the real platform timer against a manual clock. Advancing 999 ms and then 1 ms reaches the
// 1000 ms deadline and restarts the channel (two starts). Another 1000 ms makes the timer give up
// and post VYK_MSG_TIMEOUT to a real message window.
TEST(PlatformWatchdogTest, MultimediaTimerRestartsOnceThenPostsTheTimeout)
{
    auto clock = std::make_shared<platform::win::ManualClock>();
    platform::win::setClock(clock);
    detachDriver();
    setDriverPlatform(nullptr);
    // Reattaching with a null platform installs the real one, driven by the manual clock set
    // above.
    attachDriver();
    ASSERT_EQ(VYK_Config(VYK_SPEC_ISTREL, VYK_ADC_NONE, 0, 0), 0);
    WindowLog log;
    const PWIN_HWND window = pwin_CreateMessageWindow(logMessage, &log, nullptr);
    ASSERT_NE(window, 0u);
    TestClient client(10, window, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    // Installed after VYK_Config, since configuring selects the ops that TestSet must replace.
    TestSet::install(true);

    EXPECT_EQ(VYK_SingleScan(10), 0);
    ASSERT_TRUE(waitForArmedStarts(1, std::chrono::seconds(10)));
    clock->advance(std::chrono::milliseconds(999));
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitForArmedStarts(2, std::chrono::seconds(10)));
    std::uint32_t restartTimer = 0;
    {
        std::lock_guard lock(driverState().mutex);
        restartTimer = driverState().watchdogTimer;
    }
    clock->advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(pumpUntil(log, VYK_MSG_TIMEOUT, std::chrono::seconds(10)));
    // The timeout is posted from inside the callback: let that callback return before
    // the clock is swapped back.
    pwin_timeKillEvent(restartTimer);
    EXPECT_EQ(TestSet::startsSoFar().size(), 2u);
    EXPECT_TRUE(idle());

    // Teardown runs in reverse: release the record, destroy its window, detach, then restore the
    // clock.
    VYK_UnRegister(10);
    pwin_DestroyWindow(window);
    detachDriver();
    platform::win::setClock(nullptr);
}

} // namespace
} // namespace driver::core::test
