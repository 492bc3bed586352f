#pragma once

#include "platform/automation/FailureReports.h"

#include <cstddef>
#include <string>

// Whether a script's file name may be acted on: given, and at most maxBytes long (file names
// are kept in 260-byte fields; cut, a name would name another file). An outside client is
// told why a name is refused. GUI thread only.
inline bool fileNameUsable(const std::string& path, std::size_t maxBytes = 259)
{
    if (path.empty()) {
        platform::automation::FailureReports::add("No file name was given.");
        return false;
    }
    if (path.size() > maxBytes) {
        platform::automation::FailureReports::add("The file name is longer than " +
                                                  std::to_string(maxBytes) + " bytes.");
        return false;
    }
    return true;
}
