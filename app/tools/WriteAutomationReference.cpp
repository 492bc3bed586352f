// harlune_reference FILE: writes the help's reference of the automation objects, made from the
// program's dispatch tables (the classes of the program and of its grid window), to FILE.
#include "app/automation/AutomationClasses.h"
#include "app/automation/AutomationReference.h"
#include "app/automation/GridAutomationClasses.h"
#include "platform/automation/ClassRegistry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: harlune_reference FILE\n", stderr);
        return 2;
    }
    platform::automation::ClassRegistry registry;
    registerHarluneAutomation(registry);
    registerGridAutomation(registry);
    const std::string page = app::automation::automationReferencePage(registry);
    // Written beside the target and renamed over it: a broken build never leaves half a page.
    const std::filesystem::path target = argv[1];
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << page;
        if (!out.flush()) {
            std::fprintf(stderr, "harlune_reference: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "harlune_reference: cannot write %s: %s\n", target.c_str(),
                     error.message().c_str());
        return 1;
    }
    return 0;
}
