/*
 * Places, grows and drives the grid's two in-place editors: a multi-line plain-text editor and a
 * single-line editor that types through an edit mask. Both are created hidden, positioned over a
 * cell or heading by showEditor, and handed back to the control through EndEdit when a navigation
 * key or a focus loss ends the edit. Key handling runs in a fixed order: the shared navigation
 * keys, then Alt mnemonics, then printable characters offered to the control through offerEditKey,
 * and finally the Qt default. The multi-line editor also widens and deepens itself cell by cell as
 * its text outgrows it.
 */
#include "gridctrl/widgets/GridInPlaceEdit.h"

#include "gridctrl/model/GridEditMask.h"
#include "gridctrl/widgets/GridKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>

namespace gridctrl::widgets {

namespace {

// The clipboard's text as an editor takes it: a single copied cell comes with a line end,
// which is not part of its text.
QString clipboardTextForEditor()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    QString text = clipboard ? clipboard->text() : QString();
    // Only one line end is removed, either "\n" or "\r\n": "a\r\n" gives "a", while "a\n\n" gives
    // "a\n".
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
        if (text.endsWith(QLatin1Char('\r'))) {
            text.chop(1);
        }
    }
    return text;
}

// Converts a section-relative rect into grid-widget coordinates by offsetting it by the section's
// origin. For example, origin (30,20) and rect left 10, top 5, right 90, bottom 25 give
// QRect(40,25,80,20). A zero or negative width or height becomes 1, so the editor never gets an
// empty geometry.
QRect placeIn(const model::CGridControl& control, int section, const model::GridRect& rect)
{
    const model::CGridSheetState& sheet = *const_cast<model::CGridControl&>(control).currentSheet();
    const model::GridRect origin = section == model::kSectionTopHeading    ? sheet.m_topHeadingRect
                                   : section == model::kSectionSideHeading ? sheet.m_sideHeadingRect
                                                                           : sheet.m_cellAreaRect;
    return QRect(origin.left + rect.left, origin.top + rect.top,
                 std::max(1, rect.right - rect.left), std::max(1, rect.bottom - rect.top));
}

} // namespace

// Returns true when the key ended the edit, so the caller must not process it further. The edit's
// column and row are read before EndEdit and offset by one for the movement keys. Escape passes 1
// in the slot that focus loss fills from its cancel flag.
bool handleEditKey(model::CGridControl& control, const std::string& text, int key,
                   Qt::KeyboardModifiers modifiers)
{
    const int col = control.editCol();
    const long row = control.editRow();
    switch (key) {
    case Qt::Key_Escape:
        control.EndEdit(text, 1, 0, col, row);
        return true;
    case Qt::Key_Tab:
        // Shift+Tab may arrive as Key_Tab with Shift held or as Key_Backtab; both move one column
        // left.
        control.EndEdit(text, 0, 1, (modifiers & Qt::ShiftModifier) ? col - 1 : col + 1, row);
        return true;
    case Qt::Key_Backtab:
        control.EndEdit(text, 0, 1, col - 1, row);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        control.EndEdit(text, 0, 1, col, row + 1);
        return true;
    case Qt::Key_Up:
        control.EndEdit(text, 0, 1, col, row - 1);
        return true;
    default:
        return false;
    }
}

void handleEditFocusLoss(model::CGridControl& control, const std::string& text, QWidget* grid,
                         Qt::FocusReason reason)
{
    if (!control.isEditing()) {
        return;
    }
    // A focus change caused by a popup or the menu bar leaves the edit open.
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) {
        // A menu over the editor (Edit > Paste) gives the focus back when it closes.
        return;
    }
    const QWidget* now = QApplication::focusWidget();
    // The new focus widget is read after the loss. Leaving counts only when focus went to no
    // widget or to a widget outside the grid's own tree.
    const bool leftGrid = !now || (now != grid && !grid->isAncestorOf(now));
    // Cancels only when the sheet asks for it and focus left the grid; otherwise the text is
    // committed without moving.
    const bool cancel = control.currentSheet()->m_cancelEditOnFocusLoss && leftGrid;
    control.EndEdit(text, cancel ? 1 : 0, 0, control.editCol(), control.editRow());
    if (control.isEditing()) {
        control.CancelEdit(); // a refused end on focus loss cannot keep the editor
    }
}

CGridInPlaceEdit::CGridInPlaceEdit(model::CGridControl& control, QWidget* grid)
    : QPlainTextEdit(grid), m_control(control), m_grid(grid)
{
    hide();
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps Tab as a key press, so it reaches keyPressEvent and handleEditKey.
    setTabChangesFocus(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { grow(); });
}

void CGridInPlaceEdit::grow()
{
    const model::CGridSheetState& sheet = *m_control.currentSheet();
    // Grows only while auto-grow is on, the sheet's navigation flag at index 3 is set, the editor
    // is shown, and showEditor has recorded a start rect.
    if (!m_autoGrow || !sheet.m_navigationFlags[3] || !isVisible() || m_startRect.isEmpty()) {
        return;
    }
    // Room for the next characters, word-wrapped within the present width + 2.
    const QString text = toPlainText() + QStringLiteral(" X X");
    const QRect present = geometry();
    // The 1<<20 height leaves the wrapped text unbounded vertically, so only the width limits the
    // measurement.
    const QRect measured = QFontMetrics(font()).boundingRect(
        QRect(present.left(), present.top(), present.width() + 2, 1 << 20), Qt::TextWordWrap, text);
    const model::GridRect area = sheet.m_cellAreaRect;
    QRect wanted = present;
    int col = -1;
    long row = -1;
    model::GridRect cell;
    if (measured.right() > present.right()) {
        // GetCellFromPoint takes coordinates relative to the cell area and returns 0 when a cell
        // is found. The editor then extends to that cell's right edge; otherwise it extends to the
        // area's right edge.
        if (m_control.GetCellFromPoint(measured.right() - area.left, present.top() - area.top, &col,
                                       &row, &cell) == 0) {
            wanted.setRight(area.left + cell.right - 1);
        } else {
            wanted.setRight(area.right - 1);
        }
    }
    if (measured.bottom() > present.bottom()) {
        if (m_control.GetCellFromPoint(present.left() - area.left, measured.bottom() - area.top,
                                       &col, &row, &cell) == 0) {
            wanted.setBottom(area.top + cell.bottom - 1);
        } else {
            wanted.setBottom(area.bottom - 1);
        }
    }
    // The result is clipped to the cell area, then united with the start rect, so the editor never
    // becomes smaller than the cell it opened on.
    wanted = wanted.intersected(
        QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
    wanted = wanted.united(m_startRect);
    if (wanted != present) {
        setGeometry(wanted);
        m_grownHeight = wanted.height();
    }
}

void CGridInPlaceEdit::setEditText(std::string_view text)
{
    // The std::string text is treated as UTF-8, matching the conversion in editText.
    setPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

std::string CGridInPlaceEdit::editText() const
{
    return toPlainText().toStdString();
}

void CGridInPlaceEdit::showEditor(int section, const model::GridRect& rect)
{
    // The start rect is kept as the floor for grow, and the grown height is reset for each new
    // edit.
    m_startRect = placeIn(m_control, section, rect);
    m_grownHeight = m_startRect.height();
    setGeometry(m_startRect);
    show();
    raise();
    setFocus();
    // Selecting everything makes the first typed character replace the cell's text.
    selectAll();
}

void CGridInPlaceEdit::typeChar(unsigned key)
{
    // Drops control characters below 0x20 and DEL. Unlike keyPressEvent, this path does not
    // consult offerEditKey.
    if (key >= 0x20 && key != 0x7F) {
        insertPlainText(QString(QChar(static_cast<char16_t>(key))));
    }
}

void CGridInPlaceEdit::pasteText()
{
    if (!isReadOnly()) {
        insertPlainText(clipboardTextForEditor());
    }
}

void CGridInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (handleEditKey(m_control, editText(), event->key(), event->modifiers())) {
        return;
    }
    if (isAltMnemonic(*event)) {
        return; // the menu bar's, never the cell's text
    }
    if (const QChar typed = typedCharacter(*event); !typed.isNull()) {
        unsigned key = typed.unicode();
        // offerEditKey may replace the key through the pointer, so the possibly changed key is
        // inserted.
        if (!m_control.offerEditKey(&key)) {
            return; // dropped by the data source or the hook
        }
        insertPlainText(QString(QChar(static_cast<char16_t>(key))));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CGridInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Only a shown editor reports focus loss; losing focus while hidden is ignored.
    if (isVisible()) {
        handleEditFocusLoss(m_control, editText(), m_grid, event->reason());
    }
}

CGridEdit::CGridEdit(model::CGridControl& control, QWidget* grid)
    : QLineEdit(grid), m_control(control), m_grid(grid)
{
    hide();
    setFrame(false);
}

void CGridEdit::setEditText(std::string_view text)
{
    setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

std::string CGridEdit::editText() const
{
    return text().toStdString();
}

std::string CGridEdit::GetMaskedText() const
{
    // Applies m_mask to the current text through model::getMaskedText.
    return model::getMaskedText(m_mask, editText());
}

void CGridEdit::showEditor(int section, const model::GridRect& rect)
{
    setGeometry(placeIn(m_control, section, rect));
    show();
    raise();
    setFocus();
    selectAll();
}

void CGridEdit::typeMasked(char32_t ch)
{
    if (hasSelectedText()) {
        del(); // the selection is cleared first
    }
    // typeWithMask computes the new text and caret from the text and cursor after the selection is
    // removed.
    const model::MaskTypeResult result =
        model::typeWithMask(m_mask, editText(), cursorPosition(), ch);
    if (!result.accepted) {
        setText(QString::fromStdString(result.text)); // a literal typed first stays
        setCursorPosition(result.caret);
        return;
    }
    unsigned key = static_cast<unsigned>(ch);
    // The control may refuse the key. The text then stays as it was once the selection was
    // deleted.
    if (!m_control.offerEditKey(&key)) {
        return;
    }
    setText(QString::fromStdString(result.text));
    setCursorPosition(result.caret);
}

void CGridEdit::typeChar(unsigned key)
{
    typeMasked(key);
}

void CGridEdit::pasteText()
{
    if (isReadOnly()) {
        return;
    }
    // Each printable character goes through the mask one at a time, and line breaks and tabs are
    // dropped. For example, "12\t34" types 1, 2, 3 and 4.
    for (const QChar ch : clipboardTextForEditor()) {
        if (ch.isPrint()) {
            typeMasked(ch.unicode());
        }
    }
}

void CGridEdit::keyPressEvent(QKeyEvent* event)
{
    if (handleEditKey(m_control, editText(), event->key(), event->modifiers())) {
        return;
    }
    if (isAltMnemonic(*event)) {
        return; // the menu bar's, never the cell's text
    }
    if (const QChar typed = typedCharacter(*event); !typed.isNull()) {
        typeMasked(typed.unicode());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CGridEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isVisible()) {
        handleEditFocusLoss(m_control, editText(), m_grid, event->reason());
    }
}

} // namespace gridctrl::widgets
