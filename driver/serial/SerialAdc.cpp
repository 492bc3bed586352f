/*
 * Drives a converter on a serial port through single-letter commands. Each public call first
 * passes refusal, which checks the converter type mask, hidden mode, the scan busy flag and
 * whether the port is open. Then, under the port lock, it sends an encoded frame and waits for a
 * one-byte ACK. Queries also read a two-byte reply, and scans send 'S' and read a variable-length
 * frame decoded by decodeScanFrame. A missed answer marks the converter silent, and later calls
 * fail at once for kSilentRetryMs. Scans hold the busy flag by token, so abortScan can cancel one
 * without the port lock.
 */
#include "driver/serial/SerialAdc.h"

#include "driver/core/DriverMessages.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"
#include "driver/serial/ScanBusy.h"
#include "driver/serial/SerialAdcProtocol.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace driver::serial {
namespace {

using Time = std::chrono::nanoseconds;

// Indexed 0 to 6 by baudOfIndex; index 2 (9600) is the default and the speed close returns the
// converter to.
constexpr int kBaudRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Passed to OpenSerialPort as both queue sizes.
constexpr std::size_t kQueueBytes = 10000;
// Room for the longest frame (a list of 2048 pixels with two escaped values each).
constexpr std::size_t kReceiveBytes = 32768;
// Added to the computed scan time to give the first-byte time-out of a scan.
constexpr int kScanMarginMs = 4000;
// enterHiddenMode answers kKalNoAck to any other code without touching the port.
constexpr int kHiddenModeCode = 5817;

// Bit `type` of the mask refuses that type; types outside 0 to 31 are never refused, which also
// keeps the shift in range. Example: 0xF & ~0x4 is 0xB, which refuses types 0, 1 and 3 and lets
// type 2 through.
bool refusedOn(unsigned mask, int type)
{
    return type >= 0 && type < 32 && (mask >> type) & 1u;
}

// Deadlines are taken on the port's own time, on which its waits run.
Time deadlineAfter(SerialPort& port, int ms)
{
    return port.now() + std::chrono::milliseconds(ms);
}

// Clamped at zero, so 0 means the deadline has passed and callers use it as their stop test.
int msLeft(SerialPort& port, Time deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - port.now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits without pumping messages: the port lock is held, and a handler run by a pump could
// call back into the converter.
void pause(int ms)
{
    if (ms > 0)
        core::driverPlatform().sleepMs(static_cast<std::uint32_t>(ms));
}

// Time the bytes take on the line at `baud` (10 bits a byte), plus a margin.
int lineTimeMs(std::size_t bytes, int baud)
{
    // Example: 272 bytes at 9600 baud is 2720000 / 9600 = 283 ms, plus 1000, so 1283 ms. Rates
    // below 300, including the 0 of a bad index, count as 300, so there is no division by zero.
    return static_cast<int>(bytes * 10 * 1000 / static_cast<std::size_t>(std::max(baud, 300))) +
           1000;
}

} // namespace

// Any other index gives 0, which init treats as a bad rate.
int baudOfIndex(int index)
{
    return index >= 0 && index <= 6 ? kBaudRates[index] : 0;
}

// Type 0 takes integration times scans. Other types count integrations below 41 ms as 40 ms longer
// and add 50 ms. Example: type 1, 20 ms, 3 scans gives 3 * 60 + 50 = 230 ms, and Raman mode makes
// it 1840 ms. The product is in 32 bits.
std::uint32_t serialScanTimeMs(int converterType, std::uint16_t integrationMs,
                               std::uint16_t scansToAdd, bool raman)
{
    std::uint32_t p = 0;
    if (converterType == 0)
        p = static_cast<std::uint32_t>(integrationMs) * scansToAdd;
    else
        p = static_cast<std::uint32_t>(scansToAdd) *
                (integrationMs < 41 ? integrationMs + 40u : integrationMs) +
            50u;
    return raman ? 8 * p : p;
}

// Returns kKalDone when the call may go on, else the code to hand back. Only the closed-port test
// takes the lock, after the busy test.
std::int16_t SerialAdc::refusal(unsigned refusedTypes, bool hiddenOnly)
{
    // Nothing here waits for the port lock before the busy test: a scan holds that lock,
    // and a command must answer -5 at once meanwhile.
    if (refusedOn(refusedTypes, m_type.load()))
        return kKalNotSupported;
    if (hiddenOnly && !m_hidden.load())
        return kKalNeedsHiddenMode;
    if (scanBusyFlag().isBusy())
        return kKalBusy;
    std::lock_guard lock(m_port);
    if (!m_serial) {
        m_status = kKalPortClosed;
        return kKalPortClosed;
    }
    return kKalDone;
}

std::int16_t SerialAdc::sendWithAckLocked(std::span<const std::uint8_t> bytes, bool purge,
                                          int ackDelayMs)
{
    if (!m_serial)
        return kKalPortClosed;
    // Stale input is dropped, so the next byte read is this command's answer; the status word is
    // set to 1.
    if (purge) {
        m_serial->purgeInput();
        m_status = 1;
    }
    // Every way of getting no byte back marks the converter silent via noteAnswerLocked(false),
    // which starts the retry wait answeringLocked keeps.
    if (!m_serial->write(bytes, lineTimeMs(bytes.size(), m_baud))) {
        // Nothing takes the bytes off the line.
        core::debugLog("NO BYTE\n");
        noteAnswerLocked(false);
        return kKalNoAck;
    }
    pause(ackDelayMs);
    if (!m_serial->waitReadable(kAckTimeoutMs)) {
        core::debugLog("NO BYTE\n");
        noteAnswerLocked(false);
        return kKalNoAck;
    }
    std::uint8_t reply = 0;
    if (m_serial->read({&reply, 1}) != 1) {
        core::debugLog("NO BYTE\n");
        noteAnswerLocked(false);
        return kKalNoAck;
    }
    // Any byte counts as an answer, even a wrong one, so the converter is not marked silent for a
    // NAK.
    noteAnswerLocked(true);
    if (reply != kAck) {
        core::debugLog("NO ACK - 0x%02x\n", reply);
        // Whatever else the converter is sending would spoil the next command's reply.
        std::array<std::uint8_t, 512> rest{};
        // Repeats while a read fills all 512 bytes, and stops on a read that ends early after a
        // quiet gap or 2 s.
        while (readUntilQuietLocked(rest, kQuietGapMs, 2000) == rest.size()) {
        }
        return kKalNoAck;
    }
    return kKalDone;
}

// Only a failure stamps the time; a success clears the silent mark.
void SerialAdc::noteAnswerLocked(bool answered)
{
    if (!answered && m_serial)
        m_silentAt = m_serial->now();
    m_silent = !answered;
}

// Returns true while the converter is not marked silent. Within kSilentRetryMs of the mark it
// returns false. After that, a call without probe goes on and lets its own send test the line.
// With probe it sends 'v' and reads its two-byte reply, and the result follows the silent mark
// that send leaves.
bool SerialAdc::answeringLocked(bool probe)
{
    if (!m_silent || !m_serial)
        return true;
    if (m_serial->now() - m_silentAt < std::chrono::milliseconds(kSilentRetryMs))
        return false;
    if (!probe)
        return true; // the call itself asks again, within its own ACK time-out
    const std::vector<std::uint8_t> bytes = encodeCommand('v', {});
    if (sendWithAckLocked(bytes, true, 0) == kKalDone) {
        std::array<std::uint8_t, 2> reply{};
        readExactLocked(reply, kReplyTimeoutMs);
    }
    return !m_silent;
}

// Returns false when the deadline passes before every byte arrived; bytes already read stay in the
// span.
bool SerialAdc::readExactLocked(std::span<std::uint8_t> bytes, int timeoutMs)
{
    const Time deadline = deadlineAfter(*m_serial, timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        done += m_serial->read(bytes.subspan(done));
        if (done >= bytes.size())
            break;
        const int left = msLeft(*m_serial, deadline);
        if (left == 0 || !m_serial->waitReadable(left))
            return false;
    }
    return true;
}

// Returns how many bytes arrived; stops when the span is full, the deadline passes, or no byte
// comes within gapMs.
std::size_t SerialAdc::readUntilQuietLocked(std::span<std::uint8_t> bytes, int gapMs, int timeoutMs)
{
    const Time deadline = deadlineAfter(*m_serial, timeoutMs);
    std::size_t done = 0;
    for (;;) {
        done += m_serial->read(bytes.subspan(done));
        if (done >= bytes.size() || msLeft(*m_serial, deadline) == 0)
            break;
        if (!m_serial->waitReadable(std::min(gapMs, msLeft(*m_serial, deadline))))
            break;
    }
    return done;
}

std::int16_t SerialAdc::command(char letter, std::initializer_list<std::uint16_t> args,
                                unsigned refusedTypes, bool hiddenOnly, int ackDelayMs)
{
    // Refusal runs before the lock, so a command during a scan answers kKalBusy instead of waiting
    // for the scan to end.
    const std::int16_t refused = refusal(refusedTypes, hiddenOnly);
    if (refused != kKalDone)
        return refused;
    const std::vector<std::uint8_t> bytes = encodeCommand(letter, args);
    std::lock_guard lock(m_port);
    // A silent converter within its retry wait gets kKalNoAck at once, without a write.
    if (!answeringLocked(false))
        return kKalNoAck;
    return sendWithAckLocked(bytes, true, ackDelayMs);
}

std::int16_t SerialAdc::query(char letter, std::initializer_list<std::uint16_t> args, bool prefixed,
                              unsigned refusedTypes, bool hiddenOnly)
{
    const std::int16_t refused = refusal(refusedTypes, hiddenOnly);
    if (refused != kKalDone)
        return refused;
    const std::vector<std::uint8_t> bytes =
        prefixed ? encodeQuery(letter, args) : encodeCommand(letter, args);
    std::lock_guard lock(m_port);
    if (!answeringLocked(false) || sendWithAckLocked(bytes, true, 0) != kKalDone)
        return kKalNoAck;
    std::array<std::uint8_t, 2> reply{};
    if (!readExactLocked(reply, kReplyTimeoutMs)) {
        core::debugLog("NO REPLY\n");
        return kKalNoAck;
    }
    // Big-endian: reply bytes 0x01, 0x2C give 300.
    return static_cast<std::int16_t>((reply[0] << 8) | reply[1]);
}

std::int16_t SerialAdc::init(int port, int baudIndex)
{
    {
        std::lock_guard lock(m_port);
        // An initialised link returns 0 without touching anything; an open but uninitialised port
        // returns 1 below.
        if (m_initialised)
            return 0;
    }
    // Cleared before the port lock is taken, since a scan holding the flag would otherwise keep
    // it.
    scanBusyFlag().forceClear();
    std::unique_lock lock(m_port);
    if (m_serial)
        return 1;
    // Cached settings go back to the values a freshly started converter is assumed to have; each
    // setter later changes them only after an ACK.
    m_hidden = false;
    m_integration = 100;
    m_scansToAdd = 1;
    m_checksum = 0;
    m_cdsMode = 0;
    m_trigger = 0;
    m_type = 0;
    m_status = 0;
    m_lastScanFailed = false;
    m_silent = false;
    ramanMode = 0;
    interpolateMissingPixels = true;
    int baud = baudOfIndex(baudIndex);
    if (baud == 0) {
        // The lock is dropped around each box, so the port is not held while the user answers.
        lock.unlock();
        core::showDriverBox("Bad baud rate -- setting default", "", core::kMbOk, core::kIdOk);
        lock.lock();
        baud = 9600;
    }
    m_serial = OpenSerialPort(port, kQueueBytes, kQueueBytes);
    if (!m_serial) {
        lock.unlock();
        core::showDriverBox("Can not open serial port.\nPerhaps is it in use by another device.",
                            "Fatal Error", core::kMbOk | core::kMbIconError, core::kIdOk);
        return 0;
    }
    // The converter always starts at 9600 baud; KAL_SetBaudRate changes the speed.
    m_serial->setBaud(baud);
    m_serial->setLine(9600, 8, 1, 0);
    m_baud = 9600;
    m_type = 0;
    // A converter that answers a probe with nothing at all is not probed further: it would
    // answer the next letters no more (a type-0 converter answers them with NAK).
    for (int type = 1; type <= 3 && m_type.load() == 0 && !m_silent; ++type) {
        // Type 1 probes with '=', type 2 with '-', type 3 with '_'; the first ACKed letter sets
        // the type, and none leaves type 0.
        const char letter = "=-_"[type - 1];
        const std::vector<std::uint8_t> bytes = encodeCommand(letter, {});
        if (sendWithAckLocked(bytes, true, 0) == kKalDone)
            m_type = type;
    }
    m_baudIndex = baudIndex;
    m_portNumber = port;
    m_trigger = 0;
    m_initialised = true;
    // The atomic copy is what abortScan reads without the port lock.
    m_initialisedView = true;
    lock.unlock();
    scanBusyFlag().forceClear();
    {
        // The CDS mode starts at 0 again; end-of-scan processing reads it from the state.
        core::DriverState& state = core::driverState();
        std::lock_guard stateLock(state.mutex);
        state.kaldrisDoubleSamplingMode = false;
    }
    return 1;
}

// Probes like init but clears the type first and stops at the first silence; returns 0 to 3, or
// the refusal code.
std::int16_t SerialAdc::determineType()
{
    const std::int16_t refused = refusal(0, false);
    if (refused != kKalDone)
        return refused;
    std::lock_guard lock(m_port);
    m_type = 0;
    for (int type = 1; type <= 3; ++type) {
        const char letter = "=-_"[type - 1];
        const std::vector<std::uint8_t> bytes = encodeCommand(letter, {});
        if (sendWithAckLocked(bytes, true, 0) == kKalDone) {
            m_type = type;
            break;
        }
        if (m_silent)
            break;
    }
    return static_cast<std::int16_t>(m_type);
}

std::int16_t SerialAdc::setBaudRateLocked(int index)
{
    // Type 1 is held to index 4 (38400).
    if (m_type.load() == 1 && index > 4)
        index = 4;
    if (!m_serial) {
        m_status = kKalPortClosed;
        return kKalPortClosed;
    }
    // The 'K' command is sent at the old speed, the local port is switched, and the same command
    // is sent again at the new speed as a check; m_baud changes only when the port takes the rate.
    const std::vector<std::uint8_t> bytes = encodeCommand('K', {static_cast<std::uint16_t>(index)});
    if (!answeringLocked(false) || sendWithAckLocked(bytes, true, 0) != kKalDone)
        return kKalNoAck;
    pause(100);
    const int baud = baudOfIndex(index);
    if (m_serial->setBaud(baud))
        m_baud = baud;
    pause(100);
    if (sendWithAckLocked(bytes, true, 0) != kKalDone)
        return kKalNoAck;
    m_status = 1;
    return kKalDone;
}

std::int16_t SerialAdc::setBaudRate(int index)
{
    // The range is tested before the busy flag, so a bad index answers kKalOutOfRange even during
    // a scan.
    if (index > 6 || index < 0)
        return kKalOutOfRange;
    if (scanBusyFlag().isBusy())
        return kKalBusy;
    std::lock_guard lock(m_port);
    return setBaudRateLocked(index);
}

std::int16_t SerialAdc::close(int mode)
{
    {
        std::lock_guard lock(m_port);
        if (!m_initialised)
            return 0;
        // Mode range and port are checked under the lock; the lock is then dropped so the busy
        // flag can be cleared before it is taken again.
        if (mode > 3 || mode < 0)
            return kKalOutOfRange;
        if (!m_serial) {
            m_status = kKalPortClosed;
            return kKalPortClosed;
        }
    }
    scanBusyFlag().forceClear();
    std::lock_guard lock(m_port);
    m_initialised = false;
    m_initialisedView = false;
    // Closing asks the converter again even when it was found silent: one that answers again
    // must be brought back to 9600 baud, where the next link starts.
    m_silent = false;
    // Index 2 is 9600 baud.
    setBaudRateLocked(2);
    // Modes 1 to 3 send 'C' with the mode and return its answer; mode 0 only sets the local port
    // to 9600 and returns the status left by the baud change.
    if (mode >= 1 && mode <= 3) {
        const std::vector<std::uint8_t> bytes =
            encodeCommand('C', {static_cast<std::uint16_t>(mode)});
        m_status = answeringLocked(false) ? sendWithAckLocked(bytes, true, 0) : kKalNoAck;
    } else if (m_serial && m_serial->setBaud(9600)) {
        m_baud = 9600;
    }
    m_serial.reset();
    return m_status;
}

std::int16_t SerialAdc::setSerialPort(int port)
{
    int baudIndex = 2;
    {
        std::lock_guard lock(m_port);
        // The same port already open is kept as it is.
        if (port == m_portNumber && m_serial)
            return 1;
    }
    if (scanBusyFlag().isBusy())
        return kKalBusy;
    {
        std::lock_guard lock(m_port);
        // Port number 0 means no port was ever set, so there is nothing to switch from.
        if (m_portNumber == 0)
            return 0;
        baudIndex = m_baudIndex;
    }
    // The old baud index is kept and handed to init on the new port.
    close(0);
    {
        // A link that was not initialised still holds its port: let it go.
        std::lock_guard lock(m_port);
        m_serial.reset();
        m_initialised = false;
        m_initialisedView = false;
    }
    return init(port, baudIndex);
}

void SerialAdc::closePort()
{
    std::lock_guard lock(m_port);
    m_serial.reset();
    m_initialised = false;
    m_initialisedView = false;
}

std::int16_t SerialAdc::setScansToAdd(std::uint16_t scans)
{
    // Each setter updates its cached value only on kKalDone, so the cache holds what the converter
    // acknowledged; that cache feeds serialScanTimeMs.
    const std::int16_t result = command('A', {scans});
    if (result == kKalDone) {
        std::lock_guard lock(m_port);
        m_scansToAdd = scans;
    }
    return result;
}

std::int16_t SerialAdc::setIntegrationTime(std::uint16_t ms)
{
    const std::int16_t result = command('I', {ms});
    if (result == kKalDone) {
        std::lock_guard lock(m_port);
        m_integration = ms;
    }
    return result;
}

std::int16_t SerialAdc::setExternalTrigger(std::uint16_t mode)
{
    // Trigger mode 2 is refused for types 1 and 3 before anything is sent.
    if (mode == 2 && (m_type.load() == 1 || m_type.load() == 3))
        return kKalOutOfRange;
    const std::int16_t result = command('T', {mode});
    if (result == kKalDone) {
        std::lock_guard lock(m_port);
        m_trigger = mode;
    }
    return result;
}

std::int16_t SerialAdc::setChecksumMode(std::uint16_t mode)
{
    const std::int16_t result = command('k', {mode});
    if (result == kKalDone) {
        std::lock_guard lock(m_port);
        m_checksum = mode;
    }
    return result;
}

std::int16_t SerialAdc::setLemmikCDSMode(std::uint16_t mode)
{
    const std::int16_t result = command('h', {mode}, kTypes13);
    if (result == kKalDone) {
        {
            std::lock_guard lock(m_port);
            m_cdsMode = mode;
        }
        core::DriverState& state = core::driverState();
        std::lock_guard lock(state.mutex);
        // Mirrored into the driver state, where end-of-scan processing reads it.
        state.kaldrisDoubleSamplingMode = mode != 0;
    }
    return result;
}

std::int16_t SerialAdc::setFlashDelay(std::uint16_t delay)
{
    // Delays above 255 are sent as 255; the mask lets only type 2 through (see refusedOn).
    return command('f', {std::min<std::uint16_t>(delay, 255)}, 0xFu & ~0x4u);
}

std::int16_t SerialAdc::clearMemory(std::uint16_t memory)
{
    if (memory > 2)
        return kKalOutOfRange;
    // The 7000 ms pause runs before the ACK wait starts.
    return command('L', {memory}, kTypes13, false, 7000);
}

std::int16_t SerialAdc::scanReceivedOk(std::uint16_t ok)
{
    if (ok > 1)
        return kKalOutOfRange;
    return command('O', {ok}, kTypes123);
}

std::int16_t SerialAdc::getNumberOfScansInMemory(std::uint16_t memory)
{
    if (memory != 1 && memory != 2)
        return kKalOutOfRange;
    return query('W', {memory}, false, kTypes13);
}

std::int16_t SerialAdc::setPixelMode(const PixelModeRecord* record)
{
    if (!record || record->mode > kHighestPixelMode)
        return kKalOutOfRange;
    // The low byte picks the argument layout: forms 1 and 2 take one word, form 3 three, form 4 a
    // count and that many.
    const int form = record->mode & 0xFF;
    // A list names at most the 81 pixels the record holds.
    if (form == 4 && record->count > kListArguments)
        return kKalOutOfRange;
    const std::int16_t refused = refusal(0, false);
    if (refused != kKalDone)
        return refused;
    std::vector<std::uint8_t> bytes = encodeCommand('P', {record->mode});
    // Words go out big-endian: form 4 with count 2 and args {10, 20} appends 00 02 00 0A 00 14.
    auto append = [&bytes](std::uint16_t word) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    };
    switch (form) {
    case 0:
        break;
    case 1:
    case 2:
        append(record->args[0]);
        break;
    case 3:
        for (int k = 0; k < 3; ++k)
            append(record->args[k]);
        break;
    case 4:
        append(record->count);
        for (int k = 0; k < record->count; ++k)
            append(record->args[k]);
        break;
    default:
        return kKalNoAck; // an unknown form is never sent
    }
    std::lock_guard lock(m_port);
    if (!answeringLocked(false))
        return kKalNoAck;
    return sendWithAckLocked(bytes, true, 0);
}

std::int16_t SerialAdc::getFullPixelMode(PixelModeRecord* record)
{
    if (!record)
        return kKalOutOfRange;
    const std::int16_t refused = refusal(0, false);
    if (refused != kKalDone)
        return refused;
    std::lock_guard lock(m_port);
    const std::vector<std::uint8_t> bytes = encodeQuery('p');
    // Sent without purging input first.
    m_status = answeringLocked(false) ? sendWithAckLocked(bytes, false, 0) : kKalNoAck;
    if (m_status != kKalDone)
        return m_status;
    pause(20);
    // The reply is at most a whole record; anything beyond is not read.
    std::array<std::uint8_t, sizeof(PixelModeRecord)> reply{};
    const std::size_t got = readUntilQuietLocked(reply, 20, kReplyTimeoutMs);
    const std::size_t words = got / 2;
    // Reply words are little-endian here, unlike query's; words beyond what arrived read as 0.
    // Example: bytes 04 00 02 00 give mode 4 and count 2.
    auto word = [&reply, words](std::size_t k) -> std::uint16_t {
        return k < words ? static_cast<std::uint16_t>(reply[2 * k] | (reply[2 * k + 1] << 8)) : 0;
    };
    *record = PixelModeRecord{};
    record->mode = word(0);
    switch (record->mode & 0xFF) {
    case 1:
    case 2:
        record->args[0] = word(1);
        record->count = 1;
        break;
    case 3:
        for (std::size_t k = 0; k < 3; ++k)
            record->args[k] = word(1 + k);
        record->count = 3;
        break;
    case 4: {
        // A count beyond the record's list is cut to kListArguments.
        const std::size_t count = std::min<std::size_t>(word(1), kListArguments);
        record->count = static_cast<std::uint16_t>(count);
        for (std::size_t k = 0; k < count; ++k)
            record->args[k] = word(2 + k);
        break;
    }
    default:
        break;
    }
    return m_status;
}

std::int16_t SerialAdc::readSlowMemory(std::uint16_t high, std::uint16_t low, std::uint8_t* data,
                                       std::uint8_t* trailer)
{
    // data must hold 256 bytes and trailer 16.
    if (!data || !trailer)
        return kKalOutOfRange;
    const std::int16_t refused = refusal(kTypes123, false);
    if (refused != kKalDone)
        return refused;
    std::lock_guard lock(m_port);
    const std::vector<std::uint8_t> bytes = encodeCommand('r', {high, low});
    if (!answeringLocked(false))
        return kKalNoAck;
    const std::int16_t ack = sendWithAckLocked(bytes, true, 0);
    if (ack != kKalDone)
        return ack;
    std::array<std::uint8_t, 272> block{};
    // 272 bytes: 256 of data then 16 of trailer. The time-out is their line time at the current
    // baud, 1283 ms at 9600.
    if (!readExactLocked(block, lineTimeMs(block.size(), m_baud)))
        return kKalNoAck;
    std::memcpy(data, block.data(), 256);
    std::memcpy(trailer, block.data() + 256, 16);
    return kKalDone;
}

std::int16_t SerialAdc::setStoredString(std::uint16_t slot, const char* text)
{
    if (!text)
        return kKalOutOfRange;
    // At most 256 are counted, so a text without a NUL in that span gives 256 and is refused; 255
    // characters is the longest accepted.
    const std::size_t length = ::strnlen(text, 256);
    // The line end ends the text on the wire: a text may not hold one.
    if (length > 255 || std::memchr(text, 0x0A, length))
        return kKalOutOfRange;
    const std::int16_t refused = refusal(kType3, false);
    if (refused != kKalDone)
        return refused;
    std::vector<std::uint8_t> bytes = encodeCommand('x', {slot});
    bytes.insert(bytes.end(), text, text + length);
    bytes.push_back(0x0A);
    std::lock_guard lock(m_port);
    if (!answeringLocked(false))
        return kKalNoAck;
    const std::int16_t ack = sendWithAckLocked(bytes, true, 0);
    if (ack != kKalDone)
        return ack;
    // Whatever the converter sends after storing is discarded after the pause, so it cannot pass
    // for the next command's answer.
    pause(205);
    m_serial->purgeInput();
    return kKalDone;
}

std::int16_t SerialAdc::getStoredString(std::uint16_t slot, char* text)
{
    if (!text)
        return kKalOutOfRange;
    // Cleared before any test, so on refusal or failure the caller's 15 bytes hold zeros.
    std::memset(text, 0, 15);
    const std::int16_t refused = refusal(kType3, false);
    if (refused != kKalDone)
        return refused;
    std::lock_guard lock(m_port);
    const std::vector<std::uint8_t> bytes = encodeQuery('x', {slot});
    if (!answeringLocked(false) || sendWithAckLocked(bytes, true, 0) != kKalDone)
        return kKalNoAck;
    pause(10);
    std::array<std::uint8_t, 256> reply{};
    const std::size_t got = readUntilQuietLocked(reply, 20, kReplyTimeoutMs);
    // At most 15 bytes are copied, ending early at a line end or NUL.
    for (std::size_t k = 0; k < got && k < 15; ++k) {
        if (reply[k] == 0x0A || reply[k] == 0)
            break;
        text[k] = static_cast<char>(reply[k]);
    }
    return kKalDone;
}

std::int16_t SerialAdc::enterHiddenMode(int code)
{
    if (code != kHiddenModeCode)
        return kKalNoAck;
    const std::int16_t refused = refusal(0, false);
    if (refused != kKalDone)
        return refused;
    std::lock_guard lock(m_port);
    // Sent as raw bytes rather than through encodeCommand.
    const std::uint8_t bytes[] = {'{', '~'};
    const std::int16_t ack = answeringLocked(false) ? sendWithAckLocked(bytes, true, 0) : kKalNoAck;
    // Hidden mode follows the ACK, so a failed attempt also clears an earlier hidden mode.
    m_hidden = ack == kKalDone;
    return ack;
}

std::int16_t SerialAdc::notImplemented(const char* text)
{
    // Outside a scan it always reports kKalDone after the box.
    if (scanBusyFlag().isBusy())
        return kKalBusy;
    core::showDriverBox(text, "Error", core::kMbOk, core::kIdOk);
    return kKalDone;
}

// Three phases: wait for the first byte, read until the frame decodes or the line goes quiet, then
// map the decode status to a result code. A token of 0 can never be aborted.
std::int16_t SerialAdc::readFrameLocked(bool skipFirst, std::uint16_t* buffer,
                                        int firstByteTimeoutMs, bool untilTrigger,
                                        std::uint64_t token)
{
    ScanBusyFlag& busy = scanBusyFlag();
    auto aborted = [&busy, token] {
        // AbortSerialScan cleared the flag (and someone may hold it anew).
        return token != 0 && !busy.isHeldBy(token);
    };
    // Waiting for a trigger also ends when the client stops or releases its scan or the
    // library detaches (the core's cancel epoch moved since the scan began, or the core's
    // continuous scan was stopped before it), and after the configured trigger time-out when
    // one is set.
    core::DriverState& state = core::driverState();
    const bool triggerWait = untilTrigger;
    const std::uint32_t epoch = m_scanEpoch;
    auto cancelled = [&state, epoch] {
        std::lock_guard lock(state.mutex);
        return state.cancelEpoch != epoch || core::scanStoppedLocked(state);
    };
    // A configured trigger time-out turns the open-ended trigger wait into a bounded one, e.g.
    // 5000 + 10000 ms gives 15000 ms, clamped to the int range; triggerWait stays true, so stops
    // are still checked.
    if (untilTrigger && m_triggerTimeoutMs > 0) {
        untilTrigger = false;
        firstByteTimeoutMs = static_cast<int>(std::min<long long>(
            static_cast<long long>(firstByteTimeoutMs) + m_triggerTimeoutMs, 0x7FFFFFFF));
    }
    // The first bytes: by the scan's time-out, or, waiting for a trigger, until the
    // trigger comes or the scan is aborted.
    const Time deadline = deadlineAfter(*m_serial, firstByteTimeoutMs);
    // (A converter without a scan answers one byte.)
    while (m_serial->bytesWaiting() < 1) {
        if (aborted() || (triggerWait && cancelled()))
            return kKalTimeout;
        // A trigger wait reads its stop every few milliseconds.
        const int step = triggerWait ? 5 : 100;
        // An open-ended trigger wait has no deadline and runs in 5 ms slices until a byte comes or
        // a stop is seen.
        const int slice = untilTrigger ? step : std::min(step, msLeft(*m_serial, deadline));
        if (!untilTrigger && slice == 0)
            return kKalTimeout;
        m_serial->waitReadable(slice);
    }

    // Read until the frame is whole: its end marker (and sum) decides; a frame that never
    // becomes whole ends when the line stays quiet for a gap.
    std::vector<std::uint8_t> bytes(kReceiveBytes);
    std::size_t got = 0;
    ScanFrame frame;
    FrameStatus status = FrameStatus::Truncated;
    // The frame deadline is the line time of the whole receive buffer: at 9600 baud, 327680000 /
    // 9600 = 34133 ms plus 1000.
    const Time frameDeadline = deadlineAfter(*m_serial, lineTimeMs(kReceiveBytes, m_baud));
    for (;;) {
        const std::size_t n = m_serial->read(std::span(bytes).subspan(got));
        got += n;
        // With stopAtFrameEnd the bytes are decoded after each read that brought some, and reading
        // stops once the decoder no longer reports Truncated; otherwise they are decoded once
        // after reading ends.
        if ((n > 0 || got == 0) && stopAtFrameEnd.load()) {
            status =
                decodeScanFrame(std::span(bytes).first(got), m_checksum == 1, skipFirst, frame);
            if (status != FrameStatus::Truncated)
                break;
        }
        if (got >= bytes.size() || msLeft(*m_serial, frameDeadline) == 0 || aborted())
            break;
        if (!m_serial->waitReadable(std::min(kQuietGapMs, msLeft(*m_serial, frameDeadline))))
            break;
    }
    if (!stopAtFrameEnd.load())
        status = decodeScanFrame(std::span(bytes).first(got), m_checksum == 1, skipFirst, frame);
    switch (status) {
    case FrameStatus::Ok:
        fillScanBuffer(frame, interpolateMissingPixels.load(),
                       std::span<std::uint16_t, kScanBufferWords>(buffer, kScanBufferWords));
        return kKalDone;
    case FrameStatus::NoScan:
        return kKalNoAck;
    case FrameStatus::BadChecksum:
        return kKalBadChecksum;
    case FrameStatus::BadHeader:
        // A bad header when the first word is skipped (memory readout) gives kKalNotFfff;
        // otherwise it is handled like any broken frame.
        if (skipFirst)
            return kKalNotFfff;
        [[fallthrough]];
    default: {
        // Let the rest of a broken frame arrive, so that it does not spoil the next one.
        std::array<std::uint8_t, 512> drain{};
        // Drains for at most 2 s, stopping at the first quiet gap.
        const Time drainDeadline = deadlineAfter(*m_serial, 2000);
        while (m_serial->waitReadable(std::min(kQuietGapMs, msLeft(*m_serial, drainDeadline))) &&
               msLeft(*m_serial, drainDeadline) > 0)
            m_serial->read(drain);
        return kKalBadFrame;
    }
    }
}

std::int16_t SerialAdc::scanLocked(std::uint16_t* buffer, std::uint64_t token)
{
    {
        core::DriverState& state = core::driverState();
        std::lock_guard lock(state.mutex);
        // The cancel epoch and trigger time-out are taken once, at the start, so readFrameLocked
        // sees a stop or release that happens after this point.
        m_scanEpoch = state.cancelEpoch;
        m_triggerTimeoutMs = state.trigTimeoutMs;
    }
    m_scanTimeMs = serialScanTimeMs(m_type, m_integration, m_scansToAdd, ramanMode.load() != 0);
    // The atomic copy is what abortScan reads to size its wait.
    m_scanTimeView = m_scanTimeMs;
    const std::vector<std::uint8_t> scanCommand = encodeCommand('S', {});
    for (int retry = 0;; ++retry) {
        m_serial->purgeInput();
        if (!m_serial->write(scanCommand, lineTimeMs(1, m_baud)))
            return kKalTimeout;
        const int timeoutMs =
            static_cast<int>(std::min<std::uint32_t>(m_scanTimeMs + kScanMarginMs, 0x7FFFFFFF));
        const std::int16_t result =
            readFrameLocked(false, buffer, timeoutMs, m_trigger != 0, token);
        // Success, no answer and time-out end at once; only bad frames and bad checksums are
        // retried.
        if (result == kKalDone || result == kKalNoAck || result == kKalTimeout) {
            if (result == kKalDone)
                m_lastScanFailed = false;
            else if (result == kKalTimeout)
                m_lastScanFailed = true;
            m_serial->purgeInput();
            return result;
        }
        if (result == kKalBadFrame)
            core::debugLog("SHITSHIT\n");
        else
            core::debugLog("CHECKSUM-------\n");
        // Retries end after the fifth send (retry 0 to 4) or once the busy flag no longer belongs
        // to this scan's token.
        if (retry > 3 || !scanBusyFlag().isHeldBy(token)) {
            m_lastScanFailed = true;
            m_serial->purgeInput();
            return result;
        }
    }
}

std::int16_t SerialAdc::scan(std::uint16_t* buffer)
{
    if (!buffer)
        return kKalOutOfRange;
    // The busy flag is taken before the port lock, so a second scan gets kKalBusy instead of
    // waiting.
    ScanBusyHold hold(scanBusyFlag());
    if (!hold.held())
        return kKalBusy;
    std::lock_guard lock(m_port);
    if (!m_serial) {
        // Nothing can answer on a closed port.
        m_status = kKalPortClosed;
        m_lastScanFailed = true;
        return kKalTimeout;
    }
    if (!answeringLocked(true)) {
        // A converter that left a command unanswered is not waited for a whole scan time.
        m_lastScanFailed = true;
        return kKalTimeout;
    }
    return scanLocked(buffer, hold.token());
}

std::int16_t SerialAdc::readoutOneScan(std::uint16_t memory, std::uint16_t* buffer)
{
    if (memory > 2)
        return kKalOutOfRange;
    if (!buffer)
        return kKalOutOfRange;
    // Asked before the busy flag is taken, since the query itself checks the flag; a count of 0
    // gives kKalNoAck.
    if (getNumberOfScansInMemory(memory) == 0)
        return kKalNoAck;
    ScanBusyHold hold(scanBusyFlag());
    if (!hold.held())
        return kKalBusy;
    std::lock_guard lock(m_port);
    if (!m_serial) {
        m_status = kKalPortClosed;
        return kKalPortClosed;
    }
    const std::vector<std::uint8_t> bytes = encodeCommand('Z', {memory});
    if (!answeringLocked(false))
        return kKalNoAck;
    const std::int16_t ack = sendWithAckLocked(bytes, true, 0);
    if (ack != kKalDone)
        return ack;
    // Memory 1 waits 30 ms and memory 2 300 ms before the frame is read.
    pause(memory == 1 ? 30 : 300);
    const std::int16_t result = readFrameLocked(true, buffer, kReplyTimeoutMs, false, hold.token());
    m_serial->purgeInput();
    return result;
}

std::int16_t SerialAdc::scanWithAverage(std::uint16_t* buffer, int scans, float* average)
{
    if (!buffer || !average)
        return 0;
    // average is cleared for all kFramePixels before the count is checked, so invalid input still
    // leaves zeros.
    std::fill_n(average, kFramePixels, 0.0f);
    if (scans < 1)
        return kKalOutOfRange;
    int pixels = kFramePixels;
    {
        core::DriverState& state = core::driverState();
        std::lock_guard lock(state.mutex);
        // Only the first pixelCount pixels are summed; the rest stay 0.
        pixels = std::clamp(state.pixelCount, 0, kFramePixels);
    }
    core::PumpMessages();
    std::int16_t result = 0;
    auto addScan = [&] {
        result = scan(buffer);
        for (int i = 0; i < pixels; ++i)
            average[i] += static_cast<float>(buffer[kScanBufferPixelWord + i]);
    };
    // Scans go out in chunks of at most 15 added scans. Example: 40 gives two calls at 15 and one
    // at 10, and the sum is divided by 40. The converter keeps the last chunk's count, and the
    // result is the last scan call's.
    if (scans / 15 > 0) {
        setScansToAdd(15);
        for (int k = 0; k < scans / 15; ++k)
            addScan();
    }
    if (scans % 15 > 0) {
        setScansToAdd(static_cast<std::uint16_t>(scans % 15));
        addScan();
    }
    core::PumpMessages();
    core::WaitMilliseconds(25);
    for (int i = 0; i < kFramePixels; ++i)
        average[i] /= static_cast<float>(scans);
    return result;
}

void SerialAdc::abortScan()
{
    // A link that is not initialised returns without doing anything.
    std::uint32_t periodMs = 0;
    {
        // The link state is read without the port lock: a running scan holds it.
        if (!m_initialisedView.load())
            return;
        periodMs = m_scanTimeView.load();
    }
    // Clearing the flag makes the running scan's token no longer held, so its read loops end.
    scanBusyFlag().forceClear();
    // Waits one millisecond per second of scan time, e.g. 5 ms for a 5000 ms scan.
    core::WaitMilliseconds(static_cast<int>(periodMs / 1000));
    // Taking the lock waits for the scan to let go of the port; the purge then drops what it left.
    std::lock_guard lock(m_port);
    if (m_serial)
        m_serial->purgeInput();
}

bool SerialAdc::isInitialised() const
{
    std::lock_guard lock(m_port);
    return m_initialised;
}

bool SerialAdc::isPortOpen() const
{
    std::lock_guard lock(m_port);
    return m_serial != nullptr;
}

int SerialAdc::converterType() const
{
    // The type is atomic and read without the port lock.
    return m_type.load();
}

std::uint16_t SerialAdc::integrationTime() const
{
    std::lock_guard lock(m_port);
    return m_integration;
}

std::uint16_t SerialAdc::scansToAdd() const
{
    std::lock_guard lock(m_port);
    return m_scansToAdd;
}

int SerialAdc::currentBaud() const
{
    std::lock_guard lock(m_port);
    return m_baud;
}

bool SerialAdc::lastScanFailed() const
{
    std::lock_guard lock(m_port);
    return m_lastScanFailed;
}

std::int16_t SerialAdc::statusWord() const
{
    std::lock_guard lock(m_port);
    return m_status;
}

bool SerialAdc::converterSilent() const
{
    std::lock_guard lock(m_port);
    return m_silent;
}

SerialAdc& serialAdc()
{
    // Created on first use; the load-time call below makes that happen when the library loads.
    static SerialAdc adc;
    return adc;
}

// Made at load, so destroyed only after the library's detach at unload or exit.
[[maybe_unused]] const bool g_serialAdcMadeAtLoad = (serialAdc(), true);

void CloseSerialADCPort()
{
    serialAdc().closePort();
}

void AbortSerialScan()
{
    serialAdc().abortScan();
}

} // namespace driver::serial
