/*
 * Backs the hardware setup dialog. The constructor copies the configured driver state into member
 * fields under the mutex. The list methods count, item, selection and select present fixed tables
 * and numeric ranges as indexed rows, and apply writes the edited fields back, reconnecting the
 * hardware when the A/D type, IRQ or serial port changed. refillUsbSerials rebuilds the USB serial
 * list whenever the A/D type changes, or the spectrometer changes under Xandel; row 0 of that list
 * is "First Available" and row n is serial n-1. Listing runs outside the mutex and can replace the
 * Java-driven device in use, so cancel and apply restore the configured one before timing is sent
 * again.
 */
#include "driver/core/SetupDialog.h"

#include "driver/core/DriverConfig.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/core/OperationSetSelector.h"
#include "driver/include/vykdrv32.h"
#include "driver/include/vykdrv32_brontelusb.h"
#include "driver/include/vykdrv32_java.h"
#include "driver/include/vykdrv32_usb.h"
#include "driver/include/vykdrv32_xandel.h"
#include "driver/java/JavaConnection.h"
#include "driver/java/JavaModels.h"
#include "driver/serial/SerialAdc.h"
#include "driver/usb/UsbTransport.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace driver::core {
namespace {

// A row of a selection list: its shown name and the type code it stands for; a table's order is
// its row order.
struct NamedType
{
    const char* name;
    std::uint16_t type;
};

// Row i of the Spectrometer list is entry i; selection answers -1 for a configured type missing
// from this table.
constexpr std::array kSpectrometers = {
    NamedType{"Gavrel/Hesket/Elvast", VYK_SPEC_GAVREL},
    NamedType{"Istrel/Fornic/PC104/Pavik/Solvi", VYK_SPEC_ISTREL},
    NamedType{"IstrelBT", VYK_SPEC_ISTRELBT},
    NamedType{"Lemmik", VYK_SPEC_LEMMIK},
    NamedType{"Wessor", VYK_SPEC_WESSOR},
    NamedType{"Velko", VYK_SPEC_VELKO},
    NamedType{"Jolvar", VYK_SPEC_JOLVAR},
    NamedType{"Ulmar", VYK_SPEC_ULMAR},
};

// Row order of the Adc list, used by select, selection, adcTypeOfRow and rowOfAdcType alike.
constexpr std::array kAdcs = {
    NamedType{"Dovrin/Elvast", VYK_ADC_DOVRIN},
    NamedType{"Brontel-ISA/Fornic", VYK_ADC_BRONTEL},
    NamedType{"Brontel-USB", VYK_ADC_BRONTELUSB},
    NamedType{"Cadrel-PCI", VYK_ADC_CADRELPCI},
    NamedType{"DAQ700", VYK_ADC_DAQ700},
    NamedType{"Solvi", VYK_ADC_SOLVI},
    NamedType{"Xandel", VYK_ADC_XANDEL},
    NamedType{"Fornic-PC104", VYK_ADC_FORNICPC104},
    NamedType{"Serial (RS-232) A/D", VYK_ADC_SERIAL},
    NamedType{"Pavik", VYK_ADC_PAVIK},
    NamedType{"Trevan", VYK_ADC_TREVAN},
    NamedType{"Solvi+", VYK_ADC_SOLVIPLUS},
    NamedType{"Ulmar", VYK_ADC_ULMARADC},
    NamedType{"Pavik+", VYK_ADC_PAVIKPLUS},
    NamedType{"Quarn", VYK_ADC_QUARN},
    NamedType{"NONE", VYK_ADC_NONE},
};

// m_baudIndex indexes this table and is stored as is in serialPortBaudIndex.
constexpr std::array<const char*, 7> kBauds = {"2400",  "4800",  "9600",  "19200",
                                               "38400", "57600", "115200"};

// 8176 / 16 + 1 = 512 rows: row i stands for address i * 16, so the last row is 8176.
constexpr int kBaseAddresses = 8176 / 16 + 1;
// Prefix of row 0 of the USB list; the model word follows, e.g. "First Available Pavik".
constexpr const char* kFirstAvailable = "First Available ";

// The model word of the USB serial list's first entry; "" for types without the list.
const char* usbModelWord(std::uint16_t adc)
{
    // A non-empty answer is also the test, used across the dialog, for whether a type has a USB
    // serial list at all.
    switch (adc) {
    case VYK_ADC_PAVIK:
        return "Pavik";
    case VYK_ADC_BRONTELUSB:
        return "Brontel-USB";
    case VYK_ADC_SOLVI:
        return "Solvi";
    case VYK_ADC_XANDEL:
        return "Xandel";
    case VYK_ADC_TREVAN:
        return "Trevan";
    case VYK_ADC_SOLVIPLUS:
        return "Solvi+";
    case VYK_ADC_ULMARADC:
        return "Ulmar";
    case VYK_ADC_PAVIKPLUS:
        return "Pavik+";
    case VYK_ADC_QUARN:
        return "Quarn";
    default:
        return "";
    }
}

// The serials of the attached devices of the A/D type's family, in device order.
std::vector<std::string> attachedSerials(std::uint16_t spectrometer, std::uint16_t adc)
{
    std::vector<std::string> serials;
    // Java-driven families fill every slot in one call; only found slots with a serial are kept,
    // and strnlen bounds each copy to the slot's buffer.
    if (const java::JavaModel* model = java::javaModelForAdc(adc)) {
        std::array<JavaDeviceSlot, VYK_JAVA_DEVICE_SLOTS> list{};
        java::identifyAllJava(*model, list.data());
        for (const JavaDeviceSlot& slot : list) {
            if (slot.found && slot.serial[0] != '\0')
                serials.emplace_back(slot.serial, strnlen(slot.serial, sizeof slot.serial));
        }
        return serials;
    }
    // Each other family has a per-index identify function; an answer of 1 means the index gave a
    // serial.
    int32_t (*identify)(int32_t, char*) = nullptr;
    switch (adc) {
    case VYK_ADC_PAVIK:
        identify = Pavik_IdentifyPavik;
        break;
    case VYK_ADC_SOLVI:
        identify = Solvi_IdentifySolvi;
        break;
    case VYK_ADC_BRONTELUSB:
        identify = BrontelUSB_IdentifyBrontelUSB;
        break;
    case VYK_ADC_XANDEL:
        // The Xandel family is read by detector, which is why selecting a spectrometer refills the
        // list while Xandel is chosen.
        identify = spectrometer == VYK_SPEC_WESSOR ? Xandel_IdentifyWessor : Xandel_IdentifyVelko;
        break;
    default:
        // Types without an identify function list no serials.
        return serials;
    }
    // Device indices 0 to 63, as the IdentifyAll exports ask them, up to the devices on the
    // bus: the walk lists the bus once (an index past the listing would list it again).
    const int end = usb::usbDeviceIndexEnd(usb::kMaxDeviceIndex);
    for (int32_t index = 0; index < end; ++index) {
        char serial[17] = {}; // the identify calls write at most 16 bytes
        // A success with an empty serial is skipped; the copy is capped at the 16 bytes written.
        if (identify(index, serial) == 1 && serial[0] != '\0')
            serials.emplace_back(serial, strnlen(serial, 16));
    }
    return serials;
}

// Linear search returning the first matching row, or -1, which selection passes on as no row
// chosen.
template <std::size_t N> int indexOf(const std::array<NamedType, N>& list, std::uint16_t type)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (list[i].type == type)
            return static_cast<int>(i);
    }
    return -1;
}

// Half-open range: 0 to count - 1.
bool inRange(int index, int count)
{
    return index >= 0 && index < count;
}

// Marks the client in use for re-initialisation, so its timing is sent to the device again
// (the lock is not held across the call).
void resetCurrentTiming(DriverState& state)
{
    // Copied under the lock so ResetAndApplyTiming runs without it; with no current record or no
    // slot in the set, nothing is sent.
    RegistrationRecord* current = nullptr;
    OperationSet ops;
    {
        std::lock_guard lock(state.mutex);
        current = state.current;
        ops = state.ops;
    }
    if (current && ops.ResetAndApplyTiming)
        ops.ResetAndApplyTiming(current);
}

} // namespace

SetupDialog::SetupDialog()
{
    {
        DriverState& state = driverState();
        std::lock_guard lock(state.mutex);
        m_spectrometerType = state.spectrometerType;
        // State types 3 and 5 both show as the serial row; where this changes the value, apply
        // sees a differing A/D type and reconnects.
        m_adcType = state.adcType == 3 || state.adcType == 5 ? std::uint16_t{VYK_ADC_SERIAL}
                                                             : state.adcType;
        m_baseAddress = state.baseAddress;
        m_irq = state.irq;
        m_serialPort = state.serialPort;
        m_pciCardId = state.pciCardId;
        m_baudIndex = state.serialPortBaudIndex;
        m_firstPixel = state.firstPixel;
        m_pixelResolution = state.kaldrisPixelResolution;
        m_compress = state.compressKalData;
        m_usbSerial = state.usbSerialNumber;
        // The type at opening: it decides which Java device is restored and whether an unattached
        // configured serial stays listed.
        m_configuredAdcType = m_adcType;
    }
    // Listing asks the devices: not under the mutex. Listing another Java-driven type
    // loads its driver in place of the configured one, so the device in use is noted first.
    if (const java::JavaModel* model = java::javaModelForAdc(m_configuredAdcType))
        m_javaDevice = java::javaDeviceInUse(*model);
    refillUsbSerials();
}

// Answers false when the configured type is not Java-driven or the restore fails; only on success
// is reopen set.
bool SetupDialog::restoreConfiguredJavaDevice()
{
    const java::JavaModel* model = java::javaModelForAdc(m_configuredAdcType);
    if (!model || !java::restoreJavaDevice(*model, m_javaDevice))
        return false;
    // The device reopened has lost its integration time and strobe: the next timing
    // application sends them again.
    DriverState& state = driverState();
    std::lock_guard lock(state.mutex);
    state.reopen = true;
    return true;
}

// Nothing edited is written to the state; only a restored Java device gets its timing sent again.
void SetupDialog::cancel()
{
    if (!restoreConfiguredJavaDevice())
        return;
    resetCurrentTiming(driverState());
}

// The selection starts at row 0; a serial matching the configured one case-insensitively at index
// i selects row i + 1.
void SetupDialog::refillUsbSerials()
{
    m_usbModelWord = usbModelWord(m_adcType);
    m_usbSerials = m_usbModelWord.empty() ? std::vector<std::string>{}
                                          : attachedSerials(m_spectrometerType, m_adcType);
    m_usbSelection = 0;
    if (m_usbModelWord.empty() || m_usbSerial.empty())
        return;
    for (std::size_t i = 0; i < m_usbSerials.size(); ++i) {
        if (strcasecmp(m_usbSerials[i].c_str(), m_usbSerial.c_str()) == 0) {
            m_usbSelection = static_cast<int>(i) + 1;
            return;
        }
    }
    // The configured device is not attached now: it stays listed and chosen, so OK does
    // not forget it (a serial of another family is not listed).
    if (m_adcType != m_configuredAdcType)
        return;
    m_usbSerials.push_back(m_usbSerial);
    m_usbSelection = static_cast<int>(m_usbSerials.size());
}

// Irq rows stand for IRQ 1 to 15, SerialPort rows for ports 1 to 16, PciCard rows for ids 0 to 16;
// the USB list counts one more than its serials for the First Available row.
int SetupDialog::count(SetupList list) const
{
    switch (list) {
    case SetupList::Spectrometer:
        return static_cast<int>(kSpectrometers.size());
    case SetupList::Adc:
        return static_cast<int>(kAdcs.size());
    case SetupList::BaseAddress:
        return kBaseAddresses;
    case SetupList::Irq:
        return 15;
    case SetupList::SerialPort:
        return 16;
    case SetupList::Baud:
        return static_cast<int>(kBauds.size());
    case SetupList::UsbSerial:
        return m_usbModelWord.empty() ? 0 : static_cast<int>(m_usbSerials.size()) + 1;
    case SetupList::PciCard:
        return 17;
    }
    return 0;
}

std::string SetupDialog::item(SetupList list, int index) const
{
    // An index outside the list yields an empty string rather than reading past a table.
    if (!inRange(index, count(list)))
        return {};
    const auto i = static_cast<std::size_t>(index);
    char text[32];
    switch (list) {
    case SetupList::Spectrometer:
        return kSpectrometers[i].name;
    case SetupList::Adc:
        return kAdcs[i].name;
    case SetupList::BaseAddress:
        // E.g. index 32 gives "512 (0x0200)".
        std::snprintf(text, sizeof text, "%u (0x%04X)", static_cast<unsigned>(index * 16),
                      static_cast<unsigned>(index * 16));
        return text;
    case SetupList::Irq:
    case SetupList::SerialPort:
        return std::to_string(index + 1);
    case SetupList::Baud:
        return kBauds[i];
    case SetupList::UsbSerial:
        return index == 0 ? std::string(kFirstAvailable) + m_usbModelWord
                          : m_usbSerials[static_cast<std::size_t>(index - 1)];
    case SetupList::PciCard:
        return std::to_string(index);
    }
    return {};
}

// The inverse of select: the row whose value matches the stored one, or -1, e.g. base address 100
// is not a multiple of 16 and gives -1.
int SetupDialog::selection(SetupList list) const
{
    switch (list) {
    case SetupList::Spectrometer:
        return indexOf(kSpectrometers, m_spectrometerType);
    case SetupList::Adc:
        return indexOf(kAdcs, m_adcType);
    case SetupList::BaseAddress:
        return m_baseAddress % 16 == 0 && inRange(m_baseAddress / 16, kBaseAddresses)
                   ? m_baseAddress / 16
                   : -1;
    case SetupList::Irq:
        return inRange(m_irq - 1, 15) ? m_irq - 1 : -1;
    case SetupList::SerialPort:
        return inRange(m_serialPort - 1, 16) ? m_serialPort - 1 : -1;
    case SetupList::Baud:
        return inRange(m_baudIndex, static_cast<int>(kBauds.size())) ? m_baudIndex : -1;
    case SetupList::UsbSerial:
        return m_usbModelWord.empty() ? -1 : m_usbSelection;
    case SetupList::PciCard:
        return inRange(m_pciCardId, 17) ? m_pciCardId : -1;
    }
    return -1;
}

std::optional<std::uint16_t> SetupDialog::adcTypeOfRow(int row) const
{
    if (!inRange(row, static_cast<int>(kAdcs.size())))
        return std::nullopt;
    return kAdcs[static_cast<std::size_t>(row)].type;
}

int SetupDialog::rowOfAdcType(std::uint16_t adcType) const
{
    return indexOf(kAdcs, adcType);
}

// Out-of-range rows are ignored; each row is turned into the stored value that selection maps back
// to it.
void SetupDialog::select(SetupList list, int index)
{
    if (!inRange(index, count(list)))
        return;
    const auto i = static_cast<std::size_t>(index);
    switch (list) {
    case SetupList::Spectrometer:
        m_spectrometerType = kSpectrometers[i].type;
        // The Xandel's devices are listed by the detector chosen.
        if (m_adcType == VYK_ADC_XANDEL)
            refillUsbSerials();
        break;
    case SetupList::Adc:
        m_adcType = kAdcs[i].type;
        // A new A/D type rebuilds the USB list, which also resets its selection.
        refillUsbSerials();
        break;
    case SetupList::BaseAddress:
        m_baseAddress = index * 16;
        break;
    case SetupList::Irq:
        m_irq = index + 1;
        break;
    case SetupList::SerialPort:
        m_serialPort = index + 1;
        break;
    case SetupList::Baud:
        m_baudIndex = index;
        break;
    case SetupList::UsbSerial:
        m_usbSelection = index;
        break;
    case SetupList::PciCard:
        m_pciCardId = index;
        break;
    }
}

// The first matching branch wins, so a port-board type never shows the USB list; a type matching
// no branch, such as NONE, shows none of these controls.
SetupControls SetupDialog::visibleControls() const
{
    SetupControls shown;
    if (isPortBoardAdcType(m_adcType)) {
        shown.baseAddress = true;
        shown.irq = true;
        shown.firstPixel = m_spectrometerType == VYK_SPEC_ISTRELBT;
    } else if (*usbModelWord(m_adcType) != '\0') {
        shown.usbSerial = true;
    } else if (m_adcType == VYK_ADC_CADRELPCI) {
        shown.pciCard = true;
    } else if (m_adcType == VYK_ADC_SERIAL) {
        shown.serialPort = true;
        shown.baud = true;
        shown.pixelResolution = true;
        shown.compress = true;
    }
    return shown;
}

std::string SetupDialog::description() const
{
    return libraryVersionText("FileDescription");
}

std::string SetupDialog::version() const
{
    return libraryVersionText("FileVersion");
}

// Order matters: the serial scan ends, the fields are written, then hardware reconnects, the
// chosen USB device is set and timing is sent last.
void SetupDialog::apply()
{
    DriverState& state = driverState();
    bool serialAdc = false;
    {
        std::lock_guard lock(state.mutex);
        serialAdc = state.adcType == VYK_ADC_SERIAL;
    }
    // A serial scan running meanwhile (the converter's port is about to change) ends first.
    if (serialAdc)
        serial::AbortSerialScan();
    // Empty for row 0 (First Available) or a selection outside the list.
    const std::string chosenSerial =
        m_usbSelection > 0 && m_usbSelection <= static_cast<int>(m_usbSerials.size())
            ? m_usbSerials[static_cast<std::size_t>(m_usbSelection - 1)]
            : std::string();
    bool reconnect = false;
    {
        std::lock_guard lock(state.mutex);
        // Only these three fields force a reconnection; the others take effect through the state
        // alone.
        reconnect =
            m_adcType != state.adcType || m_irq != state.irq || m_serialPort != state.serialPort;
        state.spectrometerType = m_spectrometerType;
        state.baseAddress = m_baseAddress;
        state.irq = m_irq;
        state.serialPort = m_serialPort;
        state.pciCardId = m_pciCardId;
        state.firstPixel = m_firstPixel;
        state.kaldrisPixelResolution = m_pixelResolution;
        // "First Available" forgets the serial; a reconnection goes to the chosen device
        // at once.
        if (!m_usbModelWord.empty() && (chosenSerial.empty() || reconnect))
            state.usbSerialNumber = chosenSerial;
        state.compressKalData = m_compress;
        state.serialPortBaudIndex = m_baudIndex;
        if (reconnect)
            state.reopen = true;
    }
    // Without a reconnection the configured device stays the one in use.
    if (!reconnect)
        restoreConfiguredJavaDevice();
    // The new A/D type is stored only after DisconnectHardware returns, so during the
    // disconnection the state still holds the old type.
    if (reconnect) {
        DisconnectHardware();
        {
            std::lock_guard lock(state.mutex);
            state.adcType = m_adcType;
        }
        ConnectHardware();
        SelectOperationSet();
    }
    // The chosen device becomes the one in use (nothing happens when it already is).
    if (!m_usbModelWord.empty() && !chosenSerial.empty())
        VYK_SetCurrentUSBSerialNumber(chosenSerial.c_str());
    // Runs on every apply, after any reconnection, so the current record's timing reaches the
    // device now in use.
    resetCurrentTiming(state);
}

} // namespace driver::core
