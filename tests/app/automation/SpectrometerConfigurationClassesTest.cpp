// The five spectrometer-configuration classes through their dispatch interfaces, on a
// spectrum view core whose configuration pushes to a recording driver: what reaches the
// driver, the document and the chart, the clamps and rounding, and bad input.
#include "AutomationCall.h"
#include "FakeAutomationFrame.h"
#include "app/automation/AutomationClasses.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/FailureReports.h"
#include "platform/chart/Xrt.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform::automation;
using namespace platform::chart;
using namespace app::spectrum::test;
using Kind = MainFrameWindow::ChildKind;

// Id under which the window is listed in the frame: it becomes the active child and the key into
// spectrumViews, which is how the automation classes reach this view.
constexpr uint32_t kFrame = 41;
// With this type each channel has 2048 pixels, so the last pixel index in the tests is 2047, and
// with the calibration below its wavelength is 400 + 0.1f × 2047, about 604.7 nm.
constexpr uint16_t kIstrel = 0x200; // 2048 pixels

// One spectrum window: the view core with its fakes, listed as the main frame's only child.
struct ConfigurationWindow
{
    // The window is built in a fixed order: the default-spectrometer preference, the document, the
    // view that takes it by reference, and the configuration values. Only then come OnCreate,
    // Create and OnShowWindow, so creation sees the configured type and calibration. The window is
    // listed in the frame last, and the recorder is cleared so that each test's counts start from
    // zero.
    ConfigurationWindow()
    {
        // Writes the DefaultSpectrometer preference to a path inside a newly made folder before
        // the document and the view exist.
        CINIFileSupport store(nullptr, 1);
        const std::string path = freshFolder("config").string() + "/window.spec";
        store.WriteString("Preferences", "DefaultSpectrometer", path.c_str());
        document = std::make_unique<CHarluneSpectrumDoc>(viewFrame, window.docWindow());
        view = std::make_unique<CHarluneSpectrumView>(window, viewFrame, driver, *document, host);
        // Set before OnCreate: the type, an ADC type of 255 that BadChannelsAndValuesChangeNothing
        // expects to survive bad puts, channel 0 as the only enabled channel, and the same linear
        // calibration on all eight channels.
        CSpectrometerConfiguration& c = view->configuration();
        c.SetSpectrometerType(kIstrel);
        c.SetADCType(255);
        // Intercept 400 nm, first coefficient 0.1 nm per pixel, higher terms zero, so pixel p lies
        // at 400 + 0.1f × p. Because 0.1f is a hair above 0.1, 450 nm falls just under pixel 500,
        // and the tests expect pixel 499 for it.
        const float coefs[4] = {400.0f, 0.1f, 0.0f, 0.0f};
        for (int k = 0; k < 8; ++k) {
            c.SetChannelEnabled(k, k == 0 ? 1 : 0);
            c.SetWavelengthCoefs(k, coefs);
        }
        view->OnCreate();
        EXPECT_TRUE(view->Create());
        view->OnShowWindow();
        // Listing the view as the active child in spectrumViews is what lets each class find a
        // window; WithoutAWindowEachMemberLogsOnceButTheSilentTwo shows the answers without it.
        frame.add(kFrame, Kind::Spectrum, "Spectrum 1");
        frame.active = kFrame;
        frame.spectrumViews[kFrame] = view.get();
        // Creation itself makes driver calls; clearing them lets pushes() and the empty-recorder
        // checks see only what the test's own calls cause.
        host.recorder.calls.clear();
    }
    // The frame's pointer to the view is dropped in the destructor body, before the members are
    // destroyed with the view going first.
    ~ConfigurationWindow() { frame.spectrumViews.clear(); }

    CSpectrometerConfiguration& configuration() { return view->configuration(); }
    // Whole-configuration pushes since the last clear: each starts with channel 0's
    // stray-light switch.
    int pushes() const
    {
        int n = 0;
        // rfind with a start position of 0 can only match at position 0, so this is a prefix test.
        // Each push is counted once, by its first call, however many calls it then makes for the
        // other channels.
        for (const std::string& call : host.recorder.calls)
            n += call.rfind("EnableSL(0,", 0) == 0 ? 1 : 0;
        return n;
    }
    // Reads the x value of point `point` in data set `set` (one set per channel) of the view's
    // chart data; it stays 0.0 if the read does not write it.
    double chartX(int set, int point)
    {
        double value = 0.0;
        XrtDataGetXElementIndirect(view->chartData(), set, point, &value);
        return value;
    }

    // Members are destroyed in reverse order: view goes first, before the document, driver and
    // host it holds references to, and frame goes last.
    FakeAutomationFrame frame;
    FakeConfigurationHost host;
    FakeViewWindow window;
    FakeViewFrame viewFrame;
    FakeViewDriver driver;
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<CHarluneSpectrumView> view;
};

// Each test gets its own registry with the program's classes registered in it, and create() makes
// instances from that registry.
class SpectrometerConfigurationClassesTest : public ::testing::Test
{
protected:
    SpectrometerConfigurationClassesTest() { registerHarluneAutomation(registry); }

    // Returns an empty pointer when creation fails; the failure message names the progId, and
    // tests that go on to dereference the pointer assert on it.
    DispatchPtr create(const char* progId)
    {
        DispatchPtr object;
        EXPECT_EQ(registry.CreateInstance(progId, object), S_OK) << progId;
        return object;
    }
    // Indexed property get: the channel travels as a 16-bit integer in the first argument
    // position.
    static Variant getAt(IDispatch& object, const std::string& name, int16_t channel)
    {
        return invokeMember(object, name, DISPATCH_PROPERTYGET, {Variant(channel)});
    }
    // Indexed property put: the channel first, then the value, which is moved into the argument
    // list.
    static void putAt(IDispatch& object, const std::string& name, int16_t channel, Variant value)
    {
        invokeMember(object, name, DISPATCH_PROPERTYPUT, {Variant(channel), std::move(value)});
    }

    ClassRegistry registry;
    // Collects the source of each logged failure. Most tests end by expecting none, and the last
    // test expects one entry named after the class.
    RecordingSink log;
};

// Dispatch ids are the members' 1-based positions in each class's table. The same name can
// therefore have different ids in different classes: SetWindowByUSBSerialNumber is 16 on the
// interface class and 1 on the wavelength class.
TEST_F(SpectrometerConfigurationClassesTest, MembersHaveTheirPositionsAsDispids)
{
    struct Case
    {
        const char* progId;
        const char* member;
        DISPID dispid;
    };
    const Case cases[] = {
        {"Harlune.SpecSpecInterface", "Autolock", 1},
        {"Harlune.SpecSpecInterface", "LemmikOffset", 15},
        {"Harlune.SpecSpecInterface", "SetWindowByUSBSerialNumber", 16},
        {"Harlune.SpecSpecInterface", "SetWindowByBaseAddress", 21},
        {"Harlune.SpecSpecInterface", "ChannelEnabled", 22},
        {"Harlune.SpecSpecWavelength", "SetWindowByUSBSerialNumber", 1},
        {"Harlune.SpecSpecWavelength", "GetAllWavelengths", 7},
        {"Harlune.SpecSpecWavelength", "GetCoefficientsFromDevice", 10},
        {"Harlune.SpecSpecWavelength", "Intercept", 16},
        {"Harlune.SpecSpecNonLinearity", "SetCorrectionCoefficients", 8},
        {"Harlune.SpecSpecNonLinearity", "CorrectionEnabled", 9},
        {"Harlune.SpecSpecStrayLight", "CorrectionCoefficient", 7},
        {"Harlune.SpecSpecStrayLight", "CorrectionEnabled", 8},
        {"Harlune.SpecSpecReference", "GetPixel", 7},
        {"Harlune.SpecSpecReference", "GetReferencePixelArray", 10},
        {"Harlune.SpecSpecReference", "BandwidthEnd", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + "." + c.member);
        DispatchPtr object = create(c.progId);
        // An ASSERT inside the loop ends the whole test, not just this case, because a null object
        // cannot be queried.
        ASSERT_TRUE(object);
        DISPID dispid = 0;
        ASSERT_EQ(object->GetIDsOfNames(c.member, dispid), S_OK);
        EXPECT_EQ(dispid, c.dispid);
    }
}

// Autolock is read back. In both passes each put must store its value; it pushes the whole
// configuration to the driver once when locked and not at all when unlocked.
TEST_F(SpectrometerConfigurationClassesTest, AutolockDecidesWhetherApplyingPutsPush)
{
    ConfigurationWindow w;
    DispatchPtr iface = create("Harlune.SpecSpecInterface");
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    struct Case
    {
        const char* name;
        std::function<void()> put;
        std::function<bool()> stored;
    };
    // Each case pairs a put through a class with a check on the configuration; std::function lets
    // the three different calls share one loop.
    const std::vector<Case> cases = {
        {"IRQ", [&] { put(*iface, "IRQ", Variant(int16_t{7})); },
         [&] { return w.configuration().GetIRQ() == 7; }},
        {"SerialNumber", [&] { put(*iface, "SerialNumber", Variant("SN-42")); },
         [&] { return w.configuration().GetSerialNumber() == "SN-42"; }},
        {"SecondCoefficient", [&] { putAt(*wavelength, "SecondCoefficient", 0, Variant(0.25)); },
         [&] {
             // The coefficients are ordered intercept, first, second, third, so the second
             // coefficient is index 2. 0.25 is exact in float, so == holds.
             float c[4];
             w.configuration().GetWavelengthCoefs(0, c);
             return c[2] == 0.25f;
         }},
    };
    // false comes first, so the pass that expects no pushes runs before Autolock has ever been
    // turned on.
    for (const bool autolock : {false, true}) {
        put(*iface, "Autolock", Variant(autolock));
        EXPECT_EQ(asBool(get(*iface, "Autolock")), autolock);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (autolock ? " locked" : " unlocked"));
            // Cleared for each case, so pushes() counts only this put.
            w.host.recorder.calls.clear();
            c.put();
            EXPECT_TRUE(c.stored());
            EXPECT_EQ(w.pushes(), autolock ? 1 : 0);
        }
    }
    EXPECT_TRUE(log.sources.empty());
}

// Even with auto-apply on, these members only write the configuration: neither the driver nor the
// recorder sees a call.
TEST_F(SpectrometerConfigurationClassesTest, StoredOnlyPutsNeverPush)
{
    ConfigurationWindow w;
    w.configuration().SetAutoApply(1);
    DispatchPtr iface = create("Harlune.SpecSpecInterface");
    DispatchPtr reference = create("Harlune.SpecSpecReference");
    putAt(*iface, "ChannelEnabled", 3, Variant(true));
    put(*iface, "PCICardID", Variant(int16_t{5}));
    put(*iface, "LemmikOffset", Variant(1.5));
    putAt(*reference, "Channel", 1, Variant(int16_t{0}));
    // Single point derives the wavelength's pixel, integrated the band's.
    putAt(*reference, "Type", 1, Variant(int16_t{1}));
    putAt(*reference, "Wavelength", 1, Variant(450.0));
    // Worked value: (450 − 400) / 0.1f is just below 500, so the reference pixel is 499.
    EXPECT_EQ(asLong(call(*reference, "GetPixel", {Variant(int16_t{1})})), 499);
    // Integrated type with a 440–460 nm band. On this calibration the band spans roughly pixels
    // 400 to 600; the test checks only that the class and the configuration agree and that the end
    // lies past the start.
    putAt(*reference, "Type", 1, Variant(int16_t{3}));
    putAt(*reference, "BandwidthStart", 1, Variant(440.0));
    putAt(*reference, "BandwidthEnd", 1, Variant(460.0));
    EXPECT_EQ(w.pushes(), 0);
    // A stronger check than pushes() == 0: no driver call of any kind was made.
    EXPECT_TRUE(w.host.recorder.calls.empty());
    CSpectrometerConfiguration& c = w.configuration();
    EXPECT_EQ(c.GetChannelEnabled(3), 1);
    EXPECT_EQ(c.GetPCICardID(), 5);
    // 1.5 is exact in both float and double, so equality holds.
    EXPECT_EQ(c.GetLemmikOffset(), 1.5);
    EXPECT_EQ(c.GetReferenceType(1), 3);
    // The derived pixels follow: 400 nm + 0.1 nm per pixel.
    EXPECT_EQ(asLong(call(*reference, "GetStartPixel", {Variant(int16_t{1})})),
              c.GetReferenceBandwidthStartPixel(1));
    EXPECT_EQ(asLong(call(*reference, "GetEndPixel", {Variant(int16_t{1})})),
              c.GetReferenceBandwidthEndPixel(1));
    EXPECT_GT(c.GetReferenceBandwidthEndPixel(1), c.GetReferenceBandwidthStartPixel(1));
}

// Setting the chart's x axis to 500–510 nm first shows whether a put resets the axes.
TEST_F(SpectrometerConfigurationClassesTest, CoefficientPutsRecomputeTheDocumentAndTheChart)
{
    ConfigurationWindow w;
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    XrtHandle chart = w.view->chart();
    XrtSetValues(chart, {{kXrtXMin, 500.0}, {kXrtXMax, 510.0}});

    // Channel 2 is not enabled, yet the document's wavelengths and chart set 2 are recomputed.
    // With 400 + 0.5 × p, pixel 2047 lies at 1423.5 nm.
    putAt(*wavelength, "FirstCoefficient", 2, Variant(0.5));
    // A reference to the document's channel 2 array, read again after each put.
    const auto& wl = w.document->spectra().wavelengths[2];
    EXPECT_DOUBLE_EQ(wl[0], 400.0);
    EXPECT_DOUBLE_EQ(wl[2047], 400.0 + 0.5 * 2047);
    EXPECT_DOUBLE_EQ(w.chartX(2, 2047), wl[2047]);
    EXPECT_DOUBLE_EQ(asDouble(getAt(*wavelength, "FirstCoefficient", 2)), 0.5);
    // The first coefficient leaves the axes; the intercept resets them.
    EXPECT_EQ(XrtGetValue(chart, kXrtXMin).toDouble(), 500.0);

    putAt(*wavelength, "Intercept", 2, Variant(300.1));
    // The intercept is kept as a float, so it reads back as 300.1f widened to double, not as
    // 300.1.
    EXPECT_DOUBLE_EQ(asDouble(getAt(*wavelength, "Intercept", 2)), static_cast<double>(300.1f));
    EXPECT_DOUBLE_EQ(wl[0], static_cast<double>(300.1f));
    EXPECT_DOUBLE_EQ(w.chartX(2, 0), wl[0]);
    // After the intercept put, the axis minimum is no longer the 500 set at the start.
    EXPECT_NE(XrtGetValue(chart, kXrtXMin).toDouble(), 500.0);
    EXPECT_TRUE(log.sources.empty());
}

// Pixel and wavelength arguments outside the channel clamp to its first or last pixel.
TEST_F(SpectrometerConfigurationClassesTest, WavelengthAndPixelLookupsClampAtTheEnds)
{
    ConfigurationWindow w;
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    const auto wavelengthOf = [&](int16_t pixel) {
        return asDouble(call(*wavelength, "GetWavelength", {Variant(int16_t{0}), Variant(pixel)}));
    };
    const auto pixelOf = [&](double nm) {
        return asLong(call(*wavelength, "GetPixel", {Variant(int16_t{0}), Variant(nm)}));
    };
    // Computed with 0.1f widened to double, so it matches the float calibration rather than an
    // exact 0.1.
    const double last = 400.0 + static_cast<double>(0.1f) * 2047;
    EXPECT_DOUBLE_EQ(wavelengthOf(-5), 400.0);
    EXPECT_DOUBLE_EQ(wavelengthOf(2047), last);
    // Pixel 30000 lies past pixel 2047 and answers that pixel's wavelength, just as pixel -5
    // answers pixel 0's.
    EXPECT_DOUBLE_EQ(wavelengthOf(30000), last);
    EXPECT_EQ(pixelOf(400.0), 0);
    // 100 nm lies below 400 nm, and 900 nm lies beyond about 604.7 nm, so they clamp to pixels 0
    // and 2047.
    EXPECT_EQ(pixelOf(100.0), 0);
    EXPECT_EQ(pixelOf(900.0), 2047);
    // 0.25 nm is about 2.5 pixels in (0.25 / 0.1f is just under 2.5), and it is answered as pixel
    // 2.
    EXPECT_EQ(pixelOf(400.25), 2);
    EXPECT_DOUBLE_EQ(asDouble(call(*wavelength, "GetStartingWavelength", {Variant(int16_t{0})})),
                     400.0);
    EXPECT_DOUBLE_EQ(asDouble(call(*wavelength, "GetEndingWavelength", {Variant(int16_t{0})})),
                     last);
}

// Auto-apply is on, so each accepted put pushes once; the counts 1, 1 and 4 below track which puts
// were accepted.
TEST_F(SpectrometerConfigurationClassesTest, NonLinearityCoefficientsRoundTripAtSinglePrecision)
{
    ConfigurationWindow w;
    w.configuration().SetAutoApply(1);
    DispatchPtr nl = create("Harlune.SpecSpecNonLinearity");
    // The values span many magnitudes, and each must come back as its float rounding; for example
    // 1.0/3.0 returns as (double)(float)(1.0/3.0).
    double in[8] = {0.1, 1e-7, -2.5e-12, 3.3, 1.0 / 3.0, 0.0, -7.77, 123456.789};
    EXPECT_TRUE(asBool(
        call(*nl, "SetCorrectionCoefficients", {Variant(int16_t{4}), Variant::byRef(in, 8)})));
    // One push for the whole array, not one per coefficient.
    EXPECT_EQ(w.pushes(), 1);
    double out[8] = {};
    EXPECT_TRUE(asBool(
        call(*nl, "GetCorrectionCoefficients", {Variant(int16_t{4}), Variant::byRef(out, 8)})));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], static_cast<double>(static_cast<float>(in[i]))) << i;

    // Seven elements, or a NaN among them: refused, nothing stored or written.
    double shortArray[7] = {9, 9, 9, 9, 9, 9, 9};
    // Both directions refuse a 7-element array; the unchanged 9.0 shows the get wrote nothing into
    // it.
    EXPECT_FALSE(asBool(call(*nl, "SetCorrectionCoefficients",
                             {Variant(int16_t{4}), Variant::byRef(shortArray, 7)})));
    EXPECT_FALSE(asBool(call(*nl, "GetCorrectionCoefficients",
                             {Variant(int16_t{4}), Variant::byRef(shortArray, 7)})));
    EXPECT_EQ(shortArray[0], 9.0);
    // Element 5 was 0.0 in the accepted set, so a stored 0.0 afterwards shows that the array
    // containing NaN was refused as a whole.
    in[5] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(asBool(
        call(*nl, "SetCorrectionCoefficients", {Variant(int16_t{4}), Variant::byRef(in, 8)})));
    float stored[8];
    w.configuration().GetNLCoefs(4, stored);
    EXPECT_EQ(stored[5], 0.0f);
    // Still only the one push from the first set.
    EXPECT_EQ(w.pushes(), 1);

    DispatchPtr sl = create("Harlune.SpecSpecStrayLight");
    putAt(*sl, "CorrectionCoefficient", 2, Variant(0.123456789));
    // 0.123456789 is rounded to float on the way in.
    EXPECT_EQ(asDouble(getAt(*sl, "CorrectionCoefficient", 2)), static_cast<double>(0.123456789f));
    putAt(*sl, "CorrectionEnabled", 2, Variant(true));
    EXPECT_TRUE(asBool(getAt(*sl, "CorrectionEnabled", 2)));
    putAt(*nl, "CorrectionEnabled", 2, Variant(true));
    EXPECT_TRUE(asBool(getAt(*nl, "CorrectionEnabled", 2)));
    // The three puts made since the count was 1 each pushed once: the stray-light coefficient, the
    // stray-light switch and the non-linearity switch.
    EXPECT_EQ(w.pushes(), 4);
    EXPECT_TRUE(log.sources.empty());
}

// For each spectrometer type, the classes fill exactly its pixel count and refuse a shorter array.
TEST_F(SpectrometerConfigurationClassesTest, ArraysGetExactlyThePixelCountOfEachType)
{
    ConfigurationWindow w;
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    DispatchPtr reference = create("Harlune.SpecSpecReference");
    struct Case
    {
        uint16_t type;
        size_t pixels;
    };
    // The last case restores the constructor's type, 0x200 with 2048 pixels.
    const Case cases[] = {{0x400, 512}, {0x500, 256}, {0x600, 3648}, {0x700, 1024}, {0x200, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        w.configuration().SetSpectrometerType(c.type);
        // One element longer than the pixel count; the extra element holds -1 to show that nothing
        // is written past the last pixel.
        std::vector<double> wl(c.pixels + 1, -1.0);
        EXPECT_TRUE(asBool(call(*wavelength, "GetAllWavelengths",
                                {Variant(int16_t{0}), Variant::byRef(wl.data(), wl.size())})));
        // The last wavelength written equals the configuration's last-pixel wavelength.
        EXPECT_DOUBLE_EQ(wl[c.pixels - 1], w.configuration().GetLastPixelWavelength(0));
        EXPECT_EQ(wl[c.pixels], -1.0);
        std::vector<int16_t> map(c.pixels + 1, -1);
        EXPECT_TRUE(asBool(call(*reference, "GetReferencePixelArray",
                                {Variant(int16_t{0}), Variant::byRef(map.data(), map.size())})));
        // The pixel map also reaches the last pixel, which changes from the -1 sentinel.
        EXPECT_NE(map[c.pixels - 1], -1);
        EXPECT_EQ(map[c.pixels], -1);

        // One short: refused, untouched.
        std::vector<double> shortWl(c.pixels - 1, -1.0);
        // One element short: the call is refused, and element 0 still holding -1 shows there was
        // no partial copy.
        EXPECT_FALSE(
            asBool(call(*wavelength, "GetAllWavelengths",
                        {Variant(int16_t{0}), Variant::byRef(shortWl.data(), shortWl.size())})));
        EXPECT_EQ(shortWl[0], -1.0);
        std::vector<int16_t> shortMap(c.pixels - 1, -1);
        EXPECT_FALSE(
            asBool(call(*reference, "GetReferencePixelArray",
                        {Variant(int16_t{0}), Variant::byRef(shortMap.data(), shortMap.size())})));
        EXPECT_EQ(shortMap[0], -1);
    }
    EXPECT_TRUE(log.sources.empty());
}

// With auto-apply on, none of these puts may push, change the document's wavelengths or store
// anything.
TEST_F(SpectrometerConfigurationClassesTest, BadChannelsAndValuesChangeNothing)
{
    ConfigurationWindow w;
    w.configuration().SetAutoApply(1);
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    DispatchPtr reference = create("Harlune.SpecSpecReference");
    DispatchPtr iface = create("Harlune.SpecSpecInterface");
    // Copied rather than referenced, so the comparison at the end sees any change.
    const auto before = w.document->spectra().wavelengths;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 8 is one past the last of the eight channels. 99, which the acquisition class takes as every
    // channel, is refused here.
    for (const int16_t channel : {int16_t{-1}, int16_t{8}, int16_t{99}}) {
        putAt(*wavelength, "Intercept", channel, Variant(1.0));
        // An out-of-range channel reads back as 0.0.
        EXPECT_EQ(asDouble(getAt(*wavelength, "Intercept", channel)), 0.0);
        putAt(*reference, "Wavelength", channel, Variant(500.0));
        putAt(*iface, "ChannelEnabled", channel, Variant(true));
        std::vector<double> wl(4096, -1.0);
        EXPECT_FALSE(asBool(call(*wavelength, "GetAllWavelengths",
                                 {Variant(channel), Variant::byRef(wl.data(), wl.size())})));
        EXPECT_EQ(wl[0], -1.0);
    }
    // NaN, both infinities and 1e300, which has no float value, are refused for the float
    // coefficients and the reference wavelength; GetPixel answers 0 for all four.
    for (const double bad : {nan, inf, -inf, 1e300}) {
        putAt(*wavelength, "Intercept", 0, Variant(bad));
        putAt(*wavelength, "ThirdCoefficient", 0, Variant(bad));
        putAt(*reference, "Wavelength", 0, Variant(bad));
        // LemmikOffset is tested only with the non-finite values; 1e300 is not expected to be
        // refused there.
        if (!std::isfinite(bad))
            put(*iface, "LemmikOffset", Variant(bad));
        EXPECT_EQ(asLong(call(*wavelength, "GetPixel", {Variant(int16_t{0}), Variant(bad)})), 0);
    }
    // 0x10000 is one past the 16-bit range, and -1 is no type.
    put(*iface, "ADCType", Variant(int32_t{0x10000}));
    put(*iface, "SpectrometerType", Variant(int32_t{-1}));
    putAt(*reference, "Channel", 0, Variant(int16_t{8}));
    EXPECT_EQ(w.pushes(), 0);
    EXPECT_EQ(w.document->spectra().wavelengths, before);
    float c[4];
    w.configuration().GetWavelengthCoefs(0, c);
    EXPECT_EQ(c[0], 400.0f);
    EXPECT_EQ(c[3], 0.0f);
    EXPECT_EQ(w.configuration().GetADCType(), 255);
    EXPECT_EQ(w.configuration().GetSpectrometerType(), kIstrel);
    // Reference channel 8 was refused, so channel 0's reference channel is still 0.
    EXPECT_EQ(w.configuration().GetReferenceChannel(0), 0u);
    EXPECT_EQ(w.configuration().GetLemmikOffset(), 0.0);
    EXPECT_TRUE(log.sources.empty());
}

// Every interface put reads back: the 16-bit and boolean fields come back as given.
TEST_F(SpectrometerConfigurationClassesTest, InterfaceFieldsRoundTrip)
{
    ConfigurationWindow w;
    DispatchPtr iface = create("Harlune.SpecSpecInterface");
    put(*iface, "ADCType", Variant(int32_t{8}));
    put(*iface, "SpectrometerType", Variant(int32_t{0x400}));
    // -2 is stored as the unsigned 0xFFFFFFFE and read back as -2, so the bit pattern round-trips.
    put(*iface, "BaseAddress", Variant(int32_t{-2}));
    put(*iface, "SerialPort", Variant(int16_t{3}));
    put(*iface, "Initialized", Variant(true));
    put(*iface, "BrontelRotation", Variant(int16_t{2}));
    put(*iface, "SerialADCResolution", Variant(int16_t{12}));
    put(*iface, "SerialADCCompression", Variant(true));
    put(*iface, "SerialADCBaudRate", Variant(int16_t{4}));
    put(*iface, "USBSerialNumber", Variant("USB2000X"));
    EXPECT_EQ(asLong(get(*iface, "ADCType")), 8);
    EXPECT_EQ(asLong(get(*iface, "SpectrometerType")), 0x400);
    EXPECT_EQ(w.configuration().GetBaseAddress(), 0xFFFFFFFEu);
    EXPECT_EQ(asLong(get(*iface, "BaseAddress")), -2);
    EXPECT_EQ(asLong(get(*iface, "SerialPort")), 3);
    EXPECT_TRUE(asBool(get(*iface, "Initialized")));
    EXPECT_EQ(asLong(get(*iface, "BrontelRotation")), 2);
    EXPECT_EQ(asLong(get(*iface, "SerialADCResolution")), 12);
    EXPECT_TRUE(asBool(get(*iface, "SerialADCCompression")));
    EXPECT_EQ(asLong(get(*iface, "SerialADCBaudRate")), 4);
    EXPECT_EQ(asText(get(*iface, "USBSerialNumber")), "USB2000X");
    // The serial number field holds 29 characters.
    put(*iface, "SerialNumber", Variant(std::string(300, 'x')));
    // 300 characters go in, and the field keeps the first 29.
    EXPECT_EQ(asText(get(*iface, "SerialNumber")), std::string(29, 'x'));
    EXPECT_TRUE(log.sources.empty());
}

// The call loads the device's coefficients again even after the window has loaded them once. A
// device that supplies none leaves the calibration as it was.
TEST_F(SpectrometerConfigurationClassesTest, GetCoefficientsFromDeviceLoadsAgain)
{
    ConfigurationWindow w;
    w.driver.coefficients.wavelength = {350.0f, 0.2f, 0.0f, 0.0f};
    // The first load, with 350 nm and 0.2 nm per pixel, sets the window's loaded flag.
    w.view->OnLoadDeviceCoefficients(0);
    ASSERT_TRUE(w.view->coefficientsLoaded());
    // The device's calibration changes after the first load; the script asks again.
    w.driver.coefficients.wavelength = {360.0f, 0.25f, 1e-6f, 0.0f};
    w.driver.coefficients.nonLinearity = {1, 2, 3, 4, 5, 6, 7, 8};
    DispatchPtr wavelength = create("Harlune.SpecSpecWavelength");
    EXPECT_TRUE(asBool(call(*wavelength, "GetCoefficientsFromDevice")));
    EXPECT_TRUE(w.view->coefficientsLoaded());
    float c[4];
    w.configuration().GetWavelengthCoefs(0, c);
    EXPECT_EQ(c[0], 360.0f);
    // Both sides are 1e-6f, so exact float equality holds.
    EXPECT_EQ(c[2], 1e-6f);
    float nl[8];
    w.configuration().GetNLCoefs(0, nl);
    // The non-linearity coefficients are loaded too: the eighth is 8.
    EXPECT_EQ(nl[7], 8.0f);
    // A device without coefficients: FALSE, and a client's call hears why; the calibration
    // stays.
    w.driver.coefficientsResult = 0;
    {
        // A coefficients result of 0 means the device supplied none. The collector lives only in
        // this block, so its texts are the failure reports of this one call.
        platform::automation::FailureReports reports;
        EXPECT_FALSE(asBool(call(*wavelength, "GetCoefficientsFromDevice")));
        EXPECT_EQ(reports.texts(),
                  std::vector<std::string>{
                      "No coefficients were loaded: the connected device did not supply them."});
    }
    w.configuration().GetWavelengthCoefs(0, c);
    // Still 360 from the successful call.
    EXPECT_EQ(c[0], 360.0f);
    EXPECT_TRUE(log.sources.empty());
}

// This frame has no spectrum window listed, so each member gets its neutral answer, and all but
// two log one line.
TEST_F(SpectrometerConfigurationClassesTest, WithoutAWindowEachMemberLogsOnceButTheSilentTwo)
{
    FakeAutomationFrame frame;
    struct Case
    {
        const char* progId;
        const char* member;
        uint16_t flags;
        std::vector<Variant> args;
        bool logs;
    };
    // 4096 elements, more than any type's pixel count, so a length check cannot be what refuses
    // these calls.
    double wl[4096];
    int16_t map[4096];
    // The two silent cases are the IRQ put and the SpectrometerType get.
    const std::vector<Case> cases = {
        {"Harlune.SpecSpecInterface", "Autolock", DISPATCH_PROPERTYGET, {}, true},
        {"Harlune.SpecSpecInterface", "IRQ", DISPATCH_PROPERTYGET, {}, true},
        {"Harlune.SpecSpecInterface", "IRQ", DISPATCH_PROPERTYPUT, {Variant(int16_t{5})}, false},
        {"Harlune.SpecSpecInterface", "SpectrometerType", DISPATCH_PROPERTYGET, {}, false},
        {"Harlune.SpecSpecInterface",
         "SpectrometerType",
         DISPATCH_PROPERTYPUT,
         {Variant(int32_t{0x200})},
         true},
        {"Harlune.SpecSpecInterface", "SerialNumber", DISPATCH_PROPERTYGET, {}, true},
        {"Harlune.SpecSpecInterface",
         "ChannelEnabled",
         DISPATCH_PROPERTYGET,
         {Variant(int16_t{0})},
         true},
        {"Harlune.SpecSpecWavelength",
         "GetAllWavelengths",
         DISPATCH_METHOD,
         {Variant(int16_t{0}), Variant::byRef(wl, 4096)},
         true},
        {"Harlune.SpecSpecWavelength", "GetCoefficientsFromDevice", DISPATCH_METHOD, {}, true},
        {"Harlune.SpecSpecWavelength",
         "Intercept",
         DISPATCH_PROPERTYPUT,
         {Variant(int16_t{0}), Variant(1.0)},
         true},
        {"Harlune.SpecSpecNonLinearity",
         "CorrectionEnabled",
         DISPATCH_PROPERTYGET,
         {Variant(int16_t{0})},
         true},
        {"Harlune.SpecSpecStrayLight",
         "CorrectionCoefficient",
         DISPATCH_PROPERTYGET,
         {Variant(int16_t{0})},
         true},
        {"Harlune.SpecSpecReference",
         "GetReferencePixelArray",
         DISPATCH_METHOD,
         {Variant(int16_t{0}), Variant::byRef(map, 4096)},
         true},
        {"Harlune.SpecSpecReference", "Type", DISPATCH_PROPERTYGET, {Variant(int16_t{0})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + "." + c.member);
        DispatchPtr object = create(c.progId);
        // Cleared after create, so only the member's own log lines count.
        log.sources.clear();
        const Variant result = invokeMember(*object, c.member, c.flags, c.args);
        // Puts return nothing to check. A BSTR answer must be empty and any other answer zero,
        // which also covers FALSE.
        if (c.flags != DISPATCH_PROPERTYPUT) {
            if (result.type() == VarType::Bstr) {
                EXPECT_EQ(asText(result), "");
            } else {
                EXPECT_EQ(asDouble(result), 0.0);
            }
        }
        // An ASSERT, so sources[0] is never read from an empty vector.
        ASSERT_EQ(log.sources.size(), c.logs ? 1u : 0u);
        if (c.logs) {
            // The source is the progId without its 8-character "Harlune." prefix and with "I_" in
            // front: "Harlune.SpecSpecInterface" gives "I_SpecSpecInterface".
            EXPECT_EQ(log.sources[0], std::string(c.progId).substr(8).insert(0, "I_"));
        }
    }
}

} // namespace
