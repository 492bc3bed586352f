/*
 * Lets scripts read, build and change the program's menus: the shared template menus of spectrum,
 * grid and graph windows, and any menu handle through thin wrappers of the framework's menu calls.
 * Handles, flags, item numbers and texts arrive as plain integers and strings. menuOf, flagsOf,
 * itemOf and itemChange check them first and refuse with a reason, so a member answers 0, false or
 * an empty string instead of passing a bad value on. Changing a template goes through the frame's
 * store and then redrawAll, which hands the menu to every open child of that kind and redraws the
 * menu bar.
 */
#include "app/automation/I_GenMenu.h"

#include "app/automation/AutomationFrame.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"
#include "platform/framework/Menu.h"

#include <optional>
#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using ChildKind = AutomationFrame::ChildKind;
namespace fw = platform::framework;

namespace {

// Resource ids of the program's own spectrum, grid and graph menus, which the ReloadDefault
// members load anew.
constexpr unsigned kSpectrumMenuResource = 129;
constexpr unsigned kGridMenuResource = 131;
constexpr unsigned kGraphMenuResource = 210;

// The flags of the type library's MENUFLAGS.
constexpr unsigned kItemFlags = fw::MF_GRAYED | fw::MF_DISABLED | fw::MF_CHECKED | fw::MF_POPUP |
                                fw::MF_MENUBARBREAK | fw::MF_MENUBREAK | fw::MF_HILITE |
                                fw::MF_BYPOSITION | fw::MF_SEPARATOR;
// The framework's answer for an item it cannot find. Members that pass on a previous state or the
// current state turn it into 0.
constexpr unsigned kNotAMenuItem = 0xFFFFFFFF;

// The checks below name nothing, with why (a client's call fails with it, a script gets the
// plain answer), for a handle, flags or an item the member cannot take.
bool menuRefuse(const std::string& why)
{
    // The bool members return this answer directly, as in "return menuRefuse(...)".
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// Zero and negative values are refused without asking the framework. A positive value must still
// pass IsMenu.
std::optional<fw::HMENU> menuOf(int32_t hmenu)
{
    if (hmenu <= 0 || !fw::IsMenu(static_cast<fw::HMENU>(hmenu))) {
        menuRefuse(std::to_string(hmenu) + " is not a menu.");
        return std::nullopt;
    }
    return static_cast<fw::HMENU>(hmenu);
}

// Flags holding only bits of allowed.
std::optional<unsigned> flagsOf(int32_t flags, unsigned allowed)
{
    // The int is read as its unsigned bit pattern. Example: with allowed = MF_BYPOSITION |
    // MF_CHECKED, flags of MF_BYPOSITION pass, but adding MF_POPUP is refused.
    const auto bits = static_cast<unsigned>(flags);
    if ((bits & ~allowed) != 0) {
        menuRefuse("the flags " + std::to_string(flags) + " hold bits the member does not take.");
        return std::nullopt;
    }
    return bits;
}

// An item by position (MF_BYPOSITION in flags) or by command id: a negative value, or a
// position past the last item, names none.
std::optional<unsigned> itemOf(fw::HMENU menu, int32_t item, unsigned flags)
{
    const bool byPosition = (flags & fw::MF_BYPOSITION) != 0;
    const int count = fw::GetMenuItemCount(menu);
    // Example: for a menu of 3 items, position 3 is refused with "0 to 2". By command id only a
    // negative value is refused, and the framework decides whether the id exists.
    if (item < 0 || (byPosition && item >= count)) {
        menuRefuse(byPosition ? "the menu's items are at 0 to " + std::to_string(count - 1) +
                                    ", not " + std::to_string(item) + "."
                              : std::to_string(item) + " is not a command id.");
        return std::nullopt;
    }
    return static_cast<unsigned>(item);
}

// The text cut to at most n bytes without splitting a UTF-8 character.
std::string menuCutText(std::string text, size_t n)
{
    // Example: "aé" is 3 bytes, with é taking two. Cut to n = 2, text[2] is a continuation byte,
    // so end steps back to 1 and "a" is kept. Reading text[n] is in range here because size
    // exceeds n.
    if (text.size() <= n)
        return text;
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// Returns the template handle as the integer that scripts pass back to the Set and item members.
int32_t templateMenu(ChildKind kind)
{
    return static_cast<int32_t>(requireAutomationFrame().templateMenu(kind));
}

// Every child frame of the kind, in MDI order by a walk of its own, takes no menu and then the
// template's menu; the menu bar redraws last.
bool redrawAll(ChildKind kind)
{
    AutomationFrame& frame = requireAutomationFrame();
    const fw::HMENU shared = frame.templateMenu(kind);
    // Only children that are still windows and of this kind are touched. Frames of other kinds
    // keep their menus.
    for (uint32_t child : frame.childWindows()) {
        if (frame.isWindow(child) && frame.childKind(child) == kind) {
            frame.updateFrameMenu(child, 0);
            frame.updateFrameMenu(child, shared);
        }
    }
    frame.drawMenuBar();
    // Always answers true, so the RedrawAll members never report a failure.
    return true;
}

bool setTemplateMenu(ChildKind kind, int32_t hmenu)
{
    const auto menu = menuOf(hmenu);
    if (!menu)
        return false;
    // The frame's template changes before any child is told, so redrawAll hands out the new
    // handle.
    requireAutomationFrame().setTemplateMenu(kind, *menu);
    return redrawAll(kind);
}

bool reloadTemplateMenu(ChildKind kind, unsigned resourceId)
{
    const fw::HMENU menu = requireAutomationFrame().loadMenu(resourceId);
    // The loaded handle is checked here and again by menuOf inside setTemplateMenu, which also
    // refuses it if its integer form is not positive.
    if (!fw::IsMenu(menu))
        return menuRefuse("the program's menu could not be loaded.");
    return setTemplateMenu(kind, static_cast<int32_t>(menu));
}

// Checks a menu, an item and a text for the functions that add or change an item.
struct ItemChange
{
    fw::HMENU menu;
    unsigned position;
    unsigned flags;
};

std::optional<ItemChange> itemChange(int32_t hmenu, int32_t pos, int32_t flags,
                                     const std::string& text, bool appending)
{
    // Both menuOf and flagsOf run before either result is tested, so a call with a bad handle and
    // bad flags reports both reasons.
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, kItemFlags);
    if (!menu || !bits)
        return std::nullopt;
    // Text longer than kMaxItemText bytes is refused, not cut.
    if (text.size() > I_GenMenu::kMaxItemText) {
        menuRefuse("an item's text holds at most " + std::to_string(I_GenMenu::kMaxItemText) +
                   " bytes.");
        return std::nullopt;
    }
    // Appending ignores pos and clears MF_BYPOSITION, so there is no position to check.
    if (appending)
        return ItemChange{*menu, 0, *bits & ~fw::MF_BYPOSITION};
    // Inserting by position may name the place after the last item.
    const int count = fw::GetMenuItemCount(*menu);
    // Example: with 3 items, by position 3 is accepted and places the new item last, but 4 is
    // refused. By command id only a negative value is refused.
    if (pos < 0 || ((*bits & fw::MF_BYPOSITION) != 0 && pos > count)) {
        menuRefuse((*bits & fw::MF_BYPOSITION) != 0
                       ? "the menu's places are 0 to " + std::to_string(count) + ", not " +
                             std::to_string(pos) + "."
                       : std::to_string(pos) + " is not a command id.");
        return std::nullopt;
    }
    // MF_BYPOSITION stays in the returned flags, so the framework reads position the same way it
    // was checked.
    return ItemChange{*menu, static_cast<unsigned>(pos), *bits};
}

} // namespace

I_GenMenu::I_GenMenu() : AutomationObject(platform::automation::findClassByName("I_GenMenu")) {}

const DispatchTable& I_GenMenu::table()
{
    // Built once, on first use. Each list names the parameters that scripts see, in the member's
    // argument order.
    static const DispatchTable t = [] {
        using C = I_GenMenu;
        DispatchBinder<C> b;
        b.method("GetSpectrumMenu", &C::GetSpectrumMenu)
            .method("GetGridMenu", &C::GetGridMenu)
            .method("GetGraphMenu", &C::GetGraphMenu)
            .method("ReloadDefaultSpectrumMenu", &C::ReloadDefaultSpectrumMenu)
            .method("ReloadDefaultGridMenu", &C::ReloadDefaultGridMenu)
            .method("ReloadDefaultGraphMenu", &C::ReloadDefaultGraphMenu)
            .method("SetSpectrumMenu", &C::SetSpectrumMenu, {"hmenu"})
            .method("SetGridMenu", &C::SetGridMenu, {"hmenu"})
            .method("SetGraphMenu", &C::SetGraphMenu, {"hmenu"})
            .method("AppendMenu", &C::AppendMenu, {"hmenu", "flags", "id", "Text"})
            .method("CheckMenuItem", &C::CheckMenuItem, {"hmenu", "id", "check"})
            .method("CheckMenuRadioItem", &C::CheckMenuRadioItem,
                    {"hmenu", "first", "last", "check", "flags"})
            .method("CreateMenu", &C::CreateMenu)
            .method("CreatePopupMenu", &C::CreatePopupMenu)
            .method("DeleteMenu", &C::DeleteMenu, {"hmenu", "pos", "flags"})
            .method("DestroyMenu", &C::DestroyMenu, {"hmenu"})
            .method("EnableMenuItem", &C::EnableMenuItem, {"hmenu", "pos", "ena"})
            .method("GetMenuItemCount", &C::GetMenuItemCount, {"hmenu"})
            .method("GetMenuItemID", &C::GetMenuItemID, {"hmenu", "pos"})
            .method("GetMenuState", &C::GetMenuState, {"hmenu", "pos", "flags"})
            .method("GetMenuString", &C::GetMenuString, {"hmenu", "pos", "flags"})
            .method("GetSubMenu", &C::GetSubMenu, {"hmenu", "pos"})
            .method("InsertMenu", &C::InsertMenu, {"hmenu", "pos", "flags", "id", "Text"})
            .method("ModifyMenu", &C::ModifyMenu, {"hmenu", "pos", "flags", "id", "Text"})
            .method("RemoveMenu", &C::RemoveMenu, {"hmenu", "pos", "flags"})
            .method("RedrawAllSpectrumMenus", &C::RedrawAllSpectrumMenus)
            .method("RedrawAllGridMenus", &C::RedrawAllGridMenus)
            .method("RedrawAllGraphMenus", &C::RedrawAllGraphMenus);
        return b.table();
    }();
    return t;
}

int32_t I_GenMenu::GetSpectrumMenu()
{
    return templateMenu(ChildKind::Spectrum);
}

int32_t I_GenMenu::GetGridMenu()
{
    return templateMenu(ChildKind::Grid);
}

int32_t I_GenMenu::GetGraphMenu()
{
    return templateMenu(ChildKind::Graph);
}

bool I_GenMenu::ReloadDefaultSpectrumMenu()
{
    // Each reload takes a fresh copy from the program's resources, installs it as the template and
    // redraws every window of the kind.
    return reloadTemplateMenu(ChildKind::Spectrum, kSpectrumMenuResource);
}

bool I_GenMenu::ReloadDefaultGridMenu()
{
    return reloadTemplateMenu(ChildKind::Grid, kGridMenuResource);
}

bool I_GenMenu::ReloadDefaultGraphMenu()
{
    return reloadTemplateMenu(ChildKind::Graph, kGraphMenuResource);
}

bool I_GenMenu::SetSpectrumMenu(int32_t hmenu)
{
    return setTemplateMenu(ChildKind::Spectrum, hmenu);
}

bool I_GenMenu::SetGridMenu(int32_t hmenu)
{
    return setTemplateMenu(ChildKind::Grid, hmenu);
}

bool I_GenMenu::SetGraphMenu(int32_t hmenu)
{
    return setTemplateMenu(ChildKind::Graph, hmenu);
}

bool I_GenMenu::AppendMenu(int32_t hmenu, int32_t flags, int32_t id, const std::string& Text)
{
    // The 0 only fills the pos argument, which itemChange ignores when appending.
    const auto change = itemChange(hmenu, 0, flags, Text, true);
    if (!change)
        return false;
    // A negative id is passed on as its unsigned bit pattern.
    return fw::AppendMenu(change->menu, change->flags, static_cast<uint32_t>(id), Text);
}

int32_t I_GenMenu::CheckMenuItem(int32_t hmenu, int32_t id, int32_t check)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(check, fw::MF_BYPOSITION | fw::MF_CHECKED);
    if (!menu || !bits)
        return 0;
    const auto item = itemOf(*menu, id, *bits);
    if (!item)
        return 0;
    // The answer is the item's previous check state. 0 also stands for a refused call or an
    // unknown item, so the two cannot be told apart.
    const unsigned previous = fw::CheckMenuItem(*menu, *item, *bits);
    return previous == kNotAMenuItem ? 0 : static_cast<int32_t>(previous);
}

bool I_GenMenu::CheckMenuRadioItem(int32_t hmenu, int32_t first, int32_t last, int32_t check,
                                   int32_t flags)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, fw::MF_BYPOSITION);
    if (!menu || !bits)
        return false;
    // The framework takes unsigned values, so negatives are refused here instead of wrapping to
    // large ones. first, last and check are not compared with the item count.
    if (first < 0 || last < 0 || check < 0)
        return menuRefuse("the items " + std::to_string(first) + ", " + std::to_string(last) +
                          " and " + std::to_string(check) + " are not all 0 or more.");
    return fw::CheckMenuRadioItem(*menu, static_cast<unsigned>(first), static_cast<unsigned>(last),
                                  static_cast<unsigned>(check), *bits);
}

int32_t I_GenMenu::CreateMenu()
{
    // The new handle is returned as an integer that a script can pass back to the other members.
    return static_cast<int32_t>(fw::CreateMenu());
}

int32_t I_GenMenu::CreatePopupMenu()
{
    return static_cast<int32_t>(fw::CreatePopupMenu());
}

bool I_GenMenu::DeleteMenu(int32_t hmenu, int32_t pos, int32_t flags)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, fw::MF_BYPOSITION);
    if (!menu || !bits)
        return false;
    const auto item = itemOf(*menu, pos, *bits);
    return item && fw::DeleteMenu(*menu, *item, *bits);
}

bool I_GenMenu::DestroyMenu(int32_t hmenu)
{
    const auto menu = menuOf(hmenu);
    if (!menu)
        return false;
    // A menu that a template or a window holds would leave them with a dead handle.
    for (fw::HMENU held : requireAutomationFrame().menusInUse())
        if (fw::menuContains(held, *menu))
            return menuRefuse("the menu is in use by the program's windows.");
    // Reached only when no menu the frame reports in use contains this one.
    return fw::DestroyMenu(*menu);
}

int32_t I_GenMenu::EnableMenuItem(int32_t hmenu, int32_t pos, int32_t ena)
{
    const auto menu = menuOf(hmenu);
    // Only the position, grayed and disabled bits are taken.
    const auto bits = flagsOf(ena, fw::MF_BYPOSITION | fw::MF_GRAYED | fw::MF_DISABLED);
    if (!menu || !bits)
        return 0;
    const auto item = itemOf(*menu, pos, *bits);
    if (!item)
        return 0;
    // The answer is the item's previous state, or 0 for a refusal or an unknown item.
    const unsigned previous = fw::EnableMenuItem(*menu, *item, *bits);
    return previous == kNotAMenuItem ? 0 : static_cast<int32_t>(previous);
}

int32_t I_GenMenu::GetMenuItemCount(int32_t hmenu)
{
    const auto menu = menuOf(hmenu);
    // A refused handle answers 0, the same as an empty menu.
    return menu ? fw::GetMenuItemCount(*menu) : 0;
}

int32_t I_GenMenu::GetMenuItemID(int32_t hmenu, int32_t pos)
{
    const auto menu = menuOf(hmenu);
    if (!menu)
        return 0;
    // The item is always named by position here, so pos must lie within the menu's items.
    const auto item = itemOf(*menu, pos, fw::MF_BYPOSITION);
    if (!item)
        return 0;
    return static_cast<int32_t>(fw::GetMenuItemID(*menu, static_cast<int>(*item)));
}

int32_t I_GenMenu::GetMenuState(int32_t hmenu, int32_t pos, int32_t flags)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, fw::MF_BYPOSITION);
    if (!menu || !bits)
        return 0;
    const auto item = itemOf(*menu, pos, *bits);
    if (!item)
        return 0;
    // The state comes back as its bit pattern cast to int32_t. An unknown item and a refused call
    // both give 0.
    const unsigned state = fw::GetMenuState(*menu, *item, *bits);
    return state == kNotAMenuItem ? 0 : static_cast<int32_t>(state);
}

std::string I_GenMenu::GetMenuString(int32_t hmenu, int32_t pos, int32_t flags)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, fw::MF_BYPOSITION);
    if (!menu || !bits)
        return {};
    const auto item = itemOf(*menu, pos, *bits);
    if (!item)
        return {};
    // A missing string becomes empty. The text is cut to kMaxReadText bytes on a UTF-8 character
    // boundary.
    return menuCutText(fw::GetMenuString(*menu, *item, *bits).value_or(std::string()),
                       kMaxReadText);
}

int32_t I_GenMenu::GetSubMenu(int32_t hmenu, int32_t pos)
{
    const auto menu = menuOf(hmenu);
    if (!menu)
        return 0;
    const auto item = itemOf(*menu, pos, fw::MF_BYPOSITION);
    // 0 answers both a refused position and an item without a submenu.
    return item ? static_cast<int32_t>(fw::GetSubMenu(*menu, static_cast<int>(*item))) : 0;
}

bool I_GenMenu::InsertMenu(int32_t hmenu, int32_t pos, int32_t flags, int32_t id,
                           const std::string& Text)
{
    const auto change = itemChange(hmenu, pos, flags, Text, false);
    if (!change)
        return false;
    const bool inserted = fw::InsertMenu(change->menu, change->position, change->flags,
                                         static_cast<uint32_t>(id), Text);
    redrawAll(ChildKind::Spectrum);
    return inserted;
}

bool I_GenMenu::ModifyMenu(int32_t hmenu, int32_t pos, int32_t flags, int32_t id,
                           const std::string& Text)
{
    const auto change = itemChange(hmenu, pos, flags, Text, false);
    if (!change)
        return false;
    // itemChange accepts the place after the last item, which insertion needs. Modifying needs an
    // existing item, so itemOf checks pos again and refuses position count.
    const auto item = itemOf(change->menu, pos, change->flags);
    return item &&
           fw::ModifyMenu(change->menu, *item, change->flags, static_cast<uint32_t>(id), Text);
}

bool I_GenMenu::RemoveMenu(int32_t hmenu, int32_t pos, int32_t flags)
{
    const auto menu = menuOf(hmenu);
    const auto bits = flagsOf(flags, fw::MF_BYPOSITION);
    if (!menu || !bits)
        return false;
    const auto item = itemOf(*menu, pos, *bits);
    return item && fw::RemoveMenu(*menu, *item, *bits);
}

bool I_GenMenu::RedrawAllSpectrumMenus()
{
    return redrawAll(ChildKind::Spectrum);
}

bool I_GenMenu::RedrawAllGridMenus()
{
    return redrawAll(ChildKind::Grid);
}

bool I_GenMenu::RedrawAllGraphMenus()
{
    return redrawAll(ChildKind::Graph);
}
