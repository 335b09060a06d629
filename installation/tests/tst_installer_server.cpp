// velmor-install against the Firebird server on loopback: a database is created through the
// server, an existing one is refused, a failed run drops what it created and a killed run
// leaves a database the next run replaces. Skipped when no server answers.
//
// The SYSDBA password comes from VELMOR_FB_PASSWORD or from /etc/firebird/3.0/SYSDBA.password
// (readable by root); scripts/start-firebird-server starts the server.

#include "installationfixture.h"
#include "securityrulestest.h"

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <velmfb/testing/servertest.h>
#include <velmfb/testing/testserver.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The installer makes its files in the installation fixture's folder; the server gets that one.
class ServerInstallTest : public fb::ServerTest
{
protected:
    void SetUp() override
    {
        fb::ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fb::TestServer::shareFolder(fixture.path({}));
    }

    InstallOptions serverOptions() const
    {
        InstallOptions o = fixture.options();
        file = o.database;
        o.database = u"localhost:"_s + o.database;
        o.password = password;
        return o;
    }

    InstallationFixture fixture;
    mutable QString file;
};

TEST_F(ServerInstallTest, CreatesRefusesAndReplaces)
{
    InstallOptions o = serverOptions();
    o.demo.students = 50;
    Installer(o).run();
    ASSERT_TRUE(QFileInfo::exists(file));
    {
        fb::Database db;
        db.setParams({o.database, u"SYSDBA"_s, password, {}});
        db.connect();
        fb::Transaction tr(db);
        // Applicants (status 6) come on top of the students asked for.
        EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from STUDENTS where STATUSID <> 6"_s)
                          .toInt(),
                  50);
        tr.commit();
        db.disconnect();
    }
    EXPECT_THROW(Installer(o).run(), LxError);
    o.replace = true;
    o.demo.students = 0;
    Installer(o).run();
    fb::Database db;
    db.setParams({o.database, u"SYSDBA"_s, password, {}});
    db.connect();
    fb::Transaction tr(db);
    EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from STUDENTS"_s).toInt(), 0);
}

TEST_F(ServerInstallTest, FailedRunDropsItsDatabase)
{
    InstallOptions o = serverOptions();
    const QString scripts = fixture.path(u"sql"_s);
    QDir().mkpath(scripts);
    QFile::copy(InstallationFixture::sourceFile(u"sql/010-domains.sql"_s),
                QDir(scripts).filePath(u"010-domains.sql"_s));
    QFile broken(QDir(scripts).filePath(u"020-broken.sql"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("CREATE TABLE T (ID INTEGR);\n");
    broken.close();
    o.scriptsDir = scripts;
    try {
        Installer(o).run();
        ADD_FAILURE() << "the broken script ran";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(u"020-broken.sql:1"_s)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(ServerInstallTest, KeepsNoPasswordOfTheServer)
{
    InstallOptions o = serverOptions();
    Installer(o).run();
    fb::Database db;
    db.setParams({o.database, u"SYSDBA"_s, password, {}});
    db.connect();
    fb::Transaction tr(db);
    EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from SEC_PASSWORDS"_s).toInt(), 0);
    EXPECT_EQ(fb::Query::scalar(tr,
                                u"select count(*) from SEC_USERSGROUPS where PASSWD is not null"_s)
                      .toInt(),
              0);
    // Complete: no mark of an unfinished run is left.
    EXPECT_TRUE(fb::Query::scalar(tr, u"select RDB$DESCRIPTION from RDB$DATABASE"_s).isNull());
}

// A server database cannot be built under another name and renamed: the program is killed
// while it fills the database, and the next run, without --replace, builds it again.
TEST_F(ServerInstallTest, ARunKilledPartWayIsRedoneByTheNextRun)
{
    InstallOptions o = serverOptions();
    QProcess child;
    child.setProgram(QStringLiteral(VELMOR_INSTALL_PROGRAM));
    child.setArguments({u"--password"_s,
                        password,
                        u"--demo-students"_s,
                        u"20000"_s,
                        u"--scripts"_s,
                        o.scriptsDir,
                        u"--options"_s,
                        o.optionsDir,
                        o.database});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    // The schema and the administrators are in; the demo students are on their way.
    while (!output.contains("demo students") && child.state() == QProcess::Running) {
        child.waitForReadyRead(10000);
        output += child.readAllStandardError();
    }
    ASSERT_TRUE(output.contains("demo students")) << output.toStdString();
    child.kill();
    child.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(file));

    QStringList reports;
    Installer installer(o);
    installer.setReport([&](const QString &message) { reports << message; });
    ASSERT_NO_THROW(installer.run()) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports.join(u'\n').contains(u"incomplete"_s)) << reports.join(u'\n').toStdString();
    fb::Database db;
    db.setParams({o.database, u"SYSDBA"_s, password, {}});
    db.connect();
    fb::Transaction tr(db);
    EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from STUDENTS"_s).toInt(), 0);
    EXPECT_EQ(fb::Query::scalar(tr, u"select count(*) from SEC_USERSGROUPS"_s).toInt(), 2);
    tr.commit();
    db.disconnect();
    // Now complete, it is refused as any existing database is.
    EXPECT_THROW(Installer(o).run(), LxError);
}

INSTANTIATE_TEST_SUITE_P(Server, SecurityRulesTest, ::testing::Values(SecurityRulesTest::Server));
