/*
 * Shows a chosen subset of a TStatTable's columns, in the order asked for, to Qt's item views.
 * SetTable looks up each requested name in the table once and keeps the names and the table's
 * column indexes in two parallel lists. data() and the edit path use those lists to translate a
 * view column into a table column. Titles, editability, writing and error display are left to the
 * std::function members. setData passes the value to Edit and, when it succeeds, announces the
 * whole row as changed. The model holds only a pointer to the table, so the caller must keep the
 * table alive and call Refresh after changing it.
 */
#include "stattablemodel.h"

#include <lxlib/lxerror.h>

TStatTableModel::TStatTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void TStatTableModel::SetTable(const TStatTable *table, const QStringList &columns)
{
    // Resetting around the whole swap lets attached views drop their cached row and column counts
    // before m_table and the lists change under them.
    beginResetModel();
    m_table = table;
    m_columns.clear();
    m_indexes.clear();
    // A null table leaves both lists empty, so rowCount and columnCount are both zero.
    if (table) {
        for (const QString &name : columns) {
            const int index = table->ColumnIndex(name);
            // Names the table does not know (ColumnIndex below zero) are dropped without error,
            // keeping m_columns and m_indexes the same length. For example, {"CS1", "X", "CS2"}
            // with X unknown gives two view columns, mapped to the table indexes of CS1 and CS2.
            if (index >= 0) {
                m_columns << name;
                m_indexes << index;
            }
        }
    }
    endResetModel();
}

void TStatTableModel::Refresh()
{
    // An empty reset makes views re-read everything. Rows may have been added or removed in the
    // table, which dataChanged alone could not report.
    beginResetModel();
    endResetModel();
}

int TStatTableModel::ColumnOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // The comparison ignores case, so "cs1" finds "CS1". The first match wins, and -1 means
        // the name was not among the kept columns.
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStatTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has rows.
    return parent.isValid() || !m_table ? 0 : m_table->RowCount();
}

int TStatTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TStatTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid())
        return {};
    // Both the column description and the value go through m_indexes, the view-to-table column
    // translation built by SetTable.
    const TStatColumn &column = m_table->Columns().at(m_indexes.at(index.column()));
    const QVariant &value = m_table->Value(index.row(), m_indexes.at(index.column()));
    const bool number = column.kind == TXMLFieldDef::Integer || column.kind == TXMLFieldDef::Float;
    switch (role) {
    case Qt::DisplayRole:
        // Dates display as day.month.year, so 2024-09-01 shows as "01.09.2024". Other values show
        // as trimmed text, and an invalid value shows as an empty string.
        if (column.kind == TXMLFieldDef::Date)
            return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return value.isValid() ? value.toString().trimmed() : QString();
    case Qt::EditRole:
        // Editors get the raw value, so numbers and dates keep their type.
        return value;
    case Qt::TextAlignmentRole:
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant TStatTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections past the kept columns fall back to the base
    // class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Without Title, the raw column name is the header.
    return Title ? Title(m_columns.at(section)) : m_columns.at(section);
}

Qt::ItemFlags TStatTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A cell is editable only when Edit and Editable are both set and Editable accepts the column
    // name; Edit alone is not enough.
    if (index.isValid() && Edit && Editable && Editable(m_columns.at(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TStatTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !Edit || !index.isValid())
        return false;
    // Edit refuses a value by throwing LxError. The message then goes to ShowError, if set, and
    // false tells the view that the value was not stored.
    try {
        Edit(index.row(), m_columns.at(index.column()), value);
    } catch (const LxError &error) {
        if (ShowError)
            ShowError(error.message());
        return false;
    }
    // The whole row is reported, from column 0 to the last, so views repaint every other value of
    // that row that Edit may have changed.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}
