/*
 * Implements the main MDI window: a QMainWindow whose central QMdiArea holds ChildFrame
 * sub-windows, plus a platform window handle whose messages arrive through windowProc. Activating
 * a sub-window triggers four things: the menu switches at once through MenuRenderer (the
 * template's shared menu or the default menu), the accelerator shortcuts are rebuilt, a
 * view-activation notice is queued, and a caption update is queued. Commands from the menus, the
 * shortcuts and the Window menu all use OnCmdMsg's routing: the active view, the active child
 * frame, this frame, then the Application. An application-wide event filter lets accelerators win
 * over the focus widget, follows the children's titles and states into the caption, and after a
 * layout change queues keepChildrenInside. keepChildrenInside remembers the geometry it overrode,
 * so a window gets that geometry back when the area grows. Closing first asks the Application to
 * save modified documents.
 */
#include "platform/framework/MdiFrame.h"

#include "platform/framework/Application.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Commands.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MenuRenderer.h"
#include "platform/framework/Resources.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowHandle.h"
#include "platform/qt/HandleWindows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <set>

namespace platform::framework {

MdiFrame::MdiFrame(QWidget* parent) : QMainWindow(parent)
{
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiClient"));
    setCentralWidget(m_area);
    // The handle's callback sends every message to windowProc; the handle must exist before
    // setHandleWindow reads its hwnd.
    m_window = std::make_unique<WindowHandle>(
        [this](unsigned message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
            return windowProc(message, wParam, lParam);
        });
    // Boxes asked for with the frame's handle as their owner (a script's MsgBox) stay above it.
    platform::qt::setHandleWindow(m_window->hwnd(), this);
    // The route lambda is asked for the target each time a bar item runs, so bar commands enter
    // this frame's OnCmdMsg routing.
    m_menuRenderer = new MenuRenderer(
        menuBar(), [this]() -> CommandTarget* { return this; }, this);
    // The extender runs when a pop-up is built and again each time it opens, after the pop-up is
    // refilled, so the window list is always current.
    m_menuRenderer->setPopupExtender(
        [this](QMenu* qtMenu, HMENU menu) { extendPopup(qtMenu, menu); });
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        // The view notice is queued, but the menu and accelerators switch at once, before any key
        // or menu can use the old ones.
        QMetaObject::invokeMethod(
            this, [this] { notifyViewActivation(); }, Qt::QueuedConnection);
        OnUpdateFrameMenu();
        scheduleFrameTitle();
    });
    // The accelerators come before the keys of the widget that has the focus (an edit of a
    // dialog bar takes Ctrl+Z, Ctrl+C and Ctrl+V for itself otherwise).
    qApp->installEventFilter(this);
    // These are this frame's own handlers, so in OnCmdMsg a view or child frame that handles the
    // same id runs instead.
    onCommand(ID_WINDOW_CASCADE, [this]() { MDICascade(); });
    onCommand(ID_WINDOW_TILE_HORZ, [this]() { MDITile(true); });
    onCommand(ID_WINDOW_TILE_VERT, [this]() { MDITile(false); });
    onCommand(ID_WINDOW_ARRANGE, [this]() { MDIIconArrange(); });
}

MdiFrame::~MdiFrame()
{
    // The children (the MDI area and its frames) are deleted after this body, when this object
    // is no longer an MdiFrame: the area's activation signals must not reach it then.
    qApp->removeEventFilter(this);
    // Clears the mapping made in the constructor, so boxes owned by this handle no longer find the
    // dying window.
    platform::qt::setHandleWindow(GetSafeHwnd(), nullptr);
    disconnect(m_area, nullptr, this, nullptr);
    // The renderer is a child that outlives this body; emptying its extender and menu stops calls
    // to extendPopup and stops rendering the menu destroyed below.
    m_menuRenderer->setPopupExtender({});
    m_menuRenderer->setMenu(0);
    // The frame owns its default menu (see setDefaultMenu), so it is destroyed here.
    if (IsMenu(m_defaultMenu)) {
        DestroyMenu(m_defaultMenu);
    }
    m_defaultMenu = 0;
}

// m_activeView is a QPointer, so a previous view that was already deleted reads as null and gets
// no call. The old view is told before the new one, and both receive the same (next, previous)
// pair.
void MdiFrame::notifyViewActivation()
{
    View* next = GetActiveView();
    View* previous = m_activeView.data();
    if (next == previous)
        return;
    m_activeView = next;
    if (previous != nullptr)
        previous->OnActivateView(false, next, previous);
    if (next != nullptr)
        next->OnActivateView(true, next, previous);
}

ChildFrame* MdiFrame::MDIGetActive() const
{
    // currentSubWindow stays set while the main window itself is not active.
    return dynamic_cast<ChildFrame*>(m_area->currentSubWindow());
}

View* MdiFrame::GetActiveView() const
{
    ChildFrame* frame = MDIGetActive();
    return frame != nullptr ? frame->GetActiveView() : nullptr;
}

Document* MdiFrame::GetActiveDocument() const
{
    ChildFrame* frame = MDIGetActive();
    return frame != nullptr ? frame->GetActiveDocument() : nullptr;
}

std::vector<ChildFrame*> MdiFrame::childFrames() const
{
    std::vector<ChildFrame*> result;
    const QList<QMdiSubWindow*> stacking = m_area->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the stacking order bottom first; the MDI z-order starts at the top.
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        auto* frame = dynamic_cast<ChildFrame*>(*it);
        // Frames in the middle of destruction are left out, so nothing routes to them or arranges
        // them.
        if (frame != nullptr && !frame->isDestroying()) {
            result.push_back(frame);
        }
    }
    return result;
}

// With frames [A, B, C]: nextChildFrame(nullptr) is A, B gives C, C gives null, and a frame not in
// the list gives null. The list is rebuilt on each call.
ChildFrame* MdiFrame::nextChildFrame(const ChildFrame* after) const
{
    const std::vector<ChildFrame*> frames = childFrames();
    if (after == nullptr) {
        return frames.empty() ? nullptr : frames.front();
    }
    const auto found = std::find(frames.begin(), frames.end(), after);
    if (found == frames.end() || found + 1 == frames.end()) {
        return nullptr;
    }
    return *(found + 1);
}

bool MdiFrame::isChildFrame(const ChildFrame* frame) const
{
    const std::vector<ChildFrame*> frames = childFrames();
    return frame != nullptr && std::find(frames.begin(), frames.end(), frame) != frames.end();
}

void MdiFrame::MDICascade()
{
    std::vector<ChildFrame*> frames;
    for (ChildFrame* frame : childFrames()) {
        if (frame->isVisible() && !frame->isMinimized()) {
            frames.push_back(frame);
        }
    }
    if (frames.empty()) {
        return;
    }
    // Each window one title bar down and right of the one below it; all of the same size, as
    // large as the steps leave inside the area, and never below half the area: past that the
    // steps start again at the top left. The topmost window lies last, at the deepest step.
    const QRect area = m_area->viewport()->rect();
    const int titleHeight =
        frames.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frames.front());
    const int step = std::max(titleHeight, 8);
    const int count = static_cast<int>(frames.size());
    // Example: a viewport of 800x600 with a title height of 24 gives a step of 24 and stepsInHalf
    // = 300/24 = 12. Five windows get five positions, each of size 704x504, at offsets 0 to 96.
    // Twenty windows get 13 positions of size 512x312, and the fourteenth window starts again at
    // offset 0.
    const int stepsInHalf = std::max(1, std::min(area.width(), area.height()) / 2 / step);
    const int positions = std::min(count, stepsInHalf + 1);
    const QSize size(area.width() - (positions - 1) * step, area.height() - (positions - 1) * step);
    int i = 0;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it, ++i) {
        ChildFrame* frame = *it;
        // Restored first, so the geometry applies to the window's normal state rather than a
        // maximised one.
        frame->showNormal();
        const int offset = (i % positions) * step;
        frame->setGeometry(QRect(QPoint(offset, offset), size));
    }
}

void MdiFrame::MDITile(bool horizontal)
{
    std::vector<ChildFrame*> frames;
    for (ChildFrame* frame : childFrames()) {
        if (frame->isVisible() && !frame->isMinimized()) {
            frames.push_back(frame);
        }
    }
    if (frames.empty()) {
        return;
    }
    // Keep the order of the windows as listed, topmost first.
    const QRect area = m_area->viewport()->rect();
    const int count = static_cast<int>(frames.size());
    for (int i = 0; i < count; ++i) {
        ChildFrame* frame = frames[static_cast<size_t>(i)];
        frame->showNormal();
        QRect cell;
        if (horizontal) {
            // Integer proportions make the cells meet exactly and fill the area: a height of 100
            // split three ways gives tops 0, 33 and 66 and heights 33, 33 and 34.
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            cell = QRect(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            cell = QRect(left, 0, right - left, area.height());
        }
        frame->setGeometry(cell);
    }
}

void MdiFrame::MDIIconArrange()
{
    int x = 0;
    const QRect area = m_area->viewport()->rect();
    // Minimised children are laid along the bottom edge in z-order, topmost first, each starting
    // where the previous one ended. area.bottom() + 1 is the exclusive bottom edge.
    for (ChildFrame* frame : childFrames()) {
        if (!frame->isMinimized()) {
            continue;
        }
        const QSize size = frame->size();
        frame->move(x, area.bottom() + 1 - size.height());
        x += size.width();
    }
}

void MdiFrame::setDefaultMenu(HMENU menu)
{
    // The frame takes ownership of the new menu. Passing the current menu again does not destroy
    // it; it only re-renders it.
    if (IsMenu(m_defaultMenu) && m_defaultMenu != menu) {
        DestroyMenu(m_defaultMenu);
    }
    m_defaultMenu = menu;
    OnUpdateFrameMenu();
}

HMENU MdiFrame::currentMenu() const
{
    return m_menuRenderer->menu();
}

void MdiFrame::OnUpdateFrameMenu()
{
    HMENU menu = m_defaultMenu;
    // An active child whose template has no valid shared menu gets the default menu. The
    // accelerators follow, because they depend on the active template.
    if (ChildFrame* active = MDIGetActive()) {
        if (DocTemplate* docTemplate = active->docTemplate();
            docTemplate != nullptr && IsMenu(docTemplate->sharedMenu())) {
            menu = docTemplate->sharedMenu();
        }
    }
    m_menuRenderer->setMenu(menu);
    updateAccelerators();
}

bool MdiFrame::executeCommand(unsigned id)
{
    return platform::framework::executeCommand(*this, id);
}

void MdiFrame::installAccelerators(std::span<const Accelerator> accelerators)
{
    // Stores a copy; the merged table is rebuilt from it each time the active template changes.
    m_ownAccelerators.assign(accelerators.begin(), accelerators.end());
    updateAccelerators();
}

std::vector<Accelerator> MdiFrame::activeAccelerators() const
{
    return m_installedAccelerators;
}

void MdiFrame::updateAccelerators()
{
    // The active template's table first; a key it defines is not taken from the frame's own
    // table (one shortcut per key: two would make the key ambiguous and run neither).
    std::vector<Accelerator> table;
    std::set<QKeySequence> keys;
    const auto add = [&](std::span<const Accelerator> entries) {
        for (const Accelerator& accelerator : entries) {
            // PortableText parses text such as "Ctrl+Z". Text that yields an empty sequence is
            // skipped, and the first table holding a key keeps it. Example: template {Ctrl+S to A}
            // and frame {Ctrl+S to B, Ctrl+N to C} give [Ctrl+S to A, Ctrl+N to C].
            const QKeySequence key(QString::fromUtf8(accelerator.key), QKeySequence::PortableText);
            if (!key.isEmpty() && keys.insert(key).second) {
                table.push_back(accelerator);
            }
        }
    };
    if (ChildFrame* active = MDIGetActive()) {
        if (DocTemplate* docTemplate = active->docTemplate()) {
            add(Resources::instance().accelerators(docTemplate->resourceId()));
        }
    }
    add(m_ownAccelerators);
    const bool same =
        table.size() == m_installedAccelerators.size() &&
        std::equal(table.begin(), table.end(), m_installedAccelerators.begin(),
                   [](const Accelerator& a, const Accelerator& b) {
                       return a.id == b.id && std::string_view(a.key) == std::string_view(b.key);
                   });
    // An unchanged table (same ids and key texts, same order) keeps the existing QShortcut
    // objects.
    if (same) {
        return;
    }
    for (QShortcut* shortcut : m_shortcuts) {
        delete shortcut;
    }
    m_shortcuts.clear();
    m_installedAccelerators = table;
    for (const Accelerator& accelerator : table) {
        const QKeySequence key(QString::fromUtf8(accelerator.key), QKeySequence::PortableText);
        auto* shortcut = new QShortcut(key, this);
        // The shortcut fires while focus is anywhere in this main window, including in docked
        // bars.
        shortcut->setContext(Qt::WindowShortcut);
        const unsigned id = accelerator.id;
        // The connection uses this as its context, so it ends with the frame.
        connect(shortcut, &QShortcut::activated, this, [this, id]() {
            // A key never reaches the frame's commands past a modal dialog or message box.
            if (QApplication::activeModalWidget() != nullptr) {
                return;
            }
            executeCommand(id);
        });
        m_shortcuts.push_back(shortcut);
    }
}

void MdiFrame::idleUpdate()
{
    SendMessageToDescendants(this, WM_IDLEUPDATECMDUI, 1, 0, true);
}

// Returns 0 while no handle object exists.
uint32_t MdiFrame::GetSafeHwnd() const
{
    return m_window ? m_window->hwnd() : 0;
}

intptr_t MdiFrame::windowProc(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // For a timer message, the timer id arrives in wParam. Every other message goes to
    // OnWindowMessage, and its return value is passed back; its handled flag is not used here.
    if (message == kTimerMessage) {
        OnTimer(static_cast<unsigned>(wParam));
        return 0;
    }
    bool handled = false;
    return OnWindowMessage(message, wParam, lParam, handled);
}

unsigned MdiFrame::SetTimer(unsigned id, unsigned elapseMs)
{
    // Without the handle, SetTimer returns 0 and KillTimer returns false.
    return m_window ? m_window->SetTimer(id, elapseMs) : 0;
}

bool MdiFrame::KillTimer(unsigned id)
{
    return m_window && m_window->KillTimer(id);
}

void MdiFrame::OnTimer(unsigned) {}

void MdiFrame::WinHelp(uint32_t) {}

// The first handler that returns true ends the routing. Application is asked last and may be
// absent, in which case the command is unhandled.
bool MdiFrame::OnCmdMsg(unsigned id, CmdUI* ui)
{
    if (ChildFrame* active = MDIGetActive()) {
        const ChildFrame::Hold hold(active);
        if (View* view = active->GetActiveView(); view != nullptr && view->OnCmdMsg(id, ui)) {
            return true;
        }
        if (active->dispatchOwnFrameCommand(id, ui)) {
            return true;
        }
    }
    if (dispatchOwn(id, ui)) {
        return true;
    }
    Application* app = Application::instance();
    return app != nullptr && app->OnCmdMsg(id, ui);
}

// Mirrors OnCmdMsg's order, so this answer agrees with what OnCmdMsg would dispatch.
bool MdiFrame::hasCommandHandler(unsigned id)
{
    if (ChildFrame* active = MDIGetActive()) {
        if (View* view = active->GetActiveView(); view != nullptr && view->hasCommandHandler(id)) {
            return true;
        }
        if (active->hasOwnFrameHandler(id)) {
            return true;
        }
    }
    if (hasOwnCommandHandler(id)) {
        return true;
    }
    Application* app = Application::instance();
    return app != nullptr && app->hasCommandHandler(id);
}

intptr_t MdiFrame::OnWindowMessage(unsigned, uintptr_t, intptr_t, bool& handled)
{
    handled = false;
    return 0;
}

void MdiFrame::addChildFrame(ChildFrame* frame)
{
    // addSubWindow reparents the frame into the area. The filter lets eventFilter see the frame's
    // title, state, hide and destroy events.
    m_area->addSubWindow(frame);
    frame->installEventFilter(this);
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride reaches the focus widget before Qt tries its shortcut map; a widget that
    // accepts it keeps the key.
    if (event->type() == QEvent::ShortcutOverride && isAcceleratorKey(watched, event)) {
        // Not accepted: the key goes to the frame's shortcut, not to the widget.
        event->ignore();
        return true;
    }
    // A child's new title or state (maximised, restored) shows in the caption.
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WindowStateChange ||
        event->type() == QEvent::Hide || event->type() == QEvent::Destroy) {
        if (qobject_cast<QMdiSubWindow*>(watched) != nullptr) {
            scheduleFrameTitle();
        }
    }
    // The area shrank (a bar docked beside it, the frame made smaller) or a child came back
    // from maximised or minimised with its old size: it must not reach under the bars.
    if ((event->type() == QEvent::Resize && watched == m_area->viewport()) ||
        (event->type() == QEvent::WindowStateChange &&
         qobject_cast<QMdiSubWindow*>(watched) != nullptr)) {
        // Many resize or state events collapse into one queued pass.
        scheduleKeepChildrenInside();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MdiFrame::scheduleKeepChildrenInside()
{
    // The flag collapses repeated requests into one queued call; it is cleared before the call
    // runs, so a request made during it queues again.
    if (m_keepInsidePending) {
        return;
    }
    m_keepInsidePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_keepInsidePending = false;
            keepChildrenInside();
        },
        Qt::QueuedConnection);
}

void MdiFrame::keepChildrenInside()
{
    const QRect area = m_area->viewport()->rect();
    // An empty viewport is skipped, so the windows are not squeezed to nothing.
    if (area.isEmpty()) {
        return;
    }
    std::vector<KeptInside> kept;
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        if (window->isHidden() || window->isMaximized() || window->isMinimized()) {
            continue;
        }
        // The place the window wants: its own, or the one it had before it was fitted in
        // (unless it was moved or sized since).
        QRect wanted = window->geometry();
        for (const KeptInside& before : m_keptInside) {
            if (before.window == window && before.placed == wanted) {
                wanted = before.wanted;
            }
        }
        QRect fitted = wanted;
        // The size is bounded to the area, but a larger minimum size wins. The final top-left
        // clamp keeps the left and top edges inside even then.
        fitted.setSize(fitted.size().boundedTo(area.size()).expandedTo(window->minimumSize()));
        if (fitted.right() > area.right()) {
            fitted.moveRight(area.right());
        }
        if (fitted.bottom() > area.bottom()) {
            fitted.moveBottom(area.bottom());
        }
        fitted.moveTopLeft(
            QPoint(std::max(fitted.left(), area.left()), std::max(fitted.top(), area.top())));
        // Example: area 800x600, window at (700,100) with size 300x200. Its right edge 999 moves
        // to 799, placing it at (500,100), and {wanted (700,100), placed (500,100)} is recorded.
        // When the area grows, the geometry still equals placed, so (700,100) is wanted again and
        // restored. A window moved in between makes its new place the wanted one.
        if (fitted != wanted) {
            kept.push_back({window, wanted, fitted});
        }
        if (fitted != window->geometry()) {
            window->setGeometry(fitted);
        }
    }
    // The list is replaced whole, so a window skipped this pass (hidden, maximised, minimised)
    // loses its record.
    m_keptInside = std::move(kept);
}

bool MdiFrame::isAcceleratorKey(QObject* watched, QEvent* event) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this ||
        QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    return std::any_of(m_shortcuts.begin(), m_shortcuts.end(), [&](const QShortcut* shortcut) {
        return shortcut->isEnabled() && shortcut->key() == pressed;
    });
}

void MdiFrame::setAppTitle(const QString& title)
{
    m_appTitle = title;
    updateFrameTitle();
}

void MdiFrame::scheduleFrameTitle()
{
    if (m_titleUpdatePending) {
        return;
    }
    m_titleUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_titleUpdatePending = false;
            updateFrameTitle();
        },
        Qt::QueuedConnection);
}

void MdiFrame::updateFrameTitle()
{
    // With no application name the caption is left untouched. Otherwise, for example, "App -
    // [Doc1]".
    if (m_appTitle.isEmpty()) {
        return;
    }
    QString title = m_appTitle;
    ChildFrame* active = MDIGetActive();
    if (active != nullptr && !active->isDestroying() && !active->windowTitle().isEmpty()) {
        title += QStringLiteral(" - [%1]").arg(active->windowTitle());
    }
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
}

std::vector<ChildFrame*> MdiFrame::windowListFrames() const
{
    std::vector<ChildFrame*> result;
    // Creation order. Hidden frames are left out here, unlike in childFrames.
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = dynamic_cast<ChildFrame*>(window);
        if (frame != nullptr && !frame->isDestroying() && !frame->isHidden()) {
            result.push_back(frame);
        }
    }
    return result;
}

std::string MdiFrame::windowListText(size_t index, const QString& title)
{
    // The first nine carry their digit as the mnemonic.
    const std::string number = std::to_string(index + 1);
    // Index 0 with "Doc" gives "&1 Doc"; index 9 gives "10 Doc", with no mnemonic.
    return (index < 9 ? "&" + number : number) + " " + title.toStdString();
}

void MdiFrame::extendPopup(QMenu* qtMenu, HMENU menu)
{
    // The Window menu is the pop-up that holds the arrange commands.
    bool windowMenu = false;
    for (int i = 0; i < GetMenuItemCount(menu) && !windowMenu; ++i) {
        const unsigned id = GetMenuItemID(menu, i);
        // The pop-up counts as the Window menu if any item id lies in the ID_WINDOW_NEW to
        // ID_WINDOW_TILE_VERT range.
        windowMenu = id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT;
    }
    if (!windowMenu) {
        return;
    }
    const std::vector<ChildFrame*> frames = windowListFrames();
    if (frames.empty()) {
        return;
    }
    qtMenu->addSeparator();
    ChildFrame* active = MDIGetActive();
    for (size_t i = 0; i < frames.size(); ++i) {
        const QPointer<ChildFrame> frame = frames[i];
        auto* action =
            qtMenu->addAction(QString::fromStdString(windowListText(i, frame->windowTitle())));
        // The third window gets 0xFF02.
        action->setData(kFirstMdiChildId + static_cast<unsigned>(i));
        action->setCheckable(true);
        action->setChecked(frame == active);
        // The QPointer and the frame as context object drop the action's effect once the frame is
        // gone. A minimised frame is restored before it is activated.
        connect(action, &QAction::triggered, frame, [frame]() {
            if (frame && !frame->isDestroying()) {
                if (frame->isMinimized()) {
                    frame->showNormal();
                }
                frame->MDIActivate();
            }
        });
    }
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    Application* app = Application::instance();
    bool mayClose = true;
    try {
        // An exception from SaveAllModified counts as a veto. With no Application the frame closes
        // without asking.
        mayClose = app == nullptr || app->SaveAllModified();
    } catch (...) {
        mayClose = false;
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    closeAsked(event);
}

void MdiFrame::closeAsked(QCloseEvent* event)
{
    // The children are destroyed in z-order before the base class accepts the close.
    for (ChildFrame* frame : childFrames()) {
        frame->MDIDestroy();
    }
    QMainWindow::closeEvent(event);
}

} // namespace platform::framework
