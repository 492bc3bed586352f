/*
 * Exercises the board layer against a simulated board that is registered as a port I/O backend,
 * with a fake driver platform whose posted messages, timers, sleeps, message boxes and clock the
 * tests read and drive. Each test builds a Rig, which registers the board under one device name,
 * starts the fake driver, connects the board, and undoes all three in reverse order when it goes
 * out of scope. Tests call the VYK C API and then check the posted messages, the client's buffers,
 * the board's recorded port writes and arm count, and the driver state read under its mutex. Some
 * hook the fake's sleep and timer callbacks and the board's FIFO read so that a disconnect, a
 * reconnection or a held-back interrupt falls at a chosen step of a scan's start.
 */
#include "driver/boards/BoardCommon.h"
#include "driver/boards/BoardConnection.h"
#include "driver/core/DriverState.h"
#include "platform/portio/DriverXDevice.h"
#include "sim/boards/SimulatedBoard.h"
#include "tests/driver/core/FakeDriverPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace driver::boards {
namespace {

using core::test::FakeDriverPlatform;
using core::test::TestClient;
using sim::boards::BoardKind;
using sim::boards::PortWrite;
using sim::boards::SimulatedBoard;

// Upper bound of every wait in these tests, so a wait that runs out fails its check instead of
// hanging the run.
constexpr auto kBound = std::chrono::seconds(10);
// Name the simulated board is registered under and the name the board layer is told to open; the
// Rig constructor and destructor both use it.
constexpr const char* kDevice = "SimBoard";

// One connected simulated board per test; a second Rig must not be built while one lives, since
// both would register under kDevice.
struct Rig
{
    std::shared_ptr<SimulatedBoard> board;
    std::shared_ptr<FakeDriverPlatform> fake;

    Rig(int spectrometer, int adc, BoardKind kind, bool pciPlus = false)
        : board(std::make_shared<SimulatedBoard>(kind))
    {
        // Set before registration and connection, so the board answers as a PCI-plus board from
        // the first access.
        board->setPciPlus(pciPlus);
        // Registration comes before setBoardDeviceName and connectBoard, because the connection
        // opens the backend by this name.
        platform::portio::registerDeviceBackend(kDevice, board);
        setBoardDeviceName(kDevice);
        fake = core::test::startFakeDriver(spectrometer, adc);
        {
            // The driver state is written with its mutex held, after startFakeDriver and before
            // the board is connected.
            std::lock_guard lock(core::driverState().mutex);
            boardFields().noIntegrationTimeDelay = 1;
        }
        // On failure the board layer's own error text is attached to the message.
        EXPECT_EQ(connectBoard(), VYK_SUCCESS) << lastBoardError();
    }
    // Teardown runs in the reverse order of the constructor: the board is disconnected while the
    // driver is still attached, and the backend is unregistered last so the next Rig can register
    // the name again.
    ~Rig()
    {
        disconnectBoard();
        core::detachDriver();
        platform::portio::unregisterDeviceBackend(kDevice);
    }

    // Builds, registers and applies the parameters of a client for the given channels; the number
    // 5 is the one later passed to VYK_SingleScan, VYK_ContinuousScan, VYK_Stop and
    // VYK_UnRegister.
    std::unique_ptr<TestClient> client(std::initializer_list<int> channels)
    {
        auto c = std::make_unique<TestClient>(5, 105, channels);
        EXPECT_EQ(VYK_Register(&c->record), 0);
        EXPECT_EQ(VYK_ParamSet(&c->record), 0);
        return c;
    }

    // True when no sequencer runs and no channel is current (-1); read under the driver mutex.
    bool idle()
    {
        std::lock_guard lock(core::driverState().mutex);
        return !core::driverState().sequencerRunning && core::driverState().currentChannel == -1;
    }
};

// One board set to scan: the spectrometer and ADC codes handed to the driver, the kind of
// simulated board that answers them, and the last pixel index the tests compare.
struct ScanCase
{
    const char* name;
    int spectrometer;
    int adc;
    BoardKind kind;
    // 2047 for the Istrel sets and 1099 for the Gavrel and IstrelBT sets in the instantiations
    // below.
    int lastPixel;
};

class BoardScanTest : public testing::TestWithParam<ScanCase>
{};

// A single scan of channels 0 and 1 must fill each buffer with the board's values at the sampled
// pixels and post no time-out.
TEST_P(BoardScanTest, DeliversTheTwelveBitValuesThroughTheInterrupt)
{
    const ScanCase& c = GetParam();
    Rig rig(c.spectrometer, c.adc, c.kind);
    auto client = rig.client({0, 1});
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    // Two BUFFER_FULL posts are awaited, one for each enabled channel.
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 2, kBound));
    for (int channel : {0, 1}) {
        const auto& buffer = client->buffers[static_cast<std::size_t>(channel)];
        // The first pixels, one in the middle, and the last pixel of the set.
        for (int p : {2, 3, 1000, c.lastPixel}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << " pixel " << p);
            EXPECT_EQ(buffer[static_cast<std::size_t>(p)],
                      static_cast<float>(SimulatedBoard::pixelValue(channel, p)));
        }
    }
    EXPECT_TRUE(rig.fake->postedOf(VYK_MSG_TIMEOUT).empty());
}

// The case name becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(
    Sets, BoardScanTest,
    testing::Values(
        ScanCase{"IstrelBrontel", VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel, 2047},
        ScanCase{"IstrelFornic", VYK_SPEC_ISTREL, VYK_ADC_FORNICPC104, BoardKind::Fornic, 2047},
        ScanCase{"IstrelDovrin", VYK_SPEC_ISTREL, VYK_ADC_DOVRIN, BoardKind::Dovrin, 2047},
        ScanCase{"GavrelBrontel", VYK_SPEC_GAVREL, VYK_ADC_BRONTEL, BoardKind::Brontel, 1099},
        ScanCase{"IstrelBTDovrin", VYK_SPEC_ISTRELBT, VYK_ADC_DOVRIN, BoardKind::Dovrin, 1099},
        ScanCase{"CadrelPci", VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, BoardKind::CadrelPci, 2047},
        ScanCase{"IstrelDaq", VYK_SPEC_ISTREL, VYK_ADC_DAQ700, BoardKind::Daq700, 2047},
        ScanCase{"GavrelDaq", VYK_SPEC_GAVREL, VYK_ADC_DAQ700, BoardKind::Daq700, 1099}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact port writes of one Istrel-Brontel scan, from reopening counter 0 to leaving the board
// idle.
TEST(BoardSetsTest, IstrelBrontelWritesItsPortSequence)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    auto client = rig.client({0});
    // Writes made while connecting are dropped, so only the scan's own writes are compared.
    rig.board->clearWrites();
    {
        std::lock_guard lock(core::driverState().mutex);
        // Both fields are set so that the expected writes begin with counter 0 being reopened.
        core::driverState().reopen = true;
        core::driverState().appliedPeriodMs = 1;
    }
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
    // Each entry is range, offset, width and value, the order in which writePort takes a
    // PortWrite's fields below.
    const std::vector<PortWrite> expected = {
        {0, 3, 1, 0x3E}, {0, 0, 1, 4},    {0, 0, 1, 0},    // counter 0 reopened
        {0, 4, 1, 34},   {0, 4, 1, 2},                     // reset with the strobe on
        {0, 3, 1, 0xBE}, {0, 2, 1, 10},   {0, 2, 1, 0},    // integration 10 ms
        {0, 4, 1, 0},    {0, 4, 1, 0x20}, {0, 4, 1, 0},    // channel 0, FIFO cleared
        {0, 4, 1, 0x43},                                   // armed
        {0, 4, 1, 0x02}, {0, 4, 1, 0x22}, {0, 4, 1, 0x02}, // disarmed, FIFO cleared
        {0, 4, 1, 0x20}, {0, 4, 1, 0x00},                  // idle: disarmed and cleared
    };
    // Waiting for the count and then for the sequencer to stop makes sure the two idle writes at
    // the end are in before the list is compared.
    EXPECT_TRUE(rig.board->waitForWrites(expected.size(), kBound));
    std::unique_lock lock(core::driverState().mutex);
    ASSERT_TRUE(core::driverState().scanFinished.wait_for(
        lock, kBound, [] { return !core::driverState().sequencerRunning; }));
    // The driver mutex is released before the board's writes are read.
    lock.unlock();
    EXPECT_EQ(rig.board->writes(), expected);
}

// Continuous scanning of channel 2 whose buffer the client never empties: the first scan fills it,
// the next finds it still full, and exactly one overrun ends the scanning.
TEST(BoardSetsTest, ABufferNotEmptiedGivesOneOverrunPerScanAndEndsContinuousScanning)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    auto client = rig.client({2});
    ASSERT_EQ(VYK_ContinuousScan(5), VYK_SUCCESS);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_OVERRUN, 1, kBound));
    std::unique_lock lock(core::driverState().mutex);
    ASSERT_TRUE(core::driverState().scanFinished.wait_for(
        lock, kBound, [] { return !core::driverState().sequencerRunning; }));
    lock.unlock();
    const auto overruns = rig.fake->postedOf(VYK_MSG_OVERRUN);
    ASSERT_EQ(overruns.size(), 1u);
    // wParam carries the channel number, 2 here.
    EXPECT_EQ(overruns[0].wParam, 2u);
    // Only the first scan's buffer is delivered.
    EXPECT_EQ(rig.fake->postedOf(VYK_MSG_BUFFER_FULL).size(), 1u);
}

// With the board never interrupting, the first watchdog expiry re-arms the channel and the second
// gives up with one time-out.
TEST(BoardSetsTest, ASilentBoardTimesOutAfterOneRestart)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    rig.board->setNoInterrupt(true);
    auto client = rig.client({0});
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    // The scan has armed the board once by the time VYK_SingleScan returns.
    EXPECT_EQ(rig.board->armCount(), 1);
    // Exactly one timer is pending, the channel's watchdog; firing it stands for its expiry.
    ASSERT_EQ(rig.fake->fireTimers(), 1);
    EXPECT_GT(rig.board->armCount(), 1) << "the first expiry restarts the channel";
    ASSERT_EQ(rig.fake->fireTimers(), 1);
    EXPECT_EQ(rig.fake->postedOf(VYK_MSG_TIMEOUT).size(), 1u);
    EXPECT_TRUE(rig.idle());
}

// An interrupt the board holds back until released must still deliver the scan that waits for it.
TEST(BoardSetsTest, ALateInterruptStillDeliversTheScan)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    rig.board->setLateInterrupt(true);
    auto client = rig.client({0});
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    // One interrupt was held: the one of this scan's single arming.
    EXPECT_EQ(rig.board->releaseLateInterrupts(), 1);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
    EXPECT_EQ(client->buffers[0][500], static_cast<float>(SimulatedBoard::pixelValue(0, 500)));
}

// A configuration push ends a scan whose interrupt the board has yet to raise; nothing of that
// scan may go into the next one. The earlier scan reads channel 1 and the next one channel 0,
// and the earlier interrupt comes while channel 0 is being started, as its watchdog is set,
// before the board is armed for it.
class EarlierInterruptTest : public testing::TestWithParam<ScanCase>
{
protected:
    // A scan of channel 1 whose interrupt the board holds back, given up by the reconnection
    // of a push; then the client reads channel 0.
    void endAScanBeforeItsInterrupt(Rig& rig, TestClient& client)
    {
        // The scan of channel 1 arms the board, but its interrupt stays held.
        rig.board->setLateInterrupt(true);
        ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
        ASSERT_EQ(rig.board->armCount(), 1);
        // Disconnecting and connecting again is the reconnection of a push; it must end the scan
        // with one time-out and leave the driver idle while the board still holds the interrupt.
        disconnectBoard();
        ASSERT_EQ(connectBoard(), VYK_SUCCESS) << lastBoardError();
        ASSERT_EQ(rig.fake->postedOf(VYK_MSG_TIMEOUT).size(), 1u);
        ASSERT_TRUE(rig.idle());
        // Later armings interrupt at once again; the one already held stays held, as
        // releaseLateInterrupts in both tests below returns 1.
        rig.board->setLateInterrupt(false);
        // The client switches from channel 1 to channel 0 with channel 0's buffer, and
        // VYK_ParamSet applies the change.
        client.record.channelEnables[1] = 0;
        client.record.channelEnables[0] = 1;
        client.record.channelBuffers[0] = client.buffers[0].data();
        ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    }

    // True if the sequencer stops within kBound; waited for on scanFinished under the driver
    // mutex.
    static bool waitIdle()
    {
        std::unique_lock lock(core::driverState().mutex);
        return core::driverState().scanFinished.wait_for(
            lock, kBound, [] { return !core::driverState().sequencerRunning; });
    }
};

// The next scan is delivered by its own interrupt, with channel 0's values, once.
TEST_P(EarlierInterruptTest, IsNotTakenForTheChannelBeingStarted)
{
    const ScanCase& c = GetParam();
    Rig rig(c.spectrometer, c.adc, c.kind);
    auto client = rig.client({1});
    ASSERT_NO_FATAL_FAILURE(endAScanBeforeItsInterrupt(rig, *client));
    // Baseline of handled interrupts, so the wait below is for the earlier interrupt alone.
    const int handled = rig.board->interruptsHandled();
    int timersSet = 0;
    // Only the first timer set, the watchdog of channel 0's start, releases the earlier interrupt
    // and waits until the board has handled it, so it lands before the board is armed for channel
    // 0.
    rig.fake->onSetTimer = [&] {
        if (timersSet++ != 0)
            return;
        EXPECT_EQ(rig.board->releaseLateInterrupts(), 1);
        EXPECT_TRUE(rig.board->waitForInterruptsHandled(handled + 1, kBound));
    };
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
    ASSERT_TRUE(waitIdle());
    // Cleared so no later timer set runs the hook.
    rig.fake->onSetTimer = nullptr;
    // Zero would mean the hook never ran and the earlier interrupt was never released during the
    // start.
    EXPECT_GE(timersSet, 1) << "the channel was started without its watchdog";
    for (int p : {2, 1000, c.lastPixel}) {
        SCOPED_TRACE(testing::Message() << "pixel " << p);
        EXPECT_EQ(client->buffers[0][static_cast<std::size_t>(p)],
                  static_cast<float>(SimulatedBoard::pixelValue(0, p)));
    }
    // One BUFFER_FULL for channel 0, the only time-out being the one of the reconnection, and no
    // overrun: the earlier interrupt was not taken as channel 0's data.
    const auto full = rig.fake->postedOf(VYK_MSG_BUFFER_FULL);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].wParam, 0u);
    EXPECT_EQ(rig.fake->postedOf(VYK_MSG_TIMEOUT).size(), 1u);
    EXPECT_TRUE(rig.fake->postedOf(VYK_MSG_OVERRUN).empty());
}

// A second push disconnects the board while the next scan applies its timing, before its channel
// is chosen, and connects it again while the channel is being started for no board: the start
// fails the scan (0x466). The earlier interrupt, come meanwhile, delivers nothing into the failed
// scan and starts no channel of it after the failure.
TEST_P(EarlierInterruptTest, IsNotDeliveredIntoAStartTheReconnectionLost)
{
    const ScanCase& c = GetParam();
    Rig rig(c.spectrometer, c.adc, c.kind);
    auto client = rig.client({1});
    ASSERT_NO_FATAL_FAILURE(endAScanBeforeItsInterrupt(rig, *client));
    // Baseline of handled interrupts, as in the test above.
    const int handled = rig.board->interruptsHandled();
    // A reader of the FIFO is held until the start has ended.
    std::mutex mutex;
    std::condition_variable changed;
    bool startEnded = false;
    // A handler that reads the FIFO to deliver the earlier interrupt blocks here until endStart,
    // so its delivery comes after the start has failed.
    rig.board->setFifoReadHook([&] {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kBound, [&] { return startEnded; });
    });
    const auto endStart = [&] {
        std::lock_guard lock(mutex);
        startEnded = true;
        changed.notify_all();
    };
    // The timing's settle (before the channel is chosen) finds the board disconnected; the
    // watchdog's setting finds it connected again, and the earlier interrupt comes.
    int sleeps = 0;
    // The first sleep is the timing's settle; disconnecting there leaves the start with no board.
    rig.fake->onSleep = [&] {
        if (sleeps++ == 0)
            disconnectBoard();
    };
    int timersSet = 0;
    // The first timer set reconnects the board and releases the earlier interrupt while the failed
    // start is still under way.
    rig.fake->onSetTimer = [&] {
        if (timersSet++ != 0)
            return;
        EXPECT_EQ(connectBoard(), VYK_SUCCESS) << lastBoardError();
        EXPECT_EQ(rig.board->releaseLateInterrupts(), 1);
        // Handled, or being delivered.
        EXPECT_TRUE(rig.board->waitForInterruptsHandledOrFifoRead(handled + 1, kBound));
    };
    // Arm count before the scan, so any arming after the failure shows up.
    const int armsBefore = rig.board->armCount();
    // VYK_SingleScan returns success here; the failure shows as a second time-out post.
    EXPECT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    rig.fake->onSleep = nullptr;
    rig.fake->onSetTimer = nullptr;
    // Runs after VYK_SingleScan has returned, so a held FIFO reader goes on only after the start
    // has ended.
    endStart();
    EXPECT_GE(sleeps, 1);
    EXPECT_GE(timersSet, 1) << "the channel was started without its watchdog";
    // The earlier interrupt must now finish its handling.
    EXPECT_TRUE(rig.board->waitForInterruptsHandled(handled + 1, kBound));
    rig.board->setFifoReadHook(nullptr);
    // One time-out from the first reconnection and one from the failed start.
    EXPECT_EQ(rig.fake->postedOf(VYK_MSG_TIMEOUT).size(), 2u);
    EXPECT_TRUE(rig.fake->postedOf(VYK_MSG_BUFFER_FULL).empty());
    EXPECT_EQ(client->buffers[0][2], 0.0f) << "delivered into the failed scan";
    EXPECT_EQ(rig.board->armCount(), armsBefore) << "a channel armed after the failure";
    EXPECT_TRUE(rig.idle());
    // The sequencer must also stop, as signalled on scanFinished.
    EXPECT_TRUE(waitIdle());
}

// Four of the board sets from the scan suite, among them the two Istrel-Brontel and CadrelPci
// cases.
INSTANTIATE_TEST_SUITE_P(
    Sets, EarlierInterruptTest,
    testing::Values(
        ScanCase{"IstrelDovrin", VYK_SPEC_ISTREL, VYK_ADC_DOVRIN, BoardKind::Dovrin, 2047},
        ScanCase{"IstrelBrontel", VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel, 2047},
        ScanCase{"GavrelBrontel", VYK_SPEC_GAVREL, VYK_ADC_BRONTEL, BoardKind::Brontel, 1099},
        ScanCase{"CadrelPci", VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, BoardKind::CadrelPci, 2047}),
    [](const auto& info) { return std::string(info.param.name); });

// With trigger mode 1 and no trigger input, the scan ends by one time-out without arming the
// board; once the input is present the same scan is delivered.
TEST(BoardSetsTest, AMissingTriggerEndsTheScanAfterTheTriggerTimeout)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    auto client = rig.client({0});
    {
        std::lock_guard lock(core::driverState().mutex);
        // A trigger time-out of 200 ms; zero turns it off, as the stop test below relies on.
        core::driverState().trigTimeoutMs = 200;
    }
    client->record.triggerMode = 1;
    ASSERT_EQ(VYK_ParamSet(&client->record), 0);
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    EXPECT_EQ(rig.fake->postedOf(VYK_MSG_TIMEOUT).size(), 1u);
    EXPECT_EQ(rig.board->armCount(), 0);
    EXPECT_TRUE(rig.idle());
    // With the trigger present the scan goes on.
    rig.board->setTriggerInput(true);
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
}

// On a PCI-plus CadrelPCI board, 256 + 3 (the 259 of the multiplexer test's special cases) splits
// one scan into four channels, each with its own values.
TEST(BoardSetsTest, CadrelRotatorSplitsFourChannels)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, BoardKind::CadrelPci, true);
    auto client = rig.client({0, 1, 2, 3});
    {
        std::lock_guard lock(core::driverState().mutex);
        core::driverState().cadrelPciPlus = true;
    }
    VYK_EnableMultichannelSpectra(256 + 3);
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    // One BUFFER_FULL for each of the four channels.
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 4, kBound));
    for (int channel = 0; channel < 4; ++channel) {
        for (int p : {2, 777, 2047}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << " pixel " << p);
            EXPECT_EQ(
                client->buffers[static_cast<std::size_t>(channel)][static_cast<std::size_t>(p)],
                static_cast<float>(SimulatedBoard::pixelValue(channel, p)));
        }
    }
}

// Analog output on channel 2 returns 2 and writes nothing; channel 1 returns 0. The two writes
// expected both carry 0x1234, the value given to AnalogOut on channel 1 and also 0x12 in the high
// byte and 0x34 in the low byte of WriteDIO's arguments.
TEST(BoardSetsTest, CadrelAnalogAndDigitalOutputs)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, BoardKind::CadrelPci);
    rig.board->clearWrites();
    EXPECT_EQ(CadrelPCI_AnalogOut(2, 100), 2);
    EXPECT_TRUE(rig.board->writes().empty()) << "channel 2 writes nothing";
    EXPECT_EQ(CadrelPCI_AnalogOut(1, 0x1234), 0);
    EXPECT_EQ(CadrelPCI_WriteDIO(0x12, 0x34), 0);
    rig.board->setDigitalInput(0xBEEF);
    // ReadDIO returns the digital input set on the board unchanged.
    EXPECT_EQ(CadrelPCI_ReadDIO(), 0xBEEF);
    EXPECT_EQ(rig.board->writes(),
              (std::vector<PortWrite>{{1, 24, 2, 0x1234}, {1, 20, 2, 0x1234}}));
}

// A trigger that never comes is waited for without end only while nobody asks the scan
// to end: VYK_Stop and VYK_UnRegister end the wait (the trigger time-out is off here).
TEST(BoardSetsTest, StopAndUnregisterEndATriggerWait)
{
    struct Case
    {
        const char* name;
        void (*end)();
    };
    // Each case is one of the two calls that must end the wait.
    const Case cases[] = {
        {"stop", [] { VYK_Stop(5); }},
        {"unregister", [] { VYK_UnRegister(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
        auto client = rig.client({0});
        {
            std::lock_guard lock(core::driverState().mutex);
            // Zero turns the trigger time-out off, so only the ending call can end the wait.
            core::driverState().trigTimeoutMs = 0;
        }
        client->record.triggerMode = 1;
        ASSERT_EQ(VYK_ParamSet(&client->record), 0);
        // The fake clock before the scan; its advance shows that the trigger wait is polling.
        const std::uint32_t before = rig.fake->timeMs();
        // The scan runs on its own thread, since with no time-out it blocks until something ends
        // it.
        auto scan = std::async(std::launch::async, [] { return VYK_SingleScan(5); });
        // The wait polls the status port in 1 ms steps of the fake clock.
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Twenty steps of the fake clock, bounded by a real deadline in case the scan never polls.
        while (rig.fake->timeMs() - before < 20 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(rig.fake->timeMs() - before, 20u) << "the scan is not waiting for its trigger";
        c.end();
        const bool ended = scan.wait_for(kBound) == std::future_status::ready;
        if (!ended)
            rig.board->setTriggerInput(true); // let the scan go before the rig is torn down
        ASSERT_TRUE(ended) << "the trigger wait went on";
        // The scan ended before arming the board, and the driver is left idle.
        EXPECT_EQ(rig.board->armCount(), 0);
        EXPECT_TRUE(rig.idle());
    }
}

// The board raises its interrupt once the period programmed into its timing counter has
// passed, not at the moment it is armed.
TEST(SimulatedBoardTest, TheInterruptComesAfterTheProgrammedPeriod)
{
    // Each case gives the writes that program a board kind's timing, the write that arms it, and
    // the period in ms those writes must give.
    struct Case
    {
        const char* name;
        BoardKind kind;
        std::vector<PortWrite> timing;
        PortWrite arm;
        std::uint32_t periodMs;
    };
    // clang-format off
    const Case cases[] = {
        {"Istrel: clock divisor, counter 2 in ms", BoardKind::Brontel,
         {{0, 3, 1, 0x3E}, {0, 0, 1, 4}, {0, 0, 1, 0}, {0, 3, 1, 0xBE}, {0, 2, 1, 60}, {0, 2, 1, 0}},
         {0, 4, 1, 0x43}, 60},
        {"Gavrel: counter 0 a rate, counter 2 the flash", BoardKind::Dovrin,
         {{0, 3, 1, 0x3E}, {0, 0, 1, 200}, {0, 0, 1, 0}, {0, 3, 1, 0xBE}, {0, 2, 1, 0}, {0, 2, 1, 32}},
         {0, 4, 1, 0x41}, 50},
        {"CadrelPCI register 4", BoardKind::CadrelPci, {{1, 4, 2, 40}}, {1, 8, 2, 0x41}, 40},
        {"DAQ700 Istrel counter 2", BoardKind::Daq700,
         {{0, 11, 1, 0xB6}, {0, 10, 1, 45}, {0, 10, 1, 0}}, {0, 4, 1, 0x08}, 45},
        {"DAQ700 Gavrel counter 1", BoardKind::Daq700,
         {{0, 11, 1, 0x7E}, {0, 9, 1, 25}, {0, 9, 1, 0}, {0, 11, 1, 0xBE}, {0, 10, 1, 0}, {0, 10, 1, 9}},
         {0, 4, 1, 0x08}, 50},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each case, outside any Rig, driven through writePort directly.
        SimulatedBoard board(c.kind);
        for (const PortWrite& w : c.timing)
            board.writePort(w.range, w.offset, w.width, w.value);
        // The period is read from the timing writes alone, before the board is armed.
        EXPECT_EQ(board.programmedPeriodMs(), c.periodMs);
        // Time is taken just before arming, so the check below measures from the arming itself.
        const auto armed = std::chrono::steady_clock::now();
        board.writePort(c.arm.range, c.arm.offset, c.arm.width, c.arm.value);
        // Not before its period, however late this thread comes to wait for it.
        ASSERT_EQ(board.waitInterrupt(10000), platform::portio::InterruptWait::Interrupt);
        EXPECT_GE(std::chrono::steady_clock::now() - armed, std::chrono::milliseconds(c.periodMs))
            << "the interrupt came at once";
        // A wait of 1 ms times out: one arming yields one interrupt.
        EXPECT_EQ(board.waitInterrupt(1), platform::portio::InterruptWait::Timeout)
            << "one arming, one interrupt";
    }
    // A wake ends a wait for a pending interrupt early.
    SimulatedBoard board(BoardKind::CadrelPci);
    // As the CadrelPCI case above shows, the value at offset 4 of range 1 is the period, here 5000
    // ms, so the interrupt is far off when the wake comes.
    board.writePort(1, 4, 2, 5000);
    board.writePort(1, 8, 2, 0x41);
    // The wait is bounded at 20000 ms, well beyond the period.
    auto waiter = std::async(std::launch::async, [&] { return board.waitInterrupt(20000); });
    // The wake is repeated every 50 ms until the waiter returns, so the test does not depend on
    // the wait having begun before the first wake.
    while (waiter.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        board.wakeInterruptWaiter();
        if (waiter.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
            break;
    }
    // A woken wait reports Timeout, not Interrupt.
    EXPECT_EQ(waiter.get(), platform::portio::InterruptWait::Timeout);
}

// The multiplexer register of the ISA boards and the CadrelPCI rotator registers as
// VYK_EnableMultichannelSpectra and VYK_DisableMultichannelSpectra program them.
TEST(BoardSetsTest, MultichannelSpectraProgramTheMultiplexer)
{
    struct Case
    {
        const char* name;
        int adc;
        BoardKind kind;
        bool pciPlus;
        // 0xFFFF in the list means a call of VYK_DisableMultichannelSpectra instead of Enable.
        std::vector<std::uint16_t> calls; // 0xFFFF: disable
        std::vector<PortWrite> expected;
        // How many message boxes the calls must open.
        std::size_t boxes;
    };
    // With 259 = 0x103, 259 & 0xE7 is 3, so special is 4096 | 3 | 0x10 = 4115 (0x1013).
    const std::uint32_t special = (1 * 4096 & 0xFFFF) | (259 & 0xE7) | 0x10;
    // Brontel expects 1 to write 9, 7 and 12 both to write 15, and both disabling and 0 to write
    // 0; the unsupported special value writes 8 and 11 and opens one box; two calls of 259 on a
    // PCI-plus board give only one pair of writes; DAQ700 writes nothing.
    const Case cases[] = {
        {"Brontel",
         VYK_ADC_BRONTEL,
         BoardKind::Brontel,
         false,
         {1, 7, 12, 0xFFFF, 0},
         {{0, 7, 1, 9}, {0, 7, 1, 15}, {0, 7, 1, 15}, {0, 7, 1, 0}, {0, 7, 1, 0}},
         0},
        {"Fornic", VYK_ADC_FORNICPC104, BoardKind::Fornic, false, {3}, {{0, 7, 1, 11}}, 0},
        {"CadrelPCI normal",
         VYK_ADC_CADRELPCI,
         BoardKind::CadrelPci,
         false,
         {2, 0xFFFF},
         {{1, 0, 2, 8}, {1, 14, 2, 10}, {1, 0, 2, 4}, {1, 14, 2, 0}},
         0},
        {"CadrelPCI special not supported",
         VYK_ADC_CADRELPCI,
         BoardKind::CadrelPci,
         false,
         {259},
         {{1, 0, 2, 8}, {1, 14, 2, 11}},
         1},
        {"CadrelPCI special twice",
         VYK_ADC_CADRELPCI,
         BoardKind::CadrelPci,
         true,
         {259, 259},
         {{1, 0, 2, 32}, {1, 14, 2, special}},
         0},
        {"DAQ700", VYK_ADC_DAQ700, BoardKind::Daq700, false, {3, 0xFFFF}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(VYK_SPEC_ISTREL, c.adc, c.kind, c.pciPlus);
        {
            std::lock_guard lock(core::driverState().mutex);
            core::driverState().cadrelPciPlus = c.pciPlus;
            // Messages are enabled so that an unsupported mode opens a message box the fake
            // records.
            core::driverState().messagesEnabled = true;
        }
        rig.board->clearWrites();
        // Boxes opened while the Rig connected are not counted.
        const std::size_t boxesBefore = rig.fake->boxes().size();
        for (std::uint16_t v : c.calls) {
            if (v == 0xFFFF)
                VYK_DisableMultichannelSpectra();
            else
                VYK_EnableMultichannelSpectra(v);
        }
        EXPECT_EQ(rig.board->writes(), c.expected);
        ASSERT_EQ(rig.fake->boxes().size() - boxesBefore, c.boxes);
        // After a refused special mode the driver state holds mode 1 with a count of 3.
        if (c.boxes != 0) {
            EXPECT_EQ(rig.fake->boxes().back().caption, "Error: Mode Not Supported");
            std::lock_guard lock(core::driverState().mutex);
            EXPECT_EQ(core::driverState().multichannelMode, 1);
            EXPECT_EQ(core::driverState().multichannelCount, 3);
        }
        // Multichannel mode is turned off before the next case builds its Rig.
        VYK_DisableMultichannelSpectra();
    }
}

// Two channels interleaved through the Brontel multiplexer: the board's stream starts
// with the last channel, and each channel gets its own samples at their own indices.
TEST(BoardSetsTest, InterleavedChannelsAreSplitAfterTheScan)
{
    Rig rig(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, BoardKind::Brontel);
    // Channel 0 is acquired; channel 1 lends its buffer for the split.
    TestClient client5(5, 105, {0});
    auto* client = &client5;
    client->record.channelBuffers[1] = client->buffers[1].data();
    ASSERT_EQ(VYK_Register(&client->record), 0);
    ASSERT_EQ(VYK_ParamSet(&client->record), 0);
    VYK_EnableMultichannelSpectra(1);
    ASSERT_EQ(VYK_SingleScan(5), VYK_SUCCESS);
    ASSERT_TRUE(rig.fake->waitForPosts(VYK_MSG_BUFFER_FULL, 1, kBound));
    // The checked indices are odd: channel 0's samples fall at odd indices and channel 1's at the
    // even index before each, since the stream starts with the last channel.
    for (int p : {3, 1001, 2045}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(client->buffers[0][static_cast<std::size_t>(p)],
                  static_cast<float>(SimulatedBoard::pixelValue(0, p)));
        EXPECT_EQ(client->buffers[1][static_cast<std::size_t>(p - 1)],
                  static_cast<float>(SimulatedBoard::pixelValue(1, p - 1)));
    }
    // Between two own samples a channel gets their mean.
    EXPECT_EQ(client->buffers[1][1001], (client->buffers[1][1000] + client->buffers[1][1002]) / 2);
    VYK_DisableMultichannelSpectra();
}

// The D3 state reads 0 until the board's trigger input is set, then 1 on every board set with that
// input; on DAQ700 it stays 0.
TEST(BoardSetsTest, D3StateIsStatusBit3OfTheBoard)
{
    struct Case
    {
        const char* name;
        int adc;
        BoardKind kind;
        bool hasInput;
    };
    for (const Case& c : {Case{"Brontel", VYK_ADC_BRONTEL, BoardKind::Brontel, true},
                          Case{"Dovrin", VYK_ADC_DOVRIN, BoardKind::Dovrin, true},
                          Case{"Fornic", VYK_ADC_FORNICPC104, BoardKind::Fornic, true},
                          Case{"CadrelPCI", VYK_ADC_CADRELPCI, BoardKind::CadrelPci, true},
                          Case{"DAQ700", VYK_ADC_DAQ700, BoardKind::Daq700, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig(VYK_SPEC_ISTREL, c.adc, c.kind);
        EXPECT_EQ(VYK_GetD3State(), 0);
        rig.board->setTriggerInput(true);
        EXPECT_EQ(VYK_GetD3State(), c.hasInput ? 1 : 0);
    }
}

// With no backend under the device name, connecting must fail with an error text and leave the
// board disconnected; where raw port I/O succeeds instead, the test is skipped.
TEST(BoardSetsTest, ConnectingWithoutABackendSaysWhy)
{
    setBoardDeviceName("NoSuchBoard");
    auto fake = core::test::startFakeDriver(VYK_SPEC_ISTREL, VYK_ADC_BRONTEL);
    if (connectBoard() == VYK_SUCCESS) {
        disconnectBoard();
        GTEST_SKIP() << "raw port I/O is permitted here";
    }
    EXPECT_FALSE(lastBoardError().empty());
    EXPECT_FALSE(boardConnected());
    // No Rig is used here, so the driver is detached by hand.
    core::detachDriver();
}

} // namespace
} // namespace driver::boards
