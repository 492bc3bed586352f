/*
 * Gives a script control over the main frame's child windows: arranging them, reading the active
 * title, and creating, closing and renaming spectrum, grid and graph windows. Close and rename
 * find a window by kind and title through the matching selection class, which answers a window
 * handle or 0, and then act on it through the automation frame. A missing window, an empty or
 * overlong new title, or a failed save is refused through FailureReports with a sentence built by
 * noWindowTitled or inline. Creation goes through newWindowMade with the kind's word and a lambda
 * that asks the frame for the window.
 */
#include "app/automation/I_GenWindows.h"

#include "app/automation/AutomationFrame.h"
#include "app/automation/GraphViewSelection.h"
#include "app/automation/GridViewSelection.h"
#include "app/automation/SpectrumViewSelection.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"
#include "platform/automation/HandlerGuard.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using platform::automation::FailureReports;
using ChildKind = AutomationFrame::ChildKind;

namespace {

constexpr const char* kWindowsSourceName = "I_GenWindows";
// The answer GetActiveWindowTitle gives both when no child is active and when its work fails.
constexpr const char* kNoneFound = "None found";

// The first window of a kind with that title, as the selectors find it; 0 when none.
uint32_t findWindow(ChildKind kind, const std::string& title)
{
    switch (kind) {
    case ChildKind::Spectrum:
        return CSpectrumViewSelection().SetByWindowName(title);
    case ChildKind::Grid:
        return CGridViewSelection().SetByName(title);
    case ChildKind::Graph:
        return CGraphViewSelection().SetByName(title);
    default:
        return 0;
    }
}

const char* kindWord(ChildKind kind)
{
    switch (kind) {
    case ChildKind::Spectrum:
        return "spectrum";
    case ChildKind::Grid:
        return "grid";
    case ChildKind::Graph:
        return "graph";
    default:
        return "";
    }
}

std::string noWindowTitled(ChildKind kind, const std::string& title)
{
    return std::string("No ") + kindWord(kind) + " window is titled \"" + title + "\".";
}

// Shared by the three Close members, in the order find, save if a spectrum, then destroy; grid and
// graph windows are destroyed with no save step.
bool closeWindow(ChildKind kind, const std::string& title)
{
    AutomationFrame& frame = requireAutomationFrame();
    const uint32_t window = findWindow(kind, title);
    if (window == 0)
        return FailureReports::refuse("Nothing was closed: " + noWindowTitled(kind, title));
    // What the close writes is written first: a write that fails keeps the window, with the
    // data it would have lost.
    if (kind == ChildKind::Spectrum)
        if (const std::string failed = frame.makeCloseSaves(window); !failed.empty())
            return FailureReports::refuse("Nothing was closed: " + failed);
    // Reached only with a nonzero window whose saves, if any, all succeeded; makeCloseSaves
    // answers an empty string on success and the failure text otherwise.
    frame.destroyFrame(window);
    return true;
}

// The new title is checked before the search, so a bad title is refused even when no window has
// the old one; a title of 0 bytes or of kMaxTitle + 1 bytes changes nothing.
bool renameWindow(ChildKind kind, const std::string& oldname, const std::string& newname)
{
    AutomationFrame& frame = requireAutomationFrame();
    if (newname.empty())
        return FailureReports::refuse("Nothing was renamed: the new title is empty.");
    // size() counts bytes, matching the unit the message gives.
    if (newname.size() > I_GenWindows::kMaxTitle)
        return FailureReports::refuse("Nothing was renamed: the new title is longer than " +
                                      std::to_string(I_GenWindows::kMaxTitle) + " bytes.");
    // When several windows of the kind share oldname, only the first one findWindow answers is
    // renamed.
    const uint32_t window = findWindow(kind, oldname);
    if (window == 0)
        return FailureReports::refuse("Nothing was renamed: " + noWindowTitled(kind, oldname));
    frame.setFrameTitle(window, newname);
    return true;
}

} // namespace

I_GenWindows::I_GenWindows()
    : AutomationObject(platform::automation::findClassByName("I_GenWindows"))
{}

const DispatchTable& I_GenWindows::table()
{
    static const DispatchTable t = [] {
        using C = I_GenWindows;
        DispatchBinder<C> b;
        b.method("Cascade", &C::Cascade)
            .method("TileVertically", &C::TileVertically)
            .method("TileHorizontally", &C::TileHorizontally)
            .method("GetActiveWindowTitle", &C::GetActiveWindowTitle)
            .method("CloseSpectrumWindow", &C::CloseSpectrumWindow, {"windowname"})
            .method("RenameSpectrumWindow", &C::RenameSpectrumWindow, {"oldname", "newname"})
            .method("NewSpectrumWindow", &C::NewSpectrumWindow, {"windowname"})
            .method("NewGridWindow", &C::NewGridWindow, {"cols", "rows", "sheets", "windowname"})
            .method("NewGraphWindow", &C::NewGraphWindow, {"numtraces", "numpoints", "windowname"})
            .method("CloseGraphWindow", &C::CloseGraphWindow, {"windowname"})
            .method("CloseGridWindow", &C::CloseGridWindow, {"windowname"})
            .method("RenameGridWindow", &C::RenameGridWindow, {"oldname", "newname"})
            .method("RenameGraphWindow", &C::RenameGraphWindow, {"oldname", "newname"});
        return b.table();
    }();
    return t;
}

void I_GenWindows::Cascade()
{
    requireAutomationFrame().cascadeEnabledChildren();
}

void I_GenWindows::TileVertically()
{
    // tileChildren(false) is the vertical tiling and true the horizontal, as the two members bind
    // them.
    requireAutomationFrame().tileChildren(false);
}

void I_GenWindows::TileHorizontally()
{
    requireAutomationFrame().tileChildren(true);
}

std::string I_GenWindows::GetActiveWindowTitle()
{
    // A failure answers "None found" rather than the empty neutral text.
    return platform::automation::runGuarded(kWindowsSourceName, std::string(kNoneFound), [] {
        // runGuarded runs this under the source name I_GenWindows and returns kNoneFound in place
        // of the lambda's result when the work fails.
        AutomationFrame& frame = requireAutomationFrame();
        const uint32_t active = frame.activeChildFrame();
        // A zero handle means no active child; a nonzero one that is no longer a window is treated
        // the same, so a stale handle never has its title read.
        if (active == 0 || !frame.isWindow(active))
            return std::string(kNoneFound);
        return frame.windowTitle(active);
    });
}

bool I_GenWindows::CloseSpectrumWindow(const std::string& windowname)
{
    return closeWindow(ChildKind::Spectrum, windowname);
}

bool I_GenWindows::RenameSpectrumWindow(const std::string& oldname, const std::string& newname)
{
    return renameWindow(ChildKind::Spectrum, oldname, newname);
}

bool I_GenWindows::NewSpectrumWindow(const std::string& windowname)
{
    // The frame is fetched before newWindowMade so the lambda can capture it by reference;
    // newWindowMade receives the kind word and the lambda that makes the window.
    AutomationFrame& frame = requireAutomationFrame();
    return newWindowMade("spectrum", [&] { return frame.newSpectrumWindow(windowname); });
}

bool I_GenWindows::NewGridWindow(int32_t cols, int32_t rows, int32_t sheets,
                                 const std::string& windowname)
{
    AutomationFrame& frame = requireAutomationFrame();
    // cols, rows and sheets go to the frame unchecked here, so any limit on them is the frame's.
    return newWindowMade("grid",
                         [&] { return frame.newGridWindow(cols, rows, sheets, windowname); });
}

bool I_GenWindows::NewGraphWindow(int32_t numtraces, int32_t numpoints,
                                  const std::string& windowname)
{
    AutomationFrame& frame = requireAutomationFrame();
    return newWindowMade("graph",
                         [&] { return frame.newGraphWindow(numtraces, numpoints, windowname); });
}

bool I_GenWindows::CloseGraphWindow(const std::string& windowname)
{
    return closeWindow(ChildKind::Graph, windowname);
}

bool I_GenWindows::CloseGridWindow(const std::string& windowname)
{
    return closeWindow(ChildKind::Grid, windowname);
}

bool I_GenWindows::RenameGridWindow(const std::string& oldname, const std::string& newname)
{
    return renameWindow(ChildKind::Grid, oldname, newname);
}

bool I_GenWindows::RenameGraphWindow(const std::string& oldname, const std::string& newname)
{
    return renameWindow(ChildKind::Graph, oldname, newname);
}
