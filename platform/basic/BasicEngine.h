#pragma once

#include "platform/automation/EventTarget.h"
#include "platform/automation/TypeInfo.h"
#include "platform/basic/Interpreter.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::basic {

// The engine's editor window as the engine sees it (platform/basic/ide implements it;
// without one the engine has no editor). GUI thread.
class EngineEditor
{
public:
    virtual void showEditor(bool shown) = 0;
    // An editor setting (DISPIDs 9, 21, 22, 31, 66, 81, 82, 90 to 93, 106, -501, -513,
    // -514, -518) changed.
    virtual void settingChanged(automation::DISPID id, const automation::Variant& value) = 0;
    // The script's text was replaced.
    virtual void codeChanged() = 0;
    // A script error at a line (0: none known).
    virtual void errorReported(int line, const std::string& text) = 0;
    virtual void debugOutput(const std::string& text) = 0;
    // What Run did, or why it did nothing (a line for the status bar).
    virtual void runReported(const std::string& text) = 0;
    virtual int32_t windowHandle() = 0;
    // The script is about to be closed or replaced: a script changed since it was opened or
    // saved asks whether to save it (Yes saves it, No lets the changes go). False when the user
    // cancelled or the save failed: the script must stay as it is. An unchanged script answers
    // true without asking.
    virtual bool querySaveChanges() { return true; }
    // Hands the text the editor shows to the engine, when it was changed since the engine's
    // code was put there. False when the text cannot be taken now (a macro runs): the editor
    // has said why, and nothing is run.
    virtual bool takeShownText() { return true; }
    // The macro was paused (true) or goes on again or ended (false), by whichever road.
    virtual void pauseChanged(bool paused) { (void)paused; }
    // Nobody can be asked (the desktop session ends without a way to ask): a script changed
    // since it was opened or saved is written, as typed, to a new file beside its own (or in
    // untitledFolder when it has none or its folder takes no file), never over a file. The
    // new file's path; empty when nothing was changed, the same text was kept so already,
    // text changed since it was kept went over that copy, or nothing could be written.
    virtual std::string keepChangesUnasked(const std::string& untitledFolder)
    {
        (void)untitledFolder;
        return {};
    }

protected:
    ~EngineEditor() = default;
};

// The BASIC engine as the program's script host sees it: an automation object driven
// by DISPID (methods 24 AddExtension, 65 AddObject, 38 DeclareFunction, 48 RemoveObject,
// 40 AddModule, 39 CloseEngine, 43 GetMacroState, 28 ExecuteCommand, 96 and 100 show and
// hide the editor; properties 8 code, 10/11/13 last error, 16 file name, 19 paused,
// 20 running, 32 event mode, 94 editor shown, 107 armed and the editor settings), raising
// its events through one connection point (2 DebugPrint, 3 DoEvents, 5 ErrorAlert,
// 21 MacroBegin, 22 MacroEnd, 23 OverrideMenuCommand, 30 OverrideModalWindowOwner,
// 31 ModalDialog, 34 WindowHandle, 35 CloseWindow, 39 ModalIdeDialog). It runs scripts on the
// GUI thread; it does not pump messages itself: DoEvents raises its event and the host pumps.
class BasicEngine : public automation::CEventTarget, private InterpreterHost
{
public:
    // Engine commands (ExecuteCommand).
    enum Command : int16_t
    {
        CommandOpen = 1,   // the editor's file-open dialog
        CommandRun = 6,    // run the script (procedural) or arm it (event-driven)
        CommandEnd = 8,    // stop the running macro
        CommandClose = 37, // close the script (a changed one asks to be saved first)
        // Asks to save a changed script, closing nothing: FALSE when the user cancelled.
        CommandSaveChanges = 38,
    };
    // The read-only property that is TRUE while an event-driven script is armed: its handlers
    // answer events although no macro runs.
    static constexpr automation::DISPID kArmedProperty = 107;
    // Events, by DISPID.
    enum Event : automation::DISPID
    {
        EventDebugPrint = 2,
        EventDoEvents = 3,
        EventErrorAlert = 5,
        EventMacroBegin = 21,
        EventMacroEnd = 22,
        EventOverrideMenuCommand = 23,
        EventOverrideModalWindowOwner = 30,
        EventModalDialog = 31,
        EventWindowHandle = 34,
        EventCloseWindow = 35,
        EventModalIdeDialog = 39,
    };

    BasicEngine();
    ~BasicEngine() override;

    // The engine's class and event interface identifiers.
    static automation::Guid engineClsid();
    static automation::Guid engineEventsIid();
    // The engine's event interface with every event it declares.
    static const automation::InterfaceDescription& eventsInterface();
    // A new engine (one reference, the caller's).
    static automation::DispatchPtr create();

    automation::HRESULT GetIDsOfNames(std::string_view name, automation::DISPID& dispid) override;
    automation::HRESULT Invoke(automation::DISPID dispid, uint16_t flags,
                               std::span<automation::Variant> args, automation::Variant* result,
                               automation::DispatchError* error) override;

    Interpreter& interpreter() { return m_interpreter; }

    // The editor's view of the engine.
    void setEditor(EngineEditor* editor);
    const std::string& code() const { return m_code; }
    const std::string& fileName() const { return m_fileName; }
    // Replaces the script's code: false on a syntax error, or while a macro runs (busy()).
    bool setCode(const std::string& code) { return loadCode(code); }
    bool openScript(const std::string& path) { return openFile(path); }
    // Writes the current code to path as the system writes every file whole (see
    // platform::win::AtomicReplace) and makes it the script's file name. On failure error,
    // when given, receives the errno (EACCES for a read-only file) and nothing changes.
    bool saveScript(const std::string& path, int* error = nullptr);
    // The editor's changed text kept where nobody is asked (EngineEditor::keepChangesUnasked).
    std::string keepChangesUnasked(const std::string& untitledFolder)
    {
        return m_editor ? m_editor->keepChangesUnasked(untitledFolder) : "";
    }
    void runScript() { executeCommand(CommandRun); }
    // Runs (or, in Event-driven Mode, arms) the script the editor shows: the editor's text
    // becomes the script's code first. Every road that runs "the script in the editor" comes
    // here, so none of them runs an older text. A paused macro goes on instead, where it
    // paused, with the code it started with (that code cannot be replaced under it).
    void runShownScript();
    // Asks the running macro to stop at its next statement and disarms an event-driven
    // script, as a put of Running = FALSE does. Any thread.
    void requestStop();
    // Calls hook on the GUI thread every `statements` statements while a macro runs without
    // reaching DoEvents (a count, not a clock; 0 or no hook: never), so the host can look
    // for a stop key while the GUI thread is busy with the script.
    void setStatementHook(std::function<void()> hook, uint32_t statements);
    void stopScript() { executeCommand(CommandEnd); }
    bool armed() const { return m_armed; }
    void pauseScript(bool paused);
    automation::Variant setting(automation::DISPID id) const;
    // The editor's frame was moved or resized by the user: its frame's left and top and its
    // client size become the settings Left, Top, Width and Height (DISPIDs 90 to 93), which the
    // host reads to keep them. The editor is not told again.
    void editorPlaced(int32_t left, int32_t top, int32_t width, int32_t height);
    bool editorShown() const { return m_editorShown; }
    // The editor's close box: asks the host (CloseWindow), which hides the editor.
    void requestEditorClose();
    // The editor opens (true) or closed (false) a modal dialog of its own.
    void editorDialog(bool modal);
    // The window the host named as the editor's owner (WindowHandle), 0 for none.
    int32_t ownerWindow() const { return m_ownerWindow; }

    // How an event that comes while its own handler runs (waiting in a box or in DoEvents) is
    // treated. Such an event is kept and handed to the handler once it has returned: the
    // latest of each handler and subject, in the order the subjects came. The subject is the
    // event's window (its argument "windowname", none for an event of no window) and the
    // arguments named here (a timer's or menu item's number).
    struct EventKeeping
    {
        std::string event; // the event's name in its interface ("TimerTick")
        std::vector<std::string> subject;
        // The subject's next event comes by itself (a window's next scan): one of the subject
        // the handler answers now is let go instead, not run after it.
        bool comesAgain = false;
    };
    // The host's rules; an event without one is kept by its window alone.
    void setEventKeeping(std::vector<EventKeeping> rules) { m_eventKeeping = std::move(rules); }
    // A window closed: the events kept for it are dropped, never delivered.
    void windowClosed(const std::string& window);

    // Called by the sinks on added objects and by function objects.
    void objectEvent(const std::string& objectName, const automation::Guid& eventIid,
                     automation::DISPID dispid, std::span<automation::Variant> args);
    // Runs a function of the script for the host; false with the reason when it fails: the
    // script's error as raised (number 0 for a stopped macro). The failure is also reported
    // once through ErrorAlert.
    bool callFunction(const std::string& name, std::span<automation::Variant> args,
                      automation::Variant& result, ScriptError& failure);

    // The script's handlers of the added objects' events ("EventGenerator_TimerTick"), in
    // the order the objects were added and their events declared.
    std::vector<std::string> eventHandlers() const;

    // True while a macro runs (or waits in DoEvents, MsgBox or a pause): the code cannot be
    // replaced then.
    bool busy() const { return m_interpreter.runDepth() > 0; }
    // The failure text of a change refused while a macro runs.
    static constexpr const char* kBusyText = "The macro is running: stop it first";

private:
    struct Added
    {
        std::string name;
        automation::DispatchPtr object;
        automation::DispatchPtr sink;
        uint32_t cookie = 0;
        bool extension = false;
        automation::Guid eventIid; // of an event source (sink set)
    };

    // InterpreterHost
    void debugPrint(const std::string& text) override;
    void doEvents() override;
    int msgBox(const std::string& text, int buttons, const std::string& title) override;
    // Asks through the "InputBox" dialog hook (platform/win), which the program's UI
    // services answer.
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    automation::DispatchPtr namedObject(const std::string& lowerName) override;
    std::vector<automation::DispatchPtr> extensions() override;
    void statementHook() override;

    static automation::HRESULT busyError(automation::DispatchError* error);
    bool addObject(const std::string& name, const automation::DispatchPtr& object, bool extension);
    bool removeObject(const std::string& name);
    bool executeCommand(int16_t command);
    // The editor's question before the script is closed or replaced; true without an editor.
    bool mayReplaceScript();
    // Puts the engine in event-driven or procedural mode; a change disarms an armed script,
    // and the status line says what the change did.
    void setEventMode(bool eventMode);
    // A stop asked for by the host or the editor: a running macro stops at its next statement,
    // an armed script is disarmed, and the status line says which.
    void stopFromHost(bool sayWhenIdle);
    bool loadCode(const std::string& code);
    bool openFile(const std::string& path);
    bool addModule(const std::string& path);
    void run();
    void reportFailure(RunStatus status);
    // Tells the editor how the run of `name` ended: an error, a stop asked for, or its end.
    void reportEnd(const std::string& name, RunStatus status);
    // Tells the editor (when there is one) what Run did.
    void reportRun(const std::string& text);
    void reportError(const ScriptError& error, const std::string& module);
    // Pauses or resumes the running macro (nothing to pause when none runs) and tells the
    // editor which it is now.
    void setPaused(bool paused);

    Interpreter m_interpreter;
    void showEditor(bool shown);

    std::vector<Added> m_objects;
    EngineEditor* m_editor = nullptr;
    int32_t m_ownerWindow = 0;
    std::map<automation::DISPID, automation::Variant> m_properties;
    std::string m_code;
    // m_code is the module loaded: false after a syntax error or a file that could not be
    // read, when the interpreter still holds the code before it.
    bool m_codeLoaded = false;
    std::string m_fileName;
    bool m_eventMode = true;
    std::atomic<bool> m_armed{false};
    // A stop was asked for since the outermost run began (an End statement is no stop).
    std::atomic<bool> m_stopAsked{false};
    std::vector<EventKeeping> m_eventKeeping;
    // The event handlers on the stack now, outermost first, each with the subject of the event
    // it answers (see EventKeeping): an event whose handler is among them is not delivered
    // into it again.
    struct RunningHandler
    {
        std::string handler;
        std::string subject;
    };
    std::vector<RunningHandler> m_runningHandlers;
    // An event that came while its handler ran: the latest of each handler and subject,
    // delivered once the handler has returned.
    struct KeptEvent
    {
        std::string objectName;
        automation::Guid eventIid;
        automation::DISPID dispid = 0;
        std::string handler;
        std::string window;
        std::string subject;
        std::vector<automation::Variant> args;
    };
    std::vector<KeptEvent> m_keptEvents;
    // The message window whose posted message delivers the kept events from the thread's
    // loop (0 until one is kept), and whether that message is on its way.
    uint32_t m_keptWindow = 0;
    bool m_keptPosted = false;
    void keepEvent(KeptEvent event);
    void deliverKeptEvents();
    void postKeptEvents();
    bool handlerRunning(const std::string& handler) const;
    std::function<void()> m_statementHook;
    bool m_editorShown = false;
    std::string m_errorModule;
    int32_t m_errorLine = 0;
    std::string m_errorText;
};

} // namespace platform::basic
