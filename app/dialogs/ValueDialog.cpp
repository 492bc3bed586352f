/*
 * Gives small modal dialogs a shared lifecycle. The first show runs OnInitDialog once, which
 * copies fields into controls. OK copies them back and stays open if a check refuses. DoModal
 * reduces every outcome to IDOK or IDCANCEL. When nobody can answer, DoModal cancels without
 * showing and reports unattendedText instead. Subclasses supply DoDataExchange and may override
 * OnOK, OnCancel and unattendedText.
 */
#include "app/dialogs/ValueDialog.h"

#include "platform/framework/ControlIds.h"
#include "platform/framework/HelpKey.h"
#include "platform/win/System.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

namespace app::dialogs {

ValueDialog::ValueDialog(unsigned templateId, const std::string& caption, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
    setWindowTitle(QString::fromStdString(caption));
    // F1 asks for the help of this dialog's template.
    platform::framework::installHelpKey(
        this, [this] { return platform::framework::HID_BASE_RESOURCE + m_templateId; });
}

int ValueDialog::DoModal()
{
    // Nobody at the screen answers (an outside client's call): Cancel without showing, and
    // the question goes to the caller as the reason.
    if (platform::win::IsUnattended()) {
        platform::win::NoteUnattended(unattendedText());
        return IDCANCEL;
    }
    const int result = exec();
    // Any other exec result, such as 0 from QDialog's own reject path, is reported as IDCANCEL.
    return result == IDOK ? IDOK : IDCANCEL;
}

std::string ValueDialog::unattendedText() const
{
    return platform::win::UnattendedNotShownText("The dialog \"" + windowTitle().toStdString() +
                                                 "\"");
}

bool ValueDialog::UpdateData(bool save)
{
    DataExchange exchange(this, save);
    DoDataExchange(exchange);
    // The exchange records any refusal by a check, and the answer reflects it after every field
    // has been exchanged.
    return !exchange.failed();
}

bool ValueDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void ValueDialog::OnOK()
{
    if (!UpdateData(true))
        return; // the refused control has the focus; the dialog stays open
    EndDialog(IDOK);
}

void ValueDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void ValueDialog::addOkCancel(QBoxLayout* layout)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    platform::framework::setControlId(ok, IDOK);
    platform::framework::setControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void ValueDialog::initialiseOnce()
{
    // setVisible and showEvent both call this, and the flag lets only the first call initialise.
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

void ValueDialog::setVisible(bool visible)
{
    // Runs before QDialog::setVisible, so the controls are filled before the dialog sizes itself.
    if (visible)
        initialiseOnce();
    QDialog::setVisible(visible);
}

void ValueDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base handling, and does nothing if setVisible already initialised.
    initialiseOnce();
}

void ValueDialog::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::NoModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
            const QKeySequence mnemonic = button->shortcut();
            // Skips buttons with no mnemonic or another letter, hidden or disabled buttons, and
            // buttons inside a nested window. The first button that passes wins.
            if (mnemonic.isEmpty() || mnemonic[0].key() != event->key() ||
                !button->isVisibleTo(this) || !button->isEnabled() || button->window() != this)
                continue;
            button->setFocus(Qt::ShortcutFocusReason);
            button->animateClick();
            return;
        }
    }
    // Keys that press no button, including Enter and Escape, go to QDialog.
    QDialog::keyPressEvent(event);
}

} // namespace app::dialogs
