// The credit page of the record card, the module sheet wizard and the module sheet, without
// their widgets, on the real host's register.

#include "markbookfixture.h"

#include "fmmarkbook.h"
#include "fmtestlistb.h"
#include "fmtestlistcreateb.h"
#include "frmarkbookb.h"
#include "markbookb.h"
#include "testlistcreateb.h"
#include "testlistsheetb.h"

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmreports/xrpdocument.h>
#include <velmreports/xrpengine.h>
#include <velmtypelib/ivelmplugins.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Anatomy (variant 1000) runs two semesters from the first of 2020/21: module 1001 in the
// first, 1002 in the second. Every register student (101 to 105) takes it; 101 to 103 are in
// group 21, 104 and 105 in group 22.
class CreditTest : public MarkBookFixture
{
protected:
    // SEMESTER_DELTA counts from the semester of STUDENT2VARIANT (1), so module 1001 falls in
    // semester 1 and 1002 in semester 2. This is why the page lists two semester titles.
    void SetUp() override
    {
        MarkBookFixture::SetUp();
        sql("insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE) "
            "values (1000, 1, 2020, 'D')");
        sql("insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (1000, 'Н')");
        sql("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, SEMESTER_DELTA, ITEMTYPE) "
            "values (1001, 1000, 0, 'M')");
        sql("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, SEMESTER_DELTA, ITEMTYPE) "
            "values (1002, 1000, 1, 'M')");
        // Module numbers and themes make up the module titles, for example "2. Миология".
        sql("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS) values "
            "(1001, 1, 'Остеология', 2)");
        sql("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS) values "
            "(1002, 2, 'Миология', 3)");
        sql("insert into STUDENT2VARIANT (STUDENTID, EDUYEAR, SEMESTER, VARIANTID) select "
            "STUDENTID, 2020, 1, 1000 from STUDENTS");
        // Department 1 matches the DEPARTMENTID that sheet() writes.
        sql("update STUDENTS set GROUPNUM = '22', DEPARTMENTID = 1 where STUDENTID > 103");
        sql("update STUDENTS set DEPARTMENTID = 1 where STUDENTID <= 103");
    }

    // The card on the first student, on its credit page.
    TMarkBook_B &card()
    {
        // Row 0 of the register is student 101. Because the student has a variant, the card opens
        // on its credit page.
        moveTo(0);
        m_card->LoadCard();
        EXPECT_EQ(m_card->ActivePage(), TMarkBook::pgECTS);
        return m_card->ECTS();
    }

    // A module sheet of module 1001 with these students and scores ("cur,ind,test,result").
    qint64 sheet(qint64 id,
                 const QString &date,
                 const QList<std::pair<qint64, QString>> &rows,
                 int retake = 0,
                 qint64 variant = 1001)
    {
        // Every sheet is written for 2020 semester 1, department 1 and group '21', whatever
        // variant or students it is given. TESTLISTNUM equals the id, and an empty date is stored
        // as SQL null.
        sql(QStringLiteral("insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, "
                           "EDUYEAR, DEPARTMENTID, VARIANTID, GROUPNUM, ISRETAKE) values (%1, "
                           "'%1', %2, 1, 2020, 1, %3, '21', %4)")
                    .arg(id)
                    .arg(date.isEmpty() ? QStringLiteral("null") : "'" + date + "'")
                    .arg(variant)
                    .arg(retake));
        // The scores string fills the remaining columns in table order. For example, "60, 10, 70,
        // null" gives cur 60, ind 10, test 70 and no result, which totals the 140 shown by the
        // page and the reports.
        for (const auto &[student, scores] : rows)
            sql(QStringLiteral("insert into STUDENT2TESTLIST values (%1, %2, %3)")
                        .arg(student)
                        .arg(id)
                        .arg(scores));
        return id;
    }

    // A final protocol of discipline 1 for these students, created on the date.
    void protocol(qint64 id, const QString &date, const QList<qint64> &students)
    {
        // No PROTOCOLNUM is set, so the protocol reads as unapproved. Every student gets average
        // 150 and grade 'C', shown as "C (150)".
        sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                           "DISCIPLINEID, SPECIALITYID, BEGINSTUDYPLANID, CREATEDATE) values (%1, "
                           "2020, 1, 1, 1, 202001, '%2')")
                    .arg(id)
                    .arg(date));
        for (qint64 student : students)
            sql(QStringLiteral("insert into STUDENT2PROTOCOL (PROTOCOLID, STUDENTID, "
                               "CREDITS_AVG, ECTS) values (%1, %2, 150, 'C')")
                        .arg(id)
                        .arg(student));
    }

    QString text(const QString &sql) { return scalar(sql).toString(); }
};

// The page opens on the later semester, index 1. Its rows are the discipline and module 1002,
// titled "MODULENUM. MODULETHEME".
TEST_F(CreditTest, ThePageShowsTheSemestersAndRemovesADisciplineFromALaterOne)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TMarkBook_B &page = card();
    EXPECT_EQ(page.SemesterTitles(),
              QStringList({"1 семестр 2020/21 уч. года", "2 семестр 2020/21 уч. года"}));
    ASSERT_EQ(page.CurrentSemester(), 1);
    ASSERT_EQ(page.Results().rowCount(), 2);
    EXPECT_EQ(page.TitleText(0), "Анатомия");
    EXPECT_EQ(page.TitleText(1), "2. Миология");

    page.SetCurrentRow(0);
    ASSERT_TRUE(page.CanDeleteDiscipline());
    // The baseline is taken before the removal, so exactly one new "-" journal row is expected.
    const int journal = journalRows("-");
    ASSERT_TRUE(page.DeleteDiscipline());
    EXPECT_TRUE(m_card->Modified());
    m_card->SaveChanges();
    EXPECT_EQ(scalar("select count(*) from STUDENT2VARIANT where STUDENTID = 101").toInt(), 0);
    EXPECT_EQ(journalRows("-"), journal + 1);

    // Several students from the later semester: 101 has nothing left, 102 loses it.
    moveTo(1);
    // With row 1 current and rows 0 and 1 marked, the removal covers students 101 and 102. Only
    // 103 to 105 keep a variant row.
    mark({0, 1});
    m_card->LoadCard();
    page.SetCurrentRow(0);
    ASSERT_TRUE(page.DeleteDiscipline());
    m_card->SaveChanges();
    EXPECT_EQ(text("select list(STUDENTID, ',') from (select STUDENTID from STUDENT2VARIANT "
                   "order by 1)"),
              "103,104,105");
}

struct CommandCase
{
    // The CRLF-separated rights passed to start for the group.
    const char *rights;
    int row;              // 0 the discipline, 1 its module with a sheet
    const char *expected; // AddTestList ShowTestList ProtocolCreate DeleteDiscipline Print
};

class CreditCommandsTest : public CreditTest, public testing::WithParamInterface<CommandCase>
{};

TEST_P(CreditCommandsTest, CommandsFollowTheRowAndTheRights)
{
    const CommandCase &c = GetParam();
    // The sheet exists before the card loads, so row 1 (module 1001) has a sheet to show.
    sheet(5001, "2021-01-10", {{101, "60, 10, 70, null"}});
    ASSERT_NO_FATAL_FAILURE(start("PETROV", c.rights));
    TMarkBook_B &page = card();
    page.SetCurrentSemester(0);
    page.SetCurrentRow(c.row);
    // The five flags form a digit string in the order of expected. For example, view rights on the
    // module row give "01001": show the sheet and print.
    const QString got = QString("%1%2%3%4%5")
                                .arg(int(page.CanAddTestList()))
                                .arg(int(page.CanShowTestList()))
                                .arg(int(page.CanProtocolCreate()))
                                .arg(int(page.CanDeleteDiscipline()))
                                .arg(int(page.CanPrintDiscipline()));
    EXPECT_EQ(got.toStdString(), c.expected);
    // A refused removal must throw LxError rather than do nothing.
    if (!page.CanDeleteDiscipline())
        EXPECT_THROW(page.DeleteDiscipline(), LxError);
}

// Print is allowed in every case. Editing decides the sheet commands on the module row and removal
// on the discipline row. ProtocolsEdit alone allows a protocol but not removal.
INSTANTIATE_TEST_SUITE_P(
        Rights,
        CreditCommandsTest,
        testing::Values(
                CommandCase{"MarkBookView=1", 0, "00001"},
                CommandCase{"MarkBookView=1", 1, "01001"},
                CommandCase{"MarkBookView=1\r\nMarkBookEdit=1\r\nProtocolsEdit=1", 0, "00111"},
                CommandCase{"MarkBookView=1\r\nMarkBookEdit=1\r\nProtocolsEdit=1", 1, "11001"},
                CommandCase{"MarkBookView=1\r\nProtocolsEdit=1", 0, "00101"}));

TEST_F(CreditTest, AProtocolIsAskedOfThePluginAndItsGradeBlocksRemoval)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TMarkBook_B &page = card();
    page.SetCurrentSemester(0);
    page.SetCurrentRow(0);
    // No "Protocols" is registered yet: the call fails with the host's message, the page goes
    // on.
    EXPECT_THROW(page.ProtocolCreate(), LxError);
    // The failed call leaves the current row where it was.
    EXPECT_EQ(page.CurrentRow(), 0);

    // The first semester of a two-semester discipline is no end of it; the second is.
    RegisterServer(VELMOR_TEST_PLUGIN_DIR "/libvelmtest_fakeprotocols.so");
    // The plugin list is refreshed so the newly registered server can be found.
    m_application.Plugins()->Update();
    page.ProtocolCreate();
    page.SetCurrentSemester(1);
    page.SetCurrentRow(0);
    page.ProtocolCreate();
    // Only the two calls made after registration reach the fake plugin's log.
    const QStringList calls = m_log.Lines(QStringLiteral("FakeProtocols:"));
    ASSERT_EQ(calls.size(), 2);
    for (const char *entry : {"Action=ProtocolCreate",
                              "DISCIPLINEID=1",
                              "DISCIPLINE=Анатомия",
                              "EDUYEAR=2020",
                              "SEMESTER=1",
                              "BEGINSTUDYPLANID=202001",
                              "DisciplineNotFinished=true"})
        EXPECT_TRUE(calls.at(0).contains(QString::fromUtf8(entry))) << entry;
    EXPECT_TRUE(calls.at(1).contains("SEMESTER=2"));
    EXPECT_TRUE(calls.at(1).contains("BEGINSTUDYPLANID=202001"));
    EXPECT_FALSE(calls.at(1).contains("DisciplineNotFinished"));

    protocol(7001, "2021-02-01", {101});
    page.SetCurrentSemester(0);
    page.SetCurrentRow(0);
    // Protocol 7001 has no number yet, so the text reads as unapproved. While the protocol holds a
    // grade, neither a new protocol nor removal is allowed.
    EXPECT_EQ(page.IndText(0), "C (150) протокол не утвержден");
    EXPECT_FALSE(page.CanProtocolCreate());
    EXPECT_FALSE(page.CanDeleteDiscipline());
    EXPECT_TRUE(page.CanProtocolShow());
    EXPECT_THROW(page.DeleteDiscipline(), LxError);
    sql("update RANKING_PROTOCOLS set PROTOCOLNUM = '5'");
    // The page reads the results again so that the number set by SQL appears.
    page.ReloadResults();
    EXPECT_EQ(page.IndText(0), "C (150) протокол № 5 от 01.02.2021");
    page.ProtocolShow();
    // Showing the protocol passes its id, 7001, to the plugin.
    EXPECT_TRUE(m_log.Lines(QStringLiteral("FakeProtocols:"))
                        .last()
                        .contains("Action=ProtocolsView; PROTOCOLID=7001"));
}

class TestListCreateBTest : public CreditTest
{
protected:
    // The wizard for the first student's module 1001 of 2020/21 semester 1.
    QStringList prepare(TTestListCreate_B &create)
    {
        // Module variant "1001", plan 202001 (2020/21, semester 1) and student 101.
        create.Prepare("1001", 202001, 101);
        QStringList sheets;
        for (const TTestList &list : create.Sheets().Sheets) {
            QStringList students;
            // Each student becomes an id plus "+" if checked, "-" if unchecked, or "x" if they
            // cannot be checked. For example, "3/21[21]:101+,102x,103+" is sheet 3/21 of group 21.
            for (const TStudent &student : list.Students)
                students << QString::number(student.StudentId)
                                    + (student.CanCheck ? (student.Checked ? "+" : "-") : "x");
            sheets << list.TestListNum + "[" + list.GroupNum + "]:" + students.join(',');
        }
        return sheets;
    }
};

TEST_F(TestListCreateBTest, OrdinarySheetsTakeWhoIsOnNoSheetYet)
{
    // Putting 102 on sheet 5001 makes it uncheckable on ordinary sheets.
    sheet(5001, "2021-01-10", {{102, "60, 10, 70, null"}});
    ASSERT_NO_FATAL_FAILURE(start());
    moveTo(0);
    TTestListCreate_B create(&m_application);
    // N starts at 3 and rises by one per sheet, giving 3/21 and then 4/22.
    create.AutoNum.Template = "N/G";
    create.AutoNum.N = 3;
    create.Choice = TTestListSet::ForCourseByGroups;
    EXPECT_EQ(prepare(create), QStringList({"3/21[21]:101+,102x,103+", "4/22[22]:104+,105+"}));
    // Student 102 (sheet 0, index 1) cannot be checked, so SetChecked returns false.
    EXPECT_FALSE(create.SetChecked(0, 1, true));

    // Personal sheets: one checked student a sheet; D rises for a sheet of the previous one's
    // group, so no two sheets share a number under "D/G".
    create.Personal = true;
    create.AutoNum.Template = "D/G";
    create.AutoNum.D = 1;
    // Student 102 cannot be checked and is listed with 103 on 103's sheet, so only checked
    // students open a new sheet.
    EXPECT_EQ(
            prepare(create),
            QStringList({"1/21[21]:101+", "2/21[21]:102x,103+", "2/22[22]:104+", "3/22[22]:105+"}));

    // The group of the current student only, created with its journal rows.
    create.Personal = false;
    create.Choice = TTestListSet::ForGroup;
    create.AutoNum.Template = "N";
    create.TestDate = QDate(2021, 1, 12);
    EXPECT_EQ(prepare(create), QStringList({"3[21]:101+,102x,103+"}));
    const int journal = journalRows("+");
    // One sheet is created, so N moves from 3 to 4 and one "+" journal row is added.
    create.Create();
    EXPECT_EQ(create.AutoNum.N, 4);
    EXPECT_EQ(journalRows("+"), journal + 1);
    // Only the checked students 101 and 103 go onto the sheet; 102 stays off it.
    EXPECT_EQ(text("select list(STUDENTID, ',') from (select S2T.STUDENTID from STUDENT2TESTLIST "
                   "S2T join B_TESTLIST TL on TL.TESTLISTID = S2T.TESTLISTID where "
                   "TL.TESTLISTNUM = '3' order by 1)"),
              "101,103");
    // Everyone is on a sheet now: nobody is checked, nothing is numbered.
    EXPECT_EQ(prepare(create), QStringList());
}

TEST_F(TestListCreateBTest, RetakeSheetsTakeDatedFailuresAcrossGroups)
{
    // Student 101 has test 49, 102 has 50, and 103 is dated but has no test score.
    sheet(5001,
          "2021-01-10",
          {{101, "40, 0, 49, null"}, {102, "40, 0, 50, null"}, {103, "40, 0, null, null"}});
    sheet(5002, "2021-01-10", {{104, "40, 0, null, 1"}}, 0);
    sheet(5003, "", {{105, "null, null, null, null"}});
    // View and edit rights are enough to build retake sheets.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1\r\nMarkBookEdit=1"));
    moveTo(0);
    TTestListCreate_B create(&m_application);
    create.Retake = true;
    create.Choice = TTestListSet::ForCourse;
    create.AutoNum.Template = "N";
    create.TestDate = QDate(2021, 1, 25);
    // 49 retakes, 50 passed, a dated row without a result retakes, "не явился" retakes, an
    // undated latest sheet does not.
    EXPECT_EQ(prepare(create), QStringList({"1[21]:101+,103+,104+"}));
    // The retake sheet spans groups 21 and 22, so no group is shown. It is stored with a null
    // GROUPNUM and ISRETAKE 1, read back as "-1".
    EXPECT_EQ(create.ShownGroup(0), "");
    create.Create();
    EXPECT_EQ(text("select coalesce(GROUPNUM, '-') || ISRETAKE from B_TESTLIST where "
                   "TESTLISTNUM = '1'"),
              "-1");
}

TEST_F(TestListCreateBTest, AProtocolOnTheSheetsDayStopsTheCreation)
{
    protocol(7001, "2021-01-20", {103});
    ASSERT_NO_FATAL_FAILURE(start());
    moveTo(0);
    TTestListCreate_B create(&m_application);
    create.AutoNum.Template = "N";
    // The sheet's date equals the protocol's date for student 103.
    create.TestDate = QDate(2021, 1, 20);
    prepare(create);
    const int sheets = scalar("select count(*) from B_TESTLIST").toInt();
    try {
        create.Create();
        ADD_FAILURE() << "created over a protocol";
    } catch (const LxError &error) {
        EXPECT_EQ(ErrorMessage(error).toStdString(),
                  "Невозможно создать ведомость № 1, т.к. существует протокол ранжирования от "
                  "20.01.2021.");
    }
    // Creation is all or nothing: no sheet was written.
    EXPECT_EQ(scalar("select count(*) from B_TESTLIST").toInt(), sheets);

    // Without the protocol's student nothing stops it; an all-unchecked sheet is neither
    // checked nor created.
    create.SetChecked(0, 2, false);
    create.Create();
    EXPECT_EQ(scalar("select count(*) from STUDENT2TESTLIST").toInt(), 2);

    // A day after the protocol, 103 can go on a sheet. The group 22 sheet (104, 105) is fully
    // unchecked and is skipped, leaving 101, 102 and 103.
    TTestListCreate_B later(&m_application);
    later.AutoNum.Template = "N";
    later.TestDate = QDate(2021, 1, 21);
    later.Choice = TTestListSet::ForCourseByGroups;
    prepare(later);
    ASSERT_EQ(later.Sheets().Sheets.size(), 2);
    later.SetChecked(1, 0, false);
    later.SetChecked(1, 1, false);
    later.Create();
    EXPECT_EQ(text("select list(STUDENTID, ',') from (select STUDENTID from STUDENT2TESTLIST "
                   "order by 1)"),
              "101,102,103");
}

TEST_F(TestListCreateBTest, AProtocolOfOneOfManyCheckedStudentsIsFound)
{
    // More students than an "in" list takes go through SELECTEDIDS.
    protocol(7001, "2021-01-20", {105});
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListCreate_B create(&m_application);
    TTestList sheet;
    sheet.TestListNum = "1";
    sheet.DisciplineId = 1;
    sheet.TestDate = QDate(2021, 1, 20);
    // Filler ids 1 and up push the count past MaxInList, and 105 is appended last so it lies
    // beyond that limit.
    for (qint64 id = 1; id <= TTestListCreate_B::MaxInList + 100; ++id)
        sheet.Students.append({id, QString(), 0, true, 1});
    sheet.Students.append({105, QString(), 0, true, 1});
    create.Sheets().Sheets.append(sheet);
    try {
        create.CheckProtocols();
        ADD_FAILURE() << "a protocol on the sheet's day was not found";
    } catch (const LxError &error) {
        EXPECT_TRUE(ErrorMessage(error).contains("протокол ранжирования от 20.01.2021"))
                << ErrorMessage(error).toStdString();
    }
    // Moving the sheet a day away from the protocol's date leaves nothing to find.
    create.Sheets().Sheets.first().TestDate = QDate(2021, 1, 21);
    EXPECT_NO_THROW(create.CheckProtocols());
}

class TestListSheetBTest : public CreditTest
{};

TEST_F(TestListSheetBTest, ScoresAreTypedFilledAndGuarded)
{
    sheet(5001,
          "2021-01-10",
          {{101, "null, null, null, null"},
           {102, "null, null, null, null"},
           {103, "null, null, null, null"}});
    protocol(7001, "2021-01-10", {103});
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1\r\nTestListEdit=1"));
    TTestListSheet_B sheet;
    sheet.Open(5001);
    ASSERT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.Header("MODULETHEME").toString(), "Остеология");

    // A named result is accepted in the test column and shown back as typed.
    sheet.SetText(0, TTestListSheet_B::colTest, "не явился");
    EXPECT_EQ(sheet.Text(0, TTestListSheet_B::colTest), "не явился");
    sheet.SetText(1, TTestListSheet_B::colTest, "75");
    sheet.SetText(1, TTestListSheet_B::colCur, "100");
    // The values out of range, not numeric, and negative are refused.
    for (const char *bad : {"250", "abc", "-1"})
        EXPECT_THROW(sheet.SetText(1, TTestListSheet_B::colTest, bad), LxError) << bad;
    // The individual column refuses 21 even though the test column takes 75, so each column has
    // its own range.
    EXPECT_THROW(sheet.SetText(1, TTestListSheet_B::colInd, "21"), LxError);
    // Refused input leaves the previous value in place.
    EXPECT_EQ(sheet.Text(1, TTestListSheet_B::colTest), "75");
    // Student 103's protocol is not older than the sheet.
    EXPECT_THROW(sheet.SetText(2, TTestListSheet_B::colTest, "75"), LxError);
    EXPECT_THROW(sheet.RemoveStudent(2), LxError);
    EXPECT_THROW(sheet.SetDate(QDate(2021, 1, 9)), LxError);

    // Filling the final column with a named result: the numbers go, the guarded row is
    // skipped and counted.
    EXPECT_EQ(sheet.Fill(0, TTestListSheet_B::colTest, {0, 1, 2}), 1);
    EXPECT_EQ(sheet.Text(1, TTestListSheet_B::colTest), "не явился");
    EXPECT_EQ(sheet.Text(1, TTestListSheet_B::colCur), "100");
    sheet.Save();
    EXPECT_TRUE(sheet.ReportsChange());
    // Rows 101 and 102 keep no test score and result 1; row 103 is untouched.
    EXPECT_EQ(text("select list(coalesce(CREDITS_TEST, '-') || '/' || coalesce(TESTRESULTID, "
                   "'-'), ',') from (select * from STUDENT2TESTLIST order by STUDENTID)"),
              "-/1,-/1,-/-");

    // A change answered No at close (Cancel) writes nothing.
    sheet.SetText(0, TTestListSheet_B::colTest, "80");
    sheet.RemoveStudent(1);
    sheet.Cancel();
    // Cancel brings back the removed row as well as discarding the score.
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(text("select list(coalesce(CREDITS_TEST, '-'), ',') from (select * from "
                   "STUDENT2TESTLIST order by STUDENTID)"),
              "-,-,-");
}

TEST_F(TestListSheetBTest, AnUndatedSheetTakesNoScoresAndADeletedOneReportsAChange)
{
    sheet(5001, "", {{101, "null, null, null, null"}});
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListSheet_B sheet;
    sheet.Open(5001);
    EXPECT_EQ(sheet.RowRefusal(0), "Сначала необходимо ввести дату сдачи итогового контроля.");
    EXPECT_THROW(sheet.SetText(0, TTestListSheet_B::colCur, "10"), LxError);
    // Once a date is set, the same edit is accepted.
    sheet.SetDate(QDate(2021, 1, 15));
    sheet.SetText(0, TTestListSheet_B::colCur, "10");
    EXPECT_TRUE(sheet.Modified());
    // An unsaved edit makes the sheet modified but does not yet count as a reported change.
    EXPECT_FALSE(sheet.ReportsChange());
    sheet.Cancel();
    // Deleting the sheet after Cancel removes its rows and counts as a reported change.
    sheet.DeleteSheet();
    EXPECT_TRUE(sheet.ReportsChange());
    EXPECT_EQ(scalar("select count(*) from STUDENT2TESTLIST").toInt(), 0);
}

TEST_F(TestListSheetBTest, TheReportsPrintTheSheetsAndTheDisciplinesResults)
{
    sheet(5001, "2021-01-10", {{101, "60, 10, 70, null"}, {102, "50, 5, null, 1"}});
    sheet(5002, "2021-01-10", {{104, "100, 20, 80, null"}});
    sql("update STUDENTS set RECORDBOOKNUM = 'ЗК-' || STUDENTID");
    ASSERT_NO_FATAL_FAILURE(start());
    const QString reports = QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/reports/");
    // TESTLISTS takes a comma-separated list of ids; the report prints one page per sheet.
    const auto sheets = TXrpEngine::Run(
            reports + QStringLiteral("Ведомость итогового модульного контроля.xrp"),
            {{"TESTLISTS", "5001, 5002"}},
            *DM->DB());
    ASSERT_EQ(sheets->PageCount(), 2);
    // Student 101's total of 140 is 60+10+70, and student 102's result 1 prints as "не явился".
    for (const char *text :
         {"№ 5001", "Анатомия", "Модуль 1: Остеология", "ЗК-101", "140", "не явился", "10.01.2021"})
        EXPECT_TRUE(sheets->PageText(0).contains(QString::fromUtf8(text))) << text;

    // The second semester's results: 101 averages 140 (D, 3), 104 200 (A, 5), by group; a
    // student without a sheet has no average.
    sheet(5003, "2021-06-10", {{101, "60, 10, 70, null"}, {104, "100, 20, 80, null"}}, 0, 1002);
    const auto results
            = TXrpEngine::Run(reports + QStringLiteral("Ведомость успеваемости по дисциплине.xrp"),
                              {{"DISCIPLINEID", 1}, {"EDUYEAR", 2020}, {"SEMESTER", 2}},
                              *DM->DB());
    const QString text = results->PageText(0);
    for (const char *part :
         {"Анатомия", "2 семестр 2020/21", "группа 21", "группа 22", "2: 140", "D", "200", "2: —"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // Groups are printed in order, 21 before 22.
    EXPECT_LT(text.indexOf("группа 21"), text.indexOf("группа 22"));
}

class FmCreditTest : public CreditTest
{};

TEST_F(FmCreditTest, TheCardShowsTheCreditPageAndItsSemesters)
{
    sheet(5001, "2021-01-10", {{101, "60, 10, 70, null"}});
    ASSERT_NO_FATAL_FAILURE(start());
    TfmMarkBook form(&m_application);
    // The form builds its own card, so its errors are routed here separately.
    form.Card().ShowError = [this](const QString &message) { Errors << message; };
    form.ShowCard();
    TfrMarkBook_B *page = form.CreditPage();
    ASSERT_EQ(form.Card().ActivePage(), TMarkBook::pgECTS);
    EXPECT_EQ(page->SemesterBox()->count(), 2);
    // The first semester has one discipline row with its module as a child; column 6 holds the
    // module total, 140.
    page->SemesterBox()->setCurrentIndex(0);
    QAbstractItemModel *model = page->Tree()->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex discipline = model->index(0, 0);
    EXPECT_EQ(model->data(discipline).toString(), "Анатомия");
    ASSERT_EQ(model->rowCount(discipline), 1);
    EXPECT_EQ(model->data(model->index(0, 0, discipline)).toString(), "1. Остеология");
    EXPECT_EQ(model->data(model->index(0, 6, discipline)).toString(), "140");
    EXPECT_TRUE(page->Tree()->isExpanded(discipline));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(FmCreditTest, TheSheetWindowRefusesBadScoresAndNoAtCloseWritesNothing)
{
    sheet(5001, "2021-01-10", {{101, "null, null, null, null"}, {102, "null, null, null, null"}});
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1\r\nTestListEdit=1"));
    TfmTestList_B window(&m_application);
    QStringList notices;
    window.Inform = [&](const QString &text) { notices << text; };
    // Every question at close is answered No.
    window.Ask = [](const QString &) { return MsgButton::No; };
    // Passing student 102 makes its row, row 1, current.
    window.Open(5001, 102);
    QTableWidget *grid = window.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    // The window refuses 250 with one notice and clears the cell.
    grid->item(0, 4)->setText("250");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(grid->item(0, 4)->text(), "");
    grid->item(0, 4)->setText("не явился");
    grid->item(1, 2)->setText("75");
    EXPECT_TRUE(window.Sheet().Modified());
    // Closing with No writes none of the edits.
    window.close();
    EXPECT_EQ(scalar("select count(*) from STUDENT2TESTLIST where CREDITS_CUR is not null or "
                     "TESTRESULTID is not null")
                      .toInt(),
              0);
    EXPECT_FALSE(window.Sheet().ReportsChange());
}

// The heading is edited in place; an edit the sheet refuses (here: the sheet's results are in
// a protocol) is told and the heading shows the stored values again.
TEST_F(FmCreditTest, TheHeadingIsEditedInPlaceAndARefusedEditIsShownBack)
{
    sheet(5001, "2021-01-10", {{101, "null, null, null, null"}});
    sheet(5002, "2021-01-10", {{102, "null, null, null, null"}});
    protocol(7001, "2021-01-10", {102});
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1\r\nTestListEdit=1"));
    QStringList notices;
    // setText alone does not commit the heading; the test emits editingFinished to make the window
    // take the number.
    const auto type = [](TfmTestList_B &window, const QString &number) {
        window.NumberEdit()->setText(number);
        emit window.NumberEdit()->editingFinished();
    };

    TfmTestList_B plain(&m_application);
    plain.Inform = [&](const QString &text) { notices << text; };
    plain.Open(5001);
    type(plain, "М-7");
    EXPECT_EQ(plain.Sheet().Header("TESTLISTNUM").toString(), "М-7");
    EXPECT_TRUE(plain.Sheet().Modified());
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();

    TfmTestList_B held(&m_application);
    held.Inform = [&](const QString &text) { notices << text; };
    // Sheet 5002's student 102 is in a protocol of the same day, so the edit is refused. The
    // heading goes back to the stored number, which sheet() set equal to the id.
    held.Open(5002);
    type(held, "М-8");
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(held.NumberEdit()->text(), "5002");
    EXPECT_FALSE(held.Sheet().Modified());
}

TEST_F(FmCreditTest, TheWizardCreatesPersonalSheets)
{
    ASSERT_NO_FATAL_FAILURE(start());
    moveTo(0);
    // Student 101, plan 202001 and module variant "1001".
    TfmTestListCreate_B wizard(&m_application, 101, 202001, "1001");
    QStringList errors;
    wizard.ShowError = [&](const QString &message) { errors << message; };
    wizard.PersonalBox()->setChecked(true);
    // Checking the personal box must not leave the limit on at the same time.
    EXPECT_FALSE(wizard.PersonalBox()->isChecked() && wizard.DataB().LimitOn);
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgSheets);
    // Group 21 holds 101 to 103, one sheet each.
    EXPECT_EQ(wizard.DataB().Sheets().Sheets.size(), 3);
    // Done and then Default move the wizard from the sheets page to the print page, having created
    // one sheet per student.
    wizard.Done();
    wizard.Default();
    EXPECT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgPrint);
    EXPECT_EQ(scalar("select count(*) from B_TESTLIST").toInt(), 3);
    EXPECT_EQ(scalar("select max(cnt) from (select count(*) as cnt from STUDENT2TESTLIST group "
                     "by TESTLISTID)")
                      .toInt(),
              1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
