/*
 * Tests drive a BasicEditorWindow through its engine's dispatch interface: puts and method calls
 * by DISPID change settings and visibility, and each test checks what the window then shows or
 * writes back. One QApplication, made on first use, serves every test, while each test gets a
 * fresh engine and builds its window on it. The tests cover running the editor's text and marking
 * errors, applying and returning placement settings, closing and saving, and what Run reports in
 * event-driven and procedural use.
 */
#include "platform/basic/ide/BasicEditorWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform::automation;
using platform::basic::BasicEngine;
using platform::basic::ide::BasicEditorWindow;

// The QApplication is a function-local static, so it is built once and outlives every window; argc
// and argv are static too because QApplication keeps references to them for its whole life.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "BasicEditorWindowTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class BasicEditorWindowTest : public ::testing::Test
{
protected:
    // Runs before the test body, so the application exists before any BasicEditorWindow is
    // constructed.
    void SetUp() override { application(); }

    // ASSERT_EQ in a void helper returns only from the helper on failure, so the calling test goes
    // on after a failed put.
    void put(DISPID id, Variant v)
    {
        std::vector<Variant> args = {std::move(v)};
        ASSERT_EQ(engine->Invoke(id, DISPATCH_PROPERTYPUT, args, nullptr, nullptr), S_OK);
    }
    void call(DISPID id)
    {
        ASSERT_EQ(engine->Invoke(id, DISPATCH_METHOD, {}, nullptr, nullptr), S_OK);
    }

    // The fixture is built anew for each test, so settings put in one test never reach another.
    RefPtr<BasicEngine> engine = RefPtr<BasicEngine>::adopt(new BasicEngine);
};

TEST_F(BasicEditorWindowTest, ShowsRunsAndMarksErrors)
{
    BasicEditorWindow window(*engine);
    EXPECT_FALSE(window.isVisible());
    // The window is constructed hidden; after call(96) it stays hidden, and only call(100) shows
    // it.
    call(96);
    EXPECT_FALSE(window.isVisible());
    call(100);
    EXPECT_TRUE(window.isVisible());

    // The same put precedes the test below whose messages all speak of Procedural Mode.
    put(32, false);
    put(8, "Sub Main\nDebug.Print \"hello\"\nEnd Sub\n");
    EXPECT_EQ(window.editor()->toPlainText(), "Sub Main\nDebug.Print \"hello\"\nEnd Sub\n");
    window.run();
    EXPECT_EQ(window.debugPane()->toPlainText(), "hello");
    // Zero means no line is marked after a clean run.
    EXPECT_EQ(window.markedLine(), 0);

    // An edit with a syntax error: run reads the text, marks the line and runs nothing.
    window.editor()->setPlainText("Sub Main\nDebug.Print 1\nIf Then\nEnd Sub\n");
    window.run();
    // Lines are counted from one: "If Then" is the third line of the text.
    EXPECT_EQ(window.markedLine(), 3);
    EXPECT_EQ(window.editor()->extraSelections().size(), 1);
    // Still "hello" from the first run: the failed parse ran nothing, and the pane was not
    // cleared.
    EXPECT_EQ(window.debugPane()->toPlainText(), "hello");

    // A run-time error marks its line too.
    window.editor()->setPlainText("Sub Main\nDim a(1)\na(2) = 0\nEnd Sub\n");
    window.run();
    EXPECT_EQ(window.markedLine(), 3);
    // After this put the window is hidden again.
    put(94, false);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(BasicEditorWindowTest, AppliesTheEditorSettings)
{
    BasicEditorWindow window(*engine);
    // The window title takes the string put here as it stands.
    put(-518, "Harlune Scripting in Procedural Mode");
    put(22, false);
    put(82, int16_t{8});
    put(90, 10);
    put(91, 20);
    put(92, 300);
    put(93, 200);
    put(-501, 0x0000FF); // red, as 0x00BBGGRR
    EXPECT_EQ(window.windowTitle(), "Harlune Scripting in Procedural Mode");
    EXPECT_TRUE(window.toolBar()->isHidden());
    // Tab stops are eight space widths, the value put with id 82.
    EXPECT_EQ(window.editor()->tabStopDistance(),
              window.editor()->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    // The size follows the puts with ids 92 and 93 even though the window has never been shown.
    EXPECT_EQ(window.geometry().size(), QSize(300, 200));
    EXPECT_EQ(window.editor()->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// Left and Top place the frame; where the window is moved or resized to goes back into the
// settings, which the host keeps, and only while it is shown in its normal state.
TEST_F(BasicEditorWindowTest, PlaceAndSizeGoBackIntoTheSettings)
{
    BasicEditorWindow window(*engine);
    put(90, 10);
    put(91, 20);
    put(92, 300);
    put(93, 200);
    call(100);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 20));
    EXPECT_EQ(window.size(), QSize(300, 200));

    // Reads the four placement settings back in the order they were put, each as a four-byte
    // integer.
    const auto settings = [&] {
        return std::vector<int32_t>{
            engine->setting(90).toI4().value, engine->setting(91).toI4().value,
            engine->setting(92).toI4().value, engine->setting(93).toI4().value};
    };
    window.move(70, 80);
    window.resize(420, 330);
    // Moving and resizing the shown window updates all four values at once, with no put in
    // between.
    EXPECT_EQ(settings(), (std::vector<int32_t>{70, 80, 420, 330}));
    // A put moves the window again, from the place it was left at.
    put(91, 5);
    // Left stays 70, where the move left it, not the 10 first put; only the top changes.
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(70, 5));
    EXPECT_EQ(settings(), (std::vector<int32_t>{70, 5, 420, 330}));

    // Maximized, it keeps the place and size it comes back to.
    window.showMaximized();
    // Maximizing changes neither the stored place nor the stored size.
    EXPECT_EQ(settings(), (std::vector<int32_t>{70, 5, 420, 330}));
}

TEST_F(BasicEditorWindowTest, CloseBoxHidesAndSaveWritesTheFile)
{
    BasicEditorWindow window(*engine);
    call(96);
    call(100);
    QCloseEvent close;
    // The close event is sent straight to the window, and the window refuses it and hides itself.
    QApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(window.isVisible()) << "without a host the editor hides itself";

    // The test needs HARLUNE_TEST_DIR in its environment and stops here without it.
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    ASSERT_NE(dir, nullptr);
    const QString path = QString::fromUtf8(dir) + "/saved.bas";
    window.editor()->setPlainText("Sub Main\nEnd Sub\n");
    ASSERT_TRUE(window.saveFile(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "Sub Main\nEnd Sub\n");
    // Saving also records the path as the engine's file name.
    EXPECT_EQ(engine->fileName(), path.toStdString());
    EXPECT_FALSE(window.openFile(QString::fromUtf8(dir) + "/missing.bas"));
}

TEST_F(BasicEditorWindowTest, RunSaysWhatItDidInEventDrivenMode)
{
    // The generator is added under the name EventGenerator, the prefix that the handler names in
    // the cases below use.
    auto generator = RefPtr<CEventGenerator>::adopt(new CEventGenerator);
    std::vector<Variant> added = {Variant("EventGenerator"), Variant(DispatchPtr(generator))};
    ASSERT_EQ(engine->Invoke(65, DISPATCH_METHOD, added, nullptr, nullptr), S_OK);
    BasicEditorWindow window(*engine);
    // The program's settings: tool bar, its commands and the status bar on.
    put(9, true);
    put(21, true);
    put(22, true);
    call(100);
    ASSERT_TRUE(window.isVisible());
    QAction* run = nullptr;
    // The loop does not break, so if two actions were named "Run" the last one would be taken.
    for (QAction* a : window.toolBar()->actions()) {
        if (a->text() == "Run") {
            run = a;
        }
    }
    ASSERT_NE(run, nullptr);
    // The click goes through the tool bar's own button, the same way a user's click would.
    auto* button = qobject_cast<QAbstractButton*>(window.toolBar()->widgetForAction(run));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    struct Case
    {
        const char* name;
        const char* code;
        const char* status;
    };
    const Case cases[] = {
        {"sub main only", "Sub Main\nDebug.Print \"hello\"\nEnd Sub\n",
         "Armed in Event-driven Mode, but the script handles no events: Sub Main runs in "
         "Procedural Mode"},
        {"event handlers",
         "Sub EventGenerator_TimerTick(id As Integer)\nDebug.Print id\nEnd Sub\n"
         "Sub EventGenerator_MacroEnd()\nEnd Sub\nSub Helper()\nEnd Sub\n",
         "Armed in Event-driven Mode: waiting for EventGenerator_TimerTick, "
         "EventGenerator_MacroEnd"},
        {"no procedures", "Dim x\n",
         "Armed in Event-driven Mode, but the script handles no events"},
        {"a syntax error", "Sub Main\nIf Then\nEnd Sub\n", "The script cannot run: line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.statusBar()->clearMessage();
        window.editor()->setPlainText(QString::fromUtf8(c.code));
        button->click();
        // Run starts once the click has returned, at the event loop's next pass.
        QCoreApplication::sendPostedEvents(run, QEvent::MetaCall);
        EXPECT_TRUE(window.statusBar()->currentMessage().startsWith(QString::fromUtf8(c.status)))
            << window.statusBar()->currentMessage().toStdString();
        // Even the Sub Main case prints nothing: arming does not run Sub Main.
        EXPECT_EQ(window.debugPane()->toPlainText(), "") << "nothing ran";
    }

    // The armed script answers its events; Run once more keeps it armed and says so again.
    generator->FireEvent(CEventGenerator::TimerTick, {int16_t{7}});
    EXPECT_EQ(window.debugPane()->toPlainText(), "");
    window.editor()->setPlainText(QString::fromUtf8(cases[1].code));
    button->click();
    QCoreApplication::sendPostedEvents(run, QEvent::MetaCall);
    generator->FireEvent(CEventGenerator::TimerTick, {int16_t{7}});
    // A positive number prints with a space in front of it, so id 7 comes out as " 7".
    EXPECT_EQ(window.debugPane()->toPlainText(), " 7");
    window.statusBar()->clearMessage();
    // A third Run on the same text leaves the script armed.
    button->click();
    QCoreApplication::sendPostedEvents(run, QEvent::MetaCall);
    EXPECT_TRUE(window.statusBar()->currentMessage().startsWith("Armed in Event-driven Mode"));
}

// Run in Procedural Mode without a Sub Main says there is nothing to run and names a script
// with event handlers as event-driven, on the line of its first handler (a script without them
// has no line to name); the engine reports it as an error.
TEST_F(BasicEditorWindowTest, RunWithoutSubMainInProceduralModeSaysSo)
{
    auto generator = RefPtr<CEventGenerator>::adopt(new CEventGenerator);
    std::vector<Variant> added = {Variant("EventGenerator"), Variant(DispatchPtr(generator))};
    ASSERT_EQ(engine->Invoke(65, DISPATCH_METHOD, added, nullptr, nullptr), S_OK);
    BasicEditorWindow window(*engine);
    put(32, false);
    call(100);
    struct Case
    {
        const char* name;
        const char* code;
        const char* text;
        int line;
    };
    const char* const eventDriven =
        "The script has no Sub Main to run in Procedural Mode: it is an event-driven script, "
        "which Run arms in Event-driven Mode";
    const Case cases[] = {
        {"event handlers", "Sub EventGenerator_TimerTick(id As Integer)\nDebug.Print id\nEnd Sub\n",
         eventDriven, 1},
        {"handlers after other lines",
         "Dim n\n\nSub Helper()\nEnd Sub\n\nSub EventGenerator_MacroEnd()\nEnd Sub\n"
         "Sub EventGenerator_TimerTick(id As Integer)\nEnd Sub\n",
         eventDriven, 6},
        {"another procedure", "Sub Helper()\nDebug.Print 1\nEnd Sub\n",
         "The script has no Sub Main to run in Procedural Mode", 0},
        {"no procedures", "Dim x\n", "The script has no Sub Main to run in Procedural Mode", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.statusBar()->clearMessage();
        window.editor()->setPlainText(QString::fromUtf8(c.code));
        window.run();
        const std::string status =
            (c.line > 0 ? "Line " + std::to_string(c.line) + ": " : std::string()) + c.text;
        EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), status);
        EXPECT_EQ(window.markedLine(), c.line);
        EXPECT_EQ(window.debugPane()->toPlainText(), "") << "nothing ran";
        Variant text;
        // The engine's error text is read back through a property get and carries no "Line"
        // prefix, unlike the status bar.
        ASSERT_EQ(engine->Invoke(13, DISPATCH_PROPERTYGET, {}, &text, nullptr), S_OK);
        EXPECT_EQ(text.toBstr().value, c.text);
        Variant line;
        // The engine's error line matches the marked line, and is 0 when there is no line to name.
        ASSERT_EQ(engine->Invoke(11, DISPATCH_PROPERTYGET, {}, &line, nullptr), S_OK);
        EXPECT_EQ(line.toI4().value, c.line);
    }
}

} // namespace
