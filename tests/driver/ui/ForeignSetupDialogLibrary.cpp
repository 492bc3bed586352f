// A dialog library that is not of the driver's build, put where the driver must not take it
// from (the working folder) or beside a copy of the driver: it writes what of it ran to
// "foreign-dialog-marks" in the test's folder, so a test sees that it never ran. Built once
// with a build check that answers another build, and once without one (an older build).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void mark(const char* what)
{
    const char* folder = std::getenv("HARLUNE_TEST_DIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/foreign-dialog-marks";
    if (std::FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s\n", what);
        std::fclose(file);
    }
}

__attribute__((constructor)) void loaded()
{
    mark("loaded");
}

} // namespace

#ifdef FOREIGN_DIALOG_BUILD
extern "C" __attribute__((visibility("default"))) const char* VYKDRV32_SetupDialogBuild(const char*)
{
    mark("checked");
    return FOREIGN_DIALOG_BUILD;
}
#endif

// Answers OK without looking at the model, as a library that lays the model out otherwise
// might do anything with it.
extern "C" __attribute__((visibility("default"))) int VYKDRV32_RunSetupDialog(void*, char*,
                                                                              std::size_t)
{
    mark("ran");
    return 1;
}
