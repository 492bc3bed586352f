// The spectrum view's time acquisition: the commands and their menu states, the run (Start,
// Pause, Stop, Activate), the sampling step on the scan-ready road, the stream file, the
// saved table of the series and the parameters files.
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/chart/Xrt.h"
#include "platform/win/Clock.h"
#include "platform/win/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform::chart;
using namespace app::spectrum;
using namespace app::res;

namespace {

// The values m_timeAcquisitionStarted takes: stopped, running, paused.
constexpr int kRunStopped = 0;
constexpr int kViewTimeRunRunning = 1;
constexpr int kViewTimeRunPaused = 2;
constexpr const char* kParametersFilters =
    "Time Acquisition Parameters|*.TimeParameters|All Files (*.*)|*.*||";

int64_t clockNs()
{
    // The process clock's current time in nanoseconds, the unit of the run's tick fields.
    return platform::win::processClock()->now().count();
}

int64_t msToNs(uint64_t ms)
{
    // Beyond about 292 years the time saturates instead of wrapping.
    constexpr uint64_t kMaxMs = static_cast<uint64_t>(INT64_MAX / 1000000);
    // 1500 ms gives 1 500 000 000 ns; the min keeps the product from overflowing.
    return static_cast<int64_t>(std::min(ms, kMaxMs)) * 1000000;
}

std::string slotName(int slot)
{
    // Slot 0 is "Channel A"; slot kTimeChannels is "Combo 1".
    return slot < kTimeChannels
               ? std::string("Time Acquisition Channel ") + static_cast<char>('A' + slot)
               : "Time Acquisition Combo " + std::to_string(slot - kTimeChannels + 1);
}

// The dialog completes a bare name with its three-letter default extension: "tim" names
// become the full extension.
std::string completeTim(const std::string& path, const char* rest)
{
    // "run.tim" with rest "eParameters" becomes "run.timeParameters"; any other extension is left
    // as it is.
    const std::string extension = fileExtension(path);
    return extension == "tim" || extension == "Tim" ? path + rest : path;
}

// True when something of that name is there that opening the stream file would replace: a
// folder of that name is not (the open fails and says so).
bool replaceableEntryExists(const std::string& path)
{
    struct stat entry
    {};
    // lstat looks at a symbolic link itself, so even a link whose target is gone counts as there.
    return ::lstat(path.c_str(), &entry) == 0 && !S_ISDIR(entry.st_mode);
}

// Whether a file of an earlier run can be removed: its folder takes changes and the file is
// not read-only (a read-only file is never replaced, by a save or by a run).
bool removableFile(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    struct stat entry
    {};
    // The folder must be writable (a bare name means the current folder). The file then qualifies
    // when it is already gone, is a link, or has the owner's write bit.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 &&
           (::lstat(path.c_str(), &entry) != 0 || S_ISLNK(entry.st_mode) ||
            (entry.st_mode & S_IWUSR) != 0);
}

std::string earlierRunFileFailure(const std::string& path, int error)
{
    return "The time acquisition did not start: the file " + path +
           " of the earlier run could not be replaced.\n" + fileWriteFailure(path, error);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Commands

bool CHarluneSpectrumView::timeCommand(unsigned id)
{
    // Returns true for every time command id, whether or not it acted, and false for any other id.
    // Open is claimed but does nothing here.
    switch (id) {
    case ID_TIME_CONFIGURE_ACQUISITION:
        if (verify(mvSpecTimeAcquisitionConfigureConfigureAcquisition) &&
            timeCommandState(id).enabled)
            OnConfigureTimeAcquisition();
        return true;
    case ID_TIME_CONFIGURE_CHANNELS:
        if (verify(mvSpecTimeAcquisitionConfigureConfigureTimeChannels) &&
            timeCommandState(id).enabled)
            OnConfigureTimeChannels();
        return true;
    case ID_TIME_RESTORE_PARAMETERS:
        if (verify(mvSpecTimeAcquisitionConfigureRestoreParameters) && timeCommandState(id).enabled)
            OnRestoreTimeParameters();
        return true;
    case ID_TIME_SAVE_PARAMETERS:
        if (verify(mvSpecTimeAcquisitionConfigureSaveParameters))
            OnSaveTimeParameters();
        return true;
    case ID_TIME_ACTIVATE:
        if (verify(mvSpecTimeAcquisitionActivateTimeAcquisition))
            OnActivateTimeAcquisition();
        return true;
    case ID_TIME_START:
        // Start works only while the window is in time acquisition mode.
        if (verify(mvSpecTimeAcquisitionStart) && m_timeAcquisitionMode == 1)
            StartTimeAcquisition();
        return true;
    case ID_TIME_PAUSE:
        if (verify(mvSpecTimeAcquisitionPause))
            OnPauseTimeAcquisition();
        return true;
    case ID_TIME_STOP:
        // Stop's verification is asked when its menu state is refreshed.
        if (m_timeAcquisitionMode == 1)
            StopTimeAcquisition();
        return true;
    case ID_TIME_SUSPEND_GRAPH:
        if (verify(mvSpecTimeAcquisitionSuspendGraphDisplay))
            m_plotSuspended = m_plotSuspended == 0 ? 1 : 0;
        return true;
    case ID_TIME_SAVE_DATA:
        if (verify(mvSpecTimeAcquisitionSaveData))
            OnSaveTimeAcquisitionData();
        return true;
    case ID_TIME_OPEN:
        return true;
    default:
        return false;
    }
}

CHarluneSpectrumView::CommandState CHarluneSpectrumView::timeCommandState(unsigned id) const
{
    // The second value is the enabled flag that timeCommand checks; the third is the check state,
    // 1 or 0, or -1 for commands that return none.
    const bool active = m_timeAcquisitionMode == 1;
    const int state = m_timeAcquisitionStarted;
    switch (id) {
    case ID_TIME_CONFIGURE_ACQUISITION:
    case ID_TIME_CONFIGURE_CHANNELS:
    case ID_TIME_RESTORE_PARAMETERS:
        // The editors are blocked only while a run is going; a paused or stopped run allows them.
        return {true, state != kViewTimeRunRunning, -1};
    case ID_TIME_SAVE_PARAMETERS:
    case ID_TIME_SAVE_DATA:
    case ID_TIME_OPEN:
        return {true, true, -1};
    case ID_TIME_ACTIVATE:
        return {true, true, active ? 1 : 0};
    case ID_TIME_START:
        return {true, active, state == kViewTimeRunRunning ? 1 : 0};
    case ID_TIME_PAUSE:
        return {true, active && state != kRunStopped, state == kViewTimeRunPaused ? 1 : 0};
    case ID_TIME_STOP:
        // Stop's verification is folded into its enabled state, so a refused Stop is greyed.
        return {true, active && state != kRunStopped && verify(mvSpecTimeAcquisitionStop), -1};
    case ID_TIME_SUSPEND_GRAPH:
        return {true, true, m_plotSuspended != 0 ? 1 : 0};
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// The run

void CHarluneSpectrumView::sampleFromScans()
{
    // The run samples from the scans the window shows: a frozen display shows them again,
    // and a halted acquisition resumes.
    m_snapshotState = 0;
    m_frame.timeRunNeedsScans();
}

void CHarluneSpectrumView::StartTimeAcquisition()
{
    // A second Start during a run does nothing.
    if (m_timeAcquisitionStarted == kViewTimeRunRunning)
        return;
    if (m_timeAcquisitionStarted == kViewTimeRunPaused) {
        // Resume: the run goes on with its files, columns and spectrum file numbers, and
        // with scans to sample from.
        m_timeAcquisitionStarted = kViewTimeRunRunning;
        sampleFromScans();
        return;
    }
    // The run object lives across runs; every field a run relies on is reset below.
    TimeAcquisitionRun& run = *m_timeRun;
    const TimeAcquisitionSettings& s = m_timeParameters.settings;
    const std::string name = timeFilename(s);
    // The files of an earlier run under the same name, the stream file and the spectrum files
    // of every sample, are replaced by this run's. That is asked once, here, for all of them:
    // a question at a sample would hold the run while samples pass. No starts nothing.
    SpectrumPreferences& prefs = m_frame.preferences();
    const bool streamExists = s.StreamDataToDisk != 0 && replaceableEntryExists(name);
    // Spectrum files count under the same condition as the per-sample save in TimeAcquisitionTick.
    const bool spectraExist = s.SaveFullSpectrum != 0 &&
                              m_frame.viewPreferences().SaveFilesForSelected == 0 &&
                              timeRunFilesExist(name);
    // With the overwrite warning off nobody is asked; earlier spectrum files are then not removed
    // and this run's saves write over those of the same names.
    const bool asked = prefs.FileOverwriteWarning != 0 && (streamExists || spectraExist);
    if (asked) {
        if (prefs.SoundEnabled == 1)
            questions().playSoundAsync(prefs.WarningSound);
        // The question names only what exists: the spectrum files, the stream file, or both.
        const std::string question =
            !streamExists ? "Spectrum files of an earlier time acquisition named " + name +
                                " exist.\nDo you wish to replace them with this run's?"
            : !spectraExist ? "The file " + name +
                                  " exists.\nDo you wish to replace it with this run's stream file?"
                            : "The stream file " + name +
                                  " and spectrum files of an earlier time acquisition named " +
                                  name + " exist.\nDo you wish to replace them with this run's?";
        if (questions().showMessageBox(question, "Harlune Warning",
                                       SpectrumDocWindow::Buttons::YesNo) !=
            SpectrumDocWindow::Answer::Yes)
            return;
    }
    // Yes replaces the earlier run whole, however soon this one ends: the earlier spectrum
    // files the question named go once the run is sure to start, so that none of them stays
    // beside this run's. Nothing is touched when any of them could not be removed.
    const std::vector<std::string> earlierFiles =
        asked && spectraExist ? timeRunFiles(name) : std::vector<std::string>{};
    // All files are checked before anything is changed, so a refusal leaves the stream file and
    // the earlier files untouched.
    for (const std::string& file : earlierFiles)
        if (!removableFile(file)) {
            questions().showMessageBox(earlierRunFileFailure(file, 0), "Harlune Error",
                                       SpectrumDocWindow::Buttons::Ok);
            return;
        }
    run.fileFailures.clear();
    run.spectrumSaveCounter = 0;
    run.streaming = false;
    (void)run.stream.close();
    run.streamColumns.clear();
    if (s.StreamDataToDisk != 0) {
        if (!run.stream.open(name)) {
            questions().showMessageBox("Time Acquisition streaming file could not be opened\n" +
                                           fileWriteFailure(name, run.stream.error()),
                                       "Harlune Error", SpectrumDocWindow::Buttons::Ok);
            return;
        }
        // Columns are the enabled channels and then the enabled combos, as slot numbers;
        // TimeAcquisitionTick fills streamRow in the same order.
        for (int k = 0; k < kTimeChannels; ++k)
            if (m_timeParameters.channels[k].Enabled != 0)
                run.streamColumns.push_back(k);
        for (int k = 0; k < kTimeCombos; ++k)
            if (m_timeParameters.combos[k].Enabled != 0)
                run.streamColumns.push_back(kTimeChannels + k);
        run.streamRow.assign(run.streamColumns.size(), 0.0);
        // Writes the column header, then sets up the column count, log frequency, precision and
        // exponent format the rows will use.
        if (!run.stream.start(timeColumnsHeader(m_timeParameters.channels, m_timeParameters.combos),
                              static_cast<int>(run.streamColumns.size()), s.LogFrequency,
                              prefs.DefaultSavePrecision, prefs.AlwaysExponential == 1)) {
            questions().showMessageBox("The file " + name + " could not be written.\n" +
                                           fileWriteFailure(name, run.stream.error()),
                                       "Harlune Error", SpectrumDocWindow::Buttons::Ok);
            return;
        }
        run.streaming = true;
    }
    for (const std::string& file : earlierFiles)
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            run.streaming = false;
            (void)run.stream.close();
            questions().showMessageBox(earlierRunFileFailure(file, error), "Harlune Error",
                                       SpectrumDocWindow::Buttons::Ok);
            return;
        }

    // The state becomes running only after every check and file step has passed.
    m_timeAcquisitionStarted = kViewTimeRunRunning;
    m_timeAcquisitionValuesInStatusBar = s.ShowValuesInStatusBar != 0 ? 1 : 0;
    UpdateOverlayMenu();

    const double xMin = m_chart != 0 ? chartValue(kXrtXMin) : 0.0;
    const double xMax = m_chart != 0 ? chartValue(kXrtXMax) : 0.0;
    // The point count is clamped to at least 1, so the step never divides by zero: xMin 200, xMax
    // 1000 and 400 points give a step of 2 and x values 200, 202, … 998.
    const int n = std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 1,
                             static_cast<int>(run.sampleTimes.size()));
    const double step = (xMax - xMin) / n;
    run.elapsed = 0.0;
    run.currentTime = 0.0;
    run.sampleIndex = 0;
    run.wrapped = 0;
    // The samples of an earlier run go with this start, as Save Data would no longer show them.
    run.unsavedSamples = false;
    std::fill_n(run.sampleTimes.begin(), n, 0.0);

    OverlaySlots& overlays = m_document.overlays();
    // Time slots are overlay slots 0 to kTimeChannels + kTimeCombos - 1; each plotted, enabled one
    // replaces whatever file that slot held.
    for (int slot = 0; slot < kTimeChannels + kTimeCombos; ++slot) {
        const bool used = slot < kTimeChannels
                              ? m_timeParameters.channels[slot].Plotted != 0 &&
                                    m_timeParameters.channels[slot].Enabled != 0
                              : m_timeParameters.combos[slot - kTimeChannels].Plotted != 0 &&
                                    m_timeParameters.combos[slot - kTimeChannels].Enabled != 0;
        if (!used)
            continue;
        overlays.loaded[slot] = 1;
        overlays.fileNames[slot] = slotName(slot);
        for (int i = 0; i < n; ++i) {
            overlays.wavelengths[slot][i] = xMin + i * step;
            overlays.values[slot][i] = 0.0;
        }
        if (m_chartData != 0) {
            const int set = kSpectrumChannels + slot;
            XrtDataSetXData(m_chartData, set, overlays.wavelengths[slot].data(), kSpectrumPoints,
                            0);
            XrtDataSetYData(m_chartData, set, overlays.values[slot].data(), kSpectrumPoints, 0);
            XrtDataSetLastPoint(m_chartData, set, n - 1);
        }
    }
    // Every series is zeroed, whether or not its channel is enabled.
    for (auto& series : run.series)
        series.fill(0.0);

    run.analogOutputCount = 0;
    // The same conditions TimeAcquisitionTick uses to drive outputs: plotted channels and enabled
    // combos with the DAC on.
    for (const TimeChannelRecord& c : m_timeParameters.channels)
        run.analogOutputCount += c.Plotted != 0 && c.DACEnabled != 0 ? 1 : 0;
    for (const TimeComboRecord& c : m_timeParameters.combos)
        run.analogOutputCount += c.Enabled != 0 && c.DACEnabled != 0 ? 1 : 0;
    run.analogOutput.reset();
    if (run.analogOutputCount > 0) {
        run.analogOutput = makeTimeAnalogOutput(*this);
        // An empty result leaves the outputs undriven, as the tick checks for it; outputs 0 to 7
        // each get a 0 to 5 range.
        if (run.analogOutput)
            for (int output = 0; output < 8; ++output)
                run.analogOutput->SetRange(output, 0.0, 5.0);
    }

    // In floating seconds, so that a Duration of 1500 ms lasts 1.5 s.
    run.endTime =
        s.ContinueUntilManuallyStopped != 0
            ? 1e300
            : static_cast<double>(timeUnitToMs(s.Duration, s.DurationUnit)) / 1000.0 +
                  static_cast<double>(timeUnitToMs(s.InitialDelay, s.InitialDelayUnit)) / 1000.0;
    run.intervalNs = msToNs(timeUnitToMs(s.Frequency, s.FrequencyUnit));
    run.lastTickNs = clockNs();
    // The first sample comes once the initial delay has passed.
    run.nextSampleNs = run.lastTickNs + msToNs(timeUnitToMs(s.InitialDelay, s.InitialDelayUnit));
    // The run samples from the scans it is given: a halted acquisition resumes.
    sampleFromScans();
}

void CHarluneSpectrumView::StopTimeAcquisition()
{
    // Stop tells the user about every file failure of the run.
    endTimeRun(true);
}

void CHarluneSpectrumView::endTimeRun(bool tellFailures)
{
    // A stopped run returns at once, so a second stop shows no second message.
    if (m_timeAcquisitionStarted == kRunStopped)
        return;
    m_timeAcquisitionStarted = kRunStopped;
    TimeAcquisitionRun& run = *m_timeRun;
    // Closing writes the rows still held.
    if (run.streaming && !run.stream.failed() && !run.stream.close())
        noteTimeFileFailure(run.stream.path(), run.stream.error());
    (void)run.stream.close();
    run.streaming = false;
    run.analogOutput.reset();
    UpdateOverlayMenu();
    // The run no longer waits: every file it could not write is told now, together.
    std::vector<std::string> failures = std::exchange(run.fileFailures, {});
    if (!tellFailures || failures.empty())
        return;
    std::string text = "The time acquisition stopped: its files could not all be written.";
    for (const std::string& failure : failures)
        text += "\n\n" + failure;
    m_window.showMessageBox(text, "Harlune Error", SpectrumDocWindow::Buttons::Ok);
}

void CHarluneSpectrumView::noteTimeFileFailure(const std::string& path, int error)
{
    noteTimeFileFailure("The file " + path + " could not be written.\n" +
                        fileWriteFailure(path, error));
}

void CHarluneSpectrumView::noteTimeFileFailure(std::string text)
{
    // The error log keeps it even when nobody sees the box (the window closing).
    m_frame.logMessage("Time acquisition: " + text);
    m_timeRun->fileFailures.push_back(std::move(text));
}

void CHarluneSpectrumView::OnPauseTimeAcquisition()
{
    // Pause toggles between running and paused and does nothing for a stopped run.
    if (m_timeAcquisitionStarted == kViewTimeRunRunning) {
        m_timeAcquisitionStarted = kViewTimeRunPaused;
    } else if (m_timeAcquisitionStarted == kViewTimeRunPaused) {
        m_timeAcquisitionStarted = kViewTimeRunRunning;
        sampleFromScans();
    }
}

// Empties the time slots the current parameters mark as plotted and enabled, for the first
// pixel-count points, and gives the chart the zeroed arrays.
void CHarluneSpectrumView::releaseTimeSlots()
{
    OverlaySlots& overlays = m_document.overlays();
    const int n =
        std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 0, kSpectrumPoints);
    for (int slot = 0; slot < kTimeChannels + kTimeCombos; ++slot) {
        const bool used = slot < kTimeChannels
                              ? m_timeParameters.channels[slot].Plotted != 0 &&
                                    m_timeParameters.channels[slot].Enabled != 0
                              : m_timeParameters.combos[slot - kTimeChannels].Plotted != 0 &&
                                    m_timeParameters.combos[slot - kTimeChannels].Enabled != 0;
        if (!used)
            continue;
        overlays.loaded[slot] = 0;
        overlays.fileNames[slot].clear();
        std::fill_n(overlays.wavelengths[slot].begin(), n, 0.0);
        std::fill_n(overlays.values[slot].begin(), n, 0.0);
        if (m_chartData != 0) {
            const int set = kSpectrumChannels + slot;
            XrtDataSetXData(m_chartData, set, overlays.wavelengths[slot].data(), kSpectrumPoints,
                            0);
            XrtDataSetYData(m_chartData, set, overlays.values[slot].data(), kSpectrumPoints, 0);
        }
    }
}

void CHarluneSpectrumView::OnActivateTimeAcquisition()
{
    if (m_timeAcquisitionMode == 1) {
        // Leaving time mode stops any run, restores the readout bar to the cursor's own setting
        // and empties the time slots.
        if (m_timeAcquisitionStarted != kRunStopped)
            StopTimeAcquisition();
        m_timeAcquisitionStarted = kRunStopped;
        m_timeAcquisitionMode = 0;
        m_window.showCursorReadOutBar(m_cursorShown == 1 && m_cursorValuesInLegend == 0);
        releaseTimeSlots();
        UpdateOverlayMenu();
    } else {
        m_timeAcquisitionStarted = kRunStopped;
        // Entering the mode shows the readout bar only when values are to go to the status bar; no
        // run starts yet.
        m_timeAcquisitionValuesInStatusBar =
            m_timeParameters.settings.ShowValuesInStatusBar != 0 ? 1 : 0;
        if (m_timeParameters.settings.ShowValuesInStatusBar != 0)
            m_window.showCursorReadOutBar(true);
        m_timeAcquisitionMode = 1;
        UpdateOverlayMenu();
    }
}

void CHarluneSpectrumView::TimeAcquisitionTick()
{
    TimeAcquisitionRun& run = *m_timeRun;
    const int64_t now = clockNs();
    // Called for each scan; it samples only once the planned time is reached.
    if (now < run.nextSampleNs)
        return;

    const ChannelSpectra& spectra = m_document.spectra();
    OverlaySlots& overlays = m_document.overlays();
    const int pixels =
        std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 0, kSpectrumPoints);
    const int index = run.sampleIndex;
    // Stores the value at the current ring index in the slot and hands the slot's array to the
    // chart again.
    const auto plot = [&](int slot, double value) {
        overlays.values[slot][index] = value;
        if (m_chartData != 0)
            XrtDataSetYData(m_chartData, kSpectrumChannels + slot, overlays.values[slot].data(),
                            kSpectrumPoints, 0);
    };

    for (int k = 0; k < kTimeChannels; ++k) {
        TimeChannelRecord& c = m_timeParameters.channels[k];
        if (c.Enabled == 0) {
            // A disabled channel reads 0, so combos that use it get 0.
            c.Value = 0.0;
            continue;
        }
        if (c.SpectrometerChannel >= 0 && c.SpectrometerChannel < kSpectrumChannels) {
            // The band is cut to the channel's pixels; a band with none keeps the value.
            const int64_t half = c.Bandwidth / 2;
            const int64_t first = std::max<int64_t>(int64_t{c.Pixel} - half, 0);
            const int64_t last = std::min<int64_t>(int64_t{c.Pixel} + half, pixels - 1);
            // A band with no pixels inside the spectrum, such as a pixel beyond the pixel count,
            // keeps the previous value.
            if (first <= last) {
                const auto& processed = spectra.processed[c.SpectrometerChannel];
                double sum = 0.0;
                for (int64_t i = first; i <= last; ++i)
                    sum += processed[static_cast<std::size_t>(i)];
                c.Value = sum / static_cast<double>(last - first + 1) * c.Factor + c.Offset;
            }
        } else if (c.SpectrometerChannel == 8) {
            // Spectrometer channel 8 takes the last temperature instead of a band; any other value
            // keeps the previous value.
            c.Value = static_cast<double>(m_lastTemperature) * c.Factor + c.Offset;
        }
        run.series[k][index] = c.Value;
        if (c.Plotted != 0)
            plot(k, c.Value);
    }
    for (int k = 0; k < kTimeCombos; ++k) {
        TimeComboRecord& c = m_timeParameters.combos[k];
        if (c.Enabled == 0) {
            c.Value = 0.0;
            continue;
        }
        // Codes below kTimeChannels name channels, the next kTimeCombos name combos, and any other
        // code gives 0. Combos are computed in order, so one that names a later combo gets that
        // combo's value from the previous sample.
        const auto operand = [this](uint32_t code) {
            if (code < kTimeChannels)
                return m_timeParameters.channels[code].Value;
            if (code < kTimeChannels + kTimeCombos)
                return m_timeParameters.combos[code - kTimeChannels].Value;
            return 0.0;
        };
        c.Value =
            comboResult(c.Operation, operand(c.FirstChannel), operand(c.SecondChannel)) * c.Factor +
            c.Offset;
        run.series[kTimeChannels + k][index] = c.Value;
        if (c.Plotted != 0)
            plot(kTimeChannels + k, c.Value);
    }

    // Wall time since the previous tick, so the first tick's elapsed time includes the initial
    // delay.
    run.elapsed += static_cast<double>(now - run.lastTickNs) / 1e9;
    run.lastTickNs = now;
    run.currentTime = run.elapsed;
    run.sampleTimes[index] = run.elapsed;

    // The row that passes the end time is written with the ending flag, and the run stops below.
    const bool ending = run.elapsed > run.endTime;
    if (run.streaming) {
        for (std::size_t i = 0; i < run.streamColumns.size(); ++i) {
            const int column = run.streamColumns[i];
            run.streamRow[i] = column < kTimeChannels
                                   ? m_timeParameters.channels[column].Value
                                   : m_timeParameters.combos[column - kTimeChannels].Value;
        }
        if (!run.stream.addRow(run.currentTime, run.streamRow.data(), ending)) {
            // The rows written stay whole; the run stops after this sample.
            noteTimeFileFailure(run.stream.path(), run.stream.error());
            run.streaming = false;
        }
    }

    const TimeAcquisitionSettings& s = m_timeParameters.settings;
    if (s.ShowValuesInStatusBar != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Acq %d | %.3f sec || ", index, run.currentTime);
        run.statusText = text;
        for (int k = 0; k < kTimeChannels; ++k)
            if (m_timeParameters.channels[k].Enabled != 0) {
                std::snprintf(text, sizeof text, "%c %.03f | ", 'A' + k,
                              m_timeParameters.channels[k].Value);
                run.statusText += text;
            }
        for (int k = 0; k < kTimeCombos; ++k)
            if (m_timeParameters.combos[k].Enabled != 0) {
                std::snprintf(text, sizeof text, "Combo%d %.03f | ", k + 1,
                              m_timeParameters.combos[k].Value);
                run.statusText += text;
            }
        // Drops the last two characters, the "| " after the final entry.
        run.statusText.resize(run.statusText.size() - 2);
        m_window.setCursorReadOut(run.statusText);
    }

    // A ring of kTimeRingSize samples: after the last index it goes back to 0 and wrapped marks
    // that the oldest samples now start at sampleIndex.
    if (run.sampleIndex < kTimeRingSize - 1) {
        ++run.sampleIndex;
    } else {
        run.sampleIndex = 0;
        run.wrapped = 1;
    }
    run.unsavedSamples = true;
    m_timeAcquisitionEventPending = 1;
    m_eventTimeStamp = run.elapsed;

    if (s.SaveFullSpectrum != 0 && m_frame.viewPreferences().SaveFilesForSelected == 0) {
        char number[16];
        // The counter becomes the file's number: 7 gives ".00007".
        std::snprintf(number, sizeof number, ".%05d", run.spectrumSaveCounter);
        // Nobody is asked while the run goes on: Start asked about replacing, and every
        // failure is kept for Stop, which comes after this sample.
        m_document.holdQuestions(true);
        saveFullSpectra(timeFilename(s) + number);
        m_document.holdQuestions(false);
        for (std::string& failure : m_document.takeHeldFailures())
            noteTimeFileFailure(std::move(failure));
        ++run.spectrumSaveCounter;
    }

    if (run.analogOutputCount > 0 && run.analogOutput) {
        for (int k = 0; k < kTimeChannels; ++k) {
            const TimeChannelRecord& c = m_timeParameters.channels[k];
            if (c.Plotted != 0 && c.DACEnabled != 0)
                run.analogOutput->SetValue(k, c.Value);
        }
        for (int k = 0; k < kTimeCombos; ++k) {
            const TimeComboRecord& c = m_timeParameters.combos[k];
            if (c.Enabled != 0 && c.DACEnabled != 0)
                run.analogOutput->SetValue(kTimeChannels + k, c.Value);
        }
    }

    // A file that could not be written ends the run: its data would be lost from here on.
    if (ending || !run.fileFailures.empty()) {
        // Stopping here also tells the user about every failure at once.
        StopTimeAcquisition();
        return;
    }
    run.nextSampleNs =
        s.SaveEveryAcquisition != 0 ? run.lastTickNs : run.lastTickNs + run.intervalNs;
    updateNextNameTitle();
}

// ---------------------------------------------------------------------------------------
// Files

int CHarluneSpectrumView::ReadTimeAcquisitionParameters(const std::string& path)
{
    if (path.empty()) {
        // An empty path resets every parameter to its default.
        m_timeParameters = TimeAcquisitionParameters{};
        return 1;
    }
    CINIFileSupport store(path.c_str(), 0);
    // Always returns 1, whatever the store held.
    readTimeParameters(store, m_timeParameters, m_configuration.get());
    return 1;
}

int CHarluneSpectrumView::WriteTimeAcquisitionParameters(const std::string& path, int* error)
{
    if (error != nullptr)
        *error = 0;
    // An empty path stores nothing and returns 0 with error 0.
    if (path.empty())
        return 0;
    CINIFileSupport store(path.c_str(), 0);
    return writeTimeParameters(store, m_timeParameters, error) ? 1 : 0;
}

void CHarluneSpectrumView::OnSaveTimeParameters()
{
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = "Save Time Acquisition Parameters";
    dialog.filters = kParametersFilters;
    dialog.defaultExtension = "tim";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    // "data.tim" is saved as "data.timeParameters".
    const std::string path = completeTim(chosen->paths.front(), "eParameters");
    // Only a 1 from ConfirmOverwrite lets the save go ahead.
    if (m_document.ConfirmOverwrite(path) != 1)
        return;
    m_window.beginWaitCursor();
    if (int error = 0; WriteTimeAcquisitionParameters(path, &error) == 0) {
        // Nothing was stored: say so, and keep the default file as it is.
        m_window.endWaitCursor();
        m_window.showMessageBox(saveFailureText(SavedFile::TimeParameters, path, error),
                                dialog.title, SpectrumDocWindow::Buttons::Ok);
        return;
    }
    if (m_window.showMessageBox("Would you like to make the file " + path +
                                    " your default time acquisition parameters file?",
                                dialog.title, SpectrumDocWindow::Buttons::YesNo) ==
        SpectrumDocWindow::Answer::Yes)
        m_timeParametersFile = path;
    m_window.endWaitCursor();
}

void CHarluneSpectrumView::OnRestoreTimeParameters()
{
    SpectrumFileDialogRequest dialog;
    dialog.open = true;
    dialog.title = "Restore Time Acquisition Parameters";
    dialog.filters = kParametersFilters;
    dialog.defaultExtension = "TimeParameters";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    // A file of another kind would only reset the parameters to the defaults.
    if (const std::string refusal =
            settingsFileRefusal(chosen->paths.front(), SettingsFileKind::TimeParameters);
        !refusal.empty()) {
        // The refusal text is shown as it is, and the parameters stay unchanged.
        m_window.showMessageBox(refusal, "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    m_window.beginWaitCursor();
    ReadTimeAcquisitionParameters(chosen->paths.front());
    m_window.endWaitCursor();
}

void CHarluneSpectrumView::OnSaveTimeAcquisitionData()
{
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = "Save Time Acquisition Data File";
    dialog.filters = "Time Acquisition Data Files|*.TimeAcquisition|All Files (*.*)|*.*||";
    dialog.defaultExtension = "tim";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    // "data.tim" is saved as "data.timeAcquisition".
    const std::string path = completeTim(chosen->paths.front(), "eAcquisition");
    if (m_document.ConfirmOverwrite(path) != 1)
        return;
    const std::string text = timeAcquisitionDataText();
    // The file is replaced whole, so a failed write leaves the one before as it was.
    platform::win::FileStamp stamp;
    if (const int error = platform::win::replaceFile(path, text, stamp); error != 0) {
        m_window.showMessageBox("The time acquisition data could not be written to " + path +
                                    ".\n" + fileWriteFailure(path, error),
                                dialog.title, SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // Only a successful write marks the samples as saved.
    m_timeRun->unsavedSamples = false;
}

std::optional<std::string> CHarluneSpectrumView::unsavedTimeAcquisitionData() const
{
    const TimeAcquisitionRun& run = *m_timeRun;
    // Nothing is offered when every sample is saved or the ring is empty (index 0 and never
    // wrapped).
    if (!run.unsavedSamples || (run.sampleIndex == 0 && run.wrapped == 0))
        return std::nullopt;
    return timeAcquisitionDataText();
}

std::string CHarluneSpectrumView::timeAcquisitionDataText() const
{
    const TimeAcquisitionRun& run = *m_timeRun;
    std::vector<int> columns;
    // Enabled channels and then enabled combos, the same order the stream file uses.
    for (int k = 0; k < kTimeChannels; ++k)
        if (m_timeParameters.channels[k].Enabled != 0)
            columns.push_back(k);
    for (int k = 0; k < kTimeCombos; ++k)
        if (m_timeParameters.combos[k].Enabled != 0)
            columns.push_back(kTimeChannels + k);
    std::string text = timeColumnsHeader(m_timeParameters.channels, m_timeParameters.combos);
    text += "\r\n";
    const auto row = [&](int i) {
        char number[400];
        std::snprintf(number, sizeof number, "%.3f", run.sampleTimes[i]);
        text += number;
        for (const int column : columns) {
            std::snprintf(number, sizeof number, "\t%.4f", run.series[column][i]);
            text += number;
        }
        text += "\r\n";
    };
    // A wrapped ring is written oldest first: with ring size 5 and sampleIndex 2, the rows run 2,
    // 3, 4, 0, 1.
    if (run.wrapped != 0)
        for (int i = run.sampleIndex; i < kTimeRingSize; ++i)
            row(i);
    for (int i = 0; i < run.sampleIndex; ++i)
        row(i);
    return text;
}

// ---------------------------------------------------------------------------------------
// The editors

void CHarluneSpectrumView::OnConfigureTimeAcquisition()
{
    TimeAcquisitionSettings settings = m_timeParameters.settings;
    // The dialog edits a copy, which replaces the settings only when the dialog accepts.
    if (m_window.runTimeConfigurationDialog(settings))
        m_timeParameters.settings = settings;
}

void CHarluneSpectrumView::OnConfigureTimeChannels()
{
    m_window.runTimeChannelSheet();
}

void CHarluneSpectrumView::ApplyTimeChannels(
    const std::array<TimeChannelRecord, kTimeChannels>& channels,
    const std::array<TimeComboRecord, kTimeCombos>& combos)
{
    for (int k = 0; k < kTimeChannels; ++k) {
        TimeChannelRecord& r = m_timeParameters.channels[k];
        // A channel keeps its current value and pixel across the edit, so a running run goes on
        // with them; derivePixel then sets the pixel from the new record and the configuration.
        const double value = r.Value;
        const int32_t pixel = r.Pixel;
        r = channels[k];
        r.Value = value;
        r.Pixel = pixel;
        derivePixel(r, *m_configuration);
    }
    for (int k = 0; k < kTimeCombos; ++k) {
        TimeComboRecord& r = m_timeParameters.combos[k];
        // A combo keeps its current value, so combos that name it still read its last sample.
        const double value = r.Value;
        r = combos[k];
        r.Value = value;
    }
}
