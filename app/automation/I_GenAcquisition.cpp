#include "app/automation/I_GenAcquisition.h"

#include "app/automation/AutomationFrame.h"
#include "app/shell/MainFrame.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"

#include <algorithm>
#include <vector>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;

I_GenAcquisition::I_GenAcquisition()
    : AutomationObject(platform::automation::findClassByName("I_GenAcquisition"))
{}

const DispatchTable& I_GenAcquisition::table()
{
    static const DispatchTable t = [] {
        using C = I_GenAcquisition;
        DispatchBinder<C> b;
        b.method("HaltAcquisition", &C::HaltAcquisition)
            .method("StartAcquisition", &C::StartAcquisition)
            .method("GetAcquisitionHalted", &C::GetAcquisitionHalted)
            .method("GetNextAcquisition", &C::GetNextAcquisition)
            .method("GetAcquisitionForWindow", &C::GetAcquisitionForWindow, {"windowname"});
        return b.table();
    }();
    return t;
}

namespace {

bool anySpectrumWindow(AutomationFrame& frame)
{
    const std::vector<uint32_t> children = frame.childWindows();
    return std::any_of(children.begin(), children.end(), [&](uint32_t child) {
        return frame.childKind(child) == AutomationFrame::ChildKind::Spectrum;
    });
}

} // namespace

bool I_GenAcquisition::HaltAcquisition()
{
    commitPendingEditBeforeCommand();
    AutomationFrame& frame = requireAutomationFrame();
    // Without a spectrum window there is nothing to halt: a halt left behind would keep the
    // next window opened from ever scanning, unsaid.
    if (!anySpectrumWindow(frame))
        return platform::automation::FailureReports::refuse(
            "Acquisition was not halted: no spectrum window is open.");
    std::string refusal;
    if (!frame.core().SetAcquisitionSuspended(2, &refusal))
        return platform::automation::FailureReports::refuse(refusal);
    return true;
}

bool I_GenAcquisition::StartAcquisition()
{
    commitPendingEditBeforeCommand();
    AutomationFrame& frame = requireAutomationFrame();
    // Without a spectrum window nothing can scan: nothing changes, and the call says why.
    if (!anySpectrumWindow(frame)) {
        platform::automation::FailureReports::add(
            "Acquisition was not started: no spectrum window is open.");
        return false;
    }
    frame.core().SetAcquisitionSuspended(0);
    return true;
}

int32_t I_GenAcquisition::GetAcquisitionHalted()
{
    return requireAutomationFrame().core().GetAcquisitionSuspended();
}

bool I_GenAcquisition::GetNextAcquisition()
{
    commitPendingEditBeforeCommand();
    AutomationFrame& frame = requireAutomationFrame();
    // Without a spectrum window no scan can start: nothing changes, and the call says why
    // rather than claiming a scan.
    if (!anySpectrumWindow(frame)) {
        platform::automation::FailureReports::add(
            "No scan was started: no spectrum window is open.");
        return false;
    }
    std::string refusal;
    if (!frame.core().SuspendAndStartNextScan(&refusal))
        return platform::automation::FailureReports::refuse(refusal);
    return true;
}

bool I_GenAcquisition::GetAcquisitionForWindow(const std::string& windowname)
{
    commitPendingEditBeforeCommand();
    std::string refusal;
    if (requireAutomationFrame().core().StartScanForWindow(windowname, &refusal))
        return true;
    // An outside client is told why no scan comes.
    platform::automation::FailureReports::add(refusal);
    return false;
}
