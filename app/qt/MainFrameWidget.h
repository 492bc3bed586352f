#pragma once

#include "app/automation/AutomationFrame.h"
#include "app/automation/SaxBasicHost.h"
#include "app/automation/SaxBasicObjFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFramePreferences.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/RecentFileList.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "platform/framework/MdiFrame.h"
#include "toolkit/widgets/COXMenuOrganizer.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class COXCoolToolBar;
class DriverApi;
class QLabel;

// The program's main window: the MDI frame that shows CMainFrame. It answers the core's
// questions about the child frames (by window handle, so a closed frame is never touched),
// shows its status text, runs its timers and hands the close to it. GUI thread only.
//
// It is also the window the automation objects drive (AutomationFrame): it registers the
// program's automation classes and stands as their main frame while it lives.
class MainFrameWidget : public platform::framework::MdiFrame,
                        public MainFrameWindow,
                        public SpectrumDocFrame,
                        public AutomationFrame,
                        public ScriptUi
{
public:
    using ChildKind = MainFrameWindow::ChildKind;
    using HMENU = platform::framework::HMENU;

    // When the program's automation classes join the class registry: as the frame is made, or
    // with completeCreate (the program's start, which paints the frame first).
    enum class AutomationClasses
    {
        WithFrame,
        WithCompleteCreate
    };

    MainFrameWidget(DriverApi& driver, uint32_t instanceKey,
                    AutomationClasses classes = AutomationClasses::WithFrame);
    // Writes the preferences back.
    ~MainFrameWidget() override;

    CMainFrame& core() override { return *m_core; }
    // The window's creation, what its first picture needs: status bar, placement, tool bars
    // and menu organiser, and the preferences.
    void OnCreate();
    // The rest of the creation, which the first picture does not need (it comes after the first
    // paint of a frame shown at once): the automation classes when they wait for it, the script
    // engine, set up and told of the frame's creation, and the first driver calls, which load
    // the driver library.
    void completeCreate();
    // Registers the program's automation classes, once.
    void registerAutomationClasses();
    // The frame's control bar of an id (16000 General, 16001 Tundra, 16002 Global, 212 the
    // hidden bar), or null.
    COXCoolToolBar* controlBar(unsigned id) const;
    // The status bar's panes after the first: halted, snapshot, no hardware.
    QString statusPaneText(int pane) const;
    void updateStatusPanes();
    RecentFileList& recentScripts() { return m_recentScripts; }
    // Shows the recent scripts in the "Recent Scripts" menu of the frame's menu and of every
    // template's menu (the placeholder "Recent Scripts" while the list is empty).
    void refreshRecentScriptMenus();
    // Where the frame's script events go (the event generator once scripting joins the
    // program): TimerTick and UserMenu. Unset, they go nowhere.
    void setScriptEvents(std::function<void(int16_t)> timerTick,
                         std::function<void(int32_t)> userMenu);
    // Creates the script engine (when a class is registered under the engine's class id) and
    // sets it up for the frame; the frame's script events go to its event generator.
    void setUpScripting();
    // The script object (always there; without an engine it answers neutrally).
    CSaxBasicObj& scriptObject() { return *m_script; }
    // The engine's editor window, owned by the frame (the engine factory hands it over).
    void adoptScriptEditor(QWidget* editor);
    QWidget* scriptEditor() const { return m_scriptEditor; }
    // The receiver of the work that commands leave for after they returned (a script's start):
    // it arrives as queued calls, which QCoreApplication::sendPostedEvents can run at once.
    QObject* afterCommandQueue() { return &m_afterCommand; }
    bool ideCreated() const { return m_ideCreated; }
    // Open and Execute Script after its question and dialog (also the recent scripts): opens
    // once no macro is on the stack (retried by timer).
    void openScriptWhenIdle(const std::string& path);
    // The auto-run step of a new spectrum window: when AutoRun is enabled, no script has been
    // opened yet and a file is chosen ("XXX": none), opens it ("Encrypted": enciphered) once
    // no macro is on the stack.
    void openAutoRunScript();
    // The end of the session (the session manager's commit request): false refuses it. The
    // changed documents and script are settled as File > Exit settles them
    // (settleUnsavedWork), then a macro still on the stack refuses; where nobody may be asked,
    // the save goes through without a box and the macro runs on (its text kept): a save may be
    // a checkpoint, or be cancelled, and stops nothing.
    bool queryEndSession(bool mayAsk = true);
    // The end of the desktop session (the session manager's Die): the program ends, whatever is
    // open or running. Every unsaved piece of work is kept unasked (settleUnsavedWork), from
    // now on every box takes its answer unseen, a running macro is stopped, the boxes and menus
    // open are dismissed, and the frame closes once they have unwound; then the event loop
    // ends.
    void endWithSession();
    // The program goes on past the session's last save phase (its log-out was cancelled, or
    // it was a checkpoint): the spectrum windows' close writes that the save phase made were
    // not the end's, so a later end makes them again. The user's input, a client's request
    // and the next save phase tell it; the application calls it for a client's request (GUI
    // thread).
    void sessionGoesOn();
    // What the program's end does with unsaved work, for File > Exit (the window's close) and
    // the end of the desktop session alike: every changed document, then the script's typed
    // text (while no macro is on the stack), is asked about (mayAsk: Yes saves, No lets it go,
    // Cancel answers false and keeps everything as it is) or, where nobody can be asked, kept
    // (the script's text even while a macro runs) in new files beside its own (or in the
    // settings folder), which the error log names.
    bool settleUnsavedWork(bool mayAsk);

    // ScriptUi
    bool messageBox(const std::string& text, const std::string& caption, Box box) override;
    void doEvents() override;
    void focusMainFrame() override;
    void addRecentScript(const std::string& path) override;
    int32_t mainWindowHandle() override;
    bool focusWithin(int32_t window) override;
    bool takeStopKey() override;

    const COXMenuOrganizer& menuOrganizer() const { return m_menuOrganizer; }
    const MainFramePreferences& allPreferences() const { return m_preferences; }
    MainFramePreferences& allPreferences() { return m_preferences; }
    // Reads the preferences and the window placement (at creation). Only preferences that were
    // read are written back when the frame goes.
    void readSettings();
    MainFramePreferences& preferencesForEdit() { return m_preferences; }

    // Help: the contents, the index, or the topic of a context id (WinHelp).
    void OnHelpContents();
    void OnHelpIndex();
    void WinHelp(uint32_t contextId) override;
    int openSpectrumDocuments() const { return m_openSpectrumDocuments; }

    // MainFrameWindow
    std::vector<uint32_t> childWindows() override;
    ChildKind childKind(uint32_t frame) override;
    SpectrumScanView* activeSpectrumView(uint32_t frame) override;
    std::string windowTitle(uint32_t frame) override;
    SpectrumScanView* activeView() override;
    bool isWindow(uint32_t window) override;
    std::unique_ptr<FrameHold> holdFrame(uint32_t frame) override;
    void setStatusText(const std::string& text) override;
    void showWarningBox(const std::string& text) override;
    void idleUpdate() override;
    void wakeIdle() override;
    void sendSpectrumCommand(uintptr_t code, intptr_t argument) override;
    void setTimer(unsigned id, unsigned elapseMs) override;
    void killTimer(unsigned id) override;
    void postClose() override;
    void fireTimerTick(int16_t timerId) override;
    void fireUserMenu(int32_t commandId) override;

    // AutomationFrame (the child questions and the timers above answer it too)
    uint32_t activeChildFrame() override;
    bool hasActiveView(uint32_t frame) override;
    std::optional<SpectrumIdentity> spectrumIdentity(uint32_t frame) override;
    CHarluneSpectrumView* spectrumView(uint32_t frame) override;
    CHarluneGridView* gridView(uint32_t frame) override;
    CHarluneGraphView* graphView(uint32_t frame) override;
    void setFrameTitle(uint32_t frame, const std::string& title) override;
    void destroyFrame(uint32_t frame) override;
    std::string makeCloseSaves(uint32_t frame) override;
    void cascadeEnabledChildren() override;
    void tileChildren(bool horizontal) override;
    std::optional<bool> controlBarVisible(unsigned id) override;
    void showControlBar(unsigned id, bool show) override;
    SpectrumFrameBars* spectrumFrameBars(uint32_t frame) override;
    MainFramePreferences* mainPreferences() override { return &m_preferences; }
    void commitPendingEdit() override;
    bool newSpectrumWindow(const std::string& title) override;
    bool newGridWindow(int columns, int rows, int sheets, const std::string& title) override;
    bool newGraphWindow(int traces, int points, const std::string& title) override;
    std::string applicationVersion() override;
    std::string driverVersion() override;
    HMENU templateMenu(ChildKind kind) override;
    void setTemplateMenu(ChildKind kind, HMENU menu) override;
    HMENU loadMenu(unsigned resourceId) override;
    void updateFrameMenu(uint32_t frame, HMENU menu) override;
    void drawMenuBar() override;
    std::vector<HMENU> menusInUse() override;
    int drawChartToClipboard(platform::chart::XrtHandle chart, int format) override;
    int drawChartToFile(platform::chart::XrtHandle chart, const std::string& path,
                        int format) override;

    // SpectrumDocFrame
    SpectrumPreferences& preferences() override { return m_preferences.spectrum; }
    int addOpenSpectrumDocuments(int delta) override;
    void StartNextScan() override { m_core->StartNextScan(); }

    void OnTimer(unsigned id) override;
    intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                             bool& handled) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A menu's or a button's prompt shows while the pointer is on it; then the frame's own
    // text comes back.
    bool event(QEvent* event) override;
    // Pop-up menu 227: the main and the spectrum window's tool bars.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    platform::framework::ChildFrame* frameOf(uint32_t handle) const;
    // The main menu's commands of the frame.
    void installCommands();
    void createStatusBar();
    void createToolBars();
    void saveToolBars();

    std::unique_ptr<CMainFrame> m_core;
    MainFramePreferences m_preferences;
    bool m_settingsRead = false;
    bool m_automationClassesRegistered = false;
    QPointer<COXCoolToolBar> m_generalBar;
    QPointer<COXCoolToolBar> m_tundraBar;
    QPointer<COXCoolToolBar> m_globalBar;
    QPointer<COXCoolToolBar> m_hiddenBar;
    COXMenuOrganizer m_menuOrganizer;
    RecentFileList m_recentScripts{"RecentScripts", "script", 6, 100};
    QLabel* m_statusPanes[3] = {};
    std::function<void(int16_t)> m_timerTick;
    std::function<void(int32_t)> m_userMenu;
    int m_openSpectrumDocuments = 0;
    // Declared last: the engine goes first when the frame is destroyed.
    std::unique_ptr<CSaxBasicObj> m_script;
    CSaxBasicObjFrame m_scriptFrame{m_script.get(), *this};
    QMetaObject::Connection m_focusConnection;
    QMetaObject::Connection m_sessionConnection;
    QMetaObject::Connection m_sessionStateConnection;
    // The session key of the last save phase (each save phase gets a new one; its commit and
    // state requests share it).
    QString m_savePhaseKey;
    // The last save phase made the spectrum windows' close writes, and nothing has shown yet
    // that the program goes on past it: the session's Die that follows does not make them a
    // second time.
    bool m_savePhaseWritesStand = false;
    // Watches for the user's input while m_savePhaseWritesStand.
    QPointer<QObject> m_goingOnLookout;
    void savePhaseBegins(const QString& key);
    void savePhaseEnded(bool saved);
    // The desktop session ends (the session manager's Die): nobody can answer, and the program
    // ends whatever is open or running.
    bool m_endingWithSession = false;
    // The frame's close went through.
    bool m_closed = false;
    std::unique_ptr<QObject> m_quitLookout;
    QPointer<QWidget> m_scriptEditor;
    QObject m_afterCommand;
    // The frame frameOf found last.
    mutable QPointer<platform::framework::ChildFrame> m_lastFrame;
    bool m_ideCreated = false;
    // A script to open once no macro is on the stack, and how.
    enum class PendingOpen
    {
        Command,
        AutoRunPlain,
        AutoRunEnciphered,
    };
    std::string m_pendingScript;
    PendingOpen m_pendingOpen = PendingOpen::Command;
    void openPendingScript();
    bool mayOpenScriptNow() const;
    // The AutoRun script's open (and with it a procedural script's run) is on the stack.
    bool m_autoRunRunning = false;
    // Key presses held back while the statement hook looked for the stop key.
    bool filterStopKey(QObject* receiver, QEvent* event);
    // Ctrl+Break delivered by the event loop runs Stop Script while it is enabled (true: the
    // key was taken).
    bool stopKeyStopsScript(QObject* receiver, QEvent* event);
    // The status bar's message when no prompt shows: "Ready", or the last scan's text.
    QString m_statusText = QStringLiteral("Ready");
    bool m_stopKeySeen = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_heldKeys;
    void installScriptCommands();
    // Runs work from the event loop once the command being handled has returned.
    void afterCommand(std::function<void()> work);
    // Open and Execute's and Recent Scripts' question before a new script replaces a macro
    // that runs or is paused: false when the user keeps it; on Yes the macro is stopped.
    bool stopMacroForNewScript();
    // Open and Execute's open of a script, once the command has returned.
    void openScriptAfterCommand(const std::string& path);
    void readScriptSettings();
    void saveScriptSettings();
    void showIde();
    // A script open waits on this timer while a macro is on the stack (the close waits on
    // CSaxBasicObjFrame's).
    static constexpr unsigned kScriptOpenTimer = 2;
    // How often the end of the session looks again whether a macro, a box or a menu still
    // holds it (ms), and for how many tries before it ends regardless (10 s).
    static constexpr int kSessionEndRetryMs = 50;
    static constexpr int kSessionEndAttempts = 200;
    // Rejects every dialog shown and closes every menu open.
    static void dismissOpenBoxes();
    // Every spectrum window's close saves are to be made again at its close.
    void closeSavesUndone();
    // The rest of endWithSession, from the event loop: try number attempt.
    void finishWithSession(int attempt);
    // Messages of the program's queue that a script's DoEvents dispatches at most.
    static constexpr int kDoEventsMessages = 100;
    void openScriptNow(const std::string& path);
};
