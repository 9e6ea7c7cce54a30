#include "platform/process/InstanceSocket.h"
#include "platform/process/SingleInstance.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDataStream>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
const QString name = QStringLiteral("net.example.App");

// A user's session: its private runtime folder and its display.
class Session
{
public:
    explicit Session(const QString &runtime, const QByteArray &display = ":0")
        : m_runtime("XDG_RUNTIME_DIR", runtime.toUtf8()), m_display("DISPLAY", display), m_wayland("WAYLAND_DISPLAY", {})
    {
    }

private:
    ScopedEnvironment m_runtime;
    ScopedEnvironment m_display;
    ScopedEnvironment m_wayland;
};

using HandOver = InstanceSocket::HandOver;
using namespace std::chrono_literals;

// What a second start does, on a thread of its own, so that the running instance answers meanwhile.
HandOver forwardFromSecondStart(const QStringList &arguments)
{
    SingleInstance second(name);
    std::atomic<bool> done = false;
    HandOver result = HandOver::NoAnswer;
    std::thread start([&] {
        result = InstanceSocket::forward(second.socketPath(), arguments, 5s);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    start.join();
    return result;
}

sockaddr_un unixAddress(const QString &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), qMin<size_t>(encoded.size(), sizeof address.sun_path - 1));
    return address;
}

// Runs work as another user in a child process and returns its exit status; only raw system calls in there.
int asAnotherUser(const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class SingleInstanceTest : public testing::Test
{
protected:
    QTemporaryDir m_runtime;
};


TEST_F(SingleInstanceTest, ASecondStartInTheSameSessionHandsItsArgumentsOver)
{
    const Session session(m_runtime.path());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    EXPECT_TRUE(running.socketPath().startsWith(m_runtime.path() + "/"));
    // A start without arguments is handed over too.
    for (const QStringList &arguments : {QStringList{"/home/me/a.png", "/home/me/b.png"}, QStringList()}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        EXPECT_EQ(forwardFromSecondStart(arguments), HandOver::Taken);
        ASSERT_TRUE(received.size() == 1 || received.wait(5000));
        EXPECT_EQ(received.first().first().toStringList(), arguments);
    }
}

TEST_F(SingleInstanceTest, EachDisplayHasItsOwnInstance)
{
    struct Case
    {
        QByteArray display;
        bool sameSession;
    };
    const QList<Case> cases = {{":0", true}, {":0.0", true}, {":1", false}, {"otherhost:0", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display.constData());
        QString runningPath;
        {
            const Session first(m_runtime.path(), ":0");
            SingleInstance running(name);
            ASSERT_TRUE(running.listen());
            runningPath = running.socketPath();
            const Session second(m_runtime.path(), c.display);
            EXPECT_EQ(SingleInstance(name).socketPath() == runningPath, c.sameSession);
            EXPECT_EQ(forwardFromSecondStart({"/a.png"}) == HandOver::Taken, c.sameSession);
        }
    }
}

// The instance listens there, whatever an earlier one left.
TEST_F(SingleInstanceTest, ASocketLeftBehindNeverStopsTheInstance)
{
    const Session session(m_runtime.path());
    const QString path = SingleInstance(name).socketPath();
    struct Case
    {
        const char *what;
        std::function<int()> leaveBehind;  // the socket's descriptor, kept open while the start runs
        HandOver handOver;
    };
    const QList<Case> cases = {
        {"from a crashed instance",
         [&] {
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const sockaddr_un address = unixAddress(path);
             bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
             close(socket);
             return -1;
         },
         HandOver::NotListening},
        {"of an instance that hangs",
         [&] {
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const sockaddr_un address = unixAddress(path);
             bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
             listen(socket, 8);
             return socket;
         },
         HandOver::NoAnswer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int leftBehind = c.leaveBehind();
        ASSERT_TRUE(QFile::exists(path));
        SingleInstance start(name);
        EXPECT_EQ(InstanceSocket::forward(start.socketPath(), {"/a.png"}, 300ms), c.handOver);
        EXPECT_TRUE(start.listen());
        if (leftBehind >= 0)
            close(leftBehind);
    }
}

TEST_F(SingleInstanceTest, AnotherUserNeitherReceivesNorSendsArguments)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    const Session session(m_runtime.path());
    SingleInstance start(name);
    const QString path = start.socketPath();
    // A runtime folder that others can write to, as a shared temporary folder is.
    ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFileDevice::Permissions(0x7777)));
    // Made before the fork: the child runs nothing but system calls.
    const sockaddr_un address = unixAddress(path);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::function<int()> foreignServer = [&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(socket, 8) != 0)
            return 102;
        write(ready[1], "r", 1);
        const int connection = accept(socket, nullptr, nullptr);
        timeval timeout{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[256];
        return read(connection, buffer, sizeof buffer) > 0 ? 1 : 0;
    };
    std::atomic<int> serverResult = -1;
    std::thread server([&] { serverResult = asAnotherUser(foreignServer); });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(InstanceSocket::forward(start.socketPath(), {"/home/me/secret.png"}, 5s), HandOver::AnotherUser);
    server.join();
    EXPECT_EQ(serverResult, 0) << "the other user's server received the arguments";
    close(ready[0]);
    close(ready[1]);

    ASSERT_TRUE(start.listen());
    QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    QSignalSpy received(&start, &SingleInstance::argumentsReceived);
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << QStringList{"/tmp/planted.png"};
    std::atomic<int> clientResult = -1;
    std::thread client([&] {
        clientResult = asAnotherUser([&] {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                return 103;
            write(socket, message.constData(), static_cast<size_t>(message.size()));
            char answer = 0;
            return read(socket, &answer, 1) == 1 ? 1 : 0;
        });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return clientResult != -1; }, 10000));
    client.join();
    EXPECT_EQ(clientResult, 0) << "the instance answered another user";
    EXPECT_TRUE(received.isEmpty());
}

// A start that stops somewhere in the hand-over.
enum class Stop { MidRequest, BeforeTheAnswer, BeforeConfirming, AfterConfirming };

// Plays such a start against the socket at path on a thread of its own, while this thread's event loop serves it.
void startThatStops(const QString &path, const QStringList &arguments, Stop stop)
{
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    if (stop == Stop::MidRequest)
        message.chop(3);
    std::atomic<bool> done = false;
    std::thread start([&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = unixAddress(path);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && send(socket, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size()
            && stop != Stop::MidRequest && stop != Stop::BeforeTheAnswer) {
            char answer = 0;
            if (recv(socket, &answer, 1, 0) == 1 && stop == Stop::AfterConfirming)
                send(socket, &InstanceSocket::confirmed, 1, MSG_NOSIGNAL);
        }
        close(socket);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    start.join();
}

// Only a request that the start confirmed is carried out, once; a start that gave up or broke off leaves nothing,
// and the instance goes on serving the next.
TEST_F(SingleInstanceTest, OnlyAConfirmedRequestIsCarriedOut)
{
    const Session session(m_runtime.path());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    struct Case
    {
        Stop stop;
        bool carriedOut;
    };
    const QList<Case> cases = {{Stop::MidRequest, false},
                               {Stop::BeforeTheAnswer, false},
                               {Stop::BeforeConfirming, false},
                               {Stop::AfterConfirming, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.stop));
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        startThatStops(running.socketPath(), {"/home/me/stopped.png"}, c.stop);
        // A request that is carried out arrives; one that is not shows as the next one arriving alone.
        if (c.carriedOut) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
        }
        ASSERT_EQ(received.size(), c.carriedOut ? 1 : 0);
        EXPECT_EQ(forwardFromSecondStart({"/home/me/next.png"}), HandOver::Taken);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == (c.carriedOut ? 2 : 1); }, 5000));
        EXPECT_EQ(received.last().first().toStringList(), QStringList{"/home/me/next.png"});
        // One more request: anything still coming of the stopped one would have come with it.
        EXPECT_EQ(forwardFromSecondStart({"/home/me/last.png"}), HandOver::Taken);
        const qsizetype all = c.carriedOut ? 3 : 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= all; }, 5000));
        EXPECT_EQ(received.size(), all);
        EXPECT_EQ(received.last().first().toStringList(), QStringList{"/home/me/last.png"});
    }
}

// A request that opens a window, here one waiting for an answer as a modal question once did, runs after the socket's
// handler: the socket that goes meanwhile is not used again (AddressSanitizer reports it when it is).
TEST_F(SingleInstanceTest, ARequestRunsAfterTheSocketsHandler)
{
    const Session session(m_runtime.path());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QStringList handled;
    QObject::connect(&running, &SingleInstance::argumentsReceived, &running, [&](const QStringList &arguments) {
        QTest::qWait(300);
        handled << arguments;
    });
    const QStringList files = {"/home/me/1.png", "/home/me/2.png", "/home/me/3.png"};
    for (const QString &file : files)
        EXPECT_EQ(forwardFromSecondStart({file}), HandOver::Taken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 3; }, 5000));
    handled.sort();
    EXPECT_EQ(handled, files);
}

}  // namespace
