#pragma once

#include "platform/basic/BasicEngine.h"
#include "platform/win/RecoveryCopy.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolBar;

namespace platform::basic::ide {

// The engine's editor: the script's text, a tool bar (open, save, run, pause, stop), the
// Debug.Print pane, the error line marked, and the engine's editor settings applied
// (tab width and tabs as blanks, tool and status bar, position and size, colours,
// caption, debug pane height). The close box asks the engine's host, which hides it.
// GUI thread only; the engine must outlive the window.
class BasicEditorWindow : public QMainWindow, public EngineEditor
{
public:
    // help: asked for the scripts' help when F1 is pressed anywhere in the editor (none: F1
    // does nothing).
    explicit BasicEditorWindow(BasicEngine& engine, QWidget* parent = nullptr,
                               std::function<void()> help = {});
    ~BasicEditorWindow() override;

    QPlainTextEdit* editor() const { return m_text; }
    QPlainTextEdit* debugPane() const { return m_debug; }
    QToolBar* toolBar() const { return m_tools; }
    // The status line as shown: the status bar's message, wrapped.
    QLabel* statusLine() const { return m_statusText; }
    // The line marked as the last error's (0: none).
    int markedLine() const { return m_errorLine; }

    // Tool bar commands; open and save ask for a file first. run runs the text shown (the
    // tool bar's Run calls it once the button's click has returned).
    bool openFile(const QString& path);
    bool saveFile(const QString& path);
    void run();
    void pause(bool paused);
    void stop();

    // EngineEditor
    void showEditor(bool shown) override;
    void settingChanged(automation::DISPID id, const automation::Variant& value) override;
    void codeChanged() override;
    void errorReported(int line, const std::string& text) override;
    void debugOutput(const std::string& text) override;
    void runReported(const std::string& text) override;
    int32_t windowHandle() override;
    bool takeShownText() override { return syncCodeToEngine(); }
    void pauseChanged(bool paused) override;
    bool querySaveChanges() override;
    std::string keepChangesUnasked(const std::string& untitledFolder) override;

    // Whether the script was changed by typing since it was opened, saved or replaced.
    bool scriptChanged() const { return m_changed; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markLine(int line);
    // The file dialog of Open (open) or Save; empty when cancelled.
    QString askScriptPath(bool open);
    // Hands the edited text to the engine; false while a macro runs (the text stays).
    bool syncCodeToEngine();
    // Places the frame (title bar included) at Left and Top and gives the window Width and
    // Height.
    void applyGeometry();
    // Tells the engine where the user left the frame and what size the window has.
    void reportGeometry();
    // Gives the debug pane its set height (at most a third of the panes' height).
    void applyDebugHeight();

    BasicEngine& m_engine;
    QPlainTextEdit* m_text;
    QPlainTextEdit* m_debug;
    QSplitter* m_split;
    QToolBar* m_tools;
    // Shows the status bar's message, wrapped to the window's width.
    QLabel* m_statusText;
    QAction* m_pause = nullptr;
    int m_errorLine = 0;
    // Typed changes not saved yet; kept while the typed code is handed to the engine.
    bool m_changed = false;
    // The text last kept where nobody was asked: kept and unchanged since, it is not kept
    // again; changed since, it goes over that copy.
    platform::win::KeptRecovery m_kept;
    // Why the last save failed (empty after one that did not).
    QString m_saveFailure;
    bool m_syncing = false;
    bool m_tabAsSpaces = false;
    int m_tabWidth = 4;
    int m_debugHeight = 100;
    bool m_laidOut = false;
    bool m_updating = false;
    QRect m_geometry{0, 0, 400, 500};
    // The editor's handle in the program's window table, by which the host recognises it.
    uint32_t m_hwnd = 0;
};

} // namespace platform::basic::ide
