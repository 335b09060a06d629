/*
 * Exercises the student card (TDossier) on the register fixture's five students. Each test calls
 * start() and then drives the card through Show, SetValue, Save, Cancel and NewStudent. It checks
 * what reached STUDENTS and the action journal through scalar and journalRows, which read only
 * committed data. Questions the card asks are answered from the fixture's Answers queue and
 * recorded in Questions, so tests fill Answers before the asking call and compare Questions
 * afterward. After each change of the selection (mark, SelectAll, clearSelection), the tests call
 * Show again before reading Mode or StatusText.
 */
#include "dossierfixture.h"

#include "fmstudentlist.h"
#include "studentgrid.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmplugin/velmorivelmdataevents.h>
#include <velmtypelib/ivelmdata.h>

#include <gtest/gtest.h>

namespace {

using Mode = TDossierMode;

// Adds a committed-column reader and wiring of the register's scroll events to the card. Only the
// test that moves the current row uses the wiring.
class DossierTest : public DossierFixture
{
protected:
    // The name and id are pasted into the SQL text, so name must be a column of STUDENTS. A NULL
    // column reads as an empty string through toString.
    QString column(qint64 id, const QString &name)
    {
        return scalar(QStringLiteral("select %1 from STUDENTS where STUDENTID = %2").arg(name).arg(id))
                .toString();
    }
    // The register's data object connected to the card as the card window connects it.
    void follow()
    {
        // The handlers reach the card through this->m_card, so follow() must come after start()
        // has made the card.
        m_sink.OnBeforeScroll = [this] { m_card->OnBeforeScroll(); };
        m_sink.OnAfterScroll = [this] { m_card->OnAfterScroll(); };
        m_sink.Connect(m_application.Data());
    }
    void TearDown() override
    {
        // The sink is detached first, before the fixture's own teardown runs.
        m_sink.Disconnect();
        DossierFixture::TearDown();
    }

    // Has no handlers until follow() assigns them.
    TVelmorIVelmDataEvents m_sink;
};

// Rows are ordered by name, so row 0 is student 101, and the card first shows him in Single mode.
TEST_F(DossierTest, TheModeFollowsTheSelectionWithItsCaptionAndStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    EXPECT_EQ(m_card->Mode(), Mode::Single);
    EXPECT_EQ(m_card->Caption(), "Личная карточка");
    EXPECT_EQ(m_card->StatusText(), "Выделено: 1");
    EXPECT_EQ(m_card->StudentId().toLongLong(), 101);
    EXPECT_EQ(m_card->Value("FIO").toString(), "Андреев");

    // Rows 0, 2 and 4 give three selected students, which switches the card to Multiple with no
    // current student, no single value and no photo editing.
    mark({0, 2, 4});
    m_card->Show();
    EXPECT_EQ(m_card->Mode(), Mode::Multiple);
    EXPECT_EQ(m_card->Caption(), "Редактирование нескольких");
    EXPECT_EQ(m_card->StatusText(), "Выделено: 3");
    EXPECT_TRUE(m_card->StudentId().isNull());
    EXPECT_TRUE(m_card->Value("FIO").isNull());
    EXPECT_FALSE(m_card->CanEditPhoto());

    // Already in multiple mode, the values typed so far stay when the selection grows.
    m_card->SetValue("GROUPNUM", "77");
    // mark adds to the existing selection: three plus row 1 makes four, and the group number typed
    // in Multiple mode is kept.
    mark({1});
    m_card->Show();
    EXPECT_EQ(m_card->StatusText(), "Выделено: 4");
    EXPECT_EQ(m_card->Value("GROUPNUM").toString(), "77");

    m_card->Cancel();
    m_card->NewStudent();
    EXPECT_EQ(m_card->Mode(), Mode::New);
    EXPECT_EQ(m_card->Caption(), "Новый студент");
    EXPECT_TRUE(m_card->CanModify());
}

// Even with every student deleted, the card stays in Single mode and the status keeps its count of
// one. Editing is refused, while adding the first student is still permitted.
TEST_F(DossierTest, AnEmptyRegisterShowsNoRowPermitsNothingAndKeepsTheStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    // sql commits through a separate connection, so the register shows the deletion only after
    // Refresh.
    sql("delete from STUDENTS");
    m_window->Refresh();
    ASSERT_TRUE(m_application.Data()->IsEmpty());
    m_card->Show();
    EXPECT_EQ(m_card->Mode(), Mode::Single);
    EXPECT_TRUE(m_card->StudentId().isNull());
    EXPECT_FALSE(m_card->CanModify());
    EXPECT_TRUE(m_card->CanInsert()); // the first student of an empty register can be added
    EXPECT_EQ(m_card->StatusText(), "Выделено: 1");
    EXPECT_THROW(m_card->SetValue("GROUPNUM", "1"), LxError);
}

TEST_F(DossierTest, ASingleSaveCommitsTheChangeWithItsJournalRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    // This is the count of journal rows of action type '*', the type the edit row below is looked
    // up by.
    const int before = journalRows("*");
    m_card->SetValue("GROUPNUM", "42");
    EXPECT_TRUE(m_card->ChangesPending());
    // Until Save the typed value lives only in the card, so the committed column still holds the
    // fixture's 21.
    EXPECT_EQ(column(101, "GROUPNUM"), "21"); // nothing before the save
    ASSERT_TRUE(m_card->Save());
    EXPECT_EQ(column(101, "GROUPNUM"), "42");
    EXPECT_EQ(journalRows("*"), before + 1);
    EXPECT_EQ(scalar("select ACTIONINFO from JOURNAL_ACTIONS where ACTIONTYPE = '*'").toString(),
              "Андреев: Редактирование студента");
    EXPECT_EQ(scalar("select MODULENAME from JOURNAL_ACTIONS where ACTIONTYPE = '*'").toString(),
              "Личная карточка");
    EXPECT_FALSE(m_card->ChangesPending());
    // The register was refreshed: it shows the saved value.
    EXPECT_EQ(m_application.Data()->GetData("GROUPNUM").toString(), "42");
}

// A check-constraint violation makes Save throw. Nothing is committed, no journal row is left, and
// every typed value stays pending. The corrected second save then commits both fields with exactly
// one journal row.
TEST_F(DossierTest, AFailedSaveCommitsNothingAndKeepsTheTypedValues)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    const int before = journalRows();
    m_card->SetValue("GROUPNUM", "43");
    m_card->SetValue("COURSE", 9); // outside the check constraint
    EXPECT_THROW(m_card->Save(), std::exception);
    EXPECT_EQ(column(101, "GROUPNUM"), "21");
    EXPECT_EQ(journalRows(), before);
    EXPECT_EQ(m_card->Value("COURSE").toInt(), 9);
    EXPECT_EQ(m_card->Value("GROUPNUM").toString(), "43");
    EXPECT_TRUE(m_card->ChangesPending());

    // Corrected and saved again: one change, one journal row.
    m_card->SetValue("COURSE", 3);
    ASSERT_TRUE(m_card->Save());
    EXPECT_EQ(column(101, "COURSE"), "3");
    EXPECT_EQ(column(101, "GROUPNUM"), "43");
    EXPECT_EQ(journalRows(), before + 1);
}

// The key is made on save, not by the test. The saved student gets SYSDBA as owner, and the
// register is moved to him.
TEST_F(DossierTest, ANewStudentGetsAKeyAJournalRowAndTheRegisterMovesToHim)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    m_card->NewStudent();
    EXPECT_TRUE(m_card->StudentId().isNull());
    m_card->SetValue("LASTNAME", "Евдокимов");
    m_card->SetValue("FIRSTNAME", "Егор");
    ASSERT_TRUE(m_card->Save());
    // The student is found by last name because the test does not know the generated key. A
    // missing row reads as 0, which the next check rejects.
    const qint64 id = scalar("select STUDENTID from STUDENTS where LASTNAME = 'Евдокимов'").toLongLong();
    ASSERT_NE(id, 0);
    // FIO is composed from the last and first names joined by a space.
    EXPECT_EQ(column(id, "FIO"), "Евдокимов Егор");
    EXPECT_EQ(column(id, "OWNER"), "SYSDBA");
    EXPECT_EQ(scalar("select ACTIONINFO from JOURNAL_ACTIONS where ACTIONTYPE = '+'").toString(),
              "Евдокимов Егор: Новый студент");
    EXPECT_EQ(m_application.Data()->GetData("STUDENTID").toLongLong(), id);
    EXPECT_EQ(m_card->Mode(), Mode::Single);
    EXPECT_EQ(m_card->StudentId().toLongLong(), id);
    // The card's own move of the register asked nothing.
    EXPECT_TRUE(Questions.isEmpty());
}

// One Save with the apply-to-all question writes to exactly the selected students. It makes one
// parent journal row and one child row per student.
TEST_F(DossierTest, AMultipleSaveIsOneChangeForTheSelectedWithParentAndChildJournalRows)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // NOTE is seeded for two of the selected students so that clearing it in the card can be shown
    // not to apply.
    sql("update STUDENTS set NOTE = 'прежнее' where STUDENTID in (101, 103)");
    m_window->Refresh();
    mark({0, 2, 4});
    m_card->Show();
    m_card->SetValue("GROUPNUM", "77");
    m_card->SetValue("NOTE", ""); // clearing is not a change to apply
    ASSERT_TRUE(m_card->Save());
    EXPECT_EQ(Questions,
              QStringList{"Вы действительно хотите применить изменения ко всем выделенным студентам?"});
    // Rows 0, 2 and 4 are students 101, 103 and 105, so 102 and 104 must keep their group.
    for (qint64 id : {101, 103, 105})
        EXPECT_EQ(column(id, "GROUPNUM"), "77") << id;
    for (qint64 id : {102, 104})
        EXPECT_EQ(column(id, "GROUPNUM"), "21") << id;
    EXPECT_EQ(column(101, "NOTE"), "прежнее");
    EXPECT_EQ(column(103, "NOTE"), "прежнее");

    const QVariant parent = scalar("select ID from JOURNAL_ACTIONS where ACTIONINFO = "
                                   "'Редактирование выделенных студентов'");
    ASSERT_FALSE(parent.isNull());
    // The child rows, in ID order, name the three selected students joined by ';'.
    EXPECT_EQ(scalar(QStringLiteral("select list(ACTIONINFO, ';') from (select ACTIONINFO from "
                                    "JOURNAL_ACTIONS where PARENTID = %1 order by ID)")
                             .arg(parent.toLongLong()))
                      .toString(),
              "Андреев;Васильев;Дмитриев");
}

// 3,000 inserted students with ids 1000 to 3999 plus the fixture's five give the 3,005 rows
// expected after one multiple save.
TEST_F(DossierTest, AMultipleEditUpdatesMoreStudentsThanOneInListTakes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // set term switches the script's terminator to ^ so the semicolons inside the block body do
    // not end the statement early.
    sql("set term ^ ;\n"
        "execute block as declare i integer = 0; begin while (i < 3000) do begin "
        "insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER) values (1000 + :i, 'Я' || :i, "
        "'21', 'SYSDBA'); i = i + 1; end end^\n"
        "set term ; ^");
    m_window->Refresh();
    m_window->SelectAll();
    m_card->Show();
    ASSERT_EQ(m_card->Mode(), Mode::Multiple);
    m_card->SetValue("GROUPNUM", "88");
    ASSERT_TRUE(m_card->Save());
    EXPECT_EQ(scalar("select count(*) from STUDENTS where GROUPNUM = '88'").toInt(), 3005);
}

// Each case answers No to the last question the save asks. The fourth case first answers Yes to
// the owner hand-over and then No to applying to all, so Questions.last() is the second question.
// Declining returns false, writes nothing and keeps the change pending.
TEST_F(DossierTest, DecliningAQuestionOfTheSaveWritesNothing)
{
    struct Case
    {
        const char *name;
        bool multiple;
        const char *column;
        std::deque<MsgButton> answers;
        const char *question;
    };
    const Case cases[] = {
            {"owner hand-over of one", false, "OWNER", {MsgButton::No},
             "Вы действительно хотите передать студента пользователю IVANOV?"},
            {"owner hand-over of several", true, "OWNER", {MsgButton::No},
             "Вы действительно хотите передать выделенных студентов пользователю IVANOV?"},
            {"applying to all", true, "GROUPNUM", {MsgButton::No},
             "Вы действительно хотите применить изменения ко всем выделенным студентам?"},
            {"applying to all after the hand-over", true, "OWNER", {MsgButton::Yes, MsgButton::No},
             "Вы действительно хотите применить изменения ко всем выделенным студентам?"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Questions.clear();
        Answers = c.answers;
        const int before = journalRows();
        if (c.multiple)
            mark({0, 1});
        m_card->Show();
        // An OWNER value names another user to trigger the hand-over question; any other column
        // gets "99".
        m_card->SetValue(c.column, QString::fromLatin1(c.column) == "OWNER" ? "IVANOV" : "99");
        EXPECT_FALSE(m_card->Save());
        EXPECT_EQ(Questions.last(), c.question);
        EXPECT_EQ(journalRows(), before);
        EXPECT_EQ(column(101, "OWNER"), "SYSDBA");
        EXPECT_EQ(column(101, "GROUPNUM"), "21");
        EXPECT_TRUE(m_card->ChangesPending());
        // Cancel and clearing the grid's selection reset the card to a single student before the
        // next case.
        m_card->Cancel();
        m_window->Grid()->clearSelection();
    }
}

// Typing a value and then clearing it leaves nothing to apply. Save throws an LxError with its
// message and adds no journal row. An exception of another type escapes the catch and fails the
// test.
TEST_F(DossierTest, NothingToApplyForTheSelectionIsAnError)
{
    ASSERT_NO_FATAL_FAILURE(start());
    mark({0, 1});
    m_card->Show();
    m_card->SetValue("GROUPNUM", "5");
    m_card->SetValue("GROUPNUM", "");
    const int before = journalRows();
    try {
        m_card->Save();
        ADD_FAILURE() << "saved nothing";
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), "Не зафиксировано никаких изменений");
    }
    EXPECT_EQ(journalRows(), before);
}

// On closing with pending changes: Yes saves and lets closing go on, No drops the change and goes
// on, and Cancel keeps it pending and stops closing.
TEST_F(DossierTest, TheSaveQuestionOnClosing)
{
    struct Case
    {
        const char *name;
        MsgButton answer;
        bool goOn;
        const char *stored;
        bool pendingAfter;
    };
    const Case cases[] = {
            {"yes saves", MsgButton::Yes, true, "31", false},
            {"no drops", MsgButton::No, true, "21", false},
            {"cancel keeps", MsgButton::Cancel, false, "21", true},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from group 21 committed, because the Yes case stores 31.
        sql("update STUDENTS set GROUPNUM = '21'");
        m_card->Show();
        m_card->SetValue("GROUPNUM", "31");
        Questions.clear();
        Answers = {c.answer};
        EXPECT_EQ(m_card->SaveQuestion({true, true, true}), c.goOn);
        EXPECT_EQ(Questions, QStringList{"Сохранить изменения в личной карточке?"});
        EXPECT_EQ(column(101, "GROUPNUM"), c.stored);
        EXPECT_EQ(m_card->ChangesPending(), c.pendingAfter);
        m_card->Cancel();
    }
    // Nothing pending: no question.
    Questions.clear();
    // The last case's Cancel left nothing pending, so SaveQuestion returns true without asking.
    EXPECT_TRUE(m_card->SaveQuestion({true, true, true}));
    EXPECT_TRUE(Questions.isEmpty());
}

// Moving the register's current row asks the save question. No drops the change and Yes saves it
// before the move. A failing save is reported once through Errors and rolled back without a
// journal row. In every case the card ends on the new row with nothing pending.
TEST_F(DossierTest, MovingInTheRegisterAsksWithoutCancelAndTheCardFollows)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->Show();
    follow();
    m_card->SetValue("GROUPNUM", "55");
    Answers = {MsgButton::No};
    moveTo(1);
    EXPECT_EQ(Questions, QStringList{"Сохранить изменения в личной карточке?"});
    EXPECT_EQ(column(101, "GROUPNUM"), "21");
    EXPECT_EQ(m_card->StudentId().toLongLong(), 102);
    EXPECT_FALSE(m_card->ChangesPending());

    // Yes saves before the register moves on.
    m_card->SetValue("GROUPNUM", "56");
    Answers = {MsgButton::Yes};
    moveTo(2);
    EXPECT_EQ(column(102, "GROUPNUM"), "56");
    EXPECT_EQ(m_card->StudentId().toLongLong(), 103);

    // A failing save on the way is shown, rolled back, and the card still follows.
    m_card->SetValue("COURSE", 9);
    Answers = {MsgButton::Yes};
    const int before = journalRows();
    moveTo(3);
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(journalRows(), before);
    EXPECT_EQ(m_card->StudentId().toLongLong(), 104);
    EXPECT_FALSE(m_card->ChangesPending());
}

TEST_F(DossierTest, WithoutTheEditRightTheCardOnlyShows)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // With only the view right allowed, both editing and inserting are refused, and the setters
    // throw LxError.
    TDMTestHooks::SetUserName(*DM, "IVANOV");
    TDMTestHooks::SetAllRights(*DM, {"DossierEdit", "actDossierPost", "actDossierInsert",
                                     "actDossierAdd", "actDossierView"});
    TDMTestHooks::SetAllowedRights(*DM, {"actDossierView"});
    m_card->Show();
    EXPECT_FALSE(m_card->CanModify());
    EXPECT_FALSE(m_card->CanInsert());
    EXPECT_THROW(m_card->SetValue("GROUPNUM", "1"), LxError);
    EXPECT_THROW(m_card->NewStudent(), LxError);

    // Entering new students without editing others: the insert right saves a new one.
    TDMTestHooks::SetAllowedRights(*DM, {"actDossierView", "actDossierInsert"});
    m_card->Show();
    EXPECT_FALSE(m_card->CanModify());
    m_card->NewStudent();
    m_card->SetValue("LASTNAME", "Жуков");
    EXPECT_TRUE(m_card->CanPost());
    EXPECT_TRUE(m_card->Save());
}

} // namespace
