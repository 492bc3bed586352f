#pragma once

#include "driver/core/OperationSet.h"
#include "driver/core/RegistrationTable.h"
#include "platform/portio/PortIo.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace driver::core {

// StartupFlags bits; scans start only when all six are set.
inline constexpr std::uint16_t kStartupInterruptHandler = 0x1;
inline constexpr std::uint16_t kStartupParametersSet = 0x2;
inline constexpr std::uint16_t kStartupDataBuffer = 0x4;
inline constexpr std::uint16_t kStartupFloatBuffers = 0x8;
inline constexpr std::uint16_t kStartupTimerSet = 0x10;
inline constexpr std::uint16_t kStartupConfigured = 0x20;
inline constexpr std::uint16_t kStartupComplete = 0x3F;

// Acquisition status word.
inline constexpr std::int16_t kStatusAcquiring = 2;
inline constexpr std::int16_t kStatusChannelDone = 3;
inline constexpr std::int16_t kStatusStopped = 4;
inline constexpr std::int16_t kStatusTimedOut = 5;

// The instance key of the blocking calls' internal record (no window; the window word is
// its result slot).
inline constexpr std::uint32_t kDoScanKey = 1;

inline constexpr int kChannels = 8;
inline constexpr std::size_t kRawBufferSamples = 8192 / 2;
inline constexpr std::size_t kFloatScratchFloats = 16384 / 4;
inline constexpr int kScanTimes = 11;

// Per-channel corrections of end-of-scan processing.
struct ChannelCorrections
{
    std::array<double, 8> nlCoefficients{}; // intercept c0, then c1 to c7
    std::int32_t nlEnable = 0;              // the step runs only when exactly 1
    float slConstant = 0.0f;
    std::int32_t slEnable = 0;  // the step runs only when exactly 1
    float evenDarkLevel = 0.0f; // carried from scan to scan
    float oddDarkLevel = 0.0f;
};

// The driver's process-wide state, as it is after library start.
struct DriverFields
{
    // Configuration.
    std::uint16_t spectrometerType = VYK_SPEC_GAVREL;
    std::uint16_t adcType = VYK_ADC_DOVRIN;
    int irq = 7;
    int baseAddress = 768;
    int serialPort = 1;
    int pciCardId = 0;
    int daqCardId = 0;
    int firstPixel = 950;
    int pixelCount = 2048;
    std::string usbSerialNumber;
    bool messagesEnabled = true;
    int trigTimeoutMs = 0;
    bool autonullingEnabled = true;
    bool doScanProcessYield = true;
    bool extrigProcessYield = false;
    bool pciRq5Fix = false;
    int specialRotatorDelay = 1;
    // "Initialized": connect at start instead of asking. Read at start, set by every
    // connection, cleared when a back-end cannot be loaded.
    bool initialized = false;
    int serialPortBaudIndex = 5;
    bool compressKalData = false;
    int kaldrisPixelResolution = 1;
    int noIntegrationTimeDelayMode = 0;
    int cadrelPciMasterClockDivisor = 4;
    bool strobeState = true;
    bool lastUsbScanValid = false;

    // Multichannel spectra.
    int multichannelMode = 0;  // 0 off, 1 interleaved, 2 whole channels
    int multichannelCount = 0; // channels 0 to n
    int rotatorValue = 0;
    std::vector<std::uint8_t> rotatorBuffer;
    bool cadrelPciPlus = false;

    // Serial A/D states read by end-of-scan processing.
    bool kaldrisDoubleSamplingMode = false;
    bool scanAborted = false;

    std::uint16_t startupFlags = 0;
    int connectedMarker = 0;
    bool reopen = true;
    bool usbType = false; // a USB A/D type is connected

    // Registration and scheduling.
    RegistrationTable table;
    RegistrationRecord* current = nullptr;
    RegistrationRecord* lastFound = nullptr;
    RegistrationRecord* lastApplied = nullptr;
    int currentChannel = -1; // -1: idle
    int lastChannelDone = -1;
    std::int16_t acquisitionStatus = kStatusStopped;
    bool sequencerRunning = false; // from a scan start until the sequencer is idle again

    // Watchdog: a one-shot timer per channel start; the epoch tells a stale expiry apart.
    std::uint32_t watchdogTimer = 0;
    bool watchdogFirstExpiry = false;
    std::uint32_t watchdogDelayMs = 0;
    std::uint32_t channelEpoch = 0;

    std::uint32_t timersAvailable = 30000; // 0: no multimedia timer, no watchdog
    int appliedPeriodMs = 1;
    int appliedFlashDelay = 0;
    int frequencyDivisor = 10;

    std::vector<std::uint16_t> rawBuffer = std::vector<std::uint16_t>(kRawBufferSamples);
    std::size_t rawWrite = 0;
    std::vector<float> floatScratch = std::vector<float>(kFloatScratchFloats);

    OperationSet ops;
    std::array<ChannelCorrections, kChannels> corrections{};
    std::array<std::uint32_t, kScanTimes> scanTimes{};

    bool overrun = false;
    bool overrunPosted = false;
    std::uint32_t watchdogExpiries = 0; // counts every expiry that acted on a scan
    // The running scan's cancellation epoch: it advances when the record being scanned is
    // stopped or released (VYK_Stop, VYK_UnRegister, its worker stopped) and when the library
    // detaches, and every wait of that scan (an exposure, a trigger, a transfer) then ends. A
    // stop of any other record leaves it alone.
    std::uint32_t cancelEpoch = 0;
    // The waits for a record's scan to end (a blocking call's, the worker's) follow the
    // record's own epoch, advanced by a stop or release of that record, and the detach's.
    std::uint32_t cancelAllEpoch = 0;
    std::map<const RegistrationRecord*, std::uint32_t> recordCancelEpochs;
    // How often each record has been released (VYK_UnRegister): a message a scan collected for
    // a record is posted only while the count is what it was when the message was collected.
    std::map<const RegistrationRecord*, std::uint32_t> recordReleases;
    // How often VYK_Stop has been asked for each record: a scan handed to the worker begins
    // only while the count is what it was at the hand-over.
    std::map<const RegistrationRecord*, std::uint32_t> recordStops;
    bool detaching = false;      // the library is going away: every scan ends now
    int deviceChanges = 0;       // connection changes waiting for the running scan
    bool doScanBusy = false;     // scan-busy flag of the blocking calls
    bool workerScanBusy = false; // scan-busy flag of the worker thread
    // The records whose scans the two flags wait for (null: any scan's end clears the flag).
    const RegistrationRecord* doScanRecord = nullptr;
    const RegistrationRecord* workerScanRecord = nullptr;
    // The thread that queued each queued record (none for a continuous scan asked from a
    // message the queuing thread's own scan pumped): the sequencer serves a record on its own
    // thread only when that thread queued it, and hands it to the queued-scan runner else.
    std::map<const RegistrationRecord*, std::thread::id> queuedBy;
    std::uint32_t scanEpoch = 0; // the cancellation epoch when the running scan started
    bool scanContinuous = false; // the running scan started as a continuous one
    // VYK_Stop was asked for the record being scanned since its scan began: a single scan then
    // ends where it stands, as a stopped continuous one does.
    bool scanStopAsked = false;
    // A board's settle that a stop cut short: the longer period it was waiting out (0 when the
    // last settle ran in full). The next apply programs the period again, though
    // appliedPeriodMs already names it, and its settle counts this period as the previous one:
    // the detector may still be in a frame of it.
    int unsettledPeriodMs = 0;
    // The threads inside a scan start of their own (VYK_SingleScan or VYK_ContinuousScan from
    // its start until it returns), once per start: a call that such a thread makes from a
    // message its own scan pumps cannot wait for another scan, which could only begin after
    // the scan below it on the same stack has ended.
    std::vector<std::thread::id> scanningThreads;
    // The threads inside a driver call's message pump (PumpMessages), once per pump: a scan
    // asked from a message it dispatches must not run on that call's stack.
    std::vector<std::thread::id> pumpingThreads;

    std::uint32_t randomState = 1;

    std::shared_ptr<platform::portio::PortIo> portIo = platform::portio::noPortIo();
};

// A message collected for a record (PendingPosts::add) and not yet posted or dropped. A stop or
// a release of the record waits for the ones collected before it (see DriverMessages.h).
struct PostUnderWay
{
    std::uint64_t ticket = 0; // in the order of collection, from 1
    const RegistrationRecord* record = nullptr;
    bool begun = false; // checked against the record's releases and being handed to the platform
};

// DriverFields with the scheduler mutex. The mutex guards every field; it is never held
// across a post, a wait, a message box or I/O. scanFinished is notified whenever a
// scan-busy flag clears or the sequencer goes idle, and as a post under way that a stop or a
// release waits for is done.
struct DriverState : DriverFields
{
    DriverState() { postsUnderWay.reserve(64); }

    std::mutex mutex;
    std::condition_variable scanFinished;
    // The posts under way, in ticket order. Kept across a reset: the threads making them
    // remove their own entries when they are done, whenever that is. Reserved, so that a
    // scan's posts allocate nothing.
    std::vector<PostUnderWay> postsUnderWay;
    std::uint64_t lastPostTicket = 0;
    // Stops and releases waiting for posts under way (the posts notify them).
    int postWaiters = 0;

    // Back to the state of a freshly started library (keeps the mutex).
    void resetFields() { static_cast<DriverFields&>(*this) = DriverFields{}; }
};

// The process-wide state.
DriverState& driverState();

// A record lookup as the exports do it: key 0 is the current record; the result becomes
// the last-found record. Call with the mutex held.
RegistrationRecord* FindRegistration(DriverState& state, std::uint32_t key);

// After a connection change (the device closed, re-opened or switched): every registered
// record's timing is marked for application, so the next scan of any client re-opens and
// re-initialises the device (the reopen flags the connection set) and sends that client's
// timing, without the client setting its parameters again. Call with the mutex held.
void markTimingForReapplyLocked(DriverState& state);

// The first enabled channel of the record at or after `from`, or -1.
int nextEnabledChannel(const RegistrationRecord& record, int from);

} // namespace driver::core
