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

// The window a box is owned by. The window manager keeps a box above its owner only, and a
// click on another window of the program (the script editor beside the main window) would raise
// that one over it. So while a window the owner keeps is shown, the box is owned by none: the
// window manager then keeps it above every window of the program (a transient of the program's
// group), and it is modal for the whole program.
bool keepsShownWindow(QWidget* window)
{
    for (QObject* child : window->children()) {
        auto* candidate = qobject_cast<QWidget*>(child);
        if (candidate != nullptr && candidate->windowType() == Qt::Window &&
            candidate->isVisible() && !candidate->isMinimized()) {
            return true;
        }
    }
    return false;
}

QWidget* stackedOwner(QWidget* shown)
{
    if (shown == nullptr) {
        return nullptr;
    }
    // The program's main window: the owner, or the window that keeps it.
    QWidget* root = shown->window();
    while (root->parentWidget() != nullptr) {
        root = root->parentWidget()->window();
    }
    return keepsShownWindow(root) ? nullptr : shown;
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
