/*
 * Gives automation clients the window's file operations. These cover per-channel spectra of one
 * kind, display settings, spectrometer configurations, time acquisition parameters, experiments,
 * the client's own X and Y arrays as data files, and the window's file dialogs. Spectrum files of
 * one kind go through saveKind and openKind, which map a Kind to the document's arrays, stored
 * flags and stored kind with the small switch helpers in the anonymous namespace. A member that
 * takes a file name checks it with fileNameUsable before anything else. Failures reach the client
 * through FailureReports, in words modelled on the menu's boxes. The Dialog members only run a
 * window command through command.
 */
#include "app/automation/I_SpecSpectrumFiles.h"

#include "app/automation/FileNameCheck.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "app/spectrum/WindowsPaths.h"
#include "platform/automation/FailureReports.h"
#include "platform/chart/Xrt.h"
#include "platform/win/System.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using namespace app::spectrum;
using Kind = I_SpecSpectrumFiles::Kind;

namespace {

// A client that asked for a save is told why it failed, in the words of the menu's box.
void reportSaveFailure(SavedFile file, const std::string& path, int error)
{
    platform::automation::FailureReports::add(saveFailureText(file, path, error));
}

bool spectrumFilesValidChannel(int16_t channel)
{
    // Unlike the data interface's channel check, this one adds no report; each caller builds its
    // own refusal with its own range.
    return channel >= 0 && channel < kSpectrumChannels;
}

// The view's wait cursor for the length of a file operation.
class SpectrumFilesWaitCursor
{
public:
    // The cursor begins in the constructor and ends in the destructor, so any return from a file
    // operation, or an exception, ends it once; copying is deleted so one begin never gets two
    // ends.
    explicit SpectrumFilesWaitCursor(SpectrumViewWindow& window) : m_window(window)
    {
        m_window.beginWaitCursor();
    }
    ~SpectrumFilesWaitCursor() { m_window.endWaitCursor(); }
    SpectrumFilesWaitCursor(const SpectrumFilesWaitCursor&) = delete;
    SpectrumFilesWaitCursor& operator=(const SpectrumFilesWaitCursor&) = delete;

private:
    // A reference: the window must outlive the cursor, which this file only makes as a local
    // inside a view call.
    SpectrumViewWindow& m_window;
};

// A writer's answer as a member's: true only when the file was written. A file not written
// because the user declined to replace it fails with that reason (for an outside client, which
// answers nothing, the question it could not answer is the reason, reported with it).
bool fileWritten(int result, const std::string& name)
{
    // Only a declined overwrite is reported here, and only when the call is attended; any other
    // result that is not kDataFileOk is answered false with no report from this function.
    if (result == kDataFileOverwriteDeclined && !platform::win::IsUnattended())
        platform::automation::FailureReports::add(
            "Nothing was written: the user chose not to replace the file " + name + ".");
    return result == kDataFileOk;
}

// Why an array argument was not taken: it holds fewer values than the file's points.
std::string fewerValues(const char* argument, size_t points)
{
    // Example: fewerValues("x", 2048) gives "the array x holds fewer than the 2048 values of the
    // file."
    return std::string("the array ") + argument + " holds fewer than the " +
           std::to_string(points) + " values of the file.";
}

// The name an SPC file of a member is written under: a name that already ends in ".spc" is
// taken as given, any other gets ".spc" added, as the window's saves name theirs.
bool spectrumFilesAddSpcExtension(int format, const std::string& name)
{
    // The answer is whether ".spc" should be added; a format other than kSpcXy, or a name too
    // short to hold the extension, answers true. Examples: "run" gives true, "run.SPC" gives false
    // because the tail is lowered before the compare, and "run.spc.txt" gives true.
    if (format != kSpcXy || name.size() < 4)
        return true;
    std::string tail = name.substr(name.size() - 4);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail != ".spc";
}

// A settings file a reader may take: it opens and is of the kind the reader reads. The
// settings readers take a missing file, or one of another kind, for an empty one and would put
// every setting back to its default. An outside client is told why a file was not taken.
bool settingsFileOpens(const std::string& file, SettingsFileKind kind)
{
    const std::string refusal = settingsFileRefusal(file, kind);
    if (refusal.empty())
        return true;
    platform::automation::FailureReports::add(refusal);
    return false;
}

ChannelArrays& arraysOf(ChannelSpectra& spectra, Kind kind)
{
    // Processed, and any value the switch does not list, fall out of the switch to the processed
    // arrays.
    switch (kind) {
    case Kind::Dark:
        return spectra.dark;
    case Kind::Reference:
        return spectra.reference;
    case Kind::SampleDark:
        return spectra.sampleDark;
    case Kind::Sample:
        return spectra.sample;
    case Kind::Processed:
        break;
    }
    return spectra.processed;
}

// The stored kind of a member's kind; none for sample and processed, which are the window's
// latest.
std::optional<StoredKind> storedKindOf(Kind kind)
{
    switch (kind) {
    case Kind::Dark:
        return StoredKind::Dark;
    case Kind::Reference:
        return StoredKind::Reference;
    case Kind::SampleDark:
        return StoredKind::SampleDark;
    default:
        return std::nullopt;
    }
}

// The stored flags of the kinds that have them; null for sample and processed.
ChannelFlags* storedOf(ChannelSpectra& spectra, Kind kind)
{
    switch (kind) {
    case Kind::Dark:
        return &spectra.darkStored;
    case Kind::Reference:
        return &spectra.referenceStored;
    case Kind::SampleDark:
        return &spectra.sampleDarkStored;
    default:
        return nullptr;
    }
}

const char* fileWord(Kind kind)
{
    // Sample and processed share the word Sample; saveKind names processed files through
    // processedChannelFileName, so it never uses this word for Processed.
    switch (kind) {
    case Kind::Dark:
        return "Dark";
    case Kind::Reference:
        return "Reference";
    case Kind::SampleDark:
        return "SampleDark";
    default:
        return "Sample";
    }
}

// The kind's name in a sentence.
const char* kindWords(Kind kind)
{
    // Example: Kind::SampleDark gives "sample dark", as it reads in the nothing-stored message of
    // saveKind.
    switch (kind) {
    case Kind::Dark:
        return "dark";
    case Kind::Reference:
        return "reference";
    case Kind::SampleDark:
        return "sample dark";
    case Kind::Sample:
        return "sample";
    case Kind::Processed:
        break;
    }
    return "processed";
}

// The channel as the window's channel list names it.
std::string channelWords(int channel)
{
    // Example: 0 gives "Master" and 3 gives "Slave 3".
    return channel == 0 ? std::string("Master") : "Slave " + std::to_string(channel);
}

int spectrumFilesPixelCount(CHarluneSpectrumView& view)
{
    // As in the data interface, the count is read as uint16_t, so -1 becomes 65535 before it is
    // held to 0 to kSpectrumPoints; after that cast the lower bound never applies.
    return std::clamp(static_cast<int>(static_cast<uint16_t>(view.configuration().GetPixelCount())),
                      0, kSpectrumPoints);
}

// The main frame's default data-file format, which the Save members write.
int defaultFileFormat()
{
    // A frame without preferences ends the call with a runtime_error instead of giving a format.
    MainFramePreferences* preferences = requireAutomationFrame().mainPreferences();
    if (preferences == nullptr)
        throw std::runtime_error("the main frame has no preferences");
    return static_cast<int>(preferences->DefaultFileFormat);
}

} // namespace

const DispatchTable& I_SpecSpectrumFiles::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecSpectrumFiles;
        DispatchBinder<C> b;
        // As in the other interfaces, the properties are bound before the shared window members;
        // the last arraySize ties the y array of SaveEvenlySpacedSPCFile to its numberofpoints
        // argument.
        b.property("DefaultFileFormat", &C::GetDefaultFileFormat, &C::SetDefaultFileFormat)
            .property("CheckOpenFileParameters", &C::GetCheckOpenFileParameters,
                      &C::SetCheckOpenFileParameters);
        addWindowMembers(b);
        b.method("SaveDark", &C::SaveDark, {"channel", "filename"})
            .method("SaveReference", &C::SaveReference, {"channel", "filename"})
            .method("SaveSampleDark", &C::SaveSampleDark, {"channel", "filename"})
            .method("SaveProcessed", &C::SaveProcessed, {"channel", "filename"})
            .method("SaveDisplaySettings", &C::SaveDisplaySettings, {"filename", "makecurrent"})
            .method("SaveSpectrometerConfig", &C::SaveSpectrometerConfig,
                    {"filename", "makecurrent"})
            .method("SaveTimeAcqParameters", &C::SaveTimeAcqParameters, {"filename", "makecurrent"})
            .method("SaveSample", &C::SaveSample, {"channel", "filename"})
            .method("SaveDarkDialog", &C::SaveDarkDialog)
            .method("SaveReferenceDialog", &C::SaveReferenceDialog)
            .method("SaveSampleDialog", &C::SaveSampleDialog)
            .method("SaveSampleDarkDialog", &C::SaveSampleDarkDialog)
            .method("SaveProcessedDialog", &C::SaveProcessedDialog)
            .method("SaveExperimentDialog", &C::SaveExperimentDialog)
            .method("SaveDisplaySettingsDialog", &C::SaveDisplaySettingsDialog)
            .method("SaveSpectrometerConfigDialog", &C::SaveSpectrometerConfigDialog)
            .method("SaveTimeAcqParametersDialog", &C::SaveTimeAcqParametersDialog)
            .method("OpenDark", &C::OpenDark, {"channel", "filename"})
            .method("OpenReference", &C::OpenReference, {"channel", "filename"})
            .method("OpenSampleDark", &C::OpenSampleDark, {"channel", "filename"})
            .method("OpenProcessed", &C::OpenProcessed, {"channel", "filename"})
            .method("OpenSample", &C::OpenSample, {"channel", "filename"})
            .method("OpenDisplaySettings", &C::OpenDisplaySettings, {"filename", "makecurrent"})
            .method("OpenExperiment", &C::OpenExperiment, {"filename"})
            .method("OpenTimeAcqParameters", &C::OpenTimeAcqParameters, {"filename", "makecurrent"})
            .method("OpenSpectrometerConfig", &C::OpenSpectrometerConfig,
                    {"filename", "makecurrent"})
            .method("OpenDarkDialog", &C::OpenDarkDialog)
            .method("OpenReferenceDialog", &C::OpenReferenceDialog)
            .method("OpenSampleDarkDialog", &C::OpenSampleDarkDialog)
            .method("OpenSampleDialog", &C::OpenSampleDialog)
            .method("OpenProcessedDialog", &C::OpenProcessedDialog)
            .method("OpenDisplaySettingsDialog", &C::OpenDisplaySettingsDialog)
            .method("OpenExperimentDialog", &C::OpenExperimentDialog)
            .method("OpenTimeAcqParametersDialog", &C::OpenTimeAcqParametersDialog)
            .method("OpenSpectrometerConfigDialog", &C::OpenSpectrometerConfigDialog)
            .method("SaveExperiment", &C::SaveExperiment, {"filename"})
            .arraySize(kPixelCountSize)
            .method("SaveDataFile", &C::SaveDataFile, {"filename", "format", "x", "y"})
            .arraySize("the points in the file (at most 4096)")
            .method("OpenDataFile", &C::OpenDataFile, {"filename", "x", "y"})
            .method(
                "SaveEvenlySpacedSPCFile", &C::SaveEvenlySpacedSPCFile,
                {"filename", "firstx", "lastx", "numberofpoints", "y", "xunit", "yunit", "memo"})
            .arraySize("y", "numberofpoints");
        return b.table();
    }();
    return t;
}

// ---------------------------------------------------------------------------------------
// Preferences

int16_t I_SpecSpectrumFiles::GetDefaultFileFormat()
{
    // The stored format is narrowed to int16_t and returned as it is.
    return onPreferences(int16_t{0}, [](MainFramePreferences& p) {
        return static_cast<int16_t>(p.DefaultFileFormat);
    });
}

void I_SpecSpectrumFiles::SetDefaultFileFormat(int16_t format)
{
    // Only 1 and 2 are stored. Any other value is ignored without a report, including 0, which
    // SaveDataFile takes as text without header; the setter returns nothing.
    if (format <= 0 || format >= 3)
        return;
    withPreferences(
        [&](MainFramePreferences& p) { p.DefaultFileFormat = static_cast<uint32_t>(format); });
}

bool I_SpecSpectrumFiles::GetCheckOpenFileParameters()
{
    return onPreferences(
        false, [](MainFramePreferences& p) { return p.spectrum.CheckFileConformity != 0; });
}

void I_SpecSpectrumFiles::SetCheckOpenFileParameters(bool check)
{
    // The preference is kept as 1 or 0; the getter reads any nonzero value as true.
    withPreferences(
        [&](MainFramePreferences& p) { p.spectrum.CheckFileConformity = check ? 1 : 0; });
}

// ---------------------------------------------------------------------------------------
// Spectrum files of one kind

bool I_SpecSpectrumFiles::saveKind(int16_t channel, const std::string& file, Kind kind,
                                   std::source_location where)
{
    if (!fileNameUsable(file))
        return false;
    // kAllChannels gets past the range check; the refusal text gives it as 99.
    if (channel != kAllChannels && !spectrumFilesValidChannel(channel))
        return platform::automation::FailureReports::refuse(
            "Nothing was written: there is no channel " + std::to_string(channel) +
            " (0 to 7, or 99 for every channel).");
    return onView(
        false,
        [&](CHarluneSpectrumView& view) {
            // The format is read before the wait cursor starts, so a frame without preferences
            // throws before any file is touched.
            const int format = defaultFileFormat();
            SpectrumFilesWaitCursor wait(view.window());
            ChannelSpectra& spectra = view.document().spectra();
            const ChannelArrays& values = arraysOf(spectra, kind);
            // Null for sample and processed, whose channels are all written without a stored
            // check.
            const ChannelFlags* stored = storedOf(spectra, kind);
            // Every channel under its own name beside the given name's base, as the window's
            // save commands name them; one channel under the name as given.
            const std::string base = channel == kAllChannels ? cutBeforeFirstDotInName(file) : "";
            bool allWritten = true;
            int tried = 0;
            // Example: with kAllChannels, one file is written for each channel that has the kind
            // stored, each named from the given name's base; with channel 2, only channel 2 is
            // written, under the name as given. The loop does not check whether a channel is
            // enabled.
            for (int k = 0; k < kSpectrumChannels; ++k) {
                if (channel != kAllChannels && k != channel)
                    continue;
                // A channel with no stored spectrum of the kind is skipped: it is neither written
                // nor counted as tried.
                if (stored != nullptr && (*stored)[k] == 0)
                    continue;
                ++tried;
                std::string name = file;
                if (channel == kAllChannels)
                    name = kind == Kind::Processed
                               ? view.processedChannelFileName(base, k)
                               : CHarluneSpectrumView::channelFileName(base, k, fileWord(kind));
                // Each channel's header comes from the view; for dark, reference and sample dark,
                // it is replaced by the header recorded with that stored spectrum.
                SpectrumFileHeader header = view.dataFileHeader(k);
                if (const auto storedKind = storedKindOf(kind))
                    header = view.storedHeader(header, *storedKind, k);
                const int result = view.document().WriteDataFile(
                    name, header, format, spectra.wavelengths[k].data(), values[k].data(),
                    spectrumFilesAddSpcExtension(format, name));
                // fileWritten comes first so it runs for every channel and reports every declined
                // overwrite, even after an earlier failure; with allWritten first, the && would
                // skip it once a write had failed.
                allWritten = fileWritten(result, name) && allWritten;
            }
            // Nothing stored, nothing written: the client is told so instead of a success.
            if (tried == 0) {
                // Example: SaveReference(2, name) with no reference stored for channel 2 reports
                // "Nothing was written: no reference spectrum is stored for Slave 2."
                platform::automation::FailureReports::add(
                    std::string("Nothing was written: no ") + kindWords(kind) +
                    " spectrum is stored for " +
                    (channel == kAllChannels ? std::string("any channel") : channelWords(channel)) +
                    ".");
                return false;
            }
            // With several channels, one failed write makes the answer false while the files
            // already written stay on disk.
            return allWritten;
        },
        where);
}

bool I_SpecSpectrumFiles::openKind(int16_t channel, const std::string& file, Kind kind,
                                   std::source_location where)
{
    if (!fileNameUsable(file))
        return false;
    // Opening takes a single channel; kAllChannels is refused here.
    if (!spectrumFilesValidChannel(channel))
        return platform::automation::FailureReports::refuse(
            "Nothing was read: there is no channel " + std::to_string(channel) + " (0 to 7).");
    return onView(
        false,
        [&](CHarluneSpectrumView& view) {
            // Showing a sample file freezes the window: not under a running time acquisition,
            // which samples from the scans the window shows.
            if (kind == Kind::Sample) {
                const std::string refusal =
                    view.freezeRefusal(CHarluneSpectrumView::kShowingAFileFreezes);
                if (!refusal.empty()) {
                    // The refusal is shown in the window's status text as well as reported to the
                    // client.
                    view.showStatusText(refusal);
                    return platform::automation::FailureReports::refuse(refusal);
                }
            }
            SpectrumFilesWaitCursor wait(view.window());
            // Both scratch arrays live on the heap and are zeroed, so a point past the end of a
            // shorter file reads 0 when copied below.
            auto wavelengths = std::make_unique<SpectrumArray>();
            auto values = std::make_unique<SpectrumArray>();
            wavelengths->fill(0.0);
            values->fill(0.0);
            SpectrumFileHeader header;
            // A file the reader refused (it has told the user why) changes nothing.
            if (view.document().ReadDataFile(file, header, *wavelengths, *values) != kDataFileOk)
                return false;
            // Example: "a.spc" and "a.SPC" skip the conformity check, while "a.Spc" and "a.txt" do
            // not; a name shorter than three characters gives an empty tail and is checked.
            const std::string tail = file.size() >= 3 ? file.substr(file.size() - 3) : "";
            // A nonzero answer from the check ends the call with false before the document's
            // arrays are touched.
            if (tail != "spc" && tail != "SPC" &&
                view.CheckFileAcquisitionParameters(header, *wavelengths, file) != 0)
                return false;

            ChannelSpectra& spectra = view.document().spectra();
            // The copy takes the configuration's pixel count of values, not the file's point
            // count; the zero fill covers a file with fewer points.
            std::copy_n(values->begin(), spectrumFilesPixelCount(view),
                        arraysOf(spectra, kind)[channel].begin());
            if (ChannelFlags* stored = storedOf(spectra, kind))
                (*stored)[channel] = 1;
            // For the stored kinds, the view records the spectrum as taken from the file's header.
            if (const auto storedKind = storedKindOf(kind))
                view.noteTakenFrom(*storedKind, channel, header);
            if (kind == Kind::Dark) {
                // The view's overall dark flag is 1 only when every channel the configuration
                // enables has a stored dark. Example: with channels 0 and 1 enabled and a dark
                // opened only for 0, the flag is 0.
                bool all = true;
                for (int k = 0; k < kSpectrumChannels; ++k)
                    if (view.configuration().GetChannelEnabled(k) == 1 &&
                        spectra.darkStored[k] == 0)
                        all = false;
                view.setDarkStored(all ? 1 : 0);
            }
            if (kind == Kind::Processed) {
                // A processed file's values become the chart's Y data for the channel directly,
                // without the processing pass the other kinds run.
                if (view.chartData() != 0)
                    platform::chart::XrtDataSetYData(view.chartData(), channel,
                                                     spectra.processed[channel].data(),
                                                     kSpectrumPoints, 0);
            } else {
                // A sample file sets the snapshot state to 1 before the spectra are processed;
                // every kind then replots.
                if (kind == Kind::Sample)
                    view.setSnapshotState(1);
                view.ProcessSpectra();
            }
            view.PlotSpectra();
            return true;
        },
        where);
}

bool I_SpecSpectrumFiles::SaveDark(int16_t channel, const std::string& file)
{
    return saveKind(channel, file, Kind::Dark);
}

bool I_SpecSpectrumFiles::SaveReference(int16_t channel, const std::string& file)
{
    return saveKind(channel, file, Kind::Reference);
}

bool I_SpecSpectrumFiles::SaveSampleDark(int16_t channel, const std::string& file)
{
    return saveKind(channel, file, Kind::SampleDark);
}

bool I_SpecSpectrumFiles::SaveProcessed(int16_t channel, const std::string& file)
{
    return saveKind(channel, file, Kind::Processed);
}

bool I_SpecSpectrumFiles::SaveSample(int16_t channel, const std::string& file)
{
    // Sample has no stored flag, so every channel asked for is written, whatever its sample holds.
    return saveKind(channel, file, Kind::Sample);
}

bool I_SpecSpectrumFiles::OpenDark(int16_t channel, const std::string& file)
{
    return openKind(channel, file, Kind::Dark);
}

bool I_SpecSpectrumFiles::OpenReference(int16_t channel, const std::string& file)
{
    return openKind(channel, file, Kind::Reference);
}

bool I_SpecSpectrumFiles::OpenSampleDark(int16_t channel, const std::string& file)
{
    return openKind(channel, file, Kind::SampleDark);
}

bool I_SpecSpectrumFiles::OpenProcessed(int16_t channel, const std::string& file)
{
    return openKind(channel, file, Kind::Processed);
}

bool I_SpecSpectrumFiles::OpenSample(int16_t channel, const std::string& file)
{
    return openKind(channel, file, Kind::Sample);
}

// ---------------------------------------------------------------------------------------
// Settings, configuration, time parameters and experiment files

bool I_SpecSpectrumFiles::SaveDisplaySettings(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // The current name is kept first because the write may make the written file current; it
        // is put back unless makeCurrent was asked and the write succeeded.
        const std::string current = view.displaySettingsFile();
        int error = 0;
        const bool written = view.WriteDisplaySettings(file, &error);
        if (!makeCurrent || !written)
            view.setDisplaySettingsFile(current);
        // reportSaveFailure uses the error code the writer filled in.
        if (!written)
            reportSaveFailure(SavedFile::DisplaySettings, file, error);
        return written;
    });
}

bool I_SpecSpectrumFiles::OpenDisplaySettings(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file) || !settingsFileOpens(file, SettingsFileKind::DisplaySettings))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // The same restore applies here: without makeCurrent the earlier name comes back. Once the
        // file has passed the checks the call answers true, whatever the read did.
        const std::string current = view.displaySettingsFile();
        view.ReadDisplaySettings(file);
        if (!makeCurrent)
            view.setDisplaySettingsFile(current);
        return true;
    });
}

bool I_SpecSpectrumFiles::SaveSpectrometerConfig(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        int error = 0;
        const bool written = view.SaveSpectrometerConfiguration(file, &error);
        // Unlike display settings, the name is set here only on success with makeCurrent; a failed
        // save leaves it unchanged.
        if (written && makeCurrent)
            view.setConfigurationFile(file);
        if (!written)
            reportSaveFailure(SavedFile::SpectrometerConfiguration, file, error);
        return written;
    });
}

bool I_SpecSpectrumFiles::OpenSpectrometerConfig(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file) ||
        !settingsFileOpens(file, SettingsFileKind::SpectrometerConfiguration))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // Configure Hardware for a configuration never set up, unanswered during an outside
        // client's call: not what the file asks for, not loaded and not made the default.
        if (setUpUnanswerable(view, file))
            return false;
        // UnattendedNotes counts notes raised while nobody can answer; a change across the load
        // means the load raised one, and the call fails without making the file current.
        const unsigned long unanswered = platform::win::UnattendedNotes();
        view.configuration().Load(file);
        if (platform::win::UnattendedNotes() != unanswered)
            return false;
        if (makeCurrent)
            view.setConfigurationFile(file);
        return true;
    });
}

bool I_SpecSpectrumFiles::SaveTimeAcqParameters(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        int error = 0;
        // A nonzero result from the writer means the file was written.
        const bool written = view.WriteTimeAcquisitionParameters(file, &error) != 0;
        if (written && makeCurrent)
            view.setTimeParametersFile(file);
        if (!written)
            reportSaveFailure(SavedFile::TimeParameters, file, error);
        return written;
    });
}

bool I_SpecSpectrumFiles::OpenTimeAcqParameters(const std::string& file, bool makeCurrent)
{
    if (!fileNameUsable(file) || !settingsFileOpens(file, SettingsFileKind::TimeParameters))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // The read's own result is not checked; after the file-kind check, the call answers true.
        view.ReadTimeAcquisitionParameters(file);
        if (makeCurrent)
            view.setTimeParametersFile(file);
        return true;
    });
}

bool I_SpecSpectrumFiles::SaveExperiment(const std::string& file)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // The data files the experiment would replace are asked about in one question, and a
        // declined one leaves everything as it was (for an outside client, which answers
        // nothing, the question it could not answer is the reason, reported with it).
        int error = 0;
        std::string failed;
        // WriteExperiment fills error and failed, and the failure text is built from them.
        switch (view.document().WriteExperiment(file, view, &error, &failed)) {
        case kDataFileOk:
            return true;
        case kDataFileOverwriteDeclined:
            if (!platform::win::IsUnattended())
                platform::automation::FailureReports::add(
                    "Nothing was written: the user chose not to replace the data files of the "
                    "experiment " +
                    file + ".");
            return false;
        default: {
            // A script's user reads why in a box, as the menu's user does.
            const std::string text = experimentSaveFailureText(file, failed, error);
            // While reports are being gathered, the text goes to the client; otherwise it appears
            // in an error box with an Ok button.
            if (platform::automation::FailureReports::gathering())
                platform::automation::FailureReports::add(text);
            else
                view.document().questionWindow().showMessageBox(text, "Harlune Error",
                                                                SpectrumDocWindow::Buttons::Ok);
            return false;
        }
        }
    });
}

bool I_SpecSpectrumFiles::OpenExperiment(const std::string& file)
{
    if (!fileNameUsable(file) || !settingsFileOpens(file, SettingsFileKind::Experiment))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        // ReadExperiment's 0 means success; any other value makes the call answer false.
        return view.document().ReadExperiment(file, view) == 0;
    });
}

// ---------------------------------------------------------------------------------------
// The script's own arrays

bool I_SpecSpectrumFiles::SaveDataFile(const std::string& file, int16_t format, Values x, Values y)
{
    if (!fileNameUsable(file))
        return false;
    // The refusal names the three accepted formats, 0 to 2.
    if (format < kTextWithoutHeader || format > kSpcXy)
        return platform::automation::FailureReports::refuse(
            "Nothing was written: the format is 0 (text without header), 1 (text with header) "
            "or 2 (SPC), not " +
            std::to_string(format) + ".");
    return onView(false, [&](CHarluneSpectrumView& view) {
        // The header, and with it the number of points taken from each array, comes from channel
        // 0's header.
        const SpectrumFileHeader header = view.dataFileHeader(0);
        const size_t points = static_cast<size_t>(header.numberOfPoints);
        const double* xs = x.take(points);
        const double* ys = y.take(points);
        // When both arrays are short, x is the one named.
        if (xs == nullptr || ys == nullptr)
            return platform::automation::FailureReports::refuse(
                "Nothing was written: " + fewerValues(xs == nullptr ? "x" : "y", points));
        // The cursor starts only after both arrays are taken, so a refusal shows none.
        SpectrumFilesWaitCursor wait(view.window());
        return fileWritten(
            view.document().WriteDataFile(file, header, format, xs, ys,
                                          spectrumFilesAddSpcExtension(format, file)),
            file);
    });
}

bool I_SpecSpectrumFiles::OpenDataFile(const std::string& file, Values x, Values y)
{
    if (!fileNameUsable(file))
        return false;
    return onView(false, [&](CHarluneSpectrumView& view) {
        auto wavelengths = std::make_unique<SpectrumArray>();
        auto values = std::make_unique<SpectrumArray>();
        wavelengths->fill(0.0);
        values->fill(0.0);
        SpectrumFileHeader header;
        // The file is read into the zeroed scratch arrays first, so a refused file changes neither
        // of the client's arrays.
        if (view.document().ReadDataFile(file, header, *wavelengths, *values) != kDataFileOk)
            return false;
        // The header's count is held to 0 to kSpectrumPoints, so a header claiming more points
        // copies no more than the scratch arrays hold; example: 5000 gives kSpectrumPoints.
        const size_t points =
            static_cast<size_t>(std::clamp(header.numberOfPoints, 0, kSpectrumPoints));
        double* xs = x.take(points);
        double* ys = y.take(points);
        if (xs == nullptr || ys == nullptr)
            return platform::automation::FailureReports::refuse(
                "Nothing was read into the arrays: " +
                fewerValues(xs == nullptr ? "x" : "y", points));
        // Only the first points values of x and y are written.
        std::copy_n(wavelengths->begin(), points, xs);
        std::copy_n(values->begin(), points, ys);
        return true;
    });
}

bool I_SpecSpectrumFiles::SaveEvenlySpacedSPCFile(const std::string& file, double firstX,
                                                  double lastX, int16_t numberOfPoints, Values y,
                                                  int16_t xUnit, int16_t yUnit,
                                                  const std::string& memo)
{
    if (!fileNameUsable(file))
        return false;
    // These checks, and the take of y, all run before onView, so a bad argument is refused without
    // touching the window.
    if (!std::isfinite(firstX) || !std::isfinite(lastX))
        return platform::automation::FailureReports::refuse(
            "Nothing was written: the first and the last X must be numbers.");
    // Example: 0 and kSpectrumPoints + 1 are refused; the smallest file has 1 point.
    if (numberOfPoints < 1 || numberOfPoints > kSpectrumPoints)
        return platform::automation::FailureReports::refuse(
            "Nothing was written: the number of points must be 1 to " +
            std::to_string(kSpectrumPoints) + ", not " + std::to_string(numberOfPoints) + ".");
    // The unit codes are bytes of the file's header.
    if (xUnit < 0 || xUnit > 255 || yUnit < 0 || yUnit > 255)
        return platform::automation::FailureReports::refuse(
            "Nothing was written: the X and Y unit codes must be 0 to 255.");
    // A null answer from take means y cannot supply numberOfPoints values.
    const double* values = y.take(static_cast<size_t>(numberOfPoints));
    if (values == nullptr)
        return platform::automation::FailureReports::refuse(
            "Nothing was written: " + fewerValues("y", static_cast<size_t>(numberOfPoints)));
    return onView(false, [&](CHarluneSpectrumView& view) {
        // This member neither reads the default format nor shows the wait cursor; the writer takes
        // the unit codes and the memo as given.
        return fileWritten(view.document().WriteEvenlySpacedSpcFile(
                               file, firstX, lastX, numberOfPoints, values, xUnit, yUnit, memo),
                           file);
    });
}

// ---------------------------------------------------------------------------------------
// The window's file commands

void I_SpecSpectrumFiles::command(void (CHarluneSpectrumView::*run)(), std::source_location where)
{
    // run points to a view member function that takes no arguments; where is passed through so a
    // failure names the Dialog member, not this helper.
    withView([&](CHarluneSpectrumView& view) { (view.*run)(); }, where);
}

void I_SpecSpectrumFiles::SaveDarkDialog()
{
    // Each Dialog member returns nothing, so whether the command ran is not reported back.
    command(&CHarluneSpectrumView::OnSaveDark);
}

void I_SpecSpectrumFiles::SaveReferenceDialog()
{
    command(&CHarluneSpectrumView::OnSaveReference);
}

void I_SpecSpectrumFiles::SaveSampleDialog()
{
    command(&CHarluneSpectrumView::OnSaveSample);
}

void I_SpecSpectrumFiles::SaveSampleDarkDialog()
{
    command(&CHarluneSpectrumView::OnSaveSampleDark);
}

void I_SpecSpectrumFiles::SaveProcessedDialog()
{
    command(&CHarluneSpectrumView::OnSaveProcessed);
}

void I_SpecSpectrumFiles::SaveExperimentDialog()
{
    command(&CHarluneSpectrumView::OnSaveExperiment);
}

void I_SpecSpectrumFiles::SaveDisplaySettingsDialog()
{
    command(&CHarluneSpectrumView::OnSaveDisplaySettings);
}

void I_SpecSpectrumFiles::SaveSpectrometerConfigDialog()
{
    command(&CHarluneSpectrumView::OnSaveSpectrometerConfiguration);
}

void I_SpecSpectrumFiles::SaveTimeAcqParametersDialog()
{
    command(&CHarluneSpectrumView::OnSaveTimeParameters);
}

void I_SpecSpectrumFiles::OpenDarkDialog()
{
    command(&CHarluneSpectrumView::OnOpenDark);
}

void I_SpecSpectrumFiles::OpenReferenceDialog()
{
    command(&CHarluneSpectrumView::OnOpenReference);
}

void I_SpecSpectrumFiles::OpenSampleDarkDialog()
{
    command(&CHarluneSpectrumView::OnOpenSampleDark);
}

void I_SpecSpectrumFiles::OpenSampleDialog()
{
    command(&CHarluneSpectrumView::OnOpenSample);
}

void I_SpecSpectrumFiles::OpenProcessedDialog()
{
    command(&CHarluneSpectrumView::OnOpenProcessed);
}

void I_SpecSpectrumFiles::OpenDisplaySettingsDialog()
{
    // The Open members for display settings and time parameters run the window's Restore commands.
    command(&CHarluneSpectrumView::OnRestoreDisplaySettings);
}

void I_SpecSpectrumFiles::OpenExperimentDialog()
{
    command(&CHarluneSpectrumView::OnOpenExperiment);
}

void I_SpecSpectrumFiles::OpenTimeAcqParametersDialog()
{
    command(&CHarluneSpectrumView::OnRestoreTimeParameters);
}

void I_SpecSpectrumFiles::OpenSpectrometerConfigDialog()
{
    command(&CHarluneSpectrumView::OnOpenSpectrometerConfiguration);
}
