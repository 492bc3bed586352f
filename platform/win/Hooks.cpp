// The hooks of message boxes, beeps, debug output and named dialogs, and their fallbacks
// when nothing is installed.
#include "platform/win/ExportGuard.h"
#include "platform/win/Log.h"
#include "platform/win/System.h"
#include "platform/win/TextUtil.h"
#include "platform/win/c/pwin_system.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// The installed hook together with the thread that installed it. Its synchronous show runs only on
// that thread.
struct MessageBoxHookState
{
    PWIN_MESSAGEBOX_HOOK hook;
    std::thread::id guiThread;
};

// A dialog's hook, its context and the installing thread, which is the only thread where the hook
// runs.
struct DialogHookState
{
    PWIN_DIALOG_HOOK hook;
    void* context;
    std::thread::id guiThread;
};

// All installed hooks behind one mutex. Readers copy what they need under it and call hooks after
// releasing it.
struct Hooks
{
    std::mutex mutex;
    std::shared_ptr<const MessageBoxHookState> messageBox;
    PWIN_BEEP_HOOK beep = nullptr;
    void* beepContext = nullptr;
    PWIN_DEBUG_OUTPUT_HOOK debugOutput = nullptr;
    void* debugOutputContext = nullptr;
    // Keyed by the folded dialog name.
    std::map<std::string, DialogHookState> dialogs;
};

// Lives as long as the process: a library's detach at exit may still write a debug line
// after the process's own statics are gone.
Hooks& hooks()
{
    static Hooks& instance = *new Hooks;
    return instance;
}

// The buttons of each box type, left to right.
struct ButtonRow
{
    int count;
    int answers[3];
};

// Any type outside the listed ones gets a single OK button.
ButtonRow buttonsOf(PWIN_UINT type)
{
    switch (type & PWIN_MB_TYPEMASK) {
    case PWIN_MB_OKCANCEL:
        return {2, {PWIN_IDOK, PWIN_IDCANCEL, 0}};
    case PWIN_MB_ABORTRETRYIGNORE:
        return {3, {PWIN_IDABORT, PWIN_IDRETRY, PWIN_IDIGNORE}};
    case PWIN_MB_YESNOCANCEL:
        return {3, {PWIN_IDYES, PWIN_IDNO, PWIN_IDCANCEL}};
    case PWIN_MB_YESNO:
        return {2, {PWIN_IDYES, PWIN_IDNO, 0}};
    case PWIN_MB_RETRYCANCEL:
        return {2, {PWIN_IDRETRY, PWIN_IDCANCEL, 0}};
    default:
        return {1, {PWIN_IDOK, 0, 0}};
    }
}

// Used only for the standard-error line, where any other value prints "?".
const char* answerName(int answer)
{
    switch (answer) {
    case PWIN_IDOK:
        return "OK";
    case PWIN_IDCANCEL:
        return "Cancel";
    case PWIN_IDABORT:
        return "Abort";
    case PWIN_IDRETRY:
        return "Retry";
    case PWIN_IDIGNORE:
        return "Ignore";
    case PWIN_IDYES:
        return "Yes";
    case PWIN_IDNO:
        return "No";
    default:
        return "?";
    }
}

// Checks an answer against the box's own buttons. For OK/Cancel, an answer of Yes is not among
// them.
bool isButtonOf(PWIN_UINT type, int answer)
{
    const ButtonRow row = buttonsOf(type);
    for (int i = 0; i < row.count; ++i) {
        if (row.answers[i] == answer) {
            return true;
        }
    }
    return false;
}

// A box nobody can answer goes to standard error, where a console user or a test log
// sees it, with the answer it was given.
void writeBoxToStderr(const char* text, const char* caption, int answer)
{
    std::fprintf(stderr, "[message box] %s: %s [answered %s]\n", caption, text, answerName(answer));
    std::fflush(stderr);
}

// The variable is read on every call, so setting or clearing it takes effect on the next line. Any
// non-empty value turns output on.
bool debugOutputToStderr()
{
    const char* value = std::getenv("VYKDRV_DEBUG");
    return value != nullptr && *value != '\0';
}

} // namespace

namespace {

// The innermost nobody-at-the-screen scope of this thread.
thread_local PWIN_UNATTENDED_SCOPE* t_unattended = nullptr;

} // namespace

// Pushes the scope on this thread's chain through `outer` and restarts its note count. A null
// scope is ignored.
static void pwin_BeginUnattendedImpl(PWIN_UNATTENDED_SCOPE* scope)
{
    if (scope == nullptr) {
        return;
    }
    scope->outer = t_unattended;
    scope->notes = 0;
    t_unattended = scope;
}

// Only the innermost scope pops. Ending any other scope, or a null one, leaves the chain as it
// was.
static void pwin_EndUnattendedImpl(PWIN_UNATTENDED_SCOPE* scope)
{
    if (scope != nullptr && t_unattended == scope) {
        t_unattended = scope->outer;
    }
}

// Notes go to the innermost scope only, counted whether or not it has a callback. A null text
// reaches the callback as an empty string.
static void pwin_NoteUnattendedImpl(const char* text)
{
    PWIN_UNATTENDED_SCOPE* scope = t_unattended;
    if (scope == nullptr) {
        return;
    }
    ++scope->notes;
    if (scope->note != nullptr) {
        scope->note(scope->context, text != nullptr ? text : "");
    }
}

// The answer that declines: Cancel where the box has it, otherwise No for Yes/No, Abort for
// Abort/Retry/Ignore, and OK for anything else.
static int pwin_MessageBoxDeclinedAnswerImpl(PWIN_UINT type)
{
    switch (type & PWIN_MB_TYPEMASK) {
    case PWIN_MB_OKCANCEL:
    case PWIN_MB_YESNOCANCEL:
    case PWIN_MB_RETRYCANCEL:
        return PWIN_IDCANCEL;
    case PWIN_MB_YESNO:
        return PWIN_IDNO;
    case PWIN_MB_ABORTRETRYIGNORE:
        return PWIN_IDABORT;
    default:
        return PWIN_IDOK;
    }
}

// A hook with neither a show nor a showLater callback clears the setting. The caller's thread
// becomes the thread where show may run. The state is built outside the lock and swapped in whole.
static void pwin_SetMessageBoxHookImpl(const PWIN_MESSAGEBOX_HOOK* hook)
{
    std::shared_ptr<const MessageBoxHookState> state;
    if (hook != nullptr && (hook->show != nullptr || hook->showLater != nullptr)) {
        state = std::make_shared<const MessageBoxHookState>(
            MessageBoxHookState{*hook, std::this_thread::get_id()});
    }
    std::lock_guard lock(hooks().mutex);
    hooks().messageBox = std::move(state);
}

static int pwin_MessageBoxDefaultAnswerImpl(PWIN_UINT type)
{
    const ButtonRow row = buttonsOf(type);
    // The default-button field shifted down is a position in the button row. A field giving 2
    // picks Cancel on Yes/No/Cancel. On Yes/No, position 2 is past the two buttons, so Yes, the
    // first one, is returned.
    const int index = static_cast<int>((type & PWIN_MB_DEFMASK) >> 8);
    return index < row.count ? row.answers[index] : row.answers[0];
}

static int pwin_MessageBoxAImpl(PWIN_HWND owner, const char* text, const char* caption,
                                PWIN_UINT type)
{
    text = text != nullptr ? text : "";
    caption = caption != nullptr ? caption : "";
    // The unattended check comes first, so an unattended thread never reaches a hook or standard
    // error.
    if (t_unattended != nullptr) {
        // Nobody at the screen answers for the caller: its reason instead of a box.
        pwin_NoteUnattendedImpl(text);
        return pwin_MessageBoxDeclinedAnswerImpl(type);
    }
    // Computed through the exported entry point, so it passes the export guard as well.
    const int fallback = pwin_MessageBoxDefaultAnswer(type);
    std::shared_ptr<const MessageBoxHookState> state;
    {
        std::lock_guard lock(hooks().mutex);
        // A snapshot of the shared pointer. A hook replaced or removed meanwhile on another thread
        // still stays alive for this call.
        state = hooks().messageBox;
    }
    if (state != nullptr) {
        // The synchronous show runs only on the installing thread. Another thread may only queue
        // the box through showLater and gets the default at once, without waiting for a user.
        if (std::this_thread::get_id() == state->guiThread) {
            if (state->hook.show != nullptr) {
                const int answer =
                    state->hook.show(state->hook.context, owner, text, caption, type);
                // An answer that is not a button of this box type is replaced by the default
                // answer.
                return isButtonOf(type, answer) ? answer : fallback;
            }
        } else if (state->hook.showLater != nullptr) {
            state->hook.showLater(state->hook.context, owner, text, caption, type);
            return fallback;
        }
    }
    // Reached with no hook, with a hook lacking show on its own thread, or with one lacking
    // showLater on another thread.
    writeBoxToStderr(text, caption, fallback);
    return fallback;
}

static void pwin_SetMessageBeepHookImpl(PWIN_BEEP_HOOK hook, void* context)
{
    std::lock_guard lock(hooks().mutex);
    hooks().beep = hook;
    // The context is dropped together with the hook, so a later reinstall never sees a stale one.
    hooks().beepContext = hook != nullptr ? context : nullptr;
}

static void pwin_SetDebugOutputHookImpl(PWIN_DEBUG_OUTPUT_HOOK hook, void* context)
{
    std::lock_guard lock(hooks().mutex);
    hooks().debugOutput = hook;
    hooks().debugOutputContext = hook != nullptr ? context : nullptr;
    // Passes on to platform::win::detail whether a debug-output hook is now installed.
    platform::win::detail::noteDebugOutputHook(hook != nullptr);
}

// Returns 1 whether or not a hook is set. The hook runs outside the lock, so it may install hooks
// itself.
static PWIN_BOOL pwin_MessageBeepImpl(PWIN_UINT type)
{
    PWIN_BEEP_HOOK hook;
    void* context;
    {
        std::lock_guard lock(hooks().mutex);
        hook = hooks().beep;
        context = hooks().beepContext;
    }
    if (hook != nullptr) {
        hook(context, type);
    }
    return 1;
}

// A null text is dropped before any hook sees it. Without a hook, the text reaches standard error
// only when the variable is set.
static void pwin_OutputDebugStringAImpl(const char* text)
{
    if (text == nullptr) {
        return;
    }
    PWIN_DEBUG_OUTPUT_HOOK hook;
    void* context;
    {
        std::lock_guard lock(hooks().mutex);
        hook = hooks().debugOutput;
        context = hooks().debugOutputContext;
    }
    if (hook != nullptr) {
        hook(context, text);
    } else if (debugOutputToStderr()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

static void pwin_SetDialogHookImpl(const char* dialogName, PWIN_DIALOG_HOOK hook, void* context)
{
    if (dialogName == nullptr) {
        return;
    }
    // Names are stored folded, so a lookup with any spelling that folds to the same key finds the
    // hook.
    const std::string key = platform::win::foldCase(dialogName);
    std::lock_guard lock(hooks().mutex);
    if (hook == nullptr) {
        hooks().dialogs.erase(key);
    } else {
        // Setting a name again replaces its hook and moves it to the calling thread.
        hooks().dialogs[key] = DialogHookState{hook, context, std::this_thread::get_id()};
    }
}

static intptr_t pwin_DialogBoxParamAImpl(const char* dialogName, void* param)
{
    if (dialogName == nullptr) {
        return PWIN_IDCANCEL;
    }
    // An unattended thread is answered Cancel before any hook is looked up. It leaves a note
    // instead.
    if (t_unattended != nullptr) {
        // The question of an input box is its prompt; other dialogs are named.
        const auto* inputBox = platform::win::foldCase(dialogName) ==
                                       platform::win::foldCase(platform::win::kInputBoxDialog)
                                   ? static_cast<const platform::win::InputBoxParam*>(param)
                                   : nullptr;
        // Only a dialog whose folded name matches the input box's has its param read as
        // InputBoxParam. An empty prompt falls back to naming the dialog.
        const std::string text = inputBox != nullptr && !inputBox->prompt.empty()
                                     ? inputBox->prompt
                                     : platform::win::UnattendedNotShownText(
                                           std::string("The dialog \"") + dialogName + "\"");
        pwin_NoteUnattendedImpl(text.c_str());
        return PWIN_IDCANCEL;
    }
    DialogHookState state{};
    {
        std::lock_guard lock(hooks().mutex);
        // A name with no hook is cancelled without a user.
        const auto found = hooks().dialogs.find(platform::win::foldCase(dialogName));
        if (found == hooks().dialogs.end()) {
            return PWIN_IDCANCEL;
        }
        state = found->second;
    }
    // The hook is copied and the lock is released before the call. A hook installed on another
    // thread is never run from this one.
    if (std::this_thread::get_id() != state.guiThread) {
        return PWIN_IDCANCEL;
    }
    // The hook's answer is passed through unchecked.
    return state.hook(state.context, dialogName, param);
}

static int pwin_GetDialogHookStateImpl(const char* dialogName)
{
    if (dialogName == nullptr) {
        return PWIN_DIALOG_HOOK_NONE;
    }
    std::lock_guard lock(hooks().mutex);
    const auto found = hooks().dialogs.find(platform::win::foldCase(dialogName));
    if (found == hooks().dialogs.end()) {
        return PWIN_DIALOG_HOOK_NONE;
    }
    // Tells a caller whether a dialog call made from this thread would reach the hook.
    return found->second.guiThread == std::this_thread::get_id() ? PWIN_DIALOG_HOOK_THIS_THREAD
                                                                 : PWIN_DIALOG_HOOK_OTHER_THREAD;
}

namespace {
// Each thread has its own last error, starting at 0.
thread_local PWIN_DWORD t_lastError = 0;
}

static PWIN_DWORD pwin_GetLastErrorImpl(void)
{
    return t_lastError;
}

static void pwin_SetLastErrorImpl(PWIN_DWORD error)
{
    t_lastError = error;
}

// ---- exports: every body runs inside the export guard ----

using platform::win::exportGuard;

PWIN_API void pwin_SetMessageBoxHook(const PWIN_MESSAGEBOX_HOOK* hook)
{
    exportGuard<int>("pwin_SetMessageBoxHook", 0, [&] {
        pwin_SetMessageBoxHookImpl(hook);
        return 0;
    });
}

PWIN_API int pwin_MessageBoxDefaultAnswer(PWIN_UINT type)
{
    // The second argument is the answer handed to the guard for this entry point.
    return exportGuard<int>("pwin_MessageBoxDefaultAnswer", PWIN_IDOK,
                            [&] { return pwin_MessageBoxDefaultAnswerImpl(type); });
}

PWIN_API int pwin_MessageBoxA(PWIN_HWND owner, const char* text, const char* caption,
                              PWIN_UINT type)
{
    return exportGuard<int>("pwin_MessageBoxA", 0,
                            [&] { return pwin_MessageBoxAImpl(owner, text, caption, type); });
}

PWIN_API void pwin_BeginUnattended(PWIN_UNATTENDED_SCOPE* scope)
{
    exportGuard<int>("pwin_BeginUnattended", 0, [&] {
        pwin_BeginUnattendedImpl(scope);
        return 0;
    });
}

PWIN_API void pwin_EndUnattended(PWIN_UNATTENDED_SCOPE* scope)
{
    exportGuard<int>("pwin_EndUnattended", 0, [&] {
        pwin_EndUnattendedImpl(scope);
        return 0;
    });
}

PWIN_API PWIN_BOOL pwin_IsUnattended(void)
{
    // Reports 1 while any scope is open on the calling thread.
    return exportGuard<PWIN_BOOL>("pwin_IsUnattended", 0,
                                  [&] { return t_unattended != nullptr ? 1 : 0; });
}

PWIN_API void pwin_NoteUnattended(const char* text)
{
    exportGuard<int>("pwin_NoteUnattended", 0, [&] {
        pwin_NoteUnattendedImpl(text);
        return 0;
    });
}

PWIN_API unsigned long pwin_UnattendedNotes(void)
{
    return exportGuard<unsigned long>("pwin_UnattendedNotes", 0, [&] {
        // The count belongs to the innermost scope only. It is 0 when none is open.
        return t_unattended != nullptr ? t_unattended->notes : 0UL;
    });
}

PWIN_API PWIN_UNATTENDED_SCOPE* pwin_SuspendUnattended(void)
{
    // Detaches this thread's whole chain and returns it, so boxes and dialogs reach their hooks
    // again until it is resumed.
    return exportGuard<PWIN_UNATTENDED_SCOPE*>(
        "pwin_SuspendUnattended", nullptr, [&] { return std::exchange(t_unattended, nullptr); });
}

PWIN_API void pwin_ResumeUnattended(PWIN_UNATTENDED_SCOPE* scopes)
{
    exportGuard<int>("pwin_ResumeUnattended", 0, [&] {
        // Puts back whatever chain it is given, replacing any scopes opened since the suspend.
        // Null leaves the thread attended.
        t_unattended = scopes;
        return 0;
    });
}

PWIN_API int pwin_MessageBoxDeclinedAnswer(PWIN_UINT type)
{
    return exportGuard<int>("pwin_MessageBoxDeclinedAnswer", PWIN_IDCANCEL,
                            [&] { return pwin_MessageBoxDeclinedAnswerImpl(type); });
}

PWIN_API void pwin_SetMessageBeepHook(PWIN_BEEP_HOOK hook, void* context)
{
    exportGuard<int>("pwin_SetMessageBeepHook", 0, [&] {
        pwin_SetMessageBeepHookImpl(hook, context);
        return 0;
    });
}

PWIN_API void pwin_SetDebugOutputHook(PWIN_DEBUG_OUTPUT_HOOK hook, void* context)
{
    exportGuard<int>("pwin_SetDebugOutputHook", 0, [&] {
        pwin_SetDebugOutputHookImpl(hook, context);
        return 0;
    });
}

PWIN_API PWIN_BOOL pwin_MessageBeep(PWIN_UINT type)
{
    // Through the hook path this returns 1; 0 is the value handed to the guard.
    return exportGuard<PWIN_BOOL>("pwin_MessageBeep", 0,
                                  [&] { return pwin_MessageBeepImpl(type); });
}

PWIN_API void pwin_OutputDebugStringA(const char* text)
{
    exportGuard<int>("pwin_OutputDebugStringA", 0, [&] {
        pwin_OutputDebugStringAImpl(text);
        return 0;
    });
}

PWIN_API void pwin_SetDialogHook(const char* dialogName, PWIN_DIALOG_HOOK hook, void* context)
{
    exportGuard<int>("pwin_SetDialogHook", 0, [&] {
        pwin_SetDialogHookImpl(dialogName, hook, context);
        return 0;
    });
}

PWIN_API intptr_t pwin_DialogBoxParamA(const char* dialogName, void* param)
{
    return exportGuard<intptr_t>("pwin_DialogBoxParamA", PWIN_IDCANCEL,
                                 [&] { return pwin_DialogBoxParamAImpl(dialogName, param); });
}

PWIN_API int pwin_GetDialogHookState(const char* dialogName)
{
    return exportGuard<int>("pwin_GetDialogHookState", PWIN_DIALOG_HOOK_NONE,
                            [&] { return pwin_GetDialogHookStateImpl(dialogName); });
}

PWIN_API PWIN_DWORD pwin_GetLastError(void)
{
    // Reads only the calling thread's value.
    return exportGuard<PWIN_DWORD>("pwin_GetLastError", 0, [&] { return pwin_GetLastErrorImpl(); });
}

PWIN_API void pwin_SetLastError(PWIN_DWORD error)
{
    exportGuard<int>("pwin_SetLastError", 0, [&] {
        pwin_SetLastErrorImpl(error);
        return 0;
    });
}
