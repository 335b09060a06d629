/*
 * Test support for the replication jobs: a console that records what a job writes, and a fixture
 * that prepares the register's data and builds a job's host environment. The fixture also opens a
 * second database of the same schema on first use and writes scripts and zip packages into a
 * temporary work folder. Each query helper runs in a transaction of its own, committed before the
 * result is returned.
 */
#include "replfixture.h"

#include "replicatorplugin.h"

#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>

QStringList RecordingConsole::InColor(int color) const
{
    // Texts keep the order they were written in; an unused colour gives an empty list.
    QStringList texts;
    for (const Message &m : messages)
        if (m.color == color)
            texts << m.text;
    return texts;
}

void ReplFixture::SetUp()
{
    RegisterFixture::SetUp();
    // Every student gets the same owner, the lowest department and a two-line note joined by CR
    // LF, so a transfer must carry that line break.
    sql(QStringLiteral(
            "update STUDENTS set OWNER = 'IVANOV', DEPARTMENTID = (select min(DEPARTMENTID) "
            "from GUIDE_DEPARTMENT), NOTE = 'Строка 1' || ascii_char(13) || ascii_char(10) || "
            "'строка 2'"));
    // Every student gets a first-course row; only those below STUDENTID 104 also get a second one.
    sql(QStringLiteral("insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) select STUDENTID, "
                       "date '2020-09-01', 1 from STUDENTS"));
    sql(QStringLiteral("insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) select STUDENTID, "
                       "date '2021-09-01', 2 from STUDENTS where STUDENTID < 104"));
    // ASSERT_NO_FATAL_FAILURE ends SetUp when installing rights or starting fails.
    ASSERT_NO_FATAL_FAILURE(installRights());
    ASSERT_NO_FATAL_FAILURE(start());
}

void ReplFixture::TearDown()
{
    // The connection goes before the database it points to, and both go before the base fixture's
    // teardown.
    m_targetConnection.reset();
    m_target.reset();
    RegisterFixture::TearDown();
}

TReplEnvironment ReplFixture::environment(fb::Database *database)
{
    TReplEnvironment env = TReplicatorPlugin::HostEnvironment(nullptr, nullptr);
    env.tempRoot = m_work.path();
    env.optionsDir = QStringLiteral(VELMOR_SOURCE_DIR "/installation/options");
    if (database)
        env.hostDatabase = database;
    // Each question is recorded and answered with answer, which a test sets to false to decline.
    env.confirm = [this](const QString &question) {
        questions << question;
        return answer;
    };
    return env;
}

const TReplJob &ReplFixture::job(const char *action)
{
    return *TReplJob::Find(QLatin1String(action));
}

fb::Database &ReplFixture::target()
{
    // Only the first call creates and connects the target; later calls return the same connection.
    if (!m_targetConnection) {
        m_target = std::make_unique<SchemaDatabase>();
        m_targetConnection = std::make_unique<fb::Database>();
        m_targetConnection->connect(m_target->params());
    }
    return *m_targetConnection;
}

QVariant ReplFixture::scalar(fb::Database &database, const QString &sql)
{
    fb::Transaction tr(database);
    const QVariant value = fb::Query::scalar(tr, sql);
    tr.commit();
    return value;
}

QList<QVariantList> ReplFixture::rows(fb::Database &database, const QString &sql)
{
    fb::Transaction tr(database);
    fb::Query q(tr, sql);
    q.execute();
    QList<QVariantList> result;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.value(i);
        result << row;
    }
    tr.commit();
    return result;
}

TReplJob ReplFixture::scriptJob(const QString &name, bool import, const QString &text)
{
    QFile file(m_work.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    TReplJob job;
    job.import = import;
    job.script = file.fileName();
    job.right = QStringLiteral("actReplicatorImport");
    return job;
}

QString ReplFixture::zip(const QString &name, const QList<std::pair<QString, QByteArray>> &entries)
{
    const QString path = m_work.filePath(name);
    QuaZip archive(path);
    EXPECT_TRUE(archive.open(QuaZip::mdCreate));
    // Entry names are written as given, so a test can build packages whose names leave their
    // folder.
    for (const auto &[entry, content] : entries) {
        QuaZipFile out(&archive);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)));
        out.write(content);
        out.close();
    }
    archive.close();
    return path;
}
