// The automation classes on the program's main window, offscreen: arranging, closing and the
// script's menu items, the main and spectrum bars, the Quintar label, the round-robin and the
// preferences' way to the store, as the user sees them.
#include "AutomationCall.h"
#include "app/automation/qt/AutomationSession.h"
#include "app/qt/ChildFrameSpectrum.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/qt/ScanCountView.h"
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/windows/HarluneGraphView.h"
#include "app/windows/HarluneGridView.h"
#include "driver/include/vykdrv32.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/basic/BasicEngine.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menu.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/Messages.h"
#include "tests/app/FailingDisk.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/shell/ShellFakes.h"
#include "toolkit/widgets/COXCoolToolBar.h"
#include "toolkit/widgets/COXTextLabel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform::automation;
namespace fw = platform::framework;
using Kind = MainFrameWindow::ChildKind;

// Counts the entries of calls equal to call. Example: calls {"A", "S", "S"} and call "S" give 2.
// The tests use it on the driver's recorded calls to see whether scans go on.
long countOf(const std::vector<std::string>& calls, const std::string& call)
{
    return std::count(calls.begin(), calls.end(), call);
}

// Every test of this fixture runs with scan-count views switched on; the destructor switches the
// static setting off again so it never carries over to the next test. Tests that need the
// program's own spectrum view switch it off themselves before InitInstance.
class AutomationWindowTest : public ::testing::Test
{
protected:
    AutomationWindowTest() { CHarluneApp::useScanCountViews(true); }
    ~AutomationWindowTest() override { CHarluneApp::useScanCountViews(false); }

    // Creates an object of the process-wide registry by progId. A failing CreateInstance is
    // recorded against the test with the progId, and whatever CreateInstance left in object is
    // still returned.
    DispatchPtr create(const char* progId)
    {
        DispatchPtr object;
        EXPECT_EQ(ClassRegistry::instance().CreateInstance(progId, object), S_OK) << progId;
        return object;
    }
    // Lists the child frames in the order of main.childWindows(), matching each handle against
    // GetSafeHwnd of every frame. A handle that no frame has is skipped, so the result can be
    // shorter than childWindows().
    std::vector<fw::ChildFrame*> frames(MainFrameWidget& main)
    {
        std::vector<fw::ChildFrame*> result;
        for (uint32_t handle : main.childWindows())
            for (fw::ChildFrame* frame : main.childFrames())
                if (frame->GetSafeHwnd() == handle)
                    result.push_back(frame);
        return result;
    }

    // The member order matters: ui is built before scopedUi installs it and outlives it, since
    // members are destroyed in reverse order. ui records the message boxes shown and answers file
    // dialogs for the tests.
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    // Records every call the program makes to the driver, which the tests count with countOf.
    RecordingDriver driver;
    // The name recorded for each single scan, with this process's id, e.g.
    // "SingleScan_Thread(4242)" for process 4242.
    const std::string scan = "SingleScan_Thread(" + std::to_string(getpid()) + ")";
};

TEST_F(AutomationWindowTest, CascadeLeavesADisabledChildInPlaceAndTileMovesTheChildren)
{
    // InitInstance with no arguments opens the main frame with one spectrum window, so the two
    // windows added next make three children.
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& main = *app.mainFrameWidget();
    app.NewSpectrumWindow("Second");
    app.NewGraphWindow(2, 10, "Graph");
    std::vector<fw::ChildFrame*> children = frames(main);
    ASSERT_EQ(children.size(), 3u);
    // All three start at the same geometry, so any child that Cascade moves is seen to move.
    for (fw::ChildFrame* frame : children)
        frame->setGeometry(40, 40, 200, 150);
    // The middle child is disabled and put at a place of its own; Cascade must leave exactly that
    // rectangle.
    fw::ChildFrame* disabled = children[1];
    disabled->setEnabled(false);
    disabled->setGeometry(333, 77, 210, 160);

    DispatchPtr windows = create("Harlune.GenWindows");
    // Cascade staggers the enabled children, so children 0 and 2 end at different top-left corners
    // and child 0 leaves its starting rectangle.
    call(*windows, "Cascade");
    EXPECT_EQ(disabled->geometry(), QRect(333, 77, 210, 160));
    EXPECT_NE(children[0]->geometry().topLeft(), children[2]->geometry().topLeft());
    EXPECT_NE(children[0]->geometry(), QRect(40, 40, 200, 150));

    // Re-enabled, so the tiling takes all three children.
    disabled->setEnabled(true);
    call(*windows, "TileVertically");
    std::vector<int> lefts;
    for (fw::ChildFrame* frame : children) {
        EXPECT_EQ(frame->geometry().top(), 0);
        lefts.push_back(frame->geometry().left());
    }
    // After sorting, std::unique returns end() only when no two lefts are equal: {0, 200, 400}
    // passes, {0, 0, 400} does not. Side by side with top 0 is what vertical tiling must give.
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(std::unique(lefts.begin(), lefts.end()), lefts.end());
    // Horizontal tiling stacks the children, so every one starts at left 0.
    call(*windows, "TileHorizontally");
    for (fw::ChildFrame* frame : children)
        EXPECT_EQ(frame->geometry().left(), 0);
}

// The grid and graph objects reach the program's own grid and graph windows.
TEST_F(AutomationWindowTest, GridAndGraphObjectsReachTheProgramsWindows)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    // A grid of 3 columns, 4 rows and 1 sheet named "Numbers"; SetGridByName finds it by that
    // name.
    app.NewGridWindow(3, 4, 1, "Numbers");
    DispatchPtr data = create("Harlune.GridData");
    ASSERT_TRUE(asBool(call(*data, "SetGridByName", {Variant("Numbers")})));
    // For the Value property the last argument is the value put and the ones before it are the
    // cell, so the get with {2, 3} reads back 6.5.
    invokeMember(*data, "Value", DISPATCH_PROPERTYPUT, {2, 3, 6.5});
    EXPECT_DOUBLE_EQ(asDouble(invokeMember(*data, "Value", DISPATCH_PROPERTYGET, {2, 3})), 6.5);

    // A graph of 2 traces of 10 points, which GetNumberOfTraces and GetNumberOfPoints report.
    app.NewGraphWindow(2, 10, "Plot");
    DispatchPtr general = create("Harlune.GraphGeneral");
    EXPECT_EQ(asLong(call(*general, "GetNumberOfTraces")), 2);
    EXPECT_EQ(asLong(call(*general, "GetNumberOfPoints")), 10);
    // InitGraph rebuilds the graph with 3 traces and renames it, so the new name is found by
    // SetGraphByName afterwards.
    EXPECT_TRUE(asBool(call(*general, "InitGraph", {3, 4, Variant("Renamed")})));
    EXPECT_EQ(asLong(call(*general, "GetNumberOfTraces")), 3);
    EXPECT_TRUE(asBool(call(*general, "SetGraphByName", {Variant("Renamed")})));
}

TEST_F(AutomationWindowTest, CloseSpectrumWindowAsksNothingAndScanningGoesOn)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& main = *app.mainFrameWidget();
    app.NewSpectrumWindow("Second");
    // At least one scan must have run before the close, so that scans after it show that scanning
    // went on.
    ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) >= 1; }));
    std::vector<fw::ChildFrame*> children = frames(main);
    ASSERT_EQ(children.size(), 2u);
    // The window to close is the one not titled "Second", i.e. the first spectrum window; kept is
    // the other one.
    fw::ChildFrame* doomed = children[0]->windowTitle() == "Second" ? children[1] : children[0];
    fw::ChildFrame* kept = doomed == children[0] ? children[1] : children[0];
    // A modified document would ask to be saved on an ordinary close.
    doomed->GetActiveDocument()->SetModifiedFlag(true);
    const std::string title = doomed->windowTitle().toStdString();

    DispatchPtr windows = create("Harlune.GenWindows");
    // The close by automation must not ask to save the modified document; ui.messageBoxes() stays
    // empty to prove it.
    EXPECT_TRUE(asBool(call(*windows, "CloseSpectrumWindow", {Variant(title)})));
    // The window goes away through the event loop, so the test waits for the child count to drop
    // to 1.
    ASSERT_TRUE(runUntil([&] { return main.childWindows().size() == 1; }));
    EXPECT_TRUE(ui.messageBoxes().empty());
    // No window has that title any more, so a second close answers False.
    EXPECT_FALSE(asBool(call(*windows, "CloseSpectrumWindow", {Variant(title)})));

    auto* view = dynamic_cast<ScanCountView*>(kept->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Each posted buffer-full message to the kept window's view must lead to one more recorded
    // scan; done twice to show it keeps going.
    for (int i = 0; i < 2; ++i) {
        const long before = countOf(driver.calls, scan);
        platform::win::PostMessage(view->GetSafeHwnd(), VYK_MSG_BUFFER_FULL, 0, 0);
        ASSERT_TRUE(runUntil([&] { return countOf(driver.calls, scan) > before; }));
    }
    // With the other window closed, the active window is "Second".
    EXPECT_EQ(asText(call(*windows, "GetActiveWindowTitle")), "Second");
}

TEST_F(AutomationWindowTest, ScriptMenuItemsShowAndFireUserMenu)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& main = *app.mainFrameWidget();
    std::vector<int32_t> userMenus;
    // The user-menu callback records each command id the script's menu items send.
    main.setScriptEvents(nullptr, [&](int32_t id) { userMenus.push_back(id); });

    DispatchPtr menu = create("Harlune.GenMenu");
    // The handle of the menu the spectrum window shows; 0 would mean no menu.
    const int32_t spectrum = asLong(call(*menu, "GetSpectrumMenu"));
    ASSERT_NE(spectrum, 0);
    // A new pop-up gets an item with command 47001; the pop-up is then added to the spectrum menu
    // under "&Script", its handle taking the place of a command id.
    const int32_t popup = asLong(call(*menu, "CreatePopupMenu"));
    ASSERT_TRUE(asBool(call(
        *menu, "AppendMenu",
        {Variant(popup), Variant(int32_t{0}), Variant(int32_t{47001}), Variant("Script item")})));
    ASSERT_TRUE(asBool(
        call(*menu, "AppendMenu",
             {Variant(spectrum), Variant(int32_t{16}), Variant(popup), Variant("&Script")})));
    EXPECT_TRUE(asBool(call(*menu, "RedrawAllSpectrumMenus")));
    // The menu a window shows cannot be destroyed under it.
    EXPECT_FALSE(asBool(call(*menu, "DestroyMenu", {Variant(spectrum)})));

    // Looks one level into each top-level menu, which is where the items of the "&Script" pop-up
    // appear after the redraw.
    bool shown = false;
    for (QAction* top : main.menuBar()->actions())
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                shown = shown || item->text().contains("Script item");
    EXPECT_TRUE(shown);
    // The command reaches the script's user-menu callback exactly once, with its id.
    EXPECT_TRUE(main.executeCommand(47001));
    EXPECT_EQ(userMenus, std::vector<int32_t>{47001});

    // Reloading gives the spectrum menu a new handle, so the old one is no longer what
    // GetSpectrumMenu reports.
    EXPECT_TRUE(asBool(call(*menu, "ReloadDefaultSpectrumMenu")));
    EXPECT_NE(asLong(call(*menu, "GetSpectrumMenu")), spectrum);
}

TEST_F(AutomationWindowTest, MainToolbarsFollowTheScript)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& main = *app.mainFrameWidget();
    DispatchPtr bars = create("Harlune.GenMainToolbars");
    // Starting states: GeneralFunctions off, TundraFunctions on. Each put changes the bar the test
    // reads by its id at once.
    EXPECT_FALSE(asBool(get(*bars, "GeneralFunctions")));
    EXPECT_TRUE(asBool(get(*bars, "TundraFunctions")));
    put(*bars, "GeneralFunctions", Variant(true));
    EXPECT_FALSE(main.controlBar(16000)->isHidden());
    put(*bars, "TundraFunctions", Variant(false));
    EXPECT_TRUE(main.controlBar(16001)->isHidden());
}

TEST_F(AutomationWindowTest, SpectrumBarsOfTheChosenWindowShowAndHideAtOnce)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& main = *app.mainFrameWidget();
    app.NewSpectrumWindow("Second");
    std::vector<CChildFrameSpectrum*> spectra;
    for (fw::ChildFrame* frame : frames(main))
        if (auto* spectrum = dynamic_cast<CChildFrameSpectrum*>(frame))
            spectra.push_back(spectrum);
    ASSERT_EQ(spectra.size(), 2u);
    CChildFrameSpectrum* chosen = spectra[0]->windowTitle() == "Second" ? spectra[0] : spectra[1];
    CChildFrameSpectrum* other = chosen == spectra[0] ? spectra[1] : spectra[0];
    // Each member of the spectrum toolbars object paired with the id of the bar it drives on the
    // chosen window.
    const std::vector<std::pair<const char*, unsigned>> members = {
        {"SpectrumControls", 16100}, {"CursorControls", 16101},  {"GraphScale", 16102},
        {"SpectralViewMode", 16103}, {"TimeAcquisition", 16104}, {"AcquisitionParameters", 16105},
        {"USBMavrin", 16106},        {"Xandel", 16107},          {"USBNorrel", 16108},
        {"Quintar", 16109},
    };
    // The other window's bars as they were before, to prove the puts reach only the chosen window.
    std::map<unsigned, bool> otherHidden;
    for (const auto& [member, id] : members) {
        ASSERT_NE(other->controlBar(id), nullptr) << member;
        otherHidden[id] = other->controlBar(id)->isHidden();
    }
    DispatchPtr toolbars = create("Harlune.SpecSpectrumToolbars");
    // Show, hide, show, so every bar is seen both changing to shown and changing to hidden.
    for (bool show : {true, false, true}) {
        for (const auto& [member, id] : members) {
            SCOPED_TRACE(member);
            // The window is chosen again before every put; each put must then take effect on that
            // window with no event loop run in between.
            ASSERT_TRUE(asBool(call(*toolbars, "SetWindowByWindowName", {Variant("Second")})));
            put(*toolbars, member, Variant(show));
            // At once: no event loop ran in between.
            EXPECT_EQ(chosen->controlBar(id)->isHidden(), !show);
            EXPECT_EQ(asBool(get(*toolbars, member)), show);
        }
    }
    // None of the other window's bars changed state.
    for (const auto& [member, id] : members)
        EXPECT_EQ(other->controlBar(id)->isHidden(), otherHidden[id]) << member;

    // The Quintar label through its own setters: a face name that does not fit is refused.
    COXTextLabel* label = chosen->quintarLabel();
    ASSERT_NE(label, nullptr);
    put(*toolbars, "QuintarTextFontName", Variant("Serif"));
    // The 40-character name is refused, so the font name stays "Serif" from the put before.
    put(*toolbars, "QuintarTextFontName", Variant(std::string(40, 'F')));
    EXPECT_EQ(label->GetFontName(), "Serif");
    put(*toolbars, "QuintarTextText", Variant("Quintar 1"));
    EXPECT_EQ(label->GetText(), "Quintar 1");
    // The colour goes in as an int32 and is read back from the label as an unsigned value,
    // 0x0000FF both ways.
    put(*toolbars, "QuintarTextColor", Variant(int32_t{0x0000FF}));
    EXPECT_EQ(label->GetTextColor(), 0x0000FFu);
    EXPECT_EQ(asText(get(*toolbars, "QuintarTextText")), "Quintar 1");
    // The label text went only to the chosen window; the other window's label is still empty.
    EXPECT_EQ(other->quintarLabel()->GetText(), "");
}

TEST_F(AutomationWindowTest, PreferencesReachTheStoreWhenTheMainFrameCloses)
{
    {
        // Seeds the store with the old values; the block ends the store object before the program
        // starts.
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences\\Sound", "SaveData", "old.wav");
        store.WriteString("Preferences", "PrintBWOnly", "1");
    }
    {
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        DispatchPtr sounds = create("Harlune.SpecSoundsSettings");
        DispatchPtr printing = create("Harlune.SpecPrintingSettings");
        EXPECT_EQ(asText(get(*sounds, "SaveSample")), "old.wav");
        put(*sounds, "SaveSample", Variant("new.wav"));
        put(*printing, "PrintBWOnly", Variant(false));
        // The put reaches the main frame's preferences at once: sounds index 2 holds the
        // SaveSample value.
        EXPECT_EQ(app.mainFrameWidget()->allPreferences().sounds[2], "new.wav");
        // The store still holds the old values while the program runs; they are written only when
        // the main frame closes.
        CINIFileSupport store(nullptr, 1);
        EXPECT_EQ(store.GetStringDefault("Preferences\\Sound", "SaveData", "?"), "old.wav");
        EXPECT_EQ(store.GetStringDefault("Preferences", "PrintBWOnly", "?"), "1");
        // Closing the main frame is what writes the preferences; after the block ends the store
        // must read "new.wav" and "0".
        app.mainFrameWidget()->close();
    }
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetStringDefault("Preferences\\Sound", "SaveData", "?"), "new.wav");
    EXPECT_EQ(store.GetStringDefault("Preferences", "PrintBWOnly", "?"), "0");
}

// An outside client's saves on a disk that refuses them answer False with the reason the
// menu's box gives, in the reply's error, and leave no file behind.
TEST_F(AutomationWindowTest, SavesOfAClientOnAFailingDiskAnswerWhy)
{
    namespace fs = std::filesystem;
    // The spectrum objects save through the program's own spectrum view.
    CHarluneApp::useScanCountViews(false);
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    app.NewGridWindow(2, 2, 1, "Numbers");
    // A session with no event generator and an error log that discards its lines, driven line by
    // line through handleLine.
    app::automation::AutomationSession session(
        ClassRegistry::instance(), [] { return nullptr; }, [](const std::string&) {});
    // Sends fields as one compact JSON line with id 1 and parses the reply line; with one call at
    // a time the reply is always the one for this request.
    const auto ask = [&](QJsonObject fields) {
        fields["id"] = 1;
        const std::string reply =
            session.handleLine(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    };
    const auto handleOf = [&](const char* progId) {
        const QJsonObject made = ask({{"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(made["ok"].toBool()) << progId;
        return made["handle"];
    };
    // Handles of the objects whose saves are tried, each created once and reused for every fault.
    const QJsonValue files = handleOf("Harlune.SpecSpectrumFiles");
    const QJsonValue spectrometer = handleOf("Harlune.SpecSpectrometer");
    const QJsonValue grid = handleOf("Harlune.GridFile");
    // The grid file object must be pointed at "Numbers" before its SaveSheet can write anything.
    ASSERT_TRUE(ask({{"request", "invoke"},
                     {"handle", grid},
                     {"member", "SetGridByName"},
                     {"args", QJsonArray{"Numbers"}}})["ok"]
                    .toBool());

    struct Save
    {
        const char* member;
        QJsonValue handle;
        // The arguments before and after the file's name.
        QJsonArray before;
        QJsonArray after;
        // The first line of the menu's box, before and after the file's name.
        const char* textBefore;
        const char* textAfter;
    };
    // Arguments and expected text per save. Example: SaveSheet with before {1} sends [1,
    // "<folder>/SaveSheet.out"] and expects "The file <folder>/SaveSheet.out could not be
    // written." followed by the fault's reason.
    const Save saves[] = {
        {"SaveExperiment", files, {}, {}, "The experiment file ", " could not be written."},
        {"SaveDisplaySettings",
         files,
         {},
         {false},
         "The display settings could not be written to ",
         "."},
        {"SaveTimeAcqParameters",
         files,
         {},
         {false},
         "The time acquisition parameters could not be written to ",
         "."},
        {"SaveSpectrometerConfig",
         files,
         {},
         {false},
         "The spectrometer configuration could not be written to ",
         "."},
        {"SaveConfigurationAs",
         spectrometer,
         {},
         {false},
         "The spectrometer configuration could not be written to ",
         "."},
        {"SaveSheet", grid, {1}, {}, "The file ", " could not be written."},
    };
    struct Fault
    {
        const char* name;
        int error;
        const char* reason;
    };
    // Each fault's errno paired with the reason the reply must give for it.
    const Fault faults[] = {
        {"read-only disk", EROFS, "The disk is read-only."},
        {"full disk", ENOSPC, "There is no space left on the disk."},
        {"used-up quota", EDQUOT, "The disk quota is used up."},
    };
    const char* base = std::getenv("HARLUNE_TEST_DIR");
    // The folder under HARLUNE_TEST_DIR, or under the current directory when that variable is
    // unset.
    const fs::path folder = fs::absolute(fs::path(base != nullptr ? base : ".") / "client-saves");
    // A client's save shows the user no box.
    const size_t boxes = ui.messageBoxes().size();
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A fresh, empty folder for each fault, so is_empty shows that a failed save left nothing
        // behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // While disk lives, writes in the folder fail with fault.error; it ends at the close of
        // each fault's loop body.
        FailingDisk disk(folder.string(), fault.error);
        for (const Save& save : saves) {
            SCOPED_TRACE(save.member);
            const std::string file = (folder / (std::string(save.member) + ".out")).string();
            // The file name sits between the member's other arguments, e.g. [file, false] for
            // SaveDisplaySettings.
            QJsonArray args = save.before;
            args.append(QString::fromStdString(file));
            for (const QJsonValue& value : save.after)
                args.append(value);
            const QJsonObject reply = ask({{"request", "invoke"},
                                           {"handle", save.handle},
                                           {"member", save.member},
                                           {"args", args}});
            EXPECT_FALSE(reply["ok"].toBool());
            EXPECT_EQ(reply["error"].toString(), "member-failed");
            const std::string text = reply["text"].toString().toStdString();
            EXPECT_NE(text.find(save.textBefore + file + save.textAfter + "\n" + fault.reason),
                      std::string::npos)
                << text;
            // Nothing was written, not even a partial or temporary file.
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
    // No box was added for any save of the client.
    EXPECT_EQ(ui.messageBoxes().size(), boxes);
}

} // namespace

namespace {

// Counts and rejects every modal dialog that shows while it lives, so that a dialog nobody
// should see fails the test instead of holding it.
class ModalWatch
{
public:
    ModalWatch()
    {
        // Every 5 ms while an event loop runs, including the loop of a modal dialog's exec, the
        // watch looks for a modal dialog.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Only a QDialog is counted and rejected; other modal widgets are left alone.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_seen;
                dialog->reject();
            }
        });
        m_timer.start();
    }
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    int m_seen = 0;
};

// The program with a spectrum window whose dark, reference and sample dark are stored, and an
// outside client's session on it.
class ClientFilesTest : public AutomationWindowTest
{
protected:
    // The base constructor turned scan-count views on; they are turned off here before
    // InitInstance opens the first spectrum window, so that window gets the program's own spectrum
    // view.
    void SetUp() override
    {
        CHarluneApp::useScanCountViews(false);
        ASSERT_TRUE(app.InitInstance({}));
        files = handleOf("Harlune.SpecSpectrumFiles");
        saving = handleOf("Harlune.SpecFileSavingSettings");
        const QJsonValue store = handleOf("Harlune.SpecStoreSpectra");
        // The first spectrum window gets a stored dark, reference and sample dark, which the Save
        // members of the tests need.
        for (const char* kind : {"Dark", "Reference", "SampleDark"})
            ASSERT_TRUE(invoke(store, kind, {})["ok"].toBool()) << kind;
        // The overwrite warning is on by default in these tests; tests that want no question turn
        // it off.
        ASSERT_TRUE(setOverwriteWarning(true));
        const char* base = std::getenv("HARLUNE_TEST_DIR");
        folder = std::filesystem::absolute(std::filesystem::path(base != nullptr ? base : ".") /
                                           "client-files");
    }

    // Sends fields as one compact JSON line with id 1 through the session and returns the parsed
    // reply object.
    QJsonObject ask(QJsonObject fields)
    {
        fields["id"] = 1;
        const std::string reply =
            session.handleLine(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }
    QJsonValue handleOf(const char* progId)
    {
        const QJsonObject made = ask({{"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(made["ok"].toBool()) << progId;
        return made["handle"];
    }
    // A plain method call; the setters below add "call": "put" to write a property instead.
    QJsonObject invoke(const QJsonValue& handle, const char* member, const QJsonArray& args)
    {
        return ask({{"request", "invoke"}, {"handle", handle}, {"member", member}, {"args", args}});
    }
    // Writes AlwaysWarnForOverwrite on the saving-settings object; returns whether the reply was
    // ok.
    bool setOverwriteWarning(bool on)
    {
        return ask({{"request", "invoke"},
                    {"handle", saving},
                    {"member", "AlwaysWarnForOverwrite"},
                    {"call", "put"},
                    {"args", QJsonArray{on}}})["ok"]
            .toBool();
    }
    // Writes DefaultFileFormat on the files object, which decides the format of the Save members
    // that follow.
    bool setFormat(int format)
    {
        return ask({{"request", "invoke"},
                    {"handle", files},
                    {"member", "DefaultFileFormat"},
                    {"call", "put"},
                    {"args", QJsonArray{format}}})["ok"]
            .toBool();
    }

    // Built with the base class's driver, which exists already since base members are constructed
    // first; InitInstance runs later in SetUp.
    CHarluneApp app{driver};
    // The client's session on the process-wide registry, with no event generator and a discarded
    // error log.
    app::automation::AutomationSession session{ClassRegistry::instance(), [] { return nullptr; },
                                               [](const std::string&) {}};
    QJsonValue files;
    QJsonValue saving;
    std::filesystem::path folder;
};

// A save of a spectrum file by the window's Save members, the script's arrays or the evenly
// spaced SPC writer.
struct ClientSave
{
    const char* member;
    // DefaultFileFormat while it runs: 1 text with header, 2 SPC.
    int format;
    // The name given, and the name written for it.
    const char* given;
    const char* written;
};

// The first line of a file; empty when it cannot be read.
std::string firstLine(const std::filesystem::path& file)
{
    // An unreadable file leaves line empty, so the result is "".
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A save that failed left the file that stood in its way ("earlier") as it was; the file is
// then cleared away, read-only or not, for the next case.
void expectEarlierKeptThenRemove(const std::filesystem::path& file)
{
    EXPECT_EQ(firstLine(file), "earlier");
    // Gives the owner all rights, replacing the mode, before the file is removed.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    std::filesystem::remove(file);
}

// Builds a save's arguments around the file name; all other members take channel 0 then the name.
QJsonArray clientSaveArgs(const ClientSave& save, const std::string& file)
{
    const QString name = QString::fromStdString(file);
    const std::string member = save.member;
    if (member == "SaveDataFile") {
        QJsonArray values;
        // 4096 x values from 400.0 in steps of 0.1 (400.0, 400.1, ... 809.5), sent as both x and
        // y.
        for (int i = 0; i < 4096; ++i)
            values.append(400.0 + i * 0.1);
        return {name, save.format, values, values};
    }
    if (member == "SaveEvenlySpacedSPCFile")
        return {name, 400.0, 800.0, 3, QJsonArray{1.0, 2.0, 3.0}, 1, 0, "memo"};
    return {0, name};
}

// The "plain" row shows an SPC save adding ".spc" to a name without it; "run.spc" and "data.spc"
// keep their names.
const ClientSave kClientSaves[] = {
    {"SaveDark", 1, "run.dark", "run.dark"},
    {"SaveReference", 1, "run.reference", "run.reference"},
    {"SaveSampleDark", 1, "run.sampledark", "run.sampledark"},
    {"SaveProcessed", 1, "run.scope", "run.scope"},
    {"SaveSample", 1, "run.sample", "run.sample"},
    {"SaveSample", 2, "run.spc", "run.spc"},
    {"SaveSample", 2, "plain", "plain.spc"},
    {"SaveDataFile", 1, "data.txt", "data.txt"},
    {"SaveDataFile", 2, "data.spc", "data.spc"},
    {"SaveEvenlySpacedSPCFile", 1, "even.spc", "even.spc"},
};

// An outside client's data-file saves show nobody a box and ask nothing on the screen: a disk
// that refuses them, a missing folder, a read-only file and an existing file (with the
// overwrite warning on) each answer False with the reason in the reply's error, and nothing is
// written or replaced. SPC files take the name the client gave.
TEST_F(ClientFilesTest, DataFileSavesOfAClientAskNothingAndAnswerWhy)
{
    namespace fs = std::filesystem;
    enum class Place
    {
        ReadOnlyDisk,
        FullDisk,
        MissingFolder,
        ReadOnlyFile,
        ExistingFile,
    };
    struct Fault
    {
        const char* name;
        Place place;
        // The reply's text after the file's name (the box's text the menu shows).
        const char* after;
    };
    const Fault faults[] = {
        {"read-only disk", Place::ReadOnlyDisk, " could not be written.\nThe disk is read-only."},
        {"full disk", Place::FullDisk,
         " could not be written.\nThere is no space left on the disk."},
        {"missing folder", Place::MissingFolder, " could not be written.\nThe folder "},
        {"read-only file", Place::ReadOnlyFile, " could not be written.\nThe file is read-only."},
        {"existing file", Place::ExistingFile, ".\nAre you sure you wish to overwrite this file?"},
    };
    const ModalWatch modals;
    const size_t boxes = ui.messageBoxes().size();
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Only the two disk faults make a FailingDisk; the optional ends with the loop body, so
        // the next fault's folder is rebuilt on a working disk.
        std::optional<FailingDisk> disk;
        if (fault.place == Place::ReadOnlyDisk)
            disk.emplace(folder.string(), EROFS);
        if (fault.place == Place::FullDisk)
            disk.emplace(folder.string(), ENOSPC);
        // A read-only file is refused by the disk, not by the overwrite question.
        ASSERT_TRUE(setOverwriteWarning(fault.place != Place::ReadOnlyFile));
        for (const ClientSave& save : kClientSaves) {
            SCOPED_TRACE(std::string(save.member) + " " + save.given);
            // The missing folder is never created, so every save there has nowhere to go.
            const fs::path where =
                fault.place == Place::MissingFolder ? folder / "missing" : folder;
            const fs::path written = where / save.written;
            // The earlier file stands at the name that would be written, e.g. plain.spc for the
            // given name "plain", and is made 0440 for the read-only case.
            if (fault.place == Place::ReadOnlyFile || fault.place == Place::ExistingFile) {
                std::ofstream(written) << "earlier";
                if (fault.place == Place::ReadOnlyFile)
                    fs::permissions(written, fs::perms::owner_read | fs::perms::group_read);
            }
            // The format is set per save, since the SPC rows need 2 and the others 1.
            ASSERT_TRUE(setFormat(save.format));
            const QJsonObject reply =
                invoke(files, save.member, clientSaveArgs(save, (where / save.given).string()));
            EXPECT_FALSE(reply["ok"].toBool());
            EXPECT_EQ(reply["error"].toString(), "member-failed");
            const std::string text = reply["text"].toString().toStdString();
            // The existing-file case reports the overwrite question; every other case reports the
            // failure of "The file ".
            const std::string before = fault.place == Place::ExistingFile
                                           ? "You are about to overwrite the file "
                                           : "The file ";
            EXPECT_NE(text.find(before + written.string() + fault.after), std::string::npos)
                << text;
            if (fault.place == Place::ReadOnlyFile || fault.place == Place::ExistingFile) {
                expectEarlierKeptThenRemove(written);
            }
            // With the earlier file removed, the folder must be empty: no file was written beside
            // it.
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
    EXPECT_EQ(ui.messageBoxes().size(), boxes);
    EXPECT_EQ(modals.seen(), 0);

    // Where nothing stands in the way, each writes the name it was given.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The folder is empty and the warning is on from the last fault, so no question arises and
    // each save writes its file.
    for (const ClientSave& save : kClientSaves) {
        SCOPED_TRACE(std::string(save.member) + " " + save.given);
        ASSERT_TRUE(setFormat(save.format));
        const QJsonObject reply =
            invoke(files, save.member, clientSaveArgs(save, (folder / save.given).string()));
        EXPECT_TRUE(reply["ok"].toBool()) << reply["text"].toString().toStdString();
        EXPECT_EQ(reply["result"], QJsonValue(true));
        EXPECT_TRUE(fs::exists(folder / save.written));
    }
    // Names that already end in ".spc" get no second extension.
    EXPECT_FALSE(fs::exists(folder / "run.spc.spc"));
    EXPECT_FALSE(fs::exists(folder / "data.spc.spc"));
    EXPECT_EQ(ui.messageBoxes().size(), boxes);
}

// An outside client's opens show nobody a box either: a missing file, a folder, a file without
// header (whose question is declined) and a file of other acquisition parameters (whose
// question is declined) answer False with the reason, and the window keeps what it had.
TEST_F(ClientFilesTest, OpensOfAClientAskNothingAndAnswerWhy)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A table without header, and a sample saved with other acquisition parameters.
    std::ofstream(folder / "table.txt") << "400.0\t1.0\r\n401.0\t2.0\r\n";
    // The sample is written as text with header, so its header can be edited below.
    ASSERT_TRUE(setFormat(1));
    // Writes a sample of channel 0 with the window's current acquisition values.
    ASSERT_EQ(
        invoke(files, "SaveSample", {0, (folder / "other.sample").string().c_str()})["result"],
        QJsonValue(true));
    {
        std::ifstream in(folder / "other.sample", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the key is replaced, so "7" lands just after it, ahead of the value already there:
        // a stored "1" becomes "71". Either way the file's averages no longer match the window's.
        const size_t at = text.find("Spectra Averaged: ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string("Spectra Averaged: ").size(), "Spectra Averaged: 7");
        std::ofstream(folder / "other.sample", std::ios::binary) << text;
    }
    struct Case
    {
        const char* member;
        bool channel;
        const char* file;
        // A part of the reply's text.
        const char* reason;
    };
    // Each case names the member, whether it takes a channel first, the file, and a part of the
    // reply's text. The empty file name makes the path the folder itself.
    const Case cases[] = {
        {"OpenDark", true, "missing.dark", "could not be opened.\nNo such file or directory."},
        {"OpenSample", true, "", "could not be opened.\nIt is a folder, not a file."},
        {"OpenReference", true, "table.txt", "which has no header."},
        {"OpenSample", true, "other.sample", "Spectral Averaging Mismatch:  File 7"},
        {"OpenDisplaySettings", false, "missing.display", "No such file or directory."},
        {"OpenTimeAcqParameters", false, "missing.TimeParameters", "No such file or directory."},
        {"OpenSpectrometerConfig", false, "missing.spec", "No such file or directory."},
        {"OpenExperiment", false, "missing.experiment", "No such file or directory."},
    };
    const ModalWatch modals;
    const size_t boxes = ui.messageBoxes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.file);
        // folder / "" ends in a separator and names the folder, which is how the "It is a folder"
        // case arises.
        const QString path = QString::fromStdString((folder / c.file).string());
        const QJsonArray args = c.channel ? QJsonArray{0, path} : QJsonArray{path};
        QJsonArray withFlag = args;
        const std::string member = c.member;
        // Members without a channel, OpenExperiment excepted, take a trailing false after the
        // name.
        if (member != "OpenExperiment" && !c.channel)
            withFlag.append(false);
        const QJsonObject reply = invoke(files, c.member, withFlag);
        EXPECT_FALSE(reply["ok"].toBool());
        EXPECT_EQ(reply["error"].toString(), "member-failed");
        EXPECT_NE(reply["text"].toString().toStdString().find(c.reason), std::string::npos)
            << reply["text"].toString().toStdString();
    }
    EXPECT_EQ(ui.messageBoxes().size(), boxes);
    EXPECT_EQ(modals.seen(), 0);
}

// The grid's opens and the charts' pictures tell an outside client why they failed too.
TEST_F(ClientFilesTest, GridOpensAndPicturesOfAClientSayWhy)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A grid and a graph window so the grid and graph objects have windows to act on.
    app.NewGridWindow(2, 2, 1, "Numbers");
    app.NewGraphWindow(2, 10, "Plot");
    const QJsonValue grid = handleOf("Harlune.GridFile");
    const QJsonValue chart = handleOf("Harlune.SpecGraphSettings");
    const QJsonValue graph = handleOf("Harlune.GraphGeneral");
    ASSERT_EQ(invoke(grid, "SetGridByName", {"Numbers"})["result"], QJsonValue(true));
    ASSERT_EQ(invoke(graph, "SetGraphByName", {"Plot"})["result"], QJsonValue(true));
    // missing.csv is never created, so every open of it fails.
    const QString missing = QString::fromStdString((folder / "missing.csv").string());
    // The folder "none" is never created, so the bitmap saves fail with " does not exist."
    const QString picture = QString::fromStdString((folder / "none" / "chart.bmp").string());
    struct Case
    {
        const char* member;
        QJsonValue handle;
        QJsonArray args;
        const char* reason;
    };
    // Only the error and a part of the text are checked here, not the reply's ok.
    const Case cases[] = {
        {"OpenSheet", grid, {1, missing}, "could not be opened.\nNo such file or directory."},
        {"OpenSheetIntoNew", grid, {missing, "New"}, "No such file or directory."},
        {"OpenAllSheets", grid, {missing}, "could not be opened.\nNo such file or directory."},
        {"OpenAllSheetsIntoNew", grid, {missing}, "No such file or directory."},
        {"OpenSpectrumIntoNew", grid, {missing, "New"}, "No such file or directory."},
        {"SaveAsBitmap", chart, {picture}, " does not exist."},
        {"SaveAsBitmap", graph, {picture}, " does not exist."},
    };
    const size_t boxes = ui.messageBoxes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const QJsonObject reply = invoke(c.handle, c.member, c.args);
        EXPECT_EQ(reply["error"].toString(), "member-failed");
        EXPECT_NE(reply["text"].toString().toStdString().find(c.reason), std::string::npos)
            << reply["text"].toString().toStdString();
    }
    EXPECT_EQ(ui.messageBoxes().size(), boxes);
}

// A client's save of a spectrum the window has not stored writes nothing and says so: False
// with the reason, whether the folder could take the file or not, and a read-only file stays.
TEST_F(ClientFilesTest, SavesOfNothingStoredAnswerFalseWithTheReason)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The warning is off, so the read-only cases are not stopped by an overwrite question.
    ASSERT_TRUE(setOverwriteWarning(false));
    ASSERT_TRUE(setFormat(1));
    // A new spectrum window with nothing stored in it; the files object is pointed at it by name.
    app.NewSpectrumWindow("Empty");
    ASSERT_EQ(invoke(files, "SetWindowByWindowName", {"Empty"})["result"], QJsonValue(true));
    struct Kind
    {
        const char* member;
        const char* words;
    };
    const Kind kinds[] = {
        {"SaveDark", "dark"},
        {"SaveReference", "reference"},
        {"SaveSampleDark", "sample dark"},
    };
    enum class Place
    {
        Writable,
        MissingFolder,
        ReadOnlyFile,
    };
    for (const Kind& kind : kinds) {
        // Channel 0 is reported as "Master", 99 as "any channel" and any other as "Slave N", e.g.
        // 3 gives "Slave 3".
        for (const int channel : {0, 3, 99}) {
            for (const Place place : {Place::Writable, Place::MissingFolder, Place::ReadOnlyFile}) {
                SCOPED_TRACE(std::string(kind.member) + " " + std::to_string(channel) + " " +
                             std::to_string(static_cast<int>(place)));
                // The same x.dark is used by every kind; the missing-folder case puts it under
                // "no", which is never made.
                const fs::path file =
                    place == Place::MissingFolder ? folder / "no" / "x.dark" : folder / "x.dark";
                // A read-only file (mode 0400) stands in the way; it must survive untouched.
                if (place == Place::ReadOnlyFile) {
                    std::ofstream(file) << "earlier";
                    fs::permissions(file, fs::perms::owner_read);
                }
                const QJsonObject reply =
                    invoke(files, kind.member, {channel, QString::fromStdString(file.string())});
                EXPECT_FALSE(reply["ok"].toBool());
                EXPECT_EQ(reply["error"].toString(), "member-failed");
                const std::string where = channel == 99  ? "any channel"
                                          : channel == 0 ? "Master"
                                                         : "Slave 3";
                // The whole text is fixed, e.g. "SaveDark failed: Nothing was written: no dark
                // spectrum is stored for Master." It is the same for all three places.
                EXPECT_EQ(reply["text"].toString().toStdString(),
                          std::string(kind.member) + " failed: Nothing was written: no " +
                              kind.words + " spectrum is stored for " + where + ".");
                if (place == Place::ReadOnlyFile) {
                    expectEarlierKeptThenRemove(file);
                }
                EXPECT_TRUE(fs::is_empty(folder));
            }
        }
    }
    // Once stored, the same call writes the file.
    const QJsonValue store = handleOf("Harlune.SpecStoreSpectra");
    // The store object gets its own SetWindowByWindowName before it stores the sample dark on
    // "Empty".
    ASSERT_EQ(invoke(store, "SetWindowByWindowName", {"Empty"})["result"], QJsonValue(true));
    ASSERT_TRUE(invoke(store, "SampleDark", {})["ok"].toBool());
    const fs::path file = folder / "x.sampledark";
    // With a sample dark stored on "Empty", the same save answers True and writes the file.
    EXPECT_EQ(invoke(files, "SaveSampleDark", {0, QString::fromStdString(file.string())})["result"],
              QJsonValue(true));
    EXPECT_TRUE(fs::exists(file));
}

// The menu bar's action for a command, searched through the pop-ups (each one told it is about
// to show, which refreshes its items).
QAction* menuItem(const QList<QAction*>& actions, unsigned id)
{
    // Searches depth first and returns the first non-separator action whose data equals id; an
    // action with a pop-up is searched into, never matched itself. nullptr when no action has the
    // id.
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            // Emitting aboutToShow before reading the pop-up lets it refresh its items, so the
            // search sees what the user would see.
            emit sub->aboutToShow();
            if (QAction* found = menuItem(sub->actions(), id))
                return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

// Every road that writes a file whole, from a menu, a tool bar or a client, keeps the writer's
// rules: a read-only file is kept and the save refused with that reason, a symbolic link is
// written through to its file and stays a link, the file's mode stays, a missing folder is
// refused with that reason, and no temporary file is left beside the target.
TEST_F(ClientFilesTest, EveryWholeFileSaveKeepsTheWritersRules)
{
    namespace fs = std::filesystem;
    // No overwrite question and text format, so each road writes straight to its target.
    ASSERT_TRUE(setOverwriteWarning(false));
    ASSERT_TRUE(setFormat(1));
    MainFrameWidget& main = *app.mainFrameWidget();
    app.NewGridWindow(2, 2, 1, "Numbers");
    app.NewGraphWindow(2, 10, "Plot");
    const QJsonValue grid = handleOf("Harlune.GridFile");
    const QJsonValue graph = handleOf("Harlune.GraphGeneral");
    const QJsonValue chart = handleOf("Harlune.SpecGraphSettings");
    const QJsonValue spectrometer = handleOf("Harlune.SpecSpectrometer");
    ASSERT_EQ(invoke(grid, "SetGridByName", {"Numbers"})["result"], QJsonValue(true));
    ASSERT_EQ(invoke(graph, "SetGraphByName", {"Plot"})["result"], QJsonValue(true));
    // Questions after a save (make it the default?) are answered No; error boxes are read.
    ui.setMessageBoxHandler([](const auto&) { return platform::qt::kIdNo; });
    // Activates every frame whose title starts with title; when several match, the last one in
    // childWindows order is active.
    const auto activate = [&](const char* title) {
        for (fw::ChildFrame* frame : frames(main))
            if (frame->windowTitle().startsWith(QString::fromUtf8(title)))
                frame->MDIActivate();
    };
    // A menu item of the active window, chosen with the file dialog answered by the file: the
    // texts of the boxes it showed.
    const auto fromMenu = [&](const char* window, unsigned id) {
        // window and id are copied into the inner lambda because fromMenu's parameters end when it
        // returns; only the test's locals are taken by reference.
        return [&, window, id](const std::string& file) {
            activate(window);
            QAction* item = menuItem(main.menuBar()->actions(), id);
            EXPECT_NE(item, nullptr) << window << " " << id;
            if (item == nullptr)
                return std::string();
            // Boxes shown before the trigger are skipped; only the new ones' texts are returned,
            // each followed by a newline.
            const size_t boxes = ui.messageBoxes().size();
            ui.answerFileDialog(std::vector<std::string>{file});
            item->trigger();
            std::string shown;
            for (size_t i = boxes; i < ui.messageBoxes().size(); ++i)
                shown += ui.messageBoxes()[i].text + "\n";
            return shown;
        };
    };
    // A client's call with the file among its arguments: the reply's text.
    const auto fromClient = [&](const QJsonValue& handle, const char* member, QJsonArray before,
                                QJsonArray after) {
        // handle, member and the argument arrays are copied for the same reason: the outer call's
        // parameters do not outlive it.
        return [&, handle, member, before, after](const std::string& file) {
            QJsonArray args = before;
            args.append(QString::fromStdString(file));
            for (const QJsonValue& value : after)
                args.append(value);
            const QJsonObject reply = invoke(handle, member, args);
            // An ok reply gives "", so a road that wrote returns nothing to search for a reason.
            return reply["ok"].toBool() ? std::string() : reply["text"].toString().toStdString();
        };
    };
    const auto fromClientSave = [&](ClientSave save) {
        return [&, save](const std::string& file) {
            const QJsonObject reply = invoke(files, save.member, clientSaveArgs(save, file));
            return reply["ok"].toBool() ? std::string() : reply["text"].toString().toStdString();
        };
    };
    // The script editor's Save button on a script never saved: the file dialog answers. The
    // status line says what the save did.
    const auto fromScriptEditor = [&](const std::string& file) {
        // A new engine and editor per call, so no earlier save has given the script a file name
        // and the Save button asks through the file dialog.
        auto engine = platform::automation::RefPtr<platform::basic::BasicEngine>::adopt(
            new platform::basic::BasicEngine);
        platform::basic::ide::BasicEditorWindow editor(*engine);
        // The program's settings: the tool bar's commands on.
        std::vector<Variant> on = {Variant(true)};
        // The put must answer S_OK, or the editor's Save may not be reachable.
        EXPECT_EQ(engine->Invoke(9, DISPATCH_PROPERTYPUT, on, nullptr, nullptr), S_OK);
        editor.editor()->setPlainText("Sub Main\nEnd Sub\n");
        ui.answerFileDialog(std::vector<std::string>{file});
        // Triggers every tool bar action whose text is exactly "Save".
        for (QAction* action : editor.toolBar()->actions())
            if (action->text() == "Save")
                action->trigger();
        return editor.statusBar()->currentMessage().toStdString();
    };
    struct Road
    {
        const char* name;
        std::function<std::string(const std::string&)> save;
    };
    // Each road takes the target's path and returns the boxes' texts, the reply's text or the
    // status line, so one set of checks serves menus, tool bars and clients.
    const Road roads[] = {
        {"menu: graph File > Save", fromMenu("Plot", CHarluneGraphView::ID_GRAPH_FILE_SAVE)},
        {"menu: grid Save Current Sheet",
         fromMenu("Numbers", CHarluneGridView::ID_FILE_SAVE_CURRENT_SHEET)},
        {"menu: spectrum Save Display Settings",
         fromMenu("Spectrum", app::res::ID_SAVE_DISPLAY_SETTINGS)},
        {"tool bar: script editor Save", fromScriptEditor},
        {"client: SpecGraphSettings.SaveAsBitmap", fromClient(chart, "SaveAsBitmap", {}, {})},
        {"client: GraphGeneral.SaveAsBitmap", fromClient(graph, "SaveAsBitmap", {}, {})},
        {"client: GridFile.SaveSheet", fromClient(grid, "SaveSheet", {1}, {})},
        {"client: SaveDisplaySettings", fromClient(files, "SaveDisplaySettings", {}, {false})},
        {"client: SaveTimeAcqParameters", fromClient(files, "SaveTimeAcqParameters", {}, {false})},
        {"client: SaveSpectrometerConfig",
         fromClient(files, "SaveSpectrometerConfig", {}, {false})},
        {"client: SaveConfigurationAs",
         fromClient(spectrometer, "SaveConfigurationAs", {}, {false})},
        {"client: SaveExperiment", fromClient(files, "SaveExperiment", {}, {})},
        {"client: SaveDark", fromClientSave({"SaveDark", 1, "", ""})},
        {"client: SaveSampleDark", fromClientSave({"SaveSampleDark", 1, "", ""})},
        {"client: SaveSample", fromClientSave({"SaveSample", 1, "", ""})},
        {"client: SaveDataFile", fromClientSave({"SaveDataFile", 1, "", ""})},
        {"client: SaveEvenlySpacedSPCFile", fromClientSave({"SaveEvenlySpacedSPCFile", 1, "", ""})},
    };
    enum class Place
    {
        ReadOnlyFile,
        SymbolicLink,
        KeptMode,
        MissingFolder,
    };
    const auto contentOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Follows a link to its file and keeps the permission bits with the special ones (07777); -1
    // when stat fails.
    const auto modeOf = [](const fs::path& path) {
        struct stat info
        {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    };
    // Walks the whole folder, subfolders included, for names with ".harlune-" or ending in ".tmp".
    const auto temporaries = [](const fs::path& root) {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".harlune-") != std::string::npos || name.ends_with(".tmp"))
                left.push_back(name);
        }
        return left;
    };
    for (const Road& road : roads) {
        for (const Place place :
             {Place::ReadOnlyFile, Place::SymbolicLink, Place::KeptMode, Place::MissingFolder}) {
            SCOPED_TRACE(std::string(road.name) + ", case " +
                         std::to_string(static_cast<int>(place)));
            // Each case starts from an empty folder with an empty "real" subfolder for the link's
            // file.
            fs::remove_all(folder);
            fs::create_directories(folder / "real");
            // In the missing-folder case the target lies in "missing", which is never made.
            const fs::path file = place == Place::MissingFolder ? folder / "missing" / "saved.out"
                                                                : folder / "saved.out";
            // For the link case the earlier content lives in real/saved.out and the target is a
            // link to it; otherwise both name the same path.
            const fs::path real =
                place == Place::SymbolicLink ? folder / "real" / "saved.out" : file;
            if (place != Place::MissingFolder) {
                std::ofstream(real) << "earlier";
                // 0440 for the read-only file, 0640 for the kept mode and 0644 for the link's
                // file, so each mode check can tell a kept mode from a fresh default.
                fs::permissions(real, place == Place::ReadOnlyFile ? fs::perms(0440)
                                      : place == Place::KeptMode   ? fs::perms(0640)
                                                                   : fs::perms(0644));
                // The link is relative, so it resolves from the target's folder to real/saved.out.
                if (place == Place::SymbolicLink)
                    fs::create_symlink("real/saved.out", file);
            }
            // What the road said; for the read-only and missing-folder cases it must hold the
            // reason.
            const std::string said = road.save(file.string());
            switch (place) {
            case Place::ReadOnlyFile:
                EXPECT_TRUE(contentOf(file) == "earlier") << "the read-only file was replaced";
                EXPECT_EQ(modeOf(file), 0440);
                EXPECT_NE(said.find("The file is read-only."), std::string::npos) << said;
                break;
            case Place::SymbolicLink:
                EXPECT_TRUE(fs::is_symlink(file));
                // The link still stands and its file now holds the new content with its mode 0644
                // unchanged.
                EXPECT_TRUE(contentOf(real) != "earlier") << "the link's file was not written";
                EXPECT_FALSE(contentOf(real).empty());
                EXPECT_EQ(modeOf(real), 0644);
                break;
            case Place::KeptMode:
                EXPECT_TRUE(contentOf(file) != "earlier") << "the file was not written";
                EXPECT_FALSE(contentOf(file).empty());
                EXPECT_EQ(modeOf(file), 0640);
                break;
            case Place::MissingFolder:
                EXPECT_FALSE(fs::exists(file));
                EXPECT_NE(said.find(" does not exist."), std::string::npos) << said;
                break;
            }
            // Whatever the outcome, no temporary file is left anywhere under the folder.
            EXPECT_EQ(temporaries(folder), std::vector<std::string>{});
            std::error_code ignored;
            // Gives the owner all rights back so the next remove_all can clear the folder; the
            // error is ignored, as in the missing-folder case there is no such file.
            fs::permissions(real, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

// The experiment save, from the menu and from a client, writes its target and the data files
// beside it and nothing else: a file of the user's named like the target with ".writing" added
// (a plain file, a link to a read-only file, a link to a writable file) is neither removed,
// emptied, followed nor written. A save that the target refuses changes nothing on the window,
// its title included.
TEST_F(ClientFilesTest, TheExperimentSaveTouchesNoFileButItsOwn)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(setOverwriteWarning(false));
    MainFrameWidget& main = *app.mainFrameWidget();
    ui.setMessageBoxHandler([](const auto&) { return platform::qt::kIdNo; });
    // The first spectrum child frame in childWindows order, or nullptr if there is none.
    const auto spectrumFrame = [&]() -> fw::ChildFrame* {
        for (fw::ChildFrame* frame : frames(main))
            if (dynamic_cast<CChildFrameSpectrum*>(frame) != nullptr)
                return frame;
        return nullptr;
    };
    ASSERT_NE(spectrumFrame(), nullptr);
    // Each road saves to a file and tells what its boxes or its reply said.
    const auto fromMenu = [&](const std::string& file) {
        // The experiment save is a command of the spectrum window, so that window is made active
        // before the menu is searched.
        spectrumFrame()->MDIActivate();
        QAction* item = menuItem(main.menuBar()->actions(), app::res::ID_SAVE_EXPERIMENT);
        EXPECT_NE(item, nullptr);
        if (item == nullptr)
            return std::string();
        const size_t boxes = ui.messageBoxes().size();
        ui.answerFileDialog(std::vector<std::string>{file});
        item->trigger();
        std::string shown;
        for (size_t i = boxes; i < ui.messageBoxes().size(); ++i)
            shown += ui.messageBoxes()[i].text + "\n";
        return shown;
    };
    const auto fromClient = [&](const std::string& file) {
        const QJsonObject reply = invoke(files, "SaveExperiment", {QString::fromStdString(file)});
        // Returns "" only when the call was ok and answered True; anything else returns the
        // reply's text.
        return reply["ok"].toBool() && reply["result"].toBool()
                   ? std::string()
                   : reply["text"].toString().toStdString();
    };
    const auto contentOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto modeOf = [](const fs::path& path) {
        struct stat info
        {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    };
    struct Road
    {
        const char* name;
        std::function<std::string(const std::string&)> save;
    };
    const Road roads[] = {{"menu: Save > Experiment", fromMenu},
                          {"client: SaveExperiment", fromClient}};
    enum class Writing
    {
        PlainFile,
        LinkToReadOnlyFile,
        LinkToWritableFile,
    };
    for (const Road& road : roads) {
        for (const Writing writing :
             {Writing::PlainFile, Writing::LinkToReadOnlyFile, Writing::LinkToWritableFile}) {
            SCOPED_TRACE(std::string(road.name) + ", case " +
                         std::to_string(static_cast<int>(writing)));
            fs::remove_all(folder);
            fs::create_directories(folder / "real");
            // The target and, beside it, the user's file named like it with ".writing" added.
            const fs::path target = folder / "run.experiment";
            const fs::path user = folder / "run.experiment.writing";
            // For a plain file the user's file itself holds "mine"; for the link cases it is a
            // link to real/mine, which holds it.
            const fs::path real = writing == Writing::PlainFile ? user : folder / "real" / "mine";
            std::ofstream(real) << "mine";
            fs::permissions(real, writing == Writing::LinkToReadOnlyFile ? fs::perms(0440)
                                                                         : fs::perms(0644));
            if (writing != Writing::PlainFile)
                fs::create_symlink("real/mine", user);

            // Every case must save without a word, since the user's file is not in the way of the
            // target.
            const std::string said = road.save(target.string());
            EXPECT_EQ(said, "");
            EXPECT_NE(contentOf(target).find("[Acquisition Parameters]"), std::string::npos);
            // A data file named from the target's stem and the channel comes beside it, as the
            // listing below allows.
            EXPECT_TRUE(fs::exists(folder / "run.Master.Dark"));
            // The user's file is where it was, as it was.
            EXPECT_EQ(fs::is_symlink(user), writing != Writing::PlainFile);
            EXPECT_EQ(contentOf(real), "mine");
            EXPECT_EQ(modeOf(real), writing == Writing::LinkToReadOnlyFile ? 0440 : 0644);
            // rfind with position 0 is a starts-with: the title begins with the target's file
            // name.
            EXPECT_EQ(spectrumFrame()->windowTitle().toStdString().rfind("run.experiment", 0), 0u);
            // Nothing else came beside them.
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                // Only the subfolder, the target, the user's file and the run.Master.* data files
                // may be there.
                EXPECT_TRUE(name == "real" || name == "run.experiment" ||
                            name == "run.experiment.writing" || name.rfind("run.Master.", 0) == 0)
                    << name;
            }
            std::error_code ignored;
            fs::permissions(real, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        // A read-only experiment: refused with why, and the window keeps its title.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A read-only experiment file with earlier content; the save into it must be refused.
        const fs::path locked = folder / "locked.experiment";
        std::ofstream(locked) << "earlier";
        fs::permissions(locked, fs::perms(0440));
        // A title of its own, so it is plain whether a refused save changed it.
        spectrumFrame()->setWindowTitle(QStringLiteral("Before"));
        const std::string said = road.save(locked.string());
        EXPECT_NE(said.find("The file is read-only."), std::string::npos) << said;
        EXPECT_EQ(contentOf(locked), "earlier");
        EXPECT_EQ(spectrumFrame()->windowTitle().toStdString(), "Before") << road.name;
        // Restores write rights so the next road's remove_all can clear the folder.
        fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
    }
}

// The first line of a file's header that starts with key, without the key and the line end.
std::string headerValue(const std::filesystem::path& file, const std::string& key)
{
    // Reads the header line by line and returns what follows key on the first line that starts
    // with it. Example: "Spectra Averaged: 3\r" with key "Spectra Averaged: " gives "3". "(none)"
    // when no header line has the key.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Files written with CR LF endings would otherwise keep the CR in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
        // The ">>>>>Begin" line ends the header, so data lines are never searched.
        if (line.rfind(">>>>>Begin", 0) == 0)
            break;
    }
    return "(none)";
}

// A stored dark, reference or sample dark is saved with the integration time, averages, boxcar
// and electrical-dark correction it was stored at, whatever the window is set to at the save, by
// every road that saves it (the menu, a client's save, the experiment's data files); one read back
// from a file, or from an experiment, keeps that file's values. A sample is saved with the window's
// values.
TEST_F(ClientFilesTest, StoredSpectraAreSavedWithTheAcquisitionTheyWereTakenWith)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(setOverwriteWarning(false));
    ASSERT_TRUE(setFormat(1));
    fs::remove_all(folder);
    fs::create_directories(folder);
    MainFrameWidget& main = *app.mainFrameWidget();
    const QJsonValue acquisition = handleOf("Harlune.SpecAcquisitionParameters");
    const QJsonValue store = handleOf("Harlune.SpecStoreSpectra");
    // Puts the four acquisition values on the window. Its ASSERT returns only from the lambda, so
    // each use is wrapped in ASSERT_NO_FATAL_FAILURE to stop the test.
    const auto set = [&](int integration, int averages, int boxcar, bool correctDark) {
        for (const auto& [member, value] :
             {std::pair{"IntegrationTime", QJsonValue(integration)},
              std::pair{"Averages", QJsonValue(averages)}, std::pair{"Boxcar", QJsonValue(boxcar)},
              std::pair{"CorrectForElectricalDark", QJsonValue(correctDark)}})
            ASSERT_TRUE(ask({{"request", "invoke"},
                             {"handle", acquisition},
                             {"member", member},
                             {"call", "put"},
                             {"args", QJsonArray{value}}})["ok"]
                            .toBool())
                << member;
    };
    // Joins the four header values, e.g. "100 3 2 Enabled" for 100 ms, 3 averages, boxcar 2 and
    // the correction on.
    const auto taken = [](const fs::path& file) {
        return headerValue(file, "Integration Time (msec): ") + " " +
               headerValue(file, "Spectra Averaged: ") + " " +
               headerValue(file, "Boxcar Smoothing: ") + " " +
               headerValue(file, "Correct for Electrical Dark: ");
    };
    // The three spectra are stored at 100, 3, 2 with the correction on; the window is then set to
    // 20, 1, 0 and off.
    ASSERT_NO_FATAL_FAILURE(set(100, 3, 2, true));
    for (const char* kind : {"Dark", "Reference", "SampleDark"})
        ASSERT_TRUE(invoke(store, kind, {})["ok"].toBool()) << kind;
    ASSERT_NO_FATAL_FAILURE(set(20, 1, 0, false));

    for (const char* member : {"SaveDark", "SaveReference", "SaveSampleDark", "SaveSample"}) {
        SCOPED_TRACE(member);
        const fs::path file = folder / (std::string(member) + ".txt");
        ASSERT_EQ(invoke(files, member, {0, QString::fromStdString(file.string())})["result"],
                  QJsonValue(true));
        // Stored spectra keep the values they were taken at; the sample takes the window's, "20 1
        // 0 Disabled".
        EXPECT_EQ(taken(file),
                  std::string(member) == "SaveSample" ? "20 1 0 Disabled" : "100 3 2 Enabled");
    }
    // File > Save > Dark, the file dialog answered with a name.
    QAction* saveDark = menuItem(main.menuBar()->actions(), app::res::ID_SAVE_DARK);
    ASSERT_NE(saveDark, nullptr);
    ui.answerFileDialog(std::vector<std::string>{(folder / "menu.dark").string()});
    saveDark->trigger();
    // The menu save of a dark named menu.dark writes menu.Master.Dark, and the header still holds
    // the stored values.
    EXPECT_EQ(taken(folder / "menu.Master.Dark"), "100 3 2 Enabled");
    // The experiment's data files.
    ASSERT_EQ(invoke(files, "SaveExperiment",
                     {QString::fromStdString((folder / "exp.experiment").string())})["result"],
              QJsonValue(true));
    // The experiment's data files for the three stored spectra carry the values they were stored
    // at too.
    EXPECT_EQ(taken(folder / "exp.Master.Dark"), "100 3 2 Enabled");
    EXPECT_EQ(taken(folder / "exp.Master.Reference"), "100 3 2 Enabled");
    EXPECT_EQ(taken(folder / "exp.Master.SampleDark"), "100 3 2 Enabled");

    // A dark stored anew at 50 ms, then one opened from a file of 100 ms: the file's values.
    ASSERT_NO_FATAL_FAILURE(set(50, 2, 1, true));
    // A dark stored anew at 50, 2, 1 replaces the earlier one, so its save reads "50 2 1 Enabled".
    ASSERT_TRUE(invoke(store, "Dark", {})["ok"].toBool());
    ASSERT_NO_FATAL_FAILURE(set(20, 1, 0, false));
    // Opening a file is not checked against the window's acquisition values, which now differ from
    // the file's.
    ASSERT_TRUE(ask({{"request", "invoke"},
                     {"handle", files},
                     {"member", "CheckOpenFileParameters"},
                     {"call", "put"},
                     {"args", QJsonArray{false}}})["ok"]
                    .toBool());
    const fs::path again = folder / "again.dark";
    ASSERT_EQ(invoke(files, "SaveDark", {0, QString::fromStdString(again.string())})["result"],
              QJsonValue(true));
    EXPECT_EQ(taken(again), "50 2 1 Enabled");
    // SaveDark.txt holds a dark of 100, 3, 2, which replaces the 50 ms one.
    ASSERT_EQ(invoke(files, "OpenDark",
                     {0, QString::fromStdString((folder / "SaveDark.txt").string())})["result"],
              QJsonValue(true));
    ASSERT_EQ(invoke(files, "SaveDark", {0, QString::fromStdString(again.string())})["result"],
              QJsonValue(true));
    // The dark read from the file keeps the file's values, not the window's or the replaced
    // dark's.
    EXPECT_EQ(taken(again), "100 3 2 Enabled");

    // An experiment read back: its stored spectra keep the values of its data files.
    ASSERT_NO_FATAL_FAILURE(set(70, 4, 3, false));
    // A reference stored at 70, 4, 3 without the correction, which reading the experiment back
    // replaces.
    ASSERT_TRUE(invoke(store, "Reference", {})["ok"].toBool());
    ASSERT_EQ(invoke(files, "OpenExperiment",
                     {QString::fromStdString((folder / "exp.experiment").string())})["result"],
              QJsonValue(true));
    ASSERT_NO_FATAL_FAILURE(set(20, 1, 0, false));
    ASSERT_EQ(invoke(files, "SaveReference", {0, QString::fromStdString(again.string())})["result"],
              QJsonValue(true));
    // The reference from the experiment keeps the values of the experiment's data file, "100 3 2
    // Enabled".
    EXPECT_EQ(taken(again), "100 3 2 Enabled");
}

// A client's write of a settings value that the INI file refuses (read-only, or in a folder
// that is not there) fails with the reason; the file stays as it was.
TEST_F(ClientFilesTest, SettingsWritesTheFileRefusesSayWhy)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // An INI file readable only by its owner, which the writes below must leave as it was.
    const fs::path locked = folder / "locked.ini";
    std::ofstream(locked) << "[Run]\nCount=1\n";
    fs::permissions(locked, fs::perms::owner_read);
    const QJsonValue ini = handleOf("Harlune.GenINIFile");
    // With UseRegistry off, the INI object reads and writes the file named by INIFileName.
    ASSERT_TRUE(ask({{"request", "invoke"},
                     {"handle", ini},
                     {"member", "UseRegistry"},
                     {"call", "put"},
                     {"args", QJsonArray{false}}})["ok"]
                    .toBool());
    // Points the INI object at file; the put itself succeeds even when the file cannot be written.
    const auto useFile = [&](const fs::path& file) {
        return ask({{"request", "invoke"},
                    {"handle", ini},
                    {"member", "INIFileName"},
                    {"call", "put"},
                    {"args", QJsonArray{QString::fromStdString(file.string())}}})["ok"]
            .toBool();
    };
    struct Case
    {
        fs::path file;
        const char* reason;
    };
    // A read-only file and a file in the folder "none", which is never created.
    const Case cases[] = {
        {locked, "The file is read-only."},
        {folder / "none" / "new.ini", " does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        ASSERT_TRUE(useFile(c.file));
        for (const char* member : {"WriteString", "WriteLong"}) {
            // WriteLong gets the number 2 and WriteString the text "2"; both must fail with the
            // same text.
            const QJsonObject reply =
                invoke(ini, member,
                       {"Run", "Count",
                        std::string(member) == "WriteLong" ? QJsonValue(2) : QJsonValue("2")});
            EXPECT_EQ(reply["error"].toString(), "member-failed") << member;
            const std::string text = reply["text"].toString().toStdString();
            // The text names the entry, the section and the file, then a newline, then the reason.
            EXPECT_NE(text.find("The entry Count of section Run was not written to " +
                                c.file.string() + ".\n"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
    std::ifstream in(locked);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The read-only file still holds exactly what it was given.
    EXPECT_EQ(content, "[Run]\nCount=1\n");
    // A failed write did not create the missing folder.
    EXPECT_FALSE(fs::exists(folder / "none"));

    // A file that takes the value: the write answers plainly.
    ASSERT_TRUE(useFile(folder / "open.ini"));
    // A file that can be written: the write is ok and GetString reads back "3", with "" as its
    // default.
    EXPECT_TRUE(invoke(ini, "WriteString", {"Run", "Count", "3"})["ok"].toBool());
    EXPECT_EQ(invoke(ini, "GetString", {"Run", "Count", ""})["result"], QJsonValue("3"));
}

// A client's save refused before any file is touched (no name, a name too long for the
// program's fields, a sheet the grid does not have, a graph window's settings file or print,
// which it does not have) answers False with that reason.
TEST_F(ClientFilesTest, SavesRefusedBeforeWritingSayWhy)
{
    app.NewGridWindow(2, 2, 1, "Numbers");
    app.NewGraphWindow(2, 10, "Plot");
    const QJsonValue grid = handleOf("Harlune.GridFile");
    const QJsonValue graph = handleOf("Harlune.GraphGeneral");
    const QJsonValue chart = handleOf("Harlune.SpecGraphSettings");
    const QJsonValue spectrometer = handleOf("Harlune.SpecSpectrometer");
    const QJsonValue graphSettings = handleOf("Harlune.GraphSettings");
    const QJsonValue gridGeneral = handleOf("Harlune.GridGeneral");
    const QJsonValue gridData = handleOf("Harlune.GridData");
    const QJsonValue gridClipboard = handleOf("Harlune.GridClipboard");
    const QJsonValue gridFormat = handleOf("Harlune.GridFormat");
    // Each grid object is pointed at "Numbers" on its own, as each one acts on the grid it was set
    // to.
    for (const QJsonValue& handle : {grid, gridGeneral, gridData, gridClipboard, gridFormat})
        ASSERT_EQ(invoke(handle, "SetGridByName", {"Numbers"})["result"], QJsonValue(true));
    const QJsonValue graphData = handleOf("Harlune.GraphData");
    ASSERT_EQ(invoke(graphData, "SetGraphByName", {"Plot"})["result"], QJsonValue(true));
    const QJsonValue menus = handleOf("Harlune.GenMenu");
    const QJsonValue math = handleOf("Harlune.GenSpectralMath");
    const QJsonValue spectra = handleOf("Harlune.SpecSpectralData");
    const QJsonValue overlay = handleOf("Harlune.SpecOverlay");
    const QJsonValue analog = handleOf("Harlune.SpecAnalogOutput");
    const QJsonValue notes = handleOf("Harlune.SpecAnnotation");
    // A file that is no spectrum.
    std::filesystem::create_directories(folder);
    // A text file without the spectrum data line, which OpenSpectrumIntoNew must refuse.
    const std::string shopping = (folder / "shopping.txt").string();
    std::ofstream(shopping) << "my shopping list\n";
    // The full reason expected for that file, built with its path.
    const std::string notSpectrum =
        "Nothing was done: the file " + shopping +
        " is not a spectrum data file with a header: it has no line \">>>>>Begin Spectral "
        "Data<<<<<\".";
    ASSERT_EQ(invoke(graph, "SetGraphByName", {"Plot"})["result"], QJsonValue(true));
    ASSERT_EQ(invoke(graphSettings, "SetGraphByName", {"Plot"})["result"], QJsonValue(true));
    // 300 characters, longer than the 259 bytes the reasons give as the limit.
    const QString tooLong = QString(300, QLatin1Char('n'));
    struct Case
    {
        const char* member;
        QJsonValue handle;
        QJsonArray args;
        const char* reason;
    };
    // Each case's reason is the reply's whole text after "<member> failed: ". Example for
    // GetXData: points 0 to 9, but 2 points from 9 would need point 10. notSpectrum lives to the
    // end of the test, so its c_str stays valid here.
    const Case cases[] = {
        {"SaveSample", files, {0, ""}, "No file name was given."},
        {"SaveSampleDark", files, {0, tooLong}, "The file name is longer than 259 bytes."},
        {"SaveExperiment", files, {""}, "No file name was given."},
        {"SaveDisplaySettings", files, {tooLong, false}, "The file name is longer than 259 bytes."},
        {"SaveConfigurationAs", spectrometer, {"", false}, "No file name was given."},
        {"SaveAsBitmap", chart, {tooLong}, "The file name is longer than 259 bytes."},
        {"SaveAsBitmap", graph, {""}, "No file name was given."},
        {"SaveSheet", grid, {1, tooLong}, "The file name is longer than 259 bytes."},
        {"SaveSheet", grid, {2, "sheet.csv"}, "Nothing was written: the grid has no sheet 2."},
        {"SaveAllSheets", grid, {""}, "No file name was given."},
        {"SaveGraphSettings",
         graphSettings,
         {"g.ini"},
         "Nothing was written to g.ini: graph windows keep no settings files."},
        {"OpenGraphSettings",
         graphSettings,
         {"g.ini"},
         "Nothing was read from g.ini: graph windows keep no settings files."},
        {"PrintGraph", graph, {}, "Nothing was printed: a graph window prints from its File menu."},
        {"SaveEvenlySpacedSPCFile",
         files,
         {"even.spc", 400.0, 800.0, 0, QJsonArray{1.0}, 1, 0, "memo"},
         "Nothing was written: the number of points must be 1 to 4096, not 0."},
        {"SaveEvenlySpacedSPCFile",
         files,
         {"even.spc", 400.0, 800.0, 3, QJsonArray{1.0, 2.0}, 1, 0, "memo"},
         "Nothing was written: the array y holds fewer than the 3 values of the file."},
        {"SaveEvenlySpacedSPCFile",
         files,
         {"even.spc", 400.0, 800.0, 1, QJsonArray{1.0}, 256, 0, "memo"},
         "Nothing was written: the X and Y unit codes must be 0 to 255."},
        {"SaveDataFile",
         files,
         {"data.txt", 1, QJsonArray{1.0}, QJsonArray{1.0}},
         "Nothing was written: the array x holds fewer than the 2048 values of the file."},
        {"SaveDark",
         files,
         {8, "x.dark"},
         "Nothing was written: there is no channel 8 (0 to 7, or 99 for every channel)."},
        {"OpenReference",
         files,
         {-1, "x.reference"},
         "Nothing was read: there is no channel -1 (0 to 7)."},
        {"CreateGrid",
         gridGeneral,
         {0, 0, 0, "Empty"},
         "No grid window was made: a grid has 0 to 32000 columns, 0 or more rows and 1 to 1024 "
         "sheets, not 0 columns, 0 rows and 0 sheets."},
        {"SaveDataFile",
         files,
         {"data.txt", 9, QJsonArray{1.0}, QJsonArray{1.0}},
         "Nothing was written: the format is 0 (text without header), 1 (text with header) or 2 "
         "(SPC), not 9."},
        // The grid "Numbers": 2 columns, 2 rows, 1 sheet.
        {"DeleteRow", gridGeneral, {9}, "Nothing was done: the sheet's rows are 1 to 2, not 9."},
        {"DeleteColumn",
         gridGeneral,
         {9},
         "Nothing was done: the sheet's columns are 1 to 2, not 9."},
        {"DeleteSheet", gridGeneral, {9}, "Nothing was done: the grid's sheets are 1 to 1, not 9."},
        {"InsertRow", gridGeneral, {9}, "Nothing was done: the sheet's rows are 0 to 2, not 9."},
        {"SetActiveSheet",
         gridGeneral,
         {9},
         "Nothing was done: the grid's sheets are 1 to 1, not 9."},
        {"SetActiveCell",
         gridGeneral,
         {9, 1},
         "Nothing was done: the sheet's columns are 1 to 2, not 9."},
        {"RenameColumn",
         gridGeneral,
         {9, "x"},
         "Nothing was done: the sheet's columns are 0 to 2, not 9."},
        {"RenameSheet",
         gridGeneral,
         {9, "x"},
         "Nothing was done: the grid's sheets are 1 to 1, not 9."},
        {"PutArrayInColumn",
         gridData,
         {1, 1, QJsonArray{1.0}, 3},
         "Nothing was done: the array holds fewer than 3 values."},
        {"PutArrayInColumn",
         gridData,
         {999, 1, QJsonArray{1.0}, 1},
         "Nothing was done: the sheet's columns are 1 to 2, not 999."},
        {"GetArrayFromRow",
         gridData,
         {999, 1, QJsonArray{0.0}, 1},
         "Nothing was done: the sheet's rows are 1 to 2, not 999."},
        {"CopyCell",
         gridClipboard,
         {9, 1, false},
         "Nothing was done: the sheet's columns are 1 to 2, not 9."},
        {"Paste", gridClipboard, {1, 9}, "Nothing was done: the sheet's rows are 1 to 2, not 9."},
        {"CopySheet",
         gridClipboard,
         {9, false},
         "Nothing was done: the grid's sheets are 1 to 1, not 9."},
        {"SetCellFont",
         gridFormat,
         {9, 1, 0},
         "Nothing was done: the sheet's columns are 1 to 2, not 9."},
        {"SetSheetPrecision",
         gridFormat,
         {99},
         "Nothing was done: a precision is 0 to 30 decimals, not 99."},
        {"OpenSheet", grid, {9, "x.csv"}, "Nothing was done: the grid's sheets are 1 to 1, not 9."},
        {"OpenSpectrumIntoNew",
         grid,
         {QString::fromStdString(shopping), "Spectrum"},
         notSpectrum.c_str()},
        // The graph "Plot": 2 traces of 10 points.
        {"SetYData",
         graphData,
         {9, QJsonArray{1.0}, 1, 0},
         "Nothing was done: the graph's traces are 0 to 1, not 9."},
        {"GetXData",
         graphData,
         {0, QJsonArray{0.0, 0.0}, 2, 9},
         "Nothing was done: the trace's points are 0 to 9, and 2 from 9 are not all among them."},
        {"DeleteMenu", menus, {0, 0, 0}, "Nothing was done: 0 is not a menu."},
        {"Interpolate",
         math,
         {QJsonArray{0.0}, QJsonArray{0.0}, 0, 0, QJsonArray{0.0}, 1, QJsonArray{0.0}},
         "Nothing was done: the point counts are 0 and 1, not both 1 or more."},
        {"GetDarkSpectrum",
         spectra,
         {8, QJsonArray{0.0}},
         "Nothing was done: the channels are 0 to 7, not 8."},
        {"ClearOverlay", overlay, {8}, "Nothing was done: the overlays are 0 to 7, not 8."},
        {"SetRange",
         analog,
         {9, 0.0, 1.0},
         "Nothing was done: the analog outputs are 0 to 7, not 9."},
        {"SetVoltage",
         analog,
         {0, 1.0},
         "Nothing was written: the window's spectrometer has no analog output."},
        {"ModifyAnnotation",
         notes,
         {0, "x", "Arial", 12, 0, 1.0, 1.0},
         "Nothing was done: annotation 0 is not in use."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const QJsonObject reply = invoke(c.handle, c.member, c.args);
        EXPECT_EQ(reply["error"].toString(), "member-failed");
        // The whole text is compared, so each reason must match word for word.
        EXPECT_EQ(reply["text"].toString().toStdString(),
                  std::string(c.member) + " failed: " + c.reason);
    }
    // The refused SaveSheet of sheet 2 used a relative name; no such file appeared in the current
    // directory.
    EXPECT_FALSE(std::filesystem::exists("sheet.csv"));
}

// A script's saves keep the boxes of the menus: the failure's box on the screen and the
// overwrite question, which the user answers.
TEST_F(ClientFilesTest, ScriptSavesStillShowTheirBoxes)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    DispatchPtr object = create("Harlune.SpecSpectrumFiles");
    const size_t boxes = ui.messageBoxes().size();
    {
        // The disk refuses writes only inside this block; the second save below runs on a working
        // disk.
        FailingDisk disk(folder.string(), EROFS);
        EXPECT_FALSE(asBool(call(*object, "SaveSample",
                                 {Variant(int16_t{0}), Variant((folder / "a.sample").string())})));
    }
    // A script's save, made in-process by call rather than through a session, shows one error box
    // with caption "Harlune Error" and the file's full reason.
    ASSERT_EQ(ui.messageBoxes().size(), boxes + 1);
    EXPECT_EQ(ui.messageBoxes().back().caption, "Harlune Error");
    EXPECT_EQ(ui.messageBoxes().back().text, "The file " + (folder / "a.sample").string() +
                                                 " could not be written.\nThe disk is read-only.");

    // An existing b.sample with the overwrite warning on from SetUp, so the save must ask.
    std::ofstream(folder / "b.sample") << "earlier";
    const ModalWatch modals;
    // The user answers No (the watch rejects the question): nothing is replaced, and the
    // script is told nothing was written.
    EXPECT_FALSE(asBool(call(*object, "SaveSample",
                             {Variant(int16_t{0}), Variant((folder / "b.sample").string())})));
    // The question was shown once and rejected by the watch, so the save answered False and the
    // file kept "earlier".
    EXPECT_EQ(modals.seen(), 1);
    EXPECT_EQ(firstLine(folder / "b.sample"), "earlier");
}

} // namespace

namespace {

// A script whose VerifyMenu refuses one action and allows the rest.
class RefusingScript : public ScriptHost
{
public:
    // Stands in for a running script whose VerifyMenu answers 0 for the one refused action id and
    // 1 for any other; stop and error reports do nothing.
    explicit RefusingScript(int32_t refused) : m_refused(refused) {}
    bool definesVerifyMenu() override { return true; }
    // An empty optional is never returned, so every id gets an answer.
    std::optional<int32_t> callVerifyMenu(int32_t id) override { return id == m_refused ? 0 : 1; }
    void reportError(const std::string&) override {}
    bool isRunning() override { return true; }
    void stop() override {}

private:
    int32_t m_refused;
};

// A client's new window answers True only when a window was made: where the running script's
// VerifyMenu refuses it, no window appears and the call fails with why.
TEST_F(ClientFilesTest, NewWindowsOfAClientAnswerTrueOnlyWhenAWindowWasMade)
{
    const QJsonValue windows = handleOf("Harlune.GenWindows");
    const QJsonValue grid = handleOf("Harlune.GridGeneral");
    struct Case
    {
        const char* member;
        QJsonValue handle;
        QJsonArray args;
        int32_t action;
        const char* kind;
    };
    // Each member with the VerifyMenu action id it goes through and the window kind named in the
    // reason.
    const Case cases[] = {
        {"NewSpectrumWindow", windows, {"Made"}, app::res::mvFileNewSpectrumWindow, "spectrum"},
        {"NewGridWindow", windows, {2, 3, 1, "Made"}, app::res::mvFileNewGridWindow, "grid"},
        {"NewGraphWindow", windows, {2, 10, "Made"}, app::res::mvFileNewGraphWindow, "graph"},
        {"CreateGrid", grid, {2, 3, 1, "Made"}, app::res::mvFileNewGridWindow, "grid"},
    };
    // A spectrum window opens on a configuration that was set up, asking nothing.
    std::filesystem::create_directories(folder);
    const std::string spec = (folder / "ready.spec").string();
    // A configuration already set up, made the default spectrometer, so the new spectrum window
    // opens without asking.
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    MainFrameWidget& main = *app.mainFrameWidget();
    // The running host is kept so it can be put back after each call.
    ScriptHost* const running = main.core().scriptHost();
    for (const Case& c : cases) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(c.member) + (refused ? " refused" : " allowed"));
            // Given -1 when nothing is to be refused, so none of the cases' action ids matches it.
            RefusingScript script(refused ? c.action : -1);
            main.core().setScriptHost(&script);
            const size_t before = main.childWindows().size();
            const QJsonObject reply = invoke(c.handle, c.member, c.args);
            // The running host is put back before any check, as script ends with this loop body
            // and must not stay installed.
            main.core().setScriptHost(running);
            if (!refused) {
                EXPECT_EQ(reply["result"], QJsonValue(true))
                    << QJsonDocument(reply).toJson().toStdString();
                // An allowed call answers True and adds exactly one window.
                EXPECT_EQ(main.childWindows().size(), before + 1);
                continue;
            }
            EXPECT_EQ(reply["error"].toString(), "member-failed");
            // A refused call fails with this exact text and no window is added.
            EXPECT_EQ(reply["text"].toString().toStdString(),
                      std::string(c.member) + " failed: No " + c.kind +
                          " window was made: the script's VerifyMenu refused it or the window "
                          "did not open.");
            EXPECT_EQ(main.childWindows().size(), before);
        }
    }
}

} // namespace
