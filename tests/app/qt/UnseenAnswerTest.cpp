// Questions nobody answered: the box went with its window, the desktop session's end (Die)
// dismissed it, or it was asked once the session had ended. Each question whose Yes removes,
// replaces or overwrites something then removes, replaces and overwrites nothing, whatever its
// default button: the files and the window's settings read back as they were. And at Die, a
// time acquisition's samples that no Save Data wrote are kept beside the other recovery copies
// and named in the error log. Offscreen, on the real driver library without hardware, with the
// real message boxes (file dialogs are answered from a queue).
#include "app/qt/ChildGridFrame.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/ActiveConfiguration.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/MainFrame.h"
#include "app/shell/SettingsBackend.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/TimeAcquisition.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "app/windows/HarluneGridView.h"
#include "app/windows/qt/GridViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fw = platform::framework;
namespace ui = platform::qt;
using app::spectrum::TimeAcquisitionParameters;
using namespace app::res;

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

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(no file)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's boxes are real message boxes; every other dialog is answered from the queues.
class RealBoxes : public ui::ScriptedUiServices
{
public:
    int messageBox(const std::string& text, const std::string& caption, unsigned flags,
                   QWidget* owner) override
    {
        return m_boxes.messageBox(text, caption, flags, owner);
    }
    std::optional<ui::FileDialogResult> fileDialog(const ui::FileDialogRequest& request) override
    {
        auto answer = ScriptedUiServices::fileDialog(request);
        if (afterFileDialog)
            std::exchange(afterFileDialog, nullptr)();
        return answer;
    }

    // Runs once, after the next file dialog has been answered.
    std::function<void()> afterFileDialog;

private:
    ui::QtUiServices m_boxes;
};

// How the question goes unanswered.
enum class Unseen
{
    BoxGone,        // its window is destroyed while it is up
    DismissedAtDie, // the session's end dismisses it
    AskedAfterDie,  // the session has ended when it is asked
};

const char* unseenName(Unseen unseen)
{
    switch (unseen) {
    case Unseen::BoxGone:
        return "its box gone with its window";
    case Unseen::DismissedAtDie:
        return "dismissed at the session's end";
    case Unseen::AskedAfterDie:
        return "asked after the session's end";
    }
    return "?";
}

// What a question's row works on.
struct Program
{
    CHarluneApp& app;
    MainFrameWidget& main;
    SpectrumViewWidget& view;
    ui::ScriptedUiServices& dialogs;
    QPointer<fw::ChildFrame> grid;
};

void enableTimeChannelA(TimeAcquisitionParameters& parameters)
{
    parameters.channels[0].Enabled = 1;
    parameters.channels[0].Plotted = 1;
    parameters.settings.InitialDelay = 0;
    parameters.settings.SaveEveryAcquisition = 1;
}

// Runs what it is given when the window is about to close, before the window's own close
// handling sees the close.
class CloseWatch : public QObject
{
public:
    CloseWatch(QWidget& window, std::function<void()> then) : m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && m_then)
            m_then();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

// One question whose Yes removes, replaces or overwrites: what is there before it is asked, the
// command that asks it (its menu item), and what must read back afterwards. check runs as soon
// as the command has returned, while the window is still there.
struct Question
{
    const char* name;
    const char* caption;
    std::function<void(Program&)> prepare;
    unsigned command;
    std::function<void(Program&)> check;
    // The command asks for a file first.
    bool fileDialog = false;
    // The active configuration the program starts with (none: the standard one).
    const char* activeConfiguration = nullptr;
};

const std::string kEarlierStream = "Time (sec)\tChannel A\r\n0.000\t1.0000\t\r\n";
const std::string kEarlierSpectrum = "earlier run's spectrum\n";
const std::string kEarlierSheet = "earlier sheet\n";

std::vector<Question> questions()
{
    std::vector<Question> rows;
    rows.push_back({"time acquisition: replace the earlier run's stream and spectrum files",
                    "Harlune Warning",
                    [](Program& p) {
                        writeTestFile("run", kEarlierStream);
                        writeTestFile("run.00000.Master.Scope", kEarlierSpectrum);
                        TimeAcquisitionParameters& t = p.view.core().timeParameters();
                        enableTimeChannelA(t);
                        t.settings.StreamDataToDisk = 1;
                        t.settings.SaveFullSpectrum = 1;
                        app::spectrum::setTimeFilename(t.settings, testPath("run"));
                        triggerMenuItem(p.main, ID_TIME_ACTIVATE);
                    },
                    ID_TIME_START,
                    [](Program& p) {
                        EXPECT_EQ(p.view.core().timeRunState(), 0) << "the run started";
                        EXPECT_EQ(readFile(testPath("run")), kEarlierStream);
                        EXPECT_EQ(readFile(testPath("run.00000.Master.Scope")), kEarlierSpectrum);
                    }});
    const auto loadOverlays = [](Program& p) {
        auto& overlays = p.view.core().document().overlays();
        for (int slot : {0, 1}) {
            overlays.loaded[slot] = 1;
            overlays.fileNames[slot] = "earlier.Master.Scope";
            overlays.values[slot][10] = 5.5;
        }
    };
    const auto overlaysKept = [](Program& p) {
        const auto& overlays = p.view.core().document().overlays();
        for (int slot : {0, 1}) {
            EXPECT_EQ(overlays.loaded[slot], 1) << slot;
            EXPECT_EQ(overlays.values[slot][10], 5.5) << slot;
        }
    };
    rows.push_back(
        {"Clear Overlay", "Clear Overlay", loadOverlays, ID_OVERLAY_FIRST, overlaysKept});
    rows.push_back({"Clear All Overlays", "Clear All Overlays", loadOverlays, ID_OVERLAY_CLEAR_ALL,
                    overlaysKept});
    // The default files a window starts with: recorded before, read back after.
    static std::string before;
    rows.push_back(
        {"Save Configuration As: make it the default configuration", "Save Default Settings",
         [](Program& p) {
             before = p.view.core().configurationFile();
             p.dialogs.answerFileDialog(std::vector<std::string>{testPath("other.spec")});
         },
         ID_SAVE_CONFIGURATION_AS,
         [](Program& p) { EXPECT_EQ(p.view.core().configurationFile(), before); }, true});
    rows.push_back(
        {"Save Parameters: make them the default time parameters",
         "Save Time Acquisition Parameters",
         [](Program& p) {
             before = p.view.core().timeParametersFile();
             p.dialogs.answerFileDialog(std::vector<std::string>{testPath("other.TimeParameters")});
         },
         ID_TIME_SAVE_PARAMETERS,
         [](Program& p) { EXPECT_EQ(p.view.core().timeParametersFile(), before); }, true});
    rows.push_back(
        {"Save Display Settings: make them the default display settings",
         "Default Display Settings",
         [](Program& p) {
             before = p.view.core().displaySettingsFile();
             p.dialogs.answerFileDialog(std::vector<std::string>{testPath("other.display")});
         },
         ID_SAVE_DISPLAY_SETTINGS,
         [](Program& p) { EXPECT_EQ(p.view.core().displaySettingsFile(), before); }, true});
    rows.push_back(
        {"grid Save All Sheets: replace the sheets' files", "Harlune Warning",
         [](Program& p) {
             AutomationSocketClient client(p.app);
             ASSERT_TRUE(client.call("Harlune.GenWindows", "NewGridWindow", {3, 3, 2, "Numbers"})
                             .value("ok")
                             .toBool());
             for (fw::ChildFrame* frame : p.main.childFrames())
                 if (dynamic_cast<CChildGridFrame*>(frame) != nullptr)
                     p.grid = frame;
             ASSERT_FALSE(p.grid.isNull());
             auto* grid = dynamic_cast<GridViewWidget*>(p.grid->GetActiveView());
             ASSERT_NE(grid, nullptr);
             grid->core().SetCellText(1, 1, "measured");
             for (const auto& [suffix, text] : grid->core().sheetFiles())
                 writeTestFile("sheets" + suffix, kEarlierSheet);
             p.grid->MDIActivate();
             p.dialogs.answerFileDialog(std::vector<std::string>{testPath("sheets.csv")});
         },
         CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS,
         [](Program&) {
             const QStringList sheets = QDir(QString::fromStdString(testPath("")))
                                            .entryList({"sheets.*.csv"}, QDir::Files);
             EXPECT_EQ(sheets.size(), 2);
             for (const QString& sheet : sheets)
                 EXPECT_EQ(readFile(testPath(sheet.toStdString())), kEarlierSheet)
                     << sheet.toStdString();
         },
         true});
    // The Morvel configuration offers to make a stored dark or reference the default one
    // that the next start reads, "Morvel.<channel>.Dark" in the application path.
    for (const bool reference : {false, true}) {
        Question row{reference ? "Store Reference: save it as the default reference"
                               : "Store Dark: save it as the default dark",
                     "Harlune for The Morvel",
                     [reference](Program&) {
                         writeTestFile(reference ? "Morvel.Master.Reference" : "Morvel.Master.Dark",
                                       kEarlierSpectrum);
                     },
                     reference ? ID_STORE_REFERENCE : ID_STORE_DARK,
                     [reference](Program& p) {
                         EXPECT_EQ(readFile(testPath(reference ? "Morvel.Master.Reference"
                                                               : "Morvel.Master.Dark")),
                                   kEarlierSpectrum);
                         EXPECT_TRUE(p.dialogs.fileDialogs().empty());
                         const CActiveConfiguration& active = p.main.core().activeConfiguration();
                         EXPECT_EQ(reference ? active.lastReferenceFilename()
                                             : active.lastDarkFilename(),
                                   "");
                     }};
        row.activeConfiguration = "Morvel";
        rows.push_back(std::move(row));
    }
    return rows;
}

class UnseenAnswerTest : public ::testing::Test
{
protected:
    UnseenAnswerTest() { CHarluneApp::useScanCountViews(false); }

    // Ends the loop run by the session's end and lets the next loops run: the end's exit leaves
    // every loop of this thread quitting at once until the application's own loop has run.
    static void settleAfterTheEnd()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    platform::qt::QtHooks hooks;
    RealBoxes dialogs;
    ui::ScopedUiServices scopedUi{dialogs};
};

TEST_F(UnseenAnswerTest, AQuestionNobodyAnsweredRemovesAndReplacesNothing)
{
    for (const Question& question : questions()) {
        for (Unseen unseen : {Unseen::BoxGone, Unseen::DismissedAtDie, Unseen::AskedAfterDie}) {
            SCOPED_TRACE(std::string(question.name) + ", " + unseenName(unseen));
            QDir work(QString::fromStdString(testPath("")));
            for (const QString& name : work.entryList(QDir::Files))
                work.remove(name);
            seedNoHardwareSpectrometer();
            {
                CINIFileSupport store(nullptr, 1);
                store.WriteString("Configuration", "ActiveConfiguration",
                                  question.activeConfiguration ? question.activeConfiguration
                                                               : "Standard");
                store.WriteString("ApplicationPath", "ApplicationPath", testPath("").c_str());
                // The defaults every case starts from (a case's Yes would have changed them).
                store.WriteString("Preferences", "DefaultTimeAcquisitionFile", "default.time");
                store.WriteString("Preferences", "DefaultDisplaySettingsFile", "default.display");
                // No default dark or reference yet: the start reads none.
                store.WriteString("Configuration\\Morvel\\Parameters", "LastDarkFilename", "");
                store.WriteString("Configuration\\Morvel\\Parameters", "LastReferenceFilename", "");
            }
            dialogs.clear();
            dialogs.afterFileDialog = nullptr;
            DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
            CHarluneApp app(library);
            MainFrameWidget* frame = nullptr;
            // Any box but the question's is a fault: it is dismissed so that nothing waits.
            bool armed = false;
            int shown = 0;
            QTimer watch;
            watch.setInterval(2);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (modal == nullptr || !modal->isVisible())
                    return;
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!armed || box == nullptr ||
                    box->windowTitle().toStdString() != question.caption) {
                    ADD_FAILURE() << "another box or dialog: " << modal->windowTitle().toStdString()
                                  << ": " << (box ? box->text().toStdString() : std::string());
                    modal->reject();
                    return;
                }
                // The question's box, inside its own loop: its window goes, or the session
                // ends.
                armed = false;
                ++shown;
                if (unseen == Unseen::BoxGone)
                    delete box;
                else
                    frame->endWithSession();
            });
            watch.start();
            ASSERT_TRUE(app.InitInstance({"/none"}));
            MainFrameWidget& main = *app.mainFrameWidget();
            frame = &main;
            ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));
            SpectrumViewWidget* view = activeView(main);
            ASSERT_NE(view, nullptr);
            Program program{app, main, *view, dialogs, {}};
            ASSERT_NO_FATAL_FAILURE(question.prepare(program));
            // After the session's end the command's file dialog would be cancelled: the end
            // comes once it has been answered.
            if (unseen == Unseen::AskedAfterDie && question.fileDialog)
                dialogs.afterFileDialog = [&app] { app.endUnattended(); };
            else if (unseen == Unseen::AskedAfterDie)
                app.endUnattended();

            armed = true;
            bool done = false;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    triggerMenuItem(main, question.command);
                    question.check(program);
                    done = true;
                },
                Qt::QueuedConnection);
            EXPECT_TRUE(runUntil([&] { return done; }, 30000));
            armed = false;
            EXPECT_EQ(shown, unseen == Unseen::AskedAfterDie ? 0 : 1);
            if (unseen == Unseen::AskedAfterDie) {
                // Asked all the same, with nobody to see it: the error log says so.
                const std::string log = readFile(app.errorLog().logFilePath());
                EXPECT_NE(log.find(std::string("\"") + question.caption + "\" answered"),
                          std::string::npos)
                    << log;
            }
            if (unseen == Unseen::DismissedAtDie) {
                EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 30000))
                    << "the program lives on after the session's end";
                settleAfterTheEnd();
            }
        }
    }
}

// A running time acquisition at the session's end: its samples are kept as Save Data writes
// them, beside the other copies, and named once in the error log; saved samples are not kept
// again. The end keeps them first, then once more as its window closes: a sample taken in
// between goes over the copy the end already kept, so one run leaves one copy.
TEST_F(UnseenAnswerTest, TheSessionsEndKeepsTheTimeAcquisitionsUnsavedSamples)
{
    struct Case
    {
        const char* name;
        bool savedBefore;
        // The run is paused, and one sample is taken between the end's first keep and its
        // close.
        bool sampleBetween;
    };
    const Case cases[] = {{"samples never saved", false, false},
                          {"samples saved with Save Data", true, false},
                          {"a sample between the end's two keeps", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromStdString(app::settings::configurationFolder());
        for (const QString& name : QDir(folder).entryList({"* (unsaved changes*"}, QDir::Files))
            QDir(folder).remove(name);
        seedNoHardwareSpectrometer();
        CINIFileSupport(nullptr, 1).WriteString("Configuration", "ActiveConfiguration", "Standard");
        dialogs.clear();
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& main = *app.mainFrameWidget();
        SpectrumViewWidget* view = activeView(main);
        ASSERT_NE(view, nullptr);
        enableTimeChannelA(view->core().timeParameters());
        triggerMenuItem(main, ID_TIME_ACTIVATE);
        triggerMenuItem(main, ID_TIME_START);
        ASSERT_EQ(view->core().timeRunState(), 1);
        ASSERT_TRUE(runUntil([&] { return view->core().timeRun().sampleIndex >= 3; }, 30000));
        if (c.savedBefore || c.sampleBetween) {
            // Paused, so that no sample comes but the ones the case takes.
            triggerMenuItem(main, ID_TIME_PAUSE);
        }
        if (c.savedBefore) {
            dialogs.answerFileDialog(std::vector<std::string>{testPath("saved.TimeAcquisition")});
            triggerMenuItem(main, ID_TIME_SAVE_DATA);
            ASSERT_NE(readFile(testPath("saved.TimeAcquisition")), "(no file)");
        }
        // The samples the window holds when the end keeps them last, as its window closes (a
        // running run may take a sample between the end's first keep and its close).
        std::string expected;
        std::string atFirstKeep;
        CloseWatch closing(main, [&] {
            if (auto data = view->core().unsavedTimeAcquisitionData())
                expected = *data;
        });
        bool ended = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                main.endWithSession();
                if (auto data = view->core().unsavedTimeAcquisitionData())
                    atFirstKeep = *data;
                if (c.sampleBetween)
                    view->core().TimeAcquisitionTick();
                ended = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return ended; }, 30000));
        EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 30000));
        settleAfterTheEnd();

        const QDir settings(folder);
        const QStringList kept =
            settings.entryList({"* (unsaved changes*.TimeAcquisition"}, QDir::Files);
        const std::string log = readFile(app.errorLog().logFilePath());
        if (c.savedBefore) {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
            continue;
        }
        ASSERT_EQ(kept.size(), 1) << settings.entryList(QDir::Files).join(", ").toStdString();
        const std::string path = settings.filePath(kept.front()).toStdString();
        const std::string text = readFile(path);
        EXPECT_EQ(text, expected);
        if (c.sampleBetween) {
            EXPECT_NE(expected, atFirstKeep) << "the sample came between the two keeps";
        }
        EXPECT_EQ(text.rfind("Time (sec)\tChannel A\r\n", 0), 0u) << text;
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 4) << "a header and 3 samples\n"
                                                                 << text;
        EXPECT_NE(log.find(path), std::string::npos) << log;
        EXPECT_EQ(log.find(path), log.rfind(path)) << "named once\n" << log;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
