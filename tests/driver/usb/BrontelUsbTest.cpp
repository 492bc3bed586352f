/*
 * Tests the driver's Brontel-USB converter support against a simulated converter. The tests cover
 * scans on the Istrel and Lemmik spectrometer sets, the input, trigger and integration commands
 * each set sends, unplug and replug recovery, coefficient storage, DAC commands, identification by
 * product id and fallback when the configured serial is missing. Most tests start through
 * startWith or the fixture's start, call the driver's exported functions, then check what the
 * simulator logged or holds. The connection test instead builds its own backend and starts the
 * fake driver directly.
 */
#include "driver/usb/BrontelUsbOperationSet.h"
#include "driver/usb/BrontelUsbProtocol.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "sim/usb/SimulatedBrontelUsb.h"
#include "tests/driver/usb/UsbScanFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace driver::usb {
namespace {

using sim::usb::SimulatedBrontelUsb;
using test::bytes;

class BrontelUsbTest : public test::UsbScanFixture
{
protected:
    // Builds one simulated converter with serial BU0001 and the given firmware text, resets the
    // driver's Brontel-USB state, then starts the fixture with it as the only device. The default
    // firmware is 1.10.0; the DAC test passes 1.9.5 to fall below it.
    void startWith(int spectrometer, const std::string& firmware = "Brontel-USB 1.10.0")
    {
        m_sim =
            std::make_shared<SimulatedBrontelUsb>(sim::usb::brontelUsbIdentity("BU0001", firmware));
        resetBrontelUsbState();
        start({m_sim}, spectrometer, VYK_ADC_BRONTELUSB);
    }

    // The commands of the last scans without the spectrum requests' replies.
    std::vector<std::vector<std::uint8_t>> commandsOf(std::uint8_t command)
    {
        // Empty commands are skipped before c[0] is read.
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& c : commands(*m_sim)) {
            if (!c.empty() && c[0] == command)
                out.push_back(c);
        }
        return out;
    }

    // The converter the fixture was started with; tests read its command log and its settings.
    std::shared_ptr<SimulatedBrontelUsb> m_sim;
};

TEST_F(BrontelUsbTest, ThreeChannelScanSelectsEachInputAndPostsThreeBufferFulls)
{
    startWith(VYK_SPEC_ISTREL);
    auto c = client({0, 1, 2}, 1);
    c->record.triggerMode = 2;
    ASSERT_EQ(scan(*c, 3), 0);
    std::vector<std::uintptr_t> full;
    // Each buffer-full post carries the channel index in wParam, so three channels give 0, 1, 2 in
    // scan order.
    for (const auto& post : m_fake->postedOf(VYK_MSG_BUFFER_FULL))
        full.push_back(post.wParam);
    EXPECT_EQ(full, (std::vector<std::uintptr_t>{0, 1, 2}));
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        bool same = true;
        // Every one of the 2048 pixels is compared with that input's own pattern, so data from the
        // wrong input would fail here.
        for (std::size_t i = 0; i < 2048; ++i)
            same = same && c->buffers[channel][i] == SimulatedBrontelUsb::inputPixel(channel, i);
        EXPECT_TRUE(same);
    }
    EXPECT_TRUE(validityPosts().empty());
    // Per channel: the input, the trigger (the Istrel set arms it every time), the request.
    std::vector<std::vector<std::uint8_t>> perChannel;
    for (const auto& command : commands(*m_sim)) {
        // 0x0B selects the input, 0x0A sets the trigger and 0x09 requests a spectrum; other
        // commands are left out of the comparison.
        if (command[0] == 0x0B || command[0] == 0x0A || command[0] == 0x09)
            perChannel.push_back(command);
    }
    const std::vector<std::vector<std::uint8_t>> expected = {
        bytes({0x0B, 0, 0}), bytes({0x0A, 2, 0}), bytes({0x09, 0}),
        bytes({0x0B, 1, 0}), bytes({0x0A, 2, 0}), bytes({0x09, 0}),
        bytes({0x0B, 2, 0}), bytes({0x0A, 2, 0}), bytes({0x09, 0})};
    EXPECT_EQ(perChannel, expected);
    // The open: initialise, no lamp command and no spectrum request before the scan.
    const auto sent = commands(*m_sim);
    const auto init = std::find(sent.begin(), sent.end(), bytes({0x01, 0x00}));
    ASSERT_NE(init, sent.end());
    // No spectrum request may come before the initialise command.
    EXPECT_EQ(std::find(sent.begin(), init, bytes({0x09, 0x00})), init);
    // 0x03 0x02 is the lamp command the Pavik tests expect on open; the Brontel-USB open must not
    // send it.
    EXPECT_FALSE(logged(*m_sim, bytes({0x03, 0x02})));
    // Stays at -1 on the Istrel set, against 90 after a Lemmik scan.
    EXPECT_EQ(m_sim->lemmikSetup(), -1);
    // The version text maps to major×1000000 + minor×1000 + patch: 1.10.0 gives 1000000 + 10000 +
    // 0 = 1010000.
    EXPECT_EQ(firmwareVersion(), 1010000u);
}

TEST_F(BrontelUsbTest, LemmikSetArmsTheTriggerOnceAndKeepsItsLongerIntegration)
{
    startWith(VYK_SPEC_LEMMIK);
    auto c = client({0, 1}, 2);
    c->record.triggerMode = 3;
    c->record.flashDelay = 400;
    ASSERT_EQ(scan(*c, 2), 0);
    // Two channels averaged twice give four trigger commands; only the first carries mode 3, the
    // other three carry 0.
    EXPECT_EQ(commandsOf(0x0A),
              (std::vector<std::vector<std::uint8_t>>{bytes({0x0A, 3, 0}), bytes({0x0A, 0, 0}),
                                                      bytes({0x0A, 0, 0}), bytes({0x0A, 0, 0})}));
    // 10 ms is below the Lemmik's least time; a flash delay above 255 is cut and kept so.
    EXPECT_EQ(m_sim->integrationMs(), 35);
    // The flash delay of 400 goes out as 255 in one 0x0C command.
    EXPECT_EQ(commandsOf(0x0C), (std::vector<std::vector<std::uint8_t>>{bytes({0x0C, 255, 0})}));
    EXPECT_EQ(m_sim->lemmikSetup(), 90);
}

TEST_F(BrontelUsbTest, IstrelSetSendsShortIntegrationTimes)
{
    startWith(VYK_SPEC_ISTREL);
    auto c = client({0}, 1);
    ASSERT_EQ(scan(*c), 0);
    // The Istrel set keeps the 10 ms integration, sent as 0x02 with the time as low byte then high
    // byte.
    EXPECT_EQ(m_sim->integrationMs(), 10);
    EXPECT_TRUE(logged(*m_sim, bytes({0x02, 10, 0})));
}

TEST_F(BrontelUsbTest, InterleavedMultichannelModeSelectsTheSpectrometerInput)
{
    startWith(VYK_SPEC_ISTREL);
    auto c = client({0}, 1);
    {
        // The mode is changed under the driver state's mutex, the lock the tests take for every
        // driver-state write.
        std::lock_guard lock(core::driverState().mutex);
        core::driverState().multichannelMode = 1;
    }
    ASSERT_EQ(scan(*c), 0);
    // In interleaved mode the input command's last byte is 3 instead of 0.
    EXPECT_EQ(commandsOf(0x0B),
              (std::vector<std::vector<std::uint8_t>>{bytes({0x0B, 0x00, 0x03})}));
}

TEST_F(BrontelUsbTest, UnplugFailsTheScanWithOneInvalidReportThenReplugValidAgain)
{
    startWith(VYK_SPEC_ISTREL);
    auto c = client({0, 2}, 1);
    ASSERT_EQ(scan(*c, 2), 0);
    m_sim->unplug();
    // Failed, never delivered as zeros; still unplugged, the next attempts wait for the
    // driver's looks at the device and report nothing more.
    EXPECT_FALSE(scanDelivers(*c, 2));
    // Measured between the ends of failures (each look comes an interval after the one
    // before; an attempt ends a short scan period after its look).
    std::uint32_t lastEnd = m_fake->timeMs();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(scanDelivers(*c, 2));
        const std::uint32_t now = m_fake->timeMs();
        // Each failed attempt must come at least three quarters of a relook interval after the one
        // before, on the fake driver's clock.
        EXPECT_GE(now - lastEnd, kRelookIntervalMs * 3 / 4);
        lastEnd = now;
    }
    // One outage gives a single validity report of 1; replugging adds a 0.
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1}));
    m_sim->replug();
    EXPECT_TRUE(scanDelivers(*c, 2));
    EXPECT_EQ(c->buffers[2][5], SimulatedBrontelUsb::inputPixel(2, 5));
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1, 0}));
}

TEST_F(BrontelUsbTest, ReleasingTheRecordEndsContinuousScanningQuietly)
{
    startWith(VYK_SPEC_ISTREL);
    auto c = client({0, 1, 2}, 1);
    ASSERT_EQ(VYK_ParamSet(&c->record), 0);
    // Continuous scanning runs on the thread that starts it.
    std::thread scanner([] { VYK_ContinuousScan(kKey); });
    // Six buffer-full posts are two full rounds over the three channels.
    EXPECT_TRUE(m_fake->waitForPosts(VYK_MSG_BUFFER_FULL, 6, std::chrono::seconds(10)));
    // Unregistering the key is what ends the continuous loop.
    VYK_UnRegister(kKey);
    auto& state = core::driverState();
    {
        std::unique_lock lock(state.mutex);
        // Waits on the driver's condition variable until the sequencer has stopped, then checks
        // that no channel is left current.
        EXPECT_TRUE(state.scanFinished.wait_for(lock, std::chrono::seconds(10),
                                                [&] { return !state.sequencerRunning; }));
        EXPECT_EQ(state.currentChannel, -1);
    }
    scanner.join();
    // Nothing asks the client to quit.
    EXPECT_TRUE(m_fake->postedOf(0x0012).empty());
}

TEST_F(BrontelUsbTest, LostDeviceIsReopenedByTheConfiguredSerialNotAnother)
{
    // A second converter sits first in the list; the configured one is second.
    auto other = std::make_shared<SimulatedBrontelUsb>(sim::usb::brontelUsbIdentity("BU0002"));
    m_sim = std::make_shared<SimulatedBrontelUsb>(sim::usb::brontelUsbIdentity("BU0001"));
    resetBrontelUsbState();
    // The wanted converter is second in the device list, so a reopen that took the first device
    // found would pick BU0002.
    start({other, m_sim}, VYK_SPEC_LEMMIK, VYK_ADC_BRONTELUSB, "BU0001");
    StoreCurrentUSBSerialNumber("BU0001");
    auto c = client({0}, 1);
    ASSERT_EQ(scan(*c), 0);
    ASSERT_EQ(currentSerial(), "BU0001");
    m_sim->unplug();
    EXPECT_FALSE(scanDelivers(*c)); // invalid: the current serial is cleared
    m_sim->replug();
    // Gives the driver up to three attempts to find and reopen the device after the replug.
    for (int i = 0; i < 3 && currentSerial() != "BU0001"; ++i)
        scanDelivers(*c);
    ASSERT_EQ(scan(*c), 0);
    EXPECT_EQ(currentSerial(), "BU0001");
    // The other converter never got a spectrum request, so it was never used.
    EXPECT_EQ(other->spectrumRequests(), 0);
    ASSERT_FALSE(validityPosts().empty());
    EXPECT_EQ(validityPosts().back(), 0u);
}

TEST_F(BrontelUsbTest, CoefficientsRecordRoundTripsWithUnsetChannelsDefaulted)
{
    startWith(VYK_SPEC_ISTREL);
    char text[32] = {};
    ASSERT_EQ(BrontelUSB_GetFirmwareVersion(text), 1); // opens on demand
    EXPECT_STREQ(text, "Brontel-USB 1.10.0");

    BrontelUSBCoefficientsRecord record{};
    ASSERT_EQ(BrontelUSB_GetCoefficients(&record), 1);
    EXPECT_STREQ(record.serial, "BU0001");
    // An unset record reads as intercept 0 and slope 1 for every channel.
    for (const auto& w : record.wavelength) {
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[1], 1.0f);
    }

    BrontelUSBCoefficientsRecord stored{};
    std::strcpy(stored.serial, "BU0001");
    // 0x12C keeps only 0x2C, which is stored as the text "44".
    stored.count = 0x12C; // only the low byte is kept
    for (int ch = 0; ch < 8; ++ch) {
        stored.wavelength[ch][0] = 300.0f + 10.0f * static_cast<float>(ch);
        stored.wavelength[ch][1] = 0.25f;
        stored.wavelength[ch][2] = -1.5e-05f;
        stored.wavelength[ch][3] = 3e-09f;
    }
    ASSERT_EQ(BrontelUSB_SetCoefficients(&stored), 1);
    EXPECT_EQ(m_sim->infoSlot(1), "44");
    // Coefficients are stored as text in six-digit exponent form; this slot holds one of the 0.25
    // values.
    EXPECT_EQ(m_sim->infoSlot(2 + 4 * 3 + 1), "2.500000e-01");
    BrontelUSBCoefficientsRecord back{};
    ASSERT_EQ(BrontelUSB_GetCoefficients(&back), 1);
    // Sets the expected count to the truncated value so the byte comparison can match.
    stored.count = 0x2C;
    EXPECT_EQ(std::memcmp(&back, &stored, sizeof back), 0);

    // Channel 3 without its first coefficient reads as pixels; the others keep theirs.
    m_sim->setInfoSlot(2 + 4 * 3 + 1, "0");
    ASSERT_EQ(BrontelUSB_GetCoefficients(&back), 1);
    EXPECT_EQ(back.wavelength[3][0], 0.0f);
    EXPECT_EQ(back.wavelength[3][1], 1.0f);
    EXPECT_EQ(back.wavelength[3][2], 0.0f);
    EXPECT_EQ(back.wavelength[3][3], 0.0f);
    // Channel 2 keeps its intercept, 300 + 10 × 2 = 320.
    EXPECT_EQ(back.wavelength[2][0], 320.0f);
    EXPECT_EQ(back.wavelength[4][1], 0.25f);
}

TEST_F(BrontelUsbTest, CoefficientWrappersSpreadAndAssembleTheRecord)
{
    startWith(VYK_SPEC_ISTREL);
    char text[32] = {};
    ASSERT_EQ(BrontelUSB_GetFirmwareVersion(text), 1);
    float values[32] = {};
    // values[0] stands for the count; values[1] to values[31] fill wavelength[0][0] onward, four
    // per channel, so index 31 = 1 + 7×4 + 2 lands in wavelength[7][2], and last supplies
    // wavelength[7][3].
    values[0] = 0.0f; // the count's word
    for (int i = 1; i < 32; ++i)
        values[i] = static_cast<float>(i);
    const float last = 0.5f;
    ASSERT_EQ(BrontelUSB_SetCoefficients_LVD("BU0009", values, &last), 1);
    BrontelUSBCoefficientsRecord record{};
    ASSERT_EQ(BrontelUSB_GetCoefficients(&record), 1);
    EXPECT_STREQ(record.serial, "BU0009");
    EXPECT_EQ(record.wavelength[0][0], 1.0f);
    EXPECT_EQ(record.wavelength[7][2], 31.0f);
    EXPECT_EQ(record.wavelength[7][3], 0.5f);
    char serial[16] = {};
    float back[32] = {};
    float backLast = 0.0f;
    ASSERT_EQ(BrontelUSB_GetCoefficients_LVD(serial, back, &backLast), 1);
    EXPECT_STREQ(serial, "BU0009");
    EXPECT_EQ(back[5], 5.0f);
    EXPECT_EQ(backLast, 0.5f);
}

TEST_F(BrontelUsbTest, CoefficientsNeedAnOpenDevice)
{
    startWith(VYK_SPEC_ISTREL);
    BrontelUSBCoefficientsRecord record{};
    // Without an opened device both calls return 0, and a null record is refused the same way.
    EXPECT_EQ(BrontelUSB_GetCoefficients(&record), 0);
    EXPECT_EQ(BrontelUSB_SetCoefficients(&record), 0);
    EXPECT_EQ(BrontelUSB_GetCoefficients(nullptr), 0);
}

TEST_F(BrontelUsbTest, DacValueAndStatusDecode)
{
    struct Case
    {
        const char* name;
        int channel;
        std::array<std::uint8_t, 3> reply;
        int value;
    } cases[] = {{"12-bit value", 2, {0x51, 0xF3, 0x21}, 0x321},
                 {"status word", 99, {0x51, 0xC0, 0x05}, 0xC005},
                 {"channel 0", 0, {0x51, 0xC4, 0x00}, 0x400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A channel reply drops the top nibble of its second byte: 0xF3, 0x21 gives 0x321, and
        // 0xC4, 0x00 on channel 0 gives 0x400. Channel 99 keeps both bytes whole as a status word,
        // 0xC005.
        EXPECT_EQ(brontel::decodeDacValue(c.channel, c.reply), c.value);
    }
    // A read of channel 99 sends channel byte 0.
    EXPECT_EQ(brontel::encodeDacRead(99), (std::array<std::uint8_t, 2>{0x51, 0}));
    // A write sends the channel, then the value's high byte, then its low byte.
    EXPECT_EQ(brontel::encodeDacWrite(5, 0x321),
              (std::array<std::uint8_t, 4>{0x52, 5, 0x03, 0x21}));
}

TEST_F(BrontelUsbTest, DacExportsTalkToTheConverter)
{
    startWith(VYK_SPEC_ISTREL);
    EXPECT_EQ(BrontelUSB_DAC_Initialize(), 1); // opens on demand
    EXPECT_TRUE(m_sim->dacInitialised());
    m_sim->clearLog();
    EXPECT_EQ(BrontelUSB_DAC_WriteValue(2, 0x321), 1);
    EXPECT_EQ(m_sim->dacValue(2), 0x321);
    // The converter answers 0x51, 0xF3, 0x21: noise above the 12-bit value.
    EXPECT_EQ(BrontelUSB_DAC_ReadValue(2), 0x321);
    EXPECT_EQ(commands(*m_sim), (std::vector<std::vector<std::uint8_t>>{
                                    bytes({0x52, 2, 0x03, 0x21}), bytes({0x51, 2})}));
    // A status read returns a word with its top two bits set.
    EXPECT_EQ(BrontelUSB_DAC_ReadValue(99) & 0xC000, 0xC000);

    m_sim->setDacFitted(false);
    // With no DAC fitted, initialising fails even on the right firmware.
    EXPECT_EQ(BrontelUSB_DAC_Initialize(), 0);
}

TEST_F(BrontelUsbTest, DacNeedsFirmware1_10AndTheBrontelUsbType)
{
    startWith(VYK_SPEC_ISTREL, "Brontel-USB 1.9.5");
    char text[32] = {};
    ASSERT_EQ(BrontelUSB_GetFirmwareVersion(text), 1);
    m_sim->clearLog();
    EXPECT_EQ(BrontelUSB_DAC_Initialize(), 0);
    EXPECT_EQ(BrontelUSB_DAC_ReadValue(1), 0);
    EXPECT_EQ(BrontelUSB_DAC_WriteValue(1, 5), 0);
    // Below firmware 1.10 the DAC calls return 0 without sending any command.
    EXPECT_TRUE(m_sim->log().empty());
    EXPECT_FALSE(m_sim->dacInitialised());
}

TEST_F(BrontelUsbTest, IdentificationByProductId)
{
    auto pavik =
        std::make_shared<sim::usb::SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV00042"));
    auto foreign = std::make_shared<sim::usb::SimulatedUsbSpectrometer>(
        sim::usb::SimIdentity{0x1234, 0x5678, "X", "X 1.0.0", false});
    m_sim = std::make_shared<SimulatedBrontelUsb>(sim::usb::brontelUsbIdentity("BU0001"));
    start({m_sim, pavik, foreign}, VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB);
    char text[16] = {};
    // Index 0 is the converter; the Pavik at index 1 returns 0; the foreign device at index 2 also
    // returns 0 and writes "NOT Brontel-USB"; index 3 is past the list.
    EXPECT_EQ(BrontelUSB_IdentifyBrontelUSB(0, text), 1);
    EXPECT_STREQ(text, "BU0001");
    EXPECT_EQ(BrontelUSB_IdentifyBrontelUSB(1, text), 0);
    EXPECT_EQ(BrontelUSB_IdentifyBrontelUSB(2, text), 0);
    EXPECT_STREQ(text, "NOT Brontel-USB");
    EXPECT_EQ(BrontelUSB_IdentifyBrontelUSB(3, text), 0);
    EXPECT_EQ(BrontelUSB_IdentifyBrontelUSB(-1, nullptr), 0);
}

TEST_F(BrontelUsbTest, ConnectionTakesTheFirstConverterWhenTheSerialIsMissing)
{
    m_sim = std::make_shared<SimulatedBrontelUsb>(sim::usb::brontelUsbIdentity("BU0001"));
    auto backend = std::make_shared<sim::usb::SimUsbBackend>();
    backend->add(m_sim);
    setUsbBackend(backend);
    // The fake driver is started directly, without the fixture's start, so the serial can be set
    // before VYK_Config.
    m_fake = core::test::startFakeDriver(VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB);
    {
        std::lock_guard lock(core::driverState().mutex);
        core::driverState().usbSerialNumber = "GONE";
    }
    // The configuration still succeeds: the driver shows a message naming the missing serial and
    // then takes the first converter it finds.
    EXPECT_EQ(VYK_Config(VYK_SPEC_ISTREL, VYK_ADC_BRONTELUSB, 0, 0), 0);
    bool told = false;
    for (const auto& box : m_fake->boxes())
        told = told || box.text.find("Unable to find Brontel-USB with the serial number 'GONE'") !=
                           std::string::npos;
    EXPECT_TRUE(told);
    char serial[16] = {};
    VYK_GetCurrentBrontelUSBSerialNumber(serial);
    EXPECT_STREQ(serial, "BU0001");
}

} // namespace
} // namespace driver::usb
