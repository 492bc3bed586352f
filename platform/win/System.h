#pragma once

// C++ names of the message-box, beep, debug-output and dialog hooks, the named mutex,
// the last error and the version strings (platform/win/c/pwin_system.h). Every function
// may be called from any thread.

#include "platform/win/c/pwin_system.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::win {

using HMUTEX = PWIN_HMUTEX;
using HMODULE = PWIN_HMODULE;

inline constexpr PWIN_UINT MB_OK = PWIN_MB_OK;
inline constexpr PWIN_UINT MB_OKCANCEL = PWIN_MB_OKCANCEL;
inline constexpr PWIN_UINT MB_ABORTRETRYIGNORE = PWIN_MB_ABORTRETRYIGNORE;
inline constexpr PWIN_UINT MB_YESNOCANCEL = PWIN_MB_YESNOCANCEL;
inline constexpr PWIN_UINT MB_YESNO = PWIN_MB_YESNO;
inline constexpr PWIN_UINT MB_RETRYCANCEL = PWIN_MB_RETRYCANCEL;
inline constexpr PWIN_UINT MB_ICONHAND = PWIN_MB_ICONHAND;
inline constexpr PWIN_UINT MB_ICONERROR = PWIN_MB_ICONERROR;
inline constexpr PWIN_UINT MB_ICONSTOP = PWIN_MB_ICONSTOP;
inline constexpr PWIN_UINT MB_ICONQUESTION = PWIN_MB_ICONQUESTION;
inline constexpr PWIN_UINT MB_ICONEXCLAMATION = PWIN_MB_ICONEXCLAMATION;
inline constexpr PWIN_UINT MB_ICONWARNING = PWIN_MB_ICONWARNING;
inline constexpr PWIN_UINT MB_ICONASTERISK = PWIN_MB_ICONASTERISK;
inline constexpr PWIN_UINT MB_ICONINFORMATION = PWIN_MB_ICONINFORMATION;
inline constexpr PWIN_UINT MB_DEFBUTTON1 = PWIN_MB_DEFBUTTON1;
inline constexpr PWIN_UINT MB_DEFBUTTON2 = PWIN_MB_DEFBUTTON2;
inline constexpr PWIN_UINT MB_DEFBUTTON3 = PWIN_MB_DEFBUTTON3;
inline constexpr PWIN_UINT MB_APPLMODAL = PWIN_MB_APPLMODAL;
inline constexpr PWIN_UINT MB_SYSTEMMODAL = PWIN_MB_SYSTEMMODAL;
inline constexpr PWIN_UINT MB_TASKMODAL = PWIN_MB_TASKMODAL;

inline constexpr int IDOK = PWIN_IDOK;
inline constexpr int IDCANCEL = PWIN_IDCANCEL;
inline constexpr int IDABORT = PWIN_IDABORT;
inline constexpr int IDRETRY = PWIN_IDRETRY;
inline constexpr int IDIGNORE = PWIN_IDIGNORE;
inline constexpr int IDYES = PWIN_IDYES;
inline constexpr int IDNO = PWIN_IDNO;

inline constexpr PWIN_DWORD ERROR_SUCCESS = PWIN_ERROR_SUCCESS;
inline constexpr PWIN_DWORD ERROR_FILE_NOT_FOUND = PWIN_ERROR_FILE_NOT_FOUND;
inline constexpr PWIN_DWORD ERROR_PATH_NOT_FOUND = PWIN_ERROR_PATH_NOT_FOUND;
inline constexpr PWIN_DWORD ERROR_ACCESS_DENIED = PWIN_ERROR_ACCESS_DENIED;
inline constexpr PWIN_DWORD ERROR_INVALID_HANDLE = PWIN_ERROR_INVALID_HANDLE;
inline constexpr PWIN_DWORD ERROR_INVALID_PARAMETER = PWIN_ERROR_INVALID_PARAMETER;
inline constexpr PWIN_DWORD ERROR_INSUFFICIENT_BUFFER = PWIN_ERROR_INSUFFICIENT_BUFFER;
inline constexpr PWIN_DWORD ERROR_ALREADY_EXISTS = PWIN_ERROR_ALREADY_EXISTS;
inline constexpr PWIN_DWORD ERROR_MORE_DATA = PWIN_ERROR_MORE_DATA;
inline constexpr PWIN_DWORD ERROR_NO_MORE_ITEMS = PWIN_ERROR_NO_MORE_ITEMS;
inline constexpr PWIN_DWORD ERROR_NOT_OWNER = PWIN_ERROR_NOT_OWNER;
inline constexpr PWIN_DWORD ERROR_WRITE_PROTECT = PWIN_ERROR_WRITE_PROTECT;
inline constexpr PWIN_DWORD ERROR_DISK_FULL = PWIN_ERROR_DISK_FULL;
inline constexpr PWIN_DWORD ERROR_DISK_QUOTA_EXCEEDED = PWIN_ERROR_DISK_QUOTA_EXCEEDED;

// Shows a box through the hook (see pwin_SetMessageBoxHook) and returns the answer.
inline int MessageBox(PWIN_HWND owner, const char* text, const char* caption, PWIN_UINT type)
{
    return pwin_MessageBoxA(owner, text, caption, type);
}

inline PWIN_BOOL MessageBeep(PWIN_UINT type)
{
    return pwin_MessageBeep(type);
}

inline void OutputDebugString(const char* text)
{
    pwin_OutputDebugStringA(text);
}

// Nobody at the screen on this thread while the object lives (see pwin_BeginUnattended):
// boxes and dialogs raised here are not shown, and their texts go to note. Not copyable.
class UnattendedScope
{
public:
    using Note = std::function<void(const std::string& text)>;

    explicit UnattendedScope(Note note) : m_note(std::move(note))
    {
        m_scope.note = &UnattendedScope::forward;
        m_scope.context = this;
        pwin_BeginUnattended(&m_scope);
    }
    ~UnattendedScope() { pwin_EndUnattended(&m_scope); }
    UnattendedScope(const UnattendedScope&) = delete;
    UnattendedScope& operator=(const UnattendedScope&) = delete;

    // Texts noted in this scope so far.
    unsigned long notes() const { return m_scope.notes; }

private:
    static void forward(void* context, const char* text)
    {
        auto* self = static_cast<UnattendedScope*>(context);
        if (self->m_note) {
            try {
                self->m_note(text);
            } catch (...) {
                // Out of memory: the text is lost, the box stays unshown.
            }
        }
    }

    Note m_note;
    PWIN_UNATTENDED_SCOPE m_scope{};
};

// The user at the screen answers on this thread again while the object lives (see
// pwin_SuspendUnattended): the user's own input delivered inside a client's call. Not copyable.
class AttendedScope
{
public:
    AttendedScope() : m_lifted(pwin_SuspendUnattended()) {}
    ~AttendedScope() { pwin_ResumeUnattended(m_lifted); }
    AttendedScope(const AttendedScope&) = delete;
    AttendedScope& operator=(const AttendedScope&) = delete;

private:
    PWIN_UNATTENDED_SCOPE* m_lifted;
};

// True while nobody at the screen answers on this thread.
inline bool IsUnattended()
{
    return pwin_IsUnattended() != 0;
}

// The reason a dialog gives when nobody at the screen answers it: what + " was not shown: ...".
inline std::string UnattendedNotShownText(const std::string& what)
{
    return what + " was not shown: nobody at the screen answers it.";
}

// Texts noted so far in this thread's innermost scope (0 without one).
inline unsigned long UnattendedNotes()
{
    return pwin_UnattendedNotes();
}

// Gives the text of a box or dialog that was not shown to the innermost scope.
inline void NoteUnattended(const std::string& text)
{
    pwin_NoteUnattended(text.c_str());
}

// Runs the named dialog through its hook; IDCANCEL without one.
inline intptr_t DialogBoxParam(const char* dialogName, void* param)
{
    return pwin_DialogBoxParamA(dialogName, param);
}

// Whether the named dialog has a hook, on this thread or another (PWIN_DIALOG_HOOK_...).
inline int DialogHookState(const char* dialogName)
{
    return pwin_GetDialogHookState(dialogName);
}

// The parameter of the named dialog "InputBox", which asks the user for a line of text: the
// hook shows prompt, title and text, owned by the window of handle owner (0: none named), and
// on IDOK leaves the line entered in text.
struct InputBoxParam
{
    std::string prompt;
    std::string title;
    std::string text;
    uint32_t owner = 0;
};
inline constexpr const char* kInputBoxDialog = "InputBox";

// Asks for a line of text through the "InputBox" dialog hook; nothing when it was cancelled
// or no hook could show it.
inline std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText, uint32_t owner = 0)
{
    InputBoxParam param{prompt, title, defaultText, owner};
    if (DialogBoxParam(kInputBoxDialog, &param) != IDOK) {
        return std::nullopt;
    }
    return std::move(param.text);
}

inline PWIN_DWORD GetLastError()
{
    return pwin_GetLastError();
}

inline void SetLastError(PWIN_DWORD error)
{
    pwin_SetLastError(error);
}

inline HMUTEX CreateMutex(void* securityAttributes, PWIN_BOOL initialOwner, const char* name)
{
    return pwin_CreateMutexA(securityAttributes, initialOwner, name);
}

inline PWIN_BOOL ReleaseMutex(HMUTEX mutex)
{
    return pwin_ReleaseMutex(mutex);
}

inline PWIN_BOOL CloseHandle(HMUTEX mutex)
{
    return pwin_CloseMutexHandle(mutex);
}

inline PWIN_DWORD GetModuleFileName(HMODULE module, char* fileName, PWIN_DWORD size)
{
    return pwin_GetModuleFileNameA(module, fileName, size);
}

inline PWIN_DWORD GetFileVersionInfoSize(const char* fileName, PWIN_DWORD* handle)
{
    return pwin_GetFileVersionInfoSizeA(fileName, handle);
}

inline PWIN_BOOL GetFileVersionInfo(const char* fileName, PWIN_DWORD handle, PWIN_DWORD size,
                                    void* data)
{
    return pwin_GetFileVersionInfoA(fileName, handle, size, data);
}

inline PWIN_BOOL VerQueryValue(const void* data, const char* subBlock, void** buffer,
                               PWIN_UINT* length)
{
    return pwin_VerQueryValueA(data, subBlock, buffer, length);
}

} // namespace platform::win
