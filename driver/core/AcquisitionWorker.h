#pragma once

#include "driver/core/DriverState.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace driver::core {

// The thread that runs VYK_SingleScan for one client key at a time. Between scans it
// waits on a condition (never polls); a hand-over wakes it for the next scan. A key
// change, VYK_UnRegister, a USB device switch or the library's detach stops it
// cooperatively: the run flag clears, every wait it is in ends, and the stopper waits for
// it within a bound. A thread that has not ended by then is abandoned: it runs on without
// the busy word, and is kept to be joined later. The library's detach joins every thread,
// the current one and the abandoned ones, without a bound: the library's code and state
// must not go away under a running thread, and every wait of a scan ends on the detach.
// As that join runs inside dlclose, under the loader's lock, a worker makes its
// thread-locals (which take that lock) before the hand-over that created it returns.
//
// Every member may be called from any thread but the worker itself, except busy().
class AcquisitionWorker
{
public:
    // Hands a scan of `key` to the worker, creating it (or replacing it when it served
    // another key); `boundMs` bounds the wait for a replaced worker. `stops` is the record's
    // count of stops now (recordStopsLocked): a stop of it before the scan begins drops the
    // scan. Returns the worker's handle value (non-zero), or 0 when no thread could be created.
    std::intptr_t handOver(std::uint32_t key, int boundMs, std::uint32_t stops);
    // Waits, bounded, until the worker has no scan handed over that it has not yet taken or
    // finished (a scan dropped as it was taken counts as finished); false at the bound.
    bool waitIdle(int boundMs);

    AcquisitionWorker() = default;
    ~AcquisitionWorker();
    AcquisitionWorker(const AcquisitionWorker&) = delete;
    AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

    // Stops the worker and waits at most boundMs for it; true when it has ended (or none
    // existed).
    bool stop(int boundMs);
    // As stop(), but a scan already handed over is let begin first (within the bound), so
    // that it runs to its end instead of being given up before it started.
    bool stopAfterHandedOverScan(int boundMs);
    // The library is going away: no new worker starts, and every worker thread, the
    // current and any abandoned one, is stopped and joined (a note goes to the debug
    // output when that takes longer than warnAfterMs).
    void stopForDetach(int warnAfterMs);
    // Lets a worker start again after a detach (the library was started again).
    void reset();

    // The busy word: non-zero while the worker runs a scan or has been asked to.
    int busy() const;
    // Whether the calling thread is a worker thread (the current one or one abandoned).
    static bool onWorkerThread();
    // The key the worker serves, 0 when none.
    std::uint32_t key() const;
    // Whether a worker thread exists (running or waiting between scans).
    bool exists() const;

private:
    struct Shared;
    // A thread no longer current, with its control block.
    struct Retired
    {
        std::thread thread;
        std::shared_ptr<Shared> shared;
    };
    void run(std::uint32_t key, std::shared_ptr<Shared> shared);
    bool stopLocked(int boundMs);
    static void endLoop(Shared& shared);
    std::vector<Retired> takeThreadsLocked();
    void reapAbandonedLocked();

    mutable std::mutex m_mutex; // the critical section of the worker's handle and its stop
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::vector<Retired> m_abandoned; // stopped but not yet ended
    std::uint32_t m_key = 0;
    std::intptr_t m_handle = 0;
    int m_boundMs = 0;
    bool m_detaching = false;
};

// The process-wide worker; destroyed at unload or exit, after the detach joined its threads.
AcquisitionWorker& acquisitionWorker();

// A device being closed, re-opened or switched (a configuration push, another serial):
// while one lives, no scan of the worker runs on the device. Making it stops the worker (a
// scan handed over runs to its end first; the wait is bounded by 8 applied scan periods, at
// least one second), and hand-overs from other threads wait (bounded) until it is gone.
// Device changes of one thread nest; another thread's change waits for this one. As each
// ends, every registered record's timing is marked for application, so the next scan of any
// client re-opens the device and sends that client's timing.
class DeviceChange
{
public:
    DeviceChange();
    ~DeviceChange();
    DeviceChange(const DeviceChange&) = delete;
    DeviceChange& operator=(const DeviceChange&) = delete;

private:
    bool m_owned = false;
    bool m_counted = false;
};

// Makes the thread-locals a driver thread's calls use, so that a join from inside the
// library's unload never waits for the loader's lock. First thing on a driver thread.
void prepareWorkerThread();

// The library is going away: every wait of the library ends (the running scan's and every
// wait for a record's scan).
void cancelWaits();

// The record was stopped or released: the waits for its scan to end (a blocking call's, the
// worker's) end, and when it is the record being scanned, every wait of the running scan
// too. Another record's scan is not touched. Call with the mutex held; notify the state's
// scanFinished after releasing it.
void cancelRecordWaitsLocked(DriverState& state, const RegistrationRecord* record);
// cancelRecordWaitsLocked for the key's record, if any (takes the mutex and notifies).
void cancelWaitsFor(std::uint32_t key);
// The epoch a wait for the record's scan ends on: it moves when the record is stopped or
// released, or the library detaches. Call with the mutex held.
std::uint32_t recordWaitEpochLocked(const DriverState& state, const RegistrationRecord* record);

// How a wait for the end of a scan ended.
enum class ScanWaitEnd
{
    Finished,        // end-of-scan processing or the watchdog cleared the busy flag
    Cancelled,       // VYK_Stop, VYK_UnRegister, unloading, or the caller's stop
    TriggerTimedOut, // an external-trigger scan outlasted the trigger time-out
    Stranded,        // the scan can no longer run (the sequencer left it unserved)
};

// Waits while `busy` is set for the scan of `record` (key `key`), holding the scheduler mutex
// through `lock` between wake-ups; it ends early once recordWaitEpochLocked for the record
// differs from `epoch` or `stopping` holds, and as Stranded once the scan can no longer run
// (neither being scanned nor queued). A scan waiting for an external trigger (trigger
// mode 2 or 3) waits until the trigger comes, unless the trigger time-out
// (VYK_SetTrigTimeout) is above 0: then the scan is failed as a hardware time-out once that
// time has passed. `pump` pumps the calling thread's messages while waiting (the lock is
// released around it).
ScanWaitEnd waitForScanEnd(std::unique_lock<std::mutex>& lock, const bool& busy,
                           const RegistrationRecord* record, std::uint32_t key, std::uint32_t epoch,
                           const std::function<bool()>& stopping, bool pump);

} // namespace driver::core
