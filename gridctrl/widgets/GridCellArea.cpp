/*
 * Draws the grid control's cell area and routes mouse, key, focus and tooltip input to the control
 * and to the type of the cell involved. Redraws go through a queue: the Redraw calls put cell
 * ranges in m_redraw and their pixels in m_listRegion. paintEvent draws only the queued cells when
 * its region lies inside that list, and the whole sheet otherwise; Update() forces the whole-sheet
 * paint. Moved reuses pixels by scrolling along one axis and queues the strip that is uncovered.
 * Input handlers set the sheet's move reason and key flags around GotoCell and the like: 1 for a
 * left press, 2 for a right press, 3 for a drag. A left press that a cell type keeps (m_pressHeld)
 * sends later moves and the release to the current cell's type, and dragging outside the widget
 * starts a timer that steps the drag position.
 */
#include "gridctrl/widgets/GridCellArea.h"

#include "gridctrl/model/GridScrollMath.h"
#include "gridctrl/model/GridSystem.h"
#include "gridctrl/widgets/GridCellDrawing.h"
#include "gridctrl/widgets/GridKeys.h"
#include "gridctrl/widgets/GridQtResources.h"
#include "gridctrl/widgets/GridSectionPaint.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/win/Clock.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <functional>

namespace gridctrl::widgets {

namespace fw = platform::framework;
using model::CGridCellInfo;
using model::GridPoint;
using model::GridRect;

namespace {

// Each timeout runs one autoScrollPass; single-line steps may still wait for the sheet's ballistic
// delay, so the real pace can be slower than this.
constexpr int kAutoScrollIntervalMs = 20;

// Sets the sheet's move reason for the length of a gesture's core calls, then back to 0.
class MoveReason
{
public:
    // Holds a reference to the sheet that is current when the guard is made; the destructor puts 0
    // back on every exit from the guarded scope.
    MoveReason(model::CGridControl& control, int reason) : m_sheet(*control.currentSheet())
    {
        m_sheet.m_moveReason = reason;
    }
    ~MoveReason() { m_sheet.m_moveReason = 0; }
    MoveReason(const MoveReason&) = delete;
    MoveReason& operator=(const MoveReason&) = delete;

private:
    model::CGridSheetState& m_sheet;
};

} // namespace

// StrongFocus lets keys reach the area after a click or Tab. Mouse tracking delivers moves with no
// button held, for the cursor and for cell types' hover calls. The timer has this widget as parent
// and is deleted with it.
CGridCellArea::CGridCellArea(model::CGridControl& control, QWidget* parent)
    : QWidget(parent), m_control(control)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_autoScrollTimer = new QTimer(this);
    m_autoScrollTimer->setInterval(kAutoScrollIntervalMs);
    connect(m_autoScrollTimer, &QTimer::timeout, this, [this] { autoScrollPass(); });
}

CGridCellArea::~CGridCellArea() = default;

// The clock that times the ballistic delays of drag auto-scroll and of held arrow keys.
std::chrono::nanoseconds CGridCellArea::now() const
{
    return platform::win::processClock()->now();
}

// ---- redraw ---------------------------------------------------------------------------------

void CGridCellArea::queueRect(const QRect& rect)
{
    // Only the part inside the widget is listed. m_listRegion gathers every rectangle the queue
    // asked for; paintEvent uses it to tell a queued paint from any other.
    const QRect visible = rect.intersected(this->rect());
    if (visible.isEmpty()) {
        return;
    }
    m_listRegion += visible;
    QWidget::update(visible);
}

// Rows are long but the redraw list takes int, so a row beyond the int range is clamped to INT_MIN
// or INT_MAX. When GetRangeRect reports no rectangle (nonzero), the cells are listed but no paint
// is asked for.
void CGridCellArea::queue(int left, long top, int right, long bottom)
{
    if (m_fullPaint) {
        return; // the whole sheet is drawn anyway
    }
    const auto clampRow = [](long row) {
        return static_cast<int>(std::clamp<long>(row, INT_MIN, INT_MAX));
    };
    widenForOverflow(left, top, right, bottom);
    m_redraw.Add(left, clampRow(top), right, clampRow(bottom));
    GridRect r;
    if (m_control.GetRangeRect(left, top, right, bottom, &r) == 0) {
        queueRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
}

// Widens a queued column range over text that runs on into empty cells. Example: left = right = 5;
// if cells 4 and 3 are Coverable and 2 is a Source, left becomes 2. If 6 and 7 are Coverable and 8
// is not, right becomes 7. The left side widens only when a Source is found; the right side always
// takes in the coverable run.
void CGridCellArea::widenForOverflow(int& left, long top, int& right, long bottom)
{
    const model::CGridSheetState& sheet = *m_control.currentSheet();
    if (!sheet.m_navigationFlags[3] || !isVisible()) {
        return;
    }
    // A changed cell may take or give back room that a text on its left ran on over, and its
    // own text may run on over more or fewer of the empty cells on its right.
    const std::vector<GridLine> cols = visibleCols(m_control, width());
    if (cols.empty()) {
        return;
    }
    const int lastShown = cols.back().index;
    // Columns scrolled away under the locked ones count as not shown, so a walk stops at them
    // rather than skipping over them.
    const auto shown = [&](int col) {
        return col >= 0 && col <= lastShown && (col < sheet.m_lockedCols || col >= sheet.m_leftCol);
    };
    CGridCellInfo cell;
    const auto roleAt = [&](int col, long row) {
        m_control.GetDisplayCell(col, row, &cell);
        return overflowRoleOf(m_control, cell);
    };
    // The widest reach over all visible rows in the range is kept, so a single rectangle covers
    // every row.
    int wideLeft = left;
    int wideRight = right;
    for (const GridLine& line : visibleRows(m_control, height())) {
        const long row = line.index;
        if (row < top || row > bottom) {
            continue;
        }
        int col = left - 1;
        while (shown(col) && roleAt(col, row) == GridOverflowRole::Coverable) {
            --col;
        }
        if (shown(col) && roleAt(col, row) == GridOverflowRole::Source) {
            wideLeft = std::min(wideLeft, col);
        }
        col = right + 1;
        while (shown(col) && roleAt(col, row) == GridOverflowRole::Coverable) {
            ++col;
        }
        wideRight = std::max(wideRight, col - 1);
    }
    left = wideLeft;
    right = wideRight;
}

// The current cell, or the current row under whole-row highlight, is drawn lit only when bit 2 of
// the current-cell mode is set; any other cell is lit when its selection value is positive.
// Overflow text stops where this changes.
bool CGridCellArea::drawnHighlighted(int col, long row)
{
    const model::CGridSheetState& sheet = *m_control.currentSheet();
    const bool current = (col == sheet.m_currentCol && row == sheet.m_currentRow) ||
                         (sheet.m_wholeRowHighlight && row == sheet.m_currentRow);
    if (current) {
        return (sheet.m_currentCellMode & 2) != 0;
    }
    return selectedValueOf(m_control, col, row) > 0;
}

// The control may alter the frame in OnDrawFocusRect; a return of 0 throws away anything it wrote.
// The frame is inset by one pixel, and its pen is 2 wide with focus and 1 wide without.
void CGridCellArea::drawFocusFrame(fw::CDC& dc, const GridRect& rect, bool focused)
{
    GridRect frame = rect;
    if (m_control.OnDrawFocusRect(&dc, &frame) == 0) {
        frame = rect;
    }
    QPainter& painter = *dc.painter();
    painter.save();
    painter.setPen(QPen(Qt::black, focused ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(frame.left + 1, frame.top + 1, frame.right - frame.left - 3,
                           frame.bottom - frame.top - 3));
    painter.restore();
}

// For a data cell, GetJoinRange rewrites col and row to the start of its joined block and fills in
// the end. Example: cell (3,5) in block (2,4)-(4,6) queues columns 2..4 and rows 4..6. Heading
// cells are queued alone.
void CGridCellArea::RedrawCell(int col, long row)
{
    int endCol = col;
    long endRow = row;
    if (col >= 0 && row >= 0 && m_control.GetJoinRange(&col, &row, &endCol, &endRow) == 0) {
        queue(col, row, endCol, endRow); // the whole joined block
        return;
    }
    queue(col, row, col, row);
}

void CGridCellArea::RedrawRow(long row)
{
    // Columns 0 to the last; max(0, …) keeps the range valid when there are no columns. Side
    // heading cells are not included.
    queue(0, row, std::max(0, m_control.GetNumberCols() - 1), row);
}

void CGridCellArea::RedrawCol(int col)
{
    // Rows 0 to the last, clamped the same way for an empty sheet.
    queue(col, 0, col, std::max(0L, m_control.GetNumberRows() - 1));
}

void CGridCellArea::RedrawRange(int left, long top, int right, long bottom)
{
    queue(left, top, right, bottom);
}

// While m_fullPaint is set, queue() does nothing. The next paintEvent sees it, draws every cell
// and then clears it.
void CGridCellArea::Update()
{
    m_fullPaint = true;
    m_redraw.Clear();
    m_listRegion = QRegion();
    QWidget::update();
}

// Redraws the cell last drawn as current and the new current cell. Any one that is a heading or
// outside the sheet is skipped, including a first position of -1.
void CGridCellArea::currentCellChanged()
{
    const model::CGridSheetState& sheet = *m_control.currentSheet();
    if (sheet.m_multiSelection) {
        Update(); // a move may change any part of the selection
        return;
    }
    const int col = sheet.m_currentCol;
    const long row = sheet.m_currentRow;
    if (col == m_previousCol && row == m_previousRow) {
        return;
    }
    for (const auto& [c, r] : {std::pair<int, long>{m_previousCol, m_previousRow}, {col, row}}) {
        if (c < 0 || r < 0 || c >= sheet.m_numCols || r >= sheet.m_numRows) {
            continue;
        }
        if (sheet.m_wholeRowHighlight) {
            RedrawRow(r);
        } else {
            RedrawCell(c, r);
        }
    }
    m_previousCol = col;
    m_previousRow = row;
}

// Fast path after a scroll: existing pixels are moved with QWidget::scroll and only the uncovered
// strip is queued. Scroll hints, a partly covered widget, or a sideways scroll with overflow text
// all fall back to a whole repaint.
void CGridCellArea::Moved()
{
    const model::CGridSheetState& sheet = *m_control.currentSheet();
    if (m_fullPaint) {
        return; // a whole repaint is pending: it shows the new position
    }
    const bool hintsOn = sheet.m_vScrollHints || sheet.m_hScrollHints;
    const bool wholeVisible = isVisible() && visibleRegion() == QRegion(rect());
    // Texts that run on over empty cells start and end elsewhere once the columns have moved
    // under the locked ones: a sideways scroll draws them anew.
    const bool overflowMoves =
        sheet.m_navigationFlags[3] && sheet.m_leftCol != sheet.m_previousLeftCol;
    if (hintsOn || !wholeVisible || overflowMoves) {
        Update();
        return;
    }
    // The distance in pixels between the previous and the new left column and top row.
    auto span = [&](long from, long to, bool cols) {
        long long pixels = 0;
        for (long i = std::min(from, to); i < std::max(from, to); ++i) {
            pixels += cols ? m_control.colWidthOf(static_cast<int>(i)) : m_control.rowHeightOf(i);
            if (pixels > INT_MAX / 2) {
                break;
            }
        }
        return static_cast<int>(std::min<long long>(pixels, INT_MAX / 2)) * (to > from ? -1 : 1);
    };
    const int dx = span(sheet.m_previousLeftCol, sheet.m_leftCol, true);
    const int dy = span(sheet.m_previousTopRow, sheet.m_topRow, false);
    const int lockedW = sheet.m_lockedColsWidth;
    const int lockedH = sheet.m_lockedRowsHeight;
    // A jump as wide as the moving area leaves nothing to reuse, and a move along both axes is not
    // scrolled.
    if (std::abs(dx) >= width() - lockedW || std::abs(dy) >= height() - lockedH ||
        (dx != 0 && dy != 0)) {
        Update();
        return;
    }
    if (dx != 0) {
        // Only the part right of the locked columns moves.
        const QRect moving(lockedW, 0, width() - lockedW, height());
        QWidget::scroll(dx, 0, moving);
        // With dx = -140 on a 600-pixel widget, the strip runs from 460 to 600; every unlocked
        // column touching it is queued.
        const int stripLeft = dx < 0 ? width() + dx : lockedW;
        const int stripRight = dx < 0 ? width() : lockedW + dx;
        for (const GridLine& line : visibleCols(m_control, width())) {
            if (line.index >= sheet.m_lockedCols && line.start < stripRight &&
                line.start + line.size > stripLeft) {
                // The whole column is queued; paintEvent draws only the rows on show.
                m_redraw.Add(line.index, 0, line.index, std::max(0, sheet.m_numRows - 1));
            }
        }
        // Listing the strip lets the paint that Qt sends for it count as a queued paint.
        m_listRegion += QRect(stripLeft, 0, stripRight - stripLeft, height());
    }
    if (dy != 0) {
        // Only the part below the locked rows moves; the strip is found as for columns.
        const QRect moving(0, lockedH, width(), height() - lockedH);
        QWidget::scroll(0, dy, moving);
        const int stripTop = dy < 0 ? height() + dy : lockedH;
        const int stripBottom = dy < 0 ? height() : lockedH + dy;
        for (const GridLine& line : visibleRows(m_control, height())) {
            if (line.index >= sheet.m_lockedRows && line.start < stripBottom &&
                line.start + line.size > stripTop) {
                m_redraw.Add(0, line.index, std::max(0, sheet.m_numCols - 1), line.index);
            }
        }
        m_listRegion += QRect(0, stripTop, width(), stripBottom - stripTop);
    }
}

// A paint is drawn from the list only when no full paint is pending, cells are queued and the
// paint region lies inside the listed pixels. Otherwise every cell is queued and the background is
// filled too.
void CGridCellArea::paintEvent(QPaintEvent* event)
{
    model::CGridSheetState& sheet = *m_control.currentSheet();
    const bool fromList =
        !m_fullPaint && !m_redraw.isEmpty() && event->region().subtracted(m_listRegion).isEmpty();
    if (!fromList) {
        // A paint the operations did not ask for (exposure, resize): the whole sheet.
        m_redraw.Clear();
        m_redraw.Add(0, 0, sheet.m_numCols, sheet.m_numRows);
    }
    QPainter painter(this);
    fw::CDC dc(&painter, this);
    // The control prepares the device context first; the text cache is bracketed by beginPaint and
    // endPaint.
    m_control.OnPrepareDC(&dc, 0, model::kSectionCellArea);
    m_textCache.beginPaint(painter, this);
    const std::vector<GridLine> cols = visibleCols(m_control, width());
    const std::vector<GridLine> rows = visibleRows(m_control, height());
    CGridCellInfo cell;
    const bool focused = QWidget::hasFocus();
    const bool overflowOn = sheet.m_navigationFlags[3] != 0;
    int right = 0;
    int bottom = 0;
    for (const GridLine& rowLine : rows) {
        bottom = rowLine.start + rowLine.size;
        const long lineRow = rowLine.index;
        // A cell left of the last queued one may run its text on over it: such a cell is drawn
        // even when it is not queued itself (the paint region clips it to the queued ones).
        int lastQueued = -1;
        // Finds the rightmost queued column in this row, scanning from the right.
        if (overflowOn) {
            for (auto line = cols.rbegin(); line != cols.rend(); ++line) {
                if (m_redraw.Contains(line->index, lineRow)) {
                    lastQueued = line->index;
                    break;
                }
            }
        }
        int coveredTo = -1; // the last column a text on the left runs on over
        for (const GridLine& colLine : cols) {
            right = colLine.start + colLine.size;
            GridRect r{colLine.start, rowLine.start, colLine.start + colLine.size,
                       rowLine.start + rowLine.size};
            // Cells under a text that runs on from the left are not drawn, or they would paint
            // over that text.
            if (colLine.index <= coveredTo) {
                // Under that text; the current cell keeps its frame.
                if (colLine.index == sheet.m_currentCol && lineRow == sheet.m_currentRow &&
                    (sheet.m_currentCellMode & 1) != 0) {
                    drawFocusFrame(dc, r, focused);
                }
                continue;
            }
            const bool queued = m_redraw.Contains(colLine.index, lineRow);
            // An unqueued cell at or right of the last queued one cannot run on over any queued
            // cell.
            if (!queued && colLine.index >= lastQueued) {
                continue;
            }
            int col = colLine.index;
            long row = lineRow;
            int startCol = col;
            long startRow = row;
            // A return of 0 means the cell lies in a joined block, and startCol and startRow are
            // rewritten to its start.
            const bool joined = m_control.GetJoinStartCell(&startCol, &startRow) == 0;
            if (!queued) {
                // Only a text that may run on over the queued cells is wanted here.
                if (joined) {
                    continue;
                }
                m_control.GetDisplayCell(col, row, &cell);
                if (overflowRoleOf(m_control, cell) != GridOverflowRole::Source) {
                    continue;
                }
            } else if (joined) {
                // A joined block is drawn once, with the rectangle of the whole block.
                if (m_redraw.ContainsCell(startCol, static_cast<int>(startRow))) {
                    continue;
                }
                m_redraw.AppendCell(startCol, static_cast<int>(startRow));
                col = startCol;
                row = startRow;
                m_control.GetCellRect(col, row, &r);
            }
            if (queued) {
                m_control.GetDisplayCell(col, row, &cell);
            }
            const bool current = (col == sheet.m_currentCol && row == sheet.m_currentRow) ||
                                 (sheet.m_wholeRowHighlight && row == sheet.m_currentRow);
            // Left empty when overflow is off. paintGridCell reports in overflowEnd the last
            // column the text ran on to.
            std::function<bool(int)> mayCover;
            if (overflowOn) {
                // Over columns on show beside it that are drawn as it is (a selected cell
                // keeps its highlight).
                const bool lit = drawnHighlighted(col, row);
                mayCover = [this, &sheet, row, lit](int next) {
                    return (next < sheet.m_lockedCols || next >= sheet.m_leftCol) &&
                           drawnHighlighted(next, row) == lit;
                };
            }
            int overflowEnd = col;
            // The current cell is passed a selection value of 0, because drawnHighlighted gives it
            // its own rule.
            paintGridCell(dc, m_control, r, col, row, cell,
                          current ? 0 : selectedValueOf(m_control, col, row), current, &m_textCache,
                          std::move(mayCover), &overflowEnd);
            if (overflowEnd > col) {
                coveredTo = overflowEnd;
            }
            if (col == sheet.m_currentCol && row == sheet.m_currentRow &&
                (sheet.m_currentCellMode & 1) != 0) {
                drawFocusFrame(dc, r, focused);
            }
        }
    }
    if (!fromList) {
        // Below the last row and right of the last column: the background.
        const fw::COLORREF back = m_control.OnGetDefBackColor(model::kSectionCellArea);
        // A COLORREF holds red in the low byte, then green, then blue.
        const QColor colour(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF);
        if (right < width()) {
            painter.fillRect(QRect(right, 0, width() - right, height()), colour);
        }
        if (bottom < height()) {
            // The right strip covers the bottom-right corner, so the bottom strip stops at the
            // last column.
            painter.fillRect(QRect(0, bottom, std::min(right, width()), height() - bottom), colour);
        }
    }
    m_textCache.endPaint();
    m_redraw.Clear();
    m_listRegion = QRegion();
    m_fullPaint = false;
    // Recording what was drawn as current lets currentCellChanged erase it on the next move.
    m_previousCol = sheet.m_currentCol;
    m_previousRow = sheet.m_currentRow;
    // There is room left when the rows end above the widget's bottom and the last row shown is the
    // sheet's last row (or no row is shown).
    const bool roomLeft =
        bottom < height() && (rows.empty() || rows.back().index == sheet.m_numRows - 1);
    // m_askingForRows blocks a second request while the control is being asked. A positive answer
    // means rows were added, so a whole repaint is scheduled.
    if (!fromList && roomLeft && !m_askingForRows) {
        // Painting ran out of rows: the control may add some, which the next paint shows.
        m_askingForRows = true;
        if (m_control.askForMoreRows() > 0) {
            Update();
        }
        m_askingForRows = false;
    }
}

// ---- input ----------------------------------------------------------------------------------

model::CGridCellType* CGridCellArea::typeAt(int col, long row, CGridCellInfo& cell)
{
    // The cell's own type when it has one, else type 0; a type lookup that yields null also falls
    // back to type 0.
    m_control.GetDisplayCell(col, row, &cell);
    model::CGridCellType* type = m_control.GetCellType(
        cell.HasProperty(CGridCellInfo::kPropCellType) ? cell.GetCellType() : 0);
    return type ? type : m_control.GetCellType(0);
}

unsigned CGridCellArea::keyFlags(Qt::KeyboardModifiers modifiers) const
{
    // Only Shift and Ctrl are passed on as key flags.
    return (modifiers & Qt::ShiftModifier ? model::kMouseKeyShift : 0) |
           (modifiers & Qt::ControlModifier ? model::kMouseKeyControl : 0);
}

// A left press takes focus and starts a possible drag even off a cell. On a cell, the move reason
// and key flags hold only for GotoCell. The type's OnLClicked gets 1 for a press, and a nonzero
// result keeps the press, so later moves and the release go to the current cell's type.
void CGridCellArea::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const GridPoint point{p.x(), p.y()};
    int col = -1;
    long row = -1;
    GridRect rect;
    const bool onCell = m_control.GetCellFromPoint(p.x(), p.y(), &col, &row, &rect) == 0;
    if (event->button() == Qt::LeftButton) {
        QWidget::setFocus();
        m_leftDown = true;
        m_lastPoint = p;
        if (!onCell) {
            return;
        }
        {
            MoveReason reason(m_control, 1);
            m_control.currentSheet()->m_mouseKeyFlags = keyFlags(event->modifiers());
            m_control.GotoCell(col, row);
        }
        CGridCellInfo cell;
        model::CGridCellType* type = typeAt(col, row, cell);
        const int processed = type->OnLClicked(col, static_cast<int>(row), 1, rect, point);
        m_pressHeld = processed != 0;
        m_control.OnLClicked(col, row, 1, &rect, &point, processed);
    } else if (event->button() == Qt::RightButton) {
        // A right press moves only when it is on a cell, but the control's OnRClicked and the
        // popup menu are called in any case, with col and row at -1 off a cell.
        if (onCell) {
            MoveReason reason(m_control, 2);
            m_control.GotoCell(col, row);
        }
        CGridCellInfo cell;
        const int processed =
            onCell ? typeAt(col, row, cell)->OnRClicked(col, static_cast<int>(row), 1, rect, point)
                   : 0;
        m_control.OnRClicked(col, row, 1, &rect, &point, processed);
        const QPoint global = mapToGlobal(p);
        m_control.ShowPopupMenu(col, row, {global.x(), global.y()}, model::kSectionCellArea);
    }
    QWidget::update();
}

// Ends any drag and auto-scroll. A kept press is released to the type of the current cell,
// wherever the pointer is; rect and point still describe the cell under the pointer.
void CGridCellArea::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const GridPoint point{p.x(), p.y()};
    int col = -1;
    long row = -1;
    GridRect rect;
    const bool onCell = m_control.GetCellFromPoint(p.x(), p.y(), &col, &row, &rect) == 0;
    if (event->button() == Qt::LeftButton) {
        m_leftDown = false;
        m_autoScroll = false;
        m_autoScrollTimer->stop();
        int processed = 0;
        if (m_pressHeld || onCell) {
            CGridCellInfo cell;
            const int typeCol = m_pressHeld ? m_control.GetCurrentCol() : col;
            const long typeRow = m_pressHeld ? m_control.GetCurrentRow() : row;
            processed = typeAt(typeCol, typeRow, cell)
                            ->OnLClicked(typeCol, static_cast<int>(typeRow), 0, rect, point);
        }
        m_pressHeld = false;
        m_control.OnLClicked(col, row, 0, &rect, &point, processed);
    } else if (event->button() == Qt::RightButton) {
        CGridCellInfo cell;
        const int processed =
            onCell ? typeAt(col, row, cell)->OnRClicked(col, static_cast<int>(row), 0, rect, point)
                   : 0;
        m_control.OnRClicked(col, row, 0, &rect, &point, processed);
    }
}

void CGridCellArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click of any other button is handled as a press.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const GridPoint point{p.x(), p.y()};
    int col = -1;
    long row = -1;
    GridRect rect;
    int processed = 0;
    if (m_control.GetCellFromPoint(p.x(), p.y(), &col, &row, &rect) == 0) {
        CGridCellInfo cell;
        processed = typeAt(col, row, cell)->OnDClicked(col, static_cast<int>(row), rect, point);
    }
    m_control.OnDClicked(col, row, &rect, &point, processed);
}

// The cursor is reset on every move, and no move is handled during an edit. Flags add bit 0x1 for
// the left button and 0x2 for the right one to Shift and Ctrl.
void CGridCellArea::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(gridQCursor(m_control.currentSheet()->m_normalCursor));
    if (m_control.isEditing()) {
        return;
    }
    const QPoint p = event->position().toPoint();
    const GridPoint point{p.x(), p.y()};
    const unsigned flags = keyFlags(event->modifiers()) |
                           (event->buttons() & Qt::LeftButton ? 0x1u : 0u) |
                           (event->buttons() & Qt::RightButton ? 0x2u : 0u);
    int col = -1;
    long row = -1;
    const bool onCell = m_control.GetCellFromPoint(p.x(), p.y(), &col, &row) == 0;
    CGridCellInfo cell;
    // A kept press sends the move to the current cell's type only: there is no move reason and no
    // drag.
    if (m_pressHeld) {
        const int current = m_control.GetCurrentCol();
        const long currentRow = m_control.GetCurrentRow();
        const int processed =
            typeAt(current, currentRow, cell)
                ->OnMouseMove(current, static_cast<int>(currentRow), point, flags);
        m_control.OnMouseMove(col, row, &point, flags, processed);
        return;
    }
    model::CGridSheetState& sheet = *m_control.currentSheet();
    // The drag reason is set by hand for the whole handler and reset at its end.
    sheet.m_moveReason = 3;
    sheet.m_mouseKeyFlags = keyFlags(event->modifiers());
    const int processed =
        onCell ? typeAt(col, row, cell)->OnMouseMove(col, static_cast<int>(row), point, flags) : 0;
    m_control.OnMouseMove(col, row, &point, flags, processed);
    // The last point is what autoScrollPass measures from.
    m_lastPoint = p;
    if (m_leftDown && (event->buttons() & Qt::LeftButton)) {
        // Dragging back onto a cell stops auto-scroll and moves there. A point inside the widget
        // but on no cell does neither.
        if (onCell) {
            m_autoScroll = false;
            m_autoScrollTimer->stop();
            m_control.GotoCell(col, row);
        } else if (!rect().contains(p)) {
            if (!m_autoScroll) {
                m_autoScroll = true;
                // min() marks that no step was taken yet, so the first pass is not delayed.
                m_lastAutoStep = std::chrono::nanoseconds::min();
                m_autoScrollTimer->start();
            }
        }
    }
    sheet.m_moveReason = 0;
}

// Converts the pointer's distance outside each edge into a number of lines with the sheet's
// ballistic mode and default line size. It then moves the drag position by that many lines,
// clamped to the sheet. Returns whether the drag cell changed; the timer ignores the result.
bool CGridCellArea::autoScrollPass()
{
    if (!m_autoScroll) {
        return false;
    }
    model::CGridSheetState& sheet = *m_control.currentSheet();
    const int mode = sheet.m_ballisticMode;
    int dxCols = 0;
    int dyRows = 0;
    const QPoint p = m_lastPoint;
    if (p.x() < 0) {
        dxCols = -model::ballisticStep(mode, -p.x(), sheet.m_defaultColWidth);
    } else if (p.x() >= width()) {
        dxCols = model::ballisticStep(mode, p.x() - width(), sheet.m_defaultColWidth);
    }
    if (p.y() < 0) {
        dyRows = -model::ballisticStep(mode, -p.y(), sheet.m_defaultRowHeight);
    } else if (p.y() >= height()) {
        dyRows = model::ballisticStep(mode, p.y() - height(), sheet.m_defaultRowHeight);
    }
    if (dxCols == 0 && dyRows == 0) {
        return false;
    }
    // Steps of one line wait for the ballistic delay between passes.
    if (std::abs(dxCols) <= 1 && std::abs(dyRows) <= 1 &&
        m_lastAutoStep != std::chrono::nanoseconds::min() &&
        now() - m_lastAutoStep < std::chrono::milliseconds(sheet.m_ballisticDelayMs)) {
        return false;
    }
    m_lastAutoStep = now();
    MoveReason reason(m_control, 3);
    const int fromCol = sheet.m_dragCol;
    const int fromRow = sheet.m_dragRow;
    if (dxCols != 0) {
        const int target = static_cast<int>(std::clamp<long long>(
            static_cast<long long>(sheet.m_dragCol) + dxCols, 0, std::max(0, sheet.m_numCols - 1)));
        m_control.GotoCol(target);
    }
    if (dyRows != 0) {
        const long target = static_cast<long>(std::clamp<long long>(
            static_cast<long long>(sheet.m_dragRow) + dyRows, 0, std::max(0, sheet.m_numRows - 1)));
        m_control.GotoRow(target);
    }
    return sheet.m_dragCol != fromCol || sheet.m_dragRow != fromRow;
}

// A step of 1 uses the single-line move and a larger step the move by count. The other keys pass
// fixed codes, with Ctrl choosing row moves for Home and End. A key zeroed by a handler matches no
// case.
void CGridCellArea::moveByKey(unsigned key, int step, bool ctrl)
{
    switch (key) {
    case kVkLeft:
        step == 1 ? m_control.MoveCurrentCol(0) : m_control.MoveCurrentColBy(-step);
        break;
    case kVkRight:
        step == 1 ? m_control.MoveCurrentCol(1) : m_control.MoveCurrentColBy(step);
        break;
    case kVkUp:
        step == 1 ? m_control.MoveCurrentRow(0) : m_control.MoveCurrentRowBy(-step);
        break;
    case kVkDown:
        step == 1 ? m_control.MoveCurrentRow(1) : m_control.MoveCurrentRowBy(step);
        break;
    case kVkPrior:
        m_control.MoveCurrentRow(2);
        break;
    case kVkNext:
        m_control.MoveCurrentRow(3);
        break;
    case kVkHome:
        ctrl ? m_control.MoveCurrentRow(4) : m_control.MoveCurrentCol(4);
        break;
    case kVkEnd:
        ctrl ? m_control.MoveCurrentRow(5) : m_control.MoveCurrentCol(5);
        break;
    default:
        break;
    }
}

// Keys leave the move reason at 0.
void CGridCellArea::keyPressEvent(QKeyEvent* event)
{
    model::CGridSheetState& sheet = *m_control.currentSheet();
    sheet.m_moveReason = 0;
    unsigned key = virtualKeyOf(*event);
    if (key == kVkF1) {
        // Help for whatever the mouse is over, the headings included.
        if (auto* grid = dynamic_cast<GridWidget*>(parentWidget())) {
            grid->helpRequestAt(QCursor::pos());
        }
        return;
    }
    // Alt with a letter or a digit belongs to the menu bar: a mnemonic that named no menu
    // ends here, without typing into the cell or starting an edit.
    if (isAltMnemonic(*event)) {
        return;
    }
    const bool arrow = key == kVkLeft || key == kVkRight || key == kVkUp || key == kVkDown;
    int step = 1;
    // m_keyCount counts the presses and repeats since the key was let go. Example with key mode 4:
    // count 1 always steps, counts 2 and 3 are slow and wait for the delay, and from 4 on there is
    // no wait.
    if (arrow && sheet.m_ballisticKeyMode > 0) {
        ++m_keyCount;
        step = model::keyAccelerationStep(m_keyCount, sheet.m_ballisticKeyMode);
        const bool slow = m_keyCount / sheet.m_ballisticKeyMode == 0 && m_keyCount > 1;
        if (slow && sheet.m_ballisticKeyDelayMs > 0) {
            // A repeat within the delay of the last step is skipped: the GUI never waits.
            if (now() - m_lastKeyStep < std::chrono::milliseconds(sheet.m_ballisticKeyDelayMs)) {
                --m_keyCount; // a skipped repeat does not count as held longer
                return;
            }
        }
        m_lastKeyStep = now();
    }
    const int col = m_control.GetCurrentCol();
    const long row = m_control.GetCurrentRow();
    int processed = 0;
    // The cell type sees the key only for a current cell inside the sheet, and may change it
    // through the pointer. A key set to 0 skips the control's OnKeyDown and moves nothing.
    if (key != 0 && col >= 0 && row >= 0 && col < sheet.m_numCols && row < sheet.m_numRows) {
        CGridCellInfo cell;
        processed = typeAt(col, row, cell)->OnKeyDown(col, static_cast<int>(row), &key);
    }
    if (key != 0) {
        m_control.OnKeyDown(&key, processed);
    }
    moveByKey(key, step, (event->modifiers() & Qt::ControlModifier) != 0);
    // A printable key also types a character, as the system's character message does.
    if (const QChar typed = typedCharacter(*event); !typed.isNull()) {
        unsigned ch = typed.unicode();
        int charProcessed = 0;
        if (col >= 0 && row >= 0 && col < sheet.m_numCols && row < sheet.m_numRows) {
            CGridCellInfo cell;
            charProcessed = typeAt(col, row, cell)->OnCharDown(col, static_cast<int>(row), &ch);
        }
        m_control.OnCharDown(&ch, charProcessed);
    }
}

void CGridCellArea::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are ignored so the acceleration count grows; a real release resets it.
    if (event->isAutoRepeat()) {
        return; // a held key keeps its count
    }
    m_keyCount = 0;
    unsigned key = virtualKeyOf(*event);
    if (key == 0) {
        return;
    }
    const int col = m_control.GetCurrentCol();
    const long row = m_control.GetCurrentRow();
    int processed = 0;
    if (col >= 0 && row >= 0 && col < m_control.GetNumberCols() &&
        row < m_control.GetNumberRows()) {
        CGridCellInfo cell;
        processed = typeAt(col, row, cell)->OnKeyUp(col, static_cast<int>(row), &key);
    }
    m_control.OnKeyUp(&key, processed);
}

void CGridCellArea::wheelEvent(QWheelEvent* event)
{
    // Handled by the control's window, which keeps the wheel's running sum.
    event->ignore();
}

void CGridCellArea::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Acceleration starts afresh. The current cell is redrawn so its frame shows the focused
    // width, and on focus out the unfocused one.
    m_keyCount = 0;
    m_control.OnSetFocus(model::kSectionCellArea);
    currentCellChanged();
    RedrawCell(m_control.GetCurrentCol(), m_control.GetCurrentRow());
}

void CGridCellArea::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_control.OnKillFocus(model::kSectionCellArea);
    RedrawCell(m_control.GetCurrentCol(), m_control.GetCurrentRow());
}

bool CGridCellArea::event(QEvent* event)
{
    // The tooltip event is always consumed. Text shows only when cell-area hints are on, the point
    // is on a cell and OnHint returns 1; otherwise any tip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int col = -1;
        long row = -1;
        std::string text;
        if (m_control.currentSheet()->m_cellAreaHints &&
            m_control.GetCellFromPoint(help->pos().x(), help->pos().y(), &col, &row) == 0 &&
            m_control.OnHint(col, row, model::kSectionCellArea, &text) == 1) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab and Shift+Tab are keys of the grid, not focus moves.
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled here before QWidget::event could use Tab to move focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The arrows and the other keys of the table belong to the grid, not to shortcuts;
        // Ctrl and Alt with a letter are the frame's accelerators (Copy, Paste, Print).
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes the key arrive as a KeyPress instead of firing a shortcut.
        if (isGridKey(*key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace gridctrl::widgets
