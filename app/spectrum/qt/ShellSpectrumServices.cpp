/*
 * Adapts the program's driver binder and main frame to the spectrum view's driver and frame
 * interfaces. DriverApiViewDriver passes the calls the binder carries straight to it. It reaches
 * the rest through callExport, which finds an export by name in the bound library and answers a
 * fixed fallback when there is no library or no such export. MainFrameViewFrame forwards scan
 * round-robin, configuration and logging calls to CMainFrame and relays script events to whichever
 * callbacks were set. It also keeps a copy of the main frame's preferences for the views and
 * writes back the one value they can change.
 */
#include "app/spectrum/qt/ShellSpectrumServices.h"

#include "app/shell/DriverApi.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFramePreferences.h"
#include "app/spectrum/HarluneSpectrumDoc.h"

#include <algorithm>
#include <cstring>

// m_library is null when the binder is not a DriverLibrary, which makes every callExport answer
// its fallback without calling anything.
DriverApiViewDriver::DriverApiViewDriver(DriverApi& driver)
    : m_driver(driver), m_library(dynamic_cast<DriverLibrary*>(&driver))
{}

// The function type is built from R and the argument types as passed, so each caller's cast
// (int32_t{enable}, uint8_t plugin, float or double set point) chooses the signature the export is
// called with; changing an argument's type changes the call.
template <typename R, typename... Args>
R DriverApiViewDriver::callExport(const char* name, R fallback, Args... args)
{
    if (!m_library)
        return fallback;
    // A library without that export answers the fallback too, the same as having no library.
    void* address = m_library->symbol(name);
    if (!address)
        return fallback;
    return reinterpret_cast<R (*)(Args...)>(address)(args...);
}

namespace {

// The driver's results are 32-bit; the view keeps the 16-bit results of its interface.
int16_t narrow(int32_t value)
{
    // Clamps rather than truncates: 70000 gives 32767 and -40000 gives -32768, where a plain cast
    // would wrap.
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// The single-channel coefficient reader of each A/D type.
const char* coefficientReader(uint16_t adcType)
{
    // Only these eight types have a reader; any other type gets nullptr, which readCoefficients
    // answers with 0 without calling the driver.
    switch (adcType) {
    case VYK_ADC_PAVIK:
        return "Pavik_GetCoefficients";
    case VYK_ADC_SOLVIPLUS:
        return "SolviPlus_GetCoefficients";
    case VYK_ADC_SOLVI:
        return "Solvi_GetCoefficients";
    case VYK_ADC_XANDEL:
        return "Xandel_GetCoefficients";
    case VYK_ADC_TREVAN:
        return "Trevan_GetCoefficients";
    case VYK_ADC_ULMARADC:
        return "Ulmar_GetCoefficients";
    case VYK_ADC_PAVIKPLUS:
        return "PavikPlus_GetCoefficients";
    case VYK_ADC_QUARN:
        return "Quarn_GetCoefficients";
    default:
        return nullptr;
    }
}

} // namespace

int16_t DriverApiViewDriver::VYK_Register(RegistrationRecord* record)
{
    return m_driver.VYK_Register(record);
}

int16_t DriverApiViewDriver::VYK_ParamSet(RegistrationRecord* record)
{
    return m_driver.VYK_ParamSet(record);
}

int16_t DriverApiViewDriver::VYK_BufferEmpty(uint32_t instanceKey, int16_t channel)
{
    return m_driver.VYK_BufferEmpty(instanceKey, channel);
}

uint16_t DriverApiViewDriver::VYK_GetSpectrometerType()
{
    return m_driver.VYK_GetSpectrometerType();
}

int16_t DriverApiViewDriver::VYK_StrobeEnable(int16_t enable)
{
    return m_driver.VYK_StrobeEnable(enable);
}

void DriverApiViewDriver::VYK_SetLastUSBScanValid(int16_t valid)
{
    m_driver.VYK_SetLastUSBScanValid(valid);
}

void DriverApiViewDriver::VYK_DisableMultichannelSpectra()
{
    m_driver.VYK_DisableMultichannelSpectra();
}

int16_t DriverApiViewDriver::Xandel_EnableFan(int16_t enable)
{
    return m_driver.Xandel_EnableFan(enable);
}

int16_t DriverApiViewDriver::Xandel_EnableCooler(int16_t enable)
{
    return m_driver.Xandel_EnableCooler(enable);
}

int16_t DriverApiViewDriver::Ulmar_SetTECEnable(int16_t enable)
{
    return m_driver.Ulmar_SetTECEnable(enable);
}

int16_t DriverApiViewDriver::Ulmar_SetFanEnable(int16_t enable)
{
    // enable is widened to int32_t so the export receives a 32-bit argument; its result is clamped
    // to int16_t, and a missing export yields 0.
    return narrow(callExport<int32_t>("Ulmar_SetFanEnable", 0, int32_t{enable}));
}

int16_t DriverApiViewDriver::Xandel_SetTECSetPoint(float degreesC)
{
    // The float argument makes the export's parameter a float here, unlike the double that
    // Ulmar_SetTECSetPoint passes.
    return narrow(callExport<int32_t>("Xandel_SetTECSetPoint", 0, degreesC));
}

int16_t DriverApiViewDriver::Ulmar_SetTECSetPoint(double degreesC)
{
    return narrow(callExport<int32_t>("Ulmar_SetTECSetPoint", 0, degreesC));
}

double DriverApiViewDriver::Xandel_GetTECTemperature()
{
    // The export is called as returning float and its value is widened to double; without the
    // export the answer is 0.0.
    return callExport<float>("Xandel_GetTECTemperature", 0.0f);
}

double DriverApiViewDriver::Ulmar_GetTECTemperature()
{
    return callExport<double>("Ulmar_GetTECTemperature", 0.0);
}

int16_t DriverApiViewDriver::Pavik_IsPluginDetected(int16_t plugin)
{
    // plugin is narrowed to uint8_t, so only its low byte reaches the export: 258 is passed as 2.
    return narrow(callExport<int32_t>("Pavik_IsPluginDetected", 0, static_cast<uint8_t>(plugin)));
}

double DriverApiViewDriver::Pavik_GetTemperature()
{
    // Called as a float-returning export, like Xandel_GetTECTemperature, and widened to double.
    return callExport<float>("Pavik_GetTemperature", 0.0f);
}

// The accessories' exports answer 0 when they fail (no device, no accessory); so does a
// binder without the library.
int32_t DriverApiViewDriver::Pavik_SetMavrinDA(int32_t value)
{
    return callExport<int32_t>("Pavik_SetMavrinDA", 0, value);
}

int32_t DriverApiViewDriver::BrontelUSB_DAC_WriteValue(int32_t channel, int32_t value)
{
    return callExport<int32_t>("BrontelUSB_DAC_WriteValue", 0, channel, value);
}

int32_t DriverApiViewDriver::Pavik_Norrel_LampOn(int32_t on)
{
    return callExport<int32_t>("Pavik_Norrel_LampOn", 0, on);
}

int32_t DriverApiViewDriver::Pavik_Norrel_SetVisLampOn(int32_t on)
{
    return callExport<int32_t>("Pavik_Norrel_SetVisLampOn", 0, on);
}

int32_t DriverApiViewDriver::Pavik_Norrel_SetShutterOpened(int32_t open)
{
    return callExport<int32_t>("Pavik_Norrel_SetShutterOpened", 0, open);
}

int32_t DriverApiViewDriver::Pavik_Norrel_StoreCurrentPotValues()
{
    return callExport<int32_t>("Pavik_Norrel_StoreCurrentPotValues", 0);
}

int32_t DriverApiViewDriver::Pavik_Norrel_SetVisLampIntensity(int32_t value)
{
    return callExport<int32_t>("Pavik_Norrel_SetVisLampIntensity", 0, value);
}

int32_t DriverApiViewDriver::Pavik_Norrel_GetVisLampIntensity()
{
    return callExport<int32_t>("Pavik_Norrel_GetVisLampIntensity", 0);
}

int32_t DriverApiViewDriver::Pavik_Norrel_SetUVLampIntensity(int32_t value)
{
    return callExport<int32_t>("Pavik_Norrel_SetUVLampIntensity", 0, value);
}

int32_t DriverApiViewDriver::Pavik_Norrel_GetUVLampIntensity()
{
    return callExport<int32_t>("Pavik_Norrel_GetUVLampIntensity", 0);
}

int32_t DriverApiViewDriver::Pavik_Norrel_GetVisLampOn()
{
    return callExport<int32_t>("Pavik_Norrel_GetVisLampOn", 0);
}

int32_t DriverApiViewDriver::Pavik_Norrel_GetLampOn()
{
    return callExport<int32_t>("Pavik_Norrel_GetLampOn", 0);
}

int32_t DriverApiViewDriver::Xandel_EnableHighGain(int32_t flag)
{
    return callExport<int32_t>("Xandel_EnableHighGain", 0, flag);
}

int16_t DriverApiViewDriver::BrontelUSB_DAC_Initialize()
{
    return narrow(callExport<int32_t>("BrontelUSB_DAC_Initialize", 0));
}

int16_t DriverApiViewDriver::readCoefficients(uint16_t adcType, DeviceCoefficients& record)
{
    const char* reader = coefficientReader(adcType);
    if (!reader)
        return 0;
    // Value-initialised, so the driver's record starts as zeros before the reader fills it.
    CoefficientsRecord read{};
    const int32_t result = callExport<int32_t>(reader, 0, &read);
    // Only a result of exactly 1 fills record; any other result, 0 included, leaves the caller's
    // record as it was. The destination arrays must hold at least as many entries as the driver's,
    // because std::copy writes the whole source.
    if (result == 1) {
        std::copy(std::begin(read.wavelength), std::end(read.wavelength),
                  record.wavelength.begin());
        record.strayLight = read.strayLight;
        std::copy(std::begin(read.nonLinearity), std::end(read.nonLinearity),
                  record.nonLinearity.begin());
    }
    // The driver's result is returned, clamped, whether or not it was 1.
    return narrow(result);
}

int16_t DriverApiViewDriver::BrontelUSB_GetCoefficients(MultichannelCoefficients& record)
{
    BrontelUSBCoefficientsRecord read{};
    const int32_t result = callExport<int32_t>("BrontelUSB_GetCoefficients", 0, &read);
    if (result == 1) {
        // The row count comes from the caller's record, so read.wavelength must have at least that
        // many rows; each row is copied whole.
        for (size_t k = 0; k < record.wavelength.size(); ++k)
            std::copy(std::begin(read.wavelength[k]), std::end(read.wavelength[k]),
                      record.wavelength[k].begin());
        // The converter keeps the mask of its channels in the record's low byte.
        record.channelMask = static_cast<uint16_t>(read.count & 0xFF);
    }
    return narrow(result);
}

int16_t DriverApiViewDriver::Pavik_SetMavrinModulation(int32_t modulation)
{
    return m_driver.Pavik_SetMavrinModulation(modulation);
}

void MainFrameViewFrame::setScriptEvents(NewSpectraReady newSpectraReady,
                                         TimeAcquisition timeAcquisition,
                                         SpectrometerConfigChanged configChanged,
                                         Keystroke keystroke)
{
    // Each callback replaces the one set before; passing nullptr for the two optional ones stops
    // those events.
    m_newSpectraReady = std::move(newSpectraReady);
    m_timeAcquisition = std::move(timeAcquisition);
    m_configChanged = std::move(configChanged);
    m_keystroke = std::move(keystroke);
}

void MainFrameViewFrame::fireKeystroke(int32_t keyCode, int32_t flags,
                                       const std::string& windowName)
{
    // An unset callback drops the event silently; each fire method below does the same.
    if (m_keystroke)
        m_keystroke(keyCode, flags, windowName);
}

void MainFrameViewFrame::fireSpectrometerConfigChanged(const std::string& windowName)
{
    if (m_configChanged)
        m_configChanged(windowName);
}

void DriverApiViewDriver::VYK_EnableMultichannelSpectra(uint16_t rotation)
{
    m_driver.VYK_EnableMultichannelSpectra(rotation);
}

void MainFrameViewFrame::SetLastDarkFilename(const std::string& name)
{
    m_mainFrame.activeConfiguration().SetLastDarkFilename(name);
}

void MainFrameViewFrame::SetLastReferenceFilename(const std::string& name)
{
    m_mainFrame.activeConfiguration().SetLastReferenceFilename(name);
}

std::string MainFrameViewFrame::lastDarkFilename()
{
    return m_mainFrame.activeConfiguration().lastDarkFilename();
}

std::string MainFrameViewFrame::lastReferenceFilename()
{
    return m_mainFrame.activeConfiguration().lastReferenceFilename();
}

uint16_t MainFrameViewFrame::adcType()
{
    // Read from the main frame's driver cache rather than asked of the driver.
    return m_mainFrame.driverCache().adcType;
}

void MainFrameViewFrame::OnKickStart()
{
    m_mainFrame.OnKickStart();
}

void MainFrameViewFrame::logException(const std::string& description, const char* file, int line)
{
    // Without an error log the exception is dropped; logMessage behaves the same way.
    if (CErrorLog* log = m_mainFrame.errorLog())
        log->LogException(description.c_str(), file, line);
}

void MainFrameViewFrame::logMessage(const std::string& text)
{
    if (CErrorLog* log = m_mainFrame.errorLog())
        log->LogMessage(text);
}

void MainFrameViewFrame::fireNewSpectraReady(const std::string& windowName, int16_t channels)
{
    if (m_newSpectraReady)
        m_newSpectraReady(windowName, channels);
}

void MainFrameViewFrame::fireTimeAcquisition(const std::string& windowName, double timeStamp)
{
    if (m_timeAcquisition)
        m_timeAcquisition(windowName, timeStamp);
}

std::string MainFrameViewFrame::activeConfigurationFamily()
{
    // The configuration's name is what the view gets as its family.
    return m_mainFrame.activeConfiguration().name();
}

int MainFrameViewFrame::activeConfigurationGatedMode()
{
    return m_mainFrame.activeConfiguration().GetInGatedMode();
}

uint16_t MainFrameViewFrame::activeConfigurationLowerIntegrationLimit()
{
    return m_mainFrame.activeConfiguration().GetLowerIntegrationTimeLimit();
}

void MainFrameViewFrame::returnViewChanges()
{
    // The view writes one preference: the saturation warning's check box.
    if (m_preferences && m_warningHandedOut >= 0 &&
        m_viewPreferences.ScopeModeSaturatedWarning != m_warningHandedOut) {
        // Runs only after viewPreferences has handed out a value (m_warningHandedOut starts at -1)
        // and only when a view has changed it since then, so an untouched copy never overwrites
        // the main frame's preference. Recording the written value keeps the same change from
        // being written twice.
        m_preferences->ScopeModeSaturatedWarning =
            static_cast<uint32_t>(m_viewPreferences.ScopeModeSaturatedWarning);
        m_warningHandedOut = m_viewPreferences.ScopeModeSaturatedWarning;
    }
}

SpectrumViewPreferences& MainFrameViewFrame::viewPreferences()
{
    // Without main frame preferences the views get the local copy as it stands, and their changes
    // stay in it.
    if (!m_preferences)
        return m_viewPreferences;
    // Pending view changes go back first; re-reading before that would overwrite the view's check
    // box with the main frame's old value.
    returnViewChanges();
    MainFramePreferences& p = *m_preferences;
    m_viewPreferences.ScopeModeSaturatedWarning = static_cast<int>(p.ScopeModeSaturatedWarning);
    m_viewPreferences.RememberGraphScale = static_cast<int>(p.RememberGraphScale);
    m_viewPreferences.StoreDarkReference = static_cast<int>(p.StoreDarkReference);
    m_viewPreferences.TransmissionModeLabel = p.TransmissionModeLabel;
    m_viewPreferences.TurnOffLightWhenClosingWindow =
        static_cast<int>(p.TurnOffLightWhenClosingWindow);
    // The sounds in the order of "Preferences\\Sound" that the main frame keeps.
    m_viewPreferences.ScopeModeSaturatedSound = p.sounds[4];
    m_viewPreferences.StoreDarkSound = p.sounds[6];
    m_viewPreferences.StoreReferenceSound = p.sounds[7];
    m_viewPreferences.PrintBWOnly = static_cast<int>(p.PrintBWOnly);
    m_viewPreferences.CopyIncludeHeader = static_cast<int>(p.CopyIncludeHeader);
    m_viewPreferences.CopyToolbarButtonFunction = static_cast<int>(p.CopyToolbarButtonFunction);
    m_viewPreferences.AlwaysSaveDisplaySettings = static_cast<int>(p.AlwaysSaveDisplaySettings);
    m_viewPreferences.AlwaysSaveTimeParameters = static_cast<int>(p.AlwaysSaveTimeParameters);
    m_viewPreferences.OverlayClearWarning = static_cast<int>(p.OverlayClearWarning);
    m_viewPreferences.OpenOverlayAnnotation = static_cast<int>(p.OpenOverlayAnnotation);
    m_viewPreferences.ManufacturingExtensionsEnabled =
        static_cast<int>(p.ManufacturingExtensionsEnabled);
    m_viewPreferences.DefaultFileFormat = static_cast<int>(p.DefaultFileFormat);
    m_viewPreferences.SaveFilesForSelected = static_cast<int>(p.SaveFilesForSelected);
    m_viewPreferences.AlwaysSaveDark = static_cast<int>(p.AlwaysSaveDark);
    m_viewPreferences.AlwaysSaveReference = static_cast<int>(p.AlwaysSaveReference);
    m_viewPreferences.AlwaysSaveSample = static_cast<int>(p.AlwaysSaveSample);
    m_viewPreferences.AlwaysSaveExperiment = static_cast<int>(p.AlwaysSaveExperiment);
    // Indices 0 to 3 are the save sounds and 4, 6 and 7 the scope and store sounds; index 5 is not
    // handed to the views.
    m_viewPreferences.SaveDarkSound = p.sounds[0];
    m_viewPreferences.SaveReferenceSound = p.sounds[1];
    m_viewPreferences.SaveDataSound = p.sounds[2];
    m_viewPreferences.SaveExperimentSound = p.sounds[3];
    // This is the baseline against which returnViewChanges detects a view's edit.
    m_warningHandedOut = m_viewPreferences.ScopeModeSaturatedWarning;
    return m_viewPreferences;
}

SpectrumPreferences& MainFrameViewFrame::preferences()
{
    return m_documentFrame.preferences();
}

int MainFrameViewFrame::VerifyCommand(int menuVerify)
{
    return m_mainFrame.VerifyCommand(menuVerify);
}

void MainFrameViewFrame::StartNextScan()
{
    m_mainFrame.StartNextScan();
}

void MainFrameViewFrame::SuspendAndStartNextScan()
{
    m_mainFrame.SuspendAndStartNextScan();
}

void MainFrameViewFrame::clearScanPending(uint32_t window)
{
    // View changes go back before the main frame handles the scan message, so it sees the current
    // preference.
    returnViewChanges();
    m_mainFrame.scanMessageHandled(window);
}

bool MainFrameViewFrame::startNextScanEarly(uint32_t window)
{
    return m_mainFrame.StartNextScanEarly(window);
}

void MainFrameViewFrame::scanHandling(uint32_t window, bool begins)
{
    m_mainFrame.scanHandling(window, begins);
}

void MainFrameViewFrame::scanFailed(uint32_t window, unsigned message)
{
    m_mainFrame.scanFailed(window, message);
}

bool MainFrameViewFrame::scanGivenUp(uint32_t window)
{
    return m_mainFrame.scanGivenUp(window);
}

bool MainFrameViewFrame::scanTookCurrentValues(const RegistrationRecord& record)
{
    return m_mainFrame.lastScanTookValues(record);
}

void MainFrameViewFrame::setAcquisitionHalted(int value)
{
    // The value is passed through as given; resumeAcquisition below makes the same call with 0.
    m_mainFrame.SetAcquisitionSuspended(value);
}

void MainFrameViewFrame::timeRunNeedsScans()
{
    m_mainFrame.timeRunNeedsScans();
}

std::string MainFrameViewFrame::scanWaitReason(uint32_t window)
{
    return m_mainFrame.scanWaitReason(window);
}

void MainFrameViewFrame::showStatusText(const std::string& text)
{
    m_mainFrame.showStatusText(text);
}

void MainFrameViewFrame::resumeAcquisition()
{
    m_mainFrame.SetAcquisitionSuspended(0);
}

uint32_t MainFrameViewFrame::instanceKey()
{
    return m_mainFrame.instanceKey();
}

uint32_t MainFrameViewFrame::tickCountMs()
{
    using namespace std::chrono;
    // steady_clock milliseconds are truncated to 32 bits, so the count wraps after 2^32 ms (about
    // 49.7 days); compare two readings by unsigned subtraction.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
