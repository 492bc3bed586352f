/*
 * Checks the Xandel support at two levels. The byte encoders and decoders in the xandel namespace
 * are called directly. The operation set and exported functions run over a SimulatedXandel inside
 * UsbScanFixture. Each fixture test builds one or more simulated devices, resets the Xandel state,
 * starts the driver with them, then drives scans or exports and checks both the delivered buffer
 * and the commands the simulator logged. Faults injected on the simulator (dropped sync bytes,
 * failed transfers, unplugging, shortened replies, withheld spectra) show how the driver recovers
 * and what it reports.
 */
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/XandelOperationSet.h"
#include "driver/usb/XandelProtocol.h"
#include "sim/usb/SimulatedXandel.h"
#include "tests/driver/usb/UsbScanFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <type_traits>

namespace driver::usb {
namespace {

using sim::usb::SimulatedXandel;
using test::bytes;

// --- The interface's bytes ---------------------------------------------------------

TEST(XandelProtocolTest, IntegrationCommandIsBigEndianAndClamped)
{
    // The record carries 16 bits; longer times reach the builder only from elsewhere.
    static_assert(std::is_same_v<decltype(RegistrationRecord::integration), std::uint16_t>);
    // Each row pairs a requested time in milliseconds with the three bytes expected: the command
    // byte, then the time high byte first. 1000 ms is 0x03E8, giving 0x03 then 0xE8. Anything
    // above 65535 clamps to 0xFFFF, and anything below 1, including 0 and negatives, clamps to 1.
    struct Case
    {
        long long ms;
        std::array<std::uint8_t, 3> sent;
    } cases[] = {{70000, {0x02, 0xFF, 0xFF}}, {65536, {0x02, 0xFF, 0xFF}},
                 {65535, {0x02, 0xFF, 0xFF}}, {1000, {0x02, 0x03, 0xE8}},
                 {1, {0x02, 0x00, 0x01}},     {0, {0x02, 0x00, 0x01}},
                 {-40, {0x02, 0x00, 0x01}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(xandel::encodeIntegration(c.ms), c.sent);
    }
}

TEST(XandelProtocolTest, SetPointIsTruncatedTenthsBigEndian)
{
    // -5.25 truncates toward zero to -52 tenths, which as a 16-bit two's-complement word is
    // 0xFFCC; 25.0 gives 250, 0x00FA. The word sits high byte first in bytes 2 and 3, after the
    // command bytes and before two bytes of zero padding.
    EXPECT_EQ(xandel::encodeSetPoint(-5.25f),
              (std::array<std::uint8_t, 6>{0x3E, 0x00, 0xFF, 0xCC, 0x00, 0x00}));
    EXPECT_EQ(xandel::encodeSetPoint(25.0f),
              (std::array<std::uint8_t, 6>{0x3E, 0x00, 0x00, 0xFA, 0x00, 0x00}));
}

// Builds a 513-byte block in the layout unpackBlock reads: four groups of 128 bytes, each holding
// 64 low bytes and then the matching 64 high bytes, followed by a sync byte at 512. Pixel i is
// sent as i + 0x100 with bit 15 flipped. For i = 64 the wire value 0x8140 puts 0x40 at byte 128
// and 0x81 at byte 192, and the decoder must flip the bit back to yield 0x140.
std::vector<std::uint8_t> velkoBlock(std::uint8_t sync)
{
    std::vector<std::uint8_t> block(513, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        const auto wire = static_cast<std::uint16_t>((i + 0x100) ^ 0x8000);
        block[(i / 64) * 128 + i % 64] = static_cast<std::uint8_t>(wire & 0xFF);
        block[(i / 64) * 128 + 64 + i % 64] = static_cast<std::uint8_t>(wire >> 8);
    }
    block[512] = sync;
    return block;
}

TEST(XandelProtocolTest, VelkoBlockGives256PixelsWithPixelZeroCleared)
{
    // The 2048-entry output is prefilled with 0xBEEF. The checks below then prove that unpackBlock
    // zeroes every slot past the 256 decoded pixels, and that it zeroes pixel 0 rather than
    // leaving its wire value 0x100.
    std::array<std::uint16_t, 2048> pixels;
    pixels.fill(0xBEEF);
    ASSERT_EQ(xandel::unpackBlock(velkoBlock(0x69), 256, pixels), DecodeStatus::Ok);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0x101);
    EXPECT_EQ(pixels[64], 0x140);
    EXPECT_EQ(pixels[255], 0x1FF);
    for (std::size_t i = 256; i < 2048; ++i)
        ASSERT_EQ(pixels[i], 0) << i;

    // A block with the wrong sync byte and one a byte short must each be refused with its own
    // status and leave the output untouched, so pixel 100 keeps the 7 written before the call.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> block;
        DecodeStatus status;
    } refused[] = {{"no sync byte", velkoBlock(0x00), DecodeStatus::BadSync},
                   {"short", std::vector<std::uint8_t>(512, 0x69), DecodeStatus::Truncated}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        pixels.fill(7);
        EXPECT_EQ(xandel::unpackBlock(c.block, 256, pixels), c.status);
        EXPECT_EQ(pixels[100], 7);
    }
}

TEST(XandelProtocolTest, StatusAndTemperatureRepliesDecode)
{
    // Words are read big-endian, so bytes 0x12, 0x34 give field1 0x1234 and bytes 0xAB, 0xCD give
    // field2 0xABCD; the remaining expectations pin down which byte each field is taken from.
    const std::array<std::uint8_t, 16> reply{0x12, 0x34, 0xAB, 0xCD, 5, 0x7F, 0, 1,
                                             0,    2,    0,    0x33, 9, 3,    0, 0};
    const XandelStatus s = xandel::decodeStatus(reply);
    EXPECT_EQ(s.field1, 0x1234);
    EXPECT_EQ(s.field2, 0xABCD);
    EXPECT_EQ(s.field3, 1);
    EXPECT_EQ(s.field4, 0x7F);
    EXPECT_EQ((std::array<int, 5>{s.field5, s.field6, s.field7, s.field8, s.field9}),
              (std::array<int, 5>{0, 1, 0, 1, 0}));
    EXPECT_EQ(s.field10, 0x33);
    EXPECT_EQ(s.field11, 1);
    EXPECT_EQ(s.field12, 1);
    EXPECT_EQ(s.field13, 1);

    // The temperature reply skips its first two bytes and the six words follow big-endian from
    // byte 2. So 0x00, 0xFD is word 0 (253) and 0x01, 0x02 is word 5 (0x0102), while negative
    // readings stay raw 16-bit values such as 0xFFCE.
    const std::array<std::uint8_t, 14> temperatures{0x3F, 0,    0x00, 0xFD, 0xFF, 0xCE, 0,
                                                    7,    0xFF, 0xCC, 0,    8,    0x01, 0x02};
    const XandelTemperatureStatus t = xandel::decodeTemperatures(temperatures);
    EXPECT_EQ(t.words[0], 253);
    EXPECT_EQ(t.words[1], 0xFFCE);
    EXPECT_EQ(t.words[3], 0xFFCC);
    EXPECT_EQ(t.words[5], 0x0102);
}

// --- The operation set and the exports over the simulated interface ----------------

class XandelTest : public test::UsbScanFixture
{
protected:
    // Creates a simulated Velko (256 pixels) or Wessor (512 pixels) with a fixed serial. It then
    // resets both Xandel state blocks, so nothing carries over from an earlier test or loop pass,
    // and only then starts the driver with the new simulator.
    void startWith(int spectrometer, const std::string& firmware = "Xandel 1.2.0")
    {
        const bool wessor = spectrometer == VYK_SPEC_WESSOR;
        m_sim =
            std::make_shared<SimulatedXandel>(wessor ? sim::usb::wessorIdentity("XW0001", firmware)
                                                     : sim::usb::velkoIdentity("XV0001", firmware),
                                              wessor ? 512 : 256);
        resetXandelState();
        resetXandelExportState();
        start({m_sim}, spectrometer, VYK_ADC_XANDEL);
    }

    // True when buffer 0 holds the simulator's pixel pattern for the first pixels entries, with
    // pixel 0 and every entry from pixels to 2047 exactly 0, as unpackBlock leaves them.
    bool holdsPattern(const core::test::TestClient& c, std::size_t pixels)
    {
        for (std::size_t i = 0; i < 2048; ++i) {
            const float want =
                i == 0 || i >= pixels ? 0.0f : float(SimulatedXandel::xandelPixel(i));
            if (c.buffers[0][i] != want)
                return false;
        }
        return true;
    }

    std::shared_ptr<SimulatedXandel> m_sim;
};

TEST_F(XandelTest, VelkoAndWessorScansUnpackTheirBlocks)
{
    // Each pass ends with VYK_UnRegister and TearDown, so the second spectrometer type starts from
    // a clean driver.
    for (int spectrometer : {VYK_SPEC_VELKO, VYK_SPEC_WESSOR}) {
        SCOPED_TRACE(spectrometer);
        startWith(spectrometer);
        auto c = client({0}, 2);
        c->record.triggerMode = 1;
        ASSERT_EQ(scan(*c), 0);
        EXPECT_TRUE(holdsPattern(*c, spectrometer == VYK_SPEC_WESSOR ? 512 : 256));
        EXPECT_TRUE(validityPosts().empty());
        // The open initialises twice; the integration goes big-endian; the trigger mode
        // only before the first scan.
        const auto sent = commands(*m_sim);
        // The first init command must be followed directly by a second one; ASSERT_LT keeps
        // init[1] from reading past the end of the log.
        const auto init = std::find(sent.begin(), sent.end(), bytes({0x01, 0x00}));
        ASSERT_LT(init + 1, sent.end());
        EXPECT_EQ(init[1], bytes({0x01, 0x00}));
        EXPECT_TRUE(logged(*m_sim, bytes({0x02, 0x00, 10})));
        EXPECT_EQ(m_sim->integrationMs(), 10);
        // Only commands whose first byte is 0x0A are collected, and the list must hold exactly
        // two: trigger mode 1, then 0, in that order.
        std::vector<std::vector<std::uint8_t>> triggers;
        for (const auto& command : sent) {
            if (command[0] == 0x0A)
                triggers.push_back(command);
        }
        EXPECT_EQ(triggers, (std::vector<std::vector<std::uint8_t>>{bytes({0x0A, 1, 0}),
                                                                    bytes({0x0A, 0, 0})}));
        EXPECT_EQ(m_sim->spectrumRequests(), 2);
        VYK_UnRegister(kKey);
        TearDown();
    }
}

// A scan waiting for an external trigger ends quietly on VYK_Stop, without data or a
// validity report, and the next scan works.
TEST_F(XandelTest, StopEndsAWaitForTheTrigger)
{
    startWith(VYK_SPEC_VELKO);
    auto c = client({0}, 1);
    ASSERT_EQ(scan(*c), 0); // opens the device
    {
        // Long enough that only the stop can end the wait within the test's bound.
        std::lock_guard lock(core::driverState().mutex);
        core::driverState().trigTimeoutMs = 60000;
    }
    // From here the simulator withholds spectra, so the threaded scan started below stays blocked
    // in its wait. The log is cleared so later checks see only this scan's traffic.
    m_sim->holdSpectra(true);
    m_sim->clearLog();
    c->record.triggerMode = 3;
    ASSERT_EQ(VYK_ParamSet(&c->record), 0);
    // The BUFFER_FULL post count and the request count are taken before the threaded scan, so the
    // checks below measure only what this scan adds.
    const auto before = m_fake->postedOf(VYK_MSG_BUFFER_FULL).size();
    const int requests = m_sim->spectrumRequests();
    VYK_SingleScan_Thread(kKey);

    // Polls a condition every millisecond for up to 10 seconds and returns false on timeout, so a
    // hung thread fails the test instead of blocking it.
    const auto until = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    // Waiting for a new spectrum request makes sure the thread is already inside its wait when
    // VYK_Stop is called.
    ASSERT_TRUE(until([&] { return m_sim->spectrumRequests() > requests; }));
    EXPECT_EQ(VYK_Stop(kKey), 0);
    // After the stop the thread must exit and the status must read kStatusStopped, with no new
    // BUFFER_FULL post and no validity report.
    EXPECT_TRUE(until([] { return VYK_AcquisitionThreadActive() == 0; }));
    {
        std::lock_guard lock(core::driverState().mutex);
        EXPECT_EQ(core::driverState().acquisitionStatus, core::kStatusStopped);
    }
    EXPECT_EQ(m_fake->postedOf(VYK_MSG_BUFFER_FULL).size(), before);
    EXPECT_TRUE(validityPosts().empty());

    // Releasing the spectra and returning to trigger mode 0 shows the stop left the device usable:
    // a normal scan delivers the full pattern.
    m_sim->holdSpectra(false);
    c->record.triggerMode = 0;
    ASSERT_EQ(VYK_ParamSet(&c->record), 0);
    ASSERT_EQ(scan(*c), 0);
    EXPECT_TRUE(holdsPattern(*c, 256));
}

TEST_F(XandelTest, OnlyChannelZeroIsAcquired)
{
    startWith(VYK_SPEC_VELKO);
    auto c = client({0, 1}, 1);
    // With channels 0 and 1 configured and scan(*c, 2), a single spectrum request proves that only
    // channel 0 was read.
    ASSERT_EQ(scan(*c, 2), 0);
    EXPECT_EQ(m_sim->spectrumRequests(), 1);
    EXPECT_TRUE(holdsPattern(*c, 256));
}

TEST_F(XandelTest, DroppedSyncByteIsDrainedAndTheScanRecovers)
{
    startWith(VYK_SPEC_VELKO);
    auto c = client({0}, 1);
    ASSERT_EQ(scan(*c), 0);
    m_sim->clearLog();
    // One sync byte is dropped from the next block. The expected log shows the recovery: trigger,
    // request (0x09), a re-init (0x01), then a second request. The scan still delivers with no
    // validity report, and the device is still counted ok.
    m_sim->dropNextSyncBytes(1);
    ASSERT_EQ(scan(*c), 0);
    EXPECT_TRUE(holdsPattern(*c, 256));
    EXPECT_TRUE(validityPosts().empty());
    EXPECT_TRUE(deviceOk());
    EXPECT_EQ(commands(*m_sim),
              (std::vector<std::vector<std::uint8_t>>{bytes({0x0A, 0, 0}), bytes({0x09, 0}),
                                                      bytes({0x01, 0}), bytes({0x09, 0})}));
}

TEST_F(XandelTest, FailedTransfersFailTheScanThenValidAgain)
{
    startWith(VYK_SPEC_WESSOR);
    auto c = client({0}, 2);
    ASSERT_EQ(scan(*c), 0);
    // The first scan's trigger, request and block go through; the second scan fails, and
    // the scan is reported failed, never delivered.
    m_sim->failNextTransfers(1, 3);
    EXPECT_FALSE(scanDelivers(*c));
    // The failed scan must leave every one of the 2048 entries at 0 and post validity 1.
    bool zeros = true;
    for (std::size_t i = 0; i < 2048; ++i)
        zeros = zeros && c->buffers[0][i] == 0.0f;
    EXPECT_TRUE(zeros);
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1}));
    // Recovery may take several attempts, so up to four scans are tried; once one delivers,
    // validity 0 is posted after the earlier 1.
    bool delivered = false;
    for (int i = 0; i < 4 && !delivered; ++i)
        delivered = scanDelivers(*c);
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(holdsPattern(*c, 512));
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1, 0}));
}

TEST_F(XandelTest, LostDeviceIsReopenedByTheConfiguredSerialNotAnother)
{
    // Two Velkos are attached with the other one first, so the reopen must find the device by the
    // configured serial XV0001 rather than by position.
    auto other = std::make_shared<SimulatedXandel>(sim::usb::velkoIdentity("XV0002"), 256);
    m_sim = std::make_shared<SimulatedXandel>(sim::usb::velkoIdentity("XV0001"), 256);
    resetXandelState();
    start({other, m_sim}, VYK_SPEC_VELKO, VYK_ADC_XANDEL, "XV0001");
    StoreCurrentUSBSerialNumber("XV0001");
    auto c = client({0}, 1);
    ASSERT_EQ(scan(*c), 0);
    m_sim->unplug();
    EXPECT_FALSE(scanDelivers(*c)); // invalid: the current serial is cleared
    m_sim->replug();
    // Reconnecting may take several failed scans, so up to three are run until the current serial
    // is XV0001 again.
    for (int i = 0; i < 3 && currentSerial() != "XV0001"; ++i)
        scanDelivers(*c);
    ASSERT_EQ(scan(*c), 0);
    EXPECT_EQ(currentSerial(), "XV0001");
    EXPECT_EQ(other->spectrumRequests(), 0);
    EXPECT_TRUE(holdsPattern(*c, 256));
}

TEST_F(XandelTest, CoolerFanGainAndStatusAnswerFromTheInterface)
{
    startWith(VYK_SPEC_WESSOR);
    // Without an open device nothing is sent.
    EXPECT_EQ(Xandel_EnableCooler(1), 0);
    char text[32] = {};
    ASSERT_EQ(Xandel_GetFirmwareVersion(text), 1); // opens on demand
    EXPECT_STREQ(text, "Xandel 1.2.0");
    m_sim->clearLog();
    // The cooler call with 7 is sent as 1, as the command log below shows. Fan and gain also send
    // 1, and the fan's 0 turns it off again.
    EXPECT_EQ(Xandel_EnableCooler(7), 1);
    EXPECT_EQ(Xandel_EnableFan(1), 1);
    EXPECT_EQ(Xandel_EnableHighGain(1), 1);
    EXPECT_TRUE(m_sim->cooler());
    EXPECT_TRUE(m_sim->fan());
    EXPECT_TRUE(m_sim->highGain());
    EXPECT_EQ(Xandel_EnableFan(0), 1);
    EXPECT_FALSE(m_sim->fan());
    EXPECT_EQ(commands(*m_sim),
              (std::vector<std::vector<std::uint8_t>>{bytes({0x0B, 1}), bytes({0x0D, 1}),
                                                      bytes({0x0C, 1}), bytes({0x0D, 0})}));

    // The status reply is set byte by byte; bytes 2 and 3 (0, 6) give field2 the value 6.
    m_sim->setStatusReply({0, 5, 0, 6, 1, 9, 0, 0, 0, 0, 1, 2, 0, 3, 0, 0});
    XandelStatus status{};
    ASSERT_EQ(Xandel_GetStatus(&status), 1);
    EXPECT_EQ(status.field2, 6);
    EXPECT_EQ(status.field12, 1);
    EXPECT_EQ(status.field13, 1);
    XandelStatus wrapped{};
    // The _LVD wrapper must fill the struct with the same bytes as the plain call.
    ASSERT_EQ(Xandel_GetStatus_LVD(&wrapped), 1);
    EXPECT_EQ(std::memcmp(&wrapped, &status, sizeof status), 0);
    // A reply shortened by one and a null output pointer each make GetStatus return 0.
    m_sim->shortenNextReplies(1);
    EXPECT_EQ(Xandel_GetStatus(&status), 0);
    EXPECT_EQ(Xandel_GetStatus(nullptr), 0);
}

TEST_F(XandelTest, TemperaturesSetPointAndScalar)
{
    startWith(VYK_SPEC_VELKO);
    char text[32] = {};
    ASSERT_EQ(Xandel_GetFirmwareVersion(text), 1);
    // Words 0, 1 and 3 feed the three getters in tenths of a degree. 253 gives 25.3; 0xFFCE read
    // as signed is -50, giving -5.0; and 0x0032 (50) gives 5.0.
    m_sim->setTemperatureWords({253, 0xFFCE, 7, 0x0032, 8, 9});
    EXPECT_FLOAT_EQ(Xandel_GetBoardTemperature(), 25.3f);
    EXPECT_FLOAT_EQ(Xandel_GetTECTemperature(), -5.0f);
    EXPECT_FLOAT_EQ(Xandel_GetTECSetPoint(), 5.0f);
    XandelTemperatureStatus t{};
    ASSERT_EQ(Xandel_GetTemperatureStatus(&t), 1);
    EXPECT_EQ(t.words[2], 7);
    EXPECT_EQ(t.words[5], 9);

    m_sim->clearLog();
    // -5.25 truncates to -52 tenths. The encoded command and the simulator both show -52, and the
    // set point reads back as -5.2, not -5.25.
    EXPECT_EQ(Xandel_SetTECSetPoint(-5.25f), 1);
    EXPECT_EQ(commands(*m_sim).front(), bytes({0x3E, 0x00, 0xFF, 0xCC, 0x00, 0x00}));
    EXPECT_EQ(m_sim->setPointTenths(), -52);
    EXPECT_FLOAT_EQ(Xandel_GetTECSetPoint(), -5.2f);

    // The scalar 1 reaches the simulator as 1 and 4 reaches it as 0, while the getter still
    // returns 4.
    EXPECT_EQ(Xandel_SetIntegrationTimeScalar(1), 1);
    EXPECT_EQ(m_sim->scalar(), 1);
    EXPECT_EQ(Xandel_SetIntegrationTimeScalar(4), 1);
    EXPECT_EQ(m_sim->scalar(), 0);
    EXPECT_EQ(Xandel_GetIntegrationTimeScalar(), 4);
}

TEST_F(XandelTest, TemperatureExportsNeedFirmware1_2)
{
    // With firmware 1.1.9 every temperature, set point and scalar export returns 0 or 0.0 and
    // sends nothing, as the empty log shows.
    startWith(VYK_SPEC_VELKO, "Xandel 1.1.9");
    char text[32] = {};
    ASSERT_EQ(Xandel_GetFirmwareVersion(text), 1);
    m_sim->clearLog();
    XandelTemperatureStatus t{};
    EXPECT_EQ(Xandel_GetTemperatureStatus(&t), 0);
    EXPECT_EQ(Xandel_SetTECSetPoint(10.0f), 0);
    EXPECT_EQ(Xandel_SetIntegrationTimeScalar(1), 0);
    EXPECT_EQ(Xandel_GetTECTemperature(), 0.0f);
    EXPECT_EQ(Xandel_GetBoardTemperature(), 0.0f);
    EXPECT_TRUE(m_sim->log().empty());
    EXPECT_EQ(Xandel_GetIntegrationTimeScalar(), 0);
}

TEST_F(XandelTest, CoefficientsCountAsSetFromAnInterceptOfZero)
{
    startWith(VYK_SPEC_VELKO);
    char text[32] = {};
    ASSERT_EQ(Xandel_GetFirmwareVersion(text), 1);
    // An intercept (wavelength[0]) of exactly 0 still counts as set, so this record must
    // round-trip byte for byte.
    CoefficientsRecord stored{};
    std::strcpy(stored.serial, "XV0001");
    stored.wavelength[0] = 0.0f;
    stored.wavelength[1] = 6.5f;
    stored.nonLinearity[0] = 1.0f;
    stored.nonLinearityOrder = 2;
    ASSERT_EQ(Xandel_SetCoefficients(&stored), 1);
    CoefficientsRecord back{};
    ASSERT_EQ(Xandel_GetCoefficients(&back), 1);
    EXPECT_EQ(std::memcmp(&back, &stored, sizeof back), 0);

    // Writing a negative intercept or a first coefficient of 0 straight into the simulator's info
    // slots 1 and 2 makes the record read as unset: serial "NOT SET" and wavelength[1] equal to
    // 1.0.
    struct Case
    {
        const char* name;
        const char* intercept;
        const char* first;
    } unset[] = {{"negative intercept", "-1.0", "6.5"}, {"no first coefficient", "900", "0"}};
    for (const auto& c : unset) {
        SCOPED_TRACE(c.name);
        m_sim->setInfoSlot(1, c.intercept);
        m_sim->setInfoSlot(2, c.first);
        ASSERT_EQ(Xandel_GetCoefficients(&back), 1);
        EXPECT_STREQ(back.serial, "NOT SET");
        EXPECT_EQ(back.wavelength[1], 1.0f);
    }

    // A 20-character string stored in slot 30 reads back cut to its first 15 characters.
    ASSERT_EQ(Xandel_SetStoredString(30, "ABCDEFGHIJKLMNOPQRST"), 1);
    char slot[18] = {};
    ASSERT_EQ(Xandel_GetStoredString(30, slot), 1);
    EXPECT_STREQ(slot, "ABCDEFGHIJKLMNO");
}

TEST_F(XandelTest, WessorAndPellarShareTheirProductId)
{
    // A device with the Wessor's product id (the Pellar system has the same) answers the
    // Wessor identification; the Velko's does not, and a foreign device is named.
    auto wessor = std::make_shared<SimulatedXandel>(sim::usb::wessorIdentity("PL0007"), 512);
    auto velko = std::make_shared<SimulatedXandel>(sim::usb::velkoIdentity("XV0001"), 256);
    // A device with ids that match neither the Velko nor the Wessor.
    auto foreign = std::make_shared<sim::usb::SimulatedUsbSpectrometer>(
        sim::usb::SimIdentity{0x1234, 0x5678, "X", "X 1.0.0", false});
    start({wessor, velko, foreign}, VYK_SPEC_WESSOR, VYK_ADC_XANDEL);
    char text[16] = {};
    // Identification indexes devices in start order: 0 is the Wessor-id device, 1 the Velko and 2
    // the foreign one. A Xandel of the other kind returns 0. The foreign device also returns 0 but
    // writes "NOT Velko" or "NOT Wessor".
    EXPECT_EQ(Xandel_IdentifyWessor(0, text), 1);
    EXPECT_STREQ(text, "PL0007");
    EXPECT_EQ(Xandel_IdentifyVelko(0, text), 0);
    EXPECT_EQ(Xandel_IdentifyVelko(1, text), 1);
    EXPECT_STREQ(text, "XV0001");
    EXPECT_EQ(Xandel_IdentifyWessor(1, text), 0);
    EXPECT_EQ(Xandel_IdentifyVelko(2, text), 0);
    EXPECT_STREQ(text, "NOT Velko");
    EXPECT_EQ(Xandel_IdentifyWessor(2, text), 0);
    EXPECT_STREQ(text, "NOT Wessor");
}

TEST_F(XandelTest, ConnectionIdentifiesTheConfiguredDetector)
{
    // A Velko sits first; a Wessor configuration connects to the Wessor behind it.
    auto velko = std::make_shared<SimulatedXandel>(sim::usb::velkoIdentity("XV0001"), 256);
    m_sim = std::make_shared<SimulatedXandel>(sim::usb::wessorIdentity("XW0001"), 512);
    start({velko, m_sim}, VYK_SPEC_WESSOR, VYK_ADC_XANDEL);
    {
        std::lock_guard lock(core::driverState().mutex);
        // A configured serial that no device has makes VYK_Config name it in a message box, then
        // connect to the Wessor behind the Velko.
        core::driverState().usbSerialNumber = "GONE";
    }
    EXPECT_EQ(VYK_Config(VYK_SPEC_WESSOR, VYK_ADC_XANDEL, 0, 0), 0);
    bool told = false;
    for (const auto& box : m_fake->boxes())
        told = told || box.text.find("Unable to find Wessor with the serial number 'GONE'") !=
                           std::string::npos;
    EXPECT_TRUE(told);
    char serial[16] = {};
    VYK_GetCurrentUSBSerialNumber(serial);
    EXPECT_STREQ(serial, "XW0001");

    // Another spectrometer type on the Xandel identifies nothing.
    StoreCurrentUSBSerialNumber("");
    {
        std::lock_guard lock(core::driverState().mutex);
        core::driverState().usbSerialNumber.clear();
    }
    // With both the stored and the configured serial cleared, only the spectrometer type is left
    // to match, and ISTREL on the Xandel must fail.
    EXPECT_NE(VYK_Config(VYK_SPEC_ISTREL, VYK_ADC_XANDEL, 0, 0), 0);
}

} // namespace
} // namespace driver::usb
