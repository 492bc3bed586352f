// Scripts and the scans of the windows, offscreen on the real driver library without hardware,
// each script started as the auto-run script. An event-driven script whose NewSpectraReady
// handler shows a MsgBox: the scans that come while the box is up do not run the handler again
// on top of it, so the user sees one box at a time; once it is answered, the next scan's event
// reaches the handler again, and another window's scan that came meanwhile reaches it too. A
// procedural auto-run script that waits in DoEvents gets the scans of every window. A timer's
// tick that comes while its handler waits is kept for it, so that a handler that sets its timer
// again keeps the chain going; a window's kept scan goes with the window when it closes.
#include "app/automation/SaxBasicHost.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/MainFrame.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/automation/EventTarget.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace ui = platform::qt;

std::string testFile(const std::string& name, const std::string& text)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ScriptEventBoxTest, ScansWhileTheHandlersBoxIsUpDoNotStackASecondBox)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Scripting\\BasicIDE", "EventMode", 1);
        store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
        store.WriteString(
            "Scripting\\AutoRunScript", "Filename",
            testFile(
                "ready.bas",
                "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
                "MsgBox \"Ready: \" & windowname\nEnd Sub\n")
                .c_str());
        store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
    }
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    int boxes = 0;
    int up = 0;
    int mostUp = 0;
    bool scannedWhileUp = false;
    ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
        if (call.text.find("Ready: ") == std::string::npos)
            return ui::kIdOk;
        ++boxes;
        mostUp = std::max(mostUp, ++up);
        // The first box stays up, its loop running, until a scan has come in meanwhile (the
        // window's next scan, started before its event was fired).
        if (boxes == 1)
            if (MainFrameWidget* main = app.mainFrameWidget()) {
                const std::vector<SpectrumViewWidget*> views = spectrumViews(*main);
                std::for_each(views.begin(), views.end(), markChannelsUnscanned);
                scannedWhileUp = runUntil(
                    [&] {
                        return std::any_of(views.begin(), views.end(), channelsScannedSinceMark);
                    },
                    10000);
            }
        --up;
        return ui::kIdOk;
    });
    ASSERT_TRUE(app.InitInstance({"/none"}));
    ASSERT_TRUE(runUntil([&] { return boxes >= 1; }, 20000)) << "no box came";
    // A later scan, after the box was answered, shows the box again.
    EXPECT_TRUE(runUntil([&] { return boxes >= 2 && up == 0; }, 20000));
    EXPECT_TRUE(scannedWhileUp) << "the window did not scan while the box was up";
    EXPECT_EQ(mostUp, 1) << "boxes stacked";
    ui.setMessageBoxHandler(nullptr);
}

// The AutoRun Sub Main waits in DoEvents for NewSpectraReady, as the help shows, of its first
// window and of a window it makes: both windows scan while it runs, and it ends.
TEST(ScriptEventBoxTest, AutoRunSubMainWaitingInDoEventsGetsTheScansOfEveryWindow)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Scripting\\BasicIDE", "EventMode", 0);
        store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
        store.WriteString(
            "Scripting\\AutoRunScript", "Filename",
            testFile("wait.bas",
                     "Dim first As Integer, made As Integer\n"
                     "Sub Main\n"
                     "Dim windows As Object\n"
                     "Set windows = CreateObject(\"Harlune.GenWindows\")\n"
                     "windows.NewSpectrumWindow \"Made\"\n"
                     "Do Until first >= 3 And made >= 3\n"
                     "DoEvents\n"
                     "Loop\n"
                     "MsgBox \"Scans seen\"\n"
                     "End Sub\n"
                     "Sub EventGenerator_NewSpectraReady(windowname As String, channels As "
                     "Integer)\n"
                     "If windowname = \"Made\" Then made = made + 1 Else first = first + 1\n"
                     "End Sub\n")
                .c_str());
        store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
    }
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    bool seen = false;
    int runs = 0;
    ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
        if (call.text == "Scans seen") {
            seen = true;
            ++runs;
        }
        return ui::kIdOk;
    });
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& main = *app.mainFrameWidget();
    // Past the bound the script is stopped from its own loop, so that the wait can return.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] { main.scriptObject().stop(); });
    bound.start(20000);
    const bool ended =
        runUntil([&] { return main.scriptObject().GetMacroState() == 0 && seen; }, 30000);
    EXPECT_TRUE(ended) << "the AutoRun script got no scans while it waited";
    // The window it made had its first scan while it ran: that starts no second run.
    EXPECT_TRUE(everyChannelScansTwice(spectrumViews(main)));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(spectrumViews(main).size(), 2u);
    ui.setMessageBoxHandler(nullptr);
}

// While the handler's box is up for one window, another window's scan is kept, not let go:
// once the box is answered the handler answers it, with no new scan. Acquisition is halted
// before the answer, so that only the kept event can bring the other window's box.
TEST(ScriptEventBoxTest, AnotherWindowsScanWhileTheBoxIsUpReachesTheHandlerAfterIt)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Scripting\\BasicIDE", "EventMode", 1);
        store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
        store.WriteString(
            "Scripting\\AutoRunScript", "Filename",
            testFile(
                "ready.bas",
                "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
                "MsgBox \"Ready: \" & windowname\nEnd Sub\n")
                .c_str());
        store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
    }
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    std::vector<SpectrumViewWidget*> views;
    std::string held;    // the window whose box was held up
    std::string other;   // the other window
    bool halted = false; // acquisition halted, both windows marked unscanned
    std::string afterHeld;
    bool scannedBeforeIt = true;
    ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
        const std::string prefix = "Ready: ";
        if (call.text.rfind(prefix, 0) != 0 || views.size() != 2)
            return ui::kIdOk;
        const std::string window = call.text.substr(prefix.size());
        if (halted) {
            if (afterHeld.empty()) {
                afterHeld = window;
                scannedBeforeIt = std::any_of(views.begin(), views.end(), channelsScannedSinceMark);
            }
            return ui::kIdOk;
        }
        if (!held.empty())
            return ui::kIdOk;
        held = window;
        SpectrumViewWidget* otherView =
            views[0]->core().windowName() == window ? views[1] : views[0];
        other = otherView->core().windowName();
        MainFrameWidget& main = *app.mainFrameWidget();
        // The other window scans while the box is up; then no scan is left under way.
        markChannelsUnscanned(otherView);
        EXPECT_TRUE(runUntil([&] { return channelsScannedSinceMark(otherView); }, 10000))
            << "the other window did not scan while the box was up";
        main.core().SetAcquisitionSuspended(2);
        EXPECT_TRUE(runUntil([&] { return !main.core().scanMessagesOwed(); }, 10000));
        std::for_each(views.begin(), views.end(), markChannelsUnscanned);
        halted = true;
        return ui::kIdOk;
    });
    views = startWithTwoWindows(app);
    ASSERT_EQ(views.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return halted; }, 20000)) << "no box came";
    EXPECT_TRUE(runUntil([&] { return !afterHeld.empty(); }, 10000))
        << "the other window's scan never reached the handler";
    EXPECT_EQ(afterHeld, other);
    EXPECT_FALSE(scannedBeforeIt) << "the box came with a new scan, not the one kept";
    app.mainFrameWidget()->core().SetAcquisitionSuspended(0);
    ui.setMessageBoxHandler(nullptr);
}

// Writes the auto-run script into the settings, event-driven.
void seedEventAutoRun(const std::string& name, const std::string& code)
{
    CINIFileSupport store(nullptr, 1);
    store.WriteInt("Scripting\\BasicIDE", "EventMode", 1);
    store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
    store.WriteString("Scripting\\AutoRunScript", "Filename", testFile(name, code).c_str());
    store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
}

// The help's timer that its handler sets again at each tick, and a second one beside it. At the
// first timer's third tick the handler waits: in a MsgBox the user leaves up, or in a DoEvents
// loop until a menu item of the script is chosen. A tick that comes meanwhile (the first
// timer, set again before the wait, runs out; the second one too) is kept and reaches the
// handler once it has returned: each chain goes on, two more ticks, then shows a box.
TEST(ScriptEventBoxTest, TimerChainsGoOnAfterTheHandlerWaited)
{
    CHarluneApp::useScanCountViews(false);
    struct Case
    {
        const char* name;
        bool doEvents; // the wait is a DoEvents loop (else the box stays up)
        bool twoTimers;
    };
    for (const Case c :
         {Case{"a box, one timer", false, false}, Case{"a box, two timers", false, true},
          Case{"DoEvents, one timer", true, false}, Case{"DoEvents, two timers", true, true}}) {
        SCOPED_TRACE(c.name);
        platform::qt::QtHooks hooks;
        ui::ScriptedUiServices ui;
        ui::ScopedUiServices scopedUi{ui};
        seedNoHardwareSpectrometer();
        const std::string wait = c.doEvents ? "MsgBox \"Waiting\"\n"
                                              "Do Until released\nDoEvents\nLoop\n"
                                            : "MsgBox \"Waiting\"\n";
        seedEventAutoRun(
            "timers.bas",
            "Dim started As Boolean, waited As Boolean, released As Boolean\n"
            "Dim ticks As Integer, after1 As Integer, after2 As Integer\n"
            "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
            "If started Then Exit Sub\n"
            "started = True\n"
            "Dim timers As Object\n"
            "Set timers = CreateObject(\"Harlune.GenTimers\")\n"
            "timers.SetTimer 1, 20\n" +
                std::string(c.twoTimers ? "timers.SetTimer 2, 20\n" : "") +
                "End Sub\n"
                "Sub EventGenerator_TimerTick(timerid As Integer)\n"
                "Dim timers As Object\n"
                "If waited Then\n"
                "If timerid = 1 Then\nafter1 = after1 + 1\nElse\nafter2 = after2 + 1\nEnd If\n"
                "If (timerid = 1 And after1 = 2) Or (timerid = 2 And after2 = 2) Then\n"
                "MsgBox \"Chain \" & timerid & \" goes on\"\n"
                "Exit Sub\n"
                "End If\n"
                "End If\n"
                "' The timer has run out: set it again for the next tick.\n"
                "Set timers = CreateObject(\"Harlune.GenTimers\")\n"
                "timers.SetTimer timerid, 20\n"
                "If timerid = 1 And Not waited Then\n"
                "ticks = ticks + 1\n"
                "If ticks = 3 Then\n" +
                wait +
                "waited = True\n"
                "End If\n"
                "End If\n"
                "End Sub\n"
                "Sub EventGenerator_UserMenu(menuid As Long)\n"
                "released = True\n"
                "End Sub\n");
        // The ticks the frame raised, counted on their way to the script.
        std::map<int, int> fired;
        std::map<int, int> firedAtWait;
        bool waiting = false;
        bool released = false;
        std::vector<std::string> goesOn;
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        const auto tickedWhileWaiting = [&] {
            return fired[1] > firedAtWait[1] && (!c.twoTimers || fired[2] > firedAtWait[2]);
        };
        bool tickedInBox = false;
        ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
            if (call.text == "Waiting") {
                waiting = true;
                firedAtWait = fired;
                // The box stays up until the timers ran out meanwhile.
                if (!c.doEvents)
                    tickedInBox = runUntil(tickedWhileWaiting, 10000);
            } else if (call.text.rfind("Chain ", 0) == 0) {
                goesOn.push_back(call.text);
            }
            return ui::kIdOk;
        });
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& main = *app.mainFrameWidget();
        using platform::automation::CEventGenerator;
        using platform::automation::Variant;
        CSaxBasicObj& script = main.scriptObject();
        main.setScriptEvents(
            [&](int16_t id) {
                ++fired[id];
                script.fire(CEventGenerator::TimerTick, {Variant(id)});
                // The DoEvents wait ends by a menu item once the timers ran out meanwhile.
                if (c.doEvents && waiting && !released && tickedWhileWaiting()) {
                    released = true;
                    script.fire(CEventGenerator::UserMenu, {Variant(int32_t{47001})});
                }
            },
            [&](int32_t id) { script.fire(CEventGenerator::UserMenu, {Variant(id)}); });
        ASSERT_TRUE(runUntil([&] { return waiting; }, 20000)) << "the handler never waited";
        if (c.doEvents)
            EXPECT_TRUE(runUntil([&] { return released; }, 10000)) << "no tick while waiting";
        else
            EXPECT_TRUE(tickedInBox) << "no tick while the box was up";
        const size_t chains = c.twoTimers ? 2 : 1;
        EXPECT_TRUE(runUntil([&] { return goesOn.size() == chains; }, 10000))
            << "a chain stopped: " << goesOn.size() << " of " << chains << " went on";
        std::sort(goesOn.begin(), goesOn.end());
        std::vector<std::string> expected = {"Chain 1 goes on"};
        if (c.twoTimers)
            expected.push_back("Chain 2 goes on");
        EXPECT_EQ(goesOn, expected);
        main.setScriptEvents(nullptr, nullptr);
        ui.setMessageBoxHandler(nullptr);
    }
}

// While the handler's box is up for one window, the other window scans (its event is kept) and
// is closed: the kept scan goes with it. Once the box is answered and acquisition goes on, the
// next box is the held window's again, never one about the closed window.
TEST(ScriptEventBoxTest, AClosedWindowsKeptScanNeverReachesTheHandler)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    seedEventAutoRun(
        "ready.bas",
        "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
        "MsgBox \"Ready: \" & windowname\nEnd Sub\n");
    std::vector<SpectrumViewWidget*> views;
    std::string held;   // the window whose box was held up
    std::string closed; // the other window, closed while the box was up
    std::vector<std::string> after;
    bool closedInBox = false;
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
        const std::string prefix = "Ready: ";
        if (call.text.rfind(prefix, 0) != 0 || views.size() != 2)
            return ui::kIdOk;
        const std::string window = call.text.substr(prefix.size());
        if (closedInBox) {
            after.push_back(window);
            return ui::kIdOk;
        }
        if (!held.empty())
            return ui::kIdOk;
        held = window;
        SpectrumViewWidget* otherView =
            views[0]->core().windowName() == window ? views[1] : views[0];
        closed = otherView->core().windowName();
        MainFrameWidget& main = *app.mainFrameWidget();
        // The other window scans while the box is up; then no scan is left under way, and the
        // user closes that window.
        markChannelsUnscanned(otherView);
        EXPECT_TRUE(runUntil([&] { return channelsScannedSinceMark(otherView); }, 10000))
            << "the other window did not scan while the box was up";
        main.core().SetAcquisitionSuspended(2);
        EXPECT_TRUE(runUntil([&] { return !main.core().scanMessagesOwed(); }, 10000));
        otherView->GetParentFrame()->close();
        EXPECT_TRUE(runUntil([&] { return spectrumViews(main).size() == 1; }, 10000))
            << "the other window did not close";
        closedInBox = true;
        return ui::kIdOk;
    });
    views = startWithTwoWindows(app);
    ASSERT_EQ(views.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return closedInBox; }, 20000)) << "no box came";
    // The box was answered; acquisition goes on, and the held window's next scan shows the
    // next box. A kept scan of the closed window would have come before it.
    app.mainFrameWidget()->core().SetAcquisitionSuspended(0);
    EXPECT_TRUE(runUntil([&] { return !after.empty(); }, 20000)) << "no box after the close";
    for (const std::string& window : after)
        EXPECT_NE(window, closed) << "a kept scan of the closed window reached the handler";
    if (!after.empty()) {
        EXPECT_EQ(after.front(), held);
    }
    ui.setMessageBoxHandler(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
