// The spectrum view's display-settings file: the window's placement and the whole look of its
// chart, in a ".display" INI file or in the settings store, and the commands that save and
// restore it.
#include "app/res/MenuVerify.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/chart/Xrt.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

using namespace platform::chart;
using namespace app::spectrum;
using namespace app::res;

namespace {

// Each of these names a section or key in the settings file or store. The reader and the writer
// both use them, so renaming one leaves the values saved under the old name unread.
constexpr const char* kPlacement = "WindowPlacement";
constexpr const char* kGraph = "GraphSettings";
constexpr const char* kCursor = "Cursor";
constexpr const char* kGrid = "Grid";
constexpr const char* kLegend = "Legend";
constexpr const char* kDisplaySettingsAxisFont = "AxisFont";
constexpr const char* kDisplaySettingsHeaderFont = "HeaderFont";
constexpr const char* kAnnotation = "Annotation";
// This is the default asked for when reading the placement. Getting it back means no placement was
// stored, and the window keeps its current frame.
constexpr const char* kKeepPlacement = "xx";

// The entries are description and pattern pairs separated by "|", and the list ends with an empty
// pair. Both the restore and the save dialogs use it.
constexpr const char* kDisplayFilters =
    "Display Settings (*.display)|*.display|All Files (*.*)|*.*||";

// LOGFONT heights the chart can draw; anything else reads as the key's default.
constexpr int kMaxFontHeight = 400;
// Widths and sizes in pixels that a style may have.
constexpr int kMaxLineWidth = 10;
// Point sizes from 0 to this value are kept; anything larger reads as the key's default.
constexpr int kMaxPointSize = 100;

// Builds the section name for one trace's style, for example trace 3 gives "GraphSettings\Trace3".
// Reading and writing both loop over traces 0 to 15 with it.
std::string traceSection(int trace)
{
    return "GraphSettings\\Trace" + std::to_string(trace);
}

// Both bounds are inclusive, and any value outside them is replaced by the fallback. For example,
// a LineWidth of 12 against 0..10 gives the fallback 1.
int inRange(int value, int lowest, int highest, int fallback)
{
    return value >= lowest && value <= highest ? value : fallback;
}

// Keeps only the low 24 bits. For example, 0xFF123456 becomes 0x123456, so any stray high byte in
// a stored number is dropped before it reaches the chart.
XrtColor colour(unsigned value)
{
    return value & 0xFFFFFFu;
}

// NaN or an infinite double read from the store is replaced by the fallback, so the axes always
// get finite limits.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": exactly ten integers, else nothing.
std::optional<FramePlacement> parsePlacement(const std::string& text)
{
    // Fields are filled in order. Any failure returns nothing, so a part-parsed placement is never
    // applied.
    FramePlacement values{};
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (int i = 0; i < 10; ++i) {
        // from_chars skips no whitespace, so spaces around each number are skipped here. It also
        // rejects a leading "+".
        while (p < end && *p == ' ')
            ++p;
        long long v = 0;
        const auto result = std::from_chars(p, end, v);
        // This accepts anything from INT32_MIN to UINT32_MAX, so the first two fields, which are
        // written with %u, read back. For example, 4294967295 passes and is stored through
        // uint32_t as the int32 value -1.
        if (result.ec != std::errc() || v < INT32_MIN || v > UINT32_MAX)
            return std::nullopt;
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(v));
        p = result.ptr;
        while (p < end && *p == ' ')
            ++p;
        // A comma must follow each of the first nine numbers and must not follow the tenth.
        if (i < 9) {
            if (p >= end || *p != ',')
                return std::nullopt;
            ++p;
        }
    }
    // Trailing text after the tenth number, such as ",0", makes the whole string invalid.
    if (p != end)
        return std::nullopt;
    return values;
}

std::string formatPlacement(const FramePlacement& v)
{
    // The longest output is two 10-digit unsigned numbers, eight 11-character ints and nine
    // commas, which is 117 characters. That fits with room to spare.
    char text[160];
    // The first two fields go through uint32_t, so a stored -1 is written as 4294967295, which
    // parsePlacement accepts and maps back to -1.
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<uint32_t>(v[0]),
                  static_cast<uint32_t>(v[1]), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    return text;
}

// The extension of a path's file name (after its last "."), empty when it has none.
std::string extensionOf(const std::string& path)
{
    // Only the base name is searched, so a dot in a folder name is not taken as an extension. For
    // example, "set.dis" gives "dis" and "set" gives "".
    const std::string name = pathBaseName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace

void CHarluneSpectrumView::ReadDisplaySettings(const std::string& fileName)
{
    // With no chart there is nothing to apply settings to. The remembered file name is then left
    // unchanged too.
    if (m_chart == 0)
        return;
    if (!fileName.empty()) {
        // The name is recorded before reading, so it becomes the window's settings file whether or
        // not the file held any keys. OnRestoreDisplaySettings relies on this and keeps the
        // earlier name to put back.
        m_displaySettingsFile = fileName;
        CINIFileSupport store(fileName.c_str(), 0);
        readDisplaySettingsFrom(store, store.iniPath());
    } else {
        // Without a file name, this reads from the store opened with no path. Stored relative
        // bitmap paths then get an empty naming file.
        CINIFileSupport store(nullptr, 1);
        readDisplaySettingsFrom(store, std::string());
    }
}

void CHarluneSpectrumView::readDisplaySettingsFrom(CINIFileSupport& store,
                                                   const std::string& namingFile)
{
    // Repainting is turned off here and turned back on at the end, so the many changes below are
    // drawn once.
    XrtSetValues(m_chart, {{kXrtRepaint, 0},
                           {kXrtHeaderStrings, std::vector<std::string>{}},
                           {kXrtXAxisTitle, "Wavelength (nm)"}});

    // A stored placement is applied only if it parses as exactly ten integers. A malformed one is
    // ignored rather than half applied.
    const std::string placement =
        store.GetStringDefault(kPlacement, "WindowPlacement", kKeepPlacement);
    if (placement != kKeepPlacement)
        if (const auto values = parsePlacement(placement))
            m_window.setFramePlacement(*values);

    const auto readY = [&] {
        XrtSetValues(
            m_chart,
            {{kXrtYMin, finiteOr(store.GetDoubleDefault(kGraph, "YAxisMin", 0.0), 0.0)},
             {kXrtYMax, finiteOr(store.GetDoubleDefault(kGraph, "YAxisMax", 4100.0), 4100.0)}});
    };
    // The Y limits are applied here and again after the X data and X limits have been replaced
    // below.
    readY();

    // X defaults: the calibrated range of the enabled channels.
    double xMin = 9999.0;
    // These start values are beaten by the first enabled channel's wavelengths. If no channel is
    // enabled they remain 9999 and 0 and become the X defaults.
    double xMax = 0.0;
    ChannelSpectra& spectra = m_document.spectra();
    // The pixel count is clamped to 1..kSpectrumPoints, so index pixels - 1 stays inside each
    // wavelength array even when the configuration reports 0.
    const unsigned pixels =
        std::min<unsigned>(std::max(1u, m_configuration->GetPixelCount()), kSpectrumPoints);
    for (int k = 0; k < kSpectrumChannels; ++k) {
        // Only an exact 1 counts as enabled. Every other channel has its first pixels wavelengths
        // zeroed before its X data is pushed to the chart.
        if (m_configuration->GetChannelEnabled(k) == 1) {
            xMin = std::min(xMin, spectra.wavelengths[k][0]);
            xMax = std::max(xMax, spectra.wavelengths[k][pixels - 1]);
        } else {
            std::fill_n(spectra.wavelengths[k].begin(), pixels, 0.0);
        }
        setWavelengthXData(k);
    }
    XrtSetValues(m_chart,
                 {{kXrtXMin, finiteOr(store.GetDoubleDefault(kGraph, "XAxisMin", xMin), xMin)},
                  {kXrtXMax, finiteOr(store.GetDoubleDefault(kGraph, "XAxisMax", xMax), xMax)}});
    readY();

    // Each of the 16 trace styles is read from its own section, range-checked field by field,
    // stored in m_traceStyles and handed to the chart.
    for (int t = 0; t < 16; ++t) {
        const std::string section = traceSection(t);
        const char* s = section.c_str();
        XrtDataStyle& style = m_traceStyles[t];
        style.linePattern = inRange(store.GetIntDefault(s, "LinePattern", 2), 0, 7, 2);
        style.fillPattern = inRange(store.GetIntDefault(s, "FillPattern", 2), 0, 11, 2);
        style.lineColor = colour(store.GetUIntDefault(s, "LineColor", 0x0000FF));
        style.lineWidth = inRange(store.GetIntDefault(s, "LineWidth", 1), 0, kMaxLineWidth, 1);
        style.pointStyle = inRange(store.GetIntDefault(s, "PointStyle", 1), 0, 16, 1);
        style.pointColor = colour(store.GetUIntDefault(s, "PointColor", 0x0000FF));
        style.pointSize = inRange(store.GetIntDefault(s, "PointSize", 0), 0, kMaxPointSize, 0);
        XrtSetNthDataStyle(m_chart, t, &style);
    }

    // The foreground colour is also the default for the header colour and the annotation colour
    // below. A file that sets only the foreground therefore colours all three.
    const XrtColor foreground = colour(store.GetUIntDefault(kGraph, "ForegroundColor", 0x00FFFF));
    XrtSetValues(m_chart,
                 {{kXrtBackgroundColor, colour(store.GetUIntDefault(kGraph, "BackgroundColor", 0))},
                  {kXrtForegroundColor, foreground}});
    m_backgroundBitmapVisible =
        store.GetUIntDefault(kGraph, "BackgroundBitmapActive", 0) != 0 ? 1 : 0;
    const std::string bitmap = store.GetStringDefault(kGraph, "BackgroundBitmapFilename", "");
    // An empty bitmap name stays empty. Any other name is resolved against the file being read, or
    // against nothing when reading from the store.
    m_backgroundBitmapPath = bitmap.empty() ? bitmap : resolveStoredPath(bitmap, namingFile);
    setBackgroundBitmapProperty();
    // "YMax", "XMax", "YMin" and "XMin" are the view's remembered limits: written, not read.
    XrtSetValues(m_chart, {{kXrtYAxisTitle,
                            store.GetStringDefault(kGraph, "YTitle", "Intensity (counts)")}});
    m_cursorShown = store.GetUIntDefault(kGraph, "CursorActive", 0) != 0 ? 1 : 0;
    // The pixel must be an index into a spectrum, from 0 to kSpectrumPoints - 1. Out of range it
    // falls back to 1024.
    m_cursorPixel =
        inRange(store.GetIntDefault(kGraph, "CursorPixel", 1024), 0, kSpectrumPoints - 1, 1024);
    // The cursor can follow channels 0 to 7 only, unlike the 16 trace styles.
    m_cursorChannel = inRange(store.GetIntDefault(kGraph, "CursorActiveTrace", 0), 0, 7, 0);
    m_cursorLimitToDisplay = store.GetUIntDefault(kGraph, "LimitCursorToDisplay", 0) != 0 ? 1 : 0;

    m_cursorStyle.linePattern = inRange(store.GetIntDefault(kCursor, "LinePattern", 2), 0, 7, 2);
    m_cursorStyle.lineColor = colour(store.GetUIntDefault(kCursor, "LineColor", 0x00FF00));
    m_cursorStyle.lineWidth =
        inRange(store.GetIntDefault(kCursor, "LineWidth", 1), 0, kMaxLineWidth, 1);
    m_cursorPrecision =
        inRange(store.GetIntDefault(kCursor, "CursorDisplayPrecision", 3), 0, 10, 3);
    XrtSetValues(m_chart, {{kXrtMarkerStyle, m_cursorStyle}});

    m_gridPattern = inRange(store.GetIntDefault(kGrid, "LinePattern", 4), 0, 7, 4);
    m_gridStyle.lineWidth =
        inRange(store.GetIntDefault(kGrid, "LineWidth", 1), 0, kMaxLineWidth, 1);
    m_gridStyle.lineColor = colour(store.GetUIntDefault(kGrid, "LineColor", 0xFFFF00));
    // The grid colour and width are set before the grid is switched on or off, and applyGridStyle
    // then pushes them all together.
    m_gridEnabled = store.GetUIntDefault(kGraph, "GridActive", 0) != 0 ? 1 : 0;
    applyGridStyle();
    m_displayLimitedRange = store.GetIntDefault(kGraph, "DisplayLimitedRange", 0);
    // A stored percentage becomes a fraction, for example 25 gives 0.25. Zero, negatives, values
    // over 100 and NaN all give 0.1.
    const auto percent = [&](const char* key) {
        const double value = store.GetDoubleDefault(kGraph, key, 10.0);
        return std::isfinite(value) && value > 0.0 && value <= 100.0 ? value * 0.01 : 0.1;
    };
    m_panStep = percent("PercentPan");
    m_zoomStep = percent("PercentZoom");

    XrtSetValues(m_chart,
                 {{kXrtLegendShown, store.GetIntDefault(kLegend, "Visible", 1) != 0 ? 1 : 0},
                  {kXrtLegendAnchor, store.GetIntDefault(kLegend, "Position", 17)},
                  {kXrtLegendForegroundColor,
                   colour(store.GetUIntDefault(kLegend, "ForegroundColor", 0xFF0000))},
                  {kXrtLegendBackgroundColor,
                   colour(store.GetUIntDefault(kLegend, "BackgroundColor", 0xC0C0C0))},
                  {kXrtLegendBorder, inRange(store.GetIntDefault(kLegend, "Border", 1), 0, 9, 1)},
                  {kXrtLegendBorderWidth,
                   inRange(store.GetIntDefault(kLegend, "BorderWidth", 2), 0, kMaxLineWidth, 2)},
                  {kXrtLegendOrientation,
                   inRange(store.GetIntDefault(kLegend, "Orientation", 1), 0, 2, 1)}});
    // An empty face name counts as missing and becomes "Arial". The height must be 1 to
    // kMaxFontHeight, or it takes the default size for that font.
    const auto readFont = [&](const char* section, const char* nameKey, const char* sizeKey,
                              int defaultSize) {
        ChartFontSetting font;
        font.face = store.GetStringDefault(section, nameKey, "Arial");
        if (font.face.empty())
            font.face = "Arial";
        font.height = inRange(store.GetIntDefault(section, sizeKey, defaultSize), 1, kMaxFontHeight,
                              defaultSize);
        return font;
    };
    m_legendFont = readFont(kLegend, "FontName", "FontSize", 16);
    m_showOverlayFileName = store.GetIntDefault(kLegend, "OverlayShowFilename", 1) != 0 ? 1 : 0;
    m_legendFloating = store.GetIntDefault(kLegend, "Floating", 1) != 0 ? 1 : 0;
    m_cursorValuesInLegend = store.GetIntDefault(kLegend, "ShowCursorIntensity", 0) != 0 ? 1 : 0;
    m_axisFont = readFont(kDisplaySettingsAxisFont, "Name", "Size", 18);
    m_titleFont = readFont(kDisplaySettingsHeaderFont, "Name", "Size", 18);
    XrtSetValues(m_chart, {{kXrtHeaderColor, colour(store.GetUIntDefault(kDisplaySettingsHeaderFont,
                                                                         "Color", foreground))}});
    m_annotationFont = readFont(kAnnotation, "DefaultFontName", "DefaultFontSize", 16);
    m_annotationColor = colour(store.GetUIntDefault(kAnnotation, "DefaultFontColor", foreground));

    // The fonts are applied only after all of them are read. The annotation font is kept on the
    // view and not set on the chart here.
    applyFont(kXrtLegendFont, m_legendFont);
    applyFont(kXrtAxisFont, m_axisFont);
    applyFont(kXrtHeaderFont, m_titleFont);
    // The header strings are cleared again after the fonts are applied, as at the start.
    XrtSetValues(m_chart, {{kXrtHeaderStrings, std::vector<std::string>{}}});
    UpdateLegendLabels();
    // The read-out bar is shown only while the cursor is on and its values are not already shown
    // in the legend.
    m_window.showCursorReadOutBar(m_cursorShown == 1 && m_cursorValuesInLegend == 0);
    const auto size = m_window.chartClientSize();
    // The chart area is laid out for the current client size, after the legend and fonts that
    // affect it have changed, and just before repainting is turned back on.
    layoutChartArea(size[0], size[1]);
    XrtSetValues(m_chart, {{kXrtRepaint, 1}});
}

bool CHarluneSpectrumView::WriteDisplaySettings(const std::string& fileName, int* error)
{
    // The error is cleared first, so a caller sees 0 when the chart is missing and false is
    // returned.
    if (error != nullptr)
        *error = 0;
    if (m_chart == 0)
        return false;
    if (!fileName.empty()) {
        // As with reading, the named file becomes the window's settings file before the write.
        // OnSaveDisplaySettings restores the previous name if the write fails.
        m_displaySettingsFile = fileName;
        CINIFileSupport store(fileName.c_str(), 0);
        return writeDisplaySettingsTo(store, error);
    }
    // Saving to the store passes no error pointer, so only the returned bool reports failure.
    CINIFileSupport store(nullptr, 1);
    return writeDisplaySettingsTo(store);
}

bool CHarluneSpectrumView::writeDisplaySettingsTo(CINIFileSupport& store, int* error)
{
    // One replacement of the file (or hive) for the whole save.
    store.beginBatch();
    // The placement is written only when the window has one to give. Otherwise any stored
    // placement is left as it was.
    if (auto placement = m_window.framePlacement()) {
        constexpr int kShowMaximized = 3;
        (*placement)[0] = (*placement)[1] == kShowMaximized ? 2 : 0;
        store.WriteString(kPlacement, "WindowPlacement", formatPlacement(*placement).c_str());
    }
    for (int t = 0; t < 16; ++t) {
        const std::string section = traceSection(t);
        const char* s = section.c_str();
        // The copy starts from the view's own style, and the chart then overwrites it with the
        // style it is drawing now. What is saved therefore reflects any change made on the chart.
        XrtDataStyle style = m_traceStyles[t];
        XrtGetNthDataStyle(m_chart, t, &style);
        store.WriteInt(s, "LinePattern", style.linePattern);
        store.WriteInt(s, "FillPattern", style.fillPattern);
        store.WriteUInt(s, "LineColor", style.lineColor);
        store.WriteInt(s, "LineWidth", style.lineWidth);
        store.WriteInt(s, "PointStyle", style.pointStyle);
        store.WriteUInt(s, "PointColor", style.pointColor);
        store.WriteInt(s, "PointSize", style.pointSize);
    }
    // This reads a chart property as an int and stores its bits unsigned. The reader masks it back
    // to 24 bits.
    const auto colourOf = [this](int id) {
        return static_cast<unsigned>(XrtGetValue(m_chart, id).toInt());
    };
    store.WriteUInt(kGraph, "BackgroundColor", colourOf(kXrtBackgroundColor));
    store.WriteUInt(kGraph, "ForegroundColor", colourOf(kXrtForegroundColor));
    store.WriteUInt(kGraph, "BackgroundBitmapActive",
                    static_cast<unsigned>(m_backgroundBitmapVisible));
    store.WriteString(kGraph, "BackgroundBitmapFilename", m_backgroundBitmapPath.c_str());
    store.WriteDouble(kGraph, "YAxisMax", chartValue(kXrtYMax));
    // The remembered limits sit in m_storedGraphScale in the order XMin, XMax, YMin, YMax, which
    // is indices 0 to 3.
    store.WriteDouble(kGraph, "YMax", m_storedGraphScale[3]);
    store.WriteDouble(kGraph, "XAxisMax", chartValue(kXrtXMax));
    store.WriteDouble(kGraph, "XMax", m_storedGraphScale[1]);
    store.WriteDouble(kGraph, "YAxisMin", chartValue(kXrtYMin));
    store.WriteDouble(kGraph, "YMin", m_storedGraphScale[2]);
    store.WriteDouble(kGraph, "XAxisMin", chartValue(kXrtXMin));
    store.WriteDouble(kGraph, "XMin", m_storedGraphScale[0]);
    store.WriteString(kGraph, "YTitle", XrtGetValue(m_chart, kXrtYAxisTitle).toText().c_str());
    store.WriteUInt(kGraph, "CursorActive", static_cast<unsigned>(m_cursorShown));
    store.WriteInt(kGraph, "CursorPixel", m_cursorPixel);
    store.WriteInt(kGraph, "CursorActiveTrace", m_cursorChannel);
    store.WriteUInt(kGraph, "LimitCursorToDisplay", static_cast<unsigned>(m_cursorLimitToDisplay));
    // This key is always written as 1, whatever the view's state.
    store.WriteUInt(kGraph, "CursorInStatusBar", 1);
    store.WriteInt(kCursor, "LinePattern", m_cursorStyle.linePattern);
    store.WriteUInt(kCursor, "LineColor", m_cursorStyle.lineColor);
    store.WriteInt(kCursor, "LineWidth", m_cursorStyle.lineWidth);
    store.WriteInt(kCursor, "CursorDisplayPrecision", m_cursorPrecision);
    store.WriteInt(kGrid, "LinePattern", m_gridPattern);
    store.WriteInt(kGrid, "LineWidth", m_gridStyle.lineWidth);
    store.WriteUInt(kGrid, "LineColor", m_gridStyle.lineColor);
    store.WriteUInt(kGraph, "GridActive", static_cast<unsigned>(m_gridEnabled));
    // Fractions are saved as percentages, so a step of 0.1 is stored as 10, the value the reader
    // turns back into 0.1.
    store.WriteDouble(kGraph, "PercentPan", m_panStep * 100.0);
    store.WriteDouble(kGraph, "PercentZoom", m_zoomStep * 100.0);
    store.WriteInt(kLegend, "Visible",
                   static_cast<int>(XrtGetValue(m_chart, kXrtLegendShown).toInt()));
    store.WriteInt(kLegend, "Position",
                   static_cast<int>(XrtGetValue(m_chart, kXrtLegendAnchor).toInt()));
    store.WriteUInt(kLegend, "ForegroundColor", colourOf(kXrtLegendForegroundColor));
    store.WriteUInt(kLegend, "BackgroundColor", colourOf(kXrtLegendBackgroundColor));
    store.WriteInt(kLegend, "Border",
                   static_cast<int>(XrtGetValue(m_chart, kXrtLegendBorder).toInt()));
    store.WriteInt(kLegend, "BorderWidth",
                   static_cast<int>(XrtGetValue(m_chart, kXrtLegendBorderWidth).toInt()));
    store.WriteInt(kLegend, "Orientation",
                   static_cast<int>(XrtGetValue(m_chart, kXrtLegendOrientation).toInt()));
    store.WriteString(kLegend, "FontName", m_legendFont.face.c_str());
    store.WriteInt(kLegend, "FontSize", m_legendFont.height);
    store.WriteInt(kLegend, "OverlayShowFilename", m_showOverlayFileName);
    store.WriteInt(kLegend, "Floating", m_legendFloating);
    store.WriteInt(kLegend, "ShowCursorIntensity", m_cursorValuesInLegend);
    store.WriteString(kDisplaySettingsAxisFont, "Name", m_axisFont.face.c_str());
    store.WriteInt(kDisplaySettingsAxisFont, "Size", m_axisFont.height);
    store.WriteString(kDisplaySettingsHeaderFont, "Name", m_titleFont.face.c_str());
    store.WriteInt(kDisplaySettingsHeaderFont, "Size", m_titleFont.height);
    store.WriteUInt(kDisplaySettingsHeaderFont, "Color", colourOf(kXrtHeaderColor));
    store.WriteString(kAnnotation, "DefaultFontName", m_annotationFont.face.c_str());
    store.WriteInt(kAnnotation, "DefaultFontSize", m_annotationFont.height);
    store.WriteUInt(kAnnotation, "DefaultFontColor", m_annotationColor);
    // Whether the batch was stored, and any error code, come from ending the batch.
    return store.endBatch(error);
}

void CHarluneSpectrumView::askDefaultDisplaySettings(const std::string& name,
                                                     const std::string& previous)
{
    // Reading or writing the file made it the window's display-settings file; No keeps the
    // one in use before, which the window's close rewrites and records.
    if (m_window.showMessageBox("Make " + name + " the default display settings?",
                                "Default Display Settings", SpectrumDocWindow::Buttons::YesNo) !=
        SpectrumDocWindow::Answer::Yes)
        m_displaySettingsFile = previous;
}

void CHarluneSpectrumView::OnRestoreDisplaySettings()
{
    // The command does nothing unless the menu check passes.
    if (!verify(mvSpecViewDisplayPropertyFilesRestoreDisplaySettings))
        return;
    const auto path = m_window.chooseExistingFile("Restore Display Settings", kDisplayFilters);
    // A cancelled dialog returns with no change.
    if (!path)
        return;
    // Another file would only reset the chart to the defaults.
    if (const std::string refusal = settingsFileRefusal(*path, SettingsFileKind::DisplaySettings);
        !refusal.empty()) {
        m_window.showMessageBox(refusal, "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // The previous name is captured before reading, because ReadDisplaySettings replaces
    // m_displaySettingsFile with the chosen path.
    const std::string previous = m_displaySettingsFile;
    m_window.beginWaitCursor();
    // The wait cursor covers only the read, not the question that follows.
    ReadDisplaySettings(*path);
    m_window.endWaitCursor();
    askDefaultDisplaySettings(*path, previous);
}

void CHarluneSpectrumView::OnSaveDisplaySettings()
{
    // The command does nothing unless the menu check passes.
    if (!verify(mvSpecViewDisplayPropertyFilesSaveDisplaySettings))
        return;
    const auto chosen = m_window.chooseSaveFile("Save Display Settings", kDisplayFilters, "dis");
    if (!chosen)
        return;
    // The dialog completes a bare name with its three-letter default extension.
    const std::string name = extensionOf(*chosen) == "dis" ? *chosen + "play" : *chosen;
    // Anything other than 1 from the overwrite check leaves the file and the settings untouched.
    if (m_document.ConfirmOverwrite(name) != 1)
        return;
    const std::string previous = m_displaySettingsFile;
    // The error is declared in the if itself, so it exists only for the failure message.
    if (int error = 0; !WriteDisplaySettings(name, &error)) {
        // Nothing was stored: say so, and keep the file in use.
        m_displaySettingsFile = previous;
        m_window.showMessageBox(saveFailureText(SavedFile::DisplaySettings, name, error),
                                "Save Display Settings", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // After a successful save, the user chooses whether the new file replaces the one in use.
    askDefaultDisplaySettings(name, previous);
}
