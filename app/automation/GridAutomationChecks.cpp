// The grid automation classes' checks on the target view's sheet. They read the grid control,
// so they live in app_grid with it, apart from the window members that app_core's selectors use.
#include "app/automation/GridAutomationObject.h"
#include "app/windows/HarluneGridView.h"
#include "gridctrl/model/GridControl.h"
#include "platform/automation/FailureReports.h"

namespace {

// Prefixes the reason with "Nothing was done: " and returns refuse's answer, which each check
// passes on as its own result.
bool gridRefuse(const std::string& why)
{
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// Gives "first to last", or "none" for an empty range. For example, a sheet with 0 columns and a
// first of 1 prints "none".
std::string gridRange(long first, long last)
{
    return last < first ? std::string("none")
                        : std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

bool GridAutomationObject::hasColumn(CHarluneGridView& view, int32_t col, bool heading)
{
    // With heading, column 0 is accepted: 5 columns allows 0 to 5, and without heading only 1 to
    // 5.
    const long first = heading ? 0 : 1;
    const long last = view.grid().GetNumberCols();
    if (col >= first && col <= last)
        return true;
    return gridRefuse("the sheet's columns are " + gridRange(first, last) + ", not " +
                      std::to_string(col) + ".");
}

bool GridAutomationObject::hasRow(CHarluneGridView& view, int32_t row, bool heading)
{
    const long first = heading ? 0 : 1;
    const long last = view.grid().GetNumberRows();
    if (row >= first && row <= last)
        return true;
    return gridRefuse("the sheet's rows are " + gridRange(first, last) + ", not " +
                      std::to_string(row) + ".");
}

bool GridAutomationObject::hasCell(CHarluneGridView& view, int32_t col, int32_t row)
{
    // The column is checked first, so when both are out of range only the column is reported.
    return hasColumn(view, col) && hasRow(view, row);
}

bool GridAutomationObject::hasSheet(CHarluneGridView& view, int32_t sheet)
{
    // Sheets are counted from 1, with no heading sheet.
    const int sheets = view.grid().GetNumberSheets();
    if (sheet >= 1 && sheet <= sheets)
        return true;
    return gridRefuse("the grid's sheets are " + gridRange(1, sheets) + ", not " +
                      std::to_string(sheet) + ".");
}

bool GridAutomationObject::hasColumns(CHarluneGridView& view, int32_t first, int32_t count)
{
    // A count of 0 or less passes without reading the grid.
    if (count <= 0)
        return true;
    const long last = view.grid().GetNumberCols();
    // The sum is taken in 64 bits so a first near INT32_MAX cannot overflow. For example, first 4
    // with count 3 needs at least 6 columns.
    if (first >= 1 && int64_t{first} + count - 1 <= last)
        return true;
    return gridRefuse("the sheet's columns are " + gridRange(1, last) + ", and " +
                      std::to_string(count) + " from " + std::to_string(first) +
                      " are not all among them.");
}

bool GridAutomationObject::hasRows(CHarluneGridView& view, int32_t first, int32_t count)
{
    if (count <= 0)
        return true;
    const long last = view.grid().GetNumberRows();
    if (first >= 1 && int64_t{first} + count - 1 <= last)
        return true;
    return gridRefuse("the sheet's rows are " + gridRange(1, last) + ", and " +
                      std::to_string(count) + " from " + std::to_string(first) +
                      " are not all among them.");
}

bool GridAutomationObject::shortArray(int32_t count)
{
    return gridRefuse("the array holds fewer than " + std::to_string(count) + " values.");
}

bool GridAutomationObject::notFinite()
{
    return gridRefuse("the array holds a value that is not a number.");
}

bool GridAutomationObject::done(bool result, const std::string& whyNot)
{
    // A true result passes unchanged; only a false one records whyNot.
    return result || gridRefuse(whyNot);
}
