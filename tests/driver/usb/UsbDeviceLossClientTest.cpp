// A C client of the driver library on a simulated USB device of each family, behind this
// program's fake libusb (the functions below take precedence over the system library's in
// the whole process): it sets its parameters once and starts its next threaded scan at each
// scan's end message, as the driver's C clients do, while the device is unplugged and plugged
// in again, or cannot be opened while a configuration push comes. Every scan the device
// cannot serve fails once (0x466) and is never delivered as data; the failures come at the
// pace of the driver's looks for the device, not at once after each other; and once the
// device is back the scans carry data again without a push or new parameters. Only the calls
// of the public header (and the platform's message window) are made.
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"
#include "sim/usb/SimulatedBrontelUsb.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "sim/usb/SimulatedXandel.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/qt/FakeLibusbExports.h"
#include "tests/platform/usb/FakeLibusb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using platform::usb::test::FakeLibusb;

constexpr std::uint32_t kKey = 31;
constexpr int kIntegrationMs = 3;
// Generous bounds for a loaded machine under a sanitizer: the driver looks for a lost device
// every 200 ms, so the events waited for come far sooner.
constexpr auto kBound = 20s;
// Failures seen while the device is away before it comes back.
constexpr int kFailuresWhileAway = 4;
// The least spacing of failures after the first one: the driver's looks for the device are
// 200 ms apart; a loaded machine only makes them further apart.
constexpr auto kLeastSpacing = 150ms;

// One family: its types and its simulated device, put on the fake bus; answers the device's
// bus side.
struct Family
{
    const char* name;
    int spectrometer;
    int adc;
    std::function<std::shared_ptr<sim::usb::SimUsbDevice>()> plug;
};

std::shared_ptr<sim::usb::SimUsbDevice>
plugEzusb(std::shared_ptr<sim::usb::SimulatedUsbSpectrometer> sim)
{
    sim->setLogging(false);
    FakeLibusb::Device device;
    device.ports = {2};
    device.sim = sim;
    FakeLibusb::instance().add(std::move(device));
    return sim;
}

std::vector<Family> families()
{
    using namespace sim::usb;
    return {
        {"Pavik", VYK_SPEC_ISTREL, VYK_ADC_PAVIK,
         [] {
             return plugEzusb(std::make_shared<SimulatedUsbSpectrometer>(pavikIdentity("PV-9")));
         }},
        {"Solvi", VYK_SPEC_ISTREL, VYK_ADC_SOLVI,
         [] {
             return plugEzusb(std::make_shared<SimulatedUsbSpectrometer>(solviIdentity("SV-9")));
         }},
        {"BrontelUSB", VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB,
         [] {
             return plugEzusb(std::make_shared<SimulatedBrontelUsb>(brontelUsbIdentity("BU-9")));
         }},
        {"Xandel", VYK_SPEC_WESSOR, VYK_ADC_XANDEL,
         [] { return plugEzusb(std::make_shared<SimulatedXandel>(wessorIdentity("XW-9"), 512)); }},
        {"Pellar", VYK_SPEC_PELLAR, VYK_ADC_PELLAR,
         []() -> std::shared_ptr<SimUsbDevice> {
             auto pellar = std::make_shared<SimulatedPellar>("PL-9");
             pellar->setLogging(false);
             FakeLibusb::instance().addPellar({2}, pellar);
             return pellar;
         }},
    };
}

// How the device goes away.
enum class Road
{
    Unplugged,          // unplugged while the client scans
    PushWhileUnplugged, // unplugged, then the configuration is pushed again
    PushWhileOpensFail, // opens refused, then the configuration is pushed again
};

// The client: a message window on this thread, one record on channel 0, and the scans it
// starts at each end message.
class Client
{
public:
    Client()
        : m_window(pwin_CreateMessageWindow(&Client::handle, this, nullptr)),
          m_buffer(std::make_unique<std::array<float, 4096>>())
    {
        m_record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
        m_record.instanceKey = kKey;
        m_record.window = m_window;
        m_record.integration = kIntegrationMs;
        m_record.scansToAverage = 1;
        m_record.channelEnables[0] = 1;
        m_record.channelBuffers[0] = m_buffer->data();
    }
    ~Client()
    {
        VYK_UnRegister(kKey);
        pwin_DestroyWindow(m_window);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int16_t registerAndSet()
    {
        const int16_t registered = VYK_Register(&m_record);
        return registered != VYK_SUCCESS ? registered : VYK_ParamSet(&m_record);
    }

    // Scans on (each started as the last one ended) until `done` holds; false after kBound.
    bool scanUntil(const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + kBound;
        for (;;) {
            if (m_startNext) {
                m_startNext = false;
                if (VYK_SingleScan_Thread(kKey) == 0)
                    ADD_FAILURE() << "no scan started";
            }
            PWIN_MSG msg;
            while (pwin_PeekMessage(&msg, 0, 0, 0, PWIN_PM_REMOVE))
                pwin_DispatchMessage(&msg);
            if (done())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ::testing::Test::HasFatalFailure())
                return false;
            if (m_startNext)
                continue;
            pollfd wait{pwin_GetQueueWaitHandle(), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    // What the scans brought since the last clear.
    int data = 0;
    int zeros = 0;                         // 0x465 with a buffer that holds no data
    std::vector<Clock::time_point> failed; // 0x466, when each came
    void clear()
    {
        data = 0;
        zeros = 0;
        failed.clear();
    }

private:
    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<Client*>(context);
        if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            (client->carriesData() ? client->data : client->zeros) += 1;
            std::fill(client->m_buffer->begin(), client->m_buffer->end(), 0.0f);
            VYK_BufferEmpty(kKey, 0);
            client->m_startNext = true;
        } else if (message == VYK_MSG_TIMEOUT) {
            client->failed.push_back(Clock::now());
            client->m_startNext = true;
        }
        return 0;
    }

    // Data is counts on most pixels; a scan the device did not deliver is zeros.
    bool carriesData() const
    {
        const auto pixels =
            static_cast<std::size_t>(std::clamp<int>(VYK_GetNumberOfPixels(), 64, 2048));
        std::size_t counted = 0;
        for (std::size_t i = 10; i < pixels; ++i)
            counted += (*m_buffer)[i] != 0.0f ? 1 : 0;
        return counted > (pixels - 10) * 9 / 10;
    }

    PWIN_HWND m_window;
    std::unique_ptr<std::array<float, 4096>> m_buffer;
    RegistrationRecord m_record{};
    bool m_startNext = true;
};

struct Case
{
    Family family;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.family.name << "/" << static_cast<int>(c.road);
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const Family& family : families()) {
        for (Road road : {Road::Unplugged, Road::PushWhileUnplugged, Road::PushWhileOpensFail})
            out.push_back({family, road});
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const roads[] = {"Unplugged", "PushWhileUnplugged", "PushWhileOpensFail"};
    return std::string(info.param.family.name) + roads[static_cast<int>(info.param.road)];
}

class UsbDeviceLossClientTest : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // The library starts set up, without hardware; each case connects its own device.
        writeInitialisedDriverSetup();
    }

    // Devices of earlier cases stay on the fake bus, unplugged: the library may still hold
    // their handles.
    void SetUp() override { m_bus = GetParam().family.plug(); }
    void TearDown() override { m_bus->unplug(); }

    int16_t push()
    {
        const Family& family = GetParam().family;
        return VYK_ConfigEx(static_cast<int16_t>(family.spectrometer),
                            static_cast<int16_t>(family.adc), 0, 0, 1, 0);
    }

    std::shared_ptr<sim::usb::SimUsbDevice> m_bus;
};

TEST_P(UsbDeviceLossClientTest, AwayFailsEachScanOnceAtAPaceAndBackCarriesDataAgain)
{
    const Road road = GetParam().road;
    ASSERT_EQ(push(), VYK_SUCCESS);
    Client client;
    ASSERT_EQ(client.registerAndSet(), VYK_SUCCESS);
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 20; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_TRUE(client.failed.empty());

    // Away: every scan fails once, none is delivered as zeros, and after the first failure
    // the next ones wait for the driver's looks.
    if (road == Road::PushWhileOpensFail)
        FakeLibusb::instance().setOpenFails(*m_bus, true);
    else
        m_bus->unplug();
    if (road != Road::Unplugged) {
        EXPECT_EQ(push(), VYK_NOT_INITIALISED);
    }
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.failed.size() >= kFailuresWhileAway; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_LE(client.data, 1); // a scan that had its data before the device went
    const auto spacing = client.failed.back() - client.failed.front();
    EXPECT_GE(spacing, kLeastSpacing * (client.failed.size() - 1))
        << "failures came "
        << std::chrono::duration_cast<std::chrono::milliseconds>(spacing).count()
        << " ms apart in all";

    // Back: data again, with no push and no new parameters; every scan after the first one
    // with data carries data.
    if (road == Road::PushWhileOpensFail)
        FakeLibusb::instance().setOpenFails(*m_bus, false);
    else
        m_bus->replug();
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 1; }));
    client.clear();
    ASSERT_TRUE(client.scanUntil([&] { return client.data >= 50; }));
    EXPECT_EQ(client.zeros, 0);
    EXPECT_TRUE(client.failed.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, UsbDeviceLossClientTest, ::testing::ValuesIn(cases()), caseName);

} // namespace
