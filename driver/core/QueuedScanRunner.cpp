#include "driver/core/QueuedScanRunner.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/Sequencer.h"

#include <system_error>

namespace driver::core {

QueuedScanRunner& queuedScanRunner()
{
    static QueuedScanRunner runner;
    return runner;
}

namespace {
// Made when the library is loaded, so that it is destroyed only after the detach that runs
// at unload or exit (exit handlers run in the reverse order of their registration).
[[maybe_unused]] const bool g_runnerMadeAtLoad = (queuedScanRunner(), true);
} // namespace

QueuedScanRunner::~QueuedScanRunner()
{
    // The detach has joined the thread already; should one be left, it is ended here rather
    // than left to run on.
    stopForDetach();
}

bool QueuedScanRunner::handOff(RegistrationRecord* record)
{
    std::unique_lock lock(m_mutex);
    if (m_detaching)
        return false;
    if (!m_thread.joinable()) {
        m_stopping = false;
        m_prepared = false;
        try {
            m_thread = std::thread(&QueuedScanRunner::run, this);
        } catch (const std::system_error&) {
            return false;
        }
        // Until its thread-locals exist, an unload could not join the thread.
        m_changed.wait(lock, [&] { return m_prepared; });
    }
    m_pending.push_back(record);
    m_changed.notify_all();
    return true;
}

bool QueuedScanRunner::isRunnerThread() const
{
    return m_id.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void QueuedScanRunner::run()
{
    m_id.store(std::this_thread::get_id(), std::memory_order_release);
    try {
        prepareWorkerThread();
    } catch (...) {
        // What could not be made now is made on first use instead.
    }
    std::unique_lock lock(m_mutex);
    m_prepared = true;
    m_changed.notify_all();
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
        if (m_stopping)
            break;
        RegistrationRecord* record = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        try {
            // What the sequencer does on the thread that ended the last scan: the queued
            // record's timing, then its scan from the first channel.
            ApplyTimingIfChanged(record);
            runSequencer();
        } catch (...) {
            // The scan is lost; the sequencer's state is left as its failure left it.
        }
        lock.lock();
    }
    m_pending.clear();
}

void QueuedScanRunner::stopForDetach()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_detaching = true;
        m_stopping = true;
        thread = std::move(m_thread);
    }
    m_changed.notify_all();
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // a detach run from the runner's own scan (exit in a scan)
    else
        thread.join();
    m_id.store(std::thread::id(), std::memory_order_release);
}

void QueuedScanRunner::reset()
{
    std::lock_guard lock(m_mutex);
    m_detaching = false;
}

} // namespace driver::core
