// The configuration exports: VYK_ConfigEx, the getters and setters of the configuration,
// VYK_GetIntegrationTime, VYK_GetDriverVersion and VYK_GetScanTimes.
#include "driver/core/DriverConfig.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/core/ExportGuard.h"
#include "driver/core/NoHardwareOperationSet.h"

#include <algorithm>
#include <cstring>

namespace driver::core {
namespace {

// Six zeros ask for the set-up dialog as a client's request, and its answer is the result; any
// other call stores a configuration and then also ends in ShowSetupDialog, with false.
int16_t configureEx(int16_t spectrometerType, int16_t adcType, int16_t irq, int16_t baseAddress,
                    int16_t serialPort, int16_t pciCardId)
{
    if (spectrometerType == 0 && adcType == 0 && irq == 0 && baseAddress == 0 && serialPort == 0 &&
        pciCardId == 0)
        return ShowSetupDialog(true, SetupAsk::ByClient);
    DriverState& state = driverState();
    {
        std::lock_guard lock(state.mutex);
        // Stored without a check, and before the early return below, so the spectrometer type
        // changes even when the open device is kept.
        state.spectrometerType = static_cast<std::uint16_t>(spectrometerType);
        const auto adc = static_cast<std::uint16_t>(adcType);
        // The Java-driven models keep their open device: no reconnection for the same type.
        if ((state.adcType == VYK_ADC_TREVAN || state.adcType == VYK_ADC_SOLVIPLUS ||
             state.adcType == VYK_ADC_ULMARADC) &&
            state.adcType == adc)
            return static_cast<int16_t>(adc);
        // ADC codes 3 and 5 are both stored as VYK_ADC_SERIAL: after VYK_ConfigEx(…, 5, …),
        // VYK_GetADCType answers VYK_ADC_SERIAL, not 5.
        state.adcType = adc == 3 || adc == 5 ? std::uint16_t{VYK_ADC_SERIAL} : adc;
        // A value out of range is ignored and the previous one kept; for example, an irq of 0 or
        // 16 leaves the old IRQ.
        if (irq >= 1 && irq <= 15)
            state.irq = irq;
        // Only a base address that is a multiple of 16 is taken: 0x300 and 0 pass, while 0x308
        // keeps the previous address.
        if ((baseAddress & 0xF) == 0)
            state.baseAddress = static_cast<std::uint16_t>(baseAddress);
        // The serial port must be 1 to 16, but the PCI card id below may be 0 to 15.
        if (serialPort >= 1 && serialPort <= 16)
            state.serialPort = serialPort;
        if (pciCardId >= 0 && pciCardId <= 15)
            state.pciCardId = pciCardId;
        // Every call that reaches here asks for a reopen, even one whose fields were all rejected.
        state.reopen = true;
    }
    // This runs after the lock's scope has closed, so the mutex is not held while the dialog runs.
    return ShowSetupDialog(false);
}

// Reads one field under the mutex inside guardExport, which is given a value-initialized Result (0
// for the integer types used here) as its fallback; the cast narrows the field to the export's
// type.
template <class Result, class Read> Result readState(const char* name, Read&& read)
{
    return guardExport<Result>(name, Result{}, [&] {
        DriverState& state = driverState();
        std::lock_guard lock(state.mutex);
        return static_cast<Result>(read(state));
    });
}

// The setter counterpart of readState: `write` runs under the mutex, inside guardExportVoid.
template <class Write> void writeState(const char* name, Write&& write)
{
    guardExportVoid(name, [&] {
        DriverState& state = driverState();
        std::lock_guard lock(state.mutex);
        write(state);
    });
}

// Returns 1 when a version was written, and 0 for a null buffer, a length of 0 or below, or an
// empty version text.
int16_t driverVersion(char* buffer, int32_t length)
{
    if (!buffer || length <= 0)
        return 0;
    // The whole buffer is zeroed first, so the copy below is always NUL-terminated, and a failed
    // lookup leaves an empty string.
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    const std::string version = libraryVersionText("FileVersion");
    if (version.empty())
        return 0;
    // At most length-1 characters are copied: with length 4 and the text "1.2.3", the buffer gets
    // "1.2" and the call answers 1.
    const std::size_t copy = std::min(version.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, version.data(), copy);
    return 1;
}

} // namespace
} // namespace driver::core

using driver::core::DriverState;
using driver::core::guardExport;
using driver::core::readState;
using driver::core::writeState;

VYK_API int16_t VYK_ConfigEx(int16_t spectrometerType, int16_t adcType, int16_t irq,
                             int16_t baseAddress, int16_t serialPort, int16_t pciCardId)
{
    // Whatever guardExport does with a failure inside, the fallback value given to it here is 0.
    return guardExport<int16_t>("VYK_ConfigEx", 0, [&] {
        return driver::core::configureEx(spectrometerType, adcType, irq, baseAddress, serialPort,
                                         pciCardId);
    });
}

VYK_API uint16_t VYK_GetSpectrometerType(void)
{
    return readState<uint16_t>("VYK_GetSpectrometerType",
                               [](DriverState& s) { return s.spectrometerType; });
}

VYK_API uint16_t VYK_GetADCType(void)
{
    return readState<uint16_t>("VYK_GetADCType", [](DriverState& s) { return s.adcType; });
}

VYK_API int16_t VYK_GetBaseAddress(void)
{
    return readState<int16_t>("VYK_GetBaseAddress", [](DriverState& s) { return s.baseAddress; });
}

VYK_API int16_t VYK_GetIRQ(void)
{
    return readState<int16_t>("VYK_GetIRQ", [](DriverState& s) { return s.irq; });
}

VYK_API int16_t VYK_GetSerialPort(void)
{
    return readState<int16_t>("VYK_GetSerialPort", [](DriverState& s) { return s.serialPort; });
}

VYK_API int16_t VYK_GetPCICardID(void)
{
    return readState<int16_t>("VYK_GetPCICardID", [](DriverState& s) { return s.pciCardId; });
}

VYK_API int16_t VYK_GetNIDAQCardID(void)
{
    return readState<int16_t>("VYK_GetNIDAQCardID", [](DriverState& s) { return s.daqCardId; });
}

VYK_API int32_t VYK_GetTrigTimeout(void)
{
    return readState<int32_t>("VYK_GetTrigTimeout", [](DriverState& s) { return s.trigTimeoutMs; });
}

VYK_API void VYK_SetTrigTimeout(int32_t timeoutMs)
{
    writeState("VYK_SetTrigTimeout", [&](DriverState& s) { s.trigTimeoutMs = timeoutMs; });
}

VYK_API void VYK_EnableDriverMessages(int16_t enable)
{
    writeState("VYK_EnableDriverMessages",
               [&](DriverState& s) { s.messagesEnabled = enable != 0; });
}

VYK_API void VYK_SetAutonullingEnabled(int16_t enable)
{
    writeState("VYK_SetAutonullingEnabled",
               [&](DriverState& s) { s.autonullingEnabled = enable != 0; });
}

VYK_API int16_t VYK_GetAutonullingEnabled(void)
{
    return readState<int16_t>("VYK_GetAutonullingEnabled",
                              [](DriverState& s) { return s.autonullingEnabled ? 1 : 0; });
}

VYK_API int16_t VYK_GetNumberOfPixels(void)
{
    return readState<int16_t>("VYK_GetNumberOfPixels", [](DriverState& s) {
        // The ULMARADC type always reports 1024, whatever pixelCount holds.
        return s.adcType == VYK_ADC_ULMARADC ? 1024 : s.pixelCount;
    });
}

VYK_API int32_t VYK_GetIntegrationTime(void)
{
    return readState<int32_t>("VYK_GetIntegrationTime", [](DriverState& s) {
        // The synthetic source has no converter clock: its exposure is the period itself.
        if (s.ops.StartChannel == driver::core::NoHardwareStartChannel)
            return static_cast<int32_t>(s.appliedPeriodMs);
        // Every other source derives the exposure from the spectrometer type, the ADC type and the
        // applied period.
        return driver::core::integrationTimeFor(s.spectrometerType, s.adcType, s.appliedPeriodMs);
    });
}

VYK_API int32_t VYK_GetMaximumScopeModeIntensity(void)
{
    return readState<int32_t>("VYK_GetMaximumScopeModeIntensity", [](DriverState& s) {
        return driver::core::maximumScopeModeIntensity(s.adcType);
    });
}

VYK_API int16_t VYK_GetDriverVersion(char* buffer, int32_t length)
{
    return guardExport<int16_t>("VYK_GetDriverVersion", 0,
                                [&] { return driver::core::driverVersion(buffer, length); });
}

VYK_API void VYK_GetScanTimes(uint32_t* times)
{
    // The caller's array must hold scanTimes.size() values, since the whole array is copied; a
    // null pointer makes the call do nothing.
    driver::core::guardExportVoid("VYK_GetScanTimes", [&] {
        if (!times)
            return;
        DriverState& state = driver::core::driverState();
        // Held so that the scan times are copied in one piece, not while another thread is
        // changing them.
        std::lock_guard lock(state.mutex);
        std::memcpy(times, state.scanTimes.data(), sizeof(uint32_t) * state.scanTimes.size());
    });
}
