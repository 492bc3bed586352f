/*
 * Answers a script's version questions: the driver and program version strings come from the
 * automation frame, and the type library's major and minor numbers come from platform constants,
 * written into the script's by-reference arguments.
 */
#include "app/automation/I_GenVersion.h"

#include "app/automation/AutomationFrame.h"
#include "platform/automation/ClassInfo.h"

using platform::automation::ByRef;
using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;

I_GenVersion::I_GenVersion()
    : AutomationObject(platform::automation::findClassByName("I_GenVersion"))
{}

const DispatchTable& I_GenVersion::table()
{
    static const DispatchTable t = [] {
        using C = I_GenVersion;
        DispatchBinder<C> b;
        b.method("GetDriverVersion", &C::GetDriverVersion)
            .method("GetProgramVersion", &C::GetProgramVersion)
            .arraySize("1")
            .method("GetTypeLibraryVersion", &C::GetTypeLibraryVersion, {"major", "minor"});
        return b.table();
    }();
    return t;
}

std::string I_GenVersion::GetDriverVersion()
{
    return requireAutomationFrame().driverVersion();
}

std::string I_GenVersion::GetProgramVersion()
{
    return requireAutomationFrame().applicationVersion();
}

void I_GenVersion::GetTypeLibraryVersion(ByRef<int16_t> major, ByRef<int16_t> minor)
{
    // take(1) yields a pointer to one element or null; only a non-null pointer gets the constant,
    // narrowed to int16_t, and a missing argument is skipped without a failure.
    if (int16_t* value = major.take(1))
        *value = static_cast<int16_t>(platform::automation::kLibraryMajorVersion);
    if (int16_t* value = minor.take(1))
        *value = static_cast<int16_t>(platform::automation::kLibraryMinorVersion);
}
