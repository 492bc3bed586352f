/*
 * Lets scripts place, change and clear text notes on a spectrum window's chart. Each index names
 * one of kRecords records held by the view, and each record carries its text, logical font,
 * colour, position and a chart text area. AddAnnotation takes the first record not in use, makes
 * its text area if it has none, and hands it to place. Place writes the fields onto the record and
 * the area, then reads the drawn rectangle back. ClearAnnotation only marks a record free and
 * hides its area, so a later Add or Modify reuses that area. Arguments are checked before any
 * window is touched, and each refusal is reported with its reason.
 */
#include "app/automation/I_SpecAnnotation.h"

#include "app/spectrum/WindowsPaths.h"
#include "platform/automation/FailureReports.h"

#include <cmath>
#include <cstring>
#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;
using Record = CHarluneSpectrumView::AnnotationRecord;
using namespace platform::chart;

namespace {

// The text a freed record holds until it is used again.
constexpr const char* kFreeText = "Enter your annotation here";
// The face used when the caller names none.
constexpr const char* kDefaultFace = "Arial";

bool annotationRefuse(const std::string& why)
{
    // Every refusal starts with "Nothing was done: ", and the checks and ModifyAnnotation hand
    // back its answer as their own.
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// The checks below answer FALSE with why.
bool validIndex(int index)
{
    if (index >= 0 && index < I_SpecAnnotation::kRecords)
        return true;
    return annotationRefuse("the annotations are 0 to " +
                            std::to_string(I_SpecAnnotation::kRecords - 1) + ", not " +
                            std::to_string(index) + ".");
}

bool validPlacement(int fontSize, double x, double y)
{
    // For example, a size of 0 or one above kMaxFontHeight is refused before any window is looked
    // at.
    if (fontSize < 1 || fontSize > SpectrumChartObject::kMaxFontHeight)
        return annotationRefuse("a font size is 1 to " +
                                std::to_string(SpectrumChartObject::kMaxFontHeight) + ", not " +
                                std::to_string(fontSize) + ".");
    // Only NaN and infinities are refused; a finite position off the visible chart is still
    // accepted.
    if (!std::isfinite(x) || !std::isfinite(y))
        return annotationRefuse("the position is not a number.");
    return true;
}

// Copies at most N-1 bytes, cut at a character boundary so no multibyte character is split, and
// zero-fills the rest so the field always ends in a terminator. For example, a 10-byte field keeps
// at most 9 bytes of text.
template <std::size_t N> void setField(char (&field)[N], const std::string& text)
{
    const std::string cut = app::spectrum::cutAtCharacterBoundary(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}

// The chart's font for a record's logical font.
XrtFont annotationChartFont(const AnnotationLogFont& font)
{
    XrtFont f;
    // strnlen stops at the field's size, so a face name that fills the field with no terminator is
    // not read past its end.
    f.face = std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
    f.height = font.lfHeight;
    f.weight = font.lfWeight;
    // The logical font's flags are bytes, and any non-zero byte counts as set.
    f.italic = font.lfItalic != 0;
    f.underline = font.lfUnderline != 0;
    f.strikeOut = font.lfStrikeOut != 0;
    return f;
}

// Text, position, font and colour of a record onto its text area, the area's place read back
// and the area shown. anchor: a new note's text area is anchored at its point first.
void place(Record& r, bool anchor, const std::string& text, const std::string& fontName,
           int fontSize, int32_t color, double x, double y)
{
    setField(r.text, text);
    // Only a new note has its anchor reset; a modified note keeps the anchor its area already has.
    if (anchor)
        XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaAnchor, 0}});
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaX, x}, {kXrtTextAreaY, y}});
    r.x = x;
    r.y = y;
    r.font.lfHeight = fontSize;
    // An empty font name falls back to kDefaultFace.
    setField(r.font.lfFaceName, fontName.empty() ? std::string(kDefaultFace) : fontName);
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaFont, annotationChartFont(r.font)}});
    // The chart is given the stored text, which may have been cut, not the argument, so what is
    // drawn matches what the record holds.
    XrtTextAreaSetValues(r.textArea,
                         {{kXrtTextAreaStrings, std::vector<std::string>{std::string(r.text)}}});
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaColor, color}});
    r.color = static_cast<XrtColor>(color);
    // The area's pixel place is read back only after text and font are set, so the rectangle
    // covers the drawn text. For example, left 40, top 12, width 100 and height 16 give rect
    // 40,12,140,28.
    int left = 0, top = 0, width = 0, height = 0;
    XrtTextAreaGetValues(r.textArea, {{kXrtTextAreaLeft, &left},
                                      {kXrtTextAreaTop, &top},
                                      {kXrtTextAreaWidth, &width},
                                      {kXrtTextAreaHeight, &height}});
    r.pixel = {left, top};
    r.rect = {left, top, left + width, top + height};
    // The area is shown last, once every value is in place.
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaShown, 1}});
}

} // namespace

const DispatchTable& I_SpecAnnotation::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecAnnotation;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("ClearAnnotation", &C::ClearAnnotation, {"index"})
            .method("AddAnnotation", &C::AddAnnotation,
                    {"text", "fontname", "fontsize", "color", "x", "y"})
            .method("ModifyAnnotation", &C::ModifyAnnotation,
                    {"index", "text", "fontname", "fontsize", "color", "x", "y"});
        return b.table();
    }();
    return t;
}

bool I_SpecAnnotation::ClearAnnotation(int16_t index)
{
    if (!validIndex(index))
        return false;
    // false is the answer onView gives when the lambda does not run.
    return onView(false, [&](View& v) {
        Record& r = v.annotationRecord(index);
        // Clearing a free record changes nothing and still answers true.
        if (r.inUse != 0) {
            r.inUse = 0;
            setField(r.text, kFreeText);
            // A record that never had an area has nothing to hide.
            if (r.textArea != 0)
                XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaShown, 0}});
        }
        return true;
    });
}

int16_t I_SpecAnnotation::AddAnnotation(const std::string& text, const std::string& fontName,
                                        int16_t fontSize, int32_t color, double x, double y)
{
    if (!validPlacement(fontSize, x, y))
        return -1;
    return onView(int16_t{-1}, [&](View& v) -> int16_t {
        int index = 0;
        // The first free record wins, so gaps left by ClearAnnotation are filled first. For
        // example, with 0 and 1 in use and 2 free, the new note gets 2.
        while (index < kRecords && v.annotationRecord(index).inUse != 0)
            ++index;
        if (index == kRecords) {
            annotationRefuse("the window holds " + std::to_string(kRecords) +
                             " annotations already.");
            return -1;
        }
        Record& r = v.annotationRecord(index);
        // A record keeps its text area once made: a cleared note's area is only hidden.
        if (r.textArea == 0)
            r.textArea = XrtTextAreaCreate(v.chart());
        // If the area cannot be made, the record stays free and the caller gets -1 with no reason
        // given.
        if (r.textArea == 0)
            return -1;
        r.inUse = 1;
        r.overlaySlot = -1;
        place(r, true, text, fontName, fontSize, color, x, y);
        return static_cast<int16_t>(index);
    });
}

bool I_SpecAnnotation::ModifyAnnotation(int16_t index, const std::string& text,
                                        const std::string& fontName, int16_t fontSize,
                                        int32_t color, double x, double y)
{
    if (!validIndex(index) || !validPlacement(fontSize, x, y))
        return false;
    return onView(false, [&](View& v) {
        Record& r = v.annotationRecord(index);
        // A free record is refused here; notes are started only through AddAnnotation.
        if (r.inUse == 0)
            return annotationRefuse("annotation " + std::to_string(index) + " is not in use.");
        // An in-use record with no text area gets one here before it is placed.
        if (r.textArea == 0)
            r.textArea = XrtTextAreaCreate(v.chart());
        if (r.textArea == 0)
            return false;
        place(r, false, text, fontName, fontSize, color, x, y);
        return true;
    });
}
