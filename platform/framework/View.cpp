/*
 * Implements the view widget on top of a WindowHandle whose message callback feeds windowProc, so
 * timers reach OnTimer and other messages reach OnWindowMessage. The constructor binds the three
 * print commands, and the view links itself to a document in both directions through
 * attachDocument and detachDocument. Commands try the view's own handlers first, then the
 * document's. Window messages, commands and user input run while a ChildFrame::Hold is built on
 * the parent frame. By default, printing goes one page through OnDraw.
 */
#include "platform/framework/View.h"

#include "platform/framework/Application.h"
#include "platform/framework/CDC.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Document.h"
#include "platform/framework/Printing.h"
#include "platform/framework/WindowHandle.h"
#include "platform/qt/UiServices.h"

#include <QEvent>
#include <QPainter>
#include <QPrinter>

namespace platform::framework {

View::View(QWidget* parent) : QWidget(parent)
{
    // The handle's callback captures this, so every message sent or posted to the handle runs
    // windowProc on this view for as long as m_window lives.
    m_window = std::make_unique<WindowHandle>(
        [this](unsigned message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
            return windowProc(message, wParam, lParam);
        });
    onCommand(ID_FILE_PRINT, [this]() { OnFilePrint(); });
    onCommand(ID_FILE_PRINT_DIRECT, [this]() { OnFilePrintDirect(); });
    onCommand(ID_FILE_PRINT_PREVIEW, [this]() { OnFilePrintPreview(); });
}

View::~View()
{
    // Detaching takes this view out of its document, so the document is not left with a pointer to
    // a destroyed view.
    detachDocument();
}

ChildFrame* View::GetParentFrame() const
{
    for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* frame = dynamic_cast<ChildFrame*>(parent)) {
            return frame;
        }
    }
    return nullptr;
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void View::OnUpdate(View*, long, void*)
{
    update();
}

void View::OnDraw(CDC*) {}

bool View::OnPreparePrinting(PrintInfo* info)
{
    return DoPreparePrinting(info);
}

void View::OnBeginPrinting(CDC*, PrintInfo*) {}

void View::OnPrepareDC(CDC*, PrintInfo* info)
{
    // Without a page count, one page is printed.
    if (info != nullptr && info->GetMaxPage() == 0xFFFF) {
        // A max page still at 0xFFFF means no page count was set: the flag stays true for page 1
        // and becomes false for every later page, so only one page prints.
        info->m_bContinuePrinting = info->m_nCurPage == 1;
    }
}

void View::OnPrint(CDC* dc, PrintInfo*)
{
    OnDraw(dc);
}

void View::OnEndPrinting(CDC*, PrintInfo*) {}

void View::OnActivateView(bool, View*, View*) {}

bool View::DoPreparePrinting(PrintInfo* info)
{
    return doPreparePrinting(info, this);
}

uint32_t View::GetSafeHwnd() const
{
    return m_window ? m_window->hwnd() : 0;
}

intptr_t View::windowProc(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // The hold is built before the message is told apart, so it lasts through OnTimer and
    // OnWindowMessage alike.
    const ChildFrame::Hold hold(GetParentFrame());
    if (message == kTimerMessage) {
        OnTimer(static_cast<unsigned>(wParam));
        return 0;
    }
    bool handled = false;
    // The handled flag is not looked at; the default OnWindowMessage yields 0.
    return OnWindowMessage(message, wParam, lParam, handled);
}

namespace {

// The application's printer, or one of our own when there is no application object.
QPrinter& sharedPrinter()
{
    if (Application* app = Application::instance()) {
        return app->printer();
    }
    // Built on first use and then shared by every view while no application object exists, so
    // print settings carry over between these views.
    static QPrinter fallback(QPrinter::HighResolution);
    return fallback;
}

} // namespace

void View::OnFilePrint()
{
    printView(this, sharedPrinter());
}

void View::OnFilePrintDirect()
{
    printView(this, sharedPrinter(), true);
}

void View::OnFilePrintPreview()
{
    printPreview(this, sharedPrinter());
}

unsigned View::SetTimer(unsigned id, unsigned elapseMs)
{
    return m_window ? m_window->SetTimer(id, elapseMs) : 0;
}

bool View::KillTimer(unsigned id)
{
    return m_window && m_window->KillTimer(id);
}

void View::OnTimer(unsigned) {}

bool View::OnCmdMsg(unsigned id, CmdUI* ui)
{
    const ChildFrame::Hold hold(GetParentFrame());
    if (dispatchOwn(id, ui)) {
        return true;
    }
    // The document is asked only when the view's own table did not take the id; with no document
    // attached, the command counts as unhandled.
    return m_document != nullptr && m_document->OnCmdMsg(id, ui);
}

bool View::hasCommandHandler(unsigned id)
{
    return hasOwnCommandHandler(id) || (m_document != nullptr && m_document->hasCommandHandler(id));
}

intptr_t View::OnWindowMessage(unsigned, uintptr_t, intptr_t, bool& handled)
{
    handled = false;
    return 0;
}

void View::attachDocument(Document* document)
{
    // Any earlier document loses this view first. Attaching the same document again removes the
    // view and then adds it back.
    detachDocument();
    m_document = document;
    if (document != nullptr) {
        document->addView(this);
    }
}

void View::detachDocument()
{
    Document* document = m_document;
    // The member is cleared before removeView runs, so a second detach, such as the one in the
    // destructor, does nothing.
    m_document = nullptr;
    if (document != nullptr) {
        document->removeView(this);
    }
}

bool View::event(QEvent* event)
{
    // The user's input reaches the view's handlers, which may show a box or a dialog.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop: {
        const ChildFrame::Hold hold(GetParentFrame());
        return QWidget::event(event);
    }
    default:
        return QWidget::event(event);
    }
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter, this);
    // Exceptions from OnDraw are swallowed here, so the painter is still destroyed normally when
    // this method returns.
    try {
        OnDraw(&dc);
    } catch (...) {
        // A drawing fault must not reach the event loop.
    }
}

} // namespace platform::framework
