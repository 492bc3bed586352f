/*
 * Reads and writes the frame's preferences in the INI store through one list of entries, visit,
 * which is run with either a Reader or a Writer so that both walk the same sections, keys and
 * defaults. The Reader sets each field from the store, falling back to the entry's default, and
 * cuts sound paths to a fixed length. The Writer formats each field as text and writes all of them
 * inside one batch whose result it returns. The read-only entry is loaded but never written back.
 */
#include "app/shell/MainFramePreferences.h"

#include "app/shell/INIFileSupport.h"
#include "app/shell/NumberText.h"

namespace {

constexpr const char* kPreferences = "Preferences";
constexpr const char* kGraphScale = "Preferences\\GraphScale";
constexpr const char* kSound = "Preferences\\Sound";
// The sound keys besides "Warning", in the order of MainFramePreferences::sounds.
constexpr const char* kSoundKeys[8] = {"SaveDark",       "SaveReference",      "SaveData",
                                       "SaveExperiment", "ScopeModeSaturated", "Error",
                                       "StoreDark",      "StoreReference"};
// Longest sound path kept on read: a 300-character path keeps its first 259 characters.
constexpr size_t kSoundPathMax = 259;

// The text is taken by value and shortened in place; text of 259 characters or fewer comes back
// unchanged.
std::string cut(std::string text)
{
    if (text.size() > kSoundPathMax)
        text.resize(kSoundPathMax);
    return text;
}

// Every preference once, with its section, key, default and writer's format. A flag is a
// truth value: read as 1 for any number other than 0, so -1 (TRUE as scripts write it) is on.
template <typename Store, typename Prefs> void visit(Store& store, Prefs& p)
{
    // Fields on s belong to the spectrum part of the preferences, the others to p itself; both
    // parts share the same sections.
    auto& s = p.spectrum;
    store.flag(kPreferences, "FileOverwriteWarning", s.FileOverwriteWarning, 1);
    store.flag(kPreferences, "AlwaysSaveDark", p.AlwaysSaveDark, 0);
    store.flag(kPreferences, "AlwaysSaveReference", p.AlwaysSaveReference, 0);
    store.flag(kPreferences, "AlwaysSaveSample", p.AlwaysSaveSample, 0);
    store.u(kPreferences, "DefaultFileFormat", p.DefaultFileFormat, 1);
    store.flag(kPreferences, "PrintBWOnly", p.PrintBWOnly, 1);
    store.flag(kPreferences, "OverlayClearWarning", p.OverlayClearWarning, 1);
    store.flag(kPreferences, "AlwaysSaveDisplaySettings", p.AlwaysSaveDisplaySettings, 1);
    store.flag(kPreferences, "AlwaysSaveExperiment", p.AlwaysSaveExperiment, 0);
    store.d(kPreferences, "OpenFileWavelengthTolerance", s.OpenFileWavelengthTolerance, 0.05);
    store.flag(kPreferences, "CheckFileConformity", s.CheckFileConformity, 1);
    store.u(kPreferences, "ScopeModeSaturatedWarning", p.ScopeModeSaturatedWarning, 2);
    store.flag(kPreferences, "AcquisitionParameterMismatchWarning",
               s.AcquisitionParameterMismatchWarning, 1);
    store.flag(kPreferences, "NoFileHeaderWarning", s.NoFileHeaderWarning, 1);
    store.flag(kPreferences, "AlwaysSaveTimeParameters", p.AlwaysSaveTimeParameters, 0);
    store.flag(kPreferences, "StoreDarkReference", p.StoreDarkReference, 0);
    store.flag(kPreferences, "SaveFilesForSelected", p.SaveFilesForSelected, 0);
    store.flag(kPreferences, "CopyIncludeHeader", p.CopyIncludeHeader, 1);
    // The Reader loads this like any unsigned value, but the Writer's readOnly does nothing, so a
    // write leaves the stored value as it was.
    store.readOnly(kPreferences, "ManufacturingExtensionsEnabled", p.ManufacturingExtensionsEnabled,
                   0);
    store.flag(kPreferences, "SingleThread", p.SingleThread, 0);
    store.flag(kPreferences, "OpenOverlayAnnotation", p.OpenOverlayAnnotation, 1);
    store.flag(kPreferences, "HelpAlwaysOnTop", p.HelpAlwaysOnTop, 0);
    // The only entry kept in the GraphScale section.
    store.flag(kGraphScale, "RememberGraphScale", p.RememberGraphScale, 0);
    store.u(kPreferences, "CopyToolbarButtonFunction", p.CopyToolbarButtonFunction, 0);
    store.u16(kPreferences, "TransmissionModeLabel", p.TransmissionModeLabel, 0);
    store.flag(kPreferences, "SoundEnabled", s.SoundEnabled, 0);
    // sounds[i] pairs with kSoundKeys[i]: the first six go before "Warning" and indices 6 and 7
    // (StoreDark, StoreReference) after it, so the key order in the section matches the array.
    for (int i = 0; i < 6; ++i)
        store.text(kSound, kSoundKeys[i], p.sounds[i]);
    store.text(kSound, "Warning", s.WarningSound);
    for (int i = 6; i < 8; ++i)
        store.text(kSound, kSoundKeys[i], p.sounds[i]);
    store.flag(kPreferences, "AlwaysExponential", s.AlwaysExponential, 0);
    store.i(kPreferences, "DefaultSavePrecision", s.DefaultSavePrecision, 3);
    store.flag(kPreferences, "TurnOffLightWhenClosingWindow", p.TurnOffLightWhenClosingWindow, 0);
}

struct Reader
{
    CINIFileSupport& store;
    void u(const char* section, const char* key, uint32_t& value, uint32_t def)
    {
        value = store.GetUIntDefault(section, key, def);
    }
    void readOnly(const char* section, const char* key, uint32_t& value, uint32_t def)
    {
        u(section, key, value, def);
    }
    template <typename T> void flag(const char* section, const char* key, T& value, int def)
    {
        // Whatever type T is, the field ends up holding exactly 1 or 0; a non-zero default counts
        // as on.
        value = store.GetBoolDefault(section, key, def != 0) ? 1 : 0;
    }
    void u16(const char* section, const char* key, uint16_t& value, uint16_t def)
    {
        value = store.GetUShortDefault(section, key, def);
    }
    void i(const char* section, const char* key, int& value, int def)
    {
        value = store.GetIntDefault(section, key, def);
    }
    void d(const char* section, const char* key, double& value, double def)
    {
        value = store.GetDoubleDefault(section, key, def);
    }
    void text(const char* section, const char* key, std::string& value)
    {
        // A missing key gives empty text, since sounds have no other default.
        value = cut(store.GetStringDefault(section, key, ""));
    }
};

struct Writer
{
    CINIFileSupport& store;
    void put(const char* section, const char* key, const std::string& text)
    {
        store.WriteString(section, key, text.c_str());
    }
    void u(const char* section, const char* key, const uint32_t& value, uint32_t)
    {
        put(section, key, app::text::formatC("%u", value));
    }
    // Keeps the read-only entry from being written; the stored value stays as it is.
    void readOnly(const char*, const char*, const uint32_t&, uint32_t) {}
    // The overload is picked by the field's type: an unsigned flag writes with %u, an int flag
    // with %d, so a flag read as 1 writes back "1".
    void flag(const char* section, const char* key, const uint32_t& value, int)
    {
        u(section, key, value, 0);
    }
    void flag(const char* section, const char* key, const int& value, int)
    {
        i(section, key, value, 0);
    }
    void u16(const char* section, const char* key, const uint16_t& value, uint16_t)
    {
        // Cast to unsigned so that the argument matches %u.
        put(section, key, app::text::formatC("%u", static_cast<unsigned>(value)));
    }
    void i(const char* section, const char* key, const int& value, int)
    {
        put(section, key, app::text::formatC("%d", value));
    }
    void d(const char* section, const char* key, const double& value, double)
    {
        // Fifteen decimals: the default 0.05 writes as "0.050000000000000".
        put(section, key, app::text::formatC("%.15f", value));
    }
    void text(const char* section, const char* key, const std::string& value)
    {
        put(section, key, value);
    }
};

} // namespace

void MainFramePreferences::read(CINIFileSupport& store)
{
    Reader reader{store};
    visit(reader, *this);
}

bool MainFramePreferences::write(CINIFileSupport& store) const
{
    Writer writer{store};
    // All entries go into one batch; the return value is the batch's result from endBatch.
    store.beginBatch();
    visit(writer, *this);
    return store.endBatch();
}
