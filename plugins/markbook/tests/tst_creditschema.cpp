// The credit grade book's schema as the card and the module sheets read it, run by an operator
// (role VELMOR_OPERATOR), so a missing grant fails here too.

#include "hostfixture.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Anatomy (variant 1000) runs two semesters from the first of 2020/21: module 1001 in the first,
// 1002 in the second. Students 1 to 3 take it. Student 1 failed module 1001 on sheet 5001 and
// passed it on the retake sheet 5002; student 2 is on 5001 and on the undated sheet 5003;
// student 3 did not come to 5001. Student 1 has two final protocols (an older one, then B) and
// a later preliminary one.
class CreditSchemaTest : public testing::Test
{
protected:
    // Seeds the data in one script through m_db and only then opens the operator connection; the
    // script ends by granting VELMOR_OPERATOR to the user that connection logs in as, so the grant
    // exists before the role is named at connect.
    void SetUp() override
    {
        // The STUDENT2TESTLIST rows name no columns, so they follow the table's column order; the
        // cases read the fifth value as CREDITS_TEST (70 for student 1 on 5002) and the sixth as
        // TESTRESULTID (1 for student 3 on 5001). Student 1's module total of 140 matches 60 + 10
        // + 70 on the retake, and the first attempt's 60 matches 30 + 10 + 20. The discipline
        // row's B comes from 7001, the newest final protocol, not from the preliminary 7002 with
        // its E.
        m_db.run(QStringLiteral(
                "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (1, 'Анатомия');\n"
                "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE) "
                "values (1000, 1, 2020, 'D');\n"
                "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (1000, 'Н');\n"
                "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, SEMESTER_DELTA, "
                "ITEMTYPE) values (1001, 1000, 0, 'M');\n"
                "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, SEMESTER_DELTA, "
                "ITEMTYPE) values (1002, 1000, 1, 'M');\n"
                "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
                "HOURS_SELF) values (1001, 1, 'Остеология', 2, 20);\n"
                "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
                "HOURS_SELF) values (1002, 2, 'Миология', 3, 30);\n"
                "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME) values (1, 'А', 'А');\n"
                "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME) values (2, 'Б', 'Б');\n"
                "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME) values (3, 'В', 'В');\n"
                "insert into STUDENT2VARIANT (STUDENTID, EDUYEAR, SEMESTER, VARIANTID) values "
                "(1, 2020, 1, 1000);\n"
                "insert into STUDENT2VARIANT (STUDENTID, EDUYEAR, SEMESTER, VARIANTID) values "
                "(2, 2020, 1, 1000);\n"
                "insert into STUDENT2VARIANT (STUDENTID, EDUYEAR, SEMESTER, VARIANTID) values "
                "(3, 2020, 1, 1000);\n"
                "insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, EDUYEAR, "
                "VARIANTID, ISRETAKE) values (5001, '1', '2021-01-10', 1, 2020, 1001, 0);\n"
                "insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, EDUYEAR, "
                "VARIANTID, ISRETAKE) values (5002, '2', '2021-01-20', 1, 2020, 1001, 1);\n"
                "insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, EDUYEAR, "
                "VARIANTID, ISRETAKE) values (5003, '3', null, 1, 2020, 1001, 1);\n"
                "insert into STUDENT2TESTLIST values (1, 5001, 30, 10, 20, null);\n"
                "insert into STUDENT2TESTLIST values (1, 5002, 60, 10, 70, null);\n"
                "insert into STUDENT2TESTLIST values (2, 5001, 50, 5, 40, null);\n"
                "insert into STUDENT2TESTLIST values (2, 5003, null, null, null, null);\n"
                "insert into STUDENT2TESTLIST values (3, 5001, 40, null, null, 1);\n"
                "insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, DISCIPLINEID, "
                "SPECIALITYID, BEGINSTUDYPLANID, CREATEDATE, PROTOCOLNUM) values (7001, 2020, 2, "
                "1, 1, 202001, '2021-06-01', 'П-1');\n"
                "insert into STUDENT2PROTOCOL (PROTOCOLID, STUDENTID, CREDITS_AVG, ECTS, PLACE) "
                "values (7001, 1, 165.5, 'B', 1);\n"
                "insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, DISCIPLINEID, "
                "SPECIALITYID, BEGINSTUDYPLANID, CREATEDATE) values (7000, 2020, 2, 1, 1, 202001, "
                "'2021-05-01');\n"
                "insert into STUDENT2PROTOCOL (PROTOCOLID, STUDENTID, CREDITS_AVG, ECTS) values "
                "(7000, 1, 150, 'C');\n"
                "insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, DISCIPLINEID, "
                "SPECIALITYID, BEGINSTUDYPLANID, CREATEDATE, ISPRELIMINARY) values (7002, 2020, 2, "
                "1, 1, 202001, '2021-07-01', 1);\n"
                "insert into STUDENT2PROTOCOL (PROTOCOLID, STUDENTID, CREDITS_AVG, ECTS) values "
                "(7002, 1, 100, 'E');\n"
                "grant VELMOR_OPERATOR to IVANOV;"));
        // Copies m_db's connection parameters and changes only the user, password and role, so the
        // operator reaches the same seeded database with the role's rights alone.
        m_operator = std::make_unique<fb::Database>();
        fb::ConnectParams params = m_db.params();
        params.userName = QStringLiteral("IVANOV");
        params.password = QStringLiteral("x");
        params.role = QStringLiteral("VELMOR_OPERATOR");
        m_operator->setParams(params);
        m_operator->connect();
    }

    // The rows of a select, columns joined by "|" and rows by ";"; an error's text instead.
    QString rows(const QString &sql)
    {
        // Each call has a transaction of its own, committed on success, so a change made by one
        // case is seen by every later case in the same test.
        fb::Transaction tran(*m_operator);
        tran.start();
        QStringList lines;
        try {
            fb::Query query(tran, sql);
            query.execute();
            // isSelect() is false for execute procedure, update and delete, so those statements
            // yield an empty string, which is what the cases expect for a change that succeeds.
            while (query.isSelect() && query.next()) {
                QStringList cells;
                for (int i = 0; i < query.fieldCount(); ++i)
                    cells << (query.isNull(i) ? QStringLiteral("-") : query.value(i).toString());
                lines << cells.join(QLatin1Char('|'));
            }
        } catch (const std::exception &error) {
            // A refused statement is rolled back before its text is returned, so none of its
            // effects reach later cases; the "error: " prefix is what the test loop matches on.
            tran.rollback();
            return QStringLiteral("error: ") + QString::fromUtf8(error.what());
        }
        tran.commit();
        return lines.join(QLatin1Char(';'));
    }

    // Holds the seeded database; its params() are the base of the operator connection.
    SchemaDatabase m_db;
    // Every statement in rows() goes through this connection, never through m_db.
    std::unique_ptr<fb::Database> m_operator;
};

// The cases run in array order over committed state: the removal through SP_STUDENT2VARIANT_MD
// takes students 1 and 2 off the variant, so the second call for student 1 finds nothing and
// fails, the list '3,x' is refused and leaves student 3, and the last case sees only 3|2020|1.
TEST_F(CreditSchemaTest, WhatTheCardAndTheSheetsRead)
{
    // %1 is filled per case with student, education year and semester, as the cases show (student
    // 2 in semester 1 sees sheet 5003, student 1 sees the retake 5002); coalesce turns the
    // discipline row's null parent into 0.
    const QString marks = QStringLiteral(
            "select ID, coalesce(PARENTID, 0), ITEMTYPE, DMTITLE, TESTLISTID, CREDITS_ALL, "
            "TESTRESULTID, ECTS, BEGINSTUDYPLANID, ENDSTUDYPLANID from SP_GET_STUDENTMARKS(%1)");
    // An expected text of exactly "error" is a marker, checked only as a prefix of the result; any
    // other expected text must match in full. In the first case, module 1001 shows the undated
    // sheet 5003 with no total because all of student 2's scores there are null, while the attempt
    // row 5001 totals 50 + 5 + 40 = 95.
    const struct
    {
        const char *name;
        QString sql;
        QString expected;
    } cases[] = {
            {"a two-semester discipline: the first semester's module, its end in the second; "
             "an undated newest sheet is the module's",
             marks.arg(QStringLiteral("2, 2020, 1")),
             QStringLiteral("1000|0|D|Анатомия|-|-|0|-|202001|202002;"
                            "1001|1000|M|Остеология|5003|-|0|-|202001|202002;"
                            "5001|1001|R|Ведомость № 1|5001|95|0|-|202001|202002")},
            {"the second semester shows the protocol's grade of the discipline started in the "
             "first",
             marks.arg(QStringLiteral("1, 2020, 2")),
             QStringLiteral("1000|0|D|Анатомия|-|-|0|B|202001|202002;"
                            "1002|1000|M|Миология|-|-|0|-|202001|202002")},
            {"a retake over its first attempt: the retake on the module, the attempt below it",
             marks.arg(QStringLiteral("1, 2020, 1")),
             QStringLiteral("1000|0|D|Анатомия|-|-|0|B|202001|202002;"
                            "1001|1000|M|Остеология|5002|140|0|-|202001|202002;"
                            "5001|1001|R|Ведомость № 1|5001|60|0|-|202001|202002")},
            {"an undated newest sheet is the latest; a named result reads as its MARKID",
             QStringLiteral("select STUDENTID, TESTLISTID, coalesce(CREDITS_TEST, TESTRESULTID), "
                            "TESTDATE from V_STUDENT2TESTLIST_LASTRETAKE where VARIANTID = 1001 "
                            "order by STUDENTID"),
             QStringLiteral("1|5002|70|2021-01-20;2|5003|-|-;3|5001|1|2021-01-10")},
            {"the latest final protocol; a preliminary one guards nothing",
             QStringLiteral("select STUDENTID, DISCIPLINEID, CREATEDATE from "
                            "V_S2PROTOCOL_LASTCREATED where STUDENTID = 1 union all select "
                            "STUDENTID, DISCIPLINEID, max(CREATEDATE) from V_LASTPROTOCOL where "
                            "STUDENTID = 1 group by 1, 2"),
             QStringLiteral("1|1|2021-06-01;1|1|2021-06-01")},
            {"ECTS grades with their traditional marks",
             QStringLiteral("select list(ECTS || CREDITS_MIN || ':' || TRADMARK, ' ') from "
                            "(select * from GUIDE_ECTS order by ECTSID)"),
             QStringLiteral("A180.00:5 B164.00:4 C148.00:4 D128.00:3 E120.00:3 FX70.00:2 F0.00:2")},
            {"named results",
             QStringLiteral("select MARKID, MARKNAME from GUIDE_MARKTYPE_B order by 1"),
             QStringLiteral("1|не явился;2|не допущен")},
            {"removal from the later semester, a list with blanks and a trailing comma",
             QStringLiteral("execute procedure SP_STUDENT2VARIANT_MD(' 1, 2,', 2020, 2, 1000, "
                            "null)"),
             QString()},
            {"removing from nobody is an error",
             QStringLiteral("execute procedure SP_STUDENT2VARIANT_MD('1', 2020, 2, 1000, null)"),
             QStringLiteral("error")},
            {"a list that is not one is refused",
             QStringLiteral("execute procedure SP_STUDENT2VARIANT_MD('3,x', 2020, 1, 1000, null)"),
             QStringLiteral("error")},
            {"a current score over 120",
             QStringLiteral("update STUDENT2TESTLIST set CREDITS_CUR = 121 where STUDENTID = 2 "
                            "and TESTLISTID = 5003"),
             QStringLiteral("error")},
            {"an individual score over 20",
             QStringLiteral("update STUDENT2TESTLIST set CREDITS_IND = 21 where STUDENTID = 2 "
                            "and TESTLISTID = 5003"),
             QStringLiteral("error")},
            {"a final score over 200",
             QStringLiteral("update STUDENT2TESTLIST set CREDITS_TEST = 201 where STUDENTID = 2 "
                            "and TESTLISTID = 5003"),
             QStringLiteral("error")},
            {"a number and a named result together",
             QStringLiteral("update STUDENT2TESTLIST set CREDITS_TEST = 50, TESTRESULTID = 1 "
                            "where STUDENTID = 2 and TESTLISTID = 5003"),
             QStringLiteral("error")},
            {"a named result above 49",
             QStringLiteral("insert into GUIDE_MARKTYPE_B (MARKID, MARKNAME) values (50, 'x')"),
             QStringLiteral("error")},
            {"the scores in range",
             QStringLiteral("update STUDENT2TESTLIST set CREDITS_CUR = 120, CREDITS_IND = 20, "
                            "CREDITS_TEST = 200 where STUDENTID = 2 and TESTLISTID = 5003"),
             QString()},
            {"what stays assigned after the removal",
             QStringLiteral("select STUDENTID, EDUYEAR, SEMESTER from STUDENT2VARIANT"),
             QStringLiteral("3|2020|1")},
    };
    // The three out-of-range updates on row (2, 5003) are each rolled back, so the in-range update
    // that follows applies to the row with its seeded null scores.
    for (const auto &c : cases) {
        const QString got = rows(c.sql);
        // Refusal messages are not compared, only whether rows() returned its "error: " prefix.
        if (c.expected == u"error")
            EXPECT_TRUE(got.startsWith(QStringLiteral("error")))
                    << c.name << ": " << got.toStdString();
        else
            EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.name;
    }
}

// The delete commits in its own transaction before the count runs in another, so the count sees
// STUDENT2TESTLIST after the sheet is gone, with 0 rows for it where students 1, 2 and 3 had one
// each.
TEST_F(CreditSchemaTest, DeletingASheetTakesItsScores)
{
    EXPECT_EQ(rows(QStringLiteral("delete from B_TESTLIST where TESTLISTID = 5001")), QString());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from STUDENT2TESTLIST where TESTLISTID = 5001")),
              QStringLiteral("0"));
}

} // namespace
