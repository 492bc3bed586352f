#include "app/shell/MainFrame.h"

#include "app/res/MenuVerify.h"
#include "app/shell/AcquisitionValues.h"
#include "app/shell/DriverApi.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/NumberText.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "driver/include/vykdrv32.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

using namespace app::res;

namespace {

constexpr uint16_t kAdcSerialConverter = 3;
constexpr uint16_t kAdcPavik = 4;
constexpr uint16_t kAdcUlmar = 14;
constexpr size_t kStatusTextMax = 255;
constexpr const char* kAutoRunSection = "Scripting\\AutoRunScript";

bool isUsbAdc(uint16_t adc)
{
    switch (adc) {
    case 4:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

bool multiplexesChannels(uint16_t adc)
{
    return adc == 2 || adc == 6 || adc == 7 || adc == 8 || adc == 10;
}

// The window name of a spectrum frame: its title before the first "|", without trailing
// blanks (the view titles its frame "%s | Next Save Filename: %s").
std::string windowName(std::string title)
{
    if (title.size() > kStatusTextMax)
        title.resize(kStatusTextMax);
    auto bar = title.find('|');
    if (bar != std::string::npos)
        title.resize(bar);
    while (!title.empty() && (title.back() == ' ' || title.back() == '\t'))
        title.pop_back();
    return title;
}

// The integer that starts at the 13th character of the firmware text ("FW Version: 2.10" and
// the like); 0 when the text is shorter or holds no number there.
long firmwareMajor(const std::string& text)
{
    if (text.size() <= 12)
        return 0;
    return std::strtol(text.c_str() + 12, nullptr, 10);
}

// The watch ticks a scan may take before it is taken back: its exposure time times its
// averages times its channels, plus the driver's margin; 0 (no bound) for a scan that waits
// for a trigger, which comes when it comes.
int scanDeadlineTicks(const RegistrationRecord& record, uint16_t rotation)
{
    if (record.triggerMode != 0)
        return 0;
    long long exposureMs = record.integration <= 0 ? 100 : record.integration;
    if (record.microsecondFlag == 1)
        exposureMs = std::max(1, record.microsecondIntegrationTime / 1000);
    const long long averages = std::max<int16_t>(1, record.scansToAverage);
    int channels = 0;
    for (const int16_t enable : record.channelEnables)
        channels += enable != 0 ? 1 : 0;
    // A rotation takes its channels one after the other, up to all eight.
    if (rotation != 0)
        channels = 8;
    channels = std::max(1, channels);
    const long long boundMs = exposureMs * averages * channels + CMainFrame::kDriverScanMarginMs;
    const long long ticks = (boundMs + CMainFrame::kScanWatchMs - 1) / CMainFrame::kScanWatchMs;
    return static_cast<int>(std::min<long long>(ticks, 0x7FFFFFFF));
}

} // namespace

CMainFrame::CMainFrame(MainFrameWindow& window, DriverApi& driver, uint32_t instanceKey,
                       ScriptHost* script, CErrorLog* errorLog)
    : m_window(window), m_driver(driver), m_script(script), m_errorLog(errorLog),
      m_instanceKey(instanceKey)
{
    CINIFileSupport store(nullptr, 1);
    m_autoRun.enabled = store.GetBoolDefault(kAutoRunSection, "Enabled", false) ? 1 : 0;
    m_autoRun.filename = store.GetStringDefault(kAutoRunSection, "Filename", "XXX");
    m_autoRun.encrypted = store.GetBoolDefault(kAutoRunSection, "Encrypted", false) ? 1 : 0;
}

void CMainFrame::initDriverCache()
{
    m_cache.adcType = driver().VYK_GetADCType();
    m_cache.spectrometerType = driver().VYK_GetSpectrometerType();
    m_cache.irq = driver().VYK_GetIRQ();
    m_cache.baseAddress = driver().VYK_GetBaseAddress();
    m_cache.pciCardId = driver().VYK_GetPCICardID();
    m_currentUsbSerial = driver().VYK_GetCurrentUSBSerialNumber();
    m_mavrinModulation = 5;
}

bool CMainFrame::onIdle(int openSpectrumDocuments)
{
    if (m_scanPending == 0 && openSpectrumDocuments > 0 && m_acquisitionHalted == 0) {
        m_window.idleUpdate();
        m_scanPending = 1;
        StartNextScan();
    }
    return false;
}

uint32_t CMainFrame::GetNextMDIChild()
{
    const std::vector<uint32_t> children = m_window.childWindows();
    size_t index = 0;
    if (m_rememberedChild != 0) {
        size_t at = 0;
        while (at < children.size() && children[at] != m_rememberedChild)
            ++at;
        // A remembered child that has gone is forgotten; the walk starts again at the first.
        index = at < children.size() ? at + 1 : 0;
    }
    for (; index < children.size(); ++index) {
        m_rememberedChild = children[index];
        if (m_window.childKind(children[index]) != MainFrameWindow::ChildKind::Other)
            return children[index];
    }
    m_rememberedChild = 0;
    return 0;
}

int CMainFrame::CountMDIChildren()
{
    int count = 0;
    while (GetNextMDIChild() != 0)
        ++count;
    return count;
}

void CMainFrame::StartNextScan()
{
    m_scanPending = 1;
    // Any start asked for ends the wait of a failed scan.
    m_failedWaiting = false;
    if (lastScanUnanswered()) {
        if (!m_startDeferred) {
            m_startDeferred = true;
            m_window.setTimer(kScanRetryTimer, kScanRetryMs);
        }
        armWatch();
        return;
    }
    if (m_startDeferred) {
        m_startDeferred = false;
        m_window.killTimer(kScanRetryTimer);
    }
    switch (walkToNextScan(0)) {
    case Walk::Started:
        break;
    case Walk::Refused:
        // The windows that refused (still being made, or handling a scan inside a box) are
        // asked again on the watch's next tick, from whatever loop runs then.
        armWatch();
        break;
    case Walk::NoSpectrumWindow:
        m_scanPending = 0;
        stopWatch();
        break;
    }
}

CMainFrame::Walk CMainFrame::walkToNextScan(uint32_t callerWindow)
{
    // The end of a pass is stepped over so the walk wraps; a second end without a spectrum
    // frame in between means there is none. A window that refuses is passed over until the
    // walk comes back to it.
    int passEnds = 0;
    uint32_t firstRefused = 0;
    while (passEnds < 2) {
        const uint32_t frame = GetNextMDIChild();
        if (frame == 0) {
            ++passEnds;
            continue;
        }
        if (m_window.childKind(frame) != MainFrameWindow::ChildKind::Spectrum)
            continue;
        if (frame == firstRefused)
            break;
        if (StartScan(frame, callerWindow))
            return Walk::Started;
        if (firstRefused == 0)
            firstRefused = frame;
    }
    return firstRefused != 0 ? Walk::Refused : Walk::NoSpectrumWindow;
}

int CMainFrame::handlingDepth(uint32_t window) const
{
    for (const auto& [handling, depth] : m_handling)
        if (handling == window)
            return depth;
    return 0;
}

void CMainFrame::scanHandling(uint32_t window, bool begins)
{
    if (window == 0)
        return;
    auto entry = std::find_if(m_handling.begin(), m_handling.end(),
                              [window](const auto& e) { return e.first == window; });
    if (begins) {
        if (entry == m_handling.end())
            m_handling.emplace_back(window, 1);
        else
            ++entry->second;
    } else if (entry != m_handling.end() && --entry->second <= 0) {
        m_handling.erase(entry);
    }
}

bool CMainFrame::outstandingScanArrived()
{
    return m_scanOutstanding && m_sentRecord.window != 0 && handlingDepth(m_sentRecord.window) > 0;
}

bool CMainFrame::lastScanUnanswered()
{
    if (m_singleThread == 0 && driver().VYK_AcquisitionThreadActive() != 0) {
        passChangesToRunningScan();
        return true;
    }
    if (!m_scanOutstanding)
        return false;
    // The window handles the scan's message (inside a box's loop, or this is its own call):
    // the data is in that window's buffers, which no other window's scan fills.
    if (outstandingScanArrived()) {
        noteAnsweredScanTime();
        m_scanOutstanding = false;
        return false;
    }
    // A window that closed takes the scan's messages with it.
    if (m_sentRecord.window == 0 || !m_window.isWindow(m_sentRecord.window) ||
        m_lostScanTicks >= kLostScanTicks) {
        m_scanOutstanding = false;
        return false;
    }
    return true;
}

bool CMainFrame::lastScanTookValues(const RegistrationRecord& record) const
{
    return !m_scanRetimed && record.window == m_sentRecord.window &&
           !acquisitionValuesDiffer(record, m_sentRecord);
}

void CMainFrame::passChangesToRunningScan()
{
    if (m_scanFrame == 0)
        return;
    SpectrumScanView* view = m_window.activeSpectrumView(m_scanFrame);
    if (!view)
        return;
    const RegistrationRecord& record = view->registrationRecord();
    // Another view took the frame's place meanwhile: the running scan is not its own.
    // Unchanged values are never sent again: the driver begins the scans to average anew with
    // every record it is given.
    if (record.window != m_sentRecord.window || !acquisitionValuesDiffer(record, m_sentRecord))
        return;
    handRecordToDriver(m_scanFrame, *view);
    m_scanRetimed = true;
}

void CMainFrame::handRecordToDriver(uint32_t spectrumFrame, SpectrumScanView& view)
{
    RegistrationRecord& record = view.registrationRecord();
    record.timingDirty = 1;
    if (record.integration == 0)
        record.integration = 100;
    driver().VYK_ParamSet(&record);
    driver().VYK_StrobeEnable(view.strobeEnable());
    // Read back after the driver took the record; its worker applies the record's time only
    // as the exposure starts, which the status timer follows from here on.
    m_integrationTime = driver().VYK_GetIntegrationTime();
    const RegistrationRecord before = m_sentRecord;
    m_scanFrame = spectrumFrame;
    m_sentRecord = record;
    showScanStatus(spectrumFrame, view, windowOwnTime(record, before, m_integrationTime));
    if (!m_statusTimerOn) {
        m_statusTimerOn = true;
        m_window.setTimer(kStatusTimer, kStatusMs);
    }
}

void CMainFrame::refreshScanStatus()
{
    // Once the worker runs the scan it has taken its time; a program at rest (halted, or with
    // no scan outstanding) is not woken.
    if (m_singleThread != 0 || m_acquisitionHalted != 0 ||
        driver().VYK_AcquisitionThreadActive() != 0 || m_scanPending == 0) {
        m_statusTimerOn = false;
        m_window.killTimer(kStatusTimer);
    }
    if (m_scanFrame == 0)
        return;
    SpectrumScanView* view = m_window.activeSpectrumView(m_scanFrame);
    if (!view)
        return;
    // Only the record handed over last can have changed the driver's time since the hand-over:
    // a new time is that window's.
    const int32_t time = driver().VYK_GetIntegrationTime();
    if (time == m_integrationTime)
        return;
    m_integrationTime = time;
    showScanStatus(m_scanFrame, *view, time);
}

namespace {

bool sameAskedTime(const RegistrationRecord& a, const RegistrationRecord& b)
{
    return a.window == b.window && a.integration == b.integration &&
           a.microsecondFlag == b.microsecondFlag &&
           a.microsecondIntegrationTime == b.microsecondIntegrationTime;
}

} // namespace

int32_t CMainFrame::windowOwnTime(const RegistrationRecord& record,
                                  const RegistrationRecord& before, int32_t driverTime) const
{
    // The same window with the same values again: the driver's time is the window's own.
    if (before.window != 0 && sameAskedTime(record, before))
        return driverTime;
    for (const WindowTime& known : m_windowTimes)
        if (known.window == record.window && known.integration == record.integration &&
            known.microsecondFlag == record.microsecondFlag &&
            known.microsecondTime == record.microsecondIntegrationTime)
            return known.driverTime;
    return record.microsecondFlag == 1 ? record.microsecondIntegrationTime : record.integration;
}

void CMainFrame::noteAnsweredScanTime()
{
    // A scan whose values changed while it ran may have ended with either time.
    if (!m_scanOutstanding || m_scanRetimed || m_sentRecord.window == 0)
        return;
    const int32_t time = driver().VYK_GetIntegrationTime();
    const auto known =
        std::find_if(m_windowTimes.begin(), m_windowTimes.end(), [this](const WindowTime& entry) {
            return entry.window == m_sentRecord.window;
        });
    WindowTime* entry = nullptr;
    if (known != m_windowTimes.end()) {
        entry = &*known;
    } else {
        // Windows that closed are forgotten as a new one is noted.
        std::erase_if(m_windowTimes,
                      [this](const WindowTime& other) { return !m_window.isWindow(other.window); });
        entry = &m_windowTimes.emplace_back();
        entry->window = m_sentRecord.window;
    }
    entry->integration = m_sentRecord.integration;
    entry->microsecondFlag = m_sentRecord.microsecondFlag;
    entry->microsecondTime = m_sentRecord.microsecondIntegrationTime;
    entry->driverTime = time;
}

bool CMainFrame::StartNextScanEarly(uint32_t window)
{
    // A message of a scan taken back answers nothing: the scan handed over since is another.
    if (window != 0 && window != m_sentRecord.window)
        return false;
    // The caller's message, the last channel's, answers the scan handed over last.
    noteAnsweredScanTime();
    m_scanOutstanding = false;
    setScanProblem(m_sentRecord.window, {});
    if (m_acquisitionHalted != 0 || m_singleThread != 0)
        return false;
    // A script's event handlers run between this scan's data and the next start, and may
    // change what the next scan does.
    if (m_script && m_script->isRunning())
        return false;
    if (driver().VYK_AcquisitionThreadActive() != 0)
        return false;
    // A start that does not happen leaves the walk where it was, for the next start.
    const uint32_t remembered = m_rememberedChild;
    if (walkToNextScan(window) == Walk::Started) {
        m_scanPending = 1;
        // A start that waited for this scan is the one just made.
        if (m_startDeferred) {
            m_startDeferred = false;
            m_window.killTimer(kScanRetryTimer);
        }
        return true;
    }
    m_rememberedChild = remembered;
    return false;
}

bool CMainFrame::StartScan(uint32_t spectrumFrame, uint32_t callerWindow)
{
    // The driver may ask for its hardware inside a start (a dialog whose loop handles the
    // watch's ticks): no second start runs inside the first.
    if (m_starting)
        return false;
    m_starting = true;
    struct StartingGuard
    {
        bool& starting;
        ~StartingGuard() { starting = false; }
    } startingGuard{m_starting};
    SpectrumScanView* view = m_window.activeSpectrumView(spectrumFrame);
    if (!view)
        return false;
    RegistrationRecord& record = view->registrationRecord();
    // A window handling a scan inside a box's loop would take its next scan's message inside
    // that handling; its own handler may start its next scan once the data is copied out.
    if (handlingDepth(record.window) > (callerWindow != 0 && record.window == callerWindow ? 1 : 0))
        return false;
    SpectrumScanView::Hardware& hardware = view->hardware();
    CSpectrometerConfiguration& configuration = view->configuration();

    const bool hardwareDiffers =
        hardware.spectrometerType != m_cache.spectrometerType ||
        hardware.adcType != m_cache.adcType || hardware.irq != m_cache.irq ||
        hardware.baseAddress != m_cache.baseAddress || hardware.serialPort != m_cache.serialPort ||
        hardware.pciCardId != m_cache.pciCardId;
    if (hardwareDiffers) {
        // All four 0 would make the driver show its set-up dialog.
        if (hardware.spectrometerType != 0 || hardware.adcType != 0 || hardware.irq != 0 ||
            hardware.baseAddress != 0)
            driver().VYK_ConfigEx(hardware.spectrometerType, hardware.adcType, hardware.irq,
                                  static_cast<uint16_t>(hardware.baseAddress), hardware.serialPort,
                                  hardware.pciCardId);
        m_cache.spectrometerType = configuration.GetSpectrometerType();
        m_cache.adcType = configuration.GetADCType();
        m_cache.irq = configuration.GetIRQ();
        m_cache.baseAddress = configuration.GetBaseAddress();
        m_cache.serialPort = configuration.GetSerialPort();
        m_cache.channelRotation = configuration.GetChannelRotation();
        m_cache.pciCardId = configuration.GetPCICardID();
        configuration.ApplyToDriver();
        if (m_cache.adcType == kAdcSerialConverter) {
            const uint16_t resolution = configuration.GetSerialPortResolution();
            if (resolution < 1 || resolution > 500)
                hardware.serialPortResolution = 1;
            KaldrisPixelMode pixelMode;
            pixelMode.mode = 1;
            pixelMode.arguments[0] = static_cast<int16_t>(resolution);
            pixelMode.count = 1;
            driver().KAL_SetPixelMode(&pixelMode);
        }
    }

    if (hardware.adcType == kAdcPavik && view->mavrinModulation() != m_mavrinModulation &&
        configuration.GetADCType() == kAdcPavik) {
        if (firmwareMajor(driver().Pavik_GetFirmwareVersion()) >= 2)
            driver().Pavik_SetMavrinModulation(view->mavrinModulation());
        m_mavrinModulation = view->mavrinModulation();
    }

    if (isUsbAdc(hardware.adcType)) {
        const std::string current = driver().VYK_GetCurrentUSBSerialNumber();
        const std::string wanted = configuration.GetUSBSerialNumber();
        if (current != wanted) {
            configuration.SetUSBSerialNumber(wanted);
            configuration.ApplyToDriver();
            m_currentUsbSerial = driver().VYK_GetCurrentUSBSerialNumber();
        }
    }

    if (record.window == 0 || !m_window.isWindow(record.window))
        return false;

    if (multiplexesChannels(m_cache.adcType)) {
        const uint16_t rotation = configuration.GetChannelRotation();
        if (rotation == 0) {
            driver().VYK_DisableMultichannelSpectra();
        } else {
            driver().VYK_EnableMultichannelSpectra(rotation);
            for (int16_t& enable : record.channelEnables)
                enable = 0;
            record.channelEnables[0] = 1;
        }
    }

    if (m_acquisitionHalted == 2)
        return false;
    if (m_acquisitionHalted == 1)
        m_acquisitionHalted = 2;

    driver().VYK_GetCurrentUSBSerialNumber();
    handRecordToDriver(spectrumFrame, *view);
    m_scanRetimed = false;
    m_lostScanTicks = 0;
    m_watchTicks = 0;
    m_deadlineTicks = scanDeadlineTicks(record, configuration.GetChannelRotation());
    armWatch();
    // Set before the call: a blocking scan may deliver its messages inside it.
    m_scanOutstanding = true;
    if (m_singleThread == 0)
        driver().VYK_SingleScan_Thread(m_instanceKey);
    else
        driver().VYK_SingleScan(m_instanceKey);
    ++m_scansStarted;
    return true;
}

void CMainFrame::showScanStatus(uint32_t spectrumFrame, SpectrumScanView& view, int32_t time)
{
    const RegistrationRecord& record = view.registrationRecord();
    // A window whose scans fail or never come says why, not that it acquires.
    if (std::string problem = scanProblem(record.window); !problem.empty()) {
        m_window.setStatusText(problem);
        return;
    }
    const std::string name = windowName(m_window.windowTitle(spectrumFrame));
    // A frozen window's scans are returned unread: the line says what it shows instead.
    if (const std::string frozen = view.frozenDisplay(); !frozen.empty()) {
        m_window.setStatusText((name + " " + frozen).substr(0, kStatusTextMax));
        return;
    }
    long shownTime = time;
    const char* unit = "msec";
    if (record.microsecondFlag == 1) {
        unit = "usec";
        if (view.configuration().GetADCType() == kAdcUlmar) {
            shownTime = time / 1000;
            unit = "sec";
        }
    }
    std::string status = app::text::formatC(
        "Now acquiring data for %s | Integration Time: %ld %s | Averages: %d | Boxcar %d",
        name.c_str(), shownTime, unit, record.scansToAverage, record.boxcarHalfWidth);
    switch (record.triggerMode) {
    case 1:
        status += " -- SOFTWARE TRIGGER.";
        break;
    case 2:
        status += " -- EXTERNAL SYNC.";
        break;
    case 3:
        status += " -- EXTERNAL HARDWARE TRIGGER";
        break;
    default:
        break;
    }
    if (view.timeNormalized())
        status += " -- TIME NORMALIZED";
    if (status.size() > kStatusTextMax)
        status.resize(kStatusTextMax);
    m_window.setStatusText(status);
}

bool CMainFrame::StartScanForWindow(const std::string& name)
{
    // Finish the current pass so the walk starts at the first child.
    while (GetNextMDIChild() != 0) {
    }
    while (const uint32_t frame = GetNextMDIChild()) {
        try {
            if (m_window.childKind(frame) == MainFrameWindow::ChildKind::Spectrum &&
                m_window.windowTitle(frame) == name) {
                m_acquisitionHalted = 1;
                StartScan(frame);
                return true;
            }
        } catch (const std::exception&) {
            if (m_errorLog)
                m_errorLog->LogException(nullptr, "MainFrame", __LINE__);
        }
    }
    return false;
}

void CMainFrame::SetAcquisitionSuspended(int32_t state)
{
    m_acquisitionHalted = state;
    if (state == 0) {
        StartNextScan();
        m_window.wakeIdle();
    } else {
        // Halted, the program rests at once: no watch tick wakes it (a start asked for arms
        // the watch again), and the status follows no running scan.
        stopWatch();
        if (m_statusTimerOn) {
            m_statusTimerOn = false;
            m_window.killTimer(kStatusTimer);
        }
    }
}

void CMainFrame::SuspendAndStartNextScan()
{
    m_acquisitionHalted = 1;
    StartNextScan();
}

void CMainFrame::scanMessageHandled(uint32_t window)
{
    // A message of a scan taken back answers nothing: the scan handed over since is another.
    if (window != 0 && window != m_sentRecord.window)
        return;
    noteAnsweredScanTime();
    m_scanOutstanding = false;
    setScanProblem(m_sentRecord.window, {});
    if (m_scanPending == 0)
        return;
    m_scanPending = 0;
    // The next scan starts from the idle hook once the queue is empty, never from inside the
    // channel's message; inside a box's loop, which runs no idle hook, the watch starts it.
    m_window.wakeIdle();
    if (m_acquisitionHalted == 0)
        armWatch();
}

void CMainFrame::scanFailed(uint32_t window, unsigned message)
{
    const char* what = "did not answer in time";
    if (message == VYK_MSG_OVERRUN)
        what = "was overrun";
    else if (message == VYK_MSG_ABORTED)
        what = "was aborted";
    const std::string name = window == m_sentRecord.window && m_scanFrame != 0
                                 ? windowName(m_window.windowTitle(m_scanFrame))
                                 : std::string("a spectrum window");
    setScanProblem(window,
                   app::text::formatC("The scan for %s failed: the spectrometer %s. Use Kick Start "
                                      "to acquire data again.",
                                      name.c_str(), what));
    if (window == 0 || window != m_sentRecord.window || !m_scanOutstanding)
        return;
    // The scan handed over last failed: acquisition waits for the user, who is told.
    noteAnsweredScanTime();
    m_scanOutstanding = false;
    m_failedWaiting = true;
    if (m_startDeferred) {
        m_startDeferred = false;
        m_window.killTimer(kScanRetryTimer);
    }
    stopWatch();
    m_window.setStatusText(scanProblem(window));
}

std::string CMainFrame::scanProblem(uint32_t window) const
{
    for (const auto& [problemWindow, text] : m_scanProblems)
        if (problemWindow == window)
            return text;
    return {};
}

void CMainFrame::setScanProblem(uint32_t window, std::string text)
{
    if (window == 0)
        return;
    std::erase_if(m_scanProblems, [&](const auto& entry) {
        return entry.first == window || !m_window.isWindow(entry.first);
    });
    if (!text.empty())
        m_scanProblems.emplace_back(window, std::move(text));
}

void CMainFrame::armWatch()
{
    if (m_watchOn)
        return;
    m_watchOn = true;
    m_window.setTimer(kScanWatchTimer, kScanWatchMs);
}

void CMainFrame::stopWatch()
{
    if (!m_watchOn)
        return;
    m_watchOn = false;
    m_window.killTimer(kScanWatchTimer);
}

void CMainFrame::watchHandOver()
{
    // A program at rest (halted, or waiting for Kick Start after a failure it told of) is not
    // woken; a start asked for arms the watch again.
    if (m_acquisitionHalted != 0 || m_failedWaiting) {
        stopWatch();
        return;
    }
    // A start is under way (the driver's dialog inside it runs this loop): it hands its scan
    // over when the dialog has closed.
    if (m_starting)
        return;
    if (m_scanOutstanding && !outstandingScanArrived()) {
        if (m_deadlineTicks <= 0 || ++m_watchTicks < m_deadlineTicks)
            return;
        // Not back within what it can take: the window says so, and the walk goes on once
        // the driver is free (a scan it still runs is waited for; no new start would run).
        const uint32_t window = m_sentRecord.window;
        if (scanProblem(window).empty()) {
            std::string name = windowName(m_window.windowTitle(m_scanFrame));
            const long waitedMs = static_cast<long>(m_watchTicks) * kScanWatchMs;
            setScanProblem(window, app::text::formatC("No data from the spectrometer for %s: its "
                                                      "scan did not come back within %ld msec.",
                                                      name.c_str(), waitedMs));
            m_window.setStatusText(scanProblem(window));
        }
        if (m_singleThread == 0 && driver().VYK_AcquisitionThreadActive() != 0)
            return;
        m_scanOutstanding = false;
    }
    // A start that waits for the driver is the retry timer's.
    if (m_startDeferred)
        return;
    // Nothing outstanding: a start is due (the idle hook has not run, as inside a box's
    // loop), or the last walk found every window refusing.
    StartNextScan();
}

int32_t CMainFrame::VerifyCommand(int32_t actionId)
{
    if (m_verifyMenuBusy)
        return 1;
    if (!m_script)
        return 1;
    int32_t answer = 1;
    try {
        if (!m_script->definesVerifyMenu())
            return 1;
        m_verifyMenuBusy = 1;
        answer = m_script->callVerifyMenu(actionId).value_or(0);
    } catch (const std::exception& error) {
        m_script->reportError(error.what());
        answer = 1;
    } catch (...) {
        m_script->reportError("unknown error");
        answer = 1;
    }
    m_verifyMenuBusy = 0;
    return answer;
}

void CMainFrame::OnKickStart()
{
    if (!VerifyCommand(mvSpecSpectrumKickStart))
        return;
    // The user's restart of a scan whose messages never came: it is no longer waited for.
    m_scanOutstanding = false;
    m_scanProblems.clear();
    StartNextScan();
}

void CMainFrame::sendGlobal(int32_t actionId, uintptr_t code, intptr_t argument)
{
    if (VerifyCommand(actionId))
        m_window.sendSpectrumCommand(code, argument);
}

void CMainFrame::OnGlobalDark()
{
    sendGlobal(mvSpecSpectrumGlobalStoreGlobalDark, 0, 0);
}

void CMainFrame::OnGlobalReference()
{
    sendGlobal(mvSpecSpectrumGlobalStoreGlobalReference, 1, 0);
    followSnapshots();
}

void CMainFrame::OnGlobalSnapshot()
{
    if (!VerifyCommand(mvSpecSpectrumGlobalGlobalSnapshot))
        return;
    m_snapshotOn = m_snapshotOn ? 0 : 1;
    m_window.sendSpectrumCommand(2, m_snapshotOn);
}

void CMainFrame::OnGlobalEmergencyReset()
{
    sendGlobal(mvSpecSpectrumGlobalGlobalEmergencyReset, 3, 0);
    followSnapshots();
}

void CMainFrame::followSnapshots()
{
    if (m_snapshotOn == 0)
        return;
    for (const uint32_t child : m_window.childWindows()) {
        if (m_window.childKind(child) != MainFrameWindow::ChildKind::Spectrum)
            continue;
        const SpectrumScanView* view = m_window.activeSpectrumView(child);
        if (view != nullptr && view->snapshotFrozen())
            return;
    }
    m_snapshotOn = 0;
}

void CMainFrame::OnUserMenu(unsigned commandId)
{
    m_window.fireUserMenu(static_cast<int32_t>(commandId));
}

void CMainFrame::OnTimer(unsigned id)
{
    if (id == kScanRetryTimer) {
        // A start waiting for the driver's previous scan. Every end of a wait kills the timer,
        // so a tick without a waiting start is stale and does nothing.
        if (m_startDeferred && m_acquisitionHalted == 2) {
            m_startDeferred = false;
            m_window.killTimer(kScanRetryTimer);
        } else if (m_startDeferred) {
            if (m_scanOutstanding &&
                (m_singleThread != 0 || driver().VYK_AcquisitionThreadActive() == 0))
                ++m_lostScanTicks;
            StartNextScan();
        }
    } else if (id == kScanWatchTimer) {
        watchHandOver();
    } else if (id == kStatusTimer) {
        refreshScanStatus();
    } else if (id == kCloseRetryTimer) {
        m_window.postClose();
        m_window.killTimer(kCloseRetryTimer);
    } else if (id >= kFirstScriptTimer && id <= kLastScriptTimer) {
        // Script timers fire once although they run as periodic window timers.
        m_window.killTimer(id);
        m_window.fireTimerTick(static_cast<int16_t>(id - kFirstScriptTimer));
    }
}

bool CMainFrame::OnClose()
{
    if (SpectrumScanView* view = m_window.activeView())
        view->setClosing();
    if (m_script && m_script->isRunning()) {
        m_script->stop();
        m_window.setTimer(kCloseRetryTimer, kCloseRetryMs);
        return false;
    }
    switch (m_cache.adcType) {
    case 4:
    case 7:
    case 9:
    case 11:
    case 253:
        driver().VYK_USB_ResetAllPipes();
        break;
    default:
        break;
    }
    driver().VYK_UnRegister(m_instanceKey);
    if (m_cache.spectrometerType == VYK_SPEC_ULMAR) {
        driver().Ulmar_SetTECEnable(0);
    } else if (m_cache.spectrometerType == VYK_SPEC_WESSOR ||
               m_cache.spectrometerType == VYK_SPEC_VELKO) {
        driver().Xandel_EnableCooler(0);
        driver().Xandel_EnableFan(0);
    }
    CINIFileSupport store(nullptr, 1);
    store.WriteString(kAutoRunSection, "Enabled", std::to_string(m_autoRun.enabled).c_str());
    if (!m_autoRun.filename.empty())
        store.WriteString(kAutoRunSection, "Filename", m_autoRun.filename.c_str());
    return true;
}
