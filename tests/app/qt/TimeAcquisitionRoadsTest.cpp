// Every road that halts or takes over acquisition, against a window's time acquisition in each
// of its states, offscreen on the real driver library without hardware: a run that reads
// running keeps taking samples afterwards. A road that would stop its sampling is refused with
// the reason; a run that starts or resumes while acquisition is halted resumes acquisition.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/MainFrame.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace app::res;

enum class RunState
{
    Running,
    // Paused when the road is taken, resumed after it.
    Paused,
    // Stopped when the road is taken, started once the road's scan is answered.
    Stopped,
    // Stopped when the road is taken, started at once, while the road's scan still waits.
    StartedWhileWaiting,
};

const char* nameOf(RunState state)
{
    switch (state) {
    case RunState::Running:
        return "running";
    case RunState::Paused:
        return "paused, resumed after";
    case RunState::Stopped:
        return "stopped, started after";
    case RunState::StartedWhileWaiting:
        return "started while the road's scan waits";
    }
    return "";
}

struct Program
{
    CHarluneApp& app;
    AutomationSocketClient& client;
    SpectrumViewWidget* timed;
    SpectrumViewWidget* other;
    // A sample spectrum file of the timed window, for a client to show.
    std::string sampleFile;
};

std::string titleOf(SpectrumViewWidget* view)
{
    return view->GetParentFrame()->windowTitle().toStdString();
}

// A road answers the client's reply, or nothing for the user's roads.
struct Road
{
    const char* name;
    // Whether the road halts acquisition or freezes the timed window (refused while the run
    // is running, said on the status line).
    bool halts;
    std::function<QJsonObject(Program&)> take;
    // Whether its refusal is said on the status line too.
    bool saysOnStatusLine = false;
};

QJsonObject acquisitionCall(Program& p, const char* member, const QJsonArray& args = {})
{
    return p.client.call("Harlune.GenAcquisition", member, args);
}

int sampleIndex(SpectrumViewWidget* view)
{
    return view->core().timeRun().sampleIndex;
}

// A client's call on the timed window (the active one, where a new object starts).
QJsonObject timedWindowCall(Program& p, const std::function<QJsonObject()>& call)
{
    p.timed->GetParentFrame()->MDIActivate();
    return call();
}

TEST(TimeAcquisitionRoadsTest, NoRoadLeavesARunReadingRunningWithoutSamples)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    const std::vector<SpectrumViewWidget*> views = startWithTwoWindows(app);
    ASSERT_EQ(views.size(), 2u);
    MainFrameWidget& main = *app.mainFrameWidget();
    CMainFrame& core = main.core();
    AutomationSocketClient client(app);
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    Program program{app, client, views[0], views[1], files.filePath("sample.dat").toStdString()};
    ASSERT_TRUE(everyChannelScansTwice(views));
    ASSERT_TRUE(timedWindowCall(program,
                                [&] {
                                    return client.call(
                                        "Harlune.SpecSpectrumFiles", "SaveSample",
                                        {0, QString::fromStdString(program.sampleFile)});
                                })
                    .value("ok")
                    .toBool());

    // Every scan of the window is a sample, from the first one on, until stopped.
    CHarluneSpectrumView& timed = views[0]->core();
    app::spectrum::TimeAcquisitionSettings& settings = timed.timeParameters().settings;
    settings.StreamDataToDisk = 0;
    settings.SaveFullSpectrum = 0;
    settings.SaveEveryAcquisition = 1;
    settings.ContinueUntilManuallyStopped = 1;
    settings.InitialDelay = 0;
    timed.OnCommand(ID_TIME_ACTIVATE);
    ASSERT_EQ(timed.timeAcquisitionMode(), 1);

    const Road roads[] = {
        {"a client's HaltAcquisition", true,
         [](Program& p) { return acquisitionCall(p, "HaltAcquisition"); }},
        {"a client's GetNextAcquisition", true,
         [](Program& p) { return acquisitionCall(p, "GetNextAcquisition"); }},
        {"a client's GetAcquisitionForWindow of the timed window", true,
         [](Program& p) {
             return acquisitionCall(p, "GetAcquisitionForWindow",
                                    {QString::fromStdString(titleOf(p.timed))});
         }},
        {"a client's GetAcquisitionForWindow of the other window", true,
         [](Program& p) {
             return acquisitionCall(p, "GetAcquisitionForWindow",
                                    {QString::fromStdString(titleOf(p.other))});
         }},
        {"a client's StartAcquisition", false,
         [](Program& p) { return acquisitionCall(p, "StartAcquisition"); }},
        {"Kick Start", false,
         [](Program& p) {
             p.app.mainFrameWidget()->core().OnKickStart();
             return QJsonObject{};
         }},
        {"the timed window's Snapshot", true,
         [](Program& p) {
             p.timed->core().OnCommand(ID_SNAPSHOT);
             return QJsonObject{};
         },
         true},
        {"the freeze every window is sent", true,
         [](Program& p) {
             p.app.mainFrameWidget()->sendSpectrumCommand(2, 1);
             // The other windows freeze, whatever the timed window's run does.
             EXPECT_EQ(p.other->core().snapshotState(), 1);
             return QJsonObject{};
         },
         true},
        {"Global Snapshot", true,
         [](Program& p) {
             p.app.mainFrameWidget()->core().OnGlobalSnapshot();
             // The other windows freeze, whatever the timed window's run does.
             EXPECT_EQ(p.other->core().snapshotState(), 1);
             return QJsonObject{};
         },
         true},
        {"a client's SnapshotMode", true,
         [](Program& p) {
             return timedWindowCall(
                 p, [&] { return p.client.put("Harlune.SpecDataDisplay", "SnapshotMode", true); });
         },
         true},
        {"a client's OpenSample", true,
         [](Program& p) {
             return timedWindowCall(p, [&] {
                 return p.client.call("Harlune.SpecSpectrumFiles", "OpenSample",
                                      {0, QString::fromStdString(p.sampleFile)});
             });
         },
         true},
    };
    const RunState states[] = {RunState::Running, RunState::Paused, RunState::Stopped,
                               RunState::StartedWhileWaiting};

    // The road's own scan is answered (acquisition rests halted), or acquisition goes on.
    const auto settled = [&] {
        return core.GetAcquisitionSuspended() == 0 || !core.scanMessagesOwed();
    };
    for (const Road& road : roads) {
        for (const RunState state : states) {
            SCOPED_TRACE(std::string(road.name) + ", the run " + nameOf(state));
            if (state == RunState::Running || state == RunState::Paused) {
                timed.OnCommand(ID_TIME_START);
                ASSERT_TRUE(runUntil([&] { return sampleIndex(views[0]) >= 2; }))
                    << "the run took no sample before the road";
                if (state == RunState::Paused)
                    timed.OnCommand(ID_TIME_PAUSE);
            }

            const QJsonObject reply = road.take(program);
            const bool refused = !reply.isEmpty() && !reply.value("ok").toBool();
            if (road.halts && state == RunState::Running && !reply.isEmpty()) {
                EXPECT_TRUE(refused) << "a halt while the run samples was taken";
                EXPECT_NE(reply.value("text").toString().toStdString().find("time acquisition"),
                          std::string::npos)
                    << reply.value("text").toString().toStdString();
            } else if (!reply.isEmpty()) {
                EXPECT_FALSE(refused) << reply.value("text").toString().toStdString();
            }
            // A client's reply carries the reason (above); while the client waits for it the
            // next scan may already have written the status line, so the line is read only
            // after the roads that refuse at once, without a reply.
            if (road.saysOnStatusLine && state == RunState::Running && reply.isEmpty()) {
                const std::string status = main.statusBar()->currentMessage().toStdString();
                EXPECT_NE(status.find("time acquisition"), std::string::npos) << status;
            }

            if (state == RunState::StartedWhileWaiting) {
                timed.OnCommand(ID_TIME_START);
            } else if (state == RunState::Stopped) {
                ASSERT_TRUE(runUntil(settled));
                timed.OnCommand(ID_TIME_START);
            } else if (state == RunState::Paused) {
                ASSERT_TRUE(runUntil(settled));
                timed.OnCommand(ID_TIME_PAUSE);
            }

            // The run reads running: it goes on taking samples.
            EXPECT_TRUE(timed.timeAcquisitionActive());
            const int before = sampleIndex(views[0]);
            EXPECT_TRUE(runUntil([&] { return sampleIndex(views[0]) >= before + 3; }, 15000))
                << "the run reads running and stands at sample " << sampleIndex(views[0])
                << ", acquisition halted: " << core.GetAcquisitionSuspended();

            // The next row starts from a stopped run and a running round-robin.
            timed.OnCommand(ID_TIME_STOP);
            for (SpectrumViewWidget* view : views)
                view->core().setSnapshotState(0);
            core.followSnapshots();
            core.SetAcquisitionSuspended(0);
            core.OnKickStart();
            ASSERT_TRUE(everyChannelScansTwice(views));
        }
    }
}

// A client's halt with no spectrum window open changes nothing and says why: a window opened
// afterwards scans.
TEST(TimeAcquisitionRoadsTest, AHaltWithNoSpectrumWindowLeavesNoHaltBehind)
{
    CHarluneApp::useScanCountViews(false);
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& main = *app.mainFrameWidget();
    const auto children = main.childFrames();
    for (platform::framework::ChildFrame* child : children)
        child->close();
    ASSERT_TRUE(runUntil([&] { return spectrumViews(main).empty(); }));
    AutomationSocketClient client(app);

    const QJsonObject reply = client.call("Harlune.GenAcquisition", "HaltAcquisition", {});
    EXPECT_FALSE(reply.value("ok").toBool());
    EXPECT_NE(reply.value("text").toString().toStdString().find("no spectrum window is open"),
              std::string::npos)
        << reply.value("text").toString().toStdString();
    EXPECT_EQ(main.core().GetAcquisitionSuspended(), 0);

    app.NewSpectrumWindow();
    EXPECT_TRUE(everyChannelScansTwice(spectrumViews(main)));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
