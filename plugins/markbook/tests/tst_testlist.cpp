/*
 * Tests for numbering and creating exam sheets (TAutoNum, TTestListCreate) and for editing a sheet
 * once it exists (TTestListSheet). A number template is read one character at a time: N takes the
 * running counter and advances it, D inserts its own counter, Y the two-digit year, K the course,
 * G the digits of the group and g the whole group, and other characters are copied as they are.
 * TTestListCreate must run Prepare before Create. Create binds the checked lines in one commit,
 * advances AutoNum.N and writes a journal row. A failure anywhere rolls everything back.
 * TTestListSheet is opened on a sheet id, collects changes until Save or Cancel, and its edits are
 * allowed only by the user's rights.
 */
#include "markbookfixture.h"

#include "autonum.h"
#include "markbooktrad.h"
#include "testlistcreate.h"
#include "testlistsheet.h"

#include <lxlib/lxerror.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmreports/xrpdocument.h>
#include <velmreports/xrpengine.h>

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

TEST(AutoNumTest, TheTemplateIsReadCharacterByCharacter)
{
    // The date passed as today. Only its year is used, and only by Y.
    const QDate today(2026, 12, 13);
    struct Case
    {
        QString tmpl;
        int semester;
        QString group;
        QString expected;
        int nextN;
    } cases[] = {
            {"Y.N", 3, "305а", "26.7", 8},
            {"K/N", 3, "305а", "2/7", 8},
            {"N/G", 3, "305а", "7/305", 8},
            {"D/G", 3, "305а", "2/305", 7},
            {"N-N", 3, "305а", "7-8", 9},
            {"G", 1, "М-12б", "12", 7},
            {"G", 1, "М-б", "", 7},
            {"g/N", 1, "М-12б", "М-12б/7", 8},
            {"№ N (x)", 1, "1", "№ 7 (x)", 8},
            {"K", 12, "1", "6", 7},
    };
    for (const Case &c : cases) {
        TAutoNum autoNum;
        autoNum.Template = c.tmpl;
        autoNum.N = 7;
        autoNum.D = 2;
        EXPECT_EQ(autoNum.Generate(c.semester, c.group, today), c.expected) << c.tmpl.toStdString();
        EXPECT_EQ(autoNum.N, c.nextN) << c.tmpl.toStdString();
    }
    // "Y" is the year of today, whatever the sheet's date.
    TAutoNum autoNum;
    autoNum.Template = "Y";
    // Y takes the year of the date argument as two digits: 2009 gives "09".
    EXPECT_EQ(autoNum.Generate(1, "1", QDate(2009, 1, 31)), "09");
}

TEST(AutoNumTest, ANumberIsNeverCut)
{
    TAutoNum autoNum;
    // "gggN" with the 7-character group makes 22 characters and throws. "ggN" makes 15 characters
    // and is accepted in full.
    autoNum.Template = "gggN";
    autoNum.N = 1;
    EXPECT_THROW(autoNum.Generate(1, "ЛД-1234", QDate(2026, 1, 1)), LxError);
    autoNum.Template = "ggN";
    EXPECT_EQ(autoNum.Generate(1, "ЛД-1234", QDate(2026, 1, 1)).size(), 15);
}

TEST(AutoNumTest, StartValuesOfTheSettings)
{
    struct Case
    {
        QString text;
        int expected;
    } cases[] = {{"5", 5}, {" 12 ", 12}, {"0", 1}, {"-3", 1}, {"abc", 1}, {"", 1}, {"7x", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(TAutoNum::StartValue(c.text, 1), c.expected) << c.text.toStdString();
}

// Two groups of a faculty in the second course (semester 3 of 2020/21): 21 (students 101 to
// 105 of the register) and 22 (201 to 203); student 106 of group 21 is archived.
class TestListTest : public MarkBookFixture
{
protected:
    // Student 106 is archived. The expectations below count 5 students in group 21, so the
    // archived student is left off the sheets.
    void SetUp() override
    {
        MarkBookFixture::SetUp();
        sql("update STUDENTS set DEPARTMENTID = 1");
        const char *names[] = {"Егоров", "Жуков", "Зайцев"};
        for (int i = 0; i < 3; ++i)
            sql(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, DEPARTMENTID, "
                               "OWNER) values (%1, '%2', '22', 1, 'SYSDBA')")
                        .arg(201 + i)
                        .arg(QString::fromUtf8(names[i])));
        sql("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, DEPARTMENTID, OWNER, ARCHIVE) "
            "values (106, 'Архивов', '21', 1, 'SYSDBA', 1)");
    }

    // Every student of the course gets the plan with discipline 1 (exam) and 2 (credit).
    void course()
    {
        // Student 106 gets the plan too, so a sheet's count shows whether archived students are
        // left out.
        for (qint64 id : {101, 102, 103, 104, 105, 106, 201, 202, 203})
            plan(id, 3, {"1:Н:э", "2:Н:з"});
    }

    // Describes each prepared sheet as "number@group:discipline x checked", for example
    // "1/21@21:1x5".
    QStringList numbers(const TTestListCreate &create)
    {
        QStringList result;
        for (const TTestList &sheet : create.Sheets().Sheets)
            result << sheet.TestListNum + QLatin1Char('@') + sheet.GroupNum + QLatin1Char(':')
                              + QString::number(sheet.DisciplineId) + QLatin1Char('x')
                              + QString::number(sheet.CheckedCount());
        return result;
    }

    // With no argument, counts the mark lines bound to any sheet. With any argument of 0 or more,
    // counts the sheets themselves.
    int bound(int testLists = -1)
    {
        return scalar(testLists < 0 ? QStringLiteral("select count(*) from STUDENTMARK where "
                                                     "TESTLISTID is not null")
                                    : QStringLiteral("select count(*) from STUDENTTESTLIST"))
                .toInt();
    }
};

TEST_F(TestListTest, PreparationSplitsAndNumbersTheSheets)
{
    course();
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case
    {
        const char *name;
        TTestListSet::For choice;
        QList<int> lines;
        QString tmpl;
        QStringList expected;
    } cases[] = {
            {"group, two disciplines",
             TTestListSet::ForGroup,
             {1, 2},
             "D/G",
             {"1/21@21:1x5", "2/21@21:2x5"}},
            {"course by groups",
             TTestListSet::ForCourseByGroups,
             {1, 2},
             "D/G",
             {"1/21@21:1x5", "1/22@22:1x3", "2/21@21:2x5", "2/22@22:2x3"}},
            {"course in one", TTestListSet::ForCourse, {2, 1}, "N", {"1@21:2x8", "2@21:1x8"}},
    };
    for (const Case &c : cases) {
        TTestListCreate create;
        create.Choice = c.choice;
        create.AutoNum.Template = c.tmpl;
        create.Prepare(101, 202003, c.lines);
        EXPECT_EQ(numbers(create), c.expected) << c.name;
        // The wizard's own numbers move on only at the creation.
        EXPECT_EQ(create.AutoNum.N, 1) << c.name;
    }
}

TEST_F(TestListTest, PreparationWithLimitsSelectionsAndGroupsWithoutTheLine)
{
    // 20 students of group 23 with the line and 4 without, then group 24 without the line.
    for (int i = 0; i < 24; ++i) {
        sql(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, DEPARTMENTID, OWNER) "
                           "values (%1, 'Студент %2', '23', 1, 'SYSDBA')")
                    .arg(300 + i)
                    .arg(i, 2, 10, QLatin1Char('0')));
        plan(300 + i, 3, {i < 20 ? "1:Н:э" : "2:Н:з"});
    }
    for (int i = 0; i < 3; ++i) {
        sql(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, DEPARTMENTID, OWNER) "
                           "values (%1, 'Другой %2', '24', 1, 'SYSDBA')")
                    .arg(400 + i)
                    .arg(i));
        plan(400 + i, 3, {"2:Н:з"});
    }
    ASSERT_NO_FATAL_FAILURE(start());

    TTestListCreate create;
    create.Choice = TTestListSet::ForCourseByGroups;
    create.LimitOn = true;
    create.MaxStudents = 16;
    create.AutoNum.Template = "N";
    create.Prepare(300, 202003, {1});
    // The unchecked students do not count to the limit; group 24 has no sheet and no number.
    EXPECT_EQ(numbers(create), (QStringList{"1@23:1x16", "2@23:1x4"}));
    EXPECT_EQ(create.Sheets().Sheets[0].Students.size() + create.Sheets().Sheets[1].Students.size(),
              24);
    // Both sheets are of one discipline: D stays.
    create.AutoNum.Template = "D.N";
    create.Prepare(300, 202003, {1});
    // D is the same (1) on both sheets of the one discipline, while N goes on from 1 to 2.
    EXPECT_EQ(numbers(create), (QStringList{"1.1@23:1x16", "1.2@23:1x4"}));
    create.AutoNum.Template = "N";

    // The selection: its own students only, parsed strictly.
    create.LimitOn = false;
    create.Choice = TTestListSet::ForSelectedByGroups;
    create.Prepare(300, 202003, {1}, "301, 302,400");
    EXPECT_EQ(numbers(create), (QStringList{"1@23:1x2"}));
    create.Choice = TTestListSet::ForSelected;
    // An empty item, as well as a ";" separator, makes Prepare throw, and a failed Prepare leaves
    // no sheets.
    EXPECT_THROW(create.Prepare(300, 202003, {1}, "301,,302"), std::exception);
    EXPECT_TRUE(create.Sheets().Sheets.isEmpty());
    EXPECT_THROW(create.Prepare(300, 202003, {1}, "301;302"), std::exception);

    // A line the student does not have.
    create.Choice = TTestListSet::ForGroup;
    EXPECT_THROW(create.Prepare(300, 202003, {9}), std::exception);
    EXPECT_THROW(TTestListCreate::ParseNumOrders("1,x"), LxError);
    EXPECT_EQ(TTestListCreate::ParseNumOrders("3, 5"), (QList<int>{3, 5}));
}

TEST_F(TestListTest, CreationBindsTheCheckedLinesWithOneCommit)
{
    course();
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListCreate create;
    create.Choice = TTestListSet::ForCourseByGroups;
    // With N=5, the two sheets get 1/21-5 and 1/22-6, and N ends at 7.
    create.AutoNum.Template = "D/G-N";
    create.AutoNum.N = 5;
    create.TestDate = QDate(2021, 1, 20);
    create.Prepare(101, 202003, {1});
    ASSERT_EQ(create.Sheets().Sheets.size(), 2);
    // The user unchecks Васильев (103).
    create.Sheets().Sheets[0].Students[2].Checked = 0;
    QList<int> progress;
    // The callback is called once per sheet, with positions counted from 1.
    create.Create([&](int position) { progress << position; });
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    EXPECT_EQ(create.AutoNum.N, 7);
    EXPECT_EQ(create.TestListIds().split(", ").size(), 2);
    EXPECT_EQ(bound(), 7);
    EXPECT_EQ(scalar("select TESTLISTID from STUDENTMARK where STUDENTID = 103 and NUMORDER = 1"),
              QVariant());
    EXPECT_EQ(scalar("select list(TESTLISTNUM, ' ') from (select TESTLISTNUM from "
                     "STUDENTTESTLIST order by TESTLISTNUM)")
                      .toString(),
              "1/21-5 1/22-6");
    // The journal text gives the sheet's number and its date as dd.MM.yyyy.
    EXPECT_EQ(scalar("select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = '+' and "
                     "ACTIONINFO = 'Создание зачётно-экзаменационной ведомости № 1/21-5 от "
                     "20.01.2021'")
                      .toInt(),
              1);
    // Created once: the same prepared sheets are not created again.
    EXPECT_THROW(create.Create(), LxError);
    EXPECT_EQ(bound(0), 2);

    // Prepared again, the bound lines match no more.
    TTestListCreate again;
    // Only 103's unbound line is left, giving one sheet with one checked student.
    again.Prepare(101, 202003, {1});
    EXPECT_EQ(numbers(again).size(), 1);
    EXPECT_EQ(again.Sheets().Sheets[0].CheckedCount(), 1);
}

TEST_F(TestListTest, ALineGoneBeforeTheCreationRollsEverythingBack)
{
    course();
    ASSERT_NO_FATAL_FAILURE(start());
    const int journal = journalRows();
    TTestListCreate create;
    create.Choice = TTestListSet::ForCourseByGroups;
    create.Prepare(101, 202003, {1});
    ASSERT_EQ(create.Sheets().Sheets.size(), 2);
    // Student 202's line disappears after Prepare and before Create.
    sql("delete from STUDENTMARK where STUDENTID = 202 and NUMORDER = 1");
    // Create fails and leaves nothing behind: no bound lines, no sheets, no journal rows, and the
    // counter unchanged.
    EXPECT_THROW(create.Create(), std::exception);
    EXPECT_FALSE(create.Created());
    EXPECT_EQ(bound(), 0);
    EXPECT_EQ(bound(0), 0);
    EXPECT_EQ(journalRows(), journal);
    EXPECT_EQ(create.AutoNum.N, 1);

    // A line bound meanwhile to another sheet is refused as well.
    create.Prepare(101, 202003, {1});
    sql("insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM) values (900, 'чужая')");
    // The foreign sheet 900 and its one bound line are what the two counts of 1 below find. Create
    // adds nothing of its own.
    sql("update STUDENTMARK set TESTLISTID = 900 where STUDENTID = 203 and NUMORDER = 1");
    EXPECT_THROW(create.Create(), std::exception);
    EXPECT_EQ(bound(), 1);
    EXPECT_EQ(bound(0), 1);
}

TEST_F(TestListTest, ARetakeRunBindsNewRetakeLines)
{
    course();
    // 101 failed the exam, 102 passed, 103 was absent, 104 failed and has a retake waiting.
    sql("update STUDENTMARK set MARKID = 4 where STUDENTID in (101, 104) and NUMORDER = 1");
    sql("update STUDENTMARK set MARKID = 2 where STUDENTID = 102 and NUMORDER = 1");
    sql("update STUDENTMARK set MARKID = 7 where STUDENTID = 103 and NUMORDER = 1");
    sql("execute procedure STUDENTMARK_RETAKE_I(104, 202003, 1)");
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListCreate create;
    create.Retake = true;
    create.AutoNum.Template = "N";
    create.Prepare(101, 202003, {1});
    ASSERT_EQ(create.Sheets().Sheets.size(), 1);
    // Only 101 and 103 are due. 102 has mark 2, and 104 already has a retake waiting.
    EXPECT_EQ(create.Sheets().Sheets[0].CheckedCount(), 2);
    create.Create();
    // The new retake lines (number 3) are on the sheet, the failed originals stay as they were.
    EXPECT_EQ(scalar("select list(STUDENTID || ':' || NUMORDER || ':' || ISRETAKE, ' ') from "
                     "(select * from STUDENTMARK where TESTLISTID is not null order by STUDENTID)")
                      .toString(),
              "101:3:1 103:3:1");
    EXPECT_EQ(scalar("select ISRETAKE from STUDENTTESTLIST").toInt(), 1);
}

TEST_F(TestListTest, TheReportPrintsASheetPerPage)
{
    course();
    sql("update STUDENTS set RECORDBOOKNUM = 'ЗК-' || STUDENTID");
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListCreate create;
    create.Choice = TTestListSet::ForCourseByGroups;
    create.AutoNum.Template = "D/G";
    create.TestDate = QDate(2021, 1, 20);
    create.Prepare(101, 202003, {1});
    create.Create();
    // Mark 1 shows on the page as "отлично". The other students' lines have no mark and print "без
    // оценки".
    sql("update STUDENTMARK set MARKID = 1 where STUDENTID in (101, 102) and NUMORDER = 1");
    const auto document = TXrpEngine::Run(
            QStringLiteral(VELMOR_SOURCE_DIR
                           "/installation/options/reports/Зачетно-экзаменационная ведомость.xrp"),
            {{"TESTLISTS", create.TestListIds()}},
            *DM->DB());
    ASSERT_EQ(document->PageCount(), 2);
    const QString first = document->PageText(0);
    for (const char *text : {"№ 1/21",
                             "Анатомия",
                             "Группа: 21",
                             "Курс: 2",
                             "20.01.2021",
                             "ЗК-101",
                             "отлично",
                             "Экзаменатор",
                             "без оценки"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.toStdString();
    EXPECT_TRUE(document->PageText(1).contains("№ 1/22"));
    // Student 101's name ("Андреев") belongs to group 21 and must not appear on group 22's page.
    EXPECT_FALSE(document->PageText(1).contains("Андреев"));
}

TEST_F(TestListTest, TheNumbersAreKeptInTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The current settings are kept and put back at the end, so the empty <Props/> document does
    // not leak into other tests.
    QDomDocument saved = AppSettings();
    QDomDocument document;
    document.setContent(QStringLiteral("<Props/>"));
    SetAppSettings(document);
    TXMLIniFile ini(document);
    ini.WriteString(TTestListCreate::SettingsSection(), "seMaxStudents", "25");
    // Invalid or non-positive stored values load as 1, following the StartValue rules.
    ini.WriteString(TTestListCreate::SettingsSection(), "seAutoNumNum", "x");
    ini.WriteString(TTestListCreate::SettingsSection(), "seAutoNumDNum", "0");
    TTestListCreate create;
    create.LoadSettings();
    EXPECT_EQ(create.MaxStudents, 25);
    EXPECT_EQ(create.AutoNum.N, 1);
    EXPECT_EQ(create.AutoNum.D, 1);
    create.AutoNum.N = 42;
    create.SaveSettings();
    EXPECT_EQ(ini.ReadString(TTestListCreate::SettingsSection(), "seAutoNumNum", ""), "42");
    SetAppSettings(saved);
}

// Group 21's exam sheet of discipline 1: 101 and 102 on the 5-point scale, 103 to 105 on the
// 12-point one.
class TestListSheetTest : public TestListTest
{
protected:
    QVariant makeSheet(bool retake = false)
    {
        for (qint64 id : {101, 102})
            plan(id, 3, {"1:Н:э", "2:Н:з"});
        for (qint64 id : {103, 104, 105})
            plan(id, 3, {"1:Н:э", "2:Н:з"}, 12);
        if (retake)
            sql("update STUDENTMARK set MARKID = iif(STUDENTID < 103, 4, 101)");
        TTestListCreate create;
        create.Retake = retake;
        create.AutoNum.Template = "N";
        create.AutoNum.N = 12;
        create.TestDate = QDate(2021, 1, 20);
        create.Prepare(101, 202003, {1});
        create.Create();
        return scalar("select TESTLISTID from STUDENTTESTLIST");
    }
};

TEST_F(TestListSheetTest, MarksAreOfferedByScaleAndFormAndFilled)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListSheet sheet;
    sheet.Open(makeSheet());
    ASSERT_EQ(sheet.RowCount(), 5);
    EXPECT_EQ(sheet.Header("TESTLISTNUM").toString(), "12");
    EXPECT_EQ(sheet.Header("COURSE").toInt(), 2);
    const auto names = [&](int row) {
        QStringList result;
        for (const TTestListSheet::Mark &mark : sheet.OfferedMarks(row))
            result << mark.Name;
        return result.join(',');
    };
    // Row 0 is on the 5-point scale and row 2 on the 12-point one. Each row's list starts with the
    // empty mark 0.
    EXPECT_EQ(names(0), ",отлично,хорошо,удовлетворительно,неудовлетворительно,не явился");
    EXPECT_EQ(names(2), ",не явился,1,2,3,4,5,6,7,8,9,10,11,12");
    // Mark 1 is not offered on the 12-point scale. The refused change leaves the sheet unmodified.
    EXPECT_THROW(sheet.SetMark(2, 1), LxError);
    EXPECT_FALSE(sheet.Modified());

    // "отлично" goes to the two rows of the 5-point scale only; the others are counted.
    EXPECT_EQ(sheet.FillMarks(1, {0, 1, 2, 3, 4}), 3);
    EXPECT_EQ(sheet.FillMarks(112, {3}), 0);
    EXPECT_TRUE(sheet.Modified());
    const int journal = journalRows("*");
    sheet.Save();
    EXPECT_FALSE(sheet.Modified());
    EXPECT_EQ(journalRows("*"), journal + 1);
    EXPECT_EQ(scalar("select list(MARKID, ',') from (select MARKID from STUDENTMARK where "
                     "NUMORDER = 1 order by STUDENTID)")
                      .toString(),
              "1,1,0,112,0");

    // A number is never cut; a cancelled change is gone.
    EXPECT_THROW(sheet.SetNumber("1234567890123456"), LxError);
    sheet.SetNumber("123456789012345");
    sheet.Cancel();
    EXPECT_EQ(sheet.Header("TESTLISTNUM").toString(), "12");
    // Printing with changes pending would print the old marks.
    sheet.SetMark(0, 2);
    // Print refuses to run while changes are pending.
    EXPECT_THROW(sheet.Print(&m_application), LxError);
}

TEST_F(TestListSheetTest, RemovingStudentsAndDeletingRetakeSheets)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        TTestListSheet sheet;
        sheet.Open(makeSheet(true));
        ASSERT_EQ(sheet.RowCount(), 5);
        ASSERT_TRUE(sheet.IsRetake());
        // Removed with its retake, and without it.
        sheet.RemoveStudent(sheet.FindStudent(101), true);
        sheet.RemoveStudent(sheet.FindStudent(102), false);
        EXPECT_TRUE(sheet.Modified());
        sheet.Save();
        EXPECT_EQ(sheet.RowCount(), 3);
        EXPECT_EQ(scalar("select count(*) from STUDENTMARK where STUDENTID = 101").toInt(), 2);
        EXPECT_EQ(scalar("select count(*) from STUDENTMARK where STUDENTID = 102 and ISRETAKE = 1 "
                         "and TESTLISTID is null")
                          .toInt(),
                  1);
        // Deleting with the answer No keeps the retakes, unbound.
        sheet.DeleteSheet(false);
        EXPECT_EQ(scalar("select count(*) from STUDENTTESTLIST").toInt(), 0);
        // 101 is the only student without a waiting retake, so only 101 goes on the new sheet.
        EXPECT_EQ(scalar("select count(*) from STUDENTMARK where ISRETAKE = 1").toInt(), 4);
        EXPECT_EQ(bound(), 0);
    }
    {
        TTestListCreate create;
        create.Retake = true;
        create.Prepare(103, 202003, {1});
        create.Create();
        TTestListSheet sheet;
        sheet.Open(scalar("select TESTLISTID from STUDENTTESTLIST"));
        // Only 101 is due again: the others' kept retakes wait for their marks.
        ASSERT_EQ(sheet.RowCount(), 1);
        // With Yes the retakes made by the sheet go with it.
        const int journal = journalRows("-");
        // The retake line made for 101 goes with the sheet, which leaves the 4 kept retakes. One
        // "-" journal row is written.
        sheet.DeleteSheet(true);
        EXPECT_EQ(scalar("select count(*) from STUDENTMARK where ISRETAKE = 1").toInt(), 4);
        EXPECT_EQ(journalRows("-"), journal + 1);
    }
}

TEST_F(TestListSheetTest, ReadOnlyWithoutTheRightAndShownInTheCard)
{
    // View right only, with a sheet built directly in the database.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1"));
    for (qint64 id : {101, 102})
        plan(id, 3, {"1:Н:э"});
    sql("insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, FORMREPORT) values "
        "(900, '77/21', '2021-01-20', 'э')");
    sql("update STUDENTMARK set TESTLISTID = 900");
    TTestListSheet sheet;
    sheet.Open(900);
    EXPECT_FALSE(sheet.CanEdit());
    EXPECT_FALSE(sheet.CanDelete());
    EXPECT_THROW(sheet.SetMark(0, 1), LxError);
    EXPECT_THROW(sheet.RemoveStudent(0, false), LxError);
    EXPECT_THROW(sheet.SetNumber("1"), LxError);
    EXPECT_THROW(sheet.DeleteSheet(false), LxError);
    EXPECT_FALSE(sheet.Modified());
    EXPECT_EQ(sheet.RowCount(), 2);

    // The card shows the sheet's number and date for the bound line.
    m_card->LoadCard();
    EXPECT_EQ(m_card->Trad().LineValue(0, "LISTNUM").toString(), "77/21");
}

TEST_F(TestListSheetTest, AnOperatorCreatesMarksAndDeletesRetakeSheets)
{
    // Holds all three rights. DeleteSheet(true) removes the sheet along with every retake line it
    // made, including the one removed together with its retake before saving.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1\r\nMarkBookEdit=1\r\nTestListEdit=1"));
    TTestListSheet sheet;
    sheet.Open(makeSheet(true));
    ASSERT_EQ(sheet.RowCount(), 5);
    sheet.SetMark(0, 2);
    sheet.SetNumber("П-1");
    sheet.RemoveStudent(1, true);
    sheet.Save();
    sheet.DeleteSheet(true);
    EXPECT_EQ(scalar("select count(*) from STUDENTTESTLIST").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from STUDENTMARK where ISRETAKE = 1").toInt(), 0);
}

TEST_F(TestListSheetTest, DeletingAHeaderUnbindsItsLines)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TTestListSheet sheet;
    sheet.Open(makeSheet());
    EXPECT_EQ(bound(), 5);
    // Deleting the sheet unbinds its 5 lines. All 10 mark lines (5 students times 2 disciplines)
    // stay.
    sheet.DeleteSheet(true);
    EXPECT_EQ(bound(), 0);
    EXPECT_EQ(scalar("select count(*) from STUDENTMARK").toInt(), 10);
}

} // namespace
