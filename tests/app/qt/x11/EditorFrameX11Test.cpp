// The script editor's frame on a real X server under a window manager (openbox, started by the
// test): the frame, title bar included, opens on the screen at the stored place, and where the
// user drags it by its title bar is kept at the close and comes back at the next start. The
// frame's place is asked of the X server, not of Qt. A script's boxes stay above the program's
// main window when the user clicks the main window's title bar.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/platform/qt/x11/XTool.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Whether a window manager that follows the desktop conventions manages the screen.
bool windowManagerRunning()
{
    xcb_connection_t* c = connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return property && xcb_get_property_value_length(property.get()) > 0;
}

// The window's rectangle on the screen, as the X server has it.
QRect onScreen(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, rootWindow(), 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The outermost window that holds the client below the screen's root: the window manager's
// frame once it took the window in, else the client itself.
xcb_window_t frameOf(xcb_window_t client)
{
    xcb_connection_t* c = connection();
    xcb_window_t window = client;
    while (true) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The windows of a WINDOW-typed property.
std::vector<xcb_window_t> windowsOf(xcb_window_t window, xcb_atom_t property)
{
    xcb_connection_t* c = connection();
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!reply)
        return {};
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_window_t>(first, first + xcb_get_property_value_length(reply.get()) /
                                                        sizeof(xcb_window_t));
}

// The window manager's clients from the bottom of the stack to its top.
std::vector<xcb_window_t> stacking()
{
    return windowsOf(rootWindow(), atom("_NET_CLIENT_LIST_STACKING"));
}

// The window the window manager has made active.
xcb_window_t activeWindow()
{
    const std::vector<xcb_window_t> active = windowsOf(rootWindow(), atom("_NET_ACTIVE_WINDOW"));
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front();
}

// Whether window a is stacked above window b (both managed).
bool stackedAbove(xcb_window_t a, xcb_window_t b)
{
    const std::vector<xcb_window_t> list = stacking();
    const auto ia = std::find(list.begin(), list.end(), a);
    const auto ib = std::find(list.begin(), list.end(), b);
    return ia != list.end() && ib != list.end() && ia > ib;
}

// Whether the window manager has handled every request the program sent before this call: it
// is asked, on the program's own connection, for the frame a new window would get, and answers
// after the requests before.
bool windowManagerCaughtUp()
{
    xcb_connection_t* c = connection();
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, rootWindow(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const bool answered = QTest::qWaitFor(
        [&] {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
            return reply && xcb_get_property_value_length(reply.get()) > 0;
        },
        10000);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}

// The window that has the keyboard, as the X server has it.
xcb_window_t inputFocus()
{
    xcb_connection_t* c = connection();
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// Counts the mouse button presses the program receives on one window, as core events or as
// the input extension's (which the toolkit asks for where the server has it).
class PressWatch : public QAbstractNativeEventFilter
{
public:
    explicit PressWatch(xcb_window_t window) : m_window(window)
    {
        xcb_connection_t* c = connection();
        const char name[] = "XInputExtension";
        Reply<xcb_query_extension_reply_t> input(
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr));
        if (input && input->present)
            m_inputOpcode = input->major_opcode;
        qApp->installNativeEventFilter(this);
    }
    ~PressWatch() override { qApp->removeNativeEventFilter(this); }
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS &&
            reinterpret_cast<const xcb_button_press_event_t*>(event)->event == m_window)
            ++presses;
        if (kind == XCB_GE_GENERIC && m_inputOpcode != 0) {
            // The input extension's ButtonPress (4): its event window at byte 24.
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            xcb_window_t window = 0;
            std::memcpy(&window, static_cast<const char*>(message) + 24, sizeof window);
            if (generic->extension == m_inputOpcode && generic->event_type == 4 &&
                window == m_window)
                ++presses;
        }
        return false;
    }
    int presses = 0;

private:
    xcb_window_t m_window;
    uint8_t m_inputOpcode = 0;
};

// The pointer's shape as the user sees it: the changes the X server reports after the watch
// began, seen on a connection of its own.
class CursorWatch
{
public:
    CursorWatch() : m_connection(xcb_connect(nullptr, nullptr))
    {
        Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!version || !extension || !extension->present)
            return;
        m_notify = extension->first_event + XCB_XFIXES_CURSOR_NOTIFY;
        xcb_xfixes_select_cursor_input(
            m_connection, xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root,
            XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        // The selection is in force once the server has answered a request sent after it.
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~CursorWatch() { xcb_disconnect(m_connection); }
    bool usable() const { return m_notify != 0; }
    // Waits until the shape has changed since the watch began.
    bool waitForChange()
    {
        return QTest::qWaitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                    Reply<xcb_generic_event_t> held(event);
                    if ((event->response_type & 0x7f) == m_notify)
                        return true;
                }
                return false;
            },
            10000);
    }

private:
    xcb_connection_t* m_connection;
    int m_notify = 0;
};

namespace x11 = harlune::x11test;

// xdotool runs while the program's event loop goes on, as a user's hand acts on a program that
// answers. "mousemove --sync" to where the pointer already is waits for a move that never comes
// until its own time runs out (some 18 s; the window manager takes a click at once only after
// that): the bound leaves room for it on a loaded machine.
constexpr int kToolBoundMs = 60000;

// The pointer moved to the place (the move waited for), asked again until the server has it
// there: whether it got there.
bool movePointer(const QPoint& to)
{
    const x11::ToolRun run = x11::xdotoolUntilDone(
        {"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())}, kToolBoundMs,
        x11::Wait::RunningEvents);
    if (!run.succeeded())
        ADD_FAILURE() << "the pointer to " << to.x() << "," << to.y() << ": " << run.describe();
    return run.succeeded();
}

// The window made active by the window manager, asked again until it is: whether it is.
bool activate(xcb_window_t window)
{
    const x11::ToolRun run =
        x11::xdotoolUntilDone({"windowactivate", "--sync", QString::number(window)}, kToolBoundMs,
                              x11::Wait::RunningEvents);
    if (!run.succeeded())
        ADD_FAILURE() << "activating " << window << ": " << run.describe();
    return run.succeeded();
}

// A hand's action (a click, a button, a key), done once.
bool act(const QStringList& arguments)
{
    return x11::xdotoolAct(arguments, kToolBoundMs, x11::Wait::RunningEvents);
}

class EditorFrameX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!connection())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(windowManagerRunning());
    }
    void TearDown() override { app.reset(); }

    // Starts the program and opens the editor from the Script menu's command, then waits until
    // the window manager has framed it.
    void startAndShowEditor()
    {
        app = std::make_unique<CHarluneApp>(driver);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->mainFrameWidget();
        frame->show();
        ASSERT_TRUE(frame->executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
        editor = frame->scriptEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        client = static_cast<xcb_window_t>(editor->winId());
        // Framed: the client sits below a title bar inside the window manager's frame.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const xcb_window_t outer = frameOf(client);
                return outer != client && onScreen(client).top() > onScreen(outer).top();
            },
            10000));
    }
    QRect frameRect() { return onScreen(frameOf(client)); }
    QRect clientRect() { return onScreen(client); }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
    std::unique_ptr<CHarluneApp> app;
    MainFrameWidget* frame = nullptr;
    QWidget* editor = nullptr;
    xcb_window_t client = 0;
};

constexpr const char* kSection = "Scripting\\BasicIDE";

// A script's boxes on the screen as Qt's dialogs; the program's other questions (the first
// start's) answered as scripted, and the file dialog answering with the path it was given.
class BoxesOnScreenUi : public platform::qt::ScriptedUiServices
{
public:
    static constexpr const char* kScriptText = "from the script";
    std::string file;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags,
                   QWidget* owner) override
    {
        if (text == kScriptText)
            return m_onScreen.messageBox(text, caption, flags, owner);
        return ScriptedUiServices::messageBox(text, caption, flags, owner);
    }
    std::optional<std::string> inputBox(const platform::qt::InputBoxRequest& request) override
    {
        return m_onScreen.inputBox(request);
    }
    std::optional<platform::qt::FileDialogResult>
    fileDialog(const platform::qt::FileDialogRequest&) override
    {
        return platform::qt::FileDialogResult{{file}, 1};
    }

private:
    platform::qt::QtUiServices m_onScreen;
};

// A script that raises a box, run with the script editor hidden or shown.
struct ScriptBoxCase
{
    const char* name;
    const char* call; // the line of Main that raises the box
    bool editorShown;
};

class ScriptBoxX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!connection())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(windowManagerRunning());
        app = std::make_unique<CHarluneApp>(driver);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->mainFrameWidget();
        frame->scriptObject().setEventMode(false);
        frame->resize(900, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        main = static_cast<xcb_window_t>(frame->winId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameOf(main) != main; }, 10000));
    }
    void TearDown() override
    {
        closeOtherProgram();
        app.reset();
    }
    // Starts another program that shows a window and names it: the window, once framed.
    xcb_window_t startOtherProgram()
    {
        other = std::make_unique<QProcess>();
        other->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other-program")});
        if (!other->waitForStarted(10000) ||
            !QTest::qWaitFor([&] { return other->canReadLine(); }, 20000))
            return XCB_WINDOW_NONE;
        const auto window = static_cast<xcb_window_t>(other->readLine().trimmed().toULong());
        if (!QTest::qWaitFor([&] { return frameOf(window) != window; }, 10000))
            return XCB_WINDOW_NONE;
        return window;
    }
    void closeOtherProgram()
    {
        if (!other)
            return;
        other->terminate();
        if (!other->waitForFinished(10000))
            other->kill();
        other.reset();
    }

    // Writes a script whose Main makes `call` to the file the file dialog answers; with
    // `showEditor`, Script > Show IDE shows the editor, framed by the window manager, with the
    // script open, and `shown` is the editor, else null.
    void prepareScript(const char* call, bool showEditor,
                       platform::basic::ide::BasicEditorWindow*& shown)
    {
        shown = nullptr;
        ui.file = std::string(std::getenv("HARLUNE_TEST_DIR")) + "/box.bas";
        std::ofstream(ui.file) << "Sub Main\n" << call << "\nEnd Sub\n";
        if (!showEditor)
            return;
        ASSERT_TRUE(frame->executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
        auto* window =
            dynamic_cast<platform::basic::ide::BasicEditorWindow*>(frame->scriptEditor());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const auto client = static_cast<xcb_window_t>(window->winId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameOf(client) != client; }, 10000));
        ASSERT_TRUE(window->openFile(QString::fromStdString(ui.file)));
        shown = window;
    }
    // The command that runs the script: Run from the shown editor, else Open and Execute.
    static unsigned scriptCommand(bool editorShown)
    {
        return editorShown ? app::res::ID_SCRIPT_RUN : app::res::ID_SCRIPT_OPEN_AND_EXECUTE;
    }

    platform::qt::QtHooks hooks;
    BoxesOnScreenUi ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
    std::unique_ptr<CHarluneApp> app;
    MainFrameWidget* frame = nullptr;
    xcb_window_t main = 0;
    // Another program's window, above the program's windows until the user clicks one.
    std::unique_ptr<QProcess> other;
};

// The user clicks the title bar of a window of the program: the window manager takes the focus
// from the window that had it and raises the clicked one.
void clickTitleBar(xcb_window_t client, xcb_window_t before)
{
    const QRect outer = onScreen(frameOf(client));
    const QRect inner = onScreen(client);
    const QPoint titleBar(outer.left() + outer.width() / 4, (outer.top() + inner.top()) / 2);
    EXPECT_TRUE(movePointer(titleBar) && act({"click", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() != before; }, 10000));
}

// A script's MsgBox or InputBox waits, the script editor hidden or shown, and another program's
// window is in front. The user clicks the main window's title bar: the box, the transient of the
// main window or of the shown editor, is above the main window (and the editor) again.
TEST_F(ScriptBoxX11Test, ScriptsBoxStaysAboveTheProgramsWindows)
{
    const ScriptBoxCase cases[] = {
        {"MsgBox, the editor hidden", "MsgBox \"from the script\"", false},
        {"InputBox, the editor hidden", "x = InputBox(\"from the script\")", false},
        {"MsgBox, the editor shown", "MsgBox \"from the script\"", true},
        {"InputBox, the editor shown", "x = InputBox(\"from the script\")", true},
    };
    for (const ScriptBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::basic::ide::BasicEditorWindow* shown = nullptr;
        ASSERT_NO_FATAL_FAILURE(prepareScript(c.call, c.editorShown, shown));
        const xcb_window_t editor =
            shown ? static_cast<xcb_window_t>(shown->winId()) : xcb_window_t{XCB_WINDOW_NONE};

        bool checked = false;
        QTimer::singleShot(0, frame, [&] {
            // The box is up and framed by the window manager.
            QWidget* box = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() &&
                            (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w)))
                            box = w;
                    return box != nullptr;
                },
                10000);
            EXPECT_TRUE(shown);
            if (!shown)
                return;
            const auto client = static_cast<xcb_window_t>(box->winId());
            EXPECT_TRUE(QTest::qWaitFor([&] { return frameOf(client) != client; }, 10000));
            // Owned by the main window; while the editor is shown, by the program's group, so
            // that a click on the editor cannot raise it above the box.
            if (!c.editorShown) {
                EXPECT_EQ(windowsOf(client, XCB_ATOM_WM_TRANSIENT_FOR),
                          std::vector<xcb_window_t>{main});
            }
            // Another program's window is brought to the front, above the program's windows.
            const xcb_window_t helper = startOtherProgram();
            EXPECT_NE(helper, xcb_window_t{XCB_WINDOW_NONE});
            EXPECT_TRUE(activate(helper));
            EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(helper, main); }, 10000));
            clickTitleBar(main, helper);
            EXPECT_TRUE(stackedAbove(main, helper));
            EXPECT_TRUE(stackedAbove(client, main));
            if (c.editorShown) {
                EXPECT_TRUE(stackedAbove(client, editor));
            }
            checked = true;
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
        });
        ASSERT_TRUE(frame->executeCommand(scriptCommand(c.editorShown)));
        // The script runs once the command has returned, from the event loop.
        QCoreApplication::sendPostedEvents(frame->afterCommandQueue(), QEvent::MetaCall);
        EXPECT_TRUE(checked);
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
        closeOtherProgram();
    }
}

// A script's MsgBox or InputBox has the keyboard, the script editor hidden or shown. The user
// clicks the main window beside the box, waits, and presses Enter: the box still has the keyboard
// and Enter answers it.
TEST_F(ScriptBoxX11Test, ScriptsBoxKeepsTheKeyboardWhenTheMainWindowIsClicked)
{
    const ScriptBoxCase cases[] = {
        {"MsgBox, the editor hidden", "MsgBox \"from the script\"", false},
        {"InputBox, the editor hidden", "x = InputBox(\"from the script\")", false},
        {"MsgBox, the editor shown", "MsgBox \"from the script\"", true},
    };
    for (const ScriptBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::basic::ide::BasicEditorWindow* shown = nullptr;
        ASSERT_NO_FATAL_FAILURE(prepareScript(c.call, c.editorShown, shown));
        QWidget* editor = frame->scriptEditor();
        if (!c.editorShown && editor != nullptr)
            editor->hide();

        // The script starts once the command has returned; the box it raises runs a loop of
        // its own, in which the watch finds it.
        bool answered = false;
        bool done = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, frame, [&] {
            QPointer<QWidget> box;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() &&
                    (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w)))
                    box = w;
            if (box == nullptr)
                return;
            watch.stop();
            done = true;
            const auto client = static_cast<xcb_window_t>(box->winId());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return frameOf(client) != client && activeWindow() == client; }, 10000));
            // A point of the main window that neither the box nor the editor covers.
            const QRect inside = onScreen(main);
            std::vector<QRect> covered = {onScreen(frameOf(client))};
            if (editor != nullptr && editor->isVisible())
                covered.push_back(onScreen(frameOf(static_cast<xcb_window_t>(editor->winId()))));
            std::optional<QPoint> spot;
            for (const QPoint p :
                 {inside.bottomRight() - QPoint(30, 30), inside.bottomLeft() + QPoint(30, -30),
                  inside.topRight() + QPoint(-30, 30)})
                if (std::none_of(covered.begin(), covered.end(),
                                 [&](const QRect& r) { return r.contains(p); }))
                    spot = p;
            EXPECT_TRUE(spot.has_value());
            if (spot) {
                PressWatch presses(main);
                EXPECT_TRUE(movePointer(*spot) && act({"click", "1"}));
                // The program has had the click, and the window manager has done what the
                // program asked of it in answer.
                EXPECT_TRUE(QTest::qWaitFor([&] { return presses.presses > 0; }, 10000));
                EXPECT_TRUE(windowManagerCaughtUp());
                EXPECT_EQ(inputFocus(), client);
                EXPECT_TRUE(act({"key", "Return"}));
                answered =
                    QTest::qWaitFor([&] { return box == nullptr || !box->isVisible(); }, 10000);
                EXPECT_TRUE(answered) << "Enter did not reach the box";
            }
            if (box != nullptr && box->isVisible())
                if (auto* dialog = qobject_cast<QDialog*>(box.data()))
                    dialog->reject();
        });
        watch.start();
        ASSERT_TRUE(frame->executeCommand(scriptCommand(c.editorShown)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return done && frame->scriptObject().GetMacroState() == 0; }, 30000))
            << "no box came, or the script did not end";
        watch.stop();
        EXPECT_TRUE(answered);
        EXPECT_EQ(frame->scriptObject().GetMacroState(), 0);
    }
}

// The editor is shown and the user clicks the main window's title bar: the main window comes
// above the editor. Script > Show IDE brings the editor above it again with the keyboard.
TEST_F(EditorFrameX11Test, ShowIdeBringsTheEditorFromBehindTheMainWindow)
{
    CINIFileSupport(nullptr, 1).WriteInt(kSection, "Left", 20);
    CINIFileSupport(nullptr, 1).WriteInt(kSection, "Top", 20);
    startAndShowEditor();
    ASSERT_FALSE(HasFatalFailure());
    // The main window to the right of the editor, its title bar clear of it.
    frame->setGeometry(500, 80, 900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const auto main = static_cast<xcb_window_t>(frame->winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameOf(main) != main; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(frameOf(main)).left() >= 440; }, 10000));

    clickTitleBar(main, activeWindow());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return activeWindow() == main && stackedAbove(main, client); }, 10000));

    ASSERT_TRUE(frame->executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stackedAbove(client, main) && activeWindow() == client; }, 10000));
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
}

TEST_F(EditorFrameX11Test, FrameOpensOnTheScreenAtTheStoredPlace)
{
    struct Case
    {
        const char* name;
        int left;
        int top;
    };
    const Case cases[] = {
        {"the default place", 0, 0},
        {"a place of the user's", 150, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CINIFileSupport(nullptr, 1).WriteInt(kSection, "Left", c.left);
        CINIFileSupport(nullptr, 1).WriteInt(kSection, "Top", c.top);
        startAndShowEditor();
        if (HasFatalFailure())
            return;
        // The frame's corner, not the client's, is at Left and Top: the title bar is on the
        // screen above the client.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return frameRect().topLeft() == QPoint(c.left, c.top); }, 5000))
            << frameRect().x() << "," << frameRect().y();
        EXPECT_GT(clientRect().top(), frameRect().top());
        EXPECT_EQ(clientRect().size(), QSize(400, 500));
        app.reset();
    }
}

TEST_F(EditorFrameX11Test, PlaceTheUserDragsTheFrameToComesBackAtTheNextStart)
{
    CINIFileSupport(nullptr, 1).WriteInt(kSection, "Left", 40);
    CINIFileSupport(nullptr, 1).WriteInt(kSection, "Top", 30);
    startAndShowEditor();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameRect().topLeft() == QPoint(40, 30); }, 5000));
    // The window manager has given the new window the focus, as it does before a user's hand
    // reaches it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    const QRect before = frameRect();
    const QSize size = clientRect().size();

    // The user presses on the title bar, drags 200 right and 150 down, and lets go.
    const QPoint grip(before.left() + before.width() / 2, (before.top() + clientRect().top()) / 2);
    const QPoint moved = before.topLeft() + QPoint(200, 150);
    // A hand's drag: the press, then the pointer moving in steps, then the release. The hand
    // watches the screen as it goes: the first step takes the pointer past the window manager's
    // threshold, and the pointer's shape changing to the move's says the move began; each later
    // step waits for the frame to follow; the release comes once the frame is where the hand
    // wants it. (A busy window manager handed the whole drag at once takes its pointer moves
    // together, and then begins the move at the last of them and never moves the frame.)
    ASSERT_TRUE(movePointer(grip));
    CursorWatch pointerShape;
    ASSERT_TRUE(pointerShape.usable());
    ASSERT_TRUE(act({"mousedown", "1"}));
    for (int step = 1; step <= 10; ++step) {
        const QPoint offset = QPoint(20, 15) * step;
        ASSERT_TRUE(movePointer(grip + offset));
        if (step == 1)
            ASSERT_TRUE(pointerShape.waitForChange());
        else
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return frameRect().topLeft() == before.topLeft() + offset; }, 5000))
                << "step " << step << ": " << frameRect().x() << "," << frameRect().y();
    }
    ASSERT_TRUE(act({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameRect().topLeft() == moved; }, 5000))
        << frameRect().x() << "," << frameRect().y();
    // The program has seen the move before it closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->frameGeometry().topLeft() == moved; }, 5000));

    frame->close();
    app.reset();
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetStringDefault(kSection, "Left", "?"), std::to_string(moved.x()));
    EXPECT_EQ(store.GetStringDefault(kSection, "Top", "?"), std::to_string(moved.y()));
    EXPECT_EQ(store.GetStringDefault(kSection, "Width", "?"), std::to_string(size.width()));
    EXPECT_EQ(store.GetStringDefault(kSection, "Height", "?"), std::to_string(size.height()));

    startAndShowEditor();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameRect().topLeft() == moved; }, 5000))
        << frameRect().x() << "," << frameRect().y();
    EXPECT_EQ(clientRect().size(), size);
}

} // namespace

int main(int argc, char** argv)
{
    // The other program of the tests: a window, and its handle on the standard output.
    if (argc > 1 && std::strcmp(argv[1], "--other-program") == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QApplication application(argc, argv);
        QWidget window;
        window.resize(300, 200);
        window.move(1200, 700);
        window.show();
        std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        return application.exec();
    }
    if (const char* dir = std::getenv("HARLUNE_TEST_DIR"))
        if (chdir(dir) != 0)
            return 2;
    // The frames are the X server's window manager's: the program runs on that server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The window manager of the test's own display, as a user's desktop has one.
    QProcess windowManager;
    windowManager.start(QStringLiteral(OPENBOX), {QStringLiteral("--sm-disable")});
    if (!windowManager.waitForStarted(10000) || !connection() ||
        !QTest::qWaitFor(windowManagerRunning, 10000)) {
        std::fprintf(stderr, "the window manager did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    windowManager.terminate();
    windowManager.waitForFinished(10000);
    return result;
}
