/*
 * Operation set for the CadrelPCI board with Istrel timing, plus exported calls for its digital
 * I/O, analog outputs and card check. After a connect, ResetAndApplyTiming does a one-time setup,
 * pulses reset in the control register, then programs the period (with a settle wait) and the
 * flash delay. StartChannel selects the channel, sets the trigger bits, pulses reset, may wait for
 * the start trigger and hands the start byte to startAcquisition. At each interrupt TransferData
 * re-arms interrupt control, clears the start bits, claims the delivered channel and reads the
 * FIFO. In multichannel mode 2 it splits an interleaved stream across channels. Driver state is
 * copied out under the mutex before any port I/O.
 */
#include "driver/boards/CadrelPciSet.h"

#include "driver/boards/BoardCommon.h"
#include "driver/core/ExportGuard.h"
#include "driver/core/OperationSetSelector.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"
#include "driver/include/vykdrv32.h"

#include <algorithm>

namespace driver::boards {
namespace {

using core::ChannelStart;
using core::DriverState;
using core::driverState;

// Registers of range 1 (16-bit).
constexpr std::uint32_t kRotatorCount = 0;
constexpr std::uint32_t kFlashDelay = 2;
constexpr std::uint32_t kIntegration = 4;
constexpr std::uint32_t kCadrelControl = 8;
constexpr std::uint32_t kCadrelStatus = 10;
constexpr std::uint32_t kCadrelFifo = 12;
constexpr std::uint32_t kClockEnable = 18;
constexpr std::uint32_t kDigitalIo = 20;
constexpr std::uint32_t kAnalogOut0 = 22;
constexpr std::uint32_t kAnalogOut1 = 24;
constexpr std::uint32_t kCardId = 26;
// Range 0: the interrupt control register and the value that re-arms it.
constexpr std::uint32_t kInterruptControl = 76;
constexpr std::uint32_t kInterruptRearm = 1379;
constexpr int kPixels = 2048;

// Every register of range 1 is 16 bits wide, so the value is masked to its low 16 bits.
void writeRegister(platform::portio::PortIo& io, std::uint32_t reg, std::uint32_t value)
{
    io.writePort(1, reg, 2, value & 0xFFFF);
}

void cadrelWriteControl(platform::portio::PortIo& io, std::uint32_t byte)
{
    writeRegister(io, kCadrelControl, byte);
}

// The result fills bits 1 and 2, the 0x06 mask used by StartChannel. Trigger mode 2 gives 4 and
// mode 3 gives 6. Any other mode gives 2 with the strobe on and 0 with it off.
std::uint32_t triggerBits(int triggerMode, bool strobe)
{
    return triggerMode == 2 ? 4 : triggerMode == 3 ? 6 : strobe ? 2 : 0;
}

// Returns early when the period is unchanged and no earlier settle was cut. The lower bound is 3
// with the RQ5 fix or in multichannel mode 1, and 2*count+3 in mode 2 with count 1 to 7, so count
// 4 gives 11. Otherwise it is 2. The upper bound is 64000.
int16_t cadrelProgramFrequency(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int integration = 0;
    int previous = 0;
    int divisor = 10;
    bool noDelay = false;
    {
        std::lock_guard lock(state.mutex);
        if (record->integration == state.appliedPeriodMs && state.unsettledPeriodMs == 0)
            return 0;
        int minimum = 2;
        if (state.pciRq5Fix || state.multichannelMode == 1)
            minimum = 3;
        else if (state.multichannelMode == 2 && state.multichannelCount >= 1 &&
                 state.multichannelCount <= 7)
            minimum = 2 * state.multichannelCount + 3;
        integration = std::clamp<int>(record->integration, minimum, 64000);
        // periodSettleMs receives the larger of the applied period and any period whose settle was
        // cut.
        previous = std::max(state.appliedPeriodMs, state.unsettledPeriodMs);
        divisor = state.frequencyDivisor;
        noDelay = boardFields().noIntegrationTimeDelay != 0;
    }
    auto io = boardIo();
    writeRegister(*io, kIntegration, static_cast<std::uint32_t>(integration));
    // A stop ends the settle; the period is then programmed again at the next scan, whose
    // settle waits for the longer period this one was waiting for, whatever the new one.
    const bool cut = !noDelay && core::WaitMillisecondsOfScan(
                                     periodSettleMs(integration, previous, divisor), record);
    std::lock_guard lock(state.mutex);
    state.appliedPeriodMs = integration;
    // After a cut, unsettledPeriodMs stays non-zero, so the next call cannot return early at the
    // equality check and waits again. For example, previous 100 and new 50, cut, store 100.
    state.unsettledPeriodMs = cut ? std::max(integration, previous) : 0;
    return 0;
}

// A flash delay of 0 is never written. A value equal to the last applied one is skipped. The
// applied value is noted under the lock before the register write.
int16_t cadrelProgramIntegration(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int flash = 0;
    {
        std::lock_guard lock(state.mutex);
        flash = record->flashDelay;
        if (flash == 0 || flash == state.appliedFlashDelay)
            return 0;
        state.appliedFlashDelay = flash;
    }
    writeRegister(*boardIo(), kFlashDelay, static_cast<std::uint32_t>(flash));
    return 0;
}

int16_t cadrelResetAndApplyTiming(RegistrationRecord* record)
{
    DriverState& state = driverState();
    bool reopen = false;
    int mode = 0;
    int count = 0;
    bool fix = false;
    int divisor = 4;
    std::uint32_t low = 0;
    {
        std::lock_guard lock(state.mutex);
        // reopen is consumed under the lock, so the setup below runs once per connection.
        reopen = state.reopen;
        state.reopen = false;
        mode = state.multichannelMode;
        count = state.multichannelCount;
        fix = state.pciRq5Fix;
        divisor = boardFields().cadrelClockDivisor;
        low = triggerBits(record->triggerMode, boardFields().strobeOn);
    }
    auto io = boardIo();
    if (reopen) {
        writeRegister(*io, kClockEnable, 1);
        // The rotator count is count*8+8 in multichannel mode 2 (count 3 gives 32). Otherwise it
        // is 8 with the RQ5 fix, or the clock divisor, 4 by default.
        writeRegister(*io, kRotatorCount,
                      static_cast<std::uint32_t>(mode == 2 ? count * 8 + 8
                                                 : fix     ? 8
                                                           : divisor));
        // The low 12 bits of the card ID are compared here, and the result is what
        // CadrelPCI_IsPCIPlus reports.
        const bool plus = (io->readPort(1, kCardId, 2) & 0xFFF) == 0xA08;
        std::lock_guard lock(state.mutex);
        state.cadrelPciPlus = plus;
    }
    // Bit 0x20 is held for 10 ms and then cleared while the trigger bits are kept. The stored byte
    // becomes the base StartChannel builds on.
    writeRegister(*io, kCadrelControl, low | 32);
    core::WaitMilliseconds(10);
    writeRegister(*io, kCadrelControl, low);
    {
        std::lock_guard lock(state.mutex);
        boardFields().controlByte = low;
    }
    // Frequency is programmed before integration and both results are ignored. timingDirty is
    // cleared only after both.
    cadrelProgramFrequency(record);
    cadrelProgramIntegration(record);
    std::lock_guard lock(state.mutex);
    record->timingDirty = 0;
    return 0;
}

ChannelStart cadrelStartChannel(RegistrationRecord* record)
{
    DriverState& state = driverState();
    if (const auto ended = applyTimingIfDirty(record))
        return *ended;
    int channel = 0;
    std::uint32_t byte = 0;
    std::uint32_t bits = 0;
    int trigger = 0;
    int scanCounter = 0;
    int integration = 0;
    int trigTimeout = 0;
    {
        std::lock_guard lock(state.mutex);
        // A currentChannel of -1 is treated as channel 0.
        channel = std::max(state.currentChannel, 0);
        byte = boardFields().controlByte;
        trigger = record->triggerMode;
        bits = triggerBits(trigger, boardFields().strobeOn);
        scanCounter = record->scanCounter;
        integration = record->integration;
        trigTimeout = state.trigTimeoutMs;
    }
    byte = selectChannel(byte, channel);
    // The trigger bits replace bits 1 and 2 of the byte after the channel select bits are set.
    byte = (byte & ~0x06u) | bits;
    auto io = boardIo();
    writeRegister(*io, kCadrelControl, byte);
    // The byte is written, pulsed with 0x20, then written again without it.
    writeRegister(*io, kCadrelControl, byte | 0x20);
    writeRegister(*io, kCadrelControl, byte & ~0x20u);
    // The start byte clears 0x20 and sets 0x41.
    byte = ((byte & ~0x20u) | 0x41);
    // The start trigger is awaited only in trigger mode 1, on channel 0 of the record's first
    // scan.
    if (trigger == 1 && channel == 0 && scanCounter == 0) {
        if (const auto answer = awaitStartTrigger(record, 1, kCadrelStatus, 2))
            return *answer;
    }
    byte |= bits;
    std::uint32_t delay = istrelWatchdogMs(trigger, integration);
    // For trigger modes 2 and 3 a positive trigger time-out replaces the computed delay, so 5000
    // ms of time-out arms a 5000 ms watchdog.
    if ((trigger == 2 || trigger == 3) && trigTimeout > 0)
        delay = static_cast<std::uint32_t>(trigTimeout);
    return startAcquisition(record, *io, byte, delay, cadrelWriteControl);
}

// Stores pixels 2 to 2047 with bit 11 inverted.
void cadrelChannelComplete(int channel, bool add)
{
    channelCompleteWith(channel, add, 2, kPixels - 1, true);
}

void cadrelTransferData()
{
    DriverState& state = driverState();
    auto io = boardIo();
    // Interrupt control is re-armed before anything else is done.
    io->writePort(0, kInterruptControl, 2, kInterruptRearm);
    std::uint32_t byte = 0;
    int mode = 0;
    int count = 0;
    {
        std::lock_guard lock(state.mutex);
        const RegistrationRecord* record = state.current;
        const int trigger = record ? record->triggerMode : 0;
        const bool strobe = boardFields().strobeOn;
        byte = boardFields().controlByte;
        // Masking with 0xBE clears the start bits 0x01 and 0x40, and the trigger bits are then set
        // again. With neither a trigger nor the strobe, 0xB8 also clears bits 1 and 2.
        if (trigger == 2)
            byte = (byte & 0xBE) | 4;
        else if (trigger == 3)
            byte = (byte & 0xBE) | 6;
        else if (strobe)
            byte = (byte & 0xBE) | 2;
        else
            byte &= 0xB8;
        boardFields().controlByte = byte;
        mode = state.multichannelMode;
        count = state.multichannelCount;
    }
    // In mode 2 this write waits until after the FIFO has been read.
    if (mode != 2)
        writeRegister(*io, kCadrelControl, byte);

    const auto delivered = claimInterruptChannel();
    // When no channel is claimed the FIFO is left unread.
    if (!delivered)
        return;
    const int channels = count + 1;
    // Mode 2 reads channels*2048 samples, so count 3 gives 4 channels and 8192 samples (16384
    // bytes). Mode 1 reads 2048 samples stored from raw 0. Other modes read 2047 stored from raw
    // 1.
    const std::size_t samples = mode == 2   ? static_cast<std::size_t>(channels * kPixels)
                                : mode == 1 ? kPixels
                                            : kPixels - 1;
    std::vector<std::uint8_t> bytes(samples * 2);
    io->readPortBlock(1, kCadrelFifo, 2, bytes);
    if (mode == 2)
        writeRegister(*io, kCadrelControl, byte);
    auto sampleAt = [&](std::size_t k) {
        return static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    };
    if (mode != 2) {
        deliverSamples(bytes, mode == 1 ? 0 : 1, samples, cadrelChannelComplete, *delivered);
        return;
    }
    // Rotator: sample p of channel i is sample p * channels + i of the stream.
    {
        // The status and the advance flag are set once for all the channels.
        std::lock_guard lock(state.mutex);
        state.acquisitionStatus = core::kStatusChannelDone;
        boardFields().advanceAfterInterrupt = true;
    }
    // For channels 4, channel 1 and pixel 2, the sample comes from stream index 9. The mutex is
    // taken per channel and released before cadrelChannelComplete, which must run without it.
    for (int i = 0; i < channels; ++i) {
        {
            std::lock_guard lock(state.mutex);
            for (int p = 0; p + 1 < kPixels; ++p)
                state.rawBuffer[static_cast<std::size_t>(p + 1)] =
                    sampleAt(static_cast<std::size_t>(p * channels + i));
        }
        cadrelChannelComplete(i, delivered->add);
    }
}

void cadrelQuietBoard()
{
    quietControl(cadrelWriteControl);
}

void cadrelAdvanceSequencer()
{
    advanceAndQuiet(cadrelQuietBoard);
}

// Shutdown does no board I/O here, and Shutdown_CadrelPCI_Istrel is equally empty.
void cadrelShutdownHardware() {}

} // namespace

core::OperationSet cadrelPciOperationSet()
{
    core::OperationSet set;
    set.name = "IstrelCadrelPCIOperationSet";
    set.TransferData = cadrelTransferData;
    set.StartChannel = cadrelStartChannel;
    set.ProgramIntegration = cadrelProgramIntegration;
    set.ProgramFrequency = cadrelProgramFrequency;
    set.ResetAndApplyTiming = cadrelResetAndApplyTiming;
    set.AdvanceSequencer = cadrelAdvanceSequencer;
    set.ChannelComplete = cadrelChannelComplete;
    set.ShutdownHardware = cadrelShutdownHardware;
    return set;
}

void registerCadrelPciSet()
{
    core::registerOperationSet("IstrelCadrelPCIOperationSet", cadrelPciOperationSet());
}

} // namespace driver::boards

using driver::core::guardExport;
using driver::core::guardExportVoid;

VYK_API int16_t CadrelPCI_WriteDIO(uint8_t highByte, uint8_t lowByte)
{
    return guardExport<int16_t>("CadrelPCI_WriteDIO", 0, [&] {
        // The two bytes form one 16-bit word, so 0x12 and 0x34 become 0x1234.
        driver::boards::writeRegister(*driver::boards::boardIo(), driver::boards::kDigitalIo,
                                      static_cast<std::uint32_t>(highByte * 256 + lowByte));
        return int16_t{0};
    });
}

VYK_API uint16_t CadrelPCI_ReadDIO(void)
{
    return guardExport<uint16_t>("CadrelPCI_ReadDIO", 0, [] {
        return static_cast<uint16_t>(
            driver::boards::boardIo()->readPort(1, driver::boards::kDigitalIo, 2));
    });
}

VYK_API int16_t CadrelPCI_AnalogOut(int16_t channel, uint16_t value)
{
    return guardExport<int16_t>("CadrelPCI_AnalogOut", channel, [&] {
        // A channel other than 0 or 1 is returned as the result and nothing is written.
        if (channel != 0 && channel != 1)
            return channel;
        driver::boards::writeRegister(
            *driver::boards::boardIo(),
            channel == 0 ? driver::boards::kAnalogOut0 : driver::boards::kAnalogOut1, value);
        return int16_t{0};
    });
}

VYK_API int16_t CadrelPCI_IsPCIPlus(void)
{
    return guardExport<int16_t>("CadrelPCI_IsPCIPlus", 0, [] {
        std::lock_guard lock(driver::core::driverState().mutex);
        // Reports the card check of the last reset that followed a connect.
        return static_cast<int16_t>(driver::core::driverState().cadrelPciPlus ? 1 : 0);
    });
}

VYK_API void Shutdown_CadrelPCI_Istrel(void)
{
    guardExportVoid("Shutdown_CadrelPCI_Istrel", [] {});
}
