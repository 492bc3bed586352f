// The script object on the real BASIC engine without a display: set-up, VerifyMenu answers and
// failures, script opening (kinds, mode question, missing files, enciphered files deciphered in
// memory), the engine's menu commands the host takes over, the editor's close box, and the
// event generator's events reaching a script's handlers. Without a registered engine class
// every answer is neutral.
#include "app/automation/AutomationClasses.h"
#include "app/automation/SaxBasicHost.h"
#include "app/automation/SaxBasicObjFrame.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/basic/BasicEngine.h"
#include "platform/win/Messages.h"
#include "tests/app/automation/RecordingEngine.h"
#include "toolkit/crypt/COXCryptFile.h"
#include "toolkit/crypt/MemoryFile.h"
#include "toolkit/crypt/ScriptKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace platform::automation;
using platform::basic::BasicEngine;
namespace fs = std::filesystem;

// Records what the script object asks of the user interface and answers with values each case
// sets: yes/no answers, editor focus, when the stop key is pressed, and an action to run inside
// DoEvents.
struct RecordingUi : ScriptUi
{
    bool messageBox(const std::string& text, const std::string& caption, Box box) override
    {
        boxes.push_back(caption + ": " + text);
        // Only a YesNo box asks a question, and answerYes decides it; any other kind of box is
        // taken as acknowledged and answers true.
        return box == Box::YesNo ? answerYes : true;
    }
    void doEvents() override
    {
        ++doEventsCalls;
        // onDoEvents lets a case act while a script's handler is waiting inside DoEvents, for
        // example by firing more events at that moment.
        if (onDoEvents)
            onDoEvents();
    }
    void focusMainFrame() override { ++focusCalls; }
    void addRecentScript(const std::string& path) override { recent.push_back(path); }
    // A fixed handle, so that EachEventsAnswer can expect the window-handle events to write back
    // "42".
    int32_t mainWindowHandle() override { return 42; }
    // The window argument is ignored; every window counts as focused exactly when editorFocused is
    // set.
    bool focusWithin(int32_t) override { return editorFocused; }
    bool takeStopKey() override
    {
        ++stopKeyLooks;
        // With stopKeyAfter = 3, looks 1 to 3 answer false and the fourth answers true, so a case
        // can expect exactly four looks. With -1 the first test fails and the key is never
        // pressed.
        return stopKeyAfter >= 0 && stopKeyLooks > stopKeyAfter;
    }

    // Each entry is "caption: text", so one string checks both the caption and the message.
    std::vector<std::string> boxes;
    bool editorFocused = false;
    // The stop key is pressed after this many looks (-1: never).
    int stopKeyAfter = -1;
    int stopKeyLooks = 0;
    std::vector<std::string> recent;
    bool answerYes = false;
    int doEventsCalls = 0;
    int focusCalls = 0;
    std::function<void()> onDoEvents;
};

// The script object with the engine's Debug.Print lines recorded.
class PrintingScript : public CSaxBasicObj
{
public:
    using CSaxBasicObj::CSaxBasicObj;
    // The lines arrive without a newline. A number printed on its own keeps the leading blank
    // BASIC reserves for the sign, which is why the set-up case expects " 42".
    void OnDebugPrint(const std::string& text) override { prints.push_back(text); }
    std::vector<std::string> prints;
};

// Each case gets a fresh registry holding the real engine, a recording UI and a private folder for
// script files. TMPDIR is saved here so that a case may redirect it.
class ScriptHostTest : public ::testing::Test
{
protected:
    ScriptHostTest()
    {
        // The automation classes go into the process-wide registry. The engine factory goes only
        // into this fixture's own registry, so script objects built from it create a real engine.
        registerHarluneAutomation(ClassRegistry::instance());
        registry.registerOutsideClass(BasicEngine::engineClsid(),
                                      [] { return BasicEngine::create(); });
        // The process id in the folder name keeps test processes that run side by side from
        // sharing script files.
        dir = fs::temp_directory_path() / ("scripthost-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Saved so that the destructor can restore TMPDIR, or unset it again if it was never set.
        if (const char* tmp = std::getenv("TMPDIR"))
            savedTmpDir = tmp;
    }
    ~ScriptHostTest() override
    {
        // A case that points TMPDIR elsewhere leaves the run's own folder to the next ones.
        if (savedTmpDir)
            ::setenv("TMPDIR", savedTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // Removes the folder together with every script a case wrote into it.
        fs::remove_all(dir);
    }

    // Writes text to a file in the case's folder and returns the full path. Writing under the same
    // name again replaces the file, which lets arm load a different script each time under one
    // name.
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
    // Loads an event-driven script and arms it.
    void arm(PrintingScript& script, const std::string& code)
    {
        // Property 32 true puts the object in event mode. OpenScriptKindsAndBadPaths reads it back
        // false after the user switches to procedural mode. In event mode the handlers are loaded
        // and no Main is run.
        script.PutProperty(32, Variant(true));
        script.OpenScript(write("events.bas", code));
    }

    ClassRegistry registry;
    RecordingUi ui;
    fs::path dir;
    std::optional<std::string> savedTmpDir;
};

TEST_F(ScriptHostTest, WithoutAnEngineEveryAnswerIsNeutral)
{
    // An empty registry has no engine class, so CreateEngine has nothing to make.
    ClassRegistry empty;
    CSaxBasicObj script(empty, ui);
    EXPECT_FALSE(script.CreateEngine());
    EXPECT_FALSE(script.hasEngine());
    EXPECT_EQ(script.GetMacroState(), 0);
    EXPECT_FALSE(script.definesVerifyMenu());
    EXPECT_FALSE(script.isRunning());
    // With no engine there is nothing to close, and closing counts as success.
    EXPECT_TRUE(script.CloseEngine());
    // An event fired with no engine goes nowhere and raises no box.
    script.fire(CEventGenerator::NewSpectraReady, {Variant("S1"), Variant(int16_t{1})});
    EXPECT_TRUE(ui.boxes.empty());

    // A factory that makes nothing is no engine either.
    empty.registerOutsideClass(BasicEngine::engineClsid(), [] { return DispatchPtr(); });
    // The factory hands back a null pointer, and that is treated the same as a missing class.
    EXPECT_FALSE(script.CreateEngine());
}

TEST_F(ScriptHostTest, SetUpHandsTheObjectsAndCaptionToTheEngine)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    // The caption set during CreateEngine can be read back from the engine.
    EXPECT_EQ(script.GetStringProperty(-518), "Harlune Scripting");
    EXPECT_TRUE(script.GetBoolProperty(36));
    // SetUpCreateAndCloseInOrder shows that this calls method 96 and then puts 94 False.
    script.OnFrameCreate();
    EXPECT_FALSE(script.GetBoolProperty(94));
    // A procedural script sees both objects: the generator by name, the settings object's
    // members as global names.
    script.PutProperty(32, Variant(false));
    // Procedural mode, so OpenScript runs Main at once and the prints are there when it returns.
    script.OpenScript(write("objects.bas",
                            "Sub Main\nDebug.Print TypeName(EventGenerator) <> \"\"\n"
                            "WriteLong \"SetUpTest\", \"Value\", 41\n"
                            "Debug.Print GetLong(\"SetUpTest\", \"Value\", 0) + 1\nEnd Sub\n"));
    // If the script failed, the engine's error box is shown as the reason for the failure.
    ASSERT_EQ(script.prints.size(), 2u) << (ui.boxes.empty() ? "" : ui.boxes[0]);
    EXPECT_EQ(script.prints[0], "True");
    // GetLong returns the 41 just written and adds 1. The printed number then carries BASIC's
    // leading sign blank.
    EXPECT_EQ(script.prints[1], " 42");
}

TEST_F(ScriptHostTest, VerifyMenuAnswers)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    // Right after CreateEngine no script has been loaded, so there is no VerifyMenu to find.
    EXPECT_FALSE(script.definesVerifyMenu());

    // This answers 0 for id 7 and 1 for every other id.
    arm(script, "Function VerifyMenu(id As Long) As Long\n"
                "If id = 7 Then VerifyMenu = 0 Else VerifyMenu = 1\nEnd Function\n");
    EXPECT_TRUE(script.definesVerifyMenu());
    EXPECT_EQ(script.callVerifyMenu(7), 0);
    EXPECT_EQ(script.callVerifyMenu(8), 1);

    // No value: nothing (the frame reads it as forbidden).
    arm(script, "Function VerifyMenu(id As Long)\nEnd Function\n");
    // A function without an As type returns Empty. The host may report either no value or 0, and
    // the check accepts both.
    const std::optional<int32_t> none = script.callVerifyMenu(8);
    EXPECT_TRUE(!none || *none == 0);

    // An error inside allows the action and is reported once, by the engine's ErrorAlert.
    ui.boxes.clear();
    // Err.Raise 5 makes the call fail. The host then answers 1, and the error reaches the user as
    // one box.
    arm(script, "Function VerifyMenu(id As Long) As Long\nErr.Raise 5\nEnd Function\n");
    EXPECT_EQ(script.callVerifyMenu(8), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].find("An error has occurred in the script.\nText: "), std::string::npos);
}

TEST_F(ScriptHostTest, ErrorAlertOnlyWithTheEditorHidden)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    script.PutProperty(32, Variant(false));
    script.OpenScript(write("fails.bas", "Sub Main\nx = 1 / 0\nEnd Sub\n"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind with position 0 finds the text only at the start, so this checks that the box begins
    // with the caption and the error heading.
    EXPECT_EQ(
        ui.boxes[0].rfind("Harlune Scripting: An error has occurred in the script.\nText: ", 0),
        0u);
    EXPECT_NE(ui.boxes[0].find("\nLine: 2\n"), std::string::npos) << ui.boxes[0];

    ui.boxes.clear();
    // InvokeMethod100 shows the editor, as EngineMenuCommandsAndCloseBox checks. With the editor
    // shown, no box may appear.
    script.InvokeMethod96();
    script.InvokeMethod100();
    EXPECT_TRUE(script.GetBoolProperty(94));
    script.PutProperty(20, Variant(true));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ScriptHostTest, OpenScriptKindsAndBadPaths)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    // An empty path is the only case here where OpenScript answers false. Missing files and
    // folders answer true.
    EXPECT_FALSE(script.OpenScript(""));

    // A procedural script in event mode: asked once; No keeps event mode with the file open.
    script.PutProperty(32, Variant(true));
    // The file holds only a Main and no handlers, which is what makes OpenScript ask about
    // switching modes.
    const std::string main = write("main.bas", "Sub MAIN\nDebug.Print \"ran\"\nEnd Sub\n");
    ui.answerYes = false;
    EXPECT_TRUE(script.OpenScript(main));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].find("switch to Procedural mode?"), std::string::npos);
    EXPECT_TRUE(script.GetBoolProperty(32));
    // Answering No still opens the file, and property 16 holds its path.
    EXPECT_EQ(script.GetStringProperty(16), main);
    EXPECT_TRUE(script.scriptOpen());

    // Yes switches and runs it.
    ui.boxes.clear();
    ui.answerYes = true;
    // Answering Yes clears property 32 and runs Main, so "ran" is printed exactly once.
    EXPECT_TRUE(script.OpenScript(main));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_FALSE(script.GetBoolProperty(32));
    EXPECT_EQ(script.prints, std::vector<std::string>{"ran"});

    // Missing, a folder: TRUE, mode unchanged, no question.
    ui.boxes.clear();
    // These two paths follow the earlier Yes, so procedural mode must survive both, and neither
    // may ask a question.
    for (const std::string& bad : {(dir / "missing.bas").string(), dir.string()}) {
        EXPECT_TRUE(script.OpenScript(bad)) << bad;
        EXPECT_FALSE(script.GetBoolProperty(32)) << bad;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ScriptHostTest, EncipheredScriptsAreDecipheredInMemory)
{
    // The test's own temporary folder stays empty of plain text.
    const fs::path tmp = dir / "tmp";
    // TMPDIR points into an empty folder. If deciphering ever wrote a temporary file there,
    // fs::is_empty below would fail.
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);

    const std::string plain = "Sub Main\nDebug.Print \"secret\"\nEnd Sub\n";
    toolkit::crypt::MemoryFile memory;
    {
        // Enciphers the script into memory with the script key, then writes the enciphered bytes
        // to a .bas file.
        toolkit::crypt::COXCryptFile out(toolkit::crypt::kScriptKeyBits);
        out.SetConversion(true);
        out.Attach(&memory, toolkit::crypt::kModeCreate | toolkit::crypt::kModeWrite);
        out.Write(plain.data(), static_cast<unsigned>(plain.size()));
        out.Close();
    }
    const std::vector<unsigned char> bytes = memory.bytes();
    const fs::path path = dir / "lower_encrpt.bas";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    script.PutProperty(32, Variant(false));
    EXPECT_TRUE(script.OpenScript(path.string()));
    // OpenScript deciphers the file, marks the script as encrypted and runs Main from memory.
    EXPECT_TRUE(script.encrypted());
    EXPECT_EQ(script.prints, std::vector<std::string>{"secret"});
    EXPECT_TRUE(fs::is_empty(tmp));

    // A truncated file changes nothing in the engine.
    const std::string before = script.GetStringProperty(8);
    const fs::path cut = dir / "cut_ENCRPT.bas";
    // Only the first three enciphered bytes are written, so the file cannot be deciphered and
    // OpenEncryptedScript answers false.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 3);
    EXPECT_FALSE(script.OpenEncryptedScript(cut.string()));
    EXPECT_EQ(script.GetStringProperty(8), before);
}

TEST_F(ScriptHostTest, EngineMenuCommandsAndCloseBox)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    const std::string path = write("recent.bas", "Sub Main\nEnd Sub\n");
    script.PutProperty(32, Variant(false));
    script.OpenScript(path);

    struct Case
    {
        int16_t id;
        bool taken;
    };
    // The recent list is cleared after the open, so whatever is in it afterwards comes from these
    // commands.
    ui.recent.clear();
    // Only id 32762 is taken by the host. The other ids are left to the engine. The path reaches
    // the recent list exactly once.
    for (const Case& c : {Case{6, false}, Case{8, false}, Case{32762, true}, Case{5, false}})
        EXPECT_EQ(script.OnOverrideMenuCommand(c.id), c.taken) << c.id;
    EXPECT_EQ(ui.recent, std::vector<std::string>{path});

    // The static_cast is sound because this fixture's factory only ever makes BasicEngine objects.
    auto* engine = static_cast<BasicEngine*>(script.engine().get());
    script.InvokeMethod100();
    EXPECT_TRUE(engine->editorShown());
    // The close box hides the editor but keeps the engine alive.
    engine->requestEditorClose();
    EXPECT_FALSE(engine->editorShown());
    EXPECT_TRUE(script.hasEngine());
}

TEST_F(ScriptHostTest, GeneratorEventsReachTheScript)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    arm(script, "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
                "Debug.Print \"ready \"; windowname; channels\nEnd Sub\n"
                "Sub EventGenerator_TimerTick(timerid As Integer)\nDebug.Print \"tick\"; timerid\n"
                "End Sub\n"
                "Sub EventGenerator_MacroEnd()\nDebug.Print \"end\"\nEnd Sub\n");
    // The handler prints with ";" separators. "ready " and "S1" join directly, and 2 gets BASIC's
    // sign blank, giving "ready S1 2". In the same way, "tick"; 5 gives "tick 5".
    script.fire(CEventGenerator::NewSpectraReady, {Variant("S1"), Variant(int16_t{2})});
    script.fire(CEventGenerator::TimerTick, {Variant(int16_t{5})});
    // A macro's end.
    script.OnMacroEnd("Main");
    EXPECT_EQ(script.prints, (std::vector<std::string>{"ready S1 2", "tick 5", "end"}))
        << (ui.boxes.empty() ? "" : ui.boxes[0]);
}

// Dispatches the messages waiting in this thread's queue, as the program's loop does.
void dispatchWaitingMessages()
{
    // Filter values of 0 and 0 take every message. PM_REMOVE takes each one off the queue, so the
    // loop ends once the queue is empty. Kept events travel as posted messages, which is why the
    // cases must run this loop.
    platform::win::MSG msg{};
    while (platform::win::PeekMessage(&msg, 0, 0, 0, platform::win::PM_REMOVE))
        platform::win::DispatchMessage(&msg);
}

// The generator's events, each handled by a handler that waits in DoEvents: what comes
// meanwhile is kept, the latest of each subject (window, timer, menu item, key), and reaches
// the handler once it has returned, for such events do not come again. Only the window's own
// next scan is let go: the scans after it come by themselves.
const char* const kWaitingHandlers =
    "Sub EventGenerator_TimerTick(timerid As Integer)\n"
    "Debug.Print \"tick \" & timerid\nDoEvents\nEnd Sub\n"
    "Sub EventGenerator_UserMenu(menuid As Long)\n"
    "Debug.Print \"menu \" & menuid\nDoEvents\nEnd Sub\n"
    "Sub EventGenerator_Keystroke(keycode As Long, flags As Long, windowname As String)\n"
    "Debug.Print \"key \" & keycode & \" \" & flags & \" \" & windowname\nDoEvents\nEnd Sub\n"
    "Sub EventGenerator_TimeAcquisition(windowname As String, timestamp As Double)\n"
    "Debug.Print \"time \" & windowname & \" \" & timestamp\nDoEvents\nEnd Sub\n"
    "Sub EventGenerator_SpectrometerConfigChanged(windowname As String)\n"
    "Debug.Print \"config \" & windowname\nDoEvents\nEnd Sub\n"
    "Sub EventGenerator_NewSpectraReady(windowname As String, channels As Integer)\n"
    "Debug.Print \"ready \" & windowname & \" \" & channels\nDoEvents\nEnd Sub\n";

// For each case, the first event's handler waits in DoEvents. The events fired meanwhile either
// reach the handler after the waiting one returns, or are dropped.
TEST_F(ScriptHostTest, EventsThatComeWhileTheirHandlerWaitsAreKeptUnlessTheyComeAgain)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    // The handlers join their values with "&", so no sign blank appears: "tick " & 1 gives "tick
    // 1".
    arm(script, kWaitingHandlers);
    using Event = std::pair<DISPID, std::vector<Variant>>;
    // Each helper pairs an event's dispatch id with its arguments, in the order the handler
    // declares them.
    const auto tick = [](int16_t id) { return Event{CEventGenerator::TimerTick, {Variant(id)}}; };
    const auto menu = [](int32_t id) { return Event{CEventGenerator::UserMenu, {Variant(id)}}; };
    const auto key = [](int32_t code, int32_t flags, const char* window) {
        return Event{CEventGenerator::Keystroke, {Variant(code), Variant(flags), Variant(window)}};
    };
    const auto time = [](const char* window, double stamp) {
        return Event{CEventGenerator::TimeAcquisition, {Variant(window), Variant(stamp)}};
    };
    const auto config = [](const char* window) {
        return Event{CEventGenerator::SpectrometerConfigChanged, {Variant(window)}};
    };
    const auto ready = [](const char* window, int16_t channels) {
        return Event{CEventGenerator::NewSpectraReady, {Variant(window), Variant(channels)}};
    };
    struct Case
    {
        const char* name;
        Event first;
        std::vector<Event> meanwhile;
        std::vector<std::string> prints;
    };
    // In the key case, key 66 comes twice and only its latest press (flags 1) is kept, while key
    // 65 is kept as its own subject. In the time case, 3.5 replaces 2.5.
    const std::vector<Case> cases = {
        {"the tick of the timer the handler set again", tick(1), {tick(1)}, {"tick 1", "tick 1"}},
        {"another timer's tick", tick(1), {tick(2)}, {"tick 1", "tick 2"}},
        {"each timer's tick, in the order they came",
         tick(3),
         {tick(2), tick(1)},
         {"tick 3", "tick 2", "tick 1"}},
        {"the same menu item chosen again",
         menu(47001),
         {menu(47001)},
         {"menu 47001", "menu 47001"}},
        {"other menu items",
         menu(47001),
         {menu(47002), menu(47003)},
         {"menu 47001", "menu 47002", "menu 47003"}},
        {"a key pressed in the same window, the latest press of each key",
         key(65, 0, "S1"),
         {key(66, 0, "S1"), key(66, 1, "S1"), key(65, 0, "S1")},
         {"key 65 0 S1", "key 66 1 S1", "key 65 0 S1"}},
        {"the same window's time acquisition, its latest step",
         time("S1", 1.5),
         {time("S1", 2.5), time("S1", 3.5)},
         {"time S1 1.5", "time S1 3.5"}},
        {"the same window's configuration changed again",
         config("S1"),
         {config("S1")},
         {"config S1", "config S1"}},
        {"the same window's next scan is let go", ready("S1", 1), {ready("S1", 2)}, {"ready S1 1"}},
        {"another window's scan, its latest",
         ready("S1", 1),
         {ready("S2", 1), ready("S2", 3)},
         {"ready S1 1", "ready S2 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.prints.clear();
        // The meanwhile events are fired only inside the first handler's DoEvents. Later handlers
        // find waited set and fire nothing, so each event is fired exactly once.
        bool waited = false;
        ui.onDoEvents = [&] {
            if (waited)
                return;
            waited = true;
            for (const Event& e : c.meanwhile)
                script.fire(e.first, e.second);
        };
        script.fire(c.first.first, c.first.second);
        // This fails if the first handler never reached DoEvents, in which case nothing was fired
        // meanwhile.
        ASSERT_TRUE(waited);
        // Kept events only reach their handlers once the queued messages are dispatched here.
        dispatchWaitingMessages();
        EXPECT_EQ(script.prints, c.prints);
    }
    ui.onDoEvents = nullptr;
    // gtest builds the streamed message only when the check fails, so boxes[0] exists whenever it
    // is read.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0];
}

// A window's kept events go with the window: a window closed while its event waits for the
// handler never reaches it; the other windows' kept events still do.
TEST_F(ScriptHostTest, AClosedWindowsKeptEventsAreDropped)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    arm(script, kWaitingHandlers);
    bool waited = false;
    // S2 and S3 each have one kept scan. S2 is closed before the S1 handler returns, so only S3's
    // scan is left to arrive.
    ui.onDoEvents = [&] {
        if (waited)
            return;
        waited = true;
        script.fire(CEventGenerator::NewSpectraReady, {Variant("S2"), Variant(int16_t{1})});
        script.fire(CEventGenerator::NewSpectraReady, {Variant("S3"), Variant(int16_t{1})});
        script.windowClosed("S2");
    };
    script.fire(CEventGenerator::NewSpectraReady, {Variant("S1"), Variant(int16_t{1})});
    // The S1 handler has already returned by now. Clearing the callback keeps later DoEvents calls
    // from firing the events again.
    ui.onDoEvents = nullptr;
    dispatchWaitingMessages();
    EXPECT_EQ(script.prints, (std::vector<std::string>{"ready S1 1", "ready S3 1"}));
}

TEST_F(ScriptHostTest, CloseEngineRefusedWhileAMacroRuns)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    script.PutProperty(32, Variant(false));
    int state = 99;
    bool closed = true;
    // std::exchange clears inside before calling it. The loop's later DoEvents calls then find
    // nothing, so the checks run exactly once, inside the running macro.
    struct Ui : RecordingUi
    {
        std::function<void()> inside;
        void doEvents() override
        {
            if (inside)
                std::exchange(inside, nullptr)();
        }
    } nested;
    PrintingScript running(registry, nested);
    ASSERT_TRUE(running.CreateEngine());
    running.PutProperty(32, Variant(false));
    nested.inside = [&] {
        state = running.GetMacroState();
        // A running macro makes GetMacroState answer -1 and CloseEngine refuse. stop() then lets
        // the endless loop end, so OpenScript returns.
        closed = running.CloseEngine();
        running.stop();
    };
    running.OpenScript(write("loop.bas", "Sub Main\nDo\nDoEvents\nLoop\nEnd Sub\n"));
    EXPECT_EQ(state, -1);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(running.hasEngine());
    // After the macro has ended, the state is 0 and the engine closes.
    EXPECT_EQ(running.GetMacroState(), 0);
    EXPECT_TRUE(running.CloseEngine());
    EXPECT_FALSE(running.hasEngine());
}

// A loop that never reaches DoEvents holds the GUI thread; the engine's statement hook looks for
// the stop key and the macro ends there.
TEST_F(ScriptHostTest, StopKeyEndsALoopWithoutDoEvents)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    script.PutProperty(32, Variant(false));
    // The fourth look answers true, so the loop is stopped and the line after it never prints.
    ui.stopKeyAfter = 3;
    EXPECT_TRUE(script.OpenScript(
        write("busy.bas", "Sub Main\nDo: x = x + 1: Loop\nDebug.Print \"after\"\nEnd Sub\n")));
    EXPECT_EQ(ui.stopKeyLooks, 4);
    EXPECT_EQ(script.GetMacroState(), 0);
    EXPECT_TRUE(script.prints.empty());
    // No DoEvents call was made, so the stop came through the statement hook alone.
    EXPECT_EQ(ui.doEventsCalls, 0);
}

// The frame behaviour while a macro is on the stack: close retried, end of session refused with
// the reason; once the macro ended both go through.
TEST_F(ScriptHostTest, FrameRefusesCloseAndSessionEndWhileAMacroRuns)
{
    struct Ui : RecordingUi
    {
        std::function<void()> inside;
        void doEvents() override
        {
            if (inside)
                std::exchange(inside, nullptr)();
        }
    } nested;
    PrintingScript running(registry, nested);
    ASSERT_TRUE(running.CreateEngine());
    running.PutProperty(32, Variant(false));
    // The frame works on the running script object and shares the nested UI, so its refusal box is
    // recorded in nested.boxes.
    CSaxBasicObjFrame frame(&running, nested);
    CSaxBasicObjFrame::CloseVerdict verdict = CSaxBasicObjFrame::CloseVerdict::Close;
    bool sessionMayEnd = true;
    nested.inside = [&] {
        // Both questions are asked while Main is still inside its loop. The close is put off with
        // RetryLater, and the session end is refused with one box.
        verdict = frame.OnClose();
        sessionMayEnd = frame.OnQueryEndSession(true);
        running.stop();
    };
    running.OpenScript(write("loop.bas", "Sub Main\nDo\nDoEvents\nLoop\nEnd Sub\n"));
    EXPECT_EQ(verdict, CSaxBasicObjFrame::CloseVerdict::RetryLater);
    EXPECT_FALSE(sessionMayEnd);
    EXPECT_EQ(nested.boxes, std::vector<std::string>{"Harlune Scripting: Macro still active.\n\n"
                                                     "End all macros before quitting Windows."});

    nested.boxes.clear();
    EXPECT_EQ(frame.OnClose(), CSaxBasicObjFrame::CloseVerdict::Close);
    EXPECT_TRUE(frame.OnQueryEndSession(true));
    // With false, the answer is false even though no macro runs, and no box is shown.
    EXPECT_FALSE(frame.OnQueryEndSession(false));
    EXPECT_TRUE(nested.boxes.empty());

    // Without an editor window nothing can have its focus.
    nested.editorFocused = true;
    EXPECT_TRUE(frame.translatesKeys());

    // A start not under the user's control shuts the engine down after the close.
    frame.afterClose(true);
    EXPECT_TRUE(running.hasEngine());
    frame.afterClose(false);
    EXPECT_FALSE(running.hasEngine());

    // A frame with no script object lets the window close and the session end, and translates
    // keys.
    CSaxBasicObjFrame bare(nullptr, nested);
    EXPECT_EQ(bare.OnClose(), CSaxBasicObjFrame::CloseVerdict::Close);
    EXPECT_TRUE(bare.OnQueryEndSession(true));
    EXPECT_TRUE(bare.translatesKeys());
}

// The auto-run step: a plain script through OpenScript, an enciphered one deciphered and marked
// as opened, so that neither runs twice.
TEST_F(ScriptHostTest, AutoRunOpensPlainAndEncipheredScriptsAndMarksThem)
{
    const std::string plain = "Sub Main\nDebug.Print \"auto\"\nEnd Sub\n";
    toolkit::crypt::MemoryFile memory;
    {
        toolkit::crypt::COXCryptFile out(toolkit::crypt::kScriptKeyBits);
        out.SetConversion(true);
        out.Attach(&memory, toolkit::crypt::kModeCreate | toolkit::crypt::kModeWrite);
        out.Write(plain.data(), static_cast<unsigned>(plain.size()));
        out.Close();
    }
    const std::vector<unsigned char> bytes = memory.bytes();
    const fs::path enciphered = dir / "auto.bin";
    std::ofstream(enciphered, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    struct Case
    {
        const char* name;
        std::string path;
        bool encrypted;
    };
    // Each case builds its own script object, so the scriptOpen check starts from false. The
    // enciphered file ends in .bin and is marked only through the flag.
    for (const Case& c : {Case{"plain", write("auto.bas", plain), false},
                          Case{"enciphered", enciphered.string(), true}}) {
        SCOPED_TRACE(c.name);
        PrintingScript script(registry, ui);
        ASSERT_TRUE(script.CreateEngine());
        script.PutProperty(32, Variant(false));
        EXPECT_FALSE(script.scriptOpen());
        script.OpenAutoRunScript(c.path, c.encrypted);
        EXPECT_TRUE(script.scriptOpen());
        EXPECT_EQ(script.encrypted(), c.encrypted);
        EXPECT_EQ(script.prints, std::vector<std::string>{"auto"});
    }
}

// A recording engine under the engine's class id: the set-up in its order and values, the
// frame's creation and close, and a close the engine refuses.
class RecordingEngineTest : public ScriptHostTest
{
protected:
    RecordingEngineTest()
    {
        // The factory records the engine it makes so that cases can inspect its calls. adopt takes
        // the new object's own reference, and the cases hold a second one in keep so that the
        // engine outlives its release by the script.
        registry.registerOutsideClass(BasicEngine::engineClsid(), [this] {
            auto made = DispatchPtr::adopt(new RecordingEngine);
            engine = static_cast<RecordingEngine*>(made.get());
            return made;
        });
    }
    RecordingEngine* engine = nullptr;
};

TEST_F(RecordingEngineTest, SetUpCreateAndCloseInOrder)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    ASSERT_NE(engine, nullptr);
    const DispatchPtr keep(engine);
    // The five set-up calls must come in exactly this order.
    ASSERT_EQ(engine->calls.size(), 5u);
    EXPECT_EQ(engine->calls[0], "call 24 {} <object>");
    EXPECT_EQ(engine->calls[1], "put -518 Harlune Scripting");
    EXPECT_EQ(engine->calls[2], "put 36 True");
    EXPECT_EQ(engine->calls[3].rfind("call 38 Function VerifyMenu(", 0), 0u) << engine->calls[3];
    EXPECT_EQ(engine->calls[4], "call 65 EventGenerator <object>");
    // The single connection is the script object's event sink.
    ASSERT_EQ(engine->connectionPoint().connections().size(), 1u);

    engine->calls.clear();
    script.OnFrameCreate();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"call 96", "put 94 False"}));

    // The engine refuses to close: engine and sink stay, events still arrive.
    engine->calls.clear();
    // When the engine answers false, OnFrameClose still makes its three calls but keeps the engine
    // and the sink.
    engine->closeAnswer = false;
    script.OnFrameClose();
    EXPECT_EQ(engine->calls,
              (std::vector<std::string>{"call 48 EventGenerator", "call 48 {}", "call 39"}));
    EXPECT_TRUE(script.hasEngine());
    EXPECT_EQ(engine->connectionPoint().connections().size(), 1u);
    engine->FireEvent(BasicEngine::EventDebugPrint, {Variant("still here")});
    EXPECT_EQ(script.prints, std::vector<std::string>{"still here"});

    // Once it agrees, the sink is disconnected and the engine released.
    engine->closeAnswer = true;
    // Once the engine agrees to close, the sink is disconnected. The later event reaches nobody,
    // so prints stays at one line.
    EXPECT_TRUE(script.CloseEngine());
    EXPECT_FALSE(script.hasEngine());
    EXPECT_TRUE(engine->connectionPoint().connections().empty());
    engine->FireEvent(BasicEngine::EventDebugPrint, {Variant("gone")});
    EXPECT_EQ(script.prints.size(), 1u);
}

// Each event of the engine's interface and what the sink writes back into its reference
// arguments ("old" where it writes nothing).
TEST_F(RecordingEngineTest, EachEventsAnswer)
{
    PrintingScript script(registry, ui);
    ASSERT_TRUE(script.CreateEngine());
    const DispatchPtr keep(engine);
    struct Case
    {
        const char* name;
        DISPID id;
        std::vector<Variant> plain;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"Change", 1, {}, {}},
        {"Help", 4, {Variant("topic")}, {"True"}},
        {"Begin", 6, {}, {}},
        {"StatusBar", 11, {Variant("text"), Variant(true)}, {}},
        {"CloseSheet", 16, {Variant(int16_t{2})}, {"1"}},
        {"GetMacroName", 17, {Variant("m"), Variant(true)}, {"1"}},
        {"ReadMacro", 18, {Variant("m")}, {"", "1"}},
        {"WriteMacro", 19, {Variant("m"), Variant("text")}, {"0"}},
        {"GetMacroCaption", 20, {}, {"old"}},
        {"MacroEnd", 22, {Variant("Main")}, {}},
        {"OverrideMenuCommand taken", 23, {Variant(int16_t{32762})}, {"True"}},
        {"OverrideMenuCommand left", 23, {Variant(int16_t{5})}, {"False"}},
        {"NewInstance", 24, {Variant("n")}, {"<none>"}},
        {"ParseProperties", 25, {Variant("a"), Variant("b")}, {"False"}},
        {"UpdateProperties", 26, {Variant("a")}, {"old"}},
        {"OverrideModalWindowOwner", 30, {}, {"42"}},
        {"EnterDesignMode", 32, {}, {"False"}},
        {"LeaveDesignMode", 33, {}, {"True"}},
        {"WindowHandle", 34, {}, {"42"}},
        {"CloseWindow", 35, {}, {"False"}},
        {"OpenSheet", 36, {Variant(int16_t{1})}, {}},
        {"DebugClear", 40, {}, {}},
        {"MapMacroName", 41, {}, {"old", "old"}},
        {"ErrorLog", 43, {Variant(int16_t{3})}, {}},
        {"OnBasicDialogIdle", 999, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every answer slot starts as "old" and is passed by reference after the plain arguments.
        // A slot that still reads "old" afterwards was left untouched by the sink.
        std::vector<Variant> answerSlots(c.answers.size(), Variant("old"));
        std::vector<Variant> args = c.plain;
        for (Variant& slot : answerSlots)
            args.push_back(Variant::byRef(&slot));
        engine->FireEvent(c.id, args);
        std::vector<std::string> answers;
        for (const Variant& slot : answerSlots)
            answers.push_back(RecordingEngine::describe(slot));
        EXPECT_EQ(answers, c.answers);
    }
    EXPECT_TRUE(ui.boxes.empty());

    // The events with a handler of the host.
    engine->FireEvent(BasicEngine::EventDebugPrint, {Variant("text")});
    engine->FireEvent(BasicEngine::EventDoEvents, {});
    engine->FireEvent(BasicEngine::EventMacroBegin, {Variant("Main")});
    EXPECT_EQ(script.prints, std::vector<std::string>{"text"});
    EXPECT_EQ(ui.doEventsCalls, 1);
    EXPECT_EQ(ui.focusCalls, 1);
    // Properties 11, 13 and 10 become the box's line, text and module: 7, "Type mismatch" and
    // "Module1".
    engine->properties[11] = Variant(int32_t{7});
    engine->properties[13] = Variant("Type mismatch");
    engine->properties[10] = Variant("Module1");
    engine->FireEvent(BasicEngine::EventErrorAlert, {});
    EXPECT_EQ(ui.boxes,
              std::vector<std::string>{"Harlune Scripting: An error has occurred in the script.\n"
                                       "Text: Type mismatch\nModule: Module1\nLine: 7\n"});

    // The driver's own answers, without the script object's overrides.
    CSaxBasicDriver driver(registry);
    ASSERT_TRUE(driver.CreateEngine());
    const DispatchPtr keepBare(engine);
    for (const auto& [id, expected] :
         std::vector<std::pair<DISPID, std::string>>{{35, "True"}, {34, "0"}, {30, "0"}}) {
        SCOPED_TRACE(id);
        Variant slot("old");
        engine->FireEvent(id, {Variant::byRef(&slot)});
        EXPECT_EQ(RecordingEngine::describe(slot), expected);
    }
}

} // namespace
