// A Qt client of the shared library that installs nothing itself: a QApplication (offscreen),
// the library loaded with dlopen and only its header's exports called. The library shows its
// own "Configure Hardware" dialog at a first start without "Initialized" and on VYK_Config or
// VYK_ConfigEx with zeros; the user's lists and buttons decide. A hook the client installs
// comes first, and a call off the GUI thread gets Cancel and a line that says why.
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace driver::ui::test {
namespace {

std::string binFolder()
{
    char exe[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string path(exe, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

std::string iniPath()
{
    const char* path = std::getenv("VYKDRV_INI");
    return path ? path : "";
}

std::string iniText()
{
    std::ifstream file(iniPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeIni(const char* setupLines)
{
    std::ofstream(iniPath(), std::ios::binary | std::ios::trunc) << "[Setup]\r\n" << setupLines;
}

// The shared library, loaded for a test and unloaded after it (which writes "VYKDRV.INI").
class Library
{
public:
    // The library of the build, or the file named (as the loader takes the name).
    explicit Library(const std::string& file = binFolder() + "libVYKDRV32.so")
        : m_handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }

    template <class F> F get(const char* name)
    {
        void* symbol = m_handle ? dlsym(m_handle, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    int16_t config(int16_t spectrometer, int16_t adc, int16_t irq, int16_t base)
    {
        return get<int16_t (*)(int16_t, int16_t, int16_t, int16_t)>("VYK_Config")(spectrometer, adc,
                                                                                  irq, base);
    }
    int16_t configEx(int16_t spectrometer, int16_t adc)
    {
        return get<int16_t (*)(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t)>(
            "VYK_ConfigEx")(spectrometer, adc, 0, 0, 0, 0);
    }
    uint16_t spectrometerType() { return get<uint16_t (*)()>("VYK_GetSpectrometerType")(); }
    uint16_t adcType() { return get<uint16_t (*)()>("VYK_GetADCType")(); }
    // One blocking scan of channel 0: its result, and whether it carried data.
    int16_t scan(bool* data)
    {
        auto block = std::make_unique<DoScanBlock>();
        block->integration = 2;
        block->scansToAverage = 1;
        block->channelEnables[0] = 1;
        const int16_t result = get<int16_t (*)(DoScanBlock*)>("VYK_DoScan")(block.get());
        *data = block->spectra[0][100] > 0.0f;
        return result;
    }

private:
    void* m_handle = nullptr;
};

// What the user does in the dialog: the two types chosen (by their list texts) and the button.
struct Answer
{
    const char* spectrometer;
    const char* adc;
    QDialogButtonBox::StandardButton button;
};

// Plays the answer in every "Configure Hardware" dialog shown while it lives, through its
// lists and buttons, and counts the dialogs. A dialog it cannot play is cancelled, so a test
// that goes wrong fails instead of waiting.
class DialogPlayer : public QObject
{
public:
    explicit DialogPlayer(Answer answer) : m_answer(answer) { qApp->installEventFilter(this); }
    ~DialogPlayer() override { qApp->removeEventFilter(this); }
    int shown = 0;
    QString title;
    bool played = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show ||
            dialog->objectName() != QStringLiteral("Setup"))
            return false;
        ++shown;
        title = dialog->windowTitle();
        const QPointer<QDialog> alive = dialog;
        QMetaObject::invokeMethod(
            this, [this, alive] { play(alive); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool choose(QDialog& dialog, const char* list, const char* text)
    {
        auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(list));
        const int index = box ? box->findText(QString::fromLatin1(text)) : -1;
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        return true;
    }

    void play(const QPointer<QDialog>& dialog)
    {
        if (!dialog)
            return;
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* button = buttons ? buttons->button(m_answer.button) : nullptr;
        played = choose(*dialog, "4000", m_answer.spectrometer) &&
                 choose(*dialog, "4001", m_answer.adc) && button;
        if (played)
            button->click();
        else
            dialog->reject();
    }

    Answer m_answer;
};

constexpr Answer kIstrelWithoutAdcOk{"Istrel/Fornic/PC104/Pavik/Solvi", "NONE",
                                     QDialogButtonBox::Ok};
constexpr Answer kIstrelWithoutAdcCancel{"Istrel/Fornic/PC104/Pavik/Solvi", "NONE",
                                         QDialogButtonBox::Cancel};

// Standard error of this process while it lives, read back by text().
class StderrCapture
{
public:
    StderrCapture()
    {
        const char* dir = std::getenv("HARLUNE_TEST_DIR");
        m_path = std::string(dir ? dir : "/tmp") + "/stderr-" + std::to_string(getpid());
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text()
    {
        restore();
        std::ifstream file(m_path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    std::string m_path;
    int m_saved = -1;
};

constexpr const char* kNotice = "VYKDRV32: the \"Configure Hardware\" dialog was not shown";

int count(const std::string& text, const std::string& what)
{
    int found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// A first start without "Initialized": the library's first call shows the dialog, and its OK
// connects what the user chose and is kept in "VYKDRV.INI".
TEST(SetupDialogQtClientTest, FirstStartShowsTheDialogAndItsOkConnects)
{
    std::remove(iniPath().c_str());
    DialogPlayer player(kIstrelWithoutAdcOk);
    StderrCapture errors;
    Library library;
    EXPECT_EQ(library.adcType(), VYK_ADC_NONE); // the first call starts the library
    EXPECT_EQ(player.shown, 1);
    EXPECT_TRUE(player.played);
    EXPECT_EQ(player.title, QStringLiteral("Configure Hardware"));
    EXPECT_EQ(library.spectrometerType(), VYK_SPEC_ISTREL);
    bool data = false;
    EXPECT_EQ(library.scan(&data), 0);
    EXPECT_TRUE(data);
    library.unload();
    const std::string ini = iniText();
    EXPECT_NE(ini.find("SpectrometerType=Istrel\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ADCType=NONE\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Initialized=1\r\n"), std::string::npos) << ini;
    EXPECT_EQ(count(errors.text(), kNotice), 0);
}

struct AskCase
{
    const char* name;
    bool extended; // VYK_ConfigEx with six zeros, else VYK_Config with four
    Answer answer;
    int16_t result;
    uint16_t spectrometer; // in use after the dialog, and kept in "VYKDRV.INI"
    const char* iniLine;
};

class SetupDialogAskTest : public ::testing::TestWithParam<AskCase>
{};

// Set up before (a Gavrel without A/D): the dialog comes on the client's ask; OK connects
// what was chosen, Cancel answers 2 and changes nothing.
TEST_P(SetupDialogAskTest, ZerosShowTheDialog)
{
    const AskCase& c = GetParam();
    writeIni("SpectrometerType=Gavrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    Library library;
    EXPECT_EQ(library.spectrometerType(), VYK_SPEC_GAVREL);
    DialogPlayer player(c.answer);
    StderrCapture errors;
    EXPECT_EQ(c.extended ? library.configEx(0, 0) : library.config(0, 0, 0, 0), c.result);
    EXPECT_EQ(player.shown, 1);
    EXPECT_TRUE(player.played);
    EXPECT_EQ(library.spectrometerType(), c.spectrometer);
    EXPECT_EQ(library.adcType(), VYK_ADC_NONE);
    bool data = false;
    EXPECT_EQ(library.scan(&data), 0);
    EXPECT_TRUE(data);
    library.unload();
    EXPECT_NE(iniText().find(c.iniLine), std::string::npos) << iniText();
    EXPECT_EQ(count(errors.text(), kNotice), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupDialogAskTest,
                         ::testing::Values(AskCase{"ConfigOk", false, kIstrelWithoutAdcOk, 0,
                                                   VYK_SPEC_ISTREL, "SpectrometerType=Istrel\r\n"},
                                           AskCase{"ConfigCancel", false, kIstrelWithoutAdcCancel,
                                                   2, VYK_SPEC_GAVREL,
                                                   "SpectrometerType=Gavrel\r\n"},
                                           AskCase{"ConfigExOk", true, kIstrelWithoutAdcOk, 0,
                                                   VYK_SPEC_ISTREL, "SpectrometerType=Istrel\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call from a thread that does not run the QApplication cannot show a dialog: it gets Cancel
// at once and one line on standard error that says why and what to do instead.
TEST(SetupDialogQtClientTest, OffTheGuiThreadAnswersCancelAndSaysWhy)
{
    writeIni("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    Library library;
    EXPECT_EQ(library.adcType(), VYK_ADC_NONE);
    DialogPlayer player(kIstrelWithoutAdcOk);
    StderrCapture errors;
    int16_t result = -1;
    std::thread client([&] { result = library.config(0, 0, 0, 0); });
    client.join();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(player.shown, 0);
    const std::string text = errors.text();
    EXPECT_EQ(count(text, kNotice), 1) << text;
    EXPECT_NE(text.find("(it was asked for off the thread of the QApplication)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("VYK_ConfigEx"), std::string::npos) << text;
}

struct HookSeen
{
    int calls = 0;
    std::string name;
};

intptr_t answerOk(void* context, const char* name, void* param)
{
    auto* seen = static_cast<HookSeen*>(context);
    ++seen->calls;
    seen->name = name;
    return param ? PWIN_IDOK : PWIN_IDCANCEL;
}

// A dialog hook the client installed comes first: the library's own dialog is not shown.
TEST(SetupDialogQtClientTest, AnInstalledHookComesFirst)
{
    writeIni("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    Library library;
    EXPECT_EQ(library.adcType(), VYK_ADC_NONE);
    HookSeen seen;
    pwin_SetDialogHook("Setup", answerOk, &seen);
    DialogPlayer player(kIstrelWithoutAdcCancel);
    EXPECT_EQ(library.config(0, 0, 0, 0), 0);
    pwin_SetDialogHook("Setup", nullptr, nullptr);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.name, "Setup");
    EXPECT_EQ(player.shown, 0);
}

std::string testFolder()
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return dir ? dir : "/tmp";
}

// What of a foreign dialog library ran ("loaded", "checked", "ran"), one a line.
std::string foreignMarks()
{
    std::ifstream file(testFolder() + "/foreign-dialog-marks");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder made for the test, holding `kind`'s foreign dialog library under the dialog
// library's name.
std::string plantForeignDialog(const std::string& folder, const char* kind)
{
    namespace fs = std::filesystem;
    const fs::path at = fs::path(testFolder()) / folder;
    fs::create_directories(at);
    fs::copy_file(fs::path(FOREIGN_DIALOGS_DIR) / kind / "libVYKDRV32_ui.so",
                  at / "libVYKDRV32_ui.so", fs::copy_options::overwrite_existing);
    return at.string();
}

// The working folder for as long as it lives.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string& folder) : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_saved); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_saved;
};

// A client that loads the library by a name relative to its working folder and then changes
// folder: a dialog library in the new working folder is never loaded; the dialog comes from
// the library's own folder.
TEST(SetupDialogQtClientTest, ADialogLibraryInTheWorkingFolderIsNeverLoaded)
{
    writeIni("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    std::remove((testFolder() + "/foreign-dialog-marks").c_str());
    const std::string planted = plantForeignDialog("planted", "other");
    std::unique_ptr<Library> library;
    {
        WorkingFolder bin(binFolder());
        library = std::make_unique<Library>("./libVYKDRV32.so");
    }
    WorkingFolder there(planted);
    DialogPlayer player(kIstrelWithoutAdcCancel);
    EXPECT_EQ(library->config(0, 0, 0, 0), 2);
    EXPECT_EQ(player.shown, 1);
    EXPECT_TRUE(player.played);
    EXPECT_EQ(foreignMarks(), "");
    void* loaded = dlopen((planted + "/libVYKDRV32_ui.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
}

struct ForeignCase
{
    const char* name;
    const char* kind; // folder of the foreign library in the build
    const char* why;  // in the line on standard error
};

void PrintTo(const ForeignCase& c, std::ostream* out)
{
    *out << c.name;
}

class ForeignDialogLibraryTest : public ::testing::TestWithParam<ForeignCase>
{};

// The dialog library beside the driver's file is of another build: it is refused before the
// model crosses (its dialog never runs), the client gets Cancel, and a line on standard error
// says why.
TEST_P(ForeignDialogLibraryTest, IsRefusedWithCancelAndALine)
{
    const ForeignCase& c = GetParam();
    writeIni("SpectrometerType=Gavrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    std::remove((testFolder() + "/foreign-dialog-marks").c_str());
    const std::string folder = plantForeignDialog(std::string("driver-") + c.name, c.kind);
    std::filesystem::copy_file(binFolder() + "libVYKDRV32.so", folder + "/libVYKDRV32.so",
                               std::filesystem::copy_options::overwrite_existing);
    Library library(folder + "/libVYKDRV32.so");
    EXPECT_EQ(library.spectrometerType(), VYK_SPEC_GAVREL);
    DialogPlayer player(kIstrelWithoutAdcOk);
    StderrCapture errors;
    EXPECT_EQ(library.config(0, 0, 0, 0), 2);
    EXPECT_EQ(player.shown, 0);
    EXPECT_EQ(library.spectrometerType(), VYK_SPEC_GAVREL);
    const std::string text = errors.text();
    EXPECT_EQ(count(text, kNotice), 1) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_EQ(foreignMarks().find("ran"), std::string::npos) << foreignMarks();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignDialogLibraryTest,
    ::testing::Values(ForeignCase{"OtherBuild", "other",
                                  "is of another build of the driver (0.0.0-another-build;"},
                      ForeignCase{"NoBuildCheck", "unchecked",
                                  "is of another build of the driver: it has no entry "
                                  "VYKDRV32_SetupDialogBuild"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace driver::ui::test

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
