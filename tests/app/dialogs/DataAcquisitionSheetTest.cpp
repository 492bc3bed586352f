// "Configure Data Acquisition" offscreen against recording fakes of the view, its main frame
// and its configuration: rotation, trigger modes and the long-integration suspension, the
// apply order, Apply and Cancel, labels and visibility by type, the microsecond switch and the
// range of every typed value.
#include "app/dialogs/DataAcquisitionPropertySheet.h"
#include "app/dialogs/DataExchangeRules.h"
#include "platform/framework/ControlIds.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/dialogs/DialogFakes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace app::dialogs;
using app::dialogs::test::FakeDialogView;
using platform::framework::findControl;
using platform::framework::PropertySheet;

namespace {

// The warnings flow as one paragraph: the box wraps them, no line is broken mid-sentence.
constexpr const char* kTextA =
    "You enabled Brontel channel rotation from the Master channel to the Slave 2.  Other "
    "spectrometer channels are enabled.  Please select Spectrometer | Configure from the menu "
    "and disable the necessary spectrometer channels before enabling the Brontel channel "
    "rotation feature.";
// The warning for a rotation whose channels are not all enabled. Channels {1,1,0,...} with Slave 2
// chosen bring this text. When a channel past the range is also on, as channel 5 in the case list,
// kTextA is shown instead, even though channel 2 is off.
constexpr const char* kTextB =
    "You enabled Brontel channel rotation from the Master channel to the Slave 2.  Not all of "
    "these channels are enabled.  Please select Spectrometer | Configure from the menu and "
    "enable the necessary spectrometer channels before enabling the Brontel channel rotation "
    "feature.";
// The same text for Slave 7, the last list entry. Stored rotations past 7, such as 255 or 263, are
// shown as this entry and warn with it once they are seen.
constexpr const char* kTextB7 =
    "You enabled Brontel channel rotation from the Master channel to the Slave 7.  Not all of "
    "these channels are enabled.  Please select Spectrometer | Configure from the menu and "
    "enable the necessary spectrometer channels before enabling the Brontel channel rotation "
    "feature.";

// The tests set the view's configuration and record before calling open, and reopen the sheet
// after changing a type. A change made after opening is never assumed to reach the controls.
class DataAcquisitionSheetTest : public ::testing::Test
{
protected:
    // Builds the sheet over the fake view and shows it on a page.
    CDataAcquisitionPropertySheet& open(int page = 0)
    {
        // Assigning a new sheet destroys the one before, so a loop can call open once per case
        // without sheets piling up.
        sheet = std::make_unique<CDataAcquisitionPropertySheet>(view, nullptr);
        sheet->SetActivePage(page);
        sheet->show();
        return *sheet;
    }
    // Looks the id up on every page, and the first match wins. A missing id gives nullptr, which
    // the helpers below dereference without a check, so each id they use must exist on some page.
    template <class T> T* control(unsigned id)
    {
        for (int k = 0; k < sheet->GetPageCount(); ++k)
            if (T* found = findControl<T>(sheet->GetPage(k), id))
                return found;
        return nullptr;
    }
    // Processing pending events lets the page switch settle before the checks read it. A page
    // never shown stays uninitialised, as the apply-order case checks.
    void showPage(int page)
    {
        sheet->SetActivePage(page);
        QApplication::processEvents();
    }
    // Setting text from code counts as an edit: it enables Apply, as the cancel case shows.
    void type(unsigned id, const char* text) { control<QLineEdit>(id)->setText(text); }
    void choose(unsigned id, int index) { control<QComboBox>(id)->setCurrentIndex(index); }

    // ui is declared before scopedUi, so it is built before being installed and outlives the scope
    // that installs it. The sheet, declared after view, is destroyed before the view.
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    FakeDialogView view;
    std::unique_ptr<CDataAcquisitionPropertySheet> sheet;
};

// Three pages in a fixed order, the first built from template 149, with the loaded values 100, 3
// and 2 in the three boxes.
TEST_F(DataAcquisitionSheetTest, CaptionPagesAndControls)
{
    open();
    EXPECT_EQ(sheet->windowTitle(), "Configure Data Acquisition");
    ASSERT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetPage(0)->caption(), "Basic");
    EXPECT_EQ(sheet->GetPage(1)->caption(), "External Trigger");
    EXPECT_EQ(sheet->GetPage(2)->caption(), "Strobe");
    EXPECT_EQ(sheet->GetPage(0)->templateId(), 149u);
    EXPECT_EQ(control<QLineEdit>(1168)->text(), "100");
    EXPECT_EQ(control<QLineEdit>(1169)->text(), "3");
    EXPECT_EQ(control<QLineEdit>(1170)->text(), "2");
    EXPECT_EQ(control<QLabel>(1521)->text(), "Integration Time (msec)");
    // Filling the controls is not a change.
    EXPECT_FALSE(
        findControl<QAbstractButton>(sheet.get(), PropertySheet::ID_APPLY_NOW)->isEnabled());
}

// Each case picks a list index, sets plus mode and presses OK. The stored value is the index, plus
// 256 in plus mode, so 2 becomes 258. A rotation that fails the channel check is stored as 0 after
// one OK-only warning.
TEST_F(DataAcquisitionSheetTest, ChannelRotationAgainstTheEnabledChannels)
{
    const struct
    {
        const char* name;
        std::array<uint16_t, 8> enabled;
        int index;
        bool plus;
        uint16_t stored;
        const char* warning;
        bool applied;
    } cases[] = {
        {"slave 2, channels 0 to 2", {1, 1, 1, 0, 0, 0, 0, 0}, 2, false, 2, nullptr, false},
        {"slave 2 in plus mode", {1, 1, 1, 0, 0, 0, 0, 0}, 2, true, 258, nullptr, false},
        {"channel 2 disabled", {1, 1, 0, 0, 0, 0, 0, 0}, 2, false, 0, kTextB, false},
        {"channel 5 enabled too", {1, 1, 0, 0, 0, 1, 0, 0}, 2, false, 0, kTextA, false},
        {"disabled", {1, 1, 1, 0, 0, 0, 0, 0}, 0, false, 0, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        view.log.clear();
        // The PCI card shows both the rotation list and the plus checkbox, per the visibility
        // table. The stored 7 makes each chosen index a change.
        view.config.adcType = VYK_ADC_CADRELPCI;
        view.config.rotation = 7;
        view.config.enabled = c.enabled;
        open();
        choose(1532, c.index);
        // click toggles, so it is pressed only when the box differs from the wanted state.
        if (control<QCheckBox>(1582)->isChecked() != c.plus)
            control<QCheckBox>(1582)->click();
        sheet->pressOk();
        // A warning does not stop OK: the sheet still closes accepted, with the rotation reset to
        // 0.
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(view.config.rotation, c.stored);
        if (c.warning) {
            ASSERT_EQ(ui.messageBoxes().size(), 1u);
            EXPECT_EQ(ui.messageBoxes()[0].text, c.warning);
            EXPECT_EQ(ui.messageBoxes()[0].caption, "Rotation Warning");
            EXPECT_EQ(ui.messageBoxes()[0].flags & platform::qt::kMbTypeMask, platform::qt::kMbOk);
        } else {
            EXPECT_TRUE(ui.messageBoxes().empty());
        }
        // "Disabled" pushes the configuration to the driver itself (auto-apply may be off).
        EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "ApplyToDriver"), c.applied ? 1 : 0);
    }
}

// 259 is 256 plus 3: plus mode opens checked and the list opens on index 3, Master - Slave 3, of
// its eight entries.
TEST_F(DataAcquisitionSheetTest, AStoredPlusModeRotationOpensSelected)
{
    view.config.adcType = VYK_ADC_CADRELPCI;
    view.config.rotation = 259;
    open();
    EXPECT_EQ(control<QComboBox>(1532)->currentText(), "Master - Slave 3");
    EXPECT_EQ(control<QComboBox>(1532)->count(), 8);
    EXPECT_TRUE(control<QCheckBox>(1582)->isChecked());
}

// A stored rotation is shown within the list (a count past 7 as its last entry, plus mode as
// 256 and above), and a warning comes only for a rotation the user sees or changed, on Apply
// and on OK alike: one the A/D type hides (no hardware, a USB converter) and left as it was is
// kept as stored without a word.
TEST_F(DataAcquisitionSheetTest, AStoredRotationIsBoundedAndWarnsOnlyWhenSeenOrChanged)
{
    const struct
    {
        const char* name;
        uint16_t adc;
        uint16_t stored;
        int chosen; // -1: the rotation is left as shown
        int shownIndex;
        bool shownPlus;
        const char* warning; // on Apply (and on OK)
        uint16_t storedAfter;
    } cases[] = {
        {"255 hidden without hardware", VYK_ADC_NONE, 255, -1, 7, false, nullptr, 255},
        {"512 hidden without hardware", VYK_ADC_NONE, 512, -1, 0, true, nullptr, 512},
        {"8 hidden on a USB converter", VYK_ADC_PAVIK, 8, -1, 7, false, nullptr, 8},
        {"3 hidden, channels not enabled", VYK_ADC_NONE, 3, -1, 3, false, nullptr, 3},
        {"255 hidden, changed to slave 2", VYK_ADC_NONE, 255, 2, 7, false, kTextB, 0},
        {"255 seen on a Brontel board", VYK_ADC_BRONTEL, 255, -1, 7, false, kTextB7, 0},
        {"263 seen on a PCI card", VYK_ADC_CADRELPCI, 263, -1, 7, true, kTextB7, 0},
        {"300 seen, changed to disabled", VYK_ADC_CADRELPCI, 300, 0, 7, true, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        view.log.clear();
        view.config.adcType = c.adc;
        view.config.rotation = c.stored;
        // Only channels 0 and 1 are on, so a seen or chosen rotation of Slave 2 and up fails the
        // channel check and warns.
        view.config.enabled = {1, 1, 0, 0, 0, 0, 0, 0};
        open();
        // Traced from the table: 255 opens at index 7, and 263 (256 plus 7) at 7 with plus. 300
        // opens at 7 with plus, since it is past the last entry, and 512 at index 0 with plus.
        EXPECT_EQ(control<QComboBox>(1532)->currentIndex(), c.shownIndex);
        EXPECT_EQ(control<QCheckBox>(1582)->isChecked(), c.shownPlus);
        if (c.chosen >= 0)
            choose(1532, c.chosen);
        else
            type(1169, "5"); // another change, so that Apply applies
        // Apply and OK can each warn, so the check below accepts any number of boxes as long as
        // every one carries the expected text and caption.
        sheet->pressApply();
        sheet->pressOk();
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(view.config.rotation, c.storedAfter);
        if (c.warning) {
            EXPECT_FALSE(ui.messageBoxes().empty());
            for (const auto& box : ui.messageBoxes()) {
                EXPECT_EQ(box.text, c.warning);
                EXPECT_EQ(box.caption, "Rotation Warning");
            }
        } else {
            // In the cases with no warning, any box at all is a failure, reported with its caption
            // and text.
            for (const auto& box : ui.messageBoxes())
                ADD_FAILURE() << box.caption << ": " << box.text;
        }
    }
}

// Only VYK_ADC_ULMARADC gives a fifth mode, index 4. Entering it records a suspension of 2 and
// sets the snapshot to 1; leaving it records 0 and clears the snapshot.
TEST_F(DataAcquisitionSheetTest, TriggerModesSuspendAndResumeAcquisition)
{
    const struct
    {
        const char* name;
        int opened;
        int applied; // -1: no Apply
        int ok;
        std::vector<int32_t> suspensions;
        int snapshot;
    } cases[] = {
        {"entering with OK suspends", 0, -1, 4, {2}, 1},
        {"leaving with OK resumes", 4, -1, 0, {0}, 0},
        {"no long mode, nothing", 0, -1, 3, {}, 0},
        {"Apply in mode 4, then None and OK resumes", 0, 4, 0, {2, 0}, 0},
        {"Apply with None, then OK resumes once", 4, 0, 0, {0}, 0},
        {"Apply and OK in mode 4", 0, 4, 4, {2, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.config.adcType = VYK_ADC_ULMARADC;
        view.rec.triggerMode = c.opened;
        // A window opened in mode 4 starts with the snapshot at 1, matching the state that
        // entering the mode leaves.
        view.snapshot = c.opened == 4 ? 1 : 0;
        view.main.suspensions.clear();
        open(1);
        EXPECT_EQ(control<QComboBox>(1171)->count(), 5);
        EXPECT_EQ(control<QComboBox>(1171)->currentIndex(), c.opened);
        if (c.applied >= 0) {
            // Traced from the table: Apply and OK both in mode 4 record {2, 2}. Apply with None
            // followed by OK with None records a single 0.
            choose(1171, c.applied);
            sheet->pressApply();
        }
        choose(1171, c.ok);
        sheet->pressOk();
        EXPECT_EQ(view.main.suspensions, c.suspensions);
        EXPECT_EQ(view.snapshot, c.snapshot);
        EXPECT_EQ(view.rec.triggerMode, c.ok);
    }
}

// Under the window's own running time acquisition the long integration time mode is refused:
// nothing is halted or frozen, the window keeps its trigger mode (also when it was in the mode
// before the run made it live), and a warning says why, at Apply as at OK.
TEST_F(DataAcquisitionSheetTest, TheLongModeIsRefusedUnderTheWindowsRunningTimeAcquisition)
{
    const struct
    {
        const char* name;
        int opened;
        bool apply;
        size_t warnings;
    } cases[] = {
        {"entering with OK", 0, false, 1},
        {"entering from a hardware trigger with Apply, then OK", 3, true, 2},
        {"staying in the mode with OK", 4, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        view.config.adcType = VYK_ADC_ULMARADC;
        // With the window's own time run live, no suspension is recorded and the trigger mode
        // stays as opened (0, 3 or 4). One warning comes per press, so Apply then OK makes 2.
        view.timeRunRunning = true;
        view.rec.triggerMode = c.opened;
        view.snapshot = 0;
        view.main.suspensions.clear();
        open(1);
        choose(1171, 4);
        if (c.apply)
            sheet->pressApply();
        sheet->pressOk();
        EXPECT_TRUE(view.main.suspensions.empty());
        EXPECT_EQ(view.snapshot, 0);
        EXPECT_EQ(view.rec.triggerMode, c.opened);
        size_t warnings = 0;
        // Only boxes with this caption and phrase are counted, so any other box the sheet shows
        // leaves the tally as it is.
        for (const auto& box : ui.messageBoxes())
            if (box.caption == "Harlune Warning" &&
                box.text.find("the time acquisition runs") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(DataAcquisitionSheetTest, TriggerListHasFourModesExceptForUlmarAdc)
{
    // A VYK_ADC_PAVIK converter gets four modes, with Hardware Trigger last at index 3. Reopening
    // with VYK_ADC_ULMARADC adds the long mode at index 4.
    view.config.adcType = VYK_ADC_PAVIK;
    open(1);
    ASSERT_EQ(control<QComboBox>(1171)->count(), 4);
    EXPECT_EQ(control<QComboBox>(1171)->itemText(3), "Hardware Trigger");
    view.config.adcType = VYK_ADC_ULMARADC;
    open(1);
    EXPECT_EQ(control<QComboBox>(1171)->itemText(4), "Long Int. Time Mode");
}

TEST_F(DataAcquisitionSheetTest, ApplyOrderAndPagesNeverShown)
{
    // Only channel 0 is on, so the rotation reaches the driver as 0. Autosave, strobe and
    // modulation keep the loaded 1 and are written back as they were.
    view.config.enabled = {1, 0, 0, 0, 0, 0, 0, 0};
    view.strobe = 1;
    view.modulation = 1;
    view.autosave = 1;
    open(0);
    type(1169, "12");
    control<QCheckBox>(1544)->click();
    sheet->pressOk();
    const std::vector<std::string> expected = {
        "setAutosaveOnExternalTrigger(1)",
        "setStrobeEnable(1)",
        "setMavrinModulation(1)",
        "setSingleThread(1)",
        "UpdateAcquisitionBar",
        "SetChannelRotation(0)",
        "ApplyToDriver",
        // Last, so that a running scan takes every new value at once.
        "StartNextScan",
    };
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(view.rec.scansToAverage, 12);
    // The strobe page was never shown: its loaded values went back.
    EXPECT_EQ(view.rec.flashDelay, 20);
    // recordAtBar holds what the acquisition bar received. Its 12 shows the record was written
    // before UpdateAcquisitionBar ran.
    EXPECT_EQ(view.recordAtBar.scansToAverage, 12);
    EXPECT_FALSE(sheet->GetPage(2)->initialised());
}

// Apply writes 12, ends with StartNextScan and then disables itself until the next edit. Cancel
// discards the later 30 but leaves the applied 12.
TEST_F(DataAcquisitionSheetTest, CancelAfterApplyKeepsWhatApplyWrote)
{
    open(0);
    auto* apply = findControl<QAbstractButton>(sheet.get(), PropertySheet::ID_APPLY_NOW);
    type(1169, "12");
    EXPECT_TRUE(apply->isEnabled());
    sheet->pressApply();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(view.rec.scansToAverage, 12);
    ASSERT_FALSE(view.log.empty());
    EXPECT_EQ(view.log.back(), "StartNextScan");
    type(1169, "30");
    sheet->pressCancel();
    EXPECT_EQ(view.rec.scansToAverage, 12);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

// Traced from these cases: the microsecond switch is enabled for the SolviPlus, Pavik and Ulmar
// types, and the rotation list and its label show on Brontel and CadrelPCI. Plus mode shows on
// CadrelPCI alone, modulation for Jolvar on Pavik alone, and Gavrel relabels the time box as a kHz
// frequency.
TEST_F(DataAcquisitionSheetTest, LabelsEnablesAndVisibilityByType)
{
    const struct
    {
        const char* name;
        uint16_t spectrometer;
        uint16_t adc;
        const char* label;
        bool microseconds;
        bool rotation;
        bool plus;
        bool modulation;
    } cases[] = {
        {"Gavrel", VYK_SPEC_GAVREL, VYK_ADC_DAQ700, "A/D Conversion Frequency (kHz)", false, false,
         false, false},
        {"Istrel on Brontel", VYK_SPEC_ISTREL, VYK_ADC_BRONTEL, "Integration Time (msec)", false,
         true, false, false},
        {"Istrel on CadrelPCI", VYK_SPEC_ISTREL, VYK_ADC_CADRELPCI, "Integration Time (msec)",
         false, true, true, false},
        {"Istrel on SolviPlus", VYK_SPEC_ISTREL, VYK_ADC_SOLVIPLUS, "Integration Time (msec)", true,
         false, false, false},
        {"Jolvar on Pavik", VYK_SPEC_JOLVAR, VYK_ADC_PAVIK, "Integration Time (msec)", true, false,
         false, true},
        {"Ulmar", VYK_SPEC_ULMAR, VYK_ADC_ULMARADC, "Integration Time (msec)", true, false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.config.spectrometerType = c.spectrometer;
        view.config.adcType = c.adc;
        open(0);
        showPage(2);
        EXPECT_EQ(control<QLabel>(1521)->text(), c.label);
        EXPECT_EQ(control<QCheckBox>(1596)->isEnabled(), c.microseconds);
        EXPECT_EQ(!control<QComboBox>(1532)->isHidden(), c.rotation);
        EXPECT_EQ(!control<QLabel>(1533)->isHidden(), c.rotation);
        EXPECT_EQ(!control<QCheckBox>(1582)->isHidden(), c.plus);
        EXPECT_EQ(!control<QCheckBox>(1539)->isHidden(), c.modulation);
    }
}

// The one box holds either value. Switching on shows the stored 5000 microseconds, switching off
// shows the millisecond 100, and each typed value is kept while the other is shown.
TEST_F(DataAcquisitionSheetTest, MicrosecondSwitchKeepsBothValues)
{
    view.config.spectrometerType = VYK_SPEC_JOLVAR;
    open(0);
    auto* box = control<QLineEdit>(1168);
    auto* label = control<QLabel>(1521);
    control<QCheckBox>(1596)->click();
    EXPECT_EQ(box->text(), "5000");
    EXPECT_EQ(label->text(), "Integration Time (usec)");
    type(1168, "7000");
    control<QCheckBox>(1596)->click();
    EXPECT_EQ(box->text(), "100");
    EXPECT_EQ(label->text(), "Integration Time (msec)");
    type(1168, "250");
    control<QCheckBox>(1596)->click();
    EXPECT_EQ(box->text(), "7000");
    // OK stores both, 7000 microseconds and 250 milliseconds, with the flag on from the last
    // click.
    sheet->pressOk();
    EXPECT_EQ(view.rec.microsecondFlag, 1);
    EXPECT_EQ(view.rec.microsecondIntegrationTime, 7000);
    EXPECT_EQ(view.rec.integration, 250);
}

// Ranges traced from the cases: milliseconds 0 to 65535, microseconds 0 to 2147483647, and
// averages, boxcar and flash delay 0 to 32767. Non-numeric text and an empty box store 0 rather
// than being refused. A leading plus is accepted, and a 20-digit value is refused, not wrapped.
TEST_F(DataAcquisitionSheetTest, TypedValuesAreStoredOrRefusedByTheirFieldsRange)
{
    enum Field
    {
        Ms,
        Us,
        Averages,
        Boxcar,
        Flash
    };
    const struct
    {
        Field field;
        const char* text;
        long long stored; // -1: refused
    } cases[] = {
        {Ms, "65535", 65535},
        {Ms, "65536", -1},
        {Ms, "-1", -1},
        {Ms, "70000", -1},
        {Ms, "abc", 0},
        {Ms, "", 0},
        {Ms, "99999999999999999999", -1},
        {Us, "2147483647", 2147483647},
        {Us, "2147483648", -1},
        {Us, "-1", -1},
        {Us, "70000", 70000},
        {Us, "abc", 0},
        {Averages, "32767", 32767},
        {Averages, "32768", -1},
        {Averages, "-1", -1},
        {Averages, "70000", -1},
        {Averages, "abc", 0},
        {Averages, "+12", 12},
        {Boxcar, "32767", 32767},
        {Boxcar, "32768", -1},
        {Boxcar, "-1", -1},
        {Boxcar, "abc", 0},
        {Flash, "32767", 32767},
        {Flash, "40000", -1},
        {Flash, "-1", -1},
        {Flash, "abc", 0},
        {Flash, "-99999999999999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        ui.clear();
        view.log.clear();
        // Each case starts from the same known record, copied to before, so a refused OK can be
        // checked byte for byte to have written nothing.
        view.rec = {};
        view.rec.integration = 100;
        view.rec.microsecondIntegrationTime = 5000;
        view.rec.scansToAverage = 3;
        view.rec.boxcarHalfWidth = 2;
        view.rec.flashDelay = 20;
        view.config.spectrometerType = VYK_SPEC_JOLVAR;
        const RegistrationRecord before = view.rec;
        // The flash delay box sits on the strobe page, index 2; the other fields are on page 0.
        open(c.field == Flash ? 2 : 0);
        unsigned id = 1168;
        // Averages, boxcar and flash share kRecordShortRange; only the two time fields replace it.
        ValueRange range = kRecordShortRange;
        switch (c.field) {
        case Ms:
            range = kIntegrationMsRange;
            break;
        case Us:
            // Turning the switch on makes box 1168 edit the microsecond value instead of the
            // millisecond one.
            control<QCheckBox>(1596)->click();
            range = kIntegrationUsRange;
            break;
        case Averages:
            id = 1169;
            break;
        case Boxcar:
            id = 1170;
            break;
        case Flash:
            id = 1465;
            break;
        }
        type(id, c.text);
        if (c.field != Flash)
            showPage(2); // the refusal brings its page back
        sheet->pressOk();
        // A refusal keeps the sheet open, shows one range message and returns to the field's page.
        // It logs no call and leaves the record untouched.
        if (c.stored < 0) {
            EXPECT_TRUE(sheet->isVisible());
            ASSERT_EQ(ui.messageBoxes().size(), 1u);
            EXPECT_EQ(ui.messageBoxes()[0].text, rangeMessage(range));
            EXPECT_EQ(sheet->GetActiveIndex(), c.field == Flash ? 2 : 0);
            EXPECT_TRUE(view.log.empty());
            EXPECT_EQ(std::memcmp(&view.rec, &before, sizeof before), 0);
            continue;
        }
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(ui.messageBoxes().empty());
        switch (c.field) {
        case Ms:
            EXPECT_EQ(view.rec.integration, c.stored);
            break;
        case Us:
            EXPECT_EQ(view.rec.microsecondIntegrationTime, c.stored);
            break;
        case Averages:
            EXPECT_EQ(view.rec.scansToAverage, c.stored);
            break;
        case Boxcar:
            EXPECT_EQ(view.rec.boxcarHalfWidth, c.stored);
            break;
        case Flash:
            EXPECT_EQ(view.rec.flashDelay, c.stored);
            break;
        }
    }
}

TEST_F(DataAcquisitionSheetTest, ARefusedApplyKeepsApplyEnabledAndTheFixedValueGoesThrough)
{
    // The view's 3 survives the refused 70000. Apply stays enabled so that the corrected 700,
    // within 0 to 32767, can still be applied.
    open(0);
    type(1169, "70000");
    sheet->pressApply();
    EXPECT_EQ(view.rec.scansToAverage, 3);
    auto* apply = findControl<QAbstractButton>(sheet.get(), PropertySheet::ID_APPLY_NOW);
    EXPECT_TRUE(apply->isEnabled());
    type(1169, "700");
    sheet->pressApply();
    EXPECT_EQ(view.rec.scansToAverage, 700);
}

} // namespace
