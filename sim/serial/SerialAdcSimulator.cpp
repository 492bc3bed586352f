/*
 * Simulates a serial A/D converter on the master end of a pseudo-terminal. The constructor opens
 * the pair and starts a thread in run(), which polls the master and drops bytes whenever the
 * host's termios speed differs from m_baud. It passes all other bytes one at a time to feed(),
 * which collects them in m_pending until neededLength() reports a whole command. handle() then
 * records the command, builds its reply under m_mutex (using up any armed faults), and sendPaced()
 * writes that reply at the line rate. The setters and queries share this state with the thread
 * through m_mutex, while the LineProgress counters are atomics read without it.
 */
#include "sim/serial/SerialAdcSimulator.h"

#include "driver/serial/SerialAdcProtocol.h"
#include "driver/serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim::serial {
namespace {

namespace proto = driver::serial;
using Clock = std::chrono::steady_clock;

constexpr const char* kWordArgumentLetters = "ABCEFGHIJKLMNOTWZfhk";
constexpr const char* kBareLetters = "DQSUXqtvd=-_";
constexpr int kBaudRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Big-endian: bytes {0x01, 0x02} at `at` give 0x0102 = 258. It returns 0 when fewer than two
    // bytes remain, so callers may read a word before it has fully arrived.
    return at + 1 < bytes.size() ? static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]) : 0;
}

} // namespace

SerialAdcSimulator::SerialAdcSimulator(int converterType) : m_type(converterType)
{
    char name[256] = {};
    // The 256-byte buffer receives the slave's device name, which becomes devicePath().
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_path = name;
    // Raw from the start, so that nothing the simulator sends is echoed or edited.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_pixels.resize(proto::kFramePixels);
    for (int i = 0; i < proto::kFramePixels; ++i)
        m_pixels[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + (i % 100) * 7);
    m_settings['I'] = 100;
    m_settings['A'] = 1;
    // Index 2 in kBaudRates is 9600, matching the initial m_baud.
    m_settings['K'] = 2;
    // Started last, so every member run() touches is already set up.
    m_thread = std::jthread([this] { run(); });
}

SerialAdcSimulator::~SerialAdcSimulator()
{
    m_stop = true;
    // Joining before the descriptors are closed keeps run() and sendPaced() from using a closed
    // fd; both check m_stop at least every 20 ms of polling or every chunk sent.
    if (m_thread.joinable())
        m_thread.join();
    // Marked only after the thread has ended, so a port that sees closed knows that no more bytes
    // will be sent.
    m_progress->closed = true;
    ::close(m_master);
    ::close(m_slave);
}

void SerialAdcSimulator::setFault(SerialFault fault, int count)
{
    std::lock_guard lock(m_mutex);
    // A negative count never runs down in takeFault, so -1 keeps the fault active until
    // clearFaults(); a count of 0 disables it.
    m_faults[fault] = count;
}

void SerialAdcSimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_scanFaultsOnly = false;
}

void SerialAdcSimulator::setFaultsOnScansOnly(bool only)
{
    std::lock_guard lock(m_mutex);
    m_scanFaultsOnly = only;
}

void SerialAdcSimulator::setReplyDelayMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_replyDelayMs = ms;
}

void SerialAdcSimulator::setPixels(const std::vector<std::uint16_t>& pixels)
{
    std::lock_guard lock(m_mutex);
    m_pixels = pixels;
    // Shorter input is padded with zero pixels and longer input is cut to one frame.
    m_pixels.resize(proto::kFramePixels);
}

void SerialAdcSimulator::setNoScan(bool noScan)
{
    std::lock_guard lock(m_mutex);
    m_noScan = noScan;
}

void SerialAdcSimulator::setLeadByte(bool lead)
{
    std::lock_guard lock(m_mutex);
    m_lead = lead;
}

void SerialAdcSimulator::setVersion(std::uint16_t version)
{
    std::lock_guard lock(m_mutex);
    m_version = version;
}

void SerialAdcSimulator::setScansInMemory(std::uint16_t count)
{
    std::lock_guard lock(m_mutex);
    m_scansInMemory = count;
}

std::vector<std::vector<std::uint8_t>> SerialAdcSimulator::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void SerialAdcSimulator::clearCommands()
{
    std::lock_guard lock(m_mutex);
    m_commands.clear();
}

int SerialAdcSimulator::lineBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_baud;
}

int SerialAdcSimulator::hostBaud() const
{
    termios tio{};
    // Reads the speed the host gave the pty pair, without m_mutex. On failure it returns 0, which
    // never equals m_baud, so run() then ignores the bytes.
    if (::tcgetattr(m_master, &tio) != 0)
        return 0;
    return proto::baudOfTermiosSpeed(::cfgetospeed(&tio));
}

int SerialAdcSimulator::scansServed() const
{
    std::lock_guard lock(m_mutex);
    return m_scans;
}

int SerialAdcSimulator::bytesIgnored() const
{
    std::lock_guard lock(m_mutex);
    return m_ignored;
}

std::uint16_t SerialAdcSimulator::setting(char letter) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_settings.find(letter);
    return found != m_settings.end() ? found->second : 0;
}

std::string SerialAdcSimulator::storedString(std::uint16_t slot) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_strings.find(slot);
    return found != m_strings.end() ? found->second : std::string();
}

void SerialAdcSimulator::noteHostCall()
{
    std::lock_guard lock(m_mutex);
    m_hostCalls.push_back(Clock::now());
}

std::optional<Clock::time_point>
SerialAdcSimulator::lastLateReply(std::chrono::milliseconds wait) const
{
    int unheard = 0;
    // Bytes still waiting in the master's input are a command the converter has not heard yet, so
    // the answer is the present time.
    if (::ioctl(m_master, FIONREAD, &unheard) == 0 && unheard > 0)
        return Clock::now();
    std::lock_guard lock(m_mutex);
    std::optional<Clock::time_point> late;
    std::optional<Clock::time_point> previousEnd;
    for (const Exchange& e : m_exchanges) {
        // The earliest the host can have sent this command.
        std::optional<Clock::time_point> from = previousEnd;
        // upper_bound finds the first host call after `heard`; the one before it is the latest
        // call at or before `heard`. The vector is sorted because every call is stamped under
        // m_mutex.
        auto call = std::upper_bound(m_hostCalls.begin(), m_hostCalls.end(), e.heard);
        // `from` becomes the later of the previous reply's end and that host call.
        if (call != m_hostCalls.begin() && (!from || *std::prev(call) > *from))
            from = *std::prev(call);
        // It is never allowed past the moment the command was heard.
        if (!from || *from > e.heard)
            from = e.heard;
        // Example: previous reply ended at 5 ms, command heard at 8 ms, reply began at 40 ms, wait
        // 20 ms; 40 − 5 = 35 > 20, so this exchange counts as late. Later exchanges overwrite
        // `late`, so the last late one is returned.
        if (!e.silenced && (!e.replyStart || *e.replyStart - *from > wait))
            late = e.heard;
        // A silenced command: the host's next one comes after its time-out, well after this
        // one was heard.
        previousEnd = e.replyEnd ? *e.replyEnd : e.heard;
    }
    return late;
}

void SerialAdcSimulator::run()
{
    std::uint8_t buffer[512];
    while (!m_stop) {
        pollfd pfd{m_master, POLLIN, 0};
        // The 20 ms timeout keeps the loop checking m_stop while the line is quiet.
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        // Bytes sent at another speed than the converter's arrive as noise: unheard.
        const int host = hostBaud();
        bool heard = true;
        {
            std::lock_guard lock(m_mutex);
            if (host != m_baud) {
                m_ignored += static_cast<int>(n);
                // A partial command is discarded as well, so bytes heard after a speed change
                // start a fresh command.
                m_pending.clear();
                heard = false;
            }
        }
        for (ssize_t k = 0; heard && k < n; ++k)
            feed(buffer[k]);
        // Counted after the answers to these bytes were sent in full.
        m_progress->handled.fetch_add(static_cast<std::uint64_t>(n));
    }
}

long SerialAdcSimulator::neededLength() const
{
    // The result is the total byte count including the letter, and -1 until enough has arrived to
    // know it.
    const std::uint8_t letter = m_pending[0];
    const std::size_t size = m_pending.size();
    if (letter == '?') {
        if (size < 2)
            return -1;
        // "?x" is followed by a slot word (4 bytes in all); every other query is the letter and
        // one byte.
        return m_pending[1] == 'x' ? 4 : 2;
    }
    if (letter == '{')
        return 2;
    if (letter == 'P') {
        if (size < 3)
            return -1;
        // The low byte of the mode word selects the form. Forms 1 and 2 carry one argument word,
        // form 3 carries three, and form 4 carries a count plus that many words.
        const int form = wordAt(m_pending, 1) & 0xFF;
        if (form == 1 || form == 2)
            return 5;
        if (form == 3)
            return 9;
        if (form == 4) {
            if (size < 5)
                return -1;
            // Example: a count of 3 gives 5 + 6 = 11 bytes.
            return 5 + 2L * wordAt(m_pending, 3);
        }
        return 3;
    }
    if (letter == 'x') {
        for (std::size_t k = 3; k < size; ++k) {
            if (m_pending[k] == 0x0A)
                return static_cast<long>(k + 1);
        }
        // A string runs from byte 3 to its 0x0A terminator. Without one, more than 300 bytes are
        // taken as a complete command so m_pending cannot grow without bound.
        return size > 300 ? static_cast<long>(size) : -1;
    }
    if (letter == 'c' || letter == 'r')
        return 5;
    if (std::strchr(kWordArgumentLetters, letter))
        return 3;
    // Letters outside these sets, including those in kBareLetters, are one-byte commands.
    return 1;
}

void SerialAdcSimulator::feed(std::uint8_t byte)
{
    m_pending.push_back(byte);
    const long needed = neededLength();
    if (needed < 0 || static_cast<long>(m_pending.size()) < needed)
        return;
    std::vector<std::uint8_t> command;
    // The swap empties m_pending before handle() runs, so the next byte starts a new command.
    command.swap(m_pending);
    handle(command);
}

bool SerialAdcSimulator::takeFault(SerialFault fault)
{
    auto found = m_faults.find(fault);
    if (found == m_faults.end() || found->second == 0)
        return false;
    if (found->second > 0)
        --found->second;
    return true;
}

std::vector<std::uint8_t> SerialAdcSimulator::scanFrame(bool memoryReadout)
{
    // Called from handle() with m_mutex held, so m_settings and m_pixelModeArgs cannot change
    // underneath it.
    proto::FrameLayout layout;
    layout.mode = m_settings['P'];
    const int form = layout.mode & 0xFF;
    auto arg = [this](std::size_t k) -> std::uint16_t {
        // Arguments the last "P" command did not supply read as 0.
        return k < m_pixelModeArgs.size() ? m_pixelModeArgs[k] : 0;
    };
    if (form == 1 || form == 2) {
        layout.step = arg(0);
    } else if (form == 3) {
        layout.first = arg(0);
        layout.last = arg(1);
        layout.step = arg(2);
    } else if (form == 4) {
        layout.pixelNumbers = m_pixelModeArgs;
    }
    const bool checksum = m_settings['k'] == 1;
    // The converter adds the scans it was told to ("A") into each pixel.
    std::vector<std::uint16_t> pixels = m_pixels;
    if (const std::uint32_t added = m_settings['A']; added > 1) {
        for (std::uint16_t& p : pixels)
            p = static_cast<std::uint16_t>(std::min<std::uint32_t>(p * added, 0xFFFF));
    }
    std::vector<std::uint8_t> frame =
        proto::encodeScanFrame(layout, pixels, {m_settings['I'], m_settings['A'], 0, 0, 0},
                               m_lead || memoryReadout, checksum);
    // The two end-marker bytes come just before the two checksum bytes when a checksum is on,
    // otherwise they are the last two bytes.
    const std::size_t markerAt = frame.size() - (checksum ? 4 : 2);
    if (takeFault(SerialFault::MissingEndMarker)) {
        frame[markerAt] = 0;
        frame[markerAt + 1] = 0;
    }
    // BadChecksum is used up only when frames carry a checksum, so its count is kept for frames
    // that do.
    if (checksum && takeFault(SerialFault::BadChecksum))
        frame.back() = static_cast<std::uint8_t>(frame.back() + 1);
    return frame;
}

void SerialAdcSimulator::setScanFrameHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_scanFrameHook = std::move(hook);
}

void SerialAdcSimulator::handle(const std::vector<std::uint8_t>& command)
{
    std::vector<std::uint8_t> out;
    int newBaud = 0;
    int delayMs = 0;
    bool scanFrameReply = false;
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(command);
        // The exchange is recorded before any fault is applied, so silenced commands still appear
        // in lastLateReply().
        m_exchanges.push_back({Clock::now(), std::nullopt, std::nullopt, false});
        delayMs = m_replyDelayMs;
        // Faults kept for scans leave the commands around them answered.
        const bool faultable = !m_scanFaultsOnly || command[0] == 'S';
        if (faultable && takeFault(SerialFault::Silence)) {
            m_exchanges.back().silenced = true;
            // It returns before the delay, the hook and sendPaced(), so replyStart and replyEnd
            // stay unset.
            return;
        }
        if (faultable && takeFault(SerialFault::Garbage)) {
            // 300 pattern bytes replace the reply, and no other fault count is used up.
            for (int k = 0; k < 300; ++k)
                out.push_back(static_cast<std::uint8_t>(0x55 ^ (k * 37)));
        } else {
            const char letter = static_cast<char>(command[0]);
            const bool isScan = letter == 'S';
            auto ackByte = [&] {
                out.push_back(takeFault(SerialFault::Nak) ? proto::kNak : proto::kAck);
            };
            auto word = [&out](std::uint16_t value) {
                out.push_back(static_cast<std::uint8_t>(value >> 8));
                out.push_back(static_cast<std::uint8_t>(value & 0xFF));
            };
            if (isScan) {
                ++m_scans;
                if (m_noScan)
                    out.push_back(proto::kNoScanByte);
                else
                    out = scanFrame(false);
                scanFrameReply = !m_noScan;
            } else if (letter == '=' || letter == '-' || letter == '_') {
                const int type = letter == '=' ? 1 : letter == '-' ? 2 : 3;
                // "=" probes type 1, "-" type 2 and "_" type 3. The probe for this converter's
                // type can still draw a Nak fault, while the other probes always get NAK.
                if (type == m_type)
                    ackByte();
                else
                    out.push_back(proto::kNak);
            } else if (letter == '?') {
                const char asked = static_cast<char>(command[1]);
                ackByte();
                // Query data follows only after a real ACK, so a Nak fault leaves the query
                // answered with that one byte.
                if (out.back() == proto::kAck) {
                    if (asked == 'p') {
                        std::vector<std::uint16_t> words{m_settings['P']};
                        if ((m_settings['P'] & 0xFF) == 4)
                            words.push_back(static_cast<std::uint16_t>(m_pixelModeArgs.size()));
                        words.insert(words.end(), m_pixelModeArgs.begin(), m_pixelModeArgs.end());
                        for (std::uint16_t w : words) {
                            // Unlike word(), the words of this reply go low byte first.
                            out.push_back(static_cast<std::uint8_t>(w & 0xFF));
                            out.push_back(static_cast<std::uint8_t>(w >> 8));
                        }
                    } else if (asked == 'x') {
                        // operator[] creates an empty entry for an unknown slot, so the reply is
                        // just 0x0A.
                        const std::string& text = m_strings[wordAt(command, 2)];
                        out.insert(out.end(), text.begin(), text.end());
                        out.push_back(0x0A);
                    } else {
                        word(m_settings[asked]);
                    }
                }
            } else if (letter == '{') {
                ackByte();
            } else if (letter == 'x') {
                // The text is everything after the slot word except the final byte, which is
                // normally the 0x0A.
                m_strings[wordAt(command, 1)] = std::string(command.begin() + 3, command.end() - 1);
                ackByte();
            } else if (letter == 'P') {
                m_settings['P'] = wordAt(command, 1);
                m_pixelModeArgs.clear();
                const int form = m_settings['P'] & 0xFF;
                const std::size_t first = form == 4 ? 5 : 3;
                // Arguments start after the mode word, or for form 4 after the count as well. An
                // odd trailing byte is ignored.
                for (std::size_t at = first; at + 1 < command.size(); at += 2)
                    m_pixelModeArgs.push_back(wordAt(command, at));
                ackByte();
            } else if (letter == 'Z') {
                ackByte();
                // The memory readout frame always carries the lead byte; see scanFrame(true).
                if (out.back() == proto::kAck)
                    for (std::uint8_t b : scanFrame(true))
                        out.push_back(b);
            } else if (letter == 'r') {
                ackByte();
                // 272 bytes counting 0..255 and then 0..15, since the byte cast wraps.
                for (int k = 0; k < 272; ++k)
                    out.push_back(static_cast<std::uint8_t>(k));
            } else if (std::strchr("UXqtvW", letter)) {
                ackByte();
                if (letter == 'v')
                    word(m_version);
                else if (letter == 'W')
                    word(m_scansInMemory);
                else
                    word(static_cast<std::uint16_t>(letter));
            } else if (std::strchr(kWordArgumentLetters, letter) ||
                       std::strchr(kBareLetters, letter) || letter == 'c') {
                if (command.size() >= 3)
                    m_settings[letter] = wordAt(command, 1);
                ackByte();
                if (letter == 'K' && out.back() == proto::kAck) {
                    const std::uint16_t index = wordAt(command, 1);
                    // Example: index 4 selects 38400. An index above 6 is acknowledged but leaves
                    // the speed unchanged.
                    if (index <= 6)
                        newBaud = kBaudRates[index];
                }
            } else {
                // An unrecognised letter gets NAK; it is not added to bytesIgnored.
                out.push_back(proto::kNak);
            }
        }
    }
    // The delay runs outside the lock, so setters and queries from other threads are not held up
    // by it.
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    int baud = 0;
    std::size_t exchange = 0;
    std::function<void()> hook;
    {
        // The ACK of a speed change still goes at the old speed, but the converter listens
        // at the new one from now on: the host may switch as soon as the ACK arrives.
        std::lock_guard lock(m_mutex);
        baud = m_baud;
        if (newBaud != 0)
            m_baud = newBaud;
        exchange = m_exchanges.size() - 1;
        if (scanFrameReply)
            hook = m_scanFrameHook;
        if (out.empty())
            m_exchanges[exchange].replyStart = m_exchanges[exchange].replyEnd = Clock::now();
    }
    // The hook may hold the frame back (the host is then waiting for a converter sum) until
    // it returns.
    if (hook)
        hook();
    sendPaced(out, baud, exchange);
}

void SerialAdcSimulator::sendPaced(const std::vector<std::uint8_t>& bytes, int baud,
                                   std::size_t exchange)
{
    constexpr std::size_t kChunk = 32;
    // Ten bit times per byte: at 9600 baud one byte takes about 1.04 ms, so a 32-byte chunk takes
    // about 33 ms.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / baud);
    auto due = Clock::now();
    std::size_t done = 0;
    while (done < bytes.size() && !m_stop) {
        const std::size_t chunk = std::min(kChunk, bytes.size() - done);
        due += byteTime * static_cast<long>(chunk);
        std::size_t written = 0;
        while (written < chunk && !m_stop) {
            const ssize_t n = ::write(m_master, bytes.data() + done + written, chunk - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                m_progress->sent.fetch_add(static_cast<std::uint64_t>(n));
                // True only for the first successful write of the reply, which marks when the host
                // can first see the answer.
                if (done == 0 && written == static_cast<std::size_t>(n)) {
                    std::lock_guard lock(m_mutex);
                    m_exchanges[exchange].replyStart = Clock::now();
                }
                continue;
            }
            // The master is non-blocking, so a full buffer returns with no bytes written; waiting
            // for POLLOUT avoids a busy loop.
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 20);
        }
        done += written;
        // Sleeping until each chunk's due time keeps the average rate at the line speed whatever
        // the pty accepts at once.
        std::this_thread::sleep_until(due);
    }
    std::lock_guard lock(m_mutex);
    // Stamped even when m_stop cut the send short.
    m_exchanges[exchange].replyEnd = Clock::now();
}

} // namespace sim::serial
