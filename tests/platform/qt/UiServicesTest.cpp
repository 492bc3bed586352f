/*
 * Tests the UI services layer in three parts: pure helpers that turn message-box flags, filter
 * texts, file names and LOGFONT records into buttons, answers, Qt name filters and fonts;
 * QtUiServices driven through real modal dialogs; and ScriptedUiServices answering from queues. A
 * test that opens a real dialog first calls uiServicesApplication so that one QApplication exists.
 * It then calls onModal before the blocking service call, because the timer it arms only fires
 * once the dialog's own modal loop runs. The action then presses buttons or accepts the dialog.
 * Files the tests create go under tempDir.
 */
#include "platform/qt/QtUiServices.h"
#include "platform/qt/fake/ScriptedUiServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::qt;

namespace {

// Builds the single QApplication on the first call and returns that same object on every later
// call. argc and argv are static because QApplication keeps references to them for its whole life.
// Tests of the pure helpers never call this, so they run without any widgets.
QApplication& uiServicesApplication()
{
    static int argc = 1;
    static char name[] = "UiServicesTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Runs action on the modal widget as soon as it is shown (polled by a zero timer, so the modal
// loop itself drives it); gives up after 2000 polls so a missing dialog fails instead of hangs.
// Each poll schedules the next with a copy of its state, so nothing refers to itself and
// nothing outlives the last poll.
void pollModal(std::function<void(QWidget*)> action, int polls)
{
    // activeModalWidget can already name a dialog that exec has not shown yet. Waiting for
    // isVisible ensures the action only touches a box that is on screen.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
        action(modal);
        return;
    }
    // polls starts at 0, so at most 2000 checks run, each about 1 ms after the last. After that
    // nothing more is scheduled and the action never runs, so the test's expectations fail instead
    // of hanging.
    if (polls + 1 < 2000) {
        // The lambda is mutable so that the moved-in action can be moved out again into the next
        // poll.
        QTimer::singleShot(1, [action = std::move(action), polls]() mutable {
            pollModal(std::move(action), polls + 1);
        });
    }
}

// This must be called before the blocking call. The zero timer only fires once an event loop runs,
// and here that loop is the dialog's own modal loop.
void onModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0,
                       [action = std::move(action)]() mutable { pollModal(std::move(action), 0); });
}

// Uses HARLUNE_TEST_DIR when it is set and not empty, and the system temporary folder otherwise.
QString tempDir()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("HARLUNE_TEST_DIR"));
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

} // namespace

TEST(MessageBoxFlags, ButtonsDefaultAndEscapeFollowTheBoxType)
{
    // Each case lists the expected buttons in order, the answer for the default button, and the
    // escape answer. An escape answer of 0 means the box has none, as for Yes/No and
    // Abort/Retry/Ignore.
    struct Case
    {
        const char* name;
        unsigned flags;
        std::vector<int> buttons;
        int defaultAnswer;
        int escapeAnswer;
    };
    // Some rows check edge cases. kMbDefButton3 on a one-button Ok box still gives kIdOk,
    // kMbTaskModal leaves the buttons unchanged, and an unknown box type such as 0xE falls back to
    // a lone OK.
    const Case cases[] = {
        {"ok", kMbOk | kMbIconInformation, {kIdOk}, kIdOk, kIdOk},
        {"ok cancel", kMbOkCancel, {kIdOk, kIdCancel}, kIdOk, kIdCancel},
        {"yes no", kMbYesNo | kMbIconQuestion, {kIdYes, kIdNo}, kIdYes, 0},
        {"yes no second default", kMbYesNo | kMbDefButton2, {kIdYes, kIdNo}, kIdNo, 0},
        {"yes no cancel third",
         kMbYesNoCancel | kMbDefButton3,
         {kIdYes, kIdNo, kIdCancel},
         kIdCancel,
         kIdCancel},
        {"ok with third default", kMbOk | kMbDefButton3, {kIdOk}, kIdOk, kIdOk},
        {"retry cancel", kMbRetryCancel | kMbTaskModal, {kIdRetry, kIdCancel}, kIdRetry, kIdCancel},
        {"abort retry ignore", kMbAbortRetryIgnore, {kIdAbort, kIdRetry, kIdIgnore}, kIdAbort, 0},
        {"unknown type is ok", 0xE, {kIdOk}, kIdOk, kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageBoxButtons(c.flags), c.buttons);
        EXPECT_EQ(defaultMessageBoxAnswer(c.flags), c.defaultAnswer);
        EXPECT_EQ(escapeMessageBoxAnswer(c.flags), c.escapeAnswer);
    }
}

TEST(FileFilters, BecomeQtNameFiltersWithWindowsMeanings)
{
    struct Case
    {
        const char* name;
        FileFilter filter;
        std::string expected;
    };
    // A description whose parenthesised group matches the pattern is kept as it is. "*.*" becomes
    // "*". Patterns split on ';', even with a space after it, are joined by spaces. A group naming
    // "*.time" is replaced by the real pattern "*.tim". An empty pattern gives "(*)", and an empty
    // description is replaced by the pattern.
    const Case cases[] = {
        {"description names its pattern",
         {"Basic Macros (*.bas)", "*.bas"},
         "Basic Macros (*.bas)"},
        {"no space before group", {"Bitmap Files(*.bmp)", "*.bmp"}, "Bitmap Files(*.bmp)"},
        {"star dot star is every file", {"All Files (*.*)", "*.*"}, "All Files (*)"},
        {"several patterns",
         {"Harlune Data Files", "*.scope;*.dark; *.reference"},
         "Harlune Data Files (*.scope *.dark *.reference)"},
        {"group that differs is replaced",
         {"Time Acquisition Data Files (*.time)", "*.tim"},
         "Time Acquisition Data Files (*.tim)"},
        {"empty pattern", {"Anything", ""}, "Anything (*)"},
        {"empty description", {"", "*.csv"}, "*.csv (*.csv)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One filter in must give exactly one name filter out, which the ASSERT checks before the
        // entry is read.
        const std::vector<std::string> result = qtNameFilters({c.filter});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0], c.expected);
    }
}

// The program's filter texts ("Text|*.a;*.b|...||") become Qt's name filters in one step.
TEST(FileFilters, FilterTextsBecomeQtNameFilters)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    // Descriptions and patterns alternate, separated by '|', and the text ends with "||". The NUL
    // row passes a length of 25 so the embedded NULs survive: 17 characters of description, 5 of
    // pattern and three NULs. A description with no pattern after it is dropped, a missing closing
    // pair still parses, and empty text yields no filters.
    const Case cases[] = {
        {"overlay slot",
         "Harlune Data Files|*.scope;*.absorbance;*.transmission;*.irradiance;*.dark;*.reference;"
         "*.sample;*.reflection|All Files (*.*)|*.*||",
         {"Harlune Data Files (*.scope *.absorbance *.transmission *.irradiance *.dark "
          "*.reference *.sample *.reflection)",
          "All Files (*)"}},
        {"processed with SPC",
         "Processed Spectra|*.scope;*.absorbance;*.transmission;*.irradiance;*.reflection;*.custom|"
         "Grams/32 SPC Files (*.spc)|*.spc|All Files (*.*)|*.*||",
         {"Processed Spectra (*.scope *.absorbance *.transmission *.irradiance *.reflection "
          "*.custom)",
          "Grams/32 SPC Files (*.spc)", "All Files (*)"}},
        {"dark",
         "Dark Spectra (*.dark)|*.dark|Grams/32 SPC Files (*.spc)|*.spc|All Files (*.*)|*.*||",
         {"Dark Spectra (*.dark)", "Grams/32 SPC Files (*.spc)", "All Files (*)"}},
        {"experiment",
         "Experiment Files (*.experiment)|*.experiment|All Files (*.*)|*.*||",
         {"Experiment Files (*.experiment)", "All Files (*)"}},
        {"display settings",
         "Display Settings (*.display)|*.display|All Files (*.*)|*.*||",
         {"Display Settings (*.display)", "All Files (*)"}},
        {"configuration without a blank",
         "Spectrometer Configurations(*.spec)|*.spec|All Files (*.*)|*.*||",
         {"Spectrometer Configurations(*.spec)", "All Files (*)"}},
        {"time parameters",
         "Time Acquisition Parameters|*.TimeParameters|All Files (*.*)|*.*||",
         {"Time Acquisition Parameters (*.TimeParameters)", "All Files (*)"}},
        {"NUL separators", std::string("CSV Files (*.csv)\0*.csv\0\0", 25), {"CSV Files (*.csv)"}},
        {"no closing pair", "Basic Macros (*.bas)|*.bas", {"Basic Macros (*.bas)"}},
        {"description without pattern dropped", "Text|*.txt|Broken||", {"Text (*.txt)"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qtNameFilters(fileFiltersFromText(c.text)), c.expected);
    }
}

// Dialogs start in the caller's folder, else where that kind of file was last chosen, else
// where any file was.
TEST(FileFilters, DialogsStartWhereTheirKindWasLastUsed)
{
    // The first filter's pattern sets the kind of file in each request. The All Files filter is
    // the same in every request.
    const auto request = [](const char* pattern, const char* initial) {
        FileDialogRequest r;
        r.filters = {{"Files", pattern}, {"All Files (*.*)", "*.*"}};
        r.initialPath = initial;
        return r;
    };
    // With nothing remembered, startPath returns the caller's initial path unchanged, even an
    // empty one.
    FileDialogFolders folders;
    EXPECT_EQ(folders.startPath(request("*.dark", "")), "");
    EXPECT_EQ(folders.startPath(request("*.spec", "S1.spec")), "S1.spec");
    // remember stores the folder of the chosen file, "/data/darks", under the kind of this
    // request, here "*.dark".
    folders.remember(request("*.dark", ""), FileDialogResult{{"/data/darks/run.dark"}, 1});
    folders.remember(request("*.experiment", ""), FileDialogResult{{"/data/exp/a.experiment"}, 1});
    EXPECT_EQ(folders.startPath(request("*.dark", "")), "/data/darks");
    EXPECT_EQ(folders.startPath(request("*.experiment", "")), "/data/exp");
    // A kind not used yet starts where the last file was chosen.
    EXPECT_EQ(folders.startPath(request("*.spec", "S1.spec")), "/data/exp/S1.spec");
    // The caller's own folder wins.
    EXPECT_EQ(folders.startPath(request("*.dark", "/media/x/old.dark")), "/media/x/old.dark");
    // A second .dark choice replaces the first folder. The .experiment folder stays as it was, so
    // each kind is remembered on its own.
    folders.remember(request("*.dark", ""), FileDialogResult{{"/other/b.dark"}, 1});
    EXPECT_EQ(folders.startPath(request("*.dark", "")), "/other");
    EXPECT_EQ(folders.startPath(request("*.experiment", "")), "/data/exp");
}

TEST(FileFilters, DefaultExtensionOnlyForNamesWithoutOne)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // An extension is added only when the last path part has no dot. The dot in "/data.d"
    // therefore does not count. An empty extension adds nothing, a path ending in '/' has no file
    // name and is left alone, and a relative name also gets the extension.
    const Case cases[] = {
        {"/data/run", "bas", "/data/run.bas"},
        {"/data/run.txt", "bas", "/data/run.txt"},
        {"/data.d/run", "spec", "/data.d/run.spec"},
        {"/data/run", "", "/data/run"},
        {"/data/", "bas", "/data/"},
        {"run", "csv", "run.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(withDefaultExtension(c.path, c.extension), c.expected);
    }
}

TEST(LogFont, KeepsItsLayoutAndCutsLongFaceNamesOnCharacterBoundaries)
{
    LOGFONT font;
    setFaceName(font, "Arial");
    EXPECT_EQ(faceName(font), "Arial");
    // 30 ASCII bytes and a two-byte character: the character does not fit in 31 bytes.
    const std::string accented = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xC3\xA9tail";
    setFaceName(font, accented);
    EXPECT_EQ(faceName(font), std::string(30, 'x'));
    // Single-byte characters are cut at exactly 31 bytes, so 40 y characters keep 31.
    setFaceName(font, std::string(40, 'y'));
    EXPECT_EQ(faceName(font), std::string(31, 'y'));
}

TEST(LogFont, RoundTripsThroughQFont)
{
    LOGFONT font;
    font.lfHeight = -16;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    setFaceName(font, "DejaVu Sans");
    // The round trip through QFont must keep height, weight, italic and face name unchanged.
    const LOGFONT back = logFontFromFont(fontFromLogFont(font));
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(faceName(back), "DejaVu Sans");
    // The size is given in tenths of a point, so 12 pt reads 120.
    EXPECT_EQ(pointSizeTenths(font), 120); // 16 px at 96 dpi = 12 pt
}

TEST(QtUiServicesTest, AnyFontHeightGivesAUsableSize)
{
    uiServicesApplication();
    const struct
    {
        int32_t height;
        int pixels;
    } cases[] = {{0, 13}, {-1, 1}, {10, 8}, {INT32_MIN, 2048}, {INT32_MAX, 2048}, {-5000, 2048}};
    for (const auto& c : cases) {
        LOGFONT font;
        font.lfHeight = c.height;
        // The height is streamed with each failure because the row has no name to trace.
        EXPECT_EQ(fontFromLogFont(font).pixelSize(), c.pixels) << c.height;
    }
}

TEST(QtUiServicesTest, MessageBoxAnswersTheButtonPressed)
{
    uiServicesApplication();
    struct Case
    {
        const char* name;
        unsigned flags;
        const char* press; // button text, or "escape" / "enter"
        int expected;
    };
    // Button texts include the '&' mnemonic marker where the label has one, so "&Yes" and "&No"
    // match but OK is plain. "escape" on a lone OK box still gives kIdOk, and "enter" clicks
    // whichever button the flags made the default.
    const Case cases[] = {
        {"ok", kMbOk, "OK", kIdOk},
        {"yes", kMbYesNo, "&Yes", kIdYes},
        {"no", kMbYesNoCancel, "&No", kIdNo},
        {"escape cancels", kMbYesNoCancel, "escape", kIdCancel},
        {"escape on ok box", kMbOk | kMbIconError, "escape", kIdOk},
        {"enter takes second default", kMbYesNo | kMbDefButton2, "enter", kIdNo},
        {"enter takes first default", kMbOkCancel, "enter", kIdOk},
    };
    QtUiServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seenTitle;
        // The action captures c and seenTitle by reference. This works because messageBox does not
        // return until the box has closed, all within this iteration.
        onModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle().toStdString();
            const QString press = QString::fromLatin1(c.press);
            if (press == "escape") {
                // Escape is tried first through reject. If that leaves the box open, its escape
                // button is clicked instead.
                box->reject();
                if (box->isVisible() && box->escapeButton() != nullptr) {
                    box->escapeButton()->click();
                }
            } else if (press == "enter") {
                // Enter is modelled by clicking the default button, which messageBox must have set
                // from the DefButton flags.
                box->defaultButton()->click();
            } else {
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == press) {
                        button->click();
                    }
                }
            }
        });
        EXPECT_EQ(services.messageBox("Text", "Caption", c.flags), c.expected);
        // The caption passed to messageBox has to become the box's window title.
        EXPECT_EQ(seenTitle, "Caption");
    }
}

TEST(QtUiServicesTest, ABoxNobodyAnsweredTakesTheAnswerThatRemovesNothing)
{
    uiServicesApplication();
    struct Case
    {
        const char* name;
        unsigned flags;
        int expected;
    };
    // A box closed with no button returns Cancel or No even when Yes or Retry is the default.
    // Abort/Retry/Ignore returns Abort, and a lone OK returns OK. Only kMbUnseenTakesDefault makes
    // such a box return its default, Yes.
    const Case cases[] = {
        {"yes/no, Yes the default", kMbYesNo, kIdNo},
        {"yes/no, No the default", kMbYesNo | kMbDefButton2, kIdNo},
        {"yes/no/cancel", kMbYesNoCancel, kIdCancel},
        {"ok/cancel", kMbOkCancel, kIdCancel},
        {"abort/retry/ignore, Retry the default", kMbAbortRetryIgnore | kMbDefButton2, kIdAbort},
        {"ok alone", kMbOk, kIdOk},
        {"yes/no whose No would drop something", kMbYesNo | kMbUnseenTakesDefault, kIdYes},
    };
    QtUiServices services;
    for (const Case& c : cases) {
        // The pure helper is checked first. The same answer must then come back from a real box
        // closed in each of the two ways.
        EXPECT_EQ(unseenMessageBoxAnswer(c.flags), c.expected) << c.name;
        // Its window destroyed under it, and dismissed without a button (as at the end of the
        // desktop session).
        for (const bool destroyed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (destroyed ? ", destroyed" : ", dismissed"));
            bool shown = false;
            // shown confirms a QMessageBox really appeared. Without it, an answer computed without
            // showing anything would pass unnoticed.
            onModal([&](QWidget* modal) {
                shown = qobject_cast<QMessageBox*>(modal) != nullptr;
                if (destroyed)
                    delete modal;
                else
                    qobject_cast<QDialog*>(modal)->reject();
            });
            EXPECT_EQ(services.messageBox("Replace it?", "Caption", c.flags), c.expected);
            EXPECT_TRUE(shown);
        }
    }
}

TEST(QtUiServicesTest, SaveDialogAppendsDefaultExtensionAndReportsFilter)
{
    uiServicesApplication();
    QtUiServices services;
    FileDialogRequest request;
    request.open = false;
    request.title = "Save Experiment File";
    request.filters = {{"Experiment Files (*.experiment)", "*.experiment"},
                       {"All Files (*.*)", "*.*"}};
    // filterIndex counts from 1, so 2 selects All Files. The result must report the same index
    // back.
    request.filterIndex = 2;
    request.defaultExtension = "exp";
    request.initialPath = tempDir().toStdString();
    std::string title;
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle().toStdString();
        dialog->selectFile(QStringLiteral("run1"));
        // accept is called through the meta-object system, so QFileDialog's own accept handling
        // runs with the selected name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<FileDialogResult> result = services.fileDialog(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(title, "Save Experiment File");
    ASSERT_EQ(result->paths.size(), 1u);
    // "run1" has no extension, so the default "exp" is added to it. The path is made absolute in
    // the initial folder.
    EXPECT_EQ(result->paths[0], QDir(tempDir()).absoluteFilePath("run1.exp").toStdString());
    EXPECT_EQ(result->filterIndex, 2);
}

TEST(QtUiServicesTest, OpenDialogWithMultiSelectReturnsEveryFileAndCancelReturnsNothing)
{
    uiServicesApplication();
    const QDir dir(tempDir());
    // Both files must exist because fileMustExist is set. Each QFile closes when its loop pass
    // ends, leaving empty files behind.
    for (const char* name : {"a.csv", "b.csv"}) {
        QFile file(dir.absoluteFilePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QtUiServices services;
    FileDialogRequest request;
    request.title = "Open Grid File";
    request.filters = {{"CSV Files (*.csv)", "*.csv"}, {"All Files (*.*)", "*.*"}};
    request.allowMultiSelect = true;
    request.fileMustExist = true;
    request.initialPath = dir.absolutePath().toStdString();
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // allowMultiSelect together with fileMustExist has to map to the ExistingFiles mode.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // Quoted names separated by a space pick both files, as a user typing them into the name
        // field would.
        edit->setText(QStringLiteral("\"a.csv\" \"b.csv\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::optional<FileDialogResult> result = services.fileDialog(request);
    ASSERT_TRUE(result);
    std::vector<std::string> expected = {dir.absoluteFilePath("a.csv").toStdString(),
                                         dir.absoluteFilePath("b.csv").toStdString()};
    // Sorting removes any dependence on the order in which the dialog returns the paths.
    std::sort(result->paths.begin(), result->paths.end());
    EXPECT_EQ(result->paths, expected);

    // A dialog closed by reject gives std::nullopt rather than an empty result.
    onModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(services.fileDialog(request));
}

TEST(QtUiServicesTest, WaitCursorNests)
{
    uiServicesApplication();
    QtUiServices services;
    services.endWaitCursor(); // an unmatched end changes nothing
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Two begins followed by one end still leave the override cursor in place. Only the end that
    // matches the first begin removes it, so the calls are counted.
    services.beginWaitCursor();
    services.beginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    services.endWaitCursor();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    services.endWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Sounds go to the ALSA player, found on the path: a stand-in player here notes its arguments.
// A missing file, a folder and an empty name start nothing; each new sound ends the one before.
TEST(QtUiServicesTest, PlaySoundRunsThePlayerOnExistingFilesOnly)
{
    uiServicesApplication();
    const QString dir = QString::fromLocal8Bit(qgetenv("HARLUNE_TEST_DIR"));
    ASSERT_FALSE(dir.isEmpty());
    // Putting this folder in front of PATH makes the script named aplay there win over any player
    // installed on the system.
    const QString bin = dir + "/player-bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString log = dir + "/played.txt";
    {
        QFile player(bin + "/aplay");
        ASSERT_TRUE(player.open(QIODevice::WriteOnly));
        // The line appears whole: written beside the log, then renamed over it.
        player.write(QStringLiteral("#!/bin/sh\necho \"$*\" > '%1.$$' && mv '%1.$$' '%1'\n")
                         .arg(log)
                         .toUtf8());
        player.close();
        // The owner execute bit lets the shell run the script as a program.
        player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString wave = dir + "/cue.wav";
    {
        QFile file(wave);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
    {
        QtUiServices services;
        // Of the empty name, the missing file, the folder and the real file, only the real file
        // may start the player. The log must therefore hold the wave's arguments alone.
        for (const QString& name : {QString(), dir + "/missing.wav", dir, wave})
            services.playSound(name.toStdString());
        // Waits for the player's line (bounded), while the services object still runs it.
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(log) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    qputenv("PATH", oldPath);
    QFile played(log);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly)) << "the player never wrote its line";
    // The script's echo "$*" joins the arguments with spaces. The line therefore shows that the
    // player got -q, then --, then the path.
    EXPECT_EQ(played.readAll(), ("-q -- " + wave + "\n").toUtf8());
}

TEST(ScriptedUiServicesTest, AnswersFromQueuesAndRecordsEveryCall)
{
    ScriptedUiServices fake;
    // While installed is alive, calls made through uiServices() reach the fake.
    ScopedUiServices installed(fake);
    fake.answerMessageBox(kIdNo);
    EXPECT_EQ(uiServices().messageBox("Save?", "Harlune", kMbYesNoCancel), kIdNo);
    // Nothing queued: the default button, counted as unscripted.
    EXPECT_EQ(uiServices().messageBox("Sure?", "Harlune", kMbYesNo | kMbDefButton2), kIdNo);
    // Only the second box had no queued answer, so exactly one call counts as unscripted.
    EXPECT_EQ(fake.unscriptedCalls(), 1);
    ASSERT_EQ(fake.messageBoxes().size(), 2u);
    EXPECT_EQ(fake.messageBoxes()[0].text, "Save?");
    // Each recorded call keeps its text and the answer it was given.
    EXPECT_EQ(fake.messageBoxes()[1].answer, kIdNo);

    FileDialogRequest single;
    single.defaultExtension = "bas";
    // A single-select dialog uses only the first queued path. "/s/one" has no extension, so it
    // becomes "/s/one.bas".
    fake.answerFileDialog({"/s/one", "/s/two.bas"});
    const auto chosen = uiServices().fileDialog(single);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->paths, std::vector<std::string>{"/s/one.bas"});
    FileDialogRequest multi = single;
    multi.allowMultiSelect = true;
    // The second argument queues filter index 2. "/s/two.txt" already has an extension, so it is
    // returned unchanged.
    fake.answerFileDialog({"/s/one", "/s/two.txt"}, 2);
    const auto several = uiServices().fileDialog(multi);
    ASSERT_TRUE(several);
    EXPECT_EQ(several->paths, (std::vector<std::string>{"/s/one.bas", "/s/two.txt"}));
    EXPECT_EQ(several->filterIndex, 2);
    EXPECT_FALSE(uiServices().fileDialog(multi)); // nothing queued: cancelled
    // The cancelled call is recorded too, making three dialogs in all.
    EXPECT_EQ(fake.fileDialogs().size(), 3u);

    fake.answerColorDialog(0x0000FF);
    EXPECT_EQ(uiServices().colorDialog(0xFFFFFF), std::optional<uint32_t>(0x0000FF));
    // The fake records the colour each call started from, not the colour it answered.
    EXPECT_EQ(fake.colorDialogs(), std::vector<uint32_t>{0xFFFFFF});

    PrintDialogRequest print;
    // The queued print answer makes printDialog return true and writes pages 2 to 3 into the
    // request passed to it.
    fake.answerPrintDialog(true, 2, 3);
    EXPECT_TRUE(uiServices().printDialog(print));
    EXPECT_EQ(print.fromPage, 2);
    EXPECT_EQ(print.toPage, 3);

    {
        // Each WaitCursor begins the wait cursor when created and ends it when destroyed. Two
        // nested ones reach depth 2, yet the cursor is shown only once.
        WaitCursor outer;
        WaitCursor inner;
        EXPECT_EQ(fake.waitCursorDepth(), 2);
    }
    EXPECT_EQ(fake.waitCursorDepth(), 0);
    EXPECT_EQ(fake.waitCursorShows(), 1);
}

TEST(ScriptedUiServicesTest, HandlerAnswersBoxesWithoutQueuedAnswers)
{
    ScriptedUiServices fake;
    ScopedUiServices installed(fake);
    // The handler answers any box that has no queued answer. Boxes it answers are not counted as
    // unscripted.
    fake.setMessageBoxHandler([](const ScriptedUiServices::MessageBoxCall& call) {
        return call.caption == "Rotation Warning" ? kIdOk : kIdCancel;
    });
    EXPECT_EQ(uiServices().messageBox("x", "Rotation Warning", kMbOk), kIdOk);
    EXPECT_EQ(uiServices().messageBox("x", "Other", kMbOkCancel), kIdCancel);
    EXPECT_EQ(fake.unscriptedCalls(), 0);
}
