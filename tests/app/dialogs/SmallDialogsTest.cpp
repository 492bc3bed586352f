// The small dialogs offscreen with scripted UI services: Warning, the two channel dialogs,
// Create New Grid and Create New Graph, the autoincrement browse, the colour temperature, the
// cursor and the rename dialog.
#include "app/dialogs/AutoincrementFilenameDialog.h"
#include "app/dialogs/ConfigureCursorDialog.h"
#include "app/dialogs/CreateNewGraphDialog.h"
#include "app/dialogs/CreateNewGridDialog.h"
#include "app/dialogs/DataExchangeRules.h"
#include "app/dialogs/ReferenceColorTemperatureDialog.h"
#include "app/dialogs/RenameSpectralWindowDialog.h"
#include "app/dialogs/SelectChannelsToCopyDialog.h"
#include "app/dialogs/SelectSpectrometerChannelsDialog.h"
#include "app/dialogs/WarningDialog.h"
#include "platform/chart/ColorPanel.h"
#include "platform/framework/ControlIds.h"
#include "platform/qt/fake/ScriptedUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace app::dialogs;
using platform::framework::findControl;

namespace {

// The scripted services record each message box, file dialog and colour dialog and answer them
// from queued answers. scopedUi installs them for the fixture's lifetime. It is declared after ui,
// so it is built after ui and torn down before it.
class SmallDialogsTest : public ::testing::Test
{
protected:
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
};

// The dialog seeds check 1145 from m_continueToWarn. No (1153) ends with IDCANCEL but still writes
// the cleared check back, while Yes (1152) is the default button and ends with IDOK.
TEST_F(SmallDialogsTest, WarningNoReturnsTheClearedCheck)
{
    CWarningDialog dialog(nullptr);
    dialog.m_message = "Scope mode is saturated.";
    dialog.m_continueToWarn = 1;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Harlune Warning");
    EXPECT_EQ(findControl<QLabel>(&dialog, 1146)->text(), "Scope mode is saturated.");
    auto* check = findControl<QCheckBox>(&dialog, 1145);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->text(), "Continue to &warn me about this potential problem");
    EXPECT_TRUE(findControl<QPushButton>(&dialog, 1152)->isDefault());
    check->click();
    findControl<QPushButton>(&dialog, 1153)->click();
    EXPECT_EQ(dialog.result(), CWarningDialog::IDCANCEL);
    EXPECT_EQ(dialog.m_continueToWarn, 0);

    // The reverse case starts unchecked, so the click sets the flag to 1.
    CWarningDialog yes(nullptr);
    yes.m_continueToWarn = 0;
    yes.show();
    findControl<QCheckBox>(&yes, 1145)->click();
    findControl<QPushButton>(&yes, 1152)->click();
    EXPECT_EQ(yes.result(), CWarningDialog::IDOK);
    EXPECT_EQ(yes.m_continueToWarn, 1);
}

// Index 0 of both arrays is Master, on control 1517; indices 1 to 7 are Slave 1 to 7, on 1518 to
// 1524. An unavailable box is disabled, but it keeps its m_selected state.
TEST_F(SmallDialogsTest, ChannelBoxesFollowTheirFlags)
{
    CSelectSpectrometerChannelsDialog dialog(nullptr);
    dialog.m_available = {1, 1, 0, 0, 0, 0, 0, 0};
    dialog.m_selected = {0, 0, 1, 0, 0, 0, 0, 0};
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select Spectrometer Channels");
    auto* master = findControl<QCheckBox>(&dialog, 1517);
    auto* slave2 = findControl<QCheckBox>(&dialog, 1519);
    ASSERT_TRUE(master && slave2 && findControl<QCheckBox>(&dialog, 1524));
    EXPECT_EQ(master->text(), "&Master");
    EXPECT_EQ(findControl<QCheckBox>(&dialog, 1524)->text(), "Slave &7");
    // Unavailable: greyed, and its state stays.
    EXPECT_FALSE(slave2->isEnabled());
    EXPECT_TRUE(slave2->isChecked());
    // A mouse click on a disabled box is ignored, so both the check and m_selected[2] stay at 1.
    QTest::mouseClick(slave2, Qt::LeftButton);
    EXPECT_TRUE(slave2->isChecked());
    EXPECT_EQ(dialog.m_selected[2], 1);
    // Each click updates its flag at once.
    master->click();
    EXPECT_EQ(dialog.m_selected[0], 1);
    master->click();
    EXPECT_EQ(dialog.m_selected[0], 0);
    // The third click leaves Master on, so OK returns Master and the greyed slave 2 selected.
    master->click();
    dialog.pressOk();
    EXPECT_EQ(dialog.result(), CSelectSpectrometerChannelsDialog::IDOK);
    EXPECT_EQ(dialog.m_selected, (std::array<int32_t, 8>{1, 0, 1, 0, 0, 0, 0, 0}));
}

// The arrays have sixteen entries. Indices 0 to 7 use the same controls as the channel dialog, and
// overlays 1 to 8 are indices 8 to 15 on 1525 to 1532, so index 9 is control 1526 and index 15 is
// 1532.
TEST_F(SmallDialogsTest, ChannelsToCopyHasSixteenBoxes)
{
    CSelectChannelsToCopyDialog dialog(nullptr);
    dialog.m_available.fill(1);
    dialog.m_available[9] = 0;
    dialog.m_selected[9] = 1;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select Spectrometer Channels to Copy");
    auto* overlay1 = findControl<QCheckBox>(&dialog, 1525);
    auto* overlay8 = findControl<QCheckBox>(&dialog, 1532);
    ASSERT_TRUE(overlay1 && overlay8);
    EXPECT_EQ(overlay1->text(), "Overlay &1");
    EXPECT_FALSE(findControl<QCheckBox>(&dialog, 1526)->isEnabled());
    EXPECT_TRUE(findControl<QCheckBox>(&dialog, 1526)->isChecked());
    overlay8->click();
    EXPECT_EQ(dialog.m_selected[15], 1);
    findControl<QCheckBox>(&dialog, 1518)->click();
    EXPECT_EQ(dialog.m_selected[1], 1);
}

// Edits 1545, 1546 and 1547 hold columns, rows and sheets. Text that is not a whole integer gives
// integerMessage, and an integer outside its range gives rangeMessage: 1 to 32000 columns, 1 to
// 2147483647 rows, 1 to 1024 sheets. The 20-digit rows clamp to the long long maximum, so they
// fail the range check, not the integer check.
TEST_F(SmallDialogsTest, CreateNewGridRefusesWhatTheGridCannotHold)
{
    const struct
    {
        const char* name;
        const char* columns;
        const char* rows;
        const char* sheets;
        std::string message; // empty: accepted
    } cases[] = {
        {"abc rows", "10", "abc", "1", integerMessage()},
        {"empty rows", "10", "", "1", integerMessage()},
        {"0 rows", "10", "0", "1", rangeMessage({1, 2147483647})},
        {"negative columns", "-5", "100", "1", rangeMessage({1, 32000})},
        {"32001 columns", "32001", "100", "1", rangeMessage({1, 32000})},
        {"1025 sheets", "10", "100", "1025", rangeMessage({1, 1024})},
        {"20 digits", "10", "99999999999999999999", "1", rangeMessage({1, 2147483647})},
        {"largest", "32000", "100", "1024", ""},
        {"blanks around", " 7 ", "8", "2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded message boxes are cleared for each case, so the count of one below belongs
        // to this case alone.
        ui.clear();
        CCreateNewGridDialog dialog(nullptr);
        dialog.m_columns = 10;
        dialog.m_rows = 100;
        dialog.m_sheets = 1;
        dialog.show();
        // m_rows is shown in its edit before the case overwrites it.
        EXPECT_EQ(findControl<QLineEdit>(&dialog, 1546)->text(), "100");
        findControl<QLineEdit>(&dialog, 1545)->setText(c.columns);
        findControl<QLineEdit>(&dialog, 1546)->setText(c.rows);
        findControl<QLineEdit>(&dialog, 1547)->setText(c.sheets);
        findControl<QPushButton>(&dialog, 1)->click();
        if (c.message.empty()) {
            EXPECT_EQ(dialog.result(), CCreateNewGridDialog::IDOK);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(ui.messageBoxes().empty());
            continue;
        }
        // A refused OK leaves the dialog open and shows exactly one message box.
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, c.message);
    }
}

// Traces are read from edit 1547 and points from 1548. Zero traces fails the 1 to 2147483647 range
// and keeps the dialog open; a second OK with valid text stores both values.
TEST_F(SmallDialogsTest, CreateNewGraphRefusesNoTraces)
{
    CCreateNewGraphDialog dialog(nullptr);
    dialog.m_traces = 10;
    dialog.m_points = 2048;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Create New Graph");
    findControl<QLineEdit>(&dialog, 1547)->setText("0");
    dialog.pressOk();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, rangeMessage({1, 2147483647}));
    findControl<QLineEdit>(&dialog, 1547)->setText("4");
    findControl<QLineEdit>(&dialog, 1548)->setText("512");
    dialog.pressOk();
    EXPECT_EQ(dialog.result(), CCreateNewGraphDialog::IDOK);
    EXPECT_EQ(dialog.m_traces, 4);
    EXPECT_EQ(dialog.m_points, 512);
}

TEST_F(SmallDialogsTest, AutoincrementBrowseNamesANewFile)
{
    CAutoincrementFilenameDialog dialog(nullptr);
    dialog.m_baseName = "/data/run";
    dialog.m_startingIndex = "1";
    dialog.show();
    findControl<QLineEdit>(&dialog, 1164)->setText("5");
    // Cancelled: the base name stays.
    ui.answerFileDialog(std::nullopt);
    findControl<QPushButton>(&dialog, 1569)->click();
    EXPECT_EQ(findControl<QLineEdit>(&dialog, 1163)->text(), "/data/run");
    // The cancelled browse is still recorded as a request. open is false, so it is a save-style
    // dialog.
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    const platform::qt::FileDialogRequest& request = ui.fileDialogs()[0];
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.title, "Select Autoincrement Filename Basename");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "All Files (*.*)");
    EXPECT_EQ(request.filters[0].pattern, "*.*");
    EXPECT_FALSE(request.fileMustExist);
    // A base name is not a file the program writes: the saves ask about their own files.
    EXPECT_FALSE(request.overwritePrompt);
    EXPECT_TRUE(request.hideReadOnly);
    // A name that does not exist yet is taken; the typed index stays.
    ui.answerFileDialog(std::vector<std::string>{"/data/new/sample"});
    findControl<QPushButton>(&dialog, 1569)->click();
    EXPECT_EQ(findControl<QLineEdit>(&dialog, 1163)->text(), "/data/new/sample");
    EXPECT_EQ(findControl<QLineEdit>(&dialog, 1164)->text(), "5");
    // OK copies the base name edit (1163) and the index edit (1164) back into the members as text.
    dialog.pressOk();
    EXPECT_EQ(dialog.m_baseName, "/data/new/sample");
    EXPECT_EQ(dialog.m_startingIndex, "5");
}

// Check 1531 is visible only when m_showSecondOrder is 1. Edit 1306 starts focused with its whole
// text selected. The wait for an active window is needed because focus only arrives once the
// window is active.
TEST_F(SmallDialogsTest, ColorTemperatureShowsSecondOrderOnlyWithItsFlag)
{
    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        CReferenceColorTemperatureDialog dialog(nullptr);
        dialog.m_temperature = "3100.0";
        dialog.m_showSecondOrder = shown;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* check = findControl<QCheckBox>(&dialog, 1531);
        auto* edit = findControl<QLineEdit>(&dialog, 1306);
        EXPECT_EQ(check->isVisible(), shown == 1);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), "3100.0");
        // Focus elsewhere and back: the text is selected again.
        findControl<QPushButton>(&dialog, 1)->setFocus();
        edit->deselect();
        edit->setFocus(Qt::MouseFocusReason);
        // The reselection is polled for up to 10000 ms instead of being checked at once after
        // setFocus.
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->selectedText() == "3100.0"; }, 10000));
        if (shown)
            check->click();
        edit->setText("2900");
        dialog.pressOk();
        EXPECT_EQ(dialog.m_temperature, "2900");
        // m_assumeSecondOrder follows the check, which is clicked only when it is shown, so it
        // equals shown.
        EXPECT_EQ(dialog.m_assumeSecondOrder, shown);
    }
}

// Line style and precision start at -1 until set. Line style 3 shows "Long Dash" in the
// eight-entry list, and the width list has eleven entries.
TEST_F(SmallDialogsTest, CursorDialogOptionsListsAndColour)
{
    CConfigureCursorDialog dialog(nullptr);
    EXPECT_EQ(dialog.m_lineStyle, -1);
    EXPECT_EQ(dialog.m_precision, -1);
    dialog.m_lineStyle = 3;
    dialog.m_lineWidth = 2;
    dialog.m_channel = 1;
    dialog.m_precision = 4;
    dialog.m_limitRange = 1;
    dialog.m_color = 0x0000FF;
    dialog.m_displayOption = 1;
    dialog.show();
    EXPECT_EQ(findControl<QComboBox>(&dialog, 1165)->currentText(), "Long Dash");
    EXPECT_EQ(findControl<QComboBox>(&dialog, 1165)->count(), 8);
    EXPECT_EQ(findControl<QComboBox>(&dialog, 1166)->count(), 11);
    EXPECT_EQ(findControl<QComboBox>(&dialog, 1031)->currentText(), "Slave 1");
    EXPECT_EQ(findControl<QComboBox>(&dialog, 1032)->currentText(), "4");
    EXPECT_TRUE(findControl<QCheckBox>(&dialog, 1536)->isChecked());
    // m_displayOption 1 checks the status-bar radio (1501), and 0 checks the separate one (1502).
    // Both sit in a hidden parent but still switch the option when clicked.
    auto* statusBar = findControl<QRadioButton>(&dialog, 1501);
    auto* separate = findControl<QRadioButton>(&dialog, 1502);
    EXPECT_TRUE(statusBar->isChecked());
    EXPECT_FALSE(separate->isChecked());
    // In the dialog, but never shown.
    EXPECT_FALSE(statusBar->isVisible());
    EXPECT_FALSE(separate->isVisible());
    EXPECT_FALSE(statusBar->parentWidget()->isVisible());
    separate->click();
    EXPECT_EQ(dialog.m_displayOption, 0);
    EXPECT_TRUE(separate->isChecked());
    EXPECT_FALSE(statusBar->isChecked());
    statusBar->click();
    EXPECT_EQ(dialog.m_displayOption, 1);
    EXPECT_FALSE(separate->isChecked());

    // Swatch 1167 shows m_color. The three colour dialog rounds answer with the same colour, with
    // a cancel and with a new colour, and only the last changes m_color and the swatch. Both the
    // Click signal and a real mouse click open the dialog, and the first request is seeded with
    // the current colour.
    auto* swatch = findControl<platform::chart::CColorPanel>(&dialog, 1167);
    EXPECT_EQ(swatch->GetBackColor(), 0x0000FFu);
    ui.answerColorDialog(0x0000FF); // the same colour: no change
    emit swatch->Click();
    ui.answerColorDialog(std::nullopt);
    emit swatch->Click();
    EXPECT_EQ(dialog.m_color, 0x0000FFu);
    ui.answerColorDialog(0x00FF00);
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(dialog.m_color, 0x00FF00u);
    EXPECT_EQ(swatch->GetBackColor(), 0x00FF00u);
    ASSERT_EQ(ui.colorDialogs().size(), 3u);
    EXPECT_EQ(ui.colorDialogs()[0], 0x0000FFu);

    // OK reads the line style back as the combo index; the width, left untouched, stays 2.
    findControl<QComboBox>(&dialog, 1165)->setCurrentIndex(1);
    dialog.pressOk();
    EXPECT_EQ(dialog.m_lineStyle, 1);
    EXPECT_EQ(dialog.m_lineWidth, 2);
}

TEST_F(SmallDialogsTest, RenameShowsTheTitleSelected)
{
    CRenameSpectralWindowDialog dialog(nullptr);
    dialog.m_title = "Spectrum1";
    dialog.show();
    // The title is selected and focused once the window is active, so typed keys replace it: the
    // result is "Sample", not "Spectrum1Sample".
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* edit = findControl<QLineEdit>(&dialog, 1514);
    EXPECT_EQ(dialog.windowTitle(), "Rename Spectral Window");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), "Spectrum1");
    QTest::keyClicks(edit, "Sample");
    dialog.pressOk();
    EXPECT_EQ(dialog.m_title, "Sample");
}

} // namespace
