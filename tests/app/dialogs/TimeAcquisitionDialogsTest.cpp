// The time-acquisition channel sheet and configuration dialog offscreen with scripted UI
// services.
#include "app/dialogs/DataExchangeRules.h"
#include "app/dialogs/TimeAcquisitionChannelPropertySheet.h"
#include "app/dialogs/TimeAcquisitionConfigurationDialog.h"
#include "platform/framework/ControlIds.h"
#include "platform/qt/fake/ScriptedUiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace app::dialogs;
using namespace app::spectrum;
using platform::framework::findControl;

namespace {

// The fixture starts with value-initialised channels and combinations. Every sheet gets its apply
// callback from apply(), which counts the calls and keeps copies of the last values passed.
class TimeAcquisitionDialogsTest : public ::testing::Test
{
protected:
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    CTimeAcquisitionChannelPropertySheet::Channels channels{};
    CTimeAcquisitionChannelPropertySheet::Combos combos{};
    int applies = 0;
    CTimeAcquisitionChannelPropertySheet::Channels appliedChannels{};
    CTimeAcquisitionChannelPropertySheet::Combos appliedCombos{};
    // The lambda captures this, so the fixture must outlive the sheet, which it does inside each
    // test.
    CTimeAcquisitionChannelPropertySheet::ApplyFunction apply()
    {
        return [this](const auto& c, const auto& k) {
            ++applies;
            appliedChannels = c;
            appliedCombos = k;
        };
    }
};

// The sheet has six channel pages (A to F) and two combination pages, with the template ids
// listed. Each page's D/A check names its page index 0 to 7. OK with no edits still calls apply
// once and passes the loaded values through.
TEST_F(TimeAcquisitionDialogsTest, PagesAndOkWithoutChanges)
{
    channels[2].Enabled = 1;
    channels[2].Wavelength = 612.5;
    CTimeAcquisitionChannelPropertySheet sheet(channels, combos, apply());
    sheet.show();
    EXPECT_EQ(sheet.windowTitle(), "Time Acquisition Channel Configuration");
    ASSERT_EQ(sheet.GetPageCount(), 8);
    const char* captions[8] = {"Channel A", "Channel B", "Channel C",     "Channel D",
                               "Channel E", "Channel F", "Combination 1", "Combination 2"};
    const unsigned templates[8] = {162, 165, 163, 166, 164, 167, 168, 170};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sheet.GetPage(i)->caption(), captions[i]);
        EXPECT_EQ(sheet.GetPage(i)->templateId(), templates[i]);
        EXPECT_EQ(findControl<QCheckBox>(sheet.GetPage(i), 1194)->text().toStdString(),
                  "Enable &D/A Output (Channel " + std::to_string(i) + ")");
    }
    sheet.pressOk();
    EXPECT_EQ(applies, 1);
    EXPECT_DOUBLE_EQ(appliedChannels[2].Wavelength, 612.5);
    EXPECT_EQ(appliedChannels[2].Enabled, 1u);
}

// Apply hands over the edits at once. Cancel after a further edit makes no call, so the applied
// values are those of the Apply.
TEST_F(TimeAcquisitionDialogsTest, ApplyThenCancelKeepsWhatWasApplied)
{
    CTimeAcquisitionChannelPropertySheet sheet(channels, combos, apply());
    sheet.show();
    QWidget* page = sheet.GetPage(0);
    findControl<QCheckBox>(page, 1191)->click();
    sheet.pressApply();
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(appliedChannels[0].Enabled, 1u);
    findControl<QCheckBox>(page, 1191)->click();
    sheet.pressCancel();
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(appliedChannels[0].Enabled, 1u);
}

// Check 1191 is the channel's Enabled flag. The nine listed controls are enabled while it is set
// and greyed once it is cleared. 1193 and 1508 stay hidden even when enabled.
TEST_F(TimeAcquisitionDialogsTest, EnabledGreysNineControlsAndEditsStoreNumbers)
{
    channels[0].Enabled = 1;
    channels[0].Bandwidth = 6;
    CTimeAcquisitionChannelPropertySheet sheet(channels, combos, apply());
    sheet.show();
    QWidget* page = sheet.GetPage(0);
    const unsigned nine[9] = {1503, 1164, 1504, 1506, 1507, 1192, 1193, 1508, 1194};
    for (unsigned id : nine)
        EXPECT_TRUE(findControl<QWidget>(page, id)->isEnabled()) << id;
    // Edit 1506 shows its value with three decimals.
    EXPECT_EQ(findControl<QLineEdit>(page, 1506)->text(), "1.000");
    EXPECT_FALSE(findControl<QWidget>(page, 1193)->isVisible());
    EXPECT_FALSE(findControl<QWidget>(page, 1508)->isVisible());
    findControl<QLineEdit>(page, 1507)->setText("2.5");
    findControl<QLineEdit>(page, 1504)->setText("2.5");
    findControl<QCheckBox>(page, 1191)->click();
    for (unsigned id : nine)
        EXPECT_FALSE(findControl<QWidget>(page, id)->isEnabled()) << id;
    // Edits are stored even though they are greyed. The 2.5 in 1507 becomes Offset 2.5, and the
    // 2.5 in 1504 becomes Bandwidth 2, since the integer read stops at the dot.
    sheet.pressOk();
    EXPECT_EQ(appliedChannels[0].Enabled, 0u);
    EXPECT_DOUBLE_EQ(appliedChannels[0].Offset, 2.5);
    EXPECT_EQ(appliedChannels[0].Bandwidth, 2);
}

// The first-channel list (1505) holds the six channels on Combination 1. Combination 2 adds "Combo
// 1" as index 6, and list 1510 does the same. Choosing index 6 stores FirstChannel 6.
TEST_F(TimeAcquisitionDialogsTest, SecondCombinationOffersTheFirst)
{
    combos[1].Enabled = 1;
    CTimeAcquisitionChannelPropertySheet sheet(channels, combos, apply());
    sheet.show();
    EXPECT_EQ(findControl<QComboBox>(sheet.GetPage(6), 1505)->count(), 6);
    sheet.SetActivePage(7);
    auto* first = findControl<QComboBox>(sheet.GetPage(7), 1505);
    ASSERT_EQ(first->count(), 7);
    EXPECT_EQ(first->itemText(6).toStdString(), "Combo 1");
    EXPECT_EQ(findControl<QComboBox>(sheet.GetPage(7), 1510)->count(), 7);
    EXPECT_EQ(findControl<QLineEdit>(sheet.GetPage(7), 1506)->text().toStdString(), "1");
    first->setCurrentIndex(6);
    sheet.pressOk();
    EXPECT_EQ(appliedCombos[1].FirstChannel, 6u);
}

// fill loads the settings into the controls before show. With ContinueUntilManuallyStopped set,
// 1488, 1242 and 1519 are greyed, and the milliseconds unit checks radio 1503. Clicking 1499
// re-enables 1488 and 1493, and the stored flag comes back 0.
TEST_F(TimeAcquisitionDialogsTest, ConfigurationDialogGreysAndUnitGroups)
{
    TimeAcquisitionSettings s;
    s.ContinueUntilManuallyStopped = 1;
    s.FrequencyUnit = kTimeUnitMilliseconds;
    CTimeAcquisitionConfigurationDialog dialog(nullptr);
    dialog.fill(s);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Time Acquisition Configuration");
    EXPECT_FALSE(findControl<QWidget>(&dialog, 1488)->isEnabled());
    EXPECT_FALSE(findControl<QWidget>(&dialog, 1242)->isEnabled());
    EXPECT_FALSE(findControl<QWidget>(&dialog, 1519)->isEnabled());
    EXPECT_TRUE(findControl<QWidget>(&dialog, 1490)->isEnabled());
    EXPECT_TRUE(findControl<QRadioButton>(&dialog, 1503)->isChecked());
    EXPECT_FALSE(findControl<QRadioButton>(&dialog, 1497)->isChecked());
    findControl<QCheckBox>(&dialog, 1499)->click();
    EXPECT_TRUE(findControl<QWidget>(&dialog, 1488)->isEnabled());
    EXPECT_TRUE(findControl<QWidget>(&dialog, 1493)->isEnabled());
    // The unit radios act as one group: checking 1495 (hours) clears 1503.
    findControl<QRadioButton>(&dialog, 1495)->click();
    EXPECT_TRUE(findControl<QRadioButton>(&dialog, 1495)->isChecked());
    EXPECT_FALSE(findControl<QRadioButton>(&dialog, 1503)->isChecked());
    findControl<QCheckBox>(&dialog, 1215)->click();
    EXPECT_FALSE(findControl<QWidget>(&dialog, 1490)->isEnabled());
    // Unlike the log frequency below, non-integer text in 1488 does not block OK: it is stored as
    // Duration 0.
    findControl<QLineEdit>(&dialog, 1488)->setText("abc");
    dialog.pressOk();
    TimeAcquisitionSettings out;
    // storeInto reads the controls after OK. Checking 1215 gives SaveEveryAcquisition 1 and greys
    // 1490.
    dialog.storeInto(out);
    EXPECT_EQ(out.FrequencyUnit, kTimeUnitHours);
    EXPECT_EQ(out.Duration, 0u);
    EXPECT_EQ(out.ContinueUntilManuallyStopped, 0u);
    EXPECT_EQ(out.SaveEveryAcquisition, 1u);
}

// The browse button (1241) writes the chosen name into 1486. A chosen ".tim" is completed to the
// default extension, giving "/data/run.time", while ".txt" is kept as chosen.
TEST_F(TimeAcquisitionDialogsTest, BrowseCompletesTimAndLogFrequencyRefusesText)
{
    struct Case
    {
        const char* chosen;
        const char* shown;
    };
    const Case cases[] = {{"/data/run.tim", "/data/run.time"}, {"/data/run.txt", "/data/run.txt"}};
    for (const Case& c : cases) {
        CTimeAcquisitionConfigurationDialog dialog(nullptr);
        dialog.fill(TimeAcquisitionSettings{});
        dialog.show();
        ui.answerFileDialog(std::vector<std::string>{c.chosen});
        findControl<QPushButton>(&dialog, 1241)->click();
        EXPECT_EQ(findControl<QLineEdit>(&dialog, 1486)->text().toStdString(), c.shown);
    }
    ASSERT_FALSE(ui.fileDialogs().empty());
    EXPECT_EQ(ui.fileDialogs()[0].title, "Select Time Acquisition Data File");
    EXPECT_EQ(ui.fileDialogs()[0].defaultExtension, "time");
    // Nothing is written when the name is chosen: Start asks about the run's files.
    EXPECT_FALSE(ui.fileDialogs()[0].overwritePrompt);

    // Streaming to disk enables the log frequency edit (1519). Non-integer text there is refused
    // with integerMessage and keeps the dialog open; 250 then passes and is stored.
    CTimeAcquisitionConfigurationDialog dialog(nullptr);
    TimeAcquisitionSettings s;
    s.StreamDataToDisk = 1;
    dialog.fill(s);
    dialog.show();
    findControl<QLineEdit>(&dialog, 1519)->setText("abc");
    dialog.pressOk();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text, integerMessage());
    findControl<QLineEdit>(&dialog, 1519)->setText("250");
    dialog.pressOk();
    TimeAcquisitionSettings out;
    dialog.storeInto(out);
    EXPECT_EQ(out.LogFrequency, 250u);
}

} // namespace
