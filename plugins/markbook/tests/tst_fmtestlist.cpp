/*
 * Exercises creation of test sheets from the mark book: the wizard TfmTestListCreate, the card's
 * AddTestList path into it, and the sheet window TfmTestList with and without editing rights.
 * SetUp puts every student in department 1 and gives students 101, 102 and 103 the same three-line
 * plan, so the wizard's two sheets link six lines. Tests change data through sql() and read it
 * back with scalar().
 */
#include "markbookfixture.h"

#include "fmtestlist.h"
#include "fmtestlistcreate.h"
#include "markbooktrad.h"
#include "testlistsheet.h"

#include <velmlib/windowactions.h>

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class FmTestListTest : public MarkBookFixture
{
protected:
    void SetUp() override
    {
        MarkBookFixture::SetUp();
        sql("update STUDENTS set DEPARTMENTID = 1");
        for (qint64 id : {101, 102, 103})
            plan(id, 3, {"1:Н:э", "2:Н:з", "3:П:-"});
    }
};

TEST_F(FmTestListTest, TheWizardWalksItsPagesAndCreates)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QStringList errors;
    TfmTestListCreate wizard(&m_application, 101, 202003, {1, 2}, [] { return QString(); });
    wizard.ShowError = [&](const QString &message) { errors << message; };
    EXPECT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgParams);
    wizard.Data().AutoNum.Template = "N";
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgSheets);
    ASSERT_EQ(wizard.Data().Sheets().Sheets.size(), 2);
    wizard.Next();
    wizard.Back();
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgParams);
    wizard.Next();
    wizard.Done();
    ASSERT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgCreate);

    // A line gone meanwhile: nothing is written and the wizard stays on its page.
    sql("delete from STUDENTMARK where STUDENTID = 103 and NUMORDER = 2");
    EXPECT_THROW(wizard.Default(), std::exception);
    EXPECT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgCreate);
    EXPECT_EQ(scalar("select count(*) from STUDENTTESTLIST").toInt(), 0);

    sql("insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, DISCIPLINEID, DISCIPLINETYPE, "
        "FORMREPORT) values (103, 202003, 2, 2, 'Н', 'з')");
    wizard.Default();
    EXPECT_EQ(wizard.CurrentPage(), TfmTestListCreate::pgPrint);
    EXPECT_EQ(scalar("select count(*) from STUDENTTESTLIST").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from STUDENTMARK where TESTLISTID is not null").toInt(), 6);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FmTestListTest, TheCardStartsTheWizardAndShowsTheNumber)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->LoadCard();
    TMarkBookTrad &trad = m_card->Trad();
    trad.SetCurrentLine(2);
    EXPECT_FALSE(trad.CanAddTestList()); // the practice has no final control
    trad.SetCurrentLine(0);
    ASSERT_TRUE(trad.CanAddTestList());
    QList<int> asked;
    trad.ExecTestListCreate = [&](const QVariant &studentId, int planId, const QList<int> &lines) {
        asked = lines;
        TTestListCreate create;
        create.AutoNum.Template = "77/N";
        create.Prepare(studentId, planId, lines);
        create.Create();
        return true;
    };
    trad.AddTestList();
    EXPECT_EQ(asked, (QList<int>{1}));
    EXPECT_EQ(trad.LineValue(0, "LISTNUM").toString(), "77/1");
    EXPECT_TRUE(trad.LineOnSheet());
}

TEST_F(FmTestListTest, TheSheetWindowIsReadOnlyWithoutTheRight)
{
    sql("insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM, FORMREPORT) values (900, '5', 'э')");
    sql("update STUDENTMARK set TESTLISTID = 900 where NUMORDER = 1");
    // Started with only the view right, so the window opens read-only: no edit triggers, and
    // delete and fill-all stay disabled after Actions().Update().
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "MarkBookView=1"));
    TfmTestList window(&m_application);
    window.Open(900, 102);
    EXPECT_EQ(window.Grid()->rowCount(), 3);
    // Open(900, 102) puts the current row on the second of the three rows.
    EXPECT_EQ(window.Grid()->currentRow(), 1);
    EXPECT_TRUE(window.NumberEdit()->isReadOnly());
    EXPECT_EQ(window.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    window.Actions().Update();
    EXPECT_FALSE(window.Actions().Action("actTestListDelete")->isEnabled());
    EXPECT_FALSE(window.Actions().Action("actTestListFillAllMarks")->isEnabled());
}

TEST_F(FmTestListTest, ClosingWithChangesAsks)
{
    sql("insert into STUDENTTESTLIST (TESTLISTID, TESTLISTNUM, FORMREPORT) values (900, '5', 'э')");
    sql("update STUDENTMARK set TESTLISTID = 900 where NUMORDER = 1");
    ASSERT_NO_FATAL_FAILURE(start());
    TfmTestList window(&m_application);
    QStringList questions;
    bool answer = false;
    // Confirm records each question and returns answer: with false the first close keeps the
    // window, with true the second closes it.
    window.Confirm = [&](const QString &text) {
        questions << text;
        return answer;
    };
    window.Open(900);
    window.show();
    window.Sheet().SetMark(0, 2);
    window.Sheet().SetMark(1, 4);
    EXPECT_EQ(window.Grid()->item(1, 2)->text(), "неудовлетворительно");
    EXPECT_EQ(window.Grid()->item(1, 2)->foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(window.Actions().Action("actTestListPost")->isEnabled());
    window.close();
    EXPECT_TRUE(window.isVisible());
    answer = true;
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(
            scalar("select MARKID from STUDENTMARK where STUDENTID = 101 and NUMORDER = 1").toInt(),
            0);
}

} // namespace
