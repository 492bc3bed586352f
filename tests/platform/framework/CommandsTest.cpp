/*
 * Exercises command routing on the fixture's main frame. One menu table, one tool bar, one set of
 * accelerators and one set of prompts are registered for the same command ids, and handlers are
 * attached to the active view, the main frame and the application. Each test fires a command from
 * the menu, the tool-bar button or the shortcut. It checks that one handler runs, that update
 * handlers decide the enabled and checked state, and that a throwing handler does not escape.
 * Later tests cover message broadcast down the widget tree, dialog-bar controls, window timers and
 * splitting a tool-bar image strip into icons.
 */
#include "platform/framework/Commands.h"

#include "platform/framework/CommandIds.h"
#include "platform/framework/ControlIds.h"
#include "platform/framework/DialogBar.h"
#include "platform/framework/MenuRenderer.h"
#include "platform/framework/ToolBar.h"
#include "platform/win/Messages.h"
#include "tests/platform/framework/FrameworkFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <functional>
#include <string>
#include <vector>

using namespace frameworktest;

namespace {

// Each id plays one role. The view runs kKickStart, and the main frame runs and check-marks
// kSnapshot. kDisabled has a view handler, but its update handler always disables it. Only the
// application handles kAppOnly, and no handler is set up for kNobody.
constexpr unsigned kKickStart = 32830;
constexpr unsigned kSnapshot = 32790;
constexpr unsigned kDisabled = 32791;
constexpr unsigned kAppOnly = 57664;
constexpr unsigned kNobody = 33333;

// One popup holding all five commands; menuEnd closes the popup's entry list.
constexpr MenuEntry kSpectrumMenu[] = {
    menuPopup("&Spectrum"),
    menuItem(kKickStart, "&Kick Start"),
    menuItem(kSnapshot, "Global &Snapshot"),
    menuItem(kDisabled, "Global Emergency &Reset"),
    menuItem(kAppOnly, "&About Harlune..."),
    menuItem(kNobody, "Nobody"),
    menuEnd(),
};
// Registered under 129, the id that SetUp opens a document with, so that document's frame shows
// this menu.
constexpr MenuResource kMenus[] = {{129, kSpectrumMenu}};
// The zero entry is not a command id; the tests only look up the four non-zero buttons by id.
constexpr unsigned kButtons[] = {kKickStart, 0, kSnapshot, kDisabled, kNobody};
constexpr ToolBarResource kBar = {16002, "Global Functions", kButtons};
// Ctrl+Alt+R points at the always-disabled command, so the shortcut path can be checked against
// the update state as well.
constexpr Accelerator kAccelerators[] = {
    {"Ctrl+K", kKickStart}, {"Ctrl+Alt+R", kDisabled}, {"Ctrl+Alt+S", kSnapshot}};
// The prompt's two newline-separated parts are used separately: the first becomes the menu item's
// status tip and the second the tool-bar button's tool tip.
constexpr CommandPrompt kPrompts[] = {{kKickStart, "Kickstart the data acquisition\nKickstart"}};

// Returns the first non-separator action, across all top-level popups, whose data equals id, or
// nullptr if none matches. Emitting aboutToShow before the scan lets update handlers set the
// enabled and checked state, so callers see what a user opening that menu would see.
QAction* menuAction(QMenuBar* bar, unsigned id)
{
    for (QAction* top : bar->actions()) {
        if (QMenu* menu = top->menu()) {
            emit menu->aboutToShow(); // runs the update handlers, as opening it does
            for (QAction* action : menu->actions()) {
                if (action->data().toUInt() == id && !action->isSeparator()) {
                    return action;
                }
            }
        }
    }
    return nullptr;
}

// Parses key once per candidate and compares it with each QShortcut found among the window's
// descendants, returning the first match or nullptr.
QShortcut* shortcut(QWidget* window, const char* key)
{
    for (QShortcut* candidate : window->findChildren<QShortcut*>()) {
        if (candidate->key() == QKeySequence(QString::fromLatin1(key))) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

class CommandsTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        // Menus and prompts are registered before the fixture's SetUp creates the templates,
        // because templates made before registration do not pick up their menu by themselves.
        Resources::instance().addMenus(kMenus);
        Resources::instance().addPrompts(kPrompts);
        FrameworkFixture::SetUp();
        main->installAccelerators(kAccelerators);
        // The target callback is asked on each use, so the bar routes through whatever main
        // currently holds.
        toolBar = new ToolBar(
            kBar, [this]() -> CommandTarget* { return main.get(); }, main.get());
        main->addToolBar(toolBar);
        toolBar->show();
        document = open(129);
        // Handlers go on the view only after open() has made it the active view.
        view = static_cast<TestView*>(main->GetActiveView());
        view->onCommand(kKickStart, [this]() { ++kickStarts; });
        view->onCommand(kDisabled, [this]() { ++resets; });
        // Disables kDisabled unconditionally, whatever its command handler would do.
        view->onUpdate(kDisabled, [](CmdUI& ui) { ui.Enable(false); });
        main->onCommand(kSnapshot, [this]() { snapshot = !snapshot; });
        // The check mark mirrors snapshot, so each toggle from any source must flip what the menu
        // and bar show.
        main->onUpdate(kSnapshot, [this](CmdUI& ui) { ui.SetCheck(snapshot ? 1 : 0); });
        app->onCommand(kAppOnly, [this]() { ++abouts; });
    }

    void TearDown() override
    {
        // Resources are cleared after the fixture tears down, so no registration leaks into the
        // next test.
        FrameworkFixture::TearDown();
        Resources::instance().clear();
    }

    ToolBar* toolBar = nullptr;
    Document* document = nullptr;
    TestView* view = nullptr;
    int kickStarts = 0;
    int resets = 0;
    int abouts = 0;
    bool snapshot = false;
};

// Each of the three sources fires kKickStart once, so the one view handler must count exactly 3.
TEST_F(CommandsTest, MenuToolBarAndAcceleratorReachTheSameHandler)
{
    QAction* item = menuAction(main->menuBar(), kKickStart);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->statusTip().toStdString(), "Kickstart the data acquisition");
    item->trigger();
    ASSERT_NE(toolBar->button(kKickStart), nullptr);
    EXPECT_EQ(toolBar->button(kKickStart)->toolTip().toStdString(), "Kickstart");
    toolBar->button(kKickStart)->trigger();
    QShortcut* key = shortcut(main.get(), "Ctrl+K");
    ASSERT_NE(key, nullptr);
    emit key->activated();
    EXPECT_EQ(kickStarts, 3);
    // kAppOnly has no view or frame handler, so true here means routing fell through to the
    // application.
    EXPECT_TRUE(main->executeCommand(kAppOnly)); // the application ends the routing
    EXPECT_EQ(abouts, 1);
}

// A value typed into the focused edit and not committed counts before a command from any
// source runs (a tool-bar button and an accelerator take no focus from it), once; a
// committed or read-only edit is left alone.
TEST_F(CommandsTest, ATypedEditIsCommittedBeforeTheCommandRunsOnce)
{
    // Parented to the view, so the edit sits inside the window that the command routes through.
    auto* edit = new QLineEdit(view);
    main->show();
    edit->show();
    std::vector<std::string> events;
    QObject::connect(edit, &QLineEdit::editingFinished,
                     [&] { events.push_back("commit " + edit->text().toStdString()); });
    view->onCommand(kKickStart, [&] { events.push_back("kick start"); });
    const struct
    {
        const char* name;
        std::function<void()> run;
    } sources[] = {
        {"menu item", [&] { menuAction(main->menuBar(), kKickStart)->trigger(); }},
        {"tool-bar button", [&] { toolBar->button(kKickStart)->trigger(); }},
        {"accelerator", [&] { emit shortcut(main.get(), "Ctrl+K")->activated(); }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        edit->setReadOnly(false);
        edit->clear();
        main->activateWindow();
        edit->setFocus();
        // Focus arrives through the event loop after activateWindow, so the test polls instead of
        // checking at once.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }));
        events.clear();
        // As typing leaves it: new text, marked modified.
        edit->setText("200");
        edit->setModified(true);
        source.run();
        // The second run finds the edit already committed, so one commit precedes the two kick
        // starts and no second commit appears.
        source.run();
        EXPECT_EQ(events, (std::vector<std::string>{"commit 200", "kick start", "kick start"}));

        events.clear();
        edit->setText("2000");
        edit->setModified(true);
        // Read-only with new, modified text: no commit may be emitted, and only the command runs.
        edit->setReadOnly(true);
        source.run();
        EXPECT_EQ(events, std::vector<std::string>{"kick start"});
    }
    // The edit goes while the log it reports to is still there.
    delete edit;
}

// Tries the disabled command from all three sources and counts its handler runs, which must stay
// at zero.
TEST_F(CommandsTest, DisabledCommandDoesNotRunFromAnySource)
{
    QAction* item = menuAction(main->menuBar(), kDisabled);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    item->trigger(); // a disabled QAction does not fire, and the route checks again
    // The routing itself refuses a disabled command: executeCommand reports false even when called
    // directly.
    EXPECT_FALSE(executeCommand(*main, kDisabled));
    // idleUpdate runs the update handlers for the tool-bar buttons; before it, a button need not
    // reflect the disabled state.
    main->idleUpdate();
    EXPECT_FALSE(toolBar->button(kDisabled)->isEnabled());
    toolBar->button(kDisabled)->activate(QAction::Trigger);
    QShortcut* key = shortcut(main.get(), "Ctrl+Alt+R");
    ASSERT_NE(key, nullptr);
    emit key->activated();
    EXPECT_EQ(resets, 0);

    // A command nobody handles is disabled in the menu and on the bar.
    EXPECT_FALSE(menuAction(main->menuBar(), kNobody)->isEnabled());
    // kNobody has no command handler, so both its menu item and its button come out disabled, and
    // executing it returns false.
    EXPECT_FALSE(toolBar->button(kNobody)->isEnabled());
    EXPECT_FALSE(main->executeCommand(kNobody));
}

// Each case toggles snapshot through one source. Then the Qt menu action, the menu handle's
// MF_CHECKED bit and, after idleUpdate, the tool-bar button must all agree with it.
TEST_F(CommandsTest, UpdateHandlersSetCheckMarks)
{
    struct Case
    {
        const char* name;
        std::function<void()> toggle;
    };
    const Case cases[] = {
        {"menu", [this] { menuAction(main->menuBar(), kSnapshot)->trigger(); }},
        {"tool bar", [this] { toolBar->button(kSnapshot)->trigger(); }},
        {"accelerator", [this] { emit shortcut(main.get(), "Ctrl+Alt+S")->activated(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = snapshot;
        c.toggle();
        EXPECT_NE(snapshot, before);
        QAction* item = menuAction(main->menuBar(), kSnapshot);
        EXPECT_EQ(item->isChecked(), snapshot);
        // Reads the check by command id from the menu handle currently shown, not from the Qt
        // action, so both representations are compared.
        EXPECT_EQ((GetMenuState(main->currentMenu(), kSnapshot, MF_BYCOMMAND) & MF_CHECKED) != 0,
                  snapshot);
        main->idleUpdate();
        EXPECT_EQ(toolBar->button(kSnapshot)->isChecked(), snapshot);
    }
}

TEST_F(CommandsTest, ExceptionInAHandlerStaysInsideTheCommand)
{
    // Giving kNobody a throwing handler also makes it enabled, since a handler now exists.
    view->onCommand(kNobody, []() { throw std::runtime_error("handler fault"); });
    // The exception is caught inside the command and reported as false.
    EXPECT_FALSE(main->executeCommand(kNobody));
    QAction* item = menuAction(main->menuBar(), kNobody);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger(); // must not leave through the event loop
    // A later command still routes and runs normally after the fault.
    EXPECT_TRUE(main->executeCommand(kKickStart));
    EXPECT_EQ(kickStarts, 1);
}

// kKickStart has handlers on the view, the frame and the application; only the view's may run.
TEST_F(CommandsTest, ViewHandlerTakesPrecedenceOverFrameAndApplication)
{
    int frameRuns = 0;
    int appRuns = 0;
    auto* frame = static_cast<TestFrame*>(main->MDIGetActive());
    frame->onCommand(kKickStart, [&]() { ++frameRuns; });
    app->onCommand(kKickStart, [&]() { ++appRuns; });
    EXPECT_TRUE(main->executeCommand(kKickStart));
    EXPECT_EQ(kickStarts, 1);
    EXPECT_EQ(frameRuns, 0);
    // The frame's routing reaches the application when nothing nearer handles the command.
    EXPECT_TRUE(frame->executeCommand(kAppOnly));
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(appRuns, 0);
}

// Checks that SendMessageToDescendants walks the current widget tree, and that a shallow send
// stops at direct children. It also checks that windows added, deleted, re-parented or closed
// mid-walk are handled as they stand at the time.
TEST_F(CommandsTest, MessagesReachEveryDescendantRecursively)
{
    struct Receiver : QWidget, WindowMessageHandler
    {
        using QWidget::QWidget;
        std::vector<unsigned> seen;
        intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t,
                                 bool& handled) override
        {
            // Adding wParam makes each send distinguishable in seen: the first records 0x52C + 2,
            // a later one 0x52C + 3.
            seen.push_back(message + static_cast<unsigned>(wParam));
            handled = true;
            return 1;
        }
    };
    auto* outer = new Receiver(view);
    auto* inner = new Receiver(new QWidget(outer));
    open(131);
    // The return value counts handlers that set handled; outer and inner give at least 2, and only
    // a lower bound is checked.
    const int handled = SendMessageToDescendants(main.get(), 0x52C, 2, 1);
    EXPECT_GE(handled, 2);
    EXPECT_EQ(outer->seen, std::vector<unsigned>{0x52C + 2});
    EXPECT_EQ(inner->seen, std::vector<unsigned>{0x52C + 2});
    // Only the direct children when not deep.
    SendMessageToDescendants(outer, 0x52C, 0, 0, false);
    EXPECT_EQ(inner->seen.size(), 1u);

    // The windows that handlers reach follow the tree: one added, one gone, one moved away.
    auto* added = new Receiver(new QWidget(view));
    delete inner;
    auto* moved = new Receiver(view);
    SendMessageToDescendants(main.get(), 0x52C, 3, 0);
    EXPECT_EQ(added->seen, std::vector<unsigned>{0x52C + 3});
    EXPECT_EQ(moved->seen, std::vector<unsigned>{0x52C + 3});
    // moved is re-parented out of main's tree onto a stack widget, so the next send must not reach
    // it; elsewhere owns and destroys it at scope end.
    QWidget elsewhere;
    moved->setParent(&elsewhere);
    SendMessageToDescendants(main.get(), 0x52C, 4, 0);
    EXPECT_EQ(moved->seen.size(), 1u);
    EXPECT_EQ(outer->seen.back(), 0x52Cu + 4);
    // A handler that closes a window later in the walk: the closed one is passed over.
    struct Closer : QWidget, WindowMessageHandler
    {
        using QWidget::QWidget;
        // Set to a sibling that comes later in host's children, so deleting it happens before the
        // walk reaches it.
        QWidget* victim = nullptr;
        intptr_t OnWindowMessage(unsigned, uintptr_t, intptr_t, bool& handled) override
        {
            delete victim;
            victim = nullptr;
            handled = true;
            return 0;
        }
    };
    auto* host = new QWidget(view);
    auto* closer = new Closer(host);
    closer->victim = new Receiver(host);
    // outer, added and closer each handle the message, giving at least 3; the deleted victim is
    // neither visited nor counted.
    EXPECT_GE(SendMessageToDescendants(main.get(), 0x52C, 5, 0), 3);
}

TEST_F(CommandsTest, DialogBarControlsRunCommandsAndTakeTheirStates)
{
    auto* frame = static_cast<TestFrame*>(main->MDIGetActive());
    // The bar has no parent, so the test owns it and deletes it at the end; its commands route
    // through the frame.
    auto* bar = new DialogBar(
        16105, "Acquisition Parameters", [frame]() -> CommandTarget* { return frame; }, nullptr);
    auto* strobe = new QCheckBox(QStringLiteral("Strobe/Lamp Enable"), bar->panel());
    auto* save = new QPushButton(QStringLiteral("Save"), bar->panel());
    auto* unhandled = new QPushButton(QStringLiteral("Unhandled"), bar->panel());
    // Binds each control to a command id, which both the click routing and findControl and
    // controlId use.
    bar->addControl(strobe, 1019);
    bar->addControl(save, 1569);
    bar->addControl(unhandled, 1570);
    bool strobeOn = false;
    int saves = 0;
    bool saveAllowed = false;
    view->onCommand(1019, [&]() { strobeOn = strobe->isChecked(); });
    view->onCommand(1569, [&]() { ++saves; });
    view->onUpdate(1569, [&](CmdUI& ui) { ui.Enable(saveAllowed); });
    EXPECT_EQ(findControl<QCheckBox>(bar, 1019), strobe);
    EXPECT_EQ(controlId(save), 1569u);

    strobe->click();
    EXPECT_TRUE(strobeOn);
    save->click();
    // The click is refused by the update handler even though the button was never visibly
    // disabled, because the handler is consulted at click time.
    EXPECT_EQ(saves, 0); // its update handler disables it
    bar->updateControls();
    EXPECT_FALSE(save->isEnabled());
    // A control with no command handler is disabled by updateControls, as menu items are.
    EXPECT_FALSE(unhandled->isEnabled());
    saveAllowed = true;
    bar->updateControls();
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(saves, 1);
    delete bar;
}

TEST_F(CommandsTest, WindowTimersDeliverTheirIdsUntilKilled)
{
    // Both timers fire every millisecond, and each delivery appends its id to view->timers.
    view->SetTimer(5, 1);
    view->SetTimer(7, 1);
    ASSERT_TRUE(waitFor([&] {
        return std::count(view->timers.begin(), view->timers.end(), 5u) >= 2 &&
               std::count(view->timers.begin(), view->timers.end(), 7u) >= 1;
    }));
    EXPECT_TRUE(view->KillTimer(5));
    // A second kill of the same id reports false.
    EXPECT_FALSE(view->KillTimer(5));
    EXPECT_TRUE(view->KillTimer(7));
    // Lets pending events run before timers is cleared, so the later check sees only what the new
    // timer delivers.
    QCoreApplication::processEvents();
    view->timers.clear();
    // A timer set again after a kill fires again; one killed does not.
    view->SetTimer(9, 1);
    ASSERT_TRUE(waitFor([&] { return !view->timers.empty(); }));
    EXPECT_TRUE(
        std::all_of(view->timers.begin(), view->timers.end(), [](unsigned id) { return id == 9; }));
    view->KillTimer(9);
}

namespace {

// A strip of count images of 16 x 15 (or twice that at scale 2): image i filled with colour i,
// its top-left pixel the magenta key.
QImage toolBarStripOfColours(int count, int scale)
{
    // Example: count 3 at scale 2 gives a 96 x 30 strip of three 32 x 30 cells.
    QImage strip(16 * scale * count, 15 * scale, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int i = 0; i < count; ++i) {
        const QRect cell(16 * scale * i, 0, 16 * scale, 15 * scale);
        // Hues 0, 40, 80 and so on keep each cell's colour distinct, so order can be checked per
        // icon.
        painter.fillRect(cell, QColor::fromHsv(40 * i, 255, 200));
        // The key square is scale x scale pixels, so at scale 2 it still covers the pixel at (0,
        // 0) of the doubled image.
        painter.fillRect(QRect(cell.topLeft(), QSize(scale, scale)), QColor(255, 0, 255));
    }
    return strip;
}

} // namespace

TEST_F(CommandsTest, ToolBarTakesHighDensityImagesOnlyFromAStripThatMatches)
{
    const QImage strip = toolBarStripOfColours(3, 1);
    const struct
    {
        const char* name;
        QImage doubled;
        bool taken;
    } cases[] = {
        {"none", QImage(), false},
        {"every image at twice the size", toolBarStripOfColours(3, 2), true},
        {"one image short", toolBarStripOfColours(2, 2), false},
        {"the normal size", toolBarStripOfColours(3, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the strip into 16 x 15 icons, one per cell, and may attach the doubled strip's
        // cells as the high-density versions.
        const std::vector<QIcon> icons = ToolBar::stripIcons(strip, QSize(16, 15), c.doubled);
        ASSERT_EQ(icons.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const QImage normal = icons[i].pixmap(QSize(16, 15), 1.0).toImage();
            const QImage dense = icons[i].pixmap(QSize(16, 15), 2.0).toImage();
            EXPECT_EQ(normal.size(), QSize(16, 15));
            // With three normal cells (48 x 15), the 96 x 30 strip matches, but a 64 x 30 strip
            // (two cells) or a 48 x 15 one does not, so those keep 16 x 15.
            EXPECT_EQ(dense.size(), c.taken ? QSize(32, 30) : QSize(16, 15));
            // The images keep their order and the key is transparent at both sizes.
            EXPECT_EQ(normal.pixel(8, 8), QColor::fromHsv(40 * i, 255, 200).rgb());
            // Half the width lands inside the single cell at either size, away from the keyed
            // corner.
            EXPECT_EQ(dense.pixel(dense.width() / 2, 8), QColor::fromHsv(40 * i, 255, 200).rgb());
            // Zero alpha at (0, 0) shows the magenta key was turned transparent.
            EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(dense.pixel(0, 0)), 0);
        }
    }
}
