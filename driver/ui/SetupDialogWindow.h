#pragma once

#include "driver/core/SetupDialogModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace driver::ui {

// The "Configure Hardware" dialog: shows a SetupDialogModel and edits it; every change
// goes to the model at once, and the model decides which controls are shown. Its result
// (Accepted or Rejected) tells the driver whether to store the model's copy. GUI thread.
class SetupDialogWindow : public QDialog
{
public:
    explicit SetupDialogWindow(core::SetupDialogModel& model, QWidget* parent = nullptr);

    // The control of a list, by the list (tests find controls by object name as well).
    QComboBox* list(core::SetupList which) const;

private:
    QComboBox* addList(core::SetupList which, const char* objectName, const QString& label);
    void fillList(core::SetupList which);
    void showControlsOfType();

    core::SetupDialogModel& m_model;
    QComboBox* m_lists[8] = {};
    QLabel* m_labels[8] = {};
    QSpinBox* m_firstPixel = nullptr;
    QLabel* m_firstPixelLabel = nullptr;
    QSpinBox* m_pixelResolution = nullptr;
    QLabel* m_pixelResolutionLabel = nullptr;
    QCheckBox* m_compress = nullptr;
    bool m_refreshing = false; // set while the window refreshes itself from the model
};

// Runs the dialog over the model, modally over the program's active window; IDOK or
// IDCANCEL. GUI thread.
int execSetupDialog(core::SetupDialogModel& model);

// Installs the dialog as platform/win's hook for the driver's "Setup" dialog, on the
// calling (GUI) thread. Installing starts nothing in the driver. The dialog is shown only to
// a call on that thread; a driver call from any other thread gets Cancel at once and does not
// wait (platform/win answers it). The dialog opens over the program's active window.
void installSetupDialogHook();
// Removes the hook: the driver's dialog answers Cancel again.
void removeSetupDialogHook();

// The hook for as long as the object lives: a program installs it before its first call into
// the driver and keeps it until it ends. GUI thread.
class SetupDialogHook
{
public:
    SetupDialogHook() { installSetupDialogHook(); }
    ~SetupDialogHook() { removeSetupDialogHook(); }
    SetupDialogHook(const SetupDialogHook&) = delete;
    SetupDialogHook& operator=(const SetupDialogHook&) = delete;
};

} // namespace driver::ui
