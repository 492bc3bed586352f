/*
 * Manages a document's lifecycle: title and path, the views that show it, save prompts and
 * closing. Views register through addView and removeView, and the removal of the last view runs
 * OnCloseDocument. That call destroys the frames, clears the contents, detaches the remaining
 * views and has the template delete the document. m_closing stops detaching views from re-entering
 * the close during OnCloseDocument and the destructor. Loops over views work on copies because the
 * callbacks can change m_views.
 */
#include "platform/framework/Document.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/View.h"
#include "platform/qt/UiServices.h"

#include <algorithm>

namespace platform::framework {

Document::Document()
{
    onCommand(ID_FILE_CLOSE, [this]() { OnFileClose(); });
    onCommand(ID_FILE_SAVE, [this]() { DoFileSave(); });
    onCommand(ID_FILE_SAVE_AS, [this]() { DoFileSaveAs(); });
}

Document::~Document()
{
    // Views outlive nothing of ours: detach any still attached.
    const std::vector<View*> views = m_views;
    // Set before detaching so that removeView's last-view check never calls OnCloseDocument on an
    // object being destroyed.
    m_closing = true;
    for (View* view : views) {
        view->detachDocument();
    }
}

void Document::SetTitle(const std::string& title)
{
    m_title = title;
    for (ChildFrame* frame : frames()) {
        frame->OnUpdateFrameTitle();
    }
}

void Document::SetPathName(const std::string& path)
{
    m_pathName = path;
    // Either separator counts: "C:\docs\a.txt" gives the title "a.txt", and a path without one is
    // its own title.
    const auto slash = path.find_last_of("/\\");
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::vector<ChildFrame*> Document::frames() const
{
    std::vector<ChildFrame*> result;
    for (View* view : m_views) {
        ChildFrame* frame = view->GetParentFrame();
        // Several views in one frame yield that frame only once.
        if (frame != nullptr && std::find(result.begin(), result.end(), frame) == result.end()) {
            result.push_back(frame);
        }
    }
    return result;
}

void Document::UpdateAllViews(View* sender, long hint, void* hintObject)
{
    // A copy is iterated because OnUpdate may add or remove views; the find skips views removed
    // meanwhile.
    const std::vector<View*> views = m_views;
    for (View* view : views) {
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end()) {
            view->OnUpdate(sender, hint, hintObject);
        }
    }
}

bool Document::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const std::string&)
{
    return false;
}

bool Document::OnSaveDocument(const std::string&)
{
    SetModifiedFlag(false);
    return true;
}

void Document::OnFileClose()
{
    if (SaveModified()) {
        OnCloseDocument(); // deletes this
    }
}

bool Document::DoFileSaveAs()
{
    qt::FileDialogRequest request;
    request.open = false;
    request.overwritePrompt = true;
    request.initialPath = m_pathName.empty() ? m_title : m_pathName;
    const auto chosen = qt::uiServices().fileDialog(request);
    // A cancelled dialog or a failed write leaves the path and title unchanged. Only the first
    // chosen path is used.
    if (!chosen || !OnSaveDocument(chosen->paths.front())) {
        return false;
    }
    SetPathName(chosen->paths.front());
    return true;
}

bool Document::DoFileSave()
{
    std::string path = m_pathName;
    if (path.empty()) {
        qt::FileDialogRequest request;
        request.open = false;
        request.overwritePrompt = true;
        request.initialPath = m_title;
        const auto chosen = qt::uiServices().fileDialog(request);
        if (!chosen) {
            return false;
        }
        path = chosen->paths.front();
    }
    if (!OnSaveDocument(path)) {
        return false;
    }
    // A save to the known path does not call SetPathName, so the current title stays.
    if (path != m_pathName) {
        SetPathName(path);
    }
    return true;
}

bool Document::SaveModified()
{
    if (!IsModified()) {
        return true;
    }
    // A document with an empty title is asked about as "Untitled".
    const std::string name = m_title.empty() ? std::string("Untitled") : m_title;
    switch (qt::uiServices().messageBox("Save changes to " + name + "?", "Harlune",
                                        qt::kMbYesNoCancel | qt::kMbIconQuestion)) {
    case qt::kIdYes:
        return DoFileSave();
    case qt::kIdNo:
        return true;
    // Cancel, and any answer other than Yes or No, vetoes.
    default:
        return false;
    }
}

std::optional<KeptChanges> Document::KeepChangesUnasked(const std::string&)
{
    return std::nullopt;
}

bool Document::CanCloseFrame(ChildFrame* frame)
{
    for (ChildFrame* other : frames()) {
        // Frames that are already going do not count, so closing the last live frame still asks to
        // save.
        if (other != frame && !other->isDestroying()) {
            return true; // another window still shows the document
        }
    }
    return SaveModified();
}

void Document::OnCloseDocument()
{
    if (m_closing) {
        return;
    }
    // A window of the document whose code is still on the stack keeps the document until it
    // has left: its frame goes then, and the last view's going closes the document.
    const std::vector<ChildFrame*> shown = frames();
    // While any frame is held, every frame is only scheduled to go, and m_closing stays false. The
    // last view's removal later re-enters here, once nothing is held.
    if (std::any_of(shown.begin(), shown.end(), [](ChildFrame* f) { return f->isHeld(); })) {
        for (ChildFrame* frame : shown) {
            frame->MDIDestroy();
        }
        return;
    }
    // From here on, removeView does not call OnCloseDocument again as the frames and views drop
    // away.
    m_closing = true;
    for (ChildFrame* frame : frames()) {
        frame->MDIDestroy();
    }
    DeleteContents();
    // Detach views that are still attached (frames already gone).
    const std::vector<View*> views = m_views;
    for (View* view : views) {
        view->detachDocument();
    }
    if (m_template != nullptr) {
        // Without a template, nothing deletes the document here.
        m_template->removeDocument(this); // deletes this
    }
}

void Document::addView(View* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
    }
}

void Document::removeView(View* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    // The last view's removal closes the document, unless a close is already under way.
    if (m_views.empty() && !m_closing) {
        OnCloseDocument();
    }
}

} // namespace platform::framework
