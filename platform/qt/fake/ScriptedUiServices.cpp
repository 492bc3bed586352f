/*
 * Answers the UI calls from queues that a test fills, and records each call for later checks. Each
 * dialog takes the front of its own queue first; the message, input and file boxes then try a
 * handler. A call with neither adds one to m_unscripted and returns the declined result, or the
 * default button for a box. The find and replace dialog is driven by the test through
 * reportFindReplace against the one dialog open.
 */
#include "platform/qt/fake/ScriptedUiServices.h"

namespace platform::qt {

void ScriptedUiServices::clear()
{
    m_boxAnswers.clear();
    m_inputAnswers.clear();
    m_inputBoxes.clear();
    m_fileAnswers.clear();
    m_colorAnswers.clear();
    m_fontAnswers.clear();
    m_printAnswers.clear();
    m_pageSetupAnswers.clear();
    m_boxes.clear();
    m_fileDialogs.clear();
    m_colorDialogs.clear();
    m_fontDialogs.clear();
    m_printDialogs.clear();
    m_pageSetupDialogs = 0;
    m_beeps.clear();
    m_sounds.clear();
    m_unscripted = 0;
    m_clipboard.reset();
    m_clipboardCopy = 0;
    m_clipboardWrites = 0;
    m_clipboardEmptied = 0;
}

int ScriptedUiServices::messageBox(const std::string& text, const std::string& caption,
                                   unsigned flags, QWidget* owner)
{
    // The answer starts at 0 and the record is pushed only after the answer is chosen, so a
    // handler sees the call without its answer and m_boxes keeps the final one.
    MessageBoxCall call{text, caption, flags, 0, owner};
    if (!m_boxAnswers.empty()) {
        call.answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    } else if (m_boxHandler) {
        call.answer = m_boxHandler(call);
    } else {
        call.answer = defaultMessageBoxAnswer(flags);
        ++m_unscripted;
    }
    m_boxes.push_back(call);
    return call.answer;
}

std::optional<std::string> ScriptedUiServices::inputBox(const InputBoxRequest& request)
{
    m_inputBoxes.push_back(request);
    // A queued nullopt plays a cancel; the handler is asked only once the queue is empty.
    if (m_inputAnswers.empty() && m_inputHandler)
        return m_inputHandler(request);
    if (m_inputAnswers.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(m_inputAnswers.front());
    m_inputAnswers.pop_front();
    return answer;
}

std::optional<FileDialogResult> ScriptedUiServices::fileDialog(const FileDialogRequest& request)
{
    m_fileDialogs.push_back(request);
    std::optional<FileDialogResult> answer;
    if (!m_fileAnswers.empty()) {
        answer = std::move(m_fileAnswers.front());
        m_fileAnswers.pop_front();
    } else if (m_fileHandler) {
        answer = m_fileHandler(request);
    } else {
        ++m_unscripted;
        return std::nullopt;
    }
    if (answer) {
        // A queued answer with no paths is returned as a cancel, since a result always holds at
        // least one path.
        if (answer->paths.empty()) {
            return std::nullopt;
        }
        // A single choice unless the dialog allows several, as the real dialog does.
        if (!request.allowMultiSelect && answer->paths.size() > 1) {
            answer->paths.resize(1);
        }
        for (std::string& path : answer->paths) {
            // Queued bare names get the request's default extension, so "out" with "txt" gives
            // "out.txt".
            path = withDefaultExtension(path, request.defaultExtension);
        }
    }
    return answer;
}

std::optional<uint32_t> ScriptedUiServices::colorDialog(uint32_t initial, QWidget*)
{
    m_colorDialogs.push_back(initial);
    if (m_colorAnswers.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    const std::optional<uint32_t> answer = m_colorAnswers.front();
    m_colorAnswers.pop_front();
    return answer;
}

std::optional<FontDialogResult> ScriptedUiServices::fontDialog(const FontDialogRequest& request)
{
    m_fontDialogs.push_back(request);
    if (m_fontAnswers.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    const std::optional<FontDialogResult> answer = m_fontAnswers.front();
    m_fontAnswers.pop_front();
    return answer;
}

bool ScriptedUiServices::printDialog(PrintDialogRequest& request)
{
    m_printDialogs.push_back(request);
    if (m_printAnswers.empty()) {
        ++m_unscripted;
        return false;
    }
    const PrintAnswer answer = m_printAnswers.front();
    m_printAnswers.pop_front();
    // A cancelled print answer leaves the request's page range untouched.
    if (answer.ok) {
        request.fromPage = answer.fromPage;
        request.toPage = answer.toPage;
    }
    return answer.ok;
}

bool ScriptedUiServices::pageSetupDialog(QPrinter*, QWidget*)
{
    ++m_pageSetupDialogs;
    if (m_pageSetupAnswers.empty()) {
        ++m_unscripted;
        return false;
    }
    const bool answer = m_pageSetupAnswers.front();
    m_pageSetupAnswers.pop_front();
    return answer;
}

void ScriptedUiServices::beginWaitCursor()
{
    // m_waitShows counts only the outermost begin: three nested begins add 1.
    if (m_waitDepth++ == 0) {
        ++m_waitShows;
    }
}

void ScriptedUiServices::endWaitCursor()
{
    // An unmatched end is ignored, so the depth never goes below 0.
    if (m_waitDepth > 0) {
        --m_waitDepth;
    }
}

} // namespace platform::qt

namespace platform::qt {

int ScriptedUiServices::findReplaceDialog(FindReplaceRequest request)
{
    m_findDialogs.push_back(std::move(request));
    // Ids are 1-based positions in m_findDialogs, so an id is never 0 and never reused; a new
    // dialog replaces the open one.
    m_openFindDialog = static_cast<int>(m_findDialogs.size());
    return m_openFindDialog;
}

void ScriptedUiServices::activateFindReplaceDialog(int id)
{
    // Only the open dialog's id counts; stale ids and 0 are ignored.
    if (id != 0 && id == m_openFindDialog) {
        ++m_findActivations;
    }
}

void ScriptedUiServices::closeFindReplaceDialog(int id)
{
    if (id != 0 && id == m_openFindDialog) {
        m_openFindDialog = 0;
    }
}

bool ScriptedUiServices::reportFindReplace(const FindReplaceReport& report)
{
    // Returns false when no dialog is open, so no callback of a closed dialog is reached.
    if (m_openFindDialog == 0) {
        return false;
    }
    // Copied: the report may close or reopen the dialog.
    const auto callback = m_findDialogs[static_cast<std::size_t>(m_openFindDialog - 1)].report;
    // Cleared before the call, so a callback that opens a new dialog keeps that dialog's id.
    if (report.closing) {
        m_openFindDialog = 0;
    }
    if (callback) {
        callback(report);
    }
    return true;
}

} // namespace platform::qt
