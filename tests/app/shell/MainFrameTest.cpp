#include "app/shell/MainFrame.h"

#include "ShellFakes.h"
#include "app/res/MenuVerify.h"
#include "app/shell/INIFileSupport.h"
#include "driver/include/vykdrv32.h"
#include "platform/automation/FailureReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = MainFrameWindow::ChildKind;

std::string testPath(const std::string& name)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

class FakeView : public SpectrumScanView
{
public:
    FakeView(const std::string& file, FakeConfigurationHost& host) : config(file, 0, host)
    {
        record.window = 77;
        record.integration = 50;
        record.scansToAverage = 2;
        record.boxcarHalfWidth = 1;
    }
    RegistrationRecord& registrationRecord() override { return record; }
    Hardware& hardware() override { return hw; }
    int32_t mavrinModulation() const override { return modulation; }
    int16_t strobeEnable() const override { return strobe; }
    bool timeNormalized() const override { return normalized; }
    CSpectrometerConfiguration& configuration() override { return config; }
    void setClosing() override { closing = true; }
    bool snapshotFrozen() const override { return frozen; }
    bool timeAcquisitionRunning() const override { return timeRunning; }

    RegistrationRecord record{};
    Hardware hw;
    CSpectrometerConfiguration config;
    int32_t modulation = 5;
    int16_t strobe = 1;
    bool normalized = false;
    bool closing = false;
    bool frozen = false;
    bool timeRunning = false;
};

struct FakeChild
{
    uint32_t handle;
    Kind kind;
    std::string title;
    FakeView* view;
};

class FakeWindow : public MainFrameWindow
{
public:
    std::vector<uint32_t> childWindows() override
    {
        std::vector<uint32_t> handles;
        for (const FakeChild& child : children)
            handles.push_back(child.handle);
        return handles;
    }
    Kind childKind(uint32_t frame) override { return find(frame).kind; }
    SpectrumScanView* activeSpectrumView(uint32_t frame) override
    {
        FakeChild& child = find(frame);
        if (child.kind != Kind::Spectrum)
            return nullptr;
        // While the driver's worker runs a scan the frame only looks at that scan's window.
        if (workerBusy == nullptr || *workerBusy == 0)
            scanned.push_back(child.title);
        return child.view;
    }
    // Asked of every window at a request: not a look at a window being scanned.
    bool timeAcquisitionRunning(uint32_t frame) override
    {
        const FakeChild& child = find(frame);
        return child.view != nullptr && child.view->timeRunning;
    }
    std::string windowTitle(uint32_t frame) override
    {
        if (throwOnTitle == frame)
            throw std::runtime_error("title");
        return find(frame).title;
    }
    SpectrumScanView* activeView() override
    {
        return children.empty() ? nullptr : children.front().view;
    }
    // 77 stands for any open window; a view given a handle of its own (from 100 on) has it
    // while its frame is open.
    bool isWindow(uint32_t window) override
    {
        const auto open = [&](const FakeChild& c) {
            return c.view && c.view->record.window == window;
        };
        return window == 77 ||
               (window >= 100 && std::any_of(children.begin(), children.end(), open));
    }
    void setStatusText(const std::string& text) override { status = text; }
    void showWarningBox(const std::string& text) override { warningBoxes.push_back(text); }
    void idleUpdate() override { ++idleUpdates; }
    void wakeIdle() override { ++wakes; }
    void sendSpectrumCommand(uintptr_t code, intptr_t argument) override
    {
        commands.push_back({code, argument});
    }
    void setTimer(unsigned id, unsigned ms) override { timers[id] = ms; }
    void killTimer(unsigned id) override
    {
        timers.erase(id);
        killed.push_back(id);
    }
    // A frame closed while held stays (its view is still valid) and says so.
    class FakeHold : public FrameHold
    {
    public:
        explicit FakeHold(FakeWindow& window) : m_window(window) { ++m_window.framesHeld; }
        ~FakeHold() override { --m_window.framesHeld; }
        FakeHold(const FakeHold&) = delete;
        FakeHold& operator=(const FakeHold&) = delete;
        bool closed() const override { return m_window.closedWhileHeld; }

    private:
        FakeWindow& m_window;
    };
    std::unique_ptr<FrameHold> holdFrame(uint32_t) override
    {
        return std::make_unique<FakeHold>(*this);
    }
    void postClose() override { ++closesPosted; }
    void fireTimerTick(int16_t id) override { ticks.push_back(id); }
    void fireUserMenu(int32_t id) override { userMenus.push_back(id); }

    void close(uint32_t handle)
    {
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](const FakeChild& c) { return c.handle == handle; }),
                       children.end());
    }

    std::vector<FakeChild> children;
    std::vector<std::string> scanned;
    std::string status;
    std::vector<std::string> warningBoxes;
    int idleUpdates = 0;
    int wakes = 0;
    std::vector<std::pair<uintptr_t, intptr_t>> commands;
    std::map<unsigned, unsigned> timers;
    std::vector<unsigned> killed;
    int closesPosted = 0;
    std::vector<int16_t> ticks;
    std::vector<int32_t> userMenus;
    uint32_t throwOnTitle = 0;
    const int32_t* workerBusy = nullptr;
    int framesHeld = 0;
    bool closedWhileHeld = false;

private:
    FakeChild& find(uint32_t frame)
    {
        for (FakeChild& child : children)
            if (child.handle == frame)
                return child;
        throw std::logic_error("a closed frame was touched");
    }
};

class FakeScript : public ScriptHost
{
public:
    bool definesVerifyMenu() override { return defines; }
    std::optional<int32_t> callVerifyMenu(int32_t id) override
    {
        asked.push_back(id);
        if (throws)
            throw std::runtime_error("script failed");
        if (reenter && frame)
            nested = frame->VerifyCommand(id + 1);
        return answer;
    }
    void reportError(const std::string& what) override { errors.push_back(what); }
    bool isRunning() override { return running; }
    void stop() override { running = false; }

    bool defines = true;
    bool throws = false;
    bool reenter = false;
    bool running = false;
    std::optional<int32_t> answer = 1;
    std::vector<int32_t> asked;
    std::vector<std::string> errors;
    CMainFrame* frame = nullptr;
    int32_t nested = -1;
};

class MainFrameTest : public ::testing::Test
{
protected:
    FakeView& addSpectrum(uint32_t handle, const std::string& title)
    {
        views.push_back(std::make_unique<FakeView>(testPath(title + ".spec"), host));
        // The views run the driver's present configuration unless a case changes it.
        FakeView& view = *views.back();
        view.hw.adcType = 255;
        // Only the calls the frame makes after this are of interest.
        driver().calls.clear();
        window.children.push_back({handle, Kind::Spectrum, title, &view});
        return view;
    }
    void addOther(uint32_t handle, Kind kind, const std::string& title)
    {
        window.children.push_back({handle, kind, title, nullptr});
    }
    RecordingDriver& driver() { return host.recorder; }
    // Lets the frame's watch run for up to ms of the scan's time, or until done() holds: each
    // tick of the watch comes after the time it was armed with. Answers the time that passed.
    long watchFor(CMainFrame& f, long ms, const std::function<bool()>& done)
    {
        long passed = 0;
        while (passed < ms && !done()) {
            const auto armed = window.timers.find(CMainFrame::kScanWatchTimer);
            if (armed == window.timers.end())
                break;
            passed += static_cast<long>(armed->second);
            f.OnTimer(CMainFrame::kScanWatchTimer);
        }
        return passed;
    }

    FakeConfigurationHost host;
    FakeWindow window;
    std::vector<std::unique_ptr<FakeView>> views;
    CMainFrame frame{window, host.recorder, 0x4000};

    void SetUp() override
    {
        window.workerBusy = &driver().acquisitionActive;
        driver().adcType = 255;
        frame.initDriverCache();
        driver().calls.clear();
    }
};

TEST_F(MainFrameTest, RoundRobinServesSpectrumWindowsInZOrderAndPassesOthers)
{
    addSpectrum(1, "A");
    addOther(2, Kind::Grid, "Grid1");
    addSpectrum(3, "B");
    addOther(4, Kind::Other, "owned");
    addSpectrum(5, "C");
    for (int i = 0; i < 4; ++i) {
        frame.StartNextScan();
        frame.scanMessageHandled();
    }
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B", "C", "A"}));
    EXPECT_EQ(frame.CountMDIChildren(), 3); // B, grid, C after A; owned window not counted
}

TEST_F(MainFrameTest, WindowClosedMidPassIsSkippedSafely)
{
    addSpectrum(1, "A").record.window = 101;
    addSpectrum(2, "B");
    addSpectrum(3, "C");
    frame.StartNextScan(); // A
    window.close(1);       // the remembered frame goes, with A's messages
    frame.StartNextScan();
    frame.scanMessageHandled(); // B's
    window.close(3);
    frame.StartNextScan();
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B", "B"}));
}

// All windows share one registration: a start while the driver still runs the previous scan
// would re-point the record under it, so the start waits on the retry timer.
TEST_F(MainFrameTest, StartWaitsWhileTheDriverStillRunsTheLastScan)
{
    addSpectrum(1, "A");
    addSpectrum(2, "B");
    frame.StartNextScan(); // A
    driver().acquisitionActive = 1;
    frame.StartNextScan(); // a direct start (snapshot resume, Kick Start) during A's scan
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(frame.scanPending());
    ASSERT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 1u);

    frame.OnTimer(CMainFrame::kScanRetryTimer); // still running: keeps waiting
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A"}));
    EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 1u);

    // The worker is done, but A's message has not been handled: its data still sits in the
    // buffers B's scan would fill.
    driver().acquisitionActive = 0;
    frame.OnTimer(CMainFrame::kScanRetryTimer);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A"}));
    EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 1u);

    frame.scanMessageHandled(); // A's
    frame.OnTimer(CMainFrame::kScanRetryTimer);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 0u);

    // Taken by a start in between (the last channel's message): the timer starts nothing more.
    driver().acquisitionActive = 1;
    frame.StartNextScan();
    driver().acquisitionActive = 0;
    frame.scanMessageHandled();
    EXPECT_TRUE(frame.onIdle(1) == false);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B", "A"}));
    frame.OnTimer(CMainFrame::kScanRetryTimer);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 0u);
}

// The next scan may start from the last one's message once its data is copied out, when
// nothing waits to change it; otherwise nothing changes and the idle hook starts it as before.
TEST_F(MainFrameTest, EarlyStartTakesTheNextWindowOnlyWhenNothingWaitsOnIt)
{
    addSpectrum(1, "A");
    addOther(2, Kind::Grid, "Grid1");
    addSpectrum(3, "B");
    FakeScript script;
    struct Case
    {
        const char* name;
        bool pending;
        int32_t halted;
        uint32_t singleThread;
        bool scriptRuns;
        int32_t workerBusy;
        bool started;
    };
    const Case cases[] = {
        {"free", true, 0, 0, false, 0, true},
        // Two channels: the first one's message has cleared the flag.
        {"flag cleared by an earlier channel", false, 0, 0, false, 0, true},
        {"halted", true, 1, 0, false, 0, false},
        {"single-threaded scans", true, 0, 1, false, 0, false},
        {"a script runs", true, 0, 0, true, 0, false},
        {"the worker still runs the scan", true, 0, 0, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.SetAcquisitionSuspended(0);
        frame.scanMessageHandled();
        while (frame.GetNextMDIChild() != 0) {
        }
        frame.StartNextScan(); // A's scan, whose message is being handled
        ASSERT_EQ(window.scanned.back(), "A");
        if (!c.pending)
            frame.scanMessageHandled();
        if (c.halted != 0)
            frame.SetAcquisitionSuspended(c.halted);
        frame.setSingleThread(c.singleThread);
        script.running = c.scriptRuns;
        frame.setScriptHost(&script);
        driver().acquisitionActive = c.workerBusy;
        window.scanned.clear();
        EXPECT_EQ(frame.StartNextScanEarly(), c.started);
        EXPECT_EQ(window.scanned,
                  c.started ? std::vector<std::string>{"B"} : std::vector<std::string>{});
        EXPECT_EQ(frame.scanPending(), c.pending || c.started);
        frame.setScriptHost(nullptr);
        frame.setSingleThread(0);
        driver().acquisitionActive = 0;
        // Started early, B is the outstanding scan; otherwise the walk has not moved and
        // the idle hook starts B.
        if (!c.started && c.pending && c.halted == 0) {
            frame.scanMessageHandled();
            frame.onIdle(1);
            EXPECT_EQ(window.scanned, std::vector<std::string>{"B"});
        }
    }
}

// A start asked while the driver still runs a window's scan hands that window's changed
// values to the driver at once (the driver ends an exposure whose time no longer holds); the
// same values are never sent twice, and another window's changes wait for its own scan.
TEST_F(MainFrameTest, StartDuringAScanHandsTheScanningWindowsNewValuesToTheDriver)
{
    FakeView& a = addSpectrum(1, "A");
    FakeView& b = addSpectrum(2, "B");
    a.record.integration = 60000;
    frame.StartNextScan(); // A
    driver().acquisitionActive = 1;
    const auto paramSets = [&] {
        return std::count(driver().calls.begin(), driver().calls.end(), "ParamSet");
    };
    const long sent = paramSets();

    frame.StartNextScan(); // nothing changed: the running scan is left alone
    EXPECT_EQ(paramSets(), sent);

    b.record.integration = 100; // not the running scan's window
    frame.StartNextScan();
    EXPECT_EQ(paramSets(), sent);

    a.record.integration = 100; // an emergency reset of A
    a.record.scansToAverage = 1;
    frame.StartNextScan();
    EXPECT_EQ(paramSets(), sent + 1);
    EXPECT_EQ(window.status,
              "Now acquiring data for A | Integration Time: 100 msec | Averages: 1 | Boxcar 1");
    frame.OnTimer(CMainFrame::kScanRetryTimer); // still running: nothing is sent again
    EXPECT_EQ(paramSets(), sent + 1);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A"}));

    driver().acquisitionActive = 0;
    frame.scanMessageHandled(); // A's, ended early
    frame.OnTimer(CMainFrame::kScanRetryTimer);
    EXPECT_EQ(window.scanned, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(paramSets(), sent + 2);
}

// A start asked during a scan (Apply, a value typed in a bar) waits for the worker and then
// for the scan's message at its window: a message of an earlier scan handled while the next
// one runs would clear the next one's pending flag, and the next one's message would then
// start nothing while a modal loop keeps the idle hook from running. The wait ends with the
// message, and never waits for ever on a scan whose message does not come.
TEST_F(MainFrameTest, AStartWaitsForTheLastScansMessageButNeverForEver)
{
    using Road = std::function<void(CMainFrame&)>;
    const auto tick = [](CMainFrame& f) { f.OnTimer(CMainFrame::kScanRetryTimer); };
    const struct
    {
        const char* name;
        Road road;
    } cases[] = {
        {"the last channel's message starts it", [](CMainFrame& f) { f.StartNextScanEarly(); }},
        {"a message, then the timer",
         [&](CMainFrame& f) {
             f.scanMessageHandled();
             tick(f);
         }},
        {"the scan's window closed",
         [&](CMainFrame& f) {
             window.close(1);
             tick(f);
         }},
        {"the message never comes",
         [&](CMainFrame& f) {
             // The first tick was the one before: one short of the bound, it still waits.
             for (int i = 2; i < CMainFrame::kLostScanTicks; ++i)
                 tick(f);
             EXPECT_TRUE(window.scanned.empty());
             tick(f);
         }},
        {"Kick Start", [](CMainFrame& f) { f.OnKickStart(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        window.timers.clear();
        views.clear();
        addSpectrum(1, "A").record.window = 101;
        addSpectrum(2, "B").record.window = 102;
        addSpectrum(3, "C").record.window = 103;
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        f.StartNextScan(); // A
        driver().acquisitionActive = 1;
        f.StartNextScan(); // Apply during A's scan
        driver().acquisitionActive = 0;
        window.scanned.clear();
        tick(f); // the worker is done before A's message is handled
        EXPECT_TRUE(window.scanned.empty());
        EXPECT_TRUE(f.scanMessagesOwed());

        c.road(f);
        EXPECT_EQ(window.scanned, (std::vector<std::string>{"B"}));
        EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 0u);
        EXPECT_TRUE(f.scanPending());
        EXPECT_TRUE(f.scanMessagesOwed());

        // B's message goes on to C without the idle hook, and nothing else starts.
        EXPECT_TRUE(f.StartNextScanEarly());
        tick(f);
        EXPECT_EQ(window.scanned, (std::vector<std::string>{"B", "C"}));
        EXPECT_TRUE(f.scanPending());
    }
    window.children.clear();
}

// A single exposure must be a scan taken with the window's present values: the frame tells
// whether the scan handed over last ran wholly with them.
TEST_F(MainFrameTest, TellsWhetherTheLastScanRanWithTheRecordsPresentValues)
{
    FakeView& a = addSpectrum(1, "A");
    frame.StartNextScan();
    EXPECT_TRUE(frame.lastScanTookValues(a.record));
    const struct
    {
        const char* name;
        std::function<void(RegistrationRecord&)> change;
    } changes[] = {
        {"integration", [](RegistrationRecord& r) { r.integration = 1500; }},
        {"averages", [](RegistrationRecord& r) { r.scansToAverage = 9; }},
        {"microseconds", [](RegistrationRecord& r) { r.microsecondIntegrationTime = 7; }},
        {"another window", [](RegistrationRecord& r) { r.window = 78; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        RegistrationRecord changed = a.record;
        c.change(changed);
        EXPECT_FALSE(frame.lastScanTookValues(changed));
    }

    // A new time handed to the running scan ends its exposure early: not a scan of that time.
    a.record.integration = 1500;
    driver().acquisitionActive = 1;
    frame.StartNextScan();
    EXPECT_FALSE(frame.lastScanTookValues(a.record));
    driver().acquisitionActive = 0;
    ASSERT_TRUE(frame.StartNextScanEarly()); // its message starts the next scan, at 1500
    EXPECT_TRUE(frame.lastScanTookValues(a.record));
}

TEST_F(MainFrameTest, HaltingDropsAWaitingStart)
{
    addSpectrum(1, "A");
    driver().acquisitionActive = 1;
    frame.StartNextScan();
    frame.SetAcquisitionSuspended(2);
    driver().acquisitionActive = 0;
    frame.OnTimer(CMainFrame::kScanRetryTimer);
    EXPECT_TRUE(window.scanned.empty());
    EXPECT_EQ(window.timers.count(CMainFrame::kScanRetryTimer), 0u);
}

TEST_F(MainFrameTest, NoSpectrumWindowEndsAfterOnePassWithNothingPending)
{
    for (bool withGrid : {false, true}) {
        SCOPED_TRACE(withGrid ? "grid open" : "nothing open");
        window.children.clear();
        if (withGrid)
            addOther(9, Kind::Grid, "Grid1");
        frame.StartNextScan();
        EXPECT_FALSE(frame.scanPending());
        EXPECT_FALSE(frame.onIdle(0));
        EXPECT_TRUE(window.scanned.empty());
    }
}

TEST_F(MainFrameTest, IdleStartsAScanOnlyWhenNothingIsPendingAndNeverAsksForMore)
{
    addSpectrum(1, "A");
    struct Case
    {
        const char* name;
        int documents;
        int32_t halted;
        bool pendingBefore;
        size_t scans;
    };
    const Case cases[] = {
        {"runs", 1, 0, false, 1},
        {"no spectrum document", 0, 0, false, 0},
        {"halted", 1, 2, false, 0},
        {"scan outstanding", 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.scanned.clear();
        frame.scanMessageHandled();
        if (c.pendingBefore)
            frame.StartNextScan();
        window.scanned.clear();
        frame.SetAcquisitionSuspended(c.halted);
        frame.scanMessageHandled();
        if (c.pendingBefore)
            frame.StartNextScan();
        window.scanned.clear();
        EXPECT_FALSE(frame.onIdle(c.documents));
        EXPECT_EQ(window.scanned.size(), c.scans);
    }
}

TEST_F(MainFrameTest, ClearingThePendingFlagWakesIdleOnceWithoutStartingAScan)
{
    addSpectrum(1, "A");
    frame.onIdle(1);
    ASSERT_TRUE(frame.scanPending());
    const int wakes = window.wakes;
    frame.scanMessageHandled(); // first channel message
    frame.scanMessageHandled(); // a second channel of the same scan
    EXPECT_EQ(window.wakes, wakes + 1);
    EXPECT_EQ(window.scanned.size(), 1u);
}

TEST_F(MainFrameTest, HaltOneScanAndResume)
{
    addSpectrum(1, "A");
    frame.SetAcquisitionSuspended(2);
    frame.scanMessageHandled();
    window.scanned.clear();
    driver().calls.clear();
    frame.onIdle(1);
    EXPECT_TRUE(window.scanned.empty());

    frame.SuspendAndStartNextScan();
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 2);
    EXPECT_EQ(std::count(driver().calls.begin(), driver().calls.end(), "SingleScan_Thread(16384)"),
              1);
    frame.scanMessageHandled();
    frame.onIdle(1);
    EXPECT_EQ(std::count(driver().calls.begin(), driver().calls.end(), "SingleScan_Thread(16384)"),
              1);

    const int wakes = window.wakes;
    frame.SetAcquisitionSuspended(0);
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
    EXPECT_EQ(std::count(driver().calls.begin(), driver().calls.end(), "SingleScan_Thread(16384)"),
              2);
    EXPECT_GT(window.wakes, wakes);
}

TEST_F(MainFrameTest, FailedScanLeavesPendingUntilKickStart)
{
    addSpectrum(1, "A");
    frame.onIdle(1);
    // No channel message arrives: idle stays quiet.
    frame.onIdle(1);
    frame.onIdle(1);
    EXPECT_EQ(window.scanned.size(), 1u);
    EXPECT_TRUE(frame.scanPending());
    frame.OnKickStart();
    EXPECT_EQ(window.scanned.size(), 2u);
}

// A scan that has not come back within what it can take (its time times its averages times
// its channels, plus the driver's margin) is taken back: its window says why in the status
// line instead of "Now acquiring data", the walk goes on, and a late message of it answers
// nothing.
TEST_F(MainFrameTest, AScanThatNeverComesBackIsTakenBackAndItsWindowSaysWhy)
{
    addSpectrum(1, "A").record.window = 101; // 50 ms, 2 averages, 1 channel
    addSpectrum(2, "B").record.window = 102;
    frame.StartNextScan();
    ASSERT_EQ(frame.scansStarted(), 1u);
    EXPECT_EQ(window.timers.count(CMainFrame::kScanWatchTimer), 1u);
    EXPECT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;
    // Taken back when its bound has passed, not before.
    const long bound = 50 * 2 + CMainFrame::kDriverScanMarginMs;
    EXPECT_EQ(watchFor(frame, 10 * bound, [&] { return frame.scansStarted() != 1u; }), bound);
    EXPECT_EQ(frame.scansStarted(), 2u);
    EXPECT_NE(frame.scanProblem(101).find("No data from the spectrometer for A"),
              std::string::npos);
    EXPECT_EQ(window.status.rfind("Now acquiring data for B", 0), 0u) << window.status;

    // A's message comes late: it answers nothing, B's scan is still owed.
    EXPECT_FALSE(frame.StartNextScanEarly(101));
    frame.scanMessageHandled(101);
    EXPECT_TRUE(frame.scanPending());
    EXPECT_TRUE(frame.scanMessagesOwed());

    // B's message goes on to A, whose status says why it has no data.
    EXPECT_TRUE(frame.StartNextScanEarly(102));
    EXPECT_EQ(frame.scansStarted(), 3u);
    EXPECT_EQ(window.status, frame.scanProblem(101));
    // A scan of A that comes back ends the reason.
    EXPECT_TRUE(frame.StartNextScanEarly(101));
    EXPECT_TRUE(frame.scanProblem(101).empty());
}

// A window whose scan message is being handled inside a box's loop (a question, AutoRun, the
// saturation warning, Configure Hardware) holds no other window: its scan counts as come, the
// watch hands the next scan to the others, and it is passed over until its handling ends. Its
// own outermost handling may start its next scan; a handling nested inside it may not.
TEST_F(MainFrameTest, AWindowHandlingItsScanInsideABoxIsPassedOverWhileTheOthersScan)
{
    addSpectrum(1, "A").record.window = 101;
    addSpectrum(2, "B").record.window = 102;
    frame.StartNextScan();         // A
    frame.scanHandling(101, true); // A's message shows a box
    frame.OnTimer(CMainFrame::kScanWatchTimer);
    EXPECT_EQ(frame.scansStarted(), 2u);
    EXPECT_EQ(window.status.rfind("Now acquiring data for B", 0), 0u) << window.status;
    // B's message, inside A's box: A is passed over, B scans again.
    EXPECT_TRUE(frame.StartNextScanEarly(102));
    EXPECT_EQ(frame.scansStarted(), 3u);
    EXPECT_EQ(window.status.rfind("Now acquiring data for B", 0), 0u) << window.status;
    // A's handling ends: its own calls answer nothing, B's scan is still owed.
    EXPECT_FALSE(frame.StartNextScanEarly(101));
    frame.scanMessageHandled(101);
    frame.scanHandling(101, false);
    EXPECT_TRUE(frame.scanMessagesOwed());
    EXPECT_TRUE(frame.StartNextScanEarly(102));
    EXPECT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;

    // A alone: its outermost handling starts its next scan, a nested one does not.
    window.close(2);
    frame.scanHandling(101, true);
    EXPECT_TRUE(frame.StartNextScanEarly(101));
    frame.scanHandling(101, true);
    EXPECT_FALSE(frame.StartNextScanEarly(101));
    frame.scanHandling(101, false);
    frame.scanHandling(101, false);
}

// A start that is due while the idle hook cannot run (a box's or dialog's loop, a script that
// holds the early start) comes from the watch timer; halted, the watch rests.
TEST_F(MainFrameTest, AStartDueInsideABoxComesFromTheWatch)
{
    FakeScript script;
    CMainFrame f{window, driver(), 0x4000, &script};
    f.initDriverCache();
    addSpectrum(1, "A").record.window = 101;
    f.StartNextScan();
    script.running = true;
    EXPECT_FALSE(f.StartNextScanEarly(101)); // a script runs: no early start
    f.scanMessageHandled(101);
    EXPECT_FALSE(f.scanPending());
    EXPECT_EQ(f.scansStarted(), 1u);
    f.OnTimer(CMainFrame::kScanWatchTimer);
    EXPECT_EQ(f.scansStarted(), 2u);

    f.SetAcquisitionSuspended(2);
    f.scanMessageHandled(101);
    f.OnTimer(CMainFrame::kScanWatchTimer);
    EXPECT_EQ(f.scansStarted(), 2u);
    EXPECT_EQ(window.timers.count(CMainFrame::kScanWatchTimer), 0u);
}

// A failed, overrun or aborted scan is told in the status line, and acquisition waits for
// Kick Start as the user was told; the watch does not take over.
TEST_F(MainFrameTest, AFailedScanSaysWhyAndWaitsForKickStart)
{
    const struct
    {
        unsigned message;
        uint16_t adc;
        const char* says;
    } cases[] = {
        {VYK_MSG_TIMEOUT, 255, "did not answer in time"},
        {VYK_MSG_OVERRUN, 255, "was overrun"},
        {VYK_MSG_ABORTED, 255, "was aborted"},
        // The serial converter reports a scan it got no answer for as aborted.
        {VYK_MSG_ABORTED, VYK_ADC_SERIAL, "the spectrometer did not answer."},
        {VYK_MSG_ABORTED, 3, "the spectrometer did not answer."},
    };
    FakeView& a = addSpectrum(1, "A");
    a.record.window = 101;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // The driver runs the type the window's configuration pushed.
        a.config.SetADCType(c.adc);
        a.hw.adcType = c.adc;
        frame.OnKickStart();
        const uint64_t started = frame.scansStarted();
        frame.scanFailed(101, c.message);
        EXPECT_NE(window.status.find("The scan for A failed"), std::string::npos);
        EXPECT_NE(window.status.find(c.says), std::string::npos) << window.status;
        for (int i = 0; i < 200; ++i)
            frame.OnTimer(CMainFrame::kScanWatchTimer);
        frame.onIdle(1);
        EXPECT_EQ(frame.scansStarted(), started);
        EXPECT_TRUE(frame.scanPending());
    }
    frame.OnKickStart();
    EXPECT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;
}

// The status line says what acquisition does in every state, and a scan's bound is computed in
// the unit its window uses: milliseconds, microseconds, and on an Ulmar converter thousandths
// of a second (shown as seconds). Each window asks 2 averages of one channel.
TEST_F(MainFrameTest, TheStatusLineSaysWhatAcquisitionDoesInEveryState)
{
    enum class State
    {
        Scanning,
        PastItsBound,
        WaitingForATrigger,
        HaltedAfterItsScan,
        OneScanThenHalted,
        FailedWaitsForKickStart,
        FailedWhileHalted,
    };
    struct Case
    {
        const char* name;
        State state;
        uint16_t adc;
        int32_t microsecond;
        int32_t time; // in the window's unit
        int32_t trigger;
        long boundMs; // when the status changes (0: it does not)
        const char* says;
    };
    const Case cases[] = {
        {"ms, scanning", State::Scanning, 255, 0, 100, 0, 0,
         "Now acquiring data for W | Integration Time: 100 msec | Averages: 2 | Boxcar 1"},
        {"us, scanning", State::Scanning, 255, 1, 1500000, 0, 0,
         "Now acquiring data for W | Integration Time: 1500000 usec | Averages: 2 | Boxcar 1"},
        {"Ulmar, scanning", State::Scanning, 14, 1, 60000, 0, 0,
         "Now acquiring data for W | Integration Time: 60 sec | Averages: 2 | Boxcar 1"},
        {"ms, past its bound", State::PastItsBound, 255, 0, 100, 0, 100 * 2 + 4000,
         "No data from the spectrometer for W: its scan did not come back within 4200 msec."},
        {"us, past its bound", State::PastItsBound, 255, 1, 1500000, 0, 1500 * 2 + 4000,
         "No data from the spectrometer for W: its scan did not come back within 7000 msec."},
        {"Ulmar, past its bound", State::PastItsBound, 14, 1, 60000, 0, 60000 * 2 + 4000,
         "No data from the spectrometer for W: its scan did not come back within 124000 msec."},
        {"ms, waiting for a trigger", State::WaitingForATrigger, 255, 0, 100, 3, 4200,
         "Waiting for a trigger for W: its scan has not come back within 4200 msec."},
        {"Ulmar, waiting for a trigger", State::WaitingForATrigger, 14, 1, 60000, 1, 124000,
         "Waiting for a trigger for W: its scan has not come back within 124000 msec."},
        {"ms, halted", State::HaltedAfterItsScan, 255, 0, 100, 0, 0, "Acquisition is halted."},
        {"Ulmar, halted", State::HaltedAfterItsScan, 14, 1, 60000, 0, 0, "Acquisition is halted."},
        {"us, one scan then halted", State::OneScanThenHalted, 255, 1, 1500000, 0, 0,
         "Acquisition is halted."},
        {"ms, failed", State::FailedWaitsForKickStart, 255, 0, 100, 0, 0,
         "The scan for W failed: the spectrometer was aborted. Use Kick Start to acquire data "
         "again."},
        {"Ulmar, failed while halted", State::FailedWhileHalted, 14, 1, 60000, 0, 0,
         "The scan for W failed: the spectrometer was aborted. Acquisition is halted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        window.timers.clear();
        views.clear();
        FakeView& view = addSpectrum(1, "W");
        view.record.window = 101;
        view.record.microsecondFlag = c.microsecond;
        view.record.integration = c.microsecond == 1 ? 100 : c.time;
        view.record.microsecondIntegrationTime = c.time;
        view.record.triggerMode = c.trigger;
        view.config.SetADCType(c.adc);
        view.hw.adcType = 255;
        driver().integrationTime = c.time;
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        if (c.state == State::OneScanThenHalted)
            f.SuspendAndStartNextScan();
        else
            f.StartNextScan();
        ASSERT_EQ(f.scansStarted(), 1u);
        const std::string scanning = window.status;
        EXPECT_EQ(scanning.rfind("Now acquiring data for W", 0), 0u) << scanning;
        switch (c.state) {
        case State::Scanning:
            break;
        case State::PastItsBound:
        case State::WaitingForATrigger: {
            // The status changes when the bound has passed, not before.
            const long passed =
                watchFor(f, 3 * c.boundMs + 1000, [&] { return window.status != scanning; });
            EXPECT_EQ(passed, c.boundMs);
            // A triggered scan is waited for; another is taken back and the walk goes on.
            EXPECT_EQ(f.scansStarted(), c.state == State::PastItsBound ? 2u : 1u);
            break;
        }
        case State::HaltedAfterItsScan:
            f.SetAcquisitionSuspended(2);
            EXPECT_EQ(window.status, scanning); // its scan still runs
            f.scanMessageHandled(101);
            break;
        case State::OneScanThenHalted:
            f.scanMessageHandled(101);
            break;
        case State::FailedWaitsForKickStart:
            f.scanFailed(101, VYK_MSG_ABORTED);
            break;
        case State::FailedWhileHalted:
            f.SetAcquisitionSuspended(2);
            f.scanFailed(101, VYK_MSG_ABORTED);
            break;
        }
        EXPECT_EQ(window.status.rfind(c.says, 0), 0u) << window.status;
    }
    window.children.clear();
}

// While scans come back, no timer of the watch is due: the only one armed waits for what the
// outstanding scan may take, armed again for each scan with that scan's bound.
TEST_F(MainFrameTest, WhileScansComeBackTheWatchWaitsForTheScansBound)
{
    addSpectrum(1, "A").record.window = 101; // 50 ms x 2
    FakeView& b = addSpectrum(2, "B");
    b.record.window = 102;
    b.record.integration = 300;
    b.record.scansToAverage = 1;
    const auto dueTimers = [&](long boundMs) {
        std::vector<unsigned> due;
        for (const auto& [id, ms] : window.timers)
            if (static_cast<long>(ms) < boundMs)
                due.push_back(id);
        return due;
    };
    frame.StartNextScan(); // A
    for (int i = 0; i < 6; ++i) {
        const bool a = i % 2 == 0;
        SCOPED_TRACE(i);
        const uint32_t scanning = a ? 101 : 102;
        const long bound = (a ? 50 * 2 : 300) + CMainFrame::kDriverScanMarginMs;
        ASSERT_EQ(window.timers.count(CMainFrame::kScanWatchTimer), 1u);
        EXPECT_EQ(static_cast<long>(window.timers[CMainFrame::kScanWatchTimer]), bound);
        EXPECT_TRUE(dueTimers(bound).empty());
        // The scan's message, whose handling starts the next scan.
        frame.scanHandling(scanning, true);
        ASSERT_TRUE(frame.StartNextScanEarly(scanning));
        frame.scanHandling(scanning, false);
        EXPECT_TRUE(dueTimers(CMainFrame::kDriverScanMarginMs).empty());
    }
    // Halted, once the last scan is answered nothing of the watch stays armed.
    frame.SetAcquisitionSuspended(2);
    frame.scanMessageHandled(101);
    EXPECT_EQ(window.timers.count(CMainFrame::kScanWatchTimer), 0u);
    EXPECT_TRUE(dueTimers(0x7FFFFFFF).empty());
}

// A scan asked for a window begins after the request: while the driver still runs a scan
// (of that window or another), nothing is handed over under it; the scan's own message hands
// the requested one over, and acquisition is halted after it.
TEST_F(MainFrameTest, ARequestedScanBeginsAfterTheScanUnderWay)
{
    for (const char* running : {"A", "B"}) {
        SCOPED_TRACE(std::string("under way: ") + running);
        window.children.clear();
        views.clear();
        addSpectrum(1, "A").record.window = 101;
        addSpectrum(2, "B").record.window = 102;
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        f.StartNextScan(); // A
        if (std::string(running) == "B") {
            ASSERT_TRUE(f.StartNextScanEarly(101));
        }
        const uint32_t runningWindow = std::string(running) == "A" ? 101 : 102;
        const uint64_t before = f.scansStarted();
        driver().calls.clear();
        driver().acquisitionActive = 1;
        EXPECT_TRUE(f.StartScanForWindow("A"));
        EXPECT_EQ(f.scansStarted(), before);
        EXPECT_EQ(std::count(driver().calls.begin(), driver().calls.end(), "ParamSet"), 0);
        EXPECT_EQ(
            std::count(driver().calls.begin(), driver().calls.end(), "SingleScan_Thread(16384)"),
            0);
        // The scan under way ends: its message hands the requested scan over, and no other.
        driver().acquisitionActive = 0;
        f.scanHandling(runningWindow, true);
        EXPECT_TRUE(f.StartNextScanEarly(runningWindow));
        f.scanHandling(runningWindow, false);
        EXPECT_EQ(f.scansStarted(), before + 1);
        EXPECT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;
        EXPECT_EQ(f.GetAcquisitionSuspended(), 2);
        // Its message answers it; nothing more starts.
        f.scanHandling(101, true);
        EXPECT_FALSE(f.StartNextScanEarly(101));
        f.scanMessageHandled(101);
        f.scanHandling(101, false);
        f.onIdle(2);
        f.OnTimer(CMainFrame::kScanWatchTimer);
        EXPECT_EQ(f.scansStarted(), before + 1);
        EXPECT_EQ(window.status, "Acquisition is halted. Use Kick Start to resume acquisition.");
    }
    window.children.clear();
}

// A request the window cannot take at once (it is handling its own scan, as a script's
// NewSpectraReady handler asks from inside it) is queued: the next start is the requested
// one, whatever road starts it, and no other window's scan takes its place.
TEST_F(MainFrameTest, AQueuedRequestIsTheNextScanWhateverStartsIt)
{
    using Road = std::function<void(CMainFrame&)>;
    const struct
    {
        const char* name;
        Road road;
    } roads[] = {
        {"the idle hook", [](CMainFrame& f) { f.onIdle(2); }},
        {"Kick Start", [](CMainFrame& f) { f.OnKickStart(); }},
        {"a window's restart", [](CMainFrame& f) { f.StartNextScan(); }},
        {"the watch", [](CMainFrame& f) { f.OnTimer(CMainFrame::kScanWatchTimer); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        window.children.clear();
        views.clear();
        addSpectrum(1, "A").record.window = 101;
        addSpectrum(2, "B").record.window = 102;
        FakeScript script;
        script.defines = false;
        script.running = true;
        CMainFrame f{window, driver(), 0x4000, &script};
        f.initDriverCache();
        f.StartNextScan(); // A
        // A's message: a script runs, so its handling clears the flag and fires the event,
        // whose handler asks for A's next scan.
        f.scanHandling(101, true);
        EXPECT_FALSE(f.StartNextScanEarly(101));
        f.scanMessageHandled(101);
        EXPECT_TRUE(f.StartScanForWindow("A"));
        EXPECT_EQ(f.scansStarted(), 1u);
        f.scanHandling(101, false);
        window.status.clear();
        road.road(f);
        EXPECT_EQ(f.scansStarted(), 2u);
        EXPECT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;
        // Kick Start is the user's way out of the halt: acquisition goes on after the scan.
        EXPECT_EQ(f.GetAcquisitionSuspended(), std::string(road.name) == "Kick Start" ? 0 : 2);
    }
    window.children.clear();
}

// A request that cannot be served answers False and changes nothing: acquisition goes on as
// it was, and no other window's scan becomes the one scan.
TEST_F(MainFrameTest, ARefusedRequestChangesNothing)
{
    window.children.push_back({1, Kind::Spectrum, "Being made", nullptr});
    addSpectrum(2, "B").record.window = 102;
    frame.StartNextScan(); // B
    ASSERT_EQ(frame.scansStarted(), 1u);
    for (const char* name : {"Being made", "Nowhere"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(frame.StartScanForWindow(name));
        EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frame.StartNextScanEarly(102));
    EXPECT_EQ(frame.scansStarted(), 4u);
    EXPECT_EQ(window.status.rfind("Now acquiring data for B", 0), 0u) << window.status;
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
    window.children.clear();
}

// (new members) The reason of a refusal, and which scans a request gives up: the one under
// way, and one whose message the window handles (inside a box's loop) when it comes; never
// the scan handed over after the request.
TEST_F(MainFrameTest, ARequestGivesUpTheWindowsScansBegunBeforeIt)
{
    window.children.push_back({1, Kind::Spectrum, "Being made", nullptr});
    addSpectrum(2, "A").record.window = 101;
    addSpectrum(3, "B").record.window = 102;
    std::string why;
    EXPECT_FALSE(frame.StartScanForWindow("Nowhere", &why));
    EXPECT_EQ(why, "no spectrum window is titled \"Nowhere\"");
    EXPECT_FALSE(frame.StartScanForWindow("Being made", &why));
    EXPECT_EQ(why, "the spectrum window \"Being made\" is not ready to scan");

    frame.StartNextScan(); // A, the first window that can scan
    ASSERT_EQ(window.status.rfind("Now acquiring data for A", 0), 0u) << window.status;
    EXPECT_FALSE(frame.scanGivenUp(101));
    // Under way in the driver: given up.
    EXPECT_TRUE(frame.StartScanForWindow("A"));
    EXPECT_FALSE(frame.scanGivenUp(102));
    frame.scanHandling(101, true);
    EXPECT_TRUE(frame.scanGivenUp(101));
    ASSERT_TRUE(frame.StartNextScanEarly(101)); // the requested scan, from inside the old one
    EXPECT_TRUE(frame.scanGivenUp(101));
    frame.scanHandling(101, false);
    // The requested scan's message is its answer.
    frame.scanHandling(101, true);
    EXPECT_FALSE(frame.scanGivenUp(101));

    // Asked again while that message is handled (its handling shows a box): it raises no
    // event either; the scan asked for follows once the handling ends.
    EXPECT_TRUE(frame.StartScanForWindow("A"));
    EXPECT_TRUE(frame.scanGivenUp(101));
    frame.scanHandling(101, false);
    frame.onIdle(3);
    frame.scanHandling(101, true);
    EXPECT_FALSE(frame.scanGivenUp(101));
    frame.scanHandling(101, false);
}

TEST_F(MainFrameTest, ScanStartCallsTheDriverInOrderAndShowsTheStatus)
{
    FakeView& view = addSpectrum(1, "Spectrum1 | Next Save Filename: a.txt");
    view.record.triggerMode = 2;
    view.record.integration = 60000;
    // The driver still holds the last scan's time (or its default after a configuration
    // push) until the record reaches it: the status shows the time the new scan runs with.
    driver().integrationTime = 250;
    driver().takesRecordTime = true;
    frame.StartNextScan();
    EXPECT_EQ(driver().calls,
              (std::vector<std::string>{"GetCurrentUSBSerial", "ParamSet", "StrobeEnable(1)",
                                        "GetIntegrationTime", "SingleScan_Thread(16384)"}));
    EXPECT_EQ(window.status, "Now acquiring data for Spectrum1 | Integration Time: 60000 msec | "
                             "Averages: 2 | Boxcar 1 -- EXTERNAL SYNC.");
    EXPECT_EQ(view.record.timingDirty, 1);
}

// The status line names the window's own integration time, in the unit its acquisition bar
// shows, whatever the driver answers (the time of the scan before, another window's; its own
// unit, a converter clock or a frequency); nothing wakes the program to read the driver again.
TEST_F(MainFrameTest, StatusShowsTheWindowsOwnTimeWhateverTheDriverAnswers)
{
    FakeView& a = addSpectrum(1, "A");
    a.record.window = 100;
    a.record.integration = 10;
    FakeView& b = addSpectrum(2, "B");
    b.record.window = 101;
    b.record.integration = 100;
    const auto shows = [&](const char* name, int ms) {
        return window.status.rfind(app::text::formatC("Now acquiring data for %s | Integration "
                                                      "Time: %d msec |",
                                                      name, ms),
                                   0) == 0;
    };
    const struct
    {
        const char* window;
        int32_t driverTime; // what the driver answers throughout
        int shown;
    } scans[] = {{"A", 250, 10}, {"B", 10, 100}, {"A", 102, 10}, {"B", 1, 100}, {"A", 4096, 10}};
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.window);
        driver().integrationTime = scan.driverTime;
        frame.StartNextScan();
        EXPECT_TRUE(shows(scan.window, scan.shown)) << window.status;
        EXPECT_TRUE(
            window.timers.empty() ||
            (window.timers.size() == 1 && window.timers.count(CMainFrame::kScanWatchTimer) == 1));
        frame.scanMessageHandled();
    }
    // A new time asked by B is shown at its next scan, whatever the driver then answers.
    b.record.integration = 50;
    driver().integrationTime = 10;
    frame.StartNextScan();
    EXPECT_TRUE(shows("B", 50)) << window.status;
}

// A spectrum window still being made has no view ready (its configuration may be asking for
// the hardware in a modal dialog, whose loop runs no idle hook): the start from a scan's last
// message passes over it, and the live windows go on.
TEST_F(MainFrameTest, AWindowStillBeingMadeIsPassedOver)
{
    addSpectrum(1, "A");
    window.children.push_back({2, Kind::Spectrum, "Being made", nullptr});
    addSpectrum(3, "C");
    const auto scannedWindows = [&] {
        return std::count_if(driver().calls.begin(), driver().calls.end(), [](const auto& call) {
            return call.rfind("SingleScan_Thread", 0) == 0;
        });
    };
    frame.StartNextScan();
    EXPECT_EQ(scannedWindows(), 1); // A
    EXPECT_TRUE(frame.StartNextScanEarly());
    EXPECT_EQ(scannedWindows(), 2); // C
    EXPECT_TRUE(frame.StartNextScanEarly());
    EXPECT_EQ(scannedWindows(), 3); // A
    EXPECT_TRUE(frame.StartNextScanEarly());
    EXPECT_EQ(scannedWindows(), 4); // C
    EXPECT_TRUE(frame.scanPending());

    // Only the window being made is left: nothing starts.
    window.children.erase(window.children.begin());
    window.children.pop_back();
    EXPECT_FALSE(frame.StartNextScanEarly());
    EXPECT_EQ(scannedWindows(), 4);
}

TEST_F(MainFrameTest, StatusTextUnitsAndSuffixes)
{
    struct Case
    {
        const char* name;
        int32_t microsecond;
        uint16_t configAdc;
        int32_t driverTime;
        int32_t trigger;
        bool normalized;
        const char* suffix;
    };
    const Case cases[] = {
        {"ms", 0, 255, 100, 0, false, "100 msec | Averages: 2 | Boxcar 1"},
        {"us", 1, 255, 1234, 1, false, "1234 usec | Averages: 2 | Boxcar 1 -- SOFTWARE TRIGGER."},
        {"Ulmar seconds", 1, 14, 1999, 3, true,
         "1 sec | Averages: 2 | Boxcar 1 -- EXTERNAL HARDWARE TRIGGER -- TIME NORMALIZED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        FakeView& view = addSpectrum(1, "W");
        view.record.microsecondFlag = c.microsecond;
        // The window asks for the time the driver reports.
        view.record.integration = c.driverTime;
        view.record.microsecondIntegrationTime = c.driverTime;
        view.record.triggerMode = c.trigger;
        view.normalized = c.normalized;
        view.config.SetADCType(c.configAdc);
        view.hw.adcType = 255;
        driver().integrationTime = c.driverTime;
        frame.StartScan(1);
        EXPECT_EQ(window.status,
                  std::string("Now acquiring data for W | Integration Time: ") + c.suffix);
    }
}

TEST_F(MainFrameTest, HardwareChangePushesConfigurationUnlessAllZero)
{
    struct Case
    {
        const char* name;
        SpectrumScanView::Hardware hw;
        bool configEx;
        bool pushed;
    };
    const Case cases[] = {
        {"equal to the cache", {0, 255, 0, 0, 0, 0, 1}, false, false},
        {"PCI card id alone", {0, 255, 0, 0, 0, 3, 1}, true, true},
        {"all four zero", {0, 0, 0, 0, 0, 0, 1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        FakeView& view = addSpectrum(1, "W");
        view.config.SetADCType(255);
        view.hw = c.hw;
        driver().calls.clear();
        frame.StartScan(1);
        // The frame's own VYK_ConfigEx comes before the configuration's push.
        const bool sawConfigEx =
            !driver().calls.empty() && driver().calls.front().rfind("ConfigEx", 0) == 0;
        EXPECT_EQ(sawConfigEx, c.configEx);
        EXPECT_EQ(driver().calls.size() > 6, c.pushed);
        // Whatever was pushed, the cache now holds the configuration's values again.
        frame.StartScan(1);
    }
}

TEST_F(MainFrameTest, ZeroIntegrationIsSentAs100AndGoneNotifyWindowGetsNoScan)
{
    FakeView& view = addSpectrum(1, "W");
    view.record.integration = 0;
    frame.StartScan(1);
    EXPECT_EQ(view.record.integration, 100);
    view.record.window = 5; // no longer a window
    driver().calls.clear();
    frame.StartScan(1);
    EXPECT_TRUE(driver().calls.empty());
}

// The driver may show a box inside a scan start's calls (the window's hardware, its rotator,
// the record's hand-over), whose loop lets a client close the window. The window is held
// across each of them, and one closed meanwhile gets no scan.
TEST_F(MainFrameTest, AWindowClosedInsideTheDriversBoxOfItsStartGetsNoScan)
{
    for (const char* boxCall : {"ConfigEx", "EnableMultichannel", "ParamSet"}) {
        SCOPED_TRACE(boxCall);
        window.children.clear();
        window.closedWhileHeld = false;
        FakeView& view = addSpectrum(1, "W");
        view.hw = {1, 6, 5, 0x300, 0, 0, 1};
        view.config.SetADCType(6);
        view.config.SetChannelRotation(257);
        int heldInBox = -1;
        driver().onCall = [&](const std::string& call) {
            if (heldInBox < 0 && call.rfind(boxCall, 0) == 0) {
                heldInBox = window.framesHeld;
                window.closedWhileHeld = true;
            }
        };
        EXPECT_FALSE(frame.StartScan(1));
        driver().onCall = nullptr;
        EXPECT_GE(heldInBox, 1);
        EXPECT_EQ(window.framesHeld, 0);
        for (const std::string& call : driver().calls)
            EXPECT_EQ(call.rfind("SingleScan", 0), std::string::npos) << call;
        // Not closed, the same window scans.
        window.closedWhileHeld = false;
        driver().calls.clear();
        EXPECT_TRUE(frame.StartScan(1));
        EXPECT_EQ(window.framesHeld, 0);
    }
}

TEST_F(MainFrameTest, StartScanForWindowComparesTheWholeTitle)
{
    addSpectrum(1, "A | Next Save Filename: x");
    addSpectrum(2, "B");
    EXPECT_FALSE(frame.StartScanForWindow("A"));
    EXPECT_TRUE(frame.StartScanForWindow("A | Next Save Filename: x"));
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 2);
    EXPECT_FALSE(frame.scanPending());
    window.throwOnTitle = 1;
    EXPECT_TRUE(frame.StartScanForWindow("B")); // the failing frame is passed over
}

TEST_F(MainFrameTest, GlobalCommandsAndSnapshotToggle)
{
    frame.OnGlobalDark();
    frame.OnGlobalReference();
    frame.OnGlobalSnapshot();
    EXPECT_TRUE(frame.snapshotOn());
    frame.OnGlobalSnapshot();
    EXPECT_FALSE(frame.snapshotOn());
    frame.OnGlobalEmergencyReset();
    using Sent = std::vector<std::pair<uintptr_t, intptr_t>>;
    EXPECT_EQ(window.commands, (Sent{{0, 0}, {1, 0}, {2, 1}, {2, 0}, {3, 0}}));
}

// Global Snapshot stays on while some spectrum window is frozen (a script may keep one from
// its reset) and turns off once none is, whichever road made them live.
TEST_F(MainFrameTest, GlobalSnapshotFollowsTheFrozenWindows)
{
    struct Case
    {
        const char* name;
        bool aFrozen;
        bool bFrozen;
        void (CMainFrame::*road)();
        bool stillOn;
    };
    const Case cases[] = {
        {"reset, all live", false, false, &CMainFrame::OnGlobalEmergencyReset, false},
        {"reset, one kept frozen", false, true, &CMainFrame::OnGlobalEmergencyReset, true},
        {"reference, all live", false, false, &CMainFrame::OnGlobalReference, false},
        {"the windows' own roads", false, false, &CMainFrame::followSnapshots, false},
        {"one window's own road", true, false, &CMainFrame::followSnapshots, true},
    };
    FakeView& a = addSpectrum(1, "A");
    addOther(2, Kind::Grid, "Grid1");
    FakeView& b = addSpectrum(3, "B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!frame.snapshotOn())
            frame.OnGlobalSnapshot();
        ASSERT_TRUE(frame.snapshotOn());
        a.frozen = c.aFrozen;
        b.frozen = c.bFrozen;
        (frame.*c.road)();
        EXPECT_EQ(frame.snapshotOn(), c.stillOn);
        // The next Global Snapshot freezes when the snapshot had ended, else makes all live.
        window.commands.clear();
        frame.OnGlobalSnapshot();
        EXPECT_EQ(window.commands.back(), (std::pair<uintptr_t, intptr_t>{2, c.stillOn ? 0 : 1}));
    }
}

// Global Snapshot leaves live each window whose time acquisition runs and says which once for
// the command, however many they are: on the status line and in one box for the user at the
// screen, in the reply of a client's call (no box that nobody answers).
TEST_F(MainFrameTest, GlobalSnapshotSaysOnceWhichWindowsStayLive)
{
    FakeView& a = addSpectrum(1, "A");
    addOther(2, Kind::Grid, "Grid1");
    FakeView& b = addSpectrum(3, "B");
    struct Case
    {
        const char* name;
        bool aRuns;
        bool bRuns;
        bool client;
        // The windows named as live; empty: nothing is said.
        const char* live;
    };
    const Case cases[] = {
        {"no run", false, false, false, ""},
        {"one run", false, true, false, "\"B\""},
        {"two runs", true, true, false, "\"A\", \"B\""},
        {"two runs, a client's call", true, true, true, "\"A\", \"B\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.timeRunning = c.aRuns;
        b.timeRunning = c.bRuns;
        window.warningBoxes.clear();
        window.status.clear();
        std::vector<std::string> replied;
        {
            std::optional<platform::automation::FailureReports> reports;
            if (c.client)
                reports.emplace();
            frame.OnGlobalSnapshot();
            if (reports)
                replied = reports->texts();
        }
        ASSERT_TRUE(frame.snapshotOn());
        const std::vector<std::string>& told = c.client ? replied : window.warningBoxes;
        if (*c.live == '\0') {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(window.status, "");
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(std::string("running time acquisition") +
                                   " (it samples from the scans the window shows): " + c.live +
                                   ";"),
                      std::string::npos)
                << told[0];
            EXPECT_EQ(window.status, told[0]);
        }
        if (c.client) {
            EXPECT_TRUE(window.warningBoxes.empty());
        }
        // Global Snapshot off says nothing.
        frame.OnGlobalSnapshot();
        EXPECT_FALSE(frame.snapshotOn());
        EXPECT_LE(window.warningBoxes.size(), c.client ? 0u : 1u);
    }
}

TEST_F(MainFrameTest, VerifyCommandCases)
{
    using namespace app::res;
    EXPECT_EQ(frame.VerifyCommand(mvWindowCascade), 1); // no engine

    FakeScript script;
    script.frame = &frame;
    frame.setScriptHost(&script);
    struct Case
    {
        const char* name;
        bool defines;
        bool throws;
        bool reenter;
        std::optional<int32_t> answer;
        int32_t expected;
    };
    const Case cases[] = {
        {"no VerifyMenu", false, false, false, 0, 1},
        {"forbids", true, false, false, 0, 0},
        {"empty result forbids", true, false, false, std::nullopt, 0},
        {"allows", true, false, false, 7, 7},
        {"exception allows", true, true, false, 0, 1},
        {"re-entry allowed", true, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.defines = c.defines;
        script.throws = c.throws;
        script.reenter = c.reenter;
        script.answer = c.answer;
        script.nested = -1;
        EXPECT_EQ(frame.VerifyCommand(mvHelpContents), c.expected);
        if (c.reenter) {
            EXPECT_EQ(script.nested, 1);
        }
    }
    EXPECT_EQ(script.errors.size(), 1u);
    // After the exception the busy flag is clear again.
    script.throws = false;
    script.reenter = false;
    script.answer = 0;
    EXPECT_EQ(frame.VerifyCommand(mvHelpIndex), 0);

    // A forbidden Kick Start does nothing.
    addSpectrum(1, "A");
    frame.OnKickStart();
    EXPECT_TRUE(window.scanned.empty());
    frame.setScriptHost(nullptr);
}

TEST_F(MainFrameTest, TimersCloseRetryAndScriptTimersFireOnce)
{
    frame.OnTimer(999);
    EXPECT_EQ(window.closesPosted, 1);
    frame.OnTimer(1005);
    frame.OnTimer(1000);
    frame.OnTimer(9999);
    frame.OnTimer(998);
    frame.OnTimer(10000);
    EXPECT_EQ(window.ticks, (std::vector<int16_t>{5, 0, 8999}));
    EXPECT_EQ(window.killed, (std::vector<unsigned>{999, 1005, 1000, 9999}));
    frame.OnUserMenu(47000);
    EXPECT_EQ(window.userMenus, (std::vector<int32_t>{47000}));
}

TEST_F(MainFrameTest, CloseWaitsForARunningScriptThenShutsTheHardwareDown)
{
    FakeScript script;
    script.defines = false;
    script.running = true;
    frame.setScriptHost(&script);
    FakeView& view = addSpectrum(1, "A");
    EXPECT_FALSE(frame.OnClose());
    EXPECT_TRUE(view.closing);
    EXPECT_EQ(window.timers[999], 500u);
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(driver().calls.empty());
    frame.setScriptHost(nullptr);

    struct Case
    {
        const char* name;
        uint16_t spectrometer;
        uint16_t adc;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"none", 0, 255, {"UnRegister(16384)"}},
        {"Ulmar", 0x700, 14, {"UnRegister(16384)", "Ulmar_SetTECEnable(0)"}},
        {"Wessor",
         0x400,
         11,
         {"USB_ResetAllPipes", "UnRegister(16384)", "Xandel_EnableCooler(0)",
          "Xandel_EnableFan(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainFrame other(window, driver(), 0x4000);
        driver().spectrometerType = c.spectrometer;
        driver().adcType = c.adc;
        other.initDriverCache();
        driver().calls.clear();
        EXPECT_TRUE(other.OnClose());
        EXPECT_EQ(driver().calls, c.calls);
    }
}

} // namespace

namespace {

TEST(MainFrameSettingsTest, AutoRunAndActiveConfigurationComeFromTheStore)
{
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Scripting\\AutoRunScript", "Enabled", "1");
        store.WriteString("Scripting\\AutoRunScript", "Encrypted", "1");
        store.WriteString("Configuration", "ActiveConfiguration", "Morvel");
        store.WriteString("Configuration\\Morvel\\Parameters", "LowerIntegrationTimeLimit", "4");
    }
    FakeWindow window;
    RecordingDriver driver;
    {
        CMainFrame frame(window, driver, 1);
        EXPECT_EQ(frame.autoRunScript().enabled, 1u);
        EXPECT_EQ(frame.autoRunScript().filename, "XXX");
        EXPECT_EQ(frame.autoRunScript().encrypted, 1u);
        EXPECT_EQ(frame.activeConfiguration().GetLowerIntegrationTimeLimit(), 4);
        frame.activeConfiguration().SetLastDarkFilename("/d/dark.spec");

        frame.autoRunScript().enabled = 0;
        frame.autoRunScript().filename = "/s/run.bas";
        ASSERT_TRUE(frame.OnClose());
        CINIFileSupport store(nullptr, 1);
        EXPECT_EQ(store.GetStringDefault("Scripting\\AutoRunScript", "Enabled", "?"), "0");
        EXPECT_EQ(store.GetStringDefault("Scripting\\AutoRunScript", "Filename", "?"),
                  "/s/run.bas");

        // An empty name is not written.
        frame.autoRunScript().filename.clear();
        ASSERT_TRUE(frame.OnClose());
        EXPECT_EQ(store.GetStringDefault("Scripting\\AutoRunScript", "Filename", "?"),
                  "/s/run.bas");
    }
    // The active configuration's record is written back when the frame goes.
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetStringDefault("Configuration\\Morvel\\Parameters", "LastDarkFilename", "?"),
              "/d/dark.spec");
}

} // namespace

// Client and user actions on the round-robin, and the model they are checked against: a scan
// asked for a window comes before any other, in the order asked, and a halt drops those not
// yet begun; every other scan is the round-robin's, whose turns go through the windows in
// z-order from where the last one stood, whatever requests, halts and starts came between.
class RoundRobinWalk
{
public:
    RoundRobinWalk(FakeWindow& window, RecordingDriver& driver, CMainFrame& frame, int windows)
        : m_window(window), m_driver(driver), m_frame(frame), m_windows(windows),
          m_scans(static_cast<size_t>(windows)), m_turns(static_cast<size_t>(windows))
    {
        m_seen = m_driver.scanWindows.size();
    }

    enum class Action
    {
        Request, // GenAcquisition.GetAcquisitionForWindow(the window)
        Start,   // GenAcquisition.StartAcquisition
        Halt,    // GenAcquisition.HaltAcquisition
        OneScan, // GenAcquisition.GetNextAcquisition
        KickStart,
        Restart, // a window's restart after a change (a reset, a new value)
        Answer,  // the outstanding scan's last message, handled as a view does
        Idle,
        Watch, // the frame's one-shot timers that are armed
    };

    void act(Action action, int window = 0)
    {
        switch (action) {
        case Action::Request: {
            const std::string name = nameOf(window);
            log("request " + name);
            EXPECT_TRUE(m_frame.StartScanForWindow(name)) << trail();
            if (std::find(m_asked.begin(), m_asked.end(), window) == m_asked.end())
                m_asked.push_back(window);
            break;
        }
        case Action::Start:
            log("start");
            m_frame.SetAcquisitionSuspended(0);
            break;
        case Action::Halt:
            log("halt");
            m_frame.SetAcquisitionSuspended(2);
            m_asked.clear();
            break;
        case Action::OneScan:
            log("one scan");
            m_frame.SuspendAndStartNextScan();
            break;
        case Action::KickStart:
            log("Kick Start");
            m_frame.OnKickStart();
            break;
        case Action::Restart:
            log("a window's restart");
            m_frame.StartNextScan();
            break;
        case Action::Answer: {
            if (!m_frame.scanMessagesOwed() || m_driver.scanWindows.empty())
                return;
            const uint32_t handle = m_driver.scanWindows.back();
            log("answer " + nameOf(static_cast<int>(handle - kFirstHandle)));
            m_frame.scanHandling(handle, true);
            if (!m_frame.StartNextScanEarly(handle))
                m_frame.scanMessageHandled(handle);
            m_frame.scanHandling(handle, false);
            break;
        }
        case Action::Idle:
            log("idle");
            m_frame.onIdle(m_windows);
            break;
        case Action::Watch:
            for (const unsigned id : {CMainFrame::kScanRetryTimer, CMainFrame::kScanWatchTimer,
                                      CMainFrame::kScanHandOverTimer})
                if (m_window.timers.count(id) != 0) {
                    log("timer " + std::to_string(id));
                    m_frame.OnTimer(id);
                }
            break;
        }
        checkNewScans();
    }

    // Scans of each window, and the round-robin's turns of each.
    const std::vector<int>& scans() const { return m_scans; }
    const std::vector<int>& turns() const { return m_turns; }
    int totalTurns() const
    {
        int total = 0;
        for (const int t : m_turns)
            total += t;
        return total;
    }
    std::string counts() const
    {
        std::string text;
        for (int w = 0; w < m_windows; ++w)
            text += " " + nameOf(w) + ": " + std::to_string(m_scans[static_cast<size_t>(w)]) +
                    " scans, " + std::to_string(m_turns[static_cast<size_t>(w)]) + " turns;";
        return text;
    }
    std::string trail() const
    {
        std::string text;
        const size_t from = m_log.size() > 30 ? m_log.size() - 30 : 0;
        for (size_t i = from; i < m_log.size(); ++i)
            text += "\n  " + m_log[i];
        return text + "\n counts:" + counts();
    }

    static constexpr uint32_t kFirstHandle = 101;
    static std::string nameOf(int window) { return "W" + std::to_string(window + 1); }

private:
    void log(std::string line) { m_log.push_back(std::move(line)); }

    void checkNewScans()
    {
        for (; m_seen < m_driver.scanWindows.size(); ++m_seen) {
            const int w = static_cast<int>(m_driver.scanWindows[m_seen] - kFirstHandle);
            ASSERT_GE(w, 0);
            ASSERT_LT(w, m_windows);
            ++m_scans[static_cast<size_t>(w)];
            if (!m_asked.empty()) {
                log("  scan of " + nameOf(w) + " (asked for)");
                EXPECT_EQ(w, m_asked.front()) << "the scan asked for first comes first" << trail();
                m_asked.erase(m_asked.begin());
                continue;
            }
            log("  scan of " + nameOf(w) + " (its turn)");
            if (m_lastTurn >= 0) {
                EXPECT_EQ(w, (m_lastTurn + 1) % m_windows)
                    << "the round-robin goes on from where it stood" << trail();
            }
            m_lastTurn = w;
            ++m_turns[static_cast<size_t>(w)];
        }
    }

    FakeWindow& m_window;
    RecordingDriver& m_driver;
    CMainFrame& m_frame;
    int m_windows;
    size_t m_seen = 0;
    std::vector<int> m_asked;
    int m_lastTurn = -1;
    std::vector<int> m_scans;
    std::vector<int> m_turns;
    std::vector<std::string> m_log;
};

// Patterns of a client's requests, halts and starts (and the user's Kick Start) with 2 to 4
// windows: no window loses its turn. The client of the first row asks for one window and
// resumes, again and again, as a client that follows one window while the others run.
TEST_F(MainFrameTest, EveryWindowKeepsItsTurnUnderRequestsHaltsAndStarts)
{
    using A = RoundRobinWalk::Action;
    struct Step
    {
        A action;
        int window = 0;
    };
    const struct
    {
        const char* name;
        int windows;
        std::vector<Step> round; // repeated
        int minimumTurns;        // of each window, after all rounds
    } cases[] = {
        {"ask for W1, answer, resume, answer",
         4,
         {{A::Request, 0}, {A::Answer}, {A::Start}, {A::Answer}},
         2},
        {"ask for W3 and resume before its scan is answered",
         4,
         {{A::Answer}, {A::Request, 2}, {A::Start}, {A::Answer}, {A::Answer}},
         2},
        {"ask for the last window, resume from the idle hook",
         3,
         {{A::Request, 2}, {A::Answer}, {A::Idle}, {A::Start}, {A::Answer}, {A::Idle}},
         2},
        {"ask for each window in turn",
         3,
         {{A::Request, 1},
          {A::Answer},
          {A::Start},
          {A::Answer},
          {A::Request, 0},
          {A::Answer},
          {A::Start},
          {A::Answer}},
         4},
        {"halt and resume", 2, {{A::Answer}, {A::Halt}, {A::Answer}, {A::Start}, {A::Answer}}, 4},
        {"one scan, then resume", 3, {{A::OneScan}, {A::Answer}, {A::Start}, {A::Answer}}, 4},
        {"a request left by Kick Start",
         4,
         {{A::Request, 3}, {A::Answer}, {A::KickStart}, {A::Answer}, {A::Answer}},
         3},
        {"a halt, a window's restart, then resume",
         3,
         {{A::Halt}, {A::Answer}, {A::Restart}, {A::Watch}, {A::Idle}, {A::Start}, {A::Answer}},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        window.timers.clear();
        views.clear();
        for (int w = 0; w < c.windows; ++w)
            addSpectrum(static_cast<uint32_t>(w + 1), RoundRobinWalk::nameOf(w)).record.window =
                RoundRobinWalk::kFirstHandle + static_cast<uint32_t>(w);
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        RoundRobinWalk walk(window, driver(), f, c.windows);
        walk.act(A::Idle); // the program's first scan
        for (int round = 0; round < 8 * c.windows && !HasFailure(); ++round)
            for (const Step& step : c.round)
                walk.act(step.action, step.window);
        for (int w = 0; w < c.windows; ++w)
            EXPECT_GE(walk.turns()[static_cast<size_t>(w)], c.minimumTurns) << walk.trail();
    }
    window.children.clear();
}

// A seeded random walk over the same actions with 2 to 4 windows; HARLUNE_WALK_SEED replays a
// walk, and the seed is printed with any failure.
TEST_F(MainFrameTest, RandomClientWalksStarveNoWindow)
{
    using A = RoundRobinWalk::Action;
    unsigned seed = std::random_device{}();
    if (const char* fixed = std::getenv("HARLUNE_WALK_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    SCOPED_TRACE("HARLUNE_WALK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int windows = 2; windows <= 4 && !HasFailure(); ++windows) {
        SCOPED_TRACE(std::to_string(windows) + " windows");
        window.children.clear();
        window.timers.clear();
        views.clear();
        for (int w = 0; w < windows; ++w)
            addSpectrum(static_cast<uint32_t>(w + 1), RoundRobinWalk::nameOf(w)).record.window =
                RoundRobinWalk::kFirstHandle + static_cast<uint32_t>(w);
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        RoundRobinWalk walk(window, driver(), f, windows);
        const A actions[] = {A::Request,   A::Start,   A::Halt, A::OneScan,
                             A::KickStart, A::Restart, A::Idle, A::Watch};
        for (int step = 0; step < 600 && !HasFailure(); ++step) {
            // Scans are answered about as often as everything else happens.
            if (random() % 2 == 0) {
                walk.act(A::Answer);
                continue;
            }
            const A action = actions[random() % std::size(actions)];
            walk.act(action, static_cast<int>(random() % static_cast<unsigned>(windows)));
        }
        // Each window had its turns: the walk's turns went round the windows in order.
        for (int w = 0; w < windows; ++w)
            EXPECT_GE(walk.turns()[static_cast<size_t>(w)], walk.totalTurns() / windows)
                << walk.trail();
        std::printf("HARLUNE_WALK_SEED=%u, %d windows:%s\n", seed, windows, walk.counts().c_str());
    }
    window.children.clear();
}

// A request while a window's time acquisition runs would halt acquisition after its scan and
// so stop the run's sampling: it is refused with the reason, and nothing changes.
TEST_F(MainFrameTest, ARequestIsRefusedWhileATimeAcquisitionRuns)
{
    addSpectrum(1, "A").record.window = 101;
    FakeView& b = addSpectrum(2, "B");
    b.record.window = 102;
    frame.StartNextScan(); // A
    for (const char* asked : {"A", "B"}) {
        SCOPED_TRACE(asked);
        b.timeRunning = true;
        const uint64_t started = frame.scansStarted();
        const std::vector<std::string> calls = driver().calls;
        std::string refusal;
        EXPECT_FALSE(frame.StartScanForWindow(asked, &refusal));
        EXPECT_EQ(refusal, "the time acquisition of \"B\" is running, and acquisition halts after "
                           "a requested scan, which would stop its sampling: pause or stop the "
                           "time acquisition first");
        EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
        EXPECT_EQ(driver().calls, calls);
        // The round-robin goes on: the next window's turn comes.
        EXPECT_TRUE(frame.StartNextScanEarly());
        EXPECT_EQ(frame.scansStarted(), started + 1);
        // Paused or stopped, the request is taken.
        b.timeRunning = false;
        EXPECT_TRUE(frame.StartScanForWindow(asked));
        EXPECT_EQ(frame.GetAcquisitionSuspended(), 1);
        frame.SetAcquisitionSuspended(0);
    }
}

// Every road of the frame that halts acquisition, while a window's time acquisition runs, is
// refused with the reason on the status line and to its caller: nothing changes and the
// round-robin goes on. Paused or stopped, the road is taken; a run that then starts or resumes
// resumes acquisition, a scan asked for still coming first.
TEST_F(MainFrameTest, NoRoadHaltsAcquisitionUnderARunningTimeAcquisition)
{
    addSpectrum(1, "A").record.window = 101;
    FakeView& b = addSpectrum(2, "B");
    b.record.window = 102;
    const struct
    {
        const char* name;
        std::function<bool(CMainFrame&, std::string*)> take;
        const char* says;
    } roads[] = {
        {"halt", [](CMainFrame& f, std::string* why) { return f.SetAcquisitionSuspended(2, why); },
         "Acquisition was not halted: the time acquisition of \"B\" is running"},
        {"halt after the next scan",
         [](CMainFrame& f, std::string* why) { return f.SetAcquisitionSuspended(1, why); },
         "Acquisition was not halted: the time acquisition of \"B\" is running"},
        {"one scan", [](CMainFrame& f, std::string* why) { return f.SuspendAndStartNextScan(why); },
         "No scan was started: acquisition halts after the one scan, and the time acquisition "
         "of \"B\" is running"},
        {"a scan of a window",
         [](CMainFrame& f, std::string* why) { return f.StartScanForWindow("A", why); },
         "the time acquisition of \"B\" is running"},
    };
    frame.StartNextScan(); // A
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        b.timeRunning = true;
        const uint64_t started = frame.scansStarted();
        const std::vector<std::string> calls = driver().calls;
        std::string refusal;
        EXPECT_FALSE(road.take(frame, &refusal));
        EXPECT_EQ(refusal.rfind(road.says, 0), 0u) << refusal;
        EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
        EXPECT_EQ(driver().calls, calls);
        // The round-robin goes on: the next window's turn comes.
        EXPECT_TRUE(frame.StartNextScanEarly());
        EXPECT_EQ(frame.scansStarted(), started + 1);

        // Paused or stopped, the road is taken; the run's start or resume resumes acquisition
        // once the road's own scan is answered.
        b.timeRunning = false;
        EXPECT_TRUE(road.take(frame, nullptr));
        EXPECT_NE(frame.GetAcquisitionSuspended(), 0);
        b.timeRunning = true;
        frame.timeRunNeedsScans();
        EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
        for (int scan = 0; scan < 3; ++scan) {
            const uint64_t before = frame.scansStarted();
            frame.scanMessageHandled(101);
            frame.scanMessageHandled(102);
            frame.onIdle(2);
            EXPECT_GT(frame.scansStarted(), before) << "acquisition stands still";
        }
        b.timeRunning = false;
    }
    // Nothing to halt for: a halt without a running run is taken at once.
    EXPECT_TRUE(frame.SetAcquisitionSuspended(2));
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 2);
    frame.timeRunNeedsScans();
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
}

// The user leaves a client's halt at the screen: Kick Start resumes acquisition, and the
// status line says that acquisition is halted and how to resume it.
TEST_F(MainFrameTest, KickStartResumesAcquisitionAClientHalted)
{
    addSpectrum(1, "A").record.window = 101;
    addSpectrum(2, "B").record.window = 102;
    frame.StartNextScan(); // A
    ASSERT_TRUE(frame.StartScanForWindow("B"));
    frame.scanHandling(101, true);
    EXPECT_TRUE(frame.StartNextScanEarly(101)); // the requested scan of B
    frame.scanHandling(101, false);
    frame.scanMessageHandled(102);
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 2);
    EXPECT_EQ(window.status, "Acquisition is halted. Use Kick Start to resume acquisition.");
    const uint64_t started = frame.scansStarted();
    frame.onIdle(2);
    EXPECT_EQ(frame.scansStarted(), started);

    frame.OnKickStart();
    EXPECT_EQ(frame.GetAcquisitionSuspended(), 0);
    EXPECT_EQ(frame.scansStarted(), started + 1);
    EXPECT_EQ(window.status.rfind("Now acquiring data for B", 0), 0u) << window.status;
    frame.scanMessageHandled(102);
    frame.onIdle(2);
    EXPECT_EQ(frame.scansStarted(), started + 2);
}

// A scan the driver refuses is said to be refused as soon as it answers, with why, instead of
// a scan that did not come back once its bound has passed; acquisition waits for Kick Start,
// which tries again and says so again. The answer means a refusal by the type's convention:
// the board types answer VYK_SingleScan's code, the others the acquisition thread's handle.
TEST_F(MainFrameTest, ARefusedScanIsSaidAtOnce)
{
    const struct
    {
        const char* name;
        uint16_t adc;
        uint32_t singleThread;
        intptr_t threadAnswer;
        int16_t singleAnswer;
        const char* says; // empty: the scan runs
    } cases[] = {
        {"CadrelPCI without its card", VYK_ADC_CADRELPCI, 0, VYK_NOT_INITIALISED, 0,
         "The scan for W was refused by the driver: the hardware is not initialised (is it "
         "connected and set up?). Use Kick Start to acquire data again."},
        {"Dovrin, interrupt missing", VYK_ADC_DOVRIN, 0, VYK_INTERRUPT_NOT_INSTALLED, 0,
         "The scan for W was refused by the driver: the board's interrupt is not installed. Use "
         "Kick Start to acquire data again."},
        {"serial converter, started", VYK_ADC_SERIAL, 0, VYK_SUCCESS, 0, ""},
        {"a USB model, handed to the thread", VYK_ADC_PAVIK, 0, 7, 0, ""},
        {"a USB model, no thread", VYK_ADC_PAVIK, 0, 0, 0,
         "The scan for W was refused by the driver: it could not hand the scan to its "
         "acquisition thread. Use Kick Start to acquire data again."},
        {"single thread, busy", VYK_ADC_NONE, 1, 0, VYK_BUSY,
         "The scan for W was refused by the driver: it is still busy with a scan. Use Kick "
         "Start to acquire data again."},
        {"single thread, started", VYK_ADC_FORNICPC104, 1, 0, VYK_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.children.clear();
        window.timers.clear();
        views.clear();
        FakeView& view = addSpectrum(1, "W");
        view.record.window = 101;
        view.hw.adcType = c.adc;
        view.config.SetADCType(c.adc);
        driver().adcType = c.adc;
        driver().scanThreadAnswer = c.threadAnswer;
        driver().singleScanAnswer = c.singleAnswer;
        CMainFrame f{window, driver(), 0x4000};
        f.initDriverCache();
        f.setSingleThread(c.singleThread);
        for (const char* road : {"a start", "Kick Start", "a client's request"}) {
            SCOPED_TRACE(road);
            const uint64_t started = f.scansStarted();
            std::string refusal;
            bool answered = true;
            if (std::string(road) == "a start")
                f.onIdle(1);
            else if (std::string(road) == "Kick Start")
                f.OnKickStart();
            else
                answered = f.StartScanForWindow("W", &refusal);
            EXPECT_EQ(f.scansStarted(), started + 1);
            if (*c.says == '\0') {
                EXPECT_TRUE(answered);
                EXPECT_EQ(window.status.rfind("Now acquiring data for W | Integration Time: 50 "
                                              "msec",
                                              0),
                          0u)
                    << window.status;
                EXPECT_TRUE(f.scanMessagesOwed());
                f.scanMessageHandled(101);
                f.SetAcquisitionSuspended(0);
                f.scanMessageHandled(101);
                continue;
            }
            if (std::string(road) == "a client's request") {
                // The client is told too; acquisition rests, halted, after the request.
                EXPECT_FALSE(answered);
                EXPECT_NE(refusal.find("the driver refused the scan of \"W\""), std::string::npos)
                    << refusal;
                // The halt it leaves is said in the reply.
                EXPECT_NE(refusal.find("acquisition is halted"), std::string::npos) << refusal;
                EXPECT_EQ(
                    window.status.rfind(
                        std::string(c.says).substr(0, std::string(c.says).find(" Use Kick")), 0),
                    0u)
                    << window.status;
                EXPECT_NE(window.status.find("Acquisition is halted."), std::string::npos);
            } else {
                EXPECT_EQ(window.status, c.says);
            }
            // Nothing waits on the scan: no timer, no start from the idle hook.
            EXPECT_FALSE(f.scanMessagesOwed());
            EXPECT_TRUE(window.timers.empty());
            f.onIdle(1);
            EXPECT_EQ(f.scansStarted(), started + 1);
        }
    }
    driver().scanThreadAnswer = 1;
    driver().singleScanAnswer = 0;
    window.children.clear();
}
