/*
 * Drives the BASIC engine only through its dispatch interface, by numeric DISPID, while a HostSink
 * attached to the engine's connection point records every event and answers those that ask the
 * host for something. The fixture creates the engine and advises the sink in SetUp, unadvises in
 * TearDown, and its load puts the mode, then the code, and fails on any error alert. Most tests
 * run Main with method 28 and the command id 6, then compare the recorded events and prints. The
 * sink's onDoEvents callback is where a test acts while the script waits in DoEvents: nesting
 * calls, stopping, pausing or releasing the engine.
 */
#include "platform/automation/AutomationObject.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/EventTarget.h"
#include "platform/basic/BasicEngine.h"
#include "platform/win/Messages.h"
#include "platform/win/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::automation;
using platform::basic::BasicEngine;

// One recorded event: its DISPID and copies of its arguments as they stood after the sink wrote
// its answers.
struct EventRecord
{
    DISPID dispid;
    std::vector<Variant> args;
};

// The host's event sink: records every event and answers through callbacks.
class HostSink : public AutomationObject
{
public:
    // Answers every event with S_OK. For the window handle and modal owner events with one
    // argument it writes 77, the value ModalAndEditorEvents expects back; for the menu command
    // override with two it writes takeOver's verdict on the id into the second argument.
    HRESULT Invoke(DISPID dispid, uint16_t, std::span<Variant> args, Variant*,
                   DispatchError*) override
    {
        // The arguments are kept as values: a by-reference one points into the engine's
        // stack, which is gone once the event has returned.
        const size_t recorded = events.size();
        // The code below indexes by recorded instead of holding a reference, since onDoEvents may
        // raise nested events that grow the vector and move its elements.
        events.push_back({dispid, {}});
        for (const Variant& a : args) {
            events[recorded].args.push_back(a.value());
        }
        if (dispid == BasicEngine::EventDoEvents && onDoEvents) {
            onDoEvents();
        }
        if (dispid == BasicEngine::EventDebugPrint && onPrint) {
            // The first argument is taken as the printed text, so a print event must carry at
            // least one argument.
            onPrint(args[0].toBstr().value);
        }
        if ((dispid == BasicEngine::EventWindowHandle ||
             dispid == BasicEngine::EventOverrideModalWindowOwner) &&
            args.size() == 1) {
            args[0].assign(Variant(int32_t{77}));
        }
        if (dispid == BasicEngine::EventOverrideMenuCommand && args.size() == 2) {
            const int16_t id = args[0].toI2().value;
            args[1].assign(Variant(takeOver(id)));
        }
        for (size_t i = 0; i < args.size(); ++i) {
            events[recorded].args[i] = args[i].value(); // with the answers written back
        }
        return S_OK;
    }
    // Texts of the print events in the order raised, read from the recorded copies rather than the
    // engine's arguments.
    std::vector<std::string> prints() const
    {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.dispid == BasicEngine::EventDebugPrint) {
                out.push_back(e.args[0].toBstr().value);
            }
        }
        return out;
    }
    // Counts events of one DISPID among all recorded since events was last cleared, which is why
    // tests clear it before the step they measure.
    int count(DISPID id) const
    {
        int n = 0;
        for (const auto& e : events) {
            n += e.dispid == id;
        }
        return n;
    }
    std::vector<EventRecord> events;
    // Called from Invoke while the script sits in DoEvents; tests set it to call back into the
    // engine at that moment and reset it to nullptr before anything that must not trigger it.
    std::function<void()> onDoEvents;
    std::function<void(const std::string&)> onPrint;
    // Takes nothing over unless a test replaces it, so commands run as usual.
    std::function<bool(int16_t)> takeOver = [](int16_t) { return false; };
};

class EngineTest : public ::testing::Test
{
protected:
    // An ASSERT failing here ends the test before its body, when the engine is no event target or
    // its connection point serves another interface.
    void SetUp() override
    {
        engine = BasicEngine::create();
        auto* target = dynamic_cast<CEventTarget*>(engine.get());
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->connectionPoint().GetConnectionInterface(),
                  BasicEngine::engineEventsIid());
        // The cookie is kept for the Unadvise in TearDown.
        ASSERT_EQ(target->connectionPoint().Advise(sink.get(), &cookie), S_OK);
    }
    void TearDown() override
    {
        // engine is null when a test has let go of it, as the last test does, and then there is
        // nothing to unadvise.
        if (engine) {
            dynamic_cast<CEventTarget*>(engine.get())->connectionPoint().Unadvise(cookie);
        }
    }

    // A failure is recorded with its DISPID, but the result, possibly empty, is still returned so
    // the test goes on.
    Variant invoke(DISPID id, uint16_t flags, std::vector<Variant> args = {})
    {
        Variant result;
        EXPECT_EQ(engine->Invoke(id, flags, args, &result, nullptr), S_OK) << "DISPID " << id;
        return result;
    }
    Variant method(DISPID id, std::vector<Variant> args = {})
    {
        return invoke(id, DISPATCH_METHOD, std::move(args));
    }
    void put(DISPID id, Variant v) { invoke(id, DISPATCH_PROPERTYPUT, {std::move(v)}); }
    Variant get(DISPID id) { return invoke(id, DISPATCH_PROPERTYGET); }

    void load(const std::string& code, bool eventMode)
    {
        put(32, eventMode);
        put(8, code);
        // The count covers every event since the sink was last cleared, so an alert left by an
        // earlier step also stops here; the message is the text get(13) reports, which
        // ErrorsReportLineTextAndModule shows to be the error text.
        ASSERT_EQ(sink->count(BasicEngine::EventErrorAlert), 0) << get(13).toBstr().value;
    }

    // An event source added to the engine as "EventGenerator".
    RefPtr<CEventGenerator> addEventGenerator()
    {
        auto generator = RefPtr<CEventGenerator>::adopt(new CEventGenerator);
        // Added under the name EventGenerator, the prefix of the script's handlers such as
        // EventGenerator_TimerTick; method 65 must answer True.
        EXPECT_TRUE(method(65, {"EventGenerator", DispatchPtr(generator)}) == Variant(true));
        return generator;
    }
    // The handler of the generator's timer, which prints the timer's id.
    static constexpr const char* kTickHandler = "Sub EventGenerator_TimerTick(id As Integer)\n"
                                                "  Debug.Print \"tick\"; id\n"
                                                "End Sub\n";

    DispatchPtr engine;
    // The fixture holds the sink too, so it outlives the engine's hold on it, which the last test
    // measures.
    RefPtr<HostSink> sink = RefPtr<HostSink>::adopt(new HostSink);
    uint32_t cookie = 0;
};

TEST_F(EngineTest, PropertiesByDispid)
{
    struct Case
    {
        DISPID id;
        Variant value;
        Variant expected;
    };
    const std::vector<Case> cases = {
        {9, true, true},
        {21, false, false},
        {22, true, true},
        {31, true, true},
        {32, false, false},
        {36, true, true},
        {66, 120, int16_t{120}},
        {81, true, true},
        {82, int16_t{8}, int16_t{8}},
        {90, 10, 10},
        {91, 20, 20},
        {92, 400, 400},
        {93, 500, 500},
        {94, true, true},
        {106, "/tmp", "/tmp"},
        {-501, 0xFFFFFF, 0xFFFFFF},
        {-513, 0, 0},
        {-514, false, false},
        {-518, "Harlune Scripting", "Harlune Scripting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case puts a value and reads it back; 66 takes the int 120 and answers the int16_t
        // 120, so each read is compared in the property's own type.
        put(c.id, c.value);
        EXPECT_TRUE(get(c.id) == c.expected) << get(c.id).toBstr().value;
    }
    // Read without a put: the values a new engine starts with.
    EXPECT_TRUE(get(-515) == Variant(int32_t{0}));
    EXPECT_TRUE(get(19) == Variant(false));
    EXPECT_TRUE(get(20) == Variant(false));
    Variant r;
    std::vector<Variant> bad = {"x"};
    // Text that does not convert for 66 is refused as a type mismatch, and an unknown DISPID is
    // not found.
    EXPECT_EQ(engine->Invoke(66, DISPATCH_PROPERTYPUT, bad, nullptr, nullptr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(engine->Invoke(12345, DISPATCH_PROPERTYGET, {}, &r, nullptr), DISP_E_MEMBERNOTFOUND);
    // 96 leaves the editor as it is, 100 shows it, a put of 94 shows or hides it.
    put(94, Variant(false));
    method(96);
    EXPECT_TRUE(get(94) == Variant(false));
    method(100);
    EXPECT_TRUE(get(94) == Variant(true));
    method(96);
    EXPECT_TRUE(get(94) == Variant(true));
    put(94, Variant(false));
    EXPECT_TRUE(get(94) == Variant(false));
}

TEST_F(EngineTest, ProceduralRunRaisesBeginPrintEnd)
{
    load("Sub Main\nDebug.Print \"hello\"; 1 + 1\nEnd Sub\n", false);
    EXPECT_TRUE(get(8) == Variant("Sub Main\nDebug.Print \"hello\"; 1 + 1\nEnd Sub\n"));
    // The run answers True; the events come as 23, 21, the one print, then 22, and method 43
    // answers 0 once the run has ended, where a later test sees -1 during a run.
    EXPECT_TRUE(method(28, {int16_t{6}}) == Variant(true));
    std::vector<DISPID> order;
    for (const auto& e : sink->events) {
        order.push_back(e.dispid);
    }
    EXPECT_EQ(order, (std::vector<DISPID>{23, 21, 2, 22}));
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"hello 2"}));
    EXPECT_TRUE(method(43) == Variant(int16_t{0}));
}

TEST_F(EngineTest, ModalAndEditorEvents)
{
    // MsgBox: the host names the owner, and the modal state frames the box (without a
    // box hook the box answers its default button).
    load("Sub Main\nDebug.Print MsgBox(\"Sure?\", vbOKCancel)\nEnd Sub\n", false);
    // Clears what loading raised so only the run's events are compared.
    sink->events.clear();
    method(28, {int16_t{6}});
    std::vector<std::pair<DISPID, std::string>> seen;
    for (const auto& e : sink->events) {
        seen.emplace_back(e.dispid, e.args.empty() ? "" : e.args[0].toBstr().value);
    }
    // Each pair is an event's DISPID and its first argument as text: 77 is the sink's own answer
    // to the owner request, and the box's default button prints as 1.
    const std::vector<std::pair<DISPID, std::string>> expected = {
        {23, "6"}, {21, "Main"}, {30, "77"}, {31, "True"}, {31, "False"}, {2, " 1"}, {22, "Main"}};
    EXPECT_EQ(seen, expected);

    // Showing the editor asks for its owner window; its dialogs and close box raise theirs.
    auto& basic = static_cast<BasicEngine&>(*engine);
    sink->events.clear();
    method(96);
    method(100);
    // The two editor calls together raise the owner request once, and the engine keeps the 77 the
    // sink gave it.
    EXPECT_EQ(sink->count(BasicEngine::EventWindowHandle), 1);
    EXPECT_EQ(basic.ownerWindow(), 77);
    basic.editorDialog(true);
    basic.editorDialog(false);
    // Opening and closing an editor dialog raise one event each.
    EXPECT_EQ(sink->count(BasicEngine::EventModalIdeDialog), 2);
    basic.requestEditorClose();
    EXPECT_EQ(sink->count(BasicEngine::EventCloseWindow), 1);
    EXPECT_TRUE(get(94) == Variant(true)) << "the host decides; this one leaves it shown";
}

TEST_F(EngineTest, InputBoxAsksThroughTheDialogHook)
{
    // The program's UI services answer the "InputBox" dialog; here a hook stands in for them.
    struct Asked
    {
        platform::win::InputBoxParam seen;
        std::optional<std::string> answer;
    } asked;
    // Captureless so that +hook yields a plain function pointer; the test's state reaches it only
    // through the context pointer, here &asked.
    const auto hook = [](void* context, const char*, void* param) -> intptr_t {
        auto& a = *static_cast<Asked*>(context);
        auto& box = *static_cast<platform::win::InputBoxParam*>(param);
        a.seen = box;
        if (!a.answer) {
            // No answer stands for cancelling: the box keeps its text and InputBox returns an
            // empty string, printed as [].
            return PWIN_IDCANCEL;
        }
        box.text = *a.answer;
        return PWIN_IDOK;
    };
    struct Case
    {
        const char* name;
        bool hooked;
        std::optional<std::string> answer;
        const char* code;
        const char* printed;
        const char* title;
        const char* offered;
    };
    // Without a title the hook sees Module1; the cancelled case passes an empty title, the default
    // and two more positional arguments. Without a hook nothing is asked and the result is empty,
    // yet the modal events still come as a pair.
    const Case cases[] = {
        {"answered", true, "42", "InputBox(\"Count?\", \"Setup\", \"7\")", "[42]", "Setup", "7"},
        {"default accepted", true, "7", "InputBox(Prompt:=\"Count?\", Default:=\"7\")", "[7]",
         "Module1", "7"},
        {"cancelled", true, std::nullopt, "InputBox(\"Count?\", , \"7\", 100, 200)", "[]",
         "Module1", "7"},
        {"no hook", false, "unused", "InputBox(\"Count?\")", "[]", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets what the hook saw so one case's values never carry into the next.
        asked = Asked{{}, c.answer};
        pwin_SetDialogHook(platform::win::kInputBoxDialog, c.hooked ? +hook : nullptr, &asked);
        load(std::string("Sub Main\nDebug.Print \"[\" & ") + c.code + " & \"]\"\nEnd Sub\n", false);
        sink->events.clear();
        method(28, {int16_t{6}});
        // Removed right after the run so later cases and tests never reach this case's context.
        pwin_SetDialogHook(platform::win::kInputBoxDialog, nullptr, nullptr);
        EXPECT_EQ(sink->prints(), std::vector<std::string>{c.printed});
        // The question is framed by the modal state, as a box is.
        EXPECT_EQ(sink->count(BasicEngine::EventModalDialog), 2);
        if (c.hooked) {
            EXPECT_EQ(asked.seen.prompt, "Count?");
            EXPECT_EQ(asked.seen.title, c.title);
            EXPECT_EQ(asked.seen.text, c.offered);
        }
    }
}

TEST_F(EngineTest, HostTakesOverCommands)
{
    load("Sub Main\nDebug.Print 1\nEnd Sub\n", false);
    sink->takeOver = [](int16_t id) { return id == 6; };
    // The run still answers True, but the sink's takeover of id 6 keeps the script from running.
    EXPECT_TRUE(method(28, {int16_t{6}}) == Variant(true));
    EXPECT_TRUE(sink->prints().empty()) << "the host took the run command over";
    EXPECT_EQ(sink->count(BasicEngine::EventOverrideMenuCommand), 1);
}

TEST_F(EngineTest, ErrorsReportLineTextAndModule)
{
    struct Case
    {
        const char* name;
        const char* code;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {"syntax error", "Sub Main\nDebug.Print 1\nIf Then\nEnd Sub\n", 3, "Expected: expression"},
        {"run-time error", "Sub Main\nDim a(2)\na(5) = 1\nEnd Sub\n", 3, "Subscript out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->events.clear();
        // The code is put directly instead of through load, whose assertion forbids any alert; one
        // alert is expected across put and run, whichever raises it.
        put(32, false);
        put(8, c.code);
        method(28, {int16_t{6}});
        EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 1);
        // 11, 13 and 10 give the error's line, text and module; the module is Module1 for code put
        // without a file.
        EXPECT_TRUE(get(11) == Variant(int32_t{c.line}));
        EXPECT_TRUE(get(13) == Variant(c.text)) << get(13).toBstr().value;
        EXPECT_TRUE(get(10) == Variant("Module1"));
        EXPECT_TRUE(sink->prints().empty());
    }
}

TEST_F(EngineTest, VerifyMenuAnswersWhileMainWaitsInDoEvents)
{
    load("Dim done As Boolean\n"
         "Function VerifyMenu(id As Long) As Long\n"
         "  If id = 49 Then VerifyMenu = 0 Else VerifyMenu = 1\n"
         "  done = True\n"
         "End Function\n"
         "Sub Main\n"
         "  Do\n"
         "    DoEvents\n"
         "  Loop Until done\n"
         "  Debug.Print \"finished\"\n"
         "End Sub\n",
         false);
    // Method 38 takes a declaration text and answers an object for that function; the
    // declaration's parameter type here differs from the script's Long and the calls still work.
    const DispatchPtr function =
        method(38, {"Function VerifyMenu(id as MENUVERIFY) as Long"}).toDispatch().value;
    ASSERT_TRUE(function);
    std::vector<Variant> answers;
    // Acts in the first DoEvents only: answers is filled there, and the guard keeps later rounds
    // from calling again.
    sink->onDoEvents = [&] {
        if (!answers.empty()) {
            return;
        }
        EXPECT_TRUE(method(43) == Variant(int16_t{-1})) << "a macro runs";
        Variant defined;
        // DISPID 0 of the function object tells whether the script defines it; DISPID 2 calls it.
        ASSERT_EQ(function->Invoke(0, DISPATCH_PROPERTYGET, {}, &defined, nullptr), S_OK);
        EXPECT_TRUE(defined == Variant(true));
        // The script's If answers 0 for 49 and 1 for 4096; each call also sets done, which alone
        // ends Main's loop, so without these calls the run would not return.
        for (int32_t id : {49, 4096}) {
            std::vector<Variant> args = {Variant(id)};
            Variant r;
            ASSERT_EQ(function->Invoke(2, DISPATCH_METHOD, args, &r, nullptr), S_OK);
            answers.push_back(r);
        }
    };
    method(28, {int16_t{6}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0] == Variant(int32_t{0}));
    EXPECT_TRUE(answers[1] == Variant(int32_t{1}));
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"finished"}));

    // A function the script does not define.
    const DispatchPtr missing = method(38, {"Function Other() As Long"}).toDispatch().value;
    Variant defined;
    ASSERT_EQ(missing->Invoke(0, DISPATCH_PROPERTYGET, {}, &defined, nullptr), S_OK);
    EXPECT_TRUE(defined == Variant(false));
}

TEST_F(EngineTest, StopWhileLoopingInDoEvents)
{
    load("Sub Main\nDo\nDoEvents\nLoop\nEnd Sub\n", false);
    int rounds = 0;
    sink->onDoEvents = [&] {
        // The third round puts False into 20 and the loop ends before a fourth DoEvents, so rounds
        // stays 3 and MacroEnd is raised once.
        if (++rounds == 3) {
            put(20, false);
        }
    };
    method(28, {int16_t{6}});
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(sink->count(BasicEngine::EventMacroEnd), 1);
    EXPECT_TRUE(method(43) == Variant(int16_t{0}));
}

TEST_F(EngineTest, RunawayLoopStopsOnTheStopFlag)
{
    // x goes back to 0 past 2,000,000,000, below the Long limit of 2,147,483,647, so the loop
    // never overflows and only the stop can end it.
    load("Sub Main\nDim x As Long\nDo\nx = x + 1\nIf x > 2000000000 Then x = 0\nLoop\nEnd Sub\n",
         false);
    auto& in = static_cast<BasicEngine&>(*engine).interpreter();
    // The loop never calls DoEvents, so the stop comes from another thread: it waits for 10000
    // statements or 30 seconds, then calls requestStop; the jthread joins when the test body ends.
    std::jthread stopper([&in] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (in.statementsExecuted() < 10000 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        in.requestStop();
    });
    method(28, {int16_t{6}});
    EXPECT_GE(in.statementsExecuted(), 10000u);
    // A stop is not an error: no alert, and one MacroEnd.
    EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 0);
    EXPECT_EQ(sink->count(BasicEngine::EventMacroEnd), 1);
}

TEST_F(EngineTest, EventHandlersOfAddedObjects)
{
    auto generator = addEventGenerator();
    load(std::string(kTickHandler) +
             "Sub EventGenerator_NewSpectraReady(name As String, channels As Integer)\n"
             "  Debug.Print name; channels; TypeName(EventGenerator)\n"
             "End Sub\n",
         true);
    // Not armed yet: nothing runs.
    generator->FireEvent(CEventGenerator::TimerTick, {5});
    EXPECT_TRUE(sink->prints().empty());
    method(28, {int16_t{6}});
    // Once the run has armed the handlers, ticks and spectra reach them; the generator's MacroEnd
    // has no handler and prints nothing.
    generator->FireEvent(CEventGenerator::TimerTick, {5});
    generator->FireEvent(CEventGenerator::NewSpectraReady, {"Spectrum1", 3});
    generator->FireEvent(CEventGenerator::MacroEnd, {});
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"tick 5", "Spectrum1 3 Object"}));
    // Method 48 removes the object by name, answering True, and False when asked again for a name
    // no longer there.
    EXPECT_TRUE(method(48, {"EventGenerator"}) == Variant(true));
    generator->FireEvent(CEventGenerator::TimerTick, {6});
    EXPECT_EQ(sink->prints().size(), 2u) << "a removed object's events reach no handler";
    EXPECT_TRUE(method(48, {"EventGenerator"}) == Variant(false));
}

// Dispatches the messages waiting in this thread's queue, as the program's loop does.
void dispatchWaitingMessages()
{
    platform::win::MSG msg{};
    while (platform::win::PeekMessage(&msg, 0, 0, 0, platform::win::PM_REMOVE)) {
        platform::win::DispatchMessage(&msg);
    }
}

// A handler that lets the loop run (DoEvents here, a MsgBox in the program) is not entered
// again by its own event meanwhile. The replay of its own window's scan is dropped, as the
// host's rule says; another window's event is kept, the latest of each window, and so is a
// timer's tick, the latest of each timer, and each reaches the handler from the loop once the
// handler has returned. Other handlers answer theirs meanwhile, and a fresh event of a subject
// answers in place of the one kept for it. A closed window's kept event is dropped.
TEST_F(EngineTest, AnEventIsNotDeliveredIntoItsOwnRunningHandler)
{
    auto generator = addEventGenerator();
    auto& basic = dynamic_cast<BasicEngine&>(*engine);
    // NewSpectraReady is set up with no key names and true, TimerTick with the key timerid and
    // false; the cases below show what follows: a window's own replay dropped, the latest kept for
    // each other window, and ticks kept per timer, the running timer's own included.
    basic.setEventKeeping({{"NewSpectraReady", {}, true}, {"TimerTick", {"timerid"}, false}});
    load("Sub EventGenerator_TimerTick(id As Integer)\n"
         "  Debug.Print \"tick\"; id\n"
         "  If id = 1 Then DoEvents\n"
         "End Sub\n"
         "Sub EventGenerator_NewSpectraReady(name As String, channels As Integer)\n"
         "  Debug.Print \"begin \"; name; channels\n"
         "  DoEvents\n"
         "  Debug.Print \"end \"; name\n"
         "End Sub\n",
         true);
    method(28, {int16_t{6}});
    struct Case
    {
        const char* name;
        std::function<void()> whileHandlerWaits;
        // Once the handler has returned, before the loop runs.
        std::function<void()> afterReturn;
        std::vector<std::string> beforeLoop;
        std::vector<std::string> fromLoop;
    };
    // Fires NewSpectraReady with a window name and a channel count; the handler prints both around
    // its DoEvents.
    const auto ready = [&](const char* window, int16_t channels) {
        generator->FireEvent(CEventGenerator::NewSpectraReady, {window, channels});
    };
    const std::vector<Case> cases = {
        {"its own window's replay is dropped, another handler answers",
         [&] {
             ready("Spectrum1", 2);
             generator->FireEvent(CEventGenerator::TimerTick, {7});
         },
         nullptr,
         {"begin Spectrum1 1", "tick 7", "end Spectrum1"},
         {}},
        {"the latest event of each other window, in the order the windows came",
         [&] {
             ready("Spectrum2", 1);
             ready("Spectrum3", 5);
             ready("Spectrum2", 2);
             ready("Spectrum1", 3);
         },
         nullptr,
         {"begin Spectrum1 1", "end Spectrum1"},
         {"begin Spectrum2 2", "end Spectrum2", "begin Spectrum3 5", "end Spectrum3"}},
        {"a fresh event of a window takes the place of the one kept",
         [&] { ready("Spectrum2", 1); },
         [&] { ready("Spectrum2", 4); },
         {"begin Spectrum1 1", "end Spectrum1", "begin Spectrum2 4", "end Spectrum2"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->events.clear();
        int rounds = 0;
        // Only the first DoEvents, inside the Spectrum1 handler, runs whileHandlerWaits; the
        // DoEvents of handlers run from the loop meet a cleared callback.
        sink->onDoEvents = [&] {
            if (rounds++ == 0)
                c.whileHandlerWaits();
        };
        // The handler prints begin Spectrum1 1 and waits in DoEvents, where the case fires its
        // events.
        ready("Spectrum1", 1);
        if (c.afterReturn)
            c.afterReturn();
        // The handler has returned here; beforeLoop is what printed in place, fromLoop what the
        // drained queue adds. In the third case Spectrum2 with 4, fired after the return, is
        // answered at once and the kept Spectrum2 with 1 never runs.
        EXPECT_EQ(sink->prints(), c.beforeLoop);
        sink->onDoEvents = nullptr;
        dispatchWaitingMessages();
        std::vector<std::string> all = c.beforeLoop;
        all.insert(all.end(), c.fromLoop.begin(), c.fromLoop.end());
        EXPECT_EQ(sink->prints(), all);
    }
    // A timer's tick while the handler waits is kept, the latest of each timer, and answered
    // afterwards: a timer runs out once, so no tick of it would come again.
    sink->events.clear();
    sink->onDoEvents = [&] {
        generator->FireEvent(CEventGenerator::TimerTick, {2});
        generator->FireEvent(CEventGenerator::TimerTick, {1});
        generator->FireEvent(CEventGenerator::TimerTick, {2});
    };
    // Trace: tick 1 prints and waits; inside, 2, 1 and 2 again are fired and kept, the second 2
    // taking the first one's place, so the loop later prints tick 2 then tick 1. The callback is
    // cleared before the drain so tick 1 from the loop fires nothing more.
    generator->FireEvent(CEventGenerator::TimerTick, {1});
    sink->onDoEvents = nullptr;
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"tick 1"}));
    dispatchWaitingMessages();
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"tick 1", "tick 2", "tick 1"}));
    // A window that closes takes its kept events along.
    sink->events.clear();
    sink->onDoEvents = [&] {
        ready("Spectrum2", 1);
        ready("Spectrum3", 1);
        // Closing Spectrum2 drops its kept event while Spectrum3's stays and runs from the loop.
        basic.windowClosed("Spectrum2");
    };
    ready("Spectrum1", 1);
    sink->onDoEvents = nullptr;
    dispatchWaitingMessages();
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"begin Spectrum1 1", "end Spectrum1",
                                                        "begin Spectrum3 1", "end Spectrum3"}));
    // A kept event goes with the script's stop.
    sink->events.clear();
    sink->onDoEvents = [&] {
        ready("Spectrum2", 1);
        // The stop ends the Spectrum1 handler before its end line and discards the kept Spectrum2
        // event, with no alert.
        put(20, false);
    };
    ready("Spectrum1", 1);
    sink->onDoEvents = nullptr;
    dispatchWaitingMessages();
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"begin Spectrum1 1"}));
    EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 0);
}

TEST_F(EngineTest, EngineObjectsHoldNoApplicationLock)
{
    // Taken before a second engine and a function object are made; neither may change the count.
    const int locks = applicationLockCount();
    auto other = BasicEngine::create();
    load("Sub Main\nEnd Sub\n", false);
    const DispatchPtr function =
        method(38, {"Function VerifyMenu(id As Long) As Long"}).toDispatch().value;
    EXPECT_TRUE(function);
    EXPECT_EQ(applicationLockCount(), locks);
}

TEST_F(EngineTest, CloseEngineRefusesWhileAMacroRuns)
{
    load("Sub Main\nDoEvents\nEnd Sub\n", false);
    Variant answer;
    // Asked during the run, method 39 answers False and the run goes on; once the run has ended it
    // answers True.
    sink->onDoEvents = [&] { answer = method(39); };
    method(28, {int16_t{6}});
    EXPECT_TRUE(answer == Variant(false));
    EXPECT_TRUE(method(39) == Variant(true));
}

TEST_F(EngineTest, FileNameOpensTheScriptAndAddModuleLoadsAClass)
{
    const std::string dir = std::getenv("HARLUNE_TEST_DIR") ? std::getenv("HARLUNE_TEST_DIR") : ".";
    const std::string script = dir + "/Sample.bas";
    const std::string cls = dir + "/Counter.cls";
    // The script is written with CRLF line ends and the class with LF, so both forms are loaded.
    std::ofstream(script)
        << "Sub Main\r\nDim c As New Counter\r\nc.Add 2\r\nc.Add 3\r\n"
           "Debug.Print c.Total; c.Name\r\nc.Name = \"x\"\r\nDebug.Print c.Name\r\n"
           "c.Total = 4\r\nSet c = Nothing\r\nDebug.Print \"after\"\r\nEnd Sub\r\n";
    std::ofstream(cls) << "Attribute VB_Name = \"Counter\"\nPrivate m_total As Long\n"
                          "Public Name As String\n"
                          "Private Sub Class_Initialize()\nName = \"counter\"\nEnd Sub\n"
                          "Public Sub Add(n As Long)\nm_total = m_total + n\nEnd Sub\n"
                          "Public Property Get Total() As Long\nTotal = m_total\nEnd Property\n"
                          "Public Property Let Total(v As Long)\nm_total = v * 10\nEnd Property\n"
                          "Private Sub Class_Terminate()\nDebug.Print \"gone\"; m_total\nEnd Sub\n";
    // Method 40 loads the class module from its file and answers True.
    EXPECT_TRUE(method(40, {cls}) == Variant(true));
    put(32, false);
    put(16, script);
    EXPECT_TRUE(get(16) == Variant(script));
    method(28, {int16_t{6}});
    EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 0) << get(13).toBstr().value;
    // Trace: Class_Initialize sets Name to counter; Add 2 and Add 3 make Total 5; the Let stores 4
    // * 10, so Set c = Nothing runs Class_Terminate with gone 40 before after.
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{" 5 counter", "x", "gone 40", "after"}));
    EXPECT_TRUE(get(10) == Variant(std::string())) << "no error";

    // A missing script empties the code, and a missing class file answers False.
    put(16, dir + "/missing.bas");
    EXPECT_TRUE(get(8) == Variant(std::string()));
    EXPECT_TRUE(method(40, {dir + "/missing.cls"}) == Variant(false));
}

// Code the host puts (a deciphered script) belongs to no file, so that saving it never writes it
// over the file opened before.
TEST_F(EngineTest, CodePutByTheHostBelongsToNoFile)
{
    const std::string dir = std::getenv("HARLUNE_TEST_DIR") ? std::getenv("HARLUNE_TEST_DIR") : ".";
    const std::string script = dir + "/Opened.bas";
    std::ofstream(script) << "Sub Main\nEnd Sub\n";
    put(16, script);
    ASSERT_TRUE(get(16) == Variant(script));
    // Putting code clears the file name read back through 16.
    put(8, "Sub Main\nDebug.Print \"deciphered\"\nEnd Sub\n");
    EXPECT_TRUE(get(16) == Variant(std::string()));
    EXPECT_TRUE(get(8) == Variant("Sub Main\nDebug.Print \"deciphered\"\nEnd Sub\n"));
}

TEST_F(EngineTest, CodeIsNotReplacedUnderARunningMacro)
{
    const std::string dir = std::getenv("HARLUNE_TEST_DIR") ? std::getenv("HARLUNE_TEST_DIR") : ".";
    const std::string cls = dir + "/Waiter.cls";
    const std::string other = dir + "/Other.bas";
    std::ofstream(cls) << "Attribute VB_Name = \"Waiter\"\nPublic Name As String\n"
                          "Public Sub Wait()\nDim s As String\ns = \"waited\"\nDoEvents\n"
                          "Debug.Print s; Len(Name)\nEnd Sub\n";
    std::ofstream(other) << "Sub Main\nDebug.Print \"other\"\nEnd Sub\n";
    const std::string script = "Sub Main\nDim w As New Waiter\nDim t As String\nt = \"before\"\n"
                               "w.Wait\nDebug.Print t\nEnd Sub\n";
    struct Case
    {
        const char* name;
        std::function<HRESULT(DispatchPtr&)> change; // made while the macro waits
        bool paused;
    };
    // Builds a change that puts a value and requires the refusal to carry kBusyText as its
    // description.
    const auto putOf = [](DISPID id, std::string value) {
        return [id, value](DispatchPtr& e) {
            std::vector<Variant> args = {Variant(value)};
            DispatchError error;
            const HRESULT hr = e->Invoke(id, DISPATCH_PROPERTYPUT, args, nullptr, &error);
            EXPECT_EQ(error.description, BasicEngine::kBusyText);
            return hr;
        };
    };
    const Case cases[] = {
        {"code put", putOf(8, "Sub Main\nEnd Sub\n"), false},
        {"file name put", putOf(16, other), false},
        {"class module added again",
         [&cls](DispatchPtr& e) {
             std::vector<Variant> args = {Variant(cls)};
             Variant r;
             return e->Invoke(40, DISPATCH_METHOD, args, &r, nullptr);
         },
         false},
        {"code put while paused", putOf(8, "Sub Main\nEnd Sub\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->events.clear();
        // Between runs adding the same class again is accepted.
        EXPECT_TRUE(method(40, {cls}) == Variant(true));
        load(script, false);
        auto& basic = static_cast<BasicEngine&>(*engine);
        HRESULT answer = S_OK;
        int rounds = 0;
        sink->onDoEvents = [&] {
            ++rounds;
            // In the paused case the first round pauses and the change comes in round 2, which the
            // script's single DoEvents can only give if the paused engine raises DoEvents again.
            if (c.paused && rounds == 1) {
                basic.pauseScript(true);
                return;
            }
            if (rounds == (c.paused ? 2 : 1)) {
                answer = c.change(engine);
                // setCode is refused at that moment as well.
                EXPECT_FALSE(basic.setCode("Sub Main\nEnd Sub\n"));
                basic.pauseScript(false);
            }
        };
        method(28, {int16_t{6}});
        sink->onDoEvents = nullptr;
        EXPECT_EQ(answer, DISP_E_EXCEPTION);
        EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 0) << get(13).toBstr().value;
        // waited 0 and before show that the class's local, its empty Name and Main's local all
        // survived the refused change; the code read back is still the one load put.
        EXPECT_EQ(sink->prints(), (std::vector<std::string>{"waited 0", "before"}));
        EXPECT_TRUE(get(8) == Variant(script));
        // Once the macro ended the code may change.
        put(8, "Sub Main\nEnd Sub\n");
        EXPECT_TRUE(get(8) == Variant(std::string("Sub Main\nEnd Sub\n")));
    }
}

TEST_F(EngineTest, FailingFunctionCallAnswersAFailure)
{
    load("Function VerifyMenu(id As Long) As Long\n"
         "  If id = 5 Then Err.Raise 5\n"
         "  VerifyMenu = 1\n"
         "End Function\n",
         true);
    // The run arms the script, so its function can be called afterwards.
    method(28, {int16_t{6}});
    const DispatchPtr function =
        method(38, {"Function VerifyMenu(id As Long) As Long"}).toDispatch().value;
    ASSERT_TRUE(function);
    struct Case
    {
        const char* name;
        std::vector<Variant> args;
        HRESULT hr;
        Variant result;
        int32_t number; // the error's number the caller gets
    };
    // Each failing case answers DISP_E_EXCEPTION and an empty result, with the error number named
    // by its case: a wrong count, a wrong type, or one the script raises.
    const Case cases[] = {
        {"good call", {Variant(int32_t{7})}, S_OK, Variant(int32_t{1}), 0},
        {"two arguments",
         {Variant(int32_t{1}), Variant(int32_t{2})},
         DISP_E_EXCEPTION,
         Variant(),
         450},
        {"text for a Long", {Variant("x")}, DISP_E_EXCEPTION, Variant(), 13},
        {"run-time error inside", {Variant(int32_t{5})}, DISP_E_EXCEPTION, Variant(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int alerts = sink->count(BasicEngine::EventErrorAlert);
        std::vector<Variant> args = c.args;
        Variant result;
        DispatchError error;
        EXPECT_EQ(function->Invoke(2, DISPATCH_METHOD, args, &result, &error), c.hr);
        EXPECT_TRUE(result == c.result);
        // Each failed call raises one error alert and fills the description; a good call raises
        // none and leaves it empty.
        EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), alerts + (c.hr == S_OK ? 0 : 1));
        EXPECT_EQ(error.description.empty(), c.hr == S_OK);
        EXPECT_EQ(error.number, c.number);
    }
}

TEST_F(EngineTest, StopRequestEndsALoopWithoutDoEvents)
{
    auto& basic = static_cast<BasicEngine&>(*engine);
    auto& in = basic.interpreter();
    load("Sub Main\nDebug.Print \"looping\"\nDo: Loop\nEnd Sub\n"
         "Sub Other\nDebug.Print \"next\"\nEnd Sub\n",
         false);

    // From a second thread, once the script has said it is inside the loop.
    std::atomic<bool> inside{false};
    // Runs on the engine's thread at each print; the atomic flag carries the news to the stopper
    // thread.
    sink->onPrint = [&](const std::string& text) { inside = text == "looping"; };
    {
        // The jthread lives in this block so it is joined before the hook part begins.
        std::jthread stopper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!inside && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            basic.requestStop();
        });
        EXPECT_EQ(in.call("Main", {}), platform::basic::RunStatus::Stopped);
    }
    EXPECT_TRUE(inside);

    // From the host's hook, called every so many statements on this thread.
    int hooks = 0;
    const uint64_t before = in.statementsExecuted();
    // With 1000 the hook runs every 1000 statements on this thread; its third call stops the run,
    // and the checks below allow fewer than 10 statements after the 3000.
    basic.setStatementHook(
        [&] {
            if (++hooks == 3) {
                basic.requestStop();
            }
        },
        1000);
    EXPECT_EQ(in.call("Main", {}), platform::basic::RunStatus::Stopped);
    EXPECT_EQ(hooks, 3);
    EXPECT_GE(in.statementsExecuted() - before, 3000u);
    EXPECT_LT(in.statementsExecuted() - before, 3010u);

    // The engine runs the next script normally.
    EXPECT_EQ(in.call("Other", {}), platform::basic::RunStatus::Completed);
    EXPECT_EQ(sink->prints(), (std::vector<std::string>{"looping", "looping", "next"}));
    EXPECT_EQ(sink->count(BasicEngine::EventErrorAlert), 0);
}

// A run waits in DoEvents at the bottom of deep recursion (the script's stack, a call out of it
// on the thread's). There the host runs a function of the script, which fails, asks for the stop
// and lets go of the engine: the run ends at the stop with one MacroEnd, nothing after DoEvents
// runs, and the engine, kept while the run unwinds, goes once it has.
TEST_F(EngineTest, StopAndReleaseWhileSuspendedDeepInAScript)
{
    load("Function Fails(id As Long) As Long\n"
         "  Fails = 1 / 0\n"
         "End Function\n"
         "Function Deep(n As Long) As Long\n"
         "  If n = 0 Then\n"
         "    DoEvents\n"
         "    Debug.Print \"after the stop\"\n"
         "  Else\n"
         "    Deep = Deep(n - 1) + 1\n"
         "  End If\n"
         "End Function\n"
         "Sub Main\n"
         "  x = Deep(3000)\n"
         "  Debug.Print \"after the stop\"\n"
         "End Sub\n",
         false);
    DispatchPtr function = method(38, {"Function Fails(id As Long) As Long"}).toDispatch().value;
    ASSERT_TRUE(function);
    // AddRef followed by Release answers the sink's count as it stands, without changing it.
    const auto sinkReferences = [this] {
        sink->AddRef();
        return sink->Release();
    };
    const uint32_t withEngine = sinkReferences();
    HRESULT nested = S_OK;
    int rounds = 0;
    // First DoEvents only: at depth 3000 the host calls Fails, whose 1 / 0 fails, then stops the
    // run and drops both of its references while the run is still on the stack.
    sink->onDoEvents = [&] {
        if (++rounds > 1) {
            return;
        }
        std::vector<Variant> args = {Variant(int32_t{1})};
        Variant result;
        nested = function->Invoke(2, DISPATCH_METHOD, args, &result, nullptr);
        put(20, false);
        function = nullptr;
        engine = nullptr;
    };
    // Only the engine's own hold on itself keeps it through the run.
    IDispatch* const running = engine.get();
    std::vector<Variant> args = {Variant(int16_t{6})};
    Variant ran;
    // Invoked through the raw pointer, since engine is null by the time this call returns.
    EXPECT_EQ(running->Invoke(28, DISPATCH_METHOD, args, &ran, nullptr), S_OK);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(nested, DISP_E_EXCEPTION);
    // No print: neither the line after DoEvents nor Main's line after Deep runs once the stop is
    // asked.
    EXPECT_TRUE(sink->prints().empty());
    EXPECT_EQ(sink->count(BasicEngine::EventMacroBegin), 1);
    EXPECT_EQ(sink->count(BasicEngine::EventMacroEnd), 1);
    // The engine is gone: it no longer holds the sink.
    EXPECT_EQ(sinkReferences(), withEngine - 1);
}

} // namespace
