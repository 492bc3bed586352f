/*
 * Tests CErrorLog against a fake environment that records each yes/no box, answers it as set and
 * gives fixed versions and a fixed local time. A log creates its file only at the first report,
 * names it from that time, and writes a header then one CRLF line per report. It asks a box per
 * report until the user answers no. During a client's call, marked by a live FailureReports, the
 * report goes to that object instead of a box. Each test runs in its own directory, made the
 * current one.
 */
#include "app/shell/ErrorLog.h"

#include "platform/automation/FailureReports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stands in for the screen and the clock: boxes keeps every box's text in order, and answerYes is
// what each box returns.
class FakeEnvironment : public ErrorLogEnvironment
{
public:
    bool askYesNo(const std::string& text) override
    {
        boxes.push_back(text);
        return answerYes;
    }
    std::string applicationVersion() override { return "5.1.0.7"; }
    std::string driverVersion() override { return "3.2.0.1"; }
    std::tm localTime() override
    {
        // tm_year counts from 1900 and tm_mon from zero, so the log's name shows the full year and
        // month 12.
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 9;
        t.tm_hour = 8;
        t.tm_min = 7;
        t.tm_sec = 6;
        return t;
    }

    std::vector<std::string> boxes;
    bool answerYes = true;
};

// Binary mode keeps the CRLF line ends, so the whole text can be compared byte for byte.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

const char* const kHeader = "Harlune Error Log\r\n"
                            "Application Version: 5.1.0.7\r\n"
                            "Driver Version: 3.2.0.1\r\n"
                            "Type Library Version: 1.5\r\n"
                            "----------- BEGIN LOG -----------\r\n";

class ErrorLogTest : public testing::Test
{
protected:
    // The directory is named after the current test, so one test's logs never meet another's; the
    // old current directory is saved for TearDown.
    void SetUp() override
    {
        const char* base = std::getenv("HARLUNE_TEST_DIR");
        m_dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_dir);
        m_previous = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override { fs::current_path(m_previous); }

    fs::path m_dir;
    fs::path m_previous;
};

TEST_F(ErrorLogTest, RunWithoutReportsLeavesNoFile)
{
    FakeEnvironment environment;
    {
        CErrorLog log(environment);
    }
    // A log with no reports creates no file and asks nothing.
    EXPECT_TRUE(fs::is_empty(m_dir));
    EXPECT_TRUE(environment.boxes.empty());
}

TEST_F(ErrorLogTest, WritesHeaderAndOneLinePerReport)
{
    FakeEnvironment environment;
    {
        CErrorLog log(environment);
        EXPECT_EQ(log.LogException("disk full", "MainFrame", 120), 1);
        // With a null description the line and the box leave out the Description part, as the
        // expected text below shows.
        EXPECT_EQ(log.LogException(nullptr, "I_SpecCursor", 44), 1);
        // Later reports go to the same file even after the current directory changed.
        fs::create_directories(m_dir / "elsewhere");
        fs::current_path(m_dir / "elsewhere");
        // The path was fixed at the first report, so this line lands in the original file and the
        // new directory stays empty.
        log.LogException(nullptr, "I_GridFormat", 9);
        fs::current_path(m_dir);
    }
    const fs::path file = m_dir / "2026-12-09-08-07-06.errorlog";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(readAll(file),
              std::string(kHeader) +
                  "Exception occurred. Description: disk full | Filename: MainFrame | Line: 120 "
                  "| Application Version: 5.1.0.7 | Driver Version: 3.2.0.1 | Type Library "
                  "Version: 1.5\r\n"
                  "Exception occurred. Filename: I_SpecCursor | Line: 44 | Application Version: "
                  "5.1.0.7 | Driver Version: 3.2.0.1 | Type Library Version: 1.5\r\n"
                  "Exception occurred. Filename: I_GridFormat | Line: 9 | Application Version: "
                  "5.1.0.7 | Driver Version: 3.2.0.1 | Type Library Version: 1.5\r\n");
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));

    // The answer was yes each time, so each of the three reports asked a box.
    ASSERT_EQ(environment.boxes.size(), 3u);
    EXPECT_EQ(environment.boxes[0],
              "Exception occurred.\n\nDescription: disk full\nFilename: MainFrame\nLine: "
              "120\nApplication Version: 5.1.0.7\nDriver Version: 3.2.0.1\nType Library "
              "Version: 1.5\n\nPlease have all of this information when you contact "
              "Varnholt.\n\nWould you like to continue to receive exception warnings?");
    EXPECT_EQ(environment.boxes[1],
              "Exception occurred.\n\nFilename: I_SpecCursor\nLine: 44\nApplication Version: "
              "5.1.0.7\nDriver Version: 3.2.0.1\nType Library Version: 1.5\n\nPlease have all "
              "of this information when you contact Varnholt.\n\nWould you like to continue to "
              "receive exception warnings?");
}

TEST_F(ErrorLogTest, LineIsOnDiskRightAfterTheReport)
{
    FakeEnvironment environment;
    CErrorLog log(environment);
    log.LogException(nullptr, "MainFrame", 1);
    // Reading while the log is still open shows that each line is written out at once, not held
    // until destruction.
    const std::string text = readAll(log.logFilePath());
    EXPECT_NE(text.find("Line: 1 |"), std::string::npos);
}

TEST_F(ErrorLogTest, AnsweringNoStopsBoxesButNotLines)
{
    FakeEnvironment environment;
    environment.answerYes = false;
    std::string path;
    {
        CErrorLog log(environment);
        log.LogException(nullptr, "A", 1);
        // One no turns boxes off for the rest of this log, but lines B and C are still written.
        EXPECT_FALSE(log.boxesOn());
        log.LogException(nullptr, "B", 2);
        log.LogException(nullptr, "C", 3);
        path = log.logFilePath();
    }
    EXPECT_EQ(environment.boxes.size(), 1u);
    const std::string text = readAll(path);
    EXPECT_NE(text.find("Filename: C | Line: 3"), std::string::npos);
}

// During an outside client's call the report goes to the client's reply and the log, and no
// box waits on the screen; the boxes come again after it.
TEST_F(ErrorLogTest, AClientsCallShowsNoBoxButGetsTheReport)
{
    FakeEnvironment environment;
    std::string path;
    {
        CErrorLog log(environment);
        {
            // While reports lives, the log treats the call as a client's: the text goes to reports
            // as the description with the class in brackets, and no box is asked. Leaving the
            // scope brings boxes back, as the next report shows.
            const platform::automation::FailureReports reports;
            log.LogException("disk gone", "I_SpecSpectrumFiles", 12);
            ASSERT_EQ(reports.texts().size(), 1u);
            // The client is told what and where by the class, never by a source line.
            EXPECT_EQ(reports.texts()[0], "disk gone (I_SpecSpectrumFiles)");
        }
        EXPECT_TRUE(environment.boxes.empty());
        EXPECT_TRUE(log.boxesOn());
        log.LogException(nullptr, "B", 2);
        EXPECT_EQ(environment.boxes.size(), 1u);
        path = log.logFilePath();
    }
    const std::string text = readAll(path);
    EXPECT_NE(text.find("Description: disk gone | Filename: I_SpecSpectrumFiles | Line: 12"),
              std::string::npos);
}

TEST_F(ErrorLogTest, SameSecondRunKeepsTheEarlierLog)
{
    FakeEnvironment environment;
    {
        CErrorLog first(environment);
        first.LogException("first run", "A", 1);
    }
    {
        CErrorLog second(environment);
        second.LogException("second run", "B", 2);
        // The first log already took the name for this second, so the second log adds -2 instead
        // of overwriting it.
        EXPECT_EQ(fs::path(second.logFilePath()).filename(), "2026-12-09-08-07-06-2.errorlog");
    }
    EXPECT_NE(readAll(m_dir / "2026-12-09-08-07-06.errorlog").find("first run"), std::string::npos);
    EXPECT_NE(readAll(m_dir / "2026-12-09-08-07-06-2.errorlog").find("second run"),
              std::string::npos);
}

TEST_F(ErrorLogTest, UncreatableFileKeepsBoxesGoing)
{
    FakeEnvironment environment;
    // A current directory that no longer exists: the file cannot be created there.
    fs::create_directories(m_dir / "gone");
    fs::current_path(m_dir / "gone");
    // Removing the directory while it is current leaves a current directory where no file can be
    // made.
    fs::remove(m_dir / "gone");
    {
        CErrorLog log(environment);
        EXPECT_EQ(log.LogException("x", "A", 1), 1);
        EXPECT_EQ(log.LogException(nullptr, "B", 2), 1);
        // LogException still returns 1 and boxes still appear, while logFilePath stays empty
        // because no file was created.
        EXPECT_TRUE(log.logFilePath().empty());
    }
    fs::current_path(m_dir);
    EXPECT_EQ(environment.boxes.size(), 2u);
    EXPECT_TRUE(fs::is_empty(m_dir));
}

} // namespace
