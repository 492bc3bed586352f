#include "app/spectrum/QuestionsForNobody.h"

// The check box of a warning stays as it was: nobody ticked or cleared it.
SpectrumDocWindow::Answer QuestionsForNobody::showWarningDialog(const std::string& text,
                                                                bool& /*continueToWarn*/)
{
    if (m_note)
        m_note(text);
    return Answer::No;
}

SpectrumDocWindow::Answer QuestionsForNobody::showMessageBox(const std::string& text,
                                                             const std::string& /*caption*/,
                                                             Buttons buttons)
{
    if (m_note)
        m_note(text);
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
    case Buttons::OkCancel:
        break;
    }
    return Answer::Cancel;
}
