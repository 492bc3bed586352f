// The dialog library (libVYKDRV32_ui.so): the driver loads it to show "Configure Hardware" in
// a client that runs a Qt GUI and installed no dialog hook of its own. Its one export runs
// the dialog on the calling thread when that thread runs the process's QApplication, for a
// driver of its own build only (checked first, through VYKDRV32_SetupDialogBuild).
#include "driver/core/SetupDialogPlugin.h"
#include "driver/ui/SetupDialogWindow.h"
#include "platform/win/c/pwin_system.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <cstring>
#include <type_traits>

namespace {

// This library's build (see the driver's side in SetupDialogPlugin.cpp).
constexpr const char* kBuild = VYKDRV32_DIALOG_BUILD;
// Whether a driver of this build asked (the driver checks before it hands over its model).
std::atomic<bool> g_driverOfThisBuild{false};

int notShown(const char* why, char* reason, std::size_t reasonBytes)
{
    if (reason && reasonBytes > 0) {
        std::strncpy(reason, why, reasonBytes - 1);
        reason[reasonBytes - 1] = '\0';
    }
    return driver::core::kSetupDialogNotShown;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char*
VYKDRV32_SetupDialogBuild(const char* driverBuild)
{
    static_assert(
        std::is_same_v<decltype(&VYKDRV32_SetupDialogBuild), driver::core::SetupDialogBuildCheck>);
    if (driverBuild && std::strcmp(driverBuild, kBuild) == 0)
        g_driverOfThisBuild = true;
    return kBuild;
}

extern "C" __attribute__((visibility("default"))) int
VYKDRV32_RunSetupDialog(driver::core::SetupDialogModel* model, char* reason,
                        std::size_t reasonBytes)
{
    static_assert(
        std::is_same_v<decltype(&VYKDRV32_RunSetupDialog), driver::core::SetupDialogEntry>);
    try {
        if (!model)
            return PWIN_IDCANCEL;
        // A driver of another build (or one that does not check) may lay its model out
        // otherwise: it is not touched.
        if (!g_driverOfThisBuild)
            return notShown("the driver is not of the dialog library's build", reason, reasonBytes);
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
