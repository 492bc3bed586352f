/*
 * Tests the spectrum data files: text tables with or without a header, and SPC files with X values
 * or evenly spaced, written and read back. Each fixture test gets a fresh folder, a fake window
 * that records every message, warning and sound and answers from a queue of replies, and a fixed
 * clock, so the written dates are always the same. Written bytes are compared with golden
 * fixtures, and read files are checked field by field. parseDataFile is tested directly on cut and
 * damaged bytes. Other tests check that a declined question, a bad argument or a failed write
 * leaves any existing file as it was, which rests on AtomicFile.
 */
#include "app/spectrum/SpectrumDataFile.h"

#include "app/spectrum/AtomicFile.h"
#include "tests/app/spectrum/SpectrumFakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace app::spectrum::test {
namespace {

namespace fs = std::filesystem;
using Answer = SpectrumDocWindow::Answer;

// Five points, as every header below counts, spaced unevenly so the X column's own formatting is
// exercised.
const std::array<double, 5> kWavelengths = {200.0, 350.125, 500.5, 799.994, 1100.0};
// Values with exponents of three digits, a zero and a negative fraction, so the fixed and
// exponential text forms both meet their edge cases. They are too large and too small for a float,
// so they are used only in text files.
const std::array<double, 5> kValues = {1.5e-120, -2.75e101, 0.0, 12345.6789, -0.0004567};
// SPC files store 4-byte floats, so these values all fit in a float: 3.0e30 is the largest, and
// tests compare it after a float cast.
const std::array<double, 5> kSpcValues = {1.5, -2.25, 0.0, 12345.6789, 3.0e30};

// The fixture's clock. Both the text header date and the SPC date word are taken from this value,
// so golden bytes do not depend on when the test runs. tm_mon counts from zero, so 11 is written
// as month 12.
std::tm fixedTime()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 9;
    t.tm_hour = 10;
    t.tm_min = 11;
    t.tm_sec = 12;
    return t;
}

// A header with every field set to a value other than its default, so a field dropped when written
// or read shows up in the round-trip and golden tests. Its date string matches fixedTime.
SpectrumFileHeader labHeader()
{
    SpectrumFileHeader h;
    h.version = "3.1.0";
    h.date = "12/09/2026 10:11:12";
    h.user = "tester";
    h.serialNumber = "ISB1234567";
    h.spectrometerType = "Istrel";
    h.adcType = "PavikPlus";
    h.channel = 2;
    h.integrationTime = 100;
    h.averages = 3;
    h.boxcar = 1;
    h.flashDelay = 77;
    h.correctDark = 1;
    h.timeNormalized = 0;
    h.referenceType = 2;
    h.referenceChannel = 0;
    h.temperature = 21.5f;
    h.numberOfPoints = 5;
    h.graphTitle = "Lamp check";
    return h;
}

// A header in microsecond mode, with time normalisation, reference type 3 and no acquired
// temperature, which makes the writer take its other branches. It leaves date, user, serial number
// and title empty.
SpectrumFileHeader microsecondHeader()
{
    SpectrumFileHeader h;
    h.version = "3.1.0";
    h.spectrometerType = "Jolvar";
    h.adcType = "Pavik";
    h.channel = 0;
    h.integrationTime = 250;
    h.microsecondFlag = 1;
    h.averages = 1;
    h.correctDark = 0;
    h.timeNormalized = 1;
    h.referenceType = 3;
    h.referenceChannel = 5;
    h.temperature = kTemperatureNotAcquired;
    h.numberOfPoints = 5;
    return h;
}

// The common fixture. Every test of it writes into its own folder, named after the test, and talks
// to the data file code only through context. Tests that need a new window between cases assign a
// fresh FakeSpectrumWindow, and context keeps pointing at this member.
class DataFileTest : public ::testing::Test
{
protected:
    // The window and the clock are set here rather than in the member initialiser, because context
    // must already be built from preferences before they can be set.
    DataFileTest()
        : folder(freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        context.window = &window;
        context.localTime = fixedTime;
    }

    // The point arrays default to the five-point constants. Callers that write more points than
    // that must pass their own arrays, because the header's count decides how many elements are
    // read.
    int write(const fs::path& path, const SpectrumFileHeader& header, int format,
              const double* x = kWavelengths.data(), const double* y = kValues.data())
    {
        return writeDataFile(context, path.string(), header, format, x, y);
    }

    // Reads into the fixture's header and arrays. Tests fill the arrays with sentinels first, to
    // see which elements a read changed.
    int read(const fs::path& path)
    {
        return readDataFile(context, path.string(), header, wavelengths, values);
    }

    fs::path folder;
    SpectrumPreferences preferences;
    FakeSpectrumWindow window;
    // Holds preferences by reference: tests change preferences between calls, and the questions
    // and their ticked boxes take effect through this context.
    DataFileContext context{preferences, nullptr, nullptr};
    SpectrumFileHeader header;
    // Sized to the largest spectrum, so a read can never run past them. Tests look at the element
    // just past the file's points to show nothing extra was written.
    std::array<double, kSpectrumPoints> wavelengths{};
    std::array<double, kSpectrumPoints> values{};
};

// One golden text form: a writer format, a header, the two number-format preferences, and the
// fixture that must match byte for byte.
struct GoldenTextCase
{
    const char* name;
    const char* fixtureName;
    int format;
    SpectrumFileHeader header;
    int alwaysExponential;
    int precision;
};

class GoldenTextTest : public DataFileTest, public ::testing::WithParamInterface<GoldenTextCase>
{};

// A new path in a fresh folder, so no overwrite question comes up, and the check that no warning
// was shown is part of the case.
TEST_P(GoldenTextTest, WritesTheGoldenBytes)
{
    const GoldenTextCase& c = GetParam();
    // Both preferences are set before the write, because writeDataFile takes the row format from
    // the preferences in context, not from its arguments.
    preferences.AlwaysExponential = c.alwaysExponential;
    preferences.DefaultSavePrecision = c.precision;
    const fs::path path = folder / "out.sample";
    ASSERT_EQ(write(path, c.header, c.format), kDataFileOk);
    EXPECT_EQ(readBytes(path), readBytes(fixture(c.fixtureName)));
    EXPECT_TRUE(window.warnings.empty());
}

// Three forms: a bare table in fixed notation with 3 decimals, a header with exponents and 4
// decimals, and the microsecond header with 0 decimals. The lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(Forms, GoldenTextTest,
                         ::testing::Values(GoldenTextCase{"RowsFixed3", "rows-fixed3.txt",
                                                          kTextWithoutHeader, labHeader(), 0, 3},
                                           GoldenTextCase{"HeaderExponent4", "header-exp4.txt",
                                                          kTextWithHeader, labHeader(), 1, 4},
                                           GoldenTextCase{"HeaderMicrosecondsFixed0",
                                                          "header-usec-fixed0.txt", kTextWithHeader,
                                                          microsecondHeader(), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With kSpcXy the writer adds ".spc" to the name it is given, so a file of the bare name is a
// different file and is left alone.
TEST_F(DataFileTest, SpcXyGoesOnlyToTheSpcNameAndMatchesTheGoldenBytes)
{
    // An older text file of the bare name is neither asked about nor emptied.
    writeBytes(folder / "lamp", "keep me");
    // kSpcValues is passed instead of the default values, because kValues cannot be stored as
    // floats.
    ASSERT_EQ(write(folder / "lamp", labHeader(), kSpcXy, kWavelengths.data(), kSpcValues.data()),
              kDataFileOk);
    EXPECT_EQ(readBytes(folder / "lamp"), "keep me");
    EXPECT_EQ(readBytes(folder / "lamp.spc"), readBytes(fixture("spc-xy.spc")));
    EXPECT_TRUE(window.warnings.empty());

    // Saving again asks about the SPC file itself.
    window.replies.push_back({Answer::No});
    // The queued No answers the overwrite question about "lamp.spc". The call asks about that
    // file, so the declined write keeps the golden bytes even though these are different values.
    EXPECT_EQ(write(folder / "lamp", labHeader(), kSpcXy), kDataFileOverwriteDeclined);
    ASSERT_EQ(window.warnings.size(), 1u);
    // The warning names the SPC path followed by the sentence's full stop, which shows the
    // question is not about the bare name.
    EXPECT_NE(window.warnings[0].find((folder / "lamp.spc").string() + "."), std::string::npos);
    EXPECT_EQ(readBytes(folder / "lamp.spc"), readBytes(fixture("spc-xy.spc")));
}

TEST_F(DataFileTest, EvenlySpacedSpcMatchesTheGoldenBytes)
{
    const fs::path path = folder / "even.spc";
    // 400 to 800 over 5 points gives a step of 100. EvenlySpacedSpcReadsItsAxisBack checks that
    // this axis comes back from the file.
    ASSERT_EQ(writeEvenlySpacedSpcFile(context, path.string(), 400.0, 800.0, 5, kSpcValues.data(),
                                       1, 12, "Evenly spaced comment"),
              kDataFileOk);
    EXPECT_EQ(readBytes(path), readBytes(fixture("spc-even.spc")));
}

TEST_F(DataFileTest, SpcHeaderFieldsSitAtTheirOffsets)
{
    // A channel of 7 and a 12-character serial number, so the test can see the text form of the
    // channel and the 8-byte cut of the source field.
    SpectrumFileHeader h = labHeader();
    h.channel = 7;
    h.serialNumber = "ABCDEFGHIJKL";
    const std::string bytes = formatSpcXyFile(h, kWavelengths, kSpcValues, fixedTime());
    // 512 header bytes, 5 X floats, a 32-byte subheader, then 5 Y floats, 584 bytes in all. Every
    // offset below rests on this layout.
    ASSERT_EQ(bytes.size(), 512u + 4 * 5 + 32 + 4 * 5);
    const auto u32 = [&](std::size_t offset) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    };
    const auto f64 = [&](std::size_t offset) {
        double v = 0;
        std::memcpy(&v, bytes.data() + offset, 8);
        return v;
    };
    struct Field
    {
        const char* name;
        std::size_t offset;
        std::string expected;
    };
    // Each expected string is given with its length, so its embedded zero bytes are compared too.
    // The labels name what sits at each offset, and the test asserts only the bytes.
    const Field fields[] = {
        {"flags", 0, std::string("\x80", 1)},
        {"version", 1, "K"},
        {"experiment type", 2, std::string(1, '\0')},
        {"exponent", 3, std::string("\x80", 1)},
        {"x unit nm", 28, std::string(1, '\3')},
        {"y unit counts", 29, std::string(1, '\4')},
        {"z unit, posting", 30, std::string(2, '\0')},
        {"resolution", 36, std::string("7 \0\0\0\0\0\0\0", 9)},
        {"source: eight characters", 45, std::string("ABCDEFGH\0", 9)},
        {"peak point and spare", 54, std::string(34, '\0')},
        {"memo", 88, std::string("Harlune Data File\0", 18)},
        {"labels to reserved", 218, std::string(512 - 218, '\0')},
        {"subfile flags and exponent", 532, std::string("\0\x80", 2)},
        {"subfile rest", 534, std::string(30, '\0')},
    };
    // SCOPED_TRACE puts the field's name on any failure, so a shifted field can be seen at once.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(bytes.substr(f.offset, f.expected.size()), f.expected);
    }
    // The word at offset 4 is the point count, 5.
    EXPECT_EQ(u32(4), 5u);
    // The X range is the first and last wavelengths, as doubles at offsets 8 and 16.
    EXPECT_EQ(f64(8), 200.0);
    EXPECT_EQ(f64(16), 1100.0);
    // The word at 24 is the subfile count, 1, for the single spectrum.
    EXPECT_EQ(u32(24), 1u);
    // A packed date word built from fixedTime: minutes in the low bits, then hour times 64, day
    // times 2048, month times 65536 (tm_mon 11 becomes 12) and year times 1048576.
    EXPECT_EQ(u32(32), 11u + 64 * 10 + 2048 * 9 + 65536 * 12 + 1048576u * 2026);
    float x0 = 0;
    float y4 = 0;
    std::memcpy(&x0, bytes.data() + 512, 4);
    // The fifth Y float: past the 512-byte header, 20 bytes of X, the 32-byte subheader, and 4
    // floats of 4 bytes.
    std::memcpy(&y4, bytes.data() + 512 + 20 + 32 + 16, 4);
    EXPECT_EQ(x0, 200.0f);
    EXPECT_EQ(y4, 3.0e30f);
}

TEST_F(DataFileTest, SpcTextFieldsNeverCutACharacter)
{
    SpectrumFileHeader h = labHeader();
    // The last character takes two bytes, at positions 7 and 8, so a plain 8-byte cut would keep
    // half of it.
    h.serialNumber = "ABCDEFG\xC3\xA9"; // the 8-byte cut would fall inside "é"
    const std::string bytes = formatSpcXyFile(h, kWavelengths, kSpcValues, fixedTime());
    // The whole character is dropped: 7 bytes, then zeros fill the 8-byte field and its
    // terminator.
    EXPECT_EQ(bytes.substr(45, 9), std::string("ABCDEFG\0\0", 9));
    const std::string comment(200, 'c');
    const std::string even =
        formatEvenlySpacedSpcFile(0, 1, kSpcValues, 0, 0, comment, fixedTime());
    // The 130-byte comment field at offset 88 keeps 129 characters and a terminating zero.
    EXPECT_EQ(even.substr(88, 130), std::string(129, 'c') + '\0');
}

// One read fixture with the expected result, channel, point count, first wavelength and last
// value. check, when set, tests the header fields that differ between fixtures.
struct ReadCase
{
    const char* name;
    const char* fixtureName;
    int result;
    int32_t channel;
    int32_t points;
    double firstWavelength;
    double lastValue;
    // Checks of further header fields.
    void (*check)(const SpectrumFileHeader&);
};

class ReadFixtureTest : public DataFileTest, public ::testing::WithParamInterface<ReadCase>
{};

// The values array is filled with -7 before the read. On success, only the file's points may
// change. On failure, nothing may change, and exactly one error message must be shown.
TEST_P(ReadFixtureTest, GivesItsDataOrAClearError)
{
    const ReadCase& c = GetParam();
    // 0 turns off the question for headerless files, so table fixtures read without a queued
    // reply.
    preferences.NoFileHeaderWarning = 0;
    values.fill(-7.0);
    EXPECT_EQ(read(fixture(c.fixtureName)), c.result);
    EXPECT_EQ(header.channel, c.channel);
    EXPECT_EQ(header.numberOfPoints, c.points);
    if (c.result == kDataFileOk) {
        ASSERT_GT(c.points, 0);
        EXPECT_DOUBLE_EQ(wavelengths[0], c.firstWavelength);
        EXPECT_DOUBLE_EQ(values[c.points - 1], c.lastValue);
        // The element just past the count must keep its sentinel: the reader writes exactly
        // numberOfPoints values.
        EXPECT_EQ(values[c.points], -7.0) << "a point past the file's was written";
        EXPECT_TRUE(window.messages.empty());
    } else {
        EXPECT_EQ(values[0], -7.0) << "a refused file changed the arrays";
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.captions[0], "Harlune Error");
    }
    if (c.check != nullptr)
        c.check(header);
}

// Among these cases are old version-1 headers, tables with LF, CRLF or CR line ends, and cut and
// damaged files. In the failed cases the header may still be partly filled, as the checks of
// temperature and serial number show.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadFixtureTest,
    ::testing::Values(
        ReadCase{"Version1Header", "version1.txt", kDataFileOk, 1, 3, 300.0, 12.5,
                 [](const SpectrumFileHeader& h) {
                     EXPECT_EQ(h.version, "1.2.0");
                     EXPECT_EQ(h.date, "Mon Jan 05 1998");
                     EXPECT_EQ(h.user, "old user");
                     EXPECT_EQ(h.serialNumber, "ISA0001");
                     EXPECT_EQ(h.integrationTime, 20);
                     EXPECT_EQ(h.averages, 2);
                     EXPECT_EQ(h.boxcar, 4);
                     EXPECT_EQ(h.correctDark, 0);
                     EXPECT_EQ(h.referenceType, 1);
                     EXPECT_EQ(h.graphTitle, "");
                     EXPECT_EQ(h.marker, 0);
                 }},
        ReadCase{"TableLf", "table-lf.txt", kDataFileOk, 0, 3, 400.5, -3.75,
                 [](const SpectrumFileHeader& h) { EXPECT_EQ(h.marker, 999); }},
        ReadCase{"TableCrLf", "table-crlf.txt", kDataFileOk, 0, 3, 400.5, -3.75, nullptr},
        ReadCase{"ThreeDigitExponents", "exponent3.txt", kDataFileOk, 7, 3, 200.0, 4.0,
                 [](const SpectrumFileHeader& h) {
                     EXPECT_EQ(h.microsecondFlag, 1);
                     EXPECT_EQ(h.integrationTime, 15);
                     EXPECT_EQ(h.timeNormalized, 1);
                     EXPECT_EQ(h.referenceType, 3);
                     EXPECT_EQ(h.referenceChannel, 3);
                     EXPECT_EQ(h.temperature, kTemperatureNotAcquired);
                     EXPECT_EQ(h.adcType, "Quarn");
                     EXPECT_EQ(h.graphTitle, "Three digits");
                 }},
        // Two rows of the four its header counts and no end marker: a file cut short, refused
        // rather than read with zeros in place of the points it lacks.
        ReadCase{"MissingEndMarker", "no-end-marker.txt", kDataFileFailed, 0, 0, 0, 0,
                 [](const SpectrumFileHeader& h) { EXPECT_EQ(h.temperature, -5.5f); }},
        ReadCase{"MissingBeginMarker", "no-begin-marker.txt", kDataFileFailed, 0, 0, 0, 0,
                 [](const SpectrumFileHeader& h) { EXPECT_EQ(h.serialNumber, "S2"); }},
        ReadCase{"BadChannel", "bad-channel.txt", kDataFileFailed, 0, 0, 0, 0, nullptr},
        ReadCase{"Empty", "empty.txt", kDataFileFailed, 0, 0, 0, 0, nullptr},
        ReadCase{"Binary", "binary.bin", kDataFileFailed, 0, 0, 0, 0, nullptr},
        ReadCase{"ForeignSpc", "foreign.spc", kDataFileFailed, 0, 0, 0, 0, nullptr},
        ReadCase{"OwnSpcXy", "spc-xy.spc", kDataFileOk, 2, 5, 200.0, 3.0e30f, nullptr},
        ReadCase{"OwnSpcEven", "spc-even.spc", kDataFileOk, 0, 5, 400.0, 3.0e30f, nullptr},
        // Decimal commas are no numbers of this format: no row parses, so the file is
        // refused instead of read as zeros; its header still tells its parameters.
        ReadCase{"DecimalCommas", "decimal-comma.txt", kDataFileFailed, 2, 0, 0, 0,
                 [](const SpectrumFileHeader& h) { EXPECT_EQ(h.serialNumber, "S9"); }},
        ReadCase{"CrOnlyLineEnds", "cr-only.txt", kDataFileOk, 4, 3, 600.0, 3.5,
                 [](const SpectrumFileHeader& h) { EXPECT_EQ(h.graphTitle, "Old Mac"); }},
        ReadCase{"CrOnlyTable", "table-cr.txt", kDataFileOk, 0, 3, 400.5, -3.75, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of each fixture, from empty to whole, is parsed as is and again with its last byte
// changed. Whatever the bytes, the parsed channels must stay in range, the arrays must match the
// count, and the count must never exceed kSpectrumPoints.
TEST(ParseDataFile, EveryCutOfEveryFixtureIsSafe)
{
    for (const char* name :
         {"version1.txt", "exponent3.txt", "no-end-marker.txt", "table-crlf.txt", "spc-xy.spc",
          "spc-even.spc", "foreign.spc", "header-exp4.txt", "cr-only.txt", "out-of-range.txt"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readBytes(fixture(name));
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            std::string cut = bytes.substr(0, length);
            // Also with one byte flipped where the cut ends.
            for (int flip = 0; flip < 2; ++flip) {
                // The change is made in place, so for flip 1 the prefix differs from flip 0 only
                // in its last byte. An empty prefix has no byte to change.
                if (flip == 1 && length > 0)
                    cut[length - 1] = static_cast<char>(cut[length - 1] ^ 0x5A);
                const ParsedDataFile parsed = parseDataFile(cut);
                ASSERT_GE(parsed.header.channel, 0);
                ASSERT_LT(parsed.header.channel, kSpectrumChannels);
                ASSERT_GE(parsed.header.referenceChannel, 0);
                ASSERT_LT(parsed.header.referenceChannel, kSpectrumChannels);
                // Even when content is damaged or refused, the vectors and numberOfPoints must
                // agree, so callers can copy values by the count alone.
                ASSERT_EQ(parsed.values.size(),
                          static_cast<std::size_t>(parsed.header.numberOfPoints));
                ASSERT_EQ(parsed.wavelengths.size(), parsed.values.size());
                ASSERT_LE(parsed.header.numberOfPoints, kSpectrumPoints);
                if (parsed.content == DataFileContent::CutShort) {
                    ASSERT_GE(parsed.pointsRead, 0);
                    // A cut-short result always read fewer points than it counted. Otherwise the
                    // file would count as whole.
                    ASSERT_LT(parsed.pointsRead, parsed.pointsCounted);
                }
            }
        }
    }
}

// A cut SPC file of the program's is said to be cut short, without an end marker SPC files do not
// have; one that counts no points holds no spectral data. Nothing is read.
TEST_F(DataFileTest, AProgramsSpcFileCutShortIsSaidToBeCutShort)
{
    // The program's own XY file is 584 bytes, so 583 cuts inside the last float, and 300 falls in
    // the header after the memo. The third case sets the point count at offset 4 to zero.
    const std::string xy = readBytes(fixture("spc-xy.spc"));
    std::string noPoints = xy;
    noPoints.replace(4, 4, std::string(4, '\0'));
    const std::pair<std::string, const char*> cases[] = {
        {xy.substr(0, 583), "ends after 4 of its 5 points: it was cut short, and it was not read."},
        {xy.substr(0, 300), "ends after 0 of its 5 points: it was cut short, and it was not read."},
        {noPoints, "holds no spectral data."},
    };
    const fs::path path = folder / "cut.spc";
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        writeBytes(path, bytes);
        window.messages.clear();
        // A sentinel that shows none of the cut file's points reached the arrays.
        values[0] = 99.0;
        EXPECT_EQ(read(path), kDataFileFailed);
        ASSERT_EQ(window.messages.size(), 1u);
        // The message names the path and then says why, with the number of points read and
        // counted.
        EXPECT_EQ(window.messages[0], "The file " + path.string() + " " + message);
        EXPECT_EQ(values[0], 99.0);
    }
}

// A header file that ends before its count and before its end marker is cut short, whatever
// the place of the cut; one that reaches its count, or ends with its marker, reads. So is the
// program's SPC file that ends before the points its header counts, once the marks of its
// header are whole; cut before them, it is not known as the program's.
TEST(ParseDataFile, AFileEndingBeforeItsCountWithoutItsEndMarkerIsCutShort)
{
    // The head of each text fixture, up to its first data row, so rows can be added after it. The
    // no-end-marker header counts 4 points.
    const std::string header = readBytes(fixture("no-end-marker.txt"));
    const std::string head = header.substr(0, header.find("500.00"));
    const std::string v1 = readBytes(fixture("version1.txt"));
    const std::string v1Head = v1.substr(0, v1.find("300.00"));
    // 5 points: the header (512 bytes), the X values (20, spc-xy only), the subheader (32), the
    // Y values (20).
    const std::string xy = readBytes(fixture("spc-xy.spc"));
    const std::string even = readBytes(fixture("spc-even.spc"));
    // The evenly spaced file is 20 bytes shorter because it has no X values. The cut offsets below
    // are measured from these sizes.
    ASSERT_EQ(xy.size(), 584u);
    ASSERT_EQ(even.size(), 564u);
    struct Case
    {
        const char* name;
        std::string bytes;
        DataFileContent content;
        int32_t read;
        int32_t counted;
    };
    // In the whole cases the read column is the expected numberOfPoints, and counted is unused. A
    // last row without its line end is not counted as read, unless the end marker follows it.
    const Case cases[] = {
        {"all four rows, no end marker", head + "1 1\r\n2 2\r\n3 3\r\n4 4\r\n",
         DataFileContent::HeaderFile, 4, 0},
        {"all four rows and the marker without its line end",
         head + "1 1\r\n2 2\r\n3 3\r\n4 4\r\n>>>>>End Spectral Data<<<<<",
         DataFileContent::HeaderFile, 4, 0},
        {"all four rows, the last without its line end or marker",
         head + "1 1\r\n2 2\r\n3 3\r\n4 4", DataFileContent::CutShort, 3, 4},
        {"three rows and the end marker",
         head + "1 1\r\n2 2\r\n3 3\r\n>>>>>End Spectral Data<<<<<\r\n", DataFileContent::HeaderFile,
         3, 0},
        {"three of four rows", head + "1 1\r\n2 2\r\n3 3\r\n", DataFileContent::CutShort, 3, 4},
        {"cut inside the fourth row", head + "1 1\r\n2 2\r\n3 3\r\n4", DataFileContent::CutShort, 3,
         4},
        {"one row, cut inside it", head + "1 1", DataFileContent::CutShort, 0, 4},
        {"a short header's rows without the end marker", v1Head + "1 1\r\n2 2\r\n",
         DataFileContent::CutShort, 2, 2048},
        {"a short header's rows and the end marker",
         v1Head + "1 1\r\n>>>>>End Spectral Data<<<<<\r\n", DataFileContent::HeaderFile, 1, 0},
        {"an SPC file whole", xy, DataFileContent::OwnSpc, 5, 0},
        {"an SPC file cut inside its last value", xy.substr(0, 583), DataFileContent::CutShort, 4,
         5},
        {"an SPC file cut before its values", xy.substr(0, 564), DataFileContent::CutShort, 0, 5},
        {"an SPC file cut inside its X values", xy.substr(0, 520), DataFileContent::CutShort, 0, 5},
        {"an SPC file cut inside its header, its memo whole", xy.substr(0, 300),
         DataFileContent::CutShort, 0, 5},
        {"an evenly spaced SPC file cut inside its values", even.substr(0, 560),
         DataFileContent::CutShort, 4, 5},
        {"an evenly spaced SPC file cut, its source field whole", even.substr(0, 60),
         DataFileContent::CutShort, 0, 5},
        {"an SPC file cut inside its memo", xy.substr(0, 100), DataFileContent::ForeignSpc, 0, 0},
    };
    // When content is CutShort, the values must be empty: parseDataFile never returns the points
    // of a file it thinks was cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedDataFile parsed = parseDataFile(c.bytes);
        EXPECT_EQ(parsed.content, c.content);
        if (c.content == DataFileContent::CutShort) {
            EXPECT_EQ(parsed.pointsRead, c.read);
            EXPECT_EQ(parsed.pointsCounted, c.counted);
            EXPECT_TRUE(parsed.values.empty());
        } else {
            EXPECT_EQ(parsed.header.numberOfPoints, c.read);
        }
    }
}

// Numbers beyond the range of a double saturate as strtod makes them: infinity or zero, the
// sign kept.
TEST_F(DataFileTest, OutOfRangeNumbersSaturate)
{
    // The fixture has five rows whose numbers overflow or underflow a double. It still reads as a
    // whole file.
    ASSERT_EQ(read(fixture("out-of-range.txt")), kDataFileOk);
    ASSERT_EQ(header.numberOfPoints, 5);
    // An overflowing exponent gives HUGE_VAL with the number's sign. An underflowing one gives
    // zero, and signbit tells +0 from -0.
    EXPECT_EQ(values[0], HUGE_VAL);
    EXPECT_EQ(values[1], -HUGE_VAL);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_FALSE(std::signbit(values[2]));
    EXPECT_EQ(values[3], 0.0);
    EXPECT_TRUE(std::signbit(values[3]));
    // The X column saturates the same way as the values.
    EXPECT_EQ(wavelengths[4], HUGE_VAL);
    EXPECT_EQ(values[4], 2.5);
}

// A row whose numbers use a decimal comma is not read as its part before the comma.
TEST(ParseDataFile, RowsWithDecimalCommasDoNotParse)
{
    // The row "401,5" is dropped because the comma follows the digits directly. In "3 ,5" the
    // number ends at the space, so 3.0 is read and the rest of the row is ignored.
    const ParsedDataFile mixed = parseDataFile("400.5\t1.25\n401,5\t2,5\n402.5\t3 ,5\n");
    ASSERT_EQ(mixed.content, DataFileContent::Table);
    EXPECT_EQ(mixed.values, (std::vector<double>{1.25, 3.0}));
    // When no row parses, the result is NoSpectralData rather than a table of zeros.
    EXPECT_EQ(parseDataFile("1,5\t2,5\r\n3,5\t4,5\r\n").content, DataFileContent::NoSpectralData);
}

TEST(ParseDataFile, ByteOrderMarkBeforeTheHeader)
{
    // The three-byte UTF-8 byte order mark is skipped, so the header is still recognised and the
    // channel 7 is read.
    const ParsedDataFile parsed =
        parseDataFile("\xEF\xBB\xBF" + readBytes(fixture("exponent3.txt")));
    EXPECT_EQ(parsed.content, DataFileContent::HeaderFile);
    EXPECT_EQ(parsed.header.channel, 7);
}

TEST_F(DataFileTest, ForeignSpcGetsItsOwnMessage)
{
    EXPECT_EQ(read(fixture("foreign.spc")), kDataFileFailed);
    ASSERT_EQ(window.messages.size(), 1u);
    // A foreign SPC file gets its own text, with a single Ok button, instead of the generic error.
    EXPECT_EQ(window.messages[0], "This SPC file was not saved by Harlune.\nOnly SPC files saved "
                                  "by Harlune can be opened.");
    EXPECT_EQ(window.buttons[0], SpectrumDocWindow::Buttons::Ok);
}

TEST_F(DataFileTest, EvenlySpacedSpcReadsItsAxisBack)
{
    ASSERT_EQ(read(fixture("spc-even.spc")), kDataFileOk);
    const double expected[] = {400.0, 500.0, 600.0, 700.0, 800.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(wavelengths[i], expected[i]);
        // Values come back as floats, because SPC stores them in 4 bytes, so the expected values
        // are cast to float first.
        EXPECT_DOUBLE_EQ(values[i], static_cast<float>(kSpcValues[i]));
    }
}

// Each case writes a text file of its own size. A header's count is replaced with the case's
// number, to check that reading stops at kSpectrumPoints and a negative count reads no points.
TEST_F(DataFileTest, RowsBeyondTheArraysAreNotRead)
{
    struct Case
    {
        const char* name;
        bool withHeader;
        int rows;
        int headerCount;
        int32_t expectedPoints;
    };
    // A count of 99999 over ten rows reads 10, because the end marker closes the data first. A
    // negative count reads nothing, and the read fails.
    const Case cases[] = {
        {"table of 5000 lines", false, 5000, 0, kSpectrumPoints},
        {"header of 5000 points", true, 5000, 5000, kSpectrumPoints},
        {"header count 99999, ten rows", true, 10, 99999, 10},
        {"negative header count", true, 10, -3, 0},
    };
    preferences.NoFileHeaderWarning = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(c.rows);
        std::vector<double> y(c.rows);
        for (int i = 0; i < c.rows; ++i) {
            x[i] = 100.0 + i;
            y[i] = i * 0.5;
        }
        std::string text = formatTextDataFile(labHeader(), c.withHeader, x, y, RowFormat{});
        if (c.withHeader) {
            const std::string key = "Number of Pixels in File: ";
            // The count runs from the end of the key up to the line's '\r'. Only those digits are
            // replaced, so the rest of the header stays as it was written.
            const std::size_t at = text.find(key) + key.size();
            text.replace(at, text.find('\r', at) - at, std::to_string(c.headerCount));
        }
        writeBytes(folder / "big.txt", text);
        window.messages.clear();
        const int result = read(folder / "big.txt");
        EXPECT_EQ(header.numberOfPoints, c.expectedPoints);
        if (c.expectedPoints > 0) {
            EXPECT_EQ(result, kDataFileOk);
            EXPECT_DOUBLE_EQ(wavelengths[c.expectedPoints - 1], 100.0 + c.expectedPoints - 1);
        } else {
            EXPECT_EQ(result, kDataFileFailed);
        }
    }
}

// Every written header field must read back, except flashDelay, which the text form does not hold.
// Line breaks in user and title are written as spaces, so they cannot break the header's lines.
TEST_F(DataFileTest, WrittenHeaderReadsBackWhole)
{
    struct Case
    {
        const char* name;
        SpectrumFileHeader header;
    };
    SpectrumFileHeader lineBreaks = labHeader();
    lineBreaks.user = "two\r\nlines";
    lineBreaks.graphTitle = "title\nbreak";
    const Case cases[] = {{"lab", labHeader()},
                          {"microseconds, not acquired", microsecondHeader()},
                          {"line breaks in texts", lineBreaks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "round.sample";
        // Removed first, so no case meets the overwrite question left by the previous one.
        std::filesystem::remove(path);
        ASSERT_EQ(write(path, c.header, kTextWithHeader), kDataFileOk);
        ASSERT_EQ(read(path), kDataFileOk);
        SpectrumFileHeader expected = c.header;
        expected.flashDelay = 0; // not written
        for (std::string* text : {&expected.user, &expected.graphTitle})
            for (char& ch : *text)
                ch = (ch == '\r' || ch == '\n') ? ' ' : ch;
        EXPECT_EQ(header.version, expected.version);
        EXPECT_EQ(header.date, expected.date);
        EXPECT_EQ(header.user, expected.user);
        EXPECT_EQ(header.serialNumber, expected.serialNumber);
        EXPECT_EQ(header.spectrometerType, expected.spectrometerType);
        EXPECT_EQ(header.adcType, expected.adcType);
        EXPECT_EQ(header.channel, expected.channel);
        EXPECT_EQ(header.integrationTime, expected.integrationTime);
        EXPECT_EQ(header.microsecondFlag, expected.microsecondFlag);
        EXPECT_EQ(header.averages, expected.averages);
        EXPECT_EQ(header.boxcar, expected.boxcar);
        EXPECT_EQ(header.flashDelay, 0);
        EXPECT_EQ(header.correctDark, expected.correctDark);
        EXPECT_EQ(header.timeNormalized, expected.timeNormalized);
        EXPECT_EQ(header.referenceType, expected.referenceType);
        EXPECT_EQ(header.referenceChannel, expected.referenceChannel);
        EXPECT_EQ(header.temperature, expected.temperature);
        EXPECT_EQ(header.numberOfPoints, 5);
        EXPECT_EQ(header.graphTitle, expected.graphTitle);
        // 12345.6789 comes back rounded to three decimals, as written with the default precision
        // preference.
        EXPECT_DOUBLE_EQ(values[3], 12345.679);
    }
}

// The question about a file without a header. Reply -1 leaves the "ask again" box as it is. Reply
// 0 unticks it, and the preference is stored as 0 even when the answer is No. A preference of 0
// skips the question and reads the file.
TEST_F(DataFileTest, HeaderlessQuestionFollowsItsPreference)
{
    struct Case
    {
        const char* name;
        uint32_t preference;
        FakeSpectrumWindow::Reply reply;
        int result;
        std::size_t dialogs;
        uint32_t preferenceAfter;
    };
    const Case cases[] = {
        {"asked, Yes", 1, {Answer::Yes, -1}, kDataFileOk, 1, 1},
        {"asked, No", 1, {Answer::No, -1}, kDataFileHeaderlessDeclined, 1, 1},
        {"unticked, No still stores the box",
         1,
         {Answer::No, 0},
         kDataFileHeaderlessDeclined,
         1,
         0},
        {"switched off", 0, {Answer::No, -1}, kDataFileOk, 0, 0},
    };
    // With sounds on, each shown question plays the warning sound, so the number of sounds must
    // equal the number of dialogs.
    preferences.SoundEnabled = 1;
    preferences.WarningSound = "warn.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so earlier replies and records do not carry over. The
        // context's pointer still points at this member.
        window = FakeSpectrumWindow{};
        window.replies.push_back(c.reply);
        preferences.NoFileHeaderWarning = c.preference;
        values.fill(-7.0);
        EXPECT_EQ(read(fixture("table-crlf.txt")), c.result);
        EXPECT_EQ(window.warnings.size(), c.dialogs);
        EXPECT_EQ(window.sounds.size(), c.dialogs);
        EXPECT_EQ(preferences.NoFileHeaderWarning, c.preferenceAfter);
        // 1.25 is the fixture's first value. A declined read must leave the -7 sentinel.
        EXPECT_EQ(values[0], c.result == kDataFileOk ? 1.25 : -7.0);
        if (c.dialogs == 1) {
            EXPECT_EQ(window.warnings[0], "You are about open the " +
                                              fixture("table-crlf.txt").string() +
                                              " which has no header.\nAre you sure you wish "
                                              "to open thisfile?");
            // The box is offered ticked, so answering it as is keeps asking the next time.
            EXPECT_TRUE(window.warningBoxStates[0]);
        }
    }
}

// The overwrite question is asked only when the target exists and the preference is set. An
// unticked box is stored even with No.
TEST_F(DataFileTest, OverwriteQuestionFollowsItsPreference)
{
    struct Case
    {
        const char* name;
        bool exists;
        uint32_t preference;
        FakeSpectrumWindow::Reply reply;
        int result;
        std::size_t dialogs;
        uint32_t preferenceAfter;
    };
    const Case cases[] = {
        {"new file", false, 1, {Answer::No, -1}, kDataFileOk, 0, 1},
        {"existing, Yes", true, 1, {Answer::Yes, -1}, kDataFileOk, 1, 1},
        {"existing, No", true, 1, {Answer::No, -1}, kDataFileOverwriteDeclined, 1, 1},
        {"existing, unticked and Yes", true, 1, {Answer::Yes, 0}, kDataFileOk, 1, 0},
        {"existing, unticked and No", true, 1, {Answer::No, 0}, kDataFileOverwriteDeclined, 1, 0},
        {"switched off", true, 0, {Answer::No, -1}, kDataFileOk, 0, 0},
    };
    const fs::path path = folder / "x.dark";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = FakeSpectrumWindow{};
        window.replies.push_back(c.reply);
        preferences.FileOverwriteWarning = c.preference;
        fs::remove(path);
        if (c.exists)
            writeBytes(path, "old");
        EXPECT_EQ(write(path, labHeader(), kTextWithoutHeader), c.result);
        EXPECT_EQ(window.warnings.size(), c.dialogs);
        EXPECT_EQ(preferences.FileOverwriteWarning, c.preferenceAfter);
        // A declined write keeps "old". A written one replaces it, and a new file never reads
        // "old".
        EXPECT_EQ(readBytes(path) == "old", c.result != kDataFileOk);
        if (c.dialogs == 1) {
            EXPECT_EQ(window.warnings[0], "You are about to overwrite the file " + path.string() +
                                              ".\nAre you sure you wish to overwrite this file?");
        }
    }
}

// Each bad argument is refused before any question or write: the file keeps "old" and no warning
// is shown. The bad arguments are formats 3 and -1, counts past kSpectrumPoints or below zero,
// null arrays, evenly spaced counts of 0, -5 or one too many, and 256 as the argument after the
// values.
TEST_F(DataFileTest, BadArgumentsTouchNoFile)
{
    const fs::path path = folder / "keep.sample";
    writeBytes(path, "old");
    SpectrumFileHeader tooMany = labHeader();
    tooMany.numberOfPoints = kSpectrumPoints + 1;
    SpectrumFileHeader negative = labHeader();
    negative.numberOfPoints = -1;
    EXPECT_EQ(write(path, labHeader(), 3), kDataFileBadArgument);
    EXPECT_EQ(write(path, labHeader(), -1), kDataFileBadArgument);
    EXPECT_EQ(write(path, tooMany, kTextWithHeader), kDataFileBadArgument);
    EXPECT_EQ(write(path, negative, kTextWithHeader), kDataFileBadArgument);
    EXPECT_EQ(write(path, labHeader(), kTextWithHeader, nullptr, nullptr), kDataFileBadArgument);
    const std::vector<double> many(kSpectrumPoints + 1, 1.0);
    for (int n : {0, -5, kSpectrumPoints + 1})
        EXPECT_EQ(writeEvenlySpacedSpcFile(context, path.string(), 0, 1, n, many.data(), 1, 1, ""),
                  kDataFileBadArgument);
    EXPECT_EQ(writeEvenlySpacedSpcFile(context, path.string(), 0, 1, 5, many.data(), 256, 1, ""),
              kDataFileBadArgument);
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_TRUE(window.warnings.empty());
}

// Largest size: 1 to 4096 over kSpectrumPoints points gives a step of 1, so the last wavelength
// read is 4096.
TEST_F(DataFileTest, EvenlySpacedSpcTakes4096Points)
{
    std::vector<double> y(kSpectrumPoints);
    for (int i = 0; i < kSpectrumPoints; ++i)
        y[i] = i;
    const fs::path path = folder / "long.spc";
    ASSERT_EQ(writeEvenlySpacedSpcFile(context, path.string(), 1.0, 4096.0, kSpectrumPoints,
                                       y.data(), 1, 4, "long"),
              kDataFileOk);
    ASSERT_EQ(read(path), kDataFileOk);
    EXPECT_EQ(header.numberOfPoints, kSpectrumPoints);
    EXPECT_DOUBLE_EQ(wavelengths[4095], 4096.0);
    EXPECT_DOUBLE_EQ(values[4095], 4095.0);
}

// Neither a negative nor a huge precision is used as given. Negative is treated as no decimals,
// and 500 is bounded so the row stays short.
TEST_F(DataFileTest, PrecisionOutOfRangeIsBounded)
{
    const std::array<double, 1> x = {1.0};
    const std::array<double, 1> y = {-1.0e308};
    // Negative precision prints no decimals: all 309 digits of the value, no point.
    const std::string fixed = formatTextDataFile({}, false, x, y, RowFormat{false, -4});
    EXPECT_EQ(fixed.substr(0, 7), "1.00\t-1");
    // "1.00\t" is 5 characters, then the sign and 309 digits of -1e308 written without exponent,
    // then the CRLF line end.
    EXPECT_EQ(fixed.size(), 5u + 1 + 309 + 2);
    EXPECT_EQ(fixed.find('.', 5), std::string::npos);
    const std::string wide = formatTextDataFile({}, false, x, y, RowFormat{true, 500});
    EXPECT_EQ(wide.substr(0, 9), "1.00\t-1.0");
    EXPECT_LT(wide.size(), 60u);
}

// Sets a 4096-byte file size limit, so the 4096-point file can be only partly written, and checks
// that the old contents and the folder's single file are all that remain.
TEST_F(DataFileTest, InterruptedWriteLeavesTheOldFile)
{
    const fs::path path = folder / "old.reference";
    writeBytes(path, "previous contents");
    std::vector<double> x(kSpectrumPoints, 512.25);
    std::vector<double> y(kSpectrumPoints, 1234.5);
    SpectrumFileHeader big = labHeader();
    big.numberOfPoints = kSpectrumPoints;
    preferences.FileOverwriteWarning = 0;

    // The disk fills up half-way: files may not grow beyond 4 KB for this process.
    struct rlimit saved
    {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit, the kernel sends SIGXFSZ, which would end the process. Ignoring it makes the
    // write fail with an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result =
        writeDataFile(context, path.string(), big, kTextWithHeader, x.data(), y.data());
    // The limit and the signal handler are restored before the checks, because a failed EXPECT
    // would otherwise leave them set for the following tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, kDataFileFailed);
    EXPECT_EQ(readBytes(path), "previous contents");
    // Only the original file: the partly written temporary file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

// An AtomicFile destroyed without a commit leaves the target unchanged and removes its temporary
// file. writeFileAtomically replaces the target in one step, and fails in a folder that does not
// exist.
TEST_F(DataFileTest, AtomicFileWithoutCommitChangesNothing)
{
    const fs::path path = folder / "target";
    writeBytes(path, "before");
    {
        AtomicFile file(path.string());
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half of the new"));
    }
    EXPECT_EQ(readBytes(path), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(writeFileAtomically(path.string(), "after"));
    EXPECT_EQ(readBytes(path), "after");
    EXPECT_FALSE(writeFileAtomically((folder / "missing" / "x").string(), "y"));
    // A name as long as the file system takes still gets its temporary file.
    const fs::path longest = folder / std::string(255, 'n');
    EXPECT_TRUE(writeFileAtomically(longest.string(), "long"));
    EXPECT_EQ(readBytes(longest), "long");
}

// A read-only file is not replaced (the writer's "cannot create" result), whoever runs the
// program; a linked file is written through its link and keeps its mode.
TEST_F(DataFileTest, ReadOnlyTargetsAreRefusedAndLinksWrittenThrough)
{
    preferences.FileOverwriteWarning = 0;
    const fs::path locked = folder / "locked.sample";
    writeBytes(locked, "previous contents");
    // Read-only for everyone. The writer refuses the file itself, so the test gets the same result
    // even when run as root, who could replace it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(write(locked, labHeader(), kTextWithHeader), kDataFileFailed);
    EXPECT_EQ(readBytes(locked), "previous contents");
    EXPECT_EQ(fs::status(locked).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(writeEvenlySpacedSpcFile(context, locked.string(), 400.0, 800.0, 5, kSpcValues.data(),
                                       1, 0, ""),
              kDataFileFailed);
    EXPECT_EQ(readBytes(locked), "previous contents");

    fs::create_directory(folder / "real");
    const fs::path real = folder / "real" / "lamp.sample";
    writeBytes(real, "old");
    // Mode 0600 on the real file, to check that writing through the link keeps the target's mode
    // and does not swap in a new file.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = folder / "lamp.sample";
    fs::create_symlink("real/lamp.sample", link);
    ASSERT_EQ(write(link, labHeader(), kTextWithHeader), kDataFileOk);
    // The link is still a link and the real file got the new contents, so the write went to the
    // link's target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real).rfind("Harlune Version", 0), 0u);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DataFileTest, UnwritableFolderFails)
{
    EXPECT_EQ(write(folder / "no-such-folder" / "x.sample", labHeader(), kTextWithHeader),
              kDataFileFailed);
    EXPECT_EQ(read(folder / "no-such-file"), kDataFileFailed);
    // Neither a folder nor a pipe without writer is read (the pipe would never end).
    EXPECT_EQ(read(folder), kDataFileFailed);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(read(folder / "pipe"), kDataFileFailed);
}

} // namespace
} // namespace app::spectrum::test
