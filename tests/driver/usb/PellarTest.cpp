/*
 * Tests the Pellar path of the USB driver against a simulated Pellar. The fixture puts one
 * simulated device, serial "PL00007", into a backend, resets the transport and operation-set
 * state, and starts the driver on a fake platform that records posted messages and message boxes.
 * Tests then drive the driver through its exported calls (register, parameter set, scan) or call
 * transport functions directly. They check what the device logged, what the platform saw posted or
 * shown, and what reached the client's buffers. Faults are set on the device before the call they
 * should hit, and TearDown closes the Pellar and installs a backend without it.
 */
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/usb/PellarOperationSet.h"
#include "driver/usb/PellarTransport.h"
#include "driver/usb/UsbDeviceRelook.h"
#include "driver/usb/UsbModelIds.h"
#include "driver/usb/UsbTransport.h"
#include "platform/win/Profile.h"
#include "sim/usb/SimulatedPellar.h"
#include "sim/usb/SimulatedXandel.h"
#include "tests/driver/core/FakeDriverPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace driver::usb {
namespace {

using core::test::FakeDriverPlatform;
using core::test::TestClient;
using sim::usb::SimPellarBackend;
using sim::usb::SimulatedPellar;
using sim::usb::SimulatedUsbSpectrometer;

// Instance key that every test client registers under; VYK_SingleScan and FindRegistration find
// the client by it.
constexpr std::uint32_t kKey = 5;
constexpr std::uint32_t kWindow = 77;
// Pixel count the simulated Pellar reports unless a test changes it; the first test checks that
// the driver reads this count at connection.
constexpr std::size_t kPixels = 256;

// Lets command bytes be written as int literals; each value keeps only its low 8 bits through the
// cast.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Spectrum k of a sequence: 100 x (k + 1) + i at pixel i.
std::vector<std::uint16_t> spectrum(int k)
{
    // E.g. spectrum(1) holds 210 at pixel 10, and spectrum(0) spans 100..355. With 256 pixels
    // every value fits in 16 bits.
    std::vector<std::uint16_t> pixels(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i)
        pixels[i] = static_cast<std::uint16_t>(100 * (k + 1) + i);
    return pixels;
}

class PellarTest : public ::testing::Test
{
protected:
    // The backend must be installed before startFakeDriver, because starting the driver connects
    // to whatever device the backend holds. The resets keep a previous test's transport or set
    // state from carrying over.
    void SetUp() override
    {
        m_pellar = std::make_shared<SimulatedPellar>("PL00007");
        auto backend = std::make_shared<SimPellarBackend>();
        backend->add(m_pellar);
        setUsbBackend(backend);
        resetPellarTransport();
        resetPellarSetState();
        m_fake = core::test::startFakeDriver(VYK_SPEC_PELLAR, VYK_ADC_PELLAR);
    }

    void TearDown() override
    {
        // Closes the Pellar before the backend is replaced, so the next test starts from a backend
        // that has no Pellar in it.
        PellarShutdownHardware();
        setUsbBackend(std::make_shared<sim::usb::SimUsbBackend>());
    }

    // Replaces the devices and connects again.
    int16_t reconnect(std::shared_ptr<SimPellarBackend> backend)
    {
        // Closes the current connection first, so the old handle does not outlive its devices.
        // Returns ConnectHardware's status: VYK_SUCCESS, or VYK_NOT_INITIALISED when no Pellar is
        // found.
        PellarShutdownHardware();
        setUsbBackend(std::move(backend));
        return core::ConnectHardware();
    }

    // A failed registration is only a non-fatal expectation, so the client is returned either way.
    // `scans` is narrowed to int16_t.
    std::unique_ptr<TestClient> client(int scans, std::initializer_list<int> channels = {0})
    {
        auto c = std::make_unique<TestClient>(kKey, kWindow, channels);
        c->record.scansToAverage = static_cast<int16_t>(scans);
        EXPECT_EQ(VYK_Register(&c->record), 0);
        return c;
    }

    // One scan as the program does it: parameters first, then the scan.
    void scan(TestClient& c)
    {
        ASSERT_EQ(VYK_ParamSet(&c.record), 0);
        // Counts the earlier buffer-full posts, so the wait below needs a new one and not any post
        // left from an earlier scan; it waits up to ten seconds of real time.
        const auto before = m_fake->postedOf(VYK_MSG_BUFFER_FULL).size();
        ASSERT_EQ(VYK_SingleScan(kKey), 0);
        ASSERT_TRUE(
            m_fake->waitForPosts(VYK_MSG_BUFFER_FULL, before + 1, std::chrono::seconds(10)));
    }

    // One scan as the program does it, on a device that may fail it: true when it ended with
    // its buffer full (0x465), false when it failed (0x466), never both. The scan runs on this
    // thread, so its end message has been posted when the call returns.
    bool scanDelivers(TestClient& c)
    {
        // Uses EXPECT rather than ASSERT because the helper returns a value. Both end-message
        // counts are taken before the scan so that only this scan's posts are compared.
        EXPECT_EQ(VYK_ParamSet(&c.record), 0);
        const auto full = m_fake->postedOf(VYK_MSG_BUFFER_FULL).size();
        const auto failed = m_fake->postedOf(VYK_MSG_TIMEOUT).size();
        EXPECT_EQ(VYK_SingleScan(kKey), 0);
        const bool delivered = m_fake->postedOf(VYK_MSG_BUFFER_FULL).size() > full;
        // Exactly one of the two counts may have grown: a scan that both delivered and failed, or
        // did neither, fails here.
        EXPECT_NE(delivered, m_fake->postedOf(VYK_MSG_TIMEOUT).size() > failed);
        return delivered;
    }

    // The data-validity posts' wParam values, in posting order. The tests expect 1 after a scan
    // that failed and 0 after the good scan that follows.
    std::vector<std::uintptr_t> validityPosts()
    {
        std::vector<std::uintptr_t> out;
        for (const auto& post : m_fake->postedOf(VYK_MSG_DATA_VALIDITY))
            out.push_back(post.wParam);
        return out;
    }

    // The texts of every box shown under `caption`, in the order they appeared.
    std::vector<std::string> boxTexts(const char* caption)
    {
        std::vector<std::string> out;
        for (const auto& box : m_fake->boxes()) {
            if (box.caption == caption)
                out.push_back(box.text);
        }
        return out;
    }

    // Matches a logged transfer only when its bytes equal `command` in full; a longer transfer
    // that starts with the same bytes does not count.
    bool logged(const std::vector<std::uint8_t>& command)
    {
        for (const auto& t : m_pellar->log()) {
            if (t.bytes == command)
                return true;
        }
        return false;
    }

    std::shared_ptr<SimulatedPellar> m_pellar;
    std::shared_ptr<FakeDriverPlatform> m_fake;
};

TEST_F(PellarTest, ConnectionInitialisesAndTheInformationGivesThePixelCount)
{
    EXPECT_NE(pellarHandle(), kNoHandle);
    // The two command byte sequences the connection must have sent to the device.
    EXPECT_TRUE(logged(bytes({0x01, 0x00})));
    EXPECT_TRUE(logged(bytes({0x0F, 0x00})));
    EXPECT_EQ(pellarPixelCount(), kPixels);
    EXPECT_EQ(pellarInfo().word2, 0x0102);
    EXPECT_EQ(pellarInfo().bytes, (std::array<std::uint8_t, 5>{3, 4, 5, 6, 7}));

    // A larger count than the library's arrays is cut to them; the device's blocks are
    // still read whole, and their first 2048 pixels are kept.
    struct Case
    {
        std::uint16_t reported;
        std::size_t kept;
    };
    // 300 fits and is kept. 2048 is exactly the array size. 3000 is cut to 2048 while the device
    // still sends 3000 pixels per block.
    for (const Case c : {Case{300, 300}, Case{2048, 2048}, Case{3000, 2048}}) {
        SCOPED_TRACE(c.reported);
        m_pellar->setReportedPixels(c.reported);
        EXPECT_EQ(QueryPellarInfo(pellarHandle()), 1);
        EXPECT_EQ(pellarPixelCount(), c.kept);
        std::array<float, kPellarMaxPixels> sum{};
        // The -1 fill shows that AcquirePellar writes zero past the pixel count rather than
        // leaving the slot untouched.
        sum.fill(-1.0f);
        const auto acquired = AcquirePellar(pellarHandle(), 1, sum);
        EXPECT_EQ(acquired.added, 1);
        // spectrumRequests counts the requests so far, so minus one is the index of the block just
        // read, which patternPixel needs to give that block's value.
        const int block = m_pellar->spectrumRequests() - 1;
        EXPECT_EQ(sum[c.kept - 1], SimulatedPellar::patternPixel(c.kept - 1, block));
        // For 2048 and 3000 there is no slot past the kept count to check.
        if (c.kept < kPellarMaxPixels) {
            EXPECT_EQ(sum[c.kept], 0.0f) << "past the pixel count stays zero";
        }
    }
}

TEST_F(PellarTest, AveragesOnlyTheGoodBlocks)
{
    struct Case
    {
        const char* name;
        std::function<void(SimulatedPellar&)> fault;
        std::vector<int> averaged; // the spectra that make the average
        bool reinitialised;
    };
    // A block with no sync byte or one word short is dropped, uses up its spectrum and makes the
    // driver reinitialise. A failed request uses up no spectrum, so the next two requests get
    // spectra 0 and 1 with no reinitialisation.
    const Case cases[] = {
        {"all good", [](SimulatedPellar&) {}, {0, 1, 2}, false},
        {"first block without its sync byte",
         [](SimulatedPellar& p) { p.dropNextSyncBytes(1); },
         {1, 2},
         true},
        {"first block one word short",
         [](SimulatedPellar& p) { p.shortenNextBlocks(1); },
         {1, 2},
         true},
        {"first request fails", [](SimulatedPellar& p) { p.failNextTransfers(1); }, {0, 1}, false},
    };
    auto c = client(3);
    scan(*c); // the integration time is sent once; later scans send only requests
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Resets the spectra for each case so every case starts again from spectrum 0.
        m_pellar->setSpectra({spectrum(0), spectrum(1), spectrum(2)});
        const int inits = m_pellar->initialisations();
        k.fault(*m_pellar);
        scan(*c);
        // Checks the first, an interior and the last pixel. E.g. with all blocks good, pixel 17 is
        // (117 + 217 + 317) / 3 = 217.
        for (std::size_t i : {std::size_t{0}, std::size_t{17}, kPixels - 1}) {
            float expected = 0.0f;
            for (int s : k.averaged)
                expected += static_cast<float>(spectrum(s)[i]);
            expected /= static_cast<float>(k.averaged.size());
            EXPECT_FLOAT_EQ(c->buffers[0][i], expected) << "pixel " << i;
        }
        EXPECT_EQ(m_pellar->initialisations() > inits, k.reinitialised);
    }
    // Each scan here kept at least one good block, so no validity message is posted. Only the
    // failed request shows a box, once.
    EXPECT_TRUE(validityPosts().empty());
    EXPECT_TRUE(boxTexts(kPellarErrorCaption) ==
                std::vector<std::string>{"Request Spectrum Failed"});
}

TEST_F(PellarTest, AScanWithoutAnyGoodBlockFailsAndTheNextGoodOneRecovers)
{
    VYK_EnableDriverMessages(0); // the transport's boxes ignore the switch
    auto c = client(3);
    scan(*c);
    // Three failures match the three scans to average, so no block of the next scan is good.
    m_pellar->failNextTransfers(3); // every request of the next scan
    EXPECT_FALSE(scanDelivers(*c));
    // A failed scan leaves the first 2048 values of the client's buffer zeroed.
    EXPECT_TRUE(std::all_of(c->buffers[0].begin(), c->buffers[0].begin() + 2048,
                            [](float v) { return v == 0.0f; }));
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1}));
    // One box per failed request, even with driver messages switched off.
    EXPECT_EQ(boxTexts(kPellarErrorCaption),
              std::vector<std::string>(3, "Request Spectrum Failed"));

    // The device has no failures left, so this scan delivers and posts validity 0 after the
    // earlier 1.
    EXPECT_TRUE(scanDelivers(*c));
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1, 0}));
    EXPECT_NE(c->buffers[0][10], 0.0f);
}

TEST_F(PellarTest, AnUnpluggedDeviceFailsScansAtAPaceWithOneRoundOfBoxesUntilReplugged)
{
    auto c = client(2);
    scan(*c);
    m_pellar->unplug();
    // The first failure after unplugging shows the boxes, one per request of the two scans to
    // average.
    EXPECT_FALSE(scanDelivers(*c));
    EXPECT_EQ(c->buffers[0][5], 0.0f);
    // Still unplugged: each attempt waits for the next look at the device (on the driver's
    // clock) and transfers nothing on the dead device, so no box comes again.
    // Measured between the ends of failures (each look comes an interval after the one
    // before; an attempt ends a short scan period after its look).
    std::uint32_t lastEnd = m_fake->timeMs();
    // Each further failure must come no sooner than three quarters of the relook interval after
    // the one before it, so the driver waits for its next look at the device instead of retrying
    // at once.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(scanDelivers(*c));
        const std::uint32_t now = m_fake->timeMs();
        EXPECT_GE(now - lastEnd, kRelookIntervalMs * 3 / 4);
        lastEnd = now;
    }
    // Only one validity post covers the whole time the device was unplugged.
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1}));
    EXPECT_EQ(boxTexts(kPellarErrorCaption),
              std::vector<std::string>(2, "Request Spectrum Failed"));
    // After replugging, the next scan delivers data again and posts validity 0.
    m_pellar->replug();
    EXPECT_TRUE(scanDelivers(*c));
    EXPECT_NE(c->buffers[0][10], 0.0f);
    EXPECT_EQ(validityPosts(), (std::vector<std::uintptr_t>{1, 0}));
}

TEST_F(PellarTest, TransferFailuresAreShownInTheTransportsBoxes)
{
    VYK_EnableDriverMessages(0);
    struct Case
    {
        const char* name;
        std::function<int()> call;
        std::vector<std::string> boxes;
    };
    // A null handle and handle 0 are both refused with the same box. In "failed reply" the failure
    // falls on the reply, so the box names the read and not the write.
    const Case cases[] = {
        {"no handle", [] { return SetPellarIntegration(kNoHandle, 5); }, {"Invalid Handle Value"}},
        {"handle 0", [] { return PellarStrobeEnable(0, 1); }, {"Invalid Handle Value"}},
        {"failed write",
         [this] {
             m_pellar->failNextTransfers(1);
             return SetPellarIntegration(pellarHandle(), 5);
         },
         {"Bulk Write Failed"}},
        {"failed reply",
         [this] {
             m_pellar->failNextTransfers(1, 1);
             return QueryPellarInfo(pellarHandle());
         },
         {"Bulk Read Failed"}},
        {"request without a handle",
         [] { return RequestPellarSpectrum(kNoHandle); },
         {"Request Spectrum Failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = m_fake->boxes().size();
        // Every case returns 0 and shows exactly its listed boxes, all under the Pellar caption.
        EXPECT_EQ(c.call(), 0);
        std::vector<std::string> shown;
        for (std::size_t i = before; i < m_fake->boxes().size(); ++i) {
            EXPECT_EQ(m_fake->boxes()[i].caption, kPellarErrorCaption);
            shown.push_back(m_fake->boxes()[i].text);
        }
        EXPECT_EQ(shown, c.boxes);
    }
}

TEST_F(PellarTest, IntegrationAndStrobeGoToThePellar)
{
    auto c = client(1);
    // Sets the integration time the first scan sends to the device, which the device then reports
    // as 100.
    c->record.integration = 100;
    scan(*c);
    EXPECT_EQ(m_pellar->integrationMs(), 100);
    // Clears the log so the second scan's log holds only what that scan sent.
    m_pellar->clearLog();
    scan(*c);
    EXPECT_FALSE(logged(bytes({0x02, 100, 0}))) << "an unchanged time is not sent again";

    // VYK_StrobeEnable returns 1 for both switching on and switching off, and the device receives
    // the matching command.
    EXPECT_EQ(VYK_StrobeEnable(1), 1);
    EXPECT_EQ(m_pellar->strobe(), 1);
    EXPECT_EQ(VYK_StrobeEnable(0), 1);
    EXPECT_TRUE(logged(bytes({0x03, 0, 0})));
}

TEST_F(PellarTest, EachEnabledChannelIsAcquiredOnce)
{
    // Two channels with two scans to average each: four requests in all.
    auto c = client(2, {0, 3});
    scan(*c);
    ASSERT_TRUE(m_fake->waitForPosts(VYK_MSG_BUFFER_FULL, 2, std::chrono::seconds(10)));
    std::vector<std::uintptr_t> channels;
    for (const auto& post : m_fake->postedOf(VYK_MSG_BUFFER_FULL))
        channels.push_back(post.wParam);
    // One buffer-full post per enabled channel, in channel order, with the channel number in
    // wParam.
    EXPECT_EQ(channels, (std::vector<std::uintptr_t>{0, 3}));
    EXPECT_EQ(m_pellar->spectrumRequests(), 4) << "two scans to average for each channel";
    EXPECT_NE(c->buffers[3][1], 0.0f);
}

TEST_F(PellarTest, BoxcarAndDarkLevelInEndOfScanProcessing)
{
    // Odd pixels stand 100 above their even neighbours, so that smoothing shows.
    std::vector<std::uint16_t> zigzag(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i)
        zigzag[i] = static_cast<std::uint16_t>(i + (i % 2) * 100);
    m_pellar->setSpectra({zigzag});
    auto c = client(1);
    c->record.boxcarHalfWidth = 2;
    scan(*c);
    const auto& b = c->buffers[0];
    // With half-width 2 each pixel from 2 to 253 becomes the mean of five. E.g. pixel 2 is (0 +
    // 101 + 2 + 103 + 4) / 5 = 42. The two pixels at each end stay raw.
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 101.0f);
    EXPECT_FLOAT_EQ(b[2], 2.0f + 40.0f);     // 0, 101, 2, 103, 4 ... around pixel 2
    EXPECT_FLOAT_EQ(b[3], 3.0f + 60.0f);     // three odd pixels, two even
    EXPECT_FLOAT_EQ(b[253], 253.0f + 60.0f); // the last smoothed pixel
    EXPECT_EQ(b[254], 254.0f);
    EXPECT_EQ(b[255], 355.0f);

    // Switches smoothing off so that only the dark correction changes the values.
    c->record.boxcarHalfWidth = 0;
    c->record.correctForDark = 1;
    scan(*c);
    // First dark estimate: even pixels 0..12 -> mean of 2..10 = 6; odd 1..13 -> 107;
    // a quarter of each against the starting levels of 0.
    EXPECT_FLOAT_EQ(b[20], 20.0f - 6.0f * 0.25f);
    EXPECT_FLOAT_EQ(b[21], 121.0f - 107.0f * 0.25f);
}

TEST_F(PellarTest, TheBlockingScanGetsTheAverage)
{
    std::vector<float> data(2048, -1.0f);
    FullScanBlock block{};
    block.integration = 20;
    block.scansToAverage = 2;
    block.channelEnables[0] = 1;
    block.channelBuffers[0] = data.data();
    // Two spectra for two scans to average; the expected value at pixel 10 is (110 + 310) / 2 =
    // 210.
    m_pellar->setSpectra({spectrum(0), spectrum(2)});
    EXPECT_EQ(VYK_FullScan(&block), 0);
    EXPECT_FLOAT_EQ(data[10], (110.0f + 310.0f) / 2.0f);
}

TEST_F(PellarTest, AnEnabledChannelWithoutBufferFailsTheScan)
{
    auto c = client(1, {0, 2});
    // The parameter set accepts the record while both of its buffers are present.
    ASSERT_EQ(VYK_ParamSet(&c->record), 0);
    {
        // The parameters refuse such a record; the driver's copy can still lose a buffer.
        std::lock_guard lock(core::driverState().mutex);
        // Taken under the driver's mutex because the scan reads the same registration from the
        // driver state.
        core::FindRegistration(core::driverState(), kKey)->channelBuffers[2] = nullptr;
    }
    ASSERT_EQ(VYK_SingleScan(kKey), 0);
    ASSERT_TRUE(m_fake->waitForPosts(VYK_MSG_TIMEOUT, 1, std::chrono::seconds(10)));
    // The failure is posted as a time-out carrying the channel without a buffer, 2, and no
    // buffer-full is posted for any channel.
    EXPECT_EQ(m_fake->postedOf(VYK_MSG_TIMEOUT).front().wParam, 2u);
    EXPECT_TRUE(m_fake->postedOf(VYK_MSG_BUFFER_FULL).empty());
    // Nothing is left busy: the next scan of a sound record runs.
    scan(*c);
}

TEST_F(PellarTest, AnOverrunIsPostedOnceAndStopsHandOversUntilTheEndOfScan)
{
    auto c = client(1);
    RegistrationRecord* record = nullptr;
    {
        core::DriverState& state = core::driverState();
        std::lock_guard lock(state.mutex);
        record = core::FindRegistration(state, kKey);
        ASSERT_NE(record, nullptr);
        // Makes the record current and leaves channel 0 marked full, as if the client had not yet
        // emptied it, so the next completion finds it full.
        state.current = record;
        record->bufferStates[0] = VYK_BUFFER_FULL;
    }
    PellarChannelComplete(0, false);
    PellarChannelComplete(0, false);
    // Two completions onto a full buffer post only one overrun.
    EXPECT_EQ(m_fake->postedOf(VYK_MSG_OVERRUN).size(), 1u);
    {
        std::lock_guard lock(core::driverState().mutex);
        record->bufferStates[0] = VYK_BUFFER_EMPTY;
    }
    // A marker value that stays in place while hand-overs are stopped.
    c->buffers[0][5] = 5.0f;
    PellarChannelComplete(0, false);
    EXPECT_EQ(c->buffers[0][5], 5.0f) << "no hand-over while the overrun is flagged";
    // The end of scan clears the overrun and posts no buffer-full for the overrun scan.
    PellarEndOfScan(record);
    EXPECT_TRUE(m_fake->postedOf(VYK_MSG_BUFFER_FULL).empty()) << "an overrun scan is not posted";
    PellarChannelComplete(0, false);
    // After the end of scan, hand-overs resume: pixel 5 receives the unpacked value kept to its
    // low 12 bits.
    EXPECT_EQ(c->buffers[0][5], static_cast<float>(unpackedPixels()[5] & 0x0FFF));
    EXPECT_EQ(m_fake->postedOf(VYK_MSG_OVERRUN).size(), 1u);
}

TEST_F(PellarTest, ARecordReleasedDuringItsScanEndsQuietly)
{
    std::vector<float> buffer(2048, 7.0f);
    RegistrationRecord released{};
    // Key 0 with no registration, standing for a record that was released while its scan ran.
    released.instanceKey = 0;
    released.window = kWindow;
    released.continuous = 1;
    released.channelEnables[0] = 1;
    released.channelBuffers[0] = buffer.data();
    {
        std::lock_guard lock(core::driverState().mutex);
        // A current channel has to be set for PellarStartChannel; it is put back to -1 at the end
        // of the test.
        core::driverState().currentChannel = 0;
    }
    const int requests = m_pellar->spectrumRequests();
    // The start skips the channel, clears the continuous flag and requests no spectrum.
    EXPECT_EQ(PellarStartChannel(&released), core::ChannelStart::Advance);
    EXPECT_EQ(released.continuous, 0);
    EXPECT_EQ(m_pellar->spectrumRequests(), requests) << "nothing is acquired for it";
    PellarEndOfScan(&released);
    EXPECT_TRUE(m_fake->posted().empty()) << "no buffer-full, no quit message";
    // The client's buffer keeps its 7.0 fill because nothing was handed over.
    EXPECT_EQ(buffer[0], 7.0f);
    std::lock_guard lock(core::driverState().mutex);
    core::driverState().currentChannel = -1;
}

TEST_F(PellarTest, IdentifyRecognisesPellarAndWessorByTheSharedConfigurableId)
{
    auto pellar = std::make_shared<SimulatedPellar>("PL00001");
    auto wessor =
        std::make_shared<sim::usb::SimulatedXandel>(sim::usb::wessorIdentity("WS00002"), 512);
    auto pavik = std::make_shared<SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV00003"));
    auto stranger = std::make_shared<SimulatedUsbSpectrometer>(
        sim::usb::SimIdentity{0x1234, 0x5678, "XX", "", false});
    auto backend = std::make_shared<SimPellarBackend>();
    backend->add(pellar);
    backend->add(wessor);
    backend->add(pavik);
    backend->add(stranger);
    ASSERT_EQ(reconnect(backend), VYK_SUCCESS);

    struct Case
    {
        int index;
        int result;
        const char* text;
    };
    // Index 0 is the Pellar and index 1 the Wessor, both recognised. The Pavik gives an empty
    // text. The unknown device gives "NOT Pellar". Index 4 is past the end and -1 is negative, and
    // both give an empty text.
    const Case cases[] = {{0, 1, "PL00001"},    {1, 1, "WS00002"}, {2, 0, ""},
                          {3, 0, "NOT Pellar"}, {4, 0, ""},        {-1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        char text[16];
        // Pre-filling with 'x' makes each check show that the call wrote a terminated string, even
        // the empty one.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(Pellar_IdentifyPellar(c.index, text), c.result);
        EXPECT_STREQ(text, c.text);
    }
    // A null text buffer is accepted and still reports the Pellar.
    EXPECT_EQ(Pellar_IdentifyPellar(0, nullptr), 1);
    // The Wessor's identification answers for the Pellar as well; the Velko's does not.
    char text[16] = {};
    EXPECT_EQ(Xandel_IdentifyWessor(0, text), 1);
    EXPECT_STREQ(text, "PL00001");
    EXPECT_EQ(Xandel_IdentifyVelko(0, text), 0);

    // One configured id serves both models.
    const char* ini = std::getenv("VYKDRV_INI");
    ASSERT_NE(ini, nullptr);
    // With the Wessor id set to 0x7777 and the Pellar made to report 0x7777, both identifications
    // still find the Pellar, while the Wessor at index 1 no longer matches.
    platform::win::WritePrivateProfileString("USB", "WessorProductId", "0x7777", ini);
    pellar->setProductId(0x7777);
    EXPECT_EQ(Pellar_IdentifyPellar(0, text), 1);
    EXPECT_EQ(Xandel_IdentifyWessor(0, text), 1);
    EXPECT_EQ(Pellar_IdentifyPellar(1, text), 0);
    // Removes the setting again so that later tests do not see 0x7777.
    platform::win::WritePrivateProfileString("USB", "WessorProductId", nullptr, ini);
}

TEST_F(PellarTest, SerialSearchAndChoosingAnotherPellar)
{
    auto pavik = std::make_shared<SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV00003"));
    auto first = std::make_shared<SimulatedPellar>("PL00001");
    auto second = std::make_shared<SimulatedPellar>("PL00002");
    auto backend = std::make_shared<SimPellarBackend>();
    backend->add(pavik);
    backend->add(first);
    backend->add(second);
    // Closes the connection and swaps the backend without reconnecting, because FindPellarBySerial
    // searches the backend's devices directly.
    PellarShutdownHardware();
    setUsbBackend(backend);
    // Without a serial the first device that opens is taken, whatever it is.
    EXPECT_EQ(FindPellarBySerial(""), 0);
    // Indices count every device in the backend, the Pavik included, so PL00002 is at index 2; an
    // unknown serial gives -1.
    EXPECT_EQ(FindPellarBySerial("PL00002"), 2);
    EXPECT_EQ(FindPellarBySerial("PL00009"), -1);

    {
        std::lock_guard lock(core::driverState().mutex);
        // Asks for a serial that no device has, so the connection falls back to the first Pellar
        // and shows a box saying so.
        core::driverState().usbSerialNumber = "PL00009";
    }
    PellarShutdownHardware();
    ASSERT_EQ(core::ConnectHardware(), VYK_SUCCESS);
    EXPECT_EQ(boxTexts("USB Error"),
              std::vector<std::string>{"Unable to find Pellar with the serial number 'PL00009'.  "
                                       "Connecting to the first available Pellar."});
    EXPECT_EQ(first->initialisations(), 1) << "the first identified Pellar was taken";

    // Switching to a serial that exists returns 1 and initialises that device; later scans go only
    // to it, while an unknown serial returns 0.
    EXPECT_EQ(VYK_SetCurrentUSBSerialNumber("PL00002"), 1);
    EXPECT_EQ(second->initialisations(), 1);
    auto c = client(1);
    scan(*c);
    EXPECT_EQ(second->spectrumRequests(), 1);
    EXPECT_EQ(first->spectrumRequests(), 0);
    EXPECT_EQ(VYK_SetCurrentUSBSerialNumber("PL00009"), 0);
}

TEST_F(PellarTest, NoPellarAtAllLeavesTheHardwareUnconnected)
{
    // An empty backend leaves the driver unconnected with one box and no handle.
    ASSERT_EQ(reconnect(std::make_shared<SimPellarBackend>()), VYK_NOT_INITIALISED);
    EXPECT_EQ(boxTexts("USB Error"),
              std::vector<std::string>{"Unable to find any Pellar.  Check to see if the "
                                       "spectrometer is connected to the USB port."});
    EXPECT_EQ(pellarHandle(), kNoHandle);
}

} // namespace
} // namespace driver::usb
