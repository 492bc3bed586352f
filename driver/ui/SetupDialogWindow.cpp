/*
 * Builds and runs the "Configure Hardware" dialog over a SetupDialogModel, and registers it as the
 * platform dialog hook named "Setup". The constructor creates eight combo lists through addList
 * and fillList, then two spin boxes and a checkbox; each user edit goes straight into the model
 * unless m_refreshing is set. Choosing a Spectrometer or Adc entry reruns showControlsOfType,
 * which refills the USB serial list and shows or hides controls as the model's visibleControls
 * says. execSetupDialog pauses the override cursors, parents the window to the modal or active
 * window and turns the result into PWIN_IDOK or PWIN_IDCANCEL.
 */
#include "driver/ui/SetupDialogWindow.h"

#include "platform/win/c/pwin_system.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace driver::ui {
namespace {

using core::SetupList;

// Index into m_lists and m_labels, which hold 8 entries; the enum's value is used as it stands.
int slot(SetupList which)
{
    return static_cast<int>(which);
}

// Scoped flag: while set, the window's own updates do not go back to the model.
class RefreshGuard
{
public:
    // Keeps the previous value, so a nested guard hands back a flag that is still set rather than
    // clearing it early.
    explicit RefreshGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~RefreshGuard() { m_flag = m_old; }
    RefreshGuard(const RefreshGuard&) = delete;
    RefreshGuard& operator=(const RefreshGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Lifts the program's wait cursors while the dialog runs (the driver may ask for it in the
// middle of work that shows one, such as opening a configuration), and puts them back after.
class OverrideCursorPause
{
public:
    OverrideCursorPause()
    {
        // restoreOverrideCursor pops the top of Qt's cursor stack, so the loop saves the cursors
        // top first until the stack is empty.
        while (const QCursor* cursor = QApplication::overrideCursor()) {
            m_cursors.push_back(*cursor);
            QApplication::restoreOverrideCursor();
        }
    }
    ~OverrideCursorPause()
    {
        // Pushing in reverse puts the bottom cursor back first, so the stack ends in its earlier
        // order.
        for (auto cursor = m_cursors.rbegin(); cursor != m_cursors.rend(); ++cursor)
            QApplication::setOverrideCursor(*cursor);
    }
    OverrideCursorPause(const OverrideCursorPause&) = delete;
    OverrideCursorPause& operator=(const OverrideCursorPause&) = delete;

private:
    std::vector<QCursor> m_cursors;
};

// The window the dialog belongs to: the modal dialog that is up (a settings sheet), else the
// active window (the main frame), else none.
QWidget* dialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The platform hook's signature: the first two arguments are ignored and param is taken as the
// model, with null answered by Cancel.
intptr_t runSetupDialog(void*, const char*, void* param)
{
    if (!param)
        return PWIN_IDCANCEL;
    return execSetupDialog(*static_cast<core::SetupDialogModel*>(param));
}

} // namespace

int execSetupDialog(core::SetupDialogModel& model)
{
    try {
        const OverrideCursorPause cursors;
        // The owner becomes the Qt parent, so destroying the owner also deletes the window.
        auto window = std::make_unique<SetupDialogWindow>(model, dialogOwner());
        // An owner closed while the dialog runs takes the dialog with it: the run ends as a
        // Cancel, and the dialog is not deleted twice.
        const QPointer<SetupDialogWindow> alive = window.get();
        const int result = window->exec();
        if (!alive) {
            (void)window.release();
            return PWIN_IDCANCEL;
        }
        return result == QDialog::Accepted ? PWIN_IDOK : PWIN_IDCANCEL;
    } catch (...) {
        return PWIN_IDCANCEL;
    }
}

SetupDialogWindow::SetupDialogWindow(core::SetupDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Configure Hardware"));
    setObjectName(QStringLiteral("Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    setLayout(layout);

    addList(SetupList::Spectrometer, "4000", QStringLiteral("Spectrometer"));
    addList(SetupList::Adc, "4001", QStringLiteral("A/D Converter"));
    addList(SetupList::BaseAddress, "4002", QStringLiteral("Base Address"));
    addList(SetupList::Irq, "4003", QStringLiteral("IRQ"));
    addList(SetupList::UsbSerial, "4010", QStringLiteral("USB Serial Number"));
    addList(SetupList::PciCard, "4021", QStringLiteral("PCI Card"));
    addList(SetupList::SerialPort, "4007", QStringLiteral("Serial Port"));
    addList(SetupList::Baud, "4008", QStringLiteral("Baud Rate"));
    // Rows follow the SetupList index order, not the order of the addList calls above.
    for (int i = 0; i < 8; ++i) {
        if (m_lists[i])
            form->addRow(m_labels[i], m_lists[i]);
    }

    m_firstPixelLabel = new QLabel(QStringLiteral("First Pixel"), this);
    m_firstPixel = new QSpinBox(this);
    m_firstPixel->setObjectName(QStringLiteral("4004"));
    m_firstPixel->setRange(0, 65535);
    // The value is set before connect, so the initial fill does not write back into the model.
    m_firstPixel->setValue(m_model.firstPixel());
    form->addRow(m_firstPixelLabel, m_firstPixel);
    connect(m_firstPixel, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_model.setFirstPixel(value);
    });

    m_pixelResolutionLabel = new QLabel(QStringLiteral("Pixel Resolution"), this);
    m_pixelResolution = new QSpinBox(this);
    m_pixelResolution->setObjectName(QStringLiteral("4005"));
    m_pixelResolution->setRange(0, 65535);
    m_pixelResolution->setValue(m_model.pixelResolution());
    form->addRow(m_pixelResolutionLabel, m_pixelResolution);
    connect(m_pixelResolution, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_model.setPixelResolution(value);
    });

    m_compress = new QCheckBox(QStringLiteral("Compress Data"), this);
    m_compress->setObjectName(QStringLiteral("4009"));
    m_compress->setChecked(m_model.compress());
    // The checkbox carries its own text, so its row has an empty label.
    form->addRow(QString(), m_compress);
    connect(m_compress, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_model.setCompress(on);
    });

    auto* description = new QLabel(QString::fromStdString(m_model.description()), this);
    description->setObjectName(QStringLiteral("115"));
    auto* version = new QLabel(QString::fromStdString(m_model.version()), this);
    version->setObjectName(QStringLiteral("116"));
    layout->addWidget(description);
    layout->addWidget(version);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Applies the model's initial visibility before the dialog is first shown.
    showControlsOfType();
}

QComboBox* SetupDialogWindow::list(SetupList which) const
{
    return m_lists[slot(which)];
}

QComboBox* SetupDialogWindow::addList(SetupList which, const char* objectName, const QString& label)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(objectName));
    m_lists[slot(which)] = box;
    m_labels[slot(which)] = new QLabel(label, this);
    fillList(which);
    // index < 0 means the box has nothing selected, and nothing is sent to the model for it.
    connect(box, &QComboBox::currentIndexChanged, this, [this, which](int index) {
        if (m_refreshing || index < 0)
            return;
        // The model takes the new index first, so showControlsOfType reads the visibility for the
        // newly chosen type.
        m_model.select(which, index);
        // A type chosen takes effect for the layout at once.
        if (which == SetupList::Spectrometer || which == SetupList::Adc)
            showControlsOfType();
    });
    return box;
}

void SetupDialogWindow::fillList(SetupList which)
{
    // The guard keeps the signals from clear, addItem and setCurrentIndex from reaching the model
    // while the box is rebuilt.
    QComboBox* box = m_lists[slot(which)];
    RefreshGuard guard(m_refreshing);
    box->clear();
    const int count = m_model.count(which);
    for (int i = 0; i < count; ++i)
        box->addItem(QString::fromStdString(m_model.item(which, i)));
    box->setCurrentIndex(m_model.selection(which));
}

void SetupDialogWindow::showControlsOfType()
{
    // The USB serial list is refilled from the model on each call, so its items and selection
    // follow the model after a type change.
    fillList(SetupList::UsbSerial);
    const core::SetupControls shown = m_model.visibleControls();
    const auto show = [this](SetupList which, bool on) {
        // The Spectrometer and Adc lists are never passed here, so they stay visible whatever type
        // is chosen.
        m_lists[slot(which)]->setVisible(on);
        m_labels[slot(which)]->setVisible(on);
    };
    show(SetupList::BaseAddress, shown.baseAddress);
    show(SetupList::Irq, shown.irq);
    show(SetupList::UsbSerial, shown.usbSerial);
    show(SetupList::PciCard, shown.pciCard);
    show(SetupList::SerialPort, shown.serialPort);
    show(SetupList::Baud, shown.baud);
    m_firstPixel->setVisible(shown.firstPixel);
    m_firstPixelLabel->setVisible(shown.firstPixel);
    m_pixelResolution->setVisible(shown.pixelResolution);
    m_pixelResolutionLabel->setVisible(shown.pixelResolution);
    m_compress->setVisible(shown.compress);
}

void installSetupDialogHook()
{
    // Registers runSetupDialog for the dialog named "Setup", with a null third argument.
    pwin_SetDialogHook("Setup", runSetupDialog, nullptr);
}

void removeSetupDialogHook()
{
    // A null handler clears the "Setup" hook.
    pwin_SetDialogHook("Setup", nullptr, nullptr);
}

} // namespace driver::ui
