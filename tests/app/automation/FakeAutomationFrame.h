/*
 * Stands in for the program's main frame window in automation tests, answering every query from a
 * public list of children and public maps that a test fills in. Calls that change windows, menus,
 * timers or charts are appended to public vectors so a test can check them afterwards. Touching a
 * handle that is no longer listed throws std::logic_error, which fails the test instead of
 * returning stale data. Timers fire only when the test calls advance(), and they reach the program
 * only through mainFrame->OnTimer. RecordingSink installs itself as the automation error-log sink
 * for as long as it lives.
 */
#pragma once

// A main frame's window for the automation tests: children from a table, recorded calls, and
// window timers that run on a test clock. It is also the CMainFrame's window, so the
// round-robin and the automation objects see the same children.
#include "app/automation/AutomationFrame.h"
#include "app/automation/SpectrumFrameBars.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFramePreferences.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "platform/automation/HandlerGuard.h"
#include "platform/framework/Menu.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A spectrum window's view as the scan start sees it, delivering to the window handle given.
class FakeScanView : public SpectrumScanView
{
public:
    // The configuration file is "scan-view.spec" in HARLUNE_TEST_DIR, or in the working directory
    // when that variable is unset; 0 and the host are passed straight to
    // CSpectrometerConfiguration.
    FakeScanView(uint32_t window, SpectrometerConfigurationHost& host)
        : config(
              std::string(std::getenv("HARLUNE_TEST_DIR") ? std::getenv("HARLUNE_TEST_DIR") : ".") +
                  "/scan-view.spec",
              0, host)
    {
        // Scan data is delivered to this window handle, with an integration of 100.
        record.window = window;
        record.integration = 100;
    }
    RegistrationRecord& registrationRecord() override { return record; }
    Hardware& hardware() override { return hw; }
    // Fixed answers: modulation 5, strobe off, not time-normalized and never frozen; setClosing
    // has no effect.
    int32_t mavrinModulation() const override { return 5; }
    int16_t strobeEnable() const override { return 0; }
    bool timeNormalized() const override { return false; }
    CSpectrometerConfiguration& configuration() override { return config; }
    void setClosing() override {}
    bool snapshotFrozen() const override { return false; }

    // Value-initialised before the constructor body sets its window and integration.
    RegistrationRecord record{};
    Hardware hw;
    CSpectrometerConfiguration config;
};

// One child window of the fake frame. With scanView null, activeSpectrumView returns null and
// timeAcquisitionRunning answers false.
struct FakeChild
{
    uint32_t handle = 0;
    MainFrameWindow::ChildKind kind = MainFrameWindow::ChildKind::Spectrum;
    std::string title;
    AutomationFrame::SpectrumIdentity identity;
    SpectrumScanView* scanView = nullptr;
    bool enabled = true;
};

class FakeAutomationFrame : public AutomationFrame, public MainFrameWindow
{
public:
    using ChildKind = MainFrameWindow::ChildKind;
    using HMENU = AutomationFrame::HMENU;

    // Registers itself on construction, so the automation objects see this frame's children.
    FakeAutomationFrame() { setAutomationFrame(this); }
    ~FakeAutomationFrame() override
    {
        // Clears the registration only if it still points here, so a frame registered later is not
        // unregistered by an earlier one's destruction.
        if (automationFrame() == this)
            setAutomationFrame(nullptr);
    }

    // Children
    FakeChild& add(uint32_t handle, ChildKind kind, const std::string& title)
    {
        // The returned reference is valid only until the next add, because push_back may
        // reallocate the vector.
        children.push_back(FakeChild{handle, kind, title, {}, nullptr, true});
        return children.back();
    }
    void close(uint32_t handle)
    {
        // Removes every child with this handle and clears the active child if it was that one; the
        // view and bar maps keep their entries.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](const FakeChild& c) { return c.handle == handle; }),
                       children.end());
        if (active == handle)
            active = 0;
    }
    const FakeChild* find(uint32_t handle) const
    {
        for (const FakeChild& child : children)
            if (child.handle == handle)
                return &child;
        return nullptr;
    }
    // Every per-window query goes through here, so asking about a closed window throws and fails
    // the test.
    const FakeChild& live(uint32_t handle)
    {
        const FakeChild* child = find(handle);
        if (!child)
            throw std::logic_error("a closed window was touched");
        return *child;
    }

    std::vector<uint32_t> childWindows() override
    {
        std::vector<uint32_t> handles;
        for (const FakeChild& child : children)
            handles.push_back(child.handle);
        return handles;
    }
    ChildKind childKind(uint32_t frame) override { return live(frame).kind; }
    std::string windowTitle(uint32_t frame) override { return live(frame).title; }
    // Uses find rather than live, so a closed handle answers false instead of throwing.
    bool isWindow(uint32_t window) override { return find(window) != nullptr; }
    uint32_t activeChildFrame() override { return active; }
    // True for spectrum, grid and graph children alike; only Other has no view.
    bool hasActiveView(uint32_t frame) override { return live(frame).kind != ChildKind::Other; }
    // Non-spectrum children get nullopt before the throw check, so only a spectrum child whose
    // handle equals throwOnIdentity throws.
    std::optional<SpectrumIdentity> spectrumIdentity(uint32_t frame) override
    {
        const FakeChild& child = live(frame);
        if (child.kind != ChildKind::Spectrum)
            return std::nullopt;
        if (throwOnIdentity == frame)
            throw std::runtime_error("identity");
        return child.identity;
    }
    // Null when the test registered no view for this child, even if the child is a spectrum
    // window.
    CHarluneSpectrumView* spectrumView(uint32_t frame) override
    {
        live(frame);
        const auto it = spectrumViews.find(frame);
        return it == spectrumViews.end() ? nullptr : it->second;
    }
    CHarluneGridView* gridView(uint32_t frame) override
    {
        live(frame);
        const auto it = gridViews.find(frame);
        return it == gridViews.end() ? nullptr : it->second;
    }
    CHarluneGraphView* graphView(uint32_t frame) override
    {
        live(frame);
        const auto it = graphViews.find(frame);
        return it == graphViews.end() ? nullptr : it->second;
    }
    void setFrameTitle(uint32_t frame, const std::string& title) override
    {
        live(frame);
        for (FakeChild& child : children)
            if (child.handle == frame)
                child.title = title;
    }
    // Records the handle before closing, so destroyed keeps the order of the calls.
    void destroyFrame(uint32_t frame) override
    {
        live(frame);
        destroyed.push_back(frame);
        close(frame);
    }
    // Arranging only records a label; no child is moved.
    void cascadeEnabledChildren() override { arranged.push_back("cascade"); }
    void tileChildren(bool horizontal) override
    {
        arranged.push_back(horizontal ? "tile horizontally" : "tile vertically");
    }

    // Throws when no CMainFrame is attached, so a test reaching the core without one fails.
    CMainFrame& core() override
    {
        if (!mainFrame)
            throw std::logic_error("no core");
        return *mainFrame;
    }
    // Unknown bar ids answer nullopt, and showControlBar changes only ids already seeded in bars.
    std::optional<bool> controlBarVisible(unsigned id) override
    {
        const auto it = bars.find(id);
        return it == bars.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    void showControlBar(unsigned id, bool show) override
    {
        if (bars.count(id))
            bars[id] = show;
    }

    // Window timers on a test clock: advance() expires each due timer once per period.
    void setTimer(unsigned id, unsigned ms) override { timers[id] = {ms, nowMs + ms}; }
    // Records the id even when no such timer was set.
    void killTimer(unsigned id) override
    {
        timers.erase(id);
        killed.push_back(id);
    }
    // Each pass fires the earliest due timer at or before the target time, then rescans, so timers
    // set or killed inside OnTimer count. A tie goes to the lower id. Example: setTimer(7, 100) at
    // time 0, then advance(250), fires at 100 and 200, leaves the timer due at 300, and ends at
    // 250. A period of 0 steps by 1 so the loop ends. Time moves on even with no mainFrame.
    void advance(unsigned ms)
    {
        const uint64_t until = nowMs + ms;
        while (true) {
            auto due = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.second <= until &&
                    (due == timers.end() || it->second.second < due->second.second))
                    due = it;
            if (due == timers.end())
                break;
            const unsigned id = due->first;
            nowMs = due->second.second;
            due->second.second += std::max(1u, due->second.first);
            if (mainFrame)
                mainFrame->OnTimer(id);
        }
        nowMs = until;
    }

    // A refused window is neither recorded nor made. Otherwise, for example, newGridWindow(2, 2,
    // 1, "Numbers") records "grid 2x2x1 Numbers" and then runs onNewGrid.
    bool newSpectrumWindow(const std::string& title) override
    {
        if (refuseNewWindows)
            return false;
        opened.push_back("spectrum " + title);
        return true;
    }
    bool newGridWindow(int c, int r, int s, const std::string& title) override
    {
        if (refuseNewWindows)
            return false;
        opened.push_back("grid " + std::to_string(c) + "x" + std::to_string(r) + "x" +
                         std::to_string(s) + " " + title);
        if (onNewGrid)
            onNewGrid();
        return true;
    }
    bool newGraphWindow(int t, int p, const std::string& title) override
    {
        if (refuseNewWindows)
            return false;
        opened.push_back("graph " + std::to_string(t) + "x" + std::to_string(p) + " " + title);
        if (onNewGraph)
            onNewGraph();
        return true;
    }
    std::string applicationVersion() override { return "1.2.3.4"; }
    std::string driverVersion() override { return "5.6.7.8"; }

    // Menus: each template's shared menu; a resource loads as a menu with one item whose id is
    // the resource number.
    HMENU templateMenu(ChildKind kind) override { return templates[kind]; }
    void setTemplateMenu(ChildKind kind, HMENU menu) override { templates[kind] = menu; }
    // Only resources 129, 131 and 210 load; any other id gives 0. Each is a bar with one "&File"
    // popup holding a single item whose id is the resource number.
    HMENU loadMenu(unsigned resourceId) override
    {
        if (resourceId != 129 && resourceId != 131 && resourceId != 210)
            return 0;
        namespace fw = platform::framework;
        const HMENU menu = fw::CreateMenu();
        const HMENU popup = fw::CreatePopupMenu();
        fw::AppendMenu(popup, fw::MF_STRING, resourceId, "resource " + std::to_string(resourceId));
        fw::AppendMenu(menu, fw::MF_POPUP, popup, "&File");
        return menu;
    }
    void updateFrameMenu(uint32_t frame, HMENU menu) override
    {
        live(frame);
        frameMenus.emplace_back(frame, menu);
    }
    void drawMenuBar() override { ++menuBarDraws; }
    // ownMenu comes first, then each template menu in ChildKind order.
    std::vector<HMENU> menusInUse() override
    {
        std::vector<HMENU> menus{ownMenu};
        for (const auto& [kind, menu] : templates)
            menus.push_back(menu);
        return menus;
    }
    // Both draw calls record the request and return drawResult; a clipboard draw has an empty
    // path.
    int drawChartToClipboard(platform::chart::XrtHandle chart, int format) override
    {
        draws.push_back({chart, "", format});
        return drawResult;
    }
    int drawChartToFile(platform::chart::XrtHandle chart, const std::string& path,
                        int format) override
    {
        draws.push_back({chart, path, format});
        return drawResult;
    }

    SpectrumFrameBars* spectrumFrameBars(uint32_t frame) override
    {
        live(frame);
        const auto it = frameBars.find(frame);
        return it == frameBars.end() ? nullptr : it->second;
    }
    MainFramePreferences* mainPreferences() override { return preferences; }

    // MainFrameWindow, for the CMainFrame
    SpectrumScanView* activeSpectrumView(uint32_t frame) override
    {
        // Records the title of each spectrum child looked at; other kinds return null without
        // being recorded.
        const FakeChild& child = live(frame);
        if (child.kind != ChildKind::Spectrum)
            return nullptr;
        scanned.push_back(child.title);
        return child.scanView;
    }
    // Asked of every window at a halt or a request: not a look at a window being scanned.
    bool timeAcquisitionRunning(uint32_t frame) override
    {
        // Only a spectrum child with a scan view asks that view.
        const FakeChild& child = live(frame);
        return child.kind == ChildKind::Spectrum && child.scanView != nullptr &&
               child.scanView->timeAcquisitionRunning();
    }
    // No active view, and status text, warnings, idle work and spectrum commands have no effect;
    // closes, timer ticks and user menus are only recorded.
    SpectrumScanView* activeView() override { return nullptr; }
    void setStatusText(const std::string&) override {}
    void showWarningBox(const std::string&) override {}
    void idleUpdate() override {}
    void wakeIdle() override {}
    void sendSpectrumCommand(uintptr_t, intptr_t) override {}
    void postClose() override { ++closesPosted; }
    void fireTimerTick(int16_t id) override { ticks.push_back(id); }
    void fireUserMenu(int32_t id) override { userMenus.push_back(id); }

    std::vector<FakeChild> children;
    // The spectrum views of spectrum children that have one.
    std::map<uint32_t, CHarluneSpectrumView*> spectrumViews;
    uint32_t active = 0;
    uint32_t throwOnIdentity = 0;
    CMainFrame* mainFrame = nullptr;
    std::map<unsigned, bool> bars;
    // Timer id mapped to its period and its next due time, both in test-clock milliseconds.
    std::map<unsigned, std::pair<unsigned, uint64_t>> timers;
    std::vector<unsigned> killed;
    // The test clock starts at 0 and moves only through advance().
    uint64_t nowMs = 0;
    std::vector<std::string> arranged;
    std::vector<uint32_t> destroyed;
    std::vector<std::string> opened;
    // The script's VerifyMenu refuses every new window: none is made.
    bool refuseNewWindows = false;
    std::function<void()> onNewGrid;
    std::function<void()> onNewGraph;
    // The grid and graph views of grid and graph children that have one.
    std::map<uint32_t, CHarluneGridView*> gridViews;
    std::map<uint32_t, CHarluneGraphView*> graphViews;
    std::map<ChildKind, HMENU> templates;
    HMENU ownMenu = 0;
    std::vector<std::pair<uint32_t, HMENU>> frameMenus;
    int menuBarDraws = 0;
    std::vector<std::string> scanned;
    int closesPosted = 0;
    std::vector<int16_t> ticks;
    std::vector<int32_t> userMenus;
    // Chart pictures asked for (the clipboard's with no path) and the answer to give.
    struct Draw
    {
        platform::chart::XrtHandle chart = 0;
        std::string path;
        int format = 0;
        // The defaulted comparison lets a test compare draws with an expected list.
        bool operator==(const Draw&) const = default;
    };
    std::vector<Draw> draws;
    int drawResult = 0;
    // The spectrum frames' bars, and the main frame's preferences (none: null).
    std::map<uint32_t, SpectrumFrameBars*> frameBars;
    MainFramePreferences* preferences = nullptr;
};

// Counts the lines handlers would write to the error log.
class RecordingSink : public platform::automation::ErrorLogSink
{
public:
    // The sink is installed on construction and cleared on destruction, whichever sink is current
    // then. A null source name is recorded as empty text; the other arguments are ignored.
    RecordingSink() { platform::automation::setErrorLogSink(this); }
    ~RecordingSink() { platform::automation::setErrorLogSink(nullptr); }
    void logException(const char*, const char* sourceName, int) override
    {
        sources.push_back(sourceName ? sourceName : "");
    }
    std::vector<std::string> sources;
};
