/*
 * Tests the driver's client entry points (VYK_Register, VYK_ParamSet, VYK_Stat, VYK_BufferEmpty,
 * VYK_UnRegister and the correction setters) against a fake platform that records message boxes,
 * set-up dialogs and posted window messages. Most tests start the driver through startFakeDriver.
 * The rest detach it, install a platform with setDriverPlatform and attach it again, so the next
 * start uses that platform. Each test builds a TestClient whose record it passes to the entry
 * points. It then checks the return codes, what the fake saw, and the shared driverState, which it
 * always reads under driverState().mutex.
 */
#include "driver/core/DriverConfig.h"
#include "driver/core/DriverState.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/FakeDriverPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace driver::core::test {
namespace {

// One row of the parameterised register test: change edits the client record before registering,
// timers decides whether the fake driver reports timers, yesNoAnswer is what the fake returns to a
// yes/no box, and expected is VYK_Register's return code.
struct RegisterCase
{
    const char* name;
    std::function<void(RegistrationRecord&)> change;
    bool timers;
    int yesNoAnswer;
    int16_t expected;
    const char* boxText; // the first box's text, or "" for none
};

class RegisterTest : public ::testing::TestWithParam<RegisterCase>
{};

TEST_P(RegisterTest, ReturnsTheCodeAndShowsTheBox)
{
    const RegisterCase& c = GetParam();
    // The fake starts with the Istrel spectrometer and no ADC; a case with timers false makes
    // VYK_Register ask the no-timers question, whose answer comes from yesNoAnswer.
    auto fake = startFakeDriver(VYK_SPEC_ISTREL, VYK_ADC_NONE, c.timers);
    fake->yesNoAnswer = c.yesNoAnswer;
    // Key 42, window 7, with channels 0 and 2 enabled; the cases below refer to these values.
    TestClient client(42, 7, {0, 2});
    c.change(client.record);

    EXPECT_EQ(VYK_Register(&client.record), c.expected);
    const auto boxes = fake->boxes();
    // Comparing through std::string lets an empty literal in the case stand for no box at all.
    if (std::string(c.boxText).empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        // ASSERT rather than EXPECT, so front() is never called on an empty vector.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().text, c.boxText);
    }
    std::lock_guard lock(driverState().mutex);
    // A record for key 42 must exist only when registration succeeded, so a refused call,
    // including a declined timers question, leaves nothing in the table.
    EXPECT_EQ(driverState().table.find(42) != nullptr, c.expected == VYK_SUCCESS);
}

// The codes traced here are 6 for a missing window or key, 5 for an enabled channel without a
// buffer, 8 for no enabled channel and 7 for a declined timers question. Answering yes to that
// question gives 0, the same as a plain accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterTest,
    ::testing::Values(
        RegisterCase{"Accepted", [](RegistrationRecord&) {}, true, kIdYes, 0, ""},
        RegisterCase{"NoWindow", [](RegistrationRecord& r) { r.window = 0; }, true, kIdYes, 6,
                     "VYK_Register failed.\nNo window or instance."},
        RegisterCase{"NoKey", [](RegistrationRecord& r) { r.instanceKey = 0; }, true, kIdYes, 6,
                     "VYK_Register failed.\nNo window or instance."},
        RegisterCase{"ChannelWithoutBuffer",
                     [](RegistrationRecord& r) { r.channelBuffers[2] = nullptr; }, true, kIdYes, 5,
                     "VYKDrv Register failed.\nChannel 2 has no buffer."},
        RegisterCase{"NoChannelEnabled",
                     [](RegistrationRecord& r) {
                         // These are the only two channels TestClient enabled, so clearing both
                         // leaves none enabled.
                         r.channelEnables[0] = 0;
                         r.channelEnables[2] = 0;
                     },
                     true, kIdYes, 8, "VYKDrv Register failed.\nNo channels enabled."},
        RegisterCase{"NoTimersDeclined", [](RegistrationRecord&) {}, false, kIdNo, 7,
                     "No Timers available. You may continue, \rbut there will be no timeout "
                     "available for \rhardware failures. Do you wish to continue?"},
        RegisterCase{"NoTimersAccepted", [](RegistrationRecord&) {}, false, kIdYes, 0,
                     "No Timers available. You may continue, \rbut there will be no timeout "
                     "available for \rhardware failures. Do you wish to continue?"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a null record, VYK_Register and VYK_ParamSet return 6 and VYK_Stat returns 0; with a key
// never registered, VYK_UnRegister returns nullptr and VYK_BufferEmpty returns 0.
TEST(RegisterTest, NullRecordIsRefused)
{
    auto fake = startFakeDriver();
    EXPECT_EQ(VYK_Register(nullptr), 6);
    EXPECT_EQ(VYK_ParamSet(nullptr), 6);
    EXPECT_EQ(VYK_Stat(nullptr), 0);
    EXPECT_EQ(VYK_UnRegister(12345), nullptr);
    EXPECT_EQ(VYK_BufferEmpty(12345, 0), 0);
}

// Window 0 makes the register fail with 6, which would show a box; with messagesEnabled cleared,
// the failure is still returned but nothing is shown.
TEST(RegisterTest, BoxesStayQuietWhenMessagesAreOff)
{
    auto fake = startFakeDriver();
    {
        std::lock_guard lock(driverState().mutex);
        driverState().messagesEnabled = false;
    }
    TestClient client(42, 0, {0});
    EXPECT_EQ(VYK_Register(&client.record), 6);
    EXPECT_TRUE(fake->boxes().empty());
}

// Eight keys fill the table; the ninth grows it to 16 slots. Records already in the table keep
// their addresses and their bytes, so pointers such as current and lastApplied stay valid across
// the growth.
TEST(RegisterTest, NinthKeyGrowsTheTableAndKeepsTheRecords)
{
    auto fake = startFakeDriver();
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<RegistrationRecord*> addresses;
    std::vector<RegistrationRecord> contents;
    // Keys 100 to 107 each get window key + 1000 and channel 0.
    for (std::uint32_t key = 100; key < 108; ++key) {
        clients.push_back(
            std::make_unique<TestClient>(key, key + 1000, std::initializer_list<int>{0}));
        ASSERT_EQ(VYK_Register(&clients.back()->record), 0);
        ASSERT_EQ(VYK_ParamSet(&clients.back()->record), 0);
        std::lock_guard lock(driverState().mutex);
        addresses.push_back(driverState().table.find(key));
        // A copy taken after ParamSet, compared byte for byte once the table has grown.
        contents.push_back(*addresses.back());
    }
    {
        std::lock_guard lock(driverState().mutex);
        EXPECT_EQ(driverState().table.size(), 8u);
        // Pointing current and lastApplied at records shows whether growth moves or resets them.
        driverState().current = addresses[3];
        driverState().lastApplied = addresses[5];
    }
    TestClient ninth(200, 2000, {1});
    ASSERT_EQ(VYK_Register(&ninth.record), 0);

    std::lock_guard lock(driverState().mutex);
    DriverState& state = driverState();
    EXPECT_EQ(state.table.size(), 16u);
    // The new key takes slot 8, the first slot past the eight original ones.
    EXPECT_EQ(state.table.indexOf(state.table.find(200)), 8u);
    EXPECT_EQ(state.current, addresses[3]);
    EXPECT_EQ(state.lastApplied, addresses[5]);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.table.find(100 + static_cast<std::uint32_t>(i)), addresses[i]);
        EXPECT_EQ(std::memcmp(addresses[i], &contents[i], sizeof(RegistrationRecord)), 0);
    }
    // The slots added by growth and not taken, 9 to 15, hold key 0.
    for (std::size_t i = 9; i < 16; ++i)
        EXPECT_EQ(state.table.at(i).instanceKey, 0u);
}

// Integration, scansToAverage and flags set on the client come through VYK_Register as 0, so only
// ParamSet stores them; lastFound is left pointing at the new record.
TEST(RegisterTest, RegisterCopiesOnlyEnablesWindowKeyAndBuffers)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0, 3});
    client.record.integration = 99;
    client.record.scansToAverage = 5;
    client.record.flags = 4;
    ASSERT_EQ(VYK_Register(&client.record), 0);
    std::lock_guard lock(driverState().mutex);
    const RegistrationRecord* record = driverState().table.find(42);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->window, 7u);
    EXPECT_EQ(record->channelEnables[3], 1);
    EXPECT_EQ(record->channelBuffers[3], client.buffers[3].data());
    EXPECT_EQ(record->integration, 0);
    EXPECT_EQ(record->scansToAverage, 0);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(driverState().lastFound, record);
}

// storedScans and storedBoxcar are checked only when expected is success.
struct ParamSetCase
{
    const char* name;
    std::function<void(RegistrationRecord&)> change;
    int16_t expected;
    int16_t storedScans;
    int16_t storedBoxcar;
};

class ParamSetTest : public ::testing::TestWithParam<ParamSetCase>
{};

TEST_P(ParamSetTest, StoresOrRefuses)
{
    const ParamSetCase& c = GetParam();
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0, 1});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    // The change is made after registering, so it reaches only ParamSet's input.
    c.change(client.record);
    EXPECT_EQ(VYK_ParamSet(&client.record), c.expected);
    std::lock_guard lock(driverState().mutex);
    const RegistrationRecord* record = driverState().table.find(42);
    ASSERT_NE(record, nullptr);
    // A successful ParamSet stores the clamped values and sets timingDirty to 1. It marks enabled
    // channel 0 empty and channel 5, which is not enabled, not in use, and leaves startupFlags at
    // kStartupComplete.
    if (c.expected == VYK_SUCCESS) {
        EXPECT_EQ(record->scansToAverage, c.storedScans);
        EXPECT_EQ(record->boxcarHalfWidth, c.storedBoxcar);
        EXPECT_EQ(record->timingDirty, 1);
        EXPECT_EQ(record->bufferStates[0], VYK_BUFFER_EMPTY);
        EXPECT_EQ(record->bufferStates[5], VYK_BUFFER_NOT_IN_USE);
        EXPECT_EQ(driverState().startupFlags, kStartupComplete);
    } else {
        EXPECT_EQ(record->timingDirty, 0); // a failed call leaves the record as it was
    }
}

// scansToAverage of 0 or -20 is stored as 1, boxcar -3 as 0, and 12 is kept. An enabled channel
// without a buffer returns 5, integration 0 returns 8 and an unknown key returns 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamSetTest,
    ::testing::Values(
        ParamSetCase{"Plain", [](RegistrationRecord&) {}, 0, 1, 0},
        ParamSetCase{"ScansToAverageZeroStoredAsOne",
                     [](RegistrationRecord& r) { r.scansToAverage = 0; }, 0, 1, 0},
        ParamSetCase{"NegativeScansStoredAsOne",
                     [](RegistrationRecord& r) { r.scansToAverage = -20; }, 0, 1, 0},
        ParamSetCase{"BoxcarMinusThreeStoredAsZero",
                     [](RegistrationRecord& r) { r.boxcarHalfWidth = -3; }, 0, 1, 0},
        ParamSetCase{"BoxcarKept", [](RegistrationRecord& r) { r.boxcarHalfWidth = 12; }, 0, 1, 12},
        ParamSetCase{"ChannelWithoutBuffer",
                     [](RegistrationRecord& r) {
                         // Channel 6 is not one TestClient enabled, so this adds an enabled
                         // channel with no buffer.
                         r.channelEnables[6] = 1;
                         r.channelBuffers[6] = nullptr;
                     },
                     5, 0, 0},
        ParamSetCase{"IntegrationZero", [](RegistrationRecord& r) { r.integration = 0; }, 8, 0, 0},
        ParamSetCase{"UnknownKey", [](RegistrationRecord& r) { r.instanceKey = 999; }, 6, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// currentChannel 0 means a channel is being acquired. Command 1 then returns 3, shows no dialog
// and keeps the stored integration; once currentChannel is back at -1, the same call shows the
// set-up dialog and returns 0.
TEST(ParamSetTest, CommandOneWhileAcquiringIsBusyAndChangesNothing)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    {
        std::lock_guard lock(driverState().mutex);
        driverState().currentChannel = 0;
    }
    client.record.command = 1;
    client.record.integration = 77;
    EXPECT_EQ(VYK_ParamSet(&client.record), 3);
    {
        std::lock_guard lock(driverState().mutex);
        // 10 is the integration stored by the first ParamSet; the 77 from the refused call was not
        // stored.
        EXPECT_EQ(driverState().table.find(42)->integration, 10);
        driverState().currentChannel = -1;
    }
    EXPECT_EQ(fake->dialogs(), 0);
    // Idle, command 1 runs the set-up dialog and then stores.
    EXPECT_EQ(VYK_ParamSet(&client.record), 0);
    EXPECT_EQ(fake->dialogs(), 1);
}

// A library whose first set-up dialog was cancelled is not set up: a client's VYK_ParamSet
// asks again, and an OK there connects the hardware and completes the set-up, so the client's
// scans can run; a second Cancel leaves it as it was.
TEST(ParamSetTest, ParamSetOnALibraryNotSetUpRunsTheSetUpStep)
{
    // answer is the reply to the second dialog, and setUpAfter says whether the configured and
    // interrupt-handler flags must then both be set.
    struct Case
    {
        const char* name;
        int answer;
        bool setUpAfter;
    };
    const Case cases[] = {{"OK", kIdOk, true}, {"Cancel", kIdCancel, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeDriverPlatform>();
        // The driver is detached before the file is written and the fake installed, so the attach
        // below reads the new file and uses the fake.
        detachDriver();
        // A configuration file not marked initialised: the start shows the dialog.
        std::ofstream(driverConfigPath(), std::ios::binary | std::ios::trunc)
            << "[Setup]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n";
        setDriverPlatform(fake);
        fake->dialogAnswer = kIdCancel;
        attachDriver(true);
        ASSERT_EQ(fake->dialogs(), 1);
        const auto startupFlags = [] {
            std::lock_guard lock(driverState().mutex);
            return driverState().startupFlags;
        };
        // Cancelling the dialog at start leaves kStartupConfigured clear.
        ASSERT_EQ(startupFlags() & kStartupConfigured, 0);

        fake->dialogAnswer = c.answer;
        TestClient client(42, 7, {0});
        ASSERT_EQ(VYK_Register(&client.record), 0);
        // ParamSet returns 0 whichever answer the dialog gets; the second dialog is shown inside
        // this call.
        EXPECT_EQ(VYK_ParamSet(&client.record), 0);
        EXPECT_EQ(fake->dialogs(), 2);
        const std::uint16_t set = kStartupConfigured | kStartupInterruptHandler;
        EXPECT_EQ((startupFlags() & set) == set, c.setUpAfter);
        // Set up, the library asks no more.
        EXPECT_EQ(VYK_ParamSet(&client.record), 0);
        // After a Cancel the third call asks again, giving 3 dialogs; after an OK it does not,
        // leaving 2.
        EXPECT_EQ(fake->dialogs(), c.setUpAfter ? 2 : 3);
        // Frees key 42 before the next pass detaches the driver and starts it again.
        VYK_UnRegister(client.record.instanceKey);
    }
    detachDriver();
}

// On Gavrel, command 2 writes a flashDelay of 0 back into the caller's record as 1. Each command 2
// flips VYK_FLAG_STATUS_MESSAGES: it is on after the first call and off after the second.
TEST(ParamSetTest, CommandTwoTogglesStatusMessagesAndGavrelGetsAFlashDelay)
{
    auto fake = startFakeDriver(VYK_SPEC_GAVREL, VYK_ADC_NONE);
    TestClient client(42, 7, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    client.record.command = 2;
    client.record.flashDelay = 0;
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    EXPECT_EQ(client.record.flashDelay, 1);
    {
        std::lock_guard lock(driverState().mutex);
        EXPECT_EQ(driverState().table.find(42)->flags, VYK_FLAG_STATUS_MESSAGES);
    }
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    std::lock_guard lock(driverState().mutex);
    EXPECT_EQ(driverState().table.find(42)->flags, 0);
}

// VYK_Stat finds the record by the caller's key, copies it into the caller's record and returns 1.
// It posts one VYK_MSG_STATUS to the stored window, with lParam set to the caller's copy; an
// unknown key returns 0.
TEST(StatTest, CopiesTheRecordAndPostsStatus)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    RegistrationRecord copy{};
    copy.instanceKey = 42;
    EXPECT_EQ(VYK_Stat(&copy), 1);
    // Both values come from the stored record, since the caller's copy started zeroed.
    EXPECT_EQ(copy.integration, 10);
    EXPECT_EQ(copy.timingDirty, 1);
    const auto posts = fake->postedOf(VYK_MSG_STATUS);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].window, 7u);
    EXPECT_EQ(posts[0].lParam, reinterpret_cast<std::intptr_t>(&copy));
    copy.instanceKey = 43;
    EXPECT_EQ(VYK_Stat(&copy), 0);
}

// Only channels 0 to 7 are marked empty; 8 and -1 change no state, yet each call still returns
// nonzero and posts one status message.
TEST(BufferEmptyTest, MarksEmptyForChannelsZeroToSevenOnly)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0, 7});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    client.record.command = 2; // status messages on
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    for (int channel : {0, 7, 8, -1}) {
        SCOPED_TRACE(channel);
        {
            std::lock_guard lock(driverState().mutex);
            // Every state is reset to full before each channel, so one pass cannot hide another's
            // change.
            for (auto& state : driverState().table.find(42)->bufferStates)
                state = VYK_BUFFER_FULL;
        }
        fake->clearPosts();
        EXPECT_NE(VYK_BufferEmpty(42, static_cast<int16_t>(channel)), 0);
        std::lock_guard lock(driverState().mutex);
        const RegistrationRecord* record = driverState().table.find(42);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(record->bufferStates[c], c == channel ? VYK_BUFFER_EMPTY : VYK_BUFFER_FULL);
        EXPECT_EQ(fake->postedOf(VYK_MSG_STATUS).size(), 1u);
    }
}

// VYK_UnRegister returns the record it cleared, with key and window zeroed; a second call with the
// same key returns nullptr, and the next new key takes the freed record.
TEST(UnRegisterTest, ClearsTheRecordAndFreesItsKey)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    RegistrationRecord* record = VYK_UnRegister(42);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instanceKey, 0u);
    EXPECT_EQ(record->window, 0u);
    EXPECT_EQ(VYK_UnRegister(42), nullptr);
    // The freed record is the first one a new key takes.
    TestClient other(43, 8, {0});
    ASSERT_EQ(VYK_Register(&other.record), 0);
    std::lock_guard lock(driverState().mutex);
    EXPECT_EQ(driverState().table.find(43), record);
}

// Channels -1 and 8 are ignored, 0 and 7 are stored, and a null coefficient array for channel 3
// leaves its coefficients at zero.
TEST(CorrectionSettersTest, StoreForChannelsZeroToSevenOnly)
{
    auto fake = startFakeDriver();
    const float coefficients[8] = {1.5f, 2, 3, 4, 5, 6, 7, 8};
    for (int channel : {-1, 0, 7, 8}) {
        VYK_SetNLCoefs(static_cast<int16_t>(channel), coefficients);
        VYK_EnableNLCorrection(static_cast<int16_t>(channel), -1);
        VYK_SetSLCoef(static_cast<int16_t>(channel), 0.25f);
        VYK_EnableSLCorrection(static_cast<int16_t>(channel), 1);
    }
    VYK_SetNLCoefs(3, nullptr);
    std::lock_guard lock(driverState().mutex);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const bool set = c == 0 || c == 7;
        const ChannelCorrections& corrections =
            driverState().corrections[static_cast<std::size_t>(c)];
        EXPECT_EQ(corrections.nlCoefficients[0], set ? 1.5 : 0.0);
        EXPECT_EQ(corrections.nlCoefficients[7], set ? 8.0 : 0.0);
        EXPECT_EQ(corrections.nlEnable, set ? -1 : 0); // sign-extended
        EXPECT_EQ(corrections.slConstant, set ? 0.25f : 0.0f);
        EXPECT_EQ(corrections.slEnable, set ? 1 : 0);
    }
}

} // namespace
} // namespace driver::core::test

namespace driver::core::test {
namespace {

// Key 0 addresses driverState().current: VYK_BufferEmpty, VYK_Stat with a zeroed record and
// VYK_UnRegister all act on key 42's record once current points at it.
TEST(KeyZeroTest, AddressesTheCurrentRecord)
{
    auto fake = startFakeDriver();
    TestClient client(42, 7, {0, 1});
    ASSERT_EQ(VYK_Register(&client.record), 0);
    ASSERT_EQ(VYK_ParamSet(&client.record), 0);
    RegistrationRecord* record = nullptr;
    {
        std::lock_guard lock(driverState().mutex);
        record = driverState().table.find(42);
        record->bufferStates[1] = VYK_BUFFER_FULL;
        driverState().current = record;
    }
    EXPECT_NE(VYK_BufferEmpty(0, 1), 0);
    RegistrationRecord copy{};
    EXPECT_EQ(VYK_Stat(&copy), 1);
    EXPECT_EQ(copy.instanceKey, 42u);
    EXPECT_EQ(copy.bufferStates[1], VYK_BUFFER_EMPTY);
    EXPECT_EQ(VYK_UnRegister(0), record);
    std::lock_guard lock(driverState().mutex);
    EXPECT_EQ(record->instanceKey, 0u);
}

} // namespace
} // namespace driver::core::test

namespace driver::core::test {
namespace {

// Four threads make the first calls into a detached driver with no attach beforehand; each must
// get 0 and find its key, 101 to 104, in the table.
TEST(FirstCallTest, RacingFirstCallsStartTheLibraryOnce)
{
    auto fake = std::make_shared<FakeDriverPlatform>();
    detachDriver();
    setDriverPlatform(fake);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (std::uint32_t key = 1; key <= 4; ++key)
        clients.push_back(
            std::make_unique<TestClient>(key + 100, key, std::initializer_list<int>{0}));
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element without resizing.
    std::vector<int16_t> results(clients.size(), -1);
    for (std::size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back([&, i] { results[i] = VYK_Register(&clients[i]->record); });
    for (auto& thread : threads)
        thread.join();
    std::lock_guard lock(driverState().mutex);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], 0);
        EXPECT_NE(driverState().table.find(clients[i]->record.instanceKey), nullptr);
    }
}

} // namespace
} // namespace driver::core::test

namespace driver::core::test {
namespace {

// Message-box hook that stores the shown text in the std::string given as context, or "" for null
// text, and answers PWIN_IDNO.
int answerNo(void* context, PWIN_HWND, const char* text, const char*, PWIN_UINT)
{
    *static_cast<std::string*>(context) = text ? text : "";
    return PWIN_IDNO;
}

// Uses the real platform and its message-box hook rather than the fake. With timersAvailable
// forced to 0, the declined question makes VYK_Register return 7 and leaves no record.
TEST(RegisterTest, NoTimersDeclinedThroughThePlatformsBoxHook)
{
    detachDriver();
    setDriverPlatform(nullptr);
    attachDriver();
    {
        std::lock_guard lock(driverState().mutex);
        driverState().timersAvailable = 0; // as when the multimedia timer cannot be had
    }
    std::string shown;
    const PWIN_MESSAGEBOX_HOOK hook{answerNo, nullptr, &shown};
    // The hook holds a pointer to the local shown; it is removed right after the call, before
    // shown goes out of scope.
    pwin_SetMessageBoxHook(&hook);
    TestClient client(42, 7, {0});
    EXPECT_EQ(VYK_Register(&client.record), 7);
    pwin_SetMessageBoxHook(nullptr);
    // rfind from position 0 checks only that the text starts with the question.
    EXPECT_EQ(shown.rfind("No Timers available.", 0), 0u);
    std::lock_guard lock(driverState().mutex);
    EXPECT_EQ(driverState().table.find(42), nullptr);
}

} // namespace
} // namespace driver::core::test
