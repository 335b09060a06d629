/*
 * Tests TDossierHistory, the history window of one card field, built on the shown card from a
 * shipped field definition (FieldsRep) or from an inline XML Field element. The tests check the
 * SQL macros taken from the definition, the date text, and which cells of order, lookup and list
 * columns may be shown and edited. Save writes into the card's transaction (m_card->Tran())
 * without committing: groups() reads through that transaction, while scalar sees only committed
 * data. In these tests the card's HistoryChanged flag is set only by a save that wrote something,
 * and Show clears it. MultipleHistoryTest seeds overlapping histories so that multiple selection
 * can be checked against the dates the selected students share.
 */
#include "dossierfixture.h"
#include "dossierhistory.h"
#include "fmstudentlist.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// The history of the card's fields on the fixture's students 101 to 105. The group number's
// history (HS_GROUPNUM, shown with the order number) serves most cases.
class DossierHistoryTest : public DossierFixture
{
protected:
    // Marks the rows before Show so that the card's mode is Multiple when rows are given. A fatal
    // ASSERT here returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void start(const QList<int> &marked = {})
    {
        ASSERT_NO_FATAL_FAILURE(DossierFixture::start());
        if (!marked.isEmpty())
            mark(marked);
        m_card->Show();
    }

    static const TLxField &field(const char *name)
    {
        return FieldsRep().FBN(QString::fromLatin1(name));
    }

    // The history holds a reference to the card, so it must not outlive m_card.
    std::unique_ptr<TDossierHistory> history(const TLxField &definition, bool readOnly = false)
    {
        return std::make_unique<TDossierHistory>(*m_card, definition, readOnly);
    }

    // The group numbers of a student's history in the card's transaction, "date=group" by date.
    QStringList groups(qint64 student)
    {
        // Reads through the card's transaction, so the result includes rows a history Save wrote
        // but nobody has committed yet, for example "2022-09-01=21".
        fb::Query query(m_card->Tran(),
                        QStringLiteral("select BEGINDATE, GROUPNUM from HS_GROUPNUM "
                                       "where STUDENTID = %1 order by BEGINDATE")
                                .arg(student));
        query.execute();
        QStringList rows;
        while (query.next())
            rows << query.value(0).toDate().toString("yyyy-MM-dd") + u'='
                            + query.value(1).toString();
        return rows;
    }

    int committedRows(const QString &table)
    {
        return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

    // Parses ISO text; a malformed string gives an invalid QDate.
    static QDate date(const char *iso)
    {
        return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
    }

    // The window's row order is not relied on; a row is found by a linear search on BEGINDATE, and
    // -1 means no row has that date.
    int row(TDossierHistory &h, const char *iso)
    {
        for (int r = 0; r < h.RowCount(); ++r)
            if (h.Value(r, "BEGINDATE").toDate() == date(iso))
                return r;
        return -1;
    }
};

// A definition without ShowFields selects only its own column with no join. The shipped ones add
// the order number through a left join on ORDERS. The filter ORs a not-null test over each history
// column of the field, so a row where all of them are NULL is left out.
TEST_F(DossierHistoryTest, FillsTheMacrosFromTheHistoryDefinition)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QDomDocument document;
    document.setContent(QStringLiteral(
            "<Field Name=\"GROUPNUM\" ControlType=\"0\"><History Table=\"HS_GROUPNUM\"/></Field>"));
    // The element and a file name, seemingly used for messages, are all the definition is built
    // from.
    const TLxField withoutShowFields(document.documentElement(), QStringLiteral("test.xml"));

    const struct
    {
        const TLxField *field;
        const char *fields;
        const char *joins;
        const char *filter;
    } cases[] = {
            {&withoutShowFields, "HS.GROUPNUM", "", "( not HS.GROUPNUM is null)"},
            {&field("GROUPNUM"),
             "HS.GROUPNUM, O.ORDERNUM",
             "left join ORDERS O on O.ORDERID = HS.ORDERID  ",
             "( not HS.GROUPNUM is null)"},
            {&field("FIO"),
             "HS.LASTNAME, HS.FIRSTNAME, HS.MIDDLENAME, HS.FIO, O.ORDERNUM",
             "left join ORDERS O on O.ORDERID = HS.ORDERID  ",
             "( not HS.LASTNAME is null or not HS.FIRSTNAME is null or not HS.MIDDLENAME is null "
             "or not HS.FIO is null)"},
            {&field("MOVEMENT"),
             "HS.MOVEMENTID, HS.REASONID, O.ORDERNUM",
             "left join ORDERS O on O.ORDERID = HS.ORDERID  ",
             "( not HS.MOVEMENTID is null or not HS.REASONID is null)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        auto h = history(*c.field);
        EXPECT_EQ(h->Hist().macro("Table"), c.field->GetHistoryTable());
        EXPECT_EQ(h->Hist().macro("Fields"), QString::fromUtf8(c.fields));
        EXPECT_EQ(h->Hist().macro("Joins"), QString::fromUtf8(c.joins));
        EXPECT_EQ(h->Hist().macro("Filter"), QString::fromUtf8(c.filter));
    }
    // Without ShowFields the grid shows the date and the field itself.
    auto h = history(withoutShowFields);
    // Without ShowFields, the grid has the date column and the field's own column. Its settings
    // section is "Hist_" followed by the field name.
    ASSERT_EQ(h->Columns().size(), 2);
    EXPECT_EQ(h->Columns().at(1).dataField, "GROUPNUM");
    EXPECT_EQ(h->SettingsSection(), "Hist_GROUPNUM");
}

TEST_F(DossierHistoryTest, DatesShowAndReadTheAdmissionText)
{
    // 1900-01-01 stands for admission and is shown as text rather than as a date; a null value
    // gives an empty string.
    EXPECT_EQ(TDossierHistory::DateText(QDate(1900, 1, 1)), "при поступлении");
    EXPECT_EQ(TDossierHistory::DateText(QDate(2023, 9, 1)), "01.09.2023");
    EXPECT_EQ(TDossierHistory::DateText(QVariant()), "");
    // Parsing accepts the admission text regardless of surrounding spaces and case, and day and
    // month with or without a leading zero. Empty text gives a null value.
    const struct
    {
        const char *text;
        QVariant expected;
    } cases[] = {
            {"при поступлении", QDate(1900, 1, 1)},
            {" При поступлении ", QDate(1900, 1, 1)},
            {"01.01.1900", QDate(1900, 1, 1)},
            {"01.09.2023", QDate(2023, 9, 1)},
            {"1.9.2023", QDate(2023, 9, 1)},
            {"", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TDossierHistory::ParseDate(QString::fromUtf8(c.text)), c.expected);
    }
    // An impossible day, ISO order, a word and a date without a year each throw LxError.
    for (const char *bad : {"31.02.2023", "2023-09-01", "вчера", "01.09"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TDossierHistory::ParseDate(QString::fromUtf8(bad)), LxError);
    }
}

// Rows are seeded and committed before start(), so the card's transaction sees them. Student 102's
// row must not appear, because only the card's student is listed.
TEST_F(DossierHistoryTest, ListsTheStudentsRowsWithOrdersAndLookups)
{
    sql("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE) values (7001, '15-к', '2023-08-20')");
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '1900-01-01', "
        "'11')");
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, ORDERID, GROUPNUM) "
        "values (101, '2023-09-01', 7001, '21')");
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (102, '1900-01-01', "
        "'12')");
    sql("insert into HS_DEPARTMENT (STUDENTID, BEGINDATE, DEPARTMENTID) values (101, '1900-01-01', "
        "2)");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(m_card->Mode(), TDossierMode::Single);

    auto h = history(field("GROUPNUM"));
    ASSERT_EQ(h->RowCount(), 2); // only the card's student
    const int order = h->ColumnIndex("ORDERNUM");
    ASSERT_GE(order, 0);
    EXPECT_EQ(h->DisplayText(0, 0), "при поступлении");
    EXPECT_EQ(h->DisplayText(0, 1), "11");
    EXPECT_EQ(h->DisplayText(0, order), "");
    EXPECT_EQ(h->DisplayText(1, 0), "01.09.2023");
    EXPECT_EQ(h->DisplayText(1, order), "15-к");

    // A row without an order may be changed and deleted; the order's row neither, and an
    // attempt to change it is dropped without a message.
    EXPECT_FALSE(h->IsOrderRow(0));
    EXPECT_TRUE(h->CanEdit(0, 1));
    EXPECT_TRUE(h->CanDelete(0));
    EXPECT_FALSE(h->CanEdit(0, order));
    EXPECT_TRUE(h->IsOrderRow(1));
    EXPECT_FALSE(h->CanEdit(1, 0));
    EXPECT_FALSE(h->CanEdit(1, 1));
    EXPECT_FALSE(h->CanDelete(1));
    // A change to an order row is dropped silently, while deleting it throws. Neither marks the
    // window Modified.
    EXPECT_NO_THROW(h->SetValue(1, 1, "99"));
    EXPECT_EQ(h->DisplayText(1, 1), "21");
    EXPECT_THROW(h->DeleteRow(1), LxError);
    EXPECT_FALSE(h->Modified());

    // A lookup shows the guide's text and takes its key.
    auto department = history(field("DEPARTMENT"));
    ASSERT_EQ(department->RowCount(), 1);
    const int column = department->ColumnIndex("DEPARTMENT");
    EXPECT_EQ(department->Columns().at(column).kind, TDossierHistory::ColumnKind::Lookup);
    EXPECT_EQ(department->DisplayText(0, column), "Педиатрический факультет");
    department->SetValue(0, column, 3);
    EXPECT_EQ(department->DisplayText(0, column), "Стоматологический факультет");

    // A list shows its items and stores the values in the column's type.
    auto course = history(field("COURSE"));
    const int courseColumn = course->ColumnIndex("COURSE");
    EXPECT_EQ(course->Columns().at(courseColumn).kind, TDossierHistory::ColumnKind::List);
    // AppendRow returns the new row's index. Column 0 takes date text in dd.MM.yyyy. The list
    // value "2" is stored as the integer 2 and read back in the card's transaction.
    const int added = course->AppendRow();
    course->SetValue(added, 0, "01.09.2024");
    course->SetValue(added, courseColumn, "2");
    EXPECT_TRUE(course->Save());
    EXPECT_EQ(
            fb::Query::scalar(m_card->Tran(), "select COURSE from HS_COURSE where STUDENTID = 101")
                    .toInt(),
            2);
}

// A lookup whose SQL fails is reported once in Problems, naming the field. Its column falls back
// to the raw key "2" and becomes read-only, while the date column stays editable.
TEST_F(DossierHistoryTest, ALookupThatFailsLeavesItsColumnShowingTheKeys)
{
    sql("insert into HS_DEPARTMENT (STUDENTID, BEGINDATE, DEPARTMENTID) values (101, '1900-01-01', "
        "2)");
    ASSERT_NO_FATAL_FAILURE(start());
    QDomDocument document;
    document.setContent(
            QStringLiteral("<Field Name=\"FACULTY\" ControlType=\"5\" Origin=\"DEPARTMENTID\" "
                           "LookupSQL=\"select NO_SUCH_COLUMN from GUIDE_DEPARTMENT\">"
                           "<History Table=\"HS_DEPARTMENT\"/></Field>"));
    const TLxField broken(document.documentElement(), QStringLiteral("test.xml"));
    auto h = history(broken);
    ASSERT_EQ(h->Problems().size(), 1);
    EXPECT_TRUE(h->Problems().first().contains("FACULTY"));
    ASSERT_EQ(h->RowCount(), 1);
    EXPECT_EQ(h->DisplayText(0, 1), "2");
    EXPECT_FALSE(h->CanEdit(0, 1));
    EXPECT_TRUE(h->CanEdit(0, 0)); // the rest of the window works
}

// The same update, delete and insert are saved twice: first rolled back, then committed. The
// rollback restores the seeded 11 and 21, so the second pass starts from the same rows.
TEST_F(DossierHistoryTest, SavesIntoTheCardsTransactionThatCommitsOrRollsItBack)
{
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '1900-01-01', "
        "'11')");
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '2022-09-01', "
        "'21')");
    ASSERT_NO_FATAL_FAILURE(start());

    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        auto h = history(field("GROUPNUM"));
        ASSERT_EQ(h->RowCount(), 2);
        h->SetValue(row(*h, "2022-09-01"), 1, "22"); // update
        h->DeleteRow(row(*h, "1900-01-01"));         // delete
        const int added = h->AppendRow();            // insert
        h->SetValue(added, 0, "при поступлении");
        h->SetValue(added, 1, "10");
        EXPECT_TRUE(h->Modified());
        // HistoryChanged is raised by Save, not by editing: it is false while the window is only
        // modified.
        EXPECT_FALSE(m_card->HistoryChanged());
        EXPECT_TRUE(h->Save());
        EXPECT_TRUE(m_card->HistoryChanged());

        EXPECT_EQ(groups(101), QStringList({"1900-01-01=10", "2022-09-01=22"}));
        // Nobody else sees it before the card commits.
        EXPECT_EQ(scalar("select GROUPNUM from HS_GROUPNUM where STUDENTID = 101 "
                         "and BEGINDATE = '2022-09-01'"),
                  "21");
        if (commit) {
            m_card->Tran().commit();
            EXPECT_EQ(scalar("select list(GROUPNUM, ',') from (select GROUPNUM from "
                             "HS_GROUPNUM where STUDENTID = 101 order by BEGINDATE)"),
                      "10,22");
        } else {
            m_card->Tran().rollback();
            EXPECT_EQ(groups(101), QStringList({"1900-01-01=11", "2022-09-01=21"}));
        }
        m_card->Show(); // as the card does after its commit or rollback
        EXPECT_FALSE(m_card->HistoryChanged());
    }
}

// The card's transaction already holds an uncommitted 2021 row before the window saves. When the
// save fails on a duplicate key, only its own writes are undone. The window keeps all four rows
// and stays Modified, so the corrected save writes them all.
TEST_F(DossierHistoryTest, AFailedSaveGoesBackToWhereItBeganAndKeepsTheRows)
{
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '2022-09-01', "
        "'21')");
    ASSERT_NO_FATAL_FAILURE(start());
    // Work of the card's transaction before the window's save stays.
    fb::Query::run(m_card->Tran(),
                   "insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
                   "values (101, '2021-09-01', '11')");

    auto h = history(field("GROUPNUM"));
    // The count includes the uncommitted 2021 row, which shows that the window reads through the
    // card's transaction.
    ASSERT_EQ(h->RowCount(), 2);
    h->SetValue(row(*h, "2022-09-01"), 1, "22");
    const int first = h->AppendRow();
    h->SetValue(first, 0, "01.09.2023");
    h->SetValue(first, 1, "31");
    const int second = h->AppendRow(); // the same date again: the table's key refuses it
    h->SetValue(second, 0, "01.09.2023");
    h->SetValue(second, 1, "32");
    try {
        h->Save();
        FAIL() << "the duplicate date was saved";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey());
    }
    // The 22 update and the first new row are gone, but the 2021 row written before Save remains,
    // and HistoryChanged stays false.
    EXPECT_EQ(groups(101), QStringList({"2021-09-01=11", "2022-09-01=21"}));
    EXPECT_FALSE(m_card->HistoryChanged());
    EXPECT_EQ(h->RowCount(), 4);
    EXPECT_TRUE(h->Modified());

    // Corrected, the same rows save.
    h->SetValue(second, 0, "01.02.2024");
    EXPECT_TRUE(h->Save());
    EXPECT_EQ(groups(101),
              QStringList({"2021-09-01=11", "2022-09-01=22", "2023-09-01=31", "2024-02-01=32"}));
}

// An appended row left untouched does not count as a change. A row with a value but no date makes
// Save throw an LxError whose message mentions the date, and nothing is written.
TEST_F(DossierHistoryTest, RefusesARowWithoutADateAndIgnoresAnUntouchedNewRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto h = history(field("GROUPNUM"));
    h->AppendRow(); // appended and left empty: nothing to save
    EXPECT_FALSE(h->Modified());
    EXPECT_FALSE(h->Save());

    const int added = h->AppendRow();
    h->SetValue(added, 1, "21");
    try {
        h->Save();
        FAIL() << "a row without a date was saved";
    } catch (const LxError &e) {
        EXPECT_TRUE(e.message().contains("дат")) << e.message().toStdString();
    }
    EXPECT_TRUE(groups(101).isEmpty());
    EXPECT_FALSE(m_card->HistoryChanged());
    // Invalid date text throws on entry and leaves the row's other cell as typed.
    EXPECT_THROW(h->SetValue(added, 0, "32.13.2023"), LxError);
    EXPECT_EQ(h->DisplayText(added, 1), "21");
}

TEST_F(DossierHistoryTest, ReadOnlyHistoryAndASaveWithoutChangesWriteNothing)
{
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '2022-09-01', "
        "'21')");
    ASSERT_NO_FATAL_FAILURE(start());

    // A read-only window permits nothing: the setters throw LxError and Save returns false without
    // touching HistoryChanged.
    auto readOnly = history(field("GROUPNUM"), true);
    EXPECT_TRUE(readOnly->ReadOnly());
    ASSERT_EQ(readOnly->RowCount(), 1);
    EXPECT_FALSE(readOnly->CanEdit(0, 1));
    EXPECT_FALSE(readOnly->CanDelete(0));
    EXPECT_FALSE(readOnly->CanAppend());
    EXPECT_THROW(readOnly->SetValue(0, 1, "22"), LxError);
    EXPECT_THROW(readOnly->AppendRow(), LxError);
    EXPECT_FALSE(readOnly->Save());
    EXPECT_FALSE(m_card->HistoryChanged());

    // A save that writes nothing, including setting a cell to its current value, leaves
    // HistoryChanged as it was, whether false or true.
    for (const bool flag : {false, true}) {
        m_card->SetHistoryChanged(flag);
        auto h = history(field("GROUPNUM"));
        EXPECT_FALSE(h->Save());
        h->SetValue(0, 1, "21"); // the same value: no change
        EXPECT_FALSE(h->Save());
        EXPECT_EQ(m_card->HistoryChanged(), flag);
    }
    EXPECT_EQ(groups(101), QStringList({"2022-09-01=21"}));
}

// The right is checked again at Save, so a window opened while the user held it still refuses to
// write once the right is gone. A window opened after Show is read-only.
TEST_F(DossierHistoryTest, WithoutTheEditRightTheHistoryOnlyShows)
{
    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (101, '2022-09-01', "
        "'21')");
    ASSERT_NO_FATAL_FAILURE(start());
    auto opened = history(field("GROUPNUM")); // opened while the user held the right
    opened->SetValue(0, 1, "22");

    TDMTestHooks::SetUserName(*DM, "IVANOV");
    TDMTestHooks::SetAllRights(*DM, {"DossierEdit", "actDossierView"});
    TDMTestHooks::SetAllowedRights(*DM, {"actDossierView"});
    EXPECT_THROW(opened->Save(), LxError);
    EXPECT_EQ(groups(101), QStringList({"2022-09-01=21"}));
    EXPECT_FALSE(m_card->HistoryChanged());

    m_card->Show();
    auto h = history(field("GROUPNUM"));
    EXPECT_TRUE(h->ReadOnly());
    EXPECT_FALSE(h->CanEdit(0, 1));
}

// A new student has no key yet, so opening a history throws an LxError whose message refers to
// saving.
TEST_F(DossierHistoryTest, ANewStudentHasNoHistoryUntilTheCardIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_card->NewStudent();
    ASSERT_EQ(m_card->Mode(), TDossierMode::New);
    try {
        history(field("GROUPNUM"));
        FAIL() << "the history of a student without a key was opened";
    } catch (const LxError &e) {
        EXPECT_TRUE(e.message().contains("сохран")) << e.message().toStdString();
    }
}

// Three selected students (101, 102, 103) share the admission row; 101 and 102 alone share
// 2022-09-01; on 2023-09-01 all three have a row but 103's value differs. 104 is not selected
// and has the same admission row.
class MultipleHistoryTest : public DossierHistoryTest
{
protected:
    // Seeded and committed in SetUp before any test's start(), so every card transaction sees
    // these nine rows.
    void SetUp() override
    {
        DossierHistoryTest::SetUp();
        for (int student : {101, 102, 103, 104})
            sql(QStringLiteral("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
                               "values (%1, '1900-01-01', '11')")
                        .arg(student));
        for (int student : {101, 102})
            sql(QStringLiteral("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
                               "values (%1, '2022-09-01', '21')")
                        .arg(student));
        for (int student : {101, 102, 103})
            sql(QStringLiteral("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
                               "values (%1, '2023-09-01', '%2')")
                        .arg(student)
                        .arg(student == 103 ? "32" : "31"));
    }
};

// A row is shown only where every selected student has that date with the same value. The
// admission row is 11 for all three, so it is shown. 2022-09-01 lacks 103, and on 2023-09-01 103
// has 32, so neither is shown.
TEST_F(MultipleHistoryTest, ShowsOnlyTheRowsAllSelectedStudentsShare)
{
    ASSERT_NO_FATAL_FAILURE(start({0, 1, 2}));
    ASSERT_EQ(m_card->Mode(), TDossierMode::Multiple);
    auto h = history(field("GROUPNUM"));
    EXPECT_TRUE(h->Multiple());
    EXPECT_EQ(h->StudentIds(), QList<qint64>({101, 102, 103}));
    ASSERT_EQ(h->RowCount(), 1);
    EXPECT_EQ(h->DisplayText(0, 0), "при поступлении");
}

// Updating the shared admission row touches 101, 102 and 103 only. 104 and the selected students'
// other dates stay. Deleting it removes three of the nine seeded rows, leaving six.
TEST_F(MultipleHistoryTest, AChangeOrDeletionTouchesThatDateOfExactlyTheSelected)
{
    ASSERT_NO_FATAL_FAILURE(start({0, 1, 2}));
    auto h = history(field("GROUPNUM"));
    ASSERT_EQ(h->RowCount(), 1);
    h->SetValue(0, 1, "10");
    EXPECT_TRUE(h->Save());
    for (int student : {101, 102, 103})
        EXPECT_EQ(groups(student).first(), "1900-01-01=10") << student;
    EXPECT_EQ(groups(104), QStringList({"1900-01-01=11"}));
    EXPECT_EQ(groups(102), QStringList({"1900-01-01=10", "2022-09-01=21", "2023-09-01=31"}));

    auto again = history(field("GROUPNUM"));
    ASSERT_EQ(again->RowCount(), 1);
    again->DeleteRow(0);
    EXPECT_TRUE(again->Save());
    EXPECT_EQ(groups(101), QStringList({"2022-09-01=21", "2023-09-01=31"}));
    EXPECT_EQ(groups(103), QStringList({"2023-09-01=32"}));
    EXPECT_EQ(groups(104), QStringList({"1900-01-01=11"}));
    EXPECT_EQ(fb::Query::scalar(m_card->Tran(), "select count(*) from HS_GROUPNUM").toInt(), 6);
}

// A new date gets one row for each selected student and no question; the rollback then clears it.
// A date that 101 and 102 already have asks once per such student. The fixture's default Yes
// answer skips each of them, so only 103 gets the new row.
TEST_F(MultipleHistoryTest, InsertsForEachStudentAndAsksAboutADuplicateDate)
{
    // A new date: one row for each selected student, without a question.
    {
        ASSERT_NO_FATAL_FAILURE(start({0, 1, 2}));
        auto h = history(field("GROUPNUM"));
        const int added = h->AppendRow();
        h->SetValue(added, 0, "01.02.2024");
        h->SetValue(added, 1, "41");
        EXPECT_TRUE(h->Save());
        EXPECT_TRUE(Questions.isEmpty());
        for (int student : {101, 102, 103})
            EXPECT_TRUE(groups(student).contains("2024-02-01=41")) << student;
        EXPECT_FALSE(groups(104).contains("2024-02-01=41"));
        m_card->Tran().rollback();
    }

    // 2022-09-01 exists for 101 and 102: "Yes" skips each of them, 103 gets the row.
    auto h = history(field("GROUPNUM"));
    const int added = h->AppendRow();
    h->SetValue(added, 0, "01.09.2022");
    h->SetValue(added, 1, "29");
    EXPECT_TRUE(h->Save());
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_EQ(Questions.at(0),
              "У студента на 01.09.2022 уже есть историческая запись.\r\n"
              "Пропустить этого студента и продолжить?\r\nАндреев");
    EXPECT_TRUE(Questions.at(1).endsWith("\r\nБорисов"));
    EXPECT_TRUE(groups(101).contains("2022-09-01=21"));
    EXPECT_TRUE(groups(102).contains("2022-09-01=21"));
    EXPECT_TRUE(groups(103).contains("2022-09-01=29"));
    EXPECT_TRUE(m_card->HistoryChanged());
}

// Rows 1 to 3 select 102, 103 and 104, which share only the admission row. Answering No to the
// question about 102's existing date makes Save throw fb::Error. The admission update written
// earlier in the same save is undone, while the window keeps both rows and stays Modified.
TEST_F(MultipleHistoryTest, NoToTheDuplicateQuestionLeavesNothingWritten)
{
    ASSERT_NO_FATAL_FAILURE(start({1, 2, 3})); // 102, 103, 104
    auto h = history(field("GROUPNUM"));
    ASSERT_EQ(h->RowCount(), 1);
    h->SetValue(0, 1, "10"); // written before the insert fails, undone with it
    const int added = h->AppendRow();
    h->SetValue(added, 0, "01.09.2022"); // 102 has it
    h->SetValue(added, 1, "29");
    Answers.push_back(MsgButton::No);
    EXPECT_THROW(h->Save(), fb::Error);
    EXPECT_EQ(Questions.size(), 1);
    for (int student : {102, 103, 104})
        EXPECT_EQ(groups(student).first(), "1900-01-01=11") << student;
    EXPECT_FALSE(groups(103).contains("2022-09-01=29"));
    EXPECT_FALSE(m_card->HistoryChanged());
    EXPECT_EQ(h->RowCount(), 2);
    EXPECT_TRUE(h->Modified());
}

// 3,000 more students, each with an admission row, make a selection of 3,005. 105 has no admission
// row, so nothing is shared until one is added, after which a single change updates 3,005 rows.
TEST_F(MultipleHistoryTest, ReadsAndWritesASelectionLargerThanOneInList)
{
    // 3,000 students more, each with the admission row: the IN lists of the statements are
    // split, so a selection of any size works.
    {
        // Sent as one statement through the query API, so no terminator switch is needed, and
        // committed before the card starts.
        fb::Transaction transaction(m_db.database());
        fb::Query::run(transaction,
                       "execute block as declare i integer = 0; begin "
                       "while (i < 3000) do begin "
                       "insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER) "
                       "values (100000 + :i, 'Студент ' || :i, '21', 'SYSDBA'); "
                       "insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
                       "values (100000 + :i, '1900-01-01', '11'); "
                       "i = i + 1; end end");
        transaction.commit();
    }
    ASSERT_NO_FATAL_FAILURE(DossierFixture::start());
    m_window->SelectAll();
    m_card->Show();
    ASSERT_EQ(m_card->Mode(), TDossierMode::Multiple);
    auto h = history(field("GROUPNUM"));
    ASSERT_EQ(h->StudentIds().size(), 3005);
    ASSERT_EQ(h->RowCount(), 0); // 105 has no admission row
    // 3,005 ids read in groups of 1,500: the last group holds five.
    EXPECT_EQ(h->MultiHist()->macro("STUDENTSID").count(u','), 4);

    sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values (105, '1900-01-01', "
        "'11')");
    auto shared = history(field("GROUPNUM"));
    ASSERT_EQ(shared->RowCount(), 1);
    shared->SetValue(0, 1, "12");
    EXPECT_TRUE(shared->Save());
    EXPECT_EQ(fb::Query::scalar(m_card->Tran(),
                                "select count(*) from HS_GROUPNUM where GROUPNUM = '12'")
                      .toInt(),
              3005);
}

} // namespace
