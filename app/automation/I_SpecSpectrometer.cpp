#include "app/automation/I_SpecSpectrometer.h"

#include "app/automation/FileNameCheck.h"
#include "app/res/ResourceIds.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "platform/automation/FailureReports.h"
#include "platform/win/System.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;
using namespace app::res;

namespace {

// A configuration file that can be read: a regular file that opens. An outside client is told
// why a file was not taken.
bool spectrometerReadable(const std::string& path)
{
    const std::string refusal = app::spectrum::settingsFileRefusal(
        path, app::spectrum::SettingsFileKind::SpectrometerConfiguration);
    if (refusal.empty())
        return true;
    platform::automation::FailureReports::add(refusal);
    return false;
}

} // namespace

const DispatchTable& I_SpecSpectrometer::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecSpectrometer;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("ShowConfigurationDialog", &C::ShowConfigurationDialog)
            .method("SaveConfigurationAs", &C::SaveConfigurationAs, {"file", "makecurrent"})
            .method("OpenConfiguration", &C::OpenConfiguration, {"file", "makecurrent"})
            .method("ShowSaveConfigurationDialog", &C::ShowSaveConfigurationDialog)
            .method("ShowOpenConfigurationDialog", &C::ShowOpenConfigurationDialog)
            .method("LockConfiguration", &C::LockConfiguration)
            .method("GetNumberOfPixels", &C::GetNumberOfPixels);
        return b.table();
    }();
    return t;
}

void I_SpecSpectrometer::ShowConfigurationDialog()
{
    withView([](View& v) { v.OnCommand(ID_CONFIGURE_SPECTROMETER); });
}

bool I_SpecSpectrometer::SaveConfigurationAs(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](View& v) {
        // A client that asked for the save is told why it failed, as the menu's box tells it.
        if (int error = 0; !v.SaveSpectrometerConfiguration(file, &error)) {
            platform::automation::FailureReports::add(app::spectrum::saveFailureText(
                app::spectrum::SavedFile::SpectrometerConfiguration, file, error));
            return false;
        }
        if (makeCurrent)
            v.setConfigurationFile(file);
        return true;
    });
}

bool I_SpecSpectrometer::OpenConfiguration(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](View& v) {
        // A missing file, or one of another kind, would load every default and push it to
        // the driver.
        if (!spectrometerReadable(file))
            return false;
        // A question nobody at the screen could answer (Configure Hardware for a configuration
        // never set up, during an outside client's call): the hardware is not what the file
        // asks for, so the call fails with that reason, the window keeps the configuration it
        // had and the file does not become the default, which would ask again at every start.
        if (setUpUnanswerable(v, file))
            return false;
        const unsigned long unanswered = platform::win::UnattendedNotes();
        v.OpenSpectrometerConfiguration(file);
        if (platform::win::UnattendedNotes() != unanswered)
            return false;
        if (makeCurrent)
            v.setConfigurationFile(file);
        return true;
    });
}

void I_SpecSpectrometer::ShowSaveConfigurationDialog()
{
    withView([](View& v) { v.OnCommand(ID_SAVE_CONFIGURATION_AS); });
}

void I_SpecSpectrometer::ShowOpenConfigurationDialog()
{
    withView([](View& v) { v.OnCommand(ID_OPEN_CONFIGURATION); });
}

void I_SpecSpectrometer::LockConfiguration()
{
    withView([](View& v) {
        v.configuration().ApplyToDriver();
        v.setCoefficientsLoaded(false);
    });
}

int16_t I_SpecSpectrometer::GetNumberOfPixels()
{
    return onView(int16_t{0},
                  [](View& v) { return static_cast<int16_t>(v.configuration().GetPixelCount()); });
}
