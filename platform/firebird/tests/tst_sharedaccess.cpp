// Several processes of the machine open one local database file at once (a second host, the
// setup program left open); a file held by an engine that does not share it is named with the
// program holding it.

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// This test program started with "--hold-database": it connects and holds the connection until
// its input is closed.
class Holder
{
public:
    explicit Holder(const QString &path, const QProcessEnvironment &environment = {})
    {
        if (!environment.isEmpty())
            m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {"--hold-database", path});
        m_process.waitForStarted();
        m_process.waitForReadyRead(30000);
        m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~Holder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    QString answer() const { return m_answer; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_answer;
};

TEST(SharedAccess, TwoProcessesWorkOnOneLocalDatabaseAtOnce)
{
    fb::TestDatabase db;
    db.run("create table T (ID integer not null primary key)");
    db.run("insert into T values (1)");
    Holder other(db.path());
    ASSERT_EQ(other.answer(), "attached");
    // Both connections are open; this one still reads and writes.
    fb::Transaction tr(db.database());
    fb::Query::run(tr, "insert into T values (2)");
    tr.commit();
    EXPECT_EQ(fb::Query::scalar(tr, "select count(*) from T").toInt(), 2);
    tr.commit();
    // And a further connection of this process too.
    fb::Database third;
    third.connect(db.params());
    EXPECT_TRUE(third.isConnected());
}

TEST(SharedAccess, AFileHeldByAnotherEngineNamesTheProgram)
{
    fb::TestDatabase db;
    db->disconnect();
    // An engine in its default mode opens the file for itself alone.
    const QString sharedRoot = qEnvironmentVariable("FIREBIRD");
    ASSERT_FALSE(sharedRoot.isEmpty()) << "the shared engine settings were not made";
    const QString installedRoot
            = QFileInfo(QFileInfo(sharedRoot + "/firebird.msg").symLinkTarget()).absolutePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FIREBIRD", installedRoot);
    Holder other(db.path(), environment);
    ASSERT_EQ(other.answer(), "attached");
    try {
        db->connect();
        FAIL() << "connected to a file another engine holds";
    } catch (const fb::Error &e) {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        EXPECT_EQ(e.message(),
                  "Файл базы данных \"" + db.path()
                          + "\" уже открыт другой программой.\nБазу данных использует: "
                          + program.left(15) + " (процесс " + QString::number(other.pid())
                          + ").\nЗакройте программу, которая работает с этой базой данных, и "
                            "повторите попытку.");
    }
}

// Users whose engines keep their lock tables apart must not share a file: a mark of another
// user's process (as its connection leaves it) refuses the file, and the refusal leaves
// nothing held.
TEST(SharedAccess, AFileOpenInAnotherUsersProcessIsRefused)
{
    fb::TestDatabase db;
    db->disconnect();
    const int fd = ::open(QFile::encodeName(db.path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock mark = {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = (off_t(1) << 62) + off_t(getuid()) + 1;
    mark.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &mark), 0);
    try {
        db->connect();
        FAIL() << "connected while another user's process has the file";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.message(),
                  "Файл базы данных \"" + db.path()
                          + "\" уже открыт программой другого пользователя компьютера.\nС "
                            "локальной базой данных одновременно может работать только один "
                            "пользователь.");
    }
    ::close(fd);
    db->connect();
    EXPECT_TRUE(db->isConnected());
    // The own user's marks of other processes do not count.
    Holder other(db.path());
    EXPECT_EQ(other.answer(), "attached");
}

} // namespace
