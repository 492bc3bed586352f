// The writes a spectrum window's close makes (the experiment with its data files, the display
// settings, the time acquisition parameters, as the preferences ask) where the write fails: a
// read-only file, a folder that is gone, a folder in the file's place. Every road of the close
// keeps what would be lost: the user's close (File > Close, the frame's close button, File >
// Exit) says why and asks, and its question unanswered keeps the window; a client's close fails
// with the reason and the window stays; the desktop session's end, where nobody can be asked,
// keeps a recovery copy named in the error log. Offscreen, on the real driver library without
// hardware, with the real message boxes.
#include "app/dialogs/WarningDialog.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SettingsBackend.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/FileUtil.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace fw = platform::framework;
namespace ui = platform::qt;
using namespace app::res;

std::string testDir()
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return dir ? dir : ".";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(no file)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empties the test's folder, read-only entries and folders too.
void emptyTestDir()
{
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
             testDir(), fs::directory_options::skip_permission_denied, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(testDir(), ignored))
        fs::remove_all(entry.path(), ignored);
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

private:
    ui::QtUiServices m_boxes;
};

enum class Fault
{
    ReadOnlyFile,
    MissingFolder,
    FolderInItsPlace,
};

enum class Save
{
    Experiment,
    DisplaySettings,
    TimeParameters,
};

enum class Road
{
    FileClose,   // File > Close, the menu item
    CloseButton, // the frame's own close
    Client,      // an automation client's CloseSpectrumWindow
    ProgramExit, // File > Exit
    SessionEnd,  // the desktop session ends (Die): nobody can be asked
    HiddenEnd,   // a program started hidden for a client ends as its last client goes
};

const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::ReadOnlyFile:
        return "a read-only file";
    case Fault::MissingFolder:
        return "a folder that is gone";
    case Fault::FolderInItsPlace:
        return "a folder in the file's place";
    }
    return "?";
}

const char* saveName(Save save)
{
    switch (save) {
    case Save::Experiment:
        return "the experiment";
    case Save::DisplaySettings:
        return "the display settings";
    case Save::TimeParameters:
        return "the time parameters";
    }
    return "?";
}

const char* roadName(Road road)
{
    switch (road) {
    case Road::FileClose:
        return "File > Close";
    case Road::CloseButton:
        return "the frame's close button";
    case Road::Client:
        return "a client's CloseSpectrumWindow";
    case Road::ProgramExit:
        return "File > Exit";
    case Road::SessionEnd:
        return "the session's end";
    case Road::HiddenEnd:
        return "a hidden program's end";
    }
    return "?";
}

// The folder the close writes into, and the file in it that fails.
struct Target
{
    std::string folder;
    std::string file;
};

Target targetOf(Fault fault, Save save)
{
    const std::string folder = testDir() + (fault == Fault::MissingFolder ? "/gone" : "");
    switch (save) {
    case Save::Experiment:
        // The experiment's new dark is what the close would lose.
        return {folder, folder + "/c.Master.Dark"};
    case Save::DisplaySettings:
        return {folder, folder + "/kept.display"};
    case Save::TimeParameters:
        return {folder, folder + "/kept.time"};
    }
    return {};
}

// Makes the write of the target fail.
void breakTarget(Fault fault, const Target& target)
{
    std::error_code ignored;
    switch (fault) {
    case Fault::ReadOnlyFile:
        std::ofstream(target.file, std::ios::binary | std::ios::trunc) << "earlier\n";
        fs::permissions(target.file, fs::perms::owner_read | fs::perms::group_read,
                        fs::perm_options::replace);
        break;
    case Fault::MissingFolder:
        fs::remove_all(target.folder, ignored);
        break;
    case Fault::FolderInItsPlace:
        fs::remove_all(target.file, ignored);
        fs::create_directory(target.file);
        break;
    }
}

// A test's name from its words: "the experiment a read-only file" -> "TheExperimentAReadOnlyFile".
std::string testName(const std::string& words)
{
    std::string out;
    bool upper = true;
    for (char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// Closes the window by one of the user's roads (File > Close, the frame's close button, or File
// > Exit), from the event loop, as a user's click comes; returns once the road's handling ended.
void closeByRoad(MainFrameWidget& main, const QPointer<fw::ChildFrame>& frame, Road by)
{
    bool done = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            if (by == Road::FileClose) {
                frame->MDIActivate();
                triggerMenuItem(main, fw::ID_FILE_CLOSE);
            } else if (by == Road::CloseButton) {
                frame->close();
            } else {
                triggerMenuItem(main, fw::ID_APP_EXIT);
            }
            done = true;
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(runUntil([&] { return done; }, 30000));
}

// Ends the loop run by the session's end and lets the next loops run.
void settleAfterTheEnd()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The program with its spectrum views, offscreen, its boxes real and every other dialog answered
// from the queues.
template <class Base> class ProgramFixture : public Base
{
protected:
    ProgramFixture() { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    RealBoxes dialogs;
    ui::ScopedUiServices scopedUi{dialogs};
};

class CloseSaveTest : public ProgramFixture<::testing::TestWithParam<std::tuple<Save, Fault, Road>>>
{};

TEST_P(CloseSaveTest, ACloseWhoseWriteFailsKeepsTheWork)
{
    const Save save = std::get<0>(GetParam());
    const Fault fault = std::get<1>(GetParam());
    const Road road = std::get<2>(GetParam());
    const QString settingsFolder = QString::fromStdString(app::settings::configurationFolder());
    emptyTestDir();
    for (const QString& name : QDir(settingsFolder).entryList({"* (unsaved changes*"}, QDir::Files))
        QDir(settingsFolder).remove(name);
    const Target target = targetOf(fault, save);
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Configuration", "ActiveConfiguration", "Standard");
        store.WriteInt("Preferences", "AlwaysSaveExperiment", save == Save::Experiment ? 1 : 0);
        store.WriteInt("Preferences", "AlwaysSaveDisplaySettings",
                       save == Save::DisplaySettings ? 1 : 0);
        store.WriteInt("Preferences", "AlwaysSaveTimeParameters",
                       save == Save::TimeParameters ? 1 : 0);
        store.WriteInt("Preferences", "FileOverwriteWarning", 0);
        store.WriteString("Preferences", "DefaultDisplaySettingsFile",
                          save == Save::DisplaySettings ? target.file.c_str() : "default.display");
        store.WriteString("Preferences", "DefaultTimeAcquisitionFile",
                          save == Save::TimeParameters ? target.file.c_str() : "default.time");
    }
    fs::create_directories(target.folder);
    dialogs.clear();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    // The close's question: its text, and how it is answered (Yes, or its box
    // gone with nobody having answered it). Any other box is a fault.
    std::vector<std::string> asked;
    bool answerYes = false;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (box->windowTitle() != QStringLiteral("Harlune Warning")) {
            ADD_FAILURE() << "another box: " << box->windowTitle().toStdString() << ": "
                          << box->text().toStdString();
            box->reject();
            return;
        }
        asked.push_back(box->text().toStdString());
        if (!answerYes) {
            delete box;
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        ADD_FAILURE() << "the question has no Yes";
        box->reject();
    });
    watch.start();
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& main = *app.mainFrameWidget();
    ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));
    QPointer<fw::ChildFrame> frame = main.MDIGetActive();
    ASSERT_FALSE(frame.isNull());
    SpectrumViewWidget* view = activeView(main);
    ASSERT_NE(view, nullptr);
    AutomationSocketClient client(app);
    if (save == Save::Experiment) {
        // Saved with a dark, then a new dark stored: the close's write is all that
        // would keep it.
        triggerMenuItem(main, ID_STORE_DARK);
        dialogs.answerFileDialog(std::vector<std::string>{target.folder + "/c.experiment"});
        triggerMenuItem(main, ID_SAVE_EXPERIMENT);
        ASSERT_TRUE(fs::is_regular_file(target.file));
        ASSERT_EQ(view->core().experimentFile(), target.folder + "/c.experiment");
        ASSERT_TRUE(everyChannelScansTwice({view}));
        triggerMenuItem(main, ID_STORE_DARK);
    }
    const auto& spectra = view->core().document().spectra();
    const double newDark = spectra.dark[0][1000];
    breakTarget(fault, target);
    const std::string title = view->core().windowName();
    // What the reason names: the file, or the folder that is gone.
    const std::string named = fault == Fault::MissingFolder ? target.folder : target.file;
    const auto windowStays = [&] {
        EXPECT_FALSE(frame.isNull()) << "the window went";
        if (frame.isNull())
            return;
        EXPECT_FALSE(frame->isDestroying());
        EXPECT_TRUE(frame->isVisible());
        if (save == Save::Experiment) {
            EXPECT_EQ(spectra.darkStored[0], 1);
            EXPECT_EQ(spectra.dark[0][1000], newDark);
        }
    };
    const auto closeBy = [&](Road by) { closeByRoad(main, frame, by); };

    switch (road) {
    case Road::FileClose:
    case Road::CloseButton:
    case Road::ProgramExit: {
        closeBy(road);
        ASSERT_EQ(asked.size(), 1u) << "the close asked nothing";
        EXPECT_NE(asked[0].find(" could not be written"), std::string::npos) << asked[0];
        EXPECT_NE(asked[0].find(named), std::string::npos) << asked[0];
        windowStays();
        EXPECT_TRUE(main.isVisible());
        if (road == Road::ProgramExit)
            break;
        // Asked again, and Yes: the window closes without it.
        answerYes = true;
        closeBy(road);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000));
        break;
    }
    case Road::Client: {
        const QJsonObject reply = client.call("Harlune.GenWindows", "CloseSpectrumWindow",
                                              {QString::fromStdString(title)});
        EXPECT_FALSE(reply["ok"].toBool());
        EXPECT_EQ(reply["error"].toString(), "member-failed");
        const std::string text = reply["text"].toString().toStdString();
        EXPECT_NE(text.find(" could not be written"), std::string::npos) << text;
        EXPECT_NE(text.find(named), std::string::npos) << text;
        EXPECT_TRUE(asked.empty());
        windowStays();
        break;
    }
    case Road::SessionEnd: {
        bool ended = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                main.endWithSession();
                ended = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return ended; }, 30000));
        EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 30000));
        settleAfterTheEnd();
        EXPECT_TRUE(asked.empty());
        // Beside the file, or in the settings folder when its folder is gone.
        const QDir copies(fault == Fault::MissingFolder ? settingsFolder
                                                        : QString::fromStdString(target.folder));
        const char* kept = save == Save::Experiment        ? "* (unsaved changes).experiment"
                           : save == Save::DisplaySettings ? "* (unsaved changes).display"
                                                           : "* (unsaved changes).time";
        const QStringList found = copies.entryList({kept}, QDir::Files);
        ASSERT_EQ(found.size(), 1) << copies.path().toStdString() << ": "
                                   << copies.entryList(QDir::Files).join(", ").toStdString();
        const std::string path = copies.filePath(found.front()).toStdString();
        const std::string text = readFile(path);
        EXPECT_NE(text.find('['), std::string::npos) << text;
        if (save == Save::Experiment) {
            // The copy names its own copy of the new dark, never the user's file.
            const std::string dark =
                path.substr(0, path.size() - std::string(".experiment").size()) + ".Master.Dark";
            EXPECT_NE(text.find(dark), std::string::npos) << text;
            EXPECT_NE(readFile(dark).find("Number of Pixels"), std::string::npos);
        }
        if (fault == Fault::ReadOnlyFile) {
            EXPECT_EQ(readFile(target.file), "earlier\n");
        }
        const std::string log = readFile(app.errorLog().logFilePath());
        EXPECT_NE(log.find(path), std::string::npos) << log;
        EXPECT_EQ(log.find(path), log.rfind(path)) << "named once\n" << log;
        EXPECT_NE(log.find(named), std::string::npos) << log;
        break;
    }
    case Road::HiddenEnd:
        ADD_FAILURE() << "not a road of this table";
        break;
    }
    watch.stop();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriteFaultAndRoad, CloseSaveTest,
    ::testing::Combine(
        ::testing::Values(Save::Experiment, Save::DisplaySettings, Save::TimeParameters),
        ::testing::Values(Fault::ReadOnlyFile, Fault::MissingFolder, Fault::FolderInItsPlace),
        ::testing::Values(Road::FileClose, Road::CloseButton, Road::Client, Road::ProgramExit,
                          Road::SessionEnd)),
    [](const ::testing::TestParamInfo<std::tuple<Save, Fault, Road>>& info) {
        return testName(std::string(saveName(std::get<0>(info.param))) + " " +
                        faultName(std::get<1>(info.param)) + " " +
                        roadName(std::get<2>(info.param)));
    });

// The hard points of the close's writes: a recovery copy whose name, or the name of one of its
// files, a user's file holds already; and a program exit refused after one window's writes were
// made, whose later close must make them again.
class CloseSaveHardPointTest : public CloseSaveTest
{};

class CloseSaveExitTest : public ProgramFixture<::testing::Test>
{};

// Starts the program with the close's writes the preferences ask for.
bool startProgram(CHarluneApp& app, bool experiment, bool displaySettings)
{
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Configuration", "ActiveConfiguration", "Standard");
        store.WriteInt("Preferences", "AlwaysSaveExperiment", experiment ? 1 : 0);
        store.WriteInt("Preferences", "AlwaysSaveDisplaySettings", displaySettings ? 1 : 0);
        store.WriteInt("Preferences", "AlwaysSaveTimeParameters", 0);
        store.WriteInt("Preferences", "FileOverwriteWarning", 0);
        store.WriteString("Preferences", "DefaultDisplaySettingsFile", "default.display");
    }
    if (!app.InitInstance({"/none"}))
        return false;
    return everyChannelScansTwice(spectrumViews(*app.mainFrameWidget()));
}

void endTheSession(MainFrameWidget& main)
{
    bool ended = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            main.endWithSession();
            ended = true;
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(runUntil([&] { return ended; }, 30000));
    EXPECT_TRUE(runUntil([&] { return !main.isVisible(); }, 30000));
}

TEST_P(CloseSaveHardPointTest, ARecoveryCopyNeverGoesOverAUsersFile)
{
    // Which of the copy's names the user's file holds.
    const bool experiment = std::get<0>(GetParam()) == Save::Experiment;
    const std::vector<std::string> taken =
        experiment ? std::vector<std::string>{"c (unsaved changes).Master.Dark"}
                   : std::vector<std::string>{"Spectrum1 (unsaved changes).display"};
    emptyTestDir();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(startProgram(app, experiment, !experiment));
    MainFrameWidget& main = *app.mainFrameWidget();
    SpectrumViewWidget* view = activeView(main);
    ASSERT_NE(view, nullptr);
    const std::string folder = testDir();
    std::string failing;
    if (experiment) {
        triggerMenuItem(main, ID_STORE_DARK);
        dialogs.answerFileDialog(std::vector<std::string>{folder + "/c.experiment"});
        triggerMenuItem(main, ID_SAVE_EXPERIMENT);
        ASSERT_EQ(view->core().experimentFile(), folder + "/c.experiment");
        failing = folder + "/c.Master.Dark";
    } else {
        failing = folder + "/kept.display";
        view->core().setDisplaySettingsFile(failing);
    }
    breakTarget(Fault::ReadOnlyFile, {folder, failing});
    for (const std::string& name : taken)
        std::ofstream(folder + "/" + name, std::ios::binary) << "the user's own\n";
    endTheSession(main);
    settleAfterTheEnd();

    for (const std::string& name : taken)
        EXPECT_EQ(readFile(folder + "/" + name), "the user's own\n") << name;
    // The whole set takes the next free number: the copy of the experiment names its own dark.
    const std::string kept = experiment ? folder + "/c (unsaved changes 2).experiment"
                                        : folder + "/Spectrum1 (unsaved changes 2).display";
    const std::string text = readFile(kept);
    EXPECT_NE(text.find('['), std::string::npos) << kept << ": " << text;
    if (experiment) {
        EXPECT_NE(text.find(folder + "/c (unsaved changes 2).Master.Dark"), std::string::npos)
            << text;
        EXPECT_EQ(readFile(folder + "/c (unsaved changes).experiment"), "(no file)");
    }
    const std::string log = readFile(app.errorLog().logFilePath());
    EXPECT_NE(log.find(kept), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(ExperimentAndDisplaySettings, CloseSaveHardPointTest,
                         ::testing::Values(std::make_tuple(Save::Experiment, Fault::ReadOnlyFile,
                                                           Road::SessionEnd),
                                           std::make_tuple(Save::DisplaySettings,
                                                           Fault::ReadOnlyFile, Road::SessionEnd)),
                         [](const ::testing::TestParamInfo<std::tuple<Save, Fault, Road>>& info) {
                             return std::get<0>(info.param) == Save::Experiment
                                        ? std::string("Experiment")
                                        : std::string("DisplaySettings");
                         });

// File > Exit with two windows: the first one's writes are made, the second one's fail and its
// question goes unanswered, so the program stays. The first window's writes were not its close:
// when the session ends later with its file read-only, its close makes them again, and keeps
// the copy.
TEST_F(CloseSaveExitTest, AnExitThatDidNotComeLeavesEveryWindowsWritesToItsClose)
{
    emptyTestDir();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(startProgram(app, false, true));
    MainFrameWidget& main = *app.mainFrameWidget();
    ASSERT_TRUE(app.NewSpectrumWindow());
    std::vector<SpectrumViewWidget*> views = spectrumViews(main);
    ASSERT_EQ(views.size(), 2u);
    // The exit asks the windows in the order they were made.
    if (views[0]->core().windowName() != "Spectrum1")
        std::swap(views[0], views[1]);
    ASSERT_EQ(views[0]->core().windowName(), "Spectrum1");
    const std::string first = testDir() + "/first.display";
    const std::string second = testDir() + "/second.display";
    views[0]->core().setDisplaySettingsFile(first);
    views[1]->core().setDisplaySettingsFile(second);
    breakTarget(Fault::FolderInItsPlace, {testDir(), second});
    int asked = 0;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        ++asked;
        EXPECT_NE(box->text().toStdString().find(second), std::string::npos)
            << box->text().toStdString();
        delete box;
    });
    watch.start();
    bool done = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            triggerMenuItem(main, fw::ID_APP_EXIT);
            done = true;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(runUntil([&] { return done; }, 30000));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(main.isVisible());
    ASSERT_EQ(spectrumViews(main).size(), 2u);
    ASSERT_NE(readFile(first), "(no file)") << "the exit made the first window's writes";
    watch.stop();

    breakTarget(Fault::ReadOnlyFile, {testDir(), first});
    endTheSession(main);
    settleAfterTheEnd();
    const QStringList kept = QDir(QString::fromStdString(testDir()))
                                 .entryList({"* (unsaved changes*.display"}, QDir::Files);
    EXPECT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
    const std::string log = readFile(app.errorLog().logFilePath());
    EXPECT_NE(log.find(first), std::string::npos) << log;
    EXPECT_NE(log.find(second), std::string::npos) << log;
}

// Two closes at once: a client's close while the user's question is up is refused with the
// same reason and takes nothing from the question: Yes then closes the window without the
// write, and keeps no copy of it (the user chose to close without it).
TEST_F(CloseSaveExitTest, AClientsCloseWhileTheQuestionIsUpLeavesTheAnswerToTheUser)
{
    emptyTestDir();
    const QString settingsFolder = QString::fromStdString(app::settings::configurationFolder());
    for (const QString& name : QDir(settingsFolder).entryList({"* (unsaved changes*"}, QDir::Files))
        QDir(settingsFolder).remove(name);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(startProgram(app, false, true));
    MainFrameWidget& main = *app.mainFrameWidget();
    QPointer<fw::ChildFrame> frame = main.MDIGetActive();
    SpectrumViewWidget* view = activeView(main);
    ASSERT_NE(view, nullptr);
    const std::string file = testDir() + "/kept.display";
    view->core().setDisplaySettingsFile(file);
    breakTarget(Fault::ReadOnlyFile, {testDir(), file});
    AutomationSocketClient client(app);
    const QString title = QString::fromStdString(view->core().windowName());
    int asked = 0;
    QJsonObject reply;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || asked++ > 0)
            return;
        // The client's call is served inside the question's own loop.
        reply = client.call("Harlune.GenWindows", "CloseSpectrumWindow", {title});
        EXPECT_FALSE(frame.isNull());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Yes"))
                button->click();
    });
    watch.start();
    bool done = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            frame->MDIActivate();
            triggerMenuItem(main, fw::ID_FILE_CLOSE);
            done = true;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(runUntil([&] { return done; }, 30000));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(reply["ok"].toBool());
    EXPECT_NE(reply["text"].toString().toStdString().find(file), std::string::npos)
        << reply["text"].toString().toStdString();
    EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000)) << "Yes did not close";
    watch.stop();
    EXPECT_TRUE(QDir(QString::fromStdString(testDir()))
                    .entryList({"* (unsaved changes*"}, QDir::Files)
                    .isEmpty());
    EXPECT_TRUE(QDir(settingsFolder).entryList({"* (unsaved changes*"}, QDir::Files).isEmpty());
    EXPECT_EQ(readFile(file), "earlier\n");
}

// The experiment the close writes again, and a file where one of its files goes. Its own files
// (those it wrote or read when it was saved and then opened) are rewritten unasked. A file that
// is not one of them (the user's own, from another day) is the overwrite question's, as File >
// Save > Experiment asks it: No keeps the file and the close goes as one whose write failed; a
// close where nobody can answer keeps it the same way. With the question switched off the file
// is replaced, as the save replaces it.
enum class Place
{
    Experiment, // the experiment file itself, replaced by another since it was opened
    Dark,
    Reference,
    SampleDark,
    Processed, // the processed spectrum a dark and a reference give
};

enum class Lies
{
    UsersFile,       // a file of the user's own lies there
    ExperimentsFile, // the experiment's own file from its save lies there
};

struct PlaceCase
{
    Place place;
    Lies lies;
    bool warning; // "FileOverwriteWarning"
    Road road;
};

const char* placeName(Place place)
{
    switch (place) {
    case Place::Experiment:
        return "e.experiment";
    case Place::Dark:
        return "e.Master.Dark";
    case Place::Reference:
        return "e.Master.Reference";
    case Place::SampleDark:
        return "e.Master.SampleDark";
    case Place::Processed:
        return "e.Master.Scope";
    }
    return "?";
}

// The store command that gives the experiment the file at place.
unsigned storeCommand(Place place)
{
    switch (place) {
    case Place::Reference:
    case Place::Processed:
        return ID_STORE_REFERENCE;
    case Place::SampleDark:
        return ID_STORE_SAMPLE_DARK;
    default:
        return ID_STORE_DARK;
    }
}

std::vector<PlaceCase> placeCases()
{
    std::vector<PlaceCase> cases;
    for (Place place :
         {Place::Experiment, Place::Dark, Place::Reference, Place::SampleDark, Place::Processed})
        for (Road road : {Road::FileClose, Road::CloseButton, Road::ProgramExit, Road::Client,
                          Road::SessionEnd, Road::HiddenEnd}) {
            cases.push_back({place, Lies::UsersFile, true, road});
            cases.push_back({place, Lies::UsersFile, false, road});
            cases.push_back({place, Lies::ExperimentsFile, true, road});
        }
    return cases;
}

class CloseOverAFileTest : public ProgramFixture<::testing::TestWithParam<PlaceCase>>
{};

TEST_P(CloseOverAFileTest, TheClosesExperimentReplacesOnlyItsOwnFilesUnasked)
{
    const PlaceCase c = GetParam();
    const std::string folder = testDir();
    const std::string experiment = folder + "/e.experiment";
    const std::string target = folder + "/" + placeName(c.place);
    const QString settingsFolder = QString::fromStdString(app::settings::configurationFolder());
    emptyTestDir();
    for (const QString& name : QDir(settingsFolder).entryList({"* (unsaved changes*"}, QDir::Files))
        QDir(settingsFolder).remove(name);
    seedNoHardwareSpectrometer();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Configuration", "ActiveConfiguration", "Standard");
        store.WriteInt("Preferences", "AlwaysSaveExperiment", 1);
        store.WriteInt("Preferences", "AlwaysSaveDisplaySettings", 0);
        store.WriteInt("Preferences", "AlwaysSaveTimeParameters", 0);
        store.WriteInt("Preferences", "FileOverwriteWarning", c.warning ? 1 : 0);
    }
    dialogs.clear();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    bool ended = false;
    app.setEndHandler([&] { ended = true; });
    // The boxes, in order: the overwrite question ("Harlune Warning", its own dialog) and the
    // close's question whether to close without the experiment; each answered from the queue
    // (true: Yes). A box the queue has no answer for is a fault.
    struct Box
    {
        bool overwrite;
        std::string text;
    };
    std::vector<Box> asked;
    std::deque<bool> answers;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        auto* question = dynamic_cast<CWarningDialog*>(modal);
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (question == nullptr && box == nullptr)
            return;
        asked.push_back({question != nullptr,
                         question != nullptr ? question->m_message : box->text().toStdString()});
        if (answers.empty()) {
            ADD_FAILURE() << "a box nobody expected: " << asked.back().text;
            delete modal;
            return;
        }
        const QString answer = answers.front() ? QStringLiteral("&Yes") : QStringLiteral("&No");
        answers.pop_front();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == answer && button->isVisible()) {
                button->click();
                return;
            }
        ADD_FAILURE() << "the box has no " << answer.toStdString();
        delete modal;
    });
    watch.start();
    const bool hidden = c.road == Road::HiddenEnd;
    ASSERT_TRUE(app.InitInstance({hidden ? "/Automation" : "/none"}));
    MainFrameWidget& main = *app.mainFrameWidget();
    std::optional<AutomationSocketClient> client(std::in_place, app);
    // A hidden program's windows are set up as a user would, in the main window shown for that
    // while; then it is hidden again, with nobody to answer.
    if (hidden)
        main.show();
    ASSERT_TRUE(everyChannelScansTwice(spectrumViews(main)));
    QPointer<fw::ChildFrame> frame = main.MDIGetActive();
    ASSERT_FALSE(frame.isNull());
    SpectrumViewWidget* view = activeView(main);
    ASSERT_NE(view, nullptr);

    // Saved with a dark (and, when the experiment's own file lies there, the spectrum of the
    // place), then opened: the window's experiment.
    // A sample dark is stored under time normalization (which the last window's close may have
    // left on).
    if (c.place == Place::SampleDark && view->core().timeNormalization() != 1)
        triggerMenuItem(main, ID_TIME_NORMALIZED_ENABLE);
    if (c.place != Place::Dark || c.lies == Lies::ExperimentsFile)
        triggerMenuItem(main, ID_STORE_DARK);
    if (c.lies == Lies::ExperimentsFile && storeCommand(c.place) != ID_STORE_DARK)
        triggerMenuItem(main, storeCommand(c.place));
    dialogs.answerFileDialog(std::vector<std::string>{experiment});
    triggerMenuItem(main, ID_SAVE_EXPERIMENT);
    dialogs.answerFileDialog(std::vector<std::string>{experiment});
    triggerMenuItem(main, ID_OPEN_EXPERIMENT);
    ASSERT_EQ(view->core().experimentFile(), experiment);
    ASSERT_EQ(fs::exists(target), c.lies == Lies::ExperimentsFile || c.place == Place::Experiment)
        << target;
    if (c.lies == Lies::UsersFile) {
        // From another day: the experiment file is replaced whole, as another save would.
        const std::string temporary = folder + "/users.tmp";
        std::ofstream(temporary, std::ios::binary) << "the user's own\n";
        fs::rename(temporary, target);
    }
    const std::optional<platform::win::FileStamp> before = platform::win::fileStamp(target);
    ASSERT_TRUE(before.has_value());
    // The spectrum stored since: the close's write is all that would keep it.
    ASSERT_TRUE(everyChannelScansTwice({view}));
    triggerMenuItem(main, storeCommand(c.place));
    if (hidden)
        main.hide();

    const std::string title = view->core().windowName();
    // Only a file of the user's own with the question on is kept, and it makes the close go
    // as one whose write failed.
    const bool kept = c.lies == Lies::UsersFile && c.warning;
    const auto replaced = [&] {
        const std::optional<platform::win::FileStamp> now = platform::win::fileStamp(target);
        return now && !(*now == *before) && readFile(target) != "the user's own\n";
    };
    const auto keptIntact = [&] {
        EXPECT_EQ(readFile(target), c.lies == Lies::UsersFile ? "the user's own\n" : "")
            << "the user's file was replaced";
    };
    const auto noCopies = [&] {
        EXPECT_TRUE(QDir(QString::fromStdString(folder))
                        .entryList({"* (unsaved changes*"}, QDir::Files)
                        .isEmpty());
        EXPECT_TRUE(QDir(settingsFolder).entryList({"* (unsaved changes*"}, QDir::Files).isEmpty());
    };
    const auto closeBy = [&](Road by) { closeByRoad(main, frame, by); };
    const auto askedOverwriteOfTarget = [&](size_t i) {
        ASSERT_LT(i, asked.size());
        EXPECT_TRUE(asked[i].overwrite) << asked[i].text;
        EXPECT_NE(asked[i].text.find(target), std::string::npos) << asked[i].text;
        EXPECT_NE(asked[i].text.find("overwrite"), std::string::npos) << asked[i].text;
    };
    const auto askedCloseWithout = [&](size_t i) {
        ASSERT_LT(i, asked.size());
        EXPECT_FALSE(asked[i].overwrite) << asked[i].text;
        EXPECT_NE(asked[i].text.find(target + " is not one of its own files"), std::string::npos)
            << asked[i].text;
        EXPECT_NE(asked[i].text.find("without saving"), std::string::npos) << asked[i].text;
    };

    switch (c.road) {
    case Road::FileClose:
    case Road::CloseButton:
    case Road::ProgramExit:
        if (!kept) {
            closeBy(c.road);
            EXPECT_TRUE(asked.empty()) << asked.front().text;
            EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000));
            EXPECT_TRUE(replaced()) << readFile(target);
            noCopies();
            break;
        }
        // No to the overwrite, and No to closing without the experiment: the window stays.
        answers = {false, false};
        closeBy(c.road);
        ASSERT_EQ(asked.size(), 2u) << "the close asked nothing";
        askedOverwriteOfTarget(0);
        askedCloseWithout(1);
        keptIntact();
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(main.isVisible());
        if (c.road == Road::ProgramExit)
            break;
        if (c.road == Road::FileClose) {
            // Asked again: Yes replaces the file, and the window closes.
            answers = {true};
            closeBy(c.road);
            ASSERT_EQ(asked.size(), 3u);
            askedOverwriteOfTarget(2);
            EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000));
            EXPECT_TRUE(replaced()) << readFile(target);
        } else {
            // Asked again: No, then Yes to closing without it; the file stays the user's.
            answers = {false, true};
            closeBy(c.road);
            ASSERT_EQ(asked.size(), 4u);
            askedOverwriteOfTarget(2);
            askedCloseWithout(3);
            EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000));
            keptIntact();
        }
        noCopies();
        break;
    case Road::Client: {
        const QJsonObject reply = client->call("Harlune.GenWindows", "CloseSpectrumWindow",
                                               {QString::fromStdString(title)});
        EXPECT_TRUE(asked.empty()) << asked.front().text;
        if (!kept) {
            EXPECT_TRUE(reply["ok"].toBool()) << reply["text"].toString().toStdString();
            EXPECT_TRUE(runUntil([&] { return frame.isNull(); }, 30000));
            EXPECT_TRUE(replaced()) << readFile(target);
            break;
        }
        EXPECT_FALSE(reply["ok"].toBool());
        EXPECT_EQ(reply["error"].toString(), "member-failed");
        const std::string text = reply["text"].toString().toStdString();
        EXPECT_NE(text.find(target + " is not one of its own files"), std::string::npos) << text;
        EXPECT_FALSE(frame.isNull());
        keptIntact();
        break;
    }
    case Road::SessionEnd:
    case Road::HiddenEnd: {
        if (c.road == Road::SessionEnd) {
            endTheSession(main);
        } else {
            client.reset();
            EXPECT_TRUE(runUntil([&] { return ended; }, 30000));
        }
        settleAfterTheEnd();
        EXPECT_TRUE(asked.empty()) << asked.front().text;
        if (!kept) {
            EXPECT_TRUE(replaced()) << readFile(target);
            noCopies();
            break;
        }
        keptIntact();
        // The window's experiment is kept beside the user's file, under a name of its own
        // whose data files are its own too.
        const std::string copy = folder + "/e (unsaved changes).experiment";
        const std::string text = readFile(copy);
        EXPECT_NE(text.find("[Channel0]"), std::string::npos) << copy << ": " << text;
        EXPECT_EQ(text.find(target), std::string::npos) << text;
        const std::string log = readFile(app.errorLog().logFilePath());
        EXPECT_NE(log.find(copy), std::string::npos) << log;
        EXPECT_EQ(log.find(copy), log.rfind(copy)) << "named once\n" << log;
        EXPECT_NE(log.find(target), std::string::npos) << log;
        break;
    }
    }
    watch.stop();
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceAndRoad, CloseOverAFileTest, ::testing::ValuesIn(placeCases()),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             const PlaceCase& c = info.param;
                             return testName(
                                 std::string(c.lies == Lies::UsersFile ? "users file"
                                                                       : "its own file") +
                                 " at " + placeName(c.place) +
                                 (c.warning ? " warned " : " unwarned ") + roadName(c.road));
                         });

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
