#include "app/spectrum/SpectrumDataFile.h"

#include "app/spectrum/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace app::spectrum {

namespace {

constexpr std::string_view kHeaderStart = "Harlune Version";
constexpr std::string_view kBeginMarker = ">>>>>Begin Spectral Data<<<<<";
constexpr std::string_view kEndMarker = ">>>>>End Spectral Data<<<<<";
constexpr std::string_view kSpcMemo = "Harlune Data File";
constexpr std::string_view kSpcSource = "Harlune";
constexpr const char* kErrorCaption = "Harlune Error";

// Layout of the SPC files this program writes.
constexpr std::size_t kSpcHeaderSize = 512;
constexpr std::size_t kSpcSubheaderSize = 32;
constexpr uint8_t kSpcFlagXValues = 0x80;
constexpr uint8_t kSpcVersion = 0x4B;
constexpr uint8_t kSpcFloatExponent = 0x80;
constexpr std::size_t kSpcResolutionOffset = 36;
constexpr std::size_t kSpcSourceOffset = 45;
constexpr std::size_t kSpcTextFieldSize = 9;
constexpr std::size_t kSpcMemoOffset = 88;
constexpr std::size_t kSpcMemoSize = 130;

// Larger files are read only this far: no more rows than the arrays hold fit anyway.
constexpr std::size_t kMaxReadBytes = 32u << 20;

// ----- writing -----

void appendInt(std::string& out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double value, std::chars_format form, int precision)
{
    // Large enough for the fixed form of the largest double at the highest precision.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
    else
        out += '0';
}

// A text field of the positional header: a line break inside would shift every later line.
void appendText(std::string& out, const std::string& text)
{
    for (const char c : text)
        out += (c == '\r' || c == '\n') ? ' ' : c;
}

void appendLine(std::string& out, std::string_view key, const std::string& text)
{
    out += key;
    appendText(out, text);
    out += "\r\n";
}

void appendChannelName(std::string& out, int32_t channel)
{
    if (channel == 0) {
        out += "Master";
    } else {
        out += "Slave";
        appendInt(out, channel);
    }
}

const char* referenceTypeName(int32_t type)
{
    switch (type) {
    case 1:
        return "Single Point";
    case 2:
        return "By Wavelength";
    case 3:
        return "Integrated";
    default:
        return "Disabled";
    }
}

void appendHeader(std::string& out, const SpectrumFileHeader& header, int32_t numberOfPoints)
{
    out += "Harlune Version ";
    appendText(out, header.version);
    out += " Data File\r\n";
    out += "++++++++++++++++++++++++++++++++++++\r\n";
    appendLine(out, "Date: ", header.date);
    appendLine(out, "User: ", header.user);
    appendLine(out, "Spectrometer Serial Number: ", header.serialNumber);
    out += "Spectrometer Channel: ";
    appendChannelName(out, header.channel);
    out += "\r\n";
    if (header.microsecondFlag != 1)
        out += "Integration Time (msec): ";
    else if (header.adcType == "UlmarADC")
        out += "Integration Time (sec): ";
    else
        out += "Integration Time (usec): ";
    appendInt(out, header.integrationTime);
    out += "\r\nSpectra Averaged: ";
    appendInt(out, header.averages);
    out += "\r\nBoxcar Smoothing: ";
    appendInt(out, header.boxcar);
    out += "\r\nCorrect for Electrical Dark: ";
    out += header.correctDark != 0 ? "Enabled" : "Disabled";
    out += "\r\nTime Normalized: ";
    out += header.timeNormalized == 1 ? "Enabled" : "Disabled";
    out += "\r\nDual-beam Reference: ";
    out += referenceTypeName(header.referenceType);
    out += "\r\nReference Channel: ";
    appendChannelName(out, header.referenceChannel);
    out += "\r\nTemperature: ";
    if (header.temperature == kTemperatureNotAcquired)
        out += "Not acquired";
    else
        appendDouble(out, header.temperature, std::chars_format::fixed, 1);
    out += "\r\n";
    appendLine(out, "Spectrometer Type: ", header.spectrometerType);
    appendLine(out, "ADC Type: ", header.adcType);
    out += "Number of Pixels in File: ";
    appendInt(out, numberOfPoints);
    out += "\r\n";
    appendLine(out, "Graph Title: ", header.graphTitle);
    out += kBeginMarker;
    out += "\r\n";
}

void putU32(std::string& out, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putDouble(std::string& out, std::size_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void appendFloats(std::string& out, std::span<const double> values)
{
    const std::size_t start = out.size();
    out.resize(start + 4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = static_cast<float>(values[i]);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(out, start + 4 * i, bits);
    }
}

// Copies text into a zero-filled field of width bytes, keeping the last byte zero and never
// cutting a UTF-8 character.
void putText(std::string& out, std::size_t offset, std::size_t width, std::string_view text)
{
    std::size_t length = std::min(text.size(), width - 1);
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(&out[offset], text.data(), length);
}

std::string spcHeader(uint8_t flags, uint32_t numberOfPoints, double firstX, double lastX,
                      uint8_t xUnit, uint8_t yUnit, const std::tm& localTime)
{
    std::string out(kSpcHeaderSize, '\0');
    out[0] = static_cast<char>(flags);
    out[1] = static_cast<char>(kSpcVersion);
    out[3] = static_cast<char>(kSpcFloatExponent);
    putU32(out, 4, numberOfPoints);
    putDouble(out, 8, firstX);
    putDouble(out, 16, lastX);
    putU32(out, 24, 1); // one subfile
    out[28] = static_cast<char>(xUnit);
    out[29] = static_cast<char>(yUnit);
    putU32(out, 32, spcDate(localTime));
    return out;
}

void appendSubheader(std::string& out)
{
    std::string subheader(kSpcSubheaderSize, '\0');
    subheader[1] = static_cast<char>(kSpcFloatExponent);
    out += subheader;
}

// ----- reading -----

// Lines of a text, ended by "\r\n", "\n" or a lone "\r" (the line end of old Mac
// editors).
class LineCursor
{
public:
    explicit LineCursor(std::string_view text) : m_text(text) {}

    std::optional<std::string_view> next()
    {
        if (m_position >= m_text.size())
            return std::nullopt;
        std::size_t end = m_text.find_first_of("\r\n", m_position);
        if (end == std::string_view::npos)
            end = m_text.size();
        const std::string_view line = m_text.substr(m_position, end - m_position);
        m_lineEnded = end < m_text.size();
        m_position = end + 1;
        if (end < m_text.size() && m_text[end] == '\r' && m_position < m_text.size() &&
            m_text[m_position] == '\n')
            ++m_position;
        return line;
    }

    // Whether the line next() gave last ended with a line end, not with the text.
    bool lineEnded() const { return m_lineEnded; }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
    bool m_lineEnded = false;
};

bool dataFileIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && dataFileIsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && dataFileIsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// atoi in the "C" locale: blanks, a sign, digits; clamped to the int range.
int32_t parseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && dataFileIsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// strtod in the "C" locale whatever the process locale: the form from_chars refused as out
// of range gives infinity or zero with its sign.
double saturatedNumber(std::string_view text)
{
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    return ::strtod_l(copy.c_str(), nullptr, cLocale);
}

// One number at the start of text after blanks, in the "C" form; text moves past it. A
// number that a comma and a digit follow is written with a decimal comma, which this
// format does not use: it is no number (read as one it would be cut at the comma).
std::optional<double> takeNumber(std::string_view& text)
{
    while (!text.empty() && dataFileIsBlank(text.front()))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return std::nullopt;
    const std::string_view number(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    const std::string_view after = text.substr(number.size());
    if (after.size() >= 2 && after[0] == ',' && after[1] >= '0' && after[1] <= '9')
        return std::nullopt;
    // Out of range saturates as strtod does: infinity, or zero, with the sign kept.
    if (result.ec == std::errc::result_out_of_range)
        value = saturatedNumber(number);
    text = after;
    return value;
}

// A data row: wavelength, then value; anything after them is ignored.
bool parseRow(std::string_view line, double& wavelength, double& value)
{
    const std::optional<double> first = takeNumber(line);
    if (!first)
        return false;
    const std::optional<double> second = takeNumber(line);
    if (!second)
        return false;
    wavelength = *first;
    value = *second;
    return true;
}

// A header line's value: the text that starts two characters after its first ':'.
std::string_view headerValue(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon + 2 > line.size())
        return {};
    return line.substr(colon + 2);
}

// "Master" is 0; otherwise the number that ends the value ("Slave3" is 3). Nothing for a
// channel outside 0..7.
std::optional<int32_t> parseChannel(std::string_view value)
{
    value = trimBlanks(value);
    if (value == "Master")
        return 0;
    std::size_t digits = value.size();
    while (digits > 0 && value[digits - 1] >= '0' && value[digits - 1] <= '9')
        --digits;
    if (digits == value.size() || value.size() - digits > 2)
        return std::nullopt;
    const int32_t channel = parseInt(value.substr(digits));
    if (channel < 0 || channel >= kSpectrumChannels)
        return std::nullopt;
    return channel;
}

int32_t parseReferenceType(std::string_view value)
{
    value = trimBlanks(value);
    if (value == "Integrated")
        return 3;
    if (value == "Single Point")
        return 1;
    if (value == "By Wavelength")
        return 2;
    return 0;
}

int32_t parseEnabled(std::string_view value)
{
    return trimBlanks(value) == "Disabled" ? 0 : 1;
}

float parseTemperature(std::string_view value)
{
    if (trimBlanks(value) == "Not acquired")
        return kTemperatureNotAcquired;
    std::string_view text = value;
    const std::optional<double> number = takeNumber(text);
    return number ? static_cast<float>(*number) : 0.0f;
}

uint32_t readU32(std::string_view bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

double readDouble(std::string_view bytes, std::size_t offset)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[offset + i]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float readFloat(std::string_view bytes, std::size_t offset)
{
    const uint32_t bits = readU32(bytes, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Converts out.size() floats from offset on (the caller checked that bytes holds them). Kept
// out of line: inlined into the parser, whose other branches use many registers, the loop's
// counter went to the stack and the read of a spectrum took a fifth longer.
[[gnu::noinline]] void readFloats(std::string_view bytes, std::size_t offset, std::span<double> out)
{
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = readFloat(bytes, offset + 4 * i);
}

std::string_view zeroTerminated(std::string_view bytes, std::size_t offset, std::size_t width)
{
    const std::string_view field = bytes.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

// SPC files begin with a flag byte and a version byte 0x4B to 0x4D; text never does.
bool looksLikeSpc(std::string_view bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto flags = static_cast<unsigned char>(bytes[0]);
    const auto version = static_cast<unsigned char>(bytes[1]);
    const bool printable = flags >= 0x20 && flags < 0x7F;
    return !printable && !dataFileIsBlank(bytes[0]) && version >= 0x4B && version <= 0x4D;
}

// Whether an SPC file begins as this program's do: its version, exponent and single subfile,
// and its name in the memo (a file with X values) or in the source field (evenly spaced). A
// file cut short inside its header is still known while these are whole.
bool ownSpc(std::string_view bytes)
{
    // The mark and the zero that ends it lie in the file.
    const auto marked = [bytes](std::size_t offset, std::size_t width, std::string_view mark) {
        return bytes.size() > offset + mark.size() && zeroTerminated(bytes, offset, width) == mark;
    };
    const auto flags = static_cast<unsigned char>(bytes[0]);
    return bytes.size() >= 28 && static_cast<unsigned char>(bytes[1]) == kSpcVersion &&
           static_cast<unsigned char>(bytes[3]) == kSpcFloatExponent && readU32(bytes, 24) == 1 &&
           ((flags == kSpcFlagXValues && marked(kSpcMemoOffset, kSpcMemoSize, kSpcMemo)) ||
            (flags == 0 && marked(kSpcSourceOffset, kSpcTextFieldSize, kSpcSource)));
}

void parseSpc(std::string_view bytes, ParsedDataFile& out)
{
    out.content = DataFileContent::ForeignSpc;
    if (!ownSpc(bytes))
        return;
    const auto flags = static_cast<unsigned char>(bytes[0]);
    const uint32_t n = readU32(bytes, 4);
    if (n == 0 || n > kSpectrumPoints) {
        out.content = DataFileContent::NoSpectralData;
        return;
    }
    const bool xValues = flags == kSpcFlagXValues;
    const std::size_t yOffset =
        kSpcHeaderSize + (xValues ? 4 * std::size_t{n} : 0) + kSpcSubheaderSize;
    if (bytes.size() < yOffset + 4 * std::size_t{n}) {
        // Its points are counted in its header; the file ends before the last of them.
        out.pointsRead =
            static_cast<int32_t>(bytes.size() > yOffset ? (bytes.size() - yOffset) / 4 : 0);
        out.pointsCounted = static_cast<int32_t>(n);
        out.formatEndsWithMarker = false;
        out.content = DataFileContent::CutShort;
        return;
    }
    const std::optional<int32_t> channel =
        parseChannel(zeroTerminated(bytes, kSpcResolutionOffset, kSpcTextFieldSize));
    if (!channel) {
        out.content = DataFileContent::BadChannel;
        return;
    }
    out.wavelengths.resize(n);
    out.values.resize(n);
    const double firstX = readDouble(bytes, 8);
    const double lastX = readDouble(bytes, 16);
    if (xValues) {
        readFloats(bytes, kSpcHeaderSize, out.wavelengths);
    } else if (n == 1) {
        out.wavelengths[0] = firstX;
    } else {
        for (uint32_t i = 0; i < n; ++i)
            out.wavelengths[i] = firstX + (lastX - firstX) * i / (n - 1);
    }
    readFloats(bytes, yOffset, out.values);
    out.header.channel = *channel;
    out.header.numberOfPoints = static_cast<int32_t>(n);
    out.header.carriesAcquisitionParameters = false;
    out.content = DataFileContent::OwnSpc;
}

void parseTable(std::string_view bytes, ParsedDataFile& out)
{
    LineCursor lines(bytes);
    double wavelength = 0.0;
    double value = 0.0;
    while (out.values.size() < static_cast<std::size_t>(kSpectrumPoints)) {
        const std::optional<std::string_view> line = lines.next();
        if (!line)
            break;
        // Lines that are not two numbers (blank lines, notes) are passed over.
        if (!parseRow(*line, wavelength, value))
            continue;
        out.wavelengths.push_back(wavelength);
        out.values.push_back(value);
    }
    if (out.values.empty())
        return;
    out.header.channel = 0;
    out.header.marker = 999;
    out.header.carriesAcquisitionParameters = false;
    out.header.numberOfPoints = static_cast<int32_t>(out.values.size());
    out.content = DataFileContent::Table;
}

void parseHeaderFile(std::string_view bytes, ParsedDataFile& out)
{
    LineCursor lines(bytes);
    SpectrumFileHeader& header = out.header;
    const std::string_view first = *lines.next();
    // The version is the text after "Harlune Version " up to the next blank.
    std::string_view version = first.substr(std::min(first.size(), kHeaderStart.size() + 1));
    version = version.substr(0, version.find(' '));
    header.version = std::string(version);

    // The header's lines are known by their place, not their key. Version 1 headers end
    // after the reference channel; later ones go on with five more lines. The begin marker
    // in the twelfth place tells the short form whatever the version text says.
    std::string_view values[16];
    lines.next(); // the "+" line
    std::optional<std::string_view> line;
    for (int i = 0; i < 16; ++i) {
        line = lines.next();
        if (!line)
            return; // the file ends inside its header
        if (i == 11 && *line == kBeginMarker)
            break;
        values[i] = headerValue(*line);
        if (i == 4 && (line->find("(usec)") != std::string_view::npos ||
                       line->find("(sec)") != std::string_view::npos))
            header.microsecondFlag = 1;
        line.reset();
    }
    const std::optional<int32_t> channel = parseChannel(values[3]);
    const std::optional<int32_t> referenceChannel = parseChannel(values[10]);
    if (!channel || !referenceChannel) {
        header = SpectrumFileHeader{};
        out.content = DataFileContent::BadChannel;
        return;
    }
    header.date = std::string(values[0]);
    header.user = std::string(values[1]);
    header.serialNumber = std::string(values[2]);
    header.channel = *channel;
    header.integrationTime = parseInt(values[4]);
    header.averages = parseInt(values[5]);
    header.boxcar = parseInt(values[6]);
    header.correctDark = parseEnabled(values[7]);
    header.timeNormalized = parseEnabled(values[8]);
    header.referenceType = parseReferenceType(values[9]);
    header.referenceChannel = *referenceChannel;
    int32_t expectedPoints = 2048;
    if (!line) {
        // The long form: the marker follows the sixteenth line.
        header.temperature = parseTemperature(values[11]);
        header.spectrometerType = std::string(values[12]);
        header.adcType = std::string(values[13]);
        expectedPoints = parseInt(values[14]);
        header.graphTitle = std::string(values[15]);
        line = lines.next();
    }
    if (!line || *line != kBeginMarker)
        return;
    // A count above the arrays' size reads only what they hold.
    expectedPoints = std::clamp(expectedPoints, 0, kSpectrumPoints);
    double wavelength = 0.0;
    double value = 0.0;
    bool anyRow = false;
    bool endMarked = false;
    bool lastRowEnded = true;
    for (int32_t i = 0; i < expectedPoints; ++i) {
        const std::optional<std::string_view> line = lines.next();
        if (!line)
            break;
        if (*line == kEndMarker) {
            endMarked = true;
            break;
        }
        lastRowEnded = lines.lineEnded();
        // A row that does not parse keeps its place, so later pixels stay where they are.
        if (parseRow(*line, wavelength, value))
            anyRow = true;
        else
            wavelength = value = 0.0;
        out.wavelengths.push_back(wavelength);
        out.values.push_back(value);
    }
    // Rows of which none parses are no data (decimal commas, another format): the file
    // is refused rather than read as zeros.
    if (!anyRow)
        return;
    header.numberOfPoints = static_cast<int32_t>(out.values.size());
    // A file that ends before the count its header gives, without its end marker, was cut
    // short (a copy broken off, a full disk): the points it lacks would read as zeros. Without
    // the marker, a last row the file ends inside (no line end) may be cut too, and counts as
    // missing.
    const int32_t whole = header.numberOfPoints - (!endMarked && !lastRowEnded ? 1 : 0);
    if (!endMarked && whole < expectedPoints) {
        out.pointsRead = whole;
        out.pointsCounted = expectedPoints;
        out.content = DataFileContent::CutShort;
        return;
    }
    out.content = DataFileContent::HeaderFile;
}

// The system's text for a file error, as a sentence.
std::string fileErrorText(int error)
{
    char buffer[256];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    std::string out = text != nullptr ? text : "Unknown error";
    return out + ".";
}

// Opens a regular file for reading; the reason it cannot, empty when it could (then `file`
// is open and the caller closes it).
std::string openRegularFile(const std::string& path, std::FILE*& file)
{
    file = nullptr;
    // Only regular files: a folder reads as an error and a pipe would wait for a writer.
    struct stat entry
    {};
    if (path.empty())
        return "No file was named.";
    if (::stat(path.c_str(), &entry) != 0)
        return fileErrorText(errno);
    if (S_ISDIR(entry.st_mode))
        return "It is a folder, not a file.";
    if (!S_ISREG(entry.st_mode))
        return "It is not a regular file.";
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fileErrorText(errno);
    return {};
}

// Reads a whole regular file; the reason it cannot, empty when it could.
std::string readWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = nullptr;
    if (std::string reason = openRegularFile(path, file); !reason.empty())
        return reason;
    char buffer[65536];
    while (bytes.size() < kMaxReadBytes) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::string("It could not be read to its end.") : std::string();
}

void showError(DataFileContext& context, const std::string& text)
{
    if (context.heldFailures != nullptr) {
        context.heldFailures->push_back(text);
        return;
    }
    if (context.window != nullptr)
        context.window->showMessageBox(text, kErrorCaption, SpectrumDocWindow::Buttons::Ok);
}

// The warning dialog of a preference that the user can switch off: the "Warning" sound,
// the dialog, and the check box stored back into the preference.
bool askWarning(DataFileContext& context, const std::string& text, uint32_t& preference)
{
    if (context.window == nullptr)
        return false;
    if (context.preferences.SoundEnabled == 1)
        context.window->playSoundAsync(context.preferences.WarningSound);
    bool continueToWarn = preference != 0;
    const SpectrumDocWindow::Answer answer =
        context.window->showWarningDialog(text, continueToWarn);
    preference = continueToWarn ? 1 : 0;
    return answer == SpectrumDocWindow::Answer::Yes;
}

// Writes a whole file and tells the user why it could not be written.
int writeReported(DataFileContext& context, const std::string& path, std::string_view bytes)
{
    int error = 0;
    if (writeFileAtomically(path, bytes, &error))
        return kDataFileOk;
    reportWriteFailure(context, path, error);
    return kDataFileFailed;
}

constexpr const char* kReadOnlyDisk = "The disk is read-only.";

// Why a whole disk refused a write, or null when the error is not about the disk.
const char* diskFailure(int error)
{
    switch (error) {
    case ENOSPC:
        return "There is no space left on the disk.";
    case EDQUOT:
        return "The disk quota is used up.";
    case EROFS:
        return kReadOnlyDisk;
    default:
        return nullptr;
    }
}

} // namespace

void reportWriteFailure(DataFileContext& context, const std::string& path, int error)
{
    showError(context,
              "The file " + path + " could not be written.\n" + fileWriteFailure(path, error));
}

std::string fileWriteFailure(const std::string& path, int error)
{
    namespace fs = std::filesystem;
    if (error == kWrittenTwiceError)
        return "Two files of one save would be written to it, and the second would replace the "
               "first.";
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty())
        return "No file name was given.";
    if (name.size() > NAME_MAX || path.size() >= PATH_MAX)
        return "The name is too long.";
    std::error_code ignored;
    if (fs::is_directory(target, ignored))
        return "It is a folder.";
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::exists(folder, ignored))
        return "The folder " + folder.string() + " does not exist.";
    if (!fs::is_directory(folder, ignored))
        return folder.string() + " is not a folder.";
    // A whole disk that refused the write says so before any folder's permission: access()
    // fails on a read-only disk too, and the disk is what the user has to change.
    if (const char* disk = diskFailure(error))
        return disk;
    if (::access(folder.c_str(), W_OK) != 0)
        return errno == EROFS ? kReadOnlyDisk
                              : "The folder " + folder.string() + " cannot be written to.";
    // A file without its owner-write bit is read-only: it is never replaced, not even by the
    // superuser, whom access() would let through.
    struct stat entry
    {};
    if (::stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        (entry.st_mode & S_IWUSR) == 0)
        return "The file is read-only.";
    if (error == 0)
        return "The disk may be full.";
    return fileErrorText(error);
}

namespace {

std::string cutShort(const std::string& path, int32_t pointsRead, int32_t pointsCounted,
                     bool withoutEndMarker)
{
    const std::string counted =
        pointsCounted > 0 ? " of its " + std::to_string(pointsCounted) + " points" : " points";
    return "The file " + path + " ends after " + std::to_string(pointsRead) + counted +
           (withoutEndMarker ? ", without its end marker" : "") +
           ": it was cut short, and it was not read.";
}

} // namespace

std::string cutShortText(const std::string& path, int32_t pointsRead, int32_t pointsCounted)
{
    return cutShort(path, pointsRead, pointsCounted, true);
}

std::string dataFileRefusal(const std::string& path, const ParsedDataFile& parsed)
{
    switch (parsed.content) {
    case DataFileContent::ForeignSpc:
        return "This SPC file was not saved by Harlune.\nOnly SPC files saved by Harlune can be "
               "opened.";
    case DataFileContent::NoSpectralData:
        return "The file " + path + " holds no spectral data.";
    case DataFileContent::BadChannel:
        return "The file " + path +
               " names a spectrometer channel other than Master and Slave1 to Slave7.";
    case DataFileContent::CutShort:
        return cutShort(path, parsed.pointsRead, parsed.pointsCounted, parsed.formatEndsWithMarker);
    case DataFileContent::HeaderFile:
    case DataFileContent::Table:
    case DataFileContent::OwnSpc:
        break;
    }
    return {};
}

std::string dataFileCutShort(const std::string& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes).empty())
        return {};
    const ParsedDataFile parsed = parseDataFile(bytes);
    if (parsed.content != DataFileContent::CutShort)
        return {};
    return dataFileRefusal(path, parsed);
}

std::string fileOpenFailure(const std::string& path)
{
    std::FILE* file = nullptr;
    std::string reason = openRegularFile(path, file);
    if (file != nullptr)
        std::fclose(file);
    return reason;
}

std::string saveFailureText(SavedFile file, const std::string& path, int error)
{
    const std::string reason = fileWriteFailure(path, error);
    switch (file) {
    case SavedFile::Experiment:
        return "The experiment file " + path + " could not be written.\n" + reason;
    case SavedFile::DisplaySettings:
        return "The display settings could not be written to " + path + ".\n" + reason;
    case SavedFile::TimeParameters:
        return "The time acquisition parameters could not be written to " + path + ".\n" + reason;
    case SavedFile::SpectrometerConfiguration:
        return "The spectrometer configuration could not be written to " + path + ".\n" + reason;
    }
    return "The file " + path + " could not be written.\n" + reason;
}

namespace {

// Where a write to path lands: links are followed as the writer follows them, a dangling
// link included (it writes the file the link names), then "." and ".." and the links of the
// folders are resolved.
std::filesystem::path landingPath(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path p = fs::absolute(path, error);
    if (error)
        return fs::path(path).lexically_normal();
    // A bound, as the system's own resolution has one: a loop of links lands nowhere new.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, error)); ++hop) {
        const fs::path target = fs::read_symlink(p, error);
        if (error)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, error);
    return error ? p.lexically_normal() : resolved;
}

} // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    return a == b || landingPath(a) == landingPath(b);
}

std::optional<std::size_t> repeatedFile(const std::vector<std::string>& paths)
{
    for (std::size_t i = 1; i < paths.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (sameFile(paths[i], paths[j]))
                return i;
    return std::nullopt;
}

std::string experimentSaveFailureText(const std::string& path, const std::string& failedFile,
                                      int error)
{
    if (error == kWrittenTwiceError) {
        if (sameFile(failedFile, path))
            return "The experiment file " + path + " could not be written: its own data file " +
                   failedFile +
                   " takes that name and would be written over it. Nothing was written: save the "
                   "experiment under a name that none of its data files takes.";
        return "The experiment file " + path +
               " could not be written: two of its data files "
               "would both be written to " +
               failedFile + ". Nothing was written.";
    }
    if (failedFile.empty() || failedFile == path)
        return saveFailureText(SavedFile::Experiment, path, error);
    return "The experiment file " + path + " could not be written: its data file " + failedFile +
           " could not be written.\n" + fileWriteFailure(failedFile, error);
}

std::string experimentKeptFilesText(const std::string& path, const std::vector<std::string>& kept,
                                    bool asked)
{
    std::string files;
    for (std::size_t i = 0; i < kept.size(); ++i)
        files += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
    const bool one = kept.size() == 1;
    return "The experiment file " + path + " could not be written: " + files +
           (one ? " is not one of its own files" : " are not its own files") +
           (asked ? std::string(", and you chose not to replace ") + (one ? "it." : "them.")
                  : std::string(", and nobody could be asked whether to replace ") +
                        (one ? "it." : "them.")) +
           " Nothing was written.";
}

namespace {

std::string foldedCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A key within a section that only files of one settings kind hold. A section name alone
// marks no kind: names such as "Settings" or "General" are found in many programs' files.
struct SettingsMark
{
    // A trailing '#' stands for a number ("Channel#": "Channel0", "Channel7").
    const char* section;
    const char* key;
};

bool sectionMatches(std::string_view section, std::string_view pattern)
{
    if (pattern.empty() || pattern.back() != '#')
        return section == pattern;
    pattern.remove_suffix(1);
    if (!section.starts_with(pattern) || section.size() == pattern.size())
        return false;
    section.remove_prefix(pattern.size());
    return std::all_of(section.begin(), section.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the INI text holds one of the marks (names compared without case).
bool settingsTextHasMark(std::string_view bytes, std::span<const SettingsMark> marks)
{
    // A byte-order mark some editors put in front of the first section.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string section;
    LineCursor lines(bytes);
    while (const std::optional<std::string_view> line = lines.next()) {
        const std::string_view text = trimBlanks(*line);
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            section = foldedCase(trimBlanks(text.substr(1, text.size() - 2)));
            continue;
        }
        const size_t equals = text.find('=');
        if (section.empty() || equals == std::string_view::npos)
            continue;
        const std::string key = foldedCase(trimBlanks(text.substr(0, equals)));
        for (const SettingsMark& mark : marks)
            if (sectionMatches(section, foldedCase(mark.section)) && key == foldedCase(mark.key))
                return true;
    }
    return false;
}

// What tells each kind from the others, as this program and the programs before it wrote
// them: keys that only that kind writes in its sections (the program's other settings files
// never hold them there; "Acquisition Parameters" is a section of experiments and of time
// parameters, "Channel0" of experiments and of configurations, with other keys). A file trimmed
// by hand to a few of its sections still opens, as long as one of them keeps one such key.
constexpr SettingsMark kExperimentMarks[] = {
    {"Acquisition Parameters", "Integration Time"},
    {"Acquisition Parameters", "Flash Delay"},
    {"Acquisition Parameters", "Boxcar"},
    {"Acquisition Parameters", "Averages"},
    {"Acquisition Parameters", "Correct Dark"},
    {"Acquisition Parameters", "External Trigger"},
    {"Acquisition Parameters", "Time Normalized"},
    {"Acquisition Parameters", "Color Temperature"},
    {"Acquisition Parameters", "BrontelRotation"},
    {"Acquisition Parameters", "View Mode"},
    {"Settings", "Display File"},
    {"Settings", "Spectrometer File"},
    {"Autosave", "BaseFilename"},
    {"Overlay#", "Filename"},
    {"Channel#", "Dark Stored"},
    {"Channel#", "Reference Stored"},
    {"Channel#", "Sample Dark Stored"},
    {"Channel#", "Dark Filename"},
    {"Channel#", "Reference Filename"},
    {"Channel#", "Sample Filename"},
    {"Channel#", "Sample Dark Filename"},
};
constexpr SettingsMark kDisplaySettingsMarks[] = {
    {"GraphSettings", "BackgroundColor"},
    {"GraphSettings", "ForegroundColor"},
    {"GraphSettings", "BackgroundBitmapActive"},
    {"GraphSettings", "BackgroundBitmapFilename"},
    {"GraphSettings", "YAxisMax"},
    {"GraphSettings", "YMax"},
    {"GraphSettings", "XAxisMax"},
    {"GraphSettings", "XMax"},
    {"GraphSettings", "YAxisMin"},
    {"GraphSettings", "YMin"},
    {"GraphSettings", "XAxisMin"},
    {"GraphSettings", "XMin"},
    {"GraphSettings", "YTitle"},
    {"GraphSettings", "CursorActive"},
    {"GraphSettings", "CursorPixel"},
    {"GraphSettings", "CursorActiveTrace"},
    {"GraphSettings", "GridActive"},
    {"GraphSettings", "PercentPan"},
    {"GraphSettings", "PercentZoom"},
    {"GraphSettings\\Trace#", "LineColor"},
    {"WindowPlacement", "WindowPlacement"},
};
constexpr SettingsMark kConfigurationMarks[] = {
    {"General", "Harlune Version"},
    {"General", "VYKDrv32 Version"},
    {"General", "SpectrometerType"},
    {"General", "ADCType"},
    {"General", "SpectrometerSubType"},
    {"General", "SerialPortResolution"},
    {"General", "PCICardID"},
    {"General", "USBSerialNumber"},
    {"General", "ScopeModeSaturationThreshold"},
    {"Channel#", "WLFirst"},
    {"Channel#", "WLSecond"},
    {"Channel#", "WLThird"},
    {"Channel#", "WLIntercept"},
    {"Channel#", "NLCoef0"},
    {"Channel#", "ReferenceWavelength"},
};
constexpr SettingsMark kTimeParametersMarks[] = {
    {"Acquisition Parameters", "StreamDataToDisk"},
    {"Acquisition Parameters", "SaveEveryAcquisition"},
    {"Acquisition Parameters", "InitialDelayUnit"},
    {"Acquisition Parameters", "LogFrequency"},
    {"Acquisition Parameters", "SaveFullSpectrum"},
    {"Acquisition Parameters", "Frequency"},
    {"Acquisition Parameters", "FrequencyUnit"},
    {"Acquisition Parameters", "Duration"},
    {"Acquisition Parameters", "DurationUnit"},
    {"Acquisition Parameters", "ContinueUntilManuallyStopped"},
    {"ChannelA", "Wavelength"},
    {"ChannelA", "SpectrometerChannel"},
    {"Combo1", "FirstChannel"},
    {"Combo1", "Operation"},
};

} // namespace

std::string settingsFileRefusal(const std::string& path, SettingsFileKind kind)
{
    struct Kind
    {
        const char* name;
        std::span<const SettingsMark> marks;
        const char* lacks;
    };
    const Kind k = [kind]() -> Kind {
        switch (kind) {
        case SettingsFileKind::Experiment:
            break;
        case SettingsFileKind::DisplaySettings:
            return {"a display settings file", kDisplaySettingsMarks,
                    "It has none of the sections and keys of display settings."};
        case SettingsFileKind::SpectrometerConfiguration:
            return {"a spectrometer configuration", kConfigurationMarks,
                    "It has none of the sections and keys of a spectrometer configuration."};
        case SettingsFileKind::TimeParameters:
            return {"a time acquisition parameters file", kTimeParametersMarks,
                    "It has none of the sections and keys of time acquisition parameters."};
        }
        return {"an experiment file", kExperimentMarks,
                "It has none of the sections and keys of an experiment."};
    }();
    const std::string refused = "The file " + path + " could not be opened as " + k.name + ".\n";
    std::string bytes;
    if (const std::string reason = readWholeFile(path, bytes); !reason.empty())
        return refused + reason;
    if (bytes.empty())
        return refused + "The file is empty.";
    if (settingsTextHasMark(bytes, k.marks))
        return {};
    return refused + k.lacks;
}

std::string formatTextDataFile(const SpectrumFileHeader& header, bool withHeader,
                               std::span<const double> wavelengths, std::span<const double> values,
                               RowFormat rowFormat)
{
    const std::size_t n = std::min(wavelengths.size(), values.size());
    const int precision = std::clamp(rowFormat.precision, 0, 30);
    const std::chars_format form =
        rowFormat.exponential ? std::chars_format::scientific : std::chars_format::fixed;
    std::string out;
    out.reserve(1024 + n * (32 + static_cast<std::size_t>(precision)));
    if (withHeader)
        appendHeader(out, header, static_cast<int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        appendDouble(out, wavelengths[i], std::chars_format::fixed, 2);
        out += '\t';
        appendDouble(out, values[i], form, precision);
        out += "\r\n";
    }
    if (withHeader) {
        out += kEndMarker;
        out += "\r\n";
    }
    return out;
}

uint32_t spcDate(const std::tm& t)
{
    const auto field = [](int value, int limit) {
        return static_cast<uint32_t>(std::clamp(value, 0, limit));
    };
    return field(t.tm_min, 63) + 64 * field(t.tm_hour, 31) + 2048 * field(t.tm_mday, 31) +
           65536 * field(t.tm_mon + 1, 15) + 1048576 * field(t.tm_year + 1900, 4095);
}

std::string formatSpcXyFile(const SpectrumFileHeader& header, std::span<const double> wavelengths,
                            std::span<const double> values, const std::tm& localTime)
{
    const std::size_t n = std::min(wavelengths.size(), values.size());
    const double firstX = n > 0 ? wavelengths[0] : 0.0;
    const double lastX = n > 0 ? wavelengths[n - 1] : 0.0;
    std::string out =
        spcHeader(kSpcFlagXValues, static_cast<uint32_t>(n), firstX, lastX, 3, 4, localTime);
    std::string resolution;
    appendInt(resolution, header.channel);
    resolution += ' ';
    putText(out, kSpcResolutionOffset, kSpcTextFieldSize, resolution);
    putText(out, kSpcSourceOffset, kSpcTextFieldSize, header.serialNumber);
    putText(out, kSpcMemoOffset, kSpcMemoSize, kSpcMemo);
    out.reserve(kSpcHeaderSize + kSpcSubheaderSize + 8 * n);
    appendFloats(out, wavelengths.first(n));
    appendSubheader(out);
    appendFloats(out, values.first(n));
    return out;
}

std::string formatEvenlySpacedSpcFile(double firstX, double lastX, std::span<const double> values,
                                      uint8_t xUnit, uint8_t yUnit, const std::string& comment,
                                      const std::tm& localTime)
{
    std::string out =
        spcHeader(0, static_cast<uint32_t>(values.size()), firstX, lastX, xUnit, yUnit, localTime);
    putText(out, kSpcResolutionOffset, kSpcTextFieldSize, "0 ");
    putText(out, kSpcSourceOffset, kSpcTextFieldSize, kSpcSource);
    putText(out, kSpcMemoOffset, kSpcMemoSize, comment);
    appendSubheader(out);
    appendFloats(out, values);
    return out;
}

bool parseDataRow(std::string_view line, double& wavelength, double& value)
{
    return parseRow(line, wavelength, value);
}

ParsedDataFile parseDataFile(std::string_view bytes)
{
    ParsedDataFile out;
    // A text editor may have put a byte-order mark before the header.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (looksLikeSpc(bytes)) {
        parseSpc(bytes, out);
    } else if (bytes.substr(0, 4096).find('\0') != std::string_view::npos) {
        out.content = DataFileContent::NoSpectralData;
    } else if (bytes.starts_with(kHeaderStart)) {
        parseHeaderFile(bytes, out);
    } else {
        parseTable(bytes, out);
    }
    if (out.content == DataFileContent::NoSpectralData ||
        out.content == DataFileContent::BadChannel || out.content == DataFileContent::ForeignSpc ||
        out.content == DataFileContent::CutShort) {
        out.wavelengths.clear();
        out.values.clear();
        out.header.numberOfPoints = 0;
    }
    return out;
}

std::tm currentLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool confirmOverwrite(DataFileContext& context, const std::string& path)
{
    return confirmOverwrite(context, std::vector<std::string>{path});
}

bool confirmOverwrite(DataFileContext& context, const std::vector<std::string>& paths)
{
    if (context.preferences.FileOverwriteWarning == 0 || context.heldFailures != nullptr)
        return true;
    std::vector<std::string> replaced;
    for (const std::string& path : paths) {
        // Any entry of that name counts, readable or not: the rename would replace it. A
        // folder of that name is never replaced: the write fails and says so.
        struct stat entry
        {};
        if (::lstat(path.c_str(), &entry) == 0 && !S_ISDIR(entry.st_mode) &&
            std::find(replaced.begin(), replaced.end(), path) == replaced.end())
            replaced.push_back(path);
    }
    if (replaced.empty())
        return true;
    std::string text;
    if (replaced.size() == 1) {
        text = "You are about to overwrite the file " + replaced.front() +
               ".\nAre you sure you wish to overwrite this file?";
    } else {
        text = "You are about to overwrite these files:";
        for (const std::string& path : replaced)
            text += "\n" + path;
        text += "\nAre you sure you wish to overwrite them all?";
    }
    return askWarning(context, text, context.preferences.FileOverwriteWarning);
}

int writeDataFile(DataFileContext& context, const std::string& path,
                  const SpectrumFileHeader& header, int format, const double* wavelengths,
                  const double* values, bool addSpcExtension)
{
    const int32_t n = header.numberOfPoints;
    if (format < kTextWithoutHeader || format > kSpcXy || n < 0 || n > kSpectrumPoints ||
        (n > 0 && (wavelengths == nullptr || values == nullptr)))
        return kDataFileBadArgument;
    const std::span<const double> x(wavelengths, static_cast<std::size_t>(n));
    const std::span<const double> y(values, static_cast<std::size_t>(n));
    // SPC data goes to the name with ".spc" added, and only that name is asked about.
    const std::string target = format == kSpcXy && addSpcExtension ? path + ".spc" : path;
    if (!confirmOverwrite(context, target))
        return kDataFileOverwriteDeclined;
    std::string bytes;
    if (format == kSpcXy) {
        const std::tm now = context.localTime ? context.localTime() : currentLocalTime();
        bytes = formatSpcXyFile(header, x, y, now);
    } else {
        const RowFormat rowFormat{context.preferences.AlwaysExponential == 1,
                                  context.preferences.DefaultSavePrecision};
        bytes = formatTextDataFile(header, format == kTextWithHeader, x, y, rowFormat);
    }
    return writeReported(context, target, bytes);
}

int writeEvenlySpacedSpcFile(DataFileContext& context, const std::string& path, double firstX,
                             double lastX, int numberOfPoints, const double* values, int xUnit,
                             int yUnit, const std::string& comment)
{
    if (numberOfPoints < 1 || numberOfPoints > kSpectrumPoints || values == nullptr || xUnit < 0 ||
        xUnit > 255 || yUnit < 0 || yUnit > 255)
        return kDataFileBadArgument;
    if (!confirmOverwrite(context, path))
        return kDataFileOverwriteDeclined;
    const std::tm now = context.localTime ? context.localTime() : currentLocalTime();
    const std::string bytes = formatEvenlySpacedSpcFile(
        firstX, lastX, std::span<const double>(values, static_cast<std::size_t>(numberOfPoints)),
        static_cast<uint8_t>(xUnit), static_cast<uint8_t>(yUnit), comment, now);
    return writeReported(context, path, bytes);
}

int readDataFile(DataFileContext& context, const std::string& path, SpectrumFileHeader& header,
                 std::span<double, kSpectrumPoints> wavelengths,
                 std::span<double, kSpectrumPoints> values)
{
    header = SpectrumFileHeader{};
    std::string bytes;
    if (const std::string reason = readWholeFile(path, bytes); !reason.empty()) {
        showError(context, "The file " + path + " could not be opened.\n" + reason);
        return kDataFileFailed;
    }
    ParsedDataFile parsed = parseDataFile(bytes);
    switch (parsed.content) {
    case DataFileContent::ForeignSpc:
    case DataFileContent::BadChannel:
        showError(context, dataFileRefusal(path, parsed));
        return kDataFileFailed;
    case DataFileContent::NoSpectralData:
    case DataFileContent::CutShort:
        // A header without data, or cut short, still tells its acquisition parameters.
        header = parsed.header;
        showError(context, dataFileRefusal(path, parsed));
        return kDataFileFailed;
    case DataFileContent::Table:
        if (context.preferences.NoFileHeaderWarning == 1 &&
            !askWarning(context,
                        "You are about open the " + path +
                            " which has no header.\nAre you sure you wish to open thisfile?",
                        context.preferences.NoFileHeaderWarning))
            return kDataFileHeaderlessDeclined;
        break;
    case DataFileContent::HeaderFile:
    case DataFileContent::OwnSpc:
        break;
    }
    header = parsed.header;
    std::copy(parsed.wavelengths.begin(), parsed.wavelengths.end(), wavelengths.begin());
    std::copy(parsed.values.begin(), parsed.values.end(), values.begin());
    return kDataFileOk;
}

} // namespace app::spectrum
