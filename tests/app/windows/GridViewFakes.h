/*
 * Test doubles for the grid view's host and its clipboard. Each override records its arguments in
 * a public field and returns an answer the test set beforehand. A test sets verdict, openAnswer,
 * saveAnswer or answerYes, drives the view, and then reads verified, dialogs, questions, logged
 * and the counters. Open and save requests both go into the one dialogs list, in call order. The
 * clipboard keeps the last text it was given and counts how many times it was set.
 */
#pragma once

#include "app/windows/HarluneGridView.h"
#include "gridctrl/model/GridControlParts.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grid_test {

// A host that records what the view asks and answers from fields the test sets.
class FakeGridHost : public GridViewHost
{
public:
    // Records every command id it is asked about and gives all of them the same verdict, which is
    // 1 unless the test changes it.
    int VerifyCommand(int menuVerify) override
    {
        verified.push_back(menuVerify);
        return verdict;
    }
    void logException(const char* file, int line) override { logged.emplace_back(file, line); }
    void beginWaitCursor() override { ++waitCursors; }
    void endWaitCursor() override { --waitDepthBalance; }
    std::vector<std::string> chooseOpenFiles(const std::string& title,
                                             const std::vector<GridFileFilter>& filters,
                                             const std::string& extension) override
    {
        // An open request leaves dialogAsks at its default of false, so its entry differs from a
        // save entry in that flag.
        dialogs.push_back({title, filters, extension});
        return openAnswer;
    }
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::vector<GridFileFilter>& filters,
                                              const std::string& extension,
                                              bool dialogAsks) override
    {
        dialogs.push_back({title, filters, extension, dialogAsks});
        return saveAnswer;
    }
    bool askYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return answerYes;
    }
    void filePrint() override { ++prints; }
    void filePrintPreview() override { ++previews; }
    void setTitle(const std::string& text) override { title = text; }

    // There is one entry per file dialog the view asked for, kept in call order and shared by open
    // and save requests.
    struct Dialog
    {
        std::string title;
        std::vector<GridFileFilter> filters;
        std::string extension;
        // A save dialog's own question before replacing the chosen name.
        bool dialogAsks = false;
    };

    int verdict = 1;
    std::vector<int> verified;
    std::vector<std::pair<std::string, int>> logged;
    int waitCursors = 0;
    int waitDepthBalance = 0;
    std::vector<Dialog> dialogs;
    // This is returned unchanged for every open request and is empty unless the test fills it.
    std::vector<std::string> openAnswer;
    // This is returned for every save request and is empty unless the test sets it.
    std::optional<std::string> saveAnswer;
    std::vector<std::string> questions;
    bool answerYes = false;
    int prints = 0;
    int previews = 0;
    std::string title;
};

// A clipboard that keeps its text.
class FakeClipboard : public gridctrl::model::GridClipboard
{
public:
    // The fake always reports success, so each call only adds to the count and replaces the kept
    // text.
    bool setText(const std::string& value) override
    {
        ++sets;
        text_ = value;
        return true;
    }
    // The text stays empty until the first setText, so a read before any write finds no text.
    std::optional<std::string> text() const override { return text_; }

    int sets = 0;
    std::optional<std::string> text_;
};

} // namespace grid_test
