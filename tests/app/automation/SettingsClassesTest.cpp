// The toolbar, accessory, misc, sounds and file-settings classes through their dispatch
// interfaces, on spectrum view cores with fake frame bars and the main frame's preferences:
// which window's bars and fields a member touches, what it refuses, what reaches the
// preferences, and the neutral results without a spectrum window.
#include "AutomationCall.h"
#include "ChartWindow.h"
#include "FakeAutomationFrame.h"
#include "app/automation/AutomationClasses.h"
#include "app/automation/SpectrumFrameBars.h"
#include "app/res/ResourceIds.h"
#include "app/shell/MainFramePreferences.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/FailureReports.h"
#include "platform/basic/Interpreter.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform::automation;
using namespace chart_test;
namespace fs = std::filesystem;

// Frame id under which the second spectrum window is added to the first window's main frame and
// its view and bars are filed, beside kFrame for the first window.
constexpr uint32_t kSettingsOtherFrame = 42;

// A frame's bars and label: visible states by id, the label's fields, and whether each label
// put asked for a redraw.
struct FakeBars : SpectrumFrameBars
{
    // Marks every bar id from kSpectrumControls through kQuintar as shown, so a put of false is
    // seen as a change and the no-window test can check that all bars stayed shown.
    FakeBars()
    {
        for (unsigned id = kSpectrumControls; id <= kQuintar; ++id)
            visible[id] = true;
    }
    // Answers nullopt for an id never listed, so a caller can tell an unknown bar from a hidden
    // one.
    std::optional<bool> barVisible(unsigned id) override
    {
        const auto it = visible.find(id);
        return it == visible.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    // Ids that are not in the map are ignored, so a put can never add a bar.
    void showBar(unsigned id, bool show) override
    {
        if (visible.count(id))
            visible[id] = show;
    }
    std::string labelFontName() override { return face; }
    // The redraw flag is recorded before the length check, so a refused name still leaves an
    // entry. In QuintarLabelThroughItsSetters the 40-byte name gives the first "name 1" although
    // the face stays "Arial".
    bool setLabelFontName(const std::string& f, bool redraw) override
    {
        redraws.push_back("name " + std::to_string(redraw));
        // The label's face field holds 31 bytes and a terminating zero.
        if (f.size() > 31)
            return false;
        face = f;
        return true;
    }
    int32_t labelFontHeight() override { return height; }
    // The height is stored without a range check, so negatives pass; the label test puts -24 and
    // reads -24 back.
    bool setLabelFontHeight(int32_t h, bool redraw) override
    {
        redraws.push_back("height " + std::to_string(redraw));
        height = h;
        return true;
    }
    uint32_t labelTextColor() override { return textColor; }
    // All 32 bits are stored as given, so bits above the colour bits come back unchanged.
    bool setLabelTextColor(uint32_t c, bool redraw) override
    {
        redraws.push_back("text colour " + std::to_string(redraw));
        textColor = c;
        return true;
    }
    uint32_t labelBackgroundColor() override { return background; }
    bool setLabelBackgroundColor(uint32_t c, bool redraw) override
    {
        redraws.push_back("background " + std::to_string(redraw));
        background = c;
        return true;
    }
    std::string labelText() override { return text; }
    bool setLabelText(const std::string& t, bool redraw) override
    {
        redraws.push_back("text " + std::to_string(redraw));
        text = t;
        return true;
    }

    // Visible state per bar id, as filled by the constructor and changed only through showBar.
    std::map<unsigned, bool> visible;
    std::string face = "Arial";
    int32_t height = 12;
    uint32_t textColor = 0;
    uint32_t background = 0xFFFFFF;
    std::string text;
    // One entry per setter call, in call order: the setter's kind followed by 0 or 1 for its
    // redraw flag. The label test compares the whole sequence.
    std::vector<std::string> redraws;
};

// Two spectrum windows in one main frame: "Spectrum 1" (active) and "Spectrum 2", each with
// its frame bars, and the main frame's preferences.
class SettingsClassesTest : public ::testing::Test
{
protected:
    SettingsClassesTest()
    {
        // The second window's own main frame is made first, so the first window's is the one
        // the objects reach.
        second = std::make_unique<Window>();
        first = std::make_unique<Window>();
        // Adds the second window as a spectrum child named "Spectrum 2", which
        // SetWindowByWindowName looks up by that name.
        frame().add(kSettingsOtherFrame, MainFrameWindow::ChildKind::Spectrum, "Spectrum 2");
        // The frame borrows the second window's view without owning it; the destructor erases this
        // entry before the second window is reset.
        frame().spectrumViews[kSettingsOtherFrame] = second->view.get();
        // Each window's bars are keyed by its frame id, so a put aimed at one window is seen only
        // in that window's FakeBars.
        frame().frameBars[kFrame] = &bars;
        frame().frameBars[kSettingsOtherFrame] = &otherBars;
        // The settings classes read and write the fixture's own preferences, so tests check the
        // fields directly.
        frame().preferences = &preferences;
        // Fills the fixture's own registry, which create and dispatchTable use.
        registerHarluneAutomation(registry);
    }
    ~SettingsClassesTest() override
    {
        // The borrowed view pointer is removed first, so the frame no longer refers to the second
        // window's view when that window is destroyed.
        frame().spectrumViews.erase(kSettingsOtherFrame);
        // The first window goes before the second, because its frame held the second window's
        // view.
        first.reset();
        second.reset();
    }

    FakeAutomationFrame& frame() { return first->frame; }
    // Uses EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
    // returns a value. On failure it reports the prog id and returns an empty pointer, which
    // callers check where they need an object.
    DispatchPtr create(const char* progId)
    {
        DispatchPtr object;
        EXPECT_EQ(registry.CreateInstance(progId, object), S_OK) << progId;
        return object;
    }

    std::unique_ptr<Window> second;
    std::unique_ptr<Window> first;
    FakeBars bars;
    FakeBars otherBars;
    MainFramePreferences preferences;
    ClassRegistry registry;
    // Records the source class of each logged line: tests expect it empty when every call found a
    // window, and the no-window test counts it.
    RecordingSink log;
};

// The twelve classes in the order the no-window and script tests walk them. The member count
// summed in the script test follows this same order.
const char* const kProgIds[] = {
    "Harlune.SpecSpectrumToolbars",
    "Harlune.SpecUSBMavrin",
    "Harlune.SpecUSBNorrel",
    "Harlune.SpecWessor",
    "Harlune.SpecMiscSettings",
    "Harlune.SpecSoundsSettings",
    "Harlune.SpecAutoincrementFilename",
    "Harlune.SpecFileSavingSettings",
    "Harlune.SpecFileOpeningSettings",
    "Harlune.SpecConfigFilesSettings",
    "Harlune.SpecPrintingSettings",
    "Harlune.SpecSettings",
};

// Each case checks one member's dispatch id, looked up by name, and the size of its class's whole
// table, so a member added to or moved within a listed class fails here.
TEST_F(SettingsClassesTest, ClassesHaveTheirMembersAtTheirPositions)
{
    struct Case
    {
        const char* progId;
        size_t members;
        const char* member;
        DISPID dispid;
    };
    const Case cases[] = {
        {"Harlune.SpecSpectrumToolbars", 26, "SpectrumControls", 1},
        {"Harlune.SpecSpectrumToolbars", 26, "CustomViewModeFileExtension", 12},
        {"Harlune.SpecSpectrumToolbars", 26, "Xandel", 15},
        {"Harlune.SpecSpectrumToolbars", 26, "QuintarTextText", 20},
        {"Harlune.SpecSpectrumToolbars", 26, "SetWindowByUSBSerialNumber", 21},
        {"Harlune.SpecSpectrumToolbars", 26, "SetWindowByBaseAddress", 26},
        {"Harlune.SpecUSBMavrin", 12, "IsAttached", 5},
        {"Harlune.SpecUSBMavrin", 12, "GetTemperature", 12},
        {"Harlune.SpecUSBNorrel", 12, "VisibleLampOn", 5},
        {"Harlune.SpecUSBNorrel", 12, "StoreCurrentIntensityValues", 12},
        {"Harlune.SpecWessor", 6, "SetWindowByUSBSerialNumber", 1},
        {"Harlune.SpecWessor", 6, "SetWindowByBaseAddress", 6},
        {"Harlune.SpecMiscSettings", 13, "WhenCopying", 6},
        {"Harlune.SpecMiscSettings", 13, "ScopeModeSaturationThreshold", 7},
        {"Harlune.SpecMiscSettings", 13, "SetWindowByBaseAddress", 13},
        {"Harlune.SpecSoundsSettings", 16, "SaveSample", 4},
        {"Harlune.SpecSoundsSettings", 16, "Error", 10},
        {"Harlune.SpecSoundsSettings", 16, "SetWindowByUSBSerialNumber", 11},
        {"Harlune.SpecAutoincrementFilename", 12, "BaseFilename", 4},
        {"Harlune.SpecAutoincrementFilename", 12, "SetWindowByUSBSerialNumber", 5},
        {"Harlune.SpecAutoincrementFilename", 12, "GetNextFilename", 11},
        {"Harlune.SpecAutoincrementFilename", 12, "ShowConfigurationDialog", 12},
        {"Harlune.SpecFileSavingSettings", 15, "SaveFilesFor", 9},
        {"Harlune.SpecFileSavingSettings", 15, "SetWindowByUSBSerialNumber", 10},
        {"Harlune.SpecFileOpeningSettings", 10, "CheckFileConformity", 4},
        {"Harlune.SpecFileOpeningSettings", 10, "SetWindowByBaseAddress", 10},
        {"Harlune.SpecConfigFilesSettings", 11, "AutosaveTimeAcqSettings", 5},
        {"Harlune.SpecConfigFilesSettings", 11, "SetWindowByBaseAddress", 11},
        {"Harlune.SpecPrintingSettings", 7, "PrintBWOnly", 1},
        {"Harlune.SpecPrintingSettings", 7, "SetWindowByBaseAddress", 7},
        {"Harlune.SpecSettings", 6, "SetWindowActive", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + "." + c.member);
        DispatchPtr object = create(c.progId);
        ASSERT_TRUE(object);
        DISPID dispid = 0;
        // The name is resolved through the created object, not through the registry.
        ASSERT_EQ(object->GetIDsOfNames(c.member, dispid), S_OK);
        EXPECT_EQ(dispid, c.dispid);
        // The member count comes from the registry's table for the class, found by its prog id.
        const ClassInfo* info = findClassByProgId(c.progId);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(registry.dispatchTable(*info), nullptr);
        EXPECT_EQ(registry.dispatchTable(*info)->size(), c.members);
    }
}

// For each bar member, the test first aims at Spectrum 2 and checks that only its bar is hidden
// and that the get reads that window. After SetWindowActive, the same put must reach the first
// window's bars only.
TEST_F(SettingsClassesTest, BarsOfTheChosenWindowOnly)
{
    DispatchPtr toolbars = create("Harlune.SpecSpectrumToolbars");
    const struct
    {
        const char* member;
        unsigned bar;
    } cases[] = {
        {"SpectrumControls", SpectrumFrameBars::kSpectrumControls},
        {"CursorControls", SpectrumFrameBars::kCursorControls},
        {"GraphScale", SpectrumFrameBars::kGraphScale},
        {"SpectralViewMode", SpectrumFrameBars::kSpectralViewMode},
        {"TimeAcquisition", SpectrumFrameBars::kTimeAcquisition},
        {"AcquisitionParameters", SpectrumFrameBars::kAcquisitionParameters},
        {"USBMavrin", SpectrumFrameBars::kUsbMavrin},
        {"USBNorrel", SpectrumFrameBars::kUsbNorrel},
        {"Quintar", SpectrumFrameBars::kQuintar},
        {"Xandel", SpectrumFrameBars::kWessorUlmar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // The choice is made again on every pass, since SetWindowActive at the end of the previous
        // pass gave it back.
        EXPECT_TRUE(asBool(call(*toolbars, "SetWindowByWindowName", {Variant("Spectrum 2")})));
        put(*toolbars, c.member, Variant(false));
        EXPECT_FALSE(otherBars.visible[c.bar]);
        EXPECT_TRUE(bars.visible[c.bar]);
        EXPECT_FALSE(asBool(get(*toolbars, c.member)));
        put(*toolbars, c.member, Variant(true));
        EXPECT_TRUE(otherBars.visible[c.bar]);
        EXPECT_TRUE(asBool(get(*toolbars, c.member)));
        // The active window once the choice is given back.
        call(*toolbars, "SetWindowActive");
        put(*toolbars, c.member, Variant(false));
        EXPECT_FALSE(bars.visible[c.bar]);
        EXPECT_TRUE(otherBars.visible[c.bar]);
        // Shows the bar again, so every case ends with both windows' bars shown.
        put(*toolbars, c.member, Variant(true));
    }
    // An empty log shows that every member found its window.
    EXPECT_TRUE(log.sources.empty());
}

TEST_F(SettingsClassesTest, QuintarLabelThroughItsSetters)
{
    DispatchPtr toolbars = create("Harlune.SpecSpectrumToolbars");
    // 40 bytes exceed the fake's 31-byte face field, so the name is refused and the face stays
    // "Arial", while the call still records "name 1".
    put(*toolbars, "QuintarTextFontName", Variant(std::string(40, 'F')));
    EXPECT_EQ(asText(get(*toolbars, "QuintarTextFontName")), "Arial");
    put(*toolbars, "QuintarTextFontName", Variant("Courier New"));
    EXPECT_EQ(bars.face, "Courier New");
    put(*toolbars, "QuintarTextFontSize", Variant(int32_t{-24}));
    put(*toolbars, "QuintarTextColor", Variant(int32_t{0x7F0000FF}));
    put(*toolbars, "QuintarTextBackgroundColor", Variant(int32_t{0x00102030}));
    put(*toolbars, "QuintarTextText", Variant("Quintar"));
    // The sequence shows that name and text puts ask for a redraw, while the height and both
    // colour puts do not.
    EXPECT_EQ(bars.redraws, (std::vector<std::string>{"name 1", "name 1", "height 0",
                                                      "text colour 0", "background 0", "text 1"}));
    EXPECT_EQ(asLong(get(*toolbars, "QuintarTextFontSize")), -24);
    // Bits above the 24 colour bits are kept as given.
    EXPECT_EQ(asLong(get(*toolbars, "QuintarTextColor")), 0x7F0000FF);
    EXPECT_EQ(asLong(get(*toolbars, "QuintarTextBackgroundColor")), 0x00102030);
    EXPECT_EQ(asText(get(*toolbars, "QuintarTextText")), "Quintar");
    // Label puts reach only the active window's bars; the second window's text stays empty.
    EXPECT_EQ(otherBars.text, "");
}

TEST_F(SettingsClassesTest, CustomViewModeFieldsAreStored)
{
    DispatchPtr toolbars = create("Harlune.SpecSpectrumToolbars");
    put(*toolbars, "CustomViewModeEnabled", Variant(true));
    put(*toolbars, "CustomViewModeYMax", Variant(250.5));
    put(*toolbars, "CustomViewModeYMin", Variant(-3.0));
    // The bool put is stored as 1 in the view's field.
    EXPECT_EQ(first->view->customModeEnabled(), 1);
    EXPECT_EQ(first->view->customYMax(), 250.5);
    EXPECT_EQ(first->view->customYMin(), -3.0);
    EXPECT_TRUE(asBool(get(*toolbars, "CustomViewModeEnabled")));
    EXPECT_EQ(asDouble(get(*toolbars, "CustomViewModeYMin")), -3.0);
    // 98 bytes and a two-byte character: the character does not fit the 99 bytes whole.
    const std::string title = std::string(98, 't') + "\xC3\xA9" + "more";
    put(*toolbars, "CustomViewModeTitle", Variant(title));
    // The title is cut before the two-byte character, at 98 bytes, so the character and everything
    // after it are dropped rather than split.
    EXPECT_EQ(asText(get(*toolbars, "CustomViewModeTitle")), std::string(98, 't'));
    put(*toolbars, "CustomViewModeTitle", Variant(std::string(120, 'x')));
    // A single-byte title over the limit is cut to the full 99 bytes.
    EXPECT_EQ(first->view->customTitle(), std::string(99, 'x'));
    const std::string extension(300, 'e');
    put(*toolbars, "CustomViewModeFileExtension", Variant(extension));
    // The extension has no such limit: all 300 bytes come back.
    EXPECT_EQ(asText(get(*toolbars, "CustomViewModeFileExtension")), extension);
    // The second window keeps its defaults: the title "Custom View Mode" and the mode off.
    EXPECT_EQ(second->view->customTitle(), "Custom View Mode");
    EXPECT_EQ(second->view->customModeEnabled(), 0);
}

TEST_F(SettingsClassesTest, MavrinPutsStoreAndRefreshTheAcquisitionBar)
{
    DispatchPtr mavrin = create("Harlune.SpecUSBMavrin");
    CHarluneSpectrumView& view = *first->view;
    FakeViewWindow& window = first->window;
    view.UpdateAcquisitionBar(); // past the first refresh, which only arms the next
    // Clears the recorded bar writes, so the checks below see only what the put caused.
    window.clearBarWrites();
    put(*mavrin, "LEDOn", Variant(true));
    EXPECT_EQ(view.mavrinLampOn(), 1);
    // Turning the LED on also sets strobe enable and selects strobe flash 1, and both show on the
    // acquisition bar.
    EXPECT_EQ(view.strobeEnable(), 1);
    EXPECT_EQ(view.record().strobeFlashSelect, 1);
    EXPECT_EQ(window.lastCheck(1542), std::optional<bool>(true)); // LED on
    EXPECT_EQ(window.lastCheck(1019), std::optional<bool>(true)); // strobe enable
    EXPECT_TRUE(asBool(get(*mavrin, "LEDOn")));

    const struct
    {
        const char* member;
        int control;
        std::function<int()> field;
    } cases[] = {
        {"LEDModulate", 1020, [&] { return view.mavrinModulation(); }},
        {"AcquireTemperature", 1021, [&] { return view.mavrinTemperatureReadOut(); }},
        {"TempInDegreesC", 1540, [&] { return view.temperatureInCelsius(); }},
    };
    // Each flag put stores 1 in its view field and checks its control on the acquisition bar,
    // starting from cleared writes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        window.clearBarWrites();
        put(*mavrin, c.member, Variant(true));
        EXPECT_EQ(c.field(), 1);
        EXPECT_EQ(window.lastCheck(c.control), std::optional<bool>(true));
        EXPECT_TRUE(asBool(get(*mavrin, c.member)));
    }
    window.clearBarWrites();
    // IsAttached is stored in the view but writes no control on the bar.
    put(*mavrin, "IsAttached", Variant(true));
    EXPECT_EQ(view.mavrinAttached(), 1);
    EXPECT_TRUE(window.barChecks.empty());
    EXPECT_TRUE(asBool(get(*mavrin, "IsAttached")));
    // The second window's lamp stays off.
    EXPECT_EQ(second->view->mavrinLampOn(), 0);
}

TEST_F(SettingsClassesTest, TemperatureIsTheStoredOneWithoutADeviceCall)
{
    DispatchPtr mavrin = create("Harlune.SpecUSBMavrin");
    // Snapshot of the driver's calls. Equality afterwards shows GetTemperature reads the view's
    // last temperature, converted to double, without reaching the device.
    const auto before = first->driver.calls;
    EXPECT_EQ(asDouble(call(*mavrin, "GetTemperature")),
              static_cast<double>(first->view->lastTemperature()));
    EXPECT_EQ(first->driver.calls, before);
}

TEST_F(SettingsClassesTest, NorrelAnswersFixedValues)
{
    DispatchPtr norrel = create("Harlune.SpecUSBNorrel");
    // The fixed answers below hold whatever is put: both intensities read 0, the three flags read
    // TRUE after a put of false, and the store method answers TRUE. None of this reaches the
    // driver.
    const auto before = first->driver.calls;
    put(*norrel, "VisibleLampIntensity", Variant(int16_t{100}));
    EXPECT_EQ(asLong(get(*norrel, "VisibleLampIntensity")), 0);
    put(*norrel, "UVLampIntensity", Variant(int16_t{-5}));
    EXPECT_EQ(asLong(get(*norrel, "UVLampIntensity")), 0);
    for (const char* member : {"LampOn", "ShutterOpen", "VisibleLampOn"}) {
        SCOPED_TRACE(member);
        put(*norrel, member, Variant(false));
        EXPECT_TRUE(asBool(get(*norrel, member)));
    }
    EXPECT_TRUE(asBool(call(*norrel, "StoreCurrentIntensityValues")));
    EXPECT_EQ(first->driver.calls, before);
}

TEST_F(SettingsClassesTest, MiscSettingsChangeThePreferences)
{
    DispatchPtr misc = create("Harlune.SpecMiscSettings");
    put(*misc, "WarnBeforeOverlayCleared", Variant(false));
    EXPECT_EQ(preferences.OverlayClearWarning, 0u);
    // A short of -1 is stored and read back as -1.
    put(*misc, "ScopeModeSaturatedWarning", Variant(int16_t{-1}));
    EXPECT_EQ(asLong(get(*misc, "ScopeModeSaturatedWarning")), -1);
    put(*misc, "StoreDarkAndReferenceFor", Variant(int16_t{1}));
    EXPECT_EQ(preferences.StoreDarkReference, 1u);
    put(*misc, "CopyToolbarFunction", Variant(int16_t{2}));
    EXPECT_EQ(preferences.CopyToolbarButtonFunction, 2u);
    put(*misc, "WhenCopying", Variant(int16_t{0}));
    EXPECT_EQ(preferences.CopyIncludeHeader, 0u);
    EXPECT_EQ(asLong(get(*misc, "WhenCopying")), 0);

    // The transmission label is read the next time the axis is titled: nothing is drawn now.
    first->takeCalls();
    put(*misc, "PercentTransmissionMode", Variant(int16_t{1}));
    EXPECT_EQ(preferences.TransmissionModeLabel, 1);
    EXPECT_EQ(asLong(get(*misc, "PercentTransmissionMode")), 1);
    EXPECT_TRUE(first->takeCalls().empty());

    // The threshold is the target window's own.
    const double otherThreshold = second->view->configuration().GetScopeModeSaturationThreshold();
    put(*misc, "ScopeModeSaturationThreshold", Variant(1234.5));
    EXPECT_EQ(first->view->configuration().GetScopeModeSaturationThreshold(), 1234.5);
    EXPECT_EQ(second->view->configuration().GetScopeModeSaturationThreshold(), otherThreshold);
    EXPECT_EQ(asDouble(get(*misc, "ScopeModeSaturationThreshold")), 1234.5);
    EXPECT_TRUE(log.sources.empty());
}

TEST_F(SettingsClassesTest, AShortBeyondSixteenBitsIsAnOverflowAndStoresNothing)
{
    DispatchPtr misc = create("Harlune.SpecMiscSettings");
    DISPID dispid = 0;
    ASSERT_EQ(misc->GetIDsOfNames("StoreDarkAndReferenceFor", dispid), S_OK);
    // 70000 exceeds the 16-bit range, whose maximum is 32767, so the call answers DISP_E_OVERFLOW.
    // The preference keeps the 0 it starts with in the fixture.
    std::vector<Variant> args{Variant(int32_t{70000})};
    Variant result;
    DispatchError error;
    EXPECT_EQ(misc->Invoke(dispid, DISPATCH_PROPERTYPUT, args, &result, &error), DISP_E_OVERFLOW);
    EXPECT_EQ(preferences.StoreDarkReference, 0u);
}

TEST_F(SettingsClassesTest, SoundsKeepTheirOwnFiles)
{
    DispatchPtr sounds = create("Harlune.SpecSoundsSettings");
    // The Enabled flag is kept in the spectrum part of the preferences, not in sounds[].
    put(*sounds, "Enabled", Variant(true));
    EXPECT_EQ(preferences.spectrum.SoundEnabled, 1u);
    // Each member and the place of its file: sounds[] in the order of the store's keys, or
    // the spectrum windows' own "Warning".
    const struct
    {
        const char* member;
        std::string* file;
    } cases[] = {
        {"SaveDark", &preferences.sounds[0]},       {"SaveReference", &preferences.sounds[1]},
        {"SaveSample", &preferences.sounds[2]}, // "SaveData"
        {"SaveExperiment", &preferences.sounds[3]}, {"ScopeModeSaturated", &preferences.sounds[4]},
        {"Error", &preferences.sounds[5]},          {"StoreDark", &preferences.sounds[6]},
        {"StoreReference", &preferences.sounds[7]}, {"Warning", &preferences.spectrum.WarningSound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Each member gets a distinct path built from its own name, for example
        // "/sounds/Error.wav".
        const std::string file = std::string("/sounds/") + c.member + ".wav";
        put(*sounds, c.member, Variant(file));
        EXPECT_EQ(*c.file, file);
        EXPECT_EQ(asText(get(*sounds, c.member)), file);
        // A name longer than the field would name another file cut: refused.
        put(*sounds, c.member, Variant(std::string(260, 'L')));
        EXPECT_EQ(*c.file, file);
        put(*sounds, c.member, Variant(std::string(259, 'k')));
        EXPECT_EQ(*c.file, std::string(259, 'k'));
        // Puts the member's own path back, so the final loop can check each place.
        put(*sounds, c.member, Variant(file));
    }
    // Every file is its own.
    for (const auto& c : cases)
        EXPECT_EQ(*c.file, std::string("/sounds/") + c.member + ".wav") << c.member;
}

TEST_F(SettingsClassesTest, AutoincrementSettingsSteerTheNextSave)
{
    DispatchPtr names = create("Harlune.SpecAutoincrementFilename");
    const fs::path folder = app::spectrum::test::freshFolder("autoincrement");
    // The name the view had prepared before the settings change.
    const std::string prepared = first->view->nextSaveFileName();
    put(*names, "BaseFilename", Variant((folder / "run").string()));
    put(*names, "Index", Variant(int32_t{7}));
    put(*names, "Enabled", Variant(true));
    // The prepared name stays as it was until the window prepares it again.
    EXPECT_EQ(asText(call(*names, "GetNextFilename")), prepared);
    ChannelSpectra& spectra = first->spectra();
    // Fills channel 0's dark spectrum with a 2048-point ramp and marks it stored, so Save Dark has
    // data to write.
    for (int i = 0; i < 2048; ++i)
        spectra.dark[0][i] = i;
    spectra.darkStored[0] = 1;
    // The save uses base "run" and index 7, padded to eight digits: "run.00000007.Master.Dark".
    // Afterwards the index steps to 8, and the next name is prepared again as "run.00000008".
    first->view->OnCommand(app::res::ID_SAVE_DARK);
    EXPECT_TRUE(fs::exists(folder / "run.00000007.Master.Dark"));
    EXPECT_EQ(asLong(get(*names, "Index")), 8);
    EXPECT_EQ(asText(call(*names, "GetNextFilename")), (folder / "run.00000008").string());

    put(*names, "ShowNextFilename", Variant(true));
    EXPECT_EQ(first->view->showNextName(), 1);
    // A negative index is stored and read back as given.
    put(*names, "Index", Variant(int32_t{-3}));
    EXPECT_EQ(asLong(get(*names, "Index")), -3);
    // 260 bytes are refused and the earlier base stays; the 259-byte base below is stored whole.
    put(*names, "BaseFilename", Variant(std::string(260, 'b')));
    EXPECT_EQ(asText(get(*names, "BaseFilename")), (folder / "run").string());
    put(*names, "BaseFilename", Variant(std::string(259, 'b')));
    EXPECT_EQ(first->view->baseFileName(), std::string(259, 'b'));

    // The dialog runs as from the menu; its Cancel changes nothing and the member answers TRUE.
    first->window.autoincrementAnswer.reset();
    EXPECT_TRUE(asBool(call(*names, "ShowConfigurationDialog")));
    EXPECT_EQ(first->view->baseFileName(), std::string(259, 'b'));
    // The second window never had autoincrement turned on.
    EXPECT_EQ(second->view->autoIncrementEnabled(), 0);
}

TEST_F(SettingsClassesTest, FileSavingAndOpeningFlagsAreTheirOwn)
{
    DispatchPtr saving = create("Harlune.SpecFileSavingSettings");
    DispatchPtr opening = create("Harlune.SpecFileOpeningSettings");
    // Cleared first, so the next check shows that the AlwaysSaveReference put leaves its
    // neighbouring flag alone.
    preferences.AlwaysSaveDark = 0;
    put(*saving, "AlwaysSaveReference", Variant(true));
    EXPECT_EQ(preferences.AlwaysSaveReference, 1u);
    EXPECT_EQ(preferences.AlwaysSaveDark, 0u);
    const struct
    {
        IDispatch* object;
        const char* member;
        std::function<uint32_t()> field;
    } flags[] = {
        {saving.get(), "AlwaysSaveDark", [&] { return preferences.AlwaysSaveDark; }},
        {saving.get(), "AlwaysSaveSample", [&] { return preferences.AlwaysSaveSample; }},
        {saving.get(), "AlwaysSaveExperiment", [&] { return preferences.AlwaysSaveExperiment; }},
        {saving.get(), "AlwaysWarnForOverwrite",
         [&] { return preferences.spectrum.FileOverwriteWarning; }},
        {saving.get(), "AlwaysSaveExponential",
         [&] { return static_cast<uint32_t>(preferences.spectrum.AlwaysExponential); }},
        {opening.get(), "AcqParameterMismatchWarning",
         [&] { return preferences.spectrum.AcquisitionParameterMismatchWarning; }},
        {opening.get(), "NoFileHeaderWarning",
         [&] { return preferences.spectrum.NoFileHeaderWarning; }},
        {opening.get(), "CheckFileConformity",
         [&] { return preferences.spectrum.CheckFileConformity; }},
    };
    // Each flag is put false and then true, checking both the stored field and the value read
    // back.
    for (const auto& c : flags) {
        SCOPED_TRACE(c.member);
        put(*c.object, c.member, Variant(false));
        EXPECT_EQ(c.field(), 0u);
        EXPECT_FALSE(asBool(get(*c.object, c.member)));
        put(*c.object, c.member, Variant(true));
        EXPECT_EQ(c.field(), 1u);
        EXPECT_TRUE(asBool(get(*c.object, c.member)));
    }
    // Setting this flag first shows that a NoFileHeaderWarning put does not touch it.
    preferences.spectrum.AcquisitionParameterMismatchWarning = 1;
    put(*opening, "NoFileHeaderWarning", Variant(false));
    EXPECT_EQ(preferences.spectrum.AcquisitionParameterMismatchWarning, 1u);

    put(*saving, "DefaultFileFormat", Variant(int16_t{5}));
    EXPECT_EQ(preferences.DefaultFileFormat, 5u);
    EXPECT_EQ(asLong(get(*saving, "DefaultFileFormat")), 5);
    // A negative precision is stored signed and read back as -2.
    put(*saving, "SavedPrecision", Variant(int16_t{-2}));
    EXPECT_EQ(preferences.spectrum.DefaultSavePrecision, -2);
    EXPECT_EQ(asLong(get(*saving, "SavedPrecision")), -2);
    put(*saving, "SaveFilesFor", Variant(int16_t{1}));
    EXPECT_EQ(preferences.SaveFilesForSelected, 1u);
    // A 32-bit preference answers its low 16 bits.
    preferences.DefaultFileFormat = 0x00010002;
    EXPECT_EQ(asLong(get(*saving, "DefaultFileFormat")), 2);

    put(*opening, "WavelengthTolerance", Variant(0.25));
    EXPECT_EQ(preferences.spectrum.OpenFileWavelengthTolerance, 0.25);
    EXPECT_EQ(asDouble(get(*opening, "WavelengthTolerance")), 0.25);
}

TEST_F(SettingsClassesTest, ConfigurationFilesAndPrinting)
{
    DispatchPtr files = create("Harlune.SpecConfigFilesSettings");
    DispatchPtr printing = create("Harlune.SpecPrintingSettings");
    // The first window's starting display file. The second window must still have it after the
    // puts.
    const std::string display = first->view->displaySettingsFile();
    const struct
    {
        const char* member;
        std::function<std::string()> field;
    } names[] = {
        {"DefaultDisplaySettingsFile", [&] { return first->view->displaySettingsFile(); }},
        {"DefaultSpectrometerSettingsFile", [&] { return first->view->configurationFile(); }},
        {"DefaultTimeAcqSettingsFile", [&] { return first->view->timeAcquisitionFile(); }},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.member);
        // Each name is stored in the first window's view and read back; the 260-byte name that
        // follows is refused, keeping it.
        put(*files, c.member, Variant(std::string("/settings/a.file")));
        EXPECT_EQ(c.field(), "/settings/a.file");
        EXPECT_EQ(asText(get(*files, c.member)), "/settings/a.file");
        put(*files, c.member, Variant(std::string(260, 'n')));
        EXPECT_EQ(c.field(), "/settings/a.file");
    }
    EXPECT_EQ(second->view->displaySettingsFile(), display);
    {
        // No name is no spectrometer configuration: refused with the reason, the window
        // keeping its own, rather than the next start running without any.
        platform::automation::FailureReports reports;
        // An empty name is refused: the first window keeps the file stored in the loop above, and
        // exactly one report is raised.
        put(*files, "DefaultSpectrometerSettingsFile", Variant(std::string()));
        EXPECT_EQ(first->view->configurationFile(), "/settings/a.file");
        ASSERT_EQ(reports.texts().size(), 1u);
        // The report names the reason, a missing spectrometer configuration file.
        EXPECT_NE(reports.texts()[0].find("No spectrometer configuration file"), std::string::npos);
    }

    put(*files, "AutosaveDisplaySettings", Variant(false));
    // The autosave and print flags go to the main frame's preferences.
    EXPECT_EQ(preferences.AlwaysSaveDisplaySettings, 0u);
    put(*files, "AutosaveTimeAcqSettings", Variant(true));
    EXPECT_EQ(preferences.AlwaysSaveTimeParameters, 1u);
    EXPECT_TRUE(asBool(get(*files, "AutosaveTimeAcqSettings")));
    put(*printing, "PrintBWOnly", Variant(false));
    EXPECT_EQ(preferences.PrintBWOnly, 0u);
    EXPECT_FALSE(asBool(get(*printing, "PrintBWOnly")));
}

// Without a spectrum window, every property answers its neutral result and every put changes
// nothing, the main frame's preferences included; each guarded member logs one line under
// its class.
TEST_F(SettingsClassesTest, WithoutASpectrumWindowNothingChanges)
{
    // The objects are created while windows exist, so the closes below leave them with no spectrum
    // window to reach.
    std::vector<DispatchPtr> objects;
    for (const char* progId : kProgIds)
        objects.push_back(create(progId));
    // Closing both frames leaves no spectrum window at all.
    frame().close(kFrame);
    frame().close(kSettingsOtherFrame);
    // A copy of the preferences, compared field by field at the end.
    const MainFramePreferences before = preferences;
    const std::string title = first->view->customTitle();
    // Clears the log, so only the lines from the walk below are counted.
    log.sources.clear();
    size_t guarded = 0;
    for (size_t k = 0; k < objects.size(); ++k) {
        const ClassInfo* info = findClassByProgId(kProgIds[k]);
        const DispatchTable* table = registry.dispatchTable(*info);
        for (const MemberDescription& m : table->members()) {
            // Only properties are walked; methods are left out.
            if (m.kind != MemberKind::Property)
                continue;
            SCOPED_TRACE(std::string(kProgIds[k]) + "." + m.name);
            const Variant value = get(*objects[k], m.name);
            // Neutral means the value reads as empty text or as zero when converted to double.
            EXPECT_EQ(value.toBstr().value.empty() || value.toR8().value == 0.0, true);
            if (m.put) {
                put(*objects[k], m.name, Variant(int16_t{1}));
                // A guarded class logs once for the get and once for the put, giving 2 lines per
                // writable property. A get-only property gives 1, and classes without a sourceName
                // log none.
                guarded += info->sourceName != nullptr ? 2 : 0;
            } else {
                guarded += info->sourceName != nullptr ? 1 : 0;
            }
        }
    }
    // The count of logged lines must equal the total summed over every property.
    EXPECT_EQ(log.sources.size(), guarded);
    EXPECT_EQ(preferences.OverlayClearWarning, before.OverlayClearWarning);
    EXPECT_EQ(preferences.DefaultFileFormat, before.DefaultFileFormat);
    EXPECT_EQ(preferences.spectrum.SoundEnabled, before.spectrum.SoundEnabled);
    EXPECT_EQ(preferences.sounds[2], before.sounds[2]);
    EXPECT_EQ(preferences.PrintBWOnly, before.PrintBWOnly);
    EXPECT_EQ(first->view->customTitle(), title);
    // No label setter ran, and the loop below shows that no bar was hidden.
    EXPECT_TRUE(bars.redraws.empty());
    for (const auto& [id, shown] : bars.visible)
        EXPECT_TRUE(shown);
}

// Script host that collects Debug.Print output, answers 1 to every message box, and offers no
// named objects or extensions.
class SettingsScriptHost : public platform::basic::InterpreterHost
{
public:
    void debugPrint(const std::string& text) override { output += text + "\n"; }
    void doEvents() override {}
    int msgBox(const std::string&, int, const std::string&) override { return 1; }
    DispatchPtr namedObject(const std::string&) override { return {}; }
    std::vector<DispatchPtr> extensions() override { return {}; }
    std::string output;
};

// A script reads and writes back every property and calls every method without arguments
// and the active-window choice, by name.
TEST_F(SettingsClassesTest, ABasicScriptReachesEveryMember)
{
    // The script's CreateObject calls look the classes up in ClassRegistry::instance(), while the
    // member lists below are read from the fixture's registry.
    registerHarluneAutomation(ClassRegistry::instance());
    std::string script = "Sub Main\nDim o, v\n";
    size_t members = 0;
    for (const char* progId : kProgIds) {
        script += std::string("Set o = CreateObject(\"") + progId + "\")\n";
        const DispatchTable* table = registry.dispatchTable(*findClassByProgId(progId));
        for (const MemberDescription& m : table->members()) {
            // A property is read and then written back with the value just read, so the write is
            // valid for its type.
            if (m.kind == MemberKind::Property) {
                script += "v = o." + m.name + "\n";
                script += "o." + m.name + " = v\n";
            } else if (m.params.empty()) {
                script += "v = o." + m.name + "\n";
            } else if (m.name == "SetWindowByWindowName") {
                script += "v = o.SetWindowByWindowName(\"Spectrum 1\")\n";
            } else {
                script += "v = o." + m.name + "(0)\n";
            }
            ++members;
        }
    }
    script += "Debug.Print \"done\"\nEnd Sub\n";
    // The sum of the per-class counts checked in the first test, in kProgIds order.
    EXPECT_EQ(members, 26u + 12 + 12 + 6 + 13 + 16 + 12 + 15 + 10 + 11 + 7 + 6);
    // Lets ShowConfigurationDialog end as Cancel when the script calls it.
    first->window.autoincrementAnswer.reset();
    SettingsScriptHost host;
    platform::basic::Interpreter in(host);
    platform::basic::ScriptError error;
    // Loading parses the whole script; a failure reports the description and the line of the
    // error.
    ASSERT_TRUE(in.load(script, "Test", error)) << error.description << " at " << error.line;
    ASSERT_EQ(in.call("Main", {}), platform::basic::RunStatus::Completed)
        << in.lastError().description << " at " << in.lastError().line;
    // Only "done" in the output shows that Main ran to its last statement.
    EXPECT_EQ(host.output, "done\n");
    // An empty log shows that every member found its window.
    EXPECT_TRUE(log.sources.empty());
}

} // namespace
