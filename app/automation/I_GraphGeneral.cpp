/*
 * Binds a script's general graph members to the selected graph view: the global repaint switch,
 * repainting, point and trace counts, clipboard copy, saving as a bitmap, print preview and
 * setting up the graph. Each member runs as a lambda through onView; members with nothing to
 * answer still return true from their lambda. PrintGraph alone skips the view and only records why
 * nothing was printed.
 */
#include "app/automation/I_GraphGeneral.h"

#include "app/spectrum/SpectrumDataFile.h"
#include "app/windows/HarluneGraphView.h"
#include "platform/automation/FailureReports.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGraphView;

const DispatchTable& I_GraphGeneral::table()
{
    static const DispatchTable t = [] {
        using C = I_GraphGeneral;
        DispatchBinder<C> b;
        b.property("GlobalRepaint", &C::GetGlobalRepaint, &C::SetGlobalRepaint);
        addWindowMembers(b);
        b.method("RepaintNow", &C::RepaintNow);
        b.method("GetNumberOfPoints", &C::GetNumberOfPoints);
        b.method("GetNumberOfTraces", &C::GetNumberOfTraces);
        b.method("CopyToClipboard", &C::CopyToClipboard);
        b.method("SaveAsBitmap", &C::SaveAsBitmap, {"Filename"});
        b.method("PrintPreview", &C::PrintPreview);
        b.method("PrintGraph", &C::PrintGraph);
        b.method("InitGraph", &C::InitGraph, {"numtraces", "numpoints", "name"});
        return b.table();
    }();
    return t;
}

bool I_GraphGeneral::GetGlobalRepaint()
{
    return onView(false, [](View& v) { return v.GetGlobalRepaint(); });
}

void I_GraphGeneral::SetGlobalRepaint(bool value)
{
    onView(false, [&](View& v) { return v.SetGlobalRepaint(value); });
}

void I_GraphGeneral::RepaintNow()
{
    onView(false, [&](View& v) {
        v.RepaintIfEnabled();
        return true;
    });
}

int32_t I_GraphGeneral::GetNumberOfPoints()
{
    return onView(int32_t{0}, [](View& v) { return static_cast<int32_t>(v.points()); });
}

int32_t I_GraphGeneral::GetNumberOfTraces()
{
    return onView(int32_t{0}, [](View& v) { return static_cast<int32_t>(v.traces()); });
}

bool I_GraphGeneral::CopyToClipboard()
{
    return onView(false, [](View& v) { return v.CopyToClipboard(); });
}

bool I_GraphGeneral::SaveAsBitmap(const std::string& Filename)
{
    return onView(false, [&](View& v) {
        // fitsPath is checked first, so a name it turns down never reaches the view.
        if (!fitsPath(Filename))
            return false;
        if (v.SaveAsBitmap(Filename))
            return true;
        // An outside client is told why, as far as the folder and the disk tell.
        platform::automation::FailureReports::add("The file " + Filename +
                                                  " could not be written.\n" +
                                                  app::spectrum::fileWriteFailure(Filename, 0));
        return false;
    });
}

void I_GraphGeneral::PrintPreview()
{
    onView(false, [&](View& v) {
        v.PrintPreview();
        return true;
    });
}

// Nothing is printed (the window's File commands print): FALSE, and the caller is told why.
bool I_GraphGeneral::PrintGraph()
{
    platform::automation::FailureReports::add(
        "Nothing was printed: a graph window prints from its File menu.");
    return false;
}

bool I_GraphGeneral::InitGraph(int32_t numtraces, int32_t numpoints, const std::string& name)
{
    return onView(false, [&](View& v) {
        // The title is set only after InitGraph succeeds, only for a non-empty name and only when
        // a frame exists; m_selection.target() names the window whose title changes, and an empty
        // name keeps the current title.
        if (!v.InitGraph(numtraces, numpoints))
            return false;
        // The window's title is the graph document's.
        if (!name.empty())
            if (AutomationFrame* frame = automationFrame())
                frame->setFrameTitle(m_selection.target(), name);
        return true;
    });
}
