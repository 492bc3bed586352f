/*
 * Lets scripts set the look of a spectrum window's chart: colours, background bitmap, axis font,
 * Y-axis label format and main title. Scripts can also redraw the chart, copy it to the clipboard
 * or save it as a bitmap. Most setters use withView and write the view's stored setting and the
 * chart together. The axis-font setters change the view's font and then push the whole font to the
 * chart with a repaint. Redraw and CopyToClipboard find the window silently and add no failure
 * report. SaveAsBitmap checks the file name before touching a window and reports a failed write
 * with its reason.
 */
#include "app/automation/I_SpecGraphSettings.h"

#include "app/automation/FileNameCheck.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "platform/automation/FailureReports.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;
using namespace platform::chart;

namespace {

// Drawing formats of the chart: a picture on the clipboard, a Windows bitmap in a file.
constexpr int kClipboardPicture = 3;
// These codes are passed to the automation frame's drawing calls.
constexpr int kBitmapFile = 1;
// The label format lives in a 200-byte work buffer.
constexpr std::size_t kMaxLabelFormatBytes = 199;

// Compares with "RESET", ignoring ASCII case only. For example, "Reset" and "reset" match, while
// "RESET " with a trailing space fails on the size check.
bool isReset(const std::string& text)
{
    static constexpr char kReset[] = "RESET";
    if (text.size() != sizeof kReset - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the bytes a to z are raised, by subtracting 32; every other byte is compared as it
        // is.
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
        if (c != kReset[i])
            return false;
    }
    return true;
}

// The wait cursor of the view's window for a scope.
class GraphSettingsWaitCursor
{
public:
    // Begin and end are paired by scope, so the cursor is restored on every return or exception.
    // Copying is deleted so that end runs only once.
    explicit GraphSettingsWaitCursor(SpectrumViewWindow& window) : m_window(window)
    {
        m_window.beginWaitCursor();
    }
    ~GraphSettingsWaitCursor() { m_window.endWaitCursor(); }
    GraphSettingsWaitCursor(const GraphSettingsWaitCursor&) = delete;
    GraphSettingsWaitCursor& operator=(const GraphSettingsWaitCursor&) = delete;

private:
    SpectrumViewWindow& m_window;
};

} // namespace

const DispatchTable& I_SpecGraphSettings::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecGraphSettings;
        DispatchBinder<C> b;
        b.property("BackgroundColor", &C::GetBackgroundColor, &C::SetBackgroundColor)
            .property("ForegroundColor", &C::GetForegroundColor, &C::SetForegroundColor)
            .property("BackgroundBitmapFilename", &C::GetBackgroundBitmapFilename,
                      &C::SetBackgroundBitmapFilename)
            .property("BackgroundBitmapActive", &C::GetBackgroundBitmapActive,
                      &C::SetBackgroundBitmapActive)
            .property("AxisFontName", &C::GetAxisFontName, &C::SetAxisFontName)
            .property("AxisFontSize", &C::GetAxisFontSize, &C::SetAxisFontSize)
            .property("YAxisLabelFormat", &C::GetYAxisLabelFormat, &C::SetYAxisLabelFormat)
            .property("MainTitle", &C::GetMainTitle, &C::SetMainTitle);
        addWindowMembers(b);
        b.method("Redraw", &C::Redraw)
            .unguarded()
            .method("CopyToClipboard", &C::CopyToClipboard)
            .method("SaveAsBitmap", &C::SaveAsBitmap, {"filename"});
        return b.table();
    }();
    return t;
}

int32_t I_SpecGraphSettings::GetBackgroundColor()
{
    // Colours are chart integer values read and written through chartInt and setChartInt.
    return chartInt(kXrtBackgroundColor);
}

void I_SpecGraphSettings::SetBackgroundColor(int32_t value)
{
    setChartInt(kXrtBackgroundColor, value);
}

int32_t I_SpecGraphSettings::GetForegroundColor()
{
    return chartInt(kXrtForegroundColor);
}

void I_SpecGraphSettings::SetForegroundColor(int32_t value)
{
    setChartInt(kXrtForegroundColor, value);
}

std::string I_SpecGraphSettings::GetBackgroundBitmapFilename()
{
    return onView(std::string(), [](View& v) { return v.backgroundBitmapPath(); });
}

void I_SpecGraphSettings::SetBackgroundBitmapFilename(const std::string& value)
{
    // A path cut to fit would name another file.
    if (value.size() > kMaxPathBytes)
        return;
    withView([&](View& v) {
        v.setBackgroundBitmapPath(value);
        // The path is stored on the view and given to the chart as is; nothing here checks that
        // the file exists.
        XrtSetValues(v.chart(), {{kXrtBackgroundBitmap, value}});
    });
}

bool I_SpecGraphSettings::GetBackgroundBitmapActive()
{
    return onView(false, [](View& v) { return v.backgroundBitmapVisible() != 0; });
}

void I_SpecGraphSettings::SetBackgroundBitmapActive(bool value)
{
    withView([&](View& v) { v.setBackgroundBitmapVisible(value ? 1 : 0); });
}

// The whole font is set at once, and the repaint that follows makes the change show.
void I_SpecGraphSettings::applyAxisFont(View& view)
{
    XrtSetValues(view.chart(), {{kXrtAxisFont, chartFont(view.axisFont())}});
    XrtSetValues(view.chart(), {{kXrtRepaint, 1}});
}

std::string I_SpecGraphSettings::GetAxisFontName()
{
    return onView(std::string(), [](View& v) { return v.axisFont().face; });
}

void I_SpecGraphSettings::SetAxisFontName(const std::string& value)
{
    withView([&](View& v) {
        // The face name is cut to kMaxFaceNameBytes, not refused.
        v.axisFont().face = cut(value, kMaxFaceNameBytes);
        applyAxisFont(v);
    });
}

int32_t I_SpecGraphSettings::GetAxisFontSize()
{
    return onView(int32_t{0}, [](View& v) { return static_cast<int32_t>(v.axisFont().height); });
}

void I_SpecGraphSettings::SetAxisFontSize(int32_t value)
{
    // A height that fails validFontHeight is ignored before any window is looked at.
    if (!validFontHeight(value))
        return;
    withView([&](View& v) {
        v.axisFont().height = value;
        applyAxisFont(v);
    });
}

std::string I_SpecGraphSettings::GetYAxisLabelFormat()
{
    return onView(std::string(),
                  [](View& v) { return XrtGetValue(v.chart(), kXrtYAxisLabelFormat).toText(); });
}

void I_SpecGraphSettings::SetYAxisLabelFormat(const std::string& value)
{
    withView([&](View& v) {
        // A RESET in any case sets the chart value to null rather than storing the word as a
        // format.
        if (isReset(value))
            XrtSetValues(v.chart(), {{kXrtYAxisLabelFormat, nullptr}});
        else
            XrtSetValues(v.chart(), {{kXrtYAxisLabelFormat, cut(value, kMaxLabelFormatBytes)}});
    });
}

std::string I_SpecGraphSettings::GetMainTitle()
{
    return onView(std::string(), [](View& v) { return v.GetGraphTitle(); });
}

void I_SpecGraphSettings::SetMainTitle(const std::string& value)
{
    withView([&](View& v) { v.SetGraphTitle(value); });
}

void I_SpecGraphSettings::Redraw()
{
    // With no target window, nothing happens and nothing is reported.
    if (View* view = targetViewSilently())
        XrtSetValues(view->chart(), {{kXrtRepaint, 1}});
}

bool I_SpecGraphSettings::CopyToClipboard()
{
    // Any exception is turned into false, so none reaches the client.
    try {
        View* view = targetViewSilently();
        AutomationFrame* frame = automationFrame();
        if (view == nullptr || frame == nullptr)
            return false;
        // A non-zero answer from the frame means the picture was placed.
        return frame->drawChartToClipboard(view->chart(), kClipboardPicture) != 0;
    } catch (...) {
        return false;
    }
}

bool I_SpecGraphSettings::SaveAsBitmap(const std::string& fileName)
{
    // The name is checked before any window lookup, so a bad name fails with no wait cursor shown.
    if (!fileNameUsable(fileName, kMaxPathBytes))
        return false;
    return onView(false, [&](View& v) {
        AutomationFrame* frame = automationFrame();
        if (frame == nullptr)
            return false;
        // The wait cursor lasts only for the draw and ends on success or failure alike.
        GraphSettingsWaitCursor wait(v.window());
        if (frame->drawChartToFile(v.chart(), fileName, kBitmapFile) != 0)
            return true;
        // An outside client is told why, as far as the folder and the disk tell.
        platform::automation::FailureReports::add("The file " + fileName +
                                                  " could not be written.\n" +
                                                  app::spectrum::fileWriteFailure(fileName, 0));
        return false;
    });
}
