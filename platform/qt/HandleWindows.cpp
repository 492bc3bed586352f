#include "platform/qt/HandleWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>

namespace platform::qt {

namespace {

std::map<uint32_t, QPointer<QWidget>>& windows()
{
    static std::map<uint32_t, QPointer<QWidget>> table;
    return table;
}

// The widget's window, or the nearest ancestor window that is shown.
QWidget* shownWindow(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// The window a box stays above: the window manager keeps a box above its own owner only, so a
// box owned by a window that keeps another shown window of its own (the main window and the
// script editor) goes on that one, which stays above the first in turn; otherwise a click on
// the editor would raise it over the box.
QWidget* frontOwnedWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    for (;;) {
        QWidget* owned = nullptr;
        for (QObject* child : window->children()) {
            auto* candidate = qobject_cast<QWidget*>(child);
            if (candidate != nullptr && candidate->windowType() == Qt::Window &&
                candidate->isVisible() && !candidate->isMinimized()) {
                owned = candidate;
            }
        }
        if (owned == nullptr) {
            return window == widget->window() ? widget : window;
        }
        window = owned;
    }
}

QWidget* stackedOwner(QWidget* shown)
{
    return shown != nullptr ? frontOwnedWindow(shown) : nullptr;
}

} // namespace

void setHandleWindow(uint32_t handle, QWidget* widget)
{
    if (handle == 0) {
        return;
    }
    if (widget == nullptr) {
        windows().erase(handle);
    } else {
        windows()[handle] = widget;
    }
}

QWidget* handleWindow(uint32_t handle)
{
    const auto it = windows().find(handle);
    return it == windows().end() ? nullptr : it->second.data();
}

QWidget* boxOwner(QWidget* owner)
{
    if (QWidget* shown = shownWindow(owner)) {
        return stackedOwner(shown);
    }
    if (QWidget* shown = shownWindow(QApplication::activeModalWidget())) {
        return stackedOwner(shown);
    }
    if (QWidget* shown = shownWindow(QApplication::activeWindow())) {
        return stackedOwner(shown);
    }
    for (const auto& [handle, window] : windows()) {
        if (window && window->isWindow() && window->isVisible()) {
            return stackedOwner(window.data());
        }
    }
    return nullptr;
}

} // namespace platform::qt
