// Time of the program's exit as its user sees it: the real program is started as a process on
// a virtual display (Xvfb), without hardware, and File > Exit is chosen with the keyboard
// (xdotool: Alt+F, then X). Measured from the key that chooses Exit to the end of the process,
// so everything the close does (settings, bars, the driver's shutdown, the library's unloading,
// the display connection) is inside. Fails, with a message and exit code 1, when Xvfb or xdotool
// is not installed or the display does not start.
#include "bench/app/qt/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ExitClock = std::chrono::steady_clock;

namespace {

std::string g_settings;
std::string g_display;

// Runs a command line and answers its standard output (empty when it failed).
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Starts a program with arguments in the settings folder; its output goes to /dev/null.
pid_t startProcess(const std::vector<std::string>& args)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The program ends with the benchmark, however the benchmark ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent || chdir(g_settings.c_str()) != 0)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for the process to end within the bound; answers whether it ended, and how.
bool waitForEnd(pid_t pid, std::chrono::milliseconds bound, int* status = nullptr)
{
    const auto deadline = ExitClock::now() + bound;
    while (ExitClock::now() < deadline) {
        int ended = 0;
        if (waitpid(pid, &ended, WNOHANG) == pid) {
            if (status != nullptr)
                *status = ended;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// The main window of the process once it is shown, within the bound.
std::optional<std::string> mainWindow(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = ExitClock::now() + bound;
    while (ExitClock::now() < deadline) {
        const std::string found =
            commandOutput("DISPLAY=" + g_display + " xdotool search --onlyvisible --pid " +
                          std::to_string(pid) + " --name Harlune 2>/dev/null");
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void xdotool(const std::string& args)
{
    std::system(("DISPLAY=" + g_display + " xdotool " + args + " >/dev/null 2>&1").c_str());
}

void programExitAsProcess(benchmark::State& state)
{
    for (auto _ : state) {
        // The program's first step is to connect to the display: it must take connections.
        const std::string refused = harlune_bench::waitUntilDisplayAccepts(g_display);
        if (!refused.empty()) {
            state.SkipWithError(("the virtual display does not answer: " + refused).c_str());
            return;
        }
        const pid_t pid = startProcess({HARLUNE_PROGRAM, "/none"});
        const auto window = mainWindow(pid, std::chrono::seconds(30));
        if (!window) {
            // Whether it ended by itself, and how, says more than the missing window.
            int status = 0;
            const bool ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) {
                kill(pid, SIGKILL);
                waitForEnd(pid, std::chrono::seconds(5));
            }
            const std::string how =
                !ended              ? "still running after 30 s"
                : WIFEXITED(status) ? "it exited with " + std::to_string(WEXITSTATUS(status))
                                    : "it was killed by signal " + std::to_string(WTERMSIG(status));
            state.SkipWithError(("the program showed no window (" + how + ")").c_str());
            return;
        }
        // Let the first scans arrive, as a user leaves the program.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        xdotool("windowfocus --sync " + *window);
        xdotool("key --clearmodifiers alt+f");
        const auto start = ExitClock::now();
        xdotool("key --clearmodifiers x");
        int status = 0;
        const bool ended = waitForEnd(pid, std::chrono::seconds(20), &status);
        const auto end = ExitClock::now();
        if (!ended) {
            kill(pid, SIGKILL);
            waitForEnd(pid, std::chrono::seconds(5));
            state.SkipWithError("the program did not end after File > Exit");
            return;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not exit cleanly");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

BENCHMARK(programExitAsProcess)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Writes the settings a first run without hardware needs: a driver set up before ("VYKDRV.INI")
// and an Istrel without A/D as the default spectrometer, in a registry of its own.
void writeSettings(const std::string& root)
{
    std::system(("mkdir -p '" + root + "/registry' '" + root + "/runtime'").c_str());
    std::ofstream(root + "/VYKDRV.INI", std::ios::binary)
        << "[Setup]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
    const std::string spec = root + "/Default.spec";
    std::ofstream(spec, std::ios::binary)
        << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
    std::ofstream(root + "/registry/HKEY_LOCAL_MACHINE.hive", std::ios::binary)
        << "Harlune registry hive 1\n"
        << "[Software\\Varnholt Software\\Harlune\\Preferences]\n"
        << "\"DefaultSpectrometer\"=sz:\"" << spec << "\"\n";
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const harlune_bench::ScratchFolder folder("/tmp/harlune-exit-process-bench.");
    if (folder.path().empty())
        return 1;
    g_settings = folder.path();
    writeSettings(g_settings);
    setenv("XDG_CONFIG_HOME", g_settings.c_str(), 1);
    setenv("HARLUNE_REGISTRY_DIR", (g_settings + "/registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_settings + "/runtime").c_str(), 1);
    setenv("VYKDRV_INI", (g_settings + "/VYKDRV.INI").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    if (!harlune_bench::toolInstalled("xdotool")) {
        std::fprintf(stderr, "app_qt_exit_process_bench: needs xdotool\n");
        return 1;
    }
    const harlune_bench::VirtualDisplay display("1024x768x24");
    if (display.name().empty()) {
        std::fprintf(stderr, "app_qt_exit_process_bench: no virtual display: %s\n",
                     display.error().c_str());
        return 1;
    }
    g_display = display.name();
    setenv("DISPLAY", g_display.c_str(), 1);
    const bool succeeded = harlune_bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return succeeded ? 0 : 1;
}
