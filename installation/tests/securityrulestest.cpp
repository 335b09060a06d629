// The database refuses what the program would refuse: an operator cannot read the stored
// passwords, cannot give himself rights or groups, cannot touch another user's row or the
// organisation parameters, and still stores his own settings; an administrator through his
// group may do all of it.

#include "securityrulestest.h"

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/scriptrunner.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <velmfb/testing/testserver.h>

using namespace Qt::StringLiterals;

namespace {

// isc_no_priv and isc_except.
constexpr qint64 NoPrivilege = 335544352;
constexpr qint64 UserException = 335544517;

const QString RightsEdit = u"RightsEdit"_s;

} // namespace

const QString SecurityRulesTest::SecretBase64 = u"c2VjcmV0"_s;

// Account names end in this process's id, so parallel runs on one server never share them; on the
// server the install uses the server's own SYSDBA password and a localhost: path, and is skipped
// when the server gives a reason it cannot be used.
void SecurityRulesTest::SetUp()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Server accounts are shared by every database of the server: names of this process only.
    plainUser = u"VSECUSER"_s + pid;
    adminUser = u"VSECADMIN"_s + pid;
    InstallOptions o = fixture.options();
    database = o.database;
    // Every later connection goes through `database`, so this rewrite also routes the users'
    // logins and the SYSDBA connection through the server.
    if (onServer()) {
        const QString reason = fb::TestServer::unavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        sysdbaPassword = fb::TestServer::sysdbaPassword();
        fb::TestServer::shareFolder(fixture.path({}));
        database = u"localhost:"_s + o.database;
        o.database = database;
        o.password = sysdbaPassword;
    }
    // The installer runs with the possibly rewritten options, so the server case creates the
    // database through the server and with its SYSDBA password.
    Installer(o).run();

    // This SYSDBA connection stays open for the whole test: tests read results through it and
    // change rights with it, and TearDown drops the server database with it.
    sysdba = std::make_unique<fb::Database>();
    sysdba->setParams({database, u"SYSDBA"_s, sysdbaPassword, {}});
    sysdba->connect();
    fb::Transaction tr(*sysdba);
    // Both users get RightsEdit=2, which the rights cases below treat as "not set". The plain
    // operator, with no group, is therefore refused RightsEdit, while the administrator takes the
    // group's grant.
    for (const QString &name : {plainUser, adminUser}) {
        const QVariant ugid = fb::Query::scalar(
                tr, u"select GEN_ID(GEN_SEC_USERSGROUPS_ID, 1) from RDB$DATABASE"_s);
        // What the options window writes for a new user.
        fb::Query::run(tr,
                       u"insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, FIO, PASSWD, RIGHTS) "
                       "values (?UGID, ?UGNAME, 'U', ?UGNAME, ?PASSWD, ?RIGHTS)"_s,
                       {{u"UGID"_s, ugid},
                        {u"UGNAME"_s, name},
                        {u"PASSWD"_s, SecretBase64},
                        {u"RIGHTS"_s, u"StudentsDelete=2\r\nRightsEdit=2"_s}});
        // VELMOR_OPERATOR is the role connectAs names by default; VELMOR_REPLICATOR is the import
        // role that the trigger test logs in with.
        fb::Query::run(tr, u"grant VELMOR_OPERATOR to \"%1\""_s.arg(name));
        fb::Query::run(tr, u"grant VELMOR_REPLICATOR to \"%1\""_s.arg(name));
    }
    // The select joins the two names. If either name were absent, no row would go in and nothing
    // would fail, and the administrator would hold no rights at all.
    fb::Query::run(tr,
                   u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
                   "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
                   "where U.UGNAME = ?USERNAME and G.UGNAME = ?GROUPNAME"_s,
                   {{u"USERNAME"_s, adminUser}, {u"GROUPNAME"_s, Installer::AdministratorsGroup}});
    // The rows are committed before the server accounts are made, so a failure in the account
    // steps leaves the installed rows in place for TearDown's drop.
    tr.commit();
    if (onServer()) {
        fb::SecurityService service(u"localhost"_s, u"SYSDBA"_s, sysdbaPassword);
        for (const QString &name : {plainUser, adminUser}) {
            try {
                // An error here only means no such account exists, so it is swallowed; addUser
                // then starts from a fresh account with the shared password.
                service.deleteUser(name); // left by a crashed run of this process id
            } catch (const fb::Error &) {
            }
            service.addUser(name, u"secret"_s);
        }
        // Set only after both accounts exist. A skipped or failed SetUp leaves it false, so
        // TearDown deletes accounts only when this run made them.
        m_accountsMade = true;
    }
}

void SecurityRulesTest::TearDown()
{
    // A failed delete is reported as a test failure rather than thrown, so the other account is
    // still tried and the drop below still runs.
    if (m_accountsMade) {
        fb::SecurityService service(u"localhost"_s, u"SYSDBA"_s, sysdbaPassword);
        for (const QString &name : {plainUser, adminUser}) {
            try {
                service.deleteUser(name);
            } catch (const fb::Error &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
    // Only the server database is dropped here; a local file lives in the fixture's temporary
    // folder.
    if (sysdba && sysdba->isConnected() && onServer())
        sysdba->drop();
}

// Every login uses the password "secret", which is the one given to the server accounts and, in
// Base64, to the PASSWD column.
std::unique_ptr<fb::Database> SecurityRulesTest::connectAs(const QString &user, const QString &role)
{
    auto db = std::make_unique<fb::Database>();
    db->setParams({database, user, u"secret"_s, role});
    db->connect();
    return db;
}

// The transaction is committed only if the statement returns; an fb::Error from Query::run
// propagates to the caller before the commit.
void SecurityRulesTest::run(fb::Database &db, const QString &sql, const QVariantHash &params)
{
    fb::Transaction tr(db);
    fb::Query::run(tr, sql, params);
    tr.commit();
}

// Each read runs in a fresh transaction, so it sees whatever earlier run() calls have committed,
// including those made on other connections.
QVariant SecurityRulesTest::scalar(fb::Database &db, const QString &sql)
{
    fb::Transaction tr(db);
    const QVariant value = fb::Query::scalar(tr, sql);
    tr.commit();
    return value;
}

TEST_P(SecurityRulesTest, NoOperatorReadsAStoredPassword)
{
    const auto db = connectAs(plainUser);
    EXPECT_TRUE(
            scalar(*db, u"select PASSWD from SEC_USERSGROUPS where UGNAME = 'SYSDBA'"_s).isNull());
    // Both the table and its view must yield NULL: a stored password must be unreadable by every
    // path an operator has.
    EXPECT_TRUE(scalar(*db, u"select PASSWD from VW_SEC_USERSGROUPS"_s).isNull());
    EXPECT_EQ(
            scalar(*db, u"select count(*) from SEC_USERSGROUPS where PASSWD is not null"_s).toInt(),
            0);
    // The table of passwords is meant to be unreadable altogether. Only a missing privilege counts
    // here, not a trigger's exception or an empty result.
    try {
        scalar(*db, u"select count(*) from SEC_PASSWORDS"_s);
        ADD_FAILURE() << "an operator read SEC_PASSWORDS";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.hasGdsCode(NoPrivilege)) << e.message().toStdString();
    }
    // The login check answers only about the caller's own password.
    const QString masterkey = u"bWFzdGVya2V5"_s;
    // %1 appears twice, so arg() fills both parameters with the same value; each check passes a
    // single candidate password in both places.
    const QString check = u"select MATCHED from SP_CHECK_PASSWORD('%1', '%1')"_s;
    EXPECT_EQ(scalar(*db, check.arg(masterkey)).toInt(), 0);
    EXPECT_EQ(scalar(*db, check.arg(u"eA=="_s)).toInt(), 0);
    // A server checks the password itself: nothing is kept there, not even SYSDBA's.
    EXPECT_EQ(scalar(*db, check.arg(SecretBase64)).toInt(), onServer() ? 0 : 1);
    // Locally, three rows are expected: the two users added in SetUp and SYSDBA, which the comment
    // above says a server does not keep.
    EXPECT_EQ(scalar(*sysdba, u"select count(*) from SEC_PASSWORDS"_s).toInt(), onServer() ? 0 : 3);
}

TEST_P(SecurityRulesTest, AnOperatorCannotPromoteHimselfNorTouchOthers)
{
    struct Case
    {
        const char *what;
        QString sql;
        // A guard trigger refuses most statements with its exception. Only statements that the
        // role has no privilege for at all carry NoPrivilege, as "adds a parameter" does.
        qint64 error = UserException; // the role lacks the privilege altogether: NoPrivilege
    };
    const Case cases[] = {
            {"joins the administrators",
             u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
             "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
             "where U.UGNAME = CURRENT_USER and G.RTYPE = 'G'"_s},
            {"grants himself a right",
             u"update SEC_USERSGROUPS set RIGHTS = 'RightsEdit=1' where UGNAME = CURRENT_USER"_s},
            {"makes a group of his own",
             u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, RIGHTS) values ('X', 'G', "
             "'RightsEdit=1')"_s},
            {"rewrites the administrators' rights",
             u"update SEC_USERSGROUPS set RIGHTS = 'RightsEdit=1' where RTYPE = 'G'"_s},
            {"changes his own password",
             u"update SEC_USERSGROUPS set PASSWD = 'eA==' where UGNAME = CURRENT_USER"_s},
            {"renames himself", u"update VW_SEC_USERSGROUPS set FIO = 'Администратор'"_s},
            {"writes another user's settings",
             u"update SEC_USERSGROUPS set SETTINGS = '<Props/>' where UGNAME = 'SYSDBA'"_s},
            {"writes another user's options",
             u"update SEC_USERSGROUPS set OPTIONS = 'x' where UGNAME <> CURRENT_USER"_s},
            {"deletes SYSDBA", u"delete from SEC_USERSGROUPS where UGNAME = 'SYSDBA'"_s},
            {"leaves a group for another user", u"delete from SEC_USERSTOGROUPS"_s},
            {"sees other users' students",
             u"insert into SEC_USERSACCESS (USERID, UGID) select U.UGID, A.UGID "
             "from SEC_USERSGROUPS U, SEC_USERSGROUPS A "
             "where U.UGNAME = CURRENT_USER and A.UGNAME = 'SYSDBA'"_s},
            {"changes a parameter",
             u"update PARAMETERS set PARAMETERVALUE = 'Другой' where PARAMETERNAME = 'OrgName'"_s},
            {"adds a parameter",
             u"insert into PARAMETERS (PARAMETERNAME, PARAMETERVALUE) values ('X', 'Y')"_s,
             NoPrivilege},
    };
    const auto db = connectAs(plainUser);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fb::Transaction tr(*db);
        try {
            fb::Query::run(tr, c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.hasGdsCode(c.error)) << e.message().toStdString();
            // Only a trigger's exception carries the guard's message, so the text is checked just
            // for those cases.
            if (c.error == UserException) {
                EXPECT_TRUE(e.message().contains(u"Недостаточно прав для изменения"_s))
                        << e.message().toStdString();
            }
        }
        // Each attempt is rolled back, so a statement that were wrongly accepted cannot change
        // what the next case or the final checks see.
        tr.rollback();
    }
    // A new login still finds no more rights than before.
    EXPECT_EQ(scalar(*db, u"select count(*) from VW_SEC_CURUSERANDGROUPS"_s).toInt(), 1);
    EXPECT_EQ(scalar(*db, u"select GRANTED from SP_HAS_RIGHT('RightsEdit')"_s).toInt(), 0);
}

TEST_P(SecurityRulesTest, AnOperatorStoresHisOwnSettings)
{
    const auto db = connectAs(plainUser);
    // The view yields a single UGID for this caller, which scalar takes; the data module's updates
    // below are keyed by it.
    const QVariant ugid = scalar(*db, u"select UGID from VW_SEC_USERSGROUPS"_s);
    // As the data module writes them: only the changed column, keyed by UGID.
    const std::pair<QString, QByteArray> columns[] = {
            {u"SETTINGS"_s, QByteArray("<Props><A/></Props>")},
            {u"COLORSETTINGS"_s, QByteArray("<Grids/>")},
            {u"OPTIONS"_s, QByteArray("\x01\x02\x03", 3)},
    };
    // OPTIONS gets raw non-text bytes so the comparison shows a binary value survives the view
    // untouched. Each value is read back through SYSDBA, which sees the real row.
    for (const auto &[column, value] : columns) {
        SCOPED_TRACE(column.toStdString());
        EXPECT_NO_THROW(
                run(*db,
                    u"UPDATE VW_SEC_USERSGROUPS SET %1 = ?V WHERE UGID = ?UGID"_s.arg(column),
                    {{u"V"_s, value}, {u"UGID"_s, ugid}}));
        // The column is read by SYSDBA from the table itself, so the check covers what was stored
        // and not what the caller's view shows.
        EXPECT_EQ(scalar(*sysdba,
                         u"select %1 from SEC_USERSGROUPS where UGNAME = '%2'"_s.arg(column,
                                                                                     plainUser))
                          .toByteArray(),
                  value);
    }
    // The same through the table, all three at once.
    EXPECT_NO_THROW(run(*db,
                        u"update SEC_USERSGROUPS set SETTINGS = 'a', COLORSETTINGS = 'b', "
                        "OPTIONS = 'c' where UGNAME = CURRENT_USER"_s));
    // Journal rows of the login still go in.
    EXPECT_NO_THROW(
            run(*db, u"insert into JOURNAL(JOURNALID) values (GEN_ID(GEN_JOURNAL_ID, 1))"_s));
}

TEST_P(SecurityRulesTest, AnAdministratorThroughHisGroupChangesRights)
{
    const auto db = connectAs(adminUser);
    // The administrator's own RightsEdit=2 leaves the decision to the group, whose grant gives 1.
    EXPECT_EQ(scalar(*db, u"select GRANTED from SP_HAS_RIGHT('RightsEdit')"_s).toInt(), 1);
    const QString plain = u"'%1'"_s.arg(plainUser);
    // The order matters: the group 'Деканат' must exist before a membership names it. Its
    // memberships are deleted and then re-added, so the final delete of the group has a membership
    // to take with it.
    const QString statements[] = {
            u"update SEC_USERSGROUPS set RIGHTS = 'StudentsDelete=1', PASSWD = 'bmV3', "
            "FIO = 'Иванов' where UGNAME = "_s
                    + plain,
            u"update SEC_USERSGROUPS set SETTINGS = '<Props/>' where UGNAME = "_s + plain,
            u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
            "values ('Деканат', 'G', 'Новая', 'StudentsDelete=1')"_s,
            u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
            "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
            "where U.UGNAME = "_s
                    + plain + u" and G.UGNAME = 'Деканат'"_s,
            u"insert into SEC_USERSACCESS (USERID, UGID) select U.UGID, A.UGID "
            "from SEC_USERSGROUPS U, SEC_USERSGROUPS A "
            "where U.UGNAME = "_s
                    + plain + u" and A.UGNAME = 'SYSDBA'"_s,
            u"update PARAMETERS set PARAMETERVALUE = '02' where PARAMETERNAME = 'DBCode'"_s,
            u"delete from SEC_USERSTOGROUPS where GROUPID = "
            "(select UGID from SEC_USERSGROUPS where UGNAME = 'Деканат')"_s,
            u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
            "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
            "where U.UGNAME = "_s
                    + plain + u" and G.UGNAME = 'Деканат'"_s,
            // Its memberships go with the group.
            u"delete from SEC_USERSGROUPS where UGNAME = 'Деканат'"_s,
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_NO_THROW(run(*db, sql));
    }
    // RIGHTS is cast to varchar so that the comparison gets text.
    EXPECT_EQ(scalar(*sysdba,
                     u"select cast(RIGHTS as varchar(100)) from SEC_USERSGROUPS where UGNAME = "_s
                             + plain)
                      .toString(),
              u"StudentsDelete=1"_s);
    EXPECT_EQ(scalar(*sysdba,
                     u"select PARAMETERVALUE from PARAMETERS where PARAMETERNAME = "
                     "'DBCode'"_s)
                      .toString(),
              u"02"_s);
    // The password he set counts only where the program compares it: on a local file.
    const auto plainDb = connectAs(plainUser);
    EXPECT_EQ(scalar(*plainDb, u"select MATCHED from SP_CHECK_PASSWORD('bmV3', 'bmV3')"_s).toInt(),
              onServer() ? 0 : 1);

    // His own denial outweighs the group's grant, as in the program.
    run(*sysdba,
        u"update SEC_USERSGROUPS set RIGHTS = 'RightsEdit=0' where UGNAME = '%1'"_s.arg(adminUser));
    EXPECT_THROW(run(*db, u"update SEC_USERSGROUPS set FIO = 'X' where UGNAME = "_s + plain),
                 fb::Error);
}

// Every user also holds the role of the data exchange's import, which may switch a table's
// triggers off: nothing more, and never those that guard users, rights, parameters and the
// journal.
TEST_P(SecurityRulesTest, TheImportRoleSwitchesTriggersButNotTheGuards)
{
    // `allowed` says whether the guard lets the statement through. A refusal may come either from
    // the guard's message or from a missing privilege.
    struct Case
    {
        const char *what;
        QString sql;
        bool allowed;
    };
    // The first two cases must stay in this order: "and on again" re-enables STUDENTS_BI, which
    // the count of inactive triggers below requires.
    const Case cases[] = {
            {"the import switches a trigger off", u"ALTER TRIGGER STUDENTS_BI INACTIVE"_s, true},
            {"and on again", u"ALTER TRIGGER STUDENTS_BI ACTIVE"_s, true},
            {"a guard switched off", u"ALTER TRIGGER SEC_USERSGROUPS_CHECK INACTIVE"_s, false},
            {"a guard dropped", u"DROP TRIGGER PARAMETERS_CHECK"_s, false},
            {"the journal's trigger", u"ALTER TRIGGER JOURNAL_BI INACTIVE"_s, false},
            {"a trigger rewritten", u"ALTER TRIGGER STUDENTS_BI ACTIVE AS BEGIN END"_s, false},
            {"a trigger of his own",
             u"CREATE TRIGGER T_MINE FOR JOURNAL BEFORE INSERT AS BEGIN END"_s,
             false},
            {"a table altered", u"ALTER TABLE SEC_USERSGROUPS ADD X INTEGER"_s, false},
            {"the guard itself", u"DROP TRIGGER SEC_DDL_GUARD"_s, false},
    };
    const auto db = connectAs(plainUser, u"VELMOR_REPLICATOR"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fb::Transaction tr(*db);
        try {
            fb::Query::run(tr, c.sql);
            // The commit is inside the try, so a refusal raised at commit time is also caught and
            // checked.
            tr.commit();
            EXPECT_TRUE(c.allowed) << "accepted";
        } catch (const fb::Error &e) {
            EXPECT_FALSE(c.allowed) << e.message().toStdString();
            // Refused by the guard, or for want of a privilege at all.
            EXPECT_TRUE(e.message().contains(u"Недостаточно прав для изменения структуры"_s)
                        || e.hasGdsCode(NoPrivilege))
                    << e.message().toStdString();
            tr.rollback();
        }
    }
    // After every case, no user trigger (system flag 0 or NULL) may remain inactive. Together with
    // the next check, this shows the refused statements left no trace.
    EXPECT_EQ(scalar(*sysdba,
                     u"select count(*) from RDB$TRIGGERS where RDB$TRIGGER_INACTIVE = 1 "
                     "and coalesce(RDB$SYSTEM_FLAG, 0) = 0"_s)
                      .toInt(),
              0);
    EXPECT_EQ(scalar(*sysdba,
                     u"select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in "
                     "('PARAMETERS_CHECK', 'SEC_DDL_GUARD')"_s)
                      .toInt(),
              2);
}

// How the rights texts of a user and his groups decide, line by line as the program reads them.
TEST_P(SecurityRulesTest, RightsTextsDecideAsInTheProgram)
{
    struct Case
    {
        const char *what;
        QVariant group;
        QVariant own;
        int granted;
    };
    const QString crlf = u"\r\n"_s;
    // Example: "own 'not set' keeps the group's". The group has RightsEdit=1 and the user has
    // RightsEdit=2, so his line defers and the group's 1 gives GRANTED 1. With RightsEdit=0
    // instead, his denial wins and GRANTED is 0.
    const Case cases[] = {
            {"the group grants", u"StudentsDelete=1\r\nRightsEdit=1"_s, QVariant(), 1},
            {"the group does not", u"RightsEdit=0"_s, QVariant(), 0},
            {"no line at all", u"StudentsDelete=1"_s, u"StudentsDelete=1"_s, 0},
            {"own denial wins", u"RightsEdit=1"_s, u"RightsEdit=0"_s, 0},
            {"own grant without a group", QVariant(), u"RightsEdit=1"_s, 1},
            {"own 'not set' keeps the group's", u"RightsEdit=1"_s, u"RightsEdit=2"_s, 1},
            {"own last line wins", QVariant(), u"RightsEdit=1\r\nRightsEdit=0"_s, 0},
            {"LF and CR end lines too",
             QVariant(),
             u"StudentsDelete=0\nRightsEdit=1\rDossierView=0"_s,
             1},
            {"blanks around the value", QVariant(), u"RightsEdit= 01 "_s, 1},
            {"another ID that starts alike", u"RightsEditor=1\r\nXRightsEdit=1"_s, QVariant(), 0},
            {"a blank after the ID is another ID", u"RightsEdit =1"_s, QVariant(), 0},
            {"a value that is no number", u"RightsEdit=yes"_s, u"RightsEdit=1x"_s, 0},
            {"signs", u"RightsEdit=+1"_s, u"RightsEdit=-0"_s, 0},
            {"a group's -1 grants nothing", u"RightsEdit=-1"_s, QVariant(), 0},
    };
    // One login serves all cases. Each scalar opens a new transaction, so it sees the rights that
    // SYSDBA committed just before.
    const auto db = connectAs(adminUser);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both rights texts are written in every case; a null QVariant stores NULL, so no text
        // from an earlier case leaks into the next one.
        run(*sysdba,
            u"update SEC_USERSGROUPS set RIGHTS = ?R where UGNAME = ?G"_s,
            {{u"R"_s, c.group}, {u"G"_s, Installer::AdministratorsGroup}});
        run(*sysdba,
            u"update SEC_USERSGROUPS set RIGHTS = ?R where UGNAME = ?U"_s,
            {{u"R"_s, c.own}, {u"U"_s, adminUser}});
        EXPECT_EQ(scalar(*db, u"select GRANTED from SP_HAS_RIGHT('RightsEdit')"_s).toInt(),
                  c.granted);
    }
}

// A database made before the passwords moved: the upgrade script takes them out of the
// readable column; run through a server, it keeps none.
TEST_P(SecurityRulesTest, UpgradeTakesThePasswordsOutOfTheRow)
{
    const QString file = fixture.path(u"old.fdb"_s);
    fb::Database old;
    // The old database is created beside the installed one, through the server when the test runs
    // there, and is dropped at the end.
    old.setParams({onServer() ? u"localhost:"_s + file : file, u"SYSDBA"_s, sysdbaPassword, {}});
    old.create();
    const QDir scripts(InstallationFixture::sourceFile(u"sql"_s));
    QString upgrade;
    {
        fb::Transaction tr(old);
        fb::ScriptRunner runner(tr);
        // The scripts run in name order up to the first file starting with "100-". That file is
        // kept as the upgrade and not run, which leaves a database that still has the readable
        // PASSWD column.
        for (const QString &name : scripts.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
            if (name.startsWith(u"100-"_s)) {
                upgrade = scripts.filePath(name);
                break;
            }
            runner.runFile(scripts.filePath(name));
        }
        // The commit is done only if the transaction is still active after the scripts have run.
        if (tr.isActive())
            tr.commit();
    }
    // If no "100-" script exists, the rest of the test would check nothing, so the test stops
    // here.
    ASSERT_FALSE(upgrade.isEmpty());
    // A password is placed in the readable column, as in a database from before the upgrade, for
    // the upgrade to take out.
    run(old,
        u"insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
        "values (1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"_s);
    {
        fb::Transaction tr(old);
        fb::ScriptRunner runner(tr);
        runner.runFile(upgrade);
        if (tr.isActive())
            tr.commit();
    }
    EXPECT_TRUE(scalar(old, u"select PASSWD from SEC_USERSGROUPS"_s).isNull());
    // Locally, the upgrade moves the one password into SEC_PASSWORDS and the login check matches
    // it; through a server, it keeps none and the check gives 0.
    EXPECT_EQ(scalar(old, u"select count(*) from SEC_PASSWORDS"_s).toInt(), onServer() ? 0 : 1);
    EXPECT_EQ(
            scalar(old, u"select MATCHED from SP_CHECK_PASSWORD('bWFzdGVya2V5', 'bWFzdGVya2V5')"_s)
                    .toInt(),
            onServer() ? 0 : 1);
    old.drop();
}
