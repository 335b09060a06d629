// The grade book's schema as the record card uses it: every statement runs as a user who is
// not SYSDBA, connected with the role VELMOR_OPERATOR, so a missing grant fails here.

#include "hostfixture.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// 5,000 students with a plan of 2020/21 semester 1 holding one exam line of 10 hours; student
// 1 has a second line (a practice without final control, with its row) and a diploma line
// with its row.
class GradeBookSchemaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_db.run(QStringLiteral(
                "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (1, 'Анатомия');\n"
                "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (2, 'Практика');\n"
                "set term ^;\n"
                "execute block as declare i integer = 1; begin\n"
                "  while (i <= 5000) do begin\n"
                "    insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME) values (:i, 'Студент', "
                "'Тест');\n"
                "    insert into STUDENTPLAN (STUDENTID, EDUYEAR, SEMESTER) values (:i, 2020, 1);\n"
                "    insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                "DISCIPLINETYPE, FORMREPORT, ALLHOURS) values (:i, 202001, 1, 1, 'Н', 'э', 10);\n"
                "    i = i + 1;\n"
                "  end\n"
                "end^\n"
                "set term ;^\n"
                "insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                "DISCIPLINETYPE, FORMREPORT) values (1, 202001, 2, 2, 'П', '-');\n"
                "insert into STUDENTPRACTICEINFO (STUDENTID, PLANID, NUMORDER, PRACTWEEKS) values "
                "(1, 202001, 2, 4);\n"
                "insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                "DISCIPLINETYPE, FORMREPORT) values (1, 202001, 3, 1, 'Н', 'дд');\n"
                "insert into STUDENTDIPLOMAWORKINFO (STUDENTID, PLANID, NUMORDER, DIPLOMATHEME) "
                "values (1, 202001, 3, 'Тема');\n"
                "grant VELMOR_OPERATOR to IVANOV;"));
        // A second connection on m_db's parameters with only the user, password and role changed,
        // so each case runs with the role's rights.
        m_operator = std::make_unique<fb::Database>();
        fb::ConnectParams params = m_db.params();
        params.userName = QStringLiteral("IVANOV");
        params.password = QStringLiteral("x");
        params.role = QStringLiteral("VELMOR_OPERATOR");
        m_operator->setParams(params);
        m_operator->connect();
    }

    SchemaDatabase m_db;
    std::unique_ptr<fb::Database> m_operator;
};

// Builds "1", "2" and so on up to count, joined by separator; a count below 1 gives an empty
// string. The cases use it with ", " and "," to pass 5,000 ids in one list.
QString ids(int count, const QString &separator)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QString::number(i);
    return list.join(separator);
}

TEST_F(GradeBookSchemaTest, TheCardsStatementsAsAnOperator)
{
    using Run = std::function<void(fb::Transaction &)>;
    // Wraps one statement and its named parameters into a Run, copying both by value so the Run
    // still holds them when the loop calls it.
    const auto exec = [](const QString &sql, const QVariantHash &params = {}) {
        return Run([=](fb::Transaction &tr) { fb::Query::run(tr, sql, params); });
    };
    // ?IDS is a named parameter filled from each case's hash; the trailing 99 and 33 are the
    // values the checks find in ALLHOURS and AUDITHOURS. With " 2 ,3,  4 ," students 2, 3 and 4
    // get 99 while students 1 and 5 keep 10, hence 10 + 99 * 3 + 10 = 317.
    const QString hours = QStringLiteral(
            "EXECUTE PROCEDURE STUDENTMARK_MU_HOURS(?IDS, 202001, 1, 'Н', 'э', null, 99, 33)");
    const QString deleteLines
            = QStringLiteral("EXECUTE PROCEDURE STUDENTMARK_MD(?IDS, 202001, 1, 'Н', 'э', null)");
    struct Case
    {
        const char *what;
        Run run;
        const char *check; // a select of one value after the run
        QVariant expected;
        const char *error = nullptr; // a text the refusal holds
    };
    const Case cases[] = {
            {"insert without PLANID",
             exec("INSERT INTO STUDENTPLAN(STUDENTID, EDUYEAR, SEMESTER, MARKSYSTEM) VALUES(2, "
                  "2021, 3, 12)"),
             "select PLANID || '/' || MARKSYSTEM from STUDENTPLAN where STUDENTID = 2 and "
             "EDUYEAR = 2021",
             "202103/12"},
            {"re-keying carries lines, practice and diploma rows",
             exec("UPDATE STUDENTPLAN SET EDUYEAR = 2021, SEMESTER = 2, MARKSYSTEM = 5 WHERE "
                  "STUDENTID = 1 and PLANID = 202001"),
             "select (select count(*) from STUDENTMARK where STUDENTID = 1 and PLANID = 202102) "
             "|| (select count(*) from STUDENTPRACTICEINFO where PLANID = 202102) || (select "
             "count(*) from STUDENTDIPLOMAWORKINFO where PLANID = 202102) from RDB$DATABASE",
             "311"},
            {"a duplicate semester",
             exec("INSERT INTO STUDENTPLAN(STUDENTID, EDUYEAR, SEMESTER) VALUES(1, 2020, 1)"),
             "select count(*) from STUDENTPLAN where STUDENTID = 1",
             1,
             "1 семестр 2020/21"},
            {"deleting a plan",
             exec("DELETE FROM STUDENTPLAN WHERE STUDENTID = 1 and PLANID = 202001"),
             "select (select count(*) from STUDENTMARK where STUDENTID = 1) || (select count(*) "
             "from STUDENTPRACTICEINFO) from RDB$DATABASE",
             "00"},
            {"RETAKE_I",
             exec("EXECUTE PROCEDURE STUDENTMARK_RETAKE_I(1, 202001, 1)"),
             "select NUMORDER || ':' || DISCIPLINEID || ':' || ISRETAKE || ':' || MARKID || ':' "
             "|| ALLHOURS from STUDENTMARK where STUDENTID = 1 and ISRETAKE = 1",
             "4:1:1:0:10"},
            {"RETAKE_I of a line without final control",
             exec("EXECUTE PROCEDURE STUDENTMARK_RETAKE_I(1, 202001, 2)"),
             "select count(*) from STUDENTMARK where STUDENTID = 1",
             3,
             "итогового"},
            {"renumbering through _U",
             exec("EXECUTE PROCEDURE STUDENTMARK_U(1, 202001, 2, 7, 2, 'П', 'з', 0, 0, 0, null, "
                  "null, 0)"),
             "select NUMORDER from STUDENTPRACTICEINFO",
             7},
            {"_I with nulls takes the defaults",
             exec("EXECUTE PROCEDURE STUDENTMARK_I(2, 202001, 2, 1, 'Н', 'з', null, null, null, "
                  "null, null, null)"),
             "select ISRETAKE + ALLHOURS + AUDITHOURS + MARKID from STUDENTMARK where STUDENTID "
             "= 2 and NUMORDER = 2",
             0},
            {"_MU_HOURS with spaces and a trailing comma",
             exec(hours, {{"IDS", QStringLiteral(" 2 ,3,  4 ,")}}),
             "select sum(ALLHOURS) from STUDENTMARK where NUMORDER = 1 and STUDENTID < 6",
             10 + 99 * 3 + 10},
            {"_MU_HOURS for 5,000 ids",
             exec(hours, {{"IDS", ids(5000, ", ")}}),
             "select count(*) from STUDENTMARK where ALLHOURS = 99 and AUDITHOURS = 33",
             5000},
            {"_MU_HOURS with a non-numeric item changes nothing",
             exec(hours, {{"IDS", QStringLiteral("2,3,x4,5")}}),
             "select count(*) from STUDENTMARK where ALLHOURS = 99",
             0,
             "x4"},
            {"_MU_HOURS with an empty item changes nothing",
             exec(hours, {{"IDS", QStringLiteral("2,,3")}}),
             "select count(*) from STUDENTMARK where ALLHOURS = 99",
             0,
             "Неверный список"},
            {"_MD with spaces and a trailing comma",
             exec(deleteLines, {{"IDS", QStringLiteral("1 , 2,")}}),
             "select count(*) from STUDENTMARK where NUMORDER = 1",
             4998},
            {"_MD for 5,000 ids",
             exec(deleteLines, {{"IDS", ids(5000, ",")}}),
             "select count(*) from STUDENTMARK",
             2},
            {"STUDENTPLAN_MD",
             exec("EXECUTE PROCEDURE STUDENTPLAN_MD('1,2,3', 202001, null)"),
             "select count(*) from STUDENTPLAN",
             4997},
            {"_D with a null plan does nothing",
             exec("EXECUTE PROCEDURE STUDENTMARK_D(1, null, 1)"),
             "select count(*) from STUDENTMARK where STUDENTID = 1",
             3},
            {"_D deletes the line and its diploma row",
             exec("EXECUTE PROCEDURE STUDENTMARK_D(1, 202001, 3)"),
             "select count(*) from STUDENTDIPLOMAWORKINFO",
             0},
            {"a sheet deleted leaves its lines",
             [](fb::Transaction &tr) {
                 fb::Query::run(tr,
                                "insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM) values "
                                "(9, '123456789012345')");
                 fb::Query::run(tr,
                                "update STUDENTMARK set TESTLISTID = 9 where STUDENTID = 1 "
                                "and NUMORDER = 1");
                 fb::Query::run(tr, "delete from STUDENTTESTLIST where TESTLISTID = 9");
             },
             "select count(*) from STUDENTMARK where STUDENTID = 1 and TESTLISTID is null",
             3},
            {"lines are written through the procedures only",
             exec("insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, "
                  "DISCIPLINETYPE, FORMREPORT) values (2, 202001, 5, 1, 'Н', 'э')"),
             "select count(*) from STUDENTMARK where STUDENTID = 2",
             1,
             "Нет прав"},
    };
    // Each case runs in a transaction of its own that is rolled back at the end, so every case
    // starts from the seeded data whatever the earlier ones did.
    for (const Case &c : cases) {
        // Adds the case's description to every failure raised inside the loop body.
        SCOPED_TRACE(c.what);
        fb::Transaction tr(*m_operator);
        tr.start();
        QString error;
        try {
            c.run(tr);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // A refusal must carry the expected text, and a case without one must raise nothing.
        if (c.error)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // The check runs in the same transaction, so it sees the case's uncommitted changes, or
        // after a refusal shows that no row changed, for example 0 rows at 99 hours although ids 2
        // and 3 in "2,3,x4,5" were valid. Both sides compare as strings, so an int such as 5000
        // matches the count's text.
        EXPECT_EQ(fb::Query::scalar(tr, QString::fromUtf8(c.check)).toString(),
                  c.expected.toString());
        tr.rollback();
    }
}

} // namespace
