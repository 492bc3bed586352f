/*
 * Connects the port-I/O device the board sets use, and disconnects it again. connectBoard first
 * tears down any earlier device, then copies the ADC type, base address and IRQ out of the driver
 * state. It opens the device, registers its port ranges, connects the interrupt and starts the
 * interrupt thread, and only after all of these succeed does it publish the device as g_device and
 * as the driver state's portIo. Interrupts reach onInterrupt, which runs the active set's
 * TransferData, and the device's after-interrupt step is afterInterrupt. g_connectionMutex guards
 * the device, its name and the last error, and connectBoard takes the driver-state mutex while
 * holding it.
 */
#include "driver/boards/BoardConnection.h"

#include "driver/boards/BoardCommon.h"
#include "driver/boards/CadrelPciSet.h"
#include "driver/boards/DaqSets.h"
#include "driver/boards/IsaBoardSets.h"
#include "driver/core/DriverMessages.h"
#include "driver/core/DriverState.h"
#include "driver/core/Sequencer.h"
#include "platform/portio/DriverXDevice.h"

#include <mutex>

namespace driver::boards {
namespace {

using core::driverState;

// Port counts of the boards' ranges.
constexpr std::uint32_t kIsaPorts = 16;
constexpr std::uint32_t kPciPorts = 128;

std::mutex g_connectionMutex; // connect and disconnect
std::shared_ptr<platform::portio::DriverXDevice> g_device;
std::string g_deviceName;
std::string g_lastError;

void onInterrupt()
{
    // TransferData is read under the mutex but called after the lock is released, because the
    // handlers lock driverState().mutex themselves and std::mutex is not recursive.
    void (*transfer)() = nullptr;
    {
        std::lock_guard lock(driverState().mutex);
        transfer = driverState().ops.TransferData;
    }
    if (transfer)
        transfer();
}

void onDeviceError(int code)
{
    core::debugLog("board port I/O failed (%d)\n", code);
}

// The sets join the selector when the library is loaded; registering is a table entry,
// no I/O.
const bool g_boardConnectionRegistered = [] {
    registerIsaBoardSets();
    registerCadrelPciSet();
    registerDaqSets();
    return true;
}();

} // namespace

void setBoardDeviceName(const std::string& name)
{
    std::lock_guard lock(g_connectionMutex);
    g_deviceName = name;
}

int16_t connectBoard()
{
    (void)g_boardConnectionRegistered;
    // This runs before the lock below because disconnectBoard takes g_connectionMutex itself. A
    // second connect therefore replaces the old device instead of keeping its interrupt thread
    // alive.
    disconnectBoard();
    std::lock_guard lock(g_connectionMutex);
    int adc = 0;
    int base = 0;
    int irq = 0;
    {
        std::lock_guard stateLock(driverState().mutex);
        adc = driverState().adcType;
        base = driverState().baseAddress;
        irq = driverState().irq;
    }
    auto device = std::make_shared<platform::portio::DriverXDevice>(onInterrupt, afterInterrupt,
                                                                    onDeviceError);
    const char* name = g_deviceName.empty() ? nullptr : g_deviceName.c_str();
    int slot = -1;
    bool ok = device->open(name);
    if (ok)
        ok = device->registerPortRange(static_cast<std::uint32_t>(base),
                                       adc == VYK_ADC_CADRELPCI ? kPciPorts : kIsaPorts, &slot);
    if (ok && adc == VYK_ADC_CADRELPCI)
        ok = device->registerPortRange(static_cast<std::uint32_t>(base) + kPciPorts, kPciPorts,
                                       &slot);
    // The && short-circuits, so each step runs only when the ones before it succeeded.
    ok = ok && device->connectInterrupt(irq) && device->startInterruptThread();
    // On failure nothing in the driver state has changed and the device is dropped with the local
    // pointer. g_lastError keeps the device's own message, or a default when the device gave none.
    if (!ok) {
        g_lastError =
            device->lastError().empty() ? "the board cannot be connected" : device->lastError();
        core::debugLog("%s\n", g_lastError.c_str());
        return VYK_INTERRUPT_NOT_INSTALLED;
    }
    g_device = device;
    std::lock_guard stateLock(driverState().mutex);
    driverState().portIo = device;
    // Setting reopen makes the next ResetAndApplyTiming redo its once-per-connection board setup.
    // Resetting keptDaqList lets the DAQ Istrel reset build a fresh list.
    driverState().reopen = true;
    driverState().startupFlags |= core::kStartupInterruptHandler;
    driverState().connectedMarker = 1;
    boardFields().keptDaqList.reset();
    return VYK_SUCCESS;
}

void disconnectBoard()
{
    std::shared_ptr<platform::portio::DriverXDevice> device;
    {
        std::lock_guard lock(g_connectionMutex);
        // The device is taken out under the lock so the slow teardown runs without holding it. A
        // concurrent disconnect then finds nothing and returns.
        device = std::move(g_device);
        g_device.reset();
    }
    if (!device)
        return;
    device->stopInterruptThread();
    device->disconnectInterrupt();
    device->close();
    core::DriverState& state = driverState();
    core::PendingPosts posts;
    {
        std::lock_guard stateLock(state.mutex);
        // The backend is swapped only if it is still this device, and later board I/O then goes to
        // the no-op backend.
        if (state.portIo == device)
            state.portIo = platform::portio::noPortIo();
        state.startupFlags &= static_cast<std::uint16_t>(~core::kStartupInterruptHandler);
        state.connectedMarker = 0;
        boardFields().keptDaqList.reset();
        // A channel armed on the board waits for an interrupt that can no longer come: its
        // scan fails now rather than when the watchdog gives it up (or, without timers,
        // never), so the next scan is not refused as busy.
        if (state.sequencerRunning && state.currentChannel != -1 && state.current)
            core::giveUpScanLocked(state, state.current, state.currentChannel, posts);
    }
    // The watchdog is killed and the collected posts are sent only after the mutex is released.
    // giveUpScanLocked only gathers the posts.
    core::killWatchdog();
    posts.postAll();
}

bool boardConnected()
{
    std::lock_guard lock(g_connectionMutex);
    return g_device != nullptr;
}

std::string lastBoardError()
{
    std::lock_guard lock(g_connectionMutex);
    return g_lastError;
}

} // namespace driver::boards
