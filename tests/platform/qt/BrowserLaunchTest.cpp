// Opening a page in the desktop's browser: only where a graphical display is named, through an
// opener whose output never reaches ours, and a failing opener is reported.
#include "platform/qt/BrowserLaunch.h"

#include "tests/platform/qt/ScopedEnv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

using namespace platform::qt;

namespace {

// Reuses a running QApplication if there is one; otherwise makes one from static argc and argv,
// since QApplication keeps references to them.
QApplication& browserApplication()
{
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *running;
    static int argc = 1;
    static char name[] = "BrowserLaunchTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv); // lives until exit
    return *app;
}

// Null and empty values both count as no display; a non-empty value in either variable is enough.
TEST(BrowserLaunch, AGraphicalDisplayIsAnXOrAWaylandDisplay)
{
    struct Case
    {
        const char* name;
        const char* display;
        const char* wayland;
        bool graphical;
    };
    const Case cases[] = {
        {"neither", nullptr, nullptr, false},
        {"both empty", "", "", false},
        {"X", ":0", nullptr, true},
        {"Wayland", nullptr, "wayland-0", true},
        {"empty X, Wayland", "", "wayland-0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasGraphicalDisplay(c.display, c.wayland), c.graphical);
    }
}

// Sends this process's standard output and error to a file for the life of the object.
class CapturedOutput
{
public:
    explicit CapturedOutput(const QString& path) : m_path(path)
    {
        // Flushing first keeps output buffered before the capture from landing in the file.
        std::fflush(stdout);
        std::fflush(stderr);
        // The original descriptors 1 and 2 are kept so the destructor can put them back.
        m_savedOut = dup(1);
        m_savedErr = dup(2);
        std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
        dup2(fileno(file), 1);
        dup2(fileno(file), 2);
        // Descriptors 1 and 2 now keep the file open, so the stream can be closed.
        std::fclose(file);
    }
    ~CapturedOutput()
    {
        // Flushes what was written during the capture into the file before the descriptors are
        // restored.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_savedOut, 1);
        dup2(m_savedErr, 2);
        close(m_savedOut);
        close(m_savedErr);
    }
    QByteArray text() const
    {
        QFile file(m_path);
        // A failed read gives a non-empty text, so the empty-output check then fails instead of
        // passing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private:
    QString m_path;
    int m_savedOut;
    int m_savedErr;
};

bool openersRunning()
{
    // Counts QProcess children of the application object; a finished opener stops counting once it
    // is deleted.
    return !QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
}

// Runs the event loop until no opener runs any more; false when one still runs after 10 s.
bool openersEnded()
{
    const QDeadlineTimer deadline(10000);
    while (openersRunning() && !deadline.hasExpired()) {
        // Pumping events lets the process signals arrive, and the forced deferred deletes remove
        // processes that were queued with deleteLater.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !openersRunning();
}

TEST(BrowserLaunch, TheOpenerRunsOffOurOutputAndItsFailureIsReported)
{
    browserApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString opener = dir.filePath("opener");
    const QString argument = dir.filePath("argument");
    {
        // Like an opener that falls back to a text-mode browser: the page's text on its
        // output, then the exit code it was given.
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its first argument to the file "argument" next to itself, prints to
        // standard output and error, and exits with OPENER_EXIT.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\n"
                     "echo 'page text'\necho 'page text' >&2\nexit \"$OPENER_EXIT\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The space in the folder name checks that the URL reaches the opener as one argument.
    const QUrl page = QUrl::fromLocalFile(dir.filePath("help folder/index.html"));

    struct Case
    {
        const char* name;
        const char* display;
        const char* wayland;
        const char* exitCode;
        bool started;
        bool failureReported;
    };
    const Case cases[] = {
        {"no display: not started", nullptr, nullptr, "0", false, false},
        {"X, the opener succeeds", ":70", nullptr, "0", true, false},
        {"Wayland, the opener finds no browser", nullptr, "wayland-70", "3", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(argument);
        // A null value unsets the variable for the case; each ScopedEnv holds its setting only
        // until the end of the loop body.
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv exitCode("OPENER_EXIT", c.exitCode);
        int failures = 0;
        QByteArray output;
        {
            CapturedOutput captured(dir.filePath("output"));
            // Returns whether the opener was started; the callback counts reported failures.
            EXPECT_EQ(launchBrowser(
                          page, [&] { ++failures; }, opener),
                      c.started);
            // Waiting inside the capture lets any output of the opener reach the file before it is
            // read.
            EXPECT_TRUE(openersEnded());
            output = captured.text();
        }
        EXPECT_EQ(failures, c.failureReported ? 1 : 0);
        // Empty output shows that the opener's printing reached neither our standard output nor
        // our error.
        EXPECT_EQ(output.toStdString(), "");
        QFile passed(argument);
        // The argument file exists only when the opener ran, which is why it is removed at the
        // start of each case.
        EXPECT_EQ(passed.exists(), c.started);
        if (c.started) {
            ASSERT_TRUE(passed.open(QIODevice::ReadOnly));
            EXPECT_EQ(QUrl(QString::fromUtf8(passed.readAll())), page);
        }
    }

    ScopedEnv display("DISPLAY", ":70");
    // With a display named but no opener at that path, nothing starts and false comes back.
    EXPECT_FALSE(launchBrowser(page, {}, dir.filePath("no-such-opener")));
}

} // namespace
