/*
 * Lets scripts read and set which settings files a spectrum window uses by default, and whether
 * display and time-acquisition settings are saved automatically. File names live on the target
 * view. The two autosave flags live in the main frame preferences, reached through onPreferences
 * and withPreferences rather than a window. Each path setter passes the name through fitsPath
 * first, and a name that fails keeps the old one in place.
 */
#include "app/automation/I_SpecConfigurationFilesSettings.h"

#include "platform/automation/FailureReports.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;
using Prefs = MainFramePreferences;

const DispatchTable& I_SpecConfigurationFilesSettings::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecConfigurationFilesSettings;
        DispatchBinder<C> b;
        // Each property pairs a getter and a setter under the name clients use; the window members
        // are added after them.
        b.property("DefaultDisplaySettingsFile", &C::GetDefaultDisplaySettingsFile,
                   &C::SetDefaultDisplaySettingsFile)
            .property("AutosaveDisplaySettings", &C::GetAutosaveDisplaySettings,
                      &C::SetAutosaveDisplaySettings)
            .property("DefaultSpectrometerSettingsFile", &C::GetDefaultSpectrometerSettingsFile,
                      &C::SetDefaultSpectrometerSettingsFile)
            .property("DefaultTimeAcqSettingsFile", &C::GetDefaultTimeAcqSettingsFile,
                      &C::SetDefaultTimeAcqSettingsFile)
            .property("AutosaveTimeAcqSettings", &C::GetAutosaveTimeAcqSettings,
                      &C::SetAutosaveTimeAcqSettings);
        addWindowMembers(b);
        return b.table();
    }();
    return t;
}

std::string I_SpecConfigurationFilesSettings::GetDefaultDisplaySettingsFile()
{
    // An empty string is the fallback when the lambda does not run.
    return onView(std::string(), [](View& v) { return v.displaySettingsFile(); });
}

void I_SpecConfigurationFilesSettings::SetDefaultDisplaySettingsFile(const std::string& path)
{
    withView([&](View& v) {
        // A path that fails fitsPath is dropped, and the window keeps its current display settings
        // file.
        if (fitsPath(path))
            v.setDisplaySettingsFile(path);
    });
}

bool I_SpecConfigurationFilesSettings::GetAutosaveDisplaySettings()
{
    // The preference is stored as an integer, and any non-zero value reads as true.
    return onPreferences(false, [](Prefs& p) { return p.AlwaysSaveDisplaySettings != 0; });
}

void I_SpecConfigurationFilesSettings::SetAutosaveDisplaySettings(bool value)
{
    withPreferences([&](Prefs& p) { p.AlwaysSaveDisplaySettings = value ? 1 : 0; });
}

std::string I_SpecConfigurationFilesSettings::GetDefaultSpectrometerSettingsFile()
{
    return onView(std::string(), [](View& v) { return v.configurationFile(); });
}

void I_SpecConfigurationFilesSettings::SetDefaultSpectrometerSettingsFile(const std::string& path)
{
    withView([&](View& v) {
        // No name chooses no configuration: the window keeps the one it has, rather than
        // starting the next time without any.
        if (path.empty()) {
            // The report names the file that stays in use, so the client can see the call had no
            // effect.
            platform::automation::FailureReports::add(
                "No spectrometer configuration file was named: the default stays " +
                v.configurationFile() + ".");
            return;
        }
        if (fitsPath(path))
            v.setConfigurationFile(path);
    });
}

std::string I_SpecConfigurationFilesSettings::GetDefaultTimeAcqSettingsFile()
{
    return onView(std::string(), [](View& v) { return v.timeAcquisitionFile(); });
}

void I_SpecConfigurationFilesSettings::SetDefaultTimeAcqSettingsFile(const std::string& path)
{
    withView([&](View& v) {
        // Unlike the spectrometer file, an empty name is not singled out here; whether it is
        // stored is left to fitsPath.
        if (fitsPath(path))
            v.setTimeAcquisitionFile(path);
    });
}

bool I_SpecConfigurationFilesSettings::GetAutosaveTimeAcqSettings()
{
    return onPreferences(false, [](Prefs& p) { return p.AlwaysSaveTimeParameters != 0; });
}

void I_SpecConfigurationFilesSettings::SetAutosaveTimeAcqSettings(bool value)
{
    // A boolean is stored as 1 or 0 in the preference field.
    withPreferences([&](Prefs& p) { p.AlwaysSaveTimeParameters = value ? 1 : 0; });
}
