/*
 * Lets scripts move blocks of numbers between script arrays and a grid column or row, and read or
 * write single cells through the indexed Value and Text properties. The array methods check in a
 * fixed order: the count against the array through elements, then the line and span through the
 * grid checks, then finiteness for writes only. Only after that is the view called, with its
 * answer passed to done. The indexed accessors vet col and row with numbered, and their setters
 * drop the outcome because they return nothing.
 */
#include "app/automation/I_GridData.h"

#include "app/windows/HarluneGridView.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGridView;

const DispatchTable& I_GridData::table()
{
    static const DispatchTable t = [] {
        using C = I_GridData;
        DispatchBinder<C> b;
        addWindowMembers(b);
        // arraySize is given numelements, the parameter that follows the array in each of the four
        // array methods bound after it.
        b.arraySize("numelements")
            .method("PutArrayInColumn", &C::PutArrayInColumn,
                    {"col", "startrow", "array", "numelements"})
            .method("GetArrayFromColumn", &C::GetArrayFromColumn,
                    {"col", "startrow", "array", "numelements"})
            .method("GetArrayFromRow", &C::GetArrayFromRow,
                    {"row", "startcol", "array", "numelements"})
            .method("PutArrayInRow", &C::PutArrayInRow,
                    {"row", "startcol", "dataarray", "numelements"})
            .indexedProperty("Value", &C::GetValue, &C::SetValue, {"col", "row"})
            .indexedProperty("Text", &C::GetText, &C::SetText, {"col", "row"});
        return b.table();
    }();
    return t;
}

// Each array member refuses, before the view is called and with the reason, a count beyond
// the script's array, a line or a start outside the current sheet, cells that run past its end
// and (puts) a number that is not finite: nothing is read or written then.

bool I_GridData::PutArrayInColumn(int32_t col, int32_t startrow, DoubleArray array,
                                  int32_t numelements)
{
    return onView(false, [&](View& v) {
        // Stays null unless elements accepts the count, so the view only ever receives a pointer
        // that elements filled in.
        double* values = nullptr;
        if (!elements(array, numelements, values))
            return shortArray(numelements);
        // hasRows takes the count as well as the start, so five values starting at the sheet's
        // last row are refused even though that starting row exists.
        if (!hasColumn(v, col) || !hasRows(v, startrow, numelements))
            return false;
        // Finiteness is checked after the bounds, so a bad column or span is reported ahead of a
        // NaN or infinity in the data.
        if (!finite(values, numelements))
            return notFinite();
        return done(v.PutArrayInColumn(col, startrow, values, numelements),
                    "the cells were not written.");
    });
}

bool I_GridData::GetArrayFromColumn(int32_t col, int32_t startrow, DoubleArray array,
                                    int32_t numelements)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        if (!elements(array, numelements, values))
            return shortArray(numelements);
        if (!hasColumn(v, col) || !hasRows(v, startrow, numelements))
            return false;
        // A read fills values instead of taking numbers from it, so no finiteness check applies.
        return done(v.GetArrayFromColumn(col, startrow, values, numelements),
                    "the cells were not read.");
    });
}

bool I_GridData::GetArrayFromRow(int32_t row, int32_t startcol, DoubleArray array,
                                 int32_t numelements)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        if (!elements(array, numelements, values))
            return shortArray(numelements);
        // For rows the roles swap: the row itself must exist, and the span runs across columns
        // from startcol.
        if (!hasRow(v, row) || !hasColumns(v, startcol, numelements))
            return false;
        return done(v.GetArrayFromRow(row, startcol, values, numelements),
                    "the cells were not read.");
    });
}

bool I_GridData::PutArrayInRow(int32_t row, int32_t startcol, DoubleArray array,
                               int32_t numelements)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        if (!elements(array, numelements, values))
            return shortArray(numelements);
        if (!hasRow(v, row) || !hasColumns(v, startcol, numelements))
            return false;
        if (!finite(values, numelements))
            return notFinite();
        return done(v.PutArrayInRow(row, startcol, values, numelements),
                    "the cells were not written.");
    });
}

double I_GridData::GetValue(int32_t col, int32_t row)
{
    return onView(0.0, [&](View& v) {
        // When numbered refuses the pair, 0.0 is returned without asking the view, the same value
        // onView is given as its fallback.
        return numbered({col, row}) ? v.GetCellValue(col, row) : 0.0;
    });
}

void I_GridData::SetValue(int32_t col, int32_t row, double value)
{
    onView(false, [&](View& v) {
        // A NaN or infinity is dropped here without a report, and the result of the whole chain is
        // discarded because the setter returns nothing.
        return numbered({col, row}) && std::isfinite(value) && v.SetCellValue(col, row, value);
    });
}

// The view cuts a text longer than the buffer on a character boundary.
std::string I_GridData::GetText(int32_t col, int32_t row)
{
    return onView(std::string(), [&](View& v) {
        // Zero-filled so the buffer ends in a NUL even where the view writes nothing; sizeof
        // buffer passes the full View::kTextBufferSize bytes.
        char buffer[View::kTextBufferSize] = {};
        if (!numbered({col, row}) || !v.GetCellText(col, row, buffer, sizeof buffer))
            return std::string();
        // std::string(buffer) copies up to the first NUL byte.
        return std::string(buffer);
    });
}

void I_GridData::SetText(int32_t col, int32_t row, const std::string& text)
{
    // As in SetValue, a refused number or a refusal by the view leaves no trace for the caller.
    onView(false, [&](View& v) { return numbered({col, row}) && v.SetCellText(col, row, text); });
}
