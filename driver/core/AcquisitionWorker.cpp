#include "driver/core/AcquisitionWorker.h"

#include "driver/core/DriverMessages.h"
#include "driver/core/DriverState.h"
#include "driver/core/ExportGuard.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"
#include "platform/win/Log.h"
#include "platform/win/c/pwin_messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace driver::core {

// The control block one worker thread shares with its owner; an abandoned thread keeps
// its own block alive and so never touches anything freed.
struct AcquisitionWorker::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool run = true;         // cleared to make the thread leave its loop
    bool go = false;         // a scan was handed over
    std::uint32_t stops = 0; // its record's count of stops at the hand-over
    bool scanning = false;   // a scan taken is being run
    bool ended = false;
    std::atomic<bool> owned{true}; // false once abandoned: it no longer writes the busy word
    bool prepared = false;         // the thread's own thread-locals exist
};

// The platform's thread-locals the worker's calls use (its message queue, the log's
// deferred lines) register their destructors with the loader when first used, under the
// loader's lock. The library's detach joins the worker from inside dlclose,
// which holds that lock: made later, they would wait for it while the detach waits for
// the worker. So they are all made when the thread starts, before it can be joined.
void prepareWorkerThread()
{
    PWIN_MSG msg;
    pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_NOREMOVE);
    {
        const platform::win::LogDeferral deferral;
    }
}

namespace {

std::atomic<int> g_busy{0};
// Set on each worker thread as it starts (a plain flag: nothing to make or destroy).
thread_local bool t_workerThread = false;
std::atomic<std::intptr_t> g_handleCounter{0};

void setBusy(std::atomic<bool>& owned, int value)
{
    if (owned.load(std::memory_order_acquire))
        g_busy.store(value, std::memory_order_release);
}

// Buffer state 6 and 0x466 for every enabled channel of the key's record.
void reportFailedScan(std::uint32_t key)
{
    DriverState& state = driverState();
    PendingPosts posts;
    {
        std::lock_guard lock(state.mutex);
        RegistrationRecord* record = state.table.find(key);
        if (!record)
            return;
        for (int c = 0; c < kChannels; ++c) {
            if (record->channelEnables[c] == 0)
                continue;
            record->bufferStates[c] = VYK_BUFFER_ABORTED;
            posts.add(record->window, VYK_MSG_TIMEOUT, static_cast<std::uintptr_t>(c), record);
        }
    }
    posts.postAll();
}

// Runs one scan of the key's record, handed over when the record's stops were counted `stops`;
// false when the record is gone.
bool scanOnce(std::uint32_t key, std::uint32_t stops, const std::function<bool()>& stopping)
{
    DriverState& state = driverState();
    std::uint32_t expiries = 0;
    std::uint32_t epoch = 0;
    const RegistrationRecord* record = nullptr;
    {
        std::lock_guard lock(state.mutex);
        record = state.table.find(key);
        if (!record)
            return false;
        // Stopped since it was handed over: dropped quietly. A stop from now on also moves
        // the record's wait epoch read here, so the wait below ends on it, reporting nothing.
        if (recordStopsLocked(state, record) != stops)
            return true;
        state.workerScanBusy = true;
        state.workerScanRecord = record;
        expiries = state.watchdogExpiries;
        epoch = recordWaitEpochLocked(state, record);
    }
    const int16_t result = guardExport<int16_t>("VYK_SingleScan", VYK_MISSING_ARGUMENT,
                                                [&] { return startHandedScan(key, stops); });
    if (result != VYK_SUCCESS) {
        {
            std::lock_guard lock(state.mutex);
            state.workerScanBusy = false;
            state.workerScanRecord = nullptr;
        }
        reportFailedScan(key);
        return true;
    }
    bool fired = false;
    {
        std::unique_lock lock(state.mutex);
        // Ends when end-of-scan processing or the watchdog clears the flag, or at once
        // when the key is stopped or released or the library goes away.
        const ScanWaitEnd end =
            waitForScanEnd(lock, state.workerScanBusy, record, key, epoch, stopping, false);
        state.workerScanBusy = false;
        state.workerScanRecord = nullptr;
        fired = state.watchdogExpiries != expiries || end == ScanWaitEnd::Stranded;
    }
    if (fired)
        reportFailedScan(key);
    return true;
}

} // namespace

namespace {
constexpr auto kSequencerLeavesBound = std::chrono::seconds(1);
// How often a wait asks again whether its scan can still run, should no notification come.
constexpr auto kStrandedCheck = std::chrono::milliseconds(250);
} // namespace

ScanWaitEnd waitForScanEnd(std::unique_lock<std::mutex>& lock, const bool& busy,
                           const RegistrationRecord* record, std::uint32_t key, std::uint32_t epoch,
                           const std::function<bool()>& stopping, bool pump)
{
    DriverState& state = driverState();
    const auto start = std::chrono::steady_clock::now();
    // The scan can no longer run: the sequencer is idle, or serves another record while this
    // one is neither current nor queued. Every ending of a scan serves the queued records, so
    // this only bounds the wait should one be missed.
    const auto stranded = [&] {
        return !state.sequencerRunning || (state.current != record && (record->flags & 3) == 0);
    };
    const auto done = [&] {
        return !busy || recordWaitEpochLocked(state, record) != epoch || stopping() || stranded();
    };
    for (;;) {
        if (done()) {
            if (busy)
                return recordWaitEpochLocked(state, record) != epoch || stopping()
                           ? ScanWaitEnd::Cancelled
                           : ScanWaitEnd::Stranded;
            // End-of-scan processing clears the flag; the sequencer then steps off the record
            // (to a queued record, or idle), on another thread when the scan was served there.
            // Until it has, the same key's next scan would be refused as busy, so the wait
            // lasts until then, bounded should the sequencer stay.
            state.scanFinished.wait_for(lock, kSequencerLeavesBound, [&] {
                return !(state.sequencerRunning && state.current == record) ||
                       recordWaitEpochLocked(state, record) != epoch || stopping();
            });
            return ScanWaitEnd::Finished;
        }
        const RegistrationRecord* keyed = state.table.find(key);
        const bool trigger = keyed && keyed->triggerMode >= 2 && state.trigTimeoutMs > 0;
        const auto deadline = start + std::chrono::milliseconds(state.trigTimeoutMs);
        if (trigger && state.current == keyed && std::chrono::steady_clock::now() >= deadline) {
            // The trigger did not come in time: give the scan up as the watchdog does (its
            // caller reports the failure), and serve the queued records.
            RegistrationRecord* scanning = state.current;
            state.acquisitionStatus = kStatusTimedOut;
            ++state.channelEpoch;
            ++state.watchdogExpiries;
            if (scanning->instanceKey == kDoScanKey)
                scanning->window = VYK_HARDWARE_TIMEOUT;
            scanning->continuous = 0;
            state.currentChannel = -1;
            clearScanBusyLocked(state);
            PendingPosts posts;
            leaveScanLocked(state, scanning, posts);
            lock.unlock();
            posts.postAll();
            lock.lock();
            return ScanWaitEnd::TriggerTimedOut;
        }
        if (pump) {
            state.scanFinished.wait_for(lock, std::chrono::milliseconds(20), done);
            if (done())
                continue; // nothing is dispatched once the scan has ended
            lock.unlock();
            PumpMessages();
            lock.lock();
        } else if (trigger) {
            state.scanFinished.wait_until(
                lock, std::min(deadline, std::chrono::steady_clock::now() + kStrandedCheck), done);
        } else {
            state.scanFinished.wait_for(lock, kStrandedCheck, done);
        }
    }
}

AcquisitionWorker& acquisitionWorker()
{
    static AcquisitionWorker worker;
    return worker;
}

namespace {
// Made when the library is loaded, so that it is destroyed only after the detach that runs
// at unload or exit (exit handlers run in the reverse order of their registration).
[[maybe_unused]] const bool g_workerMadeAtLoad = (acquisitionWorker(), true);
} // namespace

AcquisitionWorker::~AcquisitionWorker()
{
    // The detach has joined every thread already; a library that never started has none.
    // Should one be left, it is stopped and joined here rather than left to run on.
    std::vector<Retired> threads;
    {
        std::lock_guard lock(m_mutex);
        threads = takeThreadsLocked();
    }
    for (Retired& retired : threads) {
        endLoop(*retired.shared);
        retired.thread.join();
    }
}

namespace {

// The device changes in progress: how deep, on which thread.
struct DeviceChanges
{
    std::mutex mutex;
    std::condition_variable ended;
    int depth = 0;
    std::thread::id owner;
};

DeviceChanges& deviceChanges()
{
    static DeviceChanges changes;
    return changes;
}

// A change shows no more than the driver's boxes; past this the waiter goes on regardless
// (its scan may then fail, and the next one recovers).
constexpr auto kDeviceChangeWait = std::chrono::seconds(10);

// Waits until no other thread's device change is in progress; the lock stays held.
bool waitForOtherDeviceChanges(DeviceChanges& changes, std::unique_lock<std::mutex>& lock)
{
    const auto self = std::this_thread::get_id();
    return changes.ended.wait_for(lock, kDeviceChangeWait,
                                  [&] { return changes.depth == 0 || changes.owner == self; });
}

} // namespace

DeviceChange::DeviceChange()
{
    DeviceChanges& changes = deviceChanges();
    {
        std::unique_lock lock(changes.mutex);
        if (waitForOtherDeviceChanges(changes, lock)) {
            ++changes.depth;
            changes.owner = std::this_thread::get_id();
            m_owned = true;
        }
    }
    int boundMs = 1000;
    DriverState& state = driverState();
    {
        std::lock_guard lock(state.mutex);
        boundMs = std::max(boundMs, 8 * state.appliedPeriodMs);
        // A no-hardware exposure ends at once for the change, as for a new time, so closing
        // a window or pushing a configuration never waits out a long exposure.
        ++state.deviceChanges;
        m_counted = true;
    }
    state.scanFinished.notify_all();
    acquisitionWorker().stopAfterHandedOverScan(boundMs);
}

DeviceChange::~DeviceChange()
{
    if (m_counted) {
        DriverState& state = driverState();
        std::lock_guard lock(state.mutex);
        --state.deviceChanges;
        // Before any scan waiting for the change may start.
        markTimingForReapplyLocked(state);
    }
    if (!m_owned)
        return;
    DeviceChanges& changes = deviceChanges();
    std::lock_guard lock(changes.mutex);
    if (--changes.depth == 0) {
        changes.owner = std::thread::id();
        changes.ended.notify_all();
    }
}

void cancelWaits()
{
    DriverState& state = driverState();
    {
        std::lock_guard lock(state.mutex);
        ++state.cancelEpoch;
        ++state.cancelAllEpoch;
    }
    state.scanFinished.notify_all();
}

void cancelRecordWaitsLocked(DriverState& state, const RegistrationRecord* record)
{
    if (!record)
        return;
    ++state.recordCancelEpochs[record];
    if (record == state.current)
        ++state.cancelEpoch;
}

void cancelWaitsFor(std::uint32_t key)
{
    DriverState& state = driverState();
    {
        std::lock_guard lock(state.mutex);
        if (key != 0)
            cancelRecordWaitsLocked(state, state.table.find(key));
    }
    // Every waiter asks again (one may also end on a condition of its own).
    state.scanFinished.notify_all();
}

std::uint32_t recordWaitEpochLocked(const DriverState& state, const RegistrationRecord* record)
{
    const auto it = state.recordCancelEpochs.find(record);
    return state.cancelAllEpoch + (it == state.recordCancelEpochs.end() ? 0u : it->second);
}

void AcquisitionWorker::run(std::uint32_t key, std::shared_ptr<Shared> shared)
{
    t_workerThread = true;
    try {
        prepareWorkerThread();
    } catch (...) {
        // What could not be made now is made on first use instead.
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->prepared = true;
    }
    shared->changed.notify_all();
    try {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->go || !shared->run; });
            if (!shared->run) {
                // A scan handed over but stopped before it began was reported by the stop
                // (stopLocked); one left at the library's unload is not reported at all.
                shared->go = false;
                break;
            }
            shared->go = false;
            shared->scanning = true;
            const std::uint32_t stops = shared->stops;
            // A stop for a device change waits for the scan to be taken.
            shared->changed.notify_all();
            lock.unlock();
            setBusy(shared->owned, 1);
            bool found = false;
            {
                // The scan's messages go out once the scan has wholly ended and the busy
                // word is clear: a client that starts its next scan from a message must
                // not find the worker still busy with this one.
                HeldPosts held;
                found = scanOnce(key, stops, [&] {
                    // Read without the block's mutex: a stop also advances the epoch, which
                    // wakes the wait that asks.
                    return !shared->owned.load(std::memory_order_acquire);
                });
                setBusy(shared->owned, 0);
            }
            lock.lock();
            shared->scanning = false;
            shared->changed.notify_all();
            if (!found) {
                shared->run = false;
                break;
            }
        }
        shared->ended = true;
    } catch (...) {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
    }
    setBusy(shared->owned, 0);
    shared->changed.notify_all();
}

void AcquisitionWorker::endLoop(Shared& shared)
{
    {
        std::lock_guard inner(shared.mutex);
        shared.run = false;
    }
    shared.changed.notify_all();
}

std::vector<AcquisitionWorker::Retired> AcquisitionWorker::takeThreadsLocked()
{
    std::vector<Retired> threads = std::move(m_abandoned);
    m_abandoned.clear();
    if (m_shared) {
        threads.push_back({std::move(m_thread), std::move(m_shared)});
        m_shared.reset();
        m_key = 0;
    }
    return threads;
}

void AcquisitionWorker::reapAbandonedLocked()
{
    for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
        bool ended = false;
        {
            std::lock_guard inner(it->shared->mutex);
            ended = it->shared->ended;
        }
        if (ended) {
            it->thread.join();
            it = m_abandoned.erase(it);
        } else {
            ++it;
        }
    }
}

std::intptr_t AcquisitionWorker::handOver(std::uint32_t key, int boundMs, std::uint32_t stops)
{
    {
        // No scan starts while another thread closes or re-opens the device.
        DeviceChanges& changes = deviceChanges();
        std::unique_lock lock(changes.mutex);
        waitForOtherDeviceChanges(changes, lock);
    }
    std::lock_guard lock(m_mutex);
    if (m_detaching)
        return 0;
    reapAbandonedLocked();
    if (m_shared && key != m_key) {
        // Another client's worker: stop it within its bound, then start one for this key.
        stopLocked(m_boundMs);
    }
    m_boundMs = boundMs;
    if (m_shared) {
        // The block is let go only after its lock: the guard must not outlive the mutex.
        bool ended = false;
        {
            std::lock_guard inner(m_shared->mutex);
            ended = m_shared->ended;
        }
        if (ended) {
            m_thread.join();
            m_shared.reset();
        }
    }
    if (!m_shared) {
        auto shared = std::make_shared<Shared>();
        try {
            m_thread = std::thread(&AcquisitionWorker::run, this, key, shared);
        } catch (const std::system_error&) {
            return 0;
        }
        // High priority where the process may have it; ordinary priority otherwise.
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(m_thread.native_handle(), SCHED_FIFO, &param);
        {
            // Until its thread-locals exist, an unload could not join the thread.
            std::unique_lock inner(shared->mutex);
            shared->changed.wait(inner, [&] { return shared->prepared; });
        }
        m_shared = std::move(shared);
        m_key = key;
        m_handle = ++g_handleCounter;
    }
    g_busy.store(1, std::memory_order_release);
    {
        std::lock_guard inner(m_shared->mutex);
        m_shared->run = true;
        m_shared->go = true;
        m_shared->stops = stops;
    }
    m_shared->changed.notify_all();
    return m_handle;
}

bool AcquisitionWorker::waitIdle(int boundMs)
{
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(m_mutex);
        shared = m_shared;
    }
    if (!shared)
        return true;
    std::unique_lock inner(shared->mutex);
    return shared->changed.wait_for(
        inner, std::chrono::milliseconds(boundMs < 1 ? 1 : boundMs),
        [&] { return (!shared->go && !shared->scanning) || shared->ended; });
}

bool AcquisitionWorker::stopLocked(int boundMs)
{
    if (!m_shared)
        return true;
    std::shared_ptr<Shared> shared = m_shared;
    bool dropped = false;
    {
        std::lock_guard inner(shared->mutex);
        shared->run = false;
        // A scan handed over that the thread has not taken will never run (the thread
        // leaves its loop first): it ends here, reported as failed, whether the thread then
        // ends within the bound or is abandoned, so its client always gets its message.
        dropped = shared->go;
        shared->go = false;
    }
    shared->changed.notify_all();
    if (dropped)
        reportFailedScan(m_key);
    // Its scan's waits end; another client's scan runs on.
    cancelWaitsFor(m_key);
    bool ended = false;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Asked from the worker's own scan (a client call made while it scans): it leaves
        // its loop after this scan; it cannot wait for itself.
        return false;
    }
    {
        std::unique_lock inner(shared->mutex);
        ended =
            shared->changed.wait_for(inner, std::chrono::milliseconds(boundMs < 1 ? 1 : boundMs),
                                     [&] { return shared->ended; });
    }
    if (ended) {
        m_thread.join();
    } else {
        // Left to end on its own: it no longer owns the busy word, and the library's
        // detach joins it before anything it uses is freed.
        debugLog("Abandoning the acquisition thread in SingleScan_Thread\n");
        shared->owned.store(false, std::memory_order_release);
        m_abandoned.push_back({std::move(m_thread), shared});
        cancelWaitsFor(m_key);
    }
    m_shared.reset();
    m_key = 0;
    g_busy.store(0, std::memory_order_release);
    return ended;
}

bool AcquisitionWorker::stop(int boundMs)
{
    std::lock_guard lock(m_mutex);
    return stopLocked(boundMs);
}

bool AcquisitionWorker::stopAfterHandedOverScan(int boundMs)
{
    std::lock_guard lock(m_mutex);
    if (m_shared && m_thread.get_id() != std::this_thread::get_id()) {
        // m_mutex keeps any other hand-over out until the stop.
        std::unique_lock inner(m_shared->mutex);
        m_shared->changed.wait_for(inner, std::chrono::milliseconds(boundMs < 1 ? 1 : boundMs),
                                   [&] { return !m_shared->go || m_shared->ended; });
    }
    return stopLocked(boundMs);
}

void AcquisitionWorker::stopForDetach(int warnAfterMs)
{
    std::vector<Retired> threads;
    {
        std::lock_guard lock(m_mutex);
        m_detaching = true;
        threads = takeThreadsLocked();
    }
    g_busy.store(0, std::memory_order_release);
    for (Retired& retired : threads) {
        retired.shared->owned.store(false, std::memory_order_release);
        endLoop(*retired.shared);
    }
    cancelWaits();
    // Every wait of a scan ends on the detach, so the threads end promptly; they are
    // joined whatever it takes, because the library's code and state go away next.
    for (Retired& retired : threads) {
        if (retired.thread.get_id() == std::this_thread::get_id()) {
            retired.thread.detach(); // a detach run from the worker itself (exit in a scan)
            continue;
        }
        bool ended = false;
        {
            std::unique_lock inner(retired.shared->mutex);
            ended = retired.shared->changed.wait_for(
                inner, std::chrono::milliseconds(warnAfterMs < 1 ? 1 : warnAfterMs),
                [&] { return retired.shared->ended; });
        }
        if (!ended)
            debugLog("Waiting for the acquisition thread to end\n");
        retired.thread.join();
    }
}

void AcquisitionWorker::reset()
{
    std::lock_guard lock(m_mutex);
    m_detaching = false;
}

int AcquisitionWorker::busy() const
{
    return g_busy.load(std::memory_order_acquire);
}

bool AcquisitionWorker::onWorkerThread()
{
    return t_workerThread;
}

std::uint32_t AcquisitionWorker::key() const
{
    std::lock_guard lock(m_mutex);
    return m_key;
}

bool AcquisitionWorker::exists() const
{
    std::lock_guard lock(m_mutex);
    return m_shared != nullptr;
}

} // namespace driver::core
