#include "driver/usb/UsbDeviceRelook.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace driver::usb {
namespace {

struct RelookState
{
    std::mutex mutex;
    std::atomic<bool> lost{false};
    std::uint32_t lastLookMs = 0; // driver clock
};

RelookState& relookState()
{
    static RelookState instance;
    return instance;
}

// The refusals of the library not set up: the driver clock's time of the last one (or of the
// next one, reserved by a refusal that waits for it).
struct RefusalState
{
    std::mutex mutex;
    std::optional<std::uint32_t> lastMs;
};

RefusalState& refusalState()
{
    static RefusalState instance;
    return instance;
}

// The refusals of the calling thread waiting for their turn (a message their wait pumps may
// ask for another).
thread_local int t_refusalWaits = 0;

// Waits `ms` on the driver clock; false when VYK_Stop or VYK_UnRegister of `record` (its own
// epoch) or of the record being scanned, a device change (each advances the cancel epoch) or
// the library's detach ended it early.
bool waitUnlessCancelled(std::uint32_t ms, const RegistrationRecord* record)
{
    if (ms == 0)
        return true;
    core::DriverState& state = core::driverState();
    std::uint32_t epoch = 0;
    std::uint32_t recordEpoch = 0;
    {
        std::lock_guard lock(state.mutex);
        epoch = state.cancelEpoch;
        if (record)
            recordEpoch = core::recordWaitEpochLocked(state, record);
    }
    return !core::WaitMillisecondsUnless(
        static_cast<int>(ms), [&state, epoch, record, recordEpoch] {
            return state.cancelEpoch != epoch || state.detaching ||
                   (record && core::recordWaitEpochLocked(state, record) != recordEpoch);
        });
}

} // namespace

void markUsbDeviceLost()
{
    RelookState& r = relookState();
    std::lock_guard lock(r.mutex);
    if (r.lost.exchange(true))
        return;
    r.lastLookMs = core::driverPlatform().timeMs();
}

void markUsbDeviceFound()
{
    RelookState& r = relookState();
    if (!r.lost.load())
        return;
    std::lock_guard lock(r.mutex);
    r.lost = false;
}

bool usbDeviceLost()
{
    return relookState().lost.load();
}

std::optional<UsbBusLook> waitForUsbRelook(const RegistrationRecord* record)
{
    RelookState& r = relookState();
    std::uint32_t dueMs = 0;
    {
        std::lock_guard lock(r.mutex);
        if (!r.lost)
            return std::optional<UsbBusLook>(std::in_place);
        dueMs = r.lastLookMs + kRelookIntervalMs;
    }
    core::DriverPlatform& platform = core::driverPlatform();
    // Unsigned differences: the millisecond clock may wrap.
    const auto remaining = static_cast<std::int32_t>(dueMs - platform.timeMs());
    if (remaining > 0 && !waitUnlessCancelled(static_cast<std::uint32_t>(remaining), record))
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    r.lastLookMs = platform.timeMs();
    return std::optional<UsbBusLook>(std::in_place);
}

std::optional<UsbBusLook> waitForNotSetUpRefusal(const RegistrationRecord* record)
{
    // A refusal asked from a message that a refusal's wait of this thread pumps goes at once,
    // asking nothing: waiting for a turn of its own would hold the outer call a whole interval
    // more with each level.
    if (t_refusalWaits > 0)
        return std::nullopt;
    RefusalState& r = refusalState();
    std::uint32_t waitMs = 0;
    std::optional<std::uint32_t> before;
    std::uint32_t turn = 0;
    {
        // Each refusal takes the next free turn, so refusals of several threads at once are
        // paced as well.
        std::lock_guard lock(r.mutex);
        const std::uint32_t now = core::driverPlatform().timeMs();
        before = r.lastMs;
        if (r.lastMs) {
            // Unsigned differences: the millisecond clock may wrap.
            const auto ahead = static_cast<std::int32_t>(*r.lastMs + kRelookIntervalMs - now);
            waitMs = ahead > 0 ? static_cast<std::uint32_t>(ahead) : 0;
        }
        turn = now + waitMs;
        r.lastMs = turn;
    }
    if (waitMs == 0)
        return std::optional<UsbBusLook>(std::in_place);
    bool waited = false;
    {
        struct Waiting
        {
            Waiting() { ++t_refusalWaits; }
            ~Waiting() { --t_refusalWaits; }
            Waiting(const Waiting&) = delete;
            Waiting& operator=(const Waiting&) = delete;
        } waiting;
        waited = waitUnlessCancelled(waitMs, record);
    }
    if (!waited) {
        // The refusal asked nothing: its turn goes back, unless a later refusal has taken the
        // one after it meanwhile.
        std::lock_guard lock(r.mutex);
        if (r.lastMs == turn)
            r.lastMs = before;
        return std::nullopt;
    }
    return std::optional<UsbBusLook>(std::in_place);
}

void resetNotSetUpRefusals()
{
    RefusalState& r = refusalState();
    std::lock_guard lock(r.mutex);
    r.lastMs.reset();
}

int scanPeriodMsLocked(const RegistrationRecord& record)
{
    long long channels = 0;
    for (int c = 0; c < core::kChannels; ++c)
        channels += record.channelEnables[c] != 0 ? 1 : 0;
    const long long period = static_cast<long long>(std::max<int>(record.integration, 1)) *
                             std::max<int>(record.scansToAverage, 1) *
                             std::max<long long>(channels, 1);
    // A minute bounds the pace of even the longest scans' failures.
    return static_cast<int>(std::min<long long>(period, 60000));
}

void waitOutScanPeriod(std::uint32_t startMs, int periodMs, const RegistrationRecord* record)
{
    if (periodMs <= 0)
        return;
    const auto elapsed = static_cast<std::int32_t>(core::driverPlatform().timeMs() - startMs);
    if (elapsed >= 0 && elapsed < periodMs)
        waitUnlessCancelled(static_cast<std::uint32_t>(periodMs - elapsed), record);
}

} // namespace driver::usb
