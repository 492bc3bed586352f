#include "app/dialogs/DataAcquisitionSettings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace app::dialogs {

namespace {

constexpr int32_t kLongIntTimeMode = 4;

constexpr const char* kTriggerModes[] = {"None", "Software Trigger", "Synchronization",
                                         "Hardware Trigger", "Long Int. Time Mode"};
constexpr const char* kRotations[] = {"Disabled",         "Master - Slave 1", "Master - Slave 2",
                                      "Master - Slave 3", "Master - Slave 4", "Master - Slave 5",
                                      "Master - Slave 6", "Master - Slave 7"};
constexpr int kLastRotationIndex = static_cast<int>(std::size(kRotations)) - 1;

// The list entry of a stored rotation: the list holds the rotations 0 to 7, and a stored
// count past 7 rotates through the last channel, as the configuration takes it.
int rotationIndexOf(uint16_t stored)
{
    return std::min(stored % 256, kLastRotationIndex);
}

// 256 and above is plus mode.
int32_t plusModeOf(uint16_t stored)
{
    return stored >= 256 ? 1 : 0;
}

std::string withChannel(const char* format, int lastChannel)
{
    char text[512];
    std::snprintf(text, sizeof text, format, lastChannel);
    return text;
}

// From the master to channel R, all of them and no other enabled.
void applyChannelRotation(const DataAcquisitionSettings& s, DialogConfiguration& configuration,
                          const std::function<void(const std::string&, const std::string&)>& warn)
{
    // A rotation the user neither sees (its row is hidden for this A/D type) nor changed stays
    // as stored: nobody is warned about a setting they cannot see.
    const bool changed = s.rotationIndex != rotationIndexOf(s.storedRotation) ||
                         s.plusMode != plusModeOf(s.storedRotation);
    if (!changed && !rotationShown(s.adcType) && s.storedRotation != 0)
        return;
    const int last = s.rotationIndex;
    if (last <= 0) {
        configuration.SetChannelRotation(0);
        configuration.ApplyToDriver();
        return;
    }
    bool otherEnabled = false;
    bool missing = false;
    for (int channel = 0; channel < 8; ++channel) {
        const bool enabled = configuration.GetChannelEnabled(channel) != 0;
        if (channel > last && enabled)
            otherEnabled = true;
        if (channel <= last && !enabled)
            missing = true;
    }
    if (otherEnabled) {
        warn(rotationWarningOtherChannels(last), kRotationWarningCaption);
        configuration.SetChannelRotation(0);
    } else if (missing) {
        warn(rotationWarningMissingChannels(last), kRotationWarningCaption);
        configuration.SetChannelRotation(0);
    } else {
        configuration.SetChannelRotation(static_cast<uint16_t>(last + 256 * (s.plusMode ? 1 : 0)));
    }
}

} // namespace

DataAcquisitionSettings DataAcquisitionSettings::load(DialogSpectrumView& view)
{
    DataAcquisitionSettings s;
    const RegistrationRecord& record = view.record();
    DialogConfiguration& configuration = view.configuration();
    s.integrationMs = record.integration;
    s.microsecondFlag = record.microsecondFlag;
    // The record's field is signed; the sheet shows a time, never a negative one.
    s.integrationUs = record.microsecondIntegrationTime < 0 ? 0 : record.microsecondIntegrationTime;
    s.scansToAverage = record.scansToAverage;
    s.boxcarWidth = record.boxcarHalfWidth;
    s.correctForDark = record.correctForDark;
    s.storedRotation = configuration.GetChannelRotation();
    s.plusMode = plusModeOf(s.storedRotation);
    s.rotationIndex = rotationIndexOf(s.storedRotation);
    s.spectrometerType = configuration.GetSpectrometerType();
    s.autosaveOnTrigger = view.autosaveOnExternalTrigger();
    s.triggerMode = record.triggerMode;
    s.strobeEnable = view.strobeEnable();
    s.flashDelay = record.flashDelay;
    s.modulation = view.mavrinModulation();
    s.adcType = configuration.GetADCType();
    s.singleThread = static_cast<int32_t>(view.mainFrame().singleThread());
    return s;
}

std::optional<RangeFailure> checkRanges(const DataAcquisitionSettings& s)
{
    // The box shows one of the two times; the other is as loaded, and in range.
    if (s.microsecondFlag == 1 && !kIntegrationUsRange.contains(s.integrationUs))
        return RangeFailure{DataAcquisitionPage::Basic, id::kIntegration, kIntegrationUsRange};
    if (!kIntegrationMsRange.contains(s.integrationMs))
        return RangeFailure{DataAcquisitionPage::Basic, id::kIntegration, kIntegrationMsRange};
    if (!kIntegrationUsRange.contains(s.integrationUs))
        return RangeFailure{DataAcquisitionPage::Basic, id::kIntegration, kIntegrationUsRange};
    if (!kRecordShortRange.contains(s.scansToAverage))
        return RangeFailure{DataAcquisitionPage::Basic, id::kAverages, kRecordShortRange};
    if (!kRecordShortRange.contains(s.boxcarWidth))
        return RangeFailure{DataAcquisitionPage::Basic, id::kBoxcar, kRecordShortRange};
    if (!kRecordShortRange.contains(s.flashDelay))
        return RangeFailure{DataAcquisitionPage::Strobe, id::kFlashDelay, kRecordShortRange};
    return std::nullopt;
}

void applyDataAcquisitionSettings(
    const DataAcquisitionSettings& s, DialogSpectrumView& view, bool& openedInLongIntMode,
    const std::function<void(const std::string&, const std::string&)>& warn)
{
    DialogMainFrame& mainFrame = view.mainFrame();
    DialogConfiguration& configuration = view.configuration();

    // 1. The acquisition values into the view.
    RegistrationRecord& record = view.record();
    const int32_t triggerModeBefore = record.triggerMode;
    record.microsecondFlag = s.microsecondFlag;
    record.microsecondIntegrationTime = static_cast<int32_t>(s.integrationUs);
    record.integration = static_cast<uint16_t>(s.integrationMs);
    record.scansToAverage = static_cast<int16_t>(s.scansToAverage);
    record.boxcarHalfWidth = static_cast<int16_t>(s.boxcarWidth);
    record.correctForDark = s.correctForDark;
    view.setAutosaveOnExternalTrigger(s.autosaveOnTrigger);
    record.triggerMode = s.triggerMode;

    // 2. and 3. Long integration times run one scan at a time from snapshots: entering the
    // mode suspends idle scanning, leaving it resumes scanning.
    if (record.triggerMode == kLongIntTimeMode) {
        // The window's own running time acquisition samples from the scans it shows: the
        // window keeps the trigger mode it had and stays live.
        if (const std::string frozen = view.freezeRefusal(
                "The window was not frozen for the long integration time mode, and keeps its "
                "trigger mode");
            !frozen.empty()) {
            record.triggerMode = triggerModeBefore;
            warn(frozen, "Harlune Warning");
        } else {
            // Another window's running time acquisition would take no sample while
            // acquisition is halted: the others keep scanning, and the window takes its
            // exposures in its own turns.
            if (const std::string refusal = mainFrame.haltRefusal(); !refusal.empty())
                warn("Acquisition is not halted for the long integration time mode: " + refusal +
                         ".",
                     "Harlune Warning");
            else
                mainFrame.SetAcquisitionSuspended(2);
            view.setSnapshotState(1);
        }
    }
    if (openedInLongIntMode && record.triggerMode != kLongIntTimeMode) {
        view.setSnapshotState(0);
        mainFrame.SetAcquisitionSuspended(0);
    }
    // A second apply (Apply, then OK) compares against what this one left in force.
    openedInLongIntMode = record.triggerMode == kLongIntTimeMode;

    // 4. Strobe values and the single-threaded preference.
    view.setStrobeEnable(s.strobeEnable);
    view.setMavrinModulation(s.modulation);
    record.flashDelay = static_cast<int16_t>(s.flashDelay);
    mainFrame.setSingleThread(static_cast<uint32_t>(s.singleThread));

    // 5. The bar shows the new values, the integration time clamped to the view's limits.
    view.UpdateAcquisitionBar();

    // 6. Channel rotation, then 7. the next scan: a running scan takes the new values now
    // instead of finishing an exposure of the old time.
    applyChannelRotation(s, configuration, warn);
    mainFrame.StartNextScan();
}

bool microsecondsAvailable(uint16_t spectrometerType, uint16_t adcType)
{
    return spectrometerType == VYK_SPEC_JOLVAR || spectrometerType == VYK_SPEC_ULMAR ||
           (spectrometerType == VYK_SPEC_ISTREL && adcType == VYK_ADC_SOLVIPLUS);
}

bool rotationShown(uint16_t adcType)
{
    return adcType == VYK_ADC_BRONTEL || adcType == VYK_ADC_BRONTELUSB ||
           adcType == VYK_ADC_CADRELPCI || adcType == VYK_ADC_SERIAL ||
           adcType == VYK_ADC_FORNICPC104;
}

bool plusModeShown(uint16_t adcType)
{
    return adcType == VYK_ADC_CADRELPCI;
}

bool modulationShown(uint16_t adcType)
{
    return adcType == VYK_ADC_PAVIK;
}

std::string integrationLabel(uint16_t spectrometerType, bool microseconds)
{
    if (spectrometerType == VYK_SPEC_GAVREL || spectrometerType == VYK_SPEC_ISTRELBT)
        return "A/D Conversion Frequency (kHz)";
    return microseconds ? "Integration Time (usec)" : "Integration Time (msec)";
}

std::string integrationText(const DataAcquisitionSettings& s)
{
    return std::to_string(s.microsecondFlag == 1 ? s.integrationUs : s.integrationMs);
}

std::span<const char* const> triggerModeNames(uint16_t adcType)
{
    const std::span<const char* const> all(kTriggerModes);
    return adcType == VYK_ADC_ULMARADC ? all : all.first(4);
}

std::span<const char* const> rotationNames()
{
    return kRotations;
}

std::string rotationWarningOtherChannels(int lastChannel)
{
    return withChannel(
        "You enabled Brontel channel rotation from the Master channel to the Slave %d.  Other "
        "spectrometer channels are enabled.  Please select Spectrometer | Configure from the "
        "menu and disable the necessary spectrometer channels before enabling the Brontel "
        "channel rotation feature.",
        lastChannel);
}

std::string rotationWarningMissingChannels(int lastChannel)
{
    return withChannel(
        "You enabled Brontel channel rotation from the Master channel to the Slave %d.  Not all "
        "of these channels are enabled.  Please select Spectrometer | Configure from the menu "
        "and enable the necessary spectrometer channels before enabling the Brontel channel "
        "rotation feature.",
        lastChannel);
}

} // namespace app::dialogs
