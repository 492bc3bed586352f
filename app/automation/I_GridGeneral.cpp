/*
 * Exposes grid-window commands to scripts through a dispatch table: CreateGrid opens a new grid
 * window, and every other method acts on the grid view the object targets. Each of those methods
 * runs its body through onView with false as the result when no view is reached. Inside the body,
 * a has… check on the view comes first, and the control's own call runs only when that check
 * passes. done then pairs the control's result with a text naming what did not happen.
 */
#include "app/automation/I_GridGeneral.h"

#include "app/windows/HarluneGridView.h"
#include "gridctrl/model/GridControl.h"
#include "platform/automation/FailureReports.h"

#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGridView;

// Scripts reach the members only through this table, so a method missing here cannot be called by
// name.
const DispatchTable& I_GridGeneral::table()
{
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe; every later call returns the same table.
    static const DispatchTable t = [] {
        using C = I_GridGeneral;
        DispatchBinder<C> b;
        // The shared window members go in first, and the grid commands follow them.
        addWindowMembers(b);
        // Each name list gives the script's argument names, in the order of the C++ parameters.
        b.method("CreateGrid", &C::CreateGrid, {"col", "row", "sheet", "name"})
            .method("DeleteRow", &C::DeleteRow, {"row"})
            .method("DeleteColumn", &C::DeleteColumn, {"col"})
            .method("DeleteSheet", &C::DeleteSheet, {"sheet"})
            .method("InsertRow", &C::InsertRow, {"after"})
            .method("InsertColumn", &C::InsertColumn, {"after"})
            .method("SetActiveSheet", &C::SetActiveSheet, {"sheet"})
            .method("SetActiveCell", &C::SetActiveCell, {"col", "row"})
            .method("RenameColumn", &C::RenameColumn, {"col", "name"})
            .method("RenameRow", &C::RenameRow, {"row", "name"})
            .method("RenameSheet", &C::RenameSheet, {"sheet", "name"})
            .method("InsertSheet", &C::InsertSheet, {"col", "row", "name"});
        return b.table();
    }();
    return t;
}

// Opens the window through the application (which asks the script's VerifyMenu first); the
// object keeps the window it targeted. Sizes the grid would refuse open no window.
bool I_GridGeneral::CreateGrid(int32_t col, int32_t row, int32_t sheet, const std::string& name)
{
    using gridctrl::model::CGridControl;
    // Refuses before any window exists. For example, CreateGrid(3, 10, 0, "x") fails because sheet
    // is below 1, and col 5000 fails if it passes kMaxCols. A row count of INT32_MAX is also
    // refused, while any other non-negative row count passes.
    if (col < 0 || col > CGridControl::kMaxCols || row < 0 || row == INT32_MAX || sheet < 1 ||
        sheet > CGridControl::kMaxSheets)
        return platform::automation::FailureReports::refuse(
            "No grid window was made: a grid has 0 to " + std::to_string(CGridControl::kMaxCols) +
            " columns, 0 or more rows and 1 to " + std::to_string(CGridControl::kMaxSheets) +
            " sheets, not " + std::to_string(col) + " columns, " + std::to_string(row) +
            " rows and " + std::to_string(sheet) + " sheets.");
    // The frame is looked up before the window is made, so the lambda below holds a reference to
    // it.
    AutomationFrame& frame = requireAutomationFrame();
    // newWindowMade is given the grid label and the frame's factory call; the bool it returns is
    // CreateGrid's result.
    return newWindowMade("grid", [&] { return frame.newGridWindow(col, row, sheet, name); });
}

bool I_GridGeneral::DeleteRow(int32_t row)
{
    // false is what the script gets when no target view is reached.
    return onView(false, [&](View& v) {
        return hasRow(v, row) &&
               done(v.DeleteRow(row), "the grid kept row " + std::to_string(row) + ".");
    });
}

bool I_GridGeneral::DeleteColumn(int32_t col)
{
    return onView(false, [&](View& v) {
        return hasColumn(v, col) &&
               done(v.DeleteColumn(col), "the grid kept column " + std::to_string(col) + ".");
    });
}

bool I_GridGeneral::DeleteSheet(int32_t sheet)
{
    return onView(false, [&](View& v) {
        return hasSheet(v, sheet) &&
               done(v.DeleteSheet(sheet), "the grid kept sheet " + std::to_string(sheet) + ".");
    });
}

// `after` goes to the control unchanged: the new line follows the 1-based line `after` (0:
// first).
bool I_GridGeneral::InsertRow(int32_t after)
{
    return onView(false, [&](View& v) {
        return hasRow(v, after, true) && done(v.InsertRow(after), "the grid takes no more rows.");
    });
}

bool I_GridGeneral::InsertColumn(int32_t after)
{
    return onView(false, [&](View& v) {
        return hasColumn(v, after, true) &&
               done(v.InsertColumn(after), "the grid takes no more columns.");
    });
}

bool I_GridGeneral::SetActiveSheet(int32_t sheet)
{
    return onView(false, [&](View& v) {
        return hasSheet(v, sheet) && done(v.SetActiveSheet(sheet), "the grid did not show sheet " +
                                                                       std::to_string(sheet) + ".");
    });
}

bool I_GridGeneral::SetActiveCell(int32_t col, int32_t row)
{
    return onView(false, [&](View& v) {
        return hasCell(v, col, row) &&
               done(v.SetActiveCell(col, row), "the grid did not move to the cell.");
    });
}

// Column and row 0 name the heading corner.
bool I_GridGeneral::RenameColumn(int32_t col, const std::string& name)
{
    return onView(false, [&](View& v) {
        return hasColumn(v, col, true) &&
               done(v.RenameColumn(col, name), "the column's heading was not changed.");
    });
}

bool I_GridGeneral::RenameRow(int32_t row, const std::string& name)
{
    return onView(false, [&](View& v) {
        return hasRow(v, row, true) &&
               done(v.RenameRow(row, name), "the row's heading was not changed.");
    });
}

bool I_GridGeneral::RenameSheet(int32_t sheet, const std::string& name)
{
    return onView(false, [&](View& v) {
        return hasSheet(v, sheet) &&
               done(v.RenameSheet(sheet, name), "the sheet's tab was not renamed.");
    });
}

bool I_GridGeneral::InsertSheet(int32_t col, int32_t row, const std::string& name)
{
    return onView(false, [&](View& v) {
        // Nothing is checked beforehand: the control alone decides whether the sheet fits, and the
        // text quotes the grid's limits when it refuses.
        return done(v.InsertSheet(col, row, name.c_str()),
                    "no sheet of " + std::to_string(col) + " columns and " + std::to_string(row) +
                        " rows was added (a grid holds " +
                        std::to_string(gridctrl::model::CGridControl::kMaxSheets) +
                        " sheets at most, of 0 to " +
                        std::to_string(gridctrl::model::CGridControl::kMaxCols) + " columns).");
    });
}
