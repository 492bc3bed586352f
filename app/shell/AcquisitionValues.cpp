/*
 * Compares the two records field by field over the acquisition values only, so a change in any one
 * of them, even the microsecond unit flag alone, makes the records differ.
 */
#include "app/shell/AcquisitionValues.h"

bool acquisitionValuesDiffer(const RegistrationRecord& a, const RegistrationRecord& b)
{
    return a.integration != b.integration || a.scansToAverage != b.scansToAverage ||
           a.boxcarHalfWidth != b.boxcarHalfWidth || a.flashDelay != b.flashDelay ||
           a.triggerMode != b.triggerMode || a.correctForDark != b.correctForDark ||
           a.strobeFlashSelect != b.strobeFlashSelect || a.microsecondFlag != b.microsecondFlag ||
           a.microsecondIntegrationTime != b.microsecondIntegrationTime;
}
