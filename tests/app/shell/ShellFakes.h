/*
 * Provides test doubles for the shell's spectrometer configuration. RecordingDriver implements
 * DriverApi by appending one text line per call to its public calls list, except the two calls
 * noted below, and it answers its getters from public fields that a test sets beforehand.
 * FakeConfigurationHost answers the host questions from public fields and hands out its own
 * RecordingDriver as the driver, so every driver call a configuration built on it makes ends up,
 * in order, in recorder.calls. Tests then compare that list with expected lines. Two callbacks let
 * a test act inside a call: setUpDialog answers the all-zero VYK_Config, and onCall runs after
 * each recorded line.
 */
#pragma once

#include "app/shell/DriverApi.h"
#include "app/shell/NumberText.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "driver/include/vykdrv32.h"

#include <functional>
#include <string>
#include <vector>

// Records every driver call as text, in order.
class RecordingDriver : public DriverApi
{
public:
    int16_t VYK_Config(uint16_t s, uint16_t a, uint16_t i, uint16_t b) override
    {
        // The call is recorded before the dialog callback runs, so the four-zero call shows up in
        // calls even when the callback then changes the driver fields.
        record(app::text::formatC("Config(%u,%u,%u,%u)", s, a, i, b));
        // Four zeros show the set-up dialog: nobody answers it unless a test plays it.
        if (s == 0 && a == 0 && i == 0 && b == 0)
            return setUpDialog ? setUpDialog() : int16_t{2};
        return 0;
    }
    int16_t VYK_ConfigEx(uint16_t s, uint16_t a, uint16_t i, uint16_t b, uint16_t port,
                         uint16_t pci) override
    {
        // This only records; the six values enter the line in argument order, which the tests'
        // expected ConfigEx strings mirror.
        record(app::text::formatC("ConfigEx(%u,%u,%u,%u,%u,%u)", s, a, i, b, port, pci));
        return 0;
    }
    void VYK_EnableSLCorrection(int16_t c, int16_t e) override
    {
        record(app::text::formatC("EnableSL(%d,%d)", c, e));
    }
    void VYK_EnableNLCorrection(int16_t c, int16_t e) override
    {
        record(app::text::formatC("EnableNL(%d,%d)", c, e));
    }
    void VYK_SetSLCoef(int16_t c, float v) override
    {
        record(app::text::formatC("SetSLCoef(%d,%g)", c, static_cast<double>(v)));
    }
    void VYK_SetNLCoefs(int16_t c, const float* v) override
    {
        // Only the first and eighth coefficients are shown, so v must point to at least eight
        // floats; all-zero coefficients print as "SetNLCoefs(c,0..0)" because %g prints zero as 0.
        record(app::text::formatC("SetNLCoefs(%d,%g..%g)", c, static_cast<double>(v[0]),
                                  static_cast<double>(v[7])));
    }
    void VYK_SetKaldrisBaudRate(uint16_t v) override
    {
        record(app::text::formatC("SetKaldrisBaudRate(%u)", v));
    }
    void VYK_SetKaldrisCompressedMode(uint16_t v) override
    {
        record(app::text::formatC("SetKaldrisCompressedMode(%u)", v));
    }
    void VYK_SetKaldrisPixelResolution(uint16_t v) override
    {
        record(app::text::formatC("SetKaldrisPixelResolution(%u)", v));
    }
    void VYK_EnableMultichannelSpectra(uint16_t v) override
    {
        record(app::text::formatC("EnableMultichannel(%u)", v));
    }
    void VYK_DisableMultichannelSpectra() override { record("DisableMultichannel"); }
    std::string VYK_GetCurrentUSBSerialNumber() override
    {
        record("GetCurrentUSBSerial");
        // Returns whatever currentSerial holds; VYK_SetCurrentUSBSerialNumber replaces it, so a
        // later get sees the serial last set.
        return currentSerial;
    }
    int16_t VYK_SetCurrentUSBSerialNumber(const std::string& serial) override
    {
        // Always answers 1 after storing the serial.
        record("SetCurrentUSBSerial(" + serial + ")");
        currentSerial = serial;
        return 1;
    }
    void VYK_SetLastUSBScanValid(int16_t v) override
    {
        record(app::text::formatC("SetLastUSBScanValid(%d)", v));
    }
    // Answers without recording, so no expected call list ever holds it; the threshold test sets
    // maximumIntensity to 65535 as the value a stored 14 becomes.
    uint32_t VYK_GetMaximumScopeModeIntensity() override { return maximumIntensity; }
    uint16_t VYK_GetSpectrometerType() override
    {
        record("GetSpectrometerType");
        return spectrometerType;
    }
    uint16_t VYK_GetADCType() override
    {
        record("GetADCType");
        return adcType;
    }
    uint16_t VYK_GetIRQ() override
    {
        record("GetIRQ");
        return irq;
    }
    uint32_t VYK_GetBaseAddress() override
    {
        record("GetBaseAddress");
        return baseAddress;
    }
    uint16_t VYK_GetPCICardID() override
    {
        record("GetPCICardID");
        return pciCardId;
    }
    uint16_t VYK_GetSerialPort() override
    {
        record("GetSerialPort");
        return serialPort;
    }
    int32_t VYK_GetIntegrationTime() override
    {
        record("GetIntegrationTime");
        return integrationTime;
    }
    int16_t VYK_Register(RegistrationRecord*) override
    {
        // The record passed in is ignored; a test sees only the line and registerResult.
        record("Register");
        return registerResult;
    }
    void VYK_UnRegister(uint32_t key) override
    {
        record(app::text::formatC("UnRegister(%u)", key));
    }
    int16_t VYK_ParamSet(RegistrationRecord* sent) override
    {
        // The window is taken from every non-null record, whether or not takesRecordTime is set,
        // and is stamped onto each scan started after it.
        record("ParamSet");
        if (sent != nullptr)
            paramSetWindow = sent->window;
        // As the driver does: the record's millisecond time is the time it runs with.
        if (takesRecordTime && sent != nullptr)
            integrationTime = sent->integration;
        return 0;
    }
    int16_t VYK_BufferEmpty(uint32_t key, int16_t channel) override
    {
        record(app::text::formatC("BufferEmpty(%u,%d)", key, channel));
        return 0;
    }
    int16_t VYK_StrobeEnable(int16_t enable) override
    {
        record(app::text::formatC("StrobeEnable(%d)", enable));
        return 0;
    }
    int16_t VYK_SingleScan(uint32_t key) override
    {
        record(app::text::formatC("SingleScan(%u)", key));
        // Each scan start appends the window in force at that moment, so scanWindows holds one
        // window per scan, in the order the scans started.
        scanWindows.push_back(paramSetWindow);
        return singleScanAnswer;
    }
    intptr_t VYK_SingleScan_Thread(uint32_t key) override
    {
        record(app::text::formatC("SingleScan_Thread(%u)", key));
        scanWindows.push_back(paramSetWindow);
        return scanThreadAnswer;
    }
    // Not recorded: the scan start asks it before every start.
    int32_t VYK_AcquisitionThreadActive() override { return acquisitionActive; }
    void VYK_USB_ResetAllPipes() override { record("USB_ResetAllPipes"); }
    int16_t KAL_SetPixelMode(KaldrisPixelMode* mode) override
    {
        // Dereferences mode and reads its first argument, so mode must not be null and must hold
        // at least one argument.
        record(app::text::formatC("KAL_SetPixelMode(%d,%d,%d)", mode->mode, mode->arguments[0],
                                  mode->count));
        return 0;
    }
    std::string Pavik_GetFirmwareVersion() override
    {
        record("Pavik_GetFirmwareVersion");
        return firmwareVersion;
    }
    int16_t Pavik_SetMavrinModulation(int32_t v) override
    {
        record(app::text::formatC("Pavik_SetMavrinModulation(%d)", v));
        return 0;
    }
    int16_t Ulmar_SetTECEnable(int16_t v) override
    {
        record(app::text::formatC("Ulmar_SetTECEnable(%d)", v));
        return 0;
    }
    int16_t Xandel_EnableCooler(int16_t v) override
    {
        record(app::text::formatC("Xandel_EnableCooler(%d)", v));
        return 0;
    }
    int16_t Xandel_EnableFan(int16_t v) override
    {
        record(app::text::formatC("Xandel_EnableFan(%d)", v));
        return 0;
    }

    // The calls after the per-channel correction block of a push (the first 32 calls).
    std::vector<std::string> callsAfterCorrections() const
    {
        // Eight channels of four calls each (EnableSL, EnableNL, SetSLCoef, SetNLCoefs) make the
        // 32-line block; a list of 32 or fewer lines gives an empty vector instead of a range past
        // its end.
        return calls.size() > 32 ? std::vector<std::string>(calls.begin() + 32, calls.end())
                                 : std::vector<std::string>{};
    }

    // Every recorded call line, oldest first; tests clear it between steps so they can look at one
    // push at a time.
    std::vector<std::string> calls;
    // The window of the record handed over last, and of each scan started, in order.
    uint32_t paramSetWindow = 0;
    std::vector<uint32_t> scanWindows;
    // What the scan calls answer: VYK_SingleScan's code, and VYK_SingleScan_Thread's (the
    // worker's handle, or for the board types VYK_SingleScan's code).
    int16_t singleScanAnswer = 0;
    // The default of 1 is a nonzero answer for the threaded scan.
    intptr_t scanThreadAnswer = 1;
    // Empty until a test sets it or VYK_SetCurrentUSBSerialNumber stores one.
    std::string currentSerial;
    // These are the answers of the getters; tests change them so the fake acts as a driver set up
    // for other hardware.
    uint32_t maximumIntensity = 4095;
    uint16_t spectrometerType = 0;
    uint16_t adcType = 255;
    uint16_t irq = 0;
    uint32_t baseAddress = 0;
    uint16_t pciCardId = 0;
    uint16_t serialPort = 0;
    // Plays the set-up dialog of VYK_Config(0,0,0,0): changes the driver's hardware as a
    // user's choice would and answers the call's result (2 for Cancel, the default).
    std::function<int16_t()> setUpDialog;
    // Read by VYK_GetIntegrationTime; when takesRecordTime is set, each ParamSet with a record
    // overwrites it with the record's integration value.
    int32_t integrationTime = 100;
    bool takesRecordTime = false;
    int32_t acquisitionActive = 0;
    int16_t registerResult = 0;
    std::string firmwareVersion;

private:
    // Appends the line first and only then runs onCall with the stored line, so the callback
    // already finds this call at the end of calls.
    void record(std::string call)
    {
        calls.push_back(std::move(call));
        if (onCall)
            onCall(calls.back());
    }

public:
    // Runs inside each call, after it is recorded: as a box the driver shows in the call would.
    std::function<void(const std::string&)> onCall;
};

// The host's answers are plain public fields; by default it has no manufacturing extensions, has
// hardware present and has no live view.
class FakeConfigurationHost : public SpectrometerConfigurationHost
{
public:
    int manufacturingExtensionsEnabled() override { return manufacturingExtensions; }
    bool runsWithoutHardware() override { return withoutHardware; }
    bool viewHasWindow(uint32_t viewWindow) override
    {
        // A zero window never matches, so while liveView stays at 0 no view has a window.
        return viewWindow != 0 && viewWindow == liveView;
    }
    void setMainFrameUsbSerial(const std::string& serial) override { mainFrameSerial = serial; }
    std::string applicationVersion() override { return "5.1.0.7"; }
    std::string driverVersion() override { return "3.2.0.1"; }
    // Every driver call made through the host reaches recorder, so its calls list holds the whole
    // push.
    DriverApi& driver() override { return recorder; }

    RecordingDriver recorder;
    int manufacturingExtensions = 0;
    bool withoutHardware = false;
    uint32_t liveView = 0;
    std::string mainFrameSerial;
};
