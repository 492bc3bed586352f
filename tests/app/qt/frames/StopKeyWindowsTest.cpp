// Ctrl+Break as a user presses it, in the real main window offscreen: whichever of the program's
// windows has the keyboard focus (the main window, a spectrum window's chart, a grid, the
// script editor's code pane, tool bar or window), the key stops a running macro and disarms an
// armed event-driven script, also after a macro had the program look for the key itself. A script
// waiting in its own MsgBox or InputBox gets a box that stays above the editor and the main window
// and is the one window that takes keys; Ctrl+Break in it closes it and stops the script there.
#include "app/automation/SaxBasicHost.h"
#include "app/dialogs/ValueDialog.h"
#include "app/res/ResourceIds.h"
#include "app/windows/qt/GridViewWidget.h"
#include "gridctrl/widgets/GridCellArea.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/automation/EventTarget.h"
#include "platform/basic/BasicEngine.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/chart/Chart2D.h"
#include "platform/qt/QtUiServices.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using platform::automation::CEventGenerator;
using platform::automation::Variant;
using platform::basic::BasicEngine;
using platform::basic::ide::BasicEditorWindow;
namespace res = app::res;
namespace fw = platform::framework;
namespace fs = std::filesystem;

class StopKeyWindowsTest : public frames_test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        fw::ChildFrame* before = frame->MDIGetActive();
        answerNextModal<app::dialogs::ValueDialog>(
            [](app::dialogs::ValueDialog& dialog) { dialog.pressOk(); });
        ASSERT_TRUE(frame->executeCommand(res::ID_NEW_GRID_WINDOW));
        ASSERT_TRUE(runUntil([&] { return frame->MDIGetActive() != before; }, 5000));
        grid = dynamic_cast<GridViewWidget*>(frame->MDIGetActive()->GetActiveView());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(frame->executeCommand(res::ID_SCRIPT_SHOW_IDE));
        editor = dynamic_cast<BasicEditorWindow*>(frame->scriptEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
    }

    // Gives widget the keyboard focus in its window, as a click does, and presses Ctrl+Break
    // where the key then goes: the focus widget.
    void pressStopKeyIn(QWidget* widget)
    {
        widget->window()->activateWindow();
        ASSERT_TRUE(widget->isVisible());
        widget->setFocus(Qt::MouseFocusReason);
        QWidget* focus = widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == focus; }, 5000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Pause, Qt::ControlModifier);
    }

    CSaxBasicObj& script() { return frame->scriptObject(); }
    std::string marker(const char* name) const { return frames_test::testDir() + "/" + name; }

    GridViewWidget* grid = nullptr;
    BasicEditorWindow* editor = nullptr;
};

struct Target
{
    const char* name;
    std::function<QWidget*()> widget;
};

TEST_F(StopKeyWindowsTest, CtrlBreakFromEveryWindowStopsAndDisarms)
{
    const Target targets[] = {
        {"the main window's window area", [&]() -> QWidget* { return frame->mdiArea(); }},
        {"a spectrum window's chart", [&]() -> QWidget* { return &view->chartWindow(); }},
        {"a grid window's cells", [&]() -> QWidget* { return grid->gridWindow().cellArea(); }},
        {"the editor's code pane", [&]() -> QWidget* { return editor->editor(); }},
        {"the editor's window", [&]() -> QWidget* { return editor; }},
        {"the editor's tool bar", [&]() -> QWidget* { return editor->toolBar(); }},
    };
    // The handler runs enough statements for the program to look for the stop key itself, as
    // a script's long loop has it do.
    const std::string ticks = marker("ticks");
    const std::string handler = "Sub EventGenerator_TimerTick(id As Integer)\nFor i = 1 To " +
                                std::to_string(3 * CSaxBasicObj::kStopKeyStatements) +
                                "\nNext\nOpen \"" + ticks +
                                "\" For Append As #1\nPrint #1, id\nClose #1\nEnd Sub\n";
    const std::string done = marker("done");
    const std::string loop = "Sub Main\nFor i = 1 To " +
                             std::to_string(3 * CSaxBasicObj::kStopKeyStatements) +
                             "\nNext\nDo While n < 20000\nDoEvents\nn = n + 1\nLoop\nOpen \"" +
                             done + "\" For Output As #1\nClose #1\nEnd Sub\n";
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        {
            SCOPED_TRACE("an armed event-driven script");
            script().setEventMode(true);
            ASSERT_TRUE(script().PutProperty(8, Variant(handler)));
            ASSERT_TRUE(script().ExecuteCommand(BasicEngine::CommandRun));
            ASSERT_TRUE(script().IsArmed());
            fs::remove(ticks);
            script().fire(CEventGenerator::TimerTick, {Variant(int16_t{1})});
            ASSERT_TRUE(fs::exists(ticks));
            pressStopKeyIn(target.widget());
            EXPECT_FALSE(script().IsArmed());
            fs::remove(ticks);
            script().fire(CEventGenerator::TimerTick, {Variant(int16_t{2})});
            EXPECT_FALSE(fs::exists(ticks)) << "a handler still answered";
        }
        {
            SCOPED_TRACE("a macro running in its DoEvents loop");
            script().setEventMode(false);
            ASSERT_TRUE(script().PutProperty(8, Variant(loop)));
            fs::remove(done);
            bool running = false;
            QTimer::singleShot(0, frame, [&] {
                running = script().GetMacroState() != 0;
                if (running)
                    pressStopKeyIn(target.widget());
            });
            script().ExecuteCommand(BasicEngine::CommandRun);
            EXPECT_TRUE(running);
            EXPECT_EQ(script().GetMacroState(), 0);
            EXPECT_FALSE(fs::exists(done)) << "the macro ran to its end";
        }
    }
}

// The script's box, with the real box layer: owned by no window while the editor is shown (the
// window manager keeps it above the program's whole group), by the main window otherwise, modal
// for the whole program, and the window that takes keys; Ctrl+Break in it closes it and stops the
// script before the next statement, with the editor shown or hidden.
TEST_F(StopKeyWindowsTest, AScriptsBoxStaysAboveTheEditorAndCtrlBreakInItStopsTheScript)
{
    platform::qt::QtUiServices screen;
    platform::qt::ScopedUiServices onScreen(screen);
    struct Case
    {
        const char* name;
        const char* call;
        bool editorShown;
    };
    const Case cases[] = {
        {"MsgBox, the editor shown", "MsgBox \"hello\", 4", true},
        {"InputBox, the editor shown", "x = InputBox(\"name?\")", true},
        {"MsgBox, the editor hidden", "MsgBox \"hello\"", false},
    };
    const std::string after = marker("after");
    script().setEventMode(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setVisible(c.editorShown);
        fs::remove(after);
        ASSERT_TRUE(
            script().PutProperty(8, Variant("Sub Main\n" + std::string(c.call) + "\nOpen \"" +
                                            after + "\" For Output As #1\nClose #1\nEnd Sub\n")));
        bool seen = false;
        QPointer<QDialog> box;
        const std::function<void()> look = [&] {
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                QTimer::singleShot(5, frame, look);
                return;
            }
            seen = true;
            // While the editor is shown the box is owned by no window (the window manager keeps
            // it above the program's whole group) and modal for the whole program.
            QWidget* owner = c.editorShown ? nullptr : frame;
            EXPECT_EQ(box->parentWidget(), owner);
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(),
                      owner != nullptr ? owner->windowHandle() : nullptr);
            // Modal for the whole program either way: a box modal for its owner alone loses the
            // keyboard to the owner when the user clicks it under a window manager.
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_TRUE(runUntil([&] { return QApplication::activeWindow() == box; }, 5000));
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->window(), box.data());
            QTest::keyClick(focus, Qt::Key_Pause, Qt::ControlModifier);
            if (box != nullptr && box->isVisible()) {
                ADD_FAILURE() << "Ctrl+Break left the box up";
                box->reject();
            }
        };
        QTimer::singleShot(0, frame, look);
        script().ExecuteCommand(BasicEngine::CommandRun);
        EXPECT_TRUE(seen);
        EXPECT_EQ(script().GetMacroState(), 0);
        EXPECT_FALSE(fs::exists(after)) << "the script went on past its box";
        EXPECT_TRUE(editor->isEnabled());
    }
}

} // namespace
