/*
 * Implements a spectrum window's view. When made, it reads its settings and picks a spectrometer
 * configuration. Create builds the chart, and when the window is shown the view registers its
 * acquisition record, pointing at the document's raw buffers, with the driver. On each scan-ready
 * message it copies the channel's raw buffer into the document's spectra, then processes and plots
 * them. Commands switch the processing mode, store dark and reference spectra, scale and pan the
 * chart and freeze the display; OnCommand and commandState send each id to these or to the cursor,
 * file, display, accessory and time groups. The frame runs the round-robin of scans: the view
 * tells it when a scan is handled, early when nothing can show a box. OnDestroy saves settings,
 * makes the close saves and takes the buffers out of the driver record; the destructor writes the
 * accessory settings back.
 */
#include "app/spectrum/HarluneSpectrumView.h"

#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SettingsBackend.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/ProcessingSetupFromConfiguration.h"
#include "app/spectrum/SpectrumCursor.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/automation/FailureReports.h"
#include "platform/chart/Xrt.h"
#include "platform/win/Clock.h"
#include "platform/win/FileUtil.h"
#include "platform/win/RecoveryCopy.h"
#include "platform/win/System.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace platform::chart;
using namespace app::spectrum;
using namespace app::res;

namespace {

constexpr const char* kAcquisitionSection = "DefaultAcquisitionParameters";
constexpr const char* kMavrinSection = "DefaultAcquisitionParameters\\USB-Mavrin";
constexpr const char* kXandelSection = "DefaultAcquisitionParameters\\Xandel";
constexpr const char* kPreferencesSection = "Preferences";
constexpr const char* kAutoIncrementSection = "Preferences\\AutoIncrement";
constexpr const char* kGraphScaleSection = "Preferences\\GraphScale";
// The default of DefaultSpectrometer when the store has none; chooseFirstConfiguration treats it
// like an empty name, as a first start.
constexpr const char* kUnsetConfiguration = "XXXX";
// Named when the store holds no display settings file, and kept as the file name when the stored
// name is empty.
constexpr const char* kDefaultDisplayFile = "default.display";
// Integration times above this are saved as this, so that a window never starts with a
// scan longer than the round-robin tolerates.
constexpr int kMaxSavedIntegrationMs = 300;

// Trigger mode of long integration times: scans are taken one at a time.
constexpr int32_t kTriggerLongIntegration = 4;

// Chart data sets: 0 to 7 the channels, 8 to 15 the overlay slots.
constexpr int kChartSets = 16;

// Virtual-key codes of the keyboard commands.
enum Key : unsigned
{
    // OnKeyDown maps the page keys to big cursor steps, left and right to single steps, end and up
    // to the last pixel, and home and down to pixel 0.
    kPageUp = 0x21,
    kPageDown = 0x22,
    kEnd = 0x23,
    kHome = 0x24,
    kLeft = 0x25,
    kUp = 0x26,
    kRight = 0x27,
    kDown = 0x28,
    kComma = 0xBC,
    kPeriod = 0xBE,
};

// Appends a dot and the index padded to eight digits: base "HarluneDataFile" with index 42 gives
// "HarluneDataFile.00000042", and index -42 gives ".-0000042".
std::string nextSaveName(const std::string& base, int index)
{
    char text[32];
    std::snprintf(text, sizeof text, ".%08d", index);
    return base + text;
}

// "%.1f" and "%.3f" without the process locale: the chart and bars always show a point.
std::string fixed(double value, int decimals)
{
    char text[64];
    // to_chars ignores the locale. For example, 21.456 with 1 decimal gives "21.5". A value whose
    // fixed form does not fit in 64 characters yields "0".
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// The leading number of a text, 0.0 when there is none.
double leadingNumber(const std::string& text)
{
    // Spaces, tabs and one leading '+' are skipped because from_chars accepts none of them, so "
    // +12.5 K" reads 12.5. Text with no number, and "inf" or "nan", read 0.0, which the colour
    // temperature callers reject as not positive.
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, text.c_str() + text.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::array<uint16_t, kSpectrumChannels> enablesOf(const RegistrationRecord& record)
{
    // Turns the record's per-channel enables into 0 or 1 for the processing and curve functions.
    std::array<uint16_t, kSpectrumChannels> enables{};
    for (int k = 0; k < kSpectrumChannels; ++k)
        enables[k] = record.channelEnables[k] != 0 ? 1 : 0;
    return enables;
}

} // namespace

CHarluneSpectrumView::CHarluneSpectrumView(SpectrumViewWindow& window, SpectrumViewFrame& frame,
                                           SpectrumViewDriver& driver,
                                           CHarluneSpectrumDoc& document,
                                           SpectrometerConfigurationHost& configurationHost)
    : m_window(window), m_frame(frame), m_driver(driver), m_document(document),
      m_configurationHost(configurationHost)
{
    // AddTemplateView refuses more than kMaxTemplateViews handles, so this one reservation covers
    // every push.
    m_templateViews.reserve(kMaxTemplateViews);
    // Settings come first because chooseFirstConfiguration starts from the stored
    // DefaultSpectrometer. The configuration object is made last, from whatever name results,
    // which is still the unset marker when the first start is unattended.
    readSettings();
    chooseFirstConfiguration();
    m_configuration = std::make_unique<CSpectrometerConfiguration>(
        m_configurationFile, m_window.windowHandle(), configurationHost);
}

void CHarluneSpectrumView::OnCloseDecided()
{
    // Asks at most once for each large copy: the flag is cleared first, so a later close decision,
    // attended or not, finds nothing to ask.
    if (m_largeClipboard == 0)
        return;
    m_largeClipboard = 0;
    // A client's close has nobody at the screen: the data stays where the user put it.
    if (platform::win::IsUnattended())
        return;
    // Data another program (or a later copy) has put on the clipboard since is not ours to
    // ask about, nor to empty.
    if (!m_window.clipboardHolds(m_clipboardCopy))
        return;
    // Only an explicit No empties the clipboard, and only of this view's own copy; any other
    // answer leaves the data there.
    if (m_window.showMessageBox(
            "You placed a large amount of data in the clipboard.  Data left in the clipboard "
            "uses memory, and could degrade system performance.  Do you want this data left in "
            "the clipboard to use with other applications?",
            "Harlune Clipboard Warning",
            SpectrumDocWindow::Buttons::YesNoUnseenYes) == SpectrumDocWindow::Answer::No)
        m_window.emptyClipboard(m_clipboardCopy);
}

CHarluneSpectrumView::~CHarluneSpectrumView()
{
    // Withdrawn only if this view set the hook and OnDestroy has not already withdrawn it, so the
    // document never calls OnDestroy on a view that no longer exists.
    if (m_documentHook != 0 && m_destroyed == 0)
        m_document.setBuffersReturn(nullptr);
    m_driver.VYK_DisableMultichannelSpectra();
    CINIFileSupport store(nullptr, 1);
    // One save: the hive is replaced once, not once per key.
    store.beginBatch();
    store.WriteInt(kMavrinSection, "LEDOn", m_mavrinLampOn);
    store.WriteInt(kMavrinSection, "LEDModulate", m_mavrinModulation);
    store.WriteInt(kMavrinSection, "LEDGetTemperature", m_mavrinTemperatureReadOut);
    store.WriteInt(kMavrinSection, "LEDTempDegC", m_temperatureInCelsius);
    store.WriteInt(kXandelSection, "TECOn", m_coolerOn);
    store.WriteFloat(kXandelSection, "TECSetPoint", m_coolerSetPoint);
    store.WriteInt(kXandelSection, "HighGainMode", m_highGainMode);
    store.WriteInt(kXandelSection, "IntTimeScalar", m_integrationTimeScalar);
    store.WriteInt(kXandelSection, "TECTempRefreshTime", m_temperatureRefreshS);
    store.WriteInt(kPreferencesSection, "VerticalScaleLog", m_verticalLogScale);
    store.WriteInt(kAutoIncrementSection, "Enabled", m_autoIncrementEnabled);
    store.WriteInt(kAutoIncrementSection, "ShowNextNameEnabled", m_showNextName);
    store.WriteString(kAutoIncrementSection, "BaseFilename", m_baseFileName.c_str());
    store.WriteInt(kAutoIncrementSection, "Index", m_autoIncrementIndex);
    store.WriteInt(kPreferencesSection, "TrevanDialogTimerInterval", m_trevanDialogTimerInterval);
    (void)store.endBatch(); // a failed write is logged by the store
    destroyAnnotationAreas();
    // The data is detached from the chart (data property set to 0) before it is destroyed, so the
    // chart holds no handle to freed data.
    if (m_chartData != 0) {
        if (m_chart != 0)
            XrtSetValues(m_chart, {{kXrtData, 0}});
        XrtDataDestroy(m_chartData);
    }
    // The configuration's destructor writes its file back.
    m_configuration.reset();
}

void CHarluneSpectrumView::readSettings()
{
    CINIFileSupport store(nullptr, 1);
    // Truth values read as 1 whether stored as 1 or as TRUE (-1), as the code asks "== 1".
    m_autoIncrementEnabled = store.GetBoolDefault(kAutoIncrementSection, "Enabled", false) ? 1 : 0;
    m_showNextName =
        store.GetBoolDefault(kAutoIncrementSection, "ShowNextNameEnabled", false) ? 1 : 0;
    m_baseFileName =
        store.GetStringDefault(kAutoIncrementSection, "BaseFilename", "HarluneDataFile");
    m_autoIncrementIndex = store.GetInt(kAutoIncrementSection, "Index");
    // The next save name is ready at once, so the frame title can show it before the first save.
    m_nextSaveFileName = nextSaveName(m_baseFileName, m_autoIncrementIndex);
    m_mavrinLampOn = store.GetInt(kMavrinSection, "LEDOn");
    m_mavrinModulation = store.GetInt(kMavrinSection, "LEDModulate");
    m_temperatureInCelsius = store.GetInt(kMavrinSection, "LEDTempDegC");
    m_verticalLogScale =
        store.GetBoolDefault(kPreferencesSection, "VerticalScaleLog", false) ? 1 : 0;
    m_trevanDialogTimerInterval =
        store.GetIntDefault(kPreferencesSection, "TrevanDialogTimerInterval", 0);
    // The cooler defaults to on. The refresh default of 2 is in seconds; firstScanSteps multiplies
    // it by 1000 for the timer.
    m_coolerOn = store.GetIntDefault(kXandelSection, "TECOn", 1);
    m_coolerSetPoint = store.GetFloatDefault(kXandelSection, "TECSetPoint", 0.0f);
    m_highGainMode = store.GetIntDefault(kXandelSection, "HighGainMode", 0);
    m_temperatureRefreshS = store.GetIntDefault(kXandelSection, "TECTempRefreshTime", 2);
    m_strobeEnable = store.GetInt(kAcquisitionSection, "StrobeEnable");
    m_autosaveOnExternalTrigger =
        store.GetIntDefault(kAcquisitionSection, "AutoSaveOnExternalTrigger", 0);
    m_timeNormalization = store.GetBoolDefault(kAcquisitionSection, "TimeNormalize", false) ? 1 : 0;
    // The order is x min, x max, y min, y max; firstScanSteps reads indices 0 to 3 in that sense.
    m_storedGraphScale = {store.GetDoubleDefault(kGraphScaleSection, "StoredXMin", 0.0),
                          store.GetDoubleDefault(kGraphScaleSection, "StoredXMax", 0.0),
                          store.GetDoubleDefault(kGraphScaleSection, "StoredYMin", 0.0),
                          store.GetDoubleDefault(kGraphScaleSection, "StoredYMax", 0.0)};
    m_configurationFile =
        store.GetStringDefault(kPreferencesSection, "DefaultSpectrometer", kUnsetConfiguration);
}

void CHarluneSpectrumView::chooseFirstConfiguration()
{
    constexpr const char* kTitle = "Select Default Spectrometer";
    constexpr const char* kFilters =
        "Spectrometer Configurations(*.spec)|*.spec|All Files (*.*)|*.*||";
    // An empty name or the unset marker means no spectrometer has been chosen yet. Cancelling the
    // file dialog leaves the name unchanged, so the marker can remain.
    if (m_configurationFile.empty() || m_configurationFile == kUnsetConfiguration) {
        // Nobody can answer the first-start question of a program started for automation.
        if (m_configurationHost.firstConfigurationUnattended())
            return;
        m_window.showMessageBox(
            "This appears to be the first time Harlune has been executed.  Please select a "
            "default spectrometer configuration from the following screen.  This spectrometer "
            "configuration will be used each time Harlune is started.",
            kTitle, SpectrumDocWindow::Buttons::Ok);
        if (auto path = m_window.chooseExistingFile(kTitle, kFilters))
            m_configurationFile = *path;
    }
    // A configuration on a stick is gone when the stick is: offer to choose another once.
    if (m_frame.isOnRemovableDrive(m_configurationFile) &&
        m_window.showMessageBox(
            "You have specified a spectrometer configuration file\nthat exists on a removable "
            "drive.  It is recommended\nthat you specify a spectrometer configuration file "
            "that\nis located on a fixed-drive.  Would you like to specify\na different "
            "spectrometer configuration file?",
            "Spectrometer Config. File Warning",
            SpectrumDocWindow::Buttons::YesNo) == SpectrumDocWindow::Answer::Yes) {
        // Cancel keeps the removable-drive file; the question is not asked again during this call.
        if (auto path = m_window.chooseExistingFile(kTitle, kFilters))
            m_configurationFile = *path;
    }
}

// ---------------------------------------------------------------------------------------
// Window life

bool CHarluneSpectrumView::Create()
{
    m_chart = m_window.chartHandle();
    // Without a chart handle nothing is built and the caller gets false. OnSize, PlotSpectra and
    // the close saves check m_chart for this case.
    if (m_chart == 0)
        return false;
    // Sixteen data sets of kSpectrumPoints points: sets 0 to 7 hold the channels and 8 to 15 the
    // overlay slots.
    m_chartData = XrtDataCreate(kXrtDataGeneral, kChartSets, kSpectrumPoints);
    ChannelSpectra& spectra = m_document.spectra();
    // Each channel's wavelength axis comes from the configuration and becomes that set's x data.
    // The store dialogs' channel selection starts as the configuration's enables.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        m_configuration->FillWavelengths(k, spectra.wavelengths[k].data());
        m_selectedChannels[k] = m_configuration->GetChannelEnabled(k);
        setWavelengthXData(k);
    }
    fillProcessingSetup(*m_configuration, m_processingSetup);
    // The initial display range runs from channel 0's first pixel wavelength to its last;
    // OnUnscale uses these bounds for the x axis.
    m_displayStartNm = m_configuration->PixelToWavelength(0, 0);
    m_displayEndNm = m_configuration->GetLastPixelWavelength(0);
    XrtSetValues(m_chart, {{kXrtData, static_cast<int>(m_chartData)}});

    {
        CINIFileSupport store(nullptr, 1);
        const std::string name = store.GetStringDefault(
            kPreferencesSection, "DefaultDisplaySettingsFile", kDefaultDisplayFile);
        // An empty stored name reads the settings with an empty name but then remembers
        // default.display, so a later save has a file to write to.
        if (name.empty()) {
            ReadDisplaySettings(std::string());
            m_displaySettingsFile = kDefaultDisplayFile;
        } else {
            ReadDisplaySettings(name);
        }
        m_timeParametersFile = store.GetStringDefault(kPreferencesSection,
                                                      "DefaultTimeAcquisitionFile", "default.time");
        ReadTimeAcquisitionParameters(m_timeParametersFile);
    }
    resetAnnotations();

    // A Morvel configuration opens its default spectra, sets the trigger mode from its gated
    // setting and enters relative irradiance, which shows the colour temperature dialog if the
    // held temperature is not positive. Any other family starts in scope mode.
    if (m_frame.activeConfigurationFamily() == "Morvel") {
        openDefaultSpectra();
        m_record.triggerMode = m_frame.activeConfigurationGatedMode() == 1 ? 3 : 0;
        OnRelativeIrradianceMode();
    } else {
        OnScopeMode();
    }
    // Like every mode command here, it passes through verify; it sets the y axis to the mode's
    // full range and the x axis to the display range.
    OnUnscale();
    const uint16_t type = m_configuration->GetSpectrometerType();
    // For these two spectrometer types, the cooler and fan are switched on as the window is
    // created.
    if (type == kWessor || type == kVelko) {
        m_driver.Xandel_EnableCooler(1);
        m_driver.Xandel_EnableFan(1);
    }
    // Sets 0 to 7 show only the configured pixel count of points.
    setDataSetsLastPoint();
    return true;
}

void CHarluneSpectrumView::OnCreate()
{
    const CSpectrometerConfiguration& c = *m_configuration;
    m_hardware = {c.GetBaseAddress(),      c.GetIRQ(),
                  c.GetSpectrometerType(), c.GetADCType(),
                  c.GetSerialPort(),       c.GetPCICardID(),
                  c.GetUSBSerialNumber(),  c.GetSerialPortResolution(),
                  c.GetChannelRotation()};

    CINIFileSupport store(nullptr, 1);
    m_record = RegistrationRecord{};
    m_record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
    // A stored integration time of 0 means no acquisition was saved, so all timing fields take
    // defaults together rather than mixing stored and default values.
    const int integrationMs = store.GetInt(kAcquisitionSection, "IntegrationTime");
    if (integrationMs == 0) {
        m_record.integration = 100;
        m_record.flashDelay = 100;
        m_record.boxcarHalfWidth = 0;
        m_record.scansToAverage = 1;
        m_record.triggerWord = 0;
        m_record.correctForDark = 0;
    } else {
        // Clamped into the record's 16-bit range: 70000 stored becomes 65535, and a negative value
        // becomes 1.
        m_record.integration = static_cast<uint16_t>(std::clamp(integrationMs, 1, 65535));
        m_record.flashDelay = store.GetShort(kAcquisitionSection, "FlashDelay");
        m_record.boxcarHalfWidth = store.GetShort(kAcquisitionSection, "BoxcarWidth");
        // At least one scan is averaged, even when 0 or a negative count is stored.
        m_record.scansToAverage =
            std::max<int16_t>(1, store.GetShort(kAcquisitionSection, "SamplesToAverage"));
        m_record.triggerWord = m_strobeEnable;
        m_record.correctForDark = store.GetInt(kAcquisitionSection, "CorrectForDark");
    }
    bool anyEnabled = false;
    // At least one channel is always registered: when the configuration enables none, channel 0 is
    // turned on.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        m_record.channelEnables[k] = m_configuration->GetChannelEnabled(k) != 0 ? 1 : 0;
        anyEnabled = anyEnabled || m_record.channelEnables[k] != 0;
    }
    if (!anyEnabled)
        m_record.channelEnables[0] = 1;
    m_record.timingDirty = 1;
    m_record.instanceKey = m_frame.instanceKey();
    m_record.microsecondFlag = 0;
    // A ULMARADC converter always gets 1 here; other converters take the stored value, 10 by
    // default.
    m_record.microsecondIntegrationTime =
        m_configuration->GetADCType() == VYK_ADC_ULMARADC
            ? 1
            : store.GetIntDefault(kAcquisitionSection, "USecIntegrationTime", 10);
}

void CHarluneSpectrumView::OnShowWindow()
{
    // A window shown again after OnDestroy registers nothing.
    if (m_destroyed != 0)
        return;
    m_currentConfigurationFile = m_configurationFile;
    // Only a window inside a spectrum frame registers with the driver; the record points the
    // driver at the document's raw buffers, channel by channel.
    if (m_window.inSpectrumFrame()) {
        m_record.window = m_window.windowHandle();
        for (int k = 0; k < kSpectrumChannels; ++k)
            m_record.channelBuffers[k] = m_document.rawScanBuffer(k).values;
        // The buffers are the document's: the driver must have them back before they go.
        if (m_destroyed == 0 && m_documentHook == 0) {
            // The hook is set once. m_documentHook stops later showings from setting it again and
            // tells OnDestroy and the destructor that it must be withdrawn.
            m_document.setBuffersReturn([this] { OnDestroy(); });
            m_documentHook = 1;
        }
        // A non-zero result from registration halts acquisition in the frame, but the title is
        // still updated below.
        if (m_driver.VYK_Register(&m_record) != 0)
            m_frame.setAcquisitionHalted(2);
    }
    updateNextNameTitle();
}

void CHarluneSpectrumView::updateNextNameTitle()
{
    // Runs only when both the auto-increment and the show-next-name settings are exactly 1.
    if (m_autoIncrementEnabled != 1 || m_showNextName != 1)
        return;
    // The title is cut at 256 characters and at its first '|', so an old suffix is replaced, not
    // appended again. For example, "Spec1 | Next Save Filename: a.00000001" becomes "Spec1", which
    // then gets the new name.
    std::string title = m_window.frameTitle().substr(0, 256);
    title = title.substr(0, title.find('|'));
    while (!title.empty() && (title.back() == ' ' || title.back() == '\t'))
        title.pop_back();
    m_window.setFrameTitle(title + " | Next Save Filename: " + m_nextSaveFileName);
}

std::string CHarluneSpectrumView::windowNameOf(const std::string& caption)
{
    // Reverses the title suffix: "Spec1 | Next Save Filename: x" gives "Spec1", and a title
    // without the suffix comes back with trailing blanks trimmed.
    std::string name = caption.substr(0, caption.find(" | Next Save Filename: "));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return name;
}

std::string CHarluneSpectrumView::windowName()
{
    return windowNameOf(m_window.frameTitle());
}

void CHarluneSpectrumView::OnInitialUpdate()
{
    const uint16_t type = m_configuration->GetSpectrometerType();
    const uint16_t adcType = m_configuration->GetADCType();
    // Only these types integrate in microseconds. Every other type, and a ULMARADC converter, gets
    // the microsecond flag cleared.
    const bool microseconds =
        type == kJolvar || type == kUlmar || (type == kIstrel && adcType == kAdcSolviPlus);
    m_window.resetIntegrationTimeRange(microseconds);
    if (!microseconds || adcType == kAdcUlmarADC)
        m_record.microsecondFlag = 0;
    // The Quintar family turns the lamp on and shows the Norrel bar; every other family hides that
    // bar.
    if (m_frame.activeConfigurationFamily() == "Quintar") {
        m_driver.Pavik_Norrel_LampOn(1);
        m_window.showBar(SpectrumBar::Norrel, true);
    } else {
        m_window.showBar(SpectrumBar::Norrel, false);
    }
    // The frame and its bars are complete now: the bar shows the window's values from its
    // first showing on, whichever refresh came first.
    m_acquisitionBarArmed = 1;
    UpdateAcquisitionBar();
    // This window's first scan is asked for here, after the record, the bar and the configuration
    // checks are ready.
    m_frame.StartNextScan();
}

void CHarluneSpectrumView::OnSize(int cx, int cy)
{
    if (m_chart == 0 || m_destroyed != 0)
        return;
    // Repaint is off while the area is set, so the chart draws once. The annotations are read back
    // afterwards, from the new layout.
    setChartRepaint(false);
    layoutChartArea(cx, cy);
    setChartRepaint(true);
    readBackAnnotations();
}

void CHarluneSpectrumView::layoutChartArea(int cx, int cy)
{
    // A minimised or zero-size window changes nothing.
    if (cx <= 0 || cy <= 0)
        return;
    // A floating legend lies over the chart, whose area then fills the window; so does the
    // area of a chart without a legend (0x101 reads 0). Otherwise the chart lays the area out
    // beside its docked legend.
    if (m_legendFloating == 1 || XrtGetValue(m_chart, kXrtLegendShown).toInt() == 0)
        XrtSetValues(m_chart, {{kXrtChartAreaLeft, 0},
                               {kXrtChartAreaTop, 0},
                               {kXrtChartAreaWidth, cx},
                               {kXrtChartAreaHeight, cy}});
}

void CHarluneSpectrumView::OnDestroy()
{
    // Runs once, from whichever comes first: the window's destruction or the document's buffer
    // hook.
    if (m_destroyed != 0)
        return;
    m_destroyed = 1;
    // Withdrawn before anything else, so the document's destructor does not call back into this
    // view.
    if (m_documentHook != 0)
        m_document.setBuffersReturn(nullptr);
    // The strobe and lamp are switched off only when the preference asks for it.
    if (m_frame.viewPreferences().TurnOffLightWhenClosingWindow == 1) {
        m_driver.VYK_StrobeEnable(0);
        m_driver.Pavik_Norrel_LampOn(0);
    }
    if (m_temperatureTimer != 0) {
        m_window.killTimer(m_temperatureTimer);
        m_temperatureTimer = 0;
    }
    // From here on, scan handling starts no early scan and fires no script event for this window.
    m_closing = 1;
    // No script event of this window is fired from now on, nor one kept for it delivered.
    m_frame.scriptWindowClosed(windowName());

    CINIFileSupport store(nullptr, 1);
    // The saved integration time is capped: 1000 ms is saved as 300, and 120 ms stays 120.
    store.WriteInt(kAcquisitionSection, "IntegrationTime",
                   std::min<int>(m_record.integration, kMaxSavedIntegrationMs));
    store.WriteInt(kAcquisitionSection, "USecIntegrationTime", m_record.microsecondIntegrationTime);
    store.WriteInt(kAcquisitionSection, "FlashDelay", m_record.flashDelay);
    store.WriteInt(kAcquisitionSection, "SamplesToAverage", m_record.scansToAverage);
    store.WriteInt(kAcquisitionSection, "BoxcarWidth", m_record.boxcarHalfWidth);
    store.WriteInt(kAcquisitionSection, "CorrectForDark", m_record.correctForDark);
    store.WriteInt(kAcquisitionSection, "StrobeEnable", m_strobeEnable);
    store.WriteInt(kAcquisitionSection, "AutosaveOnExternalTrigger", m_autosaveOnExternalTrigger);
    store.WriteInt(kAcquisitionSection, "TimeNormalize", m_timeNormalization);
    store.WriteString(kPreferencesSection, "DefaultSpectrometer", m_configurationFile.c_str());
    // The chart scale is saved only when a chart exists; otherwise the stored scale stays as it
    // was.
    if (m_chart != 0) {
        store.WriteDouble(kGraphScaleSection, "StoredXMax", chartValue(kXrtXMax));
        store.WriteDouble(kGraphScaleSection, "StoredXMin", chartValue(kXrtXMin));
        store.WriteDouble(kGraphScaleSection, "StoredYMin", chartValue(kXrtYMin));
        store.WriteDouble(kGraphScaleSection, "StoredYMax", chartValue(kXrtYMax));
    }
    // The close's writes, unless they were made while the close was decided (and a failure
    // was put to the user or the client then). Here nobody was asked: what could not be
    // written is kept beside it, never lost without a word.
    if (!m_closeSavesMade)
        for (const CloseSaveFailure& failure : makeCloseSaves(CloseAsker::Nobody))
            keepCloseSaveUnasked(failure);
    store.WriteString(kPreferencesSection, "DefaultDisplaySettingsFile",
                      m_displaySettingsFile.c_str());
    store.WriteString(kPreferencesSection, "DefaultTimeAcquisitionFile",
                      m_timeParametersFile.c_str());
    // A run still going writes the rows it holds and closes its stream file; a file it could
    // not write is in the error log already, as no box is shown while the window closes.
    endTimeRun(false);

    // Rotation is reset in the configuration, whose destructor writes it back to the configuration
    // file.
    m_configuration->SetChannelRotation(0);
    // Take this window's buffers out of the driver's shared record before the document
    // that owns them goes away.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        m_record.channelEnables[k] = 0;
        m_record.channelBuffers[k] = nullptr;
    }
    // The record is sent once more with no channels and null buffers, so the driver stops writing
    // into the document. An integration time of 0 is replaced by 100 before sending.
    m_record.timingDirty = 1;
    if (m_record.integration == 0)
        m_record.integration = 100;
    m_driver.VYK_ParamSet(&m_record);
    // The round-robin goes on for the other windows without this one.
    m_frame.StartNextScan();
}

std::vector<CHarluneSpectrumView::CloseSaveFailure>
CHarluneSpectrumView::makeCloseSaves(CloseAsker asker)
{
    // Set at the start, so a close that arrives while a question below is up finds the saves
    // already under way; it is set again at the end.
    m_closeSavesMade = true;
    std::vector<CloseSaveFailure> failed;
    const SpectrumViewPreferences& preferences = m_frame.viewPreferences();
    // A window whose chart never came has no spectra or display settings to write.
    if (m_chart != 0) {
        if (preferences.AlwaysSaveExperiment == 1 && !m_experimentFile.empty()) {
            // The experiment last saved or opened is written again over its own files, which
            // nobody is asked about replacing. Any other file where it writes (a data file of
            // a spectrum stored since, where a file of the user's own lies; or its own file
            // replaced since by another) is the overwrite question's, as a save's would be:
            // No, or nobody to answer it, keeps that file and writes nothing.
            const std::vector<std::string> files = experimentFiles(m_experimentFile);
            // Only existing names that do not match a stamp this view remembered from its last
            // write need the overwrite question.
            const std::vector<std::string> others = filesNotTheExperiments(files);
            // True means nothing is written. When the user is asked, the files are kept unless
            // they confirm. When nobody is asked, they are kept whenever the overwrite warning
            // preference is on. For example, one foreign file with the warning on and nobody asked
            // writes nothing and returns a failure text.
            const bool kept =
                !others.empty() &&
                (asker == CloseAsker::User ? m_document.ConfirmOverwrite(others) != 1
                                           : m_frame.preferences().FileOverwriteWarning != 0);
            int error = 0;
            std::string failedFile;
            if (kept)
                failed.push_back(
                    {CloseSave::Experiment,
                     experimentKeptFilesText(m_experimentFile, others, asker == CloseAsker::User)});
            else if (writeExperiment(m_experimentFile, &error, &failedFile,
                                     ExperimentQuestion::Asked) != 0)
                failed.push_back({CloseSave::Experiment,
                                  experimentSaveFailureText(m_experimentFile, failedFile, error)});
            else
                noteExperimentOwnFiles(files);
        }
        if (preferences.AlwaysSaveDisplaySettings == 1) {
            int error = 0;
            // Without a file name, the failure names the settings store as the place that could
            // not be written.
            if (!WriteDisplaySettings(m_displaySettingsFile, &error))
                failed.push_back({CloseSave::DisplaySettings,
                                  saveFailureText(SavedFile::DisplaySettings,
                                                  m_displaySettingsFile.empty()
                                                      ? std::string("the settings store")
                                                      : m_displaySettingsFile,
                                                  error)});
        }
    }
    if (preferences.AlwaysSaveTimeParameters == 1 && !m_timeParametersFile.empty()) {
        int error = 0;
        // The three saves report failure differently: this one returns 0, WriteDisplaySettings
        // returns false, and writeExperiment returns non-zero.
        if (WriteTimeAcquisitionParameters(m_timeParametersFile, &error) == 0)
            failed.push_back(
                {CloseSave::TimeParameters,
                 saveFailureText(SavedFile::TimeParameters, m_timeParametersFile, error)});
    }
    // A client's close tried while a question above was up may have undone them meanwhile.
    m_closeSavesMade = true;
    // An empty list means every save that was due was written.
    return failed;
}

void CHarluneSpectrumView::noteExperimentOwnFiles(const std::vector<std::string>& paths)
{
    // The list is replaced, not added to: only the files of the latest write count as the
    // experiment's own.
    m_experimentOwnFiles.clear();
    for (const std::string& path : paths)
        if (std::optional<platform::win::FileStamp> stamp = platform::win::fileStamp(path)) {
            // The pin is reset before the stamp is kept; stamps are matched later with == in
            // filesNotTheExperiments.
            stamp->pin.reset();
            m_experimentOwnFiles.push_back(std::move(*stamp));
        }
}

std::vector<std::string>
CHarluneSpectrumView::filesNotTheExperiments(const std::vector<std::string>& files) const
{
    std::vector<std::string> others;
    for (const std::string& path : files) {
        // Any entry of that name counts, a link or a file that cannot be read too: the rename
        // would replace it.
        struct stat entry
        {};
        // A missing name or a folder needs no question and is left out.
        if (::lstat(path.c_str(), &entry) != 0 || S_ISDIR(entry.st_mode))
            continue;
        // A name whose stamp cannot be taken counts as foreign, as does one whose stamp matches
        // none remembered, such as a file replaced since.
        const std::optional<platform::win::FileStamp> stamp = platform::win::fileStamp(path);
        if (!stamp || std::find(m_experimentOwnFiles.begin(), m_experimentOwnFiles.end(), *stamp) ==
                          m_experimentOwnFiles.end())
            others.push_back(path);
    }
    return others;
}

namespace {

// Whether anything, a dangling link too, has that name.
bool nameTaken(const std::string& path)
{
    struct stat entry
    {};
    return ::lstat(path.c_str(), &entry) == 0;
}

} // namespace

std::vector<std::string> CHarluneSpectrumView::keepExperimentCopy(const std::string& folder,
                                                                  const std::string& base,
                                                                  int& error)
{
    // The experiment names its data files by path, so its copy is written whole under a name
    // none of whose files is taken: it then names its own copies of the data files.
    constexpr int kMaxCopies = 100;
    // Tries " (unsaved changes)", then " (unsaved changes 2)", and so on up to 100; the first stem
    // none of whose experiment files exists is written. With folder "d" and base "c", the first
    // try is "d/c (unsaved changes).experiment".
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string stem = folder + "/" + base +
                                 (n == 1 ? std::string(" (unsaved changes)")
                                         : " (unsaved changes " + std::to_string(n) + ")");
        const std::string target = stem + ".experiment";
        const std::vector<std::string> files = experimentFiles(target);
        if (std::any_of(files.begin(), files.end(), nameTaken))
            continue;
        std::string failed;
        if (writeExperiment(target, &error, &failed, ExperimentQuestion::Asked) != 0) {
            // A failure without an errno becomes EIO, so the log line names a reason. An empty
            // result always means nothing was kept.
            if (error == 0)
                error = EIO;
            return {};
        }
        return files;
    }
    // Every one of the hundred names has a file taken.
    error = EEXIST;
    return {};
}

void CHarluneSpectrumView::keepCloseSaveUnasked(const CloseSaveFailure& failure)
{
    std::string file;
    std::string what;
    std::string suffix;
    // Each save picks the file it concerns, the words for the log line and a default suffix; an
    // experiment keeps no suffix because its files are named by experimentFiles.
    switch (failure.save) {
    case CloseSave::Experiment:
        file = m_experimentFile;
        what = "the experiment";
        break;
    case CloseSave::DisplaySettings:
        file = m_displaySettingsFile;
        what = "the display settings";
        suffix = ".display";
        break;
    case CloseSave::TimeParameters:
        file = m_timeParametersFile;
        what = "the time acquisition parameters";
        suffix = ".time";
        break;
    }
    // The copy keeps the file's own extension.
    if (const std::string extension = fileExtension(file);
        failure.save != CloseSave::Experiment && !extension.empty())
        suffix = "." + extension;
    // The window's name up to its first dot: a window titled "c.experiment" keeps
    // "c (unsaved changes).experiment".
    std::string title = windowName();
    std::string base = title.substr(0, title.find('.'));
    // A '/' in the window name would put the copy in a subfolder.
    std::replace(base.begin(), base.end(), '/', '_');
    // An empty name, or one that begins with a dot (".abc" cuts to nothing), becomes "Spectrum".
    if (base.empty())
        base = "Spectrum";
    // Beside the file, where its folder is there; else (or when it takes no file) in the
    // settings folder. A folder that is gone is not made again for a copy.
    std::vector<std::string> folders;
    std::error_code ignored;
    // is_directory with an error code does not throw; an error counts as no folder.
    if (const std::string folder = platform::win::folderOf(file);
        !folder.empty() && std::filesystem::is_directory(folder, ignored))
        folders.push_back(folder);
    // The settings folder is always the last place tried.
    folders.push_back(app::settings::configurationFolder());
    std::vector<std::string> kept;
    int error = 0;
    for (const std::string& folder : folders) {
        if (failure.save == CloseSave::Experiment) {
            // Made if missing (errors ignored) before the experiment copy is written into it.
            std::filesystem::create_directories(folder, ignored);
            kept = keepExperimentCopy(folder, base, error);
        } else {
            // Display settings and time parameters are written into an in-memory store, whose text
            // becomes the recovery copy under the base name with the file's extension.
            CINIFileSupport copy{CINIFileSupport::InMemory{}};
            if (failure.save == CloseSave::DisplaySettings)
                (void)writeDisplaySettingsTo(copy);
            else
                (void)writeTimeParameters(copy, m_timeParameters);
            kept = platform::win::keepRecoveryCopy(folder, base, {{suffix, copy.text()}}, error);
        }
        // The first folder that keeps a copy ends the search; an empty result moves on to the next
        // folder.
        if (!kept.empty())
            break;
    }
    std::string text = failure.reason;
    // Line breaks in the reason become spaces, so the log entry stays one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (kept.empty()) {
        text += " The unsaved changes to " + what + " of " + title +
                " could not be kept: " + std::strerror(error) + ".";
    } else {
        std::string files;
        for (const std::string& path : kept)
            files += (files.empty() ? "" : ", ") + path;
        text += " The unsaved changes to " + what + " of " + title + " were kept in " + files + ".";
    }
    m_frame.logMessage(text);
}

// ---------------------------------------------------------------------------------------
// Scan-ready road

int CHarluneSpectrumView::highestEnabledChannel() const
{
    for (int k = kSpectrumChannels - 1; k >= 0; --k)
        if (m_record.channelEnables[k] != 0)
            return k;
    // -1 when no channel is enabled.
    return -1;
}

int CHarluneSpectrumView::lastChannel() const
{
    // With channel rotation the driver delivers the channels up to the count it takes from
    // the rotation value (not the value itself, which the plus mode raises by 256); an A/D
    // type it does not rotate delivers the enabled channels, as without rotation.
    const int rotated = m_configuration->rotationLastChannel();
    // A negative result from the configuration means no rotation applies.
    return rotated >= 0 ? rotated : highestEnabledChannel();
}

int CHarluneSpectrumView::OnScanReady(uint32_t channel)
{
    // The driver names channels 0 to 7; anything else is not a buffer of ours. A message
    // still queued when the window closed finds the document gone.
    if (channel >= static_cast<uint32_t>(kSpectrumChannels) || m_destroyed != 0)
        return 0;
    // The guard below marks this window as handling a scan for the whole call, early returns
    // included.
    const int ch = static_cast<int>(channel);
    // The round-robin passes this window over while a box shown below holds its handling.
    struct HandlingGuard
    {
        CHarluneSpectrumView& view;
        uint32_t window;
        // The depth counter allows nesting: a box's message loop can deliver another scan message
        // inside this one, and each exit undoes one entry.
        HandlingGuard(CHarluneSpectrumView& v) : view(v), window(v.m_record.window)
        {
            ++view.m_scanHandlingDepth;
            view.m_frame.scanHandling(window, true);
        }
        ~HandlingGuard()
        {
            --view.m_scanHandlingDepth;
            view.m_frame.scanHandling(window, false);
        }
    } handlingGuard{*this};

    // A single exposure is a scan taken wholly with the values the window holds now: a scan
    // that began before they were set, or that they ended early, is returned like a frozen
    // window's, and the next one is taken.
    const bool exposureOfOldValues =
        m_snapshotState == 99 && !m_frame.scanTookCurrentValues(m_record);
    // A scan begun before a script or client asked for a new one of this window is returned
    // unread too: the scan asked for is the one that answers.
    const bool givenUp = m_frame.scanGivenUp(m_record.window);
    // Frozen, an exposure of old values, or a scan given up: the buffer goes back to the driver
    // unread.
    if (m_snapshotState == 1 || exposureOfOldValues || givenUp) {
        m_driver.VYK_BufferEmpty(m_record.instanceKey, static_cast<int16_t>(ch));
        // Only the last channel's message ends the scan, whether it was read or not.
        if (ch == lastChannel()) {
            // Nothing is processed here, so the round-robin goes on from the message itself.
            if (!m_frame.startNextScanEarly(m_record.window))
                m_frame.clearScanPending(m_record.window);
            // Under the long-integration trigger no other scan comes by itself.
            if (exposureOfOldValues && m_record.triggerMode == kTriggerLongIntegration)
                m_frame.SuspendAndStartNextScan();
        }
        return 0;
    }
    // State 99 takes this whole scan, every enabled channel of it, and then freezes.
    const bool lastBeforeFreeze = m_snapshotState == 99;
    // A live scan replaces any file that was shown, so frozenDisplay stops naming it.
    m_shownFile.clear();

    const uint16_t adcType = m_configuration->GetADCType();
    // The cooler state is sent only when the wanted state differs from the last one sent, and the
    // fan is switched with it; other converters send nothing.
    if (m_coolerStateSent != m_coolerOn) {
        if (adcType == VYK_ADC_XANDEL) {
            m_driver.Xandel_EnableFan(static_cast<int16_t>(m_coolerOn));
            m_coolerStateSent = m_coolerOn;
            m_driver.Xandel_EnableCooler(static_cast<int16_t>(m_coolerOn));
        } else if (adcType == VYK_ADC_ULMARADC) {
            m_driver.Ulmar_SetFanEnable(static_cast<int16_t>(m_coolerOn));
            m_coolerStateSent = m_coolerOn;
            m_driver.Ulmar_SetTECEnable(static_cast<int16_t>(m_coolerOn));
        }
    }

    // The steps that need the first scan run once; firstScanSteps clears the flag.
    if (m_firstScanPending == 1)
        firstScanSteps();

    // Under rotation, the reporting channel is marked enabled, so processing and lastChannel
    // include it.
    if (m_configuration->GetChannelRotation() != 0)
        m_record.channelEnables[ch] = 1;

    ScanCopySettings copy;
    copy.spectrometerType = m_driver.VYK_GetSpectrometerType();
    copy.pixelCount = m_configuration->GetPixelCount();
    copy.lemmikOffset = m_configuration->GetLemmikOffset();
    copy.saturationThreshold = m_configuration->GetScopeModeSaturationThreshold();
    copy.timeNormalization = m_timeNormalization;
    copy.integrationMs = m_record.integration;
    // A true result means the channel is saturated. The flag gathers over the scan's channels
    // until the last one shows the warning.
    if (copyRawScan(m_document.rawScanBuffer(ch), m_document.spectra().sample[ch], copy))
        m_saturated = 1;

    // The buffer is returned right after the copy, so the driver may refill it while the data is
    // processed.
    m_driver.VYK_BufferEmpty(m_record.instanceKey, static_cast<int16_t>(ch));

    // Once the scan's data is copied out, the next scan may start before this one is
    // processed and drawn, so that the device integrates meanwhile. Not when anything below
    // could show a box (whose loop would take the next scan's message inside this one) or
    // change what the next scan does: a saturation warning, a time acquisition, an external
    // trigger's autosave, a freeze.
    bool startedNext = false;
    if (ch == lastChannel() && m_saturated == 0 && m_snapshotState == 0 &&
        m_record.triggerMode == 0 && m_timeAcquisitionStarted == 0 && m_closing == 0)
        startedNext = m_frame.startNextScanEarly(m_record.window);

    if (ch == lastChannel()) {
        if (m_saturated != 0)
            showSaturationWarning();
        // Cleared for the next scan, whether or not a warning was shown.
        m_saturated = 0;
        ProcessSpectra();
        if (m_timeAcquisitionMode == 1 && m_timeAcquisitionStarted == 1)
            timeAcquisitionTick();
        if (m_cursorShown != 0)
            updateCursor();
        // An externally triggered scan is saved only when the autosave setting is exactly 1.
        if (m_record.triggerMode != 0 && m_autosaveOnExternalTrigger == 1)
            autosaveProcessedSpectra();
        // Not started early: nothing above waits any longer, so the next scan starts now
        // rather than only from the idle hook, which no modal loop runs. A next scan started
        // is the one outstanding now.
        if (!startedNext && m_closing == 0)
            startedNext = m_frame.startNextScanEarly(m_record.window);
        if (!startedNext)
            m_frame.clearScanPending(m_record.window);

        // A template window that closed is dropped rather than sent to.
        const uint32_t tick = m_frame.tickCountMs();
        std::erase_if(m_templateViews, [this](uint32_t h) { return !m_window.isWindow(h); });
        // Loops over a copy of the list, so a change to m_templateViews while notices go out does
        // not disturb the loop.
        for (const uint32_t handle : std::vector<uint32_t>(m_templateViews))
            m_window.sendScanNotice(handle, tick);

        const std::string title = windowName();
        // Bit k is set for each enabled channel: channels 0 and 2 give mask 5.
        int mask = 0;
        for (int k = 0; k < kSpectrumChannels; ++k)
            if (m_record.channelEnables[k] != 0)
                mask |= 1 << k;
        // A new scan of this window asked for while this one was handled (inside a box's
        // loop) is the one that answers.
        if (m_closing == 0 && !m_frame.scanGivenUp(m_record.window))
            m_frame.fireNewSpectraReady(title, static_cast<int16_t>(mask));
        if (m_timeAcquisitionEventPending == 1) {
            m_timeAcquisitionEventPending = 0;
            if (m_closing == 0)
                m_frame.fireTimeAcquisition(title, m_eventTimeStamp);
        }
        if (m_plotSuspended == 0)
            PlotSpectra();
        // The freeze starts only after the whole scan has been plotted, so the frozen display
        // shows that scan.
        if (lastBeforeFreeze)
            m_snapshotState = 1;
    }
    // Only the last channel's message (above) answers the scan: an earlier one leaves it
    // outstanding, so that no next scan is handed over before the last channel's data is
    // copied out of the buffers that scan would fill.
    accessoryReadOuts();
    return 0;
}

int CHarluneSpectrumView::OnScanFailed(unsigned message)
{
    // A closed window reports nothing; the frame decides what a failed scan means for the
    // round-robin.
    if (m_destroyed == 0)
        m_frame.scanFailed(m_record.window, message);
    return 0;
}

void CHarluneSpectrumView::firstScanSteps()
{
    const uint16_t adcType = m_configuration->GetADCType();
    if (adcType == VYK_ADC_PAVIK && m_pluginState == -10) {
        // The plug-in board answers reliably only a moment after the first scan.
        platform::win::sleepFor(std::chrono::milliseconds(200));
        m_pluginState = m_driver.Pavik_IsPluginDetected(2);
    }
    // The DAC state is taken only on the first scan of a BrontelUSB converter.
    if (adcType == VYK_ADC_BRONTELUSB)
        m_dacState = m_driver.BrontelUSB_DAC_Initialize();
    m_firstScanPending = 0;
    if (adcType == VYK_ADC_XANDEL || adcType == VYK_ADC_ULMARADC) {
        m_window.showBar(SpectrumBar::Cooler, true);
        // At least one second: a stored 0 or negative refresh gives a 1000 ms timer.
        m_window.startTimer(kTemperatureTimerId, std::max(1, m_temperatureRefreshS) * 1000);
        m_temperatureTimer = kTemperatureTimerId;
        m_coolerStateSent = 13;
    } else {
        m_window.showBar(SpectrumBar::Cooler, false);
    }
    // The blackbody curves are computed once the enables are known, with the document's
    // temperature and second-order setting.
    computeBlackbodyCurves(m_document.spectra(), enablesOf(m_record),
                           m_configuration->GetPixelCount(), m_document.colorTemperature(),
                           m_document.assumeSecondOrder() != 0);
    openAutoRunScript();
    // Restores the remembered scale when that preference is 1; otherwise the window falls back to
    // scope mode and its range.
    if (m_frame.viewPreferences().RememberGraphScale == 1) {
        setChartRepaint(false);
        setChartValue(kXrtXMax, m_storedGraphScale[1]);
        setChartValue(kXrtXMin, m_storedGraphScale[0]);
        setChartValue(kXrtYMax, m_storedGraphScale[3]);
        setChartValue(kXrtYMin, m_storedGraphScale[2]);
        setChartRepaint(true);
    } else {
        OnScopeMode();
    }
}

void CHarluneSpectrumView::showSaturationWarning()
{
    SpectrumViewPreferences& prefs = m_frame.viewPreferences();
    // 1 shows a dialog (with a sound when sounds are on) whose check box can turn the warning off
    // for later scans. 2 only flashes the window. Any other value does nothing.
    if (prefs.ScopeModeSaturatedWarning == 1) {
        if (m_frame.preferences().SoundEnabled == 1)
            m_window.playSoundAsync(prefs.ScopeModeSaturatedSound);
        bool continueToWarn = true;
        m_window.showWarningDialog("Scope mode is saturated.  Reduce the light intensity or the "
                                   "integration time to correct this problem.",
                                   continueToWarn);
        prefs.ScopeModeSaturatedWarning = continueToWarn ? 1 : 0;
    } else if (prefs.ScopeModeSaturatedWarning == 2) {
        m_window.flashAndActivate();
    }
}

void CHarluneSpectrumView::accessoryReadOuts()
{
    const uint16_t adcType = m_configuration->GetADCType();
    if (adcType == VYK_ADC_PAVIK) {
        // Modulation is sent only with the plug-in detected and only when it changed since the
        // last send.
        if (m_pluginState == 1 && m_mavrinModulation != m_modulationSent) {
            m_driver.Pavik_SetMavrinModulation(m_mavrinModulation);
            m_modulationSent = m_mavrinModulation;
        }
        if (m_mavrinTemperatureReadOut == 1) {
            double t = m_driver.Pavik_GetTemperature();
            // Fahrenheit unless Celsius is chosen: 25 °C shows as 77.0.
            if (m_temperatureInCelsius != 1)
                t = t * 1.8 + 32.0;
            m_lastTemperature = static_cast<float>(t);
            m_window.setBarText(SpectrumBar::Mavrin, 1543, fixed(t, 1));
        }
    } else if (adcType == VYK_ADC_XANDEL || adcType == VYK_ADC_ULMARADC) {
        // Set-point and temperature work waits for this point after a scan, driven by flags; the
        // timer sets m_temperatureDue.
        if (m_setPointPending == 1) {
            m_setPointPending = 0;
            setCoolerSetPoint(m_coolerSetPoint);
        }
        if (m_temperatureDue == 1) {
            m_temperatureDue = 0;
            m_window.setBarText(SpectrumBar::Cooler, 1580, fixed(coolerTemperature(), 1));
        }
    }
}

void CHarluneSpectrumView::setCoolerSetPoint(float degreesC)
{
    // Stored even for converters without a cooler, so the value is saved with the others.
    m_coolerSetPoint = degreesC;
    const uint16_t adcType = m_configuration->GetADCType();
    if (adcType == VYK_ADC_XANDEL)
        m_driver.Xandel_SetTECSetPoint(degreesC);
    else if (adcType == VYK_ADC_ULMARADC)
        m_driver.Ulmar_SetTECSetPoint(degreesC);
}

double CHarluneSpectrumView::coolerTemperature()
{
    const uint16_t adcType = m_configuration->GetADCType();
    if (adcType == VYK_ADC_XANDEL)
        return m_driver.Xandel_GetTECTemperature();
    if (adcType == VYK_ADC_ULMARADC)
        return m_driver.Ulmar_GetTECTemperature();
    return -111.0;
}

void CHarluneSpectrumView::OnTimer(int id)
{
    // Only sets a flag; the reading happens after the next scan, in accessoryReadOuts.
    if (id == kTemperatureTimerId)
        m_temperatureDue = 1;
}

int CHarluneSpectrumView::OnLoadDeviceCoefficients(uint32_t dataInvalid)
{
    // Loaded once per view. Invalid data or a closed window leaves everything as it was.
    if (dataInvalid != 0 || m_coefficientsLoaded != 0 || m_destroyed != 0)
        return 0;
    m_coefficientsLoaded = 1;
    m_deviceCoefficientsRead = false;
    ChannelSpectra& spectra = m_document.spectra();
    const uint16_t adcType = m_configuration->GetADCType();
    const unsigned pixels = m_configuration->GetPixelCount();
    if (adcType == VYK_ADC_BRONTELUSB) {
        MultichannelCoefficients record;
        if (m_driver.BrontelUSB_GetCoefficients(record) == 1) {
            m_deviceCoefficientsRead = true;
            // A mask of 0 is treated as channel 0 only.
            const uint16_t mask = record.channelMask == 0 ? 1 : record.channelMask;
            // The bounds start past any wavelength, so the min and max over the enabled channels
            // replace them. Channels spanning 350–1000 nm and 200–850 nm give a range of 200 to
            // 1000.
            m_displayStartNm = 9999.0;
            m_displayEndNm = 0.0;
            setChartRepaint(false);
            for (int k = 0; k < kSpectrumChannels; ++k) {
                m_configuration->SetWavelengthCoefs(k, record.wavelength[k].data());
                const uint16_t on = (mask >> k) & 1;
                m_configuration->SetChannelEnabled(k, on);
                m_record.channelEnables[k] = static_cast<int16_t>(on);
                if (on != 0) {
                    m_configuration->FillWavelengths(k, spectra.wavelengths[k].data());
                    m_displayStartNm = std::min(m_displayStartNm, spectra.wavelengths[k][0]);
                    m_displayEndNm = std::max(m_displayEndNm, spectra.wavelengths[k][pixels - 1]);
                } else {
                    // A disabled channel's wavelengths are zeroed, so its chart set holds no stale
                    // axis.
                    spectra.wavelengths[k].fill(0.0);
                }
                setWavelengthXData(k);
            }
            setChartRepaint(true);
        }
    } else {
        DeviceCoefficients record;
        if (m_driver.readCoefficients(adcType, record) == 1) {
            m_deviceCoefficientsRead = true;
            m_configuration->SetSLConstant(0, record.strayLight);
            m_configuration->SetNLCoefs(0, record.nonLinearity.data());
            m_configuration->SetWavelengthCoefs(0, record.wavelength.data());
            setChartRepaint(false);
            m_configuration->FillWavelengths(0, spectra.wavelengths[0].data());
            m_displayStartNm = spectra.wavelengths[0][0];
            m_displayEndNm = spectra.wavelengths[0][pixels - 1];
            setWavelengthXData(0);
            setChartRepaint(true);
        }
    }
    // The processing setup is rebuilt from the configuration's new coefficients.
    fillProcessingSetup(*m_configuration, m_processingSetup);
    setDataSetsLastPoint();
    // The axis and data range take the new span inside one repaint-off bracket, then the spectra
    // are drawn again.
    XrtSetValues(m_chart, {{kXrtRepaint, 0},
                           {kXrtXMax, m_displayEndNm},
                           {kXrtXDataMax, m_displayEndNm},
                           {kXrtXMin, m_displayStartNm},
                           {kXrtXDataMin, m_displayStartNm},
                           {kXrtRepaint, 1}});
    PlotSpectra();
    refreshAcquisitionBar();
    return 0;
}

bool CHarluneSpectrumView::AddTemplateView(uint32_t handle)
{
    // Closed windows are dropped before the limit is checked. Handle 0 or a full list is refused.
    std::erase_if(m_templateViews, [this](uint32_t h) { return !m_window.isWindow(h); });
    if (handle == 0 || static_cast<int>(m_templateViews.size()) >= kMaxTemplateViews)
        return false;
    m_templateViews.push_back(handle);
    return true;
}

// ---------------------------------------------------------------------------------------
// Processing and plot

void CHarluneSpectrumView::ProcessSpectra()
{
    ProcessingState state;
    state.mode = m_processingMode;
    state.timeNormalization = m_timeNormalization;
    state.verticalLogScale = m_verticalLogScale;
    state.scopeMinusDark = m_scopeMinusDark;
    // Processing works from the view's mode and flags and the record's enables; the results land
    // in the document's processed arrays.
    state.channelEnables = enablesOf(m_record);
    ::ProcessSpectra(m_document.spectra(), m_processingSetup, state);
}

void CHarluneSpectrumView::PlotSpectra()
{
    if (m_plotSuspended == 1 || m_chart == 0 || m_chartData == 0)
        return;
    setChartRepaint(false);
    const ChannelSpectra& spectra = m_document.spectra();
    // Only enabled channels get new y data; a disabled set keeps what it last had.
    for (int k = 0; k < kSpectrumChannels; ++k)
        if (m_record.channelEnables[k] != 0)
            XrtDataSetYData(m_chartData, k, spectra.processed[k].data(), kSpectrumPoints, 0);
    OverlaySlots& overlays = m_document.overlays();
    // Overlay sets 8 to 15 take x and y from the document's slots on every plot.
    for (int k = 0; k < kOverlaySlots; ++k) {
        XrtDataSetXData(m_chartData, kSpectrumChannels + k, overlays.wavelengths[k].data(),
                        kSpectrumPoints, 0);
        XrtDataSetYData(m_chartData, kSpectrumChannels + k, overlays.values[k].data(),
                        kSpectrumPoints, 0);
    }
    // The data handle is set again, so the chart takes up the changed values.
    XrtSetValues(m_chart, {{kXrtData, static_cast<int>(m_chartData)}});
    setChartRepaint(true);
}

void CHarluneSpectrumView::setWavelengthXData(int channel)
{
    if (m_chartData != 0)
        XrtDataSetXData(m_chartData, channel, m_document.spectra().wavelengths[channel].data(),
                        kSpectrumPoints, 0);
}

void CHarluneSpectrumView::setDataSetsLastPoint()
{
    // Sets 0 to 7 stop at the last configured pixel: 2048 pixels gives index 2047.
    const int last = static_cast<int>(m_configuration->GetPixelCount()) - 1;
    for (int k = 0; k < kSpectrumChannels; ++k)
        XrtDataSetLastPoint(m_chartData, k, last);
}

double CHarluneSpectrumView::chartValue(int id) const
{
    return XrtGetValue(m_chart, id).toDouble();
}

void CHarluneSpectrumView::setChartValue(int id, double value)
{
    XrtSetValues(m_chart, {{id, value}});
}

void CHarluneSpectrumView::setChartRepaint(bool on)
{
    XrtSetValues(m_chart, {{kXrtRepaint, on ? 1 : 0}});
}

// ---------------------------------------------------------------------------------------
// Commands

bool CHarluneSpectrumView::verify(int menuVerify) const
{
    // A non-zero result from the frame lets the command run; the mode, store and scale commands
    // check this first.
    return m_frame.VerifyCommand(menuVerify) != 0;
}

double CHarluneSpectrumView::scopeFullScale() const
{
    return scopeModeFullScale(m_configuration->GetSpectrometerType(),
                              m_configuration->GetADCType());
}

void CHarluneSpectrumView::setMode(ProcessingMode mode)
{
    labelMode(mode);
    ProcessSpectra();
    PlotSpectra();
}

void CHarluneSpectrumView::labelMode(ProcessingMode mode)
{
    ModeAxisInputs inputs;
    inputs.mode = mode;
    inputs.timeNormalization = m_timeNormalization;
    inputs.verticalLogScale = m_verticalLogScale;
    inputs.fullScale = scopeFullScale();
    inputs.integrationMs = m_record.integration;
    inputs.transmissionModeLabel = m_frame.viewPreferences().TransmissionModeLabel;
    inputs.customYMin = m_customYMin;
    inputs.customYMax = m_customYMax;
    inputs.customTitle = m_customTitle;
    const ModeAxis axis = modeAxis(inputs);
    XrtSetValues(m_chart, {{kXrtRepaint, 0},
                           {kXrtYMin, axis.yMin},
                           {kXrtYMax, axis.yMax},
                           {kXrtYAxisTitle, axis.title},
                           {kXrtRepaint, 1}});
    // The mode is recorded only after the axis has been set for it.
    m_processingMode = mode;
}

std::string CHarluneSpectrumView::frozenDisplay() const
{
    // Empty unless the display is frozen.
    if (m_snapshotState != 1)
        return {};
    if (m_shownFile.empty())
        return "is frozen: Spectrum > Snapshot shows its scans again";
    return "shows the file " + m_shownFile + ": Spectrum > Snapshot shows its scans again";
}

void CHarluneSpectrumView::OnScopeMode()
{
    if (verify(mvSpecSpectrumScopeMode))
        setMode(Scope);
}

void CHarluneSpectrumView::OnAbsorbanceMode()
{
    if (verify(mvSpecSpectrumAbsorbanceMode))
        setMode(Absorbance);
}

void CHarluneSpectrumView::OnTransmissionMode()
{
    if (verify(mvSpecSpectrumTransmissionMode))
        setMode(Transmission);
}

void CHarluneSpectrumView::OnSpecularReflectionMode()
{
    if (verify(mvSpecSpectrumSpecularReflectionMode))
        setMode(SpecularReflection);
}

void CHarluneSpectrumView::OnCustomMode()
{
    if (verify(mvSpecSpectrumCustomMode))
        setMode(Custom);
}

namespace {
constexpr const char* kBadColorTemperature =
    "You entered a color temperature less than or equal to zero.\nOnly positive color "
    "temperature values are permitted.\nReselect the Irradiance Mode and enter a valid color "
    "temperature value";
}

void CHarluneSpectrumView::OnRelativeIrradianceMode()
{
    if (!verify(mvSpecSpectrumRelativeIrradianceMode))
        return;
    // The dialog appears only when no positive temperature is held, and it offers 3100.0.
    if (m_document.colorTemperature() <= 0.0) {
        bool secondOrder = m_document.assumeSecondOrder() != 0;
        const auto text = m_window.showColorTemperatureDialog("3100.0", secondOrder);
        if (!text)
            return;
        // The second-order choice is kept even when the temperature typed is then rejected.
        m_document.setAssumeSecondOrder(secondOrder ? 1 : 0);
        const double kelvin = leadingNumber(*text);
        // Text such as "0" or "abc" reads as 0 or less and is refused; the mode stays as it was.
        if (kelvin <= 0.0) {
            m_window.showMessageBox(kBadColorTemperature, "Harlune",
                                    SpectrumDocWindow::Buttons::Ok);
            return;
        }
        m_document.setColorTemperature(kelvin);
    }
    computeBlackbodyCurves(m_document.spectra(), enablesOf(m_record),
                           m_configuration->GetPixelCount(), m_document.colorTemperature(),
                           m_document.assumeSecondOrder() != 0);
    setMode(RelativeIrradiance);
}

void CHarluneSpectrumView::OnReferenceColorTemperature()
{
    if (!verify(mvSpecSpectrumReferenceColorTemperature))
        return;
    bool secondOrder = m_document.assumeSecondOrder() != 0;
    // The dialog offers the current temperature with two decimals.
    const auto text =
        m_window.showColorTemperatureDialog(fixed(m_document.colorTemperature(), 2), secondOrder);
    if (!text)
        return;
    m_document.setAssumeSecondOrder(secondOrder ? 1 : 0);
    const double kelvin = leadingNumber(*text);
    if (kelvin <= 0.0) {
        m_window.showMessageBox(kBadColorTemperature, "Harlune", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    m_document.setColorTemperature(kelvin);
    // The curves are recomputed, but the mode stays as it is.
    computeBlackbodyCurves(m_document.spectra(), enablesOf(m_record),
                           m_configuration->GetPixelCount(), kelvin, secondOrder);
}

void CHarluneSpectrumView::OnConfigureDataAcquisition()
{
    if (verify(mvSpecSpectrumConfigureDataAcquisition))
        m_window.runDataAcquisitionSheet();
}

void CHarluneSpectrumView::OnSettings()
{
    if (!verify(mvSpecEditSettings))
        return;
    m_window.runPropertiesSheet();
    // After the sheet, only a transmission-mode chart has its y title updated to follow the label
    // preference.
    if (m_processingMode != Transmission || m_chart == 0)
        return;
    std::string title = m_frame.viewPreferences().TransmissionModeLabel == 0
                            ? "Percent Transmission"
                            : "Percent Reflection";
    if (m_verticalLogScale != 0)
        title = "log(" + title + ")";
    XrtSetValues(m_chart, {{kXrtYAxisTitle, title}, {kXrtRepaint, 1}});
}

void CHarluneSpectrumView::OnScopeModeMinusDark()
{
    if (verify(mvSpecSpectrumScopeModeMinusDark))
        m_scopeMinusDark = m_scopeMinusDark != 0 ? 0 : 1;
}

void CHarluneSpectrumView::storeInto(StoredKind kind, bool withDialog)
{
    ChannelSpectra& spectra = m_document.spectra();
    // OnStoreReferenceDark also uses the Dark kind, so a reference dark lands in the dark arrays.
    ChannelArrays& target = kind == StoredKind::Dark        ? spectra.dark
                            : kind == StoredKind::Reference ? spectra.reference
                                                            : spectra.sampleDark;
    ChannelFlags& stored = kind == StoredKind::Dark        ? spectra.darkStored
                           : kind == StoredKind::Reference ? spectra.referenceStored
                                                           : spectra.sampleDarkStored;
    const auto enables = enablesOf(m_record);
    std::array<bool, kSpectrumChannels> taken{};
    // Without the dialog, every enabled channel is stored. With it, the user's selection is stored
    // and remembered for next time, and cancelling stores nothing.
    if (!withDialog) {
        taken = storeScans(spectra.sample, target, stored, enables);
    } else {
        // The record's enables are copied into a fixed array for the dialog.
        std::array<int16_t, 8> recordEnables{};
        std::copy(std::begin(m_record.channelEnables), std::end(m_record.channelEnables),
                  recordEnables.begin());
        if (auto selection = m_window.selectChannels(recordEnables, m_selectedChannels)) {
            m_selectedChannels = *selection;
            taken = storeScans(spectra.sample, target, stored, enables, &m_selectedChannels);
        }
    }
    // A stored spectrum keeps the acquisition it was taken with for the files it is saved to.
    for (int k = 0; k < kSpectrumChannels; ++k)
        if (taken[k])
            noteTakenNow(kind, k);
}

void CHarluneSpectrumView::OnStoreDark()
{
    if (!verify(mvSpecSpectrumStoreDark))
        return;
    storeInto(StoredKind::Dark, m_frame.viewPreferences().StoreDarkReference != 0);
    if (m_frame.activeConfigurationFamily() == "Morvel" &&
        m_window.showMessageBox(
            "Would you like to save this dark as the\ndefault dark file when Harlune starts?",
            "Harlune for The Morvel",
            SpectrumDocWindow::Buttons::YesNo) == SpectrumDocWindow::Answer::Yes)
        saveDefaultSpectrum(false);
    // Set after storing, which enables scope-minus-dark in commandState.
    m_darkStored = 1;
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(m_frame.viewPreferences().StoreDarkSound);
    ProcessSpectra();
    PlotSpectra();
}

void CHarluneSpectrumView::OnStoreReference()
{
    if (!verify(mvSpecSpectrumStoreReference))
        return;
    storeInto(StoredKind::Reference, m_frame.viewPreferences().StoreDarkReference != 0);
    if (m_frame.activeConfigurationFamily() == "Morvel" &&
        m_window.showMessageBox("Would you like to save this reference as the\ndefault "
                                "reference file when Harlune starts?",
                                "Harlune for The Morvel", SpectrumDocWindow::Buttons::YesNo) ==
            SpectrumDocWindow::Answer::Yes)
        saveDefaultSpectrum(true);
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(m_frame.viewPreferences().StoreReferenceSound);
    ProcessSpectra();
    PlotSpectra();
}

void CHarluneSpectrumView::OnStoreReferenceDark()
{
    if (!verify(mvSpecSpectrumTimeNormalizedIntensityStoreReferenceDark))
        return;
    storeInto(StoredKind::Dark, false);
    m_darkStored = 1;
    ProcessSpectra();
    PlotSpectra();
}

void CHarluneSpectrumView::OnStoreSampleDark()
{
    if (!verify(mvSpecSpectrumTimeNormalizedIntensityStoreSampleDark))
        return;
    storeInto(StoredKind::SampleDark, false);
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(m_frame.viewPreferences().StoreDarkSound);
    ProcessSpectra();
    PlotSpectra();
}

void CHarluneSpectrumView::OnTimeNormalization()
{
    if (!verify(mvSpecSpectrumTimeNormalizedIntensityEnable))
        return;
    setChartRepaint(false);
    // Turning normalisation off restores the mode's unscaled axes. Turning it on rescales the
    // current y max through perIntegrationMs with the integration time.
    if (m_timeNormalization == 1) {
        m_timeNormalization = 0;
        XrtSetValues(m_chart, {{kXrtYAxisTitle, m_verticalLogScale == 1 ? "log[Intensity (counts)]"
                                                                        : "Intensity (counts)"}});
        OnUnscale();
    } else {
        m_timeNormalization = 1;
        setChartValue(kXrtYMax, perIntegrationMs(chartValue(kXrtYMax), m_record.integration));
        XrtSetValues(m_chart, {{kXrtYAxisTitle, m_verticalLogScale == 1
                                                    ? "log[Time Normalized Intensity (counts)]"
                                                    : "Time Normalized Intensity (counts)"}});
    }
    setChartRepaint(true);
}

void CHarluneSpectrumView::OnSnapshot()
{
    if (!verify(mvSpecSpectrumSnapshot))
        return;
    // Unfreezing asks for a scan at once; freezing is refused while a time acquisition runs.
    if (m_snapshotState == 1) {
        m_snapshotState = 0;
        m_frame.StartNextScan();
    } else if (!freezeRefused(kNotFrozen, true)) {
        // The user's command: a refusal is said in a box too, since the next scan's status
        // soon replaces the status line.
        m_snapshotState = 1;
    }
}

std::string CHarluneSpectrumView::freezeRefusal(const std::string& outcome)
{
    // Empty when no time acquisition is active, which means a freeze may go ahead.
    if (!timeAcquisitionActive())
        return {};
    return outcome + ": the time acquisition of \"" + windowName() +
           "\" is running, and it takes no sample while its window is frozen: pause or stop "
           "the time acquisition first.";
}

std::string CHarluneSpectrumView::freezeDisplay()
{
    std::string refusal = freezeRefusal();
    // Freezes when nothing refuses it; otherwise the status line shows why, and the text is
    // returned.
    if (refusal.empty())
        m_snapshotState = 1;
    else
        m_frame.showStatusText(refusal);
    return refusal;
}

bool CHarluneSpectrumView::freezeRefused(const std::string& outcome, bool askInABox)
{
    const std::string refusal = freezeRefusal(outcome);
    if (refusal.empty())
        return false;
    m_frame.showStatusText(refusal);
    // A client's call gets the reason in its reply; nobody at the screen waits for a box.
    if (platform::automation::FailureReports::gathering())
        platform::automation::FailureReports::add(refusal);
    else if (askInABox)
        m_window.showMessageBox(refusal, "Harlune Warning", SpectrumDocWindow::Buttons::Ok);
    return true;
}

std::string CHarluneSpectrumView::sampleStandstill()
{
    // Empty when the frame knows no reason why scans stall.
    const std::string why = m_frame.scanWaitReason(m_record.window);
    if (why.empty())
        return {};
    return "the time acquisition of \"" + windowName() +
           "\" takes no sample, for no scan of its window comes: " + why;
}

void CHarluneSpectrumView::OnAutoscale()
{
    if (!verify(mvSpecViewSpectrumScaleAutoscale))
        return;
    // The seeds lie beyond expected values, and only points strictly inside the current x range
    // count. With no point inside, the seeds themselves become the y range.
    double yMin = 100000.0;
    double yMax = -100000.0;
    const double xMin = chartValue(kXrtXMin);
    const double xMax = chartValue(kXrtXMax);
    const ChannelSpectra& spectra = m_document.spectra();
    // Never more than the arrays hold, whatever the configuration claims.
    const unsigned pixels = std::min<unsigned>(m_configuration->GetPixelCount(), kSpectrumPoints);
    for (int k = 0; k < kSpectrumChannels; ++k) {
        if (m_record.channelEnables[k] == 0)
            continue;
        for (unsigned i = 0; i < pixels; ++i) {
            const double w = spectra.wavelengths[k][i];
            if (w <= xMin || w >= xMax)
                continue;
            yMax = std::max(yMax, spectra.processed[k][i]);
            yMin = std::min(yMin, spectra.processed[k][i]);
        }
    }
    XrtSetValues(m_chart, {{kXrtRepaint, 0}, {kXrtYMin, yMin}, {kXrtYMax, yMax}, {kXrtRepaint, 1}});
}

void CHarluneSpectrumView::OnSetScale()
{
    if (!verify(mvSpecViewSpectrumScaleSetScale))
        return;
    const std::array<std::string, 4> texts = {
        fixed(chartValue(kXrtXMin), 3), fixed(chartValue(kXrtXMax), 3),
        fixed(chartValue(kXrtYMin), 3), fixed(chartValue(kXrtYMax), 3)};
    const auto answer = m_window.showSetScaleDialog(texts);
    if (!answer)
        return;
    // Each answer is read with leadingNumber, so a field without a number sets that limit to 0.
    XrtSetValues(m_chart, {{kXrtRepaint, 0},
                           {kXrtXMin, leadingNumber((*answer)[0])},
                           {kXrtXMax, leadingNumber((*answer)[1])},
                           {kXrtYMin, leadingNumber((*answer)[2])},
                           {kXrtYMax, leadingNumber((*answer)[3])},
                           {kXrtRepaint, 1}});
}

void CHarluneSpectrumView::OnUnscale()
{
    if (!verify(mvSpecViewSpectrumScaleUnscale))
        return;
    double yMax = 0.0;
    // For example: absorbance 4, transmission and reflection 100, irradiance 1.1 for Morvel and 10
    // otherwise, custom the user's max.
    switch (m_processingMode) {
    case Scope:
        yMax =
            unscaleFullScale(m_configuration->GetSpectrometerType(), m_configuration->GetADCType());
        if (m_timeNormalization == 1)
            yMax = perIntegrationMs(yMax, m_record.integration);
        break;
    case Absorbance:
        yMax = 4.0;
        break;
    case Transmission:
    case SpecularReflection:
        yMax = 100.0;
        break;
    case RelativeIrradiance:
        yMax = m_frame.activeConfigurationFamily() == "Morvel" ? 1.1 : 10.0;
        break;
    case Custom:
        yMax = m_customYMax;
        break;
    }
    // On a log scale, the max becomes its log: 100 becomes 2.
    if (m_verticalLogScale == 1)
        yMax = std::log10(yMax);
    // The y min is always 0, and the x range is reset to the display range.
    XrtSetValues(m_chart, {{kXrtRepaint, 0},
                           {kXrtYMin, 0.0},
                           {kXrtXMin, m_displayStartNm},
                           {kXrtXMax, m_displayEndNm},
                           {kXrtYMax, yMax},
                           {kXrtRepaint, 1}});
}

void CHarluneSpectrumView::OnKeyDown(unsigned key, unsigned flags)
{
    if (m_destroyed != 0)
        return;
    // The script's keystroke event fires before the key is handled, unless the window is closing.
    if (m_closing == 0)
        fireKeystroke(key, flags);
    // Both spans are read before any change, so a zoom on both axes uses the old sizes.
    const double ySpan = chartValue(kXrtYMax) - chartValue(kXrtYMin);
    const double xSpan = chartValue(kXrtXMax) - chartValue(kXrtXMin);
    // Moves the min and max properties by separate deltas inside one repaint-off bracket.
    const auto shift = [this](int minId, int maxId, double minDelta, double maxDelta) {
        XrtSetValues(m_chart, {{kXrtRepaint, 0},
                               {minId, chartValue(minId) + minDelta},
                               {maxId, chartValue(maxId) + maxDelta},
                               {kXrtRepaint, 1}});
    };
    switch (key) {
    case kPageUp:
        OnCursorStep(static_cast<int>(CursorStep::BigRight));
        break;
    case kPageDown:
        OnCursorStep(static_cast<int>(CursorStep::BigLeft));
        break;
    case kLeft:
        OnCursorStep(static_cast<int>(CursorStep::Left));
        break;
    case kRight:
        OnCursorStep(static_cast<int>(CursorStep::Right));
        break;
    case kComma:
        OnCursorPeakLeft();
        break;
    case kPeriod:
        OnCursorPeakRight();
        break;
    case kEnd:
    case kUp:
        m_cursorPixel = static_cast<int>(m_configuration->GetPixelCount()) - 1;
        updateCursor();
        setChartRepaint(true);
        break;
    case kHome:
    case kDown:
        m_cursorPixel = 0;
        updateCursor();
        setChartRepaint(true);
        break;
    // Each letter matches both cases. With pan step 0.1 and y from 0 to 1000, 'I' moves the range
    // to -100..900.
    case 'I':
    case 0x69:
        shift(kXrtYMin, kXrtYMax, -ySpan * m_panStep, -ySpan * m_panStep);
        break;
    case 'M':
    case 0x6D:
        shift(kXrtYMin, kXrtYMax, ySpan * m_panStep, ySpan * m_panStep);
        break;
    case 'J':
    case 0x6A:
        shift(kXrtXMin, kXrtXMax, xSpan * m_panStep, xSpan * m_panStep);
        break;
    case 'K':
    case 0x6B:
        shift(kXrtXMin, kXrtXMax, -xSpan * m_panStep, -xSpan * m_panStep);
        break;
    case 'U':
    case 0x75:
        // Zooming in moves both ends inward by span times step; 'O' moves them outward.
        shift(kXrtYMin, kXrtYMax, ySpan * m_zoomStep, -ySpan * m_zoomStep);
        shift(kXrtXMin, kXrtXMax, xSpan * m_zoomStep, -xSpan * m_zoomStep);
        break;
    case 'O':
    case 0x6F:
        shift(kXrtYMin, kXrtYMax, -ySpan * m_zoomStep, ySpan * m_zoomStep);
        shift(kXrtXMin, kXrtXMax, -xSpan * m_zoomStep, xSpan * m_zoomStep);
        break;
    // Only uppercase 'R' unscales.
    case 'R':
        OnUnscale();
        break;
    default:
        break;
    }
}

bool CHarluneSpectrumView::OnCommand(unsigned id)
{
    using namespace app::res;
    // An id outside this view's table, or any id after OnDestroy, goes back unhandled.
    if (m_destroyed != 0 || !answersCommand(id))
        return false;
    switch (id) {
    case ID_MODE_SCOPE:
        OnScopeMode();
        return true;
    case ID_MODE_ABSORBANCE:
        OnAbsorbanceMode();
        return true;
    case ID_MODE_TRANSMISSION:
        OnTransmissionMode();
        return true;
    case ID_MODE_IRRADIANCE:
        OnRelativeIrradianceMode();
        return true;
    case ID_MODE_CUSTOM:
        OnCustomMode();
        return true;
    case ID_MODE_SPECULAR_REFLECTION:
        OnSpecularReflectionMode();
        return true;
    case ID_MODE_SCOPE_MINUS_DARK:
        OnScopeModeMinusDark();
        return true;
    case ID_STORE_DARK:
        OnStoreDark();
        return true;
    case ID_STORE_REFERENCE:
        OnStoreReference();
        return true;
    case ID_STORE_REFERENCE_DARK:
        OnStoreReferenceDark();
        return true;
    case ID_STORE_SAMPLE_DARK:
        OnStoreSampleDark();
        return true;
    case ID_TIME_NORMALIZED_ENABLE:
        OnTimeNormalization();
        return true;
    case ID_SNAPSHOT:
        OnSnapshot();
        return true;
    case ID_REFERENCE_COLOR_TEMPERATURE:
        OnReferenceColorTemperature();
        return true;
    case ID_CONFIGURE_DATA_ACQUISITION:
        OnConfigureDataAcquisition();
        return true;
    case ID_EDIT_SETTINGS:
        OnSettings();
        return true;
    case ID_SCALE_AUTOSCALE:
        OnAutoscale();
        return true;
    case ID_SCALE_SET_SCALE:
        OnSetScale();
        return true;
    case ID_SCALE_UNSCALE:
        OnUnscale();
        return true;
    case ID_OVERLAY_CLEAR_ALL:
        OnOverlayClearAll();
        return true;
    case ID_ANNOTATE_HERE:
        OnAnnotateHere();
        return true;
    case ID_ANNOTATION_EDIT:
        OnAnnotationEdit();
        return true;
    case ID_ANNOTATION_MOVE:
        OnAnnotationMove();
        return true;
    case ID_ANNOTATION_CLEAR:
        OnAnnotationClear();
        return true;
    case ID_ANNOTATION_CLEAR_ALL:
        OnAnnotationClearAll();
        return true;
    default:
        if (id >= ID_OVERLAY_FIRST && id <= ID_OVERLAY_LAST) {
            // The overlay slot index is the offset from the first overlay id.
            OnOverlay(static_cast<int>(id - ID_OVERLAY_FIRST));
            return true;
        }
        // Each command group is tried in turn; the first that handles the id stops the search.
        return cursorCommand(id) || fileCommand(id) || displayCommand(id) || accessoryCommand(id) ||
               timeCommand(id);
    }
}

CHarluneSpectrumView::CommandState CHarluneSpectrumView::commandState(unsigned id) const
{
    using namespace app::res;
    if (m_destroyed != 0 || !answersCommand(id))
        return {};
    // The processed modes are enabled only when processedModesAvailable says the stored spectra
    // allow them.
    const bool processed =
        processedModesAvailable(m_document.spectra(), enablesOf(m_record), m_timeNormalization);
    const auto mode = [this](ProcessingMode m) { return m_processingMode == m ? 1 : 0; };
    switch (id) {
    case ID_MODE_SCOPE:
        return {true, true, mode(Scope)};
    case ID_MODE_ABSORBANCE:
        return {true, processed, mode(Absorbance)};
    case ID_MODE_TRANSMISSION:
        return {true, processed, mode(Transmission)};
    case ID_MODE_IRRADIANCE:
        return {true, processed, mode(RelativeIrradiance)};
    case ID_MODE_SPECULAR_REFLECTION:
        return {true, processed, mode(SpecularReflection)};
    case ID_MODE_CUSTOM:
        return {true, m_customModeEnabled == 1, mode(Custom)};
    case ID_MODE_SCOPE_MINUS_DARK:
        // Scope minus dark is enabled only in scope mode after a dark is stored; otherwise it is
        // disabled with no check.
        if (m_processingMode == Scope && m_darkStored == 1)
            return {true, true, m_scopeMinusDark == 1 ? 1 : 0};
        return {true, false, -1};
    case ID_SNAPSHOT:
        return {true, true, m_snapshotState == 1 ? 1 : 0};
    case ID_TIME_NORMALIZED_ENABLE:
        return {true, true, m_timeNormalization == 1 ? 1 : 0};
    case ID_STORE_REFERENCE_DARK:
    case ID_STORE_SAMPLE_DARK:
    case ID_OPEN_SAMPLE_DARK:
        return {true, m_timeNormalization == 1, -1};
    case ID_OVERLAY_CLEAR_ALL: {
        // Clear-all is enabled while any overlay slot is loaded.
        const auto& loaded = m_document.overlays().loaded;
        return {true, std::any_of(loaded.begin(), loaded.end(), [](int8_t l) { return l != 0; }),
                -1};
    }
    default:
        if (id >= ID_OVERLAY_FIRST && id <= ID_OVERLAY_LAST)
            return {true, true, m_document.overlays().loaded[id - ID_OVERLAY_FIRST] != 0 ? 1 : 0};
        if (const CommandState cursor = cursorCommandState(id); cursor.handled)
            return cursor;
        if (const CommandState accessory = accessoryCommandState(id); accessory.handled)
            return accessory;
        if (const CommandState file = fileCommandState(id); file.handled)
            return file;
        if (const CommandState time = timeCommandState(id); time.handled)
            return time;
        // A command of the table without a state of its own is always enabled.
        CommandState display = displayCommandState(id);
        display.handled = true;
        return display;
    }
}
