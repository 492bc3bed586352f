// A grid window of the program as a spreadsheet user meets it, offscreen: Shift with the moving
// keys selects a block that Edit > Copy puts on the clipboard, moves without Shift and heading
// clicks without Ctrl replace the selection, and while a cell's editor is open Cut, Copy and
// Paste (keys and the Edit menu alike) work on the editor's text.
#include "app/dialogs/ValueDialog.h"
#include "app/res/ResourceIds.h"
#include "app/windows/qt/GridViewWidget.h"
#include "gridctrl/widgets/GridCellArea.h"
#include "gridctrl/widgets/GridCornerButton.h"
#include "gridctrl/widgets/GridSideHeading.h"
#include "gridctrl/widgets/GridTopHeading.h"
#include "gridctrl/widgets/GridVScrollBar.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "tests/app/automation/AutomationCall.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace app::res;
namespace fw = platform::framework;
namespace fs = std::filesystem;

class GridWindowEditingTest : public frames_test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(true, QSize(1000, 700)));
        ASSERT_NO_FATAL_FAILURE(openGrid());
        auto& control = grid->core().grid();
        ASSERT_GE(control.GetNumberCols(), 5);
        ASSERT_GE(control.GetNumberRows(), 5);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col)
                control.QuickSetText(col, row,
                                     "r" + std::to_string(row) + "c" + std::to_string(col));
        QApplication::clipboard()->clear();
    }

    // File > New grid window, with the size dialog's defaults; it becomes the grid the
    // helpers work on, its cells with the keyboard focus.
    void openGrid()
    {
        fw::ChildFrame* before = frame->MDIGetActive();
        answerNextModal<app::dialogs::ValueDialog>(
            [](app::dialogs::ValueDialog& dialog) { dialog.pressOk(); });
        ASSERT_TRUE(frame->executeCommand(ID_NEW_GRID_WINDOW));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        ASSERT_TRUE(runUntil(
            [&] {
                return frame->MDIGetActive() != nullptr && frame->MDIGetActive() != spectrum &&
                       frame->MDIGetActive() != before;
            },
            5000));
        grid = dynamic_cast<GridViewWidget*>(frame->MDIGetActive()->GetActiveView());
        ASSERT_NE(grid, nullptr);
        cells = grid->gridWindow().cellArea();
        cells->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == cells; }, 5000));
    }

    gridctrl::model::CHarluneGridCtrl& control() { return grid->core().grid(); }

    // A key where the user's key goes: the focus widget of the active window.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // A click on a cell, as a user starts somewhere; the view is scrolled back to the top left
    // first, where the cells the cases use are.
    void clickCell(int col, long row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        control().SetTopRow(0);
        control().SetLeftCol(0);
        gridctrl::model::GridRect rect;
        ASSERT_EQ(control().GetCellRect(col, row, &rect), 0);
        QTest::mouseClick(cells, Qt::LeftButton, modifiers,
                          QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        ASSERT_EQ(control().GetCurrentCol(), col);
        ASSERT_EQ(control().GetCurrentRow(), row);
    }

    // A click on the heading of a column or a row that the view shows, or on the corner.
    void clickColumnHeading(int col, Qt::KeyboardModifiers modifiers)
    {
        gridctrl::model::GridRect rect;
        ASSERT_EQ(control().GetCellRect(col, 0, &rect), 0);
        QWidget* heading = grid->gridWindow().topHeading();
        QTest::mouseClick(heading, Qt::LeftButton, modifiers,
                          QPoint((rect.left + rect.right) / 2, heading->height() / 2));
    }
    void clickRowHeading(long row, Qt::KeyboardModifiers modifiers)
    {
        gridctrl::model::GridRect rect;
        ASSERT_EQ(control().GetCellRect(0, row, &rect), 0);
        QWidget* heading = grid->gridWindow().sideHeading();
        QTest::mouseClick(heading, Qt::LeftButton, modifiers,
                          QPoint(heading->width() / 2, (rect.top + rect.bottom) / 2));
    }
    void clickCorner(Qt::KeyboardModifiers modifiers)
    {
        QWidget* corner = grid->gridWindow().cornerButton();
        QTest::mouseClick(corner, Qt::LeftButton, modifiers, corner->rect().center());
    }

    // A click on the down arrow of the vertical scroll bar.
    void scrollDownOneRow()
    {
        QScrollBar* bar = grid->gridWindow().vScrollBar();
        const long top = control().GetTopRow();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(bar->width() / 2, bar->height() - bar->width() / 2));
        ASSERT_EQ(control().GetTopRow(), top + 1);
    }

    // The text Edit > Copy gives for the cells that are selected: the selected cells row by
    // row, tabs between cells of a row, a line feed before a cell on a later row.
    std::string selectionText(const std::function<bool(int, long)>& selected)
    {
        std::string text;
        long lastRowTaken = -1;
        for (long row = 0; row < control().GetNumberRows(); ++row) {
            for (int col = 0; col < control().GetNumberCols(); ++col) {
                if (!selected(col, row))
                    continue;
                if (lastRowTaken >= 0)
                    text += lastRowTaken == row ? '\t' : '\n';
                text += control().QuickGetText(col, row);
                lastRowTaken = row;
            }
        }
        return text;
    }

    // The block's cells as the clipboard holds them: tabs between cells, line feeds between
    // rows.
    std::string blockText(int left, long top, int right, long bottom)
    {
        std::string text;
        for (long row = top; row <= bottom; ++row) {
            for (int col = left; col <= right; ++col) {
                if (col > left)
                    text += '\t';
                text += control().QuickGetText(col, row);
            }
            if (row < bottom)
                text += '\n';
        }
        return text;
    }

    // Chooses an item of the Edit menu with the mouse: a click on the menu bar opens the menu,
    // a click on the item runs it.
    void chooseFromEditMenu(unsigned id)
    {
        QMenuBar* bar = frame->menuBar();
        QAction* edit = nullptr;
        for (QAction* action : bar->actions())
            if (frames_test::menuText(action) == QStringLiteral("Edit"))
                edit = action;
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->menu(), nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
        QMenu* menu = edit->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toUInt() == id)
                item = action;
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->isEnabled()) << id;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(runUntil([&] { return !menu->isVisible(); }, 5000));
    }

    // The open in-place editor of the grid (null while none is open).
    QPlainTextEdit* editor()
    {
        if (!control().isEditing())
            return nullptr;
        return dynamic_cast<QPlainTextEdit*>(control().editorInUse());
    }

    // Starts editing (1, 1) by typing, as a user does.
    void typeIntoCell(const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(clickCell(1, 1));
        ASSERT_EQ(QApplication::focusWidget(), cells);
        // The first character opens the editor, which takes the focus and the rest.
        for (const char* ch = text; *ch != '\0'; ++ch)
            QTest::keyClicks(QApplication::focusWidget(), QString(QLatin1Char(*ch)));
        ASSERT_NE(editor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor());
        ASSERT_EQ(editor()->toPlainText(), QString::fromLatin1(text));
    }

    GridViewWidget* grid = nullptr;
    QWidget* cells = nullptr;
};

TEST_F(GridWindowEditingTest, ShiftWithTheMovingKeysSelectsABlockThatEditCopyCopies)
{
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const int lastCol = control().GetNumberCols() - 1;
    const long lastRow = control().GetNumberRows() - 1;
    const struct
    {
        const char* name;
        std::vector<Key> keys;
        int right;
        long bottom;
    } cases[] = {
        {"Shift+Right", {{Qt::Key_Right, shift}}, 2, 1},
        {"Shift+Down", {{Qt::Key_Down, shift}}, 1, 2},
        {"Shift+Right twice, Shift+Down",
         {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Down, shift}},
         3,
         2},
        {"Shift+End", {{Qt::Key_End, shift}}, lastCol, 1},
        {"Ctrl+Shift+End", {{Qt::Key_End, shift | Qt::ControlModifier}}, 1, lastRow},
        {"Shift+Right, then Right alone", {{Qt::Key_Right, shift}, {Qt::Key_Right, {}}}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(clickCell(1, 1));
        for (const Key& key : c.keys)
            press(key.key, key.modifiers);
        // The anchor stays the current cell while the block grows from it.
        if (c.right >= 0) {
            EXPECT_EQ(control().GetCurrentCol(), 1);
            EXPECT_EQ(control().GetCurrentRow(), 1);
        }
        QApplication::clipboard()->clear();
        ASSERT_NO_FATAL_FAILURE(runMenuItem({"Edit", "Copy"}));
        const std::string expected =
            c.right >= 0 ? blockText(1, 1, c.right, c.bottom) : control().QuickGetText(3, 1);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    }
}

TEST_F(GridWindowEditingTest, MovesWithoutShiftAndHeadingClicksWithoutCtrlReplaceTheSelection)
{
    const long lastRow = control().GetNumberRows() - 1;
    for (int col = 0; col < 5; ++col)
        control().QuickSetText(col, lastRow, "last" + std::to_string(col));
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Every case starts from the block (1, 1) to (2, 2), made with the keys.
    const auto inBlock = [](int col, long row) {
        return col >= 1 && col <= 2 && row >= 1 && row <= 2;
    };
    const auto onlyCurrent = [&](int col, long row) {
        return col == control().GetCurrentCol() && row == control().GetCurrentRow();
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::function<bool(int, long)> selected;
        long currentRow; // the row the current cell must reach, -1: any
    } cases[] = {
        {"Ctrl+End", [&] { press(Qt::Key_End, ctrl); }, onlyCurrent, lastRow},
        {"Ctrl+Home", [&] { press(Qt::Key_Home, ctrl); }, onlyCurrent, 0},
        {"Ctrl+Down", [&] { press(Qt::Key_Down, ctrl); }, onlyCurrent, -1},
        {"Right", [&] { press(Qt::Key_Right, none); }, onlyCurrent, -1},
        {"End", [&] { press(Qt::Key_End, none); }, onlyCurrent, -1},
        {"column heading", [&] { clickColumnHeading(3, none); },
         [](int col, long) { return col == 3; }, -1},
        {"row heading", [&] { clickRowHeading(3, none); }, [](int, long row) { return row == 3; },
         -1},
        {"corner", [&] { clickCorner(none); }, [](int, long) { return true; }, -1},
        {"Ctrl+column heading", [&] { clickColumnHeading(4, ctrl); },
         [&](int col, long row) { return inBlock(col, row) || col == 4; }, -1},
        {"Ctrl+row heading", [&] { clickRowHeading(4, ctrl); },
         [&](int col, long row) { return inBlock(col, row) || row == 4; }, -1},
        {"Shift+column heading", [&] { clickColumnHeading(3, shift); },
         [](int col, long) { return col >= 1 && col <= 3; }, -1},
        {"Shift+row heading", [&] { clickRowHeading(0, shift); },
         [](int, long row) { return row <= 1; }, -1},
        {"Ctrl+click", [&] { clickCell(4, 4, ctrl); },
         [&](int col, long row) { return inBlock(col, row) || (col == 4 && row == 4); }, -1},
        // Scrolling keeps the selection.
        {"column heading, scroll down",
         [&] {
             clickColumnHeading(3, none);
             scrollDownOneRow();
         },
         [](int col, long) { return col == 3; }, -1},
        {"Shift+Down, scroll down",
         [&] {
             press(Qt::Key_Down, shift);
             scrollDownOneRow();
         },
         [](int col, long row) { return col >= 1 && col <= 2 && row >= 1 && row <= 3; }, -1},
        // A click on the cell clicked before the heading is a new click.
        {"click, Ctrl+column heading, the same click",
         [&] {
             clickCell(3, 3);
             clickColumnHeading(0, ctrl);
             clickCell(3, 3);
         },
         onlyCurrent, 3},
        {"click, Shift+row heading, the same click",
         [&] {
             clickCell(3, 3);
             clickRowHeading(4, shift);
             clickCell(3, 3);
         },
         onlyCurrent, 3},
        // Shift stretches the last block only: the block before stays.
        {"Ctrl+click, Shift+column heading",
         [&] {
             clickCell(4, 4, ctrl);
             clickColumnHeading(3, shift);
         },
         [&](int col, long row) { return inBlock(col, row) || col == 3 || col == 4; }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(clickCell(1, 1));
        press(Qt::Key_Right, shift);
        press(Qt::Key_Down, shift);
        c.act();
        if (c.currentRow >= 0) {
            EXPECT_EQ(control().GetCurrentRow(), c.currentRow);
        }
        // Taken before the copy, which clears the selection.
        const std::string expected = selectionText(c.selected);
        QApplication::clipboard()->clear();
        ASSERT_NO_FATAL_FAILURE(runMenuItem({"Edit", "Copy"}));
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    }
}

TEST_F(GridWindowEditingTest, PasteWhileTypingGoesIntoTheEditorAndLeavesTheNeighboursAlone)
{
    QApplication::clipboard()->setText(QStringLiteral("pasted\tblock\nof cells"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell("ab"));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("abpasted\tblock\nof cells"));
    EXPECT_EQ(control().QuickGetText(2, 1), "r1c2");
    EXPECT_EQ(control().QuickGetText(1, 2), "r2c1");
    EXPECT_EQ(control().QuickGetText(1, 1), "r1c1"); // not stored before the edit ends
    // Enter stores the editor's text in its own cell and goes on to the cell below.
    press(Qt::Key_Return);
    EXPECT_EQ(control().QuickGetText(1, 1), "abpasted\tblock\nof cells");
    press(Qt::Key_Escape);
    EXPECT_FALSE(control().isEditing());
    EXPECT_EQ(control().QuickGetText(2, 1), "r1c2");
    EXPECT_EQ(control().QuickGetText(1, 2), "r2c1");
    EXPECT_EQ(control().QuickGetText(2, 2), "r2c2");

    // A single cell copied elsewhere comes with a line end, which is not part of its text.
    QApplication::clipboard()->setText(QStringLiteral("12.5\r\n"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell("x"));
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    EXPECT_EQ(control().QuickGetText(1, 1), "x12.5");
    press(Qt::Key_Escape);
}

TEST_F(GridWindowEditingTest, CopyAndCutWhileTypingTakeTheEditorsSelectedText)
{
    ASSERT_NO_FATAL_FAILURE(typeIntoCell("hello world"));
    // The last word selected with the keys.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(editor()->textCursor().selectedText(), QStringLiteral("world"));
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("hello world"));
    EXPECT_EQ(control().QuickGetText(1, 1), "r1c1");

    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("hello "));
    // The cell keeps its text until the edit ends.
    EXPECT_EQ(control().QuickGetText(1, 1), "r1c1");
    press(Qt::Key_Escape);
    EXPECT_EQ(control().QuickGetText(1, 1), "r1c1");
}

TEST_F(GridWindowEditingTest, TheEditMenuWorksOnTheOpenEditorsText)
{
    ASSERT_NO_FATAL_FAILURE(typeIntoCell("abc def"));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_COPY));
    // The menu gave the focus back: the edit goes on.
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("def"));
    EXPECT_TRUE(runUntil([&] { return QApplication::focusWidget() == editor(); }, 5000));

    ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_CUT));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("abc "));

    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_PASTE));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("abc xyz"));
    EXPECT_EQ(control().QuickGetText(2, 1), "r1c2");
    press(Qt::Key_Return);
    EXPECT_EQ(control().QuickGetText(1, 1), "abc xyz");
    press(Qt::Key_Escape);

    // With no editor open the menu works on the sheet again.
    ASSERT_FALSE(control().isEditing());
    ASSERT_NO_FATAL_FAILURE(clickCell(3, 3));
    ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("r3c3"));
}

// Alt with a letter or a digit never edits a cell, as in every spreadsheet: sent where the
// user's keys go, through the frame's shortcuts, it types nothing into the current cell, opens
// no editor, and Return after it moves on as it would without it; in an open editor it adds
// nothing to the text. A letter that names a menu of the window opens that menu instead.
TEST_F(GridWindowEditingTest, AltWithALetterNeverEditsACell)
{
    const Qt::Key keys[] = {Qt::Key_Q, Qt::Key_S, Qt::Key_G, Qt::Key_X, Qt::Key_3};
    for (const Qt::Key key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        control().QuickSetText(1, 1, "3.5");
        ASSERT_NO_FATAL_FAILURE(clickCell(1, 1));
        press(key, Qt::AltModifier);
        EXPECT_FALSE(control().isEditing());
        press(Qt::Key_Return);
        EXPECT_FALSE(control().isEditing());
        press(key, Qt::AltModifier | Qt::ShiftModifier);
        press(Qt::Key_Return);
        EXPECT_FALSE(control().isEditing());
        EXPECT_EQ(control().QuickGetText(1, 1), "3.5");
        EXPECT_EQ(control().QuickGetText(1, 2), "r2c1");
        EXPECT_EQ(control().QuickGetText(1, 3), "r3c1");

        // In the editor: the text stays as typed.
        ASSERT_NO_FATAL_FAILURE(typeIntoCell("7"));
        press(key, Qt::AltModifier);
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->toPlainText(), QStringLiteral("7"));
        press(Qt::Key_Return);
        EXPECT_EQ(control().QuickGetText(1, 1), "7");
        if (control().isEditing())
            press(Qt::Key_Escape);
    }

    // Alt+E opens the Edit menu; the cell is left as it was.
    control().QuickSetText(1, 1, "3.5");
    ASSERT_NO_FATAL_FAILURE(clickCell(1, 1));
    press(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(runUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(runUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    EXPECT_FALSE(control().isEditing());
    EXPECT_EQ(control().QuickGetText(1, 1), "3.5");
}

// A grid window whose sheets changed since they were last saved or opened asks before it
// closes, by its close button, File > Close and the program's exit: Yes saves every sheet
// (the text still in a cell's editor too), No drops the changes, Cancel or a cancelled save
// dialog keeps the window and the program as they are. A grid without changes, or saved since,
// closes without a question.
TEST_F(GridWindowEditingTest, ChangedSheetsAskBeforeTheWindowCloses)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const fs::path folder = fs::path(dir ? dir : ".") / "grid-close";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto readText = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    enum class Road
    {
        CloseButton,
        FileClose,
        Exit,
    };
    enum class Edit
    {
        None,      // nothing typed
        Stored,    // typed, and Enter stored it
        Open,      // typed, the editor still open
        SavedSince // typed and stored, then File > Save All Sheets
    };
    struct Case
    {
        const char* name;
        Edit edit;
        Road road;
        int answer;      // to the question, when one is asked
        bool chooseFile; // the save dialog of Yes is answered
        bool closes;
    };
    const Case cases[] = {
        {"nothing typed", Edit::None, Road::CloseButton, 0, false, true},
        {"saved since", Edit::SavedSince, Road::CloseButton, 0, false, true},
        {"close button, No", Edit::Stored, Road::CloseButton, platform::qt::kIdNo, false, true},
        {"close button, Cancel", Edit::Stored, Road::CloseButton, platform::qt::kIdCancel, false,
         false},
        {"close button, Yes, editor open", Edit::Open, Road::CloseButton, platform::qt::kIdYes,
         true, true},
        {"close button, Yes, save cancelled", Edit::Stored, Road::CloseButton, platform::qt::kIdYes,
         false, false},
        {"File Close, Yes", Edit::Stored, Road::FileClose, platform::qt::kIdYes, true, true},
        {"File Close, Cancel", Edit::Open, Road::FileClose, platform::qt::kIdCancel, false, false},
        {"Exit, Cancel", Edit::Stored, Road::Exit, platform::qt::kIdCancel, false, false},
        {"Exit, Yes, save cancelled", Edit::Stored, Road::Exit, platform::qt::kIdYes, false, false},
        // The last: the program ends.
        {"Exit, No", Edit::Stored, Road::Exit, platform::qt::kIdNo, false, true},
    };

    // The grid of the fixture was filled as a script fills one: it asks too; No drops it.
    size_t mark = ui.messageBoxes().size();
    QPointer<fw::ChildFrame> filled = frame->MDIGetActive();
    ui.answerMessageBox(platform::qt::kIdNo);
    filled->close();
    ASSERT_TRUE(runUntil([&] { return filled.isNull(); }, 5000));
    ASSERT_EQ(ui.messageBoxes().size(), mark + 1);

    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openGrid());
        QPointer<fw::ChildFrame> window = frame->MDIGetActive();
        const std::string title = window->GetActiveDocument()->GetTitle();
        const fs::path chosen = folder / ("grid" + std::to_string(++index) + ".csv");
        const fs::path written = folder / ("grid" + std::to_string(index) + ".Sheet 1.csv");
        if (c.edit != Edit::None) {
            ASSERT_NO_FATAL_FAILURE(typeIntoCell("hello"));
            if (c.edit != Edit::Open)
                press(Qt::Key_Return);
        }
        if (c.edit == Edit::SavedSince) {
            ui.answerFileDialog({chosen.string()});
            ASSERT_TRUE(frame->executeCommand(CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS));
            ASSERT_NE(readText(written).find("hello"), std::string::npos);
            fs::remove(written);
        }

        mark = ui.messageBoxes().size();
        const size_t dialogs = ui.fileDialogs().size();
        const bool asks = c.edit != Edit::None && c.edit != Edit::SavedSince;
        if (asks)
            ui.answerMessageBox(c.answer);
        if (c.chooseFile)
            ui.answerFileDialog({chosen.string()});
        else if (asks && c.answer == platform::qt::kIdYes)
            ui.answerFileDialog(std::nullopt);
        switch (c.road) {
        case Road::CloseButton:
            window->close();
            break;
        case Road::FileClose:
            ASSERT_NO_FATAL_FAILURE(runMenuItem(CHarluneGridView::ID_FILE_CLOSE));
            break;
        case Road::Exit:
            ASSERT_NO_FATAL_FAILURE(runMenuItem(57665));
            break;
        }
        if (c.closes) {
            EXPECT_TRUE(runUntil([&] { return window.isNull(); }, 5000));
        } else {
            QApplication::processEvents();
            ASSERT_FALSE(window.isNull());
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(frame->isVisible());
        }
        ASSERT_EQ(ui.messageBoxes().size(), mark + (asks ? 1 : 0));
        if (asks) {
            EXPECT_EQ(ui.messageBoxes().back().text, "Save changes to " + title + "?");
            EXPECT_EQ(ui.messageBoxes().back().flags & 0xF, platform::qt::kMbYesNoCancel);
        }
        const bool saveAsked = asks && c.answer == platform::qt::kIdYes;
        EXPECT_EQ(ui.fileDialogs().size(), dialogs + (saveAsked ? 1 : 0));
        EXPECT_EQ(fs::exists(written), saveAsked && c.chooseFile);
        if (fs::exists(written)) {
            EXPECT_NE(readText(written).find("hello"), std::string::npos);
        }
        if (!c.closes) {
            // It stays with its changes: asked again, No lets it go.
            ui.answerMessageBox(platform::qt::kIdNo);
            window->close();
            ASSERT_TRUE(runUntil([&] { return window.isNull(); }, 5000));
        }
    }
    EXPECT_FALSE(frame->isVisible());
}

// Every road that changes what a sheet holds leaves the window asking before it closes, and
// only those: typing, the clipboard's paste and cut by key and menu, a sort, and a script's
// writes, fills and inserted or deleted rows and columns. A sheet just opened, imported from a
// spectrum file or saved asks nothing, nor one changed only in looks or typed back to what it
// held; an open or a save takes only the sheets it reads or writes as saved.
TEST_F(GridWindowEditingTest, EveryRoadThatChangesASheetMakesTheCloseAsk)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const fs::path folder = fs::path(dir ? dir : ".") / "grid-roads";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Two columns, two rows, unsorted: column 1 "b" over "a", column 2 2 over 1.
    const fs::path sheetFile = folder / "base.csv";
    std::ofstream(sheetFile, std::ios::binary)
        << "\"\",\"A\",\"B\"\r\n\"1\",\"b\",2\r\n\"2\",\"a\",1\r\n";
    const fs::path spectrumFile = folder / "run.sample";
    std::ofstream(spectrumFile, std::ios::binary)
        << "Harlune\n>>>>>Begin Spectral Data<<<<<\n500.000000\t1.000000\n"
           ">>>>>End Spectral Data<<<<<\n";

    // A script's object of the given class on the active grid window.
    const auto script = [](const char* progId) {
        platform::automation::DispatchPtr object;
        EXPECT_EQ(platform::automation::ClassRegistry::instance().CreateInstance(progId, object),
                  platform::automation::S_OK)
            << progId;
        if (object) {
            EXPECT_TRUE(asBool(call(*object, "SetGridActive")));
        }
        return object;
    };
    const auto put = [](platform::automation::IDispatch& object, const char* name,
                        std::vector<platform::automation::Variant> args) {
        invokeMember(object, name, platform::automation::DISPATCH_PROPERTYPUT, std::move(args));
    };
    const auto type = [&](int col, long row, const char* text) {
        ASSERT_NO_FATAL_FAILURE(clickCell(col, row));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        ASSERT_NE(editor(), nullptr);
        press(Qt::Key_Return);
    };
    int saves = 0;
    const auto save = [&](unsigned command) {
        const fs::path chosen = folder / ("saved" + std::to_string(++saves) + ".csv");
        ui.answerFileDialog({chosen.string()});
        ASSERT_NO_FATAL_FAILURE(runMenuItem(command));
        EXPECT_EQ(ui.fileDialogs().back().title,
                  command == CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS ? "Save All Grid Sheets"
                                                                       : "Save Current Grid Sheet");
    };

    struct Road
    {
        const char* name;
        std::function<void()> act; // on the sheet just opened from the file, current
        bool asks;
    };
    const Road roads[] = {
        {"nothing after the open", [] {}, false},
        {"typing", [&] { type(0, 0, "x"); }, true},
        {"typing, then the same text back",
         [&] {
             type(0, 1, "z");
             type(0, 1, "a");
         },
         false},
        {"Ctrl+V",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("p"));
             ASSERT_NO_FATAL_FAILURE(clickCell(0, 0));
             press(Qt::Key_V, Qt::ControlModifier);
         },
         true},
        {"Edit > Paste",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("p"));
             ASSERT_NO_FATAL_FAILURE(clickCell(0, 0));
             ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_PASTE));
         },
         true},
        {"Ctrl+X",
         [&] {
             ASSERT_NO_FATAL_FAILURE(clickCell(0, 0));
             press(Qt::Key_X, Qt::ControlModifier);
         },
         true},
        {"Edit > Cut",
         [&] {
             ASSERT_NO_FATAL_FAILURE(clickCell(0, 0));
             ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu(CHarluneGridView::ID_EDIT_CUT));
         },
         true},
        {"sort", [&] { ASSERT_EQ(control().SortBy(0, 0), 0); }, true},
        {"script's Text",
         [&] {
             put(*script("Harlune.GridData"), "Text", {1, 1, "s"});
         },
         true},
        {"script's Value",
         [&] {
             put(*script("Harlune.GridData"), "Value", {2, 2, 7.5});
         },
         true},
        {"script's PutArrayInColumn",
         [&] {
             double values[] = {3.0, 4.0};
             EXPECT_TRUE(asBool(call(*script("Harlune.GridData"), "PutArrayInColumn",
                                     {2, 1, platform::automation::Variant::byRef(values, 2), 2})));
         },
         true},
        {"script's InsertRow",
         [&] { EXPECT_TRUE(asBool(call(*script("Harlune.GridGeneral"), "InsertRow", {1}))); },
         true},
        {"script's DeleteRow",
         [&] { EXPECT_TRUE(asBool(call(*script("Harlune.GridGeneral"), "DeleteRow", {1}))); },
         true},
        {"script's InsertColumn",
         [&] { EXPECT_TRUE(asBool(call(*script("Harlune.GridGeneral"), "InsertColumn", {1}))); },
         true},
        {"script's DeleteColumn",
         [&] { EXPECT_TRUE(asBool(call(*script("Harlune.GridGeneral"), "DeleteColumn", {1}))); },
         true},
        {"script's background colour only",
         [&] {
             put(*script("Harlune.GridFormat"), "CellBackgroundColor", {1, 1, 0x00FF00});
         },
         false},
        {"File > Open Spectrum File",
         [&] {
             ui.answerFileDialog({spectrumFile.string()});
             ASSERT_NO_FATAL_FAILURE(runMenuItem(CHarluneGridView::ID_FILE_OPEN_SPECTRUM));
             ASSERT_EQ(control().GetNumberSheets(), 3);
         },
         false},
        {"typing, then Save Current Sheet",
         [&] {
             type(0, 0, "x");
             save(CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET);
         },
         false},
        {"typing, then Save All Sheets",
         [&] {
             type(0, 0, "x");
             save(CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS);
         },
         false},
        {"typing, then another file opened",
         [&] {
             type(0, 0, "x");
             ui.answerFileDialog({sheetFile.string()});
             ASSERT_NO_FATAL_FAILURE(runMenuItem(CHarluneGridView::ID_FILE_OPEN_CSV));
             ASSERT_EQ(control().GetNumberSheets(), 3);
         },
         true},
        {"typing, then another sheet saved",
         [&] {
             type(0, 0, "x");
             ASSERT_TRUE(grid->core().SetActiveSheet(1));
             save(CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET);
         },
         true},
    };

    // Whatever asks is answered No, so that every window closes.
    ui.setMessageBoxHandler([](const auto&) { return platform::qt::kIdNo; });
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(openGrid());
        QPointer<fw::ChildFrame> window = frame->MDIGetActive();
        const std::string title = window->GetActiveDocument()->GetTitle();
        ui.answerFileDialog({sheetFile.string()});
        ASSERT_NO_FATAL_FAILURE(runMenuItem(CHarluneGridView::ID_FILE_OPEN_CSV));
        ASSERT_EQ(control().GetNumberSheets(), 2);
        ASSERT_EQ(control().GetCurrentSheet(), 1);
        ASSERT_EQ(control().QuickGetText(0, 0), "b");
        cells->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == cells; }, 5000));

        ASSERT_NO_FATAL_FAILURE(road.act());

        const size_t boxes = ui.messageBoxes().size();
        window->close();
        ASSERT_TRUE(runUntil([&] { return window.isNull(); }, 5000));
        ASSERT_EQ(ui.messageBoxes().size(), boxes + (road.asks ? 1 : 0));
        if (road.asks) {
            EXPECT_EQ(ui.messageBoxes().back().text, "Save changes to " + title + "?");
        }
    }
}

} // namespace
