/*
 * Tests the curriculum dialogs TPlanInfo, which creates and edits a curriculum's title, and
 * TPlanConfirm, which records its confirming order. Each test checks what reaches EPTITLE and the
 * journal, and when a dialog refuses. Ok() throws on refused input and keeps the entered values
 * for another try. Cancel writes nothing.
 */
#include "planconfirm.h"
#include "planinfo.h"
#include "studyplanfixture.h"

#include <lxlib/lxerror.h>

namespace {

// Returns the ErrorMessage text of a thrown std::exception, or an empty string when nothing was
// thrown.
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

class PlanDialogsTest : public StudyPlanFixture
{};

TEST_F(PlanDialogsTest, ANewCurriculumStartsFromTheFilterAndIsJournalled)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanEdit=1"));
    TPlanInfo info;
    // The new curriculum takes year 2026 and semester 1 from the filter. The speciality stays null
    // and the scale defaults to 5.
    info.OpenNew({2026, 1, {}, {}});
    EXPECT_EQ(info.Value("EDUYEAR").toInt(), 2026);
    EXPECT_EQ(info.Value("SEMESTER").toInt(), 1);
    EXPECT_TRUE(info.Value("SPECIALITYID").isNull());
    EXPECT_EQ(info.Value("MARKSYSTEM").toInt(), 5);
    // Bad values are refused and the dialog's values stay for another try.
    info.SetValue("SEMESTER", 13);
    EXPECT_EQ(messageOf([&] { info.Ok(); }), "Семестр должен быть числом от 1 до 12");
    // A non-numeric STREAM is refused by SetValue itself, while semester 13 is refused only by Ok.
    EXPECT_FALSE(messageOf([&] { info.SetValue("STREAM", "второй"); }).isEmpty());
    info.SetValue("SEMESTER", 1);
    info.SetValue("SPECIALITYID", 4);
    info.SetValue("STREAM", "2");
    info.SetValue("MARKSYSTEM", 12);
    // Ok returns the new EPTITLEID. The journal row is marked "+" and shows speciality 4 by its
    // name.
    const qint64 id = info.Ok();
    EXPECT_EQ(scalar(QStringLiteral("select EDUYEAR || ':' || SEMESTER || ':' || SPECIALITYID || "
                                    "':' || STREAM || ':' || MARKSYSTEM from EPTITLE where "
                                    "EPTITLEID = %1")
                             .arg(id))
                      .toString(),
              "2026:1:4:2:12");
    EXPECT_EQ(journal(),
              QStringList{"+:Создание учебного плана. Уч. год: 2026; Семестр: 1; Специальность: "
                          "Фармация; Поток: 2 Доп. инфо: "});
    // The window goes to the new curriculum.
    TStudyPlans &p = plans({2026, {}, {}, {}});
    // With a filter of year 2026, ReopenPlans makes the new id current.
    p.ReopenPlans(id);
    EXPECT_EQ(p.CurrentPlanId().toLongLong(), id);
}

TEST_F(PlanDialogsTest, EditingIsJournalledOnlyWhenItIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        TPlanInfo info;
        info.OpenEdit(Plan1);
        info.SetValue("ABOUT", "изменённый");
        info.Cancel();
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(scalar("select ABOUT from EPTITLE where EPTITLEID = 1001").toString(), "основной");
    TPlanInfo info;
    info.OpenEdit(Plan1);
    info.SetValue("ABOUT", "изменённый");
    info.Ok();
    // The journal row shows ABOUT as it was before the edit, while EPTITLE holds the new value.
    EXPECT_EQ(journal(),
              QStringList{"*:Редактирование учебного плана. Уч. год: 2025; Семестр: 1; "
                          "Специальность: Лечебное дело; Поток: 1 Доп. инфо: основной"});
    EXPECT_EQ(scalar("select ABOUT from EPTITLE where EPTITLEID = 1001").toString(), "изменённый");
}

TEST_F(PlanDialogsTest, ConfirmationRecordsTheUserOnce)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanConfirm=1"));
    // Cancelled: nothing written.
    {
        TPlanConfirm confirm;
        confirm.Open(Plan1);
        confirm.SetOrderNum("45-у");
        confirm.Cancel();
    }
    EXPECT_TRUE(scalar("select ORDERNUM from EPTITLE where EPTITLEID = 1001").isNull());
    TPlanConfirm confirm;
    confirm.Open(Plan1);
    confirm.SetOrderNum("45-у");
    // An order number without a date is refused and nothing is written.
    EXPECT_EQ(messageOf([&] { confirm.Ok(); }), "Не указана дата приказа");
    confirm.SetOrderDate(QDate(2025, 9, 1));
    confirm.Ok();
    // The order number, the date and USERID 11 are written together.
    EXPECT_EQ(scalar("select ORDERNUM || ':' || ORDERDATE || ':' || USERID from EPTITLE where "
                     "EPTITLEID = 1001")
                      .toString(),
              "45-у:2025-09-01:11");
    // Confirmed once: the dialog refuses it, and so does the window's command.
    TPlanConfirm again;
    EXPECT_EQ(messageOf([&] { again.Open(Plan1); }), "Учебный план уже утверждён приказом № 45-у");
    // The list model also reports row 0, curriculum 1001, as confirmed.
    TStudyPlans &p = plans();
    EXPECT_TRUE(p.PlanConfirmed(0));
    // Changing the number later keeps the user who confirmed it.
    sql("update EPTITLE set ORDERNUM = '46-у' where EPTITLEID = 1001");
    // A later change of ORDERNUM leaves USERID as it was.
    EXPECT_EQ(scalar("select USERID from EPTITLE where EPTITLEID = 1001").toInt(), 11);
    // Without the right the dialog does not open.
    EXPECT_TRUE(messageOf([&] { TPlanInfo().OpenEdit(Plan2); }).startsWith("Недостаточно прав"));
    // Neither confirming nor the refused edit wrote a journal row.
    EXPECT_TRUE(journal().isEmpty());
}
