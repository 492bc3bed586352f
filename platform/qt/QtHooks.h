#pragma once

#include <QObject>

#include <memory>

namespace platform::qt {

// Installs the program's Qt implementations of the platform's message-box, beep and
// debug-output hooks, on the GUI thread after the QApplication exists:
// - message boxes raised on the GUI thread are shown at once through the UI services (modal);
//   boxes raised on another thread do not block it: it gets the default button at once and
//   the box is shown on the GUI thread later;
// - beeps from any thread are played on the GUI thread through the UI services;
// - debug output goes to the Qt logging category "harlune.debug" (enabled when VYKDRV_DEBUG
//   is set, or by QT_LOGGING_RULES).
// - while nobody at the screen answers on the GUI thread (platform::win::UnattendedScope),
//   a dialog that any code is about to show is kept off the screen and rejected, and its
//   caption goes to the scope as the reason: the boxes and dialogs of the UI services, the
//   hooks and the framework's modal runs are declined before they are built, and this
//   catches any other.
// The destructor removes the hooks. One instance at a time. GUI thread only.
class QtHooks
{
public:
    QtHooks();
    ~QtHooks();
    QtHooks(const QtHooks&) = delete;
    QtHooks& operator=(const QtHooks&) = delete;

private:
    std::unique_ptr<QObject> m_unattendedDialogs;
};

} // namespace platform::qt
