// A library started without its set-up ("Initialized" 0 in "VYKDRV.INI", its set-up dialog
// answered Cancel, as a client that nobody can show it to gets it) while its Pavik is plugged
// in: every scan is refused, and each refusal asks for the set-up again, whose dialog lists the
// attached devices. A client that starts its next scan at each refusal is paced as the looks
// for a lost device are: each refusal lists the bus once, and the refusals come at least
// kRelookIntervalMs apart on the driver's clock. Through the calls a client makes (the blocking
// and the threaded scan), with the simulated device behind the libusb backend over the fake
// libusb (which counts the listings of the bus) and the driver on the fake clock.
#include "driver/core/DriverConfig.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbModelIds.h"
#include "driver/usb/UsbTransport.h"
#include "sim/usb/SimulatedUsbSpectrometer.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/usb/ScanEndRecorder.h"
#include "tests/platform/usb/FakeLibusb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace driver::usb {
namespace {

using core::test::FakeDriverPlatform;
using core::test::TestClient;
using platform::usb::test::FakeLibusb;

constexpr std::uint32_t kKey = 9;
constexpr std::uint32_t kWindow = 91;
// Bounds of the real time a test waits for a refusal; the driver's waits are on the fake
// clock and pass at once.
constexpr auto kBound = std::chrono::seconds(20);

// How the client starts its scans.
enum class Call
{
    Blocking, // VYK_SingleScan: the refusal is its result
    Threaded, // VYK_SingleScan_Thread: the refusal is the scan's 0x466
};

void PrintTo(Call call, std::ostream* out)
{
    *out << (call == Call::Blocking ? "Blocking" : "Threaded");
}

class UsbNotSetUpPaceTest : public ::testing::TestWithParam<Call>
{
protected:
    void SetUp() override
    {
        FakeLibusb& fake = FakeLibusb::instance();
        fake.reset();
        auto pavik = std::make_shared<sim::usb::SimulatedUsbSpectrometer>(
            sim::usb::pavikIdentity("PV00077"));
        pavik->setLogging(false);
        fake.add({1, {1}, pavik, false, false});
        static const platform::usb::LibusbApi api = FakeLibusb::api();
        setUsbBackend(
            platform::usb::makeLibusbBackend(api, {{kDefaultVendorId, kDefaultPavikProductId}}));
        StoreCurrentUSBSerialNumber("");
        resetPavikSolviState();

        m_fake = std::make_shared<FakeDriverPlatform>();
        core::detachDriver();
        core::setDriverPlatform(m_fake);
        std::ofstream(core::driverConfigPath(), std::ios::binary | std::ios::trunc)
            << "[Setup]\r\nSpectrometerType=Istrel\r\nADCType=Pavik\r\nInitialized=0\r\n";
        // The start shows the set-up dialog, which the fake answers with Cancel.
        core::attachDriver(true);
        ASSERT_EQ(m_fake->dialogs(), 1);
        m_ends.record(*m_fake);
        m_client = std::make_unique<TestClient>(kKey, kWindow, std::initializer_list<int>{0});
        m_client->record.integration = 5;
        ASSERT_EQ(VYK_Register(&m_client->record), 0);
        ASSERT_EQ(VYK_ParamSet(&m_client->record), 0);
    }

    void TearDown() override
    {
        VYK_UnRegister(kKey);
        m_fake->onPost = nullptr;
        m_fake->holdWaitsFromMs = 0;
        core::detachDriver();
        std::filesystem::remove(core::driverConfigPath());
        PavikSolviShutdownHardware();
        setUsbBackend(std::make_shared<sim::usb::SimUsbBackend>());
        FakeLibusb::instance().reset();
    }

    // A scan's refusal: its data (a scan delivered, which it must not be) and its time on the
    // driver's clock.
    using Refusal = test::ScanEndRecorder::End;

    // One scan as the client starts it; its refusal, nothing when none came within the bound.
    std::optional<Refusal> scan()
    {
        if (GetParam() == Call::Threaded)
            return m_ends.threadedScan(kKey, kBound);
        const int16_t result = VYK_SingleScan(kKey);
        if (result != VYK_NOT_INITIALISED) {
            ADD_FAILURE() << "the scan answered " << result;
            return std::nullopt;
        }
        return Refusal{false, m_fake->timeMs()};
    }

    std::shared_ptr<FakeDriverPlatform> m_fake;
    std::unique_ptr<TestClient> m_client;
    test::ScanEndRecorder m_ends;
};

// A client that starts its next scan at each refusal: each refusal asks for the set-up once and
// lists the bus once, and the refusals are at least kRelookIntervalMs apart.
TEST_P(UsbNotSetUpPaceTest, RefusalsListTheBusOnceEachAndComeAtThePaceOfTheLooks)
{
    FakeLibusb& fake = FakeLibusb::instance();
    constexpr int kAttempts = 6;
    std::vector<std::uint32_t> times;
    for (int i = 0; i < kAttempts; ++i) {
        SCOPED_TRACE(i);
        const int listsBefore = fake.listsMade();
        const int dialogsBefore = m_fake->dialogs();
        const auto refusal = scan();
        ASSERT_TRUE(refusal);
        EXPECT_FALSE(refusal->data);
        EXPECT_EQ(fake.listsMade() - listsBefore, 1) << "listings of the bus for one refusal";
        EXPECT_EQ(m_fake->dialogs() - dialogsBefore, 1);
        times.push_back(refusal->atMs);
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], kRelookIntervalMs)
            << "refusal " << i << " at " << times[i] << " ms, the one before at " << times[i - 1];
    // Paced, not slowed beyond the pace.
    EXPECT_LE(times.back() - times.front(), (kAttempts - 1) * (kRelookIntervalMs + 50));
}

// A refusal that waits for its turn ends at the client's own VYK_Stop, asking nothing and
// listing nothing, and gives its turn back: the next refusal is paced from the one before,
// not from the turn that was given up.
TEST_P(UsbNotSetUpPaceTest, OwnStopEndsTheWaitOfARefusal)
{
    const auto first = scan();
    ASSERT_TRUE(first);
    FakeLibusb& fake = FakeLibusb::instance();
    const int listsBefore = fake.listsMade();
    const int dialogsBefore = m_fake->dialogs();
    m_fake->holdWaitsFromMs = kRelookIntervalMs / 2;
    auto waiting = std::async(std::launch::async, [this] { return scan(); });
    ASSERT_TRUE(m_fake->waitForHeldWaits(1, kBound));
    EXPECT_EQ(VYK_Stop(kKey), VYK_SUCCESS);
    ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
    const auto stopped = waiting.get();
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->data);
    EXPECT_EQ(m_fake->waitsEndedByStop(), 1);
    EXPECT_EQ(fake.listsMade(), listsBefore);
    EXPECT_EQ(m_fake->dialogs(), dialogsBefore);

    m_fake->holdWaitsFromMs = 0;
    const auto next = scan();
    ASSERT_TRUE(next);
    EXPECT_EQ(m_fake->dialogs(), dialogsBefore + 1);
    EXPECT_GE(next->atMs - first->atMs, kRelookIntervalMs);
    EXPECT_LE(next->atMs - first->atMs, kRelookIntervalMs + kRelookIntervalMs / 2)
        << "the stopped refusal kept its turn";
}

// A client whose window starts the scan again from the messages a refusal's wait pumps, three
// levels deep: each start made there is refused at once, asking nothing, and the outer call
// still comes back within one interval on the driver's clock.
TEST_P(UsbNotSetUpPaceTest, AStartFromAMessageTheRefusalsWaitPumpsIsRefusedAtOnce)
{
    ASSERT_TRUE(scan());
    constexpr std::uint32_t kNudge = 0x7F01;
    constexpr int kDepth = 3;
    struct Nested
    {
        int16_t result;
        std::uint32_t tookMs;
    };
    std::vector<Nested> nested;
    int entered = 0;
    m_fake->onDispatch = [&](const core::test::PostedMessage& message) {
        if (message.message != kNudge || entered >= kDepth)
            return;
        ++entered;
        // The next level's message, for the wait of this start, if it waits.
        m_fake->postMessage(kWindow, kNudge, 0, 0);
        const std::uint32_t before = m_fake->timeMs();
        const int16_t result = VYK_SingleScan(kKey);
        nested.push_back({result, m_fake->timeMs() - before});
    };
    const int dialogsBefore = m_fake->dialogs();
    m_fake->postMessage(kWindow, kNudge, 0, 0);
    const std::uint32_t start = m_fake->timeMs();
    const auto refusal = scan();
    m_fake->onDispatch = nullptr;
    ASSERT_TRUE(refusal);
    EXPECT_LE(refusal->atMs - start, kRelookIntervalMs);
    ASSERT_FALSE(nested.empty()) << "the refusal's wait pumped no message";
    for (const Nested& n : nested) {
        EXPECT_EQ(n.result, VYK_NOT_INITIALISED);
        EXPECT_EQ(n.tookMs, 0u);
    }
    EXPECT_EQ(m_fake->dialogs() - dialogsBefore, 1) << "only the outer refusal asks";
}

// VYK_ParamSet of a library not set up asks for the set-up (its dialog lists the devices) and
// is paced as the refused scans are: one listing of the bus each, at least kRelookIntervalMs
// apart, and the client's parameters are taken each time.
TEST_P(UsbNotSetUpPaceTest, ParameterSetsListTheBusOnceEachAtThePaceOfTheRefusals)
{
    FakeLibusb& fake = FakeLibusb::instance();
    constexpr int kAttempts = 6;
    std::vector<std::uint32_t> times;
    for (int i = 0; i < kAttempts; ++i) {
        SCOPED_TRACE(i);
        const int listsBefore = fake.listsMade();
        const int dialogsBefore = m_fake->dialogs();
        m_client->record.integration = static_cast<std::uint16_t>(5 + i);
        ASSERT_EQ(VYK_ParamSet(&m_client->record), VYK_SUCCESS);
        EXPECT_EQ(fake.listsMade() - listsBefore, 1) << "listings of the bus for one call";
        EXPECT_EQ(m_fake->dialogs() - dialogsBefore, 1);
        times.push_back(m_fake->timeMs());
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], kRelookIntervalMs)
            << "call " << i << " at " << times[i] << " ms, the one before at " << times[i - 1];
    EXPECT_LE(times.back() - times.front(), (kAttempts - 1) * (kRelookIntervalMs + 50));
    RegistrationRecord stored{};
    stored.instanceKey = kKey;
    ASSERT_EQ(VYK_Stat(&stored), 1);
    EXPECT_EQ(stored.integration, 5 + kAttempts - 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, UsbNotSetUpPaceTest,
                         ::testing::Values(Call::Blocking, Call::Threaded), [](const auto& info) {
                             return info.param == Call::Blocking ? "Blocking" : "Threaded";
                         });

} // namespace
} // namespace driver::usb
