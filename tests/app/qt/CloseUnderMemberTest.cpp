// A window closed while a script's member that acts on it waits in a question or a dialog it
// shows (an overwrite question, a set-up, a settings dialog of a spectrum or graph window), or
// while its tool-bar menu is open: the window leaves the screen and every list at once and is
// destroyed, with its document, once the member (or the menu) has left; the member finishes on a
// live window. By an outside client's call and by every road of the user, answered from inside the
// question's own loop, as the user would. Then a seeded walk over members and roads
// (HARLUNE_WALK_SEED replays one). Also: a window's close asks its own questions when the close is
// asked for, and a client's close asks nobody. Offscreen, on the real driver library without
// hardware.
#include "app/automation/qt/AutomationServer.h"
#include "app/dialogs/WarningDialog.h"
#include "app/qt/ChildFrameSpectrum.h"
#include "app/qt/ChildGraphFrame.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fw = platform::framework;
namespace ui = platform::qt;

std::string testPath(const std::string& name)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

std::string writeTestFile(const std::string& name, const std::string& text)
{
    const std::string path = testPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

using Client = AutomationSocketClient;

// The ways a window is closed: by a client, and by the user's File > Close, the title bar's
// close, File > Exit, and the session's end (the session manager's save phase with nobody to
// ask, then the close of the program's windows).
enum class Road
{
    Client,
    FileClose,
    TitleBar,
    Exit,
    SessionEnd,
};

const Road kRoads[] = {Road::Client, Road::FileClose, Road::TitleBar, Road::Exit, Road::SessionEnd};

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
    case Road::SessionEnd:
        return "the session's end";
    }
    return "?";
}

bool endsTheProgram(Road road)
{
    return road == Road::Exit || road == Road::SessionEnd;
}

enum class Kind
{
    Spectrum,
    Graph,
};

// Where the window's code waits: a script's member (its text, with "%FILE%" standing for a
// file that exists), or the spectrum window's tool-bar menu.
struct Waiter
{
    const char* name;
    Kind kind;
    const char* script; // null: the tool-bar menu
};

const Waiter kWaiters[] = {
    {"SpecSpectrumFiles.SaveSample onto a file (its overwrite question)", Kind::Spectrum,
     "Set f = CreateObject(\"Harlune.SpecSpectrumFiles\")\nf.SaveSample 0, \"%FILE%\"\n"},
    {"SpecSpectrumFiles.OpenSpectrometerConfig of a configuration never set up", Kind::Spectrum,
     "Set f = CreateObject(\"Harlune.SpecSpectrumFiles\")\n"
     "f.OpenSpectrometerConfig \"%SPEC%\", False\n"},
    {"SpecGrid.ShowConfigurationDialog", Kind::Spectrum,
     "Set g = CreateObject(\"Harlune.SpecGrid\")\ng.ShowConfigurationDialog\n"},
    {"SpecSpectrometer.ShowConfigurationDialog", Kind::Spectrum,
     "Set s = CreateObject(\"Harlune.SpecSpectrometer\")\ns.ShowConfigurationDialog\n"},
    {"GraphScale.ShowScaleDialog", Kind::Graph,
     "Set g = CreateObject(\"Harlune.GraphScale\")\ng.ShowScaleDialog\n"},
    {"the spectrum window's tool-bar menu", Kind::Spectrum, nullptr},
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

class CloseUnderMemberTest : public ::testing::Test
{
protected:
    CloseUnderMemberTest() { CHarluneApp::useScanCountViews(false); }
    ~CloseUnderMemberTest() override { ui.setMessageBoxHandler(nullptr); }

    // Runs the road as an event of the loop that is running now (the question's), and lets
    // that loop go on until the work the road left for it (deferred deletions among it) is
    // done.
    static void closeFromInsideTheQuestion(const std::function<void()>& close)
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

    void closeBy(Road road, MainFrameWidget& main, fw::ChildFrame* frame, Client& client, Kind kind,
                 const std::string& title)
    {
        switch (road) {
        case Road::Client: {
            const char* member =
                kind == Kind::Spectrum ? "CloseSpectrumWindow" : "CloseGraphWindow";
            const QJsonObject reply =
                client.call("Harlune.GenWindows", member, {QString::fromStdString(title)});
            EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("text").toString().toStdString();
            EXPECT_TRUE(reply.value("result").toBool());
            break;
        }
        case Road::FileClose:
            if (frame == nullptr)
                return;
            frame->MDIActivate();
            triggerMenuItem(main, fw::ID_FILE_CLOSE);
            break;
        case Road::TitleBar: {
            if (frame == nullptr)
                return;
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
        case Road::SessionEnd:
            // Nobody is asked at the session's end: the save phase keeps what is unsaved, and
            // the windows close as they are.
            EXPECT_TRUE(main.queryEndSession(false));
            main.close();
            break;
        }
    }

    // One waiter closed by one road; the program must survive, the window be hidden while the
    // question is up and gone once it has been answered.
    void closeUnder(const Waiter& waiter, Road road)
    {
        SCOPED_TRACE(std::string(waiter.name) + ", closed by " + roadName(road));
        seedNoHardwareSpectrometer();
        {
            // The script runs as a procedural macro, asked nothing on its way.
            CINIFileSupport store(nullptr, 1);
            store.WriteInt("Scripting\\BasicIDE", "EventMode", 0);
            store.WriteInt("Scripting\\AutoRunScript", "Enabled", 0);
        }
        const std::string file = writeTestFile("existing.file", "kept until overwritten\n");
        const std::string spec =
            writeSpectrometerFile("NotSetUp.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\n");
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& main = *app.mainFrameWidget();
        Client client(app);
        ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));

        std::string title = "Spectrum1";
        if (waiter.kind == Kind::Graph) {
            title = "Curves";
            ASSERT_TRUE(client.call("Harlune.GenWindows", "NewGraphWindow", {2, 16, "Curves"})
                            .value("result")
                            .toBool());
        }
        QPointer<fw::ChildFrame> target;
        for (fw::ChildFrame* frame : main.childFrames()) {
            const bool kindMatches = waiter.kind == Kind::Spectrum
                                         ? dynamic_cast<CChildFrameSpectrum*>(frame) != nullptr
                                         : dynamic_cast<CChildGraphFrame*>(frame) != nullptr;
            if (kindMatches && frame->windowTitle().startsWith(QString::fromStdString(title)))
                target = frame;
        }
        ASSERT_FALSE(target.isNull());
        target->MDIActivate();

        int questions = 0;
        bool hiddenWhileUp = false;
        bool aliveWhileUp = false;
        // The question's loop runs this: the road's close, then the answer that goes on (the
        // overwrite goes ahead, a dialog is cancelled, the menu closes).
        const auto onQuestion = [&] {
            if (questions++ != 0)
                return false;
            closeFromInsideTheQuestion(
                [&] { closeBy(road, main, target, client, waiter.kind, title); });
            hiddenWhileUp = target.isNull() || target->isHidden();
            aliveWhileUp = !target.isNull();
            return true;
        };
        ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall&) {
            onQuestion();
            return ui::kIdYes;
        });
        // Real dialogs and menus: looked for from inside their own loops.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* up = QApplication::activePopupWidget();
            if (up == nullptr)
                up = QApplication::activeModalWidget();
            if (up == nullptr || questions != 0)
                return;
            const QPointer<QWidget> question(up);
            onQuestion();
            if (question.isNull())
                return;
            if (auto* warning = dynamic_cast<CWarningDialog*>(question.data()))
                warning->OnYes();
            else if (auto* dialog = dynamic_cast<QDialog*>(question.data()))
                dialog->reject();
            else
                question->close();
        });
        watch.start();

        bool ran = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                if (waiter.script == nullptr) {
                    auto* frame = dynamic_cast<CChildFrameSpectrum*>(target.data());
                    ASSERT_NE(frame, nullptr);
                    QWidget* host = frame->barHost();
                    const QPoint at(5, 5);
                    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, host->mapToGlobal(at));
                    QCoreApplication::sendEvent(host, &menu);
                } else {
                    const std::string code =
                        "Sub Main\n" +
                        replaced(replaced(waiter.script, "%FILE%", file), "%SPEC%", spec) +
                        "End Sub\n";
                    ui.answerFileDialog(
                        std::vector<std::string>{writeTestFile("member.bas", code)});
                    triggerMenuItem(main, app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
                }
                ran = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return ran && questions > 0; }, 20000)) << "no question came";
        watch.stop();
        ui.setMessageBoxHandler(nullptr);
        // A running macro holds File > Exit and the session's end back until it has ended.
        EXPECT_TRUE(hiddenWhileUp || endsTheProgram(road));
        EXPECT_TRUE(aliveWhileUp);
        // Destroyed once the member has left.
        EXPECT_TRUE(runUntil([&] { return target.isNull(); }, 20000));
        if (endsTheProgram(road)) {
            EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 20000));
            return;
        }
        // The program goes on: its scripts and its windows.
        EXPECT_TRUE(runUntil([&] { return main.scriptObject().GetMacroState() == 0; }, 20000));
        ASSERT_TRUE(app.NewSpectrumWindow());
        EXPECT_TRUE(everyChannelScansTwice(spectrumViews(main)));
    }

    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
};

TEST_F(CloseUnderMemberTest, EveryWaiterByEveryRoad)
{
    for (const Waiter& waiter : kWaiters)
        for (Road road : kRoads)
            closeUnder(waiter, road);
}

// Waiters and roads in a random order and mix; the seed is printed and HARLUNE_WALK_SEED
// replays one.
TEST_F(CloseUnderMemberTest, SeededWalk)
{
    unsigned seed = std::random_device{}();
    if (const char* given = std::getenv("HARLUNE_WALK_SEED"))
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    std::printf("walk seed %u (HARLUNE_WALK_SEED replays it)\n", seed);
    std::fflush(stdout);
    SCOPED_TRACE("walk seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int step = 0; step < 6; ++step) {
        const Waiter& waiter = kWaiters[random() % std::size(kWaiters)];
        const Road road = kRoads[random() % std::size(kRoads)];
        closeUnder(waiter, road);
    }
}

// A window's close asks its own question, whether to leave a large copy in the clipboard,
// while the close is asked for: from inside the user's close, with the window still there;
// a client's close asks nobody and keeps the clipboard. Nothing asks later, from the window's
// destruction.
TEST_F(CloseUnderMemberTest, CloseAsksItsQuestionsWhenAskedFor)
{
    for (Road road : {Road::Client, Road::FileClose, Road::TitleBar}) {
        SCOPED_TRACE(std::string("closed by ") + roadName(road));
        seedNoHardwareSpectrometer();
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& main = *app.mainFrameWidget();
        Client client(app);
        ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));
        QPointer<fw::ChildFrame> target = main.MDIGetActive();
        ASSERT_FALSE(target.isNull());
        triggerMenuItem(main, app::res::ID_COPY_DATA_ALL);
        ASSERT_TRUE(ui.clipboardText().has_value());

        const int emptiedBefore = ui.clipboardEmptied();
        bool closing = false;
        int asked = 0;
        int askedOutsideTheClose = 0;
        ui.setMessageBoxHandler([&](const ui::ScriptedUiServices::MessageBoxCall& call) {
            if (call.caption != "Harlune Clipboard Warning")
                return ui::kIdNo;
            ++asked;
            if (!closing || target.isNull())
                ++askedOutsideTheClose;
            return ui::kIdNo;
        });
        bool done = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                closing = true;
                closeBy(road, main, target, client, Kind::Spectrum, "Spectrum1");
                closing = false;
                done = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return done; }, 20000));
        ASSERT_TRUE(runUntil([&] { return target.isNull(); }, 20000));
        // Whatever the event loop still had for the window has run.
        bool after = false;
        QMetaObject::invokeMethod(
            qApp, [&] { after = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return after; }, 20000));
        EXPECT_EQ(askedOutsideTheClose, 0);
        if (road == Road::Client) {
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(ui.clipboardEmptied(), emptiedBefore);
            EXPECT_TRUE(ui.clipboardText().has_value());
        } else {
            // The user's No empties the clipboard.
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(ui.clipboardEmptied(), emptiedBefore + 1);
        }
        ui.setMessageBoxHandler(nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
