/*
 * Drives SpectrumFrameControls, the handlers of a spectrum frame's bars, against fake bars, a fake
 * view and a permission callback that refuses any action placed in a forbidden set. A test seeds
 * the view's record, calls one handler, then checks the record, the view's setter fields and call
 * log, the bars' checks, texts and spin ranges, and which actions were asked about. Table-driven
 * cases cover spin steps and clamping, typed values by unit, unit switches, accessory toggles, and
 * the rule that only a change to the scan starts the next one. The last tests put a real document
 * and view behind an adapter and check that the handlers reach the fake driver's exports.
 */
#include "app/qt/SpectrumFrameControls.h"

#include "app/qt/SpectrumViewBarAdapter.h"
#include "app/res/MenuVerify.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace app::res;
using Controls = SpectrumFrameControls;

namespace {

// A view that keeps what the handlers write and counts the operations they call.
class FakeView : public SpectrumFrameView
{
public:
    // The record the handlers read and write through record(); tests seed its integration fields
    // before a call and read the result back from it.
    RegistrationRecord rec{};
    // Handed out as adcType(); the handlers pick step size, unit scaling, caps and driver paths
    // from it, and it starts at 4.
    uint16_t adc = 4;
    // Together with maximum, this is what integrationMinimum and integrationMaximum report, and
    // setIntegrationLimits overwrites both, so tests can read back the range a unit switch chose.
    uint32_t minimum = 1;
    uint32_t maximum = 65500;
    // Keyed by setter name, stored as double so a set point such as -12.5 fits; a missing key
    // means that setter was never called, which tests check with count or empty.
    std::map<std::string, double> fields;
    // Ordered log of acquisition and forwarder calls; the forwarders log "name value" strings so
    // one vector comparison checks both order and arguments.
    std::vector<std::string> calls;
    // Runs inside UpdateAcquisitionBar, like the bar's edit reporting the refilled text.
    std::function<void()> onRefill;

    // Returns a reference, so the handlers write straight into rec rather than into a copy.
    RegistrationRecord& record() override { return rec; }
    uint16_t adcType() override { return adc; }
    uint32_t integrationMinimum() override { return minimum; }
    uint32_t integrationMaximum() override { return maximum; }
    // The comma operator performs both assignments in one statement.
    void setIntegrationLimits(uint32_t lo, uint32_t hi) override { minimum = lo, maximum = hi; }
    void setStrobeEnable(int value) override { fields["strobe"] = value; }
    void setMavrinLampOn(int value) override { fields["led"] = value; }
    void setMavrinModulation(int value) override { fields["modulation"] = value; }
    void setMavrinTemperatureReadOut(int value) override { fields["temperature"] = value; }
    void setTemperatureInCelsius(int value) override { fields["celsius"] = value; }
    void setCoolerOn(int value) override { fields["cooler"] = value; }
    void setCoolerStateSent(int value) override { fields["coolerSent"] = value; }
    void setCoolerSetPoint(double value) override { fields["setPoint"] = value; }
    void setSetPointPending(int value) override { fields["setPointPending"] = value; }
    void setHighGainMode(int value) override { fields["highGain"] = value; }
    // The call is logged before onRefill runs, so a refill that throws still shows up in calls.
    void UpdateAcquisitionBar() override
    {
        calls.push_back("UpdateAcquisitionBar");
        if (onRefill)
            onRefill();
    }
    void StartNextScan() override { calls.push_back("StartNextScan"); }
    // Logs the gain argument so tests can tell a high-gain switch (1) from a low one (0).
    void SetXandelHighGain(int value) override
    {
        calls.push_back("SetXandelHighGain " + std::to_string(value));
    }
    int32_t CallPavikNorrelLampOn(int32_t on) override { return call("LampOn", on); }
    int32_t CallPavikNorrelSetVisLampOn(int32_t on) override { return call("SetVisLampOn", on); }
    int32_t CallPavikNorrelSetShutterOpened(int32_t on) override
    {
        return call("SetShutterOpened", on);
    }
    // Logs 0 as its argument to keep the "name value" shape although the store takes no value.
    int32_t CallPavikNorrelStoreCurrentPotValues() override
    {
        return call("StoreCurrentPotValues", 0);
    }
    int32_t CallPavikNorrelSetVisLampIntensity(int32_t value) override
    {
        return call("SetVisLampIntensity", value);
    }
    int32_t CallPavikNorrelSetUVLampIntensity(int32_t value) override
    {
        return call("SetUVLampIntensity", value);
    }

private:
    // Shared by every forwarder: logs the name with its argument and always reports 1.
    int32_t call(const std::string& name, int32_t value)
    {
        calls.push_back(name + " " + std::to_string(value));
        return 1;
    }
};

// Keeps only the latest state per control id; a later write to the same control overwrites the
// earlier one.
class FakeBars : public SpectrumFrameBarWindow
{
public:
    // Reading an absent id through operator[] inserts false, so a check on a control nobody
    // touched reads as unchecked.
    std::map<unsigned, bool> checks;
    std::map<unsigned, std::string> texts;
    std::map<unsigned, std::pair<int32_t, int32_t>> ranges;
    void setCheck(unsigned control, bool checked) override { checks[control] = checked; }
    void setText(unsigned control, const std::string& text) override { texts[control] = text; }
    void setSpinRange(unsigned spin, int32_t lower, int32_t upper) override
    {
        ranges[spin] = {lower, upper};
    }
};

// One spectrum frame: its bars, its view (or none) and the script's verdicts.
struct Frame
{
    // Declared before controls, as are view, hasView, forbidden and asked, so all are built before
    // the controls capture them.
    FakeBars bars;
    FakeView view;
    // Cleared by a test to make the view lookup return null, the case where a frame has no view.
    bool hasView = true;
    // Permission actions to refuse; empty means every action is allowed.
    std::set<int32_t> forbidden;
    // Each action the controls asked permission for, in order, whatever the verdict.
    std::vector<int32_t> asked;
    // The first callback gives the view or null, the second logs the action and answers 0 when it
    // is forbidden and 1 otherwise.
    Controls controls{bars, [this]() -> SpectrumFrameView* { return hasView ? &view : nullptr; },
                      [this](int32_t action) {
                          asked.push_back(action);
                          return forbidden.count(action) ? 0 : 1;
                      }};
};

// Each case sets unit, ADC type, limits and a start value, steps the spin once and checks the
// stored value and the follow-up calls.
TEST(SpectrumFrameControlsTest, IntegrationSpinStepsClampsAndRefills)
{
    // For example, 1234 in microseconds at ADC type 12 rounds down to 1230, then steps 10 to 1240
    // or back to 1220; at type 14 it steps 1000 to 2234; a step below the lower limit, even from
    // 5, lands on 10.
    struct Case
    {
        const char* name;
        int microseconds;
        uint16_t adc;
        int32_t start;
        uint32_t minimum, maximum;
        int delta;
        int32_t expected;
    } cases[] = {
        {"usec steps by 10, rounded down", 1, 12, 1234, 10, 655000, 1, 1240},
        {"usec steps down by 10", 1, 12, 1234, 10, 655000, -1, 1220},
        {"usec on the Ulmar steps by 1000", 1, 14, 1234, 1000, 1600000, 1, 2234},
        {"msec steps by 1", 0, 4, 100, 3, 65000, 1, 101},
        {"msec below the lower limit", 0, 12, 1, 1, 65500, -1, 1},
        {"usec below the lower limit", 1, 12, 10, 10, 655000, -1, 10},
        {"usec below zero stays at the lower limit", 1, 12, 5, 10, 655000, -1, 10},
        {"above the upper limit", 0, 12, 65500, 1, 65500, 1, 65500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        frame.view.adc = c.adc;
        frame.view.minimum = c.minimum;
        frame.view.maximum = c.maximum;
        // The flag decides which record field holds the start value and which one is read back
        // afterwards.
        frame.view.rec.microsecondFlag = c.microseconds;
        if (c.microseconds)
            frame.view.rec.microsecondIntegrationTime = c.start;
        else
            frame.view.rec.integration = static_cast<uint16_t>(c.start);
        // True means the spin was permitted; refused spins are covered by the next test.
        ASSERT_TRUE(frame.controls.OnIntegrationSpin(c.delta));
        const int32_t stored =
            c.microseconds ? frame.view.rec.microsecondIntegrationTime : frame.view.rec.integration;
        EXPECT_EQ(stored, c.expected);
        // A changed value starts the view's next scan with it.
        const std::vector<std::string> calls =
            stored != c.start ? std::vector<std::string>{"UpdateAcquisitionBar", "StartNextScan"}
                              : std::vector<std::string>{"UpdateAcquisitionBar"};
        // A value held at a limit only refills the bar, with no new scan.
        EXPECT_EQ(frame.view.calls, calls);
        // Exactly one permission query per spin, for the integration time action.
        EXPECT_EQ(frame.asked, std::vector<int32_t>{mvAcquisitionParametersIntegrationTime});
    }
}

// Refusal is checked on the integration spin itself and, through allowSpin, on the other spins
// whose actions are forbidden here.
TEST(SpectrumFrameControlsTest, ForbiddenSpinsAreRefusedAndChangeNothing)
{
    Frame frame;
    frame.view.rec.integration = 100;
    frame.forbidden = {mvAcquisitionParametersIntegrationTime,
                       mvAcquisitionParametersAverage,
                       mvAcquisitionParametersBoxcar,
                       mvAcquisitionParametersFlashDelay,
                       mvUSBNorrelVisIntensity,
                       mvUSBNorrelUVIntensity};
    // A refused spin returns false before touching the record or the view, so not even the bar is
    // refilled.
    EXPECT_FALSE(frame.controls.OnIntegrationSpin(1));
    EXPECT_EQ(frame.view.rec.integration, 100);
    EXPECT_TRUE(frame.view.calls.empty());
    for (unsigned spin : {Controls::IDC_AVERAGE_SPIN, Controls::IDC_BOXCAR_SPIN,
                          Controls::IDC_STROBE_FREQUENCY_SPIN, Controls::IDC_NORREL_VIS_SPIN,
                          Controls::IDC_NORREL_UV_SPIN})
        EXPECT_FALSE(frame.controls.allowSpin(spin)) << spin;
    // Once the set is empty, the same query is granted again.
    frame.forbidden.clear();
    EXPECT_TRUE(frame.controls.allowSpin(Controls::IDC_AVERAGE_SPIN));
}

// The bar refill after a spin makes the edit report its new text; that echo must be skipped once,
// and only in the frame that spun.
TEST(SpectrumFrameControlsTest, SpinEchoIsSkippedOnceAndOnlyInItsOwnFrame)
{
    Frame a;
    Frame b;
    a.view.rec.integration = 100;
    b.view.rec.integration = 100;
    // The refill writes the edit, which reports the text it shows: not read back.
    a.view.onRefill = [&a] { a.controls.OnIntegrationTimeChanged("7"); };
    ASSERT_TRUE(a.controls.OnIntegrationSpin(1));
    EXPECT_EQ(a.view.rec.integration, 101);

    // The next edit in another window is its own.
    b.controls.OnIntegrationTimeChanged("250");
    // The skip belongs to frame a only, so frame b reads its own edit.
    EXPECT_EQ(b.view.rec.integration, 250);
    // And the next edit in the same window is read too.
    a.controls.OnIntegrationTimeChanged("300");
    // The skip is spent by the echo, so the next real edit in a is read.
    EXPECT_EQ(a.view.rec.integration, 300);
}

// If the refill reports nothing, the pending skip must not eat the next genuine edit in either
// frame.
TEST(SpectrumFrameControlsTest, SpinWhoseRefillWritesNothingLeavesNoSkipBehind)
{
    Frame a;
    Frame b;
    a.view.rec.integration = 100;
    ASSERT_TRUE(a.controls.OnIntegrationSpin(1));
    b.controls.OnIntegrationTimeChanged("250");
    EXPECT_EQ(b.view.rec.integration, 250);
    a.controls.OnIntegrationTimeChanged("42");
    EXPECT_EQ(a.view.rec.integration, 42);
}

// The new value is stored before the refill runs, and an exception from the refill must not leave
// the skip armed.
TEST(SpectrumFrameControlsTest, FailedRefillLeavesNoSkipBehind)
{
    Frame frame;
    frame.view.rec.integration = 100;
    frame.view.onRefill = [] { throw std::runtime_error("refill"); };
    // The exception leaves the handler, yet the stepped value 101 stays in the record.
    EXPECT_THROW(frame.controls.OnIntegrationSpin(1), std::runtime_error);
    EXPECT_EQ(frame.view.rec.integration, 101);
    frame.controls.OnIntegrationTimeChanged("42");
    EXPECT_EQ(frame.view.rec.integration, 42);
}

// Typed text goes into the record field that matches the unit flag, scaled and clamped by ADC
// type.
TEST(SpectrumFrameControlsTest, IntegrationEditByUnit)
{
    // At ADC type 14 with microseconds, "3" is multiplied by 1000 into 3000; "99999999" stops at
    // the fake view's default maximum of 65500; text with trailing letters or no digits leaves
    // both fields at 0.
    struct Case
    {
        const char* name;
        int microseconds;
        uint16_t adc;
        const char* text;
        int32_t microsecondTime;
        uint16_t milliseconds;
    } cases[] = {
        {"milliseconds", 0, 4, "250", 0, 250},
        {"microseconds", 1, 12, "1500", 1500, 0},
        {"Ulmar seconds into microseconds", 1, 14, "3", 3000, 0},
        {"blanks around the number", 0, 4, "  75 ", 0, 75},
        {"trailing text is no number", 0, 4, "75ms", 0, 0},
        {"no number", 0, 4, "abc", 0, 0},
        {"huge Ulmar value stops at the upper limit", 1, 14, "99999999", 65500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        frame.view.adc = c.adc;
        frame.view.rec.microsecondFlag = c.microseconds;
        frame.controls.OnIntegrationTimeChanged(c.text);
        EXPECT_EQ(frame.view.rec.microsecondIntegrationTime, c.microsecondTime);
        EXPECT_EQ(frame.view.rec.integration, c.milliseconds);
    }
}

// Average, boxcar and flash delay edits store the typed integer, clamped, without rewriting the
// edit while the user types.
TEST(SpectrumFrameControlsTest, RecordEditsTakeTheTypedInteger)
{
    Frame frame;
    frame.controls.OnAverageChanged("12345678901234");
    // A number too large for the field is clamped to 9999, the averaging upper limit.
    EXPECT_EQ(frame.view.rec.scansToAverage, 9999);
    frame.controls.OnAverageChanged("25");
    EXPECT_EQ(frame.view.rec.scansToAverage, 25);
    frame.controls.OnBoxcarChanged("7");
    EXPECT_EQ(frame.view.rec.boxcarHalfWidth, 7);
    frame.controls.OnStrobeFrequencyChanged("300");
    EXPECT_EQ(frame.view.rec.flashDelay, 300);
    EXPECT_TRUE(frame.bars.texts.empty());
}

// On the kAdcBrontelUsb type the flash delay stops at 255 and, unlike the other clamps, the edit
// text is rewritten at once.
TEST(SpectrumFrameControlsTest, BrontelUsbStrobeFrequencyStopsAt255)
{
    Frame frame;
    frame.view.adc = Controls::kAdcBrontelUsb;
    frame.controls.OnStrobeFrequencyChanged("300");
    EXPECT_EQ(frame.view.rec.flashDelay, 255);
    EXPECT_EQ(frame.bars.texts[Controls::IDC_STROBE_FREQUENCY], "255");
    frame.bars.texts.clear();
    frame.controls.OnStrobeFrequencyChanged("200");
    EXPECT_EQ(frame.view.rec.flashDelay, 200);
    // A value within the cap leaves the edit text alone.
    EXPECT_TRUE(frame.bars.texts.empty());
}

// Strobe enable and the LED-on box mirror each other, and opening the shutter turns the strobe on
// as well.
TEST(SpectrumFrameControlsTest, StrobeEnableAndLedOnFollowEachOther)
{
    Frame frame;
    frame.controls.OnStrobeEnable(true);
    EXPECT_EQ(frame.view.fields["strobe"], 1);
    EXPECT_EQ(frame.view.rec.strobeFlashSelect, 1);
    EXPECT_TRUE(frame.bars.checks[Controls::IDC_MAVRIN_LED_ON]);

    // Turning the LED off also clears the strobe field, the record's strobe select and the strobe
    // check box.
    frame.controls.OnMavrinLedOn(false);
    EXPECT_EQ(frame.view.fields["led"], 0);
    EXPECT_EQ(frame.view.fields["strobe"], 0);
    EXPECT_EQ(frame.view.rec.strobeFlashSelect, 0);
    EXPECT_FALSE(frame.bars.checks[Controls::IDC_STROBE_ENABLE]);

    frame.controls.OnNorrelShutterOpen(true);
    // The shutter opens, then the scan with the strobe on starts.
    ASSERT_GE(frame.view.calls.size(), 2u);
    // end()[-2] is the second-to-last call, so the shutter call must come directly before the scan
    // start.
    EXPECT_EQ(frame.view.calls.end()[-2], "SetShutterOpened 1");
    EXPECT_EQ(frame.view.calls.back(), "StartNextScan");
    EXPECT_EQ(frame.view.rec.strobeFlashSelect, 1);
    EXPECT_TRUE(frame.bars.checks[Controls::IDC_STROBE_ENABLE]);
}

// Microseconds set limits 10 to 655000, the record flag and the spin range;
// ResetIntegrationTimeRange restores 1 to 65500 and milliseconds.
TEST(SpectrumFrameControlsTest, UnitChoicesSetLimitsRangeAndFlag)
{
    Frame frame;
    frame.controls.OnMicroseconds();
    EXPECT_EQ(frame.view.minimum, 10u);
    EXPECT_EQ(frame.view.maximum, 655000u);
    EXPECT_EQ(frame.view.rec.microsecondFlag, 1);
    EXPECT_EQ(frame.bars.ranges[Controls::IDC_INTEGRATION_SPIN], std::make_pair(10, 655000));
    EXPECT_EQ(frame.controls.microsecondsChecked(), 1);
    EXPECT_EQ(frame.controls.millisecondsChecked(), 0);

    frame.controls.ResetIntegrationTimeRange();
    EXPECT_EQ(frame.view.minimum, 1u);
    EXPECT_EQ(frame.view.maximum, 65500u);
    EXPECT_EQ(frame.view.rec.microsecondFlag, 0);
    EXPECT_EQ(frame.bars.ranges[Controls::IDC_INTEGRATION_SPIN], std::make_pair(1, 65500));
    EXPECT_EQ(frame.controls.microsecondsChecked(), 0);
    EXPECT_EQ(frame.controls.millisecondsChecked(), 1);
    // The switch to microseconds changes the scan: the next one starts with it.
    EXPECT_EQ(frame.view.calls, (std::vector<std::string>{"UpdateAcquisitionBar", "StartNextScan",
                                                          "UpdateAcquisitionBar"}));
    // Unit switches ask no permission.
    EXPECT_TRUE(frame.asked.empty());

    EXPECT_TRUE(frame.controls.microsecondsEnabled());
    // Disabling the microsecond choice leaves the millisecond choice enabled.
    frame.controls.setMicrosecondsEnabled(0);
    EXPECT_FALSE(frame.controls.microsecondsEnabled());
    EXPECT_TRUE(frame.controls.millisecondsEnabled());
}

// Each case runs three frames: allowed, where the setter field is written; forbidden, where
// neither view nor bars change; and without a view, where nothing is written.
TEST(SpectrumFrameControlsTest, AccessoryHandlersWriteTheViewWhenAllowed)
{
    struct Case
    {
        const char* name;
        int32_t action;
        // Stored as a function over the controls so one table can hold handlers with different
        // signatures.
        std::function<void(Controls&)> act;
        const char* field;
        double value;
    } cases[] = {
        {"modulate", mvUSBMavrinModulateLED, [](Controls& c) { c.OnMavrinModulate(true); },
         "modulation", 1},
        {"temperature", mvUSBMavrinGetTemperature,
         [](Controls& c) { c.OnMavrinGetTemperature(true); }, "temperature", 1},
        {"Celsius", mvUSBMavrinDegreeC, [](Controls& c) { c.OnMavrinDegree(true); }, "celsius", 1},
        {"Fahrenheit", mvUSBMavrinDegreeF, [](Controls& c) { c.OnMavrinDegree(false); }, "celsius",
         0},
        {"TEC on", mvWessorTECOn, [](Controls& c) { c.OnTecOn(true); }, "cooler", 1},
        {"high gain", mvWessorHighGain, [](Controls& c) { c.OnGain(true); }, "highGain", 1},
        {"low gain", mvWessorLowGain, [](Controls& c) { c.OnGain(false); }, "highGain", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame allowed;
        c.act(allowed.controls);
        EXPECT_EQ(allowed.asked, std::vector<int32_t>{c.action});
        ASSERT_TRUE(allowed.view.fields.count(c.field));
        // Fields are doubles, so 1 and 0 compare exactly with the stored value.
        EXPECT_EQ(allowed.view.fields[c.field], c.value);

        Frame forbidden;
        // Only the case's own action is refused, so a change could come from no other path.
        forbidden.forbidden = {c.action};
        c.act(forbidden.controls);
        EXPECT_TRUE(forbidden.view.fields.empty());
        EXPECT_TRUE(forbidden.bars.checks.empty());

        Frame noView;
        noView.hasView = false;
        c.act(noView.controls);
        EXPECT_TRUE(noView.view.fields.empty());
    }
}

// Setting one button of a radio pair clears its partner in the bars.
TEST(SpectrumFrameControlsTest, RadioPairsAreSet)
{
    Frame frame;
    frame.controls.OnMavrinDegree(false);
    EXPECT_FALSE(frame.bars.checks[Controls::IDC_MAVRIN_DEGREE_C]);
    EXPECT_TRUE(frame.bars.checks[Controls::IDC_MAVRIN_DEGREE_F]);
    frame.controls.OnGain(true);
    EXPECT_TRUE(frame.bars.checks[Controls::IDC_HIGH_GAIN]);
    EXPECT_FALSE(frame.bars.checks[Controls::IDC_LOW_GAIN]);
}

// ADC types 11 and 14 resend the cooler state after the TEC switch, and only type 11 also switches
// the detector gain; type 4 does neither.
TEST(SpectrumFrameControlsTest, CoolerAndGainByAdcType)
{
    struct Case
    {
        uint16_t adc;
        bool coolerResent;
        bool gainSwitched;
    } cases[] = {{11, true, true}, {14, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adc);
        Frame frame;
        frame.view.adc = c.adc;
        frame.controls.OnTecOn(false);
        // The key exists only when setCoolerStateSent was called.
        EXPECT_EQ(frame.view.fields.count("coolerSent") == 1, c.coolerResent);
        if (c.coolerResent) {
            EXPECT_EQ(frame.view.fields["coolerSent"], Controls::kCoolerStateUnknown);
        }
        frame.controls.OnGain(true);
        // Only the last logged call is inspected, so the gain switch must be the final view call.
        const bool switched =
            !frame.view.calls.empty() && frame.view.calls.back() == "SetXandelHighGain 1";
        EXPECT_EQ(switched, c.gainSwitched);
    }
}

// The set point is parsed only when its edit loses focus, and the pending flag marks it for
// sending.
TEST(SpectrumFrameControlsTest, SetPointIsReadWhenTheEditLosesFocus)
{
    Frame frame;
    frame.controls.OnTecSetPointKillFocus("-12.5");
    EXPECT_EQ(frame.view.fields["setPoint"], -12.5);
    EXPECT_EQ(frame.view.fields["setPointPending"], 1);
    // At most 10 characters are read.
    frame.controls.OnTecSetPointKillFocus("1234567890123");
    // Reading stops after ten characters, so "1234567890123" gives 1234567890.
    EXPECT_EQ(frame.view.fields["setPoint"], 1234567890.0);
}

// Each Norrel handler asks for its own action and then calls the matching view forwarder, in the
// order the handlers ran.
TEST(SpectrumFrameControlsTest, NorrelHandlersCallTheViewsForwarders)
{
    Frame frame;
    frame.controls.OnNorrelVisIntensityChanged("40");
    frame.controls.OnNorrelUvIntensityChanged("63");
    frame.controls.OnNorrelVisLampOn(true);
    frame.controls.OnNorrelLampOn(false);
    frame.controls.OnNorrelSave();
    EXPECT_EQ(frame.view.calls,
              (std::vector<std::string>{"SetVisLampIntensity 40", "SetUVLampIntensity 63",
                                        "SetVisLampOn 1", "LampOn 0", "StoreCurrentPotValues 0"}));
    EXPECT_EQ(frame.asked,
              (std::vector<int32_t>{mvUSBNorrelVisIntensity, mvUSBNorrelUVIntensity,
                                    mvUSBNorrelVisOn, mvUSBNorrelLampOn, mvUSBNorrelSave}));

    // With its action refused, no handler reaches the view.
    Frame forbidden;
    forbidden.forbidden = {mvUSBNorrelVisIntensity, mvUSBNorrelSave, mvUSBNorrelShutterOpen};
    forbidden.controls.OnNorrelVisIntensityChanged("40");
    forbidden.controls.OnNorrelSave();
    forbidden.controls.OnNorrelShutterOpen(true);
    EXPECT_TRUE(forbidden.view.calls.empty());
    // A refused shutter also leaves the strobe select at 0, unlike the allowed shutter above,
    // which sets it to 1.
    EXPECT_EQ(forbidden.view.rec.strobeFlashSelect, 0);
}

// Correct-for-dark writes the record only when permitted, so the refused click leaves 1.
TEST(SpectrumFrameControlsTest, CorrectForDarkNeedsPermission)
{
    Frame frame;
    frame.controls.OnCorrectForDark(true);
    EXPECT_EQ(frame.view.rec.correctForDark, 1);
    frame.forbidden = {mvAcquisitionParametersCorrectForElectricalDark};
    frame.controls.OnCorrectForDark(false);
    EXPECT_EQ(frame.view.rec.correctForDark, 1);
}

// A click that changes what the scan asks of the driver starts the next scan with it, once; a
// click that leaves the values as they were starts nothing.
TEST(SpectrumFrameControlsTest, SwitchesThatChangeTheScanStartTheNextOne)
{
    const struct
    {
        const char* name;
        // Takes the target state so the same table can click on, repeat, then click off.
        std::function<void(Controls&, bool)> click;
    } switches[] = {
        {"Correct for Elect. Dark", [](Controls& c, bool on) { c.OnCorrectForDark(on); }},
        {"Strobe/Lamp Enable", [](Controls& c, bool on) { c.OnStrobeEnable(on); }},
        {"LED On", [](Controls& c, bool on) { c.OnMavrinLedOn(on); }},
        {"Shutter Open", [](Controls& c, bool on) { c.OnNorrelShutterOpen(on); }},
        {"usec and msec",
         [](Controls& c, bool on) { on ? c.OnMicroseconds() : c.OnMilliseconds(); }},
    };
    // Counts scan starts, the only effect compared across the switches.
    const auto starts = [](const FakeView& view) {
        return std::count(view.calls.begin(), view.calls.end(), "StartNextScan");
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        Frame frame;
        // From the default record, the first click changes the scan and starts one.
        s.click(frame.controls, true);
        EXPECT_EQ(starts(frame.view), 1);
        // The same state again changes nothing, so the count stays at 1.
        s.click(frame.controls, true);
        EXPECT_EQ(starts(frame.view), 1);
        // Switching back is a change, so a second scan starts.
        s.click(frame.controls, false);
        EXPECT_EQ(starts(frame.view), 2);
    }
}

// With no view every handler returns early, and nothing in the bars or the view changes.
TEST(SpectrumFrameControlsTest, WithoutAViewNothingHappens)
{
    Frame frame;
    frame.hasView = false;
    // The spin is still reported as permitted, since permission is asked before the view is looked
    // up.
    EXPECT_TRUE(frame.controls.OnIntegrationSpin(1));
    frame.controls.OnIntegrationTimeChanged("5");
    frame.controls.OnStrobeEnable(true);
    frame.controls.OnMicroseconds();
    frame.controls.ResetIntegrationTimeRange();
    frame.controls.OnNorrelSave();
    EXPECT_TRUE(frame.bars.checks.empty());
    EXPECT_TRUE(frame.bars.ranges.empty());
    EXPECT_TRUE(frame.view.calls.empty());
    // -1 stands for "no view" in the check state query, next to 1 and 0 for checked and unchecked.
    EXPECT_EQ(frame.controls.microsecondsChecked(), -1);
    EXPECT_EQ(frame.view.rec.integration, 0);
}

// Typed values clamp to their spin's limits while the edit keeps its text; OnEditFinished then
// shows the value kept.
TEST(SpectrumFrameControlsTest, TypedValuesStopAtTheLimitsOfTheirSpins)
{
    struct Field
    {
        const char* name;
        int microseconds;
        // Member pointer to the edit handler, called on the frame's controls for each typed
        // string.
        void (Controls::*handler)(const std::string&);
        unsigned edit;
        // Returns long long so fields of different widths compare against one expected array.
        std::function<long long(const RegistrationRecord&)> read;
        // What "70000", "-1", "40000" and "x" leave in the field (which holds 5 before).
        std::array<long long, 4> expected;
    };
    const Field fields[] = {
        {"integration ms",
         0,
         &Controls::OnIntegrationTimeChanged,
         Controls::IDC_INTEGRATION_TIME,
         [](const RegistrationRecord& r) { return r.integration; },
         {65500, 1, 40000, 5}},
        {"integration us",
         1,
         &Controls::OnIntegrationTimeChanged,
         Controls::IDC_INTEGRATION_TIME,
         [](const RegistrationRecord& r) { return r.microsecondIntegrationTime; },
         {65500, 1, 40000, 5}},
        {"averages",
         0,
         &Controls::OnAverageChanged,
         Controls::IDC_AVERAGE,
         [](const RegistrationRecord& r) { return r.scansToAverage; },
         {9999, 1, 9999, 5}},
        {"boxcar",
         0,
         &Controls::OnBoxcarChanged,
         Controls::IDC_BOXCAR,
         [](const RegistrationRecord& r) { return r.boxcarHalfWidth; },
         {500, 0, 500, 5}},
        {"flash delay",
         0,
         &Controls::OnStrobeFrequencyChanged,
         Controls::IDC_STROBE_FREQUENCY,
         [](const RegistrationRecord& r) { return r.flashDelay; },
         {32767, 0, 32767, 5}},
    };
    const char* typed[] = {"70000", "-1", "40000", "x"};
    for (const Field& f : fields) {
        for (size_t i = 0; i < std::size(typed); ++i) {
            SCOPED_TRACE(std::string(f.name) + " " + typed[i]);
            Frame frame;
            // With ADC type 12 the flash delay reaches 32767, so the 255 stop does not apply here.
            frame.view.adc = 12;
            frame.view.rec.microsecondFlag = f.microseconds;
            // Every field starts at 5, so the "x" column shows an edit that left the field
            // untouched.
            frame.view.rec.integration = 5;
            frame.view.rec.microsecondIntegrationTime = 5;
            frame.view.rec.scansToAverage = 5;
            frame.view.rec.boxcarHalfWidth = 5;
            frame.view.rec.flashDelay = 5;
            (frame.controls.*f.handler)(typed[i]);
            EXPECT_EQ(f.read(frame.view.rec), f.expected[i]);
            // The text stays as typed while the user types ...
            EXPECT_TRUE(frame.bars.texts.empty());
            // ... and shows the value kept once the edit is left.
            frame.controls.OnEditFinished(f.edit);
            // The text shown is the stored value, e.g. "70000" typed for averages ends as "9999".
            EXPECT_EQ(frame.bars.texts[f.edit], std::to_string(f.expected[i]));
        }
    }
}

// The handlers on a real view through the frame's adapter, down to the driver's exports.
struct AdaptedFrame
{
    // Writes a preference naming a file in a fresh folder, builds the document and view, sets the
    // ADC type before OnCreate, wraps the view in the adapter, then clears the driver log so tests
    // see only their handlers' calls.
    explicit AdaptedFrame(uint16_t adcType)
    {
        using app::spectrum::test::freshFolder;
        const std::string path = freshFolder("frame-config").string() + "/window.spec";
        CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", path.c_str());
        document = std::make_unique<CHarluneSpectrumDoc>(frame, window.docWindow());
        view = std::make_unique<CHarluneSpectrumView>(window, frame, driver, *document, host);
        view->configuration().SetADCType(adcType);
        view->OnCreate();
        adapter = std::make_unique<SpectrumViewBarAdapter>(*view);
        driver.calls.clear();
    }

    FakeConfigurationHost host;
    app::spectrum::test::FakeViewWindow window;
    app::spectrum::test::FakeViewFrame frame;
    app::spectrum::test::FakeViewDriver driver;
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<CHarluneSpectrumView> view;
    std::unique_ptr<SpectrumViewBarAdapter> adapter;
    FakeBars bars;
    // Built before the constructor body sets adapter, which is safe because the lambda reads
    // adapter only when a handler runs; every permission is granted.
    Controls controls{bars, [this]() -> SpectrumFrameView* { return adapter.get(); },
                      [](int32_t) { return 1; }};
};

// Each Norrel handler ends in one driver export, in call order and with its argument unchanged.
TEST(SpectrumFrameControlsTest, NorrelControlsReachTheDriverThroughTheView)
{
    AdaptedFrame f(4);
    f.controls.OnNorrelLampOn(true);
    f.controls.OnNorrelVisLampOn(false);
    f.controls.OnNorrelShutterOpen(true);
    f.controls.OnNorrelSave();
    f.controls.OnNorrelVisIntensityChanged("40");
    f.controls.OnNorrelUvIntensityChanged("63");
    EXPECT_EQ(f.driver.calls,
              (std::vector<std::string>{"NorrelLamp(1)", "NorrelVisLamp(0)", "NorrelShutter(1)",
                                        "NorrelStore()", "NorrelVisIntensity(40)",
                                        "NorrelUVIntensity(63)"}));
}

// On the Xandel type the gain is stored in the view and sent to the driver; on the Ulmar type it
// is stored without any driver call.
TEST(SpectrumFrameControlsTest, HighGainStoresAndSwitchesTheXandelDetector)
{
    AdaptedFrame xandel(Controls::kAdcXandel);
    xandel.controls.OnGain(true);
    EXPECT_EQ(xandel.view->GetXandelHighGain(), 1);
    EXPECT_EQ(xandel.driver.calls, std::vector<std::string>{"XandelHighGain(1)"});
    xandel.controls.OnGain(false);
    EXPECT_EQ(xandel.view->GetXandelHighGain(), 0);
    EXPECT_EQ(xandel.driver.calls.back(), "XandelHighGain(0)");

    // Other types keep the setting but have no detector gain to switch.
    AdaptedFrame ulmar(Controls::kAdcUlmar);
    ulmar.controls.OnGain(true);
    EXPECT_EQ(ulmar.view->GetXandelHighGain(), 1);
    // The log was cleared at construction, so an empty log proves no driver call came from OnGain.
    EXPECT_TRUE(ulmar.driver.calls.empty());
}

} // namespace
