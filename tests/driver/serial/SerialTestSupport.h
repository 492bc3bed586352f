#pragma once

#include "driver/serial/SerialPort.h"
#include "sim/serial/SerialAdcSimulator.h"
#include "sim/serial/SimulatorPort.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace driver::serial::test {

// Names the simulator's device as COM1 in the test's "VYKDRV.INI", and has the driver open
// it through a SimulatorPort: its reply time-outs run out only when the converter has
// nothing more to send, so no case depends on how fast the machine runs.
inline void pointPortAt(const sim::serial::SerialAdcSimulator& simulator, int port = 1)
{
    const char* ini = std::getenv("VYKDRV_INI");
    const std::string path = ini && *ini ? ini : "VYKDRV.INI";
    std::ofstream out(path, std::ios::trunc);
    out << "[Setup]\r\nSerialDevice" << port << "=" << simulator.devicePath() << "\r\n";
    setSerialPortOpener(sim::serial::simulatorPortOpener(simulator));
}

// A port whose clock runs ahead of the one it wraps by what the case adds to `ahead`, so that
// a case can let an interval the driver measures on the port's time pass without waiting.
class ClockAheadPort final : public SerialPort
{
public:
    ClockAheadPort(std::unique_ptr<SerialPort> port,
                   std::shared_ptr<std::atomic<std::int64_t>> aheadNs)
        : m_port(std::move(port)), m_ahead(std::move(aheadNs))
    {}
    bool setLine(int baud, int byteSize, int stopBits, int parity) override
    {
        return m_port->setLine(baud, byteSize, stopBits, parity);
    }
    bool setBaud(int baud) override { return m_port->setBaud(baud); }
    std::size_t bytesWaiting() override { return m_port->bytesWaiting(); }
    std::size_t bytesPending() override { return m_port->bytesPending(); }
    bool write(std::span<const std::uint8_t> bytes, int timeoutMs) override
    {
        return m_port->write(bytes, timeoutMs);
    }
    std::size_t read(std::span<std::uint8_t> buffer) override { return m_port->read(buffer); }
    void purgeInput() override { m_port->purgeInput(); }
    bool waitReadable(int timeoutMs) override { return m_port->waitReadable(timeoutMs); }
    std::chrono::nanoseconds now() override
    {
        return m_port->now() + std::chrono::nanoseconds(m_ahead->load());
    }

private:
    std::unique_ptr<SerialPort> m_port;
    std::shared_ptr<std::atomic<std::int64_t>> m_ahead;
};

// pointPortAt, with the port's clock ahead of the line's by `aheadNs`.
inline void pointPortAtAhead(const sim::serial::SerialAdcSimulator& simulator,
                             std::shared_ptr<std::atomic<std::int64_t>> aheadNs)
{
    pointPortAt(simulator);
    setSerialPortOpener([opener = sim::serial::simulatorPortOpener(simulator),
                         aheadNs](const std::string& path, std::size_t input,
                                  std::size_t output) -> std::unique_ptr<SerialPort> {
        std::unique_ptr<SerialPort> port = opener(path, input, output);
        if (!port)
            return nullptr;
        return std::make_unique<ClockAheadPort>(std::move(port), aheadNs);
    });
}

// The time the driver's waits on the simulator's line have let pass.
inline std::chrono::milliseconds lineTime(const sim::serial::SerialAdcSimulator& simulator)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(simulator.lineProgress()->portTimeNs.load()));
}

} // namespace driver::serial::test
