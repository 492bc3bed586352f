#pragma once

#include "app/spectrum/SpectrumDocWindow.h"
#include "app/spectrum/SpectrumTypes.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The header record every spectrum-file save fills and the reader returns.
struct SpectrumFileHeader
{
    std::string version;
    std::string date;
    std::string user;
    std::string serialNumber;
    // ".spec" spellings of the spectrometer and A/D types.
    std::string spectrometerType;
    std::string adcType;
    // 0 master, 1 to 7 slaves.
    int32_t channel = 0;
    int32_t integrationTime = 0;
    // 1 when the integration time is not in milliseconds.
    int32_t microsecondFlag = 0;
    int32_t averages = 0;
    int32_t boxcar = 0;
    // Not written to files.
    int32_t flashDelay = 0;
    int32_t correctDark = 0;
    int32_t timeNormalized = 0;
    // Reference monitoring type 0 to 3.
    int32_t referenceType = 0;
    int32_t referenceChannel = 0;
    // 999 for a file without header.
    int32_t marker = 0;
    // Detector temperature in degrees; kTemperatureNotAcquired when none was read.
    float temperature = 0.0f;
    int32_t numberOfPoints = 0;
    std::string graphTitle;
    // False when the file's format carries no acquisition parameters (SPC files and tables
    // without header): the fields from serial number to temperature are then not the file's
    // and are neither compared with a window nor copied into one.
    bool carriesAcquisitionParameters = true;
};

inline constexpr float kTemperatureNotAcquired = -99999.0f;

namespace app::spectrum {

// Results of the writers and the reader.
enum DataFileResult : int
{
    kDataFileOk = 0,
    // Could not be created or written (writers), opened or used (reader).
    kDataFileFailed = 1,
    // A format, point count or array the writers cannot take.
    kDataFileBadArgument = 2,
    kDataFileOverwriteDeclined = 4,
    kDataFileHeaderlessDeclined = 6,
};

// Formats of WriteDataFile.
enum DataFileFormat : int
{
    kTextWithoutHeader = 0,
    kTextWithHeader = 1,
    kSpcXy = 2,
};

// How data rows print their value: exponent or fixed form, precision decimals.
struct RowFormat
{
    bool exponential = false;
    int precision = 3;
};

// The formatters and the parser below are pure functions (any thread); the file operations
// after them ask the window's questions and run on the GUI thread.

// The bytes of a text data file: the header lines (when withHeader) and one row per point,
// "\r\n" line ends, numbers in the "C" form whatever the process locale.
std::string formatTextDataFile(const SpectrumFileHeader& header, bool withHeader,
                               std::span<const double> wavelengths, std::span<const double> values,
                               RowFormat rowFormat);

// The SPC date word of a local time.
uint32_t spcDate(const std::tm& localTime);

// The bytes of an SPC file with X values (header, X floats, subfile header, Y floats).
std::string formatSpcXyFile(const SpectrumFileHeader& header, std::span<const double> wavelengths,
                            std::span<const double> values, const std::tm& localTime);

// The bytes of an evenly spaced SPC file.
std::string formatEvenlySpacedSpcFile(double firstX, double lastX, std::span<const double> values,
                                      uint8_t xUnit, uint8_t yUnit, const std::string& comment,
                                      const std::tm& localTime);

// What a file's bytes hold, as the reader sees them.
enum class DataFileContent
{
    // A text file with the "Harlune Version" header and its data rows.
    HeaderFile,
    // Rows of numbers without header.
    Table,
    // An SPC file this program wrote.
    OwnSpc,
    // An SPC file written by another program.
    ForeignSpc,
    // Empty, binary, or a header without spectral data.
    NoSpectralData,
    // A header naming a channel outside Master and Slave1 to Slave7.
    BadChannel,
    // A file that ends before the points it counts: a header file without its end marker, or
    // an SPC file of this program's, cut short (a copy broken off, a full disk); its missing
    // points would read as zeros.
    CutShort,
};

struct ParsedDataFile
{
    DataFileContent content = DataFileContent::NoSpectralData;
    SpectrumFileHeader header;
    // At most kSpectrumPoints each; header.numberOfPoints is their size.
    std::vector<double> wavelengths;
    std::vector<double> values;
    // For CutShort: the rows the file holds and the points its header counts, and whether
    // the file's format ends its data with a marker (a text file; SPC files have none).
    int32_t pointsRead = 0;
    int32_t pointsCounted = 0;
    bool formatEndsWithMarker = true;
};

// Parses a data file's bytes: never reads past them, never yields more than kSpectrumPoints
// points, and leaves a header with a channel in 0..7 and the point count it yields.
ParsedDataFile parseDataFile(std::string_view bytes);

// One data row as parseDataFile reads it: two numbers in the "C" form (wavelength, then
// value) with blanks or a tab between them; false when the line does not start with two.
bool parseDataRow(std::string_view line, double& wavelength, double& value);

// What the document's file operations use of the program.
struct DataFileContext
{
    SpectrumPreferences& preferences;
    // Asks the questions and shows the errors. Null (a caller without any window) answers
    // every question No, so nothing is overwritten or opened unasked.
    SpectrumDocWindow* window = nullptr;
    // The local time stamped into SPC files.
    std::function<std::tm()> localTime;
    // Set while files are written with nobody to answer (a running time acquisition, whose
    // overwrite question was asked when it started): existing files are replaced without a
    // question and the text of every failure is added here instead of shown.
    std::vector<std::string>* heldFailures = nullptr;
};

// Tells the user that path could not be written and why (error: the errno of the failed
// step, 0 when unknown), or keeps the text while failures are held.
void reportWriteFailure(DataFileContext& context, const std::string& path, int error);

// Why a file could not be written (a sentence for the user): a name that is a folder or too
// long, a missing folder, a full disk, a used-up quota or a read-only disk (error, the errno of
// the failed step, or the folder's own check), a folder that cannot be written to, a read-only
// file, else the system's text for error ("The disk may be full." when error is 0).
std::string fileWriteFailure(const std::string& path, int error);

// Why a file cannot be opened for reading (a sentence for the user: missing, a folder, not a
// regular file, or the system's text for the error), empty when it is a regular file that
// opens.
std::string fileOpenFailure(const std::string& path);

// The files a save writes, as the text of its failure names them.
enum class SavedFile
{
    Experiment,
    DisplaySettings,
    TimeParameters,
    SpectrometerConfiguration,
};

// The whole text of the box that tells why a save of a settings file to path failed (error as
// for fileWriteFailure); the same text answers an automation client's failed save.
std::string saveFailureText(SavedFile file, const std::string& path, int error);

// The error a save of several files gives when two of them would be one file (the second
// would replace the first): failedFile is then the later of the two.
inline constexpr int kWrittenTwiceError = -1;

// Whether two paths name one file (the same path written differently, or through links to
// the same place), whether it exists yet or not.
bool sameFile(const std::string& a, const std::string& b);

// The index of the first of paths that names the same file as an earlier one; nullopt when
// they all differ.
std::optional<std::size_t> repeatedFile(const std::vector<std::string>& paths);

// The whole text that tells why the save of the experiment at path failed at failedFile, the
// experiment itself (or empty) or one of its data files (error as for fileWriteFailure, or
// kWrittenTwiceError when failedFile is a data file that would be written over the experiment
// or over another of its data files).
std::string experimentSaveFailureText(const std::string& path, const std::string& failedFile,
                                      int error);

// The whole text that tells why the experiment at path was not written: kept, files that are
// not its own stood where it writes, and the user chose to keep them (asked) or nobody could be
// asked whether to replace them.
std::string experimentKeptFilesText(const std::string& path, const std::vector<std::string>& kept,
                                    bool asked);

// The settings files a spectrum window opens.
enum class SettingsFileKind
{
    Experiment,
    DisplaySettings,
    SpectrometerConfiguration,
    TimeParameters,
};

// Why the data file at path, which ends after pointsRead of the pointsCounted points its
// header gives (0: no count known) and has no end marker, is not read (a sentence for the
// user).
std::string cutShortText(const std::string& path, int32_t pointsRead, int32_t pointsCounted);

// Why the readers refuse the data file at path that parsed so (a sentence for the user): an
// SPC file of another program, no spectral data, a channel out of range, a file cut short.
// Empty for a file they read.
std::string dataFileRefusal(const std::string& path, const ParsedDataFile& parsed);

// The text of dataFileRefusal when the data file at path is cut short; empty for any other
// file (whole, unreadable or not a data file at all).
std::string dataFileCutShort(const std::string& path);

// Why path cannot be opened as a settings file of kind (the whole text for the user: the file
// does not open, is empty, or lacks what every file of the kind holds), empty when it can.
std::string settingsFileRefusal(const std::string& path, SettingsFileKind kind);

// The local time of the clock.
std::tm currentLocalTime();

// Asks before path is overwritten (when "FileOverwriteWarning" is on, the file exists and the
// context holds no questions); true when it may be written. The dialog's check box is stored
// back into the preference.
bool confirmOverwrite(DataFileContext& context, const std::string& path);
// The same for files written together: one question names every one of them that would be
// replaced, and its answer holds for all; true when they may all be written.
bool confirmOverwrite(DataFileContext& context, const std::vector<std::string>& paths);

// Writes one spectrum of numberOfPoints points (the header's count) in a format; SPC goes to
// path + ".spc", or to path itself when addSpcExtension is false. Returns a DataFileResult; a
// file that could not be written is reported to the user.
int writeDataFile(DataFileContext& context, const std::string& path,
                  const SpectrumFileHeader& header, int format, const double* wavelengths,
                  const double* values, bool addSpcExtension = true);

// Writes an evenly spaced SPC file of 1 to kSpectrumPoints values.
int writeEvenlySpacedSpcFile(DataFileContext& context, const std::string& path, double firstX,
                             double lastX, int numberOfPoints, const double* values, int xUnit,
                             int yUnit, const std::string& comment);

// Reads a text or own SPC data file. The arrays change only when the file was read; the
// header is always left usable (channel 0..7, at most kSpectrumPoints points). A file
// that cannot be used is reported to the user and gives kDataFileFailed.
int readDataFile(DataFileContext& context, const std::string& path, SpectrumFileHeader& header,
                 std::span<double, kSpectrumPoints> wavelengths,
                 std::span<double, kSpectrumPoints> values);

} // namespace app::spectrum
