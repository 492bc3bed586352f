#pragma once

#include "driver/include/vykdrv32.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace driver::core {

// The thread that serves a record queued by another thread once the scan in progress has
// ended. A scan call runs the sequencer on its caller's thread (a blocking scan, the worker,
// a client's VYK_SingleScan); were that thread to go on with a record another client queued,
// its call would last as long as that client's scan, continuous scanning included, and two
// such clients could end up waiting for each other. The sequencer hands such a record here
// instead, and the caller's call returns when its own scan has ended. A record queued by the
// thread running the sequencer is still served on that thread, unless it is a continuous scan
// asked from a message that thread's own scan pumped (its call would then never return).
//
// Made at load; its thread starts at the first hand-off and is joined by the library's
// detach (every scan ends at once on the detach). Any thread may call it.
class QueuedScanRunner
{
public:
    QueuedScanRunner() = default;
    ~QueuedScanRunner();
    QueuedScanRunner(const QueuedScanRunner&) = delete;
    QueuedScanRunner& operator=(const QueuedScanRunner&) = delete;

    // Applies the record's timing and runs the sequencer for it on the runner's thread. False
    // (nothing handed over) when the library is going away or no thread could be made: the
    // caller then serves the record itself.
    bool handOff(RegistrationRecord* record);
    // Whether the calling thread is the runner's.
    bool isRunnerThread() const;
    // The library is going away: no new hand-off is taken, and the thread is joined.
    void stopForDetach();
    // Lets hand-offs start again after a detach (the library was started again).
    void reset();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RegistrationRecord*> m_pending;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id{};
    bool m_prepared = false;
    bool m_stopping = false;
    bool m_detaching = false;
};

// The process-wide runner; destroyed at unload or exit, after the detach joined its thread.
QueuedScanRunner& queuedScanRunner();

} // namespace driver::core
