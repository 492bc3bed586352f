#pragma once

// The outside X tool (xdotool) as the X tests run it. A run that asks the X server something (a
// window search, the focus or the pointer reaching a place) can fail outright where the answer
// is only late: an X error when a window it looks at goes meanwhile (the program's windows come
// and go), its own time running out on a loaded machine, or no connection to the server at
// all. Such a failure is no answer: the waits here ask again until the answer comes or their
// bound passes. Actions (keys, buttons) are run again only when the tool reached no server: a
// press that failed halfway must not be pressed again.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace harlune::x11test {

// One run of a tool.
struct ToolRun
{
    bool ended = false; // started and ended on its own within its bound
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;

    bool succeeded() const { return ended && exitCode == 0; }
    // For a test's message: how the run ended and what it wrote to its error output.
    std::string describe() const
    {
        std::string text = ended ? "exit code " + std::to_string(exitCode)
                                 : std::string("not ended within its bound");
        if (!errors.trimmed().isEmpty())
            text += ": " + errors.trimmed().toStdString();
        return text;
    }
};

// How a tool's run waits: blocking this thread, or running this thread's event loop meanwhile
// (the program under test lives in the test's process and must answer while the tool acts).
enum class Wait
{
    Blocking,
    RunningEvents,
};

// Runs program with arguments to its end, input on its standard input, within boundMs (killed
// after it).
inline ToolRun runTool(const QString& program, const QStringList& arguments, int boundMs,
                       Wait wait = Wait::Blocking, const QByteArray& input = {})
{
    ToolRun run;
    QProcess process;
    const QDeadlineTimer deadline(boundMs);
    process.start(program, arguments);
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (wait == Wait::RunningEvents) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(static_cast<int>(deadline.remainingTime()));
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return run;
    }
    run.ended = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// The pause before a failed tool is run again: a tool that fails at once is not run hundreds
// of times a second on a machine that is already loaded.
constexpr int kRetryPauseMs = 100;

inline void pauseBeforeRetry(Wait wait, const QDeadlineTimer& deadline)
{
    const int ms = static_cast<int>(std::min<qint64>(kRetryPauseMs, deadline.remainingTime()));
    if (ms <= 0)
        return;
    if (wait == Wait::RunningEvents) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

// Runs the tool until answered(run) takes the run as its answer or boundMs passed; a run that
// is no answer is run again, each within what is left of the bound. The last run.
inline ToolRun askUntil(const QString& program, const QStringList& arguments, int boundMs,
                        const std::function<bool(const ToolRun&)>& answered,
                        Wait wait = Wait::Blocking)
{
    const QDeadlineTimer deadline(boundMs);
    while (true) {
        ToolRun run =
            runTool(program, arguments,
                    static_cast<int>(std::max<qint64>(1, deadline.remainingTime())), wait);
        if (answered(run) || deadline.hasExpired())
            return run;
        // Said, so that a run's log shows how often the tool failed on its way.
        std::fprintf(stderr, "%s %s: %s; asked again\n", qPrintable(program),
                     qPrintable(arguments.join(' ')), run.describe().c_str());
        pauseBeforeRetry(wait, deadline);
    }
}

#ifdef XDOTOOL
// xdotool with the arguments until it succeeds, for commands that wait on the X server
// ("windowfocus --sync", "windowactivate --sync", "mousemove --sync"): a failed run is asked
// again. Its last run.
inline ToolRun xdotoolUntilDone(const QStringList& arguments, int boundMs,
                                Wait wait = Wait::Blocking)
{
    return askUntil(
        QStringLiteral(XDOTOOL), arguments, boundMs,
        [](const ToolRun& run) { return run.succeeded(); }, wait);
}

// Whether the run could not open the display: it did nothing on the server.
inline bool reachedNoServer(const ToolRun& run)
{
    return run.ended && run.exitCode != 0 && run.errors.contains("Can't open display");
}

// xdotool with the arguments for an action (keys, buttons), run again only while it reached no
// X server: whether it succeeded.
inline bool xdotoolAct(const QStringList& arguments, int boundMs, Wait wait = Wait::Blocking)
{
    return askUntil(
               QStringLiteral(XDOTOOL), arguments, boundMs,
               [](const ToolRun& run) { return !reachedNoServer(run); }, wait)
        .succeeded();
}

// Waits (bounded) for a visible window whose name matches the pattern: its id. The search
// waits for the window itself ("--sync"); a search that fails is run again.
inline std::optional<QString> waitForWindow(const QString& pattern, int boundMs,
                                            Wait wait = Wait::Blocking)
{
    const ToolRun run =
        xdotoolUntilDone({"search", "--sync", "--onlyvisible", "--name", pattern}, boundMs, wait);
    if (!run.succeeded() || run.output.trimmed().isEmpty())
        return std::nullopt;
    return QString::fromLatin1(run.output.trimmed().split('\n').front());
}

// The visible windows whose name matches the pattern now: none is an answer (the search ends
// with exit code 1 and says nothing), a search that fails otherwise (an X error, no end) is run
// again within boundMs. Nothing when it never answered.
inline std::optional<QStringList> visibleWindows(const QString& pattern, int boundMs,
                                                 Wait wait = Wait::Blocking)
{
    const auto answered = [](const ToolRun& run) {
        return run.succeeded() ||
               (run.ended && run.exitCode == 1 && run.output.trimmed().isEmpty() &&
                run.errors.trimmed().isEmpty());
    };
    const ToolRun run =
        askUntil(QStringLiteral(XDOTOOL), {"search", "--onlyvisible", "--name", pattern}, boundMs,
                 answered, wait);
    if (!answered(run))
        return std::nullopt;
    QStringList ids;
    for (const QByteArray& id : run.output.trimmed().split('\n'))
        if (!id.isEmpty())
            ids.push_back(QString::fromLatin1(id));
    return ids;
}
#endif

} // namespace harlune::x11test
