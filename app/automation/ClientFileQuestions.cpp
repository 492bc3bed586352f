/*
 * While failures are being gathered, swaps the document's question answerer for one that turns
 * each question's text into a failure report. The destructor restores the earlier answerer.
 * Otherwise the document is left untouched.
 */
#include "app/automation/ClientFileQuestions.h"

#include "app/spectrum/HarluneSpectrumDoc.h"
#include "platform/automation/FailureReports.h"

ClientFileQuestions::ClientFileQuestions(CHarluneSpectrumDoc& document)
    : m_document(document), m_before(document.questionsAnsweredBy())
{
    if (!platform::automation::FailureReports::gathering())
        return;
    m_nobody.emplace(
        [](const std::string& text) { platform::automation::FailureReports::add(text); });
    m_document.answerQuestionsWith(&*m_nobody);
}

ClientFileQuestions::~ClientFileQuestions()
{
    if (m_nobody)
        m_document.answerQuestionsWith(m_before);
}
