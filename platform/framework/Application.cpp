/*
 * Holds the process's single application object. The constructor publishes itself through a
 * file-local pointer for instance(), makes the message pump and the idle processor, and binds
 * Print Setup and App Exit to handlers. Document templates are kept in the order they were added,
 * and the template lookups, save, keep and close calls walk them in that order. The destructor
 * tears things down in a fixed order: idle processing first, then the templates with their
 * documents, then the pump.
 */
#include "platform/framework/Application.h"

#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/IdleProcessor.h"
#include "platform/framework/MdiFrame.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/UiServices.h"

#include <QPrinter>

namespace platform::framework {

namespace {
// Each constructor sets this pointer, so a later Application replaces an earlier one as
// instance().
Application* g_application = nullptr;
}

Application::Application()
{
    g_application = this;
    m_pump = std::make_unique<qt::MessagePump>();
    onCommand(ID_FILE_PRINT_SETUP, [this]() { OnFilePrintSetup(); });
    onCommand(ID_APP_EXIT, [this]() { OnAppExit(); });
    m_idle = std::make_unique<IdleProcessor>([this](long count) { return OnIdle(count); });
}

Application::~Application()
{
    // The idle callback captures this, so it is dropped before the members it may touch.
    m_idle.reset();
    // Templates delete their documents; the frames are the main frame's children.
    m_templates.clear();
    m_pump.reset();
    // The pointer is cleared only while it still names this object, so it never dangles and a
    // newer instance keeps it.
    if (g_application == this) {
        g_application = nullptr;
    }
}

Application* Application::instance()
{
    return g_application;
}

void Application::WinHelp(uint32_t contextId)
{
    if (m_mainFrame != nullptr)
        m_mainFrame->WinHelp(contextId);
}

void Application::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate)
{
    if (docTemplate) {
        m_templates.push_back(std::move(docTemplate));
    }
}

DocTemplate* Application::docTemplate(unsigned resourceId) const
{
    for (const auto& docTemplate : m_templates) {
        if (docTemplate->resourceId() == resourceId) {
            return docTemplate.get();
        }
    }
    return nullptr;
}

std::vector<DocTemplate*> Application::docTemplates() const
{
    std::vector<DocTemplate*> result;
    for (const auto& docTemplate : m_templates) {
        result.push_back(docTemplate.get());
    }
    return result;
}

bool Application::OnIdle(long count)
{
    // Only the first pass of an idle period (count 0) refreshes the command states. Answering
    // false asks for no further passes.
    if (count == 0 && m_mainFrame != nullptr) {
        m_mainFrame->idleUpdate();
    }
    return false;
}

void Application::setIdleProcessing(bool enabled)
{
    // There is no null check here, unlike wakeIdle: m_idle is set in the constructor and reset
    // only in the destructor.
    m_idle->setEnabled(enabled);
}

void Application::wakeIdle()
{
    if (m_idle) {
        m_idle->wakeSoon();
    }
}

bool Application::SaveAllModified()
{
    // Stops at the first veto, so the documents of later templates are not asked.
    for (const auto& docTemplate : m_templates) {
        if (!docTemplate->SaveAllModified()) {
            return false;
        }
    }
    return true;
}

std::vector<KeptChanges> Application::KeepAllModifiedUnasked(const std::string& untitledFolder)
{
    std::vector<KeptChanges> kept;
    for (const auto& docTemplate : m_templates) {
        for (Document* document : docTemplate->documents()) {
            // Only documents that had changes to keep add an entry; the order is template order,
            // then each template's document order.
            if (std::optional<KeptChanges> changes = document->KeepChangesUnasked(untitledFolder)) {
                kept.push_back(std::move(*changes));
            }
        }
    }
    return kept;
}

void Application::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates) {
        docTemplate->CloseAllDocuments();
    }
}

QPrinter& Application::printer()
{
    // Made on first use in high resolution; print set-up and printing then share its settings.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

void Application::OnAppExit()
{
    if (m_mainFrame != nullptr) {
        m_mainFrame->close();
    }
}

void Application::OnFilePrintSetup()
{
    qt::uiServices().pageSetupDialog(&printer(), nullptr);
}

} // namespace platform::framework
