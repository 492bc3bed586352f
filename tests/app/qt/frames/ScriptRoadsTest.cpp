// Every road that starts the script in the editor, with every way a macro ends, in the real main
// window offscreen: the editor's Run button, Script > Run Script through the command table, its
// menu item and its keys (Alt+C, R), and Open and Execute Script; stopped by Stop Script, by
// Ctrl+Break in a loop with DoEvents and in one without, in the script's own box, by an
// automation client's Running = False, or ended by the script's end or an error, while the
// active window changes (spectrum, grid, graph, editor) and the macro is paused and resumed.
// Each run: the start happens after the road's own code has returned (the menu item still
// exists then), the text run is the text the editor shows, a client hears MacroBegin before the
// first statement and MacroBegin and MacroEnd once each, and the engine is ready for the next
// run. First a table of every start with every end, then a seeded random walk over them
// (HARLUNE_WALK_SEED sets the seed, HARLUNE_WALK_SECONDS the walk's length).
#include "app/automation/SaxBasicHost.h"
#include "app/automation/qt/AutomationSession.h"
#include "app/dialogs/ValueDialog.h"
#include "app/res/ResourceIds.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Variant.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/qt/UiServices.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace script_roads {

using app::automation::AutomationSession;
using platform::automation::Variant;
using platform::basic::ide::BasicEditorWindow;
namespace res = app::res;
namespace fw = platform::framework;

enum class Start
{
    EditorRun,
    CommandTable,
    MenuItem,
    MenuKeys,
    OpenAndExecute,
};
constexpr std::array kStarts = {Start::EditorRun, Start::CommandTable, Start::MenuItem,
                                Start::MenuKeys, Start::OpenAndExecute};

enum class Ending
{
    StopCommand,
    CtrlBreakWithDoEvents,
    CtrlBreakWithoutDoEvents,
    StopInItsBox,
    ClientStop,
    ItsEnd,
    AnError,
};
constexpr std::array kEndings = {Ending::StopCommand,
                                 Ending::CtrlBreakWithDoEvents,
                                 Ending::CtrlBreakWithoutDoEvents,
                                 Ending::StopInItsBox,
                                 Ending::ClientStop,
                                 Ending::ItsEnd,
                                 Ending::AnError};

enum class Where
{
    Spectrum,
    Grid,
    Graph,
    Editor,
};
constexpr std::array kWheres = {Where::Spectrum, Where::Grid, Where::Graph, Where::Editor};

const char* nameOf(Start start)
{
    switch (start) {
    case Start::EditorRun:
        return "the editor's Run";
    case Start::CommandTable:
        return "Run Script from the command table";
    case Start::MenuItem:
        return "Script > Run Script";
    case Start::MenuKeys:
        return "Alt+C, R";
    case Start::OpenAndExecute:
        return "Open and Execute Script";
    }
    return "?";
}

const char* nameOf(Ending ending)
{
    switch (ending) {
    case Ending::StopCommand:
        return "Stop Script";
    case Ending::CtrlBreakWithDoEvents:
        return "Ctrl+Break in a DoEvents loop";
    case Ending::CtrlBreakWithoutDoEvents:
        return "Ctrl+Break in a loop without DoEvents";
    case Ending::StopInItsBox:
        return "Stop Script in the script's box";
    case Ending::ClientStop:
        return "a client's Running = False";
    case Ending::ItsEnd:
        return "its end";
    case Ending::AnError:
        return "an error";
    }
    return "?";
}

const char* nameOf(Where where)
{
    switch (where) {
    case Where::Spectrum:
        return "spectrum";
    case Where::Grid:
        return "grid";
    case Where::Graph:
        return "graph";
    case Where::Editor:
        return "editor";
    }
    return "?";
}

// One run of the walk or the table.
struct Trip
{
    Start start;
    Ending ending;
    Where before; // the active window when the script is started
    Where during; // the window made active while it runs
    bool pause;   // paused and resumed (Run Script) while it runs

    std::string describe() const
    {
        return std::string(nameOf(start)) + " / " + nameOf(ending) + " / " + nameOf(before) +
               " then " + nameOf(during) + (pause ? " / paused" : "");
    }
};

bool stopsWhileRunning(Ending ending)
{
    return ending != Ending::ItsEnd && ending != Ending::AnError;
}

class ScriptRoadsTest : public frames_test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        for (unsigned command : {res::ID_NEW_GRID_WINDOW, res::ID_NEW_GRAPH_WINDOW}) {
            fw::ChildFrame* before = frame->MDIGetActive();
            answerNextModal<app::dialogs::ValueDialog>(
                [](app::dialogs::ValueDialog& dialog) { dialog.pressOk(); });
            ASSERT_TRUE(frame->executeCommand(command));
            ASSERT_TRUE(runUntil([&] { return frame->MDIGetActive() != before; }, 5000));
            (command == res::ID_NEW_GRID_WINDOW ? grid : graph) = frame->MDIGetActive();
        }
        ASSERT_TRUE(frame->executeCommand(res::ID_SCRIPT_SHOW_IDE));
        editor = dynamic_cast<BasicEditorWindow*>(frame->scriptEditor());
        ASSERT_NE(editor, nullptr);
        script().setEventMode(false);
        // A client advised on the program's events, as one on the socket is.
        client = std::make_unique<AutomationSession>(
            platform::automation::ClassRegistry::instance(),
            [this] { return script().eventGenerator(); },
            [this](const std::string& line) { clientHeard(line); });
        const std::string reply =
            client->handleLine(R"({"id":1,"request":"advise","source":"EventGenerator"})");
        ASSERT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;
        ui.setMessageBoxHandler([this](const platform::qt::ScriptedUiServices::MessageBoxCall& c) {
            return boxAnswered(c.text);
        });
    }
    void TearDown() override
    {
        ui.setMessageBoxHandler(nullptr);
        if (frame != nullptr && script().GetMacroState() != 0) {
            script().stop();
            runUntil([&] { return script().GetMacroState() == 0; }, 5000);
        }
        client.reset();
    }

    CSaxBasicObj& script() { return frame->scriptObject(); }

    std::string textOf(const Trip& run, int number) const
    {
        const std::string marker = std::to_string(number);
        std::string text = "Sub Main\nDebug.Print \"run " + marker + "\"\n";
        switch (run.ending) {
        case Ending::StopCommand:
        case Ending::CtrlBreakWithDoEvents:
        case Ending::ClientStop:
            text += "Do\nDoEvents\nLoop\n";
            break;
        case Ending::CtrlBreakWithoutDoEvents:
            // Bounded, so that a stop that never comes fails the run instead of hanging it.
            text += "Do While n < 300000\nn = n + 1\nLoop\n";
            break;
        case Ending::StopInItsBox:
            text += "MsgBox \"walk box " + marker + "\"\nDo\nDoEvents\nLoop\n";
            break;
        case Ending::ItsEnd:
            text += "For i = 1 To 20\nDoEvents\nNext\n";
            break;
        case Ending::AnError:
            text += "For i = 1 To 20\nDoEvents\nNext\nDim o As Object\no.Foo\n";
            break;
        }
        return text + "Debug.Print \"past " + marker + "\"\nEnd Sub\n";
    }

    void activate(Where where)
    {
        switch (where) {
        case Where::Spectrum:
            frame->activateWindow();
            spectrum->MDIActivate();
            break;
        case Where::Grid:
            frame->activateWindow();
            grid->MDIActivate();
            break;
        case Where::Graph:
            frame->activateWindow();
            graph->MDIActivate();
            break;
        case Where::Editor:
            if (!editor->isVisible())
                frame->executeCommand(res::ID_SCRIPT_SHOW_IDE);
            editor->activateWindow();
            editor->raise();
            break;
        }
    }

    // Where a key goes: the focus widget, else the active window, else the main window.
    QWidget* keyTarget() const
    {
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return frame;
    }

    int boxAnswered(const std::string& text)
    {
        if (text.rfind("Save the changes", 0) == 0)
            return platform::qt::kIdNo;
        if (text.rfind("walk box", 0) == 0 && running && current.ending == Ending::StopInItsBox) {
            activate(current.during);
            frame->executeCommand(res::ID_SCRIPT_STOP);
        }
        return platform::qt::kIdOk;
    }

    void clientHeard(const std::string& line)
    {
        if (line.find(R"("event":"MacroBegin")") != std::string::npos) {
            ++begins;
            // Before the script's first statement, which prints the run's number.
            if (editor->debugPane()->toPlainText().endsWith(QStringLiteral("run %1").arg(number)))
                ++lateBegins;
            if (running)
                whileRunning();
        } else if (line.find(R"("event":"MacroEnd")") != std::string::npos) {
            ++ends;
        }
    }

    // What the user (and the client) do while the macro runs, from the macro's own event loop.
    void whileRunning()
    {
        const int token = number;
        if (current.ending == Ending::CtrlBreakWithoutDoEvents) {
            // The key waits in the queue while the loop keeps the program busy; the program
            // looks for it every so many statements.
            QCoreApplication::postEvent(
                keyTarget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier));
            return;
        }
        const auto later = [this, token](std::function<void()> step) {
            QTimer::singleShot(0, frame, [this, token, step] {
                if (token == number && running && script().GetMacroState() != 0)
                    step();
            });
        };
        later([this, later] {
            activate(current.during);
            if (!stopsWhileRunning(current.ending) || current.ending == Ending::StopInItsBox)
                return;
            const auto stop = [this] {
                switch (current.ending) {
                case Ending::StopCommand:
                    frame->executeCommand(res::ID_SCRIPT_STOP);
                    break;
                case Ending::CtrlBreakWithDoEvents:
                    QTest::keyClick(keyTarget(), Qt::Key_Pause, Qt::ControlModifier);
                    break;
                case Ending::ClientStop:
                    script().PutProperty(20, Variant(false));
                    break;
                default:
                    break;
                }
            };
            if (!current.pause) {
                later(stop);
                return;
            }
            later([this, later, stop] {
                frame->executeCommand(res::ID_SCRIPT_PAUSE);
                EXPECT_EQ(script().GetMacroState(), 1) << "Pause Script did not pause";
                later([this, later, stop] {
                    // Run Script goes on with the paused macro.
                    frame->executeCommand(res::ID_SCRIPT_RUN);
                    EXPECT_EQ(script().GetMacroState(), -1) << "Run Script did not resume";
                    later(stop);
                });
            });
        });
    }

    // Starts the run by its road; answers once the road's own code has returned.
    void start(const Trip& run, const std::string& text)
    {
        if (run.start == Start::OpenAndExecute) {
            const std::string path = frames_test::testDir() + "/walk.bas";
            std::ofstream(path, std::ios::trunc) << text;
            ui.answerFileDialog(std::vector<std::string>{path});
        } else {
            // The text the user leaves in the editor, typed over the one before.
            editor->editor()->setPlainText(QString::fromStdString(text));
        }
        switch (run.start) {
        case Start::EditorRun: {
            if (!editor->isVisible()) {
                ASSERT_TRUE(frame->executeCommand(res::ID_SCRIPT_SHOW_IDE));
            }
            QAction* runAction = nullptr;
            for (QAction* action : editor->toolBar()->actions())
                if (action->text() == QLatin1String("Run"))
                    runAction = action;
            ASSERT_NE(runAction, nullptr);
            QTest::mouseClick(editor->toolBar()->widgetForAction(runAction), Qt::LeftButton);
            break;
        }
        case Start::CommandTable:
            ASSERT_TRUE(frame->executeCommand(res::ID_SCRIPT_RUN));
            break;
        case Start::MenuItem:
        case Start::OpenAndExecute: {
            const unsigned id =
                run.start == Start::MenuItem ? res::ID_SCRIPT_RUN : res::ID_SCRIPT_OPEN_AND_EXECUTE;
            QAction* item = frames_test::menuAction(frame->menuBar(), id);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isEnabled());
            QPointer<QAction> chosen(item);
            QPointer<QObject> menu(item->parent());
            item->trigger();
            EXPECT_FALSE(chosen.isNull()) << "the chosen menu item was freed under its command";
            EXPECT_FALSE(menu.isNull()) << "the menu was freed under its command";
            break;
        }
        case Start::MenuKeys: {
            // The keys go to the main window, which the user brings forward first.
            frame->activateWindow();
            ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == frame; }, 5000));
            QTest::keyClick(frame, Qt::Key_C, Qt::AltModifier);
            ASSERT_TRUE(runUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                << "Alt+C opened no menu";
            QPointer<QWidget> menu(QApplication::activePopupWidget());
            QTest::keyClick(menu, Qt::Key_R);
            EXPECT_FALSE(menu.isNull()) << "the menu was freed under its command";
            break;
        }
        }
    }

    // One run, checked; the failures name the run.
    void runOnce(const Trip& run)
    {
        ++number;
        SCOPED_TRACE("run " + std::to_string(number) + ": " + run.describe());
        const std::string text = textOf(run, number);
        activate(run.before);
        current = run;
        const int beginsBefore = begins;
        const int endsBefore = ends;
        running = true;
        start(run, text);
        // Nothing of the script ran on the road's stack.
        EXPECT_EQ(begins, beginsBefore) << "the script started inside the command";
        const bool ended =
            runUntil([&] { return begins > beginsBefore && script().GetMacroState() == 0; }, 10000);
        EXPECT_TRUE(ended) << "the run did not begin and end";
        if (script().GetMacroState() != 0) {
            script().stop();
            runUntil([&] { return script().GetMacroState() == 0; }, 5000);
        }
        running = false;
        EXPECT_EQ(begins - beginsBefore, 1) << "MacroBegin";
        EXPECT_EQ(ends - endsBefore, 1) << "MacroEnd";
        EXPECT_EQ(lateBegins, 0) << "MacroBegin came after the first statement";
        lateBegins = 0;
        // The text run is the text shown.
        const QStringList lines = editor->debugPane()->toPlainText().split(QLatin1Char('\n'));
        const QString marker = QString::number(number);
        EXPECT_TRUE(lines.contains(QStringLiteral("run ") + marker))
            << "the text run is not the one shown: "
            << lines.join(QLatin1Char('|')).right(200).toStdString();
        if (run.start != Start::OpenAndExecute) {
            EXPECT_EQ(editor->editor()->toPlainText().toStdString(), text);
        }
        EXPECT_EQ(lines.contains(QStringLiteral("past ") + marker), run.ending == Ending::ItsEnd)
            << "the script's last statement";
        // Resynchronise the counts after a failure, so one fault is told once.
        begins = ends = std::max(begins, ends);
    }

    std::vector<Trip> table() const
    {
        std::vector<Trip> runs;
        int row = 0;
        for (Start s : kStarts) {
            for (Ending e : kEndings) {
                // Every window before and a window of another kind during the run (a grid
                // then the spectrum window, as the road of the menu bar's rebuild has it).
                const size_t before = static_cast<size_t>(row + 1) % kWheres.size();
                const size_t during = (before + kWheres.size() - 1) % kWheres.size();
                runs.push_back({s, e, kWheres[before], kWheres[during], row % 3 == 0});
                ++row;
            }
        }
        return runs;
    }

    fw::ChildFrame* grid = nullptr;
    fw::ChildFrame* graph = nullptr;
    BasicEditorWindow* editor = nullptr;
    std::unique_ptr<AutomationSession> client;
    Trip current{};
    bool running = false;
    int number = 0;
    int begins = 0;
    int ends = 0;
    int lateBegins = 0;
};

TEST_F(ScriptRoadsTest, EveryStartWithEveryEnding)
{
    for (const Trip& run : table())
        runOnce(run);
}

TEST_F(ScriptRoadsTest, SeededWalk)
{
    unsigned seed = std::random_device()();
    if (const char* fixed = std::getenv("HARLUNE_WALK_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    int seconds = 60;
    if (const char* bound = std::getenv("HARLUNE_WALK_SECONDS"))
        seconds = std::max(1, std::atoi(bound));
    std::printf("HARLUNE_WALK_SEED=%u HARLUNE_WALK_SECONDS=%d\n", seed, seconds);
    std::fflush(stdout);
    std::mt19937 random(seed);
    const auto pick = [&random](const auto& choices) {
        return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
    };
    QElapsedTimer elapsed;
    elapsed.start();
    std::string log;
    for (int step = 1; elapsed.elapsed() < seconds * 1000LL && step <= 2000; ++step) {
        const Trip run{pick(kStarts), pick(kEndings), pick(kWheres), pick(kWheres),
                       std::uniform_int_distribution<int>(0, 2)(random) == 0};
        log += "\n  " + std::to_string(step) + ": " + run.describe();
        runOnce(run);
        if (HasFailure()) {
            ADD_FAILURE() << "HARLUNE_WALK_SEED=" << seed << " failed at step " << step
                          << "; the walk:" << log;
            return;
        }
    }
}

// Runs the steps one after another, each from a timer of the event loop once it answers true:
// they run inside the macro's own loop while it runs. True when the last one did within the
// bound; past it the macro is stopped, so that the wait can return.
bool runSteps(CSaxBasicObj& script, const std::vector<std::function<bool()>>& steps,
              int boundMs = 20000)
{
    size_t next = 0;
    bool inStep = false;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (elapsed.elapsed() > boundMs && script.GetMacroState() != 0)
            script.stop();
        if (inStep || next >= steps.size())
            return;
        inStep = true;
        if (steps[next]())
            ++next;
        inStep = false;
    });
    timer.start();
    return runUntil([&] { return next == steps.size(); }, boundMs);
}

// A recent script chosen while a macro runs is Open and Execute Script's act: the question
// first; No keeps the macro running, Yes stops it and the chosen script runs.
TEST_F(ScriptRoadsTest, RecentScriptWhileAMacroRunsAsksFirstAndStopsIt)
{
    const std::string other = frames_test::testDir() + "/other.bas";
    const std::string loop = frames_test::testDir() + "/loop.bas";
    std::ofstream(other, std::ios::trunc) << "Sub Main\nDebug.Print \"other ran\"\nEnd Sub\n";
    std::ofstream(loop, std::ios::trunc)
        << "Sub Main\nDebug.Print \"loop runs\"\nDo\nDoEvents\nLoop\nEnd Sub\n";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        int asked = 0;
        ui.setMessageBoxHandler([&](const platform::qt::ScriptedUiServices::MessageBoxCall& c) {
            if (c.text.rfind("Starting a new script will stop", 0) == 0) {
                ++asked;
                EXPECT_EQ(c.caption, "Harlune Script Warning");
                return yes ? platform::qt::kIdYes : platform::qt::kIdNo;
            }
            return boxAnswered(c.text);
        });
        // The recent scripts: loop.bas, then other.bas.
        for (const std::string& path : {other, loop}) {
            ui.answerFileDialog(std::vector<std::string>{path});
            runMenuItem(res::ID_SCRIPT_OPEN_AND_EXECUTE);
            if (path == other) {
                ASSERT_TRUE(runUntil(
                    [&] {
                        return editor->debugPane()->toPlainText().contains("other ran") &&
                               script().GetMacroState() == 0;
                    },
                    10000));
            }
        }
        editor->debugPane()->clear();
        const int endsBefore = ends;
        const bool done = runSteps(
            script(), {
                          [&] { return script().GetMacroState() == -1; },
                          [&] {
                              runMenuItem(res::ID_RECENT_SCRIPT_FIRST + 1);
                              EXPECT_EQ(asked, 1) << "the recent script did not ask first";
                              if (!yes) {
                                  EXPECT_EQ(script().GetMacroState(), -1) << "No stopped the macro";
                              }
                              return true;
                          },
                          [&] {
                              if (!yes)
                                  frame->executeCommand(res::ID_SCRIPT_STOP);
                              return true;
                          },
                          [&] { return script().GetMacroState() == 0 && ends > endsBefore; },
                      });
        EXPECT_TRUE(done);
        if (yes) {
            EXPECT_TRUE(runUntil(
                [&] { return editor->debugPane()->toPlainText().contains("other ran"); }, 10000))
                << "the chosen script did not run";
        }
        EXPECT_EQ(asked, 1);
        ui.setMessageBoxHandler([this](const platform::qt::ScriptedUiServices::MessageBoxCall& c) {
            return boxAnswered(c.text);
        });
    }
}

// On a paused macro both Runs, the editor's and Script > Run Script, go on with it where it
// paused, with the code it started with: text typed since waits for the next run.
TEST_F(ScriptRoadsTest, BothRunsResumeAPausedMacro)
{
    QAction* pauseButton = nullptr;
    QAction* runButton = nullptr;
    for (QAction* action : editor->toolBar()->actions()) {
        if (action->text() == QLatin1String("Pause"))
            pauseButton = action;
        if (action->text() == QLatin1String("Run"))
            runButton = action;
    }
    ASSERT_NE(pauseButton, nullptr);
    ASSERT_NE(runButton, nullptr);
    const std::string started = "Sub Main\nDebug.Print \"first\"\nDo\nDoEvents\nLoop\nEnd Sub\n";
    const std::string typed = "Sub Main\nDebug.Print \"second\"\nEnd Sub\n";
    for (const bool editorsRun : {true, false}) {
        SCOPED_TRACE(editorsRun ? "the editor's Run" : "Script > Run Script");
        editor->editor()->setPlainText(QString::fromStdString(started));
        editor->debugPane()->clear();
        runMenuItem(res::ID_SCRIPT_RUN);
        const bool done = runSteps(
            script(),
            {
                [&] { return script().GetMacroState() == -1; },
                [&] {
                    runMenuItem(res::ID_SCRIPT_PAUSE);
                    EXPECT_EQ(script().GetMacroState(), 1);
                    EXPECT_TRUE(pauseButton->isChecked()) << "the editor does not show the pause";
                    editor->editor()->setPlainText(QString::fromStdString(typed));
                    if (editorsRun)
                        QTest::mouseClick(editor->toolBar()->widgetForAction(runButton),
                                          Qt::LeftButton);
                    else
                        runMenuItem(res::ID_SCRIPT_RUN);
                    return true;
                },
                [&] { return script().GetMacroState() == -1; },
                [&] {
                    EXPECT_FALSE(pauseButton->isChecked()) << "the editor still shows the pause";
                    frame->executeCommand(res::ID_SCRIPT_STOP);
                    return true;
                },
                [&] { return script().GetMacroState() == 0; },
            });
        EXPECT_TRUE(done) << "the paused macro did not go on";
        const QString printed = editor->debugPane()->toPlainText();
        EXPECT_TRUE(printed.contains("first"));
        EXPECT_FALSE(printed.contains("second")) << "the text typed since ran";
        EXPECT_EQ(editor->editor()->toPlainText().toStdString(), typed);
        if (script().GetMacroState() != 0) {
            script().stop();
            runUntil([&] { return script().GetMacroState() == 0; }, 5000);
        }
    }
}

// MacroBegin and MacroEnd reach the clients listening to the program's events, never the
// program's own script: its Sub Main has not begun at the one and has ended at the other, and
// an event-driven script runs no macro; stopping an armed script sends no MacroEnd.
TEST_F(ScriptRoadsTest, MacroBeginAndEndNeverReachTheScriptsOwnHandlers)
{
    const std::string handlers = "Sub EventGenerator_MacroBegin(modname As String)\n"
                                 "Debug.Print \"handler begin\"\nEnd Sub\n"
                                 "Sub EventGenerator_MacroEnd()\n"
                                 "Debug.Print \"handler end\"\nEnd Sub\n";
    editor->editor()->setPlainText(
        QString::fromStdString("Sub Main\nDebug.Print \"main\"\nEnd Sub\n" + handlers));
    const int beginsBefore = begins;
    const int endsBefore = ends;
    runMenuItem(res::ID_SCRIPT_RUN);
    ASSERT_TRUE(runUntil([&] { return ends > endsBefore && script().GetMacroState() == 0; }));
    EXPECT_EQ(begins - beginsBefore, 1);
    EXPECT_TRUE(editor->debugPane()->toPlainText().contains("main"));
    EXPECT_FALSE(editor->debugPane()->toPlainText().contains("handler"));

    // Armed in Event-driven Mode, then stopped and disarmed by both roads.
    for (const unsigned disarm : {res::ID_SCRIPT_STOP, res::ID_SCRIPT_EVENT_MODE}) {
        script().setEventMode(true);
        editor->editor()->setPlainText(QString::fromStdString(handlers));
        const int endsArmed = ends;
        runMenuItem(res::ID_SCRIPT_RUN);
        ASSERT_TRUE(runUntil([&] { return script().IsArmed(); }));
        runMenuItem(disarm);
        ASSERT_FALSE(script().IsArmed());
        // A macro run after it has its one MacroEnd: none came before from the disarm.
        script().setEventMode(false);
        editor->editor()->setPlainText(QStringLiteral("Sub Main\nEnd Sub\n"));
        runMenuItem(res::ID_SCRIPT_RUN);
        ASSERT_TRUE(runUntil([&] { return ends > endsArmed && script().GetMacroState() == 0; }));
        EXPECT_EQ(ends - endsArmed, 1) << "the disarm sent MacroEnd";
        EXPECT_FALSE(editor->debugPane()->toPlainText().contains("handler"));
    }
}

} // namespace script_roads
