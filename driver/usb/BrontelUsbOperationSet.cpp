/*
 * Builds the Istrel and Lemmik operation sets for Brontel USB spectrometers and registers both
 * under their own names when the library loads. A channel starts through the shared USB
 * acquisition, using a channel model whose prepare step selects the converter input and the
 * trigger mode. Timing goes through ResetAndApplyTiming, which re-opens the device when a reinit
 * was requested and then sends the integration time and the flash delay. The two sets differ in
 * the minimum integration time, when the trigger is armed, the settle wait, an extra setup command
 * at open, and the end-of-scan step. Both sets share the cached last flash delay and the data
 * validity.
 */
#include "driver/usb/BrontelUsbOperationSet.h"

#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/EndOfScan.h"
#include "driver/core/OperationSetSelector.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"
#include "driver/usb/BrontelUsbProtocol.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "driver/usb/UsbChannelAcquisition.h"
#include "driver/usb/UsbDeviceOpen.h"
#include "driver/usb/UsbModelIds.h"
#include "driver/usb/UsbTransport.h"

#include <algorithm>
#include <atomic>

namespace driver::usb {
namespace {

using core::DriverState;
using core::driverState;

// Integration limits used by the clamp in brontelProgramFrequency; a request of 70000 ms is sent
// as 64000, which still fits the record's 16-bit field.
constexpr int kBrontelMaxIntegrationMs = 64000;
constexpr int kIstrelMinIntegrationMs = 3;
// A request of 10 ms becomes 35 ms on the Lemmik set but stays 10 ms on the Istrel set.
constexpr int kLemmikMinIntegrationMs = 35;
// The flash delay travels as a single byte of the command, so larger record values are cut down to
// this.
constexpr int kMaxFlashDelay = 255;
constexpr const char* kBrontelDsfFailure = "BULK_WRITE failed in\nBulkWriteDSFTarget()";

// -1 matches no delay in 0..255, so the next ProgramIntegration always sends; it is set back to -1
// on reinit and on reset.
std::atomic<int> g_brontelLastFlashDelay{-1};

UsbValidity& brontelValidity()
{
    static UsbValidity instance;
    return instance;
}

// Made at load, so destroyed only after the library's detach at unload or exit.
[[maybe_unused]] const bool g_brontelValidityMadeAtLoad = (brontelValidity(), true);

// The converter input of a channel: SpectrometerType + 256 while interleaved
// multichannel mode is on, else the channel itself.
std::uint16_t inputFor(int channel)
{
    DriverState& state = driverState();
    std::lock_guard lock(state.mutex);
    // With interleaving on and a spectrometerType of 3, every channel selects input 259.
    if (state.multichannelMode == 1)
        return static_cast<std::uint16_t>(state.spectrometerType + 256);
    return static_cast<std::uint16_t>(channel);
}

UsbChannelModel brontelChannelModel(bool lemmik)
{
    UsbChannelModel model;
    model.acquires = [](int) { return true; };
    model.prepare = [lemmik](int channel, bool firstScan, int triggerMode) {
        sendCommand16(brontel::kInputChannel, inputFor(channel), kBrontelDsfFailure);
        // The Istrel set arms the trigger for every channel; the Lemmik set only before
        // the first scan of channel 0.
        const int trigger = !lemmik || (channel == 0 && firstScan) ? triggerMode : 0;
        sendCommand16(kTriggerMode, static_cast<std::uint16_t>(trigger), kBrontelDsfFailure);
        return trigger;
    };
    model.read = [](unsigned timeoutMs, const std::function<bool()>& cancel) {
        return ReadUsbSpectrum(timeoutMs, cancel);
    };
    model.pixels = [] { return unpackedPixels(); };
    return model;
}

int16_t brontelProgramFrequency(RegistrationRecord* record, bool lemmik)
{
    DriverState& state = driverState();
    int requested = 0;
    int divisor = 10;
    bool noDelay = false;
    {
        std::lock_guard lock(state.mutex);
        requested = record->integration;
        // The divisor is kept at 1 or more so the settle computations below never divide by zero.
        divisor = std::max(state.frequencyDivisor, 1);
        noDelay = state.noIntegrationTimeDelayMode != 0;
    }
    // The old time is read before setLastIntegrationSent so the settle wait can cover the change
    // from it.
    const int old = integrationToSettleFrom();
    const int clamped =
        std::clamp(requested, lemmik ? kLemmikMinIntegrationMs : kIstrelMinIntegrationMs,
                   kBrontelMaxIntegrationMs);
    {
        std::lock_guard lock(state.mutex);
        record->integration = static_cast<std::uint16_t>(clamped);
    }
    // Nothing is sent when the clamped time equals the last one sent and has settled, or while a
    // reinit is pending; the reset path then zeroes the last sent value so the time goes out after
    // the re-open.
    if ((clamped == lastIntegrationSent() && !integrationUnsettled()) || reinitRequested())
        return 0;
    {
        std::lock_guard lock(state.mutex);
        state.appliedPeriodMs = clamped;
    }
    sendCommand16(kIntegration, static_cast<std::uint16_t>(clamped), kBrontelDsfFailure);
    bool cut = false;
    if (!noDelay) {
        // The detector needs a few frames at the new time before its data settles. A stop
        // ends the wait; the time is then sent again at the next scan, which waits out this
        // settle.
        const int longer = std::max(old, clamped);
        // Integer division comes first: with old 100, clamped 40 and divisor 10 the wait is
        // 100/10*12 = 120 ms, and with a longer time of 35 it is 3*12 = 36 ms.
        const std::uint32_t waitMs = lemmik ? static_cast<std::uint32_t>(longer / divisor * 12)
                                            : integrationSettleMs(old, clamped, divisor);
        cut = core::WaitMillisecondsOfScan(static_cast<int>(waitMs), record);
    }
    setLastIntegrationSent(clamped, cut);
    return 0;
}

bool brontelOpenDevice(RegistrationRecord* record, bool lemmik)
{
    UsbOpenModel model;
    model.failureStatus = 12;
    model.caption = "Error Brontel-USB";
    model.memoryText = "Memory Allocation Error.  Unable to initialize Brontel-USB.";
    // Only a device reporting the configured Brontel product id is accepted; others get the "NOT
    // Brontel-USB" text.
    model.identify = [](int index, char* serial) {
        return identifyDevice(index, serial, brontelUsbProductId(), "NOT Brontel-USB");
    };
    if (!openUsbDeviceFor(record, model))
        return false;
    // After a successful open, the pipes are reset, the target is initialised and synced, and the
    // firmware is queried before any setting is sent.
    ResetUsbPipes();
    BulkWriteInitTarget();
    USB_SyncTargetDevice();
    QueryFirmwareVersion();
    if (lemmik)
        sendCommand16(brontel::kLemmikSetup, brontel::kLemmikSetupValue, kBrontelDsfFailure);
    return true;
}

int16_t brontelResetAndApplyTiming(RegistrationRecord* record, bool lemmik)
{
    {
        std::lock_guard lock(driverState().mutex);
        // The status is cleared first so that any status set by this call comes from the recheck
        // or the open.
        record->status = 0;
    }
    // A device lost earlier and present again is re-opened by this same call.
    UsbDeviceRecheck();
    if (reinitRequested()) {
        clearReinit();
        // The cached integration and flash delay are forgotten so that both are sent again to the
        // re-opened device.
        setLastIntegrationSent(0);
        g_brontelLastFlashDelay = -1;
        // On a failed open the timing stays marked dirty; openUsbDeviceFor has already set the
        // record's status.
        if (!brontelOpenDevice(record, lemmik))
            return 0;
    }
    if (lemmik)
        LemmikBrontelUSBProgramFrequency(record);
    else
        IstrelBrontelUSBProgramFrequency(record);
    BrontelUSBProgramIntegration(record);
    std::lock_guard lock(driverState().mutex);
    // The flag is cleared only after both the frequency and the flash delay have gone out.
    record->timingDirty = 0;
    return 0;
}

} // namespace

std::uint16_t brontelUsbProductId()
{
    return configuredProductId("BrontelUsbProductId", kDefaultBrontelUsbProductId);
}

void resetBrontelUsbState()
{
    g_brontelLastFlashDelay = -1;
    brontelValidity().reset();
    resetBrontelUsbDacState();
}

core::ChannelStart IstrelBrontelUSBStartChannel(RegistrationRecord* record)
{
    // The model is built once, on the first call, and reused by every later channel start.
    static const UsbChannelModel model = brontelChannelModel(false);
    return acquireUsbChannel(record, model, brontelValidity());
}

core::ChannelStart LemmikBrontelUSBStartChannel(RegistrationRecord* record)
{
    static const UsbChannelModel model = brontelChannelModel(true);
    return acquireUsbChannel(record, model, brontelValidity());
}

void BrontelUSBAdvanceSequencer()
{
    pauseBetweenChannels(false);
    core::runSequencer();
}

int16_t BrontelUSBProgramIntegration(RegistrationRecord* record)
{
    int flashDelay = 0;
    {
        std::lock_guard lock(driverState().mutex);
        if (record->flashDelay > kMaxFlashDelay)
            record->flashDelay = kMaxFlashDelay;
        // A negative delay is sent as 0 but left in the record as it was.
        flashDelay = std::max<int>(record->flashDelay, 0);
    }
    if (flashDelay == g_brontelLastFlashDelay.load())
        return 0;
    const std::array<std::uint8_t, 3> bytes{brontel::kFlashDelay,
                                            static_cast<std::uint8_t>(flashDelay), 0x00};
    // The cache is updated only after a successful write, so a failed send is tried again on the
    // next call.
    if (sendCommand(bytes, "BULK_WRITE failed in\nBulkWriteFDCTarget()"))
        g_brontelLastFlashDelay = flashDelay;
    return 0;
}

int16_t IstrelBrontelUSBProgramFrequency(RegistrationRecord* record)
{
    return brontelProgramFrequency(record, false);
}

int16_t LemmikBrontelUSBProgramFrequency(RegistrationRecord* record)
{
    return brontelProgramFrequency(record, true);
}

int16_t IstrelBrontelUSBResetAndApplyTiming(RegistrationRecord* record)
{
    return brontelResetAndApplyTiming(record, false);
}

int16_t LemmikBrontelUSBResetAndApplyTiming(RegistrationRecord* record)
{
    return brontelResetAndApplyTiming(record, true);
}

void BrontelUSBShutdownHardware()
{
    CloseUsbDevice();
}

int brontelUsbOpenOnDemand()
{
    int16_t (*resetAndApply)(RegistrationRecord*) = nullptr;
    {
        std::lock_guard lock(driverState().mutex);
        resetAndApply = driverState().ops.ResetAndApplyTiming;
    }
    // Any function other than the Lemmik reset, including null or another family's, falls back to
    // the Istrel reset.
    if (resetAndApply != LemmikBrontelUSBResetAndApplyTiming)
        resetAndApply = IstrelBrontelUSBResetAndApplyTiming;
    return openUsbDeviceOnDemand(resetAndApply);
}

core::OperationSet IstrelBrontelUSBOperationSet()
{
    core::OperationSet set;
    set.name = "IstrelBrontelUSBOperationSet";
    set.StartChannel = IstrelBrontelUSBStartChannel;
    set.ProgramIntegration = BrontelUSBProgramIntegration;
    set.ProgramFrequency = IstrelBrontelUSBProgramFrequency;
    set.ResetAndApplyTiming = IstrelBrontelUSBResetAndApplyTiming;
    set.AdvanceSequencer = BrontelUSBAdvanceSequencer;
    set.EndOfScan = core::EndOfScanIstrel;
    set.ShutdownHardware = BrontelUSBShutdownHardware;
    return set;
}

core::OperationSet LemmikBrontelUSBOperationSet()
{
    // The Lemmik set starts as a copy of the Istrel set, so it shares ProgramIntegration,
    // AdvanceSequencer and ShutdownHardware.
    core::OperationSet set = IstrelBrontelUSBOperationSet();
    set.name = "LemmikBrontelUSBOperationSet";
    set.StartChannel = LemmikBrontelUSBStartChannel;
    set.ProgramFrequency = LemmikBrontelUSBProgramFrequency;
    set.ResetAndApplyTiming = LemmikBrontelUSBResetAndApplyTiming;
    set.EndOfScan = core::EndOfScanLemmik;
    return set;
}

void registerBrontelUsbOperationSets()
{
    core::registerOperationSet("IstrelBrontelUSBOperationSet", IstrelBrontelUSBOperationSet());
    core::registerOperationSet("LemmikBrontelUSBOperationSet", LemmikBrontelUSBOperationSet());
}

namespace {
// The sets are available from library load on; registering touches no device.
const bool g_brontelRegistered = (registerBrontelUsbOperationSets(), true);
} // namespace

} // namespace driver::usb
