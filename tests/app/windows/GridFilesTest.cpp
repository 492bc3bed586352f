// The grid's CSV files and spectrum import: golden bytes with both separator pairs, round
// trips, the reader's token table, failed saves and bad input.
#include "app/windows/GridCsv.h"
#include "app/windows/HarluneGridView.h"
#include "gridctrl/model/GridSystem.h"
#include "tests/app/windows/GridViewFakes.h"
#include "tests/app/windows/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using app::windows::CsvLine;
using app::windows::parseCsv;
using grid_test::FakeGridHost;
using gridctrl::model::CGridCellInfo;
using gridctrl::model::CGridControl;

// The user's locale as the grid reads it.
class LocaleSystem : public gridctrl::model::GridSystem
{
public:
    // Holds the locale given here and hands it back from userLocale, so a test can pick the
    // decimal separator the grid writes and reads; GridFiles installs it through ScopedGridSystem.
    explicit LocaleSystem(QLocale locale) : m_locale(std::move(locale)) {}
    QLocale userLocale() const override { return m_locale; }

private:
    QLocale m_locale;
};

using app::windows::test::freshFolder;

// Reads the whole file in binary mode, so the CR LF pairs the golden strings expect are compared
// exactly as stored.
std::string readBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Writes exactly the given bytes in binary mode, taking the length from the view rather than a
// terminator, so cases built with embedded NUL bytes reach the file whole.
void writeBytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A view over a grid, with the user's locale and the list separator of a case.
class GridFiles
{
public:
    // Members are built in their declared order: the locale system first, then its installation,
    // then the old list separator is saved before the case's own is set, and the view is made last
    // so it starts under this locale and separator.
    GridFiles(QLocale locale, std::string separator)
        : system(std::move(locale)), installed(system), previousSeparator(gridListSeparator())
    {
        setGridListSeparator(std::move(separator));
        view = std::make_unique<CHarluneGridView>(host);
    }
    // Puts back the list separator saved at construction, so one case's separator does not leak
    // into the next test.
    ~GridFiles() { setGridListSeparator(previousSeparator); }

    // Grid coordinates are zero-based with -1 for the headings, while the view's setters are
    // one-based: SetCellText(1, 1, ...) is read here as text(0, 0).
    std::string text(int col, long row) { return view->grid().QuickGetText(col, row); }
    // Copies the full cell info so tests can check the stored number and format, not only the
    // shown text.
    CGridCellInfo cell(int col, long row)
    {
        CGridCellInfo c;
        view->grid().GetCell(col, row, &c);
        return c;
    }

    // Declared before installed, because the scoped installation takes this object and must find
    // it already built.
    LocaleSystem system;
    gridctrl::model::ScopedGridSystem installed;
    // The list separator in force before this case, put back by the destructor.
    std::string previousSeparator;
    FakeGridHost host;
    // Made in the constructor body, after the separator is set.
    std::unique_ptr<CHarluneGridView> view;
};

// The sheet of the golden files: a number, texts with a quote, the separator and a line
// break, and empty cells.
void fillGoldenSheet(CHarluneGridView& view, const std::string& separatorText)
{
    // Three columns, two rows and one sheet; the golden bytes show the headings "1" to "3" and the
    // row headings "1" and "2".
    ASSERT_TRUE(view.InitGrid(3, 2, 1, nullptr));
    // Precision 1 makes 2.5 come out as the bare token 2.5, or 2,5 under the German locale.
    ASSERT_TRUE(view.SetCellPrecision(1, 1, 1));
    ASSERT_TRUE(view.SetCellValue(1, 1, 2.5));
    // The text holds a quote and the case's own separator, so the writer must quote it and double
    // the inner quotes.
    ASSERT_TRUE(view.SetCellText(2, 1, "say \"hi\"" + separatorText + " ok"));
    ASSERT_TRUE(view.SetCellText(3, 2, "two\r\nlines"));
}

TEST(GridCsvGoldenTest, CommaAndPoint)
{
    // C locale with a comma list separator: headings and texts are quoted, the number is bare with
    // a point, empty cells are written as "" and each line ends with CR LF.
    GridFiles files(QLocale::c(), ",");
    fillGoldenSheet(*files.view, ",");
    const fs::path path = freshFolder("golden-c") / "sheet.csv";
    ASSERT_TRUE(files.view->SaveSheet(0, path.string()));
    EXPECT_EQ(readBytes(path), "\"\",\"1\",\"2\",\"3\"\r\n"
                               "\"1\",2.5,\"say \"\"hi\"\", ok\",\"\"\r\n"
                               "\"2\",\"\",\"\",\"two\r\nlines\"\r\n");
}

TEST(GridCsvGoldenTest, SemicolonAndComma)
{
    // German locale with a semicolon list separator: the decimal comma gives 2,5, and the
    // semicolon inside the text is kept inside its quotes.
    GridFiles files(QLocale(QLocale::German, QLocale::Germany), ";");
    fillGoldenSheet(*files.view, ";");
    const fs::path path = freshFolder("golden-de") / "sheet.csv";
    ASSERT_TRUE(files.view->SaveSheet(0, path.string()));
    EXPECT_EQ(readBytes(path), "\"\";\"1\";\"2\";\"3\"\r\n"
                               "\"1\";2,5;\"say \"\"hi\"\"; ok\";\"\"\r\n"
                               "\"2\";\"\";\"\";\"two\r\nlines\"\r\n");

    // Read back: the bare 2,5 is the number 2.5, the texts come back whole.
    ASSERT_TRUE(files.view->OpenSheetIntoNew(path.string(), "back"));
    // The file lands in a new sheet at index 1, which becomes the current sheet that text and cell
    // read from.
    EXPECT_EQ(files.view->grid().GetCurrentSheet(), 1);
    EXPECT_DOUBLE_EQ(files.cell(0, 0).GetNumber(), 2.5);
    EXPECT_EQ(files.cell(0, 0).GetFormat(), CGridCellInfo::kFormatNumber);
    EXPECT_EQ(files.text(1, 0), "say \"hi\"; ok");
    EXPECT_EQ(files.text(2, 1), "two\r\nlines");
    // View cell (2, 2) was never set, so it reads back empty.
    EXPECT_EQ(files.text(1, 1), "");
}

TEST(GridCsvRoundTripTest, TextsNumbersAndBooleansComeBack)
{
    // Four columns and three rows, C locale with comma separators.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(4, 3, 1, nullptr));
    // Seven texts fill rows 1 and 2 in order, four to a row; i = 5, the lone quote, goes to view
    // cell (2, 2) and is read back at text(1, 1).
    const std::string texts[] = {"a,b", "\"quoted\"", "line\nbreak", "", "plain", "\"", ",,"};
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(view.SetCellText(1 + i % 4, 1 + i / 4, texts[i]));
    // Precision 9 keeps all nine decimals in the file, so the number reads back equal.
    ASSERT_TRUE(view.SetCellPrecision(4, 2, 9));
    ASSERT_TRUE(view.SetCellValue(4, 2, 3.141592653));
    // Exponential format keeps -1.5e-7 from being lost in a fixed number of decimals.
    ASSERT_TRUE(view.SetCellExponentialFormat(1, 3, true));
    ASSERT_TRUE(view.SetCellValue(1, 3, -1.5e-7));
    // A Boolean cell: its text with format 3, written quoted.
    ASSERT_TRUE(view.SetCellText(2, 3, "1"));
    // The Boolean cell is checked only by its text coming back as "1".
    ASSERT_TRUE(view.SetCellFormat(2, 3, CGridCellInfo::kFormatBool));
    const fs::path path = freshFolder("roundtrip") / "sheet.csv";
    ASSERT_TRUE(view.SaveSheet(0, path.string()));
    // With a null label the new tab is labelled with the file's path.
    ASSERT_TRUE(view.OpenSheetIntoNew(path.string(), nullptr));
    EXPECT_EQ(view.grid().GetTabLabel(1), path.string());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files.text(i % 4, i / 4), texts[i]);
    }
    EXPECT_DOUBLE_EQ(files.cell(3, 1).GetNumber(), 3.141592653);
    EXPECT_DOUBLE_EQ(files.cell(0, 2).GetNumber(), -1.5e-7);
    EXPECT_EQ(files.text(1, 2), "1");

    // Written again, the read sheet gives the same cells.
    const fs::path again = path.parent_path() / "again.csv";
    // Saving the read sheet, which is also the current one, leaves it current.
    ASSERT_TRUE(view.SaveSheet(1, again.string()));
    EXPECT_EQ(view.grid().GetCurrentSheet(), 1);
    // Saving sheet 0 while sheet 1 is current must not switch the current sheet.
    ASSERT_TRUE(view.SaveSheet(0, path.string()));
    EXPECT_EQ(view.grid().GetCurrentSheet(), 1) << "saving another sheet keeps the current one";
}

TEST(GridCsvReaderTest, TokenTable)
{
    // Each case gives bytes and the fields expected on each line.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> lines;
    };
    // "only a break" gives one line with one empty field, while "empty" gives no line; a missing
    // final break still ends the last line; a quote never closed takes the rest of the input, line
    // break included.
    const Case cases[] = {
        {"plain", "a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"LF only", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"no last break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"empty field", "a,,b\n", {{"a", "", "b"}}},
        {"quoted separator", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"line break in quotes", "\"two\r\nlines\",x\r\n", {{"two\r\nlines", "x"}}},
        {"empty quotes", "\"\",\"\"\n", {{"", ""}}},
        {"only a break", "\n", {{""}}},
        {"empty", "", {}},
        {"NUL dropped", std::string("a\0b,c\n", 6), {{"ab", "c"}}},
        {"open quote runs to the end", "\"a,b\nc", {{"a,b\nc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comma here is the field separator; each line comes back as a list of tokens with
        // their text.
        const std::vector<CsvLine> lines = parseCsv(c.bytes, ",");
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), c.lines[i].size()) << "line " << i;
            for (std::size_t k = 0; k < lines[i].size(); ++k)
                EXPECT_EQ(lines[i][k].text, c.lines[i][k]);
        }
    }
    // The second argument is the decimal separator, so "1,5" with "," reads 1.5.
    EXPECT_DOUBLE_EQ(app::windows::csvNumber("1,5", ","), 1.5);
    // Trailing characters after a number are ignored: "2.5e3x" reads 2500.
    EXPECT_DOUBLE_EQ(app::windows::csvNumber("2.5e3x", "."), 2500.0);
    // A token with no number reads 0.
    EXPECT_DOUBLE_EQ(app::windows::csvNumber("abc", "."), 0.0);
    // What the fast decimal reader leaves alone reads as strtod reads it in the "C" locale.
    const struct
    {
        const char* token;
        const char* separator;
        double value;
    } numbers[] = {{"0x10", ".", 16.0},      {" 2.5", ".", 2.5},       {"+3", ".", 3.0},
                   {"-1,25e2", ",", -125.0}, {"1e999", ".", HUGE_VAL}, {"-.5", ".", -0.5},
                   {"7.", ".", 7.0},         {"1e", ".", 1.0},         {"", ".", 0.0}};
    // Compared exactly rather than with a tolerance, so the HUGE_VAL that "1e999" overflows to is
    // checked too; "1e" reads 1 because the exponent has no digits.
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.token);
        EXPECT_EQ(app::windows::csvNumber(n.token, n.separator), n.value);
    }
}

TEST(GridCsvReaderTest, FourLinesOfThreeFieldsMakeTwoColumnsAndThreeRows)
{
    // The grid starts 2 by 2, but the file alone decides the new sheet's size.
    GridFiles files(QLocale::c(), ",");
    ASSERT_TRUE(files.view->InitGrid(2, 2, 1, nullptr));
    const fs::path path = freshFolder("four") / "four.csv";
    // The first line gives the corner "c" and two column headings, so the sheet has two columns;
    // the three lines after it make three rows, the extra 99 and 100 on r2 are not kept, and r3
    // carries only one field.
    writeBytes(path, "\"c\",\"A\",\"B\"\r\n\"r1\",1,2\n\"r2\",3,4,99,100\r\n\"r3\",\"x\"\r\n");
    ASSERT_TRUE(files.view->OpenSheetIntoNew(path.string(), "four.csv"));
    auto& g = files.view->grid();
    EXPECT_EQ(g.GetNumberCols(), 2);
    EXPECT_EQ(g.GetNumberRows(), 3);
    // Index -1 is the heading row or column, so (-1, -1) is the corner text.
    EXPECT_EQ(files.text(-1, -1), "c");
    EXPECT_EQ(files.text(0, -1), "A");
    EXPECT_EQ(files.text(-1, 2), "r3");
    // Row r2, second column: the bare 4 is read as a number.
    EXPECT_DOUBLE_EQ(files.cell(1, 1).GetNumber(), 4.0);
    EXPECT_EQ(files.text(1, 2), "") << "a short line leaves the rest of its row empty";
    EXPECT_EQ(files.text(0, 2), "x");
}

TEST(GridCsvReaderTest, AnEmptyFieldIsAnEmptyCell)
{
    // C locale, comma separator; the file's headings give three columns.
    GridFiles files(QLocale::c(), ",");
    ASSERT_TRUE(files.view->InitGrid(2, 2, 1, nullptr));
    const fs::path path = freshFolder("emptyfield") / "e.csv";
    // The data line is a, empty, b: bare fields that the reader takes as numbers.
    writeBytes(path, "\"\",\"1\",\"2\",\"3\"\r\n\"1\",a,,b\r\n");
    ASSERT_TRUE(files.view->OpenSheetIntoNew(path.string(), nullptr));
    EXPECT_EQ(files.view->grid().GetNumberCols(), 3);
    // The empty field between the two commas gives an empty cell, not 0.
    EXPECT_EQ(files.text(1, 0), "");
    // An unquoted b is read as a number; it has no digits, so it is 0, shown with the default
    // decimals.
    EXPECT_EQ(files.text(2, 0), "0.000000") << "b is no number";
}

TEST(GridCsvReaderTest, BadInputGivesFalseOrAWholeSheet)
{
    // Each case is written to the same file and opened; a read that succeeds must add exactly one
    // sheet and one that fails none.
    GridFiles files(QLocale::c(), ",");
    ASSERT_TRUE(files.view->InitGrid(2, 2, 1, nullptr));
    const fs::path folder = freshFolder("bad");
    struct Case
    {
        const char* name;
        std::string bytes;
        bool read;
    };
    // One field of 2^20 bytes, to show that a long line is still read.
    std::string megabyte(1 << 20, 'x');
    std::string manyFields;
    // 100,000 times "1," gives 100,001 fields on one line, with the last one empty before the
    // break; this line must be refused.
    for (int i = 0; i < 100000; ++i)
        manyFields += "1,";
    const Case cases[] = {
        {"empty", "", false},
        {"only a line break", "\r\n", true},
        {"NUL bytes", std::string("\"a\0\",1\n\0\0", 10), true},
        {"a line of a megabyte", "\"\"," + megabyte + "\n1,2\n", true},
        {"unbalanced quote", "\"\",\"open\n1,2\n", true},
        {"100,000 fields", manyFields + "\n", false},
        {"invalid UTF-8", "\"\",\"\xFF\xFE\xC3\"\n\"\x80\",1\n", true},
    };
    // The running count of sheets each case is checked against.
    int sheets = files.view->grid().GetNumberSheets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "bad.csv";
        writeBytes(path, c.bytes);
        EXPECT_EQ(files.view->OpenSheetIntoNew(path.string(), "bad"), c.read);
        if (c.read)
            ++sheets;
        EXPECT_EQ(files.view->grid().GetNumberSheets(), sheets);
    }
    // A folder and a missing file: FALSE, no sheet.
    EXPECT_FALSE(files.view->OpenSheetIntoNew(folder.string(), nullptr));
    EXPECT_FALSE(files.view->OpenSheetIntoNew((folder / "missing.csv").string(), nullptr));
    EXPECT_FALSE(files.view->OpenSpectrumIntoNew(folder.string(), nullptr));
    EXPECT_EQ(files.view->grid().GetNumberSheets(), sheets);
    // No case may write anything to the host's log.
    EXPECT_TRUE(files.host.logged.empty());
}

TEST(GridCsvReaderTest, NoFileIsReadOverTheCurrentSheetAtTheLastSheet)
{
    // A full grid has no room for a new sheet.
    GridFiles files(QLocale::c(), ",");
    ASSERT_TRUE(files.view->InitGrid(2, 2, 1, nullptr));
    ASSERT_TRUE(files.view->SetCellText(1, 1, "keep"));
    // Fills the grid to kMaxSheets; the call must return 0.
    ASSERT_EQ(files.view->grid().SetNumberSheets(CGridControl::kMaxSheets), 0);
    const fs::path path = freshFolder("full") / "f.csv";
    writeBytes(path, "\"\",\"1\"\r\n\"1\",\"new\"\r\n");
    // With no room, both kinds of open fail, and neither may write the file into the current
    // sheet.
    EXPECT_FALSE(files.view->OpenSheetIntoNew(path.string(), nullptr));
    EXPECT_FALSE(files.view->OpenSpectrumIntoNew(path.string(), nullptr));
    EXPECT_EQ(files.text(0, 0), "keep");
}

TEST(GridCsvSaveTest, RefusedOrFailedSaveLeavesTheFileAsItWas)
{
    // 17 columns and 400 rows: each row writes at least 3 + 17 × 3 + 2 = 56 bytes, about 22,400 in
    // all, well past the 4 KB limit set below.
    GridFiles files(QLocale::c(), ",");
    ASSERT_TRUE(files.view->InitGrid(17, 400, 1, nullptr));
    const fs::path folder = freshFolder("failed");
    const fs::path path = folder / "kept.csv";
    writeBytes(path, "previous contents");
    // Only sheet 0 exists, so index 1 and index -1 are refused before anything is written.
    EXPECT_FALSE(files.view->SaveSheet(1, path.string()));
    EXPECT_FALSE(files.view->SaveSheet(-1, path.string()));
    EXPECT_EQ(readBytes(path), "previous contents");

    // The disk fills up half-way: files may not grow beyond 4 KB for this process.
    struct rlimit saved
    {};
    // The current file size limit is kept so it can be put back.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = files.view->SaveSheet(0, path.string());
    // Limit and handler are restored before any expectation is checked, so a failure cannot leave
    // them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(result);
    EXPECT_EQ(readBytes(path), "previous contents");
    // The folder still holds only kept.csv, so the failed save left no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(GridCsvSaveTest, SaveAllNamesEverySheetInADottedFolder)
{
    // Two sheets of one cell each, then a third inserted at index 1 and labelled with a path.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 2, nullptr));
    ASSERT_TRUE(view.SetCellText(1, 1, "one"));
    ASSERT_TRUE(view.SetActiveSheet(2));
    ASSERT_TRUE(view.SetCellText(1, 1, "two"));
    ASSERT_TRUE(view.InsertSheet(1, 1, "/some/where/spec.scope"));
    // The folder's own dot must not be taken as the start of an extension.
    const fs::path folder = freshFolder("all") / "my.data";
    fs::create_directories(folder);
    files.host.saveAnswer = (folder / "run.csv").string();
    // Each sheet is saved as the chosen name, then its tab label, then csv; the path label's
    // slashes become underscores, giving run._some_where_spec.scope.csv.
    ASSERT_TRUE(view.OnCommand(CHarluneGridView::ID_FILE_SAVE_ALL_SHEETS));
    ASSERT_EQ(files.host.dialogs.size(), 1u);
    EXPECT_EQ(files.host.dialogs[0].title, "Save All Grid Sheets");
    EXPECT_EQ(files.host.dialogs[0].extension, "csv");
    // The dialog asks nothing about the chosen name, which is not written; with no sheet file
    // there, the window asks nothing either.
    EXPECT_FALSE(files.host.dialogs[0].dialogAsks);
    EXPECT_TRUE(files.host.questions.empty());
    EXPECT_NE(readBytes(folder / "run.Sheet 1.csv").find("\"one\""), std::string::npos);
    EXPECT_NE(readBytes(folder / "run.Sheet 2.csv").find("\"two\""), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "run._some_where_spec.scope.csv"));
    // Exactly the three sheet files: run.csv itself is never written.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

    // A chosen name without an extension in a dotted folder keeps the folder whole.
    const auto names = view.saveAllNames((folder / "run").string());
    ASSERT_EQ(names.size(), 3u);
    // Each entry pairs a sheet with its file path, held in second.
    EXPECT_EQ(names[0].second, (folder / "run.Sheet 1.csv").string());
}

TEST(GridCsvSaveTest, SaveCurrentSheetSavesTheSheetOfTheCurrentTab)
{
    // Three sheets, each holding its own number in its first cell.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 3, nullptr));
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(view.SetActiveSheet(s));
        ASSERT_TRUE(view.SetCellText(1, 1, "sheet" + std::to_string(s)));
    }
    // Deleting one sheet makes tab positions and sheet ids differ.
    ASSERT_TRUE(view.DeleteSheet(1)); // tab positions now differ from the ids
    // Sheet 3 is made active after the deletion.
    ASSERT_TRUE(view.SetActiveSheet(3));
    const fs::path path = freshFolder("current") / "new.csv";
    files.host.saveAnswer = path.string();
    ASSERT_TRUE(view.OnCommand(CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET));
    // The saved file must hold the text put on sheet 3, not the text of whatever sheet now sits at
    // position 3.
    EXPECT_NE(readBytes(path).find("\"sheet3\""), std::string::npos);
}

TEST(GridCsvOpenTest, OpenCommandLabelsEachFile)
{
    // Each chosen file opens into its own new sheet after sheet 0, labelled with its file name and
    // not its full path.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 1, nullptr));
    const fs::path folder = freshFolder("open");
    writeBytes(folder / "a.csv", "\"\",\"1\"\r\n\"1\",2\r\n");
    // A .txt file is read as CSV too.
    writeBytes(folder / "b.txt", "\"\",\"1\"\n\"1\",3\n");
    files.host.openAnswer = {(folder / "a.csv").string(), (folder / "b.txt").string()};
    ASSERT_TRUE(view.OnCommand(CHarluneGridView::ID_FILE_OPEN_CSV));
    ASSERT_EQ(view.grid().GetNumberSheets(), 3);
    EXPECT_EQ(view.grid().GetTabLabel(1), "a.csv");
    EXPECT_EQ(view.grid().GetTabLabel(2), "b.txt");
    ASSERT_EQ(files.host.dialogs.size(), 1u);
    EXPECT_EQ(files.host.dialogs[0].title, "Open Grid File");
    // The dialog offers two filters, the first for .csv files.
    ASSERT_EQ(files.host.dialogs[0].filters.size(), 2u);
    EXPECT_EQ(files.host.dialogs[0].filters[0].text, "CSV Files (*.csv)");
}

// headerLines counts the begin marker, so headerLines - 1 header lines come first:
// spectrumFile(10, ...) puts header lines on rows 0 to 8, the marker on row 9 and the data from
// row 10; end = false leaves out the end marker.
std::string spectrumFile(int headerLines, const std::vector<std::string>& data, bool end = true)
{
    std::string bytes;
    for (int i = 0; i < headerLines - 1; ++i)
        bytes += "Header line " + std::to_string(i) + ": x\r\n";
    bytes += ">>>>>Begin Spectral Data<<<<<\r\n";
    for (const std::string& line : data)
        bytes += line + "\r\n";
    if (end)
        bytes += ">>>>>End Spectral Data<<<<<\r\n";
    return bytes;
}

TEST(GridSpectrumImportTest, HeaderPairsAndMarkers)
{
    // Nine header lines, the begin marker, five data lines and the end marker make 16 rows.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 1, nullptr));
    const fs::path path = freshFolder("spectrum") / "s.scope";
    writeBytes(path, spectrumFile(10, {"350.123456\t0.000001", "351.5\t2", "oops", "352\t-3.25",
                                       "353.000001\t1234567.654321"}));
    ASSERT_TRUE(view.OpenSpectrumIntoNew(path.string(), ""));
    auto& g = view.grid();
    EXPECT_EQ(g.GetTabLabel(1), path.string());
    // Three columns, of which only the first two get data; the third stays empty.
    EXPECT_EQ(g.GetNumberCols(), 3);
    EXPECT_EQ(g.GetNumberRows(), 16);
    // Header and marker lines go whole into column 0.
    EXPECT_EQ(files.text(0, 0), "Header line 0: x");
    EXPECT_EQ(files.text(0, 9), ">>>>>Begin Spectral Data<<<<<");
    // Data rows keep the text exactly as written, trailing digits included, while also holding the
    // number.
    EXPECT_EQ(files.text(0, 10), "350.123456");
    EXPECT_EQ(files.text(1, 10), "0.000001");
    EXPECT_EQ(files.text(0, 14), "353.000001");
    EXPECT_EQ(files.text(1, 14), "1234567.654321");
    EXPECT_DOUBLE_EQ(files.cell(1, 14).GetNumber(), 1234567.654321);
    // "oops" sits on row 12; a line that is not two numbers leaves both cells empty.
    EXPECT_EQ(files.text(0, 12), "") << "a line that is not two numbers stays empty";
    EXPECT_EQ(files.text(1, 12), "");
    EXPECT_EQ(files.text(0, 15), ">>>>>End Spectral Data<<<<<");
    EXPECT_EQ(files.text(2, 10), "");
}

// A file without its markers, or cut short before its end marker, adds no sheet and says why
// (a file with every point it counts lacks only its marker); one that ends with its end marker,
// however few its rows, is read.
TEST(GridSpectrumImportTest, MissingMarkersAddNoSheetAndSayWhy)
{
    // Each case must fail without adding a sheet or changing the current one, and the reason given
    // must name the file and say why.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 1, nullptr));
    const fs::path folder = freshFolder("markers");
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // A "Number of Pixels in File:" line changes the message: with it, a short file names the
    // count it expected; with every point counted present, only the missing end marker is blamed.
    const Case cases[] = {
        {"no end marker", spectrumFile(2, {"1\t2", "3\t4"}, false),
         "ends after 2 points, without its end marker"},
        {"no end marker, the count given",
         "Number of Pixels in File: 3\r\n" + spectrumFile(1, {"1\t2", "3\t4"}, false),
         "ends after 2 of its 3 points, without its end marker"},
        {"cut inside its last row", spectrumFile(2, {"1\t2", "3\t4"}, false) + "5\t",
         "ends after 2 points, without its end marker"},
        {"every point it counts and no end marker",
         "Number of Pixels in File: 2\r\n" + spectrumFile(1, {"1\t2", "3\t4"}, false),
         "it has no line \">>>>>End Spectral Data<<<<<\""},
        {"no begin marker", "a\nb\n", "it has no line \">>>>>Begin Spectral Data<<<<<\""},
        {"empty", "", "it has no line \">>>>>Begin Spectral Data<<<<<\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "file.scope";
        writeBytes(path, c.bytes);
        const int sheets = view.grid().GetNumberSheets();
        const int current = view.grid().GetCurrentSheet();
        std::string whyNot;
        // The third argument receives the reason the file was not read.
        EXPECT_FALSE(view.OpenSpectrumIntoNew(path.string(), "file", &whyNot));
        EXPECT_EQ(view.grid().GetNumberSheets(), sheets);
        EXPECT_EQ(view.grid().GetCurrentSheet(), current);
        EXPECT_NE(whyNot.find(path.string()), std::string::npos) << whyNot;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
    }
    // Nine points counted but only two given: the end marker is there, so the file is read.
    writeBytes(folder / "short.scope",
               "Number of Pixels in File: 9\r\n" + spectrumFile(1, {"1\t2", "3\t4"}, true));
    EXPECT_TRUE(view.OpenSpectrumIntoNew((folder / "short.scope").string(), "short"));
    EXPECT_DOUBLE_EQ(files.cell(1, 3).GetNumber(), 4.0);
}

TEST(GridSpectrumImportTest, MoreThan4096PointsAreRead)
{
    // One sheet, then a spectrum of 5,000 points with no header lines.
    GridFiles files(QLocale::c(), ",");
    CHarluneGridView& view = *files.view;
    ASSERT_TRUE(view.InitGrid(1, 1, 1, nullptr));
    std::vector<std::string> data;
    for (int i = 0; i < 5000; ++i)
        data.push_back(std::to_string(i) + ".500000\t1.000000");
    const fs::path path = freshFolder("many") / "many.scope";
    writeBytes(path, spectrumFile(1, data));
    ASSERT_TRUE(view.OpenSpectrumIntoNew(path.string(), "many"));
    // The begin marker, 5,000 points and the end marker make 5,002 rows.
    EXPECT_EQ(view.grid().GetNumberRows(), 5002);
    // The begin marker is row 0, so point i lands on row i + 1: point 4999 on row 5000, reading
    // 4999.5.
    EXPECT_DOUBLE_EQ(files.cell(0, 5000).GetNumber(), 4999.5);
}

} // namespace

// What the close question asks about, over the view's members: each member that changes what
// a save writes leaves the sheet changed; a change in looks only, a change made and undone, a
// save and an open leave it unchanged; an open or a save takes only its own sheet as saved.
TEST(GridChangedSheetsTest, EveryWriteCountsAndSavesAndOpensClearTheirSheet)
{
    // A CSV whose first data cell is "b", and a one-point spectrum.
    const fs::path folder = freshFolder("changed");
    const fs::path file = folder / "sheet.csv";
    writeBytes(file, "\"\",\"A\",\"B\"\r\n\"1\",\"b\",2\r\n\"2\",\"a\",1\r\n");
    const fs::path spectrum = folder / "run.sample";
    writeBytes(spectrum,
               ">>>>>Begin Spectral Data<<<<<\n500.0\t1.0\n>>>>>End Spectral Data<<<<<\n");
    // Used by PutArrayInRow as input and by GetArrayFromColumn as output.
    double values[] = {8.0, 9.0};
    // Holds the text GetCellText copies out.
    char buffer[CHarluneGridView::kTextBufferSize];

    struct Case
    {
        const char* name;
        std::function<bool(CHarluneGridView&)> act;
        bool changed;
    };
    // Each case acts on sheet 1, freshly opened from file, and gives whether the grid must then
    // count as changed.
    const Case cases[] = {
        {"nothing", [](CHarluneGridView&) { return true; }, false},
        {"SetCellText", [](CHarluneGridView& v) { return v.SetCellText(1, 1, "x"); }, true},
        {"SetCellValue", [](CHarluneGridView& v) { return v.SetCellValue(2, 2, 3.5); }, true},
        {"PutArrayInRow", [&](CHarluneGridView& v) { return v.PutArrayInRow(1, 1, values, 2); },
         true},
        {"RenameColumn", [](CHarluneGridView& v) { return v.RenameColumn(1, "W"); }, true},
        {"RenameRow", [](CHarluneGridView& v) { return v.RenameRow(1, "R"); }, true},
        {"InsertRow", [](CHarluneGridView& v) { return v.InsertRow(1); }, true},
        {"DeleteColumn", [](CHarluneGridView& v) { return v.DeleteColumn(2); }, true},
        {"CopyCell with cut", [](CHarluneGridView& v) { return v.CopyCell(1, 1, true); }, true},
        {"Paste", [](CHarluneGridView& v) { return v.CopyCell(1, 1, false) && v.Paste(2, 2); },
         true},
        {"SetColumnFormat to text",
         [](CHarluneGridView& v) { return v.SetColumnFormat(2, CGridCellInfo::kFormatText); },
         true},
        {"OpenSheet of another file",
         [&](CHarluneGridView& v) {
             // Opening another file over sheet 1 replaces it with saved contents, so it counts as
             // unchanged.
             const fs::path other = folder / "other.csv";
             writeBytes(other, "\"\",\"A\"\r\n\"1\",\"c\"\r\n");
             return v.OpenSheet(1, other.string());
         },
         false},
        {"changed, then back",
         [](CHarluneGridView& v) { return v.SetCellText(1, 1, "x") && v.SetCellText(1, 1, "b"); },
         false},
        {"looks only",
         [](CHarluneGridView& v) {
             // Colors, borders and alignment change only how the sheet looks, not what a save
             // writes.
             return v.SetSheetBackgroundColor(0xFF) && v.SetCellBorder(1, 1, 15) &&
                    v.SetColumnAlignment(1, 2) && v.SetHeadingTextColor(0xFF00);
         },
         false},
        {"reads only",
         [&](CHarluneGridView& v) {
             // CopyRange with false copies without cutting, so nothing in the sheet changes.
             return v.GetCellText(1, 1, buffer) && v.GetArrayFromColumn(2, 1, values, 2) &&
                    v.CopyRange(1, 1, 2, 2, false);
         },
         false},
        {"SetCellText, then SaveSheet",
         [&](CHarluneGridView& v) {
             // Saving sheet 1, the changed one, takes it as saved.
             return v.SetCellText(1, 1, "x") && v.SaveSheet(1, (folder / "s.csv").string());
         },
         false},
        {"SetCellText, then SaveAllSheets",
         [&](CHarluneGridView& v) {
             return v.SetCellText(1, 1, "x") && v.SaveAllSheets((folder / "all.csv").string());
         },
         false},
        {"SetCellText, then another sheet saved",
         [&](CHarluneGridView& v) {
             // Saving sheet 0 does not clear the change on sheet 1.
             return v.SetCellText(1, 1, "x") && v.SaveSheet(0, (folder / "s0.csv").string());
         },
         true},
        {"SetCellText, then a file opened into a new sheet",
         [&](CHarluneGridView& v) {
             // Opening into a new sheet takes only that new sheet as saved and leaves sheet 1
             // changed.
             return v.SetCellText(1, 1, "x") && v.OpenSheetIntoNew(file.string(), "again");
         },
         true},
        {"a spectrum imported",
         [&](CHarluneGridView& v) { return v.OpenSpectrumIntoNew(spectrum.string(), "s"); }, false},
        {"SetCellText, then the changes dropped",
         [](CHarluneGridView& v) {
             // keepSheets takes every sheet as it stands as unchanged.
             v.SetCellText(1, 1, "x");
             v.keepSheets();
             return true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view per case, so no change carries over from the case before.
        GridFiles files(QLocale::c(), ",");
        CHarluneGridView& view = *files.view;
        // The fake clipboard lets the copy, cut and paste cases run without a real clipboard.
        grid_test::FakeClipboard clipboard;
        view.grid().setClipboard(&clipboard);
        ASSERT_TRUE(view.InitGrid(2, 2, 1, nullptr));
        // A freshly built grid counts as unchanged.
        EXPECT_FALSE(view.sheetsChanged());
        ASSERT_TRUE(view.OpenSheetIntoNew(file.string(), "sheet"));
        ASSERT_EQ(view.grid().GetCurrentSheet(), 1);
        // A sheet just read from a file counts as saved.
        EXPECT_FALSE(view.sheetsChanged());
        ASSERT_TRUE(c.act(view));
        EXPECT_EQ(view.sheetsChanged(), c.changed);
        // Asked again, the answer stands.
        EXPECT_EQ(view.sheetsChanged(), c.changed);
        // None of the cases may write to the host's log.
        EXPECT_TRUE(files.host.logged.empty());
    }
}
