#include "driver/core/SetupDialogPlugin.h"

#include "platform/win/System.h"

#include <dlfcn.h>
#include <limits.h>
#include <memory>
#include <unistd.h>

namespace driver::core {
namespace {

struct LibraryCloser
{
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

std::string lastLoaderError()
{
    const char* error = dlerror();
    return error ? error : "unknown error";
}

// Whether Qt's widget library is in the process already (it is not loaded by asking).
bool qtWidgetsLoaded()
{
    const LibraryHandle widgets(dlopen(kQtWidgetsLibrary, RTLD_LAZY | RTLD_NOLOAD));
    return widgets != nullptr;
}

// The folder of the file that holds the driver's code: the shared library for its clients,
// the program itself where the code is linked in.
std::string driverFolder()
{
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<const void*>(&showSetupDialogOnThisThread), &info) != 0 &&
        info.dli_fname)
        file = info.dli_fname;
    // The main program may be named as it was started; its real file is known to the system.
    if (file.find('/') == std::string::npos) {
        char path[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
            return ".";
        file.assign(path, static_cast<std::size_t>(length));
    }
    const std::size_t slash = file.rfind('/');
    return slash == 0 ? "/" : file.substr(0, slash);
}

SetupDialogAnswer notShown(std::string why)
{
    return {platform::win::IDCANCEL, false, std::move(why)};
}

// The dialog of the dialog library, for a process with Qt's widgets and no hook.
SetupDialogAnswer showThroughDialogLibrary(SetupDialogModel& model)
{
    if (!qtWidgetsLoaded())
        return notShown("this process runs no Qt GUI application");
    const std::string path = driverFolder() + "/" + kSetupDialogLibraryFile;
    // Kept mapped once loaded: Qt may hold on to what the dialog registered with it (styles,
    // fonts) after the dialog has gone.
    const LibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!library)
        return notShown("its library could not be loaded (" + lastLoaderError() + ")");
    const auto entry =
        reinterpret_cast<SetupDialogEntry>(dlsym(library.get(), kSetupDialogEntryName));
    if (!entry)
        return notShown("its library " + path + " has no entry " + kSetupDialogEntryName);
    char reason[256] = {};
    const int answer = entry(&model, reason, sizeof reason);
    if (answer == kSetupDialogNotShown)
        return notShown(reason[0] != '\0' ? reason : "the dialog library could not show it");
    return {
        answer == platform::win::IDOK ? platform::win::IDOK : platform::win::IDCANCEL, true, {}};
}

} // namespace

SetupDialogAnswer showSetupDialogOnThisThread(SetupDialogModel& model)
{
    // Nobody at the screen answers on this thread (an outside client's call into the program
    // runs here): answered as cancelled, and the caller hears why.
    if (platform::win::IsUnattended()) {
        platform::win::NoteUnattended(
            platform::win::UnattendedNotShownText("The dialog \"Configure Hardware\""));
        return notShown("nobody at the screen answers it");
    }
    switch (platform::win::DialogHookState("Setup")) {
    case PWIN_DIALOG_HOOK_THIS_THREAD:
        return {static_cast<int>(platform::win::DialogBoxParam("Setup", &model)), true, {}};
    case PWIN_DIALOG_HOOK_OTHER_THREAD:
        return notShown("it was asked for off the thread that installed it");
    default:
        return showThroughDialogLibrary(model);
    }
}

} // namespace driver::core
