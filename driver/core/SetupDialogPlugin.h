#pragma once

#include "driver/core/SetupDialogModel.h"

#include <cstddef>
#include <string>

namespace driver::core {

// The library's own "Configure Hardware" dialog for a client that runs a Qt GUI and installed
// no dialog hook of its own: a small Qt library built from driver/ui and kept beside the
// driver library. The driver core does not link Qt; it loads that library only into a process
// that has Qt's widget library loaded already, so a client without Qt never gets Qt.

// The dialog library's file name, looked for in the folder of the driver's own file (its real
// path, resolved when the driver loads), never in the working folder.
inline constexpr const char* kSetupDialogLibraryFile = "libVYKDRV32_ui.so";
// Its one entry point (C linkage), of type SetupDialogEntry.
inline constexpr const char* kSetupDialogEntryName = "VYKDRV32_RunSetupDialog";
// Its build check (C linkage), of type SetupDialogBuildCheck, called before the entry.
inline constexpr const char* kSetupDialogBuildCheckName = "VYKDRV32_SetupDialogBuild";
// Qt's widget library, by its shared-object name: present in every process with a QApplication.
inline constexpr const char* kQtWidgetsLibrary = "libQt6Widgets.so.6";
// The entry's answer when it could not show the dialog (besides IDOK and IDCANCEL).
inline constexpr int kSetupDialogNotShown = -1;

// Runs the dialog over the model, modally on the calling thread, when that thread is the
// thread of the process's QApplication; answers IDOK or IDCANCEL. Otherwise it answers
// kSetupDialogNotShown and writes why (a phrase, cut to `reasonBytes` with its terminator)
// to `reason`. Never throws.
using SetupDialogEntry = int (*)(SetupDialogModel* model, char* reason, std::size_t reasonBytes);

// Hands the dialog library the driver's build and answers the library's own (a string it
// keeps). Only plain C strings cross here: the library runs its dialog only for a driver of
// its own build, and the driver hands the model only to a library of its own build, since the
// model is a C++ object whose layout and virtual functions both sides must share.
using SetupDialogBuildCheck = const char* (*)(const char* driverBuild);

// The answer of the set-up dialog, and why nobody could show it when that was the case.
struct SetupDialogAnswer
{
    int answer = 0; // IDOK or IDCANCEL
    bool shown = true;
    std::string whyNotShown;
};

// Shows "Configure Hardware" on the calling thread: through the platform's "Setup" hook when
// one is installed (the program's dialog comes first), else through the dialog library when
// the calling thread runs the process's Qt GUI. Anything else answers IDCANCEL, not shown.
SetupDialogAnswer showSetupDialogOnThisThread(SetupDialogModel& model);

} // namespace driver::core
