// F1 as a user presses it, offscreen: in every dialog of the program, in a grid window, in the
// script editor and in the main window, the key sent to the widget with the focus opens the
// help page of what has the focus.
#include "app/dialogs/AutoincrementFilenameDialog.h"
#include "app/dialogs/ConfigureAxisTextDialog.h"
#include "app/dialogs/ConfigureChartTracesDialog.h"
#include "app/dialogs/ConfigureCursorDialog.h"
#include "app/dialogs/ConfigureLegendDialog.h"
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
#include "app/dialogs/TimeAcquisitionChannelPropertySheet.h"
#include "app/dialogs/TimeAcquisitionConfigurationDialog.h"
#include "app/dialogs/TrevanFeaturesDialog.h"
#include "app/dialogs/WarningDialog.h"
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/qt/AboutDlg.h"
#include "app/windows/qt/GridViewWidget.h"
#include "gridctrl/widgets/GridCellArea.h"
#include "gridctrl/widgets/GridWidget.h"
#include "platform/basic/ide/BasicEditorWindow.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/PropertySheet.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/dialogs/ChartDialogFakes.h"
#include "tests/app/dialogs/DialogFakes.h"
#include "tests/app/dialogs/SpectrometerDialogFakes.h"
#include "tests/app/qt/RunUntil.h"
#include "tests/app/shell/ShellFakes.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace app::dialogs::test;

namespace {

// The command id the main frame runs to show the script editor; the editor test asserts that
// executeCommand accepts it before looking for the editor window.
constexpr unsigned kShowScriptEditor = 32940;

// Each test gets a freshly started application whose main frame is shown, active and has the help
// folder located. TearDown destroys the application before the ui fakes it was built with go away.
class HelpKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Turned on before the application is built and off in TearDown only after the application
        // is destroyed, so the setting covers exactly this application's lifetime.
        CHarluneApp::useScanCountViews(true);
        app = std::make_unique<CHarluneApp>(driver);
        // A fatal failure here skips the test body, so the tests can rely on frame being set.
        ASSERT_TRUE(app->InitInstance({"/none"}));
        frame = app->mainFrameWidget();
        // pressF1In waits for the window to be the application's active window, so the main frame
        // must be shown and activated before any key is sent.
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        // The application path (the test's work folder) has no pages: the help opens from
        // the pages the build puts beside the program.
        pages = fs::path(CHarluneApp::programFolder()) / "Harlune.help";
        // Every page that pressF1In returns is checked to lie in this folder, so a missing folder
        // would make every case fail for the same reason; this assertion reports it once.
        ASSERT_TRUE(fs::is_regular_file(pages / "index.html")) << pages;
    }
    void TearDown() override
    {
        // Reset by hand so the application is gone before useScanCountViews(false) runs.
        app.reset();
        CHarluneApp::useScanCountViews(false);
    }

    // F1 to the widget with the focus in `window` once it is active; the page the browser
    // was asked to show ("grid.html", "spectrum.html#chart"), empty when none was asked for.
    std::string pressF1In(QWidget* window)
    {
        window->show();
        window->activateWindow();
        // A dialog shares its owner's activation, so the wait is on the application's
        // active window itself.
        if (!runUntil([&] { return QApplication::activeWindow() == window; })) {
            // A window that never activates would take the key to the wrong place, so the case
            // fails and returns an empty page, which also fails the caller's comparison.
            ADD_FAILURE() << "the window never became active";
            return {};
        }
        QWidget* target = QApplication::focusWidget();
        // When nothing has the focus, or the focus sits in another top-level window, the key goes
        // to the window itself.
        if (target == nullptr || target->window() != window)
            target = window;
        // openedUrls keeps the pages of earlier cases, so only a list that has grown past this
        // count counts as a new request.
        const size_t before = ui.openedUrls().size();
        QTest::keyClick(target, Qt::Key_F1);
        // No new request within the wait gives the empty page, which the caller's EXPECT_EQ
        // reports against the expected topic.
        if (!runUntil([&] { return ui.openedUrls().size() > before; }))
            return {};
        const QUrl url = ui.openedUrls().back();
        // The page is the file name plus any fragment: a local URL for spectrum.html in the help
        // folder with fragment chart yields spectrum.html#chart.
        const fs::path file = url.toLocalFile().toStdString();
        EXPECT_EQ(file.parent_path(), pages);
        std::string page = file.filename().string();
        if (url.hasFragment())
            page += "#" + url.fragment().toStdString();
        return page;
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    RecordingDriver driver;
    std::unique_ptr<CHarluneApp> app;
    // Owned by the application; set in SetUp from mainFrameWidget.
    MainFrameWidget* frame = nullptr;
    fs::path pages;
};

TEST_F(HelpKeyTest, F1InEachDialogOpensItsTopic)
{
    // The dialogs' neighbours.
    std::vector<std::string> log;
    // These fakes are captured by reference in the factories below, so they must outlive every
    // dialog the loop makes; sheetView and dialogDriver write to the same log.
    FakeDialogView acquisitionView;
    FakeDisplayView displayView;
    FakePropertiesView propertiesView;
    FakeSheetView sheetView(log);
    FakeDialogDriver dialogDriver(log);
    FakeSpectrumOwner spectrum;
    FakeGraphOwner graph;
    CTimeAcquisitionChannelPropertySheet::Channels channels{};
    CTimeAcquisitionChannelPropertySheet::Combos combos{};

    struct Case
    {
        const char* name;
        std::function<QDialog*(QWidget*)> make;
        // Only dialogs that are PropertySheets get this page made active; the value is ignored for
        // the rest.
        int page; // the page in front, for a property sheet
        const char* topic;
    };
    // The same sheet appears more than once with different pages because its topic depends on the
    // page in front: Harlune Settings gives files.html on page 0, menus.html on page 3 and
    // start.html#settings on page 4.
    const Case cases[] = {
        {"About Harlune", [](QWidget* p) { return new CAboutDlg("1.0", "1.0", p); }, 0,
         "index.html"},
        {"Autoincrement Filename Properties",
         [](QWidget* p) { return new CAutoincrementFilenameDialog(p); }, 0,
         "files.html#autoincrement"},
        {"Configure Axis Text",
         [&](QWidget* p) {
             return new CConfigureAxisTextDialog({&spectrum, nullptr}, p);
         },
         0, "spectrum.html#chart"},
        {"Configure Chart Traces",
         [&](QWidget* p) { return new CConfigureChartTracesDialog(graph, p); }, 0, "graph.html"},
        {"Configure Cursor", [](QWidget* p) { return new CConfigureCursorDialog(p); }, 0,
         "spectrum.html#chart"},
        {"Configure Legend",
         [&](QWidget* p) {
             return new CConfigureLegendDialog({&spectrum, nullptr}, p);
         },
         0, "spectrum.html#chart"},
        {"Configure Spectrum Grid", [](QWidget* p) { return new CConfigureSpectrumGridDialog(p); },
         0, "spectrum.html#chart"},
        {"Create New Graph", [](QWidget* p) { return new CCreateNewGraphDialog(p); }, 0,
         "graph.html"},
        {"Create New Grid", [](QWidget* p) { return new CCreateNewGridDialog(p); }, 0, "grid.html"},
        {"Configure Data Acquisition",
         [&](QWidget* p) { return new CDataAcquisitionPropertySheet(acquisitionView, p); }, 0,
         "spectrum.html#settings"},
        {"Configure Data Acquisition, Strobe",
         [&](QWidget* p) { return new CDataAcquisitionPropertySheet(acquisitionView, p); }, 2,
         "spectrum.html#settings"},
        {"Display Properties",
         [&](QWidget* p) { return new CDisplayPropertySheet(displayView, p); }, 0,
         "spectrum.html#chart"},
        {"Edit Annotation", [&](QWidget* p) { return new CEditAnnotationDialog(spectrum, p); }, 0,
         "spectrum.html#chart"},
        {"Harlune Settings, File Saving",
         [&](QWidget* p) { return new CPropertiesPropertySheet(propertiesView, p); }, 0,
         "files.html"},
        {"Harlune Settings, Configuration Files",
         [&](QWidget* p) { return new CPropertiesPropertySheet(propertiesView, p); }, 4,
         "start.html#settings"},
        {"Harlune Settings, Sounds",
         [&](QWidget* p) { return new CPropertiesPropertySheet(propertiesView, p); }, 3,
         "menus.html"},
        {"Reference Color Temperature",
         [](QWidget* p) { return new CReferenceColorTemperatureDialog(p); }, 0,
         "spectrum.html#dark"},
        {"Rename Spectral Window", [](QWidget* p) { return new CRenameSpectralWindowDialog(p); }, 0,
         "spectrum.html"},
        {"Select Spectrometer Channels to Copy",
         [](QWidget* p) { return new CSelectChannelsToCopyDialog(p); }, 0, "spectrum.html"},
        {"Select Spectrometer Channels",
         [](QWidget* p) { return new CSelectSpectrometerChannelsDialog(p); }, 0, "spectrum.html"},
        {"Set Spectrum Scale", [](QWidget* p) { return new CSetSpectrumScaleDialog(p); }, 0,
         "spectrum.html#chart"},
        {"Spectrometer configuration",
         [&](QWidget* p) {
             // This factory hands back an owning pointer; release turns it into a raw pointer like
             // the other cases, and the loop deletes it.
             return CSpectrometerPropertySheet::InitFromConfiguration(sheetView, dialogDriver, p)
                 .release();
         },
         1, "start.html#first-start"},
        {"Time Acquisition Channel Configuration",
         [&](QWidget* p) {
             return new CTimeAcquisitionChannelPropertySheet(
                 channels, combos, [](const auto&, const auto&) {}, p);
         },
         6, "time.html#setting-up"},
        {"Time Acquisition Configuration",
         [](QWidget* p) { return new CTimeAcquisitionConfigurationDialog(p); }, 0,
         "time.html#setting-up"},
        {"Trevan Features",
         [&](QWidget* p) { return new CTrevanFeaturesDialog(sheetView, dialogDriver, p); }, 0,
         "start.html#first-start"},
        {"Harlune Warning", [](QWidget* p) { return new CWarningDialog(p); }, 0, "spectrum.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parented to the main frame so it activates over it; the QPointer turns null if the
        // dialog is deleted elsewhere, and deleting null does nothing.
        QPointer<QDialog> dialog = c.make(frame);
        ASSERT_NE(dialog, nullptr);
        if (auto* sheet = dynamic_cast<platform::framework::PropertySheet*>(dialog.data())) {
            // Asserted because a page index the sheet does not accept would test the wrong page's
            // topic.
            ASSERT_TRUE(sheet->SetActivePage(c.page));
        }
        EXPECT_EQ(pressF1In(dialog), c.topic);
        // Deleted at once so each case starts with only the main frame and its next dialog, rather
        // than leaving every dialog as a child of the frame until the application ends.
        delete dialog.data();
    }
    // Checked after all cases: no dialog may raise a message box on F1.
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(HelpKeyTest, F1InAWindowOpensThePageOfItsKind)
{
    // The spectrum window the start opened is active.
    EXPECT_EQ(pressF1In(frame), "spectrum.html");

    // A grid window: the key goes to its cells.
    app->NewGridWindow(3, 4, 1, "Grid");
    // NewGridWindow makes the new grid the active child, which is what MDIGetActive returns here.
    platform::framework::ChildFrame* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    auto* grid = dynamic_cast<GridViewWidget*>(child->GetActiveView());
    ASSERT_NE(grid, nullptr);
    QWidget* cells = grid->gridWindow().cellArea();
    ASSERT_NE(cells, nullptr);
    // The focus is put on the cell area so the key goes to the cells rather than to the frame.
    cells->setFocus();
    EXPECT_EQ(pressF1In(frame), "grid.html");

    // The script editor: the key goes to its code.
    ASSERT_TRUE(frame->executeCommand(kShowScriptEditor));
    // The editor is a top-level window of its own, so F1 is pressed in it and not in the main
    // frame.
    auto* editor = dynamic_cast<platform::basic::ide::BasicEditorWindow*>(frame->scriptEditor());
    ASSERT_NE(editor, nullptr);
    editor->editor()->setFocus();
    EXPECT_EQ(pressF1In(editor), "scripts.html");
    // Hidden so the main frame can become the active window again for the last check.
    editor->hide();

    // No window open: the contents.
    app->CloseAllDocuments();
    // Closing goes through the event loop, so the test waits until the frame lists no children
    // before pressing F1.
    ASSERT_TRUE(runUntil([&] { return frame->childFrames().empty(); }));
    EXPECT_EQ(pressF1In(frame), "index.html");
    EXPECT_TRUE(ui.messageBoxes().empty());
}

} // namespace
