// The spectrum view's file commands: saving and opening the stored, sample and processed
// spectra and the experiment, the autoincrementing file names and the autosave after an
// externally triggered scan, the file-acquisition check of opened files, and opening and
// saving the window's spectrometer configuration.
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/AtomicFile.h"
#include "app/spectrum/FileAcquisitionCheck.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/ProcessingSetupFromConfiguration.h"
#include "app/spectrum/RemovableDrive.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/chart/Xrt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <utility>

using namespace platform::chart;
using namespace app::spectrum;
using namespace app::res;

namespace {

// Date and time of a data file's header, month first, on a 24-hour clock. The data files of an
// experiment use a longer format with the weekday and month names instead.
constexpr const char* kSaveDateFormat = "%m-%d-%Y, %H:%M:%S";
// Filter rows are description|pattern pairs. The SPC row follows each command's own row, which
// makes it the dialog's second filter, and that is the index saveBaseName turns into the SPC
// format.
constexpr const char* kSpcFilter = "Grams/32 SPC Files (*.spc)|*.spc|";
// The double bar ends the filter list, so this row is always the last.
constexpr const char* kAllFilesFilter = "All Files (*.*)|*.*||";
// Both experiment dialogs use these rows; only the save's default extension differs.
constexpr const char* kExperimentFilters =
    "Experiment Files (*.experiment)|*.experiment|All Files (*.*)|*.*||";
// Both configuration dialogs use these rows with the default extension "spec".
constexpr const char* kConfigurationFilters =
    "Spectrometer Configurations (*.spec)|*.spec|All Files (*.*)|*.*||";
// The file-header marker the reader sets for a file without header.
constexpr int32_t kHeaderlessMarker = 999;

// Name of a save at an autoincrement index: the base, a dot, then the index zero-padded to eight
// digits. For example, base "Run" and index 42 give "Run.00000042". A larger index takes more
// digits, and the 32-byte buffer holds any int.
std::string autoIncrementName(const std::string& base, int index)
{
    char text[32];
    // A negative index keeps its minus sign within the eight places, so -5 gives ".-0000005".
    std::snprintf(text, sizeof text, ".%08d", index);
    return base + text;
}

// The channel part of every data file name: channel 0 is ".Master" and any other is ".Slave" with
// its number, so "Run" and channel 3 give "Run.Slave3". The saves, experimentFiles and the
// experiment open all build names through this, so their names agree.
std::string channelBase(const std::string& base, int channel)
{
    return channel == 0 ? base + ".Master" : base + ".Slave" + std::to_string(channel);
}

// Name of a processed file from its mode. Scope and any mode not listed get ".Scope", and Custom
// puts the custom extension after a dot. processedFileMode reads these words back from a name.
std::string processedFileName(const std::string& channelBaseName, ProcessingMode mode,
                              const std::string& customExtension)
{
    switch (mode) {
    case Absorbance:
        return channelBaseName + ".Absorbance";
    case Transmission:
        return channelBaseName + ".Transmission";
    case RelativeIrradiance:
        return channelBaseName + ".Irradiance";
    case Custom:
        return channelBaseName + "." + customExtension;
    case SpecularReflection:
        return channelBaseName + ".Reflection";
    default:
        return channelBaseName + ".Scope";
    }
}

// Filter list of both processed dialogs: one row that matches every processed word in lower case
// plus the current custom extension, then the SPC and All Files rows. This keeps SPC as the second
// row, as in the other dialogs.
std::string processedFilters(const std::string& customExtension)
{
    return "Processed Spectra|*.scope;*.absorbance;*.transmission;*.irradiance;*.reflection;*." +
           customExtension + "|" + kSpcFilter + kAllFilesFilter;
}

// Compares byte by byte without regard to case. The four-iterator std::equal is false for texts of
// different length. The cast to unsigned char keeps tolower defined for bytes above 127.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The mode a processed file was saved in, told by the word its name ends with (the save
// names it "<base>.Master.Transmission", an SPC file with ".spc" after that); none for a name
// without such a word (a table from elsewhere).
std::optional<ProcessingMode> processedFileMode(const std::string& path,
                                                const std::string& customExtension)
{
    // Only the file name is examined, so a folder whose name ends like a mode word cannot decide
    // the mode.
    std::string name = std::filesystem::path(path).filename().string();
    // The name must be strictly longer than the word, so a name that is only ".scope" is not taken
    // as a Scope file.
    const auto endsWithIgnoringCase = [&](const std::string& end) {
        return name.size() > end.size() &&
               equalsIgnoringCase(name.substr(name.size() - end.size()), end);
    };
    // For example, "Run.Master.Transmission.spc" loses ".spc" here and then matches
    // ".transmission" below.
    if (endsWithIgnoringCase(".spc"))
        name.resize(name.size() - 4);
    // These words are checked before the custom extension. A custom extension equal to one of them
    // therefore yields the fixed mode, not Custom.
    const std::pair<const char*, ProcessingMode> words[] = {
        {".scope", Scope},
        {".absorbance", Absorbance},
        {".transmission", Transmission},
        {".irradiance", RelativeIrradiance},
        {".reflection", SpecularReflection},
    };
    for (const auto& [word, mode] : words)
        if (endsWithIgnoringCase(word))
            return mode;
    // Without the emptiness guard, an empty extension would make the word a bare "." and match any
    // name that ends in a dot.
    if (!customExtension.empty() && endsWithIgnoringCase("." + customExtension))
        return Custom;
    return std::nullopt;
}

// The leading integer of a text, as atoi reads it, but saturating instead of wrapping.
long long viewFilesLeadingInteger(const std::string& text)
{
    // Only spaces and tabs are skipped. A plus sign is stepped over because from_chars accepts a
    // leading minus but not a plus.
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    long long value = 0;
    // from_chars stops at the first non-digit, so "12abc" gives 12. Text with no leading digits
    // fails and gives 0, as atoi would.
    const auto result = std::from_chars(p, end, value);
    // An out-of-range number saturates according to its sign: twenty nines give LLONG_MAX, and the
    // same with a minus give LLONG_MIN.
    if (result.ec == std::errc::result_out_of_range)
        return p < end && *p == '-' ? LLONG_MIN : LLONG_MAX;
    return result.ec == std::errc() ? value : 0;
}

// A value of a settings file clamped into the range of the field that takes it.
long long readClamped(CINIFileSupport& store, const char* section, const char* key,
                      long long defaultValue, long long low, long long high)
{
    // A missing key and an empty value both read as empty text and take the default.
    const std::string text = store.GetStringDefault(section, key, "");
    const long long value = text.empty() ? defaultValue : viewFilesLeadingInteger(text);
    // The default is clamped too. For example, an "Integration Time" of "0" with the range
    // 1..65535 becomes 1, and "70000" becomes 65535.
    return std::clamp(value, low, high);
}

template <typename T> T viewFilesClampTo(long long value)
{
    // The clamp happens in long long before the cast, so the cast cannot wrap: 70000 into uint16_t
    // gives 65535, and -3 gives 0. Every T this file uses fits in long long.
    return static_cast<T>(
        std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

std::string localTimeText(const char* format)
{
    // localtime_r fills the caller's struct, so no shared static buffer of the C library is
    // touched.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Day and month names in English, whatever the process locale.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, format);
    return out.str();
}

// The name under which writeExperiment stores a mode. Custom and any mode not listed give an empty
// name, and then no "View Mode" key is written.
std::string modeName(ProcessingMode mode)
{
    switch (mode) {
    case Scope:
        return "Scope Mode";
    case Absorbance:
        return "Absorbance Mode";
    case Transmission:
        return "Transmission Mode";
    case RelativeIrradiance:
        return "Irradiance Mode";
    case SpecularReflection:
        return "Specular Reflection Mode";
    default:
        return {};
    }
}

// Inverse of modeName. An unknown or missing name gives Scope, so an experiment saved in Custom
// mode reads back as Scope.
ProcessingMode modeOfName(const std::string& name)
{
    if (name == "Transmission Mode")
        return Transmission;
    if (name == "Absorbance Mode")
        return Absorbance;
    if (name == "Irradiance Mode")
        return RelativeIrradiance;
    if (name == "Specular Reflection Mode")
        return SpecularReflection;
    return Scope;
}

// The four spectra served by the save and open tables. The kind picks the arrays, stored flags,
// header source and sound each command uses.
enum class SpectrumKind
{
    Dark,
    SampleDark,
    Reference,
    Sample,
};

} // namespace

// Name for the header's user field: the effective user's account name first, then the login name,
// and otherwise empty.
std::string SpectrumViewFrame::userName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    if (const char* name = getlogin(); name != nullptr)
        return name;
    return {};
}

bool SpectrumViewFrame::isOnRemovableDrive(const std::string& path)
{
    return app::spectrum::isOnRemovableDrive(path);
}

// Folder of the running program, read from the /proc/self/exe link. If the link cannot be read,
// "." is returned. saveBaseName puts the default dark and reference base here.
std::string SpectrumViewFrame::applicationPath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // parent_path drops the program's own file name and keeps its folder.
    return error ? std::string(".") : program.parent_path().string();
}

// One row of the save table: the spectrum it saves, the menu check run first, the dialog's title,
// filter row and default extension, and the word each written file name ends with.
struct CHarluneSpectrumView::SaveMember
{
    SpectrumKind kind;
    // Passed to verify(); a false answer ends the command before any dialog.
    int menuVerify;
    const char* title;
    // The member's own filter row.
    const char* ownFilter;
    // Default extension of the dialog, without a dot.
    const char* extension;
    // Appended after the channel part, as in "Run.Master.Dark".
    const char* fileWord;
};

// One row of the open table. offersSpc decides whether the SPC filter row is offered and whether
// the SPC default format can apply.
struct CHarluneSpectrumView::OpenMember
{
    SpectrumKind kind;
    int menuVerify;
    const char* title;
    const char* ownFilter;
    const char* extension;
    bool offersSpc;
};

namespace {

// Declared here so the lookup is known before its table is defined further down.
const CHarluneSpectrumView::SaveMember* saveMember(SpectrumKind kind);

} // namespace

// ---------------------------------------------------------------------------------------
// Commands and their states

bool CHarluneSpectrumView::fileCommand(unsigned id)
{
    // Routes a menu command to its handler. True means the command belongs to this file; false
    // leaves it to other handlers. The processed save and the processed open each answer to two
    // ids.
    switch (id) {
    case ID_SAVE_DARK:
        OnSaveDark();
        return true;
    case ID_SAVE_SAMPLE_DARK:
        OnSaveSampleDark();
        return true;
    case ID_SAVE_REFERENCE:
        OnSaveReference();
        return true;
    case ID_SAVE_SAMPLE:
        OnSaveSample();
        return true;
    case ID_SAVE_PROCESSED:
    case ID_FILE_SAVE_DATA:
        OnSaveProcessed();
        return true;
    case ID_SAVE_EXPERIMENT:
        OnSaveExperiment();
        return true;
    case ID_OPEN_DARK:
        OnOpenDark();
        return true;
    case ID_OPEN_SAMPLE_DARK:
        OnOpenSampleDark();
        return true;
    case ID_OPEN_REFERENCE:
        OnOpenReference();
        return true;
    case ID_OPEN_SAMPLE:
        OnOpenSample();
        return true;
    case ID_OPEN_PROCESSED:
    case ID_FILE_OPEN_DATA:
        OnOpenProcessed();
        return true;
    case ID_OPEN_EXPERIMENT:
        OnOpenExperiment();
        return true;
    case ID_AUTOINCREMENT_ENABLED:
        OnAutoincrementEnabled();
        return true;
    case ID_AUTOINCREMENT_SHOW_NAME:
        OnAutoincrementShowName();
        return true;
    case ID_AUTOINCREMENT_CONFIGURE:
        OnConfigureAutoincrement();
        return true;
    case ID_OPEN_CONFIGURATION:
        OnOpenSpectrometerConfiguration();
        return true;
    case ID_SAVE_CONFIGURATION_AS:
        OnSaveSpectrometerConfiguration();
        return true;
    default:
        return false;
    }
}

// Dark and reference saves need a stored spectrum on at least one channel. The sample dark save
// also needs time normalization at 1. The two autoincrement toggles report 1 or 0 as the third
// value, the other listed commands report -1, and unlisted ids get the default state.
CHarluneSpectrumView::CommandState CHarluneSpectrumView::fileCommandState(unsigned id) const
{
    const ChannelSpectra& spectra = m_document.spectra();
    // A channel counts when its stored flag is nonzero.
    const auto any = [](const ChannelFlags& flags) {
        return std::any_of(flags.begin(), flags.end(), [](uint32_t f) { return f != 0; });
    };
    switch (id) {
    case ID_SAVE_DARK:
        return {true, any(spectra.darkStored), -1};
    case ID_SAVE_REFERENCE:
        return {true, any(spectra.referenceStored), -1};
    case ID_SAVE_SAMPLE_DARK:
        return {true, m_timeNormalization == 1 && any(spectra.sampleDarkStored), -1};
    case ID_AUTOINCREMENT_ENABLED:
        return {true, true, m_autoIncrementEnabled == 1 ? 1 : 0};
    case ID_AUTOINCREMENT_SHOW_NAME:
        return {true, true, m_showNextName == 1 ? 1 : 0};
    case ID_SAVE_SAMPLE:
    case ID_SAVE_PROCESSED:
    case ID_FILE_SAVE_DATA:
    case ID_SAVE_EXPERIMENT:
    case ID_OPEN_DARK:
    case ID_OPEN_REFERENCE:
    case ID_OPEN_SAMPLE:
    case ID_OPEN_PROCESSED:
    case ID_FILE_OPEN_DATA:
    case ID_OPEN_EXPERIMENT:
    case ID_AUTOINCREMENT_CONFIGURE:
    case ID_OPEN_CONFIGURATION:
    case ID_SAVE_CONFIGURATION_AS:
        return {true, true, -1};
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// Shared steps of the saves

SpectrumFileHeader CHarluneSpectrumView::fileHeader(const char* dateFormat)
{
    // Header for the current acquisition. The integration time is the microsecond value when the
    // microsecond flag is 1 and the plain value otherwise, the same rule noteTakenNow and the
    // acquisition check use.
    CSpectrometerConfiguration& c = *m_configuration;
    SpectrumFileHeader header;
    header.version = m_configurationHost.applicationVersion();
    header.date = localTimeText(dateFormat);
    header.user = m_frame.userName();
    header.serialNumber = c.GetSerialNumber();
    header.spectrometerType = c.SpectrometerTypeName();
    header.adcType = c.AdcTypeName();
    header.integrationTime =
        m_record.microsecondFlag == 1 ? m_record.microsecondIntegrationTime : m_record.integration;
    header.microsecondFlag = m_record.microsecondFlag;
    header.averages = m_record.scansToAverage;
    header.boxcar = m_record.boxcarHalfWidth;
    header.flashDelay = m_record.flashDelay;
    header.correctDark = m_record.correctForDark;
    header.timeNormalized = m_timeNormalization;
    header.temperature = m_lastTemperature;
    // At least one point and at most the array size, whatever count the configuration reports.
    header.numberOfPoints = std::clamp(static_cast<int>(c.GetPixelCount()), 1, kSpectrumPoints);
    header.graphTitle = GetGraphTitle();
    // This fills channel 0's reference fields. Callers that write another channel call
    // setHeaderChannel again.
    setHeaderChannel(header, 0);
    return header;
}

// The same header, with the reference fields of the given channel.
SpectrumFileHeader CHarluneSpectrumView::dataFileHeader(int channel)
{
    SpectrumFileHeader header = fileHeader(kSaveDateFormat);
    setHeaderChannel(header, channel);
    return header;
}

// Returns the header with the acquisition settings under which a stored dark, sample dark or
// reference was taken, so a file saved later describes that spectrum rather than the current
// settings. Date, user, flash delay and the other fields stay current. An out-of-range channel, or
// a record with nothing known, returns the header as it was passed.
SpectrumFileHeader CHarluneSpectrumView::storedHeader(SpectrumFileHeader header, StoredKind kind,
                                                      int channel) const
{
    if (channel < 0 || channel >= kSpectrumChannels)
        return header;
    const TakenWith& taken =
        m_document.spectra().takenWith[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
    if (!taken.known)
        return header;
    header.integrationTime = taken.integrationTime;
    header.microsecondFlag = taken.microsecondFlag;
    header.averages = taken.averages;
    header.boxcar = taken.boxcar;
    header.correctDark = taken.correctDark;
    header.temperature = taken.temperature;
    return header;
}

// Records the current acquisition settings as those of a spectrum stored on the channel now. An
// out-of-range channel records nothing.
void CHarluneSpectrumView::noteTakenNow(StoredKind kind, int channel)
{
    if (channel < 0 || channel >= kSpectrumChannels)
        return;
    TakenWith& taken =
        m_document.spectra().takenWith[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
    taken.known = true;
    taken.microsecondFlag = m_record.microsecondFlag;
    taken.integrationTime =
        m_record.microsecondFlag == 1 ? m_record.microsecondIntegrationTime : m_record.integration;
    taken.averages = m_record.scansToAverage;
    taken.boxcar = m_record.boxcarHalfWidth;
    taken.correctDark = m_record.correctForDark;
    taken.temperature = m_lastTemperature;
}

// Records the settings a file's header gives for a spectrum read from it. The old record is
// cleared first, so a spectrum from a file without parameters has nothing known, and storedHeader
// then leaves later headers current.
void CHarluneSpectrumView::noteTakenFrom(StoredKind kind, int channel,
                                         const SpectrumFileHeader& header)
{
    if (channel < 0 || channel >= kSpectrumChannels)
        return;
    TakenWith& taken =
        m_document.spectra().takenWith[static_cast<size_t>(kind)][static_cast<size_t>(channel)];
    // A file without header, or an SPC file, says nothing of how its spectrum was taken.
    taken = {};
    if (!header.carriesAcquisitionParameters)
        return;
    taken.known = true;
    taken.integrationTime = header.integrationTime;
    taken.microsecondFlag = header.microsecondFlag;
    taken.averages = header.averages;
    taken.boxcar = header.boxcar;
    taken.correctDark = header.correctDark;
    taken.temperature = header.temperature;
}

// For example, ("Run", 0, "Dark") gives "Run.Master.Dark".
std::string CHarluneSpectrumView::channelFileName(const std::string& base, int channel,
                                                  const std::string& word)
{
    return channelBase(base, channel) + "." + word;
}

// The channel's processed file name under the current mode and custom extension.
std::string CHarluneSpectrumView::processedChannelFileName(const std::string& base,
                                                           int channel) const
{
    return processedFileName(channelBase(base, channel), m_processingMode, m_customExtension);
}

// The channel-dependent header fields: the channel's number, its reference type and reference
// channel from the configuration, and a marker taken from the configuration's
// display-limited-range value.
void CHarluneSpectrumView::setHeaderChannel(SpectrumFileHeader& header, int channel)
{
    header.channel = channel;
    header.referenceType = m_configuration->GetReferenceType(channel);
    header.referenceChannel = static_cast<int32_t>(m_configuration->GetReferenceChannel(channel));
    header.marker = static_cast<int32_t>(m_configuration->GetDisplayLimitedRange());
}

// Moves to the next index after a save and recomputes the next name the title can show.
void CHarluneSpectrumView::advanceAutoIncrement()
{
    // The index saturates: an experiment may have set it to the largest value.
    if (m_autoIncrementIndex < INT_MAX)
        ++m_autoIncrementIndex;
    // For example, index 7 becomes 8, and the next name becomes the base followed by ".00000008".
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
}

void CHarluneSpectrumView::stripNextNameTitle()
{
    // The title is cut first, at a character boundary, so it never exceeds 255 bytes.
    std::string title = cutAtCharacterBoundary(m_window.frameTitle(), 255);
    // Keeps everything before the first bar; a title without a bar is kept whole. For example,
    // "Run.experiment | Next ..." becomes "Run.experiment" once the trailing blank is removed.
    title = title.substr(0, title.find('|'));
    while (!title.empty() && (title.back() == ' ' || title.back() == '\t'))
        title.pop_back();
    m_window.setFrameTitle(title);
}

// Base name of a save, chosen in this order. During a default save it is the program folder's
// "Morvel". With autoincrement on, it is the current name, and then the index advances: index 7
// saves under ".00000007" and shows ".00000008" as next. Otherwise it is the dialog's choice. No
// value means the dialog was cancelled, and the caller writes nothing.
std::optional<std::string>
CHarluneSpectrumView::saveBaseName(const SpectrumFileDialogRequest& dialog, bool morvelDefault,
                                   int& format)
{
    if (morvelDefault)
        return m_frame.applicationPath() + "/Morvel";
    if (m_autoIncrementEnabled != 0) {
        const std::string base = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
        advanceAutoIncrement();
        return base;
    }
    // Only this third path asks the user; the first two never show a dialog.
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return std::nullopt;
    // The second filter row is SPC. Any other row leaves the format as the caller passed it.
    if (chosen->filterIndex == 2)
        format = kSpcXy;
    // Within the file name only: a dotted folder stays whole.
    return cutBeforeFirstDotInName(chosen->paths.front());
}

// The channels a save writes. Without the preference to choose, they are every channel whose
// condition is nonzero. With it, a dialog shows the record's enabled channels and the last ticks.
std::optional<std::vector<int>>
CHarluneSpectrumView::channelsToSave(const std::array<int, 8>& condition, bool requireConfigured)
{
    std::vector<int> channels;
    // A value of 0 means no channel dialog.
    if (m_frame.viewPreferences().SaveFilesForSelected == 0) {
        for (int k = 0; k < kSpectrumChannels; ++k)
            if (condition[k] != 0)
                channels.push_back(k);
        return channels;
    }
    std::array<int16_t, 8> enables{};
    std::copy(std::begin(m_record.channelEnables), std::end(m_record.channelEnables),
              enables.begin());
    // Cancelling the dialog yields no value, and the caller then writes no file.
    const auto ticked = m_window.selectChannels(enables, m_selectedChannels);
    if (!ticked)
        return std::nullopt;
    // The ticks are kept to preset the next dialog.
    m_selectedChannels = *ticked;
    // A channel must be enabled in the record and ticked. requireConfigured also requires the
    // configuration to enable it, which the processed save asks for.
    for (int k = 0; k < kSpectrumChannels; ++k)
        if (m_record.channelEnables[k] != 0 && (*ticked)[k] != 0 &&
            (!requireConfigured || m_configuration->GetChannelEnabled(k) == 1))
            channels.push_back(k);
    return channels;
}

// ---------------------------------------------------------------------------------------
// The save family

namespace {

// Table behind the four save commands. saveMember finds a row by kind, so the row order does not
// matter. Each of the four kinds has a row, which the dereferences in OnSaveDark and its siblings
// depend on.
const CHarluneSpectrumView::SaveMember kSaveMembers[] = {
    {SpectrumKind::Dark, mvSpecFileSaveDark, "Save Dark Spectra", "Dark Spectra (*.dark)|*.dark|",
     "dark", "Dark"},
    {SpectrumKind::SampleDark, mvSpecFileSaveSampleDark, "Save Sample Dark Spectra",
     "Sample Dark Spectra (*.sampledark)|*.sampledark|", "sampledark", "SampleDark"},
    {SpectrumKind::Reference, mvSpecFileSaveReference, "Save Reference Spectra",
     "Reference Spectra (*.reference)|*.reference|", "reference", "Reference"},
    {SpectrumKind::Sample, mvSpecFileSaveSample, "Save Sample Spectra",
     "Sample Spectra (*.sample)|*.sample|", "sample", "Sample"},
};

// A linear search that returns nullptr for a kind without a row.
const CHarluneSpectrumView::SaveMember* saveMember(SpectrumKind kind)
{
    for (const auto& member : kSaveMembers)
        if (member.kind == kind)
            return &member;
    return nullptr;
}

} // namespace

// Each save command passes its own table row to saveSpectra.
void CHarluneSpectrumView::OnSaveDark()
{
    saveSpectra(*saveMember(SpectrumKind::Dark));
}

void CHarluneSpectrumView::OnSaveSampleDark()
{
    saveSpectra(*saveMember(SpectrumKind::SampleDark));
}

void CHarluneSpectrumView::OnSaveReference()
{
    saveSpectra(*saveMember(SpectrumKind::Reference));
}

void CHarluneSpectrumView::OnSaveSample()
{
    saveSpectra(*saveMember(SpectrumKind::Sample));
}

// Shared save of a stored or sample spectrum. It runs the menu check, sets up the dialog from the
// row and the default format, and takes the base name. It then writes one file per chosen channel,
// plays the sound and updates the next-name title.
void CHarluneSpectrumView::saveSpectra(const SaveMember& member)
{
    if (!verify(member.menuVerify))
        return;
    const SpectrumViewPreferences& prefs = m_frame.viewPreferences();
    // An SPC default format preselects the SPC row, which is the dialog's second.
    const bool spcDefault = prefs.DefaultFileFormat == kSpcXy;
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = member.title;
    dialog.filters = std::string(member.ownFilter) + kSpcFilter + kAllFilesFilter;
    dialog.filterIndex = spcDefault ? 2 : 1;
    // A sample dark is never offered "spc" as its default extension, even when SPC is the default
    // format.
    dialog.defaultExtension =
        spcDefault && member.kind != SpectrumKind::SampleDark ? "spc" : member.extension;
    int format = prefs.DefaultFileFormat;
    // m_savingDefault is set only by saveDefaultSpectrum. Even then, only a dark or reference save
    // uses the fixed default base instead of asking.
    const bool defaultFile = m_savingDefault == 1 && (member.kind == SpectrumKind::Dark ||
                                                      member.kind == SpectrumKind::Reference);
    // format may turn into SPC here when the user picks the SPC row.
    const auto base = saveBaseName(dialog, defaultFile, format);
    if (!base)
        return;

    // The wait cursor begins only after the base is known, so a cancel needs no matching end.
    m_window.beginWaitCursor();
    SpectrumFileHeader header = fileHeader(kSaveDateFormat);
    ChannelSpectra& spectra = m_document.spectra();
    // The dark array is used unless the kind chooses another one below.
    const ChannelArrays* values = &spectra.dark;
    std::array<int, 8> condition{};
    // condition marks each channel that has a stored spectrum of this kind. For a sample, it marks
    // every channel the record enables.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        switch (member.kind) {
        case SpectrumKind::Dark:
            condition[k] = spectra.darkStored[k] != 0;
            break;
        case SpectrumKind::SampleDark:
            condition[k] = spectra.sampleDarkStored[k] != 0;
            values = &spectra.sampleDark;
            break;
        case SpectrumKind::Reference:
            condition[k] = spectra.referenceStored[k] != 0;
            values = &spectra.reference;
            break;
        case SpectrumKind::Sample:
            condition[k] = m_record.channelEnables[k] != 0;
            values = &spectra.sample;
            break;
        }
    }
    // Only a default save under the configuration family "Morvel" records the names it writes.
    const bool morvel = defaultFile && m_frame.activeConfigurationFamily() == "Morvel";
    // A cancelled channel dialog writes nothing, but the sound and title steps below still run.
    if (const auto channels = channelsToSave(condition, false)) {
        for (const int k : *channels) {
            setHeaderChannel(header, k);
            const std::string name = channelBase(*base, k) + "." + member.fileWord;
            // Stored spectra carry the settings they were taken with, through storedHeader. A
            // sample takes the current header.
            const SpectrumFileHeader written = member.kind == SpectrumKind::Dark
                                                   ? storedHeader(header, StoredKind::Dark, k)
                                               : member.kind == SpectrumKind::SampleDark
                                                   ? storedHeader(header, StoredKind::SampleDark, k)
                                               : member.kind == SpectrumKind::Reference
                                                   ? storedHeader(header, StoredKind::Reference, k)
                                                   : header;
            // The channel's own wavelengths go with its values, in the format the dialog or the
            // default chose.
            m_document.WriteDataFile(name, written, format, spectra.wavelengths[k].data(),
                                     (*values)[k].data());
            // The frame keeps the last default dark and reference names, which openDefaultSpectra
            // reads back.
            if (morvel && member.kind == SpectrumKind::Dark)
                m_frame.SetLastDarkFilename(name);
            else if (morvel && member.kind == SpectrumKind::Reference)
                m_frame.SetLastReferenceFilename(name);
        }
    }
    // Reference and sample saves each have their own sound; dark and sample dark share the dark
    // sound.
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(member.kind == SpectrumKind::Reference ? prefs.SaveReferenceSound
                                : member.kind == SpectrumKind::Sample  ? prefs.SaveDataSound
                                                                       : prefs.SaveDarkSound);
    updateNextNameTitle();
    m_window.endWaitCursor();
}

// Runs the dark or reference save as a default save. The flag is cleared again on return and on
// any exception, so it is 1 only while that save runs.
void CHarluneSpectrumView::saveDefaultSpectrum(bool reference)
{
    m_savingDefault = 1;
    try {
        if (reference)
            OnSaveReference();
        else
            OnSaveDark();
    } catch (...) {
        m_savingDefault = 0;
        throw;
    }
    m_savingDefault = 0;
}

// Reads back the last default reference, then the last dark, that the frame remembers. Each goes
// into the channel its header names, and the window processes and plots after each one.
void CHarluneSpectrumView::openDefaultSpectra()
{
    ChannelSpectra& spectra = m_document.spectra();
    // A pixel count outside 0..kSpectrumPoints is clamped, so the copies below stay inside the
    // arrays.
    const int pixels =
        std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 0, kSpectrumPoints);
    // Heap arrays, reused for both files and zeroed before each read.
    auto wavelengths = std::make_unique<SpectrumArray>();
    auto values = std::make_unique<SpectrumArray>();
    for (const bool reference : {true, false}) {
        // No default saved yet: nothing to read, nothing to report.
        const std::string name =
            reference ? m_frame.lastReferenceFilename() : m_frame.lastDarkFilename();
        // An empty remembered name means no default of that kind was saved.
        if (name.empty())
            continue;
        wavelengths->fill(0.0);
        values->fill(0.0);
        SpectrumFileHeader header;
        // A file the reader refuses, or one the acquisition check rejects, is passed over without
        // changing the channel.
        if (m_document.ReadDataFile(name, header, *wavelengths, *values) != 0 ||
            CheckFileAcquisitionParameters(header, *wavelengths, name) != 0)
            continue;
        // The file's own header decides its channel; an out-of-range channel is skipped.
        const int ch = header.channel;
        if (ch < 0 || ch >= kSpectrumChannels)
            continue;
        if (reference) {
            std::copy_n(values->begin(), pixels, spectra.reference[ch].begin());
            spectra.referenceStored[ch] = 1;
            noteTakenFrom(StoredKind::Reference, ch, header);
        } else {
            std::copy_n(values->begin(), pixels, spectra.dark[ch].begin());
            spectra.darkStored[ch] = 1;
            noteTakenFrom(StoredKind::Dark, ch, header);
            // m_darkStored is 1 only while every channel the configuration enables has a stored
            // dark. For example, channels 0 and 1 enabled with a dark stored only on 0 give 0.
            bool all = true;
            for (int k = 0; k < kSpectrumChannels; ++k)
                if (m_configuration->GetChannelEnabled(k) == 1 && spectra.darkStored[k] == 0)
                    all = false;
            m_darkStored = all ? 1 : 0;
        }
        ProcessSpectra();
        PlotSpectra();
    }
}

// Processed save: the dialog or autoincrement base, then saveProcessedChannel for each chosen
// configured channel with one shared header, then the sound and title.
void CHarluneSpectrumView::OnSaveProcessed()
{
    if (!verify(mvSpecFileSaveProcessed))
        return;
    const SpectrumViewPreferences& prefs = m_frame.viewPreferences();
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = "Save Processed Spectra";
    dialog.filters = processedFilters(m_customExtension);
    dialog.filterIndex = prefs.DefaultFileFormat == kSpcXy ? 2 : 1;
    dialog.defaultExtension = "scope";
    int format = prefs.DefaultFileFormat;
    const auto base = saveBaseName(dialog, false, format);
    if (!base)
        return;

    m_window.beginWaitCursor();
    SpectrumFileHeader header = fileHeader(kSaveDateFormat);
    // Only channels the configuration enables qualify. channelsToSave is also told to require this
    // under its dialog.
    std::array<int, 8> configured{};
    for (int k = 0; k < kSpectrumChannels; ++k)
        configured[k] = m_configuration->GetChannelEnabled(k) == 1 ? 1 : 0;
    if (const auto channels = channelsToSave(configured, true))
        for (const int k : *channels)
            saveProcessedChannel(*base, k, header, format);
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(prefs.SaveDataSound);
    updateNextNameTitle();
    m_window.endWaitCursor();
}

// Writes one channel's processed file, its annotations and whichever companion files the
// preferences ask for, all under the channel's base. header belongs to the caller and keeps this
// channel's fields afterwards.
void CHarluneSpectrumView::saveProcessedChannel(const std::string& base, int k,
                                                SpectrumFileHeader& header, int format)
{
    const SpectrumViewPreferences& prefs = m_frame.viewPreferences();
    ChannelSpectra& spectra = m_document.spectra();
    setHeaderChannel(header, k);
    const double* wavelengths = spectra.wavelengths[k].data();
    const std::string channelName = channelBase(base, k);
    const std::string name = processedFileName(channelName, m_processingMode, m_customExtension);
    // The processed values are saved as the window holds them, under the current header.
    m_document.WriteDataFile(name, header, format, wavelengths, spectra.processed[k].data());
    // An annotation failure is reported only when WriteAnnotations returns 0 with a nonzero error,
    // and it is reported under the processed name plus ".anno".
    if (int error = 0; WriteAnnotations(name, &error) == 0 && error != 0)
        m_document.reportWriteFailure(name + ".anno", error);
    // Companion files share the processed file's base, so "Run.Master.Dark" sits beside
    // "Run.Master.Scope". The sample dark is written with the dark only under time normalization.
    if (prefs.AlwaysSaveDark == 1 && spectra.darkStored[k] != 0) {
        m_document.WriteDataFile(channelName + ".Dark", storedHeader(header, StoredKind::Dark, k),
                                 format, wavelengths, spectra.dark[k].data());
        if (m_timeNormalization == 1)
            m_document.WriteDataFile(channelName + ".SampleDark",
                                     storedHeader(header, StoredKind::SampleDark, k), format,
                                     wavelengths, spectra.sampleDark[k].data());
    }
    if (prefs.AlwaysSaveReference == 1 && spectra.referenceStored[k] != 0)
        m_document.WriteDataFile(channelName + ".Reference",
                                 storedHeader(header, StoredKind::Reference, k), format,
                                 wavelengths, spectra.reference[k].data());
    // The sample file carries the current header; nothing in the taken-with records describes a
    // sample.
    if (prefs.AlwaysSaveSample == 1)
        m_document.WriteDataFile(channelName + ".Sample", header, format, wavelengths,
                                 spectra.sample[k].data());
    // A declined question about the experiment's data files has said enough.
    if (prefs.AlwaysSaveExperiment == 1) {
        int error = 0;
        std::string failed;
        // Only kDataFileFailed is reported. The failed file's name is shown when known, and the
        // base otherwise.
        if (writeExperiment(base, &error, &failed) == kDataFileFailed)
            m_document.reportWriteFailure(failed.empty() ? base : failed, error);
    }
}

// Processed save of every configured channel in the default format. It shows no dialog, no channel
// choice and no sound, and does not update the title.
void CHarluneSpectrumView::saveFullSpectra(const std::string& base)
{
    SpectrumFileHeader header = fileHeader(kSaveDateFormat);
    const int format = m_frame.viewPreferences().DefaultFileFormat;
    for (int k = 0; k < kSpectrumChannels; ++k)
        if (m_configuration->GetChannelEnabled(k) == 1)
            saveProcessedChannel(base, k, header, format);
}

// Goes through the full command, so the menu check, the autoincrement base or dialog, the channel
// choice and the sound all apply.
void CHarluneSpectrumView::autosaveProcessedSpectra()
{
    OnSaveProcessed();
}

// Experiment save: picks the name, refuses a name that one of its own data files would take, asks
// one overwrite question for all its files, then writes with that question marked as already
// asked.
void CHarluneSpectrumView::OnSaveExperiment()
{
    if (!verify(mvSpecFileSaveExperiment))
        return;
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = "Save Experiment File";
    dialog.filters = kExperimentFilters;
    dialog.defaultExtension = "exp";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    const std::string& path = chosen->paths.front();
    // The dialog completes a bare name with its three-letter default extension.
    const std::string name = fileExtension(path) == "exp" ? path + "eriment" : path;
    int error = 0;
    std::string failed;
    // A name that one of its own data files takes is refused before anything is asked.
    const std::vector<std::string> files = experimentFiles(name);
    // repeatedFile gives the index of a path that appears twice. The experiment's own name is the
    // first entry, so a data file that would take it is caught here.
    if (const std::optional<size_t> repeated = app::spectrum::repeatedFile(files)) {
        m_window.showMessageBox(
            experimentSaveFailureText(name, files[*repeated], app::spectrum::kWrittenTwiceError),
            "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // One question names every file of the experiment that would be replaced: Yes replaces
    // them all without asking again, No writes none, so no experiment is left half replaced.
    if (m_document.ConfirmOverwrite(files) != 1)
        return;
    // Asked tells writeExperiment not to ask about the data files again. Any nonzero result shows
    // the failed file and its error.
    if (writeExperiment(name, &error, &failed, ExperimentQuestion::Asked) != 0) {
        m_window.showMessageBox(experimentSaveFailureText(name, failed, error), "Harlune Error",
                                SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // The window takes the name, and the list of files it owns, only after a successful write.
    m_experimentFile = name;
    noteExperimentOwnFiles(files);
    if (m_frame.preferences().SoundEnabled == 1)
        m_window.playSoundAsync(m_frame.viewPreferences().SaveExperimentSound);
}

// ---------------------------------------------------------------------------------------
// The open family

namespace {

// Table behind the four open commands. OnOpenDark and its siblings index it by position, so the
// order Dark, SampleDark, Reference, Sample must stay. Sample dark files get no SPC row.
const CHarluneSpectrumView::OpenMember kOpenMembers[] = {
    {SpectrumKind::Dark, mvSpecFileOpenDark, "Open Dark Spectra", "Dark Spectra (*.dark)|*.dark|",
     "dark", true},
    {SpectrumKind::SampleDark, mvSpecFileOpenSampleDark, "Open Dark Spectra",
     "Sample Dark Spectra (*.sampledark)|*.sampledark|", "sampledark", false},
    {SpectrumKind::Reference, mvSpecFileOpenReference, "Open Reference Spectra",
     "Reference Spectra (*.reference)|*.reference|", "reference", true},
    {SpectrumKind::Sample, mvSpecFileOpenSample, "Open Sample Spectra",
     "Sample Spectra (*.sample)|*.sample|", "sample", true},
};

} // namespace

void CHarluneSpectrumView::OnOpenDark()
{
    openSpectra(kOpenMembers[0]);
}

void CHarluneSpectrumView::OnOpenSampleDark()
{
    openSpectra(kOpenMembers[1]);
}

void CHarluneSpectrumView::OnOpenReference()
{
    openSpectra(kOpenMembers[2]);
}

void CHarluneSpectrumView::OnOpenSample()
{
    openSpectra(kOpenMembers[3]);
}

// Opens stored or sample spectra from one or more files. Each accepted file fills the channel its
// header names.
void CHarluneSpectrumView::openSpectra(const OpenMember& member)
{
    if (!verify(member.menuVerify))
        return;
    // Because the SPC default depends on offersSpc, filter index 2 here always points at the SPC
    // row.
    const bool spcDefault =
        member.offersSpc && m_frame.viewPreferences().DefaultFileFormat == kSpcXy;
    // Showing a sample file freezes the window: not under its running time acquisition, which
    // samples from the scans the window shows. Asked again once the dialog is answered, since
    // the run may have started meanwhile.
    const auto freezeRefusedNow = [&] {
        return member.kind == SpectrumKind::Sample && freezeRefused(kShowingAFileFreezes, true);
    };
    if (freezeRefusedNow())
        return;
    SpectrumFileDialogRequest dialog;
    dialog.open = true;
    dialog.multiSelect = true;
    dialog.title = member.title;
    dialog.filters =
        std::string(member.ownFilter) + (member.offersSpc ? kSpcFilter : "") + kAllFilesFilter;
    dialog.filterIndex = spcDefault ? 2 : 1;
    dialog.defaultExtension = spcDefault ? "spc" : member.extension;
    // A cancelled dialog returns before the wait cursor begins. A second refusal, from a run that
    // started while the dialog was open, also stops before any file is read.
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || freezeRefusedNow())
        return;

    m_window.beginWaitCursor();
    ChannelSpectra& spectra = m_document.spectra();
    auto wavelengths = std::make_unique<SpectrumArray>();
    auto values = std::make_unique<SpectrumArray>();
    // Copies stop at the configured pixel count, clamped into the arrays.
    const int pixels =
        std::clamp(static_cast<int>(m_configuration->GetPixelCount()), 0, kSpectrumPoints);
    for (const std::string& path : chosen->paths) {
        // Each file starts from zeros, so that a shorter file never hands on the tail of
        // the one before.
        wavelengths->fill(0.0);
        values->fill(0.0);
        SpectrumFileHeader header;
        // A file the reader refused (it has said why) is skipped.
        if (m_document.ReadDataFile(path, header, *wavelengths, *values) != 0)
            continue;
        // A dark read from an SPC file skips the acquisition check. Every other file is compared
        // with the window first, and a rejected file is skipped.
        const bool skipCheck =
            member.kind == SpectrumKind::Dark && equalsIgnoringCase(fileExtension(path), "spc");
        if (!skipCheck && CheckFileAcquisitionParameters(header, *wavelengths, path) != 0)
            continue;
        // The header's channel routes the file, and a channel out of range is skipped.
        const int ch = header.channel;
        if (ch < 0 || ch >= kSpectrumChannels)
            continue;
        // Only the first pixels values of the target channel's array are replaced.
        ChannelArrays& target = member.kind == SpectrumKind::Dark         ? spectra.dark
                                : member.kind == SpectrumKind::SampleDark ? spectra.sampleDark
                                : member.kind == SpectrumKind::Reference  ? spectra.reference
                                                                          : spectra.sample;
        std::copy_n(values->begin(), pixels, target[ch].begin());
        // Darks and references change the processed result, so they reprocess and plot. A sample
        // dark only sets its flag and its taken-with record.
        switch (member.kind) {
        case SpectrumKind::Dark: {
            spectra.darkStored[ch] = 1;
            noteTakenFrom(StoredKind::Dark, ch, header);
            bool all = true;
            for (int k = 0; k < kSpectrumChannels; ++k)
                if (m_configuration->GetChannelEnabled(k) == 1 && spectra.darkStored[k] == 0)
                    all = false;
            m_darkStored = all ? 1 : 0;
            ProcessSpectra();
            PlotSpectra();
            break;
        }
        case SpectrumKind::SampleDark:
            spectra.sampleDarkStored[ch] = 1;
            noteTakenFrom(StoredKind::SampleDark, ch, header);
            break;
        case SpectrumKind::Reference:
            spectra.referenceStored[ch] = 1;
            noteTakenFrom(StoredKind::Reference, ch, header);
            ProcessSpectra();
            PlotSpectra();
            break;
        case SpectrumKind::Sample:
            // A shown sample sets the snapshot state, and the shown name keeps only the file name,
            // without its folder.
            m_snapshotState = 1;
            m_shownFile = std::filesystem::path(path).filename().string();
            ProcessSpectra();
            PlotSpectra();
            break;
        }
    }
    m_window.endWaitCursor();
}

// Processed open: the freeze check before and after the dialog, as in openSpectra, then
// openProcessedFile for each chosen file.
void CHarluneSpectrumView::OnOpenProcessed()
{
    if (!verify(mvSpecFileOpenProcessed))
        return;
    // Showing a processed file freezes the window (see openSpectra).
    if (freezeRefused(kShowingAFileFreezes, true))
        return;
    const bool spcDefault = m_frame.viewPreferences().DefaultFileFormat == kSpcXy;
    SpectrumFileDialogRequest dialog;
    dialog.open = true;
    dialog.multiSelect = true;
    dialog.title = "Open Processed Spectra";
    dialog.filters = processedFilters(m_customExtension);
    dialog.filterIndex = spcDefault ? 2 : 1;
    dialog.defaultExtension = spcDefault ? "spc" : "scope";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || freezeRefused(kShowingAFileFreezes, true))
        return;
    m_window.beginWaitCursor();
    for (const std::string& path : chosen->paths)
        openProcessedFile(path);
    m_window.endWaitCursor();
}

// Reads one processed file into the channel its header names and shows it as it was saved, with
// its mode, title and notes. A file refused by the reader, by the check or for its channel is
// dropped before its notes are read.
void CHarluneSpectrumView::openProcessedFile(const std::string& path)
{
    auto wavelengths = std::make_unique<SpectrumArray>();
    auto values = std::make_unique<SpectrumArray>();
    SpectrumFileHeader header;
    // These type names stay in the header wherever the reader leaves those fields unset.
    header.spectrometerType = "BLANKSPEC";
    header.adcType = "BLANKADC";
    // The header and arrays are local until the checks pass, so a refused read leaves the window's
    // spectra as they were.
    if (m_document.ReadDataFile(path, header, *wavelengths, *values) != 0)
        return;
    // A file without header has no parameters to compare and no title.
    if (header.marker != kHeaderlessMarker &&
        CheckFileAcquisitionParameters(header, *wavelengths, path) != 0)
        return;
    const int ch = header.channel;
    if (ch < 0 || ch >= kSpectrumChannels)
        return;
    // The notes come with the file only once it is accepted.
    ReadAnnotations(path, 1, -1);
    m_snapshotState = 1;
    ChannelSpectra& spectra = m_document.spectra();
    // The point count comes from the file's own header, clamped into the array.
    const int points = std::clamp(header.numberOfPoints, 0, kSpectrumPoints);
    std::copy_n(values->begin(), points, spectra.processed[ch].begin());
    // The chart is given the new values only when its data handle exists.
    if (m_chartData != 0)
        XrtDataSetYData(m_chartData, ch, spectra.processed[ch].data(), kSpectrumPoints, 0);
    // A file without a header clears the graph title rather than keeping the one shown before.
    SetGraphTitle(header.marker == kHeaderlessMarker ? std::string() : header.graphTitle);
    // The values are shown as what they are: under the mode and the Y axis they were saved in,
    // not processed again (the window's own dark and reference did not make them).
    // A script's own mode has its axis only while a script defines it.
    if (const auto mode = processedFileMode(path, m_customExtension);
        mode && (*mode != Custom || m_customModeEnabled == 1))
        labelMode(*mode);
    // Only the file name is kept for display.
    m_shownFile = std::filesystem::path(path).filename().string();
    PlotSpectra();
}

// Experiment open: checks the settings-file kind, reads the experiment and lists the files it
// owns. It then runs the mode command, updates the title, bars, processing and plot, and finally
// pushes the configuration to the driver and starts the next scan.
void CHarluneSpectrumView::OnOpenExperiment()
{
    if (!verify(mvSpecFileOpenExperiment))
        return;
    SpectrumFileDialogRequest dialog;
    dialog.open = true;
    dialog.title = "Open Experiment File";
    dialog.filters = kExperimentFilters;
    dialog.defaultExtension = "experiment";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    // A copy is kept, since the dialog's result is not used after this.
    const std::string path = chosen->paths.front();
    // Nothing of the window changes for a file that is not an experiment (another program's
    // file, a data file, another settings file), which would only yield defaults.
    if (const std::string refusal = settingsFileRefusal(path, SettingsFileKind::Experiment);
        !refusal.empty()) {
        m_window.showMessageBox(refusal, "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    m_window.beginWaitCursor();
    // An experiment refused (a data file it names was cut short) has said why and changed
    // nothing.
    std::vector<std::string> read;
    // The wait cursor is ended on this path too, because it began above.
    if (readExperiment(path, &read) != 0) {
        m_window.endWaitCursor();
        return;
    }
    // Its own files, which its close rewrites unasked: the experiment and the data files it
    // read; and the processed file of each channel whose dark and reference it read from where
    // it writes them, since the save that wrote those wrote that processed file beside them.
    {
        // The experiment itself comes first, then every stored data file the read reported.
        std::vector<std::string> own{path};
        own.insert(own.end(), read.begin(), read.end());
        // The same base the save uses, so the names built here match the ones writeExperiment
        // writes.
        const std::string base = cutBeforeFirstDotInName(path);
        const ChannelSpectra& spectra = m_document.spectra();
        const auto wasRead = [&](const std::string& file) {
            return std::any_of(read.begin(), read.end(), [&](const std::string& r) {
                return app::spectrum::sameFile(r, file);
            });
        };
        for (int k = 0; k < kSpectrumChannels; ++k) {
            const std::string channelName = channelBase(base, k);
            // For example, an experiment "Run.experiment" that read "Run.Master.Dark" and
            // "Run.Master.Reference" for an enabled channel 0 also owns "Run.Master.Scope" in
            // Scope mode.
            if (m_record.channelEnables[k] == 1 && spectra.darkStored[k] != 0 &&
                spectra.referenceStored[k] != 0 && wasRead(channelName + ".Dark") &&
                wasRead(channelName + ".Reference"))
                own.push_back(processedFileName(channelName, m_processingMode, m_customExtension));
        }
        noteExperimentOwnFiles(own);
    }
    // Each mode command sets its axis; Relative Irradiance asks for a colour temperature
    // when none is known.
    switch (m_processingMode) {
    case Scope:
        OnScopeMode();
        break;
    case Absorbance:
        OnAbsorbanceMode();
        break;
    case Transmission:
        OnTransmissionMode();
        break;
    case RelativeIrradiance:
        OnRelativeIrradianceMode();
        break;
    case SpecularReflection:
        OnSpecularReflectionMode();
        break;
    default:
        break;
    }
    m_experimentFile = path;
    // The experiment may have switched the autoincrementing names on or off.
    if (m_autoIncrementEnabled == 1 && m_showNextName == 1)
        updateNextNameTitle();
    else
        stripNextNameTitle();
    // The bars, overlay menu, processing and plot follow the state the experiment set.
    UpdateAcquisitionBar();
    UpdateOverlayMenu();
    ProcessSpectra();
    PlotSpectra();
    UpdateOverlayMenu();
    m_window.endWaitCursor();
    // The driver gets the configuration only after the window is updated, and then the next scan
    // starts.
    m_configuration->ApplyToDriver();
    m_frame.StartNextScan();
}

// ---------------------------------------------------------------------------------------
// Autoincrementing file names

void CHarluneSpectrumView::OnAutoincrementEnabled()
{
    // Toggle. Off clears the next name from the title. On recomputes the name from the current
    // base and index before the title shows it.
    if (!verify(mvSpecFileAutoincrementFilenamesEnabled))
        return;
    if (m_autoIncrementEnabled == 1) {
        m_autoIncrementEnabled = 0;
        stripNextNameTitle();
        return;
    }
    m_autoIncrementEnabled = 1;
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
    updateNextNameTitle();
}

void CHarluneSpectrumView::OnAutoincrementShowName()
{
    // The same toggle for showing the next name in the title.
    if (!verify(mvSpecFileAutoincrementFilenamesShowname))
        return;
    if (m_showNextName == 1) {
        m_showNextName = 0;
        stripNextNameTitle();
        return;
    }
    m_showNextName = 1;
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
    updateNextNameTitle();
}

void CHarluneSpectrumView::setAutoIncrementEnabled(int value)
{
    // Sets the flag from outside the menu. The title shows the next name only while autoincrement
    // and showing are both 1; otherwise the name is stripped.
    m_autoIncrementEnabled = value;
    if (value != 1 || m_showNextName != 1) {
        stripNextNameTitle();
        return;
    }
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
    updateNextNameTitle();
}

void CHarluneSpectrumView::setShowNextName(int value)
{
    // Mirror of setAutoIncrementEnabled, with the two flags swapped.
    m_showNextName = value;
    if (value != 1 || m_autoIncrementEnabled != 1) {
        stripNextNameTitle();
        return;
    }
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
    updateNextNameTitle();
}

void CHarluneSpectrumView::OnConfigureAutoincrement()
{
    if (!verify(mvSpecFileAutoincrementFilenamesConfigure))
        return;
    // The dialog shows the index zero-padded to eight digits, as it appears in the file names.
    char index[32];
    std::snprintf(index, sizeof index, "%08d", m_autoIncrementIndex);
    const auto values = m_window.runAutoincrementDialog({m_baseFileName, index});
    if (!values)
        return;
    m_baseFileName = values->baseFileName;
    // The typed index is read like atoi but saturating, then clamped into int: "42" gives 42,
    // "abc" gives 0, and "99999999999" gives INT_MAX.
    m_autoIncrementIndex = viewFilesClampTo<int>(viewFilesLeadingInteger(values->startingIndex));
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);
    updateNextNameTitle();
}

// ---------------------------------------------------------------------------------------
// The file-acquisition check

SpectrumDocWindow& CHarluneSpectrumView::questions()
{
    // A document may name another window to answer its questions; otherwise this view's own window
    // asks.
    SpectrumDocWindow* answering = m_document.questionsAnsweredBy();
    return answering != nullptr ? *answering : m_window;
}

// Compares an opened file's header and wavelengths with the window's acquisition through the
// shared check, which may ask the user. When the outcome says to take the file's parameters, they
// are copied into the record and the configuration. The check's result is returned, and the
// callers here skip a file on nonzero.
int CHarluneSpectrumView::CheckFileAcquisitionParameters(const SpectrumFileHeader& header,
                                                         std::span<const double> fileWavelengths,
                                                         const std::string& path)
{
    // An out-of-range header channel is compared against the nearest real channel, so the
    // wavelength and reference lookups stay inside the arrays.
    const int ch = std::clamp(header.channel, 0, kSpectrumChannels - 1);
    WindowAcquisition window;
    window.serialNumber = m_configuration->GetSerialNumber();
    window.microsecondFlag = m_record.microsecondFlag;
    window.integrationTime =
        m_record.microsecondFlag == 1 ? m_record.microsecondIntegrationTime : m_record.integration;
    window.averages = m_record.scansToAverage;
    window.boxcar = m_record.boxcarHalfWidth;
    window.correctDark = m_record.correctForDark;
    window.timeNormalized = m_timeNormalization;
    window.referenceType = m_configuration->GetReferenceType(ch);
    window.referenceChannel = static_cast<int32_t>(m_configuration->GetReferenceChannel(ch));
    window.wavelengths = m_document.spectra().wavelengths[ch];
    const AcquisitionCheckOutcome outcome = app::spectrum::CheckFileAcquisitionParameters(
        header, fileWavelengths, window, m_frame.preferences(), &questions(), path);
    // applyFileAcquisition fills the window's values from the header. They are then clamped into
    // the record's narrower fields.
    if (outcome.useFileParameters) {
        applyFileAcquisition(header, window);
        // The window's microsecond flag decides which integration field takes the time, matching
        // how fileHeader reads it back.
        if (window.microsecondFlag == 1)
            m_record.microsecondIntegrationTime = window.integrationTime;
        else
            m_record.integration = viewFilesClampTo<uint16_t>(window.integrationTime);
        // Values beyond int16_t saturate rather than wrap; for example, 40000 averages become
        // 32767.
        m_record.scansToAverage = viewFilesClampTo<int16_t>(window.averages);
        m_record.boxcarHalfWidth = viewFilesClampTo<int16_t>(window.boxcar);
        m_record.correctForDark = window.correctDark;
        m_record.timingDirty = 1;
        m_timeNormalization = window.timeNormalized;
        m_configuration->SetReferenceType(ch, viewFilesClampTo<uint16_t>(window.referenceType));
        // A reference channel outside 0..7 is clamped to the nearest end.
        m_configuration->SetReferenceChannel(
            ch, static_cast<uint32_t>(std::clamp(window.referenceChannel, 0, 7)));
        UpdateAcquisitionBar();
    }
    return outcome.result;
}

// ---------------------------------------------------------------------------------------
// Experiment files

int CHarluneSpectrumView::writeExperiment(const std::string& fileName, int* error,
                                          std::string* failedFile, ExperimentQuestion question)
{
    // The outputs are cleared first, so a caller never sees an earlier failure. The result is 0
    // when written; 1 for an empty name, a repeated path or a file that could not be written; and
    // kDataFileOverwriteDeclined when the data-file question is declined.
    if (error != nullptr)
        *error = 0;
    if (failedFile != nullptr)
        failedFile->clear();
    if (fileName.empty())
        return 1;
    // The data files an experiment names and the experiment itself are one save: each file's
    // bytes are gathered in memory and each file's temporary is made and written (through the
    // atomic writer, which refuses a read-only file, a folder and a link to a read-only file)
    // before any of them replaces its old file. A refusal anywhere leaves every old file, the
    // window's names and its title as they were.
    struct PendingFile
    {
        std::string path;
        std::string bytes;
    };
    // Entry 0 is always the experiment. Entries from 1 on are data files, in the order
    // experimentFiles lists them.
    std::vector<PendingFile> files;
    // The experiment first: a target that cannot be written is found before anything else.
    files.push_back({fileName, {}});
    // Names of the files this save writes for each channel. An empty name means none was written,
    // and the experiment then keeps the document's earlier name.
    std::array<std::string, kSpectrumChannels> darkNames;
    std::array<std::string, kSpectrumChannels> referenceNames;
    std::array<std::string, kSpectrumChannels> sampleDarkNames;
    {
        // Built in memory; its text becomes the experiment's bytes once every data file has been
        // gathered.
        CINIFileSupport store{CINIFileSupport::InMemory{}};
        const char* acquisition = "Acquisition Parameters";
        // The plain integration field is written, not the microsecond one.
        store.WriteUInt(acquisition, "Integration Time", m_record.integration);
        store.WriteInt(acquisition, "Flash Delay", m_record.flashDelay);
        store.WriteInt(acquisition, "Boxcar", m_record.boxcarHalfWidth);
        store.WriteInt(acquisition, "Averages", m_record.scansToAverage);
        store.WriteUInt(acquisition, "Correct Dark",
                        static_cast<unsigned>(m_record.correctForDark));
        store.WriteInt(acquisition, "External Trigger", m_record.triggerMode);
        store.WriteUInt(acquisition, "Time Normalized", static_cast<unsigned>(m_timeNormalization));
        store.WriteDouble(acquisition, "Color Temperature", m_document.colorTemperature());
        store.WriteUInt(acquisition, "BrontelRotation", m_configuration->GetChannelRotation());
        // Custom mode writes no "View Mode" key, because modeName gives it no name.
        if (const std::string mode = modeName(m_processingMode); !mode.empty())
            store.WriteString(acquisition, "View Mode", mode.c_str());
        store.WriteString("Settings", "Display File", m_displaySettingsFile.c_str());
        store.WriteString("Settings", "Spectrometer File", m_currentConfigurationFile.c_str());
        store.WriteUInt("Autosave", "Enabled", static_cast<unsigned>(m_autoIncrementEnabled));
        store.WriteString("Autosave", "BaseFilename", m_baseFileName.c_str());
        store.WriteInt("Autosave", "Index", m_autoIncrementIndex);
        const OverlaySlots& overlays = m_document.overlays();
        // Every overlay slot is written, active or not, together with its file name.
        for (int s = 0; s < kOverlaySlots; ++s) {
            const std::string section = "Overlay" + std::to_string(s);
            store.WriteUInt(section.c_str(), "Active", overlays.loaded[s] != 0 ? 1 : 0);
            store.WriteString(section.c_str(), "Filename", overlays.fileNames[s].c_str());
        }

        // The base is cut before the first dot of the name, so "Run.experiment" gives channel
        // files such as "Run.Master.Dark".
        const std::string base = cutBeforeFirstDotInName(fileName);
        // Data files of an experiment carry the long date, with weekday and month names.
        SpectrumFileHeader header = fileHeader("%A, %B %d, %Y, %H:%M:%S");
        const int points = std::clamp(header.numberOfPoints, 0, kSpectrumPoints);
        // Numbers are formatted with the preferences' exponential flag and precision.
        const RowFormat rowFormat{m_frame.preferences().AlwaysExponential == 1,
                                  m_frame.preferences().DefaultSavePrecision};
        ChannelSpectra& spectra = m_document.spectra();
        // Gathers one data file's text from the channel's wavelengths and the given values, both
        // cut to points. It always produces text, whatever the default file format.
        const auto dataFile = [&](const std::string& name, const SpectrumFileHeader& written, int k,
                                  const SpectrumArray& values) {
            const std::span<const double> x(spectra.wavelengths[k].data(),
                                            static_cast<size_t>(points));
            const std::span<const double> y(values.data(), static_cast<size_t>(points));
            files.push_back({name, formatTextDataFile(written, true, x, y, rowFormat)});
        };
        // Only channels enabled with exactly 1 are written, which matches experimentFiles and the
        // own-file list of the experiment open.
        for (int k = 0; k < kSpectrumChannels; ++k) {
            if (m_record.channelEnables[k] != 1)
                continue;
            // Each data file takes this channel's reference fields before storedHeader overrides
            // its acquisition settings.
            setHeaderChannel(header, k);
            const std::string channelName = channelBase(base, k);
            if (spectra.darkStored[k] != 0) {
                darkNames[k] = channelName + ".Dark";
                dataFile(darkNames[k], storedHeader(header, StoredKind::Dark, k), k,
                         spectra.dark[k]);
            }
            if (spectra.referenceStored[k] != 0) {
                referenceNames[k] = channelName + ".Reference";
                dataFile(referenceNames[k], storedHeader(header, StoredKind::Reference, k), k,
                         spectra.reference[k]);
            }
            if (spectra.sampleDarkStored[k] != 0) {
                sampleDarkNames[k] = channelName + ".SampleDark";
                dataFile(sampleDarkNames[k], storedHeader(header, StoredKind::SampleDark, k), k,
                         spectra.sampleDark[k]);
            }
            // A processed file is written only when both dark and reference are stored.
            if (spectra.darkStored[k] != 0 && spectra.referenceStored[k] != 0)
                dataFile(processedFileName(channelName, m_processingMode, m_customExtension),
                         header, k, spectra.processed[k]);
        }

        // Every channel gets a section, enabled or not, so a read finds every flag and name.
        for (int k = 0; k < kSpectrumChannels; ++k) {
            const std::string section = "Channel" + std::to_string(k);
            const char* s = section.c_str();
            store.WriteInt(s, "Enabled", m_record.channelEnables[k]);
            store.WriteUInt(s, "Dark Stored", spectra.darkStored[k]);
            store.WriteUInt(s, "Reference Stored", spectra.referenceStored[k]);
            store.WriteUInt(s, "Sample Dark Stored", spectra.sampleDarkStored[k]);
            // Names of files gathered by this save take precedence; otherwise the document's
            // earlier names are kept.
            const auto named = [](const std::string& written, const std::string& kept) {
                return written.empty() ? kept : written;
            };
            store.WriteString(s, "Dark Filename",
                              named(darkNames[k], m_document.darkFileNames[k]).c_str());
            store.WriteString(s, "Reference Filename",
                              named(referenceNames[k], m_document.referenceFileNames[k]).c_str());
            // No sample file is written here, so the sample name is always the document's own.
            store.WriteString(s, "Sample Filename", m_document.sampleFileNames[k].c_str());
            store.WriteString(s, "Sample Dark Filename",
                              named(sampleDarkNames[k], m_document.sampleDarkFileNames[k]).c_str());
        }
        // Set last, because the channel sections need the names chosen above.
        files.front().bytes = store.text();
    }

    // A data file named like the experiment, or two data files on one path, would replace
    // what was written before it: nothing is written, and the window's names stay.
    {
        std::vector<std::string> paths;
        for (const PendingFile& file : files)
            paths.push_back(file.path);
        // For example, two channels whose names collide, or a data file named like the experiment,
        // make the whole save fail with kWrittenTwiceError before anything is written.
        if (const std::optional<size_t> repeated = app::spectrum::repeatedFile(paths)) {
            if (error != nullptr)
                *error = app::spectrum::kWrittenTwiceError;
            if (failedFile != nullptr)
                *failedFile = paths[*repeated];
            return 1;
        }
    }
    // Only the data files are asked about here. OnSaveExperiment has already asked about all of
    // them and passes Asked instead.
    if (question == ExperimentQuestion::AskForDataFiles) {
        std::vector<std::string> dataFiles;
        for (size_t i = 1; i < files.size(); ++i)
            dataFiles.push_back(files[i].path);
        if (m_document.ConfirmOverwrite(dataFiles) != 1)
            return kDataFileOverwriteDeclined;
    }
    // Records which file failed and why, then gives the result 1.
    const auto refused = [&](const std::string& path, int why) {
        if (error != nullptr)
            *error = why;
        if (failedFile != nullptr)
            *failedFile = path;
        return 1;
    };
    // Every temporary is opened and written before any commit. A failure returns while the
    // uncommitted writers are destroyed.
    std::vector<std::unique_ptr<app::spectrum::AtomicFile>> writers;
    writers.reserve(files.size());
    for (const PendingFile& file : files) {
        auto writer = std::make_unique<app::spectrum::AtomicFile>(file.path);
        // A writer that fails to open or to write reports its own error for the message.
        if (!writer->open() || !writer->write(file.bytes))
            return refused(file.path, writer->error());
        writers.push_back(std::move(writer));
    }
    // Every file is ready: the data files replace theirs, and the experiment that names them
    // comes last.
    for (size_t i = 1; i <= writers.size(); ++i) {
        // i runs from 1 to the count, so n visits 1, 2, ..., count-1 and then 0. With three files
        // the order is 1, 2, 0, which commits the experiment last.
        const size_t n = i % writers.size();
        if (!writers[n]->commit())
            return refused(files[n].path, writers[n]->error());
    }
    // Only a written experiment names its data files and the window.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        // The document's names change only here, after every commit, and only for files this save
        // wrote.
        if (!darkNames[k].empty())
            m_document.darkFileNames[k] = darkNames[k];
        if (!referenceNames[k].empty())
            m_document.referenceFileNames[k] = referenceNames[k];
        if (!sampleDarkNames[k].empty())
            m_document.sampleDarkFileNames[k] = sampleDarkNames[k];
    }
    // The window takes the experiment's name (without its folder, as a document named by
    // its file shows it).
    m_window.setFrameTitle(std::filesystem::path(fileName).filename().string());
    // The next-name part is added back after the frame title is replaced.
    updateNextNameTitle();
    return 0;
}

// Every path writeExperiment would write for this name, in the same order and under the same
// conditions, starting with the experiment. OnSaveExperiment checks these for repeats and asks
// about overwriting them before writing.
std::vector<std::string> CHarluneSpectrumView::experimentFiles(const std::string& fileName)
{
    std::vector<std::string> files{fileName};
    const std::string base = cutBeforeFirstDotInName(fileName);
    const ChannelSpectra& spectra = m_document.spectra();
    for (int k = 0; k < kSpectrumChannels; ++k) {
        if (m_record.channelEnables[k] != 1)
            continue;
        const std::string channelName = channelBase(base, k);
        if (spectra.darkStored[k] != 0)
            files.push_back(channelName + ".Dark");
        if (spectra.referenceStored[k] != 0)
            files.push_back(channelName + ".Reference");
        if (spectra.sampleDarkStored[k] != 0)
            files.push_back(channelName + ".SampleDark");
        if (spectra.darkStored[k] != 0 && spectra.referenceStored[k] != 0)
            files.push_back(processedFileName(channelName, m_processingMode, m_customExtension));
    }
    return files;
}

// Returns the first cut-short message among the experiment's data files, or empty when none is cut
// short.
std::string CHarluneSpectrumView::experimentDataFileCutShort(CINIFileSupport& store,
                                                             const std::string& fileName)
{
    // The data files readExperiment reads, under the same conditions. A file cut short would
    // leave its spectrum as it was beside settings that no longer match it, so the whole
    // experiment is refused before anything changes; a file that is missing or unreadable is
    // only passed over, as before.
    const auto named = [](const std::string& name) { return !name.empty() && name != "0"; };
    // Names are gathered for the channels, then the overlays, and checked in that order, so the
    // first cut-short file in that order is the one reported.
    std::vector<std::string> names;
    for (int k = 0; k < kSpectrumChannels; ++k) {
        const std::string section = "Channel" + std::to_string(k);
        const char* s = section.c_str();
        // The keys are clamped as readExperiment clamps them, so a stored flag of "2" counts as
        // set and a sample is read for any nonzero enable.
        if (readClamped(store, s, "Enabled", 0, INT16_MIN, INT16_MAX) != 0)
            names.push_back(store.GetStringDefault(s, "Sample Filename", "0"));
        if (readClamped(store, s, "Dark Stored", 0, 0, 1) != 0)
            names.push_back(store.GetStringDefault(s, "Dark Filename", "0"));
        if (readClamped(store, s, "Reference Stored", 0, 0, 1) != 0)
            names.push_back(store.GetStringDefault(s, "Reference Filename", "0"));
        if (readClamped(store, s, "Sample Dark Stored", 0, 0, 1) != 0)
            names.push_back(store.GetStringDefault(s, "Sample Dark Filename", "0"));
    }
    for (int slot = 0; slot < kOverlaySlots; ++slot) {
        const std::string section = "Overlay" + std::to_string(slot);
        if (readClamped(store, section.c_str(), "Active", 0, 0, 1) != 0)
            names.push_back(store.GetStringDefault(section.c_str(), "Filename", "0"));
    }
    // Each name is resolved against the experiment's path, as readExperiment resolves it.
    for (const std::string& name : names)
        if (named(name))
            if (std::string cut =
                    app::spectrum::dataFileCutShort(resolveStoredPath(name, fileName));
                !cut.empty())
                return cut;
    return {};
}

// Applies an experiment file to the window: acquisition settings, mode, settings files,
// autoincrement, each channel's names and spectra, then the overlays. read collects the stored
// data files that were actually read. The result is 1 for a refused file, before anything changes,
// and 0 otherwise.
int CHarluneSpectrumView::readExperiment(const std::string& fileName,
                                         std::vector<std::string>* read)
{
    // A file of another kind (or none) would only reset the window to the defaults.
    if (fileName.empty() || !settingsFileRefusal(fileName, SettingsFileKind::Experiment).empty())
        return 1;
    CINIFileSupport store(fileName.c_str(), 0);
    // This refusal comes before any field is touched, so the window is left exactly as it was.
    if (const std::string cut = experimentDataFileCutShort(store, fileName); !cut.empty()) {
        m_window.showMessageBox("The experiment file " + fileName + " was not opened.\n" + cut,
                                "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return 1;
    }
    const char* acquisition = "Acquisition Parameters";
    // Values that do not fit their fields are clamped to the fields' ranges; an
    // integration time of 0 would stop every scan.
    m_record.integration =
        static_cast<uint16_t>(readClamped(store, acquisition, "Integration Time", 100, 1, 65535));
    // A missing flash delay reads as 100.
    m_record.flashDelay = viewFilesClampTo<int16_t>(
        readClamped(store, acquisition, "Flash Delay", 100, INT16_MIN, INT16_MAX));
    m_record.boxcarHalfWidth = viewFilesClampTo<int16_t>(
        readClamped(store, acquisition, "Boxcar", 0, INT16_MIN, INT16_MAX));
    m_record.scansToAverage = viewFilesClampTo<int16_t>(
        readClamped(store, acquisition, "Averages", 0, INT16_MIN, INT16_MAX));
    // These two keep only their low 16 bits.
    m_record.correctForDark = static_cast<uint16_t>(
        readClamped(store, acquisition, "Correct Dark", 0, LLONG_MIN, LLONG_MAX) & 0xFFFF);
    // An example of keeping the low 16 bits: 65537 keeps 1, and -1 keeps 0xFFFF, which in this
    // signed field is -1 again.
    m_record.triggerMode = static_cast<int16_t>(
        readClamped(store, acquisition, "External Trigger", 0, LLONG_MIN, LLONG_MAX) & 0xFFFF);
    m_record.timingDirty = 1;
    // Any value from 0 up is accepted; a negative value becomes 0.
    m_timeNormalization =
        viewFilesClampTo<int>(readClamped(store, acquisition, "Time Normalized", 0, 0, INT_MAX));
    // A non-finite value falls back to 3100, the same as the default.
    const float kelvin = store.GetFloatDefault(acquisition, "Color Temperature", 3100.0f);
    m_document.setColorTemperature(std::isfinite(kelvin) ? kelvin : 3100.0);
    m_configuration->SetChannelRotation(
        static_cast<uint16_t>(readClamped(store, acquisition, "BrontelRotation", 0, 0, 65535)));
    // A missing key reads as "Scope Mode".
    m_processingMode = modeOfName(store.GetStringDefault(acquisition, "View Mode", "Scope Mode"));

    // Names written on Windows are looked for as stored, then beside the experiment.
    m_displaySettingsFile =
        resolveStoredPath(store.GetStringDefault("Settings", "Display File", "0"), fileName);
    m_currentConfigurationFile =
        resolveStoredPath(store.GetStringDefault("Settings", "Spectrometer File", "0"), fileName);
    // A missing key leaves autoincrement off.
    m_autoIncrementEnabled =
        viewFilesClampTo<int>(readClamped(store, "Autosave", "Enabled", 0, 0, INT_MAX));
    m_baseFileName = store.GetStringDefault("Autosave", "BaseFilename", "HarluneDataFile");
    // The index may take any int value, negative values included.
    m_autoIncrementIndex =
        viewFilesClampTo<int>(readClamped(store, "Autosave", "Index", 0, INT_MIN, INT_MAX));
    // The next name is recomputed from the new base and index; the title is updated later by the
    // experiment open.
    m_nextSaveFileName = autoIncrementName(m_baseFileName, m_autoIncrementIndex);

    ChannelSpectra& spectra = m_document.spectra();
    const auto stored = [&](const std::string& name) { return resolveStoredPath(name, fileName); };
    // "0" (or nothing) names no file: the experiment saved none of that kind.
    const auto named = [](const std::string& name) { return !name.empty() && name != "0"; };
    // Each channel's enable comes from its section, and a missing section leaves the channel
    // disabled.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        const std::string section = "Channel" + std::to_string(k);
        const char* s = section.c_str();
        m_record.channelEnables[k] =
            viewFilesClampTo<int16_t>(readClamped(store, s, "Enabled", 0, INT16_MIN, INT16_MAX));
        const uint32_t dark =
            viewFilesClampTo<uint32_t>(readClamped(store, s, "Dark Stored", 0, 0, 1));
        const uint32_t reference =
            viewFilesClampTo<uint32_t>(readClamped(store, s, "Reference Stored", 0, 0, 1));
        const uint32_t sampleDark =
            viewFilesClampTo<uint32_t>(readClamped(store, s, "Sample Dark Stored", 0, 0, 1));
        // The names are kept as they were written, with "0" meaning none; only the reads below
        // resolve them to paths.
        m_document.darkFileNames[k] = store.GetStringDefault(s, "Dark Filename", "0");
        m_document.referenceFileNames[k] = store.GetStringDefault(s, "Reference Filename", "0");
        m_document.sampleFileNames[k] = store.GetStringDefault(s, "Sample Filename", "0");
        m_document.sampleDarkFileNames[k] = store.GetStringDefault(s, "Sample Dark Filename", "0");
        // A data file that cannot be read leaves the channel's arrays and its stored flag as
        // they were (the reader has said why).
        SpectrumFileHeader header;
        // One header per channel, reused by each read, so noteTakenFrom always sees the header of
        // the read just made. Each read also rewrites the channel's wavelengths.
        const auto readStored = [&](const std::string& name, SpectrumArray& values) {
            const std::string path = stored(name);
            if (m_document.ReadDataFile(path, header, spectra.wavelengths[k], values) != 0)
                return false;
            if (read != nullptr)
                read->push_back(path);
            return true;
        };
        // The sample read's result is not checked, and the sample is not added to read.
        if (m_record.channelEnables[k] != 0 && named(m_document.sampleFileNames[k]))
            m_document.ReadDataFile(stored(m_document.sampleFileNames[k]), header,
                                    spectra.wavelengths[k], spectra.sample[k]);
        // A cleared flag clears the stored flag. A set flag sets it only after its file reads;
        // otherwise the old flag and array stay.
        if (dark == 0)
            spectra.darkStored[k] = 0;
        else if (named(m_document.darkFileNames[k]) &&
                 readStored(m_document.darkFileNames[k], spectra.dark[k])) {
            spectra.darkStored[k] = 1;
            noteTakenFrom(StoredKind::Dark, k, header);
        }
        if (reference == 0)
            spectra.referenceStored[k] = 0;
        else if (named(m_document.referenceFileNames[k]) &&
                 readStored(m_document.referenceFileNames[k], spectra.reference[k])) {
            spectra.referenceStored[k] = 1;
            noteTakenFrom(StoredKind::Reference, k, header);
        }
        if (sampleDark == 0)
            spectra.sampleDarkStored[k] = 0;
        else if (named(m_document.sampleDarkFileNames[k]) &&
                 readStored(m_document.sampleDarkFileNames[k], spectra.sampleDark[k])) {
            spectra.sampleDarkStored[k] = 1;
            noteTakenFrom(StoredKind::SampleDark, k, header);
        }
    }

    // Overlays go to the chart sets that follow the channels' sets.
    OverlaySlots& overlays = m_document.overlays();
    auto wavelengths = std::make_unique<SpectrumArray>();
    auto values = std::make_unique<SpectrumArray>();
    for (int slot = 0; slot < kOverlaySlots; ++slot) {
        const std::string section = "Overlay" + std::to_string(slot);
        const char* s = section.c_str();
        const bool active = readClamped(store, s, "Active", 0, 0, 1) != 0;
        const std::string name = store.GetStringDefault(s, "Filename", "0");
        // The chart set of this slot, numbered after the channels.
        const int set = kSpectrumChannels + slot;
        // An active slot whose file cannot be read keeps its previous arrays and name, and the
        // chart is given those.
        if (active) {
            SpectrumFileHeader header;
            if (named(name) &&
                m_document.ReadDataFile(stored(name), header, *wavelengths, *values) == 0) {
                overlays.wavelengths[slot] = *wavelengths;
                overlays.values[slot] = *values;
                overlays.fileNames[slot] = name;
                overlays.loaded[slot] = 1;
            }
            // The X data is pushed too, since an overlay has its own wavelengths.
            if (m_chartData != 0) {
                XrtDataSetXData(m_chartData, set, overlays.wavelengths[slot].data(),
                                kSpectrumPoints, 0);
                XrtDataSetYData(m_chartData, set, overlays.values[slot].data(), kSpectrumPoints, 0);
            }
        } else {
            // An inactive slot is zeroed and unloaded but keeps its stored name.
            overlays.values[slot].fill(0.0);
            overlays.loaded[slot] = 0;
            overlays.fileNames[slot] = name;
            if (m_chartData != 0)
                XrtDataSetYData(m_chartData, set, overlays.values[slot].data(), kSpectrumPoints, 0);
        }
    }
    // Data files that are missing or unreadable do not make the read fail.
    return 0;
}

// ---------------------------------------------------------------------------------------
// Spectrometer configuration

void CHarluneSpectrumView::OnOpenSpectrometerConfiguration()
{
    // Opens a configuration file after its kind check, then offers to make it the default.
    if (!verify(mvSpecSpectrometerOpenConfiguration))
        return;
    SpectrumFileDialogRequest dialog;
    dialog.open = true;
    dialog.title = "Open Spectrometer Configuration";
    dialog.filters = kConfigurationFilters;
    dialog.defaultExtension = "spec";
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    const std::string path = chosen->paths.front();
    // A file of another kind would load every default and push it to the driver.
    if (const std::string refusal =
            settingsFileRefusal(path, SettingsFileKind::SpectrometerConfiguration);
        !refusal.empty()) {
        m_window.showMessageBox(refusal, "Harlune Error", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    m_window.beginWaitCursor();
    // The open always makes this the current configuration file.
    OpenSpectrometerConfiguration(path);
    m_window.endWaitCursor();
    // The question is skipped when ManufacturingExtensionsEnabled is 2. Yes makes this path the
    // default configuration file.
    if (m_frame.viewPreferences().ManufacturingExtensionsEnabled != 2 &&
        m_window.showMessageBox("Would you like to make the file " + path +
                                    " your default spectrometer configuration?",
                                "Save Default Settings", SpectrumDocWindow::Buttons::YesNo) ==
            SpectrumDocWindow::Answer::Yes)
        m_configurationFile = path;
}

void CHarluneSpectrumView::OnSaveSpectrometerConfiguration()
{
    // Saves the configuration under a chosen name, then offers to make that file the default.
    if (!verify(mvSpecSpectrometerSaveConfigurationAs))
        return;
    SpectrumFileDialogRequest dialog;
    dialog.open = false;
    dialog.title = "Save Spectrometer Configuration";
    dialog.filters = kConfigurationFilters;
    dialog.defaultExtension = "spec";
    // The suggested name is the serial number with ".spec", cut to 399 bytes at a character
    // boundary.
    dialog.initialName = cutAtCharacterBoundary(m_configuration->GetSerialNumber() + ".spec", 399);
    const auto chosen = m_window.runFileDialog(dialog);
    if (!chosen || chosen->paths.empty())
        return;
    const std::string& path = chosen->paths.front();
    // The dialog completes a bare name with its three-letter default extension.
    const std::string name = fileExtension(path) == "spe" ? path + "c" : path;
    if (m_document.ConfirmOverwrite(name) != 1)
        return;
    m_window.beginWaitCursor();
    int error = 0;
    // The error code filled in here goes into the failure message.
    const bool saved = SaveSpectrometerConfiguration(name, &error);
    m_window.endWaitCursor();
    // A failed save leaves the default configuration file unchanged and asks nothing.
    if (!saved) {
        m_window.showMessageBox(saveFailureText(SavedFile::SpectrometerConfiguration, name, error),
                                "Save Spectrometer Configuration", SpectrumDocWindow::Buttons::Ok);
        return;
    }
    // The question follows only a successful save.
    if (m_window.showMessageBox("Would you like to make the file " + name +
                                    " your default spectrometer configuration?",
                                "Save Default Settings", SpectrumDocWindow::Buttons::YesNo) ==
        SpectrumDocWindow::Answer::Yes)
        m_configurationFile = name;
}

bool CHarluneSpectrumView::SaveSpectrometerConfiguration(const std::string& path, int* error)
{
    // Delegates to the configuration; error is passed through for the caller's message.
    return m_configuration->SaveAs(path, error);
}

// Loads a configuration and brings the driver, processing set-up, wavelengths, channel enables and
// chart range in line with it, then starts the next scan. The name becomes current before the
// load.
void CHarluneSpectrumView::OpenSpectrometerConfiguration(const std::string& path)
{
    CSpectrometerConfiguration& c = *m_configuration;
    m_currentConfigurationFile = path;
    // The driver takes the new values before multichannel is set below.
    c.Load(path);
    c.ApplyToDriver();
    const uint16_t adcType = m_frame.adcType();
    // Only these ADC types have multichannel switched. A rotation of 0 disables it, and any other
    // value enables it with that rotation.
    if (adcType == VYK_ADC_BRONTEL || adcType == VYK_ADC_CADRELPCI ||
        adcType == VYK_ADC_BRONTELUSB || adcType == VYK_ADC_FORNICPC104) {
        if (c.GetChannelRotation() == 0)
            m_driver.VYK_DisableMultichannelSpectra();
        else
            m_driver.VYK_EnableMultichannelSpectra(c.GetChannelRotation());
    }
    // The processing's reference pixels and the sets' last points follow the new set-up.
    fillProcessingSetup(c, m_processingSetup);
    // Chart repaint is suspended while the sets change and resumed below; both steps happen only
    // when a chart exists.
    if (m_chart != 0)
        setChartRepaint(false);
    ChannelSpectra& spectra = m_document.spectra();
    for (int k = 0; k < kSpectrumChannels; ++k) {
        c.FillWavelengths(k, spectra.wavelengths[k].data());
        // Record enables become 0 or 1 from the configuration.
        m_record.channelEnables[k] = c.GetChannelEnabled(k) != 0 ? 1 : 0;
    }
    m_record.timingDirty = 1;
    // Start values that any wavelength beats. Each enabled channel's first point can lower xMin
    // and its last configured point can raise xMax. With no enabled channel, the range stays
    // 9999..0.
    double xMin = 9999.0;
    double xMax = 0.0;
    // At least one pixel, so the last-point index is never negative.
    const int pixels = std::clamp(static_cast<int>(c.GetPixelCount()), 1, kSpectrumPoints);
    for (int k = 0; k < kSpectrumChannels; ++k) {
        if (c.GetChannelEnabled(k) == 1) {
            xMin = std::min(xMin, spectra.wavelengths[k][0]);
            xMax = std::max(xMax, spectra.wavelengths[k][pixels - 1]);
            setWavelengthXData(k);
        } else {
            // A disabled channel's wavelengths and processed values are zeroed over the pixel
            // count, and its empty values are pushed to the chart.
            std::fill_n(spectra.wavelengths[k].begin(), pixels, 0.0);
            std::fill_n(spectra.processed[k].begin(), pixels, 0.0);
            setWavelengthXData(k);
            if (m_chartData != 0)
                XrtDataSetYData(m_chartData, k, spectra.processed[k].data(), kSpectrumPoints, 0);
        }
    }
    if (m_chart != 0) {
        setDataSetsLastPoint();
        XrtSetValues(m_chart, {{kXrtXMin, xMin}, {kXrtXMax, xMax}});
        setChartRepaint(true);
    }
    // The next scan runs under the new set-up.
    m_frame.StartNextScan();
}
