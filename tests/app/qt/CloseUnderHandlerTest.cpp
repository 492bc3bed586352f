// A window closed while its own handler waits in a box (the auto-run script's question in the
// first scan, an event-driven script's MsgBox in the scan's NewSpectraReady, a grid window's
// own save question) goes from the screen and from every list at once, and is destroyed only
// once that handler has left: by an outside client's call and by every road of the user. The
// box is answered from inside a loop of its own, as a real box's, in which the close arrives.
// Offscreen, on the real driver library without hardware.
#include "app/automation/qt/AutomationServer.h"
#include "app/qt/ChildGridFrame.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "app/windows/HarluneGridView.h"
#include "app/windows/qt/GridViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fw = platform::framework;
namespace ui = platform::qt;

std::string testFile(const std::string& name, const std::string& text)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

using Client = AutomationSocketClient;

// The ways a window is closed: by a client, and by the user's File > Close, the title bar's
// close (its system menu's Close, which the close button runs too) and File > Exit.
enum class Road
{
    Client,
    FileClose,
    TitleBar,
    Exit,
};

const char* roadName(Road road)
{
    switch (road) {
    case Road::Client:
        return "a client's call";
    case Road::FileClose:
        return "File > Close";
    case Road::TitleBar:
        return "the title bar's close";
    case Road::Exit:
        return "File > Exit";
    }
    return "?";
}

class CloseUnderHandlerTest : public ::testing::Test
{
protected:
    CloseUnderHandlerTest() { CHarluneApp::useScanCountViews(false); }
    ~CloseUnderHandlerTest() override { ui.setMessageBoxHandler(nullptr); }

    // Runs the road from inside the box's loop, as an event of that loop, and lets the loop go
    // on until the work the road left for it (deferred deletions among it) has been done.
    void closeFromInsideTheBox(const std::function<void()>& close)
    {
        bool closed = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                close();
                closed = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return closed; }, 20000));
        bool after = false;
        QMetaObject::invokeMethod(
            qApp, [&] { after = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return after; }, 20000));
    }

    void closeBy(Road road, CHarluneApp& app, fw::ChildFrame* frame, Client& client,
                 const char* closeMember, const std::string& title)
    {
        MainFrameWidget& main = *app.mainFrameWidget();
        switch (road) {
        case Road::Client: {
            const QJsonObject reply =
                client.call("Harlune.GenWindows", closeMember, {QString::fromStdString(title)});
            EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("text").toString().toStdString();
            EXPECT_TRUE(reply.value("result").toBool());
            break;
        }
        case Road::FileClose:
            frame->MDIActivate();
            triggerMenuItem(main, fw::ID_FILE_CLOSE);
            break;
        case Road::TitleBar: {
            QAction* close = nullptr;
            for (QAction* action : frame->systemMenu()->actions())
                if (action->text().remove('&') == QStringLiteral("Close"))
                    close = action;
            ASSERT_NE(close, nullptr);
            close->trigger();
            break;
        }
        case Road::Exit:
            triggerMenuItem(main, fw::ID_APP_EXIT);
            break;
        }
    }

    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
};

// Where a box waits after a spectrum window's first scan: an event-driven script's MsgBox in
// the NewSpectraReady event the scan fires (the scan's handling waits in it), or the auto-run
// script's question to switch to Procedural mode, which the first scan asks for and which comes
// once that scan's handling has returned (no handling of the window waits in it).
struct ScanBox
{
    const char* name;
    const char* script;
    const char* boxText;
    bool inScanHandling;
};

const ScanBox kScanBoxes[] = {
    {"the auto-run script's mode question", "Sub Main\nEnd Sub\n", "Procedural", false},
    {"an event script's MsgBox",
     "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
     "MsgBox \"Ready: \" & windowname\nEnd Sub\n",
     "Ready: ", true},
};

TEST_F(CloseUnderHandlerTest, SpectrumWindowClosedWhileItsScanHandlerWaitsInABox)
{
    for (const ScanBox& box : kScanBoxes) {
        for (Road road : {Road::Client, Road::FileClose, Road::TitleBar, Road::Exit}) {
            SCOPED_TRACE(std::string(box.name) + ", closed by " + roadName(road));
            seedNoHardwareSpectrometer();
            {
                CINIFileSupport store(nullptr, 1);
                store.WriteInt("Scripting\\BasicIDE", "EventMode", 1);
                store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
                store.WriteString("Scripting\\AutoRunScript", "Filename",
                                  testFile("auto.bas", box.script).c_str());
                store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
            }
            DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
            CHarluneApp app(library);
            std::unique_ptr<Client> client;
            QPointer<fw::ChildFrame> target;
            // Spectrum1's frame, found when its box comes (which may be before the start ends).
            const auto findTarget = [&] {
                if (MainFrameWidget* main = app.mainFrameWidget())
                    for (SpectrumViewWidget* view : spectrumViews(*main))
                        if (view->GetParentFrame()->windowTitle().startsWith("Spectrum1"))
                            target = view->GetParentFrame();
            };
            int boxes = 0;
            bool hiddenWhileUp = false;
            bool aliveWhileUp = false;
            ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
                if (call.text.find(box.boxText) == std::string::npos || boxes++ != 0)
                    return ui::kIdNo;
                findTarget();
                if (!target) {
                    ADD_FAILURE() << "no window Spectrum1 when its box came";
                    return ui::kIdNo;
                }
                if (!client)
                    client = std::make_unique<Client>(app);
                closeFromInsideTheBox([&] {
                    closeBy(road, app, target, *client, "CloseSpectrumWindow", "Spectrum1");
                });
                // Gone from the screen and from every list while the box is still up, but not
                // freed under the handler that waits in it.
                hiddenWhileUp = !target || target->isHidden();
                aliveWhileUp = !target.isNull();
                if (road == Road::Client) {
                    const QJsonObject again =
                        client->call("Harlune.GenWindows", "CloseSpectrumWindow", {"Spectrum1"});
                    EXPECT_FALSE(again.value("result").toBool()) << "the window is still listed";
                }
                return ui::kIdNo;
            });
            // The first window's first scan comes after the start, from the program's loop.
            ASSERT_TRUE(app.InitInstance({"/none"}));
            MainFrameWidget& main = *app.mainFrameWidget();
            ASSERT_TRUE(runUntil([&] { return boxes > 0; }, 20000)) << "no box came";
            // File > Exit waits for a running script's event to end before it closes anything.
            EXPECT_TRUE(hiddenWhileUp || road == Road::Exit);
            // Held while its handling waits in the box; with none on the stack the close is
            // done at once (File > Exit's too, when no script runs).
            if (box.inScanHandling) {
                EXPECT_TRUE(aliveWhileUp);
            }
            // Destroyed once the handler has left.
            EXPECT_TRUE(runUntil([&] { return target.isNull(); }, 20000));
            if (road == Road::Exit) {
                EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 20000));
                continue;
            }
            // The program goes on: a new window scans.
            app.NewSpectrumWindow();
            const std::vector<SpectrumViewWidget*> views = spectrumViews(main);
            ASSERT_EQ(views.size(), 1u);
            EXPECT_TRUE(everyChannelScansTwice(views));
        }
    }
}

// The driver's own box inside a window's scan start: a window on a card that is not there
// (with the hardware in use, not "/none") is told at each start of its scans that the
// driver's initialisation is incomplete. The box's loop lets the window be closed; the start
// goes on with the window held, and the window goes once the start has returned.
TEST_F(CloseUnderHandlerTest, SpectrumWindowClosedWhileTheDriverBoxOfItsScanStartIsUp)
{
    for (Road road : {Road::Client, Road::FileClose, Road::TitleBar}) {
        SCOPED_TRACE(std::string("closed by ") + roadName(road));
        seedNoHardwareSpectrometer();
        const std::string noCard = writeSpectrometerFile(
            "NoCard.spec", "SpectrometerType=Istrel\r\nADCType=CadrelPCI\r\nInitialized=1\r\n");
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& main = *app.mainFrameWidget();
        Client client(app);
        ASSERT_TRUE(app.NewSpectrumWindow());
        QPointer<fw::ChildFrame> target = main.MDIGetActive();
        ASSERT_FALSE(target.isNull());
        const std::string title =
            CHarluneSpectrumView::windowNameOf(target->windowTitle().toStdString());

        int boxes = 0;
        bool hiddenWhileUp = false;
        bool aliveWhileUp = false;
        ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
            // Only the driver's box inside a scan start counts.
            if (call.caption != "VYKDrv Warning" || !main.core().scanStarting() || boxes++ != 0)
                return ui::kIdNo;
            closeFromInsideTheBox(
                [&] { closeBy(road, app, target, client, "CloseSpectrumWindow", title); });
            hiddenWhileUp = !target || target->isHidden();
            aliveWhileUp = !target.isNull();
            if (road == Road::Client) {
                const QJsonObject again = client.call("Harlune.GenWindows", "CloseSpectrumWindow",
                                                      {QString::fromStdString(title)});
                EXPECT_FALSE(again.value("result").toBool()) << "the window is still listed";
            }
            return ui::kIdOk;
        });
        // The window's next scan start (from the program's loop) shows the box.
        chooseConfigurationFile(ui, main, app::res::ID_OPEN_CONFIGURATION, noCard);
        ASSERT_TRUE(runUntil([&] { return boxes > 0; }, 20000)) << "no box came";
        EXPECT_TRUE(hiddenWhileUp);
        EXPECT_TRUE(aliveWhileUp);
        EXPECT_TRUE(runUntil([&] { return target.isNull(); }, 20000));
        // The program goes on: the other window scans, or says why not.
        const std::vector<SpectrumViewWidget*> views = spectrumViews(main);
        ASSERT_EQ(views.size(), 1u);
        triggerMenuItem(main, app::res::ID_KICK_START);
        const bool scans = everyChannelScansTwice(views);
        const std::string why = main.core().scanProblem(views[0]->core().record().window);
        EXPECT_TRUE(scans || !why.empty());
        ui.setMessageBoxHandler(nullptr);
    }
}

// File > New's window is the first to scan once AutoRun is turned on: its first scan opens the
// AutoRun script. The script starts once the command that made the window has returned, not
// under the menu item that chose it, in the threaded scan and in the blocking one (whose
// driver call hands the scan's messages over from inside it).
TEST_F(CloseUnderHandlerTest, AutoRunScriptOfFileNewsWindowStartsAfterTheCommand)
{
    for (const char* singleThread : {"0", "1"}) {
        SCOPED_TRACE(std::string("SingleThread=") + singleThread);
        seedNoHardwareSpectrometer();
        // Two channels: the blocking scan exposes the second after the first one's message.
        const std::string twoChannels = writeSpectrometerFile(
            "TwoChannels.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n"
                                "[Channel0]\r\nChannelEnabled=1\r\n"
                                "[Channel1]\r\nChannelEnabled=1\r\n");
        {
            CINIFileSupport store(nullptr, 1);
            store.WriteString("Preferences", "DefaultSpectrometer", twoChannels.c_str());
            store.WriteString("Preferences", "SingleThread", singleThread);
            store.WriteInt("Scripting\\BasicIDE", "EventMode", 0);
            store.WriteInt("Scripting\\AutoRunScript", "Enabled", 0);
        }
        const std::string script =
            testFile("auto-new.bas", "Sub Main\nMsgBox \"AutoRun started\"\nEnd Sub\n");
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& main = *app.mainFrameWidget();
        // The first window's first scan is over before AutoRun is turned on.
        ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));
        CMainFrame::AutoRunScript& autoRun = main.core().autoRunScript();
        autoRun.enabled = 1;
        autoRun.filename = script;
        autoRun.encrypted = 0;

        int commandsOnStack = 0;
        int starts = 0;
        bool startedUnderTheCommand = false;
        ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
            if (call.text.find("AutoRun started") != std::string::npos) {
                ++starts;
                startedUnderTheCommand = startedUnderTheCommand || commandsOnStack > 0;
            }
            return ui::kIdOk;
        });
        bool chosen = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                ++commandsOnStack;
                triggerMenuItem(main, app::res::ID_FILE_NEW_SPECTRUM);
                --commandsOnStack;
                chosen = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return chosen && starts > 0; }, 20000))
            << "the AutoRun script did not start";
        EXPECT_FALSE(startedUnderTheCommand);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(spectrumViews(main).size(), 2u);
        ui.setMessageBoxHandler(nullptr);
    }
}

// A grid window's own close asks to save its changed sheet; a client closes the window while
// the question is up. Whatever the question's answer, the window goes, and only after the
// close that asked has left.
TEST_F(CloseUnderHandlerTest, GridWindowClosedByAClientWhileItsSaveQuestionIsUp)
{
    for (Road road : {Road::FileClose, Road::TitleBar}) {
        for (int answer : {ui::kIdNo, ui::kIdCancel}) {
            SCOPED_TRACE(std::string("asked by ") + roadName(road) + ", answered " +
                         std::to_string(answer));
            seedNoHardwareSpectrometer();
            DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance({"/none"}));
            MainFrameWidget& main = *app.mainFrameWidget();
            Client client(app);
            const QJsonObject made =
                client.call("Harlune.GenWindows", "NewGridWindow", {3, 3, 1, "Numbers"});
            ASSERT_TRUE(made.value("ok").toBool());
            QPointer<fw::ChildFrame> grid;
            for (fw::ChildFrame* frame : main.childFrames())
                if (dynamic_cast<CChildGridFrame*>(frame) != nullptr)
                    grid = frame;
            ASSERT_FALSE(grid.isNull());
            auto* gridView = dynamic_cast<GridViewWidget*>(grid->GetActiveView());
            ASSERT_NE(gridView, nullptr);
            gridView->core().SetCellText(1, 1, "changed");

            int questions = 0;
            bool aliveWhileUp = false;
            ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
                if (call.text.rfind("Save changes", 0) != 0 || questions++ != 0)
                    return ui::kIdNo;
                closeFromInsideTheBox([&] {
                    closeBy(Road::Client, app, grid, client, "CloseGridWindow", "Numbers");
                });
                aliveWhileUp = !grid.isNull();
                return answer;
            });
            // The user's close comes from the program's loop, as a click does.
            bool asked = false;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    closeBy(road, app, grid, client, "CloseGridWindow", "Numbers");
                    asked = true;
                },
                Qt::QueuedConnection);
            ASSERT_TRUE(runUntil([&] { return asked; }, 20000));
            EXPECT_EQ(questions, 1);
            EXPECT_TRUE(aliveWhileUp);
            EXPECT_TRUE(runUntil([&] { return grid.isNull(); }, 20000));
            ui.setMessageBoxHandler(nullptr);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
