#include "platform/process/InstanceLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process that takes the lock of socketPath, as a running instance does, and then waits for its end.
class Holder
{
public:
    explicit Holder(const QString &socketPath)
    {
        // Made before the fork: the child runs nothing but system calls.
        const QByteArray path = QFile::encodeName(socketPath + ".lock");
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        m_process = fork();
        if (m_process == 0) {
            const int file = open(path.constData(), O_RDWR | O_CREAT, 0600);
            if (file >= 0 && flock(file, LOCK_EX) == 0)
                write(ready[1], "r", 1);
            pause();
            _exit(0);
        }
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~Holder()
    {
        kill(m_process, SIGKILL);
        waitpid(m_process, nullptr, 0);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    void signal(int number)
    {
        kill(m_process, number);
        if (number == SIGKILL)
            waitpid(m_process, nullptr, 0);
    }

private:
    pid_t m_process = -1;
};

}

// A start may run as the instance unless a live process holds the lock, stopped or not; a crash leaves no lock.
TEST(InstanceLockTest, OnlyALiveHolderKeepsAStartOut)
{
    struct Case
    {
        const char *what;
        int signal;  // sent to the holder; 0 sends none
        bool acquired;
    };
    const QList<Case> cases = {
        {"held by a running instance", 0, false},
        {"held by a stopped instance", SIGSTOP, false},
        {"left by a killed instance", SIGKILL, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtime;
        const QString socketPath = runtime.filePath("app-_0");
        Holder holder(socketPath);
        if (c.signal != 0)
            holder.signal(c.signal);
        InstanceLock lock(socketPath);
        EXPECT_EQ(lock.acquire(), c.acquired);
        EXPECT_EQ(lock.acquire(), c.acquired) << "asked again";
    }
}

TEST(InstanceLockTest, TheLockGoesWithItsHolder)
{
    QTemporaryDir runtime;
    const QString socketPath = runtime.filePath("app-_0");
    InstanceLock later(socketPath);
    {
        InstanceLock running(socketPath);
        ASSERT_TRUE(running.acquire());
        EXPECT_FALSE(later.acquire());
    }
    EXPECT_TRUE(later.acquire());
}
