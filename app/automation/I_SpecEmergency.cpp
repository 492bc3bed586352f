/*
 * Gives scripts three emergency commands: a reset of the target window, a global reset and a
 * kickstart. Each first commits any pending edit, then runs inside onView. As a result, the two
 * global commands run only when a target window is found, even though they act through the
 * automation frame's core and not the view.
 */
#include "app/automation/I_SpecEmergency.h"

#include "app/automation/AutomationFrame.h"
#include "app/shell/MainFrame.h"
#include "app/spectrum/HarluneSpectrumView.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;

const DispatchTable& I_SpecEmergency::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecEmergency;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("Reset", &C::Reset)
            .method("GlobalReset", &C::GlobalReset)
            .method("Kickstart", &C::Kickstart);
        return b.table();
    }();
    return t;
}

void I_SpecEmergency::Reset()
{
    commitPendingEditBeforeCommand();
    onView(false, [](View& v) {
        v.OnEmergencyReset();
        return true;
    });
}

void I_SpecEmergency::GlobalReset()
{
    commitPendingEditBeforeCommand();
    // The view is not used; onView only gates the call on a target window being present.
    onView(false, [](View&) {
        requireAutomationFrame().core().OnGlobalEmergencyReset();
        return true;
    });
}

void I_SpecEmergency::Kickstart()
{
    commitPendingEditBeforeCommand();
    onView(false, [](View&) {
        requireAutomationFrame().core().OnKickStart();
        return true;
    });
}
