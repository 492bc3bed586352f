/*
 * Lets scripts format the grid through heading properties, font registration, sheet-wide setters,
 * methods for single cells, columns and rows, and indexed properties for cell and column
 * formatting. Each accessor and method runs against the grid view through onView with a fallback
 * result. Methods check their positions with hasCell, hasColumn or hasRow and pass the view's
 * answer and a reason to done. Indexed accessors vet their numbers with numbered, and their
 * setters drop the outcome. Fonts are applied by index: RegisterFont returns the index that the
 * font-setting methods take, so a font is registered before it is used.
 */
#include "app/automation/I_GridFormat.h"

#include "app/windows/HarluneGridView.h"

#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGridView;

namespace {

// The most decimals a number shows: the spectrum data files write no more either.
constexpr int kMaxPrecision = 30;

// The shared reason for the sheet-wide setters whose only check is the view's own answer.
constexpr const char* kSheetUnchanged = "the sheet's cells were not changed.";

} // namespace

const DispatchTable& I_GridFormat::table()
{
    static const DispatchTable t = [] {
        using C = I_GridFormat;
        DispatchBinder<C> b;
        // Heading properties are plain properties, so scripts read and set them without a column
        // or row index.
        b.property("HeadingAlignment", &C::GetHeadingAlignment, &C::SetHeadingAlignment);
        b.property("HeadingFormat", &C::GetHeadingFormat, &C::SetHeadingFormat);
        b.property("HeadingBackgroundColor", &C::GetHeadingBackgroundColor,
                   &C::SetHeadingBackgroundColor);
        b.property("HeadingTextColor", &C::GetHeadingTextColor, &C::SetHeadingTextColor);
        b.property("TopHeadingHeight", &C::GetTopHeadingHeight, &C::SetTopHeadingHeight);
        b.property("SideHeadingWidth", &C::GetSideHeadingWidth, &C::SetSideHeadingWidth);
        addWindowMembers(b);
        b.method("RegisterFont", &C::RegisterFont, {"fontname", "size", "weight"});
        b.method("SetCellFont", &C::SetCellFont, {"col", "row", "fontindex"});
        b.method("SetColumnFont", &C::SetColumnFont, {"col", "fontindex"});
        b.method("SetHeadingFont", &C::SetHeadingFont, {"fontindex"});
        b.method("AutosizeColumn", &C::AutosizeColumn, {"startcol", "endcol", "rows", "type"});
        b.method("SetSheetPrecision", &C::SetSheetPrecision, {"Precision"});
        b.method("SetSheetFont", &C::SetSheetFont, {"fontindex"});
        b.method("SetSheetFormat", &C::SetSheetFormat, {"format"});
        b.method("SetSheetBackgroundColor", &C::SetSheetBackgroundColor, {"color"});
        b.method("SetSheetTextColor", &C::SetSheetTextColor, {"color"});
        b.method("SetSheetAlignment", &C::SetSheetAlignment, {"alignment"});
        b.method("SetSheetExponentialFormat", &C::SetSheetExponentialFormat, {"On"});
        b.method("SetSheetReadOnly", &C::SetSheetReadOnly, {"On"});
        b.method("SetSheetBorderColor", &C::SetSheetBorderColor, {"color"});
        b.method("SetSheetBorder", &C::SetSheetBorder, {"border"});
        b.method("SetCellBorderColor", &C::SetCellBorderColor, {"col", "row", "color"});
        b.method("SetColumnBorderColor", &C::SetColumnBorderColor, {"col", "color"});
        b.method("SetSheetBorderSizeAndColor", &C::SetSheetBorderSizeAndColor, {"border", "color"});
        b.method("SetRowHeight", &C::SetRowHeight, {"row", "height"});
        b.method("SetColumnWidth", &C::SetColumnWidth, {"col", "width"});
        b.method("SetUniformRowHeight", &C::SetUniformRowHeight, {"On"});
        // Cell properties are indexed by col and row, column properties by col alone.
        b.indexedProperty("CellFormat", &C::GetCellFormat, &C::SetCellFormat, {"col", "row"});
        b.indexedProperty("ColumnFormat", &C::GetColumnFormat, &C::SetColumnFormat, {"col"});
        b.indexedProperty("CellBackgroundColor", &C::GetCellBackgroundColor,
                          &C::SetCellBackgroundColor, {"col", "row"});
        b.indexedProperty("ColumnBackgroundColor", &C::GetColumnBackgroundColor,
                          &C::SetColumnBackgroundColor, {"col"});
        b.indexedProperty("CellAlignment", &C::GetCellAlignment, &C::SetCellAlignment,
                          {"col", "row"});
        b.indexedProperty("ColumnAlignment", &C::GetColumnAlignment, &C::SetColumnAlignment,
                          {"col"});
        b.indexedProperty("CellPrecision", &C::GetCellPrecision, &C::SetCellPrecision,
                          {"col", "row"});
        b.indexedProperty("ColumnPrecision", &C::GetColumnPrecision, &C::SetColumnPrecision,
                          {"col"});
        b.indexedProperty("CellExponentialFormat", &C::GetCellExponentialFormat,
                          &C::SetCellExponentialFormat, {"col", "row"});
        b.indexedProperty("ColumnExponentialFormat", &C::GetColumnExponentialFormat,
                          &C::SetColumnExponentialFormat, {"col"});
        b.indexedProperty("CellReadOnly", &C::GetCellReadOnly, &C::SetCellReadOnly, {"col", "row"});
        b.indexedProperty("ColumnReadOnly", &C::GetColumnReadOnly, &C::SetColumnReadOnly, {"col"});
        b.indexedProperty("CellTextColor", &C::GetCellTextColor, &C::SetCellTextColor,
                          {"col", "row"});
        b.indexedProperty("ColumnTextColor", &C::GetColumnTextColor, &C::SetColumnTextColor,
                          {"col"});
        b.indexedProperty("CellBorder", &C::GetCellBorder, &C::SetCellBorder, {"col", "row"});
        b.indexedProperty("ColumnBorder", &C::GetColumnBorder, &C::SetColumnBorder, {"col"});
        return b.table();
    }();
    return t;
}

int16_t I_GridFormat::GetHeadingAlignment()
{
    // The view's value is narrowed to int16_t for the script; 0 is the fallback handed to onView.
    return onView(int16_t{0},
                  [](View& v) { return static_cast<int16_t>(v.GetHeadingAlignment()); });
}

void I_GridFormat::SetHeadingAlignment(int16_t value)
{
    // Heading setters make no checks of their own and drop the view's answer, since a property
    // setter returns nothing.
    onView(false, [&](View& v) { return v.SetHeadingAlignment(value); });
}

int16_t I_GridFormat::GetHeadingFormat()
{
    return onView(int16_t{0}, [](View& v) { return static_cast<int16_t>(v.GetHeadingFormat()); });
}

void I_GridFormat::SetHeadingFormat(int16_t value)
{
    onView(false, [&](View& v) { return v.SetHeadingFormat(value); });
}

int32_t I_GridFormat::GetHeadingBackgroundColor()
{
    // Colours travel as int32_t, cast from whatever type the view returns.
    return onView(int32_t{0},
                  [](View& v) { return static_cast<int32_t>(v.GetHeadingBackgroundColor()); });
}

void I_GridFormat::SetHeadingBackgroundColor(int32_t value)
{
    onView(false, [&](View& v) { return v.SetHeadingBackgroundColor(value); });
}

int32_t I_GridFormat::GetHeadingTextColor()
{
    return onView(int32_t{0},
                  [](View& v) { return static_cast<int32_t>(v.GetHeadingTextColor()); });
}

void I_GridFormat::SetHeadingTextColor(int32_t value)
{
    onView(false, [&](View& v) { return v.SetHeadingTextColor(value); });
}

int32_t I_GridFormat::GetTopHeadingHeight()
{
    // Heading height and width reach the view unchecked, so any limit on them is the view's.
    return onView(int32_t{0},
                  [](View& v) { return static_cast<int32_t>(v.GetTopHeadingHeight()); });
}

void I_GridFormat::SetTopHeadingHeight(int32_t value)
{
    onView(false, [&](View& v) { return v.SetTopHeadingHeight(value); });
}

int32_t I_GridFormat::GetSideHeadingWidth()
{
    return onView(int32_t{0},
                  [](View& v) { return static_cast<int32_t>(v.GetSideHeadingWidth()); });
}

void I_GridFormat::SetSideHeadingWidth(int32_t value)
{
    onView(false, [&](View& v) { return v.SetSideHeadingWidth(value); });
}

// The control's index of the font, or -1 when it refused it (0 without a grid window).
int32_t I_GridFormat::RegisterFont(const std::string& fontname, int16_t size, int16_t weight)
{
    return onView(int32_t{0}, [&](View& v) {
        // The view's index is only narrowed to int32_t; scripts pass it back as the fontindex of
        // the font-setting methods.
        return static_cast<int32_t>(v.RegisterFont(fontname, size, weight));
    });
}

bool I_GridFormat::SetCellFont(int32_t col, int32_t row, int32_t fontindex)
{
    return onView(false, [&](View& v) {
        // The cell is checked with hasCell, but the font index is judged only by the view, whose
        // refusal is reported as, for example, "no font was registered under the index 7.".
        return hasCell(v, col, row) &&
               done(v.SetCellFont(col, row, fontindex),
                    "no font was registered under the index " + std::to_string(fontindex) + ".");
    });
}

bool I_GridFormat::SetColumnFont(int32_t col, int32_t fontindex)
{
    return onView(false, [&](View& v) {
        // Column and row checks in this file call hasColumn or hasRow with true as the last
        // argument, unlike the hasCell call above.
        return hasColumn(v, col, true) &&
               done(v.SetColumnFont(col, fontindex),
                    "no font was registered under the index " + std::to_string(fontindex) + ".");
    });
}

bool I_GridFormat::SetHeadingFont(int32_t fontindex)
{
    return onView(false, [&](View& v) {
        // The heading has no position to check, so the view's answer alone decides.
        return done(v.SetHeadingFont(fontindex),
                    "no font was registered under the index " + std::to_string(fontindex) + ".");
    });
}

bool I_GridFormat::AutosizeColumn(int32_t startcol, int32_t endcol, int32_t rows, int16_t type)
{
    return onView(false, [&](View& v) {
        // Both ends of the column span are checked, while rows and type go to the view unchecked.
        return hasColumn(v, startcol, true) && hasColumn(v, endcol, true) &&
               done(v.AutosizeColumn(startcol, endcol, rows, type),
                    "the grid did not fit the columns.");
    });
}

// Numbers show 0 to kMaxPrecision decimals, as the data files write them.
bool I_GridFormat::SetSheetPrecision(int16_t Precision)
{
    return onView(false, [&](View& v) {
        // The range is checked before the view is asked, so Precision 31 is refused with "a
        // precision is 0 to 30 decimals, not 31." and nothing changes.
        if (Precision < 0 || Precision > kMaxPrecision)
            return done(false, "a precision is 0 to " + std::to_string(kMaxPrecision) +
                                   " decimals, not " + std::to_string(Precision) + ".");
        return done(v.SetSheetPrecision(Precision), "the sheet's cells were not changed.");
    });
}

bool I_GridFormat::SetSheetFont(int32_t fontindex)
{
    return onView(false, [&](View& v) {
        // Like the other font setters, a refusal by the view is put down to an unregistered index.
        return done(v.SetSheetFont(fontindex),
                    "no font was registered under the index " + std::to_string(fontindex) + ".");
    });
}

bool I_GridFormat::SetSheetFormat(int16_t format)
{
    // The sheet-wide setters from here on pass their argument straight to the view and report
    // kSheetUnchanged when it refuses.
    return onView(false, [&](View& v) { return done(v.SetSheetFormat(format), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetBackgroundColor(int32_t color)
{
    return onView(false,
                  [&](View& v) { return done(v.SetSheetBackgroundColor(color), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetTextColor(int32_t color)
{
    return onView(false,
                  [&](View& v) { return done(v.SetSheetTextColor(color), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetAlignment(int16_t alignment)
{
    return onView(false,
                  [&](View& v) { return done(v.SetSheetAlignment(alignment), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetExponentialFormat(bool On)
{
    return onView(false,
                  [&](View& v) { return done(v.SetSheetExponentialFormat(On), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetReadOnly(bool On)
{
    return onView(false, [&](View& v) { return done(v.SetSheetReadOnly(On), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetBorderColor(int32_t color)
{
    // The border colour alone changes here; SetSheetBorderSizeAndColor below sets size and colour
    // in one view call.
    return onView(false,
                  [&](View& v) { return done(v.SetSheetBorderColor(color), kSheetUnchanged); });
}

bool I_GridFormat::SetSheetBorder(int16_t border)
{
    return onView(false, [&](View& v) { return done(v.SetSheetBorder(border), kSheetUnchanged); });
}

bool I_GridFormat::SetCellBorderColor(int32_t col, int32_t row, int32_t color)
{
    return onView(false, [&](View& v) {
        // A cell is checked here as a column and a row separately, not with hasCell.
        return hasColumn(v, col, true) && hasRow(v, row, true) &&
               done(v.SetCellBorderColor(col, row, color), "the cell was not changed.");
    });
}

bool I_GridFormat::SetColumnBorderColor(int32_t col, int32_t color)
{
    return onView(false, [&](View& v) {
        // The refusal names the column as a whole, since every cell of it is meant.
        return hasColumn(v, col, true) &&
               done(v.SetColumnBorderColor(col, color), "the column was not changed.");
    });
}

bool I_GridFormat::SetSheetBorderSizeAndColor(int16_t border, int32_t color)
{
    return onView(false, [&](View& v) {
        return done(v.SetSheetBorderSizeAndColor(border, color), kSheetUnchanged);
    });
}

bool I_GridFormat::SetRowHeight(int32_t row, int32_t height)
{
    return onView(false, [&](View& v) {
        // The refusal names the height, so a height of 0 that the view rejects is reported as "a
        // row is not 0 pixels high.".
        return hasRow(v, row, true) &&
               done(v.SetRowHeight(row, height),
                    "a row is not " + std::to_string(height) + " pixels high.");
    });
}

bool I_GridFormat::SetColumnWidth(int32_t col, int32_t width)
{
    return onView(false, [&](View& v) {
        // Likewise for widths: a refused width of 5 reads "a column is not 5 pixels wide.".
        return hasColumn(v, col, true) &&
               done(v.SetColumnWidth(col, width),
                    "a column is not " + std::to_string(width) + " pixels wide.");
    });
}

bool I_GridFormat::SetUniformRowHeight(bool On)
{
    // The flag reaches the view as 1 or 0.
    return onView(
        false, [&](View& v) { return done(v.SetUniformRowHeight(On ? 1 : 0), kSheetUnchanged); });
}

int16_t I_GridFormat::GetCellFormat(int32_t col, int32_t row)
{
    return onView(int16_t{0}, [&](View& v) {
        // The indexed accessors from here on check their numbers with numbered only; when it
        // refuses, the getter answers 0 without calling the view.
        return numbered({col, row}) ? static_cast<int16_t>(v.GetCellFormat(col, row)) : int16_t{0};
    });
}

void I_GridFormat::SetCellFormat(int32_t col, int32_t row, int16_t value)
{
    onView(false, [&](View& v) {
        // A refused number or a refusal by the view goes unreported, because the setter returns
        // nothing.
        return numbered({col, row}) && v.SetCellFormat(col, row, value);
    });
}

int16_t I_GridFormat::GetColumnFormat(int32_t col)
{
    return onView(int16_t{0}, [&](View& v) {
        // Column accessors hand numbered a single number.
        return numbered({col}) ? static_cast<int16_t>(v.GetColumnFormat(col)) : int16_t{0};
    });
}

void I_GridFormat::SetColumnFormat(int32_t col, int16_t value)
{
    // Same flow as SetCellFormat, with the column alone vetted.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnFormat(col, value); });
}

int32_t I_GridFormat::GetCellBackgroundColor(int32_t col, int32_t row)
{
    return onView(int32_t{0}, [&](View& v) {
        // A refused pair also reads as 0, so the script cannot tell it from a colour value of 0.
        return numbered({col, row}) ? static_cast<int32_t>(v.GetCellBackgroundColor(col, row))
                                    : int32_t{0};
    });
}

void I_GridFormat::SetCellBackgroundColor(int32_t col, int32_t row, int32_t value)
{
    onView(false, [&](View& v) {
        // The colour is passed to the view without any check of its value.
        return numbered({col, row}) && v.SetCellBackgroundColor(col, row, value);
    });
}

int32_t I_GridFormat::GetColumnBackgroundColor(int32_t col)
{
    return onView(int32_t{0}, [&](View& v) {
        // Column colours fall back to 0 in the same way as cell colours.
        return numbered({col}) ? static_cast<int32_t>(v.GetColumnBackgroundColor(col)) : int32_t{0};
    });
}

void I_GridFormat::SetColumnBackgroundColor(int32_t col, int32_t value)
{
    // The view's answer decides whether the column changes; the script never sees it.
    onView(false,
           [&](View& v) { return numbered({col}) && v.SetColumnBackgroundColor(col, value); });
}

int16_t I_GridFormat::GetCellAlignment(int32_t col, int32_t row)
{
    return onView(int16_t{0}, [&](View& v) {
        // Alignment codes are narrowed to int16_t, and what they mean is up to the view.
        return numbered({col, row}) ? static_cast<int16_t>(v.GetCellAlignment(col, row))
                                    : int16_t{0};
    });
}

void I_GridFormat::SetCellAlignment(int32_t col, int32_t row, int16_t value)
{
    onView(false, [&](View& v) {
        // The alignment code reaches the view unchecked once the pair is accepted.
        return numbered({col, row}) && v.SetCellAlignment(col, row, value);
    });
}

int16_t I_GridFormat::GetColumnAlignment(int32_t col)
{
    return onView(int16_t{0}, [&](View& v) {
        // A refused column reads as alignment 0.
        return numbered({col}) ? static_cast<int16_t>(v.GetColumnAlignment(col)) : int16_t{0};
    });
}

void I_GridFormat::SetColumnAlignment(int32_t col, int16_t value)
{
    // Same pattern for the whole column.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnAlignment(col, value); });
}

int16_t I_GridFormat::GetCellPrecision(int32_t col, int32_t row)
{
    return onView(int16_t{0}, [&](View& v) {
        // A refused pair reads as precision 0, which is itself a precision SetSheetPrecision
        // accepts.
        return numbered({col, row}) ? static_cast<int16_t>(v.GetCellPrecision(col, row))
                                    : int16_t{0};
    });
}

void I_GridFormat::SetCellPrecision(int32_t col, int32_t row, int16_t value)
{
    onView(false, [&](View& v) {
        // The value goes to the view as given once numbered accepts the pair.
        return numbered({col, row}) && v.SetCellPrecision(col, row, value);
    });
}

int16_t I_GridFormat::GetColumnPrecision(int32_t col)
{
    return onView(int16_t{0}, [&](View& v) {
        // Column precision falls back to 0 in the same way.
        return numbered({col}) ? static_cast<int16_t>(v.GetColumnPrecision(col)) : int16_t{0};
    });
}

void I_GridFormat::SetColumnPrecision(int32_t col, int16_t value)
{
    // The column's precision is changed only if both numbered and the view agree.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnPrecision(col, value); });
}

bool I_GridFormat::GetCellExponentialFormat(int32_t col, int32_t row)
{
    return onView(false, [&](View& v) {
        // Any nonzero answer from the view becomes true, while a refused pair reads as false.
        return numbered({col, row}) ? static_cast<bool>(v.GetCellExponentialFormat(col, row))
                                    : false;
    });
}

void I_GridFormat::SetCellExponentialFormat(int32_t col, int32_t row, bool value)
{
    onView(false, [&](View& v) {
        // The bool is handed to the view unchanged.
        return numbered({col, row}) && v.SetCellExponentialFormat(col, row, value);
    });
}

bool I_GridFormat::GetColumnExponentialFormat(int32_t col)
{
    return onView(false, [&](View& v) {
        // A refused column reads as not exponential.
        return numbered({col}) ? static_cast<bool>(v.GetColumnExponentialFormat(col)) : false;
    });
}

void I_GridFormat::SetColumnExponentialFormat(int32_t col, bool value)
{
    // As with the cell setter, the outcome is dropped.
    onView(false,
           [&](View& v) { return numbered({col}) && v.SetColumnExponentialFormat(col, value); });
}

bool I_GridFormat::GetCellReadOnly(int32_t col, int32_t row)
{
    return onView(false, [&](View& v) {
        // A refused pair reads as not read-only.
        return numbered({col, row}) ? static_cast<bool>(v.GetCellReadOnly(col, row)) : false;
    });
}

void I_GridFormat::SetCellReadOnly(int32_t col, int32_t row, bool value)
{
    onView(false, [&](View& v) {
        // Whether the cell really became read-only is left to the view and not reported.
        return numbered({col, row}) && v.SetCellReadOnly(col, row, value);
    });
}

bool I_GridFormat::GetColumnReadOnly(int32_t col)
{
    return onView(false, [&](View& v) {
        // A refused column reads as not read-only.
        return numbered({col}) ? static_cast<bool>(v.GetColumnReadOnly(col)) : false;
    });
}

void I_GridFormat::SetColumnReadOnly(int32_t col, bool value)
{
    // The column flag is set only after numbered accepts the number.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnReadOnly(col, value); });
}

int32_t I_GridFormat::GetCellTextColor(int32_t col, int32_t row)
{
    return onView(int32_t{0}, [&](View& v) {
        // Text colours fall back to 0 for a refused pair, as background colours do.
        return numbered({col, row}) ? static_cast<int32_t>(v.GetCellTextColor(col, row))
                                    : int32_t{0};
    });
}

void I_GridFormat::SetCellTextColor(int32_t col, int32_t row, int32_t value)
{
    onView(false, [&](View& v) {
        // The colour value is not checked here.
        return numbered({col, row}) && v.SetCellTextColor(col, row, value);
    });
}

int32_t I_GridFormat::GetColumnTextColor(int32_t col)
{
    return onView(int32_t{0}, [&](View& v) {
        // A refused column reads as colour 0.
        return numbered({col}) ? static_cast<int32_t>(v.GetColumnTextColor(col)) : int32_t{0};
    });
}

void I_GridFormat::SetColumnTextColor(int32_t col, int32_t value)
{
    // Same silent-setter pattern for the column text colour.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnTextColor(col, value); });
}

int16_t I_GridFormat::GetCellBorder(int32_t col, int32_t row)
{
    return onView(int16_t{0}, [&](View& v) {
        // Border codes are narrowed to int16_t, and a refused pair reads as 0.
        return numbered({col, row}) ? static_cast<int16_t>(v.GetCellBorder(col, row)) : int16_t{0};
    });
}

void I_GridFormat::SetCellBorder(int32_t col, int32_t row, int16_t value)
{
    onView(false, [&](View& v) {
        // The border code goes to the view unchecked.
        return numbered({col, row}) && v.SetCellBorder(col, row, value);
    });
}

int16_t I_GridFormat::GetColumnBorder(int32_t col)
{
    return onView(int16_t{0}, [&](View& v) {
        // A refused column reads as border 0.
        return numbered({col}) ? static_cast<int16_t>(v.GetColumnBorder(col)) : int16_t{0};
    });
}

void I_GridFormat::SetColumnBorder(int32_t col, int16_t value)
{
    // The last column setter, dropping its outcome like the rest.
    onView(false, [&](View& v) { return numbered({col}) && v.SetColumnBorder(col, value); });
}
