/*
 * Provides the model behind the history window of one card field that has a history table. It
 * reads the rows of that table for the card's student; in multiple mode it reads the first
 * selected student's rows, narrowed to the dates every selected student shares with equal values.
 * Edits stay in memory as rows that hold their loaded values and their current values, and deleted
 * loaded rows are set aside. Save writes deletes, then updates, then inserts through the card's
 * transaction and flags the card, so that only the card's own Save commits them. The constructor
 * must build the macros before the data sets, and Open must run before buildColumns.
 */
#include "dossierhistory.h"

#include "dossier.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The engine's code of a violated primary or unique key constraint.
constexpr qint64 UniqueKeyViolation = 335544665;
// The engine takes at most 1,500 items in one IN list.
constexpr int MaxInListItems = 1500;

// Save runs its statements under this savepoint inside the card's transaction.
const char SavepointName[] = "DOSSIER_HISTORY";

// The column order is STUDENTID, then BEGINDATE, then the Fields macro in the order of
// m_showFields; buildColumns maps its columns by that position.
const char HistSql[] = "select HS.STUDENTID, HS.BEGINDATE, @@Fields%@\n"
                       "from @@Table@ HS @@Joins@\n"
                       "where HS.STUDENTID = ?STUDENTID\n"
                       "and @@Filter%1=1@\n"
                       "order by HS.BEGINDATE";

// The dates every selected student shares are counted per group of at most MaxInListItems
// students and summed on the client, so that a selection of any size is read with short
// statements; a date is shared when its rows with the same values come to the selection's
// count.
const char MultiHistSql[] = "select HS.BEGINDATE, @@Fields%@, count(HS.STUDENTID) as SCOUNT\n"
                            "from @@Table@ HS @@Joins@\n"
                            "where HS.STUDENTID in (@@STUDENTSID%0@)\n"
                            "and @@Filter%1=1@\n"
                            "group by HS.BEGINDATE, @@Fields@";

// Reads the name that applyInsert shows when a selected student already has a row on the date.
const char StudentInfoSql[] = "select FIO from STUDENTS where STUDENTID = ?STUDENTID";

// ORDERNUM is not a history column: it is read through the ORDERS join and marks rows that came
// from an order.
bool isOrderNum(const QString &name)
{
    return name.compare(QLatin1String("ORDERNUM"), Qt::CaseInsensitive) == 0;
}

// A null equals only another null, whatever the other value's type; otherwise QVariant equality
// decides.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Joins ids[from, from+count) into decimal text for an IN list: ids {7, 9, 12} with from 1 and
// count 2 give "9,12". from+count must not pass the list's size.
QString idList(const QList<qint64> &ids, qsizetype from, qsizetype count)
{
    QStringList items;
    items.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        items << QString::number(ids.at(i));
    return items.join(u',');
}

// Runs body once per group of at most MaxInListItems ids with the group as an id list.
template<typename Body>
void forEachIdGroup(const QList<qint64> &ids, Body body)
{
    // For example, 3200 ids run the body three times, with 1500, 1500 and 200 ids; an empty list
    // never runs it.
    for (qsizetype from = 0; from < ids.size(); from += MaxInListItems)
        body(idList(ids, from, std::min<qsizetype>(MaxInListItems, ids.size() - from)));
}


} // namespace

// Throws LxError when the field has no history table, when multiple mode has no selection, or when
// a single student has no saved STUDENTID yet.
TDossierHistory::TDossierHistory(TDossier &card,
                                 const TLxField &field,
                                 bool historyReadOnly,
                                 QObject *parent)
    : QObject(parent)
    , m_card(card)
    , m_field(field)
{
    m_table = field.GetHistoryTable();
    if (m_table.isEmpty())
        throw LxError(FormatText(LxTr("У поля %s нет истории"), {field.GetName()}));

    // Duplicate ids are dropped because a date is shared only when its count equals m_ids.size().
    // The IN list counts each student once, so a repeated id would keep every date from being
    // shared.
    m_multiple = card.Mode() == TDossierMode::Multiple;
    if (m_multiple) {
        for (qint64 id : card.SelectedIds())
            if (!m_ids.contains(id))
                m_ids << id;
        if (m_ids.isEmpty())
            throw LxError(LxTr("Не выделено ни одного студента"));
    } else {
        const QVariant id = card.StudentId();
        bool ok = false;
        const qint64 key = id.toLongLong(&ok);
        if (id.isNull() || !ok) {
            throw LxError(LxTr("История нового студента вводится после того, как его "
                               "карточка сохранена"));
        }
        m_ids << key;
    }
    // The window is also read-only when the card itself may not be changed.
    m_readOnly = historyReadOnly || !card.CanModify();

    fillMacros();
    m_hist = std::make_unique<fb::DataSet>(card.Tran());
    m_hist->setSelectSql(QString::fromLatin1(HistSql));
    m_hist->setMacro(QStringLiteral("Table"), m_table);
    m_hist->setMacro(QStringLiteral("Fields"), m_fieldsMacro);
    m_hist->setMacro(QStringLiteral("Joins"), m_joinsMacro);
    m_hist->setMacro(QStringLiteral("Filter"), m_filterMacro);
    // In multiple mode only the first selected student's rows are read, and the filter below keeps
    // the shared dates.
    m_hist->setParam(QStringLiteral("STUDENTID"), m_ids.first());
    m_hist->setRefreshAfterPost(false);
    // The update table with its STUDENTID and BEGINDATE key is set only for a writable window; a
    // read-only window never reaches the generated statements because Save returns first.
    if (!m_readOnly)
        m_hist->setUpdateTable(m_table, {QStringLiteral("STUDENTID"), QStringLiteral("BEGINDATE")});
    if (m_multiple) {
        m_multiHist = std::make_unique<fb::DataSet>(card.Tran());
        m_multiHist->setSelectSql(QString::fromLatin1(MultiHistSql));
        m_multiHist->setMacro(QStringLiteral("Table"), m_table);
        m_multiHist->setMacro(QStringLiteral("Fields"), m_fieldsMacro);
        m_multiHist->setMacro(QStringLiteral("Joins"), m_joinsMacro);
        m_multiHist->setMacro(QStringLiteral("Filter"), m_filterMacro);
        // m_sharedDates is refilled by readSharedDates before every open, so the filter always
        // matches the current read.
        m_hist->setFilter([this](const fb::DataSet::RowRef &row) {
            return m_sharedDates.contains(row.value(QStringLiteral("BEGINDATE")).toDate());
        });
    }
    m_studentInfo = std::make_unique<fb::Query>(card.Tran(), QString::fromLatin1(StudentInfoSql));

    // buildColumns reads m_dataFields, which Open fills.
    Open();
    buildColumns();
}

TDossierHistory::~TDossierHistory() = default;

// The date 1900-01-01 is shown and typed as the admission text; DateText and ParseDate convert in
// both directions.
QDate TDossierHistory::AdmissionDate()
{
    return QDate(1900, 1, 1);
}

QString TDossierHistory::AdmissionText()
{
    return LxTr("при поступлении");
}

// Null gives empty text, the admission date gives the admission text, and any other date gives
// dd.MM.yyyy with leading zeros.
QString TDossierHistory::DateText(const QVariant &date)
{
    if (date.isNull())
        return {};
    const QDate d = date.toDate();
    if (d == AdmissionDate())
        return AdmissionText();
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Empty text returns null, which clears the cell. The admission text is matched in any letter
// case. "dd.MM.yyyy" is tried before "d.M.yyyy", so the short day and month forms are accepted
// too; anything else raises LxError.
QVariant TDossierHistory::ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.compare(AdmissionText(), Qt::CaseInsensitive) == 0)
        return AdmissionDate();
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    throw LxError(
            FormatText(LxTr("\"%s\" не является датой: введите дату в виде дд.мм.гггг"), {t}));
}

QString TDossierHistory::FieldName() const
{
    return m_field.GetName();
}

QString TDossierHistory::SettingsSection() const
{
    return QStringLiteral("Hist_") + m_field.GetName();
}

// Builds the select list, the join and the row filter from the field's shown history fields,
// falling back to the field itself. Each name resolves through the fields repository to its key
// column, or stays as it is. With shown columns A and B, the filter is "( not HS.A is null or not
// HS.B is null)", so a row is read when any shown history column has a value. ORDERNUM adds the
// join and is left out of the test; with only ORDERNUM, the filter is "1=1".
void TDossierHistory::fillMacros()
{
    m_showFields.clear();
    for (const QString &name : m_field.GetHistoryShowFields())
        if (!name.trimmed().isEmpty())
            m_showFields << name.trimmed();
    if (m_showFields.isEmpty())
        m_showFields << m_field.GetName();

    const TLxFields *rep = FieldsRepLoaded() ? &FieldsRep() : nullptr;
    QStringList fields, tested;
    for (const QString &name : m_showFields) {
        if (isOrderNum(name)) {
            m_hasOrder = true;
            fields << QStringLiteral("O.ORDERNUM");
            continue;
        }
        const TLxField *definition = rep ? rep->FN(name) : nullptr;
        // When the repository is not loaded or lacks the name, the card's own field stands for its
        // own name.
        if (!definition && name.compare(m_field.GetName(), Qt::CaseInsensitive) == 0)
            definition = &m_field;
        QString column = definition ? definition->GetKeyFieldName() : name;
        if (column.isEmpty())
            column = name;
        const QString item = QStringLiteral("HS.") + column.toUpper();
        fields << item;
        tested << item;
    }
    m_fieldsMacro = fields.join(QStringLiteral(", "));
    m_joinsMacro = m_hasOrder ? QStringLiteral("left join ORDERS O on O.ORDERID = HS.ORDERID  ")
                              : QString();
    if (tested.isEmpty()) {
        m_filterMacro = QStringLiteral("1=1");
    } else {
        m_filterMacro = QStringLiteral("( not ") + tested.first() + QStringLiteral(" is null");
        for (qsizetype i = 1; i < tested.size(); ++i)
            m_filterMacro += QStringLiteral(" or not ") + tested.at(i) + QStringLiteral(" is null");
        m_filterMacro += u')';
    }
}

// Fills m_sharedDates. For each group of ids, the statement counts the students per date and per
// combination of values, and the counts of the groups are added, since each student belongs to one
// group. With 3 students, a date where all 3 have the same values counts 3 and is shared; if one
// differs, the counts are 2 and 1 and the date is dropped.
void TDossierHistory::readSharedDates()
{
    // Every group of values per date, summed over the groups of students.
    QHash<QPair<QDate, QString>, qint64> counts;
    forEachIdGroup(m_ids, [&](const QString &ids) {
        m_multiHist->close();
        m_multiHist->setMacro(QStringLiteral("STUDENTSID"), ids);
        m_multiHist->open();
        m_multiHist->fetchAll();
        const int countColumn = m_multiHist->fieldIndex(QStringLiteral("SCOUNT"));
        for (int row = 0; row < m_multiHist->rowCount(); ++row) {
            QString values;
            // Columns 1 up to SCOUNT are the Fields values, and column 0 is BEGINDATE. A null and
            // a present value get different marks, so a null never matches empty text, and each
            // value ends with a separator so that neighbouring values cannot run together.
            for (int c = 1; c < countColumn; ++c) {
                const QVariant v = m_multiHist->value(row, c);
                values += v.isNull() ? QStringLiteral("\x01") : u'=' + v.toString();
                values += u'\x1f';
            }
            counts[{m_multiHist->value(row, 0).toDate(), values}]
                    += m_multiHist->value(row, countColumn).toLongLong();
        }
    });
    m_multiHist->close();
    m_sharedDates.clear();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() == m_ids.size())
            m_sharedDates.insert(it.key().first);
}

// Reloads from the card's transaction. Shared dates are read first, because the filter depends on
// them. Every row starts with equal loaded and current values and the deleted list is emptied, so
// any unsaved edit is dropped. RowsReset tells the view to repaint all rows.
void TDossierHistory::Open()
{
    if (m_multiHist)
        readSharedDates();
    m_hist->close();
    m_hist->open();
    m_hist->fetchAll();
    m_dataFields.clear();
    for (int c = 0; c < m_hist->fieldCount(); ++c)
        m_dataFields << m_hist->fieldName(c).toUpper();
    m_rows.clear();
    m_deleted.clear();
    for (int r = 0; r < m_hist->rowCount(); ++r) {
        Row row;
        for (int c = 0; c < m_hist->fieldCount(); ++c)
            row.original.push_back(m_hist->value(r, c));
        row.values = row.original;
        m_rows.push_back(std::move(row));
    }
    emit RowsReset();
}

// The date column comes first; then there is one column per shown field, bound by position to the
// data fields from index 2 on.
void TDossierHistory::buildColumns()
{
    m_columns.clear();
    Column date;
    date.name = QStringLiteral("BEGINDATE");
    date.dataField = QStringLiteral("BEGINDATE");
    date.caption = LxTr("Дата");
    date.kind = ColumnKind::Date;
    date.readOnly = m_readOnly;
    date.width = 12;
    m_columns << date;

    const TLxFields *rep = FieldsRepLoaded() ? &FieldsRep() : nullptr;
    int fieldColumn = 2; // after STUDENTID and BEGINDATE, in the order of the Fields macro
    for (const QString &name : m_showFields) {
        Column column;
        column.name = name.toUpper();
        column.dataField = m_dataFields.value(fieldColumn++);
        column.readOnly = m_readOnly;
        const TLxField *definition = rep ? rep->FN(name) : nullptr;
        if (!definition && name.compare(m_field.GetName(), Qt::CaseInsensitive) == 0)
            definition = &m_field;
        column.caption = definition ? definition->GetGridCaption() : name;
        column.width = definition ? definition->GetWidth() : 0;
        if (isOrderNum(name)) {
            column.kind = ColumnKind::Order;
            column.readOnly = true;
        } else if (definition) {
            switch (definition->GetControlType() & 0x7f) {
            // A list shows its item texts and stores their values; an item without a value stores
            // its own text.
            case ctList: {
                column.kind = ColumnKind::List;
                QStringList items, values;
                definition->FillComboItems(items, values);
                for (qsizetype i = 0; i < items.size(); ++i) {
                    column.texts << items.at(i);
                    column.values << values.value(i, items.at(i));
                }
                break;
            }
            case ctLookup:
                column.kind = ColumnKind::Lookup;
                loadLookup(column, *definition);
                break;
            case ctDate:
                column.kind = ColumnKind::Date;
                break;
            default:
                column.kind = ColumnKind::Text;
                break;
            }
        }
        m_columns << column;
    }
}

// Fills the lookup's keys and texts from its SQL. An empty SQL leaves the column without a list.
void TDossierHistory::loadLookup(Column &column, const TLxField &definition)
{
    const QString sql = definition.GetLookupSQL();
    if (sql.trimmed().isEmpty())
        return;
    try {
        fb::Query query(m_card.Tran(), sql);
        // A lookup that depends on the record takes its parameters from the card.
        for (int i = 0; i < query.paramCount(); ++i)
            query.setParam(i, m_card.Value(query.paramName(i)));
        query.execute();
        while (query.next()) {
            column.values << query.value(0);
            // The first column is the stored key; the second, when there is one, is the shown
            // text, else the key is shown.
            column.texts << (query.fieldCount() > 1 ? query.value(1) : query.value(0)).toString();
        }
    } catch (const LxError &e) {
        // The column then shows the stored keys; the grid stays usable.
        m_problems << FormatText(LxTr("Список значений поля %s не прочитан: %s"),
                                 {definition.GetName(), e.message()});
        Log(QStringLiteral("History %1: the lookup of %2 failed: %3")
                    .arg(FieldName(), definition.GetName(), e.message()),
            elError);
        // On failure the column falls back to plain read-only text, and the problem is kept in
        // m_problems.
        column.values.clear();
        column.texts.clear();
        column.kind = ColumnKind::Text;
        column.readOnly = true;
    }
}

// Matches the column name in any letter case; returns -1 when none matches.
int TDossierHistory::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDossierHistory::dataIndex(const QString &dataField) const
{
    return int(m_dataFields.indexOf(dataField.toUpper()));
}

// Reads by data field name; an unknown field or a row out of range gives null.
QVariant TDossierHistory::Value(int row, const QString &dataField) const
{
    const int c = dataIndex(dataField);
    if (row < 0 || row >= RowCount() || c < 0)
        return {};
    return m_rows[size_t(row)].values[size_t(c)];
}

// For list and lookup columns the stored value is compared as text, so a numeric key 5 finds the
// item "5". A value with no item is shown as it is.
QString TDossierHistory::DisplayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const Column &col = m_columns.at(column);
    const QVariant value = Value(row, col.dataField);
    if (value.isNull())
        return {};
    switch (col.kind) {
    case ColumnKind::Date:
        return DateText(value);
    case ColumnKind::List:
    case ColumnKind::Lookup:
        for (qsizetype i = 0; i < col.values.size(); ++i)
            if (col.values.at(i).toString() == value.toString())
                return col.texts.at(i);
        return value.toString();
    default:
        return value.toString();
    }
}

// A row with no loaded values is one appended by AppendRow.
bool TDossierHistory::IsNewRow(int row) const
{
    return row >= 0 && row < RowCount() && m_rows[size_t(row)].original.empty();
}

// A row with an order number came from an order and can be neither edited nor deleted.
bool TDossierHistory::IsOrderRow(int row) const
{
    if (!m_hasOrder)
        return false;
    return !Value(row, QStringLiteral("ORDERNUM")).toString().trimmed().isEmpty();
}

bool TDossierHistory::CanEdit(int row, int column) const
{
    if (m_readOnly || row < 0 || row >= RowCount() || column < 0 || column >= m_columns.size())
        return false;
    return !m_columns.at(column).readOnly && !IsOrderRow(row);
}

bool TDossierHistory::CanDelete(int row) const
{
    return !m_readOnly && row >= 0 && row < RowCount() && !IsOrderRow(row);
}

// Converts a typed value to what the column stores. Null and empty text become null. Text and blob
// columns, and dates, pass unchanged. Text for any other column must be a number: "12" becomes 12,
// "12,5" becomes 12.5, and "abc" raises LxError. Values that are not text pass unchanged.
QVariant TDossierHistory::columnValue(int index, const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    const fb::FieldInfo &info = m_hist->field(index);
    if (info.isText() || info.isBlob() || value.typeId() == QMetaType::QDate)
        return value;
    if (value.typeId() == QMetaType::QString) {
        // Numbers typed or stored as text reach the engine as numbers, or not at all.
        bool ok = false;
        const QString text = value.toString().trimmed();
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        const double d = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
        if (ok)
            return d;
        throw LxError(FormatText(LxTr("\"%s\" не является числом"), {text}));
    }
    return value;
}

// A cell out of range raises an error. A write to an order row is dropped without a word, and any
// other cell that may not be edited raises an error. Date text is parsed and the value converted
// before the comparison, so an equal value neither changes the row nor emits RowChanged.
void TDossierHistory::SetValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= m_columns.size())
        throw LxError(LxTr("Нет такой ячейки истории"));
    if (IsOrderRow(row))
        return; // made by an order: the attempt is dropped silently
    if (!CanEdit(row, column))
        throw LxError(LxTr("Эту запись истории изменить нельзя"));
    const Column &col = m_columns.at(column);
    const int index = dataIndex(col.dataField);
    QVariant stored = value;
    if (col.kind == ColumnKind::Date && value.typeId() == QMetaType::QString)
        stored = ParseDate(value.toString());
    stored = columnValue(index, stored);
    Row &r = m_rows[size_t(row)];
    if (sameValue(r.values[size_t(index)], stored))
        return;
    r.values[size_t(index)] = stored;
    emit RowChanged(row);
}

// The new row carries the first selected id; in multiple mode, applyInsert sets each student in
// turn. Returns the new row's index.
int TDossierHistory::AppendRow()
{
    if (m_readOnly)
        throw LxError(LxTr("Историю этого поля изменить нельзя"));
    Row row;
    row.values.resize(size_t(m_dataFields.size()));
    row.values[size_t(dataIndex(QStringLiteral("STUDENTID")))] = m_ids.first();
    m_rows.push_back(std::move(row));
    emit RowsReset();
    return RowCount() - 1;
}

// An appended row simply disappears, while a loaded row is kept in m_deleted so that Save can
// delete it by its loaded values.
void TDossierHistory::DeleteRow(int row)
{
    if (!CanDelete(row))
        throw LxError(LxTr("Эту запись истории удалить нельзя"));
    Row r = std::move(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    if (!r.original.empty())
        m_deleted.push_back(std::move(r));
    emit RowsReset();
}

// An appended row always counts as changed.
bool TDossierHistory::rowChanged(const Row &row) const
{
    if (row.original.empty())
        return true;
    for (size_t i = 0; i < row.values.size(); ++i)
        if (!sameValue(row.values[i], row.original[i]))
            return true;
    return false;
}

// A row is blank when nothing but STUDENTID is set.
bool TDossierHistory::rowBlank(const Row &row) const
{
    const int studentColumn = dataIndex(QStringLiteral("STUDENTID"));
    for (size_t i = 0; i < row.values.size(); ++i)
        if (int(i) != studentColumn && !row.values[i].isNull())
            return false;
    return true;
}

// Appended rows that are still blank do not count, so an empty row left behind does not make the
// window ask to save.
bool TDossierHistory::Modified() const
{
    if (!m_deleted.empty())
        return true;
    for (const Row &row : m_rows)
        if (row.original.empty() ? !rowBlank(row) : rowChanged(row))
            return true;
    return false;
}

// Lists every column of an appended row, or only the differing columns of a loaded row, without
// STUDENTID; the generated statements then write just these columns.
QStringList TDossierHistory::changedFields(const Row &row) const
{
    QStringList names;
    for (size_t i = 0; i < row.values.size(); ++i)
        if (row.original.empty() || !sameValue(row.values[i], row.original[i]))
            names << m_dataFields.at(qsizetype(i));
    names.removeAll(QStringLiteral("STUDENTID"));
    return names;
}

// Binds each parameter by name: a plain or NEW_ name gets the current value, and an OLD_ name gets
// the loaded value, or null for an appended row. Any other parameter is left as it is.
void TDossierHistory::bindRow(fb::Query &query, const Row &row) const
{
    for (int i = 0; i < query.paramCount(); ++i) {
        const QString name = query.paramName(i);
        int c = dataIndex(name);
        if (c >= 0) {
            query.setParam(i, row.values[size_t(c)]);
        } else if (name.startsWith(QLatin1String("NEW_")) && (c = dataIndex(name.mid(4))) >= 0) {
            query.setParam(i, row.values[size_t(c)]);
        } else if (name.startsWith(QLatin1String("OLD_")) && (c = dataIndex(name.mid(4))) >= 0) {
            query.setParam(i, row.original.empty() ? QVariant() : row.original[size_t(c)]);
        }
    }
}

// The generated statements name one student ("STUDENTID = ?OLD_STUDENTID"); in multiple mode
// the same date of every selected student is meant, so that test becomes an IN list of them.
QString TDossierHistory::studentCondition(const QString &sql, const QString &ids) const
{
    // Only the first match is replaced: "... STUDENTID = ?OLD_STUDENTID and BEGINDATE =
    // ?OLD_BEGINDATE" with ids "7,9" becomes "... STUDENTID in (7,9) and ...". A statement without
    // the test raises an error rather than run for one student.
    static const QRegularExpression oldStudent(QStringLiteral("\\s*=\\s*\\?OLD_STUDENTID\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = oldStudent.match(sql);
    if (!m.hasMatch())
        throw LxError(QStringLiteral("History: no student test in \"%1\"").arg(sql));
    QString result = sql;
    result.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" in (%1)").arg(ids));
    return result;
}

// An empty statement is skipped. One student runs the statement once; multiple mode runs it once
// per group of ids.
void TDossierHistory::applyToStudents(const QString &sql, const Row &row)
{
    if (sql.isEmpty())
        return;
    if (!m_multiple) {
        fb::Query query(m_card.Tran(), sql);
        bindRow(query, row);
        query.execute();
        return;
    }
    forEachIdGroup(m_ids, [&](const QString &ids) {
        fb::Query query(m_card.Tran(), studentCondition(sql, ids));
        bindRow(query, row);
        query.execute();
    });
}

// Inserts STUDENTID plus the row's set columns once for each selected student, reusing one query
// and changing only STUDENTID between runs.
void TDossierHistory::applyInsert(const Row &row)
{
    QStringList names = changedFields(row);
    names.prepend(QStringLiteral("STUDENTID"));
    fb::Query query(m_card.Tran(), m_hist->generatedInsertSql(names));
    bindRow(query, row);
    for (qint64 id : std::as_const(m_ids)) {
        query.setParam(QStringLiteral("STUDENTID"), id);
        try {
            query.execute();
        } catch (const fb::Error &e) {
            // A unique key violation in multiple mode means the student already has a row on that
            // date. The user may skip that student and go on; a refusal, or no Confirm at all,
            // rethrows the error and ends Save.
            if (!m_multiple || !e.hasGdsCode(UniqueKeyViolation))
                throw;
            m_studentInfo->setParam(QStringLiteral("STUDENTID"), id);
            m_studentInfo->execute();
            // The student's name is shown, or the id when no row is found.
            const QString fio = m_studentInfo->next() ? m_studentInfo->value(0).toString()
                                                      : QString::number(id);
            m_studentInfo->close();
            const QString question
                    = FormatText(
                              LxTr("У студента на %s уже есть историческая запись.\r\n"
                                   "Пропустить этого студента и продолжить?"),
                              {DateText(
                                      row.values[size_t(dataIndex(QStringLiteral("BEGINDATE")))])})
                      + QStringLiteral("\r\n") + fio;
            if (!m_card.Confirm || !m_card.Confirm(question))
                throw;
        }
    }
}

// Returns false, with nothing written, when the window is read-only or nothing changed. Every
// non-blank row must have a date, and this is checked before any statement runs.
bool TDossierHistory::Save()
{
    if (m_readOnly || !Modified())
        return false;
    // The right may have been withdrawn since the window opened.
    RequireRight(QStringLiteral("DossierEdit"));
    if (!m_card.CanModify())
        throw LxError(LxTr("Историю этого поля изменить нельзя"));
    const int dateColumn = dataIndex(QStringLiteral("BEGINDATE"));
    for (const Row &row : m_rows) {
        if (row.original.empty() && rowBlank(row))
            continue;
        if (row.values[size_t(dateColumn)].isNull())
            throw LxError(LxTr("Не указана дата исторической записи: введите дату, с которой "
                               "действует значение"));
    }

    // The savepoint is released only after every statement has succeeded; an exception leaves it
    // unreleased.
    fb::Savepoint savepoint(m_card.Tran(), QLatin1String(SavepointName));
    // Deletes run first and inserts last, so a date that a delete or an update frees can be
    // entered again by an insert without a key violation.
    for (const Row &row : m_deleted)
        applyToStudents(m_hist->generatedDeleteSql(), row);
    for (const Row &row : m_rows)
        if (!row.original.empty() && rowChanged(row))
            applyToStudents(m_hist->generatedUpdateSql(changedFields(row)), row);
    for (const Row &row : m_rows)
        if (row.original.empty() && !rowBlank(row))
            applyInsert(row);
    savepoint.release();

    // The rows now sit uncommitted in the card's transaction; the flag makes the card report
    // pending changes, and the card's Save commits them or its Cancel rolls them back.
    m_card.SetHistoryChanged(true);
    Log(QStringLiteral("History %1 saved into the card's transaction").arg(FieldName()), elInfo);
    return true;
}

// Reloading drops the in-memory edits only; whatever Save already wrote stays in the card's
// transaction until the card saves or cancels.
void TDossierHistory::Cancel()
{
    Open();
}
