// The tree model over a data set: placement by key and parent, odd parents, checks kept by
// key, following the data set's reopen and a changed row.

#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <gtest/gtest.h>

namespace {

class DataSetTreeModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 1 and 4 are top-level rows; 2, 3 under 1; 5 under 4; 6 names a missing parent;
        // 7 and 8 name each other (the loop is cut above 7); 9 has parent 0.
        db.run("create table N (ID integer not null primary key, PID integer, "
               "KIDS integer, TITLE varchar(20));\n"
               "insert into N values (1, null, 2, 'один');\n"
               "insert into N values (2, 1, 0, 'два');\n"
               "insert into N values (3, 1, 0, 'три');\n"
               "insert into N values (4, null, 1, 'четыре');\n"
               "insert into N values (5, 4, 0, 'пять');\n"
               "insert into N values (6, 42, 0, 'шесть');\n"
               "insert into N values (7, 8, 0, 'семь');\n"
               "insert into N values (8, 7, 0, 'восемь');\n"
               "insert into N values (9, 0, 0, 'девять');\n");
    }
    fb::TestDatabase db;
};

// Renders the tree under parent as "key(children...)" strings. It recurses into each row and
// checks that each index's parent() leads back to where the index was found.
QStringList Shape(const fb::DataSetTreeModel &model, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        EXPECT_EQ(model.parent(i), parent);
        const QStringList kids = Shape(model, i);
        out << model.key(i).toString() + (kids.isEmpty() ? QString() : "(" + kids.join(' ') + ")");
    }
    return out;
}

} // namespace

TEST_F(DataSetTreeModelTest, RowsSitUnderTheirParentsAndOddParentsGoOnTop)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, PID, KIDS, TITLE from N order by ID");
    fb::DataSetTreeModel model;
    model.setDataSet(&ds, "ID", "PID", "KIDS");
    model.setColumns({{"TITLE", "Название"}, {"", "Пусто"}});
    // The model is attached before the data set opens and stays empty until then; opening fills it
    // and closing empties it again.
    EXPECT_EQ(model.rowCount(), 0);
    ds.open();
    // 6 and 9 name parents that no row has (42 and 0), so they sit on top. Of the pair 7 and 8,
    // only 7 stays on top, with 8 under it.
    EXPECT_EQ(Shape(model).join(' '), "1(2 3) 4(5) 6 7(8) 9");
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Название");

    const QModelIndex five = model.indexOfKey(5);
    ASSERT_TRUE(five.isValid());
    EXPECT_EQ(model.data(five).toString(), "пять");
    // The second column was declared with an empty field name, so it has a header but no data.
    EXPECT_FALSE(model.data(five.siblingAtColumn(1)).isValid());
    EXPECT_EQ(model.topLevelKey(five).toInt(), 4);
    // dataSetRow is the zero-based row in the data set: ID 5 is the fifth row, index 4.
    // indexOfDataSetRow maps that row back to the same index.
    EXPECT_EQ(model.dataSetRow(five), 4);
    EXPECT_EQ(model.indexOfDataSetRow(4), five);
    EXPECT_EQ(model.childCount(model.indexOfKey(1)), 2);
    EXPECT_FALSE(model.hasChildren(five));
    EXPECT_FALSE(model.indexOfKey(42).isValid());

    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataSetTreeModelTest, ChecksOnTopLevelRowsSurviveAReopenAndARollbackToASavepoint)
{
    fb::Transaction tr(db.database());
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID, PID, TITLE from N where ID <= 5 order by ID");
    ds.setUpdateTable("N", {"ID"});
    fb::DataSetTreeModel model;
    model.setDataSet(&ds, "ID", "PID");
    model.setCheckable(true);
    ds.open();
    // Only top-level rows can be checked: 4 can, but 5, which sits under 4, cannot, and setData
    // refuses it.
    const QModelIndex four = model.indexOfKey(4);
    EXPECT_TRUE(model.flags(four) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.indexOfKey(5)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.setData(model.indexOfKey(5), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(four, Qt::Checked, Qt::CheckStateRole));
    model.setChecked(1, true);
    // The keys come back as 1, 4 even though 4 was checked first.
    EXPECT_EQ(model.checkedKeys(), QVariantList({1, 4}));

    tr.setSavepoint("Edit");
    fb::Query::run(tr, "delete from N where ID = 3");
    ds.locate("ID", 2);
    ds.edit();
    ds.setFieldValue("TITLE", "два!");
    ds.post();
    EXPECT_EQ(model.value(model.indexOfKey(2), "TITLE").toString(), "два!");
    // Rolling back to the savepoint undoes both the raw delete of 3 and the posted title, and the
    // model shows both restored. The check on key 1 is kept by key and survives.
    tr.rollbackToSavepoint("Edit");
    EXPECT_EQ(Shape(model).join(' '), "1(2 3) 4(5)");
    EXPECT_EQ(model.value(model.indexOfKey(2), "TITLE").toString(), "два");
    EXPECT_EQ(model.data(model.indexOfKey(1), Qt::CheckStateRole).toInt(), Qt::Checked);
    model.clearChecks();
    EXPECT_TRUE(model.checkedKeys().isEmpty());
}
