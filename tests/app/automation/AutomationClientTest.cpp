// The command-line client as a process of its own against the program running offscreen:
// hello, calls with by-reference arrays, events, and the program started for automation
// that ends once its last client has gone.
#include "app/shell/INIFileSupport.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/SmallDisk.h"
#include "tests/app/qt/RunUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

QString binary(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

std::string socketPath()
{
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/harlune/automation.sock";
}

bool serverAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath()));
    return socket.waitForConnected(200);
}

struct ClientRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the client to its end (bounded) with the given standard input, in the given working
// folder (none: this test's).
ClientRun client(const QStringList& arguments, const QByteArray& input = {},
                 const QString& workingFolder = {})
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(binary("harlune-automation"), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Ends a program started for automation that this test run made, if it is still there: it is
// found by the test's own runtime folder in its environment.
void endStrayProgram()
{
    const std::string marker = std::string("XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path() / "exe", error).filename() != "Harlune")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0'))
            if (variable == marker)
                kill(std::stoi(pid), SIGKILL);
    }
}

// A driver set up before, a default spectrometer without A/D (the driver's synthetic channel,
// so live scans run with "/none") and a short integration time, so the program asks no
// first-start question.
void seedNoHardwareSpectrometer()
{
    writeInitialisedDriverSetup();
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    std::ofstream(spec)
        << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
}

class AutomationClientTest : public ::testing::Test
{
protected:
    AutomationClientTest() { seedNoHardwareSpectrometer(); }
    ~AutomationClientTest() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        endStrayProgram();
    }
    void startProgram(const QStringList& arguments)
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binary("Harlune"), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(runUntil(serverAnswers, 30000));
    }

    QProcess program;
};

TEST_F(AutomationClientTest, HelloAndCallsWithArraysThroughTheClient)
{
    startProgram({"/none"});
    const ClientRun hello = client({"--hello"});
    EXPECT_EQ(hello.exitCode, 0) << hello.err;
    EXPECT_EQ(lines(hello.out),
              (std::vector<std::string>{"protocol 1",
                                        "library {CC2B8C8C-ADB4-0000-B838-C448D8CC27C6} 1.5"}));

    // A socket named by a path relative to where the client runs is that socket.
    const QString runtime = QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR"));
    const struct
    {
        QString folder;
        const char* path;
    } relative[] = {
        {runtime, "harlune/automation.sock"},
        {runtime, "./harlune/automation.sock"},
        {runtime + "/harlune", "automation.sock"},
        {runtime + "/harlune", "../harlune/automation.sock"},
    };
    for (const auto& r : relative) {
        SCOPED_TRACE(r.path);
        const ClientRun found = client({"--socket", r.path, "--hello"}, {}, r.folder);
        EXPECT_EQ(found.exitCode, 0) << found.err;
        EXPECT_EQ(lines(found.out).size(), 2u);
    }

    const ClientRun version = client({"Harlune.GenVersion", "GetTypeLibraryVersion", "0", "0"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(lines(version.out), (std::vector<std::string>{"", "1", "5"}));
    // Arrays of numbers travel in the compact form and print as numbers; the elements the
    // member does not write come back as they went.
    const ClientRun arrays =
        client({"Harlune.GenVersion", "GetTypeLibraryVersion", "[0]", "[0,7,-2.5e3]"});
    EXPECT_EQ(arrays.exitCode, 0) << arrays.err;
    EXPECT_EQ(lines(arrays.out), (std::vector<std::string>{"", "1", "5 7 -2500"}));

    // 3648 pixels of sums, bit for bit, in one session.
    QJsonArray a;
    QJsonArray b;
    QJsonArray zeros;
    std::vector<double> expected;
    for (int i = 0; i < 3648; ++i) {
        const double x = 1.0 / (i + 7.0);
        const double y = std::sqrt(i + 0.5) * 1e-3;
        a.append(x);
        b.append(y);
        zeros.append(0);
        expected.push_back(x + y);
    }
    auto line = [](QJsonObject o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n";
    };
    const QByteArray session =
        line({{"id", 1}, {"request", "create"}, {"progId", "Harlune.GenSpectralMath"}}) +
        line({{"id", 2},
              {"request", "invoke"},
              {"handle", 1},
              {"member", "NumberOfPixels"},
              {"call", "put"},
              {"args", QJsonArray{3648}}}) +
        line({{"id", 3},
              {"request", "invoke"},
              {"handle", 1},
              {"member", "AddSpectra"},
              {"args", QJsonArray{a, b, zeros}}});
    const ClientRun sums = client({"--session"}, session);
    EXPECT_EQ(sums.exitCode, 0) << sums.err;
    const std::vector<std::string> replies = lines(sums.out);
    ASSERT_EQ(replies.size(), 3u);
    const QJsonObject reply =
        QJsonDocument::fromJson(QByteArray::fromStdString(replies[2])).object();
    EXPECT_EQ(reply.value("result"), QJsonValue(true));
    const QJsonArray out = reply.value("refs").toArray().at(2).toArray();
    ASSERT_EQ(out.size(), 3648);
    for (int i = 0; i < 3648; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(out.at(i).toDouble()),
                  std::bit_cast<uint64_t>(expected[static_cast<size_t>(i)]))
            << i;

    // The spectrum window's sample: its spectrometer's pixel count of values (2048 here), the
    // rest of the client's array left as it was.
    const QByteArray spectrumArgs = "0,[" + QByteArray("-7.5,").repeated(4095) + "-7.5]";
    QJsonArray sample;
    ASSERT_TRUE(runUntil(
        [&] {
            const ClientRun read = client(
                {"--session"},
                line({{"id", 1}, {"request", "create"}, {"progId", "Harlune.SpecSpectralData"}}) +
                    "{\"id\":2,\"request\":\"invoke\",\"handle\":1,\"member\":"
                    "\"GetSampleSpectrum\",\"args\":[" +
                    spectrumArgs + "]}\n");
            const std::vector<std::string> got = lines(read.out);
            if (got.size() != 2)
                return false;
            const QJsonObject reply =
                QJsonDocument::fromJson(QByteArray::fromStdString(got[1])).object();
            sample = reply.value("refs").toArray().at(1).toArray();
            return reply.value("result") == QJsonValue(true);
        },
        30000));
    ASSERT_EQ(sample.size(), 4096);
    const ClientRun pixels = client({"Harlune.SpecSpectrometer", "GetNumberOfPixels"});
    EXPECT_EQ(lines(pixels.out), std::vector<std::string>{"2048"});
    for (qsizetype i = 0; i < sample.size(); ++i)
        ASSERT_EQ(sample.at(i).toDouble() != -7.5, i < 2048) << i;

    // Errors come back as an exit code and a line on standard error.
    const ClientRun overflow =
        client({"--put", "Harlune.GenSpectralMath", "NumberOfPixels", "70000"});
    EXPECT_EQ(overflow.exitCode, 1);
    EXPECT_NE(overflow.err.find("overflow"), std::string::npos) << overflow.err;
    const ClientRun describe = client({"--describe", "Harlune.GenVersion"});
    EXPECT_EQ(describe.exitCode, 0);
    EXPECT_NE(describe.out.find("3 method GetTypeLibraryVersion(short* "), std::string::npos)
        << describe.out;
}

// One connection's requests, sent at once through the client's session mode; the objects it
// makes get the handles 1, 2, ... in order.
class Session
{
public:
    int create(const char* progId)
    {
        add({{"request", "create"}, {"progId", progId}});
        return ++m_handles;
    }
    int invoke(int handle, const char* member, const QJsonArray& args, const char* call = nullptr)
    {
        QJsonObject o{
            {"request", "invoke"}, {"handle", handle}, {"member", member}, {"args", args}};
        if (call)
            o.insert("call", call);
        return add(o);
    }
    // The replies by request id; every request must have succeeded, but those named in
    // `refused`, which must have failed with the member's reason.
    std::map<int, QJsonObject> run(const std::set<int>& refused = {}) const
    {
        std::map<int, QJsonObject> replies;
        const ClientRun run = client({"--session"}, m_lines);
        EXPECT_EQ(run.exitCode, refused.empty() ? 0 : 1) << run.err;
        for (const std::string& line : lines(run.out)) {
            const QJsonObject reply =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const int id = reply.value("id").toInt();
            const bool isRefused = refused.count(id) != 0;
            EXPECT_EQ(reply.value("ok"), QJsonValue(!isRefused)) << line;
            if (isRefused) {
                EXPECT_EQ(reply.value("error").toString(), "member-failed") << line;
                EXPECT_FALSE(reply.value("text").toString().isEmpty()) << line;
            }
            replies[id] = reply;
        }
        EXPECT_EQ(replies.size(), static_cast<size_t>(m_id)) << run.out;
        return replies;
    }

private:
    int add(QJsonObject o)
    {
        o.insert("id", ++m_id);
        m_lines += QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n";
        return m_id;
    }

    QByteArray m_lines;
    int m_id = 0;
    int m_handles = 0;
};

// The texts of a grid's cells, [row - 1][col - 1], read through the data object.
using Sheet = std::vector<std::vector<std::string>>;

Sheet readSheet(int cols, int rows)
{
    Session s;
    const int data = s.create("Harlune.GridData");
    std::vector<int> ids;
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            ids.push_back(s.invoke(data, "Text", {col, row}, "get"));
    const std::map<int, QJsonObject> replies = s.run();
    Sheet sheet(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols)));
    size_t next = 0;
    for (auto& line : sheet)
        for (std::string& cell : line) {
            const auto reply = replies.find(ids[next++]);
            if (reply != replies.end())
                cell = reply->second.value("result").toString().toStdString();
        }
    return sheet;
}

// Script copies take exactly the cells they name, whatever was current or selected before, and a
// paste lands with its first value in the cell it names; a paste or copy out of the sheet answers
// FALSE with its reason and changes nothing.
TEST_F(AutomationClientTest, GridCopiesTakeTheirCellsAndPastesLandWhereTheyAreAsked)
{
    startProgram({"/none"});
    constexpr int kCols = 4;
    constexpr int kRows = 6;
    Sheet sheet(kRows, std::vector<std::string>(kCols));
    {
        Session s;
        const int windows = s.create("Harlune.GenWindows");
        s.invoke(windows, "NewGridWindow", {kCols, kRows, 1, "Clip"});
        const int data = s.create("Harlune.GridData");
        for (int row = 1; row <= kRows; ++row)
            for (int col = 1; col <= kCols; ++col) {
                const std::string text = std::to_string(col) + "." + std::to_string(row);
                sheet[row - 1][col - 1] = text;
                s.invoke(data, "Text", {col, row, QString::fromStdString(text)}, "put");
            }
        s.run();
    }
    ASSERT_EQ(readSheet(kCols, kRows), sheet);

    // Each step: the calls (clipboard object 1, general object 2), every one answering as
    // given, then the cells that change.
    struct Call
    {
        const char* member;
        QJsonArray args;
        bool answer;
        int object = 1;
    };
    struct Step
    {
        const char* name;
        std::vector<Call> calls;
        std::vector<std::tuple<int, int, std::string>> changes;
    };
    const Step steps[] = {
        {"a cell copied while another is current",
         {{"SetActiveCell", {1, 1}, true, 2},
          {"CopyCell", {3, 3, false}, true},
          {"Paste", {2, 4}, true}},
         {{2, 4, "3.3"}}},
        {"a copy after a paste takes its cell alone",
         {{"Paste", {1, 1}, true}, {"CopyCell", {4, 6, false}, true}, {"Paste", {4, 1}, true}},
         {{1, 1, "3.3"}, {4, 1, "4.6"}}},
        {"a range",
         {{"CopyRange", {2, 2, 3, 3, false}, true}, {"Paste", {1, 5}, true}},
         {{1, 5, "2.2"}, {2, 5, "3.2"}, {1, 6, "2.3"}, {2, 6, "3.3"}}},
        {"a column",
         {{"SetActiveCell", {2, 2}, true, 2},
          {"CopyColumn", {4, false}, true},
          {"Paste", {3, 1}, true}},
         {{3, 1, "4.6"},
          {3, 2, "4.2"},
          {3, 3, "4.3"},
          {3, 4, "4.4"},
          {3, 5, "4.5"},
          {3, 6, "4.6"}}},
        {"out of the sheet",
         {{"CopyCell", {1, 2, false}, true},
          {"Paste", {kCols + 1, 1}, false},
          {"Paste", {1, kRows + 1}, false},
          {"Paste", {0, 1}, false},
          {"CopyCell", {kCols + 1, 1, true}, false},
          {"CopyRange", {3, 5, kCols + 1, kRows, true}, false},
          {"CopyRange", {0, 1, 2, 2, true}, false},
          {"CopyColumn", {kCols + 1, true}, false},
          {"CopyRow", {kRows + 1, true}, false},
          {"SetActiveCell", {kCols + 1, 1}, false, 2},
          // The clipboard still holds the one cell copied first.
          {"Paste", {4, 4}, true}},
         {{4, 4, "1.2"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Session s;
        const int handles[] = {0, s.create("Harlune.GridClipboard"),
                               s.create("Harlune.GridGeneral")};
        // A call that answers FALSE fails with its reason (a client sees why), and one that
        // answers TRUE succeeds with that result.
        std::vector<std::pair<int, bool>> answers;
        std::set<int> refused;
        for (const Call& call : step.calls) {
            answers.emplace_back(s.invoke(handles[call.object], call.member, call.args),
                                 call.answer);
            if (!call.answer)
                refused.insert(answers.back().first);
        }
        const std::map<int, QJsonObject> replies = s.run(refused);
        for (size_t i = 0; i < answers.size(); ++i) {
            const auto reply = replies.find(answers[i].first);
            ASSERT_NE(reply, replies.end());
            if (!answers[i].second)
                continue;
            const QJsonValue result = reply->second.value("result");
            EXPECT_TRUE(result.isBool()) << step.calls[i].member;
            EXPECT_TRUE(result.toBool()) << step.calls[i].member;
        }
        for (const auto& [col, row, text] : step.changes)
            sheet[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] = text;
        EXPECT_EQ(readSheet(kCols, kRows), sheet);
    }
}

TEST_F(AutomationClientTest, AListeningClientReceivesTimerTicksAndNewSpectra)
{
    startProgram({"/none"});
    QProcess listener;
    listener.start(binary("harlune-automation"), {"--listen"});
    ASSERT_TRUE(listener.waitForStarted(10000));
    ASSERT_TRUE(runUntil([&] { return listener.canReadLine(); }, 30000));
    EXPECT_EQ(listener.readLine().trimmed(), "listening");

    const ClientRun set = client({"Harlune.GenTimers", "SetTimer", "5", "100"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    bool tick = false;
    bool spectra = false;
    EXPECT_TRUE(runUntil(
        [&] {
            while (listener.canReadLine()) {
                const QByteArray event = listener.readLine().trimmed();
                tick = tick || event == "TimerTick 5";
                spectra = spectra || event.startsWith("NewSpectraReady ");
            }
            return tick && spectra;
        },
        30000));
    EXPECT_TRUE(tick);
    EXPECT_TRUE(spectra);
    EXPECT_EQ(client({"Harlune.GenTimers", "KillTimer", "5"}).exitCode, 0);
    listener.kill();
    listener.waitForFinished(10000);
}

TEST_F(AutomationClientTest, AProgramStartedNormallyStaysWhenItsClientLeaves)
{
    startProgram({"/none"});
    EXPECT_EQ(client({"Harlune.GenVersion", "GetProgramVersion"}).exitCode, 0);
    // A later call is served: the program went on past the first client's leaving.
    EXPECT_EQ(client({"--hello"}).exitCode, 0);
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(AutomationClientTest, StartRunsAHiddenProgramThatEndsAfterItsLastClient)
{
    ASSERT_FALSE(serverAnswers());
    const ClientRun none = client({"--timeout", "500", "--hello"});
    EXPECT_EQ(none.exitCode, 3);

    const ClientRun started = client({"--start", "--timeout", "60000", "--hello"});
    EXPECT_EQ(started.exitCode, 0) << started.err;
    // The program ends by itself: its socket goes with it.
    EXPECT_TRUE(runUntil([] { return !std::filesystem::exists(socketPath()); }, 30000));
    EXPECT_FALSE(serverAnswers());
}

// Where no default spectrometer has been chosen yet, the user's first window waits on the first
// start's question; a client's new windows are made meanwhile (the question, which nobody at
// the screen answers for the client, goes as a cancel at the screen goes) and answer True. The
// closes and renames that do nothing fail with why.
TEST_F(AutomationClientTest, WindowMembersAnswerWhatTheyDidInAFreshSettingsFolder)
{
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", "");
    startProgram({"/none"});
    struct Case
    {
        const char* member;
        QJsonArray args;
        QJsonValue result; // the answer of a call that succeeds
        std::string failure = {};
        int object = 1; // 1 the windows object, 2 the grid object
    };
    const QString tooLong(256, 'x');
    const Case cases[] = {
        {"NewSpectrumWindow", {"Made"}, true},
        {"GetActiveWindowTitle", {}, "Made"},
        {"NewGridWindow", {2, 3, 1, "Sheets"}, true},
        {"NewGraphWindow", {2, 10, "Plot"}, true},
        {"CreateGrid", {2, 3, 1, "Created"}, true, {}, 2},
        {"GetActiveWindowTitle", {}, "Created"},
        {"CloseSpectrumWindow",
         {"Nowhere"},
         {},
         "Nothing was closed: No spectrum window is titled \"Nowhere\"."},
        {"CloseGridWindow", {"Plot"}, {}, "Nothing was closed: No grid window is titled \"Plot\"."},
        {"CloseGraphWindow",
         {"Sheets"},
         {},
         "Nothing was closed: No graph window is titled \"Sheets\"."},
        {"RenameSpectrumWindow",
         {"Nowhere", "Else"},
         {},
         "Nothing was renamed: No spectrum window is titled \"Nowhere\"."},
        {"RenameGridWindow", {"Sheets", ""}, {}, "Nothing was renamed: the new title is empty."},
        {"RenameGraphWindow",
         {"Plot", tooLong},
         {},
         "Nothing was renamed: the new title is longer than 255 bytes."},
        {"RenameGraphWindow", {"plot", "Curve"}, true},
        {"CloseGraphWindow", {"Curve"}, true},
        {"CloseGraphWindow",
         {"Curve"},
         {},
         "Nothing was closed: No graph window is titled \"Curve\"."},
        {"RenameSpectrumWindow", {"MADE", "Renamed"}, true},
        {"CloseSpectrumWindow", {"Renamed"}, true},
        {"CloseGridWindow", {"sheets"}, true},
        {"CloseGridWindow", {"Created"}, true},
    };
    QByteArray requests = R"({"id":0,"request":"create","progId":"Harlune.GenWindows"})"
                          "\n"
                          R"({"id":0,"request":"create","progId":"Harlune.GridGeneral"})"
                          "\n";
    int id = 0;
    for (const Case& c : cases)
        requests += QJsonDocument(QJsonObject{{"id", ++id},
                                              {"request", "invoke"},
                                              {"handle", c.object},
                                              {"member", c.member},
                                              {"args", c.args}})
                        .toJson(QJsonDocument::Compact) +
                    "\n";
    const std::vector<std::string> replies = lines(client({"--session"}, requests).out);
    ASSERT_EQ(replies.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(i + 1) + " " + c.member);
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(replies[i + 2])).object();
        if (c.failure.empty()) {
            EXPECT_EQ(reply["result"], c.result) << replies[i + 2];
            continue;
        }
        EXPECT_EQ(reply["error"].toString(), "member-failed") << replies[i + 2];
        EXPECT_EQ(reply["text"].toString().toStdString(),
                  std::string(c.member) + " failed: " + c.failure);
    }
}

// A client's GetNextAcquisition starts a scan only where a spectrum window is open; without one
// it fails with why and leaves the acquisition as it was. A timer the client may not start or
// stop fails with why too.
TEST_F(AutomationClientTest, AcquisitionAndTimersThatDoNothingSayWhy)
{
    startProgram({"/none"});
    const struct
    {
        QStringList call;
        const char* failure;
    } refused[] = {
        {{"SetTimer", "9000", "10"},
         "SetTimer failed: No timer was started: a script's timer id is from 0 to 8999."},
        {{"SetTimer", "-1", "10"},
         "SetTimer failed: No timer was started: a script's timer id is from 0 to 8999."},
        {{"SetTimer", "5", "-5"},
         "SetTimer failed: No timer was started: the period of -5 ms is negative."},
        {{"KillTimer", "9000"},
         "KillTimer failed: No timer was stopped: a script's timer id is from 0 to 8999."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.call.join(' ').toStdString());
        const ClientRun run = client(QStringList{"Harlune.GenTimers"} + r.call);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string("harlune-automation: member-failed: ") + r.failure + "\n");
    }

    const ClientRun first = client({"Harlune.GenWindows", "GetActiveWindowTitle"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const QString title = QString::fromStdString(lines(first.out).at(0));
    ASSERT_EQ(client({"Harlune.GenWindows", "CloseSpectrumWindow", title}).out, "true\n");

    const ClientRun none = client({"Harlune.GenAcquisition", "GetNextAcquisition"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "harlune-automation: member-failed: GetNextAcquisition failed: No scan "
                        "was started: no spectrum window is open.\n");
    const ClientRun notStarted = client({"Harlune.GenAcquisition", "StartAcquisition"});
    EXPECT_EQ(notStarted.exitCode, 1);
    EXPECT_EQ(notStarted.err, "harlune-automation: member-failed: StartAcquisition failed: "
                              "Acquisition was not started: no spectrum window is open.\n");
    EXPECT_EQ(client({"Harlune.GenAcquisition", "GetAcquisitionHalted"}).out, "0\n");

    ASSERT_EQ(client({"Harlune.GenWindows", "NewSpectrumWindow", "Again"}).out, "true\n");
    EXPECT_EQ(client({"Harlune.GenAcquisition", "GetNextAcquisition"}).out, "true\n");
    // The one scan, once started, turns the halt into a rest.
    EXPECT_TRUE(runUntil(
        [] {
            return client({"Harlune.GenAcquisition", "GetAcquisitionHalted"}).out == "2\n";
        },
        30000));
}

// A client started before the program waits, up to its time-out, for the program's socket to
// appear and answer, in a folder without a socket and in one where a program that died left
// its socket; with no server at all it fails once the time-out has passed and says so.
TEST_F(AutomationClientTest, TheClientWaitsForAServerThatIsStillStarting)
{
    std::filesystem::remove(socketPath());
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "a socket left behind" : "no socket");
        ASSERT_FALSE(serverAnswers());
        ASSERT_EQ(std::filesystem::exists(socketPath()), stale);
        QProcess waiting;
        waiting.start(binary("harlune-automation"), {"--timeout", "60000", "--hello"});
        ASSERT_TRUE(waiting.waitForStarted(10000));
        startProgram({"/none"});
        ASSERT_TRUE(waiting.waitForFinished(60000));
        EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
        EXPECT_EQ(lines(waiting.readAllStandardOutput().toStdString()).size(), 2u);
        // Killed, the program leaves its socket behind for the next round.
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10000));
    }

    QElapsedTimer waited;
    waited.start();
    const ClientRun none = client({"--timeout", "1500", "--hello"});
    EXPECT_GE(waited.elapsed(), 1500);
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_EQ(none.err, "harlune-automation: no automation server at " + socketPath() +
                            " within 1500 ms (start the program, or pass --start)\n");
}

// A client on the program's socket that sends one request at a time and allows each reply
// only the bound: a call that waited on a box on the screen fails the test instead of holding
// it.
class BoundedClient
{
public:
    static constexpr int kReplyBoundMs = 10000;

    // An event notification with the time it arrived (ms on the client's clock).
    struct Event
    {
        QJsonObject line;
        qint64 atMs = 0;
    };

    bool connect()
    {
        m_clock.start();
        m_socket.connectToServer(QString::fromStdString(socketPath()));
        return m_socket.waitForConnected(5000);
    }
    qint64 nowMs() const { return m_clock.elapsed(); }
    // The reply to the request, or an empty object (and a failure) when none came in time.
    QJsonObject ask(QJsonObject request)
    {
        const int id = ++m_id;
        request.insert("id", id);
        m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        m_socket.flush();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < kReplyBoundMs) {
            while (m_socket.canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (reply.contains("event"))
                    m_events.push_back({reply, m_clock.elapsed()});
                else if (reply.value("id").toInt() == id)
                    return reply;
            }
            m_socket.waitForReadyRead(static_cast<int>(kReplyBoundMs - elapsed.elapsed()));
        }
        ADD_FAILURE() << "no reply within " << kReplyBoundMs << " ms to "
                      << QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString();
        return {};
    }
    int create(const char* progId)
    {
        const QJsonObject reply = ask({{"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(reply.value("ok").toBool()) << progId;
        return reply.value("handle").toInt();
    }
    QJsonObject invoke(int handle, const char* member, const QJsonArray& args,
                       const char* call = nullptr)
    {
        QJsonObject o{
            {"request", "invoke"}, {"handle", handle}, {"member", member}, {"args", args}};
        if (call)
            o.insert("call", call);
        return ask(o);
    }
    // The events that came with the replies so far are forgotten.
    void forgetEvents() { m_events.clear(); }
    // The next event of that name, waited for until the client's clock reads untilMs; the
    // events before it are dropped.
    std::optional<Event> nextEvent(const char* name, qint64 untilMs)
    {
        for (;;) {
            while (m_socket.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (line.contains("event"))
                    m_events.push_back({line, m_clock.elapsed()});
            }
            while (!m_events.empty()) {
                Event event = m_events.front();
                m_events.erase(m_events.begin());
                if (event.line.value("event").toString() == QLatin1String(name))
                    return event;
            }
            const qint64 left = untilMs - m_clock.elapsed();
            if (left <= 0)
                return std::nullopt;
            m_socket.waitForReadyRead(static_cast<int>(left));
        }
    }

private:
    QLocalSocket m_socket;
    int m_id = 0;
    QElapsedTimer m_clock;
    std::vector<Event> m_events;
};

// A scan asked for a window with GenAcquisition.GetAcquisitionForWindow begins after the
// request: the window's first NewSpectraReady after the reply is of a scan that took its whole
// exposure after the request was sent, even when the request comes halfway through a scan of
// that window. A window nobody has is refused with the reason.
TEST_F(AutomationClientTest, AScanAskedForAWindowBeginsAfterTheRequest)
{
    constexpr int kExposureMs = 1000;
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", kExposureMs);
        store.WriteInt("DefaultAcquisitionParameters", "SamplesToAverage", 1);
    }
    startProgram({"/none"});
    BoundedClient c;
    ASSERT_TRUE(c.connect());
    ASSERT_TRUE(c.ask({{"request", "advise"}, {"source", "EventGenerator"}}).value("ok").toBool());
    const int acquisition = c.create("Harlune.GenAcquisition");

    const QJsonObject refused =
        c.invoke(acquisition, "GetAcquisitionForWindow", {"No window of this name"});
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_EQ(refused.value("error").toString(), "member-failed");
    EXPECT_NE(refused.value("text").toString().toStdString().find(
                  "no spectrum window is titled \"No window of this name\""),
              std::string::npos)
        << refused.value("text").toString().toStdString();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(c.invoke(acquisition, "StartAcquisition", {}).value("ok").toBool());
        // A scan of the window was announced; the next one is under way (it starts as the last
        // one's data is copied out).
        auto announced = c.nextEvent("NewSpectraReady", c.nowMs() + 30000);
        ASSERT_TRUE(announced);
        // The request comes about halfway through that next scan: half an exposure after the
        // last announcement (on a loaded machine one may come late; the one after it counts).
        for (int late = 0; late < 20; ++late) {
            auto sooner = c.nextEvent("NewSpectraReady", c.nowMs() + kExposureMs / 2);
            if (!sooner)
                break;
            announced = sooner;
        }
        const QString name = announced->line.value("args").toArray().at(0).toString();
        const qint64 asked = c.nowMs();
        const QJsonObject reply = c.invoke(acquisition, "GetAcquisitionForWindow", {name});
        ASSERT_EQ(reply.value("result"), QJsonValue(true))
            << QJsonDocument(reply).toJson().toStdString();
        // Announced before the member returned: not its answer.
        c.forgetEvents();
        const auto answer = c.nextEvent("NewSpectraReady", c.nowMs() + 30000);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->line.value("args").toArray().at(0).toString(), name);
        // A whole exposure after the request (the clocks' resolution aside); the scan that was
        // under way would have come about half of one after it.
        EXPECT_GE(answer->atMs - asked, kExposureMs * 9 / 10);
        EXPECT_EQ(c.invoke(acquisition, "GetAcquisitionHalted", {}).value("result").toInt(), 2);
    }
}

// A client that follows one window (it asks for that window's scan, waits for it, resumes
// acquisition and waits for the next scan, again and again) starves no other window: after
// each resume the round-robin goes on from where it stood, so every window keeps its turn.
TEST_F(AutomationClientTest, AClientFollowingOneWindowStarvesNoOther)
{
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 300);
        store.WriteInt("DefaultAcquisitionParameters", "SamplesToAverage", 1);
    }
    startProgram({"/none"});
    BoundedClient c;
    ASSERT_TRUE(c.connect());
    ASSERT_TRUE(c.ask({{"request", "advise"}, {"source", "EventGenerator"}}).value("ok").toBool());
    const int windows = c.create("Harlune.GenWindows");
    const int acquisition = c.create("Harlune.GenAcquisition");
    const QString followed =
        c.invoke(windows, "GetActiveWindowTitle", {}).value("result").toString();
    ASSERT_FALSE(followed.isEmpty());
    QStringList names{followed};
    for (const char* name : {"Second", "Third", "Fourth"}) {
        ASSERT_EQ(c.invoke(windows, "NewSpectrumWindow", {name}).value("result"), QJsonValue(true));
        names << name;
    }
    std::map<QString, int> scans;
    // Counts every scan announced until one of `wanted` (any window when empty).
    const auto waitForScan = [&](const QString& wanted) {
        for (;;) {
            const auto event = c.nextEvent("NewSpectraReady", c.nowMs() + 30000);
            if (!event)
                return false;
            const QString name = event->line.value("args").toArray().at(0).toString();
            ++scans[name];
            if (wanted.isEmpty() || name == wanted)
                return true;
        }
    };
    ASSERT_TRUE(waitForScan({}));
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(c.invoke(acquisition, "GetAcquisitionForWindow", {followed}).value("result"),
                  QJsonValue(true));
        ASSERT_TRUE(waitForScan(followed));
        ASSERT_TRUE(c.invoke(acquisition, "StartAcquisition", {}).value("ok").toBool());
        ASSERT_TRUE(waitForScan({}));
    }
    std::string counts;
    for (const QString& name : names)
        counts += " " + name.toStdString() + ": " + std::to_string(scans[name]);
    for (const QString& name : names)
        EXPECT_GE(scans[name], 3) << counts;
}

// In a program the user started (not for automation), every save of the spectrum files object
// answers an outside client within the bound, whatever stands in its way: a read-only or full
// disk, a read-only file, a missing folder or an existing file. Nobody is asked on the screen;
// the reply says why nothing was written.
TEST_F(AutomationClientTest, SavesOfAClientNeverWaitOnABoxAndAnswerWhy)
{
    namespace fs = std::filesystem;
    startProgram({"/none"});
    BoundedClient c;
    ASSERT_TRUE(c.connect());
    const int files = c.create("Harlune.SpecSpectrumFiles");
    const int store = c.create("Harlune.SpecStoreSpectra");
    const int saving = c.create("Harlune.SpecFileSavingSettings");
    ASSERT_TRUE(runUntil(
        [&] { return c.invoke(files, "SetWindowActive", {}).value("result") == QJsonValue(true); },
        30000));
    for (const char* kind : {"Dark", "Reference", "SampleDark"})
        ASSERT_TRUE(c.invoke(store, kind, {}).value("ok").toBool()) << kind;

    struct Save
    {
        const char* member;
        // DefaultFileFormat while it runs.
        int format;
        const char* given;
        const char* written;
        // Whether the save asks before it replaces a file.
        bool asks;
    };
    const Save saves[] = {
        {"SaveDark", 1, "a.dark", "a.dark", true},
        {"SaveReference", 1, "a.reference", "a.reference", true},
        {"SaveSampleDark", 1, "a.sampledark", "a.sampledark", true},
        {"SaveProcessed", 1, "a.scope", "a.scope", true},
        {"SaveSample", 1, "a.sample", "a.sample", true},
        {"SaveSample", 2, "b.spc", "b.spc", true},
        {"SaveEvenlySpacedSPCFile", 1, "c.spc", "c.spc", true},
        {"SaveExperiment", 1, "a.experiment", "a.experiment", false},
        {"SaveDisplaySettings", 1, "a.display", "a.display", false},
        {"SaveTimeAcqParameters", 1, "a.TimeParameters", "a.TimeParameters", false},
        {"SaveSpectrometerConfig", 1, "a.spec", "a.spec", false},
    };
    const auto argsOf = [](const Save& save, const std::string& file) -> QJsonArray {
        const QString name = QString::fromStdString(file);
        const std::string member = save.member;
        if (member == "SaveEvenlySpacedSPCFile")
            return {name, 400.0, 800.0, 3, QJsonArray{1.0, 2.0, 3.0}, 1, 0, "memo"};
        if (member == "SaveExperiment")
            return {name};
        if (member == "SaveDisplaySettings" || member == "SaveTimeAcqParameters" ||
            member == "SaveSpectrometerConfig")
            return {name, false};
        return {0, name};
    };

    enum class Place
    {
        ReadOnlyDisk,
        FullDisk,
        ReadOnlyFile,
        MissingFolder,
        ExistingFile,
    };
    struct Fault
    {
        const char* name;
        Place place;
        // A part of the reply's text.
        const char* reason;
    };
    const Fault faults[] = {
        {"read-only disk", Place::ReadOnlyDisk, "\nThe disk is read-only."},
        {"full disk", Place::FullDisk, "\nThere is no space left on the disk."},
        {"read-only file", Place::ReadOnlyFile, "\nThe file is read-only."},
        {"missing folder", Place::MissingFolder, " does not exist."},
        {"existing file", Place::ExistingFile, "\nAre you sure you wish to overwrite this file?"},
    };
    const char* base = std::getenv("HARLUNE_TEST_DIR");
    const fs::path folder = fs::absolute(fs::path(base ? base : ".") / "client-saves");
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::path where = folder;
        std::optional<SmallDisk> disk;
        if (fault.place == Place::ReadOnlyDisk || fault.place == Place::FullDisk) {
            where = folder / "disk";
            disk.emplace(where);
            // Only the superuser may mount a disk of the test's own.
            if (!disk->mounted())
                continue;
            if (fault.place == Place::FullDisk)
                ASSERT_NO_FATAL_FAILURE(disk->fill());
            else
                ASSERT_TRUE(disk->makeReadOnly());
        }
        if (fault.place == Place::MissingFolder)
            where = folder / "missing";
        // A read-only file is refused by the disk, not by the overwrite question.
        ASSERT_TRUE(
            c.invoke(saving, "AlwaysWarnForOverwrite", {fault.place != Place::ReadOnlyFile}, "put")
                .value("ok")
                .toBool());
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(save.member) + " " + save.given);
            const fs::path written = where / save.written;
            if (fault.place == Place::ReadOnlyFile || fault.place == Place::ExistingFile) {
                std::ofstream(written) << "earlier";
                if (fault.place == Place::ReadOnlyFile)
                    fs::permissions(written, fs::perms::owner_read | fs::perms::group_read);
            }
            ASSERT_TRUE(
                c.invoke(files, "DefaultFileFormat", {save.format}, "put").value("ok").toBool());
            const QJsonObject reply =
                c.invoke(files, save.member, argsOf(save, (where / save.given).string()));
            ASSERT_FALSE(reply.isEmpty());
            if (fault.place == Place::ExistingFile && !save.asks) {
                // Nothing is asked before these replace a file, of a script neither.
                EXPECT_EQ(reply.value("result"), QJsonValue(true));
            } else {
                EXPECT_EQ(reply.value("error").toString(), "member-failed");
                const std::string text = reply.value("text").toString().toStdString();
                EXPECT_NE(text.find(written.string()), std::string::npos) << text;
                EXPECT_NE(text.find(fault.reason), std::string::npos) << text;
                if (fault.place == Place::ReadOnlyFile || fault.place == Place::ExistingFile) {
                    std::ifstream in(written);
                    std::string content;
                    std::getline(in, content);
                    EXPECT_EQ(content, "earlier");
                }
            }
            std::error_code ignored;
            fs::permissions(written, fs::perms::owner_all, ignored);
            fs::remove(written, ignored);
        }
    }
    // The program is still there for its user and its clients.
    EXPECT_TRUE(c.ask({{"request", "hello"}}).value("ok").toBool());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
