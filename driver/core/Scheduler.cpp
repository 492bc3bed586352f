#include "driver/core/Scheduler.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/core/ExportGuard.h"
#include "driver/core/Sequencer.h"

#include <algorithm>
#include <thread>

namespace driver::core {
namespace {

// Bound of VYK_Stop's wait, in milliseconds on the clock: the watchdog ends a stuck channel
// within two delays; without timers nothing would, so the wait gives up.
constexpr int kStopWaitMinimumMs = 10000;

int stopWaitBoundMsLocked(const DriverState& state)
{
    return std::max<int>(kStopWaitMinimumMs, 3 * static_cast<int>(state.watchdogDelayMs) + 1000);
}

// Counts the calling thread among the threads inside a scan start of their own, from
// enterLocked until the scope ends.
class ScanningThread
{
public:
    explicit ScanningThread(
        std::vector<std::thread::id> DriverFields::*threads = &DriverFields::scanningThreads)
        : m_threads(threads)
    {}
    ~ScanningThread()
    {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        std::vector<std::thread::id>& threads = m_state->*m_threads;
        const auto it = std::find(threads.begin(), threads.end(), std::this_thread::get_id());
        if (it != threads.end())
            threads.erase(it);
    }
    ScanningThread(const ScanningThread&) = delete;
    ScanningThread& operator=(const ScanningThread&) = delete;

    void enterLocked(DriverState& state)
    {
        (state.*m_threads).push_back(std::this_thread::get_id());
        m_state = &state;
    }

private:
    std::vector<std::thread::id> DriverFields::*m_threads;
    DriverState* m_state = nullptr;
};

bool pumpsOnThisThreadLocked(const DriverState& state)
{
    const std::vector<std::thread::id>& threads = state.pumpingThreads;
    return std::find(threads.begin(), threads.end(), std::this_thread::get_id()) != threads.end();
}

} // namespace

bool scanRunsOnThisThreadLocked(const DriverState& state)
{
    const std::vector<std::thread::id>& threads = state.scanningThreads;
    return std::find(threads.begin(), threads.end(), std::this_thread::get_id()) != threads.end();
}

bool scanRunsOnThisThread()
{
    DriverState& state = driverState();
    std::lock_guard lock(state.mutex);
    return scanRunsOnThisThreadLocked(state);
}

void PumpMessages()
{
    // A handler it dispatches runs inside a driver call of this thread (a scan, a blocking
    // call's wait): a scan it asks for must not run on this stack.
    DriverState& state = driverState();
    ScanningThread pumping(&DriverFields::pumpingThreads);
    {
        std::lock_guard lock(state.mutex);
        pumping.enterLocked(state);
    }
    driverPlatform().pumpMessages();
}

bool WaitMilliseconds(int ms)
{
    if (ms < 0)
        return true;
    DriverState& state = driverState();
    bool pump = false;
    {
        std::lock_guard lock(state.mutex);
        pump = state.doScanProcessYield || state.extrigProcessYield;
    }
    DriverPlatform& platform = driverPlatform();
    if (pump)
        PumpMessages();
    platform.sleepMs(static_cast<std::uint32_t>(ms % 1000));
    for (int second = 0; second < ms / 1000; ++second) {
        if (pump)
            PumpMessages();
        platform.sleepMs(1000);
    }
    return false;
}

bool WaitMillisecondsUnless(int ms, const std::function<bool()>& stopLocked)
{
    if (ms < 0)
        return false;
    DriverState& state = driverState();
    bool pump = false;
    {
        std::lock_guard lock(state.mutex);
        if (stopLocked())
            return true;
        pump = state.doScanProcessYield || state.extrigProcessYield;
    }
    DriverPlatform& platform = driverPlatform();
    // The wait ends at its own deadline, however long the messages it pumps took (a handler
    // may wait itself): nested waits do not add up.
    const std::uint32_t endMs = platform.timeMs() + static_cast<std::uint32_t>(ms);
    const auto leftMs = [&] {
        // Unsigned differences: the millisecond clock may wrap.
        const auto left = static_cast<std::int32_t>(endMs - platform.timeMs());
        return std::clamp(static_cast<int>(left), 0, ms);
    };
    // Slices of at most a second. Pumping, the pump runs before the first and whenever a message
    // comes for this thread, so that the caller's window has it at once (its handler may stop
    // the scan this wait belongs to), however long the wait.
    if (pump)
        PumpMessages();
    for (;;) {
        const auto sliceMs = static_cast<std::uint32_t>(std::min(leftMs(), 1000));
        {
            std::unique_lock lock(state.mutex);
            const bool stopped =
                pump ? platform.waitMsOrMessage(sliceMs, lock, state.scanFinished, stopLocked)
                     : platform.waitMs(sliceMs, lock, state.scanFinished, stopLocked);
            if (stopped)
                return true;
        }
        if (pump)
            PumpMessages();
        if (leftMs() == 0)
            return false;
    }
}

bool WaitMillisecondsOfScan(int ms, const RegistrationRecord* record)
{
    DriverState& state = driverState();
    const bool ended = WaitMillisecondsUnless(ms, [&] {
        return state.detaching || (record && record->instanceKey == 0) || scanStoppedLocked(state);
    });
    if (ended) {
        // The new timing was sent but not waited out: the next scan applies it again, with its
        // settle, rather than take data the detector has not settled to.
        std::lock_guard lock(state.mutex);
        markTimingForReapplyLocked(state);
    }
    return ended;
}

namespace {

// startScan; a scan handed over to this thread names the record's stops at the hand-over.
int16_t beginScan(std::uint32_t key, bool continuous, const std::uint32_t* stopsAtHandOver)
{
    DriverState& state = driverState();
    DriverPlatform& platform = driverPlatform();
    bool complete = false;
    bool usbType = false;
    {
        std::lock_guard lock(state.mutex);
        state.overrun = false;
        state.overrunPosted = false;
        complete = state.startupFlags == kStartupComplete;
        usbType = state.usbType;
    }
    // A USB device whose connection found none is looked for again (paced) before refusing.
    if (!complete && reconnectLostUsbDevice(key))
        complete = true;
    if (!complete) {
        refuseIncompleteScan(key);
        return VYK_NOT_INITIALISED;
    }
    // The wait pumps the caller's messages: a stop of this key's record made by one of them
    // (a user's Stop just as the scan was asked for) ends the continuous scan before it begins.
    const RegistrationRecord* keyed = nullptr;
    std::uint32_t keyedEpoch = 0;
    if (continuous && usbType) {
        {
            std::lock_guard lock(state.mutex);
            keyed = key == 0 ? state.current : state.table.find(key);
            keyedEpoch = recordWaitEpochLocked(state, keyed);
        }
        WaitMilliseconds(1);
    }

    RegistrationRecord* record = nullptr;
    ScanningThread scanning;
    // Asked from a message that a driver call of this thread dispatches, the scan runs on the
    // queued-scan runner, never on this stack, where it would hold the call below for as long as
    // it lasts (a continuous scan for good): a continuous scan asked so from anywhere, a single
    // scan asked from a blocking call's wait. A single scan asked inside this thread's own scan
    // start is served on it, as one more scan.
    bool nested = false;
    {
        std::lock_guard lock(state.mutex);
        const bool inScanStart = scanRunsOnThisThreadLocked(state);
        const bool inPump = pumpsOnThisThreadLocked(state);
        nested = continuous ? inScanStart || inPump : inPump && !inScanStart;
        // A scan handed to this thread is dropped when its record was stopped since the
        // hand-over: that stop returned with nothing of the record running, and nothing of
        // this scan may follow it.
        const auto stoppedMeanwhile = [&](const RegistrationRecord* found) {
            return (keyed && found == keyed && recordWaitEpochLocked(state, keyed) != keyedEpoch) ||
                   (stopsAtHandOver && recordStopsLocked(state, found) != *stopsAtHandOver);
        };
        if (state.sequencerRunning) {
            if (state.current && state.current->continuous)
                return VYK_BUSY;
            const int queuedMask = continuous ? 3 : VYK_FLAG_CONTINUOUS_QUEUED;
            for (std::size_t i = 0; i < state.table.size(); ++i) {
                if (state.table.at(i).flags & queuedMask)
                    return VYK_BUSY;
            }
            RegistrationRecord* queued = FindRegistration(state, key);
            if (!queued)
                return VYK_MISSING_ARGUMENT;
            if (queued == state.current)
                return VYK_BUSY;
            if (stoppedMeanwhile(queued))
                return VYK_SUCCESS;
            queued->flags = static_cast<int16_t>(
                queued->flags | (continuous ? VYK_FLAG_CONTINUOUS_QUEUED : VYK_FLAG_SINGLE_QUEUED));
            // Asked so (above), it is recorded as queued by no thread, so the queued-scan
            // runner serves it once the running scan has ended.
            state.queuedBy[queued] = nested ? std::thread::id() : std::this_thread::get_id();
            return VYK_SUCCESS;
        }
        record = FindRegistration(state, key);
        if (record && stoppedMeanwhile(record))
            return VYK_SUCCESS;
        state.current = record;
        if (!record)
            return VYK_MISSING_ARGUMENT;
        record->flags = static_cast<int16_t>(record->flags & ~3);
        record->scanCounter = 0;
        record->continuous = continuous ? 1 : 0;
        state.currentChannel = -1;
        state.watchdogFirstExpiry = false;
        state.sequencerRunning = true;
        state.scanEpoch = state.cancelEpoch;
        state.scanContinuous = continuous;
        state.scanStopAsked = false;
        scanning.enterLocked(state);
    }

    ApplyTimingIfChanged(record);
    const std::uint32_t now = platform.timeMs();
    OperationSet ops;
    bool stopped = false;
    {
        std::unique_lock lock(state.mutex);
        // Applying the timing may wait, pumping the caller's messages: a scan stopped by one of
        // them (or by another thread) meanwhile does not begin.
        stopped = scanStoppedLocked(state);
        if (!continuous && record->status >= 10 && record->status <= 13) {
            const int16_t status = record->status;
            PendingPosts posts;
            leaveScanLocked(state, record, posts);
            lock.unlock();
            posts.postAll();
            return status;
        }
        state.scanTimes[1] = now;
        ops = state.ops;
    }
    if (stopped) {
        endScanQuietly();
        return VYK_SUCCESS;
    }
    if (nested) {
        startQueuedScan(record);
        return VYK_SUCCESS;
    }
    if (ops.AdvanceSequencer)
        ops.AdvanceSequencer();
    return VYK_SUCCESS;
}

} // namespace

std::uint32_t recordStopsLocked(const DriverState& state, const RegistrationRecord* record)
{
    const auto it = state.recordStops.find(record);
    return it == state.recordStops.end() ? 0u : it->second;
}

int16_t startScan(std::uint32_t key, bool continuous)
{
    return beginScan(key, continuous, nullptr);
}

int16_t startHandedScan(std::uint32_t key, std::uint32_t stopsAtHandOver)
{
    return beginScan(key, false, &stopsAtHandOver);
}

int16_t stopScan(std::uint32_t key)
{
    DriverState& state = driverState();
    int boundMs = kStopWaitMinimumMs;
    RegistrationRecord* record = nullptr;
    std::uint32_t recordKey = 0;
    std::uint32_t allEpoch = 0;
    bool nested = false;
    bool endsScan = false;
    std::uint32_t stoppedScanEpoch = 0;
    bool pump = false;
    {
        std::lock_guard lock(state.mutex);
        record = FindRegistration(state, key);
        if (!record)
            return VYK_SUCCESS;
        recordKey = record->instanceKey;
        // A scan of the record handed to the worker and not yet begun is dropped (see
        // startHandedScan).
        ++state.recordStops[record];
        // The record's running scan, single or continuous, also when an earlier stop has already
        // ended its repeats and it is still ending: a second stop waits for that end too. Stopped
        // by another thread, a single scan ends where it stands, as a continuous one does: its
        // waits (a settle, an exposure) end, and it delivers nothing more. Asked from a message
        // its own thread's scan pumps, the stop cannot wait for it, and it runs to its end.
        nested = scanRunsOnThisThreadLocked(state);
        endsScan = record == state.current && state.sequencerRunning;
        stoppedScanEpoch = state.scanEpoch;
        if (endsScan && !nested)
            state.scanStopAsked = true;
        record->continuous = 0;
        if (record != state.current)
            record->flags = static_cast<int16_t>(record->flags & ~3);
        boundMs = stopWaitBoundMsLocked(state);
        // The waits for this record's scan end now, and when it is being scanned, every wait
        // of its scan (a synthetic exposure too). Another client's scan runs on.
        cancelRecordWaitsLocked(state, record);
        allEpoch = state.cancelAllEpoch;
        pump = state.doScanProcessYield || state.extrigProcessYield;
    }
    state.scanFinished.notify_all();
    // Asked from a message this thread's own scan pumps, nothing can end while it waits.
    if (nested)
        return VYK_SUCCESS;
    // Waits while a channel of this record is being acquired and until its running scan has
    // ended, so that whatever it was still writing is done before the stop returns. Only the
    // scan's end, the record's release or the library going away end that part: another stop of
    // the same record (which cancels the record's waits once more) does not. Another client's
    // scan is not waited for.
    const auto over = [&] {
        const bool acquiring = state.acquisitionStatus == kStatusAcquiring;
        const bool scanning = endsScan && state.sequencerRunning && state.current == record;
        // The stopped scan has ended and a later one of the record has begun: not waited for.
        const bool later = endsScan && state.scanEpoch != stoppedScanEpoch;
        return (!acquiring && !scanning) || later || state.current != record ||
               record->instanceKey != recordKey || state.detaching ||
               state.cancelAllEpoch != allEpoch;
    };
    // Then, until every message for the record collected up to that end has been posted or
    // dropped: the scan's last messages may still be on their way on another thread (the
    // acquisition worker posts a scan's messages once the scan has wholly ended, and any thread
    // posts after leaving the mutex). Later messages are of later scans, and not waited for.
    // A thread that holds messages back itself (the worker) cannot wait for them.
    const bool waitsForPosts = !postsHeldOnThisThread();
    bool ended = false;
    std::uint64_t postsBefore = 0;
    const auto done = [&] {
        if (!ended && over()) {
            ended = true;
            postsBefore = state.lastPostTicket;
        }
        return ended && (!waitsForPosts || !postsUnderWayLocked(state, record, postsBefore, false));
    };
    DriverPlatform& platform = driverPlatform();
    const std::uint32_t endMs = platform.timeMs() + static_cast<std::uint32_t>(boundMs);
    // Tells the posts that a stop waits for them, until it returns.
    struct PostWaiter
    {
        DriverState& state;
        explicit PostWaiter(DriverState& s) : state(s)
        {
            std::lock_guard lock(state.mutex);
            ++state.postWaiters;
        }
        ~PostWaiter()
        {
            std::lock_guard lock(state.mutex);
            --state.postWaiters;
        }
        PostWaiter(const PostWaiter&) = delete;
        PostWaiter& operator=(const PostWaiter&) = delete;
    } waiter(state);
    // The bound is a time on the clock.
    for (;;) {
        {
            std::unique_lock lock(state.mutex);
            if (done() || static_cast<std::int32_t>(endMs - platform.timeMs()) <= 0)
                break;
            // The step is short: not every change of the acquisition status is notified.
            if (platform.waitMs(1, lock, state.scanFinished, done))
                break;
        }
        if (pump)
            PumpMessages();
    }
    return VYK_SUCCESS;
}

} // namespace driver::core

using driver::core::guardExport;

VYK_API int16_t VYK_SingleScan(uint32_t instanceKey)
{
    return guardExport<int16_t>("VYK_SingleScan", VYK_MISSING_ARGUMENT,
                                [&] { return driver::core::startScan(instanceKey, false); });
}

VYK_API int16_t VYK_ContinuousScan(uint32_t instanceKey)
{
    return guardExport<int16_t>("VYK_ContinuousScan", VYK_MISSING_ARGUMENT,
                                [&] { return driver::core::startScan(instanceKey, true); });
}

VYK_API int16_t VYK_Stop(uint32_t instanceKey)
{
    return guardExport<int16_t>("VYK_Stop", VYK_SUCCESS,
                                [&] { return driver::core::stopScan(instanceKey); });
}

VYK_API int16_t SS_SingleScan(uint32_t instanceKey)
{
    return VYK_SingleScan(instanceKey);
}

VYK_API int16_t SS_ContinuousScan(uint32_t instanceKey)
{
    return VYK_ContinuousScan(instanceKey);
}

VYK_API int16_t SS_Stop(uint32_t instanceKey)
{
    return VYK_Stop(instanceKey);
}
