#pragma once

#include "driver/include/vykdrv32.h"
#include "driver/usb/UsbTransport.h"

#include <cstdint>
#include <optional>

// The pace of the scans of a USB device that is gone or cannot be opened (unplugged, a
// configuration push or a start while it could not be opened): the driver looks for it again
// at a bounded interval, each look listing the bus once, and a scan attempt that cannot reach
// it reports its failure no sooner than its scan period after it began, so a client that
// restarts at each failure does not spin. The looks are paced by the interval alone, not by
// the scan period: an attempt that failed has waited out its period already, so the scan
// restarted at its failure looks at once and finds a device that came back meanwhile. One USB
// device is in use at a time, so the state is process-wide. Any thread may call, without the
// scheduler mutex held; the waits run on the driver's injected clock and end early on VYK_Stop
// or VYK_UnRegister of the waiting record or of the one being scanned, on a device change and
// on the library's detach.
namespace driver::usb {

// The least time between two looks for a lost device.
inline constexpr std::uint32_t kRelookIntervalMs = 200;

// A scan or a connection could not reach the device: from now on the looks for it are paced
// (this failure counts as the last look).
void markUsbDeviceLost();
// The device delivered data, or a connection found it: the next look need not wait.
void markUsbDeviceFound();
bool usbDeviceLost();

// For a lost device, waits until the next look is due (kRelookIntervalMs after the last
// look), then counts the look as made. Returns at once while the device is not lost. The
// look: while the caller keeps it, its walks over the devices share one listing of the bus.
// Empty when the wait was cancelled: the caller gives up. A caller whose look failed waits
// out its scan period (waitOutScanPeriod) before it reports the failure. `record` is the
// record whose scan waits (null: the running scan's): its VYK_Stop or VYK_UnRegister ends the
// wait whether it is being scanned yet or not.
std::optional<UsbBusLook> waitForUsbRelook(const RegistrationRecord* record = nullptr);

// A scan refused because the library is not set up (its set-up dialog was cancelled, or
// nobody could show it) asks for the set-up again, and the dialog lists the attached devices:
// a client that restarts at each refusal would list the bus as fast as it can. The refusals
// are paced as the looks for a lost device are: waits until kRelookIntervalMs after the last
// refusal (the first one after the start goes at once), then counts this one. The look
// returned makes the refusal's walks over the devices share one listing of the bus. Empty when
// the wait was cancelled (as waitForUsbRelook's, `record` likewise), which gives its turn back,
// or when asked from a message that a refusal's wait of the calling thread pumps: the caller
// refuses at once without asking. VYK_ParamSet of a library not set up, which asks for the
// set-up too, is paced the same way.
std::optional<UsbBusLook> waitForNotSetUpRefusal(const RegistrationRecord* record = nullptr);
// The library starts: its first refusal goes at once.
void resetNotSetUpRefusals();

// The scan period a record asks for: integration time (ms) x scans to average x enabled
// channels, at least 1 ms. Call with the scheduler mutex held.
int scanPeriodMsLocked(const RegistrationRecord& record);

// Waits until `periodMs` have passed on the driver clock since `startMs` (cancellable as
// waitForUsbRelook, `record` likewise).
void waitOutScanPeriod(std::uint32_t startMs, int periodMs,
                       const RegistrationRecord* record = nullptr);

} // namespace driver::usb
