/*
 * Tests QtHooks, which while it lives routes the pwin_ message box, dialog, beep and debug-output
 * calls to UI services. A ScriptedUiServices fake stands in for those services in each test: it
 * records every request and returns scripted answers. On the GUI thread a box is asked at once and
 * answered. From another thread a box returns its default button at once and is shown on the GUI
 * thread later, and a beep is played there later too. An UnattendedScope on the GUI thread makes
 * every road to a box or dialog answer as cancelled, hand its question to a note callback and show
 * nothing.
 */
#include "platform/qt/QtHooks.h"

#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/System.h"
#include "platform/win/c/pwin_system.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace platform::qt;

namespace {

QApplication& hooksApplication()
{
    static int argc = 1;
    static char name[] = "QtHooksTest";
    static char* argv[] = {name, nullptr};
    // Created once for the whole process and never deleted.
    static QApplication* app = new QApplication(argc, argv); // lives until exit
    return *app;
}

// Pumps events in 20 ms slices until done holds, so calls queued by worker threads run on this
// thread; false when boundMs pass first.
bool processUntil(const std::function<bool()>& done, int boundMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Guarded by the mutex because the handler may be called from a worker thread as well.
std::mutex g_logMutex;
QStringList g_log;

void captureMessages(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Keeps only messages of the category enabled by the filter rule in the debug-output test.
    if (context.category != nullptr && QByteArray(context.category) == "harlune.debug") {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.append(message);
    }
}

} // namespace

class QtHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { hooksApplication(); }
    // Declared before installed, so installed is built over a live fake and is destroyed before
    // it.
    ScriptedUiServices ui;
    ScopedUiServices installed{ui};
};

TEST_F(QtHooksTest, BoxOnTheGuiThreadIsShownAndAnswered)
{
    QtHooks hooks;
    struct Case
    {
        const char* name;
        unsigned type;
        int answer;
        int expected;
    };
    const Case cases[] = {
        {"no", PWIN_MB_YESNO | PWIN_MB_ICONQUESTION, PWIN_IDNO, PWIN_IDNO},
        {"ok", PWIN_MB_OK, PWIN_IDOK, PWIN_IDOK},
        // An answer that is not a button of the box becomes the default button.
        {"foreign answer", PWIN_MB_YESNO | PWIN_MB_DEFBUTTON2, PWIN_IDCANCEL, PWIN_IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ui.answerMessageBox(c.answer);
        EXPECT_EQ(pwin_MessageBoxA(0, "Text", "Caption", c.type), c.expected);
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, "Text");
        EXPECT_EQ(ui.messageBoxes()[0].caption, "Caption");
        // The flags reach the services unchanged, buttons and icon included.
        EXPECT_EQ(ui.messageBoxes()[0].flags, c.type);
    }
}

TEST_F(QtHooksTest, BoxFromAnotherThreadDoesNotBlockAndIsShownLater)
{
    QtHooks hooks;
    ui.answerMessageBox(PWIN_IDYES);
    // The GUI thread processes no events until the worker's call has returned: a blocking
    // hook would dead-lock here and fail the bounded wait.
    auto worker = std::async(std::launch::async, [] {
        std::string text = "Driver warning";
        return pwin_MessageBoxA(0, text.c_str(), "VYKDRV32", PWIN_MB_YESNO | PWIN_MB_DEFBUTTON2);
    });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(worker.get(), PWIN_IDNO); // the default button, at once
    // Nothing is shown yet because this thread has processed no events since the worker's call.
    EXPECT_TRUE(ui.messageBoxes().empty());
    ASSERT_TRUE(processUntil([&] { return !ui.messageBoxes().empty(); }));
    EXPECT_EQ(ui.messageBoxes()[0].text, "Driver warning");
    EXPECT_EQ(ui.messageBoxes()[0].caption, "VYKDRV32");
}

TEST_F(QtHooksTest, InputBoxDialogAsksTheUiServices)
{
    QtHooks hooks;
    struct Case
    {
        const char* name;
        std::optional<std::string> answer;
        intptr_t result;
        const char* text;
    };
    const Case cases[] = {
        {"answered", "typed", PWIN_IDOK, "typed"},
        {"cancelled", std::nullopt, PWIN_IDCANCEL, "offered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ui.answerInputBox(c.answer);
        // Fields are prompt, title and the offered text; on OK the text is replaced by the answer,
        // on cancel it stays as offered.
        platform::win::InputBoxParam param{"Name?", "Title", "offered"};
        EXPECT_EQ(pwin_DialogBoxParamA(platform::win::kInputBoxDialog, &param), c.result);
        EXPECT_EQ(param.text, c.text);
        ASSERT_EQ(ui.inputBoxes().size(), 1u);
        EXPECT_EQ(ui.inputBoxes()[0].prompt, "Name?");
        EXPECT_EQ(ui.inputBoxes()[0].title, "Title");
        EXPECT_EQ(ui.inputBoxes()[0].text, "offered");
    }
}

TEST_F(QtHooksTest, BeepsArePlayedOnTheGuiThread)
{
    QtHooks hooks;
    pwin_MessageBeep(PWIN_MB_ICONWARNING);
    // A beep made on the GUI thread is recorded at once.
    EXPECT_EQ(ui.beeps(), std::vector<unsigned>{PWIN_MB_ICONWARNING});
    auto worker =
        std::async(std::launch::async, [] { return pwin_MessageBeep(PWIN_MB_SIMPLEBEEP); });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // A worker's beep returns at once but is played only when this thread processes events.
    ASSERT_TRUE(processUntil([&] { return ui.beeps().size() == 2; }));
    EXPECT_EQ(ui.beeps()[1], PWIN_MB_SIMPLEBEEP);
}

TEST_F(QtHooksTest, DebugOutputGoesToTheLoggingCategory)
{
    QtHooks hooks;
    // Enables the debug level of the category; the rules and handler are put back before the
    // expectations so later tests are not affected.
    QLoggingCategory::setFilterRules(QStringLiteral("harlune.debug.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&captureMessages);
    pwin_OutputDebugStringA("scan started\r\n");
    std::async(std::launch::async, [] { pwin_OutputDebugStringA("from the worker"); }).wait();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The trailing "\r\n" is dropped, and the worker's message is logged as well, since the wait
    // ends before the handler is restored.
    EXPECT_EQ(g_log,
              (QStringList{QStringLiteral("scan started"), QStringLiteral("from the worker")}));
}

TEST_F(QtHooksTest, RemovedHooksLeaveTheServicesAlone)
{
    {
        QtHooks hooks;
    }
    // With the hooks destroyed, the box answers OK without the services seeing it, even after
    // events are processed.
    EXPECT_EQ(pwin_MessageBoxA(0, "after", "removed", PWIN_MB_OKCANCEL), PWIN_IDOK);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.messageBoxes().empty());
}

namespace {

// Everything the fake services were asked to show.
size_t shownByServices(const ScriptedUiServices& ui)
{
    // The page set-up dialogs are a count, the others lists of requests.
    return ui.messageBoxes().size() + ui.inputBoxes().size() + ui.fileDialogs().size() +
           ui.colorDialogs().size() + ui.fontDialogs().size() + ui.printDialogs().size() +
           static_cast<size_t>(ui.pageSetupDialogs()) + ui.findReplaceDialogs().size();
}

} // namespace

// While nobody at the screen answers on the GUI thread, every road to a box or dialog answers
// as cancelled (a box as declined) without showing anything, and its question is the note.
TEST_F(QtHooksTest, NothingIsShownWhileNobodyIsAtTheScreen)
{
    QtHooks hooks;
    struct Road
    {
        const char* name;
        std::function<int()> run; // the answer
        int expected;
        const char* note;
    };
    const auto box = [](unsigned type) {
        return [type] { return pwin_MessageBoxA(0, "Replace it?", "Caption", type); };
    };
    // Each road's expected answer: a box answers No when it has no Cancel button, otherwise
    // Cancel; abort/retry/ignore answers Abort and a plain OK box OK; the services' own roads give
    // their cancel value or an empty result, and an ordinary QDialog is rejected.
    const Road roads[] = {
        {"yes/no box", box(PWIN_MB_YESNO), PWIN_IDNO, "Replace it?"},
        {"yes/no/cancel box, No the default", box(PWIN_MB_YESNOCANCEL | PWIN_MB_DEFBUTTON2),
         PWIN_IDCANCEL, "Replace it?"},
        {"yes/no/cancel box", box(PWIN_MB_YESNOCANCEL), PWIN_IDCANCEL, "Replace it?"},
        {"OK/cancel box", box(PWIN_MB_OKCANCEL), PWIN_IDCANCEL, "Replace it?"},
        {"abort/retry/ignore box", box(PWIN_MB_ABORTRETRYIGNORE), PWIN_IDABORT, "Replace it?"},
        {"OK box", box(PWIN_MB_OK | PWIN_MB_ICONERROR), PWIN_IDOK, "Replace it?"},
        {"input box",
         [] {
             platform::win::InputBoxParam param{"Name?", "Title", "offered"};
             return static_cast<int>(pwin_DialogBoxParamA(platform::win::kInputBoxDialog, &param));
         },
         PWIN_IDCANCEL, "Name?"},
        {"named dialog", [] { return static_cast<int>(pwin_DialogBoxParamA("Setup", nullptr)); },
         PWIN_IDCANCEL, "The dialog \"Setup\" was not shown: nobody at the screen answers it."},
        {"services' box",
         [] { return uiServices().messageBox("Save changes?", "Harlune", kMbYesNoCancel); },
         kIdCancel, "Save changes?"},
        {"services' input box",
         [] {
             return uiServices().inputBox({"Value?", "Title", "1"}) ? 1 : 0;
         },
         0, "Value?"},
        {"file dialog",
         [] {
             FileDialogRequest request;
             request.title = "Open Script";
             return uiServices().fileDialog(request) ? 1 : 0;
         },
         0, "The file dialog \"Open Script\" was not shown: nobody at the screen answers it."},
        {"colour dialog", [] { return uiServices().colorDialog(0) ? 1 : 0; }, 0,
         "The colour dialog was not shown: nobody at the screen answers it."},
        {"font dialog", [] { return uiServices().fontDialog({}) ? 1 : 0; }, 0,
         "The font dialog was not shown: nobody at the screen answers it."},
        {"print dialog",
         [] {
             PrintDialogRequest request;
             return uiServices().printDialog(request) ? 1 : 0;
         },
         0, "The print dialog was not shown: nobody at the screen answers it."},
        {"page set-up", [] { return uiServices().pageSetupDialog(nullptr) ? 1 : 0; }, 0,
         "The page set-up dialog was not shown: nobody at the screen answers it."},
        {"find dialog", [] { return uiServices().findReplaceDialog({}); }, 0,
         "The find dialog was not shown: nobody at the screen answers it."},
        {"any other modal dialog",
         [] {
             QDialog dialog;
             dialog.setWindowTitle(QStringLiteral("About"));
             return dialog.exec();
         },
         QDialog::Rejected, "The dialog \"About\" was not shown: nobody at the screen answers it."},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ui.clear();
        std::vector<std::string> notes;
        int answer = -1;
        {
            // The scope passes each note to the callback and counts them, one per road here.
            const platform::win::UnattendedScope nobody(
                [&](const std::string& text) { notes.push_back(text); });
            answer = road.run();
            EXPECT_EQ(nobody.notes(), 1u);
        }
        EXPECT_EQ(answer, road.expected);
        EXPECT_EQ(notes, std::vector<std::string>{road.note});
        EXPECT_EQ(shownByServices(ui), 0u);
        EXPECT_TRUE(ui.beeps().empty());
        // No top-level widget may have been shown by any road.
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
    }
    // With the scope gone the same box is asked again.
    ui.clear();
    // Once the scope is gone the box reaches the services and gets the scripted answer.
    ui.answerMessageBox(PWIN_IDYES);
    EXPECT_EQ(pwin_MessageBoxA(0, "Replace it?", "Caption", PWIN_MB_YESNO), PWIN_IDYES);
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
}

// Scopes nest (the innermost hears the notes) and belong to their thread: a box of another
// thread is not the call's answer, and is shown once the call has ended.
TEST_F(QtHooksTest, NobodyAtTheScreenNestsAndStaysOnItsThread)
{
    QtHooks hooks;
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    {
        const platform::win::UnattendedScope outerScope(
            [&](const std::string& text) { outer.push_back(text); });
        {
            const platform::win::UnattendedScope innerScope(
                [&](const std::string& text) { inner.push_back(text); });
            // Only the innermost live scope hears this note; the outer one hears the next.
            pwin_MessageBoxA(0, "inner", "", PWIN_MB_OK);
        }
        pwin_MessageBoxA(0, "outer", "", PWIN_MB_OK);
        auto worker = std::async(std::launch::async, [] {
            // The scopes belong to the GUI thread, so the worker is not unattended and its box
            // goes to the GUI thread instead.
            return std::make_pair(pwin_IsUnattended(),
                                  pwin_MessageBoxA(0, "Driver warning", "VYKDRV32", PWIN_MB_OK));
        });
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(worker.get().first, 0);
        // The worker's box was handed to the GUI thread before the worker returned; while the
        // scope lives it is not shown.
        QCoreApplication::processEvents();
        // The queued box waits while the outer scope lives.
        EXPECT_TRUE(ui.messageBoxes().empty());
    }
    EXPECT_EQ(inner, std::vector<std::string>{"inner"});
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
    EXPECT_EQ(pwin_IsUnattended(), 0);
    // With the scope ended, the queued worker's box is shown once events are processed.
    ASSERT_TRUE(processUntil([&] { return !ui.messageBoxes().empty(); }));
    EXPECT_EQ(ui.messageBoxes()[0].text, "Driver warning");
}
