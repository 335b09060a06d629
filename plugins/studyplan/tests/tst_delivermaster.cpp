#include "delivermaster.h"
#include "fmdelivermaster.h"
#include "studyplanfixture.h"

#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/gridutils.h>

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Runs work and returns the ErrorMessage text of any std::exception it throws. An empty result
// means nothing was thrown, and the tests read that as success.
QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        return ErrorMessage(error);
    }
    return {};
}

} // namespace

class DeliverPlanTest : public StudyPlanFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the fixture's curriculum 1001 and its lines exist before
        // these statements change them.
        StudyPlanFixture::SetUp();
        // Curriculum 1001 confirmed, with a gap in its numbers and a second line of Анатомия.
        sql("update EPTITLE set ORDERNUM = '7-у', ORDERDATE = '2025-08-30' where EPTITLEID = "
            "1001;\n"
            "update EPDISCIPLINE set SORTORDER = 10 where EPDISCIPLINEID = 2002;\n"
            "insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, DISCIPLINEID, "
            "DISCIPLINETYPE, FORMREPORT, HOURSSEMINAR) values (2005, 1001, 20, 1, 'Е', 'з', 18);");
    }
    // A student's plans and lines as "planid:scale" and "num:discipline:type:form:all:aud".
    QStringList planOf(qint64 student)
    {
        // Runs in its own transaction on the fixture's connection, separate from the DM->DB()
        // transactions the procedure is run in, and commits before returning.
        fb::Transaction t(m_db.database());
        QStringList rows;
        fb::Query plans(t,
                        "select PLANID, MARKSYSTEM from STUDENTPLAN where STUDENTID = ?S "
                        "order by PLANID");
        plans.setParam("S", student);
        plans.execute();
        // Plan rows come first, as "planid:scale", followed by one row per mark.
        while (plans.next())
            rows << plans.value(0).toString() + ':' + plans.value(1).toString();
        // The practice columns come from a left join, so a line with no STUDENTPRACTICEINFO row
        // has three empty fields there. For example, "1:1:Н:э:144:108::::0:0" is followed by
        // MARKID and ISRETAKE.
        fb::Query marks(t,
                        "select M.NUMORDER, M.DISCIPLINEID, M.DISCIPLINETYPE, M.FORMREPORT, "
                        "M.ALLHOURS, M.AUDITHOURS, P.PRACTHOURS, P.PRACTWEEKS, P.PRACTPOST, "
                        "M.MARKID, M.ISRETAKE from STUDENTMARK M left join STUDENTPRACTICEINFO "
                        "P on P.STUDENTID = M.STUDENTID and P.PLANID = M.PLANID and P.NUMORDER "
                        "= M.NUMORDER where M.STUDENTID = ?S order by M.PLANID, M.NUMORDER");
        marks.setParam("S", student);
        marks.execute();
        while (marks.next()) {
            QStringList values;
            // Every selected column is joined in select order. A null becomes an empty field
            // through toString.
            for (int i = 0; i < marks.fieldCount(); ++i)
                values << marks.value(i).toString();
            rows << values.join(':');
        }
        t.commit();
        return rows;
    }
    void mark(const QList<int> &rows)
    {
        // Adds the given grid rows to the current selection with Select, not ClearAndSelect, so
        // calls accumulate.
        QItemSelectionModel *selection = m_window->Grid()->selectionModel();
        for (int row : rows)
            selection->select(m_window->Grid()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(DeliverPlanTest, TheProcedureDeliversTheListedLines)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanDeliver=1"));
    // Curriculum 1002 gets scale 12, so the fourth case shows the scale coming from the
    // curriculum. Student 105 gets plan 202501 of 2025, semester 1, before the cases run, so the
    // fifth case is refused.
    sql("update EPTITLE set MARKSYSTEM = 12 where EPTITLEID = 1002;\n"
        "insert into STUDENTPLAN (STUDENTID, PLANID, EDUYEAR, SEMESTER) values (105, 202501, "
        "2025, 1);");
    // lines is a comma-separated list of EPDISCIPLINE ids passed as one parameter. rows is the
    // expected planOf result after success. error is a fragment the message must contain.
    struct Case
    {
        const char *name;
        qint64 plan;
        qint64 student;
        QString lines;
        QStringList rows; // empty with error: refused
        QString error;
    };
    const Case cases[] = {
            {"all lines, in SORTORDER across gaps",
             1001,
             101,
             "2001,2002,2003,2005",
             {"202501:5",
              "1:1:Н:э:144:108::::0:0",
              "2:4:П:з:108:108:108:2:Младший медперсонал:0:0",
              "3:2:Н:з:72:54::::0:0",
              "4:1:Е:з:18:18::::0:0"},
             {}},
            {"one of two lines of one discipline",
             1001,
             102,
             "2005",
             {"202501:5", "1:1:Е:з:18:18::::0:0"},
             {}},
            {"no lines", 1001, 103, "", {"202501:5"}, {}},
            {"the scale of the curriculum",
             1002,
             104,
             "2004",
             {"202502:12", "1:3:Н:-:10:10::::0:0"},
             {}},
            {"an existing plan", 1001, 105, "2001", {}, "семестр"},
            {"a second delivery to a student", 1001, 101, "2001", {}, "семестр"},
            {"a line of another curriculum", 1002, 103, "2001", {}, "не принадлежит"},
    };
    // Curriculum 1003 is inserted without ORDERNUM for the check after the loop.
    sql("insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, SPECIALITYID) values (1003, 2025, 3, "
        "1)");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call so a refused case can prove the student's rows are unchanged.
        const QStringList before = planOf(c.student);
        fb::Transaction t(*DM->DB());
        const QString error = messageOf([&] {
            fb::Query::run(t,
                           "execute procedure SP_DELIVERPLAN(?E, ?S, ?L)",
                           {{"E", c.plan}, {"S", c.student}, {"L", c.lines}});
        });
        // A success is committed before planOf reads it. A refusal is rolled back, and the rows
        // must equal those read before.
        if (c.error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            t.commit();
            EXPECT_EQ(planOf(c.student), c.rows);
        } else {
            t.rollback();
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_EQ(planOf(c.student), before);
        }
    }
    // The procedure refuses this curriculum, which has no order number, even with an empty line
    // list. The transaction is then rolled back.
    fb::Transaction t(*DM->DB());
    EXPECT_TRUE(messageOf([&] {
                    fb::Query::run(t, "execute procedure SP_DELIVERPLAN(1003, 101, '')");
                }).contains("не утверждён"));
    t.rollback();
}

TEST_F(DeliverPlanTest, TheMasterDeliversToTheSelectedStudents)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanDeliver=1"));
    sql("insert into STUDENTPLAN (STUDENTID, PLANID, EDUYEAR, SEMESTER) values (102, 202501, "
        "2025, 1)");
    mark({0, 1, 2, 3});
    TDeliverMaster master(&m_application);
    // Plan1 + 100 is 1101, an id with no curriculum, so Open throws.
    EXPECT_TRUE(messageOf([&] { master.Open(Plan1 + 100); }).contains("не найден"));
    master.Open(Plan1);
    // Lines are listed by SORTORDER, so the order is 2001, 2003, 2002, 2005. Unchecking index 3,
    // which is 2005, leaves "2001,2003,2002" in list order, not id order.
    ASSERT_EQ(master.Lines().size(), 4);
    EXPECT_EQ(master.Lines()[1].sortOrder, 3);
    master.SetLineChecked(3, false);
    EXPECT_EQ(master.CheckedLines(), "2001,2003,2002");
    // Loads the four students of the marked rows. The second one already has a plan of this
    // semester, so the master loads it unchecked and refuses to check it.
    master.LoadStudents();
    ASSERT_EQ(master.Students().size(), 4);
    // Борисов has the plan: unchecked, locked.
    EXPECT_TRUE(master.Students()[1].hasPlan);
    EXPECT_FALSE(master.Students()[1].checked);
    EXPECT_FALSE(master.SetStudentChecked(1, true));
    // Returns true for an unlocked student, leaving indexes 0 and 2 checked.
    EXPECT_TRUE(master.SetStudentChecked(3, false));

    // A plan committed meanwhile by another workplace: nothing is delivered.
    sql("insert into STUDENTPLAN (STUDENTID, PLANID, EDUYEAR, SEMESTER) values (103, 202501, "
        "2025, 1)");
    // Student 103 gets a plan after the list was loaded. Deliver then fails for the whole batch:
    // student 101 at index 0 gets nothing and no journal row is written.
    EXPECT_TRUE(messageOf([&] { master.Deliver(); }).contains("уже есть"));
    EXPECT_TRUE(planOf(101).isEmpty());
    EXPECT_TRUE(journal().isEmpty());
    // Unchecked, the retry delivers to the one left, with one parent row and a child for him.
    EXPECT_TRUE(master.SetStudentChecked(2, false));
    master.Deliver();
    // Four rows are the plan row plus the three lines still checked.
    EXPECT_EQ(planOf(101).size(), 4);
    // One parent row for the delivery and one indented child for the only student delivered to.
    // The student's name is read from STUDENTS, not written into the test.
    EXPECT_EQ(journal(),
              QStringList({"*:Разнесение учебного плана. Уч. год: 2025; Семестр: 1; "
                           "Специальность: Лечебное дело; Поток: 1 Доп. инфо: основной",
                           "  *:"
                                   + scalar("select FIO from STUDENTS where STUDENTID = 101")
                                             .toString()}));
}

TEST_F(DeliverPlanTest, TheWizardStaysOnItsSecondPageAfterAnError)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Runs as SYSDBA with three marked rows. Both message callbacks record into lists instead of
    // showing dialogs.
    mark({0, 1, 2});
    TfmDeliverMaster wizard(&m_application);
    QStringList errors, notes;
    wizard.ShowError = [&](const QString &message) { errors << message; };
    wizard.ShowInformation = [&](const QString &message) { notes << message; };
    wizard.Open(Plan1);
    EXPECT_EQ(wizard.LinesGrid()->item(0, 4)->text(), "Анатомия");
    EXPECT_EQ(wizard.LinesGrid()->item(1, 4)->foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(wizard.LinesGrid()->item(3, 4)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(wizard.FinishButton()->isEnabled());
    wizard.next();
    ASSERT_EQ(wizard.Page(), 2);
    EXPECT_EQ(wizard.StudentsGrid()->rowCount(), 3);
    EXPECT_EQ(wizard.SummaryLabel()->text(), "Отмечено студентов: 3 из 3");
    // The plan is committed after page 2 loaded its students, so finish meets a conflict on
    // student 101.
    sql("insert into STUDENTPLAN (STUDENTID, PLANID, EDUYEAR, SEMESTER) values (101, 202501, "
        "2025, 1)");
    wizard.finish();
    // Exactly one error, reduced to the student's name and the reason. The wizard stays on page 2
    // with no journal row.
    ASSERT_EQ(errors.size(), 1);
    // Whom to uncheck, and why, without the engine's wrapping.
    EXPECT_EQ(errors[0],
              scalar("select FIO from STUDENTS where STUDENTID = 101").toString()
                      + ": План на 1 семестр 2025/26 уч. года у студента уже есть");
    EXPECT_EQ(wizard.Page(), 2);
    EXPECT_TRUE(journal().isEmpty());
    // Nobody checked: only the parent row, and success.
    for (int row = 0; row < 3; ++row)
        wizard.StudentsGrid()->item(row, 1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(wizard.SummaryLabel()->text(), "Отмечено студентов: 0 из 3");
    wizard.finish();
    EXPECT_EQ(notes, QStringList{"Учебный план разнесён успешно"});
    EXPECT_EQ(journal().size(), 1);
    EXPECT_TRUE(planOf(102).isEmpty());
}

TEST_F(DeliverPlanTest, AWholeCourseOfTwoThousandLoads)
{
    // More students than an IN list may name.
    sql("set term ^ ;\nexecute block as declare i integer = 0; begin while (i < 2000) do "
        "begin insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER) values (1000 + :i, "
        "'Студент ' || lpad(:i, 4, '0'), '11', 'SYSDBA'); i = i + 1; end end^\nset term ; ^");
    // The 2000 students inserted above plus the fixture's five give the 2005 the whole-grid
    // selection must load.
    ASSERT_NO_FATAL_FAILURE(start());
    SelectWholeGrid(m_window->Grid());
    TDeliverMaster master(&m_application);
    master.Open(Plan1);
    master.LoadStudents();
    EXPECT_EQ(master.Students().size(), 2005);
    // Closes the master without delivering anything.
    master.Cancel();
}
