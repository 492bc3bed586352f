/*
 * Reads and writes a spectrum window's time-acquisition parameters in INI sections, finds the
 * spectrum files an earlier run left beside a filename, and writes a run's stream file.
 * readTimeParameters and writeTimeParameters share the section names, operand and operation tables
 * and unit names below, so every value they write parses back into the same field.
 * TimeAcquisitionStreamFile is used in the order open, start, addRow until the last row, close.
 * Once any write fails, it keeps the file cut to whole rows and refuses further rows. The
 * analog-output maker is a single process-wide function that setTimeAnalogOutputFactory replaces
 * and makeTimeAnalogOutput calls.
 */
#include "app/spectrum/TimeAcquisition.h"

#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/WindowsPaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace app::spectrum {

namespace {

constexpr const char* kTimeAcquisitionParametersSection = "Acquisition Parameters";
// Indexed by the ComboOperation codes, so a stored name maps back to its code by position.
constexpr const char* kOperationNames[4] = {"Add", "Subtract", "Multiply", "Divide"};
// Indexed by operand code: 0 to 5 are channels A to F, 6 and 7 the two combinations.
constexpr const char* kOperandNames[8] = {"A", "B", "C", "D", "E", "F", "Combo1", "Combo2"};

TimeAnalogOutputFactory& analogOutputFactory()
{
    // A function-local static, built on first use, so it exists before any caller reaches it.
    static TimeAnalogOutputFactory factory;
    return factory;
}

// The leading integer of a text as atoi reads it, saturating instead of wrapping.
long long timeAcquisitionLeadingInteger(const std::string& text)
{
    // Text with no leading number gives 0, and leading blanks are skipped. Out-of-range text gives
    // LLONG_MIN or LLONG_MAX.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value;
}

template <typename T> T timeAcquisitionClampTo(long long value)
{
    // For uint32_t, "-5" gives 0 and "99999999999" gives 4294967295; in-range values pass
    // unchanged.
    return static_cast<T>(
        std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// An integer key of the file: the default when it is missing, clamped into the field.
template <typename T>
T readField(CINIFileSupport& store, const char* section, const char* key, T def)
{
    // The default goes through the same text parse as a stored value, so both take one path. Text
    // such as "12abc" reads as 12.
    const std::string text = store.GetStringDefault(section, key, std::to_string(def).c_str());
    return timeAcquisitionClampTo<T>(timeAcquisitionLeadingInteger(text));
}

std::string timeAcquisitionChannelSection(int k)
{
    // k 0 to 5 gives "ChannelA" to "ChannelF".
    return std::string("Channel") + static_cast<char>('A' + k);
}

std::string comboSection(int k)
{
    // k 0 and 1 give "Combo1" and "Combo2".
    return "Combo" + std::to_string(k + 1);
}

} // namespace

uint64_t timeUnitToMs(uint32_t value, uint16_t unit)
{
    switch (unit) {
    case kTimeUnitHours:
        // The product is taken in 64 bits, so even the largest uint32_t value in hours fits. For
        // example, 2 hours gives 7200000.
        return uint64_t{value} * 3600000u;
    case kTimeUnitMinutes:
        return uint64_t{value} * 60000u;
    case kTimeUnitSeconds:
        return uint64_t{value} * 1000u;
    default:
        return value;
    }
}

const char* timeUnitName(uint16_t unit)
{
    switch (unit) {
    case kTimeUnitHours:
        return "Hours";
    case kTimeUnitMinutes:
        return "Minutes";
    case kTimeUnitSeconds:
        return "Seconds";
    default:
        // Unknown codes are named "Milliseconds", matching timeUnitToMs, so they read back as the
        // milliseconds code.
        return "Milliseconds";
    }
}

uint16_t timeUnitOfName(const std::string& name)
{
    if (name == "Hours")
        return kTimeUnitHours;
    if (name == "Minutes")
        return kTimeUnitMinutes;
    if (name == "Milliseconds")
        return kTimeUnitMilliseconds;
    // An empty or unknown name gives seconds, which is also the default of all three interval
    // units.
    return kTimeUnitSeconds;
}

double comboResult(uint32_t operation, double first, double second)
{
    switch (operation) {
    case Subtract:
        return first - second;
    case Multiply:
        return first * second;
    case Divide:
        // Only an exact zero divisor is caught; a tiny divisor still gives a huge quotient.
        return second == 0.0 ? 0.0 : first / second;
    default:
        // Any code outside Subtract to Divide is treated as Add.
        return first + second;
    }
}

void setTimeFilename(TimeAcquisitionSettings& settings, const std::string& text)
{
    // One byte is held back, so the zero filled in by the memset always terminates the array.
    const std::string cut = cutAtCharacterBoundary(text, kTimeFilenameBytes - 1);
    std::memset(settings.Filename, 0, sizeof settings.Filename);
    std::memcpy(settings.Filename, cut.data(), cut.size());
}

std::string timeFilename(const TimeAcquisitionSettings& settings)
{
    // strnlen is bounded by the array, so an array with no zero byte still yields at most 260
    // characters.
    return std::string(settings.Filename, strnlen(settings.Filename, sizeof settings.Filename));
}

namespace {

// Calls found with each entry of the folder of filename named as a spectrum file of a run
// under that name, until it answers false.
template <typename Found> void forEachTimeRunFile(const std::string& filename, Found found)
{
    namespace fs = std::filesystem;
    const fs::path path(filename);
    const std::string stem = path.filename().string();
    // A filename ending in a separator has no last component, so it matches nothing.
    if (stem.empty())
        return;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder, or a failed step, end the scan
    // quietly instead of throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The entry name must be the stem, a dot and at least one more character. The prefix test
        // is case-sensitive.
        if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
            name[stem.size()] != '.')
            continue;
        // With stem "TestTime", "TestTime.00012.txt" has its first non-digit at index 14, the dot.
        // That is 14 - 8 - 1 = 5 digits, so it matches; "TestTime.0001.txt" has 4 and is skipped.
        // A non-digit right after the dot gives 0 digits; a name ending in digits gives npos.
        const std::size_t digits = name.find_first_not_of("0123456789", stem.size() + 1);
        if (digits != std::string::npos && digits - stem.size() - 1 >= 5 && name[digits] == '.' &&
            !found(*it))
            return;
    }
}

} // namespace

bool timeRunFilesExist(const std::string& filename)
{
    bool exists = false;
    forEachTimeRunFile(filename, [&](const std::filesystem::directory_entry&) {
        exists = true;
        // Returning false stops the scan at the first match.
        return false;
    });
    return exists;
}

std::vector<std::string> timeRunFiles(const std::string& filename)
{
    std::vector<std::string> files;
    forEachTimeRunFile(filename, [&](const std::filesystem::directory_entry& entry) {
        std::error_code error;
        // If the directory test itself fails, it answers false, so the entry is still listed.
        if (!entry.is_directory(error))
            files.push_back(entry.path().string());
        return true;
    });
    // The order is plain byte order of the full paths.
    std::sort(files.begin(), files.end());
    return files;
}

void derivePixel(TimeChannelRecord& channel, const CSpectrometerConfiguration& configuration)
{
    // Channel 8, the temperature read-out, and any other value keep the Pixel they have.
    if (channel.SpectrometerChannel >= 0 && channel.SpectrometerChannel < 8)
        channel.Pixel =
            configuration.WavelengthToPixel(channel.SpectrometerChannel, channel.Wavelength);
}

void readTimeParameters(CINIFileSupport& store, TimeAcquisitionParameters& parameters,
                        const CSpectrometerConfiguration* configuration)
{
    // A default-built record supplies every missing key's value, so the file and the header's
    // initial values cannot drift apart.
    const TimeAcquisitionSettings d;
    TimeAcquisitionSettings& s = parameters.settings;
    const char* a = kTimeAcquisitionParametersSection;
    s.StreamDataToDisk = readField<uint32_t>(store, a, "StreamDataToDisk", d.StreamDataToDisk);
    setTimeFilename(s, store.GetStringDefault(a, "Filename", d.Filename));
    s.SaveEveryAcquisition =
        readField<uint32_t>(store, a, "SaveEveryAcquisition", d.SaveEveryAcquisition);
    s.InitialDelay = readField<uint32_t>(store, a, "InitialDelay", d.InitialDelay);
    s.LogFrequency = readField<uint32_t>(store, a, "LogFrequency", d.LogFrequency);
    s.SaveFullSpectrum = readField<uint32_t>(store, a, "SaveFullSpectrum", d.SaveFullSpectrum);
    // The empty default goes through timeUnitOfName and gives seconds.
    s.InitialDelayUnit = timeUnitOfName(store.GetStringDefault(a, "InitialDelayUnit", ""));
    s.Frequency = readField<uint32_t>(store, a, "Frequency", d.Frequency);
    s.FrequencyUnit = timeUnitOfName(store.GetStringDefault(a, "FrequencyUnit", ""));
    s.Duration = readField<uint32_t>(store, a, "Duration", d.Duration);
    s.DurationUnit = timeUnitOfName(store.GetStringDefault(a, "DurationUnit", ""));
    s.ContinueUntilManuallyStopped = readField<uint32_t>(store, a, "ContinueUntilManuallyStopped",
                                                         d.ContinueUntilManuallyStopped);
    s.ShowValuesInStatusBar =
        readField<uint32_t>(store, a, "ShowValuesInStatusBar", d.ShowValuesInStatusBar);

    for (int k = 0; k < kTimeChannels; ++k) {
        const std::string section = timeAcquisitionChannelSection(k);
        const char* c = section.c_str();
        const TimeChannelRecord cd;
        TimeChannelRecord& r = parameters.channels[k];
        r.Enabled = readField<uint32_t>(store, c, "Enabled", cd.Enabled);
        r.Wavelength = store.GetDoubleDefault(c, "Wavelength", cd.Wavelength);
        // Pixel is read before SpectrometerChannel, but it is derived only after the channel is
        // known, further down.
        r.Pixel = readField<int32_t>(store, c, "Pixel", cd.Pixel);
        r.Bandwidth = readField<int32_t>(store, c, "Bandwidth", cd.Bandwidth);
        r.Factor = store.GetDoubleDefault(c, "Factor", cd.Factor);
        r.Offset = store.GetDoubleDefault(c, "Offset", cd.Offset);
        r.Plotted = readField<uint32_t>(store, c, "Plotted", cd.Plotted);
        r.RateOnly = readField<uint32_t>(store, c, "RateOnly", cd.RateOnly);
        r.RateBandwidth = readField<int32_t>(store, c, "RateBandwidth", cd.RateBandwidth);
        const std::string spectrometer = store.GetStringDefault(c, "SpectrometerChannel", "");
        // "Slave3" parses from character 5 and gives 3. The first five characters are not checked,
        // so any longer name is read the same way. "Slave" alone, or an empty value, gives 0.
        if (spectrometer == "Master" || spectrometer.size() <= 5)
            r.SpectrometerChannel = 0;
        else
            r.SpectrometerChannel = timeAcquisitionClampTo<int32_t>(
                timeAcquisitionLeadingInteger(spectrometer.substr(5)));
        r.DACEnabled = readField<uint32_t>(store, c, "DACEnabled", cd.DACEnabled);
        // Only a stored or default Pixel of -1 is derived, and only when a configuration is given.
        if (r.Pixel == -1 && configuration != nullptr)
            derivePixel(r, *configuration);
    }

    for (int k = 0; k < kTimeCombos; ++k) {
        const std::string section = comboSection(k);
        const char* c = section.c_str();
        const TimeComboRecord cd;
        TimeComboRecord& r = parameters.combos[k];
        r.Enabled = readField<uint32_t>(store, c, "Enabled", cd.Enabled);
        r.Factor = store.GetDoubleDefault(c, "Factor", cd.Factor);
        r.Offset = store.GetDoubleDefault(c, "Offset", cd.Offset);
        r.Plotted = readField<uint32_t>(store, c, "Plotted", cd.Plotted);
        r.RateOnly = readField<uint32_t>(store, c, "RateOnly", cd.RateOnly);
        // Unlike the channel records, a combination's RateBandwidth is unsigned, so a negative
        // stored value clamps to 0.
        r.RateBandwidth = readField<uint32_t>(store, c, "RateBandwidth", cd.RateBandwidth);
        // A name not in the table leaves the field as it was before the read, not the record's
        // default.
        const auto operand = [&](const char* key, uint32_t& field) {
            const std::string name = store.GetStringDefault(c, key, "A");
            for (uint32_t i = 0; i < 8; ++i)
                if (name == kOperandNames[i])
                    field = i;
        };
        operand("FirstChannel", r.FirstChannel);
        operand("SecondChannel", r.SecondChannel);
        const std::string operation = store.GetStringDefault(c, "Operation", "Add");
        // Operation is reset first, so an unknown name gives Add rather than the old value.
        r.Operation = Add;
        for (uint32_t i = 0; i < 4; ++i)
            if (operation == kOperationNames[i])
                r.Operation = i;
        r.DACEnabled = readField<uint32_t>(store, c, "DACEnabled", cd.DACEnabled);
    }
}

bool writeTimeParameters(CINIFileSupport& store, const TimeAcquisitionParameters& parameters,
                         int* error)
{
    const TimeAcquisitionSettings& s = parameters.settings;
    const char* a = kTimeAcquisitionParametersSection;
    // All writes of this call go into one batch, which endBatch commits at the end; the result of
    // each single write is not checked.
    store.beginBatch();
    store.WriteUInt(a, "StreamDataToDisk", s.StreamDataToDisk);
    store.WriteString(a, "Filename", timeFilename(s).c_str());
    store.WriteUInt(a, "SaveEveryAcquisition", s.SaveEveryAcquisition);
    store.WriteUInt(a, "InitialDelay", s.InitialDelay);
    store.WriteUInt(a, "LogFrequency", s.LogFrequency);
    store.WriteUInt(a, "SaveFullSpectrum", s.SaveFullSpectrum);
    store.WriteString(a, "InitialDelayUnit", timeUnitName(s.InitialDelayUnit));
    store.WriteUInt(a, "Frequency", s.Frequency);
    store.WriteString(a, "FrequencyUnit", timeUnitName(s.FrequencyUnit));
    store.WriteUInt(a, "Duration", s.Duration);
    store.WriteString(a, "DurationUnit", timeUnitName(s.DurationUnit));
    store.WriteUInt(a, "ContinueUntilManuallyStopped", s.ContinueUntilManuallyStopped);
    store.WriteUInt(a, "ShowValuesInStatusBar", s.ShowValuesInStatusBar);

    for (int k = 0; k < kTimeChannels; ++k) {
        const std::string section = timeAcquisitionChannelSection(k);
        const char* c = section.c_str();
        const TimeChannelRecord& r = parameters.channels[k];
        store.WriteUInt(c, "Enabled", r.Enabled);
        store.WriteDouble(c, "Wavelength", r.Wavelength);
        // Pixel, Bandwidth and RateBandwidth are signed, so they are written as decimal text; -1
        // survives the round trip through readField.
        store.WriteString(c, "Pixel", std::to_string(r.Pixel).c_str());
        store.WriteString(c, "Bandwidth", std::to_string(r.Bandwidth).c_str());
        store.WriteDouble(c, "Factor", r.Factor);
        store.WriteDouble(c, "Offset", r.Offset);
        store.WriteUInt(c, "Plotted", r.Plotted);
        store.WriteUInt(c, "RateOnly", r.RateOnly);
        store.WriteString(c, "RateBandwidth", std::to_string(r.RateBandwidth).c_str());
        const std::string spectrometer =
            r.SpectrometerChannel == 0 ? "Master" : "Slave" + std::to_string(r.SpectrometerChannel);
        store.WriteString(c, "SpectrometerChannel", spectrometer.c_str());
        store.WriteUInt(c, "DACEnabled", r.DACEnabled);
    }
    for (int k = 0; k < kTimeCombos; ++k) {
        const std::string section = comboSection(k);
        const char* c = section.c_str();
        const TimeComboRecord& r = parameters.combos[k];
        store.WriteUInt(c, "Enabled", r.Enabled);
        store.WriteDouble(c, "Factor", r.Factor);
        store.WriteDouble(c, "Offset", r.Offset);
        store.WriteUInt(c, "Plotted", r.Plotted);
        store.WriteUInt(c, "RateOnly", r.RateOnly);
        store.WriteUInt(c, "RateBandwidth", r.RateBandwidth);
        const auto operandName = [](uint32_t operand) {
            // An out-of-range code is written as "A", so the file always holds a name the reader
            // knows.
            return operand < 8 ? kOperandNames[operand] : kOperandNames[0];
        };
        store.WriteString(c, "FirstChannel", operandName(r.FirstChannel));
        store.WriteString(c, "SecondChannel", operandName(r.SecondChannel));
        store.WriteString(c, "Operation", kOperationNames[r.Operation < 4 ? r.Operation : 0]);
        store.WriteUInt(c, "DACEnabled", r.DACEnabled);
    }
    return store.endBatch(error);
}

std::string timeColumnsHeader(const std::array<TimeChannelRecord, kTimeChannels>& channels,
                              const std::array<TimeComboRecord, kTimeCombos>& combos)
{
    // With channels A and C and combination 1 enabled, the result is "Time (sec)\tChannel
    // A\tChannel C\tCombo 1".
    std::string header = "Time (sec)";
    for (int k = 0; k < kTimeChannels; ++k)
        if (channels[k].Enabled != 0)
            header += std::string("\tChannel ") + static_cast<char>('A' + k);
    for (int k = 0; k < kTimeCombos; ++k)
        if (combos[k].Enabled != 0)
            header += "\tCombo " + std::to_string(k + 1);
    return header;
}

void setTimeAnalogOutputFactory(TimeAnalogOutputFactory factory)
{
    // An empty factory makes later makeTimeAnalogOutput calls return null.
    analogOutputFactory() = std::move(factory);
}

std::unique_ptr<TimeAnalogOutput> makeTimeAnalogOutput(CHarluneSpectrumView& view)
{
    const TimeAnalogOutputFactory& factory = analogOutputFactory();
    return factory ? factory(view) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Stream file

TimeAcquisitionStreamFile::~TimeAcquisitionStreamFile()
{
    (void)close();
}

// Any file already open is flushed and closed first, and all failure state is reset.
bool TimeAcquisitionStreamFile::open(const std::string& path)
{
    (void)close();
    m_path = path;
    m_size = 0;
    m_failed = false;
    m_error = 0;
    // A read-only file is kept as it is, as the whole-file writers keep it: root would
    // otherwise empty it.
    struct stat entry
    {};
    // lstat decides whether a name exists, so a dangling link counts as existing and the file is
    // not taken as created. stat then follows the link to test the target's mode.
    const bool existed = ::lstat(path.c_str(), &entry) == 0;
    if (existed && ::stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        (entry.st_mode & S_IWUSR) == 0) {
        // The file is refused without opening it, so O_TRUNC never runs on it.
        m_error = EACCES;
        return false;
    }
    m_created = !existed;
    do
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        m_error = errno;
    return m_fd >= 0;
}

bool TimeAcquisitionStreamFile::start(const std::string& header, int valueColumns,
                                      uint32_t logFrequency, int precision, bool exponential)
{
    m_columns = valueColumns;
    m_logFrequency = logFrequency;
    // With precision 4 and fixed format, m_format becomes "%.4f\t". Clamping to 0 to 99 keeps the
    // longest form, "%.99e\t", within the 16-byte array.
    std::snprintf(m_format, sizeof m_format, exponential ? "%%.%de\t" : "%%.%df\t",
                  std::clamp(precision, 0, 99));
    m_times.clear();
    m_values.clear();
    m_rows = 0;
    if (m_fd < 0)
        return !m_failed;
    if (writeLines(header + "\r\n"))
        return true;
    // A file this run made holds nothing of it: it goes, so that a full disk keeps no empty
    // stream file.
    if (m_created && m_size == 0)
        ::unlink(m_path.c_str());
    return false;
}

// values must point at m_columns doubles, the count set by start.
bool TimeAcquisitionStreamFile::addRow(double time, const double* values, bool last)
{
    if (m_failed)
        return false;
    m_times.push_back(time);
    m_values.insert(m_values.end(), values, values + m_columns);
    ++m_rows;
    // The block is written when one more row than logFrequency is held. With 100, the 101st row
    // writes 101 rows; with 0, every row is written at once.
    if (m_rows > m_logFrequency || last)
        return writeHeld();
    return true;
}

// When no file is open, the held rows are dropped and the result tells only whether a failure was
// recorded.
bool TimeAcquisitionStreamFile::writeHeld()
{
    bool written = !m_failed;
    if (m_fd >= 0 && m_rows != 0) {
        m_text.clear();
        char number[512];
        for (uint64_t row = 0; row < m_rows; ++row) {
            // Times always carry three decimals; values use the format start built.
            std::snprintf(number, sizeof number, "%.3f\t", m_times[row]);
            m_text += number;
            for (int c = 0; c < m_columns; ++c) {
                std::snprintf(number, sizeof number, m_format, m_values[row * m_columns + c]);
                m_text += number;
            }
            m_text += "\r\n";
        }
        written = writeLines(m_text);
    }
    // Held rows are dropped even when the write failed.
    m_times.clear();
    m_values.clear();
    m_rows = 0;
    return written;
}

// m_size counts only bytes that form whole lines, so text must end in a line end for the count to
// match the file.
bool TimeAcquisitionStreamFile::writeLines(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error would loop for ever: call it a full
        // disk.
        const int error = n < 0 ? errno : ENOSPC;
        // Lines that reached the file whole stay; the part of the line the failure cut is
        // taken off again, so the file never ends in half a row.
        const std::size_t lineEnd = text.rfind('\n', done == 0 ? 0 : done - 1);
        // For text "1.0\t2.0\r\n3.0\t4.0\r\n" with 13 bytes written, the last '\n' before index 13
        // is at 8. whole is therefore 9, and the file is cut back to the first row.
        const std::size_t whole = done == 0 || lineEnd == std::string::npos ? 0 : lineEnd + 1;
        m_size += whole;
        // The truncate is retried only on EINTR, and its other errors are not reported; the write
        // error is the one kept.
        while (::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0 && errno == EINTR) {
        }
        fail(error);
        return false;
    }
    m_size += text.size();
    return true;
}

// Closing here and clearing the held rows make every later addRow, writeHeld and close report the
// failure without touching a descriptor.
void TimeAcquisitionStreamFile::fail(int error)
{
    m_failed = true;
    m_error = error;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_times.clear();
    m_values.clear();
    m_rows = 0;
}

bool TimeAcquisitionStreamFile::close()
{
    if (m_fd < 0)
        return !m_failed;
    // A failed flush has already closed the file through fail.
    if (!writeHeld())
        return false;
    // Some file systems (network ones) report a full disk or a used-up quota only here.
    const int result = ::close(m_fd);
    m_fd = -1;
    // EINTR from close is counted as success, and the descriptor is not closed again.
    if (result != 0 && errno != EINTR) {
        m_failed = true;
        m_error = errno;
        return false;
    }
    return true;
}

} // namespace app::spectrum
