#pragma once

#include "app/shell/ActiveConfiguration.h"
#include "app/shell/MainFrameWindow.h"
#include "driver/include/vykdrv32.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CErrorLog;
class DriverApi;

// The main frame's state and its algorithms without a window: the acquisition round-robin over
// the spectrum child frames, the scan start with its driver calls, the acquisition controls
// (halt, one scan, resume, scan for a named window, Kick Start), the global commands, the
// permission hook VerifyCommand, the frame's timers and its close sequence. The Qt main window
// implements MainFrameWindow and forwards to it. GUI thread only.
class CMainFrame
{
public:
    // The driver cache: the hardware configuration last pushed to the driver library.
    struct DriverCache
    {
        uint16_t spectrometerType = 0;
        uint16_t adcType = 0;
        uint16_t irq = 0;
        uint32_t baseAddress = 0;
        uint16_t serialPort = 0;
        uint16_t pciCardId = 0;
        uint16_t channelRotation = 0;
    };

    // While the driver still runs the previous scan, the next start is retried on this timer.
    static constexpr unsigned kScanRetryTimer = 998;
    static constexpr unsigned kScanRetryMs = 2;
    // Ticks of that timer after which a scan whose worker is done but whose message has not
    // come is taken as lost (a failed scan reported otherwise, a hand-over the driver refused):
    // a start does not wait on it for ever.
    static constexpr int kLostScanTicks = 50;
    // The outstanding scan's deadline: one shot, armed as each scan is handed over for what
    // that scan can take, and killed once it is answered, so that nothing wakes the program
    // while scans come back. When it comes the scan is past its bound: it is taken back (a
    // triggered scan is left to wait for its trigger, and the status says so).
    static constexpr unsigned kScanWatchTimer = 996;
    // Watches the hand-over from every event loop, the nested loops of boxes and dialogs
    // included (the idle hook runs only in the outermost): one shot, armed only while
    // something waits on it, that starts a scan that is due, takes over a scan whose window
    // handles its message inside a box's loop, or asks again the windows that refused a scan.
    static constexpr unsigned kScanHandOverTimer = 995;
    static constexpr unsigned kScanWatchMs = 50;
    // What the driver may add to a scan's own time before it gives the scan up (the serial
    // converter's margin, the longest of its back-ends).
    static constexpr unsigned kDriverScanMarginMs = 4000;
    static constexpr unsigned kCloseRetryTimer = 999;
    static constexpr unsigned kCloseRetryMs = 500;
    static constexpr unsigned kFirstScriptTimer = 1000;
    static constexpr unsigned kLastScriptTimer = 9999;
    // The spectrum view's global command message (WM_USER + 300) and its codes.
    static constexpr unsigned WM_SPECTRUM_COMMAND = 0x52C;

    // script may be null (no engine: every action is allowed); errorLog may be null.
    CMainFrame(MainFrameWindow& window, DriverApi& driver, uint32_t instanceKey,
               ScriptHost* script = nullptr, CErrorLog* errorLog = nullptr);

    // The creation's driver calls: fills the driver cache (the program's first calls into the
    // driver library) and sets the Mavrin modulation cache to 5.
    void initDriverCache();

    // Idle hook: starts a scan when none is pending, a spectrum document is open and
    // acquisition is not halted. Answers false: it never asks for more idle time; the frame
    // wakes idle processing again when the pending flag clears or acquisition resumes.
    bool onIdle(int openSpectrumDocuments);

    // Round-robin: the next MDI child frame, or 0 at the end of a pass.
    uint32_t GetNextMDIChild();
    int CountMDIChildren();
    // Marks a scan pending and starts one for the next spectrum child frame; when a whole pass
    // finds none, the pending flag goes back to 0 and nothing starts. While the driver's worker
    // still runs a scan (all windows share one registration, so a new start would re-point the
    // record under the running scan), the start waits on the retry timer with the flag set;
    // the running scan's window hands its changed values to the driver at once (see
    // passChangesToRunningScan). The start also waits while the last scan's messages are still
    // on their way to its window: its data sits in the buffers the next scan fills, and a
    // message of that scan handled while the next one runs would clear the next one's flag.
    void StartNextScan();
    // Called from the last channel's message of the scan handed over last, once its data is
    // copied out of the driver's buffers: when nothing waits to change the next scan (no script
    // runs, acquisition is not halted, the worker is free), starts the next scan now, so that
    // the device integrates while the last one is processed and drawn, and so that scanning
    // goes on while a modal loop keeps the idle hook from running. A start waiting on the
    // retry timer is taken over. True when a scan started; the caller then leaves the pending
    // flag set. False, with the walk unmoved, when the next scan is left to the idle hook.
    // window is the handle the calling view's scans are delivered to; a message of a scan the
    // frame took back (see kScanWatchTimer) answers nothing. 0 answers the scan handed over
    // last whatever its window.
    bool StartNextScanEarly(uint32_t window = 0);
    // True when the driver was asked for the scan. A window inside the handling of a scan
    // message is refused (its next message would be taken inside that handling), unless it is
    // the caller's own (callerWindow) and that is its outermost handling.
    bool StartScan(uint32_t spectrumFrame, uint32_t callerWindow = 0);
    // A scan for the spectrum window whose whole title is name, begun after this call: a
    // scan of that window already under way is given up (its data is returned unread and
    // raises no event, see scanGivenUp), a scan of another window ends as usual, and the
    // requested scan is handed over next; afterwards acquisition is halted. True when the
    // scan was started or is queued to start next; false, with the reason in refusal, when no
    // such window can scan (which then changes nothing).
    bool StartScanForWindow(const std::string& name, std::string* refusal = nullptr);
    // Whether the scan whose message the window handles now was begun before a scan of that
    // window was asked for (StartScanForWindow): it answers nothing and raises no event.
    bool scanGivenUp(uint32_t window) const;
    // Stores the halted word; 0 starts the next scan at once. A halt (1 or 2) while a window's
    // time acquisition runs is refused: the run samples only from the scans it is given and
    // would stand still while it reads running. The refusal is said on the status line and
    // in refusal; false then, and nothing changes.
    bool SetAcquisitionSuspended(int32_t state, std::string* refusal = nullptr);
    // One scan of the round-robin, after which acquisition is halted; refused as a halt is.
    bool SuspendAndStartNextScan(std::string* refusal = nullptr);
    // Why acquisition may not halt now (a window's time acquisition runs); empty when it may.
    std::string haltRefusal();
    // Says a text on the status line (a window's refusal of a command, and why).
    void showStatusText(const std::string& text) { m_window.setStatusText(text); }
    // A window's time acquisition starts or resumes: it samples only from the scans it is
    // given, so a halt (a client's, a request's, a dialog's) ends and acquisition resumes.
    void timeRunNeedsScans();
    int32_t GetAcquisitionSuspended() const { return m_acquisitionHalted; }
    // The spectrum view handled the last channel's message of the outstanding scan (a scan
    // of several channels is answered by its last one only: its data is in the buffers the
    // next scan fills until that message has copied it out).
    void scanMessageHandled(uint32_t window = 0);
    // A scan of the window failed, overran or was aborted (message 0x466 to 0x468): the
    // status line says so, and when it is the scan handed over last, acquisition waits for
    // Kick Start (or another start) as the user was told.
    void scanFailed(uint32_t window, unsigned message);
    // A view begins or ends the handling of a scan message of its window (a box it shows there
    // runs a loop in which other messages and timers are handled).
    void scanHandling(uint32_t window, bool begins);
    // True while any window handles a scan message (its handling is on the stack).
    bool scanBeingHandled() const { return !m_handling.empty(); }
    // The text the status line shows for the window instead of "Now acquiring data" while its
    // scans fail or never come back; empty when its scans come.
    std::string scanProblem(uint32_t window) const;
    // Why no scan of the window comes now: its own scans fail, were refused or never came back,
    // or another window's scan failed and acquisition waits for Kick Start. Empty while its
    // scans come (or one is on its way).
    std::string scanWaitReason(uint32_t window) const;
    bool scanPending() const { return m_scanPending != 0; }
    // True while the scan handed over last has not yet been answered by a message at its
    // window.
    bool scanMessagesOwed() const { return m_scanOutstanding; }
    // Whether the scan handed over last ran wholly with the acquisition values the record holds
    // now: false when the record changed since the scan began, or when changed values were
    // handed to it while it ran (the driver then ends its exposure early).
    bool lastScanTookValues(const RegistrationRecord& record) const;
    // True while a scan start runs (the driver may show a box or dialog inside it).
    bool scanStarting() const { return m_starting; }
    // How many scans the round-robin has handed to the driver.
    uint64_t scansStarted() const { return m_scansStarted; }

    // Non-zero when the action (a MENUVERIFY value) may run.
    int32_t VerifyCommand(int32_t actionId);

    // Commands: Kick Start, the four global commands and the user menu items.
    void OnKickStart();
    void OnGlobalDark();
    void OnGlobalReference();
    void OnGlobalSnapshot();
    void OnGlobalEmergencyReset();
    bool snapshotOn() const { return m_snapshotOn != 0; }
    // Global Snapshot stays on only while a spectrum window is still frozen: once every one
    // is live again (Global Reset or Reference, each window's own Snapshot or Emergency
    // Reset, the frozen ones closed), it turns off, so that the next Global Snapshot freezes.
    // The frame's window calls it before it shows the state.
    void followSnapshots();
    void OnUserMenu(unsigned commandId);

    void OnTimer(unsigned id);

    // The close sequence up to the window's own closing: false when it was deferred (a script
    // is being stopped; timer 999 repeats the close).
    bool OnClose();

    // The AutoRun script settings ("Scripting\\AutoRunScript"): read when the frame is made,
    // "Enabled" and a non-empty "Filename" written back by the close.
    struct AutoRunScript
    {
        uint32_t enabled = 0;
        // "XXX" means none.
        std::string filename = "XXX";
        uint32_t encrypted = 0;
    };
    const AutoRunScript& autoRunScript() const { return m_autoRun; }
    AutoRunScript& autoRunScript() { return m_autoRun; }

    CActiveConfiguration& activeConfiguration() { return m_activeConfiguration; }

    const DriverCache& driverCache() const { return m_cache; }
    const std::string& currentUsbSerial() const { return m_currentUsbSerial; }
    void setCurrentUsbSerial(const std::string& serial) { m_currentUsbSerial = serial; }
    int32_t integrationTime() const { return m_integrationTime; }
    // The integration time the scans of the window with this record run with: the time the
    // driver reported at the end of its last scan with these values, or before there was one,
    // the time the record asks for; never the time of the scan handed over last, which may be
    // another window's.
    int32_t integrationTimeOf(const RegistrationRecord& record) const;
    void setSingleThread(uint32_t singleThread) { m_singleThread = singleThread; }
    uint32_t instanceKey() const { return m_instanceKey; }
    ScriptHost* scriptHost() const { return m_script; }
    void setScriptHost(ScriptHost* script) { m_script = script; }
    // The error log that the frame's handlers report to (may be null).
    void setErrorLog(CErrorLog* errorLog) { m_errorLog = errorLog; }
    CErrorLog* errorLog() const { return m_errorLog; }

private:
    DriverApi& driver() { return m_driver; }
    // The acquisition values of the window whose scan the driver runs, when they changed since
    // the scan began (an emergency reset, a value committed in its bar, a script), go to the
    // driver now: the driver takes them into the running scan (without hardware it also ends
    // an exposure whose time no longer holds; a device finishes the exposure it runs).
    void passChangesToRunningScan();
    // The one road of a window's record to the driver: the record with its timing marked
    // dirty, the strobe switch, then the integration time the driver reports. The frame's
    // scan is the one running from here on.
    void handRecordToDriver(uint32_t spectrumFrame, SpectrumScanView& view);
    // Writes the status text of a scan with the view's values. Its integration time is the
    // window's own, in the unit its acquisition bar shows: the driver's answer is in the
    // driver's unit (a converter clock, a frequency, the Java-driven models' own) and, right
    // after a hand-over, still that of the scan before, often another window's.
    void showScanStatus(uint32_t spectrumFrame, SpectrumScanView& view);
    // The scan handed over last is answered by its window: the driver's time is the one that
    // scan ran with, kept for integrationTimeOf.
    void noteAnsweredScanTime();
    // Why the driver refused the scan just started, from what its start answered; nothing
    // when it took the scan.
    std::optional<std::string> startRefusal(intptr_t answer);
    void sendGlobal(int32_t actionId, uintptr_t code, intptr_t argument);
    // True while a new start must wait for the scan handed over last: the worker still runs
    // it, or its messages have not yet reached its (still open) window.
    bool lastScanUnanswered();
    enum class Walk
    {
        Started,
        // Every spectrum window refused the scan for now (not ready, handling its last one).
        Refused,
        NoSpectrumWindow,
        // Acquisition is halted and no scan is asked for.
        Halted,
    };
    // One walk of the round-robin from the remembered child: hands a scan to the first
    // spectrum window that takes it (see StartScan for callerWindow). While a window's scan
    // was asked for, only that window is served, and the round-robin's position stays.
    Walk walkToNextScan(uint32_t callerWindow);
    int handlingDepth(uint32_t window) const;
    bool requested(uint32_t spectrumFrame) const;
    // The number of the scan handed to the window last (0: none yet).
    uint64_t lastScanOf(uint32_t window) const;
    // A tick of the deadline's shot (deadline) or of the hand-over's.
    void watchHandOver(bool deadline);
    void armDeadline();
    void armHandOver();
    void stopDeadline();
    void stopHandOver();
    void stopWatch();
    // The scan handed over last was answered by its window (or failed): its deadline goes,
    // and a program halted now says so.
    void scanAnswered();
    // The status line's text of a program at rest after a halt, behind what the last scan
    // left to say (empty: nothing).
    void showHalted(const std::string& before = {});
    bool haltedAtRest() const { return m_acquisitionHalted == 2 && m_requestedFrames.empty(); }
    // Whether the scan handed over last has an answer from its window: its message arrived,
    // though its handling may still run inside a box's loop.
    bool outstandingScanArrived();
    void setScanProblem(uint32_t window, std::string text);

    MainFrameWindow& m_window;
    DriverApi& m_driver;
    ScriptHost* m_script;
    CErrorLog* m_errorLog;
    uint32_t m_instanceKey;

    int32_t m_scanPending = 0;
    uint64_t m_scansStarted = 0;
    int32_t m_acquisitionHalted = 0;
    uint32_t m_rememberedChild = 0;
    int32_t m_snapshotOn = 0;
    DriverCache m_cache;
    std::string m_currentUsbSerial;
    int32_t m_mavrinModulation = 5;
    int32_t m_integrationTime = 0;
    uint32_t m_singleThread = 0;
    bool m_startDeferred = false;
    // The scan handed over last has had no message at its window yet.
    bool m_scanOutstanding = false;
    // Changed values were handed to the scan while it ran.
    bool m_scanRetimed = false;
    int m_lostScanTicks = 0;
    bool m_deadlineOn = false;
    bool m_handOverOn = false;
    // What the scan handed over last may take (ms), and whether its deadline has passed.
    long long m_scanDeadlineMs = 0;
    bool m_scanOverdue = false;
    // The spectrum frames whose scans were asked for, in order, not yet handed over.
    std::vector<uint32_t> m_requestedFrames;
    // Per window: the number of the scan handed to it last, and the last scan number that a
    // request for a new scan of it gave up.
    std::vector<std::pair<uint32_t, uint64_t>> m_windowScans;
    std::vector<std::pair<uint32_t, uint64_t>> m_givenUpScans;
    // A failed scan the user was told of: nothing starts until a start is asked for.
    bool m_failedWaiting = false;
    // A scan start is under way.
    bool m_starting = false;
    // Why the driver refused the scan started last (empty: it took it).
    std::string m_startRefusal;
    // Why a window's scans fail or never come, by its window handle.
    std::vector<std::pair<uint32_t, std::string>> m_scanProblems;
    // The handlings of scan messages under way, innermost last: the window, and the number of
    // the scan handed to it last as the handling began (the scan whose message it is).
    std::vector<std::pair<uint32_t, uint64_t>> m_handling;
    // The frame whose scan was handed to the driver last, and the record as it was sent.
    uint32_t m_scanFrame = 0;
    RegistrationRecord m_sentRecord{};
    // Per window, the time the driver reported for its last answered scan, with the values
    // the window asked for then.
    struct WindowTime
    {
        uint32_t window = 0;
        int32_t integration = 0;
        int32_t microsecondFlag = 0;
        int32_t microsecondTime = 0;
        int32_t driverTime = 0;
    };
    std::vector<WindowTime> m_windowTimes;
    int32_t m_verifyMenuBusy = 0;
    AutoRunScript m_autoRun;
    CActiveConfiguration m_activeConfiguration;
};
