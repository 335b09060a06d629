/*
 * Checks TPlacePlan against the database the fixture prepares. Each test calls start(), sometimes
 * as another operator with a given rights text. It picks a year with SetYear, edits through
 * Append, SetValue, Post, Move and Delete, and then compares committedRows (written as
 * number:key:appointment), journalRows and the questions asked. Replies to save prompts are queued
 * in Answers and the prompts are recorded in Questions. messageOf turns a raised error into its
 * text, so refusals are compared word for word.
 */
#include "placeplanfixture.h"

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmtypelib/ivelmplugins.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

using PlacePlanTest = PlacePlanFixture;

// Runs the call and returns the message of the std::exception it throws, or "(no error)" when it
// returns normally. Exceptions of other types pass through. EXPECT_EQ can then compare refusal
// texts, and EXPECT_NE against "(no error)" checks only that something was thrown.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return ErrorMessage(error);
    }
    return QStringLiteral("(no error)");
}

// Appends a row with a place of appointment and writes it into the transaction.
void addRow(TPlacePlan &plan, int appointment)
{
    plan.Append();
    plan.SetValue(plan.CurrentRow(), "APPOINTMENTID", appointment);
    // After Post the row is still only in the plan: committedRows stays empty until Save, as the
    // save test checks.
    plan.Post();
}

TEST_F(PlacePlanTest, NewRowsTakeTheNextNumberAndAFreeKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Each case uses its own year, so rows committed by earlier cases never show in a later case's
    // committedRows, even though all cases share one m_plan.
    struct Case
    {
        const char *name;
        int year;
        std::function<void(PlacePlanFixture &, TPlacePlan &)> steps;
        QStringList rows; // committed afterwards: number:key:appointment
    };
    const QList<Case> cases{
            {"TheFirstRowOfAnEmptyYear",
             2021,
             [](PlacePlanFixture &, TPlacePlan &plan) { addRow(plan, 1); },
             {"1:20210001:1"}},
            {"RowsAppendedBeforeSaving",
             2022,
             [](PlacePlanFixture &, TPlacePlan &plan) {
                 addRow(plan, 1);
                 addRow(plan, 2);
                 addRow(plan, 3);
             },
             {"1:20220001:1", "2:20220002:2", "3:20220003:3"}},
            // Rows 1, 2, 3; the third moved to the top; the row now numbered 3 deleted: the new
            // row's number 3 makes the key of the row moved to the top, so it takes the next.
            {"AMoveThenADeletion",
             2023,
             [](PlacePlanFixture &, TPlacePlan &plan) {
                 addRow(plan, 1);
                 addRow(plan, 2);
                 addRow(plan, 3);
                 plan.Save();
                 // Move(i, false) moves row i one place up, as the edit-right test shows with two
                 // rows. Two calls bring the third row to the top, and the rows renumber to
                 // 1:20230003, 2:20230001, 3:20230002.
                 plan.Move(2, false);
                 plan.Move(1, false);
                 // Index 2 is now the row numbered 3 with key 20230002. After Save the next append
                 // is numbered 3, but 20230003 is already held by the moved row.
                 plan.Delete(2);
                 plan.Save();
                 addRow(plan, 4);
             },
             {"1:20230003:3", "2:20230001:1", "3:20230004:4"}},
            // Another workplace committed the year's first row after this plan was read.
            {"AnotherUsersCommittedRow",
             2024,
             [](PlacePlanFixture &f, TPlacePlan &plan) {
                 plan.Append();
                 plan.SetValue(plan.CurrentRow(), "APPOINTMENTID", 2);
                 // The insert comes between Append and Post. The appended row still gets number 1,
                 // like the other workplace's row, but its key skips the taken 20240001 and
                 // becomes 20240002. The following row is numbered 2.
                 f.sql("insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, "
                       "APPOINTMENTID) values (20240001, 2024, 1, 1)");
                 plan.Post();
                 addRow(plan, 3);
             },
             {"1:20240001:1", "1:20240002:2", "2:20240003:3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT inside the loop ends the whole test. SetYear must succeed because the previous
        // case ended with a Save and left nothing pending.
        ASSERT_TRUE(m_plan->SetYear(c.year));
        // A failure in the steps is recorded and the loop goes on, so the committed rows are still
        // compared for that case.
        try {
            c.steps(*this, *m_plan);
            m_plan->Save();
        } catch (const std::exception &error) {
            ADD_FAILURE() << ErrorMessage(error).toStdString();
        }
        EXPECT_EQ(committedRows(c.year), c.rows);
        EXPECT_FALSE(m_plan->ChangesPending());
    }
    // Checked once after all cases: nothing may have gathered in the fixture's Errors during any
    // of them.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
}

TEST_F(PlacePlanTest, SaveCommitsWithOneJournalRowAndCancelRestores)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    addRow(*m_plan, 1);
    // Row 0 is edited after it was posted; the value must still reach the database with the first
    // Save.
    m_plan->SetValue(0, "MEDICALCRAFT", 12);
    addRow(*m_plan, 2);
    EXPECT_TRUE(committedRows(2025).isEmpty());
    m_plan->Save();
    EXPECT_EQ(committedRows(2025), QStringList({"1:20250001:1", "2:20250002:2"}));
    // One journal row for the whole Save, even though it inserted two plan rows.
    EXPECT_EQ(journalRows(), 1);
    EXPECT_EQ(scalar("select ACTIONINFO from JOURNAL_ACTIONS where MODULENAME = 'Планы "
                     "распределения'")
                      .toString(),
              "План распределения на 2025 год");
    EXPECT_EQ(scalar("select ACTIONTYPE from JOURNAL_ACTIONS where MODULENAME = 'Планы "
                     "распределения'")
                      .toString(),
              "*");

    m_plan->SetValue(0, "MEDICALCRAFT", 30);
    addRow(*m_plan, 3);
    // Index 1 is the row with appointment 2. After Cancel it must come back along with the old
    // MEDICALCRAFT value.
    m_plan->Delete(1);
    // Cancel returns the plan to the last saved state: the appended row disappears, the deleted
    // row returns and no journal row is written.
    m_plan->Cancel();
    EXPECT_EQ(m_plan->RowCount(), 2);
    EXPECT_EQ(m_plan->Value(0, "MEDICALCRAFT").toInt(), 12);
    EXPECT_EQ(committedRows(2025), QStringList({"1:20250001:1", "2:20250002:2"}));
    EXPECT_FALSE(m_plan->ChangesPending());
    EXPECT_EQ(journalRows(), 1);
}

TEST_F(PlacePlanTest, LeavingWithChangesAsks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    addRow(*m_plan, 1);

    // Cancel: nothing happens, the year stays.
    Answers = {MsgButton::Cancel};
    // With changes pending, SetYear asks first. Cancel makes it return false and leaves the year
    // and the unsaved row as they were.
    EXPECT_FALSE(m_plan->SetYear(2026));
    EXPECT_EQ(Questions, QStringList{"Сохранить изменения в плане распределения?"});
    EXPECT_EQ(m_plan->Year().toInt(), 2025);
    EXPECT_TRUE(m_plan->ChangesPending());

    // No: the database stays as it was.
    Answers = {MsgButton::No};
    // No discards the changes: SaveQuestion returns true, nothing is committed and nothing is
    // journaled.
    EXPECT_TRUE(m_plan->SaveQuestion());
    EXPECT_FALSE(m_plan->ChangesPending());
    EXPECT_TRUE(committedRows(2025).isEmpty());
    EXPECT_EQ(journalRows(), 0);

    // Yes: saved.
    addRow(*m_plan, 2);
    Answers = {MsgButton::Yes};
    // Yes saves the pending row before the year changes, writing one journal row.
    EXPECT_TRUE(m_plan->SetYear(2026));
    EXPECT_EQ(committedRows(2025), QStringList{"1:20250001:2"});
    EXPECT_EQ(journalRows(), 1);
}

TEST_F(PlacePlanTest, ABlankAppendedRowIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    // An appended row with nothing typed is shown (RowCount 1) but is not a pending change, so
    // SaveQuestion asks nothing.
    m_plan->Append();
    EXPECT_EQ(m_plan->RowCount(), 1);
    EXPECT_FALSE(m_plan->ChangesPending());
    EXPECT_TRUE(m_plan->SaveQuestion());
    EXPECT_TRUE(Questions.isEmpty());
    // Posting the blank row removes it instead of keeping an empty row, so the later Save writes
    // neither a row nor a journal entry.
    m_plan->Post();
    EXPECT_EQ(m_plan->RowCount(), 0);
    m_plan->Save();
    EXPECT_TRUE(committedRows(2025).isEmpty());
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(PlacePlanTest, BadInputIsRefusedAtTheField)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Appointment 9 exists but is marked unused. The plan is created again afterwards so that it
    // reads the changed list.
    sql("update GUIDE_APPOINTMENT set USE = 0 where APPOINTMENTID = 9");
    m_plan = std::make_unique<TPlacePlan>(&m_application);
    answerFor(*m_plan);
    ASSERT_TRUE(m_plan->SetYear(2025));
    addRow(*m_plan, 1);
    // A numeric text is accepted and stored as the number 7. The loop below checks that every
    // refusal leaves this value and appointment 1 untouched.
    m_plan->SetValue(0, "PEDIATRICS", "7");
    struct Case
    {
        const char *column;
        QVariant value;
        const char *message;
    };
    // Counts of places must be whole numbers from 0 to 32767; negatives, text, fractions and 40000
    // are all refused. An unused appointment is refused like an unknown name, and PLACEPLANNUM
    // cannot be set at all.
    const QList<Case> cases{
            {"PEDIATRICS", -1, "Число мест должно быть целым числом от 0 до 32767: \"-1\""},
            {"PEDIATRICS", "abc", "Число мест должно быть целым числом от 0 до 32767: \"abc\""},
            {"PEDIATRICS", "2.5", "Число мест должно быть целым числом от 0 до 32767: \"2.5\""},
            {"PEDIATRICS", 40000, "Число мест должно быть целым числом от 0 до 32767: \"40000\""},
            {"APPOINTMENTID",
             "Нет такой больницы",
             "Места распределения \"Нет такой больницы\" нет в списке"},
            {"APPOINTMENTID", 9, "Места распределения \"9\" нет в списке"},
            {"PLACEPLANNUM", 5, "Поле PLACEPLANNUM нельзя изменить"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageOf([&] { m_plan->SetValue(0, c.column, c.value); }), c.message);
        EXPECT_EQ(m_plan->Value(0, "PEDIATRICS").toInt(), 7);
        EXPECT_EQ(m_plan->Value(0, "APPOINTMENTID").toInt(), 1);
    }
    // A name is taken as typed, whatever its case; an empty text is null.
    m_plan->SetValue(0, "APPOINTMENTID", "ординатура");
    // The fixture's appointment 8 is named "Ординатура", as the register test also shows, so the
    // lower-case name still finds it.
    EXPECT_EQ(m_plan->Value(0, "APPOINTMENTID").toInt(), 8);
    m_plan->SetValue(0, "PEDIATRICS", " ");
    EXPECT_TRUE(m_plan->Value(0, "PEDIATRICS").isNull());
}

TEST_F(PlacePlanTest, ADatabaseErrorKeepsTheRowInEdit)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    // Another workplace inserts the year's first row and has not committed yet.
    const auto other = connectAs("PETROV");
    // Their transaction stays open until commit below, so our Save meets a row it cannot see or
    // pass.
    fb::Transaction theirs(*other);
    fb::Query insert(theirs,
                     "insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID) "
                     "values (20250001, 2025, 1, 1)");
    insert.execute();

    m_plan->Append();
    m_plan->SetValue(0, "APPOINTMENTID", 2);
    m_plan->SetValue(0, "STOMATOLOGY", 4);
    // Any error text passes; the test only needs Save to fail.
    EXPECT_NE(messageOf([&] { m_plan->Save(); }), "(no error)");
    // The failed Save leaves the appended row in edit with the typed values and writes no journal
    // row, so the same Save can be repeated.
    EXPECT_TRUE(m_plan->Editing());
    EXPECT_EQ(m_plan->Value(0, "APPOINTMENTID").toInt(), 2);
    EXPECT_EQ(m_plan->Value(0, "STOMATOLOGY").toInt(), 4);
    EXPECT_EQ(journalRows(), 0);

    theirs.commit();
    // Once their row is committed the retry succeeds. Our row is numbered 1 like theirs and takes
    // the next key, 20250002.
    m_plan->Save();
    EXPECT_EQ(committedRows(2025), QStringList({"1:20250001:1", "1:20250002:2"}));
}

TEST_F(PlacePlanTest, WithoutTheEditRightTheClassRefusesWrites)
{
    // The row is inserted before start(), so the plan reads it when the year is chosen.
    sql("insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID) values "
        "(20250001, 2025, 1, 1)");
    // This operator holds only the view right.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "PlacePlanView=1"));
    ASSERT_TRUE(m_plan->SetYear(2025));
    EXPECT_EQ(m_plan->RowCount(), 1);
    EXPECT_FALSE(m_plan->CanModify());
    const QString refused = "Недостаточно прав для выполнения действия \"PlacePlanEdit\"";
    // Every write names the missing right "PlacePlanEdit", while export names its own right
    // "actPlacePlanExport". After all the refusals nothing may be pending.
    EXPECT_EQ(messageOf([&] { m_plan->Append(); }), refused);
    EXPECT_EQ(messageOf([&] { m_plan->SetValue(0, "MEDICALCRAFT", 1); }), refused);
    EXPECT_EQ(messageOf([&] { m_plan->Delete(0); }), refused);
    EXPECT_EQ(messageOf([&] { m_plan->Move(0, true); }), refused);
    EXPECT_EQ(messageOf([&] { m_plan->Export(); }),
              "Недостаточно прав для выполнения действия \"actPlacePlanExport\"");
    EXPECT_FALSE(m_plan->ChangesPending());
}

TEST_F(PlacePlanTest, AnOperatorWithTheEditRightWrites)
{
    // The rights text lists one right per line, separated by CRLF.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "PlacePlanView=1\r\nPlacePlanEdit=1"));
    ASSERT_TRUE(m_plan->SetYear(2025));
    EXPECT_TRUE(m_plan->CanModify());
    addRow(*m_plan, 1);
    addRow(*m_plan, 2);
    m_plan->Move(1, false);
    m_plan->Save();
    EXPECT_EQ(committedRows(2025), QStringList({"1:20250002:2", "2:20250001:1"}));
    // Deleting the top row does not renumber the remaining row: it keeps number 2.
    m_plan->Delete(0);
    m_plan->Save();
    EXPECT_EQ(committedRows(2025), QStringList({"2:20250001:1"}));
    // One journal row for each of the two Saves.
    EXPECT_EQ(journalRows(), 2);
}

TEST_F(PlacePlanTest, ARowWithGraduatesCannotBeDeleted)
{
    sql("insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID) values "
        "(20250001, 2025, 1, 1)");
    sql("insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID) values "
        "(20250002, 2025, 2, 2)");
    // Two students are placed on the first row, which makes it undeletable.
    sql("update STUDENTS set PLACEPLANID = 20250001 where STUDENTID in (101, 102)");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    const QString message = messageOf([&] { m_plan->Delete(0); });
    // Checked with contains, so the refusal may carry more text around the count.
    EXPECT_TRUE(message.contains("Удалить нельзя: на место № 1 распределено выпускников: 2"))
            << message.toStdString();
    EXPECT_EQ(m_plan->RowCount(), 2);
    m_plan->Delete(1);
    m_plan->Save();
    EXPECT_EQ(committedRows(2025), QStringList{"1:20250001:1"});
}

TEST_F(PlacePlanTest, ExportHandsTheYearToTheReplicator)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(m_plan->SetYear(2025));
    // Not registered: the host's message, nothing else happens.
    EXPECT_EQ(messageOf([&] { m_plan->Export(); }), "Модуль \"Replicator\" не найден");

    // Update makes the host rescan its plugins, so the newly registered library is found.
    RegisterServer(VELMOR_TEST_PLUGIN_DIR "/libvelmtest_fakereplicator.so");
    m_application.Plugins()->Update();
    EXPECT_TRUE(m_plan->Export());
    EXPECT_EQ(m_log.Lines("FakeReplicator:").size(), 1);
    // The fake plugin logs one line per call, giving the action and the year that Export passed.
    EXPECT_TRUE(m_log.Text().contains("FakeReplicator: Action=rpExportPlacePlan; PlanYear=2025"))
            << m_log.Text().toStdString();

    // Unsaved changes: declined, nothing exported; accepted, saved first.
    addRow(*m_plan, 1);
    // With a pending row, answering No makes Export return false without calling the replicator,
    // and the row stays pending.
    Answers = {MsgButton::No};
    EXPECT_FALSE(m_plan->Export());
    EXPECT_EQ(m_log.Lines("FakeReplicator:").size(), 1);
    EXPECT_TRUE(m_plan->ChangesPending());
    // This time Export goes ahead: the row is saved first, as the committed row shows, and the
    // replicator logs a second line.
    EXPECT_TRUE(m_plan->Export());
    EXPECT_EQ(m_log.Lines("FakeReplicator:").size(), 2);
    EXPECT_EQ(committedRows(2025), QStringList{"1:20250001:1"});
}

TEST_F(PlacePlanTest, TheRegisterAndTheCardShowAGraduatesPlace)
{
    sql("insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID) values "
        "(20250001, 2025, 3, 8)");
    sql("update STUDENTS set PLACEPLANID = 20250001 where STUDENTID = 101");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(FieldsRepLoaded());
    // One transaction serves both queries and is committed at the end.
    fb::Transaction tr(*DM->DB());
    fb::Query list(tr,
                   FieldsRep().GenerateSQL(
                           "STUDENTID,PLACEPLANID,APPOINTMENT", "StudentList", true, -1, false)
                           + " order by 1");
    list.execute();
    QStringList places;
    while (list.next())
        places << list.value("APPOINTMENT").toString();
    EXPECT_EQ(places, QStringList({"Ординатура", "", "", "", ""}));

    const TLxField *field = FieldsRep().FN("PLACEPLANID");
    ASSERT_NE(field, nullptr);
    fb::Query lookup(tr, field->GetLookupSQL());
    lookup.execute();
    ASSERT_TRUE(lookup.next());
    EXPECT_EQ(lookup.value(0).toInt(), 20250001);
    // The lookup text joins the year, the place number and the appointment name.
    EXPECT_EQ(lookup.value(1).toString(), "2025, № 3, Ординатура");
    tr.commit();
}

} // namespace
