/*
 * Tests NamedMutex across processes and within one process. MutexHolder forks a child that takes
 * the lock and talks to the parent over two pipes. Through m_ready the child reports whether it
 * got the lock and acknowledges each command. Through m_release the parent sends 'u' (unlock and
 * stay), 'x' (exit still holding the lock) or 'q' (quit). Each test removes the lock file
 * afterwards.
 */
#include <lxlib/namedmutex.h>

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString uniqueName()
{
    // The process id keeps the names of concurrent test runs apart.
    return QStringLiteral("lxlib-test-%1").arg(::getpid());
}

// A child process takes the mutex, reports through the pipe and then waits for a byte (or
// dies when asked to, without unlocking).
class MutexHolder
{
public:
    explicit MutexHolder(const QString &name)
    {
        // On pipe failure no child is started and m_pid stays -1, so locked() reads from an
        // invalid descriptor and returns false.
        if (::pipe(m_ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            NamedMutex mutex(name);
            // Reports '1' if the lock was taken, otherwise '0'.
            const char locked = mutex.tryLock() ? '1' : '0';
            (void)::write(m_ready[1], &locked, 1);
            char command = 0;
            (void)::read(m_release[0], &command, 1);
            if (command == 'u')
                mutex.unlock();
            (void)::write(m_ready[1], &command, 1);
            // After 'u' the child waits for finish()'s 'q'; after 'x' it exits straight away,
            // still holding the lock.
            if (command == 'u')
                (void)::read(m_release[0], &command, 1);
            ::_exit(0);
        }
    }
    ~MutexHolder()
    {
        // Reaps the child if finish() was never called.
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool locked()
    {
        char reply = 0;
        return ::read(m_ready[0], &reply, 1) == 1 && reply == '1';
    }
    // 'u' unlocks and keeps the process; 'x' lets it exit holding the lock.
    void send(char command)
    {
        (void)::write(m_release[1], &command, 1);
        char reply = 0;
        (void)::read(m_ready[0], &reply, 1);
    }
    void finish()
    {
        const char command = 'q';
        (void)::write(m_release[1], &command, 1);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST(NamedMutexTest, HeldByAnotherProcess)
{
    const QString name = uniqueName();
    {
        MutexHolder holder(name);
        ASSERT_TRUE(holder.locked());
        NamedMutex mutex(name);
        EXPECT_FALSE(mutex.tryLock());
        // isLocked reports this object's hold, which it does not have.
        EXPECT_FALSE(mutex.isLocked());

        holder.send('u');
        EXPECT_TRUE(mutex.tryLock());
        mutex.unlock();
        holder.finish();
    }
    {
        // The system releases the lock of a process that dies holding it.
        MutexHolder holder(name);
        ASSERT_TRUE(holder.locked());
        NamedMutex mutex(name);
        EXPECT_FALSE(mutex.tryLock());
        holder.send('x');
        holder.finish();
        EXPECT_TRUE(mutex.tryLock());
    }
    // The lock file stays on disk after unlocking, so it is removed here.
    QFile::remove(NamedMutex(name).fileName());
}

TEST(NamedMutexTest, ReleasedWhenDestroyed)
{
    // The name contains '/' and '\'; the last check proves that neither leaks into the file name.
    const QString name = uniqueName() + QStringLiteral("/with\\separators");
    NamedMutex second(name);
    {
        NamedMutex first(name);
        EXPECT_TRUE(first.tryLock());
        // A second tryLock on an object that already holds the lock succeeds again.
        EXPECT_TRUE(first.tryLock());
        // A different object in the same process is refused, so the lock belongs to the object and
        // not the process.
        EXPECT_FALSE(second.tryLock());
    }
    EXPECT_TRUE(second.tryLock());
    EXPECT_FALSE(second.fileName()
                         .mid(second.fileName().lastIndexOf(QLatin1Char('/')) + 1)
                         .contains(QLatin1Char('\\')));
    second.unlock();
    QFile::remove(second.fileName());
}

} // namespace
