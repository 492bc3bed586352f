/*
 * Maps device names of the form "Ezusb-<n>" to positions in the backend's device list and hands
 * out integer handles for opened devices. The handles live in a map from handle to a shared
 * OpenDevice record, guarded by a mutex. Each call looks its handle up under the lock and then
 * works on a shared_ptr copy outside it. So a close on another thread can remove the entry while a
 * transfer still holds the device. Reads run in slices of kReadSliceMs, and between slices they
 * check the device's abort counter, which close and abortPipe bump, and the caller's cancel
 * function.
 */
#include "platform/usb/EzusbDriver.h"

#include <charconv>
#include <string_view>

namespace platform::usb {

// Accepts only an optional prefix, then "Ezusb-", then decimal digits filling the rest. "Ezusb-3"
// gives 3, and the prefixed "Ezusb-12" gives 12. "Ezusb-" fails in from_chars, and "Ezusb-3x"
// stops short of the end. "Ezusb--1" parses to -1 and is refused by the sign check, so all three
// give -1.
int ezusbIndexFromName(const std::string& name)
{
    std::string_view text = name;
    constexpr std::string_view kPrefix = "\\\\.\\";
    if (text.starts_with(kPrefix))
        text.remove_prefix(kPrefix.size());
    constexpr std::string_view kBase = "Ezusb-";
    if (!text.starts_with(kBase))
        return -1;
    text.remove_prefix(kBase.size());
    int index = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || index < 0)
        return -1;
    return index;
}

EzusbDriver::EzusbDriver(std::shared_ptr<UsbBackend> backend) : m_backend(std::move(backend)) {}

int EzusbDriver::deviceCount()
{
    return m_backend ? m_backend->deviceCount() : 0;
}

EzusbDriver::Handle EzusbDriver::open(const std::string& name)
{
    // A bad name or a driver built without a backend fails before the backend is asked.
    const int index = ezusbIndexFromName(name);
    if (index < 0 || !m_backend)
        return kInvalidHandle;
    // The backend answers an index past its devices itself: an open lists the bus no more
    // than the backend needs to.
    auto io = m_backend->open(index);
    if (!io)
        return kInvalidHandle;
    auto device = std::make_shared<OpenDevice>();
    // The endpoint list is copied out before `io` is moved into the record. Later pipe lookups
    // read this copy and never ask the device again.
    device->endpoints = io->endpoints();
    device->io = std::move(io);
    std::lock_guard lock(m_mutex);
    // Handles start at 1 and only grow, so a closed handle's number is not handed out again and a
    // stale handle finds nothing.
    const Handle handle = m_nextHandle++;
    m_devices.emplace(handle, std::move(device));
    return handle;
}

void EzusbDriver::close(Handle handle)
{
    std::shared_ptr<OpenDevice> device;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_devices.find(handle);
        if (it == m_devices.end())
            return;
        // The record leaves the map under the lock. The abort below runs outside it, on the local
        // reference.
        device = std::move(it->second);
        m_devices.erase(it);
    }
    // A read in flight on another thread sees the abort and lets go of its reference.
    device->abortEpoch.fetch_add(1);
}

bool EzusbDriver::isOpen(Handle handle)
{
    return find(handle) != nullptr;
}

std::shared_ptr<EzusbDriver::OpenDevice> EzusbDriver::find(Handle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_devices.find(handle);
    return it == m_devices.end() ? nullptr : it->second;
}

std::optional<std::uint8_t> EzusbDriver::endpointOf(const OpenDevice& device, int pipe)
{
    // A negative pipe or one past the endpoint list yields nothing, and every caller treats that
    // as failure.
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= device.endpoints.size())
        return std::nullopt;
    return device.endpoints[static_cast<std::size_t>(pipe)];
}

std::optional<std::vector<std::uint8_t>> EzusbDriver::pipes(Handle handle)
{
    auto device = find(handle);
    if (!device)
        return std::nullopt;
    return device->endpoints;
}

std::optional<DeviceDescriptorBytes> EzusbDriver::deviceDescriptor(Handle handle)
{
    auto device = find(handle);
    if (!device)
        return std::nullopt;
    return device->io->deviceDescriptor();
}

int EzusbDriver::stringDescriptor(Handle handle, std::uint8_t index, std::uint16_t language,
                                  std::span<std::uint8_t> out)
{
    auto device = find(handle);
    if (!device)
        return -1;
    return device->io->stringDescriptor(index, language, out);
}

bool EzusbDriver::bulkWrite(Handle handle, int pipe, std::span<const std::uint8_t> data,
                            unsigned timeoutMs)
{
    auto device = find(handle);
    if (!device)
        return false;
    const auto endpoint = endpointOf(*device, pipe);
    // Bit 7 of the endpoint address marks IN, so writes refuse IN endpoints.
    if (!endpoint || (*endpoint & 0x80) != 0)
        return false;
    // The backend interface takes a mutable span for both directions; an OUT transfer
    // only reads it.
    std::span<std::uint8_t> bytes(const_cast<std::uint8_t*>(data.data()), data.size());
    const TransferResult result =
        device->io->bulkTransfer(*endpoint, bytes, timeoutMs == 0 ? 1000 : timeoutMs);
    return result.status == TransferStatus::Ok && result.bytes == data.size();
}

std::optional<std::size_t> EzusbDriver::bulkRead(Handle handle, int pipe,
                                                 std::span<std::uint8_t> data, unsigned timeoutMs,
                                                 const std::function<bool()>& cancel)
{
    auto device = find(handle);
    if (!device)
        return std::nullopt;
    const auto endpoint = endpointOf(*device, pipe);
    if (!endpoint || (*endpoint & 0x80) == 0)
        return std::nullopt;
    // The counter is sampled before the first slice. An abort or close that lands during a slice
    // is therefore seen once that slice returns.
    const std::uint32_t epoch = device->abortEpoch.load();
    unsigned waitedMs = 0;
    for (;;) {
        // With timeoutMs 120 the slices are 50, 50 and 20 ms, and after the third waitedMs is 120,
        // so the read gives up. With 0 every slice is 50 ms and only an abort, a cancel or data
        // ends the loop.
        const unsigned slice =
            timeoutMs == 0 ? kReadSliceMs : std::min(kReadSliceMs, timeoutMs - waitedMs);
        const TransferResult result = device->io->bulkTransfer(*endpoint, data, slice);
        if (result.status == TransferStatus::Ok)
            return result.bytes;
        // A slice that timed out with part of the data is a short read: the device sent
        // what it had, so the transfer is over.
        if (result.status != TransferStatus::Timeout || result.bytes != 0)
            return result.status == TransferStatus::Timeout ? std::optional(result.bytes)
                                                            : std::nullopt;
        waitedMs += slice;
        // The counter is per device, so an abort on any pipe of this handle ends this read too.
        if (device->abortEpoch.load() != epoch || (cancel && cancel()))
            return std::nullopt;
        if (timeoutMs != 0 && waitedMs >= timeoutMs)
            return std::nullopt;
    }
}

bool EzusbDriver::resetPipe(Handle handle, int pipe)
{
    auto device = find(handle);
    if (!device)
        return false;
    const auto endpoint = endpointOf(*device, pipe);
    // Works on endpoints of either direction.
    return endpoint && device->io->clearHalt(*endpoint);
}

bool EzusbDriver::abortPipe(Handle handle, int pipe)
{
    auto device = find(handle);
    if (!device || !endpointOf(*device, pipe))
        return false;
    // Only bumps the counter. A read sees it after its current slice, so it can take up to
    // kReadSliceMs to return.
    device->abortEpoch.fetch_add(1);
    return true;
}

} // namespace platform::usb
