// What a benchmark of the program that starts processes of its own needs to end cleanly: a
// scratch folder removed however the benchmark ends, a virtual display that ends with it, and a
// run whose exit code says whether every benchmark gave its figures. Qt-free.
// Thread: main thread, before the benchmark starts threads of its own.
#pragma once

#include <string>
#include <sys/types.h>

namespace harlune_bench {

// A folder made with mkdtemp from prefix + "XXXXXX". It is removed when the object goes, and,
// should the benchmark end any other way (exit() in its option parsing, a signal, a crash), by
// a small watcher process once the benchmark's process has ended.
class ScratchFolder
{
public:
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder; empty when it could not be made (the reason went to standard error).
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_watcherPipe = -1;
};

// An Xvfb of the benchmark's own on a free display. The server ends with the object, and with
// the benchmark's process should that end first.
class VirtualDisplay
{
public:
    // screen: Xvfb's "-screen 0" geometry, e.g. "1280x1024x24".
    explicit VirtualDisplay(const char* screen);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when no server could be started; then error() says why.
    const std::string& name() const { return m_name; }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = 0;
    std::string m_name;
    std::string m_error;
};

// Waits until the X display `name` (":N") completes a client's connection set-up, as a program
// started on it will do first, for at most timeoutMs; answers why it did not, or empty. A
// server that reported its display may still not answer, or another may hold that display.
std::string waitUntilDisplayAccepts(const std::string& name, int timeoutMs = 5000);

// Whether the tool is found on PATH.
bool toolInstalled(const char* tool);

// Runs the benchmarks the command line names, after benchmark::Initialize, through the
// reporter its options choose; answers false (and says so on standard error) when any run
// reported an error, so that main ends with a failure rather than a table that looks whole.
bool runSpecifiedBenchmarks();

} // namespace harlune_bench
