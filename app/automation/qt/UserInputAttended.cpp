#include "app/automation/qt/UserInputAttended.h"

#include "platform/win/System.h"

#include <QCoreApplication>
#include <QEvent>

namespace app::automation {
namespace {

bool isUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // A drop ends the user's own drag.
    case QEvent::Drop:
        return true;
    // The window manager's close (the title bar's button, its menu, its keys) comes from the
    // window system; a close the program itself makes does not.
    case QEvent::Close:
        return event.spontaneous();
    default:
        return false;
    }
}

// Delivers the user's input itself, with the scopes lifted, and ends the first delivery:
// the event reaches its receiver (and every other filter) once, from inside the lift.
class UserInputFilter final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_delivering || !isUserInput(*event) || !platform::win::IsUnattended())
            return false;
        const platform::win::AttendedScope user;
        m_delivering = true;
        struct Restore
        {
            bool& flag;
            ~Restore() { flag = false; }
        } restore{m_delivering};
        // notify, not sendEvent: the event keeps its spontaneous mark, as the window system
        // sent it.
        QCoreApplication::instance()->notify(watched, event);
        // Sent to a widget, the event went up to its parents inside that delivery already:
        // accepted, the first delivery does not send it up a second time. A close or a drop
        // keeps its receiver's answer: a close refused stays refused.
        if (watched->isWidgetType() && event->type() != QEvent::Close &&
            event->type() != QEvent::Drop)
            event->accept();
        return true;
    }

private:
    bool m_delivering = false;
};

// One filter for the GUI thread, made once: a client's request costs no allocation.
UserInputFilter& filter()
{
    static auto* made = new UserInputFilter; // lives until exit
    return *made;
}

// Scopes open now; the filter is in the application's list while there is one.
int g_open = 0;

} // namespace

UserInputAttended::UserInputAttended()
{
    if (g_open++ == 0) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(&filter());
    }
}

UserInputAttended::~UserInputAttended()
{
    if (--g_open == 0) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(&filter());
    }
}

} // namespace app::automation
