// An event-driven script whose NewSpectraReady handler shows a MsgBox: the scans that come
// while the box is up do not run the handler again on top of it, so the user sees one box at
// a time; once it is answered, the next scan's event reaches the handler again. Offscreen, on
// the real driver library without hardware, the script started as the auto-run script.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QApplication>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
