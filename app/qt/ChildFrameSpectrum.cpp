/*
 * Builds the spectrum MDI child frame. The frame moves its view into an inner QMainWindow, docks
 * five tool bars and five dialog bars around it, and routes each bar control to a
 * SpectrumFrameControls object that does the work. The constructor creates that object before
 * installCommands registers command and update handlers that hold it by reference. OnCreate builds
 * the bars, sets spin ranges and restores the saved layout, and OnDestroy saves it again. Each
 * resize of the bar host queues fitBars, which hides low-priority bars until the view has half the
 * frame's height; m_bars, m_clipped, m_chosen and m_fitting carry that state between calls.
 * Handlers run inside spectrumFrameGuarded, so a thrown exception is logged and stops there.
 */
#include "app/qt/ChildFrameSpectrum.h"

#include "app/qt/FrameProfile.h"
#include "app/qt/MainFrameWidget.h"
#include "app/qt/SpectrumViewBarAdapter.h"
#include "app/qt/SpinControl.h"
#include "app/res/MenuVerify.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "platform/automation/HandlerGuard.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlIds.h"
#include "platform/framework/DialogBar.h"
#include "platform/framework/Menu.h"
#include "platform/framework/MenuRenderer.h"
#include "platform/framework/Resources.h"
#include "platform/framework/View.h"
#include "platform/win/Log.h"
#include "toolkit/widgets/COXBitmapButton.h"
#include "toolkit/widgets/COXCoolToolBar.h"
#include "toolkit/widgets/COXTextLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <exception>
#include <source_location>

namespace fw = platform::framework;
using Controls = SpectrumFrameControls;

namespace {

// Module name given to the platform log for each message this file writes.
constexpr const char* kSpectrumFrameModule = "childframe";
// Menu resource loaded by showBarMenu; only its second sub-menu is shown.
constexpr unsigned kPopupToolBars = 227;
// saveBarStates writes the bar host's layout bytes under this section and entry, and loadBarStates
// reads the same pair back.
constexpr const char* kSpectrumFrameBarStateSection = "SpectrumBars";
constexpr const char* kSpectrumFrameBarStateEntry = "State";
// Sent to both the automation error sink and the warning log when restoreState rejects the stored
// bytes.
constexpr const char* kSpectrumFrameBarStateError =
    "Error loading toolbars.  This error is common the first time you run Harlune after upgrade.";

// A handler is a boundary: a fault is reported to the error log and ends the handler, never
// the program.
template <class F>
void spectrumFrameGuarded(F&& body, std::source_location where = std::source_location::current())
{
    // where is a default argument, so it holds the line of the call to spectrumFrameGuarded, and
    // that line is what gets reported.
    try {
        body();
    } catch (const std::exception& error) {
        // Only a std::exception carries a message, so only this branch writes one to the log
        // before reporting.
        platform::win::logError(kSpectrumFrameModule, "bar handler: %s", error.what());
        platform::automation::reportHandlerException("ChildFrameSpectrum",
                                                     static_cast<int>(where.line()));
    } catch (...) {
        // Any other thrown type is still caught, so nothing leaves the handler; it is reported
        // without a message.
        platform::automation::reportHandlerException("ChildFrameSpectrum",
                                                     static_cast<int>(where.line()));
    }
}

// Static description of one tool bar: its resource id, which is also its key in m_bars, its window
// title, and the entry its own state is saved under.
struct ToolBarSpec
{
    unsigned id;
    const char* title;
    // The bar's state under "BarStates".
    const char* stateName;
};

// In creation order.
constexpr ToolBarSpec kToolBars[] = {
    {CChildFrameSpectrum::IDR_SPECTRUM_CONTROLS, "Spectrum Controls", "SpectrumSpectrum"},
    {CChildFrameSpectrum::IDR_SPECTRAL_VIEW_MODE, "Spectral View Mode", "SpectrumView"},
    {CChildFrameSpectrum::IDR_GRAPH_SCALE, "Graph Scale", "SpectrumScale"},
    {CChildFrameSpectrum::IDR_CURSOR_CONTROLS, "Cursor Controls", "SpectrumCursor"},
    {CChildFrameSpectrum::IDR_TIME_ACQUISITION, "Time Acquisition", "SpectrumTime"},
};

// The Quintar bar's buttons: caption, command, bitmap and horizontal extent (pixels).
struct QuintarButton
{
    const char* caption;
    unsigned command;
    unsigned bitmap;
    int left;
    int right;
};

// The buttons tile the row with no gaps: each left edge equals the previous right edge, and the
// label starts at 589, where the last button ends. For example, Reference spans 93 to 202, so it
// is 109 pixels wide.
constexpr QuintarButton kQuintarButtons[] = {
    {"Scan", 33089, 238, 4, 93},
    {"Reference", 32817, 233, 93, 202},
    {"Absorbance", 32796, 235, 202, 321},
    {"Transmission", 32797, 236, 321, 450},
    {"Concentration", 33086, 237, 450, 589},
};
// Each button is kQuintarBottom minus kQuintarTop = 40 pixels tall.
constexpr int kQuintarTop = 5;
constexpr int kQuintarBottom = 45;
// The label sits in the same strip as the buttons, from x 589 to 774.
constexpr fw::RECT kQuintarLabelRect{589, kQuintarTop, 774, kQuintarBottom};

// Keeps only the red, green and blue channels; alpha is dropped when packing through fw::RGB.
fw::COLORREF colorRef(const QColor& color)
{
    return fw::RGB(static_cast<unsigned>(color.red()), static_cast<unsigned>(color.green()),
                   static_cast<unsigned>(color.blue()));
}

// Builds the controls of a dialog bar in one row.
class BarRow
{
public:
    // The layout is created with the bar's panel as parent, so it becomes that panel's layout, and
    // every control added below lands in a single row.
    explicit BarRow(fw::DialogBar& bar) : m_bar(bar), m_layout(new QHBoxLayout(bar.panel()))
    {
        m_layout->setContentsMargins(4, 2, 4, 2);
    }
    // The stretch is added after the last control so the row packs to the left; all controls must
    // therefore be added while the BarRow is alive.
    ~BarRow() { m_layout->addStretch(1); }

    // An id of 0 leaves the label untagged, so barControl cannot find it. Only labels given an id,
    // such as the temperature readouts, can be filled later by setText. Labels are tagged with
    // setControlId instead of being registered through addControl.
    QLabel* label(const char* text, unsigned id = 0)
    {
        auto* control = new QLabel(QString::fromUtf8(text), m_bar.panel());
        if (id != 0)
            fw::setControlId(control, id);
        m_layout->addWidget(control);
        return control;
    }
    // The width is the advance of '0' times widthChars plus 12 pixels. For example, a 7-pixel
    // digit with the default 7 characters gives 61 pixels.
    QLineEdit* edit(unsigned id, int widthChars = 7)
    {
        auto* control = new QLineEdit(m_bar.panel());
        control->setFixedWidth(
            control->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
        m_bar.addControl(control, id);
        m_layout->addWidget(control);
        return control;
    }
    // The spin is bound to its edit before registration; setBuddyInt is passed through unchanged
    // (false for the integration time, true for the rest).
    SpinControl* spin(unsigned id, QLineEdit* buddy, bool setBuddyInt)
    {
        auto* control = new SpinControl(m_bar.panel());
        control->setBuddy(buddy, setBuddyInt);
        m_bar.addControl(control, id);
        m_layout->addWidget(control);
        return control;
    }
    QCheckBox* check(unsigned id, const char* text)
    {
        auto* control = new QCheckBox(QString::fromUtf8(text), m_bar.panel());
        m_bar.addControl(control, id);
        m_layout->addWidget(control);
        return control;
    }
    QRadioButton* radio(unsigned id, const char* text)
    {
        auto* control = new QRadioButton(QString::fromUtf8(text), m_bar.panel());
        m_bar.addControl(control, id);
        m_layout->addWidget(control);
        return control;
    }
    QAbstractButton* button(unsigned id, const char* text)
    {
        auto* control = new QPushButton(QString::fromUtf8(text), m_bar.panel());
        // Unlike label(), buttons, checks, radios, edits and spins are registered with the bar
        // under their id.
        m_bar.addControl(control, id);
        m_layout->addWidget(control);
        return control;
    }

private:
    fw::DialogBar& m_bar;
    QHBoxLayout* m_layout;
};

} // namespace

// The controls object gets the frame as its bar window, a callback for the active view and one for
// verify. It must exist before installCommands and the bar builders, which capture *m_controls by
// reference.
CChildFrameSpectrum::CChildFrameSpectrum(QWidget* parent) : ChildFrame(parent)
{
    m_controls = std::make_unique<SpectrumFrameControls>(
        static_cast<SpectrumFrameBarWindow&>(*this), [this] { return activeFrameView(); },
        [this](int32_t action) { return verify(action); });
    installCommands();
}

CChildFrameSpectrum::~CChildFrameSpectrum()
{
    // The base class takes the focus away from an edit of the bars after the handlers are
    // gone: the edits' "finished" reports end here.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        QObject::disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
}

// A view that is itself a SpectrumFrameView is returned directly. A ready SpectrumViewWidget is
// wrapped in an adapter kept in m_viewAdapter, which is rebuilt only when the widget's core
// changes. Anything else gives null, which callers must handle.
SpectrumFrameView* CChildFrameSpectrum::activeFrameView()
{
    fw::View* view = GetActiveView();
    if (auto* direct = dynamic_cast<SpectrumFrameView*>(view))
        return direct;
    auto* spectrum = dynamic_cast<SpectrumViewWidget*>(view);
    if (spectrum == nullptr || !spectrum->isReady())
        return nullptr;
    if (!m_viewAdapter || &m_viewAdapter->view() != &spectrum->core())
        m_viewAdapter = std::make_unique<SpectrumViewBarAdapter>(spectrum->core());
    return m_viewAdapter.get();
}

// Asks the main frame's core whether the action may run; with no MainFrameWidget above, the action
// is allowed (1).
int32_t CChildFrameSpectrum::verify(int32_t action)
{
    if (auto* main = dynamic_cast<MainFrameWidget*>(GetMDIFrame()))
        return main->core().VerifyCommand(action);
    return 1;
}

// True only when a MainFrameWidget is found and its preference is nonzero.
bool CChildFrameSpectrum::manufacturingExtensionsEnabled()
{
    auto* main = dynamic_cast<MainFrameWidget*>(GetMDIFrame());
    return main != nullptr && main->allPreferences().ManufacturingExtensionsEnabled != 0;
}

// The order matters: the view is moved first, setSpinRange needs the dialog bars to exist because
// it finds spins through barControl, and loadBarStates runs once every bar exists so the saved
// layout has bars to place.
int CChildFrameSpectrum::OnCreate()
{
    // The view moves into a window of its own that docks the bars around it.
    QWidget* view = widget();
    // Qt::Widget makes the QMainWindow an ordinary child widget rather than a top-level window;
    // setWidget below gives it its parent.
    m_barHost = new QMainWindow(nullptr, Qt::Widget);
    // The frame takes the size the MDI area gives it (maximised, tiled) even when its bars
    // would want more: the bars are clipped then (fitBars), instead of the frame running on
    // under the main window's docked bars.
    m_barHost->setMinimumSize(1, 1);
    m_barHost->setContextMenuPolicy(Qt::DefaultContextMenu);
    // eventFilter on the host handles status tips, resizes (which start fitBars) and context
    // menus.
    m_barHost->installEventFilter(this);
    if (view != nullptr) {
        m_barHost->setCentralWidget(view);
        // An activated frame gives the focus to its view, not to the first edit of a bar.
        m_barHost->setFocusPolicy(Qt::StrongFocus);
        m_barHost->setFocusProxy(view);
    }
    setWidget(m_barHost);

    // statusBar() creates the host's status bar on first use.
    m_barHost->statusBar()->setVisible(true);
    createDialogBars();
    createToolBars();

    // The Norrel intensities go from 0 to 63.
    setSpinRange(Controls::IDC_NORREL_VIS_SPIN, 0, 63);
    setSpinRange(Controls::IDC_NORREL_UV_SPIN, 0, 63);

    loadBarStates();

    // The UV lamp controls are built hidden and are shown only here, based on the preference read
    // once at creation.
    if (manufacturingExtensionsEnabled()) {
        for (unsigned id : {Controls::IDC_NORREL_UV_INTENSITY, Controls::IDC_NORREL_UV_TEXT,
                            Controls::IDC_NORREL_UV_SPIN})
            if (QWidget* control = barControl(id))
                control->setHidden(false);
    }
    return 0;
}

void CChildFrameSpectrum::OnDestroy()
{
    // Bar layout is written when the frame is destroyed, not each time a bar changes.
    saveBarStates();
}

// A bar that Create fails to build is skipped and left out of m_bars, so later lookups of its id
// return null.
void CChildFrameSpectrum::createToolBars()
{
    for (const ToolBarSpec& spec : kToolBars) {
        COXCoolToolBar* bar = COXCoolToolBar::Create(
            m_barHost, COXCoolToolBar::WS_VISIBLE | COXCoolToolBar::TBSTYLE_FLAT, spec.id,
            [this]() -> fw::CommandTarget* { return this; });
        if (bar == nullptr)
            continue;
        bar->setWindowTitle(QString::fromUtf8(spec.title));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        m_bars[spec.id] = bar;
    }
    // "Time Acquisition" keeps a row of its own; the other four share one.
    if (auto* time = toolBar(IDR_TIME_ACQUISITION))
        m_barHost->insertToolBarBreak(time);
    // Chained docking puts the bars in the order Spectrum Controls, Spectral View Mode, Graph
    // Scale, Cursor Controls within one row.
    if (auto* view = toolBar(IDR_SPECTRAL_VIEW_MODE))
        view->DockBeside(toolBar(IDR_SPECTRUM_CONTROLS));
    if (auto* scale = toolBar(IDR_GRAPH_SCALE))
        scale->DockBeside(toolBar(IDR_SPECTRAL_VIEW_MODE));
    if (auto* cursor = toolBar(IDR_CURSOR_CONTROLS))
        cursor->DockBeside(toolBar(IDR_GRAPH_SCALE));
}

// Null for an unknown id and for a dialog bar, because only COXCoolToolBar instances pass the
// cast.
COXCoolToolBar* CChildFrameSpectrum::toolBar(unsigned id) const
{
    return dynamic_cast<COXCoolToolBar*>(controlBar(id));
}

// Each dialog bar is filled by its member function before it is docked. All of them go to the top
// area, stacked vertically in the order of this table.
void CChildFrameSpectrum::createDialogBars()
{
    const struct
    {
        unsigned id;
        const char* title;
        void (CChildFrameSpectrum::*fill)(fw::DialogBar&);
    } bars[] = {
        {IDD_ACQUISITION_PARAMETERS, "Acquisition Parameters",
         &CChildFrameSpectrum::createAcquisitionControls},
        {IDD_USB_MAVRIN, "USB-Mavrin Controls", &CChildFrameSpectrum::createMavrinControls},
        {IDD_WESSOR_ULMAR, "Wessor/Ulmar Controls", &CChildFrameSpectrum::createWessorControls},
        {IDD_USB_NORREL, "USB-Norrel Controls", &CChildFrameSpectrum::createNorrelControls},
        {IDD_QUINTAR, "Quintar", &CChildFrameSpectrum::createQuintarControls},
    };
    for (const auto& spec : bars) {
        auto* bar = new fw::DialogBar(
            spec.id, spec.title, [this]() -> fw::CommandTarget* { return this; }, m_barHost);
        // Bars are shown and hidden through the frame's commands, not closed.
        bar->setFeatures((bar->features() & QDockWidget::DockWidgetVerticalTitleBar) |
                         QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        (this->*spec.fill)(*bar);
        m_barHost->addDockWidget(Qt::TopDockWidgetArea, bar, Qt::Vertical);
        m_bars[spec.id] = bar;
    }
}

// Ranges set below: integration 1 to 65500, average 1 to 9999, boxcar 0 to 500, strobe 0 to
// 655000.
void CChildFrameSpectrum::createAcquisitionControls(fw::DialogBar& bar)
{
    BarRow row(bar);
    row.label("Integ. Time", 1304);
    QLineEdit* integration = row.edit(Controls::IDC_INTEGRATION_TIME);
    SpinControl* integrationSpin = row.spin(Controls::IDC_INTEGRATION_SPIN, integration, false);
    row.radio(Controls::IDC_USEC, "usec");
    row.radio(Controls::IDC_MSEC, "msec");
    row.label("Average");
    QLineEdit* average = row.edit(Controls::IDC_AVERAGE);
    SpinControl* averageSpin = row.spin(Controls::IDC_AVERAGE_SPIN, average, true);
    row.label("Boxcar");
    QLineEdit* boxcar = row.edit(Controls::IDC_BOXCAR);
    SpinControl* boxcarSpin = row.spin(Controls::IDC_BOXCAR_SPIN, boxcar, true);
    row.label("Strobe Freq. (msec)");
    QLineEdit* strobe = row.edit(Controls::IDC_STROBE_FREQUENCY);
    SpinControl* strobeSpin = row.spin(Controls::IDC_STROBE_FREQUENCY_SPIN, strobe, true);
    row.check(Controls::IDC_STROBE_ENABLE, "Strobe/Lamp Enable");
    row.check(Controls::IDC_CORRECT_DARK, "Correct for Elect. Dark");

    integrationSpin->SetRange32(1, 65500);
    averageSpin->SetRange32(1, 9999);
    boxcarSpin->SetRange32(0, 500);
    strobeSpin->SetRange32(0, 655000);

    SpectrumFrameControls& controls = *m_controls;
    // A step of the integration spin goes ahead only if OnIntegrationSpin allows it. If that call
    // throws, the guard logs it and allowed stays false, so the step is refused. This spin has no
    // stepped handler, so its edit commits only through editingFinished.
    integrationSpin->setDeltaHandler([&controls](int delta) {
        bool allowed = false;
        spectrumFrameGuarded([&] { allowed = controls.OnIntegrationSpin(delta); });
        return allowed;
    });
    // A value counts when it is committed: Enter, the edit left, or a step of its spin. The
    // keys on the way to a number change nothing.
    const auto commit = [&controls](QLineEdit* edit) {
        spectrumFrameGuarded(
            [&] { controls.OnEditCommitted(fw::controlId(edit), edit->text().toStdString()); });
    };
    const struct
    {
        SpinControl* spin;
        QLineEdit* edit;
    } spins[] = {{averageSpin, average}, {boxcarSpin, boxcar}, {strobeSpin, strobe}};
    for (const auto& pair : spins) {
        // For these three spins, allowSpin decides whether a step happens. The stepped handler
        // then commits the buddy edit, so a spin step takes effect without Enter.
        pair.spin->setDeltaHandler(
            [&controls, id = fw::controlId(pair.spin)](int) { return controls.allowSpin(id); });
        pair.spin->setSteppedHandler([commit, edit = pair.edit] { commit(edit); });
    }
    // this is the context object, so each connection ends with the frame; the destructor also cuts
    // them early.
    for (QLineEdit* edit : {integration, average, boxcar, strobe})
        connect(edit, &QLineEdit::editingFinished, this, [commit, edit] { commit(edit); });
}

void CChildFrameSpectrum::createMavrinControls(fw::DialogBar& bar)
{
    BarRow row(bar);
    row.check(Controls::IDC_MAVRIN_LED_ON, "LED On");
    row.check(Controls::IDC_MAVRIN_MODULATE, "Modulate LED");
    row.check(Controls::IDC_MAVRIN_GET_TEMPERATURE, "Get Temp.");
    // Starts empty; its id lets setText fill in the temperature later. The minimum width stops the
    // row shifting once text appears.
    QLabel* temperature = row.label("", Controls::IDC_MAVRIN_TEMPERATURE);
    temperature->setMinimumWidth(60);
    row.radio(Controls::IDC_MAVRIN_DEGREE_C, "C");
    row.radio(Controls::IDC_MAVRIN_DEGREE_F, "F");
}

void CChildFrameSpectrum::createWessorControls(fw::DialogBar& bar)
{
    BarRow row(bar);
    row.check(Controls::IDC_TEC_ON, "TEC On");
    // The gain radios and the usec check are built hidden but still carry ids, so barControl,
    // setCheck and their commands still reach them.
    row.radio(Controls::IDC_HIGH_GAIN, "High Gain")->setHidden(true);
    row.radio(Controls::IDC_LOW_GAIN, "Low Gain")->setHidden(true);
    QLineEdit* setPoint = row.edit(Controls::IDC_TEC_SET_POINT);
    // Focus leaving this edit sends its text to OnTecSetPointKillFocus through eventFilter.
    setPoint->installEventFilter(this);
    // This button shares IDC_NORREL_SAVE with the Norrel bar's Save button, so both run
    // OnNorrelSave. barControl returns whichever it meets first while walking m_bars.
    row.button(Controls::IDC_NORREL_SAVE, "Set");
    QLabel* temperature = row.label("", Controls::IDC_DETECTOR_TEMPERATURE);
    temperature->setMinimumWidth(60);
    row.check(Controls::IDC_INTEGRATION_IN_USEC, "Integ. Time in usec")->setHidden(true);
}

void CChildFrameSpectrum::createNorrelControls(fw::DialogBar& bar)
{
    BarRow row(bar);
    row.label("Vis. Intensity");
    // Four characters wide, enough for the 0 to 63 range set in OnCreate.
    QLineEdit* visible = row.edit(Controls::IDC_NORREL_VIS_INTENSITY, 4);
    SpinControl* visibleSpin = row.spin(Controls::IDC_NORREL_VIS_SPIN, visible, true);
    row.check(Controls::IDC_NORREL_LAMP_ON, "Lamp On");
    row.check(Controls::IDC_NORREL_VIS_LAMP_ON, "Vis. Lamp On");
    row.check(Controls::IDC_NORREL_SHUTTER_OPEN, "Shutter Open");
    row.button(Controls::IDC_NORREL_SAVE, "Save");
    // The UV lamp's controls are for manufacturing only.
    row.label("UV", Controls::IDC_NORREL_UV_TEXT)->setHidden(true);
    QLineEdit* uv = row.edit(Controls::IDC_NORREL_UV_INTENSITY, 4);
    uv->setHidden(true);
    SpinControl* uvSpin = row.spin(Controls::IDC_NORREL_UV_SPIN, uv, true);
    uvSpin->setHidden(true);

    SpectrumFrameControls& controls = *m_controls;
    // These spins only ask allowSpin and have no stepped commit: their edits report through
    // textChanged, so every keystroke and every step reaches the controls.
    for (SpinControl* spin : {visibleSpin, uvSpin})
        spin->setDeltaHandler(
            [&controls, id = fw::controlId(spin)](int) { return controls.allowSpin(id); });
    connect(visible, &QLineEdit::textChanged, this, [&controls](const QString& text) {
        spectrumFrameGuarded([&] { controls.OnNorrelVisIntensityChanged(text.toStdString()); });
    });
    connect(uv, &QLineEdit::textChanged, this, [&controls](const QString& text) {
        spectrumFrameGuarded([&] { controls.OnNorrelUvIntensityChanged(text.toStdString()); });
    });
}

void CChildFrameSpectrum::createQuintarControls(fw::DialogBar& bar)
{
    QWidget* panel = bar.panel();
    // The minimum size is 774 + 4 = 778 pixels wide and 45 + 5 = 50 pixels tall, leaving 5 pixels
    // below the buttons.
    panel->setMinimumSize(kQuintarLabelRect.right + 4, kQuintarBottom + kQuintarTop);
    const fw::Resources& resources = fw::Resources::instance();
    for (const QuintarButton& spec : kQuintarButtons) {
        auto* button = new COXBitmapButton(panel);
        // The tool tip comes from resources by command id, falling back to the caption. The window
        // text is the caption and the tip joined by a newline.
        std::string tip = resources.toolTip(spec.command);
        if (tip.empty())
            tip = spec.caption;
        button->SetWindowText(std::string(spec.caption) + "\n" + tip);
        button->setGeometry(spec.left, kQuintarTop, spec.right - spec.left,
                            kQuintarBottom - kQuintarTop);
        button->LoadBitmap(spec.bitmap, false, 0xFF00FF);
        button->EnableToolTip(true);
        button->SetFlatLook(true);
        // The commands go to the spectrum view through the frame's routing.
        bar.addControl(button, spec.command);
        // The panel owns the buttons; m_buttons keeps only pointers to them.
        m_buttons.push_back(button);
    }
    // Created without a parent, then placed on the panel by Create. Its background is set from the
    // panel's button colour so it blends with the buttons.
    m_label = new COXTextLabel();
    m_label->Create("", COXTextLabel::WS_VISIBLE, kQuintarLabelRect, panel,
                    Controls::IDC_QUINTAR_LABEL);
    m_label->SetBkColor(colorRef(panel->palette().color(QPalette::Button)), false);
}

// Check commands read the control's checked state when the command runs, through barControl; a
// missing control or a non-button reads as false.
void CChildFrameSpectrum::installCommands()
{
    using namespace app::res;
    SpectrumFrameControls& controls = *m_controls;
    const auto checked = [this](unsigned id) {
        auto* button = qobject_cast<QAbstractButton*>(barControl(id));
        return button != nullptr && button->isChecked();
    };
    const struct
    {
        unsigned id;
        void (SpectrumFrameControls::*handler)(bool);
    } checks[] = {
        {Controls::IDC_CORRECT_DARK, &SpectrumFrameControls::OnCorrectForDark},
        {Controls::IDC_STROBE_ENABLE, &SpectrumFrameControls::OnStrobeEnable},
        {Controls::IDC_MAVRIN_LED_ON, &SpectrumFrameControls::OnMavrinLedOn},
        {Controls::IDC_MAVRIN_MODULATE, &SpectrumFrameControls::OnMavrinModulate},
        {Controls::IDC_MAVRIN_GET_TEMPERATURE, &SpectrumFrameControls::OnMavrinGetTemperature},
        {Controls::IDC_TEC_ON, &SpectrumFrameControls::OnTecOn},
        {Controls::IDC_NORREL_VIS_LAMP_ON, &SpectrumFrameControls::OnNorrelVisLampOn},
        {Controls::IDC_NORREL_LAMP_ON, &SpectrumFrameControls::OnNorrelLampOn},
        {Controls::IDC_NORREL_SHUTTER_OPEN, &SpectrumFrameControls::OnNorrelShutterOpen},
    };
    for (const auto& check : checks)
        onCommand(check.id, [&controls, checked, id = check.id, handler = check.handler] {
            spectrumFrameGuarded([&] { (controls.*handler)(checked(id)); });
        });
    const struct
    {
        unsigned id;
        std::function<void()> handler;
    } commands[] = {
        {Controls::IDC_USEC, [&controls] { controls.OnMicroseconds(); }},
        {Controls::IDC_MSEC, [&controls] { controls.OnMilliseconds(); }},
        {Controls::IDC_MAVRIN_DEGREE_C, [&controls] { controls.OnMavrinDegree(true); }},
        {Controls::IDC_MAVRIN_DEGREE_F, [&controls] { controls.OnMavrinDegree(false); }},
        {Controls::IDC_HIGH_GAIN, [&controls] { controls.OnGain(true); }},
        {Controls::IDC_LOW_GAIN, [&controls] { controls.OnGain(false); }},
        {Controls::IDC_NORREL_SAVE, [&controls] { controls.OnNorrelSave(); }},
    };
    // Each handler is copied into the command and run inside the guard.
    for (const auto& command : commands)
        onCommand(command.id, [handler = command.handler] { spectrumFrameGuarded(handler); });

    // A negative check value from the controls leaves the item's check state as it is; only the
    // enabled state is always set.
    onUpdate(Controls::IDC_USEC, [&controls](fw::CmdUI& ui) {
        ui.Enable(controls.microsecondsEnabled());
        if (const int check = controls.microsecondsChecked(); check >= 0)
            ui.SetCheck(check);
    });
    onUpdate(Controls::IDC_MSEC, [&controls](fw::CmdUI& ui) {
        ui.Enable(controls.millisecondsEnabled());
        if (const int check = controls.millisecondsChecked(); check >= 0)
            ui.SetCheck(check);
    });

    // Show or hide a bar; the menu item is checked while the bar is visible.
    onCommandRange(IDR_SPECTRUM_CONTROLS, 16199, [this](unsigned id) {
        spectrumFrameGuarded([&] {
            QWidget* bar = controlBar(id);
            if (bar != nullptr && verify(mvSpecViewToggleToolbars))
                showBar(id, !barVisible(id).value_or(false));
        });
    });
    // Ids with no bar leave the menu item's check unchanged, because barVisible gives nullopt for
    // them.
    onUpdateRange(IDR_SPECTRUM_CONTROLS, 16199, [this](fw::CmdUI& ui) {
        if (const auto visible = barVisible(ui.id()))
            ui.SetCheck(*visible ? 1 : 0);
    });
    // Toggles only when a status bar exists and verify allows it.
    onCommand(ID_VIEW_SPECTRUM_STATUS_BAR, [this] {
        spectrumFrameGuarded([&] {
            QStatusBar* status = frameStatusBar();
            if (status != nullptr && verify(mvSpecViewMainStatusBar))
                status->setHidden(!status->isHidden());
        });
    });
    onUpdate(ID_VIEW_SPECTRUM_STATUS_BAR, [this](fw::CmdUI& ui) {
        if (QStatusBar* status = frameStatusBar())
            ui.SetCheck(status->isHidden() ? 0 : 1);
    });
}

// Returns the stored pointer for the id, or null when the id is not in m_bars.
QWidget* CChildFrameSpectrum::controlBar(unsigned id) const
{
    const auto found = m_bars.find(id);
    return found != m_bars.end() ? found->second.data() : nullptr;
}

// The automation objects' bar ids are the frame's own.
static_assert(unsigned{SpectrumFrameBars::kSpectrumControls} ==
              unsigned{CChildFrameSpectrum::IDR_SPECTRUM_CONTROLS});
static_assert(unsigned{SpectrumFrameBars::kTimeAcquisition} ==
              unsigned{CChildFrameSpectrum::IDR_TIME_ACQUISITION});
static_assert(unsigned{SpectrumFrameBars::kAcquisitionParameters} ==
              unsigned{CChildFrameSpectrum::IDD_ACQUISITION_PARAMETERS});
static_assert(unsigned{SpectrumFrameBars::kWessorUlmar} ==
              unsigned{CChildFrameSpectrum::IDD_WESSOR_ULMAR});
static_assert(unsigned{SpectrumFrameBars::kQuintar} == unsigned{CChildFrameSpectrum::IDD_QUINTAR});

// Nullopt for an unknown id. isHidden is the bar's own flag, so a bar counts as visible even while
// its host window is hidden.
std::optional<bool> CChildFrameSpectrum::barVisible(unsigned id)
{
    QWidget* bar = controlBar(id);
    if (bar == nullptr)
        return std::nullopt;
    return !bar->isHidden();
}

// A user's choice clears the clipped mark. A shown bar becomes m_chosen, which fitBars never
// hides, and hiding the chosen bar resets m_chosen to 0. Only showing needs fitBars, because
// hiding only frees room.
void CChildFrameSpectrum::showBar(unsigned id, bool show)
{
    if (QWidget* bar = controlBar(id)) {
        m_clipped.erase(id);
        if (show)
            m_chosen = id;
        else if (m_chosen == id)
            m_chosen = 0;
        bar->setVisible(show);
        if (show)
            fitBars();
    }
}

// Each label accessor here returns an empty string, 0 or false when the Quintar label has not been
// created.
std::string CChildFrameSpectrum::labelFontName()
{
    return m_label != nullptr ? m_label->GetFontName() : std::string();
}

bool CChildFrameSpectrum::setLabelFontName(const std::string& face, bool redraw)
{
    return m_label != nullptr && m_label->SetFontName(face, redraw);
}

int32_t CChildFrameSpectrum::labelFontHeight()
{
    // The font is zero-filled, so a failed GetLogFont yields a height of 0.
    platform::qt::LOGFONT font{};
    return m_label != nullptr && m_label->GetLogFont(&font) ? font.lfHeight : 0;
}

bool CChildFrameSpectrum::setLabelFontHeight(int32_t height, bool redraw)
{
    return m_label != nullptr && m_label->SetFontHeight(height, redraw);
}

uint32_t CChildFrameSpectrum::labelTextColor()
{
    return m_label != nullptr ? m_label->GetTextColor() : 0;
}

bool CChildFrameSpectrum::setLabelTextColor(uint32_t color, bool redraw)
{
    return m_label != nullptr && m_label->SetTextColor(color, redraw);
}

uint32_t CChildFrameSpectrum::labelBackgroundColor()
{
    return m_label != nullptr ? m_label->GetBkColor() : 0;
}

bool CChildFrameSpectrum::setLabelBackgroundColor(uint32_t color, bool redraw)
{
    return m_label != nullptr && m_label->SetBkColor(color, redraw);
}

std::string CChildFrameSpectrum::labelText()
{
    return m_label != nullptr ? m_label->GetText() : std::string();
}

bool CChildFrameSpectrum::setLabelText(const std::string& text, bool redraw)
{
    return m_label != nullptr && m_label->SetText(text, redraw);
}

// Null until OnCreate has created the bar host.
QStatusBar* CChildFrameSpectrum::frameStatusBar() const
{
    return m_barHost != nullptr ? m_barHost->statusBar() : nullptr;
}

// The text is stored even while a button prompt is showing; eventFilter puts it back when the
// prompt ends.
void CChildFrameSpectrum::setStatusText(const std::string& text)
{
    m_statusText = QString::fromStdString(text);
    if (QStatusBar* status = frameStatusBar(); status != nullptr && !m_prompting)
        status->showMessage(m_statusText);
}

// Runs inside the guard, so an exception from the controls is logged here and does not reach the
// caller.
void CChildFrameSpectrum::ResetIntegrationTimeRange()
{
    spectrumFrameGuarded([&] { m_controls->ResetIntegrationTimeRange(); });
}

void CChildFrameSpectrum::setMicrosecondsEnabled(int enabled)
{
    m_controls->setMicrosecondsEnabled(enabled);
}

// Null entries are skipped. When two bars hold the same id, the order of m_bars decides which
// control is returned.
QWidget* CChildFrameSpectrum::barControl(unsigned id) const
{
    // Only the bars are searched: a dialog open over the view may carry a control of the same
    // id (the data-acquisition sheet's "Use usec Integration Time" is 1596, as "usec" is).
    for (const auto& [barId, bar] : m_bars)
        if (bar != nullptr)
            if (QWidget* control = fw::GetDlgItem(bar, id))
                return control;
    return nullptr;
}

void CChildFrameSpectrum::setCheck(unsigned control, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(barControl(control)))
        button->setChecked(checked);
}

// Types are tried in this order: edit, COXTextLabel, QLabel, button. Any other control, or an
// unknown id, is ignored.
void CChildFrameSpectrum::setText(unsigned control, const std::string& text)
{
    QWidget* widget = barControl(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(QString::fromStdString(text));
    else if (auto* textLabel = dynamic_cast<COXTextLabel*>(widget))
        textLabel->SetText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(QString::fromStdString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(QString::fromStdString(text));
}

// Does nothing unless the id finds a SpinControl in a bar.
void CChildFrameSpectrum::setSpinRange(unsigned spin, int32_t lower, int32_t upper)
{
    if (auto* control = dynamic_cast<SpinControl*>(barControl(spin)))
        control->SetRange32(lower, upper);
}

// A menu handle of 0 means loading failed, and nothing is shown.
void CChildFrameSpectrum::showBarMenu(const QPoint& globalPos)
{
    const fw::HMENU menu = fw::Resources::instance().LoadMenu(kPopupToolBars);
    if (menu == 0)
        return;
    // The menu, a child of this frame, runs a loop of its own in which the window may be
    // closed (by a client, say): the window stays until the menu has ended.
    const Hold hold(this);
    // The second sub-menu holds the spectrum window's bars.
    if (const fw::HMENU bars = fw::GetSubMenu(menu, 1); bars != 0)
        fw::MenuRenderer::trackPopupMenu(
            bars, globalPos, [this]() -> fw::CommandTarget* { return this; }, this);
    // Runs after trackPopupMenu returns, while the hold still keeps the frame alive.
    fw::DestroyMenu(menu);
}

// Example: with a 600-pixel frame, wanted is 300. If the view is 220 pixels tall, Quintar is
// hidden first, then Mavrin, and so on until the view reaches 300. Spectrum Controls, Spectral
// View Mode, Acquisition Parameters, floating bars and the chosen bar are never clipped. m_fitting
// blocks the resizes this causes from starting another pass.
void CChildFrameSpectrum::fitBars()
{
    if (m_barHost == nullptr || m_fitting)
        return;
    QWidget* view = m_barHost->centralWidget();
    if (view == nullptr)
        return;
    m_fitting = true;
    // Bars clipped for room come back first; then, from the least needed, bars are clipped
    // until the view has half of the frame's height. A clipped bar is hidden (its menu item is
    // not checked, and choosing it shows it), is saved as shown, and returns once there is
    // room.
    for (unsigned id : m_clipped)
        if (QWidget* bar = controlBar(id))
            bar->setVisible(true);
    m_clipped.clear();
    shrinkDockedBars();
    // Half of the frame's own height, not the host's.
    const int wanted = height() / 2;
    for (unsigned id : {IDD_QUINTAR, IDD_USB_MAVRIN, IDD_WESSOR_ULMAR, IDD_USB_NORREL,
                        IDR_TIME_ACQUISITION, IDR_CURSOR_CONTROLS, IDR_GRAPH_SCALE}) {
        if (view->height() >= wanted)
            break;
        QWidget* bar = controlBar(id);
        // Bars already hidden, floating (a window of their own) or last chosen by the user are
        // left alone.
        if (bar == nullptr || bar->isHidden() || bar->isWindow() || id == m_chosen)
            continue;
        bar->setVisible(false);
        m_clipped.insert(id);
        shrinkDockedBars();
    }
    m_fitting = false;
}

// activate() applies the new geometry at once, so the view's height checked by fitBars already
// reflects the change.
void CChildFrameSpectrum::shrinkDockedBars()
{
    // A dock area keeps its height when a bar in it goes: the bars left are given back their
    // own heights, so the room goes to the view.
    QList<QDockWidget*> docks;
    QList<int> heights;
    for (const auto& [id, bar] : m_bars)
        if (auto* dock = qobject_cast<QDockWidget*>(bar.data());
            dock != nullptr && !dock->isHidden() && !dock->isFloating()) {
            docks.push_back(dock);
            heights.push_back(dock->sizeHint().height());
        }
    if (!docks.isEmpty())
        m_barHost->resizeDocks(docks, heights, Qt::Vertical);
    m_barHost->layout()->activate();
}

// Status tips and context menus on the host are consumed; resizes and the set point's focus loss
// are passed on to the base class after being handled.
bool CChildFrameSpectrum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_barHost && event->type() == QEvent::StatusTip) {
        // A bar's button under the pointer shows its prompt; when the pointer leaves (an empty
        // prompt) the frame's own text comes back instead of an empty bar.
        const QString prompt = static_cast<QStatusTipEvent*>(event)->tip();
        m_prompting = !prompt.isEmpty();
        if (QStatusBar* status = frameStatusBar())
            status->showMessage(m_prompting ? prompt : m_statusText);
        return true;
    }
    // The bar host must lay out its bars before heights mean anything, so fitBars is queued to run
    // after this resize rather than called now.
    if (watched == m_barHost && event->type() == QEvent::Resize && !m_fitting) {
        // After this resize is done: the bar host lays its bars out first.
        QMetaObject::invokeMethod(
            this, [this] { spectrumFrameGuarded([&] { fitBars(); }); }, Qt::QueuedConnection);
    }
    if (watched == m_barHost && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // From the keyboard the menu opens 5 pixels into the frame.
        const QPoint at = menuEvent->reason() == QContextMenuEvent::Keyboard
                              ? m_barHost->mapToGlobal(QPoint(5, 5))
                              : menuEvent->globalPos();
        spectrumFrameGuarded([&] { showBarMenu(at); });
        return true;
    }
    // barControl is looked up on each event. The cast is sound because that id was built as a
    // QLineEdit.
    if (event->type() == QEvent::FocusOut && watched == barControl(Controls::IDC_TEC_SET_POINT)) {
        const std::string text = static_cast<QLineEdit*>(watched)->text().toStdString();
        spectrumFrameGuarded([&] { m_controls->OnTecSetPointKillFocus(text); });
    }
    return ChildFrame::eventFilter(watched, event);
}

// A missing entry keeps the default layout silently; only bytes that restoreState rejects are
// logged. Each tool bar then loads its own state from BarStates after the host layout.
void CChildFrameSpectrum::loadBarStates()
{
    if (const auto state =
            frame_profile::readBinary(kSpectrumFrameBarStateSection, kSpectrumFrameBarStateEntry)) {
        const QByteArray bytes(reinterpret_cast<const char*>(state->data()),
                               static_cast<qsizetype>(state->size()));
        if (!m_barHost->restoreState(bytes)) {
            // The bars keep their default places.
            if (auto* sink = platform::automation::errorLogSink())
                sink->logException(kSpectrumFrameBarStateError, "ChildFrameSpectrum", __LINE__);
            platform::win::logWarn(kSpectrumFrameModule, "%s", kSpectrumFrameBarStateError);
        }
    }
    for (const ToolBarSpec& spec : kToolBars)
        if (COXCoolToolBar* bar = toolBar(spec.id))
            bar->LoadBarState("BarStates", spec.stateName, true);
}

// m_fitting is set so the resizes caused by re-showing bars do not queue fitBars; it is left set
// here.
void CChildFrameSpectrum::saveBarStates()
{
    if (m_barHost == nullptr)
        return;
    // Bars clipped for room are saved as the user left them: shown.
    m_fitting = true;
    for (unsigned id : m_clipped)
        if (QWidget* bar = controlBar(id))
            bar->setVisible(true);
    m_clipped.clear();
    for (const ToolBarSpec& spec : kToolBars)
        if (COXCoolToolBar* bar = toolBar(spec.id))
            bar->SaveBarState("BarStates", spec.stateName, true);
    // The host layout is taken after the clipped bars are shown again and the tool bar states are
    // written, so those bars are stored as visible.
    const QByteArray bytes = m_barHost->saveState();
    frame_profile::writeBinary(kSpectrumFrameBarStateSection, kSpectrumFrameBarStateEntry,
                               std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
