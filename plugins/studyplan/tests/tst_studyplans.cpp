/*
 * Tests the curriculum model TStudyPlans against the fixture's database, covering the filtered
 * list, copy and paste through SP_EPTITLES_PASTE, line checks at post, practice-line locks,
 * deletion with journal rows, the save question, line moves, rights, delivery, export and
 * SELECTEDIDS. Each test starts the fixture, optionally with a user and a rights text, and works
 * on plans(). Answers scripts the replies to questions in turn and Questions records the texts
 * that were asked. committedLines and journal read only what was committed, so a change shows
 * there only after Save.
 */
#include "studyplanfixture.h"

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

namespace {

// Turns an exception derived from std::exception into its message text. An empty result means
// nothing was thrown, so the tests check for a failure by asking for a non-empty message.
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

class StudyPlansTest : public StudyPlanFixture
{
protected:
    // The keys of the curricula there are, joined by ",".
    QString existingPlans()
    {
        fb::Transaction t(m_db.database());
        // Reads the keys in a transaction of its own that it commits; the caller splices the
        // joined list into a not in clause, so that clause yields only the curricula added after
        // this call.
        fb::Query q(t, "select EPTITLEID from EPTITLE");
        q.execute();
        QStringList keys;
        while (q.next())
            keys << q.value(0).toString();
        t.commit();
        return keys.join(',');
    }
};

TEST_F(StudyPlansTest, TheListFollowsTheFilterWithTitlesAndStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    ASSERT_EQ(p.PlanCount(), 2);
    // Curriculum 1001 has a stream and about text, so its title joins speciality, stream and about
    // with "; ". Curriculum 1002 has neither, so its title is the speciality alone.
    EXPECT_EQ(p.PlanTitle(0), "Лечебное дело; поток 1; основной");
    EXPECT_EQ(p.PlanTitle(1), "Лечебное дело");
    EXPECT_FALSE(p.PlanConfirmed(0));
    EXPECT_TRUE(p.PlanConfirmed(1));
    // The lines follow the current curriculum, in their order, with their sums.
    EXPECT_EQ(p.LineCount(), 3);
    EXPECT_EQ(p.LineValue(0, "ALLHOURS").toInt(), 144);
    // Sum adds the column over every line of the current curriculum: 144 + 72 + 108 = 324.
    EXPECT_EQ(p.Sum("ALLHOURS"), 144 + 72 + 108);
    EXPECT_TRUE(p.IsPractice(2));

    struct Case
    {
        TStudyPlans::Filter filter;
        int count;
    };
    // The filter fields are year, semester, speciality and stream, and an empty field sets no
    // condition. So year 2025 matches both curricula, semester 2 leaves 1002, speciality 1 with
    // stream 1 leaves 1001, and speciality 2 matches none.
    const Case cases[] = {
            {{2025, {}, {}, {}}, 2},
            {{2025, 2, {}, {}}, 1},
            {{{}, {}, 1, 1}, 1},
            {{{}, {}, 2, {}}, 0},
    };
    for (const Case &c : cases) {
        p.OpenPlans(c.filter);
        EXPECT_EQ(p.PlanCount(), c.count);
    }
    // The last filter leaves no current curriculum, and so no lines.
    EXPECT_EQ(p.LineCount(), 0);
}

TEST_F(StudyPlansTest, PasteCopiesAsTheFilterSays)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    struct Case
    {
        const char *name;
        QString ids;
        TStudyPlans::Filter target;
        QStringList copies; // "year:semester:speciality:stream:about:confirmed"
    };
    // A field the target leaves empty keeps the source's value. For example, 1001 (2025, semester
    // 1, speciality 1, stream 1) pasted with year 2026 and semester 3 gives 2026:3:1:1.
    const Case cases[] = {
            {"no target", "1001", {}, {"2025:1:1:1:основной:0"}},
            {"year and semester", "1001", {2026, 3, {}, {}}, {"2026:3:1:1:основной:0"}},
            {"speciality only", "1001", {{}, {}, 2, {}}, {"2025:1:2:1:основной:0"}},
            {"two ids with blanks",
             "1001, 1002",
             {2027, {}, {}, {}},
             {"2027:1:1:1:основной:0", "2027:2:1:::0"}},
            {"a confirmed source gives an unconfirmed copy",
             "1002",
             {2028, {}, {}, 4},
             {"2028:2:1:4::0"}},
            {"an id that is gone is skipped", "1002,999999", {2029, {}, {}, {}}, {"2029:2:1:::0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keys are taken before each paste so that only this case's copies are read back.
        const QString before = existingPlans();
        p.OpenPlans(c.target);
        // Copy keeps what the list selected; here the ids are given as the window gives them.
        QList<qint64> ids;
        // A key that no longer exists, 999999, is still passed on, and the paste must skip it.
        for (const QString &id : c.ids.split(','))
            ids << id.trimmed().toLongLong();
        p.CopyPlans(ids);
        // Copied joins the ids with commas and no spaces, so "1001, 1002" comes back as
        // "1001,1002".
        ASSERT_EQ(p.Copied(), c.ids.split(',').replaceInStrings(" ", "").join(','));
        p.PastePlans();
        EXPECT_TRUE(p.Copied().isEmpty());
        fb::Transaction t(m_db.database());
        fb::Query q(t,
                    "select EDUYEAR, SEMESTER, SPECIALITYID, STREAM, ABOUT, ORDERNUM, USERID, "
                    "EPTITLEID from EPTITLE where EPTITLEID not in ("
                            + before + ") order by EPTITLEID");
        q.execute();
        QStringList copies;
        QList<qint64> keys;
        while (q.next()) {
            // The last field is 0 only when both ORDERNUM and USERID are null, so a copy of the
            // confirmed 1002 must still show 0.
            copies << QStringList{q.value(0).toString(),
                                  q.value(1).toString(),
                                  q.value(2).toString(),
                                  q.value(3).toString(),
                                  q.value(4).toString(),
                                  q.value(5).isNull() && q.value(6).isNull() ? "0" : "1"}
                              .join(':');
            keys << q.value(7).toLongLong();
        }
        t.commit();
        EXPECT_EQ(copies, c.copies);
        // The lines keep their order and every column, under new keys.
        const QStringList sources = c.ids.split(',');
        // Pairing by position relies on the new keys rising in the order the sources were listed.
        // The missing id comes last, so it shortens keys without shifting the pairs.
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(committedLines(keys[i]), committedLines(sources[i].trimmed().toLongLong()));
    }
    // Blanks around the keys of a list; a bad item is an error naming it, and nothing of the
    // call is pasted.
    int count = scalar("select count(*) from EPTITLE").toInt();
    // The key list has blanks and a trailing comma. Both curricula are copied into year 2030, and
    // the null arguments keep each source's semester, speciality and stream.
    sql("execute procedure SP_EPTITLES_PASTE('1001, 1002 ,', 2030, null, null, null)");
    EXPECT_EQ(scalar("select count(*) from EPTITLE where EDUYEAR = 2030").toInt(), 2);
    count += 2;
    fb::Transaction t(*DM->DB());
    const QString message = messageOf([&] {
        fb::Query::run(t,
                       "execute procedure SP_EPTITLES_PASTE('1001,x12', null, null, null, null)");
    });
    // Rolling back after the error leaves only committed rows for the count below.
    t.rollback();
    EXPECT_TRUE(message.contains("x12")) << message.toStdString();
    EXPECT_EQ(scalar("select count(*) from EPTITLE").toInt(), count);
}

TEST_F(StudyPlansTest, PasteWaitsForUnsavedLines)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // CanPaste is false while a line edit is unsaved, and PastePlans then throws instead of
    // pasting; Save makes pasting possible again.
    p.CopyPlans({Plan2});
    EXPECT_TRUE(p.CanPaste());
    ASSERT_TRUE(p.SetLineValue(0, "HOURSSELF", 40));
    EXPECT_FALSE(p.CanPaste());
    EXPECT_FALSE(messageOf([&] { p.PastePlans(); }).isEmpty());
    p.Save();
    EXPECT_TRUE(p.CanPaste());
}

TEST_F(StudyPlansTest, LinesAreCheckedAtPostAndStayInEdit)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // A practice line without weeks.
    ASSERT_TRUE(p.AppendLine());
    // AppendLine places the new line after the three existing ones, with the next sort order and
    // "-" as its report form.
    EXPECT_EQ(p.LineValue(3, "SORTORDER").toInt(), 4);
    EXPECT_EQ(p.LineValue(3, "FORMREPORT").toString(), "-");
    // Choosing a discipline by name sets the line's type from that discipline, here the practice
    // type.
    ASSERT_TRUE(p.SetLineValue(3, "DISCIPLINEID", "Учебная практика"));
    EXPECT_EQ(p.LineValue(3, "DISCIPLINETYPE").toString(), "П");
    ASSERT_TRUE(p.SetLineValue(3, "PHOURS", 72));
    // A failed check at post throws but keeps the line in edit with the entered values, so the
    // user can correct them and post again.
    EXPECT_EQ(messageOf([&] { p.PostLine(); }),
              "Для практики необходимо ввести количество часов и недель.");
    EXPECT_TRUE(p.Editing());
    EXPECT_EQ(p.LineValue(3, "PHOURS").toInt(), 72);
    ASSERT_TRUE(p.SetLineValue(3, "PWEEKS", 1));
    // Negative hours.
    ASSERT_TRUE(p.SetLineValue(3, "HOURSPRACTICAL", "-5"));
    EXPECT_EQ(messageOf([&] { p.PostLine(); }), "Количество часов не может быть отрицательным.");
    EXPECT_TRUE(p.Editing());
    ASSERT_TRUE(p.SetLineValue(3, "HOURSPRACTICAL", 72));
    p.PostLine();
    EXPECT_FALSE(p.Editing());
    // Values that are no values at all are refused at the field.
    EXPECT_FALSE(messageOf([&] { p.SetLineValue(0, "HOURSSELF", "много"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { p.SetLineValue(0, "FORMREPORT", "ъ"); }).isEmpty());
    // A discipline no longer offered is not offered for a line.
    EXPECT_FALSE(messageOf([&] { p.SetLineValue(0, "DISCIPLINEID", "Латинский язык"); }).isEmpty());
    p.Save();
    EXPECT_EQ(committedLines(Plan1).last(), "4:4:П:-:0:72:0:0:0:72:1::");
}

TEST_F(StudyPlansTest, APracticeLineLocksItsClassHours)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    for (const char *column : {"HOURSTHEORETICAL", "HOURSLABORATORIAL", "HOURSSEMINAR"}) {
        EXPECT_FALSE(p.LineColumnEditable(2, column)) << column;
        EXPECT_TRUE(p.LineColumnEditable(0, column)) << column;
    }
    EXPECT_TRUE(p.LineColumnEditable(2, "HOURSPRACTICAL"));
    EXPECT_FALSE(messageOf([&] { p.SetLineValue(2, "HOURSTHEORETICAL", 4); }).isEmpty());
    // Another type unlocks them.
    ASSERT_TRUE(p.SetLineValue(2, "DISCIPLINETYPE", "Н"));
    EXPECT_FALSE(p.IsPractice(2));
    EXPECT_TRUE(p.LineColumnEditable(2, "HOURSTHEORETICAL"));
    EXPECT_TRUE(p.SetLineValue(2, "HOURSTHEORETICAL", 4));
}

TEST_F(StudyPlansTest, DeletingLinesWritesTheJournal)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // Three lines: one parent entry and a child naming each line.
    Answers = {MsgButton::No};
    EXPECT_FALSE(p.DeleteLines({0, 1, 2}));
    EXPECT_EQ(p.LineCount(), 3);
    EXPECT_TRUE(p.DeleteLines({0, 1, 2}));
    EXPECT_EQ(Questions.last(), "Вы действительно хотите удалить выделенные дисциплины?");
    EXPECT_EQ(p.LineCount(), 0);
    p.Save();
    EXPECT_EQ(journal(),
              QStringList({"-:Удаление выделенных дисциплин.",
                           "  -:Анатомия",
                           "  -:Биология",
                           "  -:Учебная практика"}));
    EXPECT_TRUE(committedLines(Plan1).isEmpty());
    // One line: one entry naming it.
    p.OpenPlans({2025, 2, {}, {}});
    EXPECT_TRUE(p.DeleteLines({0}));
    p.Save();
    EXPECT_EQ(journal().last(), "-:Удаление дисциплины. Химия");
}

TEST_F(StudyPlansTest, CancelTakesDeletedLinesAndTheirJournalBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // A deleted line and an edited value are both pending, and the journal rows for the deletion
    // wait for Save.
    ASSERT_TRUE(p.DeleteLines({1}));
    ASSERT_TRUE(p.SetLineValue(0, "HOURSSELF", 10));
    EXPECT_TRUE(p.ChangesPending());
    // Moving to another curriculum asks; Cancel stays, No drops the changes.
    Answers = {MsgButton::Cancel};
    EXPECT_FALSE(p.SetCurrentPlan(1));
    EXPECT_EQ(p.CurrentPlanId().toLongLong(), Plan1);
    EXPECT_TRUE(p.ChangesPending());
    Answers = {MsgButton::No};
    // After No, the database still holds all three lines and no journal row.
    EXPECT_TRUE(p.SetCurrentPlan(1));
    EXPECT_EQ(Questions.last(), "Хотите сохранить изменения в учебном плане?");
    EXPECT_EQ(committedLines(Plan1).size(), 3);
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(StudyPlansTest, MovedLinesShowAtTheirNewPlace)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    p.SetCurrentLine(2);
    // With false, the line moves up one place, and the current line follows it to index 1.
    p.MoveLine(2, false);
    EXPECT_EQ(p.CurrentLine(), 1);
    EXPECT_EQ(p.DisciplineName(p.LineValue(1, "DISCIPLINEID")), "Учебная практика");
    EXPECT_EQ(p.DisciplineName(p.LineValue(2, "DISCIPLINEID")), "Биология");
    p.Save();
    EXPECT_EQ(committedLines(Plan1)[1].section(':', 0, 1), "2:4");
}

TEST_F(StudyPlansTest, WithoutTheEditRightNothingChanges)
{
    // The user has only the view right. Edits return false without asking a question or marking
    // changes, while copy, curriculum delete and export throw a message that starts with the
    // no-rights text.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1"));
    TStudyPlans &p = plans();
    EXPECT_FALSE(p.CanEditLines());
    EXPECT_FALSE(p.SetLineValue(0, "HOURSSELF", 1));
    EXPECT_FALSE(p.AppendLine());
    EXPECT_FALSE(p.DeleteLines({0, 1}));
    // Nothing asked, nothing written.
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_FALSE(p.ChangesPending());
    EXPECT_EQ(committedLines(Plan1).size(), 3);
    EXPECT_TRUE(journal().isEmpty());
    for (const auto &command : std::initializer_list<std::function<void()>>{
                 [&] { p.CopyPlans({Plan1}); }, [&] { p.DeletePlan(); }, [&] { p.Export(); }})
        EXPECT_TRUE(messageOf(command).startsWith("Недостаточно прав"))
                << messageOf(command).toStdString();
}

TEST_F(StudyPlansTest, AnOperatorEditsSavesAndDeletes)
{
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanEdit=1"));
    TStudyPlans &p = plans();
    ASSERT_TRUE(p.AppendLine());
    // DISCIPLINEID can be set by key as well as by name.
    ASSERT_TRUE(p.SetLineValue(3, "DISCIPLINEID", 3));
    ASSERT_TRUE(p.SetLineValue(3, "HOURSSEMINAR", 18));
    p.Save();
    EXPECT_EQ(committedLines(Plan1).size(), 4);
    ASSERT_TRUE(p.DeleteLines({3}));
    p.Save();
    EXPECT_EQ(committedLines(Plan1).size(), 3);
    p.CopyPlans({Plan1});
    // The paste goes into year 2026, and the filter then shows only the copy, so DeletePlan
    // removes that copy.
    p.OpenPlans({2026, {}, {}, {}});
    p.PastePlans();
    EXPECT_EQ(p.PlanCount(), 1);
    EXPECT_TRUE(p.DeletePlan());
    EXPECT_EQ(p.PlanCount(), 0);
    // The curriculum deletion row names the year, semester, speciality name, stream and about text
    // of the deleted copy.
    EXPECT_EQ(journal(),
              QStringList({"-:Удаление дисциплины. Химия",
                           "-:Удаление учебного плана. Уч. год: 2026; Семестр: 1; Специальность: "
                           "Лечебное дело; Поток: 1 Доп. инфо: основной"}));
}

TEST_F(StudyPlansTest, DeletingAPlanAnotherUserRemovedLeavesNoJournalRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // The row is removed behind the model's back, so DeletePlan returns false and writes no
    // journal row.
    sql("delete from EPTITLE where EPTITLEID = 1001");
    EXPECT_FALSE(p.DeletePlan());
    EXPECT_TRUE(journal().isEmpty());
    // Unsaved lines are asked about before a curriculum is deleted.
    p.ReopenPlans();
    ASSERT_TRUE(p.SetLineValue(0, "HOURSSELF", 1));
    Answers = {MsgButton::Cancel};
    EXPECT_FALSE(p.DeletePlan());
    EXPECT_EQ(Questions.last(), "Хотите сохранить изменения в учебном плане?");
    EXPECT_EQ(p.PlanCount(), 1);
}

TEST_F(StudyPlansTest, DeliveryAndImportWaitForTheirEntryPoints)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    // With no entry points set, both delivery and import throw.
    EXPECT_FALSE(messageOf([&] { p.DeliverPlan(); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { p.Import(); }).isEmpty());
    QList<qint64> delivered;
    // DeliverEntry is a static hook on the class; this one records the id and reports success.
    TStudyPlans::DeliverEntry = [&](TStudyPlans &, qint64 id) {
        delivered << id;
        return true;
    };
    // An unconfirmed curriculum is not delivered; a confirmed one is.
    EXPECT_TRUE(messageOf([&] { p.DeliverPlan(); }).contains("не утверждён"));
    // Index 1 is curriculum 1002, the confirmed one.
    ASSERT_TRUE(p.SetCurrentPlan(1));
    EXPECT_TRUE(p.DeliverPlan());
    EXPECT_EQ(delivered, QList<qint64>{Plan2});
}

TEST_F(StudyPlansTest, ExportHandsOverToTheReplicator)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TStudyPlans &p = plans();
    EXPECT_EQ(messageOf([&] { p.Export(); }), "Модуль \"Replicator\" не найден");

    // Registering the fake server and updating the plug-in list makes Replicator findable; the
    // fake logs the action it receives, rpExportPlans.
    RegisterServer(VELMOR_TEST_PLUGIN_DIR "/libvelmtest_fakereplicator.so");
    m_application.Plugins()->Update();
    EXPECT_TRUE(p.Export());
    EXPECT_TRUE(m_log.Text().contains("FakeReplicator: Action=rpExportPlans"))
            << m_log.Text().toStdString();
    EXPECT_FALSE(m_application.Plugins()->Item("Replicator")->Connect());
    // Unsaved lines: a cancelled question exports nothing.
    ASSERT_TRUE(p.SetLineValue(0, "HOURSSELF", 1));
    Answers = {MsgButton::Cancel};
    // With unsaved lines, Export asks first; Cancel returns false, and the log still holds only
    // the earlier export.
    EXPECT_FALSE(p.Export());
    EXPECT_EQ(m_log.Lines("FakeReplicator:").size(), 1);
}

TEST_F(StudyPlansTest, SelectedIdsGoIntoTheCallersTransaction)
{
    ASSERT_NO_FATAL_FAILURE(start());
    fb::Transaction caller(*DM->DB());
    caller.start();
    // FillSelectedIDs is static, takes only the caller's handle and returns how many ids it wrote.
    // Its rows carry that transaction's TRANID, which the query matches against
    // CURRENT_TRANSACTION.
    EXPECT_EQ(TStudyPlans::FillSelectedIDs(caller.handle(), {Plan1, Plan2}), 2);
    EXPECT_EQ(fb::Query::scalar(caller,
                                "select count(*) from SELECTEDIDS where TRANID = "
                                "CURRENT_TRANSACTION")
                      .toInt(),
              2);
    EXPECT_TRUE(caller.isActive());
    const int stale = caller.handle();
    // The rollback removes the rows, and the kept handle is then stale, so it is refused by name.
    caller.rollback();
    fb::Transaction after(*DM->DB());
    EXPECT_EQ(fb::Query::scalar(after, "select count(*) from SELECTEDIDS").toInt(), 0);
    after.commit();
    EXPECT_TRUE(messageOf([&] {
                    TStudyPlans::FillSelectedIDs(stale, {Plan1});
                }).contains("Транзакция вызывающего модуля не найдена"));
}
