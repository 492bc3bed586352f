/*
 * Wraps the UiServices that were installed before it. Each call checks unattended(), which asks
 * the attended callback again every time, and either forwards the call to the previous services or
 * answers it here. Answers given here are logged and sent to the note function. A DialogCloser,
 * installed as an application-wide event filter when this object is constructed, rejects modal
 * dialogs that show while unattended. The wait-cursor count covers only the begins that were
 * forwarded, so the ends stay balanced even if the attended state changes in between.
 */
#include "app/qt/UnattendedUiServices.h"

#include "platform/win/Log.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>

namespace {

// Rejects every modal dialog as it shows while nobody can answer it: its exec() returns at once
// with the Cancel answer.
class DialogCloser : public QObject
{
public:
    explicit DialogCloser(const UnattendedUiServices& services) : m_services(services)
    {
        // The filter sees the events of every object in the application. It only stores the
        // services reference, so it can be built inside the services' constructor.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget check comes before the cast, which keeps the cast to widgets that are being
        // shown.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isModal() && m_services.unattended()) {
                m_services.note("The dialog \"" + dialog->windowTitle().toStdString() +
                                "\" was cancelled: nobody could answer it.");
                // The reject is queued so that it runs once the show has finished and exec() is in
                // its event loop; exec() then returns the rejected answer.
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        // Returning false still lets the show event reach the dialog.
        return false;
    }

private:
    const UnattendedUiServices& m_services;
};

} // namespace

UnattendedUiServices::UnattendedUiServices(platform::qt::UiServices& previous, Note note,
                                           std::function<bool()> attended)
    : m_previous(previous), m_note(std::move(note)), m_attended(std::move(attended)),
      m_dialogCloser(std::make_unique<DialogCloser>(*this))
{}

UnattendedUiServices::~UnattendedUiServices() = default;

void UnattendedUiServices::note(const std::string& text) const
{
    // The text is always written to the diagnostic log; the note function is optional.
    platform::win::logInfo("app", "unattended: %s", text.c_str());
    if (m_note)
        m_note(text);
}

int UnattendedUiServices::messageBox(const std::string& text, const std::string& caption,
                                     unsigned flags, QWidget* owner)
{
    if (!unattended())
        return m_previous.messageBox(text, caption, flags, owner);
    // Nobody sees the box: the answer that removes and replaces nothing, whatever the default.
    const int answer = platform::qt::unseenMessageBoxAnswer(flags);
    note("\"" + caption + "\" answered " + std::to_string(answer) + ": " + text);
    return answer;
}

std::optional<std::string>
UnattendedUiServices::inputBox(const platform::qt::InputBoxRequest& request)
{
    if (!unattended())
        return m_previous.inputBox(request);
    note("\"" + request.title + "\" answered \"" + request.text + "\": " + request.prompt);
    // The prefilled text comes back as if the user had accepted it.
    return request.text;
}

std::optional<platform::qt::FileDialogResult>
UnattendedUiServices::fileDialog(const platform::qt::FileDialogRequest& request)
{
    if (!unattended())
        return m_previous.fileDialog(request);
    note("The file dialog \"" + request.title + "\" was cancelled: nobody could answer it.");
    return std::nullopt;
}

std::optional<uint32_t> UnattendedUiServices::colorDialog(uint32_t initial, QWidget* owner)
{
    if (!unattended())
        return m_previous.colorDialog(initial, owner);
    // Colour and font dialogs are cancelled without a note.
    return std::nullopt;
}

std::optional<platform::qt::FontDialogResult>
UnattendedUiServices::fontDialog(const platform::qt::FontDialogRequest& request)
{
    if (!unattended())
        return m_previous.fontDialog(request);
    return std::nullopt;
}

bool UnattendedUiServices::printDialog(platform::qt::PrintDialogRequest& request)
{
    // When unattended, the && returns false without calling the previous services.
    return !unattended() && m_previous.printDialog(request);
}

bool UnattendedUiServices::pageSetupDialog(QPrinter* printer, QWidget* owner)
{
    return !unattended() && m_previous.pageSetupDialog(printer, owner);
}

int UnattendedUiServices::findReplaceDialog(platform::qt::FindReplaceRequest request)
{
    // Zero is returned in place of a dialog id.
    return unattended() ? 0 : m_previous.findReplaceDialog(std::move(request));
}

void UnattendedUiServices::beep(unsigned type)
{
    if (!unattended())
        m_previous.beep(type);
}

void UnattendedUiServices::playSound(const std::string& file)
{
    if (!unattended())
        m_previous.playSound(file);
}

void UnattendedUiServices::beginWaitCursor()
{
    if (!unattended()) {
        m_previous.beginWaitCursor();
        // Only begins that were passed on are counted.
        ++m_waitCursors;
    }
}

void UnattendedUiServices::endWaitCursor()
{
    // Only the wait cursors passed on are ended there, whoever is in control now.
    if (m_waitCursors > 0) {
        --m_waitCursors;
        m_previous.endWaitCursor();
    }
}
