/*
 * Wraps a grid control as a scriptable view of several sheets, where most public members take
 * 1-based positions, turn them into the control's 0-based cells (with -1 for the heading row or
 * column), run inside guarded so that any exception is logged and becomes a failure value, and
 * redraw what they changed. Cell attributes are changed by reading a cell into the one shared
 * scratch cell, altering one field and storing it back, singly, down a column, across a sheet or
 * through the heading default. Sheets are written as CSV text built by sheetText and read from CSV
 * or spectrum data files into new or existing sheets; menu commands reach these through OnCommand
 * once the host verifies them. Each sheet that is saved or opened is kept: its change count is
 * recorded, and a hash of its text taken when the grid calls its watch lets sheetsChanged tell a
 * closing window whether anything differs.
 */
#include "app/windows/HarluneGridView.h"

#include "app/shell/INIFileSupport.h"
#include "app/spectrum/AtomicFile.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "app/windows/GridCsv.h"
#include "gridctrl/model/GridSystem.h"
#include "platform/automation/FailureReports.h"
#include "platform/automation/TypeLibraryEnums.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

using gridctrl::model::CGridCellInfo;
using gridctrl::model::CGridControl;
using gridctrl::model::CHarluneGridCtrl;
using gridctrl::model::GridPen;
namespace mv = platform::automation;

namespace {

// The markers are compared with whole lines after splitLines has taken off one CR, so a marker
// with spaces around it or other text on its line does not match.
constexpr const char* kBeginMarker = ">>>>>Begin Spectral Data<<<<<";
constexpr const char* kEndMarker = ">>>>>End Spectral Data<<<<<";
// kGridFileTitle serves both open commands; runSaveCommand picks one of the two save titles
// according to whether all sheets are written.
constexpr const char* kGridFileTitle = "Open Grid File";
constexpr const char* kSaveSheetTitle = "Save Current Grid Sheet";
constexpr const char* kSaveAllSheetsTitle = "Save All Grid Sheets";

// One list separator for the whole program, held in a function-local static so that it holds ","
// from its first use whatever the order of start-up; setGridListSeparator writes it and every CSV
// read and write here takes it through gridListSeparator.
std::string& listSeparatorSetting()
{
    static std::string separator = ",";
    return separator;
}

// Built once on the first call and handed out by reference; the last entry lets the user pick a
// file of any name.
const std::vector<GridFileFilter>& csvFilters()
{
    static const std::vector<GridFileFilter> filters = {{"CSV Files (*.csv)", "*.csv"},
                                                        {"All Files (*.*)", "*.*"}};
    return filters;
}

// The first filter joins every spectrum extension in one ';'-separated pattern, so the dialog
// lists them together under one entry.
const std::vector<GridFileFilter>& spectrumFilters()
{
    static const std::vector<GridFileFilter> filters = {
        {"Harlune Spectra", "*.scope;*.absorbance;*.transmission;*.irradiance;*.dark;*.sample;"
                            "*.reference;*.sampledark"},
        {"All Files (*.*)", "*.*"}};
    return filters;
}

// Why a file could not be opened, for an outside client's reply (nothing when none gathers).
std::nullopt_t unreadable(const std::string& path)
{
    // Returning std::nullopt_t lets readWholeFile write "return unreadable(path)" from a function
    // returning an optional. Nothing is recorded unless FailureReports is gathering, and the text
    // falls back to a plain sentence when fileOpenFailure gives an empty reason.
    if (platform::automation::FailureReports::gathering()) {
        const std::string failure = app::spectrum::fileOpenFailure(path);
        platform::automation::FailureReports::add(
            "The file " + path + " could not be opened.\n" +
            (failure.empty() ? "It cannot be read." : failure));
    }
    return std::nullopt;
}

// The whole file, or nothing when it is a folder or cannot be read. Every open of a grid
// reads through here, so each tells a client why it failed in the same words.
std::optional<std::string> readWholeFile(const std::string& path)
{
    // The error_code overloads make a missing path or a failed stat give false or an error instead
    // of throwing.
    std::error_code error;
    // A folder, a missing path or anything that is not a regular file is refused here, before any
    // stream is opened.
    if (!std::filesystem::is_regular_file(path, error))
        return unreadable(path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return unreadable(path);
    // Read in blocks: a byte at a time through stream iterators cost as much as the parse.
    std::string bytes;
    // The size only sizes the reserve: the loop below reads until the stream stops, so a file that
    // grows or shrinks meanwhile is still read whole. Sizes of 2^31 bytes and more are not
    // reserved, and the string grows as blocks arrive.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size < (std::uintmax_t{1} << 31))
        bytes.reserve(static_cast<std::size_t>(size));
    // A 64 KiB block on the stack; each pass appends what the read delivered.
    char block[1 << 16];
    for (;;) {
        file.read(block, sizeof block);
        // gcount is appended before the stream state is tested, so the last, short block is kept.
        // Example: a 70,000-byte file gives one full block of 65,536 bytes, then one of 4,464
        // bytes with the stream failing at end of file, and both are appended.
        bytes.append(block, static_cast<std::size_t>(file.gcount()));
        if (!file)
            break;
    }
    // Stopping at end of file sets failbit but not badbit, so only a real read error returns
    // nothing; that path adds no failure report.
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// Lines split at LF with a CR before it taken off; a last line without a line break counts.
std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Example: "a\r\nb\n" gives "a" and "b" and no empty third line, since the loop ends when
    // start reaches the size; "\n\n" gives two empty lines, and empty input gives none. The views
    // point into bytes, which must outlive the result.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The start of the next line is worked out while end may still be npos, before end is
        // replaced by the size.
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // Only one CR right before the line break is taken off; a CR anywhere else stays part of
        // the line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// The label the open commands give a sheet: the file's title and extension ("%s.%s").
std::string fileLabel(const std::string& path)
{
    // Example: "/data/run7.csv" gives stem "run7" and extension ".csv", and the label "run7.csv";
    // a path with no extension still gets the dot, so "/data/run7" gives "run7.".
    const std::filesystem::path p(path);
    std::string extension = p.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    return p.stem().string() + "." + extension;
}

class WaitCursor
{
public:
    // The host's wait cursor is shown for the object's life and ended by the destructor, also when
    // an exception leaves the scope; copying is forbidden so that each begin is ended once.
    explicit WaitCursor(GridViewHost& host) : m_host(host) { m_host.beginWaitCursor(); }
    ~WaitCursor() { m_host.endWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    GridViewHost& m_host;
};

// Puts the sheet that was current back when a member worked on another one.
class SheetRestorer
{
public:
    // The current sheet is recorded when the restorer is made, so it must be made before any sheet
    // is selected.
    explicit SheetRestorer(CGridControl& grid) : m_grid(grid), m_sheet(grid.GetCurrentSheet()) {}
    ~SheetRestorer()
    {
        // The sheet is selected back with flag 0, as sheetText and OpenSheet select, and only when
        // it moved; an early return from the scope restores it too.
        if (m_grid.GetCurrentSheet() != m_sheet)
            m_grid.SelectSheet(m_sheet, 0);
    }
    SheetRestorer(const SheetRestorer&) = delete;
    SheetRestorer& operator=(const SheetRestorer&) = delete;

private:
    CGridControl& m_grid;
    int m_sheet;
};

// True when something of that name is there that writing the file would replace: a folder of
// that name is not (the write fails and says so).
bool replaceableEntryExists(const std::string& path)
{
    struct stat entry
    {};
    // lstat looks at the entry itself: a symbolic link counts as there even when it points
    // nowhere, and a link to a folder counts, since its own mode is a link and not a folder.
    return ::lstat(path.c_str(), &entry) == 0 && !S_ISDIR(entry.st_mode);
}

// The one question before files of the given names are replaced, naming each of them.
std::string replaceQuestion(const std::vector<std::string>& names)
{
    // One name gives the singular question; two or more are listed one per line, e.g. "These files
    // exist:\na.csv\nb.csv\nDo you wish to replace them?".
    if (names.size() == 1)
        return "The file " + names.front() + " exists.\nDo you wish to replace it?";
    std::string text = "These files exist:";
    for (const std::string& name : names)
        text += "\n" + name;
    return text + "\nDo you wish to replace them?";
}

} // namespace

const std::string& gridListSeparator()
{
    // The reference stays valid for the program's life, but what it holds changes with each
    // setGridListSeparator.
    return listSeparatorSetting();
}

void setGridListSeparator(std::string separator)
{
    // An empty separator falls back to ","; a longer one is cut to its first three bytes, so
    // "::::" is stored as ":::".
    listSeparatorSetting() = separator.empty() ? std::string(",") : separator.substr(0, 3);
}

std::string gridListSeparatorFrom(const std::string& stored, const std::string& decimalSeparator)
{
    // Without a stored value the separator avoids clashing with the user's decimal separator:
    // decimal "," gives ";", any other gives ","; a stored value wins and is cut to three bytes.
    if (stored.empty())
        return decimalSeparator == "," ? ";" : ",";
    return stored.substr(0, 3);
}

void loadGridListSeparator()
{
    CINIFileSupport settings(nullptr, 1);
    // The default is empty so that a missing key reaches the choice by decimal separator in
    // gridListSeparatorFrom.
    const std::string stored = settings.GetStringDefault("GridFiles", "ListSeparator", "");
    setGridListSeparator(gridListSeparatorFrom(stored, gridctrl::model::userDecimalSeparator()));
}

std::string cutUtf8(std::string_view text, std::size_t limit)
{
    // Example: "aé" is the bytes 61 C3 A9; with limit 2, text[2] is A9, a continuation byte, so
    // end backs off to 1 and the result is "a" rather than a broken character. text[end] is in
    // range because end is below the size here.
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = limit;
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

CHarluneGridView::CHarluneGridView(GridViewHost& host)
    : m_host(host), m_grid(std::make_unique<CHarluneGridCtrl>())
{
    // The control is created once for the view's life; InitGrid later sets the sheets it holds.
    m_grid->CreateGrid();
}

CHarluneGridView::~CHarluneGridView()
{
    // Each sheet's watch is replaced by an empty one, since the callbacks keepSheet registers
    // capture this and must not run once the view is gone.
    forgetSheets();
}

template <typename Result, typename Body>
Result CHarluneGridView::guarded(int line, Result failure, Body body)
{
    // The fault hook, when set, runs inside the try before the body, so whatever it throws takes
    // the same path as a failing body. Every exception is logged with kSourceName and the caller's
    // line and yields the failure value; a throw from the logger itself is swallowed so that
    // nothing leaves this member. A guarded member that calls another one catches the inner
    // failure there, and the outer body goes on with false.
    try {
        if (m_faultHook)
            m_faultHook();
        return body();
    } catch (...) {
        try {
            m_host.logException(kSourceName, line);
        } catch (...) {
        }
        return failure;
    }
}

// A cell read into the scratch cell, then changed and stored; false when the control refuses
// the store (a cell outside the sheet).
template <typename Setter> bool CHarluneGridView::cellSet(int col, long row, Setter setter)
{
    // The cell is cleared before it is read so that no field left from an earlier use of the
    // scratch cell is stored into this one; reading before storing keeps every field the setter
    // does not change.
    m_scratch.ClearInfo();
    // What GetCell returns is not checked: for a cell outside the sheet it is the store below that
    // reports failure.
    m_grid->GetCell(col, row, &m_scratch);
    setter(m_scratch);
    return m_grid->SetCell(col, row, &m_scratch) == 0;
}

template <typename Getter> auto CHarluneGridView::cellGet(int col, long row, Getter getter)
{
    // The getter sees the cleared scratch cell with whatever GetCell filled in; no failure is
    // reported, so a cell outside the sheet yields the cleared cell's value.
    m_scratch.ClearInfo();
    m_grid->GetCell(col, row, &m_scratch);
    return getter(m_scratch);
}

template <typename Setter> bool CHarluneGridView::columnSet(int col, Setter setter)
{
    // col is 1-based here, unlike cellSet: column 3 writes cells (2, 0) to (2, rows - 1).
    bool stored = true;
    const long rows = m_grid->GetNumberRows();
    // A column outside the sheet writes nothing but still redraws and returns false.
    if (col < 1 || col > m_grid->GetNumberCols())
        stored = false;
    else
        for (long r = 0; r < rows; ++r)
            stored = cellSet(col - 1, r, setter) && stored;
    m_grid->RedrawAll();
    return stored;
}

template <typename Setter> bool CHarluneGridView::sheetSet(Setter setter, bool withHeadings)
{
    WaitCursor wait(m_host);
    bool stored = true;
    const long rows = m_grid->GetNumberRows();
    const int cols = m_grid->GetNumberCols();
    // With headings, the loops also take row -1 and column -1, so the heading cells and the corner
    // cell (-1, -1) get the change as well.
    const int first = withHeadings ? -1 : 0;
    for (long r = first; r < rows; ++r)
        for (int c = first; c < cols; ++c)
            stored = cellSet(c, r, setter) && stored;
    m_grid->RedrawAll();
    return stored;
}

template <typename Setter> bool CHarluneGridView::headingSet(Setter setter)
{
    // Works on the control's heading default, not on each heading cell; the scratch cell is not
    // cleared first, and GetHeadingDefault fills it.
    m_grid->GetHeadingDefault(&m_scratch);
    setter(m_scratch);
    const bool stored = m_grid->SetHeadingDefault(&m_scratch) == 0;
    m_grid->RedrawAll();
    return stored;
}

template <typename Getter> auto CHarluneGridView::headingGet(Getter getter)
{
    m_grid->GetHeadingDefault(&m_scratch);
    return getter(m_scratch);
}

GridPen* CHarluneGridView::borderPen(COLORREF colour)
{
    // One pen per colour, created on first use and owned by m_pens; this file never erases from
    // it, so a pointer handed to a cell stays valid while the view lives, and every cell of a
    // colour shares one pen.
    auto& pen = m_pens[colour];
    if (!pen)
        pen = std::make_unique<GridPen>(GridPen::Solid, 1, colour);
    return pen.get();
}

// ---- set-up ---------------------------------------------------------------------------------

bool CHarluneGridView::setUpSheet(int columns, long rows)
{
    // Labels the current sheet only, so the caller selects the sheet first; rows are numbered 1 to
    // rows in the side headings and columns 1 to columns in the top headings.
    CHarluneGridCtrl& g = *m_grid;
    bool stored = true;
    char label[32];
    for (long r = 0; r < rows; ++r) {
        std::snprintf(label, sizeof label, "%ld", r + 1);
        stored = cellSet(-1, r, [&](CGridCellInfo& c) { c.SetText(label); }) && stored;
    }
    for (int c = 0; c < columns; ++c) {
        std::snprintf(label, sizeof label, "%d", c + 1);
        stored = cellSet(c, -1, [&](CGridCellInfo& cell) { cell.SetText(label); }) && stored;
    }
    g.RedrawAll();
    return stored;
}

bool CHarluneGridView::InitGrid(int columns, int rows, int sheets, const char* title)
{
    return guarded(__LINE__, false, [&] {
        CHarluneGridCtrl& g = *m_grid;
        // Counts are checked before anything is changed: a bad count returns false and leaves the
        // grid and the kept sheets as they were.
        if (columns < 0 || columns > CGridControl::kMaxCols || rows < 0 || sheets < 1 ||
            sheets > CGridControl::kMaxSheets)
            return false;
        // The old sheets' watches are dropped before their kept entries are cleared; keepSheets at
        // the end records every new sheet as unchanged.
        forgetSheets();
        m_keptSheets.clear();
        // Two fonts are added once and shared by all sheets through their indexes: fontA for
        // cells, fontB (weight 900) for the heading default.
        const int fontA = g.AddFont("Arial", 14, 0);
        const int fontB = g.AddFont("Arial", 16, 900);
        // The counts are set once on the sheet current before the sheets are added, then again on
        // each sheet after it is selected below.
        bool stored = g.SetNumberCols(columns, 0) == 0;
        stored = g.SetNumberRows(rows, 0) == 0 && stored;
        stored = g.SetNumberSheets(sheets) == 0 && stored;
        char label[32];
        for (int i = 0; i < sheets; ++i) {
            std::snprintf(label, sizeof label, "Sheet %d", i + 1);
            g.AddTab(label, i);
            // Each sheet is selected in turn with flag 0 so that the settings that follow apply to
            // it.
            g.SelectSheet(i, 0);
            g.SetUniformRowHeight(1);
            stored = g.SetNumberCols(columns, 0) == 0 && stored;
            stored = g.SetNumberRows(rows, 0) == 0 && stored;
            g.SetMultiSelectMode(1);
            g.SetDefaultFont(fontA);
            g.GetHeadingDefault(&m_scratch);
            m_scratch.SetFont(g.GetFont(fontB));
            g.SetHeadingDefault(&m_scratch);
            stored = setUpSheet(columns, rows) && stored;
        }
        g.SetTabWidth(200);
        // Sheet 0 is selected with flag 1 and its tab made current, so the grid opens on the first
        // sheet.
        g.SelectSheet(0, 1);
        g.SetCurrentTab(0);
        g.RedrawAll();
        if (title)
            m_host.setTitle(title);
        keepSheets();
        return stored;
    });
}

bool CHarluneGridView::InsertSheet(int columns, long rows, const char* label)
{
    return guarded(__LINE__, false, [&] {
        // The sheet is kept only when the count grew, so a refused add leaves m_keptSheets
        // untouched; a sheet added but not wholly set up is still kept, and false is returned.
        const int before = m_grid->GetNumberSheets();
        const bool stored = addSheet(columns, rows, label);
        if (m_grid->GetNumberSheets() > before)
            keepSheet(m_grid->GetNumberSheets() - 1);
        return stored;
    });
}

bool CHarluneGridView::addSheet(int columns, long rows, const char* label)
{
    CHarluneGridCtrl& g = *m_grid;
    // Counts the control would refuse are refused before a sheet is added, so that no
    // half set-up sheet is left behind.
    if (columns < 0 || columns > CGridControl::kMaxCols || rows < 0 || rows >= INT32_MAX)
        return false;
    // The sheet is added only after the counts pass; a refused sheet count returns before any tab
    // exists.
    if (g.SetNumberSheets(g.GetNumberSheets() + 1) != 0)
        return false;
    // The new sheet is the last one, with id n - 1, and becomes both the selected sheet and the
    // current tab.
    const int n = g.GetNumberSheets();
    g.AddTab(label ? label : "", n - 1);
    g.SelectSheet(n - 1, 0);
    bool stored = g.SetNumberCols(columns, 0) == 0;
    stored = g.SetNumberRows(rows, 0) == 0 && stored;
    g.SetCurrentTab(n - 1);
    // Each added sheet adds its own pair of fonts, bold for headings and plain for cells.
    const int fontB = g.AddFont("Arial", 16, 900);
    const int fontA = g.AddFont("Arial", 14, 0);
    g.SetDefaultFont(fontA);
    g.SetUniformRowHeight(1);
    g.GetHeadingDefault(&m_scratch);
    m_scratch.SetFont(g.GetFont(fontB));
    g.SetMultiSelectMode(1);
    g.SetHeadingDefault(&m_scratch);
    stored = setUpSheet(columns, rows) && stored;
    return stored;
}

// ---- rows, columns and sheets ---------------------------------------------------------------

bool CHarluneGridView::InsertRow(long n)
{
    return guarded(__LINE__, false, [&] {
        // Unlike DeleteRow, n goes to the control as given, without the 1-based shift.
        const bool done = m_grid->InsertRow(n) == 0;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::InsertColumn(int n)
{
    return guarded(__LINE__, false, [&] {
        const bool done = m_grid->InsertCol(n) == 0;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::DeleteRow(long n)
{
    return guarded(__LINE__, false, [&] {
        // n is 1-based: DeleteRow(1) removes the control's row 0.
        const bool done = m_grid->DeleteRow(n - 1) == 0;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::DeleteColumn(int n)
{
    return guarded(__LINE__, false, [&] {
        const bool done = m_grid->DeleteCol(n - 1) == 0;
        m_grid->RedrawAll();
        return done;
    });
}

int CHarluneGridView::currentTabSheet() const
{
    // Tabs can stand in another order than sheet ids, so the tab position is mapped back by asking
    // each id's position; -1 means no current tab or no sheet at that position. Example: tab
    // position 0 holding sheet 2 gives 2.
    const long position = m_grid->GetCurrentTab();
    if (position < 0)
        return -1;
    const int sheets = m_grid->GetNumberSheets();
    for (int id = 0; id < sheets; ++id)
        if (m_grid->tabBar().findTab(id) == position)
            return id;
    return -1;
}

bool CHarluneGridView::DeleteSheet(int n)
{
    return guarded(__LINE__, false, [&] {
        // The sheet is removed through its tab, with n 1-based as in the other sheet members.
        const bool done = m_grid->DeleteTab(n - 1) == 0;
        // The tab bar makes another tab current when the deleted one was: show its sheet.
        if (done && m_grid->GetCurrentSheet() == n - 1) {
            const int shown = currentTabSheet();
            if (shown >= 0)
                m_grid->SelectSheet(shown, 1);
        }
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::SetActiveSheet(int n)
{
    return guarded(__LINE__, false, [&] {
        // The tab follows only when the sheet was selected, so a refused n changes neither.
        const bool done = m_grid->SelectSheet(n - 1, 1) == 0;
        if (done)
            m_grid->SetCurrentTab(n - 1);
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::SetActiveCell(int col, long row)
{
    return guarded(__LINE__, false, [&] {
        // The control selects any cell it is given; one outside the sheet is refused here so
        // that a script learns nothing was selected.
        if (!inSheet(col - 1, row - 1))
            return false;
        CHarluneGridCtrl& g = *m_grid;
        // The cell becomes the current one and the only one selected. The selection is emptied
        // first so that the move neither extends nor adds to it (whatever keys are held); a
        // hook that refuses the move leaves the cell where it was, and nothing is selected.
        g.ClearSelection();
        // Checking the current cell as well as GotoCell's result catches a move that did not
        // happen even when GotoCell reports success.
        bool done = g.GotoCell(col - 1, row - 1) == 0 && g.GetCurrentCol() == col - 1 &&
                    g.GetCurrentRow() == row - 1;
        if (done)
            done = g.SelectCell(col - 1, row - 1) == 0;
        g.RedrawAll();
        return done;
    });
}

bool CHarluneGridView::inSheet(int col, long row) const
{
    // Heading cells at -1 count as outside, so script members that check here cannot address
    // headings.
    return col >= 0 && col < m_grid->GetNumberCols() && row >= 0 && row < m_grid->GetNumberRows();
}

bool CHarluneGridView::RenameColumn(int col, const std::string& text)
{
    return guarded(__LINE__, false, [&] {
        // Row -1 is the top heading row: column 1 renames the heading over the control's column 0.
        const bool done = cellSet(col - 1, -1, [&](CGridCellInfo& c) { c.SetText(text); });
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::RenameRow(long row, const std::string& text)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(-1, row - 1, [&](CGridCellInfo& c) { c.SetText(text); });
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::RenameSheet(int n, const std::string& text)
{
    return guarded(__LINE__, false, [&] {
        // A sheet's name is its tab label; saveAllNames later builds file names from it.
        const bool done = m_grid->SetTabLabel(n - 1, text) == 0;
        m_grid->RedrawAll();
        return done;
    });
}

// ---- fonts ----------------------------------------------------------------------------------

long CHarluneGridView::RegisterFont(const std::string& face, int height, int weight)
{
    // The result is the font's index for SetCellFont and the other font members, or -1 when the
    // body throws.
    return guarded(__LINE__, -1L,
                   [&] { return static_cast<long>(m_grid->AddFont(face, height, weight)); });
}

bool CHarluneGridView::SetCellFont(int col, long row, int font)
{
    return guarded(__LINE__, false, [&] {
        // An index with no font returns false before any cell is touched.
        auto* object = m_grid->GetFont(font);
        if (!object)
            return false;
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetFont(object); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

// ---- cells ----------------------------------------------------------------------------------

short CHarluneGridView::GetCellFormat(int col, long row)
{
    // -1 is this getter's failure value; the other getters give 0.
    return guarded(__LINE__, static_cast<short>(-1), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetFormat()); });
    });
}

bool CHarluneGridView::SetCellFormat(int col, long row, short v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) {
            c.SetFormat(static_cast<unsigned short>(v));
        });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

short CHarluneGridView::GetColumnFormat(int col)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        // A column's attribute is read from its first row only, taken as the column's value; the
        // column setters write every row.
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetFormat()); });
    });
}

bool CHarluneGridView::SetColumnFormat(int col, short v)
{
    return guarded(__LINE__, false, [&] {
        // columnSet takes the 1-based column itself, so col is passed unchanged.
        return columnSet(col,
                         [&](CGridCellInfo& c) { c.SetFormat(static_cast<unsigned short>(v)); });
    });
}

short CHarluneGridView::GetHeadingFormat()
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        // Reads the heading default, which headingSet writes, not any single heading cell.
        return headingGet([](const CGridCellInfo& c) { return static_cast<short>(c.GetFormat()); });
    });
}

bool CHarluneGridView::SetHeadingFormat(short v)
{
    return guarded(__LINE__, false, [&] {
        return headingSet([&](CGridCellInfo& c) { c.SetFormat(static_cast<unsigned short>(v)); });
    });
}

bool CHarluneGridView::SetSheetFormat(short v)
{
    return guarded(__LINE__, false, [&] {
        // Without the headings flag only the body cells change; the border members below pass
        // true.
        return sheetSet([&](CGridCellInfo& c) { c.SetFormat(static_cast<unsigned short>(v)); });
    });
}

long CHarluneGridView::GetCellBackgroundColor(int col, long row)
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<long>(c.GetBackColor()); });
    });
}

bool CHarluneGridView::SetCellBackgroundColor(int col, long row, long v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(
            col - 1, row - 1, [&](CGridCellInfo& c) { c.SetBackColor(static_cast<COLORREF>(v)); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

long CHarluneGridView::GetColumnBackgroundColor(int col)
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<long>(c.GetBackColor()); });
    });
}

bool CHarluneGridView::SetColumnBackgroundColor(int col, long v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col, [&](CGridCellInfo& c) { c.SetBackColor(static_cast<COLORREF>(v)); });
    });
}

long CHarluneGridView::GetHeadingBackgroundColor()
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return headingGet(
            [](const CGridCellInfo& c) { return static_cast<long>(c.GetBackColor()); });
    });
}

bool CHarluneGridView::SetHeadingBackgroundColor(long v)
{
    return guarded(__LINE__, false, [&] {
        return headingSet([&](CGridCellInfo& c) { c.SetBackColor(static_cast<COLORREF>(v)); });
    });
}

bool CHarluneGridView::SetSheetBackgroundColor(long v)
{
    return guarded(__LINE__, false, [&] {
        return sheetSet([&](CGridCellInfo& c) { c.SetBackColor(static_cast<COLORREF>(v)); });
    });
}

long CHarluneGridView::GetCellTextColor(int col, long row)
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<long>(c.GetTextColor()); });
    });
}

bool CHarluneGridView::SetCellTextColor(int col, long row, long v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(
            col - 1, row - 1, [&](CGridCellInfo& c) { c.SetTextColor(static_cast<COLORREF>(v)); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

long CHarluneGridView::GetColumnTextColor(int col)
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<long>(c.GetTextColor()); });
    });
}

bool CHarluneGridView::SetColumnTextColor(int col, long v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col, [&](CGridCellInfo& c) { c.SetTextColor(static_cast<COLORREF>(v)); });
    });
}

long CHarluneGridView::GetHeadingTextColor()
{
    return guarded(__LINE__, static_cast<long>(0), [&] {
        return headingGet(
            [](const CGridCellInfo& c) { return static_cast<long>(c.GetTextColor()); });
    });
}

bool CHarluneGridView::SetHeadingTextColor(long v)
{
    return guarded(__LINE__, false, [&] {
        return headingSet([&](CGridCellInfo& c) { c.SetTextColor(static_cast<COLORREF>(v)); });
    });
}

bool CHarluneGridView::SetSheetTextColor(long v)
{
    return guarded(__LINE__, false, [&] {
        return sheetSet([&](CGridCellInfo& c) { c.SetTextColor(static_cast<COLORREF>(v)); });
    });
}

short CHarluneGridView::GetCellAlignment(int col, long row)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetAlignment()); });
    });
}

bool CHarluneGridView::SetCellAlignment(int col, long row, short v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) {
            c.SetAlignment(static_cast<unsigned short>(v));
        });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

short CHarluneGridView::GetColumnAlignment(int col)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetAlignment()); });
    });
}

bool CHarluneGridView::SetColumnAlignment(int col, short v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col,
                         [&](CGridCellInfo& c) { c.SetAlignment(static_cast<unsigned short>(v)); });
    });
}

short CHarluneGridView::GetHeadingAlignment()
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return headingGet(
            [](const CGridCellInfo& c) { return static_cast<short>(c.GetAlignment()); });
    });
}

bool CHarluneGridView::SetHeadingAlignment(short v)
{
    return guarded(__LINE__, false, [&] {
        return headingSet(
            [&](CGridCellInfo& c) { c.SetAlignment(static_cast<unsigned short>(v)); });
    });
}

bool CHarluneGridView::SetSheetAlignment(short v)
{
    return guarded(__LINE__, false, [&] {
        return sheetSet([&](CGridCellInfo& c) { c.SetAlignment(static_cast<unsigned short>(v)); });
    });
}

short CHarluneGridView::GetCellPrecision(int col, long row)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetPrecision()); });
    });
}

bool CHarluneGridView::SetCellPrecision(int col, long row, short v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetPrecision(v); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

short CHarluneGridView::GetColumnPrecision(int col)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetPrecision()); });
    });
}

bool CHarluneGridView::SetColumnPrecision(int col, short v)
{
    return guarded(__LINE__, false,
                   [&] { return columnSet(col, [&](CGridCellInfo& c) { c.SetPrecision(v); }); });
}

bool CHarluneGridView::SetSheetPrecision(short v)
{
    return guarded(__LINE__, false,
                   [&] { return sheetSet([&](CGridCellInfo& c) { c.SetPrecision(v); }); });
}

bool CHarluneGridView::GetCellExponentialFormat(int col, long row)
{
    // The explicit bool type makes the failure value and the getter's result the same type for
    // guarded's Result.
    return guarded(__LINE__, static_cast<bool>(false), [&] {
        return cellGet(col - 1, row - 1, [](const CGridCellInfo& c) {
            return static_cast<bool>(c.GetExponentialFormat() != 0);
        });
    });
}

bool CHarluneGridView::SetCellExponentialFormat(int col, long row, bool v)
{
    return guarded(__LINE__, false, [&] {
        const bool done =
            cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetExponentialFormat(v ? 1 : 0); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

bool CHarluneGridView::GetColumnExponentialFormat(int col)
{
    return guarded(__LINE__, static_cast<bool>(false), [&] {
        return cellGet(col - 1, 0, [](const CGridCellInfo& c) {
            return static_cast<bool>(c.GetExponentialFormat() != 0);
        });
    });
}

bool CHarluneGridView::SetColumnExponentialFormat(int col, bool v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col, [&](CGridCellInfo& c) { c.SetExponentialFormat(v ? 1 : 0); });
    });
}

bool CHarluneGridView::SetSheetExponentialFormat(bool v)
{
    return guarded(__LINE__, false, [&] {
        return sheetSet([&](CGridCellInfo& c) { c.SetExponentialFormat(v ? 1 : 0); });
    });
}

bool CHarluneGridView::GetCellReadOnly(int col, long row)
{
    return guarded(__LINE__, static_cast<bool>(false), [&] {
        return cellGet(col - 1, row - 1, [](const CGridCellInfo& c) {
            return static_cast<bool>(c.GetReadOnly() != 0);
        });
    });
}

bool CHarluneGridView::SetCellReadOnly(int col, long row, bool v)
{
    return guarded(__LINE__, false, [&] {
        const bool done =
            cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetReadOnly(v ? 1 : 0); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

bool CHarluneGridView::GetColumnReadOnly(int col)
{
    return guarded(__LINE__, static_cast<bool>(false), [&] {
        return cellGet(col - 1, 0, [](const CGridCellInfo& c) {
            return static_cast<bool>(c.GetReadOnly() != 0);
        });
    });
}

bool CHarluneGridView::SetColumnReadOnly(int col, bool v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col, [&](CGridCellInfo& c) { c.SetReadOnly(v ? 1 : 0); });
    });
}

bool CHarluneGridView::SetSheetReadOnly(bool v)
{
    return guarded(__LINE__, false,
                   [&] { return sheetSet([&](CGridCellInfo& c) { c.SetReadOnly(v ? 1 : 0); }); });
}

short CHarluneGridView::GetCellBorder(int col, long row)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, row - 1,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetBorder()); });
    });
}

bool CHarluneGridView::SetCellBorder(int col, long row, short v)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) {
            c.SetBorder(static_cast<unsigned short>(v));
        });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

short CHarluneGridView::GetColumnBorder(int col)
{
    return guarded(__LINE__, static_cast<short>(0), [&] {
        return cellGet(col - 1, 0,
                       [](const CGridCellInfo& c) { return static_cast<short>(c.GetBorder()); });
    });
}

bool CHarluneGridView::SetColumnBorder(int col, short v)
{
    return guarded(__LINE__, false, [&] {
        return columnSet(col,
                         [&](CGridCellInfo& c) { c.SetBorder(static_cast<unsigned short>(v)); });
    });
}

bool CHarluneGridView::SetCellBorderColor(int col, long row, long colour)
{
    return guarded(__LINE__, false, [&] {
        GridPen* pen = borderPen(static_cast<COLORREF>(colour));
        // Cells given the same colour share one pen from borderPen.
        return cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetBorderColor(pen); });
    });
}

bool CHarluneGridView::SetColumnFont(int col, int font)
{
    return guarded(__LINE__, false, [&] {
        auto* object = m_grid->GetFont(font);
        if (!object)
            return false;
        return columnSet(col, [&](CGridCellInfo& c) { c.SetFont(object); });
    });
}

bool CHarluneGridView::SetColumnBorderColor(int col, long colour)
{
    return guarded(__LINE__, false, [&] {
        GridPen* pen = borderPen(static_cast<COLORREF>(colour));
        return columnSet(col, [&](CGridCellInfo& c) { c.SetBorderColor(pen); });
    });
}

bool CHarluneGridView::SetHeadingFont(int font)
{
    return guarded(__LINE__, false, [&] {
        auto* object = m_grid->GetFont(font);
        if (!object)
            return false;
        return headingSet([&](CGridCellInfo& c) { c.SetFont(object); });
    });
}

bool CHarluneGridView::SetSheetFont(int font)
{
    return guarded(__LINE__, false, [&] {
        auto* object = m_grid->GetFont(font);
        if (!object)
            return false;
        return sheetSet([&](CGridCellInfo& c) { c.SetFont(object); });
    });
}

bool CHarluneGridView::SetSheetBorder(short sides)
{
    return guarded(__LINE__, false, [&] {
        // true takes the headings and the corner cell into the change, so the border frames the
        // whole sheet.
        return sheetSet([&](CGridCellInfo& c) { c.SetBorder(static_cast<unsigned short>(sides)); },
                        true);
    });
}

bool CHarluneGridView::SetSheetBorderColor(long colour)
{
    return guarded(__LINE__, false, [&] {
        GridPen* pen = borderPen(static_cast<COLORREF>(colour));
        return sheetSet([&](CGridCellInfo& c) { c.SetBorderColor(pen); }, true);
    });
}

bool CHarluneGridView::SetSheetBorderSizeAndColor(short sides, long colour)
{
    return guarded(__LINE__, false, [&] {
        // The pen is fetched once and both fields are set in the same store of each cell.
        GridPen* pen = borderPen(static_cast<COLORREF>(colour));
        return sheetSet(
            [&](CGridCellInfo& c) {
                c.SetBorder(static_cast<unsigned short>(sides));
                c.SetBorderColor(pen);
            },
            true);
    });
}

// ---- sizes ----------------------------------------------------------------------------------

bool CHarluneGridView::SetTopHeadingHeight(int size)
{
    // The size is passed as given; only the control's result decides success.
    return guarded(__LINE__, false, [&] { return m_grid->SetTopHeadingHeight(size) == 0; });
}

bool CHarluneGridView::SetSideHeadingWidth(int size)
{
    return guarded(__LINE__, false, [&] { return m_grid->SetSideHeadingWidth(size) == 0; });
}

long CHarluneGridView::GetTopHeadingHeight()
{
    return guarded(__LINE__, 0L, [&] { return static_cast<long>(m_grid->GetTopHeadingHeight()); });
}

long CHarluneGridView::GetSideHeadingWidth()
{
    return guarded(__LINE__, 0L, [&] { return static_cast<long>(m_grid->GetSideHeadingWidth()); });
}

bool CHarluneGridView::SetRowHeight(long row, int height)
{
    // The row is 1-based; the height is passed to the control as given.
    return guarded(__LINE__, false, [&] { return m_grid->SetRowHeight(row - 1, height) == 0; });
}

bool CHarluneGridView::SetColumnWidth(int col, int width)
{
    return guarded(__LINE__, false, [&] { return m_grid->SetColWidth(col - 1, width) == 0; });
}

bool CHarluneGridView::SetUniformRowHeight(int flag)
{
    return guarded(__LINE__, false, [&] { return m_grid->SetUniformRowHeight(flag) == 0; });
}

bool CHarluneGridView::AutosizeColumn(int first, int last, int margin, int flag)
{
    // first and last are 1-based columns; margin and flag go to AutoFitColumns unchanged.
    return guarded(__LINE__, false,
                   [&] { return m_grid->AutoFitColumns(first - 1, last - 1, margin, flag) == 0; });
}

// ---- clipboard ------------------------------------------------------------------------------

// Copies exactly the block of the current sheet from (col1, row1) to (col2, row2), 0-based, and
// leaves the current cell where it was. A block reaching outside the sheet copies nothing.
bool CHarluneGridView::copyBlock(int col1, long row1, int col2, long row2, bool cut)
{
    CHarluneGridCtrl& g = *m_grid;
    // Both corners must be in the sheet; heading cells at -1 are outside, so headings are never
    // copied here.
    if (!inSheet(col1, row1) || !inSheet(col2, row2))
        return false;
    // The current cell is saved so that GotoCell below can put it back whether or not the copy
    // worked.
    const int col = g.GetCurrentCol();
    const long row = g.GetCurrentRow();
    // The block replaces what was selected before, so that only its cells are copied. A sheet
    // without multi-selection records no block: then nothing is copied.
    g.ClearSelection();
    // EnumFirstBlock returning 0 shows that SelectRange recorded a block; without that check the
    // copy could take something other than the block.
    bool done = g.SelectRange(col1, row1, col2, row2) == 0 &&
                g.EnumFirstBlock(nullptr, nullptr, nullptr, nullptr) == 0;
    if (done)
        done = g.CopySelected(cut ? 1 : 0) == 0;
    // A failed copy leaves no partial selection behind.
    if (!done)
        g.ClearSelection();
    g.GotoCell(col, row);
    g.RedrawAll();
    return done;
}

bool CHarluneGridView::CopyCell(int col, long row, bool cut)
{
    // A single cell is a block with equal corners; the 1-based position is shifted here.
    return guarded(__LINE__, false,
                   [&] { return copyBlock(col - 1, row - 1, col - 1, row - 1, cut); });
}

bool CHarluneGridView::CopyRange(int col1, long row1, int col2, long row2, bool cut)
{
    return guarded(__LINE__, false,
                   [&] { return copyBlock(col1 - 1, row1 - 1, col2 - 1, row2 - 1, cut); });
}

bool CHarluneGridView::CopySelection(bool cut)
{
    return guarded(__LINE__, false, [&] {
        // Nothing is selected or moved here: what the user selected is what is copied.
        CHarluneGridCtrl& g = *m_grid;
        // Without a selected block the control copies the current cell; with neither there is
        // nothing to copy.
        if (g.EnumFirstBlock(nullptr, nullptr, nullptr, nullptr) != 0 &&
            !inSheet(g.GetCurrentCol(), g.GetCurrentRow()))
            return false;
        const bool done = g.CopySelected(cut ? 1 : 0) == 0;
        g.RedrawAll();
        return done;
    });
}

bool CHarluneGridView::CopyColumn(int col, bool cut)
{
    return guarded(__LINE__, false, [&] {
        // Example: column 2 of a sheet with 10 rows copies (1, 0) to (1, 9); a sheet with no rows
        // gives row2 = -1, which copyBlock refuses.
        return copyBlock(col - 1, 0, col - 1, m_grid->GetNumberRows() - 1, cut);
    });
}

bool CHarluneGridView::CopyRow(long row, bool cut)
{
    return guarded(__LINE__, false, [&] {
        return copyBlock(0, row - 1, m_grid->GetNumberCols() - 1, row - 1, cut);
    });
}

// The sheet number is not used: the current sheet is copied, as scripts have always had it.
bool CHarluneGridView::CopySheet(int, bool cut)
{
    return guarded(__LINE__, false, [&] {
        // The whole body of the current sheet, without headings.
        return copyBlock(0, 0, m_grid->GetNumberCols() - 1, m_grid->GetNumberRows() - 1, cut);
    });
}

// The clipboard's block lands with its first value in (col, row), which becomes the current
// cell; a cell outside the sheet or a clipboard without text pastes nothing.
bool CHarluneGridView::Paste(int col, long row)
{
    return guarded(__LINE__, false, [&] {
        // SetActiveCell shifts the 1-based position and refuses a cell outside the sheet, so
        // nothing is pasted there.
        if (!SetActiveCell(col, row))
            return false;
        const bool done = m_grid->Paste() == 0;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::PasteSelection()
{
    return guarded(__LINE__, false, [&] {
        // Pastes at the current cell and selection as they stand, with nothing moved first.
        const bool done = m_grid->Paste() == 0;
        m_grid->RedrawAll();
        return done;
    });
}

// ---- data -----------------------------------------------------------------------------------

double CHarluneGridView::GetCellValue(int col, long row)
{
    return guarded(__LINE__, 0.0, [&] {
        // 0.0 on failure cannot be told apart from a stored zero.
        return cellGet(col - 1, row - 1, [](const CGridCellInfo& c) { return c.GetNumber(); });
    });
}

bool CHarluneGridView::SetCellValue(int col, long row, double value)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetNumber(value); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

bool CHarluneGridView::GetCellText(int col, long row, char* buffer, std::size_t size)
{
    return guarded(__LINE__, false, [&] {
        // At least one byte is needed for the terminator.
        if (!buffer || size == 0)
            return false;
        std::string text;
        cellGet(col - 1, row - 1, [&](const CGridCellInfo& c) { return c.GetText(text); });
        // size - 1 leaves room for the terminator and cutUtf8 keeps the last character whole.
        // Example: size 3 and text "aé" give limit 2 and the buffer "a\0".
        const std::string cut = cutUtf8(text, size - 1);
        std::memcpy(buffer, cut.data(), cut.size());
        buffer[cut.size()] = '\0';
        return true;
    });
}

bool CHarluneGridView::SetCellText(int col, long row, const std::string& text)
{
    return guarded(__LINE__, false, [&] {
        const bool done = cellSet(col - 1, row - 1, [&](CGridCellInfo& c) { c.SetText(text); });
        m_grid->RedrawCell(col - 1, row - 1);
        return done;
    });
}

bool CHarluneGridView::PutArrayInColumn(int col, long firstRow, const double* values, long count)
{
    return guarded(__LINE__, false, [&] {
        // A null array is allowed only with no values to store; a count of zero or less writes
        // nothing and returns true.
        if (!values && count > 0)
            return false;
        bool done = true;
        // Value i goes to row firstRow - 1 + i, 0-based; every value is tried even after a
        // refusal, and one redraw follows at the end.
        for (long i = 0; i < count; ++i)
            done = cellSet(col - 1, firstRow - 1 + i,
                           [&](CGridCellInfo& c) { c.SetNumber(values[i]); }) &&
                   done;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::PutArrayInRow(long row, int firstCol, const double* values, long count)
{
    return guarded(__LINE__, false, [&] {
        if (!values && count > 0)
            return false;
        bool done = true;
        for (long i = 0; i < count; ++i)
            done = cellSet(firstCol - 1 + static_cast<int>(i), row - 1,
                           [&](CGridCellInfo& c) { c.SetNumber(values[i]); }) &&
                   done;
        m_grid->RedrawAll();
        return done;
    });
}

bool CHarluneGridView::GetArrayFromColumn(int col, long firstRow, double* values, long count)
{
    return guarded(__LINE__, false, [&] {
        if (!values && count > 0)
            return false;
        // Cells outside the sheet are not checked and yield whatever cellGet gives; the result is
        // true once the array is there.
        for (long i = 0; i < count; ++i)
            values[i] = cellGet(col - 1, firstRow - 1 + i,
                                [](const CGridCellInfo& c) { return c.GetNumber(); });
        return true;
    });
}

bool CHarluneGridView::GetArrayFromRow(long row, int firstCol, double* values, long count)
{
    return guarded(__LINE__, false, [&] {
        if (!values && count > 0)
            return false;
        for (long i = 0; i < count; ++i)
            values[i] = cellGet(firstCol - 1 + static_cast<int>(i), row - 1,
                                [](const CGridCellInfo& c) { return c.GetNumber(); });
        return true;
    });
}

// ---- files ----------------------------------------------------------------------------------

bool CHarluneGridView::SaveSheet(int sheet, const std::string& path, int* error)
{
    // The error is cleared before the guarded body, so a refused sheet or an exception reports 0
    // and not a stale value.
    if (error != nullptr)
        *error = 0;
    return guarded(__LINE__, false, [&] {
        CHarluneGridCtrl& g = *m_grid;
        // The sheet is checked before the file is touched, and the file is replaced only once
        // it is written whole, so a refused or failed save leaves an existing file as it was.
        if (sheet < 0 || sheet >= g.GetNumberSheets())
            return false;
        // The whole text is built before writeFileAtomically runs, so the file is written in one
        // go.
        if (!app::spectrum::writeFileAtomically(path, sheetText(sheet), error))
            return false;
        // Once written, the sheet counts as unchanged from the saved text.
        keepSheet(sheet);
        return true;
    });
}

std::string CHarluneGridView::sheetText(int sheet)
{
    CHarluneGridCtrl& g = *m_grid;
    // Read once, so every field of this text uses the same separator.
    const std::string& separator = gridListSeparator();
    std::string bytes;
    {
        // The restorer puts the current sheet back when the block ends, even if building the text
        // throws.
        SheetRestorer restore(g);
        if (sheet != g.GetCurrentSheet())
            g.SelectSheet(sheet, 0);
        const long rows = g.GetNumberRows();
        const int cols = g.GetNumberCols();
        std::string text;
        // A cell of its own, not the view's scratch cell: the digest of a kept sheet is taken
        // in the middle of a write that may be storing the scratch cell.
        CGridCellInfo cell;
        // r and k start at -1 so that the heading row and side-heading column are written: the
        // text has rows + 1 lines of cols + 1 fields each.
        for (long r = -1; r < rows; ++r) {
            for (int k = -1; k < cols; ++k) {
                if (k > -1)
                    bytes += separator;
                // The corner cell is always written as an empty quoted field.
                if (k == -1 && r == -1) {
                    bytes += "\"\"";
                    continue;
                }
                cell.ClearInfo();
                g.GetCell(k, r, &cell);
                text.clear();
                cell.GetText(text);
                // Cells in number format are written bare; csvField decides the quoting of every
                // other cell.
                const bool bare = cell.GetFormat() == CGridCellInfo::kFormatNumber;
                bytes += app::windows::csvField(text, bare, separator);
            }
            // Each line ends with CR LF, the last one too.
            bytes += "\r\n";
        }
    }
    return bytes;
}

std::optional<std::vector<app::windows::CsvLine>>
CHarluneGridView::readSheetFile(const std::string& path) const
{
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    // The file is parsed with the current list separator, so it must match the one the file was
    // saved with.
    std::vector<app::windows::CsvLine> lines = app::windows::parseCsv(*bytes, gridListSeparator());
    // An empty file or one whose first line has no fields is refused.
    if (lines.empty() || lines.front().empty())
        return std::nullopt;
    // The first field of each line is the side heading, so the first line's field count less one
    // is the column count: 4 fields give 3 columns, and a count above kMaxCols is refused.
    if (lines.front().size() - 1 > static_cast<std::size_t>(CGridControl::kMaxCols))
        return std::nullopt;
    return lines;
}

void CHarluneGridView::fillSheet(const std::vector<app::windows::CsvLine>& lines, bool clearMissing)
{
    // The first line sets the width and is the heading row; lines.size() - 1 body rows follow. The
    // caller must have the target sheet current and sized to match.
    const std::size_t fields = lines.front().size();
    const long rows = static_cast<long>(lines.size()) - 1;
    const std::string& decimal = gridctrl::model::userDecimalSeparator();
    for (long r = -1; r < rows; ++r) {
        const app::windows::CsvLine& line = lines[static_cast<std::size_t>(r + 1)];
        // Fields beyond the first line's count have no column: they are dropped. The cells a
        // short line has no field for are emptied or keep what they hold.
        for (std::size_t k = 0; k < fields; ++k) {
            // Field 0 goes to column -1, the side heading.
            const int col = static_cast<int>(k) - 1;
            if (k >= line.size()) {
                if (clearMissing)
                    cellSet(col, r, [](CGridCellInfo& c) { c.SetText(""); });
                continue;
            }
            const app::windows::CsvField& field = line[k];
            // A quoted or empty field stays text, so "2.5" in quotes stays the text 2.5; an
            // unquoted 2.5 becomes a number read with the user's decimal separator.
            if (field.quoted || field.text.empty()) {
                cellSet(col, r, [&](CGridCellInfo& c) { c.SetText(field.text); });
            } else {
                const double value = app::windows::csvNumber(field.text, decimal);
                cellSet(col, r, [&](CGridCellInfo& c) { c.SetNumber(value); });
            }
        }
    }
}

bool CHarluneGridView::OpenSheetIntoNew(const std::string& path, const char* label)
{
    return guarded(__LINE__, false, [&] {
        CHarluneGridCtrl& g = *m_grid;
        // A full grid is refused before the file is read.
        if (g.GetNumberSheets() >= CGridControl::kMaxSheets)
            return false;
        const auto lines = readSheetFile(path);
        if (!lines)
            return false;
        const int cols = static_cast<int>(lines->front().size()) - 1;
        const long rows = static_cast<long>(lines->size()) - 1;
        // Without a label the path itself becomes the tab label.
        if (!addSheet(cols, rows, label ? label : path.c_str()))
            return false;
        // A new sheet has nothing to clear, so cells short lines leave out stay as they are.
        fillSheet(*lines, false);
        // addSheet made the new sheet current, so that is the sheet kept.
        keepSheet(g.GetCurrentSheet());
        g.RedrawAll();
        return true;
    });
}

bool CHarluneGridView::OpenSheet(int sheet, const std::string& path)
{
    return guarded(__LINE__, false, [&] {
        CHarluneGridCtrl& g = *m_grid;
        // The file is read whole and checked before the sheet changes.
        if (sheet < 0 || sheet >= g.GetNumberSheets())
            return false;
        const auto lines = readSheetFile(path);
        if (!lines)
            return false;
        const int cols = static_cast<int>(lines->front().size()) - 1;
        const long rows = static_cast<long>(lines->size()) - 1;
        // The sheet is kept again once it holds the file; what it held before needs no digest.
        m_grid->watchSheetChange(sheet, {});
        m_keptSheets.erase(sheet);
        {
            // The sheet is selected only inside this block; the restorer brings the user's sheet
            // back at its end, including on the early return.
            SheetRestorer restore(g);
            if (sheet != g.GetCurrentSheet())
                g.SelectSheet(sheet, 0);
            if (g.SetNumberCols(cols, 0) != 0 || g.SetNumberRows(rows, 0) != 0)
                return false;
            // clearMissing empties cells a short line has no field for, so nothing of the old
            // content stays.
            fillSheet(*lines, true);
        }
        keepSheet(sheet);
        g.RedrawAll();
        return true;
    });
}

bool CHarluneGridView::SaveAllSheets(const std::string& path, std::string* failure)
{
    return guarded(__LINE__, false, [&] {
        bool saved = true;
        // One file name per sheet that has a tab, made from the chosen path.
        const auto names = saveAllNames(path);
        for (const auto& [sheet, name] : names) {
            int error = 0;
            if (SaveSheet(sheet, name, &error))
                continue;
            // Only the first failure is described; later sheets are still written.
            if (saved && failure != nullptr)
                *failure = sheetWriteFailure(name, error);
            saved = false;
        }
        // A grid with no tabbed sheet writes nothing and returns false.
        return saved && !names.empty();
    });
}

std::string CHarluneGridView::sheetWriteFailure(const std::string& path, int error)
{
    return "The file " + path + " could not be written.\n" +
           app::spectrum::fileWriteFailure(path, error);
}

bool CHarluneGridView::OpenAllSheets(const std::string& path)
{
    return guarded(__LINE__, false, [&] {
        bool opened = true;
        const auto names = saveAllNames(path);
        // Each file goes back into the sheet of the same id; every sheet is tried even after a
        // failure.
        for (const auto& [sheet, name] : names)
            opened = OpenSheet(sheet, name) && opened;
        return opened && !names.empty();
    });
}

bool CHarluneGridView::OpenAllSheetsIntoNew(const std::string& path)
{
    return guarded(__LINE__, false, [&] {
        bool opened = true;
        // The names are those of the sheets there are now, before any is added.
        const auto names = saveAllNames(path);
        for (const auto& [sheet, name] : names)
            opened = OpenSheetIntoNew(name, fileLabel(name).c_str()) && opened;
        return opened && !names.empty();
    });
}

bool CHarluneGridView::OpenSpectrumIntoNew(const std::string& path, const char* label,
                                           std::string* whyNot)
{
    // Every refusal sets whyNot before returning false; a failure caught by guarded sets nothing,
    // so an empty whyNot with false means an exception.
    const auto refuse = [whyNot](std::string reason) {
        if (whyNot != nullptr)
            *whyNot = std::move(reason);
        return false;
    };
    return guarded(__LINE__, false, [&] {
        CHarluneGridCtrl& g = *m_grid;
        if (g.GetNumberSheets() >= CGridControl::kMaxSheets)
            return refuse("The grid holds " + std::to_string(CGridControl::kMaxSheets) +
                          " sheets, the most it can.");
        const std::optional<std::string> bytes = readWholeFile(path);
        if (!bytes) {
            // readWholeFile reports only to a gathering client; the reason is rebuilt here for
            // whyNot.
            const std::string failure = app::spectrum::fileOpenFailure(path);
            return refuse("The file " + path + " could not be opened.\n" +
                          (failure.empty() ? "It cannot be read." : failure));
        }
        const std::vector<std::string_view> lines = splitLines(*bytes);
        // The file is looked through before a sheet is added: one without its markers adds
        // nothing. The header's count, when it gives one, says how many points a file that
        // ends without its end marker lacks.
        const auto rows = static_cast<long>(lines.size());
        long begin = 0;
        int32_t counted = 0;
        constexpr std::string_view kCountKey = "Number of Pixels in File:";
        // The header is everything before the begin marker; the count key may be on any header
        // line, and a later one replaces an earlier one.
        while (begin < rows && lines[static_cast<std::size_t>(begin)] != kBeginMarker) {
            const std::string_view line = lines[static_cast<std::size_t>(begin)];
            // atoi skips leading spaces and stops at the first non-digit, so "Number of Pixels in
            // File: 2048" gives 2048; text with no number gives 0, which counts as no count.
            if (line.starts_with(kCountKey))
                counted = std::atoi(std::string(line.substr(kCountKey.size())).c_str());
            ++begin;
        }
        // No begin marker anywhere: nothing is added and the reason names the missing line.
        if (begin >= rows)
            return refuse("The file " + path +
                          " is not a spectrum data file with a header: it has no line \"" +
                          kBeginMarker + "\".");
        long end = begin + 1;
        // The search for the end marker starts after the begin marker.
        while (end < rows && lines[static_cast<std::size_t>(end)] != kEndMarker)
            ++end;
        if (end >= rows) {
            // A file with the program's header is taken as the spectrum readers take it: all
            // the rows its header counts, or refused for their reason (cut short).
            const app::spectrum::ParsedDataFile parsed = app::spectrum::parseDataFile(*bytes);
            if (parsed.content == app::spectrum::DataFileContent::HeaderFile) {
                end = std::min(rows, begin + 1 + parsed.header.numberOfPoints);
            } else if (parsed.content == app::spectrum::DataFileContent::CutShort) {
                return refuse(app::spectrum::dataFileRefusal(path, parsed));
            } else {
                // splitLines gives no empty last line for a file that ends with a line end; a
                // last line the file ends inside may be cut, and is not counted.
                const bool lastCut = bytes->back() != '\n' && bytes->back() != '\r';
                // Example: begin 14, 100 lines and no line break after the last one give 100 - 14
                // - 1 - 1 = 84 points; max keeps the count from going below 0.
                const long points = std::max(0L, end - begin - 1 - (lastCut ? 1 : 0));
                // Every point it counts is there: only the marker is missing.
                if (counted > 0 && points >= counted)
                    return refuse("The file " + path +
                                  " is not a spectrum data file with a header: it has no line \"" +
                                  kEndMarker + "\".");
                // The point count is capped to int32 range for cutShortText.
                return refuse(app::spectrum::cutShortText(
                    path, static_cast<int32_t>(std::min<long>(points, INT32_MAX)), counted));
            }
        }
        // The sheet is as tall as the file has lines, so lines after the end marker leave empty
        // rows; the third column is not written here.
        if (!addSheet(3, rows, (label && *label) ? label : path.c_str()))
            return refuse("The grid could not add a sheet of " + std::to_string(rows) +
                          " rows for the file " + path + ".");
        // The header lines and the begin marker itself are copied as text into the first column.
        for (long row = 0; row <= begin; ++row)
            cellSet(0, row,
                    [&](CGridCellInfo& c) { c.SetText(lines[static_cast<std::size_t>(row)]); });
        // Data rows run from just after the begin marker up to end, which is the end marker or the
        // cap set above.
        for (long row = begin + 1; row < end; ++row) {
            double wavelength = 0.0;
            double value = 0.0;
            // A line that is not two numbers leaves its cells empty.
            if (app::spectrum::parseDataRow(lines[static_cast<std::size_t>(row)], wavelength,
                                            value)) {
                cellSet(0, row, [&](CGridCellInfo& c) { c.SetNumber(wavelength); });
                cellSet(1, row, [&](CGridCellInfo& c) { c.SetNumber(value); });
            }
        }
        // The end marker, where the file has it.
        if (end < rows && lines[static_cast<std::size_t>(end)] == kEndMarker)
            cellSet(0, end,
                    [&](CGridCellInfo& c) { c.SetText(lines[static_cast<std::size_t>(end)]); });
        // addSheet made the new sheet current, so that is the sheet kept.
        keepSheet(g.GetCurrentSheet());
        return true;
    });
}

std::vector<std::pair<int, std::string>>
CHarluneGridView::saveAllNames(const std::string& chosen) const
{
    // The base is cut at a dot only within the file name: folders may hold dots.
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t dot = chosen.find_last_of('.');
    const bool dotInName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // Example: "/data/v1.2/run.csv" gives base "/data/v1.2/run"; "/data/v1.2/run" keeps its whole
    // path, since its last dot is before the last '/'. Only '/' is taken as a folder separator.
    const std::string base = dotInName ? chosen.substr(0, dot) : chosen;
    std::vector<std::pair<int, std::string>> names;
    const int sheets = m_grid->GetNumberSheets();
    for (int id = 0; id < sheets; ++id) {
        // Sheets without a tab are skipped, so deleted sheets get no file.
        if (m_grid->tabBar().findTab(id) < 0)
            continue;
        std::string label = m_grid->GetTabLabel(id);
        // A label may be a whole path: its separators would make the name point elsewhere.
        for (char& c : label)
            if (c == '/' || c == '\\')
                c = '_';
        // Example: base "/data/run" and tab "Sheet 1" give "/data/run.Sheet 1.csv"; an empty
        // chosen path gives ".Sheet 1.csv".
        names.emplace_back(id, base + "." + label + ".csv");
    }
    return names;
}

// ---- commands -------------------------------------------------------------------------------

void CHarluneGridView::runEdit(int line, int menuVerify, const std::function<bool()>& body)
{
    // A command the host does not verify does nothing, not even the wait cursor.
    if (m_host.VerifyCommand(menuVerify) == 0)
        return;
    WaitCursor wait(m_host);
    // The body's result is dropped: the command was handled whatever it returned.
    guarded(line, false, body);
}

gridctrl::model::CGridEditBase* CHarluneGridView::openEditor() const
{
    // The editor is asked for only while a cell is being edited.
    return m_grid->isEditing() ? m_grid->editorInUse() : nullptr;
}

void CHarluneGridView::runOpenCommand(bool spectrum)
{
    if (m_host.VerifyCommand(spectrum ? mv::mvGridFileOpenSpectrumFile
                                      : mv::mvGridFileOpenCSVFile) == 0)
        return;
    guarded(__LINE__, false, [&] {
        // The spectrum dialog offers no default extension; the CSV one defaults to csv.
        const std::vector<std::string> paths =
            spectrum ? m_host.chooseOpenFiles(kGridFileTitle, spectrumFilters(), "")
                     : m_host.chooseOpenFiles(kGridFileTitle, csvFilters(), "csv");
        if (paths.empty())
            return false;
        WaitCursor wait(m_host);
        for (const std::string& path : paths) {
            // Each file becomes a new sheet labelled with its file name and extension.
            const std::string label = fileLabel(path);
            std::string whyNot;
            if (spectrum) {
                // A file that is not read is named with the reason; the others are still read.
                if (!OpenSpectrumIntoNew(path, label.c_str(), &whyNot) && !whyNot.empty())
                    m_host.showError(whyNot);
            } else
                OpenSheetIntoNew(path, label.c_str());
        }
        // One redraw after all files, whether or not they were read; a CSV file that fails shows
        // no message here.
        m_grid->RedrawAll();
        return true;
    });
}

bool CHarluneGridView::runSaveCommand(bool all)
{
    if (m_host.VerifyCommand(all ? mv::mvGridFileSaveAllSheets : mv::mvGridFileSaveCurrentSheet) ==
        0)
        return false;
    return guarded(__LINE__, false, [&] {
        // The current sheet goes to the name chosen, which the dialog asks about; Save All
        // writes names made from it and asks about those, once, before it writes any.
        const std::optional<std::string> chosen = m_host.chooseSaveFile(
            all ? kSaveAllSheetsTitle : kSaveSheetTitle, csvFilters(), "csv", !all);
        if (!chosen)
            return false;
        // Names are made only for Save All; a single save writes to the chosen path itself.
        const auto names = all ? saveAllNames(*chosen) : std::vector<std::pair<int, std::string>>{};
        if (all) {
            std::vector<std::string> replaced;
            // Every existing file is gathered first so that one question covers them all; a no
            // answer writes nothing.
            for (const auto& entry : names)
                if (replaceableEntryExists(entry.second))
                    replaced.push_back(entry.second);
            if (!replaced.empty() && !m_host.askYesNo(replaceQuestion(replaced)))
                return false;
        }
        // The first file that could not be written is named with its reason; Save All still
        // writes the sheets after it.
        std::optional<std::string> failure;
        // A failure is kept only for the first file, so the message shown names that one.
        const auto save = [&](int sheet, const std::string& name) {
            int error = 0;
            if (SaveSheet(sheet, name, &error))
                return true;
            if (!failure)
                failure = sheetWriteFailure(name, error);
            return false;
        };
        bool saved = true;
        {
            // The wait cursor ends with this block, before any error is shown.
            WaitCursor wait(m_host);
            // With no current tab, currentTabSheet gives -1 and SaveSheet refuses it.
            if (!all)
                saved = save(currentTabSheet(), *chosen);
            else
                for (const auto& [sheet, name] : names)
                    saved = save(sheet, name) && saved;
        }
        if (failure)
            m_host.showError(*failure);
        return saved;
    });
}

std::vector<std::pair<std::string, std::string>> CHarluneGridView::sheetFiles()
{
    // Each tabbed sheet's file name and its CSV text, as sheetText builds it with the current list
    // separator.
    std::vector<std::pair<std::string, std::string>> files;
    // A chosen path without base or extension leaves the names' ends.
    for (auto& [sheet, name] : saveAllNames(""))
        files.emplace_back(std::move(name), sheetText(sheet));
    return files;
}

bool CHarluneGridView::saveAllSheetsCommand()
{
    return runSaveCommand(true);
}

void CHarluneGridView::keepSheet(int sheet)
{
    // The entry is made when missing and overwritten when present; the earlier digest is dropped
    // as it belongs to content no longer kept.
    KeptSheet& kept = m_keptSheets[sheet];
    kept.changes = m_grid->sheetChangeCount(sheet);
    kept.digest.reset();
    // The watch carries the sheet and the count of this keep, so digestKeptSheet can tell a call
    // from an older keep.
    m_grid->watchSheetChange(
        sheet, [this, sheet, changes = kept.changes] { digestKeptSheet(sheet, changes); });
}

void CHarluneGridView::digestKeptSheet(int sheet, std::uint64_t changes)
{
    const auto kept = m_keptSheets.find(sheet);
    // A call from an older keep or one made after the count has moved finds a different count and
    // does nothing; the digest is taken only while the sheet still holds what was kept.
    if (kept == m_keptSheets.end() || kept->second.changes != changes ||
        m_grid->sheetChangeCount(sheet) != changes)
        return;
    // Another sheet cannot be selected in the middle of a write: without a digest the sheet
    // counts as changed, so the close asks rather than loses it.
    if (sheet != m_grid->GetCurrentSheet())
        return;
    // A hash of the same CSV text sheetsChanged builds, so equal text means the sheet counts as
    // unchanged; a failure leaves no digest, and the sheet then counts as changed.
    try {
        kept->second.digest = std::hash<std::string>{}(sheetText(sheet));
    } catch (...) {
        kept->second.digest.reset();
    }
}

void CHarluneGridView::forgetSheets()
{
    // Each watch is replaced by an empty one; m_keptSheets itself is left as it is.
    for (int sheet = 0; sheet < m_grid->GetNumberSheets(); ++sheet)
        m_grid->watchSheetChange(sheet, {});
}

void CHarluneGridView::keepSheets()
{
    // Every sheet, tabbed or not, is kept as it now stands.
    for (int sheet = 0; sheet < m_grid->GetNumberSheets(); ++sheet)
        keepSheet(sheet);
}

bool CHarluneGridView::sheetsChanged()
{
    // Asked when the window closes: what cannot be compared counts as changed, so that the
    // user is asked rather than the sheets lost.
    try {
        CHarluneGridCtrl& g = *m_grid;
        // Text typed into a cell counts once it is stored; text the cell refuses stays typed.
        if (g.isEditing() && g.editorInUse() != nullptr)
            g.EndEdit(g.editorInUse()->editText(), 0, 0, g.editCol(), g.editRow());
        // An edit still open, refused or not committed, counts as a change.
        if (g.isEditing())
            return true;
        for (int sheet = 0; sheet < g.GetNumberSheets(); ++sheet) {
            // Sheets without a tab are not asked about.
            if (g.tabBar().findTab(sheet) < 0)
                continue;
            const auto kept = m_keptSheets.find(sheet);
            // A sheet never kept, or one whose reload failed, counts as changed.
            if (kept == m_keptSheets.end())
                return true;
            // Unchanged since kept: nothing to compare.
            if (g.sheetChangeCount(sheet) == kept->second.changes)
                continue;
            // Without a digest there is nothing to compare, so the sheet counts as changed; with
            // one, a sheet edited and then put back to the same text counts as unchanged.
            if (!kept->second.digest ||
                *kept->second.digest != std::hash<std::string>{}(sheetText(sheet)))
                return true;
        }
        return false;
    } catch (...) {
        // Any failure logs and answers changed, so the close asks instead of discarding.
        m_host.logException(kSourceName, __LINE__);
        return true;
    }
}

namespace {

// The command ids this view handles; answersCommand and OnCommand both go by this list.
constexpr unsigned kGridCommands[] = {
    CHarluneGridView::ID_EDIT_COPY,
    CHarluneGridView::ID_EDIT_CUT,
    CHarluneGridView::ID_EDIT_PASTE,
    CHarluneGridView::ID_FILE_OPEN_CSV,
    CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS,
    CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET,
    CHarluneGridView::ID_FILE_OPEN_SPECTRUM,
    CHarluneGridView::ID_FILE_CLOSE,
    CHarluneGridView::ID_FILE_PRINT,
    CHarluneGridView::ID_FILE_PRINT_PREVIEW,
    CHarluneGridView::ID_FILE_PRINT_SETUP,
    CHarluneGridView::ID_FILE_PRINT_DIRECT,
};

} // namespace

bool CHarluneGridView::answersCommand(unsigned id)
{
    // A linear search over the short list.
    return std::find(std::begin(kGridCommands), std::end(kGridCommands), id) !=
           std::end(kGridCommands);
}

bool CHarluneGridView::OnCommand(unsigned id)
{
    // Ids outside the list return false at once so that the caller can route them elsewhere.
    if (!answersCommand(id))
        return false;
    switch (id) {
    // While a cell is being edited, Cut, Copy and Paste work on the editor's text; else on the
    // sheet's cells.
    case ID_EDIT_COPY:
        // runEdit checks the command and shows the wait cursor; the body works on the open
        // editor's text when there is one, otherwise on the sheet's selection.
        runEdit(__LINE__, mv::mvGridEditCopy, [this] {
            if (auto* editor = openEditor()) {
                editor->copyText();
                return true;
            }
            return CopySelection(false);
        });
        return true;
    case ID_EDIT_CUT:
        runEdit(__LINE__, mv::mvGridEditCut, [this] {
            if (auto* editor = openEditor()) {
                editor->cutText();
                return true;
            }
            return CopySelection(true);
        });
        return true;
    case ID_EDIT_PASTE:
        runEdit(__LINE__, mv::mvGridEditPaste, [this] {
            if (auto* editor = openEditor()) {
                editor->pasteText();
                return true;
            }
            return PasteSelection();
        });
        return true;
    // Both open commands share runOpenCommand; the flag picks spectrum or CSV reading.
    case ID_FILE_OPEN_CSV:
        runOpenCommand(false);
        return true;
    case ID_FILE_OPEN_SPECTRUM:
        runOpenCommand(true);
        return true;
    case ID_FILE_SAVE_CURRENT_SHEET:
        runSaveCommand(false);
        return true;
    case ID_FILE_SAVE_ALL_SHEETS:
        runSaveCommand(true);
        return true;
    case ID_FILE_CLOSE:
        // Close asks the host to close the window only after it verifies the command.
        if (m_host.VerifyCommand(mv::mvGridFileClose) != 0)
            m_host.closeWindow();
        return true;
    case ID_FILE_PRINT:
        if (m_host.VerifyCommand(mv::mvGridFilePrint) != 0)
            m_host.filePrint();
        return true;
    case ID_FILE_PRINT_PREVIEW:
        if (m_host.VerifyCommand(mv::mvGridFilePrintPreview) != 0)
            m_host.filePrintPreview();
        return true;
    case ID_FILE_PRINT_SETUP:
        return true;
    case ID_FILE_PRINT_DIRECT:
        m_host.filePrint();
        return true;
    default:
        return false;
    }
}
