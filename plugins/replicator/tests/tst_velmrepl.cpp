/*
 * Runs the velmrepl tool on the fixture's second database: sql2xml writes a query to an XML file,
 * and xml2table reads the file into a table twice. The second load must fail as a whole and leave
 * the table as it was. Exit codes are checked too: 0 on success, 1 when a load fails, 2 when the
 * table and mode are missing, and 3 for a wrong password.
 */
#include "replfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>
#include <QProcess>

namespace {

struct ToolRun
{
    // -1 until a normal exit gives the tool's own code.
    int code = -1;
    QString out;
    QString err;
};

ToolRun velmrepl(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMOR_BIN_DIR "/velmrepl"), arguments);
    // The test waits up to 120 seconds for the tool.
    process.waitForFinished(120000);
    // A crashed tool reports -1 instead of an exit code; both outputs are read as UTF-8.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST_F(ReplFixture, VelmreplWritesAPacketAndTakesItInOnlyWhole)
{
    fb::Database &other = target();
    const QString database = other.params().databaseName;
    {
        fb::Transaction tr(other);
        // The target gets a SEC_USERSGROUPS row for SYSDBA before the tool works on it.
        fb::Query::run(tr,
                       QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                                      "values (1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"));
        tr.commit();
    }
    const QString file = m_work.filePath(QStringLiteral("reasons.xml"));
    // Ids are shifted by 500, so 1 and 2 become 501 and 502, and the rows are new to GUIDE_REASON.
    ToolRun run
            = velmrepl({QStringLiteral("-P"),
                        QStringLiteral("masterkey"),
                        database,
                        QStringLiteral("sql2xml"),
                        QStringLiteral("select REASONID + 500 as REASONID, REASONFULL, USE from "
                                       "GUIDE_REASON where REASONID < 3"),
                        file});
    ASSERT_EQ(run.code, 0) << qPrintable(run.err);
    ASSERT_TRUE(QFile::exists(file));
    // The count before the load, so the rows added can be measured.
    const int before = scalar(other, QStringLiteral("select count(*) from GUIDE_REASON")).toInt();

    run = velmrepl({database,
                    QStringLiteral("xml2table"),
                    file,
                    QStringLiteral("GUIDE_REASON"),
                    QStringLiteral("umOnlyInsert")});
    ASSERT_EQ(run.code, 0) << qPrintable(run.err);
    const int added
            = scalar(other, QStringLiteral("select count(*) from GUIDE_REASON")).toInt() - before;
    EXPECT_GT(added, 0);

    // Again: the rows are there, the first insert fails and nothing of the file stays.
    run = velmrepl({database,
                    QStringLiteral("xml2table"),
                    file,
                    QStringLiteral("GUIDE_REASON"),
                    QStringLiteral("umOnlyInsert")});
    // Exit code 1, the file named in the error, and the count still as after the first load: no
    // row of the file is kept.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("reasons.xml"))) << qPrintable(run.err);
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from GUIDE_REASON")).toInt(),
              before + added);

    // Without a table and a mode the tool exits with 2.
    EXPECT_EQ(velmrepl({database, QStringLiteral("xml2table"), file}).code, 2);
    // A wrong password exits with 3.
    EXPECT_EQ(velmrepl({QStringLiteral("-P"),
                        QStringLiteral("wrong"),
                        database,
                        QStringLiteral("sql2xml"),
                        QStringLiteral("select 1 from RDB$DATABASE"),
                        file})
                      .code,
              3);
}
