#include "driver/usb/UsbDeviceOpen.h"

#include "driver/core/DriverMessages.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbTransport.h"

#include <cstdio>
#include <string>

namespace driver::usb {
namespace {

constexpr int kMaxIdentifyIndex = 127;

// `tell`: the box is shown (the first failure of a loss; later looks fail quietly).
void failOpen(RegistrationRecord* record, const UsbOpenModel& model, const char* text,
              const char* caption, bool tell)
{
    {
        std::lock_guard lock(core::driverState().mutex);
        record->status = model.failureStatus;
    }
    setDeviceOk(false);
    RequestHardwareReinit();
    markUsbDeviceLost();
    if (tell)
        core::showDriverBox(text, caption, core::kMbTaskModal | core::kMbIconError, core::kIdOk);
}

} // namespace

bool openUsbDeviceFor(RegistrationRecord* record, const UsbOpenModel& model)
{
    // A device that stays away is looked for at a bounded pace, and a box tells of a missing
    // device once: not again while it stays lost, nor for a device that was open and went
    // away (its scans report that, by 0x4C8 and 0x466).
    const bool tell = !usbDeviceLost() && deviceHandle() == kNoHandle;
    // The look's walks (the serial's, or the models') and the open list the bus once.
    const auto look = waitForUsbRelook();
    if (!look) {
        failOpen(record, model, "", "", false);
        return false;
    }
    CloseUsbDevice();
    std::string serial = configuredSerial();
    StoreCurrentUSBSerialNumber(serial.c_str());
    clearReinit();
    int index = -1;
    if (!serial.empty()) {
        index = FindEzusbDeviceBySerial(serial);
    } else {
        const int end = usbDeviceIndexEnd(kMaxIdentifyIndex);
        for (int i = 0; i < end && index < 0; ++i) {
            char found[16] = {};
            if (model.identify && model.identify(i, found) == 1) {
                index = i;
                StoreCurrentUSBSerialNumber(found);
                clearReinit();
            }
        }
    }
    if (index < 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Unable To find Device with Serial: %s.", serial.c_str());
        failOpen(record, model, text, model.caption, tell);
        return false;
    }
    if (!OpenUsbDevice(index)) {
        char text[96];
        std::snprintf(text, sizeof text, "Error Opening USB Device: %s",
                      devicePathFor(index).c_str());
        failOpen(record, model, text, "USB Warning", tell);
        return false;
    }
    setDeviceOk(true);
    if (AllocateUsbBuffers() != 0) {
        CloseUsbDevice();
        failOpen(record, model, model.memoryText, model.caption, tell);
        return false;
    }
    return true;
}

int openUsbDeviceOnDemand(int16_t (*resetAndApplyTiming)(RegistrationRecord* record))
{
    if (deviceOk() || deviceHandle() != kNoHandle)
        return 0;
    RegistrationRecord scratch{};
    scratch.channelEnables[0] = 1;
    scratch.integration = 100;
    scratch.flashDelay = 10;
    RequestHardwareReinit();
    resetAndApplyTiming(&scratch);
    return scratch.status;
}

} // namespace driver::usb
