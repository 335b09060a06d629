// The credit curricula: their content, read-only curricula, cancelling confirmations, and the
// delivery master.

#include "bdelivermaster.h"
#include "bstudyplanfixture.h"
#include "bstudyplans.h"
#include "fmbdelivermaster.h"
#include "fmbstudyplans.h"

#include <planconfirm.h>
#include <planinfo.h>

#include <frdeliverystudents.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

class CurriculaTest : public BStudyPlanFixture
{
protected:
    // Each call builds a new TBStudyPlans and replaces the previous one. Ask returns the fixture's
    // answer, and Confirm is true only when that answer is Yes. Call it only after logging in.
    TBStudyPlans &plans()
    {
        m_plans = std::make_unique<TBStudyPlans>(&m_application, &Entries);
        m_plans->Ask = [this](const QString &text) { return answer(text); };
        m_plans->Confirm = [this](const QString &text) { return answer(text) == MsgButton::Yes; };
        m_plans->OpenPlans({});
        return *m_plans;
    }
    void TearDown() override
    {
        // The curricula object is destroyed first, while the base fixture's state it was built on
        // still exists.
        m_plans.reset();
        BStudyPlanFixture::TearDown();
    }
    QStringList items(qint64 plan)
    {
        // Returns the curriculum's variant ids, ascending, as strings.
        return rows(QStringLiteral("select VARIANTID from B_STUDYPLAN_ITEMS where STUDYPLANID = "
                                   "%1 order by 1")
                            .arg(plan));
    }
    std::unique_ptr<TBStudyPlans> m_plans;
};

TEST_F(CurriculaTest, OneDisciplinePerCurriculumOnAddAndOnReplace)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    TBStudyPlans &p = plans();
    ASSERT_EQ(p.PlanCount(), 1);
    EXPECT_FALSE(p.ReadOnly());
    // The rows come in this order: variant 100 with modules 101 and 102, variant 110 with module
    // 112, and the total last at row 5.
    ASSERT_EQ(p.Items().rowCount(), 6); // two variants, three modules, the total
    EXPECT_TRUE(p.IsTotal(5));
    EXPECT_EQ(p.VariantOfRow(5), 0);
    EXPECT_EQ(p.VariantOfRow(2), 100);
    EXPECT_EQ(TBStudyPlans::ItemTitle(p.Items(), 0), "Анатомия (Н)");
    EXPECT_EQ(TBStudyPlans::ItemTitle(p.Items(), 1), "1. Кости");
    EXPECT_EQ(TBStudyPlans::ItemTitle(p.Items(), 5), "Всего:");

    // Variant 111 has the same discipline as 110, which is already in the plan, so the add is
    // refused and nothing becomes pending.
    choose(111, 2); // Биология is there
    EXPECT_EQ(MessageOf([&] { p.AddVariant(); }), "Такая дисциплина уже есть в плане.");
    EXPECT_FALSE(p.ChangesPending());
    choose(120, 3);
    EXPECT_TRUE(p.AddVariant());
    EXPECT_TRUE(p.ChangesPending());
    // Химия has no modules, so the add brings only one row, giving 7.
    EXPECT_EQ(p.Items().rowCount(), 7);
    // Replacing Анатомия (row 0) by Химия, which is there now, is refused; Биология by its
    // other version is allowed.
    EXPECT_EQ(MessageOf([&] { p.ReplaceVariant(0); }), "Такая дисциплина уже есть в плане.");
    choose(111, 2);
    // A successful locate moves the data set's current row to variant 110, so that row is read
    // back here; otherwise -1.
    const int biology = p.Items().locate("VARIANTID", 110) ? p.Items().currentRow() : -1;
    EXPECT_TRUE(p.ReplaceVariant(biology));
    // The total row is never replaced or removed.
    EXPECT_FALSE(p.RemoveVariant(p.Items().rowCount() - 1));
    // After the save, 111 has taken the place of 110 and 120 has been added.
    p.Save();
    EXPECT_EQ(items(500), QStringList({"100", "111", "120"}));
    // The removal is only pending, so CancelChanges leaves the database as it was saved.
    EXPECT_TRUE(p.RemoveVariant(0));
    p.CancelChanges();
    EXPECT_EQ(items(500), QStringList({"100", "111", "120"}));
}

TEST_F(CurriculaTest, ConfirmedAndForeignCurriculaAreReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // Curriculum 501 carries a PACKAGEID, which makes it foreign; 500 gets an order number and
    // date, which make it confirmed. Both must be read-only.
    sql("insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, PACKAGEID) values (501, "
        "2025, 2, 7);\n"
        "update B_STUDYPLAN_TITLE set ORDERNUM = '5-к', ORDERDATE = '2025-08-30' where "
        "STUDYPLANID = 500");
    TBStudyPlans &p = plans();
    ASSERT_EQ(p.PlanCount(), 2);
    choose(120, 3);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(p.SetCurrentPlan(row));
        EXPECT_TRUE(p.ReadOnly());
        EXPECT_FALSE(MessageOf([&] { p.AddVariant(); }).isEmpty());
        EXPECT_FALSE(MessageOf([&] { p.RemoveVariant(0); }).isEmpty());
        const qint64 id = p.CurrentPlanId().toLongLong();
        EXPECT_FALSE(MessageOf([&] { TPlanInfo(TPlanTables::Credit()).OpenEdit(id); }).isEmpty());
        EXPECT_FALSE(
                MessageOf([&] { TPlanInfo::DeletePlan(id, TPlanTables::Credit()); }).isEmpty());
    }
    // Adding is refused before the selector is opened, so it is never called.
    EXPECT_EQ(Entries.Selects, 0);
    // A foreign curriculum cannot be confirmed either.
    EXPECT_TRUE(MessageOf([&] { TPlanConfirm(TPlanTables::Credit()).Open(501); })
                        .endsWith("Невозможно утвердить учебный план, т.к. он был создан в другой "
                                  "БД."));
    EXPECT_EQ(items(500), QStringList({"100", "110"}));
    EXPECT_EQ(scalar("select count(*) from B_STUDYPLAN_TITLE").toInt(), 2);
}

TEST_F(CurriculaTest, CancellingSeveralConfirmationsIsAllOrNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // Three curricula are confirmed: 500, 501, which is also foreign, and 502.
    sql("update B_STUDYPLAN_TITLE set ORDERNUM = '5-к', ORDERDATE = '2025-08-30' where "
        "STUDYPLANID = 500;\n"
        "insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, ORDERNUM, ORDERDATE, "
        "PACKAGEID) values (501, 2025, 2, '6-к', '2025-08-30', 7);\n"
        "insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, ORDERNUM, ORDERDATE) "
        "values (502, 2025, 3, '7-к', '2025-08-30')");
    // The coalesce calls give null columns a fixed text, so the snapshots can be compared as
    // strings.
    const QString confirmed = "select STUDYPLANID, coalesce(ORDERNUM, '-'), coalesce(ORDERDATE, "
                              "'2000-01-01') from B_STUDYPLAN_TITLE order by 1";
    const QStringList before = rows(confirmed);
    TBStudyPlans &p = plans();
    // Because 501 is in the batch, the whole batch fails, and neither the titles nor the journal
    // change.
    const QString error = MessageOf([&] { p.CancelConfirmation({500, 501, 502}); });
    EXPECT_TRUE(error.endsWith("т.к. он был создан в другой БД.")) << error.toStdString();
    EXPECT_EQ(rows(confirmed), before);
    EXPECT_TRUE(journal().isEmpty());
    DefaultAnswer = MsgButton::No;
    // When the user answers No, the call returns false and nothing is cancelled.
    EXPECT_FALSE(p.CancelConfirmation({500, 502}));
    DefaultAnswer = MsgButton::Yes;
    EXPECT_TRUE(p.CancelConfirmation({500, 502}));
    EXPECT_EQ(rows("select STUDYPLANID from B_STUDYPLAN_TITLE where ORDERNUM is null and USERID "
                   "is null order by 1"),
              QStringList({"500", "502"}));
    const QStringList log = journal();
    // The journal holds one header row followed by one indented child row for each cancelled
    // curriculum.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], "-:Отмена утверждения планов");
    EXPECT_TRUE(log[1].startsWith("  *:Уч. год: 2025; Семестр: 1;"));
}

class DeliverTest : public BStudyPlanFixture
{
protected:
    void SetUp() override
    {
        // The base data comes first, since these rows refer to its variants 120 to 150.
        BStudyPlanFixture::SetUp();
        // 600: confirmed, 2025 semester 1, Химия and three electives; 601: one elective.
        sql("insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, SPECIALITYID, "
            "STREAM, ABOUT, ORDERNUM, ORDERDATE) values (600, 2025, 1, 1, 1, 'кредитный', '9-к', "
            "'2025-08-30');\n"
            "insert into B_STUDYPLAN_ITEMS values (600, 120);\n"
            "insert into B_STUDYPLAN_ITEMS values (600, 130);\n"
            "insert into B_STUDYPLAN_ITEMS values (600, 140);\n"
            "insert into B_STUDYPLAN_ITEMS values (600, 150);\n"
            "insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, ORDERNUM, ORDERDATE) "
            "values (601, 2025, 1, '10-к', '2025-08-30');\n"
            "insert into B_STUDYPLAN_ITEMS values (601, 120);\n"
            "insert into B_STUDYPLAN_ITEMS values (601, 130);");
    }
    // Rows are ordered by student, then by variant.
    QStringList delivered()
    {
        return rows("select STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID from "
                    "STUDENT2VARIANT order by 1, 5");
    }
    QStringList Asked;
};

TEST_F(DeliverTest, ElectivesArePreCheckedOnlyWhenThereIsOne)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    TBDeliverMaster one(&m_application, &Entries);
    one.Prepare(601);
    EXPECT_EQ(one.ElectiveCount(), 1);
    // Curriculum 601 has a single elective, 130, so it is checked along with the required 120.
    EXPECT_EQ(one.CheckedVariants(), "130,120"); // in the tree's order, by name

    TBDeliverMaster master(&m_application, &Entries);
    master.Confirm = [this](const QString &text) {
        Asked << text;
        return answer(text) == MsgButton::Yes;
    };
    master.Prepare(600);
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::TreePage);
    EXPECT_FALSE(master.CanBack());
    EXPECT_EQ(master.ElectiveCount(), 3);
    // With three electives, none is pre-checked and only the required discipline is checked.
    EXPECT_EQ(master.CheckedVariants(), "120");
    Answers = {MsgButton::No};
    // Answering No to the warning keeps the master on the tree page.
    EXPECT_FALSE(master.Next());
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::TreePage);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0],
              "Внимание! Не выбрана ни одна элективная дисциплина.\r\nВы хотите продолжить?");
    master.TreeModel().setChecked(140, true);
    // Once an elective is checked, Next does not ask again, so Asked keeps its single entry.
    EXPECT_TRUE(master.Next());
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::StudentsPage);
    EXPECT_TRUE(master.CanBack());
    master.Back();
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::TreePage);
    EXPECT_EQ(master.CheckedVariants(), "140,120"); // back to page 3 keeps the checks
}

TEST_F(DeliverTest, StudentsWhoHaveADisciplineAreGreyAndTheDeliveryIsJournaled)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    // Student 102 already has variant 120; register rows 0 to 2 are students 101 to 103.
    sql("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID) "
        "values (102, 3, 2025, 1, 120)");
    mark({0, 1, 2});
    TBDeliverMaster master(&m_application, &Entries);
    master.Confirm = [](const QString &) { return true; };
    master.Prepare(600);
    master.TreeModel().setChecked(130, true);
    ASSERT_TRUE(master.Next());
    ASSERT_EQ(master.Students().Students().size(), 3);
    // Student 102 already has a plan, so he starts unchecked and cannot be checked.
    EXPECT_TRUE(master.Students().Students()[1].hasPlan);
    EXPECT_FALSE(master.Students().Students()[1].checked);
    EXPECT_FALSE(master.SetStudentChecked(1, true));
    EXPECT_TRUE(master.Description().startsWith("Уч. год: 2025; Семестр: 1; Специальность: "));
    master.Deliver();
    // Student 102 gets nothing new and keeps only his existing row; the others get both 120 and
    // the checked elective 130.
    EXPECT_EQ(delivered(),
              QStringList({"101:3:2025:1:120",
                           "101:4:2025:1:130",
                           "102:3:2025:1:120",
                           "103:3:2025:1:120",
                           "103:4:2025:1:130"}));
    const QStringList log = journal();
    // The journal holds the header and one child row for each delivered student, two here.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("*:Разнесение учебного плана. Уч. год: 2025; Семестр: 1;"));
    EXPECT_TRUE(log[1].startsWith("  *:Андреев"));
    EXPECT_TRUE(log[2].startsWith("  *:Васильев"));
}

TEST_F(DeliverTest, AnErrorAtAnyStudentUndoesTheWholeDelivery)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    mark({0, 1, 2});
    TBDeliverMaster master(&m_application, &Entries);
    master.Prepare(601);
    // No Confirm is set; curriculum 601 already has its one elective checked.
    ASSERT_TRUE(master.Next());
    // Another workplace gives Васильев Химия meanwhile.
    sql("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, VARIANTID) "
        "values (103, 3, 2025, 1, 120)");
    // The failure names the student, and it undoes every row the delivery had written, leaving
    // only the outside insert.
    const QString error = MessageOf([&] { master.Deliver(); });
    EXPECT_TRUE(error.startsWith("Васильев")) << error.toStdString();
    EXPECT_EQ(delivered(), QStringList({"103:3:2025:1:120"}));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::StudentsPage);
    // Unchecking him, the delivery goes through.
    ASSERT_TRUE(master.SetStudentChecked(2, false));
    // Without student 103, the delivery writes 120 and 130 for students 101 and 102, which with
    // the outside row makes 5.
    master.Deliver();
    EXPECT_EQ(delivered().size(), 5);
}

TEST_F(DeliverTest, WithoutACurriculumTheUserChoosesDisciplines)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    mark({0});
    TBDeliverMaster master(&m_application, &Entries);
    // Without a curriculum, the master opens on the parameters page, where Next stays disabled
    // until a year and a semester are set.
    master.Prepare(0);
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::ParamsPage);
    EXPECT_FALSE(master.CanNext());
    master.SetEduYear(2025);
    master.SetSemester(1);
    master.SetByPlan(true);
    ASSERT_TRUE(master.Next());
    ASSERT_EQ(master.Plans().size(), 2);
    master.Back();
    // Switching off by-plan leads to an empty discipline tree, which is filled through the
    // selector.
    master.SetByPlan(false);
    ASSERT_TRUE(master.Next());
    EXPECT_EQ(master.CurrentPage(), TBDeliverMaster::TreePage);
    EXPECT_FALSE(master.CanNext()); // nothing to deliver yet
    choose(100, 1);
    EXPECT_TRUE(master.AddDiscipline());
    EXPECT_EQ(Entries.Selects, 1);
    choose(120, 3);
    EXPECT_TRUE(master.AddDiscipline());
    choose(100, 1);
    // A second variant of a discipline already in the list is refused.
    EXPECT_EQ(MessageOf([&] { master.AddDiscipline(); }), "Такая дисциплина уже есть в списке.");
    EXPECT_EQ(master.CheckedVariants(), "100,120");
    master.TreeModel().setChecked(100, false);
    master.TreeModel().setChecked(120, false);
    ASSERT_TRUE(master.Next());
    // With no curriculum, the speciality, stream and extra information parts stay empty.
    EXPECT_EQ(master.Description(),
              "Уч. год: 2025; Семестр: 1; Специальность: ; Поток:  Доп. инфо: ");
    // "Готово" with nothing checked is refused and writes nothing.
    EXPECT_EQ(MessageOf([&] { master.Deliver(); }),
              "Не отмечена ни одна дисциплина: разносить нечего");
    // The refused delivery wrote no rows and no journal entry.
    EXPECT_TRUE(delivered().isEmpty());
    EXPECT_TRUE(journal().isEmpty());
    master.Back();
    master.TreeModel().setChecked(120, true);
    ASSERT_TRUE(master.Next());
    master.Deliver();
    EXPECT_EQ(delivered(), QStringList({"101:3:2025:1:120"}));
}

TEST_F(DeliverTest, FromTheWindowTheMasterOpensOnTheDisciplinesWithoutBack)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    mark({0});
    TfmBDeliverMaster wizard(&m_application, &Entries);
    QStringList errors;
    wizard.ShowError = [&](const QString &message) { errors << message; };
    wizard.ShowInformation = [](const QString &) {};
    // On curriculum 601, the window opens on the tree page, whose two rows are variants 120 and
    // 130; Back and Finish are disabled there.
    wizard.Prepare(601);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    EXPECT_FALSE(wizard.FinishButton()->isEnabled());
    EXPECT_EQ(wizard.Master().TreeModel().rowCount(), 2);
    wizard.next();
    EXPECT_TRUE(wizard.BackButton()->isEnabled());
    EXPECT_TRUE(wizard.FinishButton()->isEnabled());
    // The students page lists only the one marked register row.
    EXPECT_EQ(wizard.StudentsPage()->Grid()->rowCount(), 1);
    wizard.finish();
    EXPECT_TRUE(errors.isEmpty());
    // Finishing delivers 120 and 130 to the one student, with no error shown.
    EXPECT_EQ(delivered().size(), 2);
}

TEST_F(CurriculaTest, TheWindowShowsTheContentAndFollowsTheRules)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    TfmBStudyPlans window(&m_application, &Entries);
    QStringList errors;
    window.ShowError = [&](const QString &message) { errors << message; };
    window.Actions().ShowError = window.ShowError;
    window.Plans().Ask = [](const QString &) { return MsgButton::No; };
    window.ShowWindow();
    EXPECT_EQ(window.PlansGrid()->model()->rowCount(), 1);
    EXPECT_TRUE(window.Action("actStudyPlansEditPlan")->isEnabled());
    EXPECT_TRUE(window.Action("actAdd")->isEnabled());
    // Saving stays disabled while no change is pending.
    EXPECT_FALSE(window.Action("actSave")->isEnabled());
    EXPECT_FALSE(window.Action("actMoveUp")->isEnabled());
    // Once every curriculum is confirmed through SQL, refreshing the current plan must disable
    // editing, deleting and adding, and enable delivery.
    sql("update B_STUDYPLAN_TITLE set ORDERNUM = '5-к', ORDERDATE = '2025-08-30'");
    window.Plans().RefreshCurrentPlan();
    EXPECT_FALSE(window.Action("actStudyPlansEditPlan")->isEnabled());
    EXPECT_FALSE(window.Action("actStudyPlansDeletePlan")->isEnabled());
    EXPECT_FALSE(window.Action("actAdd")->isEnabled());
    EXPECT_TRUE(window.Action("actStudyPlansDeliverPlan")->isEnabled());
    EXPECT_EQ(window.SelectedPlanIds(), QList<qint64>({500}));
    EXPECT_TRUE(errors.isEmpty());
}
