/*
 * Holds the platform-neutral logic behind the UI services: message-box answers derived from
 * Windows-style flags, filter rows turned into Qt name filters, the memory of file-dialog folders,
 * and the choice of which services answer. uiServices() is the single entry point. While
 * platform::win::IsUnattended() holds it returns the unattended services; otherwise it returns the
 * object given to setUiServices or, when none is installed, one QtUiServices built on first use.
 * The unattended services show nothing and pass the calls that ask nothing (cursor, clipboard,
 * sounds, find-dialog ids) on to the installed services.
 */
#include "platform/qt/UiServices.h"

#include "platform/qt/QtUiServices.h"
#include "platform/win/System.h"

#include <algorithm>
#include <sstream>

namespace platform::qt {

namespace {

// Set by setUiServices and not owned here; null means the QtUiServices built by installedServices
// answers.
UiServices* g_installed = nullptr;

// Strips only spaces and tabs; an all-blank string gives an empty one.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// "*.bas;*.txt" -> "*.bas *.txt", with "*.*" (every file on Windows) as "*".
std::string qtPatterns(const std::string& pattern)
{
    // Example: " *.bas ; *.* " gives "*.bas *". Input with no patterns at all, such as "" or ";;",
    // still gives "*".
    std::string result;
    std::stringstream stream(pattern);
    std::string part;
    while (std::getline(stream, part, ';')) {
        part = trim(part);
        if (part.empty()) {
            continue;
        }
        if (part == "*.*") {
            part = "*";
        }
        if (!result.empty()) {
            result += ' ';
        }
        result += part;
    }
    return result.empty() ? std::string("*") : result;
}

} // namespace

std::vector<int> messageBoxButtons(unsigned flags)
{
    // Only the low four bits pick the type; a value with no case here (6 to 15) gets a lone OK,
    // like kMbOk.
    switch (flags & kMbTypeMask) {
    case kMbOkCancel:
        return {kIdOk, kIdCancel};
    case kMbAbortRetryIgnore:
        return {kIdAbort, kIdRetry, kIdIgnore};
    case kMbYesNoCancel:
        return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo:
        return {kIdYes, kIdNo};
    case kMbRetryCancel:
        return {kIdRetry, kIdCancel};
    default:
        return {kIdOk};
    }
}

int defaultMessageBoxAnswer(unsigned flags)
{
    const std::vector<int> buttons = messageBoxButtons(flags);
    // A default the box lacks falls back to its last button: an OK box with kMbDefButton3 gives
    // min(2, 0) = 0, so IDOK. Any other default-bit value keeps the first button.
    size_t index = 0;
    if ((flags & kMbDefMask) == kMbDefButton2) {
        index = 1;
    } else if ((flags & kMbDefMask) == kMbDefButton3) {
        index = 2;
    }
    return buttons[std::min(index, buttons.size() - 1)];
}

int escapeMessageBoxAnswer(unsigned flags)
{
    const std::vector<int> buttons = messageBoxButtons(flags);
    // Cancel wins on any box that has it; a one-button box can only be OK; Yes/No and
    // Abort/Retry/Ignore boxes have no escape answer, so 0.
    if (std::find(buttons.begin(), buttons.end(), kIdCancel) != buttons.end()) {
        return kIdCancel;
    }
    if (buttons.size() == 1) {
        return kIdOk;
    }
    return 0;
}

int unseenMessageBoxAnswer(unsigned flags)
{
    // This bit lies outside every mask used here, so it never changes the box type or the default
    // button.
    if ((flags & kMbUnseenTakesDefault) != 0) {
        return defaultMessageBoxAnswer(flags);
    }
    return pwin_MessageBoxDeclinedAnswer(flags);
}

std::vector<std::string> qtNameFilters(const std::vector<FileFilter>& filters)
{
    std::vector<std::string> result;
    for (const FileFilter& filter : filters) {
        const std::string patterns = qtPatterns(filter.pattern);
        std::string description = trim(filter.description);
        // Qt takes the patterns from the last "(...)" of the text. Keep a description whose
        // trailing group already says the same; otherwise replace or add the group.
        std::string shown = description;
        // Examples: "Basic Macros (*.bas)" with "*.bas" is kept as written. "All Files (*.*)" with
        // "*.*" becomes "All Files (*)", because a group holding "*.*" is always rewritten. An
        // empty description with "*.bas" becomes "*.bas (*.bas)".
        const auto open = description.rfind('(');
        if (!description.empty() && description.back() == ')' && open != std::string::npos) {
            // The text between the last "(" and the final ")".
            const std::string group = description.substr(open + 1, description.size() - open - 2);
            if (qtPatterns(group) == patterns && group.find("*.*") == std::string::npos) {
                result.push_back(description);
                continue;
            }
            shown = trim(description.substr(0, open));
        }
        if (shown.empty()) {
            shown = patterns;
        }
        result.push_back(shown + " (" + patterns + ")");
    }
    return result;
}

std::vector<FileFilter> fileFiltersFromText(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        // A NUL inside the string separates fields just as "|" does.
        if (c == '|' || c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    std::vector<FileFilter> filters;
    // Trace of "A|*.a|B|*.b||": the parts A, *.a, B, *.b, "", "" give the rows (A, *.a) and (B,
    // *.b), then the empty pair stops the loop. An odd trailing part has no pattern and is never
    // read.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty pair ends the list.
        if (parts[i].empty() && parts[i + 1].empty()) {
            break;
        }
        // A row with a blank pattern is skipped without ending the list; a row with only a pattern
        // is kept with an empty description.
        if (trim(parts[i + 1]).empty()) {
            continue;
        }
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

std::string FileDialogFolders::kindOf(const FileDialogRequest& request)
{
    // The kind is the first filter's pattern as written, so two requests share a folder only when
    // that text matches exactly. Without filters it is "*." plus the default extension, and
    // without either it is the title.
    if (!request.filters.empty()) {
        return request.filters.front().pattern;
    }
    return request.defaultExtension.empty() ? request.title : "*." + request.defaultExtension;
}

std::string FileDialogFolders::startPath(const FileDialogRequest& request) const
{
    const std::string& initial = request.initialPath;
    // A path with a folder part is the caller's own choice.
    if (initial.find('/') != std::string::npos) {
        return initial;
    }
    const std::string kind = kindOf(request);
    // Start from the folder of the last choice of any kind, and let a remembered folder for this
    // kind replace it.
    std::string folder = m_lastFolder;
    for (const auto& [known, knownFolder] : m_folders) {
        if (known == kind) {
            folder = knownFolder;
        }
    }
    // Nothing remembered yet: the initial path as given, possibly empty.
    if (folder.empty()) {
        return initial;
    }
    return initial.empty() ? folder : folder + "/" + initial;
}

void FileDialogFolders::remember(const FileDialogRequest& request, const FileDialogResult& result)
{
    // A choice without a slash carries no folder and changes nothing; a file at the root such as
    // "/x" yields the folder "/".
    if (result.paths.empty()) {
        return;
    }
    const std::string& path = result.paths.front();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string kind = kindOf(request);
    // The folder for any kind follows every remembered choice, whatever its kind.
    m_lastFolder = folder;
    for (auto& [known, knownFolder] : m_folders) {
        if (known == kind) {
            knownFolder = folder;
            return;
        }
    }
    // Each kind is stored once, so startPath finds at most one match.
    m_folders.emplace_back(kind, folder);
}

std::string withDefaultExtension(const std::string& path, const std::string& extension)
{
    // A path ending in "/" names a folder and gets no extension.
    if (extension.empty() || path.empty() || path.back() == '/') {
        return path;
    }
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last component is checked: "a.d/file" with "txt" gives "a.d/file.txt", while
    // "file.tar" and ".profile" stay as they are.
    if (name.find('.') != std::string::npos) {
        return path;
    }
    return path + "." + extension;
}

namespace {

UiServices& installedServices()
{
    if (g_installed != nullptr) {
        return *g_installed;
    }
    // Built on the first call that finds nothing installed and kept until program end; a later
    // setUiServices(nullptr) returns to this same object.
    static QtUiServices qtServices;
    return qtServices;
}

std::string notShown(const std::string& what)
{
    return platform::win::UnattendedNotShownText(what);
}

// The services while nobody at the screen answers (platform::win::UnattendedScope): no box,
// dialog or browser window appears; each answers as cancelled (a box as declined), and its
// question goes to the scope as the reason. Cues that ask nothing (the wait cursor, the
// clipboard, sounds of events) stay with the installed services.
class UnattendedUiServices final : public UiServices
{
public:
    int messageBox(const std::string& text, const std::string&, unsigned flags, QWidget*) override
    {
        // The box text itself is handed over as the reason. Because the answer comes from
        // unseenMessageBoxAnswer, a question flagged kMbUnseenTakesDefault still gets its default
        // button.
        platform::win::NoteUnattended(text);
        return unseenMessageBoxAnswer(flags);
    }
    std::optional<std::string> inputBox(const InputBoxRequest& request) override
    {
        platform::win::NoteUnattended(!request.prompt.empty() ? request.prompt
                                                              : notShown("An input box"));
        return std::nullopt;
    }
    std::optional<FileDialogResult> fileDialog(const FileDialogRequest& request) override
    {
        // Without a title, the dialog is named by its mode.
        const std::string title =
            !request.title.empty() ? request.title : (request.open ? "Open" : "Save As");
        platform::win::NoteUnattended(notShown("The file dialog \"" + title + "\""));
        return std::nullopt;
    }
    std::optional<uint32_t> colorDialog(uint32_t, QWidget*) override
    {
        platform::win::NoteUnattended(notShown("The colour dialog"));
        return std::nullopt;
    }
    std::optional<FontDialogResult> fontDialog(const FontDialogRequest&) override
    {
        platform::win::NoteUnattended(notShown("The font dialog"));
        return std::nullopt;
    }
    bool printDialog(PrintDialogRequest&) override
    {
        platform::win::NoteUnattended(notShown("The print dialog"));
        return false;
    }
    bool pageSetupDialog(QPrinter*, QWidget*) override
    {
        platform::win::NoteUnattended(notShown("The page set-up dialog"));
        return false;
    }
    int findReplaceDialog(FindReplaceRequest request) override
    {
        platform::win::NoteUnattended(
            notShown(request.replace ? "The replace dialog" : "The find dialog"));
        // 0 is the id for "no dialog shown", so no find dialog exists to activate or close later.
        return 0;
    }
    void activateFindReplaceDialog(int id) override
    {
        // Dialog ids come only from the installed services, which made any dialog still open, so
        // these calls go there.
        installedServices().activateFindReplaceDialog(id);
    }
    void closeFindReplaceDialog(int id) override { installedServices().closeFindReplaceDialog(id); }
    // A box's sound goes with the box.
    void beep(unsigned) override {}
    void playSound(const std::string& file) override { installedServices().playSound(file); }
    void beginWaitCursor() override { installedServices().beginWaitCursor(); }
    void endWaitCursor() override { installedServices().endWaitCursor(); }
    uint64_t setClipboardText(const std::string& text) override
    {
        return installedServices().setClipboardText(text);
    }
    bool clipboardHolds(uint64_t copy) override { return installedServices().clipboardHolds(copy); }
    void emptyClipboard(uint64_t copy) override { installedServices().emptyClipboard(copy); }
    bool openUrl(const QUrl&) override
    {
        platform::win::NoteUnattended(notShown("The page"));
        return false;
    }
};

} // namespace

UiServices& uiServices()
{
    // One rule for every box and dialog of the program: while nobody at the screen answers
    // on this thread, none is shown.
    if (platform::win::IsUnattended()) {
        static UnattendedUiServices unattended;
        return unattended;
    }
    return installedServices();
}

UiServices* setUiServices(UiServices* services)
{
    UiServices* previous = g_installed;
    g_installed = services;
    return previous;
}

} // namespace platform::qt
