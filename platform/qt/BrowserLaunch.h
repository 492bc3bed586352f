#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace platform::qt {

// Whether a graphical browser can be shown at all: an X or a Wayland display is named (a null
// or empty value names none). Any thread.
bool hasGraphicalDisplay(const char* display, const char* waylandDisplay);

// Opens a URL with the desktop's opener (`program`, "xdg-open" unless given), whose input,
// output and error go to the null device: when the opener falls back to a text-mode browser,
// the page never reaches our output. False at once when no graphical display is named (the
// process's DISPLAY and WAYLAND_DISPLAY) or the opener is not installed; `failed` runs later,
// on the GUI thread, when the opener ends with a failure (it found nothing to show the URL
// with). The opener's process belongs to the application and goes when it ends. GUI thread
// only.
bool launchBrowser(const QUrl& url, std::function<void()> failed,
                   const QString& program = QStringLiteral("xdg-open"));

} // namespace platform::qt
