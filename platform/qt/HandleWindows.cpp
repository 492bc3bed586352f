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
        return shown;
    }
    if (QWidget* shown = shownWindow(QApplication::activeModalWidget())) {
        return shown;
    }
    if (QWidget* shown = shownWindow(QApplication::activeWindow())) {
        return shown;
    }
    for (const auto& [handle, window] : windows()) {
        if (window && window->isWindow() && window->isVisible()) {
            return window.data();
        }
    }
    return nullptr;
}

} // namespace platform::qt
