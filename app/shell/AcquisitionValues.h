#pragma once

#include "driver/include/vykdrv32.h"

// Whether two registration records ask the driver for different scans: the acquisition
// values a user, a reset, a dialog or a script changes (integration time in ms or µs with its
// unit flag, averages, boxcar, flash delay, trigger mode, dark correction, strobe selection),
// never the driver's own bookkeeping (scan counter, buffer states, status). Every road that
// decides whether a window's scan must be handed to the driver anew asks this one question.
bool acquisitionValuesDiffer(const RegistrationRecord& a, const RegistrationRecord& b);
