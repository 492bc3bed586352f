#include "platform/win/Log.h"
#include "platform/win/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace platform::win;

namespace {

// One recorded call of a box callback, with text and caption copied out.
struct BoxCall
{
    std::string text;
    std::string caption;
    PWIN_UINT type;
};

// `shown` gathers calls to the show callback, `later` calls to the show-later callback; `answer`
// is what the show callback returns.
struct Recorder
{
    std::vector<BoxCall> shown;
    std::vector<BoxCall> later;
    int answer = IDOK;
};

int recordShow(void* context, PWIN_HWND, const char* text, const char* caption, PWIN_UINT type)
{
    auto* recorder = static_cast<Recorder*>(context);
    recorder->shown.push_back({text, caption, type});
    return recorder->answer;
}

// The show-later callback returns nothing: the box's caller gets its answer without waiting.
void recordLater(void* context, PWIN_HWND, const char* text, const char* caption, PWIN_UINT type)
{
    static_cast<Recorder*>(context)->later.push_back({text, caption, type});
}

class HooksTest : public ::testing::Test
{
protected:
    // Runs after failed assertions too; resetLogLevel undoes any setLogLevel made by the test.
    void TearDown() override
    {
        pwin_SetMessageBoxHook(nullptr);
        pwin_SetDebugOutputHook(nullptr, nullptr);
        pwin_SetMessageBeepHook(nullptr, nullptr);
        unsetenv("VYKDRV_DEBUG");
        resetLogLevel();
    }
};

struct DefaultCase
{
    const char* name;
    PWIN_UINT type;
    int answer;
};

TEST_F(HooksTest, UnhookedBoxGoesToStderrAndAnswersItsDefaultButton)
{
    // The default is the button named by MB_DEFBUTTONn, the first when none is given; a default
    // past the last button falls back to the first, so yes-no with DEFBUTTON3 answers IDYES. Icon
    // and modality flags do not change the answer.
    const DefaultCase cases[] = {
        {"ok", MB_OK, IDOK},
        {"ok with icon and task-modal", MB_OK | MB_ICONERROR | MB_TASKMODAL, IDOK},
        {"ok-cancel", MB_OKCANCEL, IDOK},
        {"ok-cancel, second default", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"yes-no", MB_YESNO | MB_ICONQUESTION, IDYES},
        {"yes-no, second default", MB_YESNO | MB_DEFBUTTON2, IDNO},
        {"yes-no-cancel", MB_YESNOCANCEL, IDYES},
        {"yes-no-cancel, third default", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"yes-no, third default does not exist", MB_YESNO | MB_DEFBUTTON3, IDYES},
        {"retry-cancel", MB_RETRYCANCEL, IDRETRY},
        {"abort-retry-ignore, second default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(0, "Some text", "Some caption", c.type), c.answer);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Some caption"), std::string::npos) << err;
        EXPECT_NE(err.find("Some text"), std::string::npos) << err;
    }
}

TEST_F(HooksTest, NullTextAndCaptionAreEmpty)
{
    ::testing::internal::CaptureStderr();
    // Null text and caption must still give a box; what it writes is discarded.
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_OK), IDOK);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(HooksTest, HookOnItsOwnThreadIsAskedAndItsAnswerReturned)
{
    Recorder recorder;
    recorder.answer = IDNO;
    const PWIN_MESSAGEBOX_HOOK hook{recordShow, recordLater, &recorder};
    pwin_SetMessageBoxHook(&hook);
    EXPECT_EQ(MessageBox(0, "Continue?", "VYKDrv Device Driver Warning!",
                         MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL),
              IDNO);
    // Asked exactly once, and the show-later callback is not used on the hook's own thread.
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].text, "Continue?");
    EXPECT_EQ(recorder.shown[0].caption, "VYKDrv Device Driver Warning!");
    EXPECT_EQ(recorder.shown[0].type, MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL);
    EXPECT_TRUE(recorder.later.empty());
}

TEST_F(HooksTest, AnswerThatIsNotAButtonOfTheBoxBecomesTheDefault)
{
    Recorder recorder;
    recorder.answer = IDYES;
    const PWIN_MESSAGEBOX_HOOK hook{recordShow, nullptr, &recorder};
    pwin_SetMessageBoxHook(&hook);
    // IDYES is no button of OK-Cancel, so the default, here the second button IDCANCEL, is
    // returned.
    EXPECT_EQ(MessageBox(0, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST_F(HooksTest, HookOffItsThreadIsToldToShowLaterAndDoesNotBlock)
{
    Recorder recorder;
    recorder.answer = IDNO;
    const PWIN_MESSAGEBOX_HOOK hook{recordShow, recordLater, &recorder};
    pwin_SetMessageBoxHook(&hook);
    int answer = 0;
    // The worker is not the thread that set the hook, so the box answers its default IDYES; join
    // returning shows the call did not wait on the hook.
    std::thread worker([&] { answer = MessageBox(0, "From a worker", "Caption", MB_YESNO); });
    worker.join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(recorder.shown.empty());
    ASSERT_EQ(recorder.later.size(), 1u);
    EXPECT_EQ(recorder.later[0].text, "From a worker");
    EXPECT_EQ(recorder.later[0].type, MB_YESNO);
}

TEST_F(HooksTest, HookWithoutShowLaterWritesOffThreadBoxesToStderr)
{
    Recorder recorder;
    // Without a show-later callback, a box off the hook's thread goes to stderr and answers its
    // default IDOK.
    const PWIN_MESSAGEBOX_HOOK hook{recordShow, nullptr, &recorder};
    pwin_SetMessageBoxHook(&hook);
    ::testing::internal::CaptureStderr();
    int answer = 0;
    std::thread worker([&] { answer = MessageBox(0, "Worker box", "C", MB_OKCANCEL); });
    worker.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(recorder.shown.empty());
    EXPECT_NE(err.find("Worker box"), std::string::npos);
}

void collectText(void* context, const char* text)
{
    *static_cast<std::string*>(context) += text;
}

TEST_F(HooksTest, DebugOutputGoesToTheHookOrToStderrOnlyUnderVykdrvDebug)
{
    ::testing::internal::CaptureStderr();
    // With neither VYKDRV_DEBUG nor a hook, debug output is dropped.
    OutputDebugString("quiet\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setenv("VYKDRV_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    OutputDebugString("loud\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "loud\n");

    std::string collected;
    // Once hooked, output goes only to the hook, even with VYKDRV_DEBUG set.
    pwin_SetDebugOutputHook(collectText, &collected);
    ::testing::internal::CaptureStderr();
    OutputDebugString("hooked\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(collected, "hooked\n");
}

TEST_F(HooksTest, LogLinesCarryLevelAndModuleAndFollowTheLevel)
{
    std::string collected;
    pwin_SetDebugOutputHook(collectText, &collected);
    // Lines read "[level] module: message" plus a newline; the default level lets warnings through
    // and drops debug lines.
    logWarn("registry", "cannot open %s (%d)", "x", 2);
    logDebug("registry", "not written at the default level");
    EXPECT_EQ(collected, "[warn] registry: cannot open x (2)\n");

    collected.clear();
    // The level follows the variable as it is set mid-test.
    setenv("VYKDRV_DEBUG", "trace", 1);
    EXPECT_TRUE(logEnabled(LogLevel::Trace));
    // A 3000-character message arrives whole: prefix, message and newline.
    logTrace("usb", "%s", std::string(3000, 'a').c_str());
    EXPECT_EQ(collected.size(), std::string("[trace] usb: \n").size() + 3000);

    // An explicit level overrides the variable: warnings below Error are dropped.
    setLogLevel(LogLevel::Error);
    collected.clear();
    logWarn("usb", "dropped");
    logError("usb", "kept");
    EXPECT_EQ(collected, "[error] usb: kept\n");
}

TEST_F(HooksTest, DeferredLinesReachTheSinkWhenTheOutermostDeferralEnds)
{
    std::string collected;
    pwin_SetDebugOutputHook(collectText, &collected);
    {
        // Lines of this thread are held until the outermost deferral ends, then delivered in the
        // order written; the inner deferral's end releases nothing.
        const LogDeferral outer;
        logWarn("m", "first");
        {
            const LogDeferral inner;
            logError("m", "second");
        }
        EXPECT_EQ(collected, "") << "held back while a deferral lives";
        // Deferral is per thread: the other thread's line arrives at once.
        std::thread other([] { logWarn("m", "other thread"); });
        other.join();
        EXPECT_EQ(collected, "[warn] m: other thread\n") << "other threads are not held back";
    }
    EXPECT_EQ(collected, "[warn] m: other thread\n[warn] m: first\n[error] m: second\n");
}

TEST_F(HooksTest, NothingIsLoggedWithoutHookOrVykdrvDebug)
{
    // Without a sink every level is disabled, Error included.
    EXPECT_FALSE(logEnabled(LogLevel::Error));
    ::testing::internal::CaptureStderr();
    logError("x", "invisible");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

void countBeep(void* context, PWIN_UINT type)
{
    static_cast<std::vector<PWIN_UINT>*>(context)->push_back(type);
}

TEST_F(HooksTest, BeepReachesItsHook)
{
    // Unhooked, a beep still reports success.
    EXPECT_EQ(MessageBeep(MB_ICONEXCLAMATION), 1);
    std::vector<PWIN_UINT> beeps;
    pwin_SetMessageBeepHook(countBeep, &beeps);
    // Unlike boxes, the beep hook is called from any thread, in call order.
    std::thread worker([] { MessageBeep(PWIN_MB_SIMPLEBEEP); });
    worker.join();
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(beeps, (std::vector<PWIN_UINT>{PWIN_MB_SIMPLEBEEP, MB_ICONEXCLAMATION}));
}

// Records the dialog name as called and answers with the value `param` points to.
intptr_t answerDialog(void* context, const char* name, void* param)
{
    *static_cast<std::string*>(context) = name;
    return *static_cast<intptr_t*>(param);
}

TEST_F(HooksTest, DialogsAnswerThroughTheirNamedHookOrCancel)
{
    intptr_t reply = IDOK;
    EXPECT_EQ(DialogBoxParam("Configure Hardware", &reply), IDCANCEL);
    EXPECT_EQ(DialogHookState("Configure Hardware"), PWIN_DIALOG_HOOK_NONE);

    std::string seen;
    pwin_SetDialogHook("Configure Hardware", answerDialog, &seen);
    // Names match regardless of case, and the hook receives the name as the caller spelled it.
    EXPECT_EQ(DialogBoxParam("configure hardware", &reply), IDOK);
    EXPECT_EQ(seen, "configure hardware");
    EXPECT_EQ(DialogBoxParam("Another Dialog", &reply), IDCANCEL);
    // THIS_THREAD on the thread that set the hook, OTHER_THREAD elsewhere, NONE for an unhooked or
    // null name.
    EXPECT_EQ(DialogHookState("CONFIGURE HARDWARE"), PWIN_DIALOG_HOOK_THIS_THREAD);
    EXPECT_EQ(DialogHookState("Another Dialog"), PWIN_DIALOG_HOOK_NONE);
    EXPECT_EQ(DialogHookState(nullptr), PWIN_DIALOG_HOOK_NONE);

    intptr_t offThread = 0;
    int offThreadState = -1;
    std::thread worker([&] {
        // Off the hook's thread the dialog cancels without asking the hook.
        offThread = DialogBoxParam("Configure Hardware", &reply);
        offThreadState = DialogHookState("Configure Hardware");
    });
    worker.join();
    EXPECT_EQ(offThread, IDCANCEL);
    EXPECT_EQ(offThreadState, PWIN_DIALOG_HOOK_OTHER_THREAD);

    // A null function removes the dialog's hook.
    pwin_SetDialogHook("Configure Hardware", nullptr, nullptr);
    EXPECT_EQ(DialogBoxParam("Configure Hardware", &reply), IDCANCEL);
    EXPECT_EQ(DialogHookState("Configure Hardware"), PWIN_DIALOG_HOOK_NONE);
}

TEST_F(HooksTest, ConcurrentBoxesAndLogsFromManyThreadsAreSafe)
{
    std::atomic<int> lines{0};
    pwin_SetDebugOutputHook([](void* c, const char*) { ++*static_cast<std::atomic<int>*>(c); },
                            &lines);
    std::atomic<int> later{0};
    // The show callback may be null here: every box comes from a worker thread, so only show-later
    // is called.
    const PWIN_MESSAGEBOX_HOOK hook{nullptr,
                                    [](void* c, PWIN_HWND, const char*, const char*, PWIN_UINT) {
                                        ++*static_cast<std::atomic<int>*>(c);
                                    },
                                    &later};
    pwin_SetMessageBoxHook(&hook);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                logWarn("t", "line %d", i);
                MessageBox(0, "x", "y", MB_OK);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads times 100 iterations: 400 log lines and 400 boxes, none lost.
    EXPECT_EQ(lines.load(), 400);
    EXPECT_EQ(later.load(), 400);
}

} // namespace
