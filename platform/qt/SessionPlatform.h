#pragma once

namespace platform::qt {

// Which Qt platform plug-in the program runs on. Ctrl+Break ends a script that keeps the GUI
// thread busy only where the keyboard can be asked of an X server (KeyState.h); a Wayland
// client has no such access. So in a Wayland session with an X server beside it (XWayland:
// DISPLAY is set) the program asks for X11 ("xcb") where Qt would pick its Wayland plug-in,
// unless the user chose a platform: QT_QPA_PLATFORM set, or "-platform" on the command line.

// Whether the program should ask for X11: the session is Wayland's (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland"), DISPLAY names an X server and the user chose no platform. Null
// and empty values count as unset. Any thread.
bool x11WantedInSession(const char* qpaPlatform, const char* waylandDisplay,
                        const char* sessionType, const char* display, bool platformArgument);

// Before the QApplication exists: sets QT_QPA_PLATFORM to "xcb" where x11WantedInSession says
// so, from the environment and the command line. Returns whether it did, so that the caller
// takes the variable away again once the application is made: processes the program starts
// (the browser of the help) then see the session as it was. Main thread, before other threads
// start.
bool preferX11InWaylandSession(int argc, char** argv);

} // namespace platform::qt
