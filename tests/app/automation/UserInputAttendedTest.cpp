// The user's own input delivered while an outside client's call runs: what it asks shows and
// waits for the user, while what the call raises itself stays unshown; the input reaches its
// widget once, however it came.
#include "app/automation/qt/UserInputAttended.h"

#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/System.h"
#include "platform/win/c/pwin_system.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using app::automation::UserInputAttended;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "UserInputAttendedTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv); // lives until exit
    return *app;
}

// A window whose key F2 asks a question; its parent counts the keys nobody took.
class Asking : public QWidget
{
public:
    explicit Asking(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> answers;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_F2) {
            event->ignore();
            return;
        }
        answers.push_back(pwin_MessageBoxA(0, "Save the grid?", "Harlune", PWIN_MB_YESNO));
    }
};

class Counting : public QWidget
{
public:
    int unclaimed = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++unclaimed; }
};

// A window with unsaved changes: its close and a drop on it ask the user first; Yes lets the
// window close (or takes the drop), anything else keeps it.
class Changed : public QWidget
{
public:
    Changed() { setAcceptDrops(true); }
    std::vector<int> answers;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        answers.push_back(
            pwin_MessageBoxA(0, "Save changes to Numbers?", "Harlune", PWIN_MB_YESNOCANCEL));
        event->setAccepted(answers.back() == PWIN_IDYES);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        answers.push_back(
            pwin_MessageBoxA(0, "Replace the sheet?", "Harlune", PWIN_MB_YESNOCANCEL));
        event->setAccepted(answers.back() == PWIN_IDYES);
    }
};

// What the window system delivers to a window, marked as coming from it (as QtTest marks the
// keys and clicks it sends).
void deliverFromWindowSystem(QWindow* window, QEvent& event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
}

void closeFromWindowManager(QWidget& window)
{
    QCloseEvent close;
    deliverFromWindowSystem(window.windowHandle(), close);
}

void dropText(QWidget& window)
{
    QMimeData data;
    data.setText(QStringLiteral("1,2,3"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    deliverFromWindowSystem(window.windowHandle(), enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    deliverFromWindowSystem(window.windowHandle(), drop);
}

} // namespace

class UserInputAttendedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        asking->setGeometry(0, 0, 200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        asking->setFocus();
    }

    QApplication& app = application();
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    Counting window;
    Asking* asking = new Asking(&window);
};

TEST_F(UserInputAttendedTest, TheUsersInputAsksTheUserWhileTheCallsOwnBoxStaysUnshown)
{
    struct Road
    {
        const char* name;
        std::function<void(Asking&, Qt::Key)> press;
    };
    // Through the window system, as a real key comes, and sent to the widget itself.
    const Road roads[] = {
        {"window", [](Asking& w, Qt::Key key) { QTest::keyClick(w.windowHandle(), key); }},
        {"widget", [](Asking& w, Qt::Key key) { QTest::keyClick(&w, key); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ui.clear();
        asking->answers.clear();
        window.unclaimed = 0;
        ui.answerMessageBox(PWIN_IDYES);
        std::vector<std::string> notes;
        int callsOwn = 0;
        {
            const platform::win::UnattendedScope nobody(
                [&](const std::string& text) { notes.push_back(text); });
            const UserInputAttended userInput;
            road.press(*asking, Qt::Key_F2);
            // A key nobody takes goes up to the parent once.
            road.press(*asking, Qt::Key_F3);
            callsOwn = pwin_MessageBoxA(0, "Replace it?", "Harlune", PWIN_MB_YESNO);
            EXPECT_TRUE(platform::win::IsUnattended()) << "the call's scope is back";
        }
        EXPECT_EQ(asking->answers, std::vector<int>{PWIN_IDYES});
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, "Save the grid?");
        EXPECT_EQ(callsOwn, PWIN_IDNO);
        EXPECT_EQ(notes, std::vector<std::string>{"Replace it?"});
        EXPECT_EQ(window.unclaimed, 1);
    }
}

TEST_F(UserInputAttendedTest, WithoutTheFilterTheUsersBoxIsDeclinedToo)
{
    // What the filter mends: the scope alone answers the user's own question unseen.
    ui.answerMessageBox(PWIN_IDYES);
    {
        const platform::win::UnattendedScope nobody(nullptr);
        QTest::keyClick(asking->windowHandle(), Qt::Key_F2);
    }
    EXPECT_EQ(asking->answers, std::vector<int>{PWIN_IDNO});
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(UserInputAttendedTest, TheWindowManagersCloseAndADropAskTheUserDuringACall)
{
    struct Road
    {
        const char* name;
        std::function<void(Changed&)> act;
        const char* question;
    };
    const Road roads[] = {
        {"title-bar close", closeFromWindowManager, "Save changes to Numbers?"},
        {"drop", dropText, "Replace the sheet?"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Changed changed;
        changed.resize(200, 100);
        changed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&changed));
        ui.clear();
        // The user answers Cancel: the window and its data stay.
        ui.answerMessageBox(PWIN_IDCANCEL);
        std::vector<std::string> notes;
        {
            const platform::win::UnattendedScope nobody(
                [&](const std::string& text) { notes.push_back(text); });
            const UserInputAttended userInput;
            road.act(changed);
        }
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, road.question);
        EXPECT_EQ(changed.answers, std::vector<int>{PWIN_IDCANCEL});
        EXPECT_TRUE(notes.empty());
        EXPECT_TRUE(changed.isVisible()) << "the user's Cancel keeps the window";
    }
}

TEST_F(UserInputAttendedTest, TheWindowManagersCloseAnsweredYesClosesTheWindow)
{
    Changed changed;
    changed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&changed));
    ui.answerMessageBox(PWIN_IDYES);
    {
        const platform::win::UnattendedScope nobody(nullptr);
        const UserInputAttended userInput;
        closeFromWindowManager(changed);
    }
    EXPECT_EQ(changed.answers, std::vector<int>{PWIN_IDYES});
    EXPECT_FALSE(changed.isVisible());
}

TEST_F(UserInputAttendedTest, AWindowTheCallClosesAsksNobody)
{
    // The call's own close of a window inside the frame (as a client's close of a document
    // window) is no user's: its question is declined unseen.
    QWidget frame;
    auto* changed = new Changed;
    changed->setParent(&frame);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ui.answerMessageBox(PWIN_IDYES);
    std::vector<std::string> notes;
    {
        const platform::win::UnattendedScope nobody(
            [&](const std::string& text) { notes.push_back(text); });
        const UserInputAttended userInput;
        changed->close();
    }
    EXPECT_EQ(changed->answers, std::vector<int>{PWIN_IDCANCEL});
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_EQ(notes, std::vector<std::string>{"Save changes to Numbers?"});
    EXPECT_TRUE(changed->isVisible());
}
