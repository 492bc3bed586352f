#include "platform/basic/ide/BasicEditorWindow.h"

#include "platform/qt/UiServices.h"
#include "platform/win/FileUtil.h"
#include "platform/win/Messages.h"
#include "platform/win/RecoveryCopy.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform::basic::ide {

using automation::Variant;

namespace {

// The caption of the editor's own questions.
constexpr const char* kBoxCaption = "Harlune Scripting";

QColor colourOf(const Variant& v)
{
    // Colours are 0x00BBGGRR.
    const auto c = static_cast<uint32_t>(v.toI4().value);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Why a script could not be written to path (error: the writer's errno), as a sentence.
QString whyNotWritten(const QString& path, int error)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat entry
    {};
    // A file without its owner-write bit is read-only: the writer keeps it, whoever runs.
    if (error == EACCES && ::stat(name.constData(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        (entry.st_mode & S_IWUSR) == 0) {
        return QStringLiteral("The file is read-only.");
    }
    if (error == ENOENT) {
        return QStringLiteral("The folder %1 does not exist.").arg(QFileInfo(path).absolutePath());
    }
    if (error == EISDIR) {
        return QStringLiteral("It is a folder.");
    }
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

} // namespace

BasicEditorWindow::BasicEditorWindow(BasicEngine& engine, QWidget* parent,
                                     std::function<void()> help)
    : QMainWindow(parent), m_engine(engine), m_text(new QPlainTextEdit(this)),
      m_debug(new QPlainTextEdit(this)), m_split(new QSplitter(Qt::Vertical, this)),
      m_tools(addToolBar(QStringLiteral("Script"))), m_statusText(new QLabel(this))
{
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->installEventFilter(this);
    m_debug->setReadOnly(true);
    m_split->addWidget(m_text);
    m_split->addWidget(m_debug);
    // The code pane takes what the window gains or loses; the debug pane keeps its height.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setCollapsible(0, false);
    setCentralWidget(m_split);
    // The status line says what the last action did. The bar's own message is drawn on one
    // line and cut at the window's edge, so a label that wraps shows it instead: as a
    // permanent widget it leaves the bar no room to draw the message itself.
    m_statusText->setWordWrap(true);
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(m_statusText, 1);
    connect(statusBar(), &QStatusBar::messageChanged, m_statusText, &QLabel::setText);

    m_tools->addAction(QStringLiteral("Open"), this, [this] {
        const QString path = askScriptPath(true);
        if (!path.isEmpty()) {
            openFile(path);
        }
    });
    m_tools->addAction(QStringLiteral("Save"), this, [this] {
        QString path = QString::fromStdString(m_engine.fileName());
        if (path.isEmpty()) {
            path = askScriptPath(false);
        }
        if (!path.isEmpty()) {
            saveFile(path);
        }
    });
    // The script runs after the click has returned, from the event loop: the macro's own
    // event loops (DoEvents, its boxes) must not run under the button's code. The call is
    // queued on the action itself, so that a test can run it at once (sendPostedEvents).
    QAction* runAction = m_tools->addAction(QStringLiteral("Run"));
    connect(runAction, &QAction::triggered, this, [this, runAction] {
        QMetaObject::invokeMethod(
            runAction, [this] { run(); }, Qt::QueuedConnection);
    });
    m_pause = m_tools->addAction(QStringLiteral("Pause"));
    m_pause->setCheckable(true);
    connect(m_pause, &QAction::toggled, this, [this](bool on) { pause(on); });
    m_tools->addAction(QStringLiteral("Stop"), this, [this] { stop(); });
    if (help) {
        auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
        helpKey->setContext(Qt::WindowShortcut);
        connect(helpKey, &QShortcut::activated, this, std::move(help));
    }

    // Typing clears the error mark; the engine gets the text when it runs or saves.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating) {
            m_changed = true;
            markLine(0);
        }
    });
    m_engine.setEditor(this);
    // The editor holds a reference of its own: the host may release the engine (at the main
    // window's close) while the editor window still exists.
    m_engine.AddRef();
}

BasicEditorWindow::~BasicEditorWindow()
{
    if (m_hwnd != 0)
        platform::win::DestroyWindow(m_hwnd);
    m_engine.setEditor(nullptr);
    m_engine.Release();
}

QString BasicEditorWindow::askScriptPath(bool open)
{
    platform::qt::FileDialogRequest request;
    request.open = open;
    request.title = open ? "Open Script" : "Save Script";
    request.filters = {{"Basic Macros (*.bas)", "*.bas"}};
    request.defaultExtension = "bas";
    request.initialPath = m_engine.setting(106).toBstr().value;
    request.fileMustExist = open;
    request.overwritePrompt = !open;
    request.owner = this;
    m_engine.editorDialog(true);
    const std::optional<platform::qt::FileDialogResult> chosen =
        platform::qt::uiServices().fileDialog(request);
    m_engine.editorDialog(false);
    return chosen ? QString::fromStdString(chosen->paths.front()) : QString();
}

bool BasicEditorWindow::openFile(const QString& path)
{
    // A changed script the user keeps stays as it is, and so does the status line.
    if (!querySaveChanges()) {
        return false;
    }
    const bool ok = m_engine.openScript(path.toStdString());
    statusBar()->showMessage(ok ? path : QStringLiteral("Cannot open %1").arg(path));
    return ok;
}

bool BasicEditorWindow::saveFile(const QString& path)
{
    if (!syncCodeToEngine()) {
        return false;
    }
    int error = 0;
    const bool ok = m_engine.saveScript(path.toStdString(), &error);
    m_saveFailure = ok ? QString() : whyNotWritten(path, error);
    statusBar()->showMessage(ok ? QStringLiteral("Saved %1").arg(path)
                                : QStringLiteral("Cannot save %1: %2").arg(path, m_saveFailure));
    if (ok) {
        m_changed = false;
    }
    return ok;
}

bool BasicEditorWindow::syncCodeToEngine()
{
    const std::string text = m_text->toPlainText().toStdString();
    if (text == m_engine.code()) {
        return true;
    }
    if (m_engine.busy()) {
        // The running macro's code cannot be replaced under it.
        statusBar()->showMessage(QStringLiteral("Stop the macro before saving or running the "
                                                "changed code"));
        return false;
    }
    // The engine shows its code again: the typed changes are still not saved.
    m_syncing = true;
    m_engine.setCode(text);
    m_syncing = false;
    return true;
}

bool BasicEditorWindow::querySaveChanges()
{
    if (!m_changed) {
        return true;
    }
    namespace pq = platform::qt;
    const std::string file = m_engine.fileName();
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();
    const QString question = name.isEmpty() ? QStringLiteral("Save the changes to the script?")
                                            : QStringLiteral("Save the changes to %1?").arg(name);
    m_engine.editorDialog(true);
    const int answer = pq::uiServices().messageBox(question.toStdString(), kBoxCaption,
                                                   pq::kMbYesNoCancel | pq::kMbIconQuestion, this);
    m_engine.editorDialog(false);
    if (answer == pq::kIdNo) {
        // The changes go with the script that replaces them.
        m_changed = false;
        return true;
    }
    if (answer != pq::kIdYes) {
        return false;
    }
    const QString path = file.empty() ? askScriptPath(false) : QString::fromStdString(file);
    if (path.isEmpty()) {
        return false;
    }
    if (!saveFile(path)) {
        m_engine.editorDialog(true);
        pq::uiServices().messageBox(QStringLiteral("The script could not be saved to %1.\n%2")
                                        .arg(path, m_saveFailure)
                                        .toStdString(),
                                    kBoxCaption, pq::kMbOk | pq::kMbIconWarning, this);
        m_engine.editorDialog(false);
        return false;
    }
    return true;
}

std::string BasicEditorWindow::keepChangesUnasked(const std::string& untitledFolder)
{
    if (!m_changed) {
        return {};
    }
    const std::string file = m_engine.fileName();
    const QFileInfo script(QString::fromStdString(file));
    const std::string base =
        file.empty() ? std::string("Untitled") : script.completeBaseName().toStdString();
    std::vector<std::string> folders;
    if (!file.empty()) {
        folders.push_back(script.absolutePath().toStdString());
    }
    folders.push_back(untitledFolder);
    std::vector<platform::win::RecoveryPart> text{
        {".bas", m_text->toPlainText().toUtf8().toStdString()}};
    // Asked again (the session's save phase, then its end): the same text, already kept, is
    // nothing new to keep, and text typed since goes over the copy kept before, which the
    // error log already names.
    if (m_kept.holds(text) || m_kept.replace(text)) {
        return {};
    }
    for (const std::string& folder : folders) {
        int error = 0;
        std::vector<std::string> kept = platform::win::keepRecoveryCopy(folder, base, text, error);
        // A folder that takes no file: the next one.
        if (!kept.empty()) {
            const std::string path = kept.front();
            m_kept.remember(std::move(text), std::move(kept));
            return path;
        }
    }
    return {};
}

void BasicEditorWindow::run()
{
    // The engine refuses code that did not load and says so, as it says what a run did.
    m_engine.runShownScript();
}

void BasicEditorWindow::pause(bool paused)
{
    m_engine.pauseScript(paused);
}

void BasicEditorWindow::pauseChanged(bool paused)
{
    // Pause stays pressed while the macro is paused, whoever paused or resumed it.
    const QSignalBlocker quiet(m_pause);
    m_pause->setChecked(paused);
}

void BasicEditorWindow::stop()
{
    m_engine.stopScript();
    if (m_pause->isChecked()) {
        m_pause->setChecked(false);
    }
}

void BasicEditorWindow::showEditor(bool shown)
{
    setVisible(shown);
}

void BasicEditorWindow::settingChanged(automation::DISPID id, const Variant& value)
{
    switch (id) {
    case 9: // EditTools
        for (QAction* a : m_tools->actions()) {
            a->setEnabled(value.toBool().value);
        }
        break;
    case 21:
        statusBar()->setVisible(value.toBool().value);
        break;
    case 22:
        m_tools->setVisible(value.toBool().value);
        break;
    case 31: // AlwaysSplit: the debug pane always shown
        m_debug->setVisible(value.toBool().value || !m_debug->toPlainText().isEmpty());
        applyDebugHeight();
        break;
    case 66: // DebugHeight
        m_debugHeight = std::max(0, static_cast<int>(value.toI2().value));
        applyDebugHeight();
        break;
    case 81:
        m_tabAsSpaces = value.toBool().value;
        break;
    case 82:
        m_tabWidth = std::clamp(static_cast<int>(value.toI2().value), 1, 32);
        m_text->setTabStopDistance(m_text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) *
                                   m_tabWidth);
        break;
    case 90:
        m_geometry.moveLeft(value.toI4().value);
        applyGeometry();
        break;
    case 91:
        m_geometry.moveTop(value.toI4().value);
        applyGeometry();
        break;
    case 92:
        m_geometry.setWidth(value.toI4().value);
        applyGeometry();
        break;
    case 93:
        m_geometry.setHeight(value.toI4().value);
        applyGeometry();
        break;
    case -501:
    case -513: {
        QPalette p = m_text->palette();
        p.setColor(id == -501 ? QPalette::Base : QPalette::Text, colourOf(value));
        m_text->setPalette(p);
        break;
    }
    case -514:
        setEnabled(value.toBool().value);
        break;
    case -518:
        setWindowTitle(QString::fromStdString(value.toBstr().value));
        break;
    default:
        break;
    }
}

void BasicEditorWindow::applyDebugHeight()
{
    // Before the window is laid out the splitter's height means nothing; the show applies it.
    const int total = m_split->height();
    if (m_debug->isHidden() || total <= 0 || !m_laidOut)
        return;
    // The code pane keeps most of the height whatever the setting says.
    const int debug = std::min(m_debugHeight, total / 3);
    m_split->setSizes({total - debug, debug});
}

void BasicEditorWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_laidOut) {
        m_laidOut = true;
        applyDebugHeight();
    }
}

void BasicEditorWindow::applyGeometry()
{
    // move() places the frame, so the title bar is on the screen at Left and Top; setGeometry
    // would place the client area there and push the title bar above it.
    move(m_geometry.topLeft());
    // A zero size is an unset setting.
    if (m_geometry.width() > 0 && m_geometry.height() > 0) {
        resize(m_geometry.size());
    }
}

void BasicEditorWindow::reportGeometry()
{
    // A maximized or minimized window keeps the place and size it will come back to.
    if (!isVisible() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    m_geometry = QRect(frameGeometry().topLeft(), size());
    m_engine.editorPlaced(m_geometry.left(), m_geometry.top(), m_geometry.width(),
                          m_geometry.height());
}

void BasicEditorWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    reportGeometry();
}

void BasicEditorWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    reportGeometry();
}

void BasicEditorWindow::codeChanged()
{
    if (!m_syncing) {
        m_changed = false;
    }
    m_updating = true;
    m_text->setPlainText(QString::fromStdString(m_engine.code()));
    m_updating = false;
    markLine(0);
}

void BasicEditorWindow::errorReported(int line, const std::string& text)
{
    markLine(line);
    // An error of the script as a whole (no line) is its text alone.
    const QString shown = QString::fromStdString(text);
    statusBar()->showMessage(line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(shown) : shown);
}

void BasicEditorWindow::debugOutput(const std::string& text)
{
    if (m_debug->isHidden()) {
        m_debug->setVisible(true);
        applyDebugHeight();
        // Once more after the splitter has laid out the pane it now shows.
        QTimer::singleShot(0, this, [this] { applyDebugHeight(); });
    }
    m_debug->appendPlainText(QString::fromStdString(text));
}

void BasicEditorWindow::runReported(const std::string& text)
{
    statusBar()->showMessage(QString::fromStdString(text));
}

int32_t BasicEditorWindow::windowHandle()
{
    // A message window names the editor; nothing is sent to it.
    if (m_hwnd == 0)
        m_hwnd = platform::win::createMessageWindow(
            [](platform::win::HWND, platform::win::UINT, platform::win::WPARAM,
               platform::win::LPARAM) { return platform::win::LRESULT(0); });
    return static_cast<int32_t>(m_hwnd);
}

void BasicEditorWindow::markLine(int line)
{
    m_errorLine = line;
    QList<QTextEdit::ExtraSelection> marks;
    if (line > 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_text->document()->findBlockByNumber(line - 1));
        mark.format.setBackground(QColor(255, 200, 200));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    m_text->setExtraSelections(marks);
}

void BasicEditorWindow::closeEvent(QCloseEvent* event)
{
    // The editor is hidden, not closed: the engine and its scripts stay loaded.
    event->ignore();
    m_engine.requestEditorClose();
}

bool BasicEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress && m_tabAsSpaces) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            m_text->insertPlainText(QString(m_tabWidth, QLatin1Char(' ')));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace platform::basic::ide
