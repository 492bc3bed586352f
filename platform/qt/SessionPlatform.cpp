/*
 * Decides from the environment and the command line whether to ask Qt for its X11 plug-in, and
 * sets QT_QPA_PLATFORM to "xcb" when so. x11WantedInSession reads only its arguments, and
 * preferX11InWaylandSession feeds it the live values.
 */
#include "platform/qt/SessionPlatform.h"

#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

bool isNonEmpty(const char* value)
{
    return value && *value;
}

// Qt takes the platform from "-platform NAME" (one dash or two) before the environment.
bool hasPlatformArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] &&
            (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return true;
    }
    return false;
}

} // namespace

bool x11WantedInSession(const char* qpaPlatform, const char* waylandDisplay,
                        const char* sessionType, const char* display, bool platformArgument)
{
    // A platform the user chose always wins, and without DISPLAY there is no X server to turn to,
    // so neither case asks for X11.
    if (platformArgument || isNonEmpty(qpaPlatform) || !isNonEmpty(display))
        return false;
    return isNonEmpty(waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
}

bool preferX11InWaylandSession(int argc, char** argv)
{
    if (!x11WantedInSession(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                            std::getenv("XDG_SESSION_TYPE"), std::getenv("DISPLAY"),
                            hasPlatformArgument(argc, argv)))
        return false;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

} // namespace platform::qt
