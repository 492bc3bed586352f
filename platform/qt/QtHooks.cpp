#include "platform/qt/QtHooks.h"

#include "platform/qt/HandleWindows.h"
#include "platform/qt/UiServices.h"
#include "platform/win/System.h"
#include "platform/win/c/pwin_system.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <cstdlib>
#include <string>
#include <utility>

namespace platform::qt {

namespace {

// How often a box of another thread looks again whether an outside client's call has ended.
constexpr int kLaterBoxRetryMs = 50;

Q_LOGGING_CATEGORY(debugOutput, "harlune.debug",
                   std::getenv("VYKDRV_DEBUG") != nullptr ? QtDebugMsg : QtWarningMsg)

int showBox(void*, PWIN_HWND owner, const char* text, const char* caption, PWIN_UINT type)
{
    try {
        return uiServices().messageBox(text != nullptr ? text : "",
                                       caption != nullptr ? caption : "", type,
                                       handleWindow(static_cast<uint32_t>(owner)));
    } catch (...) {
        return unseenMessageBoxAnswer(type);
    }
}

// Runs a function on the GUI thread later, without waiting.
template <class Function> void onGuiThread(Function function)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        QMetaObject::invokeMethod(application, std::move(function), Qt::QueuedConnection);
    }
}

// A box of another thread, shown on the GUI thread. It is the user's, not the answer to an
// outside client's call running there now: it waits until that call has ended.
void showBoxOnGuiThread(std::string text, std::string caption, PWIN_UINT type)
{
    if (platform::win::IsUnattended()) {
        QTimer::singleShot(kLaterBoxRetryMs, QCoreApplication::instance(),
                           [text = std::move(text), caption = std::move(caption), type]() mutable {
                               showBoxOnGuiThread(std::move(text), std::move(caption), type);
                           });
        return;
    }
    try {
        uiServices().messageBox(text, caption, type);
    } catch (...) {
        // A box nobody waits for: nothing to report to.
    }
}

void showBoxLater(void*, PWIN_HWND, const char* text, const char* caption, PWIN_UINT type)
{
    // Copies: the strings are valid only during this call.
    onGuiThread([text = std::string(text != nullptr ? text : ""),
                 caption = std::string(caption != nullptr ? caption : ""), type]() mutable {
        showBoxOnGuiThread(std::move(text), std::move(caption), type);
    });
}

// The "InputBox" dialog: a one-line question through the UI services.
intptr_t showInputBox(void*, const char*, void* param)
{
    auto* box = static_cast<platform::win::InputBoxParam*>(param);
    if (box == nullptr) {
        return PWIN_IDCANCEL;
    }
    try {
        auto answer =
            uiServices().inputBox({box->prompt, box->title, box->text, handleWindow(box->owner)});
        if (!answer) {
            return PWIN_IDCANCEL;
        }
        box->text = std::move(*answer);
        return PWIN_IDOK;
    } catch (...) {
        return PWIN_IDCANCEL;
    }
}

void beep(void*, PWIN_UINT type)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (QThread::currentThread() == application->thread()) {
        uiServices().beep(type);
    } else {
        onGuiThread([type]() { uiServices().beep(type); });
    }
}

void writeDebugOutput(void*, const char* text)
{
    if (text != nullptr && debugOutput().isDebugEnabled()) {
        QString line = QString::fromUtf8(text);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        qCDebug(debugOutput).noquote() << line;
    }
}

// Keeps dialogs off the screen while nobody at the screen answers. The show event of a
// window comes before it is mapped: a dialog marked then is never mapped, and the reject
// queued for its modal loop ends it as a Cancel would. Hidden again, it may show normally.
class UnattendedDialogFilter final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide) {
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow()) {
            return false;
        }
        if (type == QEvent::Hide) {
            if (dialog->property(kKeptOff).toBool()) {
                dialog->setProperty(kKeptOff, QVariant());
                dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
            }
            return false;
        }
        if (!platform::win::IsUnattended() || dialog->testAttribute(Qt::WA_DontShowOnScreen)) {
            return false;
        }
        dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
        dialog->setProperty(kKeptOff, true);
        platform::win::NoteUnattended(platform::win::UnattendedNotShownText(
            "The dialog \"" + dialog->windowTitle().toStdString() + "\""));
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr const char* kKeptOff = "harluneKeptOffScreen";
};

} // namespace

QtHooks::QtHooks() : m_unattendedDialogs(std::make_unique<UnattendedDialogFilter>())
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(m_unattendedDialogs.get());
    }
    const PWIN_MESSAGEBOX_HOOK hook{&showBox, &showBoxLater, nullptr};
    pwin_SetMessageBoxHook(&hook);
    pwin_SetMessageBeepHook(&beep, nullptr);
    pwin_SetDebugOutputHook(&writeDebugOutput, nullptr);
    pwin_SetDialogHook(platform::win::kInputBoxDialog, &showInputBox, nullptr);
}

QtHooks::~QtHooks()
{
    pwin_SetMessageBoxHook(nullptr);
    pwin_SetMessageBeepHook(nullptr, nullptr);
    pwin_SetDebugOutputHook(nullptr, nullptr);
    pwin_SetDialogHook(platform::win::kInputBoxDialog, nullptr, nullptr);
}

} // namespace platform::qt
