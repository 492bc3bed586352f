// The spectrum view's accessory controls against a fake window, frame and driver: the bar
// refresh and its integration limits, Emergency Reset, Single Exposure, the features command,
// the accessories' forwarders and the Keystroke event.
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/AcquisitionBar.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace app::spectrum::test;
using namespace app::res;

namespace {

constexpr uint16_t kGavrel = 0x000;
constexpr uint16_t kIstrelBT = 0x100;
constexpr uint16_t kAccessoriesIstrel = 0x200;
constexpr uint16_t kLemmik = 0x300;
constexpr uint16_t kWessor = 0x400;
constexpr uint16_t kVelko = 0x500;
constexpr uint16_t kJolvar = 0x600;
constexpr uint16_t kUlmar = 0x700;
constexpr uint16_t kPellarType = 0xFD00;
constexpr uint16_t kUnknownType = 0x800;

// Control ids the refresh writes.
constexpr int kIntegrationEdit = 1006;
constexpr int kIntegrationSpin = 1007;
constexpr int kAveragesEdit = 1009;
constexpr int kBoxcarEdit = 1012;
constexpr int kFlashDelayEdit = 1017;
constexpr int kStrobeEnable = 1019;
constexpr int kIntegrationLabel = 1304;
constexpr int kDegreeC = 1540;
constexpr int kDegreeF = 1541;
constexpr int kLedOn = 1542;
constexpr int kTecOn = 1576;
constexpr int kTecSetPoint = 1581;
constexpr int kNorrelVisLampOn = 1584;
constexpr int kNorrelLampOn = 1585;
constexpr int kNorrelShutter = 1586;
constexpr int kNorrelVisIntensity = 1588;
constexpr int kNorrelUvIntensity = 1589;
constexpr int kFirstUnitButton = 1596;

// One spectrum window of the given hardware, created, shown and with its bar refresh armed.
struct AccessoriesWindow
{
    // Builds one window the way the tests need it. The preferences are written first, and the 250
    // stored as TrevanDialogTimerInterval is the value the features test later expects passed to
    // the dialog. The document is made before the view because the view is given a reference to
    // it. Channel 0 is enabled so the window has a channel in use. Then OnCreate, Create,
    // OnShowWindow and one arming refresh run, and the fakes' logs are cleared.
    AccessoriesWindow(uint16_t adcType, uint16_t spectrometerType = kAccessoriesIstrel)
    {
        // Each window writes its own DefaultSpectrometer path, under a fresh config folder, so no
        // window picks up another's spectrometer file.
        CINIFileSupport store(nullptr, 1);
        const std::string path = freshFolder("config").string() + "/window.spec";
        store.WriteString("Preferences", "DefaultSpectrometer", path.c_str());
        store.WriteInt("Preferences", "TrevanDialogTimerInterval", 250);
        // The document takes the fake frame and the window's document window; the view below holds
        // a reference to this document, so it must exist first.
        document = std::make_unique<CHarluneSpectrumDoc>(frame, window.docWindow());
        view = std::make_unique<CHarluneSpectrumView>(window, frame, driver, *document, host);
        CSpectrometerConfiguration& c = view->configuration();
        // Type and A/D type are set on the configuration before OnCreate, so the whole creation
        // sequence already sees this hardware pair.
        c.SetSpectrometerType(spectrometerType);
        c.SetADCType(adcType);
        c.SetChannelEnabled(0, 1);
        view->OnCreate();
        EXPECT_TRUE(view->Create());
        view->OnShowWindow();
        view->UpdateAcquisitionBar(); // the first refresh only arms the next
        // Clearing here means every later assertion sees only the bar writes and driver calls of
        // the test's own refreshes, never those of creation.
        window.clearBarWrites();
        driver.calls.clear();
    }

    // The fakes are declared before document and view, so members are destroyed in reverse order:
    // the view and document go first, while the window, frame, driver and host they refer to still
    // exist.
    FakeConfigurationHost host;
    FakeViewWindow window;
    FakeViewFrame frame;
    FakeViewDriver driver;
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<CHarluneSpectrumView> view;
};

// For each A/D type and spectrometer type pair, one refresh must set the integration minimum and
// maximum, clamp the stored time into them, and write the edit, label, unit button and integration
// spin range.
TEST(SpectrumViewAccessories, RefreshTakesTheLimitsOfTheWindowsHardware)
{
    struct Case
    {
        const char* name;
        uint16_t adcType;
        uint16_t spectrometerType;
        bool microseconds;
        // configuration is the frame's family name and lowerLimit its lower limit. The table shows
        // the lower limit counts only for a Morvel family on a Pavik window that is not Lemmik.
        // "Pavik Morvel" gets minimum 50, so a stored 20 becomes 50. "Pavik Lemmik" keeps 35 and
        // "Pavik other" keeps 3.
        std::string configuration;
        uint16_t lowerLimit;
        // The stored time: ms without the flag, µs with it.
        int32_t stored;
        uint32_t minimum;
        uint32_t maximum;
        int32_t clamped;
        std::string text;
        // std::nullopt means the label must never have been written: "no A/D msec" with
        // kUnknownType leaves it untouched, while "Dovrin other" shows the ADC frequency label.
        std::optional<std::string> label;
    };
    // The ADC frequency label appears in the table only for A/D types 0, 1 and 3 on spectrometer
    // types other than kAccessoriesIstrel; Brontel on kWessor keeps the integration label.
    const std::string integ = "Integ. Time";
    const std::string adcFreq = "ADC Freq. (kHz)";
    const Case cases[] = {
        {"Dovrin Istrel", 0, kAccessoriesIstrel, false, "", 0, 2, 5, 65000, 5, "5", integ},
        {"Dovrin other", 0, kGavrel, false, "", 0, 700, 1, 500, 500, "500", adcFreq},
        {"type 3 Istrel", 3, kAccessoriesIstrel, false, "", 0, 65100, 5, 65000, 65000, "65000",
         integ},
        {"type 3 other", 3, kIstrelBT, false, "", 0, 0, 1, 500, 1, "1", adcFreq},
        {"DAQ700 Istrel", 1, kAccessoriesIstrel, false, "", 0, 10, 20, 65000, 20, "20", integ},
        {"DAQ700 other", 1, kIstrelBT, false, "", 0, 150, 1, 100, 100, "100", adcFreq},
        {"Brontel Istrel", 2, kAccessoriesIstrel, false, "", 0, 1, 3, 65000, 3, "3", integ},
        {"Brontel other", 2, kWessor, false, "", 0, 1200, 1, 1000, 1000, "1000", integ},
        {"Pavik Lemmik", 4, kLemmik, false, "Morvel", 50, 20, 35, 65000, 35, "35", integ},
        {"Pavik Morvel", 4, kAccessoriesIstrel, false, "Morvel", 50, 20, 50, 65000, 50, "50",
         integ},
        {"Pavik other", 4, kAccessoriesIstrel, false, "Standard", 50, 2, 3, 65000, 3, "3", integ},
        {"BrontelUSB Lemmik", 7, kLemmik, false, "", 0, 36, 35, 65000, 36, "36", integ},
        {"BrontelUSB Morvel", 7, kAccessoriesIstrel, false, "Morvel", 0, 0, 0, 65000, 0, "0",
         integ},
        {"Pellar other", 253, kPellarType, false, "", 0, 65535, 3, 65000, 65000, "65000", integ},
        {"CadrelPCI Istrel", 6, kAccessoriesIstrel, false, "", 0, 1, 2, 65000, 2, "2", integ},
        {"CadrelPCI other", 6, kVelko, false, "", 0, 3000, 1, 2000, 2000, "2000", integ},
        {"FornicPC104", 10, kAccessoriesIstrel, false, "", 0, 1, 2, 65000, 2, "2", integ},
        {"Xandel", 11, kWessor, false, "", 0, 65300, 1, 65000, 65000, "65000", integ},
        {"Trevan usec", 12, kJolvar, true, "", 0, 700000, 10, 655000, 655000, "655000", integ},
        {"Trevan msec", 12, kJolvar, false, "", 0, 65535, 1, 65500, 65500, "65500", integ},
        {"Quarn usec", 16, kAccessoriesIstrel, true, "", 0, 5, 10, 655000, 10, "10", integ},
        {"Quarn msec", 16, kAccessoriesIstrel, false, "", 0, 0, 1, 65500, 1, "1", integ},
        {"SolviPlus usec", 13, kAccessoriesIstrel, true, "", 0, 500, 1000, 655000, 1000, "1000",
         integ},
        {"SolviPlus msec", 13, kAccessoriesIstrel, false, "", 0, 0, 1, 65500, 1, "1", integ},
        {"PavikPlus usec", 15, kAccessoriesIstrel, true, "", 0, 700000, 1000, 655000, 655000,
         "655000", integ},
        {"PavikPlus msec", 15, kAccessoriesIstrel, false, "", 0, 65501, 1, 65500, 65500, "65500",
         integ},
        {"UlmarADC usec", 14, kUlmar, true, "", 0, 2500000, 1000, 1600000, 1600000, "1600", integ},
        {"UlmarADC msec", 14, kUlmar, false, "", 0, 5, 8, 65500, 8, "8", integ},
        {"no A/D usec", 255, kAccessoriesIstrel, true, "", 0, 500, 1000, 1600000, 1000, "1000",
         integ},
        {"no A/D msec", 255, kUnknownType, false, "", 0, 7, 8, 65500, 8, "8", std::nullopt},
        {"type 5", 5, kAccessoriesIstrel, false, "", 0, 1, 3, 65000, 3, "3", integ},
        {"serial A/D", 8, kAccessoriesIstrel, false, "", 0, 65001, 3, 65000, 65000, "65000", integ},
        {"Solvi", 9, kAccessoriesIstrel, false, "", 0, 2, 3, 65000, 3, "3", integ},
        {"unknown A/D", 99, kAccessoriesIstrel, false, "", 0, 2, 3, 65000, 3, "3", integ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case keeps one case's clamped record or bar writes from leaking into
        // the next.
        AccessoriesWindow w(c.adcType, c.spectrometerType);
        // Family and lower limit are set after construction but before the refresh below, which is
        // the refresh whose limits the case checks.
        w.frame.family = c.configuration;
        w.frame.lowerLimit = c.lowerLimit;
        RegistrationRecord& r = w.view->record();
        r.microsecondFlag = c.microseconds ? 1 : 0;
        // Both stored times are saved so the test can prove that only the one picked by
        // microsecondFlag is clamped. Example: "Trevan usec" clamps 700000 µs to 655000 and leaves
        // the ms field as it was.
        const int32_t otherUs = r.microsecondIntegrationTime;
        const uint16_t otherMs = r.integration;
        if (c.microseconds)
            r.microsecondIntegrationTime = c.stored;
        else
            r.integration = static_cast<uint16_t>(c.stored);
        // Example "UlmarADC usec": 2500000 exceeds the maximum 1600000, so the record holds
        // 1600000 while the edit shows "1600". The µs cases of other A/D types show the µs value
        // itself, for example "655000".
        w.view->UpdateAcquisitionBar();

        EXPECT_EQ(w.view->integrationMinimum(), c.minimum);
        EXPECT_EQ(w.view->integrationMaximum(), c.maximum);
        if (c.microseconds) {
            EXPECT_EQ(r.microsecondIntegrationTime, c.clamped);
            EXPECT_EQ(r.integration, otherMs) << "only the time in use is clamped";
        } else {
            EXPECT_EQ(r.integration, c.clamped);
            EXPECT_EQ(r.microsecondIntegrationTime, otherUs) << "only the time in use is clamped";
        }
        EXPECT_EQ(w.window.lastText(kIntegrationEdit), c.text);
        EXPECT_EQ(w.window.lastText(kIntegrationLabel), c.label);
        // The first unit button reads "sec" only on A/D type 14 (UlmarADC); every other case
        // expects "usec".
        EXPECT_EQ(w.window.lastText(kFirstUnitButton), c.adcType == 14 ? "sec" : "usec");
        ASSERT_FALSE(w.window.spinRanges.empty());
        // The integration spin is the first range written, matching the order the parameters test
        // checks: integration, then 1010, 1013 and 1018.
        const auto& spin = w.window.spinRanges.front();
        EXPECT_EQ(spin.spin, kIntegrationSpin);
        EXPECT_EQ(spin.lower, static_cast<int32_t>(c.minimum));
        EXPECT_EQ(spin.upper, static_cast<int32_t>(c.maximum));
    }
}

// A Morvel lower limit above the Pavik maximum must not give a minimum above the maximum. Both
// limits become 65000, and a stored 100 is pulled up to 65000. This is checked for 65001 and for
// the 16-bit maximum 65535.
TEST(SpectrumViewAccessories, ConfigurationLowerLimitAboveTheUpperGivesWay)
{
    for (const uint16_t lower : {uint16_t{65001}, uint16_t{65535}}) {
        SCOPED_TRACE(lower);
        AccessoriesWindow w(4);
        w.frame.family = "Morvel";
        w.frame.lowerLimit = lower;
        w.view->record().integration = 100;
        w.view->UpdateAcquisitionBar();
        EXPECT_EQ(w.view->integrationMinimum(), 65000u);
        EXPECT_EQ(w.view->integrationMaximum(), 65000u);
        EXPECT_EQ(w.view->record().integration, 65000);
        EXPECT_EQ(w.window.lastText(kIntegrationEdit), "65000");
    }
}

// One refresh copies averages, boxcar, flash delay, dark correction, strobe, lamp, temperature,
// cooler and set point into the bar. It also reads the Norrel intensities and lamp states from the
// driver, since A/D type 4 is used.
TEST(SpectrumViewAccessories, RefreshShowsTheParametersAndAccessoryStates)
{
    AccessoriesWindow w(4);
    RegistrationRecord& r = w.view->record();
    r.scansToAverage = 12;
    r.boxcarHalfWidth = 3;
    r.flashDelay = 250;
    r.correctForDark = 1;
    r.strobeFlashSelect = 0;
    // With the strobe enabled, the refresh forces a record select of 0 up to 1; the second half of
    // the test shows the reverse.
    w.view->setStrobeEnable(1);
    w.view->setMavrinLampOn(1);
    w.view->setMavrinModulation(0);
    w.view->setMavrinTemperatureReadOut(1);
    w.view->setTemperatureInCelsius(0);
    w.view->setCoolerOn(0);
    // The set point is shown with one decimal: -12.25 appears as "-12.2".
    w.view->setTecSetPoint(-12.25);
    w.driver.visIntensity = 42;
    w.driver.uvIntensity = 7;
    w.driver.visLampOn = 1;
    w.driver.lampOn = 0;
    w.view->UpdateAcquisitionBar();

    EXPECT_EQ(w.window.lastText(kAveragesEdit), "12");
    EXPECT_EQ(w.window.lastText(kBoxcarEdit), "3");
    EXPECT_EQ(w.window.lastText(kFlashDelayEdit), "250");
    EXPECT_EQ(w.window.lastCheck(1014), true);
    EXPECT_EQ(r.strobeFlashSelect, 1);
    EXPECT_EQ(w.window.lastCheck(kStrobeEnable), true);
    EXPECT_EQ(w.window.lastCheck(kLedOn), true);
    EXPECT_EQ(w.window.lastCheck(1020), false);
    EXPECT_EQ(w.window.lastCheck(1021), true);
    EXPECT_EQ(w.window.lastCheck(kDegreeC), false);
    EXPECT_EQ(w.window.lastCheck(kDegreeF), true);
    EXPECT_EQ(w.window.lastCheck(kTecOn), false);
    EXPECT_EQ(w.window.lastText(kTecSetPoint), "-12.2");
    EXPECT_EQ(w.window.lastText(kNorrelVisIntensity), "42");
    EXPECT_EQ(w.window.lastText(kNorrelUvIntensity), "7");
    EXPECT_EQ(w.window.lastCheck(kNorrelShutter), true);
    EXPECT_EQ(w.window.lastCheck(kNorrelVisLampOn), true);
    EXPECT_EQ(w.window.lastCheck(kNorrelLampOn), false);
    // The refresh writes exactly four spin ranges in this order. The integration range 3 to 65000
    // is the Pavik limit without a Morvel family.
    const std::vector<std::pair<int, std::pair<int32_t, int32_t>>> ranges = {
        {1007, {3, 65000}}, {1010, {1, 9999}}, {1013, {0, 500}}, {1018, {0, 655000}}};
    ASSERT_EQ(w.window.spinRanges.size(), ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(w.window.spinRanges[i].spin, ranges[i].first);
        EXPECT_EQ(w.window.spinRanges[i].lower, ranges[i].second.first);
        EXPECT_EQ(w.window.spinRanges[i].upper, ranges[i].second.second);
    }

    // Without its strobe flag the record's select goes back to 0.
    w.view->setStrobeEnable(0);
    // The select is put back to 1 by hand, so the refresh must actively reset it rather than
    // merely leave it.
    r.strobeFlashSelect = 1;
    w.view->UpdateAcquisitionBar();
    EXPECT_EQ(r.strobeFlashSelect, 0);
    EXPECT_EQ(w.window.lastCheck(kStrobeEnable), false);
}

// Among the listed A/D types, only type 4 queries the four Norrel getters, once each. Only then
// are the Norrel intensity text and shutter check written; all other types make no such call and
// no such write.
TEST(SpectrumViewAccessories, OnlyAPavikWindowAsksTheNorrelUnit)
{
    for (const uint16_t adc : {uint16_t{0}, uint16_t{4}, uint16_t{7}, uint16_t{11}, uint16_t{12},
                               uint16_t{15}, uint16_t{255}}) {
        SCOPED_TRACE(adc);
        AccessoriesWindow w(adc);
        w.view->UpdateAcquisitionBar();
        const int asked = w.driver.count("GetVisIntensity()") + w.driver.count("GetUVIntensity()") +
                          w.driver.count("GetVisLampOn()") + w.driver.count("GetLampOn()");
        EXPECT_EQ(asked, adc == 4 ? 4 : 0);
        EXPECT_EQ(w.window.lastText(kNorrelVisIntensity).has_value(), adc == 4);
        EXPECT_EQ(w.window.lastCheck(kNorrelShutter).has_value(), adc == 4);
    }
}

// The very first refresh of a view only arms the next one and writes nothing. After OnDestroy,
// neither a refresh nor OnActivateView writes anything to the bar or queries the driver.
TEST(SpectrumViewAccessories, FirstRefreshAndRefreshesAfterDestroyWriteNothing)
{
    AccessoriesWindow w(4);
    // A second view of its own: its first refresh only arms.
    FakeViewWindow window;
    FakeViewDriver driver;
    // The second view shares w's frame, document and host but has its own window and driver, so
    // its writes and calls are logged apart from w's.
    CHarluneSpectrumView fresh(window, w.frame, driver, *w.document, w.host);
    fresh.OnCreate();
    ASSERT_TRUE(fresh.Create());
    window.clearBarWrites();
    driver.calls.clear();
    fresh.UpdateAcquisitionBar();
    EXPECT_TRUE(window.barTexts.empty());
    EXPECT_TRUE(window.barChecks.empty());
    EXPECT_TRUE(window.spinRanges.empty());
    EXPECT_TRUE(driver.calls.empty());
    // The second refresh, now armed, writes the bar.
    fresh.UpdateAcquisitionBar();
    EXPECT_FALSE(window.barTexts.empty());

    w.view->OnDestroy();
    w.window.clearBarWrites();
    w.driver.calls.clear();
    w.view->UpdateAcquisitionBar();
    w.view->OnActivateView(true);
    EXPECT_TRUE(w.window.barTexts.empty());
    EXPECT_TRUE(w.window.barChecks.empty());
    EXPECT_TRUE(w.window.spinRanges.empty());
    EXPECT_EQ(w.driver.count("GetVisIntensity()"), 0);
}

// saturateIntegration stops a typed value at the 16-bit field's maximum instead of wrapping: 70000
// becomes 65535. The next refresh on a Trevan ms window then clamps 65535 to its maximum 65500.
TEST(SpectrumViewAccessories, TypedValuesSaturateAtTheirFieldsAndTheRefreshClamps)
{
    // A typed 70000 ms keeps 65535 in the record; the next refresh clamps it to the limits.
    AccessoriesWindow w(12, kJolvar);
    w.view->record().integration = app::spectrum::saturateIntegration(70000);
    EXPECT_EQ(w.view->record().integration, 65535);
    w.view->UpdateAcquisitionBar();
    EXPECT_EQ(w.view->record().integration, 65500);
    EXPECT_EQ(w.window.lastText(kIntegrationEdit), "65500");
}

// Emergency Reset is reached both through spectrum command 3, which answers 1, and through the
// menu command. Either way it drops the snapshot and puts boxcar 0, trigger 0, 100 ms, 1 average
// and flash delay 100 back. The bar shows the new values at once, the mode returns to Scope and
// one more scan is asked for. The microsecond flag and time stay as they were.
TEST(SpectrumViewAccessories, EmergencyResetPutsSafeValuesBack)
{
    for (const bool message : {false, true}) {
        SCOPED_TRACE(message ? "WM_SPECTRUM_COMMAND 3" : "command");
        AccessoriesWindow w(12, kJolvar);
        RegistrationRecord& r = w.view->record();
        // Absorbance mode is set first so the reset's return to Scope can be seen.
        w.view->OnAbsorbanceMode();
        ASSERT_EQ(w.view->processingMode(), Absorbance);
        w.view->setSnapshotState(1);
        r.boxcarHalfWidth = 7;
        r.triggerMode = 3;
        r.integration = 2000;
        r.scansToAverage = 50;
        r.flashDelay = 900;
        r.microsecondFlag = 1;
        r.microsecondIntegrationTime = 5000;
        // Kept to check that the reset asks for exactly one more scan, not zero or several.
        const int scans = w.frame.nextScans;
        // A client's request left acquisition halted: the reset resumes it.
        w.frame.halted = 2;
        if (message)
            EXPECT_EQ(w.view->OnSpectrumCommand(3, 0), 1);
        else
            EXPECT_TRUE(w.view->OnCommand(ID_EMERGENCY_RESET));

        EXPECT_EQ(w.view->snapshotState(), 0);
        EXPECT_EQ(r.boxcarHalfWidth, 0);
        EXPECT_EQ(r.triggerMode, 0);
        EXPECT_EQ(r.integration, 100);
        EXPECT_EQ(r.scansToAverage, 1);
        EXPECT_EQ(r.flashDelay, 100);
        EXPECT_EQ(r.microsecondFlag, 1);
        EXPECT_EQ(r.microsecondIntegrationTime, 5000);
        EXPECT_EQ(w.window.lastText(kIntegrationEdit), "100");
        EXPECT_EQ(w.window.lastText(kAveragesEdit), "1");
        EXPECT_EQ(w.window.lastText(kBoxcarEdit), "0");
        EXPECT_EQ(w.window.lastText(kFlashDelayEdit), "100");
        EXPECT_EQ(w.view->processingMode(), Scope);
        EXPECT_EQ(w.frame.nextScans, scans + 1);
        EXPECT_EQ(w.frame.halted, 0);
    }
}

// Single Exposure is disabled while the view is live (snapshot 0), and there the command changes
// nothing. In snapshot 1 it moves to state 99 and has the frame verify the menu action. A trigger
// mode of 4 also has the frame take a suspended scan. A script that forbids the action leaves
// everything unchanged.
TEST(SpectrumViewAccessories, SingleExposureTakesOneMoreScan)
{
    AccessoriesWindow w(4);
    // Live: disabled.
    EXPECT_FALSE(w.view->commandState(ID_SINGLE_EXPOSURE).enabled);
    EXPECT_TRUE(w.view->OnCommand(ID_SINGLE_EXPOSURE));
    EXPECT_EQ(w.view->snapshotState(), 0);

    w.view->setSnapshotState(1);
    EXPECT_TRUE(w.view->commandState(ID_SINGLE_EXPOSURE).enabled);
    // Cleared so the check below sees only this command's verification.
    w.frame.verified.clear();
    EXPECT_TRUE(w.view->OnCommand(ID_SINGLE_EXPOSURE));
    EXPECT_EQ(w.view->snapshotState(), 99);
    EXPECT_EQ(w.frame.verified, std::vector<int>{mvSpecSpectrumSingleExposure});
    EXPECT_EQ(w.frame.suspendedScans, 0);

    // Under long integration times the main frame takes the scan at once.
    w.view->setSnapshotState(1);
    w.view->record().triggerMode = 4;
    w.view->OnSingleExposure();
    EXPECT_EQ(w.view->snapshotState(), 99);
    EXPECT_EQ(w.frame.suspendedScans, 1);

    // Forbidden by the script: nothing.
    w.view->setSnapshotState(1);
    w.frame.forbidden = mvSpecSpectrumSingleExposure;
    w.view->OnSingleExposure();
    // Neither the snapshot state nor the suspended-scan count moves, so the forbidden check comes
    // before any of the command's effects.
    EXPECT_EQ(w.view->snapshotState(), 1);
    EXPECT_EQ(w.frame.suspendedScans, 1);
}

// The features command is enabled only for A/D types 12 through 16 among those listed, yet
// OnCommand handles it for all of them. The dialog opens, with the 250 written as the timer
// interval, only where the command is enabled.
TEST(SpectrumViewAccessories, FeaturesCommandOpensTheDialogForTheJavaDrivenModels)
{
    for (const uint16_t adc : {uint16_t{4}, uint16_t{11}, uint16_t{12}, uint16_t{13}, uint16_t{14},
                               uint16_t{15}, uint16_t{16}, uint16_t{255}}) {
        SCOPED_TRACE(adc);
        AccessoriesWindow w(adc);
        const bool offered = adc >= 12 && adc <= 16;
        EXPECT_EQ(w.view->commandState(ID_FEATURES_DIALOG).enabled, offered);
        EXPECT_TRUE(w.view->OnCommand(ID_FEATURES_DIALOG));
        EXPECT_EQ(w.window.featuresDialogs, offered ? std::vector<int>{250} : std::vector<int>{});
    }
}

// Both standard-correction commands are handled and enabled, but they call no driver function and
// open no dialog.
TEST(SpectrumViewAccessories, StandardCorrectionCommandsDoNothing)
{
    AccessoriesWindow w(4);
    for (const unsigned id :
         {ID_CONFIGURE_STANDARD_CORRECTION, ID_CONFIGURE_STANDARD_CORRECTION_2}) {
        EXPECT_TRUE(w.view->OnCommand(id));
        EXPECT_TRUE(w.view->commandState(id).enabled);
    }
    EXPECT_TRUE(w.driver.calls.empty());
    EXPECT_TRUE(w.window.featuresDialogs.empty());
}

// Every accessory forwarder makes exactly one driver call with its own arguments and returns the
// driver's result as is. This holds for 0, 1 and -5, and even the negative result shows no
// message.
TEST(SpectrumViewAccessories, ForwardersAnswerTheExportsResultUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<int32_t(CHarluneSpectrumView&)> call;
        std::string expected;
    };
    const Case cases[] = {
        {"Mavrin DA", [](auto& v) { return v.CallPavikSetMavrinDA(40000); }, "MavrinDA(40000)"},
        {"DAC", [](auto& v) { return v.CallBrontelUSBDACWriteValue(2, 4095); }, "DACWrite(2,4095)"},
        {"lamp", [](auto& v) { return v.CallPavikNorrelLampOn(1); }, "NorrelLamp(1)"},
        {"vis lamp", [](auto& v) { return v.CallPavikNorrelSetVisLampOn(0); }, "NorrelVisLamp(0)"},
        {"shutter", [](auto& v) { return v.CallPavikNorrelSetShutterOpened(1); },
         "NorrelShutter(1)"},
        {"store", [](auto& v) { return v.CallPavikNorrelStoreCurrentPotValues(); },
         "NorrelStore()"},
        {"vis set", [](auto& v) { return v.CallPavikNorrelSetVisLampIntensity(33); },
         "NorrelVisIntensity(33)"},
        {"uv set", [](auto& v) { return v.CallPavikNorrelSetUVLampIntensity(12); },
         "NorrelUVIntensity(12)"},
        {"high gain", [](auto& v) { return v.SetXandelHighGain(1); }, "XandelHighGain(1)"},
    };
    for (const int32_t result : {0, 1, -5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " answering " + std::to_string(result));
            // A fresh window per case and result keeps the driver's call log to this one call.
            AccessoriesWindow w(4);
            w.driver.accessoryResult = result;
            EXPECT_EQ(c.call(*w.view), result);
            EXPECT_EQ(w.driver.calls, std::vector<std::string>{c.expected});
            EXPECT_TRUE(w.window.messages.empty()) << "the forwarders show nothing themselves";
        }
    }
    // The two intensity getters return the driver's values directly: 21 and 9 here.
    AccessoriesWindow w(4);
    w.driver.visIntensity = 21;
    w.driver.uvIntensity = 9;
    EXPECT_EQ(w.view->CallPavikNorrelGetVisLampIntensity(), 21);
    EXPECT_EQ(w.view->CallPavikNorrelGetUVLampIntensity(), 9);
}

// The Xandel gain is kept by the view, so the getter returns the last value set, and each set also
// reaches the driver. Setting fan and cooler makes two driver calls, fan first and then cooler.
// The set point reads back as the float that was set.
TEST(SpectrumViewAccessories, XandelGainAndCoolerAreStoredFirst)
{
    AccessoriesWindow w(11, kWessor);
    w.view->SetXandelHighGain(1);
    EXPECT_EQ(w.view->GetXandelHighGain(), 1);
    w.view->SetXandelHighGain(0);
    EXPECT_EQ(w.view->GetXandelHighGain(), 0);
    EXPECT_EQ(w.driver.calls, (std::vector<std::string>{"XandelHighGain(1)", "XandelHighGain(0)"}));

    w.driver.calls.clear();
    w.view->SetXandelFanAndCooler(0);
    EXPECT_EQ(w.view->GetXandelFanAndCooler(), 0);
    EXPECT_EQ(w.driver.calls, (std::vector<std::string>{"XandelFan(0)", "XandelCooler(0)"}));
    w.view->setTecSetPoint(-5.5);
    EXPECT_FLOAT_EQ(w.view->GetTecSetPoint(), -5.5f);
}

// AreStoredSpectraComplete answers 1 only when every enabled channel has both dark and reference
// stored. In time normalization 1, each enabled channel also needs its sample dark. Disabled
// channels are ignored, so with no channel enabled the answer is 1.
TEST(SpectrumViewAccessories, StoredSpectraCompleteForEveryEnabledChannel)
{
    struct Case
    {
        const char* name;
        std::array<int16_t, 8> enables;
        std::array<uint32_t, 8> dark;
        std::array<uint32_t, 8> reference;
        std::array<uint32_t, 8> sampleDark;
        int timeNormalization;
        int expected;
    };
    // The brace lists fill only their first slots and zero the rest. So {1} means channel 0 alone
    // is enabled or stored, and {1, 0, 1} skips channel 1.
    const Case cases[] = {
        {"nothing stored", {1}, {}, {}, {}, 0, 0},
        {"dark and reference", {1}, {1}, {1}, {}, 0, 1},
        {"reference missing", {1}, {1}, {}, {}, 0, 0},
        {"second channel lacks its dark", {1, 1}, {1, 0}, {1, 1}, {}, 0, 0},
        {"disabled channel need not", {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {}, 0, 1},
        {"sample dark mode without it", {1}, {1}, {1}, {}, 1, 0},
        {"sample dark mode with it", {1}, {1}, {1}, {1}, 1, 1},
        {"sample dark not needed", {1}, {1}, {1}, {}, 0, 1},
        {"no channel enabled", {}, {}, {}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessoriesWindow w(4);
        ChannelSpectra& s = w.document->spectra();
        // All eight slots are written, which also overwrites the channel 0 enable set by the
        // constructor, so "no channel enabled" really has none.
        for (int k = 0; k < 8; ++k) {
            w.view->record().channelEnables[k] = c.enables[k];
            s.darkStored[k] = c.dark[k];
            s.referenceStored[k] = c.reference[k];
            s.sampleDarkStored[k] = c.sampleDark[k];
        }
        // One call moves time normalization from its starting 0 to 1; the assert confirms the mode
        // before completeness is asked.
        if (c.timeNormalization == 1)
            w.view->OnTimeNormalization();
        ASSERT_EQ(w.view->timeNormalization(), c.timeNormalization);
        EXPECT_EQ(w.view->AreStoredSpectraComplete(), c.expected);
    }
}

// Each key press reaches the frame as a Keystroke event carrying the key, the flags and the
// window's title. When flags are omitted they arrive as 0, and once the view is closing no event
// is sent.
TEST(SpectrumViewAccessories, KeystrokeEventCarriesKeyFlagsAndWindowName)
{
    AccessoriesWindow w(4);
    w.window.title = "Spectrum3";
    // 0x41 with flags 0x401E is passed and expected back unchanged; the values are only checked
    // for being carried through.
    w.view->OnKeyDown(0x41, 0x401E);
    w.view->OnKeyDown(0x21);
    ASSERT_EQ(w.frame.keystrokes.size(), 2u);
    EXPECT_EQ(w.frame.keystrokes[0].key, 0x41);
    EXPECT_EQ(w.frame.keystrokes[0].flags, 0x401E);
    EXPECT_EQ(w.frame.keystrokes[0].window, "Spectrum3");
    EXPECT_EQ(w.frame.keystrokes[1].key, 0x21);
    EXPECT_EQ(w.frame.keystrokes[1].flags, 0);

    // A closing window fires no more.
    w.view->setClosing();
    w.view->OnKeyDown(0x41);
    // The count stays at the two events sent before setClosing.
    EXPECT_EQ(w.frame.keystrokes.size(), 2u);
}

} // namespace
