// The script examples of the help pages, through the real BASIC engine: every procedural one
// loads, every event-driven one arms with the handlers it defines and answers the events (a
// timer it sets ticks again and again, as the program's once-only script timers do when the
// handler sets them anew), the class module example serves a script through the "ClassPath"
// setting as the page tells, the acquisition example saves ten different spectra from the
// program's live scans, and the pages name every object a script can make and every event
// handler the program calls.
#include "FakeAutomationFrame.h"
#include "app/automation/AutomationClasses.h"
#include "app/automation/AutomationReference.h"
#include "app/automation/GridAutomationClasses.h"
#include "app/automation/I_GenTimers.h"
#include "app/automation/SaxBasicHost.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/MainFrame.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/EventTarget.h"
#include "platform/automation/TypeInfo.h"
#include "platform/basic/BasicEngine.h"
#include "platform/basic/Dialect.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/shell/ShellFakes.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform::automation;
using platform::basic::BasicEngine;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of an HTML fragment: entities decoded.
std::string unescapeHtml(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    return text;
}

struct Example
{
    std::string page;
    std::string code;
};

// Every script example of the pages: the blocks marked as BASIC code (kind "basic"), or as a
// class module's file (kind "basic class-module").
std::vector<Example> scriptExamples(const std::string& kind = "basic")
{
    std::vector<Example> examples;
    const std::regex block("<pre><code class=\"" + kind + "\">([\\s\\S]*?)</code></pre>");
    for (const auto& entry : fs::directory_iterator(HARLUNE_HELP_DIR)) {
        if (entry.path().extension() != ".html")
            continue;
        const std::string html = readFile(entry.path());
        for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
            examples.push_back({entry.path().filename().string(), unescapeHtml((*it)[1].str())});
    }
    return examples;
}

// The handlers an example defines ("EventGenerator_TimerTick"), in its order.
std::vector<std::string> definedHandlers(const std::string& code)
{
    std::vector<std::string> names;
    const std::regex sub(R"re(\bSub\s+(EventGenerator_\w+))re");
    for (std::sregex_iterator it(code.begin(), code.end(), sub), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

struct HelpExampleUi : ScriptUi
{
    bool messageBox(const std::string& text, const std::string& caption, Box) override
    {
        boxes.push_back(caption + ": " + text);
        return false;
    }
    void doEvents() override {}
    void focusMainFrame() override {}
    void addRecentScript(const std::string&) override {}
    int32_t mainWindowHandle() override { return 0; }
    bool focusWithin(int32_t) override { return false; }
    std::vector<std::string> boxes;
};

class HelpExampleScript : public CSaxBasicObj
{
public:
    using CSaxBasicObj::CSaxBasicObj;
    void OnDebugPrint(const std::string& text) override { prints.push_back(text); }
    std::vector<std::string> prints;
};

// The main frame's window on a test clock, whose timer ticks reach the script as the program's
// do: the frame's OnTimer kills a script's timer and then fires TimerTick.
class TickingFrame : public FakeAutomationFrame
{
public:
    void fireTimerTick(int16_t id) override
    {
        FakeAutomationFrame::fireTimerTick(id);
        if (script)
            script->fire(CEventGenerator::TimerTick, {Variant(id)});
    }
    // The script timers set now, by the scripts' numbers.
    std::vector<int16_t> scriptTimers() const
    {
        std::vector<int16_t> ids;
        for (const auto& [id, timer] : timers)
            if (id >= CMainFrame::kFirstScriptTimer + I_GenTimers::kFirstId &&
                id <= CMainFrame::kFirstScriptTimer + I_GenTimers::kLastId)
                ids.push_back(static_cast<int16_t>(id - CMainFrame::kFirstScriptTimer));
        return ids;
    }
    CSaxBasicObj* script = nullptr;
};

// Values of an event's parameter types.
std::vector<Variant> sampleArguments(const MemberSignature& event)
{
    std::vector<Variant> args;
    for (const ParamDescription& param : event.params) {
        switch (param.type) {
        case ParamType::Short:
            args.emplace_back(int16_t{2});
            break;
        case ParamType::Long:
            args.emplace_back(int32_t{65});
            break;
        case ParamType::Double:
            args.emplace_back(1.5);
            break;
        default:
            args.emplace_back("Spectrum1");
            break;
        }
    }
    return args;
}

class HelpScriptExamplesTest : public ::testing::Test
{
protected:
    HelpScriptExamplesTest()
    {
        registerHarluneAutomation(ClassRegistry::instance());
        registry.registerOutsideClass(BasicEngine::engineClsid(),
                                      [] { return BasicEngine::create(); });
        dir = fs::temp_directory_path() / ("helpexamples-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~HelpScriptExamplesTest() override { fs::remove_all(dir); }

    ClassRegistry registry;
    HelpExampleUi ui;
    fs::path dir;
};

TEST_F(HelpScriptExamplesTest, EveryExampleLoadsAndTheEventOnesArmAndAnswer)
{
    const std::vector<Example> examples = scriptExamples();
    int procedural = 0;
    int eventDriven = 0;
    for (size_t i = 0; i < examples.size(); ++i) {
        const Example& example = examples[i];
        SCOPED_TRACE(example.page + ", example " + std::to_string(i) + ":\n" + example.code);
        const fs::path file = dir / ("example" + std::to_string(i) + ".bas");
        std::ofstream(file) << example.code << "\n";
        const std::vector<std::string> handlers = definedHandlers(example.code);

        if (std::regex_search(example.code, std::regex(R"re(\bSub\s+Main\b)re"))) {
            // A procedural example: it loads (running it needs the program's windows).
            ++procedural;
            DispatchPtr made = BasicEngine::create();
            auto& engine = static_cast<BasicEngine&>(*made);
            EXPECT_TRUE(engine.openScript(file.string()));
            continue;
        }
        // Without a Sub Main an example is event-driven: it must handle an event.
        ++eventDriven;
        EXPECT_FALSE(handlers.empty());
        TickingFrame frame;
        RecordingDriver driver;
        CMainFrame core(frame, driver, 0x4000);
        frame.mainFrame = &core;
        HelpExampleScript script(registry, ui);
        frame.script = &script;
        ASSERT_TRUE(script.CreateEngine());
        script.PutProperty(32, Variant(true));
        ASSERT_TRUE(script.OpenScript(file.string()));
        auto* engine = static_cast<BasicEngine*>(script.engine().get());
        // Armed, waiting for exactly the handlers it defines.
        std::vector<std::string> armed = engine->eventHandlers();
        std::vector<std::string> defined = handlers;
        std::sort(armed.begin(), armed.end());
        std::sort(defined.begin(), defined.end());
        EXPECT_EQ(armed, defined);
        // Each handler that prints answers its event.
        for (const MemberSignature& event : eventGeneratorEventsInterface().members) {
            const std::string name = "EventGenerator_" + event.name;
            if (std::find(handlers.begin(), handlers.end(), name) == handlers.end())
                continue;
            SCOPED_TRACE(name);
            const size_t before = script.prints.size();
            script.fire(event.dispid, sampleArguments(event));
            const size_t body = example.code.find(name);
            const size_t bodyEnd = example.code.find("End Sub", body);
            if (example.code.substr(body, bodyEnd - body).find("Debug.Print") !=
                std::string::npos) {
                EXPECT_GT(script.prints.size(), before);
            }
        }
        // A timer the example set runs out once; its handler sets it again, so it keeps
        // ticking.
        const std::vector<int16_t> set = frame.scriptTimers();
        if (!set.empty() && std::find(handlers.begin(), handlers.end(),
                                      "EventGenerator_TimerTick") != handlers.end()) {
            // Each round runs the clock on to the next timer's end.
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                uint64_t next = UINT64_MAX;
                for (const auto& [id, timer] : frame.timers)
                    next = std::min(next, timer.second);
                const size_t ticksBefore = frame.ticks.size();
                const size_t printsBefore = script.prints.size();
                frame.advance(static_cast<unsigned>(next - frame.nowMs));
                EXPECT_GT(frame.ticks.size(), ticksBefore);
                EXPECT_EQ(script.prints.size() - printsBefore, frame.ticks.size() - ticksBefore);
                EXPECT_EQ(frame.scriptTimers(), set);
            }
        }
        frame.script = nullptr;
        EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front());
        ui.boxes.clear();
    }
    EXPECT_GT(procedural, 0);
    EXPECT_GT(eventDriven, 0);
}

// The class module example, in the file the page names, serves the script that uses it once
// the setting the page's example writes names it: what the script object reads is what the
// page tells the user to set.
TEST_F(HelpScriptExamplesTest, ClassModuleExampleServesAScriptThroughTheClassPathSetting)
{
    const std::vector<Example> classes = scriptExamples("basic class-module");
    ASSERT_EQ(classes.size(), 1u);
    const std::vector<Example> examples = scriptExamples();
    const auto find = [&](const char* text) {
        return std::find_if(examples.begin(), examples.end(), [&](const Example& e) {
            return e.code.find(text) != std::string::npos;
        });
    };
    const auto setting = find("\"ClassPath\"");
    const auto user = find("As New Counter");
    ASSERT_NE(setting, examples.end());
    ASSERT_NE(user, examples.end());
    std::ofstream(dir / "Counter.cls") << classes.front().code << "\n";
    std::ofstream(dir / "setting.bas") << setting->code << "\n";
    std::ofstream(dir / "user.bas") << user->code << "\n";

    HelpExampleScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    script.setEventMode(false);
    // The setting's example writes the pattern the script object reads.
    ASSERT_TRUE(script.OpenScript((dir / "setting.bas").string()));
    const std::regex written(R"re("ClassPath", "([^"]+)")re");
    std::smatch pattern;
    ASSERT_TRUE(std::regex_search(setting->code, pattern, written));
    EXPECT_EQ(CINIFileSupport(nullptr, 1).GetString("Scripting\\BasicIDE", "ClassPath"),
              pattern[1].str());

    // Pointed at the folder that holds the class's file, the next open adds it.
    CINIFileSupport(nullptr, 1)
        .WriteString("Scripting\\BasicIDE", "ClassPath", (dir / "*.cls").string().c_str());
    ASSERT_TRUE(script.OpenScript((dir / "user.bas").string()));
    EXPECT_EQ(script.prints, std::vector<std::string>{"Total: 5"});
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front());
}

// The spectral data of a spectrum file: the lines between its data markers.
std::string spectralData(const std::string& text)
{
    const size_t begin = text.find(">>>>>Begin Spectral Data<<<<<");
    const size_t end = text.find(">>>>>End Spectral Data<<<<<");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    return text.substr(begin, end - begin);
}

// The acquisition example, run as the page tells (Event-driven Mode off) on the program started
// with "/none", whose driver scans without hardware: it waits for each new scan and
// saves ten spectra, each different from every other.
TEST_F(HelpScriptExamplesTest, TheAcquisitionExampleSavesTenDifferentSpectra)
{
    const std::vector<Example> examples = scriptExamples();
    const auto example = std::find_if(examples.begin(), examples.end(), [](const Example& e) {
        return e.code.find("NewSpectraReady") != std::string::npos &&
               e.code.find("SaveSample") != std::string::npos;
    });
    ASSERT_NE(example, examples.end()) << "no example saves spectra scan by scan";
    const std::string script = (dir / "acquisition.bas").string();
    std::ofstream(script) << example->code << "\n";

    writeInitialisedDriverSetup();
    const std::string spec = (dir / "Default.spec").string();
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteString("Preferences", "SingleThread", "0");
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
    }
    // The example saves into the home folder: this test's own folder here.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    struct Home
    {
        explicit Home(const fs::path& path)
        {
            if (const char* was = std::getenv("HOME"))
                before = was;
            ::setenv("HOME", path.c_str(), 1);
        }
        ~Home()
        {
            if (before)
                ::setenv("HOME", before->c_str(), 1);
            else
                ::unsetenv("HOME");
        }
        std::optional<std::string> before;
    } homeSet(home);

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices screen;
    platform::qt::ScopedUiServices scopedScreen{screen};
    CHarluneApp::useScanCountViews(false);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    CSaxBasicObj& host = frame.scriptObject();
    ASSERT_TRUE(host.hasEngine());
    // The bound: a script still waiting then is stopped, and the test fails.
    bool bounded = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        bounded = true;
        host.stop();
    });
    bound.start(30000);
    host.PutProperty(32, Variant(false));
    frame.openScriptWhenIdle(script);
    bound.stop();
    EXPECT_FALSE(bounded);
    EXPECT_EQ(host.GetMacroState(), 0);
    EXPECT_TRUE(screen.messageBoxes().empty())
        << (screen.messageBoxes().empty() ? "" : screen.messageBoxes().front().text);

    std::map<std::string, int> spectra;
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE("scan" + std::to_string(i));
        const std::string data =
            spectralData(readFile(home / ("scan" + std::to_string(i) + ".sample")));
        ASSERT_NE(data, "");
        const auto [earlier, added] = spectra.emplace(data, i);
        EXPECT_TRUE(added) << "scan" << i << ".sample holds the spectrum of scan" << earlier->second
                           << ".sample";
    }
}

// Every argument a member takes by reference says how many elements its array must hold, and the
// help folder beside the program holds the reference made from those tables, as they are now.
TEST_F(HelpScriptExamplesTest, TheReferenceInTheHelpFolderIsTheTablesOwn)
{
    ClassRegistry tables;
    registerHarluneAutomation(tables);
    registerGridAutomation(tables);
    int arrays = 0;
    for (const ClassInfo& info : harluneClasses()) {
        const DispatchTable* table = tables.dispatchTable(info);
        if (!table)
            continue;
        for (const MemberSignature& member : signaturesOf(*table))
            for (const ParamDescription& param : member.params) {
                if (!isByReference(param.type))
                    continue;
                ++arrays;
                EXPECT_NE(param.size, "")
                    << info.progId << "." << member.name << " " << param.name << ": no array size";
            }
    }
    EXPECT_GT(arrays, 50);

    const fs::path pages = fs::read_symlink("/proc/self/exe").parent_path() / "Harlune.help";
    const std::string page = readFile(pages / "reference.html");
    EXPECT_EQ(page, app::automation::automationReferencePage(tables))
        << "the help folder's reference.html is not the page of the tables";
    // What a newcomer looks for: the size of the array GetSampleSpectrum fills.
    const size_t row = page.find("<code>GetSampleSpectrum</code>");
    ASSERT_NE(row, std::string::npos);
    const std::string cells = page.substr(row, page.find("</tr>", row) - row);
    EXPECT_NE(cells.find("<code>channel As Integer</code>"), std::string::npos) << cells;
    EXPECT_NE(cells.find("<code>spectrum(0)</code>: an array of Double, at least "
                         "<b>the window&#39;s pixel count (GetNumberOfPixels of "
                         "Harlune.SpecSpectrometer)</b> elements"),
              std::string::npos)
        << cells;
    // The scripts page leads to it.
    EXPECT_NE(readFile(fs::path(HARLUNE_HELP_DIR) / "scripts.html").find("href=\"reference.html\""),
              std::string::npos);
    // Where a grid object's numbers start is said with the objects that take them, and with no
    // other.
    const std::string countedFrom1 = "Columns, rows and sheets are counted from 1";
    for (const ClassInfo& info : harluneClasses()) {
        if (!tables.dispatchTable(info))
            continue;
        const size_t heading = page.find(std::string("<h2 id=\"") + info.progId + "\"");
        ASSERT_NE(heading, std::string::npos) << info.progId;
        const std::string section = page.substr(heading, page.find("<table>", heading) - heading);
        const bool said = section.find(countedFrom1) != std::string::npos;
        const std::string name = info.progId;
        EXPECT_EQ(said, name == "Harlune.GridData" || name == "Harlune.GridGeneral" ||
                            name == "Harlune.GridFormat" || name == "Harlune.GridClipboard" ||
                            name == "Harlune.GridFile")
            << name;
    }
}

// What a newcomer needs before the first run: Event-driven Mode is on at first, and Run then
// arms a script instead of running its Sub Main.
TEST_F(HelpScriptExamplesTest, TheScriptsPageSaysRunArmsAtFirst)
{
    std::string page = readFile(fs::path(HARLUNE_HELP_DIR) / "scripts.html");
    // The words as a reader sees them, whatever the lines they are broken on.
    std::replace(page.begin(), page.end(), '\n', ' ');
    for (const char* said : {"Event-driven Mode</span> is on at first",
                             "Run arms a script instead of running its <code>Sub Main</code>",
                             "It is on when Harlune starts for the first time"}) {
        EXPECT_NE(page.find(said), std::string::npos) << said;
    }
}

// The page's stand-in for Sleep, run whole with Timer replaced by a script function of the same
// name (a script's procedure comes before a built-in): a clock read from the start time on,
// moving a quarter second at each reading and going back to 0 at midnight, as Timer does. The
// wait ends once its 2 s have passed, neither sooner nor never, wherever midnight falls.
TEST_F(HelpScriptExamplesTest, TheSleepExampleWaitsItsTimeAcrossMidnight)
{
    const std::vector<Example> examples = scriptExamples();
    const auto sleep = std::find_if(examples.begin(), examples.end(), [](const Example& e) {
        return e.code.find("Sub Pause(") != std::string::npos;
    });
    ASSERT_NE(sleep, examples.end());
    ASSERT_NE(sleep->code.find("Pause 2"), std::string::npos);
    const struct
    {
        const char* name;
        const char* start;
    } cases[] = {
        {"in the afternoon", "50000"},
        {"a second before midnight", "86399"},
        {"a quarter second before midnight", "86399.75"},
        {"at midnight", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9th reading is 2 s after the first, which the wait takes as its start.
        const std::string clock = std::string("\nFunction Timer() As Single\n") +
                                  "    readings = readings + 1\n"
                                  "    If readings = 9 Then Debug.Print \"2 s passed\"\n"
                                  "    If readings > 1000 Then Err.Raise 1001, , \"never ends\"\n"
                                  "    t = " +
                                  c.start +
                                  " + (readings - 1) * 0.25\n"
                                  "    If t >= 86400 Then t = t - 86400\n"
                                  "    Timer = t\n"
                                  "End Function\n";
        const fs::path file = dir / "sleep.bas";
        std::ofstream(file) << "Dim readings As Long\n" << sleep->code << "\n" << clock;
        HelpExampleScript script(registry, ui);
        ASSERT_TRUE(script.CreateEngine());
        script.setEventMode(false);
        ASSERT_TRUE(script.OpenScript(file.string()));
        EXPECT_EQ(script.prints, (std::vector<std::string>{"Waiting...", "2 s passed", "Done"}));
        EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front());
        ui.boxes.clear();
    }
}

TEST_F(HelpScriptExamplesTest, TheScriptsPageNamesEveryObjectAndEveryHandler)
{
    const std::string page = readFile(fs::path(HARLUNE_HELP_DIR) / "scripts.html");
    for (const ClassInfo& info : harluneClasses()) {
        SCOPED_TRACE(info.progId);
        EXPECT_NE(page.find(std::string("<code>") + info.progId + "</code>"), std::string::npos);
    }
    for (const MemberSignature& event : eventGeneratorEventsInterface().members) {
        SCOPED_TRACE(event.name);
        EXPECT_NE(page.find("Sub EventGenerator_" + event.name + "("), std::string::npos);
    }
    // Every object an example makes is one the program has.
    const std::regex made(R"re(CreateObject\("([^"]+)"\))re");
    for (const Example& example : scriptExamples())
        for (std::sregex_iterator it(example.code.begin(), example.code.end(), made), end;
             it != end; ++it)
            EXPECT_NE(findClassByProgId((*it)[1].str()), nullptr) << (*it)[1].str();
}

// The words the scripts page lists in the element with this id, in its order: the text of each
// <code> inside it.
std::vector<std::string> listedOnPage(const std::string& page, const std::string& id)
{
    const size_t open = page.find("id=\"" + id + "\"");
    if (open == std::string::npos)
        return {};
    const size_t tagStart = page.rfind('<', open);
    const std::string tag =
        page.substr(tagStart + 1, page.find_first_of(" >", tagStart) - tagStart - 1);
    const size_t close = page.find("</" + tag + ">", open);
    const std::string list = page.substr(open, close - open);
    std::vector<std::string> words;
    const std::regex code("<code>([\\s\\S]*?)</code>");
    for (std::sregex_iterator it(list.begin(), list.end(), code), end; it != end; ++it)
        words.push_back(unescapeHtml((*it)[1].str()));
    return words;
}

// The scripts page lists the dialect as the engine's tables hold it, word for word and in the
// tables' order: a word added to or dropped from the engine shows here until the page follows.
TEST_F(HelpScriptExamplesTest, TheScriptsPageListsTheWholeDialect)
{
    const std::string page = readFile(fs::path(HARLUNE_HELP_DIR) / "scripts.html");
    const struct
    {
        const char* id;
        std::span<const platform::basic::DialectWord> words;
    } lists[] = {
        {"dialect-statements", platform::basic::dialectStatements()},
        {"dialect-functions", platform::basic::dialectFunctions()},
        {"dialect-operators", platform::basic::dialectOperators()},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.id);
        std::vector<std::string> expected;
        for (const auto& word : list.words)
            expected.emplace_back(word.syntax);
        const std::vector<std::string> listed = listedOnPage(page, list.id);
        for (const std::string& word : expected)
            EXPECT_NE(std::find(listed.begin(), listed.end(), word), listed.end())
                << "the page does not list " << word;
        for (const std::string& word : listed)
            EXPECT_NE(std::find(expected.begin(), expected.end(), word), expected.end())
                << "the page lists " << word << ", which the engine does not have";
        EXPECT_EQ(listed, expected) << "the page's order differs from the engine's";
    }
    // The statements' rows name each statement beside its form.
    for (const auto& word : platform::basic::dialectStatements())
        EXPECT_NE(page.find("<tr><td>" + std::string(word.name) + "</td>"), std::string::npos)
            << word.name;
}

} // namespace
