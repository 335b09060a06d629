// Login against the Firebird server on loopback: the server checks the password and reports
// its login error. Skipped when no server answers.
//
// The SYSDBA password comes from VELMOR_FB_PASSWORD or from /etc/firebird/3.0/SYSDBA.password.

#include "dmfixture.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QFile>

#include <velmfb/testing/servertest.h>

#include <gtest/gtest.h>

namespace {

class ServerLoginTest : public fb::ServerTest
{
protected:
    void SetUp() override
    {
        // The base SetUp may skip the test when no server answers or fail fatally; returning then
        // leaves accountMade false, so TearDown deletes no account.
        fb::ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        path = filePath("velmor.fdb");

        fb::ConnectParams params;
        // The connect name from databaseName is used for the admin connection, while the plain
        // path from filePath goes to the fixture, which is expected to connect as "localhost:"
        // followed by that path.
        params.databaseName = databaseName("velmor.fdb");
        params.userName = "SYSDBA";
        params.password = password;
        admin.setParams(params);
        admin.create();
        RunInstallationScripts(admin);
        fb::Transaction tr(admin);
        // Adds a row for the test account to SEC_USERSGROUPS with UGID 2 and RTYPE 'U'; the name
        // is bound through the ?N parameter and committed before the grant.
        fb::Query::run(tr,
                       "insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE) values (2, ?N, 'U')",
                       {{"N", user}});
        tr.commit();
        fb::Transaction grant(admin);
        // The name is quoted so the role is granted to it with its case exactly as built, in upper
        // case.
        fb::Query::run(grant, QString("grant VELMOR_OPERATOR to \"%1\"").arg(user));
        grant.commit();

        // The server account gets the password "pw1" that the test logs in with; accountMade is
        // set only after this succeeds, so TearDown deletes only an account made here.
        fb::SecurityService("localhost", "SYSDBA", password).addUser(user, "pw1");
        accountMade = true;
        // The fixture is made last and pointed through its registry values at the loopback server
        // and the database file.
        f = std::make_unique<DMFixture>();
        f->SetReg("ServerName", "localhost");
        f->SetReg("DBName", path);
    }
    void TearDown() override
    {
        // The fixture is released first, before the account is deleted and the database dropped.
        f.reset();
        if (accountMade)
            fb::SecurityService("localhost", "SYSDBA", password).deleteUser(user);
        if (admin.isConnected())
            admin.drop();
    }

    // The process id keeps the account name distinct between test processes running at once
    // against the same server.
    const QString user = QString("VDMTEST%1").arg(QCoreApplication::applicationPid());
    QString path;
    fb::Database admin;
    bool accountMade = false;
    std::unique_ptr<DMFixture> f;
};

} // namespace

TEST_F(ServerLoginTest, ServerChecksThePasswordAndTheJournalRowIsWritten)
{
    // The server rejects the wrong password; exactly one error message is collected and the module
    // is not in personal mode.
    EXPECT_FALSE(f->dm->Login(user, "wrong", false));
    EXPECT_EQ(f->errors, QStringList{"Имя пользователя или пароль введены не верно."});
    EXPECT_FALSE(f->dm->Personal());

    f->errors.clear();
    // The name is passed in lower case, so a successful login shows the user name is matched
    // without regard to case; on failure the collected errors are printed.
    ASSERT_TRUE(f->dm->Login(user.toLower(), "pw1", false)) << f->errors.join("\n").toStdString();
    EXPECT_FALSE(f->dm->Personal());
    EXPECT_EQ(f->dm->DB()->params().databaseName, "localhost:" + path);
    EXPECT_FALSE(f->dm->DB()->isEmbedded());
    EXPECT_TRUE(f->dm->RightsLoaded());
    // Journal returns the id of the JOURNAL_ACTIONS row it wrote; after Logout the test reads that
    // row through the admin connection.
    const qint64 id = f->dm->Journal("Новый студент", "Личная карточка", "+");
    f->dm->Logout();

    fb::Transaction tr(admin);
    EXPECT_EQ(fb::Query::scalar(
                      tr, QString("select USERNAME from JOURNAL_ACTIONS where ID = %1").arg(id))
                      .toString(),
              user);
    // The parent JOURNAL row must have ENDTIME set once the user has logged out.
    EXPECT_FALSE(fb::Query::scalar(tr,
                                   QString("select ENDTIME from JOURNAL where JOURNALID = "
                                           "(select PARENTID from JOURNAL_ACTIONS where ID = %1)")
                                           .arg(id))
                         .isNull());
    tr.commit();
}
