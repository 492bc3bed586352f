#pragma once

// The program offscreen on the real driver library without hardware, as scripts/run starts it:
// its seeded settings, its spectrum windows and whether each of their channels scans, the menu
// items and dialogs a user drives it through, and a request of an outside client on its
// automation socket.
#include "app/automation/qt/AutomationServer.h"
#include "app/dialogs/DataAcquisitionPropertySheet.h"
#include "app/dialogs/DataAcquisitionSettings.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlIds.h"
#include "platform/qt/UiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Writes a spectrometer configuration file with these "General" lines (and any sections after
// them) into the test's folder and answers its path.
inline std::string writeSpectrometerFile(const std::string& name, const std::string& general)
{
    const std::string spec = frames_test::testDir() + "/" + name;
    std::ofstream file(spec, std::ios::binary | std::ios::trunc);
    file << "[General]\r\n" << general;
    EXPECT_TRUE(file.good()) << spec;
    return spec;
}

// Seeds the settings as scripts/run does: a driver set up before and a default spectrometer
// without A/D (the driver's synthetic channel), a short integration time and the threaded scan.
inline void seedNoHardwareSpectrometer()
{
    writeInitialisedDriverSetup();
    const std::string spec = writeSpectrometerFile(
        "Default.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
}

inline std::vector<SpectrumViewWidget*> spectrumViews(MainFrameWidget& frame)
{
    std::vector<SpectrumViewWidget*> views;
    for (platform::framework::ChildFrame* child : frame.childFrames())
        if (auto* view = dynamic_cast<SpectrumViewWidget*>(child->GetActiveView()))
            views.push_back(view);
    return views;
}

inline SpectrumViewWidget* activeView(MainFrameWidget& frame)
{
    return dynamic_cast<SpectrumViewWidget*>(frame.MDIGetActive()->GetActiveView());
}

// Starts the program without hardware ("/none") and opens a second spectrum window beside the
// first; answers the spectrum windows' views (none when the start failed).
inline std::vector<SpectrumViewWidget*> startWithTwoWindows(CHarluneApp& app)
{
    const bool started = app.InitInstance({"/none"});
    EXPECT_TRUE(started);
    if (!started)
        return {};
    app.NewSpectrumWindow();
    return spectrumViews(*app.mainFrameWidget());
}

// A value no scan of the synthetic source gives: a channel that shows it at pixel 1000 has had
// no scan since it was put there.
inline constexpr double kNoScan = -7.0;

// Marks every enabled channel of a window as having had no scan.
inline void markChannelsUnscanned(SpectrumViewWidget* view)
{
    const RegistrationRecord& record = view->core().record();
    for (int k = 0; k < 8; ++k)
        if (record.channelEnables[k] != 0)
            view->core().document().spectra().processed[k][1000] = kNoScan;
}

// True once every enabled channel of the window had a scan since it was marked.
inline bool channelsScannedSinceMark(SpectrumViewWidget* view)
{
    const RegistrationRecord& record = view->core().record();
    for (int k = 0; k < 8; ++k)
        if (record.channelEnables[k] != 0 &&
            view->core().document().spectra().processed[k][1000] == kNoScan)
            return false;
    return true;
}

// Every enabled channel of every window is processed twice within the bound.
inline bool everyChannelScansTwice(const std::vector<SpectrumViewWidget*>& views)
{
    for (int round = 0; round < 2; ++round) {
        std::for_each(views.begin(), views.end(), markChannelsUnscanned);
        if (!runUntil(
                [&] { return std::all_of(views.begin(), views.end(), channelsScannedSinceMark); },
                10000))
            return false;
    }
    return true;
}

inline int enabledChannels(SpectrumViewWidget* view)
{
    const RegistrationRecord& record = view->core().record();
    return static_cast<int>(std::count_if(std::begin(record.channelEnables),
                                          std::end(record.channelEnables),
                                          [](int16_t enable) { return enable != 0; }));
}

// Chooses a menu item of the main window, which must be there and enabled.
inline void triggerMenuItem(MainFrameWidget& frame, unsigned id)
{
    QAction* item = frames_test::menuAction(frame.menuBar(), id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_TRUE(item->isEnabled()) << id;
    item->trigger();
}

// Clicks the tool-bar button of a command in the tool bars under root (the main window: its own
// bars and its windows'; a child frame: that window's), or triggers its action where the
// offscreen bar shows no button; false when no bar there has the command enabled.
inline bool clickToolButton(QWidget& root, unsigned id)
{
    for (QToolBar* bar : root.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->data().toUInt() == id && action->isEnabled()) {
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                if (button != nullptr && button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
                else
                    action->trigger();
                return true;
            }
    return false;
}

// Chooses a command that asks for a configuration file (Open Configuration, Save Configuration
// As), with the file dialog answered by the file and the question whether to make it the
// default configuration by No.
inline void chooseConfigurationFile(platform::qt::ScriptedUiServices& ui, MainFrameWidget& frame,
                                    unsigned id, const std::string& file)
{
    ui.answerFileDialog(std::vector<std::string>{file});
    ui.answerMessageBox(platform::qt::kIdNo); // not the default configuration
    triggerMenuItem(frame, id);
}

// Configure Data Acquisition of the active window, opened from inside a running loop as from
// the program's own (so its modal loop is nested and runs no idle hook): each time typed into
// the integration time key by key, then Apply, then `afterApply` with the time typed; at the
// end Cancel. Fails the test if the dialog is still up after the bound.
inline void applyTimesInConfigureDataAcquisition(MainFrameWidget& frame,
                                                 const std::vector<const char*>& typed,
                                                 const std::function<void(const char*)>& afterApply)
{
    bool answered = false;
    answerNextModal<CDataAcquisitionPropertySheet>([&](CDataAcquisitionPropertySheet& sheet) {
        auto* edit = platform::framework::findControl<QLineEdit>(sheet.GetPage(0),
                                                                 app::dialogs::id::kIntegration);
        auto* apply = platform::framework::findControl<QAbstractButton>(&sheet, 12321);
        EXPECT_NE(edit, nullptr);
        EXPECT_NE(apply, nullptr);
        for (const char* time : typed) {
            if (edit == nullptr || apply == nullptr)
                break;
            SCOPED_TRACE(time);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(time));
            QTest::mouseClick(apply, Qt::LeftButton);
            afterApply(time);
        }
        answered = true;
        sheet.pressCancel();
    });
    QTimer::singleShot(0, [&] { triggerMenuItem(frame, 32819); });
    ASSERT_TRUE(
        runUntil([&] { return answered && QApplication::activeModalWidget() == nullptr; }, 120000));
}

// One request of an outside client on the program's automation socket; answers the reply.
inline QJsonObject clientRequest(QLocalSocket& client, const QJsonObject& request)
{
    client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!runUntil([&] { return client.canReadLine(); }, 10000))
        return {};
    return QJsonDocument::fromJson(client.readLine()).object();
}

// An outside client on the program's automation socket, connected when it is made.
class AutomationSocketClient
{
public:
    explicit AutomationSocketClient(CHarluneApp& app)
    {
        app::automation::AutomationServer* server = app.automationServer();
        EXPECT_NE(server, nullptr);
        if (server == nullptr)
            return;
        m_socket.connectToServer(QString::fromStdString(server->socketPath()));
        EXPECT_TRUE(runUntil([&] { return server->connectionCount() == 1; }));
    }

    // Calls a method of a new object of the class; answers the reply.
    QJsonObject call(const char* progId, const char* member, const QJsonArray& args)
    {
        return invoke(progId, member, "method", args);
    }
    // Puts or gets a property of a new object of the class (on the window it starts on).
    QJsonObject put(const char* progId, const char* member, const QJsonValue& value)
    {
        return invoke(progId, member, "put", {value});
    }
    QJsonObject get(const char* progId, const char* member)
    {
        return invoke(progId, member, "get", {});
    }

private:
    QJsonObject invoke(const char* progId, const char* member, const char* call,
                       const QJsonArray& args)
    {
        const QJsonObject created =
            clientRequest(m_socket, {{"id", ++m_id}, {"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(created.value("ok").toBool()) << progId;
        return clientRequest(m_socket, {{"id", ++m_id},
                                        {"request", "invoke"},
                                        {"handle", created.value("handle").toInteger()},
                                        {"member", member},
                                        {"call", call},
                                        {"args", args}});
    }

    QLocalSocket m_socket;
    int m_id = 0;
};
