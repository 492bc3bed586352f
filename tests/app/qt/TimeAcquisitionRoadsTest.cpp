// Every road that halts or takes over acquisition, or freezes a window, against a window's time
// acquisition in each of its states, offscreen on the real driver library without hardware: a
// run that reads running keeps taking samples afterwards. A road that would stop its sampling is
// refused with the reason: a user's road in one box, a client's in its reply, a script's on the
// status line without a box; a run that starts or resumes while acquisition is halted resumes
// acquisition, and shows its frozen window's scans again.
#include "app/dialogs/DataAcquisitionSettings.h"
#include "app/dialogs/MainFrameDialogAdapter.h"
#include "app/dialogs/SpectrumViewDialogAdapter.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/MainFrame.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/framework/ChildFrame.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/automation/AutomationCall.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
    // A processed spectrum file of the timed window, in Scope mode.
    std::string processedFile = {};
    platform::qt::ScriptedUiServices* ui = nullptr;
    // The run's state when the road is taken.
    RunState state = RunState::Running;
    // The warnings a dialog's apply gave.
    std::vector<std::string> warnings = {};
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
    // Whether the user at the screen is told in a box (or a dialog's warning) too.
    bool saysInABox = false;
    // Whether a run started while the road waits starts while its file dialog is up: the
    // road is then refused as under a running run.
    bool startsInItsDialog = false;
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

// Answers the road's file dialog by the file. Started while the road waits, the run starts
// while the dialog is up, as a client's or the user's start would.
class FileDialogAnswer
{
public:
    FileDialogAnswer(Program& p, const std::string& file) : m_ui(*p.ui)
    {
        if (p.state != RunState::StartedWhileWaiting) {
            m_ui.answerFileDialog(std::vector<std::string>{file});
            return;
        }
        m_ui.setFileDialogHandler([&p, file](const platform::qt::FileDialogRequest&) {
            p.timed->core().OnCommand(ID_TIME_START);
            return std::optional<platform::qt::FileDialogResult>(
                platform::qt::FileDialogResult{{file}, 1});
        });
    }
    ~FileDialogAnswer() { m_ui.setFileDialogHandler({}); }
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

private:
    platform::qt::ScriptedUiServices& m_ui;
};

// A menu item of the timed window, its file dialog answered by the file.
QJsonObject openFromTheMenu(Program& p, unsigned id, const std::string& file)
{
    p.timed->GetParentFrame()->MDIActivate();
    const FileDialogAnswer answer(p, file);
    triggerMenuItem(*p.app.mainFrameWidget(), id);
    return {};
}

// A script's member that shows the timed window's file dialog, answered by the file. (A
// client's call shows no dialog: nobody at the screen answers it.)
QJsonObject openThroughTheDialogMember(Program& p, const char* member, const std::string& file)
{
    using namespace platform::automation;
    p.timed->GetParentFrame()->MDIActivate();
    const FileDialogAnswer answer(p, file);
    DispatchPtr files;
    EXPECT_EQ(ClassRegistry::instance().CreateInstance("Harlune.SpecSpectrumFiles", files), S_OK);
    if (files)
        call(*files, member);
    return {};
}

// A command of the timed window through a user's road: its menu item, or the button of its
// tool bar.
QJsonObject timedWindowMenuItem(Program& p, unsigned id)
{
    p.timed->GetParentFrame()->MDIActivate();
    triggerMenuItem(*p.app.mainFrameWidget(), id);
    return {};
}

QJsonObject timedWindowButton(Program& p, unsigned id)
{
    p.timed->GetParentFrame()->MDIActivate();
    EXPECT_TRUE(clickToolButton(*p.timed->GetParentFrame(), id)) << id;
    return {};
}

// A script's use of an object on the timed window. The script runs in the program: nobody
// waits for a reply, and a box would stop the script until someone answers it.
QJsonObject scriptOnTheTimedWindow(Program& p, const char* progId,
                                   const std::function<void(platform::automation::IDispatch&)>& use)
{
    using namespace platform::automation;
    p.timed->GetParentFrame()->MDIActivate();
    DispatchPtr object;
    EXPECT_EQ(ClassRegistry::instance().CreateInstance(progId, object), S_OK);
    if (object)
        use(*object);
    return {};
}

// Configure Data Acquisition's apply on the timed window with the long integration time mode
// chosen (the mode the sheet offers for the UlmarADC, on the program's own view and main frame).
// Under the running run the window keeps its trigger mode.
QJsonObject applyTheLongIntegrationMode(Program& p)
{
    constexpr int32_t kLongIntegrationMode = 4;
    MainFrameWidget& main = *p.app.mainFrameWidget();
    app::dialogs::MainFrameDialogAdapter frame(main.core(), main.allPreferences());
    app::dialogs::SpectrumViewDialogAdapter view(p.timed->core(), frame);
    const auto warn = [&](const std::string& text, const std::string&) {
        p.warnings.push_back(text);
    };
    app::dialogs::DataAcquisitionSettings settings =
        app::dialogs::DataAcquisitionSettings::load(view);
    const int32_t before = settings.triggerMode;
    settings.triggerMode = kLongIntegrationMode;
    bool openedInLongIntMode = before == kLongIntegrationMode;
    app::dialogs::applyDataAcquisitionSettings(settings, view, openedInLongIntMode, warn);
    if (p.state == RunState::Running) {
        EXPECT_EQ(view.record().triggerMode, before) << "the mode was entered under the run";
    }
    return {};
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
    program.processedFile = files.filePath("processed.Scope").toStdString();
    program.ui = &ui;
    ASSERT_TRUE(everyChannelScansTwice(views));
    ASSERT_TRUE(timedWindowCall(program,
                                [&] {
                                    return client.call(
                                        "Harlune.SpecSpectrumFiles", "SaveSample",
                                        {0, QString::fromStdString(program.sampleFile)});
                                })
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(timedWindowCall(program,
                                [&] {
                                    return client.call(
                                        "Harlune.SpecSpectrumFiles", "SaveProcessed",
                                        {0, QString::fromStdString(program.processedFile)});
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
         true, true},
        {"Spectrum > Snapshot", true,
         [](Program& p) { return timedWindowMenuItem(p, ID_SNAPSHOT); }, true, true},
        {"the Spectrum Controls bar's Snapshot button", true,
         [](Program& p) { return timedWindowButton(p, ID_SNAPSHOT); }, true, true},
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
         true, true},
        {"Spectrum > Global > Global Snapshot", true,
         [](Program& p) {
             timedWindowMenuItem(p, ID_GLOBAL_SNAPSHOT);
             EXPECT_EQ(p.other->core().snapshotState(), 1);
             return QJsonObject{};
         },
         true, true},
        {"the Global Functions bar's Global Snapshot button", true,
         [](Program& p) {
             EXPECT_TRUE(clickToolButton(*p.app.mainFrameWidget(), ID_GLOBAL_SNAPSHOT));
             EXPECT_EQ(p.other->core().snapshotState(), 1);
             return QJsonObject{};
         },
         true, true},
        {"a client's SnapshotMode", true,
         [](Program& p) {
             return timedWindowCall(
                 p, [&] { return p.client.put("Harlune.SpecDataDisplay", "SnapshotMode", true); });
         },
         true},
        {"a script's SnapshotMode", true,
         [](Program& p) {
             return scriptOnTheTimedWindow(p, "Harlune.SpecDataDisplay", [](auto& display) {
                 put(display, "SnapshotMode", platform::automation::Variant(true));
             });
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
        {"a script's OpenSample", true,
         [](Program& p) {
             return scriptOnTheTimedWindow(p, "Harlune.SpecSpectrumFiles", [&](auto& files) {
                 using platform::automation::Variant;
                 EXPECT_EQ(asBool(call(files, "OpenSample",
                                       {Variant(int16_t{0}), Variant(p.sampleFile)})),
                           p.state != RunState::Running);
             });
         },
         true},
        {"File > Open > Sample...", true,
         [](Program& p) { return openFromTheMenu(p, ID_OPEN_SAMPLE, p.sampleFile); }, true, true,
         true},
        {"File > Open > Processed...", true,
         [](Program& p) { return openFromTheMenu(p, ID_OPEN_PROCESSED, p.processedFile); }, true,
         true, true},
        {"a script's OpenSampleDialog", true,
         [](Program& p) { return openThroughTheDialogMember(p, "OpenSampleDialog", p.sampleFile); },
         true, true, true},
        {"a script's OpenProcessedDialog", true,
         [](Program& p) {
             return openThroughTheDialogMember(p, "OpenProcessedDialog", p.processedFile);
         },
         true, true, true},
        {"Configure Data Acquisition's long integration time mode", true,
         applyTheLongIntegrationMode, false, true},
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

            ui.clear();
            program.warnings.clear();
            program.state = state;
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
            // The user at the screen is told in one box, however many windows the command
            // reaches; a client only in its reply, and a script's run never waits on a box.
            std::vector<std::string> told = program.warnings;
            for (const auto& box : ui.messageBoxes())
                told.push_back(box.text);
            const auto boxes = std::count_if(told.begin(), told.end(), [](const auto& text) {
                return text.find("time acquisition") != std::string::npos;
            });
            const bool refusedAtTheScreen =
                road.saysInABox &&
                (state == RunState::Running ||
                 (road.startsInItsDialog && state == RunState::StartedWhileWaiting));
            EXPECT_EQ(boxes, refusedAtTheScreen ? 1 : 0);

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
            for (SpectrumViewWidget* view : views) {
                view->core().setSnapshotState(0);
                view->core().record().triggerMode = 0;
            }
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
