// The program offscreen on the real driver library: windows stay live whatever channel
// rotation, A/D type and converter they have, and the automation answers for the window asked.

#include "app/automation/qt/AutomationServer.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "driver/include/vykdrv32.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "sim/serial/SerialAdcSimulator.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/qt/NoHardwareProgram.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/qt/SetupDialogPlay.h"
#include "tests/app/qt/frames/MainFrameFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The master side of a pseudo-terminal nobody reads: a serial port whose converter never
// answers.
class SilentPort
{
public:
    SilentPort()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            if (const char* name = ptsname(m_master))
                m_path = name;
    }
    ~SilentPort()
    {
        if (m_master >= 0)
            close(m_master);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    const std::string& path() const { return m_path; }
    // The bytes sent to the converter since the last call: what a connection to it wrote.
    std::size_t bytesSent()
    {
        std::size_t total = 0;
        char buffer[256];
        for (;;) {
            const ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                return total;
            total += static_cast<std::size_t>(got);
        }
    }

private:
    int m_master = -1;
    std::string m_path;
};

class WindowHardwareTest : public ::testing::Test
{
protected:
    // The first message box other than the question the file commands ask ("make it the
    // default?"), as "caption: text"; empty when there was none.
    std::string otherBox() const
    {
        for (const auto& box : ui.messageBoxes())
            if (box.caption != "Save Default Settings")
                return box.caption + ": " + box.text;
        return {};
    }

    // Opens the configuration file through Spectrometer > Open Configuration, answering the
    // Configure Hardware it asks for with the A/D converter `chosen` and OK (null: it must ask
    // nothing); returns once that is done and no modal window is up.
    void openConfigurationChoosingAdc(MainFrameWidget& frame, const std::string& file,
                                      const char* chosen)
    {
        bool answered = chosen == nullptr;
        if (chosen)
            answerNextModal<driver::ui::SetupDialogWindow>(
                [&](driver::ui::SetupDialogWindow& dialog) {
                    chooseSetupEntry(dialog, driver::core::SetupList::Adc, chosen);
                    answered = true;
                    clickSetupButton(dialog, QDialogButtonBox::Ok);
                });
        QTimer::singleShot(
            0, [&] { chooseConfigurationFile(ui, frame, app::res::ID_OPEN_CONFIGURATION, file); });
        ASSERT_TRUE(runUntil(
            [&] { return answered && QApplication::activeModalWidget() == nullptr; }, 60000));
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
};

// A window whose channel rotation is off, in normal mode (the last channel) or in plus mode
// (the last channel + 256), with one to three channels, opened beside a live window through
// Spectrometer > Open Configuration: the window processes and draws each of its channels, the
// other window stays live, and so through five Applies in the window's Configure Data
// Acquisition (whose dialog's loop runs no idle hook).
TEST_F(WindowHardwareTest, RotatedWindowsScanTheirChannelsAndLeaveTheOthersLive)
{
    struct Case
    {
        const char* name;
        int channels;
        int rotation;
    };
    const Case cases[] = {
        {"one channel, off", 1, 0},          {"one channel, plus mode", 1, 256},
        {"two channels, off", 2, 0},         {"two channels, normal", 2, 1},
        {"two channels, plus mode", 2, 257}, {"three channels, off", 3, 0},
        {"three channels, normal", 3, 2},    {"three channels, plus mode", 3, 258},
    };
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string general = "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n"
                              "BrontelRotation=" +
                              std::to_string(c.rotation) + "\r\n";
        for (int k = 0; k < c.channels; ++k)
            general += "[Channel" + std::to_string(k) + "]\r\nChannelEnabled=1\r\n";
        const std::string rotated = writeSpectrometerFile("Rotated.spec", general);
        CHarluneApp app(library);
        const std::vector<SpectrumViewWidget*> views = startWithTwoWindows(app);
        ASSERT_EQ(views.size(), 2u);
        ASSERT_TRUE(everyChannelScansTwice(views));
        MainFrameWidget& frame = *app.mainFrameWidget();

        SpectrumViewWidget* configured = activeView(frame);
        ASSERT_NE(configured, nullptr);
        chooseConfigurationFile(ui, frame, app::res::ID_OPEN_CONFIGURATION, rotated);
        ASSERT_EQ(configured->core().configuration().GetChannelRotation(), c.rotation);
        EXPECT_EQ(enabledChannels(configured), c.channels);
        EXPECT_TRUE(everyChannelScansTwice(views));

        ASSERT_NO_FATAL_FAILURE(applyTimesInConfigureDataAcquisition(
            frame, {"8", "8", "12", "12", "8"}, [&](const char* time) {
                EXPECT_EQ(configured->core().record().integration, std::atoi(time));
                EXPECT_EQ(enabledChannels(configured), c.channels);
                EXPECT_TRUE(everyChannelScansTwice(views));
            }));
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(otherBox(), "");
    }
}

// Without hardware ("/none") every configuration scans without hardware, whatever its file or
// Configure Hardware chose: a configuration never set up, opened through Spectrometer > Open
// Configuration, asks for its hardware in Configure Hardware (here the serial converter is
// chosen, on a port whose converter never answers, or none), and one set up before for the
// serial converter asks nothing. Every window goes on scanning, and the configuration keeps its
// hardware: Save Configuration As records it.
TEST_F(WindowHardwareTest, EveryConfigurationScansWithoutHardwareWhateverItChose)
{
    struct Case
    {
        const char* name;
        const char* general;
        const char* chosen; // the A/D converter chosen in Configure Hardware; null: not shown
        const char* recorded;
    };
    const Case cases[] = {
        {"serial converter chosen", "SpectrometerType=Gavrel\r\n", "Serial (RS-232) A/D",
         "ADCType=SERIALADC\r\n"},
        {"no converter chosen", "SpectrometerType=Gavrel\r\n", "NONE", "ADCType=NONE\r\n"},
        {"serial converter set up before",
         "SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nSerialPort=1\r\nInitialized=1\r\n",
         nullptr, "ADCType=SERIALADC\r\n"},
    };
    seedNoHardwareSpectrometer();
    SilentPort port;
    ASSERT_FALSE(port.path().empty());
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\nSerialPort=1\r\n"
                     "SerialDevice1=" +
                     port.path() + "\r\n");
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string opened = writeSpectrometerFile("Opened.spec", c.general);
        const std::string saved = frames_test::testDir() + "/Saved.spec";
        std::remove(saved.c_str());
        CHarluneApp app(library);
        const std::vector<SpectrumViewWidget*> views = startWithTwoWindows(app);
        ASSERT_EQ(views.size(), 2u);
        ASSERT_TRUE(everyChannelScansTwice(views));
        MainFrameWidget& frame = *app.mainFrameWidget();
        SpectrumViewWidget* configured = activeView(frame);

        SetupDialogWatch watch(c.chosen ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(openConfigurationChoosingAdc(frame, opened, c.chosen));
        EXPECT_EQ(watch.shown, c.chosen ? 1 : 0);
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(library.VYK_GetADCType(), VYK_ADC_NONE);
        EXPECT_EQ(configured->core().configuration().GetADCType(), VYK_ADC_NONE);

        chooseConfigurationFile(ui, frame, app::res::ID_SAVE_CONFIGURATION_AS, saved);
        EXPECT_NE(readWhole(saved).find(c.recorded), std::string::npos) << readWhole(saved);
        EXPECT_NE(readWhole(saved).find("Initialized=1\r\n"), std::string::npos);
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(otherBox(), "");
    }
}

// Without hardware ("/none") Configure Hardware connects nothing: a configuration never set up,
// opened through Spectrometer > Open Configuration beside one or two live windows, asks for its
// hardware, and the serial converter chosen there with OK is recorded in the configuration (Save
// Configuration As writes it) while the driver stays without A/D converter: not a byte goes to
// the converter's port, and every window goes on scanning without Kick Start.
TEST_F(WindowHardwareTest, ConfigureHardwareWithoutHardwareConnectsNothing)
{
    seedNoHardwareSpectrometer();
    SilentPort port;
    ASSERT_FALSE(port.path().empty());
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\nSerialPort=1\r\n"
                     "SerialDevice1=" +
                     port.path() + "\r\n");
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const int windows : {1, 2}) {
        SCOPED_TRACE(std::to_string(windows) + " window(s)");
        const std::string opened =
            writeSpectrometerFile("Opened.spec", "SpectrometerType=Gavrel\r\n");
        const std::string saved = frames_test::testDir() + "/Saved.spec";
        std::remove(saved.c_str());
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        if (windows == 2)
            app.NewSpectrumWindow();
        MainFrameWidget& frame = *app.mainFrameWidget();
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), static_cast<std::size_t>(windows));
        ASSERT_TRUE(everyChannelScansTwice(views));
        SpectrumViewWidget* configured = activeView(frame);
        (void)port.bytesSent();

        SetupDialogWatch watch(1);
        ASSERT_NO_FATAL_FAILURE(openConfigurationChoosingAdc(frame, opened, "Serial (RS-232) A/D"));
        EXPECT_EQ(watch.shown, 1);
        EXPECT_EQ(library.VYK_GetADCType(), VYK_ADC_NONE);
        // Scanning on: a window whose scan failed would wait for Kick Start.
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(port.bytesSent(), 0u) << "the converter was connected";

        chooseConfigurationFile(ui, frame, app::res::ID_SAVE_CONFIGURATION_AS, saved);
        EXPECT_NE(readWhole(saved).find("ADCType=SERIALADC\r\n"), std::string::npos)
            << readWhole(saved);
        EXPECT_EQ(configured->core().configuration().GetADCType(), VYK_ADC_NONE);
        EXPECT_TRUE(everyChannelScansTwice(views));
        EXPECT_EQ(port.bytesSent(), 0u);
        EXPECT_EQ(otherBox(), "");
    }
}

// A first start without hardware ("/none") with the driver not set up: its Configure Hardware at
// its own start cancelled, and the window's too when its configuration was never set up (and the
// second window's, when one is opened), leave every window scanning the synthetic spectra, with
// nothing asked again and no box. The driver's file may name the hardware the configuration
// names, so that the window has nothing to push.
TEST_F(WindowHardwareTest, FirstStartCancelledWithoutHardwareScansSyntheticSpectra)
{
    struct Case
    {
        const char* name;
        const char* driverSetup; // null: no "VYKDRV.INI"
        const char* general;
        int windows;
        int dialogs;
    };
    const Case cases[] = {
        {"nothing set up, one window", nullptr, "SpectrometerType=Istrel\r\nADCType=NONE\r\n", 1,
         2},
        {"nothing set up, two windows", nullptr, "SpectrometerType=Istrel\r\nADCType=NONE\r\n", 2,
         3},
        {"same hardware, one window",
         "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=0\r\n",
         "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n", 1, 1},
        {"same hardware, two windows",
         "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=0\r\n",
         "SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.driverSetup)
            writeDriverSetup(c.driverSetup);
        else
            std::remove(driverSetupFile().c_str());
        const std::string spec = writeSpectrometerFile("Default.spec", c.general);
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteString("Preferences", "SingleThread", "0");
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
        // A library of its own, so that each start is its first.
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        {
            SetupDialogWatch watch(0); // every dialog cancelled as it shows
            CHarluneApp app(library);
            ASSERT_TRUE(app.InitInstance({"/none"}));
            if (c.windows == 2)
                app.NewSpectrumWindow();
            const std::vector<SpectrumViewWidget*> views = spectrumViews(*app.mainFrameWidget());
            ASSERT_EQ(views.size(), static_cast<std::size_t>(c.windows));
            EXPECT_TRUE(everyChannelScansTwice(views));
            EXPECT_EQ(library.VYK_GetADCType(), VYK_ADC_NONE);
            EXPECT_EQ(watch.shown, c.dialogs);
            EXPECT_EQ(otherBox(), "");
        }
    }
}

// GetActualIntegrationTime of Harlune.SpecAcquisitionParameters, asked by an outside client for
// each of two windows that scan in turn at different times, answers each window's own time,
// whichever window's scan was handed over last.
TEST_F(WindowHardwareTest, ActualIntegrationTimeIsTheTimeOfTheWindowAsked)
{
    seedNoHardwareSpectrometer();
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    const std::vector<SpectrumViewWidget*> views = startWithTwoWindows(app);
    ASSERT_EQ(views.size(), 2u);

    app::automation::AutomationServer* server = app.automationServer();
    ASSERT_NE(server, nullptr);
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(server->socketPath()));
    ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 1; }));
    int id = 0;
    const auto invoke = [&](qint64 handle, const char* member, const char* call,
                            const QJsonArray& args) {
        return clientRequest(client, {{"id", ++id},
                                      {"request", "invoke"},
                                      {"handle", handle},
                                      {"member", member},
                                      {"call", call},
                                      {"args", args}});
    };
    struct Window
    {
        QString name;
        int ms;
        qint64 parameters = 0;
    };
    std::vector<Window> windows;
    for (SpectrumViewWidget* view : views)
        windows.push_back({QString::fromStdString(CHarluneSpectrumView::windowNameOf(
                               view->GetParentFrame()->windowTitle().toStdString())),
                           windows.empty() ? 10 : 30});
    for (Window& w : windows) {
        const QJsonObject created = clientRequest(
            client,
            {{"id", ++id}, {"request", "create"}, {"progId", "Harlune.SpecAcquisitionParameters"}});
        ASSERT_TRUE(created.value("ok").toBool());
        w.parameters = created.value("handle").toInteger();
        ASSERT_TRUE(invoke(w.parameters, "SetWindowByWindowName", "method", {w.name})
                        .value("result")
                        .toBool())
            << w.name.toStdString();
        ASSERT_TRUE(invoke(w.parameters, "IntegrationTime", "put", {w.ms}).value("ok").toBool());
    }
    ASSERT_TRUE(everyChannelScansTwice(views));
    std::vector<std::string> wrong;
    for (int round = 0; round < 20; ++round) {
        for (const Window& w : windows) {
            const QJsonObject reply =
                invoke(w.parameters, "GetActualIntegrationTime", "method", {});
            if (reply.value("result").toInt() != w.ms)
                wrong.push_back(w.name.toStdString() + " answered " +
                                std::to_string(reply.value("result").toInt()) + ", not " +
                                std::to_string(w.ms));
        }
        std::for_each(views.begin(), views.end(), markChannelsUnscanned);
        ASSERT_TRUE(runUntil(
            [&] { return channelsScannedSinceMark(views[round % 2 == 0 ? 0 : 1]); }, 10000));
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
    client.disconnectFromServer();
    ASSERT_TRUE(runUntil([&] { return server->connectionCount() == 0; }));
}

// A converter the driver scans on the caller's thread (the serial converter on a
// pseudo-terminal, whose frames come at the line's pace, about 0.4 s a scan): each scan's
// message starts the next scan, which runs inside the start, yet an event queued for the
// window (input, a queued call) is served before two more scans have started.
TEST_F(WindowHardwareTest, SlowSerialConverterLeavesTheWindowResponsive)
{
    sim::serial::SerialAdcSimulator converter(2);
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nInitialized=1\r\n"
                     "SerialPort=1\r\nSerialPortBaudIndex=6\r\nNoIntegrationTimeDelayMode=1\r\n"
                     "EnableMessages=0\r\nSerialDevice1=" +
                     converter.devicePath() + "\r\n");
    const std::string spec = writeSpectrometerFile(
        "Serial.spec", "SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nSerialPort=1\r\n"
                       "SerialPortBaudRate=6\r\nInitialized=1\r\n");
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 100);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    {
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        ASSERT_EQ(library.VYK_GetADCType(), VYK_ADC_SERIAL);
        ASSERT_EQ(spectrumViews(frame).size(), 1u);
        // The next scan start. A scan the converter failed (a reply past its time-out on a
        // machine under load) waits for Kick Start, as the user would give it.
        const auto nextStart = [&] {
            const uint64_t started = frame.core().scansStarted();
            if (runUntil([&] { return frame.core().scansStarted() > started; }, 5000))
                return true;
            triggerMenuItem(frame, app::res::ID_KICK_START);
            return runUntil([&] { return frame.core().scansStarted() > started; }, 30000);
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(nextStart());
            const uint64_t queuedAt = frame.core().scansStarted();
            uint64_t servedAt = 0;
            bool served = false;
            QMetaObject::invokeMethod(
                &frame,
                [&] {
                    servedAt = frame.core().scansStarted();
                    served = true;
                },
                Qt::QueuedConnection);
            ASSERT_TRUE(runUntil([&] { return served; }, 60000));
            EXPECT_LE(servedAt, queuedAt + 1);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WINDOW_HARDWARE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WINDOW_HARDWARE_SANITIZED 1
#endif
#endif
#if defined(WINDOW_HARDWARE_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The A/D types whose models the driver runs through its Java driver archive.
bool javaDriven(const std::string& adc)
{
    for (const char* java : {"Trevan", "SolviPLUS", "UlmarADC", "PavikPLUS", "Quarn"})
        if (adc == java)
            return true;
    return false;
}

// The status line after a start and after Kick Start, for every A/D type Configure Hardware
// offers, without "/none": the Java-driven models on the simulated driver archive, the others
// without their hardware. A window whose scans come shows its own integration time (100 ms),
// whatever the driver reports in its own unit; a scan the driver refuses is said to be refused
// as soon as it is started, and a scan that fails says so, never "Now acquiring data" alone.
TEST_F(WindowHardwareTest, TheStatusLineTellsEveryAdcTypesStartTruly)
{
    enum class Outcome
    {
        Scans,   // scans come
        Refused, // the driver refuses the start
        Fails,   // the scan fails (a message), or is refused
    };
    const struct
    {
        const char* adc;
        Outcome outcome;
    } cases[] = {
        {"Dovrin", Outcome::Refused},       {"DAQ700", Outcome::Refused},
        {"Brontel", Outcome::Refused},      {"SERIALADC", Outcome::Fails},
        {"Pavik", Outcome::Fails},          {"CadrelPCI", Outcome::Refused},
        {"BrontelUSB", Outcome::Fails},     {"Solvi", Outcome::Fails},
        {"Fornic-PC104", Outcome::Refused}, {"Xandel", Outcome::Fails},
        {"Trevan", Outcome::Scans},         {"SolviPLUS", Outcome::Scans},
        {"UlmarADC", Outcome::Scans},       {"PavikPLUS", Outcome::Scans},
        {"Quarn", Outcome::Scans},          {"NONE", Outcome::Scans},
    };
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adc);
        // The Java VM is not instrumented: the Java-driven models' rows run in the plain build.
        if (kSanitized && javaDriven(c.adc))
            continue;
        writeDriverSetup(std::string("SpectrometerType=Istrel\r\nADCType=") + c.adc +
                         "\r\nInitialized=1\r\nEnableMessages=0\r\n");
        const std::string spec =
            writeSpectrometerFile("Typed.spec", std::string("SpectrometerType=Istrel\r\nADCType=") +
                                                    c.adc + "\r\nInitialized=1\r\n");
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteString("Preferences", "SingleThread", "0");
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 100);
        store.WriteInt("DefaultAcquisitionParameters", "SamplesToAverage", 1);
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        const std::string name = CHarluneSpectrumView::windowNameOf(
            views[0]->GetParentFrame()->windowTitle().toStdString());
        const auto status = [&] { return frame.statusBar()->currentMessage().toStdString(); };
        const std::string scanning = "Now acquiring data for " + name +
                                     " | Integration Time: 100 msec | Averages: 1 | Boxcar 0";
        const auto says = [&](const char* what) {
            return status().find(what) != std::string::npos;
        };
        for (const char* road : {"the first start", "Kick Start"}) {
            SCOPED_TRACE(road);
            // The first start may come from the window's creation itself.
            const bool kickStart = std::string(road) == "Kick Start";
            const uint64_t started = kickStart ? frame.core().scansStarted() : 0;
            if (kickStart)
                triggerMenuItem(frame, app::res::ID_KICK_START);
            ASSERT_TRUE(runUntil([&] { return frame.core().scansStarted() > started; }, 30000));
            switch (c.outcome) {
            case Outcome::Scans:
                // Shown as the scan starts, and as each next one does.
                EXPECT_EQ(status().rfind(scanning, 0), 0u) << status();
                markChannelsUnscanned(views[0]);
                ASSERT_TRUE(runUntil([&] { return channelsScannedSinceMark(views[0]); }, 30000));
                EXPECT_EQ(status().rfind(scanning, 0), 0u) << status();
                break;
            case Outcome::Refused:
                // Said by the start itself, not once a bound has passed.
                EXPECT_TRUE(says("was refused by the driver")) << status();
                break;
            case Outcome::Fails:
                EXPECT_TRUE(runUntil(
                    [&] { return says("was refused by the driver") || says(" failed: "); }, 30000))
                    << status();
                break;
            }
            EXPECT_FALSE(says("did not come back")) << status();
        }
    }
}

// A serial converter that never answers: the window's scan fails, and the status line says
// that the converter did not answer, not that something aborted the scan.
TEST_F(WindowHardwareTest, ASilentSerialConverterIsSaidNotToAnswer)
{
    SilentPort port;
    ASSERT_FALSE(port.path().empty());
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nInitialized=1\r\n"
                     "EnableMessages=0\r\nSerialPort=1\r\nSerialDevice1=" +
                     port.path() + "\r\n");
    const std::string spec = writeSpectrometerFile(
        "Silent.spec", "SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nSerialPort=1\r\n"
                       "Initialized=1\r\n");
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 10);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    const auto status = [&] { return frame.statusBar()->currentMessage().toStdString(); };
    ASSERT_TRUE(runUntil([&] { return status().find(" failed: ") != std::string::npos; }, 60000))
        << status();
    EXPECT_NE(status().find("the spectrometer did not answer"), std::string::npos) << status();
    EXPECT_EQ(status().find("aborted"), std::string::npos) << status();
}

// A time acquisition on a serial converter that never answers takes no sample, and a client
// learns why: the run reads not running with the reason once the scan failed, again after Kick
// Start's scan failed; a start while the scans wait for Kick Start is refused with the reason,
// whether the run was started before the failure, or stopped meanwhile.
TEST_F(WindowHardwareTest, ARunWhoseScansFailTellsAClientWhyNoSampleComes)
{
    SilentPort port;
    ASSERT_FALSE(port.path().empty());
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nInitialized=1\r\n"
                     "EnableMessages=0\r\nSerialPort=1\r\nSerialDevice1=" +
                     port.path() + "\r\n");
    const std::string spec = writeSpectrometerFile(
        "Silent.spec", "SpectrometerType=Istrel\r\nADCType=SERIALADC\r\nSerialPort=1\r\n"
                       "Initialized=1\r\n");
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteString("Preferences", "SingleThread", "0");
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 10);
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
    ASSERT_EQ(views.size(), 1u);
    CHarluneSpectrumView& view = views[0]->core();
    app::spectrum::TimeAcquisitionSettings& settings = view.timeParameters().settings;
    settings.StreamDataToDisk = 0;
    settings.SaveFullSpectrum = 0;
    settings.SaveEveryAcquisition = 1;
    settings.ContinueUntilManuallyStopped = 1;
    settings.InitialDelay = 0;
    view.OnCommand(app::res::ID_TIME_ACTIVATE);
    ASSERT_EQ(view.timeAcquisitionMode(), 1);
    AutomationSocketClient client(app);
    const char* kRun = "Harlune.SpecTimeAcquisition";
    const auto failed = [&] { return !frame.core().scanProblem(view.record().window).empty(); };
    const auto toldWhy = [](const QJsonObject& reply) {
        const std::string text = reply.value("text").toString().toStdString();
        EXPECT_FALSE(reply.value("ok").toBool()) << "no reason given";
        EXPECT_NE(text.find("takes no sample"), std::string::npos) << text;
        EXPECT_NE(text.find("did not answer"), std::string::npos) << text;
        EXPECT_NE(text.find("Kick Start"), std::string::npos) << text;
    };

    // Started while the first scan waits for its answer.
    view.OnCommand(app::res::ID_TIME_START);
    ASSERT_TRUE(runUntil(failed, 60000));
    EXPECT_EQ(view.timeRun().sampleIndex, 0);
    {
        SCOPED_TRACE("started before the scan failed, read");
        toldWhy(client.get(kRun, "Running"));
    }
    {
        SCOPED_TRACE("started again while the scans wait for Kick Start");
        toldWhy(client.put(kRun, "Running", true));
    }
    {
        SCOPED_TRACE("stopped, then started while the scans wait for Kick Start");
        EXPECT_TRUE(client.put(kRun, "Running", false).value("ok").toBool());
        const QJsonObject start = client.put(kRun, "Running", true);
        toldWhy(start);
        EXPECT_NE(start.value("text").toString().toStdString().find("Nothing was started"),
                  std::string::npos);
        EXPECT_FALSE(view.timeAcquisitionActive());
        const QJsonObject read = client.get(kRun, "Running");
        EXPECT_FALSE(read.value("result").toBool());
    }
    {
        SCOPED_TRACE("started, then Kick Start, whose scan failed again");
        view.OnCommand(app::res::ID_TIME_START);
        ASSERT_TRUE(view.timeAcquisitionActive());
        triggerMenuItem(frame, app::res::ID_KICK_START);
        ASSERT_FALSE(failed());
        ASSERT_TRUE(runUntil(failed, 60000));
        EXPECT_EQ(view.timeRun().sampleIndex, 0);
        toldWhy(client.get(kRun, "Running"));
    }
}

// A client's IntegrationTime, in ms, on windows whose bars count in ms, usec and sec: the
// window takes it in its own unit where it fits (whole seconds in sec), else in ms; the status
// line shows it in the unit taken, the member reads it back in ms, GetActualIntegrationTime
// answers the time the driver uses in ms, and the synthetic source's scans take that long. A
// time that fits neither unit is refused with the window's ranges, and nothing changes.
TEST_F(WindowHardwareTest, AClientsIntegrationTimeIsTheWindowsInEveryUnit)
{
    const struct
    {
        const char* name;
        const char* adc;
        int32_t microsecondTime; // the window's time in its other unit; 0: the window is in ms
        int32_t put;
        const char* shown; // what the status line then says
        bool timedByScans; // the synthetic source, whose scans take the exposure
    } cases[] = {
        {"msec, no A/D", "NONE", 0, 300, "Integration Time: 300 msec", true},
        {"usec, no A/D", "NONE", 5000, 300, "Integration Time: 300000 usec", true},
        {"usec, SolviPLUS", "SolviPLUS", 5000, 300, "Integration Time: 300000 usec", false},
        {"sec, UlmarADC, whole seconds", "UlmarADC", 1000, 2000, "Integration Time: 2 sec", false},
        {"sec, UlmarADC, no whole seconds", "UlmarADC", 1000, 300, "Integration Time: 300 msec",
         false},
    };
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (kSanitized && javaDriven(c.adc))
            continue;
        writeDriverSetup(std::string("SpectrometerType=Istrel\r\nADCType=") + c.adc +
                         "\r\nInitialized=1\r\nEnableMessages=0\r\n");
        const std::string spec =
            writeSpectrometerFile("Timed.spec", std::string("SpectrometerType=Istrel\r\nADCType=") +
                                                    c.adc + "\r\nInitialized=1\r\n");
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteString("Preferences", "SingleThread", "0");
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 10);
        store.WriteInt("DefaultAcquisitionParameters", "SamplesToAverage", 1);
        CHarluneApp app(library);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        const std::vector<SpectrumViewWidget*> views = spectrumViews(frame);
        ASSERT_EQ(views.size(), 1u);
        CHarluneSpectrumView& view = views[0]->core();
        if (c.microsecondTime != 0) {
            view.record().microsecondFlag = 1;
            view.record().microsecondIntegrationTime = c.microsecondTime;
        }
        ASSERT_TRUE(everyChannelScansTwice(views));
        const auto status = [&] { return frame.statusBar()->currentMessage().toStdString(); };

        AutomationSocketClient client(app);
        const QJsonObject put =
            client.put("Harlune.SpecAcquisitionParameters", "IntegrationTime", c.put);
        EXPECT_TRUE(put.value("ok").toBool()) << put.value("text").toString().toStdString();
        EXPECT_EQ(client.get("Harlune.SpecAcquisitionParameters", "IntegrationTime")
                      .value("result")
                      .toInt(),
                  c.put);
        EXPECT_TRUE(runUntil([&] { return status().find(c.shown) != std::string::npos; }, 30000))
            << status();
        EXPECT_EQ(client.call("Harlune.SpecAcquisitionParameters", "GetActualIntegrationTime", {})
                      .value("result")
                      .toInt(),
                  c.put);
        if (c.timedByScans) {
            // Three scans of the exposure take at least three exposures.
            QElapsedTimer took;
            took.start();
            for (int scan = 0; scan < 3; ++scan) {
                markChannelsUnscanned(views[0]);
                ASSERT_TRUE(runUntil([&] { return channelsScannedSinceMark(views[0]); }));
            }
            EXPECT_GE(took.elapsed(), 2 * c.put) << "the scans do not take the exposure";
        }

        // A time neither unit of the window can take.
        const RegistrationRecord before = view.record();
        const QJsonObject refused =
            client.put("Harlune.SpecAcquisitionParameters", "IntegrationTime", 2000000);
        if (before.microsecondFlag == 1) {
            EXPECT_FALSE(refused.value("ok").toBool());
            EXPECT_NE(refused.value("text").toString().toStdString().find("fits neither"),
                      std::string::npos)
                << refused.value("text").toString().toStdString();
            EXPECT_EQ(view.record().microsecondFlag, before.microsecondFlag);
            EXPECT_EQ(view.record().microsecondIntegrationTime, before.microsecondIntegrationTime);
            EXPECT_EQ(view.record().integration, before.integration);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
