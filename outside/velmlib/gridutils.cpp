/*
 * Works out which rows of a table view a command acts on, then helps act on them. There are three
 * sources, tried in order: a whole-grid mode kept by a hidden tracker object that is a child of
 * the grid, the marked rows merged from the selection's ranges, and the current row.
 * GetSelectedRows and SelectedRowCount follow that order and fetch the remaining rows first in
 * whole-grid mode. IterateSelectedList walks those rows under a CurrentKeeper that puts the
 * current row and the selection back afterwards. The rest finds columns by field name, swaps order
 * values of two data-set rows through a parked number, applies repository column settings and
 * fetches rows with or without a progress window.
 */
#include "gridutils.h"

#include "lxfields.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

using RowSpan = std::pair<int, int>; // first and last row

// The marked rows as disjoint spans in ascending order, read from the selection's ranges: a
// block of 100,000 marked rows is one range, where selectedIndexes() would list every cell.
std::vector<RowSpan> markedSpans(const QItemSelectionModel *selection)
{
    // A missing selection model gives no spans, so every caller counts zero marked rows.
    std::vector<RowSpan> spans;
    if (!selection)
        return spans;
    const QItemSelection ranges = selection->selection();
    spans.reserve(size_t(ranges.size()));
    for (const QItemSelectionRange &range : ranges)
        if (range.isValid())
            spans.emplace_back(range.top(), range.bottom());
    // Sorting by first row, then last row, lets each span merge with only the last merged one.
    std::sort(spans.begin(), spans.end());
    // Example: column A marks rows 5–9, column B marks rows 8–12 and row 13 is marked alone.
    // Sorted, these are (5,9),(8,12),(13,13). (8,12) overlaps (5,9), giving (5,12). 13 is adjacent
    // to 12, so everything becomes one span (5,13).
    std::vector<RowSpan> merged;
    for (const RowSpan &span : spans) {
        // Ranges of different columns of the same rows overlap; a row counts once.
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

// The count is the sum of span lengths, so the single span (5,13) counts 9 without listing a row.
int markedRowCount(const QItemSelectionModel *selection)
{
    int count = 0;
    for (const RowSpan &span : markedSpans(selection))
        count += span.second - span.first + 1;
    return count;
}

// Rows come out ascending and without duplicates because the spans are disjoint and sorted.
QList<int> markedRows(const QItemSelectionModel *selection)
{
    QList<int> rows;
    for (const RowSpan &span : markedSpans(selection))
        for (int row = span.first; row <= span.second; ++row)
            rows << row;
    return rows;
}

QList<int> allRows(int count)
{
    QList<int> rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        rows << row;
    return rows;
}

// The object name by which a grid's tracker is found among its direct children. SelectWholeGrid
// creates at most one per grid.
const char kWholeGridTracker[] = "velmlibWholeGridTracker";

// The whole-grid flag of one grid: a child of the grid that follows its model and selection.
class WholeGridTracker : public QObject
{
public:
    // The grid is the QObject parent, so the tracker is destroyed with the grid.
    explicit WholeGridTracker(QTableView *grid)
        : QObject(grid)
        , m_grid(grid)
    {
        setObjectName(QLatin1String(kWholeGridTracker));
    }

    // Null when SelectWholeGrid has never run for this grid. The cast assumes only a
    // WholeGridTracker carries this name.
    static WholeGridTracker *of(const QTableView *grid)
    {
        return static_cast<WholeGridTracker *>(grid->findChild<QObject *>(
                QLatin1String(kWholeGridTracker), Qt::FindDirectChildrenOnly));
    }

    // The flag counts only while the grid still has the model and selection model the tracker
    // attached to. Swapping either one ends whole-grid mode without any signal. A deleted model
    // reads as null through the QPointer.
    bool active() const
    {
        return m_active && m_model && m_model == m_grid->model()
               && m_selection == m_grid->selectionModel();
    }

    // The flag is set before the rows are selected, and selectAllRows raises m_quiet around its
    // own select. Because of that, the resulting selectionChanged does not clear the flag again.
    void start()
    {
        attach();
        m_active = m_model && m_selection;
        if (m_active)
            selectAllRows();
    }

private:
    // Reconnects only when the grid's model or selection model changed since the last call.
    // Dropping the old connections keeps signals of a previous model from touching the flag.
    void attach()
    {
        if (m_model == m_grid->model() && m_selection == m_grid->selectionModel())
            return;
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_model = m_grid->model();
        m_selection = m_grid->selectionModel();
        if (!m_model || !m_selection)
            return;
        // Any selection change outside a quiet period comes from the user or from other code, and
        // ends whole-grid mode.
        m_connections << connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_quiet == 0)
                m_active = false;
        });
        // The selection model adjusts its ranges to rows coming and going: no change of choice.
        for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted,
                            &QAbstractItemModel::rowsAboutToBeRemoved})
            m_connections << connect(m_model, signal, this, [this] { ++m_quiet; });
        // The counter stops at zero, so an end signal without a matching start cannot make it
        // negative. Rows fetched while the mode is active are added by selecting all rows again.
        m_connections << connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
            m_quiet = std::max(0, m_quiet - 1);
            if (active())
                selectAllRows();
        });
        m_connections << connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
            m_quiet = std::max(0, m_quiet - 1);
        });
        m_connections << connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            // Emptied: the list was closed. Otherwise (sorted again, a row deleted) the whole
            // grid is still chosen.
            if (!active())
                return;
            // Example: closing the list resets the model to 0 rows and clears the flag. Sorting
            // again keeps the rows, so all of them are selected again.
            if (m_model->rowCount() == 0)
                m_active = false;
            else
                selectAllRows();
        });
    }

    // ClearAndSelect replaces whatever was marked with one range from the first cell to the last
    // cell. An empty model is left alone, and the flag stays set so rows inserted later are
    // selected.
    void selectAllRows()
    {
        const int rows = m_model->rowCount();
        const int columns = m_model->columnCount();
        if (rows == 0 || columns == 0)
            return;
        ++m_quiet;
        m_selection->select(
                QItemSelection(m_model->index(0, 0), m_model->index(rows - 1, columns - 1)),
                QItemSelectionModel::ClearAndSelect);
        --m_quiet;
    }

    QTableView *m_grid;
    QPointer<QAbstractItemModel> m_model;
    QPointer<QItemSelectionModel> m_selection;
    QList<QMetaObject::Connection> m_connections;
    bool m_active = false;
    int m_quiet = 0; // > 0 while the selection changes on the tracker's or the model's account
};

// Gives -1 when there is no selection model or current index, or when the current index lies past
// the model's rows. Callers check that the model exists.
int currentRow(const QTableView *grid)
{
    const QItemSelectionModel *selection = grid->selectionModel();
    const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
    return current.isValid() && current.row() < grid->model()->rowCount() ? current.row() : -1;
}

// Restores the current row and the selection of a grid when it goes.
class CurrentKeeper
{
public:
    // The whole-grid flag is read before anything changes. The explicit ranges are kept only
    // outside that mode, because restoring the mode selects all rows again, including rows fetched
    // in the meantime.
    explicit CurrentKeeper(QTableView *grid)
        : m_grid(grid)
        , m_current(grid->selectionModel() ? grid->selectionModel()->currentIndex() : QModelIndex())
        , m_whole(IsWholeGridSelected(grid))
        , m_selection(grid->selectionModel() && !m_whole ? grid->selectionModel()->selection()
                                                         : QItemSelection())
    {}
    // Runs during stack unwinding as well, which is how the current row and the selection come
    // back when a callback throws. The persistent index follows its row if rows move.
    ~CurrentKeeper()
    {
        QItemSelectionModel *selection = m_grid->selectionModel();
        if (!selection)
            return;
        selection->setCurrentIndex(m_current, QItemSelectionModel::NoUpdate);
        // Moving the current row uses NoUpdate, so the flag usually survives the walk. Whole-grid
        // mode is set up again only if something cleared it.
        if (m_whole) {
            if (!IsWholeGridSelected(m_grid))
                SelectWholeGrid(m_grid);
        } else if (selection->selection() != m_selection) {
            // The ranges are applied again only when they differ, which avoids a needless
            // selectionChanged.
            selection->select(m_selection, QItemSelectionModel::ClearAndSelect);
        }
    }

private:
    QTableView *m_grid;
    QPersistentModelIndex m_current;
    bool m_whole;
    QItemSelection m_selection;
};

} // namespace

// The first call creates the tracker and later calls reuse it. start attaches again if the grid's
// model or selection model has changed since.
void SelectWholeGrid(QTableView *grid)
{
    if (!grid || !grid->model() || !grid->selectionModel())
        return;
    WholeGridTracker *tracker = WholeGridTracker::of(grid);
    if (!tracker)
        tracker = new WholeGridTracker(grid);
    tracker->start();
}

bool IsWholeGridSelected(const QTableView *grid)
{
    const WholeGridTracker *tracker = grid ? WholeGridTracker::of(grid) : nullptr;
    return tracker && tracker->active();
}

int MarkedRowCount(const QTableView *grid)
{
    return grid ? markedRowCount(grid->selectionModel()) : 0;
}

// Uses the same order of choices as GetSelectedRows, so the count matches the size of that list.
// Example: 3 marked rows count 3, and no marked row with a valid current row counts 1.
int SelectedRowCount(QTableView *grid)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return 0;
    if (IsWholeGridSelected(grid)) {
        // Fetching first makes the count include the rows that were still on the server.
        FetchAllRows(model);
        return model->rowCount();
    }
    if (model->rowCount() == 0)
        return 0;
    if (const int marked = markedRowCount(grid->selectionModel()); marked > 0)
        return marked;
    return currentRow(grid) >= 0 ? 1 : 0;
}

QList<int> GetSelectedRows(QTableView *grid)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return {};
    if (IsWholeGridSelected(grid)) {
        FetchAllRows(model);
        // Every row number from 0 to the fetched count minus one.
        return allRows(model->rowCount());
    }
    if (model->rowCount() == 0)
        return {};
    const QList<int> marked = markedRows(grid->selectionModel());
    if (!marked.isEmpty())
        return marked;
    // Without a current row nothing is selected: never some other student in its place.
    const int current = currentRow(grid);
    if (current < 0)
        return {};
    return {current};
}

void IterateSelectedList(QTableView *grid, const std::function<void(int row)> &callback)
{
    // The rows are taken once, before any change. A callback that alters the selection therefore
    // does not change which rows are walked.
    const QList<int> rows = GetSelectedRows(grid);
    if (rows.isEmpty())
        return;
    CurrentKeeper keeper(grid);
    // The column of the current index is kept so only the row changes; it is 0 when there is no
    // current index.
    const int column = std::max(0, grid->currentIndex().column());
    for (int row : rows) {
        // NoUpdate moves the current row without touching the selection, so whole-grid mode and
        // the marks stay as they are during the walk.
        if (QItemSelectionModel *selection = grid->selectionModel())
            selection->setCurrentIndex(grid->model()->index(row, column),
                                       QItemSelectionModel::NoUpdate);
        callback(row);
    }
}

// Example: column 3 is hidden and the header's visual order is 2,0,1,3. The result is then 2, the
// leftmost shown column, not the lowest column number.
int ShownColumn(const QTableView *grid, int column)
{
    const QHeaderView *header = grid->horizontalHeader();
    if (column >= 0 && column < header->count() && !header->isSectionHidden(column))
        return column;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    return -1;
}

int FindGridColumn(QTableView *grid, const QString &fieldName)
{
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return -1;
    // Qt::UserRole is tried on every column before display text on any column. A field name stored
    // by ApplyGridRepository therefore wins over a caption of another column with the same text.
    // Both comparisons ignore case.
    for (int role : {int(Qt::UserRole), int(Qt::DisplayRole)})
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal, role)
                        .toString()
                        .compare(fieldName, Qt::CaseInsensitive)
                == 0)
                return column;
    return -1;
}

QString GetSelectedList(QTableView *grid, const QString &fieldName, const QString &delimiter)
{
    const int column = FindGridColumn(grid, fieldName);
    // An unknown field throws even when no row is selected.
    if (column < 0)
        throw LxError(LxTr("Поле \"%1\" не найдено в таблице").arg(fieldName));
    QString result;
    for (int row : GetSelectedRows(grid)) {
        if (!result.isEmpty())
            result += delimiter;
        // Qt::EditRole gives the stored value rather than the formatted text. No selected row
        // gives an empty string, and the delimiter goes only between values.
        result += grid->model()->index(row, column).data(Qt::EditRole).toString();
    }
    return result;
}

namespace {

// Gives one row a new order value and posts it; a row that cannot be posted is left unchanged.
void postOrderValue(fb::DataSet &dataSet,
                    fb::DataSet::Bookmark row,
                    const QString &orderField,
                    const QVariant &value)
{
    // Positions the data set on the bookmarked row, so the value is written to that row whatever
    // row was current.
    dataSet.gotoBookmark(row);
    dataSet.edit();
    dataSet.setFieldValue(orderField, value);
    try {
        dataSet.post();
    } catch (...) {
        // Cancelling the failed edit before rethrowing means a later edit of another row starts
        // from a cancelled edit rather than a failed one.
        dataSet.cancel();
        throw;
    }
}

} // namespace

void MoveRecord(fb::DataSet &dataSet, const QString &orderField, bool down)
{
    if (!dataSet.isOpen())
        return;
    if (dataSet.fieldIndex(orderField) < 0)
        throw LxError(LxTr("Поле \"%1\" не найдено").arg(orderField));
    // The pending edit is posted first, so the values read below include it.
    dataSet.post();
    const int row = dataSet.currentRow();
    const int neighbour = down ? row + 1 : row - 1;
    // A negative row means there is no current record. A negative neighbour means the first row is
    // being moved up.
    if (row < 0 || neighbour < 0)
        return;
    // Moving down from the last fetched row fetches one row at a time until the neighbour exists
    // or the server has no more. If nothing is left, the row is the last one and nothing happens.
    while (neighbour >= dataSet.rowCount() && !dataSet.allFetched())
        dataSet.fetchMore(1);
    if (neighbour >= dataSet.rowCount())
        return;

    // Rows are then addressed by bookmark, because the later posts and fetches may shift row
    // numbers.
    const fb::DataSet::Bookmark moved = dataSet.bookmark(row);
    const fb::DataSet::Bookmark other = dataSet.bookmark(neighbour);
    const QVariant movedValue = dataSet.value(row, orderField);
    const QVariant otherValue = dataSet.value(neighbour, orderField);
    // The order value is often part of a key that the database checks on every row, so the
    // two values cannot be exchanged directly: the moved row waits on a number no row holds.
    dataSet.fetchAll();
    qint64 highest = 0;
    for (int i = 0; i < dataSet.rowCount(); ++i)
        highest = qMax(highest, dataSet.value(i, orderField).toLongLong());
    const QVariant parked = highest + 1;
    // Errors while restoring are only logged, so the error that is rethrown is the one that
    // stopped the move.
    const auto restore = [&](fb::DataSet::Bookmark which, const QVariant &value) {
        try {
            postOrderValue(dataSet, which, orderField, value);
        } catch (const std::exception &restoreError) {
            Log(QString::fromLocal8Bit(restoreError.what()), elError);
        }
    };
    // This first post is outside any try block: if it fails, postOrderValue has already cancelled
    // and no row has changed.
    postOrderValue(dataSet, moved, orderField, parked);
    try {
        postOrderValue(dataSet, other, orderField, movedValue);
    } catch (...) {
        // The neighbour still has its own value, so only the parked row goes back.
        restore(moved, movedValue);
        dataSet.gotoBookmark(moved);
        throw;
    }
    try {
        postOrderValue(dataSet, moved, orderField, otherValue);
    } catch (...) {
        // Two rows must not stay behind with one of them parked: both go back.
        restore(other, otherValue);
        restore(moved, movedValue);
        dataSet.gotoBookmark(moved);
        throw;
    }
    // Setting the same sort again makes a client-sorted data set reorder by the new values.
    if (!dataSet.sort().isEmpty())
        dataSet.setSort(dataSet.sort());
    // The moved record is made current again by bookmark, whether the move finished or the error
    // branches above returned it.
    dataSet.gotoBookmark(moved);
}

void ApplyGridRepository(QTableView *grid, const TLxFields &fields, const QString &prefix)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    const int charWidth = grid->fontMetrics().averageCharWidth();
    for (int column = 0; column < model->columnCount(); ++column) {
        // The name is read from Qt::UserRole first, so a second call still finds the field after
        // the first call has replaced the display text with a caption.
        QString name = model->headerData(column, Qt::Horizontal, Qt::UserRole).toString();
        if (name.isEmpty())
            name = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const TLxField *field = fields.FN(name, prefix);
        // Columns with no repository field keep their caption, width and visibility.
        if (!field)
            continue;
        model->setHeaderData(column, Qt::Horizontal, name, Qt::UserRole);
        model->setHeaderData(column, Qt::Horizontal, field->GetGridCaption(), Qt::DisplayRole);
        if (field->GetWidth() > 0)
            grid->setColumnWidth(column, field->GetWidth() * charWidth + 8);
        grid->setColumnHidden(column, !field->GetVisible());
    }
}

void FetchAllRows(QAbstractItemModel *model)
{
    // A data set reads the rest in one go and the model announces it once; fetching through
    // the model's own chunks would insert the rows into the view a few hundred at a time.
    if (auto *dataSetModel = qobject_cast<fb::DataSetModel *>(model)) {
        fb::DataSet *dataSet = dataSetModel->dataSet();
        if (dataSet && dataSet->isOpen() && !dataSet->allFetched())
            dataSet->fetchMore(std::numeric_limits<int>::max());
    }
    // After the data set's single read, this loop takes care of any model that fetches in chunks,
    // including a data set model that still reports more.
    while (model->canFetchMore({}))
        model->fetchMore({});
}

bool FetchAllRows(QAbstractItemModel *model, QWidget *parent)
{
    // Returns at once when there is nothing to fetch, so no progress window is created.
    if (!model->canFetchMore({}))
        return true;
    // A range of 0 to 0 makes the dialog a busy indicator. It appears only after half a second, so
    // a short read shows no window.
    QProgressDialog progress(LxTr("Чтение списка..."), LxTr("Отмена"), 0, 0, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    auto *dataSetModel = qobject_cast<fb::DataSetModel *>(model);
    fb::DataSet *dataSet = dataSetModel ? dataSetModel->dataSet() : nullptr;
    while (model->canFetchMore({})) {
        // Big chunks keep the number of row insertions the view sees small.
        if (dataSet && dataSet->isOpen())
            dataSet->fetchMore(5000);
        else
            model->fetchMore({});
        progress.setLabelText(LxTr("Прочитано строк: %1").arg(model->rowCount()));
        // Setting the value and processing events keep the window painted and let a click on
        // Cancel register between chunks.
        progress.setValue(0);
        QCoreApplication::processEvents();
        // On cancel, the rows read so far stay in the model.
        if (progress.wasCanceled())
            return false;
    }
    return true;
}
