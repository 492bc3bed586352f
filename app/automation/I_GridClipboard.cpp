/*
 * Lets scripts copy cells, ranges, columns, rows, the selection or the current sheet to the
 * clipboard, and paste into a cell or into the selection. Each method runs against the grid view
 * through onView and checks its numbers with hasCell, hasColumn, hasRow or hasSheet before the
 * view is asked. It then hands the view's answer to done, together with the reason for a refusal.
 * Because the checks are joined by a short-circuiting &&, a failed check ends the call before the
 * clipboard or the grid is touched.
 */
#include "app/automation/I_GridClipboard.h"

#include "app/windows/HarluneGridView.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGridView;

const DispatchTable& I_GridClipboard::table()
{
    static const DispatchTable t = [] {
        using C = I_GridClipboard;
        DispatchBinder<C> b;
        addWindowMembers(b);
        // PasteSelection is bound without argument names because it takes none.
        b.method("CopyCell", &C::CopyCell, {"col", "row", "cut"})
            .method("CopyRange", &C::CopyRange, {"startcol", "startrow", "endcol", "endrow", "cut"})
            .method("CopySelection", &C::CopySelection, {"cut"})
            .method("CopyColumn", &C::CopyColumn, {"col", "cut"})
            .method("CopyRow", &C::CopyRow, {"row", "cut"})
            .method("CopySheet", &C::CopySheet, {"sheet", "cut"})
            .method("Paste", &C::Paste, {"col", "row"})
            .method("PasteSelection", &C::PasteSelection);
        return b.table();
    }();
    return t;
}

bool I_GridClipboard::CopyCell(int32_t col, int32_t row, bool cut)
{
    return onView(false, [&](View& v) {
        return hasCell(v, col, row) &&
               done(v.CopyCell(col, row, cut), "the clipboard did not take the cell.");
    });
}

bool I_GridClipboard::CopyRange(int32_t startcol, int32_t startrow, int32_t endcol, int32_t endrow,
                                bool cut)
{
    return onView(false, [&](View& v) {
        // Both corners are checked, the start first, and are passed to the view as given.
        return hasCell(v, startcol, startrow) && hasCell(v, endcol, endrow) &&
               done(v.CopyRange(startcol, startrow, endcol, endrow, cut),
                    "the clipboard did not take the cells.");
    });
}

bool I_GridClipboard::CopySelection(bool cut)
{
    return onView(false, [&](View& v) {
        // There are no numbers to check here, so the view's answer alone decides, and a refusal is
        // reported as an empty selection.
        return done(v.CopySelection(cut), "no cell of the sheet is selected.");
    });
}

// The column or row the argument names is copied (the current cell stays where it was).
bool I_GridClipboard::CopyColumn(int32_t col, bool cut)
{
    return onView(false, [&](View& v) {
        return hasColumn(v, col) &&
               done(v.CopyColumn(col, cut), "the clipboard did not take the column.");
    });
}

bool I_GridClipboard::CopyRow(int32_t row, bool cut)
{
    return onView(false, [&](View& v) {
        return hasRow(v, row) && done(v.CopyRow(row, cut), "the clipboard did not take the row.");
    });
}

// Only the current sheet can be copied: another sheet's number answers FALSE.
bool I_GridClipboard::CopySheet(int32_t sheet, bool cut)
{
    return onView(false, [&](View& v) {
        if (!hasSheet(v, sheet))
            return false;
        // GetCurrentSheet counts from 0, while the script's sheet argument counts from 1, so a
        // current sheet at index 0 is matched against sheet 1.
        const int current = v.grid().GetCurrentSheet() + 1;
        if (sheet != current)
            return done(false,
                        "only the current sheet, " + std::to_string(current) + ", can be copied.");
        return done(v.CopySheet(sheet, cut), "the clipboard did not take the sheet.");
    });
}

bool I_GridClipboard::Paste(int32_t col, int32_t row)
{
    return onView(false, [&](View& v) {
        // Only the target cell is checked; how far the pasted text reaches is left to the view.
        return hasCell(v, col, row) &&
               done(v.Paste(col, row), "the clipboard holds no text to paste.");
    });
}

bool I_GridClipboard::PasteSelection()
{
    return onView(false, [&](View& v) {
        return done(v.PasteSelection(), "the clipboard holds no text to paste.");
    });
}
