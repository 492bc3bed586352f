#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSpectrometerConfiguration;
struct RegistrationRecord;

// What the scan start reads and writes of a spectrum view: its registration record, its copy
// of the hardware set-up, its accessory settings and its configuration. GUI thread.
class SpectrumScanView
{
public:
    struct Hardware
    {
        uint16_t spectrometerType = 0;
        uint16_t adcType = 0;
        uint16_t irq = 0;
        uint32_t baseAddress = 0;
        uint16_t serialPort = 0;
        uint16_t pciCardId = 0;
        uint16_t serialPortResolution = 1;
    };

    virtual ~SpectrumScanView() = default;
    virtual RegistrationRecord& registrationRecord() = 0;
    virtual Hardware& hardware() = 0;
    virtual int32_t mavrinModulation() const = 0;
    virtual int16_t strobeEnable() const = 0;
    virtual bool timeNormalized() const = 0;
    virtual CSpectrometerConfiguration& configuration() = 0;
    // Set when the main frame closes: the view stops telling scripts and refilling its bars.
    virtual void setClosing() = 0;
    // Whether the view is frozen by a snapshot (or takes one last exposure before it freezes).
    virtual bool snapshotFrozen() const = 0;
    // What a frozen window shows, said in place of "Now acquiring data" ("shows the file
    // ..."); empty while it shows its scans.
    virtual std::string frozenDisplay() const { return {}; }
    // Whether the view's time acquisition is running (it samples from the scans it is given).
    virtual bool timeAcquisitionRunning() const { return false; }
};

// The script engine as the main frame consults it. The program runs without an engine until
// the scripting host lands; then every action is allowed.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    // Whether the running script defines the function VerifyMenu.
    virtual bool definesVerifyMenu() = 0;
    // Calls VerifyMenu(id); nothing when it returned no value. May throw.
    virtual std::optional<int32_t> callVerifyMenu(int32_t id) = 0;
    // Hands an exception of a script call to the engine's error report.
    virtual void reportError(const std::string& what) = 0;
    virtual bool isRunning() = 0;
    virtual void stop() = 0;
};

// Keeps a child frame from being destroyed while it lives (see MainFrameWindow::holdFrame).
class FrameHold
{
public:
    virtual ~FrameHold() = default;
    // Whether the frame was closed while held: it is out of every list and goes once released.
    virtual bool closed() const = 0;
};

// The main frame's window as CMainFrame drives it; the Qt main window implements it and tests
// record its calls. Child frames are named by their window handles, so a frame that closed is
// recognised and never touched. GUI thread.
class MainFrameWindow
{
public:
    enum class ChildKind
    {
        Spectrum,
        Grid,
        Graph,
        // An owned window or one that is not an MDI child frame: the round-robin passes it.
        Other,
    };

    virtual ~MainFrameWindow() = default;
    // The MDI client's child windows in z-order, topmost first.
    virtual std::vector<uint32_t> childWindows() = 0;
    virtual ChildKind childKind(uint32_t frame) = 0;
    // The frame's active spectrum view, or null (no view, or not a spectrum frame).
    virtual SpectrumScanView* activeSpectrumView(uint32_t frame) = 0;
    // Whether the frame's spectrum view runs a time acquisition.
    virtual bool timeAcquisitionRunning(uint32_t frame)
    {
        const SpectrumScanView* view = activeSpectrumView(frame);
        return view != nullptr && view->timeAcquisitionRunning();
    }
    virtual std::string windowTitle(uint32_t frame) = 0;
    // The active child frame's view, or null.
    virtual SpectrumScanView* activeView() = 0;
    // Whether a window handle names a live window.
    virtual bool isWindow(uint32_t window) = 0;
    // The first pane of the status bar.
    virtual void setStatusText(const std::string& text) = 0;
    // Tells the user at the screen in a warning box, answered by OK.
    virtual void showWarningBox(const std::string& text) = 0;
    // Refreshes the command states of every descendant (WM_IDLEUPDATECMDUI).
    virtual void idleUpdate() = 0;
    // Asks the event loop to call the idle hook once more when it has nothing else to do.
    virtual void wakeIdle() = 0;
    // Sends WM_SPECTRUM_COMMAND to every descendant window.
    virtual void sendSpectrumCommand(uintptr_t code, intptr_t argument) = 0;
    virtual void setTimer(unsigned id, unsigned elapseMs) = 0;
    virtual void killTimer(unsigned id) = 0;
    // Holds a child frame across a call that may run a loop of its own (the driver's box or
    // dialog), in which a client may close the frame: the frame then leaves the screen and
    // every list at once, but it, its view and its document are destroyed only after the hold
    // is gone. Null when the frame is unknown or nothing needs holding.
    virtual std::unique_ptr<FrameHold> holdFrame(uint32_t frame)
    {
        (void)frame;
        return nullptr;
    }
    // Posts WM_CLOSE to the frame.
    virtual void postClose() = 0;
    // Events for scripts (the event source).
    virtual void fireTimerTick(int16_t timerId) = 0;
    virtual void fireUserMenu(int32_t commandId) = 0;
};
