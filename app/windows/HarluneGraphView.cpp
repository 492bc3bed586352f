/*
 * Keeps a chart's data and look in step with a per-trace copy held in the view, and answers the
 * graph window's menu commands. InitGraph must run first: it frees any earlier data object, makes
 * a new one sized traces by points, zeroes the copy and resets the legend, grid, cursor and font
 * defaults. Setters check their arguments, write the copy, pass the same numbers to the chart data
 * object and then re-send the data handle. Whole-array and style getters read the copy, while
 * single elements, limits and cursor position are read back from the chart. Each property or style
 * sent goes through set or setStyle, which first reports it to an optional observer. cutText and
 * graphPrintRect are free helpers for text limits and print placement.
 */
#include "app/windows/HarluneGraphView.h"

#include "app/spectrum/SpectrumDataFile.h"
#include "platform/automation/TypeLibraryEnums.h"
#include "platform/chart/Xrt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace platform::chart;
namespace mv = platform::automation;

namespace {

// The code the host's dialog runners return when the user accepts; the trace, legend and title
// dialogs are compared against it.
constexpr int IDOK = 1;

// Property numbers the view passes to the chart.
constexpr int kRepaint = 273;
constexpr int kLegendShown = 257;
constexpr int kCursorShown = 263;
constexpr int kBackground = 512;
constexpr int kForeground = 513;
constexpr int kHeaderColor = 517;
constexpr int kLegendBackground = 520;
constexpr int kLegendForeground = 521;
// Receives the data object's handle as an int; each setter that changes the data sends it again
// after the change.
constexpr int kDataProperty = 768;
constexpr int kGridX = 1026;
constexpr int kGridY = 1027;
// Takes the whole cursor style record, so a change to any one cursor field re-sends all of
// m_cursor.
constexpr int kCursorStyle = 1029;
constexpr int kGraphViewAxisFont = 2048;
constexpr int kGraphViewHeaderFont = 2049;
constexpr int kLegendFont = 2051;
// The chart holds the cursor's trace and point; OnLButtonDown, valueAtCursor and the getters read
// them back from the chart rather than keeping a copy.
constexpr int kCursorTrace = 2308;
constexpr int kCursorPoint = 2309;
constexpr int kXTitle = 3072;
constexpr int kYTitle = 3073;
// Receives the whole label vector built by setLegendList, one entry per trace.
constexpr int kLegendLabels = 3328;
// Receives a vector of header lines; SetMainTitle always sends a one-line vector.
constexpr int kHeaderStrings = 3332;

// Returns true for count 0, since all_of over an empty range is true. It rejects NaN and both
// infinities, so one bad value makes SetXData or SetYData refuse the whole block.
bool graphViewAllFinite(const double* values, int count)
{
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

} // namespace

// Limits the byte length, not the character count, and never splits a UTF-8 sequence. Example:
// "aé" is the bytes 'a', 0xC3, 0xA9; with limit 2 the byte at index 2 is a continuation byte, so
// end backs off to 1 and the result is "a". Text within the limit is returned whole, and limit 0
// gives an empty string.
std::string cutText(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // The byte at index limit is the first one left out. If it continues a character, that
    // character would be cut, so the loop steps back to the character's lead byte.
    std::size_t end = limit;
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Fits the chart's aspect ratio into the page and centres it on the spare axis. Example: a chart
// of 800x400 on a page of 1000x1000 gives chartByPage 800000 against pageByChart 400000, so the
// width limits. The height is 1000*400/800 = 500 and the offset is (1000-500)/2 = 250, giving {0,
// 250, 1000, 500}.
GraphPrintRect graphPrintRect(int chartWidth, int chartHeight, int pageWidth, int pageHeight)
{
    // A page with no size gives a rectangle at the origin with negative sizes clamped to zero.
    if (pageWidth <= 0 || pageHeight <= 0)
        return {0, 0, std::max(pageWidth, 0), std::max(pageHeight, 0)};
    // A chart with no size of its own fills the whole page.
    if (chartWidth <= 0 || chartHeight <= 0)
        return {0, 0, pageWidth, pageHeight};
    // Compare the two aspect ratios without dividing: chart w/h against page w/h.
    const long long chartByPage = static_cast<long long>(chartWidth) * pageHeight;
    // The products are taken in long long so that large pixel sizes, such as 50000 by 50000,
    // cannot overflow int.
    const long long pageByChart = static_cast<long long>(pageWidth) * chartHeight;
    // Equal ratios take this branch too, which then fills the page exactly.
    if (chartByPage >= pageByChart) {
        // Wider than the page: the width limits.
        const int height =
            static_cast<int>(static_cast<long long>(pageWidth) * chartHeight / chartWidth);
        return {0, (pageHeight - height) / 2, pageWidth, height};
    }
    // The height limits here. Example: a chart of 400x800 on a 1000x1000 page gives width 500 and
    // left offset 250.
    const int width =
        static_cast<int>(static_cast<long long>(pageHeight) * chartWidth / chartHeight);
    return {(pageWidth - width) / 2, 0, width, pageHeight};
}

// Only stores the host and the chart handle. There is no data object and no trace copy until
// InitGraph runs.
CHarluneGraphView::CHarluneGraphView(GraphViewHost& host, XrtHandle chart)
    : m_host(host), m_chart(chart)
{}

// Releases the data object if one is still held. Calling freeData after OnDestroy does nothing
// more, because m_data is already 0.
CHarluneGraphView::~CHarluneGraphView()
{
    freeData();
}

// The observer sees every property and style call before it reaches the chart, so a recorder can
// check what the view sends.
void CHarluneGraphView::setCallObserver(std::function<void(const GraphChartCall&)> observer)
{
    m_observer = std::move(observer);
}

// A trace of -1 in the reported call marks a plain property call rather than a style call.
void CHarluneGraphView::set(int id, const XrtValue& value)
{
    if (m_observer)
        m_observer({id, -1, value});
    XrtSetValues(m_chart, {{id, value}});
}

// The call is reported with the kStyleCall marker and the trace index, along with a copy of the
// style.
void CHarluneGraphView::setStyle(int trace, const XrtDataStyle& style)
{
    if (m_observer)
        m_observer({GraphChartCall::kStyleCall, trace, XrtValue(style)});
    XrtSetNthDataStyle(m_chart, trace, &style);
}

int CHarluneGraphView::readInt(int id) const
{
    // The chart's value is narrowed to int; callers use this for flags, colours and indices.
    return static_cast<int>(XrtGetValue(m_chart, id).toInt());
}

double CHarluneGraphView::readDouble(int id) const
{
    return XrtGetValue(m_chart, id).toDouble();
}

std::string CHarluneGraphView::readText(int id) const
{
    return XrtGetValue(m_chart, id).toText();
}

bool CHarluneGraphView::validRange(int count, int first) const
{
    // Written as count <= m_points - first so that first + count is never computed and cannot
    // overflow. Example with m_points 10: first 8 with count 2 passes, but count 3 fails. first
    // equal to m_points with count 0 passes as an empty range.
    return count >= 0 && first >= 0 && first <= m_points && count <= m_points - first;
}

// The trace copy is cleared and the chart's data object destroyed. The counts go to 0, so
// afterwards validRange accepts only empty ranges starting at 0.
void CHarluneGraphView::freeData()
{
    m_traceData.clear();
    if (m_data != 0) {
        XrtDataDestroy(m_data);
        m_data = 0;
    }
    m_traces = 0;
    m_points = 0;
}

// Negative sizes are refused before anything is freed. Any other call rebuilds the whole graph
// state, so earlier data, styles, legend texts and grid and cursor settings are lost.
bool CHarluneGraphView::InitGraph(int traces, int points)
{
    if (traces < 0 || points < 0)
        return false;
    try {
        // Frees first so that a repeated call releases the previous data object before a new one
        // is made.
        freeData();
        XrtHandle data = XrtDataCreate(2, traces, points);
        // A null handle fails only when both sizes are positive. With zero traces or points, an
        // empty graph with no data object is accepted.
        if (data == 0 && traces > 0 && points > 0)
            return false;
        m_data = data;
        m_traces = traces;
        m_points = points;
        // Each trace starts from the chart's own style for that index, with three fields
        // overridden, and with zeroed X and Y arrays of length points.
        m_traceData.resize(static_cast<std::size_t>(traces));
        for (int i = 0; i < traces; ++i) {
            Trace& trace = m_traceData[static_cast<std::size_t>(i)];
            trace.x.assign(static_cast<std::size_t>(points), 0.0);
            trace.y.assign(static_cast<std::size_t>(points), 0.0);
            XrtGetNthDataStyle(m_chart, i, &trace.style);
            trace.style.fillPattern = 1;
            trace.style.pointSize = 0;
            trace.style.pointStyle = 1;
            set(3608, 0);
            setStyle(i, trace.style);
        }

        m_legendFloating = true;
        // The live grid record starts with pattern 1, which is what the code writes whenever the
        // grid is off. m_gridPattern, set below, holds the pattern restored on enable.
        m_grid = XrtDataStyle{};
        m_grid.linePattern = 1;
        m_grid.fillPattern = 1;
        m_grid.lineColor = 0x0000FF;
        m_grid.lineWidth = 0;
        m_grid.pointStyle = 1;
        m_grid.pointColor = 0x0000FF;
        m_grid.pointSize = 0;
        m_gridEnabled = false;
        // Default cursor record, sent below through kCursorStyle.
        m_cursor = XrtDataStyle{};
        m_cursor.linePattern = 2;
        m_cursor.fillPattern = 1;
        m_cursor.lineColor = 0x0000FF;
        m_cursor.lineWidth = 1;
        m_cursor.pointStyle = 1;
        m_cursor.pointColor = 0x0000FF;
        m_cursor.pointSize = 0;

        set(kDataProperty, static_cast<int>(m_data));
        set(256, 1);
        set(kLegendBackground, 0xFFFFFF);
        set(kLegendForeground, 0);
        layoutChartArea();
        set(22021, 3);
        set(3614, 1);
        set(3615, 1);
        set(3612, 0);
        set(3613, 0);
        set(kGridX, m_grid);
        set(kGridY, m_grid);
        // Kept apart from m_grid.linePattern so that turning the grid off and on again brings back
        // the chosen pattern.
        m_gridPattern = 3;
        set(3630, 0);
        set(kCursorStyle, m_cursor);
        set(20992, 1);
        set(kCursorStyle, m_cursor);
        set(kCursorPoint, 0);
        set(kCursorTrace, 0);
        set(kCursorShown, 0);

        // The legend's font goes to the legend (2051); the main title keeps the chart's own.
        m_legendFont = XrtFont{"Arial", 18};
        set(kLegendFont, m_legendFont);
        // No legend texts exist yet, so the traces are labelled "Trace 0", "Trace 1" and so on.
        setLegendList();
        // Takes the chart's current foreground as the text colour; runTitleDialog keeps it in step
        // with later foreground changes.
        m_textColor = static_cast<XrtColor>(readInt(kForeground));
        m_axisFont = XrtFont{"Arial", 18};
        set(kGraphViewAxisFont, m_axisFont);
        m_textColor = static_cast<XrtColor>(readInt(kForeground));
        // Whether the finished setup shows at once depends on m_globalRepaint.
        RepaintIfEnabled();
        return true;
    } catch (const std::exception& e) {
        m_host.logException(e.what(), "HarluneGraphView", __LINE__);
    } catch (...) {
        m_host.logException("", "HarluneGraphView", __LINE__);
    }
    return false;
}

// Does nothing without a chart. Repaint is switched off around the relayout and then switched on
// whatever m_globalRepaint holds.
void CHarluneGraphView::OnSize(int, int)
{
    if (m_chart == 0)
        return;
    set(kRepaint, 0);
    layoutChartArea();
    set(kRepaint, 1);
}

// Frees the data object when the window is destroyed; the destructor's later freeData finds
// nothing left to free.
void CHarluneGraphView::OnDestroy()
{
    freeData();
}

// Moves the cursor to the point nearest a click, but only while the cursor property is exactly 1.
// The pixel is mapped to data coordinates, then the first point whose X is greater than the click
// is taken. Example with xs {1, 2, 3}: a click at 2.5 gives point 2, a click at 0.5 gives point 0,
// and a click exactly at 2 gives point 2.
void CHarluneGraphView::OnLButtonDown(int x, int y)
{
    m_host.setFocus();
    if (readInt(kCursorShown) != 1)
        return;
    double dataX = 0.0;
    double dataY = 0.0;
    if (!XrtMap(m_chart, kXrtMapToData, x, y, &dataX, &dataY))
        return;
    // The cursor's own trace, read from the chart, decides whose X values are searched.
    m_activeTrace = readInt(kCursorTrace);
    if (!validTrace(m_activeTrace) || m_points == 0)
        return;
    const std::vector<double>& xs = m_traceData[static_cast<std::size_t>(m_activeTrace)].x;
    // The clicked X is rounded to float before the comparison, so the rounding can decide a click
    // that falls very near a point's X.
    const float clicked = static_cast<float>(dataX);
    int point = 0;
    while (point < m_points && !(xs[static_cast<std::size_t>(point)] > clicked))
        ++point;
    // Right of the last point the cursor stays on the last point, not one past it.
    if (point >= m_points)
        point = m_points - 1;
    set(kCursorPoint, point);
}

// A docked and shown legend gets four fixed properties and nothing else. Otherwise the plot area
// is set from zero to the host's chart client size on both axes.
void CHarluneGraphView::layoutChartArea()
{
    if (!m_legendFloating && readInt(kLegendShown) != 0) {
        set(3584, 1);
        set(3585, 1);
        set(3587, 1);
        set(3586, 1);
        return;
    }
    // Entry 0 of the client size is sent as the horizontal extent and entry 1 as the vertical one.
    const std::array<int, 2> size = m_host.chartClientSize();
    set(2816, 0);
    set(1536, size[0]);
    set(2817, 0);
    set(1537, size[1]);
}

void CHarluneGraphView::RepaintIfEnabled()
{
    // Used after each setter, so that with global repaint off, changes build up unseen until
    // SetGlobalRepaint(true).
    if (m_globalRepaint)
        set(kRepaint, 1);
}

// The flag is sent to the chart at once as well as stored; it always returns true.
bool CHarluneGraphView::SetGlobalRepaint(bool flag)
{
    m_globalRepaint = flag;
    set(kRepaint, flag ? 1 : 0);
    return true;
}

// With allTraces, the trace argument is ignored and the same block goes into every trace. Null
// values pass only with count 0, where the copies are empty. Example with m_points 100: first 90
// and count 10 write indices 90 to 99.
bool CHarluneGraphView::SetXData(int trace, const double* values, int count, bool allTraces,
                                 int first)
{
    if ((!allTraces && !validTrace(trace)) || !validRange(count, first) || (count > 0 && !values) ||
        (values && !graphViewAllFinite(values, count)))
        return false;
    repaintOff();
    for (int t = 0; t < m_traces; ++t) {
        if (!allTraces && t != trace)
            continue;
        std::vector<double>& xs = m_traceData[static_cast<std::size_t>(t)].x;
        // The copy is written first, and the chart is given a pointer into the copy at the same
        // offset, so both hold the same numbers.
        std::copy(values, values + count, xs.begin() + first);
        XrtDataSetXData(m_data, t, xs.data() + first, count, first);
    }
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// Unlike SetXData, this writes one trace only; the checks and the order of the writes are the
// same.
bool CHarluneGraphView::SetYData(int trace, const double* values, int count, int first)
{
    if (!validTrace(trace) || !validRange(count, first) || (count > 0 && !values) ||
        (values && !graphViewAllFinite(values, count)))
        return false;
    repaintOff();
    std::vector<double>& ys = m_traceData[static_cast<std::size_t>(trace)].y;
    std::copy(values, values + count, ys.begin() + first);
    XrtDataSetYData(m_data, trace, ys.data() + first, count, first);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// With count below 1, only the trace is checked; values is not touched and may be null. Values
// come from the view's copy, not from the chart.
bool CHarluneGraphView::GetXData(int trace, double* values, int count, int first) const
{
    if (count < 1)
        return validTrace(trace);
    if (!validTrace(trace) || !validRange(count, first) || !values)
        return false;
    const std::vector<double>& xs = m_traceData[static_cast<std::size_t>(trace)].x;
    std::copy(xs.begin() + first, xs.begin() + first + count, values);
    return true;
}

// Reads the view's Y copy under the same rules as GetXData.
bool CHarluneGraphView::GetYData(int trace, double* values, int count, int first) const
{
    if (count < 1)
        return validTrace(trace);
    if (!validTrace(trace) || !validRange(count, first) || !values)
        return false;
    const std::vector<double>& ys = m_traceData[static_cast<std::size_t>(trace)].y;
    std::copy(ys.begin() + first, ys.begin() + first + count, values);
    return true;
}

// The flag is always stored and is also read by valueAtCursor. Switching on copies trace 0's X
// into every trace; switching off leaves the copied values in place.
bool CHarluneGraphView::SetOneXForAll(bool flag)
{
    m_oneXForAll = flag;
    if (flag && m_traces > 0) {
        repaintOff();
        // Taken by value, so trace 0's X stays intact while the loop overwrites each trace, trace
        // 0 included.
        const std::vector<double> x0 = m_traceData[0].x;
        for (int t = 0; t < m_traces; ++t) {
            std::vector<double>& xs = m_traceData[static_cast<std::size_t>(t)].x;
            xs = x0;
            XrtDataSetXData(m_data, t, xs.data(), m_points, 0);
        }
        set(kDataProperty, static_cast<int>(m_data));
        RepaintIfEnabled();
    }
    return true;
}

// The first and last shown points are passed to the chart's data object only; the view's copy is
// unchanged.
bool CHarluneGraphView::SetFirstPoint(int trace, int point)
{
    if (!validTrace(trace) || !validPoint(point))
        return false;
    repaintOff();
    XrtDataSetFirstPoint(m_data, trace, point);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetLastPoint(int trace, int point)
{
    if (!validTrace(trace) || !validPoint(point))
        return false;
    repaintOff();
    XrtDataSetLastPoint(m_data, trace, point);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// An invalid trace gives 0, the same as a real first point of 0.
int CHarluneGraphView::GetFirstPoint(int trace) const
{
    return validTrace(trace) ? XrtDataGetFirstPoint(m_data, trace) : 0;
}

int CHarluneGraphView::GetLastPoint(int trace) const
{
    return validTrace(trace) ? XrtDataGetLastPoint(m_data, trace) : 0;
}

// The parameter named set hides the member function, hence this->set below. The set index is
// checked with the same trace range test.
bool CHarluneGraphView::SetFirstSet(int set)
{
    if (!validTrace(set))
        return false;
    repaintOff();
    XrtDataSetFirstSet(m_data, set);
    this->set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetLastSet(int set)
{
    if (!validTrace(set))
        return false;
    repaintOff();
    XrtDataSetLastSet(m_data, set);
    this->set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// Without a data object, for example after InitGraph with zero sizes, this gives 0.
int CHarluneGraphView::GetFirstSet() const
{
    return m_data ? XrtDataGetFirstSet(m_data) : 0;
}

int CHarluneGraphView::GetLastSet() const
{
    return m_data ? XrtDataGetLastSet(m_data) : 0;
}

// Non-finite values are refused. One point is written to both the copy and the chart data.
bool CHarluneGraphView::SetXElement(int trace, int point, double value)
{
    if (!validTrace(trace) || !validPoint(point) || !std::isfinite(value))
        return false;
    repaintOff();
    m_traceData[static_cast<std::size_t>(trace)].x[static_cast<std::size_t>(point)] = value;
    XrtDataSetXElement(m_data, trace, point, value);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetYElement(int trace, int point, double value)
{
    if (!validTrace(trace) || !validPoint(point) || !std::isfinite(value))
        return false;
    repaintOff();
    m_traceData[static_cast<std::size_t>(trace)].y[static_cast<std::size_t>(point)] = value;
    XrtDataSetYElement(m_data, trace, point, value);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// Reads from the chart's data object rather than the copy. An invalid index or a failed read gives
// 0.0.
double CHarluneGraphView::GetXElement(int trace, int point) const
{
    double value = 0.0;
    if (!validTrace(trace) || !validPoint(point) ||
        !XrtDataGetXElementIndirect(m_data, trace, point, &value))
        return 0.0;
    return value;
}

double CHarluneGraphView::GetYElement(int trace, int point) const
{
    double value = 0.0;
    if (!validTrace(trace) || !validPoint(point) ||
        !XrtDataGetYElementIndirect(m_data, trace, point, &value))
        return 0.0;
    return value;
}

// Zeroes both arrays of one trace in the copy and in the chart; that trace's first and last points
// are left as set.
bool CHarluneGraphView::ClearTrace(int trace)
{
    if (!validTrace(trace))
        return false;
    repaintOff();
    Trace& t = m_traceData[static_cast<std::size_t>(trace)];
    std::fill(t.x.begin(), t.x.end(), 0.0);
    std::fill(t.y.begin(), t.y.end(), 0.0);
    XrtDataSetXData(m_data, trace, t.x.data(), m_points, 0);
    XrtDataSetYData(m_data, trace, t.y.data(), m_points, 0);
    set(kDataProperty, static_cast<int>(m_data));
    RepaintIfEnabled();
    return true;
}

// Legend.

bool CHarluneGraphView::SetLegendVisible(int flag)
{
    set(kLegendShown, flag);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetLegendVisible() const
{
    return readInt(kLegendShown);
}

bool CHarluneGraphView::SetLegendPosition(int anchor)
{
    set(16896, anchor);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetLegendPosition() const
{
    return readInt(16896);
}

// The chart lists a trace in its legend only under a text. Until a legend text is given to any
// trace, the traces are listed under the names the trace dialog gives them ("Trace 0", ...), so
// that an enabled legend shows; once texts are given, they alone name the traces.
void CHarluneGraphView::setLegendList()
{
    // One trace with a text switches every trace to its own text. Example with 3 traces and "Ref"
    // given to trace 1: the labels are "", "Ref", "". Clearing all texts again brings back the
    // "Trace n" labels.
    const bool named = std::any_of(m_traceData.begin(), m_traceData.end(),
                                   [](const Trace& t) { return !t.legend.empty(); });
    std::vector<std::string> labels;
    labels.reserve(m_traceData.size());
    for (std::size_t i = 0; i < m_traceData.size(); ++i)
        labels.push_back(named ? m_traceData[i].legend : "Trace " + std::to_string(i));
    set(kLegendLabels, labels);
}

bool CHarluneGraphView::SetLegendText(int trace, const std::string& text)
{
    if (!validTrace(trace))
        return false;
    // Texts longer than kTextLimit bytes are cut at a character boundary before they are stored.
    m_traceData[static_cast<std::size_t>(trace)].legend = cutText(text, kTextLimit);
    setLegendList();
    RepaintIfEnabled();
    return true;
}

std::string CHarluneGraphView::GetLegendText(int trace) const
{
    // An invalid trace gives an empty string, the same as a trace without a legend text.
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].legend : std::string();
}

bool CHarluneGraphView::SetLegendBackgroundColor(XrtColor color)
{
    set(kLegendBackground, color);
    RepaintIfEnabled();
    return true;
}

XrtColor CHarluneGraphView::GetLegendBackgroundColor() const
{
    return static_cast<XrtColor>(readInt(kLegendBackground));
}

bool CHarluneGraphView::SetLegendForegroundColor(XrtColor color)
{
    set(kLegendForeground, color);
    RepaintIfEnabled();
    return true;
}

XrtColor CHarluneGraphView::GetLegendForegroundColor() const
{
    return static_cast<XrtColor>(readInt(kLegendForeground));
}

bool CHarluneGraphView::SetLegendBorder(int border)
{
    set(17667, border);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetLegendBorder() const
{
    return readInt(17667);
}

bool CHarluneGraphView::SetLegendBorderWidth(int width)
{
    set(1548, width);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetLegendBorderWidth() const
{
    return readInt(1548);
}

bool CHarluneGraphView::SetLegendOrientation(int orientation)
{
    set(16640, orientation);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetLegendOrientation() const
{
    return readInt(16640);
}

bool CHarluneGraphView::SetLegendFont(const std::string& face, int height)
{
    // The face name is cut to 31 bytes; the height is sent without checks.
    m_legendFont = XrtFont{cutText(face, 31), height};
    set(kLegendFont, m_legendFont);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetLegendFloating(bool flag)
{
    // Only lays the chart area out again; there is no RepaintIfEnabled call here.
    m_legendFloating = flag;
    layoutChartArea();
    return true;
}

// Scale.

bool CHarluneGraphView::setAxisLimit(int autoA, int autoB, int limitA, int limitB, double value)
{
    // Non-finite limits are refused. The two automatic-scale flags of that limit are cleared, and
    // the value is written to both of its limit properties.
    if (!std::isfinite(value))
        return false;
    repaintOff();
    set(autoA, 0);
    set(autoB, 0);
    set(limitA, value);
    set(limitB, value);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetXAxisMin(double value)
{
    // Each limit has two auto flags and two limit properties. AutoscaleX sets the same four flags
    // back to 1 that SetXAxisMin and SetXAxisMax clear.
    return setAxisLimit(3597, 3626, 1792, 1814, value);
}

bool CHarluneGraphView::SetXAxisMax(double value)
{
    return setAxisLimit(3594, 3623, 1795, 1811, value);
}

bool CHarluneGraphView::SetYAxisMin(double value)
{
    return setAxisLimit(3598, 3627, 1793, 1815, value);
}

bool CHarluneGraphView::SetYAxisMax(double value)
{
    return setAxisLimit(3595, 3624, 1796, 1812, value);
}

double CHarluneGraphView::GetXAxisMin() const
{
    // Reads the first of the two properties that setAxisLimit writes.
    return readDouble(1792);
}

double CHarluneGraphView::GetXAxisMax() const
{
    return readDouble(1795);
}

double CHarluneGraphView::GetYAxisMin() const
{
    return readDouble(1793);
}

double CHarluneGraphView::GetYAxisMax() const
{
    return readDouble(1796);
}

bool CHarluneGraphView::setAutoscale(std::array<int, 4> flags)
{
    // Sets all four automatic-scale flags of one axis to 1 between the repaint calls.
    repaintOff();
    for (int id : flags)
        set(id, 1);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::AutoscaleX()
{
    return setAutoscale({3597, 3626, 3594, 3623});
}

bool CHarluneGraphView::AutoscaleY()
{
    return setAutoscale({3598, 3627, 3595, 3624});
}

// Trace styles.

template <typename Field>
bool CHarluneGraphView::setTraceField(int trace, Field field, std::int64_t value)
{
    // The value is converted with a plain cast to the field's own type, without range checks. The
    // field is stored in the copy, and then the whole style is sent.
    if (!validTrace(trace))
        return false;
    repaintOff();
    XrtDataStyle& style = m_traceData[static_cast<std::size_t>(trace)].style;
    style.*field = static_cast<std::remove_reference_t<decltype(style.*field)>>(value);
    setStyle(trace, style);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetTraceLineStyle(int trace, int value)
{
    return setTraceField(trace, &XrtDataStyle::linePattern, value);
}

bool CHarluneGraphView::SetTracePointFillPattern(int trace, int value)
{
    return setTraceField(trace, &XrtDataStyle::fillPattern, value);
}

bool CHarluneGraphView::SetTraceLineColor(int trace, XrtColor value)
{
    return setTraceField(trace, &XrtDataStyle::lineColor, value);
}

bool CHarluneGraphView::SetTraceLineWidth(int trace, int value)
{
    return setTraceField(trace, &XrtDataStyle::lineWidth, value);
}

bool CHarluneGraphView::SetTracePointStyle(int trace, int value)
{
    return setTraceField(trace, &XrtDataStyle::pointStyle, value);
}

bool CHarluneGraphView::SetTracePointColor(int trace, XrtColor value)
{
    return setTraceField(trace, &XrtDataStyle::pointColor, value);
}

bool CHarluneGraphView::SetTracePointSize(int trace, int value)
{
    return setTraceField(trace, &XrtDataStyle::pointSize, value);
}

int CHarluneGraphView::GetTraceLineStyle(int trace) const
{
    // Style getters read the view's copy, not the chart, and give 0 for an invalid trace.
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.linePattern : 0;
}

int CHarluneGraphView::GetTracePointFillPattern(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.fillPattern : 0;
}

XrtColor CHarluneGraphView::GetTraceLineColor(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.lineColor : 0;
}

int CHarluneGraphView::GetTraceLineWidth(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.lineWidth : 0;
}

int CHarluneGraphView::GetTracePointStyle(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.pointStyle : 0;
}

XrtColor CHarluneGraphView::GetTracePointColor(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.pointColor : 0;
}

int CHarluneGraphView::GetTracePointSize(int trace) const
{
    return validTrace(trace) ? m_traceData[static_cast<std::size_t>(trace)].style.pointSize : 0;
}

bool CHarluneGraphView::GetTraceStyle(int trace, XrtDataStyle* record) const
{
    // Fails on an invalid trace or a null record; otherwise copies the stored style.
    if (!validTrace(trace) || !record)
        return false;
    *record = m_traceData[static_cast<std::size_t>(trace)].style;
    return true;
}

XrtDataStyle* CHarluneGraphView::traceStyle(int trace)
{
    // Points into the trace copy, so the pointer is invalid after the next InitGraph or freeData.
    // Changes made through it reach the chart only when setStyle is called, as
    // ShowTraceConfigurationDialog does.
    return validTrace(trace) ? &m_traceData[static_cast<std::size_t>(trace)].style : nullptr;
}

// Grid.

void CHarluneGraphView::setGridRecord()
{
    set(kGridX, m_grid);
    set(kGridY, m_grid);
}

bool CHarluneGraphView::SetGridEnabled(bool flag)
{
    repaintOff();
    m_gridEnabled = flag;
    // Example: after SetGridStyle(5), disabling writes pattern 1, and enabling writes 5 again.
    m_grid.linePattern = flag ? m_gridPattern : 1;
    setGridRecord();
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetGridColor(XrtColor color)
{
    repaintOff();
    m_grid.lineColor = color;
    setGridRecord();
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetGridWidth(int width)
{
    repaintOff();
    m_grid.lineWidth = width;
    setGridRecord();
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetGridStyle(int pattern)
{
    repaintOff();
    m_gridPattern = pattern;
    // Both the remembered and the live pattern are written, whatever m_gridEnabled holds.
    m_grid.linePattern = pattern;
    setGridRecord();
    RepaintIfEnabled();
    return true;
}

// Cursor.

bool CHarluneGraphView::SetCursorEnabled(int flag)
{
    set(kCursorShown, flag);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetCursorEnabled() const
{
    return readInt(kCursorShown);
}

bool CHarluneGraphView::SetCursorColor(XrtColor color)
{
    // The changed field is kept in m_cursor, and the whole record is sent again.
    m_cursor.lineColor = color;
    set(kCursorStyle, m_cursor);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetCursorStyle(int style)
{
    m_cursor.linePattern = style;
    set(kCursorStyle, m_cursor);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetCursorWidth(int width)
{
    m_cursor.lineWidth = width;
    set(kCursorStyle, m_cursor);
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetCursorActiveTrace(int trace)
{
    // Only the trace is checked here; the cursor point is left as it is.
    if (!validTrace(trace))
        return false;
    set(kCursorTrace, trace);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetCursorActiveTrace() const
{
    return readInt(kCursorTrace);
}

bool CHarluneGraphView::SetCursorPoint(int point)
{
    // Only the point is checked, not its fit with the cursor's current trace.
    if (!validPoint(point))
        return false;
    set(kCursorPoint, point);
    RepaintIfEnabled();
    return true;
}

int CHarluneGraphView::GetCursorPoint() const
{
    return readInt(kCursorPoint);
}

// Gives trace's X or Y value where the cursor stands. For the cursor's own trace it is the value
// at the cursor point. For another trace, the point is found by X. Example: the active trace has X
// {1, 2, 3} with the cursor at point 1, so v is 2. Trace 1 has X {0.5, 1.5, 2.5, 3.5}, so i stops
// at 2, since 2.5 is not below 2, and the value at index 2 is returned.
double CHarluneGraphView::valueAtCursor(int trace, bool wantX) const
{
    if (!validTrace(trace))
        return 0.0;
    const int active = readInt(kCursorTrace);
    const int point = readInt(kCursorPoint);
    if (!validPoint(point))
        return 0.0;
    const auto p = static_cast<std::size_t>(point);
    auto pick = [wantX](const Trace& t, std::size_t i) { return wantX ? t.x[i] : t.y[i]; };
    if (active == trace)
        return pick(m_traceData[static_cast<std::size_t>(trace)], p);
    if (m_oneXForAll)
        return pick(m_traceData[0], p);
    if (!validTrace(active))
        return 0.0;
    // The trace's own point at the cursor's X: its first point whose X is not below the
    // active trace's X at the cursor, else its last point.
    const double v = m_traceData[static_cast<std::size_t>(active)].x[p];
    const Trace& t = m_traceData[static_cast<std::size_t>(trace)];
    std::size_t i = 0;
    // The bound i + 1 < size leaves i on the last point when every X lies below v.
    while (i + 1 < t.x.size() && t.x[i] < v)
        ++i;
    return pick(t, i);
}

double CHarluneGraphView::GetXValueAtCursor(int trace) const
{
    return valueAtCursor(trace, true);
}

double CHarluneGraphView::GetYValueAtCursor(int trace) const
{
    return valueAtCursor(trace, false);
}

// Titles.

bool CHarluneGraphView::SetXTitle(const std::string& text)
{
    set(kXTitle, cutText(text, kTextLimit));
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetYTitle(const std::string& text)
{
    set(kYTitle, cutText(text, kTextLimit));
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::SetMainTitle(const std::string& text)
{
    set(kHeaderStrings, std::vector<std::string>{cutText(text, kTextLimit)});
    RepaintIfEnabled();
    return true;
}

std::string CHarluneGraphView::GetXTitle() const
{
    // Title getters cut too, so a title set by other means still comes back within kTextLimit.
    return cutText(readText(kXTitle), kTextLimit);
}

std::string CHarluneGraphView::GetYTitle() const
{
    return cutText(readText(kYTitle), kTextLimit);
}

std::string CHarluneGraphView::GetMainTitle() const
{
    return cutText(readText(kHeaderStrings), kTextLimit);
}

// Output.

bool CHarluneGraphView::CopyToClipboard()
{
    // The wait cursor covers only the host's drawing; any nonzero result counts as success.
    m_host.beginWaitCursor();
    const int result = m_host.drawChartToClipboard(m_chart);
    m_host.endWaitCursor();
    return result != 0;
}

bool CHarluneGraphView::SaveAsBitmap(const std::string& path)
{
    // Same pattern as CopyToClipboard, with the chart drawn to the given path.
    m_host.beginWaitCursor();
    const int result = m_host.drawChartToFile(m_chart, path);
    m_host.endWaitCursor();
    return result != 0;
}

// Dialogs.

bool CHarluneGraphView::ShowScaleDialog()
{
    // The current limits are shown in the order X min, X max, Y min, Y max, each with three
    // decimals. Example: 12.3456 shows as "12.346".
    std::array<std::string, 4> texts;
    const std::array<int, 4> limits = {1792, 1795, 1793, 1796};
    for (std::size_t i = 0; i < 4; ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3f", readDouble(limits[i]));
        texts[i] = buffer;
    }
    const std::optional<std::array<std::string, 4>> result = m_host.showSetScaleDialog(texts);
    if (!result)
        return false;
    // Each answer is written to both limit properties, in the same pairs that setAxisLimit uses;
    // the automatic-scale flags are not touched here.
    const std::array<std::array<int, 2>, 4> targets = {
        {{1814, 1792}, {1811, 1795}, {1815, 1793}, {1812, 1796}}};
    set(kRepaint, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        // Text that is not a number parses as 0.0 and is applied; only texts that parse to
        // infinity or NaN are skipped.
        const double value = std::strtod((*result)[i].c_str(), nullptr);
        if (!std::isfinite(value))
            continue;
        set(targets[i][0], value);
        set(targets[i][1], value);
    }
    // The scale shows at once, whatever the global-repaint flag.
    set(kRepaint, 1);
    return true;
}

bool CHarluneGraphView::ShowTraceConfigurationDialog()
{
    // The host's dialog gets the view itself. On IDOK every trace's stored style is sent, so edits
    // made to the copy reach the chart; otherwise nothing is sent.
    if (m_host.runTraceDialog(*this) != IDOK)
        return false;
    for (int t = 0; t < m_traces; ++t)
        setStyle(t, m_traceData[static_cast<std::size_t>(t)].style);
    return true;
}

bool CHarluneGraphView::ShowGridConfigurationDialog()
{
    // The dialog starts from the colour, the remembered pattern and the width. Only the colour and
    // pattern are taken from its answer, and the live pattern still follows m_gridEnabled.
    const std::optional<GraphGridDialogValues> result =
        m_host.showGridDialog({m_grid.lineColor, m_gridPattern, m_grid.lineWidth});
    if (!result)
        return false;
    m_grid.lineColor = result->color;
    m_gridPattern = result->pattern;
    m_grid.linePattern = m_gridEnabled ? m_gridPattern : 1;
    setGridRecord();
    RepaintIfEnabled();
    return true;
}

bool CHarluneGraphView::ShowLegendConfigurationDialog()
{
    // The host's legend dialog works on the view directly; only IDOK counts as success.
    return m_host.runLegendDialog(*this) == IDOK;
}

bool CHarluneGraphView::ShowCursorConfigurationDialog()
{
    // Passes the cursor-configure command to VerifyCommand and reports success whatever it
    // returns.
    m_host.VerifyCommand(mv::mvGraphViewCursorConfigure);
    return true;
}

void CHarluneGraphView::runTitleDialog(int mode)
{
    // What Cancel restores: the title, and the font and colour of this dialog's own text
    // (the main title's own for mode 0, the axis titles' for the others).
    const std::string title = mode == 0 ? GetMainTitle() : mode == 1 ? GetXTitle() : GetYTitle();
    // Mode 0 is the main title, 1 the X title and 2 the Y title. Both axis titles share m_axisFont
    // and the foreground colour, so cancelling either axis dialog restores the font and colour of
    // both.
    const XrtFont font =
        mode == 0 ? XrtGetValue(m_chart, kGraphViewHeaderFont).toFont() : m_axisFont;
    const int colorProperty = mode == 0 ? kHeaderColor : kForeground;
    const XrtColor color = static_cast<XrtColor>(readInt(colorProperty));
    // IDOK keeps whatever the dialog applied; any other answer restores the values snapshotted
    // above.
    if (m_host.runAxisTextDialog(*this, mode, title) == IDOK)
        return;
    if (mode == 0) {
        set(kGraphViewHeaderFont, font);
        SetMainTitle(title);
    } else {
        // Rebuilt from the face and height of the saved font.
        m_axisFont = XrtFont{font.face, font.height};
        set(kGraphViewAxisFont, m_axisFont);
        if (mode == 1)
            SetXTitle(title);
        else
            SetYTitle(title);
    }
    set(colorProperty, color);
    // m_textColor follows the foreground so it matches what the chart shows.
    if (colorProperty == kForeground)
        m_textColor = color;
    RepaintIfEnabled();
}

void CHarluneGraphView::runColorCommand(int property)
{
    // The chooser starts from the property's current colour; cancelling leaves it unchanged.
    const std::optional<XrtColor> color =
        m_host.chooseColor(static_cast<XrtColor>(readInt(property)));
    if (!color)
        return;
    set(property, *color);
    RepaintIfEnabled();
}

namespace {

// answersCommand consults only this list. An id handled in OnCommand's switch but missing here is
// never reached.
constexpr unsigned kGraphCommands[] = {
    CHarluneGraphView::ID_GRAPH_FILE_SAVE,  CHarluneGraphView::ID_GRAPH_SAVE_SETTINGS_AS_DEFAULT,
    CHarluneGraphView::ID_FILE_PRINT,       CHarluneGraphView::ID_FILE_PRINT_PREVIEW,
    CHarluneGraphView::ID_FILE_CLOSE,       CHarluneGraphView::ID_FILE_PRINT_DIRECT,
    CHarluneGraphView::ID_EDIT_COPY,        CHarluneGraphView::ID_AUTOSCALE_X,
    CHarluneGraphView::ID_AUTOSCALE_Y,      CHarluneGraphView::ID_SET_SCALE,
    CHarluneGraphView::ID_UNSCALE,          CHarluneGraphView::ID_BACKGROUND_COLOR,
    CHarluneGraphView::ID_FOREGROUND_COLOR, CHarluneGraphView::ID_GRID_ENABLED,
    CHarluneGraphView::ID_GRID_CONFIGURE,   CHarluneGraphView::ID_CURSOR_ENABLED,
    CHarluneGraphView::ID_CURSOR_CONFIGURE, CHarluneGraphView::ID_TRACES,
    CHarluneGraphView::ID_LEGEND_ENABLED,   CHarluneGraphView::ID_LEGEND_FLOATING,
    CHarluneGraphView::ID_LEGEND_CONFIGURE, CHarluneGraphView::ID_TITLE_X,
    CHarluneGraphView::ID_TITLE_Y,          CHarluneGraphView::ID_TITLE_MAIN,
};

} // namespace

bool CHarluneGraphView::answersCommand(unsigned id)
{
    return std::find(std::begin(kGraphCommands), std::end(kGraphCommands), id) !=
           std::end(kGraphCommands);
}

// Gives false only for ids not in kGraphCommands. Otherwise it gives true, even when the host
// vetoes the command or an exception is logged.
bool CHarluneGraphView::OnCommand(unsigned id)
{
    if (!answersCommand(id))
        return false;
    int verify = 0;
    switch (id) {
    case ID_GRAPH_FILE_SAVE:
        verify = mv::mvGraphFileSave;
        break;
    case ID_GRAPH_SAVE_SETTINGS_AS_DEFAULT:
        verify = mv::mvGraphFileSaveSettingsAsDefault;
        break;
    case ID_FILE_PRINT:
        verify = mv::mvGraphFilePrint;
        break;
    case ID_FILE_PRINT_PREVIEW:
        verify = mv::mvGraphFilePrintPreview;
        break;
    case ID_FILE_CLOSE:
        verify = mv::mvGraphFileClose;
        break;
    case ID_FILE_PRINT_DIRECT:
        // -1 marks direct printing, which skips VerifyCommand and goes straight to printing.
        verify = -1;
        break;
    case ID_EDIT_COPY:
        verify = mv::mvGraphEditCopy;
        break;
    case ID_AUTOSCALE_X:
        verify = mv::mvGraphViewScaleAutoscaleX;
        break;
    case ID_AUTOSCALE_Y:
        verify = mv::mvGraphViewScaleAutoscaleY;
        break;
    case ID_SET_SCALE:
        verify = mv::mvGraphViewScaleSetScale;
        break;
    case ID_UNSCALE:
        verify = mv::mvGraphViewScaleUnscale;
        break;
    case ID_BACKGROUND_COLOR:
        verify = mv::mvGraphViewColorsBackgroundColor;
        break;
    case ID_FOREGROUND_COLOR:
        verify = mv::mvGraphViewColorsForegroundColor;
        break;
    case ID_GRID_ENABLED:
        verify = mv::mvGraphViewGridEnabled;
        break;
    case ID_GRID_CONFIGURE:
        verify = mv::mvGraphViewGridConfigure;
        break;
    case ID_CURSOR_ENABLED:
        verify = mv::mvGraphViewCursorEnabled;
        break;
    case ID_CURSOR_CONFIGURE:
        verify = mv::mvGraphViewCursorConfigure;
        break;
    case ID_TRACES:
        verify = mv::mvGraphViewTraces;
        break;
    case ID_LEGEND_ENABLED:
        verify = mv::mvGraphViewLegendEnabled;
        break;
    case ID_LEGEND_FLOATING:
        verify = mv::mvGraphViewLegendFloating;
        break;
    case ID_LEGEND_CONFIGURE:
        verify = mv::mvGraphViewLegendConfigure;
        break;
    case ID_TITLE_X:
        verify = mv::mvGraphViewTitlesXAxis;
        break;
    case ID_TITLE_Y:
        verify = mv::mvGraphViewTitlesYAxis;
        break;
    case ID_TITLE_MAIN:
        verify = mv::mvGraphViewTitlesMain;
        break;
    default:
        return false;
    }
    // A VerifyCommand result of 0 consumes the command without acting on it.
    if (verify != -1 && m_host.VerifyCommand(verify) == 0)
        return true;
    // Exceptions from dialogs or the chart are logged rather than passed to the menu dispatch.
    try {
        switch (id) {
        case ID_GRAPH_FILE_SAVE: {
            const std::optional<std::string> path = m_host.chooseSaveFile(
                "Save Graph as Bitmap", "Bitmap Files(*.bmp)|*.bmp|All Files (*.*)|*.*||", "bmp");
            // A bitmap that could not be written (a read-only file, a missing folder, a full
            // disk) is named with its reason, as every failed save from a menu is.
            if (path && !SaveAsBitmap(*path))
                m_host.showError("The file " + *path + " could not be written.\n" +
                                 app::spectrum::fileWriteFailure(*path, 0));
            break;
        }
        // After verification this command does nothing further in the view.
        case ID_GRAPH_SAVE_SETTINGS_AS_DEFAULT:
            break;
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_DIRECT:
            m_host.filePrint();
            break;
        case ID_FILE_PRINT_PREVIEW:
            m_host.filePrintPreview();
            break;
        case ID_FILE_CLOSE:
            m_host.closeWindow();
            break;
        case ID_EDIT_COPY:
            CopyToClipboard();
            break;
        case ID_AUTOSCALE_X:
            AutoscaleX();
            break;
        case ID_AUTOSCALE_Y:
            AutoscaleY();
            break;
        case ID_SET_SCALE:
            ShowScaleDialog();
            break;
        case ID_UNSCALE:
            // Unscale is autoscale on both axes, in X then Y order.
            AutoscaleX();
            AutoscaleY();
            break;
        case ID_BACKGROUND_COLOR:
            runColorCommand(kBackground);
            break;
        case ID_FOREGROUND_COLOR:
            runColorCommand(kForeground);
            break;
        case ID_GRID_ENABLED:
            // Toggles from the view's own flag, while the cursor and legend toggles read the
            // chart.
            SetGridEnabled(!m_gridEnabled);
            break;
        case ID_GRID_CONFIGURE:
            ShowGridConfigurationDialog();
            break;
        case ID_CURSOR_ENABLED:
            // Any cursor value other than 1 counts as off, so this switches the cursor on.
            SetCursorEnabled(readInt(kCursorShown) != 1 ? 1 : 0);
            break;
        case ID_CURSOR_CONFIGURE:
            ShowCursorConfigurationDialog();
            break;
        case ID_TRACES:
            ShowTraceConfigurationDialog();
            break;
        case ID_LEGEND_ENABLED:
            SetLegendVisible(readInt(kLegendShown) != 1 ? 1 : 0);
            break;
        case ID_LEGEND_FLOATING:
            SetLegendFloating(!m_legendFloating);
            break;
        case ID_LEGEND_CONFIGURE:
            ShowLegendConfigurationDialog();
            break;
        case ID_TITLE_X:
            runTitleDialog(1);
            break;
        case ID_TITLE_Y:
            runTitleDialog(2);
            break;
        case ID_TITLE_MAIN:
            runTitleDialog(0);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        m_host.logException(e.what(), "HarluneGraphView", __LINE__);
    } catch (...) {
        m_host.logException("", "HarluneGraphView", __LINE__);
    }
    return true;
}

std::optional<bool> CHarluneGraphView::commandChecked(unsigned id)
{
    // Only the four toggle commands have a checked state; every other id gives nullopt.
    switch (id) {
    case ID_GRID_ENABLED:
        return m_gridEnabled;
    case ID_CURSOR_ENABLED:
        return readInt(kCursorShown) == 1;
    case ID_LEGEND_ENABLED:
        return readInt(kLegendShown) == 1;
    case ID_LEGEND_FLOATING:
        return m_legendFloating;
    default:
        return std::nullopt;
    }
}
