/*
 * Implements the USB backend over a table of libusb entry points. Listing the bus keeps the
 * devices whose vendor and product pair is among the configured ids, sorted by bus and port path.
 * The raw libusb list stays alive until the next listing, so its device pointers stay usable.
 * Opening a position claims interface 0 and wraps the handle in a LibusbDeviceIo. That object
 * captures the endpoint list and the device descriptor once and turns bulk-transfer return codes
 * into TransferStatus. One mutex serialises listing and opening.
 */
#include "platform/usb/LibusbBackend.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace platform::usb {
namespace {

// A matching device of the current listing with its sort key. The pointer is owned by the listing
// and is valid only until it is freed.
struct Candidate
{
    libusb_device* device = nullptr;
    std::array<std::uint8_t, 8> path{}; // bus, then port numbers
    int pathLength = 0;
};

// One opened device with interface 0 claimed. Its endpoint list and descriptor are fixed at open;
// transfers go straight to libusb through the handle.
class LibusbDeviceIo final : public UsbDeviceIo
{
public:
    LibusbDeviceIo(const LibusbApi& api, libusb_device_handle* handle,
                   std::vector<std::uint8_t> endpoints, DeviceDescriptorBytes descriptor)
        : m_api(api), m_handle(handle), m_endpoints(std::move(endpoints)), m_descriptor(descriptor)
    {}
    // The interface is released before the handle is closed.
    ~LibusbDeviceIo() override
    {
        m_api.releaseInterface(m_handle, 0);
        m_api.close(m_handle);
    }

    std::vector<std::uint8_t> endpoints() override { return m_endpoints; }
    std::optional<DeviceDescriptorBytes> deviceDescriptor() override { return m_descriptor; }

    int stringDescriptor(std::uint8_t index, std::uint16_t language,
                         std::span<std::uint8_t> out) override
    {
        constexpr std::uint8_t kGetDescriptor = 0x06;
        constexpr std::uint8_t kDeviceToHost = 0x80;
        // The request length is a 16-bit field, and a string descriptor's length byte cannot
        // exceed 255. A larger buffer therefore asks for 255 bytes.
        const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(out.size(), 255));
        // The descriptor type goes in the high byte of the value and the string index in the low
        // byte. The language id travels in the index field, with a fixed one-second time-out.
        const int result =
            m_api.controlTransfer(m_handle, kDeviceToHost, kGetDescriptor,
                                  static_cast<std::uint16_t>((LIBUSB_DT_STRING << 8) | index),
                                  language, out.data(), length, 1000);
        return result < 0 ? -1 : result;
    }

    TransferResult bulkTransfer(std::uint8_t endpoint, std::span<std::uint8_t> data,
                                unsigned timeoutMs) override
    {
        int moved = 0;
        const int result = m_api.bulkTransfer(m_handle, endpoint, data.data(),
                                              static_cast<int>(data.size()), &moved, timeoutMs);
        TransferResult out;
        // The count of moved bytes is kept for every outcome, so a time-out still reports a
        // partial transfer.
        out.bytes = moved > 0 ? static_cast<std::size_t>(moved) : 0;
        switch (result) {
        case LIBUSB_SUCCESS:
            out.status = TransferStatus::Ok;
            break;
        case LIBUSB_ERROR_TIMEOUT:
            out.status = TransferStatus::Timeout;
            break;
        case LIBUSB_ERROR_NO_DEVICE:
            out.status = TransferStatus::NoDevice;
            break;
        case LIBUSB_ERROR_PIPE:
            out.status = TransferStatus::Stall;
            break;
        default:
            out.status = TransferStatus::Error;
            break;
        }
        return out;
    }

    bool clearHalt(std::uint8_t endpoint) override
    {
        return m_api.clearHalt(m_handle, endpoint) == LIBUSB_SUCCESS;
    }

private:
    const LibusbApi& m_api;
    libusb_device_handle* m_handle;
    std::vector<std::uint8_t> m_endpoints;
    DeviceDescriptorBytes m_descriptor;
};

class LibusbBackend final : public UsbBackend
{
public:
    LibusbBackend(const LibusbApi& api, libusb_context* context, std::vector<UsbId> ids)
        : m_api(api), m_context(context), m_ids(std::move(ids))
    {}
    // The listing is freed before the context it came from is torn down.
    ~LibusbBackend() override
    {
        releaseListing();
        m_api.exit(m_context);
    }

    int deviceCount() override
    {
        std::lock_guard lock(m_mutex);
        listDevices();
        return static_cast<int>(m_found.size());
    }

    std::unique_ptr<UsbDeviceIo> open(int index) override
    {
        if (index < 0)
            return nullptr;
        std::lock_guard lock(m_mutex);
        // From the last listing, so that a walk over the devices lists the bus once; a fresh
        // listing when there is none, when the index is past it (a device plugged in since)
        // or when its device has gone (unplugged, or plugged in again as another device).
        const bool listed = m_list != nullptr;
        if (!listed || static_cast<std::size_t>(index) >= m_found.size())
            listDevices();
        if (static_cast<std::size_t>(index) >= m_found.size())
            return nullptr;
        int error = LIBUSB_SUCCESS;
        auto io = openDevice(m_found[static_cast<std::size_t>(index)].device, error);
        // A stale listing is trusted first. For example, after a count of 2, open(1) uses entry 1
        // directly. Only a NO_DEVICE failure on a listing that was not just taken leads to one
        // fresh listing and one retry. Every other error, and any failure on a fresh listing, is
        // returned as is.
        if (io || !listed || error != LIBUSB_ERROR_NO_DEVICE)
            return io;
        listDevices();
        if (static_cast<std::size_t>(index) >= m_found.size())
            return nullptr;
        // The retry opens whatever device now sits at that position, which may differ from the one
        // that failed.
        return openDevice(m_found[static_cast<std::size_t>(index)].device, error);
    }

private:
    void releaseListing()
    {
        // The found entries point into the list, so they are dropped before it. Freeing with 1
        // also drops the list's reference to each device.
        m_found.clear();
        if (m_list)
            m_api.freeDeviceList(m_list, 1);
        m_list = nullptr;
    }

    // Lists the bus and keeps the matching devices, sorted by bus and port path; the list
    // (and so a reference to each device) is kept until the next listing.
    void listDevices()
    {
        releaseListing();
        libusb_device** list = nullptr;
        // A negative count, which is an error, leaves the loop empty. Nothing matches until the
        // next listing.
        const ssize_t count = m_api.getDeviceList(m_context, &list);
        m_list = list;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (m_api.getDeviceDescriptor(list[i], &descriptor) != LIBUSB_SUCCESS)
                continue;
            const bool wanted = std::any_of(m_ids.begin(), m_ids.end(), [&](const UsbId& id) {
                return id.vendorId == descriptor.idVendor && id.productId == descriptor.idProduct;
            });
            if (!wanted)
                continue;
            Candidate candidate;
            candidate.device = list[i];
            candidate.path[0] = m_api.getBusNumber(list[i]);
            // Bus and ports share the 8-byte array, so at most 7 port numbers fit. A negative
            // return keeps the path at the bus number alone.
            const int ports = m_api.getPortNumbers(list[i], candidate.path.data() + 1,
                                                   int(candidate.path.size()) - 1);
            candidate.pathLength = 1 + std::max(ports, 0);
            m_found.push_back(candidate);
        }
        // Paths compare element by element. Bus 1 with ports [1, 4] comes before bus 1 with port
        // [2], because 1 is less than 2. A path that is a prefix of another sorts first, and the
        // stable sort keeps listing order for equal paths.
        std::stable_sort(
            m_found.begin(), m_found.end(), [](const Candidate& a, const Candidate& b) {
                return std::lexicographical_compare(a.path.begin(), a.path.begin() + a.pathLength,
                                                    b.path.begin(), b.path.begin() + b.pathLength);
            });
    }

    // The device opened with interface 0 claimed; null on failure, with libusb's error in
    // `error`.
    std::unique_ptr<UsbDeviceIo> openDevice(libusb_device* device, int& error)
    {
        libusb_device_descriptor descriptor{};
        error = m_api.getDeviceDescriptor(device, &descriptor);
        if (error != LIBUSB_SUCCESS)
            return nullptr;
        std::vector<std::uint8_t> endpoints;
        libusb_config_descriptor* config = nullptr;
        error = m_api.getActiveConfigDescriptor(device, &config);
        // A failed call, or one that returns no configuration, stops the open with the error in
        // `error`.
        if (error != LIBUSB_SUCCESS || !config)
            return nullptr;
        // Only the first alternate setting of interface 0 is read. A configuration without it
        // yields an empty endpoint list, yet the device still opens.
        if (config->bNumInterfaces >= 1 && config->interface[0].num_altsetting >= 1) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints; ++e)
                endpoints.push_back(alt.endpoint[e].bEndpointAddress);
        }
        // The configuration is freed before the device is opened, since only the endpoint
        // addresses are kept.
        m_api.freeConfigDescriptor(config);

        libusb_device_handle* handle = nullptr;
        error = m_api.open(device, &handle);
        if (error != LIBUSB_SUCCESS || !handle)
            return nullptr;
        // The result of this call is not checked. A claim that fails afterwards closes the handle
        // it got, so nothing stays open on failure.
        m_api.setAutoDetachKernelDriver(handle, 1);
        error = m_api.claimInterface(handle, 0);
        if (error != LIBUSB_SUCCESS) {
            m_api.close(handle);
            return nullptr;
        }
        // The descriptor as it travels on the wire (little-endian words).
        DeviceDescriptorBytes raw{};
        raw[0] = descriptor.bLength;
        raw[1] = descriptor.bDescriptorType;
        raw[2] = std::uint8_t(descriptor.bcdUSB & 0xFF);
        raw[3] = std::uint8_t(descriptor.bcdUSB >> 8);
        raw[4] = descriptor.bDeviceClass;
        raw[5] = descriptor.bDeviceSubClass;
        raw[6] = descriptor.bDeviceProtocol;
        raw[7] = descriptor.bMaxPacketSize0;
        raw[8] = std::uint8_t(descriptor.idVendor & 0xFF);
        raw[9] = std::uint8_t(descriptor.idVendor >> 8);
        raw[10] = std::uint8_t(descriptor.idProduct & 0xFF);
        raw[11] = std::uint8_t(descriptor.idProduct >> 8);
        raw[12] = std::uint8_t(descriptor.bcdDevice & 0xFF);
        raw[13] = std::uint8_t(descriptor.bcdDevice >> 8);
        raw[14] = descriptor.iManufacturer;
        raw[15] = descriptor.iProduct;
        raw[16] = descriptor.iSerialNumber;
        raw[17] = descriptor.bNumConfigurations;
        return std::make_unique<LibusbDeviceIo>(m_api, handle, std::move(endpoints), raw);
    }

    // A copy of the entry-point table. Each LibusbDeviceIo refers back to this copy rather than
    // holding one of its own.
    const LibusbApi m_api;
    libusb_context* m_context;
    std::vector<UsbId> m_ids;
    std::mutex m_mutex;               // one listing or open at a time
    libusb_device** m_list = nullptr; // the last listing, freed at the next
    std::vector<Candidate> m_found;   // its matching devices, in bus/port order
};

} // namespace

LibusbApi realLibusbApi()
{
    // Fills the table with the real libusb functions. A caller may build a table of its own
    // instead.
    LibusbApi api;
    api.init = libusb_init;
    api.exit = libusb_exit;
    api.getDeviceList = libusb_get_device_list;
    api.freeDeviceList = libusb_free_device_list;
    api.getDeviceDescriptor = libusb_get_device_descriptor;
    api.getBusNumber = libusb_get_bus_number;
    api.getPortNumbers = libusb_get_port_numbers;
    api.open = libusb_open;
    api.close = libusb_close;
    api.setAutoDetachKernelDriver = libusb_set_auto_detach_kernel_driver;
    api.claimInterface = libusb_claim_interface;
    api.releaseInterface = libusb_release_interface;
    api.getActiveConfigDescriptor = libusb_get_active_config_descriptor;
    api.freeConfigDescriptor = libusb_free_config_descriptor;
    api.controlTransfer = libusb_control_transfer;
    api.bulkTransfer = libusb_bulk_transfer;
    api.clearHalt = libusb_clear_halt;
    return api;
}

std::shared_ptr<UsbBackend> makeLibusbBackend(const LibusbApi& api, std::vector<UsbId> ids)
{
    libusb_context* context = nullptr;
    // The context comes from the table's init and goes to the backend, whose destructor exits it.
    // A failed init yields no backend at all.
    if (api.init(&context) != LIBUSB_SUCCESS)
        return nullptr;
    return std::make_shared<LibusbBackend>(api, context, std::move(ids));
}

} // namespace platform::usb
