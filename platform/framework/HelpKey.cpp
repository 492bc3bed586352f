/*
 * Binds the help key to a window. The shortcut is a child of the window and fires only while that
 * window is active. It calls the context function at the moment of the press and passes the result
 * to Application::WinHelp, or 0 when no function was given.
 */
#include "platform/framework/HelpKey.h"

#include "platform/framework/Application.h"
#include "platform/win/Log.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <exception>
#include <utility>

namespace platform::framework {

void installHelpKey(QWidget* window, std::function<uint32_t()> context)
{
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [context = std::move(context)] {
        // A slot is a boundary: a failing help request never ends the program.
        try {
            // Without an application object, the press does nothing.
            if (Application* application = Application::instance())
                application->WinHelp(context ? context() : 0);
        } catch (const std::exception& error) {
            platform::win::logError("framework", "help: %s", error.what());
        } catch (...) {
            platform::win::logError("framework", "help failed");
        }
    });
}

} // namespace platform::framework
