#include "app/qt/HarluneApp.h"

#include "app/automation/qt/AutomationServer.h"
#include "app/dialogs/CreateNewGridDialog.h"
#include "app/dialogs/DataAcquisitionPropertySheet.h"
#include "app/qt/ChildFrameSpectrum.h"
#include "app/qt/MainFrameWidget.h"
#include "app/qt/ScanCountView.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SettingsBackend.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "driver/include/vykdrv32.h"
#include "platform/chart/Xrt.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "platform/win/System.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/SetupDialogPlay.h"
#include "tests/app/qt/frames/MainFrameFixture.h"
#include "tests/app/shell/ShellFakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace win = platform::win;

namespace {

// Counts the idle hook's calls.
class CountingApp : public CHarluneApp
{
public:
    using CHarluneApp::CHarluneApp;
    bool OnIdle(long count) override
    {
        ++idleCalls;
        return CHarluneApp::OnIdle(count);
    }
    int idleCalls = 0;
};

long countOf(const std::vector<std::string>& calls, const std::string& call)
{
    return std::count(calls.begin(), calls.end(), call);
}

class HarluneAppTest : public ::testing::Test
{
protected:
    // The shell's own tests count scans with the small view; one test below opens the real one.
    HarluneAppTest() { CHarluneApp::useScanCountViews(true); }
    ~HarluneAppTest() override { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;

    size_t spectrumDocuments(CHarluneApp& app)
    {
        return app.docTemplate(129) ? app.docTemplate(129)->documents().size() : 0;
    }

    // Starts the program without hardware ("/none") on the seeded synthetic spectrometer, with
    // the real spectrum views, and runs `body` on it; the program is closed after it.
    void runWithoutHardware(
        const std::function<void(DriverLibrary&, CHarluneApp&, MainFrameWidget&)>& body)
    {
        CHarluneApp::useScanCountViews(false);
        seedNoHardwareSpectrometer();
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        {
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance({"/none"}));
            body(library, app, *app.mainFrameWidget());
        }
        CHarluneApp::useScanCountViews(true);
    }
};

TEST_F(HarluneAppTest, StartUpSwitches)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<int> answers;
        bool starts;
        bool hidden;
    };
    const Case cases[] = {
        {"plain", {}, {}, true, false},
        {"a document is ignored", {"spectrum.txt"}, {}, true, false},
        {"hidden", {"/HIDDEN"}, {}, true, true},
        {"cleanregall declined", {"/cleanregall"}, {win::IDNO}, true, false},
        {"cleanreg declined", {"/cleanreg"}, {win::IDNO}, false, false},
        {"two switches are none", {"/cleanreg", "/hidden"}, {}, true, false},
        {"registeronly", {"/registeronly"}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int answer : c.answers)
            ui.answerMessageBox(answer);
        const size_t boxes = ui.messageBoxes().size();
        CHarluneApp app(driver);
        EXPECT_EQ(app.InitInstance(c.arguments), c.starts);
        EXPECT_EQ(ui.messageBoxes().size() - boxes, c.answers.size());
        if (c.starts) {
            EXPECT_EQ(spectrumDocuments(app), 1u);
            EXPECT_EQ(app.mainFrameWidget()->isVisible(), !c.hidden);
        }
    }
}

// Counts the paints of the main frame's widgets, and those that came while the frame had no
// spectrum window yet.
class MainFramePaintWatch : public QObject
{
public:
    MainFramePaintWatch() { qApp->installEventFilter(this); }
    ~MainFramePaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    int paintsBeforeSpectrumWindow = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !widget ||
            !dynamic_cast<MainFrameWidget*>(widget->window()))
            return false;
        ++paints;
        if (widget->window()->findChildren<CChildFrameSpectrum*>().isEmpty())
            ++paintsBeforeSpectrumWindow;
        return false;
    }
};

// A shown start paints its main frame before it makes the first spectrum window, and before it
// returns; a hidden one (by the switch, or for an automation client) paints nothing. Either way
// the script engine, made after the paint, is there when the start returns.
TEST_F(HarluneAppTest, ShownStartPaintsTheFrameBeforeTheFirstWindowHiddenPaintsNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        bool shown;
    };
    const Case cases[] = {
        {"plain", {}, true},
        {"no hardware", {"/none"}, true},
        {"hidden", {"/HIDDEN"}, false},
        {"automation", {"/Automation"}, false},
        {"embedding", {"-Embedding"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainFramePaintWatch watch;
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance(c.arguments));
        EXPECT_EQ(spectrumDocuments(app), 1u);
        EXPECT_EQ(app.mainFrameWidget()->isVisible(), c.shown);
        EXPECT_TRUE(app.mainFrameWidget()->scriptObject().hasEngine());
        if (c.shown) {
            EXPECT_GT(watch.paintsBeforeSpectrumWindow, 0);
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(watch.paints, 0);
        }
    }
}

// Connects one automation client to the program's server and closes it again.
void visitAsClient(CHarluneApp& app)
{
    app::automation::AutomationServer* server = app.automationServer();
    ASSERT_NE(server, nullptr);
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(server->socketPath()));
    ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 1; }));
    client.write("{\"id\":1,\"request\":\"create\",\"progId\":\"Harlune.GenVersion\"}\n");
    ASSERT_TRUE(runUntil([&] { return client.canReadLine(); }));
    EXPECT_EQ(server->clientObjectCount(), 1u);
    client.disconnectFromServer();
    ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 0; }));
}

// Started for an automation client, the program is nobody's: it ends once its last client has
// gone, and the question its close asks (data left on the clipboard) takes its default answer
// without reaching anyone. Started by the user, it stays.
TEST_F(HarluneAppTest, AutomationStartEndsAfterItsLastClientWithoutAsking)
{
    CHarluneApp::useScanCountViews(false);
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    int ended = 0;
    {
        CHarluneApp app(driver);
        app.setEndHandler([&] { ++ended; });
        ASSERT_TRUE(app.InitInstance({"/Automation"}));
        EXPECT_FALSE(app.mainFrameWidget()->isVisible());
        auto* frame = app.mainFrameWidget()->MDIGetActive();
        ASSERT_NE(frame, nullptr);
        auto* view = dynamic_cast<SpectrumViewWidget*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(runUntil([&] { return view->isReady(); }));
        view->core().OnCopyAllSpectralData();
        ASSERT_EQ(view->core().largeClipboard(), 1);

        visitAsClient(app);
        ASSERT_TRUE(runUntil([&] { return ended == 1; }));
    }
    EXPECT_TRUE(ui.messageBoxes().empty());

    CHarluneApp app(driver);
    app.setEndHandler([&] { ++ended; });
    ASSERT_TRUE(app.InitInstance({"/none"}));
    visitAsClient(app);
    // A second visit is served after the first one's leaving was handled.
    visitAsClient(app);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(app.mainFrameWidget()->isVisible());
}

TEST_F(HarluneAppTest, SecondInstanceEndsAtOnce)
{
    CHarluneApp first(driver);
    ASSERT_TRUE(first.InitInstance({}));
    {
        RecordingDriver other;
        CHarluneApp second(other);
        EXPECT_FALSE(second.InitInstance({}));
        EXPECT_EQ(second.mainFrameWidget(), nullptr);
        EXPECT_TRUE(other.calls.empty());
    }
    EXPECT_TRUE(first.mainFrameWidget()->isVisible());
}

TEST_F(HarluneAppTest, RoundRobinScansThroughIdleAndRestsWhenHalted)
{
    CountingApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    const std::string scan = "SingleScan_Thread(" + std::to_string(getpid()) + ")";
    ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) >= 1; }));

    // The scan's completion arrives as the channel's message at the view.
    auto* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<ScanCountView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 3; ++i) {
        const long before = countOf(driver.calls, scan);
        win::PostMessage(view->GetSafeHwnd(), VYK_MSG_BUFFER_FULL, 0, 0);
        ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) > before; }));
    }
    EXPECT_EQ(view->scansReceived(), 3);

    // Halted, the program rests: no scan starts and it uses (almost) no CPU.
    app.mainFrameWidget()->core().SetAcquisitionSuspended(2);
    win::PostMessage(view->GetSafeHwnd(), VYK_MSG_BUFFER_FULL, 0, 0);
    const long scans = countOf(driver.calls, scan);
    // The halted channel message is handled (it has left the view's queue).
    ASSERT_TRUE(runUntil([&] {
        win::MSG pending{};
        return !win::PeekMessage(&pending, view->GetSafeHwnd(), VYK_MSG_BUFFER_FULL,
                                 VYK_MSG_BUFFER_FULL, win::PM_NOREMOVE);
    }));
    // What the halt and that message leave behind (a repaint, a refresh of the bars) may still
    // run on a loaded machine: a first second lets it, and the second one is measured. A
    // program that keeps waking up does so in both.
    {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const int idleCalls = app.idleCalls;
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer wall;
    wall.start();
    QEventLoop rest;
    QTimer::singleShot(1000, &rest, &QEventLoop::quit);
    rest.exec();
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    // The quit timer's own event may wake the hook once; nothing else does.
    EXPECT_LE(app.idleCalls - idleCalls, 2);
    EXPECT_EQ(countOf(driver.calls, scan), scans);
    EXPECT_LT(cpuSeconds, 0.1 * wall.elapsed() / 1000.0);

    app.mainFrameWidget()->core().SetAcquisitionSuspended(0);
    EXPECT_GT(countOf(driver.calls, scan), scans);
}

TEST_F(HarluneAppTest, MainMenuCommands)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    const std::string scan = "SingleScan_Thread(" + std::to_string(getpid()) + ")";
    ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) >= 1; }));

    // Kick Start starts the next scan although one is outstanding.
    const long scans = countOf(driver.calls, scan);
    EXPECT_TRUE(frame.executeCommand(32830));
    EXPECT_EQ(countOf(driver.calls, scan), scans + 1);

    EXPECT_TRUE(frame.executeCommand(32790));
    EXPECT_TRUE(frame.core().snapshotOn());
    EXPECT_TRUE(frame.executeCommand(32790));
    EXPECT_FALSE(frame.core().snapshotOn());

    // File New of the spectrum menu opens a second spectrum window; a grid window is passed
    // over by the round-robin.
    EXPECT_TRUE(frame.executeCommand(32805));
    // The grid's size is asked first; its defaults are taken.
    answerNextModal<CCreateNewGridDialog>([](CCreateNewGridDialog& dialog) { dialog.pressOk(); });
    EXPECT_TRUE(frame.executeCommand(32957));
    EXPECT_EQ(spectrumDocuments(app), 2u);
    EXPECT_EQ(frame.childWindows().size(), 3u);
}

TEST_F(HarluneAppTest, SpectrumWindowsGetTheSpectrumView)
{
    CHarluneApp::useScanCountViews(false);
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    auto* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<SpectrumViewWidget*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(runUntil([&] { return view->isReady(); }));
}

// A scan that failed, overran or was aborted (0x466 to 0x468) is not handled by the spectrum
// view: the round-robin's scan stays pending, and nothing scans until Kick Start. The shell's
// small view, which stands in for it in the other tests, does the same.
TEST_F(HarluneAppTest, AFailedScanStopsTheRoundRobinUntilKickStart)
{
    const std::string scan = "SingleScan_Thread(" + std::to_string(getpid()) + ")";
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    for (const bool spectrumView : {false, true}) {
        for (const unsigned message : {VYK_MSG_TIMEOUT, VYK_MSG_OVERRUN, VYK_MSG_ABORTED}) {
            SCOPED_TRACE(std::string(spectrumView ? "spectrum view " : "small view ") +
                         std::to_string(message));
            CHarluneApp::useScanCountViews(!spectrumView);
            driver.calls.clear();
            CHarluneApp app(driver);
            ASSERT_TRUE(app.InitInstance({"/none"}));
            MainFrameWidget& frame = *app.mainFrameWidget();
            auto* child = frame.MDIGetActive();
            ASSERT_NE(child, nullptr);
            auto* view = child->GetActiveView();
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(dynamic_cast<SpectrumViewWidget*>(view) != nullptr, spectrumView);
            ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) >= 1; }));
            ASSERT_TRUE(frame.core().scanPending());

            const long scans = countOf(driver.calls, scan);
            win::PostMessage(view->GetSafeHwnd(), message, 0, 0);
            ASSERT_TRUE(runUntil([&] {
                win::MSG pending{};
                return !win::PeekMessage(&pending, view->GetSafeHwnd(), message, message,
                                         win::PM_NOREMOVE);
            }));
            EXPECT_TRUE(frame.core().scanPending());
            EXPECT_EQ(countOf(driver.calls, scan), scans);

            EXPECT_TRUE(frame.executeCommand(32830)); // Kick Start
            EXPECT_EQ(countOf(driver.calls, scan), scans + 1);
        }
    }
}

// The driver library runs its start-up (configuration file, operation sets) at the first call,
// so the program's first calls leave it ready to scan without hardware.
TEST_F(HarluneAppTest, RealDriverWithoutHardwareDeliversScans)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        // The blocking scan call: the no-hardware scan runs in the calling thread.
        store.WriteString("Preferences", "SingleThread", "1");
        writeInitialisedDriverSetup();
    }
    std::vector<std::string> reports;
    DriverLibrary library("libVYKDRV32.so",
                          [&](const std::string& message) { reports.push_back(message); });
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    ASSERT_TRUE(library.isLoaded());
    auto* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<ScanCountView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(runUntil([&] { return view->scansReceived() >= 3; }, 10000))
        << view->scansReceived() << " scans; " << (reports.empty() ? "" : reports[0]) << " | "
        << ui.messageBoxes().size()
        << " boxes: " << (ui.messageBoxes().empty() ? "" : ui.messageBoxes()[0].text);
}

// A window's first channel marked as having had no scan (kNoScan at pixel 1000).
void markUnscanned(SpectrumViewWidget* view)
{
    view->core().document().spectra().processed[0][1000] = kNoScan;
}

bool scannedSinceMark(SpectrumViewWidget* view)
{
    return view->core().document().spectra().processed[0][1000] != kNoScan;
}

// The synthetic ramp of the no-hardware set: pixel i lies between i and i + 50.
void expectRamp(const SpectrumArray& values)
{
    for (int i : {1, 100, 1000, 2047}) {
        EXPECT_GE(values[i], i - 0.01) << "pixel " << i;
        EXPECT_LE(values[i], i + 50.01) << "pixel " << i;
    }
}

// The program as scripts/run starts it, on the real driver library bound at its first call:
// several spectrum windows take turns in the round-robin and show the synthetic spectra live.
TEST_F(HarluneAppTest, RealDriverSpectrumWindowsShowLiveSpectra)
{
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    std::vector<std::string> reports;
    DriverLibrary library("libVYKDRV32.so",
                          [&](const std::string& message) { reports.push_back(message); });
    {
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        // The first window scans on its own, as at every start.
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        markUnscanned(views[0]);
        ASSERT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000))
            << (reports.empty() ? "" : reports[0]);
        app.NewSpectrumWindow();
        app.NewSpectrumWindow();
        views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 3u);
        const auto allScanned = [&] {
            return std::all_of(views.begin(), views.end(), scannedSinceMark);
        };

        // Every window scans, and goes on scanning.
        for (int round = 0; round < 2; ++round) {
            std::for_each(views.begin(), views.end(), markUnscanned);
            ASSERT_TRUE(runUntil(allScanned, 10000)) << (reports.empty() ? "" : reports[0]);
        }
        for (SpectrumViewWidget* view : views) {
            expectRamp(view->core().document().spectra().processed[0]);
            // Without a cooled detector or the Quintar lamp unit their bars are hidden.
            auto* child = dynamic_cast<CChildFrameSpectrum*>(view->GetParentFrame());
            ASSERT_NE(child, nullptr);
            EXPECT_TRUE(
                child->controlBar(CChildFrameSpectrum::IDD_ACQUISITION_PARAMETERS)->isVisible());
            EXPECT_FALSE(child->controlBar(CChildFrameSpectrum::IDD_WESSOR_ULMAR)->isVisible());
            EXPECT_FALSE(child->controlBar(CChildFrameSpectrum::IDD_USB_NORREL)->isVisible());
        }
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(ui.messageBoxes().empty());

        // However fast the scans come, each chart is drawn at most once per display frame.
        std::vector<uint64_t> paints;
        for (SpectrumViewWidget* view : views)
            paints.push_back(view->chartWindow().paintCount());
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 5; ++round) {
            std::for_each(views.begin(), views.end(), markUnscanned);
            ASSERT_TRUE(runUntil(allScanned, 10000));
        }
        const qint64 elapsedMs = clock.elapsed();
        for (size_t k = 0; k < views.size(); ++k)
            EXPECT_LE(views[k]->chartWindow().paintCount() - paints[k],
                      static_cast<uint64_t>(elapsedMs / 16 + 2));

        // Snapshot freezes one window while the others go on; the second toggle resumes it.
        SpectrumViewWidget* frozen = views[0];
        EXPECT_TRUE(frozen->GetParentFrame()->executeCommand(32818));
        markUnscanned(frozen);
        for (int round = 0; round < 2; ++round) {
            markUnscanned(views[1]);
            markUnscanned(views[2]);
            ASSERT_TRUE(runUntil(
                [&] { return scannedSinceMark(views[1]) && scannedSinceMark(views[2]); }, 10000));
        }
        EXPECT_FALSE(scannedSinceMark(frozen));
        EXPECT_TRUE(frozen->GetParentFrame()->executeCommand(32818));
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(frozen); }, 10000));

        // Store Dark, Store Reference, then Absorbance: log10((R - D) / (S - D)), 0 where a
        // difference is not positive.
        SpectrumViewWidget* absorbance = views[1];
        const ChannelSpectra& s = absorbance->core().document().spectra();
        // A scan whose pixel 1000 differs from the stored dark and reference: new data (the
        // noise of the ramp makes equal values rare).
        const auto nextNewScan = [&] {
            const auto isNew = [&] {
                return scannedSinceMark(absorbance) &&
                       (!s.darkStored[0] || s.sample[0][1000] != s.dark[0][1000]) &&
                       (!s.referenceStored[0] || s.sample[0][1000] != s.reference[0][1000]);
            };
            markUnscanned(absorbance);
            return runUntil([&] {
                if (scannedSinceMark(absorbance) && !isNew())
                    markUnscanned(absorbance);
                return isNew();
            });
        };
        ASSERT_TRUE(nextNewScan());
        EXPECT_TRUE(absorbance->GetParentFrame()->executeCommand(32816));
        ASSERT_TRUE(nextNewScan());
        EXPECT_TRUE(absorbance->GetParentFrame()->executeCommand(32817));
        EXPECT_TRUE(absorbance->GetParentFrame()->executeCommand(32796));
        ASSERT_EQ(absorbance->core().processingMode(), Absorbance);
        ASSERT_TRUE(nextNewScan());
        int ratios = 0;
        for (int i = 0; i < 2048; ++i) {
            const double sample = s.sample[0][i] - s.dark[0][i];
            const double reference = s.reference[0][i] - s.dark[0][i];
            const double expected =
                (sample <= 0.0 || reference <= 0.0) ? 0.0 : std::log10(reference / sample);
            ASSERT_NEAR(s.processed[0][i], expected, 1e-12) << "pixel " << i;
            ratios += expected != 0.0 ? 1 : 0;
        }
        EXPECT_GT(ratios, 100); // the ramp's noise gives real ratios

        // Closing a window releases its channels; the others keep scanning.
        frozen->GetParentFrame()->close();
        ASSERT_TRUE(runUntil([&] { return spectrumViews(frame).size() == 2; }));
        views = spectrumViews(frame);
        for (int round = 0; round < 3; ++round) {
            std::for_each(views.begin(), views.end(), markUnscanned);
            ASSERT_TRUE(runUntil(allScanned, 10000));
        }
        EXPECT_TRUE(ui.messageBoxes().empty());
    }
    CHarluneApp::useScanCountViews(true);
}

// The driver's own choice: a configuration whose spectrometer type, A/D type, IRQ and base
// address are all 0 pushes nothing to the driver, so the driver keeps what its dialog chose.
constexpr const char* kUnpushedConfiguration =
    "SpectrometerType=Gavrel\r\nADCType=Dovrin\r\nIRQ=0\r\nBaseAddress=0\r\n";

// What the user does in the Configure Hardware dialog, and what the driver then uses.
struct SetupAnswer
{
    const char* name;
    const char* spectrometer; // entries chosen in the dialog's lists
    const char* adc;
    QDialogButtonBox::StandardButton button;
    uint16_t spectrometerAfter; // the driver's types once the road is done
    uint16_t adcAfter;
};

// Plays the answer in the next Configure Hardware dialog, through its lists and buttons.
void answerSetupDialog(const SetupAnswer& answer)
{
    answerNextModal<driver::ui::SetupDialogWindow>([answer](driver::ui::SetupDialogWindow& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure Hardware"));
        chooseSetupEntry(dialog, driver::core::SetupList::Spectrometer, answer.spectrometer);
        chooseSetupEntry(dialog, driver::core::SetupList::Adc, answer.adc);
        clickSetupButton(dialog, answer.button);
    });
}

// The program's first start on a driver not set up yet ("VYKDRV.INI" without "Initialized"):
// the driver asks for its hardware in the program's Configure Hardware dialog during the start.
// OK makes the driver use what was chosen; Cancel changes nothing, and the spectrometer
// configuration's own push then connects the window's instrument.
TEST_F(HarluneAppTest, FirstDriverStartAsksForTheHardwareInTheProgramsDialog)
{
    struct Case
    {
        SetupAnswer answer;
        std::vector<std::string> arguments;
        const char* configuration;
    };
    const Case cases[] = {
        {{"OK", "Lemmik", "NONE", QDialogButtonBox::Ok, VYK_SPEC_LEMMIK, VYK_ADC_NONE},
         {},
         kUnpushedConfiguration},
        {{"Cancel", "Lemmik", "Pavik", QDialogButtonBox::Cancel, VYK_SPEC_ISTREL, VYK_ADC_NONE},
         {"/none"},
         "SpectrometerType=Istrel\r\nADCType=NONE\r\n"},
    };
    CHarluneApp::useScanCountViews(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.name);
        std::remove(driverSetupFile().c_str());
        const std::string spec = writeSpectrometerFile(
            "First.spec", (std::string(c.configuration) + "Initialized=1\r\n").c_str());
        CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        const size_t boxes = ui.messageBoxes().size();
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        {
            SetupDialogWatch watch;
            answerSetupDialog(c.answer);
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance(c.arguments));
            // Asked once, before the start was done.
            EXPECT_EQ(watch.shown, 1);
            ASSERT_TRUE(library.isLoaded());
            std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
            ASSERT_EQ(views.size(), 1u);
            markUnscanned(views[0]);
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
            EXPECT_EQ(library.VYK_GetSpectrometerType(), c.answer.spectrometerAfter);
            EXPECT_EQ(library.VYK_GetADCType(), c.answer.adcAfter);
            EXPECT_EQ(watch.shown, 1);
            EXPECT_EQ(ui.messageBoxes().size(), boxes);
        }
    }
    CHarluneApp::useScanCountViews(true);
}

// Without hardware ("/none"), the first start's dialog cancelled while the window's
// configuration names the hardware the driver already has (so the window pushes nothing): the
// program puts the driver on its no-hardware set, so nothing asks again at the window's first
// scan, and the window scans, with no "Initialization incomplete" box.
TEST_F(HarluneAppTest, CancelledFirstDriverStartWithoutHardwareScansWithoutAskingAgain)
{
    CHarluneApp::useScanCountViews(false);
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=NONE\r\n");
    const std::string spec = writeSpectrometerFile(
        "Default.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    {
        SetupDialogWatch watch(1);
        answerNextModal<driver::ui::SetupDialogWindow>([](driver::ui::SetupDialogWindow& dialog) {
            clickSetupButton(dialog, QDialogButtonBox::Cancel);
        });
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
        ASSERT_EQ(views.size(), 1u);
        markUnscanned(views[0]);
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
        EXPECT_EQ(library.VYK_GetADCType(), VYK_ADC_NONE);
        EXPECT_EQ(watch.shown, 1);
        EXPECT_TRUE(ui.messageBoxes().empty())
            << ui.messageBoxes().front().caption << ": " << ui.messageBoxes().front().text;
    }
    CHarluneApp::useScanCountViews(true);
}

// Spectrometer > Open Configuration with a configuration not set up yet (no "Initialized"):
// the driver shows its Configure Hardware dialog over the program; OK makes the driver use what
// was chosen, Cancel leaves it as it was, and the window scans on either way.
TEST_F(HarluneAppTest, OpeningAConfigurationNotSetUpShowsConfigureHardware)
{
    const SetupAnswer answers[] = {
        {"OK", "Lemmik", "NONE", QDialogButtonBox::Ok, VYK_SPEC_LEMMIK, VYK_ADC_NONE},
        {"Cancel", "Wessor", "Pavik", QDialogButtonBox::Cancel, VYK_SPEC_ISTREL, VYK_ADC_NONE},
    };
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const SetupAnswer& answer : answers) {
        SCOPED_TRACE(answer.name);
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        markUnscanned(views[0]);
        ASSERT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
        ASSERT_EQ(library.VYK_GetSpectrometerType(), VYK_SPEC_ISTREL);

        const std::string spec = writeSpectrometerFile("NotSetUp.spec", kUnpushedConfiguration);
        ui.answerFileDialog({spec});
        ui.answerMessageBox(win::IDNO); // not the default configuration
        const size_t boxes = ui.messageBoxes().size();
        SetupDialogWatch watch;
        answerSetupDialog(answer);
        QAction* item = frames_test::menuAction(frame.menuBar(), app::res::ID_OPEN_CONFIGURATION);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(frames_test::menuText(item), QStringLiteral("Open Configuration..."));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(watch.shown, 1);
        EXPECT_EQ(ui.messageBoxes().size(), boxes + 1);
        EXPECT_EQ(library.VYK_GetSpectrometerType(), answer.spectrometerAfter);
        EXPECT_EQ(library.VYK_GetADCType(), answer.adcAfter);
        markUnscanned(views[0]);
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
        EXPECT_EQ(library.VYK_GetSpectrometerType(), answer.spectrometerAfter);
        EXPECT_EQ(watch.shown, 1);
    }
    CHarluneApp::useScanCountViews(true);
}

// A first start with neither the driver set up nor a default spectrometer configuration chosen:
// each question comes once. The driver's Configure Hardware (its OK connects the choice, which
// the window then runs), the first-start box and the chooser of the default configuration;
// the chooser cancelled writes no file under a made-up name, and the next start asks for the
// configuration again.
TEST_F(HarluneAppTest, FirstStartWithoutAConfigurationAsksEachQuestionOnce)
{
    CHarluneApp::useScanCountViews(false);
    std::remove(driverSetupFile().c_str());
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", "XXXX");
    const std::string madeUp = app::settings::configurationFolder() + "/XXXX";
    std::remove(madeUp.c_str());
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    const auto firstStartBoxes = [&] {
        return std::count_if(
            ui.messageBoxes().begin(), ui.messageBoxes().end(),
            [](const auto& box) { return box.caption == "Select Default Spectrometer"; });
    };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "next start");
        const size_t choosers = ui.fileDialogs().size();
        const long boxes = firstStartBoxes();
        {
            SetupDialogWatch watch;
            if (start == 0)
                answerSetupDialog(
                    {"OK", "Lemmik", "NONE", QDialogButtonBox::Ok, VYK_SPEC_LEMMIK, VYK_ADC_NONE});
            ui.answerFileDialog(std::nullopt); // the chooser cancelled
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance({}));
            std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
            ASSERT_EQ(views.size(), 1u);
            markUnscanned(views[0]);
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
            EXPECT_EQ(watch.shown, start == 0 ? 1 : 0);
            EXPECT_EQ(library.VYK_GetSpectrometerType(), VYK_SPEC_LEMMIK);
            EXPECT_EQ(views[0]->core().configuration().GetSpectrometerType(), VYK_SPEC_LEMMIK);
            EXPECT_EQ(ui.fileDialogs().size(), choosers + 1);
            EXPECT_EQ(firstStartBoxes(), boxes + 1);
        }
        EXPECT_FALSE(std::filesystem::exists(madeUp));
        EXPECT_FALSE(std::filesystem::exists("XXXX"));
    }
    CHarluneApp::useScanCountViews(true);
}

// A default spectrometer configuration left empty is none chosen: each start takes the
// first-start road (its box and the chooser of the configuration) and shows no other box.
TEST_F(HarluneAppTest, AnEmptyDefaultSpectrometerIsTheFirstStartRoad)
{
    CHarluneApp::useScanCountViews(false);
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", "");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "next start");
        ui.clear();
        ui.answerFileDialog(std::nullopt); // the chooser cancelled
        {
            CHarluneApp app(driver);
            ASSERT_TRUE(app.InitInstance({"/none"}));
            std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
            ASSERT_EQ(views.size(), 1u);
            EXPECT_TRUE(runUntil([&] { return views[0]->isReady(); }));
        }
        for (const auto& box : ui.messageBoxes())
            EXPECT_EQ(box.caption, "Select Default Spectrometer") << box.text;
        EXPECT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.fileDialogs().size(), 1u);
    }
    CHarluneApp::useScanCountViews(true);
}

// Open Configuration of a file not set up that names hardware of its own: the hardware chosen in
// Configure Hardware is the one the driver runs and the window keeps, through the window's
// later scans, and the file records it when the window closes; a Cancel keeps the file's own.
TEST_F(HarluneAppTest, OpenConfigurationKeepsTheHardwareChosenInConfigureHardware)
{
    const SetupAnswer answers[] = {
        {"OK", "Lemmik", "NONE", QDialogButtonBox::Ok, VYK_SPEC_LEMMIK, VYK_ADC_NONE},
        {"Cancel", "Lemmik", "NONE", QDialogButtonBox::Cancel, VYK_SPEC_GAVREL, VYK_ADC_NONE},
    };
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const SetupAnswer& answer : answers) {
        SCOPED_TRACE(answer.name);
        const std::string spec = writeSpectrometerFile(
            "OwnHardware.spec", "SpectrometerType=Gavrel\r\nADCType=NONE\r\nIRQ=7\r\n");
        {
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance({}));
            MainFrameWidget& frame = *app.mainFrameWidget();
            std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
            ASSERT_EQ(views.size(), 1u);
            ui.answerFileDialog({spec});
            ui.answerMessageBox(win::IDNO); // not the default configuration
            SetupDialogWatch watch;
            answerSetupDialog(answer);
            QAction* item =
                frames_test::menuAction(frame.menuBar(), app::res::ID_OPEN_CONFIGURATION);
            ASSERT_NE(item, nullptr);
            item->trigger();
            EXPECT_EQ(watch.shown, 1);
            for (int scan = 0; scan < 3; ++scan) {
                markUnscanned(views[0]);
                EXPECT_TRUE(runUntil([&] { return scannedSinceMark(views[0]); }, 10000));
            }
            EXPECT_EQ(library.VYK_GetSpectrometerType(), answer.spectrometerAfter);
            EXPECT_EQ(views[0]->core().configuration().GetSpectrometerType(),
                      answer.spectrometerAfter);
            EXPECT_EQ(watch.shown, 1);
            // The window closes with the program: its configuration is written back.
        }
        std::ifstream in(spec, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find(answer.spectrometerAfter == VYK_SPEC_LEMMIK
                                ? "SpectrometerType=Lemmik\r\n"
                                : "SpectrometerType=Gavrel\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Initialized=1\r\n"), std::string::npos) << text;
    }
    CHarluneApp::useScanCountViews(true);
}

// Types the text into an edit key by key, over what it holds; Return commits it.
void typeInto(QLineEdit* edit, const QString& text, bool commit)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (commit)
        QTest::keyClick(edit, Qt::Key_Return);
}

// A long exposure asked by a typing slip is not waited out: the Emergency Reset button and
// menu item, Global Emergency Reset, Kick Start and a new time typed in the bar each end it
// and bring a scan at once, and the next scan runs at the new time.
TEST_F(HarluneAppTest, EveryRoadEndsALongNoHardwareExposureAtOnce)
{
    runWithoutHardware([&](DriverLibrary& library, CHarluneApp&, MainFrameWidget& frame) {
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        SpectrumViewWidget* view = views[0];
        auto* child = view->GetParentFrame();
        auto* integration = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1006));
        ASSERT_NE(integration, nullptr);
        const auto menuItem = [&](unsigned id) { triggerMenuItem(frame, id); };
        const struct
        {
            const char* name;
            std::function<void()> road;
        } roads[] = {
            {"Emergency Reset button", [&] { ASSERT_TRUE(clickToolButton(frame, 32820)); }},
            {"Emergency Reset menu item", [&] { menuItem(32820); }},
            {"Global Emergency Reset", [&] { menuItem(32791); }},
            {"Kick Start after a script's new time",
             [&] {
                 // As the automation property IntegrationTime stores it: no scan of its own.
                 view->core().record().integration = 100;
                 view->core().UpdateAcquisitionBar();
                 menuItem(32830);
             }},
            {"a new time typed in the bar", [&] { typeInto(integration, "100", true); }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            // Acquisition rests between two scans while the slip is typed ...
            frame.core().SetAcquisitionSuspended(2);
            ASSERT_TRUE(runUntil([&] { return !frame.core().scanPending(); }, 10000));
            typeInto(integration, "60000", true);
            ASSERT_EQ(view->core().record().integration, 60000);
            // ... and resumes: the long exposure starts.
            markUnscanned(view);
            frame.core().SetAcquisitionSuspended(0);
            ASSERT_TRUE(runUntil([&] { return library.VYK_AcquisitionThreadActive() != 0; }));
            road.road();
            EXPECT_EQ(integration->text(), QStringLiteral("100"));
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 2000));
            EXPECT_EQ(view->core().record().integration, 100);
            // The next scan runs at the new time as well.
            markUnscanned(view);
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 2000));
        }
    });
}

// Closing a window pushes the configuration to the driver, which waits for the running scan
// before it touches the connection: a long no-hardware exposure ends for it at once, so the
// close never waits the exposure out, and the other window goes on scanning.
TEST_F(HarluneAppTest, ClosingAWindowDuringALongExposureDoesNotWaitItOut)
{
    runWithoutHardware([&](DriverLibrary& library, CHarluneApp& app, MainFrameWidget& frame) {
        app.NewSpectrumWindow();
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 2u);
        const auto integrationOf = [](SpectrumViewWidget* view) {
            return dynamic_cast<QLineEdit*>(
                platform::framework::GetDlgItem(view->GetParentFrame(), 1006));
        };
        frame.core().SetAcquisitionSuspended(2);
        ASSERT_TRUE(runUntil([&] { return !frame.core().scanPending(); }, 10000));
        for (SpectrumViewWidget* view : views) {
            ASSERT_NE(integrationOf(view), nullptr);
            typeInto(integrationOf(view), "60000", true);
            ASSERT_EQ(view->core().record().integration, 60000);
        }
        frame.core().SetAcquisitionSuspended(0);
        ASSERT_TRUE(runUntil([&] { return library.VYK_AcquisitionThreadActive() != 0; }));

        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(views[0]->GetParentFrame()->close());
        ASSERT_TRUE(runUntil([&] { return spectrumViews(frame).size() == 1u; }, 20000));
        EXPECT_LT(clock.elapsed(), 20000) << "the close waited for the exposure";

        SpectrumViewWidget* left = spectrumViews(frame)[0];
        markUnscanned(left);
        typeInto(integrationOf(left), "100", true);
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(left); }, 5000));
        markUnscanned(left);
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(left); }, 5000));
    });
}

// Every road that sets the running window's integration time hands it to the running scan:
// a long time starts at once and the status bar names it while the exposure runs (never the
// time before, never a driver default); a short time set while the long exposure runs ends
// it, and the next scans run at the short time. A value typed without Enter counts before
// a command that does not take the focus (a tool-bar button, a menu item, an accelerator, a
// client's command).
TEST_F(HarluneAppTest, EveryRoadThatSetsTheTimeReachesTheRunningScanAndTheStatusBar)
{
    runWithoutHardware([&](DriverLibrary& library, CHarluneApp& app, MainFrameWidget& frame) {
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        SpectrumViewWidget* view = views[0];
        auto* child = view->GetParentFrame();
        auto* integration = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1006));
        ASSERT_NE(integration, nullptr);
        const RegistrationRecord& record = view->core().record();

        app::automation::AutomationServer* server = app.automationServer();
        ASSERT_NE(server, nullptr);
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(server->socketPath()));
        ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 1; }));
        int requestId = 0;
        const auto create = [&](const char* progId) {
            const QJsonObject reply = clientRequest(
                client, {{"id", ++requestId}, {"request", "create"}, {"progId", progId}});
            EXPECT_TRUE(reply.value("ok").toBool()) << progId;
            return reply.value("handle").toInteger();
        };
        const qint64 parameters = create("Harlune.SpecAcquisitionParameters");
        const qint64 emergency = create("Harlune.SpecEmergency");
        const auto invoke = [&](qint64 handle, const char* member, QJsonArray args) {
            QJsonObject request{
                {"id", ++requestId}, {"request", "invoke"}, {"handle", handle}, {"member", member}};
            if (!args.isEmpty()) {
                request.insert("call", "put");
                request.insert("args", args);
            }
            const QJsonObject reply = clientRequest(client, request);
            EXPECT_TRUE(reply.value("ok").toBool())
                << member << ": " << reply.value("text").toString().toStdString();
        };
        const auto menuItem = [&](unsigned id) { triggerMenuItem(frame, id); };
        const auto typeUncommitted = [&](int ms) {
            typeInto(integration, QString::number(ms), false);
            // Nothing counts yet.
            QCoreApplication::processEvents();
            ASSERT_NE(record.integration, ms);
        };
        // Configure Data Acquisition from the window's menu: the time typed on its first page,
        // then OK, or Apply and Cancel.
        const auto configure = [&](int ms, bool apply) {
            answerNextModal<CDataAcquisitionPropertySheet>(
                [ms, apply](CDataAcquisitionPropertySheet& sheet) {
                    auto* edit = platform::framework::findControl<QLineEdit>(
                        sheet.GetPage(0), app::dialogs::id::kIntegration);
                    ASSERT_NE(edit, nullptr);
                    edit->setText(QString::number(ms));
                    if (apply) {
                        sheet.pressApply();
                        sheet.pressCancel();
                    } else {
                        sheet.pressOk();
                    }
                });
            menuItem(32819);
        };
        const struct
        {
            const char* name;
            std::function<void(int)> set;
        } roads[] = {
            {"the bar, Enter", [&](int ms) { typeInto(integration, QString::number(ms), true); }},
            {"the bar, then the Kick Start button",
             [&](int ms) {
                 typeUncommitted(ms);
                 ASSERT_TRUE(clickToolButton(frame, 32830));
             }},
            {"the bar, then the Kick Start menu item",
             [&](int ms) {
                 typeUncommitted(ms);
                 menuItem(32830);
             }},
            {"the bar, then the Scope Mode accelerator",
             [&](int ms) {
                 typeUncommitted(ms);
                 QTest::keyClick(integration, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
             }},
            {"the bar, then a client's Kickstart",
             [&](int ms) {
                 typeUncommitted(ms);
                 invoke(emergency, "Kickstart", {});
             }},
            {"Configure Data Acquisition, OK", [&](int ms) { configure(ms, false); }},
            {"Configure Data Acquisition, Apply", [&](int ms) { configure(ms, true); }},
            {"a client's IntegrationTime",
             [&](int ms) { invoke(parameters, "IntegrationTime", {ms}); }},
        };
        const auto statusShows = [&](int ms) {
            return frame.statusBar()->currentMessage().contains(
                QStringLiteral("Integration Time: %1 msec |").arg(ms));
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            // Short scans run ...
            typeInto(integration, "100", true);
            markUnscanned(view);
            ASSERT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 5000));

            // ... and a long time goes to the running scan, and to the status bar.
            road.set(60000);
            EXPECT_EQ(record.integration, 60000);
            EXPECT_EQ(integration->text(), QStringLiteral("60000"));
            EXPECT_TRUE(runUntil([&] { return library.VYK_GetIntegrationTime() == 60000; }, 1000));
            EXPECT_TRUE(runUntil([&] { return statusShows(60000); }, 1000))
                << frame.statusBar()->currentMessage().toStdString();
            ASSERT_TRUE(runUntil([&] { return library.VYK_AcquisitionThreadActive() != 0; }));
            EXPECT_TRUE(statusShows(60000)) << frame.statusBar()->currentMessage().toStdString();

            // The short time set by the same road ends the long exposure.
            markUnscanned(view);
            road.set(100);
            EXPECT_EQ(record.integration, 100);
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 2000));
            EXPECT_TRUE(runUntil([&] { return statusShows(100); }, 1000))
                << frame.statusBar()->currentMessage().toStdString();
            markUnscanned(view);
            EXPECT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 2000));
        }
        client.disconnectFromServer();
        ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 0; }));
    });
}

// Apply in Configure Data Acquisition leaves the dialog open: every window goes on scanning and
// drawing with it open, however often Apply is pressed, with a change or without, and the
// window's new values take effect at once. The dialog opens from inside a running event loop,
// as from the program's own, so its modal loop is nested and the idle hook does not run there.
TEST_F(HarluneAppTest, ApplyKeepsEveryWindowScanningWhileTheDialogStaysOpen)
{
    runWithoutHardware([&](DriverLibrary&, CHarluneApp& app, MainFrameWidget& frame) {
        app.NewSpectrumWindow();
        app.NewSpectrumWindow();
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 3u);
        SpectrumViewWidget* configured = activeView(frame);
        ASSERT_NE(configured, nullptr);
        const auto allScanned = [&] {
            return std::all_of(views.begin(), views.end(), scannedSinceMark);
        };
        const auto everyWindowScansTwice = [&] {
            for (int round = 0; round < 2; ++round) {
                std::for_each(views.begin(), views.end(), markUnscanned);
                if (!runUntil(allScanned, 10000))
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(everyWindowScansTwice());

        const struct
        {
            const char* name;
            const char* typed; // into the integration time, key by key
            int expectedMs;
        } applies[] = {
            // The seeded 4 ms is below the window's lower limit, which it shows.
            {"unchanged", "8", 8},    {"unchanged again", "8", 8},
            {"a new time", "12", 12}, {"the same new time", "12", 12},
            {"back", "8", 8},
        };
        bool answered = false;
        answerNextModal<CDataAcquisitionPropertySheet>([&](CDataAcquisitionPropertySheet& sheet) {
            auto* edit = platform::framework::findControl<QLineEdit>(
                sheet.GetPage(0), app::dialogs::id::kIntegration);
            auto* apply = platform::framework::findControl<QAbstractButton>(&sheet, 12321);
            EXPECT_NE(edit, nullptr);
            EXPECT_NE(apply, nullptr);
            // Before Apply, the windows scan with the dialog open.
            EXPECT_TRUE(everyWindowScansTwice());
            for (const auto& a : applies) {
                if (edit == nullptr || apply == nullptr)
                    break;
                SCOPED_TRACE(a.name);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(a.typed));
                EXPECT_TRUE(apply->isEnabled());
                QTest::mouseClick(apply, Qt::LeftButton);
                EXPECT_EQ(configured->core().record().integration, a.expectedMs);
                EXPECT_TRUE(everyWindowScansTwice());
                EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
            }
            answered = true;
            sheet.pressCancel();
        });
        QTimer::singleShot(0, [&] {
            QAction* item = frames_test::menuAction(frame.menuBar(), 32819);
            ASSERT_NE(item, nullptr);
            item->trigger();
        });
        ASSERT_TRUE(runUntil(
            [&] { return answered && QApplication::activeModalWidget() == nullptr; }, 120000));
        EXPECT_TRUE(everyWindowScansTwice());
        EXPECT_TRUE(ui.messageBoxes().empty());
    });
}

// The real library, with the program's hand-overs and the channel buffers it gives back written
// down in order: a scan handed over owes the driver every channel its record enabled, and the
// next hand-over may come only once each has come back.
class HandOverLog : public DriverLibrary
{
public:
    using DriverLibrary::DriverLibrary;
    int16_t VYK_ParamSet(RegistrationRecord* record) override
    {
        if (record)
            m_sent = *record;
        return DriverLibrary::VYK_ParamSet(record);
    }
    intptr_t VYK_SingleScan_Thread(uint32_t instanceKey) override
    {
        if (m_owed != 0 && m_early.empty())
            m_early = "scan " + std::to_string(m_scans) + " handed over with channel mask " +
                      std::to_string(m_owed) + " of the one before still owed";
        m_owed = 0;
        for (int k = 0; k < 8; ++k)
            if (m_sent.channelEnables[k] != 0)
                m_owed |= 1u << k;
        ++m_scans;
        m_multichannelScans += (m_owed & (m_owed - 1)) != 0 ? 1 : 0;
        return DriverLibrary::VYK_SingleScan_Thread(instanceKey);
    }
    int16_t VYK_BufferEmpty(uint32_t instanceKey, int16_t channel) override
    {
        if (channel >= 0 && channel < 8)
            m_owed &= ~(1u << channel);
        return DriverLibrary::VYK_BufferEmpty(instanceKey, channel);
    }
    // The first hand-over that came before the scan before it was answered whole; empty when
    // there was none.
    const std::string& earlyHandOver() const { return m_early; }
    int multichannelScans() const { return m_multichannelScans; }

private:
    RegistrationRecord m_sent{};
    unsigned m_owed = 0;
    int m_scans = 0;
    int m_multichannelScans = 0;
    std::string m_early;
};

// Opens a spectrum window on the spectrometer configuration file through File > New.
SpectrumViewWidget* newWindowOn(CHarluneApp& app, const std::string& spec)
{
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    MainFrameWidget& frame = *app.mainFrameWidget();
    const size_t before = spectrumViews(frame).size();
    QAction* item = frames_test::menuAction(frame.menuBar(), app::res::ID_FILE_NEW_SPECTRUM);
    EXPECT_NE(item, nullptr);
    if (item == nullptr)
        return nullptr;
    item->trigger();
    std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
    if (views.size() != before + 1)
        return nullptr;
    SpectrumViewWidget* made = activeView(frame);
    EXPECT_NE(made, nullptr);
    return made;
}

// Windows of two and three channels beside windows of one: every channel of every window has
// its data in every scan, through the round-robin and through five Applies in Configure Data
// Acquisition of a window of three channels (whose dialog's loop runs no idle hook), and no
// scan is handed to the driver before every channel of the one before came back.
TEST_F(HarluneAppTest, MultichannelWindowsGetEveryChannelOfEveryScan)
{
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    const std::string two = writeSpectrometerFile(
        "Two.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n"
                    "[Channel0]\r\nChannelEnabled=1\r\n[Channel1]\r\nChannelEnabled=1\r\n");
    const std::string three = writeSpectrometerFile(
        "Three.spec", "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n"
                      "[Channel0]\r\nChannelEnabled=1\r\n[Channel2]\r\nChannelEnabled=1\r\n"
                      "[Channel5]\r\nChannelEnabled=1\r\n");
    HandOverLog library("libVYKDRV32.so", [](const std::string&) {});
    {
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        const std::string single =
            CINIFileSupport(nullptr, 1).GetStringDefault("Preferences", "DefaultSpectrometer", "");
        ASSERT_NE(newWindowOn(app, two), nullptr);
        ASSERT_NE(newWindowOn(app, single), nullptr);
        SpectrumViewWidget* configured = newWindowOn(app, three);
        ASSERT_NE(configured, nullptr);
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 4u);
        std::vector<int> channels;
        for (SpectrumViewWidget* view : views)
            channels.push_back(enabledChannels(view));
        std::sort(channels.begin(), channels.end());
        ASSERT_EQ(channels, (std::vector<int>{1, 1, 2, 3}));

        // The round-robin.
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(library.earlyHandOver(), "");

        // Five Applies with the dialog open.
        ASSERT_NO_FATAL_FAILURE(applyTimesInConfigureDataAcquisition(
            frame, {"8", "8", "12", "12", "8"}, [&](const char* time) {
                EXPECT_EQ(configured->core().record().integration, std::atoi(time));
                EXPECT_TRUE(everyChannelScansTwice(views));
            }));
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(library.earlyHandOver(), "");
        EXPECT_GT(library.multichannelScans(), 20);
        EXPECT_TRUE(ui.messageBoxes().empty());
    }
    CHarluneApp::useScanCountViews(true);
}

// Configure Hardware shown while windows are live, on every road that shows it (a new window
// whose default configuration was never set up, Open Configuration of such a file, a client's
// script telling a configuration that it is not set up): every live window goes on scanning
// while the dialog is open, and after it.
TEST_F(HarluneAppTest, ConfigureHardwareLeavesEveryLiveWindowScanning)
{
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    const std::string notSetUp = writeSpectrometerFile("NotSetUp.spec", kUnpushedConfiguration);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    {
        CHarluneApp app(library);
        ASSERT_EQ(startWithTwoWindows(app).size(), 2u);
        MainFrameWidget& frame = *app.mainFrameWidget();
        ASSERT_TRUE(everyChannelScansTwice(spectrumViews(frame)));

        app::automation::AutomationServer* server = app.automationServer();
        ASSERT_NE(server, nullptr);
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(server->socketPath()));
        ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 1; }));
        const QJsonObject created = clientRequest(
            client, {{"id", 1}, {"request", "create"}, {"progId", "Harlune.SpecSpecInterface"}});
        ASSERT_TRUE(created.value("ok").toBool());
        const qint64 specInterface = created.value("handle").toInteger();

        const auto menuItem = [&](unsigned id) { triggerMenuItem(frame, id); };
        const struct
        {
            const char* name;
            std::function<void()> show;
        } roads[] = {
            {"File > New on a configuration not set up",
             [&] {
                 CINIFileSupport(nullptr, 1)
                     .WriteString("Preferences", "DefaultSpectrometer", notSetUp.c_str());
                 menuItem(app::res::ID_FILE_NEW_SPECTRUM);
             }},
            {"Open Configuration of a file not set up",
             [&] {
                 chooseConfigurationFile(ui, frame, app::res::ID_OPEN_CONFIGURATION, notSetUp);
             }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            const std::vector<SpectrumViewWidget*> live = spectrumViews(frame);
            SetupDialogWatch watch;
            bool answered = false;
            bool scannedMeanwhile = false;
            answerNextModal<driver::ui::SetupDialogWindow>(
                [&](driver::ui::SetupDialogWindow& dialog) {
                    scannedMeanwhile = everyChannelScansTwice(live);
                    answered = true;
                    clickSetupButton(dialog, QDialogButtonBox::Cancel);
                });
            // From inside a running loop, as the program's own: the dialog's loop is nested and
            // runs no idle hook.
            QTimer::singleShot(0, road.show);
            ASSERT_TRUE(runUntil(
                [&] { return answered && QApplication::activeModalWidget() == nullptr; }, 60000));
            EXPECT_TRUE(scannedMeanwhile);
            EXPECT_EQ(watch.shown, 1);
            EXPECT_TRUE(everyChannelScansTwice(spectrumViews(frame)));
        }
        // A client's script that asks for the hardware is answered without the dialog, which
        // nobody at the screen asked for, and every window goes on scanning.
        {
            SetupDialogWatch watch;
            const QJsonObject request{{"id", 2},
                                      {"request", "invoke"},
                                      {"handle", specInterface},
                                      {"member", "Initialized"},
                                      {"call", "put"},
                                      {"args", QJsonArray{false}}};
            client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
            ASSERT_TRUE(runUntil([&] { return client.canReadLine(); }, 10000));
            client.readLine();
            EXPECT_EQ(watch.shown, 0);
            EXPECT_TRUE(everyChannelScansTwice(spectrumViews(frame)));
        }
        client.disconnectFromServer();
        ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 0; }));
        EXPECT_EQ(spectrumViews(frame).size(), 3u);
    }
    CHarluneApp::useScanCountViews(true);
}

// The status line names the window it scans with that window's own time, with windows of
// different times taking turns (one at 100 ms, the others at 10 ms).
TEST_F(HarluneAppTest, StatusLineNamesEachWindowWithItsOwnTime)
{
    runWithoutHardware([&](DriverLibrary&, CHarluneApp& app, MainFrameWidget& frame) {
        app.NewSpectrumWindow();
        app.NewSpectrumWindow();
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 3u);
        std::map<QString, int> times;
        for (size_t i = 0; i < views.size(); ++i) {
            const int ms = i == 2 ? 100 : 10;
            auto* child = views[i]->GetParentFrame();
            auto* integration =
                dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1006));
            ASSERT_NE(integration, nullptr);
            typeInto(integration, QString::number(ms), true);
            ASSERT_EQ(views[i]->core().record().integration, ms);
            times[QString::fromStdString(
                CHarluneSpectrumView::windowNameOf(child->windowTitle().toStdString()))] = ms;
        }
        ASSERT_EQ(times.size(), 3u);
        // Every change of the status line is looked at.
        std::map<QString, int> named;
        std::vector<std::string> wrong;
        const QRegularExpression pattern(
            QStringLiteral("^Now acquiring data for (.+) \\| Integration Time: (\\d+) msec"));
        const auto look = [&](const QString& text) {
            const QRegularExpressionMatch match = pattern.match(text);
            if (!match.hasMatch())
                return;
            const QString name = match.captured(1);
            ++named[name];
            if (times.count(name) == 0 || times[name] != match.captured(2).toInt())
                wrong.push_back(text.toStdString());
        };
        const QMetaObject::Connection watch =
            QObject::connect(frame.statusBar(), &QStatusBar::messageChanged, look);
        EXPECT_TRUE(runUntil(
            [&] {
                return named.size() == 3 &&
                       std::all_of(named.begin(), named.end(),
                                   [](const auto& entry) { return entry.second >= 8; });
            },
            20000));
        QObject::disconnect(watch);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
    });
}

// The help's road to a processed measurement without hardware: with time normalization the
// synthetic ramp divided by 100 ms serves as the darks, by 10 ms as the reference, and a
// sample at 20 ms shows a transmission of (1/20 - 1/100) / (1/10 - 1/100), about 44 %.
TEST_F(HarluneAppTest, TimeNormalizationGivesATransmissionWithoutHardware)
{
    namespace res = app::res;
    runWithoutHardware([&](DriverLibrary&, CHarluneApp&, MainFrameWidget& frame) {
        SpectrumViewWidget* view = spectrumViews(frame).at(0);
        auto* integration =
            dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(view->GetParentFrame(), 1006));
        ASSERT_NE(integration, nullptr);
        const SpectrumArray& sample = view->core().document().spectra().sample[0];
        // Types the time and waits for a scan taken at it: the ramp divided by the time.
        const auto scanAt = [&](int ms) {
            typeInto(integration, QString::number(ms), true);
            return runUntil(
                [&] {
                    return std::abs(sample[1000] * ms - 1025.0) <= 26.0 &&
                           std::abs(sample[2000] * ms - 2025.0) <= 26.0;
                },
                10000);
        };
        triggerMenuItem(frame, res::ID_TIME_NORMALIZED_ENABLE);
        ASSERT_EQ(view->core().timeNormalization(), 1);
        ASSERT_TRUE(scanAt(100));
        triggerMenuItem(frame, res::ID_STORE_REFERENCE_DARK);
        triggerMenuItem(frame, res::ID_STORE_SAMPLE_DARK);
        ASSERT_TRUE(scanAt(10));
        triggerMenuItem(frame, res::ID_STORE_REFERENCE);
        ASSERT_TRUE(scanAt(20));
        triggerMenuItem(frame, res::ID_MODE_TRANSMISSION);
        ASSERT_EQ(view->core().processingMode(), Transmission);
        const double expected = (1.0 / 20 - 1.0 / 100) / (1.0 / 10 - 1.0 / 100) * 100.0;
        const SpectrumArray& shown = view->core().document().spectra().processed[0];
        for (int i = 1000; i < 2048; i += 97)
            EXPECT_NEAR(shown[i], expected, 4.0) << "pixel " << i;
        // Off again: the window writes the setting back for the tests after this one.
        triggerMenuItem(frame, res::ID_TIME_NORMALIZED_ENABLE);
        ASSERT_EQ(view->core().timeNormalization(), 0);
    });
}

// A processed spectrum saved with File > Save > Processed... and opened with File > Open >
// Processed... in a new window shows under the mode and the Y axis it was saved in (the mode's
// menu item checked), frozen on the file's values, and the status line says that the window
// shows the file, never that it acquires.
TEST_F(HarluneAppTest, AnOpenedProcessedFileShowsUnderItsOwnModeAndAxis)
{
    runWithoutHardware([&](DriverLibrary&, CHarluneApp& app, MainFrameWidget& frame) {
        SpectrumViewWidget* source = spectrumViews(frame).at(0);
        markUnscanned(source);
        ASSERT_TRUE(runUntil([&] { return scannedSinceMark(source); }, 10000));
        ASSERT_EQ(source->core().timeNormalization(), 0);
        triggerMenuItem(frame, 32816); // Spectrum > Store Dark
        markUnscanned(source);
        ASSERT_TRUE(runUntil([&] { return scannedSinceMark(source); }, 10000));
        triggerMenuItem(frame, 32817); // Spectrum > Store Reference
        ASSERT_EQ(source->core().document().spectra().darkStored[0], 1);
        ASSERT_EQ(source->core().document().spectra().referenceStored[0], 1);
        struct Case
        {
            const char* name;
            unsigned modeCommand;
            ProcessingMode mode;
            // The name chosen in the save dialog and its filter (1 the kind's, 2 SPC), and the
            // file the save writes.
            const char* chosen;
            int filter;
            const char* written;
            const char* title;
            double yMax;
        };
        const Case cases[] = {
            {"transmission", 32797, Transmission, "meas1.transmission", 1,
             "meas1.Master.Transmission", "Percent Transmission", 120.0},
            {"absorbance", 32796, Absorbance, "meas2.absorbance", 1, "meas2.Master.Absorbance",
             "Absorbance", 4.0},
            {"relative irradiance", 32798, RelativeIrradiance, "meas3.irradiance", 1,
             "meas3.Master.Irradiance", "Relative Irradiance", 2.0},
            {"specular reflection", 33094, SpecularReflection, "meas4.reflection", 1,
             "meas4.Master.Reflection", "Percent Reflection", 120.0},
            {"transmission as SPC", 32797, Transmission, "meas5.transmission", 2,
             "meas5.Master.Transmission.spc", "Percent Transmission", 120.0},
        };
        const std::string folder = frames_test::testDir();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(activeView(frame), source);
            triggerMenuItem(frame, c.modeCommand);
            ASSERT_EQ(source->core().processingMode(), c.mode);
            const SpectrumArray saved = source->core().document().spectra().processed[0];
            ui.answerFileDialog({folder + "/" + c.chosen}, c.filter);
            triggerMenuItem(frame, 32864); // File > Save > Processed...
            const std::string written = folder + "/" + c.written;
            ASSERT_TRUE(std::filesystem::exists(written)) << written;

            // A new window, past its first scan (which puts it in Scope mode).
            app.NewSpectrumWindow();
            SpectrumViewWidget* opened = activeView(frame);
            ASSERT_NE(opened, source);
            markUnscanned(opened);
            ASSERT_TRUE(runUntil([&] { return scannedSinceMark(opened); }, 10000));
            ASSERT_EQ(opened->core().processingMode(), Scope);
            const std::string name = opened->core().windowName();
            std::vector<std::string> acquiring;
            const QMetaObject::Connection watch = QObject::connect(
                frame.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
                    if (text.startsWith(
                            QString::fromStdString("Now acquiring data for " + name + " |")))
                        acquiring.push_back(text.toStdString());
                });
            const size_t boxes = ui.messageBoxes().size();
            ui.answerFileDialog({written});
            triggerMenuItem(frame, 32859); // File > Open > Processed...
            EXPECT_EQ(ui.messageBoxes().size(), boxes);
            EXPECT_EQ(opened->core().processingMode(), c.mode);
            EXPECT_TRUE(frames_test::menuAction(frame.menuBar(), c.modeCommand)->isChecked());
            EXPECT_FALSE(frames_test::menuAction(frame.menuBar(), 32795)->isChecked());
            std::string title;
            double yMax = 0.0;
            namespace chart = platform::chart;
            ASSERT_EQ(chart::XrtGetValues(opened->core().chart(), {{chart::kXrtYAxisTitle, &title},
                                                                   {chart::kXrtYMax, &yMax}}),
                      1);
            EXPECT_EQ(title, c.title);
            EXPECT_DOUBLE_EQ(yMax, c.yMax);

            // The window is handed scans again and again; it shows the file and says so.
            const std::string shows =
                name + " shows the file " + std::filesystem::path(written).filename().string();
            EXPECT_TRUE(runUntil(
                [&] {
                    return frame.statusBar()->currentMessage().toStdString().rfind(shows, 0) == 0;
                },
                10000))
                << frame.statusBar()->currentMessage().toStdString();
            markUnscanned(source);
            ASSERT_TRUE(runUntil([&] { return scannedSinceMark(source); }, 10000));
            const SpectrumArray& shown = opened->core().document().spectra().processed[0];
            for (int i : {1, 100, 1000, 2047})
                EXPECT_NEAR(shown[i], saved[i], 1e-3 * std::abs(saved[i]) + 1e-3) << "pixel " << i;
            QObject::disconnect(watch);
            EXPECT_TRUE(acquiring.empty()) << acquiring.size() << ", the first: " << acquiring[0];

            opened->GetParentFrame()->close();
            ASSERT_TRUE(runUntil([&] { return spectrumViews(frame).size() == 1; }));
        }
    });
}

// Single Exposure in a frozen window right after a new time is typed in the acquisition bar
// shows an exposure of that time: the scan that the new time ended early is not shown, and
// the window is frozen again after the exposure.
TEST_F(HarluneAppTest, SingleExposureAfterANewTimeShowsAnExposureOfThatTime)
{
    runWithoutHardware([&](DriverLibrary& library, CHarluneApp&, MainFrameWidget& frame) {
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        SpectrumViewWidget* view = views[0];
        auto* child = view->GetParentFrame();
        auto* integration = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1006));
        ASSERT_NE(integration, nullptr);
        const auto menuItem = [&](unsigned id) { triggerMenuItem(frame, id); };
        markUnscanned(view);
        ASSERT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 10000));
        menuItem(32818); // Snapshot: frozen, Single Exposure enabled
        ASSERT_EQ(view->core().snapshotState(), 1);

        const struct
        {
            const char* name;
            std::function<void()> road;
        } roads[] = {
            {"menu item", [&] { menuItem(app::res::ID_SINGLE_EXPOSURE); }},
            // To the window's view: the bar's edit keeps Ctrl+Z for its own undo.
            {"accelerator", [&] { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }},
        };
        constexpr int kNewMs = 600;
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            // The frozen window's scans run at 100 ms ...
            typeInto(integration, "100", true);
            ASSERT_TRUE(runUntil([&] {
                return library.VYK_GetIntegrationTime() == 100 &&
                       library.VYK_AcquisitionThreadActive() != 0;
            }));
            // ... when a new time is typed, and Single Exposure follows at once.
            markUnscanned(view);
            QElapsedTimer sinceNewTime;
            sinceNewTime.start();
            typeInto(integration, QString::number(kNewMs), true);
            road.road();
            EXPECT_EQ(view->core().snapshotState(), 99);
            ASSERT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 20000));
            // An exposure of the new time began after it was typed.
            EXPECT_GE(sinceNewTime.elapsed(), kNewMs);
            EXPECT_EQ(view->core().snapshotState(), 1);
            expectRamp(view->core().document().spectra().processed[0]);

            // Frozen again: later scans are not shown.
            markUnscanned(view);
            const uint64_t started = frame.core().scansStarted();
            ASSERT_TRUE(
                runUntil([&] { return frame.core().scansStarted() >= started + 2; }, 20000));
            EXPECT_FALSE(scannedSinceMark(view));
        }
        EXPECT_TRUE(ui.messageBoxes().empty());
    });
}

// A number typed key by key into Average reaches no scan before it is committed; committed,
// it goes to the running scan at once, the box and the status bar show the same value, and a
// new value ends that scan in turn.
TEST_F(HarluneAppTest, TypedAverageCountsOnlyWhenCommitted)
{
    runWithoutHardware([&](DriverLibrary& library, CHarluneApp&, MainFrameWidget& frame) {
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        SpectrumViewWidget* view = views[0];
        auto* child = view->GetParentFrame();
        auto* integration = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1006));
        auto* average = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, 1009));
        ASSERT_NE(integration, nullptr);
        ASSERT_NE(average, nullptr);
        const RegistrationRecord& record = view->core().record();

        // A scan of 999 averages of 100 ms runs.
        frame.core().SetAcquisitionSuspended(2);
        ASSERT_TRUE(runUntil([&] { return !frame.core().scanPending(); }, 10000));
        typeInto(integration, "100", true);
        typeInto(average, "999", true);
        frame.core().SetAcquisitionSuspended(0);
        ASSERT_TRUE(runUntil([&] { return library.VYK_AcquisitionThreadActive() != 0; }));
        ASSERT_EQ(record.scansToAverage, 999);

        const uint64_t started = frame.core().scansStarted();
        const QString status = frame.statusBar()->currentMessage();
        typeInto(average, "99999999", false);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.core().scansStarted(), started);
        EXPECT_EQ(record.scansToAverage, 999);
        EXPECT_EQ(frame.statusBar()->currentMessage(), status);

        QTest::keyClick(average, Qt::Key_Return);
        EXPECT_EQ(record.scansToAverage, 9999);
        EXPECT_EQ(average->text(), QStringLiteral("9999"));
        EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QStringLiteral("Averages: 9999")))
            << frame.statusBar()->currentMessage().toStdString();

        // Average 1 ends the running scan of many averages.
        markUnscanned(view);
        typeInto(average, "1", true);
        EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QStringLiteral("Averages: 1 ")))
            << frame.statusBar()->currentMessage().toStdString();
        EXPECT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 2000));
    });
}

// At the very first start the acquisition bar shows the first window's values.
TEST_F(HarluneAppTest, FirstWindowShowsItsAcquisitionValuesAtOnce)
{
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
    ASSERT_EQ(views.size(), 1u);
    auto* child = views[0]->GetParentFrame();
    const RegistrationRecord& record = views[0]->core().record();
    const struct
    {
        unsigned id;
        int value;
    } fields[] = {
        {1006, record.integration}, {1009, record.scansToAverage}, {1012, record.boxcarHalfWidth}};
    for (const auto& field : fields) {
        auto* edit = dynamic_cast<QLineEdit*>(platform::framework::GetDlgItem(child, field.id));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->text().isEmpty()) << field.id;
        EXPECT_EQ(edit->text(), QString::number(field.value)) << field.id;
    }
    CHarluneApp::useScanCountViews(true);
}

// The main window's status bar names the integration time the window scans at: the driver's
// synthetic channel applies the time it is given, as a device does.
TEST_F(HarluneAppTest, RealDriverStatusBarShowsTheWindowsIntegrationTime)
{
    CHarluneApp::useScanCountViews(false);
    seedNoHardwareSpectrometer();
    CINIFileSupport(nullptr, 1).WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 30);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    {
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        SpectrumViewWidget* view = views[0];
        // The first scans apply the window's time; the status text of the next ones names it.
        for (int scan = 0; scan < 2; ++scan) {
            markUnscanned(view);
            ASSERT_TRUE(runUntil([&] { return scannedSinceMark(view); }, 10000));
        }
        ASSERT_EQ(view->core().record().integration, 30);
        const QString expected = QStringLiteral("Integration Time: 30 msec");
        EXPECT_TRUE(
            runUntil([&] { return frame.statusBar()->currentMessage().contains(expected); }, 10000))
            << frame.statusBar()->currentMessage().toStdString();
    }
    CHarluneApp::useScanCountViews(true);
}

void writeCurrentUser(const char* path, const char* name, const std::string& text)
{
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, path, 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              0);
    win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<PWIN_DWORD>(text.size() + 1));
    win::RegCloseKey(key);
}

std::string readCurrentUser(const char* path, const char* name)
{
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, path, 0, win::KEY_READ, &key) != 0)
        return "(none)";
    char text[256] = {};
    PWIN_DWORD size = sizeof(text) - 1;
    PWIN_DWORD type = 0;
    const long result =
        win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(text), &size);
    win::RegCloseKey(key);
    return result == 0 ? std::string(text) : "(none)";
}

constexpr const char* kPlacementKey =
    "Software\\Varnholt Software\\Harlune Toolbars\\MainWindowSize";

TEST_F(HarluneAppTest, PreferencesAndPlacementRestoredAndWrittenBack)
{
    struct Case
    {
        const char* name;
        std::string placement;
        bool maximized;
        std::string writtenPrefix;
    };
    const Case cases[] = {
        {"maximised", "2,3,-1,-1,-1,-1,10,20,610,420", true, "2,3,"},
        {"malformed", "0,1,2,3", false, "0,1,"},
        {"missing", "", false, "0,1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CINIFileSupport store(nullptr, 1);
            store.WriteString("Preferences", "AlwaysSaveDark", "1");
            store.WriteString("Preferences", "SingleThread", "1");
            store.WriteString("Preferences", "ManufacturingExtensionsEnabled", "1");
        }
        writeCurrentUser(kPlacementKey, "WindowPos", c.placement);
        const std::string scan = "SingleScan(" + std::to_string(getpid()) + ")";
        driver.calls.clear();
        {
            CHarluneApp app(driver);
            ASSERT_TRUE(app.InitInstance({}));
            EXPECT_EQ(app.mainFrameWidget()->isMaximized(), c.maximized);
            EXPECT_EQ(app.manufacturingExtensionsEnabled(), 1);
            // "SingleThread" 1 scans with the blocking call.
            EXPECT_TRUE(runUntil([&] { return countOf(driver.calls, scan) >= 1; }));
            // Removed while the program runs: written back at exit, except the manufacturing
            // switch.
            CINIFileSupport store(nullptr, 1);
            win::HKEY key = 0;
            ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE,
                                        "Software\\Varnholt Software\\Harlune\\Preferences", 0,
                                        win::KEY_ALL_ACCESS, &key),
                      0);
            win::RegDeleteValue(key, "ManufacturingExtensionsEnabled");
            win::RegDeleteValue(key, "PrintBWOnly");
            win::RegCloseKey(key);
            app.mainFrameWidget()->close();
        }
        CINIFileSupport store(nullptr, 1);
        EXPECT_EQ(store.GetStringDefault("Preferences", "AlwaysSaveDark", "?"), "1");
        EXPECT_EQ(store.GetStringDefault("Preferences", "PrintBWOnly", "?"), "1");
        EXPECT_EQ(store.GetStringDefault("Preferences", "OpenFileWavelengthTolerance", "?"),
                  "0.050000000000000");
        EXPECT_EQ(store.GetStringDefault("Preferences", "ManufacturingExtensionsEnabled", "?"),
                  "?");
        EXPECT_EQ(readCurrentUser(kPlacementKey, "WindowPos").rfind(c.writtenPrefix, 0), 0u)
            << readCurrentUser(kPlacementKey, "WindowPos");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
