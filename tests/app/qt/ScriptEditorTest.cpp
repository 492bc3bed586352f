// The script editor as a user meets it, offscreen: Script > Show IDE opens it usable, typed
// code runs, pauses and stops from its tool bar, saves and opens through the file dialogs, the
// code pane keeps most of the height, the title names the mode after every road that changes
// it, and the place and size the user leaves it at come back at the next start.
#include "app/automation/SaxBasicObjFrame.h"
#include "app/automation/qt/AutomationSession.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Variant.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/framework/Commands.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/shell/ShellFakes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using platform::automation::Variant;
using platform::basic::ide::BasicEditorWindow;

constexpr unsigned kShowIde = 32940;

class ScriptEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CHarluneApp::useScanCountViews(true);
        app = std::make_unique<CHarluneApp>(driver);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->mainFrameWidget();
        ASSERT_TRUE(frame->scriptObject().hasEngine());
        // Scripts with a Sub Main run at once in procedural mode.
        frame->scriptObject().setEventMode(false);
        ASSERT_TRUE(frame->executeCommand(kShowIde));
        editor = dynamic_cast<BasicEditorWindow*>(frame->scriptEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
    }
    void TearDown() override
    {
        app.reset();
        CHarluneApp::useScanCountViews(false);
    }

    // Clicks the tool bar button of the command named text, as a user does.
    void click(const char* text)
    {
        for (QAction* action : editor->toolBar()->actions()) {
            if (action->text() == QLatin1String(text)) {
                QWidget* button = editor->toolBar()->widgetForAction(action);
                ASSERT_NE(button, nullptr) << text;
                QTest::mouseClick(button, Qt::LeftButton);
                // Run starts the script once the click has returned, from the event loop.
                QCoreApplication::sendPostedEvents(action, QEvent::MetaCall);
                return;
            }
        }
        FAIL() << "no tool bar button " << text;
    }
    bool buttonEnabled(const char* text)
    {
        for (QAction* action : editor->toolBar()->actions())
            if (action->text() == QLatin1String(text))
                return action->isEnabled() &&
                       editor->toolBar()->widgetForAction(action)->isEnabled();
        return false;
    }
    // Types the lines into the code pane as key presses.
    void type(std::initializer_list<const char*> lines)
    {
        QPlainTextEdit* code = editor->editor();
        code->setFocus();
        for (const char* line : lines) {
            QTest::keyClicks(code, QString::fromLatin1(line));
            QTest::keyClick(code, Qt::Key_Return);
        }
    }
    std::string path(const char* name) const
    {
        return std::string(std::getenv("HARLUNE_TEST_DIR")) + "/" + name;
    }
    // The Script menu's item of a command, as the user finds it once the menu (and the
    // sub-menu that holds it) opened.
    QAction* scriptMenuItem(unsigned id)
    {
        const std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->menu() != nullptr) {
                    if (QAction* inner = find(action->menu()))
                        return inner;
                } else if (action->data().toUInt() == id) {
                    return action;
                }
            }
            return nullptr;
        };
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->text() == "S&cript")
                return find(top->menu());
        return nullptr;
    }
    // Chooses the Script menu's item of a command.
    void choose(unsigned id)
    {
        QAction* item = scriptMenuItem(id);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
        // A script the command starts runs once the command has returned, from the event loop.
        QCoreApplication::sendPostedEvents(frame->afterCommandQueue(), QEvent::MetaCall);
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
    std::unique_ptr<CHarluneApp> app;
    MainFrameWidget* frame = nullptr;
    BasicEditorWindow* editor = nullptr;
};

TEST_F(ScriptEditorTest, OpensUsableAndRunsTypedCode)
{
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(editor->windowTitle(), "Harlune Scripting in Procedural Mode");
    for (const char* button : {"Open", "Save", "Run", "Pause", "Stop"})
        EXPECT_TRUE(buttonEnabled(button)) << button;

    type({"Sub Main", "Debug.Print \"typed \" & (6 * 7)", "End Sub"});
    EXPECT_EQ(editor->editor()->toPlainText(), "Sub Main\nDebug.Print \"typed \" & (6 * 7)\n"
                                               "End Sub\n");
    click("Run");
    EXPECT_EQ(editor->debugPane()->toPlainText(), "typed 42");
    EXPECT_EQ(editor->markedLine(), 0);

    // A script's own box disables the editor only while it is shown.
    bool enabledDuringBox = true;
    ui.setMessageBoxHandler([&](const platform::qt::ScriptedUiServices::MessageBoxCall&) {
        enabledDuringBox = editor->isEnabled();
        return 1;
    });
    editor->editor()->selectAll();
    type({"Sub Main", "MsgBox \"hello\"", "End Sub"});
    click("Run");
    EXPECT_FALSE(enabledDuringBox);
    EXPECT_TRUE(editor->isEnabled());

    // A typing error marks its line and runs nothing.
    editor->editor()->selectAll();
    type({"Sub Main", "Debug.Print \"never\"", "If Then", "End Sub"});
    click("Run");
    EXPECT_EQ(editor->markedLine(), 3);
    EXPECT_EQ(editor->debugPane()->toPlainText(), "typed 42");
}

// Script > Show IDE with the editor already shown but behind the main window, or minimised:
// the editor comes to the front and takes the keyboard.
TEST_F(ScriptEditorTest, ShowIdeBringsTheShownEditorForward)
{
    struct Case
    {
        const char* name;
        bool minimised;
    };
    const Case cases[] = {{"behind the main window", false}, {"minimised", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->show();
        if (c.minimised)
            editor->showMinimized();
        frame->activateWindow();
        ASSERT_TRUE(runUntil([&] { return frame->isActiveWindow(); }));
        ASSERT_TRUE(editor->isVisible());
        choose(kShowIde);
        EXPECT_TRUE(runUntil([&] { return editor->isActiveWindow(); }));
        EXPECT_FALSE(editor->isMinimized());
    }
}

// Run in Event-driven Mode runs nothing: it arms the script, and the status line says so
// and names the events the script waits for.
TEST_F(ScriptEditorTest, RunInEventDrivenModeSaysWhatTheScriptWaitsFor)
{
    frame->scriptObject().setEventMode(true);
    type({"Sub Main", "Debug.Print \"main ran\"", "End Sub"});
    click("Run");
    EXPECT_EQ(editor->statusBar()->currentMessage(),
              "Armed in Event-driven Mode, but the script handles no events: Sub Main runs in "
              "Procedural Mode");
    EXPECT_EQ(editor->debugPane()->toPlainText(), "");

    editor->editor()->selectAll();
    type({"Sub EventGenerator_TimerTick(id As Integer)", "Debug.Print \"tick\"; id", "End Sub"});
    click("Run");
    EXPECT_EQ(editor->statusBar()->currentMessage(),
              "Armed in Event-driven Mode: waiting for EventGenerator_TimerTick");
    EXPECT_EQ(editor->debugPane()->toPlainText(), "");
}

// A running macro pauses and stops from the tool bar: the clicks arrive through the events the
// macro's DoEvents lets in.
TEST_F(ScriptEditorTest, PauseAndStopARunningMacro)
{
    type({"Sub Main", "For i = 1 To 2000000", "DoEvents", "Next", "Debug.Print \"finished\"",
          "End Sub"});
    int16_t stateWhilePaused = 0;
    int16_t stateAfterResume = 0;
    QTimer::singleShot(0, editor, [&] {
        click("Pause");
        QTimer::singleShot(0, editor, [&] {
            stateWhilePaused = frame->scriptObject().GetMacroState();
            click("Pause");
            QTimer::singleShot(0, editor, [&] {
                stateAfterResume = frame->scriptObject().GetMacroState();
                click("Stop");
            });
        });
    });
    click("Run");
    EXPECT_EQ(stateWhilePaused, 1);
    EXPECT_EQ(stateAfterResume, -1);
    EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
    EXPECT_EQ(editor->debugPane()->toPlainText().indexOf("finished"), -1);
}

TEST_F(ScriptEditorTest, SavesAndOpensThroughTheFileDialogs)
{
    type({"Sub Main", "Debug.Print \"saved\"", "End Sub"});
    const std::string saved = path("typed.bas");
    ui.answerFileDialog(std::vector<std::string>{saved});
    click("Save");
    std::ifstream in(saved);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Sub Main\nDebug.Print \"saved\"\nEnd Sub\n");

    const std::string other = path("other.bas");
    std::ofstream(other) << "Sub Main\nDebug.Print \"opened\"\nEnd Sub\n";
    ui.answerFileDialog(std::vector<std::string>{other});
    click("Open");
    EXPECT_EQ(editor->editor()->toPlainText(), "Sub Main\nDebug.Print \"opened\"\nEnd Sub\n");
    click("Run");
    EXPECT_EQ(editor->debugPane()->toPlainText(), "opened");

    // A cancelled dialog changes nothing.
    ui.answerFileDialog(std::nullopt);
    click("Open");
    EXPECT_EQ(editor->editor()->toPlainText(), "Sub Main\nDebug.Print \"opened\"\nEnd Sub\n");
}

TEST_F(ScriptEditorTest, CodePaneKeepsMostOfTheHeight)
{
    type({"Sub Main", "Debug.Print \"out\"", "End Sub"});
    click("Run");
    ASSERT_TRUE(editor->debugPane()->isVisible());
    const auto heights = [&] {
        return std::pair(editor->editor()->height(), editor->debugPane()->height());
    };
    // The debug pane gets its set height (100) and the code pane the rest.
    EXPECT_TRUE(runUntil([&] {
        const auto [c, d] = heights();
        return d > 50 && d <= 100 && c > 2 * d;
    })) << heights().first
        << " " << heights().second;
    auto [code, debug] = heights();

    // A taller window gives the code pane the height it gains.
    editor->resize(editor->width(), editor->height() + 200);
    ASSERT_TRUE(runUntil([&] { return heights().first >= code + 150; }));
    EXPECT_EQ(heights().second, debug);

    // A debug height larger than the window leaves the code pane two thirds.
    frame->scriptObject().PutProperty(66, Variant(int16_t{2000}));
    EXPECT_TRUE(runUntil([&] {
        const auto [c, d] = heights();
        return d > 100 && c > 2 * d - 20;
    })) << heights().first
        << " " << heights().second;
}

} // namespace

// The status line says what the last action did, and no older text survives a newer action.
TEST_F(ScriptEditorTest, StatusLineSaysWhatTheLastActionDid)
{
    const std::initializer_list<const char*> failing = {"Sub Main", "Dim o As Object", "o.Foo",
                                                        "End Sub"};
    const std::initializer_list<const char*> good = {"Sub Main", "Debug.Print \"fine\"", "End Sub"};
    const std::initializer_list<const char*> ending = {"Sub Main", "End", "End Sub"};
    const std::initializer_list<const char*> looping = {"Sub Main", "Do", "DoEvents", "Loop",
                                                        "End Sub"};
    struct Step
    {
        const char* name;
        std::initializer_list<const char*> code; // empty: the code stays
        const char* button;
        bool stopWhileRunning;
        const char* status;
    };
    const Step steps[] = {
        {"an error", failing, "Run", false,
         "Line 3: Object variable or With block variable not set"},
        {"a good run after the error", good, "Run", false, "Sub Main ended"},
        {"an error again", failing, "Run", false,
         "Line 3: Object variable or With block variable not set"},
        {"a run that ends with End", ending, "Run", false, "Sub Main ended"},
        {"a stop of a running macro", looping, "Run", true, "Sub Main stopped"},
        {"a stop with nothing running", {}, "Stop", false, "No macro is running"},
        {"a good run after the stop", good, "Run", false, "Sub Main ended"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.code.size() != 0) {
            editor->editor()->selectAll();
            type(step.code);
        }
        if (step.stopWhileRunning)
            QTimer::singleShot(0, editor, [&] { click("Stop"); });
        click(step.button);
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
        EXPECT_EQ(editor->statusBar()->currentMessage().toStdString(), step.status);
        EXPECT_EQ(editor->statusLine()->text().toStdString(), step.status);
    }
}

// Run's longest hint, in an editor of the default size, is shown whole: it wraps within the
// window instead of being cut at its edge.
TEST_F(ScriptEditorTest, LongHintWrapsWithinTheDefaultWidth)
{
    frame->scriptObject().setEventMode(true);
    type({"Sub Main", "End Sub"});
    click("Run");
    const QString hint = "Armed in Event-driven Mode, but the script handles no events: Sub Main "
                         "runs in Procedural Mode";
    ASSERT_EQ(editor->statusBar()->currentMessage(), hint);
    QLabel* line = editor->statusLine();
    EXPECT_EQ(line->text(), hint);
    const auto fits = [&] {
        const QRect inEditor(line->mapTo(editor, QPoint(0, 0)), line->size());
        return line->isVisible() && editor->rect().contains(inEditor) &&
               line->heightForWidth(line->width()) <= line->height();
    };
    EXPECT_TRUE(runUntil(fits)) << line->width() << "x" << line->height() << " needs "
                                << line->heightForWidth(line->width());
    // The text is wider than the window: it takes more than one line.
    EXPECT_GT(line->fontMetrics().horizontalAdvance(hint), line->width());
}

// Run with Event-driven Mode off and no Sub Main says there is nothing to run, and, for a script
// with event handlers, that it is an event-driven script, on its first handler's line: on the
// editor's status line from its Run button, and in the error box from Script > Run Script with
// the editor hidden.
TEST_F(ScriptEditorTest, RunWithoutSubMainInProceduralModeSaysSo)
{
    struct Case
    {
        const char* name;
        std::initializer_list<const char*> code;
        const char* says;
        int line;
    };
    const Case cases[] = {
        {"a procedure of another name",
         {"Sub Helper()", "Debug.Print \"helper\"", "End Sub"},
         "The script has no Sub Main to run in Procedural Mode",
         0},
        {"no procedure", {"Dim x"}, "The script has no Sub Main to run in Procedural Mode", 0},
        {"event handlers",
         {"Dim ticks As Integer", "", "Sub EventGenerator_TimerTick(timerid As Integer)",
          "Debug.Print \"tick\"", "End Sub"},
         "The script has no Sub Main to run in Procedural Mode: it is an event-driven script, "
         "which Run arms in Event-driven Mode",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->editor()->selectAll();
        type(c.code);
        click("Run");
        const std::string status =
            (c.line > 0 ? "Line " + std::to_string(c.line) + ": " : std::string()) + c.says;
        EXPECT_EQ(editor->statusBar()->currentMessage().toStdString(), status);
        EXPECT_EQ(editor->markedLine(), c.line);
        EXPECT_EQ(editor->debugPane()->toPlainText(), "");
    }

    // With the editor hidden the program's error box says it (of the script run last), with
    // the handler's line.
    editor->close();
    ASSERT_FALSE(editor->isVisible());
    ui.clear();
    choose(app::res::ID_SCRIPT_RUN);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find(std::string("Text: ") + cases[2].says + "\n"),
              std::string::npos)
        << ui.messageBoxes()[0].text;
    EXPECT_NE(ui.messageBoxes()[0].text.find("\nLine: 3\n"), std::string::npos)
        << ui.messageBoxes()[0].text;
}

// The editor's title names the mode in force, in one wording, after each road that changes it:
// the Script menu's toggle, and Open and Execute Script's offer to switch, answered Yes or No.
TEST_F(ScriptEditorTest, TitleNamesTheModeAfterEveryRoadThatChangesIt)
{
    const std::string procedural = path("procedural.bas");
    const std::string eventDriven = path("event.bas");
    std::ofstream(procedural) << "Sub Main\nDebug.Print \"main\"\nEnd Sub\n";
    std::ofstream(eventDriven) << "Sub EventGenerator_MacroEnd()\nEnd Sub\n";
    enum class Road
    {
        Toggle,
        OpenAndExecuteYes,
        OpenAndExecuteNo,
    };
    struct Step
    {
        const char* name;
        Road road;
        const std::string* script;
        bool eventModeAfter;
    };
    const Step steps[] = {
        {"the menu's toggle, on", Road::Toggle, nullptr, true},
        {"Open and Execute, a Sub Main script, Yes", Road::OpenAndExecuteYes, &procedural, false},
        {"Open and Execute, an event script, No", Road::OpenAndExecuteNo, &eventDriven, false},
        {"Open and Execute, an event script, Yes", Road::OpenAndExecuteYes, &eventDriven, true},
        {"Open and Execute, a Sub Main script, No", Road::OpenAndExecuteNo, &procedural, true},
        {"the menu's toggle, off", Road::Toggle, nullptr, false},
    };
    EXPECT_EQ(editor->windowTitle(), "Harlune Scripting in Procedural Mode");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ui.clear();
        if (step.road == Road::Toggle) {
            choose(app::res::ID_SCRIPT_EVENT_MODE);
        } else {
            ui.answerFileDialog(std::vector<std::string>{*step.script});
            ui.answerMessageBox(step.road == Road::OpenAndExecuteYes ? platform::qt::kIdYes
                                                                     : platform::qt::kIdNo);
            choose(app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
            ASSERT_FALSE(ui.messageBoxes().empty());
            EXPECT_NE(ui.messageBoxes()[0].text.find("automatically switch"), std::string::npos);
        }
        EXPECT_EQ(frame->scriptObject().GetBoolProperty(32), step.eventModeAfter);
        EXPECT_EQ(editor->windowTitle().toStdString(),
                  step.eventModeAfter ? "Harlune Scripting in Event Mode"
                                      : "Harlune Scripting in Procedural Mode");
        QAction* item = scriptMenuItem(app::res::ID_SCRIPT_EVENT_MODE);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isChecked(), step.eventModeAfter);
    }
}

// The place and size the user leaves the editor at are kept at the program's close and come
// back at the next start: the frame's left and top, the window's width and height.
TEST_F(ScriptEditorTest, PlaceAndSizeTheUserLeavesComeBackAtTheNextStart)
{
    const char* section = "Scripting\\BasicIDE";
    // The window manager moves and resizes the window as the user drags it.
    editor->move(QPoint(130, 90));
    editor->resize(QSize(520, 380));
    ASSERT_TRUE(runUntil([&] {
        return editor->frameGeometry().topLeft() == QPoint(130, 90) &&
               editor->size() == QSize(520, 380);
    }));
    frame->close();
    app.reset();
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetStringDefault(section, "Left", "?"), "130");
    EXPECT_EQ(store.GetStringDefault(section, "Top", "?"), "90");
    EXPECT_EQ(store.GetStringDefault(section, "Width", "?"), "520");
    EXPECT_EQ(store.GetStringDefault(section, "Height", "?"), "380");

    app = std::make_unique<CHarluneApp>(driver);
    ASSERT_TRUE(app->InitInstance({}));
    frame = app->mainFrameWidget();
    ASSERT_TRUE(frame->executeCommand(kShowIde));
    editor = dynamic_cast<BasicEditorWindow*>(frame->scriptEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->frameGeometry().topLeft(), QPoint(130, 90));
    EXPECT_EQ(editor->size(), QSize(520, 380));
}

namespace {

std::string fileText(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Every road that replaces the script in the editor asks first whether to save the typed
// changes: Yes saves them to the script's file, No lets them go, Cancel leaves the script, its
// file, the editor, the mode and the recent scripts as they were.
TEST_F(ScriptEditorTest, RoadsThatReplaceAChangedScriptAskToSaveItFirst)
{
    const std::string mine = path("mine.bas");
    const std::string other = path("other.bas");
    const std::string event = path("event.bas");
    const std::string mineText = "Sub Main\nDebug.Print \"mine\"\nEnd Sub\n";
    const std::string otherText = "Sub Main\nDebug.Print \"other\"\nEnd Sub\n";
    const std::string eventText = "Sub EventGenerator_TimerTick(id As Integer)\nEnd Sub\n";
    std::ofstream(other) << otherText;
    std::ofstream(event) << eventText;
    enum class Road
    {
        EditorOpen,
        OpenAndExecute,
        OpenAndExecuteSwitchingMode,
        RecentScripts,
    };
    struct RoadCase
    {
        const char* name;
        Road road;
        const std::string* target;
        const std::string* targetText;
    };
    const RoadCase roads[] = {
        {"the editor's Open", Road::EditorOpen, &other, &otherText},
        {"Open and Execute Script", Road::OpenAndExecute, &other, &otherText},
        {"Open and Execute Script of the other kind, switching", Road::OpenAndExecuteSwitchingMode,
         &event, &eventText},
        {"Recent Scripts", Road::RecentScripts, &other, &otherText},
    };
    struct AnswerCase
    {
        const char* name;
        int answer;
    };
    const AnswerCase answers[] = {
        {"Yes", platform::qt::kIdYes},
        {"No", platform::qt::kIdNo},
        {"Cancel", platform::qt::kIdCancel},
    };
    for (const RoadCase& road : roads) {
        for (const AnswerCase& answer : answers) {
            SCOPED_TRACE(std::string(road.name) + ", " + answer.name);
            frame->scriptObject().setEventMode(false);
            std::ofstream(mine) << mineText;
            frame->addRecentScript(other);
            frame->addRecentScript(mine);
            ASSERT_TRUE(frame->executeCommand(kShowIde));
            ui.clear();
            ui.answerFileDialog(std::vector<std::string>{mine});
            click("Open");
            ASSERT_EQ(editor->editor()->toPlainText().toStdString(), mineText);
            type({"' typed"});
            const std::string typed = editor->editor()->toPlainText().toStdString();
            ASSERT_NE(typed, mineText);

            ui.clear();
            if (road.road != Road::RecentScripts)
                ui.answerFileDialog(std::vector<std::string>{*road.target});
            ui.answerMessageBox(answer.answer);
            // The switch question follows once the typed changes are saved or let go.
            ui.answerMessageBox(platform::qt::kIdYes);
            switch (road.road) {
            case Road::EditorOpen:
                click("Open");
                break;
            case Road::OpenAndExecute:
            case Road::OpenAndExecuteSwitchingMode:
                choose(app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
                break;
            case Road::RecentScripts:
                ASSERT_EQ(frame->recentScripts()[1], other);
                choose(app::res::ID_RECENT_SCRIPT_FIRST + 1);
                break;
            }
            ASSERT_FALSE(ui.messageBoxes().empty());
            EXPECT_EQ(ui.messageBoxes()[0].text, "Save the changes to mine.bas?");
            EXPECT_EQ(ui.messageBoxes()[0].caption, "Harlune Scripting");
            EXPECT_EQ(ui.messageBoxes()[0].flags & platform::qt::kMbTypeMask,
                      platform::qt::kMbYesNoCancel);
            EXPECT_EQ(fileText(mine), answer.answer == platform::qt::kIdYes ? typed : mineText);
            if (answer.answer == platform::qt::kIdCancel) {
                EXPECT_EQ(ui.messageBoxes().size(), 1u);
                EXPECT_EQ(editor->editor()->toPlainText().toStdString(), typed);
                EXPECT_EQ(frame->scriptObject().GetStringProperty(16), mine);
                EXPECT_TRUE(editor->isVisible());
                EXPECT_FALSE(frame->scriptObject().GetBoolProperty(32));
                EXPECT_EQ(frame->recentScripts()[0], mine);
                // Still changed: the next road asks again.
                EXPECT_TRUE(editor->scriptChanged());
            } else {
                EXPECT_EQ(editor->editor()->toPlainText().toStdString(), *road.targetText);
                EXPECT_EQ(frame->scriptObject().GetStringProperty(16), *road.target);
                EXPECT_EQ(frame->scriptObject().GetBoolProperty(32),
                          road.road == Road::OpenAndExecuteSwitchingMode);
                EXPECT_FALSE(editor->scriptChanged());
            }
            // The script opened as it is asks nothing when it is replaced.
            ASSERT_TRUE(frame->executeCommand(kShowIde));
            ui.clear();
            ui.answerFileDialog(std::vector<std::string>{mine});
            if (answer.answer == platform::qt::kIdCancel)
                ui.answerMessageBox(platform::qt::kIdNo);
            click("Open");
            EXPECT_EQ(editor->editor()->toPlainText().toStdString(), fileText(mine));
            EXPECT_EQ(ui.messageBoxes().size(), answer.answer == platform::qt::kIdCancel ? 1u : 0u);
        }
    }
}

// A script typed into the new editor has no file yet: Yes asks where to save it, and a
// cancelled file dialog keeps the script as Cancel does.
TEST_F(ScriptEditorTest, TypedScriptWithoutAFileIsSavedWhereTheUserChooses)
{
    const std::string other = path("other.bas");
    const std::string chosen = path("typed-new.bas");
    std::ofstream(other) << "Sub Main\nDebug.Print \"other\"\nEnd Sub\n";
    type({"Sub Main", "Debug.Print \"new\"", "End Sub"});
    const std::string typed = editor->editor()->toPlainText().toStdString();

    ui.clear();
    ui.answerFileDialog(std::vector<std::string>{other});
    ui.answerMessageBox(platform::qt::kIdYes);
    ui.answerFileDialog(std::nullopt);
    choose(app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "Save the changes to the script?");
    ASSERT_EQ(ui.fileDialogs().size(), 2u);
    EXPECT_FALSE(ui.fileDialogs()[1].open);
    EXPECT_EQ(editor->editor()->toPlainText().toStdString(), typed);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->debugPane()->toPlainText(), "");

    ui.clear();
    ui.answerFileDialog(std::vector<std::string>{other});
    ui.answerMessageBox(platform::qt::kIdYes);
    ui.answerFileDialog(std::vector<std::string>{chosen});
    choose(app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
    EXPECT_EQ(fileText(chosen), typed);
    EXPECT_EQ(editor->editor()->toPlainText().toStdString(),
              "Sub Main\nDebug.Print \"other\"\nEnd Sub\n");
    EXPECT_EQ(editor->debugPane()->toPlainText(), "other");
}

// Closing the program asks about a changed script after the windows' own questions: Yes saves
// it, No lets it go, Cancel keeps the program running with the script as it was. A script that
// was saved asks nothing.
TEST_F(ScriptEditorTest, ProgramExitAsksToSaveAChangedScript)
{
    const std::string mine = path("exit.bas");
    const std::string mineText = "Sub Main\nDebug.Print \"exit\"\nEnd Sub\n";
    struct Case
    {
        const char* name;
        bool typed;
        int answer;
        bool closes;
    };
    const Case cases[] = {
        {"changed, Cancel", true, platform::qt::kIdCancel, false},
        {"changed, No", true, platform::qt::kIdNo, true},
        {"changed, Yes", true, platform::qt::kIdYes, true},
        {"unchanged", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(mine) << mineText;
        if (!app) {
            app = std::make_unique<CHarluneApp>(driver);
            ASSERT_TRUE(app->InitInstance({}));
            frame = app->mainFrameWidget();
            ASSERT_TRUE(frame->executeCommand(kShowIde));
            editor = dynamic_cast<BasicEditorWindow*>(frame->scriptEditor());
            ASSERT_NE(editor, nullptr);
        }
        frame->show();
        ui.clear();
        ui.answerFileDialog(std::vector<std::string>{mine});
        click("Open");
        if (c.typed)
            type({"' typed"});
        const std::string text = editor->editor()->toPlainText().toStdString();
        ui.clear();
        if (c.answer != 0)
            ui.answerMessageBox(c.answer);
        EXPECT_EQ(frame->close(), c.closes);
        EXPECT_EQ(ui.messageBoxes().size(), c.typed ? 1u : 0u);
        if (c.typed) {
            EXPECT_EQ(ui.messageBoxes()[0].text, "Save the changes to exit.bas?");
        }
        EXPECT_EQ(fileText(mine), c.answer == platform::qt::kIdYes ? text : mineText);
        if (!c.closes) {
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(editor->editor()->toPlainText().toStdString(), text);
            // Answered No the second time, the program closes.
            ui.clear();
            ui.answerMessageBox(platform::qt::kIdNo);
            EXPECT_TRUE(frame->close());
        }
        app.reset();
        frame = nullptr;
        editor = nullptr;
    }
}

// Stop Script stops a running macro and disarms an armed event-driven script; the Event-driven
// Mode toggle disarms it too. After each the script answers no events, the typed script stays
// as it was, and the editor's title, its status line and the Script menu's items agree.
TEST_F(ScriptEditorTest, StopScriptAndTheModeToggleDisarmAnArmedScript)
{
    using platform::automation::CEventGenerator;
    // The widget Ctrl+Break is pressed on, or none: the Script menu's item of the command.
    enum class Road
    {
        Menu,
        KeyOnMainWindow,
        KeyOnCodePane,
    };
    struct Case
    {
        const char* name;
        unsigned command;
        Road road;
        bool eventModeAfter;
        const char* status;
    };
    const Case cases[] = {
        {"Stop Script", app::res::ID_SCRIPT_STOP, Road::Menu, true,
         "Stopped: the script no longer answers events"},
        {"Ctrl+Break on the main window", app::res::ID_SCRIPT_STOP, Road::KeyOnMainWindow, true,
         "Stopped: the script no longer answers events"},
        {"Ctrl+Break on the editor's code pane", app::res::ID_SCRIPT_STOP, Road::KeyOnCodePane,
         true, "Stopped: the script no longer answers events"},
        {"Event-driven Mode, off", app::res::ID_SCRIPT_EVENT_MODE, Road::Menu, false,
         "Procedural Mode: the script was disarmed and answers no events"},
    };
    const auto tick = [&](int16_t id) {
        frame->scriptObject().fire(CEventGenerator::TimerTick, {Variant(id)});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!frame->scriptObject().GetBoolProperty(32))
            choose(app::res::ID_SCRIPT_EVENT_MODE);
        ASSERT_TRUE(frame->scriptObject().GetBoolProperty(32));
        editor->editor()->selectAll();
        editor->debugPane()->clear();
        type(
            {"Sub EventGenerator_TimerTick(id As Integer)", "Debug.Print \"tick\"; id", "End Sub"});
        const QString typed = editor->editor()->toPlainText();
        QAction* stop = scriptMenuItem(app::res::ID_SCRIPT_STOP);
        ASSERT_NE(stop, nullptr);
        EXPECT_FALSE(stop->isEnabled());
        click("Run");
        ASSERT_TRUE(frame->scriptObject().IsArmed());
        tick(1);
        EXPECT_EQ(editor->debugPane()->toPlainText(), "tick 1");
        stop = scriptMenuItem(app::res::ID_SCRIPT_STOP);
        EXPECT_TRUE(stop->isEnabled());

        ui.clear();
        if (c.road == Road::Menu)
            choose(c.command);
        else
            QTest::keyClick(c.road == Road::KeyOnMainWindow ? static_cast<QWidget*>(frame)
                                                            : editor->editor(),
                            Qt::Key_Pause, Qt::ControlModifier);
        tick(2);
        EXPECT_EQ(editor->debugPane()->toPlainText(), "tick 1");
        EXPECT_FALSE(frame->scriptObject().IsArmed());
        EXPECT_EQ(ui.messageBoxes().size(), 0u);
        EXPECT_EQ(editor->editor()->toPlainText(), typed);
        EXPECT_EQ(frame->scriptObject().GetBoolProperty(32), c.eventModeAfter);
        EXPECT_EQ(editor->windowTitle().toStdString(),
                  c.eventModeAfter ? "Harlune Scripting in Event Mode"
                                   : "Harlune Scripting in Procedural Mode");
        EXPECT_EQ(editor->statusLine()->text().toStdString(), c.status);
        QAction* mode = scriptMenuItem(app::res::ID_SCRIPT_EVENT_MODE);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->isChecked(), c.eventModeAfter);
        EXPECT_FALSE(scriptMenuItem(app::res::ID_SCRIPT_STOP)->isEnabled());
    }

    // A running macro: Stop Script is there while it runs, and stops it; so does Ctrl+Break
    // pressed while the macro's DoEvents runs the event loop.
    frame->scriptObject().setEventMode(false);
    editor->editor()->selectAll();
    editor->debugPane()->clear();
    // Bounded, so that a stop that does not come ends the macro on its own, as the status says.
    type({"Sub Main", "Do While n < 200000", "DoEvents", "n = n + 1", "Loop", "End Sub"});
    for (const Road road : {Road::Menu, Road::KeyOnMainWindow}) {
        SCOPED_TRACE(road == Road::Menu ? "a running macro, Stop Script"
                                        : "a running macro, Ctrl+Break");
        bool enabledWhileRunning = false;
        QTimer::singleShot(0, editor, [&] {
            QAction* stop = scriptMenuItem(app::res::ID_SCRIPT_STOP);
            enabledWhileRunning = stop != nullptr && stop->isEnabled();
            if (!enabledWhileRunning)
                return;
            if (road == Road::Menu)
                stop->trigger();
            else
                QTest::keyClick(frame, Qt::Key_Pause, Qt::ControlModifier);
        });
        click("Run");
        EXPECT_TRUE(enabledWhileRunning);
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
        EXPECT_EQ(editor->statusLine()->text().toStdString(), "Sub Main stopped");
        EXPECT_FALSE(scriptMenuItem(app::res::ID_SCRIPT_STOP)->isEnabled());
    }
}

// The desktop session ending asks about typed script text as closing the window does: Yes saves
// it, No lets it go, Cancel keeps the session going and the text as it is. When the session
// manager lets nobody be asked, the text goes to a new file beside the script's, which keeps
// what it had.
TEST_F(ScriptEditorTest, EndOfSessionAsksAboutTypedText)
{
    struct Case
    {
        const char* name;
        bool mayAsk;
        int answer;
        bool ends;
        bool saved;
    };
    const Case cases[] = {
        {"Cancel", true, platform::qt::kIdCancel, false, false},
        {"No", true, platform::qt::kIdNo, true, false},
        {"Yes", true, platform::qt::kIdYes, true, true},
        {"nobody to ask", false, 0, true, false},
    };
    const std::string file = path("session.bas");
    const std::string kept = path("session (unsaved changes).bas");
    std::remove(file.c_str());
    std::remove(kept.c_str());
    const auto read = [](const std::string& name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = read(file);
        editor->editor()->selectAll();
        const std::string line = std::string("Debug.Print \"") + c.name + "\"";
        type({"Sub Main", line.c_str(), "End Sub"});
        const QString typed = editor->editor()->toPlainText();
        ui.clear();
        if (c.mayAsk)
            ui.answerMessageBox(c.answer);
        if (c.saved)
            ui.answerFileDialog(std::vector<std::string>{file});
        EXPECT_EQ(frame->queryEndSession(c.mayAsk), c.ends);
        EXPECT_EQ(ui.messageBoxes().size(), c.mayAsk ? 1u : 0u);
        EXPECT_EQ(read(file), c.saved ? typed.toStdString() : before);
        EXPECT_EQ(editor->editor()->toPlainText(), typed);
        if (!c.mayAsk) {
            EXPECT_EQ(read(kept), typed.toStdString());
        }
    }
}

// Where nobody may be asked, the session asks twice (its save phase, then its end): typed text
// not changed in between is kept and named in the error log once; text typed in between goes
// over that copy, which stays the script's one copy, named once.
TEST_F(ScriptEditorTest, EndOfSessionKeepsTheSameTypedTextOnce)
{
    const std::string file = path("twice.bas");
    std::ofstream(file) << "Sub Main\nEnd Sub\n";
    for (const char* copy : {"twice (unsaved changes).bas", "twice (unsaved changes 2).bas"})
        std::remove(path(copy).c_str());
    ui.answerFileDialog(std::vector<std::string>{file});
    click("Open");
    type({"' first"});
    const std::string first = editor->editor()->toPlainText().toStdString();
    const auto namings = [this](const std::string& copy) {
        const std::string log = fileText(app->errorLog().logFilePath());
        int count = 0;
        for (std::size_t at = log.find(copy); at != std::string::npos;
             at = log.find(copy, at + copy.size()))
            ++count;
        return count;
    };
    ui.clear();
    EXPECT_TRUE(frame->queryEndSession(false));
    EXPECT_TRUE(frame->queryEndSession(false));
    EXPECT_EQ(ui.messageBoxes().size(), 0u);
    EXPECT_EQ(fileText(path("twice (unsaved changes).bas")), first);
    EXPECT_EQ(namings(path("twice (unsaved changes).bas")), 1);

    type({"' second"});
    const std::string second = editor->editor()->toPlainText().toStdString();
    EXPECT_TRUE(frame->queryEndSession(false));
    EXPECT_EQ(fileText(path("twice (unsaved changes).bas")), second);
    EXPECT_FALSE(std::filesystem::exists(path("twice (unsaved changes 2).bas")));
    EXPECT_EQ(namings(path("twice (unsaved changes).bas")), 1);
    EXPECT_EQ(fileText(file), "Sub Main\nEnd Sub\n");

    // A copy someone changed meanwhile is theirs: later text goes to a new copy.
    std::ofstream(path("twice (unsaved changes).bas")) << "edited";
    type({"' third"});
    const std::string third = editor->editor()->toPlainText().toStdString();
    EXPECT_TRUE(frame->queryEndSession(false));
    EXPECT_EQ(fileText(path("twice (unsaved changes).bas")), "edited");
    EXPECT_EQ(fileText(path("twice (unsaved changes 2).bas")), third);
    EXPECT_EQ(namings(path("twice (unsaved changes 2).bas")), 1);
}

// The desktop session's save while a macro runs. Where nobody may be asked, no box shows that
// nobody could answer: the macro's typed text is kept in a new file beside its own and the save
// goes through, with the macro running on (a save may be a checkpoint, or be cancelled: the
// macro stops only at the session's end). Where the user may be asked, "Macro still active"
// says why the session goes on, and the macro runs on. Either way its end is heard once.
TEST_F(ScriptEditorTest, EndOfSessionWhileAMacroRuns)
{
    struct Case
    {
        const char* name;
        bool mayAsk;
        bool ends;
    };
    const Case cases[] = {
        {"nobody to ask", false, true},
        {"the user asked", true, false},
    };
    const std::string file = path("running.bas");
    const std::string kept = path("running (unsaved changes).bas");
    // Bounded, so that a stop that does not come ends the macro on its own.
    const std::string code = "Sub Main\nDo While n < 200000\nDoEvents\nn = n + 1\nLoop\nEnd Sub\n";
    int ends = 0;
    app::automation::AutomationSession client(
        platform::automation::ClassRegistry::instance(),
        [this] { return frame->scriptObject().eventGenerator(); },
        [&ends](const std::string& line) {
            if (line.find(R"("event":"MacroEnd")") != std::string::npos)
                ++ends;
        });
    ASSERT_NE(client.handleLine(R"({"id":1,"request":"advise","source":"EventGenerator"})")
                  .find("\"ok\":true"),
              std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file) << code;
        std::remove(kept.c_str());
        ui.clear();
        // The text the last case left typed is let go.
        ui.answerMessageBox(platform::qt::kIdNo);
        ui.answerFileDialog(std::vector<std::string>{file});
        click("Open");
        type({"' typed"});
        const std::string typed = editor->editor()->toPlainText().toStdString();
        ui.clear();
        ends = 0;
        std::optional<bool> ended;
        bool runsOn = false;
        QTimer::singleShot(0, editor, [&] {
            if (frame->scriptObject().GetMacroState() != -1)
                return;
            ended = frame->queryEndSession(c.mayAsk);
            runsOn = frame->scriptObject().GetMacroState() == -1;
            // The run the save left going ends here.
            frame->scriptObject().stop();
        });
        click("Run");
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, c.ends);
        EXPECT_TRUE(runsOn) << "the save stopped the macro";
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
        EXPECT_EQ(editor->statusLine()->text().toStdString(), "Sub Main stopped");
        EXPECT_EQ(ends, 1);
        if (c.mayAsk) {
            ASSERT_EQ(ui.messageBoxes().size(), 1u);
            EXPECT_EQ(ui.messageBoxes()[0].text, CSaxBasicObjFrame::kMacroActiveText);
            EXPECT_FALSE(std::ifstream(kept).good());
        } else {
            EXPECT_EQ(ui.messageBoxes().size(), 0u);
            EXPECT_EQ(fileText(kept), typed);
        }
        EXPECT_EQ(fileText(file), code);
        EXPECT_EQ(editor->editor()->toPlainText().toStdString(), typed);
    }
}

// A script's MsgBox and InputBox are owned by the program's main window, whether the script was
// run from the editor or opened and run from the Script menu with the editor hidden.
TEST_F(ScriptEditorTest, AScriptsBoxesAreOwnedByTheMainWindow)
{
    const std::string file = path("boxes.bas");
    const std::string code = "Sub Main\nMsgBox \"hello\"\nx = InputBox(\"name?\")\nEnd Sub\n";
    std::ofstream(file) << code;
    struct Case
    {
        const char* name;
        bool fromEditor;
    };
    const Case cases[] = {
        {"the editor's Run, the editor shown", true},
        {"Open and Execute Script, the editor hidden", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        if (!c.fromEditor) {
            // The typed script of the case before goes unsaved.
            ui.answerMessageBox(platform::qt::kIdNo);
        }
        ui.answerMessageBox(platform::qt::kIdOk);
        ui.answerInputBox(std::string("me"));
        if (c.fromEditor) {
            ASSERT_TRUE(frame->executeCommand(kShowIde));
            editor->editor()->selectAll();
            type({"Sub Main", "MsgBox \"hello\"", "x = InputBox(\"name?\")", "End Sub"});
            click("Run");
            EXPECT_TRUE(editor->isVisible());
        } else {
            ui.answerFileDialog(std::vector<std::string>{file});
            choose(app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
            EXPECT_FALSE(editor->isVisible());
        }
        const auto& boxes = ui.messageBoxes();
        const auto hello = std::find_if(boxes.begin(), boxes.end(),
                                        [](const auto& box) { return box.text == "hello"; });
        ASSERT_NE(hello, boxes.end());
        EXPECT_EQ(hello->owner, frame);
        ASSERT_EQ(ui.inputBoxes().size(), 1u);
        EXPECT_EQ(ui.inputBoxes()[0].owner, frame);
    }
}
