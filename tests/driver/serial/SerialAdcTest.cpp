/*
 * Drives the serial converter's exported calls from end to end against a simulated converter
 * reached through a serial device path. The SerialAdcTest fixture builds a simulator of the
 * parameterised converter type and points the port at it. It then opens the link with KAL_Init and
 * clears the recorded commands, so each test sees only its own traffic. TearDown clears the
 * scan-busy flag and the faults, then closes the link, so every test starts from a closed driver.
 * Tests compare each call's return code with the bytes the simulator recorded, and inject NAK,
 * silence or garbage faults to check what the driver reports. The silence tests read the
 * simulator's line clock, and SerialAdcSilent moves a shared offset forward so a second passes
 * without the test sleeping.
 */
#include "driver/serial/SerialAdc.h"

#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/serial/ScanBusy.h"
#include "driver/serial/SerialAdcProtocol.h"
#include "driver/serial/SerialPort.h"
#include "sim/serial/SerialAdcSimulator.h"
#include "tests/driver/core/FakeDriverPlatform.h"
#include "tests/driver/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace driver::serial::test {
namespace {

using sim::serial::SerialAdcSimulator;
using sim::serial::SerialFault;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Port numbers map to device paths one below them (3 gives /dev/ttyS2); 0 and 10 fall outside 1 to
// 9 and give nullptr.
TEST(SerialPortLayer, PortNumbersOutsideOneToNineOpenNothing)
{
    EXPECT_EQ(OpenSerialPort(0, 100, 100), nullptr);
    EXPECT_EQ(OpenSerialPort(10, 100, 100), nullptr);
    EXPECT_EQ(serialDevicePath(3), "/dev/ttyS2");
}

TEST(SerialPortLayer, ReadsNoMoreThanIsWaitingAndRefusesOverlongWrites)
{
    SerialAdcSimulator simulator(0);
    // The last argument, 4, bounds the output queue, so the five-byte write below is one byte too
    // many.
    auto port = openSerialDevice(simulator.devicePath(), 100, 4);
    ASSERT_NE(port, nullptr);
    // The type probe letters are answered with NAK by a type-0 converter: 7 bytes.
    for (int k = 0; k < 7; ++k)
        ASSERT_TRUE(port->write(Bytes{'='}, 1000));
    // Replies come back asynchronously, so this polls until all seven are waiting; the five-second
    // bound makes a lost reply fail the test instead of hanging it.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (port->bytesWaiting() < 7 && Clock::now() < deadline)
        port->waitReadable(100);
    std::vector<std::uint8_t> buffer(100);
    // A read returns only what is waiting, 7 bytes of the 100-byte buffer, and a second read finds
    // nothing left.
    EXPECT_EQ(port->read(buffer), 7u);
    EXPECT_EQ(port->read(buffer), 0u);
    // More than the output queue holds is refused whole, not cut short.
    EXPECT_FALSE(port->write(Bytes(5, 'Q'), 1000));
    // A second open of a port in use fails.
    EXPECT_EQ(openSerialDevice(simulator.devicePath(), 100, 100), nullptr);
}

// The parameter is the converter type the simulator plays.
class SerialAdcTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_simulator = std::make_unique<SerialAdcSimulator>(GetParam());
        pointPortAt(*m_simulator);
        // ASSERT stops the test at once if the link does not come up, since every later
        // expectation needs it.
        ASSERT_EQ(KAL_Init(1, 2), 1);
        // Drops the probe and setup commands KAL_Init sent, so lastCommand and the command counts
        // reflect only the test's own calls.
        m_simulator->clearCommands();
    }
    void TearDown() override
    {
        // A test that fails while holding the scan flag would otherwise leave every later test's
        // commands answering -5.
        scanBusyFlag().forceClear();
        m_simulator->clearFaults();
        KAL_Close(0);
        m_simulator.reset();
    }

    // Returns empty Bytes when nothing reached the converter, so a comparison with expected bytes
    // fails instead of reading past the end.
    Bytes lastCommand() const
    {
        const auto commands = m_simulator->commands();
        return commands.empty() ? Bytes{} : commands.back();
    }

    std::unique_ptr<SerialAdcSimulator> m_simulator;
};

class SerialAdcInit : public SerialAdcTest
{};

TEST_P(SerialAdcInit, ProbesTheTypeAndSwitchesSpeedByHandshake)
{
    const int type = GetParam();
    EXPECT_EQ(serialAdc().converterType(), type);
    EXPECT_EQ(KAL_Init(1, 2), 0); // already initialised
    EXPECT_EQ(m_simulator->lineBaud(), 9600);
    // Baud index 6 asks for 115200; a type 1 converter is sent index 4 and ends at 38400, and both
    // ends of the line must agree afterwards.
    EXPECT_EQ(KAL_SetBaudRate(6), 1);
    // Type 1 converters go no faster than 38400 baud.
    const int expected = type == 1 ? 38400 : 115200;
    const std::uint8_t index = type == 1 ? 4 : 6;
    EXPECT_EQ(m_simulator->lineBaud(), expected);
    EXPECT_EQ(m_simulator->hostBaud(), expected);
    const auto commands = m_simulator->commands();
    // The speed command goes out twice with the same bytes, 'K', 0 and the index.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (Bytes{'K', 0, index}));
    EXPECT_EQ(commands[1], (Bytes{'K', 0, index}));
    EXPECT_EQ(KAL_GetVersion(), 3000);
    // Index 7 is out of range and gives -9999.
    EXPECT_EQ(KAL_SetBaudRate(7), -9999);
    // Close brings both sides back to 9600.
    EXPECT_EQ(KAL_Close(2), 1);
    EXPECT_EQ(m_simulator->lineBaud(), 9600);
    // Close mode 2 sends 'C', 0, 2.
    EXPECT_EQ(lastCommand(), (Bytes{'C', 0, 2}));
    EXPECT_EQ(KAL_Close(0), 0); // not initialised any more
    // Once the link is closed, calls answer -1.
    EXPECT_EQ(KAL_SetScansToAdd(1), -1);
}

// The converter's CDS mode, which the Lemmik's end of scan reads, is off again on every new
// link.
TEST_P(SerialAdcInit, CdsModeIsOffOnANewLink)
{
    // Types 1 and 3 refuse CDS mode with -9 and leave the driver's flag off.
    const bool refused = GetParam() == 1 || GetParam() == 3;
    EXPECT_EQ(KAL_SetLemmikCDSMode(1), refused ? -9 : 1);
    // The flag is read under the driver-state mutex, the same lock the driver state is guarded by
    // elsewhere in these tests.
    auto cdsMode = [] {
        std::lock_guard lock(core::driverState().mutex);
        return core::driverState().kaldrisDoubleSamplingMode;
    };
    EXPECT_EQ(cdsMode(), !refused);
    KAL_Close(0);
    // Reopening the link must reset the flag that the earlier call set.
    EXPECT_EQ(KAL_Init(1, 2), 1);
    EXPECT_FALSE(cdsMode());
}

// Every test in SerialAdcInit runs once for each of the four converter types.
INSTANTIATE_TEST_SUITE_P(Types, SerialAdcInit, testing::Values(0, 1, 2, 3));

TEST(SerialAdcLink, InitFailsCleanlyWithoutADevice)
{
    {
        // The inner scope closes the stream, so the file is complete before KAL_Init runs; the
        // path is VYKDRV_INI when set, else VYKDRV.INI in the working directory.
        std::ofstream out(std::getenv("VYKDRV_INI") ? std::getenv("VYKDRV_INI") : "VYKDRV.INI");
        out << "[Setup]\r\nSerialDevice1=/nonexistent/tty\r\n";
    }
    // With no device to open, init returns 0; later settings and queries answer -1 and a scan
    // answers -2.
    EXPECT_EQ(KAL_Init(1, 2), 0);
    EXPECT_EQ(KAL_SetIntegrationTime(10), -1);
    EXPECT_EQ(KAL_GetVersion(), -1);
    std::uint16_t buffer[kScanBufferWords] = {};
    EXPECT_EQ(KAL_Scan(buffer), -2);
}

TEST(SerialAdcLink, BadBaudIndexIsReportedAndTheLinkRunsAt9600)
{
    // The fake platform records message boxes instead of showing them, so the warning text can be
    // checked.
    auto fake = std::make_shared<core::test::FakeDriverPlatform>();
    core::setDriverPlatform(fake);
    SerialAdcSimulator simulator(3);
    pointPortAt(simulator);
    // Baud index 9 is out of range, yet init still succeeds, reports one box and runs the host
    // side at 9600.
    EXPECT_EQ(KAL_Init(1, 9), 1);
    ASSERT_EQ(fake->boxes().size(), 1u);
    EXPECT_EQ(fake->boxes()[0].text, "Bad baud rate -- setting default");
    EXPECT_EQ(simulator.hostBaud(), 9600);
    EXPECT_EQ(KAL_GetVersion(), 3000);
    // Type 3 keeps no stored strings.
    EXPECT_EQ(KAL_SetStoredString(1, "A"), -9);
    EXPECT_EQ(KAL_Close(0), 1);
    // Restores the default platform so later tests do not write into this fake.
    core::setDriverPlatform(nullptr);
}

// One export call, its expected return, and the bytes expected as the last command.
struct ExportCase
{
    const char* name;
    std::function<int(void)> call;
    int expected;
    // The test requires the recorded command list to be empty when this is empty.
    Bytes sent; // empty: nothing reaches the converter
};

class SerialAdcExports : public SerialAdcTest
{};

// Type 2 converter: every export's bytes and result.
TEST_P(SerialAdcExports, SendTheirBytesAndAnswer)
{
    // List mode sends mode and count, then each argument as two bytes, high byte first: 0x1234
    // goes out as 0x12, 0x34.
    KalPixelMode list{};
    list.mode = 4;
    list.count = 3;
    list.args[0] = 10;
    list.args[1] = 20;
    list.args[2] = 0x1234;
    KalPixelMode range{};
    // Mode 259 is 0x0103 and goes out as 1, 3; range mode sends no count, only the three
    // arguments.
    range.mode = 259;
    range.args[0] = 1;
    range.args[1] = 2;
    range.args[2] = 3;
    KalPixelMode tooLong{};
    tooLong.mode = 4;
    // A count of 82 is refused with -9999 before anything is sent.
    tooLong.count = 82;
    KalPixelMode beyond{};
    // Mode 773 is 0x0305 and is refused with -9999.
    beyond.mode = 773;
    // The cases share one open link and run in order. get_scans_to_add reads back the 3 set
    // earlier, and the debug calls answer -6 until the accepted code is entered. Sixteen-bit
    // values split high byte first: 0x0102 gives 1, 2 and 500 gives 1, 0xF4. A flash delay of 300
    // is capped to 255. Interpolate and Raman settings are kept by the driver with nothing sent,
    // and the stored string ends with 0x0A.
    const std::vector<ExportCase> cases = {
        {"scans_to_add", [] { return KAL_SetScansToAdd(3); }, 1, {'A', 0, 3}},
        {"boxcar", [] { return KAL_SetBoxcarWidth(0x0102); }, 1, {'B', 1, 2}},
        {"dump_fast_memory_refused", [] { return KAL_DumpFastMemory(); }, -9, {}},
        {"slow_pointer_refused", [] { return KAL_ChangeSlowReadPointer(1); }, -9, {}},
        {"adc_rate", [] { return KAL_SetADCRate(500); }, 1, {'F', 1, 0xF4}},
        {"compressed", [] { return KAL_SetCompressedMode(1); }, 1, {'G', 0, 1}},
        {"channel", [] { return KAL_SetSpectrometerChannel(2); }, 1, {'H', 0, 2}},
        {"integration", [] { return KAL_SetIntegrationTime(250); }, 1, {'I', 0, 250}},
        {"strobe", [] { return KAL_SetStrobeEnable(1); }, 1, {'J', 0, 1}},
        {"scan_mode", [] { return KAL_SetScanMode(1); }, 1, {'M', 0, 1}},
        {"scans_to_store_refused", [] { return KAL_SetNumberOfScansToStore(1); }, -9, {}},
        {"received_ok_range", [] { return KAL_ScanReceivedOK(2); }, -9999, {}},
        {"reset", [] { return KAL_Reset(); }, 1, {'Q'}},
        {"trigger", [] { return KAL_SetExternalTrigger(2); }, 1, {'T', 0, 2}},
        {"trigger_back", [] { return KAL_SetExternalTrigger(0); }, 1, {'T', 0, 0}},
        {"flash_delay_capped", [] { return KAL_SetFlashDelay(300); }, 1, {'f', 0, 255}},
        {"cds", [] { return KAL_SetLemmikCDSMode(1); }, 1, {'h', 0, 1}},
        {"checksum", [] { return KAL_SetChecksumMode(1); }, 1, {'k', 0, 1}},
        {"version", [] { return KAL_GetVersion(); }, 3000, {'v'}},
        {"get_scans_to_add", [] { return KAL_GetScansToAdd(); }, 3, {'?', 'A'}},
        {"get_integration", [] { return KAL_GetIntegrationTime(); }, 250, {'?', 'I'}},
        {"get_boxcar", [] { return KAL_GetBoxcarWidth(); }, 0x0102, {'?', 'B'}},
        {"get_checksum", [] { return KAL_GetChecksumMode(); }, 1, {'?', 'k'}},
        {"scans_in_memory", [] { return KAL_GetNumberOfScansInMemory(1); }, 0, {'W', 0, 1}},
        {"scans_in_memory_range", [] { return KAL_GetNumberOfScansInMemory(3); }, -9999, {}},
        {"fast_memory", [] { return KAL_GetFastMemoryAvailable(); }, 'X', {'X'}},
        {"slow_memory_refused", [] { return KAL_GetSlowMemoryAvailable(); }, -9, {}},
        {"clear_memory_range", [] { return KAL_ClearMemory(3); }, -9999, {}},
        {"pixel_list",
         [&] { return KAL_SetPixelMode(&list); },
         1,
         {'P', 0, 4, 0, 3, 0, 10, 0, 20, 0x12, 0x34}},
        {"pixel_range", [&] { return KAL_SetPixelMode(&range); }, 1, {'P', 1, 3, 0, 1, 0, 2, 0, 3}},
        {"pixel_list_too_long", [&] { return KAL_SetPixelMode(&tooLong); }, -9999, {}},
        {"pixel_mode_773", [&] { return KAL_SetPixelMode(&beyond); }, -9999, {}},
        {"hidden_only", [] { return KAL_ToggleDebugMode(); }, -6, {}},
        {"hidden_query", [] { return KAL_GetDebugMode(); }, -6, {}},
        {"wrong_code", [] { return KAL_EnterDoubleSecretMode(1234); }, 0, {}},
        {"still_hidden_only", [] { return KAL_ToggleDebugMode(); }, -6, {}},
        {"right_code", [] { return KAL_EnterDoubleSecretMode(5817); }, 1, {'{', '~'}},
        {"toggle_debug", [] { return KAL_ToggleDebugMode(); }, 1, {'d'}},
        {"debug_mode", [] { return KAL_GetDebugMode(); }, 0, {'?', 'd'}},
        {"interpolate_range", [] { return KAL_SetInterpolateMissingPixels(2); }, -9999, {}},
        {"interpolate_off", [] { return KAL_SetInterpolateMissingPixels(0); }, 1, {}},
        {"interpolate_get", [] { return KAL_GetInterpolateMissingPixels(); }, 0, {}},
        {"raman", [] { return KAL_SetRamanMode(3); }, 1, {}},
        {"raman_get", [] { return KAL_GetRamanMode(); }, 3, {}},
        {"stored_string",
         [] { return KAL_SetStoredString(4, "ABC"); },
         1,
         {'x', 0, 4, 'A', 'B', 'C', 0x0A}},
        {"stored_string_line_end", [] { return KAL_SetStoredString(4, "A\nB"); }, -9999, {}},
        {"readout_not_implemented", [] { return KAL_ReadoutScansInMemory(3); }, -9999, {}},
        {"isr_not_implemented", [] { return KAL_EnableISR(); }, 1, {}},
        {"close_mode_range", [] { return KAL_Close(4); }, -9999, {}},
        {"stdcall_twin", [] { return KAL_SetBoxcarWidth_stdcall(7); }, 1, {'B', 0, 7}},
        {"short_name", [] { return KAL_GV_LVD(); }, 3000, {'v'}},
    };
    // Commands are cleared per case, so an empty list proves this case alone sent nothing.
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_simulator->clearCommands();
        EXPECT_EQ(c.call(), c.expected);
        if (c.sent.empty())
            EXPECT_TRUE(m_simulator->commands().empty());
        else
            EXPECT_EQ(lastCommand(), c.sent);
    }
    // Slot 4 still holds "ABC", so the refused "A\nB" write did not reach the converter.
    EXPECT_EQ(m_simulator->storedString(4), "ABC");
}

INSTANTIATE_TEST_SUITE_P(Type2, SerialAdcExports, testing::Values(2));

class SerialAdcFaults : public SerialAdcTest
{};

TEST_P(SerialAdcFaults, RefusalsAndBrokenRepliesAreReportedNotTrusted)
{
    // Type 0: flash delay is refused before anything is sent.
    m_simulator->clearCommands();
    // Type 0 refuses the flash delay with -9 without sending anything.
    EXPECT_EQ(KAL_SetFlashDelay(300), -9);
    EXPECT_TRUE(m_simulator->commands().empty());

    // A scan holds the flag: every command answers -5 at once.
    ASSERT_TRUE(scanBusyFlag().tryAcquire());
    EXPECT_EQ(KAL_SetIntegrationTime(10), -5);
    EXPECT_EQ(KAL_GetVersion(), -5);
    EXPECT_EQ(KAL_SetBaudRate(3), -5);
    EXPECT_EQ(KAL_EnableISR(), -5);
    std::uint16_t buffer[kScanBufferWords] = {};
    EXPECT_EQ(KAL_Scan(buffer), -5);
    EXPECT_TRUE(m_simulator->commands().empty());
    scanBusyFlag().release();

    // NAK instead of ACK: 0, and the setting is not kept.
    m_simulator->setFault(SerialFault::Nak, 1);
    EXPECT_EQ(KAL_SetIntegrationTime(77), 0);
    EXPECT_EQ(serialAdc().integrationTime(), 100);
    EXPECT_EQ(KAL_SetIntegrationTime(77), 1);
    EXPECT_EQ(serialAdc().integrationTime(), 77);

    // A silent converter: 0 within the bound of the ACK and reply waits; once found silent,
    // the calls after it answer 0 at once without a word on the line.
    struct Silent
    {
        const char* name;
        std::function<int(void)> call;
    };
    // A plain command, a query and a stored-string read, to show each kind of call is cut short
    // the same way.
    const Silent silent[] = {
        {"command", [] { return KAL_SetScansToAdd(2); }},
        {"query", [] { return KAL_GetVersion(); }},
        {"stored_string",
         [] {
             char text[15];
             return KAL_GetStoredString(1, text);
         }},
    };
    // Silence lasts until clearFaults, across all three calls.
    m_simulator->setFault(SerialFault::Silence);
    bool first = true;
    for (const Silent& c : silent) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        const auto lineStart = lineTime(*m_simulator);
        m_simulator->clearCommands();
        EXPECT_EQ(c.call(), 0);
        // The wall-clock bound is the reply time-out plus a second of slack for the host.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kReplyTimeoutMs + 1000));
        // Only the first call waits on the line; once the converter is marked silent, the next two
        // add no line time and send nothing.
        if (first) {
            // On the line's clock, the ACK's wait ran out in full.
            EXPECT_GE(lineTime(*m_simulator) - lineStart, std::chrono::milliseconds(kAckTimeoutMs));
            EXPECT_LT(lineTime(*m_simulator) - lineStart,
                      std::chrono::milliseconds(kReplyTimeoutMs + 1000));
        } else {
            EXPECT_EQ(lineTime(*m_simulator), lineStart);
            EXPECT_TRUE(m_simulator->commands().empty());
        }
        first = false;
    }
    EXPECT_TRUE(serialAdc().converterSilent());
    m_simulator->clearFaults();
    // The type probe always asks, and finds the converter answering again.
    EXPECT_EQ(KAL_DetermineSerialADCType(), 0);
    EXPECT_FALSE(serialAdc().converterSilent());

    // Garbage: no ACK, and the next command works.
    m_simulator->setFault(SerialFault::Garbage, 1);
    EXPECT_EQ(KAL_GetVersion(), 0);
    EXPECT_EQ(KAL_GetVersion(), 3000);
}

INSTANTIATE_TEST_SUITE_P(Type0, SerialAdcFaults, testing::Values(0));

// A call that reaches the converter, what it answers while the converter is silent, and what
// it answers once the converter is back.
struct SilentCall
{
    const char* name;
    std::function<std::int16_t()> call;
    // Scans report -2 here; the other calls report 0.
    std::int16_t failed;
    std::int16_t answered;
};

// GoogleTest prints a parameter with this, so failure messages name the call instead of dumping
// bytes.
void PrintTo(const SilentCall& call, std::ostream* out)
{
    *out << call.name;
}

// Each scan gets a zeroed buffer of its own.
std::int16_t scanOnce()
{
    std::uint16_t buffer[kScanBufferWords] = {};
    return KAL_Scan(buffer);
}

// Every row is a call that reaches the converter, so each must both be cut short while silent and
// recover.
const SilentCall kSilentCalls[] = {
    {"VYK_StrobeEnable", [] { return VYK_StrobeEnable(1); }, 0, 1},
    {"KAL_SetStrobeEnable", [] { return KAL_SetStrobeEnable(0); }, 0, 1},
    {"KAL_Scan", scanOnce, -2, 1},
    {"KAL_ScanWithAverage",
     [] {
         std::uint16_t buffer[kScanBufferWords] = {};
         std::vector<float> average(kFramePixels);
         return KAL_ScanWithAverage(buffer, 3, average.data());
     },
     -2, 1},
    {"KAL_ReadoutOneScan",
     [] {
         std::uint16_t buffer[kScanBufferWords] = {};
         return KAL_ReadoutOneScan(1, buffer);
     },
     0, 1},
    {"KAL_SetIntegrationTime", [] { return KAL_SetIntegrationTime(50); }, 0, 1},
    {"KAL_GetVersion", [] { return KAL_GetVersion(); }, 0, 3000},
    {"KAL_SetBaudRate", [] { return KAL_SetBaudRate(3); }, 0, 1},
    {"KAL_SetPixelMode",
     [] {
         KalPixelMode mode{};
         mode.mode = 1;
         mode.args[0] = 2;
         return KAL_SetPixelMode(&mode);
     },
     0, 1},
    {"KAL_GetFullPixelMode",
     [] {
         KalPixelMode mode{};
         return KAL_GetFullPixelMode(&mode);
     },
     0, 1},
    {"KAL_SetStoredString", [] { return KAL_SetStoredString(2, "abc"); }, 0, 1},
    {"KAL_GetStoredString",
     [] {
         char text[15];
         return KAL_GetStoredString(2, text);
     },
     0, 1},
    {"KAL_ReadSlowMemory",
     [] {
         std::uint8_t data[256];
         std::uint8_t trailer[16];
         return KAL_ReadSlowMemory(0, 1, data, trailer);
     },
     0, 1},
    {"KAL_EnterDoubleSecretMode", [] { return KAL_EnterDoubleSecretMode(5817); }, 0, 1},
};

// A converter with nothing answering: found out once, within a command's ACK time-out; the
// calls after it fail at once without a word on the line (the scans: -2, no answer); the
// converter is asked again at most once a second, and once it answers, calls work again.
class SerialAdcSilent : public testing::TestWithParam<SilentCall>
{
protected:
    void SetUp() override
    {
        m_simulator = std::make_unique<SerialAdcSimulator>(0);
        // One scan in memory gives KAL_ReadoutOneScan something to read once the converter
        // answers.
        m_simulator->setScansInMemory(1);
        // The port shares m_ahead with the fixture, so moving it forward moves the time the driver
        // sees.
        pointPortAtAhead(*m_simulator, m_ahead);
        ASSERT_EQ(KAL_Init(1, 2), 1);
        // The earlier adcType is saved and replaced with VYK_ADC_SERIAL for the test; TearDown
        // puts it back.
        std::lock_guard lock(core::driverState().mutex);
        m_adcType = core::driverState().adcType;
        core::driverState().adcType = VYK_ADC_SERIAL;
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(core::driverState().mutex);
            core::driverState().adcType = m_adcType;
        }
        scanBusyFlag().forceClear();
        m_simulator->clearFaults();
        KAL_Close(0);
        m_simulator.reset();
    }
    // Adds one second, in nanoseconds, to the shared offset, so the once-a-second re-ask falls due
    // without sleeping.
    void aSecondPasses() { *m_ahead += std::chrono::nanoseconds(std::chrono::seconds(1)).count(); }

    // Calls once; the line's time that passed and the commands that reached the converter.
    struct Outcome
    {
        std::int16_t result;
        std::chrono::milliseconds lineTime;
        std::size_t commands;
    };
    // The result, the line time spent and the number of commands sent by one call of the
    // parameter.
    Outcome callOnce()
    {
        m_simulator->clearCommands();
        const auto lineStart = lineTime(*m_simulator);
        const std::int16_t result = GetParam().call();
        return {result, lineTime(*m_simulator) - lineStart, m_simulator->commands().size()};
    }

    std::unique_ptr<SerialAdcSimulator> m_simulator;
    std::shared_ptr<std::atomic<std::int64_t>> m_ahead =
        std::make_shared<std::atomic<std::int64_t>>(0);
    std::uint16_t m_adcType = 0;
};

TEST_P(SerialAdcSilent, IsFoundOutOnceAndAskedAgainAtMostOnceASecond)
{
    const SilentCall& c = GetParam();
    m_simulator->setFault(SerialFault::Silence);
    // Found out by the first command, within its ACK time-out.
    const auto lineStart = lineTime(*m_simulator);
    // A different call finds the silence first, so the parameter's own call is checked from the
    // marked state.
    EXPECT_EQ(KAL_SetStrobeEnable(1), 0);
    EXPECT_GE(lineTime(*m_simulator) - lineStart, std::chrono::milliseconds(kAckTimeoutMs));
    EXPECT_LT(lineTime(*m_simulator) - lineStart, std::chrono::milliseconds(kReplyTimeoutMs));
    EXPECT_TRUE(serialAdc().converterSilent());

    // At once, without a word on the line.
    Outcome o = callOnce();
    EXPECT_EQ(o.result, c.failed);
    EXPECT_EQ(o.lineTime.count(), 0);
    EXPECT_EQ(o.commands, 0u);

    // A second later it is asked once more, within one ACK time-out, and still silent.
    aSecondPasses();
    // After a second, exactly one command goes out and waits one ACK time-out, short of the reply
    // time-out.
    o = callOnce();
    EXPECT_EQ(o.result, c.failed);
    EXPECT_EQ(o.commands, 1u);
    EXPECT_GE(o.lineTime, std::chrono::milliseconds(kAckTimeoutMs));
    EXPECT_LT(o.lineTime, std::chrono::milliseconds(kReplyTimeoutMs));
    o = callOnce();
    EXPECT_EQ(o.result, c.failed);
    EXPECT_EQ(o.commands, 0u);
    EXPECT_TRUE(serialAdc().converterSilent());

    // The converter answers again: not asked before the second is up, then found.
    m_simulator->clearFaults();
    // The converter is back, but before the second is up it is not asked, so the call still fails.
    o = callOnce();
    EXPECT_EQ(o.result, c.failed);
    EXPECT_EQ(o.commands, 0u);
    aSecondPasses();
    o = callOnce();
    EXPECT_EQ(o.result, c.answered);
    // At least one command: the re-ask, plus whatever the call itself sends.
    EXPECT_GE(o.commands, 1u);
    EXPECT_FALSE(serialAdc().converterSilent());
    EXPECT_EQ(callOnce().result, c.answered);
}

// Names each instance after its call, so a failure names the export.
INSTANTIATE_TEST_SUITE_P(Calls, SerialAdcSilent, testing::ValuesIn(kSilentCalls),
                         [](const testing::TestParamInfo<SilentCall>& info) {
                             return std::string(info.param.name);
                         });

// A converter that answers, if only with NAK, is asked on every call; a new link and the
// type probe ask a silent one again at once.
TEST(SerialAdcSilence, OnlyASilentConverterIsSkippedAndANewLinkAsksAgain)
{
    // With NAK for every command, the converter still answers, so each call sends its command and
    // none is skipped.
    SerialAdcSimulator simulator(0);
    pointPortAt(simulator);
    ASSERT_EQ(KAL_Init(1, 2), 1);
    simulator.setFault(SerialFault::Nak);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        simulator.clearCommands();
        EXPECT_EQ(KAL_SetStrobeEnable(1), 0);
        EXPECT_EQ(simulator.commands().size(), 1u);
        EXPECT_FALSE(serialAdc().converterSilent());
    }

    struct Push
    {
        const char* name;
        std::function<void()> push;
    };
    // Two ways to have a silent converter asked again at once, without waiting a second.
    const Push pushes[] = {
        {"KAL_Init",
         [] {
             KAL_Close(0);
             EXPECT_EQ(KAL_Init(1, 2), 1);
         }},
        {"KAL_DetermineSerialADCType", [] { EXPECT_EQ(KAL_DetermineSerialADCType(), 0); }},
    };
    for (const Push& p : pushes) {
        SCOPED_TRACE(p.name);
        simulator.setFault(SerialFault::Silence);
        EXPECT_EQ(KAL_SetStrobeEnable(1), 0);
        ASSERT_TRUE(serialAdc().converterSilent());
        simulator.clearFaults();
        // Faults are cleared, but no second has passed, so the converter is not asked and the call
        // still answers 0.
        EXPECT_EQ(KAL_SetStrobeEnable(1), 0); // not asked yet
        p.push();
        EXPECT_FALSE(serialAdc().converterSilent());
        EXPECT_EQ(KAL_SetStrobeEnable(1), 1);
    }

    // A new link onto a silent converter probes its type once, not three times over.
    simulator.setFault(SerialFault::Silence);
    KAL_Close(0);
    simulator.clearCommands();
    EXPECT_EQ(KAL_Init(1, 2), 1);
    // Init onto a silent converter sends one probe command, then stops asking.
    EXPECT_EQ(simulator.commands().size(), 1u);
    EXPECT_TRUE(serialAdc().converterSilent());
    simulator.clearCommands();
    // The probe also sends exactly one command while silence lasts.
    EXPECT_EQ(KAL_DetermineSerialADCType(), 0);
    EXPECT_EQ(simulator.commands().size(), 1u);
    simulator.clearFaults();
    KAL_Close(0);
}

class SerialAdcStored : public SerialAdcTest
{};

TEST_P(SerialAdcStored, StringsAndNumbersRoundTrip)
{
    // The '#' filling shows whether anything is written past the fifteenth byte.
    char text[16];
    std::memset(text, '#', sizeof text);
    // A 17-character string is accepted and comes back cut to 15 bytes.
    EXPECT_EQ(KAL_SetStoredString(2, "ABCDEFGHIJKLMNOPQ"), 1);
    EXPECT_EQ(KAL_GetStoredString(2, text), 1);
    // Fifteen bytes are filled and nothing beyond them.
    EXPECT_EQ(std::string(text, 15), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(text[15], '#');

    EXPECT_EQ(KAL_SetStoredFloat(5, 1.5f), 1);
    float value = 0;
    EXPECT_EQ(KAL_GetStoredFloat(5, &value), 1);
    EXPECT_FLOAT_EQ(value, 1.5f);
    // The numbers are text on the converter, the same whatever the client's locale.
    if (locale_t comma = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr)) {
        const locale_t previous = ::uselocale(comma);
        EXPECT_EQ(KAL_SetStoredFloat(8, 2.25f), 1);
        // The value is stored as exponent text with a point, whatever the client's locale.
        EXPECT_EQ(m_simulator->storedString(8), "2.250000e+00");
        value = 0;
        EXPECT_EQ(KAL_GetStoredFloat(8, &value), 1);
        EXPECT_FLOAT_EQ(value, 2.25f);
        ::uselocale(previous);
        ::freelocale(comma);
    }
    EXPECT_EQ(KAL_SetStoredInt(6, -1234567), 1);
    std::int32_t number = 0;
    EXPECT_EQ(KAL_GetStoredInt(6, &number), 1);
    EXPECT_EQ(number, -1234567);
    EXPECT_EQ(KAL_SetStoredString(7, "not a number"), 1);
    // Text that is not a number gives 0 from the integer read.
    EXPECT_EQ(KAL_GetStoredInt(7, &number), 0);

    KalPixelMode mode{};
    mode.mode = 4;
    mode.count = 2;
    mode.args[0] = 300;
    mode.args[1] = 301;
    EXPECT_EQ(KAL_SetPixelMode(&mode), 1);
    KalPixelMode back{};
    // The list mode and its arguments set above come back whole from the converter.
    EXPECT_EQ(KAL_GetFullPixelMode(&back), 1);
    EXPECT_EQ(back.mode, 4);
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(back.args[1], 301);

    std::uint8_t data[256];
    std::uint8_t trailer[16];
    // Type 1 refuses slow-memory reads with -9.
    EXPECT_EQ(KAL_ReadSlowMemory(0, 1, data, trailer), -9); // type 1
}

// Only the type 1 converter runs the stored-value tests.
INSTANTIATE_TEST_SUITE_P(Type1, SerialAdcStored, testing::Values(1));

} // namespace
} // namespace driver::serial::test
