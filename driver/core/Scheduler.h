#pragma once

#include "driver/include/vykdrv32.h"

#include <cstdint>
#include <functional>

namespace driver::core {

struct DriverState;

// Starts a single or continuous scan for the key, or queues it while another record
// scans. Any thread.
int16_t startScan(std::uint32_t key, bool continuous);

// How often VYK_Stop has been asked for the record (null: 0). Call with the mutex held.
std::uint32_t recordStopsLocked(const DriverState& state, const RegistrationRecord* record);

// Begins a single scan of the key handed to another thread to run when the record's stops
// were counted `stopsAtHandOver`: a stop of the record since then (which found nothing of it
// running to end, and returned) drops it, and it begins nothing. Any thread.
int16_t startHandedScan(std::uint32_t key, std::uint32_t stopsAtHandOver);

// Ends continuous scanning of the key's record and its running scan (single or continuous)
// where it stands, and waits, bounded, until that scan has ended (never for another client's,
// nor when asked from a message the calling thread's own scan pumps).
int16_t stopScan(std::uint32_t key);

// Whether the calling thread is inside a scan start of its own (VYK_SingleScan or
// VYK_ContinuousScan that has not returned): a call it makes now comes from a message its own
// scan pumps. The Locked form is called with the mutex held.
bool scanRunsOnThisThread();
bool scanRunsOnThisThreadLocked(const DriverState& state);

// Sleeps ms mod 1000, then whole seconds, pumping the calling thread's messages before
// each sleep when the configuration asks for it. True only for a negative argument.
bool WaitMilliseconds(int ms);

// WaitMilliseconds that ends early once `stopLocked` (asked with the scheduler mutex held)
// is true; it is asked again whenever the state's scanFinished condition is notified, which
// VYK_Stop, VYK_UnRegister and the library's detach do. True when the wait ended on
// `stopLocked`. When it pumps, it dispatches the calling thread's messages as they come, not
// only between seconds. It ends by its deadline however long the messages it pumps take, so
// waits nested in its handlers do not add up.
bool WaitMillisecondsUnless(int ms, const std::function<bool()>& stopLocked);

// A wait of a scan, such as the settle of a new timing: WaitMillisecondsUnless that ends once
// the running scan is stopped, `record` (may be null) is released, or the library
// goes away. Ended so, the timing is applied again, settle and all, at the next scan. True
// when it ended early. Any thread.
bool WaitMillisecondsOfScan(int ms, const RegistrationRecord* record);

// Removes and dispatches every pending message of the calling thread.
void PumpMessages();

} // namespace driver::core
