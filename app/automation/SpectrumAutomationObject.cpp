/*
 * Forwards each window-choosing call to the selector m_selection and answers TRUE when it returns
 * nonzero. Only a failed choice by name goes further: it returns the result of a refusal whose
 * text says why no spectrum window matched and which window the object acts on instead.
 */
#include "app/automation/SpectrumAutomationObject.h"

bool SpectrumAutomationObject::SetWindowByUSBSerialNumber(const std::string& serial)
{
    return m_selection.SetByUSBSerialNumber(serial) != 0;
}

bool SpectrumAutomationObject::SetWindowActive()
{
    return m_selection.GetTargetView() != 0;
}

bool SpectrumAutomationObject::SetWindowBySerialPort(int32_t port)
{
    return m_selection.SetBySerialPort(port) != 0;
}

namespace {

// Why no spectrum window was chosen by the title, and what the object acts on instead.
std::string windowNameRefusal(AutomationFrame* frame, const std::string& title, uint32_t target)
{
    std::string why = "no spectrum window is titled \"" + title + "\"";
    // An empty title replaces the default reason, and no child is searched.
    if (title.empty())
        why = "no window name was given";
    else if (frame != nullptr)
        for (const uint32_t child : frame->childWindows()) {
            const AutomationFrame::ChildKind kind = frame->childKind(child);
            // Spectrum windows and windows with a different title (compared ignoring case) are
            // skipped, so the first other window with the title sets the reason. For example, a
            // graph child titled "Plot" gives "\"Plot\" is a graph window, not a spectrum window".
            if (kind == AutomationFrame::ChildKind::Spectrum ||
                !equalsIgnoringCase(frame->windowTitle(child), title))
                continue;
            const char* what = kind == AutomationFrame::ChildKind::Grid    ? "a grid window"
                               : kind == AutomationFrame::ChildKind::Graph ? "a graph window"
                                                                           : "not a window";
            why = "\"" + title + "\" is " + what + ", not a spectrum window";
            break;
        }
    // A target of 0 means no window is selected.
    if (frame == nullptr || target == 0)
        return why + "; the object has no window to act on";
    return why + "; the object acts on \"" + frame->windowTitle(target) + "\"";
}

} // namespace

bool SpectrumAutomationObject::SetWindowByWindowName(const std::string& title)
{
    if (m_selection.SetByWindowName(title) != 0)
        return true;
    // A client told only FALSE would go on acting on another window without knowing it.
    return platform::automation::FailureReports::refuse(
        windowNameRefusal(automationFrame(), title, m_selection.target()));
}

bool SpectrumAutomationObject::SetWindowByIRQ(int32_t irq)
{
    return m_selection.SetByIRQ(irq) != 0;
}

bool SpectrumAutomationObject::SetWindowByBaseAddress(int32_t address)
{
    return m_selection.SetByBaseAddress(address) != 0;
}
