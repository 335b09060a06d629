/*
 * Tests for the student mark book card and its traditional-plans page, run against a database
 * seeded by the fixture. Each test builds plans and lines with plan() or sql(), then calls start()
 * and LoadCard() before touching the card. Edits go through trad() and change the database only
 * when SaveChanges() is called. Each test then checks the stored rows through scalar(), lines()
 * and journalRows(), and any user-facing messages through Errors. Plan ids in the expectations are
 * the education year times 100 plus the semester: semester 1 of 2020 is 202001 and semester 3 of
 * 2021 is 202103.
 */
#include "markbookfixture.h"

#include "markbooktrad.h"
#include "plan.h"

#include <lxlib/lxerror.h>
#include <velmfb/dataset.h>

#include <gtest/gtest.h>

namespace {

class MarkBookTest : public MarkBookFixture
{
protected:
    // Shortcut to the traditional page owned by the card. It is valid only after start() has
    // created m_card.
    TMarkBookTrad &trad() { return m_card->Trad(); }
    // The plan dialog answers OK with these values.
    void planDialog(int semester, int year, int markSystem)
    {
        // The closure captures the three values by copy, so the dialog can run after planDialog
        // returns, and captures this so it can reach Errors. A refused Accept has its message
        // recorded in Errors, the plan is rejected, and the dialog reports false as a cancelled
        // dialog.
        trad().ExecPlanDialog = [=, this](TPlan &plan) {
            plan.SetValue("SEMESTER", semester);
            plan.SetValue("EDUYEAR", year);
            plan.SetValue("MARKSYSTEM", markSystem);
            try {
                plan.Accept();
            } catch (const LxError &error) {
                Errors << error.message();
                plan.Reject();
                return false;
            }
            return true;
        };
    }
    QStringList lines(qint64 student, int planId)
    {
        QStringList result;
        // Only line numbers 1 to 20 are read, so a line numbered higher never appears in the
        // result.
        for (int n = 1; n <= 20; ++n) {
            const QVariant discipline = scalar(
                    QStringLiteral("select DISCIPLINEID || ':' || ALLHOURS || ':' || ISRETAKE from "
                                   "STUDENTMARK where STUDENTID = %1 and PLANID = %2 and NUMORDER "
                                   "= %3")
                            .arg(student)
                            .arg(planId)
                            .arg(n));
            // A missing row gives null and is skipped. Under SQL concatenation rules, a row where
            // any of the three columns is null is skipped as well.
            if (!discipline.isNull())
                result << QString::number(n) + QLatin1Char('=') + discipline.toString();
        }
        return result;
    }
};

TEST_F(MarkBookTest, ThePageFollowsThePlansAndVariants)
{
    // Rows 0 to 3 are students 101 to 104. 102 gets a plan only, 103 a variant only, and 104 both,
    // which the case labels rely on.
    plan(102, 1, {"1:Н:э"});
    sql("insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE) values "
        "(500, 1, 2020, 'D')");
    sql("insert into STUDENT2VARIANT values (103, 1, 2020, 1, 500)");
    sql("insert into STUDENT2VARIANT values (104, 1, 2020, 1, 500)");
    plan(104, 1, {"1:Н:э"});
    ASSERT_NO_FATAL_FAILURE(start());
    // Each case starts the card on page before at the given row and expects the page after
    // reloading.
    struct Case
    {
        const char *what;
        int row;
        TMarkBook::Page before;
        TMarkBook::Page after;
    };
    const Case cases[] = {
            {"neither: the page stays", 0, TMarkBook::pgECTS, TMarkBook::pgECTS},
            {"plans only, on ECTS: traditional", 1, TMarkBook::pgECTS, TMarkBook::pgTrad},
            {"variants only, on traditional: ECTS", 2, TMarkBook::pgTrad, TMarkBook::pgECTS},
            {"both: the page stays", 3, TMarkBook::pgECTS, TMarkBook::pgECTS},
            {"both: the page stays", 3, TMarkBook::pgTrad, TMarkBook::pgTrad},
            {"orders page stays", 1, TMarkBook::pgOrders, TMarkBook::pgOrders},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(c.row);
        m_card->SetActivePage(c.before);
        m_card->LoadCard();
        // Whatever page is chosen must also be loaded, not only made active.
        EXPECT_EQ(m_card->ActivePage(), c.after);
        EXPECT_TRUE(m_card->PageLoaded(c.after));
    }
}

TEST_F(MarkBookTest, TitleAndSelectionMode)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    // One current student gives selection mode 1 and the student's name as the title. Three marked
    // rows give mode 2 and a count in the title.
    EXPECT_EQ(m_card->SelectionMode(), 1);
    EXPECT_EQ(m_card->Title(), "Андреев");
    mark({0, 1, 2});
    m_card->LoadCard();
    EXPECT_EQ(m_card->SelectionMode(), 2);
    EXPECT_EQ(m_card->Title(), "Выделено: 3");
}

TEST_F(MarkBookTest, ANewLineInAnEmptyPlanIsNumberOneAndIsWrittenThroughTheProcedure)
{
    // The plan exists but has no lines, so the first free number is 1.
    plan(101, 1, {});
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    ASSERT_TRUE(trad().HasPlans());
    EXPECT_EQ(trad().NextNumOrder(), 1);
    ASSERT_TRUE(trad().AppendLine());
    EXPECT_EQ(trad().LineValue(0, "NUMORDER").toInt(), 1);
    trad().SetLineValue(0, "DISCIPLINEID", 2);
    // Choosing discipline 2 fills in its kind on its own.
    EXPECT_EQ(trad().LineValue(0, "DISCIPLINETYPE").toString(), "Н") << "the discipline's kind";
    trad().SetLineValue(0, "FORMREPORT", "з");
    trad().SetLineValue(0, "ALLHOURS", "72");
    trad().PostLine();
    // A freshly posted line has no mark, which is stored as 0.
    EXPECT_EQ(trad().LineValue(0, "MARKID").toInt(), 0);
    EXPECT_TRUE(m_card->Modified());
    // The posted but unsaved line already takes number 1, so the next free number becomes 2.
    EXPECT_EQ(trad().NextNumOrder(), 2);
    m_card->SaveChanges();
    EXPECT_EQ(lines(101, 202001), QStringList{"1=2:72:0"});
    EXPECT_FALSE(m_card->Modified());
}

TEST_F(MarkBookTest, TheMarkFilterFollowsScaleAndForm)
{
    // The fifth argument is the scale. Plan 202001 uses the 5-point scale and 202002 the 12-point
    // one. Each line string is discipline:kind:form, optionally followed by :hours.
    plan(101, 1, {"1:Н:э", "1:Н:з", "1:Н:-", "2:Н:дд"}, 5);
    plan(101, 2, {"1:Н:э", "1:Н:з"}, 12);
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    struct Case
    {
        int planId;
        int line;
        QList<int> marks;
    };
    // The expected ids show how the filter works: an exam ("э", and "дд" alike) offers 0 to 4 and
    // 7 on the 5-point scale, but 0, 7 and 101 to 112 on the 12-point scale. A credit ("з") offers
    // 0, 5, 6 and 7 on either scale. A line with form "-" offers only 0.
    const Case cases[] = {
            {202001, 0, {0, 1, 2, 3, 4, 7}},
            {202001, 1, {0, 5, 6, 7}},
            {202001, 2, {0}},
            {202001, 3, {0, 1, 2, 3, 4, 7}},
            {202002, 0, {0, 7, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}},
            {202002, 1, {0, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 line %2").arg(c.planId).arg(c.line).toStdString());
        trad().SetCurrentPlan(c.planId);
        trad().SetCurrentLine(c.line);
        QList<int> offered;
        for (const TMarkBookTrad::Item &item : trad().OfferedMarks())
            offered << item.id.toInt();
        EXPECT_EQ(offered, c.marks);
    }
    // A mark the filter does not offer is refused.
    trad().SetCurrentPlan(202001);
    trad().SetCurrentLine(1);
    EXPECT_THROW(trad().SetLineValue(1, "MARKID", 1), LxError);
    trad().SetLineValue(1, "MARKID", 5);
    EXPECT_NO_THROW(trad().PostLine());
}

TEST_F(MarkBookTest, ALineOnASheetShowsTheSheetsDateAndNumberReadOnly)
{
    plan(101, 1, {"1:Н:э"});
    sql("insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE) values (77, 'В-12', "
        "'2021-01-15')");
    // The line gets its own number and date, which differ from the sheet's.
    sql("update STUDENTMARK set TESTLISTID = 77, LISTNUM = 'own', EXAMINATIONDATE = '2000-01-01'");
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    // The card shows the sheet's number and date rather than the line's own values.
    EXPECT_EQ(trad().LineValue(0, "LISTNUM").toString(), "В-12");
    EXPECT_EQ(trad().LineValue(0, "EXAMINATIONDATE").toDate(), QDate(2021, 1, 15));
    EXPECT_TRUE(trad().LineOnSheet());
    EXPECT_FALSE(trad().CanEditValue(0, "LISTNUM"));
    EXPECT_FALSE(trad().CanEditValue(0, "EXAMINATIONDATE"));
    EXPECT_THROW(trad().SetLineValue(0, "LISTNUM", "x"), LxError);
    // Writing the line's hours keeps its own number and date.
    trad().SetLineValue(0, "ALLHOURS", 10);
    trad().PostLine();
    m_card->SaveChanges();
    // The stored LISTNUM stays "own", so showing the sheet's number never writes it into the line.
    EXPECT_EQ(scalar("select LISTNUM from STUDENTMARK").toString(), "own");
    // The sheet cannot be opened while changes wait.
    trad().SetLineValue(0, "ALLHOURS", 11);
    trad().OpenTestList();
    EXPECT_EQ(Errors,
              QStringList{
                      "Перед открытием ведомости необходимо подтвердить или отменить изменения."});
}

// With several students selected, only the hours stay editable and no line can be added. The
// queued No answer limits a change to the current student.
TEST_F(MarkBookTest, SeveralStudentsChangeHoursOnlyAndNoKeepsTheOthers)
{
    for (qint64 id : {101, 102, 103})
        plan(id, 1, {"1:Н:э:10", "2:Н:з:20"});
    ASSERT_NO_FATAL_FAILURE(start());
    mark({0, 1, 2});
    m_card->LoadCard();
    ASSERT_EQ(m_card->SelectionMode(), 2);
    EXPECT_FALSE(trad().CanEditValue(0, "MARKID"));
    EXPECT_FALSE(trad().CanEditValue(0, "DISCIPLINEID"));
    EXPECT_TRUE(trad().CanEditValue(0, "ALLHOURS"));
    EXPECT_FALSE(trad().AppendLine());

    Answers = {MsgButton::No};
    trad().SetLineValue(0, "ALLHOURS", 50);
    trad().PostLine();
    m_card->SaveChanges();
    // After the No answer, only student 101 gets 50 hours, while 102 keeps 10.
    EXPECT_EQ(lines(101, 202001), (QStringList{"1=1:50:0", "2=2:20:0"}));
    EXPECT_EQ(lines(102, 202001), (QStringList{"1=1:10:0", "2=2:20:0"}));

    // The second change gets no new queued answer and reaches all three students.
    trad().SetLineValue(0, "ALLHOURS", 60);
    trad().PostLine();
    m_card->SaveChanges();
    for (qint64 id : {101, 102, 103})
        EXPECT_EQ(lines(id, 202001), (QStringList{"1=1:60:0", "2=2:20:0"}));
    EXPECT_EQ(journalRows("*"), 1) << "the hours are a change, not a deletion";
    EXPECT_EQ(journalRows("-"), 0);
}

TEST_F(MarkBookTest, CancelAfterAddingAPlanLeavesNeitherPlanNorJournalRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    // The dialog answers semester 3 of 2021 on the 12-point scale, giving plan id 202103.
    planDialog(3, 2021, 12);
    trad().AddPlan();
    EXPECT_EQ(trad().CurrentPlanId(), 202103);
    EXPECT_EQ(trad().MarkSystem(), 12) << "the chosen scale goes in with the plan";
    EXPECT_TRUE(m_card->Modified());
    // Cancelling the card drops the added plan entirely, with no STUDENTPLAN row and no journal
    // row left.
    ASSERT_TRUE(m_card->CancelChanges(true));
    EXPECT_EQ(scalar("select count(*) from STUDENTPLAN").toInt(), 0);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_FALSE(trad().HasPlans());

    // ExecPlanDialog is still set from planDialog, so the same answers are used again. This time
    // the plan is saved with its scale and one "+" journal row.
    trad().AddPlan();
    m_card->SaveChanges();
    EXPECT_EQ(scalar("select MARKSYSTEM from STUDENTPLAN where STUDENTID = 101").toInt(), 12);
    EXPECT_EQ(journalRows("+"), 1);
}

TEST_F(MarkBookTest, ASecondPlanOfASemesterIsRefusedByName)
{
    // An existing plan for semester 3 of 2021, whose id 202103 is the same key the dialog would
    // produce.
    plan(101, 3, {"1:Н:э"}, 5, 2021);
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    planDialog(3, 2021, 5);
    trad().AddPlan();
    ASSERT_EQ(Errors.size(), 1);
    // The refusal message names the clashing plan by its title.
    EXPECT_TRUE(Errors.at(0).contains("3 семестр 2021/22")) << Errors.at(0).toStdString();
    EXPECT_FALSE(m_card->Modified());
    m_card->SaveChanges();
    EXPECT_EQ(scalar("select count(*) from STUDENTPLAN").toInt(), 1);
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(MarkBookTest, MovingAPracticeLineCarriesItsRow)
{
    plan(101, 1, {"1:Н:э", "3:П:з", "2:Н:э"});
    sql("insert into STUDENTPRACTICEINFO (STUDENTID, PLANID, NUMORDER, PRACTWEEKS) values (101, "
        "202001, 2, 4)");
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    trad().SetCurrentLine(1);
    EXPECT_TRUE(trad().PracticeShown());
    EXPECT_EQ(trad().PracticeValue("PRACTWEEKS").toInt(), 4);
    // Moving down takes the practice line from index 1 to 2, and its practice row moves with it.
    trad().Move(true);
    EXPECT_EQ(trad().CurrentLine(), 2);
    EXPECT_TRUE(trad().PracticeShown());
    EXPECT_EQ(trad().PracticeValue("PRACTWEEKS").toInt(), 4);
    // Two moves up take it from index 2 to 0. The stored order becomes 3, 1, 2, and the practice
    // row's NUMORDER becomes 1.
    trad().Move(false);
    trad().Move(false);
    m_card->SaveChanges();
    EXPECT_EQ(lines(101, 202001), (QStringList{"1=3:0:0", "2=1:0:0", "3=2:0:0"}));
    EXPECT_EQ(scalar("select NUMORDER from STUDENTPRACTICEINFO").toInt(), 1);
}

TEST_F(MarkBookTest, RetakeDeleteAndRenumberAsAnOperator)
{
    plan(101, 1, {"1:Н:э:30", "2:Н:з:20", "3:П:-:10"});
    // A named operator who holds only the MarkBookEdit right.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookEdit=1"));
    m_card->LoadCard();
    ASSERT_TRUE(m_card->CanEdit());
    trad().SetCurrentLine(0);
    trad().AddRetake();
    trad().SetCurrentLine(1);
    trad().DeleteDiscipline();
    trad().SetCurrentLine(1);
    EXPECT_FALSE(trad().CanAddRetake()) << "a line without final control";
    // Renumbering closes the gap left by the deletion: the lines become 1, 2 and 3, with the
    // retake last.
    trad().Renum();
    trad().SetCurrentLine(0);
    trad().SetLineValue(0, "MARKID", 4);
    trad().PostLine();
    planDialog(2, 2020, 5);
    trad().AddPlan();
    trad().SetCurrentPlan(202001);
    trad().SetCurrentLine(1);
    trad().SetPracticeValue("PRACTPOST", "Медбрат");
    m_card->SaveChanges();
    EXPECT_EQ(lines(101, 202001), (QStringList{"1=1:30:0", "2=3:10:0", "3=1:30:1"}));
    EXPECT_EQ(scalar("select PRACTPOST from STUDENTPRACTICEINFO").toString(), "Медбрат");
    EXPECT_EQ(scalar("select count(*) from STUDENTPLAN").toInt(), 2);
    // Deleting the discipline writes one "-" journal row, and the added plan writes one "+" row.
    EXPECT_EQ(journalRows("-"), 1);
    EXPECT_EQ(journalRows("+"), 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(MarkBookTest, WithoutTheRightNothingIsWritten)
{
    plan(101, 1, {"1:Н:э"});
    // A user with only the view right: every edit path is refused, either by returning false or by
    // throwing.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1"));
    m_card->LoadCard();
    EXPECT_FALSE(m_card->CanEdit());
    EXPECT_FALSE(trad().CanEditValue(0, "ALLHOURS"));
    EXPECT_FALSE(trad().AppendLine());
    EXPECT_THROW(trad().AddRetake(), LxError);
    EXPECT_FALSE(m_card->SetNoteText("x"));
}

TEST_F(MarkBookTest, AMissingOrdersPlugInIsToldAndTheCardGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    // Without the Orders module, ShowOrder reports an error and returns false. The card stays
    // usable, and the note is still written to STUDENTS.EDUNOTE.
    EXPECT_FALSE(m_card->ShowOrder(1));
    EXPECT_EQ(Errors, QStringList{"Модуль \"Orders\" не найден"});
    m_card->SetActivePage(TMarkBook::pgNote);
    EXPECT_TRUE(m_card->SetNoteText("после ошибки"));
    m_card->SaveChanges();
    EXPECT_EQ(scalar("select EDUNOTE from STUDENTS where STUDENTID = 101").toString(),
              "после ошибки");
}

TEST_F(MarkBookTest, DeletingAPlanForSeveralStudents)
{
    for (qint64 id : {101, 102, 103})
        plan(id, 1, {"1:Н:э"});
    ASSERT_NO_FATAL_FAILURE(start());
    // Rows 0 and 1 are marked, so plans are deleted for two of the three students and the third
    // keeps its plan and line.
    mark({0, 1});
    m_card->LoadCard();
    trad().DeletePlan();
    m_card->SaveChanges();
    EXPECT_EQ(scalar("select count(*) from STUDENTPLAN").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from STUDENTMARK").toInt(), 1);
    // The journal holds one parent row for the action and one child row per student under it.
    EXPECT_EQ(scalar("select count(*) from JOURNAL_ACTIONS where PARENTID = (select max(ID) from "
                     "JOURNAL_ACTIONS where MODULENAME = 'Учебная карточка')")
                      .toInt(),
              2)
            << "one row per student under the journal row";
}

} // namespace

namespace {

TEST_F(MarkBookTest, AnEditedPlanMovesToItsNewKeyAndStaysSelected)
{
    // Plan 202001 has two lines, the second a practice line with a practice row. Plan 202002
    // exists so that the list of plan titles has to be re-sorted.
    plan(101, 1, {"1:Н:э", "3:П:з"});
    sql("insert into STUDENTPRACTICEINFO (STUDENTID, PLANID, NUMORDER, PRACTWEEKS) values (101, "
        "202001, 2, 3)");
    plan(101, 2, {"2:Н:з"});
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    trad().SetCurrentPlan(202001);
    // This dialog leaves the scale as it was and only moves the plan to semester 3 of 2021.
    trad().ExecPlanDialog = [](TPlan &plan) {
        plan.SetValue("SEMESTER", 3);
        plan.SetValue("EDUYEAR", 2021);
        plan.Accept();
        return true;
    };
    trad().EditPlan();
    EXPECT_EQ(trad().CurrentPlanId(), 202103);
    // Titles are ordered by plan id, so the edited plan 202103 now comes after 202002.
    EXPECT_EQ(trad().PlanTitles(),
              (QStringList{"2 семестр 2020/21 уч. года", "3 семестр 2021/22 уч. года"}));
    EXPECT_EQ(trad().LineCount(), 2);
    m_card->SaveChanges();
    EXPECT_EQ(trad().CurrentPlanId(), 202103) << "kept across the save";
    // The practice row follows the plan to its new id, and the change writes one "*" journal row.
    EXPECT_EQ(scalar("select PLANID from STUDENTPRACTICEINFO").toInt(), 202103);
    EXPECT_EQ(journalRows("*"), 1);
}

} // namespace
