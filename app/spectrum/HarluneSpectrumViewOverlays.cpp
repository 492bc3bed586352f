// The spectrum view's overlay slots (stored spectra on chart sets 8 to 15 and their menu
// entries) and its annotations (text notes anchored in data coordinates, with their
// "<data file>.anno" files).
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/AtomicFile.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/chart/Xrt.h"
#include "platform/framework/Menu.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

using namespace platform::chart;
using namespace app::spectrum;
using namespace app::res;

namespace {

// The text every free record holds; resetAnnotations and freeAnnotation put it back, and only
// inUse decides whether a record is free.
constexpr const char* kFreeAnnotationText = "Enter your annotation here";
// One byte less than the 100-byte text field, so the last byte always stays the terminator.
constexpr std::size_t kMaxAnnotationBytes = 99;
// One record of an ".anno" file: text, rectangle, pixel position, x, y, colour, LOGFONT.
constexpr std::size_t kAnnoRecordBytes = 204;
// put and take copy the raw bytes of integers, doubles and the font struct, so the file layout
// matches memory only on a little-endian host; anywhere else the build fails here.
static_assert(std::endian::native == std::endian::little, ".anno files are little-endian");

// Slot index 0 to 7 to that slot's menu verification id; OnOverlay checks the slot's range before
// it indexes this.
constexpr int kOverlayVerify[kOverlaySlots] = {mvSpecOverlay1, mvSpecOverlay2, mvSpecOverlay3,
                                               mvSpecOverlay4, mvSpecOverlay5, mvSpecOverlay6,
                                               mvSpecOverlay7, mvSpecOverlay8};

// Zeroes the whole field before copying, so no bytes of an earlier, longer text survive. The text
// is cut at a character boundary to at most 99 bytes: a 150-byte text keeps at most its first 99
// bytes, and byte 99 stays zero.
void setText(char (&field)[100], const std::string& text)
{
    const std::string cut = cutAtCharacterBoundary(text, kMaxAnnotationBytes);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
}

// Appends the value's bytes in host order, which the static_assert makes little-endian. The same
// helper writes int32 fields, doubles, the colour and the whole font struct.
template <typename T> void put(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The chart's font for a note's LOGFONT.
XrtFont overlayChartFont(const AnnotationLogFont& font)
{
    // The face is copied up to its first NUL, or the whole array when there is none, so an
    // unterminated face cannot run past the struct. A weight of 0 stays 0 and any other is clamped
    // to 1..1000 (1500 gives 1000, -5 gives 1).
    XrtFont f;
    f.face = std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
    f.height = font.lfHeight;
    f.weight = font.lfWeight == 0 ? 0 : std::clamp(font.lfWeight, 1, 1000);
    f.italic = font.lfItalic != 0;
    f.underline = font.lfUnderline != 0;
    f.strikeOut = font.lfStrikeOut != 0;
    return f;
}

// memcpy reads sizeof(T) bytes with no alignment needs; the caller must make sure that many bytes
// exist at the pointer.
template <typename T> T take(const char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Overlays

void CHarluneSpectrumView::OnOverlay(int slot)
{
    // Toggles the slot: an empty slot is loaded, a loaded one is cleared. The range test runs
    // first because kOverlayVerify is indexed by the slot.
    if (slot < 0 || slot >= kOverlaySlots || !verify(kOverlayVerify[slot]))
        return;
    OverlaySlots& overlays = m_document.overlays();
    if (overlays.loaded[slot] == 0) {
        // Notes saved beside the overlay's data file are read only after the data loaded, with
        // clearFirst 0 so the window's notes stay, and tagged with this slot so clearing the slot
        // frees them again.
        if (LoadOverlay(slot) == 1) {
            if (m_frame.viewPreferences().OpenOverlayAnnotation == 1)
                ReadAnnotations(overlays.fileNames[slot], 0, slot);
            overlays.loaded[slot] = 1;
        }
    } else if (ClearOverlay(slot) == 1) {
        overlays.loaded[slot] = 0;
    }
    // Runs for every outcome, a cancelled dialog included, so the menu always matches the slots.
    UpdateOverlayMenu();
}

int CHarluneSpectrumView::LoadOverlay(int slot)
{
    if (slot < 0 || slot >= kOverlaySlots)
        return 0;
    const auto path = m_window.chooseExistingFile(
        "Load Data into Overlay Slot " + std::to_string(slot + 1),
        "Harlune Data Files|*.scope;*.absorbance;*.transmission;*.irradiance;*.dark;*.reference;"
        "*.sample;*.reflection|All Files (*.*)|*.*||");
    // An empty result means the dialog was cancelled; nothing changes and the wait cursor has not
    // been turned on yet.
    if (!path)
        return 0;
    m_window.beginWaitCursor();
    // The file is read into separate buffers and copied into the slot only after the reader
    // accepts it.
    auto wavelengths = std::make_unique<SpectrumArray>();
    auto values = std::make_unique<SpectrumArray>();
    SpectrumFileHeader header;
    // A file the reader refuses (it says so itself) leaves the slot as it was.
    if (m_document.ReadDataFile(*path, header, *wavelengths, *values) != 0) {
        m_window.endWaitCursor();
        return 0;
    }
    OverlaySlots& overlays = m_document.overlays();
    overlays.wavelengths[slot] = *wavelengths;
    overlays.values[slot] = *values;
    overlays.fileNames[slot] = *path;
    // Slot k is drawn as chart data set kSpectrumChannels + k, after the live channels' sets; slot
    // 0 is set kSpectrumChannels.
    const int set = kSpectrumChannels + slot;
    if (m_chartData != 0) {
        XrtDataSetYData(m_chartData, set, overlays.values[slot].data(), kSpectrumPoints, 0);
        XrtDataSetXData(m_chartData, set, overlays.wavelengths[slot].data(), kSpectrumPoints, 0);
        // The header's point count is clamped to 1..kSpectrumPoints and made an index: a count of
        // 0 gives last point 0, and a count above kSpectrumPoints gives kSpectrumPoints - 1.
        XrtDataSetLastPoint(m_chartData, set,
                            std::clamp(header.numberOfPoints, 1, kSpectrumPoints) - 1);
    }
    overlays.loaded[slot] = 1;
    PlotSpectra();
    m_window.endWaitCursor();
    return 1;
}

int CHarluneSpectrumView::ClearOverlay(int slot)
{
    // The user is asked first only when the OverlayClearWarning preference is 1.
    return clearOverlay(slot, m_frame.viewPreferences().OverlayClearWarning == 1);
}

int CHarluneSpectrumView::clearOverlay(int slot, bool ask)
{
    if (slot < 0 || slot >= kOverlaySlots)
        return 0;
    OverlaySlots& overlays = m_document.overlays();
    if (ask &&
        m_window.showMessageBox(
            "You are about to clear overlay slot " + std::to_string(slot + 1) + ", containing " +
                overlays.fileNames[slot] + ".  Are you sure you wish to continue?",
            "Clear Overlay", SpectrumDocWindow::Buttons::YesNo) != SpectrumDocWindow::Answer::Yes)
        return 0;
    // Only the first pixel-count points are zeroed, clamped so a pixel count above kSpectrumPoints
    // cannot write past the arrays; later points keep their values.
    const int count =
        std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 0, kSpectrumPoints);
    std::fill_n(overlays.values[slot].begin(), count, 0.0);
    std::fill_n(overlays.wavelengths[slot].begin(), count, 0.0);
    const int set = kSpectrumChannels + slot;
    if (m_chartData != 0) {
        XrtDataSetYData(m_chartData, set, overlays.wavelengths[slot].data(), kSpectrumPoints, 0);
        XrtDataSetXData(m_chartData, set, overlays.wavelengths[slot].data(), kSpectrumPoints, 0);
    }
    overlays.loaded[slot] = 0;
    // Notes read with this slot's file go with it; notes placed by hand carry slot -1 and stay.
    for (int i = 0; i < kAnnotationRecords; ++i)
        if (m_annotations[i].inUse != 0 && m_annotations[i].overlaySlot == slot)
            freeAnnotation(i);
    return 1;
}

void CHarluneSpectrumView::OnOverlayClearAll()
{
    if (!verify(mvSpecOverlayClearAll))
        return;
    // One question for all slots: the slots' own questions are not asked.
    if (m_window.showMessageBox(
            "You are about to clear all overlays. Are you sure you wish to continue?",
            "Clear All Overlays",
            SpectrumDocWindow::Buttons::YesNo) == SpectrumDocWindow::Answer::Yes)
        for (int s = 0; s < kOverlaySlots; ++s)
            clearOverlay(s, false);
    UpdateOverlayMenu();
}

void CHarluneSpectrumView::UpdateOverlayMenu()
{
    using namespace platform::framework;
    // Without a main menu only the legend labels below are refreshed.
    const HMENU menu = m_window.mainMenu();
    if (menu != 0) {
        const OverlaySlots& overlays = m_document.overlays();
        for (int n = 1; n <= kOverlaySlots; ++n) {
            // The slots' command ids are consecutive from ID_OVERLAY_FIRST, so menu item n has id
            // ID_OVERLAY_FIRST + n - 1.
            const unsigned id = ID_OVERLAY_FIRST + n - 1;
            // While time acquisition is the window's mode, the slots of the plotted time
            // channels and combinations name them.
            bool timeSlot = false;
            if (m_timeAcquisitionMode == 1) {
                // Items 1..kTimeChannels stand for channel n - 1; higher items stand for combo n -
                // 1 - kTimeChannels, so item kTimeChannels + 1 is Combo 1.
                timeSlot = n <= kTimeChannels
                               ? m_timeParameters.channels[n - 1].Enabled != 0 &&
                                     m_timeParameters.channels[n - 1].Plotted != 0
                               : m_timeParameters.combos[n - 1 - kTimeChannels].Enabled != 0 &&
                                     m_timeParameters.combos[n - 1 - kTimeChannels].Plotted != 0;
            }
            std::string text;
            if (timeSlot)
                text = n <= kTimeChannels
                           ? "&" + std::to_string(n) + ". Time Acquisition Channel " +
                                 static_cast<char>('A' + n - 1)
                           : "&" + std::to_string(n) + ". Time Acquisition Combo " +
                                 std::to_string(n - kTimeChannels);
            else
                text = overlays.loaded[n - 1] != 0
                           ? "&" + std::to_string(n) + ".  " + overlays.fileNames[n - 1]
                           : "&" + std::to_string(n) + ". -- Select to add overlay...";
            ModifyMenu(menu, id, MF_BYCOMMAND | MF_STRING, id, text);
            // A slot is checked when it holds a loaded file or is a plotted time slot.
            CheckMenuItem(menu, id,
                          MF_BYCOMMAND | (overlays.loaded[n - 1] != 0 || timeSlot ? MF_CHECKED
                                                                                  : MF_UNCHECKED));
        }
    }
    // The legend labels are redrawn only when the legend is not showing cursor values.
    if (m_cursorValuesInLegend == 0)
        UpdateLegendLabels();
}

// ---------------------------------------------------------------------------------------
// Annotations

void CHarluneSpectrumView::resetAnnotations()
{
    // Marks every record free with the window's default colour, height and face, bound to no slot;
    // any text area a record has is left as it is.
    for (AnnotationRecord& r : m_annotations) {
        r.inUse = 0;
        setText(r.text, kFreeAnnotationText);
        r.color = m_annotationColor;
        // The font is zeroed first, so every field but height and face is 0, and strncpy copies at
        // most size - 1 bytes, so the face's last byte stays its terminator.
        r.font = AnnotationLogFont{};
        r.font.lfHeight = m_annotationFont.height;
        std::strncpy(r.font.lfFaceName, m_annotationFont.face.c_str(),
                     sizeof r.font.lfFaceName - 1);
        r.overlaySlot = -1;
    }
}

void CHarluneSpectrumView::freeAnnotation(int index)
{
    // The text area is hidden, not destroyed, so OnAnnotateHere can reuse the record and
    // applyAnnotation shows the same area again.
    AnnotationRecord& r = m_annotations[index];
    r.inUse = 0;
    setText(r.text, kFreeAnnotationText);
    if (r.textArea != 0)
        XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaShown, 0}});
    if (m_selectedAnnotation == index) {
        m_selectedAnnotation = -1;
        // A note freed while it is being dragged also ends the drag and releases the mouse, so
        // later moves cannot reach a free record.
        if (m_annotationMoving != 0) {
            m_annotationMoving = 0;
            m_window.captureMouse(false);
        }
    }
}

void CHarluneSpectrumView::readBackAnnotation(int index)
{
    AnnotationRecord& r = m_annotations[index];
    if (r.textArea == 0)
        return;
    // The area's pixel box as the chart laid it out; a record without an area keeps its stored
    // box.
    int left = 0, top = 0, width = 0, height = 0;
    XrtTextAreaGetValues(r.textArea, {{kXrtTextAreaLeft, &left},
                                      {kXrtTextAreaTop, &top},
                                      {kXrtTextAreaWidth, &width},
                                      {kXrtTextAreaHeight, &height}});
    r.pixel = {left, top};
    // Pixel is the top-left corner, and the rectangle's right and bottom add the size: left 10,
    // top 20, width 50, height 15 give rect {10, 20, 60, 35}.
    r.rect = {left, top, left + width, top + height};
}

void CHarluneSpectrumView::readBackAnnotations()
{
    for (int i = 0; i < kAnnotationRecords; ++i)
        if (m_annotations[i].inUse != 0)
            readBackAnnotation(i);
}

// Gives the record's text area (made on the record's first use) its anchor, font, text and
// colour and shows it.
void CHarluneSpectrumView::applyAnnotation(int index)
{
    AnnotationRecord& r = m_annotations[index];
    // The area is created on the record's first use; if creation fails the record stays without
    // one and is not shown.
    if (r.textArea == 0)
        r.textArea = XrtTextAreaCreate(m_chart);
    if (r.textArea == 0)
        return;
    AnnotationLogFont font = r.font;
    // A local copy gets the terminator and height checks; the record's own font is left unchanged.
    font.lfFaceName[sizeof font.lfFaceName - 1] = '\0';
    // A height from a file may be anything; the chart draws with a sane one.
    if (font.lfHeight > 1000 || font.lfHeight < -1000)
        font.lfHeight = m_annotationFont.height;
    XrtTextAreaSetValues(r.textArea,
                         {{kXrtTextAreaAnchor, 0},
                          {kXrtTextAreaX, r.x},
                          {kXrtTextAreaY, r.y},
                          {kXrtTextAreaFont, overlayChartFont(font)},
                          {kXrtTextAreaStrings, std::vector<std::string>{std::string(r.text)}},
                          {kXrtTextAreaColor, static_cast<int>(r.color)}});
    // Read back before showing, so the stored box fits the new text and font.
    readBackAnnotation(index);
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaShown, 1}});
}

void CHarluneSpectrumView::OnAnnotateHere()
{
    if (!verify(mvPopupAnnotateHere) || m_chart == 0)
        return;
    // Takes the first free record; when all are in use the command does nothing and says nothing.
    const auto free = std::find_if(m_annotations.begin(), m_annotations.end(),
                                   [](const AnnotationRecord& r) { return r.inUse == 0; });
    if (free == m_annotations.end())
        return;
    const int index = static_cast<int>(free - m_annotations.begin());
    AnnotationDialogValues values;
    values.color = m_annotationColor;
    values.height = m_annotationFont.height;
    values.face = m_annotationFont.face;
    const auto answer = m_window.runAnnotationDialog(-1, values);
    // No answer means the dialog was cancelled, and the record stays free.
    if (!answer)
        return;
    try {
        AnnotationRecord& r = m_annotations[index];
        r.inUse = 1;
        r.overlaySlot = -1;
        setText(r.text, answer->text);
        // The pixel point held in m_annotationAnchor is turned into data coordinates, which become
        // the note's position.
        XrtMap(m_chart, kXrtMapToData, m_annotationAnchor[0], m_annotationAnchor[1], &r.x, &r.y);
        r.font = AnnotationLogFont{};
        r.font.lfHeight = answer->height;
        std::strncpy(r.font.lfFaceName, answer->face.c_str(), sizeof r.font.lfFaceName - 1);
        r.color = answer->color;
        applyAnnotation(index);
    } catch (const std::exception& e) {
        m_frame.logException(e.what(), __FILE__, __LINE__);
    }
}

void CHarluneSpectrumView::OnAnnotationEdit()
{
    if (!verify(mvPopupAnnotationEdit) || m_selectedAnnotation < 0 || m_chart == 0)
        return;
    const int index = m_selectedAnnotation;
    AnnotationRecord& r = m_annotations[index];
    AnnotationDialogValues values;
    values.text = r.text;
    values.color = r.color;
    values.height = r.font.lfHeight;
    // The face is read up to its first NUL, or 32 bytes when there is none.
    values.face = std::string(r.font.lfFaceName, strnlen(r.font.lfFaceName, 32));
    const auto answer = m_window.runAnnotationDialog(index, values);
    if (!answer)
        return;
    try {
        setText(r.text, answer->text);
        // Editing also moves the note to the point in m_annotationAnchor.
        XrtMap(m_chart, kXrtMapToData, m_annotationAnchor[0], m_annotationAnchor[1], &r.x, &r.y);
        r.font.lfHeight = answer->height;
        // The whole face array is cleared first, so a shorter new face leaves no tail of the old
        // one.
        std::memset(r.font.lfFaceName, 0, sizeof r.font.lfFaceName);
        std::strncpy(r.font.lfFaceName, answer->face.c_str(), sizeof r.font.lfFaceName - 1);
        r.color = answer->color;
        applyAnnotation(index);
    } catch (const std::exception& e) {
        m_frame.logException(e.what(), __FILE__, __LINE__);
    }
}

void CHarluneSpectrumView::OnAnnotationMove()
{
    if (!verify(mvPopupAnnotationMove) || m_selectedAnnotation < 0)
        return;
    // The drag lasts until freeAnnotation ends it; capturing the mouse keeps its moves arriving
    // here even outside the window.
    m_annotationMoving = 1;
    m_window.captureMouse(true);
}

void CHarluneSpectrumView::OnMouseMove(int x, int y)
{
    if (m_annotationMoving == 0 || m_selectedAnnotation < 0 || m_chart == 0 || m_destroyed != 0)
        return;
    AnnotationRecord& r = m_annotations[m_selectedAnnotation];
    if (r.textArea == 0)
        return;
    // The mouse pixel is turned into data coordinates and stored in the record, so a later
    // WriteAnnotations saves the new place.
    XrtMap(m_chart, kXrtMapToData, x, y, &r.x, &r.y);
    XrtTextAreaSetValues(r.textArea, {{kXrtTextAreaX, r.x}, {kXrtTextAreaY, r.y}});
    readBackAnnotation(m_selectedAnnotation);
}

void CHarluneSpectrumView::OnAnnotationClear()
{
    if (!verify(mvPopupAnnotationClear) || m_selectedAnnotation < 0)
        return;
    freeAnnotation(m_selectedAnnotation);
}

void CHarluneSpectrumView::OnAnnotationClearAll()
{
    if (!verify(mvPopupAnnotationClearAll))
        return;
    // Each note in use is freed, which hides its area without destroying it.
    for (int i = 0; i < kAnnotationRecords; ++i)
        if (m_annotations[i].inUse != 0)
            freeAnnotation(i);
}

int CHarluneSpectrumView::WriteAnnotations(const std::string& dataFile, int* error)
{
    if (error != nullptr)
        *error = 0;
    const auto count = std::count_if(m_annotations.begin(), m_annotations.end(),
                                     [](const AnnotationRecord& r) { return r.inUse != 0; });
    // With no notes in use nothing is written and an existing ".anno" file is left as it was; the
    // result is 0 with error 0.
    if (count == 0)
        return 0;
    std::string bytes;
    // A 4-byte count and then one fixed-size record per note: three notes make 4 + 3 × 204 = 616
    // bytes.
    bytes.reserve(4 + kAnnoRecordBytes * static_cast<std::size_t>(count));
    put(bytes, static_cast<int32_t>(count));
    for (const AnnotationRecord& r : m_annotations) {
        if (r.inUse == 0)
            continue;
        // The text's field is written with zeros after its terminator.
        char text[100] = {};
        // At most 99 bytes are copied, so the field always has a terminator.
        std::memcpy(text, r.text, strnlen(r.text, sizeof r.text - 1));
        bytes.append(text, sizeof text);
        for (const int32_t v : r.rect)
            put(bytes, v);
        for (const int32_t v : r.pixel)
            put(bytes, v);
        put(bytes, r.x);
        put(bytes, r.y);
        put(bytes, static_cast<uint32_t>(r.color));
        put(bytes, r.font);
    }
    int failure = 0;
    // On failure the error is the writer's code, or EIO when it gives none.
    if (writeFileAtomically(dataFile + ".anno", bytes, &failure))
        return 1;
    if (error != nullptr)
        *error = failure != 0 ? failure : EIO;
    return 0;
}

int CHarluneSpectrumView::ReadAnnotations(const std::string& dataFile, int clearFirst,
                                          int overlaySlot)
{
    try {
        std::ifstream in(dataFile + ".anno", std::ios::binary);
        if (!in)
            return 0;
        // More than 200 records can never be taken: read no further than that.
        constexpr std::size_t kMaxBytes = 4 + kAnnoRecordBytes * kAnnotationRecords;
        std::string bytes(kMaxBytes, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(kMaxBytes));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() < 4)
            return 0;
        const int32_t count = take<int32_t>(bytes.data());
        // Only complete records count, and the stored count can only shrink the number: 4 + 2 ×
        // 204 + 100 bytes with a count of 5 give 2 records.
        const std::size_t whole = (bytes.size() - 4) / kAnnoRecordBytes;
        const std::size_t records =
            count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), whole);
        // A file that holds nothing readable leaves the window's notes alone.
        if (records == 0)
            return 0;
        // Clearing happens only once the file is known to hold records, so an unreadable file
        // never wipes the notes.
        if (clearFirst == 1)
            OnAnnotationClearAll();
        int next = 0;
        for (std::size_t k = 0; k < records; ++k) {
            // Each record goes into the next free slot; notes in use are skipped, and once the
            // table is full the rest of the file is dropped.
            while (next < kAnnotationRecords && m_annotations[next].inUse != 0)
                ++next;
            if (next == kAnnotationRecords)
                break;
            AnnotationRecord& r = m_annotations[next];
            const char* p = bytes.data() + 4 + k * kAnnoRecordBytes;
            // The text field is read up to 100 bytes, and setText cuts it to 99.
            std::string text(p, strnlen(p, 100));
            setText(r.text, text);
            for (int i = 0; i < 4; ++i)
                r.rect[i] = take<int32_t>(p + 100 + 4 * i);
            r.pixel = {take<int32_t>(p + 116), take<int32_t>(p + 120)};
            r.x = take<double>(p + 124);
            r.y = take<double>(p + 132);
            // NaN or infinite coordinates from the file become 0, so the chart never receives
            // them.
            if (!std::isfinite(r.x))
                r.x = 0.0;
            if (!std::isfinite(r.y))
                r.y = 0.0;
            // Only the low 24 bits of the stored colour are kept.
            r.color = take<uint32_t>(p + 140) & 0xFFFFFF;
            // The font is the 60 bytes from offset 144 to the record's end, and its face gets a
            // terminator at once.
            r.font = take<AnnotationLogFont>(p + 144);
            r.font.lfFaceName[sizeof r.font.lfFaceName - 1] = '\0';
            r.overlaySlot = overlaySlot;
            r.inUse = 1;
            // Without a chart the records are filled but not shown; applyAnnotation gives them
            // areas once the chart exists.
            if (m_chart != 0)
                applyAnnotation(next);
        }
        if (m_chart != 0)
            XrtSetValues(m_chart, {{kXrtRepaint, 1}});
        // Every note in use is read back, earlier ones included, after the repaint has laid them
        // out.
        readBackAnnotations();
        return 1;
    } catch (const std::exception& e) {
        m_frame.logException(e.what(), __FILE__, __LINE__);
    }
    return 0;
}

void CHarluneSpectrumView::destroyAnnotationAreas()
{
    // The records keep their data, and the next applyAnnotation creates a fresh area for each one
    // it shows.
    for (AnnotationRecord& r : m_annotations) {
        if (r.textArea != 0)
            XrtTextAreaDestroy(r.textArea);
        r.textArea = 0;
    }
}

void CHarluneSpectrumView::recolourAnnotations(bool black)
{
    // Black draws every shown note in colour 0; false restores each note's own colour. The
    // records' colours are not changed.
    for (const AnnotationRecord& r : m_annotations)
        if (r.inUse != 0 && r.textArea != 0)
            XrtTextAreaSetValues(r.textArea,
                                 {{kXrtTextAreaColor, black ? 0 : static_cast<int>(r.color)}});
}
