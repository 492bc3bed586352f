/*
 * Simulates an A/D board behind the port-I/O interface for tests, with every piece of state
 * guarded by m_mutex. writePort logs each write, lets noteTimingLocked turn 8254-style counter
 * loads into a period, and then applies the board kind's register meaning. A control write with
 * the arm bits calls armLocked, which fills the FIFO (or the DAQ700's list samples) and hands one
 * interrupt to raiseLocked. raiseLocked drops the interrupt, holds it back, signals it at once or
 * queues a due time that waitInterrupt later turns into a signal. Multiplexer and rotator
 * registers are read at arm time, so they must be written before the arming control word.
 */
#include "sim/boards/SimulatedBoard.h"

#include "platform/portio/TransferList.h"

#include <algorithm>

namespace sim::boards {
namespace {

// Samples per arm: a Brontel stream from pixel 1 holds 2047 samples, a rotator stream 2048 per
// channel, the DAQ700 list exactly 2048.
constexpr int kFifoPixels = 2048;
// Bits above the 12 significant ones carry noise, so readers must mask them.
constexpr std::uint16_t kHighNoise = 0xA000;

// ISA ports.
constexpr std::uint32_t kIsaControl = 4;
constexpr std::uint32_t kIsaStatus = 5;
constexpr std::uint32_t kIsaFifo = 6;
constexpr std::uint32_t kIsaMultiplexer = 7;
// CadrelPCI registers (range 1).
constexpr std::uint32_t kCadrelRotatorCount = 0;
constexpr std::uint32_t kCadrelControl = 8;
constexpr std::uint32_t kCadrelStatus = 10;
constexpr std::uint32_t kCadrelFifo = 12;
constexpr std::uint32_t kCadrelMultiplexer = 14;
constexpr std::uint32_t kCadrelDio = 20;
constexpr std::uint32_t kCadrelId = 26;
// Its value, cut to 16 bits, is the CadrelPCI period in ms.
constexpr std::uint32_t kCadrelIntegration = 4;
// DAQ700 ports.
constexpr std::uint32_t kDaqChannel = 0;
constexpr std::uint32_t kDaqControl = 4;
// The 8254-type counters: ISA counters 0 to 2 and control word at ports 0 to 3; the
// DAQ700's counters 1 and 2 and control word at ports 9 to 11.
constexpr std::uint32_t kIsaCounter0 = 0;
constexpr std::uint32_t kIsaCounter2 = 2;
constexpr std::uint32_t kIsaCounterControl = 3;
constexpr std::uint32_t kDaqCounter1 = 9;
constexpr std::uint32_t kDaqCounter2 = 10;
constexpr std::uint32_t kDaqCounterControl = 11;
// Control words that load a counter low byte first: counter 0, 1 and 2 in the modes the
// board sets use.
constexpr std::uint32_t kLoadCounter0 = 0x3E;
constexpr std::uint32_t kLoadCounter1 = 0x7E;
constexpr std::uint32_t kLoadCounter2 = 0xBE;
constexpr std::uint32_t kLoadCounter2Rate = 0xB6;
// The Istrel sets load ISA counter 0 with a clock divisor of at most this.
constexpr std::uint32_t kClockDivisorMax = 4;

} // namespace

SimulatedBoard::SimulatedBoard(BoardKind kind) : m_kind(kind) {}

// Channel and pixel fold into 12 bits: channel 1, pixel 2 gives 512 + 6 = 518, while channel 8,
// pixel 0 gives 4096, which wraps to 0.
std::uint16_t SimulatedBoard::pixelValue(int channel, int pixel)
{
    return static_cast<std::uint16_t>((channel * 512 + pixel * 3) & 0xFFF);
}

// Adds what the wire carries on top of pixelValue: 518 (0x206) goes out as 0xA206, and on Fornic
// or CadrelPCI bit 11 flips first, giving 0xAA06.
std::uint16_t SimulatedBoard::wireSample(int channel, int pixel) const
{
    std::uint16_t value = pixelValue(channel, pixel);
    if (m_kind == BoardKind::Fornic || m_kind == BoardKind::CadrelPci)
        value ^= 0x800;
    return static_cast<std::uint16_t>(value | kHighNoise);
}

void SimulatedBoard::setNoInterrupt(bool on)
{
    std::lock_guard lock(m_mutex);
    m_noInterrupt = on;
}

void SimulatedBoard::setLateInterrupt(bool on)
{
    std::lock_guard lock(m_mutex);
    m_late = on;
}

// Counts the held interrupts as raised under the lock, then signals them outside it and straight
// away, without going through the period queue.
int SimulatedBoard::releaseLateInterrupts()
{
    int held = 0;
    {
        std::lock_guard lock(m_mutex);
        held = m_held;
        m_held = 0;
        m_raised += held;
    }
    for (int k = 0; k < held; ++k)
        m_signal.raise();
    return held;
}

void SimulatedBoard::setTriggerInput(bool present)
{
    std::lock_guard lock(m_mutex);
    m_trigger = present;
}

void SimulatedBoard::setPciPlus(bool plus)
{
    std::lock_guard lock(m_mutex);
    m_pciPlus = plus;
}

void SimulatedBoard::setDigitalInput(std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_digitalInput = value;
}

void SimulatedBoard::setFifoReadHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_fifoReadHook = std::move(hook);
}

std::vector<PortWrite> SimulatedBoard::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

// writePort notifies m_changed after each logged write, so this wakes as writes arrive.
bool SimulatedBoard::waitForWrites(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return m_writes.size() >= count; });
}

void SimulatedBoard::clearWrites()
{
    std::lock_guard lock(m_mutex);
    m_writes.clear();
}

int SimulatedBoard::interruptsRaised() const
{
    std::lock_guard lock(m_mutex);
    return m_raised;
}

int SimulatedBoard::interruptsHandled() const
{
    std::lock_guard lock(m_mutex);
    return m_handled;
}

bool SimulatedBoard::waitForInterruptsHandled(int count, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return m_handled >= count; });
}

// readPortBlock bumps m_fifoReadersInHook and notifies before it calls the hook, so this returns
// while a reader is still held inside it.
bool SimulatedBoard::waitForInterruptsHandledOrFifoRead(int count,
                                                        std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound,
                              [&] { return m_handled >= count || m_fifoReadersInHook > 0; });
}

int SimulatedBoard::armCount() const
{
    std::lock_guard lock(m_mutex);
    return m_arms;
}

bool SimulatedBoard::interruptEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_interruptOn;
}

// Caller holds m_mutex. A dropped interrupt is not counted as raised, and a held one is counted
// only on release. With a period, the due time is queued rather than signalled.
void SimulatedBoard::raiseLocked()
{
    if (m_noInterrupt)
        return;
    if (m_late) {
        ++m_held;
        return;
    }
    ++m_raised;
    if (m_periodMs == 0)
        m_signal.raise();
    else {
        m_due.push_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_periodMs));
        // A waiter already asleep recomputes when to wake.
        m_signal.wake();
    }
}

std::uint32_t SimulatedBoard::programmedPeriodMs() const
{
    std::lock_guard lock(m_mutex);
    return m_periodMs;
}

// CadrelPCI takes its period from one register. The others decode counter loads in range 0: a
// control word selects a counter and restarts the byte order, then two data writes give the low
// and high byte.
void SimulatedBoard::noteTimingLocked(int range, std::uint32_t offset, std::uint32_t value)
{
    if (m_kind == BoardKind::CadrelPci) {
        if (range == 1 && offset == kCadrelIntegration)
            m_periodMs = value & 0xFFFF;
        return;
    }
    const bool daq = m_kind == BoardKind::Daq700;
    if (range != 0)
        return;
    if (offset == (daq ? kDaqCounterControl : kIsaCounterControl)) {
        m_counterControl = value & 0xFF;
        m_counterHalf = false;
        return;
    }
    // Only counters loaded with the control words of the board sets' timing count.
    enum class Counter
    {
        IsaRate,   // ISA counter 0: a clock divisor (Istrel, 4 or less) or 4 counts a ms
        IsaPeriod, // ISA counter 2: ms, unless counter 0 holds a rate (then the flash)
        DaqRate,   // DAQ700 counter 1: 2 ms a count
        DaqPeriod, // DAQ700 counter 2 in rate mode: ms
    };
    Counter counter;
    // Writes to other counters, or after other control words, return here without touching the
    // byte phase.
    if (!daq && offset == kIsaCounter0 && m_counterControl == kLoadCounter0)
        counter = Counter::IsaRate;
    else if (!daq && offset == kIsaCounter2 && m_counterControl == kLoadCounter2)
        counter = Counter::IsaPeriod;
    else if (daq && offset == kDaqCounter1 && m_counterControl == kLoadCounter1)
        counter = Counter::DaqRate;
    else if (daq && offset == kDaqCounter2 && m_counterControl == kLoadCounter2Rate)
        counter = Counter::DaqPeriod;
    else
        return;
    if (!m_counterHalf) {
        m_counterLow = value & 0xFF;
        m_counterHalf = true;
        return;
    }
    m_counterHalf = false;
    // ISA control 0x3E, then 0x10 and 0x27 to port 0, give count 0x2710 = 10000; that is above 4,
    // so the period becomes 2500 ms.
    const std::uint32_t count = m_counterLow | (value & 0xFF) << 8;
    switch (counter) {
    case Counter::IsaRate:
        m_isaRate = count;
        if (count > kClockDivisorMax)
            m_periodMs = count / 4;
        break;
    case Counter::IsaPeriod:
        // Counter 2 only sets the period while counter 0 holds a divisor or was never loaded: with
        // a divisor of 2, a count of 100 gives 100 ms.
        if (m_isaRate <= kClockDivisorMax)
            m_periodMs = count;
        break;
    case Counter::DaqRate:
        // A DAQ700 counter-1 count of 50 gives 100 ms.
        m_periodMs = count * 2;
        break;
    case Counter::DaqPeriod:
        m_periodMs = count;
        break;
    }
}

// Each arm discards unread FIFO samples and raises exactly one interrupt, even when nothing was
// queued.
void SimulatedBoard::armLocked(int channel)
{
    ++m_arms;
    m_fifo.clear();
    if (m_kind == BoardKind::Daq700) {
        m_listSamples.assign(kFifoPixels, 0);
        for (int p = 0; p < kFifoPixels; ++p)
            m_listSamples[static_cast<std::size_t>(p)] = wireSample(channel, p);
        raiseLocked();
        return;
    }
    if (m_kind == BoardKind::CadrelPci && (m_multiplexer & 0x10)) {
        // Special pixel rotator: every channel whole from pixel 1, pixel by pixel in turn.
        const int channels = static_cast<int>(m_rotatorCount / 8);
        for (int p = 1; p <= kFifoPixels; ++p)
            for (int c = 0; c < channels; ++c)
                m_fifo.push_back(wireSample(c, p));
        raiseLocked();
        return;
    }
    // The stream starts at pixel 1 on the boards that drop their first sample.
    const int first = m_kind == BoardKind::Dovrin ? 0 : 1;
    const bool cadrelNormal = m_kind == BoardKind::CadrelPci && m_multiplexer >= 8;
    // A multiplexer value of 8 or more streams (low three bits + 1) channels, and the armed
    // channel is then ignored.
    const int channels = m_multiplexer >= 8 ? static_cast<int>(m_multiplexer & 7) + 1 : 1;
    const int start = cadrelNormal ? 0 : first;
    for (int p = start; p < kFifoPixels; ++p) {
        // With 4 channels from pixel 1, pixel 1 goes to channel 0, pixel 2 to channel 1 and so on.
        // CadrelPCI multiplexing starts at pixel 0, which therefore goes to channel 3.
        const int owner = channels > 1 ? (p + channels - 1) % channels : channel;
        m_fifo.push_back(wireSample(owner, p));
    }
    raiseLocked();
}

// An empty FIFO reads as the noise bits alone, which mask to 0.
std::uint16_t SimulatedBoard::popFifoLocked()
{
    if (m_fifo.empty())
        return kHighNoise;
    const std::uint16_t value = m_fifo.front();
    m_fifo.pop_front();
    return value;
}

// Width is ignored and unknown registers read 0. A single FIFO read pops one sample, just as a
// block read does.
std::uint32_t SimulatedBoard::readPort(int range, std::uint32_t offset, int)
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t trigger = m_trigger ? 0x08 : 0x00;
    switch (m_kind) {
    case BoardKind::CadrelPci:
        if (range != 1)
            return 0;
        if (offset == kCadrelStatus)
            return trigger;
        if (offset == kCadrelFifo)
            return popFifoLocked();
        if (offset == kCadrelId)
            return m_pciPlus ? 0xFA08 : 0x0001;
        if (offset == kCadrelDio)
            return m_digitalInput;
        return 0;
    case BoardKind::Daq700:
        // Its status byte (range 0, offset 5) shows the trigger input on bit 3 as well.
        return range == 0 && offset == 5 ? trigger : 0;
    default:
        if (range != 0)
            return 0;
        if (offset == kIsaStatus)
            return trigger;
        if (offset == kIsaFifo)
            return popFifoLocked();
        return 0;
    }
}

// Every write is logged and decoded for timing before its register meaning applies. Arming needs
// bits 0x41 both set, and the channel comes from bits 3 and 4: 0x59 arms channel 3.
bool SimulatedBoard::writePort(int range, std::uint32_t offset, int widthBytes, std::uint32_t value)
{
    std::lock_guard lock(m_mutex);
    m_writes.push_back({range, offset, widthBytes, value});
    m_changed.notify_all();
    noteTimingLocked(range, offset, value);
    switch (m_kind) {
    case BoardKind::CadrelPci:
        if (range != 1)
            return true;
        if (offset == kCadrelRotatorCount)
            m_rotatorCount = value & 0xFFFF;
        else if (offset == kCadrelMultiplexer)
            m_multiplexer = value & 0xFFFF;
        else if (offset == kCadrelControl && (value & 0x41) == 0x41)
            armLocked(static_cast<int>((value >> 3) & 3));
        return true;
    case BoardKind::Daq700:
        if (offset == kDaqChannel)
            m_daqChannel = static_cast<int>((value + 112) & 0xFF);
        else if (offset == kDaqControl && (value & 0x08))
            armLocked(m_daqChannel);
        return true;
    default:
        if (offset == kIsaMultiplexer)
            m_multiplexer = value & 0xFF;
        else if (offset == kIsaControl && (value & 0x41) == 0x41)
            armLocked(static_cast<int>((value >> 3) & 3));
        return true;
    }
}

// Only 16-bit reads are simulated here; other widths go to PortIo's own block read.
bool SimulatedBoard::readPortBlock(int range, std::uint32_t offset, int widthBytes,
                                   std::span<std::uint8_t> out)
{
    if (widthBytes != 2)
        return PortIo::readPortBlock(range, offset, widthBytes, out);
    const bool fifo = m_kind == BoardKind::CadrelPci ? range == 1 && offset == kCadrelFifo
                                                     : range == 0 && offset == kIsaFifo;
    // The hook is copied under the lock but runs without it, so it can block while the test drives
    // the board on other threads.
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        if (fifo && m_fifoReadHook) {
            hook = m_fifoReadHook;
            ++m_fifoReadersInHook;
            m_changed.notify_all();
        }
    }
    if (hook) {
        hook();
        std::lock_guard lock(m_mutex);
        --m_fifoReadersInHook;
    }
    std::lock_guard lock(m_mutex);
    // Each 2-byte pair gets one sample, low byte first; a trailing odd byte stays untouched, and
    // non-FIFO addresses read zeros.
    for (std::size_t at = 0; at + 2 <= out.size(); at += 2) {
        const std::uint16_t value = fifo ? popFifoLocked() : 0;
        out[at] = static_cast<std::uint8_t>(value);
        out[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return true;
}

bool SimulatedBoard::mapRange(int, std::uint32_t, std::uint32_t)
{
    return true;
}

bool SimulatedBoard::runSpecialEntry(int, const platform::portio::TransferEntry& entry,
                                     std::span<std::uint8_t> extra)
{
    std::lock_guard lock(m_mutex);
    // Entries are logged with range -1, the opcode as offset and the first word as value.
    m_writes.push_back({-1, entry.opcode, 0, entry.words[0]});
    // The block-read opcode moves the armed channel's samples into the extra area.
    if (m_kind != BoardKind::Daq700 || entry.opcode != platform::portio::kOpBoard + 2)
        return true;
    std::size_t k = 0;
    // Samples go out low byte first. Pairs beyond the 2048 list samples, or any pair before the
    // first arm, get the noise value.
    for (std::size_t at = 0; at + 2 <= extra.size(); at += 2, ++k) {
        const std::uint16_t value = k < m_listSamples.size() ? m_listSamples[k] : kHighNoise;
        extra[at] = static_cast<std::uint8_t>(value);
        extra[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return true;
}

// Only recorded for interruptEnabled; raiseLocked does not consult it.
bool SimulatedBoard::enableInterrupt(int, bool on)
{
    std::lock_guard lock(m_mutex);
    m_interruptOn = on;
    return true;
}

platform::portio::InterruptWait SimulatedBoard::waitInterrupt(std::uint32_t boundMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    // A snapshot of the wake counter lets a later wakeInterruptWaiter end the wait, while
    // raiseLocked's wake only makes the loop recompute.
    const std::uint64_t wakes = m_wakes.load();
    {
        // The interrupt thread waits again: what it took before has been handled.
        std::lock_guard lock(m_mutex);
        if (m_handled != m_taken) {
            m_handled = m_taken;
            m_changed.notify_all();
        }
    }
    for (;;) {
        // Interrupts whose period has passed become pending; the wait ends at the next due.
        Clock::time_point until = deadline;
        {
            std::lock_guard lock(m_mutex);
            const Clock::time_point now = Clock::now();
            while (!m_due.empty() && m_due.front() <= now) {
                m_due.pop_front();
                m_signal.raise();
            }
            if (!m_due.empty())
                until = std::min(until, m_due.front());
        }
        const Clock::time_point now = Clock::now();
        const auto waitMs =
            until > now ? std::chrono::ceil<std::chrono::milliseconds>(until - now).count() : 0;
        if (m_signal.wait(static_cast<std::uint32_t>(waitMs))) {
            std::lock_guard lock(m_mutex);
            ++m_taken;
            return platform::portio::InterruptWait::Interrupt;
        }
        // A timed-out wait with no external wake and time left loops again, so on the next pass a
        // due entry is turned into a raise.
        if (m_wakes.load() != wakes || Clock::now() >= deadline)
            return platform::portio::InterruptWait::Timeout;
    }
}

void SimulatedBoard::wakeInterruptWaiter()
{
    // The counter goes up before the wake, so a waiter that wakes sees the change and returns
    // Timeout.
    ++m_wakes;
    m_signal.wake();
}

} // namespace sim::boards
