/*
 * Presents a CHarluneSpectrumView to the dialogs. Each view method passes straight through to the
 * view. The configuration is an adapter built once in the constructor from the view's own
 * configuration. The main frame is the DialogMainFrame the caller supplies, so dialogs reach the
 * frame through that same object.
 */
#include "app/dialogs/SpectrumViewDialogAdapter.h"

#include "app/spectrum/HarluneSpectrumView.h"

namespace app::dialogs {

// The view and the main frame are held by reference and must outlive this adapter; m_configuration
// is built here from view.configuration(), the parameter.
SpectrumViewDialogAdapter::SpectrumViewDialogAdapter(CHarluneSpectrumView& view,
                                                     DialogMainFrame& mainFrame)
    : m_view(view), m_mainFrame(mainFrame), m_configuration(view.configuration())
{}

RegistrationRecord& SpectrumViewDialogAdapter::record()
{
    return m_view.record();
}

int SpectrumViewDialogAdapter::autosaveOnExternalTrigger()
{
    return m_view.autosaveOnExternalTrigger();
}

void SpectrumViewDialogAdapter::setAutosaveOnExternalTrigger(int value)
{
    m_view.setAutosaveOnExternalTrigger(value);
}

int SpectrumViewDialogAdapter::strobeEnable()
{
    return m_view.strobeEnable();
}

void SpectrumViewDialogAdapter::setStrobeEnable(int value)
{
    m_view.setStrobeEnable(value);
}

int SpectrumViewDialogAdapter::mavrinModulation()
{
    return m_view.mavrinModulation();
}

void SpectrumViewDialogAdapter::setMavrinModulation(int value)
{
    m_view.setMavrinModulation(value);
}

int SpectrumViewDialogAdapter::snapshotState()
{
    return m_view.snapshotState();
}

std::string SpectrumViewDialogAdapter::freezeRefusal(const std::string& outcome)
{
    return m_view.freezeRefusal(outcome);
}

void SpectrumViewDialogAdapter::setSnapshotState(int state)
{
    m_view.setSnapshotState(state);
}

void SpectrumViewDialogAdapter::UpdateAcquisitionBar()
{
    m_view.UpdateAcquisitionBar();
}

} // namespace app::dialogs
