/*
 * Hands the backend a LibusbApi table of captureless lambdas, all reaching one process-wide
 * instance, with simulated spectrometers behind it. The opaque libusb pointers are the fake's own
 * objects: a libusb_device* is a Plugged entry, a libusb_device_handle* is a Handle, and a
 * libusb_config_descriptor* points into a Config the fake owns. Listing skips unplugged
 * simulators, and open records the simulator's plug generation so later transfers can tell a
 * replug from the same plug. Open handles, config descriptors and device lists are kept under one
 * mutex, so tests compare the counts once the backend has released everything.
 */
#pragma once

#include "platform/usb/LibusbBackend.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform::usb::test {

// A fake of the libusb subset the backend uses, with simulated spectrometers behind it.
// Devices sit at a bus and port path; an unplugged simulator is not listed, and a handle
// opened before an unplug answers "no device" for good. Counts what is acquired and
// released so that tests can see leaks. One instance per process (the table holds plain
// functions).
class FakeLibusb
{
public:
    // What a test fills in. Devices added through add() must carry a non-null `sim`, since their
    // Plugged has no Pellar and so forwards every question to `sim`.
    struct Device
    {
        // Answered by getBusNumber; the default 1 is also the bus of every device added through
        // addPellar.
        std::uint8_t bus = 1;
        // Answered by getPortNumbers; a path longer than the caller's buffer gives
        // LIBUSB_ERROR_OVERFLOW.
        std::vector<std::uint8_t> ports;
        std::shared_ptr<sim::usb::SimulatedUsbSpectrometer> sim;
        bool openFails = false; // changed while the device is in use: setOpenFails()
        // While set, claimInterface answers LIBUSB_ERROR_BUSY for every handle on this device.
        bool claimFails = false;
    };

    // Never destroyed: a driver library that still holds devices when the process exits
    // closes them through the fake from its own exit handlers, which may run after the
    // program's.
    static FakeLibusb& instance()
    {
        static FakeLibusb* const fake = new FakeLibusb;
        return *fake;
    }

    // Empties the bus and all counts; handles and configs still held by the backend are forgotten
    // too, so openHandles() and configsOut() restart at zero.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_devices.clear();
        m_handles.clear();
        m_configs.clear();
        m_listsOut = 0;
        m_listsMade = 0;
    }

    void add(Device device)
    {
        auto plugged = std::make_unique<Plugged>();
        // Assigns only the Device part of the Plugged; `pellar` stays null, so this entry answers
        // through `sim`.
        static_cast<Device&>(*plugged) = std::move(device);
        std::lock_guard lock(m_mutex);
        m_devices.push_back(std::move(plugged));
    }

    // A simulated Pellar on bus 1 at `ports`.
    void addPellar(std::vector<std::uint8_t> ports,
                   std::shared_ptr<sim::usb::SimulatedPellar> pellar)
    {
        // `sim` stays null and the bus keeps its default 1; every question goes to the Pellar.
        auto plugged = std::make_unique<Plugged>();
        plugged->ports = std::move(ports);
        plugged->pellar = std::move(pellar);
        std::lock_guard lock(m_mutex);
        m_devices.push_back(std::move(plugged));
    }

    // From now on opens of the device behind `bus` fail (libusb_open answers an access
    // error) or work again; safe while the library uses the device on other threads.
    void setOpenFails(const sim::usb::SimUsbDevice& bus, bool fails)
    {
        std::lock_guard lock(m_mutex);
        for (auto& device : m_devices) {
            // Matched by the address of the simulator's bus object, so each entry standing on that
            // simulator is changed.
            if (&device->simBus() == &bus)
                device->openFails = fails;
        }
    }

    // Handles opened and not yet closed; zero after the backend has closed all it opened.
    int openHandles()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_handles.size());
    }

    // Config descriptors handed out and not yet freed through freeConfigDescriptor.
    int configsOut()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_configs.size());
    }

    // Each getDeviceList raises this and each freeDeviceList lowers it; nonzero means a list was
    // not freed.
    int listsOut()
    {
        std::lock_guard lock(m_mutex);
        return m_listsOut;
    }

    // Listings of the bus made since the last reset.
    int listsMade()
    {
        std::lock_guard lock(m_mutex);
        return m_listsMade;
    }

    // The lambdas capture nothing so they convert to plain function pointers, which is why every
    // entry reaches the fake through instance().
    static LibusbApi api()
    {
        LibusbApi a;
        // The context is the fake itself; no other entry reads it.
        a.init = [](libusb_context** context) {
            *context = reinterpret_cast<libusb_context*>(&instance());
            return 0;
        };
        a.exit = [](libusb_context*) {};
        a.getDeviceList = [](libusb_context*, libusb_device*** list) -> ssize_t {
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            // Room for every device plus the terminating null, though only plugged ones are
            // written: with three devices and one unplugged, n is 2 and out[2] is nullptr.
            auto* out = new libusb_device*[f.m_devices.size() + 1];
            ssize_t n = 0;
            for (auto& device : f.m_devices) {
                if (device->simBus().plugged())
                    out[n++] = reinterpret_cast<libusb_device*>(device.get());
            }
            out[n] = nullptr;
            *list = out;
            ++f.m_listsOut;
            ++f.m_listsMade;
            return n;
        };
        // The second argument (whether to unref devices) is ignored; the array is always deleted.
        a.freeDeviceList = [](libusb_device** list, int) {
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            --f.m_listsOut;
            delete[] list;
        };
        // Only these fields are taken from the simulator's raw descriptor, the rest stay zero; the
        // ids are little-endian byte pairs, so raw[8] = 0x34 and raw[9] = 0x12 give idVendor
        // 0x1234.
        a.getDeviceDescriptor = [](libusb_device* device, libusb_device_descriptor* out) {
            const auto raw = dev(device)->deviceDescriptor();
            std::memset(out, 0, sizeof *out);
            out->bLength = raw[0];
            out->bDescriptorType = raw[1];
            out->idVendor = static_cast<std::uint16_t>(raw[8] | raw[9] << 8);
            out->idProduct = static_cast<std::uint16_t>(raw[10] | raw[11] << 8);
            out->bNumConfigurations = raw[17];
            return 0;
        };
        a.getBusNumber = [](libusb_device* device) { return dev(device)->bus; };
        // With ports {1, 4} and a buffer of 7, two bytes are copied and 2 returned.
        a.getPortNumbers = [](libusb_device* device, std::uint8_t* ports, int length) {
            const auto& p = dev(device)->ports;
            if (static_cast<int>(p.size()) > length)
                return int{LIBUSB_ERROR_OVERFLOW};
            std::copy(p.begin(), p.end(), ports);
            return static_cast<int>(p.size());
        };
        a.open = [](libusb_device* device, libusb_device_handle** handle) {
            Plugged* d = dev(device);
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            // A device from an older listing that has been unplugged since.
            if (!d->simBus().plugged())
                return int{LIBUSB_ERROR_NO_DEVICE};
            if (d->openFails)
                return int{LIBUSB_ERROR_ACCESS};
            // The generation at open time is kept so that alive() still refuses this handle after
            // the device is unplugged and plugged again.
            auto h = std::make_unique<Handle>(Handle{d, d->simBus().plugGeneration()});
            *handle = reinterpret_cast<libusb_device_handle*>(h.get());
            f.m_handles.emplace(h.get(), std::move(h));
            return 0;
        };
        a.close = [](libusb_device_handle* handle) {
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            // Closing a handle the fake does not hold does nothing.
            f.m_handles.erase(reinterpret_cast<Handle*>(handle));
        };
        a.setAutoDetachKernelDriver = [](libusb_device_handle*, int) { return 0; };
        a.claimInterface = [](libusb_device_handle* handle, int) {
            // Unlike the transfers, this does not check alive().
            return hnd(handle)->device->claimFails ? int{LIBUSB_ERROR_BUSY} : 0;
        };
        a.releaseInterface = [](libusb_device_handle*, int) { return 0; };
        // Builds one interface with one alternate setting whose endpoints are all bulk. The
        // descriptor's inner pointers aim into the heap Config, which stays put while m_configs
        // owns it, until freeConfigDescriptor erases it by the same pointer.
        a.getActiveConfigDescriptor = [](libusb_device* device, libusb_config_descriptor** out) {
            auto config = std::make_unique<Config>();
            const auto endpoints = dev(device)->endpoints();
            for (auto address : endpoints) {
                libusb_endpoint_descriptor e{};
                e.bEndpointAddress = address;
                e.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
                config->endpoints.push_back(e);
            }
            config->alt.bNumEndpoints = static_cast<std::uint8_t>(config->endpoints.size());
            config->alt.endpoint = config->endpoints.data();
            config->iface.altsetting = &config->alt;
            config->iface.num_altsetting = 1;
            config->config.bNumInterfaces = 1;
            config->config.interface = &config->iface;
            *out = &config->config;
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            f.m_configs.emplace(*out, std::move(config));
            return 0;
        };
        a.freeConfigDescriptor = [](libusb_config_descriptor* config) {
            FakeLibusb& f = instance();
            std::lock_guard lock(f.m_mutex);
            f.m_configs.erase(config);
        };
        a.controlTransfer = [](libusb_device_handle* handle, std::uint8_t, std::uint8_t request,
                               std::uint16_t value, std::uint16_t index, unsigned char* data,
                               std::uint16_t length, unsigned) {
            Handle* h = hnd(handle);
            if (!alive(h))
                return int{LIBUSB_ERROR_NO_DEVICE};
            // Only a standard GET_DESCRIPTOR (request 6) for a string is served: the high byte of
            // value names the descriptor type, its low byte the string index, and `index` carries
            // the language. Any other request, or a negative answer from the simulator, is a pipe
            // error.
            if (request != 0x06 || (value >> 8) != LIBUSB_DT_STRING)
                return int{LIBUSB_ERROR_PIPE};
            const int got = h->device->stringDescriptor(static_cast<std::uint8_t>(value), index,
                                                        {data, length});
            return got < 0 ? int{LIBUSB_ERROR_PIPE} : got;
        };
        a.bulkTransfer = [](libusb_device_handle* handle, unsigned char endpoint,
                            unsigned char* data, int length, int* transferred, unsigned timeoutMs) {
            Handle* h = hnd(handle);
            *transferred = 0;
            if (!alive(h))
                return int{LIBUSB_ERROR_NO_DEVICE};
            const auto result = h->device->simBus().transfer(
                endpoint, {data, static_cast<std::size_t>(length)}, timeoutMs);
            *transferred = static_cast<int>(result.bytes);
            // Any simulator status not listed here becomes LIBUSB_ERROR_IO.
            switch (result.status) {
            case TransferStatus::Ok:
                return 0;
            case TransferStatus::Timeout:
                return int{LIBUSB_ERROR_TIMEOUT};
            case TransferStatus::NoDevice:
                return int{LIBUSB_ERROR_NO_DEVICE};
            case TransferStatus::Stall:
                return int{LIBUSB_ERROR_PIPE};
            default:
                return int{LIBUSB_ERROR_IO};
            }
        };
        a.clearHalt = [](libusb_device_handle* handle, unsigned char endpoint) {
            Handle* h = hnd(handle);
            // A halt the simulator cannot clear is also answered as "no device".
            return alive(h) && h->device->simBus().clearHalt(endpoint)
                       ? 0
                       : int{LIBUSB_ERROR_NO_DEVICE};
        };
        return a;
    }

private:
    // A device on the bus, with whichever simulator stands behind it.
    struct Plugged : Device
    {
        std::shared_ptr<sim::usb::SimulatedPellar> pellar; // in place of `sim`

        // A Pellar is reached through its SimUsbDevice base; otherwise the general simulator
        // answers. The forwarders below choose the same way.
        sim::usb::SimUsbDevice& simBus() const
        {
            return pellar ? static_cast<sim::usb::SimUsbDevice&>(*pellar) : *sim;
        }
        platform::usb::DeviceDescriptorBytes deviceDescriptor() const
        {
            return pellar ? pellar->deviceDescriptor() : sim->deviceDescriptor();
        }
        std::vector<std::uint8_t> endpoints() const
        {
            return pellar ? pellar->endpoints() : sim->endpoints();
        }
        int stringDescriptor(std::uint8_t index, std::uint16_t language,
                             std::span<std::uint8_t> out) const
        {
            return pellar ? pellar->stringDescriptor(index, language, out)
                          : sim->stringDescriptor(index, language, out);
        }
    };
    // One open of a device; `generation` is the device's plug generation when it was opened.
    struct Handle
    {
        Plugged* device;
        std::uint32_t generation;
    };
    // Owns the storage the handed-out descriptor points into; the address of `config` is the key
    // freeConfigDescriptor brings back.
    struct Config
    {
        libusb_config_descriptor config{};
        libusb_interface iface{};
        libusb_interface_descriptor alt{};
        std::vector<libusb_endpoint_descriptor> endpoints;
    };

    // Valid only for pointers this fake produced from its own Plugged and Handle objects.
    static Plugged* dev(libusb_device* device) { return reinterpret_cast<Plugged*>(device); }
    static Handle* hnd(libusb_device_handle* handle) { return reinterpret_cast<Handle*>(handle); }
    // A handle lives while its device is plugged and has not been replugged since the open.
    static bool alive(const Handle* h)
    {
        return h->device->simBus().plugged() &&
               h->device->simBus().plugGeneration() == h->generation;
    }

    // Guards the device list, both maps and the list counts; it is not held while a transfer runs
    // in the simulator.
    std::mutex m_mutex;
    // Owned through unique_ptr so the addresses given out as libusb_device* stay fixed when the
    // vector grows.
    std::vector<std::unique_ptr<Plugged>> m_devices;
    std::map<Handle*, std::unique_ptr<Handle>> m_handles;
    std::map<libusb_config_descriptor*, std::unique_ptr<Config>> m_configs;
    int m_listsOut = 0;
    int m_listsMade = 0;
};

} // namespace platform::usb::test
