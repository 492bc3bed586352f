// Harlune: the program's entry point.
#include "app/qt/HarluneApp.h"
#include "app/shell/DriverLibrary.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/SessionBusLaunch.h"
#include "platform/qt/SessionPlatform.h"

#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::qt::skipHopelessSessionBusLaunch();
    // Ctrl+Break needs the X server: a Wayland session runs the program through XWayland.
    const bool x11Asked = platform::qt::preferX11InWaylandSession(argc, argv);
    QApplication application(argc, argv);
    if (x11Asked)
        qunsetenv("QT_QPA_PLATFORM");
    // Files are written with locale-free conversions; keep the C library's numbers plain too.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Harlune"));
    platform::qt::QtHooks hooks;

    // The driver library is opened at the program's first call into it, so a missing library
    // gives a message instead of a failed start.
    DriverLibrary driver;
    CHarluneApp harlune(driver);
    harlune.setEndHandler([] { QCoreApplication::quit(); });
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!harlune.InitInstance(arguments))
        return 0;
    return application.exec();
}
