#include "driver/core/SetupDialogPlugin.h"

#include "platform/win/System.h"

#include <dlfcn.h>
#include <limits.h>
#include <memory>
#include <stdlib.h>

namespace driver::core {
namespace {

// The build of the driver and of its dialog library, which must be the same: the version and
// what the interface between them is built from (set by the build for this file and the
// dialog library's).
constexpr const char* kSetupDialogBuild = VYKDRV32_DIALOG_BUILD;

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

// The folder of the file that holds the driver's code (the shared library for its clients,
// the program itself where the code is linked in), as a real path; empty when it cannot be
// resolved. The loader names the library as the client named it, which may be relative
// ("./libVYKDRV32.so"); after the client changes its working folder that name leads elsewhere,
// so the name is resolved while the library loads, before any client code runs.
std::string resolveDriverFolder()
{
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<const void*>(&showSetupDialogOnThisThread), &info) != 0 &&
        info.dli_fname)
        file = info.dli_fname;
    // A name without a folder is the main program as it was started (found on the PATH): its
    // real file is known to the system.
    if (file.find('/') == std::string::npos)
        file = "/proc/self/exe";
    char real[PATH_MAX] = {};
    if (!realpath(file.c_str(), real) || real[0] != '/')
        return {};
    file = real;
    const std::size_t slash = file.rfind('/');
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Resolved once, when the library loads (the initialiser of a namespace-scope object runs
// then): only the name is resolved there, nothing is started.
const std::string g_driverFolder = resolveDriverFolder();

SetupDialogAnswer notShown(std::string why)
{
    return {platform::win::IDCANCEL, false, std::move(why)};
}

// Whether the dialog library is of the driver's own build: both sides compare their build
// through a C entry that takes and answers plain strings, before the model (a C++ object with
// virtual functions and std::string results) is handed over. Empty when it is; else why not.
std::string otherBuildReason(void* library, const std::string& path)
{
    const auto check =
        reinterpret_cast<SetupDialogBuildCheck>(dlsym(library, kSetupDialogBuildCheckName));
    if (!check)
        return "its library " + path + " is of another build of the driver: it has no entry " +
               kSetupDialogBuildCheckName;
    const char* theirs = check(kSetupDialogBuild);
    const std::string build = theirs ? theirs : "";
    if (build != kSetupDialogBuild)
        return "its library " + path + " is of another build of the driver (" + build +
               "; this driver is " + kSetupDialogBuild + ")";
    return {};
}

// The dialog of the dialog library, for a process with Qt's widgets and no hook.
SetupDialogAnswer showThroughDialogLibrary(SetupDialogModel& model)
{
    if (!qtWidgetsLoaded())
        return notShown("this process runs no Qt GUI application");
    // Only beside the driver's own file: never in the working folder.
    if (g_driverFolder.empty())
        return notShown("the folder of the driver's own file could not be resolved");
    const std::string path =
        (g_driverFolder == "/" ? "" : g_driverFolder) + "/" + kSetupDialogLibraryFile;
    // Kept mapped once loaded: Qt may hold on to what the dialog registered with it (styles,
    // fonts) after the dialog has gone.
    const LibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!library)
        return notShown("its library could not be loaded (" + lastLoaderError() + ")");
    if (std::string why = otherBuildReason(library.get(), path); !why.empty())
        return notShown(std::move(why));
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
