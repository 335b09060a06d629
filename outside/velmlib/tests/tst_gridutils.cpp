/*
 * Tests the grid helpers on a QTableView: the rows a command acts on (marked rows, otherwise the
 * current row), their counts and field values, the whole-grid selection, iteration over selected
 * rows, and applying the field repository to column captions, widths, visibility and language.
 * LazyModel hands out rows in chunks, so whole-grid mode must cover rows fetched later without
 * fetching them up front, and must end once the selection changes in any other way. BigModel has
 * 100000 rows and checks that counting works on selection ranges. Columns are found by the field
 * name stored in the header's Qt::UserRole, or by the header text when no name is stored.
 */
#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfields.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// A model that hands out its rows in chunks, as the register's data set does.
class LazyModel : public QStandardItemModel
{
public:
    // total is the rows the model can ever hold, chunk the rows each fetchMore adds.
    LazyModel(int total, int chunk)
        : m_total(total)
        , m_chunk(chunk)
    {
        setHorizontalHeaderLabels({QStringLiteral("ФИО"), QStringLiteral("Код")});
        // The header shows captions; the field names travel in Qt::UserRole.
        setHeaderData(0, Qt::Horizontal, QStringLiteral("FIO"), Qt::UserRole);
        setHeaderData(1, Qt::Horizontal, QStringLiteral("STUDENTID"), Qt::UserRole);
        // Loads the first chunk at once, so rowCount starts at min(total, chunk): 4 for use(10,
        // 4).
        fetchMore({});
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Only the root has children to fetch; more remain until all total rows are loaded.
        return !parent.isValid() && rowCount() < m_total;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid())
            return;
        // For total 10 and chunk 4, successive calls load rows 0–3, 4–7, then 8–9; column 1 holds
        // 100 + row, so row 2 reads "102".
        const int end = std::min(m_total, rowCount() + m_chunk);
        for (int row = rowCount(); row < end; ++row)
            appendRow({new QStandardItem(QStringLiteral("Студент %1").arg(row)),
                       new QStandardItem(QString::number(100 + row))});
    }

private:
    // Upper bound on rowCount.
    int m_total;
    // Rows added per fetchMore.
    int m_chunk;
};

class GridUtilsTest : public testing::Test
{
public:
    // Each call gives the grid a new model and a new selection model, so the selection behaviour
    // and mode are set again every time.
    void use(int total, int chunk)
    {
        model = std::make_unique<LazyModel>(total, chunk);
        grid.setModel(model.get());
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // Adds the whole row to the selection without clearing the rows marked before.
    void mark(int row)
    {
        grid.selectionModel()->select(model->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTableView grid;
    std::unique_ptr<LazyModel> model;
};

TEST_F(GridUtilsTest, SelectedRowsFollowTheRule)
{
    use(10, 4);
    // With no current row and no marks the result is empty, never some other row chosen in its
    // place.
    EXPECT_EQ(GetSelectedList(&grid, QStringLiteral("STUDENTID"), QStringLiteral(",")), QString())
            << "no current row: nothing, never some row in its place";
    EXPECT_EQ(SelectedRowCount(&grid), 0);

    grid.selectionModel()->setCurrentIndex(model->index(2, 0), QItemSelectionModel::NoUpdate);
    // Field names are matched case-insensitively against the UserRole header; current row 2 gives
    // "102".
    EXPECT_EQ(GetSelectedList(&grid, QStringLiteral("studentid"), QStringLiteral(",")),
              QStringLiteral("102"))
            << "nothing marked: the current row";
    EXPECT_EQ(SelectedRowCount(&grid), 1);
    EXPECT_EQ(MarkedRowCount(&grid), 0);

    mark(3);
    mark(0);
    mark(1);
    // A cell of another column of a marked row is the same row.
    grid.selectionModel()->select(model->index(1, 1), QItemSelectionModel::Select);
    // Values come in row order, not the order of marking (3, 0, 1), and the extra cell of row 1
    // does not repeat the row.
    EXPECT_EQ(GetSelectedList(&grid, QStringLiteral("STUDENTID"), QStringLiteral(",")),
              QStringLiteral("100,101,103"))
            << "the marked rows, no trailing delimiter";
    EXPECT_EQ(SelectedRowCount(&grid), 3);
    EXPECT_EQ(MarkedRowCount(&grid), 3);

    // selectAll marks only the 4 loaded rows, which is not whole-grid mode, so rows fetched later
    // would not join.
    grid.selectAll();
    EXPECT_FALSE(IsWholeGridSelected(&grid));
    EXPECT_EQ(GetSelectedRows(&grid), (QList<int>{0, 1, 2, 3})) << "marking is not the whole grid";

    // An unknown field throws LxError rather than giving an empty list.
    EXPECT_THROW(GetSelectedList(&grid, QStringLiteral("NOSUCH"), QStringLiteral(",")), LxError);
    // On an empty model whole-grid selection still counts zero rows.
    use(0, 4);
    EXPECT_TRUE(GetSelectedRows(&grid).isEmpty());
    EXPECT_EQ(SelectedRowCount(&grid), 0);
    SelectWholeGrid(&grid);
    EXPECT_EQ(SelectedRowCount(&grid), 0);
}

// A wide table of many rows that costs nothing to build.
class BigModel : public QAbstractTableModel
{
public:
    // 100000 rows and 20 columns, with the row number as display text, so a full selection is
    // large but costs nothing to build.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 100000;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 20;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
};

// One range over all cells, with row 500 removed and one cell of row 501 removed: 100000 − 1 =
// 99999 rows count, since a partly selected row still counts.
TEST(MarkedRowsTest, ABlockOfMarkedRowsIsCountedFromItsRanges)
{
    BigModel model;
    QTableView grid;
    grid.setModel(&model);
    QItemSelectionModel *selection = grid.selectionModel();
    selection->select(QItemSelection(model.index(0, 0), model.index(99999, 19)),
                      QItemSelectionModel::Select);
    selection->select(model.index(500, 0),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selection->select(model.index(501, 3), QItemSelectionModel::Deselect); // one cell of a row
    EXPECT_EQ(MarkedRowCount(&grid), 99999);
    EXPECT_EQ(SelectedRowCount(&grid), 99999);
    const QList<int> rows = GetSelectedRows(&grid);
    ASSERT_EQ(rows.size(), 99999);
    EXPECT_EQ(rows.at(499), 499);
    // Row 500 is gone, so position 500 of the list holds row 501.
    EXPECT_EQ(rows.at(500), 501) << "the unmarked row is left out, the half-marked one stays";
    EXPECT_FALSE(IsWholeGridSelected(&grid));
}

// Whole-grid selection on a lazy model with 4 of 10 rows loaded.
TEST_F(GridUtilsTest, TheWholeGridTakesInTheRowsFetchedLater)
{
    use(10, 4);
    SelectWholeGrid(&grid);
    EXPECT_TRUE(IsWholeGridSelected(&grid));
    // Selecting fetches nothing; only the loaded rows are marked at once.
    EXPECT_EQ(model->rowCount(), 4) << "selecting all fetches nothing";
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(3, {}));

    // Rows 4–7 arrive as if the user scrolled, and join the selection because the mode is on.
    model->fetchMore({}); // the user scrolls down
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(7, {}));
    EXPECT_TRUE(IsWholeGridSelected(&grid));

    // Counting brings in the rest: afterwards rowCount is 10 and row 9 is selected.
    EXPECT_EQ(SelectedRowCount(&grid), 10);
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(9, {}));
    EXPECT_EQ(GetSelectedList(&grid, QStringLiteral("STUDENTID"), QStringLiteral(",")),
              QStringLiteral("100,101,102,103,104,105,106,107,108,109"));

    // The rows of a whole grid are visited with the flag kept.
    QList<int> visited;
    // Iteration visits all 10 rows and leaves the whole-grid mode on.
    IterateSelectedList(&grid, [&](int row) { visited << row; });
    EXPECT_EQ(visited.size(), 10);
    EXPECT_TRUE(IsWholeGridSelected(&grid));
}

// Each case starts from a fresh whole-grid selection, applies one change, and expects the mode off
// and a chunk fetched afterwards left unmarked.
TEST_F(GridUtilsTest, AnyOtherChangeOfTheSelectionEndsTheWholeGrid)
{
    struct Case
    {
        const char *change;
        std::function<void(GridUtilsTest &)> apply;
    };
    const Case cases[] = {
            {"a click on a row",
             [](GridUtilsTest &t) {
                 const QRect cell = t.grid.visualRect(t.model->index(1, 0));
                 QTest::mouseClick(t.grid.viewport(), Qt::LeftButton, {}, cell.center());
             }},
            {"one row chosen by code",
             [](GridUtilsTest &t) {
                 t.grid.selectionModel()->select(t.model->index(2, 0),
                                                 QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
             }},
            {"a row unmarked",
             [](GridUtilsTest &t) {
                 t.grid.selectionModel()->select(t.model->index(0, 0),
                                                 QItemSelectionModel::Deselect
                                                         | QItemSelectionModel::Rows);
             }},
            {"the marks cleared", [](GridUtilsTest &t) { t.grid.clearSelection(); }},
            {"the list closed", [](GridUtilsTest &t) { t.model->clear(); }},
            {"another model", [](GridUtilsTest &t) { t.use(10, 4); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        use(10, 4);
        // The grid must be shown and sized so visualRect gives a real cell for the mouse click
        // case.
        grid.resize(400, 300);
        grid.show();
        SelectWholeGrid(&grid);
        c.apply(*this);
        EXPECT_FALSE(IsWholeGridSelected(&grid));
        model->fetchMore({});
        // The last row comes from the chunk fetched after the change; it stays unmarked once the
        // mode has ended.
        EXPECT_FALSE(grid.selectionModel()->isRowSelected(model->rowCount() - 1, {}))
                << "later rows join the selection no more";
    }
}

// The current index is (4, 1) and rows 1 and 3 are marked; the visitor sees each marked row as
// current and throws on row 3.
TEST_F(GridUtilsTest, IterationMakesEachRowCurrentAndRestores)
{
    use(5, 5);
    grid.selectionModel()->setCurrentIndex(model->index(4, 1), QItemSelectionModel::NoUpdate);
    mark(1);
    mark(3);
    QList<int> visited;
    const auto visit = [&](int row) {
        EXPECT_EQ(grid.currentIndex().row(), row);
        visited << row;
        if (row == 3)
            throw LxError(QStringLiteral("stop"));
    };
    // The LxError passes through the iteration, yet the current index and the marks are put back
    // as they were.
    EXPECT_THROW(IterateSelectedList(&grid, visit), LxError);
    EXPECT_EQ(visited, (QList<int>{1, 3}));
    EXPECT_EQ(grid.currentIndex(), model->index(4, 1));
    EXPECT_EQ(GetSelectedRows(&grid), (QList<int>{1, 3}));
}

// Column 0 has no UserRole name and shows "FIO" as text, so the repository must find it by text
// and then store the name.
TEST_F(GridUtilsTest, RepositorySetsCaptionsWidthsAndHiddenColumns)
{
    use(3, 3);
    model->setHeaderData(0, Qt::Horizontal, QVariant(), Qt::UserRole); // named by its text
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("FIO"), Qt::DisplayRole);
    const TLxFields fields(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/fields.xml"));
    ApplyGridRepository(&grid, fields);

    const TLxField &fio = fields.FBN(QStringLiteral("FIO"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), fio.GetGridCaption());
    // After the first run the caption is replaced but the field name is kept in UserRole, so
    // FindGridColumn and a second run still find the column.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("FIO"));
    // The column is set wider than the field's Width times the average character width.
    EXPECT_GT(grid.columnWidth(0), fio.GetWidth() * grid.fontMetrics().averageCharWidth());
    EXPECT_FALSE(grid.isColumnHidden(0));
    EXPECT_TRUE(grid.isColumnHidden(1)) << "STUDENTID is hidden by default";
    EXPECT_EQ(FindGridColumn(&grid, QStringLiteral("FIO")), 0) << "still found after renaming";

    ApplyGridRepository(&grid, fields); // a second run finds the columns by their names
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), fio.GetGridCaption());
}

// The captions of fields.xml are Russian msgids: the register's column titles come in the
// language of the interface chosen before the repository is read.
TEST_F(GridUtilsTest, ColumnTitlesComeInTheLanguageOfTheInterface)
{
    const struct
    {
        const char *language; // the registry's value
        const char *title;
    } cases[] = {{"en", "Archive"}, {"ua", "Архів"}, {"ru", "Архив"}};
    // LANGUAGE is saved and put back at the end, so later tests run with the environment they
    // started with.
    const QByteArray saved = qgetenv("LANGUAGE");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // The language is selected before the repository is read, so the captions it holds come in
        // that language.
        LxSelectLanguage(QString::fromLatin1(c.language));
        use(3, 3);
        // Column 1 is named ARCHIVE so its caption comes from the repository.
        model->setHeaderData(1, Qt::Horizontal, QStringLiteral("ARCHIVE"), Qt::UserRole);
        const TLxFields fields(
                QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/fields.xml"));
        ApplyGridRepository(&grid, fields);
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8(c.title));
    }
    qputenv("LANGUAGE", saved);
}

} // namespace
