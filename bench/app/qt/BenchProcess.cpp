#include "bench/app/qt/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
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

// One X connection set-up on the display's local socket (the abstract one first, as the X
// library tries them): empty when the server answers Success, else why not.
std::string tryDisplayConnection(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    std::string why = "no server at " + path;
    for (const bool abstract : {true, false}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return std::string("socket: ") + std::strerror(errno);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.c_str(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close(fd);
            continue;
        }
        // The set-up request: byte order, protocol 11.0, no authorisation.
        const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        unsigned char reply[8] = {};
        size_t got = 0;
        timeval timeout = {2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
            while (got < sizeof reply) {
                const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
                if (n <= 0 && !(n < 0 && errno == EINTR))
                    break;
                got += n > 0 ? static_cast<size_t>(n) : 0;
            }
        }
        close(fd);
        if (got == sizeof reply && reply[0] == 1)
            return {};
        why = got < sizeof reply ? "no answer to a connection on " + path
                                 : "the server at " + path + " refused a connection";
    }
    return why;
}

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
            // -noreset: the server would otherwise reset itself each time its last client
            // goes (a peer window that ended, a check of the display, xdotool), and a program
            // that connects during the reset fails with "could not connect to display".
            execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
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
            // The display it reported must also take a connection, from this server (which
            // must still run), before a program is started on it.
            const std::string name = ":" + std::string(number, static_cast<size_t>(got - 1));
            const std::string refused = waitUntilDisplayAccepts(name);
            if (refused.empty() && waitpid(pid, nullptr, WNOHANG) == 0) {
                if (log >= 0)
                    close(log);
                m_pid = pid;
                m_name = name;
                return;
            }
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            m_error = "Xvfb reported " + name + " but " +
                      (refused.empty() ? "ended (" + endedHow(status) + ")" : refused) + ", " +
                      std::to_string(attempt) + (attempt == 1 ? " try" : " tries") + lastLine(log);
            if (log >= 0)
                close(log);
            continue;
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

std::string waitUntilDisplayAccepts(const std::string& name, int timeoutMs)
{
    if (name.size() < 2 || name[0] != ':')
        return "no display named";
    const std::string number = name.substr(1, name.find('.') - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const std::string why = tryDisplayConnection(number);
        if (why.empty())
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return why + " within " + std::to_string(timeoutMs) + " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
