// The looks for a lost USB device, through the header's calls, with the simulated device
// behind the libusb backend over the fake libusb (which counts the listings of the bus) and the
// driver on the fake clock: a look lists the bus once, however the device went away, and a scan
// restarted after the device came back is delivered within its exposure and one look.
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "driver/usb/PellarOperationSet.h"
#include "driver/usb/PellarTransport.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbModelIds.h"
#include "driver/usb/UsbTransport.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/usb/ScanEndRecorder.h"
#include "tests/platform/usb/FakeLibusb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace driver::usb {
namespace {

using core::test::FakeDriverPlatform;
using core::test::TestClient;
using platform::usb::test::FakeLibusb;

constexpr std::uint32_t kKey = 5;
constexpr std::uint32_t kWindow = 77;
// Bounds of the real time a test waits for a scan's end; the driver's waits are on the fake
// clock and pass at once.
constexpr auto kBound = std::chrono::seconds(20);

// How the device goes away.
enum class Road
{
    Unplugged,          // unplugged between two scans
    PushWhileOpensFail, // still on the bus but it cannot be opened, and the configuration
                        // is pushed (the connection fails)
    PushWhileUnplugged, // unplugged, then the configuration is pushed (the connection fails)
};

struct Case
{
    const char* name;
    bool pellar; // else a Pavik
    Road road;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class UsbRelookTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        FakeLibusb& fake = FakeLibusb::instance();
        fake.reset();
        if (GetParam().pellar) {
            auto pellar = std::make_shared<sim::usb::SimulatedPellar>("PL00042");
            pellar->setLogging(false);
            fake.addPellar({1}, pellar);
            m_bus = pellar;
        } else {
            auto pavik = std::make_shared<sim::usb::SimulatedUsbSpectrometer>(
                sim::usb::pavikIdentity("PV00042"));
            pavik->setLogging(false);
            fake.add({1, {1}, pavik, false, false});
            m_bus = pavik;
        }
        static const platform::usb::LibusbApi api = FakeLibusb::api();
        setUsbBackend(
            platform::usb::makeLibusbBackend(api, {{kDefaultVendorId, kDefaultPavikProductId},
                                                   {kDefaultVendorId, kDefaultPellarProductId}}));
        StoreCurrentUSBSerialNumber("");
        resetPavikSolviState();
        resetPellarTransport();
        resetPellarSetState();
        m_fake = core::test::startFakeDriver(spectrometer(), adc());
        ASSERT_EQ(push(), VYK_SUCCESS);
        m_ends.record(*m_fake);
    }

    void TearDown() override
    {
        VYK_UnRegister(kKey);
        m_fake->onPost = nullptr;
        PavikSolviShutdownHardware();
        PellarShutdownHardware();
        setUsbBackend(std::make_shared<sim::usb::SimUsbBackend>());
        FakeLibusb::instance().reset();
    }

    int spectrometer() const { return GetParam().pellar ? VYK_SPEC_PELLAR : VYK_SPEC_ISTREL; }
    int adc() const { return GetParam().pellar ? VYK_ADC_PELLAR : VYK_ADC_PAVIK; }
    int16_t push()
    {
        return VYK_ConfigEx(static_cast<int16_t>(spectrometer()), static_cast<int16_t>(adc()), 0, 0,
                            1, 0);
    }

    std::unique_ptr<TestClient> client(int integrationMs)
    {
        auto c = std::make_unique<TestClient>(kKey, kWindow, std::initializer_list<int>{0});
        c->record.integration = static_cast<int16_t>(integrationMs);
        EXPECT_EQ(VYK_Register(&c->record), 0);
        EXPECT_EQ(VYK_ParamSet(&c->record), 0);
        return c;
    }

    using End = test::ScanEndRecorder::End;

    // Starts a threaded scan (as a client starts its next one at each end) and waits for its
    // end: nothing when it did not come within the bound.
    std::optional<End> threadedScan() { return m_ends.threadedScan(kKey, kBound); }

    void goAway()
    {
        if (GetParam().road == Road::PushWhileOpensFail)
            FakeLibusb::instance().setOpenFails(*m_bus, true);
        else
            m_bus->unplug();
        if (GetParam().road != Road::Unplugged) {
            EXPECT_EQ(push(), VYK_NOT_INITIALISED);
        }
    }

    void comeBack()
    {
        if (GetParam().road == Road::PushWhileOpensFail)
            FakeLibusb::instance().setOpenFails(*m_bus, false);
        else
            m_bus->replug();
    }

    std::shared_ptr<sim::usb::SimUsbDevice> m_bus;
    std::shared_ptr<FakeDriverPlatform> m_fake;
    test::ScanEndRecorder m_ends;
};

// While the device stays away, each look lists the bus once: the looks are at least
// kRelookIntervalMs apart on the driver's clock, so the listings are no more than the time
// away allows; and the device is found again at the first look after it came back.
TEST_P(UsbRelookTest, ALookListsTheBusOnce)
{
    auto c = client(3);
    const auto first = threadedScan();
    ASSERT_TRUE(first && first->data);
    goAway();
    // The first failure marks the device lost.
    const auto lost = threadedScan();
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->data);
    FakeLibusb& fake = FakeLibusb::instance();
    const int listsBefore = fake.listsMade();
    const std::uint32_t startMs = m_fake->timeMs();
    constexpr int kAttempts = 6;
    for (int i = 0; i < kAttempts; ++i) {
        const auto end = threadedScan();
        ASSERT_TRUE(end) << i;
        EXPECT_FALSE(end->data) << i;
    }
    const int lists = fake.listsMade() - listsBefore;
    const std::uint32_t awayMs = m_fake->timeMs() - startMs;
    EXPECT_GE(lists, 1);
    EXPECT_LE(lists, static_cast<int>(awayMs / kRelookIntervalMs) + 1)
        << lists << " listings of the bus in " << awayMs << " ms of " << kAttempts << " attempts";
    EXPECT_LE(lists, 2 * kAttempts) << awayMs << " ms";
    comeBack();
    const auto back = threadedScan();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->data);
}

// A 2 s scan fails while the device is away; the device comes back; the scan the client
// restarts at the failure is delivered within its first exposure and one look, on the driver's
// clock. The first exposure after a re-open is the detector's settle at the integration time
// programmed again (1.2 times the time; the simulated device's own exposure takes no time on
// the driver's clock).
TEST_P(UsbRelookTest, AScanRestartedAfterTheReturnIsDeliveredWithinAnExposureAndALook)
{
    constexpr int kExposureMs = 2000;
    constexpr int kFirstExposureMs = kExposureMs * 12 / 10;
    auto c = client(kExposureMs);
    const auto first = threadedScan();
    ASSERT_TRUE(first && first->data);
    goAway();
    const auto lost = threadedScan();
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->data);
    // Failures still come at the scan's pace.
    const auto again = threadedScan();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->data);
    EXPECT_GE(again->atMs - lost->atMs, static_cast<std::uint32_t>(kExposureMs));
    comeBack();
    const std::uint32_t restartMs = m_fake->timeMs();
    const auto end = threadedScan();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->data);
    EXPECT_LE(end->atMs - restartMs, kFirstExposureMs + kRelookIntervalMs)
        << "delivered " << end->atMs - restartMs << " ms after the restart";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UsbRelookTest,
    ::testing::Values(Case{"PavikUnplugged", false, Road::Unplugged},
                      Case{"PavikPushWhileOpensFail", false, Road::PushWhileOpensFail},
                      Case{"PavikPushWhileUnplugged", false, Road::PushWhileUnplugged},
                      Case{"PellarUnplugged", true, Road::Unplugged},
                      Case{"PellarPushWhileOpensFail", true, Road::PushWhileOpensFail}),
    caseName);

} // namespace
} // namespace driver::usb
