#include "app/shell/MainFrame.h"

#include "app/res/MenuVerify.h"
#include "app/shell/AcquisitionValues.h"
#include "app/shell/DriverApi.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/NumberText.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "driver/include/vykdrv32.h"
#include "platform/automation/FailureReports.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>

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

// The serial A/D converter's codes (3 and 5 are its older ones).
bool isSerialConverter(uint16_t adc)
{
    return adc == 3 || adc == 5 || adc == VYK_ADC_SERIAL;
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

// What a scan may take (ms) before it is taken back: its exposure time times its averages
// times its channels, plus the driver's margin. The exposure is in the unit the window's
// record uses: milliseconds, microseconds with the microsecond flag, and with that flag on an
// Ulmar converter thousandths of a second (its windows show the time in seconds).
long long scanDeadlineMs(const RegistrationRecord& record, uint16_t rotation, uint16_t adcType)
{
    long long exposureMs = record.integration <= 0 ? 100 : record.integration;
    if (record.microsecondFlag == 1) {
        const long long time = record.microsecondIntegrationTime;
        exposureMs = adcType == kAdcUlmar ? std::max(1LL, time) : std::max(1LL, time / 1000);
    }
    const long long averages = std::max<int16_t>(1, record.scansToAverage);
    int channels = 0;
    for (const int16_t enable : record.channelEnables)
        channels += enable != 0 ? 1 : 0;
    // A rotation takes its channels one after the other, up to all eight.
    if (rotation != 0)
        channels = 8;
    channels = std::max(1, channels);
    const long long boundMs = exposureMs * averages * channels + CMainFrame::kDriverScanMarginMs;
    // A window timer waits at most this long.
    return std::min<long long>(boundMs, 0x7FFFFFFF);
}

constexpr const char* kHaltedText = "Acquisition is halted. Use Kick Start to resume acquisition.";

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
    } else if (!m_requestedFrames.empty() && openSpectrumDocuments > 0 && !m_starting &&
               !m_startDeferred && (!m_scanOutstanding || outstandingScanArrived())) {
        // A scan asked for while acquisition rests (halted, or its window was handling a
        // scan) is handed over as soon as nothing holds it.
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
        // The outstanding scan's deadline stays armed meanwhile.
        if (!m_startDeferred) {
            m_startDeferred = true;
            m_window.setTimer(kScanRetryTimer, kScanRetryMs);
        }
        return;
    }
    if (m_startDeferred) {
        m_startDeferred = false;
        m_window.killTimer(kScanRetryTimer);
    }
    switch (walkToNextScan(0)) {
    case Walk::Started:
    case Walk::Halted:
        break;
    case Walk::Refused:
        // The windows that refused (still being made, or handling a scan inside a box) are
        // asked again by the hand-over's shot, from whatever loop runs then.
        armHandOver();
        break;
    case Walk::NoSpectrumWindow:
        m_scanPending = 0;
        stopWatch();
        break;
    }
}

CMainFrame::Walk CMainFrame::walkToNextScan(uint32_t callerWindow)
{
    // A scan asked for is the next one: no other window's scan starts before it. A frame
    // that closed meanwhile is dropped.
    while (!m_requestedFrames.empty()) {
        const uint32_t frame = m_requestedFrames.front();
        const std::vector<uint32_t> children = m_window.childWindows();
        if (std::find(children.begin(), children.end(), frame) != children.end() &&
            m_window.childKind(frame) == MainFrameWindow::ChildKind::Spectrum)
            return StartScan(frame, callerWindow) ? Walk::Started : Walk::Refused;
        m_requestedFrames.erase(m_requestedFrames.begin());
    }
    // Halted, no window's turn comes: the walk stays where it stood, so that each window's
    // turn is the same after the halt as before it.
    if (m_acquisitionHalted == 2)
        return Walk::Halted;
    // The end of a pass is stepped over so the walk wraps; a second end without a spectrum
    // frame in between means there is none. A window that refuses is passed over until the
    // walk comes back to it; a walk that starts nothing leaves the position as it was.
    const uint32_t stood = m_rememberedChild;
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
    m_rememberedChild = stood;
    return firstRefused != 0 ? Walk::Refused : Walk::NoSpectrumWindow;
}

int CMainFrame::handlingDepth(uint32_t window) const
{
    return static_cast<int>(std::count_if(m_handling.begin(), m_handling.end(),
                                          [window](const auto& e) { return e.first == window; }));
}

bool CMainFrame::requested(uint32_t spectrumFrame) const
{
    return std::find(m_requestedFrames.begin(), m_requestedFrames.end(), spectrumFrame) !=
           m_requestedFrames.end();
}

uint64_t CMainFrame::lastScanOf(uint32_t window) const
{
    for (const auto& [scanned, number] : m_windowScans)
        if (scanned == window)
            return number;
    return 0;
}

void CMainFrame::scanHandling(uint32_t window, bool begins)
{
    if (window == 0)
        return;
    if (begins) {
        // Handlings nest: the message handled is of the scan handed to the window last (a
        // newer one of the same window starts only from inside this handling).
        m_handling.emplace_back(window, lastScanOf(window));
        // The scan handed over last has come: should its handling show a box, whose loop runs
        // no idle hook, the hand-over's shot hands the next scan to the others.
        if (m_scanOutstanding && window == m_sentRecord.window && !haltedAtRest())
            armHandOver();
        return;
    }
    const auto innermost = std::find_if(m_handling.rbegin(), m_handling.rend(),
                                        [window](const auto& e) { return e.first == window; });
    if (innermost == m_handling.rend())
        return;
    m_handling.erase(std::next(innermost).base());
    if (handlingDepth(window) != 0)
        return;
    // An earlier channel's message: the scan is still owed, and its deadline watches it.
    if (m_scanOutstanding && window == m_sentRecord.window)
        stopHandOver();
    // A scan asked for while this window handled its message may start now.
    if (!m_requestedFrames.empty())
        m_window.wakeIdle();
}

bool CMainFrame::scanGivenUp(uint32_t window) const
{
    uint64_t scan = lastScanOf(window);
    const auto innermost = std::find_if(m_handling.rbegin(), m_handling.rend(),
                                        [window](const auto& e) { return e.first == window; });
    if (innermost != m_handling.rend())
        scan = innermost->second;
    for (const auto& [givenUp, last] : m_givenUpScans)
        if (givenUp == window)
            return scan != 0 && scan <= last;
    return false;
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
    // The hand-over may show the driver's set-up dialog: the view is read after it.
    const std::unique_ptr<FrameHold> hold = m_window.holdFrame(spectrumFrame);
    RegistrationRecord& record = view.registrationRecord();
    record.timingDirty = 1;
    if (record.integration == 0)
        record.integration = 100;
    driver().VYK_ParamSet(&record);
    driver().VYK_StrobeEnable(view.strobeEnable());
    m_integrationTime = driver().VYK_GetIntegrationTime();
    m_scanFrame = spectrumFrame;
    m_sentRecord = record;
    showScanStatus(spectrumFrame, view);
}

int32_t CMainFrame::integrationTimeOf(const RegistrationRecord& record) const
{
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
    scanAnswered();
    // Halted, only a scan asked for starts.
    if ((m_acquisitionHalted != 0 && m_requestedFrames.empty()) || m_singleThread != 0)
        return false;
    // A script's event handlers run between this scan's data and the next start, and may
    // change what the next scan does.
    if (m_script && m_script->isRunning())
        return false;
    if (driver().VYK_AcquisitionThreadActive() != 0)
        return false;
    if (walkToNextScan(window) == Walk::Started) {
        m_scanPending = 1;
        // A start that waited for this scan is the one just made.
        if (m_startDeferred) {
            m_startDeferred = false;
            m_window.killTimer(kScanRetryTimer);
        }
        return true;
    }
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
    // The driver may show a box or its set-up dialog inside several calls below; a client may
    // close the window from that loop. The window is held until the start returns, so that its
    // view, record and configuration stay valid here, and a window closed meanwhile gets no
    // scan.
    const std::unique_ptr<FrameHold> hold = m_window.holdFrame(spectrumFrame);
    const auto closedMeanwhile = [&hold] { return hold && hold->closed(); };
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

    if (record.window == 0 || !m_window.isWindow(record.window) || closedMeanwhile())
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
        if (closedMeanwhile())
            return false;
    }

    // Halted, only a scan asked for starts; the one scan of a halt turns it into a rest.
    const bool asked = requested(spectrumFrame);
    if (m_acquisitionHalted == 2 && !asked)
        return false;
    if (m_acquisitionHalted == 1)
        m_acquisitionHalted = 2;
    if (asked)
        std::erase(m_requestedFrames, spectrumFrame);

    driver().VYK_GetCurrentUSBSerialNumber();
    handRecordToDriver(spectrumFrame, *view);
    // Closed inside the set-up dialog the record's hand-over may show: its buffers go with it.
    if (closedMeanwhile())
        return false;
    m_scanRetimed = false;
    m_lostScanTicks = 0;
    m_scanOverdue = false;
    m_scanDeadlineMs =
        scanDeadlineMs(record, configuration.GetChannelRotation(), configuration.GetADCType());
    // The scan's number, by which a later request of its window gives it up.
    const uint64_t number = m_scansStarted + 1;
    const auto known =
        std::find_if(m_windowScans.begin(), m_windowScans.end(),
                     [&record](const auto& entry) { return entry.first == record.window; });
    if (known != m_windowScans.end()) {
        known->second = number;
    } else {
        // Windows that closed are forgotten as a new one is noted.
        std::erase_if(m_windowScans, [this](const auto& e) { return !m_window.isWindow(e.first); });
        m_windowScans.emplace_back(record.window, number);
    }
    armDeadline();
    stopHandOver();
    // Set before the call: a blocking scan may deliver its messages inside it.
    m_scanOutstanding = true;
    const intptr_t answer = m_singleThread == 0 ? driver().VYK_SingleScan_Thread(m_instanceKey)
                                                : driver().VYK_SingleScan(m_instanceKey);
    ++m_scansStarted;
    if (std::optional<std::string> why = startRefusal(answer)) {
        // No message will answer a scan the driver refused: the user is told now, not when
        // its bound has passed, and acquisition waits for Kick Start as after a failed scan.
        m_startRefusal = *why;
        m_scanOutstanding = false;
        m_failedWaiting = true;
        stopWatch();
        const std::string refused = app::text::formatC(
            "The scan for %s was refused by the driver: %s.",
            windowName(m_window.windowTitle(spectrumFrame)).c_str(), why->c_str());
        setScanProblem(record.window, refused + " Use Kick Start to acquire data again.");
        if (haltedAtRest())
            showHalted(refused);
        else
            m_window.setStatusText(scanProblem(record.window));
    }
    return true;
}

namespace {

// The board types' scans start at once in the caller's thread: VYK_SingleScan_Thread answers
// VYK_SingleScan's code for them, 0 when the scan started. For the other types it answers the
// handle of the acquisition thread the scan was handed to, 0 when it was not handed over.
bool scansAtOnce(uint16_t adcType)
{
    switch (adcType) {
    case VYK_ADC_DOVRIN:
    case VYK_ADC_DAQ700:
    case VYK_ADC_BRONTEL:
    case 3: // the serial converter's older codes
    case 5:
    case VYK_ADC_CADRELPCI:
    case VYK_ADC_SERIAL:
    case VYK_ADC_FORNICPC104:
        return true;
    default:
        return false;
    }
}

std::string driverCodeText(intptr_t code)
{
    switch (code) {
    case VYK_HARDWARE_TIMEOUT:
        return "the hardware did not answer in time";
    case VYK_BUSY:
        return "it is still busy with a scan";
    case VYK_ABORTED:
        return "the scan was aborted";
    case VYK_NO_BUFFER_OR_RECORD:
        return "a channel has no buffer, or no record is free";
    case VYK_MISSING_ARGUMENT:
        return "the window is not registered with it";
    case VYK_DECLINED:
        return "it declined the scan";
    case VYK_NOT_INITIALISED:
        return "the hardware is not initialised (is it connected and set up?)";
    case VYK_STATUS_XANDEL_NOT_OPENED:
    case VYK_STATUS_PAVIK_NOT_OPENED:
    case VYK_STATUS_BRONTELUSB_NOT_OPENED:
    case VYK_STATUS_SOLVI_NOT_OPENED:
        return "the USB spectrometer is not opened";
    case VYK_INTERRUPT_NOT_INSTALLED:
        return "the board's interrupt is not installed";
    default:
        return app::text::formatC("it answered %ld", static_cast<long>(code));
    }
}

} // namespace

std::optional<std::string> CMainFrame::startRefusal(intptr_t answer)
{
    if (m_singleThread == 0) {
        bool atOnce = scansAtOnce(m_cache.adcType);
        // The cache names the type the frame pushed last; the driver's own type settles an
        // answer that means a refusal under it (the driver's set-up dialog may have chosen
        // another type since).
        if ((atOnce && answer != 0) || (!atOnce && answer == 0))
            atOnce = scansAtOnce(driver().VYK_GetADCType());
        if (!atOnce) {
            if (answer != 0)
                return std::nullopt;
            return std::string("it could not hand the scan to its acquisition thread");
        }
    }
    if (answer == VYK_SUCCESS)
        return std::nullopt;
    return driverCodeText(answer);
}

void CMainFrame::showScanStatus(uint32_t spectrumFrame, SpectrumScanView& view)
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
    long shownTime = record.integration;
    const char* unit = "msec";
    if (record.microsecondFlag == 1) {
        shownTime = record.microsecondIntegrationTime;
        unit = "usec";
        // The Ulmar converter's time behind its seconds is kept in thousandths.
        if (view.configuration().GetADCType() == kAdcUlmar) {
            shownTime /= 1000;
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

bool CMainFrame::StartScanForWindow(const std::string& name, std::string* refusal)
{
    const auto refuse = [&](std::string why) {
        if (refusal)
            *refusal = std::move(why);
        return false;
    };
    // The search walks the children from the first; the round-robin's position is the one
    // it had before, so that after the requested scan and a resume every window's turn comes
    // as it would have.
    uint32_t found = 0;
    std::string runningTimeAcquisition;
    for (const uint32_t frame : m_window.childWindows()) {
        try {
            if (m_window.childKind(frame) != MainFrameWindow::ChildKind::Spectrum)
                continue;
            const std::string title = m_window.windowTitle(frame);
            if (found == 0 && title == name)
                found = frame;
            if (runningTimeAcquisition.empty() && m_window.timeAcquisitionRunning(frame))
                runningTimeAcquisition = windowName(title);
        } catch (const std::exception&) {
            if (m_errorLog)
                m_errorLog->LogException(nullptr, "MainFrame", __LINE__);
        }
    }
    if (found == 0)
        return refuse("no spectrum window is titled \"" + name + "\"");
    // A window still being made, or one whose view has no window to deliver to, cannot scan;
    // nothing changes, so that no other window's scan takes the place of the one asked for.
    SpectrumScanView* view = m_window.activeSpectrumView(found);
    const uint32_t window = view ? view->registrationRecord().window : 0;
    if (window == 0 || !m_window.isWindow(window))
        return refuse("the spectrum window \"" + name + "\" is not ready to scan");
    // A running time acquisition samples only from the scans it is given: the halt after the
    // requested scan would stop its sampling while its clock runs on. Nothing changes.
    if (!runningTimeAcquisition.empty())
        return refuse("the time acquisition of \"" + runningTimeAcquisition +
                      "\" is running, and acquisition halts after a requested scan, which "
                      "would stop its sampling: pause or stop the time acquisition first");

    // The window's scan under way (handed over, or its message being handled) was begun
    // before this request: it answers nothing.
    const uint64_t last = lastScanOf(window);
    const auto givenUp = std::find_if(m_givenUpScans.begin(), m_givenUpScans.end(),
                                      [window](const auto& e) { return e.first == window; });
    if (givenUp != m_givenUpScans.end()) {
        givenUp->second = last;
    } else {
        std::erase_if(m_givenUpScans,
                      [this](const auto& e) { return !m_window.isWindow(e.first); });
        m_givenUpScans.emplace_back(window, last);
    }
    if (!requested(found))
        m_requestedFrames.push_back(found);
    // The round robin rests: the scan asked for is the one scan, and acquisition is halted
    // once it starts.
    m_acquisitionHalted = 1;
    // A failed scan's wait for Kick Start ends with a start asked for.
    m_failedWaiting = false;
    // A start under way (the driver's dialog inside it) or an outstanding scan still in the
    // driver is answered first; that answer hands the scan asked for over.
    if (m_starting || (m_scanOutstanding && !outstandingScanArrived() &&
                       m_window.isWindow(m_sentRecord.window) && m_lostScanTicks < kLostScanTicks))
        return true;
    // The driver's worker still runs a scan nobody answers (one given up): the start waits
    // for it on the retry timer.
    if (lastScanUnanswered()) {
        StartNextScan();
        return true;
    }
    // Otherwise the scan starts now, or, when its window is handling a scan inside a box, as
    // soon as that handling ends. The pending flag is left alone: halted, the idle hook stays
    // quiet. A driver that refuses the scan says so at once.
    m_startRefusal.clear();
    const Walk walk = walkToNextScan(0);
    if (walk == Walk::Refused)
        armHandOver();
    else if (walk == Walk::Started && !m_startRefusal.empty())
        // The scan asked for was the one scan of a halt: acquisition stays halted, as the
        // reply says, until it is resumed.
        return refuse("the driver refused the scan of \"" + name + "\": " + m_startRefusal +
                      "; acquisition is halted (StartAcquisition or Kick Start resumes it)");
    return true;
}

std::string CMainFrame::haltRefusal()
{
    for (const uint32_t frame : m_window.childWindows()) {
        try {
            if (m_window.childKind(frame) == MainFrameWindow::ChildKind::Spectrum &&
                m_window.timeAcquisitionRunning(frame))
                return "the time acquisition of \"" + windowName(m_window.windowTitle(frame)) +
                       "\" is running, and it takes no sample while acquisition is halted: "
                       "pause or stop the time acquisition first";
        } catch (const std::exception&) {
            if (m_errorLog)
                m_errorLog->LogException(nullptr, "MainFrame", __LINE__);
        }
    }
    return {};
}

void CMainFrame::timeRunNeedsScans()
{
    if (m_acquisitionHalted != 0)
        SetAcquisitionSuspended(0);
}

bool CMainFrame::SetAcquisitionSuspended(int32_t state, std::string* refusal)
{
    if (state != 0) {
        if (std::string why = haltRefusal(); !why.empty()) {
            why = "Acquisition was not halted: " + why + ".";
            m_window.setStatusText(why);
            if (refusal)
                *refusal = std::move(why);
            return false;
        }
    }
    m_acquisitionHalted = state;
    if (state == 0) {
        StartNextScan();
        m_window.wakeIdle();
    } else {
        // A halt drops the scans asked for that have not started.
        if (state == 2)
            m_requestedFrames.clear();
        // Halted, the program rests at once: nothing wakes it but the deadline of a scan still
        // outstanding (a start asked for arms the watch again), and the status follows no
        // running scan.
        stopHandOver();
        if (!m_scanOutstanding)
            stopDeadline();
        // The scan still outstanding says what it does until it is answered.
        if (!m_scanOutstanding)
            showHalted();
    }
    return true;
}

bool CMainFrame::SuspendAndStartNextScan(std::string* refusal)
{
    if (std::string why = haltRefusal(); !why.empty()) {
        why = "No scan was started: acquisition halts after the one scan, and " + why + ".";
        m_window.setStatusText(why);
        if (refusal)
            *refusal = std::move(why);
        return false;
    }
    m_acquisitionHalted = 1;
    StartNextScan();
    return true;
}

void CMainFrame::scanMessageHandled(uint32_t window)
{
    // A message of a scan taken back answers nothing: the scan handed over since is another.
    if (window != 0 && window != m_sentRecord.window)
        return;
    const bool answers = m_scanOutstanding;
    noteAnsweredScanTime();
    m_scanOutstanding = false;
    setScanProblem(m_sentRecord.window, {});
    if (answers)
        scanAnswered();
    if (m_scanPending == 0)
        return;
    m_scanPending = 0;
    // The next scan starts from the idle hook once the queue is empty, never from inside the
    // channel's message; inside a box's loop, which runs no idle hook, the hand-over's shot
    // starts it.
    m_window.wakeIdle();
    if (m_acquisitionHalted == 0 || !m_requestedFrames.empty())
        armHandOver();
}

void CMainFrame::scanFailed(uint32_t window, unsigned message)
{
    const char* what = "did not answer in time";
    if (message == VYK_MSG_OVERRUN) {
        what = "was overrun";
    } else if (message == VYK_MSG_ABORTED) {
        what = "was aborted";
        // The serial converter (the type the driver runs, pushed last) reports a scan it got
        // no answer (or no good frame) for as aborted: nothing aborted it, it did not answer.
        if (isSerialConverter(m_cache.adcType))
            what = "did not answer";
    }
    const std::string name = window == m_sentRecord.window && m_scanFrame != 0
                                 ? windowName(m_window.windowTitle(m_scanFrame))
                                 : std::string("a spectrum window");
    const std::string failed =
        app::text::formatC("The scan for %s failed: the spectrometer %s.", name.c_str(), what);
    setScanProblem(window, failed + " Use Kick Start to acquire data again.");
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
    // Halted, Kick Start starts nothing: the user is told that acquisition is halted instead.
    if (haltedAtRest())
        showHalted(failed);
    else
        m_window.setStatusText(scanProblem(window));
}

std::string CMainFrame::scanProblem(uint32_t window) const
{
    for (const auto& [problemWindow, text] : m_scanProblems)
        if (problemWindow == window)
            return text;
    return {};
}

std::string CMainFrame::scanWaitReason(uint32_t window) const
{
    if (std::string problem = scanProblem(window); !problem.empty())
        return problem;
    if (!m_failedWaiting)
        return {};
    // Another window's scan failed: no window scans until Kick Start.
    for (const auto& [problemWindow, text] : m_scanProblems)
        if (m_window.isWindow(problemWindow))
            return text;
    return std::string("Acquisition waits for Kick Start after a failed scan.");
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

void CMainFrame::armDeadline()
{
    // Re-armed for each scan: a window timer set again restarts with the new time.
    m_deadlineOn = true;
    m_window.setTimer(kScanWatchTimer, static_cast<unsigned>(m_scanDeadlineMs));
}

void CMainFrame::armHandOver()
{
    if (m_handOverOn)
        return;
    m_handOverOn = true;
    m_window.setTimer(kScanHandOverTimer, kScanWatchMs);
}

void CMainFrame::stopDeadline()
{
    if (!m_deadlineOn)
        return;
    m_deadlineOn = false;
    m_window.killTimer(kScanWatchTimer);
}

void CMainFrame::stopHandOver()
{
    if (!m_handOverOn)
        return;
    m_handOverOn = false;
    m_window.killTimer(kScanHandOverTimer);
}

void CMainFrame::stopWatch()
{
    stopDeadline();
    stopHandOver();
}

void CMainFrame::scanAnswered()
{
    stopDeadline();
    m_scanOverdue = false;
    // Halted, nothing is due any longer: the program rests.
    if (haltedAtRest()) {
        stopHandOver();
        showHalted();
    }
}

void CMainFrame::showHalted(const std::string& before)
{
    m_window.setStatusText(before.empty() ? std::string(kHaltedText) : before + " " + kHaltedText);
}

void CMainFrame::watchHandOver(bool deadline)
{
    // A program waiting for Kick Start after a failure it told of is not woken; a start asked
    // for arms the watch again.
    if (m_failedWaiting) {
        stopWatch();
        return;
    }
    // A start is under way (the driver's dialog inside it runs this loop): it hands its scan
    // over when the dialog has closed, and arms the watch for it.
    if (m_starting)
        return;
    if (m_scanOutstanding && !outstandingScanArrived()) {
        if (deadline)
            m_scanOverdue = true;
        // Before its deadline the scan is left to come back: the deadline's shot waits for it.
        if (!m_scanOverdue)
            return;
        const uint32_t window = m_sentRecord.window;
        const std::string name = windowName(m_window.windowTitle(m_scanFrame));
        const long waitedMs = static_cast<long>(m_scanDeadlineMs);
        // A triggered scan waits for its trigger as long as it takes: it is not taken back,
        // and the status line says what it waits for.
        if (m_sentRecord.triggerMode != 0) {
            if (deadline)
                m_window.setStatusText(app::text::formatC("Waiting for a trigger for %s: its scan "
                                                          "has not come back within %ld msec.",
                                                          name.c_str(), waitedMs));
            return;
        }
        // Not back within what it can take: the window says so, and the walk goes on once
        // the driver is free (a scan it still runs is waited for; no new start would run).
        if (scanProblem(window).empty()) {
            setScanProblem(window, app::text::formatC("No data from the spectrometer for %s: its "
                                                      "scan did not come back within %ld msec.",
                                                      name.c_str(), waitedMs));
            if (haltedAtRest())
                showHalted(scanProblem(window));
            else
                m_window.setStatusText(scanProblem(window));
        }
        if (m_singleThread == 0 && driver().VYK_AcquisitionThreadActive() != 0) {
            armHandOver();
            return;
        }
        m_scanOutstanding = false;
        m_scanOverdue = false;
    }
    // A program at rest after a halt is not woken; a start asked for arms the watch again.
    if (m_acquisitionHalted != 0 && m_requestedFrames.empty()) {
        stopWatch();
        return;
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
    // The user's way out of a halt (a client's or script's request halts every window after
    // its scan): acquisition resumes.
    if (m_acquisitionHalted != 0) {
        m_acquisitionHalted = 0;
        m_window.wakeIdle();
    }
    // The user's restart of a scan whose messages never came: it is no longer waited for.
    m_scanOutstanding = false;
    m_scanOverdue = false;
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
    if (m_snapshotOn == 0)
        return;
    // A window whose time acquisition runs stays live (it samples from the scans it shows),
    // and the status line says which.
    std::string live;
    for (const uint32_t frame : m_window.childWindows()) {
        try {
            if (m_window.childKind(frame) == MainFrameWindow::ChildKind::Spectrum &&
                m_window.timeAcquisitionRunning(frame))
                live +=
                    (live.empty() ? "\"" : ", \"") + windowName(m_window.windowTitle(frame)) + "\"";
        } catch (const std::exception&) {
            if (m_errorLog)
                m_errorLog->LogException(nullptr, "MainFrame", __LINE__);
        }
    }
    if (live.empty())
        return;
    const std::string text = "Global Snapshot froze the other windows and left live the window "
                             "of a running time acquisition (it samples from the scans the "
                             "window shows): " +
                             live + "; pause or stop the time acquisition to freeze it.";
    // The status line says it until the next scan's status replaces it, so the user is told in
    // one box for the command too; each window itself said it only on the status line.
    m_window.setStatusText(text);
    if (platform::automation::FailureReports::gathering())
        platform::automation::FailureReports::add(text);
    else
        m_window.showWarningBox(text);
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
    } else if (id == kScanWatchTimer || id == kScanHandOverTimer) {
        // Both are one-shots, run as periodic window timers.
        if (id == kScanWatchTimer)
            stopDeadline();
        else
            stopHandOver();
        watchHandOver(id == kScanWatchTimer);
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
