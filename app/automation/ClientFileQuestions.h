#pragma once

#include "app/spectrum/QuestionsForNobody.h"

#include <optional>

class CHarluneSpectrumDoc;
class SpectrumDocWindow;

// Scopes a file operation of an automation member. During an outside client's call (its
// failures are gathered for its reply) nobody at the screen answers for the client: while the
// object lives, the document's file questions are declined and its messages taken as read, and
// their texts go to the call's reply instead of a box on the user's screen. During a script's
// call it does nothing: the script's user is asked and told as the menus ask and tell. GUI
// thread only.
class ClientFileQuestions
{
public:
    explicit ClientFileQuestions(CHarluneSpectrumDoc& document);
    ~ClientFileQuestions();
    ClientFileQuestions(const ClientFileQuestions&) = delete;
    ClientFileQuestions& operator=(const ClientFileQuestions&) = delete;

    // True when the questions are answered for an outside client.
    bool forClient() const { return m_nobody.has_value(); }

private:
    CHarluneSpectrumDoc& m_document;
    SpectrumDocWindow* m_before = nullptr;
    std::optional<QuestionsForNobody> m_nobody;
};
