// The program as a process of its own on an X server, in a desktop session whose manager is this
// test (the X session management protocol through libSM): the session's end asks about a
// changed grid as File > Exit does and waits for the user's answer, Cancel cancels the log-out,
// and where the session lets nobody be asked the grid's cells go to recovery files that the
// error log names, and the end asks nobody. The session's Die ends the program whatever is open
// or running (the script editor with a typed line, a macro, a time acquisition, a box), keeps
// what is unsaved and shows no box; a save phase stops no macro.
#include "app/shell/INIFileSupport.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/platform/qt/x11/XTool.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBoundMs = 60000;

// A session manager with one client at a time: it registers the client, grants every request
// to interact at once and records what the client answers. Its own thread serves the ICE
// connections (the client's start waits for the registration); the test's thread sends it
// requests and waits on its record.
class SessionManager
{
public:
    struct Record
    {
        bool registered = false;
        bool closed = false;
        int interactRequests = 0;
        std::vector<bool> interactDone; // cancelShutdown of each
        std::vector<bool> saveDone;     // success of each
    };

    SessionManager()
    {
        IceSetIOErrorHandler([](IceConn) {});
        char error[256] = "";
        if (!SmsInitialize("HarluneTest", "1", &SessionManager::newClient, this, &anyHost,
                           sizeof error, error) ||
            !IceListenForConnections(&m_listenCount, &m_listen, sizeof error, error)) {
            m_failure = error;
            return;
        }
        for (int i = 0; i < m_listenCount; ++i)
            IceSetHostBasedAuthProc(m_listen[i], &anyHost);
        char* ids = IceComposeNetworkIdList(m_listenCount, m_listen);
        m_address = ids;
        std::free(ids);
        if (pipe(m_wake) != 0) {
            m_failure = "no pipe";
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~SessionManager()
    {
        if (m_thread.joinable()) {
            post(nullptr);
            m_thread.join();
        }
    }

    const std::string& failure() const { return m_failure; }
    // The value of SESSION_MANAGER for the client.
    const std::string& address() const { return m_address; }

    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_record = Record{};
    }

    // A save for the end of the session (shutdown): saveType SmSaveLocal asks for the
    // program's state only, SmSaveBoth for its documents too.
    void saveYourself(int interactStyle, int saveType = SmSaveBoth)
    {
        post([interactStyle, saveType](SmsConn client) {
            SmsSaveYourself(client, saveType, True, interactStyle, False);
        });
    }
    void die()
    {
        post([](SmsConn client) { SmsDie(client); });
    }
    void shutdownCancelled()
    {
        post([](SmsConn client) { SmsShutdownCancelled(client); });
    }

    // Waits (bounded) until the record satisfies the condition.
    bool waitFor(const std::function<bool(const Record&)>& condition, int ms = kBoundMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return condition(m_record); });
    }
    Record record()
    {
        const std::lock_guard lock(m_mutex);
        return m_record;
    }

private:
    using Request = std::function<void(SmsConn)>;

    static Bool anyHost(char*) { return True; }

    void post(Request request)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_requests.push_back(std::move(request));
        }
        const char byte = 1;
        (void)!write(m_wake[1], &byte, 1);
    }

    template <typename Change> void note(Change change)
    {
        {
            const std::lock_guard lock(m_mutex);
            change(m_record);
        }
        m_changed.notify_all();
    }

    static Status newClient(SmsConn client, SmPointer data, unsigned long* mask,
                            SmsCallbacks* callbacks, char** failure)
    {
        (void)failure;
        auto* self = static_cast<SessionManager*>(data);
        self->m_client = client;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
                SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        callbacks->register_client.callback = [](SmsConn c, SmPointer d, char* previous) -> Status {
            std::free(previous);
            // The reply keeps a copy of the id it is given.
            char* id = SmsGenerateClientID(c);
            SmsRegisterClientReply(c, id);
            std::free(id);
            static_cast<SessionManager*>(d)->note([](Record& r) { r.registered = true; });
            return 1;
        };
        callbacks->interact_request.callback = [](SmsConn c, SmPointer d, int) {
            static_cast<SessionManager*>(d)->note([](Record& r) { ++r.interactRequests; });
            SmsInteract(c);
        };
        callbacks->interact_done.callback = [](SmsConn, SmPointer d, Bool cancel) {
            static_cast<SessionManager*>(d)->note(
                [cancel](Record& r) { r.interactDone.push_back(cancel != False); });
        };
        callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool,
                                                       Bool) {};
        callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) {
            SmsSaveYourselfPhase2(c);
        };
        callbacks->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
            static_cast<SessionManager*>(d)->note(
                [success](Record& r) { r.saveDone.push_back(success != False); });
        };
        callbacks->close_connection.callback = [](SmsConn c, SmPointer d, int count,
                                                  char** reasons) {
            SmFreeReasons(count, reasons);
            auto* self = static_cast<SessionManager*>(d);
            self->closeClient(c);
        };
        callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** props) {
            for (int i = 0; i < count; ++i)
                SmFreeProperty(props[i]);
            std::free(props);
        };
        callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i)
                std::free(names[i]);
            std::free(names);
        };
        callbacks->get_properties.callback = [](SmsConn c, SmPointer) {
            SmsReturnProperties(c, 0, nullptr);
        };
        for (auto* callback :
             {&callbacks->register_client.manager_data, &callbacks->interact_request.manager_data,
              &callbacks->interact_done.manager_data,
              &callbacks->save_yourself_request.manager_data,
              &callbacks->save_yourself_phase2_request.manager_data,
              &callbacks->save_yourself_done.manager_data,
              &callbacks->close_connection.manager_data, &callbacks->set_properties.manager_data,
              &callbacks->delete_properties.manager_data, &callbacks->get_properties.manager_data})
            *callback = data;
        return 1;
    }

    void closeClient(SmsConn client)
    {
        if (client != m_client)
            return;
        IceConn connection = SmsGetIceConnection(client);
        SmsCleanUp(client);
        m_client = nullptr;
        if (connection == m_connection) {
            IceSetShutdownNegotiation(connection, False);
            IceCloseConnection(connection);
            m_connection = nullptr;
        }
        note([](Record& r) { r.closed = true; });
    }

    // The manager's thread: accepts the client, reads its messages and carries out requests.
    void serve()
    {
        for (;;) {
            std::vector<pollfd> fds;
            fds.push_back({m_wake[0], POLLIN, 0});
            for (int i = 0; i < m_listenCount; ++i)
                fds.push_back({IceGetListenConnectionNumber(m_listen[i]), POLLIN, 0});
            if (m_connection != nullptr)
                fds.push_back({IceConnectionNumber(m_connection), POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents != 0) {
                char bytes[64];
                (void)!read(m_wake[0], bytes, sizeof bytes);
                std::deque<Request> requests;
                {
                    const std::lock_guard lock(m_mutex);
                    requests.swap(m_requests);
                }
                for (Request& request : requests) {
                    if (!request)
                        return;
                    if (m_client != nullptr)
                        request(m_client);
                }
            }
            for (int i = 0; i < m_listenCount; ++i) {
                if (fds[1 + i].revents == 0)
                    continue;
                IceAcceptStatus status;
                IceConn connection = IceAcceptConnection(m_listen[i], &status);
                if (connection == nullptr)
                    continue;
                // The connection's set-up (and the client's registration) is read as its
                // messages come; one client at a time.
                if (m_connection != nullptr) {
                    IceSetShutdownNegotiation(m_connection, False);
                    IceCloseConnection(m_connection);
                }
                m_connection = connection;
            }
            if (m_connection != nullptr && fds.size() > static_cast<size_t>(1 + m_listenCount) &&
                fds.back().revents != 0) {
                if (IceConnectionStatus(m_connection) == IceConnectPending) {
                    (void)IceProcessMessages(m_connection, nullptr, nullptr);
                    continue;
                }
                if (IceProcessMessages(m_connection, nullptr, nullptr) !=
                    IceProcessMessagesSuccess) {
                    if (m_client != nullptr)
                        closeClient(m_client);
                    if (m_connection != nullptr) {
                        IceSetShutdownNegotiation(m_connection, False);
                        IceCloseConnection(m_connection);
                        m_connection = nullptr;
                    }
                    note([](Record& r) { r.closed = true; });
                }
            }
        }
    }

    std::string m_failure;
    std::string m_address;
    int m_listenCount = 0;
    IceListenObj* m_listen = nullptr;
    int m_wake[2] = {-1, -1};
    IceConn m_connection = nullptr;
    SmsConn m_client = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Request> m_requests;
    Record m_record;
    std::thread m_thread;
};

SessionManager& manager()
{
    static SessionManager* made = new SessionManager; // serves until exit
    return *made;
}

QString binary(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

bool serverAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) +
                           "/harlune/automation.sock");
    return socket.waitForConnected(200);
}

namespace x11 = harlune::x11test;

// Runs a command to its end (bounded); its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              const QByteArray& input = {})
{
    const x11::ToolRun done =
        x11::runTool(program, arguments, kBoundMs, x11::Wait::Blocking, input);
    if (!done.succeeded())
        return std::nullopt;
    return done.output;
}

// The program's visible box captioned "Harlune" or "Harlune Scripting" (its windows are
// "Harlune - [...]", the script editor "Harlune Scripting in ... Mode"), if any but the one
// given.
std::optional<QString> questionBox(const QString& besides = {})
{
    const auto found = x11::visibleWindows("^Harlune( Scripting)?$", kBoundMs);
    if (!found)
        return std::nullopt;
    for (const QString& id : *found)
        if (id != besides)
            return id;
    return std::nullopt;
}

// Waits (bounded) for a visible window whose name matches the pattern; its id.
std::optional<QString> waitForWindow(const QString& pattern)
{
    return x11::waitForWindow(pattern, kBoundMs);
}

// Gives the window the keyboard (there is no window manager), then presses the keys: whether
// both were done. The focus is asked until it is there; the keys are pressed once.
bool focusAndPress(const QString& window, const QStringList& keys)
{
    const x11::ToolRun focused = x11::xdotoolUntilDone({"windowfocus", "--sync", window}, kBoundMs);
    if (!focused.succeeded()) {
        ADD_FAILURE() << "the focus on " << window.toStdString() << ": " << focused.describe();
        return false;
    }
    return x11::xdotoolAct(keys, kBoundMs);
}

std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class SessionEndX11Test : public ::testing::Test
{
protected:
    SessionEndX11Test()
    {
        writeInitialisedDriverSetup();
        const std::string spec = std::string(std::getenv("HARLUNE_TEST_DIR")) + "/Default.spec";
        std::ofstream(spec)
            << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
        store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", 4);
        manager().forget();
        work = QString::fromLocal8Bit(std::getenv("HARLUNE_TEST_DIR")) + "/run" +
               QString::number(++runs);
        QDir().mkpath(work);
    }
    ~SessionEndX11Test() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kBoundMs);
        }
    }

    // Starts the program in the session on the test's X server, and lets a client change the
    // cells of a new grid window "Numbers".
    void startWithChangedGrid()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_NO_FATAL_FAILURE(makeChangedGrid());
    }

    // Starts the program in the session on the test's X server and waits until it serves
    // automation clients.
    void startProgram()
    {
        ASSERT_EQ(manager().failure(), "");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("SESSION_MANAGER", QString::fromStdString(manager().address()));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binary("Harlune"), {"/none"});
        ASSERT_TRUE(program.waitForStarted(kBoundMs));
        ASSERT_TRUE(manager().waitFor([](const auto& r) { return r.registered; }))
            << "the program joins the session";
        for (int tries = 0; !serverAnswers(); ++tries) {
            ASSERT_LT(tries, kBoundMs / 200) << "the program's automation socket";
            ASSERT_FALSE(program.waitForFinished(200)) << "the program ended";
        }
    }

    // A client makes a new grid window "Numbers" and changes two of its cells.
    void makeChangedGrid()
    {
        QByteArray requests;
        const char* lines[] = {
            R"({"id":1,"request":"create","progId":"Harlune.GenWindows"})",
            R"({"id":2,"request":"invoke","handle":1,"member":"NewGridWindow","args":[2,2,1,"Numbers"]})",
            R"({"id":3,"request":"create","progId":"Harlune.GridData"})",
            R"({"id":4,"request":"invoke","handle":2,"member":"Text","args":[1,1,"7.25"],"call":"put"})",
            R"({"id":5,"request":"invoke","handle":2,"member":"Text","args":[2,2,"measured"],"call":"put"})",
        };
        for (const char* line : lines)
            requests += QByteArray(line) + "\n";
        const auto replies = run(binary("harlune-automation"), {"--session"}, requests);
        ASSERT_TRUE(replies.has_value());
        for (const QByteArray& reply : replies->trimmed().split('\n'))
            ASSERT_EQ(QJsonDocument::fromJson(reply).object().value("ok"), QJsonValue(true))
                << reply.data();
    }

    // A client writes text into a cell of the grid window "Numbers".
    void changeCell(int row, int column, const char* text)
    {
        const QByteArray requests =
            QByteArray(R"({"id":1,"request":"create","progId":"Harlune.GridData"})") + "\n" +
            QStringLiteral(
                R"({"id":2,"request":"invoke","handle":1,"member":"Text","args":[%1,%2,"%3"],"call":"put"})")
                .arg(row)
                .arg(column)
                .arg(QString::fromUtf8(text))
                .toUtf8() +
            "\n";
        const auto replies = run(binary("harlune-automation"), {"--session"}, requests);
        ASSERT_TRUE(replies.has_value());
        for (const QByteArray& reply : replies->trimmed().split('\n'))
            ASSERT_EQ(QJsonDocument::fromJson(reply).object().value("ok"), QJsonValue(true))
                << reply.data();
    }

    // The program's error log, as it stands.
    std::string errorLog() const
    {
        std::string log;
        for (const QString& name : QDir(work).entryList({"*.errorlog"}, QDir::Files))
            log += readFile(QDir(work).filePath(name));
        return log;
    }

    // Waits (bounded) for a question box to show (another than the one given, which may not
    // have gone yet), or for the client to end its save.
    static std::optional<QString> waitForQuestion(const QString& besides = {})
    {
        constexpr int kLookMs = 250;
        for (int waited = 0; waited < kBoundMs; waited += kLookMs) {
            if (std::optional<QString> box = questionBox(besides))
                return box;
            if (manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }, kLookMs))
                return std::nullopt;
        }
        return std::nullopt;
    }

    bool programEnds()
    {
        return program.state() == QProcess::NotRunning || program.waitForFinished(kBoundMs);
    }

    static inline int runs = 0;
    QString work;
    QProcess program;
};

} // namespace

TEST_F(SessionEndX11Test, TheLogOutAsksAboutTheChangedGridAndCancelKeepsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(startWithChangedGrid());

    // Cancel: the log-out is cancelled and the program goes on with its grid.
    manager().saveYourself(SmInteractStyleAny);
    std::optional<QString> box = waitForQuestion();
    ASSERT_TRUE(box.has_value()) << "the save phase asked nothing and ended";
    auto record = manager().record();
    EXPECT_EQ(record.interactRequests, 1);
    EXPECT_TRUE(record.saveDone.empty()) << "the program waits for the user's answer";
    ASSERT_TRUE(focusAndPress(*box, {"key", "Escape"}));
    ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    record = manager().record();
    EXPECT_EQ(record.interactDone, std::vector<bool>{true}) << "Cancel cancels the log-out";
    EXPECT_EQ(record.saveDone, std::vector<bool>{false});
    manager().shutdownCancelled();

    // No: the changes go, the session ends and the program with it, asking nothing more.
    manager().forget();
    manager().saveYourself(SmInteractStyleAny);
    box = waitForQuestion();
    ASSERT_TRUE(box.has_value()) << "the second save phase asked nothing";
    ASSERT_TRUE(focusAndPress(*box, {"key", "n"}));
    ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    record = manager().record();
    EXPECT_EQ(record.interactDone, std::vector<bool>{false});
    EXPECT_EQ(record.saveDone, std::vector<bool>{true});
    manager().die();
    EXPECT_TRUE(programEnds()) << "the session's end is held by a box";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

TEST_F(SessionEndX11Test, WithNobodyToAskTheGridIsKeptAndTheLogNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(startWithChangedGrid());
    manager().saveYourself(SmInteractStyleNone);
    ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    auto record = manager().record();
    EXPECT_EQ(record.interactRequests, 0);
    EXPECT_EQ(record.saveDone, std::vector<bool>{true});

    const QDir settings(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) +
                        "/Varnholt Software");
    const QStringList kept =
        settings.entryList({"Numbers (unsaved changes)*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 1) << "the grid's sheet is kept in the settings folder";
    const std::string cells = readFile(settings.filePath(kept.front()));
    EXPECT_NE(cells.find("7.25"), std::string::npos) << cells;
    EXPECT_NE(cells.find("measured"), std::string::npos) << cells;

    // The session ends: nobody is asked, and nothing new is written for the same cells, nor
    // named a second time.
    manager().die();
    EXPECT_TRUE(programEnds()) << "the session's end is held by a box";
    EXPECT_EQ(settings.entryList({"Numbers (unsaved changes*"}, QDir::Files).size(), 1);
    const std::string log = errorLog();
    EXPECT_EQ(occurrences(log, settings.filePath(kept.front()).toStdString()), 1) << log;
}

TEST_F(SessionEndX11Test, CellsChangedAfterTheSavePhaseAreKeptAgainAtTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(startWithChangedGrid());
    manager().saveYourself(SmInteractStyleNone);
    ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    ASSERT_NO_FATAL_FAILURE(changeCell(1, 2, "later"));

    manager().die();
    EXPECT_TRUE(programEnds()) << "the session's end is held by a box";
    const QDir settings(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) +
                        "/Varnholt Software");
    const QStringList kept =
        settings.entryList({"Numbers (unsaved changes*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 1) << "the end's cells over the save phase's copy";
    EXPECT_TRUE(kept.front().startsWith(QStringLiteral("Numbers (unsaved changes).")))
        << kept.front().toStdString();
    const std::string cells = readFile(settings.filePath(kept.front()));
    EXPECT_NE(cells.find("later"), std::string::npos) << cells;
    EXPECT_NE(cells.find("measured"), std::string::npos) << cells;
    const std::string log = errorLog();
    EXPECT_EQ(occurrences(log, settings.filePath(kept.front()).toStdString()), 1) << log;
}

namespace {

// A connection of the test's own to the program's automation socket: each request waits for
// its reply, and the script events it asked for are kept as they come between replies.
class Connection
{
public:
    bool open()
    {
        m_socket.connectToServer(QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) +
                                 "/harlune/automation.sock");
        return m_socket.waitForConnected(kBoundMs);
    }

    // The request's reply (bounded), or nothing.
    std::optional<QJsonObject> request(QJsonObject request)
    {
        request["id"] = ++m_id;
        m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        m_socket.flush();
        const QDeadlineTimer deadline(kBoundMs);
        while (std::optional<QJsonObject> line = nextLine(deadline)) {
            if (line->contains("event"))
                m_events.push_back(*line);
            else if (line->value("id").toInt() == m_id)
                return line;
        }
        return std::nullopt;
    }
    // An object of the class: its handle, or 0.
    int create(const char* progId)
    {
        const auto reply = request({{"request", "create"}, {"progId", progId}});
        return reply && reply->value("ok").toBool() ? reply->value("handle").toInt() : 0;
    }
    // Calls a member; its reply when it succeeded.
    std::optional<QJsonObject> invoke(int handle, const char* member, const QJsonArray& args,
                                      const char* call = nullptr)
    {
        QJsonObject line{{"request", "invoke"}, {"handle", handle}, {"member", member}};
        if (!args.isEmpty())
            line["args"] = args;
        if (call != nullptr)
            line["call"] = call;
        auto reply = request(line);
        if (!reply || !reply->value("ok").toBool())
            return std::nullopt;
        return reply;
    }
    bool advise()
    {
        const auto reply = request({{"request", "advise"}, {"source", "EventGenerator"}});
        return reply && reply->value("ok").toBool();
    }
    // Waits (bounded) for the event of that name with that first argument.
    bool waitForEvent(const QString& name, int argument)
    {
        const auto matches = [&](const QJsonObject& event) {
            return event.value("event").toString() == name &&
                   event.value("args").toArray().first().toInt() == argument;
        };
        if (std::any_of(m_events.begin(), m_events.end(), matches))
            return true;
        const QDeadlineTimer deadline(kBoundMs);
        while (std::optional<QJsonObject> line = nextLine(deadline))
            if (matches(*line))
                return true;
        return false;
    }

private:
    std::optional<QJsonObject> nextLine(const QDeadlineTimer& deadline)
    {
        while (!m_socket.canReadLine())
            if (deadline.hasExpired() || !m_socket.waitForReadyRead(deadline.remainingTime()))
                return std::nullopt;
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    QLocalSocket m_socket;
    int m_id = 0;
    std::vector<QJsonObject> m_events;
};

// What runs in the program when the session ends.
enum class Macro
{
    None,
    // A macro looping in DoEvents; once the file "ping" is in the program's folder it starts
    // script timer 7, whose tick tells the test that it still runs.
    Looping,
    // A macro waiting in a box captioned "Waiting Box".
    InBox,
};

struct Round
{
    std::string name;
    int saveType = SmSaveLocal;
    int interaction = SmInteractStyleNone;
    // The script editor is open with a line typed into it.
    bool editor = false;
    Macro macro = Macro::None;
    bool timeAcquisition = false;
    // The user answers the save phase's first question with Cancel, otherwise every question
    // with No.
    bool cancel = false;
};

std::string describe(const Round& r)
{
    std::string text = r.name + ": save " + (r.saveType == SmSaveLocal ? "Local" : "Both") +
                       ", interaction " + (r.interaction == SmInteractStyleAny ? "Any" : "None");
    if (r.editor)
        text += ", editor with a typed line";
    if (r.macro == Macro::Looping)
        text += ", macro looping in DoEvents";
    if (r.macro == Macro::InBox)
        text += ", macro waiting in a box";
    if (r.timeAcquisition)
        text += ", time acquisition running";
    if (r.interaction == SmInteractStyleAny && r.saveType == SmSaveBoth)
        text += r.cancel ? ", Cancel" : ", No";
    return text;
}

constexpr const char* kTypedLine = "Rem typed before the end";

class SessionDieX11Test : public SessionEndX11Test
{
protected:
    static QDir settingsFolder()
    {
        return QDir(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/Varnholt Software");
    }

    // The settings of the next start: the auto-run script of the round's macro, or none.
    void prepare(const Round& r)
    {
        QDir settings = settingsFolder();
        for (const QString& name : settings.entryList({"* (unsaved changes*"}, QDir::Files))
            settings.remove(name);
        const QString script = QDir(work).filePath("auto.bas");
        std::ofstream out(script.toStdString());
        if (r.macro == Macro::Looping)
            out << "Sub Main\n"
                   "Dim timers As Object\n"
                   "Dim pinged As Boolean\n"
                   "Set timers = CreateObject(\"Harlune.GenTimers\")\n"
                   "pinged = False\n"
                   "Do\n"
                   "DoEvents\n"
                   "If Not pinged Then\n"
                   "If Dir(\""
                << QDir(work).filePath("ping").toStdString()
                << "\") <> \"\" Then\n"
                   "pinged = True\n"
                   "timers.SetTimer 7, 1\n"
                   "End If\n"
                   "End If\n"
                   "Loop\n"
                   "End Sub\n";
        else
            out << "Sub Main\n"
                   "MsgBox \"Waiting for an answer\", 0, \"Waiting Box\"\n"
                   "End Sub\n";
        out.close();
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Scripting\\BasicIDE", "EventMode", 0);
        store.WriteInt("Scripting\\AutoRunScript", "Enabled", r.macro == Macro::None ? 0 : 1);
        store.WriteString("Scripting\\AutoRunScript", "Filename", script.toStdString().c_str());
        store.WriteInt("Scripting\\AutoRunScript", "Encrypted", 0);
    }

    // Show IDE from the main window's Script menu, then a line typed into the editor.
    void openEditorWithTypedLine()
    {
        const std::optional<QString> frame = waitForWindow("^Harlune - ");
        ASSERT_TRUE(frame.has_value()) << "the main window";
        ASSERT_TRUE(focusAndPress(*frame, {"key", "alt+c", "i"}));
        const std::optional<QString> editor = waitForWindow("^Harlune Scripting in ");
        ASSERT_TRUE(editor.has_value()) << "the script editor";
        ASSERT_TRUE(focusAndPress(*editor, {"type", "--delay", "5", kTypedLine}));
    }

    // Activates the time acquisition of the spectrum window and starts a run.
    void startTimeAcquisition(Connection& client)
    {
        const int time = client.create("Harlune.SpecTimeAcquisition");
        ASSERT_NE(time, 0);
        ASSERT_TRUE(client.invoke(time, "Activated", {true}, "put"));
        ASSERT_TRUE(client.invoke(time, "Running", {1}, "put"));
        const auto running = client.invoke(time, "Running", {}, "get");
        ASSERT_TRUE(running.has_value());
        ASSERT_EQ(running->value("result"), QJsonValue(true)) << "the run started";
    }

    // The save phase: questions answered as the round says; whether the program's save
    // succeeded.
    void savePhase(const Round& r, bool& saved)
    {
        manager().forget();
        manager().saveYourself(r.interaction, r.saveType);
        // A save of the program's state alone, or one that may ask nobody, asks nothing.
        if (r.interaction == SmInteractStyleAny && r.saveType == SmSaveBoth) {
            // The changed grid, then (after No) the changed script or the running macro.
            std::vector<const char*> keys{r.cancel ? "Escape" : "n"};
            if (!r.cancel && r.macro != Macro::None)
                keys.push_back("Return"); // "Macro still active." has OK alone
            else if (!r.cancel && r.editor)
                keys.push_back("n");
            QString last;
            for (const char* key : keys) {
                const std::optional<QString> box = waitForQuestion(last);
                ASSERT_TRUE(box.has_value()) << "a question of the save phase";
                ASSERT_TRUE(focusAndPress(*box, {"key", key}));
                last = *box;
            }
        }
        ASSERT_TRUE(manager().waitFor([](const auto& rec) { return !rec.saveDone.empty(); }));
        const auto record = manager().record();
        ASSERT_EQ(record.saveDone.size(), 1u);
        saved = record.saveDone.front();
    }

    // Die, and the program's end: no box shows on the way (bounded).
    void dieAndEnd()
    {
        manager().die();
        std::optional<QString> box;
        const QDeadlineTimer deadline(kBoundMs);
        while (!program.waitForFinished(100) && !deadline.hasExpired())
            if (!box)
                box = questionBox();
        EXPECT_FALSE(box.has_value()) << "a box showed after Die";
        ASSERT_EQ(program.state(), QProcess::NotRunning) << "the program lives on after Die";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    void runRound(const Round& r)
    {
        SCOPED_TRACE(describe(r));
        prepare(r);
        ASSERT_NO_FATAL_FAILURE(startProgram());
        if (r.macro == Macro::InBox) {
            ASSERT_TRUE(waitForWindow("^Waiting Box$")) << "the macro's box";
        }
        if (r.editor) {
            ASSERT_NO_FATAL_FAILURE(openEditorWithTypedLine());
        }
        ASSERT_NO_FATAL_FAILURE(makeChangedGrid());
        Connection client;
        ASSERT_TRUE(client.open());
        if (r.timeAcquisition) {
            ASSERT_NO_FATAL_FAILURE(startTimeAcquisition(client));
        }
        ASSERT_TRUE(client.advise());

        bool saved = false;
        ASSERT_NO_FATAL_FAILURE(savePhase(r, saved));
        const bool asked = r.interaction == SmInteractStyleAny && r.saveType == SmSaveBoth;
        EXPECT_EQ(saved, !asked || (!r.cancel && r.macro == Macro::None))
            << "Cancel, or a running macro, refuses the log-out; nothing else does";

        // A save stops nothing the session may still need: the macro still runs.
        if (r.macro == Macro::Looping) {
            std::ofstream(QDir(work).filePath("ping").toStdString()) << "ping\n";
            EXPECT_TRUE(client.waitForEvent("TimerTick", 7))
                << "the macro was stopped by the save phase";
        }

        ASSERT_NO_FATAL_FAILURE(dieAndEnd());

        // What the user declined is gone; everything else unsaved is kept, and named once.
        const bool declined = asked && !r.cancel;
        const QDir settings = settingsFolder();
        const QStringList grids =
            settings.entryList({"Numbers (unsaved changes*.csv"}, QDir::Files, QDir::Name);
        const QStringList scripts =
            settings.entryList({"Untitled (unsaved changes*.bas"}, QDir::Files, QDir::Name);
        const std::string log = errorLog();
        if (declined) {
            EXPECT_TRUE(grids.isEmpty()) << grids.join(", ").toStdString();
        } else {
            ASSERT_FALSE(grids.isEmpty())
                << "the grid's cells are kept\n"
                << settings.entryList(QDir::Files).join(", ").toStdString() << "\n"
                << log;
            const std::string cells = readFile(settings.filePath(grids.back()));
            EXPECT_NE(cells.find("measured"), std::string::npos) << cells;
            EXPECT_NE(cells.find("7.25"), std::string::npos) << cells;
        }
        if (declined || !r.editor) {
            EXPECT_TRUE(scripts.isEmpty()) << scripts.join(", ").toStdString();
        } else {
            ASSERT_FALSE(scripts.isEmpty()) << "the typed script is kept";
            const std::string text = readFile(settings.filePath(scripts.back()));
            EXPECT_NE(text.find(kTypedLine), std::string::npos) << text;
        }
        for (const QString& name : grids + scripts)
            EXPECT_EQ(occurrences(log, settings.filePath(name).toStdString()), 1)
                << name.toStdString() << "\n"
                << log;
    }
};

} // namespace

// Every busy state meets every kind of session end once.
TEST_F(SessionDieX11Test, DieEndsTheProgramWhateverIsOpenOrRunning)
{
    struct Kind
    {
        const char* name;
        int saveType;
        int interaction;
    };
    const Kind kinds[] = {
        {"local, nobody asked", SmSaveLocal, SmInteractStyleNone},
        {"local, may ask", SmSaveLocal, SmInteractStyleAny},
        {"both, nobody asked", SmSaveBoth, SmInteractStyleNone},
        {"both, answered No", SmSaveBoth, SmInteractStyleAny},
    };
    struct Busy
    {
        const char* name;
        bool editor;
        Macro macro;
        bool timeAcquisition;
    };
    const Busy busy[] = {
        {"editor", true, Macro::None, false},
        {"macro", false, Macro::Looping, false},
        {"time acquisition", false, Macro::None, true},
        {"box", false, Macro::InBox, false},
    };
    for (const Busy& b : busy) {
        for (const Kind& k : kinds) {
            Round r;
            r.name = std::string(b.name) + ", " + k.name;
            r.saveType = k.saveType;
            r.interaction = k.interaction;
            r.editor = b.editor;
            r.macro = b.macro;
            r.timeAcquisition = b.timeAcquisition;
            runRound(r);
            if (HasFatalFailure())
                return;
            // The next round starts a program of its own in a folder of its own.
            work = QString::fromLocal8Bit(std::getenv("HARLUNE_TEST_DIR")) + "/run" +
                   QString::number(++runs);
            QDir().mkpath(work);
        }
    }
}

// Rounds of what may be open or running at once, save kinds and answers, from a seed that is
// printed (HARLUNE_SESSION_SEED replays one).
TEST_F(SessionDieX11Test, DieEndsTheProgramInASeededWalk)
{
    std::uint32_t seed = std::random_device{}();
    if (const char* given = std::getenv("HARLUNE_SESSION_SEED"); given != nullptr && *given)
        seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    std::printf("SessionDieX11Test walk seed: %u (HARLUNE_SESSION_SEED=%u replays it)\n", seed,
                seed);
    std::fflush(stdout);
    std::mt19937 random(seed);
    const auto coin = [&random] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
    constexpr int kRounds = 6;
    for (int round = 1; round <= kRounds; ++round) {
        Round r;
        r.name = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
        r.saveType = coin() ? SmSaveBoth : SmSaveLocal;
        r.interaction = coin() ? SmInteractStyleAny : SmInteractStyleNone;
        r.macro = static_cast<Macro>(std::uniform_int_distribution<int>(0, 2)(random));
        // A modal box takes no typing into the editor; a macro's own script fills the editor.
        r.editor = r.macro == Macro::None && coin();
        r.timeAcquisition = coin();
        r.cancel = coin();
        runRound(r);
        if (HasFatalFailure())
            return;
        work = QString::fromLocal8Bit(std::getenv("HARLUNE_TEST_DIR")) + "/run" +
               QString::number(++runs);
        QDir().mkpath(work);
    }
}

namespace {

// When the file was last written, in nanoseconds (0: no file): the program replaces a file it
// writes whole, so a file written again shows a later time.
long long writtenAt(const QString& path)
{
    struct stat status = {};
    if (::stat(path.toLocal8Bit().constData(), &status) != 0)
        return 0;
    return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
}

// What changes the window after a save phase, and by which road.
enum class Change
{
    None,
    // A client stores a new reference.
    Client,
    // The user stores one: Ctrl+R in the spectrum window, then OK in the channels' question.
    User,
};

// How the session ends: a save phase where nobody may be asked, then Die, or Die alone.
enum class End
{
    DieAlone,
    SaveBothThenDie,
    SaveLocalThenDie,
};

struct GoingOnRow
{
    const char* name;
    // The desktop cancels the log-out after the save phase that wrote the experiment.
    bool cancelled;
    Change change;
    End end;
    // The experiment file is read-only, so that save phase's write fails and the user closes
    // without it (Yes).
    bool readOnlyExperiment;
    // The end writes the experiment's files again.
    bool writtenAtTheEnd;
};

// An experiment opened in the spectrum window, AlwaysSaveExperiment on: a save phase that lets
// the user be asked writes it (as File > Exit does). When the session goes on after it, what
// changes later is written at the later end; when the end follows, the save phase's writes
// stand for it: made once, and a write the user chose to close without is not tried again.
class SessionGoesOnX11Test : public SessionDieX11Test,
                             public ::testing::WithParamInterface<GoingOnRow>
{
protected:
    QString experimentFile() const { return QDir(work).filePath("e.experiment"); }
    QString referenceFile() const { return QDir(work).filePath("e.Master.Reference"); }

    // A dark and a reference stored and saved in e.experiment by a client, then opened by the
    // user with File > Open > Experiment..., which makes it the window's experiment.
    void openExperiment(Connection& client, bool userStoresWithQuestion)
    {
        const int store = client.create("Harlune.SpecStoreSpectra");
        const int files = client.create("Harlune.SpecSpectrumFiles");
        ASSERT_NE(store, 0);
        ASSERT_NE(files, 0);
        ASSERT_TRUE(client.invoke(store, "Dark", {}));
        ASSERT_TRUE(client.invoke(store, "Reference", {}));
        const QString experiment = experimentFile();
        ASSERT_TRUE(client.invoke(files, "SaveExperiment", {experiment}));
        ASSERT_NE(writtenAt(referenceFile()), 0) << "the experiment's reference";
        if (userStoresWithQuestion) {
            ASSERT_TRUE(client.invoke(store, "StoreForAll", {true}, "put"));
        }
        m_store = store;

        const std::optional<QString> frame = waitForWindow("^Harlune - ");
        ASSERT_TRUE(frame.has_value()) << "the main window";
        ASSERT_TRUE(focusAndPress(*frame, {"key", "alt+f", "o", "e"}));
        const std::optional<QString> dialog = waitForWindow("^Open Experiment File$");
        ASSERT_TRUE(dialog.has_value()) << "File > Open > Experiment...'s dialog";
        ASSERT_TRUE(focusAndPress(*dialog, {"type", "--delay", "5", experiment}));
        ASSERT_TRUE(focusAndPress(*dialog, {"key", "Return"}));
        ASSERT_NO_FATAL_FAILURE(waitUntilGone("^Open Experiment File$"));
        // Answered once the open (which follows the dialog in the same handling) is done.
        ASSERT_NE(client.create("Harlune.SpecSpectrumFiles"), 0);
    }

    // Waits (bounded) until no visible window's name matches the pattern.
    static void waitUntilGone(const QString& pattern)
    {
        const QDeadlineTimer deadline(kBoundMs);
        for (;;) {
            const auto shown = x11::visibleWindows(pattern, kBoundMs);
            ASSERT_TRUE(shown.has_value());
            if (shown->isEmpty())
                return;
            ASSERT_FALSE(deadline.hasExpired()) << pattern.toStdString() << " stays";
            x11::pauseBeforeRetry(x11::Wait::Blocking, deadline);
        }
    }

    // The user stores a reference: Ctrl+R, and OK in the channels' question. The question
    // gone, the store has been made (it follows the question's OK in the same handling).
    void userStoresReference()
    {
        const std::optional<QString> frame = waitForWindow("^Harlune - ");
        ASSERT_TRUE(frame.has_value()) << "the main window";
        ASSERT_TRUE(focusAndPress(*frame, {"key", "ctrl+r"}));
        const std::optional<QString> question = waitForWindow("^Select Spectrometer Channels$");
        ASSERT_TRUE(question.has_value()) << "Store Reference's question";
        ASSERT_TRUE(focusAndPress(*question, {"key", "Return"}));
        ASSERT_NO_FATAL_FAILURE(waitUntilGone("^Select Spectrometer Channels$"));
    }

    int m_store = 0;
};

} // namespace

TEST_P(SessionGoesOnX11Test, WhatChangesAfterASavePhaseIsWrittenAtTheEnd)
{
    const GoingOnRow& row = GetParam();
    prepare(Round{});
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteInt("Preferences", "AlwaysSaveExperiment", 1);
        store.WriteInt("Preferences", "StoreDarkReference", 0);
    }
    ASSERT_NO_FATAL_FAILURE(startProgram());
    Connection client;
    ASSERT_TRUE(client.open());
    ASSERT_NO_FATAL_FAILURE(openExperiment(client, row.change == Change::User));
    if (row.readOnlyExperiment) {
        ASSERT_TRUE(QFile::setPermissions(experimentFile(), QFile::ReadOwner | QFile::ReadGroup));
    }
    const long long opened = writtenAt(referenceFile());

    // The log-out, which lets the user be asked: the experiment is written (or, read-only,
    // the user closes without it).
    manager().forget();
    manager().saveYourself(SmInteractStyleAny, SmSaveBoth);
    if (row.readOnlyExperiment) {
        const std::optional<QString> box = waitForWindow("^Harlune Warning$");
        ASSERT_TRUE(box.has_value()) << "the failed write's question";
        ASSERT_TRUE(focusAndPress(*box, {"key", "y"}));
    }
    ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    ASSERT_EQ(manager().record().saveDone, std::vector<bool>{true});
    const long long saved = writtenAt(referenceFile());
    if (!row.readOnlyExperiment) {
        ASSERT_NE(saved, opened) << "the save phase wrote the experiment";
    }

    if (row.cancelled)
        manager().shutdownCancelled();
    if (row.change == Change::Client) {
        ASSERT_TRUE(client.invoke(m_store, "Reference", {}));
    }
    if (row.change == Change::User) {
        ASSERT_NO_FATAL_FAILURE(userStoresReference());
    }
    if (row.end != End::DieAlone) {
        manager().forget();
        manager().saveYourself(SmInteractStyleNone,
                               row.end == End::SaveBothThenDie ? SmSaveBoth : SmSaveLocal);
        ASSERT_TRUE(manager().waitFor([](const auto& r) { return !r.saveDone.empty(); }));
    }
    ASSERT_NO_FATAL_FAILURE(dieAndEnd());

    const std::string log = errorLog();
    const long long ended = writtenAt(referenceFile());
    if (row.writtenAtTheEnd)
        EXPECT_NE(ended, saved) << "the change after the save phase is lost\n" << log;
    else
        EXPECT_EQ(ended, saved) << "the end wrote the experiment a second time";
    // Nothing was kept aside: every write the end made went where it belongs, and the one the
    // user chose to close without was not tried again.
    EXPECT_TRUE(QDir(work).entryList({"* (unsaved changes*"}, QDir::Files).isEmpty())
        << QDir(work).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(log.find("e.experiment"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    CancelledLogOutsAndEnds, SessionGoesOnX11Test,
    ::testing::Values(
        GoingOnRow{"AClientsChangeThenASaveBothWithoutAskingThenDie", true, Change::Client,
                   End::SaveBothThenDie, false, true},
        GoingOnRow{"AClientsChangeThenASaveLocalWithoutAskingThenDie", true, Change::Client,
                   End::SaveLocalThenDie, false, true},
        GoingOnRow{"AClientsChangeThenDieAlone", true, Change::Client, End::DieAlone, false, true},
        GoingOnRow{"TheUsersChangeThenDieAlone", true, Change::User, End::DieAlone, false, true},
        GoingOnRow{"TheUsersChangeThenASaveLocalWithoutAskingThenDie", true, Change::User,
                   End::SaveLocalThenDie, false, true},
        // The end that follows its save phase: written once.
        GoingOnRow{"NoChangeThenDieWritesOnce", false, Change::None, End::DieAlone, false, false},
        GoingOnRow{"AFailedWriteTheUserClosedWithoutIsNotTriedAgain", false, Change::None,
                   End::DieAlone, true, false}),
    [](const ::testing::TestParamInfo<GoingOnRow>& info) { return std::string(info.param.name); });

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
