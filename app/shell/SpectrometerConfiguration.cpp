/*
 * Holds a spectrometer configuration: the hardware choice, per-channel wavelength calibration, NL
 * and SL correction settings, display range and reference settings, kept in a profile-style file
 * through CINIFileSupport. The constructor and Load bind a store to a file name and call read.
 * read fills the fields, derives the reference pixels and may open the driver's hardware dialog
 * through setUpHardware. WriteSpectrometerConfiguration writes everything back as one batch.
 * Setters that affect the driver push the whole configuration through ApplyToDriver when
 * auto-apply is 1. s_notedView is shared by every instance and decides whether USB serial changes
 * also reach the main frame.
 */
#include "app/shell/SpectrometerConfiguration.h"

#include "app/shell/INIFileSupport.h"
#include "app/shell/NumberText.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The spectrum view handed to the most recently made configuration; the USB steps use it to
// reach the main frame. A window handle, so a view that closed is simply no window.
uint32_t s_notedView = 0;

// Pairs a file spelling with its numeric code. The tables are searched linearly in both
// directions, so the first match wins.
struct NamedCode
{
    const char* name;
    uint16_t code;
};

// Any name not found here reads as 0x200. A code not found here is saved without a
// SpectrometerType key.
const NamedCode kSpectrometerTypes[] = {
    {"Gavrel", 0x000}, {"IstrelBT", 0x100}, {"Istrel", 0x200},
    {"Lemmik", 0x300}, {"Wessor", 0x400},   {"Velko", 0x500},
    {"Jolvar", 0x600}, {"Ulmar", 0x700},    {"PellarSPEC", 0xFD00},
};

// Names read; "Kaldris" and "SERIALUSB" are older spellings of the serial converter.
const NamedCode kAdcTypesRead[] = {
    {"Dovrin", 0},        {"DAQ700", 1},  {"Brontel", 2},   {"SERIALADC", 8},  {"Kaldris", 8},
    {"SERIALUSB", 8},     {"Pavik", 4},   {"CadrelPCI", 6}, {"BrontelUSB", 7}, {"Solvi", 9},
    {"Fornic-PC104", 10}, {"Xandel", 11}, {"Trevan", 12},   {"SolviPLUS", 13}, {"UlmarADC", 14},
    {"PavikPLUS", 15},    {"Quarn", 16},  {"Pellar", 253},  {"NONE", 255},
};

const char* const kGeneral = "General";

// Every per-channel getter and setter checks its index with this. An out-of-range channel reads as
// zero, and a write to one is dropped.
bool validChannel(int channel)
{
    return channel >= 0 && channel < CSpectrometerConfiguration::kChannels;
}

// Cuts a text to at most maxBytes without splitting a UTF-8 character.
std::string cutText(const std::string& text, std::size_t maxBytes)
{
    // Text already within the limit is returned as it is.
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before the start of a
    // character. Example: "aé" is 61 C3 A9. Cut to 2 bytes, text[2] is A9, a continuation byte, so
    // end drops to 1 and only "a" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string channelSection(int channel)
{
    // Example: channel 2 uses the section Channel2.
    return app::text::formatC("Channel%d", channel);
}

} // namespace

CSpectrometerConfiguration::CSpectrometerConfiguration(const std::string& fileName,
                                                       uint32_t viewWindow,
                                                       SpectrometerConfigurationHost& host)
    : m_host(host), m_fileName(fileName), m_withoutFile(isUnchosenName(fileName))
{
    // Recorded before reading, because read calls selectUsbSerialInDriver, which checks this
    // handle.
    s_notedView = viewWindow;
    m_store = storeFor(m_fileName);
    // Each record must exist before read, which dereferences every one of them.
    for (auto& record : m_reference)
        record = std::make_unique<ReferenceRecord>();
    // The first read takes the whole file, whatever the manufacturing preference says.
    read(0);
}

// Nothing is saved when the manufacturing extensions return 2, when running without hardware, or
// when no file is chosen.
CSpectrometerConfiguration::~CSpectrometerConfiguration()
{
    // A failure is noted in the diagnostic log by the store; nobody is left to tell.
    if (m_host.manufacturingExtensionsEnabled() != 2 && !m_host.runsWithoutHardware() &&
        !m_withoutFile)
        (void)WriteSpectrometerConfiguration();
}

bool CSpectrometerConfiguration::isUnchosenName(const std::string& fileName)
{
    // An empty name and kUnchosenName both count as no file.
    return fileName.empty() || fileName == kUnchosenName;
}

std::unique_ptr<CINIFileSupport> CSpectrometerConfiguration::storeFor(const std::string& fileName)
{
    // No file chosen yet reads the defaults: an empty name would make the store complain in a
    // box at every start instead.
    return std::make_unique<CINIFileSupport>(fileName.empty() ? kUnchosenName : fileName.c_str(),
                                             0);
}

// Rebinds to the new file and rereads it with the current manufacturing setting. Nothing is saved
// to the previous file first.
void CSpectrometerConfiguration::Load(const std::string& fileName)
{
    m_fileName = fileName;
    m_withoutFile = isUnchosenName(fileName);
    m_store = storeFor(m_fileName);
    ReadSpectrometerConfiguration();
}

// Reads Initialized through a temporary store, so it can be asked before Load without changing
// this object.
bool CSpectrometerConfiguration::LoadAsksForHardware(const std::string& fileName)
{
    // As read() and setUpHardware() decide: the manufacturing extensions take any file as set
    // up, and without a file chosen nothing is asked.
    return !isUnchosenName(fileName) && m_host.manufacturingExtensionsEnabled() != 2 &&
           storeFor(fileName)->GetUShortDefault(kGeneral, "Initialized", 0) == 0;
}

// Writes to the new file while holding on to the previous name and store, so a failure restores
// both. error receives the store's errno on failure.
bool CSpectrometerConfiguration::SaveAs(const std::string& fileName, int* error)
{
    std::string previousName = std::exchange(m_fileName, fileName);
    std::unique_ptr<CINIFileSupport> previousStore =
        std::exchange(m_store, std::make_unique<CINIFileSupport>(m_fileName.c_str(), 0));
    if (WriteSpectrometerConfiguration(error)) {
        // m_withoutFile changes only on success. Saving under an unchosen name leaves the object
        // without a file.
        m_withoutFile = isUnchosenName(m_fileName);
        return true;
    }
    // Nothing was stored there: the configuration stays bound to its own file, so that what
    // changes later is still written back to it.
    m_fileName = std::move(previousName);
    m_store = std::move(previousStore);
    return false;
}

void CSpectrometerConfiguration::ReadSpectrometerConfiguration()
{
    read(m_host.manufacturingExtensionsEnabled());
}

// With the argument 2, the General hardware fields keep their current values, the configuration
// counts as set up, and the threshold comes from the driver. Any other value reads all of these
// from the file.
void CSpectrometerConfiguration::read(int manufacturingExtensions)
{
    CINIFileSupport& store = *m_store;
    DriverApi& driver = m_host.driver();

    // A missing or unknown name falls back to 0x200, the code of the default "Istrel".
    m_spectrometerType =
        spectrometerTypeFromName(store.GetStringDefault(kGeneral, "SpectrometerType", "Istrel"));

    if (manufacturingExtensions == 2) {
        m_initialized = 1;
        m_scopeModeSaturationThreshold = driver.VYK_GetMaximumScopeModeIntensity();
    } else {
        m_adcType = adcTypeFromName(store.GetStringDefault(kGeneral, "ADCType", "NONE"));
        // Text fields are cut to the same byte limits their setters use: 29, 29 and 31.
        m_serialNumber = cutText(store.GetStringDefault(kGeneral, "SerialNumber", "Unknown"), 29);
        m_spectrometerSubType =
            cutText(store.GetStringDefault(kGeneral, "SpectrometerSubType", "NONE"), 29);
        m_irq = store.GetUShortDefault(kGeneral, "IRQ", 7);
        m_baseAddress = store.GetUShortDefault(kGeneral, "BaseAddress", 768);
        m_serialPort = store.GetUShortDefault(kGeneral, "SerialPort", 0);
        m_channelRotation = store.GetUShortDefault(kGeneral, "BrontelRotation", 0);
        m_serialPortResolution = store.GetUShortDefault(kGeneral, "SerialPortResolution", 1);
        m_pciCardId = store.GetUShortDefault(kGeneral, "PCICardID", 0);
        m_initialized = store.GetUShortDefault(kGeneral, "Initialized", 0);
        m_displayLimitedRange = store.GetUIntDefault(kGeneral, "DisplayLimitedRange", 0);
        m_lemmikOffset = store.GetDoubleDefault(kGeneral, "LemmikOffset", 0.0);
        m_kaldrisCompression = store.GetUIntDefault(kGeneral, "KaldrisCompression", 0);
        m_serialPortBaudRate = store.GetUShortDefault(kGeneral, "SerialPortBaudRate", 6);
        m_usbSerialNumber = cutText(store.GetStringDefault(kGeneral, "USBSerialNumber", ""), 31);
        m_scopeModeSaturationThreshold =
            store.GetDoubleDefault(kGeneral, "ScopeModeSaturationThreshold", 14.0);
        // 14.0 is the default: take the full-scale count of the connected A/D converter.
        if (m_scopeModeSaturationThreshold == 14.0)
            m_scopeModeSaturationThreshold = driver.VYK_GetMaximumScopeModeIntensity();
        // Hands the serial just read to the driver before any hardware dialog or push uses it.
        selectUsbSerialInDriver();
    }

    // Within a channel, the calibration is read before DisplayStart and DisplayEnd. A zero in
    // either is replaced by the wavelength of the first or last pixel, computed from these
    // coefficients and the spectrometer type read above. Example with the defaults and 2048
    // pixels: DisplayStart becomes 350 and DisplayEnd about 1289.7.
    for (int c = 0; c < kChannels; ++c) {
        const std::string section = channelSection(c);
        const char* s = section.c_str();
        m_wlFirst[c] = store.GetFloatDefault(s, "WLFirst", 0.5f);
        m_wlSecond[c] = store.GetFloatDefault(s, "WLSecond", -2.0e-5f);
        m_wlThird[c] = store.GetFloatDefault(s, "WLThird", 0.0f);
        m_wlIntercept[c] = store.GetFloatDefault(s, "WLIntercept", 350.0f);
        m_nlEnabled[c] = store.GetShortDefault(s, "NLEnabled", 0);
        m_slEnabled[c] = store.GetShortDefault(s, "SLEnabled", 0);
        m_slConstant[c] = store.GetFloatDefault(s, "SLConstant", 1.0f);
        // Eight NL coefficients per channel, under the keys NLCoef0 to NLCoef7.
        for (int i = 0; i < 8; ++i) {
            const std::string key = app::text::formatC("NLCoef%d", i);
            m_nlCoef[c][i] = store.GetFloatDefault(s, key.c_str(), 0.0f);
        }
        m_channelEnabled[c] = store.GetUShortDefault(s, "ChannelEnabled", 0);
        m_displayStart[c] = store.GetFloatDefault(s, "DisplayStart", 0.0f);
        if (m_displayStart[c] == 0.0f)
            m_displayStart[c] = static_cast<float>(PixelToWavelength(c, 0));
        m_displayEnd[c] = store.GetFloatDefault(s, "DisplayEnd", 0.0f);
        if (m_displayEnd[c] == 0.0f)
            m_displayEnd[c] = static_cast<float>(GetLastPixelWavelength(c));
        m_displayStartPixel[c] = store.GetUIntDefault(s, "DisplayStartPixel", 0);
        m_displayEndPixel[c] = store.GetUIntDefault(s, "DisplayEndPixel", 2047);
        ReferenceRecord& r = *m_reference[c];
        r.ReferenceChannel = store.GetUIntDefault(s, "ReferenceChannel", 0);
        r.ReferenceType = store.GetUShortDefault(s, "ReferenceType", 0);
        r.ReferenceWavelength = store.GetFloatDefault(s, "ReferenceWavelength", 0.0f);
        r.ReferenceWavelengthPixel = store.GetUShortDefault(s, "ReferenceWavelengthPixel", 0);
        r.ReferenceBandwidthStart = store.GetFloatDefault(s, "ReferenceBandwidthStart", 0.0f);
        r.ReferenceBandwidthStartPixel =
            store.GetUShortDefault(s, "ReferenceBandwidthStartPixel", 0);
        r.ReferenceBandwidthEnd = store.GetFloatDefault(s, "ReferenceBandwidthEnd", 0.0f);
        r.ReferenceBandwidthEndPixel = store.GetUShortDefault(s, "ReferenceBandwidthEndPixel", 0);
    }

    // At least one channel is always enabled after a read: if the file enables none, channel 0 is
    // enabled.
    if (std::none_of(m_channelEnabled.begin(), m_channelEnabled.end(),
                     [](uint16_t enabled) { return enabled != 0; }))
        m_channelEnabled[0] = 1;

    // Runs only after every channel is read, because a channel may refer to one that comes later
    // in the loop.
    recomputeReferencePixels();

    // The driver's dialog is asked only when a file is chosen. Without a file, the driver's
    // current hardware is simply taken.
    if (m_initialized == 0)
        setUpHardware(!m_withoutFile);
}

// Marks the configuration set up. When askDriver is true, it first opens the driver's set-up
// dialog. Afterwards the driver's hardware becomes this object's, unless the dialog was cancelled
// without changing anything.
void CSpectrometerConfiguration::setUpHardware(bool askDriver)
{
    DriverApi& driver = m_host.driver();
    struct Hardware
    {
        uint16_t spectrometerType, adcType, irq;
        uint32_t baseAddress;
        uint16_t serialPort, pciCardId;
        bool operator==(const Hardware&) const = default;
    };
    const auto driverHardware = [&driver] {
        return Hardware{driver.VYK_GetSpectrometerType(),
                        driver.VYK_GetADCType(),
                        driver.VYK_GetIRQ(),
                        driver.VYK_GetBaseAddress(),
                        driver.VYK_GetSerialPort(),
                        driver.VYK_GetPCICardID()};
    };
    bool adopt = true;
    bool cancelled = false;
    std::optional<uint16_t> withheldAdcType;
    if (askDriver) {
        // The snapshot lets a plain Cancel be told apart from a Cancel after the dialog had
        // already applied changes.
        const Hardware before = driverHardware();
        // An earlier dialog's choice (the driver's own, at its start) is not this one's.
        (void)m_host.takeWithheldAdcType();
        // The driver shows its hardware set-up dialog; 2 is its answer to a Cancel. The
        // windows scan on while it is open, and this one's scans push it again (see
        // ApplyToDriver), which must not ask once more.
        m_settingUp = true;
        const int16_t result = driver.VYK_Config(0, 0, 0, 0);
        m_settingUp = false;
        // Without hardware the dialog hands the driver none and keeps the user's choice here.
        withheldAdcType = m_host.takeWithheldAdcType();
        cancelled = result == 2;
        // Example: a Cancel with the driver's hardware unchanged keeps this object's values. A
        // Cancel after the dialog changed the driver's ADC type still adopts the driver's values.
        // Any other answer adopts them.
        adopt = !cancelled || driverHardware() != before;
    }
    m_initialized = 1;
    if (adopt) {
        const Hardware chosen = driverHardware();
        m_spectrometerType = chosen.spectrometerType;
        // A withheld ADC type takes precedence over the one the driver reports.
        m_adcType = withheldAdcType.value_or(chosen.adcType);
        m_irq = chosen.irq;
        m_baseAddress = chosen.baseAddress;
        m_serialPort = chosen.serialPort;
        m_pciCardId = chosen.pciCardId;
    }
    // Without hardware the driver scans on none whatever the dialog did: a Cancel may leave it
    // not set up at all (a first start whose own dialog was cancelled too), and a dialog shown
    // without the program's hook may have connected what it chose.
    if (askDriver && m_host.runsWithoutHardware() &&
        (cancelled || driver.VYK_GetADCType() != GetADCType()))
        driver.VYK_ConfigEx(m_spectrometerType, GetADCType(), m_irq,
                            static_cast<uint16_t>(m_baseAddress), m_serialPort, m_pciCardId);
}

// Running without hardware always reports 255, the code of NONE, whatever the stored type. Pushes
// and displayed names use this value, while the file keeps m_adcType.
uint16_t CSpectrometerConfiguration::GetADCType() const
{
    return m_host.runsWithoutHardware() ? uint16_t{255} : m_adcType;
}

// Rotation settings are pushed and used only for ADC codes 2, 6, 7, 8 and 10.
bool CSpectrometerConfiguration::rotatesChannels(uint16_t adcType)
{
    return adcType == 2 || adcType == 6 || adcType == 7 || adcType == 8 || adcType == 10;
}

// Returns -1 when rotation is off or the ADC does not rotate. Otherwise it returns the low byte of
// the setting, capped at the last channel. Example: 0x0103 gives 3, or kChannels - 1 if that is
// smaller.
int CSpectrometerConfiguration::rotationLastChannel() const
{
    if (m_channelRotation == 0 || !rotatesChannels(GetADCType()))
        return -1;
    return std::min(m_channelRotation % 256, kChannels - 1);
}

// Reference pixels are recomputed first so the stored pixel values match the current calibrations.
// All writes go into one batch, and the result and error come from closing it.
bool CSpectrometerConfiguration::WriteSpectrometerConfiguration(int* error)
{
    recomputeReferencePixels();
    const std::string applicationVersion = m_host.applicationVersion();
    const std::string driverVersion = m_host.driverVersion();

    CINIFileSupport& store = *m_store;
    store.beginBatch();
    store.WriteString(kGeneral, "Harlune Version", applicationVersion.c_str());
    store.WriteString(kGeneral, "VYKDrv32 Version", driverVersion.c_str());
    // A type code outside the table writes no SpectrometerType key.
    if (const char* name = spectrometerTypeNameOf(m_spectrometerType))
        store.WriteString(kGeneral, "SpectrometerType", name);
    // The stored ADC type is written, not GetADCType, so a run without hardware keeps the file's
    // choice.
    store.WriteString(kGeneral, "ADCType", adcTypeNameOf(m_adcType));
    store.WriteString(kGeneral, "SerialNumber", m_serialNumber.c_str());
    store.WriteString(kGeneral, "SpectrometerSubType", m_spectrometerSubType.c_str());
    store.WriteUShort(kGeneral, "IRQ", m_irq);
    store.WriteUShort(kGeneral, "BaseAddress", m_baseAddress);
    store.WriteUShort(kGeneral, "SerialPort", m_serialPort);
    store.WriteUShort(kGeneral, "SerialPortResolution", m_serialPortResolution);
    store.WriteUShort(kGeneral, "Initialized", m_initialized);
    store.WriteUShort(kGeneral, "BrontelRotation", m_channelRotation);
    store.WriteUShort(kGeneral, "PCICardID", m_pciCardId);
    store.WriteUInt(kGeneral, "DisplayLimitedRange", m_displayLimitedRange);
    // The offset is held as a double but written as a float.
    store.WriteFloat(kGeneral, "LemmikOffset", static_cast<float>(m_lemmikOffset));
    store.WriteUInt(kGeneral, "KaldrisCompression", m_kaldrisCompression);
    store.WriteUShort(kGeneral, "SerialPortBaudRate", m_serialPortBaudRate);
    store.WriteString(kGeneral, "USBSerialNumber", m_usbSerialNumber.c_str());
    store.WriteDouble(kGeneral, "ScopeModeSaturationThreshold", m_scopeModeSaturationThreshold);

    for (int c = 0; c < kChannels; ++c) {
        const std::string section = channelSection(c);
        const char* s = section.c_str();
        store.WriteFloat(s, "WLFirst", m_wlFirst[c]);
        store.WriteFloatExp(s, "WLSecond", m_wlSecond[c]);
        store.WriteFloatExp(s, "WLThird", m_wlThird[c]);
        store.WriteFloat(s, "WLIntercept", m_wlIntercept[c]);
        store.WriteShort(s, "NLEnabled", m_nlEnabled[c]);
        store.WriteShort(s, "SLEnabled", m_slEnabled[c]);
        store.WriteFloatExp(s, "SLConstant", m_slConstant[c]);
        for (int i = 0; i < 8; ++i) {
            const std::string key = app::text::formatC("NLCoef%d", i);
            store.WriteFloatExp(s, key.c_str(), m_nlCoef[c][i]);
        }
        store.WriteUShort(s, "ChannelEnabled", m_channelEnabled[c]);
        store.WriteFloat(s, "DisplayStart", m_displayStart[c]);
        store.WriteFloat(s, "DisplayEnd", m_displayEnd[c]);
        store.WriteUInt(s, "DisplayStartPixel", m_displayStartPixel[c]);
        store.WriteUInt(s, "DisplayEndPixel", m_displayEndPixel[c]);
        const ReferenceRecord& r = *m_reference[c];
        store.WriteUInt(s, "ReferenceChannel", r.ReferenceChannel);
        store.WriteUShort(s, "ReferenceType", r.ReferenceType);
        store.WriteFloat(s, "ReferenceWavelength", r.ReferenceWavelength);
        store.WriteUShort(s, "ReferenceWavelengthPixel", r.ReferenceWavelengthPixel);
        store.WriteFloat(s, "ReferenceBandwidthStart", r.ReferenceBandwidthStart);
        store.WriteUShort(s, "ReferenceBandwidthStartPixel", r.ReferenceBandwidthStartPixel);
        store.WriteFloat(s, "ReferenceBandwidthEnd", r.ReferenceBandwidthEnd);
        store.WriteUShort(s, "ReferenceBandwidthEndPixel", r.ReferenceBandwidthEndPixel);
    }
    return store.endBatch(error);
}

// Pixels per spectrum by spectrometer type. Every code not listed, unknown ones included, gets
// 2048.
unsigned CSpectrometerConfiguration::pixelCountOfType(uint16_t spectrometerType)
{
    switch (spectrometerType) {
    case 0x400:
        return 512;
    case 0x500:
        return 256;
    case 0x600:
        return 3648;
    case 0x700:
        return 1024;
    default:
        return 2048;
    }
}

unsigned CSpectrometerConfiguration::GetPixelCount() const
{
    return pixelCountOfType(m_spectrometerType);
}

// Evaluates the cubic intercept + first·p + second·p² + third·p³, with the pixel clamped to the
// sensor. Example with the defaults (350, 0.5, -2e-5, 0): pixel 100 gives 350 + 50 - 0.2 = 399.8.
// Pixel -5 is taken as 0, and an invalid channel gives 0.0.
double CSpectrometerConfiguration::PixelToWavelength(int channel, int pixel) const
{
    if (!validChannel(channel))
        return 0.0;
    const int last = static_cast<int>(GetPixelCount()) - 1;
    const double p = std::clamp(pixel, 0, last);
    return static_cast<double>(m_wlIntercept[channel]) +
           static_cast<double>(m_wlFirst[channel]) * p +
           static_cast<double>(m_wlSecond[channel]) * p * p +
           static_cast<double>(m_wlThird[channel]) * p * p * p;
}

double CSpectrometerConfiguration::GetLastPixelWavelength(int channel) const
{
    return PixelToWavelength(channel, static_cast<int>(GetPixelCount()) - 1);
}

float CSpectrometerConfiguration::GetWLIntercept(int channel) const
{
    return validChannel(channel) ? m_wlIntercept[channel] : 0.0f;
}

// wavelengths must hold GetPixelCount() entries. Nothing is written for an invalid channel or a
// null buffer.
void CSpectrometerConfiguration::FillWavelengthsFloat(int channel, float* wavelengths) const
{
    if (!validChannel(channel) || wavelengths == nullptr)
        return;
    const int count = static_cast<int>(GetPixelCount());
    for (int p = 0; p < count; ++p)
        wavelengths[p] = static_cast<float>(PixelToWavelength(channel, p));
}

// Same as FillWavelengthsFloat, but without the narrowing to float.
void CSpectrometerConfiguration::FillWavelengths(int channel, double* wavelengths) const
{
    if (!validChannel(channel) || wavelengths == nullptr)
        return;
    const int count = static_cast<int>(GetPixelCount());
    for (int p = 0; p < count; ++p)
        wavelengths[p] = PixelToWavelength(channel, p);
}

// Scans for the first pixel whose wavelength reaches the target and returns the pixel before it. A
// target at or below pixel 0 gives 0, and one beyond the last pixel gives count - 1. Example with
// the defaults and a target of 400: λ(100) = 399.8 is below it and λ(101) ≈ 400.3 is not, so the
// scan stops at 101 and returns 100.
uint16_t CSpectrometerConfiguration::WavelengthToPixel(int channel, double wavelength) const
{
    if (!validChannel(channel))
        return 0;
    if (PixelToWavelength(channel, 0) >= wavelength)
        return 0;
    const int count = static_cast<int>(GetPixelCount());
    int p = 1;
    while (p < count && PixelToWavelength(channel, p) < wavelength)
        ++p;
    return static_cast<uint16_t>(p - 1);
}

// Rederives the stored reference pixels of each channel from its wavelengths. Type 1 holds one
// wavelength, type 3 the two ends of a band, and type 2 a full map from this channel's pixels to
// the reference channel's. Other types are left as they are.
void CSpectrometerConfiguration::recomputeReferencePixels()
{
    const int count = static_cast<int>(GetPixelCount());
    for (int c = 0; c < kChannels; ++c) {
        ReferenceRecord& r = *m_reference[c];
        // Only the low 16 bits of ReferenceChannel select the channel. For types 1 and 3, an
        // invalid channel makes WavelengthToPixel give 0.
        const int referenceChannel = static_cast<int>(r.ReferenceChannel & 0xFFFF);
        switch (r.ReferenceType) {
        case 1:
            r.ReferenceWavelengthPixel = WavelengthToPixel(referenceChannel, r.ReferenceWavelength);
            break;
        case 3:
            r.ReferenceBandwidthStartPixel =
                WavelengthToPixel(referenceChannel, r.ReferenceBandwidthStart);
            r.ReferenceBandwidthEndPixel =
                WavelengthToPixel(referenceChannel, r.ReferenceBandwidthEnd);
            break;
        case 2: {
            // A map against an invalid channel is all zeros.
            if (!validChannel(referenceChannel)) {
                r.pixelMap.fill(0);
                break;
            }
            // One walk over both calibrations when both rise with the pixel: the pixel found
            // for a wavelength then never moves back. Otherwise a search per pixel. Both give
            // the pixel WavelengthToPixel gives.
            std::vector<double> own(count);
            std::vector<double> reference(count);
            for (int p = 0; p < count; ++p) {
                own[p] = PixelToWavelength(c, p);
                reference[p] = PixelToWavelength(referenceChannel, p);
            }
            const bool rising = std::is_sorted(own.begin(), own.end()) &&
                                std::is_sorted(reference.begin(), reference.end());
            if (!rising) {
                for (int p = 0; p < count; ++p)
                    r.pixelMap[p] = WavelengthToPixel(referenceChannel, own[p]);
                break;
            }
            // q carries over from one pixel to the next. Because own rises, the first reference
            // pixel at or beyond w never moves back. Example: reference 400, 401, 402 and own
            // 400.5, 401.5. For p=0, q stays at 1 and the map gets 0. For p=1, q moves to 2 and
            // the map gets 1.
            int q = 1;
            for (int p = 0; p < count; ++p) {
                const double w = own[p];
                if (reference[0] >= w) {
                    r.pixelMap[p] = 0;
                    continue;
                }
                while (q < count && reference[q] < w)
                    ++q;
                r.pixelMap[p] = static_cast<uint16_t>(q - 1);
            }
            break;
        }
        default:
            break;
        }
    }
}

// coefficients holds four values: the intercept, then the first-, second- and third-order terms.
// Reference pixels are not recomputed here; that happens at the next write or reference change.
void CSpectrometerConfiguration::SetWavelengthCoefs(int channel, const float* coefficients)
{
    if (!validChannel(channel) || coefficients == nullptr)
        return;
    m_wlIntercept[channel] = coefficients[0];
    m_wlFirst[channel] = coefficients[1];
    m_wlSecond[channel] = coefficients[2];
    m_wlThird[channel] = coefficients[3];
    pushIfAutoApply();
}

void CSpectrometerConfiguration::GetWavelengthCoefs(int channel, float* coefficients) const
{
    if (!validChannel(channel) || coefficients == nullptr)
        return;
    coefficients[0] = m_wlIntercept[channel];
    coefficients[1] = m_wlFirst[channel];
    coefficients[2] = m_wlSecond[channel];
    coefficients[3] = m_wlThird[channel];
}

// Only the value 1 pushes, and each push resends the whole configuration, not just the field that
// changed.
void CSpectrometerConfiguration::pushIfAutoApply()
{
    if (m_autoApply == 1)
        ApplyToDriver();
}

void CSpectrometerConfiguration::SetInitialized(uint32_t value)
{
    m_initialized = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetNLEnabled(int channel, int16_t value)
{
    if (!validChannel(channel))
        return;
    m_nlEnabled[channel] = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSLEnabled(int channel, int16_t value)
{
    if (!validChannel(channel))
        return;
    m_slEnabled[channel] = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetNLCoefs(int channel, const float* coefficients)
{
    if (!validChannel(channel) || coefficients == nullptr)
        return;
    // Takes exactly eight values.
    std::copy_n(coefficients, 8, m_nlCoef[channel].begin());
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSLConstant(int channel, float value)
{
    if (!validChannel(channel))
        return;
    m_slConstant[channel] = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSerialNumber(const std::string& text)
{
    m_serialNumber = cutText(text, 29);
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSpectrometerSubType(const std::string& text)
{
    m_spectrometerSubType = cutText(text, 29);
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSpectrometerType(uint16_t value)
{
    m_spectrometerType = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetADCType(uint16_t value)
{
    m_adcType = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSerialPort(uint16_t value)
{
    m_serialPort = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetIRQ(uint16_t value)
{
    m_irq = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetBaseAddress(uint32_t value)
{
    m_baseAddress = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSerialPortResolution(uint16_t value)
{
    m_serialPortResolution = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetChannelRotation(uint16_t value)
{
    m_channelRotation = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetKaldrisCompression(uint32_t value)
{
    m_kaldrisCompression = value;
    pushIfAutoApply();
}

void CSpectrometerConfiguration::SetSerialPortBaudRate(uint16_t value)
{
    m_serialPortBaudRate = value;
    pushIfAutoApply();
}

// The cut serial goes to the driver at once, and to the main frame while the noted view has a
// window, whether or not auto-apply is on.
void CSpectrometerConfiguration::SetUSBSerialNumber(const std::string& text)
{
    m_usbSerialNumber = cutText(text, 31);
    m_host.driver().VYK_SetCurrentUSBSerialNumber(m_usbSerialNumber);
    if (m_host.viewHasWindow(s_notedView))
        m_host.setMainFrameUsbSerial(m_usbSerialNumber);
    pushIfAutoApply();
}

int16_t CSpectrometerConfiguration::GetNLEnabled(int channel) const
{
    return validChannel(channel) ? m_nlEnabled[channel] : 0;
}

int16_t CSpectrometerConfiguration::GetSLEnabled(int channel) const
{
    return validChannel(channel) ? m_slEnabled[channel] : 0;
}

void CSpectrometerConfiguration::GetNLCoefs(int channel, float* coefficients) const
{
    if (validChannel(channel) && coefficients != nullptr)
        std::copy(m_nlCoef[channel].begin(), m_nlCoef[channel].end(), coefficients);
}

float CSpectrometerConfiguration::GetSLConstant(int channel) const
{
    return validChannel(channel) ? m_slConstant[channel] : 0.0f;
}

// Neither this setter nor the ones after it, through SetReferenceBandwidthEnd, push to the driver.
// Nothing here keeps one channel enabled the way read does.
void CSpectrometerConfiguration::SetChannelEnabled(int channel, uint16_t value)
{
    if (validChannel(channel))
        m_channelEnabled[channel] = value;
}

void CSpectrometerConfiguration::SetDisplayLimitedRange(uint32_t value)
{
    m_displayLimitedRange = value;
}

void CSpectrometerConfiguration::SetPCICardID(uint16_t value)
{
    m_pciCardId = value;
}

void CSpectrometerConfiguration::SetLemmikOffset(double value)
{
    m_lemmikOffset = value;
}

void CSpectrometerConfiguration::SetScopeModeSaturationThreshold(double value)
{
    m_scopeModeSaturationThreshold = value;
}

void CSpectrometerConfiguration::SetDisplayStart(int channel, float wavelength)
{
    if (!validChannel(channel))
        return;
    m_displayStart[channel] = wavelength;
    // The pixel is fixed with the current calibration. A later calibration change does not move
    // it.
    m_displayStartPixel[channel] = WavelengthToPixel(channel, wavelength);
}

void CSpectrometerConfiguration::SetDisplayEnd(int channel, float wavelength)
{
    if (!validChannel(channel))
        return;
    m_displayEnd[channel] = wavelength;
    m_displayEndPixel[channel] = WavelengthToPixel(channel, wavelength);
}

void CSpectrometerConfiguration::SetReferenceChannel(int channel, uint32_t value)
{
    if (!validChannel(channel))
        return;
    m_reference[channel]->ReferenceChannel = value;
    // Each reference setter rederives the pixels of all channels.
    recomputeReferencePixels();
}

void CSpectrometerConfiguration::SetReferenceType(int channel, uint16_t value)
{
    if (!validChannel(channel))
        return;
    m_reference[channel]->ReferenceType = value;
    recomputeReferencePixels();
}

void CSpectrometerConfiguration::SetReferenceWavelength(int channel, float value)
{
    if (!validChannel(channel))
        return;
    m_reference[channel]->ReferenceWavelength = value;
    recomputeReferencePixels();
}

void CSpectrometerConfiguration::SetReferenceBandwidthStart(int channel, float value)
{
    if (!validChannel(channel))
        return;
    m_reference[channel]->ReferenceBandwidthStart = value;
    recomputeReferencePixels();
}

void CSpectrometerConfiguration::SetReferenceBandwidthEnd(int channel, float value)
{
    if (!validChannel(channel))
        return;
    m_reference[channel]->ReferenceBandwidthEnd = value;
    recomputeReferencePixels();
}

uint16_t CSpectrometerConfiguration::GetChannelEnabled(int channel) const
{
    return validChannel(channel) ? m_channelEnabled[channel] : 0;
}

float CSpectrometerConfiguration::GetDisplayStart(int channel) const
{
    return validChannel(channel) ? m_displayStart[channel] : 0.0f;
}

float CSpectrometerConfiguration::GetDisplayEnd(int channel) const
{
    return validChannel(channel) ? m_displayEnd[channel] : 0.0f;
}

uint32_t CSpectrometerConfiguration::GetDisplayStartPixel(int channel) const
{
    return validChannel(channel) ? m_displayStartPixel[channel] : 0;
}

uint32_t CSpectrometerConfiguration::GetDisplayEndPixel(int channel) const
{
    return validChannel(channel) ? m_displayEndPixel[channel] : 0;
}

uint32_t CSpectrometerConfiguration::GetReferenceChannel(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceChannel : 0;
}

uint16_t CSpectrometerConfiguration::GetReferenceType(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceType : 0;
}

float CSpectrometerConfiguration::GetReferenceWavelength(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceWavelength : 0.0f;
}

float CSpectrometerConfiguration::GetReferenceBandwidthStart(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceBandwidthStart : 0.0f;
}

float CSpectrometerConfiguration::GetReferenceBandwidthEnd(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceBandwidthEnd : 0.0f;
}

uint16_t CSpectrometerConfiguration::GetReferenceWavelengthPixel(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceWavelengthPixel : 0;
}

uint16_t CSpectrometerConfiguration::GetReferenceBandwidthStartPixel(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceBandwidthStartPixel : 0;
}

uint16_t CSpectrometerConfiguration::GetReferenceBandwidthEndPixel(int channel) const
{
    return validChannel(channel) ? m_reference[channel]->ReferenceBandwidthEndPixel : 0;
}

void CSpectrometerConfiguration::GetReferencePixelMap(int channel, uint16_t* map) const
{
    if (!validChannel(channel) || map == nullptr)
        return;
    const auto& source = m_reference[channel]->pixelMap;
    // map must hold GetPixelCount() entries. Only reference type 2 fills this map (see
    // recomputeReferencePixels).
    std::copy_n(source.begin(), GetPixelCount(), map);
}

void CSpectrometerConfiguration::selectUsbSerialInDriver()
{
    m_host.driver().VYK_SetCurrentUSBSerialNumber(m_usbSerialNumber);
    // The main frame is told only while the noted view still has a window.
    if (m_host.viewHasWindow(s_notedView))
        m_host.setMainFrameUsbSerial(m_usbSerialNumber);
}

// Pushes the corrections of every channel first, then the hardware, then the settings that apply
// only to some ADC types. Every ADC decision uses GetADCType, so a run without hardware sends 255.
void CSpectrometerConfiguration::ApplyToDriver()
{
    DriverApi& driver = m_host.driver();
    for (int c = 0; c < kChannels; ++c) {
        const auto channel = static_cast<int16_t>(c);
        driver.VYK_EnableSLCorrection(channel, m_slEnabled[c]);
        driver.VYK_EnableNLCorrection(channel, m_nlEnabled[c]);
        driver.VYK_SetSLCoef(channel, m_slConstant[c]);
        driver.VYK_SetNLCoefs(channel, m_nlCoef[c].data());
    }

    if (m_settingUp) {
        // Its Configure Hardware dialog is open (a scan of its window comes in meanwhile):
        // the hardware is the dialog's to choose, and nothing is pushed over it.
    } else if (m_initialized == 0) {
        // A configuration not yet set up opens the hardware dialog here instead of pushing.
        setUpHardware(true);
    } else if (!(m_spectrometerType == 0 && GetADCType() == 0 && m_irq == 0 &&
                 m_baseAddress == 0)) {
        // Nothing is sent when type, ADC, IRQ and base address are all zero. The base address is
        // sent as its low 16 bits.
        driver.VYK_ConfigEx(m_spectrometerType, GetADCType(), m_irq,
                            static_cast<uint16_t>(m_baseAddress), m_serialPort, m_pciCardId);
    }

    const uint16_t adcType = GetADCType();
    // Code 8, the serial converter, takes its baud rate, compression and pixel resolution.
    if (adcType == 8) {
        driver.VYK_SetKaldrisBaudRate(m_serialPortBaudRate);
        driver.VYK_SetKaldrisCompressedMode(static_cast<uint16_t>(m_kaldrisCompression));
        driver.VYK_SetKaldrisPixelResolution(m_serialPortResolution);
    }

    if (rotatesChannels(adcType)) {
        // A rotation of 0 turns multichannel spectra off. Any other value is passed as it is.
        if (m_channelRotation == 0)
            driver.VYK_DisableMultichannelSpectra();
        else
            driver.VYK_EnableMultichannelSpectra(m_channelRotation);
    }

    switch (adcType) {
    case 4:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 253:
        // For these ADC codes, the serial is sent only when the driver's differs, while the last
        // USB scan is marked invalid in every case.
        if (driver.VYK_GetCurrentUSBSerialNumber() != m_usbSerialNumber) {
            driver.VYK_SetCurrentUSBSerialNumber(m_usbSerialNumber);
            if (m_host.viewHasWindow(s_notedView))
                m_host.setMainFrameUsbSerial(m_usbSerialNumber);
        }
        driver.VYK_SetLastUSBScanValid(0);
        break;
    default:
        break;
    }
}

uint16_t CSpectrometerConfiguration::spectrometerTypeFromName(const std::string& name)
{
    for (const NamedCode& entry : kSpectrometerTypes)
        if (name == entry.name)
            return entry.code;
    // Unknown names read as 0x200, the same code as the default "Istrel".
    return 0x200;
}

uint16_t CSpectrometerConfiguration::adcTypeFromName(const std::string& name)
{
    for (const NamedCode& entry : kAdcTypesRead)
        if (name == entry.name)
            return entry.code;
    // Unknown names read as 255, the code of NONE.
    return 255;
}

const char* CSpectrometerConfiguration::spectrometerTypeNameOf(uint16_t code)
{
    for (const NamedCode& entry : kSpectrometerTypes)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

const char* CSpectrometerConfiguration::adcTypeNameOf(uint16_t code)
{
    // Codes 3, 5 and 8 are all written as SERIALADC, so all three read back as 8. Other codes take
    // the first matching name, and unknown codes are written as NONE.
    if (code == 3 || code == 5 || code == 8)
        return "SERIALADC";
    for (const NamedCode& entry : kAdcTypesRead)
        if (entry.code == code)
            return entry.name;
    return "NONE";
}

const char* CSpectrometerConfiguration::SpectrometerTypeName()
{
    // A code outside the table has no ".spec" name; show it as a number.
    const char* name = spectrometerTypeNameOf(m_spectrometerType);
    // Kept in a member so the returned pointer stays valid until the next call. Example: code
    // 0x800 shows as "Unknown (0x800)".
    m_spectrometerTypeName =
        name != nullptr ? name : app::text::formatC("Unknown (0x%X)", m_spectrometerType);
    return m_spectrometerTypeName.c_str();
}

const char* CSpectrometerConfiguration::AdcTypeName()
{
    // Without hardware this is always "NONE".
    m_adcTypeName = adcTypeNameOf(GetADCType());
    return m_adcTypeName.c_str();
}
