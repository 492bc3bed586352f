// The window selectors and the members every spectrum, grid and graph class shares, against a
// fake main frame window; and the round-robin left alone by the selectors' walks.
#include "AutomationCall.h"
#include "FakeAutomationFrame.h"
#include "app/automation/GraphAutomationObject.h"
#include "app/automation/GridAutomationObject.h"
#include "app/automation/I_GenWindows.h"
#include "app/automation/SpectrumAutomationObject.h"
#include "app/shell/MainFrame.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"
#include "tests/app/shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform::automation;
using Kind = MainFrameWindow::ChildKind;

// A spectrum class as later classes are made: a plain property, the six window members, then
// a method that reports the frame it acts on.
class TestSpectrumObject : public SpectrumAutomationObject
{
public:
    // The class name is passed through because it decides the object's behaviour on failure: the
    // tests show I_SpecCursor adding an error-log line when it has no window, while I_SpecSettings
    // stays silent.
    explicit TestSpectrumObject(const char* className) : SpectrumAutomationObject(className) {}
    static const DispatchTable& table()
    {
        // The table is built once, on the first call, by the immediately invoked lambda; the order
        // of the binder calls inside it fixes each member's DISPID.
        static const DispatchTable t = [] {
            DispatchBinder<TestSpectrumObject> b;
            b.property("Plain", &TestSpectrumObject::plain);
            // The six selectors are bound here, so they land after every plain property and before
            // the test's own methods.
            addWindowMembers(b);
            b.method("Target", &TestSpectrumObject::Target)
                .method("HasView", &TestSpectrumObject::HasView);
            return b.table();
        }();
        return t;
    }
    const DispatchTable& GetDispatchMap() const override { return table(); }
    int32_t plain() { return 7; }
    int32_t Target()
    {
        // Returns the handle of the frame the object would act on, so the tests can see which
        // window was chosen; the 0 passed first is what comes back when there is none.
        return onTarget(int32_t{0}, [](uint32_t frame) { return static_cast<int32_t>(frame); });
    }
    bool HasView()
    {
        // True only if a view object is reached for the chosen window; a window whose view cannot
        // be reached answers the neutral false.
        return onView(false, [](CHarluneSpectrumView&) { return true; });
    }
};

// The same test shape for the grid and graph bases, which bind only their two selectors,
// Set…Active and Set…ByName, before Target.
template <class Base> class TestWindowObject : public Base
{
public:
    explicit TestWindowObject(const char* className) : Base(className) {}
    static const DispatchTable& table()
    {
        static const DispatchTable t = [] {
            DispatchBinder<TestWindowObject> b;
            Base::addWindowMembers(b);
            b.method("Target", &TestWindowObject::Target)
                .method("HasView", &TestWindowObject::HasView);
            return b.table();
        }();
        return t;
    }
    const DispatchTable& GetDispatchMap() const override { return table(); }
    int32_t Target()
    {
        return this->onTarget(int32_t{0},
                              [](uint32_t frame) { return static_cast<int32_t>(frame); });
    }
    bool HasView()
    {
        // A generic lambda, because each base hands onView its own view type.
        return this->onView(false, [](auto&) { return true; });
    }
};
using TestGridObject = TestWindowObject<GridAutomationObject>;
using TestGraphObject = TestWindowObject<GraphAutomationObject>;

template <class T> DispatchPtr make(const char* className)
{
    // Each test makes a fresh object, so no earlier choice of window is carried between cases.
    return DispatchPtr::adopt(new T(className));
}

class SelectorTest : public ::testing::Test
{
protected:
    FakeAutomationFrame frame;
    // Collects the source name of each error-log line written during the test; tests compare it
    // with the class names above.
    RecordingSink log;
};

// Member DISPIDs follow binding order from 1, so this pins the spectrum table as Plain at 1, the
// six selectors at 2 to 7 and Target at 8; for grid and graph classes, the two selectors take
// DISPIDs 1 and 2.
TEST_F(SelectorTest, WindowMembersStandAfterThePlainPropertiesInTheirOrder)
{
    const DispatchTable& t = TestSpectrumObject::table();
    const char* expected[] = {"Plain",
                              "SetWindowByUSBSerialNumber",
                              "SetWindowActive",
                              "SetWindowBySerialPort",
                              "SetWindowByWindowName",
                              "SetWindowByIRQ",
                              "SetWindowByBaseAddress",
                              "Target"};
    // id runs from 1 to 8 and indexes expected[id - 1], covering Plain, the six selectors and
    // Target.
    for (DISPID id = 1; id <= 8; ++id)
        EXPECT_EQ(t.member(id)->name, expected[id - 1]);
    EXPECT_EQ(TestGridObject::table().member(1)->name, "SetGridActive");
    EXPECT_EQ(TestGridObject::table().member(2)->name, "SetGridByName");
    EXPECT_EQ(TestGraphObject::table().member(1)->name, "SetGraphActive");
    EXPECT_EQ(TestGraphObject::table().member(2)->name, "SetGraphByName");
}

// The order of choice is: the active window if it is a spectrum window, else the first spectrum
// window in MDI order, else none (0). In the first case, handle 1 is an active graph, so handle 2
// is chosen.
TEST_F(SelectorTest, OrderOfChoice)
{
    struct Case
    {
        const char* name;
        std::vector<Kind> kinds; // handles 1, 2, 3 ... in MDI order
        uint32_t active;
        int32_t target;
    };
    const Case cases[] = {
        {"active graph, two spectrum windows: the first spectrum",
         {Kind::Graph, Kind::Spectrum, Kind::Spectrum},
         1,
         2},
        {"active spectrum window", {Kind::Spectrum, Kind::Graph, Kind::Spectrum}, 3, 3},
        {"nothing active", {Kind::Grid, Kind::Spectrum}, 0, 2},
        {"no spectrum window", {Kind::Grid, Kind::Graph}, 1, 0},
        {"no window", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the children from handle 1 and sets the active handle, with 0 meaning
        // no active window.
        frame.children.clear();
        uint32_t handle = 1;
        for (Kind kind : c.kinds)
            frame.add(handle++, kind, "w");
        frame.active = c.active;
        auto object = make<TestSpectrumObject>("I_SpecCursor");
        EXPECT_EQ(asLong(call(*object, "Target")), c.target);
        // SetWindowActive answers TRUE exactly when the order of choice finds a window.
        EXPECT_EQ(asBool(call(*object, "SetWindowActive")), c.target != 0);
    }
}

TEST_F(SelectorTest, NoTargetAnswersNeutralAndLogsOnlyForAGuardedClass)
{
    auto guarded = make<TestSpectrumObject>("I_SpecCursor");
    auto plain = make<TestSpectrumObject>("I_SpecSettings");
    // With no windows at all, the guarded class logs one line under its own name; the plain class
    // answers 0 without logging.
    EXPECT_EQ(asLong(call(*guarded, "Target")), 0);
    ASSERT_EQ(log.sources, std::vector<std::string>{"I_SpecCursor"});
    EXPECT_EQ(asLong(call(*plain, "Target")), 0);
    EXPECT_EQ(log.sources.size(), 1u);
    // SetWindowActive failing answers FALSE but adds no log line.
    EXPECT_FALSE(asBool(call(*guarded, "SetWindowActive")));
    EXPECT_EQ(log.sources.size(), 1u);

    // A window whose view cannot be reached counts as none.
    frame.add(1, Kind::Spectrum, "Spectrum 1");
    // The window is found, but the fake child has no view, so HasView is false and a second line
    // is logged.
    EXPECT_EQ(asLong(call(*guarded, "Target")), 1);
    EXPECT_FALSE(asBool(call(*guarded, "HasView")));
    EXPECT_EQ(log.sources.size(), 2u);
}

TEST_F(SelectorTest, ChoosingByTitleAndIdentity)
{
    // A graph window shares the title "Spectrum 1"; only spectrum windows are matched, so
    // "spectrum 1" picks handle 2. Title matching ignores case.
    frame.add(1, Kind::Graph, "Spectrum 1");
    FakeChild& first = frame.add(2, Kind::Spectrum, "Spectrum 1");
    first.identity = {0x300, 5, 65535, "USB2G1234"};
    FakeChild& second = frame.add(3, Kind::Spectrum, "Other");
    second.identity = {0x80000000u, 7, 3, "usb4000"};
    struct Case
    {
        const char* member;
        Variant argument;
        int32_t target; // 0: none found
    };
    const Case cases[] = {
        {"SetWindowByWindowName", Variant("spectrum 1"), 2},
        {"SetWindowByWindowName", Variant("OTHER"), 3},
        {"SetWindowByWindowName", Variant("Nowhere"), 0},
        {"SetWindowByWindowName", Variant(""), 0},
        {"SetWindowByWindowName", Variant(std::string(300, 'x')), 0},
        {"SetWindowBySerialPort", Variant(int32_t{-1}), 0},
        {"SetWindowBySerialPort", Variant(int32_t{65535}), 2},
        {"SetWindowBySerialPort", Variant(int32_t{3}), 3},
        {"SetWindowByIRQ", Variant(int32_t{7}), 3},
        {"SetWindowByIRQ", Variant(int32_t{-65531}), 0},
        {"SetWindowByBaseAddress", Variant(int32_t{0x300}), 2},
        {"SetWindowByBaseAddress", Variant(int32_t{INT32_MIN}), 3},
        {"SetWindowByUSBSerialNumber", Variant("USB4000"), 3},
        {"SetWindowByUSBSerialNumber", Variant("usb2g1234"), 2},
        {"SetWindowByUSBSerialNumber", Variant(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + asText(c.argument).substr(0, 20));
        auto object = make<TestSpectrumObject>("I_SpecCursor");
        EXPECT_EQ(asBool(call(*object, c.member, {c.argument})), c.target != 0);
        // A failed choice leaves the object following the order of choice (the first).
        EXPECT_EQ(asLong(call(*object, "Target")), c.target != 0 ? c.target : 2);
    }
    // Every case here has some window to act on, so nothing is logged.
    EXPECT_TRUE(log.sources.empty());
}

// As a client's call: SetWindowByWindowName that finds no spectrum window answers FALSE with
// why and what the object acts on instead; a member with no window to act on says so, with no
// source line in the reply (the error log keeps it).
TEST_F(SelectorTest, AChoiceByTitleThatFailsSaysWhy)
{
    frame.add(1, Kind::Grid, "Sheets");
    frame.add(2, Kind::Graph, "Traces");
    frame.add(3, Kind::Spectrum, "Spectrum 1");
    const struct
    {
        const char* title;
        const char* says;
    } cases[] = {
        {"", "no window name was given; the object acts on \"Spectrum 1\""},
        {"Nowhere", "no spectrum window is titled \"Nowhere\"; the object acts on \"Spectrum 1\""},
        {"sheets", "\"sheets\" is a grid window, not a spectrum window; the object acts on "
                   "\"Spectrum 1\""},
        {"Traces", "\"Traces\" is a graph window, not a spectrum window; the object acts on "
                   "\"Spectrum 1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto object = make<TestSpectrumObject>("I_SpecEmergency");
        // Collects the reply texts from the calls made while it lives, joined with "; "; one is
        // made per case so the texts don't mix.
        const FailureReports reports;
        EXPECT_FALSE(asBool(call(*object, "SetWindowByWindowName", {Variant(c.title)})));
        EXPECT_EQ(reports.joined(), c.says);
    }
    {
        auto object = make<TestSpectrumObject>("I_SpecEmergency");
        const FailureReports reports;
        EXPECT_TRUE(asBool(call(*object, "SetWindowByWindowName", {Variant("spectrum 1")})));
        // A successful choice leaves no reply text.
        EXPECT_TRUE(reports.texts().empty());
    }

    frame.children.clear();
    auto object = make<TestSpectrumObject>("I_SpecEmergency");
    const FailureReports reports;
    EXPECT_FALSE(asBool(call(*object, "SetWindowByWindowName", {Variant("Spectrum 1")})));
    EXPECT_EQ(asLong(call(*object, "Target")), 0);
    // The reports span both calls: the failed choice adds its text, and Target adds the second "no
    // window to act on".
    EXPECT_EQ(reports.joined(), "no spectrum window is titled \"Spectrum 1\"; the object has no "
                                "window to act on; the object has no window to act on");
    // The error log still has its line.
    EXPECT_EQ(log.sources, std::vector<std::string>{"I_SpecEmergency"});
}

// A successful choice sticks across calls and against a change of active window; only
// SetWindowActive or the closing of the chosen window ends it.
TEST_F(SelectorTest, ChoiceHoldsUntilSetWindowActiveOrTheWindowCloses)
{
    frame.add(1, Kind::Spectrum, "Spectrum 1");
    frame.add(2, Kind::Spectrum, "Spectrum 2");
    frame.active = 1;
    auto object = make<TestSpectrumObject>("I_SpecCursor");
    ASSERT_TRUE(asBool(call(*object, "SetWindowByWindowName", {Variant("Spectrum 2")})));
    EXPECT_EQ(asLong(call(*object, "Target")), 2);
    EXPECT_EQ(asLong(call(*object, "Target")), 2);
    // A failed choice keeps the held window.
    EXPECT_FALSE(asBool(call(*object, "SetWindowByWindowName", {Variant("Spectrum 3")})));
    EXPECT_EQ(asLong(call(*object, "Target")), 2);
    // SetWindowActive returns to following the active window.
    EXPECT_TRUE(asBool(call(*object, "SetWindowActive")));
    EXPECT_EQ(asLong(call(*object, "Target")), 1);
    frame.active = 2;
    EXPECT_EQ(asLong(call(*object, "Target")), 2);

    // The held window closes: the object follows again, never touching the closed window.
    frame.active = 1;
    ASSERT_TRUE(asBool(call(*object, "SetWindowByWindowName", {Variant("spectrum 2")})));
    frame.close(2);
    frame.add(3, Kind::Spectrum, "Spectrum 3");
    // The held window 2 has closed, so the object follows the order of choice again and gets the
    // active window 1, not the newly opened window 3.
    EXPECT_EQ(asLong(call(*object, "Target")), 1);
    frame.active = 3;
    EXPECT_EQ(asLong(call(*object, "Target")), 3);
    EXPECT_TRUE(log.sources.empty());
}

TEST_F(SelectorTest, GridObjectKeepsItsWindowAfterANewGridAndHasNoneOnceItClosed)
{
    frame.add(1, Kind::Grid, "Grid A");
    frame.active = 1;
    auto object = make<TestGridObject>("I_GridData");
    // NewGridWindow makes the frame run this hook, which opens grid 2 and makes it active while
    // the object is still holding grid 1.
    frame.onNewGrid = [this] {
        frame.add(2, Kind::Grid, "Grid B");
        frame.active = 2;
    };
    DispatchPtr windows = DispatchPtr::adopt(I_GenWindows::create());
    EXPECT_TRUE(asBool(
        call(*windows, "NewGridWindow",
             {Variant(int32_t{3}), Variant(int32_t{4}), Variant(int32_t{1}), Variant("Grid B")})));
    // Unlike the spectrum case, the grid object keeps grid 1 after a new grid becomes active.
    EXPECT_EQ(asLong(call(*object, "Target")), 1);
    // A name that matches none keeps the window.
    EXPECT_FALSE(asBool(call(*object, "SetGridByName", {Variant("Grid C")})));
    EXPECT_EQ(asLong(call(*object, "Target")), 1);

    frame.close(1);
    // With the held grid gone, the object has no window and logs under I_GridData; each later call
    // with no window adds another line.
    EXPECT_EQ(asLong(call(*object, "Target")), 0);
    EXPECT_EQ(log.sources, std::vector<std::string>{"I_GridData"});
    // Until the next choice.
    frame.active = 0;
    EXPECT_EQ(asLong(call(*object, "Target")), 0);
    EXPECT_EQ(log.sources.size(), 2u);
    // Even with no active window, SetGridActive finds grid 2, the only grid open, and answers
    // TRUE.
    EXPECT_TRUE(asBool(call(*object, "SetGridActive")));
    EXPECT_EQ(asLong(call(*object, "Target")), 2);
    EXPECT_TRUE(asBool(call(*object, "SetGridByName", {Variant("grid b")})));
    // Grid windows have no view object yet: none to act on.
    EXPECT_FALSE(asBool(call(*object, "HasView")));
    EXPECT_EQ(log.sources.size(), 3u);

    // A graph object of a class without a source name: none, and no line.
    auto graph = make<TestGraphObject>("I_GraphData");
    EXPECT_EQ(asLong(call(*graph, "Target")), 0);
    EXPECT_FALSE(asBool(call(*graph, "SetGraphActive")));
    EXPECT_EQ(log.sources.size(), 3u);
}

TEST_F(SelectorTest, OnlyTheFirst128WindowsAreConsidered)
{
    // 129 spectrum windows, titled W1 to W129.
    for (uint32_t i = 1; i <= 129; ++i)
        frame.add(i, Kind::Spectrum, "W" + std::to_string(i));
    CSpectrumViewSelection selection;
    // The collection stops at 128 windows, so W129 cannot be chosen by title, and SetByWindowName
    // answers 0.
    EXPECT_EQ(selection.CollectViews().size(), 128u);
    EXPECT_EQ(selection.SetByWindowName("W128"), 128u);
    EXPECT_EQ(selection.SetByWindowName("W129"), 0u);
}

TEST_F(SelectorTest, AFaultWhileChoosingIsLoggedUnderTheSelectorsName)
{
    frame.add(1, Kind::Spectrum, "Spectrum 1");
    // Reading the identity of window 1 throws in the fake; the call answers FALSE, and the line is
    // logged under the selector's name rather than the object's class.
    frame.throwOnIdentity = 1;
    auto object = make<TestSpectrumObject>("I_SpecCursor");
    EXPECT_FALSE(asBool(call(*object, "SetWindowBySerialPort", {Variant(int32_t{1})})));
    EXPECT_EQ(log.sources, std::vector<std::string>{"SpectrumViewSelection"});
}

TEST_F(SelectorTest, ObjectsOutlivingTheMainFrameAnswerNeutralResults)
{
    frame.add(1, Kind::Spectrum, "Spectrum 1");
    auto object = make<TestSpectrumObject>("I_SpecSettings");
    ASSERT_EQ(asLong(call(*object, "Target")), 1);
    // With no frame, every member answers its neutral result instead of touching a window; the
    // fake is set back before the test ends.
    setAutomationFrame(nullptr);
    EXPECT_EQ(asLong(call(*object, "Target")), 0);
    EXPECT_FALSE(asBool(call(*object, "SetWindowByWindowName", {Variant("Spectrum 1")})));
    setAutomationFrame(&frame);
}

// A script that reads a spectrum object at every scan while a graph window is active lists the
// spectrum windows each time; the round-robin still serves every window in turn.
TEST_F(SelectorTest, RoundRobinGoesOnWhileScriptsReadSpectrumObjects)
{
    RecordingDriver driver;
    // The real main frame drives the scans; setting frame.mainFrame lets the fake reach it.
    CMainFrame core(frame, driver, 0x4000);
    frame.mainFrame = &core;
    FakeConfigurationHost host;
    std::vector<std::unique_ptr<FakeScanView>> views;
    frame.add(1, Kind::Graph, "Graph");
    // window starts at 2 and counts up with the titles, so A, B and C get handles 2, 3 and 4 after
    // the graph window at 1.
    for (uint32_t window = 2; const char* title : {"A", "B", "C"}) {
        views.push_back(std::make_unique<FakeScanView>(window, host));
        views.back()->hw.adcType = 255;
        frame.add(window++, Kind::Spectrum, title).scanView = views.back().get();
    }
    frame.active = 1;
    auto object = make<TestSpectrumObject>("I_SpecCursor");
    // Each window starts its scan when asked, so the first window each walk asks is the one
    // served; its scan is answered before the next walk.
    std::vector<std::string> served;
    for (int scan = 0; scan < 4; ++scan) {
        const size_t asked = frame.scanned.size();
        core.StartNextScan();
        // At least one window must have been asked, or the index on the next line would read past
        // the end.
        ASSERT_GT(frame.scanned.size(), asked);
        served.push_back(frame.scanned[asked]);
        core.scanMessageHandled();
        // The graph window is active, so the object acts on the first spectrum window, 2.
        // SetWindowActive lists the spectrum windows again; the served order A, B, C, A shows that
        // these walks leave the round-robin alone.
        EXPECT_EQ(asLong(call(*object, "Target")), 2);
        ASSERT_TRUE(asBool(call(*object, "SetWindowActive")));
    }
    EXPECT_EQ(served, (std::vector<std::string>{"A", "B", "C", "A"}));
}

} // namespace
