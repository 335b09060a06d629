/*
 * Keeps the rows of one select in memory and lets them be browsed, filtered, sorted, searched and
 * edited, with changes written back through update, insert and delete statements. open() prepares
 * or reuses a select, builds the field table from its output metadata and fetches the first row;
 * further rows arrive on demand through fetchInto. Each row is stored once in m_rows (its index is
 * the bookmark), with the fetched bytes in pooled chunks and later values in an overlay, while
 * m_view holds the store indices that pass the filter in sort order. Edits collect in m_editValues
 * between edit()/append() and post().
 */
#include "dataset.h"

#include "database.h"
#include "error.h"
#include "query.h"
#include "sqltext.h"
#include "transaction.h"

#include <lxlib/lxnls.h>

#include <firebird/Interface.h>

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <optional>

namespace fb {

namespace {

// Below malloc's mmap threshold: chunks come from the heap and go back to it without
// unmapping (which flushes TLBs) when the data set closes.
constexpr size_t chunkBytes = 64 * 1024;

// Orders two values for sorting and matching; a null or invalid value sorts before any other, so
// one null against a value gives -1 and two nulls give 0. Two strings compare without regard to
// case; any other pair goes through QVariant::compare, and an unordered pair counts as equal.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return int(bNull) - int(aNull); // nulls first
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

// Tests one stored value against one value asked for by locate. A null wanted value matches only a
// null stored one. If either side is a string, both are compared as text, honouring
// CaseInsensitive and PartialKey: stored "Smith" against "sm" matches only when both options are
// set.
bool matches(const QVariant &stored, const QVariant &wanted, int options)
{
    if (wanted.isNull() || !wanted.isValid())
        return stored.isNull() || !stored.isValid();
    if (stored.isNull() || !stored.isValid())
        return false;
    if (wanted.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QString) {
        const Qt::CaseSensitivity cs
                = options & DataSet::CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString s = stored.toString();
        const QString w = wanted.toString();
        return options & DataSet::PartialKey ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    return compareValues(stored, wanted) == 0;
}

} // namespace

// One stored row. raw points into a chunk owned by the data set and holds the bytes as fetched;
// deleted rows stay in m_rows so that store indices, and with them bookmarks, keep their meaning.
struct DataSet::Row
{
    unsigned char *raw = nullptr;
    // Values that take the place of the fetched bytes: blob contents, posted changes and
    // refreshed values. A column counts when its flag is set (its value may be null).
    struct Overlay
    {
        std::vector<QVariant> values;
        std::vector<char> set;
    };
    std::unique_ptr<Overlay> overlay;
    bool deleted = false;

    // The overlay is made on the first put, sized for all columns, so rows that never change cost
    // no more than their raw bytes. column must be below columns.
    void put(int column, const QVariant &value, int columns)
    {
        if (!overlay) {
            overlay = std::make_unique<Overlay>();
            overlay->values.resize(size_t(columns));
            overlay->set.assign(size_t(columns), 0);
        }
        overlay->values[size_t(column)] = value;
        overlay->set[size_t(column)] = 1;
    }
    // at() may be read only after has() returned true, since the overlay may not exist.
    bool has(int column) const { return overlay && overlay->set[size_t(column)]; }
    const QVariant &at(int column) const { return overlay->values[size_t(column)]; }
};

DataSet::Row &DataSet::storeRow(int storeIndex)
{
    return m_rows[size_t(storeIndex)];
}

const DataSet::Row &DataSet::storeRow(int storeIndex) const
{
    return m_rows[size_t(storeIndex)];
}

// Reads through storedValue, so a filter sees overlay values such as blobs and posted changes
// rather than only the raw bytes.
QVariant DataSet::RowRef::value(int column) const
{
    return m_ds.storedValue(m_index, column);
}

QVariant DataSet::RowRef::value(const QString &field) const
{
    const int column = m_ds.fieldIndex(field);
    if (column < 0)
        throw UsageError(LxTr("Поле %1 не найдено").arg(field));
    return m_ds.storedValue(m_index, column);
}

DataSet::DataSet(Transaction &transaction, QObject *parent)
    : QObject(parent)
    , m_transaction(&transaction)
{
    // After a rollback to a savepoint the cached rows may no longer match the server, so any
    // pending edit is dropped and the rows are fetched again.
    connect(m_transaction, &Transaction::rolledBackToSavepoint, this, [this] {
        if (!isOpen())
            return;
        if (m_state != State::Browse)
            cancel();
        reopen();
    });
}

DataSet::~DataSet()
{
    if (isOpen()) {
        m_select.reset();
        m_statements.clear();
    }
}

void DataSet::setSelectSql(const QString &sql)
{
    if (isOpen())
        close();
    // A select set again is prepared again (the tables may have changed since); the
    // statements of the old one are freed.
    m_selectSql = sql;
    m_select.reset();
    m_shelvedSelects.clear();
}

void DataSet::shelveSelect()
{
    // A few are enough for a filter's variants; each holds its tables on the server.
    constexpr size_t kShelvedSelects = 3;
    // An open select is in use and stays; a closed one that was never prepared is simply dropped.
    if (!m_select || !m_select->isPrepared() || isOpen()) {
        if (!isOpen())
            m_select.reset();
        return;
    }
    // Full: the oldest shelved select is freed to make room.
    if (m_shelvedSelects.size() == kShelvedSelects)
        m_shelvedSelects.erase(m_shelvedSelects.begin());
    m_shelvedSelects.push_back(std::move(m_select));
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    // Upper-cased so that later lookups through fieldIndex and the comparison in belongsToTable
    // agree regardless of how callers spell them.
    m_updateTable = table.toUpper();
    m_keyFields.clear();
    for (const QString &key : keyFields)
        m_keyFields << key.toUpper();
}

void DataSet::setMacro(const QString &name, const QString &value)
{
    m_macros.insert(name.toUpper(), value);
    shelveSelect(); // the text may change: open finds the statement for the new one
}

QString DataSet::macro(const QString &name) const
{
    const QString key = name.toUpper();
    const auto it = m_macros.constFind(key);
    // A macro not set explicitly falls back to the default written in the select text itself.
    return it != m_macros.constEnd() ? *it : SqlText::macroDefaults(m_selectSql).value(key);
}

void DataSet::setMacroToDefault(const QString &name)
{
    if (m_macros.remove(name.toUpper()))
        shelveSelect();
}

QStringList DataSet::macroNames() const
{
    return SqlText::macroNames(m_selectSql);
}

QString DataSet::expandedSelectSql() const
{
    return expandMacros(m_selectSql);
}

QString DataSet::expandMacros(const QString &sql) const
{
    return SqlText::expandMacros(sql, m_macros);
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

bool DataSet::hasParam(const QString &name) const
{
    // The prepared statement answers only if it was made from the current text; otherwise the
    // expanded text is parsed, so a macro change since preparing is taken into account.
    if (m_select && m_select->sql() == expandedSelectSql())
        return m_select->hasParam(name);
    return SqlText::parseParams(expandedSelectSql()).names.contains(name.toUpper());
}

void DataSet::open()
{
    if (isOpen())
        return;
    emit beforeOpen(); // handlers may still set macros and parameters here
    const QString sql = expandedSelectSql();
    // Opened again on the same statement (a new parameter), the row layout is the one it had.
    const bool sameStatement
            = m_select && m_select->sql() == sql && m_select->isPrepared() && m_rowLength > 0;
    if (!sameStatement) {
        // A select shelved earlier for this very text is taken back instead of preparing a new
        // one, which lets switching between filter variants skip the server round trip.
        const auto shelved
                = std::find_if(m_shelvedSelects.begin(),
                               m_shelvedSelects.end(),
                               [&](const auto &q) { return q->sql() == sql && q->isPrepared(); });
        std::unique_ptr<Query> select;
        if (shelved != m_shelvedSelects.end()) {
            select = std::move(*shelved);
            m_shelvedSelects.erase(shelved);
        } else {
            select = std::make_unique<Query>(*m_transaction, sql);
        }
        // The previous select is shelved only after the lookup, so it cannot be found and moved
        // twice.
        shelveSelect();
        m_select = std::move(select);
    }
    // Only the parameters the statement actually has are bound; others set on the data set are
    // kept for later texts or for bindRowParams.
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        if (m_select->hasParam(it.key()))
            m_select->setParam(it.key(), it.value());
    m_select->execute();
    if (!m_select->isSelect()) {
        m_select.reset();
        throw UsageError(LxTr("Текст запроса набора данных не является выборкой: %1").arg(sql));
    }
    if (!sameStatement) {
        const Message &out = m_select->output();
        // A reference is added to the metadata before it is handed to m_fields.reset.
        out.metadata()->addRef();
        m_fields.reset(out.metadata(), m_transaction->database());
        m_fieldIndex.clear();
        m_blobColumns.clear();
        // Inserted from the last column down so that, when two columns share a name, the insert
        // for the lower index comes last and wins.
        for (int i = m_fields.count() - 1; i >= 0; --i)
            m_fieldIndex.insert(m_fields.field(i).name.toUpper(), i);
        for (int i = 0; i < m_fields.count(); ++i)
            if (m_fields.field(i).isBlob())
                m_blobColumns.push_back(i);
        // Rounded up to a multiple of 8 so that every row starts at an 8-byte boundary inside its
        // chunk: a field length of 203 gives 208.
        m_rowLength = (size_t(m_fields.length()) + 7) & ~size_t(7);
    }
    m_allFetched = false;
    m_state = State::Browse;
    m_current = -1;
    m_eof = false;
    // Only one row is fetched at open; the rest come as the caller scrolls or calls
    // fetchMore/fetchAll.
    fetchInto(1);
    if (!m_view.empty())
        m_current = 0;
    m_eof = m_view.empty();
    emit afterOpen();
}

void DataSet::close()
{
    if (!isOpen())
        return;
    emit beforeClose();
    if (m_select)
        m_select->close();
    // Chunks are freed together with the rows, since each row's raw pointer points into them.
    m_rows.clear();
    m_chunks.clear();
    m_chunkUsed = 0;
    m_view.clear();
    m_live = 0;
    m_editValues.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = true;
    m_allFetched = true;
    emit afterClose();
}

void DataSet::reopen()
{
    close();
    open();
}

bool DataSet::isEmpty() const
{
    return m_view.empty();
}

void DataSet::requireOpen() const
{
    if (!isOpen())
        throw UsageError(LxTr("Набор данных закрыт"));
}

void DataSet::requireRow() const
{
    requireOpen();
    if (m_current < 0 || m_current >= rowCount())
        throw UsageError(LxTr("Нет текущей записи"));
}

unsigned char *DataSet::allocateRaw()
{
    // Rows per chunk: with a row length of 208, 65536 / 208 gives 315 rows; a row longer than a
    // chunk still gets a chunk of its own. Requires m_rowLength to be set by open.
    const size_t perChunk = std::max<size_t>(1, chunkBytes / m_rowLength);
    if (m_chunks.empty() || m_chunkUsed == perChunk) {
        m_chunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(perChunk * m_rowLength));
        m_chunkUsed = 0;
    }
    return m_chunks.back().get() + m_rowLength * m_chunkUsed++;
}

int DataSet::fetchInto(int count)
{
    if (m_allFetched || !m_select)
        return 0;
    const int firstView = rowCount();
    const int columns = m_fields.count();
    const unsigned length = m_fields.length();
    int fetched = 0;
    while (fetched < count) {
        if (!m_select->next()) {
            m_allFetched = true;
            break;
        }
        Row &row = m_rows.emplace_back();
        row.raw = allocateRaw();
        // Only the fetched bytes are copied, so blob columns are read with value() now, while the
        // cursor still stands on the row, and kept in the overlay.
        std::memcpy(row.raw, m_select->output().buffer(), length);
        for (int column : m_blobColumns)
            row.put(column, m_select->value(column), columns);
        ++m_live;
        const int index = int(m_rows.size()) - 1;
        // A row rejected by the filter is still stored and counted in m_live; only the view leaves
        // it out, and rebuildView can bring it back.
        if (passes(index))
            m_view.push_back(index);
        ++fetched;
    }
    // With a sort in force the new rows may land anywhere in the view, so views are told to reset;
    // otherwise they get the appended range.
    if (!m_sort.isEmpty() && fetched > 0) {
        sortView();
        emit viewReset();
    } else if (rowCount() > firstView) {
        emit rowsAppended(firstView, rowCount() - 1);
    }
    return fetched;
}

int DataSet::fetchMore(int count)
{
    requireOpen();
    const int fetched = fetchInto(count);
    // After an open that found nothing, the first rows fetched later become the current row.
    if (m_current < 0 && !m_view.empty()) {
        m_current = 0;
        m_eof = false;
    }
    return fetched;
}

void DataSet::fetchAll()
{
    requireOpen();
    while (!m_allFetched)
        fetchMore(1000);
}

int DataSet::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

QVariant DataSet::storedValue(int storeIndex, int column) const
{
    const Row &row = storeRow(storeIndex);
    // Overlay first: a posted or refreshed value replaces what was fetched, even when that value
    // is null.
    if (row.has(column))
        return row.at(column);
    return Message::read(row.raw, m_fields.field(column), m_transaction->database().charset());
}

QVariant DataSet::value(int row, int column) const
{
    requireOpen();
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw UsageError(LxTr("Нет записи %1 или поля %2").arg(row).arg(column));
    return storedValue(m_view[size_t(row)], column);
}

QVariant DataSet::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw UsageError(LxTr("Поле %1 не найдено").arg(field));
    return value(row, column);
}

QVariant DataSet::fieldValue(const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw UsageError(LxTr("Поле %1 не найдено").arg(field));
    // Pending edits are seen first; in Insert mode an unset field reads as null, since there is no
    // stored row behind it.
    if (m_editValues.contains(column))
        return m_editValues.value(column);
    if (m_state == State::Insert)
        return QVariant();
    requireRow();
    return value(m_current, column);
}

void DataSet::moveTo(int row, bool notify)
{
    if (notify)
        emit beforeScroll();
    m_current = row;
    m_eof = false;
    if (notify)
        emit afterScroll();
}

bool DataSet::setCurrentRow(int row)
{
    requireOpen();
    if (m_state != State::Browse)
        throw UsageError(LxTr("Набор данных редактируется"));
    // Fetches at least 100 rows per round: asking for row 250 with 100 loaded fetches 151, ending
    // the loop in one pass.
    while (row >= rowCount() && !m_allFetched)
        fetchMore(std::max(100, row - rowCount() + 1));
    if (row < 0 || row >= rowCount()) {
        // Moving past the end sets the end-of-data flag; moving before the start leaves it as it
        // was.
        if (row >= rowCount())
            m_eof = true;
        return false;
    }
    if (row != m_current)
        moveTo(row, true);
    m_eof = false;
    return true;
}

bool DataSet::last()
{
    requireOpen();
    fetchAll();
    return setCurrentRow(rowCount() - 1);
}

DataSet::Bookmark DataSet::bookmark() const
{
    return m_current < 0 ? -1 : bookmark(m_current);
}

// A bookmark is the store index of the row, so it survives sorting and filtering but not close(),
// which empties the store.
DataSet::Bookmark DataSet::bookmark(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_view[size_t(row)];
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    // A bookmark stays valid for a deleted row's index only until the row is deleted; it then
    // fails here even though the index is still in range.
    return bookmark >= 0 && bookmark < Bookmark(m_rows.size()) && !m_rows[size_t(bookmark)].deleted;
}

int DataSet::rowOf(Bookmark bookmark) const
{
    // Linear search through the view; a row hidden by the filter yields -1.
    const auto it = std::find(m_view.begin(), m_view.end(), int(bookmark));
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    requireOpen();
    if (!bookmarkValid(bookmark))
        return false;
    const int row = rowOf(bookmark);
    return row >= 0 && setCurrentRow(row);
}

bool DataSet::locate(const QStringList &fields, const QVariantList &values, int options)
{
    requireOpen();
    std::vector<int> columns;
    for (const QString &f : fields) {
        const int column = fieldIndex(f);
        if (column < 0)
            throw UsageError(LxTr("Поле %1 не найдено").arg(f));
        columns.push_back(column);
    }
    // Each round rescans the whole view, since with a sort in force newly fetched rows may land
    // before the rows already checked. A missing entry in values reads as an invalid QVariant,
    // which matches only null.
    for (;;) {
        for (int row = 0; row < rowCount(); ++row) {
            bool all = true;
            for (size_t i = 0; i < columns.size() && all; ++i)
                all = matches(storedValue(m_view[size_t(row)], columns[i]),
                              values.value(int(i)),
                              options);
            if (all)
                return setCurrentRow(row);
        }
        if (m_allFetched)
            return false;
        fetchMore(1000);
    }
}

bool DataSet::passes(int storeIndex) const
{
    return !m_filter || m_filter(RowRef(*this, storeIndex));
}

void DataSet::setFilter(Filter filter)
{
    m_filter = std::move(filter);
    rebuildView();
}

void DataSet::setSort(const QList<SortField> &fields)
{
    m_sort = fields;
    rebuildView();
}

void DataSet::rebuildView()
{
    if (!isOpen())
        return;
    // The current row is kept by its bookmark across the rebuild; if it no longer passes the
    // filter, the first row becomes current.
    const Bookmark current = bookmark();
    m_view.clear();
    // Rebuilt from all stored rows, so rows hidden by an earlier filter come back when it changes.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (!m_rows[size_t(i)].deleted && passes(i))
            m_view.push_back(i);
    sortView();
    const int row = rowOf(current);
    m_current = row >= 0 ? row : (m_view.empty() ? -1 : 0);
    m_eof = m_view.empty();
    emit viewReset();
}

void DataSet::sortView()
{
    if (m_sort.isEmpty()) {
        // Store indices ascend in fetch order, with rows added by post at the end.
        std::sort(m_view.begin(), m_view.end()); // fetch order
        return;
    }
    std::vector<int> columns;
    for (const SortField &s : m_sort) {
        const int column = fieldIndex(s.field);
        if (column < 0)
            throw UsageError(LxTr("Поле %1 не найдено").arg(s.field));
        columns.push_back(column);
    }
    // The keys are read once per row, not once per comparison. Texts are ordered as the
    // language of the interface orders names (ё beside е, Ukrainian і, ї, є, ґ in their places),
    // through collation keys made once per text.
    QCollator collator(LxLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const size_t n = m_view.size();
    // Keys lie row by row: with three sort columns, row 2 column 1 is at index 7.
    std::vector<QVariant> keys(n * columns.size());
    std::vector<std::optional<QCollatorSortKey>> textKeys(keys.size());
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < columns.size(); ++c) {
            const size_t at = r * columns.size() + c;
            keys[at] = storedValue(m_view[r], columns[c]);
            if (keys[at].typeId() == QMetaType::QString)
                textKeys[at].emplace(collator.sortKey(keys[at].toString()));
        }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Stable, so rows with equal keys keep their relative order in the view from before.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const size_t left = a * columns.size() + c;
            const size_t right = b * columns.size() + c;
            // Collation keys are used only when both sides are strings; a string against a number
            // or null falls back to compareValues.
            const int cmp = textKeys[left] && textKeys[right]
                                    ? textKeys[left]->compare(*textKeys[right])
                                    : compareValues(keys[left], keys[right]);
            if (cmp != 0)
                return m_sort[int(c)].ascending ? cmp < 0 : cmp > 0;
        }
        return false;
    });
    std::vector<int> view(n);
    for (size_t i = 0; i < n; ++i)
        view[i] = m_view[order[i]];
    m_view.swap(view);
}

void DataSet::edit()
{
    requireRow();
    // Already editing or inserting: the call changes nothing, and edits made so far are kept.
    if (m_state != State::Browse)
        return;
    m_editValues.clear();
    m_state = State::Edit;
}

void DataSet::append()
{
    requireOpen();
    if (m_state != State::Browse)
        throw UsageError(LxTr("Набор данных уже редактируется"));
    m_editValues.clear();
    m_state = State::Insert;
}

void DataSet::setFieldValue(const QString &field, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw UsageError(LxTr("Набор данных не в режиме редактирования"));
    const int column = fieldIndex(field);
    if (column < 0)
        throw UsageError(LxTr("Поле %1 не найдено").arg(field));
    m_editValues.insert(column, value);
}

bool DataSet::isModified(const QString &field) const
{
    return m_editValues.contains(fieldIndex(field));
}

// Leaves the stored row untouched; pending edits simply vanish.
void DataSet::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_editValues.clear();
}

QString DataSet::tableColumn(int column) const
{
    const FieldInfo &f = m_fields.field(column);
    // Uses the column's name in its source table when the metadata gives one, otherwise its name
    // in the select, which covers aliased columns.
    return f.field.isEmpty() ? f.name : f.field;
}

bool DataSet::belongsToTable(int column) const
{
    const FieldInfo &f = m_fields.field(column);
    // Columns from other tables of a join, and computed columns without a source field, are never
    // written by the generated statements.
    return !f.field.isEmpty() && f.relation.compare(m_updateTable, Qt::CaseInsensitive) == 0;
}

// With table CLIENTS, key ID and NAME changed, yields "update CLIENTS set NAME = ?NAME where ID =
// ?OLD_ID"; the new value binds under the select's name and the key under OLD_, so a changed key
// still finds the old row. Returns empty when no changed column belongs to the table.
QString DataSet::generatedUpdateSql(const QStringList &modifiedFields) const
{
    QStringList sets;
    for (const QString &name : modifiedFields) {
        const int column = fieldIndex(name);
        if (column >= 0 && belongsToTable(column))
            sets << QStringLiteral("%1 = ?%2").arg(tableColumn(column), name.toUpper());
    }
    if (sets.isEmpty())
        return {};
    QStringList where;
    for (const QString &key : m_keyFields) {
        const int column = fieldIndex(key);
        where << QStringLiteral("%1 = ?OLD_%2").arg(column >= 0 ? tableColumn(column) : key, key);
    }
    return QStringLiteral("update %1 set %2 where %3")
            .arg(m_updateTable,
                 sets.join(QStringLiteral(", ")),
                 where.join(QStringLiteral(" and ")));
}

// Parameters are named after the select's columns, so bindRowParams resolves them to the edit
// values.
QString DataSet::generatedInsertSql(const QStringList &fields) const
{
    QStringList columns, values;
    for (const QString &name : fields) {
        const int column = fieldIndex(name);
        if (column >= 0 && belongsToTable(column)) {
            columns << tableColumn(column);
            values << u'?' + name.toUpper();
        }
    }
    return QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(m_updateTable,
                 columns.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")));
}

// Keys bind as OLD_ parameters, that is, the values stored in the row.
QString DataSet::generatedDeleteSql() const
{
    QStringList where;
    for (const QString &key : m_keyFields) {
        const int column = fieldIndex(key);
        where << QStringLiteral("%1 = ?OLD_%2").arg(column >= 0 ? tableColumn(column) : key, key);
    }
    return QStringLiteral("delete from %1 where %2")
            .arg(m_updateTable, where.join(QStringLiteral(" and ")));
}

// Statements are prepared once per text and kept until the data set is destroyed; the map gives
// the lookup, m_statements the ownership.
Query &DataSet::statement(const QString &sql)
{
    if (Query *q = m_statementBySql.value(sql))
        return *q;
    m_statements.push_back(std::make_unique<Query>(*m_transaction, sql));
    m_statementBySql.insert(sql, m_statements.back().get());
    return *m_statements.back();
}

// Resolves each parameter by name: a field of the data set takes its edited value if any, else the
// stored one; OLD_ takes the stored value and NEW_ the edited-or-stored one; otherwise a data set
// parameter is used. A field literally named like OLD_X wins over the prefix rule. With storeIndex
// -1 (an insert) stored values are null.
void DataSet::bindRowParams(Query &q, int storeIndex, const QHash<int, QVariant> &newValues)
{
    auto stored = [&](int column) {
        return storeIndex >= 0 ? storedValue(storeIndex, column) : QVariant();
    };
    auto current = [&](int column) {
        const auto it = newValues.constFind(column);
        return it != newValues.constEnd() ? *it : stored(column);
    };
    for (int i = 0; i < q.paramCount(); ++i) {
        const QString name = q.paramName(i);
        if (name.isEmpty())
            throw UsageError(LxTr("Безымянный параметр в запросе: %1").arg(q.sql()));
        int column = fieldIndex(name);
        if (column >= 0) {
            q.setParam(name, current(column));
        } else if (name.startsWith(QLatin1String("OLD_"))
                   && (column = fieldIndex(name.mid(4))) >= 0) {
            q.setParam(name, stored(column));
        } else if (name.startsWith(QLatin1String("NEW_"))
                   && (column = fieldIndex(name.mid(4))) >= 0) {
            q.setParam(name, current(column));
        } else if (m_params.contains(name)) {
            q.setParam(name, m_params.value(name));
        } else {
            throw UsageError(LxTr("Для параметра %1 нет поля").arg(name));
        }
    }
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    emit beforePost();
    const bool inserting = m_state == State::Insert;
    const int storeIndex = inserting ? -1 : m_view[size_t(m_current)];
    QStringList names;
    for (auto it = m_editValues.constBegin(); it != m_editValues.constEnd(); ++it)
        names << fieldName(it.key());
    // Sorted so that the same set of changed fields gives the same text each time, letting
    // statement() reuse the prepared query.
    std::sort(names.begin(), names.end());
    const QString &given = inserting ? m_insertSql : m_updateSql;
    if (given.isEmpty() && m_updateTable.isEmpty())
        throw UsageError(LxTr("Не задана таблица для изменения данных"));
    QString sql;
    if (inserting)
        sql = m_insertSql.isEmpty() ? generatedInsertSql(names) : expandMacros(m_insertSql);
    else
        sql = m_updateSql.isEmpty() ? generatedUpdateSql(names) : expandMacros(m_updateSql);
    // An empty text means no changed column belongs to the update table; nothing is written, but
    // the row still takes the new values below.
    if (!sql.isEmpty()) {
        Query &q = statement(sql);
        bindRowParams(q, storeIndex, m_editValues);
        q.execute();
    }
    // Written: the row takes the new values.
    int index = storeIndex;
    if (inserting) {
        Row &row = m_rows.emplace_back();
        row.raw = allocateRaw();
        // The chunk memory is not initialised, so every column's null indicator is set to -1;
        // columns not given a value then read as null instead of random bytes.
        for (int i = 0; i < fieldCount(); ++i) {
            const FieldInfo &f = m_fields.field(i);
            *reinterpret_cast<short *>(row.raw + f.nullOffset) = -1;
        }
        ++m_live;
        index = int(m_rows.size()) - 1;
        // The new row goes to the end of the view whatever the sort or filter, and becomes
        // current.
        m_view.push_back(index);
        m_current = rowCount() - 1;
    }
    for (auto it = m_editValues.constBegin(); it != m_editValues.constEnd(); ++it)
        storeRow(index).put(it.key(), it.value(), fieldCount());
    m_editValues.clear();
    m_state = State::Browse;
    // A refresh after post picks up values the server filled in, such as defaults or trigger
    // results.
    if (m_refreshAfterPost && !m_refreshSql.isEmpty())
        applyRefresh(index);
    inserting ? emit viewReset() : emit rowChanged(m_current);
    emit afterPost();
}

void DataSet::deleteCurrent()
{
    requireRow();
    if (m_state != State::Browse)
        cancel();
    emit beforeDelete();
    const int storeIndex = m_view[size_t(m_current)];
    if (m_deleteSql.isEmpty() && m_updateTable.isEmpty())
        throw UsageError(LxTr("Не задан запрос удаления"));
    Query &q = statement(m_deleteSql.isEmpty() ? generatedDeleteSql() : expandMacros(m_deleteSql));
    bindRowParams(q, storeIndex, {});
    q.execute();
    // The row is only marked, not removed, so later store indices and bookmarks stay valid.
    storeRow(storeIndex).deleted = true;
    --m_live;
    m_view.erase(m_view.begin() + m_current);
    // The row that followed becomes current; after deleting the last row the new last one does.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    m_eof = m_view.empty();
    emit viewReset();
    emit afterDelete();
}

void DataSet::refreshCurrent()
{
    requireRow();
    if (m_refreshSql.isEmpty())
        throw UsageError(LxTr("Не задан запрос обновления записи"));
    applyRefresh(m_view[size_t(m_current)]);
}

void DataSet::applyRefresh(int storeIndex)
{
    Query &q = statement(expandMacros(m_refreshSql));
    bindRowParams(q, storeIndex, {});
    q.execute();
    // No row returned means the server no longer has it; it is treated as deleted, dropped from
    // the view if shown there.
    if (!q.next()) {
        // The server no longer has the row.
        storeRow(storeIndex).deleted = true;
        --m_live;
        const int row = rowOf(storeIndex);
        if (row >= 0) {
            m_view.erase(m_view.begin() + row);
            if (m_current >= rowCount())
                m_current = rowCount() - 1;
        }
        m_eof = m_view.empty();
        emit viewReset();
        return;
    }
    // Columns are matched by name; those the refresh returns but the data set lacks are ignored,
    // and columns it does not return keep their values.
    for (int i = 0; i < q.fieldCount(); ++i) {
        const int column = fieldIndex(q.fieldName(i));
        if (column >= 0)
            storeRow(storeIndex).put(column, q.value(i), fieldCount());
    }
    q.close();
    const int row = rowOf(storeIndex);
    if (row >= 0)
        emit rowChanged(row);
}

} // namespace fb
