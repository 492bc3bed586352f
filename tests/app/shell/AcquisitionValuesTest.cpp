/*
 * Checks that acquisitionValuesDiffer reports a difference for each scan-shaping field of a
 * RegistrationRecord and none for the driver's bookkeeping fields. Each case copies one base
 * record, changes one field, then compares the two in both orders and the copy with itself.
 */
#include "app/shell/AcquisitionValues.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each field a user, a reset, a dialog or a script changes counts; the driver's bookkeeping
// in the same record does not.
TEST(AcquisitionValuesTest, TheValuesThatShapeAScanCountAndBookkeepingDoesNot)
{
    const struct
    {
        const char* name;
        std::function<void(RegistrationRecord&)> change;
        bool differs;
    } cases[] = {
        {"integration", [](RegistrationRecord& r) { r.integration = 60000; }, true},
        {"microsecond time", [](RegistrationRecord& r) { r.microsecondIntegrationTime = 20; },
         true},
        {"microsecond flag", [](RegistrationRecord& r) { r.microsecondFlag = 1; }, true},
        {"averages", [](RegistrationRecord& r) { r.scansToAverage = 9; }, true},
        {"boxcar", [](RegistrationRecord& r) { r.boxcarHalfWidth = 3; }, true},
        {"flash delay", [](RegistrationRecord& r) { r.flashDelay = 7; }, true},
        {"trigger mode", [](RegistrationRecord& r) { r.triggerMode = 4; }, true},
        {"dark correction", [](RegistrationRecord& r) { r.correctForDark = 1; }, true},
        {"strobe selection", [](RegistrationRecord& r) { r.strobeFlashSelect = 1; }, true},
        {"scan counter", [](RegistrationRecord& r) { r.scanCounter = 5; }, false},
        {"timing dirty", [](RegistrationRecord& r) { r.timingDirty = 0; }, false},
        {"status", [](RegistrationRecord& r) { r.status = 10; }, false},
        {"buffer state", [](RegistrationRecord& r) { r.bufferStates[0] = 2; }, false},
    };
    // The base holds values that each case moves away from, so every change is real: timingDirty
    // starts at 1 so setting it to 0 alters the record, and integration 100 against 60000 differs.
    RegistrationRecord base{};
    base.integration = 100;
    base.scansToAverage = 1;
    base.timingDirty = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationRecord changed = base;
        c.change(changed);
        EXPECT_EQ(acquisitionValuesDiffer(base, changed), c.differs);
        // The answer must not depend on which record comes first.
        EXPECT_EQ(acquisitionValuesDiffer(changed, base), c.differs);
        EXPECT_FALSE(acquisitionValuesDiffer(changed, changed));
    }
}

} // namespace
