#pragma once

#include <cstdint>

class QWidget;

namespace platform::qt {

// The program's windows that have a window handle of the platform layer, so that a box asked
// for with an owner handle (a script's MsgBox, a driver's message) is owned by that window.
// GUI thread only.

// Names widget as the window of handle; a null widget removes the handle's entry.
void setHandleWindow(uint32_t handle, QWidget* widget);
// The window of handle, or none for 0, a handle no window named, or a window that went away.
QWidget* handleWindow(uint32_t handle);
// The window that owns a box or dialog asked for with owner (none: the box names none): the
// owner itself while it is shown; for a hidden owner (an editor window the user closed) its
// nearest shown ancestor; without one, the modal dialog or the window that is active; and when
// none of these is shown, the shown window that has a handle. A box owned by a window that is
// not on the screen has nothing to stay above, and the window manager may stack it below the
// program's windows. Where that window keeps a shown, not minimised top-level window of its own
// (the main window's script editor), the box goes on that one instead, so that it stays above
// both.
QWidget* boxOwner(QWidget* owner);

} // namespace platform::qt
