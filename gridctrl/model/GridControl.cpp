#include "gridctrl/model/GridControl.h"

#include "gridctrl/model/GridBitmap.h"
#include "gridctrl/model/GridBuiltInCellTypes.h"
#include "gridctrl/model/GridCellEvaluator.h"
#include "gridctrl/model/GridCellRange.h"
#include "gridctrl/model/GridSortEvaluate.h"
#include "gridctrl/model/GridSystem.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <type_traits>
#include <utility>

namespace gridctrl::model {

namespace {

// Upper bound for heading heights and widths, scroll bar sizes, the default row height and the
// summed side heading width that AutoFitColumns stores.
constexpr int kMaxHeadingSize = 1024;
// The most top heading rows or side heading columns a sheet may have; SetTopHeadingRows and
// SetSideHeadingCols refuse counts above it.
constexpr int kMaxHeadingCount = 64;
// Row counts are kept as int. SetNumberRows refuses more than this, and InsertRow, AppendRow and
// adjustRow stop growing the sheet at this count.
constexpr long kMaxRows = INT_MAX - 1;
// A BMP file larger than this is not read.
constexpr std::streamsize kMaxBitmapFileBytes = 256L * 1024 * 1024;

// Maps only the ASCII letters a to z, whatever the locale, so the result always has the same
// length as the input and positions in an uppercased copy match the original.
char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

// Case-insensitive comparison uppercases both sides, so only ASCII letters are folded; other bytes
// must match exactly.
bool sameText(std::string_view a, std::string_view b, bool ignoreCase)
{
    return ignoreCase ? upper(a) == upper(b) : a == b;
}

// Replaces every occurrence of `find` in `text`; false when there is none.
bool replaceOccurrences(std::string& text, std::string_view find, std::string_view replacement,
                        bool ignoreCase)
{
    // An empty pattern is refused because find() of an empty needle matches at every position and
    // the loop below would never advance.
    if (find.empty()) {
        return false;
    }
    // The search runs on an uppercased copy while the pieces are copied from the original text;
    // this works because asciiUpper keeps every byte position. Example: text "aXa", find "x",
    // ignoring case: haystack "AXA" matches at 1, so out gets "a", then the replacement, then the
    // tail "a".
    const std::string haystack = ignoreCase ? upper(text) : text;
    const std::string needle = ignoreCase ? upper(find) : std::string(find);
    std::string out;
    std::size_t from = 0;
    bool any = false;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        // The next search starts past the whole match, so matches never overlap: "aaa" with
        // pattern "aa" is replaced once, at 0.
        from = at + needle.size();
        any = true;
    }
    // Without any match the text is left untouched and false tells the caller nothing changed.
    if (any) {
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return any;
}

// Rows arrive as long but data sources and the select list take int, so callers refuse rows this
// test rejects instead of narrowing them.
bool rowInIntRange(long row)
{
    return row >= INT_MIN && row <= INT_MAX;
}

} // namespace

// Widens the passed width to the measured text width and raises the height to at least 16; neither
// is ever lowered, so callers can fold several cells into one running maximum.
void CGridCellType::GetBestSize(int& width, int& height, const CGridCellInfo& cell)
{
    const char* text = cell.GetTextPtr();
    const std::string_view shown = text ? std::string_view(text) : std::string_view();
    // Without a control the text is estimated at 7 pixels per byte: "abc" gives 21.
    const int measured = m_control ? m_control->windows().textWidth(shown, cell.GetFont())
                                   : static_cast<int>(shown.size()) * 7;
    width = std::max(width, measured);
    height = std::max(height, 16);
}

// Registers the built-in cell types in order, so the plain type sits at index 0, the index
// GetCellType falls back to; the types are owned by m_builtInTypes and only listed by pointer.
CGridControl::CGridControl() : m_printer(std::make_unique<CGridPrinter>(*this))
{
    m_builtInTypes.push_back(std::make_unique<CGridCellType>());
    m_builtInTypes.push_back(std::make_unique<CGridDropListCellType>());
    m_builtInTypes.push_back(std::make_unique<CGridCheckBoxCellType>());
    // The fourth built-in type is a plain cell type made with a name and an id string.
    m_builtInTypes.push_back(
        std::make_unique<CGridCellType>("Side Arrows", "F5C12593-D930-11D5-9B36-0050BAD44BCD"));
    for (const auto& type : m_builtInTypes) {
        AddCellType(type.get());
    }
    // Creates the first sheet; SetNumberSheets runs OnSheetSetup(0) for it and makes it current,
    // so S() is valid from here on.
    SetNumberSheets(1);
}

CGridControl::~CGridControl()
{
    // Each sheet's own source is attached to its sheet object, and each listed source that still
    // names this control as host is detached, so those sources stop pointing at the control being
    // destroyed.
    for (auto& sheet : m_sheets) {
        sheet->m_ownDataSource->attach(sheet.get());
    }
    for (CGridDataSource* source : m_dataSources) {
        if (source && source->host() == this) {
            source->attach(nullptr);
        }
    }
}

void CGridControl::setWindows(GridWindows* windows)
{
    // A null window set falls back to the internal null object, so m_windows is never null and the
    // calls through it below need no checks.
    m_windows = windows ? windows : &m_nullWindows;
}

void CGridControl::setTabBar(GridTabBarPart* tabBar)
{
    // Likewise the tab bar falls back to the control's own tabs, keeping m_tabBar non-null.
    m_tabBar = tabBar ? tabBar : &m_ownTabs;
}

void CGridControl::setEditors(CGridEditBase* inPlaceEdit, CGridEditBase* maskedEdit)
{
    // These editors are the defaults; a sheet's own editor, set through SetEditWindow or
    // SetMaskedEditWindow, takes precedence over them.
    m_defaultEdit = inPlaceEdit;
    m_defaultMaskedEdit = maskedEdit;
}

int CGridControl::CreateGrid()
{
    // The order is fixed: global setup, setup of sheet 0, then the first layout. The result is
    // always 1.
    OnSetup();
    OnSheetSetup(0);
    AdjustComponentSizes();
    return 1;
}

int CGridControl::onSortEvaluate(const CGridCellInfo* first, const CGridCellInfo* second, int flags)
{
    // Routes the sort helper's callback through the virtual OnSortEvaluate so a derived control
    // can replace the comparison; the default uses gridSortEvaluate.
    return OnSortEvaluate(first, second, flags);
}

int CGridControl::OnSortEvaluate(const CGridCellInfo* first, const CGridCellInfo* second, int flags)
{
    return gridSortEvaluate(first, second, flags);
}

int CGridControl::OnHint(int col, long row, int, std::string* text)
{
    if (text) {
        char buffer[48];
        // The default hint names the cell, e.g. "Col:2 Row:15"; snprintf keeps it within the
        // 48-byte buffer.
        std::snprintf(buffer, sizeof buffer, "Col:%d Row:%ld", col, row);
        *text = buffer;
    }
    return 1;
}

COLORREF CGridControl::OnGetDefBackColor(int section)
{
    // The cell area takes the window colour and every other section the button-face colour.
    return gridSystem().sysColor(section == kSectionCellArea ? kColorWindow : kColorBtnFace);
}

// ---- cell access ---------------------------------------------------------------------------

CGridDataSource* CGridControl::sourceFor(int col) const
{
    // Negative columns are headings, which have no column record, so they read the sheet's current
    // source; data columns use whatever dataSourceOf returns for that column.
    return col < 0 ? S().m_currentDataSource : S().dataSourceOf(col);
}

int CGridControl::mappedColumn(int col) const
{
    // Columns without a record, headings included, map to themselves, so heading numbers reach the
    // data source unchanged.
    if (col < 0 || col >= static_cast<int>(S().m_colInfo.size())) {
        return col;
    }
    return S().m_colInfo[static_cast<std::size_t>(col)].mappedColumn;
}

// The reverse of mappedColumn, found by a linear scan over the column records. Example: after
// MoveColPosition has put the record of data column 0 at grid position 2, data column 0 gives 2; a
// data column no record maps falls back to its own number.
int CGridControl::gridColumnOfData(int dataCol) const
{
    const auto& info = S().m_colInfo;
    for (std::size_t i = 0; i < info.size(); ++i) {
        if (info[i].mappedColumn == dataCol) {
            return static_cast<int>(i);
        }
    }
    return dataCol;
}

int CGridControl::GetCell(int col, long row, CGridCellInfo* cell)
{
    // Returns 1 for a null cell, a column past the last, or a row outside int; negative rows and
    // columns pass, so heading cells can be read too. The cell is cleared first, so fields the
    // source does not set are empty.
    if (!cell || col >= S().m_numCols || !rowInIntRange(row)) {
        return 1;
    }
    cell->ClearInfo();
    CGridDataSource* source = sourceFor(col);
    return source ? source->GetCell(mappedColumn(col), static_cast<int>(row), *cell) : 1;
}

// Builds the cell as displayed, in layers: the heading or column default, then the stored cell,
// the OnGetCell hook, the evaluator and the style cell, each later layer over the earlier ones.
// Returns 0 whenever a cell is given.
int CGridControl::GetDisplayCell(int col, long row, CGridCellInfo* cell)
{
    if (!cell) {
        return 1;
    }
    cell->ClearInfo();
    // Columns past the last count as headings too, which also keeps the column-record index below
    // in range.
    const bool heading = col < 0 || row < 0 || col >= S().m_numCols;
    if (heading) {
        S().m_headingDefaultCell->CopyInfoTo(*cell);
    } else if (const auto& def = S().m_colInfo[static_cast<std::size_t>(col)].defaultCell) {
        def->CopyInfoTo(*cell);
    }
    // Heading positions (negative rows or columns) pass this test as well and get their stored
    // cell and the hook; only columns or rows past the end get the defaults alone.
    if (row < S().m_numRows && col < S().m_numCols && rowInIntRange(row)) {
        CGridCellInfo stored;
        if (CGridDataSource* source = sourceFor(col)) {
            source->GetCell(mappedColumn(col), static_cast<int>(row), stored);
        }
        stored.AddInfoTo(*cell);
        OnGetCell(col, row, cell);
    }
    // The evaluator runs after the hook, so it sees the stored data and whatever the hook added.
    if (CGridCellEvaluator* evaluator = cell->GetEvaluator()) {
        evaluator->EvaluateCell(col, row, cell);
    }
    // The style cell's properties go over the cell's own: a style decides what it sets. Its
    // own style-cell link is not followed (nor copied), so styles never chain or loop.
    if (const CGridCellInfo* style = cell->GetStyleCell(); style && style != cell) {
        CGridCellInfo properties(*style);
        properties.ClearProperty(CGridCellInfo::kPropStyleCell);
        properties.AddInfoTo(*cell);
    }
    return 0;
}

int CGridControl::SetCell(int col, long row, CGridCellInfo* cell)
{
    // Heading cells may be written (negative down to the heading counts); anything outside the
    // sheet is refused with 1 before any hook runs.
    if (!cell || col < -S().m_numSideHeadingCols || col >= S().m_numCols ||
        row < -S().m_numTopHeadingRows || row >= S().m_numRows) {
        return 1;
    }
    // OnSetCell sees the cell before it is stored and may change what is written.
    OnSetCell(col, row, cell);
    CGridDataSource* source = sourceFor(col);
    return source ? source->SetCell(mappedColumn(col), static_cast<int>(row), *cell) : 1;
}

int CGridControl::SetColumnDefaultCell(int col, const CGridCellInfo* cell)
{
    if (!cell || col < 0 || col >= S().m_numCols) {
        return 1;
    }
    // The column default record is created on first use, so a column made without one can still
    // get a default.
    auto& def = S().m_colInfo[static_cast<std::size_t>(col)].defaultCell;
    if (!def) {
        def = std::make_unique<CGridCellInfo>();
    }
    cell->CopyInfoTo(*def);
    return 0;
}

int CGridControl::GetColumnDefaultCell(int col, CGridCellInfo* cell) const
{
    if (!cell || col < 0 || col >= S().m_numCols) {
        return 1;
    }
    const auto& def = S().m_colInfo[static_cast<std::size_t>(col)].defaultCell;
    // A column without a default reads as an empty cell, which still counts as success.
    if (!def) {
        cell->ClearInfo();
        return 0;
    }
    def->CopyInfoTo(*cell);
    return 0;
}

int CGridControl::SetSheetDefaultCell(const CGridCellInfo* cell)
{
    if (!cell) {
        return 1;
    }
    cell->CopyInfoTo(*S().m_gridDefaultCell);
    return 0;
}

int CGridControl::GetSheetDefaultCell(CGridCellInfo* cell) const
{
    if (!cell) {
        return 1;
    }
    S().m_gridDefaultCell->CopyInfoTo(*cell);
    return 0;
}

int CGridControl::SetHeadingDefault(const CGridCellInfo* cell)
{
    if (!cell) {
        return 1;
    }
    cell->CopyInfoTo(*S().m_headingDefaultCell);
    return 0;
}

int CGridControl::GetHeadingDefault(CGridCellInfo* cell) const
{
    if (!cell) {
        return 1;
    }
    S().m_headingDefaultCell->CopyInfoTo(*cell);
    return 0;
}

int CGridControl::JoinCellBlock(int startCol, long startRow, int endCol, long endRow)
{
    // Refused with 1 when the range is reversed, reaches past the last data column or row, or
    // starts above or left of the headings.
    if (startCol > endCol || startRow > endRow || endCol >= S().m_numCols ||
        endRow >= S().m_numRows || startCol < -S().m_numSideHeadingCols ||
        startRow < -S().m_numTopHeadingRows) {
        return 1;
    }
    // The block is handed to joinNumbersFor as a GridCellRange, with rows narrowed to 32 bits.
    const GridCellRange block{startCol, static_cast<std::int32_t>(startRow), endCol,
                              static_cast<std::int32_t>(endRow)};
    CGridCellInfo cell;
    // Each cell is read, given the join flag and offsets joinNumbersFor works out for its place in
    // the block, and written back, so its other properties survive.
    for (long row = startRow; row <= endRow; ++row) {
        for (int col = startCol; col <= endCol; ++col) {
            if (col == startCol && row == startRow) {
                continue; // the origin last
            }
            GetCell(col, row, &cell);
            const GridJoin join = joinNumbersFor(block, {col, static_cast<std::int32_t>(row)});
            cell.SetJoin(join.originFlag, join.colOffset, join.rowOffset);
            SetCell(col, row, &cell);
        }
    }
    // Writing the origin's extent last means that joinRange, which reads the origin to find the
    // block, only finds it once all other cells already carry their offsets.
    GetCell(startCol, startRow, &cell);
    const GridJoin origin = joinNumbersFor(block, {startCol, static_cast<std::int32_t>(startRow)});
    cell.SetJoin(origin.originFlag, origin.colOffset, origin.rowOffset);
    SetCell(startCol, startRow, &cell);
    repaint();
    return 0;
}

// Finds the joined block holding (col, row). Flag 1 marks the origin, whose offsets give the
// block's extent; any other joined cell carries offsets that, added to its own position, lead to
// the origin. Example: origin (2,3) with offsets (1,2) covers (2,3) to (3,5); cell (3,4) with
// offsets (-1,-1) leads back to (2,3).
bool CGridControl::joinRange(int col, long row, int& startCol, long& startRow, int& endCol,
                             long& endRow)
{
    CGridCellInfo cell;
    if (GetCell(col, row, &cell) != 0 && !cell.HasProperty(CGridCellInfo::kPropJoin)) {
        return false;
    }
    int flag = 0;
    int colOffset = 0;
    int rowOffset = 0;
    if (cell.GetJoin(flag, colOffset, rowOffset) != 0) {
        return false;
    }
    // For a non-origin cell the origin is looked up and must itself carry flag 1; otherwise the
    // cell belongs to no block.
    if (flag != 1) {
        startCol = col + colOffset;
        startRow = row + rowOffset;
        if (GetCell(startCol, startRow, &cell) != 0 ||
            cell.GetJoin(flag, colOffset, rowOffset) != 0 || flag != 1) {
            return false;
        }
    } else {
        startCol = col;
        startRow = row;
    }
    // An origin with negative extents gives no block.
    if (colOffset < 0 || rowOffset < 0) {
        return false;
    }
    endCol = startCol + colOffset;
    endRow = startRow + rowOffset;
    // The final test refuses a cell whose offsets lead to an origin whose block does not cover it.
    return col >= startCol && col <= endCol && row >= startRow && row <= endRow;
}

int CGridControl::SplitCellBlock(int col, long row)
{
    int startCol = 0;
    int endCol = 0;
    long startRow = 0;
    long endRow = 0;
    // Only a cell inside a valid block can start a split; otherwise 1 and nothing changes.
    if (!joinRange(col, row, startCol, startRow, endCol, endRow)) {
        return 1;
    }
    CGridCellInfo cell;
    for (long r = startRow; r <= endRow; ++r) {
        for (int c = startCol; c <= endCol; ++c) {
            // The join property is cleared on every cell of the block, the origin included, with
            // each cell's other properties kept.
            if (GetCell(c, r, &cell) == 0 || cell.HasProperty(CGridCellInfo::kPropJoin)) {
                cell.ClearProperty(CGridCellInfo::kPropJoin);
                SetCell(c, r, &cell);
            }
        }
    }
    repaint();
    return 0;
}

int CGridControl::CopyCell(int destCol, long destRow, int srcCol, long srcRow)
{
    // Copies the stored cell, not the displayed one, so defaults, hook additions, evaluator
    // results and style properties are not copied; the result is the SetCell result at the
    // destination.
    CGridCellInfo cell;
    GetCell(srcCol, srcRow, &cell);
    return SetCell(destCol, destRow, &cell);
}

std::string CGridControl::QuickGetText(int col, long row)
{
    // Reads the displayed cell, so text from defaults, hooks, evaluator or style shows; a cell
    // without text gives an empty string.
    CGridCellInfo cell;
    GetDisplayCell(col, row, &cell);
    const char* text = cell.GetTextPtr();
    return text ? std::string(text) : std::string();
}

// Read, change one property, write back: the other stored properties of the cell are kept. The
// member m_scratch is used as the buffer for every quick setter.
void CGridControl::writeQuick(int col, long row, void (*apply)(CGridCellInfo&, const void*),
                              const void* value)
{
    GetCell(col, row, &m_scratch);
    apply(m_scratch, value);
    SetCell(col, row, &m_scratch);
}

// Each generated setter passes the address of its by-value argument as const void*; the
// captureless lambda converts to the plain function pointer writeQuick takes and casts back to
// const Type*. The setters return 0 whatever SetCell answers.
#define GRID_QUICK_SETTER(Name, Type, Call)                                                        \
    int CGridControl::Name(int col, long row, Type value)                                          \
    {                                                                                              \
        writeQuick(                                                                                \
            col, row,                                                                              \
            [](CGridCellInfo& cell, const void* v) {                                               \
                cell.Call(*static_cast<std::add_pointer_t<std::add_const_t<Type>>>(v));            \
            },                                                                                     \
            &value);                                                                               \
        return 0;                                                                                  \
    }

GRID_QUICK_SETTER(QuickSetText, std::string_view, SetText)
GRID_QUICK_SETTER(QuickSetNumber, double, SetNumber)
GRID_QUICK_SETTER(QuickSetLabel, std::string_view, SetLabel)
GRID_QUICK_SETTER(QuickSetTextColor, COLORREF, SetTextColor)
GRID_QUICK_SETTER(QuickSetHTextColor, COLORREF, SetHTextColor)
GRID_QUICK_SETTER(QuickSetBackColor, COLORREF, SetBackColor)
GRID_QUICK_SETTER(QuickSetHBackColor, COLORREF, SetHBackColor)
GRID_QUICK_SETTER(QuickSetBitmap, GridObject*, SetBitmap)
GRID_QUICK_SETTER(QuickSetFont, GridObject*, SetFont)
GRID_QUICK_SETTER(QuickSetAlignment, unsigned short, SetAlignment)
GRID_QUICK_SETTER(QuickSetBorder, unsigned short, SetBorder)
GRID_QUICK_SETTER(QuickSetBorderColor, GridPen*, SetBorderColor)
GRID_QUICK_SETTER(QuickSetCellType, int, SetCellType)
GRID_QUICK_SETTER(QuickSetCellTypeEx, int, SetCellTypeEx)

#undef GRID_QUICK_SETTER

int CGridControl::QuickSetBitmapIndex(int col, long row, int index)
{
    // The index is resolved through GetBitmap; QuickSetFontIndex below does the same with GetFont.
    return QuickSetBitmap(col, row, GetBitmap(index));
}

int CGridControl::QuickSetFontIndex(int col, long row, int index)
{
    return QuickSetFont(col, row, GetFont(index));
}

int CGridControl::QuickSetRange(int startCol, long startRow, int endCol, long endRow,
                                const CGridCellInfo* cell)
{
    // A null cell or a reversed row range refuses nothing and returns 0.
    if (!cell || startRow > endRow) {
        return 0;
    }
    // Only cells inside the sheet are visited; the others count as refused.
    const long firstRow = std::max(startRow, static_cast<long>(-S().m_numTopHeadingRows));
    const long lastRow = std::min(endRow, static_cast<long>(S().m_numRows) - 1);
    const int firstCol = std::max(startCol, -S().m_numSideHeadingCols);
    const int lastCol = std::min(endCol, S().m_numCols - 1);
    // The total counts the whole requested range, clipping included, so cells outside the sheet
    // are counted as refused. Example: columns 0..4 and rows 0..9 on a sheet of 3 columns and 5
    // rows give a total of 50; 15 cells are visited, and if all are stored the result is 35. A
    // reversed column range gives a total of 0.
    const long cols = std::max(0, endCol - startCol + 1);
    const long total = (endRow - startRow + 1) * cols;
    long stored = 0;
    // SetCell takes a non-const pointer, so a copy is written rather than the caller's const cell.
    CGridCellInfo copy(*cell);
    for (long row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            if (SetCell(col, row, &copy) == 0) {
                ++stored;
            }
        }
    }
    const long refused = total - stored;
    // The refused count is a long and is capped to fit the int result.
    return refused > INT_MAX ? INT_MAX : static_cast<int>(refused);
}

// ---- data sources --------------------------------------------------------------------------

int CGridControl::AddDataSource(CGridDataSource* source)
{
    // Slot 0 is reserved for the sheet's own source (GetDataSource(0)), so the search for a free
    // slot starts at 1.
    if (!source) {
        return -1;
    }
    std::size_t index = 1;
    while (index < m_dataSources.size() && m_dataSources[index]) {
        ++index;
    }
    // When the scan reaches the end, the list grows by 16 empty slots.
    if (index == m_dataSources.size()) {
        m_dataSources.resize(m_dataSources.size() + 16, nullptr);
    }
    // The source is told its host control and its slot index; the index is the handle that
    // GetDataSource, RemoveDataSource and SetDefDataSource take.
    m_dataSources[index] = source;
    source->attach(this);
    source->SetIndex(static_cast<int>(index));
    return static_cast<int>(index);
}

CGridDataSource* CGridControl::GetDataSource(int index) const
{
    // Index 0 is the current sheet's own source; an index outside the list gives null, and so does
    // a slot emptied by RemoveDataSource.
    if (index == 0) {
        return S().m_ownDataSource.get();
    }
    if (index < 0 || index >= static_cast<int>(m_dataSources.size())) {
        return nullptr;
    }
    return m_dataSources[static_cast<std::size_t>(index)];
}

int CGridControl::RemoveDataSource(int index)
{
    // Slot 0 cannot be removed, nor can an empty slot.
    if (index < 1 || index >= static_cast<int>(m_dataSources.size()) ||
        !m_dataSources[static_cast<std::size_t>(index)]) {
        return 1;
    }
    CGridDataSource* source = m_dataSources[static_cast<std::size_t>(index)];
    // No sheet or column keeps reading a source that left the list.
    for (auto& sheet : m_sheets) {
        if (sheet->m_currentDataSource == source) {
            sheet->m_currentDataSource = sheet->m_ownDataSource.get();
            sheet->m_currentDataSourceIndex = 0;
        }
        for (GridColumnInfo& info : sheet->m_colInfo) {
            if (info.dataSource == source) {
                info.dataSource = nullptr;
            }
        }
    }
    // The source is detached only when it still names this control as host.
    if (source->host() == this) {
        source->attach(nullptr);
    }
    // The slot becomes free for the next AddDataSource.
    m_dataSources[static_cast<std::size_t>(index)] = nullptr;
    return 0;
}

int CGridControl::SetDefDataSource(int index)
{
    CGridDataSource* source = GetDataSource(index);
    if (!source) {
        return 1;
    }
    // The change is recorded on the own source, so change counters and watchers see it.
    S().m_ownDataSource->markChanged();
    S().m_currentDataSource = source;
    S().m_currentDataSourceIndex = index;
    // Per-column sources are dropped, so every column then reads the new default source.
    for (GridColumnInfo& info : S().m_colInfo) {
        info.dataSource = nullptr;
    }
    return 0;
}

int CGridControl::SetGridUsingDataSource(int index)
{
    CGridDataSource* source = GetDataSource(index);
    if (!source) {
        return 1;
    }
    // Returns 2 when the source has no columns or more than SetNumberCols accepts; a negative row
    // count leaves the sheet's rows as they are.
    const int cols = source->GetNumCols();
    if (cols < 1) {
        return 2;
    }
    // More columns than a sheet may have is a source's error, not a size to take.
    if (SetNumberCols(cols, 0) != 0) {
        return 2;
    }
    if (const int rows = source->GetNumRows(); rows >= 0) {
        SetNumberRows(rows, 0);
    }
    // Layout runs once after both sizes are set, since neither SetNumberCols nor SetNumberRows is
    // asked to redraw here.
    AdjustComponentSizes();
    return 0;
}

int CGridControl::GetDefDataSource() const
{
    return S().m_currentDataSourceIndex;
}

int CGridControl::SetColDataSource(int col, int index)
{
    // An unknown index gives a null source, which the other overload refuses with 1.
    return SetColDataSource(col, GetDataSource(index));
}

int CGridControl::SetColDataSource(int col, CGridDataSource* source)
{
    // Only data columns can have a source of their own.
    if (!source || col < 0 || col >= S().m_numCols) {
        return 1;
    }
    S().m_ownDataSource->markChanged();
    S().m_colInfo[static_cast<std::size_t>(col)].dataSource = source;
    return 0;
}

// ---- sheets and tabs -----------------------------------------------------------------------

void CGridControl::attachSheet(CGridSheetState& sheet)
{
    // Every sheet's own source is attached to the control before the sheet is used.
    sheet.m_ownDataSource->attach(this);
}

CGridSheetState* CGridControl::sheet(int index) const
{
    // Checked by number of sheets, so the pointer is null for any index outside 0..count-1.
    if (index < 0 || index >= GetNumberSheets()) {
        return nullptr;
    }
    return m_sheets[static_cast<std::size_t>(index)].get();
}

std::uint64_t CGridControl::sheetChangeCount(int index) const
{
    const CGridSheetState* found = sheet(index);
    // An unknown sheet reports 0 changes; otherwise the count of its own source's markChanged
    // calls.
    return found ? found->m_ownDataSource->changeCount() : 0;
}

void CGridControl::watchSheetChange(int index, std::function<void()> watch)
{
    // The watch is handed to the sheet's own source; an unknown index drops it.
    if (CGridSheetState* found = sheet(index)) {
        found->m_ownDataSource->watchNextChange(std::move(watch));
    }
}

int CGridControl::SetNumberSheets(int count)
{
    // Accepts 1 to kMaxSheets sheets; anything else is refused with 1 and nothing changes.
    if (count < 1 || count > kMaxSheets) {
        return 1;
    }
    const int previous = m_currentSheet;
    // An edit on a sheet about to be dropped is cancelled first.
    if (m_editing && previous >= count) {
        CancelEdit();
    }
    if (static_cast<int>(m_sheets.size()) > count) {
        // When the current sheet is among those dropped, its pointer is cleared so that the
        // selection step below picks another.
        if (m_sheet && previous >= count) {
            m_sheet = nullptr;
        }
        m_sheets.resize(static_cast<std::size_t>(count));
        m_sheetEditors.resize(static_cast<std::size_t>(count));
    }
    while (static_cast<int>(m_sheets.size()) < count) {
        auto fresh = std::make_unique<CGridSheetState>();
        attachSheet(*fresh);
        if (m_sheet) {
            // New sheets take the current sheet's tab bar width.
            fresh->m_tabBarWidth = m_sheet->m_tabBarWidth;
        }
        m_sheets.push_back(std::move(fresh));
        m_sheetEditors.push_back({});
        const int index = static_cast<int>(m_sheets.size()) - 1;
        // OnSheetSetup reads S(), so the new sheet is made current for the call and the previous
        // one restored afterwards.
        CGridSheetState* saved = m_sheet;
        const int savedIndex = m_currentSheet;
        m_sheet = m_sheets.back().get();
        m_currentSheet = index;
        OnSheetSetup(index);
        // With no sheet before (as at construction), the new sheet stays current.
        if (saved) {
            m_sheet = saved;
            m_currentSheet = savedIndex;
        }
    }
    // When the current sheet is gone, the last remaining one becomes current. Example: three
    // sheets with sheet 2 current, cut to two: sheet 1 is current and takes sheet 0's tab width.
    if (!m_sheet || previous >= count) {
        const int tabWidth = m_sheets.front()->m_tabBarWidth;
        m_currentSheet = previous >= count ? count - 1 : std::min(previous, count - 1);
        m_sheet = m_sheets[static_cast<std::size_t>(m_currentSheet)].get();
        m_sheet->m_tabBarWidth = tabWidth;
        // The previous view is reset to -1, so the next notify reports the left column and top row
        // as changed.
        m_sheet->m_previousLeftCol = -1;
        m_sheet->m_previousTopRow = -1;
    }
    return 0;
}

int CGridControl::SelectSheet(int index, int redraw)
{
    // Returns 1 for an index outside the sheets.
    if (index < 0 || index >= GetNumberSheets()) {
        return 1;
    }
    const int savedPaint = m_paintEnabled;
    if (!redraw) {
        // With redraw 0, painting is off while the sheet changes and restored afterwards, so
        // nothing is painted on the way.
        m_paintEnabled = 0;
    }
    if (m_editing) {
        CancelEdit();
    }
    m_windows->setFocus(kSectionCellArea);
    // The tab bar width is carried over, so the tab bar keeps its size across sheets.
    const int tabWidth = m_sheet->m_tabBarWidth;
    m_currentSheet = index;
    m_sheet = m_sheets[static_cast<std::size_t>(index)].get();
    m_sheet->m_tabBarWidth = tabWidth;
    m_sheet->m_previousLeftCol = -1;
    m_sheet->m_previousTopRow = -1;
    // Layout is recomputed for the new sheet, whose sizes may differ.
    AdjustComponentSizes();
    m_paintEnabled = savedPaint;
    if (redraw) {
        repaint();
    }
    return 0;
}

int CGridControl::AddTab(std::string_view label, long id)
{
    const int result = m_tabBar->AddTab(label, id);
    // The tab bar section is updated after the tab change, whatever its result.
    m_windows->update(kSectionTabBar);
    return result;
}

int CGridControl::InsertTab(int position, std::string_view label, long id)
{
    const int result = m_tabBar->InsertTab(position, label, id);
    m_windows->update(kSectionTabBar);
    return result;
}

int CGridControl::DeleteTab(long id)
{
    const int result = m_tabBar->DeleteTab(id);
    m_windows->update(kSectionTabBar);
    return result;
}

int CGridControl::SetTabLabel(long id, std::string_view label)
{
    // Tabs are addressed by id and changed by position; an unknown id is refused with 1.
    const int position = m_tabBar->findTab(id);
    if (position < 0) {
        return 1;
    }
    const int result = m_tabBar->SetTabLabel(position, label);
    m_windows->update(kSectionTabBar);
    return result;
}

std::string CGridControl::GetTabLabel(long id) const
{
    const int position = m_tabBar->findTab(id);
    // An unknown id gives an empty label.
    return position < 0 ? std::string() : m_tabBar->GetTabLabel(position);
}

int CGridControl::SetTabWidth(int width)
{
    if (width < 0) {
        return 1;
    }
    // The width is stored in every sheet, since SelectSheet carries it over anyway.
    for (auto& sheet : m_sheets) {
        sheet->m_tabBarWidth = width;
    }
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetCurrentTab(long id)
{
    // OnTabSelected runs only when the tab bar accepts the id; the sheet is not changed here.
    if (m_tabBar->SetCurrentTab(id) != 0) {
        return 1;
    }
    m_windows->update(kSectionTabBar);
    OnTabSelected(id);
    return 0;
}

long CGridControl::GetCurrentTab() const
{
    return m_tabBar->GetCurrentTab();
}

int CGridControl::SetTabBackColor(long id, COLORREF colour)
{
    return m_tabBar->SetTabBackColor(id, colour);
}

int CGridControl::SetTabTextColor(long id, COLORREF colour)
{
    return m_tabBar->SetTabTextColor(id, colour);
}

// ---- rows and columns ----------------------------------------------------------------------

int CGridControl::rowHeightOf(long row) const
{
    // Negative rows are top heading rows: -1 is heading index 0, -2 index 1. Rows past either end
    // measure 0.
    if (row < 0) {
        const long index = -row - 1;
        return index < S().m_numTopHeadingRows
                   ? S().m_topHeadingRowHeights[static_cast<std::size_t>(index)]
                   : 0;
    }
    if (row >= S().m_numRows) {
        return 0;
    }
    // With uniform heights there is no per-row list and every row has the default height.
    if (S().m_rowHeights.empty()) {
        return S().m_defaultRowHeight;
    }
    return S().m_rowHeights[static_cast<std::size_t>(row)];
}

int CGridControl::colWidthOf(int col) const
{
    // Negative columns are side heading columns, counted the same way as heading rows; columns
    // past either end measure 0.
    if (col < 0) {
        const int index = -col - 1;
        return index < S().m_numSideHeadingCols
                   ? S().m_sideHeadingColWidths[static_cast<std::size_t>(index)]
                   : 0;
    }
    if (col >= S().m_numCols) {
        return 0;
    }
    return S().m_colInfo[static_cast<std::size_t>(col)].width;
}

void CGridControl::recomputeLockedWidth()
{
    int width = 0;
    // The locked (frozen) columns' total width is cached, since computeView, ensureVisible and hit
    // testing use it as the fixed left strip.
    for (int col = 0; col < S().m_lockedCols && col < S().m_numCols; ++col) {
        width += colWidthOf(col);
    }
    S().m_lockedColsWidth = width;
}

void CGridControl::recomputeLockedHeight()
{
    int height = 0;
    for (int row = 0; row < S().m_lockedRows && row < S().m_numRows; ++row) {
        height += rowHeightOf(row);
    }
    S().m_lockedRowsHeight = height;
}

int CGridControl::SetNumberRows(long rows, int redraw)
{
    // Accepts 0 to kMaxRows; redraw only happens when painting is on.
    if (rows < 0 || rows > kMaxRows) {
        return 1;
    }
    redraw = redraw && m_paintEnabled;
    CGridSheetState& s = S();
    const int count = static_cast<int>(rows);
    // Only a real change of count is recorded on the own source.
    if (count != s.m_numRows) {
        s.m_ownDataSource->markChanged();
    }
    // Locked rows are cut below the new count. Example: 5 locked rows and a count of 3 leave 2
    // locked.
    if (count >= 1 && count <= s.m_lockedRows) {
        s.m_lockedRows = count - 1;
    }
    // Above kUniformRowsAbove rows the per-row list is dropped and heights become uniform for
    // good, keeping memory bounded.
    if (count > kUniformRowsAbove && !s.m_uniformRowHeight) {
        s.m_uniformRowHeight = 1;
        s.m_rowHeights.clear();
        s.m_rowHeights.shrink_to_fit();
    }
    s.m_numRows = count;
    if (!s.m_uniformRowHeight) {
        s.m_rowHeights.resize(static_cast<std::size_t>(count), s.m_defaultRowHeight);
    }
    // The current and drag rows are pulled onto the new last row; with 0 rows they become -1.
    if (s.m_currentRow >= count) {
        s.m_currentRow = count - 1;
        s.m_previousCurrentRow = count - 1;
        s.m_dragRow = count - 1;
    }
    if (s.m_dragRow >= count) {
        s.m_dragRow = count - 1;
    }
    recomputeLockedHeight();
    const int oldTop = s.m_topRow;
    computeView();
    // The top row is kept between the locked rows and the furthest scroll position the new size
    // allows.
    if (s.m_topRow > std::max(s.m_greatestTopRow, s.m_lockedRows)) {
        s.m_topRow = std::max(s.m_lockedRows, s.m_greatestTopRow);
    }
    if (s.m_topRow < s.m_lockedRows) {
        s.m_topRow = s.m_lockedRows;
    }
    // A changed top row needs the view recomputed from it and reported through notify.
    if (s.m_topRow != oldTop) {
        computeView();
        notify();
    }
    // A sheet that gains rows while having no current row moves to row 0.
    if (s.m_currentRow < 0 && count > 0) {
        GotoRow(0);
    }
    if (redraw) {
        AdjustComponentSizes();
        repaint();
    }
    return 0;
}

void CGridControl::makeColumnRecord(GridColumnInfo& info, int index) const
{
    // A new column gets the sheet's default width, no source of its own, a copy of the sheet
    // default cell as its default, and an identity mapping to the data column of its own number.
    info.width = S().m_defaultColWidth;
    info.dataSource = nullptr;
    info.defaultCell = std::make_unique<CGridCellInfo>(*S().m_gridDefaultCell);
    info.mappedColumn = index;
}

int CGridControl::SetNumberCols(int cols, int redraw)
{
    // Accepts 0 to kMaxCols columns; redraw only happens when painting is on.
    if (cols < 0 || cols > kMaxCols) {
        return 1;
    }
    redraw = redraw && m_paintEnabled;
    CGridSheetState& s = S();
    if (cols != s.m_numCols) {
        s.m_ownDataSource->markChanged();
    }
    if (cols >= 1 && cols <= s.m_lockedCols) {
        s.m_lockedCols = cols - 1;
    }
    // Only records added by growth are initialised; shrinking drops the records past the new
    // count.
    const int old = static_cast<int>(s.m_colInfo.size());
    s.m_colInfo.resize(static_cast<std::size_t>(cols));
    for (int col = old; col < cols; ++col) {
        makeColumnRecord(s.m_colInfo[static_cast<std::size_t>(col)], col);
    }
    s.m_numCols = cols;
    if (s.m_currentCol >= cols) {
        s.m_currentCol = cols - 1;
        s.m_dragCol = cols - 1;
    }
    if (s.m_dragCol >= cols) {
        s.m_dragCol = cols - 1;
    }
    recomputeLockedWidth();
    computeView();
    // A left column beyond the new furthest scroll position is pulled back and the view computed
    // again.
    if (s.m_leftCol > std::max(s.m_lockedCols, s.m_greatestLeftCol)) {
        s.m_leftCol = std::max(s.m_lockedCols, s.m_greatestLeftCol);
        computeView();
    }
    if (s.m_currentCol < 0 && cols > 0) {
        GotoCol(0);
    }
    if (redraw) {
        AdjustComponentSizes();
        repaint();
    }
    return 0;
}

int CGridControl::SetColWidth(int col, int width)
{
    // Data columns set their record; any other column goes to the side heading setter, and the
    // result is then 1 whatever that setter does.
    if (width < 0) {
        return 1;
    }
    if (col >= 0 && col < S().m_numCols) {
        S().m_colInfo[static_cast<std::size_t>(col)].width = width;
        // The locked width cache only changes when the column is locked.
        if (col < S().m_lockedCols) {
            recomputeLockedWidth();
        }
        computeView();
        return 0;
    }
    SetSideHeadingColWidth(col, width);
    return 1;
}

int CGridControl::GetColWidth(int col, int* width) const
{
    // Heading columns are valid here; null output or a column outside the sheet gives 1.
    if (!width || col < -S().m_numSideHeadingCols || col >= S().m_numCols) {
        return 1;
    }
    *width = colWidthOf(col);
    return 0;
}

int CGridControl::GetColWidth(int col) const
{
    // Unchecked: columns outside the sheet read 0.
    return colWidthOf(col);
}

int CGridControl::SetDefaultColWidth(int width)
{
    if (width < 0) {
        return 1;
    }
    S().m_defaultColWidth = width;
    return 0;
}

int CGridControl::SetRowHeight(long row, int height)
{
    if (row < 0 || row >= S().m_numRows || height < 0) {
        return 1;
    }
    // In uniform mode the height becomes the default, so every row changes, not just this one.
    if (S().m_rowHeights.empty()) {
        S().m_defaultRowHeight = height;
    } else {
        S().m_rowHeights[static_cast<std::size_t>(row)] = height;
    }
    // The locked height is recomputed when the row is locked or when all rows changed.
    if (row < S().m_lockedRows || S().m_rowHeights.empty()) {
        recomputeLockedHeight();
    }
    computeView();
    return 0;
}

int CGridControl::GetRowHeight(long row, int* height) const
{
    if (!height || row < -S().m_numTopHeadingRows || row >= S().m_numRows) {
        return 1;
    }
    *height = rowHeightOf(row);
    return 0;
}

int CGridControl::GetRowHeight(long row) const
{
    return rowHeightOf(row);
}

int CGridControl::SetDefaultRowHeight(int height)
{
    // The default height is limited to 1..kMaxHeadingSize; heading row heights are not changed by
    // it.
    if (height < 1 || height > kMaxHeadingSize) {
        return 1;
    }
    S().m_defaultRowHeight = height;
    recomputeLockedHeight();
    computeView();
    return 0;
}

int CGridControl::SetUniformRowHeight(int flag)
{
    CGridSheetState& s = S();
    // Switching uniform on discards per-row heights; switching it off gives every row the default
    // height, so heights set before are not restored.
    if (flag) {
        s.m_uniformRowHeight = 1;
        s.m_rowHeights.clear();
        s.m_rowHeights.shrink_to_fit();
    } else {
        s.m_uniformRowHeight = 0;
        s.m_rowHeights.assign(static_cast<std::size_t>(s.m_numRows), s.m_defaultRowHeight);
    }
    recomputeLockedHeight();
    computeView();
    return 0;
}

int CGridControl::InsertRow(long row)
{
    // A row may be inserted before any row or at the end, as long as the sheet is below kMaxRows.
    if (row < 0 || row > S().m_numRows || S().m_numRows >= kMaxRows) {
        return 1;
    }
    // The data source is asked first; a nonzero answer is returned unchanged and the grid is left
    // as it was.
    if (const int result = S().m_currentDataSource->InsertRow(static_cast<int>(row))) {
        return result;
    }
    // The inserted row's height goes in at its position; SetNumberRows then only records the
    // count.
    if (!S().m_rowHeights.empty()) {
        S().m_rowHeights.insert(S().m_rowHeights.begin() + row, S().m_defaultRowHeight);
    }
    return SetNumberRows(S().m_numRows + 1L, 1);
}

int CGridControl::AppendRow()
{
    if (S().m_numRows >= kMaxRows) {
        return 1;
    }
    // Per-row heights need no extra step: SetNumberRows extends the list with the default height.
    if (const int result = S().m_currentDataSource->AppendRow()) {
        return result;
    }
    return SetNumberRows(S().m_numRows + 1L, 1);
}

int CGridControl::DeleteRow(long row)
{
    if (row < 0 || row >= S().m_numRows) {
        return 1;
    }
    if (const int result = S().m_currentDataSource->DeleteRow(static_cast<int>(row))) {
        return result;
    }
    // The deleted row's own height is removed, so the rows below keep theirs.
    if (!S().m_rowHeights.empty()) {
        S().m_rowHeights.erase(S().m_rowHeights.begin() + row);
    }
    return SetNumberRows(S().m_numRows - 1L, 1);
}

int CGridControl::InsertCol(int col)
{
    const int count = S().m_numCols;
    if (col < 0 || col > count || count >= kMaxCols) {
        return 1;
    }
    // Inserting before a column asks that column's source with its mapped data column; inserting
    // at the end asks the sheet's current source with the grid position.
    CGridDataSource* source = sourceFor(col < count ? col : -1);
    const int data = col < count ? mappedColumn(col) : col;
    if (const int result = source->InsertCol(data)) {
        return result;
    }
    SetNumberCols(count + 1, 0);
    auto& info = S().m_colInfo;
    // SetNumberCols appended a fresh record at the end; the rotation moves it to the insert
    // position. Example: records [a,b,c] with an insert at 1 become [a,new,b,c], and the new one
    // maps to data column 1; the records after it keep their mappings.
    std::rotate(info.begin() + col, info.begin() + count, info.begin() + count + 1);
    info[static_cast<std::size_t>(col)].mappedColumn = col;
    recomputeLockedWidth();
    computeView();
    repaint();
    return 0;
}

int CGridControl::AppendCol()
{
    const int count = S().m_numCols;
    if (count >= kMaxCols) {
        return 1;
    }
    if (const int result = S().m_currentDataSource->AppendCol()) {
        return result;
    }
    return SetNumberCols(count + 1, 1);
}

int CGridControl::DeleteCol(int col)
{
    const int count = S().m_numCols;
    if (col < 0 || col >= count) {
        return 1;
    }
    // The column's own source deletes its mapped data column first; a nonzero answer stops here.
    if (const int result = sourceFor(col)->DeleteCol(mappedColumn(col))) {
        return result;
    }
    auto& info = S().m_colInfo;
    // The deleted record is rotated to the end so that SetNumberCols drops it.
    std::rotate(info.begin() + col, info.begin() + col + 1, info.end());
    return SetNumberCols(count - 1, 1);
}

int CGridControl::AutoFitColumns(int startCol, int endCol, int rowsToCheck, int flags)
{
    CGridSheetState& s = S();
    // Return codes: 1 start left of the side headings, 2 end past the last column, 3 reversed
    // range.
    if (startCol < -s.m_numSideHeadingCols) {
        return 1;
    }
    if (endCol >= s.m_numCols) {
        return 2;
    }
    if (startCol > endCol) {
        return 3;
    }
    // Each column starts at a minimum best width of 3.
    std::vector<int> best(static_cast<std::size_t>(endCol - startCol + 1), 3);
    CGridCellInfo cell;
    // Bit 0 of flags includes the top heading rows in the rows checked; otherwise checking starts
    // at row 0.
    long row = (flags & 1) ? -s.m_numTopHeadingRows : 0;
    for (int visited = 0; visited < rowsToCheck && row < s.m_numRows; ++visited) {
        for (int col = startCol; col <= endCol; ++col) {
            GetDisplayCell(col, row, &cell);
            // Joined cells are skipped, since their text spans several columns.
            if (cell.HasProperty(CGridCellInfo::kPropJoin)) {
                continue;
            }
            int width = 0;
            int height = 0;
            typeOfCell(cell)->GetBestSize(width, height, cell);
            int& slot = best[static_cast<std::size_t>(col - startCol)];
            slot = std::max(slot, width);
        }
        ++row;
        // After the locked rows the scan jumps to the top visible row, so the rows checked are the
        // ones on screen.
        if (row == s.m_lockedRows && row < s.m_topRow) {
            row = s.m_topRow;
        }
    }
    const int client = s.m_cellAreaWidth;
    // The cap is the cell area width less the side heading width; before any layout (area width 0)
    // it is 300.
    const int maximum = client == 0 ? 300 : std::max(0, client - s.m_sideHeadingWidth);
    int headingSum = 0;
    bool anyHeading = false;
    for (int col = startCol; col <= endCol; ++col) {
        // Two pixels are added to the best width. Example: "abcd" estimated at 28 becomes 30.
        const int width = std::min(best[static_cast<std::size_t>(col - startCol)] + 2, maximum);
        if (col < 0) {
            s.m_sideHeadingColWidths[static_cast<std::size_t>(-col - 1)] = width;
            anyHeading = true;
        } else {
            s.m_colInfo[static_cast<std::size_t>(col)].width = width;
        }
    }
    if (anyHeading) {
        for (int width : s.m_sideHeadingColWidths) {
            headingSum += width;
        }
        // When a heading column changed, the total side heading width is recomputed from its
        // columns and capped at kMaxHeadingSize.
        s.m_sideHeadingWidth = std::min(headingSum, kMaxHeadingSize);
    }
    recomputeLockedWidth();
    AdjustComponentSizes();
    repaint();
    return 0;
}

int CGridControl::FitColumnsToWidth(int startCol, int endCol)
{
    CGridSheetState& s = S();
    // Only a range of data columns can be fitted.
    if (startCol < 0 || endCol < startCol || endCol >= s.m_numCols) {
        return 1;
    }
    const int client = s.m_cellAreaWidth;
    const int n = endCol - startCol + 1;
    long long sum = 0;
    for (int col = startCol; col <= endCol; ++col) {
        sum += colWidthOf(col);
    }
    int used = 0;
    for (int col = startCol; col < endCol; ++col) {
        int width = 0;
        if (sum > 0) {
            // Each column but the last gets its share of the cell area in proportion to its
            // current width, rounded down; the last takes what remains, so the range fills the
            // area exactly. Example: widths 50, 50, 100 in a 400-pixel area become 100, 100, 200.
            width = static_cast<int>(static_cast<double>(colWidthOf(col)) * client / sum);
        } else {
            // Example: three zero widths in 100 pixels become 33, 33, and 34 for the last.
            width = client / n; // every width is 0: share the area evenly
        }
        s.m_colInfo[static_cast<std::size_t>(col)].width = width;
        used += width;
    }
    s.m_colInfo[static_cast<std::size_t>(endCol)].width = std::max(0, client - used);
    recomputeLockedWidth();
    computeView();
    repaint();
    return 0;
}

int CGridControl::MoveColPosition(int fromCol, int toCol, int before)
{
    const int count = S().m_numCols;
    // The target is the index the column is inserted before: toCol itself, or the one after it
    // when before is 0.
    const long target = before ? toCol : static_cast<long>(toCol) + 1;
    if (fromCol < 0 || fromCol >= count || target < 0 || target > count) {
        return 1;
    }
    // A target equal to the column's own place, or to the next one, is already satisfied.
    if (target == fromCol || target == fromCol + 1) {
        return 0;
    }
    S().m_ownDataSource->markChanged();
    auto& info = S().m_colInfo;
    const auto from = info.begin() + fromCol;
    // The column's record moves, mapping included, so its data moves with it. Example: [a,b,c,d]
    // with fromCol 0 and target 3 becomes [b,c,a,d].
    if (target > fromCol) {
        std::rotate(from, from + 1, info.begin() + target);
    } else {
        std::rotate(info.begin() + target, from, from + 1);
    }
    recomputeLockedWidth();
    computeView();
    repaint();
    return 0;
}

int CGridControl::SetLockedRows(int count)
{
    // At most all rows may be locked; the top scrollable row moves down past the locked ones.
    if (count < 0 || count > S().m_numRows) {
        return 1;
    }
    S().m_lockedRows = count;
    recomputeLockedHeight();
    if (S().m_topRow < count) {
        S().m_topRow = count;
    }
    computeView();
    repaint();
    return 0;
}

int CGridControl::SetLockedCols(int count)
{
    // Locked columns follow the same rule, with the left column pushed past them.
    if (count < 0 || count > S().m_numCols) {
        return 1;
    }
    S().m_lockedCols = count;
    recomputeLockedWidth();
    if (S().m_leftCol < count) {
        S().m_leftCol = count;
    }
    computeView();
    repaint();
    return 0;
}

// ---- headings ------------------------------------------------------------------------------

void CGridControl::scaleSizes(std::vector<int>& sizes, int total)
{
    // Rescales a list of sizes to a new total, in proportion to the current sizes.
    long long sum = 0;
    for (int size : sizes) {
        sum += size;
    }
    if (sizes.empty()) {
        return;
    }
    // Example: three zero sizes sharing 10 become 4, 3, 3.
    if (sum <= 0) {
        // Every size is 0: share the total evenly.
        const int n = static_cast<int>(sizes.size());
        for (int i = 0; i < n; ++i) {
            sizes[static_cast<std::size_t>(i)] = total / n + (i < total % n ? 1 : 0);
        }
        return;
    }
    const double factor = static_cast<double>(total) / static_cast<double>(sum);
    for (int& size : sizes) {
        // Each size is rounded on its own, so the sum can miss the total: three sizes of 1 scaled
        // to 10 give 3 each, 9 in all.
        size = static_cast<int>(size * factor + 0.5);
    }
}

int CGridControl::SetTopHeadingHeight(int height)
{
    // The heading height is limited to 0..kMaxHeadingSize, and the heading rows are rescaled to
    // fill it.
    if (height < 0 || height > kMaxHeadingSize) {
        return 1;
    }
    S().m_topHeadingHeight = height;
    scaleSizes(S().m_topHeadingRowHeights, height);
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetSideHeadingWidth(int width)
{
    // The side heading width is handled the same way, with its columns rescaled.
    if (width < 0 || width > kMaxHeadingSize) {
        return 1;
    }
    S().m_sideHeadingWidth = width;
    scaleSizes(S().m_sideHeadingColWidths, width);
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetTopHeadingRows(int count)
{
    // Between 1 and kMaxHeadingCount heading rows; rows added take the default row height.
    if (count < 1 || count > kMaxHeadingCount) {
        return 1;
    }
    S().m_numTopHeadingRows = count;
    S().m_topHeadingRowHeights.resize(static_cast<std::size_t>(count), S().m_defaultRowHeight);
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetSideHeadingCols(int count)
{
    // Between 1 and kMaxHeadingCount side heading columns; columns added take the default column
    // width.
    if (count < 1 || count > kMaxHeadingCount) {
        return 1;
    }
    S().m_numSideHeadingCols = count;
    S().m_sideHeadingColWidths.resize(static_cast<std::size_t>(count), S().m_defaultColWidth);
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetTopHeadingRowHeight(int row, int height)
{
    // Heading rows are numbered -1 downwards. Result 1: not a heading row; 2: height outside
    // 0..kMaxHeadingSize. The total heading height and layout are left as they are.
    const int index = -row - 1;
    if (row >= 0 || index >= S().m_numTopHeadingRows) {
        return 1;
    }
    if (height < 0 || height > kMaxHeadingSize) {
        return 2;
    }
    S().m_topHeadingRowHeights[static_cast<std::size_t>(index)] = height;
    return 0;
}

int CGridControl::SetSideHeadingColWidth(int col, int width)
{
    // Side heading columns follow the same numbering and return codes.
    const int index = -col - 1;
    if (col >= 0 || index >= S().m_numSideHeadingCols) {
        return 1;
    }
    if (width < 0 || width > kMaxHeadingSize) {
        return 2;
    }
    S().m_sideHeadingColWidths[static_cast<std::size_t>(index)] = width;
    return 0;
}

int CGridControl::SetVScrollBarWidth(int width)
{
    // Scroll bar sizes share the heading limit and relayout at once.
    if (width < 0 || width > kMaxHeadingSize) {
        return 1;
    }
    S().m_vScrollBarWidth = width;
    AdjustComponentSizes();
    return 0;
}

int CGridControl::SetHScrollBarHeight(int height)
{
    if (height < 0 || height > kMaxHeadingSize) {
        return 1;
    }
    S().m_hScrollBarHeight = height;
    AdjustComponentSizes();
    return 0;
}

// ---- fonts, bitmaps, cell types ------------------------------------------------------------

int CGridControl::AddFont(std::string_view faceName, int height, int weight)
{
    // Builds a font spec from face, height and weight and goes through AddFontEx, so equal fonts
    // are shared.
    GridFontSpec spec;
    spec.faceName = std::string(faceName);
    spec.height = height;
    spec.weight = weight;
    return AddFontEx(std::move(spec));
}

int CGridControl::AddFontEx(GridFontSpec spec)
{
    // An empty face name or one over 31 characters is stored as empty.
    if (spec.faceName.empty() || spec.faceName.size() > 31) {
        spec.faceName.clear();
    }
    for (int index = 0; index < m_fonts.GetCapacity(); ++index) {
        const auto* font = dynamic_cast<const GridFont*>(m_fonts.GetObject(index));
        // An equal spec already in the list is reused: its reference count goes up and its index
        // is returned. Example: adding the same spec twice gives one index with a count of 2.
        if (font && font->spec() == spec) {
            m_fonts.SetCount(index, m_fonts.GetCount(index) + 1);
            return index;
        }
    }
    // A new font starts with a count of 1.
    return m_fonts.Add(std::make_unique<GridFont>(std::move(spec)), 1);
}

int CGridControl::RemoveFont(int index)
{
    const int count = m_fonts.GetCount(index);
    // A slot without references is refused with 1; any reference beyond the last is only counted
    // down.
    if (count <= 0) {
        return 1;
    }
    if (count > 1) {
        m_fonts.SetCount(index, count - 1);
        return 0;
    }
    GridObject* font = m_fonts.GetObject(index);
    // On the last reference, sheets using the font as default lose it before it is removed.
    for (auto& sheet : m_sheets) {
        if (sheet->m_defaultFont == font) {
            sheet->m_defaultFont = nullptr;
        }
    }
    m_fonts.Remove(index);
    return 0;
}

GridObject* CGridControl::GetFont(int index) const
{
    return m_fonts.GetObject(index);
}

int CGridControl::SetDefaultFont(int index)
{
    // An unknown index is refused with 1 and leaves the default font as it was.
    GridObject* font = GetFont(index);
    if (!font) {
        return 1;
    }
    S().m_defaultFont = font;
    return 0;
}

int CGridControl::AddBitmap(const std::string& path)
{
    // Returns -1 when the file cannot be opened, grows over kMaxBitmapFileBytes, or does not
    // decode.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return -1;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (file) {
        file.read(buffer, sizeof buffer);
        const std::streamsize got = file.gcount();
        if (got <= 0) {
            break;
        }
        // The size is checked before each chunk is appended, so a file larger than the limit is
        // never held whole.
        if (static_cast<std::streamsize>(bytes.size()) + got > kMaxBitmapFileBytes) {
            return -1;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return addBitmapBytes(bytes);
}

namespace {

CGridControl::BitmapResources& bitmapResources()
{
    // The loader is process-wide and shared by every control.
    static CGridControl::BitmapResources resources;
    return resources;
}

} // namespace

void CGridControl::setBitmapResources(BitmapResources resources)
{
    bitmapResources() = std::move(resources);
}

bool CGridControl::hasBitmapResources()
{
    return static_cast<bool>(bitmapResources());
}

int CGridControl::AddBitmap(unsigned resourceId, std::string_view resourceName)
{
    const BitmapResources& resources = bitmapResources();
    // Returns -1 without a loader, when the loader finds nothing, or when the bitmap has
    // non-positive sizes or a pixel count other than width times height.
    if (!resources) {
        return -1;
    }
    std::optional<GridBitmap> bitmap = resources(resourceId, resourceName);
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0 ||
        bitmap->pixels().size() != static_cast<std::size_t>(bitmap->width()) *
                                       static_cast<std::size_t>(bitmap->height())) {
        return -1;
    }
    return m_bitmaps.Add(std::make_unique<GridBitmap>(std::move(*bitmap)), 1);
}

int CGridControl::addBitmapBytes(std::span<const std::uint8_t> bytes)
{
    // Decoding failures give -1; a decoded bitmap is added with a count of 1.
    std::optional<GridBitmap> bitmap = decodeBmp(bytes);
    if (!bitmap) {
        return -1;
    }
    return m_bitmaps.Add(std::make_unique<GridBitmap>(std::move(*bitmap)), 1);
}

int CGridControl::RemoveBitmap(int index)
{
    return m_bitmaps.Remove(index) ? 0 : 1;
}

int CGridControl::RemoveAllBitmaps()
{
    m_bitmaps.RemoveAll();
    return 0;
}

GridObject* CGridControl::GetBitmap(int index) const
{
    return m_bitmaps.GetObject(index);
}

int CGridControl::AddCellType(CGridCellType* type)
{
    // Types are listed by pointer; the new index is returned and also given to the type, together
    // with this control.
    if (!type) {
        return -1;
    }
    m_cellTypes.push_back(type);
    const int index = static_cast<int>(m_cellTypes.size()) - 1;
    type->setControl(this, index);
    return index;
}

int CGridControl::RemoveCellType(int index)
{
    // Index 0, the fallback type, cannot be removed.
    if (index < 1 || index >= static_cast<int>(m_cellTypes.size()) ||
        !m_cellTypes[static_cast<std::size_t>(index)]) {
        return 1;
    }
    // The slot is emptied, not erased, so the indices of the other types stay valid.
    m_cellTypes[static_cast<std::size_t>(index)]->setControl(nullptr, -1);
    m_cellTypes[static_cast<std::size_t>(index)] = nullptr;
    return 0;
}

CGridCellType* CGridControl::GetCellType(int index) const
{
    if (index < 1 || index >= static_cast<int>(m_cellTypes.size()) ||
        !m_cellTypes[static_cast<std::size_t>(index)]) {
        // An unknown or removed index falls back to the type at index 0.
        return m_cellTypes.front();
    }
    return m_cellTypes[static_cast<std::size_t>(index)];
}

int CGridControl::SetCellTypeOption(int index, long value)
{
    // Unlike removal, options may be set on the type at index 0.
    if (index < 0 || index >= static_cast<int>(m_cellTypes.size()) ||
        !m_cellTypes[static_cast<std::size_t>(index)]) {
        return 1;
    }
    return m_cellTypes[static_cast<std::size_t>(index)]->SetOption(value);
}

CGridCellType* CGridControl::typeOfCell(const CGridCellInfo& cell) const
{
    // A cell without a cell type property uses type 0.
    return GetCellType(cell.HasProperty(CGridCellInfo::kPropCellType) ? cell.GetCellType() : 0);
}

// ---- pop-up menu ---------------------------------------------------------------------------

int CGridControl::ClearMenu()
{
    m_menuItems.clear();
    return 0;
}

int CGridControl::AppendMenuItem(unsigned id, std::string_view text)
{
    // Empty text or the id 0xFFFFFFFF adds a separator, stored with id 0 and no text.
    if (text.empty() || id == 0xFFFFFFFFu) {
        m_menuItems.push_back({0, {}, true});
    } else {
        m_menuItems.push_back({id, std::string(text), false});
    }
    return 0;
}

int CGridControl::RemoveMenuItem(unsigned id)
{
    // Separators are never matched; only the first item with the id is removed.
    const auto found =
        std::find_if(m_menuItems.begin(), m_menuItems.end(),
                     [id](const GridMenuItem& i) { return !i.separator && i.id == id; });
    if (found == m_menuItems.end()) {
        return 1;
    }
    m_menuItems.erase(found);
    return 0;
}

int CGridControl::EnablePopupMenu(int flag)
{
    S().m_popupMenuEnabled = flag ? 1 : 0;
    return 0;
}

int CGridControl::ShowPopupMenu(int col, long row, GridPoint point, int section)
{
    // Return codes: 1 menu disabled, 2 refused by OnMenuStart, 3 no menu object or nothing chosen.
    if (!S().m_popupMenuEnabled) {
        return 1;
    }
    // With joins on, a click in a joined block reports the block's origin.
    if (joinsOn()) {
        GetJoinStartCell(&col, &row);
    }
    if (!OnMenuStart(col, row, section)) {
        return 2;
    }
    // The cell and section are kept for onCommand, which runs once the menu has returned.
    m_menuCol = col;
    m_menuRow = row;
    m_menuSection = section;
    if (!m_menu) {
        return 3;
    }
    const std::optional<unsigned> chosen = m_menu->track(m_menuItems, point);
    if (!chosen) {
        return 3;
    }
    // A chosen id of 0 runs no command.
    if (*chosen != 0) {
        onCommand(*chosen);
    }
    return 0;
}

void CGridControl::onCommand(unsigned id)
{
    // Ids below kFirstMenuCommand are ignored.
    if (id >= kFirstMenuCommand) {
        OnMenuCommand(m_menuCol, m_menuRow, m_menuSection, id);
    }
}

// ---- display and switches ------------------------------------------------------------------

void CGridControl::repaint()
{
    // Every repaint in this file goes through this test, so painting can be turned off around bulk
    // changes.
    if (m_paintEnabled) {
        m_windows->redrawAll();
    }
}

int CGridControl::RedrawAll()
{
    AdjustComponentSizes();
    repaint();
    return 0;
}

int CGridControl::RedrawCell(int col, long row)
{
    if (!m_paintEnabled) {
        return 0;
    }
    // A negative column is the side heading even when the row is negative too; a negative row with
    // a data column is the top heading.
    const int section =
        col < 0 ? kSectionSideHeading : (row < 0 ? kSectionTopHeading : kSectionCellArea);
    // The row is clamped into int for the window call.
    m_windows->redrawCell(section, col, static_cast<int>(std::clamp<long>(row, INT_MIN, INT_MAX)));
    return 0;
}

int CGridControl::RedrawRange(int startCol, long startRow, int endCol, long endRow)
{
    if (m_paintEnabled) {
        m_windows->redrawRange(
            startCol, static_cast<int>(std::clamp<long>(startRow, INT_MIN, INT_MAX)), endCol,
            static_cast<int>(std::clamp<long>(endRow, INT_MIN, INT_MAX)));
    }
    return 0;
}

int CGridControl::EnableJoins(int flag)
{
    // Navigation flag 1 turns joins on; flag 3 (text overflow) is what EndEdit tests, and flag 2
    // is column swapping.
    S().m_navigationFlags[1] = flag ? 1 : 0;
    repaint();
    return 0;
}

int CGridControl::EnableTextOverflow(int flag)
{
    S().m_navigationFlags[3] = flag ? 1 : 0;
    repaint();
    return 0;
}

int CGridControl::EnableColSwapping(int flag)
{
    S().m_navigationFlags[2] = flag ? 1 : 0;
    return 0;
}

int CGridControl::SetCurrentCellMode(int mode)
{
    // Modes 0 to 3 are accepted.
    if (mode < 0 || mode > 3) {
        return 1;
    }
    S().m_currentCellMode = mode;
    repaint();
    return 0;
}

int CGridControl::Set3DHeight(int pixels)
{
    // The 3D edge is 1 to 16 pixels.
    if (pixels < 1 || pixels > 16) {
        return 1;
    }
    S().m_drawingOptions[1] = pixels;
    repaint();
    return 0;
}

int CGridControl::SetTextMargin(int pixels)
{
    if (pixels < 0) {
        return 1;
    }
    S().m_cellTextMargin = pixels;
    repaint();
    return 0;
}

int CGridControl::SetBallisticMode(int mode)
{
    if (mode < 0 || mode > 3) {
        return 1;
    }
    S().m_ballisticMode = mode;
    return 0;
}

int CGridControl::SetBallisticDelay(int delayMs)
{
    // The ballistic delay is limited to 0..32000 ms.
    if (delayMs < 0 || delayMs > 32000) {
        return 1;
    }
    S().m_ballisticDelayMs = delayMs;
    return 0;
}

int CGridControl::SetBallisticKeyMode(int mode)
{
    if (mode < 0 || mode > 1000) {
        return 1;
    }
    S().m_ballisticKeyMode = mode;
    return 0;
}

int CGridControl::SetBallisticKeyDelay(int delayMs)
{
    if (delayMs < 0) {
        return 1;
    }
    S().m_ballisticKeyDelayMs = delayMs;
    return 0;
}

int CGridControl::EnableCellTips(int flag)
{
    S().m_cellAreaHints = flag ? 1 : 0;
    return 0;
}

int CGridControl::EnableVScrollTips(int flag)
{
    S().m_vScrollHints = flag ? 1 : 0;
    return 0;
}

int CGridControl::EnableHScrollTips(int flag)
{
    S().m_hScrollHints = flag ? 1 : 0;
    return 0;
}

int CGridControl::SetVScrollMode(int mode)
{
    // Modes 0 to 2; the vertical scroll bar section is updated at once.
    if (mode < 0 || mode > 2) {
        return 1;
    }
    S().m_vScrollMode = mode;
    m_windows->update(kSectionVScrollBar);
    return 0;
}

int CGridControl::SetHScrollMode(int mode)
{
    // Any nonzero mode turns horizontal thumb tracking on.
    S().m_hThumbTracking = mode ? 1 : 0;
    return 0;
}

int CGridControl::SetCompanionWindow(GridRect* window)
{
    if (!window) {
        return 1;
    }
    m_companion = window;
    return 0;
}

int CGridControl::PlaceCompanionWindow()
{
    // Needs a companion window and a current cell; otherwise 1.
    if (!m_companion || S().m_currentCol < 0 || S().m_currentRow < 0) {
        return 1;
    }
    GridRect cell;
    if (GetCellRect(S().m_currentCol, S().m_currentRow, &cell) != 0) {
        return 1;
    }
    // Into screen coordinates of the cell area (the windows' origin is the screen's here).
    const GridRect area = S().m_cellAreaRect;
    cell.left += area.left;
    cell.right += area.left;
    cell.top += area.top;
    cell.bottom += area.top;
    const GridRect old = *m_companion;
    // The companion keeps its size and only moves.
    const int w = old.right - old.left;
    const int h = old.bottom - old.top;
    constexpr int kGap = 5;
    auto fits = [this](const GridRect& r) {
        return r.left >= m_screen.left && r.top >= m_screen.top && r.right <= m_screen.right &&
               r.bottom <= m_screen.bottom;
    };
    GridRect placed;
    // Mode 1 always places it 30 pixels below the cell, aligned to its left edge.
    if (m_companionMode == 1) {
        placed = {cell.left, cell.bottom + 30, cell.left + w, cell.bottom + 30 + h};
    } else {
        // Otherwise right of, below, left of and above the cell are tried in turn, 5 pixels away,
        // and the first wholly inside m_screen wins. Example: a cell at (100,40)-(160,60) and a
        // 200x100 companion give (165,40)-(365,140) first.
        const GridRect candidates[4] = {
            {cell.right + kGap, cell.top, cell.right + kGap + w, cell.top + h},
            {cell.left, cell.bottom + kGap, cell.left + w, cell.bottom + kGap + h},
            {cell.left - kGap - w, cell.top, cell.left - kGap, cell.top + h},
            {cell.left, cell.top - kGap - h, cell.left + w, cell.top - kGap},
        };
        // When no candidate fits, the place above the cell is used.
        placed = candidates[3];
        for (const GridRect& candidate : candidates) {
            if (fits(candidate)) {
                placed = candidate;
                break;
            }
        }
    }
    // The hook sees the old and new rectangles before the new one is stored.
    OnCompanionWindowMove(&old, &placed);
    *m_companion = placed;
    repaint();
    return 0;
}

GridLayoutRects CGridControl::computeLayout(int cw, int ch)
{
    CGridSheetState& s = S();
    // Negative client sizes are treated as 0.
    cw = std::max(0, cw);
    ch = std::max(0, ch);
    const int sideW = s.m_sideHeadingWidth;
    const int topH = s.m_topHeadingHeight;
    long long colsW = 0;
    for (const GridColumnInfo& info : s.m_colInfo) {
        colsW += info.width;
    }
    long long rowsH = 0;
    if (s.m_rowHeights.empty()) {
        rowsH = static_cast<long long>(s.m_numRows) * s.m_defaultRowHeight;
    } else {
        for (int h : s.m_rowHeights) {
            rowsH += h;
        }
    }
    int vsw = s.m_vScrollBarWidth;
    int hsh = s.m_hScrollBarHeight;
    // When every column fits beside the side heading and the vertical bar, the horizontal bar is
    // dropped. Example: client 500, bar 16, side heading 40 and columns 400: 440 fits within 484.
    const bool colsFit = sideW + colsW <= cw - vsw;
    if (colsFit) {
        hsh = 0;
    }
    const bool tabs = m_tabBar->GetTabCount() > 0;
    // With tabs, the bottom strip keeps the scroll bar height even when the horizontal bar is
    // dropped, since the tab bar lives there.
    const int bottomH = tabs ? s.m_hScrollBarHeight : hsh;
    // The vertical bar is dropped when all rows fit above the bottom strip.
    if (topH + rowsH <= ch - bottomH) {
        vsw = 0;
    }
    int tabW = tabs ? s.m_tabBarWidth : 0;
    // The tab bar leaves at least 20 pixels beside it, and takes the whole width left of the
    // vertical bar when the columns need no scroll bar.
    if (tabW > cw - vsw - 20) {
        tabW = std::max(0, cw - vsw - 20);
    }
    if (tabs && colsFit) {
        tabW = std::max(0, cw - vsw);
    }
    // Rectangles never get a negative size: right and bottom are raised to left and top.
    auto rect = [](int l, int t, int r, int b) {
        return GridRect{l, t, std::max(l, r), std::max(t, b)};
    };
    GridLayoutRects rects;
    rects.corner = rect(0, 0, std::min(sideW, cw), std::min(topH, ch));
    rects.topHeading = rect(sideW, 0, cw - vsw, std::min(topH, ch));
    rects.sideHeading = rect(0, topH, std::min(sideW, cw), ch - bottomH);
    rects.cellArea = rect(sideW, topH, cw - vsw, ch - bottomH);
    rects.vScrollBar = rect(cw - vsw, 0, cw, ch - bottomH);
    rects.tabBar = rect(0, ch - bottomH, tabW, ch);
    rects.hScrollBar = rect(tabW, ch - bottomH, cw - vsw, ch);
    return rects;
}

void CGridControl::AdjustComponentSizes()
{
    CGridSheetState& s = S();
    const int savedSide = s.m_sideHeadingWidth;
    const int savedTop = s.m_topHeadingHeight;
    const int savedTab = s.m_tabBarWidth;
    GridLayoutRects rects = computeLayout(m_windows->clientWidth(), m_windows->clientHeight());
    // The override may move any rectangle before it is stored and used.
    OnAdjustComponentSizes(&rects);
    s.m_cellAreaRect = rects.cellArea;
    s.m_topHeadingRect = rects.topHeading;
    s.m_sideHeadingRect = rects.sideHeading;
    s.m_cornerRect = rects.corner;
    s.m_vScrollRect = rects.vScrollBar;
    s.m_hScrollRect = rects.hScrollBar;
    s.m_tabBarRect = rects.tabBar;
    // The cell area size is taken from its rectangle, so computeView below works on the new area.
    s.m_cellAreaWidth = std::max(0, rects.cellArea.right - rects.cellArea.left);
    s.m_cellAreaHeight = std::max(0, rects.cellArea.bottom - rects.cellArea.top);
    m_windows->placeChildren(rects);
    computeView();
    // The heading sizes and tab width are put back after layout, so changes made to them during it
    // do not last.
    s.m_sideHeadingWidth = savedSide;
    s.m_topHeadingHeight = savedTop;
    s.m_tabBarWidth = savedTab;
}

void CGridControl::computeView()
{
    CGridSheetState& s = S();
    // Columns.
    {
        // Walks from the last column leftwards while columns fit into the area beside the locked
        // ones, giving the furthest left column that still shows the last one. Example: area 300,
        // nothing locked, five columns of 100: columns 4, 3 and 2 fit, so the furthest left column
        // is 2.
        const int avail = s.m_cellAreaWidth - s.m_lockedColsWidth;
        int col = s.m_numCols - 1;
        int sum = 0;
        while (col >= s.m_lockedCols && sum + colWidthOf(col) <= avail) {
            sum += colWidthOf(col);
            --col;
        }
        // When all columns fit, the walk stops at the locked count, which then is the result.
        s.m_greatestLeftCol = std::max(s.m_lockedCols, std::min(col + 1, s.m_numCols - 1));
        int right = std::max(s.m_leftCol, 0);
        int x = s.m_lockedColsWidth;
        // The right column is exclusive: the first column from the left column on that does not
        // fit wholly. In the example, with left column 0, it is 3.
        while (right < s.m_numCols && x + colWidthOf(right) <= s.m_cellAreaWidth) {
            x += colWidthOf(right);
            ++right;
        }
        s.m_rightCol = right;
    }
    // Rows.
    {
        // Rows follow the same scheme; sums are long long since many rows can exceed int.
        const int avail = s.m_cellAreaHeight - s.m_lockedRowsHeight;
        long row = s.m_numRows - 1L;
        long long sum = 0;
        while (row >= s.m_lockedRows && sum + rowHeightOf(row) <= avail) {
            sum += rowHeightOf(row);
            --row;
        }
        s.m_greatestTopRow =
            static_cast<int>(std::max<long>(s.m_lockedRows, std::min(row + 1, s.m_numRows - 1L)));
        long bottom = std::max(s.m_topRow, 0);
        long long y = s.m_lockedRowsHeight;
        while (bottom < s.m_numRows && y + rowHeightOf(bottom) <= s.m_cellAreaHeight) {
            y += rowHeightOf(bottom);
            ++bottom;
        }
        s.m_bottomRow = static_cast<int>(bottom);
    }
}

void CGridControl::OnSysColorChange()
{
    for (CGridCellType* type : m_cellTypes) {
        if (type) {
            // Every registered type is told of the colour change; removed slots are skipped.
            type->OnSystemColorChange();
        }
    }
    // The heading default background follows the new button-face colour.
    S().m_headingDefaultCell->SetBackColor(gridSystem().sysColor(kColorBtnFace));
    repaint();
}

// ---- current cell --------------------------------------------------------------------------

long CGridControl::askForMoreRows()
{
    // Asks for one row past the end, so adjustRow offers the exhausted-rows hooks; the result is
    // the number of rows added, 0 when none.
    const long before = S().m_numRows;
    long row = before;
    adjustRow(row);
    return S().m_numRows - before;
}

int CGridControl::adjustRow(long& row)
{
    CGridSheetState& s = S();
    // The source and the control hook are told how many rows past the end were asked for; rows
    // they report added grow the sheet, capped at kMaxRows.
    if (row >= s.m_numRows) {
        const long rows = s.m_numRows;
        const long past = row - rows + 1;
        int added = 0;
        s.m_currentDataSource->OnRowsExhausted(
            static_cast<int>(rows), static_cast<int>(std::min<long>(past, INT_MAX)), added);
        OnRowsExhausted(rows, past, added);
        if (added > 0) {
            SetNumberRows(std::min<long>(rows + added, kMaxRows), 1);
        }
        // When still beyond the end, a drag row already on the last row refuses the move with 1;
        // otherwise the target becomes the last row.
        if (row >= s.m_numRows) {
            if (s.m_dragRow == s.m_numRows - 1) {
                return 1;
            }
            row = s.m_numRows - 1L;
        }
    }
    // Rows above the first become row 0, so headings are never reached this way.
    if (row < 0) {
        row = 0;
    }
    // With joins on, a move from a joined block jumps past it in the direction of travel, and a
    // move down into another block lands on its origin. Example: drag row 2 in a block of rows 2
    // to 4, target 3: the row becomes 5, or stays 2 when 5 does not exist.
    if (joinsOn() && s.m_dragCol >= 0 && s.m_dragRow >= 0 && row != s.m_dragRow) {
        int sc = 0;
        int ec = 0;
        long sr = 0;
        long er = 0;
        const bool fromBlock = joinRange(s.m_dragCol, s.m_dragRow, sc, sr, ec, er);
        // Moving up into the current block goes to the row above its start, or stays when the
        // block starts at row 0.
        if (row > s.m_dragRow) {
            if (fromBlock && row <= er) {
                row = er + 1 < s.m_numRows ? er + 1 : s.m_dragRow;
            } else if (joinRange(s.m_dragCol, row, sc, sr, ec, er)) {
                row = sr;
            }
        } else if (fromBlock && row >= sr) {
            row = sr - 1 >= 0 ? sr - 1 : s.m_dragRow;
        }
    }
    return 0;
}

int CGridControl::adjustCol(int& col)
{
    CGridSheetState& s = S();
    // Columns have no exhausted hooks: a target past the end refuses when already on the last
    // column, else becomes the last column.
    if (col >= s.m_numCols) {
        if (s.m_dragCol == s.m_numCols - 1) {
            return 1;
        }
        col = s.m_numCols - 1;
    }
    if (col < 0) {
        col = 0;
    }
    // The join rules match adjustRow's, applied to columns of the drag row.
    if (joinsOn() && s.m_dragCol >= 0 && s.m_dragRow >= 0 && col != s.m_dragCol) {
        int sc = 0;
        int ec = 0;
        long sr = 0;
        long er = 0;
        const bool fromBlock = joinRange(s.m_dragCol, s.m_dragRow, sc, sr, ec, er);
        if (col > s.m_dragCol) {
            if (fromBlock && col <= ec) {
                col = ec + 1 < s.m_numCols ? ec + 1 : s.m_dragCol;
            } else if (joinRange(col, s.m_dragRow, sc, sr, ec, er)) {
                col = sc;
            }
        } else if (fromBlock && col >= sc) {
            col = sc - 1 >= 0 ? sc - 1 : s.m_dragCol;
        }
    }
    return 0;
}

void CGridControl::ensureVisible(int col, long row)
{
    CGridSheetState& s = S();
    // Only scrollable rows scroll; locked rows are always shown.
    if (row >= s.m_lockedRows && row < s.m_numRows) {
        if (row < s.m_topRow) {
            s.m_topRow = static_cast<int>(row);
        } else if (row >= s.m_bottomRow) {
            // For a row below the view, the top row becomes the smallest one that still shows the
            // target wholly at the bottom. Example: area 100, rows of 20, row 10: rows 9 to 6 are
            // added for a total of 100, so the top row is 6.
            const int avail = s.m_cellAreaHeight - s.m_lockedRowsHeight;
            long top = row;
            long long sum = rowHeightOf(row);
            while (top - 1 >= s.m_lockedRows && sum + rowHeightOf(top - 1) <= avail) {
                --top;
                sum += rowHeightOf(top);
            }
            s.m_topRow = static_cast<int>(top);
        }
    }
    // Columns are treated the same way against the left and right columns.
    if (col >= s.m_lockedCols && col < s.m_numCols) {
        if (col < s.m_leftCol) {
            s.m_leftCol = col;
        } else if (col >= s.m_rightCol) {
            const int avail = s.m_cellAreaWidth - s.m_lockedColsWidth;
            int left = col;
            int sum = colWidthOf(col);
            while (left - 1 >= s.m_lockedCols && sum + colWidthOf(left - 1) <= avail) {
                --left;
                sum += colWidthOf(left);
            }
            s.m_leftCol = left;
        }
    }
    computeView();
}

int CGridControl::moveTo(int col, long row)
{
    CGridSheetState& s = S();
    // Moving to the cell already dragged to returns 0 without asking anyone or notifying.
    if (col == s.m_dragCol && row == s.m_dragRow) {
        return 0;
    }
    // With joins on, the target becomes the origin of its joined block.
    if (joinsOn() && col >= 0 && row >= 0) {
        GetJoinStartCell(&col, &row);
    }
    // The source must answer exactly 1 to allow the move, then the control hook must agree; either
    // refusal gives 2 and leaves the position as it was.
    if (s.m_currentDataSource->OnCanMove(s.m_currentCol, s.m_currentRow, col,
                                         static_cast<int>(row)) != 1) {
        return 2;
    }
    if (!OnCanMove(s.m_currentCol, s.m_currentRow, col, row)) {
        return 2;
    }
    // OnCanViewMove is asked only when the target is off screen, since only then does the view
    // scroll.
    const bool colVisible = col < s.m_lockedCols || (col >= s.m_leftCol && col < s.m_rightCol);
    const bool rowVisible = row < s.m_lockedRows || (row >= s.m_topRow && row < s.m_bottomRow);
    if ((!colVisible || !rowVisible) && !OnCanViewMove(s.m_leftCol, s.m_topRow, col, row)) {
        return 2;
    }
    s.m_dragCol = col;
    s.m_dragRow = static_cast<int>(row);
    ensureVisible(col, row);
    notify();
    return 0;
}

void CGridControl::notify()
{
    CGridSheetState& s = S();
    // In single selection, or while editing, the current cell simply follows the drag cell.
    if (!s.m_multiSelection || m_editing) {
        s.m_currentCol = s.m_dragCol;
        s.m_currentRow = s.m_dragRow;
    } else {
        CGridSelectList& list = *s.m_selectList;
        // In multi-selection the select list gets the move by its reason: mouse, right click,
        // drag, or (any other value) key.
        switch (s.m_moveReason) {
        case 1:
            list.OnMouseSelect(s.m_dragCol, s.m_dragRow, s.m_mouseKeyFlags);
            break;
        case 2:
            list.OnRightClickSelect(s.m_dragCol, s.m_dragRow);
            break;
        case 3:
            list.OnDragSelect(s.m_dragCol, s.m_dragRow);
            break;
        default:
            list.OnKeyMove(s.m_dragCol, s.m_dragRow);
            break;
        }
        int col = 0;
        int row = 0;
        // An active list with a start cell makes that start the current cell; otherwise the drag
        // cell is used.
        if (list.GetStartCell(col, row) == 0 && list.isActive()) {
            s.m_currentCol = col;
            s.m_currentRow = row;
        } else {
            s.m_currentCol = s.m_dragCol;
            s.m_currentRow = s.m_dragRow;
        }
    }
    // Changes are found against the fields recorded at the end of the last notify, so each change
    // is reported once.
    const int oldCol = s.m_previousCurrentCol;
    const int oldRow = s.m_previousCurrentRow;
    const bool colChanged = s.m_currentCol != oldCol;
    const bool rowChanged = s.m_currentRow != oldRow;
    const bool leftChanged = s.m_leftCol != s.m_previousLeftCol;
    const bool topChanged = s.m_topRow != s.m_previousTopRow;
    // The source hears of each change before the control hook.
    if (colChanged) {
        s.m_currentDataSource->OnColChange(oldCol, s.m_currentCol);
        OnColChange(oldCol, s.m_currentCol);
    }
    if (rowChanged) {
        s.m_currentDataSource->OnRowChange(oldRow, s.m_currentRow);
        OnRowChange(oldRow, s.m_currentRow);
    }
    if (colChanged || rowChanged) {
        OnCellChange(oldCol, s.m_currentCol, oldRow, s.m_currentRow);
    }
    if (leftChanged) {
        OnLeftColChange(s.m_previousLeftCol, s.m_leftCol);
    }
    if (topChanged) {
        OnTopRowChange(s.m_previousTopRow, s.m_topRow);
    }
    if (m_companion && (colChanged || rowChanged)) {
        PlaceCompanionWindow();
    }
    CGridCellInfo cell;
    if (colChanged || rowChanged) {
        // The old cell loses focus only while it is still inside the sheet.
        if (oldCol >= 0 && oldRow >= 0 && oldCol < s.m_numCols && oldRow < s.m_numRows) {
            GetDisplayCell(oldCol, oldRow, &cell);
            typeOfCell(cell)->OnKillFocus(oldCol, oldRow, cell);
        }
    }
    if (s.m_currentCol >= 0 && s.m_currentRow >= 0) {
        // The current cell is read once if anything changed, and reused for the focus and scroll
        // calls.
        if (colChanged || rowChanged || leftChanged || topChanged) {
            GetDisplayCell(s.m_currentCol, s.m_currentRow, &cell);
        }
        if (colChanged || rowChanged) {
            typeOfCell(cell)->OnSetFocus(s.m_currentCol, s.m_currentRow, cell);
        }
        if (leftChanged || topChanged) {
            typeOfCell(cell)->OnScrolled(s.m_currentCol, s.m_currentRow, cell);
        }
    }
    // Windows are only updated while painting is on.
    if (m_paintEnabled) {
        if (leftChanged || topChanged) {
            m_windows->moved(kSectionCellArea);
        }
        for (int section : {kSectionCellArea, kSectionTopHeading, kSectionSideHeading,
                            kSectionVScrollBar, kSectionHScrollBar, kSectionCorner}) {
            m_windows->update(section);
        }
    }
    // Recording the new position makes the next notify compare against it.
    s.m_previousCurrentCol = s.m_currentCol;
    s.m_previousCurrentRow = s.m_currentRow;
    s.m_previousLeftCol = s.m_leftCol;
    s.m_previousTopRow = s.m_topRow;
}

int CGridControl::GotoCell(int col, long row)
{
    // Only data cells, with no row or column adjusting; moveTo decides the rest.
    if (col < 0 || col >= S().m_numCols || row < 0 || row >= S().m_numRows) {
        return 1;
    }
    return moveTo(col, row);
}

void CGridControl::resetSelectionToCurrent()
{
    const GridSystem& system = gridSystem();
    // Without multi-selection and with neither Shift nor Ctrl held, the selection is cleared
    // before a move.
    if (!S().m_multiSelection && !system.isKeyDown(kVirtualKeyShift) &&
        !system.isKeyDown(kVirtualKeyControl)) {
        S().m_selectList->ClearAll();
    }
}

int CGridControl::GotoCol(int col)
{
    resetSelectionToCurrent();
    // adjustCol's refusal code is returned as is, and the move does not take place.
    if (const int code = adjustCol(col)) {
        return code;
    }
    return moveTo(col, S().m_dragRow);
}

int CGridControl::GotoRow(long row)
{
    resetSelectionToCurrent();
    if (const int code = adjustRow(row)) {
        return code;
    }
    return moveTo(S().m_dragCol, row);
}

int CGridControl::MoveCurrentCol(int action)
{
    CGridSheetState& s = S();
    const int from = s.m_dragCol;
    // Actions: 0 left, 1 right, 2 page left, 3 page right, 4 first column, 5 last column; others
    // do nothing.
    switch (action) {
    case 0:
        return GotoCol(from - 1);
    case 1:
        return GotoCol(from + 1);
    case 2:
    case 3: {
        // A page steps over as many columns as fit into the scrollable width. Example: page 300,
        // columns of 100, from column 2 paging right: columns 3, 4 and 5 fit, so the target is 5.
        const int page = std::max(0, s.m_cellAreaWidth - s.m_lockedColsWidth);
        const int step = action == 3 ? 1 : -1;
        int col = from;
        int used = 0;
        while (col + step >= 0 && col + step < s.m_numCols &&
               used + colWidthOf(col + step) <= page) {
            col += step;
            used += colWidthOf(col);
        }
        if (col == from) {
            col += step; // at least one column
        }
        return GotoCol(col);
    }
    case 4:
        return GotoCol(0);
    case 5:
        return GotoCol(s.m_numCols - 1);
    default:
        return 0;
    }
}

int CGridControl::MoveCurrentRow(int action)
{
    CGridSheetState& s = S();
    const long from = s.m_dragRow;
    // Row actions use the same numbering, with a page as tall as the scrollable height.
    switch (action) {
    case 0:
        return GotoRow(from - 1);
    case 1:
        return GotoRow(from + 1);
    case 2:
    case 3: {
        const int page = std::max(0, s.m_cellAreaHeight - s.m_lockedRowsHeight);
        const int step = action == 3 ? 1 : -1;
        long row = from;
        long long used = 0;
        while (row + step >= 0 && row + step < s.m_numRows &&
               used + rowHeightOf(row + step) <= page) {
            row += step;
            used += rowHeightOf(row);
        }
        if (row == from) {
            row += step;
        }
        return GotoRow(row);
    }
    case 4:
        return GotoRow(0);
    case 5:
        return GotoRow(s.m_numRows - 1L);
    default:
        return 0;
    }
}

int CGridControl::MoveCurrentColBy(int offset)
{
    // The sum is formed in long and clamped, so a large offset cannot overflow int; adjustCol then
    // clamps to the sheet.
    return GotoCol(static_cast<int>(
        std::clamp<long>(static_cast<long>(S().m_dragCol) + offset, INT_MIN, INT_MAX)));
}

int CGridControl::MoveCurrentRowBy(long offset)
{
    const long from = S().m_dragRow;
    // A positive offset that would overflow long saturates at LONG_MAX; adjustRow then treats the
    // row as past the end.
    const long row = offset > 0 && from > LONG_MAX - offset ? LONG_MAX : from + offset;
    return GotoRow(std::max<long>(row, INT_MIN));
}

int CGridControl::SetLeftCol(int col)
{
    CGridSheetState& s = S();
    // The left column is clamped between the locked columns and the furthest scroll position.
    col = std::clamp(col, s.m_lockedCols, std::max(s.m_lockedCols, s.m_greatestLeftCol));
    if (col == s.m_leftCol) {
        return 0;
    }
    // A refused view move gives 2 and keeps the view.
    if (!OnCanViewMove(s.m_leftCol, s.m_topRow, col, s.m_topRow)) {
        return 2;
    }
    s.m_leftCol = col;
    computeView();
    notify();
    return 0;
}

int CGridControl::SetTopRow(long row)
{
    CGridSheetState& s = S();
    // The top row follows the same rule as the left column.
    row = std::clamp<long>(row, s.m_lockedRows, std::max(s.m_lockedRows, s.m_greatestTopRow));
    if (row == s.m_topRow) {
        return 0;
    }
    if (!OnCanViewMove(s.m_leftCol, s.m_topRow, s.m_leftCol, row)) {
        return 2;
    }
    s.m_topRow = static_cast<int>(row);
    computeView();
    notify();
    return 0;
}

int CGridControl::MoveLeftCol(int action)
{
    CGridSheetState& s = S();
    // Actions: 0 back one, 1 forward one, 2 page back, 3 page forward, 4 first, 5 last; SetLeftCol
    // clamps each target.
    switch (action) {
    case 0: {
        int col = s.m_leftCol - 1;
        // Zero-width columns are skipped, so one step always shows a change.
        while (col > s.m_lockedCols && colWidthOf(col) == 0) {
            --col;
        }
        return SetLeftCol(col);
    }
    case 1: {
        int col = s.m_leftCol + 1;
        while (col < s.m_numCols - 1 && colWidthOf(col) == 0) {
            ++col;
        }
        return SetLeftCol(col);
    }
    case 2:
    case 3:
        // Paging forward starts at the right column; paging back moves by the visible count, at
        // least 1. Example: left 10, right 15: back gives 5.
        return SetLeftCol(action == 3 ? s.m_rightCol
                                      : s.m_leftCol - std::max(1, s.m_rightCol - s.m_leftCol));
    case 4:
        return SetLeftCol(0);
    case 5:
        return SetLeftCol(s.m_numCols);
    default:
        return 0;
    }
}

int CGridControl::MoveTopRow(int action)
{
    CGridSheetState& s = S();
    // Top row actions mirror MoveLeftCol, skipping zero-height rows.
    switch (action) {
    case 0: {
        long row = s.m_topRow - 1L;
        while (row > s.m_lockedRows && rowHeightOf(row) == 0) {
            --row;
        }
        return SetTopRow(row);
    }
    case 1: {
        long row = s.m_topRow + 1L;
        while (row < s.m_numRows - 1L && rowHeightOf(row) == 0) {
            ++row;
        }
        return SetTopRow(row);
    }
    case 2:
    case 3:
        return SetTopRow(action == 3 ? s.m_bottomRow
                                     : s.m_topRow - std::max(1, s.m_bottomRow - s.m_topRow));
    case 4:
        return SetTopRow(0);
    case 5:
        return SetTopRow(s.m_numRows);
    default:
        return 0;
    }
}

int CGridControl::MoveLeftColBy(int offset)
{
    return SetLeftCol(static_cast<int>(
        std::clamp<long>(static_cast<long>(S().m_leftCol) + offset, INT_MIN, INT_MAX)));
}

int CGridControl::MoveTopRowBy(long offset)
{
    // The sum is clamped into int before SetTopRow clamps it to the sheet.
    return SetTopRow(std::clamp<long>(S().m_topRow + offset, INT_MIN, INT_MAX));
}

int CGridControl::ResetCurrentCell()
{
    // All -1 means no current cell; the next SetNumberRows or SetNumberCols that finds rows or
    // columns moves to the first one.
    S().m_currentCol = -1;
    S().m_currentRow = -1;
    S().m_dragCol = -1;
    S().m_dragRow = -1;
    S().m_previousCurrentCol = -1;
    S().m_previousCurrentRow = -1;
    return 0;
}

int CGridControl::GetCellFromPoint(int x, int y, int* colOut, long* rowOut, GridRect* rectOut)
{
    CGridSheetState& s = S();
    // Coordinates are relative to the cell area; points outside it give 1.
    if (x < 0 || y < 0 || x >= s.m_cellAreaWidth || y >= s.m_cellAreaHeight) {
        return 1;
    }
    int col = -1;
    int px = 0;
    // Locked columns are tested first from x 0, then the scrollable ones from the left column on;
    // rows work the same way.
    for (int c = 0; c < s.m_lockedCols && col < 0; ++c) {
        if (x < px + colWidthOf(c)) {
            col = c;
        } else {
            px += colWidthOf(c);
        }
    }
    for (int c = s.m_leftCol; col < 0 && c < s.m_numCols && px < s.m_cellAreaWidth; ++c) {
        if (x < px + colWidthOf(c)) {
            col = c;
        } else {
            px += colWidthOf(c);
        }
    }
    long row = -1;
    long long py = 0;
    for (int r = 0; r < s.m_lockedRows && row < 0; ++r) {
        if (y < py + rowHeightOf(r)) {
            row = r;
        } else {
            py += rowHeightOf(r);
        }
    }
    for (long r = s.m_topRow; row < 0 && r < s.m_numRows && py < s.m_cellAreaHeight; ++r) {
        if (y < py + rowHeightOf(r)) {
            row = r;
        } else {
            py += rowHeightOf(r);
        }
    }
    // A point past the last column or row hits no cell and gives 1, leaving the outputs unchanged.
    if (col < 0 || row < 0) {
        return 1;
    }
    // With joins on, the cell reported is the block's origin.
    if (joinsOn()) {
        GetJoinStartCell(&col, &row);
    }
    if (colOut) {
        *colOut = col;
    }
    if (rowOut) {
        *rowOut = row;
    }
    if (rectOut) {
        GetCellRect(col, row, rectOut);
    }
    return 0;
}

int CGridControl::GetCellRect(int col, long row, GridRect* rect)
{
    if (!rect) {
        return 1;
    }
    CGridSheetState& s = S();
    int endCol = col;
    long endRow = row;
    // With joins on, a joined cell's rectangle covers its whole block, measured from the origin.
    if (joinsOn() && col >= 0 && row >= 0) {
        int sc = 0;
        long sr = 0;
        if (joinRange(col, row, sc, sr, endCol, endRow)) {
            col = sc;
            row = sr;
        }
    }
    // x is relative to the cell area's left edge. Side heading columns lie to its left: column -1
    // starts at minus its own width, column -2 further left.
    auto xOf = [&](int c) -> long long {
        if (c < 0) {
            long long x = s.m_sideHeadingWidth;
            for (int h = -1; h >= c; --h) {
                x -= colWidthOf(h);
            }
            return x - s.m_sideHeadingWidth; // left of the cell area
        }
        long long x = 0;
        // Locked columns are measured from 0.
        if (c < s.m_lockedCols) {
            for (int i = 0; i < c; ++i) {
                x += colWidthOf(i);
            }
            return x;
        }
        // Scrollable columns are measured from the end of the locked strip plus the columns from
        // the left column; columns scrolled out to the left get positions under or left of the
        // locked strip.
        x = s.m_lockedColsWidth;
        for (int i = s.m_leftCol; i < c; ++i) {
            x += colWidthOf(i);
        }
        for (int i = c; i < s.m_leftCol; ++i) {
            x -= colWidthOf(i);
        }
        return x;
    };
    auto yOf = [&](long r) -> long long {
        if (r < 0) {
            long long y = s.m_topHeadingHeight;
            for (long h = -1; h >= r; --h) {
                y -= rowHeightOf(h);
            }
            return y - s.m_topHeadingHeight;
        }
        long long y = 0;
        if (r < s.m_lockedRows) {
            for (long i = 0; i < r; ++i) {
                y += rowHeightOf(i);
            }
            return y;
        }
        y = s.m_lockedRowsHeight;
        for (long i = s.m_topRow; i < r; ++i) {
            y += rowHeightOf(i);
        }
        for (long i = r; i < s.m_topRow; ++i) {
            y -= rowHeightOf(i);
        }
        return y;
    };
    // Results are clamped into int, since long sums over many rows can exceed it.
    auto clampInt = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    };
    rect->left = clampInt(xOf(col));
    rect->top = clampInt(yOf(row));
    rect->right = clampInt(xOf(endCol) + colWidthOf(endCol));
    rect->bottom = clampInt(yOf(endRow) + rowHeightOf(endRow));
    return 0;
}

int CGridControl::GetRangeRect(int startCol, long startRow, int endCol, long endRow, GridRect* rect)
{
    if (!rect) {
        return 1;
    }
    CGridSheetState& s = S();
    GridRect first;
    GridRect last;
    GetCellRect(startCol, startRow, &first);
    GetCellRect(endCol, endRow, &last);
    // A start column or row scrolled out of view gets -10, so the range starts beyond the visible
    // edge.
    const bool colShown = startCol < s.m_lockedCols || startCol >= s.m_leftCol;
    const bool rowShown = startRow < s.m_lockedRows || startRow >= s.m_topRow;
    rect->left = colShown ? first.left : -10;
    rect->top = rowShown ? first.top : -10;
    rect->right = last.right;
    rect->bottom = last.bottom;
    return 0;
}

int CGridControl::GetJoinStartCell(int* col, long* row)
{
    // Result 1: null output or joins off; 2: the cell is not in a block.
    if (!col || !row) {
        return 1;
    }
    if (!joinsOn()) {
        return 1;
    }
    int sc = 0;
    int ec = 0;
    long sr = 0;
    long er = 0;
    if (!joinRange(*col, *row, sc, sr, ec, er)) {
        return 2;
    }
    *col = sc;
    *row = sr;
    return 0;
}

int CGridControl::GetJoinRange(int* col, long* row, int* endCol, long* endRow)
{
    if (!col || !row || !endCol || !endRow) {
        return 1;
    }
    int sc = 0;
    long sr = 0;
    // Unlike GetJoinStartCell, this does not check whether joins are on. A cell not in a block
    // gives itself as the end and 1.
    if (!joinRange(*col, *row, sc, sr, *endCol, *endRow)) {
        *endCol = *col;
        *endRow = *row;
        return 1;
    }
    *col = sc;
    *row = sr;
    return 0;
}

// ---- selection -----------------------------------------------------------------------------

int CGridControl::SetMultiSelectMode(int mode)
{
    // Mode 0 turns multi-selection off.
    CGridSheetState& s = S();
    if (!mode) {
        s.m_multiSelection = 0;
        s.m_selectList->SetSelectMode(0);
        return 0;
    }
    // Value 2 marks range selection, 1 plain multi-selection; whole-row highlighting is passed as
    // a select mode.
    s.m_multiSelection = m_rangeSelection ? 2 : 1;
    s.m_selectList->SetSelectMode(CGridSelectList::kModeMulti |
                                  (s.m_wholeRowHighlight ? CGridSelectList::kModeWholeRow : 0));
    return 0;
}

int CGridControl::SetRangeSelection(int flag, int value)
{
    // The current sheet's multi-selection value is only changed when multi-selection is on.
    m_rangeSelection = flag ? 1 : 0;
    m_rangeSelectionValue = value;
    if (S().m_multiSelection) {
        S().m_multiSelection = flag ? 2 : 1;
    }
    return 0;
}

int CGridControl::SelectRange(int startCol, long startRow, int endCol, long endRow)
{
    CGridSheetState& s = S();
    if (s.m_multiSelection) {
        // Blocks are only recorded in multi-selection; the drag cell moves to the range end in any
        // case.
        s.m_selectList->StartBlock(startCol, static_cast<int>(startRow));
        s.m_selectList->EndBlock(endCol, static_cast<int>(endRow));
    }
    s.m_dragCol = endCol;
    s.m_dragRow = static_cast<int>(std::clamp<long>(endRow, INT_MIN, INT_MAX));
    RedrawRange(startCol, startRow, endCol, endRow);
    return 0;
}

int CGridControl::SelectCell(int col, long row)
{
    CGridSheetState& s = S();
    // The one cell replaces the selection; the cells that lose their mark are repainted too.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // A result of 0 means a selection existed, whose area is repainted after being replaced.
    const bool hadSelection = s.m_selectList->GetTotalRange(left, top, right, bottom) == 0;
    s.m_selectList->ClearAll();
    s.m_selectList->StartBlock(col, static_cast<int>(row));
    s.m_selectList->EndBlock(col, static_cast<int>(row));
    if (hadSelection) {
        RedrawRange(left, top, right, bottom);
    }
    RedrawCell(col, row);
    return 0;
}

int CGridControl::ClearSelection()
{
    CGridSheetState& s = S();
    s.m_selectList->ClearAll();
    // The drag cell goes back to the current cell.
    s.m_dragCol = s.m_currentCol;
    s.m_dragRow = s.m_currentRow;
    return 0;
}

int CGridControl::EnumFirstSelected(int* col, long* row)
{
    int c = 0;
    int r = 0;
    // The outputs are optional; the row is widened from the list's int.
    const int result = S().m_selectList->EnumFirstSelected(c, r);
    if (col) {
        *col = c;
    }
    if (row) {
        *row = r;
    }
    return result;
}

int CGridControl::EnumNextSelected(int* col, long* row)
{
    int c = 0;
    int r = 0;
    const int result = S().m_selectList->EnumNextSelected(c, r);
    if (col) {
        *col = c;
    }
    if (row) {
        *row = r;
    }
    return result;
}

int CGridControl::EnumFirstBlock(int* startCol, long* startRow, int* endCol, long* endRow)
{
    int l = 0;
    int t = 0;
    int r = 0;
    int b = 0;
    const int result = S().m_selectList->EnumFirstBlock(l, t, r, b);
    // The block is written only when all four outputs are given.
    if (startCol && startRow && endCol && endRow) {
        *startCol = l;
        *startRow = t;
        *endCol = r;
        *endRow = b;
    }
    return result;
}

int CGridControl::EnumNextBlock(int* startCol, long* startRow, int* endCol, long* endRow)
{
    int l = 0;
    int t = 0;
    int r = 0;
    int b = 0;
    const int result = S().m_selectList->EnumNextBlock(l, t, r, b);
    if (startCol && startRow && endCol && endRow) {
        *startCol = l;
        *startRow = t;
        *endCol = r;
        *endRow = b;
    }
    return result;
}

int CGridControl::IsSelected(int col, long row, int* block)
{
    return S().m_selectList->IsSelected(col, static_cast<int>(row), block);
}

// ---- editing -------------------------------------------------------------------------------

int CGridControl::SetEditWindow(CGridEditBase* editor)
{
    // The editor is set for the current sheet only.
    m_sheetEditors[static_cast<std::size_t>(m_currentSheet)].edit = editor;
    return 0;
}

CGridEditBase* CGridControl::GetEditWindow() const
{
    CGridEditBase* own = m_sheetEditors[static_cast<std::size_t>(m_currentSheet)].edit;
    // Without a sheet editor the control's default is used.
    return own ? own : m_defaultEdit;
}

int CGridControl::SetMaskedEditWindow(CGridEditBase* editor)
{
    m_sheetEditors[static_cast<std::size_t>(m_currentSheet)].masked = editor;
    return 0;
}

CGridEditBase* CGridControl::GetMaskedEditWindow() const
{
    CGridEditBase* own = m_sheetEditors[static_cast<std::size_t>(m_currentSheet)].masked;
    return own ? own : m_defaultMaskedEdit;
}

int CGridControl::SetNewSelectList(std::unique_ptr<CGridSelectList> list)
{
    // A null list is refused with 1; otherwise the control takes ownership and the old list is
    // destroyed.
    if (!list) {
        return 1;
    }
    // The new list works under the sheet's selection mode, as the old one did.
    list->setSheet(m_sheet);
    list->SetSelectMode(S().m_selectList->GetSelectMode());
    S().m_selectList = std::move(list);
    return 0;
}

int CGridControl::SetArrowCursor(const GridCursor* cursor)
{
    if (!cursor) {
        return 1;
    }
    S().m_normalCursor = *cursor;
    return 0;
}

int CGridControl::SetColSizeCursor(const GridCursor* cursor)
{
    if (!cursor) {
        return 1;
    }
    S().m_colSizingCursor = *cursor;
    return 0;
}

int CGridControl::SetRowSizeCursor(const GridCursor* cursor)
{
    if (!cursor) {
        return 1;
    }
    S().m_rowSizingCursor = *cursor;
    return 0;
}

int CGridControl::StartEdit(int key)
{
    // Edits the current cell with the given first key.
    return StartEditAt(S().m_currentCol, S().m_currentRow, key);
}

int CGridControl::StartEditAt(int col, long row, int key)
{
    CGridSheetState& s = S();
    // Heading cells may be edited; anything outside the sheet gives 1.
    if (col < -s.m_numSideHeadingCols || col >= s.m_numCols || row < -s.m_numTopHeadingRows ||
        row >= s.m_numRows) {
        return 1;
    }
    // Editing is flagged before moving, so notify during GotoCell takes the drag cell as current
    // even in multi-selection.
    m_editing = true;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // An existing block selection is cleared and repainted, unless it was this single cell.
    const bool hadBlock = s.m_selectList->GetTotalRange(left, top, right, bottom) == 0 &&
                          s.m_selectList->blockCount() > 0;
    s.m_selectList->ClearAll();
    if (hadBlock && !(left == col && right == col && top == row && bottom == row)) {
        RedrawRange(left, top, right, bottom);
    }
    // For a data cell other than the current one, the current cell moves there first; a refused
    // move gives 2.
    if (col >= 0 && row >= 0 && (col != s.m_currentCol || row != s.m_currentRow)) {
        if (GotoCell(col, row) != 0) {
            m_editing = false;
            return 2;
        }
    }
    m_editCol = col;
    m_editRow = row;
    GetDisplayCell(col, row, &m_editCell);
    CGridCellType* type = typeOfCell(m_editCell);
    // Each refusal below clears the editing flag and returns 1.
    if (!type->CanEdit()) {
        m_editing = false;
        return 1;
    }
    const int section =
        col < 0 ? kSectionSideHeading : (row < 0 ? kSectionTopHeading : kSectionCellArea);
    GridRect rect;
    GetCellRect(col, row, &rect);
    // The editor rectangle stops one pixel inside the cell's right and bottom edges; the type may
    // then change it.
    --rect.right;
    --rect.bottom;
    type->OnEditStartRect(rect);
    if (m_editCell.GetReadOnly()) {
        m_editing = false;
        return 1;
    }
    // A cell with an input mask uses the masked editor.
    CGridEditBase* editor =
        m_editCell.HasProperty(CGridCellInfo::kPropMask) ? GetMaskedEditWindow() : GetEditWindow();
    if (!editor) {
        m_editing = false;
        return 1;
    }
    const char* text = m_editCell.GetTextPtr();
    // The text is placed before the start hooks run, so they see it.
    editor->setEditText(text ? text : "");
    // The source must answer exactly 1; then the control hook, which may replace the editor, must
    // agree and leave one.
    if (s.m_currentDataSource->OnEditStart(col, static_cast<int>(row), editor) != 1 || !editor ||
        !OnEditStart(col, row, &editor) || !editor) {
        m_editing = false;
        return 1;
    }
    // The cell is read again, since the hooks may have changed it.
    GetDisplayCell(col, row, &m_editCell);
    text = m_editCell.GetTextPtr();
    editor->setEditText(text ? text : "");
    editor->setEditFont(m_editCell.HasProperty(CGridCellInfo::kPropFont) ? m_editCell.GetFont()
                                                                         : s.m_defaultFont);
    if (m_editCell.HasProperty(CGridCellInfo::kPropMask)) {
        editor->setEditMask(m_editCell.GetMaskPtr() ? m_editCell.GetMaskPtr() : "");
    }
    m_editSection = section;
    m_editorInUse = editor;
    editor->showEditor(section, rect);
    // A key of 1 or more is typed into the editor as its first character.
    if (key >= 1) {
        editor->typeChar(static_cast<unsigned>(key));
    }
    return 0;
}

int CGridControl::storeText(int col, long row, std::string_view text)
{
    return QuickSetText(col, row, text);
}

int CGridControl::EndEdit(std::string_view text, int cancelled, int moveOn, int nextCol,
                          long nextRow)
{
    // Without an open edit there is nothing to end, and 0 is returned.
    if (!m_editing || !m_editorInUse) {
        return 0;
    }
    CGridSheetState& s = S();
    CGridEditBase* editor = m_editorInUse;
    const int col = m_editCol;
    const long row = m_editRow;
    // An accepted edit must be agreed by the source (exactly 1) and by the hook; otherwise 1 and
    // the editor stays open.
    if (!cancelled) {
        if (s.m_currentDataSource->OnEditEnd(col, static_cast<int>(row), editor, text, 0) != 1 ||
            !OnEditEnd(col, row, editor, text, 0)) {
            return 1; // the editor stays open
        }
    } else {
        // A cancel is reported to both with flag 1, and their answers are ignored.
        s.m_currentDataSource->OnEditEnd(col, static_cast<int>(row), editor, text, 1);
        OnEditEnd(col, row, editor, text, 1);
    }
    // Focus returns to the cell area only if the editor had it.
    const bool hadFocus = editor->hasEditFocus();
    editor->hideEditor();
    m_editing = false;
    m_editorInUse = nullptr;
    if (hadFocus) {
        m_windows->setFocus(kSectionCellArea);
    }
    if (!cancelled) {
        storeText(col, row, text);
        RedrawCell(col, row);
        // With text overflow on, text wider than its column repaints the whole grid when the right
        // neighbour is empty, since it may spill into it.
        if (s.m_navigationFlags[3] && col >= 0 && col < s.m_numCols - 1 && row >= 0 &&
            QuickGetText(col + 1, row).empty() &&
            m_windows->textWidth(text, m_editCell.GetFont()) > colWidthOf(col)) {
            repaint();
        }
    }
    // Moving on only happens for edits in the cell area.
    if (!moveOn || m_editSection != kSectionCellArea) {
        return 0;
    }
    // Past a joined block in the direction of travel, then wrap round the sheet.
    int sc = 0;
    int ec = 0;
    long sr = 0;
    long er = 0;
    if (joinsOn() && nextCol >= 0 && nextRow >= 0 && nextCol < s.m_numCols &&
        nextRow < s.m_numRows && joinRange(nextCol, nextRow, sc, sr, ec, er) && sc == col &&
        sr == row) {
        if (nextCol > col) {
            nextCol = ec + 1;
        } else if (nextCol < col) {
            nextCol = sc - 1;
        }
        if (nextRow > row) {
            nextRow = er + 1;
        } else if (nextRow < row) {
            nextRow = sr - 1;
        }
    }
    // After the join step, each axis wraps on its own: with 5 columns, next column 5 becomes 0 in
    // the same row.
    if (s.m_numCols <= 0 || s.m_numRows <= 0) {
        return 0;
    }
    if (nextCol < 0) {
        nextCol = s.m_numCols - 1;
    } else if (nextCol >= s.m_numCols) {
        nextCol = 0;
    }
    if (nextRow < 0) {
        nextRow = s.m_numRows - 1;
    } else if (nextRow >= s.m_numRows) {
        nextRow = 0;
    }
    int dataNextCol = nextCol;
    int dataNextRow = static_cast<int>(nextRow);
    // The source may change the next cell and must answer exactly 1; then the hook may change it
    // or refuse.
    if (s.m_currentDataSource->OnEditNext(col, static_cast<int>(row), dataNextCol, dataNextRow) !=
        1) {
        return 0;
    }
    nextCol = dataNextCol;
    nextRow = dataNextRow;
    if (!OnEditNext(col, row, &nextCol, &nextRow)) {
        return 0;
    }
    // Returns 1 when an edit was started at the next cell.
    return StartEditAt(nextCol, nextRow, 0) == 0 ? 1 : 0;
}

bool CGridControl::offerEditKey(unsigned* key)
{
    if (!m_editing || !key) {
        return false;
    }
    unsigned sourceKey = *key;
    // The source may change the key and must answer exactly 1; the control hook then sees the
    // source's key.
    if (S().m_currentDataSource->OnEditKey(m_editCol, static_cast<int>(m_editRow), m_editorInUse,
                                           sourceKey) != 1) {
        return false;
    }
    *key = sourceKey;
    // True means the hook took the key.
    return OnEditKey(m_editCol, m_editRow, m_editorInUse, key) != 0;
}

int CGridControl::CancelEdit()
{
    if (!m_editing) {
        return 0;
    }
    // Unlike EndEdit, cancelling here calls no source or control hooks.
    m_editing = false;
    if (m_editorInUse) {
        const bool hadFocus = m_editorInUse->hasEditFocus();
        m_editorInUse->hideEditor();
        if (hadFocus) {
            m_windows->setFocus(kSectionCellArea);
        }
    }
    m_editorInUse = nullptr;
    return 0;
}

// ---- clipboard and drag --------------------------------------------------------------------

std::string CGridControl::selectionText()
{
    // Cells are joined with a tab inside a row and a line feed when the row changes, in the order
    // the select list enumerates them.
    std::string text;
    int col = 0;
    long row = 0;
    long previousRow = 0;
    bool first = true;
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row)) {
        if (!first) {
            text += row == previousRow ? '\t' : '\n';
        }
        text += QuickGetText(col, row);
        previousRow = row;
        first = false;
    }
    return text;
}

int CGridControl::CopySelected(int cut)
{
    if (!m_clipboard) {
        return 1;
    }
    const std::string text = selectionText();
    // Nothing is cut unless the clipboard took the text.
    if (!m_clipboard->setText(text)) {
        return 1;
    }
    if (cut) {
        int col = 0;
        long row = 0;
        // The cells are collected first and cleared afterwards, so the enumeration runs over the
        // selection as it was.
        std::vector<std::pair<int, long>> cells;
        for (int more = EnumFirstSelected(&col, &row); more == 0;
             more = EnumNextSelected(&col, &row)) {
            cells.emplace_back(col, row);
        }
        CGridCellInfo empty;
        for (const auto& [c, r] : cells) {
            SetCell(c, r, &empty);
        }
    }
    ClearSelection();
    repaint();
    return 0;
}

// Without a clipboard or text the result is 1.
int CGridControl::Paste()
{
    if (!m_clipboard) {
        return 1;
    }
    const std::optional<std::string> text = m_clipboard->text();
    if (!text) {
        return 1;
    }
    return PasteText(*text);
}

int CGridControl::PasteText(std::string_view text)
{
    CGridSheetState& s = S();
    // Pasting starts at the current cell, or at 0 for a missing coordinate.
    const int startCol = std::max(0, s.m_currentCol);
    const long startRow = std::max(0, s.m_currentRow);
    int col = startCol;
    long row = startRow;
    int maxCol = -1;
    long maxRow = -1;
    CGridCellInfo cell;
    std::size_t pos = 0;
    // Tabs advance the column; CR, LF or CRLF start a new row at the start column. Example:
    // "a\tb\r\nc" pasted at (1,2) puts a at (1,2), b at (2,2) and c at (1,3).
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\t\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view field = text.substr(pos, end - pos);
        // Fields outside the sheet are skipped; each written cell gets its text stored with text
        // format.
        if (col < s.m_numCols && row < s.m_numRows) {
            GetCell(col, row, &cell);
            cell.SetText(field);
            cell.SetFormat(CGridCellInfo::kFormatText);
            SetCell(col, row, &cell);
            // Only non-empty fields extend the block selected afterwards; the example selects
            // (1,2) to (2,3).
            if (!field.empty()) {
                maxCol = std::max(maxCol, col);
                maxRow = std::max(maxRow, row);
            }
        }
        if (end >= text.size()) {
            break;
        }
        if (text[end] == '\t') {
            if (col < INT_MAX) {
                ++col;
            }
        } else {
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
                ++end;
            }
            col = startCol;
            ++row;
            if (end + 1 == text.size()) {
                break; // a final line end starts no new field
            }
        }
        pos = end + 1;
    }
    s.m_selectList->ClearAll();
    // Pasting only empty fields, an empty string included, leaves no selection.
    if (maxCol >= 0 && maxRow >= 0) {
        if (s.m_multiSelection) {
            s.m_selectList->StartBlock(startCol, static_cast<int>(startRow));
            s.m_selectList->EndBlock(maxCol, static_cast<int>(maxRow));
        } else {
            s.m_selectList->StartBlock(startCol, static_cast<int>(startRow));
            s.m_selectList->EndBlock(maxCol, static_cast<int>(maxRow));
        }
    }
    repaint();
    return 0;
}

int CGridControl::EnableDragDrop(int flag)
{
    // The drop target follows the flag when a drag-drop helper exists.
    m_dragDropEnabled = flag != 0;
    if (m_dragDrop) {
        m_dragDrop->enableDropTarget(m_dragDropEnabled);
    }
    return 0;
}

int CGridControl::helpRequest(int col, long row, int section, int request)
{
    // Any nonzero request counts as 1; the handler, when set, receives the context the hook
    // returned.
    const int context = OnHelp(col, row, section, request ? 1 : 0);
    if (m_helpHandler) {
        m_helpHandler(context);
    }
    return context;
}

int CGridControl::StartDragDrop()
{
    if (!m_dragDrop) {
        return 1;
    }
    m_dragDrop->startDrag(selectionText());
    return 0;
}

int CGridControl::dropTargetEnter(const std::string& text)
{
    return OnDragEnter(&text);
}

int CGridControl::dropTargetOver(const std::string& text, int x, int y)
{
    int col = -1;
    long row = -1;
    // A point on no cell is reported as column and row -1.
    GetCellFromPoint(x, y, &col, &row);
    return OnDragOver(&text, col, row);
}

int CGridControl::dropTargetDrop(const std::string& text, int x, int y)
{
    int col = -1;
    long row = -1;
    if (GetCellFromPoint(x, y, &col, &row) != 0) {
        col = -1;
        row = -1;
    }
    const int answer = OnDragDrop(&text, col, row);
    // The text is pasted only when the hook accepts and the point is on a cell, after moving there
    // or finding the cell already current.
    if (answer && col >= 0 && row >= 0) {
        if (GotoCell(col, row) == 0 || (GetCurrentCol() == col && GetCurrentRow() == row)) {
            PasteText(text);
        }
    }
    return answer;
}

void CGridControl::dropTargetScroll(int x, int y)
{
    // A point within 10 pixels of an edge of the cell area scrolls one column or row that way.
    constexpr int kEdge = 10;
    const CGridSheetState& s = S();
    if (x >= 0 && x < kEdge) {
        MoveLeftCol(0);
    } else if (x < s.m_cellAreaWidth && x >= s.m_cellAreaWidth - kEdge) {
        MoveLeftCol(1);
    }
    if (y >= 0 && y < kEdge) {
        MoveTopRow(0);
    } else if (y < s.m_cellAreaHeight && y >= s.m_cellAreaHeight - kEdge) {
        MoveTopRow(1);
    }
}

// ---- find and sort -------------------------------------------------------------------------

int CGridControl::FindDialog()
{
    // Only one find dialog at a time; m_findOpen is cleared by a closing request in OnFindReplace.
    if (m_findOpen || !m_findDialog) {
        return 1;
    }
    if (!m_findDialog->open(false)) {
        return 1;
    }
    m_findOpen = true;
    return 0;
}

int CGridControl::ReplaceDialog()
{
    if (m_findOpen || !m_findDialog) {
        return 1;
    }
    if (!m_findDialog->open(true)) {
        return 1;
    }
    m_findOpen = true;
    return 0;
}

int CGridControl::SetFindOption(int flag)
{
    // Any nonzero flag adds kFindAllColumns to later searches.
    m_findExtraFlag = flag ? 1 : 0;
    return 0;
}

int CGridControl::FindFirst(std::string_view text, int* col, long* row, long flags)
{
    if (!col || !row || !rowInIntRange(*row)) {
        return 1;
    }
    // The search starts from the data column mapped to the grid column, and a found data column is
    // mapped back.
    int dataCol = mappedColumn(*col);
    int dataRow = static_cast<int>(*row);
    const int result =
        S().m_currentDataSource->FindFirst(text, dataCol, dataRow, static_cast<int>(flags));
    if (result == 0) {
        *col = gridColumnOfData(dataCol);
        *row = dataRow;
    }
    return result;
}

int CGridControl::FindNext(std::string_view text, int* col, long* row, long flags)
{
    if (!col || !row || !rowInIntRange(*row)) {
        return 1;
    }
    int dataCol = mappedColumn(*col);
    int dataRow = static_cast<int>(*row);
    const int result =
        S().m_currentDataSource->FindNext(text, dataCol, dataRow, static_cast<int>(flags));
    if (result == 0) {
        *col = gridColumnOfData(dataCol);
        *row = dataRow;
    }
    return result;
}

int CGridControl::replaceInCurrentCell(const GridFindRequest& request)
{
    CGridSheetState& s = S();
    const int col = s.m_currentCol;
    const long row = s.m_currentRow;
    if (col < 0 || row < 0 || col >= s.m_numCols || row >= s.m_numRows) {
        return 1;
    }
    std::string text = QuickGetText(col, row);
    const bool ignoreCase = !request.matchCase;
    // Whole-cell mode replaces the text only when it all matches and is not empty; otherwise each
    // occurrence is replaced. 1 when nothing matched.
    if (request.wholeCell) {
        if (text.empty() || !sameText(text, request.findText, ignoreCase)) {
            return 1;
        }
        text = request.replaceText;
    } else if (!replaceOccurrences(text, request.findText, request.replaceText, ignoreCase)) {
        return 1;
    }
    QuickSetText(col, row, text);
    RedrawCell(col, row);
    return 0;
}

void CGridControl::OnFindReplace(const GridFindRequest& request)
{
    if (!m_findOpen) {
        return;
    }
    if (request.closing) {
        m_findOpen = false;
        return;
    }
    // The dialog's choices become search flags; whole-cell and case-matching are the defaults
    // without flags.
    const long flags =
        (request.wholeCell ? 0 : kFindPartial) | (request.matchCase ? 0 : kFindIgnoreCase) |
        (request.searchDown ? 0 : kFindBackwards) | (m_findExtraFlag ? kFindAllColumns : 0);
    if (request.replaceCurrent) {
        replaceInCurrentCell(request);
    }
    if (!request.findNext && !request.replaceAll) {
        return;
    }
    // An empty search returns focus to the dialog.
    if (request.findText.empty()) {
        if (m_findDialog) {
            m_findDialog->focus();
        }
        return;
    }
    CGridSheetState& s = S();
    int col = std::max(0, s.m_currentCol);
    long row = s.m_currentRow;
    if (!request.replaceAll) {
        // Find next moves to the match, or refocuses the dialog when there is none.
        if (FindNext(request.findText, &col, &row, flags) == 0) {
            GotoCell(col, row);
        } else if (m_findDialog) {
            m_findDialog->focus();
        }
        return;
    }
    // Replace all: each matching cell once, even when the replacement still matches.
    std::set<std::pair<int, long>> visited;
    bool any = false;
    // The current cell is the first candidate (the search steps past it).
    if (replaceInCurrentCell(request) == 0) {
        visited.emplace(s.m_currentCol, s.m_currentRow);
        any = true;
    }
    // The loop is bounded by the cell count plus one, and the visited set stops it at the first
    // repeat, so a replacement that still matches is not replaced again.
    const long long limit = static_cast<long long>(s.m_numCols) * s.m_numRows + 1;
    for (long long step = 0; step < limit; ++step) {
        if (FindNext(request.findText, &col, &row, flags) != 0) {
            break;
        }
        if (!visited.emplace(col, row).second) {
            break;
        }
        // A refused move stops the run unless the current cell is already the match.
        if (GotoCell(col, row) != 0 && (s.m_currentCol != col || s.m_currentRow != row)) {
            break;
        }
        replaceInCurrentCell(request);
        any = true;
    }
    if (!any && m_findDialog) {
        m_findDialog->focus();
    }
    repaint();
}

int CGridControl::SortBy(int col, int flags)
{
    // The grid column is mapped to its data column before sorting; the source's result is returned
    // after repainting.
    if (col < 0 || col >= S().m_numCols) {
        return 1;
    }
    const int result = S().m_currentDataSource->SortBy(mappedColumn(col), flags);
    repaint();
    return result;
}

int CGridControl::SortBy(const int* cols, int count, int flags)
{
    if (!cols || count <= 0) {
        return 1;
    }
    std::vector<int> mapped;
    mapped.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // All columns are checked before anything is sorted.
        if (cols[i] < 0 || cols[i] >= S().m_numCols) {
            return 1;
        }
        mapped.push_back(mappedColumn(cols[i]));
    }
    const int result = S().m_currentDataSource->SortBy(mapped.data(), count, flags);
    repaint();
    return result;
}

// ---- printing ------------------------------------------------------------------------------

int CGridControl::PrintInit(const GridPrintDevice& device, int startCol, long startRow, int endCol,
                            long endRow)
{
    // Printing is handled by the printer helper made in the constructor.
    return m_printer->PrintInit(device, startCol, startRow, endCol, endRow);
}

int CGridControl::PrintPage(GridPrintTarget& target, int page)
{
    return m_printer->PrintPage(target, page);
}

int CGridControl::PrintSetOption(int option, long value)
{
    return m_printer->PrintSetOption(option, value);
}

int CGridControl::PrintGetOption(int option, long* value) const
{
    return m_printer->PrintGetOption(option, value);
}

} // namespace gridctrl::model
