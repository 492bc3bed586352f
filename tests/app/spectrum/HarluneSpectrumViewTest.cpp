/*
 * Exercises the spectrum view against fake windows, frame, driver and configuration host, driving
 * it through the same message handlers the framework calls: creation, scan-ready messages per
 * channel, commands, keys, timers and destruction. CoreViewWindow builds one document and view
 * pair, sets its configuration, and optionally runs OnCreate, Create and OnShowWindow in that
 * order before a test begins. Tests then feed flat scans into the document's raw buffers and read
 * back what the fakes recorded. Recorded data includes returned buffers, cleared pending flags,
 * early starts, script events, boxes and chart properties. Settings go through CINIFileSupport, so
 * a test that needs a stored preference writes it before the view is built.
 */
#include "app/spectrum/HarluneSpectrumView.h"

#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "platform/chart/Xrt.h"
#include "platform/win/ManualClock.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

using namespace app::spectrum::test;
using namespace platform::chart;

namespace {

// Spectrometer type written into every CoreViewWindow configuration; tests that need another type
// overwrite it after construction.
constexpr unsigned kIstrel = 0x200;

// One spectrum window: the view with its fakes, created, registered and shown.
struct CoreViewWindow
{
    // With create false the default configuration is not written and the creation handlers are not
    // run, so a test can change the frame, driver or configuration before calling them itself. The
    // adcType default of 255 is the value the rotation cases call no hardware.
    explicit CoreViewWindow(std::array<int, 8> enabled = {1, 0, 0, 0, 0, 0, 0, 0},
                            uint16_t adcType = 255, bool create = true)
    {
        // Written before the view is constructed, because the constructor reads the stored default
        // path and asks for one when it finds none it accepts.
        if (create)
            setDefaultConfiguration();
        // The document is built first because the view takes it by reference.
        document = std::make_unique<CHarluneSpectrumDoc>(frame, window.docWindow());
        view = std::make_unique<CHarluneSpectrumView>(window, frame, driver, *document, host);
        CSpectrometerConfiguration& c = view->configuration();
        c.SetSpectrometerType(kIstrel);
        c.SetADCType(adcType);
        c.SetScopeModeSaturationThreshold(4000.0);
        // Linear coefficients: pixel p maps to 400 + 0.1·p nm, so pixel 10 is 401.0 nm and pixel
        // 2047 is 604.7 nm, the X range the unscale tests expect.
        const float coefs[4] = {400.0f, 0.1f, 0.0f, 0.0f};
        // All eight channels get the enable flag from the array and the same coefficients, enabled
        // or not.
        for (int k = 0; k < 8; ++k) {
            c.SetChannelEnabled(k, static_cast<uint16_t>(enabled[k]));
            c.SetWavelengthCoefs(k, coefs);
        }
        if (create) {
            // Order matters: OnCreate before Create, and OnShowWindow last; registration with the
            // driver happens within these, and RegistrationFailureHaltsAcquisition repeats them by
            // hand.
            view->OnCreate();
            EXPECT_TRUE(view->Create());
            view->OnShowWindow();
        }
    }
    static void setDefaultConfiguration()
    {
        // Points the stored default spectrometer at a file in a freshly made folder, so each
        // window starts from its own path.
        CINIFileSupport store(nullptr, 1);
        const std::string path = freshFolder("config").string() + "/window.spec";
        store.WriteString("Preferences", "DefaultSpectrometer", path.c_str());
    }

    // Puts a flat scan of value into channel ch's raw buffer and delivers its message.
    void scan(int ch, float value)
    {
        // Writes straight into the buffer the driver was lent, the same memory the registration
        // record points at, then delivers the message as the driver would.
        RawScanBuffer& raw = document->rawScanBuffer(ch);
        std::fill(std::begin(raw.values), std::end(raw.values), value);
        view->OnScanReady(static_cast<uint32_t>(ch));
    }
    // One whole scan: every enabled channel's message, lowest first.
    void scanAll(float value)
    {
        // Follows the view's registration record, not the constructor's array: with rotation the
        // record may enable a channel the array did not, as
        // ChannelRotationMakesTheRotatedChannelLast shows for channel 2.
        for (int k = 0; k < 8; ++k)
            if (view->record().channelEnables[k] != 0)
                scan(k, value);
    }
    // Reads a chart property through the chart library and converts it to double for comparison.
    double chart(int id) { return XrtGetValue(view->chart(), id).toDouble(); }
    const SpectrumArray& processed(int ch) { return document->spectra().processed[ch]; }

    // Declared before document and view so that the fakes are destroyed after them, members being
    // destroyed in reverse order; the view and document still call into the fakes while they go.
    FakeConfigurationHost host;
    FakeViewWindow window;
    FakeViewFrame frame;
    FakeViewDriver driver;
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<CHarluneSpectrumView> view;
};

// The stored value "XXXX" makes the constructor open one box and the file dialog, both captioned
// "Select Default Spectrometer"; a chosen file becomes the configuration file, and a cancelled
// dialog leaves "XXXX" in place.
TEST(HarluneSpectrumView, FirstRunAsksForTheDefaultConfiguration)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> chosen;
        std::string expected;
    };
    const Case cases[] = {
        {"chosen", std::string("/tmp/chosen.spec"), "/tmp/chosen.spec"},
        {"cancelled", std::nullopt, "XXXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten on each pass so the first case's choice cannot carry into the second.
        CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", "XXXX");
        FakeConfigurationHost host;
        FakeViewWindow window;
        window.chosenFile = c.chosen;
        FakeViewFrame frame;
        FakeViewDriver driver;
        CHarluneSpectrumDoc document(frame, window.docWindow());
        CHarluneSpectrumView view(window, frame, driver, document, host);
        EXPECT_EQ(view.configurationFile(), c.expected);
        ASSERT_EQ(window.captions.size(), 1u);
        EXPECT_EQ(window.captions[0], "Select Default Spectrometer");
        EXPECT_EQ(window.fileDialogs, std::vector<std::string>{"Select Default Spectrometer"});
    }
}

// A configuration file on a removable drive is questioned once; Yes offers the file dialog
// again, whose choice is taken unchecked, No keeps the file.
TEST(HarluneSpectrumView, ConfigurationOnARemovableDriveIsQuestioned)
{
    using A = FakeSpectrumWindow::Answer;
    struct Case
    {
        const char* name;
        bool removable;
        A answer;
        std::optional<std::string> chosen;
        std::string expected;
        std::size_t boxes;
        std::size_t dialogs;
    };
    // Columns after the name: whether the path is marked removable, the box's answer, the file
    // dialog's result, the expected file, and the counts of boxes and dialogs. A fixed drive shows
    // neither; Yes with a cancelled dialog keeps the stored path.
    const Case cases[] = {
        {"fixed drive", false, A::Yes, std::nullopt, "/media/stick/window.spec", 0, 0},
        {"No keeps it", true, A::No, std::string("/other.spec"), "/media/stick/window.spec", 1, 0},
        {"Yes chooses again", true, A::Yes, std::string("/other.spec"), "/other.spec", 1, 1},
        {"Yes then cancel", true, A::Yes, std::nullopt, "/media/stick/window.spec", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CINIFileSupport(nullptr, 1)
            .WriteString("Preferences", "DefaultSpectrometer", "/media/stick/window.spec");
        FakeConfigurationHost host;
        FakeViewWindow window;
        window.chosenFile = c.chosen;
        window.replies.push_back({c.answer});
        FakeViewFrame frame;
        if (c.removable)
            frame.removablePaths.insert("/media/stick/window.spec");
        FakeViewDriver driver;
        CHarluneSpectrumDoc document(frame, window.docWindow());
        CHarluneSpectrumView view(window, frame, driver, document, host);
        EXPECT_EQ(view.configurationFile(), c.expected);
        ASSERT_EQ(window.captions.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(window.captions[0], "Spectrometer Config. File Warning");
            // rfind at position 0 checks that the message begins with this text, whatever follows
            // it.
            EXPECT_EQ(window.messages[0].rfind("You have specified a spectrometer configuration "
                                               "file\nthat exists on a removable drive.",
                                               0),
                      0u);
        }
        EXPECT_EQ(window.fileDialogs.size(), c.dialogs);
    }
}

// Channels 0 and 3 are enabled. The record lends every one of the eight raw buffers, disabled ones
// included, and acquisition is not halted. Processed arrays hold 4096 values, more than the 2048
// pixels this type has.
TEST(HarluneSpectrumView, RegistrationLendsTheDocumentBuffers)
{
    CoreViewWindow w({1, 0, 0, 1, 0, 0, 0, 0});
    const RegistrationRecord& r = w.driver.registered;
    EXPECT_EQ(r.size, static_cast<int16_t>(sizeof(RegistrationRecord)));
    EXPECT_EQ(r.window, 0x1234u);
    EXPECT_EQ(r.instanceKey, 77u);
    // Integration 100 and one scan averaged are what the view registers before any settings have
    // been loaded.
    EXPECT_EQ(r.integration, 100u); // no settings yet
    EXPECT_EQ(r.scansToAverage, 1);
    EXPECT_EQ(r.channelEnables[0], 1);
    EXPECT_EQ(r.channelEnables[3], 1);
    EXPECT_EQ(r.channelEnables[1], 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(r.channelBuffers[k], w.document->rawScanBuffer(k).values);
    EXPECT_EQ(w.frame.halted, 0);
    EXPECT_EQ(w.processed(0).size(), 4096u);
    EXPECT_EQ(w.view->processingMode(), Scope);
}

TEST(HarluneSpectrumView, RegistrationFailureHaltsAcquisition)
{
    CoreViewWindow w({1, 0, 0, 0, 0, 0, 0, 0}, 255, false);
    // A non-zero registration result; the creation steps are run by hand so that the fake returns
    // it.
    w.driver.registerResult = 5;
    w.view->OnCreate();
    ASSERT_TRUE(w.view->Create());
    w.view->OnShowWindow();
    EXPECT_EQ(w.frame.halted, 2);
}

// Each channel's buffer goes back to the driver as soon as its message arrives. Processing,
// plotting, the script event and clearing the frame's pending flag wait for channel 3, the highest
// enabled channel.
TEST(HarluneSpectrumView, OnlyTheLastChannelProcessesPlotsAndFiresTheEvent)
{
    CoreViewWindow w({1, 0, 0, 1, 0, 0, 0, 0});
    w.scan(0, 100.0f);
    EXPECT_EQ(w.driver.count("BufferEmpty(77,0)"), 1);
    // The scan is answered by its last channel only: channel 3's data is still to come.
    EXPECT_EQ(w.frame.pendingCleared, 0);
    EXPECT_TRUE(w.frame.newSpectra.empty());
    EXPECT_EQ(w.processed(0)[5], 0.0);

    w.scan(3, 250.0f);
    EXPECT_EQ(w.driver.count("BufferEmpty(77,3)"), 1);
    EXPECT_EQ(w.frame.pendingCleared, 1);
    ASSERT_EQ(w.frame.newSpectra.size(), 1u);
    EXPECT_EQ(w.frame.newSpectra[0].first, "Spectrum1");
    // The event's second value differs with the enabled channels (5 with one channel rotated in
    // later tests); it is compared only as the fakes record it.
    EXPECT_EQ(w.frame.newSpectra[0].second, 9);
    EXPECT_DOUBLE_EQ(w.processed(0)[5], 100.0);
    EXPECT_DOUBLE_EQ(w.processed(3)[2047], 250.0);
    // Channel 3 was filled with 250 across all 4096 raw values, yet only the first 2048 are copied
    // into its processed array.
    EXPECT_DOUBLE_EQ(w.processed(3)[2048], 0.0); // beyond the pixel count
}

// Once the last channel is copied out and returned, the next scan may start before this one
// is processed and drawn; a scan whose handling could show a box or change the next scan asks
// only once that handling is done. Either way the next scan starts from the message, not only
// from the idle hook, which no modal loop runs.
TEST(HarluneSpectrumView, TheNextScanMayStartOnceTheLastChannelIsCopied)
{
    // warningsAtAsk records how many warning boxes had been shown at each early-start request, so
    // the test can tell whether a request came before or after a box.
    CoreViewWindow w({1, 0, 0, 1, 0, 0, 0, 0});
    std::vector<size_t> warningsAtAsk;
    w.frame.onEarlyStart = [&] { warningsAtAsk.push_back(w.window.warnings.size()); };
    w.frame.startsEarly = true;
    w.scan(0, 100.0f);
    EXPECT_EQ(w.frame.earlyStarts, 0); // not the last channel
    EXPECT_EQ(w.frame.pendingCleared, 0);
    w.scan(3, 250.0f);
    // One request at channel 3, accepted, so the pending flag stays set for the scan that just
    // started.
    EXPECT_EQ(w.frame.earlyStarts, 1);
    // The early start is the outstanding scan now: this one's message leaves the flag.
    EXPECT_EQ(w.frame.pendingCleared, 0);
    // Processed, plotted and announced all the same.
    ASSERT_EQ(w.frame.newSpectra.size(), 1u);
    EXPECT_DOUBLE_EQ(w.processed(0)[5], 100.0);
    EXPECT_DOUBLE_EQ(w.processed(3)[2047], 250.0);

    // Refused by the main frame (before and after the processing): the scan's message clears
    // the flag as before.
    w.frame.startsEarly = false;
    w.scan(0, 1.0f);
    EXPECT_EQ(w.frame.pendingCleared, 0);
    w.scan(3, 1.0f);
    // Two more requests, from 1 to 3: when refused the view asks again after processing, and then
    // its own message clears the flag.
    EXPECT_EQ(w.frame.earlyStarts, 3);
    EXPECT_EQ(w.frame.pendingCleared, 1);

    // A saturated scan shows its warning's box: asked only after the box has closed, so that
    // the box's loop never takes the next scan's message.
    w.frame.startsEarly = true;
    w.frame.viewPrefs.ScopeModeSaturatedWarning = 1;
    // 5000 is above the 4000 threshold set in CoreViewWindow, so with preference 1 a warning box
    // is shown.
    w.scan(0, 5000.0f);
    w.scan(3, 5000.0f);
    ASSERT_EQ(w.window.warnings.size(), 1u);
    EXPECT_EQ(w.frame.earlyStarts, 4);
    // 1 means the box had already been closed when the next scan was asked for.
    EXPECT_EQ(warningsAtAsk.back(), 1u);
    EXPECT_EQ(w.frame.pendingCleared, 1); // the early start is outstanding
    EXPECT_EQ(w.frame.newSpectra.size(), 3u);

    // A frozen window returns the buffers and asks once, at the highest channel.
    w.view->OnSnapshot();
    w.scan(0, 1.0f);
    EXPECT_EQ(w.frame.earlyStarts, 4);
    w.scan(3, 1.0f);
    EXPECT_EQ(w.frame.earlyStarts, 5);
    EXPECT_EQ(w.frame.pendingCleared, 1);
    w.frame.startsEarly = false;
    w.scanAll(1.0f);
    EXPECT_EQ(w.frame.earlyStarts, 6);
    EXPECT_EQ(w.frame.pendingCleared, 2);
    EXPECT_EQ(w.frame.newSpectra.size(), 3u);
}

// None of these indexes is a channel of the eight-entry record; 0x7FFFFFFF and 0xFFFFFFFF are the
// largest values and the ones negative when read as 32-bit signed. Each must leave the driver,
// frame and event list untouched.
TEST(HarluneSpectrumView, ChannelsOutsideTheRecordAreIgnored)
{
    for (uint32_t channel : {8u, 9u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(channel);
        CoreViewWindow w;
        w.view->OnScanReady(channel);
        EXPECT_EQ(w.driver.count("BufferEmpty(77,8)"), 0);
        EXPECT_EQ(w.frame.pendingCleared, 0);
        EXPECT_TRUE(w.frame.newSpectra.empty());
    }
}

TEST(HarluneSpectrumView, ChannelRotationMakesTheRotatedChannelLast)
{
    // ADC type 2 with only channel 0 enabled; the rotation value 2 is set after creation.
    CoreViewWindow w({1, 0, 0, 0, 0, 0, 0, 0}, 2); // a board whose channels the driver rotates
    w.view->configuration().SetChannelRotation(2);
    // Channel 0's message does not answer the scan: the rotation's channel 2 is its last.
    w.scan(0, 10.0f);
    EXPECT_EQ(w.frame.pendingCleared, 0);
    w.scan(2, 10.0f);
    // The record has gained channel 2 as enabled, though the constructor's array did not enable
    // it.
    EXPECT_EQ(w.view->record().channelEnables[2], 1);
    EXPECT_EQ(w.frame.pendingCleared, 1);
    ASSERT_EQ(w.frame.newSpectra.size(), 1u);
    EXPECT_EQ(w.frame.newSpectra[0].second, 5);

    // Frozen, the same: the buffers go back, and the scan is answered at channel 2.
    w.view->OnSnapshot();
    w.scan(0, 10.0f);
    EXPECT_EQ(w.frame.pendingCleared, 1);
    w.scan(2, 10.0f);
    EXPECT_EQ(w.frame.pendingCleared, 2);
}

// The scan is answered at the last channel the driver delivers: with rotation on an A/D type
// the driver rotates, the count it takes from the rotation value (the plus mode adds 256 to
// it); on one it does not rotate (no hardware, a USB spectrometer), the highest enabled
// channel, as without rotation.
TEST(HarluneSpectrumView, RotatedScansAreAnsweredAtTheDriversLastChannel)
{
    // Each case gives the ADC type, enabled channels, rotation value and the channel at which the
    // scan should be answered. Examples: ADC 6 with rotation 258 takes 258 − 256 = 2, so channel
    // 2. 265 on ADC 2 gives 9, which is beyond the eight channels, and 7 is expected. ADC 255 and
    // 4 ignore rotation and use the highest enabled channel.
    struct Case
    {
        const char* name;
        uint16_t adcType;
        std::array<int, 8> enabled;
        uint16_t rotation;
        int last;
    };
    const Case cases[] = {
        {"board, normal, two channels", 2, {1, 1, 0, 0, 0, 0, 0, 0}, 1, 1},
        {"board, plus mode, master only", 6, {1, 0, 0, 0, 0, 0, 0, 0}, 256, 0},
        {"board, plus mode, three channels", 6, {1, 1, 1, 0, 0, 0, 0, 0}, 258, 2},
        {"serial converter, plus mode, master only", 8, {1, 0, 0, 0, 0, 0, 0, 0}, 257, 1},
        {"board, plus mode beyond the channels", 2, {1, 0, 0, 0, 0, 0, 0, 0}, 256 + 9, 7},
        {"no hardware, plus mode, master only", 255, {1, 0, 0, 0, 0, 0, 0, 0}, 256, 0},
        {"no hardware, plus mode, two channels", 255, {1, 1, 0, 0, 0, 0, 0, 0}, 257, 1},
        {"no hardware, normal, rotation beyond the enabled channels",
         255,
         {1, 0, 0, 0, 0, 0, 0, 0},
         2,
         0},
        {"USB spectrometer, plus mode", 4, {1, 1, 0, 0, 0, 0, 0, 0}, 259, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w(c.enabled, c.adcType);
        w.view->configuration().SetChannelRotation(c.rotation);
        // Two rounds check that answering one scan resets the view for the next: the flag is
        // cleared exactly once per round, and every channel up to the last is processed each time.
        for (int round = 1; round <= 2; ++round) {
            // Messages arrive for every channel below the last, enabled or not, as the driver
            // sends them under rotation.
            for (int ch = 0; ch < c.last; ++ch)
                w.scan(ch, 10.0f);
            EXPECT_EQ(w.frame.pendingCleared, round - 1);
            w.scan(c.last, 10.0f);
            EXPECT_EQ(w.frame.pendingCleared, round);
            EXPECT_EQ(w.frame.newSpectra.size(), static_cast<size_t>(round));
            for (int ch = 0; ch <= c.last; ++ch)
                EXPECT_EQ(w.processed(ch)[100], 10.0) << "channel " << ch;
        }
    }
}

// Two scans are sent per case. 4000 equals the threshold and does not warn; 4001 does. With
// preference 1 and an untouched box both scans warn. With clearBox 0 the box turns the preference
// to 0, so only the first warns. Preference 2 flashes instead, once per scan. A sound is played
// for each box.
TEST(HarluneSpectrumView, SaturationWarningFollowsThePreference)
{
    struct Case
    {
        const char* name;
        int preference;
        int clearBox;
        float value;
        size_t warnings;
        int flashes;
        int preferenceAfter;
    };
    const Case cases[] = {
        {"below threshold", 1, -1, 4000.0f, 0, 0, 1},
        {"dialog, keep warning", 1, -1, 4001.0f, 2, 0, 1},
        {"dialog, box cleared", 1, 0, 4001.0f, 1, 0, 0},
        {"flash", 2, -1, 5000.0f, 0, 2, 2},
        {"nothing", 0, -1, 5000.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w;
        w.frame.viewPrefs.ScopeModeSaturatedWarning = c.preference;
        w.frame.prefs.SoundEnabled = 1;
        w.frame.viewPrefs.ScopeModeSaturatedSound = "sat.wav";
        if (c.clearBox >= 0)
            w.window.replies.push_back({SpectrumDocWindow::Answer::Ok, c.clearBox});
        w.scanAll(c.value);
        w.scanAll(c.value);
        EXPECT_EQ(w.window.warnings.size(), c.warnings);
        EXPECT_EQ(w.window.sounds.size(), c.warnings);
        EXPECT_EQ(w.window.flashes, c.flashes);
        EXPECT_EQ(w.frame.viewPrefs.ScopeModeSaturatedWarning, c.preferenceAfter);
    }
}

TEST(HarluneSpectrumView, FirstScanStepsRunOnce)
{
    // The Xandel converter: the first scan shows the cooler bar, starts the temperature timer at
    // 2000 ms and sends set point 0.
    CoreViewWindow w({1, 0, 0, 0, 0, 0, 0, 0}, VYK_ADC_XANDEL);
    w.scanAll(1.0f);
    EXPECT_TRUE(w.window.bars[SpectrumBar::Cooler]);
    EXPECT_EQ(w.window.timers[CHarluneSpectrumView::kTemperatureTimerId], 2000);
    EXPECT_EQ(w.driver.count("XandelSetPoint(0)"), 1);
    // The cooler state is resent at the next message, once.
    w.scanAll(1.0f);
    w.scanAll(1.0f);
    // Two fan and cooler calls across three scans: one at the first message and one resend at the
    // next, and none after.
    EXPECT_EQ(w.driver.count("XandelFan(1)"), 2); // the first message and the resend
    EXPECT_EQ(w.driver.count("XandelCooler(1)"), 2);
    // A timer tick leads to one temperature read at the next message.
    w.view->OnTimer(CHarluneSpectrumView::kTemperatureTimerId);
    w.scanAll(1.0f);
    w.scanAll(1.0f);
    EXPECT_EQ(w.driver.count("XandelTemperature(0)"), 1);
    ASSERT_FALSE(w.window.barTexts.empty());
    EXPECT_EQ(w.window.barTexts.back().control, 1580);
    EXPECT_EQ(w.window.barTexts.back().text, "-12.5");

    // A second window, Pavik converter: its plug-in probe runs once over two scans and no cooler
    // bar is shown.
    CoreViewWindow pavik({1, 0, 0, 0, 0, 0, 0, 0}, VYK_ADC_PAVIK);
    pavik.scanAll(1.0f);
    pavik.scanAll(1.0f);
    EXPECT_EQ(pavik.driver.count("PluginDetected(2)"), 1);
    EXPECT_FALSE(pavik.window.bars[SpectrumBar::Cooler]);
}

// The Pavik plug-in is probed 200 ms into the first scan's steps, on the process clock (a
// manual one here, which a sleep moves on at once); other converters do not wait.
TEST(HarluneSpectrumView, PavikPluginProbeWaitsItsMoment)
{
    using namespace std::chrono_literals;
    // A manual clock starting at 5 s; with auto-advance a sleep moves it forward at once, so the
    // 200 ms wait costs no real time.
    auto clock = std::make_shared<platform::win::ManualClock>(5s);
    clock->setAutoAdvance(true);
    platform::win::setClock(clock);
    // Restores the process clock on every exit, including an ASSERT that returns early, so later
    // tests do not run on the manual clock.
    struct Restore
    {
        ~Restore() { platform::win::setClock(nullptr); }
    } restore;

    CoreViewWindow pavik({1, 0, 0, 0, 0, 0, 0, 0}, VYK_ADC_PAVIK);
    const auto before = clock->now();
    pavik.scanAll(1.0f);
    ASSERT_EQ(pavik.driver.count("PluginDetected(2)"), 1);
    // The probe time is at least 200 ms past the clock before the scan, showing the wait happened
    // before probing.
    EXPECT_GE(pavik.driver.pluginProbedAt - before, 200ms);
    // Only the first scan waits.
    const auto afterFirst = clock->now();
    pavik.scanAll(1.0f);
    // The clock did not move, so no second wait.
    EXPECT_EQ(clock->now(), afterFirst);

    CoreViewWindow xandel({1, 0, 0, 0, 0, 0, 0, 0}, VYK_ADC_XANDEL);
    const auto xandelBefore = clock->now();
    xandel.scanAll(1.0f);
    EXPECT_EQ(clock->now(), xandelBefore);
    EXPECT_EQ(xandel.driver.count("PluginDetected(2)"), 0);
}

TEST(HarluneSpectrumView, FirstScanRestoresTheGraphScaleOrSetsScopeMode)
{
    for (int remember : {0, 1}) {
        SCOPED_TRACE(remember);
        CINIFileSupport store(nullptr, 1);
        // Stored scale X 450..550, Y -5..777, written before the window so the first scan can
        // restore it.
        store.WriteDouble("Preferences\\GraphScale", "StoredXMin", 450.0);
        store.WriteDouble("Preferences\\GraphScale", "StoredXMax", 550.0);
        store.WriteDouble("Preferences\\GraphScale", "StoredYMin", -5.0);
        store.WriteDouble("Preferences\\GraphScale", "StoredYMax", 777.0);
        CoreViewWindow w;
        w.frame.viewPrefs.RememberGraphScale = remember;
        // Absorbance is selected before any dark or reference is stored. With remember 0 the first
        // scan sets scope mode and defaults: X from 400 (pixel 0), Y max 4100. With 1 it keeps
        // absorbance and restores the stored bounds.
        w.view->OnAbsorbanceMode();
        w.scanAll(1.0f);
        EXPECT_EQ(w.chart(kXrtXMin), remember ? 450.0 : 400.0);
        EXPECT_EQ(w.chart(kXrtYMax), remember ? 777.0 : 4100.0);
        EXPECT_EQ(w.view->processingMode(), remember ? Absorbance : Scope);
    }
}

TEST(HarluneSpectrumView, CoefficientsAreReloadedOnce)
{
    CoreViewWindow w;
    w.driver.coefficients.wavelength = {500.0f, 0.2f, 0.0f, 0.0f};
    // An argument of 1 reads nothing; only 0 triggers a read, and the second 0 call finds the
    // coefficients already loaded.
    w.view->OnLoadDeviceCoefficients(1);
    EXPECT_EQ(w.driver.count("ReadCoefficients(255)"), 0);
    w.view->OnLoadDeviceCoefficients(0);
    w.view->OnLoadDeviceCoefficients(0);
    EXPECT_EQ(w.driver.count("ReadCoefficients(255)"), 1);
    EXPECT_TRUE(w.view->coefficientsLoaded());
    // From the driver's coefficients: pixel 10 is 500 + 0.2·10 = 502 nm, and the X axis runs from
    // 500 to 500 + 0.2·2047 = 909.4 nm.
    EXPECT_NEAR(w.document->spectra().wavelengths[0][10], 502.0, 1e-3);
    EXPECT_NEAR(w.chart(kXrtXMin), 500.0, 1e-3);
    EXPECT_NEAR(w.chart(kXrtXMax), 500.0 + 0.2 * 2047, 1e-2);

    CoreViewWindow failed;
    // A result of 0 still marks the coefficients loaded, but the configured ones stay: pixel 10
    // remains 400 + 0.1·10 = 401 nm.
    failed.driver.coefficientsResult = 0;
    failed.view->OnLoadDeviceCoefficients(0);
    EXPECT_TRUE(failed.view->coefficientsLoaded());
    EXPECT_NEAR(failed.document->spectra().wavelengths[0][10], 401.0, 1e-3);
}

// State 1 is frozen: a scan of 20 leaves the processed 10 in place, raises no event and clears the
// pending flag once. Toggling back to 0 starts the next scan and lets 30 through.
TEST(HarluneSpectrumView, SnapshotFreezesAndResumes)
{
    CoreViewWindow w({1, 1, 0, 0, 0, 0, 0, 0});
    w.scanAll(10.0f);
    w.view->OnSnapshot();
    EXPECT_EQ(w.view->snapshotState(), 1);
    const int cleared = w.frame.pendingCleared;
    w.scanAll(20.0f);
    EXPECT_DOUBLE_EQ(w.processed(0)[0], 10.0);
    EXPECT_EQ(w.frame.pendingCleared, cleared + 1); // once, at the highest channel
    EXPECT_EQ(w.frame.newSpectra.size(), 1u);
    w.view->OnSnapshot();
    EXPECT_EQ(w.view->snapshotState(), 0);
    EXPECT_EQ(w.frame.nextScans, 1);
    w.scanAll(30.0f);
    EXPECT_DOUBLE_EQ(w.processed(1)[0], 30.0);

    // 99 takes one more scan, then freezes.
    w.view->setSnapshotState(99);
    w.scanAll(40.0f);
    w.scanAll(50.0f);
    EXPECT_DOUBLE_EQ(w.processed(1)[0], 40.0);
    EXPECT_EQ(w.view->snapshotState(), 1);
}

// A single exposure is an exposure of the values the window holds now: a scan that began
// before they were set (or that they ended early) is returned unread, and the next scan is
// the exposure; under the long-integration trigger, where no scan comes by itself, that next
// scan is asked for.
TEST(HarluneSpectrumView, SingleExposureTakesOnlyAScanOfThePresentValues)
{
    // Each pass runs once with trigger mode 0 and once with 4; only mode 4 expects the view to
    // suspend a scan and ask for the next one.
    for (const int32_t triggerMode : {0, 4}) {
        SCOPED_TRACE(triggerMode);
        CoreViewWindow w({1, 1, 0, 0, 0, 0, 0, 0});
        w.scanAll(10.0f);
        w.view->OnSnapshot();
        w.view->record().triggerMode = triggerMode;
        w.view->OnSingleExposure();
        ASSERT_EQ(w.view->snapshotState(), 99);
        const int suspended = w.frame.suspendedScans;
        const size_t events = w.frame.newSpectra.size();
        const int cleared = w.frame.pendingCleared;
        const auto returned = [&] {
            return w.driver.count("BufferEmpty(77,0)") + w.driver.count("BufferEmpty(77,1)");
        };
        const int returnedBefore = returned();

        // The frame reports that the scan did not start from the window's present values: both
        // buffers go back unread, the state stays 99, no event is raised, and the pending flag is
        // cleared once.
        w.frame.tookCurrentValues = false;
        w.scanAll(20.0f);
        EXPECT_DOUBLE_EQ(w.processed(0)[0], 10.0);
        EXPECT_EQ(w.view->snapshotState(), 99);
        EXPECT_EQ(w.frame.newSpectra.size(), events);
        EXPECT_EQ(returned(), returnedBefore + 2);
        EXPECT_EQ(w.frame.pendingCleared, cleared + 1); // once, at the highest channel
        EXPECT_EQ(w.frame.suspendedScans, suspended + (triggerMode == 4 ? 1 : 0));

        // This scan did start from the present values, so it is processed on both channels,
        // becomes the one event, and the state drops to 1. No further suspension is expected.
        w.frame.tookCurrentValues = true;
        w.scanAll(30.0f);
        EXPECT_DOUBLE_EQ(w.processed(0)[0], 30.0);
        EXPECT_DOUBLE_EQ(w.processed(1)[0], 30.0);
        EXPECT_EQ(w.view->snapshotState(), 1);
        EXPECT_EQ(w.frame.newSpectra.size(), events + 1);
        EXPECT_EQ(w.frame.suspendedScans, suspended + (triggerMode == 4 ? 1 : 0));
    }
}

// A scan begun before a script or client asked for a new scan of the window answers nothing:
// its data is returned unread and raises no event, and its last channel's message goes on to
// the next scan (the one asked for). Asked for while the scan's message is handled (inside a
// box), the scan is processed but raises no event either.
TEST(HarluneSpectrumView, AScanGivenUpForARequestRaisesNoEvent)
{
    CoreViewWindow w({1, 1, 0, 0, 0, 0, 0, 0});
    w.scanAll(10.0f);
    ASSERT_EQ(w.frame.newSpectra.size(), 1u);
    const int earlyStarts = w.frame.earlyStarts;
    const int cleared = w.frame.pendingCleared;

    // The scan has been given up for a request: its 20s are never copied, each buffer is returned,
    // and the last channel asks for the next scan once.
    w.frame.givenUp = true;
    w.scanAll(20.0f);
    EXPECT_DOUBLE_EQ(w.processed(0)[0], 10.0);
    EXPECT_EQ(w.frame.newSpectra.size(), 1u);
    EXPECT_EQ(w.driver.count("BufferEmpty(77,0)"), 2);
    EXPECT_EQ(w.driver.count("BufferEmpty(77,1)"), 2);
    EXPECT_EQ(w.frame.earlyStarts, earlyStarts + 1); // once, at the last channel
    EXPECT_EQ(w.frame.pendingCleared, cleared + 1);

    w.frame.givenUp = false;
    // The request arrives during this scan's own handling, at the early-start call: the 30s are
    // processed, but the event is still withheld.
    w.frame.onEarlyStart = [&] { w.frame.givenUp = true; };
    w.scanAll(30.0f);
    EXPECT_DOUBLE_EQ(w.processed(0)[0], 30.0);
    EXPECT_EQ(w.frame.newSpectra.size(), 1u);

    w.frame.onEarlyStart = nullptr;
    w.frame.givenUp = false;
    w.scanAll(40.0f);
    EXPECT_EQ(w.frame.newSpectra.size(), 2u);
}

// After storing a dark of 100 and a reference of 1100, a sample of 300 gives absorbance
// log10((1100−100)/(300−100)) = log10(5). Transmission and specular both give
// (300−100)/(1100−100)·100 = 20, and scope the raw 300.
TEST(HarluneSpectrumView, StoredDarkAndReferenceGiveTheProcessedModes)
{
    struct Case
    {
        const char* name;
        unsigned command;
        double expected; // sample 300 over dark 100 and reference 1100
    };
    const Case cases[] = {
        {"absorbance", app::res::ID_MODE_ABSORBANCE, std::log10(1000.0 / 200.0)},
        {"transmission", app::res::ID_MODE_TRANSMISSION, 20.0},
        {"specular", app::res::ID_MODE_SPECULAR_REFLECTION, 20.0},
        {"scope", app::res::ID_MODE_SCOPE, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w;
        // Before dark and reference are stored, only scope may be enabled among these modes.
        EXPECT_FALSE(w.view->commandState(c.command).enabled &&
                     c.command != app::res::ID_MODE_SCOPE);
        w.scanAll(100.0f);
        w.view->OnCommand(app::res::ID_STORE_DARK);
        EXPECT_EQ(w.view->darkStored(), 1);
        w.scanAll(1100.0f);
        w.view->OnCommand(app::res::ID_STORE_REFERENCE);
        EXPECT_TRUE(w.view->commandState(c.command).enabled);
        w.view->OnCommand(c.command);
        EXPECT_EQ(w.view->commandState(c.command).checked, 1);
        w.scanAll(300.0f);
        EXPECT_NEAR(w.processed(0)[100], c.expected, 1e-9);
    }
}

TEST(HarluneSpectrumView, StoreDarkWithTheChannelDialog)
{
    CoreViewWindow w({1, 1, 0, 0, 0, 0, 0, 0});
    // Preference 1 makes storing a dark open the channel dialog. The fake's first answer stores no
    // channel, yet the view still counts the dark as stored. The second answer selects only
    // channel 1, whose dark takes the last scan's 5.0.
    w.frame.viewPrefs.StoreDarkReference = 1;
    w.scanAll(5.0f);
    w.view->OnStoreDark(); // Cancel: nothing stored, but dark counts as stored
    EXPECT_EQ(w.window.channelDialogs, 1);
    EXPECT_EQ(w.document->spectra().darkStored[0], 0u);
    EXPECT_EQ(w.view->darkStored(), 1);
    w.window.channelSelection = std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0};
    w.view->OnStoreDark();
    EXPECT_EQ(w.document->spectra().darkStored[0], 0u);
    EXPECT_EQ(w.document->spectra().darkStored[1], 1u);
    EXPECT_DOUBLE_EQ(w.document->spectra().dark[1][7], 5.0);
}

TEST(HarluneSpectrumView, RefusedCommandsChangeNothing)
{
    CoreViewWindow w;
    // The frame refuses the menu id given here, and the matching command or key must change
    // nothing: the snapshot stays 0 and Y max stays 5.
    w.frame.forbidden = app::res::mvSpecSpectrumSnapshot;
    w.view->OnCommand(app::res::ID_SNAPSHOT);
    EXPECT_EQ(w.view->snapshotState(), 0);
    w.frame.forbidden = app::res::mvSpecViewSpectrumScaleUnscale;
    XrtSetValues(w.view->chart(), {{kXrtYMax, 5.0}});
    w.view->OnKeyDown('R');
    EXPECT_EQ(w.chart(kXrtYMax), 5.0);
}

// The R key resets the scale for the current mode. Y max is 4100 for scope, 4 for absorbance or
// log10(4) on a log scale, 100 for transmission and specular, and 10 for irradiance, or 1.1 in the
// Morvel family. Y min goes to 0 and X to the full 400..604.7 nm range.
TEST(HarluneSpectrumView, UnscaleByMode)
{
    struct Case
    {
        const char* name;
        unsigned command;
        int logScale;
        std::string family;
        double yMax;
    };
    const Case cases[] = {
        {"scope", app::res::ID_MODE_SCOPE, 0, "Default", 4100.0},
        {"absorbance", app::res::ID_MODE_ABSORBANCE, 0, "Default", 4.0},
        {"absorbance log", app::res::ID_MODE_ABSORBANCE, 1, "Default", std::log10(4.0)},
        {"transmission", app::res::ID_MODE_TRANSMISSION, 0, "Default", 100.0},
        {"irradiance", app::res::ID_MODE_IRRADIANCE, 0, "Default", 10.0},
        {"irradiance Morvel", app::res::ID_MODE_IRRADIANCE, 0, "Morvel", 1.1},
        {"specular", app::res::ID_MODE_SPECULAR_REFLECTION, 0, "Default", 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w;
        w.frame.family = c.family;
        w.view->setVerticalLogScale(c.logScale);
        w.view->OnCommand(c.command);
        XrtSetValues(w.view->chart(), {{kXrtXMin, 1.0}, {kXrtYMin, 3.0}});
        w.view->OnKeyDown('R');
        EXPECT_NEAR(w.chart(kXrtYMax), c.yMax, 1e-12);
        EXPECT_EQ(w.chart(kXrtYMin), 0.0);
        EXPECT_NEAR(w.chart(kXrtXMin), 400.0, 1e-6);
        EXPECT_NEAR(w.chart(kXrtXMax), 400.0 + 0.1 * 2047, 1e-3);
    }
}

TEST(HarluneSpectrumView, PanAndZoomKeys)
{
    struct Case
    {
        const char* name;
        unsigned key;
        double xMin, xMax, yMin, yMax;
    };
    // Start: X 400..600, Y 0..1000; pan 0.1, zoom 0.25.
    const Case cases[] = {
        {"I", 'I', 400, 600, -100, 900},  {"i", 0x69, 400, 600, -100, 900},
        {"M", 'M', 400, 600, 100, 1100},  {"J", 'J', 420, 620, 0, 1000},
        {"K", 'K', 380, 580, 0, 1000},    {"U", 'U', 450, 550, 250, 750},
        {"O", 'O', 350, 650, -250, 1250}, {"other", 'Q', 400, 600, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w;
        w.view->setPanZoomSteps(0.1, 0.25);
        XrtSetValues(w.view->chart(),
                     {{kXrtXMin, 400.0}, {kXrtXMax, 600.0}, {kXrtYMin, 0.0}, {kXrtYMax, 1000.0}});
        w.view->OnKeyDown(c.key);
        EXPECT_NEAR(w.chart(kXrtXMin), c.xMin, 1e-9);
        EXPECT_NEAR(w.chart(kXrtXMax), c.xMax, 1e-9);
        EXPECT_NEAR(w.chart(kXrtYMin), c.yMin, 1e-9);
        EXPECT_NEAR(w.chart(kXrtYMax), c.yMax, 1e-9);
    }
}

TEST(HarluneSpectrumView, EndAndHomePutTheCursorAtTheEnds)
{
    struct Case
    {
        unsigned key;
        int pixel;
    };
    // Two keys put the cursor on the last pixel and two on the first.
    for (const Case& c : {Case{0x23, 2047}, Case{0x26, 2047}, Case{0x24, 0}, Case{0x28, 0}}) {
        SCOPED_TRACE(c.key);
        CoreViewWindow w;
        // Changed after creation; the cursor then lands on 511, the last of 512 pixels, not 2047.
        w.view->configuration().SetSpectrometerType(0x400); // 512 pixels
        w.view->OnKeyDown(c.key);
        EXPECT_EQ(w.view->cursorPixel(), c.pixel == 0 ? 0 : 511);
    }
}

TEST(HarluneSpectrumView, AutoscaleIgnoresPixelsAtTheLimits)
{
    CoreViewWindow w;
    w.scanAll(10.0f);
    SpectrumArray& p = w.document->spectra().processed[0];
    // Pixel 0 sits exactly on the X minimum and is left out, so its 9999 does not become Y max.
    // Pixels 50 and 60, at 405 and 406 nm, set the range to -3..70.
    p[0] = 9999.0; // 400.0 nm, at the X minimum
    p[50] = 70.0;  // 405 nm
    p[60] = -3.0;  // 406 nm
    XrtSetValues(w.view->chart(), {{kXrtXMin, 400.0}, {kXrtXMax, 420.0}});
    w.view->OnAutoscale();
    EXPECT_EQ(w.chart(kXrtYMax), 70.0);
    EXPECT_EQ(w.chart(kXrtYMin), -3.0);

    // No pixel lies between 100 and 200 nm, and the axis takes the bounds the search starts from,
    // max -100000 and min 100000.
    XrtSetValues(w.view->chart(), {{kXrtXMin, 100.0}, {kXrtXMax, 200.0}});
    w.view->OnAutoscale();
    EXPECT_EQ(w.chart(kXrtYMax), -100000.0);
    EXPECT_EQ(w.chart(kXrtYMin), 100000.0);
}

TEST(HarluneSpectrumView, SetScaleTakesTheLeadingNumbers)
{
    CoreViewWindow w;
    XrtSetValues(w.view->chart(),
                 {{kXrtXMin, 400.0}, {kXrtXMax, 600.5}, {kXrtYMin, 0.0}, {kXrtYMax, 1000.0}});
    // Each box is read up to its first non-numeric character: "350.5nm" gives 350.5, "abc" 0, "
    // -2" -2, and "1e3" 1000 in exponent form. The dialog's X max field was filled as "600.500",
    // three decimals.
    w.window.scaleAnswer = std::array<std::string, 4>{"350.5nm", "abc", " -2", "1e3"};
    w.view->OnSetScale();
    EXPECT_EQ(w.window.scaleTexts[1], "600.500");
    EXPECT_EQ(w.chart(kXrtXMin), 350.5);
    EXPECT_EQ(w.chart(kXrtXMax), 0.0);
    EXPECT_EQ(w.chart(kXrtYMin), -2.0);
    EXPECT_EQ(w.chart(kXrtYMax), 1000.0);
}

TEST(HarluneSpectrumView, TemplateViewsAreBoundedAndDroppedWhenClosed)
{
    CoreViewWindow w;
    // Fifty template views are accepted and the 51st refused; one scan sends a notice to each of
    // the fifty.
    for (uint32_t h = 1; h <= 50; ++h)
        EXPECT_TRUE(w.view->AddTemplateView(h));
    EXPECT_FALSE(w.view->AddTemplateView(51));
    w.scanAll(1.0f);
    EXPECT_EQ(w.window.notices.size(), 50u);

    CoreViewWindow closing;
    closing.view->AddTemplateView(5);
    // The window that no longer exists gets no notice and is dropped from the list during the
    // scan, leaving one view.
    closing.view->AddTemplateView(0x9000); // a window that no longer exists
    closing.scanAll(1.0f);
    EXPECT_EQ(closing.window.notices, std::vector<uint32_t>{5});
    EXPECT_EQ(closing.view->templateViewCount(), 1);
}

TEST(HarluneSpectrumView, DestroyReleasesTheChannelsAndSavesTheSettings)
{
    CoreViewWindow w({1, 0, 1, 0, 0, 0, 0, 0});
    // Set before destruction; the stored integration time is then read from the settings file.
    w.view->record().integration = 450;
    w.view->OnDestroy();
    // Destruction sends the driver a record with every channel disabled and every buffer pointer
    // null, marks the timing dirty and starts the next scan once.
    const RegistrationRecord& r = w.driver.paramSet;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(r.channelEnables[k], 0);
        EXPECT_EQ(r.channelBuffers[k], nullptr);
    }
    EXPECT_EQ(r.timingDirty, 1);
    EXPECT_EQ(w.frame.nextScans, 1);
    EXPECT_EQ(CINIFileSupport(nullptr, 1).GetInt("DefaultAcquisitionParameters", "IntegrationTime"),
              300);
    // Closing: no more script events.
    w.scanAll(1.0f);
    EXPECT_TRUE(w.frame.newSpectra.empty());
}

// The framework deletes a closing window's document before the window itself: the document
// hands its buffers back through the view first, so the driver never writes into freed
// memory, and a message still queued for the window is ignored.
TEST(HarluneSpectrumView, TheDocumentTakesItsBuffersBackBeforeItGoes)
{
    CoreViewWindow w({1, 0, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(w.driver.count("Register"), 1);
    const int nextScans = w.frame.nextScans;
    // Deleting the document alone releases the channels through the view, just as OnDestroy does,
    // and starts one next scan.
    w.document.reset();
    const RegistrationRecord& r = w.driver.paramSet;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(r.channelEnables[k], 0);
        EXPECT_EQ(r.channelBuffers[k], nullptr);
    }
    // The view started the next scan; the document did not start another.
    EXPECT_EQ(w.frame.nextScans, nextScans + 1);
    // Afterwards the view answers its handlers with 0 or false and sends nothing more; a later
    // OnDestroy adds no parameter set.
    EXPECT_EQ(w.view->OnScanReady(0), 0);
    EXPECT_EQ(w.view->OnLoadDeviceCoefficients(0), 0);
    EXPECT_FALSE(w.view->OnCommand(32816));
    const int paramSets = w.driver.count("ParamSet");
    w.view->OnDestroy(); // the window's own destruction: already done
    EXPECT_EQ(w.driver.count("ParamSet"), paramSets);
    w.view.reset();
}

TEST(HarluneSpectrumView, TheChartAreaFollowsTheWindowUnlessTheChartPlacesIt)
{
    struct Case
    {
        const char* name;
        // Read from the chart through kXrtLegendShown; with 0 the view sets the area.
        int placesItself; // chart property 0x101
        int floating;     // the display settings' floating legend
        bool follows;
    };
    for (const Case& c : {Case{"area set by the view", 0, 0, true},
                          Case{"chart's own", 1, 0, false}, Case{"floating legend", 1, 1, true}}) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w;
        // The fake legend dialog accepts and reports the floating-legend setting of each case. A
        // floating legend makes the area follow the window even when the chart places it.
        w.window.legendAnswer = [&c](XrtHandle, ChartFontSetting&, int& floating) {
            floating = c.floating;
            return true;
        };
        w.view->OnLegendConfigure();
        XrtSetValues(w.view->chart(), {{kXrtLegendShown, c.placesItself},
                                       {kXrtChartAreaWidth, 11},
                                       {kXrtChartAreaHeight, 12}});
        w.view->OnSize(640, 480);
        EXPECT_EQ(w.chart(kXrtChartAreaWidth), c.follows ? 640.0 : 11.0);
        EXPECT_EQ(w.chart(kXrtChartAreaHeight), c.follows ? 480.0 : 12.0);
        // Every case repaints the chart, whether or not the area changed.
        EXPECT_EQ(w.chart(kXrtRepaint), 1.0);
    }
}

TEST(HarluneSpectrumView, TimeNormalisationDividesTheScan)
{
    CoreViewWindow w;
    // With integration 50 ms, normalisation divides by it: Y max 4100/50 = 82 and a 1000-count
    // scan gives 1000/50 = 20. Turning it off restores 4100 and the counts axis title.
    w.view->record().integration = 50;
    w.view->OnCommand(app::res::ID_TIME_NORMALIZED_ENABLE);
    EXPECT_EQ(w.view->timeNormalization(), 1);
    EXPECT_EQ(w.chart(kXrtYMax), 4100.0 / 50.0);
    EXPECT_TRUE(w.view->commandState(app::res::ID_STORE_SAMPLE_DARK).enabled);
    w.scanAll(1000.0f);
    EXPECT_DOUBLE_EQ(w.processed(0)[3], 20.0);
    w.view->OnCommand(app::res::ID_TIME_NORMALIZED_ENABLE);
    EXPECT_EQ(w.chart(kXrtYMax), 4100.0);
    EXPECT_EQ(XrtGetValue(w.view->chart(), kXrtYAxisTitle).toText(), "Intensity (counts)");
}

TEST(HarluneSpectrumView, CreationChoosesTheStartingMode)
{
    struct Case
    {
        const char* name;
        std::string family;
        int gated;
        uint16_t spectrometerType;
        ProcessingMode mode;
        int triggerMode;
        int coolerCalls;
    };
    // The Morvel family starts in relative irradiance, and when gated also sets trigger mode 3.
    // Spectrometer types 0x400 and 0x500 make one cooler call and one fan call at creation.
    const Case cases[] = {
        {"default", "Default", 0, 0x200, Scope, 0, 0},
        {"Morvel", "Morvel", 0, 0x200, RelativeIrradiance, 0, 0},
        {"Morvel gated", "Morvel", 1, 0x200, RelativeIrradiance, 3, 0},
        {"Wessor", "Default", 0, 0x400, Scope, 0, 1},
        {"Velko", "Default", 0, 0x500, Scope, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w({1, 0, 0, 0, 0, 0, 0, 0}, 255, false);
        // Needed by hand because CoreViewWindow skipped it when create is false.
        CoreViewWindow::setDefaultConfiguration();
        w.frame.family = c.family;
        w.frame.gated = c.gated;
        w.view->configuration().SetSpectrometerType(c.spectrometerType);
        w.view->OnCreate();
        ASSERT_TRUE(w.view->Create());
        EXPECT_EQ(w.view->processingMode(), c.mode);
        EXPECT_EQ(w.view->record().triggerMode, c.triggerMode);
        EXPECT_EQ(w.driver.count("XandelCooler(1)"), c.coolerCalls);
        EXPECT_EQ(w.driver.count("XandelFan(1)"), c.coolerCalls);
    }
}

// The default dark and reference a new window of the Morvel family reads are refused when cut
// short before their count, with the reason, and the window starts without them; whole files
// are read.
TEST(HarluneSpectrumView, DefaultSpectraCutShortAreRefused)
{
    const std::filesystem::path folder = freshFolder("default-spectra");
    // Declares 3 pixels but holds two data lines and no end marker; the whole file adds the third
    // line and the end marker.
    const std::string head =
        "Harlune Version 2.0 Data File\r\n++++\r\nDate: d\r\nUser: u\r\n"
        "Spectrometer Serial Number: S\r\nSpectrometer Channel: Master\r\n"
        "Integration Time (msec): 100\r\nSpectra Averaged: 1\r\nBoxcar Smoothing: 0\r\n"
        "Correct for Electrical Dark: Disabled\r\nTime Normalized: Disabled\r\n"
        "Dual-beam Reference: Disabled\r\nReference Channel: Master\r\n"
        "Temperature: Not acquired\r\nSpectrometer Type: Istrel\r\nADC Type: NONE\r\n"
        "Number of Pixels in File: 3\r\nGraph Title: \r\n>>>>>Begin Spectral Data<<<<<\r\n"
        "400.00\t7.0\r\n400.10\t8.0\r\n";
    const std::filesystem::path cut = folder / "cut.Master.Dark";
    const std::filesystem::path whole = folder / "whole.Master.Dark";
    // Written in binary so the CRLF line ends reach the file as given.
    std::ofstream(cut, std::ios::binary) << head;
    std::ofstream(whole, std::ios::binary)
        << head << "400.20\t9.0\r\n>>>>>End Spectral Data<<<<<\r\n";
    struct Case
    {
        const char* name;
        bool reference;
        std::filesystem::path file;
        bool read;
    };
    const Case cases[] = {
        {"dark cut short", false, cut, false},
        {"reference cut short", true, cut, false},
        {"whole dark", false, whole, true},
        {"whole reference", true, whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreViewWindow w({1, 0, 0, 0, 0, 0, 0, 0}, 255, false);
        CoreViewWindow::setDefaultConfiguration();
        w.frame.family = "Morvel";
        (c.reference ? w.frame.lastReference : w.frame.lastDark) = c.file.string();
        w.view->OnCreate();
        ASSERT_TRUE(w.view->Create());
        const ChannelSpectra& spectra = w.view->document().spectra();
        const auto& stored = c.reference ? spectra.referenceStored : spectra.darkStored;
        const auto& values = c.reference ? spectra.reference : spectra.dark;
        EXPECT_EQ(stored[0], c.read ? 1 : 0);
        // A read file puts its first point's 7.0 into channel 0; a refused one leaves 0 and
        // nothing stored.
        EXPECT_EQ(values[0][0], c.read ? 7.0 : 0.0);
        std::string said;
        for (const std::string& text : w.window.messages)
            said += text + "\n";
        // The refusal message names the point count reached and the expected one, and the file
        // path; whole files produce no such message.
        EXPECT_EQ(said.find("ends after 2 of its 3 points") != std::string::npos, !c.read) << said;
        if (!c.read) {
            EXPECT_NE(said.find(c.file.string()), std::string::npos) << said;
        }
    }
}

} // namespace
