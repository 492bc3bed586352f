// Scripts and the scans of the windows, offscreen on the real driver library without hardware,
// each script started as the auto-run script. An event-driven script whose NewSpectraReady
// handler shows a MsgBox: the scans that come while the box is up do not run the handler again
// on top of it, so the user sees one box at a time; once it is answered, the next scan's event
// reaches the handler again, and another window's scan that came meanwhile reaches it too. A
// procedural auto-run script that waits in DoEvents gets the scans of every window.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/MainFrame.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
