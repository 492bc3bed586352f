// The program's spectrum windows never stop unannounced: on every road that asks the user
// something while windows scan, every other window goes on scanning while the box or dialog
// is up, and every window scans once it has closed, or says in the status line why it does
// not. A table of roads and of window set-ups (channels, rotation modes, the A/D types
// Configure Hardware offers), then a seeded random walk over them. Offscreen, on the real
// driver library without hardware.
#include "app/automation/qt/AutomationServer.h"
#include "app/dialogs/DataAcquisitionPropertySheet.h"
#include "app/dialogs/WarningDialog.h"
#include "app/qt/ChildFrameSpectrum.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/framework/ChildFrame.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/SetupDialogPlay.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace ui = platform::qt;

// How long a window may take to show a new scan (or the reason it has none) before the rule
// counts as broken: far above any scan of the synthetic set, and above the frame's bound for
// a scan that never comes back (the driver's margin of 4 s) on a loaded machine.
constexpr int kScanBoundMs = 10000;

std::string testPath(const std::string& name)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = testPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A window set-up: its channels, its rotation and its A/D type.
struct WindowSetup
{
    std::string name;
    int channels = 1;
    // 0: none; 1: the rotation's last channel; 2: plus mode (last channel + 256).
    int rotation = 0;
    std::string adc = "NONE";
    // Scope mode saturates on every scan (the saturation warning).
    bool saturates = false;
};

std::string specText(const WindowSetup& setup)
{
    std::ostringstream text;
    text << "[General]\r\nSpectrometerType=Istrel\r\nADCType=" << setup.adc
         << "\r\nInitialized=1\r\n";
    if (setup.rotation != 0)
        text << "BrontelRotation=" << (setup.channels - 1 + (setup.rotation == 2 ? 256 : 0))
             << "\r\n";
    if (setup.saturates)
        text << "ScopeModeSaturationThreshold=100\r\n";
    for (int c = 0; c < setup.channels; ++c)
        text << "[Channel" << c << "]\r\nChannelEnabled=1\r\n";
    return text.str();
}

// The driver set up before, the first window without A/D, a short time, the threaded scan
// and the saturation warning as a box.
void seedProgram(bool driverSetUp = true)
{
    if (driverSetUp)
        writeInitialisedDriverSetup();
    else
        writeDriverSetup("SpectrometerType=Istrel\r\nADCType=NONE\r\n");
    const std::string spec = writeFile("Default.spec", specText({"default"}));
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("Preferences", "ScopeModeSaturatedWarning", 1);
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
}

constexpr const char* kNotSetUp =
    "[General]\r\nSpectrometerType=Gavrel\r\nADCType=Dovrin\r\nIRQ=0\r\nBaseAddress=0\r\n";

class Harness
{
public:
    explicit Harness(ui::ScriptedUiServices& services) : m_ui(services)
    {
        m_ui.setMessageBoxHandler([this](const ui::ScriptedUiServices::MessageBoxCall& call) {
            // The driver's own boxes come inside a scan's start, which no other start may
            // enter: noted once, not waited on at every scan.
            if (call.caption.rfind("VYKDrv", 0) == 0) {
                if (m_driverBoxes++ == 0)
                    failures.push_back(road + ": the driver's box \"" + call.text.substr(0, 40) +
                                       "\" came inside a scan's start");
                return ui::kIdOk;
            }
            checkWhileUp("the box \"" + call.text.substr(0, 60) + "\"");
            switch (call.flags & ui::kMbTypeMask) {
            case ui::kMbYesNo:
            case ui::kMbYesNoCancel:
                return ui::kIdNo;
            case ui::kMbOkCancel:
                return ui::kIdCancel;
            default:
                return ui::kIdOk;
            }
        });
        m_ui.setInputBoxHandler([this](const ui::InputBoxRequest&) {
            checkWhileUp("an input box");
            return std::optional<std::string>("1");
        });
        // Dialogs with loops of their own are met from inside their loops.
        m_modalPoll.setInterval(5);
        QObject::connect(&m_modalPoll, &QTimer::timeout, [this] { pollModal(); });
        m_modalPoll.start();
    }
    ~Harness()
    {
        m_ui.setMessageBoxHandler(nullptr);
        m_ui.setInputBoxHandler(nullptr);
    }

    bool start(std::vector<std::string> arguments = {"/none"})
    {
        m_library = std::make_unique<DriverLibrary>("libVYKDRV32.so", [](const std::string&) {});
        m_app = std::make_unique<CHarluneApp>(*m_library);
        if (!m_app->InitInstance(arguments))
            return false;
        return spectrumViews().size() == 1;
    }

    CHarluneApp& app() { return *m_app; }
    MainFrameWidget& frame() { return *m_app->mainFrameWidget(); }

    std::vector<SpectrumViewWidget*> spectrumViews() { return ::spectrumViews(frame()); }

    std::string nameOf(SpectrumViewWidget* view)
    {
        return CHarluneSpectrumView::windowNameOf(
            view->GetParentFrame()->windowTitle().toStdString());
    }

    // The reason the frame gives for a window's missing scans; empty when none.
    std::string reasonOf(SpectrumViewWidget* view)
    {
        return frame().core().scanProblem(view->core().record().window);
    }

    // Every view that is ready and not inside its own scan's handling (the box's own window)
    // scans, or says why not, within the bound. failure names those that did neither.
    bool everyWindowScans(const std::vector<SpectrumViewWidget*>& views, std::string& failure)
    {
        std::vector<QPointer<SpectrumViewWidget>> watched;
        for (SpectrumViewWidget* view : views) {
            if (!view->isReady() || view->core().scanHandlingDepth() > 0)
                continue;
            for (int k = 0; k < kSpectrumChannels; ++k)
                view->core().document().spectra().sample[k][1000] = kNoScan;
            watched.emplace_back(view);
        }
        const auto done = [&](SpectrumViewWidget* view) {
            if (view == nullptr)
                return true; // closed meanwhile
            for (int k = 0; k < kSpectrumChannels; ++k)
                if (view->core().document().spectra().sample[k][1000] != kNoScan)
                    return true;
            return !reasonOf(view).empty();
        };
        // A dialog that comes up meanwhile (a window's saturation warning) is met from here:
        // the timer whose check runs this loop does not fire again inside it.
        const bool all = runUntil(
            [&] {
                pollModal();
                return std::all_of(watched.begin(), watched.end(), done);
            },
            kScanBoundMs);
        for (const QPointer<SpectrumViewWidget>& view : watched)
            if (!done(view))
                failure += (failure.empty() ? "" : ", ") + nameOf(view);
        return all;
    }

    // Inside a box's or dialog's loop: every other window goes on scanning.
    void checkWhileUp(const std::string& what)
    {
        ++boxes;
        // A box the driver shows inside a scan's start belongs to that start's window; no
        // other start may enter the driver meanwhile.
        if (frame().core().scanStarting())
            return;
        std::string stuck;
        if (!everyWindowScans(spectrumViews(), stuck))
            failures.push_back(road + ": while " + what + " was up, no scan and no reason in " +
                               stuck);
    }

    void checkAfter()
    {
        std::string stuck;
        if (!everyWindowScans(spectrumViews(), stuck))
            failures.push_back(road + ": after it, no scan and no reason in " + stuck);
    }

    // What answers a dialog of the road's own (Apply in Configure Data Acquisition); unset,
    // the dialog is cancelled.
    std::function<bool(QWidget*)> dialogAnswer;

    ui::ScriptedUiServices& services() { return m_ui; }

    // How many Configure Hardware dialogs are cancelled before one is answered OK (-1: all).
    int setupCancels = -1;

    int boxes = 0;
    std::string road;
    std::vector<std::string> failures;

private:
    void pollModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog met is not met again from the loops its check runs; one that comes up
        // inside them (a window's saturation warning) is met there.
        if (modal == nullptr || m_met.count(modal) != 0)
            return;
        m_met.insert(modal);
        QPointer<QWidget> dialog(modal);
        if (!dialogAnswer || !dialogAnswer(modal)) {
            checkWhileUp(modal->metaObject()->className());
            if (auto* setup = dynamic_cast<driver::ui::SetupDialogWindow*>(dialog.data())) {
                const bool cancel = setupCancels != 0;
                if (setupCancels > 0)
                    --setupCancels;
                clickSetupButton(*setup, cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok);
            } else if (auto* warning = dynamic_cast<CWarningDialog*>(dialog.data())) {
                // Warned once is enough for the walk to go on.
                for (QCheckBox* box : warning->findChildren<QCheckBox*>())
                    box->setChecked(false);
                warning->accept();
            } else if (auto* sheet = dynamic_cast<CDataAcquisitionPropertySheet*>(dialog.data())) {
                sheet->pressCancel();
            } else if (auto* other = qobject_cast<QDialog*>(dialog.data())) {
                other->reject();
            }
        }
        if (dialog)
            m_met.erase(dialog.data());
    }

    ui::ScriptedUiServices& m_ui;
    std::unique_ptr<DriverLibrary> m_library;
    std::unique_ptr<CHarluneApp> m_app;
    QTimer m_modalPoll;
    int m_driverBoxes = 0;
    std::set<QWidget*> m_met;
};

class LiveWindowsTest : public ::testing::Test
{
protected:
    LiveWindowsTest() { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    ui::ScriptedUiServices services;
    platform::qt::ScopedUiServices scopedUi{services};
};

// A new window with the set-up's configuration, opened through Open Configuration.
void newWindowWith(Harness& h, const WindowSetup& setup)
{
    h.app().NewSpectrumWindow();
    const std::string file =
        writeFile("setup-" + std::to_string(h.boxes) + ".spec", specText(setup));
    chooseConfigurationFile(h.services(), h.frame(), app::res::ID_OPEN_CONFIGURATION, file);
}

// Runs a script file from Script > Open and Execute Script.
void runScript(Harness& h, const std::string& code)
{
    const std::string file = writeFile("road.bas", code);
    h.services().answerFileDialog(std::vector<std::string>{file});
    triggerMenuItem(h.frame(), app::res::ID_SCRIPT_OPEN_AND_EXECUTE);
    // The script opens and runs once the command has returned, from the event loop.
    QCoreApplication::sendPostedEvents(h.frame().afterCommandQueue(), QEvent::MetaCall);
}

void typeIntoEditor(Harness& h)
{
    ASSERT_TRUE(h.frame().executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
    auto* editor = dynamic_cast<platform::basic::ide::BasicEditorWindow*>(h.frame().scriptEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->editor(), QStringLiteral("' a changed line"));
}

struct Road
{
    const char* name;
    // Asks the user something (a box or dialog must come).
    bool asks;
    std::function<void(Harness&)> act;
    // Run in a program of its own that starts this way (the first scan after a Cancel).
    bool driverNotSetUp = false;
    bool repeatable = true;
};

std::vector<Road> roads()
{
    const std::string notSetUp = writeFile("NotSetUp.spec", kNotSetUp);
    const std::string autoRun = writeFile("autorun.bas", "Sub Main\nEnd Sub\n");
    return {
        {"Configure Hardware from File > New", true,
         [notSetUp](Harness& h) {
             CINIFileSupport store(nullptr, 1);
             const std::string before =
                 store.GetStringDefault("Preferences", "DefaultSpectrometer", "");
             store.WriteString("Preferences", "DefaultSpectrometer", notSetUp.c_str());
             triggerMenuItem(h.frame(), app::res::ID_FILE_NEW_SPECTRUM);
             CINIFileSupport(nullptr, 1)
                 .WriteString("Preferences", "DefaultSpectrometer", before.c_str());
         }},
        {"Configure Hardware from Open Configuration", true,
         [notSetUp](Harness& h) {
             chooseConfigurationFile(h.services(), h.frame(), app::res::ID_OPEN_CONFIGURATION,
                                     notSetUp);
         }},
        {"Configure Hardware from the Script menu's script", true,
         [](Harness& h) {
             runScript(h, "Sub Main\nSet s = CreateObject(\"Harlune.SpecSpecInterface\")\n"
                          "s.Initialized = False\nEnd Sub\n");
         }},
        // A client's call shows nothing: the dialog is answered unseen, and nobody waits on it.
        {"Configure Hardware asked by an outside client's script", false,
         [](Harness& h) {
             auto* server = h.app().automationServer();
             ASSERT_NE(server, nullptr);
             auto client = std::make_shared<QLocalSocket>();
             client->connectToServer(QString::fromStdString(server->socketPath()));
             ASSERT_TRUE(client->waitForConnected(5000));
             const auto request = [&](const QJsonObject& body) {
                 client->write(QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n');
                 client->flush();
             };
             request({{"id", 1}, {"request", "create"}, {"progId", "Harlune.SpecSpecInterface"}});
             ASSERT_TRUE(runUntil([&] { return client->canReadLine(); }, 10000));
             const qint64 handle =
                 QJsonDocument::fromJson(client->readLine()).object().value("handle").toInteger();
             request({{"id", 2},
                      {"request", "invoke"},
                      {"handle", handle},
                      {"member", "Initialized"},
                      {"call", "put"},
                      {"args", QJsonArray{false}}});
             ASSERT_TRUE(runUntil([&] { return client->canReadLine(); }, 30000));
             client->disconnectFromServer();
         }},
        {"a Cancel at the first start without hardware", false, [](Harness&) {}, true, false},
        {"the AutoRun question", true,
         [autoRun](Harness& h) {
             CMainFrame::AutoRunScript& script = h.frame().core().autoRunScript();
             script.enabled = 1;
             script.filename = autoRun;
             typeIntoEditor(h);
             triggerMenuItem(h.frame(), app::res::ID_FILE_NEW_SPECTRUM);
         },
         false, false},
        {"the save question of a changed script", true,
         [](Harness& h) {
             typeIntoEditor(h);
             runScript(h, "Sub Main\nEnd Sub\n");
         }},
        {"a script's MsgBox", true,
         [](Harness& h) { runScript(h, "Sub Main\nMsgBox \"hello\"\nEnd Sub\n"); }},
        {"a script's InputBox", true,
         [](Harness& h) { runScript(h, "Sub Main\nx = InputBox(\"name?\")\nEnd Sub\n"); }},
        {"the saturation warning", true,
         [](Harness& h) {
             WindowSetup setup{"saturating"};
             setup.saturates = true;
             newWindowWith(h, setup);
         }},
        {"Apply in Configure Data Acquisition", true,
         [](Harness& h) {
             h.dialogAnswer = [&h](QWidget* modal) {
                 auto* sheet = dynamic_cast<CDataAcquisitionPropertySheet*>(modal);
                 if (sheet == nullptr)
                     return false;
                 sheet->pressApply();
                 h.checkWhileUp("Configure Data Acquisition after Apply");
                 sheet->pressCancel();
                 return true;
             };
             triggerMenuItem(h.frame(), app::res::ID_CONFIGURE_DATA_ACQUISITION);
         }},
        {"Kick Start", false,
         [](Harness& h) { triggerMenuItem(h.frame(), app::res::ID_KICK_START); }},
        {"Emergency Reset", false,
         [](Harness& h) { triggerMenuItem(h.frame(), app::res::ID_EMERGENCY_RESET); }},
    };
}

// Runs the road from inside the program's loop, as the program's own commands run, and
// checks the rule after it.
void runRoad(Harness& h, const Road& road)
{
    h.road = road.name;
    const int boxesBefore = h.boxes;
    bool done = false;
    QTimer::singleShot(0, [&] {
        road.act(h);
        done = true;
    });
    const auto quiet = [&] {
        return done && QApplication::activeModalWidget() == nullptr &&
               h.frame().scriptObject().GetMacroState() == 0 &&
               (!road.asks || h.boxes > boxesBefore);
    };
    if (!runUntil(quiet, 30000))
        h.failures.push_back(std::string(road.name) + ": did not end" +
                             (road.asks && h.boxes == boxesBefore ? " (no box came)" : ""));
    h.dialogAnswer = nullptr;
    h.checkAfter();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// Every road, with windows of one, two and three channels scanning.
TEST_F(LiveWindowsTest, EveryRoadKeepsTheOtherWindowsScanning)
{
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        seedProgram(!road.driverNotSetUp);
        Harness h(services);
        h.road = road.name;
        // The first start's dialog is cancelled, the one at the first scan answered OK.
        if (road.driverNotSetUp)
            h.setupCancels = 1;
        ASSERT_TRUE(h.start());
        if (!road.driverNotSetUp) {
            newWindowWith(h, {"two channels", 2});
            newWindowWith(h, {"three channels", 3});
            h.checkAfter();
        }
        runRoad(h, road);
        // The program's first start asked; without hardware its window then scans
        // synthetic spectra without asking again.
        if (road.driverNotSetUp) {
            EXPECT_EQ(h.boxes, 1);
        }
        EXPECT_TRUE(h.failures.empty()) << joined(h.failures);
    }
}

// The window set-ups: one to three channels in each rotation mode, and every A/D type
// Configure Hardware offers, each beside two plain windows, through Apply and Kick Start.
std::vector<WindowSetup> windowSetups()
{
    std::vector<WindowSetup> setups;
    const char* rotations[] = {"no rotation", "rotation", "plus rotation"};
    for (int channels = 1; channels <= 3; ++channels)
        for (int rotation = 0; rotation < 3; ++rotation)
            setups.push_back({std::to_string(channels) + " channels, " + rotations[rotation],
                              channels, rotation, rotation == 0 ? "NONE" : "Brontel"});
    for (const char* adc : {"Dovrin", "DAQ700", "Brontel", "SERIALADC", "Pavik", "CadrelPCI",
                            "BrontelUSB", "Solvi", "Fornic-PC104", "Xandel", "Trevan", "SolviPLUS",
                            "UlmarADC", "PavikPLUS", "Quarn", "NONE"})
        setups.push_back({std::string("A/D ") + adc, 1, 0, adc});
    return setups;
}

TEST_F(LiveWindowsTest, EveryWindowSetUpScansOrSaysWhy)
{
    const std::vector<Road> all = roads();
    const auto find = [&](const char* name) {
        return *std::find_if(all.begin(), all.end(),
                             [&](const Road& road) { return std::string(road.name) == name; });
    };
    for (const WindowSetup& setup : windowSetups()) {
        SCOPED_TRACE(setup.name);
        seedProgram();
        Harness h(services);
        h.road = "open " + setup.name;
        ASSERT_TRUE(h.start());
        newWindowWith(h, {"two channels", 2});
        newWindowWith(h, setup);
        h.checkAfter();
        runRoad(h, find("Apply in Configure Data Acquisition"));
        runRoad(h, find("Kick Start"));
        EXPECT_TRUE(h.failures.empty()) << joined(h.failures);
    }
}

// A seeded random walk over the roads and window counts; the rule holds after every action.
// HARLUNE_WALK_SEED sets the seed; the seed is printed on failure.
TEST_F(LiveWindowsTest, RandomWalkKeepsEveryWindowLive)
{
    std::random_device device;
    unsigned seed = device();
    if (const char* fixed = std::getenv("HARLUNE_WALK_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    std::mt19937 random(seed);
    SCOPED_TRACE("HARLUNE_WALK_SEED=" + std::to_string(seed));

    seedProgram();
    Harness h(services);
    ASSERT_TRUE(h.start());
    std::vector<Road> walkRoads;
    for (const Road& road : roads())
        if (road.repeatable && !road.driverNotSetUp)
            walkRoads.push_back(road);
    const std::vector<WindowSetup> setups = windowSetups();

    std::vector<std::string> log;
    QElapsedTimer clock;
    clock.start();
    for (int action = 0; action < 300 && clock.elapsed() < 50000 && h.failures.empty(); ++action) {
        const std::vector<SpectrumViewWidget*> views = h.spectrumViews();
        const int choice = static_cast<int>(random() % 10);
        if (choice < 2 && views.size() < 5) {
            const WindowSetup& setup = setups[random() % setups.size()];
            log.push_back("open a window: " + setup.name);
            h.road = log.back();
            newWindowWith(h, setup);
            h.checkAfter();
        } else if (choice < 3 && views.size() > 1) {
            SpectrumViewWidget* closing = views[random() % views.size()];
            log.push_back("close " + h.nameOf(closing));
            h.road = log.back();
            closing->GetParentFrame()->close();
            h.checkAfter();
        } else {
            const Road& road = walkRoads[random() % walkRoads.size()];
            log.push_back(road.name);
            runRoad(h, road);
        }
    }
    EXPECT_TRUE(h.failures.empty())
        << "HARLUNE_WALK_SEED=" << seed << joined(h.failures) << "\nactions:" << joined(log);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
