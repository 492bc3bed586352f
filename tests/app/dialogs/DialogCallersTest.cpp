// The dialogs in their callers, offscreen: New Grid and New Graph through the main frame's
// commands, the spectrum window's warning, colour-temperature and channel dialogs, and its
// Configure Data Acquisition command.
#include "app/dialogs/ConfigureAxisTextDialog.h"
#include "app/dialogs/ConfigureCursorDialog.h"
#include "app/dialogs/ConfigureSpectrumGridDialog.h"
#include "app/dialogs/CreateNewGraphDialog.h"
#include "app/dialogs/CreateNewGridDialog.h"
#include "app/dialogs/DataAcquisitionPropertySheet.h"
#include "app/dialogs/DisplayPropertySheet.h"
#include "app/dialogs/EditAnnotationDialog.h"
#include "app/dialogs/PropertiesPropertySheet.h"
#include "app/dialogs/ReferenceColorTemperatureDialog.h"
#include "app/dialogs/RenameSpectralWindowDialog.h"
#include "app/dialogs/SelectChannelsToCopyDialog.h"
#include "app/dialogs/SelectSpectrometerChannelsDialog.h"
#include "app/dialogs/SetSpectrumScaleDialog.h"
#include "app/dialogs/SpectrometerPropertySheet.h"
#include "app/dialogs/TrevanFeaturesDialog.h"
#include "app/dialogs/WarningDialog.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/qt/SpectrumDocQuestions.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/chart/Xrt.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlIds.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/dialogs/AnswerModal.h"
#include "tests/app/dialogs/DialogFakes.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace app::spectrum::test;
using platform::framework::findControl;

namespace {

// Reads a line edit's text, found by its control id inside the dialog or property sheet page.
QString textOf(QWidget* dialog, unsigned id)
{
    return findControl<QLineEdit>(dialog, id)->text();
}

void setTextOf(QWidget* dialog, unsigned id, const char* text)
{
    findControl<QLineEdit>(dialog, id)->setText(text);
}

// Each test gets its own hooks and its own scripted UI services. The scripted services record
// message boxes, which tests read through ui.messageBoxes().
class DialogCallersTest : public ::testing::Test
{
protected:
    // Tests switch on the scan-count views through a static call on the app class. Switching them
    // off here keeps that setting out of the tests that follow.
    ~DialogCallersTest() override { CHarluneApp::useScanCountViews(false); }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    // Declared after ui because it takes ui by reference. It installs the scripted services for as
    // long as the fixture lives.
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
};

// Checks the initial field values, shows that zero sheets is refused, and shows that accepted
// values are stored and reused next time.
TEST_F(DialogCallersTest, NewGridAsksItsSizeAndStoresIt)
{
    // The shell's small views: no spectrum configuration to choose at start.
    CHarluneApp::useScanCountViews(true);
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    const size_t windows = frame.childWindows().size();
    bool asked = false;
    // The callback is registered before the command runs, so it answers the dialog that the
    // command opens.
    answerNextModal<CCreateNewGridDialog>([&](CCreateNewGridDialog& dialog) {
        asked = true;
        EXPECT_EQ(textOf(&dialog, 1545), "10");
        EXPECT_EQ(textOf(&dialog, 1546), "100");
        EXPECT_EQ(textOf(&dialog, 1547), "1");
        setTextOf(&dialog, 1545, "12");
        setTextOf(&dialog, 1546, "34");
        // Zero sheets is refused. OK leaves the dialog open, and the single message box counted
        // below comes from this press.
        setTextOf(&dialog, 1547, "0");
        dialog.pressOk();
        EXPECT_TRUE(dialog.isVisible());
        setTextOf(&dialog, 1547, "2");
        dialog.pressOk();
    });
    // Accepting opens exactly one new child window, counted against the number taken before the
    // command.
    EXPECT_TRUE(frame.executeCommand(32957));
    EXPECT_TRUE(asked);
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(frame.childWindows().size(), windows + 1);
    CINIFileSupport store(nullptr, 1);
    // The stored values match the fields: 1545 = "12" gives 12 columns, 1546 = "34" gives 34 rows,
    // and 1547 = "2" gives 2 sheets.
    EXPECT_EQ(store.GetIntDefault("GridDefaults", "NumberOfColumns", 0), 12);
    EXPECT_EQ(store.GetIntDefault("GridDefaults", "NumberOfRows", 0), 34);
    EXPECT_EQ(store.GetIntDefault("GridDefaults", "NumberOfSheets", 0), 2);

    // The next time starts from them; Cancel opens nothing and stores nothing.
    answerNextModal<CCreateNewGridDialog>([&](CCreateNewGridDialog& dialog) {
        EXPECT_EQ(textOf(&dialog, 1545), "12");
        setTextOf(&dialog, 1545, "99");
        // Cancelling after editing the field must leave the stored 12 as it was and open no
        // window.
        dialog.pressCancel();
    });
    EXPECT_TRUE(frame.executeCommand(32957));
    EXPECT_EQ(frame.childWindows().size(), windows + 1);
    EXPECT_EQ(CINIFileSupport(nullptr, 1).GetIntDefault("GridDefaults", "NumberOfColumns", 0), 12);
}

TEST_F(DialogCallersTest, NewGraphAsksItsSizeAndStoresIt)
{
    // The shell's small views: no spectrum configuration to choose at start.
    CHarluneApp::useScanCountViews(true);
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    MainFrameWidget& frame = *app.mainFrameWidget();
    const size_t windows = frame.childWindows().size();
    // The initial fields are 10 and 2048. After OK, control 1547 = "3" becomes NumberOfTraces and
    // 1548 = "500" becomes NumberOfPoints.
    answerNextModal<CCreateNewGraphDialog>([&](CCreateNewGraphDialog& dialog) {
        EXPECT_EQ(textOf(&dialog, 1547), "10");
        EXPECT_EQ(textOf(&dialog, 1548), "2048");
        setTextOf(&dialog, 1547, "3");
        setTextOf(&dialog, 1548, "500");
        dialog.pressOk();
    });
    EXPECT_TRUE(frame.executeCommand(32959));
    EXPECT_EQ(frame.childWindows().size(), windows + 1);
    CINIFileSupport store(nullptr, 1);
    EXPECT_EQ(store.GetIntDefault("GraphDefaults", "NumberOfTraces", 0), 3);
    EXPECT_EQ(store.GetIntDefault("GraphDefaults", "NumberOfPoints", 0), 500);
}

TEST_F(DialogCallersTest, ConfigureDataAcquisitionInTheProgram)
{
    // The spec file goes into HARLUNE_TEST_DIR when that is set, and into the working directory
    // otherwise.
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Default.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // A minimal spec file with CRLF line ends. Storing its path as the default spectrometer
        // makes the program open a spectrum window at start, which is found below as the active
        // child frame.
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    platform::framework::ChildFrame* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<SpectrumViewWidget*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The command is only sent once the view reports it is ready, so the sheet sees a fully loaded
    // view.
    ASSERT_TRUE(runUntil([&] { return view->isReady(); }));
    bool asked = false;
    answerNextModal<CDataAcquisitionPropertySheet>([&](CDataAcquisitionPropertySheet& sheet) {
        asked = true;
        EXPECT_EQ(sheet.windowTitle(), "Configure Data Acquisition");
        // The 7 typed on the first page must end up as the record's scansToAverage. The click on
        // check box 1544 must leave the main frame's SingleThread preference at 1.
        setTextOf(sheet.GetPage(0), 1169, "7");
        findControl<QCheckBox>(sheet.GetPage(0), 1544)->click();
        sheet.pressOk();
    });
    EXPECT_TRUE(frame->executeCommand(32819));
    EXPECT_TRUE(asked);
    EXPECT_EQ(view->core().record().scansToAverage, 7);
    EXPECT_EQ(app.mainFrameWidget()->allPreferences().SingleThread, 1u);
}

// A spectrum window on fakes whose main frame is also the dialogs' main frame.
class DialogViewFrame : public FakeViewFrame, public app::dialogs::DialogMainFrame
{
public:
    int32_t VerifyCommand(int32_t action) override { return FakeViewFrame::VerifyCommand(action); }
    // Only records the state. The acquisition is never actually paused.
    void SetAcquisitionSuspended(int32_t state) override { suspensions.push_back(state); }
    void SuspendAndStartNextScan() override {}
    void StartNextScan() override { FakeViewFrame::StartNextScan(); }
    uint32_t singleThread() override { return prefs_.SingleThread; }
    void setSingleThread(uint32_t value) override { prefs_.SingleThread = value; }
    MainFramePreferences& preferenceRecord() override { return prefs_; }
    // The view sees the record's label, as the program's main frame hands it on.
    SpectrumViewPreferences& viewPreferences() override
    {
        viewPrefs.TransmissionModeLabel = prefs_.TransmissionModeLabel;
        return viewPrefs;
    }

    MainFramePreferences prefs_;
    std::vector<int32_t> suspensions;
};

// Builds a spectrum window directly on fakes, without the app. The fixture's main frame also
// serves as the dialogs' main frame.
struct WidgetWindow
{
    WidgetWindow()
    {
        // The default spectrometer is pointed at a spec file in a new folder before the document
        // is built.
        CINIFileSupport(nullptr, 1)
            .WriteString("Preferences", "DefaultSpectrometer",
                         (freshFolder("dialogs").string() + "/dialogs.spec").c_str());
        // This runs in the constructor body, after host, frame, driver and questions exist,
        // because the document and the widget hold references to them. Members are destroyed in
        // reverse order, so the widget goes before the document it views.
        document = std::make_unique<CHarluneSpectrumDoc>(frame, questions);
        widget = std::make_unique<SpectrumViewWidget>(SpectrumViewServices{frame, driver, host},
                                                      *document);
        widget->resize(400, 300);
        widget->show();
    }
    FakeConfigurationHost host;
    DialogViewFrame frame;
    FakeViewDriver driver;
    // The document asks over its view once the view is made.
    SpectrumDocQuestions questions{[this] { return widget.get(); }};
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<SpectrumViewWidget> widget;
};

TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheWarningDialog)
{
    WidgetWindow w;
    answerNextModal<CWarningDialog>([](CWarningDialog& dialog) {
        EXPECT_EQ(findControl<QLabel>(&dialog, 1146)->text(), "Too bright.");
        // Ticking the check box turns warn from true to false. Button 1153 gives the answer No.
        findControl<QCheckBox>(&dialog, 1145)->click();
        findControl<QPushButton>(&dialog, 1153)->click();
    });
    bool warn = true;
    EXPECT_EQ(w.widget->showWarningDialog("Too bright.", warn), SpectrumDocWindow::Answer::No);
    EXPECT_FALSE(warn);
}

// The warning as the spectrum window shows it: its message, a long path that wraps, fits the
// box whole (the label is given the height its text needs at its width), and Y and N without
// Alt answer it as in a message box, each taking over the check box.
TEST_F(DialogCallersTest, TheWarningDialogShowsItsWholeTextAndAnswersYAndN)
{
    WidgetWindow w;
    const std::string text =
        "You are about to overwrite the file /home/lab/measurements/2026/december/run-0042/"
        "sample with a long name that wraps in the box.Master.Sample.\nAre you sure you wish "
        "to overwrite this file?";
    const struct
    {
        const char* name;
        Qt::Key key;
        SpectrumDocWindow::Answer answer;
    } cases[] = {
        {"Y", Qt::Key_Y, SpectrumDocWindow::Answer::Yes},
        {"N", Qt::Key_N, SpectrumDocWindow::Answer::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // needed starts at 0 and shown at -1. If the callback never runs, the size checks below
        // fail.
        int needed = 0;
        int shown = -1;
        answerNextModal<CWarningDialog>([&](CWarningDialog& dialog) {
            auto* label = findControl<QLabel>(&dialog, 1146);
            ASSERT_NE(label, nullptr);
            // The height the label needs for its text at its current width. The label's actual
            // height must be at least this, so the wrapped path is not cut off.
            needed = label->heightForWidth(label->width());
            shown = label->height();
            findControl<QCheckBox>(&dialog, 1145)->click();
            QWidget* focus = QApplication::focusWidget();
            // Offscreen there may be no focus widget. In that case the key goes to the dialog
            // itself.
            QTest::keyClick(focus != nullptr ? focus : &dialog, c.key);
            // A key that answers nothing must not leave the test waiting on the box.
            if (!runUntil([&] { return !dialog.isVisible(); }, 5000)) {
                ADD_FAILURE() << "the key did not answer the box";
                // Cancel closes the box, so the modal call returns and the loop can go on to the
                // next case.
                dialog.pressCancel();
            }
        });
        bool warn = true;
        EXPECT_EQ(w.widget->showWarningDialog(text, warn), c.answer);
        // Answering by key still takes over the unticked check box, so warn comes back false for
        // both Y and N.
        EXPECT_FALSE(warn);
        EXPECT_GT(needed, 0);
        EXPECT_GE(shown, needed);
    }
}

TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheColorTemperatureDialog)
{
    WidgetWindow w;
    answerNextModal<CReferenceColorTemperatureDialog>([](CReferenceColorTemperatureDialog& dialog) {
        // The text passed in appears in field 1306. Typing 2900 and clicking the second-order box
        // gives "2900" and turns secondOrder on.
        EXPECT_EQ(textOf(&dialog, 1306), "3100.0");
        auto* check = findControl<QCheckBox>(&dialog, 1531);
        EXPECT_TRUE(check->isVisible());
        check->click();
        setTextOf(&dialog, 1306, "2900");
        dialog.pressOk();
    });
    bool secondOrder = false;
    EXPECT_EQ(w.widget->showColorTemperatureDialog("3100.0", secondOrder), "2900");
    EXPECT_TRUE(secondOrder);

    answerNextModal<CReferenceColorTemperatureDialog>(
        [](CReferenceColorTemperatureDialog& dialog) { dialog.pressCancel(); });
    // Cancel returns no value at all, not an empty string.
    EXPECT_FALSE(w.widget->showColorTemperatureDialog("3100.0", secondOrder).has_value());
}

// The second-order option is offered whatever sub-type the configuration names, or none,
// and carries the flag both ways.
TEST_F(DialogCallersTest, TheSecondOrderOptionIsOfferedForEverySpectrometer)
{
    // subType is the spectrometer sub-type set on the configuration. on is the flag passed in.
    // click says whether the callback toggles the check box.
    const struct
    {
        const char* subType;
        bool on;
        bool click;
    } cases[] = {
        {"NONE", false, false}, {"none", false, true}, {"", false, true},
        {"UV2", false, false},  {"NONE", true, false}, {"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sub-type '") + c.subType + (c.on ? "' on" : "' off") +
                     (c.click ? ", clicked" : ""));
        WidgetWindow w;
        w.widget->core().configuration().SetSpectrometerSubType(c.subType);
        bool shown = false;
        // This starts opposite to the expected state, so the check below fails if the callback
        // never reads the box.
        bool checked = !c.on;
        answerNextModal<CReferenceColorTemperatureDialog>(
            [&shown, &checked, &c](CReferenceColorTemperatureDialog& dialog) {
                auto* check = findControl<QCheckBox>(&dialog, 1531);
                shown = check->isVisible();
                checked = check->isChecked();
                if (c.click)
                    check->click();
                dialog.pressOk();
            });
        bool secondOrder = c.on;
        EXPECT_TRUE(w.widget->showColorTemperatureDialog("3100.0", secondOrder).has_value());
        EXPECT_TRUE(shown);
        EXPECT_EQ(checked, c.on);
        // A click flips the flag passed in. With on = true and click = true the result is false,
        // and with on = false and click = true it is true. Without a click the flag comes back
        // unchanged.
        EXPECT_EQ(secondOrder, c.on != c.click);
    }
}

TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheChannelDialog)
{
    WidgetWindow w;
    answerNextModal<CSelectSpectrometerChannelsDialog>(
        [](CSelectSpectrometerChannelsDialog& dialog) {
            EXPECT_FALSE(findControl<QCheckBox>(&dialog, 1519)->isEnabled());
            EXPECT_TRUE(findControl<QCheckBox>(&dialog, 1517)->isChecked());
            findControl<QCheckBox>(&dialog, 1518)->click();
            dialog.pressOk();
        });
    // The first array lists the offered channels and the second the selected ones. Box 1519 is
    // disabled and box 1517 is already ticked. Clicking 1518 gives {1, 1, 0, ...}.
    const auto chosen =
        w.widget->selectChannels({1, 1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 0}));
}

// Configure Cursor: the window's values go into the dialog and come back through OK; Cancel
// changes nothing.
TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheCursorDialog)
{
    WidgetWindow w;
    CursorDialogValues values;
    values.linePattern = 3;
    values.lineWidth = 2;
    values.color = 0x00FF00;
    values.channel = 1;
    values.statusBar = 1;
    values.limitToDisplay = 1;
    values.precision = 4;
    values.valuesInLegend = 1;
    // The dialog shows the precision it was given. OK without edits must return every field as it
    // went in.
    answerNextModal<CConfigureCursorDialog>([](CConfigureCursorDialog& dialog) {
        EXPECT_EQ(dialog.m_precision, 4);
        dialog.pressOk();
    });
    const auto answer = w.widget->runCursorDialog(values);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->linePattern, 3);
    EXPECT_EQ(answer->lineWidth, 2);
    EXPECT_EQ(answer->color, 0x00FF00u);
    EXPECT_EQ(answer->channel, 1);
    EXPECT_EQ(answer->precision, 4);
    EXPECT_EQ(answer->limitToDisplay, 1);
    EXPECT_EQ(answer->valuesInLegend, 1);

    answerNextModal<CConfigureCursorDialog>(
        [](CConfigureCursorDialog& dialog) { dialog.pressCancel(); });
    // A cancelled dialog gives no value instead of the old values.
    EXPECT_FALSE(w.widget->runCursorDialog(values).has_value());
}

TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheRenameAndCopyDialogs)
{
    WidgetWindow w;
    answerNextModal<CRenameSpectralWindowDialog>([](CRenameSpectralWindowDialog& dialog) {
        auto* edit = findControl<QLineEdit>(&dialog, 1514);
        EXPECT_EQ(edit->text(), "Spectrum1");
        // The current name arrives fully selected, so typing replaces it.
        EXPECT_EQ(edit->selectedText(), "Spectrum1");
        edit->setText("Lamp");
        dialog.pressOk();
    });
    EXPECT_EQ(w.widget->showRenameDialog("Spectrum1"), "Lamp");

    answerNextModal<CSelectChannelsToCopyDialog>([](CSelectChannelsToCopyDialog& dialog) {
        EXPECT_FALSE(findControl<QCheckBox>(&dialog, 1518)->isEnabled());
        findControl<QCheckBox>(&dialog, 1525)->click();
        dialog.pressOk();
    });
    // Of the 16 channels, 0 and 8 are offered and only 0 is selected. Box 1518 is disabled, and
    // clicking 1525 adds channel 8, so the result is channels 0 and 8.
    std::array<int, 16> offered{};
    offered[0] = offered[8] = 1;
    std::array<int, 16> selected{};
    selected[0] = 1;
    const auto chosen = w.widget->selectChannelsToCopy(offered, selected);
    ASSERT_TRUE(chosen.has_value());
    std::array<int, 16> expected{};
    expected[0] = expected[8] = 1;
    EXPECT_EQ(*chosen, expected);
}

TEST_F(DialogCallersTest, ConfigureDataAcquisitionAsksTheScriptFirst)
{
    WidgetWindow w;
    // With the command forbidden, OnCmdMsg still reports it as handled and records the check. No
    // answer is registered here, so the sheet is expected not to open.
    w.frame.forbidden = app::res::mvSpecSpectrumConfigureDataAcquisition;
    EXPECT_TRUE(w.widget->OnCmdMsg(32819, nullptr));
    EXPECT_EQ(w.frame.verified.back(), app::res::mvSpecSpectrumConfigureDataAcquisition);

    w.frame.forbidden = 0;
    answerNextModal<CDataAcquisitionPropertySheet>([](CDataAcquisitionPropertySheet& sheet) {
        sheet.SetActivePage(1);
        // Ticking box 1172 on the second page must set the view's autosave-on-external-trigger to
        // 1.
        findControl<QCheckBox>(sheet.GetPage(1), 1172)->click();
        sheet.pressOk();
    });
    EXPECT_TRUE(w.widget->OnCmdMsg(32819, nullptr));
    EXPECT_EQ(w.widget->core().autosaveOnExternalTrigger(), 1);
}

TEST_F(DialogCallersTest, SettingsRetitlesTransmissionByTheLabel)
{
    WidgetWindow w;
    CHarluneSpectrumView& view = w.widget->core();
    // Transmission mode with a log vertical scale. Choosing label 1 on page 5 must change the axis
    // title to the log reflection form.
    view.OnTransmissionMode();
    view.setVerticalLogScale(1);
    w.frame.forbidden = app::res::mvSpecEditSettings;
    EXPECT_TRUE(w.widget->OnCmdMsg(32884, nullptr));
    EXPECT_EQ(w.frame.verified.back(), app::res::mvSpecEditSettings);

    w.frame.forbidden = 0;
    answerNextModal<CPropertiesPropertySheet>([](CPropertiesPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Harlune Settings");
        sheet.SetActivePage(5);
        findControl<QComboBox>(sheet.GetPage(5), 1178)->setCurrentIndex(1);
        sheet.pressOk();
    });
    EXPECT_TRUE(w.widget->OnCmdMsg(32884, nullptr));
    EXPECT_EQ(w.frame.prefs_.TransmissionModeLabel, 1);
    EXPECT_EQ(platform::chart::XrtGetValue(view.chart(), platform::chart::kXrtYAxisTitle).toText(),
              "log(Percent Reflection)");

    // After going back to a linear scale and label 0, the plain transmission title returns.
    view.setVerticalLogScale(0);
    answerNextModal<CPropertiesPropertySheet>([](CPropertiesPropertySheet& sheet) {
        sheet.SetActivePage(5);
        findControl<QComboBox>(sheet.GetPage(5), 1178)->setCurrentIndex(0);
        sheet.pressOk();
    });
    EXPECT_TRUE(w.widget->OnCmdMsg(32884, nullptr));
    EXPECT_EQ(platform::chart::XrtGetValue(view.chart(), platform::chart::kXrtYAxisTitle).toText(),
              "Percent Transmission");
}

TEST_F(DialogCallersTest, SettingsWritesTheViewsFileNames)
{
    WidgetWindow w;
    answerNextModal<CPropertiesPropertySheet>([](CPropertiesPropertySheet& sheet) {
        sheet.SetActivePage(4);
        // The two paths typed on page 4 must become the view's display settings file and time
        // acquisition file.
        setTextOf(sheet.GetPage(4), 1195, "/lab/run.display");
        setTextOf(sheet.GetPage(4), 1478, "/lab/run.TimeParameters");
        sheet.pressOk();
    });
    EXPECT_TRUE(w.widget->OnCmdMsg(32884, nullptr));
    EXPECT_EQ(w.widget->core().displaySettingsFile(), "/lab/run.display");
    EXPECT_EQ(w.widget->core().timeAcquisitionFile(), "/lab/run.TimeParameters");
}

TEST_F(DialogCallersTest, TheSpectrumWindowRunsTheChartDialogs)
{
    WidgetWindow w;
    CHarluneSpectrumView& view = w.widget->core();

    answerNextModal<CDisplayPropertySheet>([](CDisplayPropertySheet& sheet) {
        // Choosing index 7 in combo 1038 must give a line width of 7 in the view's trace style and
        // in the chart's first data style.
        findControl<QComboBox>(sheet.GetPage(0), 1038)->setCurrentIndex(7);
        sheet.pressOk();
    });
    w.widget->runDisplayPropertySheet();
    EXPECT_EQ(view.traceStyle(0).lineWidth, 7);
    platform::chart::XrtDataStyle shown{};
    platform::chart::XrtGetNthDataStyle(view.chart(), 0, &shown);
    EXPECT_EQ(shown.lineWidth, 7);

    answerNextModal<CSetSpectrumScaleDialog>([](CSetSpectrumScaleDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Set Spectrum Scale");
        setTextOf(&dialog, 1029, "500");
        dialog.pressOk();
    });
    // Only field 1029 is edited. Entry 3 becomes "500" and entry 0 keeps "1".
    const auto scale = w.widget->showSetScaleDialog({"1", "2", "3", "4"});
    ASSERT_TRUE(scale.has_value());
    EXPECT_EQ((*scale)[3], "500");
    EXPECT_EQ((*scale)[0], "1");

    answerNextModal<CConfigureSpectrumGridDialog>([](CConfigureSpectrumGridDialog& dialog) {
        findControl<QComboBox>(&dialog, 1165)->setCurrentIndex(3);
        dialog.pressOk();
    });
    // Combo 1165 set to index 3 becomes the pattern, while the colour passed in, 0x808080, comes
    // back unchanged.
    const auto grid = w.widget->showGridDialog({0x808080, 4, 1});
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->pattern, 3);
    EXPECT_EQ(grid->color, 0x808080u);

    answerNextModal<CEditAnnotationDialog>([](CEditAnnotationDialog& dialog) {
        setTextOf(&dialog, 1571, "Peak");
        dialog.pressOk();
    });
    // Only the text is typed. The face "Arial" passed in must come back as it was.
    const auto note = w.widget->runAnnotationDialog(-1, {"", 0x00FFFF, 16, "Arial"});
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->text, "Peak");
    EXPECT_EQ(note->face, "Arial");

    // The title dialog changes the chart while open; Cancel is the view's to undo.
    answerNextModal<CConfigureAxisTextDialog>([](CConfigureAxisTextDialog& dialog) {
        EXPECT_TRUE(findControl<QLineEdit>(&dialog, 1567)->isVisible());
        setTextOf(&dialog, 1567, "Lamp spectrum");
        dialog.pressOk();
    });
    // The axis text dialog is reached through the view's own command. The title typed there must
    // be the graph title after OK.
    view.OnCommand(app::res::ID_SET_GRAPH_TITLE);
    EXPECT_EQ(view.GetGraphTitle(), "Lamp spectrum");
}

} // namespace

// Like ConfigureDataAcquisitionInTheProgram, but with its own spec file. It runs the spectrometer
// sheet and checks that the new calibration reaches the configuration, the spectra and the display
// range.
TEST_F(DialogCallersTest, ConfigureSpectrometerInTheProgram)
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    const std::string spec = std::string(dir ? dir : ".") + "/Configure.spec";
    {
        std::FILE* file = std::fopen(spec.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n",
                   file);
        std::fclose(file);
        CINIFileSupport(nullptr, 1).WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    }
    CHarluneApp app(driver);
    ASSERT_TRUE(app.InitInstance({"/none"}));
    platform::framework::ChildFrame* frame = app.mainFrameWidget()->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<SpectrumViewWidget*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return view->isReady(); }));
    bool asked = false;
    answerNextModal<CSpectrometerPropertySheet>([&](CSpectrometerPropertySheet& sheet) {
        asked = true;
        EXPECT_EQ(sheet.windowTitle(), "Spectrometer Configuration");
        // Intercept 350 and coefficient 0.25 put pixel 4 near 351, as 350 + 4 × 0.25 gives. The
        // document's wavelengths must equal the configuration's own PixelToWavelength.
        setTextOf(sheet.GetPage(0), 1390, "350");
        setTextOf(sheet.GetPage(0), 1377, "0.25");
        sheet.pressOk();
    });
    EXPECT_TRUE(frame->executeCommand(32831));
    EXPECT_TRUE(asked);
    CHarluneSpectrumView& core = view->core();
    EXPECT_EQ(core.configuration().GetWLIntercept(0), 350.0f);
    EXPECT_DOUBLE_EQ(core.document().spectra().wavelengths[0][4],
                     core.configuration().PixelToWavelength(0, 4));
    EXPECT_NEAR(core.document().spectra().wavelengths[0][4], 351.0, 1e-2);
    // The display range is reset to the new span, from the intercept to the last pixel's
    // wavelength.
    EXPECT_EQ(core.displayStartNm(), 350.0);
    EXPECT_DOUBLE_EQ(core.displayEndNm(), core.configuration().GetLastPixelWavelength(0));
    EXPECT_EQ(core.configurationApplying(), 1);
}

TEST_F(DialogCallersTest, TheFeaturesDialogGoesWithItsSpectrumWindow)
{
    WidgetWindow w;
    // Both dialogs start from the view's interval of 30.
    w.widget->core().setTrevanDialogTimerInterval(30);
    w.widget->showFeaturesDialog(30);
    w.widget->showFeaturesDialog(30);
    EXPECT_EQ(w.widget->openFeaturesDialogCount(), 2);
    const QList<CTrevanFeaturesDialog*> dialogs = w.widget->findChildren<CTrevanFeaturesDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    QPointer<CTrevanFeaturesDialog> first = dialogs[0];
    QPointer<CTrevanFeaturesDialog> second = dialogs[1];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->refreshTimerIntervalMs(), 30);
    // A new interval goes back into the view.
    findControl<QSpinBox>(first, 1649)->setValue(75);
    EXPECT_EQ(w.widget->core().trevanDialogTimerInterval(), 75);
    EXPECT_EQ(second->refreshTimerIntervalMs(), 30);
    // Closing the window closes its dialogs and their timers before the view goes.
    w.widget.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}
