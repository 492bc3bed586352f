/*
 * Starts the desktop's opener on a URL only when a display is named and the opener is on the path.
 * Its standard streams go to the null device. The launch returns at once, and a failure of the
 * opener is reported later through a callback.
 */
#include "platform/qt/BrowserLaunch.h"

#include "platform/win/Log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <exception>
#include <utility>

namespace platform::qt {

bool hasGraphicalDisplay(const char* display, const char* waylandDisplay)
{
    return (display != nullptr && *display != '\0') ||
           (waylandDisplay != nullptr && *waylandDisplay != '\0');
}

bool launchBrowser(const QUrl& url, std::function<void()> failed, const QString& program)
{
    if (!hasGraphicalDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")))
        return false;
    const QString opener = QStandardPaths::findExecutable(program);
    if (opener.isEmpty())
        return false;
    // Parenting to the application deletes a process that never finishes when the application
    // goes.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         // deleteLater is used because the process is still emitting its own
                         // signal here.
                         process->deleteLater();
                         if (exitCode == 0 && status == QProcess::NormalExit)
                             return;
                         platform::win::logWarn("browser", "the opener ended with %d", exitCode);
                         // A slot is a boundary: nothing thrown leaves it.
                         try {
                             if (failed)
                                 failed();
                         } catch (const std::exception& error) {
                             platform::win::logError("browser", "%s", error.what());
                         }
                     });
    process->start();
    // If the start fails, the process is deleted here, false is returned, and failed never runs.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace platform::qt
