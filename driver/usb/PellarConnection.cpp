/*
 * Connects the Pellar spectrometer over USB. The connection first tries the configured serial, and
 * failing that takes the first device index that identifies as a Pellar. It then marks the driver
 * state as connected, or as lost when no device answers. The same search backs a quiet check of
 * whether a device can be found, the re-open after a loss, and a switch to another serial. Each
 * path that takes a device goes through useDevice, which swaps the shared Pellar handle, closes
 * the old one and initialises the new one.
 */
#include "driver/usb/PellarConnection.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverMessages.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "driver/usb/PellarTransport.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbModelIds.h"

#include <cstdio>
#include <string>

namespace driver::usb {
namespace {

using core::driverState;

void pellarShowUsbError(const char* text)
{
    core::showDriverBox(text, "USB Error", core::kMbOk | core::kMbIconError, core::kIdOk);
}

// Makes `handle` the set's device: initialised, its information read, its integration
// time sent again at the next scan.
void useDevice(Handle handle)
{
    const Handle old = pellarHandle();
    setPellarHandle(handle);
    // The old handle is closed only when it differs, so re-taking the same handle never closes the
    // device just set.
    if (old != handle)
        ClosePellarDevice(old);
    setLastPellarIntegration(0);
    InitPellarDevice(handle);
}

void markConnected()
{
    markUsbDeviceFound();
    std::lock_guard lock(driverState().mutex);
    // reopen, the marker and a stopped status tell the core that hardware is connected but no scan
    // runs.
    driverState().reopen = true;
    driverState().connectedMarker = 1;
    driverState().startupFlags |= core::kStartupInterruptHandler;
    driverState().acquisitionStatus = core::kStatusStopped;
}

} // namespace

int identifyPellar(int index, char* text)
{
    return identifyDevice(index, text,
                          configuredProductId(kPellarProductIdKey, kDefaultPellarProductId),
                          "NOT Pellar");
}

int16_t connectPellarHardware()
{
    std::string serial;
    {
        std::lock_guard lock(driverState().mutex);
        driverState().usbType = true;
        serial = driverState().usbSerialNumber;
    }
    const Handle old = pellarHandle();
    setPellarHandle(kNoHandle);
    // The current handle is cleared and closed before any open, so a failed connection leaves no
    // device held.
    ClosePellarDevice(old);

    const Handle handle = OpenPellarBySerial(serial);
    if (handle != kNoHandle) {
        useDevice(handle);
        markConnected();
        return VYK_SUCCESS;
    }
    // With no serial configured, a failed open goes straight to the index scan without a message.
    if (!serial.empty()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Unable to find Pellar with the serial number '%s'.  Connecting to the "
                      "first available Pellar.",
                      serial.c_str());
        pellarShowUsbError(text);
    }
    const int end = usbDeviceIndexEnd();
    for (int index = 0; index < end; ++index) {
        // 16 bytes matches the bounded copy identifyDevice makes of the serial.
        char found[16] = {};
        if (identifyPellar(index, found) != 1)
            continue;
        const Handle identified = OpenPellarByIndex(index);
        if (identified == kNoHandle)
            continue;
        useDevice(identified);
        {
            std::lock_guard lock(driverState().mutex);
            // The serial of the device taken becomes the configured one, so later connections and
            // re-opens look for it.
            driverState().usbSerialNumber = found;
        }
        markConnected();
        return VYK_SUCCESS;
    }
    pellarShowUsbError(
        "Unable to find any Pellar.  Check to see if the spectrometer is connected to "
        "the USB port.");
    markUsbDeviceLost();
    std::lock_guard lock(driverState().mutex);
    driverState().connectedMarker = 0;
    driverState().acquisitionStatus = core::kStatusStopped;
    return VYK_NOT_INITIALISED;
}

namespace {

// The index of the Pellar the connection would take: the configured serial's, else the first
// that identifies as a Pellar; -1 when none. Quiet: nothing is transferred on a device that
// does not open.
int findConnectablePellar()
{
    std::string serial;
    {
        std::lock_guard lock(driverState().mutex);
        serial = driverState().usbSerialNumber;
    }
    int index = FindPellarBySerial(serial);
    // The index scan runs only when a configured serial is not found; with an empty serial the
    // result of FindPellarBySerial stands alone.
    const int end = index < 0 && !serial.empty() ? usbDeviceIndexEnd() : 0;
    for (int i = 0; i < end && index < 0; ++i) {
        char found[16] = {};
        if (identifyPellar(i, found) == 1)
            index = i;
    }
    return index;
}

} // namespace

bool pellarDeviceFindable()
{
    return findConnectablePellar() >= 0;
}

bool reopenLostPellar()
{
    const int index = findConnectablePellar();
    const Handle handle = index < 0 ? kNoHandle : OpenPellarByIndex(index);
    if (handle == kNoHandle) {
        // The lost handle is cleared and closed so later scans see kNoHandle and look again.
        const Handle old = pellarHandle();
        setPellarHandle(kNoHandle);
        ClosePellarDevice(old);
        return false;
    }
    useDevice(handle);
    return true;
}

int setCurrentPellarSerialNumber(const char* serial)
{
    // A null or empty serial changes nothing and returns 0.
    if (!serial || *serial == '\0')
        return 0;
    const std::string wanted(serial);
    const int index = FindPellarBySerial(wanted);
    if (index < 0)
        return 0;
    // No worker scan may run on the device about to close.
    const core::DeviceChange change;
    const Handle handle = OpenPellarByIndex(index);
    // When the open fails the current device stays in use.
    if (handle == kNoHandle)
        return 0;
    useDevice(handle);
    std::lock_guard lock(driverState().mutex);
    // At most 15 characters are kept, which fits the 16-byte serial buffers with their terminator.
    driverState().usbSerialNumber = wanted.substr(0, 15);
    driverState().reopen = true;
    return 1;
}

} // namespace driver::usb
