/*
 * Maps each EZ-USB A/D type to the word used in its messages, the product id that identifies its
 * devices and a not-text passed to identifyDevice, then uses that map both to connect and to check
 * quietly whether a device can be found. Pellar is handed to the Pellar connection at each entry
 * point. Connecting first releases the current transport, then looks for the stored serial and
 * otherwise for the first device that identifies as the model. The chosen serial is kept in the
 * driver state with reopen set, so the device is opened at a later scan rather than here. The
 * driver-state mutex is held only around reads and writes of shared fields, never across device
 * searches.
 */
#include "driver/usb/UsbConnection.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverMessages.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/usb/BrontelUsbOperationSet.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "driver/usb/PellarConnection.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbModelIds.h"
#include "driver/usb/UsbTransport.h"
#include "driver/usb/XandelOperationSet.h"

#include <cstdio>
#include <optional>
#include <string>
#include <strings.h>

namespace driver::usb {
namespace {

using core::driverState;

void showUsbError(const std::string& text)
{
    core::showDriverBox(text.c_str(), "USB Error", core::kMbOk | core::kMbIconError, core::kIdOk);
}

// Keeps `serial` as the device to open at the next scan.
void keepSerial(const std::string& serial)
{
    // The state copies currentSerial() after the store, not the argument itself, so both hold the
    // same stored value.
    StoreCurrentUSBSerialNumber(serial.c_str());
    RequestHardwareReinit();
    std::lock_guard lock(driverState().mutex);
    driverState().usbSerialNumber = currentSerial();
    driverState().reopen = true;
}

// The word of a model's connection messages and the identification of its devices.
struct UsbModelConnection
{
    const char* word;
    std::uint16_t productId; // 0: no device of this configuration is identified
    // Passed to identifyDevice with the product id; empty for Pavik and Solvi.
    const char* notText;
};

std::optional<UsbModelConnection> modelConnection(std::uint16_t adcType)
{
    switch (adcType) {
    case VYK_ADC_PAVIK:
        return UsbModelConnection{
            "Pavik", configuredProductId("PavikProductId", kDefaultPavikProductId), ""};
    case VYK_ADC_SOLVI:
        return UsbModelConnection{
            "Solvi", configuredProductId("SolviProductId", kDefaultSolviProductId), ""};
    // BrontelUSB and Xandel.
    case VYK_ADC_BRONTELUSB:
        return UsbModelConnection{"Brontel-USB", brontelUsbProductId(), "NOT Brontel-USB"};
    case VYK_ADC_XANDEL: {
        std::uint16_t spectrometerType = 0;
        {
            std::lock_guard lock(driverState().mutex);
            spectrometerType = driverState().spectrometerType;
        }
        // A Xandel whose spectrometer is neither Wessor nor Velko gets product id 0, so no index
        // is searched and the connection fails with the "Unable to find any Velko" message.
        if (spectrometerType == VYK_SPEC_WESSOR)
            return UsbModelConnection{"Wessor", wessorProductId(), "NOT Wessor"};
        // The Xandel identifies only its two detectors.
        return UsbModelConnection{
            "Velko", spectrometerType == VYK_SPEC_VELKO ? velkoProductId() : std::uint16_t{0},
            "NOT Velko"};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

bool isUsbAdcType(std::uint16_t adcType)
{
    // Pellar system.
    if (adcType == VYK_ADC_PELLAR)
        return true;
    return modelConnection(adcType).has_value();
}

int16_t connectUsbHardware(std::uint16_t adcType)
{
    // Pellar system.
    if (adcType == VYK_ADC_PELLAR)
        return connectPellarHardware();
    const std::optional<UsbModelConnection> model = modelConnection(adcType);
    if (!model)
        return VYK_NOT_INITIALISED;
    const char* word = model->word;
    std::string serial;
    {
        std::lock_guard lock(driverState().mutex);
        driverState().usbType = true;
        serial = driverState().usbSerialNumber;
    }
    PavikSolviShutdownHardware();
    FreeUsbBuffers();
    CloseUsbDevice();

    // An empty serial skips the serial search and the first message, going straight to the scan
    // for the first device of the model.
    int index = serial.empty() ? -1 : FindEzusbDeviceBySerial(serial);
    if (index < 0) {
        if (!serial.empty()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Unable to find %s with the serial number '%s'.  Connecting to the "
                          "first available %s.",
                          word, serial.c_str(), word);
            showUsbError(text);
        }
        // A product id of 0 makes end 0: no index is tried, index stays -1 and the failure branch
        // below runs.
        const int end = model->productId != 0 ? usbDeviceIndexEnd() : 0;
        for (int i = 0; i < end && index < 0; ++i) {
            char found[16] = {};
            // The first index answering 1 wins, and the serial it wrote into found replaces the
            // configured one, so that device is the one kept.
            if (identifyDevice(i, found, model->productId, model->notText) == 1) {
                index = i;
                serial = found;
            }
        }
    }
    if (index < 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Unable to find any %s.  Check to see if the spectrometer is connected to "
                      "the USB port.",
                      word);
        showUsbError(text);
        // On failure no serial is kept and connectedMarker is cleared; the status is set to
        // stopped on both paths.
        markUsbDeviceLost();
        std::lock_guard lock(driverState().mutex);
        driverState().connectedMarker = 0;
        driverState().acquisitionStatus = core::kStatusStopped;
        return VYK_NOT_INITIALISED;
    }
    // The configured serial when it was found, else the scanned one, becomes current with reinit
    // requested.
    keepSerial(serial);
    markUsbDeviceFound();
    std::lock_guard lock(driverState().mutex);
    driverState().connectedMarker = 1;
    driverState().startupFlags |= core::kStartupInterruptHandler;
    driverState().acquisitionStatus = core::kStatusStopped;
    return VYK_SUCCESS;
}

int setCurrentUsbSerialNumber(const char* serial)
{
    if (!serial)
        return 0;
    std::uint16_t adcType = 0;
    {
        std::lock_guard lock(driverState().mutex);
        // A non-empty serial equal to the current one, ignoring case, returns 1 with no search or
        // reopen; an empty one falls through and returns 0 below unless the type is Pellar.
        if (*serial != '\0' && strcasecmp(serial, driverState().usbSerialNumber.c_str()) == 0)
            return 1;
        adcType = driverState().adcType;
    }
    // Pellar system.
    if (adcType == VYK_ADC_PELLAR)
        return setCurrentPellarSerialNumber(serial);
    std::string wanted(serial);
    if (wanted.empty() || FindEzusbDeviceBySerial(wanted) < 0)
        return 0;
    // No worker scan may run on the device about to close: the worker ends first (the next
    // threaded scan starts a new one). The operation set opens the chosen device at its next
    // scan.
    const core::DeviceChange change;
    PavikSolviShutdownHardware();
    keepSerial(wanted);
    markUsbDeviceFound();
    return 1;
}

bool usbDeviceFindable(std::uint16_t adcType)
{
    if (adcType == VYK_ADC_PELLAR)
        return pellarDeviceFindable();
    const std::optional<UsbModelConnection> model = modelConnection(adcType);
    if (!model)
        return false;
    std::string serial;
    {
        std::lock_guard lock(driverState().mutex);
        serial = driverState().usbSerialNumber;
    }
    // As the connection takes it: the configured serial, else the first device of the model.
    if (!serial.empty() && FindEzusbDeviceBySerial(serial) >= 0)
        return true;
    // The same search as connectUsbHardware, but with no box, no release of the transport and no
    // change to the state.
    const int end = model->productId != 0 ? usbDeviceIndexEnd() : 0;
    for (int i = 0; i < end; ++i) {
        char found[16] = {};
        if (identifyDevice(i, found, model->productId, model->notText) == 1)
            return true;
    }
    return false;
}

} // namespace driver::usb
