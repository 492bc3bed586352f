/*
 * Builds six ISA board operation sets from the rows of kIsaProfiles, each wired into a
 * core::OperationSet by templates indexed by row. Gavrel and IstrelBT rows share one group of
 * timing routines, and Istrel rows use another. Each timing routine copies record and driver-state
 * fields under the driver mutex, writes the counter ports outside the lock, then stores what it
 * applied under the lock again. A reset pulses control bit 0x20 for 10 ms and stores the resulting
 * control byte. It then programs frequency before integration, and clears timingDirty last.
 */
#include "driver/boards/IsaBoardSets.h"

#include "driver/boards/BoardCommon.h"
#include "driver/core/OperationSetSelector.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace driver::boards {
namespace {

using core::ChannelStart;
using core::DriverState;
using core::driverState;

// Board ports (offsets from the base address, byte wide).
constexpr std::uint32_t kCounter0 = 0;
constexpr std::uint32_t kIsaCounter1 = 1;
constexpr std::uint32_t kIsaCounter2 = 2;
constexpr std::uint32_t kIsaCounterControl = 3;
constexpr std::uint32_t kIsaControl = 4;
constexpr std::uint32_t kIsaStatus = 5;
constexpr std::uint32_t kIsaFifo = 6;

// A set is a row: its timing, how many samples an interrupt reads and from which raw
// index, and the last pixel it stores (from pixel 2).
struct IsaProfile
{
    const char* name;
    TimingKind timing;
    // Interrupts read twice this many bytes from the FIFO port, two bytes per sample.
    int samplesRead;
    // Passed to deliverSamples as the raw sample index where stored data begins. The Dovrin rows
    // read one sample more and start at index 0.
    int firstRawIndex;
    int lastPixel;
};

// Row order matters: the templates take a row index P, and isaSets builds the sets for indices 0
// to 5. For example, row 1 reads 2047 samples from raw index 1 but stores pixels only up to 1099.
constexpr IsaProfile kIsaProfiles[] = {
    {"GavrelBrontelOperationSet", TimingKind::Gavrel, 1099, 1, 1099},
    {"IstrelBTBrontelOperationSet", TimingKind::IstrelBT, 2047, 1, 1099},
    {"IstrelBrontelOperationSet", TimingKind::Istrel, 2047, 1, 2047},
    {"GavrelDovrinOperationSet", TimingKind::Gavrel, 1100, 0, 1099},
    {"IstrelBTDovrinOperationSet", TimingKind::IstrelBT, 2048, 0, 1099},
    {"IstrelDovrinOperationSet", TimingKind::Istrel, 2048, 0, 2047},
};

// The caller must hold driverState().mutex; isFornic takes the lock itself.
bool fornicLocked(const DriverState& state)
{
    return state.adcType == VYK_ADC_FORNICPC104;
}

bool isFornic()
{
    std::lock_guard lock(driverState().mutex);
    return fornicLocked(driverState());
}

void isaWriteControl(platform::portio::PortIo& io, std::uint32_t byte)
{
    // Only the low byte of the value reaches the control port.
    io.writePort(0, kIsaControl, 1, byte & 0xFF);
}

// Gavrel and IstrelBT timing.
int16_t gavrelProgramFrequency(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int integration = 0;
    {
        std::lock_guard lock(state.mutex);
        // The clamp to 1..500 keeps 4000 / integration from dividing by zero. Writing it back
        // leaves the record showing the applied value.
        integration = std::clamp<int>(record->integration, 1, 500);
        record->integration = static_cast<std::uint16_t>(integration);
        state.appliedPeriodMs = integration;
    }
    auto io = boardIo();
    io->writePort(0, kIsaCounterControl, 1, 0x3E);
    // For example, integration 8 loads counter 0 with 500, and integration 500 loads 8.
    writeCounter(*io, kCounter0, static_cast<std::uint32_t>(4000 / integration));
    return 0;
}

template <TimingKind Kind> int16_t gavrelProgramIntegration(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int integration = 0;
    int flash = 0;
    int boxcar = 0;
    {
        std::lock_guard lock(state.mutex);
        // A zero integration counts as 1, so the division below cannot fault.
        integration = record->integration == 0 ? 1 : record->integration;
        flash = record->flashDelay;
        boxcar = record->boxcarHalfWidth;
    }
    auto io = boardIo();
    // With no flash delay, counters 1 and 2 get only their mode words and no counts.
    if (flash == 0) {
        io->writePort(0, kIsaCounterControl, 1, 0x7A);
        io->writePort(0, kIsaCounterControl, 1, 0xBA);
        return 0;
    }
    io->writePort(0, kIsaCounterControl, 1, 0x7E);
    writeCounter(*io, kIsaCounter1, static_cast<std::uint32_t>(4000 / integration));
    io->writePort(0, kIsaCounterControl, 1, 0xBE);
    const int factor = Kind == TimingKind::IstrelBT ? boxcar : 1;
    // For example, flash 16 loads 512 for Gavrel; for IstrelBT with boxcar 2, it loads 1024.
    writeCounter(*io, kIsaCounter2, static_cast<std::uint32_t>(factor * 8192 / flash));
    return 0;
}

template <TimingKind Kind> int16_t gavrelResetAndApplyTiming(RegistrationRecord* record)
{
    auto io = boardIo();
    // The reset bit is held for 10 ms, then the control port returns to zero.
    isaWriteControl(*io, 0x20);
    core::WaitMilliseconds(10);
    isaWriteControl(*io, 0);
    {
        std::lock_guard lock(driverState().mutex);
        // Later channel starts build on this stored byte, so it must match what the port was
        // given.
        boardFields().controlByte = 0;
    }
    gavrelProgramFrequency(record);
    gavrelProgramIntegration<Kind>(record);
    std::lock_guard lock(driverState().mutex);
    record->timingDirty = 0;
    return 0;
}

// Istrel timing.
int16_t isaIstrelProgramFrequency(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int integration = 0;
    int previous = 0;
    int divisor = 10;
    bool noDelay = false;
    {
        std::lock_guard lock(state.mutex);
        // Nothing is rewritten when the record's period is already applied and no earlier settle
        // was cut short.
        if (record->integration == state.appliedPeriodMs && state.unsettledPeriodMs == 0)
            return 0;
        // The Fornic board accepts a period down to 2, others down to 3; the upper bound is 64000.
        const int minimum = fornicLocked(state) ? 2 : 3;
        integration = std::clamp<int>(record->integration, minimum, 64000);
        // The settle is timed from the longer of the applied and the still-unsettled period.
        previous = std::max(state.appliedPeriodMs, state.unsettledPeriodMs);
        divisor = state.frequencyDivisor;
        noDelay = boardFields().noIntegrationTimeDelay != 0;
    }
    auto io = boardIo();
    io->writePort(0, kIsaCounterControl, 1, 0xBE);
    writeCounter(*io, kIsaCounter2, static_cast<std::uint32_t>(integration));
    // A stop ends the settle; the period is then programmed again at the next scan, whose
    // settle waits for the longer period this one was waiting for, whatever the new one.
    const bool cut = !noDelay && core::WaitMillisecondsOfScan(
                                     periodSettleMs(integration, previous, divisor), record);
    std::lock_guard lock(state.mutex);
    state.appliedPeriodMs = integration;
    // For example, with integration 100 and previous 500, a cut settle leaves 500 unsettled. The
    // check above then fails next time even with the same integration.
    state.unsettledPeriodMs = cut ? std::max(integration, previous) : 0;
    return 0;
}

int16_t istrelProgramIntegration(RegistrationRecord* record)
{
    DriverState& state = driverState();
    int flash = 0;
    {
        std::lock_guard lock(state.mutex);
        flash = record->flashDelay;
        // A zero or unchanged flash delay is skipped. appliedFlashDelay is updated before the port
        // write.
        if (flash == 0 || flash == state.appliedFlashDelay)
            return 0;
        state.appliedFlashDelay = flash;
    }
    auto io = boardIo();
    io->writePort(0, kIsaCounterControl, 1, 0x7E);
    writeCounter(*io, kIsaCounter1, static_cast<std::uint32_t>(flash));
    return 0;
}

int16_t isaIstrelResetAndApplyTiming(RegistrationRecord* record)
{
    DriverState& state = driverState();
    bool reopen = false;
    bool fornic = false;
    int trigger = 0;
    bool strobe = false;
    {
        std::lock_guard lock(state.mutex);
        reopen = state.reopen;
        // The reopen request is consumed here, so counter 0 is reloaded only once per reopen.
        state.reopen = false;
        fornic = fornicLocked(state);
        trigger = record->triggerMode;
        strobe = boardFields().strobeOn;
    }
    auto io = boardIo();
    if (reopen) {
        io->writePort(0, kIsaCounterControl, 1, 0x3E);
        writeCounter(*io, kCounter0, fornic ? 2 : 4);
    }
    // Trigger mode 2 gives 4 and mode 3 gives 6; otherwise the strobe flag gives 2 or 0. The value
    // is pulsed with 0x20, then held.
    const std::uint32_t low = trigger == 2 ? 4 : trigger == 3 ? 6 : strobe ? 2 : 0;
    isaWriteControl(*io, low | 32);
    core::WaitMilliseconds(10);
    isaWriteControl(*io, low);
    {
        std::lock_guard lock(state.mutex);
        boardFields().controlByte = low;
    }
    isaIstrelProgramFrequency(record);
    istrelProgramIntegration(record);
    std::lock_guard lock(state.mutex);
    record->timingDirty = 0;
    return 0;
}

template <int P> ChannelStart isaStartChannel(RegistrationRecord* record)
{
    constexpr IsaProfile profile = kIsaProfiles[P];
    DriverState& state = driverState();
    // A value here means the start already ended while applying timing, and that answer is
    // returned as is.
    if (const auto ended = applyTimingIfDirty(record))
        return *ended;

    int channel = 0;
    std::uint32_t byte = 0;
    int strobeSelect = 0;
    int trigger = 0;
    int scanCounter = 0;
    int integration = 0;
    {
        std::lock_guard lock(state.mutex);
        // A current channel of -1 is treated as channel 0.
        channel = std::max(state.currentChannel, 0);
        byte = boardFields().controlByte;
        strobeSelect = record->strobeFlashSelect;
        trigger = record->triggerMode;
        scanCounter = record->scanCounter;
        integration = record->integration;
    }
    byte = selectChannel(byte, channel);
    byte &= ~0x02u;
    auto io = boardIo();
    isaWriteControl(*io, byte);
    isaWriteControl(*io, (byte & 0xBE) | 0x20);
    isaWriteControl(*io, byte & 0xBE);
    byte |= strobeSelect == 0 ? 0x43 : 0x41;

    // Only the first channel of a triggered record's first scan waits for the start trigger on the
    // status port.
    if (trigger != 0 && channel == 0 && scanCounter == 0) {
        if (const auto answer = awaitStartTrigger(record, 0, kIsaStatus, 1))
            return *answer;
    }

    // IstrelBT rows use the Gavrel watchdog formula, as they do for timing.
    const std::uint32_t delay = profile.timing == TimingKind::Istrel
                                    ? istrelWatchdogMs(trigger, integration)
                                    : gavrelWatchdogMs(integration);
    return startAcquisition(record, *io, byte, delay, isaWriteControl);
}

template <int P> void isaChannelComplete(int channel, bool add)
{
    constexpr IsaProfile profile = kIsaProfiles[P];
    // Pixels from 2 to the profile's last pixel are kept.
    channelCompleteWith(channel, add, 2, profile.lastPixel, isFornic());
}

void isaQuietBoard()
{
    quietControl(isaWriteControl);
}

void isaAdvanceSequencer()
{
    advanceAndQuiet(isaQuietBoard);
}

template <int P> void isaTransferData()
{
    constexpr IsaProfile profile = kIsaProfiles[P];
    DriverState& state = driverState();
    auto io = boardIo();
    std::uint32_t byte = 0;
    {
        std::lock_guard lock(state.mutex);
        // Bits 0x41 are cleared and stored before the read, so the board is quieted even when no
        // channel is claimed.
        byte = boardFields().controlByte & 0xBE;
        boardFields().controlByte = byte;
    }
    isaWriteControl(*io, byte);

    const auto delivered = claimInterruptChannel();
    // With no channel claimed, the FIFO is left unread and the reset pulse below is not sent.
    if (!delivered)
        return;
    const auto samples = static_cast<std::size_t>(profile.samplesRead);
    std::vector<std::uint8_t> bytes(samples * 2);
    io->readPortBlock(0, kIsaFifo, 2, bytes);
    // After the read, the 0x20 bit is pulsed with the quieted byte.
    isaWriteControl(*io, byte | 0x20);
    isaWriteControl(*io, byte);
    deliverSamples(bytes, static_cast<std::size_t>(profile.firstRawIndex), samples,
                   isaChannelComplete<P>, *delivered);
}

void isaShutdownHardware()
{
    // Writes zero to the control port, the same value the reset leaves.
    boardIo()->writePort(0, kIsaControl, 1, 0);
}

template <int P> core::OperationSet isaMakeSet()
{
    constexpr IsaProfile profile = kIsaProfiles[P];
    core::OperationSet set;
    set.name = profile.name;
    set.TransferData = isaTransferData<P>;
    set.StartChannel = isaStartChannel<P>;
    set.AdvanceSequencer = isaAdvanceSequencer;
    set.ChannelComplete = isaChannelComplete<P>;
    set.ShutdownHardware = isaShutdownHardware;
    // This works as a compile-time branch only because profile is constexpr; only one timing group
    // is instantiated per row.
    if constexpr (profile.timing == TimingKind::Istrel) {
        set.ProgramFrequency = isaIstrelProgramFrequency;
        set.ProgramIntegration = istrelProgramIntegration;
        set.ResetAndApplyTiming = isaIstrelResetAndApplyTiming;
    } else {
        set.ProgramFrequency = gavrelProgramFrequency;
        // The template argument is Gavrel or IstrelBT, which selects the flash count scaling.
        set.ProgramIntegration = gavrelProgramIntegration<profile.timing>;
        set.ResetAndApplyTiming = gavrelResetAndApplyTiming<profile.timing>;
    }
    return set;
}

// A function-local table: the sets register from another file's static initialiser.
std::span<const core::OperationSet> isaSets()
{
    // Each index matches the kIsaProfiles row of the same position.
    static const core::OperationSet table[] = {isaMakeSet<0>(), isaMakeSet<1>(), isaMakeSet<2>(),
                                               isaMakeSet<3>(), isaMakeSet<4>(), isaMakeSet<5>()};
    return table;
}

} // namespace

core::OperationSet isaBoardOperationSet(const char* name)
{
    // Looks the name up among the six sets.
    return setNamed(isaSets(), name);
}

void registerIsaBoardSets()
{
    // Registers all six sets together.
    registerSets(isaSets());
}

} // namespace driver::boards
