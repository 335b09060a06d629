// Users and their server accounts on the loopback server: the account follows the program user,
// a password left empty keeps the account's, and a server failure commits nothing.

#include "optionsfixture.h"

#include "programusers.h"
#include "userprops.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/testing/testserver.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ServerUsersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test is skipped, not failed, when no test server is available, and the reason is
        // reported.
        const QString reason = fb::TestServer::unavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        // The process id keeps this account name apart from those of other test runs on the same
        // server.
        m_name = u"VOPTUSER"_s + QString::number(QCoreApplication::applicationPid());
        // Makes SYSDBA a program user of this database before the login below.
        m_db.run(u"insert into SEC_USERSGROUPS (UGNAME, RTYPE) values ('SYSDBA', 'U')"_s);
        // The database is disconnected and shared, and its file is opened to other users, so the
        // server process can open it.
        m_db->disconnect();
        fb::TestServer::shareFolder(m_db.folder());
        QFile::setPermissions(m_db.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther);
        // A personal installation whose ServerName is the test server; the login must still leave
        // DM out of personal mode, which the ASSERT_FALSE below checks.
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        m_registry.Set(u"ServerName"_s, fb::TestServer::host());
        ASSERT_NO_FATAL_FAILURE(OptionsFixture::writeRights(m_options.path()));
        // Any error box shown during the test becomes a test failure.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        ASSERT_TRUE(m_application.Login(u"SYSDBA"_s, fb::TestServer::sysdbaPassword(), false));
        ASSERT_FALSE(DM->Personal());
    }
    void TearDown() override
    {
        // The account is removed through the server even when a test stopped part way; an
        // fb::Error here is ignored.
        if (!m_name.isEmpty() && DM && DM->DB()->isConnected()) {
            try {
                fb::SecurityService(
                        fb::TestServer::host(), u"SYSDBA"_s, fb::TestServer::sysdbaPassword())
                        .deleteUser(m_name);
            } catch (const fb::Error &) {
            }
        }
        m_application.Unprepare();
    }
    bool logsIn(const QString &password)
    {
        fb::Database db;
        // Connects through the server by host and path as the new account, so success shows that
        // the server accepts the password.
        db.setParams({fb::TestServer::host() + u":"_s + m_db.path(),
                      m_name,
                      password,
                      u"VELMOR_OPERATOR"_s});
        try {
            db.connect();
        } catch (const fb::Error &) {
            return false;
        }
        fb::Transaction tr(db);
        // A query after connecting checks that the account can also read data with the operator
        // role.
        fb::Query::scalar(tr, u"select count(*) from STUDENTS"_s);
        tr.commit();
        return true;
    }
    QVariant scalar(const QString &sql)
    {
        fb::Transaction tr(*DM->DB());
        const QVariant value = fb::Query::scalar(tr, sql);
        tr.commit();
        return value;
    }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    TVelmApplication m_application;
    QString m_name;
};

TEST_F(ServerUsersTest, TheAccountFollowsTheProgramUser)
{
    int ugid = 0;
    {
        TUserProps user;
        QStringList warnings;
        user.Warn = [&warnings](const QString &message) { warnings << message; };
        user.New();
        // Typed in lower case; logsIn connects as the upper-case m_name and still succeeds.
        user.Name = m_name.toLower();
        user.Password = u"one"_s;
        user.Repeat = u"one"_s;
        user.Save();
        ugid = user.Ugid();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u"\n"_s).toStdString();
    }
    EXPECT_TRUE(logsIn(u"one"_s));
    // The server checks passwords: the database keeps none.
    EXPECT_EQ(scalar(u"select count(*) from SEC_PASSWORDS"_s).toInt(), 0);
    {
        TUserProps user;
        user.Open(ugid);
        user.Fio = u"Без пароля"_s;
        // Saved with no password typed, so the account keeps "one".
        user.Save();
    }
    EXPECT_TRUE(logsIn(u"one"_s));
    {
        TUserProps user;
        user.Open(ugid);
        user.Password = u"two"_s;
        user.Repeat = u"two"_s;
        user.Save();
    }
    EXPECT_FALSE(logsIn(u"one"_s));
    EXPECT_TRUE(logsIn(u"two"_s));

    // A server that refuses the change: its message, and nothing of the dialog committed.
    DM->DB()->params().password = u"wrong"_s;
    {
        TUserProps user;
        user.Open(ugid);
        user.Fio = u"Не сохранится"_s;
        user.Password = u"three"_s;
        user.Repeat = u"three"_s;
        // The FIO change and the new password fail together: afterwards FIO still reads "Без
        // пароля" and "two" still logs in.
        EXPECT_THROW(user.Save(), LxError);
    }
    // The right password is restored before the checks, which read through DM's connection.
    DM->DB()->params().password = fb::TestServer::sysdbaPassword();
    EXPECT_EQ(scalar(u"select FIO from SEC_USERSGROUPS where UGID = %1"_s.arg(ugid)).toString(),
              u"Без пароля"_s);
    EXPECT_TRUE(logsIn(u"two"_s));

    // With deleteAccount set, the server account goes too, so "two" no longer logs in and the row
    // count is zero.
    TProgramUsers::DeleteUser(TUgItem{ugid, m_name}, true);
    EXPECT_FALSE(logsIn(u"two"_s));
    EXPECT_EQ(scalar(u"select count(*) from SEC_USERSGROUPS where UGID = %1"_s.arg(ugid)).toInt(),
              0);
}

} // namespace
