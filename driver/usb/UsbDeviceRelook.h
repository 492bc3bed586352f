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
// scheduler mutex held; the waits run on the driver's injected clock and end early on VYK_Stop,
// VYK_UnRegister, a device change and the library's detach.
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
// out its scan period (waitOutScanPeriod) before it reports the failure.
std::optional<UsbBusLook> waitForUsbRelook();

// The scan period a record asks for: integration time (ms) x scans to average x enabled
// channels, at least 1 ms. Call with the scheduler mutex held.
int scanPeriodMsLocked(const RegistrationRecord& record);

// Waits until `periodMs` have passed on the driver clock since `startMs` (cancellable).
void waitOutScanPeriod(std::uint32_t startMs, int periodMs);

} // namespace driver::usb
