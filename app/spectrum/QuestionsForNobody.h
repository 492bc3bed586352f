#pragma once

#include "app/spectrum/SpectrumDocWindow.h"

#include <functional>
#include <string>

// The questions and messages of a spectrum window's file operations while nobody at the
// screen can answer them (an outside automation client's call): every question is declined
// (No, or Cancel where it is offered), so nothing is replaced, opened or changed unasked; a
// message is taken as read; no sound plays; and the text of each goes to the note function,
// which tells the caller why its call did not do what it asked. GUI thread only.
class QuestionsForNobody final : public SpectrumDocWindow
{
public:
    using Note = std::function<void(const std::string& text)>;

    explicit QuestionsForNobody(Note note) : m_note(std::move(note)) {}

    Answer showWarningDialog(const std::string& text, bool& continueToWarn) override;
    Answer showMessageBox(const std::string& text, const std::string& caption,
                          Buttons buttons) override;
    void playSoundAsync(const std::string&) override {}

private:
    Note m_note;
};
