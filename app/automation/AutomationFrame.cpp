/*
 * Keeps one process-wide pointer to the main frame's automation interface. setAutomationFrame
 * installs it, and the accessors read it afresh on every call. newWindowMade wraps a
 * window-opening call so that failure reports raised while opening are kept only when no window
 * results.
 */
#include "app/automation/AutomationFrame.h"

#include "platform/automation/FailureReports.h"

#include <stdexcept>
#include <vector>

namespace {

// Null until setAutomationFrame runs, and null again once it is passed null; every function below
// checks it rather than caching it.
AutomationFrame* g_frame = nullptr;

} // namespace

AutomationFrame* automationFrame()
{
    return g_frame;
}

void setAutomationFrame(AutomationFrame* frame)
{
    g_frame = frame;
}

void commitPendingEditBeforeCommand()
{
    if (g_frame)
        g_frame->commitPendingEdit();
}

AutomationFrame& requireAutomationFrame()
{
    if (!g_frame)
        throw std::runtime_error("the main frame's window is gone");
    return *g_frame;
}

bool newWindowMade(const char* kind, const std::function<bool()>& open)
{
    std::vector<std::string> reported;
    bool opened = false;
    {
        // What the opening reports is held back until it is known whether a window came.
        platform::automation::FailureReports opening;
        try {
            opened = open();
        } catch (...) {
            for (const std::string& text : opening.texts())
                platform::automation::FailureReports::add(text);
            // On an exception the held reports are passed on before rethrowing, so the caller's
            // gathering still sees them.
            throw;
        }
        reported = opening.texts();
    }
    // A made window drops the held reports, since they describe only questions asked on the way.
    if (opened)
        return true;
    for (const std::string& text : reported)
        platform::automation::FailureReports::add(text);
    platform::automation::FailureReports::add(
        std::string("No ") + kind +
        " window was made: the script's VerifyMenu refused it or the window did not open.");
    return false;
}
