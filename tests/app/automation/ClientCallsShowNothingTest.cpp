// An outside client's calls on the program with the real driver library in its no-hardware
// mode ("/none"), offscreen, through the automation session a socket client talks to: no call
// shows the user a box, a question or a dialog, each answers within a bound, and a question
// nobody could answer is the reply's reason. The members are walked from the dispatch tables
// of every class, so a member added later is walked too.
#include "app/automation/qt/AutomationSession.h"
#include "app/qt/HarluneApp.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchTable.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "tests/app/DriverSetupFile.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform::automation;
namespace fs = std::filesystem;

// The longest a client waits for any reply here (a member may wait for one scan).
constexpr qint64 kReplyBoundMs = 10000;

// A configuration nobody has set up yet: loading it asks for Configure Hardware.
constexpr const char* kUninitialisedSpec =
    "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nSerialNumber=Unset\r\n";
constexpr const char* kInitialisedSpec =
    "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nSerialNumber=Ready\r\n"
    "Initialized=1\r\n";

// Counts and rejects every modal dialog that shows while it lives, so that a dialog nobody
// should see fails the row instead of holding the test.
class ModalWatch
{
public:
    ModalWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_seen;
                m_titles.push_back(dialog->windowTitle().toStdString());
                dialog->reject();
            }
        });
        m_timer.start();
    }
    int seen() const { return m_seen; }
    const std::vector<std::string>& titles() const { return m_titles; }

private:
    QTimer m_timer;
    int m_seen = 0;
    std::vector<std::string> m_titles;
};

std::set<QWidget*> visibleWindows()
{
    std::set<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            windows.insert(window);
    return windows;
}

class ClientCallsShowNothingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver was set up before: its own start asks nothing.
        writeInitialisedDriverSetup();
        const char* base = std::getenv("HARLUNE_TEST_DIR");
        folder = fs::absolute(fs::path(base != nullptr ? base : ".") / "client-calls");
        fs::remove_all(folder);
        fs::create_directories(folder);
        uninitialised = (folder / "fresh.spec").string();
        initialised = (folder / "ready.spec").string();
        std::ofstream(initialised, std::ios::binary) << kInitialisedSpec;
        restoreFixture();
        // The program starts on the configuration that was set up (an earlier case may have
        // made another the default): its start asks nothing.
        CINIFileSupport(nullptr, 1)
            .WriteString("Preferences", "DefaultSpectrometer", initialised.c_str());
        ASSERT_TRUE(app.InitInstance({"/none"}));
        app.NewGridWindow(2, 2, 1, "Numbers");
        app.NewGraphWindow(2, 10, "Plot");
    }

    // The file every text argument names, as it was before a call may have replaced it.
    void restoreFixture() const
    {
        std::ofstream(uninitialised, std::ios::binary | std::ios::trunc) << kUninitialisedSpec;
    }

    QJsonObject ask(QJsonObject fields)
    {
        fields["id"] = 1;
        const std::string reply =
            session.handleLine(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }
    QJsonValue handleOf(const char* progId)
    {
        const QJsonObject made = ask({{"request", "create"}, {"progId", progId}});
        EXPECT_TRUE(made["ok"].toBool()) << progId;
        return made["handle"];
    }
    QJsonObject invoke(const QJsonValue& handle, const char* member, const QJsonArray& args,
                       const char* call = nullptr)
    {
        QJsonObject fields{
            {"request", "invoke"}, {"handle", handle}, {"member", member}, {"args", args}};
        if (call != nullptr)
            fields["call"] = call;
        return ask(fields);
    }
    QString defaultSpectrometer()
    {
        return invoke(handleOf("Harlune.SpecConfigFilesSettings"),
                      "DefaultSpectrometerSettingsFile", {}, "get")["result"]
            .toString();
    }
    // Everything the services were asked to show.
    size_t shownByServices() const
    {
        return ui.messageBoxes().size() + ui.inputBoxes().size() + ui.fileDialogs().size() +
               ui.colorDialogs().size() + ui.fontDialogs().size() + ui.printDialogs().size() +
               static_cast<size_t>(ui.pageSetupDialogs()) + ui.findReplaceDialogs().size();
    }

    // One client call, timed and watched: what it showed, if anything, and its reply.
    struct Watched
    {
        QJsonObject reply;
        qint64 elapsedMs = 0;
        std::vector<std::string> shown;
    };
    Watched watchedCall(QJsonObject fields)
    {
        const std::set<QWidget*> before = visibleWindows();
        const size_t boxes = ui.messageBoxes().size();
        const size_t dialogs = shownByServices() - boxes;
        const ModalWatch modals;
        QElapsedTimer timer;
        timer.start();
        Watched watched;
        watched.reply = ask(std::move(fields));
        watched.elapsedMs = timer.elapsed();
        for (size_t i = boxes; i < ui.messageBoxes().size(); ++i)
            watched.shown.push_back("box \"" + ui.messageBoxes()[i].text + "\"");
        if (shownByServices() - ui.messageBoxes().size() != dialogs)
            watched.shown.push_back("a dialog of the UI services");
        for (const std::string& title : modals.titles())
            watched.shown.push_back("modal dialog \"" + title + "\"");
        for (QWidget* window : visibleWindows())
            if (before.count(window) == 0)
                watched.shown.push_back("window \"" + window->windowTitle().toStdString() + "\"");
        return watched;
    }

    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    DriverLibrary library{"libVYKDRV32.so", [](const std::string&) {}};
    CHarluneApp app{library};
    app::automation::AutomationSession session{ClassRegistry::instance(), [] { return nullptr; },
                                               [](const std::string&) {}};
    fs::path folder;
    std::string uninitialised;
    std::string initialised;
};

// An argument of a parameter type: every text names the configuration nobody has set up (a
// file to open, to replace, a window or section name nobody has), numbers are 1, arrays a
// spectrum's worth of ones.
QJsonValue argumentFor(ParamType type, const std::string& text)
{
    switch (type) {
    case ParamType::Bstr:
    case ParamType::Variant:
        return QString::fromStdString(text);
    case ParamType::Bool:
        return true;
    case ParamType::ShortRef:
    case ParamType::LongRef:
    case ParamType::FloatRef:
    case ParamType::DoubleRef: {
        QJsonArray values;
        for (int i = 0; i < 4096; ++i)
            values.append(1.0);
        return values;
    }
    default:
        return 1;
    }
}

// Every member of every class, as a client calls it: methods with arguments that raise the
// questions of opening and replacing files, and each property read and written back with the
// value read. No row shows anything or waits past the bound.
TEST_F(ClientCallsShowNothingTest, NoMemberShowsAnythingOnTheScreen)
{
    // The overwrite warning on: every save onto the fixture asks about it.
    ASSERT_TRUE(invoke(handleOf("Harlune.SpecFileSavingSettings"), "AlwaysWarnForOverwrite", {true},
                       "put")["ok"]
                    .toBool());
    std::vector<std::string> failed;
    int rows = 0;
    for (const ClassInfo& info : harluneClasses()) {
        const DispatchTable* table = ClassRegistry::instance().dispatchTable(info);
        if (table == nullptr)
            continue;
        for (const MemberDescription& member : table->members()) {
            const std::string row = std::string(info.progId) + "." + member.name;
            SCOPED_TRACE(row);
            QJsonArray args;
            bool takesObject = false;
            for (const ParamDescription& param : member.params) {
                takesObject = takesObject || param.type == ParamType::Dispatch;
                args.append(argumentFor(param.type, uninitialised));
            }
            if (takesObject)
                continue;
            std::vector<const char*> calls;
            if (member.kind == MemberKind::Method)
                calls = {"method"};
            else
                calls = member.put ? std::vector<const char*>{"get", "put"}
                                   : std::vector<const char*>{"get"};
            QJsonValue read;
            for (const char* call : calls) {
                // A fresh object each time: a member that chooses a window (or fails to)
                // leaves the next member its own.
                const QJsonValue handle = handleOf(info.progId);
                QJsonArray callArgs = args;
                if (std::string(call) == "put") {
                    if (read.isUndefined())
                        continue;
                    callArgs.append(read);
                }
                restoreFixture();
                const Watched watched =
                    watchedCall({{"request", "invoke"},
                                 {"handle", handle},
                                 {"member", QString::fromStdString(member.name)},
                                 {"call", call},
                                 {"args", callArgs}});
                ++rows;
                if (std::string(call) == "get" && watched.reply["ok"].toBool())
                    read = watched.reply["result"];
                std::string why;
                for (const std::string& shown : watched.shown)
                    why += (why.empty() ? "" : ", ") + shown;
                if (watched.elapsedMs > kReplyBoundMs)
                    why += (why.empty() ? "" : ", ") + std::string("no reply within the bound");
                if (!why.empty())
                    failed.push_back(row + " (" + call + "): " + why);
                ask({{"request", "release"}, {"handle", handle}});
            }
        }
    }
    EXPECT_GT(rows, 700);
    std::string list;
    for (const std::string& f : failed)
        list += "  " + f + "\n";
    EXPECT_TRUE(failed.empty()) << failed.size() << " rows showed something:\n" << list;
}

// Opening a configuration nobody has set up asks for Configure Hardware: a client's call
// answers False with that reason at once, shows nothing, and leaves the window's configuration
// and the default as they were; a configuration that was set up opens and becomes the default
// as asked.
TEST_F(ClientCallsShowNothingTest, AConfigurationNeverSetUpIsRefusedWithItsReason)
{
    struct Case
    {
        const char* progId;
        const char* member;
    };
    const Case cases[] = {
        {"Harlune.SpecSpectrometer", "OpenConfiguration"},
        {"Harlune.SpecSpectrumFiles", "OpenSpectrometerConfig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        restoreFixture();
        const QString before = defaultSpectrometer();
        ASSERT_NE(before.toStdString(), uninitialised);
        // The window's configuration, told apart by its serial number.
        const QJsonValue specInterface = handleOf("Harlune.SpecSpecInterface");
        const auto serialNumber = [&] {
            return invoke(specInterface, "SerialNumber", {}, "get")["result"]
                .toString()
                .toStdString();
        };
        ASSERT_EQ(serialNumber(), "Ready");
        const Watched refused =
            watchedCall({{"request", "invoke"},
                         {"handle", handleOf(c.progId)},
                         {"member", c.member},
                         {"args", QJsonArray{QString::fromStdString(uninitialised), true}}});
        EXPECT_TRUE(refused.shown.empty()) << refused.shown.front();
        EXPECT_LT(refused.elapsedMs, kReplyBoundMs);
        EXPECT_FALSE(refused.reply["ok"].toBool());
        EXPECT_EQ(refused.reply["error"].toString(), "member-failed");
        EXPECT_EQ(refused.reply["text"].toString().toStdString(),
                  std::string(c.member) +
                      " failed: The dialog \"Configure Hardware\" was not shown: nobody at the "
                      "screen answers it.");
        EXPECT_EQ(defaultSpectrometer(), before);
        EXPECT_EQ(serialNumber(), "Ready");

        const Watched opened =
            watchedCall({{"request", "invoke"},
                         {"handle", handleOf(c.progId)},
                         {"member", c.member},
                         {"args", QJsonArray{QString::fromStdString(initialised), true}}});
        EXPECT_TRUE(opened.shown.empty());
        EXPECT_EQ(opened.reply["result"], QJsonValue(true))
            << opened.reply["text"].toString().toStdString();
        EXPECT_EQ(defaultSpectrometer().toStdString(), initialised);
        ASSERT_TRUE(invoke(handleOf("Harlune.SpecConfigFilesSettings"),
                           "DefaultSpectrometerSettingsFile", {before}, "put")["ok"]
                        .toBool());
    }
}

} // namespace
