// The spectrum window's files as a user meets them in the program's own frame: every save
// either writes or says why, an existing file is only replaced after the question, an open
// either reads or says why and leaves the window as it was, the program's own SPC files open
// without a bogus question, every file dialog lists its kind of file, and scripts find the
// window by the name it shows.
#include "app/automation/SpectrumViewSelection.h"
#include "app/automation/qt/AutomationSession.h"
#include "app/dialogs/ValueDialog.h"
#include "app/dialogs/WarningDialog.h"
#include "app/qt/ChildFrameSpectrum.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "app/windows/qt/GridViewWidget.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/FailingDisk.h"
#include "tests/app/SmallDisk.h"
#include "tests/app/automation/AutomationCall.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/frames/MainFrameFixture.h"
#include "tests/app/shell/ShellFakes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace res = app::res;

namespace {

fs::path testFolder(const std::string& name)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const fs::path folder = fs::path(dir ? dir : ".") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class SpectrumFilesWindowTest : public frames_test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        // Every save shows its dialog.
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Preferences\\AutoIncrement", "Enabled", 0);
        store.WriteInt("Preferences\\AutoIncrement", "ShowNextNameEnabled", 0);
        ASSERT_NO_FATAL_FAILURE(startProgram(true, QSize(), testFolder("configuration").string()));
    }

    CHarluneSpectrumView& core() { return view->core(); }
    ChannelSpectra& spectra() { return core().document().spectra(); }

    // Runs the menu item the user reaches by these texts ("File > Save > Sample...").
    void run(const char* path)
    {
        ASSERT_NO_FATAL_FAILURE(runMenuItem(frames_test::menuPath(path)));
    }

    // The message boxes shown since the mark whose text holds part.
    size_t boxesWith(size_t mark, const std::string& part) const
    {
        size_t count = 0;
        const auto& boxes = ui.messageBoxes();
        for (size_t i = mark; i < boxes.size(); ++i)
            if (boxes[i].text.find(part) != std::string::npos)
                ++count;
        return count;
    }

    // An opener's menu road: the file handed to its dialog, and No to the boxesAfter questions a
    // file that opens asks next (whether it becomes the default); the error boxes it showed.
    std::function<std::string(const fs::path&, bool)> menuOpener(const char* command,
                                                                 int boxesAfter)
    {
        return [this, command, boxesAfter](const fs::path& file, bool own) {
            const size_t mark = ui.messageBoxes().size();
            ui.answerFileDialog({file.string()});
            if (own)
                for (int i = 0; i < boxesAfter; ++i)
                    ui.answerMessageBox(platform::qt::kIdNo);
            run(command);
            std::string shown;
            for (size_t i = mark; i < ui.messageBoxes().size(); ++i)
                if (ui.messageBoxes()[i].caption == "Harlune Error")
                    shown += ui.messageBoxes()[i].text + "\n";
            return shown;
        };
    }

    // Answers the next warning dialog (overwrite, file without header) and keeps its text.
    void answerWarning(bool yes, std::string* text = nullptr)
    {
        answerNextModal<CWarningDialog>([yes, text](CWarningDialog& dialog) {
            if (text != nullptr)
                *text = dialog.m_message;
            if (yes)
                dialog.OnYes();
            else
                dialog.OnNo();
        });
    }
};

constexpr const char* kSaveSample = "File > Save > Sample...";
constexpr const char* kOpenSample = "File > Open > Sample...";
constexpr const char* kOpenExperiment = "File > Open > Experiment...";
constexpr const char* kSaveConfiguration = "Spectrometer > Save Configuration As...";

struct SaveRow
{
    const char* name;
    // The menu item that gives the window something to save first (empty: none).
    const char* prepare;
    const char* command;
    // The name chosen in the dialog, and the file the save writes for it.
    const char* chosen;
    const char* written;
    // Text of a file this save wrote.
    const char* content;
};

// The experiment and display rows come first, before a dark or reference is stored, so that
// an experiment writes no data files of its own.
const SaveRow kSaveRows[] = {
    {"experiment", "", "File > Save > Experiment...", "run.experiment", "run.experiment",
     "[Acquisition Parameters]"},
    {"display settings", "", "View > Display Property Files > Save Display Settings...",
     "run.display", "run.display", "[GraphSettings]"},
    {"sample", "", kSaveSample, "run.sample", "run.Master.Sample", "Harlune Version"},
    {"processed", "", "File > Save > Processed...", "run.scope", "run.Master.Scope",
     "Harlune Version"},
    {"dark", "Spectrum > Store Dark", "File > Save > Dark...", "run.dark", "run.Master.Dark",
     "Harlune Version"},
    {"reference", "Spectrum > Store Reference", "File > Save > Reference...", "run.reference",
     "run.Master.Reference", "Harlune Version"},
};

TEST_F(SpectrumFilesWindowTest, SavesAskBeforeReplacingAndSayWhyTheyFail)
{
    for (const SaveRow& row : kSaveRows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = testFolder(std::string("save-") + row.name);
        const fs::path written = folder / row.written;
        if (*row.prepare != '\0')
            run(row.prepare);
        // Written display settings ask whether they become the default: No.
        const auto save = [&](const fs::path& chosen, bool writes = true) {
            ui.answerFileDialog({chosen.string()});
            if (writes && std::string(row.name) == "display settings")
                ui.answerMessageBox(platform::qt::kIdNo);
            run(row.command);
        };

        save(folder / row.chosen);
        ASSERT_TRUE(fs::exists(written));
        EXPECT_NE(readText(written).find(row.content), std::string::npos);

        // The window asks about the file it writes; the save dialog asks nothing.
        writeText(written, "old");
        std::string question;
        answerWarning(false, &question);
        save(folder / row.chosen, false);
        EXPECT_EQ(question, "You are about to overwrite the file " + written.string() +
                                ".\nAre you sure you wish to overwrite this file?");
        EXPECT_EQ(readText(written), "old");
        ASSERT_FALSE(ui.fileDialogs().empty());
        EXPECT_FALSE(ui.fileDialogs().back().overwritePrompt);
        answerWarning(true);
        save(folder / row.chosen);
        EXPECT_NE(readText(written).find(row.content), std::string::npos);

        const size_t mark = ui.messageBoxes().size();
        save(folder / "missing" / row.chosen, false);
        EXPECT_FALSE(fs::exists(folder / "missing"));
        EXPECT_GE(boxesWith(mark, (folder / "missing").string()), 1u);
    }
}

// A save whose dialog returns a name the window does not write as it is (a channel's name
// added, an extension completed) asks nothing about a file of the chosen name, which stays as
// it was, and asks about the file it writes, naming it.
TEST_F(SpectrumFilesWindowTest, SavesAskOnlyAboutTheFileTheyWrite)
{
    struct Case
    {
        const char* name;
        const char* command;
        const char* chosen;
        const char* written;
        // Later boxes of a save that wrote (the default-file question): answered No.
        int boxesAfter;
    };
    const Case cases[] = {
        {"sample", kSaveSample, "ro.sample", "ro.Master.Sample", 0},
        {"experiment", "File > Save > Experiment...", "ro.exp", "ro.experiment", 0},
        {"display settings", "View > Display Property Files > Save Display Settings...", "ro.dis",
         "ro.display", 1},
        {"configuration", "Spectrometer > Save Configuration As...", "ro.spe", "ro.spec", 1},
        {"time parameters", "Time Acquisition > Configure > Save Parameters...", "ro.tim",
         "ro.timeParameters", 1},
        {"time data", "Time Acquisition > Save Data...", "ro.tim", "ro.timeAcquisition", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testFolder(std::string("ask-only-") + c.name);
        const fs::path chosen = folder / c.chosen;
        const fs::path written = folder / c.written;
        writeText(chosen, "chosen");
        const auto save = [&] {
            ui.answerFileDialog({chosen.string()});
            for (int i = 0; i < c.boxesAfter; ++i)
                ui.answerMessageBox(platform::qt::kIdNo);
            run(c.command);
            ASSERT_FALSE(ui.fileDialogs().empty());
            EXPECT_FALSE(ui.fileDialogs().back().overwritePrompt);
        };

        // Nothing of the written name yet: no question, and the chosen file is not touched.
        save();
        EXPECT_EQ(readText(chosen), "chosen");
        ASSERT_TRUE(fs::exists(written));
        EXPECT_NE(readText(written), "old");

        // The written file is there: the question names it, and No keeps it.
        writeText(written, "old");
        std::string question;
        answerWarning(false, &question);
        ui.answerFileDialog({chosen.string()});
        run(c.command);
        EXPECT_EQ(question, "You are about to overwrite the file " + written.string() +
                                ".\nAre you sure you wish to overwrite this file?");
        EXPECT_EQ(readText(written), "old");
        EXPECT_EQ(readText(chosen), "chosen");
    }
}

// An experiment saved over an earlier one asks one question naming each of its files that
// would be replaced: No leaves every file as it was, Yes replaces them all.
TEST_F(SpectrumFilesWindowTest, AnExperimentSavedOverAnEarlierOneAsksOnceForAllItsFiles)
{
    const fs::path folder = testFolder("experiment-again");
    run("Spectrum > Store Dark");
    run("Spectrum > Store Reference");
    const auto save = [&] {
        ui.answerFileDialog({(folder / "run.exp").string()});
        run("File > Save > Experiment...");
    };
    save();
    const std::vector<fs::path> files{folder / "run.experiment", folder / "run.Master.Dark",
                                      folder / "run.Master.Reference", folder / "run.Master.Scope"};
    std::string question = "You are about to overwrite these files:";
    for (const fs::path& file : files) {
        ASSERT_TRUE(fs::exists(file)) << file;
        writeText(file, "old");
        question += "\n" + file.string();
    }
    question += "\nAre you sure you wish to overwrite them all?";

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Every warning dialog that comes up is answered and noted: one is expected.
        std::vector<std::string> asked;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* dialog = dynamic_cast<CWarningDialog*>(QApplication::activeModalWidget())) {
                asked.push_back(dialog->m_message);
                if (yes)
                    dialog->OnYes();
                else
                    dialog->OnNo();
            }
        });
        answering.start(5);
        const size_t mark = ui.messageBoxes().size();
        save();
        answering.stop();
        EXPECT_EQ(asked, std::vector<std::string>{question});
        EXPECT_EQ(ui.messageBoxes().size(), mark);
        for (const fs::path& file : files)
            EXPECT_EQ(readText(file) == "old", !yes) << file;
    }
}

// Bad names and folders for a save: the user is told why, every time.
TEST_F(SpectrumFilesWindowTest, SavesIntoBadPlacesSayWhy)
{
    const fs::path folder = testFolder("bad-saves");
    fs::create_directories(folder / "run.Master.Sample");
    const fs::path locked = folder / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case
    {
        const char* name;
        fs::path chosen;
        const char* reason;
    };
    const Case cases[] = {
        {"a name that is a folder", folder / "run.sample", "It is a folder."},
        {"a missing folder", folder / "nowhere" / "run.sample", "does not exist."},
        {"an over-long name", folder / (std::string(300, 'n') + ".sample"),
         "The name is too long."},
        {"a read-only folder", locked / "run.sample", "cannot be written to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser writes into read-only folders.
        if (std::string(c.name) == "a read-only folder" && geteuid() == 0)
            continue;
        const size_t mark = ui.messageBoxes().size();
        ui.answerFileDialog({c.chosen.string()});
        run(kSaveSample);
        ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
        EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
        EXPECT_NE(ui.messageBoxes().back().text.find("could not be written"), std::string::npos);
        EXPECT_NE(ui.messageBoxes().back().text.find(c.reason), std::string::npos);
    }
}

// Saving over a read-only file says so, whatever kind of spectrum file is saved, and leaves
// the file as it was.
TEST_F(SpectrumFilesWindowTest, SavesOverAReadOnlyFileSayWhy)
{
    struct Case
    {
        const char* name;
        const char* command;
        int filterIndex;
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"sample", kSaveSample, 1, "run.sample", "run.Master.Sample"},
        {"sample as SPC", kSaveSample, 2, "run.sample", "run.Master.Sample.spc"},
        {"processed", "File > Save > Processed...", 1, "run.scope", "run.Master.Scope"},
        {"dark", "File > Save > Dark...", 1, "run.dark", "run.Master.Dark"},
    };
    run("Spectrum > Store Dark");
    const fs::path folder = testFolder("read-only-saves");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path written = folder / c.written;
        writeText(written, "old");
        fs::permissions(written, fs::perms::owner_read | fs::perms::group_read);
        const size_t mark = ui.messageBoxes().size();
        answerWarning(true);
        ui.answerFileDialog({(folder / c.chosen).string()}, c.filterIndex);
        run(c.command);
        ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
        EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
        EXPECT_EQ(ui.messageBoxes().back().text,
                  "The file " + written.string() +
                      " could not be written.\nThe file is read-only.");
        EXPECT_EQ(readText(written), "old");
    }
}

// The settings, time acquisition and spectrometer configuration files that cannot be written
// say why, in each command's own box, and a read-only file is left as it was.
TEST_F(SpectrumFilesWindowTest, SettingsAndTimeSavesThatFailSayWhy)
{
    struct Row
    {
        const char* name;
        const char* command;
        const char* chosen;
        const char* caption;
        // The box's first line before and after the file's name.
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {"experiment", "File > Save > Experiment...", "run.experiment", "Harlune Error",
         "The experiment file ", " could not be written."},
        {"display settings", "View > Display Property Files > Save Display Settings...",
         "run.display", "Save Display Settings", "The display settings could not be written to ",
         "."},
        {"time parameters", "Time Acquisition > Configure > Save Parameters...",
         "run.TimeParameters", "Save Time Acquisition Parameters",
         "The time acquisition parameters could not be written to ", "."},
        {"time data", "Time Acquisition > Save Data...", "run.TimeAcquisition",
         "Save Time Acquisition Data File", "The time acquisition data could not be written to ",
         "."},
        {"spectrometer configuration", kSaveConfiguration, "run.spec",
         "Save Spectrometer Configuration",
         "The spectrometer configuration could not be written to ", "."},
    };
    enum class Place
    {
        ReadOnlyFile,
        MissingFolder,
        FolderOfThatName
    };
    for (const Row& row : rows) {
        for (const Place place :
             {Place::ReadOnlyFile, Place::MissingFolder, Place::FolderOfThatName}) {
            SCOPED_TRACE(std::string(row.name) + ", case " +
                         std::to_string(static_cast<int>(place)));
            fs::path folder = testFolder(std::string("failed-") + row.name);
            if (place == Place::MissingFolder)
                folder /= "missing";
            const fs::path written = folder / row.chosen;
            std::string reason;
            if (place == Place::ReadOnlyFile) {
                writeText(written, "old");
                fs::permissions(written, fs::perms::owner_read | fs::perms::group_read);
                reason = "The file is read-only.";
            } else if (place == Place::MissingFolder) {
                reason = "The folder " + folder.string() + " does not exist.";
            } else {
                fs::create_directories(written);
                reason = "It is a folder.";
            }
            const size_t mark = ui.messageBoxes().size();
            // A file that is there is asked about first: Yes.
            if (place == Place::ReadOnlyFile)
                answerWarning(true);
            ui.answerFileDialog({written.string()});
            run(row.command);
            ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
            EXPECT_EQ(ui.messageBoxes().back().caption, row.caption);
            EXPECT_EQ(ui.messageBoxes().back().text,
                      row.before + written.string() + row.after + "\n" + reason);
            if (place == Place::ReadOnlyFile) {
                EXPECT_EQ(readText(written), "old");
            } else if (place == Place::MissingFolder) {
                EXPECT_FALSE(fs::exists(folder));
            }
        }
    }
}

// Whether a file system is mounted at `where` now.
bool mountedAt(const fs::path& where)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (field == where.string())
            return true;
    }
    return false;
}

// Mounts a small disk at `where` and fails a fatal assertion while it is mounted.
void failWithDiskMounted(const fs::path& where)
{
    SmallDisk disk(where);
    ASSERT_TRUE(disk.mounted());
    FAIL() << "a failed assertion with the disk mounted";
}

fs::path g_failedDisk;

// The small disk goes away however the test ends: at the end of its scope, at a failed
// assertion, and when the process dies of an abort, a crash or a termination signal.
TEST(SmallDiskTest, IsUnmountedInEveryEnding)
{
    const fs::path folder = testFolder("endings");
    {
        SmallDisk probe(folder / "probe");
        if (!probe.mounted())
            GTEST_SKIP() << "a small file system can only be mounted by the superuser";
        EXPECT_TRUE(mountedAt(folder / "probe"));
    }
    EXPECT_FALSE(mountedAt(folder / "probe")) << "at the end of its scope";

    g_failedDisk = folder / "failed";
    EXPECT_FATAL_FAILURE(failWithDiskMounted(g_failedDisk), "with the disk mounted");
    EXPECT_FALSE(mountedAt(g_failedDisk)) << "after a failed assertion";

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* name;
        int signal;
    } endings[] = {{"abort", SIGABRT}, {"crash", SIGSEGV}, {"terminate", SIGTERM}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        const fs::path where = folder / ending.name;
        EXPECT_EXIT(
            {
                SmallDisk disk(where);
                if (!disk.mounted() || !mountedAt(where))
                    std::_Exit(3);
                std::raise(ending.signal);
            },
            ::testing::KilledBySignal(ending.signal), "");
        EXPECT_FALSE(mountedAt(where));
    }
}

TEST_F(SpectrumFilesWindowTest, SavesOntoAFullDiskSayWhy)
{
    const fs::path folder = testFolder("full-disk");
    SmallDisk disk(folder / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system can only be mounted by the superuser";
    ASSERT_NO_FATAL_FAILURE(disk.fill());
    struct Row
    {
        const char* command;
        const char* chosen;
        const char* written;
        // The box's first line before and after the file's name.
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {kSaveSample, "run.sample", "run.Master.Sample", "The file ", " could not be written."},
        {kSaveConfiguration, "run.spec", "run.spec",
         "The spectrometer configuration could not be written to ", "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const fs::path written = folder / "disk" / row.written;
        const size_t mark = ui.messageBoxes().size();
        ui.answerFileDialog({(folder / "disk" / row.chosen).string()});
        run(row.command);
        ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
        EXPECT_EQ(ui.messageBoxes().back().text, row.before + written.string() + row.after +
                                                     "\nThere is no space left on the disk.");
        EXPECT_FALSE(fs::exists(written));
    }
}

// A disk that refuses writes under a folder for one reason: a small file system mounted there,
// filled up or made read-only, where the machine lets the test mount one; else the C library's
// calls failing there with that error (always so for a used-up quota).
class DiskThatFails
{
public:
    DiskThatFails(const fs::path& where, int error)
    {
        if (error == ENOSPC || error == EROFS) {
            m_small.emplace(where);
            if (m_small->mounted() && error == ENOSPC)
                m_small->fill();
            if (m_small->mounted() && (error == ENOSPC || m_small->makeReadOnly()))
                return;
            m_small.reset();
        }
        fs::create_directories(where);
        m_injected.emplace(where.string(), error);
    }

    // The entries under the folder that the test did not make.
    static std::vector<std::string> leftIn(const fs::path& where)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where))
            if (entry.path().filename() != "filler")
                names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::optional<SmallDisk> m_small;
    std::optional<FailingDisk> m_injected;
};

struct DiskFault
{
    const char* name;
    int error;
    const char* reason;
};

const DiskFault kDiskFaults[] = {
    {"read-only disk", EROFS, "The disk is read-only."},
    {"full disk", ENOSPC, "There is no space left on the disk."},
    {"used-up quota", EDQUOT, "The disk quota is used up."},
};

// Every save from a menu onto a disk that refuses it names the disk's reason in its box, leaves
// no new file, empty or temporary, in the folder, and holds nothing open there.
TEST_F(SpectrumFilesWindowTest, SavesOnAFailingDiskNameTheReasonAndLeaveNothing)
{
    struct Row
    {
        const char* name;
        const char* command;
        const char* chosen;
        const char* written;
        const char* caption;
        // The box's first line before and after the file's name.
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {"sample", kSaveSample, "run.sample", "run.Master.Sample", "Harlune Error", "The file ",
         " could not be written."},
        {"experiment", "File > Save > Experiment...", "run.experiment", "run.experiment",
         "Harlune Error", "The experiment file ", " could not be written."},
        {"display settings", "View > Display Property Files > Save Display Settings...",
         "run.display", "run.display", "Save Display Settings",
         "The display settings could not be written to ", "."},
        {"time parameters", "Time Acquisition > Configure > Save Parameters...",
         "run.TimeParameters", "run.TimeParameters", "Save Time Acquisition Parameters",
         "The time acquisition parameters could not be written to ", "."},
        {"time data", "Time Acquisition > Save Data...", "run.TimeAcquisition",
         "run.TimeAcquisition", "Save Time Acquisition Data File",
         "The time acquisition data could not be written to ", "."},
        {"spectrometer configuration", kSaveConfiguration, "run.spec", "run.spec",
         "Save Spectrometer Configuration",
         "The spectrometer configuration could not be written to ", "."},
    };
    const fs::path folder = testFolder("failing-disks");
    for (const DiskFault& fault : kDiskFaults) {
        SCOPED_TRACE(fault.name);
        const fs::path where = folder / std::to_string(fault.error);
        DiskThatFails disk(where, fault.error);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const fs::path written = where / row.written;
            const size_t mark = ui.messageBoxes().size();
            ui.answerFileDialog({(where / row.chosen).string()});
            run(row.command);
            ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
            EXPECT_EQ(ui.messageBoxes().back().caption, row.caption);
            EXPECT_EQ(ui.messageBoxes().back().text,
                      row.before + written.string() + row.after + "\n" + fault.reason);
            EXPECT_EQ(DiskThatFails::leftIn(where), std::vector<std::string>{});
            EXPECT_EQ(openDescriptorCountUnder(where.string()), 0);
        }
    }
}

// Experiment saves to ever new names leave no descriptor open behind them: after a hundred of
// them the program holds no more than before, none of them in the folder.
TEST_F(SpectrumFilesWindowTest, ExperimentSavesToNewNamesLeaveNoDescriptorOpen)
{
    const fs::path folder = testFolder("many-experiments");
    const size_t mark = ui.messageBoxes().size();
    const auto save = [&](int n) {
        const fs::path name = folder / ("run" + std::to_string(n) + ".experiment");
        ui.answerFileDialog({name.string()});
        run("File > Save > Experiment...");
        ASSERT_TRUE(fs::exists(name));
    };
    // The first save may open what the program keeps for later ones.
    ASSERT_NO_FATAL_FAILURE(save(0));
    const int before = openDescriptorCount();
    for (int n = 1; n <= 100; ++n)
        ASSERT_NO_FATAL_FAILURE(save(n));
    // Copies the program kept from before may have gone since: never more than before.
    EXPECT_LE(openDescriptorCount(), before);
    EXPECT_EQ(openDescriptorCountUnder(folder.string()), 0);
    EXPECT_EQ(ui.messageBoxes().size(), mark);
}

// Opening a file without header asks first (data files) or is refused (experiment and
// display files); No and the refusal leave the window as it was.
TEST_F(SpectrumFilesWindowTest, OpeningAFileWithoutHeaderAsksOrSaysWhy)
{
    const fs::path folder = testFolder("headerless");
    const fs::path table = folder / "table.txt";
    writeText(table, "400.00\t11.0\r\n401.00\t12.0\r\n402.00\t13.0\r\n");
    struct Case
    {
        const char* name;
        const char* command;
        // The error for the files the window cannot take; empty: the header question.
        const char* error;
    };
    const Case cases[] = {
        {"sample", kOpenSample, ""},
        {"dark", "File > Open > Dark...", ""},
        {"reference", "File > Open > Reference...", ""},
        {"processed", "File > Open > Processed...", ""},
        {"experiment", kOpenExperiment, "could not be opened as an experiment file"},
        {"display settings", "View > Display Property Files > Restore Display Settings...",
         "could not be opened as a display settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spectra().sample[0][1] = 77.0;
        spectra().dark[0][1] = 78.0;
        const int snapshot = core().snapshotState();
        const size_t mark = ui.messageBoxes().size();
        ui.answerFileDialog({table.string()});
        std::string question;
        if (*c.error == '\0')
            answerWarning(false, &question);
        run(c.command);
        if (*c.error == '\0')
            EXPECT_EQ(question, "You are about open the " + table.string() +
                                    " which has no header.\nAre you sure you wish to open "
                                    "thisfile?");
        else
            EXPECT_EQ(boxesWith(mark, c.error), 1u);
        EXPECT_EQ(spectra().sample[0][1], 77.0);
        EXPECT_EQ(spectra().dark[0][1], 78.0);
        EXPECT_EQ(core().snapshotState(), snapshot);
    }
    // Yes opens the table into the sample.
    ui.answerFileDialog({table.string()});
    answerWarning(true);
    run(kOpenSample);
    EXPECT_EQ(spectra().sample[0][1], 12.0);
}

// Files the window cannot read are named in an error and change nothing.
TEST_F(SpectrumFilesWindowTest, BadFilesAreRefusedWithAReason)
{
    const fs::path folder = testFolder("bad-opens");
    // A sample saved as SPC, then cut short.
    ui.answerFileDialog({(folder / "good.sample").string()}, 2);
    run(kSaveSample);
    const fs::path spc = folder / "good.Master.Sample.spc";
    ASSERT_TRUE(fs::exists(spc));
    const std::string whole = readText(spc);
    writeText(folder / "cut.spc", whole.substr(0, whole.size() / 2));
    // The same file counting no points in its header.
    writeText(folder / "empty.spc", whole.substr(0, 4) + std::string(4, '\0') + whole.substr(8));
    writeText(folder / "picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    fs::create_directories(folder / "folder.sample");
    struct Case
    {
        const char* name;
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated SPC", folder / "cut.spc", "points: it was cut short, and it was not read"},
        {"an SPC file without points", folder / "empty.spc", "holds no spectral data"},
        {"another program's file", folder / "picture.png", "holds no spectral data"},
        {"a folder", folder / "folder.sample", "It is a folder"},
        {"a missing file", folder / "absent.sample", "could not be opened"},
        {"an over-long name", folder / (std::string(300, 'n') + ".sample"), "could not be opened"},
    };
    spectra().sample[0][5] = 55.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = ui.messageBoxes().size();
        ui.answerFileDialog({c.path.string()});
        run(kOpenSample);
        ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
        EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
        EXPECT_NE(ui.messageBoxes().back().text.find(c.reason), std::string::npos);
        EXPECT_EQ(spectra().sample[0][5], 55.0);
        EXPECT_EQ(core().snapshotState(), 0);
    }
}

// The program's own SPC file opens again without a question about fields SPC does not carry,
// and the window keeps its acquisition parameters.
TEST_F(SpectrumFilesWindowTest, OwnSpcFilesOpenWithoutABogusMismatch)
{
    const fs::path folder = testFolder("spc");
    for (int i = 0; i < 100; ++i)
        spectra().sample[0][i] = 1000.0 + i;
    ui.answerFileDialog({(folder / "run.sample").string()}, 2);
    run(kSaveSample);
    const fs::path spc = folder / "run.Master.Sample.spc";
    ASSERT_TRUE(fs::exists(spc));

    core().record().scansToAverage = 5;
    core().record().integration = 120;
    for (int i = 0; i < 100; ++i)
        spectra().sample[0][i] = 0.0;
    const size_t mark = ui.messageBoxes().size();
    ui.answerFileDialog({spc.string()});
    run(kOpenSample);
    EXPECT_EQ(ui.messageBoxes().size(), mark);
    EXPECT_EQ(core().record().scansToAverage, 5);
    EXPECT_EQ(core().record().integration, 120);
    EXPECT_EQ(spectra().sample[0][42], 1042.0);
    EXPECT_EQ(core().snapshotState(), 1);

    // A text file whose header has no averages: Yes takes its parameters, in range.
    writeText(folder / "zero.sample",
              "Harlune Version 2.0 Data File\r\n++++++++++++++++++++++++++++++++++++\r\n"
              "Date: x\r\nUser: u\r\nSpectrometer Serial Number: S\r\n"
              "Spectrometer Channel: Master\r\nIntegration Time (msec): 30\r\n"
              "Spectra Averaged: 0\r\nBoxcar Smoothing: -3\r\n"
              "Correct for Electrical Dark: Disabled\r\nTime Normalized: Disabled\r\n"
              "Dual-beam Reference: Disabled\r\nReference Channel: Master\r\n"
              "Temperature: Not acquired\r\nSpectrometer Type: Istrel\r\nADC Type: NONE\r\n"
              "Number of Pixels in File: 1\r\nGraph Title: \r\n>>>>>Begin Spectral Data<<<<<\r\n"
              "400.00\t5.0\r\n>>>>>End Spectral Data<<<<<\r\n");
    ui.answerFileDialog({(folder / "zero.sample").string()});
    ui.answerMessageBox(platform::qt::kIdYes);
    run(kOpenSample);
    ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
    EXPECT_EQ(ui.messageBoxes().back().caption, "File Open Mismatch Warning");
    EXPECT_EQ(core().record().scansToAverage, 1);
    EXPECT_EQ(core().record().boxcarHalfWidth, 0);
    EXPECT_GE(core().record().integration, 1);
}

// What a file dialog showed: its name filters, and whether it listed a file of its kind and
// a file of another kind in the folder shown.
struct ShownFileDialog
{
    bool found = false;
    QStringList filters;
    QString selectedFilter;
    bool kindListed = false;
    bool otherListed = true;
};

// Watches for the next modal file dialog (within a bound), turns it to the folder, reads what
// it shows and cancels it; any other modal window met instead is cancelled too, so a road that
// asks something else first cannot hang the test.
void watchNextFileDialog(const fs::path& folder, const fs::path& kind, const fs::path& other,
                         ShownFileDialog& shown)
{
    QTimer::singleShot(0, [folder, kind, other, &shown] {
        runUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
            return;
        }
        shown.found = true;
        shown.filters = dialog->nameFilters();
        shown.selectedFilter = dialog->selectedNameFilter();
        dialog->setDirectory(QString::fromStdString(folder.string()));
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (model != nullptr) {
            // The names the dialog's list shows: the rows under the folder shown. (Asking the
            // model for a path would add that file to the rows, filtered or not.)
            const auto names = [model] {
                QStringList shownNames;
                const QModelIndex root = model->index(model->rootPath());
                for (int row = 0; row < model->rowCount(root); ++row)
                    shownNames.append(model->fileName(model->index(row, 0, root)));
                return shownNames;
            };
            const QString kindName = QString::fromStdString(kind.filename().string());
            const QString otherName = QString::fromStdString(other.filename().string());
            // The folder is read by the model's own thread: wait for the file that must show.
            runUntil([&] { return names().contains(kindName); }, 5000);
            shown.kindListed = names().contains(kindName);
            shown.otherListed = names().contains(otherName);
        }
        dialog->reject();
    });
}

// Every file dialog of the program, reached by its menu item with Qt's own dialogs (offscreen),
// lists the files of its kind with its first filter, and not the files of another kind;
// cancelling it changes nothing.
TEST_F(SpectrumFilesWindowTest, EveryFileDialogListsItsKindOfFile)
{
    struct Case
    {
        const char* name;
        // The window whose menu holds the item: spectrum or grid.
        bool grid;
        const char* item;
        const char* file;
        // The pattern of the kind's filter, and a file of another kind.
        const char* pattern;
        const char* other;
    };
    const Case cases[] = {
        {"open dark", false, "File > Open > Dark...", "run.Master.Dark", "*.dark", "x.csv"},
        {"open reference", false, "File > Open > Reference...", "run.Master.Reference",
         "*.reference", "x.csv"},
        {"open sample", false, "File > Open > Sample...", "run.Master.Sample", "*.sample", "x.csv"},
        {"open processed", false, "File > Open > Processed...", "run.Master.Absorbance",
         "*.absorbance", "x.csv"},
        {"open experiment", false, "File > Open > Experiment...", "run.experiment", "*.experiment",
         "x.csv"},
        {"save sample", false, "File > Save > Sample...", "run.Master.Sample", "*.sample", "x.csv"},
        {"save experiment", false, "File > Save > Experiment...", "run.experiment", "*.experiment",
         "x.csv"},
        {"overlay slot", false, "Overlay > 1. -- Select to add overlay...", "run.Master.Scope",
         "*.scope", "x.csv"},
        {"restore display settings", false,
         "View > Display Property Files > Restore Display Settings...", "default.display",
         "*.display", "x.csv"},
        {"save display settings", false, "View > Display Property Files > Save Display Settings...",
         "default.display", "*.display", "x.csv"},
        {"open configuration", false, "Spectrometer > Open Configuration...", "Default.spec",
         "*.spec", "x.csv"},
        {"save configuration", false, "Spectrometer > Save Configuration As...", "Default.spec",
         "*.spec", "x.csv"},
        {"time parameters", false, "Time Acquisition > Configure > Restore Parameters...",
         "default.TimeParameters", "*.timeparameters", "x.csv"},
        {"save time parameters", false, "Time Acquisition > Configure > Save Parameters...",
         "default.TimeParameters", "*.timeparameters", "x.csv"},
        {"script", false, "Script > Open and Execute Script...", "run.bas", "*.bas", "x.csv"},
        {"autorun script", false, "Script > AutoRun Script > Select Script...", "run.bas", "*.bas",
         "x.csv"},
        {"grid CSV", true, "File > Open CSV File...", "table.csv", "*.csv", "x.sample"},
        {"grid spectrum", true, "File > Open Spectrum File...", "run.Master.Sample", "*.sample",
         "x.csv"},
        {"grid save sheet", true, "File > Save Current Sheet...", "table.csv", "*.csv", "x.sample"},
    };
    const fs::path folder = testFolder("listed");
    for (const Case& c : cases) {
        writeText(folder / c.file, "x");
        writeText(folder / c.other, "x");
    }
    const auto openGrid = [&] {
        answerNextModal<app::dialogs::ValueDialog>(
            [](app::dialogs::ValueDialog& dialog) { dialog.pressOk(); });
        run("File > Grid Window...");
        ASSERT_TRUE(runUntil([&] { return frame->MDIGetActive() != spectrum; }, 5000));
    };
    platform::qt::QtUiServices real;
    platform::qt::ScopedUiServices scopedReal(real);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.grid && frame->MDIGetActive() == spectrum) {
            ASSERT_NO_FATAL_FAILURE(openGrid());
        }
        const int snapshot = core().snapshotState();
        ShownFileDialog shown;
        watchNextFileDialog(folder, folder / c.file, folder / c.other, shown);
        run(c.item);
        ASSERT_TRUE(shown.found);
        ASSERT_FALSE(shown.filters.isEmpty());
        SCOPED_TRACE(shown.filters.join(QStringLiteral(" | ")).toStdString());
        EXPECT_TRUE(
            shown.filters.front().contains(QString::fromUtf8(c.pattern), Qt::CaseInsensitive))
            << shown.filters.front().toStdString();
        EXPECT_EQ(shown.selectedFilter, shown.filters.front());
        EXPECT_TRUE(shown.kindListed);
        EXPECT_FALSE(shown.otherListed);
        EXPECT_EQ(core().snapshotState(), snapshot);
    }
}

// Scripts choose the window by the name it shows, without the next save name, after Save
// Name is switched on and after an experiment named it; switching the name off over
// automation strips the caption as the menu does.
TEST_F(SpectrumFilesWindowTest, ScriptsFindTheWindowByItsName)
{
    const std::string name = spectrum->windowTitle().toStdString();
    ASSERT_FALSE(name.empty());
    run("File > Autoincrement Filenames > Enabled");
    run("File > Autoincrement Filenames > Show Name");
    const std::string caption = spectrum->windowTitle().toStdString();
    EXPECT_EQ(caption.rfind(name + " | Next Save Filename: ", 0), 0u);
    EXPECT_EQ(core().windowName(), name);
    EXPECT_NE(CSpectrumViewSelection().SetByWindowName(name), 0u);
    EXPECT_EQ(CSpectrumViewSelection().SetByWindowName(caption), 0u);

    const fs::path folder = testFolder("named");
    ui.answerFileDialog({(folder / "trial.experiment").string()});
    run("File > Save > Experiment...");
    EXPECT_EQ(core().windowName(), "trial.experiment");
    ui.answerFileDialog({(folder / "trial.experiment").string()});
    run(kOpenExperiment);
    EXPECT_EQ(core().windowName(), "trial.experiment");
    EXPECT_NE(CSpectrumViewSelection().SetByWindowName("TRIAL.experiment"), 0u);
    EXPECT_EQ(CSpectrumViewSelection().SetByWindowName((folder / "trial.experiment").string()), 0u);

    // What the automation object's ShowName property sets.
    core().setShowNextName(0);
    EXPECT_EQ(spectrum->windowTitle().toStdString(), "trial.experiment");
    EXPECT_NE(CSpectrumViewSelection().SetByWindowName("trial.experiment"), 0u);
}

// An outside client's session on the program: nobody answers the questions of its calls, and a
// failed call's reply says why.
struct ClientSession
{
    QJsonObject ask(QJsonObject fields)
    {
        fields["id"] = 1;
        const std::string reply =
            session.handleLine(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }
    QJsonValue handleOf(const char* progId)
    {
        const QJsonObject made = ask({{"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(made["ok"].toBool()) << progId;
        return made["handle"];
    }
    // Empty when the member answered True; else the reason the reply gives.
    std::string call(const QJsonValue& handle, const char* member, const QJsonArray& args)
    {
        const QJsonObject reply =
            ask({{"request", "invoke"}, {"handle", handle}, {"member", member}, {"args", args}});
        if (reply["ok"].toBool())
            return reply["result"].toBool() ? std::string() : "(False without a reason)";
        return reply["text"].toString().toStdString();
    }

    // An opener's client road: member called with the file (and False for makeCurrent, where it
    // takes one); what call() answers.
    std::function<std::string(const fs::path&, bool)> opener(const QJsonValue& handle,
                                                             const char* member, bool makeCurrent)
    {
        return [this, handle, member, makeCurrent](const fs::path& file, bool) {
            QJsonArray args{QString::fromStdString(file.string())};
            if (makeCurrent)
                args.append(false);
            return call(handle, member, args);
        };
    }

    app::automation::AutomationSession session{platform::automation::ClassRegistry::instance(),
                                               [] { return nullptr; }, [](const std::string&) {}};
};

// Every reader of spectrum data files, from the menu and from a client, refuses a file that ends
// before the count its header gives and before its end marker, or a program's SPC file cut
// short: the user or the client is told which file and how many points of how many it holds,
// and nothing in the window changes. A file that ends with its end marker, however few its rows,
// reads as before, and so does one that holds every row its header counts without its end
// marker, in the grid as in the spectrum window.
TEST_F(SpectrumFilesWindowTest, ASpectrumFileCutShortIsRefusedByEveryReader)
{
    const fs::path folder = testFolder("cut-short");
    // Files of other acquisition parameters open without the mismatch question.
    const auto conformity = frame->preferences().CheckFileConformity;
    frame->preferences().CheckFileConformity = 0;
    ui.answerFileDialog({(folder / "whole.sample").string()});
    run(kSaveSample);
    const std::string whole = readText(folder / "whole.Master.Sample");
    const std::string beginMarker = ">>>>>Begin Spectral Data<<<<<\r\n";
    const size_t begin = whole.find(beginMarker);
    const size_t end = whole.find(">>>>>End Spectral Data<<<<<");
    const size_t countAt = whole.find("Number of Pixels in File: ");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(countAt, std::string::npos);
    const int count = std::atoi(whole.c_str() + countAt + 26);
    ASSERT_GT(count, 10);
    // The same spectrum as the program's SPC file: its header (512 bytes), the wavelengths, a
    // subheader (32 bytes), the values, 4 bytes each.
    ui.answerFileDialog({(folder / "whole-spc.sample").string()}, 2);
    run(kSaveSample);
    const std::string spc = readText(folder / "whole-spc.Master.Sample.spc");
    const size_t spcValues = 512 + 4 * static_cast<size_t>(count) + 32;
    ASSERT_EQ(spc.size(), spcValues + 4 * static_cast<size_t>(count));
    const size_t rows = begin + beginMarker.size();
    // The start of the n-th data row (0-based).
    const auto rowStart = [&](int n) {
        size_t at = rows;
        for (int i = 0; i < n; ++i)
            at = whole.find("\r\n", at) + 2;
        return at;
    };
    struct Cut
    {
        const char* name;
        std::string bytes;
        // The rows it holds; -1 for a file that reads.
        int rowsHeld;
        // An SPC file, which has no end marker; the grid reads no SPC file.
        bool spc = false;
    };
    const Cut cuts[] = {
        {"cut to a fifth, inside a row", whole.substr(0, rowStart(count / 5) + 4), count / 5},
        {"cut inside its last row", whole.substr(0, rowStart(count - 1) + 4), count - 1},
        {"one row short", whole.substr(0, rowStart(count - 1)), count - 1},
        {"the begin marker and one row", whole.substr(0, rowStart(1)), 1},
        {"three rows and the end marker", whole.substr(0, rowStart(3)) + whole.substr(end), -1},
        {"every row, each ended, and no end marker", whole.substr(0, end), -1},
        {"an SPC file cut inside its values",
         spc.substr(0, spcValues + 4 * static_cast<size_t>(count / 3) + 2), count / 3, true},
        {"an SPC file cut inside its wavelengths", spc.substr(0, 512 + 4 * 5), 0, true},
        {"an SPC file cut inside its header, its name whole", spc.substr(0, 300), 0, true},
    };
    // A grid window for the grid's import, then back to the spectrum window.
    answerNextModal<app::dialogs::ValueDialog>(
        [](app::dialogs::ValueDialog& dialog) { dialog.pressOk(); });
    run("File > Grid Window...");
    ASSERT_TRUE(runUntil([&] { return frame->MDIGetActive() != spectrum; }, 5000));
    QPointer<platform::framework::ChildFrame> gridFrame = frame->MDIGetActive();
    auto* grid = dynamic_cast<GridViewWidget*>(gridFrame->GetActiveView());
    ASSERT_NE(grid, nullptr);
    const auto activate = [&](platform::framework::ChildFrame* child) {
        child->MDIActivate();
        ASSERT_TRUE(runUntil([&] { return frame->MDIGetActive() == child; }, 5000));
    };
    ASSERT_NO_FATAL_FAILURE(activate(spectrum));

    ClientSession client;
    const QJsonValue files = client.handleOf("Harlune.SpecSpectrumFiles");
    const QJsonValue gridFiles = client.handleOf("Harlune.GridFile");
    platform::automation::DispatchPtr scriptFiles;
    ASSERT_EQ(platform::automation::ClassRegistry::instance().CreateInstance(
                  "Harlune.SpecSpectrumFiles", scriptFiles),
              platform::automation::S_OK);
    // The script's own arrays that OpenDataFile fills.
    std::vector<double> scriptX(static_cast<size_t>(count), 21.0);
    std::vector<double> scriptY(static_cast<size_t>(count), 22.0);
    const auto errorsSince = [&](size_t mark) {
        std::string shown;
        for (size_t i = mark; i < ui.messageBoxes().size(); ++i)
            shown += ui.messageBoxes()[i].text + "\n";
        return shown;
    };
    const auto fromMenu = [&](const char* command) {
        return [&, command](const fs::path& file) {
            const size_t mark = ui.messageBoxes().size();
            ui.answerFileDialog({file.string()});
            run(command);
            return errorsSince(mark);
        };
    };
    const auto fromClient = [&](const char* member) {
        return [&, member](const fs::path& file) {
            return client.call(files, member, {0, QString::fromStdString(file.string())});
        };
    };
    // An experiment that names the file as one of its data files.
    const auto experimentNaming = [&](const fs::path& file, const char* section,
                                      const char* lines) {
        const fs::path experiment = folder / "named.experiment";
        writeText(experiment, "[Acquisition Parameters]\r\nIntegration Time=250\r\n[" +
                                  std::string(section) + "]\r\n" + lines + file.string() + "\r\n");
        return experiment;
    };
    const auto experimentFromMenu = [&](const char* section, const char* lines) {
        return [&, section, lines](const fs::path& file) {
            return fromMenu(kOpenExperiment)(experimentNaming(file, section, lines));
        };
    };
    const auto experimentFromClient = [&](const char* section, const char* lines) {
        return [&, section, lines](const fs::path& file) {
            return client.call(
                files, "OpenExperiment",
                {QString::fromStdString(experimentNaming(file, section, lines).string())});
        };
    };
    struct Reader
    {
        std::string name;
        std::function<std::string(const fs::path&)> open;
        bool grid;
    };
    const Reader readers[] = {
        {"menu: File > Open > Dark", fromMenu("File > Open > Dark..."), false},
        {"menu: File > Open > Sample Dark", fromMenu("File > Open > Sample Dark..."), false},
        {"menu: File > Open > Reference", fromMenu("File > Open > Reference..."), false},
        {"menu: File > Open > Sample", fromMenu(kOpenSample), false},
        {"menu: File > Open > Processed", fromMenu("File > Open > Processed..."), false},
        {"menu: Overlay 1", fromMenu("Overlay > 1. -- Select to add overlay..."), false},
        {"menu: an experiment's dark",
         experimentFromMenu("Channel0", "Enabled=1\r\nDark Stored=1\r\nDark Filename="), false},
        {"menu: an experiment's sample dark",
         experimentFromMenu("Channel0",
                            "Enabled=1\r\nSample Dark Stored=1\r\nSample Dark Filename="),
         false},
        {"client: OpenDark", fromClient("OpenDark"), false},
        {"client: OpenSampleDark", fromClient("OpenSampleDark"), false},
        {"client: OpenReference", fromClient("OpenReference"), false},
        {"client: OpenSample", fromClient("OpenSample"), false},
        {"client: OpenProcessed", fromClient("OpenProcessed"), false},
        {"script: OpenDataFile",
         [&](const fs::path& file) {
             const size_t mark = ui.messageBoxes().size();
             using platform::automation::Variant;
             const bool read = asBool(
                 call(*scriptFiles, "OpenDataFile",
                      {Variant(file.string()), Variant::byRef(scriptX.data(), scriptX.size()),
                       Variant::byRef(scriptY.data(), scriptY.size())}));
             return (read ? std::string() : std::string("False\n")) + errorsSince(mark);
         },
         false},
        {"client: an experiment's reference",
         experimentFromClient("Channel0", "Enabled=1\r\nReference Stored=1\r\nReference Filename="),
         false},
        {"client: an experiment's sample",
         experimentFromClient("Channel0", "Enabled=1\r\nSample Filename="), false},
        {"client: an experiment's overlay",
         experimentFromClient("Overlay0", "Active=1\r\nFilename="), false},
        {"grid menu: File > Open Spectrum File", fromMenu("File > Open Spectrum File..."), true},
        {"grid client: OpenSpectrumIntoNew",
         [&](const fs::path& file) {
             return client.call(gridFiles, "OpenSpectrumIntoNew",
                                {QString::fromStdString(file.string()), "t"});
         },
         true},
    };
    // What an open would change: every spectrum kind at a pixel inside every cut and one
    // beyond, the stored flags, the overlay slot, the window's state and the grid's sheets.
    const auto state = [&] {
        const ChannelSpectra& sp = spectra();
        const OverlaySlots& ov = core().document().overlays();
        std::ostringstream out;
        for (const int pixel : {0, count - 1}) {
            out << sp.dark[0][pixel] << " " << sp.sampleDark[0][pixel] << " "
                << sp.reference[0][pixel] << " " << sp.sample[0][pixel] << " "
                << sp.processed[0][pixel] << " " << ov.values[0][pixel] << " ";
        }
        out << sp.darkStored[0] << sp.sampleDarkStored[0] << sp.referenceStored[0] << ov.loaded[0]
            << " " << core().snapshotState() << " " << core().record().integration << " "
            << grid->core().grid().GetNumberSheets() << " " << scriptX.front() << " "
            << scriptY.back();
        return out.str();
    };
    const auto setMarks = [&] {
        ChannelSpectra& sp = spectra();
        for (const int pixel : {0, count - 1}) {
            sp.dark[0][pixel] = 11.0;
            sp.sampleDark[0][pixel] = 12.0;
            sp.reference[0][pixel] = 13.0;
            sp.sample[0][pixel] = 14.0;
            sp.processed[0][pixel] = 15.0;
            core().document().overlays().values[0][pixel] = 16.0;
        }
        sp.darkStored[0] = 0;
        sp.sampleDarkStored[0] = 0;
        sp.referenceStored[0] = 0;
        core().document().overlays().loaded[0] = 0;
        // The overlay slot offers itself again, after a file that read.
        core().UpdateOverlayMenu();
        core().setSnapshotState(1);
        core().record().integration = 37;
        // Sample Dark opens only under time normalisation.
        core().setTimeNormalization(1);
        std::fill(scriptX.begin(), scriptX.end(), 21.0);
        std::fill(scriptY.begin(), scriptY.end(), 22.0);
    };
    for (const Reader& reader : readers) {
        if (reader.grid && frame->MDIGetActive() != gridFrame) {
            ASSERT_NO_FATAL_FAILURE(activate(gridFrame));
        }
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(reader.name + ", " + cut.name);
            const fs::path file = folder / "cut.Master.Sample";
            writeText(file, cut.bytes);
            setMarks();
            const std::string before = state();
            const std::string said = reader.open(file);
            if (cut.rowsHeld < 0) {
                EXPECT_EQ(said, "");
                EXPECT_NE(state(), before);
                continue;
            }
            EXPECT_NE(said.find(file.string()), std::string::npos) << said;
            EXPECT_EQ(state(), before);
            if (cut.spc && reader.grid) {
                EXPECT_NE(said.find("is not a spectrum data file with a header"), std::string::npos)
                    << said;
                continue;
            }
            // An SPC file has no end marker to lack.
            EXPECT_NE(said.find("ends after " + std::to_string(cut.rowsHeld) + " of its " +
                                std::to_string(count) + " points" +
                                (cut.spc ? ": it was cut short" : ", without its end marker")),
                      std::string::npos)
                << said;
        }
    }
    core().setSnapshotState(0);
    core().setTimeNormalization(0);
    frame->preferences().CheckFileConformity = conformity;
}

// An experiment is saved whole or not at all, by the menu, a script and a client alike: a data
// file that cannot be written (read-only, a folder, a link to a read-only file) or that the
// user chose not to replace leaves no new file, every old one, the window's title and the
// names of its stored spectra as they were, and the save says which file and why.
TEST_F(SpectrumFilesWindowTest, AnExperimentIsSavedWholeOrNotAtAll)
{
    using platform::automation::ClassRegistry;
    using platform::automation::DispatchPtr;
    using platform::automation::Variant;
    run("Spectrum > Store Dark");
    run("Spectrum > Store Reference");
    ClientSession client;
    const QJsonValue clientFiles = client.handleOf("Harlune.SpecSpectrumFiles");
    DispatchPtr scriptFiles;
    ASSERT_EQ(ClassRegistry::instance().CreateInstance("Harlune.SpecSpectrumFiles", scriptFiles),
              platform::automation::S_OK);

    // Each road saves the experiment; the user declines the overwrite question when asked
    // (a client is asked nothing). What the user or the client was told comes back, with
    // "False" for a script's False.
    struct Road
    {
        const char* name;
        std::function<std::string(const fs::path&, bool decline)> save;
    };
    const auto boxesSince = [&](size_t mark) {
        std::string shown;
        for (size_t i = mark; i < ui.messageBoxes().size(); ++i)
            shown += ui.messageBoxes()[i].text + "\n";
        return shown;
    };
    const Road roads[] = {
        {"menu: File > Save > Experiment",
         [&](const fs::path& file, bool decline) {
             const size_t mark = ui.messageBoxes().size();
             ui.answerFileDialog({file.string()});
             if (decline)
                 answerWarning(false);
             run("File > Save > Experiment...");
             return boxesSince(mark);
         }},
        {"script: SaveExperiment",
         [&](const fs::path& file, bool decline) {
             const size_t mark = ui.messageBoxes().size();
             if (decline)
                 answerWarning(false);
             const bool saved =
                 asBool(call(*scriptFiles, "SaveExperiment", {Variant(file.string())}));
             return (saved ? std::string("True\n") : std::string("False\n")) + boxesSince(mark);
         }},
        {"client: SaveExperiment",
         [&](const fs::path& file, bool) {
             return client.call(clientFiles, "SaveExperiment",
                                {QString::fromStdString(file.string())});
         }},
    };
    enum class Dark
    {
        ReadOnlyFile,
        Folder,
        LinkToReadOnlyFile,
        DeclinedOverwrite,
    };
    struct Fault
    {
        const char* name;
        Dark dark;
        // What the failure says besides the data file's name (empty: a declined question
        // the user answered, which needs no telling).
        const char* reason;
    };
    const Fault faults[] = {
        {"a read-only data file", Dark::ReadOnlyFile, "The file is read-only."},
        {"a folder for a data file", Dark::Folder, "It is a folder."},
        {"a link to a read-only data file", Dark::LinkToReadOnlyFile, "The file is read-only."},
        {"a data file the user keeps", Dark::DeclinedOverwrite, ""},
    };
    const auto listing = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    CHarluneSpectrumDoc& document = core().document();
    for (const Road& road : roads) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(road.name) + ", " + fault.name);
            const fs::path folder = testFolder("experiment-whole");
            const fs::path experiment = folder / "x.experiment";
            const fs::path dark = folder / "x.Master.Dark";
            fs::create_directories(folder / "real");
            switch (fault.dark) {
            case Dark::ReadOnlyFile:
            case Dark::DeclinedOverwrite:
                writeText(dark, "mine");
                break;
            case Dark::Folder:
                fs::create_directories(dark);
                break;
            case Dark::LinkToReadOnlyFile:
                writeText(folder / "real" / "mine", "mine");
                fs::permissions(folder / "real" / "mine", fs::perms(0440));
                fs::create_symlink("real/mine", dark);
                break;
            }
            if (fault.dark == Dark::ReadOnlyFile)
                fs::permissions(dark, fs::perms(0440));
            // The refusals are met by the writer itself, unasked.
            frame->preferences().FileOverwriteWarning =
                fault.dark == Dark::DeclinedOverwrite ? 1 : 0;
            spectrum->setWindowTitle(QStringLiteral("Before"));
            document.darkFileNames[0] = "earlier.Master.Dark";
            const std::vector<std::string> before = listing(folder);

            const std::string said = road.save(experiment, fault.dark == Dark::DeclinedOverwrite);

            EXPECT_FALSE(fs::exists(experiment));
            EXPECT_EQ(listing(folder), before);
            if (fault.dark == Dark::Folder)
                EXPECT_TRUE(fs::is_directory(dark));
            else
                EXPECT_EQ(readText(dark), "mine");
            EXPECT_EQ(fs::is_symlink(dark), fault.dark == Dark::LinkToReadOnlyFile);
            EXPECT_EQ(spectrum->windowTitle().toStdString(), "Before");
            EXPECT_EQ(document.darkFileNames[0], "earlier.Master.Dark");
            EXPECT_EQ(said.rfind("True", 0), std::string::npos) << said;
            EXPECT_EQ(said.find("(False without a reason)"), std::string::npos) << said;
            if (*fault.reason != '\0') {
                EXPECT_NE(said.find(dark.string()), std::string::npos) << said;
                EXPECT_NE(said.find(fault.reason), std::string::npos) << said;
            } else if (std::string(road.name).rfind("client", 0) == 0) {
                // The question nobody could answer names the file it would replace.
                EXPECT_NE(said.find(dark.string()), std::string::npos) << said;
            }
            std::error_code ignored;
            fs::permissions(folder / "real" / "mine", fs::perms::owner_all, fs::perm_options::add,
                            ignored);
            fs::permissions(dark, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    frame->preferences().FileOverwriteWarning = 1;
}

// An experiment is never written over one of its own files: a target that one of its data files
// would take (named like its dark, reference or processed file, or a link to it), or a save whose
// two data files share a path, is refused by the menu, a script and a client alike with the
// reason; nothing is written and the window's title and names stay.
TEST_F(SpectrumFilesWindowTest, AnExperimentIsNeverWrittenOverItsOwnFiles)
{
    using platform::automation::ClassRegistry;
    using platform::automation::DispatchPtr;
    using platform::automation::Variant;
    run("Spectrum > Store Dark");
    run("Spectrum > Store Reference");
    ClientSession client;
    const QJsonValue clientFiles = client.handleOf("Harlune.SpecSpectrumFiles");
    DispatchPtr scriptFiles;
    ASSERT_EQ(ClassRegistry::instance().CreateInstance("Harlune.SpecSpectrumFiles", scriptFiles),
              platform::automation::S_OK);
    const auto boxesSince = [&](size_t mark) {
        std::string shown;
        for (size_t i = mark; i < ui.messageBoxes().size(); ++i)
            shown += ui.messageBoxes()[i].text + "\n";
        return shown;
    };
    struct Road
    {
        const char* name;
        std::function<std::string(const fs::path&)> save;
    };
    const Road roads[] = {
        {"menu: File > Save > Experiment",
         [&](const fs::path& file) {
             const size_t mark = ui.messageBoxes().size();
             ui.answerFileDialog({file.string()});
             run("File > Save > Experiment...");
             return boxesSince(mark);
         }},
        {"script: SaveExperiment",
         [&](const fs::path& file) {
             const size_t mark = ui.messageBoxes().size();
             const bool saved =
                 asBool(call(*scriptFiles, "SaveExperiment", {Variant(file.string())}));
             return (saved ? std::string("True\n") : std::string("False\n")) + boxesSince(mark);
         }},
        {"client: SaveExperiment",
         [&](const fs::path& file) {
             return client.call(clientFiles, "SaveExperiment",
                                {QString::fromStdString(file.string())});
         }},
    };
    struct Target
    {
        const char* name;
        // The experiment's name, and the file it would be written over (relative to the folder).
        const char* experiment;
        const char* overwritten;
        // A link made first: its name and what it points at; empty for none.
        const char* link;
        const char* linkTarget;
        // The processed file's extension in the custom view mode; empty: scope mode.
        const char* customExtension;
        const char* reason;
    };
    const Target targets[] = {
        {"named like its dark", "c.Master.Dark", "c.Master.Dark", "", "", "",
         "would be written over it"},
        {"named like its reference", "c.Master.Reference", "c.Master.Reference", "", "", "",
         "would be written over it"},
        {"named like its processed file", "c.Master.Scope", "c.Master.Scope", "", "", "",
         "would be written over it"},
        {"a link to its dark, which is there", "m.experiment", "m.Master.Dark", "m.experiment",
         "m.Master.Dark", "", "would be written over it"},
        {"a link to its dark, not there yet", "l.experiment", "l.Master.Dark", "l.experiment",
         "l.Master.Dark", "", "would be written over it"},
        {"two data files on one path", "t.experiment", "t.Master.Dark", "", "", "Dark",
         "two of its data files would both be written to"},
    };
    CHarluneSpectrumDoc& document = core().document();
    const auto listing = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string() +
                            (entry.is_regular_file() ? " " + readText(entry.path()) : ""));
        std::sort(names.begin(), names.end());
        return names;
    };
    const ProcessingMode mode = core().processingMode();
    const std::string extension = core().customExtension();
    for (const Road& road : roads) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(road.name) + ", " + target.name);
            const fs::path folder = testFolder("experiment-own-names");
            if (*target.link != '\0')
                fs::create_symlink(target.linkTarget, folder / target.link);
            if (std::string(target.experiment) == "m.experiment")
                writeText(folder / target.linkTarget, "old");
            if (*target.customExtension != '\0') {
                core().setProcessingMode(Custom);
                core().setCustomExtension(target.customExtension);
            }
            spectrum->setWindowTitle(QStringLiteral("Before"));
            document.darkFileNames[0] = "earlier.Master.Dark";
            document.referenceFileNames[0] = "earlier.Master.Reference";
            const std::vector<std::string> before = listing(folder);

            // Nothing is asked: a dialog that comes all the same is turned down, so that the
            // test goes on, and counted.
            bool asked = false;
            QTimer guard;
            guard.setInterval(5);
            QObject::connect(&guard, &QTimer::timeout, [&asked] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    asked = true;
                    modal->reject();
                }
            });
            guard.start();
            const std::string said = road.save(folder / target.experiment);
            guard.stop();

            EXPECT_FALSE(asked);
            core().setProcessingMode(mode);
            core().setCustomExtension(extension);
            EXPECT_EQ(listing(folder), before);
            EXPECT_EQ(spectrum->windowTitle().toStdString(), "Before");
            EXPECT_EQ(document.darkFileNames[0], "earlier.Master.Dark");
            EXPECT_EQ(document.referenceFileNames[0], "earlier.Master.Reference");
            EXPECT_EQ(said.rfind("True", 0), std::string::npos) << said;
            EXPECT_NE(said.find((folder / target.experiment).string()), std::string::npos) << said;
            EXPECT_NE(said.find(target.reason), std::string::npos) << said;
            EXPECT_NE(said.find(target.overwritten), std::string::npos) << said;
        }
    }
    // A name none of its files takes is written as before.
    const fs::path folder = testFolder("experiment-own-names");
    EXPECT_EQ(roads[2].save(folder / "c.experiment"), "");
    EXPECT_TRUE(fs::exists(folder / "c.Master.Dark"));
    EXPECT_NE(readText(folder / "c.experiment").find("Dark Filename"), std::string::npos);
}

// Each opener of a settings file, from the menu and from a client, reads only a file of its own
// kind: plain text, an empty file and the other kinds of settings file are refused with the
// reason and change nothing in the window; a file of its kind that the program wrote opens.
TEST_F(SpectrumFilesWindowTest, EachOpenerReadsOnlyItsOwnKindOfFile)
{
    const fs::path folder = testFolder("kinds");
    run("Spectrum > Store Dark");
    // Files of each kind as the program writes them; each save asks no more than whether the
    // file becomes the default, answered No.
    struct Kind
    {
        const char* name;
        const char* save;
        int boxesAfter;
        fs::path file;
    };
    Kind kinds[] = {
        {"experiment", "File > Save > Experiment...", 0, folder / "own.experiment"},
        {"display settings", "View > Display Property Files > Save Display Settings...", 1,
         folder / "own.display"},
        {"configuration", "Spectrometer > Save Configuration As...", 1, folder / "own.spec"},
        {"time parameters", "Time Acquisition > Configure > Save Parameters...", 1,
         folder / "own.timeParameters"},
    };
    for (const Kind& kind : kinds) {
        ui.answerFileDialog({kind.file.string()});
        for (int i = 0; i < kind.boxesAfter; ++i)
            ui.answerMessageBox(platform::qt::kIdNo);
        run(kind.save);
        ASSERT_TRUE(fs::exists(kind.file)) << kind.name;
    }
    const fs::path shopping = folder / "shopping.txt";
    writeText(shopping, "my shopping list\r\neggs\r\n");
    const fs::path empty = folder / "empty.txt";
    writeText(empty, "");

    ClientSession client;
    const QJsonValue files = client.handleOf("Harlune.SpecSpectrumFiles");
    const QJsonValue spectrometer = client.handleOf("Harlune.SpecSpectrometer");
    // An opener: the kind it reads and how it opens a file (what the user or the client was
    // told comes back; empty when it opened).
    struct Opener
    {
        std::string name;
        const char* kind;
        std::function<std::string(const fs::path&, bool own)> open;
    };
    const auto fromMenu = [this](const char* command, int boxesAfter) {
        return menuOpener(command, boxesAfter);
    };
    const auto fromClient = [&client](const QJsonValue& handle, const char* member,
                                      bool makeCurrent) {
        return client.opener(handle, member, makeCurrent);
    };
    const Opener openers[] = {
        {"menu: File > Open > Experiment", "experiment", fromMenu(kOpenExperiment, 0)},
        {"menu: Restore Display Settings", "display settings",
         fromMenu("View > Display Property Files > Restore Display Settings...", 1)},
        {"menu: Spectrometer > Open Configuration", "configuration",
         fromMenu("Spectrometer > Open Configuration...", 1)},
        {"menu: Time Acquisition > Restore Parameters", "time parameters",
         fromMenu("Time Acquisition > Configure > Restore Parameters...", 0)},
        {"client: OpenExperiment", "experiment", fromClient(files, "OpenExperiment", false)},
        {"client: OpenDisplaySettings", "display settings",
         fromClient(files, "OpenDisplaySettings", true)},
        {"client: OpenSpectrometerConfig", "configuration",
         fromClient(files, "OpenSpectrometerConfig", true)},
        {"client: SpecSpectrometer.OpenConfiguration", "configuration",
         fromClient(spectrometer, "OpenConfiguration", true)},
        {"client: OpenTimeAcqParameters", "time parameters",
         fromClient(files, "OpenTimeAcqParameters", true)},
    };
    // What an open of the wrong file would change.
    const auto state = [&] {
        CHarluneSpectrumView& v = core();
        std::ostringstream out;
        out << v.record().integration << " " << v.record().scansToAverage << " "
            << v.document().spectra().darkStored[0] << " " << v.displaySettingsFile() << " "
            << v.currentConfigurationFile() << " " << v.configuration().GetFileName() << " "
            << v.configuration().SpectrometerTypeName() << " " << v.timeParametersFile() << " "
            << v.timeParameters().settings.Frequency << " "
            << v.timeParameters().channels[0].Enabled << " " << v.legendFloating() << " "
            << spectrum->windowTitle().toStdString();
        return out.str();
    };
    for (const Opener& opener : openers) {
        std::vector<std::pair<std::string, fs::path>> refused = {{"plain text", shopping},
                                                                 {"an empty file", empty}};
        const Kind* own = nullptr;
        for (const Kind& kind : kinds) {
            if (std::string(kind.name) == opener.kind)
                own = &kind;
            else
                refused.push_back({kind.name, kind.file});
        }
        ASSERT_NE(own, nullptr) << opener.name;
        for (const auto& [what, file] : refused) {
            SCOPED_TRACE(opener.name + ", " + what);
            // Values the defaults of any reader would change.
            core().record().integration = 37;
            core().record().scansToAverage = 3;
            core().timeParameters().settings.Frequency = 7;
            core().timeParameters().channels[0].Enabled = 1;
            core().setLegendFloating(0);
            const std::string before = state();
            const std::string said = opener.open(file, false);
            EXPECT_NE(said.find("The file " + file.string() + " could not be opened as "),
                      std::string::npos)
                << said;
            EXPECT_EQ(state(), before);
        }
        SCOPED_TRACE(opener.name + ", its own kind");
        EXPECT_EQ(opener.open(own->file, true), "");
    }
}

// Each opener of a settings file takes as its kind's mark only keys its kind writes: a small INI
// file of another program that shares only a section name with it is refused with the reason
// and changes nothing; a file of its kind trimmed by hand to one of its sections still opens.
TEST_F(SpectrumFilesWindowTest, EachOpenerRefusesAFileThatOnlySharesASectionName)
{
    const fs::path folder = testFolder("shared-sections");
    ClientSession client;
    const QJsonValue files = client.handleOf("Harlune.SpecSpectrumFiles");
    const QJsonValue spectrometer = client.handleOf("Harlune.SpecSpectrometer");
    const auto fromMenu = [this](const char* command, int boxesAfter) {
        return menuOpener(command, boxesAfter);
    };
    const auto fromClient = [&client](const QJsonValue& handle, const char* member,
                                      bool makeCurrent) {
        return client.opener(handle, member, makeCurrent);
    };
    struct Opener
    {
        std::string name;
        std::function<std::string(const fs::path&, bool own)> open;
        // A file of its kind cut down to one section and one key.
        const char* trimmed;
    };
    const char* const experiment = "[Channel3]\r\nDark Stored=0\r\n";
    const char* const display = "[GraphSettings]\r\nYAxisMax=5000\r\n";
    const char* const configuration =
        "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
    const char* const time = "[Acquisition Parameters]\r\nFrequency=2\r\n";
    const Opener openers[] = {
        {"menu: File > Open > Experiment", fromMenu(kOpenExperiment, 0), experiment},
        {"menu: Restore Display Settings",
         fromMenu("View > Display Property Files > Restore Display Settings...", 1), display},
        {"menu: Spectrometer > Open Configuration",
         fromMenu("Spectrometer > Open Configuration...", 1), configuration},
        {"menu: Time Acquisition > Restore Parameters",
         fromMenu("Time Acquisition > Configure > Restore Parameters...", 0), time},
        {"client: OpenExperiment", fromClient(files, "OpenExperiment", false), experiment},
        {"client: OpenDisplaySettings", fromClient(files, "OpenDisplaySettings", true), display},
        {"client: OpenSpectrometerConfig", fromClient(files, "OpenSpectrometerConfig", true),
         configuration},
        {"client: SpecSpectrometer.OpenConfiguration",
         fromClient(spectrometer, "OpenConfiguration", true), configuration},
        {"client: OpenTimeAcqParameters", fromClient(files, "OpenTimeAcqParameters", true), time},
    };
    // Files of other programs, each sharing a section name with one kind of the program's files.
    struct Foreign
    {
        const char* name;
        const char* text;
    };
    const Foreign foreign[] = {
        {"[Settings] with a theme", "[Settings]\r\nTheme=dark\r\n"},
        {"[General] alone", "[General]\r\n"},
        {"[General] with a language", "[General]\r\nLanguage=en\r\n"},
        {"[Autosave] switched on", "[Autosave]\r\nEnabled=1\r\n"},
        {"[Overlay0] off", "[Overlay0]\r\nActive=0\r\n"},
        {"[Channel0] enabled", "[Channel0]\r\nEnabled=1\r\n"},
        {"[Acquisition Parameters] with an owner", "[Acquisition Parameters]\r\nOwner=me\r\n"},
        {"[GraphSettings] with a theme", "[GraphSettings]\r\nTheme=dark\r\n"},
        {"[WindowPlacement] alone", "[WindowPlacement]\r\n"},
        {"[ChannelA] enabled", "[ChannelA]\r\nEnabled=1\r\n"},
        {"[Combo1] off", "[Combo1]\r\nEnabled=0\r\n"},
    };
    const auto state = [&] {
        CHarluneSpectrumView& v = core();
        std::ostringstream out;
        out << v.record().integration << " " << v.record().scansToAverage << " "
            << v.displaySettingsFile() << " " << v.currentConfigurationFile() << " "
            << v.configuration().GetFileName() << " " << v.configuration().SpectrometerTypeName()
            << " " << v.timeParametersFile() << " " << v.timeParameters().settings.Frequency << " "
            << v.timeParameters().channels[0].Enabled << " " << v.legendFloating() << " "
            << spectrum->windowTitle().toStdString();
        return out.str();
    };
    for (const Opener& opener : openers) {
        for (const Foreign& f : foreign) {
            SCOPED_TRACE(opener.name + ", " + f.name);
            const fs::path file = folder / "other.ini";
            writeText(file, f.text);
            core().record().integration = 37;
            core().record().scansToAverage = 3;
            core().timeParameters().settings.Frequency = 7;
            core().timeParameters().channels[0].Enabled = 1;
            core().setLegendFloating(0);
            const std::string before = state();
            const std::string said = opener.open(file, false);
            EXPECT_NE(said.find("The file " + file.string() + " could not be opened as "),
                      std::string::npos)
                << said;
            EXPECT_EQ(state(), before);
        }
        SCOPED_TRACE(opener.name + ", a file of its kind trimmed by hand");
        const fs::path trimmed = folder / "trimmed.ini";
        writeText(trimmed, opener.trimmed);
        EXPECT_EQ(opener.open(trimmed, true), "");
    }
}
} // namespace
