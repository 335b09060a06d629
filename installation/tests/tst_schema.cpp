// The schema against the statements the client runs: a user who is not SYSDBA, connected
// with the role VELMOR_OPERATOR as every login is, must be able to run each of them, and the
// triggers must fill what the client leaves to the database.

#include "installationfixture.h"
#include "securityrulestest.h"

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A client statement with its parameters.
struct ClientStatement
{
    // Label shown by SCOPED_TRACE when a statement fails.
    const char *what;
    // Text as the client sends it, with ?NAME or :NAME parameters.
    QString sql;
    // Values by parameter name; empty for statements without parameters.
    QVariantHash params;
};

} // namespace

// Installs a database, adds the users IVANOV and PETROV with the operator role and one student
// owned by PETROV, then reconnects as IVANOV with that role; each test works through db as that
// operator.
class OperatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallOptions o = fixture.options();
        // Kept before the install so tests can later connect to the same file as another user.
        file = o.database;
        auto admin = fixture.install(o);
        // What the options module does for a new user: his row and the grant of the role.
        fb::Transaction tr(*admin);
        for (const char *name : {"IVANOV", "PETROV"}) {
            // Each user's key is drawn from the generator first, as the options module does.
            const QVariant ugid = fb::Query::scalar(
                    tr, u"select GEN_ID(GEN_SEC_USERSGROUPS_ID, 1) from RDB$DATABASE"_s);
            // Both users share the same PASSWD literal and get FIO equal to their name.
            fb::Query::run(tr,
                           u"insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, FIO, PASSWD) "
                           "values (?UGID, ?UGNAME, 'U', ?UGNAME, 'c2VjcmV0')"_s,
                           {{u"UGID"_s, ugid}, {u"UGNAME"_s, QString::fromLatin1(name)}});
            // The role is granted per user so the connect below can take it.
            fb::Query::run(tr, u"grant VELMOR_OPERATOR to \"%1\""_s.arg(QString::fromLatin1(name)));
        }
        // Student 900 belongs to PETROV, so tests can check that IVANOV does not see it and can
        // edit names on a known row.
        fb::Query::run(tr,
                       u"insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME, OWNER) "
                       "values (900, 'Петрова', 'Анна', 'PETROV')"_s);
        tr.commit();
        // The SYSDBA connection is closed before the operator connects; tests open SYSDBA again
        // through file when they need it.
        admin->disconnect();
        db = fixture.connect(file, u"ivanov"_s, u"velmor_operator"_s);
    }

    // Runs one statement in its own transaction and commits it, so each call sees what earlier
    // committed transactions wrote.
    QVariant scalar(const QString &sql, const QVariantHash &params = {})
    {
        fb::Transaction tr(*db);
        const QVariant value = fb::Query::scalar(tr, sql, params);
        tr.commit();
        return value;
    }

    InstallationFixture fixture;
    QString file;
    // The operator's connection, opened last in SetUp.
    std::unique_ptr<fb::Database> db;
};

TEST_F(OperatorTest, LoginRightsJournalAndUpdatesRunAsOperator)
{
    fb::Transaction tr(*db);
    // Every statement below must run under the operator role, not as SYSDBA.
    ASSERT_EQ(
            fb::Query::scalar(tr, u"select CURRENT_ROLE from RDB$DATABASE"_s).toString().trimmed(),
            u"VELMOR_OPERATOR"_s);
    // Two values from the same generator: the first keys the login row, the second keys its
    // action, which names the first as its parent.
    const qint64 journalId
            = fb::Query::scalar(tr, u"select GEN_ID(GEN_JOURNAL_ID,1) from RDB$DATABASE"_s)
                      .toLongLong();
    const qint64 actionId
            = fb::Query::scalar(tr, u"select GEN_ID(GEN_JOURNAL_ID, 1) from RDB$DATABASE"_s)
                      .toLongLong();
    const ClientStatement statements[] = {
            {"user record, personal mode",
             u"SELECT SEC.UGID, SEC.UGNAME, SEC.SETTINGS, SEC.COLORSETTINGS, SEC.OPTIONS FROM "
             "VW_SEC_USERSGROUPS SEC where (select MATCHED from "
             "SP_CHECK_PASSWORD('c2VjcmV0', 'c2VjcmV0')) = 1"_s,
             {}},
            {"rights", u"SELECT RTYPE, RIGHTS FROM VW_SEC_CURUSERANDGROUPS ORDER BY RTYPE"_s, {}},
            {"parameters", u"SELECT PARAMETERNAME, PARAMETERVALUE FROM PARAMETERS"_s, {}},
            {"journal login",
             u"insert into JOURNAL(JOURNALID) values (?JOURNALID)"_s,
             {{u"JOURNALID"_s, journalId}}},
            {"journal action",
             u"insert into JOURNAL_ACTIONS(ID, PARENTID, ACTIONTIME, MODULENAME, ACTIONTYPE, "
             "ACTIONINFO) values (:ID, :PARENTID, :ACTIONTIME, :MODULENAME, :ACTIONTYPE, "
             ":ACTIONINFO)"_s,
             {{u"ID"_s, actionId},
              {u"PARENTID"_s, journalId},
              {u"ACTIONTIME"_s, QDateTime::currentDateTime()},
              {u"MODULENAME"_s, u"Список"_s},
              {u"ACTIONTYPE"_s, u"-"_s},
              {u"ACTIONINFO"_s, u"Удаление студентов"_s}}},
            {"journal logout",
             u"update JOURNAL set ENDTIME = ?ENDTIME where JOURNALID = ?JOURNALID"_s,
             {{u"ENDTIME"_s, QDateTime::currentDateTime()}, {u"JOURNALID"_s, journalId}}},
            {"settings stored at logout",
             u"UPDATE VW_SEC_USERSGROUPS SET SETTINGS = ?SETTINGS WHERE UGID = ?UGID"_s,
             {{u"SETTINGS"_s, QByteArray("<Props/>")},
              {u"UGID"_s, fb::Query::scalar(tr, u"select UGID from VW_SEC_USERSGROUPS"_s)}}},
            {"newest client build",
             u"select first 1 UPD_BUILD, UPD_VERSION from CLIENT_UPDATES order by UPD_BUILD desc"_s,
             {}},
            {"newer updater",
             u"select first 1 UPD_FILE, UPD_VERSION, UPD_ISUPDATER from CLIENT_UPDATES where "
             "UPD_BUILD > ?CurBuild order by UPD_BUILD"_s,
             {{u"CurBuild"_s, 1}}},
            {"new key", u"select ID from SP_GEN_UID"_s, {}},
            {"schema scripts at the start", u"select NAME from SCHEMA_SCRIPTS"_s, {}},
    };
    // EXPECT_NO_THROW lets each statement run and be reported on its own, all in one transaction
    // that is committed afterwards.
    for (const ClientStatement &s : statements) {
        SCOPED_TRACE(s.what);
        EXPECT_NO_THROW(fb::Query::run(tr, s.sql, s.params));
    }
    tr.commit();

    // The view shows only the connected user's own row.
    EXPECT_EQ(scalar(u"SELECT UGNAME FROM VW_SEC_USERSGROUPS"_s).toString().trimmed(), u"IVANOV"_s);
    // The login writes only the key; the database fills who and when.
    EXPECT_EQ(
            scalar(u"select USERNAME from JOURNAL where JOURNALID = ?ID"_s, {{u"ID"_s, journalId}})
                    .toString()
                    .trimmed(),
            u"IVANOV"_s);
    // STARTTIME was not sent, so a non-NULL value shows the database filled it.
    EXPECT_FALSE(
            scalar(u"select STARTTIME from JOURNAL where JOURNALID = ?ID"_s, {{u"ID"_s, journalId}})
                    .isNull());
    // The installed PARAMETERS table holds seven rows, and the operator may read them all.
    EXPECT_EQ(scalar(u"select count(*) from PARAMETERS"_s).toInt(), 7);
    // Another user's row cannot be reached through the view.
    EXPECT_EQ(scalar(u"select count(*) from VW_SEC_USERSGROUPS where UGNAME = 'PETROV'"_s).toInt(),
              0);
}

// The register's own statements as IVANOV: a card insert, the list, the refresh, then selection,
// archive and delete.
TEST_F(OperatorTest, RegisterStatementsSeeOnlyAccessibleStudents)
{
    fb::Transaction card(*db);
    // The card inserts every column, leaving NULL what the user did not fill.
    const qint64 id = fb::Query::scalar(card, u"select ID from SP_GEN_UID"_s).toLongLong();
    // FIO, OWNER and ARCHIVE are sent as NULL; the list below finds the row only if the database
    // turns OWNER into a VW_USERACCESS match for IVANOV and ARCHIVE into 0.
    fb::Query::run(card,
                   u"insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME, MIDDLENAME, FIO, OWNER, "
                   "ARCHIVE, PHOTO) values (?STUDENTID, ?LASTNAME, ?FIRSTNAME, ?MIDDLENAME, "
                   "?FIO, ?OWNER, ?ARCHIVE, ?PHOTO)"_s,
                   {{u"STUDENTID"_s, id},
                    {u"LASTNAME"_s, u"Иванова"_s},
                    {u"FIRSTNAME"_s, u"Мария"_s},
                    {u"MIDDLENAME"_s, u"Петровна"_s},
                    {u"FIO"_s, QVariant()},
                    {u"OWNER"_s, QVariant()},
                    {u"ARCHIVE"_s, QVariant()},
                    {u"PHOTO"_s, QVariant()}});
    card.commit();

    const QString sql = u"select S.STUDENTID, S.FIO, S.GROUPNUM from STUDENTS S"_s;
    const QString access = u"inner join VW_USERACCESS VWUA on (VWUA.UGNAME = S.OWNER) "_s;
    // The list keeps the client's CR LF and its always-true (1=1) condition.
    const QString list = sql + u"\r\n"_s + access + u" WHERE (S.ARCHIVE = 0) and (1=1)"_s;
    const QString refresh = sql + u"\r\nwhere S.STUDENTID = ?STUDENTID"_s;

    fb::Transaction tr(*db);
    fb::Query q(tr, list);
    q.execute();
    QList<qint64> seen;
    while (q.next())
        seen << q.value(0).toLongLong();
    // His own new student, not PETROV's.
    EXPECT_EQ(seen, QList<qint64>{id});
    // The refresh by key finds the row without the access join.
    EXPECT_EQ(fb::Query::scalar(tr, refresh, {{u"STUDENTID"_s, id}}).toLongLong(), id);
    // The full name is built from the parts with single spaces: last, first, middle.
    EXPECT_EQ(fb::Query::scalar(tr,
                                u"select FIO from STUDENTS where STUDENTID = ?STUDENTID"_s,
                                {{u"STUDENTID"_s, id}})
                      .toString(),
              u"Иванова Мария Петровна"_s);

    // The selection, archive and deletion of the register, in its own transaction.
    EXPECT_NO_THROW(fb::Query::run(
            tr, u"insert into SELECTEDIDS(SELID) values(?STUDENTID)"_s, {{u"STUDENTID"_s, id}}));
    // SELECTEDIDS stores the inserting transaction as TRANID, so the selection is found by
    // CURRENT_TRANSACTION.
    EXPECT_EQ(fb::Query::scalar(tr,
                                u"select count(*) from SELECTEDIDS where TRANID = "
                                "CURRENT_TRANSACTION and SELID = ?ID"_s,
                                {{u"ID"_s, id}})
                      .toInt(),
              1);
    // run returns the count of rows changed, one here.
    EXPECT_EQ(fb::Query::run(tr,
                             u"update STUDENTS set ARCHIVE = ?ARCH where STUDENTID = ?StudentID"_s,
                             {{u"ARCH"_s, 1}, {u"StudentID"_s, id}}),
              1);
    // A history row for the student, so the delete below must cope with a referencing row.
    EXPECT_EQ(fb::Query::run(tr,
                             u"insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values "
                             "(?ID, DATE '1900-01-01', 1)"_s,
                             {{u"ID"_s, id}}),
              1);
    // The delete still changes exactly one row, although HS_COURSE holds a row for this student.
    EXPECT_EQ(fb::Query::run(tr,
                             u"delete from STUDENTS where STUDENTID = ?OLD_STUDENTID"_s,
                             {{u"OLD_STUDENTID"_s, id}}),
              1);
    tr.commit();
    // The selection lives only as long as its transaction; the history went with the student.
    EXPECT_EQ(scalar(u"select count(*) from SELECTEDIDS"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from HS_COURSE where STUDENTID = ?ID"_s, {{u"ID"_s, id}})
                      .toInt(),
              0);
}

// Trigger rules that keep FIO and its three parts in step and keep OWNER set.
TEST_F(OperatorTest, StudentNamesStayInStep)
{
    struct Case
    {
        const char *what;
        QString statement; // run on student 900 "Петрова Анна"
        QString fio, lastName, firstName, middleName;
    };
    // The cases run in order on the same row in one transaction, so each starts from what the
    // previous one left: the third expects the names set by the second.
    const Case cases[] = {
            {"surname edited alone renews the full name",
             u"update STUDENTS set LASTNAME = 'Сидорова' where STUDENTID = 900"_s,
             u"Сидорова Анна"_s,
             u"Сидорова"_s,
             u"Анна"_s,
             QString()},
            {"full name edited alone renews the parts",
             u"update STUDENTS set FIO = 'Кузнецова Анна Ивановна' where STUDENTID = 900"_s,
             u"Кузнецова Анна Ивановна"_s,
             u"Кузнецова"_s,
             u"Анна"_s,
             u"Ивановна"_s},
            {"a NULL full name from a card keeps the old one",
             u"update STUDENTS set FIO = NULL where STUDENTID = 900"_s,
             u"Кузнецова Анна Ивановна"_s,
             u"Кузнецова"_s,
             u"Анна"_s,
             u"Ивановна"_s},
            {"a multi-edit of another column changes no name",
             u"update STUDENTS set COURSE = 2, OWNER = NULL where STUDENTID in (900)"_s,
             u"Кузнецова Анна Ивановна"_s,
             u"Кузнецова"_s,
             u"Анна"_s,
             u"Ивановна"_s},
    };
    // The cases edit PETROV's student as SYSDBA.
    const auto admin = fixture.connect(file, u"SYSDBA"_s);
    fb::Transaction tr(*admin);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The statement's effect is read back in the same transaction, before any commit.
        fb::Query::run(tr, c.statement);
        fb::Query q(tr,
                    u"select FIO, LASTNAME, FIRSTNAME, MIDDLENAME, OWNER from STUDENTS "
                    "where STUDENTID = 900"_s);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.fio);
        EXPECT_EQ(q.value(1).toString(), c.lastName);
        EXPECT_EQ(q.value(2).toString(), c.firstName);
        EXPECT_EQ(q.value(3).toString(), c.middleName);
        // Clearing the owner would hide the student from everybody but SYSDBA.
        EXPECT_EQ(q.value(4).toString(), u"PETROV"_s);
    }
    // The card splits multiple names at "#", so a name never holds one.
    EXPECT_THROW(fb::Query::run(tr, u"update STUDENTS set FIO = 'A#B' where STUDENTID = 900"_s),
                 fb::Error);
}

// Each case inserts one second row against the same set of first rows and checks the engine's
// code.
TEST_F(OperatorTest, HistoryKeysRefuseDuplicates)
{
    struct Case
    {
        const char *what;
        QString second;
        qint64 error; // the engine's code, 0 when the row is accepted
    };
    // The first row ties student 900, this date and order 77 together.
    const QString first = u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, ORDERID, MOVEMENTID) "
                          "values (900, DATE '2024-09-01', 77, 1)"_s;
    const Case cases[] = {
            // The history window catches exactly this code: the key is a constraint.
            {"same student and date",
             u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values (900, DATE "
             "'2024-09-01', 3)"_s,
             335544665},
            {"same order twice for the student",
             u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, ORDERID, MOVEMENTID) values (900, "
             "DATE '2025-09-01', 77, 3)"_s,
             335544349},
            {"rows entered by hand have no order, any number of them",
             u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values (900, DATE "
             "'2025-02-01', 6)"_s,
             0},
    };
    // Each case uses its own transaction, which is rolled back, so order 77 and the first rows can
    // be inserted again in the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fb::Transaction tr(*db);
        // Order 77 must exist before a history row may name it.
        fb::Query::run(tr, u"insert into ORDERS (ORDERID, ORDERNUM) values (77, '1-к')"_s);
        fb::Query::run(tr, first);
        // A row without an order already exists, so the third case shows that a second one is
        // allowed on another date.
        fb::Query::run(tr,
                       u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values "
                       "(900, DATE '2023-02-01', 6)"_s);
        try {
            fb::Query::run(tr, c.second);
            // Reached when the row is accepted; a case that expects a code fails here.
            EXPECT_EQ(c.error, 0) << "accepted";
        } catch (const fb::Error &e) {
            // The engine's code must match the case exactly, not merely be some error.
            EXPECT_EQ(e.gdsCode(), c.error) << e.message().toStdString();
        }
        tr.rollback();
    }
}

// Follows an order from its confirmation, through the history window, to its deletion.
TEST_F(OperatorTest, ConfirmedOrdersAreNamedByTheHistoryTheyMade)
{
    fb::Transaction tr(*db);
    const qint64 orderId = fb::Query::scalar(tr, u"select ID from SP_GEN_UID"_s).toLongLong();
    const QDate date(2025, 6, 30);
    // The confirmation: the duplicate check, the order row, the rows its script writes.
    EXPECT_EQ(fb::Query::scalar(tr,
                                u"select count(*) from (select ORDERNUM, ORDERDATE from ORDERS "
                                "where ORDERNUM = ?ORDERNUM and ORDERDATE between ?D1 and ?D2)"_s,
                                {{u"ORDERNUM"_s, u"15-у"_s},
                                 {u"D1"_s, date.addMonths(-3)},
                                 {u"D2"_s, date.addMonths(3)}})
                      .toInt(),
              0);
    fb::Query::run(tr,
                   u"insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT, DEPARTMENTID) "
                   "values (?ORDERID, ?ORDERNUM, ?ORDERDATE, ?ORDERTEXT, ?DEPARTMENTID)"_s,
                   {{u"ORDERID"_s, orderId},
                    {u"ORDERNUM"_s, u"15-у"_s},
                    {u"ORDERDATE"_s, date},
                    {u"ORDERTEXT"_s, u"{\\rtf1 Приказ}"_s},
                    {u"DEPARTMENTID"_s, 1}});
    // The same two parameters feed both history rows written for the order.
    const QVariantHash row{{u"ID"_s, 900}, {u"ORDERID"_s, orderId}};
    // A first course row from 1900-01-01 without an order, so the history has a row with no order
    // number.
    fb::Query::run(tr,
                   u"insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values "
                   "(900, DATE '1900-01-01', 1)"_s);
    fb::Query::run(tr,
                   u"insert into HS_COURSE (STUDENTID, BEGINDATE, ORDERID, COURSE) values "
                   "(?ID, DATE '2025-09-01', ?ORDERID, 2)"_s,
                   row);
    fb::Query::run(tr,
                   u"insert into HS_MOVEMENT (STUDENTID, BEGINDATE, ORDERID, MOVEMENTID, REASONID) "
                   "values (?ID, DATE '2025-09-01', ?ORDERID, 3, 2)"_s,
                   row);
    // A row cannot name an order that does not exist.
    try {
        // orderId + 1 names no row in ORDERS of this fixture's database.
        fb::Query::run(tr,
                       u"insert into HS_STATUS (STUDENTID, BEGINDATE, ORDERID, STATUSID) values "
                       "(900, DATE '2025-09-01', ?ORDERID, 1)"_s,
                       {{u"ORDERID"_s, orderId + 1}});
        ADD_FAILURE() << "a row of an unknown order was accepted";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), 335544466) << e.message().toStdString();
    }
    // The failed insert did not undo the earlier ones; committing keeps the order and its history
    // rows for the reads below.
    tr.commit();

    // The history window's statement and the confirmed-orders viewer's.
    const QString history = u"select HS.STUDENTID, HS.BEGINDATE, HS.COURSE, O.ORDERNUM "
                            "from HS_COURSE HS left join ORDERS O on O.ORDERID = HS.ORDERID  "
                            "where HS.STUDENTID = ?STUDENTID and ( not HS.COURSE is null) "
                            "order by HS.BEGINDATE"_s;
    // Reads in a fresh, committed transaction on each call, so the second call sees the deletion.
    auto orderNumbers = [&] {
        fb::Transaction read(*db);
        fb::Query q(read, history);
        q.setParam(u"STUDENTID", 900);
        q.execute();
        QStringList numbers;
        while (q.next())
            numbers << (q.isNull(3) ? u"-"_s : q.value(3).toString());
        read.commit();
        return numbers;
    };
    // Ordered by BEGINDATE: the 1900 row without an order, then the 2025 row of 15-у.
    EXPECT_EQ(orderNumbers(), (QStringList{u"-"_s, u"15-у"_s}));
    EXPECT_EQ(scalar(u"SELECT ORDERNUM FROM ORDERS WHERE ORDERID = ?ORDERID"_s,
                     {{u"ORDERID"_s, orderId}})
                      .toString(),
              u"15-у"_s);

    // Deleting the order leaves its rows as if they had been entered by hand.
    fb::Transaction remove(*db);
    // The delete succeeds although history rows name the order.
    EXPECT_EQ(fb::Query::run(remove,
                             u"DELETE FROM ORDERS WHERE ORDERID = ?OLD_ORDERID"_s,
                             {{u"OLD_ORDERID"_s, orderId}}),
              1);
    remove.commit();
    // Both course rows remain, now without an order number.
    EXPECT_EQ(orderNumbers(), (QStringList{u"-"_s, u"-"_s}));
    // The movement row stays, with a NULL ORDERID.
    EXPECT_EQ(scalar(u"select count(*) from HS_MOVEMENT where STUDENTID = 900 and ORDERID is "
                     "null"_s)
                      .toInt(),
              1);
}

// The shared security-rule tests run here against an embedded database; the server suite runs them
// against the server.
INSTANTIATE_TEST_SUITE_P(Embedded,
                         SecurityRulesTest,
                         ::testing::Values(SecurityRulesTest::Embedded));
