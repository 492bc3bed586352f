/*
 * Lets scripts open and save graph settings through a dispatch table that adds these two methods
 * to the shared window members. Each call runs against the graph view through onView, with false
 * as its fallback result. When the view refuses, a failure report saying graph windows keep no
 * settings files is added before FALSE is returned.
 */
#include "app/automation/I_GraphSettings.h"

#include "app/windows/HarluneGraphView.h"
#include "platform/automation/FailureReports.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGraphView;

const DispatchTable& I_GraphSettings::table()
{
    // A function-local static, so the table is built once on first use and shared after that; C++
    // makes this initialization thread-safe.
    static const DispatchTable t = [] {
        using C = I_GraphSettings;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("OpenGraphSettings", &C::OpenGraphSettings, {"Filename"});
        b.method("SaveGraphSettings", &C::SaveGraphSettings, {"Filename"});
        return b.table();
    }();
    return t;
}

// A graph window keeps no settings files: nothing is read or written, FALSE, and the caller is
// told why.
bool I_GraphSettings::OpenGraphSettings(const std::string& Filename)
{
    return onView(false, [&](View& v) {
        if (v.OpenGraphSettings(Filename))
            return true;
        platform::automation::FailureReports::add("Nothing was read from " + Filename +
                                                  ": graph windows keep no settings files.");
        return false;
    });
}

// Follows the same flow as OpenGraphSettings, but the report names the write that did not happen.
bool I_GraphSettings::SaveGraphSettings(const std::string& Filename)
{
    return onView(false, [&](View& v) {
        if (v.SaveGraphSettings(Filename))
            return true;
        platform::automation::FailureReports::add("Nothing was written to " + Filename +
                                                  ": graph windows keep no settings files.");
        return false;
    });
}
