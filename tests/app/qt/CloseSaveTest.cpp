// The writes a spectrum window's close makes (the experiment with its data files, the display
// settings, the time acquisition parameters, as the preferences ask) where the write fails: a
// read-only file, a folder that is gone, a folder in the file's place. Every road of the close
// keeps what would be lost: the user's close (File > Close, the frame's close button, File >
// Exit) says why and asks, and its question unanswered keeps the window; a client's close fails
// with the reason and the window stays; the desktop session's end, where nobody can be asked,
// keeps a recovery copy named in the error log. Offscreen, on the real driver library without
// hardware, with the real message boxes.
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
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Ends the loop run by the session's end and lets the next loops run.
void settleAfterTheEnd()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class CloseSaveTest : public ::testing::TestWithParam<std::tuple<Save, Fault, Road>>
{
protected:
    CloseSaveTest() { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    RealBoxes dialogs;
    ui::ScopedUiServices scopedUi{dialogs};
};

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
    const auto closeBy = [&](Road by) {
        bool done = false;
        QMetaObject::invokeMethod(
            qApp,
            [&, by] {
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
    };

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
        std::string name = std::string(saveName(std::get<0>(info.param))) + " " +
                           faultName(std::get<1>(info.param)) + " " +
                           roadName(std::get<2>(info.param));
        std::string out;
        bool upper = true;
        for (char c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                upper = true;
                continue;
            }
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        return out;
    });

// The hard points of the close's writes: a recovery copy whose name, or the name of one of its
// files, a user's file holds already; and a program exit refused after one window's writes were
// made, whose later close must make them again.
class CloseSaveHardPointTest : public CloseSaveTest
{};

class CloseSaveExitTest : public ::testing::Test
{
protected:
    CloseSaveExitTest() { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    RealBoxes dialogs;
    ui::ScopedUiServices scopedUi{dialogs};
};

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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
