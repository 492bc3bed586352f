/*
 * Makes a scratch folder with private subfolders for the registry, config, runtime and work files,
 * points the environment at them, then runs the selected benchmarks under a QApplication. After
 * the benchmarks it calls the caller's beforeRemoval hook while the application still exists, and
 * returns 1 on any failure.
 */
#include "bench/app/qt/ScratchEnvironment.h"

#include "bench/app/qt/BenchProcess.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace harlune_bench {

int runInScratchEnvironment(int argc, char** argv, const ScratchOptions& options)
{
    namespace fs = std::filesystem;
    const ScratchFolder folder(options.folderPrefix);
    if (folder.path().empty())
        return 1;
    const fs::path root = folder.path();
    for (const char* sub : {"registry", "config", "runtime", "work"}) {
        std::error_code error;
        fs::create_directories(root / sub, error);
        // Private, as a runtime folder must be for Qt and the automation socket.
        fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace, error);
        // Each subfolder ends up owner-only (mode 0700); an error returns 1 before any variable is
        // set.
        if (error) {
            std::fprintf(stderr, "%s: %s\n", (root / sub).c_str(), error.message().c_str());
            return 1;
        }
    }
    setenv("HARLUNE_REGISTRY_DIR", (root / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("VYKDRV_INI", (root / "VYKDRV.INI").c_str(), 1);
    setenv("HARLUNE_TEST_DIR", (root / "work").c_str(), 1);
    // The last argument 0 keeps a platform the caller already chose.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bool succeeded = false;
    {
        QApplication application(argc, argv);
        if (options.workIsCurrent)
            QDir::setCurrent(QString::fromStdString((root / "work").string()));
        // Runs after QApplication, which takes its own options out of argc/argv first.
        benchmark::Initialize(&argc, argv);
        succeeded = runSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (options.beforeRemoval)
            options.beforeRemoval();
    }
    return succeeded ? 0 : 1;
}

} // namespace harlune_bench
