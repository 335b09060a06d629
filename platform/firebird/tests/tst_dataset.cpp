// Data sets: macros, fetching on demand, refresh, generated writes, filter and sort, the
// count select and the item model.

#include <velmfb/counttransform.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <lxlib/lxnls.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh database with a GRP table of two groups and an S table of 200 rows; the
// counts and values the tests expect are derived from the rows written here.
class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.run("create table GRP (GID integer not null primary key, GNAME varchar(20));\n"
               "create table S (ID integer not null primary key, FIO varchar(40), GID integer, "
               "ARCHIVE smallint default 0, NOTE blob sub_type text, SCORE numeric(5,1));\n"
               "insert into GRP values (1, 'Группа 1');\n"
               "insert into GRP values (2, 'Группа 2');\n");
        fb::Transaction tr(db.database());
        fb::Query ins(tr,
                      "insert into S (ID, FIO, GID, ARCHIVE, NOTE, SCORE) "
                      "values (?ID, ?FIO, ?GID, ?ARCHIVE, ?NOTE, ?SCORE)");
        const QStringList names = {"Яковлев", "Андреев", "Борисова", "Ёлкин", "андреева"};
        // Row i gets FIO names[i % 5] plus its number (1 is "Андреев 1", 2 "Борисова 2", 3 "Ёлкин
        // 3", 4 "андреева 4"). GID is 2 when i is odd and 1 when even, ARCHIVE is 1 only for
        // 191..200, and SCORE is i % 10, so ID 10 scores 0. Only row 1 has a NOTE.
        for (int i = 1; i <= 200; ++i) {
            ins.setParam("ID", i);
            ins.setParam("FIO", names[i % names.size()] + QString(" %1").arg(i));
            ins.setParam("GID", i % 2 + 1);
            ins.setParam("ARCHIVE", i > 190 ? 1 : 0);
            ins.setParam("NOTE", i == 1 ? QVariant(QString("Примечание")) : QVariant());
            ins.setParam("SCORE", i % 10);
            ins.execute();
        }
        // The rows are committed, so the other transactions and connections opened in the tests
        // can read them.
        tr.commit();
    }
    fb::TestDatabase db;
};

// The text has three macros and a CRLF line break. With every macro at its default it returns the
// 190 rows whose ARCHIVE is 0, with no join and no restriction from the filter condition, as the
// first test checks.
const char *registerSelect = "select S.ID, S.FIO, S.GID, S.NOTE, S.SCORE from S\r\n"
                             "@Access%  WHERE (S.ARCHIVE = @@ARCH%0@) and (@@Filter%1=1@)";

} // namespace

TEST_F(DataSetTest, MacrosAtDefaultAndSet)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql(registerSelect);
    // The names come back upper-cased even though the text spells Access and Filter in mixed case.
    // setMacro below finds them by that mixed spelling.
    EXPECT_EQ(ds.macroNames(), QStringList({"ACCESS", "ARCH", "FILTER"}));
    ds.open();
    ds.fetchAll();
    EXPECT_EQ(ds.rowCount(), 190);
    ds.close();

    ds.setMacro("Access", "inner join GRP G on (G.GID = S.GID and G.GID = 2) ");
    ds.setMacro("ARCH", "1");
    ds.setMacro("Filter", "S.ID > ?MINID");
    // The Filter macro's text brings its own parameter MINID, which is set like any parameter of
    // the select.
    ds.setParam("MINID", 195);
    ds.open();
    ds.fetchAll();
    EXPECT_EQ(ds.rowCount(), 2); // 197 and 199: archived, group 2, above 195
    ds.close();
    // Only the two named macros go back to their defaults. ARCH keeps 1, so the third opening
    // returns the 10 archived rows 191..200.
    ds.setMacroToDefault("Access");
    ds.setMacroToDefault("Filter");
    ds.open();
    ds.fetchAll();
    EXPECT_EQ(ds.rowCount(), 10);
}

// A data set keeps the statements of its text's variants prepared; one opened again reads
// with its own columns (a blob among them) and the values of this opening.
TEST_F(DataSetTest, AVariantOpenedAgainHasItsOwnColumnsAndTheCurrentValues)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    const QString select = "select S.ID@@Cols%@ from S where S.ID > ?MINID order by S.ID";
    ds.setSelectSql(select);
    // Opens the select with the given extra columns and MINID, then closes it again. Empty columns
    // put the macro back to its default, which adds none. Returns the first row as name=value
    // pairs.
    const auto firstRow = [&](const QString &columns, int minId) {
        if (columns.isEmpty())
            ds.setMacroToDefault("Cols");
        else
            ds.setMacro("Cols", columns);
        ds.setParam("MINID", minId);
        ds.open();
        QStringList row;
        for (int column = 0; column < ds.fieldCount(); ++column)
            row << ds.fieldName(column) + '=' + ds.fieldValue(ds.fieldName(column)).toString();
        ds.close();
        return row;
    };
    // The third pass repeats minId 0, so each variant already prepared is opened again with the
    // parameter changed back. With MINID 0 the first row is ID 1, with NOTE set and GID 2. With
    // MINID 1 it is ID 2, whose null NOTE shows as empty text, and GID 1.
    for (int minId : {0, 1, 0}) {
        SCOPED_TRACE(minId);
        const QString id = QString::number(minId + 1);
        EXPECT_EQ(firstRow({}, minId), QStringList({"ID=" + id}));
        EXPECT_EQ(firstRow(", S.NOTE, S.FIO", minId),
                  minId == 0 ? QStringList({"ID=1", "NOTE=Примечание", "FIO=Андреев 1"})
                             : QStringList({"ID=2", "NOTE=", "FIO=Борисова 2"}));
        EXPECT_EQ(firstRow(", S.GID", minId),
                  QStringList({"ID=" + id, minId == 0 ? "GID=2" : "GID=1"}));
    }
    // Another text frees them: its own columns come.
    ds.setSelectSql("select S.FIO from S where S.ID = 3");
    ds.open();
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_EQ(ds.fieldValue("FIO").toString(), "Ёлкин 3");
}

TEST_F(DataSetTest, FetchesOnDemandAndMovesByBookmarkAndLocate)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, FIO, NOTE from S order by ID");
    int afterScroll = 0;
    QObject::connect(&ds, &fb::DataSet::afterScroll, [&] { ++afterScroll; });
    ds.open();
    // Opening reads only the first row. Moving to row 49 (ID 50, since IDs start at 1) fetches up
    // to that row but not all 200.
    EXPECT_EQ(ds.fetchedCount(), 1);
    EXPECT_EQ(ds.currentRow(), 0);
    EXPECT_EQ(ds.fieldValue("NOTE").toString(), "Примечание");
    EXPECT_TRUE(ds.setCurrentRow(49));
    EXPECT_LT(ds.fetchedCount(), 200);
    EXPECT_EQ(ds.fieldValue("ID").toInt(), 50);
    const auto mark = ds.bookmark();
    // PartialKey with CaseInsensitive lets lowercase ё match "Ёлкин 3". Rows such as "Ёлкин 33"
    // also start with that text; the expected ID 3 is the first of them in ID order.
    EXPECT_TRUE(
            ds.locate("FIO", "ёлкин 3", fb::DataSet::CaseInsensitive | fb::DataSet::PartialKey));
    EXPECT_EQ(ds.fieldValue("ID").toInt(), 3);
    EXPECT_TRUE(ds.gotoBookmark(mark));
    EXPECT_EQ(ds.fieldValue("ID").toInt(), 50);
    // No row has this key, so locate reads to the end of the result; that is why every row is
    // fetched afterwards.
    EXPECT_FALSE(ds.locate("ID", 999));
    EXPECT_TRUE(ds.allFetched());
    EXPECT_EQ(ds.fetchedCount(), 200);
    EXPECT_TRUE(ds.last());
    EXPECT_FALSE(ds.next());
    EXPECT_TRUE(ds.eof());
    // setCurrentRow, locate, gotoBookmark and last each moved the current row, hence at least four
    // afterScroll signals.
    EXPECT_GE(afterScroll, 4);
}

TEST_F(DataSetTest, GeneratedUpdateWritesOnlyModifiedColumns)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, FIO, GID, SCORE from S where ID = 5");
    // Naming S as the update table with key ID lets post build an update statement. The key's old
    // value is bound as OLD_ID.
    ds.setUpdateTable("S", {"ID"});
    ds.open();
    // Someone else changes GID after we read the row.
    fb::Transaction other(db.database());
    fb::Query::run(other, "update S set GID = 9 where ID = 5");
    other.commit();

    ds.edit();
    ds.setFieldValue("FIO", QString("Новиков"));
    // Only FIO, the one field set during the edit, is in the set list, so the GID read before the
    // other commit is never written back.
    EXPECT_EQ(ds.generatedUpdateSql({"FIO"}), "update S set FIO = ?FIO where ID = ?OLD_ID");
    ds.post();
    tr.commitRetaining();
    fb::Query check(tr, "select FIO, GID from S where ID = 5");
    check.execute();
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value("FIO").toString(), "Новиков");
    EXPECT_EQ(check.value("GID").toInt(), 9); // the other writer's change survived
    EXPECT_EQ(ds.fieldValue("FIO").toString(), "Новиков");
}

TEST_F(DataSetTest, InsertDeleteAndRefresh)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select S.ID, S.FIO, G.GNAME from S left join GRP G on G.GID = S.GID "
                    "where S.ID <= 3 order by S.ID");
    // Refresh re-reads one row by its ID with the same join as the select, so a changed GID also
    // brings the matching GNAME.
    ds.setRefreshSql("select S.ID, S.FIO, G.GNAME from S left join GRP G on G.GID = S.GID "
                     "where S.ID = ?ID");
    // Deletes use this explicit text with the old key. No insert text is set, so the append below
    // relies on the statement generated from the update table.
    ds.setDeleteSql("delete from S where ID = ?OLD_ID");
    ds.setUpdateTable("S", {"ID"});
    ds.open();
    ds.fetchAll();
    ASSERT_EQ(ds.rowCount(), 3);

    // Refresh reads a row changed elsewhere.
    fb::Transaction other(db.database());
    fb::Query::run(other, "update S set FIO = 'Изменён', GID = 1 where ID = 1");
    other.commit();
    ds.first();
    ds.refreshCurrent();
    EXPECT_EQ(ds.fieldValue("FIO").toString(), "Изменён");
    EXPECT_EQ(ds.fieldValue("GNAME").toString(), "Группа 1");

    // A generated insert, refreshed after post (the join column is filled by the refresh).
    ds.append();
    ds.setFieldValue("ID", 1000);
    ds.setFieldValue("FIO", QString("Новый"));
    ds.post();
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.fieldValue("ID").toInt(), 1000);
    // GID was never set, so after the refresh the left join finds no group and GNAME stays null.
    EXPECT_TRUE(ds.fieldValue("GNAME").isNull());

    ds.first();
    // The delete runs in tr, so a count in the same transaction already sees row 1 gone, and the
    // data set drops to 3 rows.
    ds.deleteCurrent();
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(fb::Query::scalar(tr, "select count(*) from S where ID = 1").toInt(), 0);

    // A row deleted by someone else leaves the data set on refresh.
    tr.commitRetaining();
    fb::Query::run(other, "delete from S where ID = 2");
    other.commit();
    // With ID 1 deleted, the first row is now ID 2, which the other transaction removed. Refresh
    // finds no row for it and drops it, leaving 2.
    ds.first();
    ASSERT_EQ(ds.fieldValue("ID").toInt(), 2);
    ds.refreshCurrent();
    EXPECT_EQ(ds.rowCount(), 2);
}

TEST_F(DataSetTest, FailedPostKeepsTheEditAndTheRow)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, FIO from S where ID in (1, 2) order by ID");
    ds.setUpdateTable("S", {"ID"});
    ds.open();
    ds.edit();
    // ID 2 already exists, so the update collides with the primary key of row 2.
    ds.setFieldValue("ID", 2); // duplicate key
    EXPECT_THROW(ds.post(), fb::Error);
    // The failed post leaves the data set in edit mode with the changed value; cancel then returns
    // the row to ID 1.
    EXPECT_EQ(ds.state(), fb::DataSet::State::Edit);
    ds.cancel();
    EXPECT_EQ(ds.fieldValue("ID").toInt(), 1);
}

TEST_F(DataSetTest, ClientFilterAndSort)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, FIO, SCORE from S where ID <= 10");
    ds.open();
    // The filter is set while only part of the result is fetched. For IDs 1..10 SCORE is ID % 10,
    // so IDs 5..9 pass and ID 10, scoring 0, does not.
    ds.setFilter([](const fb::DataSet::RowRef &r) { return r.value("SCORE").toDouble() >= 5; });
    ds.fetchAll(); // rows fetched later follow the filter
    EXPECT_EQ(ds.rowCount(), 5);
    // Descending SCORE decides first. Scores 9..5 are distinct, so the ID key never applies and
    // the order is 9, 8, 7, 6, 5.
    ds.setSort({{"SCORE", false}, {"ID", true}});
    QList<int> ids;
    for (int r = 0; r < ds.rowCount(); ++r)
        ids << ds.value(r, "ID").toInt();
    EXPECT_EQ(ids, QList<int>({9, 8, 7, 6, 5}));
    ds.setFilter(nullptr);
    // Without the filter all 10 rows return. IDs 1 and 6 are "Андреев" and IDs 4 and 9 are
    // "андреева", so positions 0 and 1 hold the former and position 2 the latter.
    ds.setSort({{"FIO", true}});
    // Case-insensitive: "андреева" sorts beside "Андреев".
    EXPECT_TRUE(ds.value(0, "FIO").toString().startsWith("Андреев"));
    EXPECT_TRUE(ds.value(2, "FIO").toString().startsWith("андреева"));
    EXPECT_EQ(ds.rowCount(), 10);
}

// Names sort as the interface's language orders them, not by their codes (which put Ё before
// А, ё after я and the Ukrainian letters before every other).
TEST_F(DataSetTest, NamesSortInTheOrderOfTheLanguage)
{
    db.run("create table N (ID integer not null primary key, NAME varchar(30));\n"
           "insert into N values (1, 'Ёлкин');\n"
           "insert into N values (2, 'Жуков');\n"
           "insert into N values (3, 'егоров');\n"
           "insert into N values (4, 'Абрамов');\n"
           "insert into N values (5, 'Іванов');\n"
           "insert into N values (6, 'Ґудзь');\n"
           "insert into N values (7, 'Гнатюк');\n"
           "insert into N values (8, 'Иванов');\n"
           "insert into N values (9, 'Єрмоленко');\n"
           "insert into N values (10, 'Дмитренко');\n");
    const struct
    {
        const char *language;
        QStringList expected;
    } cases[] = {
            {"ru", {"Абрамов", "Гнатюк", "Дмитренко", "егоров", "Ёлкин", "Жуков", "Иванов"}},
            {"uk",
             {"Абрамов",
              "Гнатюк",
              "Ґудзь",
              "Дмитренко",
              "егоров",
              "Ёлкин",
              "Єрмоленко",
              "Жуков",
              "Иванов",
              "Іванов"}},
    };
    // LxSelectLanguage is called for each case, so the LANGUAGE variable is saved here and put
    // back after the loop for the tests that run later.
    const QByteArray saved = qgetenv("LANGUAGE");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        LxSelectLanguage(QString::fromLatin1(c.language));
        fb::Transaction tr(db.database());
        fb::DataSet ds(tr);
        ds.setSelectSql("select NAME from N");
        ds.open();
        ds.fetchAll();
        ds.setSort({{"NAME", true}});
        QStringList names;
        for (int r = 0; r < ds.rowCount(); ++r)
            names << ds.value(r, "NAME").toString();
        // Each language is checked on the names it has letters for.
        QStringList known;
        // Names built from letters the expected list lacks (Ґ, Є, І for Russian) are dropped, so
        // only the relative order of the listed names is compared.
        for (const QString &name : names)
            if (c.expected.contains(name))
                known << name;
        EXPECT_EQ(known, c.expected);
    }
    qputenv("LANGUAGE", saved);
}

// One select text and the parameter values it needs.
struct CountCase
{
    const char *select;
    QVariantHash params;
};

class CountSelect : public DataSetTest, public ::testing::WithParamInterface<CountCase>
{};

// Runs the select itself and counts its rows one by one, then expects CountTransform::count to
// give the same number. On a mismatch the generated count text is printed.
TEST_P(CountSelect, CountsWhatTheSelectReturns)
{
    fb::Transaction tr(db.database());
    const QString sql = GetParam().select;
    fb::Query q(tr, sql);
    for (auto it = GetParam().params.begin(); it != GetParam().params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    qint64 rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(fb::CountTransform::count(tr, sql, GetParam().params), rows)
            << fb::CountTransform::countSelect(sql).toStdString();
}

// The cases are an order by with a parameter (180 rows above ID 20) and grouping (2 rows). Then
// distinct (2), first 7 (7) and a union with order by 1 (4 + 2 = 6). Then a CTE (9), a parameter
// in the select list with rows 1 to 3 (3), and "order by" inside a string and a line comment (0).
INSTANTIATE_TEST_SUITE_P(
        Cases,
        CountSelect,
        ::testing::Values(
                CountCase{"select S.ID, G.GID, S.FIO from S inner join GRP G on G.GID = S.GID "
                          "where S.ID > ?A order by S.FIO",
                          {{"A", 20}}},
                CountCase{
                        "select G.GID, count(*) from S join GRP G on G.GID = S.GID group by G.GID "
                        "order by 2 desc",
                        {}},
                CountCase{"select distinct GID from S", {}},
                CountCase{"select first 7 ID from S order by ID", {}},
                CountCase{"select ID from S where ID < 5 union all select GID from GRP order by 1",
                          {}},
                CountCase{"with X as (select ID from S where ID < 10) select * from X order by ID",
                          {}},
                CountCase{"select ID, (select count(*) from GRP where GID = ?G) as N from S "
                          "where FIO like 'А%' order by ID rows 1 to 3",
                          {{"G", 1}}},
                CountCase{"select ID from S where FIO = 'order by'  -- order by\n", {}}));

TEST_F(DataSetTest, ModelShowsTheFirstScreenWithoutFetchingEverything)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, FIO from S order by ID");
    ds.open();
    fb::DataSetModel model(&ds);
    // With a chunk size of 40 the loop stops once the model holds at least 40 rows, and row 39
    // then shows ID 40.
    model.setChunkSize(40);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "FIO");
    while (model.rowCount() < 40 && model.canFetchMore())
        model.fetchMore();
    EXPECT_EQ(model.data(model.index(39, 0)).toInt(), 40);
    // Fewer than 100 rows were read from the data set, so filling the first screen did not force a
    // full fetch.
    EXPECT_LT(ds.fetchedCount(), 100);
    while (model.canFetchMore())
        model.fetchMore();
    EXPECT_EQ(model.rowCount(), 200);
    // Once all 200 rows are in, sorting column 0 descending puts ID 200 on top.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toInt(), 200);
}
