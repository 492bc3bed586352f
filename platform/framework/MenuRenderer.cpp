#include "platform/framework/MenuRenderer.h"

#include "platform/framework/Commands.h"
#include "platform/framework/Resources.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <map>
#include <utility>
#include <vector>

namespace platform::framework {

namespace {

// The frames' pop-up hooks (GUI thread only).
std::map<const QWidget*, MenuRenderer::PopupHook>& popupHooks()
{
    static std::map<const QWidget*, MenuRenderer::PopupHook> hooks;
    return hooks;
}

constexpr const char* kModelMenuProperty = "harluneModelMenu";

// Tells the hook of the menu's frame that the menu loop ended, once no pop-up is open any more.
void endMenuLoopLater(QWidget* widget)
{
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, [guard]() {
        if (guard.isNull() || QApplication::activePopupWidget() != nullptr) {
            return;
        }
        if (const MenuRenderer::PopupHook* hook = MenuRenderer::popupHookFor(guard)) {
            if (hook->menuLoopEnded) {
                hook->menuLoopEnded();
            }
        }
    });
}

// Menus and actions that a rebuild took out of the bar while a command chosen from the bar was
// still running. Qt's menu code returns through the chosen action and its menu once the command
// ends, and the command may run nested event loops (a dialog, a script's DoEvents) in which a
// deferred delete would free them under it: they are kept until the outermost command ended.
int& activeCommands()
{
    static int depth = 0;
    return depth;
}

std::vector<QPointer<QObject>>& retired()
{
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

// Gives up a menu or an action the bar no longer shows: at once when no command of the bar is
// on the stack, else once the outermost one has returned.
void retire(QObject* object, bool deleteNow)
{
    if (activeCommands() > 0) {
        retired().emplace_back(object);
    } else if (deleteNow) {
        delete object;
    } else {
        object->deleteLater();
    }
}

// Takes every action out of a bar or menu; those the widget owns and its sub-menus are retired.
void clearActions(QWidget* widget)
{
    for (QAction* action : widget->actions()) {
        widget->removeAction(action);
        // A sub-menu's action belongs to its menu, which goes below.
        if (action->parent() == widget) {
            retire(action, true);
        }
    }
    for (QMenu* old : widget->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        retire(old, false);
    }
}

// Counts a command chosen from a menu while it runs; the outermost one's end lets the retired
// menus go, after the menu code that is still to return through them (deferred deletes run
// only once control is back in the event loop that was running when they were asked for).
class ActiveCommand
{
public:
    ActiveCommand() { ++activeCommands(); }
    ~ActiveCommand()
    {
        if (--activeCommands() > 0) {
            return;
        }
        for (const QPointer<QObject>& object : std::exchange(retired(), {})) {
            if (!object.isNull()) {
                object->deleteLater();
            }
        }
    }
    ActiveCommand(const ActiveCommand&) = delete;
    ActiveCommand& operator=(const ActiveCommand&) = delete;
};

// Whether an item's state (GetMenuState by position) is a separator's.
bool isSeparator(unsigned state)
{
    return (state & MF_POPUP) == 0 && (state & MF_SEPARATOR) != 0;
}

QAction* commandAction(QObject* parent, HMENU menu, int position,
                       std::function<CommandTarget*()> route)
{
    const unsigned id = GetMenuItemID(menu, position);
    const unsigned state = GetMenuState(menu, static_cast<unsigned>(position), MF_BYPOSITION);
    const std::string text =
        GetMenuString(menu, static_cast<unsigned>(position), MF_BYPOSITION).value_or("");
    auto* action = new QAction(QString::fromStdString(text), parent);
    action->setData(id);
    action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
    action->setCheckable((state & MF_CHECKED) != 0);
    action->setChecked((state & MF_CHECKED) != 0);
    const std::string prompt = Resources::instance().statusPrompt(id);
    if (!prompt.empty()) {
        action->setStatusTip(QString::fromStdString(prompt));
    }
    QObject::connect(action, &QAction::triggered, action, [action, id, route]() {
        const ActiveCommand active;
        QPointer<QWidget> owner = qobject_cast<QWidget*>(action->parent());
        if (CommandTarget* target = route ? route() : nullptr) {
            executeCommand(*target, id);
        }
        if (const MenuRenderer::PopupHook* hook = MenuRenderer::popupHookFor(owner)) {
            if (hook->commandChosen) {
                hook->commandChosen(id);
            }
        }
    });
    return action;
}

void updateItems(HMENU menu, CommandTarget& route)
{
    // By position and re-reading the count: an update handler may add or remove items.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const unsigned state = GetMenuState(menu, static_cast<unsigned>(i), MF_BYPOSITION);
        if ((state & (MF_POPUP | MF_SEPARATOR)) != 0) {
            continue;
        }
        const unsigned id = GetMenuItemID(menu, i);
        const CommandState command = queryCommandState(route, id);
        // The handler may have changed the menu; find the item again by position.
        if (i >= GetMenuItemCount(menu) || GetMenuItemID(menu, i) != id) {
            continue;
        }
        EnableMenuItem(menu, static_cast<unsigned>(i),
                       MF_BYPOSITION | (command.enabled ? MF_ENABLED : MF_GRAYED));
        if (command.check) {
            CheckMenuItem(menu, static_cast<unsigned>(i),
                          MF_BYPOSITION | (*command.check != 0 ? MF_CHECKED : MF_UNCHECKED));
        }
        if (command.text) {
            ModifyMenu(menu, static_cast<unsigned>(i), MF_BYPOSITION | MF_STRING, id,
                       *command.text);
            CheckMenuItem(menu, static_cast<unsigned>(i), MF_BYPOSITION | (state & MF_CHECKED));
            EnableMenuItem(menu, static_cast<unsigned>(i),
                           MF_BYPOSITION | (command.enabled ? MF_ENABLED : MF_GRAYED));
        }
    }
}

} // namespace

MenuRenderer::MenuRenderer(QMenuBar* bar, std::function<CommandTarget*()> route, QObject* parent)
    : QObject(parent), m_bar(bar), m_route(std::move(route))
{
    m_observer = addMenuObserver([this](HMENU changed) {
        if (changed == m_menu || !IsMenu(m_menu)) {
            scheduleRebuild();
        }
    });
}

MenuRenderer::~MenuRenderer()
{
    removeMenuObserver(m_observer);
}

void MenuRenderer::setMenu(HMENU menu)
{
    if (menu == m_menu) {
        return;
    }
    m_menu = menu;
    rebuild();
}

void MenuRenderer::scheduleRebuild()
{
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this]() {
        // A rebuild since (setMenu's) has brought the bar up to date already.
        if (!m_rebuildPending) {
            return;
        }
        m_rebuildPending = false;
        rebuild();
    });
}

void MenuRenderer::rebuild()
{
    if (m_bar.isNull()) {
        return;
    }
    // A pop-up of the bar that is open now is rebuilt when it closes.
    for (QMenu* open : m_bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) {
            connect(open, &QMenu::aboutToHide, this, &MenuRenderer::scheduleRebuild,
                    Qt::SingleShotConnection);
            return;
        }
    }
    // This rebuild serves one that was scheduled before it.
    m_rebuildPending = false;
    clearActions(m_bar);
    if (!IsMenu(m_menu)) {
        return;
    }
    for (int i = 0; i < GetMenuItemCount(m_menu); ++i) {
        const unsigned state = GetMenuState(m_menu, static_cast<unsigned>(i), MF_BYPOSITION);
        // A pop-up's state holds its item count in the high byte, which may look like
        // MF_SEPARATOR: only a non-pop-up is a separator.
        if (isSeparator(state)) {
            continue;
        }
        if ((state & MF_POPUP) == 0) {
            m_bar->addAction(commandAction(m_bar, m_menu, i, m_route));
            continue;
        }
        const HMENU sub = GetSubMenu(m_menu, i);
        const QString title = QString::fromStdString(
            GetMenuString(m_menu, static_cast<unsigned>(i), MF_BYPOSITION).value_or(""));
        auto* qtMenu = new QMenu(title, m_bar);
        auto route = m_route;
        connect(qtMenu, &QMenu::aboutToShow, qtMenu,
                [self = QPointer<MenuRenderer>(this), qtMenu, sub, route]() {
                    openPopup(qtMenu, sub, 0, route);
                    if (self && self->m_extender) {
                        self->m_extender(qtMenu, sub);
                    }
                });
        connect(qtMenu, &QMenu::aboutToHide, qtMenu, [qtMenu]() { endMenuLoopLater(qtMenu); });
        // Filled once now as well, so the actions exist (shortcuts, tests) before it opens.
        fillMenu(qtMenu, sub, nullptr);
        if (m_extender) {
            m_extender(qtMenu, sub);
        }
        QAction* action = m_bar->addMenu(qtMenu);
        action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
    }
}

void MenuRenderer::setPopupHook(QWidget* frame, PopupHook hook)
{
    if (frame != nullptr) {
        popupHooks()[frame] = std::move(hook);
    }
}

void MenuRenderer::clearPopupHook(QWidget* frame)
{
    popupHooks().erase(frame);
}

const MenuRenderer::PopupHook* MenuRenderer::popupHookFor(const QWidget* widget)
{
    auto& hooks = popupHooks();
    for (; widget != nullptr && !hooks.empty(); widget = widget->parentWidget()) {
        if (const auto found = hooks.find(widget); found != hooks.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

HMENU MenuRenderer::modelMenu(const QMenu* qtMenu)
{
    return qtMenu != nullptr ? qtMenu->property(kModelMenuProperty).toUInt() : 0;
}

void MenuRenderer::openPopup(QMenu* qtMenu, HMENU menu, HMENU parentMenu,
                             std::function<CommandTarget*()> route)
{
    fillMenu(qtMenu, menu, route);
    const PopupHook* hook = popupHookFor(qtMenu);
    if (hook == nullptr || !hook->popupShown) {
        return;
    }
    QPointer<QMenu> guard(qtMenu);
    hook->popupShown(menu, qtMenu, parentMenu, [guard, menu, route]() {
        if (!guard.isNull()) {
            fillActions(guard, menu, route);
        }
    });
}

void MenuRenderer::fillMenu(QMenu* qtMenu, HMENU menu, std::function<CommandTarget*()> route)
{
    if (qtMenu == nullptr) {
        return;
    }
    if (CommandTarget* target = route ? route() : nullptr) {
        updateItems(menu, *target);
    }
    fillActions(qtMenu, menu, std::move(route));
}

void MenuRenderer::fillActions(QMenu* qtMenu, HMENU menu, std::function<CommandTarget*()> route)
{
    if (qtMenu == nullptr) {
        return;
    }
    qtMenu->setProperty(kModelMenuProperty, static_cast<unsigned>(menu));
    clearActions(qtMenu);
    if (!IsMenu(menu)) {
        return;
    }
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const unsigned state = GetMenuState(menu, static_cast<unsigned>(i), MF_BYPOSITION);
        if (isSeparator(state)) {
            qtMenu->addSeparator();
        } else if ((state & MF_POPUP) != 0) {
            const HMENU sub = GetSubMenu(menu, i);
            auto* subMenu = new QMenu(
                QString::fromStdString(
                    GetMenuString(menu, static_cast<unsigned>(i), MF_BYPOSITION).value_or("")),
                qtMenu);
            connect(subMenu, &QMenu::aboutToShow, subMenu,
                    [subMenu, sub, menu, route]() { openPopup(subMenu, sub, menu, route); });
            fillMenu(subMenu, sub, nullptr);
            QAction* action = qtMenu->addMenu(subMenu);
            action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
        } else {
            qtMenu->addAction(commandAction(qtMenu, menu, i, route));
        }
    }
}

unsigned MenuRenderer::trackPopupMenu(HMENU menu, const QPoint& globalPos,
                                      std::function<CommandTarget*()> route, QWidget* parent)
{
    // The menu runs a loop of its own, in which its parent may be destroyed (and the menu
    // with it): it is never an object of this stack frame.
    const QPointer<QWidget> owner(parent);
    const QPointer<QMenu> popup(new QMenu(parent));
    // The actions run the command themselves; exec only tells which one was chosen.
    openPopup(popup, menu, 0, route);
    QAction* chosen = popup->exec(globalPos);
    const unsigned id = chosen != nullptr && !popup.isNull() ? chosen->data().toUInt() : 0;
    delete popup.data();
    if (owner.isNull() && parent != nullptr) {
        return id;
    }
    if (const PopupHook* hook = popupHookFor(parent); hook != nullptr && hook->menuLoopEnded) {
        hook->menuLoopEnded();
    }
    return id;
}

} // namespace platform::framework
