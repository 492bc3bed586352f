/*
 * Lets a script start and stop timers on the main frame by small ids. Each id is checked against
 * kFirstId..kLastId and then moved onto the frame's own timer numbers by adding
 * CMainFrame::kFirstScriptTimer. An id out of range, or a negative period, is turned down through
 * FailureReports::refuse with a message naming the allowed range or the period, and the call
 * returns refuse's answer. Otherwise the frame sets or kills the timer and the call returns true.
 */
#include "app/automation/I_GenTimers.h"

#include "app/automation/AutomationFrame.h"
#include "app/shell/MainFrame.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"

#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using platform::automation::FailureReports;

namespace {

bool isScriptTimer(int16_t id)
{
    return id >= I_GenTimers::kFirstId && id <= I_GenTimers::kLastId;
}

std::string idRange()
{
    return "a script's timer id is from " + std::to_string(I_GenTimers::kFirstId) + " to " +
           std::to_string(I_GenTimers::kLastId) + ".";
}

unsigned frameTimer(int16_t id)
{
    // Callers check the range first; id 2 becomes kFirstScriptTimer + 2.
    return CMainFrame::kFirstScriptTimer + static_cast<unsigned>(id);
}

} // namespace

I_GenTimers::I_GenTimers() : AutomationObject(platform::automation::findClassByName("I_GenTimers"))
{}

const DispatchTable& I_GenTimers::table()
{
    static const DispatchTable t = [] {
        using C = I_GenTimers;
        DispatchBinder<C> b;
        b.method("SetTimer", &C::SetTimer, {"id", "msec"})
            .method("KillTimer", &C::KillTimer, {"id"});
        return b.table();
    }();
    return t;
}

bool I_GenTimers::SetTimer(int16_t id, int32_t msec)
{
    if (!isScriptTimer(id))
        return FailureReports::refuse("No timer was started: " + idRange());
    if (msec < 0)
        return FailureReports::refuse("No timer was started: the period of " +
                                      std::to_string(msec) + " ms is negative.");
    // The cast to unsigned comes after the negative check, so 250 stays a 250 ms period.
    requireAutomationFrame().setTimer(frameTimer(id), static_cast<unsigned>(msec));
    return true;
}

bool I_GenTimers::KillTimer(int16_t id)
{
    if (!isScriptTimer(id))
        return FailureReports::refuse("No timer was stopped: " + idRange());
    requireAutomationFrame().killTimer(frameTimer(id));
    return true;
}
