/*
 * Recording fakes of the three neighbours a dialog talks to: a main frame, a spectrometer
 * configuration and a spectrum view that owns the other two. Each call that changes something,
 * plus VerifyCommand and the scan and driver calls, appends one line to the view's single log, so
 * a test can check the order across all three objects. The constructor of FakeDialogView points
 * the main frame at the view's registration record. SetAcquisitionSuspended and
 * UpdateAcquisitionBar then each copy that record, which keeps the values as they were at the
 * moment of the call.
 */
#pragma once

#include "app/dialogs/DialogNeighbours.h"
#include "app/shell/MainFramePreferences.h"

#include <array>
#include <string>
#include <vector>

// Recording fakes of the dialogs' neighbours: every call goes into one shared log, in order;
// the main frame and the bar refresh also keep the view's record as it was at their call.
namespace app::dialogs::test {

// VerifyCommand allows every action except the one in forbidden. The default of -1 forbids nothing
// as long as real actions are not -1.
class FakeDialogMainFrame : public DialogMainFrame
{
public:
    explicit FakeDialogMainFrame(std::vector<std::string>& log) : m_log(log) {}

    int32_t VerifyCommand(int32_t action) override
    {
        m_log.push_back("VerifyCommand(" + std::to_string(action) + ")");
        return action == forbidden ? 0 : 1;
    }
    void SetAcquisitionSuspended(int32_t state) override
    {
        m_log.push_back("SetAcquisitionSuspended(" + std::to_string(state) + ")");
        suspensions.push_back(state);
        // When a record is attached, a copy of it is kept, so a test sees the record as it was
        // when acquisition was suspended.
        if (record)
            recordAtSuspend = *record;
    }
    void SuspendAndStartNextScan() override { m_log.push_back("SuspendAndStartNextScan"); }
    void StartNextScan() override { m_log.push_back("StartNextScan"); }
    uint32_t singleThread() override { return prefs.SingleThread; }
    void setSingleThread(uint32_t value) override
    {
        m_log.push_back("setSingleThread(" + std::to_string(value) + ")");
        prefs.SingleThread = value;
    }
    MainFramePreferences& preferenceRecord() override { return prefs; }

    MainFramePreferences prefs;
    int32_t forbidden = -1;
    std::vector<int32_t> suspensions;
    // Set by FakeDialogView to its own record. A frame used alone leaves it null and takes no
    // copy.
    const RegistrationRecord* record = nullptr;
    RegistrationRecord recordAtSuspend{};

private:
    // Held by reference. The owner of the vector must outlive this frame.
    std::vector<std::string>& m_log;
};

class FakeDialogConfiguration : public DialogConfiguration
{
public:
    explicit FakeDialogConfiguration(std::vector<std::string>& log) : m_log(log) {}

    uint16_t GetSpectrometerType() override { return spectrometerType; }
    uint16_t GetADCType() override { return adcType; }
    std::string GetSpectrometerSubType() override { return subType; }
    uint16_t GetChannelRotation() override { return rotation; }
    void SetChannelRotation(uint16_t value) override
    {
        m_log.push_back("SetChannelRotation(" + std::to_string(value) + ")");
        rotation = value;
    }
    uint16_t GetChannelEnabled(int channel) override
    {
        // Only channels 0 to 7 exist. Any other index reads as disabled instead of reading outside
        // the array.
        return channel >= 0 && channel < 8 ? enabled[channel] : 0;
    }
    void ApplyToDriver() override { m_log.push_back("ApplyToDriver"); }

    uint16_t spectrometerType = VYK_SPEC_ISTREL;
    uint16_t adcType = VYK_ADC_PAVIK;
    std::string subType = "NONE";
    uint16_t rotation = 0;
    // Only channel 0 is enabled by default.
    std::array<uint16_t, 8> enabled{1, 0, 0, 0, 0, 0, 0, 0};

private:
    std::vector<std::string>& m_log;
};

class FakeDialogView : public DialogSpectrumView
{
public:
    // log is declared before main and config, so it is already constructed when they take a
    // reference to it.
    FakeDialogView() : main(log), config(log)
    {
        main.record = &rec;
        rec.integration = 100;
        rec.microsecondIntegrationTime = 5000;
        rec.scansToAverage = 3;
        rec.boxcarHalfWidth = 2;
        rec.flashDelay = 20;
    }

    RegistrationRecord& record() override { return rec; }
    int autosaveOnExternalTrigger() override { return autosave; }
    void setAutosaveOnExternalTrigger(int value) override
    {
        log.push_back("setAutosaveOnExternalTrigger(" + std::to_string(value) + ")");
        autosave = value;
    }
    int strobeEnable() override { return strobe; }
    void setStrobeEnable(int value) override
    {
        log.push_back("setStrobeEnable(" + std::to_string(value) + ")");
        strobe = value;
    }
    int mavrinModulation() override { return modulation; }
    void setMavrinModulation(int value) override
    {
        log.push_back("setMavrinModulation(" + std::to_string(value) + ")");
        modulation = value;
    }
    int snapshotState() override { return snapshot; }
    void setSnapshotState(int state) override
    {
        log.push_back("setSnapshotState(" + std::to_string(state) + ")");
        snapshot = state;
    }
    std::string freezeRefusal(const std::string& outcome) override
    {
        // Returns an empty string when the freeze is allowed. Otherwise the caller's outcome is
        // followed by the reason.
        return timeRunRunning ? outcome + ": the time acquisition runs" : std::string();
    }
    void UpdateAcquisitionBar() override
    {
        log.push_back("UpdateAcquisitionBar");
        // Keeps the record as it was when the bar was refreshed, for comparison with later
        // changes.
        recordAtBar = rec;
    }
    DialogConfiguration& configuration() override { return config; }
    DialogMainFrame& mainFrame() override { return main; }

    std::vector<std::string> log;
    FakeDialogMainFrame main;
    FakeDialogConfiguration config;
    RegistrationRecord rec{};
    RegistrationRecord recordAtBar{};
    int autosave = 0;
    int strobe = 0;
    int modulation = 0;
    int snapshot = 0;
    // The view's own time acquisition runs: its window may not freeze.
    bool timeRunRunning = false;
};

} // namespace app::dialogs::test
