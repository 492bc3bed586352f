#pragma once

// The simulated device of every back-end family, plugged in for one test case through the
// same interfaces as the hardware (USB backend, Pellar backend, serial port opener, Java
// backend, port-I/O device), with the types that select each family's operation set.
#include "driver/boards/BoardCommon.h"
#include "driver/boards/BoardConnection.h"
#include "driver/include/vykdrv32.h"
#include "driver/java/JavaBridge.h"
#include "driver/serial/SerialPort.h"
#include "driver/usb/PellarOperationSet.h"
#include "driver/usb/PellarProtocol.h"
#include "driver/usb/PellarTransport.h"
#include "driver/usb/UsbProtocol.h"
#include "driver/usb/UsbTransport.h"
#include "driver/usb/XandelProtocol.h"
#include "platform/portio/DriverXDevice.h"
#include "sim/boards/SimulatedBoard.h"
#include "sim/java/FakeJavaDriver.h"
#include "sim/serial/SerialAdcSimulator.h"
#include "sim/serial/SimulatorPort.h"
#include "sim/usb/SimulatedBrontelUsb.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "sim/usb/SimulatedXandel.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace driver::core::test {

using sim::usb::SimulatedUsbSpectrometer;

constexpr const char* kBoardDevice = "SimBoard";

// A simulated device plugged in for one case; unplugged when it goes.
struct Plug
{
    virtual ~Plug() = default;
    // Drops what the device has been told so far.
    virtual void forget() {}
    // Whether the device was told the integration time since forget(); nothing where the
    // simulator cannot tell.
    virtual std::optional<bool> toldTime(int ms) const
    {
        (void)ms;
        return std::nullopt;
    }
    // Presents or withdraws the external trigger where the device has an input for it (the
    // boards; the other simulators answer a triggered scan at once).
    virtual void setTriggerInput(bool present) { (void)present; }
    // Calls `hook` as the device's scan data are about to go to the host, where the simulator
    // can tell (the serial converter's frame of a sum), and sends them once it returns: the
    // hook may hold them back. False where it cannot.
    virtual bool onScanData(std::function<void()> hook)
    {
        (void)hook;
        return false;
    }
};

// The command that sets an EZ-USB model's integration time.
using TimeCommand = std::function<std::vector<std::uint8_t>(int ms)>;

inline std::vector<std::uint8_t> littleEndianTime(int ms)
{
    const auto bytes = usb::encodeCommand16(usb::kIntegration, static_cast<std::uint16_t>(ms));
    return {bytes.begin(), bytes.end()};
}

inline bool logHolds(const sim::usb::SimUsbDevice& device, const std::vector<std::uint8_t>& command)
{
    for (const auto& transfer : device.log()) {
        if (transfer.bytes == command)
            return true;
    }
    return false;
}

struct UsbPlug final : Plug
{
    std::shared_ptr<SimulatedUsbSpectrometer> device;
    TimeCommand timeCommand;
    UsbPlug(std::shared_ptr<SimulatedUsbSpectrometer> sim, TimeCommand command)
        : device(std::move(sim)), timeCommand(std::move(command))
    {
        auto backend = std::make_shared<sim::usb::SimUsbBackend>();
        backend->add(device);
        usb::setUsbBackend(backend);
        usb::StoreCurrentUSBSerialNumber("");
    }
    ~UsbPlug() override
    {
        usb::CloseUsbDevice();
        usb::setUsbBackend(std::make_shared<sim::usb::SimUsbBackend>());
        usb::StoreCurrentUSBSerialNumber("");
    }
    void forget() override { device->clearLog(); }
    std::optional<bool> toldTime(int ms) const override
    {
        return logHolds(*device, timeCommand(ms));
    }
};

struct PellarPlug final : Plug
{
    std::shared_ptr<sim::usb::SimulatedPellar> device =
        std::make_shared<sim::usb::SimulatedPellar>("PL-7");
    PellarPlug()
    {
        usb::resetPellarTransport();
        usb::resetPellarSetState();
        auto backend = std::make_shared<sim::usb::SimPellarBackend>();
        backend->add(device);
        usb::setUsbBackend(backend);
    }
    ~PellarPlug() override { usb::setUsbBackend(std::make_shared<sim::usb::SimUsbBackend>()); }
    void forget() override { device->clearLog(); }
    std::optional<bool> toldTime(int ms) const override
    {
        const auto bytes =
            usb::encodePellarCommand16(usb::kPellarIntegration, static_cast<std::uint16_t>(ms));
        return logHolds(*device, {bytes.begin(), bytes.end()});
    }
};

// The serial converter on a pseudo-terminal, named as COM1 in "VYKDRV.INI".
struct SerialPlug final : Plug
{
    sim::serial::SerialAdcSimulator converter{2};
    SerialPlug()
    {
        const char* ini = std::getenv("VYKDRV_INI");
        std::ofstream(ini && *ini ? ini : "VYKDRV.INI", std::ios::trunc)
            << "[Setup]\r\nSerialDevice1=" << converter.devicePath() << "\r\n";
        serial::setSerialPortOpener(sim::serial::simulatorPortOpener(converter));
    }
    bool onScanData(std::function<void()> hook) override
    {
        converter.setScanFrameHook(std::move(hook));
        return true;
    }
};

struct JavaPlug final : Plug
{
    std::shared_ptr<sim::java::FakeJavaDriver> driver =
        std::make_shared<sim::java::FakeJavaDriver>();
    JavaPlug() { java::setJavaBackend(driver); }
    ~JavaPlug() override { java::setJavaBackend(nullptr); }
    void forget() override { driver->clearCalls(); }
    // The Java driver takes microseconds.
    std::optional<bool> toldTime(int ms) const override
    {
        return driver->callCount(java::JavaMethod::setIntegrationTime) > 0 &&
               driver->lastArgument(java::JavaMethod::setIntegrationTime) == ms * 1000LL;
    }
};

struct BoardPlug final : Plug
{
    std::shared_ptr<sim::boards::SimulatedBoard> board;
    explicit BoardPlug(sim::boards::BoardKind kind)
        : board(std::make_shared<sim::boards::SimulatedBoard>(kind))
    {
        platform::portio::registerDeviceBackend(kBoardDevice, board);
        boards::setBoardDeviceName(kBoardDevice);
    }
    ~BoardPlug() override { platform::portio::unregisterDeviceBackend(kBoardDevice); }
    void setTriggerInput(bool present) override { board->setTriggerInput(present); }
};

inline std::shared_ptr<Plug> usbPlug(sim::usb::SimIdentity identity)
{
    return std::make_shared<UsbPlug>(std::make_shared<SimulatedUsbSpectrometer>(identity),
                                     littleEndianTime);
}

// One A/D type of a back-end family.
struct Family
{
    const char* name;
    int spectrometer;
    int adc;
    const char* operationSet; // the set the connection selects
    std::function<std::shared_ptr<Plug>()> plug;
    // Board and serial types scan in the caller's thread: the threaded call answers with the
    // scan's own code (0 started), not a worker handle.
    bool scansAtOnce = false;
    // The serial converter's line takes most of a second a scan: it gets fewer pushes.
    int pushes = 12;
};

inline std::shared_ptr<Plug> xandelPlug()
{
    return std::make_shared<UsbPlug>(
        std::make_shared<sim::usb::SimulatedXandel>(sim::usb::wessorIdentity("XW-1"), 512),
        [](int ms) {
            const auto bytes = usb::xandel::encodeIntegration(ms);
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        });
}

inline std::vector<Family> families()
{
    using sim::boards::BoardKind;
    const auto board = [](BoardKind kind) {
        return [kind] { return std::make_shared<BoardPlug>(kind); };
    };
    return {
        {"Pavik", VYK_SPEC_ISTREL, VYK_ADC_PAVIK, "PavikSolviOperationSet",
         [] { return usbPlug(sim::usb::pavikIdentity("PV-1")); }},
        {"Solvi", VYK_SPEC_ISTREL, VYK_ADC_SOLVI, "PavikSolviOperationSet",
         [] { return usbPlug(sim::usb::solviIdentity("SV-1", "Solvi 2.1.0")); }},
        {"BrontelUSB", VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB, "IstrelBrontelUSBOperationSet",
         [] {
             return std::make_shared<UsbPlug>(std::make_shared<sim::usb::SimulatedBrontelUsb>(
                                                  sim::usb::brontelUsbIdentity("BU-1")),
                                              littleEndianTime);
         }},
        {"Xandel", VYK_SPEC_WESSOR, VYK_ADC_XANDEL, "XandelOperationSet", xandelPlug},
        {"Pellar", VYK_SPEC_PELLAR, VYK_ADC_PELLAR, "PellarOperationSet",
         [] { return std::make_shared<PellarPlug>(); }},
        {"Quarn", VYK_SPEC_JOLVAR, VYK_ADC_QUARN, "QuarnOperationSet",
         [] { return std::make_shared<JavaPlug>(); }},
        {"SerialAdc", VYK_SPEC_ISTREL, VYK_ADC_SERIAL, "IstrelKaldrisOperationSet",
         [] { return std::make_shared<SerialPlug>(); }, true, 4},
        {"Dovrin", VYK_SPEC_ISTREL, VYK_ADC_DOVRIN, "IstrelDovrinOperationSet",
         board(BoardKind::Dovrin), true},
        {"CadrelPci", VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, "IstrelCadrelPCIOperationSet",
         board(BoardKind::CadrelPci), true},
        {"Daq700", VYK_SPEC_ISTREL, VYK_ADC_DAQ700, "IstrelDaqOperationSet",
         board(BoardKind::Daq700), true},
        {"None", VYK_SPEC_ISTREL, VYK_ADC_NONE, "NoHardwareOperationSet",
         [] { return std::make_shared<Plug>(); }},
    };
}

// families() and the boards that share the ISA sets with the Dovrin: the Fornic PC-104 and the
// ISA Brontel.
inline std::vector<Family> everyFamily()
{
    using sim::boards::BoardKind;
    std::vector<Family> all = families();
    all.push_back({"FornicPC104", VYK_SPEC_ISTREL, VYK_ADC_FORNICPC104, "IstrelBrontelOperationSet",
                   [] { return std::make_shared<BoardPlug>(BoardKind::Fornic); }, true});
    all.push_back({"Brontel", VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, "IstrelBrontelOperationSet",
                   [] { return std::make_shared<BoardPlug>(BoardKind::Brontel); }, true});
    return all;
}

inline void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

} // namespace driver::core::test
