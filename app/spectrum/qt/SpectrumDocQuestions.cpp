/*
 * Answers the spectrum document's questions with Qt dialogs. It provides a warning dialog with a
 * keep-warning check box, a message box whose buttons and result are mapped to and from the
 * platform's codes, and a sound played asynchronously.
 */
#include "app/spectrum/qt/SpectrumDocQuestions.h"

#include "app/dialogs/WarningDialog.h"
#include "platform/qt/UiServices.h"

#include <QPointer>

SpectrumDocWindow::Answer
SpectrumDocQuestions::warningDialog(QWidget* owner, const std::string& text, bool& continueToWarn)
{
    // The dialog runs a loop of its own, in which its owner may be destroyed (and the dialog
    // with it): it is never an object of this stack frame.
    const QPointer<CWarningDialog> dialog(new CWarningDialog(owner));
    dialog->m_message = text;
    dialog->m_continueToWarn = continueToWarn ? 1 : 0;
    const int result = dialog->DoModal();
    // A null pointer means the dialog was destroyed with its owner during DoModal: the answer is
    // No and continueToWarn stays as given.
    if (dialog.isNull())
        return Answer::No;
    continueToWarn = dialog->m_continueToWarn != 0;
    // The dialog is deleted here, once its check box has been read back.
    delete dialog.data();
    return result == CWarningDialog::IDOK ? Answer::Yes : Answer::No;
}

SpectrumDocWindow::Answer SpectrumDocQuestions::messageBox(QWidget* owner, const std::string& text,
                                                           const std::string& caption,
                                                           Buttons buttons)
{
    // Buttons::Ok, and any value not matched below, keeps the OK-only box.
    unsigned flags = platform::qt::kMbOk;
    if (buttons == Buttons::YesNo)
        flags = platform::qt::kMbYesNo;
    else if (buttons == Buttons::YesNoUnseenYes)
        flags = platform::qt::kMbYesNo | platform::qt::kMbUnseenTakesDefault;
    else if (buttons == Buttons::YesNoCancel)
        flags = platform::qt::kMbYesNoCancel;
    else if (buttons == Buttons::OkCancel)
        flags = platform::qt::kMbOkCancel;
    switch (platform::qt::uiServices().messageBox(text, caption, flags, owner)) {
    case platform::qt::kIdYes:
        return Answer::Yes;
    case platform::qt::kIdNo:
        return Answer::No;
    case platform::qt::kIdCancel:
        return Answer::Cancel;
    // Any other result, OK included, is answered as Ok.
    default:
        return Answer::Ok;
    }
}

SpectrumDocWindow::Answer SpectrumDocQuestions::showWarningDialog(const std::string& text,
                                                                  bool& continueToWarn)
{
    // Both show methods parent their dialog on owner().
    return warningDialog(owner(), text, continueToWarn);
}

SpectrumDocWindow::Answer SpectrumDocQuestions::showMessageBox(const std::string& text,
                                                               const std::string& caption,
                                                               Buttons buttons)
{
    return messageBox(owner(), text, caption, buttons);
}

void SpectrumDocQuestions::playSoundAsync(const std::string& file)
{
    platform::qt::uiServices().playSound(file);
}
