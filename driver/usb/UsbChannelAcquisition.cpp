#include "driver/usb/UsbChannelAcquisition.h"

#include "driver/core/AcquisitionWorker.h"
#include "driver/core/DriverMessages.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/Scheduler.h"
#include "driver/core/Sequencer.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbTransport.h"

#include <algorithm>

namespace driver::usb {
namespace {

using core::DriverState;
using core::driverState;

constexpr int kReadTries = 6;

// Whether the scan was stopped, its record released or the library is going away while
// waiting on the device (the sequencer then ends the scan without delivering this channel).
bool scanCancelled(const RegistrationRecord* record)
{
    DriverState& state = driverState();
    std::lock_guard lock(state.mutex);
    return state.currentChannel == -1 || record->instanceKey == 0 || state.detaching ||
           core::scanStoppedLocked(state);
}

// Whether the open device answers.
bool deviceUsable()
{
    return deviceHandle() != kNoHandle && deviceOk();
}

} // namespace

bool waitsCancelledSince(std::uint32_t epoch)
{
    DriverState& state = driverState();
    std::lock_guard lock(state.mutex);
    return state.cancelEpoch != epoch;
}

void pauseBetweenChannels(bool always)
{
    // The worker thread itself, not its busy word: a client's own scan runs while the worker
    // waits for its turn too, and must still give the client's windows their messages.
    if (always || !core::AcquisitionWorker::onWorkerThread())
        core::WaitMilliseconds(1);
}

core::ChannelStart acquireUsbChannel(RegistrationRecord* record, const UsbChannelModel& model,
                                     UsbValidity& validity)
{
    DriverState& state = driverState();
    const std::uint32_t attemptStartMs = core::driverPlatform().timeMs();
    core::killWatchdog();
    bool dirty = false;
    {
        std::lock_guard lock(state.mutex);
        if (record->scansToAverage == 0)
            record->scansToAverage = 1;
        dirty = record->timingDirty == 1;
    }
    // Whether applying the timing re-opens the device (and so has tried it for this scan).
    const bool openedByTiming = dirty && reinitRequested();
    if (dirty)
        core::ApplyTimingIfChanged(record);

    core::PendingPosts posts;
    int channel = -1;
    int scanCounter = 0;
    int scans = 1;
    int triggerMode = 0;
    int integrationMs = 0;
    int trigTimeoutMs = 0;
    int periodMs = 1;
    std::uint32_t cancelEpoch = 0;
    {
        std::lock_guard lock(state.mutex);
        state.acquisitionStatus = core::kStatusAcquiring;
        cancelEpoch = state.cancelEpoch;
        if (record->flags & VYK_FLAG_STATUS_MESSAGES)
            posts.add(record->window, VYK_MSG_STATUS, 0, record);
        channel = state.currentChannel;
        scanCounter = record->scanCounter;
        scans = std::max<int>(record->scansToAverage, 1);
        triggerMode = record->triggerMode;
        integrationMs = record->integration;
        trigTimeoutMs = state.trigTimeoutMs;
        periodMs = scanPeriodMsLocked(*record);
    }
    posts.postAll();

    // One advance, whatever happened: a released record stops quietly, an acquired or
    // skipped channel is noted as done.
    auto finish = [&](bool released) {
        {
            std::lock_guard lock(state.mutex);
            if (released) {
                state.acquisitionStatus = core::kStatusStopped;
                record->continuous = 0;
            } else {
                state.acquisitionStatus = core::kStatusChannelDone;
                state.lastChannelDone = channel;
            }
        }
        if (!released && model.pause != ChannelPause::None)
            pauseBetweenChannels(model.pause == ChannelPause::Always);
        return core::ChannelStart::Advance;
    };
    {
        std::lock_guard lock(state.mutex);
        // Released, or its scan stopped while the timing was applied (its waits
        // pump the client's messages) or by another thread: nothing is read, and the sequencer
        // ends the scan.
        if (record->instanceKey == 0 || core::scanStoppedLocked(state)) {
            state.acquisitionStatus = core::kStatusStopped;
            record->continuous = 0;
            return core::ChannelStart::Advance;
        }
    }
    if (channel < 0 || channel >= core::kChannels || !model.acquires(channel))
        return finish(false);
    bool hasBuffer = false;
    {
        std::lock_guard lock(state.mutex);
        hasBuffer = record->channelBuffers[channel] != nullptr;
    }
    // finish() takes the mutex itself: never call it with the mutex held.
    if (!hasBuffer)
        return finish(false);
    // A scan that cannot reach the device fails and says so once (0x466), never delivering
    // zeros as data. It reports no sooner than its scan period after it began, so a client
    // that starts its next scan at each scan's end does not spin; the next scan looks for
    // the device again (paced by the open while it stays away) and re-opens it.
    auto fail = [&] {
        markUsbDeviceLost();
        RequestHardwareReinit();
        core::PendingPosts invalid;
        {
            std::lock_guard lock(state.mutex);
            if (float* buffer = record->channelBuffers[channel])
                std::fill(buffer, buffer + kBlockPixels, 0.0f);
            if (validity.lastValid.exchange(false))
                invalid.add(record->window, VYK_MSG_DATA_VALIDITY, 1, record);
        }
        clearCurrentSerial();
        invalid.postAll();
        waitOutScanPeriod(attemptStartMs, periodMs, record);
        // Stopped or released during that wait (it pumps the client's messages): the scan
        // just ends.
        if (scanCancelled(record))
            return finish(true);
        core::PendingPosts failed;
        {
            std::lock_guard lock(state.mutex);
            core::giveUpScanLocked(state, record, channel, failed);
        }
        failed.postAll();
        return core::ChannelStart::Pending;
    };
    if (!deviceUsable() && !openedByTiming) {
        // Closed, or lost since the last scan, and this scan has not tried to open it yet:
        // open it now, with the record's timing.
        RequestHardwareReinit();
        {
            std::lock_guard lock(state.mutex);
            record->timingDirty = 1;
        }
        core::ApplyTimingIfChanged(record);
        // Looking for the device again may wait, pumping the client's messages.
        if (scanCancelled(record))
            return finish(true);
    }
    if (!deviceUsable())
        return fail();

    const bool firstScan = scanCounter == 0;
    const int triggerSent = model.prepare(channel, firstScan, triggerMode);

    // A triggered read waits for the trigger, the configured trigger time-out or a stop;
    // every other read waits the integration time and one second, or until its scan is
    // stopped (scanCancelled).
    const unsigned timeoutMs = triggerSent != 0 ? static_cast<unsigned>(std::max(trigTimeoutMs, 0))
                                                : static_cast<unsigned>(integrationMs) + 1000;
    const auto stopped = [triggerSent, cancelEpoch] {
        return triggerSent != 0 && waitsCancelledSince(cancelEpoch);
    };
    const auto cancel = [record, &stopped] { return scanCancelled(record) || stopped(); };
    bool got = false;
    for (int attempt = 0; attempt < kReadTries && !got && deviceOk(); ++attempt) {
        got = model.read(timeoutMs, cancel);
        if (scanCancelled(record))
            return finish(true);
        if (!got && stopped()) {
            core::endScanQuietly();
            return core::ChannelStart::Pending;
        }
        if (!got && deviceOk())
            core::WaitMilliseconds(1);
    }
    if (!got)
        return fail();
    markUsbDeviceFound();

    const bool lastScan = scanCounter + 1 >= scans;
    bool bufferGone = false;
    {
        std::lock_guard lock(state.mutex);
        if (record->instanceKey == 0) {
            state.acquisitionStatus = core::kStatusStopped;
            record->continuous = 0;
            return core::ChannelStart::Advance;
        }
        float* buffer = record->channelBuffers[channel];
        bufferGone = buffer == nullptr;
        if (buffer) {
            // Client buffers hold at least 2048 floats (end-of-scan processing relies on it).
            const auto pixels = model.pixels();
            // The sum of the scans; end-of-scan processing divides by their number.
            for (std::size_t i = 0; i < kBlockPixels; ++i)
                buffer[i] = (firstScan ? 0.0f : buffer[i]) + static_cast<float>(pixels[i]);
            // Every scan of this channel arrived (a failed one fails the scan): valid again
            // when the data last delivered was not.
            if (lastScan && !validity.lastValid.exchange(true))
                posts.add(record->window, VYK_MSG_DATA_VALIDITY, 0, record);
        }
    }
    if (bufferGone)
        return finish(false);
    posts.postAll();
    return finish(false);
}

} // namespace driver::usb
