#include "driver/usb/UsbDeviceRelook.h"

#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <mutex>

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

// Waits `ms` on the driver clock; false when VYK_Stop, VYK_UnRegister, a device change (each
// advances the cancel epoch) or the library's detach ended it early.
bool waitUnlessCancelled(std::uint32_t ms)
{
    if (ms == 0)
        return true;
    core::DriverState& state = core::driverState();
    std::uint32_t epoch = 0;
    {
        std::lock_guard lock(state.mutex);
        epoch = state.cancelEpoch;
    }
    return !core::WaitMillisecondsUnless(static_cast<int>(ms), [&state, epoch] {
        return state.cancelEpoch != epoch || state.detaching;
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

std::optional<UsbBusLook> waitForUsbRelook()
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
    if (remaining > 0 && !waitUnlessCancelled(static_cast<std::uint32_t>(remaining)))
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    r.lastLookMs = platform.timeMs();
    return std::optional<UsbBusLook>(std::in_place);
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

void waitOutScanPeriod(std::uint32_t startMs, int periodMs)
{
    if (periodMs <= 0)
        return;
    const auto elapsed = static_cast<std::int32_t>(core::driverPlatform().timeMs() - startMs);
    if (elapsed >= 0 && elapsed < periodMs)
        waitUnlessCancelled(static_cast<std::uint32_t>(periodMs - elapsed));
}

} // namespace driver::usb
