// The grid window offscreen: its file commands through the UI services, printing and print
// preview of a sheet, and the window that the program's NewGridWindow opens.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/windows/qt/GridViewWidget.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/automation/AutomationObject.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Printing.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/FailingDisk.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/windows/ScratchFolder.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fw = platform::framework;

using app::windows::test::freshFolder;

// The hooks and scripted UI services are declared before the widget, so they are built first and
// destroyed last; scopedUi is given ui for the fixture's whole life, and the widget's callback
// answers 1 for every command.
class GridWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed, shown size gives the geometry check a known 500 by 320 to compare with.
        widget.resize(500, 320);
        widget.show();
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    GridViewWidget widget{[](int) { return 1; }, nullptr};
};

TEST_F(GridWindowTest, TheGridFillsTheView)
{
    ASSERT_TRUE(widget.core().InitGrid(3, 5, 1, nullptr));
    // Pending events are run before the grid's geometry is read, so the layout has been applied.
    QApplication::processEvents();
    EXPECT_EQ(widget.gridWindow().geometry(), QRect(0, 0, 500, 320));
}

TEST_F(GridWindowTest, OpeningTwoCsvFilesGivesTwoLabelledSheets)
{
    ASSERT_TRUE(widget.core().InitGrid(2, 2, 1, nullptr));
    const std::filesystem::path folder = freshFolder("open");
    // Both files hold the same small two-by-two CSV, because the checks below look only at the
    // sheet count and the tab labels.
    for (const char* name : {"first.csv", "second.csv"})
        std::ofstream(folder / name, std::ios::binary) << "\"\",\"1\"\r\n\"1\",2\r\n";
    // The scripted dialog gives both paths as one multi-select answer.
    ui.answerFileDialog(std::vector<std::string>{(folder / "first.csv").string(),
                                                 (folder / "second.csv").string()});
    ASSERT_TRUE(widget.OnCmdMsg(CHarluneGridView::ID_FILE_OPEN_CSV, nullptr));
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    const auto& request = ui.fileDialogs()[0];
    EXPECT_TRUE(request.open);
    EXPECT_TRUE(request.allowMultiSelect);
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_EQ(request.title, "Open Grid File");
    EXPECT_EQ(request.defaultExtension, "csv");
    auto& grid = widget.core().grid();
    // There are three sheets: the one InitGrid made, plus one per opened file, labelled in file
    // order from index 1.
    ASSERT_EQ(grid.GetNumberSheets(), 3);
    EXPECT_EQ(grid.GetTabLabel(1), "first.csv");
    EXPECT_EQ(grid.GetTabLabel(2), "second.csv");
}

TEST_F(GridWindowTest, TheSaveDialogTakesANewName)
{
    ASSERT_TRUE(widget.core().InitGrid(2, 2, 1, nullptr));
    const std::string path = (freshFolder("save") / "new.csv").string();
    ui.answerFileDialog(std::vector<std::string>{path});
    ASSERT_TRUE(widget.OnCmdMsg(CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET, nullptr));
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    // The save dialog does not need the file to exist and asks before replacing one that does.
    EXPECT_FALSE(ui.fileDialogs()[0].fileMustExist);
    EXPECT_TRUE(ui.fileDialogs()[0].overwritePrompt);
    EXPECT_EQ(ui.fileDialogs()[0].title, "Save Current Grid Sheet");
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A sheet that cannot be written says why in the program's error box, for the current sheet
// and for Save All; a read-only file is left as it was.
TEST_F(GridWindowTest, ASaveThatFailsSaysWhy)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(widget.core().InitGrid(2, 2, 1, nullptr));
    const std::string label = widget.core().grid().GetTabLabel(0);
    // These are three ways the target can refuse the write: a read-only file, a parent folder that
    // does not exist, and a folder standing where the file would go.
    enum class Place
    {
        ReadOnlyFile,
        MissingFolder,
        FolderOfThatName
    };
    struct Case
    {
        const char* name;
        unsigned command;
        Place place;
    };
    const Case cases[] = {
        {"current sheet, read-only file", CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET,
         Place::ReadOnlyFile},
        {"current sheet, missing folder", CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET,
         Place::MissingFolder},
        {"current sheet, folder of that name", CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET,
         Place::FolderOfThatName},
        {"all sheets, read-only file", CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS,
         Place::ReadOnlyFile},
        {"all sheets, missing folder", CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS,
         Place::MissingFolder},
        {"all sheets, folder of that name", CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS,
         Place::FolderOfThatName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = freshFolder("failed-save");
        // The child folder is never created, so the chosen path's parent is missing.
        if (c.place == Place::MissingFolder)
            folder /= "missing";
        const fs::path chosen = folder / "out.csv";
        const bool all = c.command == CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS;
        // Save All does not write the chosen name but one file per sheet named from it: for
        // out.csv and a tab labelled L it writes out.L.csv, and the error names that file.
        const fs::path written = all ? folder / ("out." + label + ".csv") : chosen;
        std::string reason;
        if (c.place == Place::ReadOnlyFile) {
            std::ofstream(written, std::ios::binary) << "old";
            // Removing owner write makes the file read-only, and the content check at the end
            // shows it still holds "old".
            fs::permissions(written, fs::perms::owner_read | fs::perms::group_read);
            reason = "The file is read-only.";
        } else if (c.place == Place::MissingFolder) {
            reason = "The folder " + folder.string() + " does not exist.";
        } else {
            // A directory at the target path makes the write fail even though the parent exists.
            fs::create_directories(written);
            reason = "It is a folder.";
        }
        // Message boxes pile up across cases, so counts are taken from this mark.
        const std::size_t mark = ui.messageBoxes().size();
        // Save All asks before it replaces a sheet file that is there: Yes.
        const bool asked = all && c.place == Place::ReadOnlyFile;
        if (asked)
            ui.answerMessageBox(platform::qt::kIdYes);
        ui.answerFileDialog(std::vector<std::string>{chosen.string()});
        ASSERT_TRUE(widget.OnCmdMsg(c.command, nullptr));
        // There are two boxes when the question was asked (warning, then error) and one otherwise,
        // and the error is always the last.
        ASSERT_EQ(ui.messageBoxes().size(), mark + (asked ? 2 : 1));
        EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
        EXPECT_EQ(ui.messageBoxes().back().text,
                  "The file " + written.string() + " could not be written.\n" + reason);
        if (c.place == Place::ReadOnlyFile) {
            std::ifstream in(written, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
            EXPECT_EQ(content, "old");
        }
    }
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, because the
// failed stream's iterator is already at its end.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Save All writes one file per sheet under names made from the one chosen: the save dialog asks
// nothing about the chosen name, which is not written, and the window asks once, naming every
// sheet file that is there, before it writes any; No writes nothing.
TEST_F(GridWindowTest, SaveAllAsksOnceAboutTheSheetFilesItReplaces)
{
    namespace fs = std::filesystem;
    // Three sheets let the question name one file or a list of them.
    ASSERT_TRUE(widget.core().InitGrid(2, 2, 3, nullptr));
    std::vector<fs::path> sheetFiles;
    const fs::path folder = freshFolder("save-all-asks");
    // The sheet files follow the Save All pattern: a chosen g.csv gives g.<label>.csv for each tab
    // label.
    for (int sheet = 0; sheet < 3; ++sheet)
        sheetFiles.push_back(folder / ("g." + widget.core().grid().GetTabLabel(sheet) + ".csv"));
    const fs::path chosen = folder / "g.csv";
    // The chosen file exists with known content, and the check after each save shows that Save All
    // leaves it alone.
    std::ofstream(chosen, std::ios::binary) << "chosen";
    struct Case
    {
        const char* name;
        // The sheet files there before the save (by sheet).
        std::vector<int> present;
        // The answer to the question, when one is asked.
        int answer;
    };
    const Case cases[] = {
        {"no sheet file there: no question", {}, platform::qt::kIdNo},
        {"one there, No", {1}, platform::qt::kIdNo},
        {"two there, No", {0, 2}, platform::qt::kIdNo},
        {"two there, Yes", {0, 2}, platform::qt::kIdYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no sheet files and then creates only the ones it lists.
        for (const fs::path& file : sheetFiles)
            fs::remove(file);
        for (int sheet : c.present)
            std::ofstream(sheetFiles[sheet], std::ios::binary) << "old";
        const std::size_t boxes = ui.messageBoxes().size();
        const std::size_t dialogs = ui.fileDialogs().size();
        // An answer is queued only when a question is expected; with no sheet file present, no box
        // is expected at all.
        if (!c.present.empty())
            ui.answerMessageBox(c.answer);
        ui.answerFileDialog(std::vector<std::string>{chosen.string()});
        ASSERT_TRUE(widget.OnCmdMsg(CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS, nullptr));
        ASSERT_EQ(ui.fileDialogs().size(), dialogs + 1);
        // The dialog itself must not ask about the chosen name, because that file is not written.
        EXPECT_FALSE(ui.fileDialogs().back().overwritePrompt);
        EXPECT_EQ(readText(chosen), "chosen");
        if (c.present.empty()) {
            EXPECT_EQ(ui.messageBoxes().size(), boxes);
        } else {
            ASSERT_EQ(ui.messageBoxes().size(), boxes + 1);
            EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Warning");
            std::string question;
            // One file gets the singular wording. Two or more are listed one per line in sheet
            // order, followed by the plural question.
            if (c.present.size() == 1) {
                question = "The file " + sheetFiles[c.present[0]].string() +
                           " exists.\nDo you wish to replace it?";
            } else {
                question = "These files exist:";
                for (int sheet : c.present)
                    question += "\n" + sheetFiles[sheet].string();
                question += "\nDo you wish to replace them?";
            }
            EXPECT_EQ(ui.messageBoxes().back().text, question);
        }
        // Files are written when nothing was there to ask about or the answer was Yes. After No,
        // each file that was there still says "old" and each one that was not there is still
        // missing.
        const bool writes = c.present.empty() || c.answer == platform::qt::kIdYes;
        for (int sheet = 0; sheet < 3; ++sheet) {
            const bool present =
                std::find(c.present.begin(), c.present.end(), sheet) != c.present.end();
            if (writes)
                EXPECT_NE(readText(sheetFiles[sheet]).find("\"\""), std::string::npos) << sheet;
            else if (present)
                EXPECT_EQ(readText(sheetFiles[sheet]), "old") << sheet;
            else
                EXPECT_FALSE(fs::exists(sheetFiles[sheet])) << sheet;
        }
    }
}

// A sheet save on a disk that refuses it names the disk's reason, for the current sheet and for
// Save All, and leaves no file behind.
TEST_F(GridWindowTest, ASaveOnAFailingDiskNamesTheReason)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(widget.core().InitGrid(2, 2, 2, nullptr));
    // The expected Save All error names the file made from sheet 0's label.
    const std::string label = widget.core().grid().GetTabLabel(0);
    struct Fault
    {
        const char* name;
        int error;
        const char* reason;
    };
    // Each fault pairs an errno that the failing disk returns with the sentence the error box
    // should give for it.
    const Fault faults[] = {
        {"read-only disk", EROFS, "The disk is read-only."},
        {"full disk", ENOSPC, "There is no space left on the disk."},
        {"used-up quota", EDQUOT, "The disk quota is used up."},
    };
    for (const Fault& fault : faults) {
        for (const unsigned command : {CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET,
                                       CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS}) {
            const bool all = command == CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS;
            SCOPED_TRACE(std::string(fault.name) + (all ? ", all sheets" : ", current sheet"));
            const fs::path folder = freshFolder("failing-disk");
            const fs::path chosen = folder / "out.csv";
            const fs::path written = all ? folder / ("out." + label + ".csv") : chosen;
            // The disk is built inside each iteration, so it lasts for exactly this one save.
            FailingDisk disk(folder.string(), fault.error);
            const std::size_t mark = ui.messageBoxes().size();
            ui.answerFileDialog(std::vector<std::string>{chosen.string()});
            ASSERT_TRUE(widget.OnCmdMsg(command, nullptr));
            ASSERT_EQ(ui.messageBoxes().size(), mark + 1);
            EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
            EXPECT_EQ(ui.messageBoxes().back().text,
                      "The file " + written.string() + " could not be written.\n" + fault.reason);
            // No partial file may be left behind, and no descriptor under the folder may stay
            // open.
            EXPECT_TRUE(fs::is_empty(folder));
            EXPECT_EQ(openDescriptorCountUnder(folder.string()), 0);
        }
    }
}

// Counts page objects in a PDF by the key "/Type /Page" followed by a newline, carriage return or
// space, so "/Type /Pages" is not counted. Returns -1 if the file cannot be opened.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                            pdf.count("/Type /Page "));
}

// A sheet of rows that need two pages of the printer's height.
void fillTwoPages(GridViewWidget& widget, const QPrinter& printer)
{
    // Grows the sheet ten rows at a time until its height passes 1.3 page heights. For example,
    // with 0.2-inch rows and a 10-inch page, 60 rows give 12 inches, which is not above 13, so the
    // loop stops at 70 rows (14 inches).
    long rows = 10;
    for (;; rows += 10) {
        ASSERT_TRUE(widget.core().InitGrid(2, static_cast<int>(rows), 1, nullptr));
        // The row height is divided by the widget's vertical DPI to give inches, so it can be
        // compared with the printer's page height in inches.
        const double rowHeightInches =
            widget.core().grid().GetRowHeight(0) / static_cast<double>(widget.logicalDpiY());
        const double pageInches = printer.pageLayout().paintRect(QPageLayout::Inch).height();
        if (rows * rowHeightInches > pageInches * 1.3)
            break;
    }
}

TEST_F(GridWindowTest, ATwoPageSheetPrintsAndPreviewsTwoPages)
{
    const QString path = QString::fromStdString((freshFolder("print") / "grid.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    fillTwoPages(widget, printer);
    // The page count returned by printView and the count of pages in the written PDF must both be
    // 2.
    EXPECT_EQ(fw::printView(&widget, printer, true), 2);
    EXPECT_EQ(pdfPages(path), 2);

    QPrinter previewPrinter(QPrinter::HighResolution);
    int pages = -1;
    // The timer fires only when the event loop runs, which happens while printPreview shows its
    // dialog. It reads the preview widget's page count and rejects the dialog so that printPreview
    // can return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(top);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                pages = preview->pageCount();
            dialog->reject();
        }
    });
    fw::printPreview(&widget, previewPrinter);
    EXPECT_EQ(pages, 2);
}

TEST(NewGridWindowTest, OpensAGridOfTheGivenSizeAndGivesItsLockBack)
{
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    // The inner scope destroys app before the switch is turned back off.
    CHarluneApp::useScanCountViews(true);
    RecordingDriver driver;
    {
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        // The count is taken after InitInstance, so only the lock taken for the new grid window
        // shows in the difference.
        const int locksBefore = platform::automation::applicationLockCount();
        app.NewGridWindow(4, 7, 2, "T");
        GridViewWidget* grid = nullptr;
        // Searches every child frame for a grid view; if there is more than one, the last one
        // found is kept.
        for (fw::ChildFrame* frame : app.mainFrameWidget()->childFrames())
            if (frame->GetActiveView())
                if (auto* view = dynamic_cast<GridViewWidget*>(frame->GetActiveView()))
                    grid = view;
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(platform::automation::applicationLockCount(), locksBefore + 1);
        auto& control = grid->core().grid();
        EXPECT_EQ(control.GetNumberCols(), 4);
        EXPECT_EQ(control.GetNumberRows(), 7);
        EXPECT_EQ(control.GetNumberSheets(), 2);
        ASSERT_NE(grid->GetDocument(), nullptr);
        EXPECT_EQ(grid->GetDocument()->GetTitle(), "T");
        // Closing the document and then running events must give back the lock the window took.
        grid->GetDocument()->OnCloseDocument();
        QApplication::processEvents();
        EXPECT_EQ(platform::automation::applicationLockCount(), locksBefore);
    }
    CHarluneApp::useScanCountViews(false);
}

} // namespace
