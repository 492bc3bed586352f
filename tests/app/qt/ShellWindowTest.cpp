// The main window's own parts, offscreen: registration at start, the About box, help, the bars
// and the status panes, the scripting commands and the error log as the automation sink.
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/qt/ScanCountView.h"
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/ErrorLog.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/VersionText.h"
#include "app/shell/qt/AboutDlg.h"
#include "app/shell/qt/HtmlHelpLauncher.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HandlerGuard.h"
#include "platform/basic/BasicEngine.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Commands.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MenuRenderer.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/Clock.h"
#include "platform/win/ManualClock.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/automation/RecordingEngine.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/shell/ShellFakes.h"
#include "toolkit/crypt/COXCryptFile.h"
#include "toolkit/crypt/MemoryFile.h"
#include "toolkit/crypt/ScriptKey.h"
#include "toolkit/widgets/COXCoolToolBar.h"
#include "toolkit/widgets/COXMenuOrganizer.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace win = platform::win;
namespace fs = std::filesystem;

namespace {

// Reports whether HKEY_CLASSES_ROOT holds the key `path` and, when `name` is given, a value of
// that name under it. The key is opened read-only and closed again before returning, so repeated
// checks leave no handle open.
bool classesRootHas(const char* path, const char* name = nullptr)
{
    win::HKEY key = 0;
    // Any nonzero status counts as absent, so a missing key and a failed open both give false.
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, path, 0, win::KEY_READ, &key) != 0)
        return false;
    bool found = true;
    // Without a name, only the key's existence matters. With one, a size-only query (no buffer)
    // succeeds exactly when the value exists. An empty name asks for the key's default value, as
    // the CLSID checks below use.
    if (name) {
        PWIN_DWORD type = 0;
        PWIN_DWORD size = 0;
        found = win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == 0;
    }
    // Closed on both paths before the result is returned.
    win::RegCloseKey(key);
    return found;
}

// A recording driver whose module is the real driver library, for its version text.
class VersionedDriver : public RecordingDriver
{
public:
    // The test points `path` at the loaded library's file, and then expects the app's driver
    // version to equal that file's version text.
    std::string moduleFileName() override { return path; }
    std::string path;
};

// A script whose VerifyMenu forbids one action.
class ForbiddingScript : public ScriptHost
{
public:
    explicit ForbiddingScript(int32_t forbidden) : m_forbidden(forbidden) {}
    bool definesVerifyMenu() override { return true; }
    // Answers 0 for the one forbidden id and 1 for every other, which are the two answers the
    // tests treat as forbid and allow.
    std::optional<int32_t> callVerifyMenu(int32_t id) override { return id == m_forbidden ? 0 : 1; }
    // No error reporting, never running and a stop that does nothing: apart from VerifyMenu, the
    // frame sees an idle script.
    void reportError(const std::string&) override {}
    bool isRunning() override { return false; }
    void stop() override {}

private:
    // The single command id that VerifyMenu answers with 0.
    int32_t m_forbidden;
};

// Each test gets fresh Qt hooks, scripted UI services that record message boxes and opened URLs
// and give scripted answers, and a recording driver. Members are built in declaration order, so
// scopedUi is made after the ui it refers to and is gone before it.
class ShellWindowTest : public ::testing::Test
{
protected:
    ShellWindowTest()
    {
        // Spectrum windows get scan-counting views for the whole fixture. Tests that need the real
        // spectrum view switch this off and back on themselves, and the destructor turns it off.
        CHarluneApp::useScanCountViews(true);
        // The tests that load the driver library find it set up before.
        writeInitialisedDriverSetup();
        // The tests share one registry: each starts without registration and bar states.
        win::RegDeleteTree(win::HKEY_CLASSES_ROOT, "Harlune.Document");
        // With the toolbar key gone, every saved bar state is removed, so each test sees the bars
        // as a first start lays them out.
        win::RegDeleteTree(win::HKEY_CURRENT_USER, "Software\\Varnholt Software\\Harlune Toolbars");
    }
    // Restores the default for whatever runs after the fixture.
    ~ShellWindowTest() override { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    // Makes `ui` the services the app uses while the fixture lives, so message boxes and browser
    // opens are recorded instead of shown.
    platform::qt::ScopedUiServices scopedUi{ui};
    // Tests that need no real driver library hand this to the app.
    RecordingDriver driver;
};

// `/REGISTERONLY` makes InitInstance return false: the app registers its server and ends without
// going on to run.
TEST_F(ShellWindowTest, RegisterOnlyRegistersTheServerAndEndsWithoutTouchingPreferences)
{
    {
        // A preference stored before the start, so the test can see whether the app writes its
        // preferences back.
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "AlwaysSaveDark", "1");
    }
    {
        CHarluneApp app(driver);
        // Leaving the scope destroys the app before the registry and the store are checked.
        EXPECT_FALSE(app.InitInstance({"/REGISTERONLY"}));
    }
    // No message box at all: registration finished silently.
    EXPECT_TRUE(ui.messageBoxes().empty());
    // Both the document's ProgID key and the type-library key now exist in the shared registry.
    EXPECT_TRUE(classesRootHas("Harlune.Document"));
    EXPECT_TRUE(classesRootHas("TypeLib"));
    // The preferences were never read, so they are not written back either.
    CINIFileSupport store(nullptr, 1);
    // The `?` default tells a missing value apart from the `1` written above.
    EXPECT_EQ(store.GetStringDefault("Preferences", "AlwaysSaveDark", "?"), "1");
}

TEST_F(ShellWindowTest, StartRegistersTheTypeLibraryAndRefreshesAnEarlierRegistration)
{
    {
        CHarluneApp app(driver);
        // A plain start, with the fixture having deleted Harlune.Document beforehand.
        ASSERT_TRUE(app.InitInstance({}));
    }
    // Never registered: only the type library is.
    EXPECT_TRUE(classesRootHas("TypeLib"));
    EXPECT_FALSE(classesRootHas("Harlune.Document"));

    {
        CHarluneApp app(driver);
        // The switch in lower case has the same effect as in upper case, ending the start with
        // false.
        EXPECT_FALSE(app.InitInstance({"/registeronly"}));
    }
    // Registration set the default value (empty name) of the CLSID key.
    ASSERT_TRUE(classesRootHas("Harlune.Document\\CLSID", ""));
    win::HKEY key = 0;
    // Opens the key with full access so the default value can be deleted by hand, leaving the key
    // itself in place.
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, "Harlune.Document\\CLSID", 0,
                                win::KEY_ALL_ACCESS, &key),
              0);
    // Removes only the default value, so the registration is incomplete rather than absent.
    win::RegDeleteValue(key, "");
    win::RegCloseKey(key);
    // Confirms the removal took before checking whether a plain start restores it.
    ASSERT_FALSE(classesRootHas("Harlune.Document\\CLSID", ""));
    {
        CHarluneApp app(driver);
        // This start finds Harlune.Document present and writes its registration again, unlike the
        // first start, which found nothing and registered nothing.
        ASSERT_TRUE(app.InitInstance({}));
    }
    // The default value is back after the plain start.
    EXPECT_TRUE(classesRootHas("Harlune.Document\\CLSID", ""));
}

// Runs the About command and reads the box that it shows (closing it again).
std::optional<std::pair<QString, QString>> runAbout(MainFrameWidget& frame)
{
    // Set only if the timer finds an About box as the active modal widget.
    std::optional<std::pair<QString, QString>> shown;
    // A zero-delay single shot runs from inside the modal box's own event loop once executeCommand
    // opens the box. It reads both texts and accepts the box, so executeCommand can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            shown.emplace(box->programVersionText(), box->driverVersionText());
            box->accept();
        }
    });
    // Command 57664 is the About command. While its box is modal, this call blocks until the timer
    // accepts it.
    frame.executeCommand(57664);
    // A box that was not shown leaves the single shot to run here.
    QApplication::processEvents();
    // nullopt when no box appeared, for example when a script's VerifyMenu forbade the command.
    return shown;
}

TEST_F(ShellWindowTest, AboutBoxShowsBothVersionsUnlessTheScriptForbidsIt)
{
    // The real driver library, loaded so the driver's module file carries a version resource.
    DriverLibrary library("libVYKDRV32.so");
    ASSERT_TRUE(library.load());
    VersionedDriver versioned;
    versioned.path = library.moduleFileName();
    CHarluneApp app(versioned);
    ASSERT_TRUE(app.InitInstance({}));
    // Reads the expected text straight from the same file, from the version block named by the
    // given key.
    const std::string driverVersion = readFileVersion(versioned.path, "040904e4");
    ASSERT_FALSE(driverVersion.empty());
    EXPECT_EQ(app.GetDriverVersion(), driverVersion);

    auto shown = runAbout(*app.mainFrameWidget());
    ASSERT_TRUE(shown.has_value());
    // The box puts a label before each version. The program version is compared with the app's own
    // text.
    EXPECT_EQ(shown->first.toStdString(), "Program Version: " + app.GetApplicationVersion());
    EXPECT_EQ(shown->second.toStdString(), "Driver Version: " + driverVersion);

    ForbiddingScript script(0x13); // mvHelpAboutHarlune
    // From here on the frame's core asks this script whether a command may run.
    app.mainFrameWidget()->core().setScriptHost(&script);
    // With the command forbidden, no box opens, the timer finds nothing and runAbout returns
    // nullopt.
    EXPECT_FALSE(runAbout(*app.mainFrameWidget()).has_value());
    // Detached before the stack script goes out of scope, which happens before the app it was
    // handed to is destroyed.
    app.mainFrameWidget()->core().setScriptHost(nullptr);
}

TEST_F(ShellWindowTest, DriverVersionIsEmptyWhileNoLibraryIsLoaded)
{
    CHarluneApp app(driver);
    // Without InitInstance no driver library is loaded, and the version is the empty string.
    EXPECT_EQ(app.GetDriverVersion(), "");
}

TEST_F(ShellWindowTest, HelpOpensTheHtmlFolderOrSaysWhereItWasLookedFor)
{
    // The help is looked for next to the help file's name, here in the current work folder.
    const fs::path work = fs::current_path();
    // Given the help file's name with a backslash, the launcher derives helpFolder as
    // work/Harlune.help: a sibling folder named after the file.
    const std::string helpFile = work.string() + "\\Harlune.chm";
    std::vector<QUrl> opened;
    // Records every URL the launcher asks to open and reports success, so no browser is launched.
    auto opener = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // The opener passed last is what the launcher calls in place of the system browser.
    CHtmlHelpLauncher launcher(0, helpFile, std::string(), opener);
    // The folder path uses the platform separator even though the file name was given with a
    // backslash.
    EXPECT_EQ(launcher.helpFolder(), (work / "Harlune.help").string());

    // No help installed: a box says where it was looked for, no browser opens.
    EXPECT_FALSE(launcher.ShowContents());
    // One box, recorded by the scripted UI services, that names the folder it looked in and says
    // "not found".
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find((work / "Harlune.help").string()), std::string::npos);
    EXPECT_NE(ui.messageBoxes()[0].text.find("not found"), std::string::npos);
    EXPECT_TRUE(opened.empty());

    // Installs a minimal help folder that holds only the contents page and the page for topic 7.
    fs::create_directories(work / "Harlune.help");
    std::ofstream(work / "Harlune.help" / "index.html") << "<html></html>";
    std::ofstream(work / "Harlune.help" / "topic-7.html") << "<html></html>";
    struct Case
    {
        const char* name;
        std::function<bool()> show;
        const char* page;
    };
    // With no index page, ShowIndex falls back to index.html. ShowContext(n) opens topic-n.html
    // when it exists, and the contents otherwise, as context 8 shows.
    const Case cases[] = {
        {"contents", [&] { return launcher.ShowContents(); }, "index.html"},
        {"index falls back to the contents", [&] { return launcher.ShowIndex(); }, "index.html"},
        {"context with a page", [&] { return launcher.ShowContext(7); }, "topic-7.html"},
        {"context without one", [&] { return launcher.ShowContext(8); }, "index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must open exactly one URL, and that URL must be a local file inside the help
        // folder.
        opened.clear();
        EXPECT_TRUE(c.show());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].isLocalFile());
        EXPECT_EQ(opened[0].toLocalFile().toStdString(), (work / "Harlune.help" / c.page).string());
    }
    // Still only the one box from the no-help check: none of the four cases complained.
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
    // Removes the folder so later tests start without help installed here.
    fs::remove_all(work / "Harlune.help");
}

TEST_F(ShellWindowTest, HelpCommandsAndAlwaysOnTop)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    frame.show();
    frame.activateWindow();
    // The F1 road sends its key to the focused widget of the active window, so the frame must be
    // shown and active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The application path (the test's work folder) has no pages: the help opens from the
    // pages the build puts beside the program, through the UI services' browser.
    const fs::path pages = fs::path(CHarluneApp::programFolder()) / "Harlune.help";
    // Fails here, naming the path, if the build did not place the pages there.
    ASSERT_TRUE(fs::is_regular_file(pages / "index.html")) << pages;
    struct Road
    {
        const char* name;
        std::function<void()> ask;
        const char* page;
    };
    const Road roads[] = {
        {"F1 on the frame: the page of the active spectrum window",
         [&] {
             // Where the user's key goes: the focus widget of the active window.
             QWidget* target = QApplication::focusWidget();
             // Falls back to the frame itself when no widget holds focus.
             QTest::keyClick(target != nullptr ? target : &frame, Qt::Key_F1);
         },
         "spectrum.html"},
        {"Help > Contents", [&] { frame.executeCommand(33051); }, "index.html"},
        {"Help > Index", [&] { frame.executeCommand(app::res::ID_HELP_SHOW_INDEX); },
         "keywords.html"},
        {"the framework's help", [&] { frame.executeCommand(57670); }, "index.html"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Counts URLs before each road, so each road must add at least one.
        const size_t before = ui.openedUrls().size();
        road.ask();
        // The opening may come after `ask` returns, so the test waits, within runUntil's limit,
        // for a new URL.
        ASSERT_TRUE(runUntil([&] { return ui.openedUrls().size() > before; }));
        // The newest URL must be the road's page inside the program folder's help.
        EXPECT_EQ(fs::path(ui.openedUrls().back().toLocalFile().toStdString()), pages / road.page);
    }
    // No road fell back to a "not found" box.
    EXPECT_TRUE(ui.messageBoxes().empty());

    // Command 33052 starts unticked, with an explicit check value of 0.
    EXPECT_EQ(platform::framework::queryCommandState(frame, 33052).check, std::optional<int>(0));
    // Executing it sets the HelpAlwaysOnTop preference to 1, and the same query then reports it
    // ticked, so the preference and the tick move together.
    EXPECT_TRUE(frame.executeCommand(33052));
    EXPECT_EQ(frame.allPreferences().HelpAlwaysOnTop, 1u);
    EXPECT_EQ(platform::framework::queryCommandState(frame, 33052).check, std::optional<int>(1));
}

TEST_F(ShellWindowTest, StartedForAutomationTheWindowStaysHiddenButASpectrumWindowOpens)
{
    CHarluneApp app(driver);
    // `-Embedding` starts the app for automation, which keeps the main frame hidden.
    ASSERT_TRUE(app.InitInstance({"-Embedding"}));
    EXPECT_FALSE(app.mainFrameWidget()->isVisible());
    // Exactly one document in template 129 is the spectrum window that opens even though the frame
    // stays hidden.
    ASSERT_NE(app.docTemplate(129), nullptr);
    EXPECT_EQ(app.docTemplate(129)->documents().size(), 1u);
}

TEST_F(ShellWindowTest, ToolBarsStatusBarAndTheirToggles)
{
    {
        CHarluneApp app(driver);
        // Started with `/none`, and only the bars are examined, not what else opens.
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        // One pass of pending events, so the toolbars are laid out before their geometry and
        // visibility are read.
        QApplication::processEvents();
        // Bars are found by id: the three named bars and bar 212, whose title is "hidden".
        COXCoolToolBar* general = frame.controlBar(16000);
        COXCoolToolBar* tundra = frame.controlBar(16001);
        COXCoolToolBar* global = frame.controlBar(16002);
        COXCoolToolBar* hidden = frame.controlBar(212);
        ASSERT_TRUE(general && tundra && global && hidden);
        EXPECT_EQ(general->windowTitle(), "General Functions");
        EXPECT_EQ(tundra->windowTitle(), "Tundra Functions");
        EXPECT_EQ(global->windowTitle(), "Global Functions");
        EXPECT_EQ(hidden->windowTitle(), "hidden");
        // On a first start with no saved state, General and the hidden bar are off and the other
        // two are shown.
        EXPECT_FALSE(general->isVisible());
        EXPECT_TRUE(tundra->isVisible());
        EXPECT_TRUE(global->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        // "Global Functions" sits right beside "Tundra Functions" on one row at the top.
        EXPECT_EQ(frame.toolBarArea(global), Qt::TopToolBarArea);
        EXPECT_EQ(frame.toolBarArea(tundra), Qt::TopToolBarArea);
        // Same top edge, and Global starts at or to the right of Tundra's right edge.
        EXPECT_EQ(global->geometry().top(), tundra->geometry().top());
        EXPECT_GE(global->geometry().left(), tundra->geometry().right());

        // The check value of a command's update: 1 ticked, 0 unticked, nullopt when the update set
        // no mark.
        auto check = [&](unsigned id) {
            return platform::framework::queryCommandState(frame, id).check;
        };
        EXPECT_EQ(check(16000), std::optional<int>(0));
        EXPECT_EQ(check(16001), std::optional<int>(1));
        // Each bar id is also a command that toggles its bar, and the tick follows the bar.
        EXPECT_TRUE(frame.executeCommand(16000));
        EXPECT_TRUE(general->isVisible());
        EXPECT_EQ(check(16000), std::optional<int>(1));
        EXPECT_TRUE(frame.executeCommand(16001));
        EXPECT_FALSE(tundra->isVisible());
        // An id without a bar is disabled.
        EXPECT_FALSE(platform::framework::queryCommandState(frame, 16050).enabled);

        // A script that forbids the check-mark update leaves the marks alone.
        ForbiddingScript script(0x1002081); // mvSpecViewToggleMainToolbars
        // With the mark update forbidden by the script, the state carries no check value at all.
        frame.core().setScriptHost(&script);
        EXPECT_EQ(check(16000), std::nullopt);
        // Detached before the script leaves the enclosing scope.
        frame.core().setScriptHost(nullptr);

        // Command 32813 toggles the status bar. It is run twice so the bar ends shown again for
        // the pane checks.
        EXPECT_EQ(check(32813), std::optional<int>(1));
        EXPECT_TRUE(frame.executeCommand(32813));
        EXPECT_FALSE(frame.statusBar()->isVisible());
        EXPECT_EQ(check(32813), std::optional<int>(0));
        EXPECT_TRUE(frame.executeCommand(32813));

        // The status panes: halted, snapshot, no hardware.
        frame.updateStatusPanes();
        // With a recording driver there is no hardware, shown in pane 2. Pane 0 is empty before
        // the halt.
        EXPECT_EQ(frame.statusPaneText(0), "");
        EXPECT_EQ(frame.statusPaneText(2), "NO HARDWARE");
        // Suspending with 2 halts acquisition, as pane 0 then reads HALTED.
        frame.core().SetAcquisitionSuspended(2);
        // Command 32790 turns on snapshot mode, which pane 1 shows.
        EXPECT_TRUE(frame.executeCommand(32790));
        // The panes change only when updated, so they are updated again before reading.
        frame.updateStatusPanes();
        EXPECT_EQ(frame.statusPaneText(0), "HALTED");
        EXPECT_EQ(frame.statusPaneText(1), "SNAPSHOT");
        // Closing the frame saves the bar states that the next start reads.
        frame.close();
    }
    // The bars' states come back at the next start.
    CHarluneApp app(driver);
    // A new app in the same registry reads what the previous frame saved.
    ASSERT_TRUE(app.InitInstance({}));
    QApplication::processEvents();
    // General was turned on and Tundra off above; Global and the hidden bar keep their first-start
    // states.
    EXPECT_TRUE(app.mainFrameWidget()->controlBar(16000)->isVisible());
    EXPECT_FALSE(app.mainFrameWidget()->controlBar(16001)->isVisible());
    EXPECT_TRUE(app.mainFrameWidget()->controlBar(16002)->isVisible());
    EXPECT_FALSE(app.mainFrameWidget()->controlBar(212)->isVisible());
    // Restoring the saved states raised no message box.
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(ShellWindowTest, ToolBarsShowTheirImagesAndKeepTheirProperties)
{
    {
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        QApplication::processEvents();
        // The three named bars and bar 212, each looked up by its id.
        for (unsigned id : {16000u, 16001u, 16002u, 212u}) {
            SCOPED_TRACE(id);
            COXCoolToolBar* bar = frame.controlBar(id);
            ASSERT_NE(bar, nullptr);
            // barId matches the id the bar was found by.
            EXPECT_EQ(bar->barId(), id);
            // Every button has its image from the shipped strip.
            for (QAction* action : bar->actions())
                if (!action->isSeparator()) {
                    // Streams the command id, so a missing image names its button.
                    EXPECT_FALSE(action->icon().isNull()) << action->data().toUInt();
                }
        }
        COXCoolToolBar* tundra = frame.controlBar(16001);
        COXCoolToolBar* global = frame.controlBar(16002);
        EXPECT_EQ(global->geometry().top(), tundra->geometry().top());
        // Changes the properties of both bars before the frame closes, so their return at the next
        // start shows they were saved.
        tundra->SetIndent(6);
        tundra->SetGripper(false);
        tundra->SetButtonsText(0, 0xFFFF, 1);
        global->SetDefaultTextColor(0x123456);
        global->SetButtonsMinMaxWidth(30, 90);
        // Closing saves the bars' properties along with their visibility.
        frame.close();
    }
    // Made again: the properties come back.
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    COXCoolToolBar* tundra = app.mainFrameWidget()->controlBar(16001);
    COXCoolToolBar* global = app.mainFrameWidget()->controlBar(16002);
    // Each changed property comes back. Global's gripper, left alone, is still on.
    EXPECT_EQ(tundra->GetIndent(), 6);
    EXPECT_FALSE(tundra->IsGripper());
    EXPECT_EQ(tundra->GetTextType(), 1);
    EXPECT_FALSE(tundra->GetButton(0)->text.empty());
    EXPECT_EQ(global->GetDefaultTextColor(), 0x123456u);
    EXPECT_EQ(global->GetMinButtonsWidth(), 30);
    EXPECT_EQ(global->GetMaxButtonsWidth(), 90);
    // Properties that were not changed keep their values through the save.
    EXPECT_TRUE(global->IsGripper());
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(ShellWindowTest, UnreadableBarStateIsLoggedAndStartUpGoesOn)
{
    win::HKEY key = 0;
    // Creates the MainBars key for a State value that the bar loader cannot parse.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                  "Software\\Varnholt Software\\Harlune Toolbars\\MainBars", 0,
                                  nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
              0);
    // sizeof counts the terminating null, so it is stored with the text.
    const char garbage[] = "not a state";
    win::RegSetValueEx(key, "State", 0, win::REG_BINARY, reinterpret_cast<const uint8_t*>(garbage),
                       sizeof(garbage));
    win::RegCloseKey(key);

    // The scripted Yes answers the load error box that the start raises.
    ui.answerMessageBox(win::IDYES);
    CHarluneApp app(driver);
    // The start still succeeds despite the unreadable state.
    ASSERT_TRUE(app.InitInstance({}));
    // Exactly one box, carrying the toolbar load error text.
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find("Error loading toolbars.  This error is common the "
                                             "first time you run Harlune after upgrade."),
              std::string::npos);
    // isVisibleTo the frame: the Tundra bar is set to show in the frame, whether or not the frame
    // itself is on screen.
    EXPECT_TRUE(app.mainFrameWidget()->controlBar(16001)->isVisibleTo(app.mainFrameWidget()));
}

TEST_F(ShellWindowTest, BarStateSavedForOtherButtonsIsNotApplied)
{
    // Each case saves General as visible. The state is applied only when the saved button list
    // matches the bar's own buttons.
    const struct
    {
        const char* name;
        const char* buttons;
        bool generalShown;
    } cases[] = {
        {"the bar's own buttons", "32957,32959,0,57650,57651,57652", true},
        {"buttons of an older program", "32957,32959", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win::HKEY key = 0;
        ASSERT_EQ(
            win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                "Software\\Varnholt Software\\Harlune Toolbars\\BarStates\\General",
                                0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
            0);
        // A DWORD of 1 marks the bar visible.
        const PWIN_DWORD visible = 1;
        win::RegSetValueEx(key, "Visible", 0, win::REG_DWORD,
                           reinterpret_cast<const uint8_t*>(&visible), sizeof(visible));
        // Buttons is a comma-separated list of command ids, stored as a string with its
        // terminating null, hence the size plus one.
        win::RegSetValueEx(key, "Buttons", 0, win::REG_SZ,
                           reinterpret_cast<const uint8_t*>(c.buttons),
                           static_cast<PWIN_DWORD>(std::string(c.buttons).size() + 1));
        win::RegCloseKey(key);
        // Each case starts a new app that reads the state just written. General is hidden on a
        // first start, so showing it means the state was applied.
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.mainFrameWidget()->controlBar(16000)->isVisible(), c.generalShown);
    }
}

TEST_F(ShellWindowTest, MenusShowTheImagesOfTheCommandsOnTheBars)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    QApplication::processEvents();
    // Collects the ids of every button on the three named bars. Only menu items with these ids are
    // checked.
    std::set<unsigned> onBars;
    for (unsigned id : {16000u, 16001u, 16002u})
        for (QAction* action : frame.controlBar(id)->actions())
            if (!action->isSeparator())
                onBars.insert(action->data().toUInt());
    int shown = 0;
    // Walks each top-level menu of the frame's menu bar, skipping entries without a menu.
    for (QAction* top : frame.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        // Emitted by hand, as when the user opens the menu, before the menu's converted bitmap
        // form is looked up.
        emit menu->aboutToShow();
        // Maps the Qt menu back to the framework menu handle that the organizer converted.
        const platform::framework::HMENU model = platform::framework::MenuRenderer::modelMenu(menu);
        const COXBitmapMenu* bitmapMenu = frame.menuOrganizer().convertedMenu(model);
        ASSERT_NE(bitmapMenu, nullptr) << top->text().toStdString();
        // Sizes the menu so the grab renders every item at the geometry used for the image
        // rectangles.
        menu->adjustSize();
        // An offscreen grab of the whole menu, in whose pixels the images are checked.
        const QImage shot = menu->grab().toImage();
        // Index i serves as both the Qt action index and the bitmap menu's item index, so both
        // lists must keep the same order, separators included.
        for (int i = 0; i < menu->actions().size(); ++i) {
            const unsigned id = menu->actions()[i]->data().toUInt();
            if (menu->actions()[i]->isSeparator() || onBars.count(id) == 0)
                continue;
            const OXItemData* data = bitmapMenu->itemData(i);
            ASSERT_NE(data, nullptr) << id;
            ASSERT_NE(data->image, nullptr) << id;
            // The item shows the command's own image, not a check image.
            EXPECT_FALSE(data->image->checkImage) << id;
            // The image's pixels are not all one colour in the grabbed menu.
            const QRect item = menu->actionGeometry(menu->actions()[i]);
            // GetItemRects places the image inside the item's rectangle, in the same coordinates
            // as the grab.
            const QRect image = bitmapMenu->GetItemRects(item, data->image->size()).image;
            // Every pixel colour inside the image rectangle.
            std::set<QRgb> colours;
            for (int y = image.top(); y <= image.bottom(); ++y)
                for (int x = image.left(); x <= image.right(); ++x)
                    colours.insert(shot.pixel(x, y));
            // A blank or missing image would give a single colour.
            EXPECT_GT(colours.size(), 1u) << id;
            ++shown;
        }
        // Pairs with the aboutToShow above, so the menu's hide handling runs before the next menu.
        emit menu->aboutToHide();
    }
    // More than three items across all menus must have been checked, so the test cannot pass by
    // finding none.
    EXPECT_GT(shown, 3);
}

TEST_F(ShellWindowTest, ContextMenuOffersTheToolBars)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    QStringList titles;
    // Runs inside the popup's event loop: it records every entry's text and closes the popup, so
    // sendEvent returns.
    QTimer::singleShot(0, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions())
                titles << action->text();
            popup->close();
        }
    });
    // A keyboard-style context-menu event at (5, 5) in the frame, with its matching global
    // position.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            frame.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&frame, &event);
    // Exactly the two bar dialogs, in this order.
    EXPECT_EQ(titles, (QStringList{"&Main Toolbars...", "Spectrum &Toolbar..."}));
}

TEST_F(ShellWindowTest, ScriptingCommandsExistAndAreDisabledWithoutAnEngine)
{
    // A class that makes no engine: the program runs without one.
    auto& registry = platform::automation::ClassRegistry::instance();
    // The factory returns an empty pointer, so every attempt to make the engine fails.
    registry.registerOutsideClass(platform::basic::BasicEngine::engineClsid(),
                                  [] { return platform::automation::DispatchPtr(); });
    // Unregisters at scope end, including when an assertion returns early, so later tests do not
    // inherit the failing factory.
    struct Unregister
    {
        ~Unregister()
        {
            platform::automation::ClassRegistry::instance().registerOutsideClass(
                platform::basic::BasicEngine::engineClsid(), nullptr);
        }
    } unregister;
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    // The scripting command ids. Without an engine, each one is disabled and refuses to run.
    for (unsigned id : {32940u, 33055u, 33056u, 33057u, 33058u, 32941u, 33078u, 33079u, 33064u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(platform::framework::queryCommandState(frame, id).enabled);
        // executeCommand returns false for a command that did not run.
        EXPECT_FALSE(frame.executeCommand(id));
    }
    // The menu bar (the spectrum window's, which is active) shows every menu, however many items
    // each holds.
    QStringList titles;
    // Collects the menu-bar texts so the whole list is compared at once.
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles,
              (QStringList{"&File", "&Edit", "&View", "&Overlay", "Spectro&meter", "&Spectrum",
                           "&Time Acquisition", "S&cript", "&Window", "&Help"}));
    // The menu the frame shows holds them.
    const platform::framework::HMENU menu = frame.currentMenu();
    // A zero handle would mean the frame shows no menu.
    ASSERT_NE(menu, 0u);
    // A lookup by command id: has_value means the item exists, whether enabled or not.
    EXPECT_TRUE(platform::framework::GetMenuString(menu, 33055, platform::framework::MF_BYCOMMAND)
                    .has_value());
}

TEST_F(ShellWindowTest, RealDriverWithoutHardwareScansOnItsWorkerThroughTheRoundRobin)
{
    // A spectrometer file with no ADC, marked initialised, so the real driver opens without
    // hardware.
    const std::string spec = fs::current_path().string() + "/Default.spec";
    // CRLF line ends in INI form, under a General section.
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    {
        CINIFileSupport store(nullptr, 1);
        // The app reads its default spectrometer from this preference.
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        // The default: each scan runs on the driver's worker and comes back as a message.
        store.WriteString("Preferences", "SingleThread", "0");
    }
    std::vector<std::string> reports;
    // The callback collects every message the library reports. None are expected.
    DriverLibrary library("libVYKDRV32.so",
                          [&](const std::string& message) { reports.push_back(message); });
    // This app runs on the real library instead of the recording driver.
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    ASSERT_TRUE(library.isLoaded());
    // The active child window holds a scan-counting view, since the fixture turned those on.
    auto* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<ScanCountView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Allows up to ten seconds for three scans. On failure it prints the count and the first
    // report.
    EXPECT_TRUE(runUntil([&] { return view->scansReceived() >= 3; }, 10000))
        << view->scansReceived() << " scans; " << (reports.empty() ? "" : reports[0]);
    // The library reported nothing while scanning.
    EXPECT_TRUE(reports.empty());

    // Halted, the scans stop after the one outstanding.
    app.mainFrameWidget()->core().SetAcquisitionSuspended(2);
    // Waits until no scan is pending, then takes the count as final.
    runUntil([&] { return !app.mainFrameWidget()->core().scanPending(); }, 5000);
    const int scans = view->scansReceived();
    // A 200 ms wait with a condition that never holds, just to let events run.
    runUntil([] { return false; }, 200);
    // No scan arrived during those 200 ms.
    EXPECT_EQ(view->scansReceived(), scans);
    // Closed while the library is alive. The library is declared before the app and so outlives
    // it.
    app.mainFrameWidget()->close();
}

// Counts the idle hook's calls.
class CountingApp : public CHarluneApp
{
public:
    using CHarluneApp::CHarluneApp;
    // Counts each idle pass, then runs the app's own idle work unchanged.
    bool OnIdle(long count) override
    {
        ++idleCalls;
        // Keeps the base return value, so counting does not change whether more idle passes are
        // asked for.
        return CHarluneApp::OnIdle(count);
    }
    int idleCalls = 0;
};

// CPU time used by the whole process so far, in seconds, from the process CPU clock.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Whole seconds plus nanoseconds scaled down: for example, 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(ShellWindowTest, HaltedWithLiveSpectrumWindowsTheProgramRests)
{
    // The real spectrum view, not a counting one, so its repaints and timers are part of what is
    // measured.
    CHarluneApp::useScanCountViews(false);
    const std::string spec = fs::current_path().string() + "/Default.spec";
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    // The real library, so halting has to stop real scans.
    DriverLibrary library("libVYKDRV32.so");
    {
        CountingApp app(library);
        ASSERT_TRUE(app.InitInstance({"/none"}));
        // Adds a second live spectrum window beside the one the start opens.
        app.NewSpectrumWindow();
        CMainFrame& core = app.mainFrameWidget()->core();
        // Scans go round (the next one may start as the last one's data arrives, so the
        // pending flag need not fall in between).
        const uint64_t started = core.scansStarted();
        ASSERT_TRUE(runUntil([&] { return core.scansStarted() >= started + 3; }, 10000));

        // Halt: one scan may still be out after this call.
        core.SetAcquisitionSuspended(2);
        // The halt's last scan may still be out: its answer wakes the program once.
        ASSERT_TRUE(
            runUntil([&] { return !core.scanPending() && !core.scanMessagesOwed(); }, 10000));
        // Let what the last scan left behind (repaints, posted messages) settle.
        runUntil([] { return false; }, 200);

        // Measures one second of the program's own event loop: idle calls, CPU time and wall time.
        const int idleCalls = app.idleCalls;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop rest;
        // The only timer expected here; it quits the loop after 1000 ms.
        QTimer::singleShot(1000, &rest, &QEventLoop::quit);
        rest.exec();
        // CPU seconds used during the rest, for example 0.02 when the clock went from 3.50 to
        // 3.52.
        const double cpuSeconds = processCpuSeconds() - cpuBefore;
        const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
        // Nothing happens but the quit timer, which may wake the hook once.
        EXPECT_LE(app.idleCalls - idleCalls, 1);
        // Less than a tenth of the wall time on CPU: about 0.1 s at most in a one-second rest.
        EXPECT_LT(cpuSeconds, 0.1 * wallSeconds) << cpuSeconds << " s of CPU in " << wallSeconds;
        // The rest started no new scan.
        EXPECT_FALSE(core.scanPending());
        app.mainFrameWidget()->close();
    }
    // Back to the fixture's setting before the fixture's destructor runs.
    CHarluneApp::useScanCountViews(true);
}

// A script that runs until the frame stops it.
class RunningScript : public ScriptHost
{
public:
    bool definesVerifyMenu() override { return false; }
    std::optional<int32_t> callVerifyMenu(int32_t) override { return 1; }
    void reportError(const std::string&) override {}
    // Reports running until stop is called.
    bool isRunning() override { return running; }
    void stop() override
    {
        running = false;
        // Counts the stops, so the test can see the frame stopped the script once only.
        ++stops;
    }
    bool running = true;
    int stops = 0;
};

TEST_F(ShellWindowTest, ScriptTimersFireOnceAndCloseWaitsForARunningScript)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    std::vector<int16_t> ticks;
    // The first handler receives each script timer id; the second is left null.
    frame.setScriptEvents([&](int16_t id) { ticks.push_back(id); }, nullptr);

    // A periodic window timer of a script (id 5 + 1000) arrives once as TimerTick(5).
    frame.SetTimer(1005, 5);
    // Waits up to three seconds for the first tick.
    EXPECT_TRUE(runUntil([&] { return !ticks.empty(); }, 3000));
    // A further 100 ms, in which a timer that kept repeating would tick again.
    runUntil([] { return false; }, 100);
    // Exactly one tick, carrying id 5.
    EXPECT_EQ(ticks, std::vector<int16_t>{5});

    RunningScript script;
    frame.core().setScriptHost(&script);
    // close is refused while the script runs. The frame stops the script and keeps the window.
    EXPECT_FALSE(frame.close());
    // The window stays open after the refused close.
    EXPECT_TRUE(frame.isVisible());
    // The refused close stopped the script once.
    EXPECT_EQ(script.stops, 1);
    // Timer 999 repeats the close half a second later; the script has stopped by then.
    EXPECT_TRUE(runUntil([&] { return !frame.isVisible(); }, 5000));
    // The repeated close found the script stopped and did not stop it again.
    EXPECT_EQ(script.stops, 1);
    // Detached before the stack script goes out of scope.
    frame.core().setScriptHost(nullptr);
}

TEST_F(ShellWindowTest, RecentScriptsAreListedInEveryMenu)
{
    namespace fw = platform::framework;
    {
        // Writes the RecentScripts list before the app starts.
        RecentFileList list("RecentScripts", "script", 6, 100);
        // The ampersand is shown as && in the menu, so it is not taken as a mnemonic. Added first,
        // this entry ends up second.
        list.Add("/s/a&b.bas");
        list.Add("/s/c.bas");
        ASSERT_TRUE(list.WriteList());
    }
    {
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        // Both the frame's own menu and the spectrum template's shared menu carry the list.
        for (fw::HMENU menu : {frame.defaultMenu(), app.docTemplate(129)->sharedMenu()}) {
            EXPECT_EQ(fw::GetMenuString(menu, 33064, fw::MF_BYCOMMAND),
                      std::optional<std::string>("&1 /s/c.bas"));
            EXPECT_EQ(fw::GetMenuString(menu, 33065, fw::MF_BYCOMMAND),
                      std::optional<std::string>("&2 /s/a&&b.bas"));
            // There are only two entries, so the third id has no item.
            EXPECT_EQ(fw::GetMenuString(menu, 33066, fw::MF_BYCOMMAND), std::nullopt);
        }
        // With the script engine they can be opened; the empty list's placeholder cannot.
        EXPECT_TRUE(fw::queryCommandState(frame, 33065).enabled);
        // Removing index 0 twice empties the list.
        frame.recentScripts().Remove(0);
        frame.recentScripts().Remove(0);
        // The menus are rebuilt on this call, after the removals.
        frame.refreshRecentScriptMenus();
        // Once the list is empty, the first id becomes a disabled placeholder.
        EXPECT_FALSE(fw::queryCommandState(frame, 33064).enabled);
        EXPECT_EQ(fw::GetMenuString(frame.defaultMenu(), 33064, fw::MF_BYCOMMAND),
                  std::optional<std::string>("Recent Scripts"));
        EXPECT_EQ(fw::GetMenuString(frame.defaultMenu(), 33065, fw::MF_BYCOMMAND), std::nullopt);
    }
    // The list is written back when the frame goes.
    RecentFileList list("RecentScripts", "script", 6, 100);
    // Read back after the app is gone.
    list.ReadList();
    // Empty, because the frame wrote back the emptied list.
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(ShellWindowTest, HandlerExceptionsReachTheErrorLog)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    // The scripted Yes answers the error box the report raises.
    ui.answerMessageBox(win::IDYES);
    platform::automation::reportHandlerException("I_SpecCursor", 42);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    // The box text carries both, one per line.
    EXPECT_NE(ui.messageBoxes()[0].text.find("Filename: I_SpecCursor\nLine: 42"),
              std::string::npos);
    // The error log has a file path once the app has started.
    EXPECT_FALSE(app.errorLog().logFilePath().empty());
}

} // namespace

// The program's own engine: Show IDE shows its editor, a script's VerifyMenu decides whether a
// command runs, and the editor's close box hides it.
TEST_F(ShellWindowTest, ScriptCommandsWithTheEngine)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    // The real engine this time, since no factory override is registered.
    ASSERT_TRUE(frame.scriptObject().hasEngine());
    ASSERT_NE(frame.scriptEditor(), nullptr);
    EXPECT_FALSE(frame.scriptEditor()->isVisible());
    // Show IDE is enabled with the engine present.
    EXPECT_TRUE(platform::framework::queryCommandState(frame, 32940).enabled);
    EXPECT_TRUE(frame.executeCommand(32940));
    EXPECT_TRUE(frame.scriptEditor()->isVisible());
    EXPECT_TRUE(frame.ideCreated());
    // A plain close event, as the editor's close box would send.
    QCloseEvent close;
    QApplication::sendEvent(frame.scriptEditor(), &close);
    // The close hides the editor instead of destroying it, and scriptEditor still returns it.
    EXPECT_FALSE(frame.scriptEditor()->isVisible());

    // A script that forbids new spectrum windows.
    const std::string path = std::string(std::getenv("HARLUNE_REGISTRY_DIR")) + "/verify.bas";
    // VerifyMenu returns 0 only for the new-spectrum-window command.
    std::ofstream(path) << "Function VerifyMenu(id As MENUVERIFY) As Long\n"
                           "VerifyMenu = IIf(id = mvFileNewSpectrumWindow, 0, 1)\nEnd Function\n";
    // Property 32 set true selects event-driven mode, so the script stays loaded to answer
    // VerifyMenu.
    frame.scriptObject().PutProperty(32, platform::automation::Variant(true));
    // The call returns with the script loaded, which the lines below rely on.
    frame.openScriptWhenIdle(path);
    const size_t before = frame.childWindows().size();
    // The forbidden command adds no window.
    app.NewSpectrumWindow();
    EXPECT_EQ(frame.childWindows().size(), before);
    // Other commands are still allowed, with 1.
    EXPECT_EQ(frame.core().VerifyCommand(app::res::mvHelpContents), 1);
    // Opening a script puts it at the head of the recent list.
    EXPECT_EQ(frame.recentScripts()[0], path);
}

// Records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    std::vector<int> keys;

protected:
    // Records the key code of every press. There is no base call, so nothing else handles the
    // keys.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// A loop without DoEvents holds the GUI thread: the stop key queued before the run ends it, and
// the other keys queued with it are handled afterwards, in their order.
TEST_F(ShellWindowTest, StopKeyEndsALoopWithoutDoEventsAndKeepsOtherKeys)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    ASSERT_TRUE(frame.scriptObject().hasEngine());
    KeyRecorder recorder;
    // Three presses are posted before the script runs: A to the recorder, Ctrl+Pause to the frame,
    // and B to the recorder.
    QCoreApplication::postEvent(&recorder, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, "a"));
    QCoreApplication::postEvent(
        &frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier));
    QCoreApplication::postEvent(&recorder, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, {}, "b"));

    const std::string path = std::string(std::getenv("HARLUNE_REGISTRY_DIR")) + "/busy.bas";
    // A loop without end and without DoEvents.
    std::ofstream(path) << "Sub Main\nDo: x = x + 1: Loop\nEnd Sub\n";
    // Procedural mode, so openScriptWhenIdle runs Main and returns only when it ends.
    frame.scriptObject().PutProperty(32, platform::automation::Variant(false));
    frame.openScriptWhenIdle(path);
    // State 0 after the stop key ended the loop.
    EXPECT_EQ(frame.scriptObject().GetMacroState(), 0);
    // The recorder's keys were held back while the script ran.
    EXPECT_TRUE(recorder.keys.empty());
    // Both keys arrive afterwards, A before B.
    EXPECT_TRUE(runUntil([&] { return recorder.keys.size() == 2; }, 3000));
    EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_A, Qt::Key_B}));
}

// The auto-run script opens at the first scan of the first spectrum window only: plain and
// enciphered alike run once over three new windows; "XXX" runs nothing.
TEST_F(ShellWindowTest, AutoRunScriptRunsOnceOverThreeWindows)
{
    const std::string dir = std::getenv("HARLUNE_REGISTRY_DIR");
    const std::string spec = dir + "/Default.spec";
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    // Each run adds one to AutoTest/Runs, so the store counts how often the script ran.
    const std::string plain = "Sub Main\n"
                              "WriteLong \"AutoTest\", \"Runs\", GetLong(\"AutoTest\", \"Runs\", "
                              "0) + 1\nEnd Sub\n";
    const std::string plainPath = dir + "/auto.bas";
    std::ofstream(plainPath) << plain;
    toolkit::crypt::MemoryFile memory;
    {
        // Enciphers the same text into memory with the script key. It is closed inside the block
        // before the bytes are taken.
        toolkit::crypt::COXCryptFile out(toolkit::crypt::kScriptKeyBits);
        out.SetConversion(true);
        out.Attach(&memory, toolkit::crypt::kModeCreate | toolkit::crypt::kModeWrite);
        out.Write(plain.data(), static_cast<unsigned>(plain.size()));
        out.Close();
    }
    const std::string encipheredPath = dir + "/auto.bin";
    // The enciphered bytes are written to auto.bin unchanged, in binary mode.
    const std::vector<unsigned char> bytes = memory.bytes();
    std::ofstream(encipheredPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    struct Case
    {
        const char* name;
        std::string filename;
        int encrypted;
        long runs;
    };
    CHarluneApp::useScanCountViews(false);
    // The plain and enciphered scripts must each run once. "XXX" names no file, so nothing runs.
    for (const Case& c : {Case{"plain", plainPath, 0, 1}, Case{"enciphered", encipheredPath, 1, 1},
                          Case{"none", "XXX", 0, 0}}) {
        SCOPED_TRACE(c.name);
        {
            // Every case rewrites the settings: auto-run on, its file and cipher flag, and a run
            // count reset to 0.
            CINIFileSupport store(nullptr, 1);
            store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
            store.WriteString("Preferences", "SingleThread", "0");
            store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
            // EventMode 0 selects procedural mode.
            store.WriteInt("Scripting\\BasicIDE", "EventMode", 0);
            store.WriteInt("Scripting\\AutoRunScript", "Enabled", 1);
            store.WriteString("Scripting\\AutoRunScript", "Filename", c.filename.c_str());
            store.WriteInt("Scripting\\AutoRunScript", "Encrypted", c.encrypted);
            store.WriteInt("AutoTest", "Runs", 0);
        }
        // The callback drops every report.
        DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
        CHarluneApp app(library);
        // The start opens the first window and two more follow.
        ASSERT_TRUE(app.InitInstance({"/none"}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        app.NewSpectrumWindow();
        app.NewSpectrumWindow();
        // A value no scan of the synthetic channel gives: once every window has replaced it,
        // every window has had its first scan.
        std::vector<SpectrumViewWidget*> views;
        for (platform::framework::ChildFrame* child : frame.childFrames())
            if (auto* view = dynamic_cast<SpectrumViewWidget*>(child->GetActiveView()))
                views.push_back(view);
        // Three windows: the one from the start plus the two added.
        ASSERT_EQ(views.size(), 3u);
        for (SpectrumViewWidget* view : views) {
            // Waits up to ten seconds until each view is ready before marking it.
            ASSERT_TRUE(runUntil([view] { return view->isReady(); }, 10000));
            // Writes -7 into one sample, so a later scan is seen when it replaces the value.
            view->core().document().spectra().processed[0][1000] = -7.0;
        }
        // All three windows have had a scan after being marked.
        ASSERT_TRUE(runUntil(
            [&] {
                return std::all_of(views.begin(), views.end(), [](SpectrumViewWidget* v) {
                    return v->core().document().spectra().processed[0][1000] != -7.0;
                });
            },
            10000));
        CINIFileSupport store(nullptr, 1);
        // On failure, streams the first box's text to explain it.
        EXPECT_EQ(store.GetLong("AutoTest", "Runs"), c.runs)
            << (ui.messageBoxes().empty() ? "" : ui.messageBoxes()[0].text);
    }
    CHarluneApp::useScanCountViews(true);
}

// Open and Execute reached through a running macro's DoEvents opens the new script only after
// that macro ended: the script on the stack keeps its code.
TEST_F(ShellWindowTest, OpenFromInsideAMacroWaitsUntilItEnded)
{
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    CSaxBasicObj& script = frame.scriptObject();
    ASSERT_TRUE(script.hasEngine());
    const std::string dir = std::getenv("HARLUNE_REGISTRY_DIR");
    const std::string waiting = dir + "/waiting.bas";
    // Loops without end, yielding to events through DoEvents.
    std::ofstream(waiting) << "Sub Main\nDo\nDoEvents\nLoop\nEnd Sub\n";
    const std::string second = dir + "/second.bas";
    // Writes 1 to OpenTest/Runs when it runs.
    std::ofstream(second) << "Sub Main\nWriteLong \"OpenTest\", \"Runs\", 1\nEnd Sub\n";
    {
        CINIFileSupport store(nullptr, 1);
        // Reset, so a 1 can only come from second.bas.
        store.WriteInt("OpenTest", "Runs", 0);
    }
    // Procedural mode, so opening waiting.bas blocks in its loop.
    script.PutProperty(32, platform::automation::Variant(false));

    // Sentinel values that the timer overwrites; if they stay 99 and -1, the timer never ran.
    int stateInside = 99;
    long runsInside = -1;
    // Fires during waiting.bas's DoEvents. It reads the state, asks for second.bas, checks that it
    // has not run yet, and stops the running macro.
    QTimer::singleShot(20, [&] {
        // -1 while a macro runs, as checked below.
        stateInside = script.GetMacroState();
        frame.openScriptWhenIdle(second);
        CINIFileSupport store(nullptr, 1);
        runsInside = store.GetLong("OpenTest", "Runs");
        // Ends waiting.bas, so the call below can return.
        script.stop();
    });
    // Blocks until the timer stops the macro.
    frame.openScriptWhenIdle(waiting);
    // The timer saw a running macro, and second.bas had not run inside it.
    EXPECT_EQ(stateInside, -1);
    EXPECT_EQ(runsInside, 0);
    // second.bas runs once waiting.bas has ended.
    EXPECT_TRUE(runUntil(
        [] {
            CINIFileSupport store(nullptr, 1);
            return store.GetLong("OpenTest", "Runs") == 1;
        },
        5000));
    // The deferred open also put second.bas at the head of the recent list.
    EXPECT_EQ(frame.recentScripts()[0], second);
}

// A script timer on the test clock: a handler's GenTimers.SetTimer 5, 100 comes back once as
// TimerTick(5), however long the clock runs on.
TEST_F(ShellWindowTest, ScriptTimerTicksOnceOnTheManualClock)
{
    // A manual clock starting at 10 s. Timers advance only when the test moves it.
    auto clock = std::make_shared<win::ManualClock>(std::chrono::seconds(10));
    // Installs the clock for the timers. Restore puts the default back when the test ends, even
    // after an early return.
    win::setClock(clock);
    struct Restore
    {
        ~Restore() { win::setClock(nullptr); }
    } restore;
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    CSaxBasicObj& script = frame.scriptObject();
    ASSERT_TRUE(script.hasEngine());
    const std::string path = std::string(std::getenv("HARLUNE_REGISTRY_DIR")) + "/timer.bas";
    // The UserMenu handler sets timer 5 with period 100. The tick handler counts ticks and stores
    // the count and the id.
    std::ofstream(path) << "Dim ticks As Long\n"
                           "Sub EventGenerator_UserMenu(menuid As Long)\n"
                           "Dim timers\nSet timers = CreateObject(\"Harlune.GenTimers\")\n"
                           "timers.SetTimer 5, 100\nEnd Sub\n"
                           "Sub EventGenerator_TimerTick(timerid As Integer)\n"
                           "ticks = ticks + 1\n"
                           "WriteLong \"TimerTest\", \"Ticks\", ticks\n"
                           "WriteLong \"TimerTest\", \"Id\", timerid\nEnd Sub\n";
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("TimerTest", "Ticks", 0);
    }
    // Event-driven mode, so the handlers stay loaded.
    script.PutProperty(32, platform::automation::Variant(true));
    frame.openScriptWhenIdle(path);
    // Reads the current tick count from the store.
    const auto ticks = [] {
        CINIFileSupport store(nullptr, 1);
        return store.GetLong("TimerTest", "Ticks");
    };
    // Fires UserMenu with id 47000, so the handler creates the timer.
    script.fire(platform::automation::CEventGenerator::UserMenu,
                {platform::automation::Variant(int32_t{47000})});
    EXPECT_TRUE(ui.messageBoxes().empty())
        << (ui.messageBoxes().empty() ? "" : ui.messageBoxes()[0].text);

    // Not due yet.
    clock->advance(std::chrono::milliseconds(99));
    // Waits, up to two seconds, for the timers to settle after the clock moved.
    ASSERT_TRUE(win::waitTimersSettled(std::chrono::seconds(2)));
    // Delivers posted messages, so a tick that was due would reach the script.
    platform::qt::pumpPendingMessages(100);
    EXPECT_EQ(ticks(), 0);

    // The hundredth millisecond: the timer is now due.
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(win::waitTimersSettled(std::chrono::seconds(2)));
    EXPECT_TRUE(runUntil([&] { return ticks() == 1; }, 3000));
    // The frame killed the timer before the tick: ten more periods bring none.
    clock->advance(std::chrono::milliseconds(1000));
    // Ten more periods of the clock go by.
    ASSERT_TRUE(win::waitTimersSettled(std::chrono::seconds(2)));
    platform::qt::pumpPendingMessages(100);
    EXPECT_EQ(ticks(), 1);
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetLong("TimerTest", "Id"), 5);
    // KillTimer returns false because timer 1005 no longer exists.
    EXPECT_FALSE(frame.KillTimer(1005));
}

// The spectrum window on a recording driver, with its view the program's own.
SpectrumViewWidget* firstSpectrumView(MainFrameWidget& frame)
{
    // Returns the first child frame's active view that is a SpectrumViewWidget, or null if there
    // is none.
    for (platform::framework::ChildFrame* child : frame.childFrames())
        if (auto* view = dynamic_cast<SpectrumViewWidget*>(child->GetActiveView()))
            return view;
    return nullptr;
}

// A script's VerifyMenu decides: forbidding Store Dark makes it do nothing; forbidding new
// spectrum windows makes GenWindows.NewSpectrumWindow, called by the script itself, open none.
TEST_F(ShellWindowTest, ScriptVerifyMenuForbidsStoreDarkAndNewSpectrumWindowsFromScripts)
{
    const std::string dir = std::getenv("HARLUNE_REGISTRY_DIR");
    const std::string spec = dir + "/Default.spec";
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    // The real spectrum view. Restore switches back to counting views when the test ends.
    CHarluneApp::useScanCountViews(false);
    struct Restore
    {
        ~Restore() { CHarluneApp::useScanCountViews(true); }
    } restore;
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    CSaxBasicObj& script = frame.scriptObject();
    ASSERT_TRUE(script.hasEngine());
    SpectrumViewWidget* view = firstSpectrumView(frame);
    ASSERT_NE(view, nullptr);
    // Waits until the view is ready before asking it to store a dark.
    ASSERT_TRUE(runUntil([view] { return view->isReady(); }, 5000));

    // Writes a script whose VerifyMenu forbids only `forbidden`, followed by `main`, and returns
    // its path.
    const auto verifying = [&](const char* name, const char* forbidden, const char* main) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "Function VerifyMenu(id As MENUVERIFY) As Long\n"
                            << "VerifyMenu = IIf(id = " << forbidden << ", 0, 1)\nEnd Function\n"
                            << main;
        return path;
    };
    // Event-driven: armed, it answers the program's questions.
    script.PutProperty(32, platform::automation::Variant(true));
    // Store Dark is forbidden, so darkStored stays 0.
    frame.openScriptWhenIdle(verifying("nodark.bas", "mvSpecSpectrumStoreDark", ""));
    view->core().OnStoreDark();
    EXPECT_EQ(view->core().darkStored(), 0);
    // A script that forbids something else lets the dark be stored.
    frame.openScriptWhenIdle(verifying("dark.bas", "mvSpecSpectrumStoreReference", ""));
    view->core().OnStoreDark();
    EXPECT_EQ(view->core().darkStored(), 1);

    // Procedural: the script asks for a window the VerifyMenu of the same script forbids.
    const size_t before = frame.childWindows().size();
    // Procedural mode, so Main runs.
    script.PutProperty(32, platform::automation::Variant(false));
    const std::string main = "Sub Main\nDim windows\n"
                             "Set windows = CreateObject(\"Harlune.GenWindows\")\n"
                             "windows.NewSpectrumWindow \"Forbidden\"\nEnd Sub\n";
    // The script's own call is checked by its own VerifyMenu, so no window opens.
    frame.openScriptWhenIdle(verifying("nowindow.bas", "mvFileNewSpectrumWindow", main.c_str()));
    EXPECT_EQ(frame.childWindows().size(), before);
    // With Store Dark forbidden instead, the call opens one window.
    frame.openScriptWhenIdle(verifying("window.bas", "mvSpecSpectrumStoreDark", main.c_str()));
    EXPECT_EQ(frame.childWindows().size(), before + 1);
    EXPECT_TRUE(ui.messageBoxes().empty())
        << (ui.messageBoxes().empty() ? "" : ui.messageBoxes()[0].text);
}

// A procedural script looping on DoEvents until NewSpectraReady reaches its handler: the idle
// step inside DoEvents starts the scans on the real driver without hardware.
TEST_F(ShellWindowTest, ProceduralScriptWaitsInDoEventsForNewSpectraReady)
{
    const std::string dir = std::getenv("HARLUNE_REGISTRY_DIR");
    const std::string spec = dir + "/Default.spec";
    std::ofstream(spec) << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n"
                           "Initialized=1\r\n";
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteString("Preferences", "SingleThread", "0");
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
        // Emptied, so a non-empty value afterwards can only come from the script.
        store.WriteString("ReadyTest", "Window", "");
    }
    CHarluneApp::useScanCountViews(false);
    struct Restore
    {
        ~Restore() { CHarluneApp::useScanCountViews(true); }
    } restore;
    DriverLibrary library("libVYKDRV32.so", [](const std::string&) {});
    CHarluneApp app(library);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    CSaxBasicObj& script = frame.scriptObject();
    ASSERT_TRUE(script.hasEngine());
    const std::string path = dir + "/ready.bas";
    // Main loops on DoEvents until the handler has set `got`, then writes it.
    std::ofstream(path) << "Dim got As String\n"
                           "Sub EventGenerator_NewSpectraReady(windowname As String, "
                           "channels As Integer)\ngot = windowname\nEnd Sub\n"
                           "Sub Main\nDo While got = \"\"\nDoEvents\nLoop\n"
                           "WriteString \"ReadyTest\", \"Window\", got\nEnd Sub\n";
    // The bound: a script still waiting then is stopped, and the test fails.
    bool bounded = false;
    // A ten-second single-shot guard. If it fires, it marks the run bounded and stops the script,
    // so openScriptWhenIdle cannot block forever.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        bounded = true;
        script.stop();
    });
    bound.start(10000);
    script.PutProperty(32, platform::automation::Variant(false));
    // Blocks while Main loops.
    frame.openScriptWhenIdle(path);
    // Stopped at once, so the guard cannot fire later.
    bound.stop();
    EXPECT_FALSE(bounded);
    // State 0 after Main ended.
    EXPECT_EQ(script.GetMacroState(), 0);
    // The handler had the window's name.
    CINIFileSupport store(nullptr, 1);
    // Empty means the handler never received a window name.
    EXPECT_NE(store.GetStringDefault("ReadyTest", "Window", ""), "");
}

// The editor settings on a recording engine: read from the store into the engine at start, in
// their order, written back at close in their formats, and read again the same at the next
// start (a system colour, high bit set, included).
TEST_F(ShellWindowTest, EditorSettingsRoundTripThroughTheStore)
{
    using platform::automation::DispatchPtr;
    using platform::automation::Variant;
    // Set by the factory to each engine it makes.
    RecordingEngine* engine = nullptr;
    // Every engine the app creates is a RecordingEngine, which records calls and holds properties.
    platform::automation::ClassRegistry::instance().registerOutsideClass(
        platform::basic::BasicEngine::engineClsid(), [&engine] {
            // adopt takes the new object's reference. `engine` keeps a plain pointer for the
            // checks.
            auto made = DispatchPtr::adopt(new RecordingEngine);
            engine = static_cast<RecordingEngine*>(made.get());
            return made;
        });
    // Unregisters at scope end, so later tests get no recording engine.
    struct Unregister
    {
        ~Unregister()
        {
            platform::automation::ClassRegistry::instance().registerOutsideClass(
                platform::basic::BasicEngine::engineClsid(), nullptr);
        }
    } unregister;
    const char* section = "Scripting\\BasicIDE";
    {
        CINIFileSupport store(nullptr, 1);
        // Stored as strings. BackColor is a value with its high bit set.
        const std::pair<const char*, const char*> stored[] = {
            {"Left", "12"},
            {"Top", "34"},
            {"Width", "640"},
            {"Height", "480"},
            {"EventMode", "0"},
            {"AlwaysSplit", "1"},
            {"EditTools", "0"},
            {"TabAsSpaces", "1"},
            {"BackColor", "2147483653"},
            {"DebugHeight", "120"},
            {"ToolbarVisible", "0"},
            {"StatusVisible", "0"},
            {"FileDirectory", "/scripts"},
            {"ForeColor", "255"},
            {"TabWidth", "8"},
        };
        for (const auto& [name, value] : stored)
            store.WriteString(section, name, value);
    }
    // The puts in the order the app makes them. EventMode 0 gives a false 32 and the procedural
    // caption, and BackColor arrives as the signed 32-bit value: 2147483653 minus 2^32 is
    // -2147483643.
    const std::vector<std::string> settingPuts = {
        "put 90 12",    "put 91 34",
        "put 92 640",   "put 93 480",
        "put 32 False", "put -518 Harlune Scripting in Procedural Mode",
        "put 31 1",     "put 9 0",
        "put 81 1",     "put -501 -2147483643",
        "put 66 120",   "put 22 0",
        "put 21 0",     "put 106 /scripts",
        "put -513 255", "put 82 8"};
    // The settings' puts, found after the set-up's own.
    const auto settingsPutIn = [](const RecordingEngine& e) {
        // Finds the first settings put and takes the 16 from there, or fewer if the list ends.
        const std::vector<std::string> puts = e.only("put");
        const auto first = std::find(puts.begin(), puts.end(), "put 90 12");
        return std::vector<std::string>(first, std::min(puts.end(), first + 16));
    };
    // `keep` holds a reference to the engine through the close, because `engine` is still read
    // after it.
    DispatchPtr keep;
    {
        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_NE(engine, nullptr);
        keep = DispatchPtr(engine);
        const std::vector<std::string> puts = engine->only("put");
        ASSERT_GE(puts.size(), 2u);
        // Before the settings: the plain caption, then property 36 set true.
        EXPECT_EQ(puts[0], "put -518 Harlune Scripting");
        EXPECT_EQ(puts[1], "put 36 True");
        EXPECT_EQ(settingsPutIn(*engine), settingPuts);

        // The user moved the editor and the colours changed.
        engine->properties[90] = Variant(int32_t{-5});
        engine->properties[-501] = Variant(int32_t{-1});
        engine->properties[106] = Variant("/other");
        // Only the calls made by the close are recorded.
        engine->calls.clear();
        app.mainFrameWidget()->close();
        // The macro state is asked, a changed script is offered for saving (command 38), the
        // settings are read, then the objects go and the engine is closed.
        std::vector<std::string> calls;
        // Drops "call 43", folds each get into "get" and collapses runs of equal entries, so the
        // order is checked, not the counts.
        for (const std::string& call : engine->calls)
            if (call != "call 43")
                calls.push_back(call.rfind("get ", 0) == 0 ? "get" : call);
        calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
        EXPECT_EQ(calls, (std::vector<std::string>{"call 28 38", "get", "call 48 EventGenerator",
                                                   "call 48 {}", "call 39"}));
    }
    CINIFileSupport store(nullptr, 1);
    // -5 is written as it is.
    EXPECT_EQ(store.GetStringDefault(section, "Left", "?"), "-5");
    // -1 is written unsigned, as 4294967295.
    EXPECT_EQ(store.GetStringDefault(section, "BackColor", "?"), "4294967295");
    EXPECT_EQ(store.GetStringDefault(section, "ForeColor", "?"), "255");
    EXPECT_EQ(store.GetStringDefault(section, "FileDirectory", "?"), "/other");
    EXPECT_EQ(store.GetStringDefault(section, "EventMode", "?"), "0");
    EXPECT_EQ(store.GetStringDefault(section, "TabWidth", "?"), "8");

    // Read again at the next start as they were left.
    engine = nullptr;
    // `engine` was reset above, so this start's factory call sets it again.
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> expected = settingPuts;
    // The three changed settings, at their places in the put order.
    expected[0] = "put 90 -5";
    expected[9] = "put -501 -1";
    expected[13] = "put 106 /other";
    const std::vector<std::string> puts = engine->only("put");
    // Finds this start's settings by the new Left value.
    const auto first = std::find(puts.begin(), puts.end(), "put 90 -5");
    EXPECT_EQ(std::vector<std::string>(first, std::min(puts.end(), first + 16)), expected);
}

namespace {

// The Script menu's item of a command, as the user finds it once the menu opened.
QAction* scriptMenuItem(MainFrameWidget& frame, unsigned id)
{
    // Finds the Script menu by its text, emits aboutToShow so its items are current, and returns
    // the item with the given command id, or null.
    for (QAction* top : frame.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || top->text() != "S&cript")
            continue;
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == id)
                return action;
    }
    return nullptr;
}

} // namespace

// The mode chosen from the Script menu comes back after a restart: the close writes the
// engine's TRUE (-1) or FALSE, and the next start reads it as written, so the editor's caption
// and the ticked menu item agree.
TEST_F(ShellWindowTest, EventModeChosenFromTheMenuComesBackAfterARestart)
{
    // Runs procedural first, then event-driven, each through a close and a fresh start.
    for (const bool eventMode : {false, true}) {
        SCOPED_TRACE(eventMode ? "event-driven" : "procedural");
        {
            CHarluneApp app(driver);
            ASSERT_TRUE(app.InitInstance({}));
            MainFrameWidget& frame = *app.mainFrameWidget();
            QAction* item = scriptMenuItem(frame, app::res::ID_SCRIPT_EVENT_MODE);
            ASSERT_NE(item, nullptr);
            // Triggers only when the tick differs, which toggles the mode.
            if (item->isChecked() != eventMode)
                item->trigger();
            // Looked up again after the menu is shown anew.
            ASSERT_EQ(scriptMenuItem(frame, app::res::ID_SCRIPT_EVENT_MODE)->isChecked(),
                      eventMode);
            frame.close();
        }
        // Written by the close as -1 or 0.
        EXPECT_EQ(CINIFileSupport(nullptr, 1).GetString("Scripting\\BasicIDE", "EventMode"),
                  eventMode ? "-1" : "0");

        CHarluneApp app(driver);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrameWidget& frame = *app.mainFrameWidget();
        // The editor's caption shows the mode read at the start.
        ASSERT_TRUE(frame.executeCommand(app::res::ID_SCRIPT_SHOW_IDE));
        ASSERT_NE(frame.scriptEditor(), nullptr);
        EXPECT_EQ(frame.scriptEditor()->windowTitle().toStdString(),
                  eventMode ? "Harlune Scripting in Event Mode"
                            : "Harlune Scripting in Procedural Mode");
        QAction* item = scriptMenuItem(frame, app::res::ID_SCRIPT_EVENT_MODE);
        ASSERT_NE(item, nullptr);
        // The tick agrees with the caption.
        EXPECT_EQ(item->isChecked(), eventMode);
        frame.close();
    }
}
