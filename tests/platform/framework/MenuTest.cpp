/*
 * Exercises a Win32-style menu model, whose handles come from buildMenu over a nested table or
 * from CreateMenu and CreatePopupMenu, and the MenuRenderer that mirrors such a model into Qt
 * menus. The model tests edit one menu through a run of cases and check its command ids after each
 * step, then check state results, the refusals of cycles and unbalanced tables, and that handles
 * are not reused. The renderer tests fill a QMenuBar from a handle and refresh it on aboutToShow
 * or rebuild. They also keep a chosen action alive across a rebuild made while its command runs,
 * and run a pop-up synchronously with trackPopupMenu. Resources is used through its process-wide
 * instance, so its test clears it when done.
 */
#include "platform/framework/Menu.h"

#include "platform/framework/MenuRenderer.h"
#include "platform/framework/Resources.h"
#include "tests/platform/framework/TestApplication.h"

#include <QAction>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::framework;

namespace {

// Each menuPopup opens a level that the next unmatched menuEnd closes. The bar gets two pop-ups:
// File (New, a separator, the Recent pop-up with one item, Exit) and Window.
constexpr MenuEntry kMenu[] = {
    menuPopup("&File"),
    menuItem(32805, "&New\tCtrl+N"),
    menuSeparator(),
    menuPopup("&Recent"),
    menuItem(33064, "one"),
    menuEnd(),
    menuItem(57665, "E&xit"),
    menuEnd(),
    menuPopup("&Window"),
    menuItem(57650, "&Cascade"),
    menuEnd(),
};

// Separators become "-" so a Qt menu's content compares with an expected list of plain strings.
std::vector<std::string> texts(QMenu* menu)
{
    std::vector<std::string> result;
    for (QAction* action : menu->actions()) {
        result.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return result;
}

// Matches the exact title, '&' mnemonic included; null when no action has that text or the
// matching action carries no menu.
QMenu* barMenu(QMenuBar& bar, const QString& title)
{
    for (QAction* action : bar.actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

} // namespace

TEST(MenuModel, ItemsAddressedByCommandAndByPosition)
{
    const HMENU bar = buildMenu(kMenu);
    ASSERT_TRUE(IsMenu(bar));
    // The two top-level items are the File and Window pop-ups.
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const HMENU file = GetSubMenu(bar, 0);
    // Positions in File count every item: New is 0, the separator 1, so Recent is 2.
    const HMENU recent = GetSubMenu(file, 2);
    ASSERT_TRUE(IsMenu(recent));

    // Each case makes one change and then lists the command ids of menu in position order; the
    // cases run in sequence on the same menus, so each expectation includes the earlier cases'
    // changes.
    struct Case
    {
        const char* name;
        std::function<bool()> change;
        HMENU menu;
        std::vector<unsigned> ids;
    };
    // The second case gives the bar handle but command 33064, which sits in Recent, so the
    // by-command search goes down through sub-menus; the third uses position 99 in a four-item
    // menu, which appends.
    const Case cases[] = {
        {"append to a sub-menu found by command",
         [&] { return AppendMenu(findMenuContaining(bar, 33064), MF_STRING, 33065, "two"); },
         recent,
         {33064, 33065}},
        {"insert before a command, searched through sub-menus",
         [&] { return InsertMenu(bar, 33064, MF_BYCOMMAND | MF_STRING, 33066, "zero"); },
         recent,
         {33066, 33064, 33065}},
        {"insert by position past the end appends",
         [&] { return InsertMenu(recent, 99, MF_BYPOSITION | MF_STRING, 33067, "last"); },
         recent,
         {33066, 33064, 33065, 33067}},
        {"modify by command changes id and text",
         [&] { return ModifyMenu(bar, 33064, MF_BYCOMMAND | MF_STRING, 33070, "renamed"); },
         recent,
         {33066, 33070, 33065, 33067}},
        {"delete by position",
         [&] { return DeleteMenu(recent, 0, MF_BYPOSITION); },
         recent,
         {33070, 33065, 33067}},
        {"delete by command",
         [&] { return DeleteMenu(bar, 33067, MF_BYCOMMAND); },
         recent,
         {33070, 33065}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.change());
        std::vector<unsigned> ids;
        // Reads the ids by position so the order of items is checked, not only their presence.
        for (int i = 0; i < GetMenuItemCount(c.menu); ++i) {
            ids.push_back(GetMenuItemID(c.menu, i));
        }
        EXPECT_EQ(ids, c.ids);
    }
    // The lookup by command also starts at the bar and finds the renamed item inside Recent.
    EXPECT_EQ(GetMenuString(bar, 33070, MF_BYCOMMAND), std::optional<std::string>("renamed"));
    EXPECT_EQ(GetMenuItemID(file, 2), 0xFFFFFFFFu); // a sub-menu has no command id
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);          // a separator
    // An unknown command id, or a position past the end of a two-item bar, is refused with false.
    EXPECT_FALSE(DeleteMenu(bar, 12345, MF_BYCOMMAND));
    EXPECT_FALSE(ModifyMenu(bar, 7, MF_BYPOSITION, 1, "x"));

    // Deleting the pop-up item destroys the sub-menu; removing keeps it.
    EXPECT_TRUE(RemoveMenu(file, 2, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    // After the removal File holds New, separator and Exit, so the re-appended Recent lands at
    // position 3, which the next line deletes.
    EXPECT_TRUE(AppendMenu(file, MF_POPUP, recent, "&Recent"));
    EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    // Destroying the bar also destroys its sub-menus, and a destroyed handle reports a count of
    // -1.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST(MenuModel, StatesAndGuards)
{
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "one");
    // CheckMenuItem returns the state the item had before, so checking then unchecking yields
    // unchecked then checked.
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // A command id that names no item returns 0xFFFFFFFF instead of a previous state.
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), 0xFFFFFFFFu);
    // A menu cannot become its own sub-menu, directly or through a child.
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, menu, "self"));
    const HMENU child = CreatePopupMenu();
    AppendMenu(menu, MF_POPUP, child, "child");
    EXPECT_FALSE(AppendMenu(child, MF_POPUP, menu, "cycle"));
    // A handle that names no menu cannot be attached as a sub-menu.
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, 0xDEAD, "missing"));
    // Position 1 holds the empty "child" pop-up, since the three refused appends added nothing.
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_POPUP); // no items: count 0
    // Handles are never reused.
    DestroyMenu(menu);
    // Both menu and its sub-menu child were destroyed, yet the new handle equals neither.
    const HMENU next = CreateMenu();
    EXPECT_NE(next, menu);
    EXPECT_NE(next, child);
    DestroyMenu(next);
}

// A pop-up never closed, or a menuEnd with no open pop-up, makes buildMenu return 0.
TEST(MenuModel, UnbalancedTablesAreRefused)
{
    constexpr MenuEntry open[] = {menuPopup("&File"), menuItem(1, "a")};
    constexpr MenuEntry extraEnd[] = {menuItem(1, "a"), menuEnd()};
    EXPECT_EQ(buildMenu(open), 0u);
    EXPECT_EQ(buildMenu(extraEnd), 0u);
}

TEST(MenuRendererTest, ChangesToTheModelShowUpInTheQtMenus)
{
    testApplication();
    QMenuBar bar;
    const HMENU menu = buildMenu(kMenu);
    // No command-target provider is given; this test only looks at menu texts.
    MenuRenderer renderer(&bar, nullptr);
    renderer.setMenu(menu);
    QMenu* file = barMenu(bar, "&File");
    ASSERT_NE(file, nullptr);
    // The Qt File menu mirrors the model, the Recent pop-up showing as an entry with its title.
    EXPECT_EQ(texts(file), (std::vector<std::string>{"&New\tCtrl+N", "-", "&Recent", "E&xit"}));

    // Given the bar handle, the insertion before Exit lands inside File.
    InsertMenu(menu, 57665, MF_BYCOMMAND | MF_STRING, 57601, "&Open...");
    ModifyMenu(menu, 32805, MF_BYCOMMAND | MF_STRING, 32805, "&New Spectrum");
    DeleteMenu(GetSubMenu(menu, 0), 1, MF_BYPOSITION); // the separator
    // The renderer reads the model again as the menu is about to show, which brings the three
    // edits into the Qt menu.
    emit file->aboutToShow();
    EXPECT_EQ(texts(file),
              (std::vector<std::string>{"&New Spectrum", "&Recent", "&Open...", "E&xit"}));

    // A new top-level pop-up appears in the bar after the next rebuild.
    const HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, 57664, "&About Harlune...");
    AppendMenu(menu, MF_POPUP, help, "&Help");
    // Top-level pop-ups added to the model appear in the bar once rebuild runs.
    renderer.rebuild();
    QMenu* helpMenu = barMenu(bar, "&Help");
    ASSERT_NE(helpMenu, nullptr);
    EXPECT_EQ(texts(helpMenu), std::vector<std::string>{"&About Harlune..."});
    // The help pop-up is a sub-menu of menu by now, so it goes with it.
    DestroyMenu(menu);
}

TEST(ResourcesTest, PromptsAndStrings)
{
    constexpr CommandPrompt prompts[] = {
        {32830, "Kickstart the data acquisition\nKickstart"},
        {1, "no tip"},
    };
    constexpr StringResource strings[] = {{61446, "Configure Data Acquisition"}};
    Resources& resources = Resources::instance();
    resources.addPrompts(prompts);
    resources.addStrings(strings);
    // The text before '\n' is the status prompt and the text after it the tool tip; with no '\n'
    // the tool tip is empty.
    EXPECT_EQ(resources.statusPrompt(32830), "Kickstart the data acquisition");
    EXPECT_EQ(resources.toolTip(32830), "Kickstart");
    EXPECT_EQ(resources.statusPrompt(1), "no tip");
    EXPECT_EQ(resources.toolTip(1), "");
    EXPECT_EQ(resources.LoadString(61446),
              std::optional<std::string>("Configure Data Acquisition"));
    // Unknown string ids give an empty optional and unknown menu ids give 0.
    EXPECT_FALSE(resources.LoadString(2));
    EXPECT_EQ(resources.LoadMenu(999), 0u);
    // The instance is shared with every other test in the process, so the added tables are dropped
    // here.
    resources.clear();
}

// A command chosen from the bar that has the bar rebuilt (another window became active) and
// then runs a nested event loop (a dialog, a script's DoEvents) keeps the chosen item and its
// menu: Qt's menu code returns through them once the command ends. They go after it returned.
TEST(MenuRendererTest, AChosenItemOutlivesTheRebuildOfItsBar)
{
    testApplication();
    // The handler is registered once at construction but calls onNew, so the test can set the
    // command body later.
    struct Target : CommandTarget
    {
        std::function<void()> onNew;
        Target()
        {
            onCommand(32805, [this] { onNew(); });
        }
    } target;
    QMenuBar bar;
    const HMENU menu = buildMenu(kMenu);
    // A second handle from the same table, so that setMenu(other) makes the renderer rebuild the
    // bar.
    const HMENU other = buildMenu(kMenu);
    MenuRenderer renderer(&bar, [&]() -> CommandTarget* { return &target; });
    renderer.setMenu(menu);
    QMenu* file = barMenu(bar, "&File");
    ASSERT_NE(file, nullptr);
    // Fills File from the model; its first action is then New, whose id the target handles.
    emit file->aboutToShow();
    ASSERT_FALSE(file->actions().isEmpty());
    // QPointer turns null when its object is deleted, which is how a free is detected.
    QPointer<QAction> chosen(file->actions().front());
    QPointer<QMenu> itsMenu(file);
    bool aliveInside = false;
    target.onNew = [&] {
        renderer.setMenu(other);
        // Deferred deletes run here, as in a modal loop or a script's DoEvents.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        // Forces the pending deferred deletes, so anything the rebuild scheduled for deletion
        // would be gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInside = !chosen.isNull() && !itsMenu.isNull();
    };
    // Triggering runs the command through the target synchronously, so aliveInside is set before
    // this returns.
    chosen->trigger();
    EXPECT_TRUE(aliveInside) << "the chosen item or its menu was freed while its command ran";
    ASSERT_FALSE(chosen.isNull());
    // A different File menu in the bar shows that the rebuild did happen.
    EXPECT_NE(barMenu(bar, "&File"), itsMenu.data()) << "the bar was not rebuilt";
    // Back in the event loop, the old menu goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chosen.isNull());
    EXPECT_TRUE(itsMenu.isNull());
    DestroyMenu(menu);
    DestroyMenu(other);
}

TEST(MenuRendererTest, PopupMenuRunsTheChosenCommand)
{
    testApplication();
    struct Target : CommandTarget
    {
        std::vector<unsigned> ran;
        Target()
        {
            // Each id handled in the range is recorded, so the test can see whether the chosen
            // command ran.
            onCommandRange(16000, 16109, [this](unsigned id) { ran.push_back(id); });
        }
    } target;
    constexpr MenuEntry popupTable[] = {
        menuPopup("&Main Toolbars..."),
        menuItem(16000, "&General"),
        menuItem(16001, "&Tundra"),
        menuEnd(),
    };
    const HMENU popup = buildMenu(popupTable);
    struct Case
    {
        const char* name;
        const char* choose; // item text, or nothing: the menu is dismissed
        unsigned expected;
    };
    const Case cases[] = {{"chosen", "&Tundra", 16001}, {"dismissed", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.ran.clear();
        // Queued with no delay, this runs once trackPopupMenu's loop is running, with the pop-up
        // as the active pop-up widget.
        QTimer::singleShot(0, [&c]() {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(open, nullptr);
            for (QAction* action : open->actions()) {
                if (c.choose != nullptr && action->text() == QString::fromLatin1(c.choose)) {
                    // As the user does: highlight the item and press Return.
                    open->setActiveAction(action);
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(open, &press);
                    return;
                }
            }
            // Reached when nothing is to be chosen or no label matches; closing the pop-up
            // dismisses it.
            open->close();
        });
        // Returns the chosen command id, 0 when dismissed, and the expectations below show the
        // command also ran on the target.
        const unsigned chosen = MenuRenderer::trackPopupMenu(
            GetSubMenu(popup, 0), QPoint(10, 10), [&]() -> CommandTarget* { return &target; });
        EXPECT_EQ(chosen, c.expected);
        EXPECT_EQ(target.ran,
                  c.expected == 0 ? std::vector<unsigned>{} : std::vector<unsigned>{c.expected});
    }
    DestroyMenu(popup);
}
