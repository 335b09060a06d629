// The credit curricula's procedures, as one table of cases on one database.

#include "bstudyplanfixture.h"
#include "variantdelete.h"
#include "variantselector.h"

#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

class ProceduresTest : public BStudyPlanFixture
{};

TEST_F(ProceduresTest, TheProceduresAnswerAsAgreed)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // A student given variant 100 in 2025 and a sheet on a module of 120 count as use.
    sql("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID) "
        "values (101, 1, 2025, 1, 100);\n"
        "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, ITEMTYPE) values "
        "(121, 120, 3, 'M');\n"
        "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME) values (121, 1, 'Х');\n"
        "insert into B_TESTLIST (TESTLISTID, EDUYEAR, SEMESTER, VARIANTID) values (900, 2025, 1, "
        "121);\n"
        "insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER) values (501, 2024, 2);\n"
        "insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (501, 110);");
    struct Case
    {
        const char *name;
        QString sql; // run in a transaction that is rolled back afterwards
        QStringList rows;
        QString error;     // a part of the error's text, when one is expected
        QString then = {}; // read after sql in the same transaction; its rows follow
    };
    const QString variants
            = "select VARIANTID from SP_GET_VARIANTS(%1, %2) where ITEMTYPE = 'D' order by 1";
    // In each case's rows, a row's columns are joined by ':' and the rows of then follow. The year
    // cases trace validity windows: 2023 finds nothing, 2024 and 2025 find 110, 2026 finds its
    // continuation 111, and the open-ended 100 still shows at 2030. SP_VARIANTDELETE answers 1 for
    // deleted, 2 when it ended the variant the year before (END_EDUYEAR then reads 2025), and 0
    // when refused. The curriculum's 'F' row sums its discipline rows: 5.5 + 4 = 9.5 credits, 165
    // + 120 = 285 hours, 60 + 120 = 180 self-study hours.
    const Case cases[] = {
            {"before the first year", variants.arg(2023).arg(2), {}, {}},
            {"the first year", variants.arg(2024).arg(2), {"110"}, {}},
            {"the last year, inclusive", variants.arg(2025).arg(2), {"110"}, {}},
            {"the continuation's first year", variants.arg(2026).arg(2), {"111"}, {}},
            {"open-ended", variants.arg(2030).arg(1), {"100"}, {}},
            {"modules follow their variant with sums on it",
             "select VARIANTID, coalesce(PARENTVARIANTID, 0), CHILDCOUNT, CREDITS, HOURS_ALL, "
             "coalesce(SEMESTER_DELTA, -1) from SP_GET_VARIANTS(2025, 1)",
             {"100:0:2:5.5:165:-1", "101:100:0:3:90:0", "102:100:0:2.5:75:1"},
             {}},
            {"a copy is a variant of its own",
             "select count(*) from SP_CLONE_VARIANT(100, null)",
             {"1", "2024:0:own:2:Н:5.5"},
             {},
             "select V.BEGIN_EDUYEAR, coalesce(V.END_EDUYEAR, 0), case when V.HISTORYID = "
             "V.VARIANTID then 'own' else 'shared' end, (select count(*) from B_VARIANT_ITEMS M "
             "where M.PARENTVARIANTID = V.VARIANTID), (select DISCIPLINETYPE from "
             "B_VARIANT_DISCIPLINE D where D.VARIANTID = V.VARIANTID), (select sum(BVM.CREDITS) "
             "from B_VARIANT_MODULE BVM join B_VARIANT_ITEMS M on M.VARIANTID = BVM.VARIANTID "
             "where M.PARENTVARIANTID = V.VARIANTID) from B_VARIANT_ITEMS V where V.ITEMTYPE = 'D' "
             "and V.VARIANTID not in (100, 110, 111, 120, 130, 140, 150)"},
            {"a continuation ends the original the year before",
             "select count(*) from SP_CLONE_VARIANT(100, 2026)",
             {"1", "100:2024:2025:100", "2026:0:100:"},
             {},
             "select VARIANTID, BEGIN_EDUYEAR, END_EDUYEAR, HISTORYID from B_VARIANT_ITEMS where "
             "VARIANTID = 100 union all select BEGIN_EDUYEAR, coalesce(END_EDUYEAR, 0), HISTORYID, "
             "null from B_VARIANT_ITEMS where ITEMTYPE = 'D' and VARIANTID not in (100, 110, 111, "
             "120, 130, 140, 150)"},
            {"a continuation from the first year is refused",
             "select NEW_VARIANTID from SP_CLONE_VARIANT(100, 2024)",
             {},
             "после первого года"},
            {"a module is not cloned as a variant",
             "select NEW_VARIANTID from SP_CLONE_VARIANT(101, null)",
             {},
             "не найден"},
            {"unused: deleted",
             "select RESULT from SP_VARIANTDELETE(130, 2025)",
             {"1", "0"},
             {},
             "select count(*) from B_VARIANT_DISCIPLINE where VARIANTID = 130"},
            {"used in earlier years: ended",
             "select RESULT from SP_VARIANTDELETE(100, 2026)",
             {"2", "2025"},
             {},
             "select END_EDUYEAR from B_VARIANT_ITEMS where VARIANTID = 100"},
            {"used in the year: refused",
             "select RESULT from SP_VARIANTDELETE(100, 2025)",
             {"0"},
             {}},
            {"a sheet on a module is use",
             "select RESULT from SP_VARIANTDELETE(120, 2025)",
             {"0"},
             {}},
            {"the totals of a curriculum",
             "select VARIANTID, coalesce(DISCIPLINEID, 0), ITEMTYPE, CREDITS, HOURS_ALL, "
             "HOURS_AUD, HOURS_SELF, HOURS_PRACT from SP_GET_STUDYPLAN_ITEMS(500)",
             {"100:1:D:5.5:165:105:60:6",
              "101:1:M:3:90:60:30:6",
              "102:1:M:2.5:75:45:30:0",
              "110:2:D:4:120:0:120:0",
              "112:2:M:4:120:0:120:0",
              "0:0:F:9.5:285:105:180:6"},
             {}},
            {"an empty curriculum has its total",
             "select VARIANTID, ITEMTYPE, CREDITS from SP_GET_STUDYPLAN_ITEMS(499)",
             {"0:F:0"},
             {}},
            {"the tree of a list",
             "select VARIANTID, ITEMTYPE, coalesce(ITEMNUM, 0), CHILDCOUNT from "
             "SP_GET_VARIANTS_TREE('110, 100,100')",
             {"100:D:0:2", "101:M:1:0", "102:M:2:0", "110:D:0:1", "112:M:1:0"},
             {}},
            {"\"0\" names nothing", "select VARIANTID from SP_GET_VARIANTS_TREE('0')", {}, {}},
            {"a malformed list is refused, naming the item",
             "select VARIANTID from SP_GET_VARIANTS_TREE('100,1x0')",
             {},
             "1x0"},
            {"a malformed paste list changes nothing",
             "execute procedure SP_STUDYPLANS_PASTE('500,;', 2026, null, null, null)",
             {},
             "Неверный список"},
    };
    // Each case runs in a fresh transaction that is rolled back at the end, so no case sees
    // another's writes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fb::Transaction t(*DM->DB());
        QStringList got;
        // MessageOf catches whatever the lambda throws and gives its text; an empty text means the
        // statements ran through.
        const QString error = MessageOf([&] {
            fb::Query q(t, c.sql);
            q.execute();
            // An execute statement gives no rows to fetch, so only selects are read.
            if (!c.sql.startsWith("execute"))
                while (q.next()) {
                    QStringList values;
                    for (int i = 0; i < q.fieldCount(); ++i)
                        values << q.value(i).toString();
                    got << values.join(':');
                }
            // The follow-up query runs before the rollback in the same transaction, so it sees
            // what the case's statement changed.
            if (!c.then.isEmpty()) {
                fb::Query then(t, c.then);
                then.execute();
                while (then.next()) {
                    QStringList values;
                    for (int i = 0; i < then.fieldCount(); ++i)
                        values << then.value(i).toString();
                    got << values.join(':');
                }
            }
        });
        // When an error is expected, only its text is checked and the rows are ignored; contains
        // lets the case name just a distinctive part of the message.
        if (c.error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(got, c.rows);
        } else {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        }
        t.rollback();
    }
    // The two titles counted here show that the rolled-back paste attempt left no curriculum
    // behind.
    EXPECT_EQ(scalar("select count(*) from B_STUDYPLAN_TITLE").toInt(), 2);
}

TEST_F(ProceduresTest, PastingIntoTheNextYearTakesTheVersionValidThere)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // The source gets an order number together with its date so the expectation can show these are
    // not copied: the copy's ORDERNUM reads '-'.
    sql("update B_STUDYPLAN_TITLE set ORDERNUM = '1-к', ORDERDATE = '2025-08-30' where "
        "STUDYPLANID = 500");
    fb::Transaction t(*DM->DB());
    fb::Query::run(t, "execute procedure SP_STUDYPLANS_PASTE('500', 2026, 2, null, null)");
    // It is committed because rows reads the result outside this transaction.
    t.commit();
    // 110 ends with 2025: its continuation 111 comes instead; 100 is open and stays.
    EXPECT_EQ(rows("select T.EDUYEAR, T.SEMESTER, T.SPECIALITYID, T.STREAM, T.ABOUT, "
                   "coalesce(T.ORDERNUM, '-'), T.PACKAGEID, I.VARIANTID from B_STUDYPLAN_TITLE T "
                   "join B_STUDYPLAN_ITEMS I on I.STUDYPLANID = T.STUDYPLANID where "
                   "T.STUDYPLANID <> 500 order by I.VARIANTID"),
              QStringList({"2026:2:1:2:основной:-:0:100", "2026:2:1:2:основной:-:0:111"}));
}

TEST_F(ProceduresTest, TheDatabaseKeepsItsRules)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    struct Case
    {
        const char *name;
        QString sql;
        QString error;
    };
    // Each case must fail with a message containing its text; a statement that succeeds gives an
    // empty message and fails the case as well.
    const Case cases[] = {
            {"a second variant of a discipline in a curriculum",
             "insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (500, 111)",
             "Такая дисциплина уже есть в плане."},
            {"a module in a curriculum",
             "insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (500, 101)",
             "вариант, а не модуль"},
            {"a module given to a student",
             "insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID) "
             "values (101, 1, 2025, 1, 101)",
             "вариант, а не модуль"},
            {"a sheet on a variant",
             "insert into B_TESTLIST (TESTLISTID, VARIANTID) values (901, 100)",
             "на модуль"},
            {"an order number without a date",
             "update B_STUDYPLAN_TITLE set ORDERNUM = '1' where STUDYPLANID = 500",
             "CK_B_STUDYPLAN_TITLE_ORDER"},
            {"a variant in use",
             "delete from B_VARIANT_ITEMS where VARIANTID = 100",
             "FK_B_STUDYPLAN_ITEMS_VARIANT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each rule is tried in its own transaction and rolled back, so a statement that wrongly
        // succeeded cannot affect the next case.
        fb::Transaction t(*DM->DB());
        EXPECT_TRUE(MessageOf([&] { fb::Query::run(t, c.sql); }).contains(c.error));
        t.rollback();
    }
    // The student's discipline is always the variant's; replacing a variant of the same
    // discipline is allowed.
    fb::Transaction t(*DM->DB());
    fb::Query::run(t,
                   "insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, "
                   "VARIANTID) values (101, 3, 2025, 1, 100)");
    // The row was inserted with discipline 3, yet it reads back 1, the discipline of variant 100.
    EXPECT_EQ(fb::Query::scalar(t, "select DISCIPLINEID from STUDENT2VARIANT").toInt(), 1);
    // Adding 111 next to 110 is refused by the first case, but replacing 110 by 111 in place must
    // pass.
    fb::Query::run(t,
                   "update B_STUDYPLAN_ITEMS set VARIANTID = 111 where STUDYPLANID = 500 and "
                   "VARIANTID = 110");
    t.rollback();
}
