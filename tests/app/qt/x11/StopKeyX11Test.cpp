// Ctrl+Break on a real X server ends a script that loops without DoEvents: the key is pressed
// and released at once, as a user taps it, while the loop holds the GUI thread.
#include "app/automation/SaxBasicHost.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "platform/automation/Variant.h"
#include "platform/basic/BasicEngine.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/platform/qt/x11/XTool.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using platform::automation::Variant;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A hand's action (keys pressed or released), done once.
bool xdotool(const std::string& arguments)
{
    return harlune::x11test::xdotoolAct(QString::fromStdString(arguments).split(' '), 60000);
}

// Without a window manager the keyboard's focus is given by hand: asked again until the server
// has given it (a run of the tool can fail where the focus only comes late).
bool focus(WId window)
{
    const harlune::x11test::ToolRun run = harlune::x11test::xdotoolUntilDone(
        {"windowfocus", "--sync", QString::number(window)}, 60000);
    if (!run.succeeded())
        ADD_FAILURE() << "the focus on " << window << ": " << run.describe();
    return run.succeeded();
}

// Answers whether the condition held before the bound passed, asking every millisecond.
template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr quint32 kPauseSymbol = 0xff13;
constexpr quint32 kBreakSymbol = 0xff6b;

// Counts the deliveries of Ctrl+Break presses that reach the program's event loop.
class StopKeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // With Ctrl held the Pause key gives the Break symbol, which Qt names no key.
            const quint32 symbol = key->nativeVirtualKey();
            if ((key->modifiers() & Qt::ControlModifier) &&
                (symbol == kPauseSymbol || symbol == kBreakSymbol))
                ++presses;
        }
        return false;
    }
};

class StopKeyX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        app = std::make_unique<CHarluneApp>(driver);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->mainFrameWidget();
        ASSERT_TRUE(frame->scriptObject().hasEngine());
        frame->scriptObject().PutProperty(32, Variant(false));
        frame->show();
        // Without a window manager the keyboard's focus is given by hand.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(focus(frame->winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    void TearDown() override
    {
        xdotool("keyup ctrl+Pause Pause ctrl");
        app.reset();
    }

    // A script that runs enough statements for the program to look for the stop key, leaves
    // the marker file, then runs body.
    std::string script(const std::string& body)
    {
        const std::string path = dir + "/loop.bas";
        std::ofstream(path) << "Sub Main\nFor j = 1 To " << 3 * CSaxBasicObj::kStopKeyStatements
                            << "\nNext\nOpen \"" << marker << "\" For Output As #1\nClose #1\n"
                            << body << "\nEnd Sub\n";
        return path;
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
    std::unique_ptr<CHarluneApp> app;
    MainFrameWidget* frame = nullptr;
    const std::string dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string marker = dir + "/looping";
};

TEST_F(StopKeyX11Test, TapOfCtrlBreakEndsALoopWithAnEmptyBody)
{
    struct Case
    {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"For", "For i = 1 To 1000000000: Next"},
        {"For Step 0", "For i = 1 To 10 Step 0: Next"},
        {"Do", "Do: Loop"},
        {"While", "While True: Wend"},
        {"GoTo", "again:\nGoTo again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(marker);
        const std::string path = script(c.body);
        std::atomic<bool> ended{false};
        Clock::time_point tapped{};
        bool tappedOnce = false;
        bool rescued = false;
        std::thread user([&] {
            if (!waitFor([&] { return fs::exists(marker); }, std::chrono::seconds(20)))
                return;
            tapped = Clock::now();
            // Pressed and released in one command: microseconds apart.
            tappedOnce = xdotool("keydown --delay 0 ctrl+Pause keyup --delay 0 ctrl+Pause");
            if (waitFor([&] { return ended.load(); }, std::chrono::seconds(3)))
                return;
            // The tap was missed: a held key ends the loop, so the test itself ends.
            rescued = true;
            xdotool("keydown ctrl+Pause");
            waitFor([&] { return ended.load(); }, std::chrono::seconds(20));
            xdotool("keyup ctrl+Pause");
        });
        frame->openScriptWhenIdle(path);
        const Clock::time_point end = Clock::now();
        ended = true;
        user.join();
        ASSERT_TRUE(tappedOnce) << "the loop never began";
        EXPECT_FALSE(rescued) << "the tap was missed";
        EXPECT_LT(end - tapped, std::chrono::seconds(1));
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
    }
}

// A tap while the program waits in its event loop is the loop's own key press: it does not stop
// the next macro.
TEST_F(StopKeyX11Test, TapWhileIdleDoesNotStopTheNextMacro)
{
    StopKeyCounter counter;
    qApp->installEventFilter(&counter);
    // One macro first, so that the program has looked for the key before.
    frame->openScriptWhenIdle(script("x = 1"));
    ASSERT_TRUE(xdotool("keydown --delay 0 ctrl+Pause keyup --delay 0 ctrl+Pause"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.presses > 0; }, 5000));
    qApp->removeEventFilter(&counter);

    fs::remove(marker);
    const std::string done = dir + "/done";
    frame->openScriptWhenIdle(
        script("For i = 1 To 20000: Next\nOpen \"" + done + "\" For Output As #2\nClose #2"));
    EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(fs::exists(done)) << "the macro was stopped";
}

// An event-driven script armed while the program waits in its event loop: a tap of Ctrl+Break
// on the main window or on the script editor's code pane disarms it, as Stop Script does, and
// its handlers answer no more events; also once a handler ran long enough for the program to
// look for the key itself.
TEST_F(StopKeyX11Test, TapWhileArmedDisarmsTheScript)
{
    using platform::automation::CEventGenerator;
    CSaxBasicObj& script = frame->scriptObject();
    ASSERT_TRUE(frame->executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
    auto* editor = dynamic_cast<platform::basic::ide::BasicEditorWindow*>(frame->scriptEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    const std::string ticks = dir + "/ticks";
    const struct
    {
        const char* name;
        QWidget* window;
        QWidget* focus;
        int loop;
    } cases[] = {
        {"the main window", frame, frame, 1},
        {"the editor's code pane", editor, editor->editor(), 1},
        {"the main window, after a long handler", frame, frame,
         3 * CSaxBasicObj::kStopKeyStatements},
        {"the editor's code pane, after a long handler", editor, editor->editor(),
         3 * CSaxBasicObj::kStopKeyStatements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.PutProperty(32, Variant(true));
        fs::remove(ticks);
        script.PutProperty(8, Variant("Sub EventGenerator_TimerTick(id As Integer)\nFor i = 1 To " +
                                      std::to_string(c.loop) + "\nNext\nOpen \"" + ticks +
                                      "\" For Append As #1\nPrint #1, id\nClose #1\nEnd Sub\n"));
        ASSERT_TRUE(script.ExecuteCommand(platform::basic::BasicEngine::CommandRun));
        ASSERT_TRUE(script.IsArmed());
        script.fire(CEventGenerator::TimerTick, {Variant(int16_t{1})});
        ASSERT_TRUE(fs::exists(ticks));

        // Without a window manager the keyboard's focus is given by hand.
        ASSERT_TRUE(focus(c.window->winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        c.focus->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(xdotool("keydown --delay 0 ctrl+Pause keyup --delay 0 ctrl+Pause"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !script.IsArmed(); }, 5000));
        fs::remove(ticks);
        script.fire(CEventGenerator::TimerTick, {Variant(int16_t{2})});
        EXPECT_FALSE(fs::exists(ticks)) << "a handler still answered";
        EXPECT_EQ(script.GetMacroState(), 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* dir = std::getenv("HARLUNE_TEST_DIR"))
        if (chdir(dir) != 0)
            return 2;
    // The keyboard is the X server's: the program runs on it whatever the launcher names.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
