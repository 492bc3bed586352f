#include "bench/app/qt/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace harlune_bench {

namespace {

void toDevNull(int fd)
{
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, fd);
        close(null);
    }
}

// How a child that ended came to end, for a message.
std::string endedHow(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "ended";
}

constexpr int kDisplayTries = 10;

// The last line the file descriptor holds, after ": ", or empty.
std::string lastLine(int fd)
{
    if (fd < 0)
        return {};
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    off_t at = 0;
    while ((got = pread(fd, chunk, sizeof chunk, at)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t start = text.rfind('\n');
    text = start == std::string::npos ? text : text.substr(start + 1);
    return text.empty() ? text : ": " + text;
}

// Forwards every report to the reporter the options chose and notes runs that failed.
class FailureNotingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit FailureNotingReporter(benchmark::BenchmarkReporter* shown) : m_shown(shown) {}

    bool ReportContext(const Context& context) override { return m_shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                ++m_failed;
        }
        m_shown->ReportRuns(runs);
    }
    void Finalize() override { m_shown->Finalize(); }
    int failed() const { return m_failed; }

private:
    benchmark::BenchmarkReporter* m_shown;
    int m_failed = 0;
};

} // namespace

ScratchFolder::ScratchFolder(const char* prefix)
{
    std::string pattern = std::string(prefix) + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return;
    }
    m_path = pattern;
    // The watcher reads a pipe whose writing end only this process holds (close-on-exec, so
    // the programs a benchmark starts do not hold it): end of file means this process ended.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return;
    }
    const pid_t watcher = fork();
    if (watcher < 0) {
        std::perror("fork");
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (watcher == 0) {
        close(fds[1]);
        // A Ctrl+C to the terminal's process group must not end the watcher before it cleans.
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        toDevNull(STDIN_FILENO);
        toDevNull(STDOUT_FILENO);
        toDevNull(STDERR_FILENO);
        char byte;
        ssize_t got = 0;
        do {
            got = read(fds[0], &byte, 1);
        } while (got != 0 && (got > 0 || errno == EINTR));
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        _exit(0);
    }
    close(fds[0]);
    m_watcherPipe = fds[1];
}

ScratchFolder::~ScratchFolder()
{
    if (!m_path.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    // The watcher stays until the process ends: what runs after this (a library unloaded at
    // exit that writes into the folder) is cleaned up too.
}

VirtualDisplay::VirtualDisplay(const char* screen)
{
    if (!toolInstalled("Xvfb")) {
        m_error = "Xvfb is not installed";
        return;
    }
    const pid_t parent = getpid();
    for (int attempt = 1; attempt <= kDisplayTries && m_name.empty(); ++attempt) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            m_error = std::string("pipe2: ") + std::strerror(errno);
            return;
        }
        // The server's messages, for the reason of a failure.
        const int log = memfd_create("xvfb-log", MFD_CLOEXEC);
        const pid_t pid = fork();
        if (pid < 0) {
            m_error = std::string("fork: ") + std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            if (log >= 0)
                close(log);
            return;
        }
        if (pid == 0) {
            // The server ends with the benchmark, however the benchmark ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            close(fds[0]);
            toDevNull(STDOUT_FILENO);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
            else
                toDevNull(STDERR_FILENO);
            // -displayfd: the server picks a free display and writes its number, once it takes
            // connections, to this descriptor (which must survive the exec).
            const int fd = dup(fds[1]);
            const std::string fdText = std::to_string(fd);
            execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen,
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        ssize_t got = 0;
        do {
            got = read(fds[0], number, sizeof number - 1);
        } while (got < 0 && errno == EINTR);
        close(fds[0]);
        if (got > 1 && number[got - 1] == '\n') {
            if (log >= 0)
                close(log);
            m_pid = pid;
            m_name = ":" + std::string(number, static_cast<size_t>(got - 1));
            return;
        }
        // Another server took the display it tried at the same moment (other benchmarks and
        // tests start servers too), or it failed to start: end it and try again.
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        m_error = "Xvfb did not start (" + endedHow(status) + ", " + std::to_string(attempt) +
                  (attempt == 1 ? " try" : " tries") + lastLine(log) + ")";
        if (log >= 0)
            close(log);
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool toolInstalled(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool runSpecifiedBenchmarks()
{
    FailureNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.failed() > 0) {
        std::fprintf(stderr, "%d benchmark run%s failed: see the error reported above\n",
                     reporter.failed(), reporter.failed() == 1 ? "" : "s");
        return false;
    }
    return true;
}

} // namespace harlune_bench
