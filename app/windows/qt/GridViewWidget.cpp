/*
 * Provides the grid window's document and its widget. The document holds an application lock for
 * its lifetime and, when closing or when asked to keep changes unasked, finds the first
 * GridViewWidget among its views to ask about unsaved sheets or to write recovery copies of them.
 * The widget embeds a GridWidget over the core's grid, routes menu commands to the core, prints
 * the grid page by page and answers the core's requests for file dialogs, messages, window titles
 * and wait cursors. Nested wait-cursor calls share one depth counter.
 */
#include "app/windows/qt/GridViewWidget.h"

#include "gridctrl/widgets/GridCdcPrintTarget.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/HandlerGuard.h"
#include "platform/framework/CDC.h"
#include "platform/framework/Printing.h"
#include "platform/qt/UiServices.h"
#include "platform/win/FileUtil.h"
#include "platform/win/RecoveryCopy.h"

#include <QApplication>
#include <QResizeEvent>

namespace fw = platform::framework;

namespace {

// Stored on the grid window as its "controlId" property.
constexpr int kGridWindowId = 131;

// Builds the part shared by open and save requests: each GridFileFilter becomes one filter entry
// of text and patterns, in the given order.
platform::qt::FileDialogRequest dialogRequest(bool open, const std::string& title,
                                              const std::vector<GridFileFilter>& filters,
                                              const std::string& defaultExtension)
{
    platform::qt::FileDialogRequest request;
    request.open = open;
    request.title = title;
    for (const GridFileFilter& filter : filters)
        request.filters.push_back({filter.text, filter.patterns});
    request.defaultExtension = defaultExtension;
    request.hideReadOnly = true;
    // The dialogs have no owner window.
    request.owner = nullptr;
    return request;
}

} // namespace

CHarluneGridDoc::CHarluneGridDoc()
{
    // Each document takes one application lock here and its destructor releases exactly one.
    platform::automation::lockApplication();
}

CHarluneGridDoc::~CHarluneGridDoc()
{
    platform::automation::unlockApplication();
}

bool CHarluneGridDoc::SaveModified()
{
    // Uses the first GridViewWidget among the views; with none, or with no changed sheets, the
    // close goes on without asking.
    GridViewWidget* grid = nullptr;
    for (fw::View* view : views())
        if ((grid = dynamic_cast<GridViewWidget*>(view)) != nullptr)
            break;
    if (grid == nullptr || !grid->core().sheetsChanged())
        return true;
    // An empty title is shown as "Untitled".
    const std::string name = GetTitle().empty() ? std::string("Untitled") : GetTitle();
    switch (platform::qt::uiServices().messageBox(
        "Save changes to " + name + "?", "Harlune",
        platform::qt::kMbYesNoCancel | platform::qt::kMbIconQuestion, grid)) {
    case platform::qt::kIdYes:
        // Yes lets the close go on only if saving all sheets succeeds; Cancel or any other answer
        // stops it with false.
        return grid->core().saveAllSheetsCommand();
    case platform::qt::kIdNo:
        // Asked once: the rest of the close does not ask again.
        grid->core().keepSheets();
        return true;
    default:
        return false;
    }
}

std::optional<fw::KeptChanges>
CHarluneGridDoc::KeepChangesUnasked(const std::string& untitledFolder)
{
    GridViewWidget* grid = nullptr;
    for (fw::View* view : views())
        if ((grid = dynamic_cast<GridViewWidget*>(view)) != nullptr)
            break;
    if (grid == nullptr || !grid->core().sheetsChanged())
        return std::nullopt;
    std::vector<platform::win::RecoveryPart> parts;
    // Each sheet file's suffix and text are moved into one recovery part.
    for (auto& [suffix, text] : grid->core().sheetFiles())
        parts.push_back({std::move(suffix), std::move(text)});
    // Asked again (the session's save phase, then its end): the same changes, already kept,
    // are nothing new to keep, and later ones go over the copy kept before, which the error
    // log already names.
    if (m_kept.holds(parts) || m_kept.replace(parts))
        return std::nullopt;
    fw::KeptChanges kept;
    kept.title = GetTitle().empty() ? std::string("Untitled") : GetTitle();
    std::vector<std::string> folders;
    // With a saved path the extension is cut from the base name, so "data.csv" gives "data"; a dot
    // at position 0 is kept, so ".csv" stays whole.
    std::string base = kept.title;
    if (!GetPathName().empty()) {
        folders.push_back(platform::win::folderOf(GetPathName()));
        const std::size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && dot > 0)
            base.erase(dot);
    }
    // A folder that takes no file (read-only, gone): the settings folder.
    folders.push_back(untitledFolder);
    // The document's own folder is tried first, then untitledFolder; the first folder that yields
    // paths is remembered with the parts. If every folder fails, kept returns with empty paths and
    // kept.error as the last attempt left it.
    for (const std::string& folder : folders) {
        kept.paths = platform::win::keepRecoveryCopy(folder, base, parts, kept.error);
        if (!kept.paths.empty()) {
            m_kept.remember(std::move(parts), kept.paths);
            break;
        }
    }
    return kept;
}

GridViewWidget::GridViewWidget(std::function<int(int)> verify, std::function<void(int)> help,
                               QWidget* parent)
    : View(parent), m_verify(std::move(verify)), m_core(std::make_unique<CHarluneGridView>(*this))
{
    // Built after m_core, since the window shows m_core->grid().
    m_gridWindow = new gridctrl::widgets::GridWidget(m_core->grid(), this);
    m_gridWindow->setProperty("controlId", kGridWindowId);
    m_gridWindow->setGeometry(0, 0, 100, 100);
    // An empty help callback leaves the grid's help handler unset.
    if (help)
        m_core->grid().setHelpHandler(std::move(help));
    // The core's own command table decides which ids reach it.
    onCommandTable(&CHarluneGridView::answersCommand,
                   [this](unsigned id) { m_core->OnCommand(id); }, {});
}

GridViewWidget::~GridViewWidget()
{
    // The control's window goes before the control it shows.
    delete m_gridWindow;
    m_gridWindow = nullptr;
}

void GridViewWidget::OnDraw(fw::CDC*)
{
    // The grid paints itself.
}

bool GridViewWidget::OnPreparePrinting(fw::PrintInfo* info)
{
    return DoPreparePrinting(info);
}

void GridViewWidget::OnBeginPrinting(fw::CDC* dc, fw::PrintInfo* info)
{
    if (!dc || !info)
        return;
    auto& grid = m_core->grid();
    // Page count covers the whole grid from cell (0,0) to the last column and row; a negative
    // count is clamped to 0 before it becomes the maximum page.
    const int pages = gridctrl::widgets::gridPrintInit(*dc, grid, 0, 0, grid.GetNumberCols() - 1,
                                                       grid.GetNumberRows() - 1);
    info->SetMaxPage(static_cast<unsigned>(std::max(pages, 0)));
}

void GridViewWidget::OnPrint(fw::CDC* dc, fw::PrintInfo* info)
{
    if (!dc || !info)
        return;
    gridctrl::widgets::GridCdcPrintTarget target(*dc, m_core->grid());
    // Prints the page the print info currently names, then lets the base view finish its own print
    // step.
    m_core->grid().PrintPage(target, static_cast<int>(info->m_nCurPage));
    View::OnPrint(dc, info);
}

int GridViewWidget::VerifyCommand(int menuVerify)
{
    return m_verify ? m_verify(menuVerify) : 1;
}

void GridViewWidget::logException(const char* file, int line)
{
    // Logs only the file and line; no description is passed.
    if (auto* sink = platform::automation::errorLogSink())
        sink->logException(nullptr, file, line);
}

void GridViewWidget::beginWaitCursor()
{
    if (m_waitDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void GridViewWidget::endWaitCursor()
{
    if (m_waitDepth > 0 && --m_waitDepth == 0)
        QApplication::restoreOverrideCursor();
}

std::vector<std::string> GridViewWidget::chooseOpenFiles(const std::string& title,
                                                         const std::vector<GridFileFilter>& filters,
                                                         const std::string& defaultExtension)
{
    platform::qt::FileDialogRequest request = dialogRequest(true, title, filters, defaultExtension);
    request.allowMultiSelect = true;
    request.fileMustExist = true;
    const auto answer = platform::qt::uiServices().fileDialog(request);
    // Cancel gives an empty list, which the caller sees the same as choosing no files.
    if (!answer)
        return {};
    return answer->paths;
}

std::optional<std::string>
GridViewWidget::chooseSaveFile(const std::string& title, const std::vector<GridFileFilter>& filters,
                               const std::string& defaultExtension, bool dialogAsks)
{
    platform::qt::FileDialogRequest request =
        dialogRequest(false, title, filters, defaultExtension);
    // A sheet may be saved under a new name: the file need not exist.
    request.overwritePrompt = dialogAsks;
    const auto answer = platform::qt::uiServices().fileDialog(request);
    if (!answer || answer->paths.empty())
        return std::nullopt;
    return answer->paths.front();
}

void GridViewWidget::filePrint()
{
    OnFilePrint();
}

void GridViewWidget::filePrintPreview()
{
    OnFilePrintPreview();
}

void GridViewWidget::closeWindow()
{
    if (fw::Document* document = GetDocument())
        document->OnFileClose();
}

void GridViewWidget::setTitle(const std::string& title)
{
    // The title goes to the document; a view with no document ignores it.
    if (fw::Document* document = GetDocument())
        document->SetTitle(title);
}

void GridViewWidget::showError(const std::string& text)
{
    platform::qt::uiServices().messageBox(text, "Harlune Error", platform::qt::kMbOk, this);
}

bool GridViewWidget::askYesNo(const std::string& text)
{
    // Only Yes returns true; No or closing the box gives false.
    return platform::qt::uiServices().messageBox(
               text, "Harlune Warning", platform::qt::kMbYesNo | platform::qt::kMbIconWarning,
               this) == platform::qt::kIdYes;
}

void GridViewWidget::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The grid window is stretched over the whole widget; the core is not told the size.
    m_gridWindow->setGeometry(0, 0, width(), height());
}
