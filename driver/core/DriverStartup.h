#pragma once

#include "driver/core/DriverMessages.h"

#include <cstdint>

namespace driver::core {

// Brings the state to that of a freshly started library: registration table of 8 cleared
// records, buffers, current channel -1, the 1 ms timer period (or no timers), start-up
// flags 0x14. With `readConfiguration` it then reads "VYKDRV.INI" and connects the
// configured hardware, or runs the set-up dialog when the file is not marked initialised:
// that is what the first export call does. Tests call it without for a bare start.
void attachDriver(bool readConfiguration = false);

// Whether the calling thread is starting the library (its first export call).
bool driverStartingOnThisThread();

// Stops the worker thread (joined, or abandoned after its bound), leaves the hardware
// quiet, switches multichannel mode off, writes "VYKDRV.INI", disconnects, kills a pending
// watchdog and ends the timer period. Runs at unload and at process exit; a later export
// call starts the library again.
void detachDriver();

// Connects the configured hardware; selects the operation set first. A/D type none gives
// the synthetic channel; types whose back-end is not built connect nothing.
int16_t ConnectHardware();
void DisconnectHardware();

// A scan start while the configured USB device (any EZ-USB family or the Pellar) is not
// connected because its connection found none (gone at the start or at a push, or its
// opens refused): waits until a look for it is due (paced as the looks for a lost device,
// at least the scan period of the key's record), looks for it quietly and connects it when
// it is there. True when the hardware is connected now; false at once for other states.
// Any thread, without the scheduler mutex held.
bool reconnectLostUsbDevice(std::uint32_t key);

// A scan start refused because the start-up is incomplete: the "Initialization incomplete"
// message. While the library is not set up, that message asks for the set-up first, whose
// dialog lists the attached devices; such refusals are paced as the looks for a lost device
// are (the key's VYK_Stop or VYK_UnRegister, a device change or the detach end the wait, and
// the refusal then says nothing). Any thread, without the scheduler mutex held.
void refuseIncompleteScan(std::uint32_t key);

// Stores the types (3 and 5 as the serial A/D), the IRQ when 1 to 15 and the base address
// when its low four bits are 0, then connects; all four 0 runs the set-up dialog first.
int16_t configure(std::int16_t spectrometerType, std::int16_t adcType, std::int16_t irq,
                  std::int16_t baseAddress);

// The dialog step: runs the set-up dialog when `show` (Cancel: 2), then connects unless a
// board is already connected on the configured IRQ, and marks the library configured. `ask`
// says who wants the dialog (see runSetupDialog).
int16_t ShowSetupDialog(bool show, SetupAsk ask = SetupAsk::ByDriver);

} // namespace driver::core
