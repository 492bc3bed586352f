// The dialog library (libVYKDRV32_ui.so): the driver loads it to show "Configure Hardware" in
// a client that runs a Qt GUI and installed no dialog hook of its own. Its one export runs
// the dialog on the calling thread when that thread runs the process's QApplication.
#include "driver/core/SetupDialogPlugin.h"
#include "driver/ui/SetupDialogWindow.h"
#include "platform/win/c/pwin_system.h"

#include <QApplication>
#include <QThread>

#include <cstring>
#include <type_traits>

namespace {

int notShown(const char* why, char* reason, std::size_t reasonBytes)
{
    if (reason && reasonBytes > 0) {
        std::strncpy(reason, why, reasonBytes - 1);
        reason[reasonBytes - 1] = '\0';
    }
    return driver::core::kSetupDialogNotShown;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
VYKDRV32_RunSetupDialog(driver::core::SetupDialogModel* model, char* reason,
                        std::size_t reasonBytes)
{
    static_assert(
        std::is_same_v<decltype(&VYKDRV32_RunSetupDialog), driver::core::SetupDialogEntry>);
    try {
        if (!model)
            return PWIN_IDCANCEL;
        // Widgets need a QApplication; a QCoreApplication or QGuiApplication runs no dialog.
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!application)
            return notShown("this process has no QApplication", reason, reasonBytes);
        if (QThread::currentThread() != application->thread())
            return notShown("it was asked for off the thread of the QApplication", reason,
                            reasonBytes);
        return driver::ui::execSetupDialog(*model);
    } catch (...) {
        return notShown("the dialog failed", reason, reasonBytes);
    }
}
